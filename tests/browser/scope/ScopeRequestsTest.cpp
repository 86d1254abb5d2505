// The requests a scope turns into: the kind of browse, the catalogue request's selector, flags,
// categories and phrases, and the sort a single folder's listing takes.

#include "ScopeTestSupport.h"
#include "browser/scope/ScopeRequests.h"

#include <gtest/gtest.h>

namespace orquil::test {
namespace {

using namespace orquil::scope;

// Checks how a selection and its options become a request, without running any browse.
// ChooseScopeBrowse names the kind of browse, BuildCatalogueRequest fills in the catalogue query
// or reports an empty result, and DecideFolderSort settles the order of one folder's listing. The
// pane, quick and list searches have builders of their own, which return no value when nothing is
// to be started. Catalogue lookups come from the lambdas in Services and SearchServices. Filter
// words are compared whole, so an unexpected flag fails a test just as a missing one does.
constexpr std::int64_t kRatingKey = 0x100000015LL;
constexpr std::int64_t kLabelKey = 31;
constexpr std::int64_t kEmbedKey = 26;

// Lookups for a catalogue that has the rating, label and embed-pending fields. Passing false takes
// away the calendar's date field, which some requests can't do without.
RequestServices Services(bool dateKey = true)
{
    RequestServices services;
    // A field that isn't listed gives nullopt, the answer for a field the catalogue doesn't have.
    services.fieldKey = [](std::int32_t field) -> std::optional<std::int64_t> {
        switch (field) {
        case kRatingField: return kRatingKey;
        case kLabelField: return kLabelKey;
        case kEmbedPendingField: return kEmbedKey;
        default: return std::nullopt;
        }
    };
    // The flag is captured by value because the lambda outlives this function's parameter.
    services.dateFieldKey = [dateKey]() -> std::optional<std::int64_t> {
        return dateKey ? std::optional<std::int64_t>(83) : std::nullopt;
    };
    services.imageAssetTypeId = [] { return 7u; };
    services.labelName = [](int label) {
        // Labels 0 and 6 both have an empty name; the range check keeps other numbers from
        // indexing past the table.
        static const char16_t* names[] = {u"", u"Red", u"Yellow", u"Green", u"Blue", u"Purple", u""};
        return std::u16string(label >= 0 && label <= 6 ? names[label] : u"");
    };
    services.findCategory = [](std::int64_t id) -> std::optional<CCategory> {
        // Category 5 keeps a custom order in its catalogue record.
        if (id == 5)
            return CCategory(u"Trips", 1, 5, kCategoryKeepsCustomOrder);
        if (id == 6)
            return CCategory(u"Home", 1, 6, 0);
        // Ids other than 5 and 6 are unknown to this catalogue.
        return std::nullopt;
    };
    return services;
}

// Sets organize mode alone. A test for selective browsing must assign its mode after this call, or
// it would be overwritten.
ScopeSelection Organize(std::vector<CCategory> categories, DWORD flags = 0)
{
    ScopeSelection scope;
    scope.mode = kModeOrganize;
    scope.organizeFlags = flags;
    scope.categories = std::move(categories);
    return scope;
}

// Splits the joined values so that tests can compare them one by one. The last piece is added
// after the loop, so one separator gives two values and a trailing one gives an empty last value.
// An empty string gives one empty value, which is what a phrase for the empty label holds; no
// values at all would look the same.
std::vector<std::u16string> ValuesOf(const CDBQueryPhraseRec& phrase)
{
    std::vector<std::u16string> values;
    std::u16string current;
    for (char16_t c : phrase.Values) {
        if (c == CDBQueryPhraseRec::kValueSeparator) {
            values.push_back(current);
            current.clear();
        } else {
            current += c;
        }
    }
    values.push_back(current);
    return values;
}

TEST(ScopeRequestsTest, OrganizeSelectionsPickTheirSelector)
{
    struct Case {
        const char* what;
        ScopeSelection scope;
        RequestOptions options;
        int selector;
        std::uint16_t flags;
        std::size_t categories;
        bool customOrder;
    };
    // Each of these options changes one setting from the defaults, so a row's extra flag can be
    // traced to it.
    RequestOptions subCategories;
    subCategories.includeSubCategories = true;
    RequestOptions matchAll;
    matchAll.categoryMatchAll = true;
    // A single category with nothing beside it gets the category selector. A second category, the
    // tagged flag or sub-categories move the request to the general selector, and the custom order
    // is then lost even for category 5. Tagged alone has a selector of its own, while
    // uncategorized and without keywords use the general one. The organize flag is expected in
    // every row because each scope is in organize mode.
    const Case cases[] = {
        {"one category keeping a custom order", Organize({Category(5, u"Trips")}), {}, kSelectorCategory,
         kQueryOrganizeConditions, 1, true},
        {"one category without one", Organize({Category(6, u"Home")}), {}, kSelectorCategory,
         kQueryOrganizeConditions, 1, false},
        {"two categories", Organize({Category(5, u"Trips"), Category(6, u"Home")}), {}, kSelectorGeneral,
         kQueryOrganizeConditions, 2, false},
        {"one category and tagged", Organize({Category(5, u"Trips")}, kOrganizeTagged), {}, kSelectorGeneral,
         kQueryOrganizeConditions | kQueryTagged, 1, false},
        {"tagged alone", Organize({}, kOrganizeTagged), {}, kSelectorTagged, kQueryOrganizeConditions | kQueryTagged,
         0, false},
        {"with sub-categories", Organize({Category(5, u"Trips")}), subCategories, kSelectorGeneral,
         kQuerySubCategories | kQueryOrganizeConditions, 1, false},
        {"all categories must match", Organize({Category(5, u"Trips"), Category(6, u"Home")}), matchAll,
         kSelectorGeneral, kQueryAllCategories | kQueryOrganizeConditions, 2, false},
        {"uncategorized", Organize({}, kOrganizeUncategorized), {}, kSelectorGeneral,
         kQueryOrganizeConditions | kQueryUncategorized, 0, false},
        {"without keywords", Organize({}, kOrganizeNoKeywords), {}, kSelectorGeneral,
         kQueryOrganizeConditions | kQueryWithoutKeywords, 0, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const CatalogueRequest request = BuildCatalogueRequest(c.scope, c.options, Services());
        EXPECT_EQ(request.outcome, RequestOutcome::Start);
        EXPECT_EQ(request.param.kind, orquil::browse::kBrowseCatalog);
        EXPECT_EQ(request.param.subKind, c.selector);
        EXPECT_EQ(request.param.filterWord, c.flags);
        EXPECT_EQ(request.param.categories.size(), c.categories);
        // The custom order is reported twice, in slot 5 of the request values and in
        // customOrderInUse, and the two must agree.
        EXPECT_EQ(request.param.fieldSelection.requestValues[5] != 0, c.customOrder);
        EXPECT_EQ(request.customOrderInUse, c.customOrder);
        // Category order follows the selector, not the custom order: category 6 keeps no custom
        // order and still gets it.
        EXPECT_EQ(request.categoryOrder, c.selector == kSelectorCategory);
        EXPECT_TRUE(request.catalogueResults);
    }
}

TEST(ScopeRequestsTest, ImageWellAsksForEveryImageOfTheImageType)
{
    const CatalogueRequest request = BuildCatalogueRequest(Organize({}, kOrganizeImageWell), {}, Services());
    // The image well sets its own flag on top of the organize one and also adds a phrase, so both
    // have to be checked.
    EXPECT_EQ(request.param.filterWord, kQueryEveryImage | kQueryOrganizeConditions);
    ASSERT_EQ(request.param.phrases.size(), 1u);
    // This phrase names its field by a fixed name, unlike the rating and label phrases, which use
    // the field's key as text. The type id 7 from the services arrives as the text "7".
    EXPECT_EQ(request.param.phrases[0].FieldName, "AssetTypeID");
    EXPECT_EQ(request.param.phrases[0].Operator, kPhraseEqual);
    EXPECT_EQ(request.param.phrases[0].Values, u"7");
}

TEST(ScopeRequestsTest, FileListFiltersBecomePhrasesAndFlags)
{
    struct Case {
        std::int32_t filter;
        std::string field;
        std::int32_t op;
        std::vector<std::u16string> values;
        std::uint16_t flags;
    };
    // Phrases carry the field key as decimal text. This key is 4294967317, above 32 bits; cut to
    // 32 bits it would read "21".
    const std::string rating = std::to_string(kRatingKey);
    // Filter 3 asks for that rating alone, while 6 lists itself and then 1 to 5, in that order.
    // Label filters start at 11, so 12 is label 1, "Red", and 11 is the empty label. Filter 17
    // turns the test round: not equal to the empty label, so any label matches. The last four rows
    // set a flag and add no phrase.
    const Case cases[] = {
        {0, rating, kPhraseAnyOf, {u"0"}, 0},
        {3, rating, kPhraseAnyOf, {u"3"}, 0},
        {6, rating, kPhraseAnyOf, {u"6", u"1", u"2", u"3", u"4", u"5"}, 0},
        {11, "31", kPhraseAnyOf, {u""}, 0},
        {12, "31", kPhraseAnyOf, {u"Red"}, 0},
        {17, "31", kPhraseNotEqual, {u""}, 0},
        {7, "", 0, {}, kQueryTagged},
        {8, "", 0, {}, kQueryUntagged},
        {9, "", 0, {}, kQueryUncategorized},
        {18, "", 0, {}, kQueryWithoutKeywords},
    };
    // A folder scope: the filter makes it a catalogue query over the folder.
    ScopeEntries entries;
    ScopeSelection scope;
    scope.folders.Add(entries.Folder("a"));
    for (const Case& c : cases) {
        SCOPED_TRACE(c.filter);
        // Options are made anew for each row, so only the filter under test is set.
        RequestOptions options;
        options.viewByRating = c.filter;
        // The same folder scope without a filter would be a plain folder browse, as the dispatcher
        // test shows.
        EXPECT_EQ(ChooseScopeBrowse(scope, options), ScopeBrowseKind::Catalogue);
        const CatalogueRequest request = BuildCatalogueRequest(scope, options, Services());
        ASSERT_EQ(request.outcome, RequestOutcome::Start);
        EXPECT_EQ(request.param.subKind, kSelectorGeneral);
        // The folder stays in the request and limits the query to itself.
        EXPECT_EQ(request.param.scopeEntries.GetCount(), 1);
        // The organize flag is not expected, because the scope is in folders mode and the
        // condition comes from the file list's filter.
        EXPECT_EQ(request.param.filterWord, c.flags);
        // Rows without a field stop here, since there is no phrase to index below.
        if (c.field.empty()) {
            EXPECT_TRUE(request.param.phrases.empty());
            continue;
        }
        ASSERT_EQ(request.param.phrases.size(), 1u);
        EXPECT_EQ(request.param.phrases[0].FieldName, c.field);
        EXPECT_EQ(request.param.phrases[0].Operator, c.op);
        EXPECT_EQ(ValuesOf(request.param.phrases[0]), c.values);
    }
}

TEST(ScopeRequestsTest, OrganizeRatingsLabelsAndKeywords)
{
    // Ratings, labels and embed-pending each become a phrase, in that order. Keywords don't: they
    // travel in their own list, so four flags give three phrases.
    ScopeSelection scope = Organize({}, kOrganizeRatings | kOrganizeLabels | kOrganizeKeywords | kOrganizeEmbedPending);
    scope.ratings = {0, 4};
    // The empty label stands last, so the joined text ends in a separator and the value after it
    // must not be lost.
    scope.labels = {u"Red", u""};
    scope.keywords = {Keyword(9, u"Sea")};
    RequestOptions options;
    options.keywordMatchAll = true;
    const CatalogueRequest request = BuildCatalogueRequest(scope, options, Services());
    EXPECT_EQ(request.param.subKind, kSelectorGeneral);
    // The match-all option for keywords shows up as a flag beside the organize one.
    EXPECT_EQ(request.param.filterWord, kQueryOrganizeConditions | kQueryAllKeywords);
    ASSERT_EQ(request.param.keywords.size(), 1u);
    ASSERT_EQ(request.param.phrases.size(), 3u);
    EXPECT_EQ(ValuesOf(request.param.phrases[0]), (std::vector<std::u16string>{u"0", u"4"}));
    EXPECT_EQ(ValuesOf(request.param.phrases[1]), (std::vector<std::u16string>{u"Red", u""}));
    // The embed-pending key, 26, written as text like the other field keys.
    EXPECT_EQ(request.param.phrases[2].FieldName, "26");
    EXPECT_EQ(request.param.phrases[2].Operator, kPhraseEqual);
}

TEST(ScopeRequestsTest, AMissingFieldKeyLeavesItsPhraseOut)
{
    RequestServices services = Services();
    // Replaces the lookup after Services has filled it, so that no field has a key at all.
    services.fieldKey = [](std::int32_t) { return std::optional<std::int64_t>(); };
    // The category is there to leave one condition standing: the rating phrase is dropped and the
    // request still starts.
    ScopeSelection scope = Organize({Category(6, u"Home")}, kOrganizeRatings);
    scope.ratings = {3};
    const CatalogueRequest request = BuildCatalogueRequest(scope, {}, services);
    EXPECT_EQ(request.outcome, RequestOutcome::Start);
    EXPECT_TRUE(request.param.phrases.empty());
    EXPECT_EQ(request.param.categories.size(), 1u);
}

TEST(ScopeRequestsTest, DateRangesNeedTheDateFieldKey)
{
    ScopeSelection scope;
    scope.mode = kModeCalendar;
    scope.dateRanges = {Range(2013, 3, 5, 0, 2013, 3, 5, 23, 59)};
    // This choice takes no services, so it says catalogue whether or not the date field exists;
    // the missing key shows only when the request is built.
    EXPECT_EQ(ChooseScopeBrowse(scope, {}), ScopeBrowseKind::Catalogue);
    const CatalogueRequest found = BuildCatalogueRequest(scope, {}, Services(true));
    EXPECT_EQ(found.outcome, RequestOutcome::Start);
    // The date field's key goes in queryValue, and the range itself in dateRanges.
    EXPECT_EQ(found.param.queryValue, 83);
    EXPECT_EQ(found.param.dateRanges.size(), 1u);
    EXPECT_EQ(found.param.filterWord, kQueryOrganizeConditions);
    // Without the key the list, already emptied, is told to show the empty result.
    const CatalogueRequest missing = BuildCatalogueRequest(scope, {}, Services(false));
    EXPECT_EQ(missing.outcome, RequestOutcome::PostEmpty);
}

TEST(ScopeRequestsTest, WhatTheDispatcherDoes)
{
    ScopeEntries entries;
    struct Case {
        const char* what;
        ScopeSelection scope;
        RequestOptions options;
        ScopeBrowseKind kind;
    };
    ScopeSelection folder;
    folder.folders.Add(entries.Folder("a"));
    ScopeSelection noFolders;
    RequestOptions categoryFilter;
    // A category filter alone is enough to turn a folder browse into a catalogue query, although
    // the scope holds no category.
    categoryFilter.viewByCategory = 10;
    ScopeSelection emptyOrganize = Organize({});
    ScopeSelection selectiveEmpty;
    // Both parts are switched on but hold no category, rating or date range, so the mode bits by
    // themselves must not count as a selection.
    selectiveEmpty.mode = kModeSelective | kModeOrganize | kModeCalendar;
    // Each mode that selects nothing has to end as NothingListed, not as a catalogue query without
    // conditions.
    const Case cases[] = {
        {"a folder", folder, {}, ScopeBrowseKind::Folders},
        {"folders mode without folders", noFolders, {}, ScopeBrowseKind::NothingListed},
        {"a category filter", folder, categoryFilter, ScopeBrowseKind::Catalogue},
        {"an organize scope selecting nothing", emptyOrganize, {}, ScopeBrowseKind::NothingListed},
        {"selective browsing with nothing in it", selectiveEmpty, {}, ScopeBrowseKind::NothingListed},
        {"a category", Organize({Category(6, u"Home")}), {}, ScopeBrowseKind::Catalogue},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(ChooseScopeBrowse(c.scope, c.options), c.kind);
    }
}

TEST(ScopeRequestsTest, ARequestWithoutAnyConditionEndsEmpty)
{
    // The calendar and organize parts of a selective scope are on but hold nothing; the file
    // list's category filter names a category the catalogue no longer has.
    ScopeSelection scope;
    scope.mode = kModeSelective | kModeOrganize;
    // The builder is called directly, without ChooseScopeBrowse, so it must turn down a scope
    // without conditions by itself.
    const CatalogueRequest request = BuildCatalogueRequest(scope, {}, Services());
    EXPECT_EQ(request.outcome, RequestOutcome::PostEmpty);
}

TEST(ScopeRequestsTest, SelectiveBrowsingSearchesItsFoldersForItsCategories)
{
    ScopeEntries entries;
    ScopeSelection scope = Organize({Category(6, u"Home")});
    // Replaces the mode set by Organize, so that folders and categories are both in force.
    scope.mode = kModeSelective | kModeFolders | kModeOrganize;
    scope.folders.Add(entries.Folder("a"));
    const CatalogueRequest request = BuildCatalogueRequest(scope, {}, Services());
    // Category 6 alone would take the category selector and its order. The folder beside it needs
    // the general selector, and with that the category order goes too.
    EXPECT_EQ(request.param.subKind, kSelectorGeneral);
    EXPECT_EQ(request.param.scopeEntries.GetCount(), 1);
    EXPECT_EQ(request.param.categories.size(), 1u);
    EXPECT_FALSE(request.categoryOrder);
}

TEST(ScopeRequestsTest, RememberFolderSort)
{
    struct Case {
        const char* what;
        FolderSortState folder;
        bool remember;
        bool keepOrder;
        int field;
        bool reverse;
        bool customOrder;
        // Nullopt means the file list's own setting is left as it is, which is not the same as
        // being set to field 0 or to ascending.
        std::optional<int> listField;
        std::optional<bool> listReverse;
        bool store;
    };
    // The file list sorts by field 0 ascending now.
    const Case cases[] = {
        {"remembered custom order", {2, 0, true}, true, false, 2, false, true, std::nullopt, false, false},
        {"remembered date descending", {5, 1, false}, true, false, 5, true, false, 5, true, false},
        {"nothing remembered: the current sort is stored", {-1, 0, true}, true, false, 0, false, false, std::nullopt,
         std::nullopt, true},
        {"not remembering, a custom-order folder", {5, 1, true}, false, false, 0, false, true, std::nullopt,
         std::nullopt, true},
        {"not remembering, a refresh keeping the order", {5, 1, true}, false, true, 0, false, false, std::nullopt,
         std::nullopt, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const FolderSortDecision decision = DecideFolderSort(c.folder, c.remember, c.keepOrder, 0, false);
        EXPECT_EQ(decision.requestField, c.field);
        EXPECT_EQ(decision.requestReverse, c.reverse);
        EXPECT_EQ(decision.customOrder, c.customOrder);
        // The order requested and the order reported as in use have to match in every row.
        EXPECT_EQ(decision.customOrderInUse, c.customOrder);
        EXPECT_EQ(decision.fileListSortField, c.listField);
        EXPECT_EQ(decision.fileListSortReverse, c.listReverse);
        EXPECT_EQ(decision.storeSort, c.store);
    }
}

// Swaps the field lookup for one that knows caption, notes and keywords. The rating, label and
// embed-pending keys are no longer found through it, while the date field still follows the
// argument.
RequestServices SearchServices(bool dateKey = true)
{
    RequestServices services = Services(dateKey);
    services.fieldKey = [](std::int32_t field) -> std::optional<std::int64_t> {
        switch (field) {
        case kCaptionField: return 15;
        case kNotesField: return 17;
        case kKeywordsField: return 28;
        default: return std::nullopt;
        }
    };
    return services;
}

TEST(ScopeRequestsTest, APaneSearchCarriesItsTermsAsASearchRequest)
{
    ScopeEntries entries;
    SearchTerms terms;
    terms.fileNamePattern = u"*.jpg";
    terms.folders.Add(entries.Folder("photos"));
    terms.folders.Add(DirEntryRefCountPtr());
    terms.categories = {CCategory(u"Trips", 1, 5, 0)};
    // The phrase is finished before it gets here, so its key needs no lookup in the search
    // services.
    terms.phrases = {MakeFieldPhrase(kRatingKey, kPhraseAnyOf)};
    terms.words = {u"a", u"", u"b"};
    terms.wordFields = {15, 17};
    terms.keywordField = 28;
    terms.flags = 0x0250;
    RequestOptions options;
    // Sort and grouping fields come from the options, not from the terms.
    options.sortField = 4;
    options.groupingField = 83;

    const std::optional<orquil::browse::CBrowseParam> request = BuildSearchRequest(terms, options, SearchServices());
    ASSERT_TRUE(request);
    EXPECT_EQ(request->kind, orquil::browse::kBrowseCatalogSearch);
    EXPECT_EQ(request->subKind, kSelectorGeneral);
    EXPECT_EQ(request->queryText, u"*.jpg");
    // A null folder and an empty word are left out.
    EXPECT_EQ(request->scopeEntries.GetCount(), 1);
    ASSERT_EQ(request->categories.size(), 1u);
    EXPECT_EQ(request->categories[0].GetID(), 5);
    EXPECT_EQ(request->phrases.size(), 1u);
    EXPECT_EQ(request->texts, (std::vector<std::u16string>{u"a", u"b"}));
    EXPECT_EQ(request->identifiers, (std::vector<std::int64_t>{15, 17}));
    EXPECT_EQ(request->keywordField, 28);
    // The flags pass through unchanged, with nothing added by the builder.
    EXPECT_EQ(request->filterWord, 0x0250);
    // This 83 is the key from dateFieldKey; the one in slot 7 below is the grouping field from the
    // options, which has the same number.
    EXPECT_EQ(request->queryValue, 83);
    EXPECT_EQ(request->fieldSelection.requestValues[2], 4);
    EXPECT_EQ(request->fieldSelection.requestValues[7], 83);

    // Without the calendar's date field nothing is started.
    EXPECT_FALSE(BuildSearchRequest(terms, options, SearchServices(false)));
}

TEST(ScopeRequestsTest, TheQuickSearchBoxLooksInTheFieldGroupsOfItsOption)
{
    struct Case {
        const char* what;
        std::int32_t option;
        std::uint16_t flags;
        std::vector<std::int64_t> wordFields;
        std::int64_t keywordField;
    };
    // Expected in every quick search, whatever the option.
    constexpr std::uint16_t base = kSearchAllWords | kSearchWholeCatalogue;
    // The option is a set of bits, and 13 turns on what the three rows below it turn on one at a
    // time. Caption and notes keys go in the word fields, the keywords key in a field of its own.
    // The categories row sets the word-field flag too, but lists no fields and leaves the keyword
    // field at 0.
    const Case cases[] = {
        {"the default: names, texts and categories", 13,
         base | kSearchFolderNames | kSearchWordFields | kSearchCategoryNames, {15, 17}, 28},
        {"names only", kQuickSearchNames, base | kSearchFolderNames, {}, 0},
        {"captions, notes and keywords", kQuickSearchTexts, base | kSearchWordFields, {15, 17}, 28},
        {"categories", kQuickSearchCategories, base | kSearchWordFields | kSearchCategoryNames, {}, 0},
    };
    for (const Case& c : cases) {
        // The text is split at spaces and tabs, and the blanks at both ends must not produce empty
        // words.
        const auto request = BuildQuickSearchRequest(u"  beach\tsun ", c.option, RequestOptions(), SearchServices());
        ASSERT_TRUE(request) << c.what;
        EXPECT_EQ(request->kind, orquil::browse::kBrowseCatalogSearch) << c.what;
        EXPECT_EQ(request->texts, (std::vector<std::u16string>{u"beach", u"sun"})) << c.what;
        EXPECT_EQ(request->filterWord, c.flags) << c.what;
        EXPECT_EQ(request->identifiers, c.wordFields) << c.what;
        EXPECT_EQ(request->keywordField, c.keywordField) << c.what;
        // File names are searched only if the option has the names bit, so this is false for texts
        // or categories alone.
        EXPECT_EQ(request->wordsInFileNames, (c.option & kQuickSearchNames) != 0) << c.what;
        EXPECT_EQ(request->searchOption, c.option) << c.what;
    }
    // Blanks alone are no search.
    EXPECT_FALSE(BuildQuickSearchRequest(u" \t ", 13, RequestOptions(), SearchServices()));
}

TEST(ScopeRequestsTest, ASearchListKeepsEachSearchAndNeedsTheDateField)
{
    std::vector<orquil::browse::CSingleSearchParam> searches(2);
    // Each search gets a different member set, so a mix-up between the two or a merge into one
    // would show.
    searches[0].queryText = u"a*";
    searches[1].filterWord = 0x1000;
    const auto request = BuildSearchListRequest(searches, RequestOptions(), SearchServices());
    ASSERT_TRUE(request);
    EXPECT_EQ(request->kind, orquil::browse::kBrowseCatalogSearch);
    // A list has its own selector, and the conditions stay inside each search instead of moving to
    // the request.
    EXPECT_EQ(request->subKind, kSelectorSearchList);
    ASSERT_EQ(request->searchTerms.size(), 2u);
    EXPECT_EQ(request->searchTerms[0].queryText, u"a*");
    EXPECT_EQ(request->searchTerms[1].filterWord, 0x1000);
    EXPECT_FALSE(BuildSearchListRequest(searches, RequestOptions(), SearchServices(false)));
    // An empty list starts nothing, even though the date field is there.
    EXPECT_FALSE(BuildSearchListRequest({}, RequestOptions(), SearchServices()));
}

} // namespace
} // namespace orquil::test
