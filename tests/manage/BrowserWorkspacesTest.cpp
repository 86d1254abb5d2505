// Workspaces of the Manage frame: saved, listed, loaded, reset and built in through the frame's
// commands, over the user's hive, with the frame's registry base back at the live layout after
// every operation.
#include "BrowserFrameTestSupport.h"

#include "browser/CFileListController.h"
#include "browser/CFileListToolBar.h"
#include "browser/CViewFilter.h"
#include "browser/CWrapperWnd.h"
#include "platform/widgets/CActionCmdUI.h"
#include "platform/window/PromptService.h"
#include "ui/bars/COrquilToolBar.h"
#include "ui/workspaces/WorkspaceStore.h"

#include "shell/services/ShellGlobals.h"

#include <QMenu>

#include <functional>
#include <set>
#include <string>
#include <vector>

using orquil::test::BrowserFrameFixture;
using orquil::test::ProcessEvents;
using orquil::test::ReadBinaryValue;
using orquil::test::WriteBinaryValue;

namespace {

// WsOpenPanes and WsShowOnly visit only the panes in this list. A pane left out would be neither
// reported as open nor hidden, so an added pane has to be entered here for the comparisons to
// notice it.
const std::vector<UINT> kWsPanes{ID_PANE_FAVORITES,  VIEW_FOLDERTREE, VIEW_CATEGORYTREE, VIEW_CALENDAR,
                               VIEW_PROPERTIES,    VIEW_PREVIEW,    VIEW_SEARCHBAR,    VIEW_IMAGEBASKETBAR,
                               VIEW_BURNBASKETBAR, ID_PANE_TASKS,   VIEW_MAP};
const std::set<UINT> kWsDefaultPanes{VIEW_FOLDERTREE, VIEW_CATEGORYTREE, VIEW_CALENDAR, VIEW_PROPERTIES, VIEW_PREVIEW};
// Differs from the default set in both directions: the favorites pane is added, and the category
// tree, properties and preview are gone. A test can therefore tell which of the two layouts was
// applied.
const std::set<UINT> kWsBuiltInPanes{VIEW_FOLDERTREE, VIEW_CALENDAR, ID_PANE_FAVORITES};
// Starts with a backslash so that it can be appended directly to a workspace's section or to the
// live frame section.
const std::u16string kWsUpperBarKey = u"\\FileListToolBar-" + std::u16string(u"59394");

// Asks isHidden() rather than isVisible(), so a pane counts as open by its own state, whether or
// not the frame around it is on screen. A pane the frame does not have is skipped and so never
// counts as open.
std::set<UINT> WsOpenPanes(const CBrowser& browser)
{
    std::set<UINT> open;
    for (UINT id : kWsPanes) {
        if (QDockWidget* pane = browser.GetPane(id); pane && !pane->isHidden())
            open.insert(id);
    }
    return open;
}

/// Shows exactly the panes given.
void WsShowOnly(CBrowser& browser, const std::set<UINT>& panes)
{
    // Each pane is set explicitly, shown or hidden, so the result does not depend on what was open
    // before.
    for (UINT id : kWsPanes) {
        if (QDockWidget* pane = browser.GetPane(id))
            pane->setVisible(panes.count(id) != 0);
    }
    ProcessEvents();
}

// Opens the key instead of creating it, so the check cannot bring about the key it looks for. Any
// failure to open counts as absent.
bool WsKeyExists(const std::u16string& path)
{
    HKEY key = nullptr;
    if (RegOpenKeyExW(HKEY_CURRENT_USER, path.c_str(), 0, KEY_READ, &key) != ERROR_SUCCESS)
        return false;
    RegCloseKey(key);
    return true;
}

// Makes an empty key, or leaves an existing one with its contents. It returns void because
// ASSERT_EQ needs that; a failed assertion leaves only this helper, and the calling test runs on
// with the failure recorded.
void WsCreateKey(const std::u16string& path)
{
    HKEY key = nullptr;
    ASSERT_EQ(RegCreateKeyExW(HKEY_CURRENT_USER, path.c_str(), 0, nullptr, 0, KEY_ALL_ACCESS, nullptr, &key, nullptr),
              ERROR_SUCCESS);
    RegCloseKey(key);
}

// Takes the type separately from the bytes, so a test can store a value whose type contradicts its
// name, such as a REG_DWORD under DockingState. Missing keys on the path are created first.
void WsWriteTypedValue(const std::u16string& path, const char16_t* name, DWORD type, const QByteArray& bytes)
{
    HKEY key = nullptr;
    ASSERT_EQ(RegCreateKeyExW(HKEY_CURRENT_USER, path.c_str(), 0, nullptr, 0, KEY_ALL_ACCESS, nullptr, &key, nullptr),
              ERROR_SUCCESS);
    RegSetValueExW(key, name, 0, type, reinterpret_cast<const BYTE*>(bytes.constData()),
                   static_cast<DWORD>(bytes.size()));
    RegCloseKey(key);
}

// Builds a new store on each call, over the program's own key and workspace root, so a test looks
// at the registry afresh after every step.
WorkspaceStore WsStore()
{
    return WorkspaceStore(WorkspaceLocation{kProgramRegistryKey, WorkspaceRootWord()});
}

// Keeps the order in which the store lists the names. The tests compare whole vectors, so a change
// of order fails them just as a missing name does.
std::vector<std::u16string> WsWorkspaceNames()
{
    std::vector<std::u16string> names;
    WsStore().EnumerateNames(names);
    return names;
}

// DockingState, MainToolBar and Accelerators are values of this key itself; the file list's upper
// bar has a key of its own below it, reached by appending kWsUpperBarKey.
std::u16string WsSection(const std::u16string& workspace)
{
    return CBrowser::WorkspaceBase(workspace) + u"\\Browser";
}

// An action without a commandId property yields 0, so such entries still hold their place in the
// comparison.
std::vector<int> WsToolBarCommands(const CBrowser& browser)
{
    std::vector<int> commands;
    for (const QAction* action : browser.GetMainToolBar()->actions())
        commands.push_back(action->property("commandId").toInt());
    return commands;
}

// Lists what a user would see: hidden actions are left out and a separator becomes 0. A
// placeholder that is merely hidden, not removed, therefore does not disturb the expected list.
std::vector<UINT> WsMenuCommands(const QMenu& menu)
{
    std::vector<UINT> commands;
    for (const QAction* action : menu.actions()) {
        if (action->isVisible())
            commands.push_back(action->isSeparator() ? 0 : orquil::widgets::GetActionCommandId(action));
    }
    return commands;
}

} // namespace

// Starts each test without stored workspaces or a last workspace name, and sends prompts to a
// scripted service so that their texts can be examined.
class BrowserWorkspaces : public BrowserFrameFixture {
protected:
    void SetUp() override
    {
        BrowserFrameFixture::SetUp();
        // The result is ignored on purpose: when no workspace folder exists yet, the call fails
        // and the state is already the wanted one.
        RegDeleteTreeW(HKEY_CURRENT_USER, CBrowser::WorkspaceFolder().c_str());
        orquil::test::DeleteUserValue(kProgramRegistryKey, u"LastWorkspaceName");
        orquil::window::SetPromptService(&prompts);
    }
    void TearDown() override
    {
        // The runner belongs to the class, not to a frame, so it would outlive this test and
        // answer dialogs in the next one.
        CBrowser::SetWorkspaceDialogRunner({});
        // The prompt service stays set during the base teardown, so a prompt raised there still
        // reaches it. It must be unset afterwards, because the prompts member is destroyed with
        // the fixture.
        BrowserFrameFixture::TearDown();
        orquil::window::SetPromptService(nullptr);
    }

    /// The workspace dialog answers OK with the name (or Cancel).
    void ChooseInDialog(INT_PTR result, std::u16string name)
    {
        // Captures by value, since the runner is called only later, when a command opens the
        // dialog. The name is filled in even for IDCANCEL, which lets a test prove that the frame
        // goes by the result and ignores the name.
        CBrowser::SetWorkspaceDialogRunner([result, name](QWidget*, std::u16string& chosen) {
            chosen = name;
            return result;
        });
    }

    // Called after each operation, because a base left at a workspace would send the next save of
    // the live layout into that workspace.
    void ExpectLiveBase(const CBrowser& browser)
    {
        EXPECT_EQ(browser.GetRegistryBase(), CBrowser::LiveWorkspaceBase());
        EXPECT_EQ(browser.GetSectionPath(), orquil::test::kFrameSection);
    }

    // Questions accumulate over the whole test. A later check for a size of 1 thus also proves
    // that nothing was asked since the first prompt.
    orquil::window::CScriptedPromptService prompts;
};

TEST_F(BrowserWorkspaces, TheLiveLayoutAndTheDefaultLiveUnderTheWorkspaceFolder)
{
    CBrowser* browser = OpenFrame();
    ASSERT_NE(browser, nullptr);
    ExpectLiveBase(*browser);
    // The first show keeps the factory layout once; a second show finds it and writes nothing.
    const QByteArray factory = ReadBinaryValue(WsSection(u"Default"), u"DockingState");
    // Without this check the comparison below could pass with the value missing both times, as two
    // empty arrays are equal.
    EXPECT_FALSE(factory.isEmpty());
    EXPECT_TRUE(WsKeyExists(WsSection(u"Default") + kWsUpperBarKey));
    // Changes the panes first, so a second writing of the default would store a different state
    // and be noticed.
    WsShowOnly(*browser, {VIEW_SEARCHBAR});
    browser->SaveDefaultWorkspaces();
    EXPECT_EQ(ReadBinaryValue(WsSection(u"Default"), u"DockingState"), factory);
    // Closing stores the live layout in its own key.
    CloseFrame(browser);
    EXPECT_FALSE(ReadBinaryValue(orquil::test::kFrameSection, u"DockingState").isEmpty());
    EXPECT_TRUE(WsKeyExists(orquil::test::kFrameSection + kWsUpperBarKey));
}

TEST_F(BrowserWorkspaces, TheDialogSavesANewNameAndLoadsAListedOne)
{
    CBrowser* browser = OpenFrame();
    ASSERT_NE(browser, nullptr);
    WsShowOnly(*browser, {VIEW_SEARCHBAR, VIEW_PREVIEW});

    // No workspace is called "A" yet, so OK means saving. The same answer with a listed name means
    // loading, as the second half shows.
    ChooseInDialog(IDOK, u"A");
    EXPECT_TRUE(browser->ExecuteCommand(CBrowser::WORKSPACE_MANAGE2));
    for (const char16_t* value : {u"DockingState", u"MainToolBar"})
        EXPECT_FALSE(ReadBinaryValue(WsSection(u"A"), value).isEmpty()) << QString::fromStdU16String(value).toStdString();
    EXPECT_TRUE(WsKeyExists(WsSection(u"A") + kWsUpperBarKey));
    const std::vector<orquil::window::CScriptedPromptService::Question> asked = prompts.Questions();
    // Stops the test here if there is no prompt, since asked[0] is read next.
    ASSERT_EQ(asked.size(), 1u);
    EXPECT_EQ(asked[0].text, u"The workspace \"A\" has been saved.");
    // The type also carries the button flags, so only the icon bits are compared.
    EXPECT_EQ(asked[0].type & MB_ICONMASK, MB_ICONINFORMATION);
    // The dialog's own choice is not recorded by the frame.
    EXPECT_EQ(WsStore().ReadLastWorkspaceName(), u"");
    ExpectLiveBase(*browser);

    // A listed name, in any case, is loaded: nothing is written over it.
    const QByteArray saved = ReadBinaryValue(WsSection(u"A"), u"DockingState");
    // Shows a pane that "A" does not contain, so the panes expected after the command can only
    // come from loading it.
    WsShowOnly(*browser, {VIEW_PROPERTIES});
    ChooseInDialog(IDOK, u"a");
    EXPECT_TRUE(browser->ExecuteCommand(CBrowser::WORKSPACE_MANAGE));
    EXPECT_EQ(WsOpenPanes(*browser), (std::set<UINT>{VIEW_SEARCHBAR, VIEW_PREVIEW}));
    EXPECT_EQ(ReadBinaryValue(WsSection(u"A"), u"DockingState"), saved);
    EXPECT_EQ(prompts.Questions().size(), 1u);
    // "A" is listed once and in its first spelling, so answering "a" made no second workspace.
    EXPECT_EQ(WsWorkspaceNames(), (std::vector<std::u16string>{u"A", u"Default"}));
    ExpectLiveBase(*browser);
}

TEST_F(BrowserWorkspaces, TheDialogDoesNothingForNoChoice)
{
    CBrowser* browser = OpenFrame();
    ASSERT_NE(browser, nullptr);
    struct Case {
        const char* name;
        INT_PTR result;
        std::u16string chosen;
    };
    // The cancelled case carries a usable name, so taking it by mistake would show up as a new
    // workspace "B". The live layout's name is spelled in another case because registry keys
    // ignore case, and the refusal has to do so too.
    const Case cases[] = {
        {"cancelled", IDCANCEL, u"B"},
        {"no name", IDOK, u""},
        // The live layout's key belongs to the frame.
        {"the live layout", IDOK, u"working LAYOUT"},
    };
    const std::vector<std::u16string> before = WsWorkspaceNames();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        WsShowOnly(*browser, {VIEW_SEARCHBAR});
        ChooseInDialog(c.result, c.chosen);
        browser->ExecuteCommand(CBrowser::WORKSPACE_MANAGE2);
        EXPECT_EQ(WsOpenPanes(*browser), (std::set<UINT>{VIEW_SEARCHBAR}));
        EXPECT_EQ(WsWorkspaceNames(), before);
        EXPECT_TRUE(prompts.Questions().empty());
        // Every way out of the dialog has to leave the accelerators working, including those that
        // do nothing.
        EXPECT_FALSE(browser->IsAcceleratorBlocked());
        ExpectLiveBase(*browser);
    }
}

TEST_F(BrowserWorkspaces, AMenuItemLoadsItsKeyInRegistryOrderCountingTheHiddenOnes)
{
    CBrowser* browser = OpenFrame();
    ASSERT_NE(browser, nullptr);
    // "Default" and "Working Layout" come first in the registry's order, and the menu hides both.
    WsCreateKey(CBrowser::LiveWorkspaceBase());
    WsShowOnly(*browser, {VIEW_SEARCHBAR});
    ASSERT_TRUE(browser->SaveWorkspaceLayout(u"Zeta"));
    // The command numbers below rest on this order: "Default" has index 0, "Working Layout" 1 and
    // "Zeta" 2, which makes Zeta's command 34002. Hidden names still use up their index.
    ASSERT_EQ(WsWorkspaceNames(), (std::vector<std::u16string>{u"Default", u"Working Layout", u"Zeta"}));

    QMenu popup;
    // Here 0 stands for a separator. The dummy entry marks the place where the workspace items are
    // expected.
    for (UINT command : {CBrowser::WORKSPACE_BUILTIN, 0u, CBrowser::WORKSPACES_DUMMY, CBrowser::WORKSPACE_MANAGE2,
                         CBrowser::WORKSPACE_RESET}) {
        QAction* action = command == 0 ? popup.addSeparator() : popup.addAction(QStringLiteral("item"));
        action->setProperty("commandId", static_cast<int>(command));
    }
    const std::vector<UINT> expected{CBrowser::WORKSPACE_BUILTIN, 0, 34002, CBrowser::WORKSPACE_MANAGE2,
                                     CBrowser::WORKSPACE_RESET};
    // Every showing lists the workspaces anew, once.
    for (int showing = 0; showing < 2; ++showing) {
        EXPECT_TRUE(browser->OnShowPopupMenu(&popup));
        // If the items of the first showing were kept, 34002 would appear twice in the second.
        EXPECT_EQ(WsMenuCommands(popup), expected);
    }

    WsShowOnly(*browser, {VIEW_PROPERTIES});
    EXPECT_TRUE(browser->ExecuteCommand(34002));
    EXPECT_EQ(WsOpenPanes(*browser), (std::set<UINT>{VIEW_SEARCHBAR}));
    EXPECT_EQ(WsStore().ReadLastWorkspaceName(), u"Zeta");
    // Stored as a string with its terminating zero.
    HKEY key = nullptr;
    ASSERT_EQ(RegOpenKeyExW(HKEY_CURRENT_USER, kProgramRegistryKey, 0, KEY_READ, &key), ERROR_SUCCESS);
    DWORD type = 0;
    DWORD size = 0;
    // With no data buffer the call reports only the type and the size in bytes.
    EXPECT_EQ(RegQueryValueExW(key, u"LastWorkspaceName", nullptr, &type, nullptr, &size), ERROR_SUCCESS);
    RegCloseKey(key);
    EXPECT_EQ(type, static_cast<DWORD>(REG_SZ));
    // "Zeta" has four characters and the zero makes five, which is 10 bytes.
    EXPECT_EQ(size, 5u * sizeof(char16_t));
    ExpectLiveBase(*browser);

    // An index past the list does nothing.
    WsShowOnly(*browser, {VIEW_PROPERTIES});
    // Three names give the indexes 0 to 2, so 34003 asks for index 3, the first one past the end.
    browser->ExecuteCommand(34003);
    EXPECT_EQ(WsOpenPanes(*browser), (std::set<UINT>{VIEW_PROPERTIES}));
    EXPECT_EQ(WsStore().ReadLastWorkspaceName(), u"Zeta");
    ExpectLiveBase(*browser);
}

TEST_F(BrowserWorkspaces, ResetLeavesTheMaximisedListFirstThenLoadsTheFactoryLayout)
{
    // Both commands have to give the same result, so each runs through the same steps on a frame
    // of its own.
    for (UINT command : {CBrowser::VIEW_RESET, CBrowser::WORKSPACE_RESET}) {
        SCOPED_TRACE(command);
        // Closing the first frame stored its layout. Removing the folder makes the second pass
        // start without stored layouts, as the first did.
        RegDeleteTreeW(HKEY_CURRENT_USER, CBrowser::WorkspaceFolder().c_str());
        CBrowser* browser = OpenFrame();
        ASSERT_NE(browser, nullptr);
        CWrapperWnd* wrapper = browser->GetFileListController()->GetWrapperWnd();
        ASSERT_NE(wrapper, nullptr);
        // Neither pane belongs to the default set, so the set expected after the reset cannot be a
        // leftover. The hidden upper bar and the TOC setting below likewise give the reset
        // something to undo.
        WsShowOnly(*browser, {VIEW_SEARCHBAR, ID_PANE_TASKS});
        wrapper->ShowUpperToolBar(FALSE);
        browser->GetViewFilter()->SetTOCInUse(1);
        ASSERT_TRUE(browser->ExecuteCommand(CBrowser::VIEW_MAXIMIZEFILELIST));
        ASSERT_TRUE(browser->IsFileListMaximized());

        EXPECT_TRUE(browser->ExecuteCommand(command));
        EXPECT_FALSE(browser->IsFileListMaximized());
        EXPECT_EQ(WsOpenPanes(*browser), kWsDefaultPanes);
        EXPECT_FALSE(browser->GetMainToolBar()->isHidden());
        EXPECT_FALSE(browser->GetFileListController()->GetToolBar()->isHidden());
        EXPECT_EQ(browser->GetViewFilter()->GetTOCInUse(), 0u);
        EXPECT_EQ(WsStore().ReadLastWorkspaceName(), u"Default");
        ExpectLiveBase(*browser);
        // Maximising again hides the panes instead of giving back the ones of before the reset.
        ASSERT_TRUE(browser->ExecuteCommand(CBrowser::VIEW_MAXIMIZEFILELIST));
        EXPECT_TRUE(WsOpenPanes(*browser).empty());
        CloseFrame(browser);
    }
}

TEST_F(BrowserWorkspaces, AWorkspaceKeepsWhichFileListBarsAreShown)
{
    CBrowser* browser = OpenFrame();
    ASSERT_NE(browser, nullptr);
    CFileListController* list = browser->GetFileListController();
    CWrapperWnd* wrapper = list->GetWrapperWnd();
    ASSERT_NE(wrapper, nullptr);
    // Asks about visibility relative to the wrapper, so the answer does not depend on the frame
    // being on screen.
    const auto shown = [wrapper](QWidget* bar) { return bar->isVisibleTo(wrapper); };
    struct Case {
        bool upper;
        bool bottom;
    };
    // The two cases are opposites, so each bar is stored once shown and once hidden. The second
    // pass also saves over the existing "Bars".
    for (const Case c : {Case{false, true}, Case{true, false}}) {
        SCOPED_TRACE(c.upper);
        wrapper->ShowUpperToolBar(c.upper ? TRUE : FALSE);
        wrapper->ShowBottomToolBar(c.bottom ? TRUE : FALSE);
        ASSERT_TRUE(browser->SaveWorkspaceLayout(u"Bars"));
        // Turns both bars to the opposite of what was saved. For {false, true} the upper bar is
        // now shown and the bottom one hidden, and loading must swap them back.
        wrapper->ShowUpperToolBar(c.upper ? FALSE : TRUE);
        wrapper->ShowBottomToolBar(c.bottom ? FALSE : TRUE);

        EXPECT_TRUE(browser->LoadWorkspaceLayout(u"Bars"));
        EXPECT_EQ(shown(list->GetToolBar()), c.upper);
        EXPECT_EQ(shown(list->GetBottomToolBar()), c.bottom);
        ExpectLiveBase(*browser);
    }
}

TEST_F(BrowserWorkspaces, TheBuiltInLayoutIsMadeOnceThenLoaded)
{
    CBrowser* browser = OpenFrame();
    ASSERT_NE(browser, nullptr);
    const std::u16string builtIn = CBrowser::BuiltInWorkspaceName();
    // Opening a frame stores the default workspace but not the built-in one, which comes into
    // being at its first use.
    EXPECT_FALSE(WsKeyExists(CBrowser::WorkspaceBase(builtIn)));

    // Neither pane is in the built-in set, so the command has to hide both and show three others.
    WsShowOnly(*browser, {VIEW_SEARCHBAR, VIEW_PROPERTIES});
    EXPECT_TRUE(browser->ExecuteCommand(CBrowser::WORKSPACE_BUILTIN));
    EXPECT_EQ(WsOpenPanes(*browser), kWsBuiltInPanes);
    EXPECT_FALSE(ReadBinaryValue(WsSection(builtIn), u"DockingState").isEmpty());
    // Unlike a save through the dialog, making the built-in layout is not announced, and its name
    // is not recorded as the last workspace.
    EXPECT_TRUE(prompts.Questions().empty());
    EXPECT_EQ(WsStore().ReadLastWorkspaceName(), u"");
    ExpectLiveBase(*browser);

    // The stored layout, whatever it now holds, is what the second use shows.
    WsShowOnly(*browser, {VIEW_IMAGEBASKETBAR});
    // Replaces the stored built-in layout with a different pane. Had the command built the layout
    // again, kWsBuiltInPanes would be open instead.
    ASSERT_TRUE(browser->SaveWorkspaceLayout(builtIn));
    WsShowOnly(*browser, {VIEW_PROPERTIES});
    EXPECT_TRUE(browser->ExecuteCommand(CBrowser::WORKSPACE_BUILTIN));
    EXPECT_EQ(WsOpenPanes(*browser), (std::set<UINT>{VIEW_IMAGEBASKETBAR}));
    EXPECT_EQ(WsStore().ReadLastWorkspaceName(), u"");
    ExpectLiveBase(*browser);
}

TEST_F(BrowserWorkspaces, TheBaseIsBackAtTheLiveLayoutOnEveryPath)
{
    CBrowser* browser = OpenFrame();
    ASSERT_NE(browser, nullptr);
    WsWriteTypedValue(WsSection(u"Broken"), u"DockingState", REG_DWORD, QByteArray(4, '\1'));
    struct Case {
        const char* name;
        std::function<void()> run;
    };
    // The order matters: "save" creates the workspace that "load" then finds. All cases share one
    // frame, and the base is checked after each, so a failure names the operation that caused it.
    const Case cases[] = {
        {"save", [&] { browser->SaveWorkspaceLayout(u"Saved"); }},
        {"load", [&] { browser->LoadWorkspaceLayout(u"Saved"); }},
        {"load of a missing workspace", [&] { browser->LoadWorkspaceLayout(u"Missing"); }},
        {"load of a damaged workspace", [&] { browser->LoadWorkspaceLayout(u"Broken"); }},
        {"refused name", [&] { browser->SaveWorkspaceLayout(u"a\\b"); }},
        {"reset", [&] { browser->ExecuteCommand(CBrowser::WORKSPACE_RESET); }},
        {"built-in", [&] { browser->ExecuteCommand(CBrowser::WORKSPACE_BUILTIN); }},
        {"menu item past the list", [&] { browser->ExecuteCommand(CBrowser::WORKSPACE_LAST); }},
        {"dialog cancelled", [&] {
             ChooseInDialog(IDCANCEL, u"X");
             browser->ExecuteCommand(CBrowser::WORKSPACE_MANAGE2);
         }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // What the operation returns is of no interest here, as several cases are meant to fail;
        // only the base afterwards counts.
        c.run();
        ExpectLiveBase(*browser);
        // The file list's bars are stored with the live layout again, not in the workspace.
        RegDeleteTreeW(HKEY_CURRENT_USER, (orquil::test::kFrameSection + kWsUpperBarKey).c_str());
        // The key was deleted just before, so finding it again proves that this call wrote to the
        // live section.
        browser->GetFileListController()->GetWrapperWnd()->SaveBarStates();
        EXPECT_TRUE(WsKeyExists(orquil::test::kFrameSection + kWsUpperBarKey));
    }
}

TEST_F(BrowserWorkspaces, DamagedWorkspaceValuesReadAsMissing)
{
    CBrowser* browser = OpenFrame();
    ASSERT_NE(browser, nullptr);
    struct Case {
        const char* name;
        std::u16string key; // below the workspace's section
        const char16_t* value;
        DWORD type;
        QByteArray bytes;
    };
    // Each case damages one value, by type, length or content. "Keys as text" has 12 bytes, the
    // size of two ACCEL entries of 6 bytes, so only its type gives it away, while the 5 bytes of
    // the case before it fit no whole number of entries.
    const Case cases[] = {
        {"docking state as text", u"", u"DockingState", REG_SZ, QByteArray("x\0\0", 4)},
        {"docking state of noise", u"", u"DockingState", REG_BINARY, QByteArray(37, '\x7f')},
        {"empty docking state", u"", u"DockingState", REG_BINARY, QByteArray()},
        {"tool bar as a number", u"", u"MainToolBar", REG_DWORD, QByteArray(4, '\0')},
        {"tool bar cut short", u"", u"MainToolBar", REG_BINARY, QByteArray::fromHex("4f5654420000000700000801")},
        {"tool bar with a huge count", u"", u"MainToolBar", REG_BINARY, QByteArray::fromHex("4f5654427fffffff")},
        {"keys of a broken length", u"", u"Accelerators", REG_BINARY, QByteArray(5, '\x01')},
        {"keys as text", u"", u"Accelerators", REG_SZ, QByteArray(12, 'A')},
        {"file-list bar of a broken length", kWsUpperBarKey, u"Buttons", REG_BINARY, QByteArray(7, '\x01')},
        {"file-list bar as text", kWsUpperBarKey, u"Buttons", REG_SZ, QByteArray(8, 'B')},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Removes the previous case's value, so each load meets exactly one damaged value and
        // nothing else.
        RegDeleteTreeW(HKEY_CURRENT_USER, CBrowser::WorkspaceBase(u"Broken").c_str());
        WsWriteTypedValue(WsSection(u"Broken") + c.key, c.value, c.type, c.bytes);
        WsShowOnly(*browser, {VIEW_SEARCHBAR});
        // The state before the load is the yardstick: a value that reads as missing must leave the
        // buttons, keys and bars as they are.
        const std::vector<int> buttons = WsToolBarCommands(*browser);
        const std::vector<ACCEL> keys = browser->GetAccelerators();
        const QList<QAction*> upperBar = browser->GetFileListController()->GetToolBar()->actions();

        // The load still succeeds, because the workspace itself exists; a damaged value is passed
        // over rather than failing the whole layout.
        EXPECT_TRUE(browser->LoadWorkspaceLayout(u"Broken"));
        EXPECT_EQ(WsOpenPanes(*browser), (std::set<UINT>{VIEW_SEARCHBAR}));
        EXPECT_EQ(WsToolBarCommands(*browser), buttons);
        EXPECT_EQ(browser->GetAccelerators().size(), keys.size());
        // Compares the action pointers, so the bar must keep the same objects; one rebuilt with
        // equal buttons would not pass.
        EXPECT_EQ(browser->GetFileListController()->GetToolBar()->actions(), upperBar);
        ExpectLiveBase(*browser);
    }
}

TEST_F(BrowserWorkspaces, NamesThatAreNoSingleKeyAreRefused)
{
    CBrowser* browser = OpenFrame();
    ASSERT_NE(browser, nullptr);
    const std::vector<std::u16string> before = WsWorkspaceNames();
    // The last name has 256 characters, one more than a registry key name may have. The others are
    // empty or contain a backslash, which the registry takes as a path separator.
    const std::u16string refused[] = {u"", u"a\\b", u"\\", u"trailing\\", std::u16string(256, u'x')};
    for (const std::u16string& name : refused) {
        SCOPED_TRACE(QString::fromStdU16String(name).toStdString());
        EXPECT_FALSE(browser->SaveWorkspaceLayout(name));
        EXPECT_FALSE(browser->LoadWorkspaceLayout(name));
        // The dialog is a second way in for a name, so it has to refuse the same ones, and without
        // a prompt that claims a save.
        ChooseInDialog(IDOK, name);
        browser->ExecuteCommand(CBrowser::WORKSPACE_MANAGE2);
        EXPECT_EQ(WsWorkspaceNames(), before);
        // Creating "a\b" as a path would leave a key "a" with "b" below it, so the first part of
        // each path is looked for as well.
        EXPECT_FALSE(WsKeyExists(CBrowser::WorkspaceBase(u"a")));
        EXPECT_FALSE(WsKeyExists(CBrowser::WorkspaceBase(u"trailing")));
        EXPECT_TRUE(prompts.Questions().empty());
        ExpectLiveBase(*browser);
    }
    // The longest key name is still one.
    const std::u16string longest(255, u'x');
    // Together with the 256 characters refused above, this fixes the limit from both sides: 255
    // must still be saved.
    EXPECT_TRUE(browser->SaveWorkspaceLayout(longest));
    EXPECT_TRUE(WsKeyExists(WsSection(longest)));
}
