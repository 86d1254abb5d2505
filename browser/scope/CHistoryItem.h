#pragma once
// Back and forward history of a browse scope: snapshots of earlier scopes on two stacks. A
// snapshot keeps categories and keywords by ID so that it survives renames; applying it looks
// them up again and drops those that are gone.

#include "browser/scope/ScopeTypes.h"
#include "core/Table.h"

#include <functional>
#include <memory>
#include <optional>

class CCategoryManager;
class CKeywordManager;

/// What a pane keeps of itself in a history step beside the scope (the calendar's page and
/// its collapsed months, say); the pane's own type derives from it.
class CHistoryPaneState {
public:
    virtual ~CHistoryPaneState() = default;
};

/// One snapshot of the back and forward history.
class CHistoryItem {
public:
    CHistoryItem() = default;
    /// A snapshot of the selection.
    explicit CHistoryItem(const orquil::scope::ScopeSelection& scope);

    CDirRefTable folders;
    DWORD organizeFlags = 0;
    std::vector<std::int64_t> categoryIds;
    std::vector<std::int64_t> keywordIds;
    std::vector<std::int32_t> ratings;
    std::vector<std::u16string> labels;
    std::vector<orquil::scope::ScopeMetadataValue> metadataValues;
    std::vector<CCalendarDateRange> dateRanges;
    DWORD mode = orquil::scope::kModeFolders;
    /// The calendar pane as it was when the step was taken; null when it had not been shown.
    std::shared_ptr<const CHistoryPaneState> calendarState;
};

namespace orquil::scope {

using ::CHistoryItem;

/// Looks up what a snapshot names by ID; empty when the catalogue no longer has it.
struct HistoryLookups {
    std::function<std::optional<CCategory>(std::int64_t)> findCategory;
    std::function<std::optional<CKeyword>(std::int64_t)> findKeyword;
    /// Whether a metadata value's field is still known; every value is kept without it.
    std::function<bool(const ScopeMetadataValue&)> hasField;
};

/// The lookups over the catalogue's category and keyword trees (either may be null: its
/// items are then all dropped).
HistoryLookups HistoryLookupsFor(CCategoryManager* categories, CKeywordManager* keywords);

/// Makes the snapshot the selection: folders, flags, ratings, labels and date ranges as they
/// were, categories, keywords and metadata values as far as the lookups still find them.
void ApplyHistoryItem(const CHistoryItem& item, const HistoryLookups& lookups, ScopeSelection& scope);

class CScopeHistory {
public:
    using HistoryStack = Stack<CHistoryItem, CHistoryItem*>;
    using PaneCapture = std::function<std::shared_ptr<const CHistoryPaneState>()>;

    CScopeHistory()
    {
        m_back.SetOwnsItems(true);
        m_forward.SetOwnsItems(true);
    }
    CScopeHistory(const CScopeHistory&) = delete;
    CScopeHistory& operator=(const CScopeHistory&) = delete;

    /// Before a scope change: the forward history goes, and unless the scope shows search
    /// results it is pushed on the back stack.
    void Record(const ScopeSelection& current, bool searchShown);
    /// Back: the current scope goes on the forward stack (unless it shows search results); the
    /// top of the back stack is taken off and answered. Null when there is nothing to go back to.
    std::unique_ptr<CHistoryItem> GoBack(const ScopeSelection& current, bool searchShown);
    /// Forward: the current scope always goes on the back stack; the top of the forward stack is
    /// answered. Null when there is nothing ahead.
    std::unique_ptr<CHistoryItem> GoForward(const ScopeSelection& current);

    /// Asked for the calendar pane's state each time a snapshot is taken.
    void SetCalendarCapture(PaneCapture capture) { m_captureCalendar = std::move(capture); }

    bool CanGoBack() const { return m_back.GetCount() > 0; }
    bool CanGoForward() const { return m_forward.GetCount() > 0; }
    const HistoryStack& GetBackStack() const { return m_back; }
    const HistoryStack& GetForwardStack() const { return m_forward; }

    /// Drops from every snapshot each folder that matches; a snapshot that loses its last
    /// folder this way is dropped too, while snapshots that held no folder stay.
    void RemoveFolders(const std::function<bool(const DirEntryRefCountPtr&)>& matches);

private:
    CHistoryItem* Snapshot(const ScopeSelection& scope) const;

    HistoryStack m_back;
    HistoryStack m_forward;
    PaneCapture m_captureCalendar;
};

} // namespace orquil::scope
