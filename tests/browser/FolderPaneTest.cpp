// The folder pane's tree offscreen over real folders: which selections browse and with which
// flag, the top of the whole tree (Desktop with computer, home and network, and Offline Media),
// the context menu of each kind of item, deletes with Shift and Ctrl, the move question, hover
// expansion, dragging a folder out, double-clicks on files, expansion mirrored between the frames of a family, and a saved state restored into
// a tree made anew. Timers are fired by hand.

#include "FolderTreeTestSupport.h"
#include "browser/CFolderTreeCtrl.h"
#include "browser/CViewFilter.h"
#include "browser/DataObjectMedia.h"
#include "browser/OnlineTransferTarget.h"
#include "browser/TreeStates.h"
#include "browser/UpdateTypes.h"
#include "core/MessageBoxes.h"
#include "imageio/CFileOperation.h"
#include "platform/dataxfer/OleDragDrop.h"
#include "platform/window/PromptService.h"
#include "platform/window/WindowFunctions.h"
#include "tests/support/DecoderPlugIns.h"
#include "tests/support/FakeBrowserFrame.h"
#include "tests/support/TestCatalogManager.h"
#include "filemodel/catalog/CCatalogAccess.h"
#include "ui/MouseWheelForwarding.h"
#include "ui/bars/MenuResource.h"

#include <QAction>
#include <QMenu>
#include <QMimeData>
#include <QMouseEvent>
#include <QTest>
#include <QUrl>

#include <algorithm>
#include <fstream>
#include <optional>

namespace orquil::test {
namespace {

using Names = std::vector<std::string>;

/// A frame that records its browse requests and may share one hub with a partner frame.
class RecordingFrame : public FakeBrowserFrame {
public:
    // One call of BrowseFolders: the names of the folders in the order received and the multi flag
    // passed with them.
    struct Browse {
        Names folders;
        int multi = 0;
    };
    // Nothing is really browsed. The call is stored by name, so a test can compare it with plain
    // strings, and the last argument is ignored.
    void BrowseFolders(const CDirRefTable& folders, int multi, int) override
    {
        Browse browse;
        for (const DirEntryRefCountPtr& entry : folders)
            browse.folders.push_back(Utf8(entry->GetName(false)));
        browse.multi = multi;
        browses.push_back(browse);
    }
    // Stored as "folder/entry", for example "Target/Source", so a test sees both what was added
    // and where.
    void OnDirEntriesAdded(DirEntryRefCountPtr folder, const CDirRefTable& entries, std::uint32_t) override
    {
        for (const DirEntryRefCountPtr& entry : entries)
            added.push_back(Utf8(folder->GetName(false)) + "/" + Utf8(entry->GetName(false)));
    }
    void OnDirEntriesDeleted(const CDirRefTable& entries) override
    {
        for (const DirEntryRefCountPtr& entry : entries)
            deleted.push_back(Utf8(entry->GetName(false)));
    }
    // Keeps the list of names and the start index as a pair; the five display arguments play no
    // part in these tests.
    void OpenViewer(CDirRefTable entries, int index, int, int, int, int, int) override
    {
        Names names;
        for (const DirEntryRefCountPtr& entry : entries)
            names.push_back(Utf8(entry->GetName(false)));
        viewers.push_back({names, index});
    }
    void NotifyDragStart() override { ++dragStarts; }
    void NotifyDragEnded() override { ++dragEnds; }
    // Observers attach to the hub when one is shared and otherwise to the frame itself. Two frames
    // with the same hub thus hear each other's notices, as the frames of one family do.
    Observable* GetObservable() override { return m_hub ? m_hub : this; }
    std::vector<std::pair<Names, int>> viewers;
    int dragStarts = 0;
    int dragEnds = 0;
    // Hands out the frame's own filter, so a test can change the scope's kind through the scope
    // member and the tree sees it at its next question.
    CViewFilter* GetViewFilter() override { return &scope; }
    CViewFilter scope;
    Names added;
    Names deleted;
    // The hub is borrowed, not owned. It has to be set before the tree is built, as the mirroring
    // test does, so that tree and frame start out on the same observable.
    void ShareHub(Observable* hub) { m_hub = hub; }
    std::vector<Browse> browses;

private:
    Observable* m_hub = nullptr;
};

class FolderPane : public FolderTreeFixture {
protected:
    void SetUp() override
    {
        FolderTreeFixture::SetUp();
        // From here on a timer does not run out by itself; a test checks its period and calls
        // FireTimer, so no result depends on the speed of the machine.
        orquil::window::HoldTimers(true);
        m_frame.SetDataManager(m_data.get());
        m_parent = std::make_unique<QWidget>();
        m_parent->resize(400, 500);
    }
    void TearDown() override
    {
        // The hooks are static and hold lambdas that capture the locals of a test body that has
        // already ended. They are cleared before the tree goes, so nothing called during its
        // destruction can reach them.
        orquil::widgets::SetKeyStateProvider({});
        CFolderTreeCtrl::SetMenuRunner({});
        CFolderTreeCtrl::SetShellOpener({});
        SetDragDropRunner({});
        // Tree and strip are child widgets of m_parent but owned by these pointers. They must go
        // before the parent, which would otherwise delete its children and leave the pointers to
        // delete them a second time. The tree goes first because it was given the strip.
        m_tree.reset();
        m_strip.reset();
        m_parent.reset();
        orquil::window::HoldTimers(false);
        FolderTreeFixture::TearDown();
    }
    // Builds the pane as the program lays it out: a strip 20 pixels wide at the left and the tree
    // beside it. The model stays with the caller and must outlive the tree. A test that needs a
    // second tree resets m_tree and m_strip first.
    CFolderTreeCtrl& Tree(CFolderTree& model, RecordingFrame& frame, bool withStrip = true)
    {
        if (withStrip) {
            m_strip = std::make_unique<CTreeCtrlSelector>(m_parent.get());
            m_strip->CreateStrip(m_parent.get(), RECT{0, 0, 20, 480}, 1);
            m_strip->show();
        }
        m_tree = std::make_unique<CFolderTreeCtrl>(&frame, &model, m_strip.get(), m_parent.get());
        // EXPECT and not ASSERT, because a fatal assertion can only return from a function without
        // a result.
        EXPECT_TRUE(m_tree->CreateFolderTree(TVS_HASBUTTONS | TVS_LINESATROOT | TVS_SHOWSELALWAYS,
                                             RECT{20, 0, 380, 480}, m_parent.get(), 1));
        if (withStrip)
            m_strip->AttachTree(m_tree.get());
        // Both widgets are shown before a test measures an item, since the tests click at real
        // positions inside the viewport.
        m_tree->show();
        m_parent->show();
        return *m_tree;
    }
    // Searches a single level, the top one when parent is null, and gives the first item with
    // exactly this text, or null. It does not wait; WaitItem does.
    static HTREEITEM Item(CTreeCtrl& tree, HTREEITEM parent, const std::string& name)
    {
        for (HTREEITEM i = parent ? tree.GetChildItem(parent) : tree.GetRootItem(); i; i = tree.GetNextSiblingItem(i))
            if (Utf8(tree.GetItemText(i)) == name)
                return i;
        return nullptr;
    }
    HTREEITEM WaitItem(CTreeCtrl& tree, HTREEITEM parent, const std::string& name)
    {
        HTREEITEM found = nullptr;
        // The predicate stores its latest find on purpose: when the wait runs out without a match,
        // found is null and the caller's assertion reports it.
        PumpTree([&] { return (found = Item(tree, parent, name)) != nullptr; });
        return found;
    }
    // A point 4 pixels inside the label and halfway down the row: a label with left 40, top 20 and
    // bottom 36 gives (44, 28). The result is in viewport coordinates, so clicks must be sent to
    // GetViewport().
    static QPoint LabelPoint(CTreeCtrl& tree, HTREEITEM item)
    {
        RECT r{};
        tree.GetItemRect(item, &r, TRUE);
        return QPoint(r.left + 4, (r.top + r.bottom) / 2);
    }
    // Sets the keys the controls read through the key state provider; Qt's own modifiers in the
    // mouse events stay empty. The state lasts until the next call or TearDown, so a test releases
    // the keys with PressKeys(false, false).
    void PressKeys(bool ctrl, bool shift)
    {
        orquil::widgets::SetKeyStateProvider([ctrl, shift](int vk) -> SHORT {
            // The high bit of the 16-bit result means that the key is down, as with GetKeyState.
            if ((vk == VK_CONTROL && ctrl) || (vk == VK_SHIFT && shift))
                return static_cast<SHORT>(0x8000);
            return 0;
        });
    }
    HWND TreeWindow() const { return m_tree->GetSafeHwnd(); }
    /// Presses a button on the item and moves the pointer by (dx, dy) with the button held.
    static void PressAndMove(CTreeCtrl& tree, HTREEITEM item, Qt::MouseButton button, int dx, int dy)
    {
        QWidget* viewport = tree.GetViewport();
        const QPoint from = LabelPoint(tree, item);
        QTest::mousePress(viewport, button, {}, from);
        const QPoint to = from + QPoint(dx, dy);
        // A move event names no button of its own; the held one belongs in the buttons argument,
        // and without it the move would look like plain hovering. It is sent directly, so whatever
        // it starts, a drag included, has finished before the release below.
        QMouseEvent move(QEvent::MouseMove, QPointF(to), QPointF(viewport->mapToGlobal(to)), Qt::NoButton, button,
                         Qt::NoModifier);
        QApplication::sendEvent(viewport, &move);
        QTest::mouseRelease(viewport, button, {}, to);
    }
    /// A model whose only observer is the control (the recorder would take the expand jobs'
    /// operations that the control owns).
    CFolderTree& PaneModel()
    {
        // The assignment destroys the previous model, so a tree still showing it must be reset
        // before this is called again.
        m_model = std::make_unique<CFolderTree>(Entry(Root()), 0, 1, 0, 0);
        return *m_model;
    }

    // Declared before the controls that point to it, so it would outlive them even without the
    // resets in TearDown.
    RecordingFrame m_frame;
    std::unique_ptr<QWidget> m_parent;
    std::unique_ptr<CTreeCtrlSelector> m_strip;
    std::unique_ptr<CFolderTreeCtrl> m_tree;
};

TEST_F(FolderPane, SelectionsBrowseWithTheMultiFlag)
{
    Dirs({"A", "B", "C"});
    CFolderTreeCtrl& tree = Tree(PaneModel(), m_frame);
    ASSERT_TRUE(WaitItem(tree, nullptr, "A") && WaitItem(tree, nullptr, "B") && WaitItem(tree, nullptr, "C"));
    QApplication::processEvents();
    // Program stands for a selection made by code, KeyRest for the moment the keyboard timer runs
    // out.
    enum class How { Click, CtrlClick, Strip, KeyDown, KeyRest, Program };
    struct Step {
        const char* what;
        How how;
        const char* item;
        std::optional<RecordingFrame::Browse> browse; // none: nothing browsed
    };
    // The steps build on each other. A click leaves {A}, Ctrl makes it {A, C}, and the strip takes
    // A out again, leaving {C} with the flag still 1. The click on B resets the flag to 0, the
    // Down key moves from B to C, and the timer then browses C. Reordering the rows changes the
    // expected values.
    const Step steps[] = {
        {"a click browses at once", How::Click, "A", RecordingFrame::Browse{{"A"}, 0}},
        {"Ctrl adds with the multi flag", How::CtrlClick, "C", RecordingFrame::Browse{{"A", "C"}, 1}},
        {"the strip sets it for one folder", How::Strip, "A", RecordingFrame::Browse{{"C"}, 1}},
        {"a click makes it one again", How::Click, "B", RecordingFrame::Browse{{"B"}, 0}},
        {"a key browses nothing yet", How::KeyDown, "C", std::nullopt},
        {"the rest browses the caret", How::KeyRest, "C", RecordingFrame::Browse{{"C"}, 1}},
        {"the program's selection browses nothing", How::Program, "A", std::nullopt},
    };
    for (const Step& s : steps) {
        SCOPED_TRACE(s.what);
        m_frame.browses.clear();
        HTREEITEM item = Item(tree, nullptr, s.item);
        ASSERT_NE(item, nullptr);
        // Called for every step, so the Ctrl key of one step is up again in the next.
        PressKeys(s.how == How::CtrlClick, false);
        switch (s.how) {
        case How::Click:
        case How::CtrlClick: QTest::mouseClick(tree.GetViewport(), Qt::LeftButton, {}, LabelPoint(tree, item)); break;
        case How::Strip: {
            // FALSE gives the whole row. Its middle is converted from viewport to tree
            // coordinates, and since strip and tree both start at the top of the parent, the same
            // y hits the row's mark in the strip; x = 10 is the middle of its 20 pixels.
            RECT row{};
            tree.GetItemRect(item, &row, FALSE);
            const int y = (row.top + row.bottom) / 2 + tree.GetViewport()->mapTo(&tree, QPoint(0, 0)).y();
            QTest::mouseClick(m_strip.get(), Qt::LeftButton, {}, QPoint(10, y));
            break;
        }
        case How::KeyDown:
            // The caret moves at once but the browse is put off by a 300 ms timer, so holding the
            // key down does not browse each folder passed.
            QTest::keyClick(tree.GetViewport(), Qt::Key_Down);
            EXPECT_EQ(tree.GetSelectedItem(), item);
            EXPECT_EQ(orquil::window::GetTimerPeriod(TreeWindow(), CFolderTreeCtrl::kTimerKeyboardBrowse), 300u);
            break;
        case How::KeyRest:
            // The timer works once: after it has fired its period reads 0, which means that it is
            // no longer set.
            ASSERT_TRUE(orquil::window::FireTimer(TreeWindow(), CFolderTreeCtrl::kTimerKeyboardBrowse));
            EXPECT_EQ(orquil::window::GetTimerPeriod(TreeWindow(), CFolderTreeCtrl::kTimerKeyboardBrowse), 0u);
            break;
        case How::Program: tree.Select(item, TVGN_CARET); break;
        }
        // The step still had its effect on the selection, which the next one starts from; only the
        // browse is missing.
        if (!s.browse) {
            EXPECT_TRUE(m_frame.browses.empty());
            continue;
        }
        ASSERT_EQ(m_frame.browses.size(), 1u);
        Names browsed = m_frame.browses[0].folders;
        // The test does not rely on the order in which a multiple selection is handed over.
        std::sort(browsed.begin(), browsed.end());
        EXPECT_EQ(browsed, s.browse->folders);
        EXPECT_EQ(m_frame.browses[0].multi, s.browse->multi);
    }
}

// The pane's model stands on the top of the whole tree: the Desktop first, holding the computer,
// the home folder and the network, and Offline Media last; each has its own menu.
TEST_F(FolderPane, TheTopOfTheTreeAndTheMenuOfEachItem)
{
    // The model is a local here, while the tree lives in the fixture until TearDown. That is why
    // the tree is reset at the end of the body.
    CFolderTree model(m_data->GetRootEntry(), 0, 1, 0, 0);
    CFolderTreeCtrl& tree = Tree(model, m_frame);
    HTREEITEM desktop = WaitItem(tree, nullptr, "Desktop");
    // If no top item carries this exact text, the first one is taken, and the check of its kind
    // below decides whether it really is the Desktop.
    if (!desktop)
        desktop = tree.GetRootItem();
    ASSERT_NE(desktop, nullptr);
    ASSERT_NE(tree.GetItemEntry(desktop).IsNull(), true);
    EXPECT_EQ(tree.GetItemEntry(desktop)->GetKind(), kEntryDesktop);
    HTREEITEM media = WaitItem(tree, nullptr, "Offline Media");
    ASSERT_NE(media, nullptr);
    EXPECT_EQ(tree.GetRootItem(), desktop);
    tree.Expand(desktop, TVE_EXPAND);
    // The first child can appear while others are still on their way. Waiting for the busy count
    // to drop to 0 as well makes sure the order read below is that of the finished list.
    ASSERT_TRUE(PumpTree([&] { return tree.GetChildItem(desktop) != nullptr && tree.GetBusyCount() == 0; }));
    std::vector<std::int32_t> kinds;
    for (HTREEITEM child = tree.GetChildItem(desktop); child; child = tree.GetNextSiblingItem(child))
        kinds.push_back(tree.GetItemEntry(child)->GetKind());
    // A fatal check, because the next lines index the first three elements. More children may
    // follow them.
    ASSERT_GE(kinds.size(), 3u);
    EXPECT_EQ(kinds[0], kEntryComputer);
    EXPECT_EQ(kinds[1], kEntryProfile);
    EXPECT_EQ(kinds[2], kEntryNetwork);
    EXPECT_EQ(Utf8(tree.GetItemText(tree.GetChildItem(desktop))), "Computer");

    // One kind of item with the command numbers its menu must hold and those it must not.
    struct Case {
        const char* what;
        HTREEITEM item;
        CFolderTreeCtrl::ItemClass kind;
        std::vector<int> present;
        std::vector<int> missing;
    };
    // The two rows exclude each other: 2546 belongs to the folder's menu and is missing from that
    // of Offline Media, and 2383 the other way round. The item class and the menu are checked
    // together because they have to agree.
    const Case cases[] = {
        {"a folder", tree.GetChildItem(desktop), CFolderTreeCtrl::ItemClass::Plain, {2031, 2032, 2546}, {2383, 22286}},
        {"offline media", media, CFolderTreeCtrl::ItemClass::OfflineMedia, {2383}, {2546, 22286}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(tree.ClassifyItem(c.item), c.kind);
        std::unique_ptr<QMenu> menu = tree.BuildContextMenu(c.item);
        ASSERT_NE(menu, nullptr);
        std::vector<int> commands;
        for (QAction* action : menu->actions())
            commands.push_back(orquil::ui::GetActionCommand(action));
        for (int id : c.present)
            EXPECT_NE(std::find(commands.begin(), commands.end(), id), commands.end()) << id;
        for (int id : c.missing)
            EXPECT_EQ(std::find(commands.begin(), commands.end(), id), commands.end()) << id;
    }
    // The right button and the menu key show the item's menu; the item is marked while it shows.
    struct Shown {
        int menus = 0;
        bool hadExclude = false;
        HTREEITEM marked = nullptr;
    } shown;
    // Replaces the modal display of the menu, so the test does not block; returning 0 means that
    // no command was chosen.
    CFolderTreeCtrl::SetMenuRunner([&](QMenu& menu, POINT) -> UINT {
        ++shown.menus;
        // Read inside the runner, because the mark exists just while the menu shows; after the
        // click the tree has none.
        shown.marked = tree.GetDropHilightItem();
        for (QAction* action : menu.actions())
            shown.hadExclude = shown.hadExclude || orquil::ui::GetActionCommand(action) == 2546;
        return 0;
    });
    HTREEITEM computer = tree.GetChildItem(desktop);
    QTest::mouseClick(tree.GetViewport(), Qt::RightButton, {}, LabelPoint(tree, computer));
    EXPECT_EQ(shown.menus, 1);
    EXPECT_EQ(shown.marked, computer);
    EXPECT_TRUE(shown.hadExclude);
    EXPECT_EQ(tree.GetDropHilightItem(), nullptr);
    // A key press has no position, so the menu key takes the current item, and the caret is
    // therefore put on Offline Media first.
    tree.Select(media, TVGN_CARET);
    shown = {};
    QTest::keyClick(tree.GetViewport(), Qt::Key_Menu);
    EXPECT_EQ(shown.menus, 1);
    EXPECT_FALSE(shown.hadExclude);
    // No entry, no menu; and the Desktop, the computer and the network cannot be deleted.
    EXPECT_EQ(tree.BuildContextMenu(nullptr), nullptr);
    // The item asked about is named through the drop mark and not through the caret, which was
    // last set to Offline Media.
    for (HTREEITEM root : {desktop, tree.GetChildItem(desktop)}) {
        tree.SelectDropTarget(root);
        EXPECT_FALSE(tree.CanDeleteCurrent());
    }
    // Takes the mark away again, so the tree does not keep treating that item as the current one.
    tree.SelectDropTarget(nullptr);
    // The tree takes the wheel of the pointer over it.
    EXPECT_TRUE(tree.IsWheelRegistered());
    m_tree.reset(); // before its model
}

// The discs the catalogue keeps hang below "Offline Media", each under its own name, with no
// disc in a drive.
TEST_F(FolderPane, OfflineMediaHoldsTheCataloguedDiscs)
{
    // This volume brings its own data manager with a catalogue. The model below is built on that
    // one and not on the fixture's m_data.
    orquil::test::TestCatalogVolume volume(m_dir.path() / "discs");
    CDataManager& data = volume.Manager();
    CCatalogAccess* gateway = data.GetCatalogGateway();
    ASSERT_NE(gateway, nullptr);
    for (const auto& [name, id] : {std::pair{u"Holiday", u"00AB-12CD"}, std::pair{u"Work", u"0000-0001"}}) {
        // The disc's name fills two of the fields, and the id tells the two discs apart.
        VaultrineRoot disc{0, name, id, name};
        ASSERT_TRUE(gateway->AddVaultrineRoot(disc));
    }
    CFolderTree model(data.GetRootEntry(), 0, 1, 0, 0);
    CFolderTreeCtrl& tree = Tree(model, m_frame);
    HTREEITEM media = WaitItem(tree, nullptr, "Offline Media");
    ASSERT_NE(media, nullptr);
    // The discs are listed only once the item is opened, so expanding comes before the wait for
    // children.
    tree.Expand(media, TVE_EXPAND);
    ASSERT_TRUE(PumpTree([&] { return tree.GetChildItem(media) != nullptr && tree.GetBusyCount() == 0; }));
    std::vector<std::string> discs;
    for (HTREEITEM child = tree.GetChildItem(media); child; child = tree.GetNextSiblingItem(child))
        discs.push_back(Utf8(tree.GetItemText(child)));
    // Comparing the whole list shows that nothing else hangs below the item, for example a disc
    // without a catalogue record.
    EXPECT_EQ(discs, (std::vector<std::string>{"Holiday", "Work"}));
    m_tree.reset(); // before its model
}

// The flags come from a plain function of the options, the kind of item and the two keys, so the
// whole rule can be tested without a tree or files.
TEST(FolderPaneDeleteFlags, ShiftSkipsTheTrashCtrlSkipsTheQuestion)
{
    constexpr std::uint32_t kPermanent = CFileOperation::kNoUndo;
    constexpr std::uint32_t kNoFolderQuestion = CFileOperation::kNoFolderConfirmation;
    constexpr std::uint32_t kNoFileQuestion = CFileOperation::kNoFileConfirmation;
    constexpr std::uint32_t kNoReadOnly = CFileOperation::kNoReadOnlyConfirmation;
    // The first four booleans are the user's options, folder tells a folder from a file, and shift
    // and ctrl are the keys held.
    struct Case {
        const char* what;
        bool trash, confirmFolder, confirmFile, confirmReadOnly, folder, shift, ctrl;
        std::uint32_t flags;
    };
    // Shift adds kPermanent even with the Trash on. Ctrl adds the no-question flag that fits the
    // item: the folder's for a folder, the file's for a file. The other kind's option has no
    // influence: in the last row confirmFolder is off, yet a file gives 0. In the fifth row three
    // options are off and three flags result, without a key.
    const Case cases[] = {
        {"a folder to the Trash, asked", true, true, true, true, true, false, false, 0},
        {"Shift deletes for good though the Trash is on", true, true, true, true, true, true, false, kPermanent},
        {"Ctrl asks nothing though the question is on", true, true, true, true, true, false, true, kNoFolderQuestion},
        {"both", true, true, true, true, true, true, true, kPermanent | kNoFolderQuestion},
        {"no Trash, no question by the options", false, false, true, false, true, false, false,
         kPermanent | kNoFolderQuestion | kNoReadOnly},
        {"a file follows the file question", true, false, true, true, false, false, true, kNoFileQuestion},
        {"a file asked", true, false, true, true, false, false, false, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(FolderTreeDeleteFlags(c.trash, c.confirmFolder, c.confirmFile, c.confirmReadOnly, c.folder, c.shift,
                                        c.ctrl),
                  c.flags);
    }
}

TEST_F(FolderPane, ShiftCtrlDeleteRemovesTheFolderWithoutAQuestion)
{
    // "Gone" holds a subfolder, so the delete has to work on a folder that is not empty.
    Dirs({"Keep", "Gone/Inner"});
    // Installed although no answer is queued: it records a question that should not have come, and
    // the empty list below proves that none did.
    orquil::window::CScriptedPromptService prompts;
    orquil::window::CScopedPromptService installed(&prompts);
    CFolderTreeCtrl& tree = Tree(PaneModel(), m_frame);
    HTREEITEM gone = WaitItem(tree, nullptr, "Gone");
    ASSERT_NE(gone, nullptr);
    tree.Select(gone, TVGN_CARET);
    // Ctrl drops the question and Shift goes past the Trash, so the folder is really gone from the
    // disk when DeleteCurrent returns.
    PressKeys(true, true);
    tree.DeleteCurrent();
    EXPECT_FALSE(fs::exists(Root() / "Gone"));
    EXPECT_TRUE(fs::exists(Root() / "Keep"));
    EXPECT_TRUE(prompts.Questions().empty());
    // Nothing current: nothing happens.
    tree.Select(nullptr, TVGN_CARET);
    // With no caret there is no folder to act on. The call must be harmless, and the remaining
    // folder shows that it did not fall back to another item.
    tree.DeleteCurrent();
    EXPECT_TRUE(fs::exists(Root() / "Keep"));
}

TEST_F(FolderPane, CutCopyAndPasteOfTheCurrentFolder)
{
    Dirs({"Source/Inner", "Target", "Moved"});
    CFolderTreeCtrl& tree = Tree(PaneModel(), m_frame);
    HTREEITEM source = WaitItem(tree, nullptr, "Source");
    HTREEITEM target = WaitItem(tree, nullptr, "Target");
    HTREEITEM moved = WaitItem(tree, nullptr, "Moved");
    ASSERT_TRUE(source && target && moved);

    QApplication::processEvents();
    // Real clicks are used because cut, copy and paste act on the folders the selection holds, and
    // a click sets caret and selection together.
    const auto click = [&](HTREEITEM item) {
        QTest::mouseClick(tree.GetViewport(), Qt::LeftButton, {}, LabelPoint(tree, item));
    };

    // A copy pasted into another folder copies it, and the source stays.
    click(source);
    ASSERT_TRUE(tree.CanCopyCurrent());
    // The argument chooses between copy (false) and cut (true). Nothing changes on disk until the
    // paste.
    ASSERT_TRUE(tree.CopyCurrent(false));
    click(target);
    ASSERT_TRUE(tree.CanPasteIntoCurrent());
    EXPECT_TRUE(tree.PasteIntoCurrent());
    // The subfolder is checked too, since copying just the top folder would leave "Inner" out.
    EXPECT_TRUE(fs::is_directory(Root() / "Target" / "Source" / "Inner"));
    EXPECT_TRUE(fs::is_directory(Root() / "Source" / "Inner"));

    // A cut pasted moves it.
    click(WaitItem(tree, nullptr, "Moved"));
    ASSERT_TRUE(tree.CanCutCurrent());
    // Items are looked up again by name from here on, because the paste before may have changed
    // the tree and old handles need not be valid.
    ASSERT_TRUE(tree.CopyCurrent(true));
    click(WaitItem(tree, nullptr, "Target"));
    EXPECT_TRUE(tree.PasteIntoCurrent());
    EXPECT_TRUE(fs::is_directory(Root() / "Target" / "Moved"));
    EXPECT_FALSE(fs::exists(Root() / "Moved"));

    // Nothing current: nothing to cut, copy or paste into.
    tree.Select(nullptr, TVGN_CARET);
    // Each command is checked itself and not just its Can... question, so a caller that skips the
    // question gets false instead of an action on no folder.
    EXPECT_FALSE(tree.CanCopyCurrent());
    EXPECT_FALSE(tree.CopyCurrent(false));
    EXPECT_FALSE(tree.PasteIntoCurrent());
}

// Cut and Delete follow the folders the selection holds: clearing it leaves none to act on, and a
// click on the same folder, still the caret item, selects it again.
TEST_F(FolderPane, AClearedSelectionAllowsCutAndDeleteAgainOnceTheFolderIsClicked)
{
    Dirs({"A", "B"});
    CFolderTree& model = PaneModel();
    CFolderTreeCtrl& tree = Tree(model, m_frame);
    HTREEITEM a = WaitItem(tree, nullptr, "A");
    ASSERT_NE(a, nullptr);
    QApplication::processEvents();
    // Events are processed after the click, so work the tree has put off is done before the
    // summary is read.
    const auto click = [&] {
        QTest::mouseClick(tree.GetViewport(), Qt::LeftButton, {}, LabelPoint(tree, a));
        QApplication::processEvents();
    };
    click();
    ASSERT_EQ(tree.GetSelectedItem(), a);
    EXPECT_TRUE(tree.CanCutCurrent());
    EXPECT_TRUE(tree.CanDeleteCurrent());
    EXPECT_EQ(tree.GetSelectionSummary().count, 1);

    // Clearing takes the folder out of the selection but leaves the caret on it. The two states
    // part here, and the Can... questions have to follow the selection.
    ASSERT_TRUE(tree.ClearFolderSelection());
    EXPECT_EQ(tree.GetSelectedItem(), a);
    EXPECT_EQ(tree.GetSelectionSummary().count, 0);
    EXPECT_FALSE(tree.CanCutCurrent());
    EXPECT_FALSE(tree.CanDeleteCurrent());
    EXPECT_FALSE(tree.CanRenameCurrent());

    // The first click has browsed already; without clearing, the count of one below could not be
    // told apart from that earlier browse.
    m_frame.browses.clear();
    // The caret does not move with this click. A tree that reacted to caret changes alone would
    // miss it, leaving the folder unselected and Cut and Delete disabled.
    click();
    EXPECT_TRUE(tree.IsItemSelected(a));
    EXPECT_EQ(tree.GetSelectionSummary().count, 1);
    EXPECT_TRUE(tree.CanCutCurrent());
    EXPECT_TRUE(tree.CanDeleteCurrent());
    EXPECT_TRUE(tree.CanRenameCurrent());
    ASSERT_EQ(m_frame.browses.size(), 1u);
    EXPECT_EQ(m_frame.browses[0].folders, Names{"A"});

    // The frame hands the tree its folders back without moving the caret: the summary follows.
    ASSERT_TRUE(tree.ClearFolderSelection());
    CDirRefTable shown;
    shown.Add(Entry(Root() / "A"));
    // This selection comes from the model and not from the mouse, and it reaches the control
    // through events, hence the wait.
    model.SelectFolders(shown, 0, 1, 0);
    EXPECT_TRUE(PumpTree([&] { return tree.IsItemSelected(a) != FALSE; }));
    EXPECT_EQ(tree.GetSelectionSummary().count, 1);
    EXPECT_TRUE(tree.CanDeleteCurrent());

    // Two folders: the summary counts both and allows none of the four rights.
    PressKeys(true, false);
    // Ctrl is read from the key state set just before and adds B to A instead of replacing it.
    QTest::mouseClick(tree.GetViewport(), Qt::LeftButton, {}, LabelPoint(tree, Item(tree, nullptr, "B")));
    PressKeys(false, false);
    EXPECT_EQ(tree.GetSelectionSummary().count, 2);
    EXPECT_TRUE(tree.GetSelectionSummary().anyFolder);
    // The rights are those of a single folder; with two selected the summary denies them, even
    // though each of the two could be moved alone.
    EXPECT_FALSE(tree.GetSelectionSummary().allCanMove);
    EXPECT_FALSE(tree.CanDeleteCurrent());
}

TEST_F(FolderPane, ADragRestingAtTheBottomEdgeScrollsTheTree)
{
    // 60 rows are far more than a pane 480 pixels high can show, so there is something to scroll.
    // The names run from F100 to F159, so they have equal length and sort the same as text and as
    // numbers.
    for (int i = 0; i < 60; ++i)
        fs::create_directories(Root() / ("F" + std::to_string(100 + i)));
    std::ofstream(Root() / "F100" / "a.jpg") << "a";
    CFolderTreeCtrl& tree = Tree(PaneModel(), m_frame);
    // The last folder has to be listed first; before that the tree might still be too short to
    // scroll.
    ASSERT_TRUE(WaitItem(tree, nullptr, "F159"));
    // The file already lies in a folder of this tree and is merely carried to the edge. The time
    // given is an upper limit for the wait.
    EXPECT_GT(ScrollOfARestingDrag(tree.GetView(), Root() / "F100" / "a.jpg", std::chrono::seconds(30)), 0);
    EXPECT_EQ(CMyDropTargetHandler::GetActiveScrollHandler(), nullptr) << "the leave stops it";
}

TEST_F(FolderPane, FilesDraggedOntoAFolderAreMovedOrCopiedIntoIt)
{
    Dirs({"Photos", "Target"});
    for (const FileDragCase& c : kMoveAndCopyDrags)
        std::ofstream(Root() / "Photos" / c.file) << c.file;
    {
        // The options are changed inside a block of their own, so the guard is released before the
        // tree reads them.
        auto ref = m_frame.GetOptions()->GetFolderTreeOptions();
        auto guard = ref.GetGuard();
        // With the question on, a move could stop at a prompt that this test does not answer.
        guard.Lock()->FolderTreeConfirmMove = 0;
    }
    CFolderTreeCtrl& tree = Tree(PaneModel(), m_frame);
    HTREEITEM target = WaitItem(tree, nullptr, "Target");
    ASSERT_NE(target, nullptr);
    for (const FileDragCase& c : kMoveAndCopyDrags) {
        SCOPED_TRACE(c.file);
        // Emptied for each drag, so the lists hold what this file alone caused.
        m_frame.added.clear();
        m_frame.deleted.clear();
        // The keys held decide between move and copy. The answer to the move event is compared
        // with the expected action before the result on disk is looked at.
        const FileDragAnswer answer =
            DragFileOnto(tree.GetViewport(), LabelPoint(tree, target), Root() / "Photos" / c.file, c.keys);
        EXPECT_TRUE(answer.moveTaken);
        EXPECT_EQ(answer.moveAction, c.answered);
        EXPECT_TRUE(answer.dropTaken);
        EXPECT_TRUE(fs::exists(Root() / "Target" / c.file));
        EXPECT_EQ(fs::exists(Root() / "Photos" / c.file), c.sourceStays);
        EXPECT_EQ(m_frame.added, Names{std::string("Target/") + c.file});
        // Only a moved file has left its folder; a copied one is still listed where it was.
        EXPECT_EQ(m_frame.deleted, c.sourceStays ? Names{} : Names{c.file});
        EXPECT_EQ(tree.GetDropHilightItem(), nullptr);
    }

    // A file dragged onto the folder that already holds it is refused and stays where it is.
    const FileDragAnswer again = DragFileOnto(tree.GetViewport(), LabelPoint(tree, target), Root() / "Target" / "moved.jpg");
    EXPECT_FALSE(again.moveTaken);
    EXPECT_TRUE(fs::exists(Root() / "Target" / "moved.jpg"));
    EXPECT_EQ(tree.GetDropHilightItem(), nullptr);
}

/// A transfer service that records the downloads asked of it.
class RecordingTransfers : public IOnlineTransferTarget {
public:
    // Says no to a null folder, so the name is read only when there is one, and to the single
    // folder a test has named in refusedFolder.
    bool IsOnlineDownloadTarget(const DirEntryRefCountPtr& folder) override
    {
        return folder && Utf8(folder->GetName(false)) != refusedFolder;
    }
    // Stores the block as received together with the folder's name; nothing is fetched. The string
    // keeps the zero bytes inside the block.
    bool DownloadOnlineItemsToFolder(const QByteArray& items, const DirEntryRefCountPtr& folder) override
    {
        downloads.push_back(items.toStdString() + " -> " + Utf8(folder->GetName(false)));
        return true;
    }
    std::string refusedFolder;
    Names downloads;
};

/// Drags the online items' block onto the point, as Online mode's lists drag them.
FileDragAnswer DragOnlineItemsOnto(QWidget* window, QPoint at, const QByteArray& block)
{
    // The events hold just a pointer to this object. That is enough because they are sent directly
    // and are done before the function returns.
    QMimeData data;
    data.setData(QString::fromLatin1(dataobject::kOnlineFilesMimeType), block);
    // Both actions are offered, so it is the tree that has to choose; a test can then tell that it
    // picked the copy.
    const Qt::DropActions offered = Qt::CopyAction | Qt::MoveAction;
    // The order enter, move, drop is the one Qt uses in a real drag, and a widget may prepare on
    // entering what it needs for the later steps.
    QDragEnterEvent enter(at, offered, &data, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(window, &enter);
    QDragMoveEvent move(at, offered, &data, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(window, &move);
    FileDragAnswer answer;
    answer.moveTaken = move.isAccepted();
    answer.moveAction = answer.moveTaken ? move.dropAction() : Qt::IgnoreAction;
    QDropEvent drop(QPointF(at), offered, &data, Qt::NoButton, Qt::NoModifier);
    // The drop is sent even when the move was refused, which no real drag would do. It shows that
    // the drop handler refuses on its own and does not depend on the earlier answer.
    drop.setDropAction(answer.moveTaken ? answer.moveAction : Qt::CopyAction);
    QApplication::sendEvent(window, &drop);
    answer.dropTaken = drop.isAccepted();
    return answer;
}

TEST_F(FolderPane, OnlineItemsDroppedOnAFolderAreDownloadedIntoIt)
{
    Dirs({"Target", "Locked"});
    CFolderTreeCtrl& tree = Tree(PaneModel(), m_frame);
    HTREEITEM target = WaitItem(tree, nullptr, "Target");
    HTREEITEM locked = WaitItem(tree, nullptr, "Locked");
    ASSERT_NE(target, nullptr);
    ASSERT_NE(locked, nullptr);
    // The length is given because the block contains zero bytes: measured as a C string it would
    // end after the "T". Four letters of two bytes each and four zero bytes make 12.
    const QByteArray block("T\0r\0i\0p\0\0\0\0\0", 12);

    // Without Online mode in the family the drag is refused and nothing is downloaded.
    FileDragAnswer answer = DragOnlineItemsOnto(tree.GetViewport(), LabelPoint(tree, target), block);
    EXPECT_FALSE(answer.moveTaken);
    EXPECT_FALSE(answer.dropTaken);

    RecordingTransfers transfers;
    IBrowser* askedFor = nullptr;
    // The finder is global and is asked for each browser, so it also records which frame the tree
    // passed.
    SetOnlineTransferTargetFinder([&](IBrowser* browser) -> IOnlineTransferTarget* {
        askedFor = browser;
        return &transfers;
    });
    // Removes the finder when the test ends, also after a failed assertion. It is declared after
    // transfers and is therefore destroyed first, so the finder cannot hand out a service that is
    // gone.
    struct Uninstall {
        ~Uninstall() { SetOnlineTransferTargetFinder({}); }
    } uninstall;
    answer = DragOnlineItemsOnto(tree.GetViewport(), LabelPoint(tree, target), block);
    EXPECT_TRUE(answer.moveTaken);
    EXPECT_EQ(answer.moveAction, Qt::CopyAction) << "a download copies";
    EXPECT_TRUE(answer.dropTaken);
    // Shows that the tree asks on behalf of its own frame, which decides which family's Online
    // mode does the download.
    EXPECT_EQ(askedFor, static_cast<IBrowser*>(&m_frame));
    EXPECT_EQ(transfers.downloads, Names{block.toStdString() + " -> Target"});
    EXPECT_EQ(tree.GetDropHilightItem(), nullptr);

    // A folder the service cannot download into refuses the drag.
    transfers.downloads.clear();
    // The finder still answers with the service, so the refusal now comes from the folder and not
    // from a missing service as at the start.
    transfers.refusedFolder = "Locked";
    answer = DragOnlineItemsOnto(tree.GetViewport(), LabelPoint(tree, locked), block);
    EXPECT_FALSE(answer.moveTaken);
    EXPECT_FALSE(answer.dropTaken);
    EXPECT_TRUE(transfers.downloads.empty());
}

TEST_F(FolderPane, AMoveWithinTheTreeAsksFirst)
{
    Dirs({"Source", "Target"});
    CFolderTreeCtrl& tree = Tree(PaneModel(), m_frame);
    HTREEITEM target = WaitItem(tree, nullptr, "Target");
    ASSERT_NE(target, nullptr);
    // The option, the origin of the drag and the effect decide together whether the question is
    // asked; answer is what the user then replies.
    struct Case {
        const char* what;
        bool confirmOption;
        bool fromThisTree;
        DROPEFFECT effect;
        std::optional<int> answer; // none: no question is asked
        bool performed;
    };
    // The question appears when three things meet: the option is on, the drag began in this tree,
    // and it is a move. Each of the last three rows takes one of them away and expects the drop to
    // go ahead unasked.
    const Case cases[] = {
        {"declined", true, true, DROPEFFECT_MOVE, IDCANCEL, false},
        {"confirmed", true, true, DROPEFFECT_MOVE, IDOK, true},
        {"a copy is not asked about", true, true, DROPEFFECT_COPY, std::nullopt, true},
        {"a drag from elsewhere is not", true, false, DROPEFFECT_MOVE, std::nullopt, true},
        {"the option is off", false, true, DROPEFFECT_MOVE, std::nullopt, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        {
            auto ref = m_frame.GetOptions()->GetFolderTreeOptions();
            auto guard = ref.GetGuard();
            guard.Lock()->FolderTreeConfirmMove = c.confirmOption ? 1 : 0;
        }
        // A new service for each case, so questions and unused answers do not carry over to the
        // next.
        orquil::window::CScriptedPromptService prompts;
        orquil::window::CScopedPromptService installed(&prompts);
        if (c.answer)
            prompts.QueueAnswer(*c.answer);
        int performed = 0;
        // Stands in for the file work and merely counts, so "Source" is still there for the next
        // row and after the loop.
        tree.SetDropPerformer(
            [&](QWidget*, DROPEFFECT, POINT, CDirRefTable&, CDirRefTable&, CDirRefTable&, CDirRefTable&) {
                ++performed;
                return TRUE;
            });
        // Set by hand because OnDrop is called directly; in a real drag the tree sets the mark
        // itself while the drag runs.
        tree.SetDragSource(c.fromThisTree ? TRUE : FALSE);
        CDirRefTable changed, sources, added, replaced;
        const QPoint at = LabelPoint(tree, target);
        const BOOL dropped = tree.OnDrop(&tree, c.effect, POINT{at.x(), at.y()}, changed, sources, added, replaced);
        EXPECT_EQ(dropped != FALSE, c.performed);
        EXPECT_EQ(performed, c.performed ? 1 : 0);
        // Checks the question apart from the result: a declined move and a move that never asked
        // must not be confused.
        EXPECT_EQ(prompts.Questions().size(), c.answer ? 1u : 0u);
        tree.SetDragSource(FALSE);
    }
    EXPECT_TRUE(fs::exists(Root() / "Source"));

    // What the drop did reaches the frame: a moved folder is gone from its place and added to the
    // target; a copied one stays where it was.
    struct Announce {
        const char* what;
        DROPEFFECT effect;
        Names deleted;
        Names added;
    };
    const Announce announced[] = {
        {"a move", DROPEFFECT_MOVE, {"Source"}, {"Target/Source"}},
        {"a copy", DROPEFFECT_COPY, {}, {"Target/Copy"}},
    };
    {
        auto ref = m_frame.GetOptions()->GetFolderTreeOptions();
        auto guard = ref.GetGuard();
        guard.Lock()->FolderTreeConfirmMove = 0;
    }
    for (const Announce& a : announced) {
        SCOPED_TRACE(a.what);
        m_frame.added.clear();
        m_frame.deleted.clear();
        tree.SetDropPerformer(
            [&](QWidget*, DROPEFFECT, POINT, CDirRefTable&, CDirRefTable& sources, CDirRefTable& added, CDirRefTable&) {
                if (a.effect == DROPEFFECT_MOVE) {
                    // The entry is fetched before the rename, since afterwards nothing exists at
                    // the old path to make it from.
                    const DirEntryRefCountPtr source = Entry(Root() / "Source");
                    fs::rename(Root() / "Source", Root() / "Target" / "Source");
                    sources.Add(source);
                    added.Add(Entry(Root() / "Target" / "Source"));
                } else {
                    // The move row has already taken "Source" away, so the copy is played by a new
                    // folder. Leaving sources empty is what tells the tree that nothing has left
                    // its place.
                    fs::create_directories(Root() / "Target" / "Copy");
                    added.Add(Entry(Root() / "Target" / "Copy"));
                }
                // TRUE reports the drop as done; the lists filled above are then what the tree
                // announces to the frame.
                return TRUE;
            });
        CDirRefTable changed, sources, added, replaced;
        const QPoint at = LabelPoint(tree, target);
        ASSERT_TRUE(tree.OnDrop(&tree, a.effect, POINT{at.x(), at.y()}, changed, sources, added, replaced));
        EXPECT_EQ(m_frame.deleted, a.deleted);
        EXPECT_EQ(m_frame.added, a.added);
        EXPECT_EQ(sources.GetCount(), 0); // the lists are emptied
    }
}

TEST_F(FolderPane, HoveringADragExpandsTheFolder)
{
    Dirs({"Slow/Inner", "Quick/Inner"});
    CFolderTreeCtrl& tree = Tree(PaneModel(), m_frame);
    HTREEITEM slow = WaitItem(tree, nullptr, "Slow");
    HTREEITEM quick = WaitItem(tree, nullptr, "Quick");
    ASSERT_TRUE(slow && quick);
    // A folder can be expanded only once the tree knows that it has children, and it learns that
    // while events run.
    ASSERT_TRUE(PumpTree([&] { return tree.ItemHasChildren(slow) && tree.ItemHasChildren(quick); }));
    const QPoint over = LabelPoint(tree, slow);
    // The second argument is the state of the mouse buttons: bit 0x1 is the left one, and 0x3
    // further down adds the right one.
    tree.OnDragOver(&tree, 0x1, POINT{over.x(), over.y()});
    EXPECT_EQ(tree.GetHoverItem(), slow);
    EXPECT_EQ(orquil::window::GetTimerPeriod(TreeWindow(), CFolderTreeCtrl::kTimerHoverExpand), 1000u);
    // Resting over the folder has just started the wait of 1000 ms; nothing opens before the timer
    // fires.
    EXPECT_FALSE(tree.GetItemState(slow, TVIS_EXPANDED));
    orquil::window::FireTimer(TreeWindow(), CFolderTreeCtrl::kTimerHoverExpand);
    ASSERT_TRUE(PumpTree([&] { return tree.GetItemState(slow, TVIS_EXPANDED) != 0; }));
    // Once opened, the folder is no longer waited for, so the same rest does not toggle it again.
    EXPECT_EQ(tree.GetHoverItem(), nullptr);
    // The second button toggles the item at once.
    const QPoint other = LabelPoint(tree, quick);
    // The first call makes "Quick" the hovered item with one button held; the change to two
    // buttons in the next call is what opens it without the timer.
    tree.OnDragOver(&tree, 0x1, POINT{other.x(), other.y()});
    tree.OnDragOver(&tree, 0x3, POINT{other.x(), other.y()});
    ASSERT_TRUE(PumpTree([&] { return tree.GetItemState(quick, TVIS_EXPANDED) != 0; }));
    // Leaving ends the wait.
    tree.OnDragLeave(&tree);
    // Both the item and the timer are cleared; a timer left running could open a folder after the
    // drag has gone.
    EXPECT_EQ(tree.GetHoverItem(), nullptr);
    EXPECT_EQ(orquil::window::GetTimerPeriod(TreeWindow(), CFolderTreeCtrl::kTimerHoverExpand), 0u);
}

TEST_F(FolderPane, ExpansionIsMirroredToThePartnerNotBack)
{
    Dirs({"A/A1", "B/B1"});
    // Both frames hand out this hub as their observable, which makes them partners. It is shared
    // before the trees are created.
    Observable hub;
    RecordingFrame partnerFrame;
    partnerFrame.SetDataManager(m_data.get());
    m_frame.ShareHub(&hub);
    partnerFrame.ShareHub(&hub);
    CFolderTreeCtrl& tree = Tree(PaneModel(), m_frame, false);
    // The partner has a model of its own over the same folder. Items cannot be compared between
    // the two trees, so the expansion has to travel as a folder entry.
    CFolderTree partnerModel(Entry(Root()), 0, 1, 0, 0);
    CFolderTreeCtrl partner(&partnerFrame, &partnerModel, nullptr, m_parent.get());
    ASSERT_TRUE(partner.CreateFolderTree(TVS_HASBUTTONS, RECT{0, 0, 200, 200}, m_parent.get(), 2));
    HTREEITEM a = WaitItem(tree, nullptr, "A");
    HTREEITEM partnerA = WaitItem(partner, nullptr, "A");
    HTREEITEM b = WaitItem(tree, nullptr, "B");
    ASSERT_TRUE(a && partnerA && b);
    // Both trees have to know about the children first, or an expansion in one could find nothing
    // to open in the other.
    ASSERT_TRUE(PumpTree([&] { return tree.ItemHasChildren(a) && partner.ItemHasChildren(partnerA); }));

    tree.Expand(a, TVE_EXPAND);
    ASSERT_TRUE(PumpTree([&] { return partner.GetItemState(partnerA, TVIS_EXPANDED) != 0; }));
    EXPECT_TRUE(tree.GetItemState(a, TVIS_EXPANDED));
    // A notice from its own frame changes nothing in the sender's tree.
    FolderTreeExpansionSyncUT own(&m_frame, Entry(Root() / "B"), 1);
    // TRUE means that the tree recognised the notice, although it does nothing with it.
    EXPECT_TRUE(tree.Update(&hub, &own));
    // Something that must not happen cannot be waited for, so pending events are run twice to give
    // a wrong expansion time to appear.
    QApplication::processEvents();
    QApplication::processEvents();
    EXPECT_FALSE(tree.GetItemState(b, TVIS_EXPANDED));
    // A collapse in the partner comes back as one.
    partner.Expand(partnerA, TVE_COLLAPSE);
    ASSERT_TRUE(PumpTree([&] { return tree.GetItemState(a, TVIS_EXPANDED) == 0; }));
}

TEST_F(FolderPane, AStateIsRestoredIntoANewTree)
{
    Dirs({"A/B/C", "A/D", "E"});
    // Held through the base type, because Clone returns that type and Restore is called through it
    // below.
    std::unique_ptr<FolderTreeStateBase> state;
    {
        // The tree and its items are used within this block alone; none of the handles may be kept
        // once the tree is gone.
        CFolderTreeCtrl& tree = Tree(PaneModel(), m_frame);
        HTREEITEM a = WaitItem(tree, nullptr, "A");
        ASSERT_NE(a, nullptr);
        tree.Expand(a, TVE_EXPAND);
        // Every level is listed only after its parent opens, so each expansion is followed by a
        // wait for the next folder.
        HTREEITEM b = WaitItem(tree, a, "B");
        ASSERT_NE(b, nullptr);
        tree.Expand(b, TVE_EXPAND);
        HTREEITEM c = WaitItem(tree, b, "C");
        ASSERT_NE(c, nullptr);
        QApplication::processEvents();
        QTest::mouseClick(tree.GetViewport(), Qt::LeftButton, {}, LabelPoint(tree, c));
        ASSERT_EQ(tree.GetSelectedItem(), c);
        state = std::make_unique<FolderTreeState>();
        // The two flags choose what is saved: the selection with its caret, and the list of open
        // folders.
        state->Capture(tree, *m_model, FolderTreeStateBase::kSelection | FolderTreeStateBase::kExpansion);
    }
    ASSERT_TRUE(state->IsValid());
    // A and B are open, which makes two. C is selected but not open, so it counts as the caret and
    // not as expanded.
    EXPECT_EQ(state->GetExpanded().GetCount(), 2);
    ASSERT_FALSE(state->GetCaret().IsNull());
    EXPECT_EQ(Utf8(state->GetCaret()->GetName(false)), "C");
    // Tree and model go; a new pane's model has listed nothing below the top.
    m_tree.reset();
    m_strip.reset();
    // The copy is made and the original dropped before restoring, so the copy must not share
    // anything that dies with the original.
    std::unique_ptr<FolderTreeStateBase> copy = state->Clone();
    state.reset();
    // The old tree is already gone here, which matters because PaneModel replaces the model that
    // it was showing.
    CFolderTreeCtrl& fresh = Tree(PaneModel(), m_frame);
    ASSERT_NE(WaitItem(fresh, nullptr, "A"), nullptr);
    // The new model has listed the top folders but not B or C, so restoring has to list and open
    // level by level and select C at the end.
    copy->Restore(fresh, *m_model, m_data.get());
    HTREEITEM a = Item(fresh, nullptr, "A");
    // The items are looked up again at each try, and all conditions must hold at the same moment:
    // B and C exist, A and B are open, and the caret is on C.
    ASSERT_TRUE(PumpTree([&] {
        HTREEITEM b = Item(fresh, a, "B");
        HTREEITEM c = b ? Item(fresh, b, "C") : nullptr;
        return b && c && fresh.GetItemState(a, TVIS_EXPANDED) && fresh.GetItemState(b, TVIS_EXPANDED) &&
               fresh.GetSelectedItem() == c;
    }));
    EXPECT_FALSE(fresh.GetItemState(Item(fresh, nullptr, "E"), TVIS_EXPANDED));

    // The parts of a state.
    FolderTreeState parts;
    // A newly made state is not valid: nothing has been captured. Clear turns it into a valid
    // state that holds nothing, which is a different thing.
    EXPECT_FALSE(parts.IsValid());
    parts.Clear();
    EXPECT_TRUE(parts.IsValidAndEmpty());
    parts.SetExpanded(copy->GetExpanded());
    const DirEntryRefCountPtr caret = copy->GetCaret();
    parts.SetSelection(nullptr, &caret, nullptr);
    // Discard tells whether something is left. With the selection gone the two expanded folders
    // remain, so the answer is true; once both parts are dropped it is false.
    EXPECT_TRUE(parts.Discard(FolderTreeStateBase::kSelection));
    EXPECT_EQ(parts.GetExpanded().GetCount(), 2);
    EXPECT_FALSE(parts.Discard(FolderTreeStateBase::kSelection | FolderTreeStateBase::kExpansion));
}

} // namespace
} // namespace orquil::test

namespace orquil::test {
namespace {

// The frame's rebuild (code 40) and an options change reach the tree as message 1093: the model
// is listed again, new folders appear, and the tree draws again once the pass is done.
TEST_F(FolderPane, ARefreshListsAgainAndLeavesTheTreeDrawing)
{
    Dirs({"A/Old"});
    CFolderTreeCtrl& tree = Tree(PaneModel(), m_frame);
    HTREEITEM a = WaitItem(tree, nullptr, "A");
    ASSERT_NE(a, nullptr);
    tree.Expand(a, TVE_EXPAND);
    ASSERT_NE(WaitItem(tree, a, "Old"), nullptr);
    // Redraw may be off while the listing runs, so the starting point is a tree that is idle and
    // drawing. Otherwise the last check could not blame the refresh.
    ASSERT_TRUE(PumpTree([&] { return tree.GetBusyCount() == 0 && tree.IsRedrawOn(); }));
    // Created straight on the disk after A was listed, so its arrival in the tree shows that A was
    // read again.
    Dirs({"A/New"});
    UpdateType rebuild(UpdateCode::ScopeRebrowsed);
    m_frame.NotifyObservers(&rebuild);
    ASSERT_NE(WaitItem(tree, a, "New"), nullptr);
    // The new folder can appear before the pass is over. Drawing is judged after the busy count is
    // 0 and the remaining events have run; a tree left with redraw off would stay frozen on
    // screen.
    ASSERT_TRUE(PumpTree([&] { return tree.GetBusyCount() == 0; }));
    QApplication::processEvents();
    EXPECT_TRUE(tree.IsRedrawOn());
}

} // namespace
} // namespace orquil::test

namespace orquil::test {
namespace {

// The frame's notices the tree answers: a restored scope selects its folders (22); browsing by
// dates or categories leaves the folders (27, 43) unless the scope combines both; changed options
// list the model again only when the tree's own three changed (35, 37 with the folder tree group).
TEST_F(FolderPane, TheFramesNoticesReachTheTree)
{
    Dirs({"A", "B"});
    CFolderTree& model = PaneModel();
    CFolderTreeCtrl& tree = Tree(model, m_frame);
    HTREEITEM a = WaitItem(tree, nullptr, "A");
    HTREEITEM b = WaitItem(tree, nullptr, "B");
    ASSERT_TRUE(a && b);

    CDirRefTable restored;
    restored.Add(Entry(Root() / "B"));
    // The notice receives the address of the table, so the table has to live until the notice has
    // been handled.
    HistoryInvokedUT history(&restored, 0);
    // This one goes to the model, which passes the selection on to the tree. FALSE means that it
    // does not claim the notice for itself.
    EXPECT_FALSE(m_model->Update(&m_frame, &history)); // others hear of it too
    ASSERT_TRUE(PumpTree([&] { return tree.GetSelectedItem() == b && tree.IsItemSelected(b); }));

    struct Scope {
        const char* what;
        int code;
        std::uint32_t kind;
        bool kept;
    };
    // The first and third rows send the same code and differ in the scope's kind alone: with 0 the
    // folder is dropped, with 0x10 it stays selected.
    const Scope scopes[] = {
        {"dates", UpdateCode::ScopeDateRangesSet, 0, false},
        {"categories", UpdateCode::CategoryScopeSet, 0, false},
        {"dates within a combined scope", UpdateCode::ScopeDateRangesSet, 0x10, true},
    };
    for (const Scope& c : scopes) {
        SCOPED_TRACE(c.what);
        // The case before may have cleared the selection, so B is added again; without it the
        // check for a dropped folder would pass by itself.
        tree.AddToSelection(b);
        m_frame.scope.SetKind(c.kind);
        UpdateType notice(c.code);
        tree.Update(&m_frame, &notice);
        EXPECT_EQ(tree.IsItemSelected(b) != FALSE, c.kept);
    }
    m_frame.scope.SetKind(0);

    // showHidden is what the user's option is set to, modelShowsHidden what the model should say
    // after the notice.
    struct Options {
        const char* what;
        bool showHidden;
        std::optional<DWORD> optionsFlags; // none: code 35
        int modelShowsHidden;
    };
    // The first row brings the model to 1. The second turns the option off but names another
    // group, so the model must stay at 1. The third names the folder tree's group and only now
    // does the model follow to 0. The difference between option and model in the second row is the
    // point of the test.
    const Options options[] = {
        {"options changed", true, std::nullopt, 1},
        {"another group", false, 0x200u, 1},
        {"the folder tree group", false, 0x20u, 0},
    };
    for (const Options& c : options) {
        SCOPED_TRACE(c.what);
        {
            auto ref = m_frame.GetOptions()->GetFileListOptions();
            auto guard = ref.GetGuard();
            guard.Lock()->ShowHiddenFiles = c.showHidden ? 1 : 0;
        }
        if (c.optionsFlags) {
            OptionsUpdatedUT notice(*c.optionsFlags);
            EXPECT_TRUE(tree.Update(&m_frame, &notice));
        } else {
            // A plain code without flags, so the tree cannot see which group changed and has to
            // compare its own options.
            UpdateType notice(UpdateCode::ScopeScanStarted);
            EXPECT_TRUE(tree.Update(&m_frame, &notice));
        }
        // The new listing is started through events. Without these rounds the busy count could
        // still be 0 because nothing had begun, and the wait below would end too early.
        QApplication::processEvents();
        QApplication::processEvents();
        ASSERT_TRUE(PumpTree([&] { return tree.GetBusyCount() == 0; }));
        EXPECT_EQ(m_model->GetShowHidden(), c.modelShowsHidden);
    }
}

} // namespace
} // namespace orquil::test

namespace orquil::test {
namespace {

// A press on a folder that moves far enough starts a drag of that folder: its path for other
// programs and the program's own entry, the effects the folder allows, the folder marked while
// the drag runs and the frame told when it ends. A short move or a tree without dragging does not.
TEST_F(FolderPane, DraggingAFolderOutHandsOverItsData)
{
    Dirs({"Photos/2024", "Target"});
    CFolderTreeCtrl& tree = Tree(PaneModel(), m_frame);
    HTREEITEM photos = WaitItem(tree, nullptr, "Photos");
    ASSERT_NE(photos, nullptr);
    QApplication::processEvents();
    // What the runner sees while the drag is running; the marks are gone by the time the mouse
    // helper returns.
    struct Drag {
        int runs = 0;
        std::vector<std::string> paths;
        DROPEFFECT allowed = 0;
        bool hadOwnFormat = false;
        bool markedWhileRunning = false;
        bool sourceFlagWhileRunning = false;
    };
    struct Case {
        const char* what;
        Qt::MouseButton button;
        int distance;
        bool dragDisabled;
        bool drags;
    };
    // A move of 30 pixels passes the start distance and one of 1 pixel does not. The last row
    // moves far enough but on a tree whose style forbids dragging.
    const Case cases[] = {
        {"a left drag", Qt::LeftButton, 30, false, true},
        {"a right drag", Qt::RightButton, 30, false, true},
        {"a move within the start distance", Qt::LeftButton, 1, false, false},
        {"a tree without dragging", Qt::LeftButton, 30, true, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Drag drag;
        // Takes the place of the system's drag loop. It returns DROPEFFECT_NONE, so nothing is
        // moved and "Photos" can be dragged again in the next case.
        SetDragDropRunner([&](QMimeData& data, DROPEFFECT allowed) {
            ++drag.runs;
            for (const QUrl& url : data.urls())
                drag.paths.push_back(url.toLocalFile().toStdString());
            drag.allowed = allowed;
            // Looks for a format of the program's own beside the file path, which lets a drop
            // inside the program work with the entry itself.
            drag.hadOwnFormat = !data.formats().filter(QStringLiteral("orquil")).isEmpty();
            drag.markedWhileRunning = tree.GetDropHilightItem() == photos;
            drag.sourceFlagWhileRunning = tree.IsDragSource() != FALSE;
            return DROPEFFECT_NONE;
        });
        m_frame.browses.clear();
        m_frame.dragEnds = 0;
        // The first argument removes style bits and the second adds them; the style is taken off
        // again right after the gesture, so the checks and later drags see a normal tree.
        if (c.dragDisabled)
            tree.ModifyStyle(0, TVS_DISABLEDRAGDROP);
        PressAndMove(tree, photos, c.button, c.distance, 0);
        if (c.dragDisabled)
            tree.ModifyStyle(TVS_DISABLEDRAGDROP, 0);
        EXPECT_EQ(drag.runs, c.drags ? 1 : 0);
        EXPECT_EQ(m_frame.dragEnds, c.drags ? 1 : 0);
        EXPECT_EQ(tree.IsDragSource(), FALSE);
        EXPECT_EQ(tree.GetDropHilightItem(), nullptr);
        // Without a drag the same gesture is an ordinary click, which may well browse, so the
        // remaining checks apply to real drags alone.
        if (!c.drags)
            continue;
        // The press that became a drag does not select on its release.
        EXPECT_TRUE(m_frame.browses.empty());
        EXPECT_EQ(drag.paths, std::vector<std::string>{(Root() / "Photos").string()});
        EXPECT_EQ(drag.allowed, DROPEFFECT_COPY | DROPEFFECT_MOVE | DROPEFFECT_LINK);
        EXPECT_TRUE(drag.hadOwnFormat);
        EXPECT_TRUE(drag.markedWhileRunning);
        EXPECT_TRUE(drag.sourceFlagWhileRunning);
    }

    // Dropped onto another folder of the same tree, a move asks first and then announces the
    // moved folder, so that the tree and the list follow it.
    {
        auto ref = m_frame.GetOptions()->GetFolderTreeOptions();
        auto guard = ref.GetGuard();
        guard.Lock()->FolderTreeConfirmMove = 1;
    }
    HTREEITEM target = Item(tree, nullptr, "Target");
    ASSERT_NE(target, nullptr);
    orquil::window::CScriptedPromptService prompts;
    orquil::window::CScopedPromptService installed(&prompts);
    prompts.QueueAnswer(IDOK);
    // Does the move on disk and fills the lists, as the real file work would. The old entry is
    // taken before the rename, while its path still exists.
    tree.SetDropPerformer([&](QWidget*, DROPEFFECT, POINT, CDirRefTable&, CDirRefTable& sources, CDirRefTable& added,
                              CDirRefTable&) {
        const DirEntryRefCountPtr source = Entry(Root() / "Photos");
        fs::rename(Root() / "Photos", Root() / "Target" / "Photos");
        sources.Add(source);
        added.Add(Entry(Root() / "Target" / "Photos"));
        return TRUE;
    });
    // Plays the drop side from within the running drag. The tree is marked as the drag source at
    // that moment, which is what brings up the question without SetDragSource being called.
    SetDragDropRunner([&](QMimeData&, DROPEFFECT allowed) {
        CDirRefTable changed, sources, added, replaced;
        const QPoint at = LabelPoint(tree, target);
        return tree.OnDrop(&tree, DROPEFFECT_MOVE, POINT{at.x(), at.y()}, changed, sources, added, replaced)
                   ? (allowed & DROPEFFECT_MOVE)
                   : DROPEFFECT_NONE;
    });
    m_frame.added.clear();
    m_frame.deleted.clear();
    // Downwards this time; the direction is of no importance, as long as the distance is large
    // enough.
    PressAndMove(tree, photos, Qt::LeftButton, 0, 30);
    EXPECT_EQ(prompts.Questions().size(), 1u);
    EXPECT_EQ(m_frame.deleted, Names{"Photos"});
    EXPECT_EQ(m_frame.added, Names{"Target/Photos"});
    // Checking the subfolder shows that the folder moved with its content.
    EXPECT_TRUE(fs::exists(Root() / "Target" / "Photos" / "2024"));
}

// What a dragged item may offer: the top items offer no move, Offline Media and its discs no
// link, a volume root nothing; never more than the data allow.
TEST_F(FolderPane, TheEffectsADragOffers)
{
    // The model is kept in the fixture's member, so it outlives the tree in TearDown and no reset
    // is needed at the end of the body.
    m_model = std::make_unique<CFolderTree>(m_data->GetRootEntry(), 0, 1, 0, 0);
    CFolderTreeCtrl& tree = Tree(*m_model, m_frame);
    HTREEITEM desktop = WaitItem(tree, nullptr, "Desktop");
    HTREEITEM media = WaitItem(tree, nullptr, "Offline Media");
    ASSERT_TRUE(desktop && media);
    tree.Expand(desktop, TVE_EXPAND);
    ASSERT_TRUE(PumpTree([&] { return tree.GetChildItem(desktop) != nullptr && tree.GetBusyCount() == 0; }));
    HTREEITEM computer = tree.GetChildItem(desktop);
    ASSERT_NE(computer, nullptr);
    tree.Expand(computer, TVE_EXPAND);
    HTREEITEM root = nullptr;
    // The computer can hold other items too, so its children are searched for one whose entry is a
    // root path. The search is repeated until such an item has been listed.
    ASSERT_TRUE(PumpTree([&] {
        for (HTREEITEM i = tree.GetChildItem(computer); i; i = tree.GetNextSiblingItem(i))
            if (!tree.GetItemEntry(i).IsNull() && tree.GetItemEntry(i)->IsRootPath())
                root = i;
        return root != nullptr;
    }));
    constexpr DROPEFFECT all = DROPEFFECT_COPY | DROPEFFECT_MOVE | DROPEFFECT_LINK;
    struct Case {
        const char* what;
        HTREEITEM item;
        DROPEFFECT data;
        DROPEFFECT offered;
    };
    // The offer is what the item permits and the data allow together. The Desktop permits copy and
    // link, so taking the move out of the data changes nothing there. A volume root and a null
    // item give no effect at all, which means that no drag can start.
    const Case cases[] = {
        {"the Desktop", desktop, all, DROPEFFECT_COPY | DROPEFFECT_LINK},
        {"Offline Media", media, all, DROPEFFECT_COPY},
        {"a volume root", root, all, DROPEFFECT_NONE},
        {"data without move", desktop, DROPEFFECT_COPY | DROPEFFECT_LINK, DROPEFFECT_COPY | DROPEFFECT_LINK},
        {"no item", nullptr, all, DROPEFFECT_NONE},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(tree.GetDragEffects(c.item, c.data), c.offered);
    }
}

// A double-click on an image shown in the tree opens the viewer on its folder at that image;
// another file opens with its program; a folder only expands.
TEST_F(FolderPane, DoubleClickingAFileOpensIt)
{
#ifndef ZELSTD_PLUGIN_PATH
    GTEST_SKIP() << "the standard decoder plug-in is not built";
#else
    // Lives for the whole test: a file counts as an image here because a decoder for it is loaded.
    DecoderPlugIns decoders;
    Dirs({"Album/Inner"});
    // One letter is no real picture, so the viewer has to be chosen without decoding the file.
    for (const char* name : {"a.jpg", "b.jpg", "c.txt"}) {
        std::ofstream out(Root() / "Album" / name);
        out << "x";
    }
    CFolderTreeCtrl& tree = Tree(PaneModel(), m_frame);
    HTREEITEM album = WaitItem(tree, nullptr, "Album");
    ASSERT_NE(album, nullptr);
    CFolderTreeNode* albumNode = m_model->GetNodeForEntry(Entry(Root() / "Album"));
    ASSERT_NE(albumNode, nullptr);
    tree.Expand(album, TVE_EXPAND);
    ASSERT_NE(WaitItem(tree, album, "Inner"), nullptr);
    // Only two of the three files are put into the tree. a.jpg is left out on purpose: it must
    // still be in the viewer's list, which shows that the list comes from the folder and not from
    // the tree's items.
    for (const char* name : {"b.jpg", "c.txt"})
        m_model->InsertChild(albumNode, Entry(Root() / "Album" / name), 1, 0, 0);
    std::vector<std::string> opened;
    // Records the path in place of starting a program; true reports that the file was opened.
    CFolderTreeCtrl::SetShellOpener([&](const std::u16string& path) {
        opened.push_back(Utf8(path));
        return true;
    });
    struct Case {
        const char* what;
        const char* item;
        std::optional<std::pair<Names, int>> viewer;
        std::optional<std::string> shellOpened;
        bool expands;
    };
    // The list starts with the subfolder: Inner is 0, a.jpg 1 and b.jpg 2, so the viewer starts at
    // index 2. The text file goes to the shell opener with its full path and leaves the viewer
    // closed.
    const Case cases[] = {
        {"an image", "b.jpg", std::pair<Names, int>{{"Inner", "a.jpg", "b.jpg", "c.txt"}, 2}, std::nullopt, false},
        {"another file", "c.txt", std::nullopt, (Root() / "Album" / "c.txt").string(), false},
        {"a folder", "Album", std::nullopt, std::nullopt, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        HTREEITEM item = std::string(c.item) == "Album" ? album : WaitItem(tree, album, c.item);
        ASSERT_NE(item, nullptr);
        m_frame.viewers.clear();
        opened.clear();
        // Album is already open from the steps above, so the double-click closes it. Comparing
        // with the state before covers both directions.
        const bool wasExpanded = tree.GetItemState(item, TVIS_EXPANDED) != 0;
        QTest::mouseDClick(tree.GetViewport(), Qt::LeftButton, {}, LabelPoint(tree, item));
        QApplication::processEvents();
        // A count of 0 is checked too: a text file or a folder must not open the viewer.
        ASSERT_EQ(m_frame.viewers.size(), c.viewer ? 1u : 0u);
        if (c.viewer) {
            Names names = m_frame.viewers[0].first;
            EXPECT_EQ(names, c.viewer->first);
            EXPECT_EQ(m_frame.viewers[0].second, c.viewer->second);
        }
        EXPECT_EQ(opened.size(), c.shellOpened ? 1u : 0u);
        if (c.shellOpened && !opened.empty()) {
            EXPECT_EQ(opened[0], *c.shellOpened);
        }
        EXPECT_EQ(tree.GetItemState(item, TVIS_EXPANDED) != 0, c.expands ? !wasExpanded : wasExpanded);
    }
    // The tree goes while the decoders are still loaded; they are a local and would be gone before
    // TearDown gets to it.
    m_tree.reset();
#endif
}

// The viewer opened from the tree lists the folder in the file list's order by name, whatever
// the names' byte order, and starts at the double-clicked image.
TEST_F(FolderPane, DoubleClickedImageOpensInTheListsNameOrder)
{
#ifndef ZELSTD_PLUGIN_PATH
    GTEST_SKIP() << "the standard decoder plug-in is not built";
#else
    DecoderPlugIns decoders;
    struct Case {
        const char* what;
        const char* folder;
        const char* subfolder;
        std::vector<const char*> files;
        const char* clicked;
        Names expected;
        int index;
    };
    // In byte order "IMG_10" and "IMG_100" would come before "IMG_9", "B" before "a", and the
    // capital accented name before the small one. Each row expects the other order. In the last
    // row the subfolder "b" stands before "A.jpg", because folders come first whatever their name.
    // The index counts the subfolder as 0, so IMG_10.jpg is at 2.
    const Case cases[] = {
        {"numbers by value", "Numbers", "Inner", {"IMG_9.jpg", "IMG_10.jpg", "IMG_100.jpg"}, "IMG_10.jpg",
         {"Inner", "IMG_9.jpg", "IMG_10.jpg", "IMG_100.jpg"}, 2},
        {"case ignored", "Cases", "Inner", {"B.jpg", "a.jpg", "c.jpg"}, "B.jpg", {"Inner", "a.jpg", "B.jpg", "c.jpg"},
         2},
        {"accented capitals", "Accents", "Inner", {"\u00e9a.jpg", "\u00c9b.jpg"}, "\u00e9a.jpg",
         {"Inner", "\u00e9a.jpg", "\u00c9b.jpg"}, 1},
        {"folders first", "Folders", "b", {"A.jpg"}, "A.jpg", {"b", "A.jpg"}, 1},
    };
    // The names are UTF-8. Going through char8_t makes the path take them as such, whatever narrow
    // encoding the platform assumes for plain char.
    auto path = [](const char* utf8) { return fs::path(std::u8string(reinterpret_cast<const char8_t*>(utf8))); };
    // All folders are filled before the tree exists, so no listing can catch a folder half made.
    for (const Case& c : cases) {
        fs::create_directories(Root() / c.folder / c.subfolder);
        for (const char* name : c.files) {
            std::ofstream out(Root() / c.folder / path(name));
            out << "x";
        }
    }
    CFolderTreeCtrl& tree = Tree(PaneModel(), m_frame);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        HTREEITEM folder = WaitItem(tree, nullptr, c.folder);
        ASSERT_NE(folder, nullptr);
        CFolderTreeNode* node = m_model->GetNodeForEntry(Entry(Root() / c.folder));
        ASSERT_NE(node, nullptr);
        tree.Expand(folder, TVE_EXPAND);
        ASSERT_NE(WaitItem(tree, folder, c.subfolder), nullptr);
        // Only the clicked file becomes an item. The other names in the viewer's list must then
        // come from the folder itself, in the order of the file list.
        m_model->InsertChild(node, Entry(Root() / c.folder / path(c.clicked)), 1, 0, 0);
        HTREEITEM item = WaitItem(tree, folder, c.clicked);
        ASSERT_NE(item, nullptr);
        m_frame.viewers.clear();
        QTest::mouseDClick(tree.GetViewport(), Qt::LeftButton, {}, LabelPoint(tree, item));
        QApplication::processEvents();
        // Fatal, because the next two lines read the first element.
        ASSERT_EQ(m_frame.viewers.size(), 1u);
        EXPECT_EQ(m_frame.viewers[0].first, c.expected);
        EXPECT_EQ(m_frame.viewers[0].second, c.index);
    }
    m_tree.reset();
#endif
}

} // namespace
} // namespace orquil::test
