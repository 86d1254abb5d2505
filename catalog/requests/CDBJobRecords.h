#pragma once
// Argument records of the asynchronous catalogue requests.

#include "catalog/interface/CDBRecords.h"

#include <array>
#include <cstdint>
#include <string>
#include <vector>

/// A flag of ImportCatalog and ImportCatalogAsync (their second integer option): the pictures the
/// import brings onto local roots are noted, for GetReScanVector, to be read again from their files.
inline constexpr std::int32_t kImportNoteReRead = 4;

/// The identifier translations of a conversion: 20 identifiers, 0 by default; copies are independent.
class CDBConverterIDs {
public:
    virtual ~CDBConverterIDs() = default;
    std::array<std::int64_t, 20> Ids{};
};

/// What an asset-list query asks: its phrases, date ranges and folders, and how to order it.
class CDBAssetListQuery {
public:
    virtual ~CDBAssetListQuery() = default;
    std::vector<CDBQueryPhraseRec> Phrases;
    std::vector<CDBDateRangeRec> DateRanges;
    std::vector<std::int64_t> FolderIds;
    std::uint32_t Flags = 0;
    std::int32_t SortOrder = 0;
    std::vector<std::int64_t> CategoryIds;
    std::vector<std::int64_t> KeywordIds;
    /// The field-set ID of the date the ranges test; 0 for the catalogue date.
    std::int64_t DateFieldId = 0;
    std::vector<std::u16string> Words;
    std::vector<std::int64_t> WordFields;
    bool WordsInFileNames = false;
    std::u16string NamePattern;
    /// The assets that stand for folders (file type 1) are left out unless asked for.
    bool IncludeFolderAssets = false;
};
