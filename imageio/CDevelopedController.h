#pragma once
// Saving developed pictures. A file that an encoder writes is rewritten in place in its own format
// (its first original kept); a file that no encoder writes (a camera RAW file) keeps its bytes and
// gets a JPEG developed version in the hidden "[Developed]" sub-folder of its folder.

#include "imageio/SaverServices.h"

#include <mutex>
#include <string>

/// The developed folder's name: the language bundle's string 17304, else "[Developed]".
std::u16string GetDevelopedFolderName();
/// D/[Developed]/N + ".jpg" for a file that no encoder writes, D/[Developed]/N otherwise.
bool GetDevelopedPath(const SaverEntryPtr& entry, std::u16string& path);
/// GetDevelopedPath of a shortcut's target.
bool GetDevelopedPathOf(const SaverEntryPtr& entry, std::u16string& path);
/// D/[Developed]/N + ".jpg".
void GetDevelopedPathForFile(const std::u16string& path, std::u16string& developedPath);
bool IsDevelopedFolderEntry(const SaverEntryPtr& entry);

class CDevelopedController {
public:
    explicit CDevelopedController(ISaverDataManager* dataManager) : m_dataManager(dataManager) {}

    bool SaveDevelopedResult(const CDIBPtr& developedDIB, const std::u16string& developSettings,
                             const SaverEntryPtr& entry, bool useThumbnailCache, SIZE thumbSize, int largestThumbSize,
                             bool keepMetadata, std::u16string& savedPath, bool suspendNotifications);
    bool WriteDevelopedImage(const SaverEntryPtr& entry, const CDIBPtr& developedDIB, bool keepMetadata,
                             const std::u16string& developSettings, CDIBPtr& writtenDIB, std::u16string& savedPath,
                             bool suspendNotifications);
    bool ReplaceWithDevelopedFile(const SaverEntryPtr& entry, const std::u16string& developedFile);
    int DeleteDevelopedVersion(const SaverEntryPtr& entry, bool useThumbnailCache, bool clearFlag);
    /// The developed version's document, its output profile the one the entry's develop settings
    /// render into; null when the entry has no developed version.
    std::unique_ptr<ISaverDocument> OpenDevelopedVersion(const SaverEntryPtr& entry, bool skipFlagCheck);
    bool HasDevelopedVersion(const SaverEntryPtr& entry, std::u16string& path, bool skipFlagCheck);
    bool HasDevelopedVersion(const SaverEntryPtr& entry, bool skipFlagCheck);
    bool DevelopedFolderExists(const SaverEntryPtr& entry);
    int PrepareDevelopedFolder(const std::u16string& folder, std::u16string& developedFolder, int& created);
    int PrepareDevelopedFolderForFile(const std::u16string& path);
    int PrepareDevelopedFolderForEntry(const SaverEntryPtr& entry);

    /// The first "ZEL_%d" name (0 to 99999) in the temporary folder with no file of that name
    /// and any extension; empty when all are taken.
    static std::u16string FirstFreeTemporaryName();

private:
    ISaverDataManager* m_dataManager;
    std::mutex m_saveLock;
};
