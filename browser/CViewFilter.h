#pragma once
// The browse scope of a Manage frame: what kind of scope it is, the folders and categories in it,
// how its results are sorted and grouped, the text an empty list shows, and the bar window that
// shows it above the file list. The frame owns it and sets it; the file list reads it.

#include "filemodel/CDirRefTable.h"
#include "platform/base/WinTypes.h"

#include <QPointer>
#include <QWidget>

#include <cstdint>
#include <mutex>
#include <vector>

class CGroupTable;
class CViewFilterCtrl;
class IBrowser;
class IEntryDataManager;

/// Scope kind flags.
inline constexpr std::uint32_t kScopeFolders = 0x1;
inline constexpr std::uint32_t kScopeCategories = 0x2;
inline constexpr std::uint32_t kScopeDates = 0x4;
inline constexpr std::uint32_t kScopeSearch = 0x8;
inline constexpr std::uint32_t kScopeSelectiveBrowsing = 0x10;

/// The lock held around every regrouping of a group table with a sorter, program-wide. Take it
/// only after a list's own item lock is released.
std::recursive_mutex& GetGroupingLock();

/// One category of the scope.
struct ViewFilterCategory {
    std::int64_t id = 0;
    std::u16string name;
};

class CViewFilter {
public:
    CViewFilter() = default;
    virtual ~CViewFilter();
    CViewFilter(const CViewFilter&) = delete;
    CViewFilter& operator=(const CViewFilter&) = delete;

    /// Makes the scope's bar (path box and quick search) for the browser as a child of parent,
    /// owned by the scope, and shows the scope in it. FALSE when the bar cannot be made.
    BOOL Restore(IBrowser* browser, QWidget* parent);

    std::uint32_t GetOrderFlag() const { return m_orderFlag; }
    void SetOrderFlag(std::uint32_t flag) { m_orderFlag = flag; }
    std::uint32_t GetKind() const { return m_kind; }
    void SetKind(std::uint32_t kind)
    {
        m_kind = kind;
        RefreshFilterCtrl();
    }

    const CDirRefTable& GetFolders() const { return m_folders; }
    int GetFolderCount() const { return m_folders.GetCount(); }
    /// A one-folder scope of that folder (kind 1).
    void SetFolders(const CDirRefTable& folders);
    /// The scope as the path box and the window title name it: its folders' paths or its
    /// categories' names, joined by "; ".
    std::u16string GetDescription() const;
    const std::vector<ViewFilterCategory>& GetCategories() const { return m_categories; }
    void SetCategories(std::vector<ViewFilterCategory> categories)
    {
        m_categories = std::move(categories);
        RefreshFilterCtrl();
    }

    /// Whether the folder belongs to the scope: one of the scope's folders (same entry) in a
    /// folder scope; never for other kinds.
    virtual bool ContainsFolder(const DirEntryRefCountPtr& folder) const;

    // The sorter and the grouping.
    /// Sorts by the field; a scope of one plain folder also keeps it as that folder's own order.
    void SetFolderSort(int key, bool descending);
    void SetSortKey(int key, bool descending)
    {
        m_sortKey = key;
        m_sortDescending = descending;
    }
    int GetSortKey() const { return m_sortKey; }
    bool IsSortDescending() const { return m_sortDescending; }
    /// -1 leaves the results ungrouped.
    void SetGroupTag(std::int32_t tag, bool descending)
    {
        m_groupTag = tag;
        m_groupDescending = descending;
    }
    std::int32_t GetGroupTag() const { return m_groupTag; }
    /// Puts the table's entries into the scope's groups (when the grouping differs) and sorts each
    /// group with the scope's sorter. Callers hold GetGroupingLock().
    void SortGroups(CGroupTable& groups, IEntryDataManager* dataManager) const;

    /// The empty-list text: 1373 while busy; else by kind (0x10 1332, 8 1336, 2 1330 or with
    /// categories 204, 4 1331, 1 1329, none 1319).
    UINT GetEmptyTextId() const;
    void SetBusy(bool busy) { m_busy = busy; }
    bool IsBusy() const { return m_busy; }

    /// "TOCInUse": whether the group contents pane is laid out (bit 0x10: the selective-browsing pane).
    DWORD GetTOCInUse() const { return m_tocInUse; }
    void SetTOCInUse(DWORD value) { m_tocInUse = value; }

    /// Null before Restore and after the bar's window went.
    CViewFilterCtrl* GetFilterCtrl() const;
    /// Another bar to show the scope in (not owned).
    void SetFilterCtrl(CViewFilterCtrl* ctrl);

private:
    std::uint32_t m_orderFlag = 0;
    std::uint32_t m_kind = 0;
    CDirRefTable m_folders;
    std::vector<ViewFilterCategory> m_categories;
    int m_sortKey = 0;
    bool m_sortDescending = false;
    std::int32_t m_groupTag = -1;
    bool m_groupDescending = false;
    bool m_busy = false;
    DWORD m_tocInUse = 1;
    /// Every scope change shows in the bar.
    void RefreshFilterCtrl();

    QPointer<QWidget> m_pFilterCtrl;
    bool m_ownsFilterCtrl = false;
};
