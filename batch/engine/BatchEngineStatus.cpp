/*
 * Builds the table that turns event codes back into their names and sets the other fields of the
 * status record to their idle values. The constructor fills the table once, and GetEventName scans
 * it from the front.
 */
#include "batch/engine/BatchEngineStatus.h"

BatchEngineStatus::BatchEngineStatus()
{
    static const char* const kNames[] = {
        "ID_PROGRESS_UPDATED",       "ID_ABOUT_TO_START_OPERATION", "ID_ABOUT_TO_STOP_OPERATION",
        "ID_ABOUT_TO_START_ENGINE",  "ID_ABOUT_TO_STOP_ENGINE",     "ID_ABOUT_TO_PROCESS_FILE",
        "ID_FILE_PROCESSING_DONE",   "ID_ENGINE_STARTED",           "ID_ENGINE_STOPPED",
        "ID_ENGINE_KILLED",          "ID_OPERATION_STARTED",        "ID_OPERATION_STOPPED",
        "ID_OPERATION_DONE",         "ID_OPERATION_SET_STARTED",    "ID_OPERATION_SET_STOPPED",
        "ID_OPERATION_SET_DONE",     "ID_PROCESSED_IMAGE_AVAILABLE", "ID_FINAL_IMAGE_AVAILABLE",
        "ID_ENGINE_DETECTED_ERRORS",
    };
    // Codes come from counting, not from the enum, so the names must stay in enum order without
    // gaps: the tenth, ID_ENGINE_KILLED, gets 10.
    std::int32_t code = ID_PROGRESS_UPDATED;
    for (const char* name : kNames)
        eventNames.emplace_back(CString(name), code++);
    Reset();
}

// Leaves eventNames alone, since only the constructor fills it.
void BatchEngineStatus::Reset()
{
    operationPosition = -1;
    operationCount = 0;
    operationId = -1;
    progressTotal = 1;
    progressCurrent = 0;
    event = 0;
    fileCount = 0;
    fileIndex = 0;
    sourcePath = CString();
    outputBase = CString();
    operationName = CString();
}

CString BatchEngineStatus::GetEventName(std::int32_t code) const
{
    for (const auto& [name, value] : eventNames)
        if (value == code)
            return name;
    return CString();
}
