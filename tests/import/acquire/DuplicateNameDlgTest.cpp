/*
 * Drives the modal duplicate-name dialog from inside its own event loop and checks what
 * AskDuplicateName returns. Since that call blocks, WhenShown has to queue the clicks first, and
 * the warning before a replace is answered by a scripted prompt service. The one test walks
 * through a refused Replace followed by Skip, a confirmed Replace, and Cancel.
 */
#include "AcquireTestSupport.h"

#include "import/acquire/AcquireNaming.h"
#include "platform/window/PromptService.h"

#include <QApplication>
#include <QDialog>
#include <QDialogButtonBox>
#include <QPushButton>
#include <QRadioButton>
#include <QTimer>
#include <gtest/gtest.h>

#include <functional>

using namespace orquil::acquire;

namespace {

/// Runs steps on the dialog once it is up (the dialog's own loop runs them).
void WhenShown(std::function<void(QDialog&)> steps)
{
    QTimer::singleShot(0, [steps] {
        for (QWidget* widget : QApplication::topLevelWidgets())
            if (auto* dialog = qobject_cast<QDialog*>(widget);
                dialog && dialog->objectName() == QStringLiteral("AcquireDuplicateNameDlg") && dialog->isVisible()) {
                // Returning straight after the steps ends the retries, so the steps run once per
                // WhenShown call.
                steps(*dialog);
                return;
            }
        WhenShown(steps); // not up yet
    });
}

// click() runs the button's handlers before it returns, so the caller can check the dialog on the
// next line.
void Press(QDialog& dialog, QDialogButtonBox::StandardButton which)
{
    dialog.findChild<QDialogButtonBox*>()->button(which)->click();
}

TEST(DuplicateNameDialog, ReplaceIsConfirmedAndCancelAsksAgainLater)
{
    acquire_test::LoadStrings();
    orquil::test::EnsureApplication();
    orquil::window::CScriptedPromptService prompts;
    orquil::window::IPromptService* previous = orquil::window::SetPromptService(&prompts);
    prompts.QueueAnswer(IDNO);
    WhenShown([](QDialog& dialog) {
        dialog.findChild<QRadioButton*>(QStringLiteral("c3410_2"))->setChecked(true);
        Press(dialog, QDialogButtonBox::Ok); // refused by the warning: the dialog stays
        EXPECT_TRUE(dialog.isVisible());
        dialog.findChild<QRadioButton*>(QStringLiteral("c3410_1"))->setChecked(true);
        Press(dialog, QDialogButtonBox::Ok);
    });
    EXPECT_EQ(AskDuplicateName(nullptr), kDuplicateSkip);
    // Only Replace brought up the warning; choosing Skip added no second question.
    EXPECT_EQ(prompts.Questions().size(), 1u);

    prompts.QueueAnswer(IDYES);
    WhenShown([](QDialog& dialog) {
        dialog.findChild<QRadioButton*>(QStringLiteral("c3410_2"))->setChecked(true);
        Press(dialog, QDialogButtonBox::Ok);
    });
    EXPECT_EQ(AskDuplicateName(nullptr), kDuplicateReplace);

    WhenShown([](QDialog& dialog) { Press(dialog, QDialogButtonBox::Cancel); });
    EXPECT_EQ(AskDuplicateName(nullptr), kDuplicateAsk);
    // prompts is a local of this test, so the earlier service has to be back before it goes.
    orquil::window::SetPromptService(previous);
}

} // namespace
