// The rows of the selective-browsing tree over a string table that answers "{id}" for every id:
// the heads' counts and words, the groups' one-row and two-row texts, the special rows before
// the groups, and the folder rows.

#include "ScopeTestSupport.h"
#include "browser/scope/SelectiveBrowsingTree.h"

#include <gtest/gtest.h>

namespace orquil::test {
namespace {

using namespace orquil::scope;

// Widening char by char is enough because the text holds only ASCII digits and braces. An expected
// text such as {795} therefore names the string ID that the tree asked for, whatever the language
// of the real table.
std::u16string TreeBraced(UINT id)
{
    const std::string text = "{" + std::to_string(id) + "}";
    return std::u16string(text.begin(), text.end());
}

std::vector<std::u16string> RowTexts(const std::vector<SelectiveBrowsingRow>& rows)
{
    std::vector<std::u16string> texts;
    for (const SelectiveBrowsingRow& row : rows)
        texts.push_back(row.text);
    return texts;
}

class SelectiveBrowsingTreeTest : public testing::Test {
protected:
    SelectiveBrowsingTreeTest()
    {
        context.loadString = &TreeBraced;
        // The row title comes from this callback, so it is also what folder rows are sorted by.
        // The folderPath callback stays unset here; the test of the tips sets it itself.
        context.folderName = [](const DirEntryRefCountPtr& folder) { return folder->GetName(); };
    }
    ScopeEntries entries;
    CaptionContext context;
};

TEST_F(SelectiveBrowsingTreeTest, HeadsAndGroupsCountWhatTheScopeHolds)
{
    // The outer index of groupRows follows organizeRows: entry i lists the children expected below
    // organize row i, and a special row without children takes an empty list.
    struct Case {
        const char* what;
        ScopeSelection scope;
        bool categoryMatchAll;
        std::u16string organizeHead;
        std::vector<std::u16string> organizeRows;
        std::vector<std::vector<std::u16string>> groupRows;
    };
    ScopeSelection oneCategory;
    oneCategory.mode = kModeSelective | kModeOrganize;
    oneCategory.categories = {Category(5, u"Trips")};
    ScopeSelection twoRatings;
    twoRatings.mode = kModeSelective | kModeOrganize;
    twoRatings.organizeFlags = kOrganizeRatings;
    // Given out of order on purpose: the rows are expected as {2115} for rating 1, then {2117} for
    // rating 3.
    twoRatings.ratings = {3, 1};
    // Starts as a copy, so mode, ratings and the ratings flag carry over. The head then counts two
    // special rows, two ratings and two categories, which gives [6].
    ScopeSelection specials = twoRatings;
    specials.organizeFlags |= kOrganizeTagged | kOrganizeImageWell;
    specials.categories = {Category(6, u"Home"), Category(5, u"Away")};
    // Ratings the flags do not include are no part of the scope.
    ScopeSelection unflagged = twoRatings;
    unflagged.organizeFlags = 0;
    const Case cases[] = {
        {"one category", oneCategory, false, u"{795} [1]", {u"[1] {786}"}, {{u"Trips"}}},
        {"two ratings", twoRatings, false, u"{825} [2]", {u"{812}\n[2] {829}"}, {{u"{2115}", u"{2117}"}}},
        {"special rows first, then the groups in their order", specials, true, u"{825} [6]",
         {u"{1398}", u"{155}", u"{812}\n[2] {829}", u"{811}\n[2] {814}"},
         {{}, {}, {u"{2115}", u"{2117}"}, {u"Away", u"Home"}}},
        {"unflagged ratings", unflagged, false, u"{795} [0]", {}, {}},
    };
    for (const Case& c : cases) {
        // The context is shared by the cases, so the flag is set anew for each one. It shows in
        // the first line of a two-row group: the categories get {811} when all must match, while
        // the ratings keep {812}.
        context.categoryMatchAll = c.categoryMatchAll;
        const std::vector<SelectiveBrowsingRow> heads = BuildSelectiveBrowsingTree(c.scope, context);
        // The heads come in a fixed order: folders, organize, calendar. The fatal check protects
        // the indexing that follows.
        ASSERT_EQ(heads.size(), 3u) << c.what;
        EXPECT_EQ(heads[1].kind, kSbOrganizeHead) << c.what;
        EXPECT_EQ(heads[1].text, c.organizeHead) << c.what;
        EXPECT_TRUE(heads[1].included) << c.what;
        EXPECT_EQ(RowTexts(heads[1].children), c.organizeRows) << c.what;
        // The second bound keeps a tree with too few rows from being indexed past its end; the
        // comparison above has already reported the missing rows.
        for (std::size_t i = 0; i < c.groupRows.size() && i < heads[1].children.size(); ++i)
            EXPECT_EQ(RowTexts(heads[1].children[i].children), c.groupRows[i]) << c.what << " row " << i;
    }
}

TEST_F(SelectiveBrowsingTreeTest, SectionsOutsideTheScopeSaySoAndFoldersAreSortedByTitle)
{
    ScopeSelection scope;
    // Only the folders section is switched on. The organize and calendar heads must still be
    // built, but marked as not included.
    scope.mode = kModeSelective | kModeFolders;
    scope.folders.Add(entries.Folder("Zoo"));
    // Kept in a variable so that the row can be compared with this very entry after sorting has
    // moved it ahead of Zoo.
    DirEntryRefCountPtr beach = entries.Folder("Beach");
    scope.folders.Add(beach);
    scope.dateRanges = {Range(2013, 3, 5, 0, 2013, 3, 5, 23, 59)};

    const std::vector<SelectiveBrowsingRow> heads = BuildSelectiveBrowsingTree(scope, context);
    ASSERT_EQ(heads.size(), 3u);
    EXPECT_EQ(heads[0].text, u"{815} [2]");
    EXPECT_TRUE(heads[0].included);
    EXPECT_TRUE(heads[0].note.empty());
    // Sorted by the shown title; each row keeps its folder.
    EXPECT_EQ(RowTexts(heads[0].children), (std::vector<std::u16string>{u"Beach", u"Zoo"}));
    EXPECT_EQ(heads[0].children[0].folder, beach);
    // The calendar holds a range, but the scope leaves the calendar out.
    EXPECT_EQ(heads[2].text, u"{787} [1]");
    EXPECT_FALSE(heads[2].included);
    // The note is what tells the user that a section is left out; the included folders head has
    // none.
    EXPECT_EQ(heads[2].note, u"{810}");
    ASSERT_EQ(heads[2].children.size(), 1u);
    EXPECT_EQ(heads[2].children[0].kind, kSbDateRange);
    EXPECT_EQ(heads[1].text, u"{795} [0]");
    EXPECT_FALSE(heads[1].included);
}

/// The row of that kind anywhere below the rows.
const SelectiveBrowsingRow* FindRow(const std::vector<SelectiveBrowsingRow>& rows, int kind, const std::u16string& text)
{
    // Depth first, each row before its children, so the first match in display order wins. An
    // empty text accepts any row of the kind. The result points into the given rows and is valid
    // only as long as they live unchanged.
    for (const SelectiveBrowsingRow& row : rows) {
        if (row.kind == kind && (text.empty() || row.text == text))
            return &row;
        if (const SelectiveBrowsingRow* below = FindRow(row.children, kind, text))
            return below;
    }
    return nullptr;
}

TEST_F(SelectiveBrowsingTreeTest, RowsCarryWhatTheyStandForAndTheirTips)
{
    ScopeSelection scope;
    scope.mode = kModeSelective | kModeOrganize | kModeFolders | kModeCalendar;
    // No flag is set for the categories: their group is expected merely because the selection
    // holds one.
    scope.organizeFlags = kOrganizeRatings | kOrganizeLabels | kOrganizeKeywords | kOrganizeMetadata | kOrganizeTagged;
    scope.folders.Add(entries.Folder("Beach"));
    // Rating 0 has a caption of its own, {1397}, while rating 4 is shown as {2118}.
    scope.ratings = {0, 4};
    scope.labels = {u"Red", u""};
    scope.categories = {Category(5, u"Trips")};
    scope.keywords = {Keyword(9, u"Dog")};
    scope.metadataValues = {{110, u"Camera", u"X100"}};
    scope.dateRanges = {Range(2013, 3, 5, 0, 2013, 3, 5, 23, 59)};
    // Returns something other than the title, so the folder tip proves that it uses the path:
    // /pics/Beach and not Beach.
    context.folderPath = [](const DirEntryRefCountPtr& folder) { return u"/pics/" + folder->GetName(); };
    const std::vector<SelectiveBrowsingRow> heads = BuildSelectiveBrowsingTree(scope, context);

    struct Case {
        int kind;
        std::u16string text;
        std::u16string tooltip;
    };
    // A value row's tip is its type, a colon, the value, an empty line and a hint, as in {786}:
    // Trips followed by {20}. Heads and groups have the hint alone, and the tagged row has no tip.
    const Case cases[] = {
        {kSbFoldersHead, {}, u"{16}"},
        {kSbOrganizeHead, {}, u"{17}"},
        {kSbCalendarHead, {}, u"{18}"},
        {kSbFolder, u"Beach", u"{785}: /pics/Beach\r\n\r\n{19}"},
        {kSbRating, u"{1397}", u"{797}: {1397}\r\n\r\n{21}"},
        {kSbRatingsGroup, {}, u"{24}"},
        {kSbLabel, u"{22352}", u"{22359}: {22352}\r\n\r\n{3003}"},
        {kSbLabelsGroup, {}, u"{3000}"},
        {kSbCategory, u"Trips", u"{786}: Trips\r\n\r\n{20}"},
        {kSbCategoriesGroup, {}, u"{23}"},
        {kSbKeyword, u"Dog", u"{22617}: Dog\r\n\r\n{22619}"},
        {kSbKeywordsGroup, {}, u"{22620}"},
        {kSbMetadataValue, u"X100", u"{12109}: X100\r\n\r\n{175}"},
        {kSbMetadataGroup, {}, u"{174}"},
        {kSbTagged, {}, u""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.kind);
        const SelectiveBrowsingRow* row = FindRow(heads, c.kind, c.text);
        // Fatal, because the row is dereferenced next.
        ASSERT_NE(row, nullptr);
        EXPECT_EQ(row->tooltip, c.tooltip);
    }
    // What each row stands for, so a click or a clear acts on it.
    EXPECT_EQ(FindRow(heads, kSbRating, u"{1397}")->rating, 0);
    EXPECT_EQ(FindRow(heads, kSbRating, u"{2118}")->rating, 4);
    // The row keeps the label as stored in the scope, not the caption {22352} that is shown for
    // it; clearing by caption would match nothing.
    EXPECT_EQ(FindRow(heads, kSbLabel, u"{22352}")->label, std::u16string());
    EXPECT_EQ(FindRow(heads, kSbLabel, u"Red")->label, u"Red");
    EXPECT_EQ(FindRow(heads, kSbCategory, u"Trips")->category->GetID(), 5);
    EXPECT_EQ(FindRow(heads, kSbKeyword, u"Dog")->keyword->GetID(), 9);
    EXPECT_EQ(FindRow(heads, kSbMetadataValue, u"X100")->metadata->field, 110);
    EXPECT_TRUE(FindRow(heads, kSbDateRange, {})->range.has_value());
    // Groups, heads, embed pending and tagged never light up or select.
    for (int kind : {kSbFoldersHead, kSbRatingsGroup, kSbCategoriesGroup, kSbEmbedPending, kSbTagged})
        EXPECT_FALSE(IsSelectiveRowHot(kind)) << kind;
    for (int kind : {kSbFolder, kSbRating, kSbCategory, kSbDateRange, kSbKeyword, kSbNoKeywords, kSbImageWell})
        EXPECT_TRUE(IsSelectiveRowHot(kind)) << kind;
}

TEST_F(SelectiveBrowsingTreeTest, ARowClearTakesOutOnlyWhatItStandsFor)
{
    ScopeSelection scope;
    scope.mode = kModeSelective | kModeOrganize;
    scope.organizeFlags = kOrganizeRatings | kOrganizeLabels | kOrganizeKeywords | kOrganizeTagged | kOrganizeImageWell;
    scope.ratings = {1, 3};
    scope.labels = {u"Red", u"Blue"};
    scope.categories = {Category(5, u"Trips"), Category(6, u"Home")};
    scope.keywords = {Keyword(9, u"Dog")};

    // Makes a row that knows only its kind. Used as it stands for a value kind, it shows what a
    // clear does when the value is absent.
    auto row = [](int kind) {
        SelectiveBrowsingRow r;
        r.kind = kind;
        return r;
    };
    SelectiveBrowsingRow rating = row(kSbRating);
    rating.rating = 3;
    SelectiveBrowsingRow label = row(kSbLabel);
    // Differs from the stored Red in case, and must still remove it.
    label.label = u"red";
    SelectiveBrowsingRow category = row(kSbCategory);
    // Carries the ID of Home under another name, so only a match by ID can find it.
    category.category = Category(6, u"Home (renamed)");
    SelectiveBrowsingRow keyword = row(kSbKeyword);
    keyword.keyword = Keyword(9, u"Dog");

    struct Case {
        const char* what;
        SelectiveBrowsingRow row;
        DWORD flags;
        std::vector<std::int32_t> ratings;
        std::size_t labels;
        std::size_t categories;
        std::size_t keywords;
    };
    // The flags before any clear. Each case states its result as this value, less at most one
    // flag.
    const DWORD all = scope.organizeFlags;
    // A flag goes once its list is empty: removing rating 3 leaves {1} and keeps the flag, while
    // removing the only keyword drops it. Categories have no flag here, so clearing both leaves
    // the flags alone. A missing value is treated differently by kind: a rating row then clears
    // every rating, a category row nothing.
    const Case cases[] = {
        {"one rating", rating, all, {1}, 2, 2, 1},
        {"every rating", row(kSbRatingsGroup), all & ~kOrganizeRatings, {}, 2, 2, 1},
        {"a rating row without its value: every rating", row(kSbRating), all & ~kOrganizeRatings, {}, 2, 2, 1},
        {"a label by its name in any case", label, all, {1, 3}, 1, 2, 1},
        {"a category by its ID", category, all, {1, 3}, 2, 1, 1},
        {"the last keyword takes its flag", keyword, all & ~kOrganizeKeywords, {1, 3}, 2, 2, 0},
        {"tagged", row(kSbTagged), all & ~kOrganizeTagged, {1, 3}, 2, 2, 1},
        {"image well", row(kSbImageWell), all & ~kOrganizeImageWell, {1, 3}, 2, 2, 1},
        {"every category", row(kSbCategoriesGroup), all, {1, 3}, 2, 0, 1},
        {"a category row without its category: nothing", row(kSbCategory), all, {1, 3}, 2, 2, 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Each case starts from the same full scope, so the cases do not build on one another and
        // their order does not matter.
        const std::optional<ScopeSelection> reduced = ScopeWithoutRow(scope, c.row);
        ASSERT_TRUE(reduced.has_value());
        EXPECT_EQ(reduced->organizeFlags, c.flags);
        EXPECT_EQ(reduced->ratings, c.ratings);
        EXPECT_EQ(reduced->labels.size(), c.labels);
        EXPECT_EQ(reduced->categories.size(), c.categories);
        EXPECT_EQ(reduced->keywords.size(), c.keywords);
        // Even when a group is emptied, the organize section stays switched on.
        EXPECT_EQ(reduced->mode, scope.mode);
    }
    // Folders, dates and heads are taken out by their own panes.
    for (int kind : {kSbFolder, kSbDateRange, kSbFoldersHead, kSbOrganizeHead})
        EXPECT_FALSE(ScopeWithoutRow(scope, row(kind)).has_value()) << kind;
}

} // namespace
} // namespace orquil::test
