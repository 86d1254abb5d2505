// The Manage frame over the English bundle: its real menu bar runs the frame's handlers, an update
// pass disables what has none, and the bundle's key table serves until the user saved one.
#include "BrowserFrameTestSupport.h"

#include "shell/options/COptionsDlg.h"
#include "shell/services/COrquilUsageTracker.h"
#include "platform/lang/LanguageBundle.h"
#include "properties/CPropertyBar2.h"
#include "tests/support/StatusTaskPaneClick.h"
#include "platform/widgets/CActionCmdUI.h"
#include "platform/widgets/CPreTranslateFilter.h"
#include "ui/bars/COrquilMenuBar.h"

#include <QMenu>
#include <QtTest/QTest>

#include <algorithm>

using orquil::test::BrowserFrameFixture;
using orquil::test::ProcessEvents;

namespace {

constexpr WORD kRefresh = 2143;
constexpr WORD kRatingOne = 2115;
constexpr WORD kSelectNoneCommand = 2040;
constexpr WORD VK_F5 = VK_F1 + 4;

/// The action of the command anywhere in the menu bar's pop-ups; null when there is none.
QAction* FindMenuAction(QWidget* menu, UINT command)
{
    for (QAction* action : menu->actions()) {
        if (QMenu* sub = action->menu()) {
            if (QAction* found = FindMenuAction(sub, command))
                return found;
        } else if (orquil::widgets::GetActionCommandId(action) == command) {
            return action;
        }
    }
    return nullptr;
}

/// The pop-up that holds the action.
QMenu* MenuOf(QAction* action)
{
    for (QObject* widget : action->associatedObjects()) {
        if (auto* menu = qobject_cast<QMenu*>(widget))
            return menu;
    }
    return nullptr;
}

bool HasEntry(const std::vector<ACCEL>& table, BYTE flags, WORD key, WORD command)
{
    return std::any_of(table.begin(), table.end(), [&](const ACCEL& entry) {
        return entry.fVirt == flags && entry.key == key && entry.cmd == command;
    });
}

} // namespace

class BrowserBundleFixture : public BrowserFrameFixture {
protected:
    static void SetUpTestSuite() { ASSERT_TRUE(orquil::lang::LoadBundle(ORQUIL_LANGUAGE_BUNDLE)); }
    static void TearDownTestSuite() { orquil::lang::UnloadBundle(); }

    void TearDown() override
    {
        CBrowser::SetOptionsDialogRunner({});
        BrowserFrameFixture::TearDown();
    }

    CBrowser* OpenActiveFrame()
    {
        CBrowser* browser = OpenFrame();
        if (!browser)
            return nullptr;
        browser->activateWindow();
        [&] { QTRY_VERIFY_WITH_TIMEOUT(QApplication::activeWindow() == browser, 10000); }();
        return browser;
    }
};

TEST_F(BrowserBundleFixture, AMenuItemOfTheMenuBarRunsTheFramesHandler)
{
    CBrowser* browser = OpenFrame();
    ASSERT_NE(browser, nullptr);
    int dialogs = 0;
    CBrowser::SetOptionsDialogRunner([&](orquil::options::COptionsDlg&) {
        ++dialogs;
        return static_cast<INT_PTR>(IDCANCEL);
    });
    // The frame's own handler of Tools > Options.
    QAction* options = FindMenuAction(browser->GetMenuAndModeBar(), ID_BROWSER_OPTIONS);
    ASSERT_NE(options, nullptr);
    options->trigger();
    EXPECT_EQ(dialogs, 1);

    // A handler added later is reached the same way, by an item added later too.
    QAction* selectNone = FindMenuAction(browser->GetMenuAndModeBar(), kSelectNoneCommand);
    ASSERT_NE(selectNone, nullptr);
    QMenu* edit = MenuOf(selectNone);
    ASSERT_NE(edit, nullptr);
    constexpr UINT kLateCommand = 4244;
    QAction* item = edit->addAction(QStringLiteral("Late"));
    item->setProperty("commandId", kLateCommand);
    int late = 0;
    browser->OnCommand(kLateCommand, [&] { ++late; });
    item->trigger();
    EXPECT_EQ(late, 1);
    CloseFrame(browser);
}

// Only a command the frame itself goes on to execute builds the table of command names: an update
// pass, a handler query and a command the properties bar takes leave it absent.
TEST_F(BrowserBundleFixture, OnlyAnExecutedFrameCommandBuildsTheCommandNames)
{
    CBrowser* browser = OpenFrame();
    ASSERT_NE(browser, nullptr);
    ASSERT_NE(browser->GetPropertyBar(), nullptr);
    ReleaseUsageTracker();
    constexpr UINT kBarCommand = 4245;
    constexpr UINT kFrameCommand = 4246;
    int barRuns = 0;
    int frameRuns = 0;
    browser->GetPropertyBar()->OnCommand(kBarCommand, [&] { ++barRuns; });
    browser->OnCommand(kFrameCommand, [&] { ++frameRuns; });

    CCmdUI state;
    state.m_nID = kFrameCommand;
    browser->OnCmdMsg(kFrameCommand, CN_UPDATE_COMMAND_UI, &state, nullptr);
    CmdHandlerInfo info;
    EXPECT_TRUE(browser->OnCmdMsg(kFrameCommand, CN_COMMAND, nullptr, &info));
    EXPECT_TRUE(browser->OnCmdMsg(kBarCommand, CN_COMMAND, nullptr, nullptr));
    EXPECT_EQ(barRuns, 1);
    EXPECT_EQ(frameRuns, 0);
    EXPECT_EQ(GetUsageTracker(), nullptr);

    EXPECT_TRUE(browser->OnCmdMsg(kFrameCommand, CN_COMMAND, nullptr, nullptr));
    EXPECT_EQ(frameRuns, 1);
    const COrquilUsageTracker* names = GetUsageTracker();
    ASSERT_NE(names, nullptr);
    EXPECT_EQ(names->GetCount(), 536u);
    browser->OnCmdMsg(kFrameCommand, CN_COMMAND, nullptr, nullptr);
    EXPECT_EQ(GetUsageTracker(), names);
    ReleaseUsageTracker();
    CloseFrame(browser);
}

// A click on the status bar's pane of the background tasks opens the engine's task window.
TEST_F(BrowserBundleFixture, TheBackgroundTaskPaneOpensTheTaskWindow)
{
    CBrowser* browser = OpenFrame();
    ASSERT_NE(browser, nullptr);
    ASSERT_NE(browser->GetStatusBar(), nullptr);
    EXPECT_EQ(orquil::test::TaskWindowShowsFromTaskPaneClicks(*browser->GetStatusBar()), 1);
    CloseFrame(browser);
}

TEST_F(BrowserBundleFixture, AnUpdatePassDisablesEveryCommandWithoutAHandler)
{
    CBrowser* browser = OpenFrame();
    ASSERT_NE(browser, nullptr);
    QAction* selectNone = FindMenuAction(browser->GetMenuAndModeBar(), kSelectNoneCommand);
    ASSERT_NE(selectNone, nullptr);
    QMenu* edit = MenuOf(selectNone);
    ASSERT_NE(edit, nullptr);
    // A command of this frame's menu that nobody serves.
    constexpr UINT kUnserved = 4243;
    QAction* unserved = edit->addAction(QStringLiteral("Unserved"));
    unserved->setProperty("commandId", kUnserved);

    Q_EMIT edit->aboutToShow();
    EXPECT_FALSE(unserved->isEnabled());
    for (QAction* action : edit->actions()) {
        const UINT command = orquil::widgets::GetActionCommandId(action);
        if (command == 0)
            continue;
        CmdHandlerInfo info;
        if (!browser->OnCmdMsg(command, CN_COMMAND, nullptr, &info)) {
            EXPECT_FALSE(action->isEnabled()) << command;
        }
    }
    // Choosing it anyway runs nothing, and a handler that comes enables it at the next pass.
    int runs = 0;
    unserved->trigger();
    browser->OnCommand(kUnserved, [&] { ++runs; });
    EXPECT_EQ(runs, 0);
    Q_EMIT edit->aboutToShow();
    EXPECT_TRUE(unserved->isEnabled());
    unserved->trigger();
    EXPECT_EQ(runs, 1);
    CloseFrame(browser);
}

TEST_F(BrowserBundleFixture, WithoutASavedTableTheBundlesKeysRunTheirCommands)
{
    CBrowser* browser = OpenActiveFrame();
    ASSERT_NE(browser, nullptr);
    const std::vector<ACCEL> table = browser->GetAccelerators();
    EXPECT_TRUE(HasEntry(table, FVIRTKEY, VK_F5, kRefresh));
    EXPECT_TRUE(HasEntry(table, FVIRTKEY | FCONTROL, '1', kRatingOne));
    EXPECT_TRUE(HasEntry(table, FVIRTKEY, VK_DELETE, 2031));

    int refreshes = 0;
    int ratings = 0;
    browser->OnCommand(kRefresh, [&] { ++refreshes; });
    browser->OnCommand(kRatingOne, [&] { ++ratings; });
    // Rating needs a selection to be enabled; the key is what is tested here.
    browser->OnUpdateCommandUI(kRatingOne, [](CCmdUI* state) { state->Enable(TRUE); });
    QTest::keyClick(browser->windowHandle(), Qt::Key_F5);
    EXPECT_EQ(refreshes, 1);
    QTest::keyClick(browser->windowHandle(), Qt::Key_1, Qt::ControlModifier);
    EXPECT_EQ(ratings, 1);
    // The digit alone is no shortcut.
    QTest::keyClick(browser->windowHandle(), Qt::Key_1);
    EXPECT_EQ(ratings, 1);
    CloseFrame(browser);
}

TEST_F(BrowserBundleFixture, ASavedTableReplacesTheBundlesAndAForeignOneDoesNot)
{
    // One record: Ctrl+K for command 4242.
    const char record[] = {static_cast<char>(FVIRTKEY | FCONTROL),
                           0,
                           'K',
                           0,
                           static_cast<char>(4242 & 0xFF),
                           static_cast<char>(4242 >> 8)};
    struct Case {
        const char* name;
        QByteArray saved;
        bool bundleKeys;
    };
    const Case cases[] = {
        {"whole records", QByteArray(record, 6), false},
        {"a record cut short", QByteArray(record, 5), true},
        {"empty", QByteArray(), true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        orquil::test::WriteBinaryValue(orquil::test::kFrameSection, u"Accelerators", c.saved);
        CBrowser* browser = OpenFrame();
        ASSERT_NE(browser, nullptr);
        const std::vector<ACCEL> table = browser->GetAccelerators();
        EXPECT_EQ(HasEntry(table, FVIRTKEY, VK_F5, kRefresh), c.bundleKeys);
        EXPECT_EQ(HasEntry(table, FVIRTKEY | FCONTROL, 'K', 4242), !c.bundleKeys);
        browser->PrepareClose();
        // Closing saves the table the frame has: the bundle's keys become the user's.
        const QByteArray stored = orquil::test::ReadBinaryValue(orquil::test::kFrameSection, u"Accelerators");
        EXPECT_EQ(stored.size(), static_cast<qsizetype>(table.size() * 6));
        CloseFrame(browser);
    }
}
