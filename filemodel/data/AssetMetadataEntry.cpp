/*
 * Connects one asset to the metadata code and the application. Values and the pending state go
 * straight to the asset, while categories, keywords and change notices need the data manager to
 * find the entry by the path taken at construction. The data manager's own methods pass embedded
 * categories and keywords on to application callbacks, which may be unset.
 */
#include "filemodel/data/AssetMetadataEntry.h"

#include "filemodel/CDirEntry.h"
#include "filemodel/DirEntryMetadataView.h"
#include "filemodel/data/CDataManager.h"
#include "filemodel/data/DataCallbacks.h"

CAssetMetadataEntry::CAssetMetadataEntry(CAsset& asset, CDataManager* dataManager)
    : m_asset(asset), m_dataManager(dataManager), m_path(asset.GetPath())
{
}

bool CAssetMetadataEntry::SetMetadataValue(int slot, const MetadataValue& value, int updateMode, int fromProgramFields)
{
    // The handler notes a tagged flag as changed; values from the file's program fields change
    // quietly, as they are what the file already holds.
    CMetadataHandler* handler = m_dataManager ? m_dataManager->GetMetadataHandler() : nullptr;
    // The handler travels as an integer, which is 0 when there is no data manager.
    return m_asset.SetMetadataValue(slot, value, updateMode, reinterpret_cast<std::intptr_t>(handler),
                                    fromProgramFields);
}

bool CAssetMetadataEntry::IsEmbedPending()
{
    bool pending = false;
    // A failed query reads as not pending.
    return m_asset.IsEmbedPending(pending, 0) && pending;
}

void CAssetMetadataEntry::AssignCategories(std::string_view xmlUtf8)
{
    if (m_dataManager != nullptr)
        HandOverEmbeddedCategories(m_dataManager->GetDirEntryFromPath(m_path, {}), xmlUtf8);
}

void CAssetMetadataEntry::AssignKeywords(const std::vector<std::u16string>& paths)
{
    if (m_dataManager != nullptr)
        HandOverEmbeddedKeywords(m_dataManager->GetDirEntryFromPath(m_path, {}), paths);
}

void CDataManager::OnEmbeddedCategories(const DirEntryRefCountPtr& entry, std::string_view xmlUtf8)
{
    const auto& app = GetDataManagerAppCallbacks();
    if (entry.IsNull() || app.AssignCategoriesFromXml == nullptr)
        return;
    // A string view need not end in a zero, but the callback takes a C string, so a terminated
    // copy is made. It lives only until the callback returns.
    const std::string text(xmlUtf8);
    app.AssignCategoriesFromXml(&entry, text.c_str());
}

void CDataManager::OnEmbeddedKeywords(const DirEntryRefCountPtr& entry, const std::vector<std::u16string>& paths)
{
    const auto& app = GetDataManagerAppCallbacks();
    if (!entry.IsNull() && app.AssignKeywords != nullptr)
        app.AssignKeywords(&entry, &paths);
}

void CAssetMetadataEntry::NotifyChanged()
{
    const auto& app = GetDataManagerAppCallbacks();
    if (m_dataManager == nullptr || app.PostEntryUpdated == nullptr)
        return;
    // The callback gets the address of this local reference, so it must copy the reference if it
    // needs the entry after returning.
    const DirEntryRefCountPtr entry = m_dataManager->GetDirEntryFromPath(m_path, {});
    if (!entry.IsNull())
        app.PostEntryUpdated(&entry);
}
