// Tools > Compare of a real Manage frame: the selected pictures open in the comparison window, the
// frame hides while it is open, answers the window's context item as its comparison entries, and
// shows itself again when the window closes.

#include "FrameCommandFixture.h"

#include "browser/categories/CCategoryTreeCtrl.h"
#include "manage/BrowserToolRules.h"
#include "manage/CFramePaneBar.h"
#include "filemodel/CDirEntry.h"
#include "tools/compare/CImageComparator.h"
#include "tools/compare/CompareBrowserTools.h"
#include "tests/support/DecoderPlugIns.h"
#include "tests/support/TestCatalogManager.h"
#include "tests/support/TestJpeg.h"

#include <QApplication>

#include <map>
#include <memory>

namespace orquil::test {
namespace {

using orquil::browser::tools::TOOLS_COMPARE;

// Drives the Compare command through a browser frame and checks both sides of its link with the
// comparison window. The fixture writes three JPEGs and lists them in the frame; a test body then
// selects some, runs the command handler and picks up the window that appears among the top-level
// widgets. While that window is open, the frame's entry queries follow its active pane, and
// closing it followed by event processing brings the frame back. The second fixture adds a
// catalogue, so the category tree can be checked against the same switch.
class ManageFrameCompareTest : public FrameCommandFixture {
protected:
    static void SetUpTestSuite()
    {
        InstallImageComparison();
        plugIns = new DecoderPlugIns();
    }
    static void TearDownTestSuite()
    {
        delete plugIns;
        plugIns = nullptr;
    }
    static DecoderPlugIns* plugIns;
    void SetUp() override
    {
        FrameCommandFixture::SetUp();
        // The last argument is the code of the name's first letter, 97 for a.jpg, so each picture
        // gets its own value. A failed write leaves SetUp before the frame is opened, and the test
        // body is then not run.
        for (const char* name : {"a.jpg", "b.jpg", "c.jpg"})
            ASSERT_TRUE(WriteTestJpeg(Photos() / name, 160, 120, name[0]));
        OpenListFrame();
        Show({"a.jpg", "b.jpg", "c.jpg"});
    }
    static CImageComparator* OpenComparator()
    {
        // A closed window can stay among the top-level widgets until it is deleted, so only a
        // visible one counts. Without a match the result is null, which callers must assert on
        // before using it.
        for (QWidget* widget : QApplication::topLevelWidgets())
            if (auto* window = dynamic_cast<CImageComparator*>(widget); window && window->isVisible())
                return window;
        return nullptr;
    }
};

DecoderPlugIns* ManageFrameCompareTest::plugIns = nullptr;

TEST_F(ManageFrameCompareTest, TheCompareCommandOpensTheSelectedPicturesAndHidesTheFrame)
{
    // Leaving out b.jpg makes the pane numbers differ from the list positions: c.jpg is third in
    // the list but second in the comparison.
    Select({"a.jpg", "c.jpg"});
    RunHandler(TOOLS_COMPARE);
    CImageComparator* window = OpenComparator();
    ASSERT_NE(window, nullptr);
    EXPECT_EQ(window->GetSession().GetCount(), 2);
    EXPECT_EQ(window->GetSession().GetPaneCount(), 2);
    EXPECT_FALSE(m_browser->isVisible());
    EXPECT_EQ(m_browser->IsComparatorActive(), 1);
    // The frame's comparison entries are the window's context item.
    window->SetActivePane(1);
    // Pane 1 is the second pane, so the single entry expected here is c.jpg, not the first
    // selected picture.
    CDirRefTable context;
    m_browser->GetEntries(kSourceComparator, context, 1);
    ASSERT_EQ(context.GetCount(), 1);
    EXPECT_EQ(context.GetAt(0)->GetName(), u"c.jpg");
    window->close();
    // The close may leave events queued; they are run before the frame's state is read.
    ProcessEvents();
    EXPECT_TRUE(m_browser->isVisible());
    EXPECT_EQ(m_browser->IsComparatorActive(), 0);
    // A fresh table, so the entry collected while the window was open cannot be counted again.
    CDirRefTable none;
    m_browser->GetEntries(kSourceComparator, none, 1);
    EXPECT_EQ(none.GetCount(), 0);
}

// The frame over a catalogue with a category, so its category tree has rows and states.
class ManageFrameCompareCategoriesTest : public ManageFrameCompareTest {
protected:
    // The catalogue's manager was handed to the frame's data manager and the category tree as a
    // plain pointer, so the catalogue goes only after the base tear-down. Resetting an empty
    // pointer does nothing, which covers a test that stops before creating it.
    void TearDown() override
    {
        ManageFrameCompareTest::TearDown();
        m_catalog.reset();
    }
    std::unique_ptr<TestCatalogVolume> m_catalog;
};

TEST_F(ManageFrameCompareCategoriesTest, TheFramesCategoryTreeFollowsTheComparisonsPicture)
{
    m_catalog = std::make_unique<TestCatalogVolume>(m_dir.path() / "catalogued");
    CDataManager& data = m_catalog->Manager();
    const std::filesystem::path pictures = std::filesystem::path(m_catalog->Volume()) / "pics";
    std::filesystem::create_directories(pictures);
    std::int64_t folderId = 0;
    // Indexing with a new name inserts a zero, which AddAsset receives by that expression; the
    // value stored for c.jpg is read again when the category is filled.
    std::map<std::string, std::int64_t> ids;
    for (const char* name : {"a.jpg", "c.jpg"}) {
        ASSERT_TRUE(WriteTestJpeg(pictures / name, 160, 120, name[0]));
        ASSERT_TRUE(data.GetDirEntryFromPath(pictures.u16string(), {})->EnsureFolderCatalogID(folderId, true));
        ASSERT_TRUE(data.GetCatalogGateway()->AddAsset(orquil::text::Utf8ToUtf16(name), folderId, ids[name], 2));
    }
    // c.jpg is in "Trips", a.jpg is not.
    std::int64_t root = 0;
    std::int64_t trips = 0;
    ASSERT_TRUE(data.GetCatalogGateway()->AddCategoryRoot(u"Trips", 0, true, root, trips));
    ASSERT_TRUE(data.GetCatalogGateway()->AddAssetsToCategory(trips, {ids["c.jpg"]}, false));
    // The cast is unchecked and relies on the fixture giving the frame a FakeShellDataManager. It
    // has to come before the folder is shown, so that the frame and the tree work on the same
    // catalogue data.
    static_cast<FakeShellDataManager*>(m_browser->GetFrameDataManager())->dataSide = &data;
    ASSERT_FALSE(ShowFolderItems(*m_browser, data, pictures, {"a.jpg", "c.jpg"}).IsNull());
    CCategoryTreeBar* pane = m_browser->GetCategoryTreeBar();
    ASSERT_NE(pane, nullptr);
    pane->ShowCategoryTree(m_browser, &data);
    CCategoryTreeCtrl* tree = pane->GetCategoryTreeCtrl();
    ASSERT_NE(tree, nullptr);
    CTree::Node* node = nullptr;
    // The category is found by its text among the direct children of the categories head row. The
    // row's item data is the node pointer that GetAssignmentState needs.
    for (HTREEITEM r = tree->GetChildItem(tree->GetHeadRow(kCatStyleCategories)); r; r = tree->GetNextSiblingItem(r))
        if (tree->GetItemText(r) == u"Trips")
            node = reinterpret_cast<CTree::Node*>(tree->GetItemData(r));
    ASSERT_NE(node, nullptr);

    Select({"a.jpg", "c.jpg"});
    RunHandler(TOOLS_COMPARE);
    CImageComparator* window = OpenComparator();
    ASSERT_NE(window, nullptr);
    struct Step {
        int pane;
        const char16_t* target;
        std::int32_t state; // of "Trips": 0 none, 2 all the targets carry it
    };
    // Pane 1 is visited twice: the state must go from 2 to 0 and back to 2, so a value kept from
    // an earlier pane would fail.
    for (const Step& step : {Step{1, u"c.jpg", 2}, Step{0, u"a.jpg", 0}, Step{1, u"c.jpg", 2}}) {
        SCOPED_TRACE(step.pane);
        window->SetActivePane(step.pane);
        ProcessEvents();
        // Whatever the tree asks for, the hidden frame answers with the comparison's picture.
        for (int kind : {kSourceCurrentFolder, kSourceActiveView, kSourceActiveViewNoTree}) {
            // Each kind gets its own table, and the count is asserted before GetAt(0) is used.
            CDirRefTable targets;
            tree->GetTargetEntries(kind, targets, 1);
            ASSERT_EQ(targets.GetCount(), 1) << kind;
            EXPECT_EQ(targets.GetAt(0)->GetName(), step.target);
        }
        EXPECT_EQ(tree->GetAssignmentState(node), step.state);
    }
    window->close();
    ProcessEvents();
    // The frame's own selection again: one of the two carries the category.
    CDirRefTable selection;
    tree->GetTargetEntries(kSourceActiveView, selection, 1);
    EXPECT_EQ(selection.GetCount(), 2);
}

} // namespace
} // namespace orquil::test
