#pragma once
// Turning saved searches into search requests: the category tree runs the checked saved searches
// with its own checked items through these, and hands the requests to the frame.

#include "manage/search/SavedSearch.h"
#include "filemodel/CMetadataValueNode.h"
#include "filemodel/browse/BrowseParams.h"

#include <functional>
#include <string>
#include <vector>

class CCategoryTree;
using orquil::browse::CSingleSearchParam;
class IBrowser;
class SearchUpdatedUT;

/// Request flags a saved search and the tree's items set.
inline constexpr std::int64_t kRequestSubFolders = 0x1;
inline constexpr std::int64_t kRequestSubCategories = 0x2;
inline constexpr std::int64_t kRequestAllCategories = 0x4;
inline constexpr std::int64_t kRequestQuickOnly = 0x200;
inline constexpr std::int64_t kRequestTagged = 0x1000;
inline constexpr std::int64_t kRequestAllKeywords = 0x4000;
inline constexpr std::int32_t kEmbedPendingTag = 26;
inline constexpr std::int32_t kLabelTag = 31;

/// The category item a path of names joined by "\" names (runs of "\" count as one, names
/// compare without case); null for an empty path or a name not found.
const CCategory* FindCategoryByPath(CCategoryTree* tree, const std::u16string& path);
/// The path of names from the top of the tree to the category; empty when the tree lacks it.
std::u16string CategoryPathOf(CCategoryTree* tree, std::int64_t categoryId);

/// What a conversion needs of the frame: field keys and fields, the image asset type, the folder
/// entries, the category tree. The frame's own services by default; tests give their own.
struct SavedSearchRunServices {
    std::function<std::int64_t(std::int32_t tag)> fieldKey;
    /// The field's value type; -1 for a tag without a field.
    std::function<std::int32_t(std::int32_t tag)> fieldType;
    std::function<std::int64_t()> imageAssetType;
    std::function<DirEntryRefCountPtr(const std::u16string& path)> folderEntry;
    std::function<CCategoryTree*()> categoryTree;
    /// Runs the pre-scan of the request's folders before a full search over them.
    std::function<void(const SearchUpdatedUT& request, bool imagesOnly)> preScan;
    /// The category tree's options: match all categories, include sub-categories, match all keywords.
    bool categoryMatchAll = false;
    bool includeSubCategories = false;
    bool keywordMatchAll = false;

    static SavedSearchRunServices ForFrame(IBrowser* browser);
};

/// The items checked in the category tree besides the saved searches.
struct TreeSelectionTerms {
    std::vector<CCategory> categories;
    std::vector<CKeyword> keywords;
    std::vector<std::int32_t> ratings;
    std::vector<std::u16string> labels;
    /// The checked metadata value rows; their phrases follow the category match-all option.
    std::vector<CMetadataValueNode> metadataValues;
    bool tagged = false;
    bool embedPending = false;
};

void AddSavedGeneralTerms(const SavedSearchRunServices& services, const SavedSearchState& record,
                          CSingleSearchParam& request);
/// False when the request is left with neither categories nor folders.
bool AddSavedBasicTerms(const SavedSearchRunServices& services, const SavedSearchState& record,
                        CSingleSearchParam& request);
void AddSavedCriteriaPhrases(const SavedSearchRunServices& services, const SavedSearchState& record,
                             CSingleSearchParam& request);
void AddTreeSelectionTerms(const SavedSearchRunServices& services, const TreeSelectionTerms& tree,
                           CSingleSearchParam& request);
/// The three steps for one record; false when a full search resolves no category or folder.
bool SavedSearchToRequest(const SavedSearchRunServices& services, const SavedSearchState& record,
                          CSingleSearchParam& request);
/// One request for the tree's categories and keywords (when any are checked), then one per
/// checked saved search that reads and resolves; matchAll is the tree's saved-search match option.
bool BuildTreeSearchRequests(const std::u16string& folder, const SavedSearchRunServices& services,
                             const ISavedSearchFieldKeys* keys, const std::vector<std::u16string>& names,
                             const TreeSelectionTerms& tree, int matchAll, std::vector<CSingleSearchParam>& requests);
