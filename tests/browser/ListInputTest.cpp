// The list window's input: the delayed rename on a selected label, the rename's end, type-ahead,
// Ctrl+wheel and the group header's menu.
#include "AdvancedListTestSupport.h"
#include "browser/CLabelEdit.h"
#include "platform/base/Text.h"
#include "platform/window/PromptService.h"
#include "platform/window/WindowMessages.h"
#include "tests/support/TestClock.h"
#include "ui/bars/MenuResource.h"

#include <QAction>
#include <QHeaderView>
#include <QLineEdit>
#include <QMenu>
#include <QPlainTextEdit>
#include <QTemporaryDir>
#include <QTest>
#include <QWheelEvent>

#include <filesystem>
#include <fstream>

namespace orquil::test {
namespace {

namespace fs = std::filesystem;

/// Items backed by files of a folder; names shown without their extension.
class InputRenameController : public FakeFileListController {
public:
    using FakeFileListController::FakeFileListController;
    // GetItemPath joins this folder with an entry of files. SetUp points it at the fixture's
    // temporary directory, so renames touch real files there.
    fs::path folder;
    // These are names on disk with their extension, while the rows show what the test put into the
    // groups. RenameItem writes the new name back here, so a later GetItemPath still leads to the
    // file.
    std::vector<std::u16string> files; // by flat index
    // Client points in the order ShowContextMenu received them; tests check both the count and the
    // coordinates.
    std::vector<POINT> menus;

    BOOL CanRenameItem(int) override { return TRUE; }
    BOOL CanEditItemName(int) override { return TRUE; }
    BOOL IsItemWritable(int, BOOL) override { return TRUE; }
    BOOL GetItemPath(int item, std::u16string& text) override
    {
        // RenameItem relies on this range check as well: it asks for the path first, so a bad
        // index fails before files is indexed for writing.
        if (item < 0 || item >= static_cast<int>(files.size()))
            return FALSE;
        // Names that are not UTF-8 carry their bytes escaped, as entries' paths do.
        text = orquil::text::Utf8ToUtf16Lossless(folder.string()) + u"/" + files[static_cast<std::size_t>(item)];
        return TRUE;
    }
    // The name is taken as the complete new file name and no extension is added here. When the
    // label hides the extension, the list has to pass it along: typing "Beach" over IMG_1 gives
    // Beach.JPG only if the name arrives with its ".JPG".
    BOOL RenameItem(int item, const std::u16string& name) override
    {
        std::u16string path;
        if (!GetItemPath(item, path))
            return FALSE;
        // With an error_code, a failed rename comes back as FALSE instead of an exception, and
        // files keeps the old name because it is updated after the check.
        std::error_code ec;
        fs::rename(fs::path(orquil::text::Utf16ToUtf8(path)), folder / orquil::text::Utf16ToUtf8(name), ec);
        if (ec)
            return FALSE;
        files[static_cast<std::size_t>(item)] = name;
        return TRUE;
    }
    // Records the point and opens nothing, so no popup menu waits for input during a test.
    void ShowContextMenu(POINT client) override { menus.push_back(client); }
};

// Runs a real list window over files in a temporary folder. Mouse and menu messages go straight
// into WindowProc, keys and wheel events go through Qt, and delays end when the test fires the
// timer on the clock. A test first fills the rows, then selects or clicks, pumps the event loop,
// and reads the outcome from the list, the controller's records or the folder.
class ListInputTest : public BrowserUiTest {
protected:
    static void SetUpTestSuite() { CDIBFactory::CreateInstance(); }
    void SetUp() override
    {
        ASSERT_TRUE(orquil::lang::LoadBundle(ORQUIL_LIST_LANGUAGE_BUNDLE));
        ASSERT_TRUE(dir.isValid());
        controller = std::make_unique<InputRenameController>(frame);
        controller->folder = fs::path(dir.path().toStdString());
        controller->clickToRename = TRUE;
        list = new CAdvancedFileListCtrl(controller.get());
        ASSERT_TRUE(list->Create(RECT{0, 0, 640, 480}, nullptr));
        // The window is shown, activated and focused because the tests end a rename by moving the
        // focus from the edit back to the list, which needs a list that can hold the focus.
        list->show();
        list->activateWindow();
        QApplication::setActiveWindow(list);
        list->setFocus();
        Pump();
    }
    // The list was built with a raw pointer to the controller, so it goes first. The test
    // framework runs this even after a failed assertion in SetUp; list is then possibly still
    // null, which delete accepts.
    void TearDown() override
    {
        delete list;
        controller.reset();
        orquil::lang::UnloadBundle();
    }
    // Handling one event can post further ones, hence several rounds. Pumping does not stand for
    // the passing of a delay: tests end the rename and type-ahead delays through clock.Fire.
    static void Pump()
    {
        for (int i = 0; i < 5; ++i)
            QApplication::processEvents();
    }
    /// Files on disk for the names (shown without extension) in one group, or two groups.
    void FillFiles(const std::vector<std::u16string>& files, int viewMode, bool twoGroups = false)
    {
        controller->viewMode = viewMode;
        controller->files = files;
        std::vector<FakeListGroup> groups(twoGroups ? 2 : 1);
        groups[0].caption = u"First";
        if (twoGroups)
            groups[1].caption = u"Second";
        for (std::size_t i = 0; i < files.size(); ++i) {
            std::ofstream(controller->folder / fs::path(files[i])) << "x";
            // The label loses the extension while the disk keeps it: "IMG_1.JPG" is shown as
            // "IMG_1". A test that wants the extension in the label builds its groups by hand.
            const std::u16string stem = fs::path(files[i]).stem().u16string();
            // With two groups the first half goes to "First" and the rest to "Second": of four
            // files, indexes 0 and 1 go to the first and 2 and 3 to the second. The number given
            // to Item is one more than the index into files.
            groups[twoGroups && i >= files.size() / 2 ? 1 : 0].items.push_back(Item(stem, static_cast<int>(i) + 1));
        }
        // The groups must be in the controller before the rows are loaded, since LoadRows takes
        // its shapes from the controller.
        controller->SetGroups(std::move(groups), twoGroups);
        list->ApplyViewMode();
        list->LoadRows(controller->Shapes(), twoGroups);
        Pump();
    }
    /// A client point on the row's label (hit part 3); the row must be selected.
    POINT LabelPoint(int row)
    {
        RECT cell{};
        EXPECT_TRUE(list->GetItemRect(row, &cell, TRUE));
        // Asks the list's own hit test at every second pixel, row by row from the top, and takes
        // the first match. The tests thus need no knowledge of where a view puts its label.
        for (int y = cell.top; y < cell.bottom; y += 2)
            for (int x = cell.left; x < cell.right; x += 2) {
                POINT p{x, y};
                int hit = -1, kind = 0, part = 0;
                list->HitTest(p, &hit, &kind, &part, 0);
                if (hit == row && part == 3)
                    return POINT{x, y};
            }
        // The failure is recorded without stopping the test, so the caller still needs some point
        // to go on with.
        ADD_FAILURE() << "no label point on row " << row;
        return POINT{cell.left + 2, cell.top + 2};
    }
    // Both messages carry the same client point, so the press and the release cannot be read as a
    // drag.
    void Click(POINT p)
    {
        list->WindowProc(WM_LBUTTONDOWN, 0, MAKELPARAM(p.x, p.y));
        list->WindowProc(WM_LBUTTONUP, 0, MAKELPARAM(p.x, p.y));
    }
    // Sets the focused row along with the selection, since type-ahead searches onward from the
    // focus and the rename tests need a row that is already selected when clicked.
    void SelectOnly(int row)
    {
        list->ClearSelection();
        list->SelectItem(row, TRUE, TRUE);
        list->SetFocusItem(row);
        Pump();
    }
    /// Opens the rename edit on the row (selected label clicked, the delay fired).
    CLabelEdit* OpenEdit(int row)
    {
        SelectOnly(row);
        Click(LabelPoint(row));
        // Fires the timer by hand instead of waiting. It also checks that the click started the
        // delay: without a running timer the expectation fails, and the result may then be null,
        // which callers assert against.
        EXPECT_TRUE(clock.Fire(list->GetSafeHwnd(), AFL_RENAME_TIMER));
        Pump();
        return list->GetRenameEdit();
    }
    // Reads the period of the timer on the list window; the tests take 0 to mean that no delay is
    // running.
    UINT RenameDelay() const { return TestClock::Period(list->GetSafeHwnd(), AFL_RENAME_TIMER); }
    // The widget that receives the typed keys, or null while no edit is open. Ask again after a
    // rename ended, because a reopened edit need not have the same widget.
    QWidget* Editor()
    {
        return list->GetRenameEdit() ? list->GetRenameEdit()->GetEditor() : nullptr;
    }
    // Gives -1 both for an empty selection and for several rows, so comparing with a row number
    // also proves that nothing else is selected.
    int SelectedRow() const
    {
        return list->GetSelectedCount() == 1 ? *list->GetSelectedSet().begin() : -1;
    }

    TestClock clock;
    QTemporaryDir dir;
    FakeBrowserFrame frame;
    std::unique_ptr<InputRenameController> controller;
    // Owned by the fixture and deleted in TearDown, ahead of the controller it points to.
    CAdvancedFileListCtrl* list = nullptr;
};

TEST_F(ListInputTest, AClickOnASelectedLabelOpensTheEditAfterTheViewsDelay)
{
    struct Case {
        int viewMode;
        UINT delay; // ms from the click to the edit
    };
    // The wait depends on the view: 700 ms in view mode 1 and 50 ms in view mode 0. Nothing is
    // renamed in a pass, so the second one can fill the same names again.
    for (const Case c : {Case{1, 700}, Case{0, 50}}) {
        SCOPED_TRACE(c.viewMode);
        FillFiles({u"IMG_1.JPG", u"IMG_2.JPG"}, c.viewMode);
        SelectOnly(0);
        Click(LabelPoint(0));
        Pump();
        EXPECT_EQ(list->GetRenameEdit(), nullptr) << "before the delay";
        EXPECT_EQ(RenameDelay(), c.delay);
        ASSERT_TRUE(clock.Fire(list->GetSafeHwnd(), AFL_RENAME_TIMER));
        Pump();
        ASSERT_NE(list->GetRenameEdit(), nullptr);
        EXPECT_EQ(list->GetRenameEdit()->GetCurrentText(), u"IMG_1");
        EXPECT_EQ(RenameDelay(), 0u) << "the delay runs once";
        // Taking the focus away ends the edit. As the text is unchanged, the edit must close
        // without a rename, and the focus change must not start a new delay.
        list->setFocus();
        Pump();
        EXPECT_EQ(list->GetRenameEdit(), nullptr) << "nothing typed: closes and stays closed";
        EXPECT_EQ(RenameDelay(), 0u);
    }
}

TEST_F(ListInputTest, AClickOnAnUnselectedLabelOrADoubleClickOpensNoEdit)
{
    FillFiles({u"IMG_1.JPG", u"IMG_2.JPG"}, 1);
    // A double-click inside the delay opens the item instead.
    SelectOnly(0);
    const POINT p = LabelPoint(0);
    Click(p);
    EXPECT_EQ(RenameDelay(), 700u);
    list->WindowProc(WM_LBUTTONDBLCLK, 0, MAKELPARAM(p.x, p.y));
    Pump();
    EXPECT_EQ(RenameDelay(), 0u) << "the double-click stops the delay";
    EXPECT_EQ(list->GetRenameEdit(), nullptr);
    // The second press counts as an activation, exactly one, and not as another click on a
    // selected label.
    EXPECT_EQ(controller->activations, 1);
    // A first click on another item selects it and starts nothing.
    RECT cell{};
    // LabelPoint needs a selected row, and this one must not be selected yet, so the point is
    // taken from the cell instead: 40 pixels in from the left, at half height.
    list->GetItemRect(1, &cell, TRUE);
    Click(POINT{cell.left + 40, (cell.top + cell.bottom) / 2});
    Pump();
    EXPECT_EQ(RenameDelay(), 0u);
    EXPECT_EQ(list->GetRenameEdit(), nullptr);
    EXPECT_EQ(SelectedRow(), 1);
}

TEST_F(ListInputTest, TheRenameEndsByWhatWasTyped)
{
    struct Case {
        const char* name;
        QString typed;       // empty: nothing typed
        bool escape;
        std::u16string file; // the first file afterwards
        bool reopened;
        // Number of questions the prompt service received, here the warning about an invalid name.
        std::size_t warnings;
    };
    const Case cases[] = {
        {"hidden extension kept", QStringLiteral("Beach"), false, u"Beach.JPG", false, 0},
        {"invalid name warns and reopens", QStringLiteral("a/b"), false, u"IMG_1.JPG", true, 1},
        {"escape renames nothing", QStringLiteral("Other"), true, u"IMG_1.JPG", false, 0},
        {"nothing typed renames nothing", QString(), false, u"IMG_1.JPG", false, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The scripted service answers in place of a dialog, which would otherwise wait for a
        // user. It is made anew for each case, so the question count starts at zero and an unused
        // answer does not carry over.
        orquil::window::CScriptedPromptService prompt;
        orquil::window::CScopedPromptService scope(&prompt);
        prompt.QueueAnswer(IDOK);
        // Files of the case before would falsify the checks: the first case leaves Beach.JPG
        // behind, and an old IMG_1.JPG could pass for one that was kept.
        for (const auto& e : fs::directory_iterator(controller->folder))
            fs::remove(e.path());
        FillFiles({u"IMG_1.JPG", u"IMG_2.JPG"}, 1);
        ASSERT_NE(OpenEdit(0), nullptr);
        QWidget* editor = Editor();
        ASSERT_NE(editor, nullptr);
        if (!c.typed.isEmpty()) {
            // Select all, then End to drop the selection, then ten Backspaces: more than the five
            // characters of "IMG_1", so the field is empty before the new name is typed, whatever
            // was selected at the start.
            QTest::keyClick(editor, Qt::Key_A, Qt::ControlModifier);
            QTest::keyClick(editor, Qt::Key_End);
            for (int i = 0; i < 10; ++i)
                QTest::keyClick(editor, Qt::Key_Backspace);
            QTest::keyClicks(editor, c.typed);
        }
        // Escape gives up the typed text, while losing the focus accepts it. Both ways out are
        // followed by the same checks.
        if (c.escape)
            QTest::keyClick(editor, Qt::Key_Escape);
        else
            list->setFocus();
        Pump();
        EXPECT_TRUE(fs::exists(controller->folder / fs::path(c.file)));
        EXPECT_EQ(fs::exists(controller->folder / "IMG_2.JPG"), true);
        EXPECT_EQ(list->GetRenameEdit() != nullptr, c.reopened);
        EXPECT_EQ(prompt.Questions().size(), c.warnings);
        // The edit reopened after the invalid name is dismissed while this case's prompt service
        // is still installed, so it cannot reach into the next case.
        if (list->GetRenameEdit()) {
            QTest::keyClick(Editor(), Qt::Key_Escape);
            Pump();
        }
    }
}

TEST_F(ListInputTest, ExtensionShownSelectsTheNameBeforeTheDot)
{
    // The rows are built by hand because FillFiles would strip the extension from the label.
    controller->viewMode = 1;
    controller->files = {u"notes.txt"};
    std::ofstream(controller->folder / "notes.txt") << "x";
    controller->SetGroups({FakeListGroup{u"", {Item(u"notes.txt", 1)}}}, false);
    list->ApplyViewMode();
    list->LoadRows(controller->Shapes(), false);
    Pump();
    ASSERT_NE(OpenEdit(0), nullptr);
    int start = -1, length = -1;
    list->GetRenameEdit()->GetSelection(start, length);
    EXPECT_EQ(start, 0);
    // The selection covers "notes", five characters, and stops before the dot. Typing then
    // replaces just that part, and "diary" ends up as "diary.txt".
    EXPECT_EQ(length, 5);
    QTest::keyClicks(Editor(), QStringLiteral("diary"));
    list->setFocus();
    Pump();
    EXPECT_TRUE(fs::exists(controller->folder / "diary.txt")) << "a shown extension is the user's to keep";
}

TEST_F(ListInputTest, ANameThatIsNotUtf8RenamesFromItsReadableForm)
{
    // The file's path keeps its Latin-1 byte; its label shows it decoded.
    const std::string latin1 = "caf\xE9 terrace.jpg";
    // The byte E9 followed by a space is not valid UTF-8. The lossless conversion keeps it in
    // escaped form, so RenameItem can turn the path back into the exact bytes on disk.
    const std::u16string path = orquil::text::Utf8ToUtf16Lossless(latin1);
    struct Case {
        const char* what;
        std::u16string shown;
        QString typed; // empty: Enter on the text as it opened
        std::string file;
    };
    // Unchanged text must leave the single-byte name alone, although the readable label differs
    // from the path. A typed name is written as UTF-8, so the é becomes the two bytes C3 A9.
    const Case cases[] = {
        {"extension shown, unchanged", u"caf\u00E9 terrace.jpg", QString(), latin1},
        {"extension shown, name typed", u"caf\u00E9 terrace.jpg", QStringLiteral("caf\u00E9 terrasse"),
         "caf\xC3\xA9 terrasse.jpg"},
        {"extension hidden, unchanged", u"caf\u00E9 terrace", QString(), latin1},
        {"extension hidden, name typed", u"caf\u00E9 terrace", QStringLiteral("morning"), "morning.jpg"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        for (const auto& e : fs::directory_iterator(controller->folder))
            fs::remove(e.path());
        std::ofstream(controller->folder / latin1) << "x";
        controller->viewMode = 1;
        controller->files = {path};
        controller->SetGroups({FakeListGroup{u"", {Item(c.shown, 1)}}}, false);
        list->ApplyViewMode();
        list->LoadRows(controller->Shapes(), false);
        Pump();
        ASSERT_NE(OpenEdit(0), nullptr);
        EXPECT_EQ(list->GetRenameEdit()->GetCurrentText(), c.shown);
        if (!c.typed.isEmpty()) {
            int start = -1, length = -1;
            list->GetRenameEdit()->GetSelection(start, length);
            // "café terrace" has 12 characters. With the extension shown the selection ends before
            // ".jpg"; with it hidden the same 12 are the whole text.
            EXPECT_EQ(length, 12) << "the name before the extension is selected";
            // As a keyboard layout types them: one key event per character, also beyond ASCII.
            for (const QChar ch : c.typed)
                QTest::sendKeyEvent(QTest::Click, Editor(), Qt::Key_unknown, QString(ch), Qt::NoModifier);
        }
        list->setFocus();
        Pump();
        // Comparing the complete folder listing byte for byte also catches a leftover original
        // beside the renamed file, which an existence check would miss.
        std::vector<std::string> names;
        for (const auto& e : fs::directory_iterator(controller->folder))
            names.push_back(e.path().filename().string());
        EXPECT_EQ(names, std::vector<std::string>{c.file});
        if (list->GetRenameEdit()) {
            QTest::keyClick(Editor(), Qt::Key_Escape);
            Pump();
        }
    }
}

TEST_F(ListInputTest, TypeAheadFindsNamesByTheTypedStart)
{
    // Rows (one group, no headers): 0 apple, 1 banana, 2 avocado, 3 abacus, 4 cherry.
    FillFiles({u"apple.jpg", u"banana.jpg", u"Avocado.jpg", u"abacus.jpg", u"cherry.jpg"}, 1);
    // The typed text is processed right away by a direct call, so "ab" is searched as one text
    // once both keys are in.
    auto type = [&](const QString& text) {
        QTest::keyClicks(list, text);
        list->ProcessTypeAhead();
        Pump();
    };
    // Firing the timer ends the current search text, as the last check of the test shows; the next
    // key then starts a new one.
    auto pause = [&] {
        EXPECT_TRUE(clock.Fire(list->GetSafeHwnd(), AFL_TYPEAHEAD_TIMER));
        Pump();
    };
    struct Step {
        const char* what;
        QString typed;
        bool pauseFirst;
        int selected;
    };
    SelectOnly(0);
    // The steps build on one another through the focus row. From apple (0), "a" moves to avocado
    // (2), then abacus (3), then wraps to apple (0). "ab" finds abacus (3), "zz" leaves it there,
    // and "c" goes to cherry (4).
    const Step steps[] = {
        {"a steps past the focused a-name", QStringLiteral("a"), false, 2},
        {"a again after a pause steps on (any case)", QStringLiteral("a"), true, 3},
        {"a once more wraps to the first", QStringLiteral("a"), true, 0},
        {"ab within the pause searches ab", QStringLiteral("ab"), true, 3},
        {"no match changes nothing", QStringLiteral("zz"), true, 3},
        {"a later c starts a new search", QStringLiteral("c"), true, 4},
    };
    for (const Step& s : steps) {
        SCOPED_TRACE(s.what);
        if (s.pauseFirst)
            pause();
        type(s.typed);
        EXPECT_EQ(SelectedRow(), s.selected);
        EXPECT_EQ(list->GetFocusRow(), s.selected);
    }
    EXPECT_FALSE(list->GetTypeAheadText().empty());
    pause();
    EXPECT_TRUE(list->GetTypeAheadText().empty());
}

TEST_F(ListInputTest, CtrlWheelZoomsAndNeverScrolls)
{
    std::vector<std::u16string> files;
    for (int i = 0; i < 200; ++i)
        files.push_back(u"f" + QString::number(i).toStdU16String() + u".jpg");
    FillFiles(files, 1);
    // Without more rows than fit on a page, the checks for an unmoved position would pass even if
    // the wheel scrolled.
    ASSERT_GT(list->GetVertMaximum(), list->GetVertPage());
    auto wheel = [&](Qt::KeyboardModifiers modifiers, int delta) {
        // The angle delta is in eighths of a degree, 120 for one notch of a usual wheel; positive
        // is away from the user. The pixel delta stays empty.
        QWheelEvent e(QPointF(50, 50), list->mapToGlobal(QPointF(50, 50)), QPoint(), QPoint(0, delta), Qt::NoButton,
                      modifiers, Qt::NoScrollPhase, false);
        QApplication::sendEvent(list, &e);
        Pump();
    };
    wheel(Qt::ControlModifier, 120);
    wheel(Qt::ControlModifier, -120);
    EXPECT_EQ(controller->zooms, (std::vector<BOOL>{TRUE, FALSE}));
    EXPECT_EQ(list->GetVertPosition(), 0);
    // With input disabled, neither the zoom nor the plain scroll may get through: the zoom count
    // stays at two and the position at 0.
    list->EnableInput(FALSE);
    wheel(Qt::ControlModifier, 120);
    wheel(Qt::NoModifier, -120);
    EXPECT_EQ(controller->zooms.size(), 2u);
    EXPECT_EQ(list->GetVertPosition(), 0);
    list->EnableInput(TRUE);
    wheel(Qt::NoModifier, -120);
    EXPECT_GT(list->GetVertPosition(), 0) << "a plain wheel still scrolls";
}

TEST_F(ListInputTest, TheGroupHeaderMenuEnablesCollapseAndExpandByState)
{
    FillFiles({u"a1.jpg", u"a2.jpg", u"b1.jpg", u"b2.jpg"}, 1, true);
    // Builds a new menu for every question, so the answer reflects the groups' state at that
    // moment and not that of an earlier menu.
    auto enabled = [&](int command) {
        std::unique_ptr<QMenu> menu = list->MakeGroupHeaderMenu();
        EXPECT_NE(menu, nullptr);
        if (!menu)
            return false;
        for (QAction* a : menu->actions())
            if (orquil::ui::GetActionCommand(a) == command)
                return a->isEnabled();
        ADD_FAILURE() << "command " << command << " missing";
        return false;
    };
    struct Case {
        const char* state;
        UINT command; // sent first (0: none)
        bool collapse;
        bool expand;
    };
    // The order matters, because each state is reached from the one before. The loop ends with
    // both groups open, which the toggle after it relies on to get one closed and one open.
    const Case cases[] = {
        {"all expanded", 0, true, false},
        {"all collapsed", ID_COLLAPSE_ALL_GROUPS, false, true},
        {"expanded again", ID_EXPAND_ALL_GROUPS, true, false},
    };
    list->EnableAnimation(FALSE);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.state);
        if (c.command)
            list->WindowProc(WM_COMMAND, c.command, 0);
        Pump();
        EXPECT_EQ(enabled(ID_COLLAPSE_ALL_GROUPS), c.collapse);
        EXPECT_EQ(enabled(ID_EXPAND_ALL_GROUPS), c.expand);
    }
    // One open, one closed: both commands apply.
    list->ToggleGroup(0);
    Pump();
    EXPECT_TRUE(enabled(ID_COLLAPSE_ALL_GROUPS));
    EXPECT_TRUE(enabled(ID_EXPAND_ALL_GROUPS));
}

TEST_F(ListInputTest, ARightClickOnAnItemAsksTheControllersMenu)
{
    FillFiles({u"a1.jpg", u"a2.jpg", u"b1.jpg", u"b2.jpg"}, 1, true);
    RECT cell{};
    ASSERT_TRUE(list->GetItemRect(2, &cell, TRUE));
    const POINT p{cell.left + 40, (cell.top + cell.bottom) / 2};
    list->WindowProc(WM_RBUTTONDOWN, MK_RBUTTON, MAKELPARAM(p.x, p.y));
    list->WindowProc(WM_RBUTTONUP, 0, MAKELPARAM(p.x, p.y));
    Pump();
    // The press and the release together ask for one menu, at the client point of the click, and
    // the row under it becomes the selected one.
    ASSERT_EQ(controller->menus.size(), 1u);
    EXPECT_EQ(controller->menus[0].x, p.x);
    EXPECT_EQ(controller->menus[0].y, p.y);
    EXPECT_EQ(SelectedRow(), 2);
    // The menu key opens it at the focused row's centre.
    list->WindowProc(WM_CONTEXTMENU, 0, MAKELPARAM(0xFFFF, 0xFFFF));
    ASSERT_EQ(controller->menus.size(), 2u);
    EXPECT_EQ(controller->menus[1].y, (cell.top + cell.bottom) / 2);
}

TEST_F(ListInputTest, TheMenuKeyInAnEmptyFolderOpensTheMenuBelowTheHeader)
{
    for (int viewMode : {0, 1}) {
        SCOPED_TRACE(viewMode);
        // Both passes share one controller, so the points of the first must go before the second
        // counts its own.
        controller->menus.clear();
        FillFiles({}, viewMode);
        // A position of -1, -1, packed as two words FFFF, is how WM_CONTEXTMENU says that the
        // keyboard asked. There is no mouse point, and with no rows there is no focused row to
        // place the menu at.
        list->WindowProc(WM_CONTEXTMENU, 0, MAKELPARAM(0xFFFF, 0xFFFF));
        ASSERT_EQ(controller->menus.size(), 1u);
        EXPECT_EQ(controller->menus[0].x, 0);
        const QHeaderView* header = list->GetHeader();
        // QRect::bottom() is the last row inside the rectangle, so the first row below it is one
        // further: a header 24 pixels high at the top ends at 23 and gives 24. Without a visible
        // header the menu opens at 0.
        const int below = header && header->isVisible() ? header->geometry().bottom() + 1 : 0;
        EXPECT_EQ(controller->menus[0].y, below);
    }
}

} // namespace
} // namespace orquil::test
