// The Manage frame's file commands over files on disk: what they allow for each kind of selection,
// what the list's menu offers of them, delete to the Trash with its question, a delete that fails,
// and the clipboard that copy and cut write and paste reads.
#include "BrowserFrameTestSupport.h"

#include "browser/CFileListController.h"
#include "browser/ShellContextMenu.h"
#include "filemodel/CDirEntry.h"
#include "filemodel/data/CDataManager.h"
#include "imageio/ui/ImageOpenDialog.h"
#include "platform/lang/LanguageBundle.h"
#include "platform/window/PromptService.h"
#include "platform/window/WindowFunctions.h"
#include "tests/support/TestSupport.h"
#include "ui/bars/MenuResource.h"

#include <QAction>
#include <QApplication>
#include <QClipboard>
#include <QFileDialog>
#include <QGuiApplication>
#include <QLineEdit>
#include <QMenu>
#include <QMimeData>
#include <QTest>
#include <QUrl>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <set>
#include <string>

namespace {

namespace fs = std::filesystem;
using orquil::test::ProcessEvents;

// The numbers go to the frame unchanged, as WM_COMMAND by Run and as queries by Enabled, and are
// compared with the ids in the menus. They must therefore stay equal to the frame's own command
// numbers.
constexpr UINT kNewFolder = 2025;
constexpr UINT kProperties = 2029;
constexpr UINT kDelete = 2031;
constexpr UINT kRename = 2032;
constexpr UINT kCopyTo = 2033;
constexpr UINT kMoveTo = 2034;
constexpr UINT kSelectAll = 2037;
constexpr UINT kSelectNone = 2040;
constexpr UINT kCut = 2103;
constexpr UINT kCopy = 2104;
constexpr UINT kPaste = 2105;
constexpr UINT kPasteIntoFolder = 2108;

// A file that is missing or cannot be opened reads as an empty string. Comparing with a text that
// is not empty therefore also proves that the file exists.
std::string ReadAll(const fs::path& path)
{
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
}

/// Every command of a menu and its pop-ups.
std::set<int> MenuCommands(const QMenu& menu)
{
    std::set<int> commands;
    for (QAction* action : menu.actions()) {
        // An entry that opens a pop-up adds the commands inside it, not one of its own.
        if (QMenu* sub = action->menu()) {
            const std::set<int> inner = MenuCommands(*sub);
            commands.insert(inner.begin(), inner.end());
        } else if (const int id = orquil::ui::GetActionCommand(action)) {
            // Entries whose command is 0, such as separators, are left out.
            commands.insert(id);
        }
    }
    return commands;
}

// Opens a frame on a temporary photos folder with three small files and one subfolder, and
// replaces what would wait for a user: prompts, folder chooser, open dialog and menu display.
// XDG_DATA_HOME points into the same temporary folder, so the Trash the tests fill is their own.
class BrowserFileCommandsTest : public orquil::test::BrowserFrameFixture {
protected:
    void SetUp() override
    {
        BrowserFrameFixture::SetUp();
        // The tests compare message texts such as "The items could not be deleted.", so the
        // language bundle has to be loaded before the frame is used.
        ASSERT_TRUE(orquil::lang::LoadBundle(ORQUIL_LANGUAGE_BUNDLE));
        fs::create_directories(Photos() / "album");
        // Each file holds its own name, so a test can tell which file arrived at a place and not
        // merely that one did.
        for (const char* name : {"a.jpg", "b.jpg", "c.jpg"})
            orquil::test::WriteFile(Photos() / name, std::string("picture ") + name);
        m_manager = orquil::test::MakeFrameDataManager(m_dir.path() / "Catalog");
        // Reports every key as up, so a modifier held on the real keyboard cannot change what a
        // command does.
        orquil::widgets::SetKeyStateProvider([](int) { return SHORT(0); });
        CBrowser::SetFolderChooser({});
        m_browser = OpenFrame();
        ASSERT_NE(m_browser, nullptr);
        // The fake gets a plain pointer to the manager, which the fixture keeps owning. The cast
        // is unchecked and relies on the fixture's frame having a FakeShellDataManager.
        static_cast<orquil::test::FakeShellDataManager*>(m_browser->GetFrameDataManager())->dataSide = m_manager.get();
        ShowPhotos();
    }
    void TearDown() override
    {
        // These hooks outlive a test, and the functions the tests install capture the fixture or
        // local variables. Clearing them keeps a later test from calling into objects that are
        // gone.
        SetContextMenuRunner({});
        SetImageOpenDialogScript({});
        CBrowser::SetFolderChooser({});
        orquil::widgets::SetKeyStateProvider({});
        // The clipboard belongs to the application, so its files would otherwise enable Paste in
        // the next test.
        QGuiApplication::clipboard()->clear();
        BrowserFrameFixture::TearDown();
        // Released after the base fixture's TearDown, because the frame's data manager points at
        // it until then.
        m_manager.reset();
        orquil::lang::UnloadBundle();
    }

    fs::path Photos() const { return m_dir.path() / "photos"; }
    // Follows the desktop Trash layout: the items lie in "files", and "info" beside it has one
    // .trashinfo file for each.
    fs::path TrashFiles() const { return m_dir.path() / "data" / "Trash" / "files"; }
    CFileListController& List() { return *m_browser->GetFileListController(); }

    /// Shows the photos folder as the frame's scope, its four items in the list as a finished
    /// listing leaves them (the fixture's browse finds nothing).
    void ShowPhotos()
    {
        const DirEntryRefCountPtr folder =
            orquil::test::ShowFolderItems(*m_browser, *m_manager, Photos(), {"a.jpg", "album", "b.jpg", "c.jpg"});
        ASSERT_FALSE(folder.IsNull());
        CDirRefTable all;
        List().GetEntries(all, true, false);
        // Three pictures and the album. Later tests count on these four, as Select All does.
        ASSERT_EQ(all.GetCount(), 4);
    }

    /// Selects the items of these names (none: an empty selection).
    void Select(const std::set<std::string>& names)
    {
        CDirRefTable all;
        List().GetEntries(all, true, false);
        std::vector<std::int32_t> ids;
        // Matches on the last part of the path and collects the ids, since the list selects by id.
        for (int i = 0; i < all.GetCount(); ++i)
            if (names.count(fs::path(all.GetAt(i)->GetPath()).filename().string()))
                ids.push_back(all.GetAt(i)->GetUniqueID());
        // Catches a name that is not in the list, which would otherwise quietly shrink the
        // selection and let a test pass on the wrong items.
        ASSERT_EQ(ids.size(), names.size());
        // The old selection goes first, so the names given are the whole new selection. An empty
        // set stops after this step.
        List().ClearSelection();
        if (!ids.empty())
            List().SelectItemsByID(ids);
        ProcessEvents();
    }

    // The frame must answer for the command: a false return fails the test, and the command then
    // counts as disabled.
    bool Enabled(UINT command)
    {
        bool enabled = false;
        EXPECT_TRUE(m_browser->UpdateCommandState(static_cast<int>(command), enabled)) << command;
        return enabled;
    }

    /// The commands of the list's item menu for the selection.
    std::set<int> ItemMenu()
    {
        std::set<int> shown;
        // Stands in for showing the menu: it notes the commands and returns null as if nothing was
        // chosen, so no command runs.
        SetContextMenuRunner([&shown](QMenu& menu, QPoint) -> QAction* {
            shown = MenuCommands(menu);
            // With this variable set, each menu is also saved as a numbered picture. The counter
            // is static, so menus of later tests in the same run do not overwrite earlier ones.
            if (const char* folder = std::getenv("ORQUIL_FRAME_SCREENSHOTS")) {
                static int serial = 0;
                // The menu is never shown, so it has to be given its size before it is drawn into
                // the picture.
                menu.adjustSize();
                menu.grab().save(QString::fromUtf8(folder) + QStringLiteral("/file-menu-%1.png").arg(++serial));
            }
            return nullptr;
        });
        List().ShowContextMenu(POINT{2, 2});
        // The runner refers to the local set, so it must be gone before this method returns.
        SetContextMenuRunner({});
        return shown;
    }

    // SendMessageW returns after the frame has handled the command, and ProcessEvents then runs
    // what the command posted. A question is asked inside that call, so its answer must be queued
    // before Run.
    void Run(UINT command)
    {
        SendMessageW(m_browser->GetSafeHwnd(), WM_COMMAND, command, 0);
        ProcessEvents();
    }

    orquil::test::ScopedTempDir m_dir;
    // Declared after m_dir because it uses its path. Members are destroyed in reverse order, so
    // the variable is restored before the folder goes.
    orquil::test::ScopedEnv m_data{"XDG_DATA_HOME", (m_dir.path() / "data").string()};
    std::unique_ptr<CDataManager> m_manager;
    orquil::window::CScriptedPromptService m_prompts;
    // Installs m_prompts by pointer and stands after it, so the scope ends before the service it
    // points to.
    orquil::window::CScopedPromptService m_promptScope{&m_prompts};
    CBrowser* m_browser = nullptr;
};

// Asks each command's state from the frame and separately reads the item menu, because the two
// differ: Paste is enabled with a picture selected, yet that picture's menu does not offer it.
TEST_F(BrowserFileCommandsTest, TheSelectionDecidesWhichFileCommandsAreOffered)
{
    // Files on the clipboard: a paste has something to take.
    auto* data = new QMimeData;
    // setMimeData takes ownership of the object, so the test does not delete it.
    data->setUrls({QUrl::fromLocalFile(QString::fromStdString((Photos() / "a.jpg").string()))});
    QGuiApplication::clipboard()->setMimeData(data);

    const std::vector<UINT> commands{kDelete, kRename,          kCut,       kCopy,      kCopyTo,    kMoveTo,
                                     kPaste,  kPasteIntoFolder, kNewFolder, kSelectAll, kSelectNone};
    struct Case {
        const char* name;
        std::set<std::string> selected;
        std::set<UINT> enabled;
        /// File commands of the item menu.
        std::set<int> menu;
    };
    // Paste into folder is missing here because one picture or several cannot receive files.
    // Select None is present because there is a selection to drop.
    const std::set<UINT> onItems{kDelete, kRename, kCut,       kCopy,      kCopyTo,
                                 kMoveTo, kPaste,  kNewFolder, kSelectAll, kSelectNone};
    const Case cases[] = {
        {"nothing", {}, {kPaste, kNewFolder, kSelectAll}, {kNewFolder, kPaste, kSelectAll}},
        {"one image", {"a.jpg"}, onItems, {kCut, kCopy, kDelete, kRename, kProperties}},
        {"several images", {"a.jpg", "b.jpg", "c.jpg"}, onItems, {kCut, kCopy, kDelete, kRename, kProperties}},
        {"a folder",
         {"album"},
         [&] {
             // A selected folder allows everything an item does, and Paste into folder besides.
             std::set<UINT> all = onItems;
             all.insert(kPasteIntoFolder);
             return all;
         }(),
         {kCut, kCopy, kPasteIntoFolder, kDelete, kRename, kProperties}},
    };
    // The item menu also holds commands of other kinds. It is cut down to this set before the
    // comparison, so entries outside it, Copy To and Move To among them, are not checked in the
    // menu.
    const std::set<int> fileCommands{kNewFolder, kProperties, kDelete,          kRename,   kCut,
                                     kCopy,      kPaste,      kPasteIntoFolder, kSelectAll};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Select(c.selected);
        for (UINT command : commands)
            EXPECT_EQ(Enabled(command), c.enabled.count(command) == 1) << command;
        std::set<int> offered;
        for (int command : ItemMenu())
            if (fileCommands.count(command))
                offered.insert(command);
        EXPECT_EQ(offered, c.menu);
    }

    // Nothing on the clipboard: nothing to paste.
    QGuiApplication::clipboard()->clear();
    Select({});
    // The same empty selection had Paste enabled in the first case, so the clipboard alone makes
    // the difference.
    EXPECT_FALSE(Enabled(kPaste));
}

// The task pane holds controls that take the focus when used. The frame therefore remembers the
// pane focused before it, and file commands keep going there.
TEST_F(BrowserFileCommandsTest, CommandsActOnThePaneThatHadTheFocusBeforeTheTaskPane)
{
    Select({"a.jpg"});
    // Qt reports a focus widget only inside the active window, so without this the focus checks
    // would see null.
    QApplication::setActiveWindow(m_browser);
    QWidget* tree = m_browser->GetFolderTreeBar()->widget();
    QWidget* list = List().GetListWidget();
    auto* task = new QLineEdit;
    // The dock widget becomes the line edit's parent and deletes it.
    m_browser->GetTaskPaneBar()->setWidget(task);
    for (QDockWidget* pane : {static_cast<QDockWidget*>(m_browser->GetFolderTreeBar()),
                              static_cast<QDockWidget*>(m_browser->GetTaskPaneBar())}) {
        // A hidden widget cannot take the focus, and a pane behind another tab counts as hidden,
        // so both panes are shown and brought to the front.
        pane->show();
        pane->raise();
    }
    ProcessEvents();
    struct Step {
        QWidget* focus;
        int pane;
        bool deletable;
    };
    // The folder tree has no delete of its own yet; the file list's selection may be deleted.
    const Step steps[] = {{tree, kPaneFolderTree, false},
                          {task, kPaneFolderTree, false},
                          {list, kPaneFileList, true},
                          {task, kPaneFileList, true}};
    for (const Step& step : steps) {
        SCOPED_TRACE(step.pane);
        step.focus->setFocus(Qt::OtherFocusReason);
        ProcessEvents();
        // setFocus can fail without a word. Then the pane check could pass on the focus left from
        // the previous step.
        ASSERT_EQ(QApplication::focusWidget(), step.focus);
        EXPECT_EQ(m_browser->GetFileCommandPane(), step.pane);
        EXPECT_EQ(Enabled(kDelete), step.deletable);
    }
}

// Both answers are tried on the same selection, No first, since the file must still be there for
// the second attempt.
TEST_F(BrowserFileCommandsTest, DeleteMovesTheChosenItemToTheTrashOnlyWhenTheUserSaysYes)
{
    Select({"b.jpg"});
    m_prompts.QueueAnswer(IDNO);
    Run(kDelete);
    ASSERT_EQ(m_prompts.Questions().size(), 1u);
    // The mask removes the icon and default-button bits, so only the kind of buttons is compared.
    EXPECT_EQ(m_prompts.Questions()[0].type & MB_TYPEMASK, MB_YESNO);
    EXPECT_EQ(ReadAll(Photos() / "b.jpg"), "picture b.jpg");
    EXPECT_FALSE(fs::exists(TrashFiles() / "b.jpg"));
    EXPECT_EQ(m_browser->Calls().deleted, 0);

    m_prompts.QueueAnswer(IDYES);
    Run(kDelete);
    // Questions are kept from the first attempt, so one more makes two. A third would be an error
    // message.
    EXPECT_EQ(m_prompts.Questions().size(), 2u);
    EXPECT_FALSE(fs::exists(Photos() / "b.jpg"));
    EXPECT_EQ(ReadAll(TrashFiles() / "b.jpg"), "picture b.jpg");
    EXPECT_TRUE(fs::exists(m_dir.path() / "data" / "Trash" / "info" / "b.jpg.trashinfo"));
    EXPECT_EQ(m_browser->Calls().deleted, 1);
    for (const char* kept : {"a.jpg", "c.jpg"})
        EXPECT_TRUE(fs::exists(Photos() / kept)) << kept;
}

TEST_F(BrowserFileCommandsTest, ADeleteThatFailsIsReportedAndLosesNothing)
{
    // A Trash that cannot be made: the items cannot go there, and are never removed instead.
    fs::create_directories(m_dir.path() / "data");
    // A plain file takes the name the Trash folder needs, so the folders below it cannot be
    // created.
    orquil::test::WriteFile(m_dir.path() / "data" / "Trash", "not a folder");
    Select({"a.jpg", "c.jpg"});
    m_prompts.QueueAnswer(IDYES);
    Run(kDelete);
    const auto questions = m_prompts.Questions();
    // The first entry is the question answered with Yes, the second the report of the failure.
    ASSERT_EQ(questions.size(), 2u);
    EXPECT_EQ(questions[1].type & MB_TYPEMASK, MB_OK);
    EXPECT_EQ(questions[1].text, u"The items could not be deleted.");
    EXPECT_EQ(ReadAll(Photos() / "a.jpg"), "picture a.jpg");
    EXPECT_EQ(ReadAll(Photos() / "c.jpg"), "picture c.jpg");
    EXPECT_EQ(m_browser->Calls().deleted, 0) << "a failed delete told the frames of deleted items";
}

TEST_F(BrowserFileCommandsTest, ADeleteThatFailsForOneItemTellsOfTheOneThatWent)
{
    // The Trash refuses a name whose info file's name would be too long.
    const std::string tooLong = std::string(246, 'n') + ".jpg";
    // The name has 246 + 4 = 250 characters, which fits the usual limit of 255. With ".trashinfo"
    // added it has 260 and does not, so the file can exist but cannot go to the Trash.
    orquil::test::WriteFile(Photos() / tooLong, "long");
    // The list filled by SetUp does not know the new file, so the entries are fetched again and
    // put into the list by hand.
    const DirEntryRefCountPtr folder = m_manager->GetDirEntryFromPath(Photos().u16string(), {});
    CDirRefTable items;
    for (const std::string& name : {std::string("a.jpg"), std::string("album"), tooLong})
        items.Add(m_manager->GetDirEntryFromPath((Photos() / name).u16string(), folder));
    CGroupTable& groups = List().GetGroups();
    groups.RemoveAllGroups();
    groups.AddEntriesQuick(items);
    // Tells the list that its listing is complete, as after a real browse, before items are
    // selected by name.
    List().OnBrowseFinished(false, false, {}, {});
    Select({"a.jpg", tooLong});
    m_prompts.QueueAnswer(IDYES);
    Run(kDelete);
    const auto questions = m_prompts.Questions();
    ASSERT_EQ(questions.size(), 2u);
    EXPECT_EQ(questions[1].text, u"The items could not be deleted.");
    EXPECT_EQ(ReadAll(Photos() / tooLong), "long");
    EXPECT_EQ(ReadAll(TrashFiles() / "a.jpg"), "picture a.jpg");
    // The failed item does not hold back the notice for the one that was moved: a.jpg has left the
    // folder, and the frames still have to drop it.
    EXPECT_EQ(m_browser->Calls().deleted, 1) << "the frames were not told of the item that went";
}

// Checks each format that Copy writes, byte by byte where the layout is fixed, then uses the same
// clipboard for a paste. Cut repeats this with two items and the move effect.
TEST_F(BrowserFileCommandsTest, CopyAndCutWriteTheClipboardThatPasteTakesIntoAFolder)
{
    Select({"a.jpg"});
    Run(kCopy);
    // The clipboard owns this object and replaces it at the next change, so it is not used after
    // the Cut below.
    const QMimeData* copied = QGuiApplication::clipboard()->mimeData();
    ASSERT_NE(copied, nullptr);
    const QString path = QString::fromStdString((Photos() / "a.jpg").string());
    EXPECT_EQ(copied->urls(), QList<QUrl>{QUrl::fromLocalFile(path)});
    EXPECT_EQ(copied->text(), path);
    EXPECT_EQ(copied->html(), QStringLiteral("<IMG src=\"file://") + path + QStringLiteral("\">"));
    const QByteArray effect = copied->data(QString::fromLatin1(CBrowser::kPreferredDropEffectMimeType));
    // The effect is a four-byte little-endian number, 1 for copy and 2 for move, so its first byte
    // tells them apart.
    ASSERT_EQ(effect.size(), 4);
    EXPECT_EQ(effect[0], 1);
    const QByteArray files = copied->data(QString::fromLatin1(CBrowser::kFilesToCategoryMimeType));
    ASSERT_GT(files.size(), 20);
    // The data starts with the 20-byte DROPFILES header of Windows. Its first number is the offset
    // of the names, 20, and the one at byte 16 says that they are wide characters.
    EXPECT_EQ(files[0], 20);
    EXPECT_EQ(files[16], 1);
    // Reads from the end of the header up to the first zero character, which gives the first path.
    EXPECT_EQ(QString::fromUtf16(reinterpret_cast<const char16_t*>(files.constData() + 20)), path);
    // Two zero characters of two bytes each: one ends the last path, the other ends the list.
    EXPECT_TRUE(files.endsWith(QByteArray(4, '\0')));

    Select({"album"});
    // The target is the selected album, not the browsed folder that already holds a.jpg.
    Run(kPasteIntoFolder);
    EXPECT_EQ(ReadAll(Photos() / "album" / "a.jpg"), "picture a.jpg");
    EXPECT_TRUE(fs::exists(Photos() / "a.jpg"));

    // Two items cut: the text has one line per item, the effect is a move, the paste moves them.
    Select({"b.jpg", "c.jpg"});
    Run(kCut);
    const QMimeData* cut = QGuiApplication::clipboard()->mimeData();
    ASSERT_NE(cut, nullptr);
    EXPECT_EQ(cut->text().split(QStringLiteral("\r\n")).size(), 2);
    EXPECT_EQ(cut->data(QString::fromLatin1(CBrowser::kPreferredDropEffectMimeType))[0], 2);
    Select({"album"});
    Run(kPasteIntoFolder);
    for (const char* name : {"b.jpg", "c.jpg"}) {
        // Reading the text at the new place and finding the old place empty together show a move,
        // not a copy or a loss.
        EXPECT_EQ(ReadAll(Photos() / "album" / name), std::string("picture ") + name);
        EXPECT_FALSE(fs::exists(Photos() / name)) << name;
    }
}

TEST_F(BrowserFileCommandsTest, NewFolderAndPasteWorkInTheBrowsedFolder)
{
    Select({});
    Run(kNewFolder);
    EXPECT_TRUE(fs::is_directory(Photos() / "New Folder"));
    // The frames are told once of the new folder.
    EXPECT_EQ(m_browser->Calls().added, 1);

    // Files of another folder on the clipboard go into the browsed one.
    orquil::test::WriteFile(m_dir.path() / "elsewhere.jpg", "from elsewhere");
    auto* data = new QMimeData;
    // Only addresses are put on the clipboard, with no preferred effect beside them, and the paste
    // then copies.
    data->setUrls({QUrl::fromLocalFile(QString::fromStdString((m_dir.path() / "elsewhere.jpg").string()))});
    QGuiApplication::clipboard()->setMimeData(data);
    Run(kPaste);
    EXPECT_EQ(ReadAll(Photos() / "elsewhere.jpg"), "from elsewhere");
    EXPECT_TRUE(fs::exists(m_dir.path() / "elsewhere.jpg")) << "a copy leaves the original";
}

TEST_F(BrowserFileCommandsTest, RenameOpensTheEditOnTheOneSelectedItemAndNothingForSeveral)
{
    QApplication::setActiveWindow(m_browser);
    QWidget* list = List().GetListWidget();
    // The edit in place is a visible child of the list that has the focus. The list itself is
    // excluded, as it holds the focus while no edit is open.
    const auto editOpen = [list] {
        QWidget* focus = QApplication::focusWidget();
        return focus && focus != list && list->isAncestorOf(focus) && focus->isVisible();
    };
    Select({"a.jpg", "b.jpg"});
    // Puts the focus on the list first, so that whatever had it before cannot decide the check.
    list->setFocus(Qt::OtherFocusReason);
    Run(kRename);
    EXPECT_FALSE(editOpen()) << "several items are renamed by the batch rename, not in place";

    Select({"a.jpg"});
    list->setFocus(Qt::OtherFocusReason);
    Run(kRename);
    ASSERT_TRUE(editOpen());
    // The name before the extension is taken; the extension stays.
    QTest::keyClicks(QApplication::focusWidget(), QStringLiteral("renamed"));
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Return);
    ProcessEvents();
    EXPECT_EQ(ReadAll(Photos() / "renamed.jpg"), "picture a.jpg");
    EXPECT_FALSE(fs::exists(Photos() / "a.jpg"));
}

TEST_F(BrowserFileCommandsTest, CopyToFolderCopiesIntoTheChosenFolderAndACancelDoesNothing)
{
    const fs::path other = m_dir.path() / "other";
    fs::create_directories(other);
    Select({"a.jpg"});
    int asked = 0;
    // The folder goes both ways: it comes in as the place where the dialog starts and goes out as
    // the choice. Returning false is a cancel, and then nothing may be copied.
    CBrowser::SetFolderChooser([&](QWidget*, int type, std::u16string& folder) {
        ++asked;
        EXPECT_EQ(type, 1);
        EXPECT_EQ(folder, Photos().u16string()) << "the dialog starts at the browsed folder";
        return false;
    });
    Run(kCopyTo);
    EXPECT_EQ(asked, 1);
    EXPECT_FALSE(fs::exists(other / "a.jpg"));

    // Stays installed for the Move To below as well, so both commands get the same target.
    CBrowser::SetFolderChooser([&](QWidget*, int, std::u16string& folder) {
        folder = other.u16string();
        return true;
    });
    Run(kCopyTo);
    EXPECT_EQ(ReadAll(other / "a.jpg"), "picture a.jpg");
    EXPECT_TRUE(fs::exists(Photos() / "a.jpg"));

    Select({"b.jpg"});
    Run(kMoveTo);
    EXPECT_EQ(ReadAll(other / "b.jpg"), "picture b.jpg");
    EXPECT_FALSE(fs::exists(Photos() / "b.jpg"));
}

// Select All takes the album along with the three pictures, hence 4.
TEST_F(BrowserFileCommandsTest, SelectAllAndNoneAndPropertiesActOnTheFrame)
{
    Select({});
    Run(kSelectAll);
    EXPECT_EQ(List().GetSelectedCount(), 4);
    Run(kSelectNone);
    EXPECT_EQ(List().GetSelectedCount(), 0);

    QDockWidget* properties = m_browser->GetPane(VIEW_PROPERTIES);
    ASSERT_NE(properties, nullptr);
    // Removed and docked again on the right so that the pane stands alone and not as one tab among
    // others. Removing a dock widget hides it, so it has to be shown again afterwards.
    m_browser->removeDockWidget(properties);
    m_browser->addDockWidget(Qt::RightDockWidgetArea, properties);
    properties->show();
    ProcessEvents();
    ASSERT_TRUE(m_browser->tabifiedDockWidgets(properties).isEmpty());
    // The command is a toggle: the first run hides the visible pane, the second brings it back.
    Run(kProperties);
    EXPECT_TRUE(properties->isHidden());
    Run(kProperties);
    EXPECT_FALSE(properties->isHidden());
}

TEST_F(BrowserFileCommandsTest, OpeningFilesThatAreNoPicturesWarns)
{
    orquil::test::WriteFile(Photos() / "notes.txt", "no picture");
    SetImageOpenDialogScript([this](QFileDialog& dialog) {
        dialog.selectFile(QString::fromStdString((Photos() / "notes.txt").string()));
        // accept is protected in QFileDialog but public in QDialog. The call is virtual, so the
        // file dialog's own version still runs.
        static_cast<QDialog&>(dialog).accept();
    });
    Run(2102);
    const auto questions = m_prompts.Questions();
    ASSERT_EQ(questions.size(), 1u);
    EXPECT_EQ(questions[0].text, u"None of the chosen files is a picture the program can show.");
    EXPECT_EQ(questions[0].caption, u"Orquil Vantor 7");

    // A cancelled dialog says nothing.
    SetImageOpenDialogScript([](QFileDialog& dialog) { dialog.reject(); });
    Run(2102);
    // Still the one warning from the first run, so the cancel added none.
    EXPECT_EQ(m_prompts.Questions().size(), 1u);
}

} // namespace
