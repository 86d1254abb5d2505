/*
 * Checks how the online file browser sends a menu command to one of its two panes. A command
 * passes through the target twice, first as an update that asks whether it is enabled and then as
 * the command itself; on the way a table may replace its number by the one the focused pane knows.
 * The recording host takes the place of the view, answers the updates and notes the numbers that
 * reach it, so the tests see both the choice of pane and the translation.
 */
#include "online/mode/browserview/OnlineFileBrowserRouting.h"
#include "online/model/OnlineNavigationHistory.h"
#include "tests/online/model/FakeOnlineModel.h"

#include <gtest/gtest.h>

#include <set>
#include <string>
#include <vector>

using online_test::FakeOnlineModel;

namespace {

// The view as the command target sees it: records what reaches each pane.
class RecordingHost : public IOnlineFileBrowserHost {
public:
    explicit RecordingHost(FakeOnlineModel& model) : history(model) {}

    FocusPane GetFocusPane() override { return focus; }
    // On an update the number is read from ui and not from id, because the target puts the
    // translated number there for the time of the call.
    BOOL RouteViewCommand(UINT id, int code, void* extra) override
    {
        if (code == CN_UPDATE_COMMAND_UI) {
            auto* ui = static_cast<CCmdUI*>(extra);
            viewUpdates.push_back(ui->m_nID);
            ui->Enable(TRUE);
            return TRUE;
        }
        viewRuns.push_back(id);
        return TRUE;
    }
    BOOL RouteLocalCommand(UINT id, int code, void* extra) override
    {
        if (code == CN_UPDATE_COMMAND_UI) {
            auto* ui = static_cast<CCmdUI*>(extra);
            localUpdates.push_back(ui->m_nID);
            ui->Enable(TRUE);
            return TRUE;
        }
        localRuns.push_back(id);
        return TRUE;
    }
    // Lands in the same list as RouteLocalCommand and RunLocalSync: the tests ask whether the
    // local pane ran a command, not by which way.
    bool SendCommandToFileView(UINT id) override
    {
        localRuns.push_back(id);
        return true;
    }
    BOOL RouteOnlinePane(UINT id, int code, void* extra) override
    {
        if (code == CN_UPDATE_COMMAND_UI)
            static_cast<CCmdUI*>(extra)->Enable(TRUE);
        else
            paneRuns.push_back(id);
        return TRUE;
    }
    // Disables, where the other updates enable, so a disabled answer together with the counter
    // shows that this way was taken.
    void UpdateLocalSync(CCmdUI* ui) override { ui->Enable(FALSE); localSyncUpdates++; }
    bool RunLocalSync(UINT id) override
    {
        localRuns.push_back(id);
        return true;
    }
    bool IsLocalPaneExpanded() override { return expanded; }
    void SetLocalPaneExpanded(bool value) override { expanded = value; }
    OnlineNavigationHistory* GetOnlineHistory() override { return &history; }
    bool IsOnlineAtRoot() override { return atRoot; }

    FocusPane focus = kNoFocus;
    OnlineNavigationHistory history;
    std::vector<UINT> viewUpdates, viewRuns, localUpdates, localRuns, paneRuns;
    int localSyncUpdates = 0;
    bool expanded = true;
    bool atRoot = true;
};

struct Outcome {
    bool enabled;
    std::vector<UINT> ran; // what reached a pane, in order
};

// Plays a menu: asks for the update first and sends the command only when that left it enabled.
// The three lists are joined as view, local, pane, so for a command that reaches more than one
// list the order in ran is that of the lists and not of time.
Outcome Route(RecordingHost& host, OnlineFileBrowserCmdTarget& target, UINT id)
{
    host.viewRuns.clear();
    host.localRuns.clear();
    host.paneRuns.clear();
    CCmdUI ui;
    ui.m_nID = id;
    target.OnCmdMsg(id, CN_UPDATE_COMMAND_UI, &ui, nullptr);
    EXPECT_EQ(ui.m_nID, id) << "the update restores the command's own id";
    Outcome outcome{ui.m_bEnabled != FALSE, {}};
    if (ui.m_bEnabled)
        target.OnCmdMsg(id, CN_COMMAND, nullptr, nullptr);
    for (auto* list : {&host.viewRuns, &host.localRuns, &host.paneRuns})
        outcome.ran.insert(outcome.ran.end(), list->begin(), list->end());
    return outcome;
}

} // namespace

TEST(OnlineBrowserRoutingTest, TheTableHasItsFortyNineRowsOncePerCommand)
{
    int count = 0;
    const OnlineCommandTranslation* rows = OnlineCommandTranslations(count);
    ASSERT_EQ(count, 49);
    std::set<UINT> seen;
    // insert reports false for a number already in the set, so a command with two rows fails here.
    for (int i = 0; i < count; ++i)
        EXPECT_TRUE(seen.insert(rows[i].command).second) << rows[i].command;
    OnlineCommandTranslation row;
    ASSERT_TRUE(FindOnlineCommandTranslation(22048, row));
    EXPECT_EQ(row.online, 21734u);
    EXPECT_EQ(row.local, 2009u);
    EXPECT_FALSE(FindOnlineCommandTranslation(12345, row));
}

TEST(OnlineBrowserRoutingTest, EachCommandGoesToThePaneWithTheFocus)
{
    using Focus = IOnlineFileBrowserHost::FocusPane;
    struct Case {
        Focus focus;
        UINT command;
        bool enabled;
        std::vector<UINT> ran;
    };
    // One command, different numbers: 22048 runs as 21734 in the online pane and as 2009 in the
    // local one. A command with no counterpart in the focused pane, such as 22043 in the online
    // pane, is disabled and runs nothing. With the focus in another window the translated commands
    // are disabled as well.
    const Case cases[] = {
        {Focus::kOnlinePane, 2031, true, {21786}},
        {Focus::kOnlinePane, 2032, true, {21787}},
        {Focus::kOnlinePane, 22043, false, {}},
        {Focus::kOnlinePane, 2076, false, {}},
        {Focus::kOnlinePane, 2081, false, {}},
        {Focus::kOnlinePane, 22048, true, {21734}},
        {Focus::kOnlinePane, 22047, true, {21735}},
        {Focus::kOnlinePane, 22028, true, {2038}}, // always the local pane
        {Focus::kLocalPane, 2031, true, {2031}},
        {Focus::kLocalPane, 22048, true, {2009}},
        {Focus::kLocalPane, 22043, true, {2038}},
        {Focus::kLocalPane, 2079, true, {2079}},
        {Focus::kOtherWindow, 2031, false, {}},
        {Focus::kOtherWindow, 22048, false, {}},
        {Focus::kOnlinePane, 21786, true, {21786}}, // the pane's own command through the view
        {Focus::kOnlinePane, 2009, true, {2009}},   // a browser command goes to the file view
        {Focus::kOnlinePane, 21799, true, {21799, 2143}},
    };
    for (const Case& test : cases) {
        FakeOnlineModel model;
        RecordingHost host(model);
        OnlineFileBrowserCmdTarget target(host);
        host.focus = test.focus;
        const Outcome outcome = Route(host, target, test.command);
        EXPECT_EQ(outcome.enabled, test.enabled) << test.command << " focus " << test.focus;
        EXPECT_EQ(outcome.ran, test.ran) << test.command << " focus " << test.focus;
    }
}

TEST(OnlineBrowserRoutingTest, TheUpdateAsksUnderTheTranslatedIdAndNoFocusLeavesTheState)
{
    FakeOnlineModel model;
    RecordingHost host(model);
    OnlineFileBrowserCmdTarget target(host);
    host.focus = IOnlineFileBrowserHost::kOnlinePane;
    CCmdUI ui;
    ui.m_nID = 22048;
    target.OnCmdMsg(22048, CN_UPDATE_COMMAND_UI, &ui, nullptr);
    ASSERT_EQ(host.viewUpdates.size(), 1u);
    EXPECT_EQ(host.viewUpdates[0], 21734u);

    host.focus = IOnlineFileBrowserHost::kNoFocus;
    CCmdUI untouched;
    untouched.m_nID = 2031;
    // Without a focus the update counts as handled but leaves the enabled state untouched, unlike
    // a focus in another window, which disables. The command itself is reported as not handled.
    EXPECT_TRUE(target.OnCmdMsg(2031, CN_UPDATE_COMMAND_UI, &untouched, nullptr));
    EXPECT_FALSE(untouched.m_bEnableChanged);
    EXPECT_FALSE(target.OnCmdMsg(2031, CN_COMMAND, nullptr, nullptr));
}

TEST(OnlineBrowserRoutingTest, SyncCommandsToggleAndHistoryFollowTheFocus)
{
    FakeOnlineModel model;
    RecordingHost host(model);
    OnlineFileBrowserCmdTarget target(host);

    host.focus = IOnlineFileBrowserHost::kLocalPane;
    EXPECT_FALSE(Route(host, target, ID_ONLINE_REMOVE_SYNC).enabled);
    EXPECT_EQ(host.localSyncUpdates, 1);
    host.focus = IOnlineFileBrowserHost::kOnlinePane;
    // The online pane gets this command under its own number, without translation.
    EXPECT_EQ(Route(host, target, ID_ONLINE_REMOVE_SYNC).ran, std::vector<UINT>{ID_ONLINE_REMOVE_SYNC});
    host.focus = IOnlineFileBrowserHost::kOtherWindow;
    EXPECT_TRUE(Route(host, target, ID_ONLINE_EDIT_SYNC).ran.empty());

    // 21798 collapses and expands the local pane.
    CCmdUI toggle;
    // Sent by hand instead of through Route, since the check mark is in ui and Route does not
    // return it.
    toggle.m_nID = ID_ONLINE_LOCAL_PANE_TOGGLE;
    target.OnCmdMsg(toggle.m_nID, CN_UPDATE_COMMAND_UI, &toggle, nullptr);
    EXPECT_EQ(toggle.m_nCheck, 1);
    target.OnCmdMsg(ID_ONLINE_LOCAL_PANE_TOGGLE, CN_COMMAND, nullptr, nullptr);
    EXPECT_FALSE(host.expanded);

    // Up is disabled at the online root; with the local pane focused it is the browser's.
    host.focus = IOnlineFileBrowserHost::kOnlinePane;
    EXPECT_FALSE(Route(host, target, ID_BROWSER_UP).enabled);
    host.atRoot = false;
    EXPECT_TRUE(Route(host, target, ID_BROWSER_UP).enabled);
    EXPECT_FALSE(Route(host, target, ID_BROWSER_BACK).enabled); // one entry is not enough
    host.focus = IOnlineFileBrowserHost::kLocalPane;
    // The local pane's Back does not depend on the online history, so it runs although that
    // history has too few entries.
    EXPECT_EQ(Route(host, target, ID_BROWSER_BACK).ran, std::vector<UINT>{ID_BROWSER_BACK});
}
