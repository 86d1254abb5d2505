// Message boxes with a "do not show again" check box: the stored choice, the beep, the lock on
// Cancel and the hidden check box.

#include "DialogTestSupport.h"

#include "ui/dialogs/CNoShowMessageBox.h"
#include "ui/dialogs/DialogServices.h"

#include "core/ui/DialogTemplates.h"
#include "platform/base/WinError.h"
#include "platform/registry/Registry.h"
#include "platform/window/PromptService.h"

#include <gtest/gtest.h>

#include <QCheckBox>
#include <QLabel>
#include <QPushButton>

using namespace orquil::test;
using orquil::ui::FindDialogControl;

namespace {

// The path must match what the boxes write to: its last two parts are the profile name given in
// SetUp and the section name the tests pass, so changing either of those means changing this too.
constexpr const char16_t* kKey = u"Software\\ZEL Systems\\OrquilVantor.sip\\Warnings";

class NoShowBoxTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        DialogsApp();
        ASSERT_TRUE(LoadEnglishBundle());
        orquil::dialogs::SetApplicationProfileName(u"OrquilVantor.sip");
        // The hook holds a pointer to this fixture, so TearDown has to clear it; a beep after that
        // would count into a destroyed object.
        orquil::dialogs::SetBeepHookForTest([this] { ++beeps; });
    }
    void TearDown() override
    {
        orquil::dialogs::SetBeepHookForTest({});
        orquil::lang::UnloadBundle();
    }

    // The stored value and its type; type 0 when there is none.
    static std::pair<DWORD, DWORD> Stored(const char16_t* entry)
    {
        // A missing key and a missing entry both come back as {0, 0}, so a stored 0 is told apart
        // from no value only by its type, REG_DWORD.
        HKEY key = nullptr;
        if (RegOpenKeyExW(HKEY_CURRENT_USER, kKey, 0, KEY_READ, &key) != ERROR_SUCCESS)
            return {0, 0};
        // The size goes in as the four bytes of the buffer. A longer value makes the query fail
        // and so also reads as {0, 0}.
        DWORD type = 0, value = 0, size = sizeof value;
        const LONG result = RegQueryValueExW(key, entry, nullptr, &type, reinterpret_cast<BYTE*>(&value), &size);
        RegCloseKey(key);
        return result == ERROR_SUCCESS ? std::pair{value, type} : std::pair<DWORD, DWORD>{0, 0};
    }

    // A failed assertion here returns from this helper only; the calling action goes on with its
    // next step. click() toggles the box as a user would, so calling it twice restores the first
    // state.
    static void ClickCheckBox(QDialog* dialog, int id)
    {
        auto* check = qobject_cast<QCheckBox*>(FindDialogControl(dialog, id));
        ASSERT_NE(check, nullptr);
        check->click();
    }

    int beeps = 0;
};

// One script serves all three boxes and its count runs on: a box that should stay silent but shows
// would be closed with Escape and still raise Shown().
TEST_F(NoShowBoxTest, TickingStoresTheChoiceAndSilencesLaterCallsUntilUnticked)
{
    ModalScript script;
    std::u16string shownText;
    script.Then([&](QDialog* dialog) {
        shownText = orquil::dialogs::FromQString(
            orquil::dialogs::ControlText(FindDialogControl(dialog, CNoShowMessageBox::kMessageId)));
        EXPECT_EQ(dialog->windowTitle(), QStringLiteral("Careful"));
        auto* icon = qobject_cast<QLabel*>(FindDialogControl(dialog, CNoShowMessageBox::kIconId));
        ASSERT_NE(icon, nullptr);
        EXPECT_FALSE(icon->pixmap().isNull());
        ClickCheckBox(dialog, CNoShowMessageBox::kCheckBoxId);
        qobject_cast<QPushButton*>(FindDialogControl(dialog, IDOK))->click();
    });

    CNoShowMessageBox first(nullptr, u"Rotating loses quality.", u"Careful", u"Warnings", u"Rotate", 32515);
    first.ShowUnlessSuppressed();
    EXPECT_EQ(script.Shown(), 1);
    EXPECT_EQ(beeps, 1);
    EXPECT_EQ(shownText, u"Rotating loses quality.");
    EXPECT_TRUE(first.IsDontShowChecked());
    EXPECT_EQ(Stored(u"Rotate"), (std::pair<DWORD, DWORD>{1, REG_DWORD}));

    CNoShowMessageBox second(nullptr, u"Rotating loses quality.", u"Careful", u"Warnings", u"Rotate", 32515);
    // No action is queued for this call. Both counters staying at 1 shows that the stored 1
    // stopped the beep as well as the dialog.
    second.ShowUnlessSuppressed();
    EXPECT_EQ(script.Shown(), 1);
    EXPECT_EQ(beeps, 1);

    // Unticking (through the box itself) stores 0 again, so the next call shows it.
    orquil::dialogs::WriteProfileInt(u"Warnings", u"Rotate", 0);
    script.Then([&](QDialog* dialog) {
        ClickCheckBox(dialog, CNoShowMessageBox::kCheckBoxId);
        ClickCheckBox(dialog, CNoShowMessageBox::kCheckBoxId);
        dialog->done(IDOK);
    });
    // A new object is needed to see that the choice is read from the registry and not remembered
    // by an earlier box.
    CNoShowMessageBox third(nullptr, u"Rotating loses quality.", u"Careful", u"Warnings", u"Rotate", 32515);
    third.ShowUnlessSuppressed();
    EXPECT_EQ(script.Shown(), 2);
    EXPECT_FALSE(third.IsDontShowChecked());
    EXPECT_EQ(Stored(u"Rotate"), (std::pair<DWORD, DWORD>{0, REG_DWORD}));
}

TEST_F(NoShowBoxTest, AValueOfAnotherTypeCountsAsNotStored)
{
    HKEY key = nullptr;
    ASSERT_EQ(RegCreateKeyExW(HKEY_CURRENT_USER, kKey, 0, nullptr, 0, KEY_WRITE, nullptr, &key, nullptr),
              ERROR_SUCCESS);
    // With its terminator the text takes 2 x 2 = 4 bytes, the size of a DWORD. A reader checking
    // only the size would take it for a nonzero number and keep the box silent; only the type
    // gives it away.
    const char16_t text[] = u"1";
    RegSetValueExW(key, u"Odd", 0, REG_SZ, reinterpret_cast<const BYTE*>(text), sizeof text);
    RegCloseKey(key);

    ModalScript script;
    CNoShowMessageBox box(nullptr, u"Text", u"Title", u"Warnings", u"Odd", 32516);
    box.ShowUnlessSuppressed();
    EXPECT_EQ(script.Shown(), 1);
    EXPECT_EQ(beeps, 1);
}

// This constructor gets no section or entry, so a tick lives only in the object. The second round
// shows and beeps again although the first one was ticked.
TEST_F(NoShowBoxTest, WithoutProfileStorageTheBoxAlwaysShowsAndStoresNothing)
{
    ModalScript script;
    for (int round = 0; round < 2; ++round) {
        script.Then([](QDialog* dialog) {
            ClickCheckBox(dialog, CNoShowMessageBox::kCheckBoxId);
            dialog->done(IDOK);
        });
        CNoShowMessageBox box(nullptr, 1034u, 1034u, 32515);
        box.ShowUnlessSuppressed();
        EXPECT_TRUE(box.IsDontShowChecked());
    }
    EXPECT_EQ(script.Shown(), 2);
    EXPECT_EQ(beeps, 2);
    // The profile key sits one level above kKey, so its absence rules out a write to any section.
    // This holds only when the registry starts without that key. The handle needs no closing
    // because the open is expected to fail.
    HKEY key = nullptr;
    EXPECT_NE(RegOpenKeyExW(HKEY_CURRENT_USER, u"Software\\ZEL Systems\\OrquilVantor.sip", 0, KEY_READ, &key),
              ERROR_SUCCESS);
}

TEST_F(NoShowBoxTest, LockCancelFollowsTheCheckBoxOnlyWhenAsked)
{
    struct Case {
        BOOL lock;
        bool enabledWhileTicked;
    };
    for (const Case c : {Case{TRUE, false}, Case{FALSE, true}}) {
        ModalScript script;
        // Both start at the opposite of what the locking case expects, so an action that never ran
        // cannot pass for a right answer.
        bool ticked = true, unticked = false;
        script.Then([&](QDialog* dialog) {
            QWidget* cancel = FindDialogControl(dialog, IDCANCEL);
            ClickCheckBox(dialog, COkCancelNoShowMessageBox::kCheckBoxId);
            ticked = cancel->isEnabled();
            ClickCheckBox(dialog, COkCancelNoShowMessageBox::kCheckBoxId);
            unticked = cancel->isEnabled();
            // The box starts unticked, so the third click leaves it ticked, as IsDontShowChecked
            // expects afterwards. The action ends with OK because Cancel is disabled at this point
            // when the lock is on.
            ClickCheckBox(dialog, COkCancelNoShowMessageBox::kCheckBoxId);
            qobject_cast<QPushButton*>(FindDialogControl(dialog, IDOK))->click();
        });
        COkCancelNoShowMessageBox box(u"Delete the files?", u"Don't ask again", u"Delete", 32514, FALSE, nullptr,
                                      u"Delete", nullptr, c.lock);
        EXPECT_EQ(box.DoModal(), IDOK);
        EXPECT_TRUE(box.IsDontShowChecked());
        EXPECT_EQ(ticked, c.enabledWhileTicked) << c.lock;
        EXPECT_TRUE(unticked);
    }
}

TEST_F(NoShowBoxTest, OkCancelBoxTextsAndAnEmptyCheckTextHidingTheBox)
{
    ModalScript script;
    script.Then([](QDialog* dialog) {
        EXPECT_EQ(dialog->windowTitle(), QStringLiteral("Title"));
        // isHidden() tells whether the control itself was hidden, whatever the state of its
        // parents.
        EXPECT_TRUE(FindDialogControl(dialog, COkCancelNoShowMessageBox::kCheckBoxId)->isHidden());
        EXPECT_EQ(orquil::dialogs::ControlText(FindDialogControl(dialog, IDOK)), QStringLiteral("Go"));
        EXPECT_EQ(orquil::dialogs::ControlText(FindDialogControl(dialog, IDCANCEL)), QStringLiteral("Stop"));
        qobject_cast<QPushButton*>(FindDialogControl(dialog, IDCANCEL))->click();
    });
    // The lock is on and the initial state is ticked, yet Cancel has to work: click() does nothing
    // on a disabled button, so the IDCANCEL result shows that a hidden check box does not lock the
    // user in.
    COkCancelNoShowMessageBox box(u"Question", u"", u"Title", 32514, TRUE, nullptr, u"Go", u"Stop", TRUE);
    EXPECT_EQ(box.DoModal(), IDCANCEL);
    EXPECT_TRUE(box.IsDontShowChecked()); // the initial state stands

    script.Then([](QDialog* dialog) {
        EXPECT_EQ(orquil::dialogs::ControlText(FindDialogControl(dialog, IDOK)), QStringLiteral("OK"));
        dialog->reject(); // Escape
    });
    // Null texts are allowed: the OK button then keeps its default caption. A plain
    // QDialog::reject() ends with 0 while IDCANCEL is 2, so the box has to turn Escape into the
    // Cancel result.
    COkCancelNoShowMessageBox plain(u"Question", nullptr, nullptr, 32514, FALSE, nullptr, nullptr, nullptr, FALSE);
    EXPECT_EQ(plain.DoModal(), IDCANCEL);
    EXPECT_FALSE(plain.IsDontShowChecked());
}

} // namespace
