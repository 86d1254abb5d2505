// Menus of the bundle, their pruning, and the menu bars that show them.
#include "BarsTestApp.h"

#include "core/ui/DialogTemplates.h"
#include "core/ui/MenuFunctions.h"
#include "core/ui/WindowControlFunctions.h"
#include "platform/widgets/CWnd.h"
#include "ui/ColorSchemes.h"
#include "ui/bars/CModeBar.h"
#include "ui/bars/COrquilMenuBar.h"
#include "ui/bars/MenuPruning.h"
#include "ui/bars/MenuResource.h"
#include "ui/buttons/CModeSwitchingButton.h"

#include <QAction>
#include <QMainWindow>
#include <QMenu>
#include <QPointer>
#include <QStringList>

#include <algorithm>
#include <set>
#include <vector>

using namespace orquil::ui;
using orquil::test::BarsTest;

namespace {

// Numbers of two of the bundle's menus, as LoadMenuResource and LoadDefaultMenu take them. A menu
// number is not a mode: kBrowserMenuMode and kViewerMenuMode choose the pruning rules separately,
// so a bar in browser mode can also be handed the viewer's menu.
constexpr int kBrowserMenu = 128;
constexpr int kViewerMenu = 405;

// Walks the menu depth first and gathers the command ids of its leaves. An action that opens a
// pop-up is only descended into, so an id on the pop-up itself is not counted, and an id of 0, as
// separators have, is skipped. Because the result is a set, a command that appears twice and loses
// one of its places still counts as present.
void CollectCommands(const QWidget* menu, std::set<int>& commands)
{
    for (const QAction* action : menu->actions()) {
        if (action->menu())
            CollectCommands(action->menu(), commands);
        else if (const int command = GetActionCommand(action))
            commands.insert(command);
    }
}

// Takes a QWidget because a QMenu and a menu bar both keep their entries as widget actions, so a
// bar's contents and a loaded menu can be compared directly.
std::set<int> Commands(const QWidget* menu)
{
    std::set<int> commands;
    CollectCommands(menu, commands);
    return commands;
}

/// Every item of a menu bar or menu as the user meets it, nested menus indented.
void DescribeItems(const QWidget* menu, const QString& indent, QStringList& lines)
{
    for (const QAction* action : menu->actions()) {
        // The four digits are separator, checkable, checked and enabled, in that order. An enabled
        // plain item with the text x, the id 7 and no shortcut gives "x|7|0001|".
        lines << indent + action->text() + u'|' + action->property(kCommandIdProperty).toString() + u'|' +
                     QString::number(action->isSeparator()) + QString::number(action->isCheckable()) +
                     QString::number(action->isChecked()) + QString::number(action->isEnabled()) + u'|' +
                     action->shortcut().toString();
        // The pop-up's own line is already written, and its items follow with two more spaces. An
        // item that moves to another level therefore changes the list even when its text and id
        // stay the same.
        if (const QMenu* popup = action->menu())
            DescribeItems(popup, indent + QStringLiteral("  "), lines);
    }
}

// Starts the walk without indent. Comparing two of these lists checks the order and nesting of the
// items as well as their content.
QStringList DescribeItems(const QWidget* menu)
{
    QStringList lines;
    DescribeItems(menu, {}, lines);
    return lines;
}

// std::set_difference needs both ranges sorted, which std::set guarantees. The result is
// one-sided: a command found only in the second set is not reported.
std::set<int> Lost(const std::set<int>& before, const std::set<int>& after)
{
    std::set<int> lost;
    std::set_difference(before.begin(), before.end(), after.begin(), after.end(), std::inserter(lost, lost.end()));
    return lost;
}

/// Commands the pruning takes out of the bundle's menu under the current feature table.
std::set<int> PruneAndDiff(UINT menuId, int mode, const CPlugInCommandList* plugIns = nullptr,
                           const std::vector<PlugInCommandItem>* extensions = nullptr)
{
    std::unique_ptr<QMenu> menu = LoadMenuResource(menuId);
    // The ASSERT macros return without a value and cannot be used in a function that returns a
    // set, so the failure is recorded here and the function leaves by hand before the null menu is
    // used.
    EXPECT_TRUE(menu);
    if (!menu)
        return {};
    // Taken before the call below because PruneFrameMenu changes the menu in place.
    const std::set<int> before = Commands(menu.get());
    PruneFrameMenu(menu.get(), mode, plugIns, extensions);
    return Lost(before, Commands(menu.get()));
}

// Separators become "-", so a leading, trailing or doubled separator shows up in a comparison.
QStringList ItemTexts(const QMenu* menu)
{
    QStringList texts;
    for (const QAction* action : menu->actions())
        texts << (action->isSeparator() ? QStringLiteral("-") : action->text());
    return texts;
}

/// The pop-up that directly holds the command.
QMenu* PopupHolding(QWidget* menu, int command)
{
    // Gives null when nothing holds the command or when the holder is not a QMenu, for instance
    // when the command sits directly on a bar. Callers assert the result before they use it.
    return qobject_cast<QMenu*>(FindMenuHoldingCommand(menu, command, nullptr));
}

} // namespace

// --- Menu resources ---------------------------------------------------------------------------

using MenuResourceTest = BarsTest;

TEST_F(MenuResourceTest, BundleMenusLoadWithCommandsOnTheirItems)
{
    for (int id : {kBrowserMenu, kViewerMenu, 400}) {
        std::unique_ptr<QMenu> menu = LoadMenuResource(id);
        ASSERT_TRUE(menu) << id;
        EXPECT_GE(menu->actions().size(), 5) << id;
        EXPECT_TRUE(GetSubMenu(menu.get(), 0)) << id;
    }
    std::unique_ptr<QMenu> browser = LoadMenuResource(kBrowserMenu);
    // The title keeps its mnemonic mark, so the ampersand is part of the comparison.
    EXPECT_EQ(GetSubMenu(browser.get(), 0)->title(), QStringLiteral("&File"));
    EXPECT_EQ(GetActionCommand(GetSubMenu(browser.get(), 0)->actions().first()), 2102);
    // An unknown menu number and an index past the last entry both give null, so callers have to
    // test the result.
    EXPECT_EQ(LoadMenuResource(1), nullptr);
    EXPECT_EQ(GetSubMenu(browser.get(), 99), nullptr);
}

TEST_F(MenuResourceTest, MalformedMenusAreRefused)
{
    // Each text breaks one rule: an id that is missing, zero, too large or not a number, an
    // unknown element, an unclosed pop-up, a wrong root, no content. In the unclosed pop-up the
    // error comes after a good item, and the result must still be null and not a half-built menu.
    // An id of 0 could not be told from an item without a command.
    const char* bad[] = {
        "<menu><item text=\"no id\"/></menu>",
        "<menu><item id=\"0\" text=\"zero\"/></menu>",
        "<menu><item id=\"70000\" text=\"too big\"/></menu>",
        "<menu><item id=\"x\" text=\"not a number\"/></menu>",
        "<menu><button id=\"5\"/></menu>",
        "<menu><popup text=\"open\"><item id=\"5\" text=\"a\"/></menu>",
        "<menus/>",
        "",
    };
    for (const char* xml : bad)
        EXPECT_EQ(ParseMenuResource(QByteArray(xml)), nullptr) << xml;

    // The counterpart to the refused texts: a nested item with a checked mark, and a separator
    // that needs no id and reports command 0.
    std::unique_ptr<QMenu> good = ParseMenuResource(
        "<menu><popup text=\"A\"><item id=\"7\" text=\"x\" checked=\"1\"/><separator/></popup></menu>");
    ASSERT_TRUE(good);
    QMenu* popup = GetSubMenu(good.get(), 0);
    ASSERT_TRUE(popup);
    EXPECT_EQ(GetActionCommand(popup->actions()[0]), 7);
    EXPECT_TRUE(popup->actions()[0]->isChecked());
    EXPECT_EQ(GetActionCommand(popup->actions()[1]), 0);
}

TEST_F(MenuResourceTest, AcceleratorTablesReadKeysAndCommands)
{
    // Entries come back in the order of the text, which the index checks below rely on.
    const std::vector<AcceleratorEntry> entries = ParseAcceleratorResource(
        "<accelerators><key keys=\"Ctrl+O\" id=\"2102\"/><key keys=\"F5\" id=\"2143\"/></accelerators>");
    ASSERT_EQ(entries.size(), 2u);
    EXPECT_EQ(entries[0].keys, QKeySequence(Qt::CTRL | Qt::Key_O));
    EXPECT_EQ(entries[0].commandId, 2102);
    EXPECT_EQ(entries[1].keys, QKeySequence(Qt::Key_F5));
    // Failure is reported as an empty table and nothing else. The texts cover an empty key, a
    // missing id, a wrong root and a wrong element.
    for (const char* xml :
         {"<accelerators><key keys=\"\" id=\"1\"/></accelerators>", "<accelerators><key keys=\"F2\"/></accelerators>",
          "<keys/>", "<accelerators><item keys=\"F2\" id=\"1\"/></accelerators>"})
        EXPECT_TRUE(ParseAcceleratorResource(xml).empty()) << xml;
    EXPECT_TRUE(LoadAcceleratorResource(9).empty());
}

// --- Pruning ----------------------------------------------------------------------------------

using MenuPruningTest = BarsTest;

// The sets are compared whole, so a command removed too many fails as well as one removed too few.
// The same baselines return as browserBase and viewerBase further down and in the plug-in test, so
// a changed default has to be changed in each of these places.
TEST_F(MenuPruningTest, DefaultFeaturesRemoveOnlyTheSwitchedOffCommands)
{
    // 2052 goes on every system this runs on; 2072, 2066, 2894 and 2532 belong to features 50,
    // 55 and 63, off by default.
    EXPECT_EQ(PruneAndDiff(kBrowserMenu, kBrowserMenuMode), (std::set<int>{2052, 2066, 2072, 2532, 2894}));
    // The viewer always loses 22153 and the pop-up of 22156.
    EXPECT_EQ(PruneAndDiff(kViewerMenu, kViewerMenuMode), (std::set<int>{2072, 21862, 22153, 22156}));
}

TEST_F(MenuPruningTest, AllFeaturesOnKeepEverythingButTheFixedRemovals)
{
    // With these four features on, 2066, 2072, 2532 and 2894 stay in the browser's menu, and 2072
    // and 21862 in the viewer's. What is still lost does not depend on them. The fixture puts the
    // feature table back afterwards.
    for (int feature : {50, 55, 63, 85})
        SetFeatureEnabled(feature, TRUE);
    EXPECT_EQ(PruneAndDiff(kBrowserMenu, kBrowserMenuMode), (std::set<int>{2052}));
    EXPECT_EQ(PruneAndDiff(kViewerMenu, kViewerMenuMode), (std::set<int>{22153, 22156}));
}

TEST_F(MenuPruningTest, SwitchedOffFeaturesTakeTheirCommandsAndPopups)
{
    // One pruning run. extraLost holds only what goes beyond the mode's base set, and featuresOff
    // needs at least one entry because the failure message reads its first.
    struct Case {
        std::vector<int> featuresOff;
        UINT menu;
        int mode;
        std::set<int> extraLost;
    };
    const Case cases[] = {
        // The whole pop-up goes with its command.
        {{49}, kBrowserMenu, kBrowserMenuMode, {2071, 21803}},
        {{65}, kBrowserMenu, kBrowserMenuMode, {2028, 21654, 21656, 2538}},
        {{22}, kBrowserMenu, kBrowserMenuMode, {2178, 2179, 2180, 21897}},
        {{26}, kBrowserMenu, kBrowserMenuMode, {21780, 21781, 21782, 21783}},
        // Rows of the command table.
        {{34}, kBrowserMenu, kBrowserMenuMode, {2144, 2384, 2008}},
        {{32}, kBrowserMenu, kBrowserMenuMode, {102, 3882, 2060, 2000}},
        // 12163 needs both 2 and 3 off.
        {{2}, kBrowserMenu, kBrowserMenuMode, {}},
        {{2, 3},
         kBrowserMenu,
         kBrowserMenuMode,
         {12163, 10579, 21901, 21973, 21974, 11060, 12022, 21078, 21077}},
        {{9}, kViewerMenu, kViewerMenuMode, {22628, 22629}},
        {{15}, kViewerMenu, kViewerMenuMode, {2320, 2321}},
        {{3}, kViewerMenu, kViewerMenuMode, {10556, 21854, 21953, 21981, 21078}},
        {{5, 47}, kViewerMenu, kViewerMenuMode, {2283, 21803}},
    };
    const std::set<int> browserBase{2052, 2066, 2072, 2532, 2894};
    const std::set<int> viewerBase{2072, 21862, 22153, 22156};
    for (const Case& c : cases) {
        // Without this reset the switched-off features would add up: feature 49 from the first
        // case would still take 2071 and 21803 out in the second.
        CFeatureTable::Instance() = CFeatureTable();
        for (int feature : c.featuresOff)
            SetFeatureEnabled(feature, FALSE);
        std::set<int> expected = c.mode == kBrowserMenuMode ? browserBase : viewerBase;
        // With feature 49 off, for example, the five browser commands and 2071 and 21803 make
        // seven expected losses. An empty extraLost, as for feature 2 alone, expects just the base
        // set.
        expected.insert(c.extraLost.begin(), c.extraLost.end());
        EXPECT_EQ(PruneAndDiff(c.menu, c.mode), expected) << "first feature off: " << c.featuresOff.front();
    }
}

TEST_F(MenuPruningTest, RemovedCommandsLeaveNoStraySeparators)
{
    SetFeatureEnabled(3, FALSE);
    std::unique_ptr<QMenu> browser = LoadMenuResource(kBrowserMenu);
    PruneFrameMenu(browser.get(), kBrowserMenuMode, nullptr, nullptr);
    // Looked up after the pruning, so 21902 itself has to survive for the pop-up to be found.
    QMenu* develop = PopupHolding(browser.get(), 21902);
    ASSERT_TRUE(develop);
    // One item is left, with no separator before or after it.
    EXPECT_EQ(ItemTexts(develop), QStringList{QStringLiteral("&Edit")});

    std::unique_ptr<QMenu> viewer = LoadMenuResource(kViewerMenu);
    PruneFrameMenu(viewer.get(), kViewerMenuMode, nullptr, nullptr);
    QMenu* effects = PopupHolding(viewer.get(), 2356);
    ASSERT_TRUE(effects);
    // The separator that stays still has items on both sides. The text of the first item includes
    // the tab and the shortcut written after it.
    EXPECT_EQ(ItemTexts(effects),
              (QStringList{QStringLiteral("&Edit\tCtrl+E"), QStringLiteral("-"), QStringLiteral("&Slide Show..."),
                           QStringLiteral("&Full-Screen Slide Show"),
                           QStringLiteral("Full-Screen Slide Show Se&ttings...")}));
}

TEST_F(MenuPruningTest, KnownCommandExtensionsNeedTheirPlugIn)
{
    // These rows live outside the feature table, so the fixture does not reset them. The last line
    // of the test empties them again, and an ASSERT that returned before it would leave them to
    // later tests.
    SetKnownCommandExtensionRows({{u"CX_Archive.qxm", 1, 0, 2070},
                                  {u"CX_DFinder.qxm", 2, 0, 2073},
                                  {u"CX_Email.qxm", 0, 0, 2071},
                                  {u"CX_Quimbel.qxm", 1, 0, 2072},
                                  {u"CX_Ftpuploader.qxm", 0, 0, 21803},
                                  {u"CX_QuimbelMobile.qxm", 1, 0, 2066},
                                  {u"CX_Tessaly.qxm", 1, 0, 2074}});
    CPlugInCommandList plugIns;
    plugIns.menuPositions = {0, 3, 3};
    // The name compares without case against the file-name part; the kind must match too.
    plugIns.items = {{u"/opt/PlugIns/cx_email.QXM", 0, true, 0, 0, {}},
                     {u"/opt/PlugIns/CX_Archive.qxm", 0, true, 0, 0, {}},
                     {u"/opt/PlugIns/CX_DFinder.qxm", 1, true, 0, 0, {}},
                     {u"/opt/CX_Ftpuploader.qxm/other.qxm", 0, true, 0, 0, {}}};
    // Beyond the base set only 2073 and 21803 go. CX_DFinder.qxm is listed with kind 1 and does
    // not match its row, and CX_Ftpuploader.qxm is only a folder name in a path whose file is
    // other.qxm. 2070 and 2071 stay because their plug-ins are found.
    const std::set<int> lost = PruneAndDiff(kBrowserMenu, kBrowserMenuMode, &plugIns);
    EXPECT_EQ(lost, (std::set<int>{2052, 2066, 2072, 2073, 2532, 2894, 21803}));

    // A logical menu that was never placed removes nothing.
    plugIns.menuPositions = {-1, -1, -1};
    EXPECT_EQ(PruneAndDiff(kBrowserMenu, kBrowserMenuMode, &plugIns), (std::set<int>{2052, 2066, 2072, 2532, 2894}));
    SetKnownCommandExtensionRows({});
}

TEST_F(MenuPruningTest, ExtensionCommandsReplaceThePlaceholdersAfterASeparator)
{
    CPlugInCommandList plugIns;
    plugIns.extensionMenuPositions = {3, 4};
    // In these items the third value is the enabled flag, the fourth picks the first or second
    // extension menu, and the last two are the command and its text. The flag of 2551 keeps it out
    // of the menu, while 2561 from the separate list is expected to appear although its flag is
    // false too.
    plugIns.items = {{u"/p/CX_One.qxm", 0, true, 1, 2550, u"One"},
                     {u"/p/CX_Off.qxm", 0, false, 1, 2551, u"Disabled"},
                     {u"/p/CX_Two.qxm", 0, true, 2, 2552, u"Two"}};
    const std::vector<PlugInCommandItem> extensions{{{}, 0, true, 1, 2560, u"Listed"},
                                                    {{}, 0, false, 2, 2561, u"Second listed"}};
    std::unique_ptr<QMenu> menu = LoadMenuResource(kBrowserMenu);
    PruneFrameMenu(menu.get(), kBrowserMenuMode, &plugIns, &extensions);

    QMenu* first = PopupHolding(menu.get(), 2550);
    ASSERT_TRUE(first);
    // The order is fixed: the pop-up's own item, one separator, the plug-in's command, then the
    // command from the separate list.
    EXPECT_EQ(ItemTexts(first), (QStringList{QStringLiteral("Create &Slideshow..."), QStringLiteral("-"),
                                             QStringLiteral("One"), QStringLiteral("Listed")}));
    EXPECT_EQ(GetActionCommand(first->actions().last()), 2560);
    QMenu* second = PopupHolding(menu.get(), 2552);
    ASSERT_TRUE(second);
    // The first entry is skipped and only what follows it is compared.
    EXPECT_EQ(ItemTexts(second).mid(1),
              (QStringList{QStringLiteral("-"), QStringLiteral("Two"), QStringLiteral("Second listed")}));
    const std::set<int> commands = Commands(menu.get());
    EXPECT_FALSE(commands.count(kFirstExtensionPlaceholder));
    EXPECT_FALSE(commands.count(kSecondExtensionPlaceholder));
    EXPECT_FALSE(commands.count(2551));

    // Without extension menus the placeholders stay where they are.
    plugIns.extensionMenuPositions = {-1, -1};
    // A fresh menu is needed, as the first one has already lost its placeholders.
    std::unique_ptr<QMenu> unchanged = LoadMenuResource(kBrowserMenu);
    PruneFrameMenu(unchanged.get(), kBrowserMenuMode, &plugIns, &extensions);
    EXPECT_TRUE(Commands(unchanged.get()).count(kFirstExtensionPlaceholder));
    EXPECT_TRUE(Commands(unchanged.get()).count(kSecondExtensionPlaceholder));
    EXPECT_FALSE(Commands(unchanged.get()).count(2550));
}

// --- The bars -----------------------------------------------------------------------------------

namespace {

/// A frame that records what it is sent.
class RecordingFrame : public CWnd {
public:
    RecordingFrame() { Create(u"", RECT{0, 0, 800, 600}, nullptr, 0); }
    // The handle goes while this class's WindowProc and its vector still exist. In the base
    // class's destructor both would already be gone.
    ~RecordingFrame() override { DestroyHandle(); }
    LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override
    {
        // The restored message is 870, below WM_USER (1024), so it needs a test of its own.
        // Registered messages lie above WM_USER. Ordinary window messages are left out, which lets
        // a test compare the whole list, and every message still goes on to CWnd.
        if (message == COrquilMenuBar::kMenuRestoredMessage || message >= WM_USER)
            received.push_back({message, wParam});
        return CWnd::WindowProc(message, wParam, lParam);
    }
    std::vector<std::pair<UINT, WPARAM>> received;
};

} // namespace

using MenuBarTest = BarsTest;

TEST_F(MenuBarTest, BarColourStyleSelectsTheSchemeEntry)
{
    SetColorScheme(SchemeDark);
    COrquilMenuBar bar;
    EXPECT_TRUE(bar.HasSchemeBackground());
    EXPECT_EQ(bar.GetBarColorStyle(), 2);
    // Styles 0, 1 and 2 select scheme entries 154, 155 and 156, and the values on either side of
    // that range give kNoSchemeColor. The expected colours are read after the scheme is set, since
    // the entries depend on it.
    const std::pair<int, COLORREF> cases[] = {{0, GetSchemeColor(154)},
                                              {1, GetSchemeColor(155)},
                                              {2, GetSchemeColor(156)},
                                              {3, kNoSchemeColor},
                                              {-1, kNoSchemeColor}};
    for (const auto& [style, colour] : cases) {
        bar.SetBarColorStyle(style);
        EXPECT_EQ(bar.GetBarSchemeColor(), colour) << style;
    }
}

TEST_F(MenuBarTest, LoadedMenusArePrunedCopies)
{
    COrquilMenuBar bar;
    // Create comes before the load because it gives the bar the mode by which its menus are
    // pruned. A null parent is accepted.
    ASSERT_TRUE(bar.Create(nullptr, nullptr, nullptr, kBrowserMenuMode));
    ASSERT_TRUE(bar.LoadDefaultMenu(kBrowserMenu));
    EXPECT_EQ(bar.property(kControlIdProperty).toInt(), 59398);
    ASSERT_EQ(bar.actions().size(), 5);
    EXPECT_EQ(bar.actions()[0]->menu()->title(), QStringLiteral("&File"));
    const std::set<int> shown = Commands(&bar);
    EXPECT_FALSE(shown.count(2072));
    EXPECT_TRUE(shown.count(2071));

    // The kit hands it another menu: the same pruning applies, the original is left alone.
    std::unique_ptr<QMenu> viewer = LoadMenuResource(kViewerMenu);
    // The bar is still in browser mode. 2072 suits this check because both modes remove it by
    // default, while the caller's menu must keep it.
    bar.LoadMenu(*viewer);
    EXPECT_TRUE(Commands(viewer.get()).count(2072));
    EXPECT_FALSE(Commands(&bar).count(2072));
    EXPECT_FALSE(bar.LoadDefaultMenu(1));
}

// The bundle's menu is shown without a copy of it: item for item what a pruned copy shows, and
// the menus the bar holds are its own.
TEST_F(MenuBarTest, ABundleMenuShowsWhatAPrunedCopyOfItShows)
{
    for (const auto& [menuId, mode] : {std::pair{kBrowserMenu, kBrowserMenuMode}, std::pair{kViewerMenu, kViewerMenuMode}}) {
        SCOPED_TRACE(menuId);
        COrquilMenuBar fromBundle;
        fromBundle.Create(nullptr, nullptr, nullptr, mode);
        ASSERT_TRUE(fromBundle.LoadDefaultMenu(static_cast<UINT>(menuId)));
        const std::unique_ptr<QMenu> parsed = LoadMenuResource(static_cast<UINT>(menuId));
        ASSERT_TRUE(parsed);
        COrquilMenuBar fromCopy;
        fromCopy.Create(nullptr, nullptr, nullptr, mode);
        fromCopy.LoadMenu(*parsed);
        const QStringList shown = DescribeItems(&fromBundle);
        EXPECT_EQ(shown, DescribeItems(&fromCopy));
        // Two empty descriptions would also be equal, so this makes sure that real menus were
        // compared.
        EXPECT_GT(shown.size(), 50);
        for (const QAction* action : fromBundle.actions())
            ASSERT_TRUE(action->menu());
        // Read again on a reset: the same once more.
        fromBundle.OnStateRestored(1);
        EXPECT_EQ(DescribeItems(&fromBundle), shown);
    }
}

// Exit chosen in Edit mode loads the next mode's menu from the item's own handler: the pop-up that
// runs the handler is still there when the handler returns, and goes with the next events.
TEST_F(MenuBarTest, AMenuLoadedFromAnItemsHandlerLeavesThatPopupUntilTheHandlerReturns)
{
    COrquilMenuBar bar;
    bar.Create(nullptr, nullptr, nullptr, kBrowserMenuMode);
    ASSERT_TRUE(bar.LoadDefaultMenu(kBrowserMenu));
    // A QPointer turns null when its object is deleted, so the test can ask whether the pop-up
    // still exists without touching freed memory.
    const QPointer<QMenu> file = bar.actions()[0]->menu();
    ASSERT_TRUE(file);
    const auto items = file->actions();
    const auto item =
        std::find_if(items.begin(), items.end(), [](QAction* a) { return !a->isSeparator() && !a->menu(); });
    ASSERT_NE(item, items.end());
    bool kept = false;
    QObject::connect(*item, &QAction::triggered, &bar, [&] {
        // This runs inside the triggered signal of an item of the old File menu. Deleting that
        // menu at once would destroy the action while it is still emitting.
        bar.LoadDefaultMenu(kViewerMenu);
        kept = !file.isNull();
    });
    (*item)->trigger();
    EXPECT_TRUE(kept);
    // No event loop runs here, so the pending deferred deletions are delivered by hand.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_TRUE(file.isNull());
}

TEST_F(MenuBarTest, RestoredStateShowsTheDefaultMenuAndTellsTheFrame)
{
    // Registering the same name gives the same number each time, so this matches the message the
    // bar sends.
    const UINT resetMenu = RegisterWindowMessageW(u"BCGTOOLBAR_RESETMENU");
    for (int resetValue : {0, 1}) {
        // The frame is declared before the bar, so the bar is destroyed first and its frame
        // outlives it.
        RecordingFrame frame;
        COrquilMenuBar bar;
        bar.Create(&frame, nullptr, nullptr, kBrowserMenuMode);
        bar.LoadDefaultMenu(kBrowserMenu);
        const QStringList first = DescribeItems(&bar);
        // Emptied first, so that the items found afterwards can only come from OnStateRestored.
        bar.clear();
        bar.OnStateRestored(resetValue);
        EXPECT_EQ(bar.actions().size(), 5);
        EXPECT_EQ(DescribeItems(&bar), first); // read again from the resources, item for item the same
        std::vector<std::pair<UINT, WPARAM>> expected;
        // A reset value of 0 sends 870 and then the registered message with 0. A value of 1 sends
        // only the registered message, with 1. The order counts in the comparison.
        if (resetValue == 0)
            expected.push_back({870u, 0u});
        expected.push_back({resetMenu, static_cast<WPARAM>(resetValue)});
        EXPECT_EQ(frame.received, expected) << resetValue;
    }
}

TEST_F(MenuBarTest, ModeBarSitsAtTheRightEndAndFollowsTheBar)
{
    SetColorScheme(SchemeDark);
    QMainWindow frame;
    frame.resize(900, 400);
    // On the heap because setMenuBar hands the bar to the main window, which deletes it.
    auto* bar = new COrquilMenuAndModeBar;
    ASSERT_TRUE(bar->Create(&frame, nullptr, nullptr, kBrowserMenuMode));
    frame.setMenuBar(bar);
    bar->LoadDefaultMenu(kBrowserMenu);
    frame.show();
    QCoreApplication::processEvents();

    CModeBar* modeBar = bar->GetModeBar();
    ASSERT_TRUE(modeBar);
    EXPECT_EQ(modeBar->property(kControlIdProperty).toInt(), 21755);
    const RECT size = modeBar->GetPreferredSize();
    // The menu bar takes its height from the mode bar's preferred height plus one pixel.
    EXPECT_EQ(bar->height(), size.bottom + 1);
    EXPECT_EQ(modeBar->width(), size.right);
    EXPECT_LE(modeBar->geometry().right(), bar->width() - 1);
    // QRect's right is the last pixel inside, so in a bar 900 wide the mode bar has to end between
    // 896 and 899.
    EXPECT_GE(modeBar->geometry().right(), bar->width() - 4);

    bar->SelectMode(3);
    EXPECT_EQ(modeBar->GetCurrentMode(), 3);
    EXPECT_TRUE(modeBar->GetButton(3)->GetSelected());

    // Hiding the menu bar also hides the mode bar and disables the menu bar itself. Showing it
    // again has to undo both.
    bar->setVisible(false);
    EXPECT_FALSE(modeBar->isVisible());
    EXPECT_FALSE(bar->isEnabled());
    bar->setVisible(true);
    EXPECT_TRUE(modeBar->isVisible());
    EXPECT_TRUE(bar->isEnabled());

    // The scheme's text colours (209-212) end the buttons' set; its fills (213-227) start it.
    SetColorScheme(SchemeLight);
    // The scheme is switched first, because the bar reads the new colours while it handles this
    // message.
    SendMessageW(bar->GetSafeHwnd(), WM_SYSCOLORCHANGE, 0, 0);
    const COLORREF firstFill = GetSchemeColor(213);
    const COLORREF lastText = GetSchemeColor(212);
    // A COLORREF keeps red in its lowest byte, while the buttons take opaque colours with blue
    // there. RGB(200, 10, 20) is 0x00140AC8 and becomes 0xFFC80A14.
    EXPECT_EQ(modeBar->GetButtonColors().front(),
              0xFF000000u | (GetRValue(firstFill) << 16) | (GetGValue(firstFill) << 8) | GetBValue(firstFill));
    EXPECT_EQ(modeBar->GetButtonColors().back(),
              0xFF000000u | (GetRValue(lastText) << 16) | (GetGValue(lastText) << 8) | GetBValue(lastText));
}
