// Command targets: which handler a command id reaches (the id's own, then the ranges in the order
// registered, then the next target of the chain), update handlers, and the guarded path of a
// chosen command.

#include "platform/widgets/CCmdTarget.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

namespace {

// Records which handler ran as "<name>:<id>".
class RecordingTarget : public CCmdTarget {
public:
    explicit RecordingTarget(std::string name) : m_name(std::move(name)) {}

    // The handlers capture this, so they must not be called after the target they were made by is
    // gone. Here they are registered on that same target.
    std::function<void()> Command(UINT id)
    {
        return [this, id] { ran.push_back(m_name + ":" + std::to_string(id)); };
    }
    std::function<void(UINT)> RangeCommand(std::string range)
    {
        // The range name is captured by value and becomes part of the record, so a result such as
        // "frame:categories:8100" shows which of two overlapping ranges answered.
        return [this, range](UINT id) { ran.push_back(m_name + ":" + range + ":" + std::to_string(id)); };
    }

    std::vector<std::string> ran;

private:
    std::string m_name;
};

// Sends a command and turns the outcome into one string to compare. It clears and reads the list
// of this target alone, so a command taken by the next target in the chain would give "ran 0".
std::string RunOne(RecordingTarget& target, UINT id)
{
    target.ran.clear();
    const BOOL handled = target.OnCmdMsg(id, CN_COMMAND, nullptr, nullptr);
    // A handler that ran although the message was reported as unhandled gets a text of its own, so
    // the two faults cannot be confused.
    if (!handled)
        return target.ran.empty() ? "unhandled" : "unhandled but ran";
    return target.ran.size() == 1 ? target.ran.front() : "ran " + std::to_string(target.ran.size());
}

TEST(CCmdTarget, CommandsFindTheirIdFirstThenTheRangesInTheOrderRegistered)
{
    RecordingTarget frame("frame");
    frame.OnCommandRange(8000, 9500, frame.RangeCommand("categories"));
    // It lies wholly inside the range above, so it is never reached while that one comes first:
    // 8100 goes to "categories".
    frame.OnCommandRange(8100, 8199, frame.RangeCommand("shadowed"));
    frame.OnCommand(2031, frame.Command(2031));
    frame.OnCommand(8150, frame.Command(8150));
    frame.OnCommandRange(9600, 9500, frame.RangeCommand("empty")); // first > last: ignored

    const struct {
        UINT id;
        const char* expected;
    } cases[] = {
        {2031, "frame:2031"},
        {8150, "frame:8150"},            // the id's own handler beats every range
        {8000, "frame:categories:8000"}, // range bounds are inclusive
        {8100, "frame:categories:8100"}, // the range registered first wins
        {9500, "frame:categories:9500"},
        {9501, "unhandled"},
        {7999, "unhandled"},
        {0, "unhandled"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(RunOne(frame, c.id), c.expected) << c.id;

    // A second registration replaces the first, for an id and for the same range.
    frame.OnCommand(2031, frame.Command(1));
    frame.OnCommandRange(8000, 9500, frame.RangeCommand("rebuilt"));
    EXPECT_EQ(RunOne(frame, 2031), "frame:1");
    // The replaced range keeps its place in the order. Had it moved to the end, "shadowed" would
    // now answer 8100.
    EXPECT_EQ(RunOne(frame, 8100), "frame:rebuilt:8100");
}

TEST(CCmdTarget, UpdateHandlersAnswerOnlyUpdatesAndAHandlerInfoQueryRunsNothing)
{
    RecordingTarget frame("frame");
    int updates = 0;
    frame.OnCommand(10, frame.Command(10));
    frame.OnUpdateCommandUI(10, [&](CCmdUI* ui) {
        ++updates;
        ui->Enable(FALSE);
    });
    // Checks one column of the range and clears the others, which needs the id from the state and
    // not from the registration.
    frame.OnUpdateCommandUIRange(2621, 2671, [&](CCmdUI* ui) { ui->SetCheck(ui->m_nID == 2630 ? 1 : 0); });

    CCmdUI state;
    // The state's own id is set as well as the one passed to OnCmdMsg, since handlers read m_nID.
    state.m_nID = 10;
    EXPECT_TRUE(frame.OnCmdMsg(10, CN_UPDATE_COMMAND_UI, &state, nullptr));
    EXPECT_EQ(updates, 1);
    EXPECT_TRUE(frame.ran.empty()) << "an update never runs the command";
    EXPECT_TRUE(state.m_bEnableChanged);
    EXPECT_FALSE(state.m_bEnabled);

    // A new state for each id keeps the check mark of one from showing up in the other; 2621 is
    // the first id of the range and 2630 lies inside it.
    for (UINT id : {2621u, 2630u}) {
        CCmdUI column;
        column.m_nID = id;
        EXPECT_TRUE(frame.OnCmdMsg(id, CN_UPDATE_COMMAND_UI, &column, nullptr));
        EXPECT_EQ(column.m_nCheck, id == 2630 ? 1 : 0);
    }
    // Command 10 does have an update handler, so the missing state alone makes this call fail.
    EXPECT_FALSE(frame.OnCmdMsg(10, CN_UPDATE_COMMAND_UI, nullptr, nullptr)) << "no state to update";
    EXPECT_FALSE(frame.OnCmdMsg(11, CN_UPDATE_COMMAND_UI, &state, nullptr));
    EXPECT_FALSE(frame.OnCmdMsg(10, 7, nullptr, nullptr)) << "another notification code";

    CmdHandlerInfo info;
    // With an info object the call names the target that would take the command and stops there.
    EXPECT_TRUE(frame.OnCmdMsg(10, CN_COMMAND, nullptr, &info));
    EXPECT_EQ(info.target, &frame);
    EXPECT_TRUE(frame.ran.empty()) << "a handler-info query runs nothing";
    CmdHandlerInfo none;
    EXPECT_FALSE(frame.OnCmdMsg(11, CN_COMMAND, nullptr, &none));
    EXPECT_EQ(none.target, nullptr);
}

TEST(CCmdTarget, TheChainOffersWhatATargetDoesNotHandleToTheNextAndForgetsTheDead)
{
    RecordingTarget pane("pane");
    RecordingTarget frame("frame");
    pane.OnCommand(1, pane.Command(1));
    frame.OnCommand(1, frame.Command(1));
    frame.OnCommand(2, frame.Command(2));
    frame.OnUpdateCommandUI(2, [](CCmdUI* ui) { ui->SetText(u"From the frame"); });
    // The link goes one way, from pane to frame: pane passes on what it does not handle, while
    // frame knows nothing of pane.
    ASSERT_TRUE(pane.SetNextCmdTarget(&frame));
    EXPECT_EQ(pane.GetNextCmdTarget(), &frame);

    EXPECT_EQ(RunOne(pane, 1), "pane:1") << "the first target asked wins";
    EXPECT_TRUE(frame.ran.empty());
    pane.ran.clear();
    // RunOne does not fit here, because it reads the records of the target it asks, and this
    // command is recorded by frame.
    EXPECT_TRUE(pane.OnCmdMsg(2, CN_COMMAND, nullptr, nullptr));
    EXPECT_EQ(frame.ran, std::vector<std::string>{"frame:2"});
    CCmdUI state;
    state.m_nID = 2;
    EXPECT_TRUE(pane.OnCmdMsg(2, CN_UPDATE_COMMAND_UI, &state, nullptr));
    EXPECT_EQ(state.m_text, u"From the frame");
    CmdHandlerInfo info;
    EXPECT_TRUE(pane.OnCmdMsg(2, CN_COMMAND, nullptr, &info));
    // The query answers with the target that owns the handler, not the one that was asked.
    EXPECT_EQ(info.target, &frame);
    EXPECT_FALSE(pane.OnCmdMsg(3, CN_COMMAND, nullptr, nullptr));

    // A loop is refused and leaves the chain as it was.
    RecordingTarget third("third");
    // The chain is now pane, frame, third. Linking third to pane would close a loop over two
    // links, and linking frame to itself is the shortest loop; either would keep an unhandled
    // command circling forever.
    ASSERT_TRUE(frame.SetNextCmdTarget(&third));
    EXPECT_FALSE(third.SetNextCmdTarget(&pane));
    EXPECT_FALSE(frame.SetNextCmdTarget(&frame));
    EXPECT_EQ(third.GetNextCmdTarget(), nullptr);
    EXPECT_EQ(frame.GetNextCmdTarget(), &third);

    {
        auto shortLived = std::make_unique<RecordingTarget>("gone");
        shortLived->OnCommand(4, shortLived->Command(4));
        ASSERT_TRUE(third.SetNextCmdTarget(shortLived.get()));
        // The command passes pane, frame and third before it finds its handler, so the link is
        // proved to work before its target is destroyed.
        EXPECT_TRUE(pane.OnCmdMsg(4, CN_COMMAND, nullptr, nullptr));
    }
    EXPECT_EQ(third.GetNextCmdTarget(), nullptr) << "a destroyed target leaves the chain";
    // With the last link gone, command 4 has to come back as unhandled and must not reach freed
    // memory.
    EXPECT_FALSE(pane.OnCmdMsg(4, CN_COMMAND, nullptr, nullptr));
}

TEST(CCmdTarget, AChosenCommandRunsOnlyWhileItsUpdateHandlerLeavesItEnabled)
{
    RecordingTarget frame("frame");
    bool enabled = true;
    frame.OnCommand(2031, frame.Command(2031));
    // The flag is captured by reference, so each ExecuteCommand call asks the handler afresh and
    // the same id can be accepted first and refused next.
    frame.OnUpdateCommandUI(2031, [&](CCmdUI* ui) { ui->Enable(enabled); });
    frame.OnCommand(2032, frame.Command(2032)); // no update handler: enabled

    EXPECT_TRUE(frame.ExecuteCommand(2031));
    enabled = false;
    EXPECT_FALSE(frame.ExecuteCommand(2031));
    EXPECT_TRUE(frame.ExecuteCommand(2032));
    EXPECT_FALSE(frame.ExecuteCommand(2033)) << "no handler";
    EXPECT_FALSE(frame.ExecuteCommand(0));
    EXPECT_EQ(frame.ran, (std::vector<std::string>{"frame:2031", "frame:2032"}));

    // A handler may replace itself while it runs.
    int replaced = 0;
    // The first run just registers the inner handler and leaves replaced at 0; the second run
    // calls the inner one and makes it 1. This needs the running function to stay alive while its
    // own registration is being replaced.
    frame.OnCommand(50, [&] { frame.OnCommand(50, [&] { ++replaced; }); });
    EXPECT_TRUE(frame.ExecuteCommand(50));
    EXPECT_TRUE(frame.ExecuteCommand(50));
    EXPECT_EQ(replaced, 1);
}

TEST(CCmdTarget, AnUpdateWithoutHandlerEnablesExactlyTheCommandsThatHaveOne)
{
    RecordingTarget frame("frame");
    frame.OnCommand(1, frame.Command(1));
    frame.OnCommandRange(100, 199, frame.RangeCommand("range"));
    frame.OnUpdateCommandUI(2, [](CCmdUI* ui) { ui->SetCheck(); });

    // The return value of DoUpdate and the enabled state are separate answers: updated tells
    // whether an update handler took the call, so command 1 ends enabled with updated FALSE.
    const struct {
        UINT id;
        BOOL disableIfNoHandler;
        BOOL updated;
        BOOL enabled;
    } cases[] = {
        {1, TRUE, FALSE, TRUE},   // command handler only
        {150, TRUE, FALSE, TRUE}, // by range
        {3, TRUE, FALSE, FALSE},  // nothing at all: disabled
        {3, FALSE, FALSE, TRUE},  // left alone
        {2, TRUE, TRUE, TRUE},    // the update handler said nothing about enabling
    };
    for (const auto& c : cases) {
        // A new state starts out enabled, which is why the row that leaves command 3 alone expects
        // TRUE.
        CCmdUI state;
        state.m_nID = c.id;
        EXPECT_EQ(state.DoUpdate(&frame, c.disableIfNoHandler), c.updated) << c.id;
        EXPECT_EQ(state.m_bEnabled, c.enabled) << c.id;
    }
    EXPECT_TRUE(frame.ran.empty());
    // Without a target there is nobody to ask, and the call reports no update.
    CCmdUI orphan;
    EXPECT_FALSE(orphan.DoUpdate(nullptr, TRUE));
}

} // namespace
