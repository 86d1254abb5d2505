// The develop settings dialogs and the pending-changes boxes, offscreen, over the language
// bundle's templates; the preset question answered by a scripted prompt service.

#include "edit/develop/CDevelopSettingsDlg.h"
#include "edit/develop/DevelopPresets.h"

#include "platform/lang/LanguageBundle.h"
#include "platform/window/PromptService.h"
#include "tests/support/TestApplication.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QLineEdit>
#include <QTest>
#include <QTimer>

namespace {

using develop_ui::CDevelopCopySettingsDlg;
using develop_ui::CDevelopSaveSettingsDlg;

// Exposes OnCommand and OnOK through using-declarations and inherits the dialog's constructors, so
// the tests can drive the real handlers directly and read the resulting control states.
template <class Dialog> class Opened : public Dialog {
public:
    using Dialog::Dialog;
    using Dialog::OnCommand;
    using Dialog::OnOK;
    // Gives null when the id is missing or belongs to another kind of control. Callers dereference
    // the result at once, so ids passed here must name real check boxes.
    QCheckBox* Box(int id) const { return qobject_cast<QCheckBox*>(this->GetDlgItem(id)); }
    bool OkEnabled() const { return this->GetDlgItem(IDOK)->isEnabled(); }
    QComboBox* Names() const { return qobject_cast<QComboBox*>(this->GetDlgItem(27346)); }
    /// A click as the user makes it: the box toggles, then the dialog hears of it.
    void Click(int id)
    {
        // setChecked emits toggled but not clicked, so the command is sent by hand afterwards,
        // once the box already holds its new state.
        Box(id)->setChecked(!Box(id)->isChecked());
        OnCommand(id, 0);
    }
};

class DevelopSettingsDialogs : public ::testing::Test {
protected:
    // Runs before any fixture object is built. That order matters because the fixture holds a
    // QWidget, and Qt needs an application object before the first widget.
    static void SetUpTestSuite()
    {
        orquil::test::EnsureApplication();
        if (!orquil::lang::IsBundleLoaded())
            orquil::lang::LoadBundle(ORQUIL_LANGUAGE_BUNDLE);
    }
    void SetUp() override
    {
        // The load may have failed, so each test checks again and is skipped rather than failed
        // when there are no templates to build dialogs from.
        if (!orquil::lang::IsBundleLoaded())
            GTEST_SKIP() << "the language bundle is not built";
    }
    QWidget parent;
    orquil::window::CScriptedPromptService prompts;
    // Declared after prompts because it takes its address; members are destroyed in reverse, so
    // the service outlives this scope.
    orquil::window::CScopedPromptService scopedPrompts{&prompts};
};

TEST_F(DevelopSettingsDialogs, AllBoxesClearedDisablesOkAndSelectAllLeavesRedEyeOut)
{
    Opened<CDevelopCopySettingsDlg> copy(&parent);
    Opened<CDevelopSaveSettingsDlg> save(&parent);
    DevelopGroupMask withRedEye;
    withRedEye.SetAll();
    copy.SetGroupMask(withRedEye);
    save.SetGroupMaskAndName(withRedEye, u"Mine");
    // SetAll went in, yet red eye reads back as 0 even before Create, so leaving it out does not
    // depend on the check boxes existing.
    EXPECT_EQ(copy.GetGroupMask().RedEye, 0);
    ASSERT_TRUE(copy.Create(&parent));
    ASSERT_TRUE(save.Create(&parent));
    EXPECT_FALSE(copy.Names()->isVisible() && copy.Names()->isVisibleTo(&copy));

    for (auto* dialog : {static_cast<Opened<CDevelopCopySettingsDlg>*>(&copy)}) {
        EXPECT_TRUE(dialog->OkEnabled());
        dialog->OnCommand(27347, 0); // select none
        EXPECT_FALSE(dialog->OkEnabled());
        dialog->OnCommand(27348, 0); // select all
        EXPECT_TRUE(dialog->OkEnabled());
        EXPECT_TRUE(dialog->Box(27362)->isChecked());
        EXPECT_EQ(dialog->GetGroupMask().RedEye, 0);
    }
    // The name "Mine" is already set, so only the cleared boxes can disable OK here, and ticking a
    // single one is enough to bring it back.
    save.OnCommand(27347, 0);
    EXPECT_FALSE(save.OkEnabled());
    save.Click(27343);
    EXPECT_TRUE(save.OkEnabled());
    save.OnCommand(27348, 0);
    EXPECT_EQ(save.GetGroupMask().RedEye, 0);
    EXPECT_TRUE(save.GetGroupMask().CloneHeal);
}

TEST_F(DevelopSettingsDialogs, ColourGroupsBringTheTreatmentAlong)
{
    Opened<CDevelopCopySettingsDlg> dialog(&parent);
    ASSERT_TRUE(dialog.Create(&parent));
    dialog.OnCommand(27347, 0);
    for (int box : {27334, 27355}) {
        SCOPED_TRACE(box);
        // Clears the treatment box 27354 left ticked by the previous round; without this the
        // second colour box would pass on the first one's effect.
        dialog.OnCommand(27347, 0);
        dialog.Click(box);
        EXPECT_TRUE(dialog.Box(27354)->isChecked());
        dialog.Click(box); // unchecking leaves the treatment as it is
        EXPECT_TRUE(dialog.Box(27354)->isChecked());
        // The clicked box is off again, so the treatment alone keeps the selection from being
        // empty.
        EXPECT_TRUE(dialog.OkEnabled());
    }
}

TEST_F(DevelopSettingsDialogs, SavingUnderAnExistingNameAsksFirst)
{
    CDevelopParams settings;
    DevelopGroupMask all;
    all.SetAll();
    // Stored in reverse name order, so finding Alpha before Zulu in the list below shows sorting
    // and not insertion order.
    for (const char16_t* name : {u"Zulu", u"Alpha"})
        ASSERT_TRUE(SaveDevelopPreset(DevelopPresetKind::Global, {}, name, settings, all));

    struct Case {
        const char16_t* name;
        std::vector<int> answers;
        bool asked;
        int result;
    };
    // For "Alpha" answered with IDCANCEL, one question is asked and the result stays 0, meaning
    // OnOK did not accept. "New" matches no stored preset, so it is accepted with no question.
    const Case cases[] = {
        {u"New", {}, false, IDOK},
        {u"Alpha", {IDCANCEL}, true, 0},
        {u"Alpha", {IDOK}, true, IDOK},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.name, c.name + std::char_traits<char16_t>::length(c.name)));
        // A fresh service for each case starts the question count at zero and keeps queued answers
        // from leaking into the next case.
        orquil::window::CScriptedPromptService casePrompts;
        orquil::window::CScopedPromptService scoped(&casePrompts);
        for (int answer : c.answers)
            casePrompts.QueueAnswer(answer);
        Opened<CDevelopSaveSettingsDlg> dialog(&parent);
        dialog.SetGroupMaskAndName(all, c.name);
        ASSERT_TRUE(dialog.Create(&parent));
        // The stored names are offered in name order, a new name after them.
        ASSERT_GE(dialog.Names()->count(), 2);
        EXPECT_EQ(dialog.Names()->itemText(0), QStringLiteral("Alpha"));
        EXPECT_EQ(dialog.Names()->itemText(1), QStringLiteral("Zulu"));
        // Sets a known starting value, so an IDOK read afterwards can only come from OnOK.
        dialog.setResult(0);
        dialog.OnOK();
        EXPECT_EQ(casePrompts.Questions().size(), c.asked ? 1u : 0u);
        EXPECT_EQ(dialog.result(), c.result);
        if (c.asked) {
            EXPECT_EQ(casePrompts.Questions()[0].text, orquil::lang::LoadString(26604));
        }
        DevelopGroupMask mask;
        std::u16string name;
        // The typed name must read back in the refused case too, not just after acceptance.
        dialog.GetGroupMaskAndName(mask, name);
        EXPECT_EQ(name, c.name);
    }
}

TEST_F(DevelopSettingsDialogs, EmptyNamesAndBackslashesKeepOkDisabled)
{
    Opened<CDevelopSaveSettingsDlg> dialog(&parent);
    ASSERT_TRUE(dialog.Create(&parent));
    EXPECT_FALSE(dialog.OkEnabled());
    QLineEdit* edit = dialog.Names()->lineEdit();
    ASSERT_TRUE(edit);
    EXPECT_EQ(edit->maxLength(), 100);
    // Sends real key events for three characters: a, one backslash and b.
    QTest::keyClicks(edit, "a\\b");
    EXPECT_FALSE(dialog.OkEnabled());
    dialog.setResult(0);
    // Calls the handler past the disabled button: OnOK has to refuse the name itself, leaving the
    // result at 0.
    dialog.OnOK();
    EXPECT_EQ(dialog.result(), 0);
    // Typing adds to the existing text, so the backslash must go first or the name would stay
    // invalid.
    edit->clear();
    QTest::keyClicks(edit, "Portrait");
    EXPECT_TRUE(dialog.OkEnabled());
}

/// Presses a key in the modal dialog that is about to run.
void PressWhenShown(Qt::Key key)
{
    // DoModal blocks its caller, so the key is queued beforehand and delivered once the dialog's
    // own event loop runs. With no active modal widget, no key is sent.
    QTimer::singleShot(0, [key] {
        if (QWidget* modal = QApplication::activeModalWidget())
            QTest::keyClick(modal, key);
    });
}

TEST_F(DevelopSettingsDialogs, EscapeInEitherBoxAnswersCancelAsThree)
{
    develop_ui::CPendingProcessModeChangesMessageBox modeBox(&parent, false);
    PressWhenShown(Qt::Key_Escape);
    EXPECT_EQ(modeBox.DoModal(), 3);
    // The dialog has closed by now, so isVisible would be false regardless; isVisibleTo asks
    // whether the check box was itself hidden, as the false argument requires.
    EXPECT_FALSE(modeBox.GetDlgItem(25728)->isVisibleTo(&modeBox));

    develop_ui::CPendingNonEncodableEditsMessageBox editsBox(&parent);
    PressWhenShown(Qt::Key_Escape);
    EXPECT_EQ(editsBox.DoModal(), 3);
}

TEST_F(DevelopSettingsDialogs, TheBoxesAnswerTheirButtonCodes)
{
    struct Case {
        int button;
        int answer;
    };
    // Answers do not follow id order: 27521 gives 1 but 27522 gives 0. Button 27522's 0 is
    // distinct from the 3 that 25727 shares with Escape.
    for (const Case& c : {Case{27521, 1}, Case{27522, 0}, Case{25726, 2}, Case{25727, 3}}) {
        SCOPED_TRACE(c.button);
        develop_ui::CPendingProcessModeChangesMessageBox box(&parent, true);
        // The box may be captured by reference because DoModal runs this callback while the box is
        // still in scope.
        QTimer::singleShot(0, [&box, c] {
            // Ticked before the button is pressed, since that press ends the dialog.
            if (auto* check = qobject_cast<QCheckBox*>(box.GetDlgItem(25728)))
                check->click();
            qobject_cast<QAbstractButton*>(box.GetDlgItem(c.button))->click();
        });
        EXPECT_EQ(box.DoModal(), c.answer);
        // The check box state stays readable after closing, whichever button was used, including
        // 25727.
        EXPECT_EQ(box.GetCheckBoxState(), 1);
    }
    for (const Case& c : {Case{25723, 1}, Case{25724, 2}, Case{25725, 3}}) {
        SCOPED_TRACE(c.button);
        develop_ui::CPendingNonEncodableEditsMessageBox box(&parent);
        QTimer::singleShot(0, [&box, c] { qobject_cast<QAbstractButton*>(box.GetDlgItem(c.button))->click(); });
        EXPECT_EQ(box.DoModal(), c.answer);
    }
}

TEST_F(DevelopSettingsDialogs, SettingsTravelOverTheClipboardWithTheirGroups)
{
    CDevelopParams settings;
    settings.Sharpening.Active = 1;
    settings.Sharpening.Amount = 61;
    settings.TuningBrushes.Active = 1;
    DevelopGroupMask copied;
    // Only these two groups are marked as copied, which is what the group checks after pasting
    // rely on.
    copied.Sharpening = 1;
    copied.TuningBrushes = 1;
    ASSERT_TRUE(CopyDevelopSettingsToClipboard(settings, copied));
    ASSERT_TRUE(HasDevelopSettingsOnClipboard());

    CDevelopParams pasted;
    DevelopGroupMask groups;
    ASSERT_TRUE(PasteDevelopSettings(pasted, groups));
    EXPECT_EQ(pasted.Sharpening.Amount, 61);
    EXPECT_EQ(groups.Sharpening, 1);
    // Crop was not in the copied mask, so it must not be reported as available to paste.
    EXPECT_EQ(groups.Crop, 0);

    // The brush lists do not count as a group the clipboard offers.
    DevelopGroupMask brushesOnly;
    brushesOnly.TuningBrushes = 1;
    // Brushes were copied above, yet asking for them alone gives false; the full mask below gives
    // true because it also covers sharpening.
    EXPECT_FALSE(ClipboardHasAnyGroup(brushesOnly));
    DevelopGroupMask all;
    all.SetAll();
    EXPECT_TRUE(ClipboardHasAnyGroup(all));
}

} // namespace
