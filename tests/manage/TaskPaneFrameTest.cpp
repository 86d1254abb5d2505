// The task pane in the Manage frame: it shows the state of the focused pane from the states file,
// and a task runs the frame's command as the menu does.
#include "tests/manage/BrowserFrameTestSupport.h"

#include "platform/lang/LanguageBundle.h"
#include "ui/frame/CTasksPane.h"

#include <QTest>

namespace {

class TaskPaneFrameTest : public orquil::test::BrowserFrameFixture {
protected:
    static void SetUpTestSuite() { ASSERT_TRUE(orquil::lang::LoadBundle(ORQUIL_LANGUAGE_BUNDLE)); }
};

} // namespace

TEST_F(TaskPaneFrameTest, ATaskRunsTheFramesCommand)
{
    CBrowser* browser = OpenFrame();
    ASSERT_NE(browser, nullptr);
    CTaskPaneBar* bar = browser->GetTaskPaneBar();
    bar->show();
    bar->raise();
    orquil::test::ProcessEvents();
    // The list with nothing selected.
    bar->SetContext(39);
    CTasksPane& tasks = *bar->GetTasksPane();
    int group = -1;
    int task = -1;
    ASSERT_TRUE(tasks.FindTaskByCommand(CBrowser::GOTO_FOLDERSPANE, group, task)) << "the default states offer it";
    tasks.SetGroupExpanded(group, true);

    QDockWidget* folders = browser->GetPane(VIEW_FOLDERTREE);
    ASSERT_NE(folders, nullptr);
    folders->hide();
    QTest::mouseClick(tasks.widget(), Qt::LeftButton, {}, tasks.GetTaskRect(group, task).center());
    orquil::test::ProcessEvents();
    EXPECT_FALSE(folders->isHidden()) << "the task showed the folder pane as Go To does";
    CloseFrame(browser);
}
