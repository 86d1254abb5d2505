/*
 * Drives a file operation from Execute down to the single item, and holds the process-wide task
 * queue that the operations talk to. Execute prepares the companions and sends deletes and renames
 * to their own steps; the other kinds go to FileOperationSteps::Run, which lays the groups out as
 * rows, each main entry followed by its companions. ProcessItem works out the paths of a row and
 * ProcessItemWithRetry carries it out, asking the progress call-back what to do after a failure.
 * Copy and move run with the task queue paused. Result codes steer the flow throughout: lists of
 * them decide which end an item and which are offered for another try.
 */
#include "imageio/FileOperationSteps.h"

#include "core/PathFunctions.h"
#include "core/Shortcut.h"
#include "imageio/CDevelopedController.h"
#include "imageio/COriginalsController.h"
#include "imageio/SaverPaths.h"
#include "platform/base/LastError.h"
#include "platform/base/WinError.h"
#include "platform/lang/LanguageBundle.h"
#include "platform/window/PromptService.h"

#include <algorithm>
#include <condition_variable>
#include <mutex>
#include <span>
#include <utility>

using namespace orquil::saving;

namespace orquil::fileops {
namespace {

/// A message of the operation's own shows with the progress window out of the way.
int OperationMessageBox(CFileOperation& set, const std::u16string& text, const std::u16string& caption, UINT type)
{
    // The call-back is optional; without one the message simply appears over whatever is showing.
    if (set.appCallbacks.Hide != nullptr)
        set.appCallbacks.Hide(set.callbackContext);
    return MessageBoxW(set.ownerWindow, text.c_str(), caption.c_str(), type);
}

// Calls are counted rather than serialised: a task thread may itself run a file operation while
// another call into the queue waits for that thread. A queue being replaced or removed waits
// until no call is running, so it is never called after its removal returns.
std::mutex g_taskQueueLock;
// Signalled when the count of running calls drops to zero, which is what the setter and the
// remover wait for.
std::condition_variable g_taskQueueIdle;
IFileOperationTaskQueue* g_taskQueue = nullptr;
// Guarded by g_taskQueueLock, like the queue pointer: the two must be read and changed together.
int g_taskQueueCalls = 0;

/// What the operations hold: every call goes to the queue installed at that moment.
class InstalledTaskQueue final : public IFileOperationTaskQueue {
public:
    // Pause and Resume each look up the queue anew, so one installed between them receives a
    // Resume without having seen the Pause.
    void Pause() override { Forward([](IFileOperationTaskQueue& queue) { queue.Pause(); }); }
    void Resume() override { Forward([](IFileOperationTaskQueue& queue) { queue.Resume(); }); }
    void CancelTaskForPath(const std::u16string& path) override
    {
        // An empty path names no file, so it is dropped here and the queue need not deal with it.
        if (!path.empty())
            Forward([&](IFileOperationTaskQueue& queue) { queue.CancelTaskForPath(path); });
    }
    void CopyTaskToPath(const std::u16string& source, const std::u16string& target) override
    {
        if (!source.empty() && !target.empty())
            Forward([&](IFileOperationTaskQueue& queue) { queue.CopyTaskToPath(source, target); });
    }
    void OnPathChanged(const std::u16string& oldPath, const std::u16string& newPath) override
    {
        if (!oldPath.empty() && !newPath.empty())
            Forward([&](IFileOperationTaskQueue& queue) { queue.OnPathChanged(oldPath, newPath); });
    }

private:
    // Takes the pointer and raises the count under one lock, so a setter sees either the old queue
    // with a running call or no call at all. With no queue installed the call quietly does
    // nothing.
    template <typename Call>
    static void Forward(const Call& call)
    {
        IFileOperationTaskQueue* queue = nullptr;
        {
            std::lock_guard guard(g_taskQueueLock);
            if (g_taskQueue == nullptr)
                return;
            queue = g_taskQueue;
            ++g_taskQueueCalls;
        }
        // Lowers the count in a destructor, so that it falls even when the call throws; otherwise
        // a later setter would wait for ever.
        struct Done {
            ~Done()
            {
                std::lock_guard guard(g_taskQueueLock);
                if (--g_taskQueueCalls == 0)
                    g_taskQueueIdle.notify_all();
            }
        } done;
        // Made without the lock held, so the queue may run long or come back into these functions
        // from inside the call.
        call(*queue);
    }
};

// Has no state of its own and lives as long as the process, so a pointer to it stays usable after
// the real queue was removed.
InstalledTaskQueue g_installedQueue;

enum : UINT {
    kStrExtractFailed = 17090,
    kStrShortcutExists = 17096,
    kStrExtractCaption = 17124,
    kStrProgramTitle = 57344,
};

bool InList(int result, std::span<const int> list)
{
    return std::find(list.begin(), list.end(), result) != list.end();
}

// Results of a copy that are returned at once, without asking the call-back whether to try again.
constexpr int kCopyStops[] = {kFileOpLinkTargetTooLong, kFileOpNotAnsi, kFileOpPathTooLong, kFileOpNoPath,
                              kFileOpCancelled};
// Unlike a copy, a move also stops at a kept or skipped target, so neither is offered for another
// try.
constexpr int kMoveStops[] = {kFileOpKept,   kFileOpLinkTargetTooLong, kFileOpNotAnsi,  kFileOpPathTooLong,
                              kFileOpNoPath, kFileOpSkipped,           kFileOpCancelled};
constexpr int kExtractStops[] = {kFileOpLinkTargetTooLong, kFileOpPathTooLong, kFileOpNoPath, kFileOpCancelled};
// Results after which ProcessItem returns without adding the entry to the processed ones.
constexpr int kItemEnds[] = {kFileOpLinkTargetTooLong, kFileOpNotAnsi, kFileOpPathTooLong, kFileOpNoPath,
                             kFileOpCancelled,         kFileOpBadItem, kFileOpKept,        kFileOpSkipped};

/// Components of a '/' path, empty ones left out.
std::vector<std::u16string_view> Components(std::u16string_view path)
{
    std::vector<std::u16string_view> parts;
    std::size_t start = 0;
    // After the last component start becomes size + 1, which ends the loop. "/a//b/" gives "a" and
    // "b"; the path "/" gives nothing.
    while (start <= path.size()) {
        std::size_t end = path.find(u'/', start);
        if (end == std::u16string_view::npos)
            end = path.size();
        if (end > start)
            parts.push_back(path.substr(start, end - start));
        start = end + 1;
    }
    return parts;
}

} // namespace
} // namespace orquil::fileops

using namespace orquil::fileops;

// Swaps first and waits second: calls that begin during the wait already go to the new queue, yet
// they count too, so the wait ends at a moment when none is running at all.
IFileOperationTaskQueue* SetFileOperationTaskQueue(IFileOperationTaskQueue* queue)
{
    std::unique_lock lock(g_taskQueueLock);
    IFileOperationTaskQueue* previous = std::exchange(g_taskQueue, queue);
    // The wait gives up the lock while it sleeps, which running calls need in order to lower the
    // count.
    g_taskQueueIdle.wait(lock, [] { return g_taskQueueCalls == 0; });
    return previous;
}

bool RemoveFileOperationTaskQueue(IFileOperationTaskQueue* queue)
{
    std::unique_lock lock(g_taskQueueLock);
    // Null is turned away first, or it would match the state where nothing is installed and report
    // a removal.
    if (queue == nullptr || g_taskQueue != queue)
        return false;
    g_taskQueue = nullptr;
    g_taskQueueIdle.wait(lock, [] { return g_taskQueueCalls == 0; });
    return true;
}

IFileOperationTaskQueue* GetFileOperationTaskQueue()
{
    std::lock_guard guard(g_taskQueueLock);
    // Hands out the forwarder, never the queue itself, so a caller may keep the pointer across a
    // removal. The null is only a picture of this moment.
    return g_taskQueue != nullptr ? &g_installedQueue : nullptr;
}

std::u16string FormatFileOperationText(const std::u16string& text, const std::u16string& argument)
{
    std::u16string result = text;
    // Only the first "%1" is filled, and the inserted text is not searched again: a file itself
    // named "%1" comes out unchanged.
    if (const std::size_t at = result.find(u"%1"); at != std::u16string::npos)
        result.replace(at, 2, argument);
    return result;
}

// host stays null when there is no manager or it does not implement the interface, and the steps
// test for that. It is initialised from manager, so manager has to be declared before it in the
// class.
FileOperationSteps::FileOperationSteps(CFileOperation& operation)
    : set(operation), manager(operation.DataManager()), host(dynamic_cast<IFileOperationHost*>(manager)),
      tasks(GetFileOperationTaskQueue()), originalsName(GetOriginalsFolderName()),
      developedName(GetDevelopedFolderName())
{
}

// An empty string from the language bundle counts as a missing one and gives way to the fallback.
std::u16string FileOperationSteps::Text(UINT id, const char16_t* fallback) const
{
    std::u16string text = orquil::lang::LoadString(id);
    return text.empty() ? std::u16string(fallback) : text;
}

SaverEntryPtr FileOperationSteps::KnownEntry(const std::u16string& path) const
{
    // Without a host no entry is known, so an entry that is returned also proves that host is set.
    return host != nullptr ? host->FindKnownEntry(path) : nullptr;
}

// Passes on how the operation asks and reports, not what it works on: entries, destination and new
// name are left for the caller to fill in.
void FileOperationSteps::InheritInto(CFileOperation& nested, FileOperationKind kind) const
{
    nested.ownerWindow = set.ownerWindow;
    nested.flags = set.flags;
    nested.kind = kind;
    nested.progressCallback = set.progressCallback;
    nested.callbackContext = set.callbackContext;
    nested.appCallbacks = set.appCallbacks;
}

int FileOperationSteps::Ask(FileOperationProgress& progress)
{
    // With nobody to ask, the answer is 1, which both callers take as going on. The context is set
    // again before each call because progress is copied from step to step.
    if (set.progressCallback == nullptr)
        return 1;
    progress.context = set.callbackContext;
    return set.progressCallback(&progress);
}

int CheckFileOperationDestination(const CFileOperation& set, const std::u16string& destination)
{
    // An entry "/a/b" refuses the destination "/a/b/c" and also "/a/b" itself, since an equal path
    // passes the comparison too. The root has no components and so holds every destination.
    const auto target = Components(destination);
    for (int i = 0; i < set.GetGroupCount(); ++i) {
        const SaverEntryPtr& entry = set.GetGroup(i)->entry;
        if (!entry)
            continue;
        const std::u16string path = entry->GetPath();
        const auto folder = Components(path);
        // Whole components: a folder "A" does not hold a destination "AB" beside it. The disk is
        // asked whether the entry is a folder only where its path holds the destination.
        if (folder.size() <= target.size() && std::equal(folder.begin(), folder.end(), target.begin()) &&
            entry->IsFolder())
            return kFileOpIntoItself;
    }
    return 0;
}

int CFileOperation::Execute()
{
    // Comes before the switch because every kind below works on the groups with their companions,
    // and Delete is told not to prepare them again.
    PrepareCompanions();
    switch (kind) {
    case FileOperationKind::Delete: return Delete(false);
    case FileOperationKind::Rename: return Rename();
    case FileOperationKind::Copy:
    case FileOperationKind::Move: {
        // Checked before the queue is paused, so that this return needs no Resume.
        if (const int check = CheckFileOperationDestination(*this, destination); check != 0)
            return check;
        IFileOperationTaskQueue* tasks = GetFileOperationTaskQueue();
        if (tasks != nullptr)
            tasks->Pause();
        // The pointer fetched above is used for both calls, so Resume is sent only if Pause was.
        const int result = Run(destination);
        if (tasks != nullptr)
            tasks->Resume();
        return result;
    }
    default: return Run(destination);
    }
}

namespace {

/// The online storage's items are no local files, though the file system would read their paths
/// as paths from its own root: a set that names one, or goes into one, is not run here.
bool TouchesOnlineStorage(const CFileOperation& set, const std::u16string& destination)
{
    if (IsOnlineStoragePath(destination))
        return true;
    // Only the main entries are looked at, not their companions.
    for (int i = 0; i < set.GetGroupCount(); ++i) {
        const SaverEntryPtr& entry = set.GetGroup(i)->entry;
        if (entry && IsOnlineStoragePath(entry->GetPath()))
            return true;
    }
    return false;
}

} // namespace

int CFileOperation::Run(const std::u16string& destinationPath)
{
    if (TouchesOnlineStorage(*this, destinationPath))
        return kFileOpNotSupported;
    // Each call builds fresh steps, so the queue and the folder names are looked up anew for every
    // run.
    return FileOperationSteps(*this).Run(destinationPath);
}

int CFileOperation::Delete(bool prepare)
{
    if (TouchesOnlineStorage(*this, {}))
        return kFileOpNotSupported;
    return FileOperationSteps(*this).Delete(prepare);
}

int CFileOperation::Rename()
{
    if (TouchesOnlineStorage(*this, {}))
        return kFileOpNotSupported;
    return FileOperationSteps(*this).Rename();
}

// Stops at the first result that is neither 0, kept nor skipped; items done before it stay done
// and recorded.
int FileOperationSteps::Run(const std::u16string& destination)
{
    FileOperationProgress progress;
    progress.context = set.callbackContext;
    progress.destinationText = destination;
    progress.fileSize = 1;

    std::size_t count = 0;
    // Groups without an entry are counted here but get no row, so the count is an upper limit and
    // the reserved space is enough. Were the vector to grow, the mainItem and nextCompanion
    // pointers would dangle.
    for (int i = 0; i < set.GetGroupCount(); ++i)
        count += 1 + set.GetGroup(i)->companions.size();
    progress.itemCount = progress.itemCountAgain = count;

    // Rows point at each other: the list is sized once and never grows.
    std::vector<FileOperationWorkItem> rows;
    rows.reserve(count);
    for (int i = 0; i < set.GetGroupCount(); ++i) {
        const FileOperationGroup* group = set.GetGroup(i);
        if (!group->entry)
            continue;
        // A group A with companions a1 and a2, followed by a group B, gives the rows A, a1, a2, B.
        // Both companions point to A as their main item, and the chain runs A, a1, a2.
        rows.push_back(FileOperationWorkItem{group->entry, {}, nullptr, nullptr});
        FileOperationWorkItem* main = &rows.back();
        FileOperationWorkItem* previous = main;
        for (const SaverEntryPtr& companion : group->companions) {
            rows.push_back(FileOperationWorkItem{companion, {}, main, nullptr});
            previous->nextCompanion = &rows.back();
            previous = &rows.back();
        }
    }

    // The index is moved by hand, since a main entry that stays behind takes its companions' rows
    // with it.
    for (std::size_t index = 0; index < rows.size();) {
        FileOperationWorkItem& row = rows[index];
        if (row.mainItem != nullptr) {
            // The image went without all of its companions (the rest of them were tried quietly):
            // the run stops there rather than leave more images parted from theirs.
            if (const int result = ProcessCompanion(rows, index, destination, progress, false); result != 0)
                return result;
            ++index;
            continue;
        }
        const int result = ProcessItem(rows, index, destination, progress);
        ++index;
        // The main entry did not go, so its companions are stepped over and the run goes on with
        // the next group.
        if (result == kFileOpKept || result == kFileOpSkipped) {
            while (index < rows.size() && rows[index].mainItem != nullptr)
                ++index;
            continue;
        }
        if (result != 0)
            return result;
    }
    return 0;
}

// Takes progress by value, so what one item writes into it does not reach the next. Main entries
// and companions both pass through here; they differ only in the destination they are given.
int FileOperationSteps::ProcessItem(std::vector<FileOperationWorkItem>& rows, std::size_t index,
                                    const std::u16string& destination, FileOperationProgress progress)
{
    FileOperationWorkItem& row = rows[index];
    FileOperationPaths paths;
    // A new name given for the operation applies only to the main entry of a lone group; with
    // several groups all would get the same name.
    const bool single = row.mainItem == nullptr && set.GetGroupCount() == 1;
    if (const int prepared = PrepareOperationPaths(row, single, destination, paths); prepared != 0)
        return prepared;
    progress.bytesDone = 0;
    progress.itemIndex = progress.itemIndexAgain = index;
    progress.entry = row.entry;
    progress.state = 0;
    // Points into the local paths, so the call-back may use it only while this item is being
    // worked on.
    progress.targetName = &paths.targetName;
    // Asked before anything on disk is touched: 0 cancels here and ends the whole run.
    if (set.progressCallback != nullptr && Ask(progress) == 0)
        return kFileOpCancelled;
    const int result = ProcessItemWithRetry(row, progress, paths);
    // Kept on the operation, so its caller can tell which source had the name that could not be
    // used.
    if (result == kFileOpNotAnsi)
        set.m_unusableName = paths.sourcePath;
    if (InList(result, kItemEnds))
        return result;
    set.AddProcessed(row.entry);
    return result;
}

// The target name comes from set.newName for a lone main entry, else from the row's own new name,
// else from the source. All checks happen before the caller reports or copies anything.
int FileOperationSteps::PrepareOperationPaths(const FileOperationWorkItem& row, bool mainOfSingleGroup,
                                              const std::u16string& destination, FileOperationPaths& paths)
{
    const std::u16string source = row.entry->GetPath();
    if (source.empty())
        return kFileOpNoPath;
    paths.sourcePath = source;
    // The root has no last component to take a name from, so it gets a fixed one.
    if (source == u"/")
        paths.targetName = u"root";
    else
        paths.targetName = NameOf(row.newName.empty() ? source : row.newName);
    if (mainOfSingleGroup && !set.newName.empty())
        paths.targetName = set.newName;
    if (set.kind == FileOperationKind::CreateShortcut) {
        // A folder keeps its whole name, as a dot there starts no extension: "2020.05" becomes
        // "2020.05.lnk", and "misc." becomes "misc.lnk" without a double dot.
        if (row.entry->IsFolder())
            paths.targetName += paths.targetName.ends_with(u'.') ? u"lnk" : u".lnk";
        else
            paths.targetName = ReplaceExtensionOf(paths.targetName, u".lnk");
    }
    // A name the folder cannot take never reaches the file system.
    if (paths.targetName.empty() || paths.targetName == u"." || paths.targetName == u".." ||
        paths.targetName.find(u'/') != std::u16string::npos || paths.targetName.find(u'\0') != std::u16string::npos)
        return kFileOpNoPath;
    paths.targetFolder = destination;
    paths.targetPath = JoinPath(destination, paths.targetName);
    if (paths.targetPath.empty())
        return kFileOpNoPath;
    // Measured on the full path after the name is final, shortcut ending included.
    if (!FileOperationPathFits(paths.targetPath))
        return kFileOpPathTooLong;
    paths.sourceFolder = FolderOf(source);
    return 0;
}

// Returns 0 both when the companion went and when there is nothing to do for it, for example when
// it lies in a folder that is neither the image's nor one of the two known subfolders.
int FileOperationSteps::ProcessCompanion(std::vector<FileOperationWorkItem>& rows, std::size_t index,
                                         const std::u16string& destination, const FileOperationProgress& progress,
                                         bool quiet)
{
    FileOperationWorkItem& row = rows[index];
    if (row.mainItem == nullptr || !row.mainItem->entry || !row.entry)
        return 0;
    const std::u16string mainFolder = FolderOf(row.mainItem->entry->GetPath());
    const std::u16string companionFolder = FolderOf(row.entry->GetPath());
    if (mainFolder.empty() || companionFolder.empty())
        return 0;
    int result = 0;
    // A companion beside its image goes to the same destination as the image.
    if (mainFolder == companionFolder) {
        result = ProcessItem(rows, index, destination, progress);
    } else {
        // A kept original or developed version goes into the same subfolder of the destination.
        const std::u16string subfolder = NameOf(companionFolder);
        std::u16string target;
        int created = 0;
        if (manager == nullptr)
            return 0;
        if (!originalsName.empty() && subfolder == originalsName) {
            // The companion already lies in the folder that was named as the destination, so there
            // is nothing to carry over.
            if (companionFolder == destination)
                return 0;
            // When the subfolder cannot be made ready the companion stays where it is, and the run
            // is not stopped for it.
            if (!manager->GetOriginalsController().PrepareOriginalsFolder(destination, target, created))
                return 0;
        } else if (!developedName.empty() && subfolder == developedName) {
            if (companionFolder == destination)
                return 0;
            if (!manager->GetDevelopedController().PrepareDevelopedFolder(destination, target, created))
                return 0;
        } else {
            return 0;
        }
        // A subfolder that was there before is not this operation's work and is not recorded.
        if (created)
            set.RecordCreated(target, manager);
        // The entry must match the folder the item goes into, so it is swapped for this one item
        // and put back for the rows that follow.
        const SaverEntryPtr savedEntry = set.destinationEntry;
        set.destinationEntry = manager->GetDirEntryFromPath(target);
        result = ProcessItem(rows, index, target, progress);
        set.destinationEntry = savedEntry;
    }
    // Runs through the chain from this companion on, so the failed one gets one more try and those
    // behind it their first. The call-back is taken away meanwhile so that nothing is asked, and
    // quiet keeps the inner calls from starting this loop again.
    if (result != 0 && !quiet) {
        const FileOperationProgressCallback callback = set.progressCallback;
        set.progressCallback = nullptr;
        for (FileOperationWorkItem* next = &row; next != nullptr; next = next->nextCompanion)
            ProcessCompanion(rows, static_cast<std::size_t>(next - rows.data()), destination, progress, true);
        set.progressCallback = callback;
    }
    // The first failure is reported even if the quiet pass got the companion across.
    return result;
}

// Repeats the item until it succeeds, its result is one of the stops for its kind, or the
// call-back chooses something other than another try. Without a call-back the first result is
// final.
int FileOperationSteps::ProcessItemWithRetry(FileOperationWorkItem& row, FileOperationProgress& progress,
                                             FileOperationPaths& paths)
{
    for (;;) {
        int result = 0;
        std::span<const int> stops;
        switch (set.kind) {
        case FileOperationKind::Copy:
            result = CopyItem(row, progress, paths);
            stops = kCopyStops;
            break;
        case FileOperationKind::Move:
            result = MoveItem(row, progress, paths);
            // The source's cached entry goes, unless the data manager already moved it along.
            if (host != nullptr && !PathExists(paths.sourcePath) && row.entry->GetPath() == paths.sourcePath)
                host->OnEntryDeleted(row.entry, false, false);
            stops = kMoveStops;
            break;
        // Leaves the list of stops empty, so whatever is not 0 goes to the call-back.
        case FileOperationKind::CreateShortcut: result = CreateShortcut(row.entry, paths, progress); break;
        case FileOperationKind::Extract:
            result = ExtractItem(row.entry, progress, paths);
            stops = kExtractStops;
            break;
        default: return kFileOpBadItem;
        }
        // A kept target is offered too, except for a move: the call-back may try the item again.
        if (result == 0 || InList(result, stops) || set.progressCallback == nullptr)
            return result;
        // State 2 marks the question after a failure; ProcessItem announces an item with 0, and
        // another try sets it back to that.
        progress.state = 2;
        progress.errorCode = result;
        // -1 and 2 skip the item, 0 cancels the run, 1 tries again, and any other answer hands the
        // result back as it is.
        switch (Ask(progress)) {
        case -1:
        case 2:
            // A target kept by the user's own answer failed nothing.
            if (result != kFileOpKept)
                set.RecordError({NameOf(paths.sourcePath), result, progress.systemError});
            return kFileOpSkipped;
        case 0: return kFileOpCancelled;
        // The continue belongs to the outer loop, not the switch, so the item starts over with the
        // same paths.
        case 1: progress.state = 0; continue;
        default: return result;
        }
    }
}

int FileOperationSteps::CreateShortcut(const SaverEntryPtr& item, FileOperationPaths& paths,
                                       FileOperationProgress& progress)
{
    if (!item)
        return kFileOpBadItem;
    // A shortcut to a folder is linked through to the folder, so that the new link does not
    // break when the old one goes.
    SaverEntryPtr linked = item;
    // Only a shortcut that leads to a folder is followed; one to a file is linked to as it stands.
    if (item->IsShortcut())
        if (SaverEntryPtr folder = item->GetShortcutTarget(); folder && folder->IsFolder())
            linked = std::move(folder);
    const std::u16string target = linked->GetPath();
    if (target.empty())
        return kFileOpBadItem;
    // The path linked to has its own code, apart from the one for a link whose own path is too
    // long.
    if (!FileOperationPathFits(target))
        return kFileOpLinkTargetTooLong;
    const std::u16string link = paths.targetPath;
    int result = 0;
    SaverEntryPtr replaced;
    if (PathExists(link)) {
        // With several groups there is no question for each taken name; the existing file stays.
        if (set.GetGroupCount() > 1)
            return kFileOpKept;
        std::u16string caption;
        if (set.appCallbacks.LoadCaption != nullptr)
            set.appCallbacks.LoadCaption(&caption);
        if (caption.empty())
            caption = Text(kStrProgramTitle, u"Orquil Vantor 7");
        const std::u16string text = FormatFileOperationText(
            Text(kStrShortcutExists, u"A shortcut named \"%1\" already exists. Do you want to replace it?"),
            paths.targetName);
        if (OperationMessageBox(set, text, caption, MB_YESNO | MB_ICONWARNING) != IDYES)
            return kFileOpRefused;
        // Looked up while the old link is still there, but reported only after the new one was
        // made.
        replaced = KnownEntry(link);
        result = kFileOpKept;
    }
    // The link replaces the old one in one step: a failure leaves it, and its catalogue records, as they were.
    if (FAILED(CreateShortcutForPath(target, link, nullptr))) {
        // Read straight after the failure, before another call can change it. It reaches the
        // recorded error by way of progress.
        progress.systemError = GetLastError();
        return kFileOpSystemError;
    }
    // A replaced entry can only have come from the host, so host is set here.
    if (replaced)
        host->OnEntryDeleted(replaced, true, true);
    set.RecordCreated(link, manager);
    return result;
}

// Lists the members at the source path and copies them with a nested operation that shares the
// manager, flags and call-backs, then takes over what that operation recorded.
int FileOperationSteps::ExtractItem(const SaverEntryPtr& item, FileOperationProgress& progress,
                                    FileOperationPaths& paths)
{
    if (!FileOperationPathFits(paths.targetPath))
        return kFileOpPathTooLong;
    // The archive's members go into the destination as copies of their bytes, through the steps
    // (and the questions) of a copy out of a browsed archive.
    std::vector<SaverEntryPtr> members;
    // Stands as the answer when the source cannot be listed as an archive; otherwise the nested
    // run overwrites it.
    int result = kFileOpSystemError;
    if (manager != nullptr && item && !item->IsFileSystemFolder() && manager->ListFolderByPath(paths.sourcePath, members)) {
        CFileOperation nested(manager);
        InheritInto(nested, FileOperationKind::Copy);
        nested.AddEntries(members);
        nested.destination = paths.targetFolder;
        nested.destinationEntry = set.destinationEntry;
        // Run is called rather than Execute, so the nested copy neither prepares companions nor
        // pauses the queue.
        result = nested.Run(paths.targetFolder);
        // What the members' copies did is the extract's own.
        for (const std::u16string& created : nested.CreatedPaths())
            set.RecordCreated(created, manager);
        // Taken over whatever the result was, so members copied before a failure still show up.
        // The nested operation ends with this block and its lists with it.
        for (const std::u16string& replaced : nested.ReplacedPaths())
            set.m_replacedPaths.push_back(replaced);
        for (const FileOperationError& error : nested.Errors())
            set.RecordError(error);
        CDirEntryDeletedTracker& tracker = nested.Tracker();
        for (SaverEntryPtr gone = tracker.GetFirstDeleted(); gone; gone = tracker.GetNextDeleted())
            set.RecordRemoved(gone);
        // A replaced entry is entered twice, as removed and as replaced, so that both ways of
        // walking the tracker find it.
        for (SaverEntryPtr replaced = tracker.GetFirstReplaced(); replaced; replaced = tracker.GetNextReplaced()) {
            set.RecordRemoved(replaced);
            set.Tracker().SetReplaced(replaced->GetPath());
        }
    } else {
        progress.systemError = ERROR_FILE_NOT_FOUND;
    }
    // A cancel was the user's own.
    if (result != 0 && result != kFileOpCancelled) {
        const std::u16string text = Text(kStrExtractFailed, u"The item could not be extracted.");
        const std::u16string caption = Text(kStrExtractCaption, u"Extract");
        OperationMessageBox(set, text, caption, MB_OK | MB_ICONWARNING);
    }
    // The message has been shown by now, but a result outside kExtractStops still goes to the
    // call-back, which may ask for another try.
    return result;
}
