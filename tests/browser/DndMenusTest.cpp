// The file list's context menus: which menu a right click shows, how it is trimmed, where the
// chosen command goes, and the desktop's application menu built from desktop entries.

#include "DndTestSupport.h"

#include "browser/CMyDropTarget.h"
#include "browser/ShellContextMenu.h"
#include "core/CFeatureTable.h"
#include "ui/bars/MenuResource.h"
#include "tests/support/WaitUntil.h"

#include <QHeaderView>
#include <QMenu>
#include <QMimeDatabase>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <fstream>
#include <set>
#include <thread>

namespace orquil::test {
namespace {

/// Every command of a menu and its pop-ups.
std::set<int> MenuCommands(const QMenu& menu)
{
    // A set folds a command that appears in several pop-ups into one entry, so callers can test
    // what is present but not how often or in what order.
    std::set<int> commands;
    for (QAction* action : menu.actions()) {
        // An action that opens a pop-up adds only the commands inside it, never one of its own. An
        // action whose command is 0 adds nothing.
        if (QMenu* sub = action->menu()) {
            const std::set<int> inner = MenuCommands(*sub);
            commands.insert(inner.begin(), inner.end());
        } else if (const int id = orquil::ui::GetActionCommand(action)) {
            commands.insert(id);
        }
    }
    return commands;
}

// Replaces the three things a right click depends on outside the controller: the code that runs a
// menu, the desktop's own menu and the keyboard state. No menu waits for a user, and each click
// leaves its outcome in the members below. Nothing resets those between clicks, so a test that
// clicks more than once zeroes the counters itself.
class DndMenusTest : public DndControllerTest {
protected:
    void SetUp() override
    {
        DndControllerTest::SetUp();
        SetContextMenuRunner([this](QMenu& menu, QPoint) -> QAction* {
            ++menusShown;
            shown = MenuCommands(menu);
            // With this variable set to a folder, each menu is also saved there as an image. The
            // number is menusShown, already raised for this menu, so the first is item-menu-1.png,
            // and a test that zeroes the counter starts again from 1.
            if (const char* folder = std::getenv("ORQUIL_DND_SCREENSHOTS")) {
                menu.adjustSize();
                menu.grab().save(QString::fromUtf8(folder) + QStringLiteral("/item-menu-%1.png").arg(menusShown));
            }
            // Only the menu's own actions are searched, not those inside pop-ups, so choose has to
            // name a top-level command.
            for (QAction* action : menu.actions())
                if (orquil::ui::GetActionCommand(action) == choose)
                    return action;
            // Returning no action stands for a menu closed without a choice.
            return nullptr;
        });
        // The window and position are ignored; the tests care only that the desktop menu was asked
        // for, and for which paths.
        SetShellContextMenuHook([this](HWND, const std::vector<std::u16string>& paths, int, int) {
            shellPaths = paths;
            ++shellMenus;
        });
        // A key that is down is reported by the high bit, as the Windows key-state calls do.
        // 0x8000 does not fit a positive SHORT, hence the cast, and the value reads as negative.
        orquil::widgets::SetKeyStateProvider([this](int key) -> SHORT {
            return keysDown.count(key) ? static_cast<SHORT>(0x8000) : 0;
        });
    }
    void TearDown() override
    {
        // The installed functions capture this fixture, so they are taken out before it is
        // destroyed; one left behind would be called with a dangling pointer.
        SetContextMenuRunner({});
        SetShellContextMenuHook({});
        orquil::widgets::SetKeyStateProvider({});
        // The switches are set through a free function and do not end with the fixture. Each one
        // is turned back on here, whatever it was before, so SwitchOff suits features that start
        // out enabled.
        for (int feature : switchedOff)
            SetFeatureEnabled(feature, TRUE);
        DndControllerTest::TearDown();
    }
    // Remembering the feature lets TearDown restore it even when a failed assertion ends the test
    // early.
    void SwitchOff(int feature)
    {
        SetFeatureEnabled(feature, FALSE);
        switchedOff.push_back(feature);
    }
    // When on, a plain right click brings the desktop's menu and Shift or Ctrl brings the
    // program's; when off, it is the other way round.
    void SetShellAsDefault(bool on)
    {
        auto ref = m_frame.GetOptions()->GetGenericOptions();
        auto guard = ref.GetGuard();
        guard.Lock()->ShowShellContextAsDefault = on ? 1 : 0;
    }
    // The point is the same on every call, so the menu varies with the selection, the options and
    // the keys that the test set up beforehand.
    void RightClick() { m_controller->ShowContextMenu(POINT{5, 40}); }

    int menusShown = 0;
    int shellMenus = 0;
    // Overwritten by each program menu and left alone when none opens, so it is only meaningful
    // together with menusShown.
    std::set<int> shown;
    std::vector<std::u16string> shellPaths;
    // Virtual key codes the controller will see as held down, until the test changes the set.
    std::set<int> keysDown;
    int choose = 0;
    std::vector<int> switchedOff;
};

// The desktop menu is expected when exactly one of two things holds: the option is on, or a
// modifier is held. Shift together with 0x79 counts as no modifier. With the option on, Shift
// alone gives the program menu, while Shift with 0x79 gives the desktop menu again.
TEST_F(DndMenusTest, ModifiersAndTheOptionChooseTheDesktopMenuOrTheProgramMenu)
{
    const auto image = File("a.jpg");
    Show({image});
    SelectRows({0});
    struct Case {
        bool asDefault;
        std::set<int> keys;
        bool shell;
    } cases[] = {
        {false, {}, false},
        {false, {VK_SHIFT}, true},
        {false, {VK_CONTROL}, true},
        {false, {VK_SHIFT, 0x79}, false}, // Shift+F10 is the menu key, not a request for the desktop menu
        {true, {}, true},
        {true, {VK_SHIFT}, false},
        {true, {VK_CONTROL}, false},
        {true, {VK_SHIFT, 0x79}, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "default " << c.asDefault << " keys " << c.keys.size());
        SetShellAsDefault(c.asDefault);
        keysDown = c.keys;
        // Both counters start from zero for each case, so the expected 1 and 0 describe this click
        // alone and show that the two menus exclude each other.
        menusShown = shellMenus = 0;
        RightClick();
        EXPECT_EQ(shellMenus, c.shell ? 1 : 0);
        EXPECT_EQ(menusShown, c.shell ? 0 : 1);
        // The paths are compared only where the desktop menu is expected; in the other cases
        // shellPaths still holds those of an earlier click.
        if (c.shell) {
            ASSERT_EQ(shellPaths.size(), 1u);
            EXPECT_EQ(shellPaths[0], image->GetPath());
        }
    }
}

TEST_F(DndMenusTest, TheSelectionChoosesThePopupAndTheHeaderHasItsOwn)
{
    const auto image = File("a.jpg");
    const auto image2 = File("b.jpg");
    const auto text = File("c.txt");
    const auto folder = SubFolder("sub");
    Show({image, image2, text, folder});
    struct Case {
        std::vector<DirEntryRefCountPtr> selected;
        int marker; // a command only that pop-up has
    } cases[] = {
        {{image}, 2144},
        {{image, folder}, 2139},
        {{image, text}, 2032},
        {{}, 2025},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.marker);
        std::vector<int> rows;
        // Rows are looked up by entry, so the table does not rely on the order the list shows. The
        // case without entries passes no rows, which just clears the selection.
        for (const auto& e : c.selected)
            rows.push_back(RowOfEntry(e));
        SelectRows(rows);
        menusShown = 0;
        RightClick();
        // The test stops here if no menu opened, because shown would then still describe the
        // previous case.
        ASSERT_EQ(menusShown, 1);
        EXPECT_TRUE(shown.count(c.marker));
        // For {image, folder} the marker is 2139, so 2144 and 2025 must be missing. The image and
        // text case has the marker 2032, which is not in this list, so all three must be missing
        // there.
        for (int other : {2144, 2139, 2025}) {
            if (other != c.marker) {
                EXPECT_FALSE(shown.count(other)) << other;
            }
        }
    }
    // Files that are not images get the files pop-up: no image commands.
    SelectRows({RowOfEntry(image), RowOfEntry(text)});
    RightClick();
    EXPECT_FALSE(shown.count(2144));

    // The header needs a real position before it can be clicked, so the list is made visible and
    // the pending events are run before its geometry is read.
    m_list.ShowHeader(TRUE);
    m_list.show();
    PumpDnd();
    QHeaderView* header = m_list.GetHeader();
    ASSERT_TRUE(header && header->isVisible());
    // A widget's geometry is given in its parent's coordinates, so the centre needs no conversion
    // if the header sits directly in the list.
    const QPoint inHeader = header->geometry().center();
    m_controller->ShowContextMenu(POINT{inHeader.x(), inHeader.y()});
    // The whole set is compared: the image and the text file are still selected, yet none of their
    // commands may appear in the header's menu.
    EXPECT_EQ(shown, (std::set<int>{12270, 12271, 12272}));
}

TEST_F(DndMenusTest, UnavailableFeaturesAndDisabledCommandsAreGoneAndTheChoiceReachesTheFrame)
{
    const auto a = File("a.jpg");
    const auto b = File("b.jpg");
    Show({a, b});
    SelectRows({0});
    RightClick();
    // Finding these commands first gives their later absence a meaning: they were in the menu
    // until something removed them.
    for (int id : {2144, 2178, 10579, 2071, 2104})
        EXPECT_TRUE(shown.count(id)) << id;

    // Two images: no wallpaper pop-up.
    SelectRows({0, 1});
    RightClick();
    EXPECT_FALSE(shown.count(2178));
    EXPECT_FALSE(shown.count(2179));

    SwitchOff(34);
    SwitchOff(3);
    // This command is removed by the frame's answer to the state query, not by a switched-off
    // feature, so both ways of trimming act on the same menu.
    m_frame.disabled = {2104};
    SelectRows({0});
    RightClick();
    for (int id : {2144, 10579, 21901, 2104})
        EXPECT_FALSE(shown.count(id)) << id;
    // One ordinary command must survive, otherwise an empty or wrong menu would pass the checks
    // above.
    EXPECT_TRUE(shown.count(2103));

    // Everything disabled: no menu at all.
    m_frame.disableAll = true;
    // Zeroed because the earlier clicks in this test did open menus.
    menusShown = 0;
    RightClick();
    EXPECT_EQ(menusShown, 0);
    m_frame.disableAll = false;

    // The menu runner returns the action with this command, the controller passes it to the frame
    // window, and DndFrameWindow stores it.
    choose = 2103;
    RightClick();
    // The command may still be waiting in the event queue, so events are run before the list is
    // read. Comparing the whole list also shows that the earlier clicks sent no command.
    PumpDnd();
    EXPECT_EQ(m_frameWnd.commands, std::vector<int>{2103});
}

TEST_F(DndMenusTest, OnlineMenuFollowsTheSelectionKindAndTheSyncList)
{
    const auto image = File("a.jpg");
    const auto synced = SubFolder("synced");
    const auto plain = SubFolder("plain");
    Show({image, synced, plain});
    m_frame.online = true;
    {
        // The block ends the guard's life before the controller is asked for a menu, so the
        // options are not still held when it reads them.
        auto ref = m_frame.GetOptions()->GetOnlineOptions();
        auto guard = ref.GetGuard();
        guard.Lock()->GetSyncList().Add(SyncFolderRec{synced->GetPath(), u"/remote/synced"});
    }
    // Both folder cases share kind 3 and marker 2258; only sync differs, because just one of the
    // two paths was added to the sync list.
    struct Case {
        std::vector<DirEntryRefCountPtr> selected;
        int kind;
        bool sync;
        int marker;
    } cases[] = {
        {{}, 0, false, 12163},
        {{image}, 1, false, 2384},
        {{image, plain}, 2, false, 22287},
        {{synced}, 3, true, 2258},
        {{plain}, 3, false, 2258},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.kind);
        std::vector<int> rows;
        for (const auto& e : c.selected)
            rows.push_back(RowOfEntry(e));
        SelectRows(rows);
        EXPECT_EQ(m_controller->GetSelectionKind(), c.kind);
        menusShown = 0;
        keysDown = {VK_SHIFT}; // the desktop menu is never offered in the online browser
        RightClick();
        EXPECT_EQ(menusShown, 1);
        // shellMenus is not reset in this loop: it has to stay 0 over all the cases.
        EXPECT_EQ(shellMenus, 0);
        EXPECT_TRUE(shown.count(c.marker));
        // Command 22286 must be there for the listed folder and missing everywhere else, including
        // the folder that is not listed.
        EXPECT_EQ(shown.count(22286) == 1, c.sync);
    }
}

// ---- The desktop's application menu ------------------------------------------------------------

TEST(DndDesktopExecTest, ExecValuesExpandToArgumentVectorsOrAreRefused)
{
    using Runs = std::vector<std::vector<std::string>>;
    // Each inner vector is one program start. %F puts all files into one start, while %f makes one
    // start per file. A dropped %i leaves no empty argument behind. Inside quotes "$(rm -rf x)"
    // stays plain text, but an unquoted ;, $ or backquote, an open quote, an unknown or lone % and
    // a blank line make the whole value refused.
    struct Case {
        const char* exec;
        std::vector<std::string> files;
        std::optional<Runs> expected;
    } cases[] = {
        {"viewer %F", {"/p/a b.jpg", "/p/c.jpg"}, Runs{{"viewer", "/p/a b.jpg", "/p/c.jpg"}}},
        {"viewer %f", {"/p/a.jpg", "/p/c.jpg"}, Runs{{"viewer", "/p/a.jpg"}, {"viewer", "/p/c.jpg"}}},
        {"viewer --open %u", {"/p/a b.jpg"}, Runs{{"viewer", "--open", "file:///p/a%20b.jpg"}}},
        {"\"/opt/my viewer/run\" %i %F", {"/x"}, Runs{{"/opt/my viewer/run", "/x"}}},
        {"viewer \"100%%\" %F", {"/x"}, Runs{{"viewer", "100%", "/x"}}},
        {"viewer \"$(rm -rf x)\" %F", {"/x"}, Runs{{"viewer", "$(rm -rf x)", "/x"}}},
        {"viewer %F; rm -rf ~", {"/x"}, std::nullopt},
        {"viewer $HOME %F", {"/x"}, std::nullopt},
        {"viewer `id` %F", {"/x"}, std::nullopt},
        {"viewer \"open %F", {"/x"}, std::nullopt},
        {"viewer %z", {"/x"}, std::nullopt},
        {"viewer %", {"/x"}, std::nullopt},
        {"", {"/x"}, std::nullopt},
        {"   ", {"/x"}, std::nullopt},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.exec);
        // The comparison is between optionals, so a refusal must be nullopt; an empty list of
        // starts would not pass for one.
        EXPECT_EQ(ExpandDesktopExec(c.exec, c.files), c.expected);
    }
}

// A relative name that starts with '-' is handed over with "./" in front, so the program cannot
// read it as an option. The check runs real processes, because what counts is the arguments that
// arrive.
TEST(DndDesktopExecTest, ProgramsHandedFilesNeverTakeAFileNameForAnOption)
{
    orquil::test::BrowserApp(); // the drop shows a wait cursor
    ScopedTempDir bin;
    const std::filesystem::path record = bin.path() / "runs.txt";
    const std::filesystem::path stub = bin.path() / "orquil-stub-viewer";
    // One line per run: its arguments, each followed by '|'.
    WriteFile(stub, "#!/bin/sh\nline=; for a in \"$@\"; do line=\"$line$a|\"; done\nprintf '%s\\n' \"$line\" >> '" +
                        record.string() + "'\n");
    // The script is started as a program, so its file needs the execute permission.
    std::filesystem::permissions(stub, std::filesystem::perms::owner_all);
    // The stub's folder comes first, so its bare name in the Exec value is found; the previous
    // search path stays behind it.
    ScopedEnv path("PATH", bin.path().string() + ":" + (std::getenv("PATH") ? std::getenv("PATH") : "/usr/bin:/bin"));
    const auto runs = [&](std::size_t count) {
        // The programs run in processes of their own: wait for their lines.
        std::vector<std::string> lines;
        orquil::test::WaitUntil([&] {
            // Each attempt reads the file from the start, so the lines of the attempt before are
            // dropped. Until a program has written, the file does not exist, the read yields
            // nothing and the wait goes on.
            lines.clear();
            std::ifstream in(record);
            for (std::string line; std::getline(in, line);)
                lines.push_back(line);
            return lines.size() >= count;
        });
        // Removing the record makes the next call see only later starts. If the wait ran out, the
        // lines found so far are returned and the caller's comparison fails.
        std::filesystem::remove(record);
        return lines;
    };

    // Only "-x.jpg" gains the prefix. "/p/-y.jpg" begins with a slash, so its dash cannot be taken
    // for an option and it arrives unchanged.
    ASSERT_TRUE(LaunchDesktopApplication({"stub.desktop", u"Stub", "orquil-stub-viewer --open %F"},
                                         {u"-x.jpg", u"/p/-y.jpg"}));
    EXPECT_EQ(runs(1), std::vector<std::string>{"--open|./-x.jpg|/p/-y.jpg|"});
    // Without an Exec value to follow, each file gets a start of its own, and the result 2 matches
    // the two files.
    EXPECT_EQ(StartProgramWithFiles(stub.u16string(), {u"-x.jpg", u"/p/a.jpg"}), 2);
    std::vector<std::string> dropped = runs(2);
    // The two processes run independently and may write in either order.
    std::sort(dropped.begin(), dropped.end());
    EXPECT_EQ(dropped, (std::vector<std::string>{"./-x.jpg|", "/p/a.jpg|"}));
}

// The cache names several applications for image/jpeg, and all but one must drop out: an open
// quote, an unquoted pipe, Hidden=true, an entry that is a link, an association removed by the
// user's list, an id with a path in it, and a second mention of the good entry.
TEST(DndDesktopExecTest, TheMimeDatabaseListsWellFormedApplicationsOnce)
{
    orquil::test::BrowserApp(); // the menu is a widget
    ScopedTempDir dir;
    const auto apps = dir.path() / "data" / "applications";
    std::filesystem::create_directories(apps);
    const auto write = [&](const std::string& name, const std::string& text) { WriteFile(apps / name, text); };
    write("fixture-viewer.desktop", "[Desktop Entry]\nType=Application\nName=Fixture Viewer\nExec=fixture-viewer %F\n");
    write("broken.desktop", "[Desktop Entry]\nType=Application\nName=Broken\nExec=broken \"%F\n");
    write("shelly.desktop", "[Desktop Entry]\nType=Application\nName=Shelly\nExec=sh -c 'x' | y\n");
    write("hidden.desktop", "[Desktop Entry]\nType=Application\nName=Hidden\nExec=hidden %f\nHidden=true\n");
    write("link.desktop", "[Desktop Entry]\nType=Link\nName=Link\nURL=http://example.org\n");
    write("removed.desktop", "[Desktop Entry]\nType=Application\nName=Removed\nExec=removed %f\n");
    write("mimeinfo.cache", "[MIME Cache]\nimage/jpeg=broken.desktop;shelly.desktop;hidden.desktop;link.desktop;"
                            "fixture-viewer.desktop;removed.desktop;../escape.desktop;fixture-viewer.desktop;\n");
    std::filesystem::create_directories(dir.path() / "config");
    WriteFile(dir.path() / "config" / "mimeapps.list", "[Removed Associations]\nimage/jpeg=removed.desktop;\n");

    ScopedEnv data("XDG_DATA_HOME", (dir.path() / "data").string());
    // This folder is never created, so applications installed on the machine cannot enter the
    // result.
    ScopedEnv dirs("XDG_DATA_DIRS", (dir.path() / "none").string());
    ScopedEnv config("XDG_CONFIG_HOME", (dir.path() / "config").string());

    const auto found = ApplicationsForMimeType("image/jpeg");
    ASSERT_EQ(found.size(), 1u) << found.back().id;
    EXPECT_EQ(found[0].id, "fixture-viewer.desktop");
    EXPECT_EQ(found[0].name, u"Fixture Viewer");
    EXPECT_TRUE(ApplicationsForMimeType("text/x-nothing").empty());

    WriteFile(dir.path() / "a.jpg", "\xFF\xD8\xFF\xE0");
    // The type database itself may live in the data folders set aside above.
    if (QMimeDatabase().mimeTypeForFile(QString::fromStdString((dir.path() / "a.jpg").string())).name() ==
        QLatin1String("image/jpeg")) {
        const auto forFiles = ApplicationsForFiles({U16(dir.path() / "a.jpg")});
        ASSERT_EQ(forFiles.size(), 1u);
        EXPECT_EQ(forFiles[0].id, "fixture-viewer.desktop");
    }
    // The menu puts its own "Open" entry ahead of the applications; separators are skipped so that
    // only real entries are compared.
    auto menu = BuildShellContextMenu(found);
    QStringList texts;
    for (QAction* action : menu->actions())
        if (!action->isSeparator())
            texts << action->text();
    EXPECT_EQ(texts, (QStringList{QStringLiteral("Open"), QStringLiteral("Fixture Viewer")}));
}

} // namespace
} // namespace orquil::test
