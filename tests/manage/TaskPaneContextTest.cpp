// The task pane's context for each pane and selection, and the selection summary it is chosen from.
#include "manage/CBrowser.h"

#include "browser/IBrowser.h"

#include <gtest/gtest.h>

#include <set>

namespace {

using Selection = CBrowser::TaskPaneSelection;

// Makes a selection of the given size and lets set change further fields. Everything it leaves
// alone keeps its default, so a row of the table names just what matters to it. A null set changes
// nothing.
Selection With(int count, void (*set)(Selection&) = nullptr)
{
    Selection selection;
    selection.count = count;
    if (set)
        set(selection);
    return selection;
}

} // namespace

TEST(TaskPaneContextTest, EachPaneAndSelectionHasItsContext)
{
    // A row given as {} tests the defaults of the selection. For the folder tree they give the
    // same context as a missing folder, 3, and for the category tree the locked one, 4.
    struct Case {
        const char* name;
        int pane;
        // Filled in by hand and not taken from a real list or tree, so rows can hold states that
        // would be hard to set up.
        Selection selection;
        // The number of the context, or -1 where the pane has none to show.
        int context;
    };
    // Where several flags are set, the rows fix which one wins. Private beats archived: an image
    // with both gives 28 in the basket and 45 in the list. All archives beats private, giving 60.
    // The basket takes its items as images without being told, so With(1) gives 23, while in the
    // list the same selection lacks allImages and counts as mixed, 56. Calendar contexts run
    // against the view number as 12 - view: view 0 gives 12 and view 4 gives 8, and view 7 has
    // none. The search and burn basket rows give 38 and 39 even with three items selected.
    const Case cases[] = {
        {"folder tree without a selected item", kPaneFolderTree, {}, 3},
        {"folder tree on a missing folder", kPaneFolderTree,
         With(0, [](Selection& s) { s.folder = Selection::Folder::Missing; }), 3},
        {"folder tree on a shortcut", kPaneFolderTree,
         With(0, [](Selection& s) { s.folder = Selection::Folder::NotFolder; }), 2},
        {"folder tree on an offline disc", kPaneFolderTree,
         With(0, [](Selection& s) { s.folder = Selection::Folder::OfflineDisc; }), 1},
        {"folder tree on a folder", kPaneFolderTree, With(0, [](Selection& s) { s.folder = Selection::Folder::Plain; }),
         0},
        {"category tree, special item", kPaneCategories,
         With(0, [](Selection& s) { s.category = Selection::Category::Special; }), 7},
        {"category tree, deletable", kPaneCategories,
         With(0, [](Selection& s) { s.category = Selection::Category::Normal; }), 6},
        {"category tree, locked with room for more", kPaneCategories,
         With(0, [](Selection& s) { s.category = Selection::Category::LockedCanAddSubCategories; }), 5},
        {"category tree, locked", kPaneCategories, {}, 4},
        {"calendar events", kPaneCalendar, With(0, [](Selection& s) { s.calendarView = 0; }), 12},
        {"calendar year", kPaneCalendar, With(0, [](Selection& s) { s.calendarView = 1; }), 11},
        {"calendar month", kPaneCalendar, With(0, [](Selection& s) { s.calendarView = 2; }), 10},
        {"calendar day", kPaneCalendar, With(0, [](Selection& s) { s.calendarView = 3; }), 9},
        {"calendar expanded month", kPaneCalendar, With(0, [](Selection& s) { s.calendarView = 4; }), 8},
        {"calendar in a view of no context", kPaneCalendar, With(0, [](Selection& s) { s.calendarView = 7; }), -1},
        {"basket, nothing selected", kPaneImageBasket, {}, 22},
        {"basket, one image", kPaneImageBasket, With(1), 23},
        {"basket, one image without encoder", kPaneImageBasket, With(1, [](Selection& s) { s.hasNonEncodable = true; }),
         24},
        {"basket, one image on a disc", kPaneImageBasket, With(1, [](Selection& s) { s.onCatalogedDisc = true; }), 25},
        {"basket, one image on a disc without encoder", kPaneImageBasket,
         With(1, [](Selection& s) { s.onCatalogedDisc = s.hasNonEncodable = true; }), 26},
        {"basket, one image in an archive", kPaneImageBasket, With(1, [](Selection& s) { s.inArchive = true; }), 27},
        {"basket, one private image", kPaneImageBasket, With(1, [](Selection& s) { s.isPrivate = s.inArchive = true; }),
         28},
        {"basket, one archived image without encoder", kPaneImageBasket,
         With(1, [](Selection& s) { s.inArchive = s.hasNonEncodable = true; }), 29},
        {"basket, several", kPaneImageBasket, With(2), 31},
        {"basket, several without encoder", kPaneImageBasket, With(2, [](Selection& s) { s.hasNonEncodable = true; }),
         32},
        {"basket, several on a disc", kPaneImageBasket, With(2, [](Selection& s) { s.onCatalogedDisc = true; }), 33},
        {"basket, several in an archive", kPaneImageBasket, With(2, [](Selection& s) { s.inArchive = true; }), 34},
        {"basket, several private", kPaneImageBasket, With(2, [](Selection& s) { s.isPrivate = true; }), 35},
        {"search", kPaneSearch, With(3), 38},
        {"burn basket", kPaneBurnBasket, With(3), 39},
        {"favourites", kPaneFavorites, {}, 39},
        {"private folders", kPanePrivateFolders, {}, 39},
        {"list, nothing selected", kPaneFileList, {}, 39},
        {"list, one image", kPaneFileList, With(1, [](Selection& s) { s.allImages = true; }), 40},
        {"list, one image without encoder", kPaneFileList,
         With(1, [](Selection& s) { s.allImages = s.hasNonEncodable = true; }), 41},
        {"list, one image on a disc", kPaneFileList,
         With(1, [](Selection& s) { s.allImages = s.onCatalogedDisc = true; }), 42},
        {"list, one image on a disc without encoder", kPaneFileList,
         With(1, [](Selection& s) { s.allImages = s.onCatalogedDisc = s.hasNonEncodable = true; }), 43},
        {"list, one archived image", kPaneFileList, With(1, [](Selection& s) { s.allImages = s.inArchive = true; }),
         44},
        {"list, one private image", kPaneFileList,
         With(1, [](Selection& s) { s.allImages = s.isPrivate = s.inArchive = true; }), 45},
        {"list, one archived image without encoder", kPaneFileList,
         With(1, [](Selection& s) { s.allImages = s.inArchive = s.hasNonEncodable = true; }), 46},
        {"list, several images", kPaneFileList, With(2, [](Selection& s) { s.allImages = true; }), 47},
        {"list, several images without encoder", kPaneFileList,
         With(2, [](Selection& s) { s.allImages = s.hasNonEncodable = true; }), 48},
        {"list, several images on a disc", kPaneFileList,
         With(2, [](Selection& s) { s.allImages = s.onCatalogedDisc = true; }), 49},
        {"list, several archived images", kPaneFileList,
         With(2, [](Selection& s) { s.allImages = s.inArchive = true; }), 50},
        {"list, several private images", kPaneFileList, With(2, [](Selection& s) { s.allImages = s.isPrivate = true; }),
         51},
        {"list, one folder", kPaneFileList, With(1, [](Selection& s) { s.hasFolders = true; }), 52},
        {"list, one folder on a disc", kPaneFileList,
         With(1, [](Selection& s) { s.hasFolders = s.onCatalogedDisc = true; }), 53},
        {"list, one archived folder", kPaneFileList, With(1, [](Selection& s) { s.hasFolders = s.inArchive = true; }),
         54},
        {"list, one private folder", kPaneFileList, With(1, [](Selection& s) { s.hasFolders = s.isPrivate = true; }),
         55},
        {"list, mixed", kPaneFileList, With(2, [](Selection& s) { s.hasFolders = true; }), 56},
        {"list, one other file", kPaneFileList, With(1), 56},
        {"list, mixed on a disc", kPaneFileList, With(2, [](Selection& s) { s.onCatalogedDisc = true; }), 57},
        {"list, mixed in an archive", kPaneFileList, With(2, [](Selection& s) { s.inArchive = true; }), 58},
        {"list, mixed private", kPaneFileList, With(2, [](Selection& s) { s.isPrivate = true; }), 59},
        {"list, archives", kPaneFileList, With(2, [](Selection& s) { s.allArchives = s.isPrivate = true; }), 60},
        {"properties, nothing selected", kPaneProperties, {}, 13},
        {"properties, one image", kPaneProperties, With(1, [](Selection& s) { s.allImages = true; }), 14},
        {"properties, one image on a disc", kPaneProperties,
         With(1, [](Selection& s) { s.allImages = s.onCatalogedDisc = true; }), 15},
        {"properties, one archived image without encoder", kPaneProperties,
         With(1, [](Selection& s) { s.allImages = s.inArchive = s.hasNonEncodable = true; }), 16},
        {"properties, one image without encoder", kPaneProperties,
         With(1, [](Selection& s) { s.allImages = s.hasNonEncodable = true; }), 17},
        {"properties, several images", kPaneProperties, With(2, [](Selection& s) { s.allImages = true; }), 18},
        {"properties, several images on a disc", kPaneProperties,
         With(2, [](Selection& s) { s.allImages = s.onCatalogedDisc = true; }), 19},
        {"properties, mixed", kPaneProperties, With(2), 20},
        {"properties, mixed in an archive", kPaneProperties, With(2, [](Selection& s) { s.inArchive = true; }), 21},
        {"no pane had the focus yet", kPaneNone, With(1), -1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The choice is a static function of the pane and the selection alone, so no browser
        // window has to be made for this test.
        EXPECT_EQ(CBrowser::ChooseTaskPaneContext(c.pane, c.selection), c.context);
    }
}

// Sweeps 11 panes, 3 counts and 128 flag combinations, 4224 calls in all. The folder, category and
// calendar view fields keep their defaults here; the table above and the category test below vary
// those.
TEST(TaskPaneContextTest, NoPaneAndSelectionGivesANumberWithoutAContext)
{
    // Every flag combination over one, two and no items, for every pane.
    std::set<int> seen;
    for (int pane : {kPaneNone, kPaneFolderTree, kPaneCategories, kPaneCalendar, kPaneImageBasket, kPaneBurnBasket,
                     kPaneFileList, kPaneSearch, kPaneProperties, kPaneFavorites, kPanePrivateFolders}) {
        // Zero, one and two stand for the three sizes that the table tells apart: nothing, a
        // single item and several.
        for (int count : {0, 1, 2}) {
            // Seven flags give 2 to the power 7 = 128 combinations. Contradictory ones, such as
            // all images together with folders, or flags with a count of zero, are included on
            // purpose: they too must end in a known number.
            for (unsigned bits = 0; bits < 128; ++bits) {
                Selection s;
                s.count = count;
                // Each flag has a bit of its own, and any non-zero result becomes true. With bits
                // at 40 = 8 + 32, the selection is archived and private and nothing else. A new
                // flag needs the next bit and a doubled loop limit.
                s.allImages = bits & 1;
                s.hasFolders = bits & 2;
                s.hasNonEncodable = bits & 4;
                s.inArchive = bits & 8;
                s.onCatalogedDisc = bits & 16;
                s.isPrivate = bits & 32;
                s.allArchives = bits & 64;
                const int context = CBrowser::ChooseTaskPaneContext(pane, s);
                // Gathers the results of all panes, because the check on the unused numbers can
                // only be made once the sweep is complete.
                seen.insert(context);
                // The range alone would let 30, 36 and 37 through, which is why they are looked
                // for separately at the end. The pane and the bits are printed on failure; the
                // count is not.
                EXPECT_TRUE(context == -1 || (context >= 0 && context <= 60)) << pane << " " << bits;
            }
        }
    }
    // These three numbers lie inside the range from 0 to 60 but belong to no context, so no pane
    // and selection may lead to them.
    for (int none : {30, 36, 37})
        EXPECT_EQ(seen.count(none), 0u) << none;
}

namespace {

/// A category tree that answers its three questions as told.
class FakeCategoryTree : public CBrowser::TaskPaneCategoryQueries {
public:
    // The three answers are independent, so a test can also make a tree say yes to several
    // questions at once and see which one CategoryOf puts first.
    FakeCategoryTree(bool imageWell, bool normal, bool canAdd) : m_imageWell(imageWell), m_normal(normal), m_canAdd(canAdd)
    {
    }
    // Constant answers make the order in which CategoryOf asks its questions irrelevant to the
    // fake; only the resulting category shows it.
    bool IsImageWellSelected() const override { return m_imageWell; }
    bool IsNormalCategorySelected() const override { return m_normal; }
    bool CanAddSubCategories() const override { return m_canAdd; }

private:
    bool m_imageWell;
    bool m_normal;
    bool m_canAdd;
};

} // namespace

TEST(TaskPaneContextTest, TheCategoryTreesAnswersChooseItsContext)
{
    // The three answers stand in the same order as the parameters of FakeCategoryTree, so a row
    // can be passed straight on.
    struct Case {
        bool imageWell;
        bool normal;
        bool canAdd;
        int context;
    };
    // All eight combinations of three answers. The image well decides first: the four rows with it
    // give 7 whatever the others say. Then a normal category gives 6, with or without room for
    // more. Only when both are false does canAdd count, giving 5 with it and 4 without.
    const Case cases[] = {
        {false, false, false, 4}, {false, false, true, 5}, {false, true, false, 6}, {false, true, true, 6},
        {true, false, false, 7},  {true, true, true, 7},   {true, false, true, 7},  {true, true, false, 7},
    };
    for (const Case& c : cases) {
        // The rows have no name, so a failure is marked by its three answers. Message writes a
        // bool as a word, so the second row reads falsefalsetrue.
        SCOPED_TRACE(testing::Message() << c.imageWell << c.normal << c.canAdd);
        Selection selection;
        // The fake is a temporary that is gone after this statement; what stays is the category it
        // led to.
        selection.category = CBrowser::CategoryOf(FakeCategoryTree(c.imageWell, c.normal, c.canAdd));
        // Checks the two steps together, from the tree's answers to a category and from the
        // category to a context. A wrong number can therefore come from either; the category rows
        // of the table above test the second step alone.
        EXPECT_EQ(CBrowser::ChooseTaskPaneContext(kPaneCategories, selection), c.context);
    }
}
