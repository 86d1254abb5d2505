// Selecting the file list's items by catalogue category or keyword, by a metadata value picked in
// a tree and by a calendar date range. As with the other rules, all rows of an entry are selected
// or deselected together.
#include "browser/CFileListController.h"

#include "catalog/interface/CDBIDVector.h"
#include "filemodel/CAsset.h"
#include "filemodel/CDirEntry.h"
#include "filemodel/CMetadataValueNode.h"
#include "filemodel/data/CDataManager.h"
#include "metadata/CCategory.h"
#include "metadata/MetadataValue.h"
#include "options/COptions.h"
#include "options/TreeOptions.h"
#include "ui/CGroupingListCtrl.h"

#include <algorithm>

namespace {

// Turns a rule into a row selection in three stages: gather the list's entries, decide for each by
// index whether it matches, then let SelectRowsOfEntries apply the answers to all its rows.
// Category and keyword rules ask the catalogue about the whole table at once, while metadata and
// date rules read each entry's asset. The first two kinds and the metadata rule clear the
// selection beforehand; the date rule instead deselects what does not match. This constant is the
// date tag used when no calendar options can be read.
constexpr int kSelectByDefaultDateTag = 83;

// Joins the two halves into one count of 100-nanosecond units. The high half is widened before the
// shift, since shifting a 32-bit value by 32 is undefined. A high half of 1 and a low half of 5
// give 4294967301.
std::int64_t SelectByFileTimeValue(const FILETIME& time)
{
    return static_cast<std::int64_t>((static_cast<std::uint64_t>(time.dwHighDateTime) << 32) | time.dwLowDateTime);
}

// Compares by the node's kind, and any kind not listed matches nothing. Display text has to equal
// node.value exactly, whereas list items are compared with node.text and one equal item is enough.
// A range node without a range never matches.
bool SelectByValueMatches(const CMetadataValueNode& node, MetadataValue& value)
{
    switch (node.kind) {
    case kValueInRange: return node.range && value.MatchesRange(*node.range);
    case kValueDisplayText: {
        std::u16string text;
        return value.GetDisplayText(text) && text == node.value;
    }
    case kValueListItem: {
        MetadataValue::LookupItemList items;
        return value.GetStringList(items) && std::any_of(items.begin(), items.end(), [&](const MetadataLookupItem& i) {
                   return i.value == node.text;
               });
    }
    default: return false;
    }
}

} // namespace

// Entries and chosen run in parallel by index, and the loop stops at the shorter one. With
// deselectOthers false, unchosen rows are left as they are, which suits callers that have already
// cleared the selection.
void CFileListController::SelectRowsOfEntries(const CDirRefTable& entries, const std::vector<bool>& chosen,
                                              bool deselectOthers)
{
    CGroupingListCtrl* list = GetGroupingList();
    if (!list)
        return;
    bool scrolled = false;
    for (int i = 0; i < entries.GetCount() && i < static_cast<int>(chosen.size()); ++i) {
        DirEntryRefCountPtr entry = entries.GetAt(i);
        if (entry.IsNull())
            continue;
        // An entry can appear in several rows, so its unique ID is used to reach all of them.
        for (int row : RowsOfEntry(entry->GetUniqueID())) {
            if (chosen[i]) {
                list->SelectItem(row, FALSE, FALSE);
                // Only the first chosen row, in entry order, is scrolled into view; otherwise the
                // list would jump with each match and end at the last.
                if (!scrolled) {
                    list->EnsureVisible(row, FALSE);
                    scrolled = true;
                }
            } else if (deselectOthers && list->IsItemSelected(row)) {
                list->DeselectItem(row);
            }
        }
    }
    // One redraw after the loop covers all the rows changed above.
    list->RedrawDirtyItems();
}

// One body serves both categories and keywords, as all it needs from an item is GetID(). The
// keywords flag picks both the mode bits to test and the catalogue query.
template <class Item>
void CFileListController::SelectByCatalogueMembership(const std::vector<Item>& items, short mode, bool keywords)
{
    CGroupingListCtrl* list = GetGroupingList();
    // The rows "no keywords", "uncategorized" and the image well select by their flag alone.
    const auto bits = static_cast<std::uint16_t>(mode);
    // The tests use the unsigned copy of mode, because a negative short would be sign-extended:
    // -32768 has only its top bit set as 0x8000, but as an int all the higher bits would be set as
    // well.
    const bool byFlagAlone = keywords ? (bits & CCatalogAccess::kKeywordNone) != 0
                                      : (bits & (CCatalogAccess::kCategoryNone | CCatalogAccess::kCategoryAnyCatalogued)) != 0;
    // These checks come before the selection is cleared, so a call with nothing to look for leaves
    // the user's selection alone.
    if ((items.empty() && !byFlagAlone) || !list || list->GetRowCount() == 0)
        return;
    CDBIDVector ids;
    for (const Item& item : items)
        ids.Add(item.GetID());
    CDirRefTable entries;
    GetEntries(entries, true, true);

    // Cleared before the query, so a missing catalogue or a failed search ends with nothing
    // selected and not with the old rows.
    list->ClearSelection();
    CDataManager* manager = m_pBrowser ? m_pBrowser->GetDataManager() : nullptr;
    CCatalogAccess* access = manager ? manager->GetCatalogGateway() : nullptr;
    // One zeroed flag for each entry, in table order. After the query a nonzero flag at index i
    // means that entry i matches.
    std::vector<std::uint32_t> flags(static_cast<std::size_t>(entries.GetCount()), 0);
    const bool found = access && (keywords ? access->FindEntriesWithKeywords(entries, flags, ids, mode)
                                           : access->FindEntriesInCategories(entries, flags, ids, mode));
    if (found && !flags.empty()) {
        std::vector<bool> chosen(flags.size());
        std::transform(flags.begin(), flags.end(), chosen.begin(), [](std::uint32_t f) { return f != 0; });
        SelectRowsOfEntries(entries, chosen, false);
    } else {
        // SelectRowsOfEntries does its own redraw, so this branch has to show the cleared rows
        // itself.
        list->RedrawDirtyItems();
    }
    PostToListWnd(GLM_SELCHANGED, static_cast<WPARAM>(-1), 1);
    PostToListWnd(GLM_REDRAW, 0, 0);
}

void CFileListController::SelectByCategories(const std::vector<CCategory>& categories, short mode)
{
    SelectByCatalogueMembership(categories, mode, false);
}

void CFileListController::SelectByKeywords(const std::vector<CKeyword>& keywords, short mode)
{
    SelectByCatalogueMembership(keywords, mode, true);
}

// Null criteria leave the selection alone; otherwise it is replaced, even when nothing matches.
void CFileListController::SelectByMetadataValue(const CMetadataValueNode* criteria)
{
    CGroupingListCtrl* list = GetGroupingList();
    if (!criteria || !list)
        return;
    CDirRefTable entries;
    GetEntries(entries, true, true);
    list->ClearSelection();
    // All start as false, so entries without an asset or without the field stay unselected.
    std::vector<bool> chosen(static_cast<std::size_t>(entries.GetCount()), false);
    for (int i = 0; i < entries.GetCount(); ++i) {
        DirEntryRefCountPtr entry = entries.GetAt(i);
        AssetPtr asset = entry.IsNull() ? nullptr : entry->GetAsset();
        MetadataValue value;
        if (asset && asset->GetMetadataValue(criteria->fieldTag, value, kReadRecordOnly))
            chosen[i] = SelectByValueMatches(*criteria, value);
    }
    SelectRowsOfEntries(entries, chosen, false);
    PostToListWnd(GLM_SELCHANGED, static_cast<WPARAM>(-1), 1);
    PostToListWnd(GLM_REDRAW, 0, 0);
}

// Both ends of the range are inclusive. An empty list or a missing one changes nothing.
void CFileListController::SelectByDateRange(const FILETIME& start, const FILETIME& end)
{
    CGroupingListCtrl* list = GetGroupingList();
    if (!list || list->GetRowCount() == 0)
        return;
    int tag = kSelectByDefaultDateTag;
    if (m_pFrameOptions) {
        // The guard ends with this block, so the options are not held locked while the metadata is
        // read below.
        auto ref = m_pFrameOptions->GetCalendarViewOptions();
        auto guard = ref.GetGuard();
        if (const CCalendarViewOptions* calendar = guard.Lock())
            tag = static_cast<int>(calendar->CalendarTagName);
    }
    // Whole milliseconds on both sides, so a date within the end's millisecond still counts.
    const std::int64_t from = SelectByFileTimeValue(start) / 10000;
    const std::int64_t to = SelectByFileTimeValue(end) / 10000;
    CDirRefTable entries;
    GetEntries(entries, true, true);
    std::vector<bool> chosen(static_cast<std::size_t>(entries.GetCount()), false);
    for (int i = 0; i < entries.GetCount(); ++i) {
        DirEntryRefCountPtr entry = entries.GetAt(i);
        AssetPtr asset = entry.IsNull() ? nullptr : entry->GetAsset();
        MetadataValue value;
        std::int64_t time = 0;
        // A missing asset, tag or number counts as time 0, which also discards anything a failed
        // read left in time.
        if (!asset || !asset->GetMetadataValue(tag, value, kReadCatalogThenFile) || !value.GetInt64(time))
            time = 0;
        // With an end of 20000000 and a time of 20005000, both become 2000, so the entry is still
        // within the range.
        const std::int64_t when = time / 10000;
        chosen[i] = when >= from && when <= to;
    }
    // The selection was not cleared earlier, so true is needed here to drop the rows outside the
    // range. Rows already selected and still matching are not deselected on the way.
    SelectRowsOfEntries(entries, chosen, true);
    PostToListWnd(GLM_REDRAW, 0, 0);
}
