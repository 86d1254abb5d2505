#pragma once
// Records that asset reads, scan checks and the orphan check hand between callers and the
// catalogue: the basic form of an asset, a scan-check request and one orphan found.

#include "catalog/interface/CDBAssetRec.h"

#include <cstdint>
#include <string>
#include <vector>

/// An asset's basic fields (identifier, name, folder, sort order, stamp) with its folder path and the
/// presence of categories, keywords and values of the fields asked about.
class CDBAssetBasicRec : public CDBAssetRec {
public:
    std::u16string FolderPath; ///< below the folder root, "a/b/"
    std::int32_t CategoryFlag = 0;
    std::int32_t KeywordFlag = 0;
    std::int32_t FieldValueFlag = 0; ///< 1 when any of the asked fields holds a value
    std::u16string Text;             ///< the caption
};

/// What a scan check asks of the catalogue for a batch of records; each record's ScanStatus gets the
/// answer bits (see the kScan... bits of the asset table).
class CDBScanInfoRequest {
public:
    virtual ~CDBScanInfoRequest() = default;
    std::vector<CDBAssetRec*> Records;
    std::uint64_t FieldMask = 0;
    std::vector<std::int64_t> FieldIds;
    bool ThumbnailsOn = true;
    bool PreviewAllowed = false;
    bool MetadataOption = false;
    bool MetadataMode = false;
    std::int32_t BoxWidth = 0;
    std::int32_t BoxHeight = 0;
    std::int32_t ColourTransform = 0;
    bool Rotate = false;
};

/// A catalogued asset whose file was not found.
class CDBOrphanAssetCheckRec {
public:
    virtual ~CDBOrphanAssetCheckRec() = default;
    std::int64_t ASSET_ID = 0;
    std::u16string Path;         ///< where the catalogue expected the file
    std::int64_t FOLDER_ID = 0;
    std::int32_t FolderMissing = 0; ///< 1 when the file's folder is missing too
};
