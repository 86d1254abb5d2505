/*
 * Calls a camera plug-in's entries for the host and keeps a copy of the device information it
 * reports. Connection values and the addresses of directory and file records pass through
 * unchanged, and each kind of record has its own call to free it. These calls return the result of
 * CallEntry as it stands, while QueryInfo folds its failures into -1.
 */
#include "plugins/DC_PlugIn.h"

#include "plugins/PlugInColumns.h"

namespace {

// A name's position is its Entry number, so a new entry goes into both lists at the same place;
// the assert catches a difference in length but not in order.
const char* const kEntryNames[] = {"DCP_Init",        "DCP_Free",         "DCP_GetPlugInInfo", "DCP_Connect",
                                   "DCP_Disconnect",  "DCP_GetDirInfo",   "DCP_FreeDirInfo",   "DCP_FreeFileInfo",
                                   "DCP_GetFileInfo", "DCP_GetFile",      "DCP_GetFileStart",  "DCP_GetFileStep",
                                   "DCP_GetFileStop", "DCP_DeleteFile",   "DCP_TakePicture",   "DCP_TakePictureConfig",
                                   "DCP_Help",        "DCP_ErrorHandler", "DCP_GetError",      "DCP_ShowPlugInDialog"};
static_assert(std::size(kEntryNames) == DC_PlugIn::EntryCount);

} // namespace

const PlugInKindDescription DC_PlugIn::kKind = {
    PLUGIN_KIND_CAMERA, "DCP", kEntryNames,  EntryCount, -7, -2, -7, 100, Init, Free, GetPlugInInfo,
    ShowPlugInDialog,   Help,  ErrorHandler, GetError};

bool DC_PlugIn::HasRequiredEntryPoints()
{
    // The entries not named here, such as Free, DeleteFile_ and the stepwise transfer, are
    // optional: a plug-in without them still qualifies.
    return HasEntry(Init) && HasEntry(GetPlugInInfo) && HasEntry(Connect) && HasEntry(Disconnect_) &&
           HasEntry(GetDirInfo) && HasEntry(FreeDirInfo_) && HasEntry(FreeFileInfo_) && HasEntry(GetFileInfo_) &&
           HasEntry(GetFile_);
}

int DC_PlugIn::QueryInfo()
{
    PlugInInfo* record = nullptr;
    // The plug-in's own code is not passed on: a non-zero result and a null record both end as -1.
    if (GetPlugInInfoWrapper(&record, true) != 0 || record == nullptr)
        return -1;
    auto copy = std::make_unique<FlatInfoCopy<DCP_DeviceInfo>>();
    if (!copy->CopyFrom(*record))
        return -1;
    m_info = std::move(copy);
    return 0;
}

bool DC_PlugIn::ReadInfoChunks(CByteReader& reader)
{
    // Reads into a fresh copy, since chunks that break off halfway would otherwise spoil the
    // information in use.
    auto copy = std::make_unique<FlatInfoCopy<DCP_DeviceInfo>>();
    if (!copy->ReadChunks(reader))
        return false;
    m_info = std::move(copy);
    return true;
}

std::u16string DC_PlugIn::GetColumnText(int column, std::size_t room)
{
    if (column == 2)
        return m_info ? DisplayNameColumn(m_info->Head().name, room) : std::u16string();
    return column == 0 ? PlugIn::GetColumnText(column, room) : std::u16string();
}

std::int32_t DC_PlugIn::GetPlugInInfoWrapper(PlugInInfo** info, bool force)
{
    return CallEntry<PlugIn_GetPlugInInfo>(GetPlugInInfo, force, nullptr, reinterpret_cast<void**>(info));
}

std::int32_t DC_PlugIn::GetErrorText(std::uint32_t code, char* buffer, std::uint32_t size)
{
    return CallEntry<PlugIn_GetError>(GetError, false, nullptr, code, buffer, size);
}

std::int32_t DC_PlugIn::Disconnect(std::intptr_t connection)
{
    return CallEntry<PlugInCall1>(Disconnect_, false, nullptr, connection);
}

std::int32_t DC_PlugIn::FreeDirInfo(std::intptr_t info)
{
    return CallEntry<PlugInCall1>(FreeDirInfo_, false, nullptr, info);
}

std::int32_t DC_PlugIn::GetFileInfo(std::intptr_t connection, std::int32_t value1, std::int32_t value2,
                                    std::intptr_t info)
{
    return CallEntry<PlugInCallPIIP>(GetFileInfo_, false, nullptr, connection, value1, value2, info);
}

std::int32_t DC_PlugIn::FreeFileInfo(std::intptr_t info)
{
    return CallEntry<PlugInCall1>(FreeFileInfo_, false, nullptr, info);
}

std::int32_t DC_PlugIn::GetFile(std::intptr_t connection, std::int32_t value, std::intptr_t output)
{
    return CallEntry<PlugInCallPIP>(GetFile_, false, nullptr, connection, value, output);
}

std::int32_t DC_PlugIn::DeleteFile(std::intptr_t connection, std::int32_t value)
{
    return CallEntry<PlugInCallPI>(DeleteFile_, false, nullptr, connection, value);
}

std::int32_t DC_PlugIn::ShowSettingsDialog(HWND parent)
{
    // The entry may be absent just because the plug-in is not loaded yet, so loading is tried
    // first. The result of Load is not looked at: CallEntry runs either way, and its code is
    // returned.
    if (!HasEntry(ShowPlugInDialog))
        Load();
    return CallEntry<DCP_ShowPlugInDialogEntry>(ShowPlugInDialog, false, nullptr, parent, 0xFFFFFFFFu);
}
