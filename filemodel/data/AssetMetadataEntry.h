/*
 * Lets metadata code work on an asset through two narrow interfaces instead of the asset class
 * itself. Most calls pass straight to the wrapped asset, while the category, keyword,
 * value-setting and notification overrides are implemented elsewhere. The object is a thin view
 * that owns neither the asset nor the data manager.
 */
#pragma once
// An asset as the metadata importer and writer (IMetadataImportEntry) and the maker-note cache
// (IMakerNoteAsset) see it.

#include "filemodel/CAsset.h"
#include "imageio/CMetadataLibWrapper.h"
#include "metadata/CMakerNoteCache.h"

#include <string>

class CDataManager;

class CAssetMetadataEntry final : public IMetadataImportEntry, public IMakerNoteAsset {
public:
    CAssetMetadataEntry(CAsset& asset, CDataManager* dataManager);

    // IMetadataImportEntry
    bool SetMetadataValue(int slot, const MetadataValue& value, int updateMode, int fromProgramFields) override;
    const std::u16string& GetPath() override { return m_path; }
    void FreeMetadataCache() override { m_asset.FreeMetadataCache(); }
    bool IsEmbedPending() override;
    bool IsRAW() override { return m_asset.IsRAW(); }
    bool IsXmpFile() override { return m_asset.IsXmpFile(); }
    bool HasEncoderPlugIn() override { return m_asset.HasEncoderPlugIn(); }
    bool GetImageFormatCode(std::uint32_t& code) override { return m_asset.GetImageFormatCode(code, 0); }
    std::u16string GetXmpSidecarPath() override { return m_asset.GetXmpSidecarPath(); }
    void AssignCategories(std::string_view xmlUtf8) override;
    void AssignKeywords(const std::vector<std::u16string>& paths) override;
    void NotifyChanged() override;

    // IMakerNoteAsset
    bool GetMetadataValue(int slot, MetadataValue& value, int readMode) override
    {
        return m_asset.GetMetadataValue(slot, value, readMode);
    }
    bool IsMetadataScanned() override { return m_asset.IsMetadataScanned(); }

private:
    // Held by reference, so the asset must outlive this object; ImportIntoRecord makes one on the
    // stack for a single import.
    CAsset& m_asset;
    CDataManager* m_dataManager;
    // Kept as a member because GetPath returns a reference, which stays valid as long as this
    // object.
    std::u16string m_path;
};
