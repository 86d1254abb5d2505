#include "imageio/FileOperationSteps.h"

#include "core/FileCopy.h"
#include "imageio/COriginalsController.h"
#include "imageio/SaverPaths.h"
#include "platform/base/LastError.h"
#include "platform/base/WinError.h"
#include "platform/lang/LanguageBundle.h"

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <optional>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

using namespace orquil::saving;

namespace orquil::fileops {
namespace {

enum : UINT {
    kStrCopyName = 17097,
    kStrCopyNameNumbered = 17098,
};

struct CopyProgressData {
    FileOperationSteps* steps;
    FileOperationProgress* progress;
    bool cancelled = false;
};

/// The copy's byte progress, told to the set's call-back as state 0.
bool FileOperationProgressRoutine(std::uint64_t done, std::uint64_t total, void* context)
{
    auto* data = static_cast<CopyProgressData*>(context);
    if (data->steps->set.progressCallback == nullptr)
        return true;
    data->progress->state = 0;
    data->progress->bytesDone = done;
    data->progress->fileSize = total;
    if (data->steps->Ask(*data->progress) != 0)
        return true;
    data->cancelled = true;
    return false;
}

bool IsDirectory(const std::u16string& path)
{
    struct stat info {};
    return ::lstat(orquil::text::Utf16ToUtf8(path).c_str(), &info) == 0 && S_ISDIR(info.st_mode);
}

/// What one look at a path finds: nothing there, a folder, or anything else.
enum class CopySourceKind { Missing, Folder, Other };

CopySourceKind LookAtCopySource(const std::u16string& path)
{
    struct stat info {};
    if (path.empty() || ::lstat(orquil::text::Utf16ToUtf8(path).c_str(), &info) != 0)
        return CopySourceKind::Missing;
    return S_ISDIR(info.st_mode) ? CopySourceKind::Folder : CopySourceKind::Other;
}

/// Gives the file its owner's write permission back, so it can be replaced or removed.
void MakeWritable(const std::u16string& path)
{
    const std::string native = orquil::text::Utf16ToUtf8(path);
    struct stat info {};
    if (::lstat(native.c_str(), &info) == 0 && S_ISREG(info.st_mode) && (info.st_mode & S_IWUSR) == 0)
        ::chmod(native.c_str(), (info.st_mode & 07777) | S_IWUSR);
}

/// "%s" and "%d" of a copy-name pattern filled in order.
std::u16string FormatCopyName(const std::u16string& pattern, const std::u16string& base, int number)
{
    std::u16string result;
    for (std::size_t i = 0; i < pattern.size(); ++i) {
        if (pattern[i] == u'%' && i + 1 < pattern.size() && (pattern[i + 1] == u's' || pattern[i + 1] == u'd')) {
            result += pattern[i + 1] == u's' ? base : orquil::text::Utf8ToUtf16(std::to_string(number));
            ++i;
        } else {
            result += pattern[i];
        }
    }
    return result;
}

} // namespace
} // namespace orquil::fileops

using namespace orquil::fileops;

bool FileOperationSteps::IntoArchive(const std::u16string& folder) const
{
    return host != nullptr && !folder.empty() && host->IsArchiveFolderPath(folder);
}

bool FileOperationSteps::TargetExists(const std::u16string& path, bool intoArchive) const
{
    return intoArchive ? host->ArchiveHasMember(path) : PathExists(path);
}

int FileOperationSteps::AskAboutTakenName(FileOperationProgress& progress, const FileOperationPaths& paths)
{
    progress.state = 1;
    // An archive's members are no files: the question learns from the archive which names are taken.
    if (IntoArchive(paths.targetFolder)) {
        progress.nameTaken = [this, folder = paths.targetFolder](const std::u16string& name) {
            return TargetExists(JoinPath(folder, name), true);
        };
        // Nor has the member a file the question could read or delete: the archive says what it
        // is, and deleting it goes through the archive as a delete of it would.
        FileOperationExistingMember member;
        if (host->GetArchiveMemberFacts(paths.targetPath, member.size, member.modified)) {
            member.remove = [this, path = paths.targetPath] {
                const SaverEntryPtr entry = manager != nullptr ? manager->GetDirEntryFromPath(path) : nullptr;
                if (!entry)
                    return false;
                const FileOperationGroup group{entry, {}};
                std::vector<SaverEntryPtr> removed;
                if (host->DeleteFromArchives({&group}, removed) != 0 || removed.empty())
                    return false;
                for (const SaverEntryPtr& gone : removed) {
                    NotifyEntryRemoved(gone, (set.flags & CFileOperation::kNoBroadcast) == 0);
                    set.RecordRemoved(gone);
                }
                return true;
            };
            progress.existingMember = std::move(member);
        }
    }
    const int answer = Ask(progress);
    progress.nameTaken = {};
    progress.existingMember.reset();
    return answer;
}

bool FileOperationSteps::OtherNameTakenInArchive(const FileOperationPaths& paths, const std::u16string& requested) const
{
    // Another name chosen for an archive target is never one a member has: that member was not asked about.
    return paths.targetPath != requested && IntoArchive(paths.targetFolder) && TargetExists(paths.targetPath, true);
}

std::u16string FileOperationSteps::MakeCopyName(const std::u16string& targetFolder, const std::u16string& targetName)
{
    const bool intoArchive = IntoArchive(targetFolder);
    // The extension stays at the end; a leading dot is part of the base name.
    const std::size_t dot = targetName.find_last_of(u'.');
    const bool hasExtension = dot != std::u16string::npos && dot > 0;
    const std::u16string base = hasExtension ? targetName.substr(0, dot) : targetName;
    const std::u16string extension = hasExtension ? targetName.substr(dot) : std::u16string();
    std::u16string name = base + Text(kStrCopyName, u" - Copy") + extension;
    const std::u16string pattern = Text(kStrCopyNameNumbered, u"%s - Copy (%d)");
    for (int number = 2; TargetExists(JoinPath(targetFolder, name), intoArchive) && number < 100000; ++number)
        name = FormatCopyName(pattern, base, number) + extension;
    return name;
}

int FileOperationSteps::CopyItem(FileOperationWorkItem& row, FileOperationProgress& progress,
                                 FileOperationPaths& paths)
{
    // One look at the source answers both whether a companion is still there and whether it is a
    // folder: nothing below moves it.
    std::optional<CopySourceKind> source;
    const auto sourceKind = [&] {
        if (!source)
            source = LookAtCopySource(paths.sourcePath);
        return *source;
    };
    // A companion that its image's step used up (a restore takes the kept original's sidecar).
    if (row.mainItem != nullptr && sourceKind() == CopySourceKind::Missing &&
        (host == nullptr || !host->IsArchiveMember(row.entry)))
        return 0;
    if (row.mainItem == nullptr) {
        if (paths.sourcePath == paths.targetPath) {
            paths.targetName = MakeCopyName(paths.targetFolder, paths.targetName);
            paths.targetPath = JoinPath(paths.targetFolder, paths.targetName);
        }
        RenameCompanions(row.nextCompanion, paths.targetName, originalsName, developedName);
    }
    if (!FileOperationPathFits(paths.targetPath))
        return kFileOpPathTooLong;
    const bool targetExists = TargetExists(paths.targetPath, IntoArchive(paths.targetFolder));
    if (!targetExists)
        set.NotifyPathChanged(paths.targetPath, manager, true);
    // A folder inside an archive is no folder on disk: its archive lists what it holds.
    if (sourceKind() == CopySourceKind::Folder ||
        (host != nullptr && host->IsArchiveMember(row.entry) && row.entry->IsFolder()))
        return CopyFolder(row.entry, progress, paths);
    // The target was just found free: the copy need not look again.
    if (!targetExists)
        return CopyOneFile(row, progress, paths, true);
    if (row.mainItem != nullptr) {
        // The companion of an image that replaced its target takes the old companion's place.
        if (set.destination.empty() && !set.destinationEntry)
            return 0;
        RemoveExistingCompanionAt(paths.targetPath);
        return CopyOneFile(row, progress, paths);
    }
    if (set.progressCallback == nullptr)
        return kFileOpKept;
    switch (AskAboutTakenName(progress, paths)) {
    case -1: return kFileOpRefused;
    case 0: return kFileOpCancelled;
    case 2: {
        int result = kFileOpKept;
        const std::u16string requested = paths.targetPath;
        if (PrepareReplace(row, paths, requested, result))
            return result;
        if (!FileOperationPathFits(paths.targetPath))
            return kFileOpPathTooLong;
        if (OtherNameTakenInArchive(paths, requested))
            return kFileOpKept;
        if (tasks != nullptr)
            tasks->CancelTaskForPath(paths.targetPath);
        return CopyOneFile(row, progress, paths);
    }
    default: return kFileOpKept;
    }
}

int FileOperationSteps::CopyOneFile(FileOperationWorkItem& row, FileOperationProgress& progress,
                                    FileOperationPaths& paths, bool targetFree)
{
    if (IntoArchive(paths.targetFolder))
        return CopyIntoArchive(row, progress, paths);
    const bool existed = !targetFree && PathExists(paths.targetPath);
    const SaverEntryPtr known = existed ? KnownEntry(paths.targetPath) : nullptr;
    // A link at the target is written through: the file it leads to changes as well. Only the
    // name the copy went to takes the source's record; the file behind the link keeps its own
    // (rating, keywords) and is read again.
    std::u16string written;
    if (existed) {
        const std::string native = NativePath(paths.targetPath).native();
        std::string file;
        if (FileCopyDestination(native, FileCopyLinks::WriteThrough, file) && file != native)
            written = orquil::text::Utf8ToUtf16Lossless(file);
    }
    if (existed)
        MakeWritable(paths.targetPath);
    // A member of an archive is copied from the archive's extracted copy of it.
    std::u16string source = paths.sourcePath;
    if (host != nullptr && host->IsArchiveMember(row.entry) && !host->GetArchiveMemberCopy(row.entry, source)) {
        progress.systemError = ERROR_FILE_NOT_FOUND;
        return kFileOpSystemError;
    }
    CopyProgressData data{this, &progress};
    if (!CopyFileWithProgress(source, paths.targetPath, true, FileOperationProgressRoutine, &data)) {
        progress.systemError = GetLastError();
        return kFileOpSystemError;
    }
    // Only now that the copy stands does the old file's catalogue record (rating, keywords) go.
    if (known) {
        host->OnEntryDeleted(known, true, false);
        set.RecordRemoved(known);
    }
    if ((set.flags & CFileOperation::kNoCatalogCopy) == 0 && host != nullptr && !row.entry->IsShortcut())
        host->CopyCatalogRecord(row.entry, paths.targetPath);
    if (tasks != nullptr)
        tasks->CopyTaskToPath(paths.sourcePath, paths.targetPath);
    if (!existed)
        set.RecordCreated(paths.targetPath, manager);
    else if (known)
        set.Tracker().SetReplaced(paths.targetPath);
    else
        set.m_replacedPaths.push_back(paths.targetPath);
    if (!written.empty())
        set.m_replacedPaths.push_back(written);
    return 0;
}

int FileOperationSteps::CopyIntoArchive(FileOperationWorkItem& row, FileOperationProgress& progress,
                                        const FileOperationPaths& paths)
{
    // A member of another archive goes in from that archive's extracted copy of it.
    std::u16string source = paths.sourcePath;
    if (host->IsArchiveMember(row.entry) && !host->GetArchiveMemberCopy(row.entry, source)) {
        progress.systemError = ERROR_FILE_NOT_FOUND;
        return kFileOpSystemError;
    }
    // The archive copies the catalogue record along (a member it replaces keeps its own), unless
    // the copy is to take none.
    const bool copyRecord = (set.flags & CFileOperation::kNoCatalogCopy) == 0 && !row.entry->IsShortcut();
    bool replaced = false;
    const int code = host->CopyIntoArchive(source, paths.targetPath, copyRecord, replaced);
    if (code == kFileOpNotAnsi)
        return kFileOpNotAnsi;
    if (code != 0) {
        progress.systemError = ERROR_ACCESS_DENIED;
        return kFileOpSystemError;
    }
    if (replaced)
        set.m_replacedPaths.push_back(paths.targetPath);
    else
        set.RecordCreated(paths.targetPath, manager);
    return 0;
}

bool FileOperationSteps::MoveIntoArchive(FileOperationWorkItem& row, const FileOperationPaths& paths, bool existed,
                                         bool replace)
{
    // A folder goes in member by member (the copy of a folder), then is removed when empty.
    if (IsDirectory(paths.sourcePath)) {
        SetLastError(ERROR_ACCESS_DENIED);
        return false;
    }
    // A companion takes the place of the member's own companion of that name.
    if (existed && !replace && row.mainItem == nullptr) {
        SetLastError(ERROR_ALREADY_EXISTS);
        return false;
    }
    const bool fromArchive = host->IsArchiveMember(row.entry);
    std::u16string source = paths.sourcePath;
    if (fromArchive && !host->GetArchiveMemberCopy(row.entry, source)) {
        SetLastError(ERROR_FILE_NOT_FOUND);
        return false;
    }
    // A moved file takes its record along whatever a copy would.
    bool replaced = false;
    const int code = host->CopyIntoArchive(source, paths.targetPath, true, replaced);
    if (code != 0) {
        SetLastError(code == kFileOpNotAnsi ? ERROR_INVALID_NAME : ERROR_ACCESS_DENIED);
        return false;
    }
    bool gone = false;
    DWORD error = ERROR_ACCESS_DENIED;
    if (fromArchive) {
        const FileOperationGroup member{row.entry, {}};
        std::vector<SaverEntryPtr> removed;
        gone = host->DeleteFromArchives({&member}, removed) == 0 && !removed.empty();
    } else if (::unlink(orquil::text::Utf16ToUtf8(paths.sourcePath).c_str()) == 0) {
        gone = true;
    } else {
        orquil::SetLastErrorFromErrno();
        error = GetLastError();
    }
    if (!gone) {
        // The source stays: the new member goes again, or the picture would exist twice.
        if (!replaced && manager != nullptr)
            if (const SaverEntryPtr added = manager->GetDirEntryFromPath(paths.targetPath)) {
                const FileOperationGroup member{added, {}};
                std::vector<SaverEntryPtr> removed;
                host->DeleteFromArchives({&member}, removed);
            }
        SetLastError(error);
        return false;
    }
    if (replaced)
        set.m_replacedPaths.push_back(paths.targetPath);
    else
        set.RecordCreated(paths.targetPath, manager);
    // The member has its own copy of the record; the source's goes with the file.
    if (!row.entry->IsShortcut())
        host->OnEntryDeleted(row.entry, true, false);
    if (tasks != nullptr)
        tasks->CancelTaskForPath(paths.sourcePath);
    return true;
}

int FileOperationSteps::CopyFolder(const SaverEntryPtr& entry, FileOperationProgress& /*progress*/,
                                   FileOperationPaths& paths)
{
    const bool intoArchive = IntoArchive(paths.targetFolder);
    const bool created = !TargetExists(paths.targetPath, intoArchive);
    if (created) {
        bool alreadyExisted = false;
        if (intoArchive) {
            if (!host->CreateArchiveFolder(paths.targetPath, alreadyExisted) && !alreadyExisted)
                return kFileOpFolderNotCreated;
        } else {
            std::error_code error;
            std::filesystem::create_directories(NativePath(paths.targetPath), error);
            if (error)
                return kFileOpFolderNotCreated;
        }
        set.RecordCreated(paths.targetPath, manager);
        if (host != nullptr && set.kind == FileOperationKind::Copy)
            host->CopyCatalogRecord(entry, paths.targetPath);
    }
    std::vector<SaverEntryPtr> contents;
    if (manager == nullptr || !manager->ListFolderByPath(paths.sourcePath, contents))
        return kFileOpSystemError;
    CFileOperation nested(manager);
    InheritInto(nested, set.kind);
    nested.AddEntries(contents);
    nested.destination = paths.targetPath;
    nested.destinationEntry = manager->GetDirEntryFromPath(paths.targetPath);
    const int result = nested.Run(paths.targetPath);
    if (set.kind == FileOperationKind::Move && result == 0) {
        // Refused while anything inside stayed behind: a folder is never removed with content.
        if (::rmdir(orquil::text::Utf16ToUtf8(paths.sourcePath).c_str()) == 0) {
            if (host != nullptr)
                host->OnEntryDeleted(entry, true, true);
            if (tasks != nullptr)
                tasks->OnPathChanged(paths.sourcePath, paths.targetPath);
        }
    }
    return result;
}

int FileOperationSteps::MoveItem(FileOperationWorkItem& row, FileOperationProgress& progress,
                                 FileOperationPaths& paths)
{
    if (paths.sourceFolder == paths.targetFolder)
        return kFileOpKept;
    // A companion gone since it was found is passed over.
    const auto companionGone = [&] {
        return row.mainItem != nullptr && !PathExists(paths.sourcePath) &&
               (host == nullptr || !host->IsArchiveMember(row.entry));
    };
    if (row.mainItem == nullptr)
        RenameCompanions(row.nextCompanion, paths.targetName, originalsName, developedName);
    const bool intoArchive = IntoArchive(paths.targetFolder);
    // A free name needs word to the program only where it still knows an entry there; elsewhere the
    // move itself finds out whether the name is taken, and a failed move looks again. So does a
    // companion whether it is still there: only a move that failed asks.
    bool looked = false;
    bool existed = false;
    if (intoArchive || (host != nullptr && host->FindKnownEntry(paths.targetPath))) {
        if (companionGone())
            return 0;
        looked = true;
        existed = TargetExists(paths.targetPath, intoArchive);
        if (!existed)
            set.NotifyPathChanged(paths.targetPath, manager, true);
    }
    if (MoveOneFile(row, progress, paths, false))
        return 0;
    const DWORD error = GetLastError();
    if (!looked && companionGone())
        return 0;
    if (!looked)
        existed = TargetExists(paths.targetPath, intoArchive);
    if (IsDirectory(paths.sourcePath)) {
        const int result = CopyFolder(row.entry, progress, paths);
        std::vector<std::u16string>& list = existed ? set.m_replacedPaths : set.m_createdPaths;
        if (std::find(list.begin(), list.end(), paths.targetPath) == list.end())
            list.push_back(paths.targetPath);
        return result;
    }
    if (!existed) {
        progress.systemError = error;
        return kFileOpSystemError;
    }
    if (set.progressCallback == nullptr)
        return kFileOpKept;
    switch (AskAboutTakenName(progress, paths)) {
    case 0: return kFileOpCancelled;
    case 2: {
        int result = kFileOpKept;
        const std::u16string requested = paths.targetPath;
        if (PrepareReplace(row, paths, requested, result))
            return result;
        if (!FileOperationPathFits(paths.targetPath))
            return kFileOpPathTooLong;
        if (OtherNameTakenInArchive(paths, requested))
            return kFileOpKept;
        if (error != ERROR_SHARING_VIOLATION && error != ERROR_FILE_EXISTS && error != ERROR_ALREADY_EXISTS) {
            progress.systemError = error;
            return kFileOpSystemError;
        }
        if (MoveOneFile(row, progress, paths, true))
            return 0;
        progress.systemError = GetLastError();
        return kFileOpSystemError;
    }
    default: return kFileOpSkipped;
    }
}

bool FileOperationSteps::MoveOneFile(FileOperationWorkItem& row, FileOperationProgress& progress,
                                     const FileOperationPaths& paths, bool replace)
{
    const std::u16string& source = paths.sourcePath;
    const std::u16string& target = paths.targetPath;
    if (IntoArchive(paths.targetFolder))
        return MoveIntoArchive(row, paths, TargetExists(target, true), replace);
    const std::string from = orquil::text::Utf16ToUtf8(source);
    const std::string to = orquil::text::Utf16ToUtf8(target);
    const bool archiveMember = host != nullptr && host->IsArchiveMember(row.entry);
    // Where nothing may be replaced, the kernel refuses a taken name itself: a file that turned up
    // there since the caller looked is never overwritten, and no look-up of the name comes first.
    int refused = -1; // the error of that move, 0 once moved, -1 when not tried
    if (!replace && !archiveMember) {
        refused = ::renameat2(AT_FDCWD, from.c_str(), AT_FDCWD, to.c_str(), RENAME_NOREPLACE) == 0 ? 0 : errno;
        // Another device, or a file system without the flag: the steps below do the move.
        if (refused > 0 && refused != EEXIST && refused != EXDEV && refused != EINVAL && refused != ENOSYS &&
            refused != EOPNOTSUPP) {
            errno = refused;
            orquil::SetLastErrorFromErrno();
            return false;
        }
    }
    const bool moved = refused == 0;
    const bool existed = refused == EEXIST || (!moved && PathExists(target));
    SaverEntryPtr known = existed ? KnownEntry(target) : nullptr;
    if (existed) {
        MakeWritable(target);
        // A companion takes the place of the target's own companion of that name.
        if (row.mainItem != nullptr && !IsDirectory(target)) {
            // Never for a companion that has gone: the target's would be lost with nothing in its place.
            if (!archiveMember && !PathExists(source)) {
                SetLastError(ERROR_FILE_NOT_FOUND);
                return false;
            }
            if (::unlink(orquil::text::Utf16ToUtf8(target).c_str()) != 0) {
                orquil::SetLastErrorFromErrno();
                return false;
            }
            set.NotifyPathChanged(target, manager, true);
            known = nullptr;
            replace = true;
        } else if (!replace) {
            SetLastError(ERROR_ALREADY_EXISTS);
            return false;
        }
    }
    if (archiveMember) {
        // A member goes out of its archive as a copy of its bytes, then leaves the archive; when
        // the archive keeps it, a copy that replaced nothing goes again.
        std::u16string extracted;
        CopyProgressData data{this, &progress};
        if (!host->GetArchiveMemberCopy(row.entry, extracted)) {
            SetLastError(ERROR_FILE_NOT_FOUND);
            return false;
        }
        // A move takes the target's name as a rename would: a link there gives way, what it leads to stays.
        if (!CopyFileWithProgress(extracted, target, replace, FileOperationProgressRoutine, &data,
                                  FileCopyLinks::ReplaceLink))
            return false;
        const FileOperationGroup member{row.entry, {}};
        std::vector<SaverEntryPtr> removed;
        if (host->DeleteFromArchives({&member}, removed) != 0 || removed.empty()) {
            if (!existed)
                ::unlink(to.c_str());
            SetLastError(ERROR_ACCESS_DENIED);
            return false;
        }
    } else if (!moved && ::rename(from.c_str(), to.c_str()) != 0) {
        if (errno != EXDEV || IsDirectory(source)) {
            orquil::SetLastErrorFromErrno();
            return false;
        }
        CopyProgressData data{this, &progress};
        if (!CopyFileWithProgress(source, target, replace, FileOperationProgressRoutine, &data,
                                  FileCopyLinks::ReplaceLink))
            return false;
        if (::unlink(from.c_str()) != 0) {
            // The source stays: the copy must go again, or the file would exist twice.
            orquil::SetLastErrorFromErrno();
            const DWORD error = GetLastError();
            if (!existed)
                ::unlink(to.c_str());
            SetLastError(error);
            return false;
        }
    }
    if (existed && known) {
        host->OnEntryDeleted(known, true, false);
        set.RecordRemoved(known);
    }
    set.RecordCreated(target, manager);
    if (host != nullptr && !row.entry->IsShortcut())
        host->MoveCatalogRecord(row.entry, target);
    if (tasks != nullptr)
        tasks->OnPathChanged(source, target);
    return true;
}

bool FileOperationSteps::PrepareReplace(FileOperationWorkItem& row, FileOperationPaths& paths,
                                        const std::u16string& targetText, int& result)
{
    // The call-back may have written another name.
    paths.targetPath = JoinPath(paths.targetFolder, paths.targetName);
    RenameCompanions(row.nextCompanion, paths.targetName, originalsName, developedName);
    if (targetText != paths.targetPath || manager == nullptr)
        return false;
    const SaverEntryPtr existing = manager->GetDirEntryFromPath(paths.targetPath);
    if (!existing)
        return false;
    CompanionPathSet taken{PathKey(paths.targetPath)};
    std::vector<SaverEntryPtr> companions;
    AddCompanionFiles(existing, companions, taken, originalsName, developedName);
    // A kept original put back onto its own image is a restore: the originals controller brings
    // it back with the image's metadata and the image keeps its catalogue record. Replacing the
    // image as any file would first delete its companions, the kept original among them.
    if (!IntoArchive(paths.targetFolder) && IsOriginalsFolderEntry(row.entry->GetParent())) {
        if (manager->GetOriginalsController().RestoreOriginal(existing, nullptr) != 1) {
            result = kFileOpFailed;
            return true;
        }
        if (host != nullptr)
            host->OnEntryDeleted(existing, false, false);
        set.RecordRemoved(existing);
        set.Tracker().SetReplaced(paths.targetPath);
        for (const SaverEntryPtr& companion : companions)
            if (!PathExists(companion->GetPath()))
                set.RecordRemoved(companion);
        result = 0;
        return true;
    }
    // The image that is replaced loses its own companions; the source's take their place.
    for (const SaverEntryPtr& companion : companions)
        RemoveExistingCompanion(companion);
    return false;
}

void FileOperationSteps::RemoveExistingCompanionAt(const std::u16string& path)
{
    if (manager == nullptr)
        return;
    if (const SaverEntryPtr entry = manager->GetDirEntryFromPath(path))
        RemoveExistingCompanion(entry);
}

void FileOperationSteps::RemoveExistingCompanion(const SaverEntryPtr& entry)
{
    const std::u16string path = entry->GetPath();
    if (FolderOf(path).empty())
        return;
    MakeWritable(path);
    if (tasks != nullptr)
        tasks->CancelTaskForPath(path);
    if (::unlink(orquil::text::Utf16ToUtf8(path).c_str()) == 0)
        set.AddPendingPath(path);
}
