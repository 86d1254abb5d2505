/*
 * Turns saved-search records and the selection in the category tree into search requests. A record
 * passes through up to three steps in a fixed order: general terms, then basic terms when its
 * search type is not 0, then its criteria as phrases. Access to the frame goes through the
 * function members of SavedSearchRunServices, which ForFrame fills and which may be empty, so
 * callers test them before use. BuildTreeSearchRequests reads the named files and adds the tree's
 * own terms, while SavedSearchToRequest converts one record already in memory.
 */
#include "manage/search/SavedSearchRun.h"

#include "browser/IBrowser.h"
#include "browser/UpdateTypes.h"
#include "browser/categories/assign/MetadataValueBlobs.h"
#include "browser/categories/CCategoryTree.h"
#include "browser/categories/CCategoryTreeHolder.h"
#include "manage/search/CSearchPreScanDlg.h"
#include "manage/search/CSearchProperty.h"
#include "filemodel/data/CDataManager.h"
#include "metadata/CMetadataHandler.h"
#include "options/COptions.h"
#include "options/TreeOptions.h"

namespace {

// Runs of backslashes and those at the ends yield no empty names: "\A\\B\" gives "A" and "B", and
// a path of backslashes alone gives an empty list.
std::vector<std::u16string> SplitPath(const std::u16string& path)
{
    std::vector<std::u16string> names;
    std::size_t i = 0;
    while (i < path.size()) {
        const std::size_t start = path.find_first_not_of(u'\\', i);
        if (start == std::u16string::npos)
            break;
        std::size_t end = path.find(u'\\', start);
        if (end == std::u16string::npos)
            end = path.size();
        names.push_back(path.substr(start, end - start));
        i = end;
    }
    return names;
}

// The 64-bit parameter takes field keys, asset types and unsigned 32-bit values alike without
// changing their sign or size.
std::u16string Id(std::int64_t value)
{
    return FormatSearchInt(value);
}

/// A criterion's phrase by the stored kind; false when its values do not make one.
bool CriterionPhrase(const SavedSearchAdvBase& criterion, std::int32_t fieldType, const std::u16string& field,
                     CDBQueryPhraseRec& phrase)
{
    const std::int32_t op = criterion.Operator;
    const bool between = op == kOpBetween;
    // "Between" needs a lower and an upper value, other operators one. Dates, rationals, doubles
    // and plain integers stored with more values have the surplus ignored.
    const std::size_t needed = between ? 2 : 1;
    switch (criterion.ValueKind) {
    case kSavedValueNone: phrase.Set(field, op, {}, nullptr, nullptr); return true;
    case kSavedValueString: {
        const auto& values = static_cast<const SavedSearchString&>(criterion).Values;
        // A string criterion passes on as many values as it holds, but one empty string refuses
        // the whole phrase.
        if (values.empty())
            return false;
        for (const std::u16string& value : values)
            if (value.empty())
                return false;
        phrase.Set(field, op, {}, nullptr, nullptr);
        for (const std::u16string& value : values)
            phrase.AppendValue(value);
        return true;
    }
    case kSavedValueSystemTime: {
        const auto& values = static_cast<const SavedSearchDate&>(criterion).Values;
        if (values.size() < needed)
            return false;
        const CDBTimestamp from(values[0]);
        const CDBTimestamp to = between ? CDBTimestamp(values[1]) : CDBTimestamp();
        phrase.Set(field, op, {}, &from, between ? &to : nullptr);
        return true;
    }
    case kSavedValueRational: {
        const auto& values = static_cast<const SavedSearchRationalValue&>(criterion).Values;
        if (values.size() < needed)
            return false;
        // Checks only the values that will be used, since the division below needs a denominator
        // other than 0. A stored 28/10 is then passed on as the number 2.8.
        for (std::size_t i = 0; i < needed; ++i)
            if (values[i].denominator == 0)
                return false;
        auto text = [](const SavedSearchRational& r) {
            return FormatSearchDouble(static_cast<double>(r.numerator) / static_cast<double>(r.denominator));
        };
        phrase.Set(field, op, text(values[0]), nullptr, nullptr);
        if (between)
            phrase.AppendValue(text(values[1]));
        return true;
    }
    case kSavedValueDouble: {
        const auto& values = static_cast<const SavedSearchDouble&>(criterion).Values;
        if (values.size() < needed)
            return false;
        phrase.Set(field, op, FormatSearchDouble(values[0]), nullptr, nullptr);
        if (between)
            phrase.AppendValue(FormatSearchDouble(values[1]));
        return true;
    }
    case kSavedValueUInt: {
        const auto& values = static_cast<const SavedSearchUInt&>(criterion).Values;
        // For these list fields the values are a set of identifiers, so all of them are appended,
        // whatever the operator, and the count needed for "between" plays no part. They stay
        // unsigned.
        if (fieldType == kFieldTypeSingleLookupList || fieldType == kFieldTypeMultiLookupList ||
            fieldType == kFieldTypeMultiStringList) {
            phrase.Set(field, op, {}, nullptr, nullptr);
            for (std::uint32_t value : values)
                phrase.AppendValue(Id(value));
            return true;
        }
        if (values.size() < needed)
            return false;
        // Plain integers are read as signed, so a stored 0xFFFFFFFF becomes -1.
        const auto first = static_cast<std::int32_t>(values[0]);
        // "Less than" and "at most" on the rating with a bound above 0 have a phrase builder of
        // their own: "at most 3" goes there, while "equals 3" or "at most 0" takes the plain
        // comparison below.
        if (criterion.Tag == kRatingTag && (op == kOpLess || op == kOpAtMost) && first > 0) {
            AddRatingPhrase(phrase, field, op, first);
            return true;
        }
        phrase.Set(field, op, Id(first), nullptr, nullptr);
        if (between)
            phrase.AppendValue(Id(static_cast<std::int32_t>(values[1])));
        return true;
    }
    default: return false;
    }
}

} // namespace

// Walks down from the root one name at a time and gives null as soon as a name has no matching
// child; a partly matching path is never answered with its nearest parent.
const CCategory* FindCategoryByPath(CCategoryTree* tree, const std::u16string& path)
{
    if (!tree)
        return nullptr;
    CBaseCategoryTree::Node* node = tree->GetRoot();
    for (const std::u16string& name : SplitPath(path)) {
        node = tree->FindChild(node, name);
        if (!node)
            return nullptr;
    }
    // A path without names never leaves the root, and the root doesn't count as a category.
    if (node == tree->GetRoot())
        return nullptr;
    return CCategoryTree::GetItem(node);
}

// The reverse of FindCategoryByPath: climbs from the category to the root, putting each parent's
// name in front. For Rome below Italy below Places the text grows from "Rome" to "Italy\Rome" to
// "Places\Italy\Rome". An unknown identifier, or the root's own, gives an empty path.
std::u16string CategoryPathOf(CCategoryTree* tree, std::int64_t categoryId)
{
    if (!tree)
        return {};
    CBaseCategoryTree::Node* node = tree->FindByID(tree->GetRoot(), categoryId, true);
    std::u16string path;
    for (; node && node != tree->GetRoot(); node = node->GetParent())
        path = path.empty() ? tree->GetName(node) : tree->GetName(node) + u"\\" + path;
    return path;
}

// The functions hold plain pointers to the browser and its data manager, so the result must not be
// used after either is gone. Without a browser the lookups still work but answer with 0, -1 or a
// null entry.
SavedSearchRunServices SavedSearchRunServices::ForFrame(IBrowser* browser)
{
    SavedSearchRunServices services;
    CDataManager* data = browser ? browser->GetDataManager() : nullptr;
    services.fieldKey = [data](std::int32_t tag) {
        std::int64_t key = 0;
        // The handler is fetched anew at each call, not captured, so one that appears after the
        // services were made is still found.
        if (CMetadataHandler* handler = data ? data->GetMetadataHandler() : nullptr)
            handler->GetSlotKey(tag, key);
        return key;
    };
    services.fieldType = [data](std::int32_t tag) {
        CMetadataHandler* handler = data ? data->GetMetadataHandler() : nullptr;
        // The field is looked up first, because -1 has to mean "no such field":
        // AddSavedCriteriaPhrases leaves such criteria out.
        return handler && handler->GetField(tag) ? handler->GetFieldType(tag) : -1;
    };
    services.imageAssetType = [data]() -> std::int64_t {
        CCatalogAccess* catalog = data ? data->GetCatalogGateway() : nullptr;
        return catalog ? catalog->GetImageAssetTypeID() : 0;
    };
    services.folderEntry = [data](const std::u16string& path) {
        return data ? data->GetDirEntryFromPathString(path, {}) : DirEntryRefCountPtr();
    };
    services.preScan = [browser](const SearchUpdatedUT& request, bool imagesOnly) {
        CSearchPreScanDlg scan(browser, imagesOnly, request, nullptr);
        scan.Run();
    };
    services.categoryTree = [] {
        return GetCategoryTreeHolder().GetTree(static_cast<CCategoryManager*>(nullptr), false);
    };
    // The options are copied once under their guard; a later change of them doesn't reach services
    // already made.
    if (COptions* options = browser ? browser->GetOptions() : nullptr) {
        auto group = options->GetCategoryTreeOptions();
        auto guard = group.GetGuard();
        if (const CCategoryTreeOptions* values = guard.Lock()) {
            services.categoryMatchAll = values->CategoryTreeMatchAll != 0;
            services.includeSubCategories = values->CategoryTreeIncludeSubCategories != 0;
            services.keywordMatchAll = values->KeywordTreeMatchAll != 0;
        }
    }
    return services;
}

void AddSavedGeneralTerms(const SavedSearchRunServices& services, const SavedSearchState& record,
                          CSingleSearchParam& request)
{
    const DWORD bits = record.QuickFlags;
    // Search type 0 is the quick form. It has no category or folder terms, and callers skip
    // AddSavedBasicTerms for it.
    if (record.SearchType == 0)
        request.filterWord |= kRequestQuickOnly;
    if (bits & kQuickAllWords)
        request.filterWord |= 0x40;
    if (bits & kQuickWholeWords)
        request.filterWord |= 0x80;
    auto key = [&](std::int32_t tag) { return services.fieldKey ? services.fieldKey(tag) : 0; };
    // The choices of where to look mean something only with words to look for, so without words
    // their bits are ignored.
    if (!record.Words.empty()) {
        request.texts.insert(request.texts.end(), record.Words.begin(), record.Words.end());
        // Every choice of field sets 0x10; category names add 0x20 to it and folder names 0x800.
        // Caption, notes and label go into the identifier list, whereas the keyword field has a
        // member of its own.
        if (bits & kQuickCaption) {
            request.identifiers.push_back(key(19));
            request.filterWord |= 0x10;
        }
        if (bits & kQuickKeywords) {
            request.secondQueryValue = key(22);
            request.filterWord |= 0x10;
        }
        if (bits & kQuickNotes) {
            request.identifiers.push_back(key(20));
            request.filterWord |= 0x10;
        }
        if (bits & kQuickCategoryNames)
            request.filterWord |= 0x30;
        if (bits & kQuickFolderNames)
            request.filterWord |= 0x810;
        if (bits & kQuickLabel) {
            request.identifiers.push_back(key(kLabelTag));
            request.filterWord |= 0x10;
        }
    }
    // Assigned outside the test for words, so a record with only a file name still searches, and
    // an empty one clears the text.
    request.queryText = record.FileName;
    // This limit is a phrase on the AssetTypeID column by name, unlike the criteria, whose field
    // is a key written as a number.
    if (bits & kQuickImagesOnly) {
        CDBQueryPhraseRec phrase;
        phrase.Set(u"AssetTypeID", kOpEquals, Id(services.imageAssetType ? services.imageAssetType() : 0), nullptr,
                   nullptr);
        request.phrases.push_back(std::move(phrase));
    }
}

// False means that no category or folder of the request could be found. Callers then drop the
// request, since it would otherwise run without the scope the record asks for.
bool AddSavedBasicTerms(const SavedSearchRunServices& services, const SavedSearchState& record,
                        CSingleSearchParam& request)
{
    if (record.BasicFlags & kBasicSubCategories)
        request.filterWord |= kRequestSubCategories;
    if (record.BasicFlags & kBasicSubFolders)
        request.filterWord |= kRequestSubFolders;
    CCategoryTree* tree = services.categoryTree ? services.categoryTree() : nullptr;
    // Categories are stored as paths, so one renamed or moved since is simply not found. It is
    // left out while the others still count: one match among three is enough for true.
    for (const std::u16string& path : record.CategoryPaths)
        if (!path.empty())
            if (const CCategory* category = FindCategoryByPath(tree, path))
                request.categories.push_back(*category);
    for (const std::u16string& path : record.Folders) {
        if (path.empty() || !services.folderEntry)
            continue;
        DirEntryRefCountPtr entry = services.folderEntry(path);
        if (!entry.IsNull())
            request.scopeEntries.Add(entry);
    }
    return !request.categories.empty() || request.scopeEntries.GetCount() > 0;
}

// Works criterion by criterion: one without a known field, or whose values make no phrase, is left
// out, and the rest still narrow the search.
void AddSavedCriteriaPhrases(const SavedSearchRunServices& services, const SavedSearchState& record,
                             CSingleSearchParam& request)
{
    for (const auto& criterion : record.Criteria) {
        if (criterion->Tag < 0)
            continue;
        const std::int32_t type = services.fieldType ? services.fieldType(criterion->Tag) : -1;
        if (type < 0)
            continue;
        CDBQueryPhraseRec phrase;
        // Phrases name their field by its key in decimal, the same key under which the criterion
        // was stored, not by the tag.
        const std::u16string field = Id(services.fieldKey ? services.fieldKey(criterion->Tag) : 0);
        if (CriterionPhrase(*criterion, type, field, phrase))
            request.phrases.push_back(std::move(phrase));
    }
}

void AddTreeSelectionTerms(const SavedSearchRunServices& services, const TreeSelectionTerms& tree,
                           CSingleSearchParam& request)
{
    auto key = [&](std::int32_t tag) { return Id(services.fieldKey ? services.fieldKey(tag) : 0); };
    // The ratings share one "any of" phrase, so ratings 4 and 5 accept either; a phrase for each
    // would ask for both at once. The labels below work the same way.
    if (!tree.ratings.empty()) {
        CDBQueryPhraseRec phrase;
        phrase.Set(key(kRatingTag), kOpAnyOf, {}, nullptr, nullptr);
        for (std::int32_t rating : tree.ratings)
            phrase.AppendValue(Id(rating));
        request.phrases.push_back(std::move(phrase));
    }
    if (!tree.labels.empty()) {
        CDBQueryPhraseRec phrase;
        phrase.Set(key(kLabelTag), kOpAnyOf, {}, nullptr, nullptr);
        for (const std::u16string& label : tree.labels)
            phrase.AppendValue(label);
        request.phrases.push_back(std::move(phrase));
    }
    if (tree.embedPending) {
        CDBQueryPhraseRec phrase;
        phrase.Set(key(kEmbedPendingTag), kOpEquals, {}, nullptr, nullptr);
        request.phrases.push_back(std::move(phrase));
    }
    // Comes from the tree's option and is added to whatever the record's own BasicFlags asked for;
    // it never takes the flag away.
    if (services.includeSubCategories)
        request.filterWord |= kRequestSubCategories;
    for (CDBQueryPhraseRec& phrase : BuildMetadataValuePhrases(tree.metadataValues, services.categoryMatchAll))
        request.phrases.push_back(std::move(phrase));
    if (tree.tagged)
        request.filterWord |= kRequestTagged;
}

// On false the request already holds the general terms, so the caller must discard it.
// BuildTreeSearchRequests runs the same three steps itself, because it has a pre-scan to fit in;
// keep the two in step.
bool SavedSearchToRequest(const SavedSearchRunServices& services, const SavedSearchState& record,
                          CSingleSearchParam& request)
{
    AddSavedGeneralTerms(services, record, request);
    if (record.SearchType != 0 && !AddSavedBasicTerms(services, record, request))
        return false;
    AddSavedCriteriaPhrases(services, record, request);
    return true;
}

// Appends to the requests without clearing them. The result is true even when names were skipped,
// so only the list shows how many searches there are.
bool BuildTreeSearchRequests(const std::u16string& folder, const SavedSearchRunServices& services,
                             const ISavedSearchFieldKeys* keys, const std::vector<std::u16string>& names,
                             const TreeSelectionTerms& tree, int matchAll, std::vector<CSingleSearchParam>& requests)
{
    // Tells whether the tree's terms already sit in a request of their own. With keywords, a
    // rating and two saved searches there are three requests, and the rating is in the first
    // alone; without categories or keywords there are two, and both carry it.
    bool treeTermsAdded = false;
    if (!tree.categories.empty() || !tree.keywords.empty()) {
        CSingleSearchParam first;
        first.categories = tree.categories;
        first.keywords = tree.keywords;
        if (services.categoryMatchAll)
            first.filterWord |= kRequestAllCategories;
        if (services.includeSubCategories)
            first.filterWord |= kRequestSubCategories;
        if (services.keywordMatchAll)
            first.filterWord |= kRequestAllKeywords;
        AddTreeSelectionTerms(services, tree, first);
        // The tree's own request is always marked 1, whereas the saved searches after it take the
        // caller's matchAll.
        first.intersect = 1;
        requests.push_back(std::move(first));
        treeTermsAdded = true;
    }
    for (const std::u16string& name : names) {
        SavedSearchState record;
        // A file that is gone or is no saved search is passed over, and the other names still run.
        if (!ReadSavedSearchFile(folder, keys, name, record))
            continue;
        CSingleSearchParam request;
        AddSavedGeneralTerms(services, record, request);
        if (record.SearchType != 0 && !AddSavedBasicTerms(services, record, request))
            continue;
        AddSavedCriteriaPhrases(services, record, request);
        // Folders are scanned before the search only for a record that names some and isn't
        // limited to the catalogue.
        if (record.SearchType != 0 && !(record.BasicFlags & kBasicCatalogueOnly) &&
            request.scopeEntries.GetCount() > 0 && services.preScan) {
            SearchUpdatedUT scan;
            scan.m_folders = request.scopeEntries;
            // Keeps the low 16 bits of the filter word. They are taken before the tree's terms are
            // added, so flags set by AddTreeSelectionTerms don't affect the scan.
            scan.m_flags = static_cast<std::uint16_t>(request.filterWord);
            services.preScan(scan, (record.QuickFlags & kQuickImagesOnly) != 0);
        }
        request.intersect = matchAll;
        if (!treeTermsAdded)
            AddTreeSelectionTerms(services, tree, request);
        requests.push_back(std::move(request));
    }
    return true;
}
