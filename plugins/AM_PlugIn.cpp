#include "plugins/AM_PlugIn.h"

#include "plugins/PlugInColumns.h"

namespace {

const char* const kEntryNames[] = {"AMP_Init",
                                   "AMP_Free",
                                   "AMP_GetPlugInInfo",
                                   "AMP_GetError",
                                   "AMP_ShowPlugInDialog",
                                   "AMP_OpenArchive",
                                   "AMP_CloseArchive",
                                   "AMP_GetArchiveInfo",
                                   "AMP_FileDecode",
                                   "AMP_FileDecodeStart",
                                   "AMP_FileDecodeStep",
                                   "AMP_FileDecodeStop",
                                   "AMP_CreateArchive",
                                   "AMP_DeleteFiles",
                                   "AMP_AddFiles",
                                   "AMP_RenameFiles",
                                   "AMP_GetDefaultAddParams",
                                   "AMP_ShowAddParamsDialog",
                                   "AMP_Help",
                                   "AMP_ErrorHandler"};
static_assert(std::size(kEntryNames) == AM_PlugIn::EntryCount);

} // namespace

const PlugInKindDescription AM_PlugIn::kKind = {
    PLUGIN_KIND_ARCHIVE, "AMP", kEntryNames,  EntryCount, -12, -7, -12, 100, Init, Free, GetPlugInInfo,
    ShowPlugInDialog,    Help,  ErrorHandler, GetError};

bool AM_PlugIn::HasRequiredEntryPoints()
{
    return HasEntry(Init) && HasEntry(GetPlugInInfo) && HasEntry(OpenArchive_) && HasEntry(CloseArchive_) &&
           HasEntry(GetArchiveInfo_) && HasEntry(FileDecode_);
}

int AM_PlugIn::QueryInfo()
{
    PlugInInfo* record = nullptr;
    if (GetPlugInInfoWrapper(&record, true) != 0 || record == nullptr)
        return -1;
    auto copy = std::make_unique<FormatInfoCopy>(false);
    if (!copy->CopyFrom(*record))
        return -1;
    m_info = std::move(copy);
    return 0;
}

bool AM_PlugIn::ReadInfoChunks(CByteReader& reader)
{
    auto copy = std::make_unique<FormatInfoCopy>(false);
    if (!copy->ReadChunks(reader))
        return false;
    m_info = std::move(copy);
    return true;
}

std::u16string AM_PlugIn::GetColumnText(int column, std::size_t room)
{
    if (column == 2)
        return m_info ? DisplayNameColumn(m_info->Head().name, room) : std::u16string();
    return FormatColumnText(*this, m_info.get(), column, room);
}

std::int32_t AM_PlugIn::GetPlugInInfoWrapper(PlugInInfo** info, bool force)
{
    return CallEntry<PlugIn_GetPlugInInfo>(GetPlugInInfo, force, nullptr, reinterpret_cast<void**>(info));
}

std::int32_t AM_PlugIn::GetErrorText(std::uint32_t code, char* buffer, std::uint32_t size)
{
    return CallEntry<PlugIn_GetError>(GetError, false, nullptr, code, buffer, size);
}

std::int32_t AM_PlugIn::OpenArchive(std::intptr_t request, std::intptr_t handle)
{
    return CallEntry<PlugInCall2>(OpenArchive_, false, nullptr, request, handle);
}

std::int32_t AM_PlugIn::CloseArchive(std::intptr_t handle, std::intptr_t value)
{
    return CallEntry<PlugInCall2>(CloseArchive_, false, nullptr, handle, value);
}

std::int32_t AM_PlugIn::GetArchiveInfo(std::intptr_t handle, std::intptr_t info)
{
    return CallEntry<PlugInCall2>(GetArchiveInfo_, false, nullptr, handle, info);
}

std::int32_t AM_PlugIn::FileDecode(std::intptr_t handle, std::intptr_t request, std::intptr_t output)
{
    return CallEntry<PlugInCall3>(FileDecode_, false, nullptr, handle, request, output);
}

std::int32_t AM_PlugIn::FileDecodeStart(std::intptr_t handle, std::intptr_t request, std::intptr_t buffer,
                                        std::intptr_t context)
{
    return CallEntry<PlugInCall4>(FileDecodeStart_, false, nullptr, handle, request, buffer, context);
}

std::int32_t AM_PlugIn::FileDecodeStep(std::intptr_t context, std::intptr_t value)
{
    return CallEntry<PlugInCall2>(FileDecodeStep_, false, nullptr, context, value);
}

std::int32_t AM_PlugIn::FileDecodeStop(std::intptr_t context)
{
    return CallEntry<PlugInCall1>(FileDecodeStop_, false, nullptr, context);
}

std::int32_t AM_PlugIn::CreateArchive(std::intptr_t request, std::intptr_t handle)
{
    return CallEntry<PlugInCall2>(CreateArchive_, false, nullptr, request, handle);
}

std::int32_t AM_PlugIn::DeleteFiles(std::intptr_t handle, std::intptr_t request)
{
    return CallEntry<PlugInCall2>(DeleteFiles_, false, nullptr, handle, request);
}

std::int32_t AM_PlugIn::AddFiles(std::intptr_t handle, std::intptr_t request, std::intptr_t params, std::intptr_t value)
{
    return CallEntry<PlugInCall4>(AddFiles_, false, nullptr, handle, request, params, value);
}

std::int32_t AM_PlugIn::RenameFiles(std::intptr_t handle, std::intptr_t request)
{
    return CallEntry<PlugInCall2>(RenameFiles_, false, nullptr, handle, request);
}

std::int32_t AM_PlugIn::GetDefaultAddParams(std::int32_t value, std::intptr_t size, std::intptr_t buffer)
{
    return CallEntry<PlugInCallIPP>(GetDefaultAddParams_, false, nullptr, value, size, buffer);
}
