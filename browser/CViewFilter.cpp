#include "browser/CViewFilter.h"

#include "browser/CViewFilterCtrl.h"

#include "filemodel/CDirEntry.h"
#include "filemodel/CGroupTable.h"

std::recursive_mutex& GetGroupingLock()
{
    static std::recursive_mutex lock;
    return lock;
}

CViewFilter::~CViewFilter()
{
    if (m_ownsFilterCtrl)
        delete m_pFilterCtrl.data();
}

BOOL CViewFilter::Restore(IBrowser* browser, QWidget* parent)
{
    if (m_ownsFilterCtrl)
        delete m_pFilterCtrl.data();
    auto* ctrl = new CViewFilterCtrl(this, browser);
    if (!ctrl->Create(parent)) {
        delete ctrl;
        m_pFilterCtrl = nullptr;
        m_ownsFilterCtrl = false;
        return FALSE;
    }
    m_pFilterCtrl = ctrl;
    m_ownsFilterCtrl = true;
    ctrl->Refresh();
    return TRUE;
}

CViewFilterCtrl* CViewFilter::GetFilterCtrl() const
{
    return static_cast<CViewFilterCtrl*>(m_pFilterCtrl.data());
}

void CViewFilter::SetFilterCtrl(CViewFilterCtrl* ctrl)
{
    if (m_ownsFilterCtrl && m_pFilterCtrl != ctrl)
        delete m_pFilterCtrl.data();
    m_pFilterCtrl = ctrl;
    m_ownsFilterCtrl = false;
}

void CViewFilter::RefreshFilterCtrl()
{
    if (CViewFilterCtrl* ctrl = GetFilterCtrl())
        ctrl->Refresh();
}

void CViewFilter::SetFolders(const CDirRefTable& folders)
{
    m_folders = folders;
    m_kind = kScopeFolders;
    RefreshFilterCtrl();
}

void CViewFilter::SetFolderSort(int key, bool descending)
{
    SetSortKey(key, descending);
    // Only a plain folder (not a date or selective-browsing scope) remembers its sort.
    const bool oneFolder = (m_kind & kScopeFolders) && !(m_kind & (kScopeDates | kScopeSelectiveBrowsing)) &&
                           m_folders.GetCount() == 1;
    if (!oneFolder)
        return;
    if (DirEntryRefCountPtr folder = m_folders.GetAt(0); !folder.IsNull())
        folder->SetFolderSortSettings(key, descending ? 1 : 0, true);
}

std::u16string CViewFilter::GetDescription() const
{
    std::u16string caption;
    auto append = [&caption](const std::u16string& part) {
        if (part.empty())
            return;
        if (!caption.empty())
            caption += u"; ";
        caption += part;
    };
    if (m_kind & kScopeFolders) {
        for (int i = 0; i < m_folders.GetCount(); ++i)
            if (const DirEntryRefCountPtr folder = m_folders.GetAt(i); !folder.IsNull())
                append(folder->GetPath());
    } else if (m_kind & kScopeCategories) {
        for (const ViewFilterCategory& category : m_categories)
            append(category.name);
    }
    return caption;
}

bool CViewFilter::ContainsFolder(const DirEntryRefCountPtr& folder) const
{
    if (folder.IsNull() || !(m_kind & kScopeFolders))
        return false;
    for (int i = 0; i < m_folders.GetCount(); ++i) {
        const DirEntryRefCountPtr scoped = m_folders.GetAt(i);
        if (!scoped.IsNull() && (scoped->GetUniqueID() == folder->GetUniqueID() || scoped->IsSameEntry(folder)))
            return true;
    }
    return false;
}

void CViewFilter::SortGroups(CGroupTable& groups, IEntryDataManager* dataManager) const
{
    if (groups.GetTag() != m_groupTag) {
        CDirRefTable all;
        groups.CollectAllEntries(all);
        groups.RemoveAllGroups();
        groups.SetTag(m_groupTag);
        groups.SetDescending(m_groupDescending);
        // An entry in several groups is listed once per group; put each back once.
        CDirRefTable unique;
        CUniqueIDSet seen;
        for (int i = 0; i < all.GetCount(); ++i) {
            const DirEntryRefCountPtr entry = all.GetAt(i);
            if (entry.IsNull() || seen.Contains(entry->GetUniqueID()))
                continue;
            seen.Add(entry->GetUniqueID());
            groups.AddEntry(entry);
        }
    }
    groups.SortGroups(dataManager, m_sortKey, m_sortDescending, 1, false, false, 0);
}

UINT CViewFilter::GetEmptyTextId() const
{
    if (m_busy)
        return 1373;
    if (m_kind & kScopeSelectiveBrowsing)
        return 1332;
    if (m_kind & kScopeSearch)
        return 1336;
    if (m_kind & kScopeCategories)
        return m_categories.empty() ? 1330 : 204;
    if (m_kind & kScopeDates)
        return 1331;
    if (m_kind & kScopeFolders)
        return 1329;
    return 1319;
}
