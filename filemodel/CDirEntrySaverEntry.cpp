/*
 * Adapts a directory entry to ISaverEntry, so that saver code can query and change it without
 * handling CDirEntry itself. Many queries pass straight to the wrapped entry, while calls that
 * lead to another entry wrap the result again with the same data manager. Changes go either
 * through the entry's asset or through its locked record, where one flag is set, marked, unlocked
 * and then saved.
 */
#include "filemodel/CDirEntrySaverEntry.h"

#include "filemodel/CAsset.h"

#include "filemodel/CDirEntry.h"
#include "imageio/CDevelopedController.h"
#include "imageio/COriginalsController.h"
#include "imageio/SaverPaths.h"
#include "platform/base/FileAttributes.h"

SaverEntryPtr MakeSaverEntry(DirEntryRefCountPtr entry, ISaverDataManager* dataManager)
{
    // The wrapper's methods dereference m_entry unchecked, so a null entry must not be wrapped. A
    // missing parent or shortcut target therefore reaches the caller as nullptr.
    if (entry.IsNull())
        return nullptr;
    return std::make_shared<CDirEntrySaverEntry>(std::move(entry), dataManager);
}

std::u16string CDirEntrySaverEntry::GetPath()
{
    return m_entry->GetPath(false);
}

SaverEntryPtr CDirEntrySaverEntry::GetParent()
{
    return MakeSaverEntry(m_entry->GetParent(false), m_dataManager);
}

std::u16string CDirEntrySaverEntry::GetTitle()
{
    std::u16string title;
    if (m_entry->GetDisplayName(0, title) && !title.empty())
        return title;
    return m_entry->GetName();
}

bool CDirEntrySaverEntry::IsSameEntry(const SaverEntryPtr& other)
{
    // The cast yields null for a null pointer as well as for another implementation, so both fall
    // through to the base comparison.
    if (auto* own = dynamic_cast<CDirEntrySaverEntry*>(other.get()))
        return m_entry->IsSameEntry(own->GetEntry());
    return ISaverEntry::IsSameEntry(other);
}

SaverEntryPtr CDirEntrySaverEntry::GetPrivateStorageFolder()
{
    return MakeSaverEntry(m_entry->GetPrivateStorageFolder(), m_dataManager);
}

bool CDirEntrySaverEntry::IsShortcut()
{
    return m_entry->IsShortcut();
}

SaverEntryPtr CDirEntrySaverEntry::GetShortcutTarget()
{
    return MakeSaverEntry(m_entry->GetShortcutTarget(), m_dataManager);
}

bool CDirEntrySaverEntry::Exists()
{
    return m_entry->Exists(false);
}

bool CDirEntrySaverEntry::IsRawFile()
{
    return m_entry->IsRAW();
}

bool CDirEntrySaverEntry::CanEncode()
{
    return m_entry->HasEncoderPlugIn();
}

bool CDirEntrySaverEntry::IsMediaFile()
{
    return m_entry->IsVideoOrAudio();
}

bool CDirEntrySaverEntry::IsFolder()
{
    return m_entry->IsFolder(0, false, true);
}

bool CDirEntrySaverEntry::IsFileSystemFolder()
{
    return m_entry->HasFolderObject() && m_entry->GetFolderKind() == kFolderFile;
}

bool CDirEntrySaverEntry::IsCatalogued()
{
    return m_entry->GetAssetID(0) != 0;
}

std::u16string CDirEntrySaverEntry::GetDevelopSettings()
{
    AssetPtr asset = m_entry->GetAsset();
    std::u16string text;
    if (asset != nullptr)
        asset->GetDevelopSettings(text, kReadCatalogThenFile, 0);
    return text;
}

int CDirEntrySaverEntry::SetDevelopSettings(const std::u16string& text, void*, int)
{
    AssetPtr asset = m_entry->GetAsset();
    // Without an asset or a successful save the used flag stays untouched and the caller gets 0.
    if (asset == nullptr || !asset->SaveDevelopSettings(text, m_entry, nullptr, false))
        return 0;
    // Settings handed over by the savers are the ones to show.
    if (!asset->HasEncoderPlugIn())
        asset->SetDevelopSettingsUsed(!text.empty(), kUpdateFileFirst);
    return 1;
}

// The field and the bit must name the same column, as DEVELOPED and kFieldDeveloped do, or the
// change is marked against another one.
void CDirEntrySaverEntry::StoreFlag(TriState AssetRecord::*field, std::uint64_t bit, bool value)
{
    AssetRecord* record = m_entry->LockAssetRecord();
    if (record == nullptr)
        return;
    record->*field = ToTri(value);
    record->MarkChanged(bit);
    // The lock spans just the in-memory change; the record is released before SaveRecord runs.
    m_entry->UnlockAssetRecord();
    m_entry->SaveRecord(false, false);
}

int CDirEntrySaverEntry::SetHasOriginal(int value, int mode)
{
    AssetPtr asset = m_entry->GetAsset();
    return asset != nullptr && asset->SetImageEdited(value != 0, mode) ? 1 : 0;
}

bool CDirEntrySaverEntry::GetHasDevelopedVersion()
{
    AssetRecord* record = m_entry->LockAssetRecord();
    if (record == nullptr)
        return false;
    // The flag is copied out while the lock is held, since the record must not be read after the
    // unlock.
    const bool developed = IsTriYes(record->DEVELOPED);
    m_entry->UnlockAssetRecord();
    return developed;
}

void CDirEntrySaverEntry::SetHasDevelopedVersion(bool value)
{
    StoreFlag(&AssetRecord::DEVELOPED, kFieldDeveloped, value);
}

bool CDirEntrySaverEntry::GetMetadataText(int, std::u16string& value)
{
    // Field values by tag come with the metadata values of the asset.
    value.clear();
    return false;
}

int CDirEntrySaverEntry::CreateFolder(const std::u16string& path, bool& alreadyExists)
{
    return m_entry->CreateSubfolder(path, alreadyExists);
}

void CDirEntrySaverEntry::SetHiddenAttribute(bool on, int mode)
{
    // Mode 0 brings the file's own mark into line first, and a failure there leaves the record
    // unchanged. If on is true and the file is already marked, SetHiddenMark is skipped but the
    // record is still stored. Other modes change the record alone.
    if (mode == 0 && HasHiddenMark(GetPath()) != on && !SetHiddenMark(GetPath(), on))
        return;
    StoreFlag(&AssetRecord::ISHIDDEN, kFieldIsHidden, on);
}

bool CDirEntrySaverEntry::IsExcludedFolder()
{
    return m_entry->IsOutsideCatalog(0, true);
}

void CDirEntrySaverEntry::SetExcludedFolder()
{
    m_entry->SetOutsideCatalog(true);
}

std::unique_ptr<ISaverDocument> CDirEntrySaverEntry::OpenImage()
{
    return OpenSaverDocument(GetPath());
}

bool IsOriginalsFolderEntry(const DirEntryRefCountPtr& entry)
{
    // The SaverEntryPtr argument selects the savers' overload, so this does not call itself. The
    // temporary wrapper carries no data manager.
    return !entry.IsNull() && IsOriginalsFolderEntry(MakeSaverEntry(entry, nullptr));
}

bool IsDevelopedFolderEntry(const DirEntryRefCountPtr& entry)
{
    return !entry.IsNull() && IsDevelopedFolderEntry(MakeSaverEntry(entry, nullptr));
}
