#pragma once
// The savers' data manager on the file system alone, until the catalogue-backed data manager is
// installed: entries are paths, develop settings are kept as XMP (and cached in memory), the
// flags of assets live in memory, and file operations work directly on the disk. Folders are
// hidden with the "user.hidden" extended attribute, since the originals and developed folders
// keep their fixed names.

#include "imageio/SaverServices.h"
#include "platform/base/FileAttributes.h"

#include <map>
#include <memory>
#include <mutex>
#include <set>
#include <string>

class CFileSystemDataManager : public ISaverDataManager {
public:
    CFileSystemDataManager();
    ~CFileSystemDataManager() override;

    SaverEntryPtr GetDirEntryFromPath(const std::u16string& path) override;
    int ListFolderByPath(const std::u16string& path, std::vector<SaverEntryPtr>& entries) override;
    ISaverCallbacks& Callbacks() override { return *m_callbacks; }

    /// Replaces the application call-backs (null restores the defaults).
    void SetCallbacks(std::unique_ptr<ISaverCallbacks> callbacks);

    // Asset state, kept per path.
    std::u16string GetDevelopSettings(const std::u16string& path);
    void SetDevelopSettings(const std::u16string& path, const std::u16string& text);
    bool GetFlag(const std::u16string& path, int flag);
    void SetFlag(const std::u16string& path, int flag, bool value);
    bool GetMetadataText(const std::u16string& path, int field, std::u16string& value);
    void SetMetadataText(const std::u16string& path, int field, const std::u16string& value);
    /// Lets a test or a caller make SetDevelopSettings fail for a path.
    void FailDevelopSettingsFor(const std::u16string& path) { m_failSettings.insert(path); }
    bool DevelopSettingsFail(const std::u16string& path) const { return m_failSettings.contains(path); }

    enum Flag { HasOriginalFlag = 1, HasDevelopedFlag = 2, ExcludedFlag = 4 };

private:
    std::unique_ptr<ISaverCallbacks> m_callbacks;
    std::mutex m_stateLock;
    std::map<std::u16string, std::u16string> m_developSettings;
    std::map<std::u16string, int> m_flags;
    std::map<std::pair<std::u16string, int>, std::u16string> m_metadataTexts;
    std::set<std::u16string> m_failSettings;
};

/// A decoder of the RAW plug-in takes the file, or, while no decoder knows its extension, the
/// extension is one of the common camera RAW extensions.
bool IsRawFileByExtension(const std::u16string& path);
/// An image encoder (other than the RAW decoder's library) writes the file's extension, and the file
/// is no camera RAW file (those are never written over).
bool CanEncodeFile(const std::u16string& path);

/// Develop settings kept as XMP: a writable file's in the sidecar of its kept original, any
/// other file's in the file or its own sidecar. An empty text removes them; false when they
/// could not be stored.
bool StoreDevelopSettingsInXmp(const std::u16string& path, const std::u16string& text);
/// The edited flag in the kept original's sidecar, when that sidecar exists.
bool StoreEditedFlagInXmp(const std::u16string& path, bool edited);
/// The settings stored by StoreDevelopSettingsInXmp; empty when there are none.
std::u16string ReadDevelopSettingsFromXmp(const std::u16string& path);
