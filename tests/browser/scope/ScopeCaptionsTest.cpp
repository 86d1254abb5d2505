// The bracketed texts that name a scope, over a string table that answers "{id}" for every id,
// and the caption that joins them.

#include "ScopeTestSupport.h"
#include "browser/scope/ScopeCaptions.h"
#include "core/LocaleFormat.h"

#include <gtest/gtest.h>

namespace orquil::test {
namespace {

using namespace orquil::scope;

// Makes the chosen string id visible in the expected text, so 785 reads as {785} and a wrong id
// fails the comparison. Copying char by char into UTF-16 is enough because the text is only digits
// and braces.
std::u16string Braced(UINT id)
{
    const std::string text = "{" + std::to_string(id) + "}";
    return std::u16string(text.begin(), text.end());
}

// Holds a fresh caption context for each test. The user locale is set through a global call, not
// through the context, so the constructor sets it and the destructor puts a default one back, also
// when a test has replaced it.
class ScopeCaptionsTest : public testing::Test {
protected:
    ScopeCaptionsTest()
    {
        context.loadString = &Braced;
        context.folderName = [](const DirEntryRefCountPtr& folder) { return folder->GetName(); };
        // The prefix tells a caption built from the folder's path from one built from its name,
        // since both callbacks start from the same GetName.
        context.folderPath = [](const DirEntryRefCountPtr& folder) { return u"path:" + folder->GetName(); };
        orquil::locale::LocaleData english;
        orquil::locale::SetUserLocale(english);
    }
    ~ScopeCaptionsTest() override { orquil::locale::SetUserLocale(orquil::locale::LocaleData{}); }

    ScopeEntries entries;
    CaptionContext context;
};

TEST_F(ScopeCaptionsTest, FolderTextListsUpToThreeNames)
{
    struct Case {
        std::vector<const char*> folders;
        const char16_t* text;
    };
    // The count is printed even for no folders, with the same id as for one. Two or three names
    // have {1321} before the last and commas before that: A, B {1321} C. From four on only the
    // number is left, which keeps the caption short.
    const Case cases[] = {
        {{}, u"[0 {785}]"},
        {{"A"}, u"[1 {785}: A]"},
        {{"A", "B"}, u"[2 {815}: A {1321} B]"},
        {{"A", "B", "C"}, u"[3 {815}: A, B {1321} C]"},
        {{"A", "B", "C", "D"}, u"[4 {815}]"},
    };
    for (const Case& c : cases) {
        ScopeSelection scope;
        for (const char* name : c.folders)
            scope.folders.Add(entries.Folder(name));
        EXPECT_EQ(DescribeFolders(scope, context), c.text);
    }
}

TEST_F(ScopeCaptionsTest, OrganizeTextSortsRatingsAndJoinsItsParts)
{
    struct Case {
        const char* what;
        DWORD flags;
        std::vector<std::int32_t> ratings;
        std::vector<std::u16string> labels;
        std::vector<const char16_t*> keywords;
        bool keywordsMatchAll;
        const char16_t* text;
    };
    // Rating 0 is named by {1397} and sorts as the lowest, so 3, 0, 5 becomes {1397}, 3 {1321} 5.
    // The empty label has its own text too, {22352}, and comes first wherever it stands in the
    // list. With the image well flag set, the tagged flag adds nothing to the text.
    const Case cases[] = {
        {"ratings sorted, unrated first", kOrganizeRatings, {3, 0, 5}, {}, {}, false, u"[{1397}, 3 {1321} 5]"},
        {"one rating", kOrganizeRatings, {4}, {}, {}, false, u"[{797}: 4]"},
        {"ratings above 5 left out", kOrganizeRatings, {2, 9}, {}, {}, false, u"[{829}: 2]"},
        {"no label last", kOrganizeLabels, {}, {u"Red", u""}, {}, false, u"[{22352} {1321} Red]"},
        {"no label first", kOrganizeLabels, {}, {u"", u"Red"}, {}, false, u"[{22352} {1321} Red]"},
        {"three labels", kOrganizeLabels, {}, {u"Red", u"Blue", u"Green"}, {}, false,
         u"[{22346}: Red, Blue {1321} Green]"},
        {"tagged and two keywords, all", kOrganizeTagged | kOrganizeKeywords, {}, {}, {u"K1", u"K2"}, true,
         u"[{155}] {1322} [{811} 2 {22618}: K1 {1320} K2]"},
        {"one keyword", kOrganizeKeywords, {}, {}, {u"K1"}, false, u"[1 {22617}: K1]"},
        {"image well first of the choices", kOrganizeImageWell | kOrganizeTagged, {}, {}, {}, false, u"[{1398}]"},
        {"ratings and labels", kOrganizeRatings | kOrganizeLabels, {1}, {u"Red"}, {}, false,
         u"[{797}: 1] {1320} [{22359}: Red]"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        ScopeSelection scope;
        scope.mode = kModeOrganize;
        scope.organizeFlags = c.flags;
        scope.ratings = c.ratings;
        scope.labels = c.labels;
        std::int64_t id = 1;
        for (const char16_t* name : c.keywords)
            scope.keywords.push_back(Keyword(id++, name));
        // Set for every case because the context belongs to the fixture: a true left by the
        // keyword case would otherwise carry over to the cases after it.
        context.keywordMatchAll = c.keywordsMatchAll;
        EXPECT_EQ(DescribeOrganizeScope(scope, context), c.text);
    }
}

TEST_F(ScopeCaptionsTest, CategoriesAndMetadataValues)
{
    // One scope is changed step by step, so the order of the steps matters. The first two texts
    // need no organize flag: categories are described with organizeFlags untouched, and
    // categoryMatchAll swaps both the leading id and the word between the names.
    ScopeSelection scope;
    scope.categories = {Category(1, u"Trips"), Category(2, u"Family")};
    EXPECT_EQ(DescribeOrganizeScope(scope, context), u"[{812} 2 {814}: Trips {1321} Family]");
    context.categoryMatchAll = true;
    EXPECT_EQ(DescribeOrganizeScope(scope, context), u"[{811} 2 {814}: Trips {1320} Family]");
    scope.categories.clear();
    scope.organizeFlags = kOrganizeMetadata;
    scope.metadataValues = {{5, u"Make", u"Canon"}};
    EXPECT_EQ(DescribeOrganizeScope(scope, context), u"[{12109}: Make {12098} Canon]");
    // With a single value the text gives its field and value. A second one, even of the same
    // field, leaves only the count: [2 {12110}].
    scope.metadataValues.push_back({5, u"Make", u"Nikon"});
    EXPECT_EQ(DescribeOrganizeScope(scope, context), u"[2 {12110}]");
}

TEST_F(ScopeCaptionsTest, DateRangesByWholeYearsMonthsDaysAndHours)
{
    struct Case {
        const char* what;
        CCalendarDateRange range;
        bool use24;
        const char16_t* text;
    };
    // A range is named by the largest unit it fills exactly. March 1 at 0:00 to March 31 at 23:59
    // is 2013/03, while March 5 to 6 needs days. February 2012 must end on the 29th to count as a
    // month. A single hour shows its start alone, and hour 0 reads as 12:00 {1122} on the 12-hour
    // clock.
    const Case cases[] = {
        {"one year", Range(2013, 1, 1, 0, 2013, 12, 31, 23, 59), false, u"[1 {787}: 2013]"},
        {"two years", Range(2013, 1, 1, 0, 2014, 12, 31, 23, 59), false, u"[1 {787}: 2013 - 2014]"},
        {"one month", Range(2013, 3, 1, 0, 2013, 3, 31, 23, 59), false, u"[1 {787}: 2013/03]"},
        {"February of a leap year", Range(2012, 2, 1, 0, 2012, 2, 29, 23, 59), false, u"[1 {787}: 2012/02]"},
        {"two days", Range(2013, 3, 5, 0, 2013, 3, 6, 23, 59), false, u"[1 {787}: 2013/03/05 - 2013/03/06]"},
        {"one hour, 24-hour form", Range(2013, 3, 5, 9, 2013, 3, 5, 9, 59), true, u"[1 {787}: 2013/03/05 09:00]"},
        {"one hour, 12-hour form", Range(2013, 3, 5, 9, 2013, 3, 5, 9, 59), false,
         u"[1 {787}: 2013/03/05 9:00 {1122}]"},
        {"afternoon hours", Range(2013, 3, 5, 14, 2013, 3, 5, 16, 59), false,
         u"[1 {787}: 2013/03/05 2:00 {1123} - 2013/03/05 4 {1123}]"},
        {"hours, 24-hour form", Range(2013, 3, 5, 14, 2013, 3, 5, 16, 59), true,
         u"[1 {787}: 2013/03/05 14:00 - 2013/03/05 16:59]"},
        {"midnight hour", Range(2013, 3, 5, 0, 2013, 3, 5, 0, 59), false, u"[1 {787}: 2013/03/05 12:00 {1122}]"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        ScopeSelection scope;
        scope.dateRanges = {c.range};
        context.use24HourClock = c.use24;
        EXPECT_EQ(DescribeDateRanges(scope, context), c.text);
    }
}

TEST_F(ScopeCaptionsTest, ALocaleWithoutDesignatorsUsesTheTwentyFourHourForm)
{
    orquil::locale::LocaleData german;
    // Without the two designators a 12-hour time couldn't tell 9 in the morning from 9 in the
    // evening. The test leaves use24HourClock alone, so the 09:00 expected below comes from the
    // locale.
    german.am.clear();
    german.pm.clear();
    orquil::locale::SetUserLocale(german);
    ScopeSelection scope;
    scope.dateRanges = {Range(2013, 3, 5, 9, 2013, 3, 5, 9, 59)};
    EXPECT_EQ(DescribeDateRanges(scope, context), u"[1 {787}: 2013/03/05 09:00]");
}

TEST_F(ScopeCaptionsTest, CaptionOfEachModeAndOfSelectiveScopes)
{
    ScopeSelection scope;
    scope.mode = kModeSearch;
    EXPECT_EQ(GetCaption(scope, context), u"{1255}");
    scope.mode = kModeFolders;
    // One folder is captioned by its path, through folderPath. As soon as B joins it, the
    // bracketed list of names takes over.
    scope.folders.Add(entries.Folder("A"));
    EXPECT_EQ(GetCaption(scope, context), u"path:A");
    scope.folders.Add(entries.Folder("B"));
    EXPECT_EQ(GetCaption(scope, context), u"[2 {815}: A {1321} B]");

    // Organize is switched on but nothing is selected in it, so it adds neither text nor a joining
    // {1322}. Folders and calendar follow the {1254} prefix.
    scope.mode = kModeSelective | kModeFolders | kModeOrganize | kModeCalendar;
    scope.dateRanges = {Range(2013, 3, 1, 0, 2013, 3, 31, 23, 59)};
    EXPECT_EQ(GetCaption(scope, context), u"{1254}[2 {815}: A {1321} B] {1322} [1 {787}: 2013/03]");
    // A part switched off is not named.
    scope.mode = kModeSelective | kModeOrganize | kModeCalendar;
    EXPECT_EQ(GetCaption(scope, context), u"{1254}[1 {787}: 2013/03]");
    // Folders A and B are still in the scope, but their mode bit is off. With the dates gone no
    // part has anything to name, and the caption falls back to {816}.
    scope.dateRanges.clear();
    EXPECT_EQ(GetCaption(scope, context), u"{816}");
}

} // namespace
} // namespace orquil::test
