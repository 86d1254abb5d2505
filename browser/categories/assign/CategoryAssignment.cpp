/*
 * Applies a rating, label, tag, category or keyword to a selection of entries, or takes it off.
 * The public operations resolve shortcuts, ask the user what to do with folders where that
 * matters, and put the answers into an AssignmentJob. Run hands the job to RunAssignmentJob,
 * directly or behind the progress dialog, and Report then tells the host what changed. The run
 * itself asks nothing: it works from the job alone and can be cancelled through its quit flag.
 * CCatalogueCategoryTree serves when the host brings no category tree.
 */
#include "browser/categories/assign/CategoryAssignment.h"

#include "filemodel/CAsset.h"
#include "filemodel/CCategoryManager.h"
#include "filemodel/CDirEntry.h"
#include "filemodel/CDirEntrySaverEntry.h"
#include "filemodel/catalog/CCatalogAccess.h"
#include "filemodel/data/CDataManager.h"
#include "options/COptions.h"
#include "platform/base/CString.h"
#include "platform/base/Text.h"
#include "platform/lang/LanguageBundle.h"
#include "platform/window/PromptService.h"
#include "ui/bars/CColorLabelMapper.h"

#include <filesystem>
#include <map>

namespace {

constexpr UINT kRatingFolderQuestion = 1068;
constexpr UINT kLabelFolderQuestion = 22355;
constexpr UINT kKeywordFolderQuestion = 43;
constexpr UINT kCategoryRemovalQuestion = 1302;
constexpr UINT kKeywordRemovalQuestion = 1305;

struct ProgressStrings {
    UINT caption;
    UINT text;
};

// Shortcuts are replaced by their targets for the work, but kept apart so that Report can announce
// them as changed too.
struct ResolvedEntries {
    CDirRefTable entries;
    CDirRefTable shortcuts;
    bool hasFolders = false;
};

// A job without a cancel object cannot be cancelled.
bool IsCancelled(const AssignmentJob& job)
{
    return job.cancel && job.cancel->IsQuitRequested();
}

/// The entry a shortcut stands for while it exists; the entry itself otherwise.
DirEntryRefCountPtr Followed(const DirEntryRefCountPtr& entry)
{
    if (entry.IsNull() || !entry->IsShortcut())
        return entry;
    DirEntryRefCountPtr target = entry->GetShortcutTarget();
    if (target.IsNull() || !target->Exists(true))
        return {};
    return target;
}

// Drops null entries, entries outside the catalogue and shortcuts whose target is gone;
// skipContainers also drops computers and networks. hasFolders is judged after following, so a
// shortcut to a folder counts as a folder.
ResolvedEntries Resolve(const CDirRefTable& given, bool skipContainers)
{
    ResolvedEntries resolved;
    for (int i = 0; i < given.GetCount(); ++i) {
        DirEntryRefCountPtr entry = given.GetAt(i);
        if (entry.IsNull() || entry->IsOutsideCatalog(0, true))
            continue;
        if (entry->IsShortcut()) {
            const DirEntryRefCountPtr target = Followed(entry);
            if (target.IsNull())
                continue;
            resolved.shortcuts.Add(entry);
            entry = target;
        }
        if (skipContainers && (entry->GetKind() == kEntryComputer || entry->GetKind() == kEntryNetwork))
            continue;
        if (!resolved.hasFolders && entry->IsFolder(1, true))
            resolved.hasFolders = true;
        resolved.entries.Add(entry);
    }
    return resolved;
}

/// The folder's contents as entries: its direct items, or every level below it.
void ListFolder(CDataManager* manager, const DirEntryRefCountPtr& folder, bool recursive, bool foldersOnly,
                const AssignmentJob& job, CDirRefTable& out)
{
    const DirEntryRefCountPtr listed = Followed(folder);
    if (!manager || listed.IsNull())
        return;
    std::error_code error;
    const std::filesystem::path path(listed->GetPath(true));
    // A folder that vanished meanwhile lists nothing and is skipped.
    for (std::filesystem::directory_iterator it(path, error), end; !error && it != end; it.increment(error)) {
        if (IsCancelled(job))
            return;
        // This test follows links, so a link to a folder counts as a folder here.
        const bool isFolder = it->is_directory(error);
        if (foldersOnly && !isFolder)
            continue;
        const DirEntryRefCountPtr entry = manager->GetDirEntryFromPath(it->path().u16string(), listed);
        if (entry.IsNull())
            continue;
        out.Add(entry);
        // Symbolic links to folders are listed but not entered, as one pointing to a folder above
        // would lead the recursion round in a circle.
        if (recursive && isFolder && !it->is_symlink(error))
            ListFolder(manager, entry, true, foldersOnly, job, out);
    }
}

EntryList ToList(const CDirRefTable& table)
{
    EntryList list;
    list.reserve(static_cast<std::size_t>(table.GetCount()));
    for (int i = 0; i < table.GetCount(); ++i)
        list.push_back(table.GetAt(i));
    return list;
}

// A negative toMatch accepts any rating; a file without an asset never matches.
bool MatchesRating(const DirEntryRefCountPtr& entry, int toMatch)
{
    const AssetPtr asset = entry->GetAsset();
    return asset && (toMatch < 0 || asset->GetRating(1) == toMatch);
}

// Answers -1 for a file without an asset, and 0 for a label name the mapper does not know. The two
// have to stay apart, since ChangeFile skips the first but may still label the second.
int LabelNumberOf(const DirEntryRefCountPtr& entry)
{
    const AssetPtr asset = entry->GetAsset();
    if (!asset)
        return -1;
    std::u16string name;
    asset->GetLabel(name, 1);
    const int number = GetColorLabelMapper().GetLabelIndex(name);
    return number < 0 ? 0 : number;
}

/// Rating or label of one file, when it matches.
bool ChangeFile(AssignmentJob& job, const DirEntryRefCountPtr& file, const std::u16string& labelName)
{
    const AssetPtr asset = file->GetAsset();
    if (!asset)
        return false;
    if (job.operation == kAssignRating) {
        if (!MatchesRating(file, job.ratingToMatch))
            return false;
        // A file that already has the value is not written again but still counts as matched, so
        // one found in a folder is reported with the others.
        if (asset->GetRating(1) != job.newRating)
            asset->SetRating(job.newRating, 0, false);
        return true;
    }
    const int current = LabelNumberOf(file);
    if (current < 0 || (job.labelToMatch >= 0 && current != job.labelToMatch))
        return false;
    if (current != job.newLabel)
        asset->SetLabel(labelName, 0, false);
    return true;
}

// Files given directly are changed as they come; folders are opened only when the user chose so.
// Matching files inside folders are appended to job.entries, which is how Report learns of them.
void RunRatingOrLabel(AssignmentJob& job)
{
    const bool recursive = job.operation == kAssignRating ? job.recursiveRating != 0 : job.recursiveLabel != 0;
    std::u16string labelName;
    if (job.operation == kAssignLabel)
        labelName = GetColorLabelMapper().GetLabelName(job.newLabel);
    // The count is taken before the loop because job.entries grows in it; the appended files are
    // already done and must not be visited again.
    const int given = job.entries.GetCount();
    for (int i = 0; i < given; ++i) {
        if (IsCancelled(job))
            return;
        const DirEntryRefCountPtr entry = job.entries.GetAt(i);
        if (!entry->IsFolder(1, true)) {
            ChangeFile(job, entry, labelName);
            continue;
        }
        if (!recursive)
            continue;
        CDirRefTable contents;
        ListFolder(job.manager, entry, true, false, job, contents);
        for (int j = 0; j < contents.GetCount(); ++j) {
            if (IsCancelled(job))
                return;
            const DirEntryRefCountPtr file = contents.GetAt(j);
            // ListFolder has returned all levels already, so folders among the contents need no
            // further descent.
            if (file->IsFolder(1, true) || file->IsOutsideCatalog(0, true))
                continue;
            if (ChangeFile(job, file, labelName))
                job.entries.Add(file);
        }
    }
    if (job.refreshTree)
        job.refreshTree();
}

// Mode 2 takes the target off the whole list in one call. Otherwise folders go one by one to
// AssignDroppedFolder, and plain files are collected and assigned together at the end. A cancel
// keeps the collected files from being assigned but does not undo folders already handled.
void RunCategoryOrKeyword(AssignmentJob& job)
{
    const bool keyword = job.operation == kAssignKeyword;
    // A missing manager or tree ends the job here, without the tree refresh at the end.
    if (job.target <= 0 || (keyword ? !job.keywords : !job.categories))
        return;
    if (job.mode == 2) {
        const EntryList all = ToList(job.entries);
        if (keyword)
            job.keywords->RemoveKeywordFromEntries(job.target, all);
        else
            job.categories->RemoveFromEntries(job.target, all);
    } else {
        CDirRefTable collected;
        for (int i = 0; i < job.entries.GetCount(); ++i) {
            if (IsCancelled(job))
                break;
            const DirEntryRefCountPtr entry = job.entries.GetAt(i);
            if (job.hasFolders && entry->IsFolder(1, true))
                AssignDroppedFolder(job, entry, job.target);
            else if (!entry->IsFolder(1, true))
                collected.Add(entry);
        }
        if (!IsCancelled(job) && collected.GetCount() > 0) {
            const EntryList list = ToList(collected);
            if (keyword)
                job.keywords->AssignKeywordToEntries(job.target, list, job.cancel.Get());
            else
                job.categories->AssignEntries(job.target, list, job.cancel.Get());
        }
    }
    if (job.refreshTree)
        job.refreshTree();
}

// The numbers are string resources: first the dialog's caption, then its text.
ProgressStrings StringsFor(int operation, bool removing, bool fromRemove)
{
    switch (operation) {
    case kAssignRating:
        return {1500, 1501};
    case kAssignLabel:
        return fromRemove ? ProgressStrings{1498, 1505} : ProgressStrings{22353, 22354};
    case kAssignTag:
        return fromRemove ? ProgressStrings{1498, 1505} : ProgressStrings{1498, 1499};
    case kAssignKeyword:
        return removing ? ProgressStrings{1513, 1507} : ProgressStrings{1513, 1506};
    default:
        return removing ? ProgressStrings{1498, 1505} : ProgressStrings{1498, 1499};
    }
}

/// Yes: the folders' contents too; No: the folders are left out; Cancel: nothing happens.
bool AskFolderRecursion(IAssignmentHost& host, UINT question, std::int32_t& recursive)
{
    const std::u16string text = orquil::lang::LoadString(question);
    const std::u16string title = orquil::lang::LoadString(57344);
    const int answer = MessageBoxW(host.GetOwnerWindow(), text.c_str(), title.c_str(), MB_YESNOCANCEL | MB_ICONQUESTION);
    // The flag is written only for Yes and No, so a cancelled question leaves the job's value as
    // it was.
    if (answer == IDYES)
        recursive = 1;
    else if (answer == IDNO)
        recursive = 0;
    else
        return false;
    return true;
}

/// The removal question while the option asks for it; ticking its box silences it for good.
bool ConfirmRemoval(IAssignmentHost& host, UINT question)
{
    // Without options, or with the option off, the removal goes ahead unasked.
    COptions* options = host.GetOptions();
    if (!options)
        return true;
    auto group = options->GetCategoryTreeOptions();
    {
        // The guard is confined to this block so that the options are not held while the question
        // is open.
        auto guard = group.GetGuard();
        const CCategoryTreeOptions* values = guard.Lock();
        if (!values || values->CategoryConfirmFileRemoval != 1)
            return true;
    }
    bool dontShow = false;
    const int answer = host.AskRemovalConfirmation(question, dontShow);
    if (dontShow) {
        // Locked afresh for writing; a ticked box counts even when the answer was not OK.
        auto guard = group.GetGuard();
        if (CCategoryTreeOptions* values = guard.Lock())
            values->CategoryConfirmFileRemoval = 0;
    }
    return answer == IDOK;
}

AssignmentJob MakeJob(IAssignmentHost& host, int operation)
{
    AssignmentJob job;
    job.cancel = CThreadStore::QuitThreadPtr(new CThreadStore::CQuitThread);
    job.operation = operation;
    job.manager = host.GetDataManager();
    // Keeps a reference to the host, so the host has to outlive the job.
    job.refreshTree = [&host] { host.RefreshTree(); };
    // The worker only reads the names: they are loaded here, on the caller's thread.
    if (operation == kAssignLabel)
        GetColorLabelMapper().EnsureNamesLoaded();
    return job;
}

/// The run itself, behind the dialog when it is large, with the catalogue's tree unless the host has one.
void Run(IAssignmentHost& host, AssignmentJob& job, const ProgressStrings& strings, int givenCount)
{
    std::unique_ptr<CCatalogueCategoryTree> catalogueTree;
    if (job.operation == kAssignCategory) {
        job.categories = host.GetCategoryTree();
        if (!job.categories && job.manager) {
            catalogueTree = std::make_unique<CCatalogueCategoryTree>(*job.manager);
            job.categories = catalogueTree.get();
        }
    } else if (job.operation == kAssignKeyword && job.manager) {
        job.keywords = job.manager->GetKeywordManager();
    }
    // Folders use the dialog whatever the count, because their contents are not counted here. The
    // job is passed by reference, so RunWithProgress may return only when the run has ended.
    if (givenCount > kAssignmentDialogThreshold || job.hasFolders)
        host.RunWithProgress(strings.caption, strings.text, job, [&job] { RunAssignmentJob(job); });
    else
        RunAssignmentJob(job);
    // The tree made above dies with this function, so the job must not keep pointing at it.
    job.categories = nullptr;
}

// Starts from job.entries rather than the resolved ones, as it also holds the files a rating or
// label run found inside folders.
void Report(IAssignmentHost& host, const AssignmentJob& job, const ResolvedEntries& resolved, bool assignments)
{
    CDirRefTable changed = job.entries;
    for (int i = 0; i < resolved.shortcuts.GetCount(); ++i)
        changed.Add(resolved.shortcuts.GetAt(i));
    host.NotifyEntriesChanged(changed);
    if (assignments)
        host.NotifyAssignmentsChanged();
}

// Values outside 0 to 5 are ignored. The folder question comes before SetBusy, so returning on
// Cancel leaves no busy state behind.
void SetValueOnEntries(IAssignmentHost& host, bool label, int value, const CDirRefTable& entries)
{
    if (value < 0 || value > 5)
        return;
    ResolvedEntries resolved = Resolve(entries, false);
    if (resolved.entries.GetCount() == 0)
        return;
    AssignmentJob job = MakeJob(host, label ? kAssignLabel : kAssignRating);
    job.hasFolders = resolved.hasFolders ? 1 : 0;
    (label ? job.newLabel : job.newRating) = value;
    if (resolved.hasFolders &&
        !AskFolderRecursion(host, label ? kLabelFolderQuestion : kRatingFolderQuestion,
                            label ? job.recursiveLabel : job.recursiveRating))
        return;
    job.entries = resolved.entries;
    host.SetBusy(true);
    Run(host, job, StringsFor(job.operation, false, false), resolved.entries.GetCount());
    host.SetBusy(false);
    Report(host, job, resolved, false);
}

} // namespace

// ---- The catalogue's tree --------------------------------------------------------------------

CCatalogueCategoryTree::CCatalogueCategoryTree(CDataManager& manager) : m_manager(manager) {}

// For a parent of 0 or below, the names are those of the top category of each root, and a root
// whose top cannot be read is left out. Otherwise they are the names of the parent's direct
// children. An empty list can also mean a failed lookup.
std::vector<std::u16string> CCatalogueCategoryTree::GetChildNames(std::int64_t parentId)
{
    std::vector<std::u16string> names;
    CCategoryManager* categories = m_manager.GetCategoryManager();
    ITreeCatalog* catalog = m_manager.GetCatalogGateway();
    if (!categories || !catalog)
        return names;
    if (parentId <= 0) {
        std::vector<CategoryRootRecord> roots;
        catalog->GetCategoryRootList(roots);
        for (const CategoryRootRecord& root : roots) {
            std::int64_t top = 0;
            CategoryRecord record;
            if (catalog->GetCategoryIDByRootID(root.rootId, top) && catalog->GetCategoryInfo(top, record))
                names.push_back(record.NAME);
        }
        return names;
    }
    CategoryRecord parent;
    if (!catalog->GetCategoryInfo(parentId, parent))
        return names;
    std::vector<CategoryRecord> tree;
    catalog->GetCategoryTree(parent.CAT_ROOTID, parentId, 1, tree);
    // Keeps direct children only and drops the parent's own record.
    for (const CategoryRecord& record : tree)
        if (record.PRNT_ID == parentId && record.CAT_ID != parentId)
            names.push_back(record.NAME);
    return names;
}

// A parent of 0 or below makes a category without a parent. The answer is 0 on failure, also when
// AddCategory reports success but gives no identifier above 0.
std::int64_t CCatalogueCategoryTree::CreateCategory(std::int64_t parentId, const std::u16string& name, DWORD icon)
{
    CCategoryManager* categories = m_manager.GetCategoryManager();
    if (!categories)
        return 0;
    std::int64_t rootId = 0;
    std::int64_t newId = 0;
    std::uint32_t attributes = 0;
    bool made = false;
    if (parentId <= 0) {
        made = categories->AddCategory(nullptr, name, icon, rootId, newId, attributes);
    } else {
        // The parent as this tree knows it now, found by its identifier.
        CategoryRecord record;
        if (!categories->GetCategoryInfo(parentId, record))
            return 0;
        CCategory parent(record.NAME, record.CAT_ROOTID, record.CAT_ID, record.ATTRIBS);
        made = categories->AddCategory(&parent, name, icon, rootId, newId, attributes);
    }
    return made && newId > 0 ? newId : 0;
}

bool CCatalogueCategoryTree::AssignEntries(std::int64_t categoryId, const EntryList& entries,
                                           const CThreadStore::CQuitThread* quit)
{
    CCategoryManager* categories = m_manager.GetCategoryManager();
    return categories && categories->AddEntriesToCategory(categoryId, entries, quit);
}

bool CCatalogueCategoryTree::RemoveFromEntries(std::int64_t categoryId, const EntryList& entries)
{
    CCategoryManager* categories = m_manager.GetCategoryManager();
    return categories && categories->RemoveEntriesFromCategory(categoryId, entries);
}

// Compares without case and counts up from 2 until a name is free. With trips and Trips (2)
// present, Trips becomes Trips (3). The loop ends because the siblings are finite in number.
std::u16string MakeUniqueCategoryName(const std::u16string& name, const std::vector<std::u16string>& siblings)
{
    const auto taken = [&siblings](const std::u16string& candidate) {
        for (const std::u16string& sibling : siblings)
            if (orquil::text::EqualsNoCase(sibling, candidate))
                return true;
        return false;
    };
    if (!taken(name))
        return name;
    for (int counter = 2;; ++counter) {
        CString candidate;
        candidate.Format(u"%s (%d)", name, counter);
        const std::u16string text = candidate.GetString();
        if (!taken(text))
            return text;
    }
}

// ---- States ----------------------------------------------------------------------------------

int AssignmentStateOf(std::int64_t carriers, std::int64_t targets)
{
    // No carriers or no targets gives 0; 3 carriers of 5 targets give 1, and 5 of 5 give 2.
    if (carriers <= 0 || targets <= 0)
        return 0;
    return carriers >= targets ? 2 : 1;
}

std::vector<std::pair<std::int64_t, int>> AssignmentStates(const std::vector<MetadataIDEntry>& list,
                                                           std::int64_t catalogued, std::int64_t targets)
{
    std::vector<std::pair<std::int64_t, int>> states;
    states.reserve(list.size());
    // An extra of 2 or more becomes state 2 only when the catalogued files cover all targets. With
    // 3 of 5 targets catalogued it becomes 1; an extra of 1 gives 1 in either case, and 0 gives 0.
    const bool allCatalogued = catalogued > 0 && catalogued >= targets;
    for (const MetadataIDEntry& entry : list) {
        const int state = entry.extra >= 2 ? (allCatalogued ? 2 : 1) : entry.extra > 0 ? 1 : 0;
        states.emplace_back(entry.id, state);
    }
    return states;
}

// ---- Operations ------------------------------------------------------------------------------

void ToggleAssignment(IAssignmentHost& host, const AssignmentRow& row, const CDirRefTable& entries, bool entriesGiven)
{
    // Computers and networks are dropped here, unlike in RemoveAssignment and SetValueOnEntries.
    ResolvedEntries resolved = Resolve(entries, true);
    if (resolved.entries.GetCount() == 0)
        return;
    AssignmentJob job;
    bool folderQuestionsDone = false;
    switch (row.kind) {
    case AssignmentRow::kRating:
        job = MakeJob(host, kAssignRating);
        job.newRating = row.value;
        if (resolved.hasFolders && !AskFolderRecursion(host, kRatingFolderQuestion, job.recursiveRating))
            return;
        break;
    case AssignmentRow::kLabel:
        job = MakeJob(host, kAssignLabel);
        job.newLabel = row.value;
        if (resolved.hasFolders && !AskFolderRecursion(host, kLabelFolderQuestion, job.recursiveLabel))
            return;
        break;
    case AssignmentRow::kTagged:
        job = MakeJob(host, kAssignTag);
        job.tagValue = 1;
        break;
    case AssignmentRow::kCategory:
    case AssignmentRow::kKeyword: {
        const bool keyword = row.kind == AssignmentRow::kKeyword;
        job = MakeJob(host, keyword ? kAssignKeyword : kAssignCategory);
        job.target = row.id;
        // A fully checked row is taken off, while a partly checked or empty one is assigned. When
        // the entries were handed in, the row is assigned whatever its state.
        job.mode = !entriesGiven && row.state == 2 ? 2 : 0;
        if (resolved.hasFolders) {
            if (!keyword) {
                // An answer outside 0 to 2 ends the operation before anything is changed.
                const int choice = host.AskFolderHandling();
                if (choice < 0 || choice > 2)
                    return;
                job.folderHandling = choice;
            } else {
                const std::u16string text = orquil::lang::LoadString(kKeywordFolderQuestion);
                const int answer = MessageBoxW(host.GetOwnerWindow(), text.c_str(), nullptr, MB_YESNOCANCEL | MB_ICONQUESTION);
                // Keywords know only two of the folder choices: assign to the files inside, or
                // leave the folders out.
                if (answer == IDYES)
                    job.folderHandling = kFolderAssignFiles;
                else if (answer == IDNO)
                    job.folderHandling = kFolderLeaveOut;
                else
                    return;
            }
        }
        folderQuestionsDone = true;
        if (job.mode == 2 && !ConfirmRemoval(host, keyword ? kKeywordRemovalQuestion : kCategoryRemovalQuestion))
            return;
        break;
    }
    default:
        return;
    }
    (void)folderQuestionsDone;
    job.hasFolders = resolved.hasFolders ? 1 : 0;
    job.entries = resolved.entries;
    // The questions all lie before this point, so the early returns above never leave the host
    // busy.
    host.SetBusy(true);
    Run(host, job, StringsFor(job.operation, job.mode == 2, false), resolved.entries.GetCount());
    host.SetBusy(false);
    // Only these two choices make new categories, and the host gets a notice of its own for that.
    if (resolved.hasFolders &&
        (job.folderHandling == kFolderCreateCategories || job.folderHandling == kFolderCreateCategoriesWithFiles))
        host.NotifyCategoriesRefresh();
    Report(host, job, resolved, true);
}

// Takes off only what the row stands for. Removing rating 3 sets 0 with ratingToMatch 3, so files
// rated otherwise keep their rating; labels work alike. Folders raise a question only for these
// two kinds.
void RemoveAssignment(IAssignmentHost& host, const AssignmentRow& row, const CDirRefTable& entries)
{
    ResolvedEntries resolved = Resolve(entries, false);
    if (resolved.entries.GetCount() == 0)
        return;
    AssignmentJob job;
    switch (row.kind) {
    case AssignmentRow::kRating:
        job = MakeJob(host, kAssignRating);
        job.newRating = 0;
        job.ratingToMatch = row.value;
        if (resolved.hasFolders && !AskFolderRecursion(host, kRatingFolderQuestion, job.recursiveRating))
            return;
        break;
    case AssignmentRow::kLabel:
        job = MakeJob(host, kAssignLabel);
        job.newLabel = 0;
        job.labelToMatch = row.value;
        if (resolved.hasFolders && !AskFolderRecursion(host, kLabelFolderQuestion, job.recursiveLabel))
            return;
        break;
    case AssignmentRow::kTagged:
        job = MakeJob(host, kAssignTag);
        job.tagValue = 0;
        break;
    case AssignmentRow::kCategory:
    case AssignmentRow::kKeyword:
        job = MakeJob(host, row.kind == AssignmentRow::kKeyword ? kAssignKeyword : kAssignCategory);
        job.target = row.id;
        job.mode = 2;
        break;
    default:
        return;
    }
    job.hasFolders = resolved.hasFolders ? 1 : 0;
    job.entries = resolved.entries;
    Run(host, job, StringsFor(job.operation, true, true), resolved.entries.GetCount());
    Report(host, job, resolved, true);
}

void SetRatingOnEntries(IAssignmentHost& host, int rating, const CDirRefTable& entries)
{
    SetValueOnEntries(host, false, rating, entries);
}

void SetLabelOnEntries(IAssignmentHost& host, int labelNumber, const CDirRefTable& entries)
{
    SetValueOnEntries(host, true, labelNumber, entries);
}

// Can run on a worker behind the progress dialog. Answers 1 whatever happened, so the result does
// not tell a cancelled run from a full one.
int RunAssignmentJob(AssignmentJob& job)
{
    switch (job.operation) {
    case kAssignCategory:
    case kAssignKeyword:
        RunCategoryOrKeyword(job);
        break;
    case kAssignRating:
    case kAssignLabel:
        RunRatingOrLabel(job);
        break;
    case kAssignTag:
        // Folders are passed over, and so are files without an asset.
        for (int i = 0; i < job.entries.GetCount() && !IsCancelled(job); ++i) {
            const DirEntryRefCountPtr entry = job.entries.GetAt(i);
            if (!entry->IsFolder(1, true))
                if (const AssetPtr asset = entry->GetAsset())
                    asset->SetTagged(job.tagValue != 0, 0, true, false);
        }
        break;
    default:
        break;
    }
    return 1;
}

// With kFolderAssignFiles the files of all levels get the target in one call, and a cancel during
// the listing assigns nothing from this folder. The two creating choices build categories below
// the node. Other values, leaving out included, do nothing.
void AssignDroppedFolder(AssignmentJob& job, const DirEntryRefCountPtr& folder, std::int64_t node)
{
    switch (job.folderHandling) {
    case kFolderAssignFiles: {
        CDirRefTable contents;
        ListFolder(job.manager, folder, true, false, job, contents);
        if (IsCancelled(job))
            return;
        CDirRefTable files;
        for (int i = 0; i < contents.GetCount(); ++i) {
            const DirEntryRefCountPtr entry = contents.GetAt(i);
            // Tested again because Resolve saw only the folder, not what lies in it.
            if (!entry->IsFolder(1, true) && !entry->IsOutsideCatalog(0, true))
                files.Add(entry);
        }
        if (files.GetCount() == 0)
            return;
        const EntryList list = ToList(files);
        if (job.operation == kAssignKeyword && job.keywords)
            job.keywords->AssignKeywordToEntries(node, list, job.cancel.Get());
        else if (job.categories)
            job.categories->AssignEntries(node, list, job.cancel.Get());
        break;
    }
    case kFolderCreateCategories:
    case kFolderCreateCategoriesWithFiles:
        // Keywords are never made from folders.
        if (job.operation == kAssignCategory)
            CreateCategoriesFromFolder(job, node, folder, job.folderHandling == kFolderCreateCategoriesWithFiles);
        break;
    default:
        break;
    }
}

// Makes one category for the folder, then goes down depth first: subfolders get their categories
// under the new one before this folder's own files are assigned. Answers the new identifier, or 0
// when no category was made or the run was cancelled; categories made before a cancel stay.
std::int64_t CreateCategoriesFromFolder(AssignmentJob& job, std::int64_t parentId, const DirEntryRefCountPtr& folder,
                                        bool withFiles)
{
    if (IsCancelled(job) || !job.categories)
        return 0;
    const DirEntryRefCountPtr listed = Followed(folder);
    if (listed.IsNull())
        return 0;
    std::u16string title;
    if (!listed->GetDisplayName(0, title) || title.empty())
        title = listed->GetName();
    // An existing category is not reused: dropping the folder Trips a second time in the same
    // place makes Trips (2).
    const std::u16string name = MakeUniqueCategoryName(title, job.categories->GetChildNames(parentId));
    const std::int64_t node = job.categories->CreateCategory(parentId, name, kFolderCategoryIcon);
    if (node <= 0)
        return 0;
    CDirRefTable contents;
    // One level only, since the recursion below does the rest; without files only the folders are
    // listed.
    ListFolder(job.manager, listed, false, !withFiles, job, contents);
    CDirRefTable files;
    for (int i = 0; i < contents.GetCount(); ++i) {
        if (IsCancelled(job))
            return 0;
        DirEntryRefCountPtr entry = contents.GetAt(i);
        if (entry->GetKind() == kEntryComputer || entry->GetKind() == kEntryNetwork || entry->IsOutsideCatalog(0, true))
            continue;
        if (entry->IsFolder(1, true)) {
            // Entries taken for originals or developed folders get no category, and nothing below
            // them is visited.
            if (IsOriginalsFolderEntry(entry) || IsDevelopedFolderEntry(entry))
                continue;
            // The result is ignored, so a subfolder that yields no category does not stop its
            // siblings.
            CreateCategoriesFromFolder(job, node, entry, withFiles);
            continue;
        }
        if (!withFiles)
            continue;
        // Files are assigned by their targets, not as shortcuts; a shortcut whose target is gone
        // is left out.
        entry = Followed(entry);
        if (!entry.IsNull())
            files.Add(entry);
    }
    if (IsCancelled(job))
        return 0;
    // A folder without files of its own still keeps the category made for it.
    if (files.GetCount() > 0)
        job.categories->AssignEntries(node, ToList(files), job.cancel.Get());
    return node;
}
