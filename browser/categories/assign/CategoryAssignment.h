#pragma once
// Giving images a category, keyword, rating, colour label or the tag, and taking it away again:
// the entries are resolved (shortcuts to their targets, excluded drives and container roots left
// out), folders among them asked about, and the job runs on a worker behind the progress dialog
// when it is large. The windows around it (the dialog, the questions, the frame's notices) are
// reached through the host, so that the file list and the category trees share one assignment.

#include "core/ThreadStore.h"
#include "filemodel/CDirRefTable.h"
#include "filemodel/CKeywordManager.h"
#include "platform/base/WinTypes.h"

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

class CDataManager;
class COptions;
class ITreeCatalog;

enum AssignmentOperation : std::int32_t {
    kAssignNothing = 0,
    kAssignCategory = 1,
    kAssignKeyword = 3,
    kAssignRating = 5,
    kAssignLabel = 6,
    kAssignTag = 7,
};

/// What to do with folders among the images of a category or keyword job.
enum FolderHandling : std::int32_t {
    kFolderAssignFiles = 0,
    kFolderCreateCategories = 1,
    kFolderCreateCategoriesWithFiles = 2,
    kFolderLeaveOut = 3,
};

/// More entries than this, or any folder, run behind the progress dialog.
inline constexpr int kAssignmentDialogThreshold = 50;
/// The icon of a category made from a folder.
inline constexpr DWORD kFolderCategoryIcon = 17216;

/// The category tree a job creates categories in and assigns through. Parent 0 is the top level.
class IAssignmentCategoryTree {
public:
    virtual ~IAssignmentCategoryTree() = default;
    virtual std::vector<std::u16string> GetChildNames(std::int64_t parentId) = 0;
    /// The new category's identifier; 0 or below when the catalogue refused it.
    virtual std::int64_t CreateCategory(std::int64_t parentId, const std::u16string& name, DWORD icon) = 0;
    virtual bool AssignEntries(std::int64_t categoryId, const EntryList& entries,
                               const CThreadStore::CQuitThread* quit) = 0;
    virtual bool RemoveFromEntries(std::int64_t categoryId, const EntryList& entries) = 0;
};

/// The catalogue's own category tree, reached through its category manager.
class CCatalogueCategoryTree : public IAssignmentCategoryTree {
public:
    explicit CCatalogueCategoryTree(CDataManager& manager);
    std::vector<std::u16string> GetChildNames(std::int64_t parentId) override;
    std::int64_t CreateCategory(std::int64_t parentId, const std::u16string& name, DWORD icon) override;
    bool AssignEntries(std::int64_t categoryId, const EntryList& entries, const CThreadStore::CQuitThread* quit) override;
    bool RemoveFromEntries(std::int64_t categoryId, const EntryList& entries) override;

private:
    CDataManager& m_manager;
};

/// The name made unique among siblings ("%s (%d)" from 2 up, compared without case).
std::u16string MakeUniqueCategoryName(const std::u16string& name, const std::vector<std::u16string>& siblings);

struct AssignmentJob {
    /// The progress dialog's part: set when it starts the worker; none without the dialog.
    HWND progressWindow = nullptr;
    CThreadStore::QuitThreadPtr cancel;

    std::int32_t operation = kAssignNothing;
    std::int32_t folderHandling = kFolderLeaveOut;
    std::int32_t hasFolders = 0;
    std::int32_t mode = 0; ///< categories and keywords: 0 or 1 assign, 2 remove
    std::int32_t recursiveRating = 0;
    std::int32_t recursiveLabel = 0;
    std::int32_t tagValue = 0;
    std::int32_t newRating = 0;
    std::int32_t ratingToMatch = -1;
    std::int32_t newLabel = 0;
    std::int32_t labelToMatch = -1;
    std::int64_t target = 0; ///< the category or keyword
    CDataManager* manager = nullptr;
    IAssignmentCategoryTree* categories = nullptr;
    CKeywordManager* keywords = nullptr;
    CDirRefTable entries;
    /// Told when the tree's assignment display should be read again (the tree's 1010).
    std::function<void()> refreshTree;
};

/// The windows and notices around a job.
class IAssignmentHost {
public:
    virtual ~IAssignmentHost() = default;
    virtual HWND GetOwnerWindow() = 0;
    virtual CDataManager* GetDataManager() = 0;
    virtual COptions* GetOptions() = 0;
    /// The tree that categories are made in; null takes the catalogue's own.
    virtual IAssignmentCategoryTree* GetCategoryTree() { return nullptr; }
    /// Runs the work on a worker behind the modal progress dialog (caption and text string ids);
    /// Cancel raises the job's token. Returns once the worker has ended.
    virtual void RunWithProgress(UINT caption, UINT text, AssignmentJob& job, const std::function<void()>& work) = 0;
    /// The folder question of a category job: 0, 1 or 2, or -1 when cancelled.
    virtual int AskFolderHandling() = 0;
    /// The removal question with its do-not-show-again box: IDOK to go on.
    virtual int AskRemovalConfirmation(UINT text, bool& dontShowAgain) = 0;
    virtual void SetBusy(bool busy) = 0;
    virtual void NotifyEntriesChanged(const CDirRefTable& entries) = 0;
    virtual void NotifyAssignmentsChanged() = 0;
    virtual void NotifyCategoriesRefresh() = 0;
    /// The category tree's 1010: read the assignment display again.
    virtual void RefreshTree() {}
};

/// What a tree row stands for in an assignment.
struct AssignmentRow {
    enum Kind { kOther, kRating, kLabel, kTagged, kCategory, kKeyword };
    Kind kind = kOther;
    std::int32_t value = 0; ///< the rating or label number
    std::int64_t id = 0;    ///< the category or keyword
    /// The row's state over its targets: 0 none carries it, 1 some, 2 all.
    int state = 0;
};

/// 0 when no target carries it, 2 when every one of the targets does, 1 otherwise.
int AssignmentStateOf(std::int64_t carriers, std::int64_t targets);
/// The state of every category or keyword of the catalogue's status list over the catalogued
/// targets (1 some carry it, 2 all do); an uncatalogued target carries nothing, so with fewer
/// catalogued targets than targets no row is full.
std::vector<std::pair<std::int64_t, int>> AssignmentStates(const std::vector<MetadataIDEntry>& list,
                                                           std::int64_t catalogued, std::int64_t targets);

/// Assigns the row to the entries; a category or keyword that all targets carry (state 2 with
/// entriesGiven false) is taken away instead.
void ToggleAssignment(IAssignmentHost& host, const AssignmentRow& row, const CDirRefTable& entries, bool entriesGiven);
void RemoveAssignment(IAssignmentHost& host, const AssignmentRow& row, const CDirRefTable& entries);
void SetRatingOnEntries(IAssignmentHost& host, int rating, const CDirRefTable& entries);
void SetLabelOnEntries(IAssignmentHost& host, int labelNumber, const CDirRefTable& entries);

/// The worker: always 1.
int RunAssignmentJob(AssignmentJob& job);
void AssignDroppedFolder(AssignmentJob& job, const DirEntryRefCountPtr& folder, std::int64_t node);
/// The new category's identifier, or 0 when cancelled or refused.
std::int64_t CreateCategoriesFromFolder(AssignmentJob& job, std::int64_t parentId, const DirEntryRefCountPtr& folder,
                                        bool withFiles);
