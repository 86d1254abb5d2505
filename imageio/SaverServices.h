#pragma once
// What the savers (encode parameters, metadata writing, originals, developed versions, companion
// files, colour profiles, Save As) need of the directory entries, the data manager and the
// options. The savers see those subsystems only through these interfaces; the file-system
// stand-in (CFileSystemDataManager) serves until the catalogue-backed ones are installed.

#include "imageio/SaverDocument.h"

#include <cstdint>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

class ISaverEntry;
class ISaverDataManager;
class CFileOperation;
class COriginalsController;
class CDevelopedController;
struct OriginalsRestoreJob;
using SaverEntryPtr = std::shared_ptr<ISaverEntry>;

/// A file-like item of the data manager (a directory entry).
class ISaverEntry {
public:
    virtual ~ISaverEntry() = default;

    virtual std::u16string GetPath() = 0;
    /// The last path component.
    std::u16string GetName();
    virtual SaverEntryPtr GetParent() = 0;
    virtual ISaverDataManager* GetDataManager() = 0;
    /// The title the shell shows for the item.
    virtual std::u16string GetTitle() { return GetName(); }
    virtual bool IsSameEntry(const SaverEntryPtr& other) { return other && other->GetPath() == GetPath(); }
    /// For the private-folder root, its open storage folder; else empty.
    virtual SaverEntryPtr GetPrivateStorageFolder() { return nullptr; }
    virtual bool IsShortcut() { return false; }
    /// The resolved target; empty when it cannot be resolved.
    virtual SaverEntryPtr GetShortcutTarget() { return nullptr; }
    /// The file (a shortcut's target) exists.
    virtual bool Exists() = 0;
    /// The decoder marks the format as RAW.
    virtual bool IsRawFile() = 0;
    /// An image-encoder plug-in writes the file's format.
    virtual bool CanEncode() = 0;
    /// The file is decoded by a media plug-in (video and sound files).
    virtual bool IsMediaFile() { return false; }
    virtual bool IsFolder() = 0;
    virtual bool IsFileSystemFolder() = 0;
    virtual bool IsCatalogued() { return false; }

    virtual std::u16string GetDevelopSettings() = 0;
    /// Stores the develop settings for the file (an empty text removes them); 1 on success.
    virtual int SetDevelopSettings(const std::u16string& text, void* context, int flag) = 0;
    /// Mode 0 also writes the flag into the kept original's sidecar; 0 when that write fails.
    virtual int SetHasOriginal(int value, int mode) = 0;
    virtual bool GetHasDevelopedVersion() = 0;
    virtual void SetHasDevelopedVersion(bool value) = 0;
    /// The text of a metadata field; false when the field has no value.
    virtual bool GetMetadataText(int field, std::u16string& value) = 0;

    /// Creates the folder at path below this folder entry: 1 when made, 0 with alreadyExists set
    /// when it was there, 0 otherwise.
    virtual int CreateFolder(const std::u16string& path, bool& alreadyExists) = 0;
    /// Mode 0 changes the attribute on disk; other modes only cached flags.
    virtual void SetHiddenAttribute(bool on, int mode) = 0;
    virtual bool IsExcludedFolder() = 0;
    virtual void SetExcludedFolder() = 0;

    virtual void Refresh() {}
    virtual void BeginUpdate() {}
    virtual void EndUpdate() {}
    /// A document over the entry's file; null when none can be made.
    virtual std::unique_ptr<ISaverDocument> OpenImage() = 0;
};

/// The answer to the question of a failed original that lets the save go on without it.
inline constexpr int kGoOnWithoutOriginal = 23;

/// The application call-backs of the data manager; each answers 0 (or nothing) when unset.
class ISaverCallbacks {
public:
    virtual ~ISaverCallbacks() = default;
    /// The file-operation option "SaveOriginals".
    virtual bool IsSaveOriginalsEnabled() { return true; }
    /// Reason 1: the copy failed; 2: the folder could not be made. kGoOnWithoutOriginal means go on.
    virtual int AskContinueWithoutOriginal(HWND owner, int reason);
    virtual void ReportRestoreFailure(const std::u16string& path);
    virtual bool ConfirmRestoreOriginals(void* context);
    /// Runs the restore worker (RunOriginalsRestoreWorker) on its own thread while a progress
    /// dialog shows; the job's result when the dialog ends with OK, else 0. Waits for the thread
    /// before it returns. Without a dialog the worker runs to its end.
    virtual int RunRestoreWithProgress(OriginalsRestoreJob& job);
    /// The DWORD "ExifRotate" of the standard decoder, 1 when missing.
    virtual bool IsExifRotateEnabled();
    virtual void SuspendFolderNotifications(const std::u16string& /*folder*/, std::vector<void*>& /*frames*/) {}
    virtual void ResumeFolderNotifications(const std::u16string& /*folder*/, std::vector<void*>& /*frames*/) {}
};

/// The data manager as the savers use it.
class ISaverDataManager {
public:
    virtual ~ISaverDataManager();

    /// The entry for a path; empty when there is none.
    virtual SaverEntryPtr GetDirEntryFromPath(const std::u16string& path) = 0;
    /// Lists a folder synchronously; 1 on success.
    virtual int ListFolderByPath(const std::u16string& path, std::vector<SaverEntryPtr>& entries) = 0;
    /// The private folder's root entry; empty when the manager has none.
    virtual SaverEntryPtr GetPrivateFolderRootEntry() { return nullptr; }
    /// After a file changed on disk.
    virtual void OnEntryChanged(const SaverEntryPtr& /*entry*/) {}
    /// The background engine drops the entry's queued task.
    virtual void UpdateTaskForEntry(const SaverEntryPtr& /*entry*/) {}
    /// Drops the entry's cached thumbnail.
    virtual void RemoveThumbnail(const SaverEntryPtr& /*entry*/) {}
    /// Stores a thumbnail for the entry, fitted into the manager's own thumbnail sizes; nonzero on
    /// success.
    virtual int StoreThumbnail(const SaverEntryPtr& /*entry*/, const CDIBPtr& /*thumbnail*/) { return 0; }
    /// The same fitted into the caller's sizes: the list thumbnail into listBox, the display one
    /// into a square of largest pixels. A zero box or size stands for the manager's own.
    virtual int StoreThumbnail(const SaverEntryPtr& entry, const CDIBPtr& thumbnail, SIZE /*listBox*/, int /*largest*/)
    {
        return StoreThumbnail(entry, thumbnail);
    }
    /// Scans the entries once in the caller's thread.
    virtual void ScanEntriesSynchronously(const std::vector<SaverEntryPtr>& /*entries*/) {}

    virtual ISaverCallbacks& Callbacks() = 0;
    COriginalsController& GetOriginalsController();
    CDevelopedController& GetDevelopedController();

protected:
    ISaverDataManager();
    std::unique_ptr<COriginalsController> m_originals;
    std::unique_ptr<CDevelopedController> m_developed;
    std::mutex m_controllerLock;
};

/// The entry itself, or a shortcut's target (empty when it cannot be resolved).
SaverEntryPtr ResolveShortcut(const SaverEntryPtr& entry);
