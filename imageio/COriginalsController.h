#pragma once
// Keeping, discarding and restoring the originals of overwritten image files. Before a file is
// overwritten, a read-only copy of it goes into the hidden "[Originals]" sub-folder of its folder
// under its own name; the first copy is the one kept. Restoring puts the copy back (the current
// file goes to the Trash) and carries the current metadata over.

#include "imageio/SaverServices.h"

#include <atomic>
#include <cstdint>
#include <string>
#include <vector>

class IProgress;

/// The record handed to the restore worker.
struct OriginalsRestoreJob {
    /// Set by the progress dialog; may stay null.
    IProgress* progress = nullptr;
    /// 1 at start, 0 when cancelled or finished.
    std::atomic<std::uint32_t> running{1};
    std::uint32_t result = 0;
    COriginalsController* controller = nullptr;
    std::vector<SaverEntryPtr> entries;
    void* context = nullptr;
};

/// The originals folder's name: the language bundle's string 17116, else "[Originals]".
std::u16string GetOriginalsFolderName();
/// folder of path / originals folder / name of path; empty when a part is missing.
std::u16string GetOriginalsPath(const std::u16string& path);
/// folder of path / originals folder.
std::u16string GetOriginalsFolderPath(const std::u16string& path);
bool IsOriginalsFolderEntry(const SaverEntryPtr& entry);
/// The kept original of path exists.
bool HasOriginal(const std::u16string& path, ISaverDataManager* dataManager);
/// See the walk in the .cpp: true when an entry has an original (or, with countNonImages, is no image).
bool AnyHasOriginal(const std::vector<SaverEntryPtr>& entries, ISaverDataManager* dataManager, bool countNonImages,
                    std::vector<SaverEntryPtr>* withoutOriginal);
/// Removes the entry's originals folder when nothing is left in it.
void RemoveOriginalsFolderIfEmpty(const SaverEntryPtr& entry);
/// Writes the current file's metadata, with the original's orientation and pixel dimensions, into
/// the restored copy; 1 on success or when the format takes no metadata.
int CarryOverMetadata(const std::u16string& currentPath, const std::u16string& restoredCopy,
                      const std::u16string& originalsPath);
/// The restore worker's body: restores the job's entries while it is running; 1 when an exception escaped.
int RunOriginalsRestoreWorker(OriginalsRestoreJob& job);

class COriginalsController {
public:
    explicit COriginalsController(ISaverDataManager* dataManager) : m_dataManager(dataManager) {}
    virtual ~COriginalsController() = default;

    /// Called by the encoder before the file is replaced; nonzero = go on.
    virtual int BeforeReplace(const std::u16string& path, int force, int discardOriginal, int keepOriginal);
    /// Called after the file was replaced: stores develop settings and the has-original flag.
    virtual int AfterReplace(const std::u16string& path, int setHasOriginal, std::u16string developSettings);

    int PrepareOriginalsFolder(const std::u16string& folder, std::u16string& originalsFolder, int& created);
    int PrepareOriginalsFolderForFile(const std::u16string& path, std::u16string& originalsFolder);
    /// Nonzero = go on with the overwrite.
    int KeepOriginal(const std::u16string& path, HWND ownerWindow, int force);
    bool DiscardOriginal(const SaverEntryPtr& entry);
    int RestoreOriginal(const SaverEntryPtr& entry, void* context);
    int ConfirmRestore(void* context);
    int RestoreOriginals(const std::vector<SaverEntryPtr>& entries, void* context);

    ISaverDataManager* GetDataManager() const { return m_dataManager; }

private:
    ISaverDataManager* m_dataManager;
};

namespace orquil::detail {

/// Called by a restore just before the restored copy (first argument) takes the file's name
/// (second), so that tests can make that step fail.
using RestoreRenameHook = void (*)(const std::u16string& restoredCopy, const std::u16string& path);
void SetRestoreRenameHookForTest(RestoreRenameHook hook);

} // namespace orquil::detail
