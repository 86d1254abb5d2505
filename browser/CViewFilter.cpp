#include "browser/CViewFilter.h"

#include "browser/CViewFilterCtrl.h"

#include "browser/IBrowser.h"
#include "browser/RatingScopes.h"
#include "browser/scope/ScopeCaptions.h"
#include "options/COptions.h"
#include "filemodel/CAsset.h"
#include "filemodel/CDirEntry.h"
#include "filemodel/CGroupTable.h"
#include "ui/bars/CColorLabelMapper.h"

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
    // Selective browsing combines its parts; elsewhere folders replace whatever was browsed.
    if (!(m_kind & kScopeSelectiveBrowsing)) {
        m_kind = kScopeFolders;
        m_categories.clear();
        m_organizeFlags = 0;
    }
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

void CViewFilter::SortGroups(CGroupTable& groups, IEntryDataManager* dataManager)
{
    const bool filtered = m_viewByRating != -1;
    if (m_regroup || filtered || m_groupTag != -1 || groups.GetTag() != m_groupTag) {
        CDirRefTable all;
        groups.CollectAllEntries(all);
        // What an earlier filter held back may pass this one.
        groups.TakeHeldBackEntries(all);
        groups.RemoveAllGroups();
        groups.SetTag(m_groupTag);
        groups.SetDateMode(m_groupTag == -1 ? 0 : m_groupDateMode);
        groups.SetDescending(m_groupDescending);
        // An entry in several groups is listed once per group; put each back once.
        CUniqueIDSet seen;
        for (int i = 0; i < all.GetCount(); ++i) {
            const DirEntryRefCountPtr entry = all.GetAt(i);
            if (entry.IsNull() || seen.Contains(entry->GetUniqueID()))
                continue;
            seen.Add(entry->GetUniqueID());
            if (!filtered || MatchesViewFilter(entry))
                groups.AddEntry(entry);
            else
                groups.HoldBackEntry(entry);
        }
        m_regroup = false;
    }
    groups.SortGroups(dataManager, m_sortKey, m_sortDescending, 1, false, false, 0);
}

bool CViewFilter::MatchesViewFilter(const DirEntryRefCountPtr& entry) const
{
    if (m_viewByRating == -1)
        return true;
    if (entry.IsNull())
        return false;
    const AssetPtr asset = entry->GetAsset();
    const std::int32_t rating = asset ? asset->GetRating(1) : 0;
    int label = 0;
    if (asset) {
        std::u16string name;
        if (asset->GetLabel(name, 1))
            label = GetColorLabelMapper().GetLabelIndex(name);
    }
    switch (m_viewByRating) {
    case 0: return rating == 0;
    case 1:
    case 2:
    case 3:
    case 4:
    case 5: return rating == m_viewByRating;
    case 6: return rating >= 1 && rating <= 5;
    case kRatingScopeNoLabel: return label == 0;
    case 12:
    case 13:
    case 14:
    case 15:
    case 16: return label == m_viewByRating - kRatingScopeNoLabel;
    case kRatingScopeAnyLabel: return label >= 1 && label <= 5;
    default: return true;
    }
}

bool CViewFilter::IsSingleFolder() const
{
    return (m_kind & kScopeFolders) && !(m_kind & (kScopeCategories | kScopeDates)) && m_folders.GetCount() == 1;
}

BOOL CViewFilter::SetFolderSort(std::int32_t field, std::int32_t reverse)
{
    if (!IsSingleFolder())
        return FALSE;
    const DirEntryRefCountPtr folder = m_folders.GetAt(0);
    if (folder.IsNull())
        return FALSE;
    return folder->SetFolderSortSettings(field, reverse, true) != 0 ? TRUE : FALSE;
}

void CViewFilter::DeleteUserOrder()
{
    m_userSortCapability = false;
    SetFolderSort(-1, 0);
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

orquil::scope::ScopeSelection CViewFilter::GetSelection() const
{
    orquil::scope::ScopeSelection selection;
    selection.mode = m_kind;
    selection.organizeFlags = m_organizeFlags;
    selection.folders = m_folders;
    for (const ViewFilterCategory& category : m_categories)
        selection.categories.emplace_back(category.name, 0, category.id, 0);
    return selection;
}

void CViewFilter::ApplySelection(const orquil::scope::ScopeSelection& selection)
{
    m_folders = selection.folders;
    m_organizeFlags = selection.organizeFlags;
    m_categories.clear();
    for (const CCategory& category : selection.categories)
        m_categories.push_back(ViewFilterCategory{category.GetID(), category.GetName()});
    m_kind = selection.mode;
    RefreshFilterCtrl();
}

void CViewFilter::RemoveFolderFromHistory(const DirEntryRefCountPtr& folder)
{
    if (folder.IsNull())
        return;
    m_history.RemoveFolders([&folder](const DirEntryRefCountPtr& kept) {
        return !kept.IsNull() && (kept->GetUniqueID() == folder->GetUniqueID() || kept->IsSameEntry(folder));
    });
}

std::u16string CViewFilter::GetCaption(IBrowser* browser) const
{
    orquil::scope::CaptionContext context;
    if (COptions* options = browser ? browser->GetOptions() : nullptr) {
        auto group = options->GetCategoryTreeOptions();
        auto guard = group.GetGuard();
        if (const CCategoryTreeOptions* values = guard.Lock()) {
            context.categoryMatchAll = values->CategoryTreeMatchAll != 0;
            context.keywordMatchAll = values->KeywordTreeMatchAll != 0;
        }
    }
    // Folders are named by their paths, as the path box shows them.
    context.folderPath = [](const DirEntryRefCountPtr& folder) {
        return folder.IsNull() ? std::u16string() : folder->GetPath();
    };
    return orquil::scope::GetCaption(GetSelection(), context);
}

void CViewFilter::WriteTo(CRegistrySettings& settings, bool startInLastDir,
                          const orquil::scope::ScopeStoreServices& services) const
{
    orquil::scope::WriteScope(settings, GetSelection(), m_tocInUse, startInLastDir, true, services);
}

orquil::scope::StoredScope CViewFilter::ReadFrom(CRegistrySettings& settings, bool startInLastDir,
                                                 const orquil::scope::ScopeStoreServices& services)
{
    orquil::scope::StoredScope stored = orquil::scope::ReadScope(settings, startInLastDir, services);
    m_tocInUse = stored.tocInUse;
    return stored;
}
