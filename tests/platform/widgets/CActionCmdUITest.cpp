// Commands on QActions: the update pass of a menu about to show, the idle pass over bars, and a
// triggered action reaching the target it is attached to.

#include "platform/widgets/CActionCmdUI.h"
#include "tests/support/TestApplication.h"

#include <gtest/gtest.h>

#include <QAction>
#include <QActionGroup>
#include <QApplication>
#include <QMenu>
#include <QMenuBar>
#include <QToolBar>

#include <memory>
#include <vector>

namespace {

// The commandId property ties an action to a command; an action without it is not a command to the
// code under test. The widget is the action's parent and deletes it, so callers keep a plain
// pointer.
QAction* AddCommand(QWidget* widget, int id, const char* text = "Item")
{
    auto* action = new QAction(QString::fromLatin1(text), widget);
    action->setProperty("commandId", id);
    widget->addAction(action);
    return action;
}

class ActionCommands : public testing::Test {
protected:
    void SetUp() override { orquil::test::EnsureApplication(); }

    // Counts the commands that ran, by id.
    std::function<void()> Count(UINT id)
    {
        // The returned handler appends its id, so ran shows the order of the commands as well as
        // their number.
        return [this, id] { ran.push_back(id); };
    }

    // As a fixture member the target outlives the menus and bars, which are locals of the test
    // bodies. The test about a destroyed target makes its own shorter-lived one instead.
    CCmdTarget frame;
    std::vector<UINT> ran;
};

TEST_F(ActionCommands, AMenuAboutToShowTakesEachCommandsStateFromItsUpdateHandler)
{
    frame.OnUpdateCommandUI(10, [](CCmdUI* ui) { ui->Enable(FALSE); });
    frame.OnUpdateCommandUI(11, [](CCmdUI* ui) { ui->SetCheck(1); });
    frame.OnUpdateCommandUI(12, [](CCmdUI* ui) { ui->SetCheck(2); });
    frame.OnUpdateCommandUI(13, [](CCmdUI* ui) { ui->SetRadio(TRUE); });
    frame.OnUpdateCommandUI(14, [](CCmdUI* ui) { ui->SetText(u"&Renamed\tCtrl+R"); });
    frame.OnCommand(15, Count(15));
    // One handler serves both ids and reads m_nID to tell them apart: 17 becomes enabled and 18
    // disabled.
    frame.OnUpdateCommandUIRange(17, 18, [](CCmdUI* ui) { ui->Enable(ui->m_nID == 17); });
    frame.OnUpdateCommandUI(21, [](CCmdUI* ui) { ui->Enable(FALSE); });

    QMenu menu;
    std::vector<QAction*> items;
    // The order of the ids is that of the expected rows below, so items[1] is command 11 and
    // items[3] is command 13.
    for (int id : {10, 11, 12, 13, 14, 15, 16, 17, 18})
        items.push_back(AddCommand(&menu, id));
    menu.addSeparator();
    // It is disabled by hand so that a pass that wrongly touched it, and enabled it, would show.
    QAction* plain = menu.addAction(QStringLiteral("No command"));
    plain->setEnabled(false);
    QMenu* submenu = menu.addMenu(QStringLiteral("More"));
    QAction* inner = AddCommand(submenu, 21);
    // Attached after the sub-menu was added; the sub-menu takes the same target without a call of
    // its own.
    orquil::widgets::AttachCommandTarget(&menu, &frame);
    EXPECT_EQ(orquil::widgets::GetAttachedCommandTarget(&menu), &frame);
    EXPECT_EQ(orquil::widgets::GetAttachedCommandTarget(submenu), &frame);

    // Emitting the signal runs the update pass without opening a window.
    Q_EMIT menu.aboutToShow();

    const struct {
        int id;
        bool enabled;
        bool checkable;
        bool checked;
        int checkState; // -1: not set
        bool radio;
        const char* text;
    } expected[] = {
        {10, false, false, false, -1, false, "Item"},
        {11, true, true, true, 1, false, "Item"},
        {12, true, true, true, 2, false, "Item"},
        {13, true, true, true, 1, true, "Item"},
        {14, true, false, false, -1, false, "&Renamed\tCtrl+R"},
        {15, true, false, false, -1, false, "Item"},  // a command handler and no update handler
        {16, false, false, false, -1, false, "Item"}, // no handler at all: disabled
        {17, true, false, false, -1, false, "Item"},
        {18, false, false, false, -1, false, "Item"},
    };
    // The loop below pairs rows and items by index, so a row added without its id, or the other
    // way round, has to stop the test here.
    ASSERT_EQ(std::size(expected), items.size());
    for (std::size_t i = 0; i < items.size(); ++i) {
        const auto& e = expected[i];
        const QAction* action = items[i];
        SCOPED_TRACE(e.id);
        EXPECT_EQ(action->isEnabled(), e.enabled);
        EXPECT_EQ(action->isCheckable(), e.checkable);
        EXPECT_EQ(action->isChecked(), e.checked);
        // QAction knows just checked or not, so the value given to SetCheck is read from the
        // checkState property: 1 and 2 both count as checked, and the property tells them apart.
        // An action that had no check set lacks the property and reads as -1.
        EXPECT_EQ(action->property("checkState").isValid() ? action->property("checkState").toInt() : -1, e.checkState);
        // Of the nine items, only the one set by SetRadio is expected in an action group.
        EXPECT_EQ(action->actionGroup() != nullptr, e.radio);
        EXPECT_EQ(action->text(), QString::fromLatin1(e.text));
    }
    EXPECT_FALSE(plain->isEnabled()) << "an action without a command is left alone";
    EXPECT_TRUE(inner->isEnabled()) << "a sub-menu updates when it opens itself";
    Q_EMIT submenu->aboutToShow();
    EXPECT_FALSE(inner->isEnabled());

    // Radio and check states follow the handler both ways; the radio group stays one action.
    frame.OnUpdateCommandUI(13, [](CCmdUI* ui) { ui->SetRadio(FALSE); });
    frame.OnUpdateCommandUI(11, [](CCmdUI* ui) { ui->SetCheck(0); });
    Q_EMIT menu.aboutToShow();
    EXPECT_FALSE(items[3]->isChecked());
    // The handler has now called SetRadio in two passes, and the group must still hold the one
    // action it was made for.
    EXPECT_EQ(items[3]->actionGroup()->actions().size(), 1);
    EXPECT_FALSE(items[1]->isChecked());
    EXPECT_TRUE(ran.empty()) << "an update pass runs no command";
}

TEST_F(ActionCommands, APopupHookAnsweringFalseLeavesTheMenuAsItIs)
{
    struct Hooked : CCmdTarget {
        // The override records which menu was asked about and answers with allow, which starts as
        // FALSE.
        BOOL OnShowPopupMenu(QMenu* popup) override
        {
            shown.push_back(popup);
            return allow;
        }
        std::vector<QMenu*> shown;
        BOOL allow = FALSE;
    } target;
    QMenu menu;
    QAction* item = AddCommand(&menu, 40); // no handler: a pass would disable it
    orquil::widgets::AttachCommandTarget(&menu, &target);

    Q_EMIT menu.aboutToShow();
    EXPECT_EQ(target.shown, std::vector<QMenu*>{&menu});
    EXPECT_TRUE(item->isEnabled());
    // The item has no handler, so it turns disabled as soon as a pass really runs. The hook is
    // asked at each opening, and its new answer counts without attaching again.
    target.allow = TRUE;
    Q_EMIT menu.aboutToShow();
    EXPECT_FALSE(item->isEnabled());
}

TEST_F(ActionCommands, TriggeredActionsReachTheirTargetOnceWhereverTheySit)
{
    // Each handler records its own id, so a command that ran twice would appear twice in ran.
    for (UINT id : {1u, 2u, 3u, 4u, 5u})
        frame.OnCommand(id, Count(id));
    bool fiveEnabled = true;
    // The handler captures the flag by reference, so changing fiveEnabled changes its next answer.
    frame.OnUpdateCommandUI(5, [&](CCmdUI* ui) { ui->Enable(fiveEnabled); });

    QMenuBar bar;
    QMenu* file = bar.addMenu(QStringLiteral("File"));
    QAction* open = AddCommand(file, 1);
    QMenu* recent = file->addMenu(QStringLiteral("Recent"));
    QAction* first = AddCommand(recent, 2);
    QToolBar tools;
    orquil::widgets::AttachCommandTarget(&bar, &frame);
    orquil::widgets::AttachCommandTarget(&tools, &frame);
    // This action now sits on two widgets attached to the same target, and one trigger must still
    // give one command: id 1 appears once in ran below.
    tools.addAction(open); // the same action on a bar too
    // This item and the View menu are added after the attach call, so they show that later
    // additions are connected too.
    QAction* later = AddCommand(file, 3);
    QMenu* addedMenu = bar.addMenu(QStringLiteral("View"));
    QAction* inAddedMenu = AddCommand(addedMenu, 4);
    QAction* five = AddCommand(&tools, 5);
    // It has no commandId. That is why five triggers below give four ids.
    QAction* noCommand = tools.addAction(QStringLiteral("Nothing"));

    for (QAction* action : {open, first, later, inAddedMenu, noCommand})
        action->trigger();
    EXPECT_EQ(ran, (std::vector<UINT>{1, 2, 3, 4}));

    // The state is asked again when the command is chosen.
    ran.clear();
    // No menu opens and no idle pass runs between the two triggers, so the refusal of the second
    // comes from asking the update handler at the moment of the trigger.
    five->trigger();
    fiveEnabled = false;
    five->trigger();
    EXPECT_EQ(ran, std::vector<UINT>{5});

    // Attached anew: another target takes the commands.
    CCmdTarget other;
    std::vector<UINT> otherRan;
    other.OnCommand(2, [&] { otherRan.push_back(2); });
    // The action under test sits in Recent, two menus below the bar, so the new target has to
    // reach nested menus as well.
    orquil::widgets::AttachCommandTarget(&bar, &other);
    ran.clear();
    first->trigger();
    // The old target must get nothing: attaching anew replaces the earlier connection and does not
    // add a second one.
    EXPECT_TRUE(ran.empty());
    EXPECT_EQ(otherRan, std::vector<UINT>{2});
}

TEST_F(ActionCommands, ActionsOfADestroyedTargetDoNothing)
{
    QMenu menu;
    QAction* item = AddCommand(&menu, 7);
    // This local flag hides the fixture's vector of the same name for the rest of the test.
    bool ran = false;
    {
        CCmdTarget shortLived;
        shortLived.OnCommand(7, [&] { ran = true; });
        orquil::widgets::AttachCommandTarget(&menu, &shortLived);
    }
    // The target died at the closing brace while the menu lives on, so the attachment must clear
    // itself and leave no dangling pointer.
    EXPECT_EQ(orquil::widgets::GetAttachedCommandTarget(&menu), nullptr);
    item->trigger();
    Q_EMIT menu.aboutToShow();
    EXPECT_FALSE(ran);
    EXPECT_TRUE(item->isEnabled()) << "no target, no pass";
}

// Id 32 has no handler anywhere, so an action with that id turns disabled when a disabling pass
// reaches it. One such action is put on each kind of widget to show where the pass goes.
TEST_F(ActionCommands, TheIdlePassUpdatesTheVisibleBarsOfTheTargetOnly)
{
    frame.OnUpdateCommandUI(30, [](CCmdUI* ui) { ui->SetCheck(1); });
    frame.OnCommand(31, Count(31));

    QToolBar shown;
    QAction* checked = AddCommand(&shown, 30);
    QAction* handled = AddCommand(&shown, 31);
    QAction* orphan = AddCommand(&shown, 32);
    QToolBar hidden;
    QAction* hiddenOrphan = AddCommand(&hidden, 32);
    QMenu menu;
    QAction* menuOrphan = AddCommand(&menu, 32);
    CCmdTarget other;
    QToolBar othersBar;
    QAction* othersOrphan = AddCommand(&othersBar, 32);
    // The element type is spelled out because the list mixes QToolBar and QMenu pointers, from
    // which no common type can be deduced.
    for (QWidget* widget : std::initializer_list<QWidget*>{&shown, &hidden, &menu})
        orquil::widgets::AttachCommandTarget(widget, &frame);
    orquil::widgets::AttachCommandTarget(&othersBar, &other);
    shown.show();
    othersBar.show();

    orquil::widgets::UpdateAttachedBars(&frame);
    EXPECT_TRUE(checked->isChecked());
    EXPECT_TRUE(handled->isEnabled());
    EXPECT_FALSE(orphan->isEnabled());
    EXPECT_TRUE(hiddenOrphan->isEnabled()) << "a hidden bar waits until it shows";
    EXPECT_TRUE(menuOrphan->isEnabled()) << "menus update when they open";
    EXPECT_TRUE(othersOrphan->isEnabled()) << "another target's bar";

    // A new bar is needed here, as the orphan on the first bar is already disabled and could not
    // show that a pass left its state alone.
    QToolBar fresh;
    QAction* freshOrphan = AddCommand(&fresh, 32);
    orquil::widgets::AttachCommandTarget(&fresh, &frame);
    fresh.show();
    // FALSE turns off the disabling of commands without a handler.
    orquil::widgets::UpdateAttachedBars(&frame, FALSE);
    EXPECT_TRUE(freshOrphan->isEnabled()) << "without disabling, a command with no handler keeps its state";
}

} // namespace
