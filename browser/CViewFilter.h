#pragma once
// The browse scope of a Manage frame: what kind of scope it is, the folders and categories in it,
// how its results are sorted and grouped, the text an empty list shows, and the bar window that
// shows it above the file list. The frame owns it and sets it; the file list reads it.

#include "browser/scope/CHistoryItem.h"
#include "browser/scope/ScopePersistence.h"
#include "browser/scope/ScopeFiling.h"
#include "browser/scope/ScopeRequests.h"
#include "core/ThreadStore.h"
#include "browser/scope/ScopeTypes.h"
#include "core/Observable.h"
#include "filemodel/CDirRefTable.h"
#include "filemodel/CMetadataValueNode.h"
#include "platform/base/WinTypes.h"

#include <QPointer>
#include <QWidget>

#include <atomic>
#include <cstdint>
#include <functional>
#include <mutex>
#include <vector>

class CGroupTable;
class CRegistrySettings;
class CViewFilterCtrl;
class CDataManager;
class COptions;
namespace orquil::ui {
class CDialog;
}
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

class CViewFilter : public Observer {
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
    /// The scope's folders; outside selective browsing they become the whole scope (kind 1, no
    /// categories), in selective browsing the other parts stay. False, keeping no folders, when
    /// the user chose to catalogue the disc of a new folder and that has started.
    bool SetFolders(const CDirRefTable& folders);
    /// Warns once about a new folder on a drive the catalogue leaves out; 1 when the user asked
    /// to catalogue the CD or DVD as an offline disc.
    int CheckExcludedDrives(const CDirRefTable& newFolders, const CDirRefTable& currentFolders);
    /// Runs the drive questions (modally by default; tests answer them).
    using DriveWarningRunner = std::function<void(orquil::ui::CDialog&)>;
    static void SetDriveWarningRunner(DriveWarningRunner runner);
    /// The scope as the path box and the window title name it: its folders' paths or its
    /// categories' names, joined by "; ".
    std::u16string GetDescription() const;
    const std::vector<ViewFilterCategory>& GetCategories() const { return m_categories; }
    void SetCategories(std::vector<ViewFilterCategory> categories)
    {
        m_categories = std::move(categories);
        RefreshFilterCtrl();
    }

    const std::vector<CKeyword>& GetKeywords() const { return m_keywords; }
    const std::vector<std::int32_t>& GetRatings() const { return m_ratings; }
    const std::vector<std::u16string>& GetLabels() const { return m_labels; }

    /// Browses an organize selection (categories, keywords, ratings, labels and the stand-alone
    /// choices of the flags): outside selective browsing it becomes the whole scope. The
    /// catalogue request is started and the frame hears code 43.
    void OnOrganizeSelection(std::vector<CCategory> categories, std::vector<CKeyword> keywords, DWORD flags,
                             std::vector<std::int32_t> ratings, std::vector<std::u16string> labels, int value = 0,
                             std::vector<CMetadataValueNode> metadataValues = {});
    /// Browses calendar date ranges: outside selective browsing they become the whole scope. The
    /// catalogue request is started and the frame hears code 27.
    void OnDateRanges(std::vector<CCalendarDateRange> ranges);
    const std::vector<CCalendarDateRange>& GetDateRanges() const { return m_dateRanges; }
    /// The catalogue no longer has these categories, keywords and metadata values: the scope lets
    /// go of them (also before StartBrowsing), browses again when it held any or is an organize
    /// selection, and the frame hears code 42 with the lists (flag 1). Search results stay as
    /// they were found.
    void RemoveCriteria(const std::vector<CCategory>& categories, const std::vector<CKeyword>& keywords,
                        const std::vector<CMetadataValueNode>& metadataValues);
    bool HasDateRanges() const { return !m_dateRanges.empty(); }
    /// The metadata values of the organize selection (with flag 0x10).
    const std::vector<CMetadataValueNode>& GetMetadataValues() const { return m_metadataValues; }
    /// Browses the scope as it stands: a catalogue request, a folder listing or, with nothing to
    /// list, an end at once (WM_APP+2 to the frame).
    void BrowseScope(int keepOrder, int isRefresh);
    /// Browses the scope again; search results are regrouped and not searched again.
    void Refresh(int keepOrder);
    /// Answers the frame's notifications: a search of the pane (30) or of the quick search box
    /// (31) becomes the scope; a stop (33) ends the browse. The frame calls it once its hub has
    /// told the other observers.
    bool Update(Observable* observable, void* hint) override;
    /// The search of the pane: mode 8 with the catalogue's matches of the terms.
    void BrowseSearch(const orquil::scope::SearchTerms& terms);
    /// The quick search box's text, looked for in the field groups of the option.
    void BrowseQuickSearch(const std::u16string& text, std::int32_t optionValue);
    /// The checked saved searches of the category tree, each with the tree's items.
    void BrowseSearchList(const std::vector<orquil::browse::CSingleSearchParam>& searches);
    /// Set from a search's start until its request could not start or the scope browses again.
    bool IsSearching() const { return m_searching; }
    /// The option values the requests read.
    orquil::scope::RequestOptions ReadRequestOptions() const;
    /// The catalogue look-ups of the requests, through the frame's data manager.
    orquil::scope::RequestServices MakeRequestServices() const;
    /// The same look-ups over a data manager and an option set, with the metadata values whose
    /// phrases a request asks for (the item picker asks them outside any frame).
    static orquil::scope::RequestServices MakeRequestServices(CDataManager* data, COptions* options,
                                                              std::vector<CMetadataValueNode> metadataValues);
    /// Set while a request has been started and its end not yet reported (cleared from the
    /// browse thread too).
    bool IsBrowsePending() const { return m_browsePending.load(); }
    void SetBrowsePending(bool pending) { m_browsePending.store(pending); }
    /// The file-list options of the file-type test, read once for a listing.
    orquil::scope::FileTypeOptions ReadFileTypeOptions() const;
    /// Files into the table, in listing order, the entries the file-type options show, testing
    /// them on up to one thread per processor. Called on the browse thread.
    void GroupEntries(CGroupTable& groups, const CDirRefTable& entries, int loadType);
    /// Appends to result, in source order, the entries the file-type options show; the sidecars
    /// left out go to removed. Called on the browse thread for catalogue results too.
    void ApplyFileTypeFilter(const CDirRefTable& source, CDirRefTable& result, CDirRefTable& removed,
                             bool clearFirst) const;
    /// An entry that changed and is now hidden, while hidden files are not shown, leaves the list:
    /// the shown results are filtered again once and the frame hears WM_APP+2 (0, 0). True when
    /// that happened.
    bool RefilterHiddenEntries(const CDirRefTable& changed);

    /// Categories and keywords renamed in the catalogue keep their new names in the scope (its
    /// caption and the selective-browsing tree); those the catalogue no longer has stay as they
    /// were. True when a name changed.
    bool RefreshCriteriaNames();

    /// Until the frame starts browsing, the entries that change the scope from panes (an organize
    /// selection, date ranges) do nothing. A scope of its own is enabled; the frame disables its
    /// scope at construction and enables it in StartBrowsing.
    bool IsEnabled() const { return m_enabled; }
    void SetEnabled(bool enabled) { m_enabled = enabled; }
    /// The last catalogue request was for exactly one category.
    bool IsCategoryOrder() const { return m_categoryOrder; }
    bool HasCatalogueResults() const { return m_catalogueResults; }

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
        m_regroup = m_regroup || tag != m_groupTag || descending != m_groupDescending;
        m_groupTag = tag;
        m_groupDescending = descending;
    }
    std::int32_t GetGroupTag() const { return m_groupTag; }
    /// The sub-mode of a date grouping (1 year, 2 month, 3 day; 0 for other fields).
    void SetGroupDateMode(std::int32_t mode)
    {
        m_regroup = m_regroup || mode != m_groupDateMode;
        m_groupDateMode = mode;
    }
    std::int32_t GetGroupDateMode() const { return m_groupDateMode; }
    bool IsGroupDescending() const { return m_groupDescending; }
    /// Puts the table's entries into the scope's groups (when the grouping changed, or always
    /// while grouped: a new listing arrives ungrouped), leaves out what the view filter does not
    /// pass, and sorts each group with the scope's sorter. Callers hold GetGroupingLock().
    void SortGroups(CGroupTable& groups, IEntryDataManager* dataManager);

    // The view filter ("ViewByRating": -1 none, 0 unrated, 1-5 that rating, 6 any rating, 10 a
    // category, 11 no colour label, 12-16 that label, 17 any label; 7-9 and 18 are catalogue
    // query flags, which a folder listing cannot test).
    void SetViewFilter(std::int32_t viewByRating, std::int64_t categoryId)
    {
        m_regroup = m_regroup || viewByRating != m_viewByRating || categoryId != m_viewCategoryId;
        m_viewByRating = viewByRating;
        m_viewCategoryId = categoryId;
    }
    std::int32_t GetViewFilter() const { return m_viewByRating; }
    /// Whether the entry passes the view filter; every entry passes without one.
    bool MatchesViewFilter(const DirEntryRefCountPtr& entry) const;

    /// A folder scope of exactly one folder (no categories, no dates).
    bool IsSingleFolder() const;
    /// The folder of a one-folder scope keeps the sort as its own; FALSE for any other scope or
    /// a folder that keeps none.
    BOOL SetFolderSort(std::int32_t field, std::int32_t reverse);
    /// Set while the scope is a single folder that keeps a user (manual) order.
    bool HasUserSortCapability() const { return m_userSortCapability; }
    void SetUserSortCapability(bool on) { m_userSortCapability = on; }
    /// Forgets the user order: the capability goes and the folder stores the sort (-1, 0).
    void DeleteUserOrder();

    /// The empty-list text: 1373 while busy; else by kind (0x10 1332, 8 1336, 2 1330 or with
    /// metadata values 204, 4 1331, 1 1329, none 1319).
    UINT GetEmptyTextId() const;
    void SetBusy(bool busy) { m_busy = busy; }
    bool IsBusy() const { return m_busy; }

    /// "TOCInUse": whether the group contents pane is laid out (bit 0x10: the selective-browsing pane).
    DWORD GetTOCInUse() const { return m_tocInUse; }
    void SetTOCInUse(DWORD value) { m_tocInUse = value; }

    // The selection as history snapshots, captions and the stored scope see it.
    DWORD GetOrganizeFlags() const { return m_organizeFlags; }
    void SetOrganizeFlags(DWORD flags) { m_organizeFlags = flags; }
    orquil::scope::ScopeSelection GetSelection() const;
    /// Takes the mode, folders, categories and organize flags of a selection; the bar shows it.
    void ApplySelection(const orquil::scope::ScopeSelection& selection);
    /// The mode before the last selective-browsing switch; all parts included at first.
    DWORD GetSavedMode() const { return m_savedMode; }
    void SetSavedMode(DWORD mode) { m_savedMode = mode; }
    orquil::scope::CScopeHistory& GetHistory() { return m_history; }
    const orquil::scope::CScopeHistory& GetHistory() const { return m_history; }
    /// Takes the folder out of the scope's history: a snapshot left without its last folder goes.
    void RemoveFolderFromHistory(const DirEntryRefCountPtr& folder);
    /// The private folders were closed: the private-folder root and everything under it leave the
    /// scope's folders and every Back and Forward step (a step left without folders goes). True
    /// when the scope itself held one, so that what remains is browsed again.
    bool RemovePrivateFolders();
    /// The text that names the scope: one folder's path, or the bracketed texts of its parts.
    std::u16string GetCaption(IBrowser* browser = nullptr) const;
    /// The scope between runs (the mode and "TOCInUse" always, the selection with startInLastDir).
    void WriteTo(CRegistrySettings& settings, bool startInLastDir, const orquil::scope::ScopeStoreServices& services) const;
    /// What ReadFrom found; false when nothing was stored.
    orquil::scope::StoredScope ReadFrom(CRegistrySettings& settings, bool startInLastDir,
                                        const orquil::scope::ScopeStoreServices& services);

    /// Puts on a job's field selection what the frame's file list shows and the field of every
    /// metadata value the selective browsing asks for, so that the job reads them.
    void AddRequiredMetadataFields(FileListViewSettings& selection) const;

    /// Null before Restore and after the bar's window went.
    CViewFilterCtrl* GetFilterCtrl() const;
    /// Another bar to show the scope in (not owned).
    void SetFilterCtrl(CViewFilterCtrl* ctrl);

private:
    void BrowseCatalogue(const orquil::scope::RequestOptions& options);
    void BrowseFolders(const orquil::scope::RequestOptions& options, int keepOrder, int isRefresh);
    /// Ends a browse that starts no request: WM_APP+2 (flag, 0) to the frame window.
    void PostBrowseEnd(WPARAM flag) const;
    /// The file list's table goes empty for the next request.
    void ClearShownGroups() const;
    bool StartRequest(const orquil::browse::CBrowseParam& param);
    /// What every search does first: mode 8, an empty list, no worker of an earlier browse.
    void BeginSearch();
    void StartSearch(const std::optional<orquil::browse::CBrowseParam>& param);

    IBrowser* m_browser = nullptr;
    std::vector<CKeyword> m_keywords;
    std::vector<std::int32_t> m_ratings;
    std::vector<std::u16string> m_labels;
    std::vector<CMetadataValueNode> m_metadataValues;
    /// Every metadata value the scope has held, so a history step finds the value behind its texts.
    std::vector<CMetadataValueNode> m_knownMetadataValues;
    std::vector<CCalendarDateRange> m_dateRanges;
    bool m_enabled = true;
    std::atomic<bool> m_browsePending{false};
    /// A calendar scope with date ranges: its listings keep only pictures.
    std::atomic<bool> m_calendarScope{false};
    CThreadStore m_workers;
    bool m_categoryOrder = false;
    bool m_catalogueResults = false;
    bool m_searching = false;
    std::uint32_t m_orderFlag = 0;
    std::uint32_t m_kind = 0;
    CDirRefTable m_folders;
    std::vector<ViewFilterCategory> m_categories;
    int m_sortKey = 0;
    bool m_sortDescending = false;
    std::int32_t m_groupTag = -1;
    std::int32_t m_groupDateMode = 0;
    std::int32_t m_viewByRating = -1;
    std::int64_t m_viewCategoryId = -1;
    bool m_userSortCapability = false;
    bool m_regroup = false;
    bool m_groupDescending = false;
    bool m_busy = false;
    DWORD m_tocInUse = 1;
    DWORD m_organizeFlags = 0;
    DWORD m_savedMode = orquil::scope::kInitialSavedMode;
    orquil::scope::CScopeHistory m_history;
    /// Every scope change shows in the bar (and sets the calendar rule's switch).
    void RefreshFilterCtrl();

    QPointer<QWidget> m_pFilterCtrl;
    bool m_ownsFilterCtrl = false;
};
