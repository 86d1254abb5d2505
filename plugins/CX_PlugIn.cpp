/*
 * Runs a command extension's entries through the plug-in base and keeps the host's own copy of the
 * information it reports. QueryInfo fills that copy from the plug-in's record, ReadInfoChunks from
 * stored chunks; both replace m_info as their last step, so a failure leaves the earlier copy in
 * place.
 */
#include "plugins/CX_PlugIn.h"

#include "plugins/PlugInColumns.h"

namespace {

// The order must follow Entry. The assert below compares the counts alone, so two swapped names
// would still compile.
const char* const kEntryNames[] = {"CXP_Init",          "CXP_Free", "CXP_GetPlugInInfo", "CXP_ShowPlugInDialog",
                                   "CXP_InvokeCommand", "CXP_Help", "CXP_ErrorHandler"};
static_assert(std::size(kEntryNames) == CX_PlugIn::EntryCount);

} // namespace

// The final -1 stands where the decoder and camera kinds name GetError, an entry this kind does
// not have.
const PlugInKindDescription CX_PlugIn::kKind = {
    PLUGIN_KIND_COMMAND, "CXP", kEntryNames,  EntryCount, -11, -4, -11, 100, Init, Free, GetPlugInInfo,
    ShowPlugInDialog,    Help,  ErrorHandler, -1};

bool CX_PlugIn::HasRequiredEntryPoints()
{
    return HasEntry(Init) && HasEntry(GetPlugInInfo) && HasEntry(InvokeCommand_);
}

int CX_PlugIn::QueryInfo()
{
    PlugInInfo* record = nullptr;
    if (GetPlugInInfoWrapper(&record, true) != 0 || record == nullptr)
        return -1;
    auto copy = std::make_unique<FlatInfoCopy<CXP_CommandInfo>>();
    if (!copy->CopyFrom(*record))
        return -1;
    m_info = std::move(copy);
    return 0;
}

bool CX_PlugIn::ReadInfoChunks(CByteReader& reader)
{
    auto copy = std::make_unique<FlatInfoCopy<CXP_CommandInfo>>();
    if (!copy->ReadChunks(reader))
        return false;
    m_info = std::move(copy);
    return true;
}

std::u16string CX_PlugIn::GetColumnText(int column, std::size_t room)
{
    // Column 2 needs the copied information and stays empty without it; column 0 comes from the
    // base.
    if (column == 2)
        return m_info ? DisplayNameColumn(m_info->Head().name, room) : std::u16string();
    return column == 0 ? PlugIn::GetColumnText(column, room) : std::u16string();
}

std::int32_t CX_PlugIn::GetPlugInInfoWrapper(PlugInInfo** info, bool force)
{
    return CallEntry<PlugIn_GetPlugInInfo>(GetPlugInInfo, force, nullptr, reinterpret_cast<void**>(info));
}

std::int32_t CX_PlugIn::InvokeCommand(std::intptr_t request, std::intptr_t result)
{
    return CallEntry<PlugInCall2>(InvokeCommand_, false, nullptr, request, result);
}
