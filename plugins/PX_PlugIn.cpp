/*
 * Connects a pane plug-in to the host: each call goes through CallEntry with an index into the
 * name table. QueryInfo or ReadInfoChunks fills m_info, from which the name column is shown.
 */
#include "plugins/PX_PlugIn.h"

#include "plugins/PlugInColumns.h"

namespace {

// Must keep the order of PX_PlugIn::Entry; the assertion below compares only the counts.
const char* const kEntryNames[] = {"PXP_Init",
                                   "PXP_Free",
                                   "PXP_GetPlugInInfo",
                                   "PXP_StartPane",
                                   "PXP_PreTranslateMessage",
                                   "PXP_ShowPlugInDialog",
                                   "PXP_Help",
                                   "PXP_ErrorHandler"};
static_assert(std::size(kEntryNames) == PX_PlugIn::EntryCount);

} // namespace

// The final -1 stands where other kinds give the index of their error text entry; this table has
// none.
const PlugInKindDescription PX_PlugIn::kKind = {
    PLUGIN_KIND_PANE, "PXP", kEntryNames,  EntryCount, -6, -4, -6, 100, Init, Free, GetPlugInInfo,
    ShowPlugInDialog, Help,  ErrorHandler, -1};

bool PX_PlugIn::HasRequiredEntryPoints()
{
    // PXP_PreTranslateMessage is not required, so a pane plug-in without it is still accepted.
    return HasEntry(Init) && HasEntry(GetPlugInInfo) && HasEntry(StartPane_);
}

int PX_PlugIn::QueryInfo()
{
    PXP_PlugInInfo* record = nullptr;
    if (GetPlugInInfoWrapper(&record, true) != 0 || record == nullptr)
        return -1;
    auto copy = std::make_unique<PaneInfoCopy>();
    if (!copy->CopyFrom(*record))
        return -1;
    // Reached only with a complete copy, so a failed query keeps the previous information.
    m_info = std::move(copy);
    return 0;
}

bool PX_PlugIn::ReadInfoChunks(CByteReader& reader)
{
    auto copy = std::make_unique<PaneInfoCopy>();
    if (!copy->ReadChunks(reader))
        return false;
    m_info = std::move(copy);
    return true;
}

std::u16string PX_PlugIn::GetColumnText(int column, std::size_t room)
{
    // The name needs m_info and is empty without it. Column 0 comes from the base class, and other
    // columns stay empty for panes.
    if (column == 2)
        return m_info ? DisplayNameColumn(m_info->Head().name, room) : std::u16string();
    return column == 0 ? PlugIn::GetColumnText(column, room) : std::u16string();
}

std::int32_t PX_PlugIn::GetPlugInInfoWrapper(PXP_PlugInInfo** info, bool force)
{
    return CallEntry<PlugIn_GetPlugInInfo>(GetPlugInInfo, force, nullptr, reinterpret_cast<void**>(info));
}

std::int32_t PX_PlugIn::StartPane(std::intptr_t paneHost)
{
    return CallEntry<PlugInCall1>(StartPane_, false, nullptr, paneHost);
}

std::int32_t PX_PlugIn::PreTranslateMessage(std::intptr_t window, std::intptr_t message)
{
    return CallEntry<PlugInCall2>(PreTranslateMessage_, false, nullptr, window, message);
}
