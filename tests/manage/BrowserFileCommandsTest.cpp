// The Manage frame's file commands over files on disk: what they allow for each kind of selection,
// what the list's menu offers of them, delete to the Trash with its question, a delete that fails,
// and the clipboard that copy and cut write and paste reads.
#include "FrameCommandFixture.h"
#include "FakeFolderServices.h"
#include "browser/CFolderTreeCtrl.h"
#include "browser/CAdvancedFileListCtrl.h"

#include "browser/CCopyPaste.h"
#include "browser/CFileListController.h"
#include "browser/ShellContextMenu.h"
#include "browser/FileListCommandServices.h"
#include "browser/FileListDropServices.h"
#include "core/FileCopy.h"
#include "core/ShellItemList.h"
#include "options/BrowserOptions.h"
#include "options/COptions.h"
#include "filemodel/CDirEntry.h"
#include "filemodel/browse/BrowseJobPosting.h"
#include "filemodel/data/CDataManager.h"
#include "filemodel/folders/ArchiveServices.h"
#include "imageio/CDevelopedController.h"
#include "imageio/CFileOperation.h"
#include "manage/BrowserToolCommands.h"
#include "imageio/ui/ImageOpenDialog.h"
#include "platform/base/Text.h"
#include "platform/lang/LanguageBundle.h"
#include "platform/widgets/CCmdTarget.h"
#include "platform/window/PromptService.h"
#include "platform/window/WindowFunctions.h"
#include "plugins/PlugInManager.h"
#include "tests/support/DecoderPlugIns.h"
#include "tests/support/PumpUntil.h"
#include "tests/support/TestTiff.h"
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
#include <QRegularExpression>

#include <algorithm>
#include <cctype>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <map>
#include <optional>
#include <set>
#include <string>

namespace {

namespace fs = std::filesystem;
using orquil::test::ProcessEvents;

// Command numbers of the frame, handed to Enabled, Run and RunHandler and compared with what the
// menus hold. The tests also use some bare numbers: 2061 extracts an archive to a folder, 2036
// copies the picture itself, 2064 goes to a file, 2026 makes a shortcut, 2102 opens pictures, 2220
// is the batch rename and 10657 selects the tagged items.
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

// A file that is missing or cannot be opened reads as an empty string, not as an error. Comparing
// with the expected content therefore proves that the file exists too, but a check that some text
// is absent would also pass for a lost file; pair it with a check for text that must be there, as
// the zip delete test does.
std::string ReadAll(const fs::path& path)
{
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
}

/// Every command of a menu and its pop-ups.
std::set<int> MenuCommands(const QMenu& menu)
{
    // A set, so a command that stands both in the menu and in one of its pop-ups counts once, and
    // the order of the menu plays no part in the comparison.
    std::set<int> commands;
    for (QAction* action : menu.actions()) {
        // An action that opens a pop-up adds what is inside it and not a command of its own. The
        // other actions count when their command is not 0, which leaves out separators and actions
        // without a number.
        if (QMenu* sub = action->menu()) {
            const std::set<int> inner = MenuCommands(*sub);
            commands.insert(inner.begin(), inner.end());
        } else if (const int id = orquil::ui::GetActionCommand(action)) {
            commands.insert(id);
        }
    }
    return commands;
}

// Each test works on real files in a temporary photos folder: a.jpg, b.jpg, c.jpg and the folder
// album. Each file holds its own name ("picture a.jpg"), so reading a file after a move or copy
// tells which one arrived, not just that something did. Dialogs are answered through the static
// hooks of CBrowser, and question boxes through m_prompts.
class BrowserFileCommandsTest : public orquil::test::FrameCommandFixture {
protected:
    // The files are made before the frame opens, because ShowPhotos puts them in the list by name.
    // ShowPhotos has an ASSERT of its own; when it fails it leaves that helper alone, and the
    // caller goes on.
    void SetUp() override
    {
        FrameCommandFixture::SetUp();
        fs::create_directories(Photos() / "album");
        for (const char* name : {"a.jpg", "b.jpg", "c.jpg"})
            orquil::test::WriteFile(Photos() / name, std::string("picture ") + name);
        CBrowser::SetFolderChooser({});
        OpenListFrame();
        ShowPhotos();
    }
    // The hooks and the clipboard belong to the process, not to the test. Many hooks are lambdas
    // holding references to a test's local variables, so one left behind would be called by a
    // later test with variables that are gone. Clearing them here also covers a test that an
    // ASSERT ended before its own clean-up.
    void TearDown() override
    {
        // Handing over an empty function takes a hook out again; the same form is used for every
        // hook below.
        SetContextMenuRunner({});
        SetImageOpenDialogScript({});
        CBrowser::SetFolderChooser({});
        CBrowser::SetBasketDeleteChooser({});
        CBrowser::SetShortcutTargetChooser({});
        CBrowser::SetPackedSourceReleaser({});
        CBrowser::SetMoveCopyDialog({});
        CBrowser::SetExtractErrorList({});
        CCopyPaste::SetOperationProgress({});
        QGuiApplication::clipboard()->clear();
        FrameCommandFixture::TearDown();
        // The archives the data manager opened are closed with it, before their plug-in goes.
        if (m_zipProgram) {
            // Taken down in the reverse order of LoadZipPlugIn: first the earlier host is put
            // back, so that nothing asks the plug-ins through m_archiveHost, then the plug-in
            // manager shuts down, and the folder its files were loaded from goes last.
            SetArchivePlugInHost(m_previousArchiveHost);
            ThePlugInManager().Shutdown();
            m_zipProgram.reset();
        }
    }

#ifdef AM_ZIP_PATH
    /// The zip plug-in of the build, found as the program finds it, until the frame is gone.
    /// withDecoders: the standard decoder beside it, so pictures inside an archive can be read.
    void LoadZipPlugIn(bool withDecoders = false)
    {
        // Builds a small program folder with a PlugIns folder in it, starts the plug-in manager on
        // that folder and lets it scan. Filling the optional also tells TearDown that there is
        // something to shut down. An ASSERT that fails in here returns from this helper, not from
        // the test that called it.
        m_zipProgram.emplace();
        fs::create_directories(m_zipProgram->path() / "PlugIns");
        // Both files come from the same build folder and must lie side by side here.
        for (const char* file : {"AM_Zip.qxm", "AM_ZipCore.so"})
            fs::copy_file(fs::path(AM_ZIP_PATH).parent_path() / file, m_zipProgram->path() / "PlugIns" / file);
        // A bit mask of the plug-in kinds the scan looks for; the decoder kind is added below when
        // a test wants pictures inside an archive to be decoded.
        int kinds = PLUGIN_KIND_ARCHIVE;
#ifdef ZELSTD_PLUGIN_PATH
        if (withDecoders) {
            CDIBFactory::CreateInstance();
            // The decoder is copied under a fixed name, whatever the build calls its file.
            fs::copy_file(ZELSTD_PLUGIN_PATH, m_zipProgram->path() / "PlugIns" / "IDE_ZELStd.qxm");
            kinds |= PLUGIN_KIND_DECODER;
        }
#else
        ASSERT_FALSE(withDecoders) << "the build has no decoder";
#endif
        PlugInManagerStartup startup;
        startup.productTitle = u"Orquil Vantor 7";
        startup.programFolder = m_zipProgram->path().u16string();
        ThePlugInManager().Init(startup);
        ThePlugInManager().ScanPlugIns(kinds);
        // Stops early when the scan did not bring the zip plug-in, since otherwise the tests would
        // fail later with archives treated as plain files.
        ASSERT_TRUE(ThePlugInManager().IsArchiveExtension(u"zip"));
        // From here archives are opened through this fixture's host; the one before it is kept for
        // TearDown to put back.
        m_previousArchiveHost = SetArchivePlugInHost(&m_archiveHost);
    }
#endif

    // Empty while no plug-in is loaded, and so also the flag by which TearDown knows whether the
    // plug-in manager has to be shut down.
    std::optional<orquil::test::ScopedTempDir> m_zipProgram;
    CManagerArchivePlugInHost m_archiveHost{ThePlugInManager()};
    IArchivePlugInHost* m_previousArchiveHost = nullptr;

    // The freedesktop Trash layout: the deleted files lie in files, and its sibling info holds a
    // .trashinfo file for each of them.
    fs::path TrashFiles() const { return m_dir.path() / "data" / "Trash" / "files"; }

    /// The folder pane shown with its tree over the data manager; null without the pane.
    CFolderTreeBar* ShowFolderPane()
    {
        // The tree needs the data manager before it can show folders, and the events are run so
        // that the pane is laid out when the caller gets it.
        CFolderTreeBar* pane = m_browser->GetFolderTreeBar();
        if (!pane)
            return nullptr;
        pane->show();
        pane->ShowFolderTree(m_browser, m_manager.get());
        ProcessEvents();
        return pane;
    }

    /// Shows the photos folder as the frame's scope, its four items in the list as a finished
    /// listing leaves them (the fixture's browse finds nothing).
    void ShowPhotos()
    {
        // Show sets the scope and fills the list; the count that follows makes sure all four items
        // really arrived, so that a later test does not judge commands on a list that is short of
        // one.
        Show({"a.jpg", "album", "b.jpg", "c.jpg"});
        CDirRefTable all;
        List().GetEntries(all, true, false);
        ASSERT_EQ(all.GetCount(), 4);
    }

    /// The photos folder's items and one more file of it.
    void ShowPhotosWith(const char* extra)
    {
        // The extra file has to be on the disk already, as the tests that use this write it first.
        // Unlike ShowPhotos this does not count the items.
        Show({"a.jpg", "album", "b.jpg", "c.jpg", extra});
    }

    /// The commands of the list's item menu for the selection.
    std::set<int> ItemMenu()
    {
        // Opens the real context menu of the list, but with a runner in place of the one that
        // waits for a click. The runner notes the commands and returns no action, so nothing is
        // chosen and no command runs.
        std::set<int> shown;
        SetContextMenuRunner([&shown](QMenu& menu, QPoint) -> QAction* {
            shown = MenuCommands(menu);
            // With ORQUIL_FRAME_SCREENSHOTS set, a picture of each menu is saved to that folder.
            // The static counter runs on over all calls, so four cases give file-menu-1.png to
            // file-menu-4.png and none writes over another.
            if (const char* folder = std::getenv("ORQUIL_FRAME_SCREENSHOTS")) {
                static int serial = 0;
                menu.adjustSize();
                menu.grab().save(QString::fromUtf8(folder) + QStringLiteral("/file-menu-%1.png").arg(++serial));
            }
            return nullptr;
        });
        List().ShowContextMenu(POINT{2, 2});
        // The runner holds a reference to the local set and must be gone before this function
        // returns.
        SetContextMenuRunner({});
        return shown;
    }
};

// Two things are compared for each selection: whether a command is enabled, and whether the item
// menu offers it. They differ on purpose. With a.jpg selected, Paste, New Folder and Select All
// are enabled, but the item menu leaves them out; with nothing selected the menu offers just those
// three.
TEST_F(BrowserFileCommandsTest, TheSelectionDecidesWhichFileCommandsAreOffered)
{
    // Files on the clipboard: a paste has something to take.
    auto* data = new QMimeData;
    // The clipboard takes ownership of the mime data, so it is not deleted here.
    data->setUrls({QUrl::fromLocalFile(QString::fromStdString((Photos() / "a.jpg").string()))});
    QGuiApplication::clipboard()->setMimeData(data);

    // Every command in this list is checked in every case, so a command that is wrongly enabled
    // fails the test as much as one that is wrongly disabled.
    const std::vector<UINT> commands{kDelete, kRename,          kCut,       kCopy,      kCopyTo,    kMoveTo,
                                     kPaste,  kPasteIntoFolder, kNewFolder, kSelectAll, kSelectNone};
    struct Case {
        const char* name;
        std::set<std::string> selected;
        std::set<UINT> enabled;
        /// File commands of the item menu.
        std::set<int> menu;
    };
    // Ten of the eleven commands. Paste Into Folder is the one left out, as it needs a selected
    // folder to paste into; the folder case adds it.
    const std::set<UINT> onItems{kDelete, kRename, kCut,       kCopy,      kCopyTo,
                                 kMoveTo, kPaste,  kNewFolder, kSelectAll, kSelectNone};
    const Case cases[] = {
        {"nothing", {}, {kPaste, kNewFolder, kSelectAll}, {kNewFolder, kPaste, kSelectAll}},
        {"one image", {"a.jpg"}, onItems, {kCut, kCopy, kDelete, kRename, kProperties}},
        {"several images", {"a.jpg", "b.jpg", "c.jpg"}, onItems, {kCut, kCopy, kDelete, kRename, kProperties}},
        {"a folder",
         {"album"},
         [&] {
             std::set<UINT> all = onItems;
             all.insert(kPasteIntoFolder);
             return all;
         }(),
         {kCut, kCopy, kPasteIntoFolder, kDelete, kRename, kProperties}},
    };
    // The menu holds more than this test is about, so what it shows is cut down to these commands
    // before the comparison. Copy To, Move To and Select None are not among them; whether the menu
    // has those is not checked here.
    const std::set<int> fileCommands{kNewFolder, kProperties, kDelete,          kRename,   kCut,
                                     kCopy,      kPaste,      kPasteIntoFolder, kSelectAll};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Select({c.selected.begin(), c.selected.end()});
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
    // With nothing selected Paste was enabled in the first case; the emptied clipboard is the one
    // thing that has changed, so it is what disables the command now.
    Select({});
    EXPECT_FALSE(Enabled(kPaste));
}

// The task pane has no files of its own. When it takes the focus, GetFileCommandPane must go on
// naming the pane that had it before, and commands such as Delete must follow that pane.
TEST_F(BrowserFileCommandsTest, CommandsActOnThePaneThatHadTheFocusBeforeTheTaskPane)
{
    Select({"a.jpg"});
    // Qt gives a widget the keyboard focus only inside the active window, so the frame is made
    // active before the steps set a focus.
    QApplication::setActiveWindow(m_browser);
    QWidget* tree = m_browser->GetFolderTreeBar()->widget();
    QWidget* list = List().GetListWidget();
    auto* task = new QLineEdit;
    m_browser->GetTaskPaneBar()->setWidget(task);
    for (QDockWidget* pane : {static_cast<QDockWidget*>(m_browser->GetFolderTreeBar()),
                              static_cast<QDockWidget*>(m_browser->GetTaskPaneBar())}) {
        // A pane that is hidden, or lies behind another tab, cannot take the focus, so both are
        // shown and brought to the front.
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
        // If the focus did not arrive, the checks after this would judge the pane of the step
        // before, so the test stops here.
        ASSERT_EQ(QApplication::focusWidget(), step.focus);
        EXPECT_EQ(m_browser->GetFileCommandPane(), step.pane);
        EXPECT_EQ(Enabled(kDelete), step.deletable);
    }
}

/// The answers of the progress window as a user gives them: replace an item whose name is taken,
/// go on without an item that fails (Ignore).
std::int32_t ReplaceAndIgnore(FileOperationProgress* progress)
{
    // State 2 is an item that failed; -1 goes on without it. The extract test relies on this to
    // reach the end of its run with a damaged member in the archive.
    if (progress->state == 2)
        return -1;
    // State 1 asks about a name that is taken, and 2 replaces the item there. Every other state
    // gets 1, which lets the operation go on.
    return progress->state == 1 ? 2 : 1;
}

#ifdef AM_ZIP_PATH
/// A zip archive of stored members, written byte by byte.
std::string StoredZip(const std::vector<std::pair<std::string, std::string>>& members)
{
    // The CRC-32 that zip uses, worked out bit by bit. The term 0u - (crc & 1u) is all ones when
    // the lowest bit is set and zero otherwise, so the polynomial goes in only for a set bit.
    // Empty data gives ~0xFFFFFFFF, which is 0. The value has to be right, because the extract
    // tests expect an intact member to come out and a changed one to be refused.
    const auto crc32 = [](const std::string& data) {
        std::uint32_t crc = 0xFFFFFFFFu;
        for (unsigned char byte : data) {
            crc ^= byte;
            for (int bit = 0; bit < 8; ++bit)
                crc = (crc >> 1) ^ (0xEDB88320u & (0u - (crc & 1u)));
        }
        return ~crc;
    };
    // Zip numbers are stored with the lowest byte first: the value 10 in two bytes becomes 0A 00.
    const auto put = [](std::string& out, std::uint32_t value, int bytes) {
        for (int i = 0; i < bytes; ++i)
            out.push_back(static_cast<char>((value >> (8 * i)) & 0xFF));
    };
    // The members and the central directory grow side by side and are joined at the end, since the
    // directory has to follow all the members in the file.
    std::string body;
    std::string directory;
    for (const auto& [name, data] : members) {
        // Taken before anything of this member is added, so it is where the member's own header
        // starts. For x.jpg holding "picture x" that header, name and data take 30 + 5 + 9 = 44
        // bytes, so the offset of y.jpg after it is 44.
        const std::uint32_t offset = static_cast<std::uint32_t>(body.size());
        const std::uint32_t crc = crc32(data);
        const auto size = static_cast<std::uint32_t>(data.size());
        const auto length = static_cast<std::uint32_t>(name.size());
        // The local header, 30 bytes. The method is 0, stored, so both size fields hold the same
        // number and the data stands in the file as it is. The tests rely on that when they look
        // for "picture x" in the raw bytes of the archive.
        put(body, 0x04034B50u, 4), put(body, 10, 2), put(body, 0, 2), put(body, 0, 2), put(body, 0, 2);
        put(body, 0x21, 2), put(body, crc, 4), put(body, size, 4), put(body, size, 4), put(body, length, 2);
        put(body, 0, 2);
        body += name + data;
        // The member's entry in the central directory, 46 bytes and then the name. It repeats the
        // checksum and sizes of the local header and adds the offset, so a change to one has to be
        // made in the other too. The name now stands in the archive twice.
        put(directory, 0x02014B50u, 4), put(directory, 20, 2), put(directory, 10, 2), put(directory, 0, 2);
        put(directory, 0, 2), put(directory, 0, 2), put(directory, 0x21, 2), put(directory, crc, 4);
        put(directory, size, 4), put(directory, size, 4), put(directory, length, 2), put(directory, 0, 2);
        put(directory, 0, 2), put(directory, 0, 2), put(directory, 0, 2), put(directory, 0, 4);
        put(directory, offset, 4);
        directory += name;
    }
    std::string zip = body + directory;
    // The end record, 22 bytes: the number of members twice, the length of the directory, and
    // where it starts, which is the length of the body. With x.jpg and y.jpg of nine bytes each
    // that is 88 bytes of members, 102 of directory and 22 here, 212 in all.
    put(zip, 0x06054B50u, 4), put(zip, 0, 2), put(zip, 0, 2);
    put(zip, static_cast<std::uint32_t>(members.size()), 2), put(zip, static_cast<std::uint32_t>(members.size()), 2);
    put(zip, static_cast<std::uint32_t>(directory.size()), 4), put(zip, static_cast<std::uint32_t>(body.size()), 4);
    put(zip, 0, 2);
    return zip;
}

// An archive has no Trash to fall back on, so the question has to say that the picture goes for
// good, and it may be asked just once.
TEST_F(BrowserFileCommandsTest, DeletingAPictureInsideAZipTakesItOutOfTheArchiveAfterOneQuestion)
{
    LoadZipPlugIn();

    orquil::test::WriteFile(Photos() / "trip.zip", StoredZip({{"x.jpg", "picture x"}, {"y.jpg", "picture y"}}));
    // The archive is browsed as if it were a folder; a null result would mean that it was not
    // opened, and there would be nothing to select.
    ASSERT_FALSE(orquil::test::ShowFolderItems(*m_browser, *m_manager, Photos() / "trip.zip", {"x.jpg", "y.jpg"}).IsNull());
    Select({"x.jpg"});
    EXPECT_TRUE(Enabled(kDelete));
    // Answers are queued before the command runs, because the question comes up, and is answered,
    // inside Run.
    m_prompts.QueueAnswer(IDYES);
    Run(kDelete);
    const auto questions = m_prompts.Questions();
    ASSERT_EQ(questions.size(), 1u);
    EXPECT_NE(questions[0].text.find(u"for good"), std::u16string::npos);
    const std::string zip = ReadAll(Photos() / "trip.zip");
    // The name stands in the member's header and in the central directory, so finding it nowhere
    // means that both are gone. The check for the other picture's data after this shows that the
    // archive was not simply emptied or lost.
    EXPECT_EQ(zip.find("x.jpg"), std::string::npos) << "the picture is still in the archive";
    EXPECT_NE(zip.find("picture y"), std::string::npos);
    EXPECT_EQ(m_browser->Calls().deleted, 1);
    if (const char* folder = std::getenv("ORQUIL_FRAME_SCREENSHOTS"))
        if (QWidget* window = QApplication::activeWindow())
            window->grab().save(QString::fromUtf8(folder) + QStringLiteral("/zip-after-delete.png"));
}

// Extracts a whole archive picked in the list, not a member picked inside it. Three things are
// checked: the pictures lie in the chosen folder, the archive has kept its members, and the lists
// were told once for the whole run and not once per picture.
TEST_F(BrowserFileCommandsTest, ExtractToFolderLeavesTheArchivesPicturesInTheChosenFolderAndTellsTheLists)
{
    LoadZipPlugIn();

    orquil::test::WriteFile(Photos() / "trip.zip", StoredZip({{"x.jpg", "picture x"}, {"y.jpg", "picture y"}}));
    const fs::path out = m_dir.path() / "out";
    fs::create_directories(out);
    ShowPhotosWith("trip.zip");
    Select({"trip.zip"});
    ASSERT_TRUE(Enabled(2061));
    int released = 0;
    // Counts how often the frame lets go of the archive it read. The test asks for at least one
    // release and not for an exact number.
    CBrowser::SetPackedSourceReleaser([&released](const DirEntryRefCountPtr&) { ++released; });
    // Stands in for the folder dialog: the reference carries the chosen folder back, and true
    // means that the user confirmed it.
    CBrowser::SetFolderChooser([&](QWidget*, int, std::u16string& folder) {
        folder = out.u16string();
        return true;
    });
    RunHandler(2061);
    CBrowser::SetPackedSourceReleaser({});
    CBrowser::SetFolderChooser({});
    EXPECT_TRUE(m_prompts.Questions().empty()) << "nothing failed";
    EXPECT_EQ(ReadAll(out / "x.jpg"), "picture x");
    EXPECT_EQ(ReadAll(out / "y.jpg"), "picture y");
    // The members are stored without compression, so their content can be searched for in the
    // archive's own bytes.
    EXPECT_NE(ReadAll(Photos() / "trip.zip").find("picture x"), std::string::npos) << "the archive stays whole";
    EXPECT_EQ(m_browser->Calls().added, 1) << "the lists learn of the extracted pictures";
    EXPECT_GT(released, 0) << "the archive read is let go";
    if (const char* folder = std::getenv("ORQUIL_FRAME_SCREENSHOTS")) {
        ASSERT_FALSE(orquil::test::ShowFolderItems(*m_browser, *m_manager, out, {"x.jpg", "y.jpg"}).IsNull());
        if (QWidget* window = QApplication::activeWindow())
            window->grab().save(QString::fromUtf8(folder) + QStringLiteral("/extracted.png"));
    }
}

// One bad member must not stop the others: x.jpg comes out, y.jpg is named in a list at the end,
// and the general failure box stays away.
TEST_F(BrowserFileCommandsTest, AnExtractThatFailsForOneMemberListsItAfterExtractingTheRest)
{
    LoadZipPlugIn();

    std::string zip = StoredZip({{"x.jpg", "picture x"}, {"y.jpg", "picture y"}});
    // y.jpg's bytes no longer match their checksum.
    zip.replace(zip.find("picture y"), 9, "damaged y");
    orquil::test::WriteFile(Photos() / "trip.zip", zip);
    const fs::path out = m_dir.path() / "out";
    fs::create_directories(out);
    ShowPhotosWith("trip.zip");
    Select({"trip.zip"});
    // This hook replaces the whole move and copy dialog and so sees the operation itself. Through
    // it the test sets the progress callback, which answers in place of a window that would wait
    // for a user. Type 2 is the extract; the copy and move commands ask with type 1.
    CBrowser::SetMoveCopyDialog([&](QWidget*, int type, CFileOperation& set, std::u16string& folder) {
        EXPECT_EQ(type, 2);
        folder = out.u16string();
        set.progressCallback = &ReplaceAndIgnore;
        return true;
    });
    std::vector<std::vector<std::u16string>> listed;
    // Each call adds one entry, so the outer size tells how often the list of errors was shown and
    // the inner size how many lines it had.
    CBrowser::SetExtractErrorList(
        [&listed](QWidget*, const std::vector<std::u16string>& lines) { listed.push_back(lines); });
    RunHandler(2061);
    EXPECT_EQ(ReadAll(out / "x.jpg"), "picture x");
    EXPECT_FALSE(fs::exists(out / "y.jpg")) << "the damaged member leaves no broken copy";
    ASSERT_EQ(listed.size(), 1u) << "the member that failed is listed once the run ends";
    ASSERT_EQ(listed[0].size(), 1u);
    // Looking backwards from position 0 can match only at the very start, so this tests that the
    // line begins with the name in quotes. The reason that follows it is left open.
    EXPECT_EQ(listed[0][0].rfind(u"\"y.jpg\": ", 0), 0u) << orquil::text::Utf16ToUtf8(listed[0][0]);
    EXPECT_EQ(m_browser->Calls().added, 1) << "the lists learn of the member that came out";
    for (const auto& question : m_prompts.Questions())
        EXPECT_NE(question.text.rfind(u"The items could not be moved or copied to ", 0), 0u) << "no failure box";

    // A whole extraction lists nothing.
    orquil::test::WriteFile(Photos() / "whole.zip", StoredZip({{"z.jpg", "picture z"}}));
    // The hooks from above are still in place, so this run goes to the same folder with the same
    // answers. The number of lists staying at 1 means that an extraction without errors shows
    // none.
    ShowPhotosWith("whole.zip");
    Select({"whole.zip"});
    RunHandler(2061);
    EXPECT_EQ(ReadAll(out / "z.jpg"), "picture z");
    EXPECT_EQ(listed.size(), 1u);
}

// The browsed folder is an archive here, so Paste has to add a member to the zip and not write a
// file to the disk.
TEST_F(BrowserFileCommandsTest, PastingAPictureIntoABrowsedZipPutsItIntoTheArchive)
{
    LoadZipPlugIn();

    orquil::test::WriteFile(Photos() / "trip.zip", StoredZip({{"x.jpg", "picture x"}}));
    ASSERT_FALSE(orquil::test::ShowFolderItems(*m_browser, *m_manager, Photos() / "trip.zip", {"x.jpg"}).IsNull());
    auto* data = new QMimeData;
    data->setUrls({QUrl::fromLocalFile(QString::fromStdString((Photos() / "a.jpg").string()))});
    QGuiApplication::clipboard()->setMimeData(data);
    // With nothing selected the paste goes to what the frame is browsing, the archive.
    Select({});
    EXPECT_TRUE(Enabled(kPaste));
    Run(kPaste);
    EXPECT_TRUE(m_prompts.Questions().empty());
    const std::string zip = ReadAll(Photos() / "trip.zip");
    EXPECT_NE(zip.find("a.jpg"), std::string::npos) << "the picture did not go into the archive";
    EXPECT_NE(zip.find("x.jpg"), std::string::npos);
    // The archive is a file, so this path can exist only if the paste had put a folder in its
    // place.
    EXPECT_FALSE(fs::exists(Photos() / "trip.zip" / "a.jpg"));
    EXPECT_EQ(ReadAll(Photos() / "a.jpg"), "picture a.jpg") << "a paste of a copy leaves the original";
    EXPECT_EQ(m_browser->Calls().added, 1);
    if (const char* folder = std::getenv("ORQUIL_FRAME_SCREENSHOTS"))
        if (QWidget* window = QApplication::activeWindow())
            window->grab().save(QString::fromUtf8(folder) + QStringLiteral("/zip-after-paste.png"));
}

/// The answer the paste's progress gives to "the name is taken", and how often it was asked.
int g_takenAnswer = 2;
// AnswerTaken is a plain function and cannot capture anything, so the test hands it the answer,
// and reads the number of questions, through these two variables. Both are set anew for each case.
int g_takenAsked = 0;

// Only state 1, the taken name, is counted. The other states are answered as well but must not
// raise the count, or the check for exactly one question would fail for a reason that has nothing
// to do with the name.
std::int32_t AnswerTaken(FileOperationProgress* progress)
{
    if (progress->state == 2)
        return 3;
    if (progress->state != 1)
        return 1;
    ++g_takenAsked;
    return g_takenAnswer;
}

// The archive already has an a.jpg, so the paste meets a taken name. The test follows the answer
// to its effect in the archive, and the frame's copy option to the flags of the operation.
TEST_F(BrowserFileCommandsTest, APasteOverAMemberOfABrowsedZipAsksThroughTheProgramsProgressAndKeepsTheCopyOption)
{
    LoadZipPlugIn();

    orquil::test::WriteFile(Photos() / "trip.zip", StoredZip({{"a.jpg", "stored a"}}));
    ASSERT_FALSE(orquil::test::ShowFolderItems(*m_browser, *m_manager, Photos() / "trip.zip", {"a.jpg"}).IsNull());
    std::uint32_t flags = 0;
    // Called with the operation before it runs: its flags are noted for the checks below, and the
    // progress callback answers in place of a window.
    CCopyPaste::SetOperationProgress([&flags](CFileOperation& set) {
        flags = set.flags;
        set.progressCallback = &AnswerTaken;
    });
    struct Case {
        int answer;
        DWORD preserve;  // the frame's copy option
        bool replaced;
    };
    // The order matters, as both cases work on the same archive. Answer 3 keeps the stored member,
    // so "stored a" is still there for the second case, where answer 2 replaces it. Were they
    // turned round, there would be nothing left to keep.
    const Case cases[] = {{3, 1, false}, {2, 0, true}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.answer);
        {
            // The inner braces end the guard on the options before the paste runs.
            auto ref = m_browser->GetFrameOptions()->GetFileOperationOptions();
            auto guard = ref.GetGuard();
            guard.Lock()->CopyPreserveDBInfo = c.preserve;
        }
        auto* data = new QMimeData;
        data->setUrls({QUrl::fromLocalFile(QString::fromStdString((Photos() / "a.jpg").string()))});
        QGuiApplication::clipboard()->setMimeData(data);
        g_takenAnswer = c.answer;
        g_takenAsked = 0;
        Select({});
        Run(kPaste);
        EXPECT_EQ(g_takenAsked, 1) << "the member of that name was kept without a question";
        // The option and the flag are opposites: with the option at 0 the operation carries
        // kNoCatalogCopy, with 1 it does not.
        EXPECT_EQ((flags & CFileOperation::kNoCatalogCopy) != 0, c.preserve == 0);
        const std::string zip = ReadAll(Photos() / "trip.zip");
        EXPECT_EQ(zip.find("stored a") == std::string::npos, c.replaced);
    }
    CCopyPaste::SetOperationProgress({});
    EXPECT_EQ(ReadAll(Photos() / "a.jpg"), "picture a.jpg");
}
#endif

// The same delete is run twice on one selection, first answered No and then Yes. After No the
// file, the Trash and the count of deletions are all as before, so what is found after Yes comes
// from the second run.
TEST_F(BrowserFileCommandsTest, DeleteMovesTheChosenItemToTheTrashOnlyWhenTheUserSaysYes)
{
    Select({"b.jpg"});
    m_prompts.QueueAnswer(IDNO);
    Run(kDelete);
    ASSERT_EQ(m_prompts.Questions().size(), 1u);
    // The lowest bits of the type hold the set of buttons; the mask drops the bits for the icon
    // and the default button.
    EXPECT_EQ(m_prompts.Questions()[0].type & MB_TYPEMASK, MB_YESNO);
    EXPECT_EQ(ReadAll(Photos() / "b.jpg"), "picture b.jpg");
    EXPECT_FALSE(fs::exists(TrashFiles() / "b.jpg"));
    EXPECT_EQ(m_browser->Calls().deleted, 0);

    m_prompts.QueueAnswer(IDYES);
    Run(kDelete);
    EXPECT_EQ(m_prompts.Questions().size(), 2u);
    EXPECT_FALSE(fs::exists(Photos() / "b.jpg"));
    EXPECT_EQ(ReadAll(TrashFiles() / "b.jpg"), "picture b.jpg");
    // The info file records where the item came from; without it the Trash could not put the item
    // back.
    EXPECT_TRUE(fs::exists(m_dir.path() / "data" / "Trash" / "info" / "b.jpg.trashinfo"));
    EXPECT_EQ(m_browser->Calls().deleted, 1);
    for (const char* kept : {"a.jpg", "c.jpg"})
        EXPECT_TRUE(fs::exists(Photos() / kept)) << kept;
}

TEST_F(BrowserFileCommandsTest, ADeleteThatFailsIsReportedAndLosesNothing)
{
    // A Trash that cannot be made: the items cannot go there, and are never removed instead.
    fs::create_directories(m_dir.path() / "data");
    // A plain file takes the place of the Trash folder, so no folder of that name can be made
    // there.
    orquil::test::WriteFile(m_dir.path() / "data" / "Trash", "not a folder");
    Select({"a.jpg", "c.jpg"});
    m_prompts.QueueAnswer(IDYES);
    Run(kDelete);
    const auto questions = m_prompts.Questions();
    // The first box is the question whether to delete, the second the report that it failed, which
    // has nothing but an OK button.
    ASSERT_EQ(questions.size(), 2u);
    EXPECT_EQ(questions[1].type & MB_TYPEMASK, MB_OK);
    EXPECT_EQ(questions[1].text, u"The items could not be deleted.");
    EXPECT_EQ(ReadAll(Photos() / "a.jpg"), "picture a.jpg");
    EXPECT_EQ(ReadAll(Photos() / "c.jpg"), "picture c.jpg");
    EXPECT_EQ(m_browser->Calls().deleted, 0) << "a failed delete told the frames of deleted items";
}

// A delete that half succeeds has to do both: report the failure, and tell the frames of the item
// that did go, or their lists would go on showing a file that is no longer there.
TEST_F(BrowserFileCommandsTest, ADeleteThatFailsForOneItemTellsOfTheOneThatWent)
{
    // The Trash refuses a name whose info file's name would be too long.
    const std::string tooLong = std::string(246, 'n') + ".jpg";
    orquil::test::WriteFile(Photos() / tooLong, "long");
    // The list is filled by hand here: entries are made with the photos folder as their parent,
    // put into the group table in place of the old ones, and OnBrowseFinished has the list take
    // them over as if a listing had ended. Several tests below do the same.
    const DirEntryRefCountPtr folder = m_manager->GetDirEntryFromPath(Photos().u16string(), {});
    CDirRefTable items;
    for (const std::string& name : {std::string("a.jpg"), std::string("album"), tooLong})
        items.Add(m_manager->GetDirEntryFromPath((Photos() / name).u16string(), folder));
    CGroupTable& groups = List().GetGroups();
    groups.RemoveAllGroups();
    groups.AddEntriesQuick(items);
    List().OnBrowseFinished(false, false, {}, {});
    Select({"a.jpg", tooLong});
    m_prompts.QueueAnswer(IDYES);
    Run(kDelete);
    const auto questions = m_prompts.Questions();
    ASSERT_EQ(questions.size(), 2u);
    EXPECT_EQ(questions[1].text, u"The items could not be deleted.");
    EXPECT_EQ(ReadAll(Photos() / tooLong), "long");
    EXPECT_EQ(ReadAll(TrashFiles() / "a.jpg"), "picture a.jpg");
    EXPECT_EQ(m_browser->Calls().deleted, 1) << "the frames were not told of the item that went";
}

// Goes the whole way round: what Copy and Cut write in each format, and then what Paste Into
// Folder makes of it. A copy leaves the original where it was, a cut takes it away.
TEST_F(BrowserFileCommandsTest, CopyAndCutWriteTheClipboardThatPasteTakesIntoAFolder)
{
    Select({"a.jpg"});
    Run(kCopy);
    const QMimeData* copied = QGuiApplication::clipboard()->mimeData();
    ASSERT_NE(copied, nullptr);
    const QString path = QString::fromStdString((Photos() / "a.jpg").string());
    EXPECT_EQ(copied->urls(), QList<QUrl>{QUrl::fromLocalFile(path)});
    EXPECT_EQ(copied->text(), path);
    EXPECT_EQ(copied->html(), QStringLiteral("<IMG src=\"file://") + path + QStringLiteral("\">"));
    // The effect is a number of four bytes, lowest first: 1 asks the paste to copy, 2 to move.
    const QByteArray effect = copied->data(QString::fromLatin1(CBrowser::kPreferredDropEffectMimeType));
    ASSERT_EQ(effect.size(), 4);
    EXPECT_EQ(effect[0], 1);
    const QByteArray files = copied->data(QString::fromLatin1(CBrowser::kFilesToCategoryMimeType));
    // The layout of the Windows file drop list: a header of 20 bytes, whose first field says where
    // the names start (20) and whose field at byte 16 is 1 for UTF-16 names, and then the paths.
    // The size is asserted first so that the bytes read below exist.
    ASSERT_GT(files.size(), 20);
    EXPECT_EQ(files[0], 20);
    EXPECT_EQ(files[16], 1);
    // Reading stops at the first zero character, so this is the first path of the list and, with
    // one item copied, the only one.
    EXPECT_EQ(QString::fromUtf16(reinterpret_cast<const char16_t*>(files.constData() + 20)), path);
    // Two UTF-16 zeros: one ends the last path, the other ends the list.
    EXPECT_TRUE(files.endsWith(QByteArray(4, '\0')));

    Select({"album"});
    Run(kPasteIntoFolder);
    EXPECT_EQ(ReadAll(Photos() / "album" / "a.jpg"), "picture a.jpg");
    EXPECT_TRUE(fs::exists(Photos() / "a.jpg"));

    // Two items cut: the text has one line per item, the effect is a move, the paste moves them.
    Select({"b.jpg", "c.jpg"});
    Run(kCut);
    const QMimeData* cut = QGuiApplication::clipboard()->mimeData();
    ASSERT_NE(cut, nullptr);
    // Two parts mean that the line break stands between the paths and not after the last one.
    EXPECT_EQ(cut->text().split(QStringLiteral("\r\n")).size(), 2);
    EXPECT_EQ(cut->data(QString::fromLatin1(CBrowser::kPreferredDropEffectMimeType))[0], 2);
    Select({"album"});
    Run(kPasteIntoFolder);
    for (const char* name : {"b.jpg", "c.jpg"}) {
        EXPECT_EQ(ReadAll(Photos() / "album" / name), std::string("picture ") + name);
        EXPECT_FALSE(fs::exists(Photos() / name)) << name;
    }
}

// Two commands that need no selection and act on the browsed folder itself.
TEST_F(BrowserFileCommandsTest, NewFolderAndPasteWorkInTheBrowsedFolder)
{
    Select({});
    // The name comes from the command, as nobody is asked for one; the lists are told once of the
    // new folder.
    Run(kNewFolder);
    EXPECT_TRUE(fs::is_directory(Photos() / "New Folder"));
    EXPECT_EQ(m_browser->Calls().added, 1);

    // Files of another folder on the clipboard go into the browsed one.
    orquil::test::WriteFile(m_dir.path() / "elsewhere.jpg", "from elsewhere");
    auto* data = new QMimeData;
    data->setUrls({QUrl::fromLocalFile(QString::fromStdString((m_dir.path() / "elsewhere.jpg").string()))});
    QGuiApplication::clipboard()->setMimeData(data);
    Run(kPaste);
    EXPECT_EQ(ReadAll(Photos() / "elsewhere.jpg"), "from elsewhere");
    EXPECT_TRUE(fs::exists(m_dir.path() / "elsewhere.jpg")) << "a copy leaves the original";
}

// Rename in place works for a single item. With two selected no edit may open on either of them.
TEST_F(BrowserFileCommandsTest, RenameOpensTheEditOnTheOneSelectedItemAndNothingForSeveral)
{
    QApplication::setActiveWindow(m_browser);
    QWidget* list = List().GetListWidget();
    // The edit is recognised by its place, not by its type: a visible widget inside the list that
    // has the focus and is not the list itself.
    const auto editOpen = [list] {
        QWidget* focus = QApplication::focusWidget();
        return focus && focus != list && list->isAncestorOf(focus) && focus->isVisible();
    };
    Select({"a.jpg", "b.jpg"});
    // The focus is put on the list so that the rename is the list's own, and so that editOpen does
    // not take some earlier widget for the edit.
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

// One chooser serves both Copy To and Move To. It is run first as a cancel, to see that nothing is
// copied, and then as a choice.
TEST_F(BrowserFileCommandsTest, CopyToFolderCopiesIntoTheChosenFolderAndACancelDoesNothing)
{
    const fs::path other = m_dir.path() / "other";
    fs::create_directories(other);
    Select({"a.jpg"});
    int asked = 0;
    // The folder goes in as a suggestion and comes out as the choice, so its value on entry is
    // where the dialog would start. Returning false is a cancel.
    CBrowser::SetFolderChooser([&](QWidget*, int type, std::u16string& folder) {
        ++asked;
        EXPECT_EQ(type, 1);
        EXPECT_EQ(folder, Photos().u16string()) << "the dialog starts at the browsed folder";
        return false;
    });
    Run(kCopyTo);
    EXPECT_EQ(asked, 1);
    EXPECT_FALSE(fs::exists(other / "a.jpg"));

    CBrowser::SetFolderChooser([&](QWidget*, int, std::u16string& folder) {
        folder = other.u16string();
        return true;
    });
    Run(kCopyTo);
    EXPECT_EQ(ReadAll(other / "a.jpg"), "picture a.jpg");
    EXPECT_TRUE(fs::exists(Photos() / "a.jpg"));

    Select({"b.jpg"});
    // The chooser set for the copy is still in place, so the move goes to the same folder; this
    // time the original has to be gone.
    Run(kMoveTo);
    EXPECT_EQ(ReadAll(other / "b.jpg"), "picture b.jpg");
    EXPECT_FALSE(fs::exists(Photos() / "b.jpg"));
}

TEST_F(BrowserFileCommandsTest, SelectAllAndNoneAndPropertiesActOnTheFrame)
{
    Select({});
    Run(kSelectAll);
    EXPECT_EQ(List().GetSelectedCount(), 4);
    Run(kSelectNone);
    EXPECT_EQ(List().GetSelectedCount(), 0);

    QDockWidget* properties = m_browser->GetPane(VIEW_PROPERTIES);
    ASSERT_NE(properties, nullptr);
    // Taken out and docked again by itself, the pane shares its place with no other tab, which is
    // asserted below. Removing a dock widget hides it, so it has to be shown again. After that,
    // whether it is hidden depends on the command alone.
    m_browser->removeDockWidget(properties);
    m_browser->addDockWidget(Qt::RightDockWidgetArea, properties);
    properties->show();
    ProcessEvents();
    ASSERT_TRUE(m_browser->tabifiedDockWidgets(properties).isEmpty());
    // The command switches the pane: the first run hides it, the second brings it back.
    Run(kProperties);
    EXPECT_TRUE(properties->isHidden());
    Run(kProperties);
    EXPECT_FALSE(properties->isHidden());
}

TEST_F(BrowserFileCommandsTest, OpeningFilesThatAreNoPicturesWarns)
{
    orquil::test::WriteFile(Photos() / "notes.txt", "no picture");
    // The script works on the real file dialog. It goes through QDialog because accept is
    // protected in QFileDialog; the call is virtual and still ends in the file dialog's own
    // accept.
    SetImageOpenDialogScript([this](QFileDialog& dialog) {
        dialog.selectFile(QString::fromStdString((Photos() / "notes.txt").string()));
        static_cast<QDialog&>(dialog).accept();
    });
    Run(2102);
    const auto questions = m_prompts.Questions();
    ASSERT_EQ(questions.size(), 1u);
    EXPECT_EQ(questions[0].text, u"None of the chosen files is a picture the program can show.");
    EXPECT_EQ(questions[0].caption, u"Orquil Vantor 7");

    // A cancelled dialog says nothing.
    SetImageOpenDialogScript([](QFileDialog& dialog) { dialog.reject(); });
    // The count staying at 1 is the check: the cancelled dialog has added no second box.
    Run(2102);
    EXPECT_EQ(m_prompts.Questions().size(), 1u);
}


/// The bytes of a file URL as an independent reader expects them: unreserved characters and '/'
/// as they are, every other byte as %XX.
QByteArray ExpectedFileUrl(const std::string& path)
{
    // Written apart from the program's own code, so that the test does not compare that code with
    // itself. It works on bytes and not on characters: a space becomes %20 and the single byte E9
    // becomes %E9. The loop takes unsigned bytes because isalnum must not be given a negative
    // value.
    QByteArray url = "file://";
    for (unsigned char c : path) {
        if (std::isalnum(c) || c == '-' || c == '.' || c == '_' || c == '~' || c == '/')
            url += static_cast<char>(c);
        else
            url += QByteArray("%") + QByteArray::number(c, 16).toUpper().rightJustified(2, '0');
    }
    return url;
}

QByteArray Utf16Le(const std::u16string& text)
{
    // One character more than the text is taken, so the zero that c_str puts at the end is part of
    // the result: "a" gives the four bytes 61 00 00 00. The bytes are copied as they lie in
    // memory.
    return QByteArray(reinterpret_cast<const char*>(text.c_str()), static_cast<qsizetype>((text.size() + 1) * 2));
}

// Builds each clipboard format a second time from the paths and compares it byte for byte with
// what Copy and Cut wrote. The names hold a quote, angle brackets, a line break, an ampersand and
// a byte that is not valid UTF-8, which are the characters each format has to escape or carry in
// its own way.
TEST_F(BrowserFileCommandsTest, CopyAndCutWriteEveryFormatByteForByteWhateverTheNames)
{
    // Names that break markup or a command line when written raw.
    const std::vector<std::string> names{"a\"<b>.jpg", "line\nbreak & 'quote'.jpg", "caf\xe9-latin1.jpg"};
    for (const std::string& name : names)
        orquil::test::WriteFile(Photos() / name, "picture");
    const DirEntryRefCountPtr folder = m_manager->GetDirEntryFromPath(Photos().u16string(), {});
    CDirRefTable items;
    std::vector<std::u16string> paths;
    for (const std::string& name : names) {
        // The third name is not valid UTF-8, so a plain conversion could change it and the file
        // would not be found. The lossless one can be turned back into the same bytes.
        const std::u16string path = orquil::text::Utf8ToUtf16Lossless((Photos() / name).string());
        paths.push_back(path);
        items.Add(m_manager->GetDirEntryFromPath(path, folder));
    }
    CGroupTable& groups = List().GetGroups();
    groups.RemoveAllGroups();
    groups.AddEntriesQuick(items);
    List().OnBrowseFinished(false, false, {}, {});
    ProcessEvents();

    struct Case {
        const char* name;
        UINT command;
        std::uint8_t effect;
        QByteArray marker;
    };
    // Cut comes last on purpose: the checks of the cut note after the loop need the clipboard as
    // the cut left it.
    const Case cases[] = {{"copy", kCopy, 1, "copy"}, {"cut", kCut, 2, "cut"}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        List().SelectAll();
        ProcessEvents();
        Run(c.command);
        const QMimeData* data = QGuiApplication::clipboard()->mimeData();
        ASSERT_NE(data, nullptr);

        // In the list's order.
        CDirRefTable shown;
        List().GetSelectedEntries(shown);
        ASSERT_EQ(shown.GetCount(), 3);
        // The file list starts as 20 zero bytes, its header, in which the offset of the names (20)
        // and the mark for UTF-16 (1) are then set. The copied-files format starts with the word
        // copy or cut.
        QByteArray text, html, uris, files(20, '\0'), copied = c.marker;
        files[0] = 20;
        files[16] = 1;
        for (int i = 0; i < shown.GetCount(); ++i) {
            const std::u16string path = shown.GetAt(i)->GetPath();
            ASSERT_NE(std::find(paths.begin(), paths.end(), path), paths.end());
            const std::string native = orquil::text::Utf16ToUtf8(path);
            // The formats part their items differently. The text has a line break between two
            // paths, the URI list ends each line with one, and the copied-files format puts one
            // before each URL.
            if (i > 0)
                text += "\r\n";
            text += QString::fromStdU16String(path).toUtf8();
            html += "<IMG src=\"" + ExpectedFileUrl(native) + "\">";
            uris += ExpectedFileUrl(native) + "\r\n";
            files += Utf16Le(path);
            copied += "\n" + ExpectedFileUrl(native);
        }
        // Utf16Le has already ended each path with a zero; this second one ends the list.
        files += QByteArray(2, '\0');
        EXPECT_EQ(data->data(QStringLiteral("text/plain")), text);
        EXPECT_EQ(data->data(QStringLiteral("text/html")), html);
        EXPECT_EQ(data->data(QStringLiteral("text/uri-list")), uris);
        EXPECT_EQ(data->data(QString::fromLatin1(CBrowser::kFilesToCategoryMimeType)), files);
        // Four zero bytes with the first one replaced, so 01 00 00 00 for a copy and 02 00 00 00
        // for a cut.
        EXPECT_EQ(data->data(QString::fromLatin1(CBrowser::kPreferredDropEffectMimeType)),
                  QByteArray::fromRawData(reinterpret_cast<const char*>("\0\0\0\0"), 4).replace(0, 1, QByteArray(1, char(c.effect))));
        EXPECT_EQ(data->data(QStringLiteral("x-special/gnome-copied-files")), copied);

        // Well-formed: each image is one attribute holding no quote or angle bracket, and the URL
        // leads back to the file's own bytes.
        const QRegularExpression form(QStringLiteral("^(<IMG src=\"file://[^\"<>\\s]+\">){3}$"));
        EXPECT_TRUE(form.match(data->html()).hasMatch()) << data->html().toStdString();
        const QStringList sources = data->html().split(QStringLiteral("\""));
        // Each of the three images has two quotes, and six quotes cut the text into seven parts.
        // Part 1 is the URL of the first image.
        ASSERT_EQ(sources.size(), 7);
        EXPECT_EQ(QUrl::fromEncoded(sources[1].toLatin1()).toLocalFile(),
                  QString::fromStdU16String(shown.GetAt(0)->GetPath()));
    }

    // The cut is noted with its text; timer 6 keeps it while the clipboard holds it, then ends it.
    EXPECT_EQ(QString::fromStdU16String(m_browser->GetCutNoteText()).toUtf8(),
              QGuiApplication::clipboard()->mimeData()->data(QStringLiteral("text/plain")));
    // The timer's handler is called directly, so the test does not wait for it. The first call
    // finds the cut still on the clipboard and keeps the note; the second comes after other text
    // was put there and clears it.
    m_browser->OnTimer(kCutClipboardTimer);
    EXPECT_FALSE(m_browser->GetCutNoteText().empty());
    QGuiApplication::clipboard()->setText(QStringLiteral("something else"));
    m_browser->OnTimer(kCutClipboardTimer);
    EXPECT_TRUE(m_browser->GetCutNoteText().empty());
}

// All or nothing: a.jpg could be copied on its own, but together with an entry that refuses,
// nothing at all is written. Otherwise a paste would bring back fewer items than were selected
// without saying so.
TEST_F(BrowserFileCommandsTest, OneEntryThatRefusesTheClipboardLeavesItUntouched)
{
    // The file system's root cannot be copied or moved: with it selected nothing is written.
    const DirEntryRefCountPtr folder = m_manager->GetDirEntryFromPath(Photos().u16string(), {});
    const DirEntryRefCountPtr root = m_manager->GetDirEntryFromPath(u"/", {});
    ASSERT_FALSE(root.IsNull());
    int deletable = 0, renamable = 0, movable = 0, copyable = 0, fileSystem = 0;
    // The answers come back through the five references; the test needs only the one for copying.
    root->GetCapabilities(deletable, renamable, movable, copyable, fileSystem);
    ASSERT_EQ(copyable, 0) << "the test needs an entry that refuses a copy";
    CDirRefTable items;
    items.Add(m_manager->GetDirEntryFromPath((Photos() / "a.jpg").u16string(), folder));
    items.Add(root);
    CGroupTable& groups = List().GetGroups();
    groups.RemoveAllGroups();
    groups.AddEntriesQuick(items);
    List().OnBrowseFinished(false, false, {}, {});
    for (bool cut : {false, true}) {
        SCOPED_TRACE(cut ? "cut" : "copy");
        // A known text is put there before each run, so an emptied clipboard is noticed as well as
        // one with files on it.
        QGuiApplication::clipboard()->setText(QStringLiteral("left alone"));
        List().SelectAll();
        ProcessEvents();
        EXPECT_FALSE(m_browser->CopySelectionToClipboard(cut));
        EXPECT_EQ(QGuiApplication::clipboard()->text(), QStringLiteral("left alone"));
        EXPECT_FALSE(QGuiApplication::clipboard()->mimeData()->hasUrls());
    }
}

// A table test. For each command and each pane it asks who carried the command out: the pane's own
// operation, the batch rename, the file list, or nobody. Counters and recorded runs stand in for
// the real work, so the files stay as they are through all the cases.
TEST_F(BrowserFileCommandsTest, EachFileCommandGoesToTheFocusedPanesOwnOperation)
{
    QApplication::setActiveWindow(m_browser);
    auto* task = new QLineEdit;
    m_browser->GetTaskPaneBar()->setWidget(task);
    int batchRenames = 0;
    // The batch rename tool is replaced by a counter, which is always there to run.
    m_browser->OnCommand(2220, [&batchRenames] { ++batchRenames; });
    m_browser->OnUpdateCommandUI(2220, [](CCmdUI* state) { state->Enable(TRUE); });
    auto& basket = *static_cast<CImageBasketBar*>(m_browser->GetPane(VIEW_IMAGEBASKETBAR));
    CDirRefTable all;
    List().GetEntries(all, true, false);
    for (int i = 0; i < all.GetCount(); ++i)
        basket.Add(all.GetAt(i));

    struct Pane {
        const char* name;
        QDockWidget* dock;
        int code;
    };
    const auto bar = [this](UINT id) { return m_browser->GetPane(id); };
    const Pane panes[] = {
        {"folder tree", bar(VIEW_FOLDERTREE), kPaneFolderTree},
        {"categories", bar(VIEW_CATEGORYTREE), kPaneCategories},
        {"calendar", bar(VIEW_CALENDAR), kPaneCalendar},
        {"image basket", bar(VIEW_IMAGEBASKETBAR), kPaneImageBasket},
        {"burn basket", bar(VIEW_BURNBASKETBAR), kPaneBurnBasket},
        {"favourites", bar(ID_PANE_FAVORITES), kPaneFavorites},
    };
    // The command, and per pane code what carries it out: 'p' the pane's own operation, 'b' batch
    // rename, 'l' the file list, '-' nothing.
    struct Row {
        UINT command;
        const char* who; // indexed by pane code 0..5, 8
    };
    // Turns a pane code into the position of its letter. The codes 0 to 5 are their own positions;
    // code 8 follows them as the seventh letter, position 6. For Delete, "pp--plp" reads as
    // nothing for code 3, the file list for code 5 and the pane's own operation for code 8.
    const std::map<int, int> column{{0, 0}, {1, 1}, {2, 2}, {3, 3}, {4, 4}, {5, 5}, {8, 6}};
    const Row rows[] = {
        // panes:          0  1  2  3  4  5  8
        {kDelete, /*  */ "pp--plp"},  {kRename, "pppbplp"}, {kCut, "pp--plp"},
        {kCopy, "pp--plp"},             {kPaste, "pp--plp"},  {kNewFolder, "p----lp"},
    };
    for (const Row& row : rows) {
        for (const Pane& pane : panes) {
            SCOPED_TRACE(testing::Message() << row.command << " in " << pane.name);
            const char who = row.who[column.at(pane.code)];
            auto& operations = static_cast<CFramePaneBar*>(pane.dock)->FileOperations();
            // The record of the case before is wiped, and the pane is told that it may carry out
            // this command. Without that the command could be disabled, and the run would show
            // nothing about where it goes.
            operations.ClearRun();
            operations.Allow(row.command);
            operations.Allow(kNewFolder);
            pane.dock->show();
            pane.dock->raise();
            Select({"a.jpg", "b.jpg"});
            // Two items are selected in the list and two in the basket, since a rename goes to the
            // batch tool when there are several.
            basket.Selection().ClearSelection();
            basket.Selection().SetSelected(all.GetAt(0), true);
            basket.Selection().SetSelected(all.GetAt(2), true);
            // The pane takes the focus, then the task pane: the pane before it is meant (-1).
            QWidget* body = pane.dock->widget();
            // A pane's inner widget may not accept the focus by itself; with this policy it does.
            body->setFocusPolicy(Qt::StrongFocus);
            body->setFocus(Qt::OtherFocusReason);
            ProcessEvents();
            ASSERT_EQ(m_browser->GetFileCommandPane(), pane.code);
            task->setFocus(Qt::OtherFocusReason);
            ProcessEvents();
            const int renamesBefore = batchRenames;
            // Where the list's own delete answers, it asks first. No keeps a.jpg and b.jpg on the
            // disk for the panes still to come.
            if (row.command == kDelete && who == 'l')
                m_prompts.QueueAnswer(IDNO);
            const std::size_t questions = m_prompts.Questions().size();
            Run(row.command);
            // Exactly one run, and of this command: a second run, or another command, makes this
            // false as well.
            const bool own = operations.GetRun() == std::vector<UINT>{row.command};
            EXPECT_EQ(own, who == 'p');
            EXPECT_EQ(batchRenames - renamesBefore, who == 'b' ? 1 : 0);
            if (row.command == kDelete && who == 'l') {
                EXPECT_EQ(m_prompts.Questions().size(), questions + 1) << "the list's delete asks first";
            }
            // Withdrawn again, so that a permission given for this command does not carry over to
            // the rows after it.
            operations.Allow(row.command, false);
        }
    }
    // The file list: two files rename through the batch rename.
    List().GetListWidget()->setFocus(Qt::OtherFocusReason);
    Select({"a.jpg", "b.jpg"});
    const int before = batchRenames;
    Run(kRename);
    EXPECT_EQ(batchRenames, before + 1);
}

// The dialog gives back two things, whether it was confirmed and what was chosen. The choice is
// carried out and saved only when it was confirmed.
TEST_F(BrowserFileCommandsTest, TheImageBasketsDeleteAsksWhatToDoAndACancelChangesNothing)
{
    QApplication::setActiveWindow(m_browser);
    auto& basket = *static_cast<CImageBasketBar*>(m_browser->GetPane(VIEW_IMAGEBASKETBAR));
    basket.show();
    CDirRefTable all;
    List().GetEntries(all, true, false);
    // Looks an item up by file name among the list's entries; a name that is not there gives a
    // null entry.
    const auto find = [&all](const char* name) {
        for (int i = 0; i < all.GetCount(); ++i)
            if (fs::path(all.GetAt(i)->GetPath()).filename() == name)
                return all.GetAt(i);
        return DirEntryRefCountPtr();
    };
    for (const char* name : {"a.jpg", "b.jpg", "c.jpg"})
        basket.Add(find(name));
    // Reads the saved choice anew at each call, and the guard is gone again when the lambda
    // returns.
    const auto option = [this] {
        auto ref = m_browser->GetFrameOptions()->GetBrowserOptions();
        auto guard = ref.GetGuard();
        return guard.Lock()->ImageBasketDeleteFromFileSystem;
    };
    struct Case {
        const char* name;
        bool confirm;
        int choice;
        const char* selected;
        std::size_t basketAfter;
        bool fileGone;
        DWORD optionAfter;
    };
    // The cases build on one another: the basket goes from 3 entries to 3, 2 and 1. The cancelled
    // case carries choice 1 on purpose; were it used in spite of the cancel, a.jpg would be gone
    // and the option would read 1.
    const Case cases[] = {
        {"cancelled", false, 1, "a.jpg", 3, false, 0},
        {"from the basket only", true, 0, "a.jpg", 2, false, 0},
        {"from the disk too", true, 1, "b.jpg", 1, true, 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Stays at -1 if the chooser is not called, which the comparison with the saved option
        // then shows.
        int offered = -1;
        CBrowser::SetBasketDeleteChooser([&](QWidget*, int& choice) {
            offered = choice;
            choice = c.choice;
            return c.confirm;
        });
        const DWORD optionBefore = option();
        basket.Selection().ClearSelection();
        basket.Selection().SetSelected(find(c.selected), true);
        basket.widget()->setFocusPolicy(Qt::StrongFocus);
        basket.widget()->setFocus(Qt::OtherFocusReason);
        ProcessEvents();
        ASSERT_EQ(m_browser->GetFileCommandPane(), kPaneImageBasket);
        m_prompts.QueueAnswer(IDYES);
        Run(kDelete);
        EXPECT_EQ(offered, static_cast<int>(optionBefore)) << "the dialog starts from the saved choice";
        EXPECT_EQ(basket.GetEntries().size(), c.basketAfter);
        // Taking a picture out of the basket alone leaves its file; only the third case removes
        // the file as well.
        EXPECT_EQ(fs::exists(Photos() / c.selected), !c.fileGone);
        EXPECT_EQ(option(), c.optionAfter);
    }
}

// Both the list and the basket start with a.jpg selected while b.jpg is the tagged one. After the
// command the focused side must have b.jpg and the other must still have a.jpg, so a command that
// acted on both, or on the wrong one, is noticed.
TEST_F(BrowserFileCommandsTest, SelectTaggedSelectsTheTaggedItemsOfTheFocusedBasketOrOfTheList)
{
    QApplication::setActiveWindow(m_browser);
    auto& basket = *static_cast<CImageBasketBar*>(m_browser->GetPane(VIEW_IMAGEBASKETBAR));
    basket.show();
    for (const char* name : {"a.jpg", "b.jpg", "c.jpg"})
        basket.Add(Entry(name));
    ASSERT_TRUE(Entry("b.jpg")->GetAsset());
    // The tag is set on the asset behind the entry, which the basket and the list share, so one
    // call is enough for both.
    Entry("b.jpg")->GetAsset()->SetTagged(true, kUpdateRecordOnly, false, true);
    const auto listSelection = [this] {
        CDirRefTable selected;
        List().GetSelectedEntries(selected);
        std::vector<std::string> names;
        for (int i = 0; i < selected.GetCount(); ++i)
            names.push_back(orquil::text::Utf16ToUtf8(selected.GetAt(i)->GetName()));
        return names;
    };
    // Goes through the basket's entries in their order and keeps the selected ones, to be compared
    // by name.
    const auto basketSelection = [&] {
        std::vector<std::string> names;
        for (const DirEntryRefCountPtr& entry : basket.GetEntries())
            if (basket.Selection().IsSelected(entry))
                names.push_back(orquil::text::Utf16ToUtf8(entry->GetName()));
        return names;
    };
    struct Case {
        const char* pane;
        QWidget* focus;
        std::vector<std::string> basketAfter;
        std::vector<std::string> listAfter;
    };
    basket.widget()->setFocusPolicy(Qt::StrongFocus);
    const Case cases[] = {
        {"the image basket", basket.widget(), {"b.jpg"}, {"a.jpg"}},
        {"the file list", List().GetListWidget(), {"a.jpg"}, {"b.jpg"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.pane);
        Select({"a.jpg"});
        basket.Selection().ClearSelection();
        basket.Selection().SetSelected(Entry("a.jpg"), true);
        c.focus->setFocus(Qt::OtherFocusReason);
        ProcessEvents();
        RunHandler(10657);
        EXPECT_EQ(basketSelection(), c.basketAfter);
        EXPECT_EQ(listSelection(), c.listAfter);
    }
}

// A developed version is used when the picture carries the mark for it. A file lying at the right
// path is not enough, as the second case shows.
TEST_F(BrowserFileCommandsTest, TheWallpaperOfAPictureWithADevelopedVersionIsThatVersion)
{
    const std::unique_ptr<orquil::browser::tools::IBrowserTools> tools =
        orquil::browser::tools::MakeDefaultBrowserTools(m_browser);
    ISaverDataManager& saver = *m_manager;
    const SaverEntryPtr item = saver.GetDirEntryFromPath((Photos() / "a.jpg").u16string());
    ASSERT_TRUE(item);
    std::u16string developed;
    // The path is asked of the program's own rule, so the test does not have to know where
    // developed files are kept.
    GetDevelopedPathForFile((Photos() / "a.jpg").u16string(), developed);
    struct Case {
        const char* name;
        bool flagged;
        bool fileThere;
        bool used;
    };
    // The cases share one folder: the file written in the second is written again in the third,
    // where the mark is the only thing that has changed.
    const Case cases[] = {
        {"no developed version", false, false, false},
        {"a file left without the mark", false, true, false},
        {"a developed version", true, true, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        item->SetHasDevelopedVersion(c.flagged);
        if (c.fileThere) {
            fs::create_directories(fs::path(developed).parent_path());
            orquil::test::WriteFile(fs::path(developed), "developed a");
        }
        const std::optional<std::u16string> processed = tools->ProcessedVersion(Entry("a.jpg"));
        EXPECT_EQ(processed.has_value(), c.used);
        if (processed && c.used) {
            EXPECT_EQ(*processed, developed);
        }
    }
}

// For a shortcut the command goes to the target: deep link.lnk lies in the photos folder, but its
// target is in album, so album is browsed and deep.jpg is to be selected.
TEST_F(BrowserFileCommandsTest, GoToFileBrowsesTheParentAndSelectsTheFileOrTheShortcutsTarget)
{
    fs::create_symlink(Photos() / "album", m_dir.path() / "album link.lnk");
    orquil::test::WriteFile(Photos() / "album" / "deep.jpg", "deep");
    fs::create_symlink(Photos() / "album" / "deep.jpg", Photos() / "deep link.lnk");
    const DirEntryRefCountPtr folder = m_manager->GetDirEntryFromPath(Photos().u16string(), {});
    const DirEntryRefCountPtr link = m_manager->GetDirEntryFromPath((Photos() / "deep link.lnk").u16string(), folder);
    ASSERT_FALSE(link.IsNull());
    ASSERT_TRUE(link->IsShortcut());
    CDirRefTable items;
    items.Add(link);
    CGroupTable& groups = List().GetGroups();
    groups.RemoveAllGroups();
    groups.AddEntriesQuick(items);
    List().OnBrowseFinished(false, false, {}, {});
    List().SelectAll();
    ProcessEvents();
    ASSERT_TRUE(Enabled(2064)) << "a shortcut to a file may be followed in a one-folder scope";
    Run(2064);
    const DirEntryRefCountPtr target = link->GetShortcutTarget();
    ASSERT_FALSE(target.IsNull());
    // The selection waits until the new folder has been listed. As the fixture's browse finds
    // nothing, the wait can still be seen here, with the unique number of the target as the item
    // to select.
    EXPECT_TRUE(m_browser->IsSelectAfterBrowsePending());
    EXPECT_EQ(m_browser->GetSelectAfterBrowse(), std::vector<std::int32_t>{target->GetUniqueID()});
    ASSERT_EQ(m_browser->GetScope().GetCount(), 1);
    EXPECT_EQ(m_browser->GetScope().GetAt(0)->GetPath(), (Photos() / "album").u16string());

    // A plain file in a one-folder scope is where it is shown already.
    ShowPhotos();
    Select({"a.jpg"});
    EXPECT_FALSE(Enabled(2064));
}

// Shortcuts are symbolic links with the ending .lnk. The command picks the name itself, and the
// chooser gives just the target.
TEST_F(BrowserFileCommandsTest, NewShortcutLinksTheChosenItemInTheBrowsedFolder)
{
    Select({});
    ASSERT_TRUE(Enabled(2026));
    CBrowser::SetShortcutTargetChooser([this](QWidget*, std::u16string& target) {
        target = (Photos() / "b.jpg").u16string();
        return true;
    });
    Run(2026);
    // Looks at the link and not at what it leads to; the line after it compares the target stored
    // in the link.
    EXPECT_TRUE(fs::is_symlink(Photos() / "New Shortcut.lnk"));
    EXPECT_EQ(fs::read_symlink(Photos() / "New Shortcut.lnk"), Photos() / "b.jpg");

    // Cancelled: no shortcut and no placeholder stay behind; the first is untouched.
    CBrowser::SetShortcutTargetChooser([](QWidget*, std::u16string&) { return false; });
    Run(2026);
    EXPECT_FALSE(fs::exists(Photos() / "New Shortcut (2).lnk"));
    EXPECT_EQ(fs::read_symlink(Photos() / "New Shortcut.lnk"), Photos() / "b.jpg");
}

/// Fails the first chunk of every copy after the first, as a disk that fills up would.
std::atomic<int> g_copiesStarted{0};
int FailCopiesAfterTheFirst(std::uint64_t done)
{
    // A value other than 0 means that the copy is already under way, and it is left alone. A 0
    // marks the start of a copy, and only those are counted.
    if (done != 0)
        return 0;
    // Counts first and compares then: the first copy makes the count 1 and passes, the second
    // makes it 2 and gets an input/output error.
    return ++g_copiesStarted > 1 ? EIO : 0;
}

// The picture a.jpg has a companion, a.jpg.xmp, that is copied after it. When the companion fails,
// the picture has arrived all the same, and the lists must hear of it.
TEST_F(BrowserFileCommandsTest, ACopyWhoseCompanionFailsStillTellsOfThePictureItCopied)
{
    const fs::path other = m_dir.path() / "other";
    fs::create_directories(other);
    orquil::test::WriteFile(Photos() / "a.jpg.xmp", "sidecar");
    Select({"a.jpg"});
    CBrowser::SetFolderChooser([&](QWidget*, int, std::u16string& folder) {
        folder = other.u16string();
        return true;
    });
    std::vector<std::u16string> told;
    // Takes the place of the message to the lists and keeps the names it would have carried.
    GetFileListCommandServices().broadcastAdded = [&](const DirEntryRefCountPtr&, const CDirRefTable& entries, int) {
        for (int i = 0; i < entries.GetCount(); ++i)
            told.push_back(entries.GetAt(i)->GetName());
    };
    // A destructor and not a last line, because an ASSERT can leave the test early. Both hooks
    // belong to the process, TearDown does not clear them, and one holds a reference to the local
    // vector.
    struct Restore {
        ~Restore()
        {
            orquil::detail::SetFileCopyWriteHook(nullptr);
            GetFileListCommandServices().broadcastAdded = {};
        }
    } restore;
    // The counter is a global, so it is set back before the hook goes in; a number left from
    // before would make the very first copy fail.
    g_copiesStarted = 0;
    orquil::detail::SetFileCopyWriteHook(FailCopiesAfterTheFirst);
    // More answers than boxes are expected, so that no report of the failure is left without one.
    // How many are used is not checked.
    for (int i = 0; i < 4; ++i)
        m_prompts.QueueAnswer(IDOK);
    Run(kCopyTo);
    ASSERT_EQ(ReadAll(other / "a.jpg"), "picture a.jpg");
    EXPECT_FALSE(fs::exists(other / "a.jpg.xmp"));
    EXPECT_EQ(told, std::vector<std::u16string>{u"a.jpg"}) << "the copied picture reaches the lists";
}

#ifdef ZELSTD_PLUGIN_PATH
/// The picture a copy put on the clipboard, read from its bitmap; null without one.
QImage ClipboardPicture()
{
    // The format is named, so the bytes are read as a bitmap and not guessed at. Missing or
    // unreadable data gives a null image, which the tests check for.
    const QMimeData* data = QGuiApplication::clipboard()->mimeData();
    return data ? QImage::fromData(data->data(QStringLiteral("image/bmp")), "BMP") : QImage();
}

// Shows that the copy uses the program's decoders, by way of a format the toolkit cannot read
// here, and that a file nobody can decode is reported.
TEST_F(BrowserFileCommandsTest, CopyImagePutsThePictureOnTheClipboardAsTheProgramDecodesIt)
{
    orquil::test::DecoderPlugIns decoders;
    // A TIFF: the program's own decoders read it, the toolkit's readers here do not.
    const std::vector<std::uint8_t> tiff = orquil::test::GreyTiffChain(1, -1, 40, 30);
    orquil::test::WriteFile(Photos() / "grey.tif", std::string(tiff.begin(), tiff.end()));
    ShowPhotosWith("grey.tif");
    Select({"grey.tif"});
    // Emptied first, so a picture found afterwards was put there by this command.
    QGuiApplication::clipboard()->clear();
    RunHandler(2036);
    const QImage copied = ClipboardPicture();
    ASSERT_FALSE(copied.isNull());
    EXPECT_EQ(copied.size(), QSize(40, 30));
    const QColor middle = copied.pixelColor(20, 15);
    EXPECT_EQ(middle.red(), 40);
    EXPECT_EQ(middle.green(), 40);
    EXPECT_EQ(middle.blue(), 40);

    // A file no decoder reads says so and leaves the clipboard alone.
    QGuiApplication::clipboard()->clear();
    // a.jpg holds plain text in spite of its name, so decoding it fails. One more box and a
    // clipboard without a picture are the whole effect.
    Select({"a.jpg"});
    const std::size_t asked = m_prompts.Questions().size();
    RunHandler(2036);
    EXPECT_TRUE(ClipboardPicture().isNull());
    EXPECT_EQ(m_prompts.Questions().size(), asked + 1);
}
#endif

// Whether or not a list shows the file that was overwritten (its entry known to the data
// manager), the lists hear of it as replaced, once.
TEST_F(BrowserFileCommandsTest, ACopyOverAFileOfTheSameNameTellsTheListsOfTheReplacedFile)
{
    // Each round has a folder of its own, so that what the data manager learned of the first a.jpg
    // cannot help the second round.
    for (const bool shown : {false, true}) {
        const fs::path other = m_dir.path() / (shown ? "shown" : "other");
        fs::create_directories(other);
        orquil::test::WriteFile(other / "a.jpg", "older a");
        // In the second round the entry is fetched before the copy and held until the round ends,
        // so the data manager knows the file while it is overwritten.
        const DirEntryRefCountPtr known =
            shown ? m_manager->GetDirEntryFromPath((other / "a.jpg").u16string(), {}) : DirEntryRefCountPtr();
        Select({"a.jpg"});
        CBrowser::SetMoveCopyDialog([&](QWidget*, int, CFileOperation& set, std::u16string& folder) {
            folder = other.u16string();
            // The name is taken, so the operation asks; this callback answers with replace.
            set.progressCallback = &ReplaceAndIgnore;
            return true;
        });
        std::vector<std::u16string> replaced;
        GetFileListDropServices().broadcastReplaced = [&replaced](const CDirRefTable& entries) {
            for (int i = 0; i < entries.GetCount(); ++i)
                replaced.push_back(entries.GetAt(i)->GetPath(false));
        };
        // Runs at the end of each round, as the vector that the hook fills lives no longer than
        // the round.
        struct Restore {
            ~Restore() { GetFileListDropServices().broadcastReplaced = {}; }
        } restore;
        RunHandler(kCopyTo);
        EXPECT_EQ(ReadAll(other / "a.jpg"), "picture a.jpg") << shown;
        // Comparing the whole vector also checks that the file is reported once and not twice.
        EXPECT_EQ(replaced, std::vector<std::u16string>{(other / "a.jpg").u16string()}) << shown;
    }
}

#if defined(ZELSTD_PLUGIN_PATH) && defined(AM_ZIP_PATH)
// The picture is both packed and in a format that needs a decoder, so the zip plug-in and the
// decoder have to work together here; that is why LoadZipPlugIn is called with true.
TEST_F(BrowserFileCommandsTest, CopyImageTakesAPictureInsideAZipOutOfItFirst)
{
    LoadZipPlugIn(true);
    const std::vector<std::uint8_t> tiff = orquil::test::GreyTiffChain(1, -1, 24, 16);
    orquil::test::WriteFile(Photos() / "trip.zip", StoredZip({{"grey.tif", std::string(tiff.begin(), tiff.end())}}));
    ASSERT_FALSE(orquil::test::ShowFolderItems(*m_browser, *m_manager, Photos() / "trip.zip", {"grey.tif"}).IsNull());
    Select({"grey.tif"});
    QGuiApplication::clipboard()->clear();
    RunHandler(2036);
    EXPECT_TRUE(m_prompts.Questions().empty()) << "no box of failure";
    const QImage copied = ClipboardPicture();
    ASSERT_FALSE(copied.isNull());
    EXPECT_EQ(copied.size(), QSize(24, 16));
    EXPECT_EQ(copied.pixelColor(12, 8).red(), 40);
    EXPECT_NE(ReadAll(Photos() / "trip.zip").find("grey.tif"), std::string::npos) << "the archive stays whole";
}
#endif

// Three ways to fail, told apart by who reports them. Past the path limit the frame stays silent,
// while for the missing folder and the archive that cannot be listed it shows its own box, once,
// with the destination in it.
TEST_F(BrowserFileCommandsTest, MoveCopyAndExtractReportFailuresByTheirCode)
{
    // A destination so deep that the moved file's path passes the system's limit (-16), one that
    // does not exist (the operation cannot start), and an extract of an archive it cannot list.
    fs::path deep = m_dir.path();
    // The folder is built up from names of 200 characters, because a single name may not have more
    // than 255. The last piece fills the path up to 4093; the 1 taken off is its separator.
    while (deep.string().size() < 4000)
        deep /= std::string(200, 'd');
    deep /= std::string(4093 - deep.string().size() - 1, 'e');
    // The folder itself still fits the limit of 4096, which counts the closing zero. With "/a.jpg"
    // the path has 4093 + 6 = 4099 characters and does not.
    ASSERT_EQ(deep.string().size(), 4093u);
    fs::create_directories(deep);
    // An empty zip archive: its end record alone.
    orquil::test::WriteFile(Photos() / "pack.zip", std::string("PK\x05\x06", 4) + std::string(18, '\0'));
    const fs::path missing = m_dir.path() / "missing";
    struct Case {
        const char* name;
        UINT command;
        const char* selected;
        fs::path destination;
        bool reported;
        bool released;
    };
    const Case cases[] = {
        {"move past the path limit", kMoveTo, "a.jpg", deep, false, false},
        {"copy to a missing folder", kCopyTo, "a.jpg", missing, true, false},
        {"extract that fails", 2061, "pack.zip", m_dir.path(), true, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ShowPhotosWith("pack.zip");
        Select({c.selected});
        int released = 0;
        CBrowser::SetPackedSourceReleaser([&released](const DirEntryRefCountPtr&) { ++released; });
        CBrowser::SetFolderChooser([&](QWidget*, int, std::u16string& folder) {
            folder = c.destination.u16string();
            return true;
        });
        // The prompts keep the questions of all the cases, so only those from this position on
        // belong to this one.
        const std::size_t before = m_prompts.Questions().size();
        RunHandler(c.command);
        // The frame's own report is string 973 with the destination; what the data manager
        // reports itself (the path limit) the frame does not repeat.
        const auto questions = m_prompts.Questions();
        std::vector<std::u16string> reports;
        // Other boxes may come up as well; only those that begin with the frame's own text are
        // counted as its report.
        for (std::size_t i = before; i < questions.size(); ++i)
            if (questions[i].text.rfind(u"The items could not be moved or copied to ", 0) == 0)
                reports.push_back(questions[i].text);
        ASSERT_EQ(reports.size(), c.reported ? 1u : 0u);
        if (c.reported) {
            EXPECT_EQ(reports[0], u"The items could not be moved or copied to " + c.destination.u16string() + u".");
        }
        EXPECT_EQ(released != 0, c.released);
        EXPECT_TRUE(fs::exists(Photos() / c.selected)) << "a failed operation loses nothing";
    }
    // An extract the user cancels still lets go of the archives it read.
    Select({"pack.zip"});
    // The counterpart to the table, where no release is expected: a cancel in the folder dialog
    // lets go of the archive exactly once.
    int released = 0;
    CBrowser::SetPackedSourceReleaser([&released](const DirEntryRefCountPtr&) { ++released; });
    CBrowser::SetFolderChooser([](QWidget*, int type, std::u16string&) {
        EXPECT_EQ(type, 2);
        return false;
    });
    RunHandler(2061);
    EXPECT_EQ(released, 1);
}

} // namespace

TEST_F(BrowserFileCommandsTest, GoToDefaultFolderBrowsesTheStoredFolder)
{
    // In turn, so that each run has to leave the folder the last one browsed.
    for (const fs::path& stored : {Photos() / "album", Photos(), Photos() / "album"}) {
        SCOPED_TRACE(stored.string());
        {
            auto ref = m_browser->GetFrameOptions()->GetBrowserOptions();
            auto guard = ref.GetGuard();
            // The stored folder is a shell item list made from the path, not the path itself.
            guard.Lock()->SetDefaultFolderPidl(PathToPidl(stored.u16string(), nullptr).get());
        }
        Run(CBrowser::GO_DEFAULTFOLDER);
        // The scope is counted before its first entry is read, here and in the tests below, so an
        // empty scope fails cleanly.
        ASSERT_EQ(m_browser->GetScope().GetCount(), 1);
        EXPECT_EQ(m_browser->GetScope().GetAt(0)->GetPath(), stored.u16string());
    }
}

// Nothing stored: the program's own default, the Pictures folder, or the Documents folder when
// there is no Pictures folder.
TEST_F(BrowserFileCommandsTest, GoToDefaultFolderWithNothingStoredTakesThePicturesFolderElseTheDocuments)
{
    const char* configHome = std::getenv("XDG_CONFIG_HOME");
    // The test writes into this folder. Without the variable there would be no private place for
    // it, so the test stops before writing anything.
    ASSERT_NE(configHome, nullptr);
    const fs::path config(configHome);
    fs::create_directories(config);
    struct DefaultCase {
        const char* name;
        fs::path pictures;
        fs::path documents;
    };
    // In turn, so that each run has to leave the folder the last one browsed.
    const DefaultCase cases[] = {
        {"a Pictures folder", Photos() / "album", Photos()},
        {"no Pictures folder", Photos() / "no-pictures", Photos()},
    };
    for (const DefaultCase& c : cases) {
        SCOPED_TRACE(c.name);
        // The format of user-dirs.dirs, the file in which a desktop names its special folders: one
        // line for each folder, with the path in quotes.
        const std::string dirs =
            "XDG_PICTURES_DIR=\"" + c.pictures.string() + "\"\nXDG_DOCUMENTS_DIR=\"" + c.documents.string() + "\"\n";
        orquil::test::WriteFile(config / "user-dirs.dirs", dirs);
        {
            auto ref = m_browser->GetFrameOptions()->GetBrowserOptions();
            auto guard = ref.GetGuard();
            // Emptied, so that the command finds nothing stored and has to fall back on the
            // default.
            guard.Lock()->DefaultFolderPIDL.reset();
        }
        Run(CBrowser::GO_DEFAULTFOLDER);
        // In the first case album exists and is taken. In the second no-pictures is never made, so
        // the documents folder, Photos, is expected.
        const fs::path expected = fs::exists(c.pictures) ? c.pictures : c.documents;
        ASSERT_EQ(m_browser->GetScope().GetCount(), 1);
        EXPECT_EQ(m_browser->GetScope().GetAt(0)->GetPath(), expected.u16string());
    }
}

// A stored folder that names no path is still the user's choice: it never turns into the
// Pictures folder, the command just has nothing to browse.
TEST_F(BrowserFileCommandsTest, GoToDefaultFolderWithAStoredFolderWithoutAPathKeepsTheScope)
{
    const char* configHome = std::getenv("XDG_CONFIG_HOME");
    ASSERT_NE(configHome, nullptr);
    const fs::path config(configHome);
    fs::create_directories(config);
    // Names Photos as the Pictures folder, so a wrong fallback would show: the scope would then be
    // Photos and not album.
    orquil::test::WriteFile(config / "user-dirs.dirs", "XDG_PICTURES_DIR=\"" + Photos().string() + "\"\n");
    const fs::path album = Photos() / "album";
    {
        auto ref = m_browser->GetFrameOptions()->GetBrowserOptions();
        auto guard = ref.GetGuard();
        guard.Lock()->SetDefaultFolderPidl(PathToPidl(album.u16string(), nullptr).get());
    }
    // Browses album first, which gives the scope a known value that the second run has to leave
    // alone.
    Run(CBrowser::GO_DEFAULTFOLDER);
    // An item ".." would lead outside its folder: a list that names no path.
    const std::byte pathless[] = {std::byte{4},   std::byte{0}, std::byte{'.'},
                                  std::byte{'.'}, std::byte{0}, std::byte{0}};
    {
        auto ref = m_browser->GetFrameOptions()->GetBrowserOptions();
        auto guard = ref.GetGuard();
        guard.Lock()->DefaultFolderPIDL = PidlFromBytes(pathless);
    }
    Run(CBrowser::GO_DEFAULTFOLDER);
    ASSERT_EQ(m_browser->GetScope().GetCount(), 1);
    EXPECT_EQ(m_browser->GetScope().GetAt(0)->GetPath(), album.u16string());
}

// What the import's "Show Files" and the acquire wizards ask of the frame when they end.
TEST_F(BrowserFileCommandsTest, BrowsingAFolderByItsPathMakesItTheScopeAndAnUnknownPathChangesNothing)
{
    // A call that works sets the scope, and the two that fail after it, an empty path and a folder
    // that does not exist, have to leave that same scope standing.
    const fs::path imported = Photos() / "imported";
    fs::create_directories(imported);
    orquil::test::WriteFile(imported / "a.jpg", "picture");
    ASSERT_TRUE(m_browser->BrowseFolderAtPath(imported.u16string()));
    ASSERT_EQ(m_browser->GetScope().GetCount(), 1);
    EXPECT_EQ(m_browser->GetScope().GetAt(0)->GetPath(), imported.u16string());
    EXPECT_FALSE(m_browser->BrowseFolderAtPath(u""));
    EXPECT_FALSE(m_browser->BrowseFolderAtPath((Photos() / "missing").u16string()));
    ASSERT_EQ(m_browser->GetScope().GetCount(), 1);
    EXPECT_EQ(m_browser->GetScope().GetAt(0)->GetPath(), imported.u16string());
}

// An empty list can mean two things, that the listing has not ended or that the folder holds
// nothing, and the text shown in its place must tell them apart.
TEST_F(BrowserFileCommandsTest, WhileAFolderIsListedTheEmptyListSaysItIsLoading)
{
    auto* list = dynamic_cast<CAdvancedFileListCtrl*>(List().GetListWidget());
    ASSERT_NE(list, nullptr);
    ASSERT_TRUE(m_browser->BrowseFolderAtPath((Photos() / "album").u16string()));
    EXPECT_EQ(list->GetEmptyText(), orquil::lang::LoadString(1373)) << "the listing has only begun";
    // The end of the listing (the fixture's browse finds nothing).
    SendMessageW(m_browser->GetSafeHwnd(), orquil::browse::WM_BROWSE_FINISHED, 1, 0);
    EXPECT_EQ(list->GetEmptyText(), orquil::lang::LoadString(1329)) << "an empty folder says so once listed";
}

// The disc road: a disc path, or no path (catalogue a disc), through the folder pane.
TEST_F(BrowserFileCommandsTest, BrowsingADiscPathGivesTheNoticeFirstThenSelectsTheFolderInItsShownPane)
{
    const fs::path disc = Photos() / "disc";
    fs::create_directories(disc);
    orquil::test::WriteFile(disc / "a.jpg", "picture");
    // Each call takes the lock on the options and gives it back on return, before the frame
    // browses.
    const auto setNotice = [&](DWORD on) {
        auto group = m_browser->GetFrameOptions()->GetBurnBasketOptions();
        auto guard = group.GetGuard();
        guard.Lock()->ShowMultiSessionWarning = on;
    };
    CFolderTreeBar* pane = ShowFolderPane();
    ASSERT_NE(pane, nullptr);
    struct Case {
        const char* name;
        DWORD notice;
        std::vector<std::string> seen;
    };
    for (const Case& c : {Case{"notice wanted", 1, {"dialog \"Multisession Disc\""}}, Case{"notice off", 0, {}}}) {
        SCOPED_TRACE(c.name);
        setNotice(c.notice);
        // The pane is hidden and the scope set back to Photos before each case, so a visible pane
        // and the disc as scope can only come from the call under test.
        pane->hide();
        ShowPhotos();
        std::vector<std::string> seen;
        {
            // Closes the dialog that would otherwise block the call, and notes its title. The
            // braces end it before the notes are compared.
            orquil::test::ModalCloser closer(seen);
            EXPECT_EQ(m_browser->BrowseFolderPath(disc.u16string(), 0), 1);
        }
        EXPECT_EQ(seen, c.seen);
        ASSERT_EQ(m_browser->GetScope().GetCount(), 1);
        EXPECT_EQ(m_browser->GetScope().GetAt(0)->GetPath(), disc.u16string());
        EXPECT_TRUE(pane->isVisible()) << "the folder pane shows what it selected";
        ASSERT_NE(pane->GetFolderTreeCtrl(), nullptr);
        // The tree selects the folder some time after the call returns, so the events are run
        // until it has done so.
        EXPECT_TRUE(orquil::test::PumpUntil([&] {
            const DirEntryRefCountPtr current = pane->GetCurrentEntry();
            return !current.IsNull() && current->GetPath() == disc.u16string();
        })) << "the tree selects the folder";
    }
    // An unknown path selects nothing, but the notice and the pane come all the same.
    pane->hide();
    // The last case left the notice off, and nothing here would close its dialog, so it has to
    // stay off. The result is 0 for a path that is not found, against 1 above, and the scope stays
    // on the disc.
    EXPECT_EQ(m_browser->BrowseFolderPath((Photos() / "missing").u16string(), 0), 0);
    EXPECT_EQ(m_browser->GetScope().GetAt(0)->GetPath(), disc.u16string());
    EXPECT_TRUE(pane->isVisible());
}

// "/createvaultrine:" reaches the frame as a disc to show: only a disc in an optical drive is.
TEST_F(BrowserFileCommandsTest, ADiscToCatalogueIsShownOnlyFromAnOpticalDrive)
{
    const fs::path disc = Photos() / "disc";
    fs::create_directories(disc);
    orquil::test::WriteFile(disc / "a.jpg", "picture");
    {
        auto group = m_browser->GetFrameOptions()->GetBurnBasketOptions();
        auto guard = group.GetGuard();
        // Without this the notice would open a dialog that this test does not close.
        guard.Lock()->ShowMultiSessionWarning = 0;
    }
    {
        // Discs are browsed here, not offered for the catalogue.
        auto group = m_browser->GetFrameOptions()->GetFileListOptions();
        auto guard = group.GetGuard();
        guard.Lock()->AlwaysExcludeCDDrives = 0;
    }
    // The volume provider is shared by the whole process, so the earlier one is kept and put back
    // at the end.
    const std::shared_ptr<VolumeProvider> previous = GetVolumeProvider();
    struct Case {
        const char* name;
        bool optical;
        int kind;
        bool shown;
    };
    // Both conditions are needed, an optical drive and kind 0. The second case breaks the first
    // condition, the third breaks the other.
    for (const Case& c : {Case{"a disc in an optical drive", true, 0, true}, Case{"a card", false, 0, false},
                          Case{"a device", true, 1, false}}) {
        SCOPED_TRACE(c.name);
        ShowPhotos();
        // A volume whose root is a plain folder of the test stands in for the drive, so no real
        // one is needed.
        VolumeInfo volume;
        volume.root = disc.u16string();
        volume.optical = c.optical;
        volume.removable = true;
        SetVolumeProvider(std::make_shared<orquil::test::FixedVolumes>(std::vector<VolumeInfo>{volume}));
        auto record = std::make_unique<CBrowser::DeviceRecord>();
        record->kind = c.kind;
        record->root = disc.u16string();
        // The record goes along with the message, which owns it from here on. A posted message
        // waits in the queue, so the events have to be run before the scope is read.
        ASSERT_TRUE(orquil::window::PostOwnedMessage(m_browser->GetSafeHwnd(), CBrowser::WM_CREATE_OFFLINE_DISC, 0,
                                                     std::move(record)));
        ProcessEvents();
        ASSERT_EQ(m_browser->GetScope().GetCount(), 1);
        // A record that is not shown leaves the scope at Photos, where ShowPhotos put it at the
        // start of the case.
        EXPECT_EQ(m_browser->GetScope().GetAt(0)->GetPath(), c.shown ? disc.u16string() : Photos().u16string());
    }
    SetVolumeProvider(previous);
}

// A card or disc that comes or goes outside the scope: the folder pane lists its folders again.
TEST_F(BrowserFileCommandsTest, AMediumOutsideTheScopeMakesTheFolderPaneListItsFoldersAgain)
{
    // Proves that the listing is repeated, by means of a folder made behind the tree's back: it
    // must be missing before the medium is reported and present after it.
    CFolderTreeBar* pane = ShowFolderPane();
    ASSERT_NE(pane, nullptr);
    CFolderTreeCtrl* tree = pane->GetFolderTreeCtrl();
    ASSERT_NE(tree, nullptr);
    // The album with a folder in it, so that the tree can open it.
    const fs::path before = Photos() / "album" / "made before";
    fs::create_directories(before);
    const DirEntryRefCountPtr album = m_manager->GetDirEntryFromPath((Photos() / "album").u16string(), {});
    ASSERT_FALSE(album.IsNull());
    tree->RevealAndBrowse(album);
    ASSERT_TRUE(orquil::test::PumpUntil([&] {
        const DirEntryRefCountPtr current = pane->GetCurrentEntry();
        return !current.IsNull() && current->GetPath() == album->GetPath();
    }));
    // Searches the tree depth first: an item, everything below it, then its next sibling. A null
    // item ends a level, so a leaf needs no check of its own. The lambda has to be a std::function
    // in order to call itself.
    const std::function<bool(HTREEITEM, const std::u16string&)> holds = [&](HTREEITEM item, const std::u16string& path) {
        for (; item; item = tree->GetNextSiblingItem(item)) {
            const DirEntryRefCountPtr entry = tree->GetItemEntry(item);
            if (!entry.IsNull() && entry->GetPath() == path)
                return true;
            if (holds(tree->GetChildItem(item), path))
                return true;
        }
        return false;
    };
    // Opened, the album lists its folders: the tree shows the one made before. Only a listed folder
    // is listed again; one never opened is only asked whether it has folders.
    HTREEITEM albumItem = nullptr;
    // The tree adds its items as the events run, so the album's item is asked for again until it
    // is there.
    ASSERT_TRUE(orquil::test::PumpUntil([&] {
        albumItem = tree->GetItemForNode(tree->GetFolderTree()->GetNodeForEntry(album));
        return albumItem != nullptr;
    }));
    tree->Expand(albumItem, TVE_EXPAND);
    ASSERT_TRUE(orquil::test::PumpUntil([&] { return holds(tree->GetRootItem(), before.u16string()); }));
    // Brings the scope back to Photos, so that the card reported below lies outside it.
    ShowPhotos();
    const fs::path made = Photos() / "album" / "made meanwhile";
    fs::create_directories(made);
    // The condition is never met, so this simply runs the events for 300 milliseconds. It gives
    // the tree time to notice the new folder by itself; if it did, the test would prove nothing,
    // and the assertion below stops it.
    orquil::test::PumpUntil([] { return false; }, 300);
    ASSERT_FALSE(holds(tree->GetRootItem(), made.u16string())) << "the tree has not looked since";

    const std::shared_ptr<VolumeProvider> previous = GetVolumeProvider();
    VolumeInfo card;
    card.root = u"/media/card";
    card.removable = true;
    SetVolumeProvider(std::make_shared<orquil::test::FixedVolumes>(std::vector<VolumeInfo>{card}));
    auto change = std::make_unique<CBrowser::ShellChangeRecord>();
    change->path = card.root;
    change->event = CBrowser::kMediaInserted;
    // The change names the card and not the album, so the new folder shows up only if the whole
    // pane lists its folders again.
    ASSERT_TRUE(orquil::window::PostOwnedMessage(m_browser->GetSafeHwnd(), CBrowser::WM_SHELL_CHANGE, 0, std::move(change)));
    EXPECT_TRUE(orquil::test::PumpUntil([&] { return holds(tree->GetRootItem(), made.u16string()); }));
    SetVolumeProvider(previous);
}

namespace {

/// A converter that writes what the test tells it: each output beside its picture (or in the album
/// folder), and an earlier output it writes over.
class ScriptedConverter final : public orquil::browser::tools::ForwardingBrowserTools {
public:
    using Run = std::function<void(orquil::browser::tools::ToolResults&)>;
    // The script is held by reference and not copied, so a test can set it after the frame and its
    // tools have been made. The fixture that owns it must therefore live longer than the tools.
    ScriptedConverter(std::unique_ptr<orquil::browser::tools::IBrowserTools> base, Run& run)
        : ForwardingBrowserTools(std::move(base)), m_run(run)
    {
    }
    bool RunBatchTool(orquil::browser::tools::BatchTool, const CDirRefTable&,
                      orquil::browser::tools::ToolResults& results) override
    {
        // Without a script the tool writes nothing but still reports success.
        if (m_run)
            m_run(results);
        return true;
    }

private:
    Run& m_run;
};

} // namespace

// Runs the batch tool command through the real frame with a scripted tool behind it, so the tests
// see what the frame does with the results and need no real conversion. The pictures have to be
// readable, so the tests are skipped when the decoder is not built.
class BatchToolResultsTest : public orquil::test::FrameCommandFixture {
protected:
    // The tool services are set before the frame opens, so that the frame is made with the
    // scripted converter. A skip leaves before that point; TearDown runs all the same and only has
    // an empty hook to clear.
    void SetUp() override
    {
        FrameCommandFixture::SetUp();
        if (!LoadDecoders())
            GTEST_SKIP() << "the standard decoder plug-in is not built";
        fs::create_directories(Photos() / "album");
        WritePictures({"a.jpg", "b.jpg"});
        CBrowser::SetToolServices([this](CBrowser& frame) {
            CBrowser::ToolServices services;
            // The default tools are wrapped, so everything but the batch tool goes on to them.
            services.tools = std::make_unique<ScriptedConverter>(
                orquil::browser::tools::MakeDefaultBrowserTools(&frame), m_run);
            return services;
        });
        OpenListFrame();
        Show({"a.jpg", "b.jpg"});
    }
    void TearDown() override
    {
        CBrowser::SetToolServices({});
        FrameCommandFixture::TearDown();
    }

    /// The entry of a file the tool wrote, found by its path alone as the tools find it.
    DirEntryRefCountPtr Written(const fs::path& path)
    {
        // The file has to be on the disk first, as the entry is looked up by its path.
        orquil::test::WriteFile(path, "written");
        return m_manager->GetDirEntryFromPathString(path.u16string(), {});
    }

    // Sorted, so the comparison does not depend on how the list orders its items. A space sorts
    // before a dot, which is why "a small.jpg" stands before "a.jpg" in the expected names.
    std::vector<std::string> ListedNames()
    {
        CDirRefTable all;
        List().GetEntries(all, true, false);
        std::vector<std::string> names;
        for (int i = 0; i < all.GetCount(); ++i)
            names.push_back(orquil::text::Utf16ToUtf8(all.GetAt(i)->GetName()));
        std::sort(names.begin(), names.end());
        return names;
    }

    // Set anew by each case and called through the reference that ScriptedConverter holds.
    ScriptedConverter::Run m_run;
};

TEST_F(BatchToolResultsTest, WhatABatchToolWroteJoinsTheListThatShowsItsFolder)
{
    struct Case {
        const char* name;
        std::vector<fs::path> outputs;
        bool swapB;
        std::vector<std::string> listed;
    };
    // The list shows the photos folder. In the second case three files are written, but two of
    // them lie in album, so only "b small.jpg" joins. In the third nothing is added: b.png takes
    // the place of b.jpg, and the list still has two items.
    const Case cases[] = {
        {"an output beside its picture", {"a small.jpg"}, false, {"a small.jpg", "a.jpg", "b.jpg"}},
        {"outputs of two folders: only the shown folder's joins",
         {"album/a small.jpg", "b small.jpg", "album/b small.jpg"},
         false,
         {"a.jpg", "b small.jpg", "b.jpg"}},
        {"an output that takes an earlier one's place", {}, true, {"a.jpg", "b.png"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Show({"a.jpg", "b.jpg"});
        Select({"a.jpg", "b.jpg"});
        m_run = [&](orquil::browser::tools::ToolResults& results) {
            for (const fs::path& output : c.outputs)
                results.added.Add(Written(Photos() / output));
            if (c.swapB) {
                // The converted entries are read in pairs, the earlier file and then the one that
                // replaces it: b.jpg and b.png here. The third, c.png, has no partner and must not
                // reach the list.
                results.converted.Add(Entry("b.jpg"));
                results.converted.Add(Written(Photos() / "b.png"));
                // An odd last entry is no pair.
                results.converted.Add(Written(Photos() / "c.png"));
            }
        };
        ASSERT_TRUE(Enabled(orquil::browser::tools::TOOLS_CONVERTFILEFORMAT));
        Run(orquil::browser::tools::TOOLS_CONVERTFILEFORMAT);
        EXPECT_EQ(ListedNames(), c.listed);
        // The outputs are removed so that the next case starts with the two pictures alone.
        // Removing a file that is not there is no error, so b.png and c.png can be named in every
        // case.
        for (const fs::path& output : c.outputs)
            fs::remove(Photos() / output);
        fs::remove(Photos() / "b.png");
        fs::remove(Photos() / "c.png");
    }
}
