#pragma once
// What one comparison holds apart from its windows: the compared entries, which entry each pane
// shows, the context item, and the finishing, removal, rating and labelling of entries.
//
// List items and entries are paired by the entry's unique id, never by position: a list that
// leaves out a duplicate path, or removes one of two entries of the same path, keeps every
// other item with its own entry.

#include "filemodel/CDirRefTable.h"
#include "filemodel/DirEntryRefCountPtr.h"

#include <array>
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

namespace orquil::compare {

inline constexpr int kMaxPanes = 4;

/// Ratings 0-5 and colour labels none, 1-5 as the comparison's commands number them.
inline constexpr int kRatingFirst = 2114;
inline constexpr int kRatingLast = 2119;
inline constexpr int kLabelFirst = 22323;
inline constexpr int kLabelLast = 22328;

class CComparisonSession {
public:
    explicit CComparisonSession(const CDirRefTable& entries);

    int GetCount() const { return m_entries.GetCount(); }
    const CDirRefTable& GetEntries() const { return m_entries; }
    /// Null outside the table.
    DirEntryRefCountPtr GetEntry(int index) const;
    /// The index of the entry with this unique id; -1 when none.
    int IndexOfId(std::int32_t id) const;
    std::int32_t IdAt(int index) const;
    /// The first entry whose display path (shortcuts followed) is exactly the path; -1 when none.
    int FindEntryByPath(const std::u16string& path) const;
    /// The display path with shortcuts followed; empty when the entry has none.
    static std::u16string DisplayPath(const DirEntryRefCountPtr& entry);

    // Panes.
    int GetPaneCount() const { return m_paneCount; }
    void SetPaneCount(int count);
    /// The entry the pane shows; -1 for none or a pane out of range.
    int GetPaneEntry(int pane) const;
    void SetPaneEntry(int pane, int entry);
    /// The entries the shown panes other than this one show.
    std::vector<int> ShownElsewhere(int pane) const;
    int GetActivePane() const { return m_activePane; }
    void SetActivePane(int pane) { m_activePane = pane; }
    bool IsActivePaneValid() const { return m_activePane >= 0 && m_activePane < m_paneCount; }

    /// The entry that rating, label and category commands act on; -1 for none.
    int GetContextItem() const { return m_contextItem; }
    void SetContextItem(int index) { m_contextItem = index >= 0 && index < GetCount() ? index : -1; }
    /// Appends the context item's entry (kind 8 of the browser's entry sources).
    void GetContextEntry(CDirRefTable& out) const;

    /// What a removal did: the index removed (-1 when the id was unknown) and the panes cleared.
    struct Removal {
        int index = -1;
        std::vector<int> clearedPanes;
    };
    /// Removes the entry with this id: the panes that showed it are cleared and those that
    /// showed later entries move down by one.
    Removal RemoveEntryById(std::int32_t id);

    /// Tags the entries whose items are ticked and untags and drops the others; answers the
    /// entries kept, in order.
    CDirRefTable Finish(const std::function<bool(std::int32_t id)>& ticked);

    static int GetRating(const DirEntryRefCountPtr& entry);
    /// Command 2114-2119 on the context item; false when there is none or the id is outside.
    bool ApplyRatingCommand(int command);
    /// The label index 1-5 of the entry's label, 0 for none, -1 for a name that is no label.
    static int GetLabelIndex(const DirEntryRefCountPtr& entry);
    /// Command 22323-22328 on the context item.
    bool ApplyLabelCommand(int command);

private:
    CDirRefTable m_entries;
    std::array<int, kMaxPanes> m_paneEntries{-1, -1, -1, -1};
    int m_paneCount = 0;
    int m_activePane = 0;
    int m_contextItem = -1;
};

} // namespace orquil::compare
