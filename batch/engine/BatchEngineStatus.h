#pragma once
// The record and the event codes of the batch engine's messages to its host.

#include "platform/base/CString.h"

#include <cstdint>
#include <utility>
#include <vector>

/// The message the engine's worker sends its host, with a pointer to the status as wParam.
inline constexpr unsigned kBatchEngineMessage = 0x0400 + 1;
/// The host's answer that stops the run.
inline constexpr std::intptr_t kBatchEngineStop = 7;

enum BatchEngineEvent : std::int32_t {
    ID_PROGRESS_UPDATED = 1,
    ID_ABOUT_TO_START_OPERATION = 2,
    ID_ABOUT_TO_STOP_OPERATION = 3,
    ID_ABOUT_TO_START_ENGINE = 4,
    ID_ABOUT_TO_STOP_ENGINE = 5,
    ID_ABOUT_TO_PROCESS_FILE = 6,
    ID_FILE_PROCESSING_DONE = 7,
    ID_ENGINE_STARTED = 8,
    ID_ENGINE_STOPPED = 9,
    ID_ENGINE_KILLED = 10,
    ID_OPERATION_STARTED = 11,
    ID_OPERATION_STOPPED = 12,
    ID_OPERATION_DONE = 13,
    ID_OPERATION_SET_STARTED = 14,
    ID_OPERATION_SET_STOPPED = 15,
    ID_OPERATION_SET_DONE = 16,
    ID_PROCESSED_IMAGE_AVAILABLE = 17,
    ID_FINAL_IMAGE_AVAILABLE = 18,
    ID_ENGINE_DETECTED_ERRORS = 19,
};

struct BatchEngineStatus {
    BatchEngineStatus();
    void Reset();
    /// The name of an event code ("ID_ENGINE_STOPPED"), empty for an unknown one.
    CString GetEventName(std::int32_t code) const;

    std::int32_t operationPosition = -1;
    std::int32_t operationCount = 0;
    std::int32_t operationId = -1;
    std::int32_t progressTotal = 1;
    std::int32_t progressCurrent = 0;
    std::int32_t event = 0;
    std::int32_t fileCount = 0;
    std::int32_t fileIndex = 0;
    CString sourcePath;
    CString outputBase;
    CString operationName;
    std::vector<std::pair<CString, std::int32_t>> eventNames;
};

/// The receiver of the engine's messages: the progress page. Called on the worker thread while
/// the worker waits for the answer; the status is valid only during the call. An implementation
/// that shows windows hands the call to its own thread and waits (a blocking queued call).
class IBatchEngineHost {
public:
    virtual ~IBatchEngineHost() = default;
    /// kBatchEngineStop stops the run; anything else lets it go on.
    virtual std::intptr_t OnBatchEngineMessage(BatchEngineStatus& status) = 0;
    /// False once the host's window is gone: the run goes on without messages.
    virtual bool IsAlive() const { return true; }
};
