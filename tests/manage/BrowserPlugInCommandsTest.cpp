// The plug-in commands of the Manage frame: how the command extensions' commands are numbered, and,
// over the test library of a command and a pane extension, that their commands show in the menus,
// run with the selection and start their pane.
#include "FrameCommandFixture.h"

#include "app/frames/BrowserPlugInSource.h"
#include "browser/CFileListController.h"
#include "manage/CCmdExtInfoList.h"
#include "options/COptions.h"
#include "options/OnlineOptions.h"
#include "core/CFeatureTable.h"
#include "core/ProgramKey.h"
#include "filemodel/CDirEntry.h"
#include "filemodel/data/CDataManager.h"
#include "platform/base/Text.h"
#include "platform/lang/LanguageBundle.h"
#include "platform/widgets/CActionCmdUI.h"
#include "platform/window/PromptService.h"
#include "platform/window/WindowFunctions.h"
#include "platform/qxm/ExtensionRecords.h"
#include "shell/services/ShellConstants.h"
#include "tests/plugins/PlugInTestSupport.h"
#include "tests/support/TestSupport.h"
#include "ui/bars/COrquilMenuBar.h"
#include "ui/frame/COrquilDockingControlBar.h"

#include <QAction>
#include <QApplication>
#include <QDialog>
#include <QTreeWidget>
#include <QLabel>
#include <QMenu>

#include <dlfcn.h>

#include <filesystem>
#include <set>
#include <string>

namespace fs = std::filesystem;
using orquil::test::ProcessEvents;

namespace {

// Builds the raw record a command extension would hand over: the fields are filled in by name,
// then copied as bytes into the opaque CXP_CommandInfo. The types must fit into fields.types,
// since the loop counts no limit. With the defaults the result is a long-form command called
// "Command" without types.
CXP_CommandInfo Command(std::uint32_t menuFlags, std::uint32_t info = 0, const char* text = "Command",
                        std::initializer_list<std::uint16_t> types = {})
{
    // Zeroing matters twice: the byte after the longest possible text stays the terminator strncpy
    // would not write, and the unused type slots read as zero.
    CXP_CommandFields fields{};
    fields.form = CXP_FORM_LONG;
    fields.menuFlags = menuFlags;
    fields.infoWord = info;
    std::strncpy(fields.text, text, sizeof fields.text - 1);
    std::size_t i = 0;
    for (std::uint16_t type : types)
        fields.types[i++] = type;
    CXP_CommandInfo command;
    std::memcpy(command.bytes, &fields, sizeof fields);
    return command;
}

// A plug-in source whose commands are alike and have no menu flags, for the tests where path,
// count and order decide the outcome. A count of zero gives a plug-in without commands.
CmdExtSource PlugIn(const char16_t* path, std::size_t commands)
{
    CmdExtSource source;
    source.path = path;
    for (std::size_t i = 0; i < commands; ++i)
        source.commands.push_back(Command(0));
    return source;
}

// Reduces the list to file name and number in list order, so one comparison covers which commands
// were kept, their order and their identifiers. The expected names have no folder: "/p/CX_One.qxm"
// is recorded as "CX_One.qxm".
std::vector<std::pair<std::u16string, int>> Numbers(const CCmdExtInfoList& list)
{
    std::vector<std::pair<std::u16string, int>> numbers;
    for (const CCmdExtInfo& record : list.Records())
        numbers.emplace_back(record.fileName, record.commandId);
    return numbers;
}

// An ordinary command gets 2548 plus its place in the whole list, while the first command of a
// known plug-in gets a fixed number but still takes up a place. In the first case the two known
// commands hold places 0 and 1, so CX_One starts at 2548 + 2 = 2550. With feature 48 off, CX_Email
// takes no place and CX_One starts at 2548.
TEST(CmdExtInfoListTest, CommandsAreNumberedByTheirPlaceInTheList)
{
    struct Case {
        const char* name;
        std::vector<CmdExtSource> plugIns;
        std::set<int> featuresOff;
        std::vector<std::pair<std::u16string, int>> expected;
    };
    const Case cases[] = {
        {"known plug-ins listed first use up numbers",
         {PlugIn(u"/p/CX_Email.qxm", 1), PlugIn(u"/p/CX_Archive.qxm", 1), PlugIn(u"/p/CX_One.qxm", 2)},
         {},
         {{u"CX_Email.qxm", 2071}, {u"CX_Archive.qxm", 2070}, {u"CX_One.qxm", 2550}, {u"CX_One.qxm", 2551}}},
        {"a known plug-in whose feature is off is left out and uses no number",
         {PlugIn(u"/p/CX_Email.qxm", 1), PlugIn(u"/p/CX_One.qxm", 1)},
         {48},
         {{u"CX_One.qxm", 2548}}},
        {"a known plug-in's file name compares without case; its other commands are ordinary",
         {PlugIn(u"/p/cx_dfinder.QXM", 2)},
         {},
         {{u"cx_dfinder.QXM", 2073}, {u"cx_dfinder.QXM", 2549}}},
        {"a plug-in without commands offers nothing", {PlugIn(u"/p/CX_None.qxm", 0)}, {}, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        CCmdExtInfoList list;
        // The callback answers whether a feature is on, so a feature in the case's set must yield
        // false. The other features count as on.
        list.Build(c.plugIns, [&](int feature) { return c.featuresOff.count(feature) == 0; });
        EXPECT_EQ(Numbers(list), c.expected);
    }
}

// The menus keep an item for a known plug-in by its file name; the command list must then give
// that plug-in's command the item's identifier, or the item would do nothing.
TEST(CmdExtInfoListTest, EveryPlugInTheMenusKnowKeepsTheMenuItemsCommand)
{
    for (const KnownCommandExtension& known : KnownCommandExtensions) {
        const std::u16string path = u"/p/" + std::u16string(known.fileName);
        SCOPED_TRACE(orquil::text::Utf16ToUtf8(path));
        // A new list for each known plug-in puts its command at place 0. An ordinary command there
        // would get 2548, so a match with the table shows that the fixed number was used.
        CCmdExtInfoList list;
        list.Build({PlugIn(path.c_str(), 1)}, [](int) { return true; });
        ASSERT_EQ(list.Records().size(), 1u);
        EXPECT_EQ(static_cast<int>(list.Records()[0].commandId), known.commandId);
    }
}

TEST(CmdExtInfoListTest, NoCommandIsNumberedPastTheExtensionRange)
{
    // 60 ordinary commands, then a known plug-in: the 54th and later would be pane extensions
    // (2601-2620) and sort columns (2621-2671).
    CCmdExtInfoList list;
    // Of the 60 ordinary commands, places 0 to 52 receive 2548 to 2600 and the last seven are
    // dropped. The known plug-in after them is still added, which makes 53 + 1 = 54 records. The
    // empty feature callback must not leave the known plug-in out.
    list.Build({PlugIn(u"/p/CX_Many.qxm", 60), PlugIn(u"/p/CX_Ftpuploader.qxm", 1)}, {});
    ASSERT_EQ(list.Records().size(), 54u);
    for (const CCmdExtInfo& record : list.Records()) {
        const bool inRange = record.commandId >= CMDEXT_START && record.commandId <= CMDEXT_END;
        // A known command is exempt from the range because its fixed number may lie elsewhere, as
        // 21803 does here.
        EXPECT_TRUE(inRange || record.known) << record.commandId;
    }
    EXPECT_EQ(list.Records()[52].commandId, 2600);
    EXPECT_EQ(list.Records()[53].commandId, 21803);
    EXPECT_EQ(list.Find(2601), nullptr);
    EXPECT_EQ(list.Find(2621), nullptr);
    // The identifier's low 16 bits find the record.
    EXPECT_EQ(list.Find(0x10000 + 2548), &list.Records()[0]);
}

// First checks how menu flags translate to a menu kind on their own, then builds a list from three
// hand-made commands to see which parts of a record reach the list.
TEST(CmdExtInfoListTest, RecordsTakeTheirMenuKindTextAndTypesFromTheCommand)
{
    struct Case {
        std::uint32_t flags;
        int kind;
    };
    // The last two rows fix the precedence of combined flags. 0x04 alone gives kind 2, but with
    // 0x40 it gives 6 and with 0x10 it gives 1, so both of those flags win over 0x04.
    const Case cases[] = {{0, 1}, {0x10, 1}, {0x01, 5}, {0x02, 5}, {0x04, 2}, {0x08, 4},
                          {0x20, 1}, {0x80, 0}, {0x40, 6}, {0x44, 6}, {0x14, 1}};
    for (const Case& c : cases)
        EXPECT_EQ(CmdExtMenuKind(c.flags), c.kind) << c.flags;

    CmdExtSource source;
    source.path = u"/p/CX_Typed.qxm";
    source.commands = {Command(0, 1u << 8, "Typed", {7, 9}), Command(0x40, 0, "Hidden")};
    // The short form carries no type list, whatever its last bytes hold.
    CXP_CommandInfo shortForm = Command(0, 1u << 8, "Short", {7});
    // The record is made in the long form first so that type 7 really sits in its bytes. Clearing
    // the first byte then turns it into the short form, and the stale type must not be read.
    shortForm.bytes[0] = 0;
    source.commands.push_back(shortForm);
    CCmdExtInfoList list;
    list.Build({source}, {});
    ASSERT_EQ(list.Records().size(), 3u);
    EXPECT_EQ(list.Records()[0].text, u"Typed");
    // Just the two types given come back; the zeroed slots behind them are not reported as types.
    EXPECT_EQ(list.Records()[0].types, (std::vector<std::uint32_t>{7, 9}));
    EXPECT_FALSE(list.Records()[0].hidden);
    EXPECT_TRUE(list.Records()[1].hidden);
    EXPECT_TRUE(list.Records()[2].types.empty());
    // The lookup takes a file name without regard to case and a command index within that plug-in.
    // The three commands have indexes 0 to 2, so 1 is found and 3 is not, and another file name
    // fails even for index 0.
    EXPECT_TRUE(list.IsLoaded(u"cx_typed.qxm", 1));
    EXPECT_FALSE(list.IsLoaded(u"CX_Typed.qxm", 3));
    EXPECT_FALSE(list.IsLoaded(u"CX_Other.qxm", 0));
}

/// A symbol of the loaded test library.
template <class T> T* LibrarySymbol(const fs::path& library, const char* name)
{
    // RTLD_NOLOAD yields a handle only if the library is already in the process, so the test reads
    // the variables of the copy the plug-in manager loaded and never brings in one of its own.
    // Before the plug-in was first loaded the result is null.
    void* module = dlopen(library.c_str(), RTLD_NOW | RTLD_NOLOAD);
    if (!module)
        return nullptr;
    auto* symbol = static_cast<T*>(dlsym(module, name));
    // This gives back just the reference taken above. The returned address stays usable as long as
    // the manager keeps the library loaded, so it must not be used after that.
    dlclose(module);
    return symbol;
}

// Searches depth first and returns the first match, visible or not. An action that opens a submenu
// is searched through but not compared itself, so a submenu's own identifier is never found.
QAction* FindCommand(QWidget* menu, UINT command)
{
    for (QAction* action : menu->actions()) {
        if (QMenu* sub = action->menu()) {
            if (QAction* found = FindCommand(sub, command))
                return found;
        } else if (orquil::widgets::GetActionCommandId(action) == command) {
            return action;
        }
    }
    return nullptr;
}

// Runs a real frame over a real plug-in manager whose sandbox holds the test library. The library
// counts the calls it receives in exported variables, which the tests read through LibrarySymbol.
class BrowserPlugInCommandsTest : public orquil::test::FrameCommandFixture {
protected:
    // The manager is started and scanned, and handed to CBrowser, before the frame opens, so the
    // frame comes up with the plug-ins already known. The two files are written before Show lists
    // them.
    void SetUp() override
    {
        FrameCommandFixture::SetUp();
        orquil::test::StartManager(m_plugIns, m_sandbox);
        m_plugIns.ScanPlugIns(PLUGIN_KIND_ALL);
        CBrowser::SetCommandPlugInManager(&m_plugIns);
        // The list is collected from m_plugIns when CBrowser asks for it, not here, so it reflects
        // what the manager knows at that moment.
        CBrowser::SetPlugInSource([this] { return orquil::app::CollectBrowserPlugIns(m_plugIns); });
        for (const char* name : {"a.jpg", "b.jpg"})
            orquil::test::WriteFile(Photos() / name, std::string("picture ") + name);
        OpenListFrame();
        Show({"a.jpg", "b.jpg"});
    }
    // The base teardown runs while CBrowser still has its manager. The pointer is cleared
    // afterwards, before the manager, a member of this fixture, is destroyed.
    void TearDown() override
    {
        FrameCommandFixture::TearDown();
        CBrowser::SetCommandPlugInManager(nullptr);
    }

    fs::path Library() const { return m_sandbox.PlugInPath("XX_FakeExtensions.qxm"); }

    // Selects by unique ID what the list reports as its entries, then lets pending events run so
    // that command states and handlers see the new selection.
    void SelectAll()
    {
        CDirRefTable all;
        List().GetEntries(all, true, false);
        std::vector<std::int32_t> ids;
        for (int i = 0; i < all.GetCount(); ++i)
            ids.push_back(all.GetAt(i)->GetUniqueID());
        List().SelectItemsByID(ids);
        ProcessEvents();
    }

    // Declared before the manager and therefore destroyed after it, so the manager does not
    // outlive the sandbox it was started with.
    orquil::test::PlugInSandbox m_sandbox{"XX_FakeExtensions.qxm"};
    PlugInManager m_plugIns;
};

/// The pop-up of the menu that holds the command, as it stands before it opens.
QMenu* PopupHolding(QWidget* menu, UINT command)
{
    for (QAction* action : menu->actions()) {
        if (QMenu* sub = action->menu()) {
            if (QMenu* found = PopupHolding(sub, command))
                return found;
        } else if (orquil::widgets::GetActionCommandId(action) == command) {
            // The innermost pop-up is the result. For a command placed directly on the menu bar
            // the cast gives null, since the bar is not a QMenu.
            return qobject_cast<QMenu*>(menu);
        }
    }
    return nullptr;
}

TEST_F(BrowserPlugInCommandsTest, ACommandPlugInsCommandsShowInTheMenusWithTheirOwnTexts)
{
    // CREATE_PLUGIN_LOCATION serves as the landmark: whichever pop-up holds it is the one the
    // extensions' commands are filled into. It is looked up before the first showing, when the
    // plug-in items may not be there yet.
    QMenu* extensions = PopupHolding(m_browser->GetMenuAndModeBar(), CBrowser::CREATE_PLUGIN_LOCATION);
    ASSERT_NE(extensions, nullptr);
    // Shown twice, the pop-up lists each command once.
    for (int showing = 0; showing < 2; ++showing)
        EXPECT_TRUE(m_browser->OnShowPopupMenu(extensions));
    QStringList shown;
    for (QAction* action : extensions->actions()) {
        if (action->isVisible() && !action->isSeparator())
            shown << action->text();
    }
    EXPECT_EQ(shown.count(QStringLiteral("Fake command one")), 1);
    EXPECT_EQ(shown.count(QStringLiteral("Fake pane")), 1);
    QAction* first = FindCommand(m_browser->GetMenuAndModeBar(), CMDEXT_START);
    ASSERT_NE(first, nullptr);
    EXPECT_EQ(first->text(), QStringLiteral("Fake command one"));
    // The second command is shown on no menu, but is served.
    EXPECT_EQ(FindCommand(m_browser->GetMenuAndModeBar(), CMDEXT_START + 1), nullptr);
    // The record must exist although no menu shows it, because running and enabling the command by
    // its identifier depends on the record and not on a menu item.
    ASSERT_NE(m_browser->GetCmdExtInfoList()->Find(CMDEXT_START + 1), nullptr);
    EXPECT_EQ(FindCommand(m_browser->GetMenuAndModeBar(), CMDEXT_START + 2), nullptr);
}

TEST_F(BrowserPlugInCommandsTest, InvokingACommandCallsThePlugInWithTheSelection)
{
    // Without a selection the first command is off, the second (offered without one) on.
    List().ClearSelection();
    ProcessEvents();
    EXPECT_FALSE(Enabled(CMDEXT_START));
    EXPECT_TRUE(Enabled(CMDEXT_START + 1));
    // An identifier no plug-in holds is off.
    EXPECT_FALSE(Enabled(CMDEXT_START + 5));

    SelectAll();
    ASSERT_TRUE(Enabled(CMDEXT_START));
    ASSERT_TRUE(m_browser->ExecuteCommand(CMDEXT_START));
    ProcessEvents();
    // Looked up only after the command has run, since the library must be in the process for the
    // symbol to be found.
    auto* calls = LibrarySymbol<std::atomic<int>>(Library(), "Test_InvokeCalls");
    ASSERT_NE(calls, nullptr);
    // The count is kept as a baseline, so the second command below can be checked as exactly one
    // further call.
    const int made = calls->load();
    EXPECT_GE(made, 1);
    EXPECT_EQ(LibrarySymbol<std::atomic<int>>(Library(), "Test_LastCommandIndex")->load(), 0);
    // The count is checked beside the paths because the set below would hide an entry that was
    // passed twice.
    EXPECT_EQ(LibrarySymbol<std::atomic<int>>(Library(), "Test_LastEntryCount")->load(), 2);
    const std::string paths = LibrarySymbol<char>(Library(), "Test_LastPaths");
    std::set<std::string> lines;
    std::size_t start = 0;
    // Each path ends with a newline, and text without one is not taken. For "x\ny\n" the loop
    // inserts "x" and "y" and stops when no newline follows. A set is used because the order of
    // the selection is not part of the promise.
    for (std::size_t end; (end = paths.find('\n', start)) != std::string::npos; start = end + 1)
        lines.insert(paths.substr(start, end - start));
    EXPECT_EQ(lines, (std::set<std::string>{(Photos() / "a.jpg").string(), (Photos() / "b.jpg").string()}));
    EXPECT_EQ(m_browser->GetToolRunning(), 0);

    // The second command runs with its own index.
    m_browser->ExecuteCommand(CMDEXT_START + 1);
    EXPECT_EQ(calls->load(), made + 1);
    EXPECT_EQ(LibrarySymbol<std::atomic<int>>(Library(), "Test_LastCommandIndex")->load(), 1);
}

TEST_F(BrowserPlugInCommandsTest, APanePlugInStartsItsPaneOnceAndFloatsIt)
{
    const auto& panes = m_browser->GetPlugIns().panes;
    ASSERT_EQ(panes.size(), 1u);
    const UINT id = panes[0].paneId;
    EXPECT_EQ(id, CBrowser::PANEEXT_START);
    auto* bar = dynamic_cast<COrquilPaneExtBar*>(m_browser->GetPane(id));
    ASSERT_NE(bar, nullptr);
    // The bar exists from the start but is empty: the plug-in's pane is not started until the pane
    // is first shown.
    EXPECT_EQ(bar->GetHostedWindow(), nullptr);

    ASSERT_TRUE(m_browser->ExecuteCommand(id));
    ProcessEvents();
    auto* starts = LibrarySymbol<std::atomic<int>>(Library(), "Test_PaneStarts");
    ASSERT_NE(starts, nullptr);
    EXPECT_EQ(starts->load(), 1);
    ASSERT_NE(bar->GetHostedWindow(), nullptr);
    EXPECT_EQ(bar->GetHostedWindow()->objectName(), QStringLiteral("FakePaneWindow"));
    EXPECT_TRUE(bar->isVisible());
    EXPECT_TRUE(bar->isFloating());
    EXPECT_LE(bar->width(), 800);
    EXPECT_LE(bar->height(), 600);

    // Shown again, the pane keeps its window and its place.
    bar->hide();
    bar->move(bar->pos() + QPoint(30, 20));
    // Read back after the move rather than computed, so the comparison uses the position the bar
    // really took. A second showing that placed the bar anew would lose the shift of 30 and 20.
    const QPoint placed = bar->pos();
    m_browser->ExecuteCommand(id);
    ProcessEvents();
    EXPECT_EQ(starts->load(), 1);
    EXPECT_TRUE(bar->isVisible());
    EXPECT_EQ(bar->pos(), placed);
}

TEST_F(BrowserPlugInCommandsTest, APaneThatFailsToStartIsHidden)
{
    const UINT id = CBrowser::PANEEXT_START;
    auto* bar = dynamic_cast<COrquilPaneExtBar*>(m_browser->GetPane(id));
    ASSERT_NE(bar, nullptr);
    // The library is loaded by the first call; the failure is asked of that call.
    m_plugIns.FindPaneExtension(u"XX_FakeExtensions.qxm")->Load();
    // The flag is set once and never cleared here, yet the second try below must succeed, so it
    // stands for a single failing start. Load has to come first, or LibrarySymbol would return
    // null.
    LibrarySymbol<std::atomic<int>>(Library(), "Test_FailPaneStart")->store(1);
    m_browser->ExecuteCommand(id);
    ProcessEvents();
    EXPECT_FALSE(bar->isVisible());
    EXPECT_EQ(bar->GetHostedWindow(), nullptr);
    // A later try starts it.
    m_browser->ExecuteCommand(id);
    ProcessEvents();
    EXPECT_NE(bar->GetHostedWindow(), nullptr);
}

// Covers the way into the pane that uses no command: showing the bar itself must start the
// plug-in, as happens when a saved layout brings the pane back.
TEST_F(BrowserPlugInCommandsTest, APaneShownByTheLayoutStartsItsPlugInWhenItShows)
{
    auto* bar = dynamic_cast<COrquilPaneExtBar*>(m_browser->GetPane(CBrowser::PANEEXT_START));
    ASSERT_NE(bar, nullptr);
    ASSERT_EQ(bar->GetHostedWindow(), nullptr);
    bar->show();
    ProcessEvents();
    ASSERT_NE(bar->GetHostedWindow(), nullptr);
    EXPECT_EQ(bar->GetHostedWindow()->objectName(), QStringLiteral("FakePaneWindow"));
    // Shown again it keeps its window.
    QWidget* window = bar->GetHostedWindow();
    bar->hide();
    bar->show();
    ProcessEvents();
    EXPECT_EQ(bar->GetHostedWindow(), window);
}

TEST_F(BrowserPlugInCommandsTest, PlugInHelpWithoutAHelpEntrySaysSoAndBeyondTheListDoesNothing)
{
    // The test library is the one command extension: 2761 is its help, 2762 lies past the list.
    m_browser->ExecuteCommand(2762);
    ProcessEvents();
    // The number past the list is tried first, so an empty record of questions proves that it
    // asked nothing.
    EXPECT_TRUE(m_prompts.Questions().empty());
    m_browser->ExecuteCommand(2761);
    ProcessEvents();
    const auto questions = m_prompts.Questions();
    ASSERT_EQ(questions.size(), 1u);
    EXPECT_EQ(questions[0].text, orquil::lang::LoadString(714));
    // Without this check a missing string 714 would pass, as two empty texts compare equal.
    EXPECT_FALSE(questions[0].text.empty());
}

TEST_F(BrowserPlugInCommandsTest, TheHelpMenuHasOneSubmenuPerPlugInKindThatHasPlugIns)
{
    QMenu* help = PopupHolding(m_browser->GetMenuAndModeBar(), CBrowser::PI_HELP);
    ASSERT_NE(help, nullptr);
    for (int showing = 0; showing < 2; ++showing)
        EXPECT_TRUE(m_browser->OnShowPopupMenu(help));
    QStringList titles;
    for (QAction* action : help->actions()) {
        if (action->menu())
            titles << action->text();
        // The PI_HELP item marks the pop-up for filling and must be hidden once the submenus stand
        // in its place.
        if (orquil::widgets::GetActionCommandId(action) == CBrowser::PI_HELP) {
            EXPECT_FALSE(action->isVisible());
        }
    }
    // The test library is a pane and a command extension; neither has help, so both are empty.
    const QStringList expected{QString::fromStdU16String(orquil::lang::LoadString(710)),
                               QString::fromStdU16String(orquil::lang::LoadString(711))};
    ASSERT_EQ(titles.mid(0, 2), expected);
    EXPECT_EQ(help->actions()[0]->menu()->actions().size(), 0);
    EXPECT_FALSE(help->actions()[0]->isEnabled());
}

TEST_F(BrowserPlugInCommandsTest, ShareOnlineFollowsRuleSAndIsInTheFileMenu)
{
    constexpr UINT kShareOnline = 22214;
    EXPECT_NE(FindCommand(m_browser->GetMenuAndModeBar(), kShareOnline), nullptr);
    SelectAll();
    // The family has no online frame with an active session.
    EXPECT_FALSE(Enabled(kShareOnline));
}

TEST_F(BrowserPlugInCommandsTest, ShareOnlineSharesTheSelectionThroughTheApplication)
{
    constexpr UINT kShareOnline = 22214;
    bool session = false;
    // Minus one tells "never called" apart from a call with an empty selection.
    int shared = -1;
    // The hooks are shared by the whole class, so they are put back even when an assertion leaves
    // the test early. It is declared after session and shared and thus destroyed before them, so
    // the hooks that refer to those variables are gone first.
    struct Restore {
        CBrowser::ShareOnlineHooks previous = CBrowser::GetShareOnlineHooks();
        ~Restore() { CBrowser::SetShareOnlineHooks(previous); }
    } restore;
    CBrowser::SetShareOnlineHooks({[&](CBrowser&) { return session; },
                                   [&](CBrowser&, const CDirRefTable& selection) { shared = selection.GetCount(); }});
    SelectAll();
    EXPECT_FALSE(Enabled(kShareOnline)) << "signed out";
    session = true;
    // Enabled only for pictures (covered with the tool rules); the command itself hands the
    // selection over.
    m_browser->OnCmdMsg(kShareOnline, CN_COMMAND, nullptr, nullptr);
    EXPECT_EQ(shared, 2) << "the selection goes to the application's sharing";
}

TEST_F(BrowserPlugInCommandsTest, SignOutGoesToTheOnlineFrameOrElseToTheNextStart)
{
    struct Restore {
        CBrowser::ShareOnlineHooks previous = CBrowser::GetShareOnlineHooks();
        ~Restore() { CBrowser::SetShareOnlineHooks(previous); }
    } restore;
    const std::u16string key = std::u16string(kProgramRegistryKey) + u"\\ZELOnline";
    for (const bool hasOnlineFrame : {true, false}) {
        SCOPED_TRACE(hasOnlineFrame ? "an online frame" : "no online frame");
        int told = 0;
        CBrowser::ShareOnlineHooks hooks;
        hooks.signOut = [&](CBrowser&) {
            ++told;
            return hasOnlineFrame;
        };
        CBrowser::SetShareOnlineHooks(std::move(hooks));
        const DWORD signedIn = 1;
        HKEY handle = nullptr;
        // The value is written afresh on each pass, because the pass without an online frame is
        // expected to leave it at 0.
        ASSERT_EQ(RegCreateKeyExW(HKEY_CURRENT_USER, key.c_str(), 0, nullptr, 0, KEY_ALL_ACCESS, nullptr, &handle, nullptr),
                  ERROR_SUCCESS);
        RegSetValueExW(handle, u"OnlineLoggedInStateAtLaunch", 0, REG_DWORD, reinterpret_cast<const BYTE*>(&signedIn),
                       sizeof signedIn);
        RegCloseKey(handle);
        // The frame's set has read the online group (a folder's menu asks its sync list).
        COptions* options = m_browser->GetFrameOptions();
        ASSERT_NE(options, nullptr);
        {
            LockedSharedRef<COnlineOptions> ref = options->GetOnlineOptions();
            auto guard = ref.GetGuard();
            // Makes sure the frame's own copy holds 1. Otherwise SaveAll below could not show that
            // a sign-out survives the saving of the options. The block ends the lock before the
            // command runs.
            ASSERT_EQ(guard.Lock()->OnlineLoggedInStateAtLaunch, 1u);
        }

        m_browser->OnCmdMsg(CBrowser::ONLINE_SIGNOUT, CN_COMMAND, nullptr, nullptr);
        // Closing the frame saves its set: the sign-out must outlive that.
        options->SaveAll();

        // The hook is asked in both cases; its answer decides whether the stored value changes
        // too.
        EXPECT_EQ(told, 1);
        const QByteArray stored = orquil::test::ReadBinaryValue(key, u"OnlineLoggedInStateAtLaunch");
        ASSERT_EQ(stored.size(), 4);
        // The online frame signs out itself; only without one is the next start made to begin signed out.
        EXPECT_EQ(stored.at(0), hasOnlineFrame ? 1 : 0);
    }
}

TEST_F(BrowserPlugInCommandsTest, SignOutIsOfferedOnlyWhenThereIsSomethingToSignOutOf)
{
    struct Restore {
        CBrowser::ShareOnlineHooks previous = CBrowser::GetShareOnlineHooks();
        ~Restore() { CBrowser::SetShareOnlineHooks(previous); }
    } restore;
    const std::u16string key = std::u16string(kProgramRegistryKey) + u"\\ZELOnline";
    // The command is on if there is a session or if the next start would sign in. The middle row,
    // with neither, is the one that must be off.
    const struct {
        const char* name;
        bool session;
        DWORD atLaunch;
        bool enabled;
    } cases[] = {
        {"nobody signed in, the next start signs in", false, 1, true},
        {"nobody signed in, nor at the next start", false, 0, false},
        {"this family's session", true, 0, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        CBrowser::ShareOnlineHooks hooks;
        hooks.sessionActive = [session = c.session](CBrowser&) { return session; };
        hooks.signOut = [](CBrowser&) { return true; };
        CBrowser::SetShareOnlineHooks(std::move(hooks));
        HKEY handle = nullptr;
        ASSERT_EQ(RegCreateKeyExW(HKEY_CURRENT_USER, key.c_str(), 0, nullptr, 0, KEY_ALL_ACCESS, nullptr, &handle, nullptr),
                  ERROR_SUCCESS);
        RegSetValueExW(handle, u"OnlineLoggedInStateAtLaunch", 0, REG_DWORD, reinterpret_cast<const BYTE*>(&c.atLaunch),
                       sizeof c.atLaunch);
        RegCloseKey(handle);
        EXPECT_EQ(Enabled(CBrowser::ONLINE_SIGNOUT), c.enabled);
    }
    // No online side installed at all: only a start that would sign in.
    CBrowser::SetShareOnlineHooks({});
    // The last row left the stored value at 0, so neither a session nor a coming sign-in remains
    // to enable the command.
    EXPECT_FALSE(Enabled(CBrowser::ONLINE_SIGNOUT));
}

TEST_F(BrowserPlugInCommandsTest, TheQuarantineCommandInTheToolsMenuListsTheQuarantinedFiles)
{
    constexpr UINT kQuarantine = 2058;
    ASSERT_NE(FindCommand(m_browser->GetMenuAndModeBar(), kQuarantine), nullptr);
    EXPECT_TRUE(Enabled(kQuarantine));
    const std::u16string blamed = orquil::text::Utf8ToUtf16((Photos() / "b.jpg").string());
    m_plugIns.Quarantine().StoreFiles({blamed}, true);

    QStringList shown;
    // ExecuteCommand below does not return while the dialog is open, so the reading is queued
    // beforehand and runs inside the dialog's own event loop. If no dialog is active then, nothing
    // is collected and the comparison fails.
    QMetaObject::invokeMethod(
        qApp,
        [&shown] {
            auto* dialog = qobject_cast<QDialog*>(QApplication::activeModalWidget());
            if (!dialog)
                return;
            for (QTreeWidget* list : dialog->findChildren<QTreeWidget*>()) {
                for (int i = 0; i < list->topLevelItemCount(); ++i)
                    shown << list->topLevelItem(i)->text(0);
            }
            // Closes the dialog so that ExecuteCommand can return, and does so as a cancel, which
            // the last check relies on.
            dialog->reject();
        },
        Qt::QueuedConnection);
    m_browser->ExecuteCommand(kQuarantine);

    EXPECT_EQ(shown, QStringList{QStringLiteral("b.jpg")});
    EXPECT_TRUE(m_plugIns.Quarantine().IsQuarantined(blamed)) << "Cancel keeps the list";
}

} // namespace
