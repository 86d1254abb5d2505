// The frames' bars under the program's visual style: the style fills the scheme-coloured bars with
// the colour they name and draws the status bar's progress panes. With ORQUIL_FRAME_SHOW_SECONDS
// set, the dark frame stays on screen that long (for a look at it on a real display).
#include "BarsTestApp.h"

#include "platform/widgets/CWnd.h"
#include "ui/ColorSchemes.h"
#include "ui/bars/CModeBar.h"
#include "ui/bars/COrquilMenuBar.h"
#include "ui/bars/COrquilStatusBar.h"
#include "ui/bars/COrquilToolBar.h"
#include "ui/bars/MenuPruning.h"
#include "ui/frame/COrquilDockingControlBar.h"
#include "ui/frame/COrquilVisualStyle.h"
#include "ui/frame/CTasksPane.h"

#include <QElapsedTimer>
#include <QMainWindow>
#include <QStyleFactory>

#include <cstdlib>

using orquil::test::BarsTest;

namespace joined_frame_test {

QColor ToQColor(COLORREF c)
{
    return QColor(GetRValue(c), GetGValue(c), GetBValue(c));
}

/// A browser-like frame: menu and mode bar, one tool bar, a status bar with a progress pane.
struct DarkFrame {
    DarkFrame()
    {
        window.resize(1000, 420);
        menuBar = new COrquilMenuAndModeBar;
        menuBar->Create(&window, nullptr, nullptr, kBrowserMenuMode);
        window.setMenuBar(menuBar);
        menuBar->LoadDefaultMenu(128);

        toolBar = new COrquilToolBar(&window);
        toolBar->setWindowTitle(QStringLiteral("Standard"));
        window.addToolBar(toolBar);
        for (const auto& [command, text] : {std::pair{2102, "Open"}, {2106, "Print"}, {2112, "Manage"}})
            toolBar->AddButton(command)->setText(QString::fromLatin1(text));

        statusBar = new COrquilStatusBar(&window);
        statusBar->Create(&window);
        window.setStatusBar(statusBar);
        const UINT panes[] = {0, COrquilStatusBar::kTaskPane, COrquilStatusBar::kIconsPane};
        statusBar->SetIndicators(panes, 3);
        statusBar->SetPaneInfo(0, 0, SBPS_STRETCH, 100);
        statusBar->SetPaneWidth(1, 200);
        statusBar->SetPaneText(0, QStringLiteral("Ready"));
        statusBar->EnablePaneProgressBar(1, 100, RGB(200, 10, 20));
        statusBar->SetPaneProgress(1, 50);

        auto* client = new QWidget;
        client->setAutoFillBackground(true);
        window.setCentralWidget(client);
    }

    QMainWindow window;
    COrquilMenuAndModeBar* menuBar = nullptr;
    COrquilToolBar* toolBar = nullptr;
    COrquilStatusBar* statusBar = nullptr;
};

class JoinedFrameTest : public BarsTest {
protected:
    void SetUp() override
    {
        BarsTest::SetUp();
        m_previousStyle = QApplication::style()->name();
        SetColorScheme(SchemeDark);
        m_style = COrquilVisualStyle::Install();
    }
    void TearDown() override
    {
        QApplication::setStyle(QStyleFactory::create(m_previousStyle));
        BarsTest::TearDown();
    }

    QString m_previousStyle;
    COrquilVisualStyle* m_style = nullptr;
};

} // namespace joined_frame_test

using namespace joined_frame_test;

TEST_F(JoinedFrameTest, StyleFillsSchemeBarsAndDrawsProgress)
{
    ASSERT_EQ(COrquilVisualStyle::Active(), m_style);
    DarkFrame frame;
    frame.window.show();
    QCoreApplication::processEvents();

    // The menu bar names its scheme colour and the style paints its empty area with it.
    const auto* schemeBar = dynamic_cast<const ISchemeBackgroundBar*>(frame.menuBar);
    ASSERT_NE(schemeBar, nullptr);
    ASSERT_TRUE(schemeBar->HasSchemeBackground());
    const COLORREF menuColour = schemeBar->GetBarSchemeColor();
    ASSERT_NE(menuColour, kNoSchemeColor);
    const QImage menu = frame.menuBar->grab().toImage();
    const int emptyX = frame.menuBar->GetModeBar()->geometry().left() - 4;
    EXPECT_EQ(menu.pixelColor(emptyX, 2).rgb(), ToQColor(menuColour).rgb());

    // The tool bars answer the style through the same interface.
    EXPECT_NE(dynamic_cast<const ISchemeBackgroundBar*>(frame.toolBar), nullptr);

    // The progress pane: half filled through the style, the rest the bar's own background.
    const QRect pane = frame.statusBar->GetItemRect(1);
    const QImage status = frame.statusBar->grab().toImage();
    const int y = pane.center().y();
    EXPECT_EQ(status.pixelColor(pane.left() + pane.width() / 4, y).rgb(), QColor(200, 10, 20).rgb());
    EXPECT_NE(status.pixelColor(pane.right() - 6, y).rgb(), QColor(200, 10, 20).rgb());
}

TEST_F(JoinedFrameTest, DarkFrameOnScreen)
{
    const char* seconds = std::getenv("ORQUIL_FRAME_SHOW_SECONDS");
    if (!seconds)
        GTEST_SKIP() << "no display wanted";
    DarkFrame frame;
    auto* pane = new COrquilDockingControlBar(QStringLiteral("Navigator"), &frame.window);
    auto* tasks = new CTasksPane;
    const int group = tasks->AddGroup(QStringLiteral("Manage"));
    tasks->AddTask(group, QStringLiteral("Rename"), 1);
    tasks->AddSeparator(group);
    tasks->AddTask(group, QStringLiteral("Move to folder"), 2);
    pane->setWidget(tasks);
    pane->Create(&frame.window, Qt::LeftDockWidgetArea);
    frame.window.move(10, 10);
    frame.window.show();
    pane->setFloating(true);
    pane->SetFading(FALSE);
    pane->resize(220, 200);
    pane->move(1030, 60);
    pane->show();
    QElapsedTimer shown;
    shown.start();
    while (shown.elapsed() < std::atoi(seconds) * 1000)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 50);
}
