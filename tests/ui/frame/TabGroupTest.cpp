// Tab groups of panes: the border moves to the group from the second tab on, the tab that becomes
// current takes the focus, and the tab window switches and repaints.

#include "FrameTestApp.h"

#include "ui/frame/COrquilDockingControlBar.h"
#include "ui/frame/CZELTabbedControlBar.h"

#include <gtest/gtest.h>

#include <QLabel>
#include <QLineEdit>
#include <QMainWindow>
#include <QTest>

#include <memory>

namespace {

/// A pane that takes no pane named "Loner" as a tab.
class ChoosyPane : public COrquilDockingControlBar {
public:
    using COrquilDockingControlBar::COrquilDockingControlBar;
    // The object name is read at each call, so the refusal also holds for a pane that gets the
    // name after it was created, as the last test does with its loner.
    BOOL CanAcceptBar(const QDockWidget* bar) const override
    {
        return bar->objectName() == QLatin1String("Loner") ? FALSE : TRUE;
    }
};

// Two panes side by side in one window, not yet tabbed; each test joins them as it needs. Their
// content is a line edit because it can take the keyboard focus, which the focus test follows from
// pane to pane.
class TabGroupTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        orquil::test::FrameStyle(SchemeDark);
        m_window = std::make_unique<QMainWindow>();
        m_window->resize(500, 400);
        m_window->setCentralWidget(new QLabel(QStringLiteral("centre")));
        m_first = MakePane(QStringLiteral("First"), true);
        m_second = MakePane(QStringLiteral("Second"), true);
        m_window->show();
        QCoreApplication::processEvents();
    }

    // Without a window the pane has no content, which the focus test needs. The check is an EXPECT
    // because ASSERT macros can't be used in a function that returns a value.
    COrquilDockingControlBar* MakePane(const QString& title, bool withWindow)
    {
        auto* pane = new COrquilDockingControlBar(title, m_window.get());
        if (withWindow)
            pane->setWidget(new QLineEdit(title));
        EXPECT_TRUE(pane->Create(m_window.get()));
        return pane;
    }

    std::unique_ptr<QMainWindow> m_window;
    COrquilDockingControlBar* m_first = nullptr;
    COrquilDockingControlBar* m_second = nullptr;
};

TEST_F(TabGroupTest, TheBorderBelongsToTheGroupFromTheSecondTab)
{
    CZELTabbedControlBar* groups = CZELTabbedControlBar::Of(m_window.get());
    ASSERT_NE(groups, nullptr);
    // Attaching again gives the object that already serves the window, so there is one set of
    // groups for it.
    EXPECT_EQ(CZELTabbedControlBar::AttachTo(m_window.get()), groups);
    // A pane on its own counts as a group of one, which has no border; the pane draws its own, as
    // the property below says.
    EXPECT_EQ(groups->GetTabCount(m_first), 1);
    EXPECT_FALSE(groups->HasBorder(m_first));
    EXPECT_FALSE(m_first->IsInTabGroupOfTwoOrMore());
    EXPECT_TRUE(m_first->property("ownClientBorder").toBool());

    // The second tab moves the border: HasBorder turns true for both panes while ownClientBorder
    // turns false, so two borders aren't drawn at once.
    ASSERT_EQ(groups->AddTab(m_first, m_second), TRUE);
    EXPECT_EQ(groups->GetTabCount(m_first), 2);
    EXPECT_TRUE(groups->HasBorder(m_first));
    EXPECT_TRUE(groups->HasBorder(m_second));
    EXPECT_TRUE(m_first->IsInTabGroupOfTwoOrMore());
    EXPECT_FALSE(m_first->property("ownClientBorder").toBool());
    // One border either way: the group's.
    EXPECT_EQ(m_first->contentsMargins(), QMargins(1, 0, 1, 1));

    // Adding a pane to itself and adding null are both refused with FALSE.
    EXPECT_EQ(groups->AddTab(m_first, m_first), FALSE);
    EXPECT_EQ(groups->AddTab(m_first, nullptr), FALSE);
    EXPECT_EQ(CZELTabbedControlBar::MinimumSize(), QSize(100, 100));
}

TEST_F(TabGroupTest, TheCurrentTabTakesTheFocusUnlessItHasNoWindow)
{
    CZELTabbedControlBar* groups = CZELTabbedControlBar::Of(m_window.get());
    ASSERT_TRUE(groups->AddTab(m_first, m_second));
    m_window->activateWindow();
    // Qt reports a focus widget just while a window of the application is active, so the test
    // waits for that before it looks.
    ASSERT_TRUE(QTest::qWaitForWindowActive(m_window.get()));
    m_first->widget()->setFocus();
    QCoreApplication::processEvents();
    ASSERT_EQ(QApplication::focusWidget(), m_first->widget());

    // The signal is sent by hand in place of a click on the tab. Events are processed before the
    // check, so a focus change waiting in the queue is counted too.
    Q_EMIT m_window->tabifiedDockWidgetActivated(m_second);
    QCoreApplication::processEvents();
    EXPECT_EQ(QApplication::focusWidget(), m_second->widget());

    COrquilDockingControlBar* empty = MakePane(QStringLiteral("Empty"), false);
    // With no window to give the focus to, the call answers 0 and the focus stays in the second
    // pane.
    EXPECT_EQ(groups->OnChangingActiveTab(empty), 0);
    QCoreApplication::processEvents();
    EXPECT_EQ(QApplication::focusWidget(), m_second->widget());
}

TEST(TabWindowTest, ActivatingATabAnswersOne)
{
    orquil::test::FrameStyle(SchemeDark);
    CZELTabWnd tabs;
    tabs.addTab(new QLabel(QStringLiteral("a")), QStringLiteral("A"));
    tabs.addTab(new QLabel(QStringLiteral("b")), QStringLiteral("B"));
    // The answer equals the index asked for here, so the next line checks separately that the tab
    // really changed.
    EXPECT_EQ(tabs.SetActiveTab(1), 1);
    EXPECT_EQ(tabs.currentIndex(), 1);
}

TEST_F(TabGroupTest, APaneThatRefusesAnotherNeverSharesItsGroup)
{
    CZELTabbedControlBar* groups = CZELTabbedControlBar::Of(m_window.get());
    ASSERT_NE(groups, nullptr);
    auto* choosy = new ChoosyPane(QStringLiteral("Choosy"), m_window.get());
    choosy->setWidget(new QLineEdit);
    ASSERT_TRUE(choosy->Create(m_window.get()));
    // The loner is an ordinary pane until the next line gives it the object name that ChoosyPane
    // looks for.
    COrquilDockingControlBar* loner = MakePane(QStringLiteral("Loner"), true);
    loner->setObjectName(QStringLiteral("Loner"));
    QCoreApplication::processEvents();

    EXPECT_EQ(groups->AddTab(choosy, loner), FALSE);
    EXPECT_EQ(groups->AddTab(loner, choosy), FALSE) << "nor the other way round";
    ASSERT_EQ(groups->AddTab(m_first, choosy), TRUE);
    // The call names the first pane, which itself has no objection. The refusal comes from another
    // member, so the whole group has to be asked.
    EXPECT_EQ(groups->AddTab(m_first, loner), FALSE) << "a group holding the choosy pane refuses it too";
    EXPECT_EQ(groups->GetTabCount(loner), 1);
    ASSERT_EQ(groups->AddTab(m_first, m_second), TRUE);
    EXPECT_EQ(groups->GetTabCount(m_first), 3);

    // Dropped there all the same (as a drag does): it leaves the group again, docked where it was
    // dropped, and the group keeps its panes.
    const Qt::DockWidgetArea area = m_window->dockWidgetArea(m_first);
    // Qt's own call goes past AddTab and its refusal, so the loner really is in the group for a
    // moment.
    m_window->tabifyDockWidget(m_first, loner);
    // The pane is taken out again later, from the event loop, hence a wait of up to five seconds
    // instead of a direct check.
    ASSERT_TRUE(QTest::qWaitFor([&] { return groups->GetTabCount(loner) == 1; }, 5000));
    EXPECT_EQ(m_window->dockWidgetArea(loner), area);
    EXPECT_FALSE(loner->isFloating());
    EXPECT_TRUE(loner->isVisible());
    EXPECT_EQ(groups->GetTabCount(m_first), 3);
}

} // namespace
