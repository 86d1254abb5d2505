#pragma once
// The category and keyword requests of the catalogue gateway, as the tree managers use them.
// CCatalogAccess serves them through the catalogue request manager; each answers true only when
// the catalogue answered with success.

#include "metadata/CCategory.h"
#include "metadata/MetadataIDTextBuilder.h"

#include <cstdint>
#include <string>
#include <vector>

/// One asset looked up (or added) by its folder, name and file type.
struct AssetNameRecord {
    std::int64_t folderId = 0;
    std::u16string name;
    std::int64_t fileTypeId = 0;
    std::int64_t assetId = 0;
    bool added = false;
};

/// A category root: its name, icon and top category.
struct CategoryRootRecord {
    std::int64_t rootId = 0;
    std::u16string name;
    std::uint32_t icon = 0;
};

class ITreeCatalog {
public:
    virtual ~ITreeCatalog() = default;

    /// Finds each asset, adding the missing ones when add is set; fills assetId and added.
    virtual bool GetAssetIDList(std::vector<AssetNameRecord>& records, bool add) = 0;

    // Keywords; the operations marked so set embed pending on the keyword's assets first.
    virtual bool AddKeyword(std::int64_t parentId, const std::u16string& name, std::int64_t& newId) = 0;
    virtual bool GetKeywordInfo(std::int64_t id, KeywordRecord& record) = 0;
    virtual bool EditKeyword(const KeywordRecord& record, bool setEmbedPending) = 0;
    virtual bool DeleteKeyword(std::int64_t id, int flag) = 0;
    virtual bool MoveKeywordTree(std::int64_t id, std::int64_t newParentId) = 0;
    virtual bool CopyKeywordTree(std::int64_t id, std::int64_t newParentId, std::int64_t& newId) = 0;
    virtual bool MergeKeywords(std::int64_t id, std::int64_t targetId) = 0;
    virtual bool GetKeywordRootRecList(std::vector<KeywordRecord>& roots) = 0;
    /// The keyword and every keyword below it (depth -1: all levels), parents first.
    virtual bool GetKeywordTree(std::int64_t id, int depth, std::vector<KeywordRecord>& tree) = 0;
    virtual bool AddAssetsToKeywords(const std::vector<std::int64_t>& keywordIds,
                                     const std::vector<std::int64_t>& assetIds, bool noFlag) = 0;
    virtual bool RemoveAssetsFromKeyword(std::int64_t keywordId, const std::vector<std::int64_t>& assetIds) = 0;
    virtual bool RemoveAssetsKeywords(const std::vector<std::int64_t>& assetIds, bool noFlag) = 0;
    virtual bool GetKeywordStatusList(const std::vector<std::int64_t>& assetIds, std::vector<MetadataIDEntry>& list) = 0;

    // Categories.
    virtual bool GetCategoryRootList(std::vector<CategoryRootRecord>& roots) = 0;
    virtual bool AddCategoryRoot(const std::u16string& name, std::uint32_t icon, bool createTop,
                                 std::int64_t& rootId, std::int64_t& topCategoryId) = 0;
    virtual bool EditCategoryRoot(const CategoryRootRecord& root, bool setEmbedPending) = 0;
    virtual bool DeleteCategoryRoot(std::int64_t rootId) = 0;
    virtual bool GetCategoryIDByRootID(std::int64_t rootId, std::int64_t& topCategoryId) = 0;
    virtual bool GetCategoryTree(std::int64_t rootId, std::int64_t categoryId, int depth,
                                 std::vector<CategoryRecord>& tree) = 0;
    virtual bool AddCategory(std::int64_t rootId, std::int64_t parentId, const std::u16string& name,
                             std::int64_t& newId) = 0;
    virtual bool GetCategoryInfo(std::int64_t id, CategoryRecord& record) = 0;
    virtual bool EditCategory(const CategoryRecord& record, bool setEmbedPending) = 0;
    virtual bool DeleteCategory(std::int64_t id, int flag) = 0;
    virtual bool MoveCategoryTree(std::int64_t id, std::int64_t rootId, std::int64_t newParentId,
                                  std::int64_t newTopId) = 0;
    virtual bool CopyCategoryTree(std::int64_t id, std::int64_t rootId, std::int64_t newParentId, std::int64_t newTopId,
                                  std::int64_t& newId) = 0;
    virtual bool MergeCategories(std::int64_t id, std::int64_t targetId) = 0;
    virtual bool AddAssetsToCategory(std::int64_t categoryId, const std::vector<std::int64_t>& assetIds,
                                     bool setEmbedPending) = 0;
    virtual bool RemoveAssetsFromCategory(std::int64_t categoryId, const std::vector<std::int64_t>& assetIds) = 0;
    virtual bool UncategorizeAssets(const std::vector<std::int64_t>& assetIds, bool noFlag) = 0;
    virtual bool GetCategoryStatusList(const std::vector<std::int64_t>& assetIds,
                                       std::vector<MetadataIDEntry>& list) = 0;
};
