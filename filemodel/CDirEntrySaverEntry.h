#pragma once
// A directory entry as the savers see it (ISaverEntry): the savers reach real entries, their
// kind answers and their catalogue record through it.

#include "filemodel/AssetRecord.h"
#include "filemodel/DirEntryRefCountPtr.h"
#include "filemodel/TriState.h"
#include "imageio/SaverServices.h"

/// The saver's view of an entry; null for a null entry.
SaverEntryPtr MakeSaverEntry(DirEntryRefCountPtr entry, ISaverDataManager* dataManager);

/// The folder entry is the originals folder (its name is the originals folder's name).
bool IsOriginalsFolderEntry(const DirEntryRefCountPtr& entry);
/// The folder entry is the developed-images folder.
bool IsDevelopedFolderEntry(const DirEntryRefCountPtr& entry);

class CDirEntrySaverEntry final : public ISaverEntry {
public:
    CDirEntrySaverEntry(DirEntryRefCountPtr entry, ISaverDataManager* dataManager)
        : m_entry(std::move(entry)), m_dataManager(dataManager)
    {
    }

    const DirEntryRefCountPtr& GetEntry() const { return m_entry; }

    std::u16string GetPath() override;
    SaverEntryPtr GetParent() override;
    ISaverDataManager* GetDataManager() override { return m_dataManager; }
    std::u16string GetTitle() override;
    bool IsSameEntry(const SaverEntryPtr& other) override;
    SaverEntryPtr GetPrivateStorageFolder() override;
    bool IsShortcut() override;
    SaverEntryPtr GetShortcutTarget() override;
    bool Exists() override;
    bool IsRawFile() override;
    bool CanEncode() override;
    bool IsMediaFile() override;
    bool IsFolder() override;
    bool IsFileSystemFolder() override;
    bool IsCatalogued() override;
    /// The develop settings of the entry's asset (record, catalogue, then its XMP).
    std::u16string GetDevelopSettings() override;
    /// Stores the text as the asset's develop settings (an empty text removes them).
    int SetDevelopSettings(const std::u16string& text, void* context, int flag) override;
    int SetHasOriginal(int value, int mode) override;
    bool GetHasDevelopedVersion() override;
    void SetHasDevelopedVersion(bool value) override;
    bool GetMetadataText(int field, std::u16string& value) override;
    int CreateFolder(const std::u16string& path, bool& alreadyExists) override;
    void SetHiddenAttribute(bool on, int mode) override;
    bool IsExcludedFolder() override;
    void SetExcludedFolder() override;
    std::unique_ptr<ISaverDocument> OpenImage() override;

private:
    /// Sets a tri-state column of the record and stores it.
    void StoreFlag(TriState AssetRecord::*field, std::uint64_t bit, bool value);

    DirEntryRefCountPtr m_entry;
    ISaverDataManager* m_dataManager;
};
