/*
 * Turns the current scope, the view options or a search into the parameter block for a catalogue
 * query, and decides the sort for a folder. ChooseScopeBrowse picks between catalogue, folders and
 * nothing; BuildCatalogueRequest then layers the scope's criteria and the view filters onto one
 * CBrowseParam, where later steps may override the selector chosen earlier, so their order
 * matters. The three search builders start from NewSearchParam and return nullopt when no request
 * can be made. Nothing is kept between calls: catalogue lookups come through RequestServices,
 * whose callbacks may be unset.
 */
#include "browser/scope/ScopeRequests.h"

#include <charconv>

namespace orquil::scope {

namespace {

using orquil::browse::CBrowseParam;

// Phrase values and field keys travel as text, so numbers are formatted here in one fixed way.
std::u16string DecimalText(std::int64_t value)
{
    // C-locale digits, whatever the user's locale.
    char digits[24];
    // The longest 64-bit value, -9223372036854775808, takes 20 characters, so 24 suffice. to_chars
    // writes no terminator; the returned end pointer marks the length.
    const auto end = std::to_chars(digits, digits + sizeof digits, value).ptr;
    return std::u16string(digits, end);
}

bool HasSelectedOrganize(const ScopeSelection& scope)
{
    return scope.HasMode(kModeOrganize) && scope.HasOrganizeSelection();
}

bool HasDateRanges(const ScopeSelection& scope)
{
    return scope.HasMode(kModeCalendar) && !scope.dateRanges.empty();
}

// An unset callback and an unknown field give the same answer, and callers then leave their phrase
// out.
std::optional<std::int64_t> KeyOf(const RequestServices& services, std::int32_t field)
{
    return services.fieldKey ? services.fieldKey(field) : std::nullopt;
}

std::u16string LabelName(const RequestServices& services, int label)
{
    return services.labelName ? services.labelName(label) : std::u16string();
}

// Without a rating key nothing is added. If the rating was the only criterion,
// BuildCatalogueRequest then finds none and ends with PostEmpty instead of listing everything.
void AddRatingPhrase(CBrowseParam& param, const RequestServices& services, const std::vector<std::int32_t>& ratings)
{
    const std::optional<std::int64_t> key = KeyOf(services, kRatingField);
    if (!key)
        return;
    CDBQueryPhraseRec phrase = MakeFieldPhrase(*key, kPhraseAnyOf);
    for (std::int32_t rating : ratings)
        phrase.AppendValue(DecimalText(rating));
    param.phrases.push_back(std::move(phrase));
}

void AddLabelPhrase(CBrowseParam& param, const RequestServices& services, std::int32_t op,
                    const std::vector<std::u16string>& names)
{
    const std::optional<std::int64_t> key = KeyOf(services, kLabelField);
    if (!key)
        return;
    CDBQueryPhraseRec phrase = MakeFieldPhrase(*key, op);
    // An empty name is a value of its own (images without a label): AppendValue would skip it.
    for (std::size_t i = 0; i < names.size(); ++i) {
        if (i > 0)
            phrase.Values += CDBQueryPhraseRec::kValueSeparator;
        phrase.Values += names[i];
    }
    param.phrases.push_back(std::move(phrase));
}

// The kind, selector and sort settings do not count, since they are filled in even for an empty
// request. A field added to CBrowseParam as a criterion must be added here too, or a request with
// only that field is taken for empty.
bool HasNoCriterion(const CBrowseParam& param)
{
    return param.scopeEntries.GetCount() == 0 && param.categories.empty() && param.keywords.empty() &&
           param.dateRanges.empty() && param.phrases.empty() && param.activities.empty() && param.texts.empty() &&
           param.queryText.empty() && param.searchText.empty() && param.filterWord == 0;
}

void FillSortAndGrouping(CBrowseParam& param, const RequestOptions& options)
{
    // Slot 5 is not set here; BuildCatalogueRequest sets it to 1 for a category in custom order.
    auto& values = param.fieldSelection.requestValues;
    values[2] = options.sortField;
    values[3] = options.sortReverse ? 1 : 0;
    values[7] = options.groupingField;
    values[6] = options.groupById;
    values[8] = options.groupReverse ? 1 : 0;
    param.imageOption = 1;
    param.allEntries = 0;
    param.folderTestOption = options.groupArchives ? 1 : 0;
}

} // namespace

// Starts a phrase with no values. Callers append theirs afterwards, except for the embed-pending
// condition, which uses the phrase as it is and so compares with an empty value.
CDBQueryPhraseRec MakeFieldPhrase(std::int64_t key, std::int32_t op)
{
    CDBQueryPhraseRec phrase;
    phrase.Set(DecimalText(key), op, std::u16string(), nullptr, nullptr);
    return phrase;
}

// Catalogue criteria go first: with a folder and a category both selected and both modes on, the
// answer is Catalogue, and BuildCatalogueRequest adds the folder as a restriction. An active
// rating or category view filter (not -1) also needs the catalogue, even in a plain folder scope.
ScopeBrowseKind ChooseScopeBrowse(const ScopeSelection& scope, const RequestOptions& options)
{
    if (HasSelectedOrganize(scope) || HasDateRanges(scope) || options.viewByRating != -1 ||
        options.viewByCategory != -1)
        return ScopeBrowseKind::Catalogue;
    if (scope.HasMode(kModeFolders) && scope.folders.GetCount() > 0)
        return ScopeBrowseKind::Folders;
    return ScopeBrowseKind::NothingListed;
}

CatalogueRequest BuildCatalogueRequest(const ScopeSelection& scope, const RequestOptions& options,
                                       const RequestServices& services)
{
    CatalogueRequest request;
    CBrowseParam& param = request.param;
    param.kind = orquil::browse::kBrowseCatalog;
    param.subKind = kSelectorGeneral;
    FillSortAndGrouping(param, options);
    // A reference into the request, so flags set below are already in place at each return.
    std::uint16_t& flags = param.filterWord;
    const DWORD organize = scope.organizeFlags;
    const bool organizeMode = scope.HasMode(kModeOrganize);
    const bool selects = scope.HasOrganizeSelection();

    if (organizeMode) {
        // The special conditions exclude one another and the first match wins: with both the
        // uncategorized and the no-keywords bit set, only uncategorized takes effect in this
        // chain.
        if (organize & kOrganizeUncategorized) {
            flags |= kQueryOrganizeConditions | kQueryUncategorized;
        } else if (organize & kOrganizeNoKeywords) {
            flags |= kQueryWithoutKeywords | kQueryOrganizeConditions;
        } else if (organize & kOrganizeImageWell) {
            flags |= kQueryEveryImage;
            CDBQueryPhraseRec phrase;
            // Without the callback the type is 0; the phrase is added all the same and counts as a
            // criterion.
            const std::uint32_t type = services.imageAssetTypeId ? services.imageAssetTypeId() : 0;
            phrase.Set(u"AssetTypeID", kPhraseEqual, DecimalText(type), nullptr, nullptr);
            param.phrases.push_back(std::move(phrase));
        } else if (organize & kOrganizeMetadata) {
            if (services.metadataPhrases)
                services.metadataPhrases(scope.metadataValues, options.categoryMatchAll, param.phrases);
            if (options.includeSubCategories)
                flags |= kQuerySubCategories;
        } else if (selects) {
            // Including subcategories keeps the general selector and sets a flag. Otherwise the
            // category selector is chosen for now, and several later steps turn it back to
            // general.
            if (options.includeSubCategories)
                flags |= kQuerySubCategories;
            else
                param.subKind = kSelectorCategory;
            if (options.categoryMatchAll)
                flags |= kQueryAllCategories;
        }
    }
    // Tested without regard to the organize mode. It replaces a category selector set just above.
    if (organize & kOrganizeTagged) {
        flags |= kQueryTagged;
        param.subKind = kSelectorTagged;
    }
    if (!(organize & kOrganizeUncategorized) && selects && organizeMode) {
        // The category and tagged selectors each stand for a single condition. Two categories, or
        // one category together with tagged, need the general selector, which combines them.
        if (scope.categories.size() > 1 || (scope.categories.size() == 1 && param.subKind == kSelectorTagged))
            param.subKind = kSelectorGeneral;
        flags |= kQueryOrganizeConditions;
        for (const CCategory& category : scope.categories)
            param.categories.push_back(category);
    }
    if (HasDateRanges(scope)) {
        // A date range needs the general selector even if no date key turns up and the request
        // ends early.
        param.subKind = kSelectorGeneral;
        const std::optional<std::int64_t> key = services.dateFieldKey ? services.dateFieldKey() : std::nullopt;
        if (!key) {
            // The list was emptied for this request: it must end showing that, not stay stale.
            request.outcome = RequestOutcome::PostEmpty;
            return request;
        }
        // The ranges do not name the field they apply to; its key goes here, narrowed to 32 bits.
        param.queryValue = static_cast<std::int32_t>(*key);
        flags |= kQueryOrganizeConditions;
        for (const CCalendarDateRange& range : scope.dateRanges) {
            FILETIME start;
            FILETIME end;
            range.GetStart(start);
            range.GetEnd(end);
            CDBDateRangeRec record;
            record.Start = CDBTimestamp(start);
            record.End = CDBTimestamp(end);
            param.dateRanges.push_back(record);
        }
    }
    if (organizeMode && (organize & kOrganizeKeywords)) {
        param.subKind = kSelectorGeneral;
        for (const CKeyword& keyword : scope.keywords)
            param.keywords.push_back(keyword);
        if (options.keywordMatchAll)
            flags |= kQueryAllKeywords;
    }
    if (organizeMode && (organize & kOrganizeRatings)) {
        param.subKind = kSelectorGeneral;
        AddRatingPhrase(param, services, scope.ratings);
    }
    if (organizeMode && (organize & kOrganizeLabels)) {
        param.subKind = kSelectorGeneral;
        AddLabelPhrase(param, services, kPhraseAnyOf, scope.labels);
    }
    if (organize & kOrganizeEmbedPending) {
        param.subKind = kSelectorGeneral;
        if (const std::optional<std::int64_t> key = KeyOf(services, kEmbedPendingField))
            param.phrases.push_back(MakeFieldPhrase(*key, kPhraseEqual));
    }
    // The flag bits tested here stand for conditions that add no list entry or phrase of their
    // own, so looking at the lists alone would miss them.
    const bool noOrganizeCriteria = param.categories.empty() && param.keywords.empty() && param.dateRanges.empty() &&
                                    param.phrases.empty() &&
                                    !(organize & (kOrganizeUncategorized | kOrganizeNoKeywords | kOrganizeTagged));
    // Folders restrict the query in folder mode, or when nothing else was asked for. With a
    // category selected and folder mode off, folders still held in the scope are ignored.
    if (scope.folders.GetCount() > 0 && (scope.HasMode(kModeFolders) || noOrganizeCriteria)) {
        param.subKind = kSelectorGeneral;
        param.scopeEntries = scope.folders;
    }
    const std::int32_t filter = options.viewByRating;
    // Filters 0 to 5 ask for that one rating. Filter 6 asks for any of 6, 1, 2, 3, 4 and 5, which
    // leaves out 0.
    if (filter >= 0 && filter <= 6) {
        param.subKind = kSelectorGeneral;
        std::vector<std::int32_t> values{filter};
        if (filter == 6)
            values.insert(values.end(), {1, 2, 3, 4, 5});
        AddRatingPhrase(param, services, values);
    } else if (filter >= 11 && filter <= 17) {
        param.subKind = kSelectorGeneral;
        if (filter == 17)
            AddLabelPhrase(param, services, kPhraseNotEqual, {LabelName(services, 6)});
        else
            AddLabelPhrase(param, services, kPhraseAnyOf, {filter == 11 ? std::u16string() : LabelName(services, filter - 11)});
    }
    // This check must stay above the filters that follow, as they narrow a request but do not make
    // one: filter 7 with no folder and no other criterion ends as PostEmpty. Rating and label
    // filters have already added their phrases and do count.
    if (HasNoCriterion(param)) {
        request.outcome = RequestOutcome::PostEmpty;
        return request;
    }
    switch (filter) {
    case 7: flags |= kQueryTagged; break;
    case 8: flags |= kQueryUntagged; break;
    case 9: flags |= kQueryUncategorized; break;
    case 18: flags |= kQueryWithoutKeywords; break;
    default: break;
    }
    if (options.viewByCategory != -1) {
        // The flag asks for images that are in all the listed categories, so the view category
        // narrows the scope's categories instead of widening them.
        flags |= kQueryAllCategories;
        if (services.findCategory)
            if (std::optional<CCategory> category = services.findCategory(options.viewByCategoryId))
                param.categories.push_back(*category);
        // One scope category plus the view category makes two, which the category selector cannot
        // express. This also rules out custom order below.
        if (param.categories.size() > 1)
            param.subKind = kSelectorGeneral;
    }
    // Folders alone do not count: a request restricted only by scopeEntries leaves this false.
    request.catalogueResults = !param.categories.empty() || !param.keywords.empty() || !param.dateRanges.empty() ||
                               !param.phrases.empty() || flags != 0;
    // Each step that brings the list above one category also sets the general selector, so front()
    // is the only category here.
    if (param.subKind == kSelectorCategory && !param.categories.empty()) {
        request.categoryOrder = true;
        request.singleItem = true;
        std::uint32_t attributes = param.categories.front().GetAttributes();
        // The category held in the scope may be older than the catalogue's record, so the record's
        // attributes win when it can be found.
        if (services.findCategory)
            if (std::optional<CCategory> record = services.findCategory(param.categories.front().GetID()))
                attributes = record->GetAttributes();
        if (attributes & kCategoryKeepsCustomOrder) {
            param.fieldSelection.requestValues[5] = 1;
            request.customOrderInUse = true;
        }
    }
    return request;
}

namespace {

std::optional<std::int64_t> DateFieldKey(const RequestServices& services)
{
    return services.dateFieldKey ? services.dateFieldKey() : std::nullopt;
}

// Common start of the search requests: general selector, sort and grouping filled in, date field
// key narrowed to 32 bits. Callers change the selector afterwards if they need another.
CBrowseParam NewSearchParam(const RequestOptions& options, std::int64_t dateKey)
{
    CBrowseParam param;
    param.kind = orquil::browse::kBrowseCatalogSearch;
    param.subKind = kSelectorGeneral;
    param.queryValue = static_cast<std::int32_t>(dateKey);
    FillSortAndGrouping(param, options);
    return param;
}

CDBDateRangeRec DateRangeRecord(const CCalendarDateRange& range)
{
    FILETIME start;
    FILETIME end;
    range.GetStart(start);
    range.GetEnd(end);
    CDBDateRangeRec record;
    record.Start = CDBTimestamp(start);
    record.End = CDBTimestamp(end);
    return record;
}

// Splits at spaces and tabs, and runs of them give no empty words: " red\tcar " yields "red" and
// "car". Text of blanks alone yields an empty list.
std::vector<std::u16string> SplitWords(const std::u16string& text)
{
    std::vector<std::u16string> words;
    std::size_t pos = 0;
    while (pos < text.size()) {
        const std::size_t start = text.find_first_not_of(u" \t", pos);
        if (start == std::u16string::npos)
            break;
        std::size_t end = text.find_first_of(u" \t", start);
        if (end == std::u16string::npos)
            end = text.size();
        words.push_back(text.substr(start, end - start));
        pos = end;
    }
    return words;
}

} // namespace

std::optional<CBrowseParam> BuildSearchRequest(const SearchTerms& terms, const RequestOptions& options,
                                               const RequestServices& services)
{
    // The date key is required even when the terms hold no date range; without it there is no
    // request at all.
    const std::optional<std::int64_t> dateKey = DateFieldKey(services);
    if (!dateKey)
        return std::nullopt;
    CBrowseParam param = NewSearchParam(options, *dateKey);
    // Null folders and empty words are dropped one by one. If nothing is left, a request is still
    // returned, so a caller that wants to refuse an empty search must check beforehand.
    for (const DirEntryRefCountPtr& folder : terms.folders)
        if (!folder.IsNull())
            param.scopeEntries.Add(folder);
    param.categories = terms.categories;
    for (const CCalendarDateRange& range : terms.dateRanges)
        param.dateRanges.push_back(DateRangeRecord(range));
    param.phrases = terms.phrases;
    for (const std::u16string& word : terms.words)
        if (!word.empty())
            param.texts.push_back(word);
    param.identifiers = terms.wordFields;
    param.keywordField = terms.keywordField;
    param.filterWord = terms.flags;
    param.queryText = terms.fileNamePattern;
    return param;
}

std::optional<CBrowseParam> BuildQuickSearchRequest(const std::u16string& text, std::int32_t option,
                                                    const RequestOptions& options, const RequestServices& services)
{
    std::vector<std::u16string> words = SplitWords(text);
    if (words.empty())
        return std::nullopt;
    // A quick search has no date criterion, so it passes 0 and does not fail when the date key is
    // missing.
    CBrowseParam param = NewSearchParam(options, 0);
    // The text is kept as typed, blanks included, beside the split words. The words are moved out
    // below and must not be used after that.
    param.searchText = text;
    param.searchOption = option;
    param.texts = std::move(words);
    std::uint16_t flags = kSearchAllWords | kSearchWholeCatalogue;
    if (option & kQuickSearchNames) {
        flags |= kSearchFolderNames;
        param.wordsInFileNames = true;
    }
    if (option & kQuickSearchTexts) {
        flags |= kSearchWordFields;
        // A field without a key is left out and the other one is still searched, so a missing key
        // narrows the search rather than failing it.
        for (const std::int32_t field : {kCaptionField, kNotesField})
            if (const std::optional<std::int64_t> key = KeyOf(services, field))
                param.identifiers.push_back(*key);
        if (const std::optional<std::int64_t> key = KeyOf(services, kKeywordsField))
            param.keywordField = *key;
    }
    if (option & kQuickSearchCategories)
        flags |= kSearchCategoryNames | kSearchWordFields;
    param.filterWord = flags;
    return param;
}

std::optional<CBrowseParam> BuildSearchListRequest(const std::vector<orquil::browse::CSingleSearchParam>& searches,
                                                   const RequestOptions& options, const RequestServices& services)
{
    if (searches.empty())
        return std::nullopt;
    const std::optional<std::int64_t> dateKey = DateFieldKey(services);
    if (!dateKey)
        return std::nullopt;
    // The searches are carried over whole instead of being merged into this request's own
    // criteria. The selector must be set after NewSearchParam, which puts in the general one.
    CBrowseParam param = NewSearchParam(options, *dateKey);
    param.subKind = kSelectorSearchList;
    param.searchTerms = searches;
    return param;
}

FolderSortDecision DecideFolderSort(const FolderSortState& folder, bool rememberFolderSort, bool keepOrder,
                                    int currentSortField, bool currentSortReverse)
{
    FolderSortDecision decision;
    if (rememberFolderSort) {
        if (folder.rememberedField == kCustomOrderField) {
            decision.customOrder = true;
            decision.customOrderInUse = true;
        }
        // -1 means that nothing is remembered for this folder. Control then falls through to the
        // current sort, which is marked for storing.
        if (folder.rememberedField != -1) {
            decision.requestField = folder.rememberedField;
            decision.requestReverse = folder.rememberedDirection != 0;
            // The custom order is not a column of the file list, so only the request gets it, and
            // the list's sort field keeps its default in the decision.
            if (folder.rememberedField != kCustomOrderField)
                decision.fileListSortField = folder.rememberedField;
            decision.fileListSortReverse = folder.rememberedDirection != 0;
            return decision;
        }
    } else {
        // Without remembered sorting, a folder's own custom order applies unless the caller asks
        // to keep the present order. The request fields are filled from the current sort either
        // way.
        decision.customOrder = folder.keepsCustomOrder && !keepOrder;
        decision.customOrderInUse = decision.customOrder;
    }
    decision.requestField = currentSortField;
    decision.requestReverse = currentSortReverse;
    decision.storeSort = true;
    return decision;
}

} // namespace orquil::scope
