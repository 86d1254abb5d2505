#pragma once
// The catalogue as browses and scans use it, over the data manager's catalogue gateway: listings
// answer the catalogued files as entries' paths, scans compare an entry with its row and write it.

#include "filemodel/browse/BrowseServices.h"

#include <cstdint>
#include <vector>

class CDataManager;

class CBrowseCatalogAdapter final : public orquil::browse::IBrowseCatalog {
public:
    explicit CBrowseCatalogAdapter(CDataManager& dataManager) : m_dataManager(dataManager) {}

    /// Runs the query at once; the one chunk (marked last) reaches the call-back before the
    /// answer. Folders, date ranges, categories, keywords, phrases, words, the file-name pattern
    /// and the condition flags all narrow the result.
    int StartAssetQuery(const orquil::browse::AssetQuery& query, orquil::browse::AssetChunkCallback callback) override;
    /// Words searched in the catalogue's full-text index, within the field sets given.
    int StartTextSearch(const std::u16string& text, std::int32_t option, const std::vector<std::int64_t>& fieldSetIds,
                        orquil::browse::AssetChunkCallback callback) override;
    int GetCategoryAssets(std::int64_t categoryId, std::uint64_t fieldMask,
                          std::vector<orquil::browse::AssetHit>& out) override;
    int GetTaggedAssets(std::uint64_t fieldMask, std::vector<orquil::browse::AssetHit>& out) override;
    int GetScanInfo(const DirEntryRefCountPtr& entry, orquil::browse::ScanInfoRequest& request) override;
    int UpdateAsset(const DirEntryRefCountPtr& entry) override;
    int UpdateAssets(const std::vector<DirEntryRefCountPtr>& entries) override;
    std::int64_t GetCatalogFolderID(const DirEntryRefCountPtr& folder) override;
    /// Reads the fields again entry by entry (the gateway has no batch read of asset records).
    int RefreshAssetRecords(const CDirRefTable& entries, std::uint64_t fieldMask,
                            const std::vector<std::int64_t>& fieldSetIds) override;
    /// Has the pool open the thread's own connection to the catalogue.
    void PrepareForThread() override;

private:
    /// The hits of catalogued assets whose files the roots manager can place; others are left out.
    void HitsOf(const std::vector<std::int64_t>& assetIds, std::vector<orquil::browse::AssetHit>& out);
    /// The same for the assets whose entries are of one of the asset types (image, media, archive).
    void HitsOfAssetTypes(const std::vector<std::int64_t>& assetIds, const std::vector<std::int64_t>& assetTypes,
                          std::vector<orquil::browse::AssetHit>& out);

    CDataManager& m_dataManager;
};
