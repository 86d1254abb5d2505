#pragma once
// The browse requests a scope turns into: which kind of browse a scope needs, the catalogue
// request of an organize or calendar scope (with its condition flags and phrases), and the sort a
// single folder's listing takes. Pure: the option values and the catalogue look-ups come in.

#include "browser/scope/ScopeTypes.h"
#include "filemodel/browse/BrowseParams.h"

#include <cstdint>
#include <functional>
#include <optional>
#include <string>

namespace orquil::scope {

// Condition flags of a catalogue request.
inline constexpr std::uint16_t kQuerySubCategories = 0x0002;
inline constexpr std::uint16_t kQueryAllCategories = 0x0004;
inline constexpr std::uint16_t kQueryUncategorized = 0x0008;
inline constexpr std::uint16_t kQueryEveryImage = 0x0200;
inline constexpr std::uint16_t kQueryOrganizeConditions = 0x0400;
inline constexpr std::uint16_t kQueryTagged = 0x1000;
inline constexpr std::uint16_t kQueryUntagged = 0x2000;
inline constexpr std::uint16_t kQueryAllKeywords = 0x4000;
inline constexpr std::uint16_t kQueryWithoutKeywords = 0x8000;

// Selectors of a catalogue request.
inline constexpr int kSelectorGeneral = 0;
inline constexpr int kSelectorCategory = 1;
inline constexpr int kSelectorTagged = 2;
inline constexpr int kSelectorSearchList = 3;

// Phrase operators.
inline constexpr std::int32_t kPhraseEqual = 1;
inline constexpr std::int32_t kPhraseNotEqual = 2;
inline constexpr std::int32_t kPhraseAnyOf = 8;

// Metadata fields the requests put phrases on.
inline constexpr std::int32_t kRatingField = 21;
inline constexpr std::int32_t kEmbedPendingField = 26;
inline constexpr std::int32_t kLabelField = 31;

/// A category record keeps a custom order of its images.
inline constexpr std::uint32_t kCategoryKeepsCustomOrder = 0x08;

/// The option values a request reads, once.
struct RequestOptions {
    bool includeSubCategories = false;
    bool categoryMatchAll = false;
    bool keywordMatchAll = false;
    /// The file list's filter: -1 none, 0-5 a rating, 6 any rating, 7 tagged, 8 untagged,
    /// 9 uncategorized, 11 no label, 12-16 a label, 17 any label, 18 without keywords.
    std::int32_t viewByRating = -1;
    std::int32_t viewByCategory = -1;
    std::int64_t viewByCategoryId = 0;
    int sortField = -1;
    bool sortReverse = false;
    bool groupArchives = false;
    int groupingField = -1;
    int groupById = 0;
    bool groupReverse = false;
};

/// The catalogue look-ups of a request; a missing function reads as "not found".
struct RequestServices {
    /// The catalogue key of a metadata field.
    std::function<std::optional<std::int64_t>(std::int32_t field)> fieldKey;
    /// The key of the calendar's date field.
    std::function<std::optional<std::int64_t>()> dateFieldKey;
    std::function<std::uint32_t()> imageAssetTypeId;
    /// The name of colour label 1-6 of the current preset (6 is empty).
    std::function<std::u16string(int label)> labelName;
    /// A category's catalogue record.
    std::function<std::optional<CCategory>(std::int64_t id)> findCategory;
    /// The phrases of the organize selection's metadata values.
    std::function<void(const std::vector<ScopeMetadataValue>&, bool matchAll, std::vector<CDBQueryPhraseRec>&)>
        metadataPhrases;
};

/// What the dispatcher does with a scope.
enum class ScopeBrowseKind {
    Catalogue,
    Folders,
    /// Nothing to list: the browse ends at once with WM_APP+2 (0, 0).
    NothingListed,
};

/// A catalogue request is needed for an organize selection, date ranges or a file-list filter;
/// folders are listed only when the scope holds some.
ScopeBrowseKind ChooseScopeBrowse(const ScopeSelection& scope, const RequestOptions& options);

enum class RequestOutcome {
    Start,
    /// Nothing to ask: the browse ends at once with WM_APP+2 (1, 0), an empty result.
    PostEmpty,
};

struct CatalogueRequest {
    RequestOutcome outcome = RequestOutcome::Start;
    orquil::browse::CBrowseParam param;
    /// The request carries a condition: the list shows catalogue results.
    bool catalogueResults = false;
    /// The request is for exactly one category.
    bool categoryOrder = false;
    bool singleItem = false;
    bool customOrderInUse = false;
};

/// The catalogue request of the scope (kind 1): selector, condition flags, categories,
/// keywords, date ranges (with the date field key in queryValue), phrases and search folders.
CatalogueRequest BuildCatalogueRequest(const ScopeSelection& scope, const RequestOptions& options,
                                       const RequestServices& services);

/// The terms of a basic or advanced search (code 30), as the search pane gives them.
struct SearchTerms {
    std::u16string fileNamePattern;
    CDirRefTable folders;
    std::vector<CCategory> categories;
    std::vector<CCalendarDateRange> dateRanges;
    std::vector<CDBQueryPhraseRec> phrases;
    std::vector<std::u16string> words;
    /// The catalogue keys of the fields the words are looked for in.
    std::vector<std::int64_t> wordFields;
    std::int64_t keywordField = 0;
    std::uint16_t flags = 0;
};

// Search flags of the catalogue's search.
inline constexpr std::uint16_t kSearchWordFields = 0x0010;
inline constexpr std::uint16_t kSearchCategoryNames = 0x0020;
inline constexpr std::uint16_t kSearchAllWords = 0x0040;
inline constexpr std::uint16_t kSearchWholeCatalogue = 0x0200;
inline constexpr std::uint16_t kSearchFolderNames = 0x0800;

// Field groups of the quick search box's option ("SimpleSearch").
inline constexpr std::int32_t kQuickSearchNames = 0x1;
inline constexpr std::int32_t kQuickSearchTexts = 0x4;
inline constexpr std::int32_t kQuickSearchCategories = 0x8;

// Metadata fields the quick search box looks in.
inline constexpr std::int32_t kCaptionField = 19;
inline constexpr std::int32_t kNotesField = 20;
inline constexpr std::int32_t kKeywordsField = 22;

/// The search request of code 30 (kind 3, general selector); nothing when the date field key
/// cannot be found.
std::optional<orquil::browse::CBrowseParam> BuildSearchRequest(const SearchTerms& terms, const RequestOptions& options,
                                                               const RequestServices& services);
/// The quick search of code 31: the text's words, every one of which must be found, in the field
/// groups the option names, over the whole catalogue. Nothing for a text without words.
std::optional<orquil::browse::CBrowseParam> BuildQuickSearchRequest(const std::u16string& text, std::int32_t option,
                                                                    const RequestOptions& options,
                                                                    const RequestServices& services);
/// The search-list request (selector 3) of checked saved searches; nothing when the date field
/// key cannot be found or the list is empty.
std::optional<orquil::browse::CBrowseParam>
BuildSearchListRequest(const std::vector<orquil::browse::CSingleSearchParam>& searches, const RequestOptions& options,
                       const RequestServices& services);

/// What a single folder remembers and keeps.
struct FolderSortState {
    /// The folder's remembered sort; field -1 when it has none.
    int rememberedField = -1;
    int rememberedDirection = 0;
    bool keepsCustomOrder = false;
};

/// The sort of a single folder's listing.
struct FolderSortDecision {
    int requestField = -1;
    bool requestReverse = false;
    bool customOrder = false;
    bool customOrderInUse = false;
    /// Set when the file list's sort field / direction change to the folder's.
    std::optional<int> fileListSortField;
    std::optional<bool> fileListSortReverse;
    /// Set when the folder is to remember the request's sort.
    bool storeSort = false;
};

inline constexpr int kCustomOrderField = 2;

FolderSortDecision DecideFolderSort(const FolderSortState& folder, bool rememberFolderSort, bool keepOrder,
                                    int currentSortField, bool currentSortReverse);

/// A query phrase on a field named by its 64-bit catalogue key.
CDBQueryPhraseRec MakeFieldPhrase(std::int64_t key, std::int32_t op);

} // namespace orquil::scope
