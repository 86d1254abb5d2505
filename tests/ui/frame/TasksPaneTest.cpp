// The tasks pane's lookups and removals: the first task of a command, its removal, the collapsed
// state of a group, and clearing the pane.
#include "ui/frame/CTasksPane.h"

#include "tests/support/TestApplication.h"

#include <gtest/gtest.h>

// Builds two groups that both hold the command 1576, then looks tasks up, removes them and reads
// the groups' state, all on the same pane. The steps build on each other: the indexes and counts
// near the end depend on the removals before them.
TEST(TasksPaneTest, TasksAreFoundInOrderRemovedOneByOneAndGroupsTellTheirState)
{
    orquil::test::EnsureApplication();
    CTasksPane pane;
    const int first = pane.AddGroup(QStringLiteral("First"));
    // The separator takes up index 0 of its group, so "Copy" is task 1 and "Private" task 2.
    pane.AddSeparator(first);
    pane.AddTask(first, QStringLiteral("Copy"), 2104);
    pane.AddTask(first, QStringLiteral("Private"), 1576);
    const int second = pane.AddGroup(QStringLiteral("Second"));
    pane.AddTask(second, QStringLiteral("Private again"), 1576);
    pane.SetGroupExpanded(second, false);

    struct Case {
        UINT command;
        bool found;
        int group;
        int task;
    };
    // 1576 stands in both groups and the first one wins. A search without a result leaves both
    // indexes at -1.
    const Case cases[] = {{2104, true, first, 1}, {1576, true, first, 2}, {0, false, -1, -1}, {9999, false, -1, -1}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.command);
        int group = -1;
        int task = -1;
        EXPECT_EQ(pane.FindTaskByCommand(c.command, group, task), c.found) << "a separator runs no command";
        EXPECT_EQ(group, c.group);
        EXPECT_EQ(task, c.task);
    }

    // Each removal takes the first task of the command that is left.
    int group = -1;
    int task = -1;
    ASSERT_TRUE(pane.FindTaskByCommand(1576, group, task));
    EXPECT_TRUE(pane.RemoveTask(group, task));
    ASSERT_TRUE(pane.FindTaskByCommand(1576, group, task));
    // With the first group's task gone, the same search moves on to the second group.
    EXPECT_EQ(group, second);
    EXPECT_EQ(pane.GetTaskText(group, task), QStringLiteral("Private again"));
    EXPECT_TRUE(pane.RemoveTask(group, task));
    EXPECT_FALSE(pane.FindTaskByCommand(1576, group, task));
    EXPECT_FALSE(pane.RemoveTask(second, 0)) << "no task left there";
    // A group index that doesn't exist is refused like a missing task.
    EXPECT_FALSE(pane.RemoveTask(7, 0));
    // The separator and "Copy" are left, and "Copy" keeps index 1 because the task removed stood
    // after it.
    EXPECT_EQ(pane.GetTaskCount(first), 2);
    EXPECT_EQ(pane.GetTaskCommand(first, 1), 2104u);

    EXPECT_FALSE(pane.IsGroupCollapsed(first));
    EXPECT_TRUE(pane.IsGroupCollapsed(second));
    EXPECT_FALSE(pane.IsGroupCollapsed(5)) << "an unknown group";
    EXPECT_EQ(pane.GetGroupCaption(second), QStringLiteral("Second"));

    pane.RemoveAllGroups();
    EXPECT_EQ(pane.GetGroupCount(), 0);
    EXPECT_FALSE(pane.FindTaskByCommand(2104, group, task));
}
