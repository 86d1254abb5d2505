// The folder tree control offscreen over real folders: expansion that waits for the model, the
// folder order, click, Ctrl, Shift and strip selection as the parent hears of it, the pre-order
// walk, renaming in place, new folders, removals racing queued messages, and its painting.

#include "FolderTreeTestSupport.h"
#include "browser/CBaseFolderTreeCtrl.h"
#include "browser/FileListCommandServices.h"
#include "browser/FileNameCheck.h"
#include "browser/FolderTreeEntries.h"
#include "platform/window/WindowFunctions.h"
#include "ui/ColorSchemes.h"

#include <QLineEdit>
#include <QTest>

#include <cstdlib>

namespace orquil::test {
namespace {

using Names = std::vector<std::string>;

/// A parent window that records the tree's selection notices.
class NoticeParent : public CWnd {
public:
    // The handle is destroyed in this destructor, while the object is still a NoticeParent, so a
    // message sent during the teardown still finds this WindowProc and a live actions vector.
    NoticeParent() { Create(u"TreeTestParent", RECT{0, 0, 400, 500}, nullptr, 0); }
    ~NoticeParent() override { DestroyHandle(); }
    LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override
    {
        // The notice header is the first member of NMTREEVIEWW, so the same pointer can be read as
        // the larger structure once the code has been checked. Every message still goes on to the
        // base class; recording does not swallow it.
        if (message == WM_NOTIFY) {
            auto* header = reinterpret_cast<NMHDR*>(lParam);
            if (header->code == TVN_SELCHANGEDW)
                actions.push_back(static_cast<int>(reinterpret_cast<NMTREEVIEWW*>(header)->action));
        }
        return CWnd::WindowProc(message, wParam, lParam);
    }
    // Grows until a test clears it, so notices from filling the tree have to be cleared before
    // clicks are judged.
    std::vector<int> actions;
};

// Builds the tree, and on request its strip, inside a recording parent. The tree, strip, model and
// frame know one another by raw pointers, so the order in which they are made and dropped matters.
class FolderTreeControl : public FolderTreeFixture {
protected:
    void SetUp() override
    {
        FolderTreeFixture::SetUp();
        m_frame.SetDataManager(m_data.get());
    }
    void TearDown() override
    {
        // The services, the key state provider and the timer hold outlive a test. Tests install
        // lambdas that capture their own locals by reference, so these have to be dropped here
        // even when an assertion ended the test early.
        GetFileListCommandServices() = FileListCommandServices{};
        orquil::widgets::SetKeyStateProvider({});
        orquil::window::HoldTimers(false);
        // The tree goes first because it was given raw pointers to the strip and the model. The
        // base class tears down the rest only after both controls are gone.
        m_tree.reset();
        m_strip.reset();
        FolderTreeFixture::TearDown();
    }
    // The returned reference lasts until m_tree is reset or replaced. A test that calls this again
    // in a loop first resets m_tree and then m_strip, so that no old control is left when Model()
    // runs.
    CBaseFolderTreeCtrl& Tree(DWORD styleFlags = 0x15, bool withStrip = false)
    {
        Model();
        if (withStrip)
            m_strip = std::make_unique<CTreeCtrlSelector>(&m_parent);
        // The strip has to exist by now because its pointer goes into the constructor. That
        // pointer is passed whatever withStrip says, so a strip left from an earlier call would
        // still reach a tree meant to have none.
        m_tree = std::make_unique<CBaseFolderTreeCtrl>(&m_frame, m_model.get(), m_strip.get(), styleFlags, &m_parent);
        // The strip takes the leftmost 20 pixels and the tree starts beside it. Both have their
        // top at 0, which lets a row's height in the tree be used as it is for a click on the
        // strip.
        const int left = withStrip ? 20 : 0;
        if (withStrip) {
            m_strip->CreateStrip(&m_parent, RECT{0, 0, 20, 480}, 1);
            m_strip->show();
        }
        EXPECT_TRUE(m_tree->CreateFolderTree(TVS_HASBUTTONS | TVS_LINESATROOT | TVS_SHOWSELALWAYS | TVS_EDITLABELS,
                                             RECT{left, 0, left + 360, 480}, &m_parent, 1692));
        if (withStrip)
            m_strip->AttachTree(m_tree.get());
        m_tree->show();
        m_parent.show();
        return *m_tree;
    }
    // Searches one level only, the top level for a null parent, and returns the first item with
    // that text. Null means that the item is not there, or not there yet, since items arrive while
    // events are handled.
    HTREEITEM Item(HTREEITEM parent, const std::string& name)
    {
        for (HTREEITEM i = parent ? m_tree->GetChildItem(parent) : m_tree->GetRootItem(); i; i = m_tree->GetNextSiblingItem(i))
            if (Utf8(m_tree->GetItemText(i)) == name)
                return i;
        return nullptr;
    }
    // Items come from the model's workers by way of window messages, so the lookup is repeated
    // while PumpTree handles events.
    bool WaitItem(HTREEITEM parent, const std::string& name)
    {
        return PumpTree([&] { return Item(parent, name) != nullptr; });
    }
    // Gives the names in sibling order, unsorted, so that tests can check the order itself.
    Names ItemNames(HTREEITEM parent)
    {
        Names names;
        for (HTREEITEM i = parent ? m_tree->GetChildItem(parent) : m_tree->GetRootItem(); i; i = m_tree->GetNextSiblingItem(i))
            names.push_back(Utf8(m_tree->GetItemText(i)));
        return names;
    }
    // TRUE asks for the rectangle of the text alone. Four pixels into it is a point on the label,
    // clear of the button and the icon. The item has to be showing, as a hidden one has no
    // rectangle.
    QPoint LabelPoint(HTREEITEM item)
    {
        RECT r{};
        m_tree->GetItemRect(item, &r, TRUE);
        return QPoint(r.left + 4, (r.top + r.bottom) / 2);
    }
    void Click(HTREEITEM item) { QTest::mouseClick(m_tree->GetViewport(), Qt::LeftButton, {}, LabelPoint(item)); }

    FakeBrowserFrame m_frame;
    NoticeParent m_parent;
    std::unique_ptr<CTreeCtrlSelector> m_strip;
    std::unique_ptr<CBaseFolderTreeCtrl> m_tree;
};

TEST_F(FolderTreeControl, ExpandingWaitsForTheModelWithTheBusyCursor)
{
    Dirs({"A/A1", "B/B1", "Empty"});
    CBaseFolderTreeCtrl& tree = Tree();
    ASSERT_TRUE(WaitItem(nullptr, "A") && WaitItem(nullptr, "B") && WaitItem(nullptr, "Empty"));
    HTREEITEM a = Item(nullptr, "A");
    HTREEITEM b = Item(nullptr, "B");
    // Two folders that load at once: the wait cursor stays until both reported.
    EXPECT_FALSE(tree.Expand(a, TVE_EXPAND));
    EXPECT_FALSE(tree.Expand(b, TVE_EXPAND));
    // No event has been handled since the two calls, so neither answer can have arrived, and each
    // waiting folder counts once.
    EXPECT_EQ(tree.GetBusyCount(), 2);
    EXPECT_EQ(tree.GetViewport()->cursor().shape(), Qt::WaitCursor);
    ASSERT_TRUE(PumpTree([&] { return tree.GetItemState(a, TVIS_EXPANDED) && tree.GetItemState(b, TVIS_EXPANDED); }));
    EXPECT_EQ(ItemNames(a), Names{"A1"});
    EXPECT_EQ(tree.GetBusyCount(), 0);
    EXPECT_EQ(tree.GetViewport()->cursor().shape(), Qt::ArrowCursor);
    EXPECT_TRUE(tree.IsRedrawOn());
    // A folder without subfolders comes back collapsed, with drawing on.
    HTREEITEM empty = Item(nullptr, "Empty");
    // The model may already have found that the folder has no subfolders and removed its button;
    // then there is nothing to expand. Both ways have to end in the same collapsed state.
    if (tree.ItemHasChildren(empty)) {
        tree.Expand(empty, TVE_EXPAND);
        ASSERT_TRUE(PumpTree([&] { return tree.GetBusyCount() == 0; }));
    }
    EXPECT_FALSE(tree.GetItemState(empty, TVIS_EXPANDED));
    EXPECT_TRUE(tree.IsRedrawOn());
}

TEST_F(FolderTreeControl, FoldersStandInNaturalOrder)
{
    Dirs({"Folder 10", "Folder 2", "Folder 1", "alpha", "Zeta"});
    Tree();
    ASSERT_TRUE(PumpTree([&] { return ItemNames(nullptr).size() == 5; }));
    const Names names = ItemNames(nullptr);
    // Gives a name's index, or the size of the list if the name is absent. Comparing plain
    // characters would put "Folder 10" before "Folder 2", since '1' sorts before '2'; natural
    // order compares 2 with 10.
    const auto at = [&](const char* n) { return std::find(names.begin(), names.end(), n) - names.begin(); };
    EXPECT_LT(at("Folder 1"), at("Folder 2"));
    EXPECT_LT(at("Folder 2"), at("Folder 10"));
    // A folder added later takes its place among the others.
    Dirs({"Folder 3"});
    // The model is told of the new folder directly, so the test does not depend on anything
    // watching the disk.
    CDirRefTable added;
    added.Add(Entry(Root() / "Folder 3"));
    m_model->OnEntriesAdded(Entry(Root()), added);
    ASSERT_TRUE(WaitItem(nullptr, "Folder 3"));
    const Names after = ItemNames(nullptr);
    const auto pos = [&](const char* n) { return std::find(after.begin(), after.end(), n) - after.begin(); };
    // The exact neighbours are checked here: a folder appended at the end or put right after
    // "Folder 1" would fail.
    EXPECT_EQ(pos("Folder 3"), pos("Folder 2") + 1);
    EXPECT_EQ(pos("Folder 10"), pos("Folder 3") + 1);
}

TEST_F(FolderTreeControl, SelectionReachesTheParentWithItsAction)
{
    Dirs({"A", "B", "C", "D"});
    // The steps of a case build on each other, as the selection is never reset between them. With
    // the strip, B gives {B}, Ctrl on D adds it, Ctrl on B removes it, and a strip click on A
    // gives {A, D}. Shift on C then replaces all that with the range B to C.
    struct Step {
        const char* item;
        bool ctrl;
        bool shift;
        bool strip;
        int action;
        Names selected;
    };
    struct Case {
        bool withStrip;
        std::vector<Step> steps;
    };
    const Case cases[] = {
        {true,
         {{"B", false, false, false, 1, {"B"}},
          {"D", true, false, false, 16, {"B", "D"}},
          {"B", true, false, false, 16, {"D"}},
          {"A", false, false, true, 8, {"A", "D"}},
          // Shift ranges from the anchor, the last clicked item (B; strip clicks leave it).
          {"C", false, true, false, 16, {"B", "C"}},
          {"C", false, false, true, 8, {"B"}},
          {"D", true, true, false, 16, {"B", "C", "D"}}}},
        // Without the strip Ctrl and Shift are plain clicks.
        {false, {{"A", false, false, false, 1, {"A"}}, {"C", true, false, false, 1, {"C"}}, {"D", false, true, false, 1, {"D"}}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.withStrip ? "with strip" : "without strip");
        // Both are dropped before the next tree is built. Without the second reset the case
        // without a strip would hand the old strip to its tree.
        m_tree.reset();
        m_strip.reset();
        CBaseFolderTreeCtrl& tree = Tree(0x15, c.withStrip);
        ASSERT_TRUE(PumpTree([&] { return ItemNames(nullptr).size() == 4; }));
        // Handles what is still queued from loading before the record is cleared, so that only the
        // clicks below are judged.
        QApplication::processEvents();
        m_parent.actions.clear();
        bool ctrl = false;
        bool shift = false;
        // The lambda reads ctrl and shift by reference, so each step only has to set the two
        // flags. The high bit, 0x8000, is how a key state reports a key held down.
        orquil::widgets::SetKeyStateProvider([&](int vk) -> SHORT {
            if ((vk == VK_CONTROL && ctrl) || (vk == VK_SHIFT && shift))
                return static_cast<SHORT>(0x8000);
            return 0;
        });
        for (const Step& s : c.steps) {
            SCOPED_TRACE(s.item);
            ctrl = s.ctrl;
            shift = s.shift;
            HTREEITEM item = Item(nullptr, s.item);
            ASSERT_NE(item, nullptr);
            if (s.strip) {
                // FALSE asks for the whole row. Its middle is in viewport coordinates and is
                // mapped to the tree's own, which match the strip's in height; x = 10 is the
                // middle of the 20 pixel strip.
                RECT row{};
                tree.GetItemRect(item, &row, FALSE);
                const int y = (row.top + row.bottom) / 2 + tree.GetViewport()->mapTo(&tree, QPoint(0, 0)).y();
                QTest::mouseClick(m_strip.get(), Qt::LeftButton, {}, QPoint(10, y));
            } else {
                Click(item);
            }
            // Has to stop the test here, because back() on an empty vector is undefined.
            ASSERT_FALSE(m_parent.actions.empty());
            EXPECT_EQ(m_parent.actions.back(), s.action);
            Names selected;
            for (const auto& [i, data] : tree.GetSelectedItems())
                selected.push_back(Utf8(tree.GetItemText(i)));
            // Sorted so that the check does not depend on the order in which the tree keeps its
            // selected items.
            std::sort(selected.begin(), selected.end());
            EXPECT_EQ(selected, s.selected);
        }
        // The provider refers to flags that end with this round of the loop.
        orquil::widgets::SetKeyStateProvider({});
    }
}

TEST_F(FolderTreeControl, TraversalVisitsItemsInPreOrder)
{
    // Notes the text of each item handed to it, so the order of visits can be compared as a list
    // of names.
    struct Consumer : INodeConsumer {
        explicit Consumer(CTreeCtrl& t) : tree(t) {}
        void Consume(HTREEITEM item) override { seen.push_back(Utf8(tree.GetItemText(item))); }
        CTreeCtrl& tree;
        Names seen;
    };
    CBaseTreeCtrl tree(nullptr, &m_parent);
    ASSERT_TRUE(tree.CreateTree(TVS_HASBUTTONS, RECT{0, 0, 200, 200}, &m_parent, 7));
    {
        // A tree without a root item must lead to no call at all, rather than one with a null
        // item.
        Consumer empty(tree);
        DepthFirstTreeTraversal(&tree, &empty).Traverse();
        EXPECT_TRUE(empty.seen.empty());
    }
    HTREEITEM a = tree.InsertItem(u"A");
    HTREEITEM a1 = tree.InsertItem(u"A1", a);
    tree.InsertItem(u"A1a", a1);
    tree.InsertItem(u"A2", a);
    tree.InsertItem(u"B");
    // Collapsed comes first because nothing collapses the item again. The expected list is the
    // same both times: the walk follows the tree's structure, not what is on view.
    for (bool expanded : {false, true}) {
        SCOPED_TRACE(expanded ? "expanded" : "collapsed");
        if (expanded)
            tree.Expand(a, TVE_EXPAND);
        Consumer consumer(tree);
        DepthFirstTreeTraversal(&tree, &consumer).Traverse();
        EXPECT_EQ(consumer.seen, (Names{"A", "A1", "A1a", "A2", "B"}));
    }
    tree.DestroyHandle();
}

TEST_F(FolderTreeControl, RenamingInPlace)
{
    Dirs({"Parent/Old", "Parent/Other"});
    bool warned = false;
    // The star is refused here explicitly, so "bad*name" fails whatever the general check says of
    // it. The flag is only ever raised here; each case lowers it itself.
    GetFileListCommandServices().validateFileName = [&](HWND, std::u16string_view name) {
        const bool ok = orquil::browser::IsAcceptableFileName(name) && name.find(u'*') == std::u16string_view::npos;
        warned = warned || !ok;
        return ok;
    };
    CBaseFolderTreeCtrl& tree = Tree();
    ASSERT_TRUE(WaitItem(nullptr, "Parent"));
    HTREEITEM parent = Item(nullptr, "Parent");
    // A top-level label is not edited.
    EXPECT_EQ(tree.EditLabel(parent), nullptr);
    // The label under test has to belong to a subfolder, so the parent is opened first.
    tree.Expand(parent, TVE_EXPAND);
    ASSERT_TRUE(WaitItem(parent, "Old"));
    struct Case {
        const char* typed;
        bool escape;
        bool reopened;
        const char* onDisk;
    };
    const Case cases[] = {
        {"Old", false, false, "Old"},        // unchanged text: nothing happens
        {"Typed", true, false, "Old"},       // Escape cancels even after typing
        {"bad*name", false, true, "Old"},    // invalid: warned, editor open again at once
        {"Newer", false, false, "Newer"},    // renamed on disk
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.typed);
        // The item is looked up anew in each round under the name the disk has now, since a
        // successful rename changes its text.
        HTREEITEM item = Item(parent, fs::exists(Root() / "Parent" / "Newer") ? "Newer" : "Old");
        ASSERT_NE(item, nullptr);
        QLineEdit* editor = tree.EditLabel(item);
        // The control's current editor takes precedence over the returned one, so the keys go to
        // the editor that is really open.
        if (tree.GetEditControl() && tree.GetEditControl() != editor)
            editor = tree.GetEditControl();
        ASSERT_NE(editor, nullptr);
        EXPECT_LE(editor->maxLength(), 255);
        editor->setText(QString::fromUtf8(c.typed));
        // Cleared right before the key press, so the flag tells only what this ending of the edit
        // caused.
        warned = false;
        QTest::keyClick(editor, c.escape ? Qt::Key_Escape : Qt::Key_Return);
        EXPECT_EQ(tree.GetEditControl() != nullptr, c.reopened);
        EXPECT_EQ(warned, c.reopened);
        // The refused name leaves an editor open. It is closed without a change, so the next case
        // starts with none and "Old" is still on the disk.
        if (QLineEdit* open = tree.GetEditControl())
            QTest::keyClick(open, Qt::Key_Escape);
        EXPECT_TRUE(fs::exists(Root() / "Parent" / c.onDisk));
    }
    HTREEITEM renamed = Item(parent, "Newer");
    ASSERT_NE(renamed, nullptr);
    // It moved to its place among its siblings.
    EXPECT_EQ(ItemNames(parent), (Names{"Newer", "Other"}));
}

TEST_F(FolderTreeControl, NewFolderOpensItsEditor)
{
    // The plain name is already taken in this folder, so the new one has to become "New Folder
    // (2)".
    Dirs({"Place/New Folder"});
    // With timers held, the delayed opening of the editor happens only when the test fires the
    // timer, so the state before it can be checked.
    orquil::window::HoldTimers(true);
    CBaseFolderTreeCtrl& tree = Tree();
    // Passes the announcement of the new folder on to the model, which then reports the node to
    // the tree.
    GetFileListCommandServices().broadcastAdded = [&](const DirEntryRefCountPtr& folder, const CDirRefTable& entries,
                                                      std::uint32_t) { m_model->OnEntriesAdded(folder, entries); };
    // Nothing current: nothing made.
    tree.CreateNewFolder();
    EXPECT_FALSE(tree.IsNewFolderPending());
    ASSERT_TRUE(WaitItem(nullptr, "Place"));
    HTREEITEM place = Item(nullptr, "Place");
    // The caret item is the folder in which the new one is made.
    tree.Select(place, TVGN_CARET);
    tree.CreateNewFolder();
    // The directory exists as soon as the call returns, while its item has to be waited for
    // because it comes through the model.
    EXPECT_TRUE(fs::is_directory(Root() / "Place" / "New Folder (2)"));
    ASSERT_TRUE(WaitItem(place, "New Folder (2)"));
    EXPECT_TRUE(tree.GetItemState(place, TVIS_EXPANDED));
    // The timer is still waiting with its period of 100 ms. After it fires, the period reads 0: it
    // runs once, and the editor is not opened a second time.
    EXPECT_EQ(orquil::window::GetTimerPeriod(tree.GetSafeHwnd(), CBaseFolderTreeCtrl::kTimerNewFolder), 100u);
    ASSERT_TRUE(orquil::window::FireTimer(tree.GetSafeHwnd(), CBaseFolderTreeCtrl::kTimerNewFolder));
    ASSERT_NE(tree.GetEditControl(), nullptr);
    EXPECT_EQ(tree.GetEditControl()->text(), QStringLiteral("New Folder (2)"));
    EXPECT_EQ(orquil::window::GetTimerPeriod(tree.GetSafeHwnd(), CBaseFolderTreeCtrl::kTimerNewFolder), 0u);
    // TRUE ends the edit by cancelling it, so the folder keeps its name.
    tree.EndEditLabelNow(TRUE);
}

TEST_F(FolderTreeControl, RemovalsBeforeQueuedMessagesAreSkipped)
{
    Dirs({"keep", "drop1", "drop2"});
    CBaseFolderTreeCtrl& tree = Tree();
    // The root's listing is queued as messages (no event is handled while waiting); the nodes
    // leave before the window handles them.
    const auto limit = std::chrono::steady_clock::now() + std::chrono::seconds(60);
    // Sleeping instead of pumping is the point: handling events here would deliver the queued
    // messages and leave nothing to race with. The limit only keeps a listing that never ends from
    // hanging the test.
    while (m_recorder.Count(UpdateCode::TreeChildrenLoaded) == 0 && std::chrono::steady_clock::now() < limit)
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
    // An empty control shows that the listing has been reported but not yet handled.
    ASSERT_EQ(tree.GetCount(), 0);
    // Both folders stay on the disk; only the model is told that they are gone. So if they appear
    // later, they can only come from the old messages.
    CDirRefTable gone;
    gone.Add(Entry(Root() / "drop1"));
    gone.Add(Entry(Root() / "drop2"));
    m_model->OnEntriesDeleted(gone);
    ASSERT_TRUE(PumpTree([&] { return Item(nullptr, "keep") != nullptr; }));
    // Handles whatever follows "keep", so that a dropped folder arriving late would still be seen
    // below.
    QApplication::processEvents();
    EXPECT_EQ(ItemNames(nullptr), Names{"keep"});
    EXPECT_EQ(tree.GetCount(), 1);
}

TEST_F(FolderTreeControl, RefreshRemovesItemsWhileTheWindowSelects)
{
    for (int i = 0; i < 500; ++i)
        fs::create_directories(Root() / "parent" / ("gone" + std::to_string(i)));
    Dirs({"parent/stays"});
    CBaseFolderTreeCtrl& tree = Tree();
    ASSERT_TRUE(WaitItem(nullptr, "parent"));
    HTREEITEM parent = Item(nullptr, "parent");
    tree.Expand(parent, TVE_EXPAND);
    ASSERT_TRUE(PumpTree([&] { return ItemNames(parent).size() == 501; }));
    // The model is not told of these removals, so only the refresh can find them. The 501 items
    // are the 500 folders and "stays".
    for (int i = 0; i < 500; ++i)
        fs::remove(Root() / "parent" / ("gone" + std::to_string(i)));
    CDirRefTable select;
    select.Add(Entry(Root() / "parent" / "stays"));
    // The refresh worker removes nodes under the model lock while this thread, the window's,
    // takes that lock over and over: removals reach the window as posted messages, never as a
    // call that waits for it.
    tree.RefreshFromOptions();
    // The condition itself makes the selection request, so the lock is taken again on each check
    // until the tree is idle and one child is left.
    ASSERT_TRUE(PumpTree([&] {
        m_model->SelectFolders(select, 0, 0, 1);
        return tree.GetBusyCount() == 0 && ItemNames(parent).size() == 1;
    }));
    EXPECT_EQ(ItemNames(parent), Names{"stays"});
    EXPECT_EQ(Utf8(tree.GetItemText(tree.GetSelectedItem())), "stays");
}

/// The colour of the viewport's pixel.
COLORREF PixelAt(const QImage& image, int x, int y)
{
    // Converts to COLORREF, the form the scheme colours have; alpha is dropped.
    const QColor c = image.pixelColor(x, y);
    return RGB(c.red(), c.green(), c.blue());
}

TEST_F(FolderTreeControl, PaintsSchemeSelectionGlyphsAndBadge)
{
    Dirs({"Alpha/child", "Beta"});
    struct Case {
        int scheme;
        int dpi;
        int glyphResource;
    };
    // The glyph bitmap depends on both values: the light scheme uses another one at 144 dpi than
    // at 96, and so does the dark scheme at 192.
    const Case cases[] = {{SchemeLight, 96, 22131}, {SchemeDark, 96, 507}, {SchemeLight, 144, 22132}, {SchemeDark, 192, 21969}};
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "scheme " << c.scheme << " dpi " << c.dpi);
        // Scheme and dpi are set before the tree is built, so the new control starts out with
        // them.
        SetColorScheme(c.scheme);
        CBaseFolderTreeCtrl::SetLogicalDpiForTest(c.dpi);
        m_tree.reset();
        m_strip.reset();
        CBaseFolderTreeCtrl& tree = Tree(0x15, true);
        EXPECT_EQ(tree.GetGlyphResource(), c.glyphResource);
        ASSERT_TRUE(PumpTree([&] { return ItemNames(nullptr).size() == 2; }));
        HTREEITEM alpha = Item(nullptr, "Alpha");
        // The glyph is painted only for an item with children, and Alpha's are found by a worker.
        ASSERT_TRUE(PumpTree([&] { return tree.ItemHasChildren(alpha) != FALSE; }));
        // Beta is the selected row, so the glyph compared further down, on Alpha's row, is not on
        // the selection band.
        tree.AddToSelection(Item(nullptr, "Beta"));
        RECT row{};
        ASSERT_TRUE(tree.GetItemRect(Item(nullptr, "Beta"), &row, FALSE));
        RECT text{};
        ASSERT_TRUE(tree.GetItemRect(alpha, &text, TRUE));

        // Focused, then not: the band's far part takes the scheme's selection background.
        tree.GetView()->setFocus();
        QApplication::processEvents();
        const QImage focused = tree.GetViewport()->grab().toImage();
        // Three pixels from the right edge, beyond these short labels, so only the band's
        // background is read.
        const int farX = tree.GetViewport()->width() - 3;
        const int midY = (row.top + row.bottom) / 2;
        // The platform may refuse the focus to an offscreen window; the focused colour is checked
        // only if the view really got it.
        if (tree.GetView()->hasFocus()) {
            EXPECT_EQ(PixelAt(focused, farX, midY), GetSchemeColor(28));
        }
        m_parent.setFocus();
        tree.GetView()->clearFocus();
        QApplication::processEvents();
        const QImage unfocused = tree.GetViewport()->grab().toImage();
        EXPECT_EQ(PixelAt(unfocused, farX, midY), GetSchemeColor(30));
        // Away from the selection the tree background shows.
        EXPECT_EQ(PixelAt(unfocused, farX, text.bottom + 40 > unfocused.height() - 2 ? unfocused.height() - 2 : text.bottom + 40),
                  GetSchemeColor(22));

        // The collapsed glyph stands where its rule puts it.
        const int x = text.left - 8 - static_cast<int>(tree.GetIndent()) - 10;
        // The glyph's top is m - 7 for an even middle and m - 6 for an odd one, so it falls on an
        // odd row: 20 gives 13, while 21 and 22 both give 15.
        const int m = (text.top + text.bottom) / 2;
        const int y = m % 2 == 0 ? m - 7 : m - 6;
        QImage glyphs(orquil::lang::BundleFilePath(QStringLiteral("bitmaps/%1.bmp").arg(c.glyphResource)));
        ASSERT_FALSE(glyphs.isNull());
        int opaque = 0;
        int matching = 0;
        for (int gy = 0; gy < 16; ++gy)
            for (int gx = 0; gx < 16; ++gx) {
                // Magenta marks the transparent pixels of the bitmap. They show the background and
                // are left out of the comparison; only the first 16 by 16 cell is read.
                const QRgb g = glyphs.pixel(gx, gy);
                if ((g & 0xFFFFFF) == 0xFF00FF)
                    continue;
                ++opaque;
                matching += (unfocused.pixel(x + gx, y + gy) & 0xFFFFFF) == (g & 0xFFFFFF) ? 1 : 0;
            }
        ASSERT_GT(opaque, 0);
        // More than nine tenths of the opaque pixels have to match; of 100, at least 91.
        EXPECT_GT(matching * 10, opaque * 9);

        // The excluded badge: only with the strip and the option, 19 pixels left of the label.
        DirEntryRefCountPtr beta = Entry(Root() / "Beta");
        // Marked only now, after the glyph check, so the picture taken next is the first in which
        // Beta can carry the badge.
        beta->SetOutsideCatalogCache(true);
        if (orquil::trees::IsExcludedEntry(beta, true, false)) {
            RECT label{};
            ASSERT_TRUE(tree.GetItemRect(Item(nullptr, "Beta"), &label, TRUE));
            tree.GetViewport()->update();
            const QImage badged = tree.GetViewport()->grab().toImage();
            // The badge starts at (left - 19, bottom - 16) of the label; the sample lies 7 pixels
            // right of and 3 below that corner.
            const QColor red = badged.pixelColor(label.left - 19 + 7, label.bottom - 16 + 3);
            EXPECT_GT(red.red(), 150);
            EXPECT_LT(red.green(), 100);
        }

        // Pictures are written only if this variable names a folder.
        if (const char* shots = std::getenv("ORQUIL_TREE_SHOTS"))
            tree.grab().save(QString::fromUtf8(shots) + QStringLiteral("/tree-scheme%1.png").arg(c.scheme));
        // The scheme and the dpi are settings of the whole process, not of this tree, so they are
        // put back for the tests that follow.
        SetColorScheme(SchemeLight);
    }
    CBaseFolderTreeCtrl::SetLogicalDpiForTest(96);
}

TEST_F(FolderTreeControl, DialogTreesKeepSystemColoursAndNoBadge)
{
    Dirs({"Alpha", "Beta"});
    CBaseFolderTreeCtrl& tree = Tree(0x03, false);
    ASSERT_TRUE(PumpTree([&] { return ItemNames(nullptr).size() == 2; }));
    DirEntryRefCountPtr beta = Entry(Root() / "Beta");
    // The entry is marked before the first picture is taken, so a missing badge is not merely a
    // missing repaint.
    beta->SetOutsideCatalogCache(true);
    RECT label{};
    ASSERT_TRUE(tree.GetItemRect(Item(nullptr, "Beta"), &label, TRUE));
    const QImage image = tree.GetViewport()->grab().toImage();
    const QColor base = QApplication::palette().color(QPalette::Base);
    // The point is near the right edge of an unselected row, where nothing but the background is
    // painted. It has to be the palette's colour, not one from the scheme.
    EXPECT_EQ(image.pixelColor(tree.GetViewport()->width() - 3, label.top + 2), base);
    // No badge without a strip: its place shows the folder's icon, not the badge's red.
    const QColor there = image.pixelColor(label.left - 19 + 7, label.bottom - 16 + 3);
    EXPECT_FALSE(there.red() > 150 && there.green() < 100 && there.blue() < 100);
}

} // namespace
} // namespace orquil::test
