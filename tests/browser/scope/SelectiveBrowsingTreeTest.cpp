// The rows of the selective-browsing tree over a string table that answers "{id}" for every id:
// the heads' counts and words, the groups' one-row and two-row texts, the special rows before
// the groups, and the folder rows.

#include "ScopeTestSupport.h"
#include "browser/scope/SelectiveBrowsingTree.h"

#include <gtest/gtest.h>

namespace orquil::test {
namespace {

using namespace orquil::scope;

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
        context.folderName = [](const DirEntryRefCountPtr& folder) { return folder->GetName(); };
    }
    ScopeEntries entries;
    CaptionContext context;
};

TEST_F(SelectiveBrowsingTreeTest, HeadsAndGroupsCountWhatTheScopeHolds)
{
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
    twoRatings.ratings = {3, 1};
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
        context.categoryMatchAll = c.categoryMatchAll;
        const std::vector<SelectiveBrowsingRow> heads = BuildSelectiveBrowsingTree(c.scope, context);
        ASSERT_EQ(heads.size(), 3u) << c.what;
        EXPECT_EQ(heads[1].kind, kSbOrganizeHead) << c.what;
        EXPECT_EQ(heads[1].text, c.organizeHead) << c.what;
        EXPECT_TRUE(heads[1].included) << c.what;
        EXPECT_EQ(RowTexts(heads[1].children), c.organizeRows) << c.what;
        for (std::size_t i = 0; i < c.groupRows.size() && i < heads[1].children.size(); ++i)
            EXPECT_EQ(RowTexts(heads[1].children[i].children), c.groupRows[i]) << c.what << " row " << i;
    }
}

TEST_F(SelectiveBrowsingTreeTest, SectionsOutsideTheScopeSaySoAndFoldersAreSortedByTitle)
{
    ScopeSelection scope;
    scope.mode = kModeSelective | kModeFolders;
    scope.folders.Add(entries.Folder("Zoo"));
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
    EXPECT_EQ(heads[2].note, u"{810}");
    ASSERT_EQ(heads[2].children.size(), 1u);
    EXPECT_EQ(heads[2].children[0].kind, kSbDateRange);
    EXPECT_EQ(heads[1].text, u"{795} [0]");
    EXPECT_FALSE(heads[1].included);
}

} // namespace
} // namespace orquil::test
