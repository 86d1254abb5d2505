// The zoom-to dialog: the range of percentages it takes, the choice that typing makes, the
// length of the text, and what the frame does with the answer.

#include "viewer/CZoomToDlg.h"

#include "platform/window/PromptService.h"
#include "tests/support/TestApplication.h"
#include "tests/support/TestSupport.h"
#include "ui/dialogs/DialogServices.h"
#include "ui/dialogs/HelpPages.h"

#include <gtest/gtest.h>

#include <QCheckBox>
#include <QComboBox>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QTest>

namespace orquil::test {
namespace {

// Drives CZoomToDlg without a modal loop: a test sets the members, lets OnInitDialog carry them
// into the controls, edits those, and reads the members back after OnOK, whose answer tells
// whether the input was taken. Messages go to a scripted prompt service, so a refusal can be read
// instead of waiting for a user. The help test swaps the help folder and the shell opener, which
// are set outside the dialog, and clears both at its end.
TEST(ViewerZoomToTest, PercentagesOutsideTheRangeKeepTheDialogOpen)
{
    EnsureApplication();
    struct Case {
        const char* text;
        bool taken;
        // The combo index a range refusal leaves behind. With -1 no message is expected, because
        // the text was taken or was refused for its length.
        int selection;
    };
    // Both limits and their outer neighbours are tried. "abc" ends like "0", at the lower limit,
    // and index 22 is the last of the 23 entries.
    const Case cases[] = {{"0", false, 0},     {"10001", false, 22}, {"1", true, -1},
                          {"10000", true, -1}, {"abc", false, 0},    {"123456", false, -1}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        orquil::window::CScriptedPromptService prompts;
        // Declared after prompts, so it is destroyed first, while the service it points to still
        // exists.
        orquil::window::CScopedPromptService installed(&prompts);
        prompts.QueueAnswer(IDOK);
        CZoomToDlg dialog;
        dialog.m_strZoom = QStringLiteral("100");
        dialog.OnInitDialog();
        dialog.ZoomCombo()->setEditText(QString::fromLatin1(c.text));
        EXPECT_EQ(dialog.OnOK(), c.taken);
        if (c.taken) {
            EXPECT_EQ(dialog.m_strZoom, QString::fromLatin1(c.text));
            EXPECT_EQ(dialog.m_nZoomMode, CZoomToDlg::kPercentMode);
            EXPECT_TRUE(prompts.Questions().empty());
        } else if (c.selection >= 0) {
            // An assertion, since the next line reads the first question.
            ASSERT_EQ(prompts.Questions().size(), 1u) << "the range is reported";
            EXPECT_EQ(prompts.Questions()[0].text, u"Enter a zoom between 1 and 10000 percent.");
            EXPECT_EQ(dialog.ZoomCombo()->currentIndex(), c.selection);
            EXPECT_EQ(dialog.ZoomCombo()->currentText(),
                      c.selection == 0 ? QStringLiteral("1") : QStringLiteral("10000"));
        } else {
            EXPECT_TRUE(prompts.Questions().empty()) << "six characters are refused before the range";
        }
    }
}

TEST(ViewerZoomToTest, TypingChoosesThePercentageAndTheModesComeBack)
{
    EnsureApplication();
    CZoomToDlg dialog;
    dialog.m_strZoom = QStringLiteral("50");
    dialog.m_nZoomMode = 1;
    dialog.OnInitDialog();
    EXPECT_TRUE(dialog.ModeButton(CZoomToDlg::kFitWidthButton)->isChecked());
    EXPECT_EQ(dialog.ZoomCombo()->count(), 23);
    // Real key events reach the line edit as a user's typing does, unlike the setEditText call of
    // the range test.
    QTest::keyClicks(dialog.ZoomCombo()->lineEdit(), "7");
    EXPECT_TRUE(dialog.ModeButton(CZoomToDlg::kPercentButton)->isChecked());
    EXPECT_FALSE(dialog.ModeButton(CZoomToDlg::kFitWidthButton)->isChecked());

    // Set after the typing, which would otherwise move the choice back to the percentage.
    dialog.ModeButton(CZoomToDlg::kFitHeightButton)->setChecked(true);
    dialog.KeepZoomCheck()->setChecked(true);
    ASSERT_TRUE(dialog.OnOK());
    EXPECT_EQ(dialog.m_nZoomMode, 2);
    EXPECT_EQ(dialog.m_bKeepZoom, TRUE);
    EXPECT_DOUBLE_EQ(CZoomToDlg::ParseZoom(QStringLiteral("150%")), 150.0);
    // Empty text parses to 0, which lies below the lowest accepted zoom of 1.
    EXPECT_DOUBLE_EQ(CZoomToDlg::ParseZoom(QStringLiteral("")), 0.0);
}

TEST(ViewerZoomToTest, HelpOpensTheZoomTopicAndKeepsTheDialog)
{
    EnsureApplication();
    ScopedTempDir folder;
    WriteFile(folder.path() / "11300.html", "<p>zoom</p>");
    orquil::dialogs::SetHelpFolder(folder.path());
    std::vector<std::u16string> opened;
    orquil::dialogs::SetShellOpenerForTest([&](HWND, std::u16string_view target) {
        opened.emplace_back(target);
        return TRUE;
    });
    CZoomToDlg dialog;
    dialog.OnInitDialog();
    dialog.show();
    QPushButton* help = nullptr;
    for (QPushButton* button : dialog.findChildren<QPushButton*>())
        if (button->property("controlId").toInt() == CZoomToDlg::kHelpId)
            help = button;
    ASSERT_NE(help, nullptr);
    help->click();
    ASSERT_EQ(opened.size(), 1u);
    EXPECT_TRUE(opened[0].ends_with(u"/11300.html"));
    EXPECT_TRUE(dialog.isVisible());
    // The opener holds a reference to the local vector, and the folder is temporary, so neither
    // may stay installed after this test.
    orquil::dialogs::SetShellOpenerForTest({});
    orquil::dialogs::SetHelpFolder({});
}

} // namespace
} // namespace orquil::test
