/*
 * Runs the list window and its controller together on a fake model and drives them with window
 * messages, keys, drags and timers. Changes announced on a worker thread turn into rows when the
 * event loop runs, so the tests pump events until the expected row count is there before they read
 * the list. Where a delay matters, timers are held and fired by hand. The painting tests draw rows
 * or cells into images and compare them with icons, with pixmaps or with stored digests. The row
 * copy and the cell geometry are tested without the fixture, as they need no window.
 */
#include "browser/CLabelEdit.h"
#include "online/filelist/list/COnlineFileListCtrl.h"
#include "online/filelist/bars/OnlineFolderNodes.h"
#include "online/mode/OnlineDialogs.h"
#include "options/ThumbnailOptions.h"
#include "ui/controls/ControlPainting.h"
#include "online/model/COnlineEntry.h"
#include "online/filelist/list/OnlineFileListController.h"
#include "online/model/OnlineDragFormat.h"
#include "options/COptions.h"
#include "options/OnlineOptions.h"
#include "options/OnlineSyncList.h"
#include "platform/lang/LanguageBundle.h"
#include "platform/widgets/CCmdTarget.h"
#include "platform/window/PromptService.h"
#include "platform/registry/Registry.h"
#include "platform/window/WindowFunctions.h"
#include "tests/online/filelist/list/OnlineListTestSupport.h"
#include "tests/online/model/FakeOnlineModel.h"
#include "tests/support/ModalScript.h"
#include "tests/support/PumpUntil.h"
#include "tests/support/TestApplication.h"
#include "online/model/OnlineThumbnail.h"
#include "ui/ColorSchemes.h"
#include "ui/bars/MenuResource.h"
#include "ui/dialogs/CNoBeepMessageBox.h"
#include "ui/dialogs/DialogServices.h"
#include "ui/taskpane/CEZSnakeCtrl.h"
#include "core/ui/BitmapFunctions.h"
#include "platform/gdi/GdiPaint.h"
#include "platform/gdi/CDC.h"
#include "filemodel/CExtensionTable.h"
#include "tests/support/ChildrenOfType.h"
#include "core/ui/DialogTemplates.h"

#include <QApplication>
#include <QCryptographicHash>
#include <algorithm>
#include <QHeaderView>
#include <QLineEdit>
#include <QKeyEvent>
#include <QMenu>
#include <QPainter>
#include <QMimeData>
#include <QUrl>
#include <QPlainTextEdit>
#include <QAction>
#include <QKeySequence>
#include <QTest>
#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <fstream>
#include <unistd.h>
#include <atomic>
#include <memory>
#include <set>

using online_list_test::GivenPictureItem;
using online_list_test::RecordingRequests;
using online_test::FakeOnlineModel;
using orquil::test::PumpUntil;

namespace {

// The header test opens this key itself under HKEY_CURRENT_USER, so it has to be the one the
// options are saved to; with a different key the stored values would not be found.
constexpr char16_t kListKey[] = u"Software\\ZEL Systems\\Orquil Vantor\\70";

// Counts the calls that ask for the selection info to be shown again; the tests need to know that
// the list reports changes, not what it would show.
class CountingStatus : public IUpdateOnlineStatusBar {
public:
    void UpdateSelectionInfo() override { ++updates; }
    int updates = 0;
};

// The pair owns the window and the controller; list and controller are plain pointers into it and
// are not to be used once the pair is emptied, as one test does halfway through.
class OnlineFileListCtrlTest : public testing::Test {
protected:
    // A QApplication has to exist before the first widget is made, and one serves the whole suite.
    static void SetUpTestSuite() { orquil::test::EnsureApplication(); }

    void SetUp() override
    {
        ASSERT_TRUE(orquil::lang::LoadBundle(ORQUIL_LIST_LANGUAGE_BUNDLE));
        options = std::make_unique<COptions>(kListKey);
        pair = CreateOnlineFileList(model, *options, &status, &requests, nullptr, nullptr);
        list = pair.Control.get();
        controller = pair.Controller.get();
        // Creates the window behind GetSafeHwnd(), which the tests need for sending messages and
        // for asking about timers.
        ASSERT_TRUE(list->CreateListWindow(nullptr, RECT{0, 0, 640, 420}));
        list->resize(640, 420);
        list->show();
        root = model.GetDataTree().GetRoot();
        folder = model.AddFolder(root, u"Trips");
    }
    void TearDown() override
    {
        // The hold is not a member of the fixture, so it would carry over into the next test.
        // Releasing it here also covers a test that a failed ASSERT left early, and those that
        // hold timers without letting them go.
        orquil::window::HoldTimers(false);
        model.JoinWorkers();
        // Destroys the window and its controller after the workers have ended and while the
        // language bundle is still loaded.
        pair = {};
        orquil::lang::UnloadBundle();
    }

    /// Browses into the folder and lets the service report its children from a worker thread.
    std::vector<OnlineNodePtr> Fill(const std::vector<std::u16string>& names)
    {
        // Browsing starts the folder's rows afresh, so a test may call Fill again for a new round.
        // The earlier nodes stay in the model's tree.
        model.BrowseFolder(folder, true, false, true);
        std::vector<OnlineNodePtr> nodes;
        for (const std::u16string& name : names)
            nodes.push_back(model.AddFolder(folder, name, name.find(u'.') != std::u16string::npos ? false : true));
        // Capturing this is fine because the worker is joined before Fill returns; the nodes are
        // copied.
        model.FromWorker([this, nodes](COnlineChangeNotifier& notifier) {
            notifier.NotifyChildrenAdded(folder, nodes, 1, 0);
        });
        model.JoinWorkers();
        // An EXPECT, since ASSERT macros can be used only in functions that return void. The wait
        // compares row counts and nothing else, so a second Fill should start from a count that
        // differs from the new one, or the old rows could satisfy it.
        EXPECT_TRUE(PumpUntil([&] { return list->GetRowCount() == static_cast<int>(names.size()); }));
        return nodes;
    }
    // Gives the first row with that name, or -1. Tests look rows up by name because places follow
    // the sort order, not the order of arrival.
    int RowNamed(const std::u16string& name)
    {
        for (int row = 0; row < list->GetRowCount(); ++row) {
            if (list->RowToItem(row)->GetDisplayName() == name)
                return row;
        }
        return -1;
    }
    // The middle of the row's label in the current view mode. It serves as a click point on the
    // name and as a drop point on the row.
    QPoint LabelPoint(int row)
    {
        RECT label;
        EXPECT_TRUE(list->GetCurrentViewMode()->GetLabelRect(row, label, true));
        return QPoint((label.left + label.right) / 2, (label.top + label.bottom) / 2);
    }
    void Select(int row)
    {
        list->ClearSelection();
        list->SelectItem(row);
        // Lets the reactions to the changed selection run before the test goes on.
        QCoreApplication::processEvents();
    }

    // The model, the recorder and the status counter are declared before the pair, and so are
    // destroyed after the window and the controller that were given references or pointers to
    // them.
    FakeOnlineModel model;
    RecordingRequests requests;
    CountingStatus status;
    std::unique_ptr<COptions> options;
    OnlineFileListPair pair;
    COnlineFileListCtrl* list = nullptr;
    OnlineFileListController* controller = nullptr;
    OnlineNodePtr root;
    OnlineNodePtr folder;
};

TEST_F(OnlineFileListCtrlTest, NotificationsFromAWorkerBecomeRowsAndAnEmptyFolderShowsItsText)
{
    model.BrowseFolder(folder, true, false, true);
    // The announcement below belongs to this folder, and records for a folder that is not shown
    // are ignored, so the controller must have taken up the new folder first.
    ASSERT_TRUE(PumpUntil([&] { return controller->GetCurrentFolderItem() != nullptr; }));
    // An empty list of children is still an answer: it ends the busy state and brings up the text
    // for an empty folder.
    model.FromWorker([this](COnlineChangeNotifier& notifier) { notifier.NotifyChildrenAdded(folder, {}, 1, 0); });
    model.JoinWorkers();
    ASSERT_TRUE(PumpUntil([&] { return list->GetShownText() == orquil::lang::LoadString(21775); }));
    EXPECT_FALSE(list->IsBusyShown());

    Fill({u"b.jpg", u"Album", u"a.jpg"});
    EXPECT_EQ(list->RowToItem(0)->GetDisplayName(), u"Album");
    // After the rows arrive the focus stands on the first one, the folder sorted to the top.
    EXPECT_EQ(list->GetFocusRow(), 0);
    EXPECT_GT(status.updates, 0);
}

// Renaming by mouse takes two clicks and a timer. The first click selects; the second one on the
// selected name starts a timer whose length depends on the view mode, 50 ms in mode 0 and 700 ms
// in mode 1; the editor opens when it fires.
TEST_F(OnlineFileListCtrlTest, ASlowSecondClickOnASelectedNameOpensTheEditorAfterTheModesDelay)
{
    Fill({u"a.jpg", u"b.jpg", u"c.jpg"});
    struct Case {
        int mode;
        UINT delay;
    };
    for (const Case c : {Case{0, 50}, Case{1, 700}}) {
        controller->SetViewMode(c.mode);
        QCoreApplication::processEvents();
        // With timers held none runs out by itself, so the test can read the period that was set
        // and choose the moment it fires.
        orquil::window::HoldTimers(true);
        const int row = 1;
        list->ClearSelection();
        const QPoint point = LabelPoint(row);
        // Clicks as the window gets them, apart in time (no double click).
        const LPARAM at = MAKELPARAM(point.x(), point.y());
        // Sent as window messages, which are handled before SendMessageW returns, so the state can
        // be checked straight after each click.
        auto click = [this, at] {
            SendMessageW(list->GetSafeHwnd(), WM_LBUTTONDOWN, MK_LBUTTON, at);
            SendMessageW(list->GetSafeHwnd(), WM_LBUTTONUP, 0, at);
        };
        click();
        QCoreApplication::processEvents();
        ASSERT_TRUE(list->IsItemSelected(row)) << c.mode;
        // A click that only selected sets no timer.
        EXPECT_EQ(orquil::window::GetTimerPeriod(list->GetSafeHwnd(), kRenameTimer), 0u);
        {
            // Confirms that the clicked point belongs to the label of the row, so a failure
            // further down is not caused by a wrong point.
            POINT p{point.x(), point.y()};
            int r = -1, t = 0, part = 0;
            list->HitTest(p, &r, &t, &part, 0);
            EXPECT_EQ(r, row) << c.mode;
            EXPECT_EQ(part, kPartLabel) << c.mode;
        }
        click();
        EXPECT_EQ(orquil::window::GetTimerPeriod(list->GetSafeHwnd(), kRenameTimer), c.delay) << c.mode;
        EXPECT_EQ(list->GetRenameEditor(), nullptr);
        orquil::window::FireTimer(list->GetSafeHwnd(), kRenameTimer);
        ASSERT_TRUE(PumpUntil([&] { return list->GetRenameEditor() != nullptr; })) << c.mode;
        EXPECT_EQ(list->GetEditItem(), row);
        // While the editor is open the item hides its name, since the editor stands in its place.
        // Cancelling brings the name back.
        EXPECT_EQ(list->RowToItem(row)->GetDisplayName(), u"");
        list->CancelRename();
        EXPECT_EQ(list->RowToItem(row)->GetDisplayName(), u"b.jpg");
        // Released before the next round, which changes the view mode and has its events
        // processed.
        orquil::window::HoldTimers(false);
    }
}

// The name typed here already belongs to b.jpg, so no request may go out. The user gets a message
// and then the editor again; a name that is free goes through.
TEST_F(OnlineFileListCtrlTest, ASiblingsNameIsRefusedAndTheEditorOpensAgain)
{
    Fill({u"a.jpg", u"b.jpg"});
    orquil::window::CScriptedPromptService prompts;
    // Message boxes go to the scripted service while this scope lives, so the question is recorded
    // and no box waits for a user.
    orquil::window::CScopedPromptService scope(&prompts);
    Select(0);
    list->StartRename(0);
    ASSERT_NE(list->GetRenameEditor(), nullptr);
    // The editor may be a one-line or a multi-line field. One of the two casts gives null, and the
    // text is set through the other.
    auto* line = qobject_cast<QLineEdit*>(list->GetRenameEditor()->GetEditor());
    auto* lines = qobject_cast<QPlainTextEdit*>(list->GetRenameEditor()->GetEditor());
    ASSERT_TRUE(line || lines);
    if (line)
        line->setText(QStringLiteral("b.jpg"));
    else
        lines->setPlainText(QStringLiteral("b.jpg"));
    // The text was set from code and not typed, so the editor's unchanged flag is cleared by hand.
    list->GetRenameEditor()->SetUnchanged(0);
    // Taking the focus away from the editor ends the edit and has the name checked.
    list->setFocus();
    QCoreApplication::processEvents();
    ASSERT_TRUE(PumpUntil([&] { return !prompts.Questions().empty(); }));
    EXPECT_EQ(prompts.Questions()[0].text, orquil::lang::LoadString(21982));
    EXPECT_TRUE(requests.renamed.empty());
    ASSERT_TRUE(PumpUntil([&] { return list->GetRenameEditor() != nullptr; }));
    list->CancelRename();

    // A good new name goes to the service.
    list->StartRename(0);
    ASSERT_NE(list->GetRenameEditor(), nullptr);
    // The editor was closed and opened again since the first casts, so the pointers have to be
    // fetched anew.
    line = qobject_cast<QLineEdit*>(list->GetRenameEditor()->GetEditor());
    lines = qobject_cast<QPlainTextEdit*>(list->GetRenameEditor()->GetEditor());
    if (line)
        line->setText(QStringLiteral("c.jpg"));
    else
        lines->setPlainText(QStringLiteral("c.jpg"));
    list->GetRenameEditor()->SetUnchanged(0);
    list->setFocus();
    ASSERT_TRUE(PumpUntil([&] { return !requests.renamed.empty(); }));
    EXPECT_EQ(requests.renamed[0].second, u"c.jpg");
}

// The list also uses typed characters to search for names. While the editor is open a digit must
// go into the name, so the type-ahead text has to stay empty.
TEST_F(OnlineFileListCtrlTest, KeypadDigitsReachTheOpenEditor)
{
    Fill({u"a.jpg"});
    Select(0);
    list->StartRename(0);
    ASSERT_NE(list->GetRenameEditor(), nullptr);
    QWidget* editor = list->GetRenameEditor()->GetEditor();
    auto text = [editor] {
        if (auto* line = qobject_cast<QLineEdit*>(editor))
            return line->text();
        return qobject_cast<QPlainTextEdit*>(editor)->toPlainText();
    };
    const QString before = text();
    // A keypad digit that reaches the list (as when a shortcut sent it there) goes on to the editor.
    QKeyEvent digit(QEvent::KeyPress, Qt::Key_7, Qt::KeypadModifier, QStringLiteral("7"));
    QCoreApplication::sendEvent(list, &digit);
    EXPECT_NE(text(), before);
    EXPECT_TRUE(text().contains(QLatin1Char('7')));
    EXPECT_TRUE(list->GetTypeAheadText().empty());
    list->CancelRename();
}

// The command works for exactly one selected folder. It is run even where it is disabled, to show
// that running it opens nothing either.
TEST_F(OnlineFileListCtrlTest, TheSharePageCommandOpensThePageOfOneSelectedFolder)
{
    const auto nodes = Fill({u"Album", u"a.jpg", u"Beach"});
    std::vector<std::u16string> opened;
    // Takes the place of opening the page and notes the path that would have been opened.
    list->SetSharePageHook([&](const std::u16string& path) { opened.push_back(path); });
    struct Case {
        std::vector<std::u16string> selected;
        bool opens;
    } cases[] = {
        {{u"Album"}, true},
        {{u"a.jpg"}, false},           // a file has no page
        {{u"Album", u"Beach"}, false}, // nor two folders
    };
    for (const Case& c : cases) {
        opened.clear();
        list->ClearSelection();
        const int first = RowNamed(c.selected.front());
        const int last = RowNamed(c.selected.back());
        // The range needs its lower row first. With folders sorted to the top, Album and Beach are
        // neighbours, so the range from one to the other holds no third row.
        list->SelectRange(std::min(first, last), std::max(first, last), TRUE, TRUE);
        EXPECT_EQ(list->IsCommandEnabled(kCmdSharePage), c.opens) << QString::fromStdU16String(c.selected[0]).toStdString();
        list->RunCommand(kCmdSharePage);
        if (c.opens) {
            ASSERT_EQ(opened.size(), 1u);
            EXPECT_EQ(opened[0], nodes[0]->GetPath());
        } else {
            EXPECT_TRUE(opened.empty());
        }
    }
}

// Two questions follow each other: whether to go on without the busy item (text 21986), then the
// confirmation for what is left. Both must agree before the single request is sent.
TEST_F(OnlineFileListCtrlTest, DeletingThreeWithOneBusyAsksAndDeletesTheOtherTwo)
{
    const auto nodes = Fill({u"a.jpg", u"b.jpg", u"c.jpg"});
    nodes[1]->BusyKind = 3;
    orquil::window::CScriptedPromptService prompts;
    orquil::window::CScopedPromptService scope(&prompts);
    std::u16string caption, question;
    // Replaces the confirmation dialog, keeps its texts for the checks below and agrees.
    list->confirmDelete = [&](const std::u16string& q, const std::u16string&, const std::u16string& c) {
        question = q;
        caption = c;
        return IDOK;
    };
    list->SelectAll();
    prompts.QueueAnswer(IDYES);
    EXPECT_TRUE(list->IsCommandEnabled(kCmdDelete));
    list->RunCommand(kCmdDelete);
    ASSERT_EQ(prompts.Questions().size(), 1u);
    EXPECT_EQ(prompts.Questions()[0].text, orquil::lang::LoadString(21986));
    EXPECT_EQ(caption, orquil::lang::LoadString(21903));
    // The confirmation names the number that will really be deleted, 2, and not the 3 that are
    // selected.
    EXPECT_NE(question.find(u"2"), std::u16string::npos);
    ASSERT_EQ(requests.deleted.size(), 1u);
    ASSERT_EQ(requests.deleted[0].size(), 2u);
    EXPECT_EQ(requests.deleted[0][0].Get(), nodes[0].Get());
    EXPECT_EQ(requests.deleted[0][1].Get(), nodes[2].Get());

    // No: nothing is deleted. Only the busy one selected: refused with 21984.
    prompts.QueueAnswer(IDNO);
    // The request was merely recorded and no row went away, so all three are still selected and
    // the same question comes up again.
    list->RunCommand(kCmdDelete);
    EXPECT_EQ(requests.deleted.size(), 1u);
    Select(1);
    EXPECT_FALSE(list->IsCommandEnabled(kCmdDelete));
    // Calls the action itself although its command is disabled: it then explains the refusal with
    // a message instead of doing nothing.
    list->DeleteSelection();
    EXPECT_EQ(prompts.Questions().back().text, orquil::lang::LoadString(21984));
    EXPECT_EQ(requests.deleted.size(), 1u);
}

TEST_F(OnlineFileListCtrlTest, ANewFolderWithoutRoomIsRefusedInTheQuietBox)
{
    // A folder whose path fills the whole room a path may have.
    const std::u16string parentPath = folder->GetPath() + u"/";
    // The name is made just long enough for the path to reach 2047 characters, which leaves no
    // character for a new folder's name.
    const OnlineNodePtr deep = model.AddFolder(folder, std::u16string(2047 - parentPath.size(), u'd'));
    model.BrowseFolder(deep, true, false, true);
    model.JoinWorkers();
    // Waits for the path of the deep folder, not just for some current folder, so the call below
    // cannot act on a folder shown earlier.
    ASSERT_TRUE(PumpUntil([&] {
        IOnlineFileListItem* current = controller->GetCurrentFolderItem();
        return current && current->GetPath() == deep->GetPath();
    }));
    orquil::window::CScriptedPromptService prompts;
    orquil::window::CScopedPromptService scope(&prompts);
    orquil::test::ModalScript script;
    QString text;
    QString title;
    // The step is set up before CreateNewFolder is called because that call stays inside the
    // dialog until the dialog is closed; the step reads the texts and closes it.
    script.Then([&](QDialog* dialog) {
        text = orquil::dialogs::ControlText(orquil::ui::FindDialogControl(dialog, CNoBeepMessageBox::kTextId));
        title = dialog->windowTitle();
        dialog->reject();
    });
    EXPECT_FALSE(controller->CreateNewFolder());
    EXPECT_EQ(script.Shown(), 1) << "the program's box that does not beep";
    EXPECT_TRUE(prompts.Questions().empty()) << "not the system's message box";
    EXPECT_EQ(text, QString::fromStdU16String(orquil::lang::LoadString(22114)));
    EXPECT_FALSE(title.isEmpty()) << "the application's title";
    EXPECT_TRUE(requests.created.empty());
}

// The sorted order is apple, beach, boat, bridge. From beach, typing b moves on to boat, then to
// bridge, then past the end back to beach.
TEST_F(OnlineFileListCtrlTest, TypeAheadFindsTheNextNameWithTheTypedStart)
{
    Fill({u"beach.jpg", u"boat.jpg", u"apple.jpg", u"bridge.jpg"});
    orquil::window::HoldTimers(true);
    Select(RowNamed(u"beach.jpg"));
    list->SetFocusItem(RowNamed(u"beach.jpg"));
    list->setFocus();
    QTest::keyClick(list, Qt::Key_B);
    // The search does not run at the key press but when this timer fires, which lets letters typed
    // quickly be taken together.
    orquil::window::FireTimer(list->GetSafeHwnd(), kTypeAheadTimer);
    EXPECT_EQ(list->GetSelectedRows(), std::vector<int>{RowNamed(u"boat.jpg")});
    // The second timer ends the burst and clears the typed text. Without it the next b would be
    // added to the first and the search would be for "bb".
    orquil::window::FireTimer(list->GetSafeHwnd(), kTypeAheadEndTimer);
    EXPECT_TRUE(list->GetTypeAheadText().empty());
    QTest::keyClick(list, Qt::Key_B);
    orquil::window::FireTimer(list->GetSafeHwnd(), kTypeAheadTimer);
    EXPECT_EQ(list->GetSelectedRows(), std::vector<int>{RowNamed(u"bridge.jpg")});
    orquil::window::FireTimer(list->GetSafeHwnd(), kTypeAheadEndTimer);
    // Wraps to the top.
    QTest::keyClick(list, Qt::Key_B);
    orquil::window::FireTimer(list->GetSafeHwnd(), kTypeAheadTimer);
    EXPECT_EQ(list->GetSelectedRows(), std::vector<int>{RowNamed(u"beach.jpg")});
    orquil::window::FireTimer(list->GetSafeHwnd(), kTypeAheadEndTimer);
    // Two letters in one burst.
    QTest::keyClicks(list, QStringLiteral("bo"));
    orquil::window::FireTimer(list->GetSafeHwnd(), kTypeAheadTimer);
    EXPECT_EQ(list->GetSelectedRows(), std::vector<int>{RowNamed(u"boat.jpg")});
}

// The space decides which row is found: with it "my t" matches my trip.jpg. If the shortcut took
// the space, the typed text would be "myt" and match myth.jpg instead.
TEST_F(OnlineFileListCtrlTest, ASpaceTypedIntoTheListIsPartOfTheNameEvenWhereAShortcutUsesIt)
{
    Fill({u"my house.jpg", u"myth.jpg", u"my trip.jpg"});
    orquil::window::HoldTimers(true);
    Select(RowNamed(u"my house.jpg"));
    int shortcutRuns = 0;
    QAction spaceCommand(list);
    spaceCommand.setShortcut(QKeySequence(Qt::Key_Space));
    // A window shortcut applies wherever the focus is inside the window, so it competes with the
    // list for the key.
    spaceCommand.setShortcutContext(Qt::WindowShortcut);
    QObject::connect(&spaceCommand, &QAction::triggered, [&shortcutRuns] { ++shortcutRuns; });
    list->addAction(&spaceCommand);
    // Shortcuts of this kind and the keyboard focus both depend on the window being active.
    list->activateWindow();
    list->setFocus();
    ASSERT_TRUE(PumpUntil([&] { return list->hasFocus(); }));
    QTest::keyClicks(list, QStringLiteral("my t"));
    EXPECT_EQ(list->GetTypeAheadText(), u"my t");
    orquil::window::FireTimer(list->GetSafeHwnd(), kTypeAheadTimer);
    EXPECT_EQ(list->GetSelectedRows(), std::vector<int>{RowNamed(u"my trip.jpg")});
    EXPECT_EQ(shortcutRuns, 0);
    list->removeAction(&spaceCommand);
}

// Collects the commands of the menu's top level. Entries with command 0 are left out, and
// sub-menus are not searched, so a command inside one does not count as present here.
std::set<int> MenuCommands(QMenu* menu)
{
    std::set<int> commands;
    for (QAction* action : menu->actions()) {
        if (const int command = orquil::ui::GetActionCommand(action))
            commands.insert(command);
    }
    return commands;
}

// The same menu is built anew for each selection and its entries compared: a file, a folder that
// is not shared, a shared folder, and all rows together.
TEST_F(OnlineFileListCtrlTest, TheContextMenuLosesWhatTheSelectionCannotDo)
{
    const auto nodes = Fill({u"a.jpg", u"Private", u"Shared"});
    // Marks the folder as shared: the items take their share state from this recorder.
    requests.shared.push_back(nodes[2]);
    Select(RowNamed(u"a.jpg"));
    std::unique_ptr<QMenu> menu = list->BuildContextMenu();
    ASSERT_TRUE(menu);
    std::set<int> commands = MenuCommands(menu.get());
    for (int gone : {22009, 22088, 22239, 22285, 22286})
        EXPECT_EQ(commands.count(gone), 0u) << gone;
    EXPECT_EQ(commands.count(21786), 1u);

    Select(RowNamed(u"Private"));
    menu = list->BuildContextMenu();
    ASSERT_TRUE(menu);
    commands = MenuCommands(menu.get());
    // For a folder that is not shared, 22239 stays and 22285 goes; 22088 is shown but disabled.
    EXPECT_EQ(commands.count(22239), 1u);
    EXPECT_EQ(commands.count(22285), 0u);
    for (QAction* action : menu->actions()) {
        if (orquil::ui::GetActionCommand(action) == 22009) {
            // Entry 22009 changes its wording with the state of the folder: text 22011 where it is
            // not shared and 22010 where it is.
            EXPECT_EQ(action->text().toStdU16String(), orquil::lang::LoadString(22011));
        }
        if (orquil::ui::GetActionCommand(action) == 22088) {
            EXPECT_FALSE(action->isEnabled());
        }
    }
    Select(RowNamed(u"Shared"));
    menu = list->BuildContextMenu();
    for (QAction* action : menu->actions()) {
        if (orquil::ui::GetActionCommand(action) == 22009) {
            EXPECT_EQ(action->text().toStdU16String(), orquil::lang::LoadString(22010));
        }
    }

    // Two rows: the sub-menu keeps its sync and link entries.
    list->SelectAll();
    menu = list->BuildContextMenu();
    ASSERT_TRUE(menu);
    commands = MenuCommands(menu.get());
    EXPECT_EQ(commands.count(22088), 1u);
    EXPECT_EQ(commands.count(22285), 1u);
    EXPECT_EQ(commands.count(22286), 1u);

    // Command states through the relay message.
    CCmdUI state;
    Select(RowNamed(u"a.jpg"));
    // The address of the state travels in the message's last parameter and is filled in before
    // SendMessageW returns. The same object is used three times, so the last answer must really
    // overwrite the earlier ones.
    SendMessageW(list->GetSafeHwnd(), OFLM_UPDATECOMMAND, kCmdRename, reinterpret_cast<LPARAM>(&state));
    EXPECT_TRUE(state.m_bEnabled);
    SendMessageW(list->GetSafeHwnd(), OFLM_UPDATECOMMAND, kCmdPreview, reinterpret_cast<LPARAM>(&state));
    EXPECT_TRUE(state.m_bEnabled);
    SendMessageW(list->GetSafeHwnd(), OFLM_UPDATECOMMAND, kCmdSharePage, reinterpret_cast<LPARAM>(&state));
    EXPECT_FALSE(state.m_bEnabled);
}

// Follows the columns from the mouse to the registry: sorting by clicks, fitting a width, dragging
// a column, and the values that are stored for it.
TEST_F(OnlineFileListCtrlTest, HeaderClicksSortAndFlipAndADividerDoubleClickSizesTheColumn)
{
    Fill({u"b.jpg", u"a.jpg", u"a-much-longer-name-than-the-header.jpg"});
    controller->SetViewMode(1);
    QHeaderView* header = list->GetHeader();
    ASSERT_NE(header, nullptr);
    ASSERT_EQ(header->count(), 4);
    for (int c = 0; c < 4; ++c)
        EXPECT_EQ(header->sectionSize(c), 100);
    EXPECT_EQ(header->sortIndicatorSection(), 0);
    EXPECT_EQ(header->sortIndicatorOrder(), Qt::AscendingOrder);

    // The first section's rectangle within the header. A click in its centre is far from the
    // divider, which would mean resizing rather than sorting.
    const QRect first(header->sectionViewportPosition(0), 0, header->sectionSize(0), header->height());
    QTest::mouseClick(header->viewport(), Qt::LeftButton, Qt::NoModifier, first.center());
    // Column 0 is already the sort column, so a click flips the direction: descending puts b.jpg
    // first, and a second click puts it last again.
    EXPECT_EQ(header->sortIndicatorOrder(), Qt::DescendingOrder);
    EXPECT_EQ(list->RowToItem(0)->GetDisplayName(), u"b.jpg");
    QTest::mouseClick(header->viewport(), Qt::LeftButton, Qt::NoModifier, first.center());
    EXPECT_EQ(list->RowToItem(2)->GetDisplayName(), u"b.jpg");
    EXPECT_EQ(header->sortIndicatorOrder(), Qt::AscendingOrder);

    const int wanted = list->GetDetailsMode()->MeasureColumn(0);
    const int longest =
        QFontMetrics(list->GetListFont()).horizontalAdvance(QStringLiteral("a-much-longer-name-than-the-header.jpg"));
    EXPECT_EQ(wanted, longest);
    // One pixel inside the section's right edge, which the header treats as its divider. The
    // double click sets the width to that of the longest name.
    QTest::mouseDClick(header->viewport(), Qt::LeftButton, Qt::NoModifier,
                       QPoint(header->sectionViewportPosition(0) + header->sectionSize(0) - 1, header->height() / 2));
    EXPECT_EQ(header->sectionSize(0), longest);
    {
        auto ref = options->GetOnlineFileListOptions();
        auto guard = ref.GetGuard();
        // The new width reaches the options at once, while the column beside it keeps its 100.
        EXPECT_EQ(guard.Lock()->GetColumn(0)->width, longest);
        EXPECT_EQ(guard.Lock()->GetColumn(1)->width, 100);
    }

    // The size column dragged first: the display order is stored, and every value reads back as
    // the registry holds it.
    header->moveSection(header->visualIndex(1), 0);
    ASSERT_TRUE(PumpUntil([&] {
        auto ref = options->GetOnlineFileListOptions();
        auto guard = ref.GetGuard();
        const auto& order = guard.Lock()->GetColumnOrder();
        return !order.empty() && order[0] == 1;
    }));
    {
        auto ref = options->GetOnlineFileListOptions();
        auto guard = ref.GetGuard();
        // Up to here the values are held by the options object; Save writes them to the registry,
        // where the test reads them without going through the options.
        guard.Lock()->Save();
    }
    HKEY key = nullptr;
    ASSERT_EQ(RegOpenKeyExW(HKEY_CURRENT_USER, reinterpret_cast<LPCWSTR>(kListKey), 0, KEY_READ, &key), ERROR_SUCCESS);
    struct Value {
        const char16_t* name;
        std::uint32_t value;
    };
    // OflColumn00 is still the name column, since dragging changes the order entries and not the
    // column entries. OflSortOrder is 1 because two clicks brought the order back to ascending.
    const Value values[] = {
        {u"OflColumnCount", 4},       {u"OflColumn00_Tag", 4},      {u"OflColumn00_Group", 1},
        {u"OflColumn00_Width", std::uint32_t(longest)}, {u"OflColumn01_Tag", 9}, {u"OflColumn03_Tag", 47},
        {u"OflColumn03_Group", 3},    {u"OflColumn03_Width", 100},  {u"OflColumnOrder_00", 1},
        {u"OflColumnOrder_01", 0},    {u"OflSortField", 4},         {u"OflSortOrder", 1},
    };
    for (const Value& v : values) {
        // Twice as large as a DWORD, so a value stored with another size shows up in the size
        // check.
        BYTE data[8] = {};
        DWORD size = sizeof(data);
        DWORD type = 0;
        ASSERT_EQ(RegQueryValueExW(key, reinterpret_cast<LPCWSTR>(v.name), nullptr, &type, data, &size), ERROR_SUCCESS)
            << std::string(v.name, v.name + std::char_traits<char16_t>::length(v.name));
        EXPECT_EQ(type, static_cast<DWORD>(REG_DWORD));
        ASSERT_EQ(size, 4u);
        // The expected bytes run from the lowest to the highest, as a DWORD is laid out: a width
        // of 100 is 64 00 00 00 in hexadecimal.
        const BYTE expected[4] = {BYTE(v.value), BYTE(v.value >> 8), BYTE(v.value >> 16), BYTE(v.value >> 24)};
        EXPECT_EQ(std::memcmp(data, expected, 4), 0) << std::string(v.name, v.name + std::char_traits<char16_t>::length(v.name));
    }
    RegCloseKey(key);
}

// The selection must follow the item and not the row number. The 80 new names begin with a and
// sort before m.jpg and n.jpg, which moves n.jpg from row 1 to row 81.
TEST_F(OnlineFileListCtrlTest, ASelectedRowKeepsItsItemWhenAWholeListingArrives)
{
    Fill({u"m.jpg", u"n.jpg"});
    Select(RowNamed(u"n.jpg"));
    std::vector<OnlineNodePtr> nodes;
    for (int i = 0; i < 80; ++i) {
        const std::string digits = std::to_string(i);
        nodes.push_back(model.AddFolder(folder, u"a" + std::u16string(digits.begin(), digits.end()) + u".jpg", false));
    }
    model.FromWorker([this, nodes](COnlineChangeNotifier& notifier) { notifier.NotifyChildrenAdded(folder, nodes, 1, 0); });
    model.JoinWorkers();
    ASSERT_TRUE(PumpUntil([&] { return list->GetRowCount() == 82; }));
    ASSERT_EQ(list->GetSelectedRows().size(), 1u);
    EXPECT_EQ(list->RowToItem(list->GetSelectedRows()[0])->GetDisplayName(), u"n.jpg");
    EXPECT_EQ(list->GetSelectedRows()[0], 81);
}

/// A drop at a point of the list; the answer is whether the list accepted the move over it.
bool DragOver(COnlineFileListCtrl* list, QMimeData& data, QPoint point, Qt::DropActions actions)
{
    // Qt sends moves only to a widget that accepted the enter event, so a refused enter already
    // answers the question.
    QDragEnterEvent enter(point, actions, &data, Qt::LeftButton, Qt::NoModifier);
    QCoreApplication::sendEvent(list, &enter);
    if (!enter.isAccepted())
        return false;
    QDragMoveEvent move(point, actions, &data, Qt::LeftButton, Qt::NoModifier);
    QCoreApplication::sendEvent(list, &move);
    return move.isAccepted();
}

// Goes through enter and move first, as a drag by hand would, and sends no drop if either was
// refused. A test that wants a bare drop sends the event itself.
bool Drop(COnlineFileListCtrl* list, QMimeData& data, QPoint point, Qt::DropActions actions)
{
    if (!DragOver(list, data, point, actions))
        return false;
    QDropEvent drop(point, actions, &data, Qt::LeftButton, Qt::NoModifier);
    QCoreApplication::sendEvent(list, &drop);
    return drop.isAccepted();
}

TEST_F(OnlineFileListCtrlTest, DropsGoToTheFolderUnderThemAndBadDragsAreRefused)
{
    const auto nodes = Fill({u"Sub", u"a.jpg"});
    // The process number in the name keeps test runs that go on at the same time from using one
    // another's file.
    const std::filesystem::path local = std::filesystem::temp_directory_path() /
                                        ("orquil-online-list-" + std::to_string(::getpid()) + ".jpg");
    { std::ofstream(local) << "x"; }
    QMimeData files;
    files.setUrls({QUrl::fromLocalFile(QString::fromStdString(local.string()))});

    // Local files on a file row go into the folder shown, on a folder row into that folder.
    ASSERT_TRUE(Drop(list, files, LabelPoint(RowNamed(u"a.jpg")), Qt::CopyAction));
    ASSERT_EQ(requests.uploaded.size(), 1u);
    EXPECT_EQ(requests.uploaded[0].second.Get(), folder.Get());
    ASSERT_TRUE(Drop(list, files, LabelPoint(RowNamed(u"Sub")), Qt::CopyAction));
    ASSERT_EQ(requests.uploaded.size(), 2u);
    EXPECT_EQ(requests.uploaded[1].second.Get(), nodes[0].Get());
    std::filesystem::remove(local);

    // Online items into the folder they are in are refused; into a sibling folder they move.
    QMimeData own;
    SetOnlineItems(own, {{nodes[1]->GetPath(), false}});
    // a.jpg is a file row, so the target is the folder shown, which already holds a.jpg: moving it
    // there would change nothing.
    EXPECT_FALSE(DragOver(list, own, LabelPoint(RowNamed(u"a.jpg")), Qt::MoveAction));
    EXPECT_TRUE(Drop(list, own, LabelPoint(RowNamed(u"Sub")), Qt::MoveAction));
    ASSERT_EQ(requests.moved.size(), 1u);
    EXPECT_EQ(requests.moved[0].second.Get(), nodes[0].Get());
    QMimeData self;
    SetOnlineItems(self, {{nodes[0]->GetPath(), true}});
    // A folder cannot be moved into itself.
    EXPECT_FALSE(DragOver(list, self, LabelPoint(RowNamed(u"Sub")), Qt::MoveAction));

    // A copy that no folder takes (the item is not in the tree) is not reported as dropped.
    QMimeData unknown;
    SetOnlineItems(unknown, {{folder->GetPath() + u"/Nowhere/gone.jpg", false}});
    // While the drag is over the list the item is accepted, although it cannot be found. The drop
    // is where this comes out: no request is made, and the event is not accepted.
    EXPECT_TRUE(DragOver(list, unknown, LabelPoint(RowNamed(u"Sub")), Qt::CopyAction));
    EXPECT_FALSE(Drop(list, unknown, LabelPoint(RowNamed(u"Sub")), Qt::CopyAction));
    EXPECT_TRUE(requests.copied.empty());

    // Blocks that end early or hold nothing, and data of no known kind.
    for (const QByteArray& block : {QByteArray("\x41\x00\x42", 3), QByteArray(), QByteArray(7, '\xff')}) {
        QMimeData hostile;
        // The length of the first block is given explicitly because it holds a zero byte, which
        // would otherwise end the text early.
        hostile.setData(kOnlineFilesMimeType, block);
        EXPECT_FALSE(DragOver(list, hostile, LabelPoint(RowNamed(u"Sub")), Qt::MoveAction));
    }
    QMimeData text;
    text.setText(QStringLiteral("hello"));
    EXPECT_FALSE(DragOver(list, text, LabelPoint(RowNamed(u"Sub")), Qt::CopyAction));
    // Still the single move from above: none of the refused drags has sent anything, and no row
    // stays highlighted as a target.
    EXPECT_EQ(requests.moved.size(), 1u);
    EXPECT_EQ(list->GetDropHighlightItem(), -1);
}

// A drag of local files is taken if at least one entry can be uploaded: an existing folder, or an
// existing file that the upload accepts. Other files beside it do not spoil the drag, while
// gone.jpg has the right ending but does not exist.
TEST_F(OnlineFileListCtrlTest, LocalFilesAreTakenOnlyWhenTheUploadTakesOneOfThem)
{
    Fill({u"Sub", u"a.jpg"});
    const std::filesystem::path dir = std::filesystem::temp_directory_path() /
                                      ("orquil-online-list-drag-" + std::to_string(::getpid()));
    std::filesystem::create_directories(dir / "folder");
    for (const char* name : {"notes.txt", "list.doc", "pic.jpg"})
        std::ofstream(dir / name) << "x";
    // Makes the fake model accept files by their ending, so that just the .jpg files count as
    // uploadable.
    model.uploadableFile = [](const std::u16string& path) { return path.ends_with(u".jpg"); };
    const auto urls = [&dir](std::initializer_list<const char*> names) {
        QList<QUrl> list;
        for (const char* name : names)
            list << QUrl::fromLocalFile(QString::fromStdString((dir / name).string()));
        return list;
    };
    struct Case {
        const char* what;
        std::initializer_list<const char*> names;
        bool taken;
    } const cases[] = {
        {"only files the upload refuses", {"notes.txt", "list.doc"}, false},
        {"one picture among them", {"notes.txt", "pic.jpg"}, true},
        {"a folder", {"folder", "notes.txt"}, true},
        {"a file that is gone", {"gone.jpg"}, false},
    };
    for (const Case& c : cases) {
        QMimeData files;
        files.setUrls(urls(c.names));
        EXPECT_EQ(DragOver(list, files, LabelPoint(RowNamed(u"Sub")), Qt::CopyAction), c.taken) << c.what;
    }
    QMimeData refused;
    refused.setUrls(urls({"notes.txt"}));
    const std::size_t before = requests.uploaded.size();
    // Sent without an enter or a move before it, so the drop handler has to refuse by its own
    // check and cannot rely on the drag having been refused.
    QDropEvent drop(LabelPoint(RowNamed(u"Sub")), Qt::CopyAction, &refused, Qt::LeftButton, Qt::NoModifier);
    QCoreApplication::sendEvent(list, &drop);
    EXPECT_FALSE(drop.isAccepted());
    EXPECT_EQ(requests.uploaded.size(), before) << "a drop the drag refused uploads nothing";
    std::filesystem::remove_all(dir);
}

// The answer depends on the first item alone. It has to exist and to have a known parent folder,
// which a bare file name, the top of the disk and the top of the online storage lack.
TEST_F(OnlineFileListCtrlTest, ATransferIsConfirmedOnlyForAFirstItemWhoseFolderIsKnown)
{
    const auto nodes = Fill({u"Sub", u"a.jpg"});
    const std::filesystem::path dir = std::filesystem::temp_directory_path() /
                                      ("orquil-online-list-confirm-" + std::to_string(::getpid()));
    std::filesystem::create_directories(dir / "folder");
    std::ofstream(dir / "pic.jpg") << "x";
    std::error_code error;
    // This overload reports a failure through the error code instead of throwing. The second link
    // is made on purpose to a file that does not exist.
    std::filesystem::create_symlink(dir / "pic.jpg", dir / "link.jpg", error);
    std::filesystem::create_symlink(dir / "gone.jpg", dir / "dangling.jpg", error);
    const auto local = [&dir](const char* name) { return (dir / name).u16string(); };
    struct Case {
        const char* what;
        std::vector<OnlineDragItem> items;
        bool confirmed;
    } const cases[] = {
        {"nothing", {}, false},
        {"a local picture", {{local("pic.jpg"), false, false}}, true},
        {"a local folder", {{local("folder"), true, false}}, true},
        {"a link to a picture", {{local("link.jpg"), false, false}}, true},
        {"a file that is gone", {{local("gone.jpg"), false, false}}, false},
        {"a link whose file is gone", {{local("dangling.jpg"), false, false}}, false},
        {"a name without its folder", {{u"pic.jpg", false, false}}, false},
        {"the top of the disk", {{u"/", true, false}}, false},
        {"only the first item counts", {{local("gone.jpg"), false, false}, {local("pic.jpg"), false, false}}, false},
        {"an online file", {{nodes[1]->GetPath(), false, true}}, true},
        {"an online folder", {{nodes[0]->GetPath(), true, true}}, true},
        {"an online path the tree does not hold", {{nodes[0]->GetPath() + u"/nowhere.jpg", false, true}}, false},
        {"the top of the online storage", {{root->GetPath(), true, true}}, false},
    };
    for (const Case& c : cases)
        EXPECT_EQ(list->ConfirmTransfer(c.items, folder->GetPath()), c.confirmed) << c.what;
    std::filesystem::remove_all(dir);
}

TEST_F(OnlineFileListCtrlTest, ADragRestingNearTheBottomEdgeScrollsTheList)
{
    std::vector<std::u16string> names;
    for (int i = 1; i <= 80; ++i)
        names.push_back(u"Folder " + QString::number(i).toStdU16String());
    const auto nodes = Fill(names);
    controller->SetViewMode(1);
    QCoreApplication::processEvents();
    // Without more content than one page there would be nothing to scroll, and the checks below
    // would fail for the wrong reason.
    ASSERT_GT(list->GetVertMaximum(), list->GetVertPage());
    orquil::window::HoldTimers(true);
    QMimeData data;
    SetOnlineItems(data, {{nodes[0]->GetPath(), true}});
    const HWND window = list->GetSafeHwnd();

    // The middle of the list never scrolls.
    DragOver(list, data, QPoint(200, list->ClientHeight() / 2), Qt::MoveAction);
    EXPECT_EQ(orquil::window::GetTimerPeriod(window, kDropScrollTimer), 0u);

    // Ten pixels above the bottom: a first wait of 300 ms, then a line down every 150 - 3 * 23 ms.
    const QPoint nearBottom(200, list->ClientHeight() - 10);
    // The first wait of 300 ms is longer than the later ones, so a drag that merely crosses the
    // edge does not scroll at once.
    DragOver(list, data, nearBottom, Qt::MoveAction);
    EXPECT_EQ(orquil::window::GetTimerPeriod(window, kDropScrollTimer), 300u);
    const int before = list->GetVertPosition();
    ASSERT_TRUE(orquil::window::FireTimer(window, kDropScrollTimer));
    // Compared as greater and not with an exact position, so the test does not depend on the
    // height of a row.
    EXPECT_GT(list->GetVertPosition(), before);
    // From the first step on the shorter period applies: 150 - 3 * 23 = 81 ms.
    EXPECT_EQ(orquil::window::GetTimerPeriod(window, kDropScrollTimer), 81u);
    const int after = list->GetVertPosition();
    ASSERT_TRUE(orquil::window::FireTimer(window, kDropScrollTimer));
    EXPECT_GT(list->GetVertPosition(), after);

    // The drag ends: no more scrolling.
    QDragLeaveEvent leave;
    QCoreApplication::sendEvent(list, &leave);
    EXPECT_EQ(orquil::window::GetTimerPeriod(window, kDropScrollTimer), 0u);
    orquil::window::HoldTimers(false);
}

// Draws the same row before and after its folder enters the sync list, and a sibling for
// comparison, so the difference can come from nothing but the mark.
TEST_F(OnlineFileListCtrlTest, ADetailsRowMarksAFolderTheSyncListCovers)
{
    const auto nodes = Fill({u"Sub", u"Other"});
    controller->SetViewMode(1);
    QCoreApplication::processEvents();
    ofl::DetailsViewMode* mode = list->GetDetailsMode();
    ASSERT_NE(mode, nullptr);
    // Draws one row at the origin of a small image and returns just the 16 by 16 pixels of the
    // icon. The names differ between the rows, so comparing whole rows would tell nothing about
    // the mark.
    const auto paint = [&](int row) {
        RECT rect;
        EXPECT_TRUE(list->GetItemRect(row, &rect, TRUE));
        const int height = rect.bottom - rect.top;
        QImage image(120, height, QImage::Format_ARGB32_Premultiplied);
        image.fill(Qt::white);
        QPainter painter(&image);
        mode->DrawItem(painter, RECT{0, 0, 120, height}, kRowFolder, list->RowToItem(row)->GetDisplayName(), row);
        painter.end();
        // The name column's icon.
        return image.copy(QRect(4, 0, 16, 16));
    };
    const int sub = RowNamed(u"Sub");
    const int other = RowNamed(u"Other");
    const QImage before = paint(sub);
    EXPECT_EQ(before, paint(other)) << "two plain folders look alike";
    {
        // The inner block gives the options free again before the row is painted.
        auto ref = options->GetOnlineOptions();
        auto guard = ref.GetGuard();
        guard.Lock()->GetSyncList().Add(SyncFolderRec(u"/home/u/Sub", SyncListPathOf(&model, nodes[0]->GetPath())));
    }
    EXPECT_NE(paint(sub), before) << "the synced folder carries the sync mark";
    EXPECT_EQ(paint(other), before) << "its sibling does not";
}

// The extension is hidden for a file whose type is registered and kept for an unknown type, and a
// folder's name is left whole even where its ending looks like a registered extension.
TEST_F(OnlineFileListCtrlTest, RowsShowFileNamesWithoutTheExtensionsTheDesktopHides)
{
    Fill({u"beach.jpg", u"notes.zzq"});
    // Added by hand because Fill would take a name with a dot for a file.
    const OnlineNodePtr album = model.AddFolder(folder, u"Album.2020", true);
    model.FromWorker([this, album](COnlineChangeNotifier& notifier) { notifier.NotifyChildrenAdded(folder, {album}, 1, 0); });
    model.JoinWorkers();
    ASSERT_TRUE(PumpUntil([&] { return list->GetRowCount() == 3; }));
    controller->SetViewMode(1);
    QCoreApplication::processEvents();
    ofl::DetailsViewMode* mode = list->GetDetailsMode();
    ASSERT_NE(mode, nullptr);
    CExtensionTable& table = TheExtensionTable();
    // The extension table is shared by the whole process, so its setting is remembered here and
    // put back at the end.
    const bool shown = table.GetShowExtensions();
    table.SetShowExtensions(false);
    // Replaces the lookup of registered types by a fixed answer, so the result does not depend on
    // the machine. 2020 is included to give the folder's name a hideable ending.
    table.SetRegistrationTest([](std::u16string_view extension) { return extension == u"jpg" || extension == u"2020"; });
    // The row as the list draws it, beside the row drawn by the mode with the name given.
    const auto rows = [&](int row, const std::u16string* name) {
        RECT rect;
        EXPECT_TRUE(list->GetItemRect(row, &rect, TRUE));
        const RECT local{0, 0, rect.right - rect.left, rect.bottom - rect.top};
        QImage image(local.right, local.bottom, QImage::Format_ARGB32_Premultiplied);
        image.fill(Qt::white);
        if (!name) {
            CDC dc(&image);
            list->DrawItem(&dc, local, row);
            return image;
        }
        // The list's own state bits are translated into the drawing flags, so that both pictures
        // of a row have the same state and can differ in the name alone.
        const unsigned bits = list->GetRow(row).state;
        unsigned state = (bits & GLC_STATE_SELECTED ? kRowSelected : 0u) | (bits & GLC_STATE_FOCUSED ? kRowFocused : 0u) |
                         (list->HasListFocus() ? kRowListFocused : 0u) |
                         (list->RowToItem(row)->IsFolder() ? kRowFolder : 0u);
        QPainter painter(&image);
        // The mode draws with the painter's font, and a fresh painter does not have the list's.
        painter.setFont(list->GetListFont());
        mode->DrawItem(painter, local, state, *name, row);
        return image;
    };
    struct Case {
        const char* what;
        std::u16string name;
        std::u16string shown;
    } const cases[] = {
        {"a picture of a known type", u"beach.jpg", u"beach"},
        {"a file of no known type", u"notes.zzq", u"notes.zzq"},
        {"a folder keeps its whole name", u"Album.2020", u"Album.2020"},
    };
    for (const Case& c : cases) {
        const int row = RowNamed(c.name);
        ASSERT_GE(row, 0) << c.what;
        EXPECT_TRUE(rows(row, nullptr) == rows(row, &c.shown)) << c.what;
    }
    table.SetShowExtensions(shown);
    table.SetRegistrationTest(nullptr);
}

// Without full row selection a point beyond the name column hits no row; with it the row is hit,
// though on no part of it. Point 250 lies outside the name column, the others inside.
TEST_F(OnlineFileListCtrlTest, DetailsRowsAreHitAcrossTheRowOnlyWithFullRowSelect)
{
    Fill({u"a.jpg", u"b.jpg"});
    controller->SetViewMode(1);
    QCoreApplication::processEvents();
    RECT row;
    ASSERT_TRUE(list->GetItemRect(1, &row, TRUE));
    struct Case {
        DWORD fullRow;
        int x;
        int row;
        int part;
    };
    // The name column spans 0-100: its icon from 4, its label from 16.
    const Case cases[] = {
        {1, 250, 1, kPartNothing}, {0, 250, -1, kPartNothing}, {0, 50, 1, kPartLabel},
        {1, 8, 1, kPartPicture},   {1, 2, 1, kPartNothing},
    };
    for (const Case& c : cases) {
        {
            auto ref = options->GetFileListOptions();
            auto guard = ref.GetGuard();
            guard.Lock()->FullRowSelect = c.fullRow;
        }
        POINT point{c.x, (row.top + row.bottom) / 2};
        int hitRow = -1, type = 0, part = -1;
        list->HitTest(point, &hitRow, &type, &part, 0);
        EXPECT_EQ(hitRow, c.row) << c.fullRow << " " << c.x;
        // Where no row is hit the part carries no meaning and is not compared.
        if (c.row >= 0) {
            EXPECT_EQ(part, c.part) << c.fullRow << " " << c.x;
        }
    }
}

// The selection is kept by item through a sort: a.jpg and b.jpg move from rows 0 and 1 to rows 3
// and 2, and the list then names b.jpg first.
TEST_F(OnlineFileListCtrlTest, SortingKeepsTheSelectionOnItsItems)
{
    const auto nodes = Fill({u"a.jpg", u"b.jpg", u"c.jpg", u"d.jpg"});
    Select(RowNamed(u"a.jpg"));
    list->SelectItem(RowNamed(u"b.jpg"));
    controller->SetSortDescending(true);
    std::vector<std::u16string> selected;
    for (int row : list->GetSelectedRows())
        selected.push_back(list->RowToItem(row)->GetDisplayName());
    EXPECT_EQ(selected, (std::vector<std::u16string>{u"b.jpg", u"a.jpg"}));
    // Deleting now deletes what the user selected.
    list->confirmDelete = [](const std::u16string&, const std::u16string&, const std::u16string&) { return IDOK; };
    list->DeleteSelection();
    ASSERT_EQ(requests.deleted.size(), 1u);
    ASSERT_EQ(requests.deleted[0].size(), 2u);
    // The request follows the present row order, so b.jpg (nodes[1]) comes before a.jpg
    // (nodes[0]).
    EXPECT_EQ(requests.deleted[0][0].Get(), nodes[1].Get());
    EXPECT_EQ(requests.deleted[0][1].Get(), nodes[0].Get());
}

TEST_F(OnlineFileListCtrlTest, RemovingRowsMovesTheFocusAsTheListExpects)
{
    struct Case {
        int focus;
        int removed;
        int expected;
    };
    // The last of five rows is removed in both rounds. A focus on row 3, which then is the last
    // row, goes to row 0; a focus on row 1 stays where it is.
    for (const Case c : {Case{3, 4, 0}, Case{1, 4, 1}}) {
        const auto nodes = Fill({u"a.jpg", u"b.jpg", u"c.jpg", u"d.jpg", u"e.jpg"});
        list->SetFocusItem(c.focus);
        model.FromWorker([this, node = nodes[static_cast<std::size_t>(c.removed)]](COnlineChangeNotifier& notifier) {
            notifier.NotifyChildrenRemoved(folder, {node}, 0);
        });
        model.JoinWorkers();
        ASSERT_TRUE(PumpUntil([&] { return list->GetRowCount() == 4; }));
        EXPECT_EQ(list->GetFocusRow(), c.expected) << c.focus;
    }
}

// Changes above a selected row shift its number. The list keeps the selection both as a list of
// rows and as state bits on the rows, and both have to be shifted together with the focus.
TEST_F(OnlineFileListCtrlTest, RowsArrivingOrLeavingAboveKeepTheSelectionAndFocusOnTheirItems)
{
    struct Case {
        const char* what;
        std::vector<std::u16string> selected; // the last one also has the focus; none: c.jpg has it
        std::vector<std::u16string> added;
        std::u16string removed;
    };
    const Case cases[] = {
        {"a new file above, nothing selected", {}, {u"a.jpg"}, {}},
        {"a new file above the selected one", {u"c.jpg"}, {u"a.jpg"}, {}},
        {"two new files around the selection", {u"b.jpg", u"c.jpg"}, {u"e.jpg", u"a.jpg"}, {}},
        {"a file above the selection leaves", {u"c.jpg", u"d.jpg"}, {}, u"b.jpg"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const auto nodes = Fill({u"b.jpg", u"c.jpg", u"d.jpg"});
        list->ClearSelection();
        for (const std::u16string& name : c.selected)
            list->SelectItem(RowNamed(name));
        // With nothing selected, c.jpg has the focus alone, which shows that the focus moves along
        // without the help of a selection.
        const std::u16string focusName = c.selected.empty() ? u"c.jpg" : c.selected.back();
        list->SetFocusItem(RowNamed(focusName));
        QCoreApplication::processEvents();
        std::vector<OnlineNodePtr> added;
        for (const std::u16string& name : c.added)
            added.push_back(model.AddFolder(folder, name, false));
        OnlineNodePtr removed;
        // An empty name in the case matches none of the nodes, so removed stays null and no
        // removal is announced.
        for (const OnlineNodePtr& node : nodes) {
            if (node->GetName() == c.removed)
                removed = node;
        }
        model.FromWorker([this, added, removed](COnlineChangeNotifier& notifier) {
            if (!added.empty())
                notifier.NotifyChildrenAdded(folder, added, 1, 0);
            if (removed)
                notifier.NotifyChildrenRemoved(folder, {removed}, 0);
        });
        model.JoinWorkers();
        // The three rows from Fill, plus the additions, less the one removed: the third case waits
        // for 5 and the last for 2.
        const int count = 3 + static_cast<int>(c.added.size()) - (removed ? 1 : 0);
        ASSERT_TRUE(PumpUntil([&] { return list->GetRowCount() == count; }));
        // The rows are looked up by name after the change. In the third case b.jpg and c.jpg move
        // from rows 0 and 1 to 1 and 2; in the last one c.jpg and d.jpg move up to 0 and 1.
        std::vector<int> expected;
        for (const std::u16string& name : c.selected)
            expected.push_back(RowNamed(name));
        std::sort(expected.begin(), expected.end());
        EXPECT_EQ(list->GetSelectedRows(), expected);
        std::vector<int> flaggedSelected;
        // Counted over all rows, so that a focus mark left behind on an old row is noticed as
        // well.
        int flaggedFocus = 0;
        for (int row = 0; row < list->GetRowCount(); ++row) {
            if (list->GetRow(row).state & GLC_STATE_SELECTED)
                flaggedSelected.push_back(row);
            flaggedFocus += (list->GetRow(row).state & GLC_STATE_FOCUSED) ? 1 : 0;
        }
        EXPECT_EQ(flaggedSelected, expected) << "the rows drawn selected are the selection";
        EXPECT_EQ(flaggedFocus, 1) << "one row is drawn focused";
        if (!removed) {
            EXPECT_EQ(list->GetFocusRow(), RowNamed(focusName));
        }
        EXPECT_TRUE(list->GetRow(list->GetFocusRow()).state & GLC_STATE_FOCUSED);
    }
}

// The worker sends up to 2000 notifications while the window is destroyed on this thread. The test
// has no result to compare; it passes if the run gets through.
TEST_F(OnlineFileListCtrlTest, AListClosedWhileAWorkerNotifiesGetsNothingAndItsPostsAreFreed)
{
    Fill({u"a.jpg"});
    std::atomic<bool> started{false};
    model.FromWorker([this, &started](COnlineChangeNotifier& notifier) {
        for (int i = 0; i < 2000; ++i) {
            notifier.NotifyChildrenAdded(folder, {folder}, 1, 0);
            // Set after the first notification, so the window is closed when reporting has really
            // begun.
            started = true;
        }
    });
    ASSERT_TRUE(orquil::test::WaitUntil([&] { return started.load(); }));
    // The window and its controller go while the worker still reports: the queue frees what was
    // posted, and nothing reaches the destroyed window (ASan and TSan watch).
    pair = {};
    // started lives on this function's stack and the worker writes to it, so the worker has to end
    // before the test returns.
    model.JoinWorkers();
    QCoreApplication::processEvents();
    SUCCEED();
}

/// Pictures by entry path: red for folders (their composed preview), dark blue for files.
class SolidThumbnails : public IOnlineThumbnailCache {
public:
    // Answers any box with a picture of exactly that size, so the cells have nothing to scale and
    // a pixel keeps its pure colour.
    bool GetFittedThumbnail(const DirEntryRefCountPtr& entry, QSize box, QImage& out, bool) override
    {
        out = QImage(box, QImage::Format_RGB32);
        out.fill(entry->IsFolder(0) ? QColor(255, 0, 0) : QColor(0, 0, 128));
        return true;
    }
    void RemoveEntry(const DirEntryRefCountPtr&) override {}
};

// Compares the three colour channels one by one; each may differ by the tolerance, and alpha is
// ignored. It joins Qt's pixel type with the colour type of the window side.
bool Near(QRgb pixel, COLORREF colour, int tolerance)
{
    return std::abs(qRed(pixel) - int(GetRValue(colour))) <= tolerance &&
           std::abs(qGreen(pixel) - int(GetGValue(colour))) <= tolerance &&
           std::abs(qBlue(pixel) - int(GetBValue(colour))) <= tolerance;
}

// Paints single cells outside the list window and reads pixels at known places: the middle of the
// picture, a spot in the label band, and the slot for the busy icon.
TEST_F(OnlineFileListCtrlTest, CellsShowTheirPicturesFolderArtAndStateOverlays)
{
    SolidThumbnails cache;
    model.GetDataTree().SetThumbnailCache(&cache);
    const auto nodes = Fill({u"Album", u"a.jpg"});
    ofl::ThumbnailViewMode* mode = list->GetThumbnailMode();
    const ofl::ThumbnailCellGeometry& g = mode->GetGeometry();
    IOnlineFileListItem* folderItem = list->RowToItem(RowNamed(u"Album"));
    IOnlineFileListItem* fileItem = list->RowToItem(RowNamed(u"a.jpg"));
    // Draws one cell at the origin of an image of the cell's size. The black ground makes places
    // that were not painted stand out.
    auto paint = [&](IOnlineFileListItem* item, unsigned state) {
        QImage image(g.Cell.cx, g.Cell.cy, QImage::Format_ARGB32_Premultiplied);
        image.fill(Qt::black);
        QPainter painter(&image);
        mode->DrawCell(painter, item, RECT{0, 0, g.Cell.cx, g.Cell.cy}, state, item->GetDisplayName());
        return image;
    };
    const QPoint pictureCentre((g.Picture.left + g.Picture.right) / 2, (g.Picture.top + g.Picture.bottom) / 2);
    const QPoint backgroundSpot(6, g.Label.top + 2);

    // A file: its picture fills the picture area; the background follows the state.
    QImage file = paint(fileItem, 0);
    EXPECT_EQ(file.pixel(pictureCentre), qRgb(0, 0, 128));
    // The background takes one of three scheme colours: 238 at rest, 243 when selected while the
    // list lacks the focus, and 242 when selected with it.
    EXPECT_TRUE(Near(file.pixel(backgroundSpot), GetSchemeColor(238), 12));
    file = paint(fileItem, kRowSelected);
    EXPECT_TRUE(Near(file.pixel(backgroundSpot), GetSchemeColor(243), 12));
    file = paint(fileItem, kRowSelected | kRowListFocused);
    EXPECT_TRUE(Near(file.pixel(backgroundSpot), GetSchemeColor(242), 12));

    // A folder: the folder art with its cached preview on the paper in the middle.
    const QImage folderCell = paint(folderItem, kRowFolder);
    // Looks for one pure red pixel anywhere in the picture area, so the test does not fix where on
    // the folder art the preview lies.
    bool previewShown = false;
    for (int y = g.Picture.top; y < g.Picture.bottom && !previewShown; ++y) {
        for (int x = g.Picture.left; x < g.Picture.right && !previewShown; ++x)
            previewShown = folderCell.pixel(x, y) == qRgb(255, 0, 0);
    }
    EXPECT_TRUE(previewShown);
    EXPECT_NE(folderCell.pixel(pictureCentre), file.pixel(pictureCentre));

    // A busy item shows the bundle's busy icon, half transparent until the item is selected.
    const RECT& box = g.Box;
    // The margin is half of what a fifth of the box leaves beside a 16 pixel icon, and at least 0.
    // For a box 112 wide: 112 / 5 = 22, less 16 is 6, half of it 3, so the icon starts 3 + 2 = 5
    // pixels from the left edge.
    const int e = std::max(0, int((box.right - box.left) / 5 - 16) / 2);
    const QRect busySlot(box.left + e + 2, box.bottom - 19, 16, 16);
    // The icon laid over the cell at rest, at the given opacity, as the cell should show it.
    const auto over = [](const QImage& rest, QRect slot, UINT icon, qreal opacity) {
        QImage expected = rest;
        QPainter painter(&expected);
        painter.setOpacity(opacity);
        painter.drawImage(slot.topLeft(), orquil::controls::LoadBundleIcon(icon, 16, 16));
        painter.end();
        return expected.copy(slot);
    };
    const struct {
        const char* what;
        int busyKind;
        UINT icon;
    } busyCases[] = {{"a request on the item", 3, 21812}, {"a request below it", 2, 21811}};
    // Taken while the item is idle; these are the grounds on which the expected busy icons are
    // laid.
    const QImage restSelected = paint(fileItem, kRowSelected);
    const QImage restPlain = paint(fileItem, 0);
    for (const auto& c : busyCases) {
        SCOPED_TRACE(c.what);
        ASSERT_FALSE(orquil::controls::LoadBundleIcon(c.icon, 16, 16).isNull());
        nodes[1]->BusyKind = c.busyKind;
        EXPECT_EQ(paint(fileItem, kRowSelected).copy(busySlot), over(restSelected, busySlot, c.icon, 1.0));
        EXPECT_EQ(paint(fileItem, 0).copy(busySlot), over(restPlain, busySlot, c.icon, 150.0 / 255.0));
        // Shows that the icon changes the pixels at all. Without this, an invisible icon would
        // satisfy the comparisons above.
        EXPECT_NE(paint(fileItem, 0).copy(busySlot), restPlain.copy(busySlot));
    }
    nodes[1]->BusyKind = 0;

    // A file the service has no picture of yet shows the bundle's page icon near the centre: its
    // opaque pixels are shown as they are.
    {
        OnlineItemContext context;
        context.Model = &model;
        // A null image makes the item answer as one that has no picture yet.
        GivenPictureItem waiting(&context, nodes[1], QImage());
        const QImage page = orquil::controls::LoadBundleIcon(21929, 32, 32).convertToFormat(QImage::Format_ARGB32);
        ASSERT_FALSE(page.isNull());
        // The 32 by 32 icon starts 14 pixels left of the centre and 16 above it, so it sits two
        // pixels to the right of the exact middle.
        const QImage shown = paint(&waiting, 0).copy(pictureCentre.x() - 14, pictureCentre.y() - 16, 32, 32);
        int opaque = 0, same = 0;
        for (int y = 0; y < page.height(); ++y) {
            for (int x = 0; x < page.width(); ++x) {
                // Pixels that are partly transparent mix with the background and cannot be
                // compared with the icon directly.
                if (qAlpha(page.pixel(x, y)) != 255)
                    continue;
                ++opaque;
                same += shown.pixel(x, y) == page.pixel(x, y) ? 1 : 0;
            }
        }
        // Keeps an empty or nearly empty icon from passing, since zero equal pixels out of zero
        // would also match.
        EXPECT_GT(opaque, 200);
        EXPECT_EQ(same, opaque);
    }

    // With a display gamma above 1 the picture is drawn brighter; the cached one stays.
    {
        auto ref = options->GetDisplayOptions();
        auto guard = ref.GetGuard();
        guard.Lock()->UseGamma = 1;
        guard.Lock()->GammaVal = 2.0;
    }
    nodes[1]->BusyKind = 0;
    // The changed options take effect in the view modes through this call, after the guard above
    // has been given back.
    list->ApplyViewOptions();
    const QImage bright = paint(fileItem, 0);
    const QRgb pixel = bright.pixel(pictureCentre);
    // With the usual curve, 255 * (128 / 255) ^ (1 / 2), the blue value 128 becomes about 181,
    // well above the bound. Red is 0 and stays 0.
    EXPECT_GT(qBlue(pixel), 170);
    EXPECT_EQ(qRed(pixel), 0);
    QImage cached;
    ASSERT_TRUE(fileItem->GetThumbnail(QSize(10, 10), cached));
    EXPECT_EQ(cached.pixel(0, 0), qRgb(0, 0, 128));
    // The cache is a local of this test, while the window lives on until TearDown, so the tree
    // must let go of the pointer first.
    model.GetDataTree().SetThumbnailCache(nullptr);
}

// The service's developed and edited marks show as the browser's icons where their switches are
// on; with every overlay switch off nothing is drawn on the picture, not even a busy badge.
TEST_F(OnlineFileListCtrlTest, DevelopedAndEditedIconsAndEveryOverlayFollowTheirSwitches)
{
    SolidThumbnails cache;
    model.GetDataTree().SetThumbnailCache(&cache);
    const auto nodes = Fill({u"a.jpg"});
    // The marks are set on the online entry itself, so the item has to pick them up from there and
    // not from the list.
    auto* entry = dynamic_cast<COnlineEntry*>(nodes[0]->Entry.GetEntryOrNull());
    ASSERT_TRUE(entry);
    ofl::ThumbnailViewMode* mode = list->GetThumbnailMode();
    IOnlineFileListItem* item = list->RowToItem(0);
    // The guard lives in the inner block, so the options are free again when the list takes the
    // new switches over.
    const auto setOverlays = [&](std::initializer_list<std::pair<int, BOOL>> switches) {
        {
            auto ref = options->GetThumbnailOptions();
            auto guard = ref.GetGuard();
            for (const auto& [index, on] : switches)
                guard.Lock()->SetOverlay(index, on);
        }
        list->ApplyViewOptions();
    };
    const auto paint = [&] {
        const ofl::ThumbnailCellGeometry& g = mode->GetGeometry();
        QImage image(g.Cell.cx, g.Cell.cy, QImage::Format_ARGB32_Premultiplied);
        image.fill(Qt::black);
        QPainter painter(&image);
        mode->DrawCell(painter, item, RECT{0, 0, g.Cell.cx, g.Cell.cy}, 0, item->GetDisplayName());
        return image;
    };
    // Places the icon slots as for the busy icon above. For a box 112 wide the margin is 3 and the
    // first slot starts at 5; the step is (112 - 3 - 5 - 21) / 3 = 27, so slots 1 and 2 start at
    // 32 and 59.
    const auto slot = [&](int which) {
        const RECT& box = mode->GetGeometry().Box;
        const int e = std::max(0, int((box.right - box.left) / 5 - 16) / 2);
        const int x0 = box.left + e + 2;
        const int s = (box.right - e - x0 - 21) / 3;
        return QRect(x0 + which * s, box.bottom - 19, 16, 16);
    };
    const auto marks = [&](bool developed, bool edited) {
        OnlineEntryFigures figures;
        figures.developed = developed;
        figures.edited = edited;
        entry->SetKnownFigures(figures);
    };
    constexpr int kDeveloped = 11, kEdited = 12;
    ASSERT_FALSE(orquil::controls::LoadBundleIcon(22021, 16, 16).isNull());

    marks(false, false);
    const QImage plain = paint();
    marks(true, true);
    EXPECT_TRUE(item->IsDeveloped());
    EXPECT_TRUE(item->IsEdited());
    const QImage both = paint();
    EXPECT_NE(both.copy(slot(1)), plain.copy(slot(1))) << "the developed icon";
    EXPECT_NE(both.copy(slot(2)), plain.copy(slot(2))) << "the edited icon";

    // Turning one switch off must clear its own slot and leave the other icon as it was.
    setOverlays({{kDeveloped, FALSE}});
    const QImage editedOnly = paint();
    EXPECT_EQ(editedOnly.copy(slot(1)), plain.copy(slot(1)));
    EXPECT_EQ(editedOnly.copy(slot(2)), both.copy(slot(2)));

    // Every switch off: a busy, developed, edited file looks like one at rest.
    setOverlays({{kDeveloped, TRUE}});
    {
        auto ref = options->GetThumbnailOptions();
        auto guard = ref.GetGuard();
        for (int i = 0; i < CThumbnailOptions::kOverlayCount; ++i)
            guard.Lock()->SetOverlay(i, FALSE);
    }
    list->ApplyViewOptions();
    marks(false, false);
    nodes[0]->BusyKind = 0;
    // The reference picture: all switches off and no mark set. The marked and busy cell must equal
    // it in the whole cell, not just in the slots.
    const QImage restingOff = paint();
    marks(true, true);
    // Busy below (kind 2): its badge, and no dimming of the picture.
    nodes[0]->BusyKind = 2;
    ASSERT_NE(item->GetBusyState(), kItemIdle);
    EXPECT_EQ(paint(), restingOff);
    nodes[0]->BusyKind = 0;
    model.GetDataTree().SetThumbnailCache(nullptr);
}

/// A picture of a colour with rows of others, so that a row copied from the wrong place shows.
QImage StripedPicture(QSize size, QImage::Format format, int alpha)
{
    // Every third row gets its own green value, 10 for row 0, 13 for row 3, 16 for row 6, so a
    // picture shifted by a row or copied from a wrong row no longer matches.
    QImage made(size, format);
    made.fill(QColor(40, 90, 200, alpha));
    QPainter lines(&made);
    for (int y = 0; y < size.height(); y += 3)
        lines.fillRect(0, y, size.width(), 1, QColor(230, 10 + y % 200, 60, alpha));
    return made;
}

/// The painted pixels as a digest: rows of their visible width only, whatever the stride.
std::string PixelDigest(const QImage& image)
{
    // The bytes hashed per row are width * depth / 8, so 640 pixels of 32 bits give 2560. Padding
    // at the end of a row is left out, because its content is not defined.
    QCryptographicHash digest(QCryptographicHash::Md5);
    const qsizetype row = qsizetype(image.width()) * image.depth() / 8;
    for (int y = 0; y < image.height(); ++y)
        digest.addData(QByteArrayView(reinterpret_cast<const char*>(image.constScanLine(y)), row));
    return digest.result().toHex().toStdString();
}

// What the list shows, pinned: the whole window in both modes with plain, selected, focused, hot,
// busy and drop-target rows, and single cells over a table of states and pictures, each painted
// into an image and held against the digest of the pixels they have always given.
TEST_F(OnlineFileListCtrlTest, ThePaintedListKeepsItsPixels)
{
    SolidThumbnails cache;
    model.GetDataTree().SetThumbnailCache(&cache);
    const auto nodes = Fill({u"Album", u"Beach", u"a.jpg", u"b.jpg", u"busy.jpg", u"c.jpg",
                             u"a rather long name for one picture of the summer.jpg", u"d.jpg"});
    nodes[4]->BusyKind = 3;
    nodes[1]->BusyKind = 1;
    // Puts the list into one fixed state that has a selected, focused, hot and drop-target row at
    // once. It is repeated after each change of mode so that the pictures are comparable.
    auto setUp = [&] {
        list->ClearSelection();
        list->SelectItem(RowNamed(u"b.jpg"));
        list->SelectItem(RowNamed(u"Beach"));
        list->SetFocusItem(RowNamed(u"c.jpg"));
        list->SetHotItem(RowNamed(u"d.jpg"));
        list->SetDropHighlightItem(RowNamed(u"Album"));
        QCoreApplication::processEvents();
    };
    struct WindowCase {
        const char* what;
        int mode;
        const char* digest;
    };
    // The digests are exact: one pixel that differs anywhere in the window gives another value, so
    // an intended change of the drawing needs new digests.
    const WindowCase windows[] = {
        {"thumbnails", 0, "b36c5511a2dcc95230677fdb902238d6"},
        {"details", 1, "0d1895dfb8009e3d2ea943ae920b9a44"},
    };
    for (const WindowCase& c : windows) {
        SCOPED_TRACE(c.what);
        controller->SetViewMode(c.mode);
        setUp();
        const QImage shot = list->grab().toImage().convertToFormat(QImage::Format_RGB32);
        // Twice, so that a kept buffer or cache gives what a fresh one did.
        const QImage again = list->grab().toImage().convertToFormat(QImage::Format_RGB32);
        EXPECT_EQ(PixelDigest(shot), c.digest);
        EXPECT_EQ(PixelDigest(again), c.digest);
    }
    // Back from details, whose rows left their own pixels in the kept buffer; and with a row
    // fewer, whose place shows the background again.
    controller->SetViewMode(0);
    setUp();
    EXPECT_EQ(PixelDigest(list->grab().toImage().convertToFormat(QImage::Format_RGB32)), windows[0].digest);
    // Removes d.jpg, the last of the eight rows, so that its cell becomes empty ground.
    model.FromWorker([this, node = nodes[7]](COnlineChangeNotifier& notifier) {
        notifier.NotifyChildrenRemoved(folder, {node}, 0);
    });
    model.JoinWorkers();
    ASSERT_TRUE(PumpUntil([&] { return list->GetRowCount() == 7; }));
    const QImage fewer = list->grab().toImage().convertToFormat(QImage::Format_RGB32);
    // The removed cell sat right of the focused one: its place shows nothing but the background.
    RECT focused;
    ASSERT_TRUE(list->GetItemRect(RowNamed(u"c.jpg"), &focused, TRUE));
    const COLORREF background = list->GetBkColor();
    const QRgb plain = qRgb(GetRValue(background), GetGValue(background), GetBValue(background));
    bool onlyBackground = true;
    // Checks an area as wide as one cell, directly to the right of the focused one.
    for (int y = focused.top; y < focused.bottom; ++y)
        for (int x = focused.right; x < focused.right + (focused.right - focused.left); ++x)
            onlyBackground = onlyBackground && fewer.pixel(x, y) == plain;
    EXPECT_TRUE(onlyBackground);
    // The focused cell itself must not be blank; otherwise a list that painted nothing at all
    // would pass the check before it.
    EXPECT_NE(fewer.pixel(focused.left + 10, focused.top + 10), plain);

    controller->SetViewMode(0);
    ofl::ThumbnailViewMode* mode = list->GetThumbnailMode();
    const ofl::ThumbnailCellGeometry& g = mode->GetGeometry();
    // A picture of exactly this size can be drawn without scaling. Half of it is used below to
    // force the scaled path.
    const QSize fits(g.Picture.right - g.Picture.left, g.Picture.bottom - g.Picture.top);
    const auto picture = StripedPicture;
    struct CellCase {
        const char* what;
        QImage picture;
        QImage::Format target;
        const char* digest;
    };
    const CellCase cells[] = {
        {"opaque, premultiplied target", picture(fits, QImage::Format_ARGB32_Premultiplied, 255),
         QImage::Format_ARGB32_Premultiplied, "a8c4f2cf14cfa2316bc01cd2d41187df"},
        {"opaque, plain target", picture(fits, QImage::Format_RGB32, 255), QImage::Format_RGB32, "f6c116a43781156fa703ca98fd4d7d7d"},
        {"half transparent", picture(fits, QImage::Format_ARGB32_Premultiplied, 128),
         QImage::Format_ARGB32_Premultiplied, "2c4579e68a3314923309692faaee012e"},
        {"smaller, so scaled", picture(fits / 2, QImage::Format_ARGB32_Premultiplied, 255),
         QImage::Format_ARGB32_Premultiplied, "ae00eb227fd3b6def989c5e7616ff181"},
        {"no picture", QImage(), QImage::Format_ARGB32_Premultiplied, "eaffc895a13532228c3f95812e562582"},
    };
    const unsigned states[] = {0,
                               kRowSelected,
                               kRowSelected | kRowListFocused,
                               kRowFocused | kRowListFocused,
                               kRowSelected | kRowFocused | kRowListFocused,
                               kRowDropTarget};
    OnlineItemContext context;
    context.Model = &model;
    for (const CellCase& c : cells) {
        SCOPED_TRACE(c.what);
        // One strip: every state for a file, a busy file and a folder, side by side off the origin.
        const int across = static_cast<int>(std::size(states));
        // Cells stand 3 pixels apart and 5 from the edge, so column i starts at 5 + i * (cell
        // width + 3). A cell that paints outside its rectangle shows in the black gaps and changes
        // the digest.
        QImage strip(across * (g.Cell.cx + 3) + 5, 3 * (g.Cell.cy + 3) + 5, c.target);
        strip.fill(Qt::black);
        {
            QPainter painter(&strip);
            // The three lines of the strip: a.jpg, the busy busy.jpg, and the folder Album.
            const OnlineNodePtr shown[] = {nodes[2], nodes[4], nodes[0]};
            for (int line = 0; line < 3; ++line) {
                GivenPictureItem item(&context, shown[line], c.picture);
                const unsigned folder = item.IsFolder() ? kRowFolder : 0u;
                for (int i = 0; i < across; ++i) {
                    const int x = 5 + i * (g.Cell.cx + 3), y = 5 + line * (g.Cell.cy + 3);
                    mode->DrawCell(painter, &item, RECT{x, y, x + g.Cell.cx, y + g.Cell.cy}, states[i] | folder,
                                   item.GetDisplayName());
                }
            }
        }
        EXPECT_EQ(PixelDigest(strip), c.digest);
    }
    model.GetDataTree().SetThumbnailCache(nullptr);
}

// A cell painted into an image copies its label band (frame and label made once per name and
// state); on any other device the label is drawn as it always was. Both give the very same pixels.
TEST_F(OnlineFileListCtrlTest, KeptLabelBandsPaintTheSamePixelsAsDrawnLabels)
{
    SolidThumbnails cache;
    model.GetDataTree().SetThumbnailCache(&cache);
    Fill({u"Album", u"a.jpg", u"a rather long name that the label has to cut short.jpg"});
    ofl::ThumbnailViewMode* mode = list->GetThumbnailMode();
    const ofl::ThumbnailCellGeometry& g = mode->GetGeometry();
    // Without room below the box there would be no label band to compare.
    ASSERT_GT(g.Cell.cy, g.Box.bottom);
    const QRect cell(3, 5, g.Cell.cx, g.Cell.cy); // off the origin, as in the list
    // A pixmap is no image: on it the label is drawn; filled transparent first it keeps an alpha
    // channel, as an image of the premultiplied format does.
    auto drawn = [&](IOnlineFileListItem* item, unsigned state, QImage::Format format) {
        QPixmap pixmap(cell.right() + 4, cell.bottom() + 4);
        pixmap.fill(format == QImage::Format_RGB32 ? QColor(Qt::black) : QColor(Qt::transparent));
        {
            QPainter painter(&pixmap);
            if (format != QImage::Format_RGB32)
                painter.fillRect(pixmap.rect(), Qt::black);
            // QRect::right() and bottom() name the last pixel inside, while a RECT ends one past
            // it, hence the + 1.
            mode->DrawCell(painter, item, RECT{cell.left(), cell.top(), cell.right() + 1, cell.bottom() + 1}, state,
                           item->GetDisplayName());
        }
        return pixmap.toImage();
    };
    // Paints the same cell at the same place into an image, the route that copies the kept label
    // band.
    auto copied = [&](IOnlineFileListItem* item, unsigned state, QImage::Format format) {
        QImage image(cell.right() + 4, cell.bottom() + 4, format);
        image.fill(Qt::black);
        QPainter painter(&image);
        mode->DrawCell(painter, item, RECT{cell.left(), cell.top(), cell.right() + 1, cell.bottom() + 1}, state,
                       item->GetDisplayName());
        return image;
    };
    const unsigned states[] = {0, kRowSelected, kRowSelected | kRowListFocused, kRowFocused | kRowListFocused,
                               kRowDropTarget};
    for (const QImage::Format format : {QImage::Format_RGB32, QImage::Format_ARGB32_Premultiplied}) {
        for (int pass = 0; pass < 2; ++pass) { // the second pass copies the kept bands
            for (const char16_t* name :
                 {u"Album", u"a.jpg", u"a rather long name that the label has to cut short.jpg"}) {
                IOnlineFileListItem* item = list->RowToItem(RowNamed(name));
                ASSERT_NE(item, nullptr);
                const unsigned folder = item->IsFolder() ? kRowFolder : 0u;
                for (const unsigned state : states) {
                    SCOPED_TRACE(QString::fromStdU16String(name).toStdString() + " state " +
                                 std::to_string(state) + " pass " + std::to_string(pass) + " format " +
                                 std::to_string(format));
                    const QImage expected = drawn(item, state | folder, format);
                    // Comparing images of different formats would say nothing about the drawing,
                    // so the pixmap has to come back in the format of the image.
                    ASSERT_EQ(expected.format(), format);
                    EXPECT_TRUE(copied(item, state | folder, format) == expected);
                }
            }
        }
    }
    // The label is there at all: the band differs from an empty one where the text runs.
    IOnlineFileListItem* file = list->RowToItem(RowNamed(u"a.jpg"));
    const QImage plain = copied(file, 0, QImage::Format_RGB32);
    const QRect label(cell.left() + g.Label.left, cell.top() + g.Label.top, g.Label.right - g.Label.left,
                      g.Label.bottom - g.Label.top);
    // A flat band would give just a few colours. More than four means that text with its softened
    // edges was drawn.
    std::set<QRgb> colours;
    for (int y = label.top(); y <= label.bottom(); ++y)
        for (int x = label.left(); x <= label.right(); ++x)
            colours.insert(plain.pixel(x, y));
    EXPECT_GT(colours.size(), 4u);
    model.GetDataTree().SetThumbnailCache(nullptr);
}

// A file's cell can be written directly into the memory of an image. The results are compared with
// a pixmap, where the painter does the drawing, over pictures, places, clips, states and both
// image formats.
TEST_F(OnlineFileListCtrlTest, FileCellsWrittenStraightIntoTheImagePaintTheSamePixelsAsDrawnOnes)
{
    // A short name keeps its label within the middle columns, a long one is cut to the band's width.
    const auto nodes = Fill({u"a.jpg", u"busy.jpg", u"a rather long name for one picture of the summer.jpg"});
    nodes[1]->BusyKind = 3;
    ofl::ThumbnailViewMode* mode = list->GetThumbnailMode();
    const ofl::ThumbnailCellGeometry& g = mode->GetGeometry();
    const QSize fits(g.Picture.right - g.Picture.left, g.Picture.bottom - g.Picture.top);
    ASSERT_FALSE(fits.isEmpty());
    const auto picture = StripedPicture;
    struct PictureCase {
        const char* what;
        QImage picture;
    };
    // Pictures that differ in alpha, size and format, so that those which cannot be copied as they
    // are go through the comparison too.
    const PictureCase pictures[] = {
        {"opaque premultiplied", picture(fits, QImage::Format_ARGB32_Premultiplied, 255)},
        {"no alpha channel", picture(fits, QImage::Format_RGB32, 255)},
        {"half transparent", picture(fits, QImage::Format_ARGB32_Premultiplied, 128)},
        {"smaller, so scaled", picture(fits / 2, QImage::Format_ARGB32_Premultiplied, 255)},
        {"another format", picture(fits, QImage::Format_RGB888, 255)},
    };
    // Off the origin, over the image's edges on each side, with and without a clip.
    struct Placement {
        const char* what;
        QPoint at;
        bool clipped;
    };
    // The canvas is 10 pixels wider and 12 higher than the cell. At 3, 5 the cell lies wholly
    // inside; at 20, 30 it sticks out by 10 on the right and 18 at the bottom, where a copy has to
    // stop at the edge.
    const Placement placements[] = {
        {"inside", {3, 5}, false},
        {"over the right and bottom edges", {20, 30}, false},
        {"over the left and top edges", {-15, -40}, false},
        {"far over the left edge, part of the label off", {-70, 5}, false},
        {"half over the right edge, part of the label off", {60, -5}, false},
        {"clipped", {3, 5}, true},
    };
    const QSize canvas(g.Cell.cx + 10, g.Cell.cy + 12);
    // Used for both targets, so they get the same clip, place and state. The clip covers half the
    // cell's width, starting 7 pixels in and 9 down.
    auto paint = [&](QPainter& painter, IOnlineFileListItem* item, QPoint at, bool clipped, unsigned state) {
        if (clipped)
            painter.setClipRect(QRect(at + QPoint(7, 9), QSize(g.Cell.cx / 2, g.Cell.cy)));
        mode->DrawCell(painter, item, RECT{at.x(), at.y(), at.x() + g.Cell.cx, at.y() + g.Cell.cy}, state,
                       item->GetDisplayName());
    };
    OnlineItemContext context;
    context.Model = &model;
    const unsigned states[] = {0, kRowSelected, kRowSelected | kRowListFocused, kRowFocused | kRowListFocused,
                               kRowDropTarget};
    for (const QImage::Format format : {QImage::Format_RGB32, QImage::Format_ARGB32_Premultiplied}) {
        for (const PictureCase& shown : pictures) {
            for (const OnlineNodePtr& node : nodes) {
                GivenPictureItem item(&context, node, shown.picture);
                for (const Placement& place : placements) {
                    for (const unsigned state : states) {
                        SCOPED_TRACE(std::string(shown.what) + ", " + place.what + ", busy " +
                                     std::to_string(node->BusyKind) + ", state " + std::to_string(state) +
                                     ", format " + std::to_string(format));
                        // On a pixmap every part is drawn, never copied.
                        QPixmap pixmap(canvas);
                        pixmap.fill(format == QImage::Format_RGB32 ? QColor(Qt::black) : QColor(Qt::transparent));
                        {
                            QPainter painter(&pixmap);
                            if (format != QImage::Format_RGB32)
                                painter.fillRect(pixmap.rect(), Qt::black);
                            paint(painter, &item, place.at, place.clipped, state);
                        }
                        QImage copied(canvas, format);
                        copied.fill(Qt::black);
                        {
                            QPainter painter(&copied);
                            paint(painter, &item, place.at, place.clipped, state);
                        }
                        const QImage expected = pixmap.toImage();
                        ASSERT_EQ(expected.format(), format);
                        EXPECT_TRUE(copied == expected);
                    }
                }
            }
        }
    }
    // Another colour scheme paints the kept frames and bands again in its colours.
    const int scheme = GetColorScheme();
    const int other = scheme == 0 ? 1 : 0;
    // The two schemes must differ in the colour that is checked, or a frame kept from the old
    // scheme would go unnoticed.
    ASSERT_NE(GetSchemeColorOf(scheme, 238), GetSchemeColorOf(other, 238));
    const QPoint backgroundSpot(6, g.Label.top + 2);
    // The scheme that was in use comes last, so the loop also puts it back; the ASSERT after the
    // loop confirms this.
    for (const int shown : {other, scheme}) {
        SCOPED_TRACE("scheme " + std::to_string(shown));
        SetColorScheme(shown);
        GivenPictureItem item(&context, nodes[0], pictures[0].picture);
        QImage copied(canvas, QImage::Format_ARGB32_Premultiplied);
        copied.fill(Qt::black);
        QPainter painter(&copied);
        paint(painter, &item, QPoint(0, 0), false, 0);
        EXPECT_TRUE(Near(copied.pixel(backgroundSpot), GetSchemeColorOf(shown, 238), 12));
    }
    ASSERT_EQ(GetColorScheme(), scheme);

    // The picture is there at all, row for row (centred, so perhaps a row lower).
    GivenPictureItem item(&context, nodes[0], pictures[0].picture);
    QImage copied(canvas, QImage::Format_ARGB32_Premultiplied);
    {
        QPainter painter(&copied);
        paint(painter, &item, QPoint(0, 0), false, 0);
    }
    const int column = fits.width() / 2;
    // Compares one column in the middle of the picture with its source, shifted down by the given
    // number of rows. The stripes make a wrong shift fail.
    auto rowsMatch = [&](int below) {
        for (int y = 0; y < fits.height(); ++y)
            if (copied.pixel(g.Picture.left + column, g.Picture.top + below + y) !=
                pictures[0].picture.pixel(column, y))
                return false;
        return true;
    };
    EXPECT_TRUE(rowsMatch(0) || rowsMatch(1));
}

// The cells' row copies write exactly the bytes asked for, whole rows and rows in three pieces,
// at any length and alignment, and nothing beside them.
TEST(OnlineCellRowCopy, CopiesEveryLengthAndAlignmentExactly)
{
    // The row strides differ between the three buffers, so a mix-up of strides shows from the
    // second row on. Each is longer than the longest copy plus its shift: 13 + 600 bytes fit in
    // 650, and 6 + 654 in 700.
    constexpr qsizetype kBackStride = 700, kInStride = 650, kOutStride = 1400;
    constexpr int kRows = 3;
    // The two sources are filled with different patterns, so a byte taken from the wrong buffer or
    // the wrong offset is recognised in nearly any place.
    std::vector<uchar> back(kBackStride * kRows), in(kInStride * kRows), out(kOutStride * kRows);
    for (std::size_t i = 0; i < back.size(); ++i)
        back[i] = static_cast<uchar>(i * 37 + 11);
    for (std::size_t i = 0; i < in.size(); ++i)
        in[i] = static_cast<uchar>(i * 53 + 200);
    struct Pieces {
        std::size_t left, shown, right;
    };
    std::vector<Pieces> cases;
    // First whole rows with no middle piece, for each length from 0 to 640 bytes.
    for (std::size_t bytes = 0; bytes <= 640; ++bytes)
        cases.push_back({bytes, 0, 0});
    // Then rows in three pieces. The middle lengths lie on and next to 32 and 128, where a copy in
    // blocks changes its path, and the two sides differ in length so that they cannot be confused.
    for (std::size_t shown : {1u, 4u, 31u, 32u, 33u, 127u, 128u, 129u, 400u, 600u})
        for (std::size_t side : {0u, 4u, 8u, 12u, 16u, 24u, 32u})
            cases.push_back({side, shown, side / 2});
    for (const Pieces& c : cases) {
        // The shifts move the start addresses off their alignment, by an odd number too, and the
        // flag selects between the two ways of copying; both have to give the same bytes.
        for (const auto& [shift, vectors] : {std::pair{0u, true}, {1u, true}, {13u, true}, {0u, false}, {13u, false}}) {
            // A fixed value in the whole output, so that a byte written before, after or between
            // the rows is found.
            std::fill(out.begin(), out.end(), uchar(0xA5));
            ofl::CopyCellRows({out.data() + 8 + shift, kOutStride, back.data() + shift / 2, kBackStride,
                               in.data() + shift, kInStride, kRows, c.left, c.shown, c.right},
                              vectors);
            bool exact = true;
            for (int row = 0; row < kRows; ++row) {
                for (qsizetype x = 0; x < kOutStride; ++x) {
                    const qsizetype at = x - 8 - qsizetype(shift);
                    // Bytes outside the three pieces keep the fill value. With left 4, shown 31
                    // and right 2, bytes 0 to 3 come from the back row, 4 to 34 from the picture
                    // row's bytes 0 to 30, and 35 and 36 from the back row again at their own
                    // offsets, not directly after the left piece.
                    uchar expected = 0xA5;
                    if (at >= 0 && std::size_t(at) < c.left)
                        expected = back[row * kBackStride + shift / 2 + at];
                    else if (c.shown && at >= 0 && std::size_t(at) < c.left + c.shown)
                        expected = in[row * kInStride + shift + at - c.left];
                    else if (c.shown && at >= 0 && std::size_t(at) < c.left + c.shown + c.right)
                        expected = back[row * kBackStride + shift / 2 + at];
                    // Gathered into one flag and asserted once for each copy, since 4200 bytes are
                    // compared every time.
                    exact = exact && out[row * kOutStride + x] == expected;
                }
            }
            ASSERT_TRUE(exact) << c.left << " + " << c.shown << " + " << c.right << " bytes, shifted by " << shift
                               << (vectors ? "" : ", plain");
        }
    }
}

// Browsing starts a wait of 100 ms before the busy indicator may show. Rows that arrive sooner
// cancel it, so a quick answer causes no flicker.
TEST_F(OnlineFileListCtrlTest, TheBusyTextWaitsAndEnterOpensTheSelection)
{
    orquil::window::HoldTimers(true);
    model.BrowseFolder(folder, true, false, true);
    ASSERT_TRUE(PumpUntil([&] { return orquil::window::GetTimerPeriod(list->GetSafeHwnd(), kBusyShowTimer) == 100u; }));
    EXPECT_FALSE(list->IsBusyShown());
    // Rows within the wait: the indicator never shows.
    const std::vector<OnlineNodePtr> nodes{model.AddFolder(folder, u"Sub"), model.AddFolder(folder, u"a.jpg", false),
                                           model.AddFolder(folder, u"b.jpg", false)};
    // Announced from the test's own thread this time, so no worker has to be joined; the rows
    // still arrive through the event loop.
    model.GetNotifier().NotifyChildrenAdded(folder, nodes, 1, 0);
    ASSERT_TRUE(PumpUntil([&] { return list->GetRowCount() == 3; }));
    EXPECT_EQ(orquil::window::GetTimerPeriod(list->GetSafeHwnd(), kBusyShowTimer), 0u);
    EXPECT_FALSE(list->IsBusyShown());

    // An empty folder shows the indicator with the loading text once the wait ends.
    const OnlineNodePtr empty = model.AddFolder(folder, u"Empty");
    model.BrowseFolder(empty, true, false, true);
    ASSERT_TRUE(PumpUntil([&] { return orquil::window::GetTimerPeriod(list->GetSafeHwnd(), kBusyShowTimer) == 100u; }));
    // The wait is ended by hand, and the indicator comes up with text 21776 while the folder still
    // has no answer.
    orquil::window::FireTimer(list->GetSafeHwnd(), kBusyShowTimer);
    EXPECT_TRUE(list->IsBusyShown());
    EXPECT_EQ(list->GetShownText(), orquil::lang::LoadString(21776));
    // It is the file lists' snake bar in their colours, its left edge 50 pixels left of the centre
    // and its top at the middle, and timer 2 moves it on.
    {
        const QList<CEZSnakeCtrl*> snakes = orquil::test::ChildrenOfType<CEZSnakeCtrl>(list);
        ASSERT_EQ(snakes.size(), 1);
        CEZSnakeCtrl* snake = snakes.front();
        EXPECT_TRUE(snake->isVisible());
        EXPECT_EQ(snake->GetBkColor(), GetSysColor(COLOR_BTNFACE));
        // The bar runs from the highlight colour at its head to a lighter tone of it at its tail.
        EXPECT_EQ(snake->GetTailColor(), LightenColor(GetSysColor(COLOR_HIGHLIGHT), 0.5));
        EXPECT_EQ(snake->GetHeadColor(), GetSysColor(COLOR_HIGHLIGHT));
        RECT content;
        list->GetCurrentViewMode()->GetContentRect(content);
        EXPECT_EQ(snake->geometry(), QRect((content.left + content.right) / 2 - 50, (content.top + content.bottom) / 2,
                                           100, 10));
        EXPECT_EQ(orquil::window::GetTimerPeriod(list->GetSafeHwnd(), kBusyStepTimer), 25u);
        // The position is read before and after one tick of the step timer; it has to differ, by
        // whatever amount.
        const int head = snake->GetPos();
        orquil::window::FireTimer(list->GetSafeHwnd(), kBusyStepTimer);
        EXPECT_NE(snake->GetPos(), head);
    }
    // The empty answer hides the indicator and changes the text from 21776 to 21775, so loading
    // and empty can be told apart.
    model.GetNotifier().NotifyChildrenAdded(empty, {}, 1, 0);
    ASSERT_TRUE(PumpUntil([&] { return !list->IsBusyShown(); }));
    EXPECT_EQ(list->GetShownText(), orquil::lang::LoadString(21775));
    orquil::window::HoldTimers(false);

    // Enter on a folder browses into it.
    model.BrowseFolder(folder, true, false, true);
    model.GetNotifier().NotifyChildrenAdded(folder, nodes, 1, 0);
    ASSERT_TRUE(PumpUntil([&] { return list->GetRowCount() == 3; }));
    Select(RowNamed(u"Sub"));
    list->setFocus();
    // Earlier steps of this test have browsed as well, so the check is for one more entry and for
    // the path of that last entry.
    const std::size_t browsed = model.browsed.size();
    QTest::keyClick(list, Qt::Key_Return);
    ASSERT_EQ(model.browsed.size(), browsed + 1);
    EXPECT_EQ(model.browsed.back(), nodes[0]->GetPath());
}

TEST_F(OnlineFileListCtrlTest, APreviewOpensWithTheDisplayGammaOfTheListsCells)
{
    Fill({u"a.jpg"});
    // Opens the file, reads the gamma from the preview that became a child of the list and deletes
    // it, so the next call finds its own preview. With no preview the result is -1, which fails
    // both checks.
    const auto openedGamma = [&] {
        list->OpenItemAtRow(0);
        auto* preview = list->findChild<COnlineFilePreviewDlg*>();
        const double gamma = preview ? preview->GetGamma() : -1.0;
        delete preview;
        return gamma;
    };
    EXPECT_DOUBLE_EQ(openedGamma(), 1.0);
    {
        auto ref = options->GetDisplayOptions();
        auto guard = ref.GetGuard();
        guard.Lock()->UseGamma = 1;
        guard.Lock()->GammaVal = 2.0;
    }
    // The list hands on the gamma it took over with its view options, so the changed options need
    // this call before the next preview.
    list->ApplyViewOptions();
    EXPECT_DOUBLE_EQ(openedGamma(), 2.0);
}

// Computes cells from plain numbers, without a window or a list. The frame is the space in the box
// beside the thumbnail, and the picture is inset by half of it.
TEST(OnlineThumbnailCellTest, GeometryFollowsTheThumbnailSize)
{
    struct Case {
        SIZE thumbnail;
        bool icons;
        bool shadow;
        int frame;
        RECT picture;
    };
    // For 100 pixels the frame is 12, so the picture starts at 6 and the box ends at 112. In the
    // last case the frame is 10, the icons push the picture 16 down from 5 to 21, and the shadow
    // adds 4 to the box, which ends at 114.
    const Case cases[] = {
        {{100, 100}, false, false, 12, {6, 6, 106, 106}},
        {{250, 250}, false, false, 14, {7, 7, 257, 257}},
        {{100, 75}, true, true, 10, {5, 21, 105, 96}},
    };
    for (const Case& c : cases) {
        const ofl::ThumbnailCellGeometry g = ofl::ComputeThumbnailCell(c.thumbnail, 14, 320, c.icons, false, c.shadow);
        const int shadow = c.shadow ? 4 : 0;
        EXPECT_EQ(g.Box.right - c.thumbnail.cx - shadow, c.frame);
        EXPECT_EQ(g.Picture.left, c.picture.left);
        EXPECT_EQ(g.Picture.top, c.picture.top);
        EXPECT_EQ(g.Picture.right, c.picture.right);
        EXPECT_EQ(g.Picture.bottom, c.picture.bottom);
        EXPECT_EQ(g.Label.top, g.Box.bottom);
        // The label band keeps its height of 21 for all three thumbnail sizes and follows directly
        // below the box.
        EXPECT_EQ(g.Label.bottom - g.Label.top, 21);
        EXPECT_EQ(g.Cell.cy, g.Box.bottom + 21);
    }
    // The second argument is the shape in thousandths, with 1000 for a square. Below it the height
    // shrinks, 750 giving 75; above it the width shrinks by the excess, so 1250 gives 75 and not
    // the 80 that dividing by 1.25 would give.
    EXPECT_EQ(ofl::ShapeThumbnailSize(100, 1000).cx, 100);
    EXPECT_EQ(ofl::ShapeThumbnailSize(100, 1000).cy, 100);
    EXPECT_EQ(ofl::ShapeThumbnailSize(100, 1250).cx, 75);
    EXPECT_EQ(ofl::ShapeThumbnailSize(100, 750).cy, 75);
}

} // namespace
