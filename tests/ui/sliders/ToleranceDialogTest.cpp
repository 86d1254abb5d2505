// The clip tolerance dialog: its value stays within 0 and the maximum however it is typed.

#include "ui/sliders/CExposureLevelsToleranceDlg.h"

#include "SliderTestSupport_i39a.h"

#include <QDialogButtonBox>
#include <QDoubleSpinBox>
#include <QFocusEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>
#include <QTimer>

#include <gtest/gtest.h>

namespace {

/// Types a text into the dialog's edit and lets the edit lose the focus.
void TypeAndLeave(CExposureLevelsToleranceDlg& dialog, const QString& text)
{
    QLineEdit* edit = dialog.ValueBox()->findChild<QLineEdit*>();
    ASSERT_NE(edit, nullptr);
    edit->selectAll();
    QTest::keyClicks(dialog.ValueBox(), text);
    QFocusEvent leave(QEvent::FocusOut, Qt::TabFocusReason);
    QCoreApplication::sendEvent(dialog.ValueBox(), &leave);
}

TEST(ToleranceDialog, TheValueLeavingTheEditIsKeptBetweenZeroAndTheMaximum)
{
    orquil::test::sliders_i39a::SliderApp();
    ASSERT_TRUE(orquil::test::sliders_i39a::LoadEnglishBundle());
    CExposureLevelsToleranceDlg dialog;
    EXPECT_EQ(dialog.windowTitle().toStdString(), "Clip Tolerance");
    dialog.SetMaximum(10);
    dialog.SetValue(0.5);
    EXPECT_EQ(dialog.ValueBox()->text().toStdString(), "0.50");
    EXPECT_EQ(dialog.GetValue(), 0.5);

    struct Case {
        const char* typed;
        double kept;
    };
    const Case cases[] = {{"2.25", 2.25}, {"25", 10.0}, {"10", 10.0}, {"0", 0.0}, {"3.456", 3.46}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.typed);
        TypeAndLeave(dialog, QString::fromLatin1(c.typed));
        EXPECT_NEAR(dialog.GetValue(), c.kept, 1e-9);
    }

    // What the edit would keep, for texts no key press can make.
    EXPECT_EQ(CExposureLevelsToleranceDlg::CorrectedValue(QStringLiteral("-3"), 10), 0.0);
    EXPECT_EQ(CExposureLevelsToleranceDlg::CorrectedValue(QStringLiteral("abc"), 10), 0.0);
    EXPECT_EQ(CExposureLevelsToleranceDlg::CorrectedValue(QStringLiteral("nan"), 10), 0.0);
    EXPECT_EQ(CExposureLevelsToleranceDlg::CorrectedValue(QStringLiteral(" 7.5 "), 5), 5.0);
    EXPECT_EQ(CExposureLevelsToleranceDlg::CorrectedValue(QStringLiteral("0,5"), 10), 0.5) << "a decimal comma";

    // An arrow step is a hundredth, and never leaves 0 .. the maximum.
    dialog.SetValue(0.5);
    dialog.ValueBox()->stepBy(1);
    EXPECT_NEAR(dialog.GetValue(), 0.51, 1e-9);
    dialog.SetValue(0);
    dialog.ValueBox()->stepBy(-1);
    EXPECT_EQ(dialog.GetValue(), 0.0);

    // A smaller maximum brings the value shown within it.
    TypeAndLeave(dialog, QStringLiteral("8"));
    dialog.SetMaximum(4);
    EXPECT_EQ(dialog.GetValue(), 4.0);
}

TEST(ToleranceDialog, OkStraightAfterTypingTakesTheCorrectedValueAndCancelKeepsNone)
{
    orquil::test::sliders_i39a::SliderApp();
    CExposureLevelsToleranceDlg dialog;
    dialog.SetMaximum(10);
    dialog.SetValue(0.5);
    QTimer::singleShot(0, &dialog, [&dialog] {
        QLineEdit* edit = dialog.ValueBox()->findChild<QLineEdit*>();
        edit->selectAll();
        QTest::keyClicks(dialog.ValueBox(), QStringLiteral("1.5"));
        dialog.findChild<QDialogButtonBox*>()->button(QDialogButtonBox::Ok)->click();
    });
    EXPECT_EQ(dialog.exec(), QDialog::Accepted);
    EXPECT_EQ(dialog.GetValue(), 1.5);

    QTimer::singleShot(0, &dialog, [&dialog] { dialog.findChild<QDialogButtonBox*>()->button(QDialogButtonBox::Cancel)->click(); });
    EXPECT_EQ(dialog.exec(), QDialog::Rejected);
}

} // namespace
