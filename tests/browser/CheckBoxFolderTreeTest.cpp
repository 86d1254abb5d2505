// The check-box folder tree offscreen over real folders: new trees unticked with excluded folders
// boxless, ticks reaching folders that appear later, unticking a branch, clicks and keys that
// change nothing, and the scan tree collecting its ticks.

#include "FolderTreeTestSupport.h"
#include "browser/CCheckBoxFolderTreeCtrl.h"
#include "platform/window/WindowFunctions.h"

#include <QTest>

namespace orquil::test {
namespace {

constexpr UINT kTicked = 0x2000;
constexpr UINT kEmpty = 0x3000;

class CheckBoxTree : public FolderTreeFixture {
protected:
    void SetUp() override
    {
        FolderTreeFixture::SetUp();
        m_frame.SetDataManager(m_data.get());
        m_parent.Create(u"CheckTreeParent", RECT{0, 0, 400, 500}, nullptr, 0);
    }
    void TearDown() override
    {
        m_tree.reset();
        m_parent.DestroyHandle();
        FolderTreeFixture::TearDown();
    }
    CScanFoldersCtrl& Tree()
    {
        Model();
        m_tree = std::make_unique<CScanFoldersCtrl>(&m_frame, m_model.get(), &m_parent);
        EXPECT_TRUE(m_tree->CreateScanTree(RECT{0, 0, 360, 480}, &m_parent, 1692));
        m_tree->show();
        m_parent.show();
        return *m_tree;
    }
    HTREEITEM Item(HTREEITEM parent, const std::string& name)
    {
        for (HTREEITEM i = parent ? m_tree->GetChildItem(parent) : m_tree->GetRootItem(); i;
             i = m_tree->GetNextSiblingItem(i))
            if (Utf8(m_tree->GetItemText(i)) == name)
                return i;
        return nullptr;
    }
    HTREEITEM WaitItem(HTREEITEM parent, const std::string& name)
    {
        PumpTree([&] { return Item(parent, name) != nullptr; });
        return Item(parent, name);
    }
    HTREEITEM Expanded(HTREEITEM item, const std::string& child)
    {
        m_tree->Expand(item, TVE_EXPAND);
        return WaitItem(item, child);
    }
    UINT State(HTREEITEM item) { return m_tree->GetItemState(item, TVIS_STATEIMAGEMASK); }
    QPoint Point(HTREEITEM item, int offsetFromLabel)
    {
        RECT label{};
        m_tree->GetItemRect(item, &label, TRUE);
        return QPoint(label.left + offsetFromLabel, (label.top + label.bottom) / 2);
    }
    /// The box sits one cell before the icon, which sits before the label.
    QPoint BoxPoint(HTREEITEM item) { return Point(item, -3 - 16 - 8); }
    void ClickBox(HTREEITEM item) { QTest::mouseClick(m_tree->GetViewport(), Qt::LeftButton, {}, BoxPoint(item)); }

    FakeBrowserFrame m_frame;
    CWnd m_parent;
    std::unique_ptr<CScanFoldersCtrl> m_tree;
};

TEST_F(CheckBoxTree, NewTreeIsUntickedAndExcludedFoldersHaveNoBox)
{
    Dirs({"Alpha/Inner", "Beta", "Gamma"});
    Entry(Root() / "Beta")->SetOutsideCatalogCache(true);
    CScanFoldersCtrl& tree = Tree();
    ASSERT_TRUE(WaitItem(nullptr, "Alpha") && WaitItem(nullptr, "Beta") && WaitItem(nullptr, "Gamma"));
    struct Case {
        const char* name;
        UINT state;
    };
    for (const Case& c : {Case{"Alpha", kEmpty}, Case{"Beta", 0u}, Case{"Gamma", kEmpty}}) {
        EXPECT_EQ(State(Item(nullptr, c.name)), c.state) << c.name;
        EXPECT_FALSE(tree.IsChecked(Item(nullptr, c.name))) << c.name;
    }
    // The boxless folder's box cell is no box: a click there ticks nothing.
    ClickBox(Item(nullptr, "Beta"));
    EXPECT_EQ(State(Item(nullptr, "Beta")), 0u);
    EXPECT_TRUE(tree.GetStoredStates().empty());
}

TEST_F(CheckBoxTree, TicksReachFoldersListedLaterAndUntickingABranchLeavesTheParent)
{
    Dirs({"Trips/2019/Spring", "Trips/2020", "Trips/Excluded/Below", "Other"});
    Entry(Root() / "Trips" / "Excluded")->SetOutsideCatalogCache(true);
    CScanFoldersCtrl& tree = Tree();
    HTREEITEM trips = WaitItem(nullptr, "Trips");
    ASSERT_TRUE(trips);
    // Ticked while collapsed, its children never listed: they arrive ticked.
    ClickBox(trips);
    EXPECT_EQ(State(trips), kTicked);
    HTREEITEM y2019 = Expanded(trips, "2019");
    ASSERT_TRUE(y2019 && WaitItem(trips, "2020") && WaitItem(trips, "Excluded"));
    EXPECT_EQ(State(y2019), kTicked);
    EXPECT_EQ(State(Item(trips, "2020")), kTicked);
    EXPECT_EQ(State(Item(trips, "Excluded")), 0u);
    HTREEITEM spring = Expanded(y2019, "Spring");
    ASSERT_TRUE(spring);
    EXPECT_EQ(State(spring), kTicked);
    EXPECT_EQ(State(Item(nullptr, "Other")), kEmpty);

    // Unticking one child unticks it and what is below it; the parent stays ticked.
    ClickBox(y2019);
    EXPECT_EQ(State(y2019), kEmpty);
    EXPECT_EQ(State(spring), kEmpty);
    EXPECT_EQ(State(trips), kTicked);
    EXPECT_EQ(State(Item(trips, "2020")), kTicked);
    // The propagation skipped the excluded folder.
    EXPECT_EQ(State(Item(trips, "Excluded")), 0u);

    // Collapsing and expanding again shows the same states.
    tree.Expand(trips, TVE_COLLAPSE);
    tree.Expand(trips, TVE_EXPAND);
    ASSERT_TRUE(WaitItem(trips, "2019"));
    EXPECT_EQ(State(Item(trips, "2019")), kEmpty);
    EXPECT_EQ(State(Item(trips, "2020")), kTicked);

    // The scan tree keeps what the user and the propagation touched, each with its folder's
    // item-ID list: the ticked branch and the unticked one inside it (2020 only shows its
    // parent's tick).
    std::set<std::string> ticked, unticked;
    for (const auto& [id, storage] : tree.GetStoredStates()) {
        auto* scan = static_cast<const CScanFoldersCtrl::CScanFolderStorage*>(storage.get());
        EXPECT_TRUE(scan->HasItemIdList());
        ((scan->GetState() >> 12) == 2 ? ticked : unticked).insert(Utf8(scan->GetEntry()->GetName()));
    }
    EXPECT_EQ(ticked, (std::set<std::string>{"Trips"}));
    EXPECT_EQ(unticked, (std::set<std::string>{"2019", "Spring"}));
    const CDirRefTable folders = tree.GetCheckedFolders();
    ASSERT_EQ(folders.GetCount(), 1);
    EXPECT_EQ(Utf8(folders.GetAt(0)->GetName()), "Trips");
}

TEST_F(CheckBoxTree, LabelClicksDoubleClicksAndArrowKeysChangeNothing)
{
    Dirs({"Alpha/Inner", "Beta"});
    CScanFoldersCtrl& tree = Tree();
    HTREEITEM alpha = WaitItem(nullptr, "Alpha");
    HTREEITEM beta = WaitItem(nullptr, "Beta");
    ASSERT_TRUE(alpha && beta);
    PumpTree([&] { return tree.ItemHasChildren(alpha) != FALSE; });
    const HTREEITEM caret = tree.GetSelectedItem();
    struct Case {
        const char* what;
        std::function<void()> act;
    };
    const std::vector<Case> cases{
        {"label click", [&] { QTest::mouseClick(tree.GetViewport(), Qt::LeftButton, {}, Point(beta, 4)); }},
        {"icon click", [&] { QTest::mouseClick(tree.GetViewport(), Qt::LeftButton, {}, Point(alpha, -8)); }},
        {"double click", [&] { QTest::mouseDClick(tree.GetViewport(), Qt::LeftButton, {}, Point(alpha, 4)); }},
        {"down key", [&] { QTest::keyClick(tree.GetView(), Qt::Key_Down); }},
        {"up key", [&] { QTest::keyClick(tree.GetView(), Qt::Key_Up); }},
        {"program selection", [&] { tree.SetSelectedItem(beta, FALSE); }},
    };
    for (const Case& c : cases) {
        c.act();
        QApplication::processEvents();
        EXPECT_EQ(tree.GetSelectedItem(), caret) << c.what;
        EXPECT_FALSE(tree.GetItemState(alpha, TVIS_EXPANDED)) << c.what;
        EXPECT_EQ(State(alpha), kEmpty) << c.what;
        EXPECT_EQ(State(beta), kEmpty) << c.what;
    }
    // The expand button still expands.
    RECT row{};
    tree.GetItemRect(alpha, &row, TRUE);
    const int indent = static_cast<int>(tree.GetIndent());
    QTest::mouseClick(tree.GetViewport(), Qt::LeftButton, {},
                      QPoint(row.left - 3 - 16 - 16 - indent / 2, (row.top + row.bottom) / 2));
    EXPECT_TRUE(WaitItem(alpha, "Inner"));
    EXPECT_TRUE(tree.GetItemState(alpha, TVIS_EXPANDED));
}

} // namespace
} // namespace orquil::test
