/*
 * Deletes and renames the entries of a file operation, on disk or inside archives, and keeps the
 * data manager and the background task queue in step. Delete sorts the groups into archive members
 * and plain files, puts its questions, removes both sorts, then looks at the disk to see which
 * entries went and sends their companions after them. Rename handles one group: RenameEntry moves
 * the main entry, and each companion is then run through the same method under a name derived from
 * the main one. The name to use travels in set.newName, which the steps both read and change, so
 * the main entry must come first.
 */
#include "imageio/FileOperationSteps.h"

#include "core/FileTrash.h"
#include "imageio/SaverPaths.h"
#include "platform/base/LastError.h"
#include "platform/window/PromptService.h"

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <sys/stat.h>
#include <unistd.h>

using namespace orquil::saving;

namespace orquil::fileops {
namespace {

// Ids for Text, which uses the English wording given at the call when the language bundle yields
// an empty string.
enum : UINT {
    kStrConfirmTrash = 17085,
    kStrCannotRename = 17099,
    kStrRenameCaption = 17100,
    kStrConfirmExtension = 17102,
    kStrConfirmDelete = 17125,
    kStrNameTaken = 17292,
    kStrNameTakenCaption = 17293,
    kDeleteProgramTitle = 57344,
};

// lstat looks at a link itself, so a link to a folder does not count as a folder here and a
// dangling link still exists.
bool StatPath(const std::u16string& path, struct stat& info)
{
    return ::lstat(orquil::text::Utf16ToUtf8(path).c_str(), &info) == 0;
}

/// Removes a file or a folder with everything in it; false with the last error on failure.
bool RemoveForGood(const std::u16string& path)
{
    std::error_code error;
    // A path that is already missing is no error for remove_all, and a symbolic link is removed
    // without touching what it points to.
    std::filesystem::remove_all(NativePath(path), error);
    if (error) {
        SetLastError(orquil::ErrnoToWinError(error.value()));
        return false;
    }
    return true;
}

/// The first free "name (n).ext" beside path, from 2.
std::u16string NumberedFreePath(const std::u16string& path)
{
    const std::u16string folder = FolderOf(path);
    const std::u16string name = NameOf(path);
    const std::size_t dot = name.find_last_of(u'.');
    // A dot in first place does not start an extension: ".profile" becomes ".profile (2)", while
    // "a.tar.gz" becomes "a.tar (2).gz".
    const bool hasExtension = dot != std::u16string::npos && dot > 0;
    const std::u16string base = hasExtension ? name.substr(0, dot) : name;
    const std::u16string extension = hasExtension ? name.substr(dot) : std::u16string();
    for (int number = 2; number < 100000; ++number) {
        const std::u16string candidate = JoinPath(
            folder, base + u" (" + orquil::text::Utf8ToUtf16(std::to_string(number)) + u")" + extension);
        if (!PathExists(candidate))
            return candidate;
    }
    // Empty when every number from 2 to 99999 is taken; RenameEntry tests for that.
    return {};
}

} // namespace
} // namespace orquil::fileops

using namespace orquil::fileops;

void FileOperationSteps::NotifyEntryRemoved(const SaverEntryPtr& entry, bool broadcast)
{
    // Without a host there is no catalogue to clean and nobody to tell. The fixed true asks for
    // the catalogue records to go as well.
    if (host != nullptr)
        host->OnEntryDeleted(entry, true, broadcast);
}

bool FileOperationSteps::ConfirmDelete(bool toTrash)
{
    const std::u16string text =
        toTrash ? Text(kStrConfirmTrash, u"Do you want to move the selected items to the Trash?")
                : Text(kStrConfirmDelete, u"Do you want to delete the selected items for good? They cannot be "
                                          u"restored.");
    const std::u16string caption = Text(kDeleteProgramTitle, u"Orquil Vantor 7");
    // Anything but a clear Yes counts as a refusal.
    return MessageBoxW(set.ownerWindow, text.c_str(), caption.c_str(), MB_YESNO | MB_ICONWARNING) == IDYES;
}

// Works in two passes: the first drops queued tasks and finds out whether a question is due, the
// second removes. A refusal returns 0 like a success, so callers must read aborted to tell them
// apart.
int FileOperationSteps::ShellDeleteEntries(const std::vector<SaverEntryPtr>& entries, bool& aborted, bool silent)
{
    aborted = false;
    if (entries.empty())
        return 0;
    bool confirm = false;
    for (const SaverEntryPtr& entry : entries) {
        if (tasks != nullptr)
            tasks->CancelTaskForPath(entry->GetPath());
        // Silent entries still had their tasks cancelled above; only the reasons for a question
        // are passed over.
        if (silent)
            continue;
        struct stat info {};
        if (!StatPath(entry->GetPath(), info))
            continue;
        const bool folder = S_ISDIR(info.st_mode);
        // One entry that calls for it is enough for a single question about the whole list. 0222
        // covers the write bits of owner, group and others: a file of mode 0444 asks even with
        // kNoFileConfirmation set, unless kNoReadOnlyConfirmation is set too, while mode 0644 does
        // not.
        if ((!folder && (set.flags & CFileOperation::kNoFileConfirmation) == 0) ||
            (folder && (set.flags & CFileOperation::kNoFolderConfirmation) == 0) ||
            ((info.st_mode & 0222) == 0 && (set.flags & CFileOperation::kNoReadOnlyConfirmation) == 0))
            confirm = true;
    }
    // kNoUndo picks both the wording of the question and the way of removal.
    const bool toTrash = (set.flags & CFileOperation::kNoUndo) == 0;
    if (confirm && !ConfirmDelete(toTrash)) {
        aborted = true;
        return 0;
    }
    int result = 0;
    for (const SaverEntryPtr& entry : entries) {
        const std::u16string path = entry->GetPath();
        // An entry that is already gone counts as done, not as a failure.
        if (!PathExists(path))
            continue;
        const bool removed = toTrash ? MoveFileToTrash(path) != 0 : RemoveForGood(path);
        // Later entries are still tried, and the last failure is the one returned. The 1 keeps a
        // failure without an error code from looking like success.
        if (!removed)
            result = static_cast<int>(GetLastError() != 0 ? GetLastError() : 1);
    }
    return result;
}

int FileOperationSteps::Delete(bool prepare)
{
    if (set.kind != FileOperationKind::Delete)
        return kFileOpBadItem;
    // CFileOperation::Execute has prepared the companions by then and passes false.
    if (prepare)
        set.PrepareCompanions();
    // Members of archives go through their archives: the file system sees no file there.
    std::vector<const FileOperationGroup*> archived;
    std::vector<SaverEntryPtr> mains;
    for (int i = 0; i < set.GetGroupCount(); ++i) {
        const FileOperationGroup* group = set.GetGroup(i);
        if (!group->entry)
            continue;
        // These pointers serve later to recognise a group by its address, so the set's groups must
        // stay where they are until the recording loop below is through.
        if (host != nullptr && host->IsArchiveMember(group->entry))
            archived.push_back(group);
        else
            mains.push_back(group->entry);
    }
    const bool broadcast = (set.flags & CFileOperation::kNoBroadcast) == 0;
    bool deletedAny = false;
    bool archiveFailed = false;
    if (!archived.empty()) {
        // An archive keeps nothing to restore. One question covers the files beside them too.
        if ((set.flags & CFileOperation::kNoFileConfirmation) == 0) {
            // False picks the wording for good, whatever kNoUndo says.
            if (!ConfirmDelete(false))
                return kFileOpCancelled;
            // Keeps ShellDeleteEntries from asking again about plain files. Folders and read-only
            // entries have flags of their own and can still raise a question.
            set.flags |= CFileOperation::kNoFileConfirmation;
        }
        std::vector<SaverEntryPtr> removed;
        // host cannot be null here: archived is filled only when there is one.
        archiveFailed = host->DeleteFromArchives(archived, removed) != 0;
        for (const SaverEntryPtr& entry : removed) {
            NotifyEntryRemoved(entry, broadcast);
            set.AddProcessed(entry);
            deletedAny = true;
        }
    }
    bool aborted = false;
    const int shell = ShellDeleteEntries(mains, aborted, false);
    // What went is recorded even when others could not go: a failure of some leaves the rest gone.
    {
        std::vector<SaverEntryPtr> companions;
        for (int i = 0; i < set.GetGroupCount(); ++i) {
            const FileOperationGroup* group = set.GetGroup(i);
            // The disk decides, not the result of the call above: a group counts as gone when its
            // path no longer exists. Archive members are left out because they were recorded above
            // and have no path on disk.
            if (!group->entry || PathExists(group->entry->GetPath()) ||
                std::find(archived.begin(), archived.end(), group) != archived.end())
                continue;
            NotifyEntryRemoved(group->entry, broadcast);
            set.AddProcessed(group->entry);
            deletedAny = true;
            // Only companions of entries that went are collected; those of an entry that stayed
            // keep their place beside it.
            companions.insert(companions.end(), group->companions.begin(), group->companions.end());
        }
        // The companions of what went follow without another question, read-only or not.
        bool companionsAborted = false;
        // The result is dropped on purpose of the flow: a companion that stays does not turn the
        // deletion of its image into a failure.
        ShellDeleteEntries(companions, companionsAborted, true);
        for (const SaverEntryPtr& companion : companions) {
            if (PathExists(companion->GetPath()))
                continue;
            NotifyEntryRemoved(companion, broadcast);
            set.AddProcessed(companion);
        }
    }
    // With three files of which one could not go, two are recorded and the answer is still
    // kFileOpFailed. A refused question with nothing gone ends as kFileOpCancelled.
    if ((shell != 0 && !aborted) || archiveFailed)
        return kFileOpFailed;
    return deletedAny ? 0 : kFileOpCancelled;
}

int FileOperationSteps::Rename()
{
    if (set.GetGroupCount() != 1 || !set.GetGroup(0)->entry)
        return kFileOpFailed;
    // Held as a copy, so the entry and the companion list stay put while the steps below work on
    // the set.
    const FileOperationGroup group = *set.GetGroup(0);
    bool extensionChanged = false;
    if (const int result = RenameEntry(group.entry, false, extensionChanged); result != 0)
        return result;
    // Read back after the rename, since RenameEntry may have numbered it: asked for "b.jpg" and
    // finding it taken, it leaves "b (2).jpg", and the companions must follow that name.
    const std::u16string mainNewName = set.newName;
    for (const SaverEntryPtr& companion : group.companions) {
        std::u16string companionName;
        const int companionKind = CompanionRenameName(group.entry, mainNewName, companion, extensionChanged,
                                                      companionName, originalsName, developedName);
        // 0 means there is no new name for this companion, so it keeps its old one.
        if (companionKind == 0)
            continue;
        // RenameEntry takes its target from set.newName, so the field is lent to each companion
        // and given back after the loop.
        set.newName = companionName;
        bool ignored = false;
        RenameEntry(companion, true, ignored);
    }
    set.newName = mainNewName;
    return 0;
}

// Reached only through RenameEntry with a host present, which is why host is used without a test.
int FileOperationSteps::RenameArchiveMember(const SaverEntryPtr& entry, bool companion, bool& extensionChanged)
{
    const std::u16string oldPath = entry->GetPath();
    const std::u16string& name = set.newName;
    if (name.empty() || name == u"." || name == u".." || name.find(u'/') != std::u16string::npos ||
        name.find(u'\0') != std::u16string::npos)
        return kFileOpFailed;
    const std::u16string newPath = JoinPath(FolderOf(oldPath), name);
    if (newPath == oldPath)
        return 0;
    // Case is folded first, so going from ".JPG" to ".jpg" is no change of extension.
    const bool changed = orquil::text::FoldCase(ExtensionOf(oldPath)) != orquil::text::FoldCase(ExtensionOf(newPath));
    // The flags are compared as a whole: with another flag set beside kConfirmExtensionChange, no
    // question comes.
    if (!companion && changed && set.ownerWindow != nullptr && set.flags == CFileOperation::kConfirmExtensionChange) {
        const std::u16string text = Text(kStrConfirmExtension, u"If you change a file name extension, the file "
                                                                u"might become unusable. Do you want to change it?");
        const std::u16string caption = Text(kStrRenameCaption, u"Rename");
        if (MessageBoxW(set.ownerWindow, text.c_str(), caption.c_str(), MB_YESNO | MB_ICONWARNING) != IDYES)
            return kFileOpCancelled;
    }
    // The archive refuses a taken name itself: a member is never numbered or overwritten.
    if (const int result = host->RenameArchiveMember(entry, name, !companion && set.ownerWindow != nullptr); result != 0)
        return result;
    if (!companion)
        extensionChanged = changed;
    host->OnEntryRenamed(entry, oldPath, name, newPath, (set.flags & CFileOperation::kNoBroadcast) == 0);
    return 0;
}

int FileOperationSteps::RenameEntry(const SaverEntryPtr& entry, bool companion, bool& extensionChanged)
{
    // Set before the first return, so that a caller reads false after an early failure.
    extensionChanged = false;
    const std::u16string oldPath = entry->GetPath();
    const std::u16string parent = FolderOf(oldPath);
    if (parent.empty())
        return kFileOpFailed;
    if (host != nullptr && host->IsArchiveMember(entry))
        return RenameArchiveMember(entry, companion, extensionChanged);
    const std::u16string caption = Text(kStrRenameCaption, u"Rename");
    // Renaming changes the folder, not the file, so it is the folder that must be writable.
    if (::access(orquil::text::Utf16ToUtf8(parent).c_str(), W_OK) != 0) {
        if (!companion && set.ownerWindow != nullptr) {
            const std::u16string text = Text(kStrCannotRename, u"This item cannot be renamed.");
            MessageBoxW(set.ownerWindow, text.c_str(), caption.c_str(), MB_OK | MB_ICONWARNING);
        }
        return kFileOpNotSupported;
    }
    // A name the folder cannot take is refused before the file system sees it.
    const std::u16string& name = set.newName;
    if (name.empty() || name == u"." || name == u".." || name.find(u'/') != std::u16string::npos ||
        name.find(u'\0') != std::u16string::npos)
        return kFileOpFailed;
    std::u16string newPath = JoinPath(parent, name);
    if (!FileOperationPathFits(newPath))
        return kFileOpPathTooLong;
    // Only an identical path ends here; a change of case alone goes on to the rename.
    if (newPath == oldPath)
        return 0;

    // Zeroed, so that a missing old path tests as no folder further down.
    struct stat oldInfo {};
    struct stat newInfo {};
    const bool oldExists = StatPath(oldPath, oldInfo);
    const bool newExists = StatPath(newPath, newInfo);
    // On a file system that ignores case, a.jpg and A.JPG are one file: that is no conflict.
    const bool sameFile =
        oldExists && newExists && oldInfo.st_dev == newInfo.st_dev && oldInfo.st_ino == newInfo.st_ino;
    const bool taken = newExists && !sameFile;
    // A folder gets no numbered name as a file does; a taken name ends its rename, with a message
    // only for the main entry.
    if (oldExists && S_ISDIR(oldInfo.st_mode) && taken) {
        if (!companion) {
            const std::u16string text =
                FormatFileOperationText(Text(kStrNameTaken, u"An item named \"%1\" already exists here."), name);
            const std::u16string takenCaption = Text(kStrNameTakenCaption, u"Rename");
            MessageBoxW(set.ownerWindow, text.c_str(), takenCaption.c_str(), MB_OK | MB_ICONERROR);
        }
        return kFileOpRefused;
    }
    if (!newExists)
        set.NotifyPathChanged(newPath, manager, false);
    // What follows a dot in a folder's name is no extension, so folders skip the question and
    // leave extensionChanged false.
    if (!companion && !S_ISDIR(oldInfo.st_mode)) {
        const bool changed = orquil::text::FoldCase(ExtensionOf(oldPath)) != orquil::text::FoldCase(ExtensionOf(newPath));
        if (changed && set.ownerWindow != nullptr && set.flags == CFileOperation::kConfirmExtensionChange) {
            const std::u16string text = Text(kStrConfirmExtension, u"If you change a file name extension, the file "
                                                                    u"might become unusable. Do you want to change it?");
            if (MessageBoxW(set.ownerWindow, text.c_str(), caption.c_str(), MB_YESNO | MB_ICONWARNING) != IDYES)
                return kFileOpCancelled;
        }
        extensionChanged = changed;
    }
    if (taken) {
        if (companion) {
            // The companion of the renamed image replaces a stray file of its new name.
            if (const SaverEntryPtr existing = manager != nullptr ? manager->GetDirEntryFromPath(newPath) : nullptr) {
                if (::unlink(orquil::text::Utf16ToUtf8(newPath).c_str()) == 0)
                    NotifyEntryRemoved(existing, true);
            }
        } else {
            // A taken name is never overwritten: the item gets the next free numbered name.
            newPath = NumberedFreePath(newPath);
            // The number makes the name longer, so a path that fitted before has to be measured
            // again.
            if (newPath.empty() || !FileOperationPathFits(newPath))
                return kFileOpPathTooLong;
            // Stored back so that the host is told the real name and Rename derives the
            // companions' names from it.
            set.newName = NameOf(newPath);
        }
    }
    if (::rename(orquil::text::Utf16ToUtf8(oldPath).c_str(), orquil::text::Utf16ToUtf8(newPath).c_str()) != 0 ||
        !PathExists(newPath)) {
        orquil::SetLastErrorFromErrno();
        return kFileOpFailed;
    }
    if (host != nullptr)
        host->OnEntryRenamed(entry, oldPath, set.newName, newPath, (set.flags & CFileOperation::kNoBroadcast) == 0);
    // Told only once the file has moved, so queued tasks never point at a path the rename did not
    // reach.
    if (tasks != nullptr)
        tasks->OnPathChanged(oldPath, newPath);
    return 0;
}
