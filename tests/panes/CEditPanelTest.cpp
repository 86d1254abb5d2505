// The edit panel pane: its minimum size measured once without moving the focus, the panel dialog
// filling the pane, the pane's fixed features, and the properties pane refusing it as a tab.

#include "panes/CEditPanel.h"

#include "ui/frame/CZELTabbedControlBar.h"
#include "properties/CPropertyBar2.h"

#include "tests/support/TestApplication.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QLineEdit>
#include <QMainWindow>
#include <QTest>

namespace orquil::test {
namespace {

// The size is found by making a panel dialog for the measurement, which could take the focus; the
// line edit has it beforehand so that a loss would show.
TEST(EditPanel, MeasuresItsMinimumSizeOnceAndLeavesTheFocusWhereItWas)
{
    EnsureApplication();
    QMainWindow frame;
    auto* edit = new QLineEdit(&frame);
    frame.setCentralWidget(edit);
    auto* pane = new CEditPanel(&frame);
    ASSERT_TRUE(pane->Create(&frame));
    frame.resize(800, 600);
    frame.show();
    QApplication::setActiveWindow(&frame);
    edit->setFocus();
    // Focus arrives through window events, so it is waited for; without it the later focus check
    // would prove nothing.
    ASSERT_TRUE(QTest::qWaitFor([&] { return edit->hasFocus(); }, 5000));

    // The count runs on across dialogs, so it is compared with its value just before the first
    // query.
    const int before = CEditPanelDlg::CreatedCount();
    const QSize first = pane->GetMinimumSize();
    EXPECT_EQ(CEditPanelDlg::CreatedCount(), before + 1);
    EXPECT_GE(first.width(), CEditPanelDlg::kTemplateWidth + 16);
    EXPECT_GE(first.height(), CEditPanelDlg::kTemplateHeight);
    EXPECT_TRUE(edit->hasFocus());
    // Later queries answer the kept size and make nothing.
    EXPECT_EQ(pane->GetMinimumSize(), first);
    EXPECT_EQ(pane->minimumSizeHint(), first);
    EXPECT_EQ(CEditPanelDlg::CreatedCount(), before + 1);
}

// The dialog is a child of the pane's widget, so its geometry is in that widget's coordinates and
// can be compared with rect() directly.
TEST(EditPanel, ThePanelFillsThePaneWhichHasNoCloseButton)
{
    EnsureApplication();
    QMainWindow frame;
    frame.setCentralWidget(new QWidget(&frame));
    auto* pane = new CEditPanel(&frame);
    ASSERT_TRUE(pane->Create(&frame));
    frame.resize(900, 700);
    frame.show();
    ASSERT_NE(pane->GetPanelDialog(), nullptr);
    EXPECT_EQ(pane->GetPanelDialog()->parentWidget(), pane->widget());
    EXPECT_FALSE(pane->GetPanelDialog()->isWindow());
    ASSERT_TRUE(QTest::qWaitFor([&] { return pane->GetPanelDialog()->isVisible(); }, 5000));
    EXPECT_EQ(pane->GetPanelDialog()->geometry(), pane->widget()->rect());
    pane->setFloating(true);
    pane->resize(400, 500);
    // Floating and resizing reach the dialog through layout events, so the new geometry is polled
    // for and not read at once.
    ASSERT_TRUE(QTest::qWaitFor([&] { return pane->GetPanelDialog()->geometry() == pane->widget()->rect(); }, 5000));
    EXPECT_FALSE(pane->features() & QDockWidget::DockWidgetClosable);
}

// The refusal must hold whichever way round the two panes are given, since either can be dropped
// on the other. An ordinary dock widget shows that the refusal is not general.
TEST(EditPanel, ThePropertiesPaneTakesEveryPaneAsATabButTheEditPanel)
{
    EnsureApplication();
    QMainWindow frame;
    auto* edit = new CEditPanel(&frame);
    auto* other = new QDockWidget(QStringLiteral("Other"), &frame);
    CPropertyBar2 properties(nullptr, nullptr);
    EXPECT_EQ(properties.CanAcceptBar(edit), FALSE);
    EXPECT_EQ(properties.CanAcceptBar(other), TRUE);
    EXPECT_FALSE(CZELTabbedControlBar::MayShareGroup(edit, &properties)) << "whichever of the two is dropped";
    EXPECT_FALSE(CZELTabbedControlBar::MayShareGroup(&properties, edit));
    EXPECT_TRUE(CZELTabbedControlBar::MayShareGroup(&properties, other));
}

} // namespace
} // namespace orquil::test
