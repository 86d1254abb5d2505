// The main program's about box as its Help > About command fills it: the hidden code opens the
// credits.
#include "app/ProgramStartUp.h"
#include "tests/support/ModalScript.h"
#include "tests/support/TestApplication.h"

#include "core/ui/DialogTemplates.h"
#include "platform/lang/LanguageBundle.h"
#include "ui/dialogs/AboutBox.h"

#include <QApplication>
#include <QDialog>
#include <QLineEdit>
#include <QTest>

#include <gtest/gtest.h>

#include <filesystem>

namespace {

// Runs the box without an event loop of its own: the bundle is loaded first, the parameters come
// from the program's own start-up class, and a double click on the product control has to bring
// the focus to the code box before the code is typed there.
TEST(ProgramAboutBox, TheCreditsCodeOpensTheCredits)
{
    orquil::test::EnsureApplication();
    // The bundle is looked up beside the program, not the test: /out/app gives
    // /out/lang/1033/OrquilVantor7.rcc.
    const std::filesystem::path bundle =
        std::filesystem::path(ORQUIL_PROGRAM).parent_path() / "lang" / "1033" / "OrquilVantor7.rcc";
    ASSERT_TRUE(orquil::lang::LoadBundle(bundle.string()));
    AboutBoxParams params = CProgramStartUp::AboutBoxParamsFor(nullptr);
    params.modeless = 1; // the program's box is modal; here the test drives it
    QDialog* dialog = ShowAboutBox(params);
    ASSERT_NE(dialog, nullptr);
    dialog->show();
    QApplication::setActiveWindow(dialog);
    orquil::test::ModalScript script;

    QTest::mouseDClick(orquil::ui::FindDialogControl(dialog, kAboutProductId), Qt::LeftButton);
    auto* codeBox = qobject_cast<QLineEdit*>(orquil::ui::FindDialogControl(dialog, kAboutCodeBoxId));
    ASSERT_NE(codeBox, nullptr);
    ASSERT_EQ(dialog->focusWidget(), codeBox);
    QTest::keyClicks(codeBox, QStringLiteral("wopf"));
    // Delivers events still queued by the typing before the count and the text are checked.
    QApplication::processEvents();
    EXPECT_EQ(script.Shown(), 1) << "the credits ran";
    EXPECT_TRUE(codeBox->text().isEmpty());

    dialog->reject();
    // Events queued by the closing run while the bundle is still loaded.
    QApplication::processEvents();
    orquil::lang::UnloadBundle();
}

} // namespace
