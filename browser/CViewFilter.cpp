/*
 * Keeps the scope a browser shows (folders, categories, dates, metadata values or a search) and
 * builds the browse requests for it. Organize and date requests set the parts and m_kind, then
 * BrowseScope empties the shown groups and picks BrowseCatalogue or BrowseFolders; searches pass
 * through BeginSearch and StartSearch. Both ways meet in StartRequest, or in PostBrowseEnd when
 * nothing is started. GroupEntries files filtered entries into a group table, which SortGroups
 * regroups and sorts. The file list's table is changed under GetGroupingLock, and a change of
 * m_kind or the date ranges needs RefreshFilterCtrl, which republishes the calendar switch.
 */
#include "browser/CViewFilter.h"

#include "browser/CViewFilterCtrl.h"

#include "browser/CExcludedCDDriveWarningDlg.h"
#include "browser/CExcludedRemoveableDriveWarningDlg.h"
#include "browser/CFileListController.h"
#include "browser/IBrowser.h"
#include "browser/PrivateFolderEntries.h"
#include "browser/RatingScopes.h"
#include "browser/UpdateTypes.h"
#include "browser/categories/assign/MetadataValueBlobs.h"
#include "browser/scope/ScopeCaptions.h"

#include <algorithm>
#include <mutex>
#include "filemodel/CAsset.h"
#include "filemodel/CCategoryManager.h"
#include "filemodel/CDirEntry.h"
#include "filemodel/CGroupTable.h"
#include "filemodel/browse/BrowseJobPosting.h"
#include "filemodel/browse/CBrowseAndScanManager.h"
#include "filemodel/catalog/CCatalogAccess.h"
#include "filemodel/data/CDataManager.h"
#include "metadata/CMetadataHandler.h"
#include "metadata/CMetadataSorter.h"
#include "options/COptions.h"
#include "platform/window/WindowFunctions.h"
#include "ui/bars/CColorLabelMapper.h"

// One lock for all filters of the process. It is recursive, so a thread that holds it can still
// call a method such as ClearShownGroups, which takes it again, without blocking itself.
std::recursive_mutex& GetGroupingLock()
{
    static std::recursive_mutex lock;
    return lock;
}

// The bar is deleted here only when Restore made it; one given to SetFilterCtrl stays with its
// owner.
CViewFilter::~CViewFilter()
{
    if (m_ownsFilterCtrl)
        delete m_pFilterCtrl.data();
}

// Replaces the bar with a new one that this filter owns. The old owned bar is deleted first, and
// when Create fails the pointer and the ownership flag are both reset, so the destructor has
// nothing left to delete.
BOOL CViewFilter::Restore(IBrowser* browser, QWidget* parent)
{
    m_browser = browser;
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

// Takes a control without owning it. Passing the very control this filter owns does not delete it
// but gives up the ownership, so from then on someone else has to delete it.
void CViewFilter::SetFilterCtrl(CViewFilterCtrl* ctrl)
{
    if (m_ownsFilterCtrl && m_pFilterCtrl != ctrl)
        delete m_pFilterCtrl.data();
    m_pFilterCtrl = ctrl;
    m_ownsFilterCtrl = false;
}

void CViewFilter::RefreshFilterCtrl()
{
    // The date bit alone does not raise the switch; there must be at least one range too.
    // ReadFileTypeOptions reads this atomic copy on the browse thread instead of m_kind and
    // m_dateRanges, so a change of those two has to pass through here before a browse starts.
    m_calendarScope.store((m_kind & kScopeDates) && !m_dateRanges.empty());
    if (CViewFilterCtrl* ctrl = GetFilterCtrl())
        ctrl->Refresh();
}

namespace {

// A function-local static, so one runner serves all filters of the process and exists from its
// first use.
CViewFilter::DriveWarningRunner& DriveWarningRunnerSlot()
{
    static CViewFilter::DriveWarningRunner runner;
    return runner;
}

void RunDriveWarning(orquil::ui::CDialog& dialog)
{
    if (const CViewFilter::DriveWarningRunner& runner = DriveWarningRunnerSlot())
        runner(dialog);
    else
        dialog.DoModal();
}

// These match DRIVE_REMOVABLE and DRIVE_CDROM of the Windows GetDriveType.
constexpr int kDriveRemovable = 2;
constexpr int kDriveOptical = 5;

} // namespace

// Replaces the modal run of both drive questions for the whole process; an empty runner brings
// DoModal back. The dialog it gets is a local of CheckExcludedDrives, so the runner must be done
// with it when it returns.
void CViewFilter::SetDriveWarningRunner(DriveWarningRunner runner)
{
    DriveWarningRunnerSlot() = std::move(runner);
}

// Asks at most one question per call, about the first new folder that calls for one. The result is
// the disc dialog's answer, of which SetFolders acts on 1, and 0 in all other cases, the
// removable-drive notice included.
int CViewFilter::CheckExcludedDrives(const CDirRefTable& newFolders, const CDirRefTable& currentFolders)
{
    COptions* options = m_browser ? m_browser->GetOptions() : nullptr;
    if (!options)
        return 0;
    bool informDiscs = false;
    bool informRemovable = false;
    {
        auto group = options->GetBrowserOptions();
        auto guard = group.GetGuard();
        if (const CBrowserOptions* values = guard.Lock()) {
            informDiscs = values->InformAboutVaultrines != 0;
            informRemovable = values->InformAboutRemoveableDrives != 0;
        }
    }
    // The first switch silences both questions.
    if (!informDiscs)
        return 0;
    // Each options guard ends with its block, so none is held while a question waits for the user
    // further down.
    bool excludeDiscs = false;
    bool excludeRemovable = false;
    {
        auto group = options->GetFileListOptions();
        auto guard = group.GetGuard();
        if (const CFileListOptions* values = guard.Lock()) {
            excludeDiscs = values->AlwaysExcludeCDDrives != 0;
            excludeRemovable = values->AlwaysExcludeRemovableDrives != 0;
        }
    }
    QWidget* parent = m_pFilterCtrl ? m_pFilterCtrl->window() : nullptr;
    for (int i = 0; i < newFolders.GetCount(); ++i) {
        DirEntryRefCountPtr folder = newFolders.GetAt(i);
        if (folder.IsNull())
            continue;
        // A folder already in the scope (a refresh) was warned about when it came.
        bool known = false;
        // Either test is enough: a folder whose entry carries another ID still counts as known
        // when IsSameEntry matches. The loop ends at the first match.
        for (int j = 0; j < currentFolders.GetCount() && !known; ++j)
            known = !currentFolders.GetAt(j).IsNull() &&
                    (folder->GetUniqueID() == currentFolders.GetAt(j)->GetUniqueID() ||
                     folder->IsSameEntry(currentFolders.GetAt(j)));
        if (known)
            continue;
        const int type = folder->GetDriveType();
        if (type == kDriveOptical) {
            // A new optical folder settles the whole call: when discs are not excluded, the
            // folders after it are not looked at either.
            if (!excludeDiscs)
                return 0;
            CExcludedCDDriveWarningDlg dialog(m_browser, parent);
            RunDriveWarning(dialog);
            return dialog.GetResult();
        }
        // Both removable switches have to be on; with either off the loop goes on to the next
        // folder. This dialog only informs, so its result is not read.
        if (type == kDriveRemovable && excludeRemovable && informRemovable) {
            CExcludedRemoveableDriveWarningDlg dialog(m_browser, parent);
            RunDriveWarning(dialog);
            return 0;
        }
    }
    return 0;
}

// Sets the scope and the bar but starts no browse. True means that the folders are in place for
// one, false that the folder list was emptied because an offline disc is made instead.
bool CViewFilter::SetFolders(const CDirRefTable& folders)
{
    // The check compares with m_folders, so it has to run before the new folders are stored;
    // afterwards each of them would count as known. An answer of 1 matters only when
    // CreateOfflineDisc also returns non-zero, otherwise the folders are set as usual.
    if (CheckExcludedDrives(folders, m_folders) == 1 && m_browser && m_browser->CreateOfflineDisc() != 0) {
        // The disc is being catalogued instead: nothing is browsed now.
        m_folders = CDirRefTable();
        RefreshFilterCtrl();
        return false;
    }
    m_folders = folders;
    // Selective browsing combines its parts; elsewhere folders replace whatever was browsed.
    if (!(m_kind & kScopeSelectiveBrowsing)) {
        m_kind = kScopeFolders;
        m_categories.clear();
        m_keywords.clear();
        m_ratings.clear();
        m_labels.clear();
        m_metadataValues.clear();
        m_dateRanges.clear();
        m_organizeFlags = 0;
    }
    RefreshFilterCtrl();
    return true;
}

// Sets the list's sort and, for one plain folder, stores it with that folder too. The bool selects
// this overload; two integers select the other one, which leaves the list's own sort alone.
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

// Joins the parts with "; " and leaves out empty ones, so C:\A and C:\B become "C:\A; C:\B".
// Folders win over categories when both bits are set, and a scope with neither gives an empty
// text.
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

// Compares the scoped folders themselves, so a subfolder of one is not contained. The folder bit
// is asked first because m_folders keeps its entries when a search takes over the scope.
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

// Rebuilds the groups when needed and then sorts them. It takes no lock itself, so for the file
// list's table the caller has to hold the grouping lock, as Refresh does.
void CViewFilter::SortGroups(CGroupTable& groups, IEntryDataManager* dataManager)
{
    const bool filtered = m_viewByRating != -1;
    // Without a filter or a grouping, and with the table already at tag -1, entries stay where
    // they are and are only sorted. Switching the filter off therefore needs m_regroup, or the
    // held-back entries would not come back.
    if (m_regroup || filtered || m_groupTag != -1 || groups.GetTag() != m_groupTag) {
        CDirRefTable all;
        groups.CollectAllEntries(all);
        // What an earlier filter held back may pass this one.
        groups.TakeHeldBackEntries(all);
        // The entries were gathered above because clearing the groups drops the table's own list
        // of them. The tag, date mode and direction are set while the table is empty, before the
        // first entry goes in.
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
            // An entry that fails the filter is held back in the table rather than dropped, so a
            // later filter can show it without a new browse.
            if (!filtered || MatchesViewFilter(entry))
                groups.AddEntry(entry);
            else
                groups.HoldBackEntry(entry);
        }
        // Lowered only after the rebuild. While a filter or a grouping is on, the entries are
        // rebuilt on each call whatever this flag says.
        m_regroup = false;
    }
    // Until a field is chosen the key is 0, which names no field: sorting by it would read every
    // picture's embedded metadata for a value none of them has, so the list goes by names.
    const int key = m_sortKey == 0 ? kSortKeyFileName : m_sortKey;
    groups.SortGroups(dataManager, key, m_sortDescending, 1, false, false, 0);
}

// Tests one entry against the rating or label scope in m_viewByRating. With -1 everything passes,
// even a null entry; with a filter on, a null entry fails.
bool CViewFilter::MatchesViewFilter(const DirEntryRefCountPtr& entry) const
{
    if (m_viewByRating == -1)
        return true;
    if (entry.IsNull())
        return false;
    const AssetPtr asset = entry->GetAsset();
    // An entry without an asset counts as rating 0 and label 0: it passes the unrated and no-label
    // scopes and fails the rated and any-label ones.
    const std::int32_t rating = asset ? asset->GetRating(1) : 0;
    int label = 0;
    if (asset) {
        std::u16string name;
        if (asset->GetLabel(name, 1))
            label = GetColorLabelMapper().GetLabelIndex(name);
    }
    // Scopes 1 to 5 want that exact rating and 6 takes any of them, so a rating of 3 passes 3 and
    // 6 but not 2. A rating outside 0 to 5 passes none of the scopes 0 to 6, and a scope without a
    // case passes everything.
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
    // The label is the distance from kRatingScopeNoLabel, so moving that constant without these
    // cases would make each scope pick another label.
    case 16: return label == m_viewByRating - kRatingScopeNoLabel;
    case kRatingScopeAnyLabel: return label >= 1 && label <= 5;
    default: return true;
    }
}

// Needs the folder bit, no category or date bit, and exactly one folder. The entry in that place
// can still be null, which callers check for themselves.
bool CViewFilter::IsSingleFolder() const
{
    return (m_kind & kScopeFolders) && !(m_kind & (kScopeCategories | kScopeDates)) && m_folders.GetCount() == 1;
}

// Stores a sort with the folder and leaves m_sortKey and m_sortDescending untouched. FALSE means
// that nothing was stored: the scope is not a single folder, its entry is null, or the entry
// reported 0.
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
    // The literal 0 is an int and selects the overload that only stores; a bool here would also
    // make -1 the list's sort key. BrowseFolders uses the same -1 for a folder without a stored
    // sort.
    SetFolderSort(-1, 0);
}

UINT CViewFilter::GetEmptyTextId() const
{
    // 204 names a scope of metadata values, not any scope that holds categories. While a browse
    // of the scope runs the list says it is loading.
    return orquil::scope::GetCaptionID(m_kind, m_organizeFlags, m_busy || m_browsePending.load());
}

// Builds a copy of the scope for the request builders, the caption and the store. Of a metadata
// value only the tag, field name and text go along, which is why ApplySelection has to look up the
// full node again.
orquil::scope::ScopeSelection CViewFilter::GetSelection() const
{
    orquil::scope::ScopeSelection selection;
    selection.mode = m_kind;
    selection.organizeFlags = m_organizeFlags;
    selection.folders = m_folders;
    for (const ViewFilterCategory& category : m_categories)
        selection.categories.emplace_back(category.name, 0, category.id, 0);
    selection.keywords = m_keywords;
    selection.ratings = m_ratings;
    selection.labels = m_labels;
    for (const CMetadataValueNode& node : m_metadataValues)
        selection.metadataValues.push_back({node.fieldTag, node.fieldName, node.text});
    selection.dateRanges = m_dateRanges;
    return selection;
}

// Takes over a whole scope, its kind included, but starts no browse; that is left to the caller.
// RefreshFilterCtrl comes last because it reads the new kind and date ranges.
void CViewFilter::ApplySelection(const orquil::scope::ScopeSelection& selection)
{
    m_folders = selection.folders;
    m_organizeFlags = selection.organizeFlags;
    m_categories.clear();
    for (const CCategory& category : selection.categories)
        m_categories.push_back(ViewFilterCategory{category.GetID(), category.GetName()});
    m_keywords = selection.keywords;
    m_ratings = selection.ratings;
    m_labels = selection.labels;
    m_metadataValues.clear();
    for (const orquil::scope::ScopeMetadataValue& value : selection.metadataValues) {
        // The tag, text and field name must all match a node that OnOrganizeSelection has seen. A
        // value without such a node is left out of the scope, since query phrases are built from
        // nodes, not from texts.
        const auto known = std::find_if(m_knownMetadataValues.begin(), m_knownMetadataValues.end(),
                                        [&value](const CMetadataValueNode& node) {
                                            return node.fieldTag == value.field && node.text == value.value &&
                                                   node.fieldName == value.fieldName;
                                        });
        if (known != m_knownMetadataValues.end())
            m_metadataValues.push_back(*known);
    }
    m_dateRanges = selection.dateRanges;
    m_kind = selection.mode;
    RefreshFilterCtrl();
}

// Touches the history only: a folder that is in the current scope stays there.
void CViewFilter::RemoveFolderFromHistory(const DirEntryRefCountPtr& folder)
{
    if (folder.IsNull())
        return;
    m_history.RemoveFolders([&folder](const DirEntryRefCountPtr& kept) {
        return !kept.IsNull() && (kept->GetUniqueID() == folder->GetUniqueID() || kept->IsSameEntry(folder));
    });
}

// Drops private folders from the history and the scope. True means that the scope lost at least
// one; the bar is refreshed but no browse is started, so the caller has to browse again for the
// list to follow.
bool CViewFilter::RemovePrivateFolders()
{
    m_history.RemoveFolders([](const DirEntryRefCountPtr& folder) { return IsUnderPrivateFolders(folder); });
    bool lost = false;
    // Runs from the end because DeleteAt moves later folders down; going forward would skip the
    // folder after each deleted one.
    for (int i = m_folders.GetCount() - 1; i >= 0; --i)
        if (IsUnderPrivateFolders(m_folders.GetAt(i))) {
            m_folders.DeleteAt(i);
            lost = true;
        }
    if (lost)
        RefreshFilterCtrl();
    return lost;
}

// The match-all switches come from the browser passed in, not from m_browser. Without it, or
// without options, the context keeps its defaults.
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

// Adopts only the tocInUse value. The scope that was read is handed back and not applied, so the
// current one stays until the caller sets another.
orquil::scope::StoredScope CViewFilter::ReadFrom(CRegistrySettings& settings, bool startInLastDir,
                                                 const orquil::scope::ScopeStoreServices& services)
{
    orquil::scope::StoredScope stored = orquil::scope::ReadScope(settings, startInLastDir, services);
    m_tocInUse = stored.tocInUse;
    return stored;
}

// ---- Requests ----

void CViewFilter::OnOrganizeSelection(std::vector<CCategory> categories, std::vector<CKeyword> keywords, DWORD flags,
                                      std::vector<std::int32_t> ratings, std::vector<std::u16string> labels, int value,
                                      std::vector<CMetadataValueNode> metadataValues)
{
    // A disabled filter ignores the request as a whole: scope, list and observers stay as they
    // were.
    if (!m_enabled)
        return;
    // Nodes stay known after they leave the selection, so that ApplySelection can find them when
    // an earlier scope returns. IsSameValue keeps duplicates out, and the loop has to run before
    // the argument is moved away.
    for (const CMetadataValueNode& node : metadataValues)
        if (std::none_of(m_knownMetadataValues.begin(), m_knownMetadataValues.end(),
                         [&node](const CMetadataValueNode& known) { return known.IsSameValue(node); }))
            m_knownMetadataValues.push_back(node);
    m_metadataValues = std::move(metadataValues);
    m_organizeFlags = flags;
    // Selective browsing combines the parts; elsewhere the selection is the whole scope.
    if (!(m_kind & kScopeSelectiveBrowsing)) {
        m_kind = kScopeCategories;
        m_folders = CDirRefTable();
        m_dateRanges.clear();
    }
    m_categories.clear();
    // The categories are copied and not moved, because the update at the end still reads the
    // argument.
    for (const CCategory& category : categories)
        m_categories.push_back(ViewFilterCategory{category.GetID(), category.GetName()});
    m_keywords = std::move(keywords);
    m_ratings = std::move(ratings);
    m_labels = std::move(labels);
    BrowseScope(0, 0);
    if (!m_browser)
        return;
    // Observers get heap copies that the tables own. The keywords are copied from m_keywords,
    // since the argument was moved from above and can no longer be relied on.
    CategoriesUpdatedUT update(43, value);
    update.GetCategories().SetOwnsItems(true);
    update.GetKeywords().SetOwnsItems(true);
    for (const CCategory& category : categories)
        update.GetCategories().Add(new CCategory(category));
    for (const CKeyword& keyword : m_keywords)
        update.GetKeywords().Add(new CKeyword(keyword));
    m_browser->GetObservable()->NotifyObservers(&update);
}

void CViewFilter::OnDateRanges(std::vector<CCalendarDateRange> ranges)
{
    if (!m_enabled)
        return;
    // Selective browsing combines the parts; elsewhere the dates are the whole scope.
    if (!(m_kind & kScopeSelectiveBrowsing)) {
        m_kind = kScopeDates;
        m_folders = CDirRefTable();
        m_categories.clear();
        m_keywords.clear();
        m_ratings.clear();
        m_labels.clear();
        m_metadataValues.clear();
        m_organizeFlags = 0;
    }
    // Stored before BrowseScope, whose RefreshFilterCtrl looks at the ranges to set the calendar
    // switch. An empty list still leaves a date scope, but with the switch off.
    m_dateRanges = std::move(ranges);
    BrowseScope(0, 0);
    if (!m_browser)
        return;
    // The items are elements of the vector, so this table must not own them. They are added after
    // m_dateRanges has its final contents, because resizing the vector would leave the pointers
    // dangling.
    Table<CCalendarDateRange> shown; // points into the scope's own ranges
    for (CCalendarDateRange& range : m_dateRanges)
        shown.Add(&range);
    CalendarSelDateRangesUpdatedUT update(UpdateCode::ScopeDateRangesSet, shown, CCalendarDateRange());
    m_browser->GetObservable()->NotifyObservers(&update);
}

// Takes deleted or unticked criteria out of the scope. Categories and keywords are matched by ID,
// so a changed name does not matter, and metadata values by IsSameValue.
void CViewFilter::RemoveCriteria(const std::vector<CCategory>& categories, const std::vector<CKeyword>& keywords,
                                 const std::vector<CMetadataValueNode>& metadataValues)
{
    // The three lists only shrink between the two sums, so a different total proves a removal: two
    // categories and one keyword make 3, and losing one category leaves 2.
    const std::size_t before = m_categories.size() + m_keywords.size() + m_metadataValues.size();
    std::erase_if(m_categories, [&categories](const ViewFilterCategory& held) {
        return std::any_of(categories.begin(), categories.end(),
                           [&held](const CCategory& gone) { return gone.GetID() == held.id; });
    });
    std::erase_if(m_keywords, [&keywords](const CKeyword& held) {
        return std::any_of(keywords.begin(), keywords.end(),
                           [&held](const CKeyword& gone) { return gone.GetID() == held.GetID(); });
    });
    std::erase_if(m_metadataValues, [&metadataValues](const CMetadataValueNode& held) {
        return std::any_of(metadataValues.begin(), metadataValues.end(),
                           [&held](const CMetadataValueNode& gone) { return gone.IsSameValue(held); });
    });
    const bool changed = m_categories.size() + m_keywords.size() + m_metadataValues.size() != before;
    // An organize selection is asked again in any case (a deleted category can leave pictures
    // uncategorized); folders and dates show what they showed unless the scope lost a part, and
    // search results are never asked again.
    const bool organize = (m_kind & (kScopeCategories | kScopeSelectiveBrowsing)) != 0;
    // Only a pure search scope comes here, and it just has its bar renamed. In the other branch a
    // category scope with nothing removed is browsed again, while a folder scope with nothing
    // removed is left alone.
    if (m_kind == kScopeSearch) {
        if (changed)
            RefreshFilterCtrl();
    } else if (changed || organize) {
        BrowseScope(0, 0);
    }
    if (!m_browser)
        return;
    // Sent even when the scope held none of the criteria, and filled with the arguments rather
    // than with what was removed, so other views can drop them too.
    CategoriesUpdatedUT update(UpdateCode::SelectiveBrowsingCriteriaSet, 1);
    update.GetCategories().SetOwnsItems(true);
    update.GetKeywords().SetOwnsItems(true);
    update.GetMetadataValues().SetOwnsItems(true);
    for (const CCategory& category : categories)
        update.GetCategories().Add(new CCategory(category));
    for (const CKeyword& keyword : keywords)
        update.GetKeywords().Add(new CKeyword(keyword));
    for (const CMetadataValueNode& value : metadataValues)
        update.GetMetadataValues().Add(new CMetadataValueNode(value));
    m_browser->GetObservable()->NotifyObservers(&update);
}

// Browses the scope as it stands. Callers set all parts and m_kind first; keepOrder and isRefresh
// matter only to a folder browse.
void CViewFilter::BrowseScope(int keepOrder, int isRefresh)
{
    m_searching = false;
    // The bar and the calendar switch are updated before a browse can start, because the browse
    // thread reads that switch. The old groups are emptied before the new request goes out, so
    // they do not mix with its entries.
    RefreshFilterCtrl();
    ClearShownGroups();
    const orquil::scope::RequestOptions options = ReadRequestOptions();
    switch (orquil::scope::ChooseScopeBrowse(GetSelection(), options)) {
    case orquil::scope::ScopeBrowseKind::Catalogue: BrowseCatalogue(options); break;
    case orquil::scope::ScopeBrowseKind::Folders: BrowseFolders(options, keepOrder, isRefresh); break;
    // An empty scope still posts the end of a browse, so the frame gets its finished message
    // although no job runs.
    case orquil::scope::ScopeBrowseKind::NothingListed: PostBrowseEnd(0); break;
    }
}

void CViewFilter::Refresh(int keepOrder)
{
    if (m_kind != kScopeSearch) {
        BrowseScope(keepOrder, 1);
        return;
    }
    // Search results stand as they were found: they are regrouped, not searched again.
    if (m_browser)
        if (CFileListController* list = m_browser->GetFileListController()) {
            // SortGroups changes the list's own table, hence the lock. With m_regroup set the
            // table is rebuilt even when there is no filter or grouping, and held-back entries are
            // judged again.
            std::lock_guard guard(GetGroupingLock());
            m_regroup = true;
            SortGroups(list->GetGroups(), nullptr);
        }
    PostBrowseEnd(0);
}

// The code in the hint decides which type the hint is cast to, so a sender must pair each code
// with its type. False means that the update was not taken up: a null hint, a code without a case,
// or a swap that touched no scoped folder.
bool CViewFilter::Update(Observable*, void* hint)
{
    const auto* update = static_cast<const UpdateType*>(hint);
    if (!update)
        return false;
    switch (update->GetCode()) {
    case UpdateCode::SearchUpdated: {
        // The hint's tables hold pointers, so the terms are copied out by value and null items are
        // skipped; the search then does not depend on the hint once Update has returned.
        const auto* search = static_cast<const SearchUpdatedUT*>(update);
        orquil::scope::SearchTerms terms;
        terms.fileNamePattern = search->m_fileNamePattern.Str();
        terms.folders = search->m_folders;
        for (int i = 0; i < search->m_categories.GetCount(); ++i)
            if (const CCategory* category = search->m_categories.GetAt(i))
                terms.categories.push_back(*category);
        for (int i = 0; i < search->m_dateRanges.GetCount(); ++i)
            if (const CCalendarDateRange* range = search->m_dateRanges.GetAt(i))
                terms.dateRanges.push_back(*range);
        for (int i = 0; i < search->m_phrases.GetCount(); ++i)
            if (const CDBQueryPhraseRec* phrase = search->m_phrases.GetAt(i))
                terms.phrases.push_back(*phrase);
        for (int i = 0; i < search->m_words.GetCount(); ++i)
            if (const CString* word = search->m_words.GetAt(i))
                terms.words.push_back(word->Str());
        terms.wordFields = search->m_wordFields;
        terms.keywordField = search->m_keywordField;
        terms.flags = search->m_flags;
        BrowseSearch(terms);
        m_catalogueResults = true;
        return true;
    }
    case UpdateCode::SimpleSearch: {
        const auto* search = static_cast<const SimpleSearchUT*>(update);
        BrowseQuickSearch(search->GetText().Str(), search->GetOptions());
        m_catalogueResults = true;
        return true;
    }
    case UpdateCode::EntriesUpdated: {
        const auto* changed = static_cast<const DirEntriesChangedUT*>(update);
        // Counts as taken up whether or not an entry was dropped from the list.
        RefilterHiddenEntries(changed->GetEntries());
        return true;
    }
    case UpdateCode::EntrySwapped: {
        // A folder of the scope that another entry took the place of stays in the scope as that entry.
        const auto* swapped = static_cast<const DirEntrySwappedUT*>(update);
        DirEntryRefCountPtr before = swapped->GetFirst();
        const DirEntryRefCountPtr& after = swapped->GetSecond();
        if (before.IsNull() || after.IsNull())
            return false;
        bool replaced = false;
        // The loop does not stop at the first match, so an entry that stands in the scope twice is
        // replaced in both places. Only the bar is refreshed; no browse starts.
        for (int i = 0; i < m_folders.GetCount(); ++i) {
            const DirEntryRefCountPtr folder = m_folders.GetAt(i);
            if (!folder.IsNull() && folder->IsSameEntry(before)) {
                m_folders.SetAt(i, after);
                replaced = true;
            }
        }
        if (replaced)
            RefreshFilterCtrl();
        return replaced;
    }
    case UpdateCode::FoldersRefresh:
    case UpdateCode::CategoriesRefresh:
    case UpdateCode::LabelsRefresh:
        // A folder, category or label was renamed: the bar names the scope again.
        RefreshFilterCtrl();
        return true;
    case UpdateCode::SearchEnded:
        // Lowered even without a manager, so GetEmptyTextId stops reporting a pending browse.
        // CancelAllJobs then goes to the manager as a whole, not to a single search.
        m_browsePending = false;
        if (orquil::browse::CBrowseAndScanManager* manager = m_browser ? m_browser->GetBrowseAndScanManager() : nullptr)
            manager->CancelAllJobs();
        return true;
    default: return false;
    }
}

// The common start of the three searches. The kind is set before RefreshFilterCtrl, which derives
// the calendar switch from it; the folders and categories stay stored although the scope is now a
// search. Quitting the workers stops the threads GroupEntries files with, so an earlier browse
// does not go on filing.
void CViewFilter::BeginSearch()
{
    m_searching = true;
    m_categoryOrder = false;
    m_kind = kScopeSearch;
    m_userSortCapability = false;
    RefreshFilterCtrl();
    ClearShownGroups();
    m_workers.QuitAllThreads(true);
}

// Treats both failures alike: the builder gave no request, or StartRequest could not start it.
// m_kind stays at search in either case.
void CViewFilter::StartSearch(const std::optional<orquil::browse::CBrowseParam>& param)
{
    if (!param || !StartRequest(*param)) {
        m_searching = false;
        // The emptied list ends as an empty result rather than staying busy.
        PostBrowseEnd(1);
    }
}

void CViewFilter::BrowseSearch(const orquil::scope::SearchTerms& terms)
{
    BeginSearch();
    StartSearch(orquil::scope::BuildSearchRequest(terms, ReadRequestOptions(), MakeRequestServices()));
}

void CViewFilter::BrowseQuickSearch(const std::u16string& text, std::int32_t optionValue)
{
    BeginSearch();
    StartSearch(orquil::scope::BuildQuickSearchRequest(text, optionValue, ReadRequestOptions(), MakeRequestServices()));
}

// Like the other two searches it leaves m_catalogueResults as it is; Update sets that flag after
// the searches it starts.
void CViewFilter::BrowseSearchList(const std::vector<orquil::browse::CSingleSearchParam>& searches)
{
    BeginSearch();
    StartSearch(orquil::scope::BuildSearchListRequest(searches, ReadRequestOptions(), MakeRequestServices()));
}

// Lets the request builder decide and takes over its flags. A PostEmpty outcome starts no job and
// only posts the end of the browse.
void CViewFilter::BrowseCatalogue(const orquil::scope::RequestOptions& options)
{
    // Both flags are reset before the request is built, so an empty outcome does not keep the
    // values of the previous browse.
    m_categoryOrder = false;
    m_catalogueResults = false;
    orquil::scope::CatalogueRequest request =
        orquil::scope::BuildCatalogueRequest(GetSelection(), options, MakeRequestServices());
    if (request.outcome == orquil::scope::RequestOutcome::PostEmpty) {
        PostBrowseEnd(1);
        return;
    }
    // Set before StartRequest, so the flags already describe this browse when its first results
    // arrive.
    m_catalogueResults = request.catalogueResults;
    m_categoryOrder = request.categoryOrder;
    m_userSortCapability = request.customOrderInUse;
    StartRequest(request.param);
}

// Browses the scope's folders. For a single folder the sort stored with it is weighed against the
// list's sort, and the outcome can change the request, the list's sort and what the folder stores.
void CViewFilter::BrowseFolders(const orquil::scope::RequestOptions& options, int keepOrder, int isRefresh)
{
    orquil::browse::CBrowseParam param;
    param.kind = orquil::browse::kBrowseFolders;
    param.folders = m_folders;
    param.refresh = isRefresh;
    int sortField = options.sortField;
    bool sortReverse = options.sortReverse;
    bool customOrder = false;
    m_categoryOrder = false;
    m_catalogueResults = false;
    // With several folders, or a null entry, the list's own sort goes into the request unchanged
    // and custom order stays off.
    if (m_folders.GetCount() == 1 && !m_folders.GetAt(0).IsNull()) {
        DirEntryRefCountPtr folder = m_folders.GetAt(0);
        orquil::scope::FolderSortState state;
        // A 0 means no stored sort. Both fields are then set again, so that nothing the call may
        // have left in them is used.
        if (folder->GetFolderSortSettings(state.rememberedField, state.rememberedDirection, true) == 0) {
            state.rememberedField = -1;
            state.rememberedDirection = 0;
        }
        state.keepsCustomOrder = state.rememberedField == orquil::scope::kCustomOrderField;
        // Without options, or when they cannot be locked, folder sorts count as remembered.
        bool remember = true;
        if (COptions* frameOptions = m_browser ? m_browser->GetOptions() : nullptr) {
            auto group = frameOptions->GetFileListOptions();
            auto guard = group.GetGuard();
            if (const CFileListOptions* values = guard.Lock())
                remember = values->RememberFolderSort != 0;
        }
        // The request always takes the decided sort, but m_sortKey and m_sortDescending change
        // only where the decision holds a value, so the list and the request can differ. With
        // storeSort the decided sort, not the one read above, is written to the folder.
        const orquil::scope::FolderSortDecision decision =
            orquil::scope::DecideFolderSort(state, remember, keepOrder != 0, sortField, sortReverse);
        sortField = decision.requestField;
        sortReverse = decision.requestReverse;
        customOrder = decision.customOrder;
        if (decision.fileListSortField)
            m_sortKey = *decision.fileListSortField;
        if (decision.fileListSortReverse)
            m_sortDescending = *decision.fileListSortReverse;
        if (decision.storeSort)
            folder->SetFolderSortSettings(sortField, sortReverse ? 1 : 0, true);
    }
    // The slots are told apart by position alone. A sort by field 7, descending and without custom
    // order, gives 7 in slot 2, 1 in slot 3 and 0 in slot 5.
    auto& values = param.fieldSelection.requestValues;
    values[2] = sortField;
    values[3] = sortReverse ? 1 : 0;
    values[5] = customOrder ? 1 : 0;
    values[6] = options.groupById;
    values[7] = options.groupingField;
    values[8] = options.groupReverse ? 1 : 0;
    m_userSortCapability = customOrder;
    StartRequest(param);
}

// Adds the fields the file list asks for and those of the scope's metadata values to the request's
// selection. Without a list only the scope's fields are added.
void CViewFilter::AddRequiredMetadataFields(FileListViewSettings& selection) const
{
    if (CFileListController* list = m_browser ? m_browser->GetFileListController() : nullptr)
        list->AddRequiredMetadataFields(selection);
    for (const CMetadataValueNode& node : m_metadataValues)
        orquil::browse::AddSelectionTag(selection, node.fieldTag);
}

// The one place where a request reaches the browse manager. False means that no job runs, because
// the manager or the frame window is missing or the manager refused; no end is posted then, so
// callers that need one have to post it.
bool CViewFilter::StartRequest(const orquil::browse::CBrowseParam& request)
{
    orquil::browse::CBrowseAndScanManager* manager = m_browser ? m_browser->GetBrowseAndScanManager() : nullptr;
    const HWND window = m_browser ? m_browser->GetFrameWindow() : nullptr;
    if (!manager || !window)
        return false;
    // Works on a copy, since the required fields are added to the request and the caller's is
    // const.
    orquil::browse::CBrowseParam param = request;
    AddRequiredMetadataFields(param.fieldSelection);
    // Raised before the start, so the list already counts as loading while the job is set up. A
    // refused start has to lower it again, or the empty list would keep saying that it loads.
    m_browsePending = true;
    if (manager->StartBrowse(param, &window))
        return true;
    m_browsePending = false;
    return false;
}

// Posts rather than sends, so this returns at once and the frame handles the end later from its
// message queue. Without a frame window nothing is posted.
void CViewFilter::PostBrowseEnd(WPARAM flag) const
{
    if (const HWND window = m_browser ? m_browser->GetFrameWindow() : nullptr)
        PostMessageW(window, orquil::browse::WM_BROWSE_FINISHED, flag, 0);
}

// Const for the filter, yet it empties the file list's table, which is why it takes the grouping
// lock.
void CViewFilter::ClearShownGroups() const
{
    CFileListController* list = m_browser ? m_browser->GetFileListController() : nullptr;
    if (!list)
        return;
    std::lock_guard guard(GetGroupingLock());
    list->GetGroups().RemoveAllGroups();
}

// Combines the filter's own sort, grouping and rating scope with the stored options. Where options
// are missing or cannot be locked, the defaults of RequestOptions stand.
orquil::scope::RequestOptions CViewFilter::ReadRequestOptions() const
{
    orquil::scope::RequestOptions options;
    options.sortField = m_sortKey;
    options.sortReverse = m_sortDescending;
    options.groupingField = m_groupTag;
    options.groupReverse = m_groupDescending;
    options.viewByRating = m_viewByRating;
    COptions* frameOptions = m_browser ? m_browser->GetOptions() : nullptr;
    if (!frameOptions)
        return options;
    {
        auto group = frameOptions->GetFileListOptions();
        auto guard = group.GetGuard();
        if (const CFileListOptions* values = guard.Lock()) {
            options.viewByCategory = values->ViewByCategory;
            options.viewByCategoryId = values->ViewByCategoryID;
            options.groupArchives = values->GroupArchives != 0;
            options.groupById = static_cast<int>(values->GroupByID);
        }
    }
    auto group = frameOptions->GetCategoryTreeOptions();
    auto guard = group.GetGuard();
    if (const CCategoryTreeOptions* values = guard.Lock()) {
        options.includeSubCategories = values->CategoryTreeIncludeSubCategories != 0;
        options.categoryMatchAll = values->CategoryTreeMatchAll != 0;
        options.keywordMatchAll = values->KeywordTreeMatchAll != 0;
    }
    return options;
}

orquil::scope::RequestServices CViewFilter::MakeRequestServices() const
{
    return MakeRequestServices(m_browser ? m_browser->GetDataManager() : nullptr,
                               m_browser ? m_browser->GetOptions() : nullptr, m_metadataValues);
}

// Packs the lookups that the request builders need into functions. They hold the raw data manager
// and options pointers, so they must not be called after either is gone; without a data manager
// they answer "not found" or 0.
orquil::scope::RequestServices CViewFilter::MakeRequestServices(CDataManager* data, COptions* frameOptions,
                                                                std::vector<CMetadataValueNode> metadataValues)
{
    orquil::scope::RequestServices services;
    auto slotKey = [data](METADATA_TAG tag) -> std::optional<std::int64_t> {
        CMetadataHandler* handler = data ? data->GetMetadataHandler() : nullptr;
        std::int64_t key = 0;
        // A missing handler, an unknown tag and a key of 0 all give nullopt, so a builder never
        // gets 0 as a key.
        if (!handler || !handler->GetSlotKey(tag, key) || key == 0)
            return std::nullopt;
        return key;
    };
    services.fieldKey = slotKey;
    services.dateFieldKey = [slotKey, frameOptions]() {
        // Tag 83 stands when the calendar options cannot be read. They are read at each call, not
        // when the services are made, so a changed calendar field counts from the next request.
        METADATA_TAG tag = 83;
        if (frameOptions) {
            auto group = frameOptions->GetCalendarViewOptions();
            auto guard = group.GetGuard();
            if (const CCalendarViewOptions* values = guard.Lock())
                tag = static_cast<METADATA_TAG>(values->CalendarTagName);
        }
        return slotKey(tag);
    };
    services.imageAssetTypeId = [data]() -> std::uint32_t {
        CCatalogAccess* access = data ? data->GetCatalogGateway() : nullptr;
        return access ? static_cast<std::uint32_t>(access->GetImageAssetTypeID()) : 0;
    };
    services.labelName = [](int label) { return GetColorLabelMapper().GetLabelName(label); };
    // The selection holds the values' texts; their phrases come from the nodes behind them.
    services.metadataPhrases = [values = std::move(metadataValues)](
                                   const std::vector<orquil::scope::ScopeMetadataValue>&, bool matchAll,
                                   std::vector<CDBQueryPhraseRec>& phrases) {
        for (CDBQueryPhraseRec& phrase : BuildMetadataValuePhrases(values, matchAll))
            phrases.push_back(std::move(phrase));
    };
    services.findCategory = [data](std::int64_t id) -> std::optional<CCategory> {
        CCategoryManager* categories = data ? data->GetCategoryManager() : nullptr;
        CategoryRecord record;
        if (!categories || !categories->GetCategory(id, record))
            return std::nullopt;
        return CCategory(record);
    };
    return services;
}

// ---- Filing ----

orquil::scope::FileTypeOptions CViewFilter::ReadFileTypeOptions() const
{
    orquil::scope::FileTypeOptions options;
    COptions* frameOptions = m_browser ? m_browser->GetOptions() : nullptr;
    if (!frameOptions)
        return options;
    {
        auto group = frameOptions->GetFileListOptions();
        auto guard = group.GetGuard();
        if (const CFileListOptions* values = guard.Lock()) {
            options.showAll = values->ShowAllFiles != 0;
            options.showHidden = values->ShowHiddenFiles != 0;
            options.showImages = values->ShowImageFiles != 0;
            options.showFolders = values->ShowFolders != 0;
            options.showMedia = values->ShowMediaFiles != 0;
            options.showArchives = values->ShowArchiveFiles != 0;
            options.showThm = values->ShowThmFiles != 0;
            options.showXmp = values->ShowXmpFiles != 0;
        }
    }
    // Read on the browse thread: the UI thread keeps the calendar rule's switch up to date.
    if (m_calendarScope.load()) {
        auto group = frameOptions->GetCalendarViewOptions();
        auto guard = group.GetGuard();
        // Set only for a date scope: when the calendar is not to use the file list's filters, it
        // is limited to images.
        if (const CCalendarViewOptions* values = guard.Lock())
            options.calendarOnlyImages = values->CalendarUseFileListFilters == 0;
    }
    return options;
}

// Applies the current switches. The const method changes only the two tables passed in.
void CViewFilter::ApplyFileTypeFilter(const CDirRefTable& source, CDirRefTable& result, CDirRefTable& removed,
                                      bool clearFirst) const
{
    orquil::scope::ApplyFileTypeFilter(ReadFileTypeOptions(), source, result, removed, clearFirst);
}

// Reads the names of the scope's categories and keywords again from the catalogue. The IDs stay
// the same, so the bar is refreshed but nothing needs a new browse.
bool CViewFilter::RefreshCriteriaNames()
{
    CDataManager* data = m_browser ? m_browser->GetDataManager() : nullptr;
    CCatalogAccess* catalog = data ? data->GetCatalogGateway() : nullptr;
    if (!catalog)
        return false;
    bool changed = false;
    for (ViewFilterCategory& category : m_categories) {
        CategoryRecord record;
        // A failed lookup or an empty name keeps the old name, so a criterion that is gone from
        // the catalogue does not turn blank in the bar.
        if (catalog->GetCategoryInfo(category.id, record) && !record.NAME.empty() && record.NAME != category.name) {
            category.name = record.NAME;
            changed = true;
        }
    }
    for (CKeyword& keyword : m_keywords) {
        KeywordRecord record;
        if (catalog->GetKeywordInfo(keyword.GetID(), record) && !record.NAME.empty() &&
            record.NAME != keyword.GetName()) {
            keyword.SetName(record.NAME);
            changed = true;
        }
    }
    if (changed)
        RefreshFilterCtrl();
    return changed;
}

// Takes entries that have become hidden out of the shown groups without a new browse. True means
// that the list was filtered and the end of a browse posted.
bool CViewFilter::RefilterHiddenEntries(const CDirRefTable& changed)
{
    const orquil::scope::FileTypeOptions options = ReadFileTypeOptions();
    if (options.showHidden)
        return false;
    bool turnedHidden = false;
    for (int i = 0; i < changed.GetCount() && !turnedHidden; ++i) {
        // One hidden entry is enough to filter the whole list. An entry that has become visible
        // again changes nothing here, as it is not in the groups to begin with.
        const DirEntryRefCountPtr entry = changed.GetAt(i);
        turnedHidden = !entry.IsNull() && entry->IsHidden();
    }
    if (!turnedHidden || !m_browser)
        return false;
    CFileListController* list = m_browser->GetFileListController();
    if (!list)
        return false;
    {
        // Held from collecting to removing, so no other holder of the lock can change the table
        // between the two. The end is posted after it is released.
        std::lock_guard guard(GetGroupingLock());
        CGroupTable& groups = list->GetGroups();
        CDirRefTable shown;
        groups.CollectAllEntries(shown);
        CDirRefTable kept;
        CDirRefTable sidecars;
        orquil::scope::ApplyFileTypeFilter(options, shown, kept, sidecars, true);
        CUniqueIDSet keptIds;
        for (int i = 0; i < kept.GetCount(); ++i)
            if (!kept.GetAt(i).IsNull())
                keptIds.Add(kept.GetAt(i)->GetUniqueID());
        CDirRefTable dropped;
        // What is shown but not kept gets removed: with A, B and C shown and A and C kept, B goes.
        // The comparison is by ID, and since all shown entries were filtered, others that fail the
        // current switches go too.
        for (int i = 0; i < shown.GetCount(); ++i)
            if (!shown.GetAt(i).IsNull() && !keptIds.Contains(shown.GetAt(i)->GetUniqueID()))
                dropped.Add(shown.GetAt(i));
        groups.RemoveEntries(dropped);
    }
    PostBrowseEnd(0);
    return true;
}

// Filters the entries on several threads and then adds them to the groups in their listing order.
// It takes no grouping lock itself.
void CViewFilter::GroupEntries(CGroupTable& groups, const CDirRefTable& entries, int loadType)
{
    const int n = entries.GetCount();
    if (n == 0)
        return;
    // Read once before the threads start, so all ranges are filtered by the same switches.
    orquil::scope::FileTypeOptions options = ReadFileTypeOptions();
    options.listing = true;
    const std::vector<orquil::scope::FilingRange> ranges =
        orquil::scope::SplitFilingRanges(n, orquil::scope::SystemProcessorCount());
    // Each range keeps what passes; the table gets it in listing order once all have ended.
    std::vector<CDirRefTable> kept(ranges.size());
    std::mutex keptLock;
    orquil::scope::RunFilingRanges(n, orquil::scope::SystemProcessorCount(), m_workers,
                                   [&](int first, int end, const std::function<bool()>&) {
                                       // Each thread filters its own tables outside the lock and
                                       // holds keptLock only to store the result. The end is
                                       // exclusive, so no entry is filed by two ranges.
                                       CDirRefTable range;
                                       for (int i = first; i < end; ++i)
                                           range.Add(entries.GetAt(i));
                                       CDirRefTable shown;
                                       CDirRefTable removed;
                                       orquil::scope::ApplyFileTypeFilter(options, range, shown, removed, true);
                                       std::lock_guard guard(keptLock);
                                       // The start finds the slot, whichever thread ends first: if
                                       // ten entries were split into 0 to 5 and 5 to 10, the range
                                       // starting at 5 would go into kept[1].
                                       for (std::size_t k = 0; k < ranges.size(); ++k)
                                           if (ranges[k].first == first)
                                               kept[k] = std::move(shown);
                                   });
    (void)loadType;
    // Only this thread adds to the table, slot by slot, which keeps the order of the listing and
    // needs no lock among the workers.
    for (const CDirRefTable& part : kept)
        for (int i = 0; i < part.GetCount(); ++i)
            groups.AddEntry(part.GetAt(i));
}
