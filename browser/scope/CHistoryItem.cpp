/*
 * Turns a browse scope into a history snapshot and back again, and keeps the back and forward
 * stacks of such snapshots. Record and the two Go methods take the scope that is about to be left;
 * the snapshots they push come from Snapshot, which adds the calendar pane's state. A caller that
 * goes back or forward owns the answered item and can pass it to ApplyHistoryItem, which rewrites
 * the selection through the lookups.
 */
#include "browser/scope/CHistoryItem.h"

#include "filemodel/CCategoryManager.h"
#include "filemodel/CKeywordManager.h"

CHistoryItem::CHistoryItem(const orquil::scope::ScopeSelection& scope)
    : folders(scope.folders), organizeFlags(scope.organizeFlags), ratings(scope.ratings), labels(scope.labels),
      metadataValues(scope.metadataValues), dateRanges(scope.dateRanges), mode(scope.mode)
{
    for (const CCategory& category : scope.categories)
        categoryIds.push_back(category.GetID());
    for (const CKeyword& keyword : scope.keywords)
        keywordIds.push_back(keyword.GetID());
}

namespace orquil::scope {

// The lambdas hold the raw manager pointers, so both managers must outlive the answered lookups.
// hasField stays unset, so ApplyHistoryItem keeps every metadata value unless the caller fills it
// in.
HistoryLookups HistoryLookupsFor(CCategoryManager* categories, CKeywordManager* keywords)
{
    HistoryLookups lookups;
    // What was deleted since the step was taken is left out.
    lookups.findCategory = [categories](std::int64_t id) -> std::optional<CCategory> {
        CategoryRecord record;
        if (!categories || !categories->GetCategory(id, record))
            return std::nullopt;
        return CCategory(record);
    };
    lookups.findKeyword = [keywords](std::int64_t id) -> std::optional<CKeyword> {
        KeywordRecord record;
        if (!keywords || !keywords->GetKeywordInfo(id, record))
            return std::nullopt;
        return CKeyword(record);
    };
    return lookups;
}

void ApplyHistoryItem(const CHistoryItem& item, const HistoryLookups& lookups, ScopeSelection& scope)
{
    scope.folders = item.folders;
    scope.organizeFlags = item.organizeFlags;
    scope.categories.clear();
    // A missing lookup works in opposite ways: without findCategory or findKeyword that list ends
    // up empty, while without hasField the metadata values all stay. The item's calendarState is
    // not read here.
    if (lookups.findCategory)
        for (std::int64_t id : item.categoryIds)
            if (std::optional<CCategory> category = lookups.findCategory(id))
                scope.categories.push_back(*category);
    scope.keywords.clear();
    if (lookups.findKeyword)
        for (std::int64_t id : item.keywordIds)
            if (std::optional<CKeyword> keyword = lookups.findKeyword(id))
                scope.keywords.push_back(*keyword);
    scope.ratings = item.ratings;
    scope.labels = item.labels;
    scope.dateRanges = item.dateRanges;
    scope.metadataValues.clear();
    for (const ScopeMetadataValue& value : item.metadataValues)
        if (!lookups.hasField || lookups.hasField(value))
            scope.metadataValues.push_back(value);
    scope.mode = item.mode;
}

CHistoryItem* CScopeHistory::Snapshot(const ScopeSelection& scope) const
{
    auto* item = new CHistoryItem(scope);
    if (m_captureCalendar)
        item->calendarState = m_captureCalendar();
    return item;
}

void CScopeHistory::Record(const ScopeSelection& current, bool searchShown)
{
    // Cleared before the search test, so a new step taken from search results ends the forward
    // history too.
    m_forward.RemoveAll();
    if (searchShown)
        return;
    m_back.Push(Snapshot(current));
}

std::unique_ptr<CHistoryItem> CScopeHistory::GoBack(const ScopeSelection& current, bool searchShown)
{
    // Tested before the push: a step that cannot be taken must leave both stacks as they are.
    if (!CanGoBack())
        return nullptr;
    if (!searchShown)
        m_forward.Push(Snapshot(current));
    return std::unique_ptr<CHistoryItem>(m_back.Pop());
}

std::unique_ptr<CHistoryItem> CScopeHistory::GoForward(const ScopeSelection& current)
{
    if (!CanGoForward())
        return nullptr;
    m_back.Push(Snapshot(current));
    return std::unique_ptr<CHistoryItem>(m_forward.Pop());
}

void CScopeHistory::RemoveFolders(const std::function<bool(const DirEntryRefCountPtr&)>& matches)
{
    for (HistoryStack* stack : {&m_back, &m_forward}) {
        // Both loops run from the end because a removal shifts later entries down: with three
        // items, dropping index 1 moves the old index 2, already visited, to 1.
        for (int i = stack->GetCount() - 1; i >= 0; --i) {
            CHistoryItem* item = stack->GetAt(i);
            bool removed = false;
            for (int f = item->folders.GetCount() - 1; f >= 0; --f) {
                if (matches(item->folders.GetAt(f))) {
                    item->folders.DeleteAt(f);
                    removed = true;
                }
            }
            // Organize and calendar snapshots hold no folders and are no less valid.
            if (removed && item->folders.GetCount() == 0)
                stack->RemoveAt(i);
        }
    }
}

} // namespace orquil::scope
