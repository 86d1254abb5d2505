#pragma once
// The real folders behind a catalogue that holds no assets, for the browse, scan and thumbnail
// benchmarks.

#include "filemodel/CDirEntry.h"
#include "filemodel/browse/BrowseServices.h"
#include "filemodel/roots/CRootDataManager.h"

#include <cstdint>
#include <string>
#include <vector>

namespace orquil::bench {

/// What the catalogue answers when a scan asks about a picture's record.
enum class BenchScanRecords {
    /// The question fails, as without a record.
    Unknown,
    /// Every record is older than its file, so each picture is made anew.
    OutOfDate,
};

/// A catalogue that knows every folder, finds no assets and takes every record written.
class BrowseBenchCatalog final : public browse::IBrowseCatalog {
public:
    explicit BrowseBenchCatalog(BenchScanRecords records) : m_records(records) {}

    int StartAssetQuery(const browse::AssetQuery&, browse::AssetChunkCallback) override
    {
        return browse::kCatalogFailure;
    }
    int StartTextSearch(const std::u16string&, std::int32_t, const std::vector<std::int64_t>&,
                        browse::AssetChunkCallback) override
    {
        return browse::kCatalogFailure;
    }
    int GetCategoryAssets(std::int64_t, std::uint64_t, std::vector<browse::AssetHit>&) override
    {
        return browse::kCatalogFailure;
    }
    int GetTaggedAssets(std::uint64_t, std::vector<browse::AssetHit>&) override { return browse::kCatalogFailure; }
    int GetScanInfo(const DirEntryRefCountPtr&, browse::ScanInfoRequest& request) override
    {
        if (m_records == BenchScanRecords::Unknown)
            return browse::kCatalogFailure;
        request.answer = 0x01; // out of date
        return browse::kCatalogSuccess;
    }
    int UpdateAsset(const DirEntryRefCountPtr&) override { return browse::kCatalogSuccess; }
    std::int64_t GetCatalogFolderID(const DirEntryRefCountPtr&) override { return 1; }

private:
    BenchScanRecords m_records;
};

/// The data manager of the real folders with that catalogue.
class BrowseBenchData final : public CRootDataManager, public browse::IBrowseDataManager {
public:
    explicit BrowseBenchData(BenchScanRecords records) : catalog(records) {}

    DirEntryRefCountPtr GetDirEntryFromPathString(const std::u16string& path, const DirEntryRefCountPtr& hint) override
    {
        return CRootDataManager::GetDirEntryFromPathString(path, hint);
    }
    browse::IBrowseCatalog* GetBrowseCatalog() override { return &catalog; }

    BrowseBenchCatalog catalog;
};

} // namespace orquil::bench
