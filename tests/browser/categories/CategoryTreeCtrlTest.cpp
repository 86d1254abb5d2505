// The category tree controls offscreen over a real catalogue: sections by style, the items of
// the special rows, the assignment display, the expanded heads kept between runs, the head
// buttons, browsing by the selection and the tree state.

#include "CategoryTestSupport.h"
#include "browser/UpdateTypes.h"
#include "browser/categories/CCategoryTreeCtrl.h"
#include "browser/categories/assign/LabelPresets.h"
#include "browser/categories/CKeywordTreeDBCache.h"
#include "browser/categories/CategoryDialogs.h"
#include "browser/categories/CategoryTreeIcons.h"
#include "browser/categories/CategoryTreeState.h"
#include "filemodel/CAsset.h"
#include "filemodel/CDirEntry.h"
#include "options/TreeOptions.h"
#include "platform/window/CWindowBase.h"
#include "platform/window/PromptService.h"
#include "platform/window/WindowFunctions.h"
#include "tests/support/TestApplication.h"
#include "ui/bars/CColorLabelMapper.h"

#include <QHelpEvent>
#include <QPainter>
#include <QTest>
#include <QToolTip>

#include <functional>

namespace orquil::test {
namespace {

// Runs the event loop until done() holds and tells whether it did. At most 5000 rounds of about 5
// ms each are made, so a condition that never comes true ends in a false result. done() is asked
// before each round and once more at the end, so it must be cheap and free of side effects; if it
// holds at the start, no event is handled.
bool Pump(const std::function<bool()>& done)
{
    // Only a hang ends this wait.
    for (int i = 0; i < 5000 && !done(); ++i) {
        QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
        // Also delivers events that the round above left posted, such as commands a control posts
        // to itself.
        QCoreApplication::sendPostedEvents();
    }
    return done();
}

/// The control with the commands it is sent recorded.
class RecordingTree final : public CCategoryTreeCtrl {
public:
    using CCategoryTreeCtrl::CCategoryTreeCtrl;
    // Records and then passes the message on, so a recorded command still has its normal effect,
    // including opening a menu or dialog.
    LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override
    {
        if (message == WM_COMMAND)
            commands.push_back(static_cast<DWORD>(wParam));
        return CCategoryTreeCtrl::WindowProc(message, wParam, lParam);
    }
    // Grows for the life of the control; a test that checks a second action clears it first.
    std::vector<DWORD> commands;
};

class CategoryTreeCtrlTest : public CatalogueFixture {
protected:
    void SetUp() override
    {
        // Comes first because the frame is built on m_data.
        CatalogueFixture::SetUp();
        m_frame = std::make_unique<CategoryFrame>(m_data);
        // Starting from the defaults keeps the expanded heads from depending on states that were
        // set before this test.
        auto guard = m_frame->GetOptions()->GetCategoryTreeOptions().GetGuard();
        if (CCategoryTreeOptions* options = guard.Lock())
            options->SetDefaults();
        // A head button's command opens its menu or dialog: here they close at once.
        CCategoryTreeCtrl::SetMenuRunner([](QMenu&, POINT) { return 0u; });
        // Every dialog counts as cancelled without being shown; the question below is answered
        // with OK.
        SetCategoryDialogRunner([](QDialog&) { return static_cast<int>(QDialog::Rejected); });
        CCategoryTreeCtrl::SetSpecialRowQuestion([](bool&) { return IDOK; });
    }
    void TearDown() override
    {
        // The three functions are not held by the fixture, so they are reset here or they would
        // stay in force for later tests.
        CCategoryTreeCtrl::SetMenuRunner({});
        SetCategoryDialogRunner({});
        CCategoryTreeCtrl::SetSpecialRowQuestion({});
        // The control was built with a raw pointer to the frame, so it has to go first.
        m_tree.reset();
        m_frame.reset();
        // The keyword cache is shut down while the catalogue still exists; the base class destroys
        // the catalogue next.
        GetKeywordTreeCacheHolder().Shutdown();
        CatalogueFixture::TearDown();
    }
    // Builds, fills and shows a control of the given style. The reference is good until the next
    // Make or TearDown, and so are row handles and model nodes taken from that control.
    RecordingTree& Make(DWORD style)
    {
        // The former control goes before the new one is built, so what it stores on closing, such
        // as its expanded heads, is in the options when the new one reads them.
        m_tree.reset();
        // Ownership is given up here and the raw pointers go to the control. The models use the
        // managers of m_data, so names put in m_refusing->refuse do not affect this tree.
        auto* categories = CCategoryTree::Build(m_data->GetCategoryManager()).release();
        // Without the keyword style the control gets a null keyword model.
        auto* keywords =
            (style & kCatStyleKeywords) ? CKeywordTree::Build(m_data->GetKeywordManager()).release() : nullptr;
        m_tree = std::make_unique<RecordingTree>(m_frame.get(), categories, keywords, nullptr, 0, style);
        m_tree->CreateCategoryTree(RECT{0, 0, 320, 900}, nullptr, 1);
        // A fixed size, because the mouse tests work out their points from row rectangles and the
        // viewport's width.
        m_tree->resize(320, 900);
        EXPECT_TRUE(m_tree->Populate());
        m_tree->show();
        return *m_tree;
    }
    // Lists the direct children of a row in display order; a null parent gives the top-level
    // heads.
    std::vector<std::u16string> Texts(HTREEITEM parent)
    {
        std::vector<std::u16string> texts;
        for (HTREEITEM row = parent ? m_tree->GetChildItem(parent) : m_tree->GetRootItem(); row;
             row = m_tree->GetNextSiblingItem(row))
            texts.push_back(m_tree->GetItemText(row));
        return texts;
    }
    // Looks among the direct children of parent and gives null when no row has that text, which
    // the waiting tests use as their condition.
    HTREEITEM Row(HTREEITEM parent, const std::u16string& text) { return m_tree->FindChildByText(parent, text); }
    // One state image index for each direct child, in display order; 0 means the row shows none.
    std::vector<UINT> States(HTREEITEM parent)
    {
        std::vector<UINT> states;
        for (HTREEITEM row = m_tree->GetChildItem(parent); row; row = m_tree->GetNextSiblingItem(row))
            states.push_back(m_tree->GetStateImage(row));
        return states;
    }
    // Returns void because the ASSERT macros need that; a failure ends this helper, not the test
    // that called it.
    void Rate(const DirEntryRefCountPtr& entry, int rating)
    {
        ASSERT_FALSE(entry.IsNull());
        ASSERT_TRUE(entry->GetAsset());
        ASSERT_TRUE(entry->GetAsset()->SetRating(rating, kUpdateStore, true));
    }

    // Declared before the control, so even without TearDown the frame would be destroyed after it.
    std::unique_ptr<CategoryFrame> m_frame;
    std::unique_ptr<RecordingTree> m_tree;
};

// Text from the loaded bundle, so the expected values follow the language file instead of
// repeating it.
std::u16string S(UINT id)
{
    return orquil::lang::LoadString(id);
}

// Compares a control with all sections to a narrow one. Whole lists are compared, so a missing,
// extra or misplaced head fails the test too.
TEST_F(CategoryTreeCtrlTest, TheStyleChoosesTheSections)
{
    // 0x1FFF sets the low thirteen style bits, which gives all seven heads.
    RecordingTree& full = Make(0x1FFF);
    EXPECT_EQ(Texts(nullptr),
              (std::vector<std::u16string>{S(1389), S(1391), S(22346) + u" (" + S(2386) + u")", S(22609), S(193),
                                           S(21478), S(1386)}));
    // The test creates none of these four: a fresh catalogue has them, and other tests here rely
    // on Places and People being there.
    EXPECT_EQ(Texts(full.GetHeadRow(kCatStyleCategories)),
              (std::vector<std::u16string>{u"Events", u"Other", u"People", u"Places"}));
    EXPECT_EQ(Texts(full.GetHeadRow(kCatStyleSpecial)),
              (std::vector<std::u16string>{S(1398), S(21702), S(1399), S(22809), S(155)}));
    // The rows read their own names, not texts other windows keep under the same ids.
    EXPECT_EQ(Texts(full.GetHeadRow(kCatStyleSpecial))[2], u"Uncategorized");
    EXPECT_EQ(Texts(full.GetHeadRow(kCatStyleSpecial))[4], u"Tagged");
    EXPECT_EQ(Texts(nullptr)[5], u"Saved Searches");
    EXPECT_EQ(Texts(full.GetHeadRow(kCatStyleRatings)),
              (std::vector<std::u16string>{S(1392), S(1393), S(1394), S(1395), S(1396), S(1397)}));
    EXPECT_EQ(Texts(full.GetHeadRow(kCatStyleLabels)).front(), u"Red");
    // No saved searches: the one row that offers to save one, which sends 21476 to the tree.
    HTREEITEM offer = full.GetChildItem(full.GetHeadRow(kCatStyleSavedSearches));
    ASSERT_NE(offer, nullptr);
    EXPECT_EQ(full.GetRowKind(offer), KindClickableText);
    // A click on this row is a command, so it must not become part of the selection that is
    // browsed.
    EXPECT_FALSE(full.IsSelectableItem(offer));
    full.OnItemClicked(offer);
    // The command may come through the message queue, so events are run until it is recorded; the
    // exact comparison after this also rules out a second one.
    ASSERT_TRUE(Pump([&] { return !full.commands.empty(); }));
    EXPECT_EQ(full.commands, (std::vector<DWORD>{21476}));

    // Make destroys the control that full refers to, so full and its rows must not be used from
    // here on.
    RecordingTree& chooser = Make(0x24);
    EXPECT_EQ(Texts(nullptr), (std::vector<std::u16string>{S(1389)}));
    EXPECT_EQ(chooser.GetHeadRow(kCatStyleRatings), nullptr);
    EXPECT_EQ(chooser.GetHeadRow(kCatStyleKeywords), nullptr);
    chooser.Select(Row(chooser.GetHeadRow(kCatStyleCategories), u"Places"), TVGN_CARET);
    // The caret is on a category, so there is no current keyword, and asking for one must be
    // harmless in a tree without keywords.
    EXPECT_EQ(chooser.GetCurrentKeyword(), nullptr);
    ASSERT_NE(chooser.GetCurrentCategory(), nullptr);
    EXPECT_EQ(chooser.GetCurrentCategory()->GetName(), u"Places");
    // Without the state-images style no row carries a state image.
    EXPECT_EQ(States(chooser.GetHeadRow(kCatStyleCategories)), (std::vector<UINT>{0, 0, 0, 0}));
}

// Checks the row items on their own, without a control, so it needs only the loaded texts.
TEST_F(CategoryTreeCtrlTest, PlainItemsCarryTheirKindImageAndValue)
{
    CCategoryTreeHeadItem head(1389);
    EXPECT_EQ(head.GetImage(), 0);
    EXPECT_EQ(head.GetKind(), KindHead);
    // The arguments are the rating, the text ID and the image: 0 stars, the text for not rated,
    // image 5.
    CCategoryTreeRatingItem unrated(0, 1397, 5);
    EXPECT_EQ(unrated.GetRating(), 0);
    EXPECT_EQ(unrated.GetImage(), 5);
    CCategoryTreeNoKeywordsItem none(7);
    EXPECT_EQ(none.GetKind(), KindNoKeywords);
    EXPECT_EQ(none.GetImage(), 7);
    EXPECT_EQ(none.GetText(), S(22809));
    // Sets the text through the base type and reads it through the derived one, which shows that
    // both use the same text and that it can replace the one loaded by ID.
    CCategoryTreeBaseItem& base = none;
    base.SetText(u"Untagged");
    EXPECT_EQ(none.GetText(), u"Untagged");
    CCategoryTree::CCategoryTreeNode node(CCategory(u"Beach", 1, 2, 0));
    // A node's item has no text of its own at first, although the category in it is named Beach.
    EXPECT_EQ(node.GetTreeItem().GetText(), u"");
    EXPECT_EQ(node.GetKind(), KindCategory);
}

// Feeds the frame different targets and compares the images of the category and rating rows.
// Pictures a and b are rated 3, c is rated 4, loose is not catalogued, and only a is put into
// Places.
TEST_F(CategoryTreeCtrlTest, TheAssignmentDisplayFollowsTheTargets)
{
    const DirEntryRefCountPtr a = File("a.jpg");
    const DirEntryRefCountPtr b = File("b.jpg");
    const DirEntryRefCountPtr c = File("c.jpg");
    const DirEntryRefCountPtr loose = File("loose.jpg", false);
    // A shortcut whose target cannot be found.
    WriteFile(Pictures() / "dead.lnk", "x");
    // The entry itself must exist, which the loop below asserts; it is the target behind it that
    // cannot be found.
    const DirEntryRefCountPtr dead = m_data->GetDirEntryFromPath((Pictures() / "dead.lnk").u16string(), {});
    Rate(a, 3);
    Rate(b, 3);
    Rate(c, 4);
    // A separate model, used just to find the ID of Places before the control exists.
    std::unique_ptr<CCategoryTree> built = CCategoryTree::Build(m_data->GetCategoryManager());
    CTree::Node* places = built->FindChild(nullptr, u"Places");
    ASSERT_NE(places, nullptr);
    ASSERT_TRUE(
        m_data->GetCategoryManager()->AddEntriesToCategory(CCategoryTree::GetItem(places)->GetID(), {a}, nullptr));

    RecordingTree& tree = Make(0x1FFF);
    // The heads are looked up once and reused, since a refresh changes the images of rows and
    // leaves the rows in place.
    HTREEITEM categories = tree.GetHeadRow(kCatStyleCategories);
    HTREEITEM ratings = tree.GetHeadRow(kCatStyleRatings);
    using C = CCategoryTreeCtrl;
    // The images depend on how many of the counted targets have a value: none, some or all. For
    // the ratings these are 4, 6 and 5.
    struct Case {
        const char* what;
        std::vector<DirEntryRefCountPtr> targets;
        // Only Places varies, because a alone carries it: with a as the single target it is
        // ticked, with a among three it is partly set.
        std::vector<UINT> categoryStates; // Events, Other, People, Places
        // With {a, c, loose} the ratings are 3, 4 and nothing, so rows 3 and 4 each hold one of
        // three and show 6. With {a, b, b} all three are rated 3 and row 3 shows 5. With {a, b,
        // loose} it is two of three, so row 3 shows 6, and the row for not rated stays at 4.
        std::vector<UINT> ratingStates;   // 1..5, then not rated
    } cases[] = {
        {"no targets",
         {},
         {C::StateBoxEmpty, C::StateBoxEmpty, C::StateBoxEmpty, C::StateBoxEmpty},
         {4, 4, 4, 4, 4, 4}},
        {"one of three rated 3", {a, c, loose}, {1, 1, 1, C::StateBoxPartly}, {4, 4, 6, 6, 4, 4}},
        {"all three rated 3", {a, b, b}, {1, 1, 1, C::StateBoxPartly}, {4, 4, 5, 4, 4, 4}},
        {"the only target", {a}, {1, 1, 1, C::StateBoxTicked}, {4, 4, 5, 4, 4, 4}},
        // Never all: the uncatalogued image is counted but carries no rating here.
        {"uncatalogued counts in n only", {a, b, loose}, {1, 1, 1, C::StateBoxPartly}, {4, 4, 6, 4, 4, 4}},
        {"a dead shortcut is left out", {a, dead}, {1, 1, 1, C::StateBoxTicked}, {4, 4, 5, 4, 4, 4}},
    };
    // Inside this loop c is the case and hides the picture of the same name.
    for (const Case& c : cases) {
        // A fresh table, so no target of the previous case is left over.
        m_frame->targets = CDirRefTable();
        for (const DirEntryRefCountPtr& entry : c.targets) {
            ASSERT_FALSE(entry.IsNull()) << c.what;
            // Inserting at the current count appends, so the targets keep the order of the case.
            m_frame->targets.InsertAt(m_frame->targets.GetCount(), entry);
        }
        // The states are read directly after this call, with no events run in between.
        tree.RefreshAssignmentStates(FALSE);
        EXPECT_EQ(States(categories), c.categoryStates) << c.what;
        EXPECT_EQ(States(ratings), c.ratingStates) << c.what;
    }
    // The frame's selection change reaches the display through a posted message.
    m_frame->targets = CDirRefTable();
    // The last case left Places ticked, so seeing it become empty proves that this update was
    // handled; before the events run the old image may still be there.
    UpdateType selection(UpdateCode::SelectionChanged);
    tree.Update(m_frame.get(), &selection);
    ASSERT_TRUE(Pump([&] { return tree.GetStateImage(Row(categories, u"Places")) == C::StateBoxEmpty; }));
}

// The frame offers one picture and the owning pane another, with different ratings, so the filled
// circle tells which of them the tree used.
TEST_F(CategoryTreeCtrlTest, ATreeInsideAPaneThatHasTheFocusWorksOnThePicturesThatPaneShows)
{
    const DirEntryRefCountPtr listed = File("listed.jpg");
    const DirEntryRefCountPtr shown = File("shown.jpg");
    Rate(listed, 4);
    Rate(shown, 3);
    // The pane that holds the tree, as the properties pane holds its tabs' trees.
    struct Pane : QWidget, CWindowBase {
        // Ties a window handle to this widget, so the frame can name the pane as the one that has
        // the focus.
        Pane() { CreateHandle({}, {}, this); }
        // A destructor body runs before the bases are destroyed, so the widget still exists while
        // its handle is taken down.
        ~Pane() override { DestroyHandle(); }
    } pane;
    m_tree.reset();
    // Built by hand because Make takes no parent. The keyword model is null here, so the keyword
    // style bit is cleared to match.
    m_tree = std::make_unique<RecordingTree>(m_frame.get(), CCategoryTree::Build(m_data->GetCategoryManager()).release(),
                                             nullptr, nullptr, 0, 0x1FFF & ~kCatStyleKeywords, &pane);
    m_tree->CreateCategoryTree(RECT{0, 0, 320, 900}, nullptr, 1);
    ASSERT_TRUE(m_tree->Populate());
    RecordingTree& tree = *m_tree;
    // Supplies the pane's own pictures. It captures by reference, so it may be called only while
    // the locals of this test exist.
    tree.SetOwnerPaneEntries([&] {
        CDirRefTable entries;
        entries.Add(shown);
        return entries;
    });
    m_frame->targets.Add(listed);
    HTREEITEM ratings = tree.GetHeadRow(kCatStyleRatings);
    using C = CCategoryTreeCtrl;
    struct Case {
        const char* what;
        HWND focused;
        std::vector<UINT> ratingStates; // 1..5, then not rated
    };
    // With no focused pane the frame's target counts, rated 4, and the fourth circle is full. With
    // this pane focused the callback's picture counts, rated 3, and the third is full.
    for (const Case& c : {Case{"another pane has the focus", nullptr, {4, 4, 4, C::StateCircleFull, 4, 4}},
                          Case{"the tree's own pane has it", pane.GetSafeHwnd(), {4, 4, C::StateCircleFull, 4, 4, 4}}}) {
        SCOPED_TRACE(c.what);
        m_frame->focusedPane = c.focused;
        tree.RefreshAssignmentStates(FALSE);
        EXPECT_EQ(States(ratings), c.ratingStates);
    }
    // A click on a rating row rates what the pane shows, not the list's selection.
    tree.ToggleAssignment(tree.GetNextSiblingItem(tree.GetChildItem(ratings)));
    // The first rating row stands for 1, so its next sibling stands for 2. The loop ended with the
    // pane focused, so the picture shown goes from 3 to 2 while the listed one keeps its 4.
    EXPECT_EQ(shown->GetAsset()->GetRating(0), 2);
    EXPECT_EQ(listed->GetAsset()->GetRating(0), 4);
}

// Sends real mouse clicks to the state images, so hit testing and the assignment are checked
// together, as well as that the click leaves the row unselected.
TEST_F(CategoryTreeCtrlTest, AClickOnARowsCheckBoxOrCircleGivesItToTheTargetsWithoutBrowsingIt)
{
    const DirEntryRefCountPtr a = File("a.jpg");
    const DirEntryRefCountPtr b = File("b.jpg");
    // Both start at 1, so a rating of 3 at the end can only come from the click.
    Rate(a, 1);
    Rate(b, 1);
    m_frame->targets.Add(a);
    m_frame->targets.Add(b);
    RecordingTree& tree = Make(0x1FFF);
    HTREEITEM places = Row(tree.GetHeadRow(kCatStyleCategories), u"Places");
    HTREEITEM third = tree.GetChildItem(tree.GetHeadRow(kCatStyleRatings));
    // Two siblings on from the row for 1 is the row for 3.
    third = tree.GetNextSiblingItem(tree.GetNextSiblingItem(third));
    // Finds the state image by asking the control instead of assuming an indent, so the helper
    // works for rows at any depth.
    const auto clickStateImage = [&](HTREEITEM row) {
        RECT text{};
        ASSERT_TRUE(tree.GetItemRect(row, &text, TRUE));
        const int y = (text.top + text.bottom) / 2;
        int x = -1;
        // Walks from the left edge towards the text and stops at the first pixel that hits this
        // row's state image. The click goes 4 pixels further in, so a first hit at 20 gives 24,
        // clear of the image's edge.
        for (int at = 0; at < text.left && x < 0; ++at) {
            UINT flags = 0;
            if (tree.HitTest(POINT{at, y}, &flags) == row && (flags & TVHT_ONITEMSTATEICON))
                x = at + 4;
        }
        // x stays at -1 if no pixel matched; the failure ends the lambda and no click is sent.
        ASSERT_GE(x, 0) << "the row shows its state image";
        QTest::mouseClick(tree.GetViewport(), Qt::LeftButton, {}, QPoint(x, y));
        QCoreApplication::processEvents();
    };
    const auto carriesPlaces = [&](const DirEntryRefCountPtr& entry) {
        std::vector<MetadataIDEntry> status;
        EXPECT_TRUE(m_data->GetCategoryManager()->GetCategoryStatusList({entry}, status));
        // Counting is enough: the pictures start without categories and Places is the only one
        // clicked here.
        return status.size() == 1;
    };

    clickStateImage(places);
    // Both targets must have it, not just the first.
    EXPECT_TRUE(carriesPlaces(a));
    EXPECT_TRUE(carriesPlaces(b));
    EXPECT_FALSE(tree.IsItemSelected(places)) << "the click assigns; it does not browse the category";
    EXPECT_TRUE(tree.GetView()->hasFocus());
    clickStateImage(third);
    EXPECT_EQ(a->GetAsset()->GetRating(0), 3);
    EXPECT_EQ(b->GetAsset()->GetRating(0), 3);
    EXPECT_FALSE(tree.IsItemSelected(third));
}

// Collapses all heads but one, closes the control, and checks both the stored value and what the
// next control makes of it.
TEST_F(CategoryTreeCtrlTest, TheExpandedHeadsAreKeptBetweenRuns)
{
    std::int64_t keyword = 0;
    std::uint32_t flags = 0;
    // Gives the keyword head a child row, so that it too has something to expand and collapse.
    m_data->GetKeywordManager()->AddKeyword(nullptr, u"Beach", keyword, flags, nullptr);
    ASSERT_GT(keyword, 0);
    {
        RecordingTree& tree = Make(0x1FFF);
        // With the options at their defaults all seven heads start expanded.
        for (DWORD section : {kCatStyleSpecial, kCatStyleRatings, kCatStyleCategories, kCatStyleMetadata,
                              kCatStyleSavedSearches, kCatStyleLabels, kCatStyleKeywords})
            EXPECT_TRUE(tree.GetItemState(tree.GetHeadRow(section), TVIS_EXPANDED)) << section;
        for (DWORD section : {kCatStyleSpecial, kCatStyleRatings, kCatStyleMetadata, kCatStyleSavedSearches,
                              kCatStyleLabels, kCatStyleKeywords})
            tree.ExpandRow(tree.GetHeadRow(section), TVE_COLLAPSE);
        // Closing the control is what stores the states, so it must happen before the options are
        // read.
        m_tree.reset();
    }
    {
        // The block also lets go of the options before the next control is made.
        auto guard = m_frame->GetOptions()->GetCategoryTreeOptions().GetGuard();
        ASSERT_NE(guard.Lock(), nullptr);
        // 4 is a single bit, the one for the categories head, which is the only head left
        // expanded.
        EXPECT_EQ(guard.Lock()->CategoryExpandedStates, 4u);
        // Read back from the store, as the next run does.
        guard.Lock()->CategoryExpandedStates = 127;
        // The value in memory was changed to 127 just before, so getting 4 back shows that it was
        // read from the store and not merely kept.
        guard.Lock()->Load();
        EXPECT_EQ(guard.Lock()->CategoryExpandedStates, 4u);
    }
    RecordingTree& again = Make(0x1FFF);
    EXPECT_TRUE(again.GetItemState(again.GetHeadRow(kCatStyleCategories), TVIS_EXPANDED));
    EXPECT_FALSE(again.GetItemState(again.GetHeadRow(kCatStyleRatings), TVIS_EXPANDED));
    EXPECT_FALSE(again.GetItemState(again.GetHeadRow(kCatStyleKeywords), TVIS_EXPANDED));
    // A tree that is not full neither reads nor writes them.
    RecordingTree& small = Make(0x24);
    EXPECT_TRUE(small.GetItemState(small.GetHeadRow(kCatStyleCategories), TVIS_EXPANDED));
}

// A press and a release on the button make a command; a press that is released elsewhere makes
// none. The two are sent as separate events so that they can have different positions.
TEST_F(CategoryTreeCtrlTest, AHeadButtonSendsOneCommandOnlyWhenReleasedOnIt)
{
    RecordingTree& tree = Make(0x1FFF);
    const auto& buttons = tree.GetButtons();
    ASSERT_EQ(buttons.size(), 7u);
    // Found by its command, so the test does not depend on the order of the buttons. The pointer
    // belongs to the control and is good while that lives.
    const CCategoryTreeButton* newCategory = nullptr;
    for (const auto& button : buttons)
        if (button->GetCommand() == CBaseCategoryTreeCtrl::kCmdNewCategory)
            newCategory = button.get();
    ASSERT_NE(newCategory, nullptr);
    EXPECT_EQ(newCategory->GetTooltipId(), 1250u);
    const RECT r = newCategory->GetRect();
    // An empty rectangle would mean that the button has no place yet, and its centre would then be
    // no point to click.
    ASSERT_GT(r.right, r.left);
    const QPoint inside((r.left + r.right) / 2, (r.top + r.bottom) / 2);
    EXPECT_EQ(tree.ToolTipAt(POINT{inside.x(), inside.y()}), 1250u);
    QWidget* viewport = tree.GetViewport();
    QTest::mousePress(viewport, Qt::LeftButton, {}, inside);
    QTest::mouseRelease(viewport, Qt::LeftButton, {}, inside);
    // The result may be ignored, because the comparison after it fails just as well when no
    // command came.
    Pump([&] { return !tree.commands.empty(); });
    EXPECT_EQ(tree.commands, (std::vector<DWORD>{CBaseCategoryTreeCtrl::kCmdNewCategory}));
    // The pointer still rests on the button after the release, so it stays highlighted.
    EXPECT_TRUE(newCategory->IsHot());
    // Pressed inside, released outside: nothing.
    tree.commands.clear();
    QTest::mousePress(viewport, Qt::LeftButton, {}, inside);
    // Far to the left and 200 pixels lower, outside the button's rectangle.
    QTest::mouseRelease(viewport, Qt::LeftButton, {}, QPoint(5, inside.y() + 200));
    // There is nothing to wait for when no command is expected, so the queue is emptied once;
    // otherwise a command still posted would go unnoticed.
    QCoreApplication::processEvents();
    QCoreApplication::sendPostedEvents();
    EXPECT_TRUE(tree.commands.empty());
    EXPECT_FALSE(newCategory->IsPressed());
    EXPECT_FALSE(newCategory->IsHot());
}

// Checks the tip a user sees, not just the text ID that the button reports.
TEST_F(CategoryTreeCtrlTest, TheHeadButtonsShowTheirTipsUnderTheMouse)
{
    RecordingTree& tree = Make(0x1FFF);
    QWidget* viewport = tree.GetViewport();
    struct Case {
        DWORD command;
        UINT tip;
    };
    for (const Case& c : {Case{CBaseCategoryTreeCtrl::kCmdNewCategory, 1250u}, Case{CBaseCategoryTreeCtrl::kCmdLabelMenu, 22358u},
                          Case{CBaseCategoryTreeCtrl::kCmdNewSavedSearch, 21535u}}) {
        SCOPED_TRACE(c.tip);
        const CCategoryTreeButton* button = nullptr;
        for (const auto& each : tree.GetButtons())
            if (each->GetCommand() == c.command)
                button = each.get();
        ASSERT_NE(button, nullptr);
        const RECT r = button->GetRect();
        const QPoint inside((r.left + r.right) / 2, (r.top + r.bottom) / 2);
        // Sent directly, so the test need not wait for the delay after which Qt shows a tip on its
        // own. It takes the point both in the viewport and on the screen.
        QHelpEvent help(QEvent::ToolTip, inside, viewport->mapToGlobal(inside));
        QCoreApplication::sendEvent(viewport, &help);
        EXPECT_TRUE(Pump([&] { return QToolTip::isVisible(); }));
        // The texts may hold a mark for an access key, which the tip leaves out, so "&New" would
        // be expected as "New".
        EXPECT_EQ(QToolTip::text().toStdU16String(), QString::fromStdU16String(S(c.tip)).remove(QLatin1Char('&')).toStdU16String());
        QToolTip::hideText();
    }
}

// Arrow keys pass over many rows, so browsing waits for a timer instead of starting at each step.
// The handler is called directly, which keeps the test free of real waiting.
TEST_F(CategoryTreeCtrlTest, TheKeyboardBrowsesOnceWhereTheCaretRests)
{
    RecordingTree& tree = Make(0x1FFF);
    HTREEITEM categories = tree.GetHeadRow(kCatStyleCategories);
    std::vector<HTREEITEM> rows;
    for (HTREEITEM row = tree.GetChildItem(categories); row; row = tree.GetNextSiblingItem(row))
        rows.push_back(row);
    ASSERT_EQ(rows.size(), 4u);
    // Ten moves over four rows, the last being 9 % 4 = 1, so the caret ends on the second row. The
    // keyboard flag is what makes these moves wait.
    for (int move = 0; move < 10; ++move)
        tree.Select(rows[static_cast<std::size_t>(move % 4)], TVGN_CARET, TVC_BYKEYBOARD);
    // No events have run since the moves, so the real timer had no chance to fire.
    EXPECT_EQ(tree.GetScopeApplyCount(), 0);
    tree.OnKeyboardBrowseTimer();
    EXPECT_EQ(tree.GetScopeApplyCount(), 1);
    ASSERT_EQ(m_frame->scope.GetCategories().size(), 1u);
    // Only the row where the caret came to rest reaches the scope; the rows passed on the way
    // leave nothing.
    EXPECT_EQ(m_frame->scope.GetCategories().front().name, tree.GetItemText(rows[1]));
    // A second firing with no move in between browses nothing more.
    tree.OnKeyboardBrowseTimer();
    EXPECT_EQ(tree.GetScopeApplyCount(), 1);
}

// Clicks on and beside the text of a keyword and a category, and checks each time that the scope
// holds that row alone.
TEST_F(CategoryTreeCtrlTest, AClickOnARowOrRightOfItsTextBrowsesThatRow)
{
    RecordingTree& tree = Make(0x1FFF);
    // A keyword made in the pane, as its head's menu makes one.
    CTree::Node* beach = tree.AddKeyword(nullptr, u"Beach");
    ASSERT_NE(beach, nullptr);
    const std::int64_t beachId = CKeywordTree::GetItem(beach)->GetID();
    // The row that the control made for the new node.
    HTREEITEM keyword = tree.GetNodeRow(beach);
    HTREEITEM places = Row(tree.GetHeadRow(kCatStyleCategories), u"Places");
    ASSERT_TRUE(keyword && places);
    // The row must be visible to have a rectangle that can be clicked.
    tree.ExpandRow(tree.GetHeadRow(kCatStyleKeywords), TVE_EXPAND);
    QCoreApplication::processEvents();
    struct Case {
        const char* what;
        HTREEITEM row;
        bool rightOfText;
    };
    const Case cases[] = {
        {"on the keyword's text", keyword, false},
        {"right of the keyword's text", keyword, true},
        {"on the category's text", places, false},
        {"right of the category's text", places, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Another row first, so each click moves the caret.
        HTREEITEM other = c.row == places ? keyword : places;
        // Caret and selection are separate, so both are put on the other row: the click then has
        // to move the one and replace the other.
        tree.Select(other, TVGN_CARET);
        tree.ClearSelection();
        tree.AddToSelection(other);
        RECT text{};
        ASSERT_TRUE(tree.GetItemRect(c.row, &text, TRUE));
        // Either the middle of the text or 4 pixels in from the right edge of the viewport.
        const int x = c.rightOfText ? tree.GetViewport()->width() - 4 : (text.left + text.right) / 2;
        // Makes sure that the point really lies beyond the text in the cases that say so; a long
        // name could otherwise reach it.
        ASSERT_GT(x, c.rightOfText ? text.right : text.left);
        const QPoint point(x, (text.top + text.bottom) / 2);
        QTest::mouseClick(tree.GetViewport(), Qt::LeftButton, {}, point);
        QCoreApplication::processEvents();
        EXPECT_TRUE(tree.IsItemSelected(c.row));
        EXPECT_EQ(tree.GetSelectedItems().size(), 1u);
        if (c.row == keyword) {
            // The scope carries over from the case before, so this and the check for no categories
            // show that a click replaces the old criteria.
            ASSERT_EQ(m_frame->scope.GetKeywords().size(), 1u);
            EXPECT_EQ(m_frame->scope.GetKeywords().front().GetID(), beachId);
            EXPECT_TRUE(m_frame->scope.GetCategories().empty());
        } else {
            ASSERT_EQ(m_frame->scope.GetCategories().size(), 1u);
            EXPECT_EQ(m_frame->scope.GetCategories().front().name, u"Places");
            EXPECT_TRUE(m_frame->scope.GetKeywords().empty());
        }
    }
}

// Some rows cannot be browsed together. Adding one of them drops those it conflicts with, in
// whichever order they are added.
TEST_F(CategoryTreeCtrlTest, TheImageWellAndCategoriesExcludeEachOther)
{
    RecordingTree& tree = Make(0x1FFF);
    HTREEITEM places = Row(tree.GetHeadRow(kCatStyleCategories), u"Places");
    HTREEITEM people = Row(tree.GetHeadRow(kCatStyleCategories), u"People");
    HTREEITEM well = Row(tree.GetHeadRow(kCatStyleSpecial), S(1398));
    // The rating texts run from 1392 for 1 up to 1396 for 5, so 1394 is the row for 3.
    HTREEITEM rated3 = Row(tree.GetHeadRow(kCatStyleRatings), S(1394));
    HTREEITEM unrated = Row(tree.GetHeadRow(kCatStyleRatings), S(1397));
    ASSERT_TRUE(places && people && well && rated3 && unrated);
    // Asks first and then adds; a row that may not be added leaves this helper without an
    // addition.
    auto select = [&](HTREEITEM row) {
        if (tree.CanAddToSelection(row))
            tree.AddToSelection(row);
    };
    select(places);
    select(people);
    select(well);
    // Places and People are both gone, so the well does not merely join them.
    EXPECT_EQ(tree.GetSelectedItems().size(), 1u);
    EXPECT_TRUE(tree.IsItemSelected(well));
    select(places);
    EXPECT_FALSE(tree.IsItemSelected(well));
    EXPECT_TRUE(tree.IsItemSelected(places));
    // The same rule among the ratings: not rated gives way to a real rating.
    select(unrated);
    select(rated3);
    EXPECT_FALSE(tree.IsItemSelected(unrated));
    EXPECT_TRUE(tree.IsItemSelected(rated3));
    CategoryTreeScope scope;
    // At this point Places and the rating 3 are selected, and the scope must hold exactly these
    // two.
    tree.GetSelectedScope(scope);
    EXPECT_EQ(scope.flags, 4u);
    EXPECT_EQ(scope.ratings, (std::vector<std::int32_t>{3}));
    ASSERT_EQ(scope.categories.size(), 1u);
    EXPECT_EQ(scope.categories.front().GetName(), u"Places");
}

// The row under the pointer becomes the one that menu commands work on, although the caret stays
// where it was.
TEST_F(CategoryTreeCtrlTest, ARightClickMakesTheRowUnderThePointerCurrent)
{
    RecordingTree& tree = Make(0x1FFF);
    HTREEITEM places = Row(tree.GetHeadRow(kCatStyleCategories), u"Places");
    HTREEITEM people = Row(tree.GetHeadRow(kCatStyleCategories), u"People");
    // The caret is put on another row, so finding Places as the current row can only come from the
    // click.
    tree.Select(people, TVGN_CARET);
    RECT text{};
    ASSERT_TRUE(tree.GetItemRect(places, &text, TRUE));
    const QPoint point((text.left + text.right) / 2, (text.top + text.bottom) / 2);
    QTest::mousePress(tree.GetViewport(), Qt::RightButton, {}, point);
    QTest::mouseRelease(tree.GetViewport(), Qt::RightButton, {}, point);
    EXPECT_EQ(tree.GetCurrentRow(), places);
    ASSERT_NE(tree.GetCurrentCategory(), nullptr);
    EXPECT_EQ(tree.GetCurrentCategory()->GetName(), u"Places");
    // A head row is no current row of the commands.
    ASSERT_TRUE(tree.GetItemRect(tree.GetHeadRow(kCatStyleRatings), &text, TRUE));
    // Clears the mark that the right click left on Places, so the next check starts from the caret
    // alone.
    tree.SelectDropTarget(nullptr);
    const QPoint head((text.left + text.right) / 2, (text.top + text.bottom) / 2);
    QTest::mousePress(tree.GetViewport(), Qt::RightButton, {}, head);
    QTest::mouseRelease(tree.GetViewport(), Qt::RightButton, {}, head);
    // People has held the caret from the start: the first right click did not move it, and a click
    // on a head sets no row in its place.
    EXPECT_EQ(tree.GetCurrentRow(), people);
}

// Row handles die with their control, so the state has to find the rows of the next tree by their
// texts.
TEST_F(CategoryTreeCtrlTest, TheTreeStateComesBackByRowTexts)
{
    RecordingTree& tree = Make(0x1FFF);
    HTREEITEM head = tree.GetHeadRow(kCatStyleCategories);
    CCategoryTree* model = tree.GetCategoryTree();
    CTree::Node* places = model->FindChild(nullptr, u"Places");
    CTree::Node* europe = model->CreateCategory(places, u"Europe");
    // The category was made in the model, so its row is added to the control here.
    ASSERT_TRUE(tree.InsertNode(europe, places));
    HTREEITEM placesRow = Row(head, u"Places");
    tree.ExpandRow(placesRow, TVE_EXPAND);
    // Selection and caret are set separately because both are checked after the restore.
    tree.AddToSelection(Row(placesRow, u"Europe"));
    tree.Select(Row(placesRow, u"Europe"), TVGN_CARET);
    category_tree_state state;
    state.Capture(tree);
    EXPECT_EQ(state.GetFlags(), 3u);

    // The next tree is built afresh from the catalogue.
    RecordingTree& next = Make(0x1FFF);
    // Collapsed on purpose, as the captured tree had this head expanded and the restore must open
    // it again.
    next.ExpandRow(next.GetHeadRow(kCatStyleRatings), TVE_COLLAPSE);
    HTREEITEM nextPlaces = Row(next.GetHeadRow(kCatStyleCategories), u"Places");
    // Places starts collapsed in the new tree, so finding it expanded later is the work of the
    // restore.
    EXPECT_FALSE(next.GetItemState(nextPlaces, TVIS_EXPANDED));
    state.Restore(next);
    EXPECT_TRUE(next.GetItemState(nextPlaces, TVIS_EXPANDED));
    EXPECT_TRUE(next.GetItemState(next.GetHeadRow(kCatStyleRatings), TVIS_EXPANDED));
    // Looked up afresh: the earlier handle for this row belonged to the control that Make has
    // destroyed.
    HTREEITEM nextEurope = Row(nextPlaces, u"Europe");
    ASSERT_NE(nextEurope, nullptr);
    EXPECT_EQ(next.GetSelectedItem(), nextEurope);
    EXPECT_TRUE(next.IsItemSelected(nextEurope));
}

// The rows copy the label names, so a change has to reach them through a notice. Two notices are
// tried, each with another first name, so the second cannot pass on the result of the first.
TEST_F(CategoryTreeCtrlTest, LabelRowsReadTheirNamesAgainWhenTheFrameComesBackOrTheLabelsChange)
{
    RecordingTree& tree = Make(0x1FFF);
    HTREEITEM labels = tree.GetHeadRow(kCatStyleLabels);
    ASSERT_EQ(Texts(labels).front(), u"Red");
    struct Case {
        std::int32_t code;
        const char16_t* preset;
        const char16_t* first;
    };
    for (const Case& c : {Case{UpdateCode::Reactivated, u"Holiday", u"Sea"},
                          Case{UpdateCode::LabelsRefresh, u"Studio", u"Key"}}) {
        SCOPED_TRACE(c.code);
        ASSERT_TRUE(SaveLabelPreset(c.preset, LabelNames{c.first, u"b", u"c", u"d", u"e"}));
        // Brings the new names into the shared mapper; the rows are expected to follow once the
        // notice is handled.
        GetColorLabelMapper().Load();
        UpdateType notice(c.code);
        // Goes through the frame's observers, so this also checks that the control is registered
        // as one.
        m_frame->GetObservable()->NotifyObservers(&notice);
        EXPECT_TRUE(Pump([&] { return Texts(labels).front() == c.first; }));
    }
    // Presets and mapper are not part of the fixture, so the test removes what it saved and loads
    // the names again at the end.
    for (const char16_t* preset : {u"Holiday", u"Studio"})
        DeleteLabelPreset(preset);
    GetColorLabelMapper().Load();
}

// A change made in one model must show in the rows of another. Each step waits for its result
// before the next, so add, rename and delete are each seen on their own.
TEST_F(CategoryTreeCtrlTest, KeywordsMadeElsewhereArriveThroughTheCache)
{
    RecordingTree& tree = Make(0x1FFF);
    HTREEITEM head = tree.GetHeadRow(kCatStyleKeywords);
    // A second model over the same manager; the control is not told about it.
    CKeywordTree other(m_data->GetKeywordManager());
    CTree::Node* beach = other.CreateKeyword(nullptr, u"Beach");
    ASSERT_NE(beach, nullptr);
    ASSERT_TRUE(Pump([&] { return Row(head, u"Beach") != nullptr; }));
    // An answer of 1 means that the change was made; the same node is used for the rename and the
    // delete.
    ASSERT_EQ(other.RenameNode(beach, u"Shore", true), 1);
    ASSERT_TRUE(Pump([&] { return Row(head, u"Shore") != nullptr; }));
    ASSERT_EQ(other.DeleteNode(beach, true), 1);
    // Beach was the only keyword, so once it is deleted the head has no child left.
    ASSERT_TRUE(Pump([&] { return tree.GetChildItem(head) == nullptr; }));
}

} // namespace
} // namespace orquil::test

// A tree's icon is read or drawn when first painted, and then shows what the picture made at
// once shows: at the tree's size and another, enabled and disabled, painted or taken as a pixmap.
TEST(CategoryTreeIconsTest, AnIconReadWhenFirstPaintedShowsWhatThePictureShows)
{
    // This test uses no fixture, and pixmaps need a running Qt application.
    orquil::test::EnsureApplication();
    const UINT ids[] = {17213, 17236, 2114, 2116, 22323, 22326, 314, 21978, 2087, 2083, 21477};
    for (const UINT id : ids) {
        SCOPED_TRACE(id);
        const QIcon deferred = LoadCategoryTreeIcon(id);
        // The reference: its picture is made before the icon is asked for anything.
        const QIcon made(QPixmap::fromImage(CategoryTreeIconImage(id)));
        EXPECT_FALSE(deferred.isNull());
        for (const QIcon::Mode mode : {QIcon::Normal, QIcon::Disabled}) {
            for (const int side : {16, 24}) {
                // Draws through the icon's own paint call and returns the pixels, so the
                // comparison covers position and transparency as well as the picture.
                const auto painted = [&](const QIcon& icon) {
                    QImage image(side, side, QImage::Format_ARGB32_Premultiplied);
                    // A new QImage has undefined contents, and without this pixels that the icon
                    // leaves alone would make equal icons differ.
                    image.fill(Qt::transparent);
                    QPainter painter(&image);
                    icon.paint(&painter, QRect(0, 0, side, side), Qt::AlignCenter, mode);
                    return image;
                };
                EXPECT_EQ(painted(deferred), painted(made)) << "mode " << mode << ", side " << side;
                // A pixmap can be asked for without painting, so this way into the icon is
                // compared as well.
                EXPECT_EQ(deferred.pixmap(side, mode).toImage(), made.pixmap(side, mode).toImage());
                EXPECT_EQ(deferred.actualSize(QSize(side, side), mode), made.actualSize(QSize(side, side), mode));
            }
        }
    }
}
