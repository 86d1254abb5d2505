#pragma once
// The catalogue's search: the assets of folders, categories and keywords, narrowed by date ranges,
// field-value phrases and words, collected as IDs or as basic asset records. Every test is made on
// the values read from the rows, so no text of a search ever becomes part of an engine expression.

#include "catalog/interface/CDBRecords.h"
#include "catalog/requests/CDBTimestamp.h"
#include "catalog/tables/CDBAssetTable.h"

#include <cstdint>
#include <string>
#include <vector>

/// Flags of a search.
inline constexpr std::uint16_t kSearchSubFolders = 0x0001;
inline constexpr std::uint16_t kSearchSubCategories = 0x0002;
inline constexpr std::uint16_t kSearchWordFields = 0x0010;    ///< words in the listed word fields
inline constexpr std::uint16_t kSearchCategoryNames = 0x0020; ///< words in the asset's category names
inline constexpr std::uint16_t kSearchAllWords = 0x0040;      ///< every word must be found (else any)
inline constexpr std::uint16_t kSearchWholeWords = 0x0080;    ///< words between blanks or tabs, any case
inline constexpr std::uint16_t kSearchNoFolder = 0x0200;      ///< may run over the whole catalogue
inline constexpr std::uint16_t kSearchFolderNames = 0x0800;   ///< words in the asset's folder name
inline constexpr std::uint16_t kSearchAllCategories = 0x0004; ///< every category must hold the asset (else any)
inline constexpr std::uint16_t kSearchUncategorized = 0x0008; ///< assets in no category
inline constexpr std::uint16_t kSearchTagged = 0x1000;
inline constexpr std::uint16_t kSearchUntagged = 0x2000;
inline constexpr std::uint16_t kSearchAllKeywords = 0x4000;     ///< every keyword must be assigned (else any)
inline constexpr std::uint16_t kSearchWithoutKeywords = 0x8000; ///< assets without keywords

/// Phrase operators.
inline constexpr std::int32_t kPhraseEqual = 1, kPhraseNotEqual = 2, kPhraseLess = 3, kPhraseLessOrEqual = 4,
                              kPhraseGreater = 5, kPhraseGreaterOrEqual = 6, kPhraseBetween = 7, kPhraseAnyOf = 8,
                              kPhraseAllOf = 9, kPhraseContains = 10, kPhraseExactlyOneOf = 11;

/// Result kinds of a search.
inline constexpr int kSearchResultIds = 1;
inline constexpr int kSearchResultRecords = 2;

/// The most words and word fields one search uses; more are ignored.
inline constexpr std::size_t kSearchMaxWords = 10;
inline constexpr std::size_t kSearchMaxWordFields = 18;

struct CDBSearchParams {
    std::vector<std::int64_t> FolderIds;
    std::vector<std::int64_t> CategoryIds;
    std::vector<std::int64_t> KeywordIds;
    /// Asset dates in any of these ranges (both ends included; an empty end is open).
    std::vector<CDBDateRangeRec> DateRanges;
    std::string DateColumn = "ZELDATE";
    /// The field-set ID of the date the ranges test; 0 for DateColumn.
    std::int64_t DateFieldId = 0;
    /// Field-value tests, all of which must hold. A phrase names an Asset column ("RATING"), the
    /// column of an extended field ("COL00048"), a field by its field-set ID in decimal ("21") or
    /// the asset type ("AssetTypeID", through the file types joined to it); lookup values are
    /// item IDs.
    std::vector<CDBQueryPhraseRec> Phrases;
    std::vector<std::u16string> Words;
    /// Field-set IDs searched by kSearchWordFields (15 caption, 17 notes, 18 author, 389 label,
    /// 28 keywords, or an extended text or list field).
    std::vector<std::int64_t> WordFields;
    std::uint16_t Flags = 0;
    /// The words are looked for in file names too.
    bool WordsInFileNames = false;
    /// File names that match this pattern ("*" any run, "?" one character, any case); empty for all.
    std::u16string NamePattern;
    /// Folder pseudo-assets (file type 1) are left out unless asked for.
    bool IncludePseudoAssets = false;
};

class CDBSearch {
public:
    explicit CDBSearch(CDBAssetTable& assets) : m_assets(assets) {}

    /// Takes the parameters and where the result goes: kSearchResultIds into ids, kSearchResultRecords
    /// into records (basic fields, keyed by asset ID). 1030 for an unknown kind or a missing output.
    int Init(const CDBSearchParams& params, int resultKind, CDBAssetCollection* records,
             std::vector<std::int64_t>* ids = nullptr);
    /// Runs the search: matching assets in ascending ID order. 1030 when nothing restricts it and
    /// kSearchNoFolder is not set; 1017 for a phrase field the catalogue does not have.
    int DoSearch();

    /// The parameters of the plain listings.
    static CDBSearchParams ForFolder(std::int64_t folderId, bool subFolders);
    static CDBSearchParams ForCategory(std::int64_t categoryId, bool subCategories);

private:
    struct ResolvedPhrase;
    struct ResolvedWordField;
    int Candidates(std::vector<std::int64_t>& ids, bool& restricted);
    int ResolveDateColumn();
    int FileTypesOfAssetTypes(const std::vector<double>& assetTypes, std::vector<double>& fileTypes);
    int StatePasses(std::int64_t assetId, bool& passes);
    int Resolve(std::vector<ResolvedPhrase>& phrases, std::vector<ResolvedWordField>& wordFields);
    int Passes(std::int64_t assetId, const std::vector<ResolvedPhrase>& phrases,
               const std::vector<ResolvedWordField>& wordFields, bool& passes);
    bool PhraseHolds(std::int64_t assetId, const ResolvedPhrase& phrase);
    void CollectTexts(std::int64_t assetId, const std::vector<ResolvedWordField>& wordFields,
                      std::vector<std::u16string>& texts);

    CDBAssetTable& m_assets;
    CDBSearchParams m_params;
    int m_kind = 0;
    CDBAssetCollection* m_records = nullptr;
    std::vector<std::int64_t>* m_ids = nullptr;
    bool m_ready = false;
    std::string m_dateColumn;
};

/// Whether the name matches the pattern: "*" any run, "?" any one character, letters in any case.
bool MatchesNamePattern(const std::u16string& name, const std::u16string& pattern);
