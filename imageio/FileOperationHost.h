#pragma once
// What the file operations need of the data manager beyond the savers' interface, and of the
// background task queue. A data manager that keeps a catalogue implements IFileOperationHost;
// without one the operations only move files. The task queue is installed process-wide by the
// application once its background engine exists.

#include "imageio/SaverServices.h"

#include <cstdint>
#include <string>
#include <vector>

struct FileOperationGroup;

class IFileOperationHost {
public:
    virtual ~IFileOperationHost() = default;

    /// The entry the data manager already holds for a path; empty when it knows none (a path
    /// nobody looked at has no cached entry and nothing to tell the windows).
    virtual SaverEntryPtr FindKnownEntry(const std::u16string& path) = 0;
    /// The entry's file went or is about to be replaced: cached entries are dropped; with
    /// catalog its catalogue records go too; with broadcast the windows are told.
    virtual void OnEntryDeleted(const SaverEntryPtr& entry, bool catalog, bool broadcast) = 0;
    /// The entry's file now has another path.
    virtual void OnEntryRenamed(const SaverEntryPtr& entry, const std::u16string& oldPath,
                                const std::u16string& newName, const std::u16string& newPath, bool broadcast) = 0;
    /// A file or folder was copied to targetPath: the copy takes the source's catalogue record,
    /// unless either side is excluded from the catalogue.
    virtual void CopyCatalogRecord(const SaverEntryPtr& source, const std::u16string& targetPath) = 0;
    /// A file or folder now lives at targetPath (moved or renamed on disk): its catalogue record
    /// follows, or goes when the target folder is excluded from the catalogue.
    virtual void MoveCatalogRecord(const SaverEntryPtr& source, const std::u16string& targetPath) = 0;
    /// Whether the entry is a member of an archive: only its archive can delete it, the file
    /// system sees no file there.
    virtual bool IsArchiveMember(const SaverEntryPtr& /*entry*/) { return false; }
    /// Deletes the groups (each entry with its companions) from their archives, each archive
    /// written once, and appends the entries whose members went to removed. 0, or -1 when an
    /// archive could not be changed (the others are still tried).
    virtual int DeleteFromArchives(const std::vector<const FileOperationGroup*>& /*groups*/,
                                   std::vector<SaverEntryPtr>& /*removed*/)
    {
        return -1;
    }
    /// Renames a member inside its archive: 0; -11 when the name is taken (the user told when
    /// interactive); -17 for a name an archive cannot hold; -18 for one it cannot store; -5, -4
    /// or -1 when the archive cannot be changed.
    /// A file on disk with the bytes of an archive member (the archive's extracted copy, reused
    /// while the member is unchanged); false when it cannot be extracted.
    virtual bool GetArchiveMemberCopy(const SaverEntryPtr& /*entry*/, std::u16string& /*localPath*/) { return false; }
    virtual int RenameArchiveMember(const SaverEntryPtr& /*entry*/, const std::u16string& /*newName*/,
                                    bool /*interactive*/)
    {
        return -1;
    }
    /// Whether a folder path is an archive or a folder inside one: what goes there becomes a
    /// member of that archive, and the file system sees nothing of it.
    virtual bool IsArchiveFolderPath(const std::u16string& /*folderPath*/) { return false; }
    /// Whether the archive holds a member at the path (a path inside an archive folder).
    virtual bool ArchiveHasMember(const std::u16string& /*path*/) { return false; }
    /// The size and last write (a file time) of the member at the path, as its archive lists
    /// them; false when the archive holds no member there.
    virtual bool GetArchiveMemberFacts(const std::u16string& /*path*/, std::uint64_t& /*size*/,
                                       std::int64_t& /*modified*/)
    {
        return false;
    }
    /// Copies the file at localPath into its archive as the member at targetPath, replacing a
    /// member of that name (replaced tells whether there was one); with copyRecord the source's
    /// catalogue record goes along. 0; -18 for a path the archive cannot store; -6 outside the
    /// archive; -4 or -1 when the archive cannot be changed.
    virtual int CopyIntoArchive(const std::u16string& /*localPath*/, const std::u16string& /*targetPath*/,
                                bool /*copyRecord*/, bool& replaced)
    {
        replaced = false;
        return -1;
    }
    /// Makes the folder member at path in its archive (alreadyExisted when it was there): true.
    virtual bool CreateArchiveFolder(const std::u16string& /*path*/, bool& alreadyExisted)
    {
        alreadyExisted = false;
        return false;
    }
};

/// The queue of background preview tasks as the file operations keep it in step. Paths are
/// those of the files (or folders, which take everything below them).
class IFileOperationTaskQueue {
public:
    virtual ~IFileOperationTaskQueue() = default;
    /// Around a copy or move, so no task renders a file that is half written.
    virtual void Pause() = 0;
    virtual void Resume() = 0;
    /// The file (or everything in the folder) is gone: its queued task is dropped.
    virtual void CancelTaskForPath(const std::u16string& path) = 0;
    /// The copy at target gets a task like the source's queued one.
    virtual void CopyTaskToPath(const std::u16string& source, const std::u16string& target) = 0;
    /// A moved or renamed file or folder keeps its queued tasks under the new path.
    virtual void OnPathChanged(const std::u16string& oldPath, const std::u16string& newPath) = 0;
};

/// Installs the queue (null for none); the caller keeps it alive while installed. Answers the
/// previous one. Waits until no call through GetFileOperationTaskQueue is running (so never from
/// inside such a call).
IFileOperationTaskQueue* SetFileOperationTaskQueue(IFileOperationTaskQueue* queue);
/// Removes the queue if it is the one installed (another stays); waits like the setter.
bool RemoveFileOperationTaskQueue(IFileOperationTaskQueue* queue);
/// The installed queue as the operations call it: each call reaches the queue installed at
/// that moment, none after its removal. Null when none is installed.
IFileOperationTaskQueue* GetFileOperationTaskQueue();
