// The backup reminder: when it is due for each interval code, its first check, the clock set back,
// the month rule's normalised dates, and what the dialog's answers do to the stored values.
#include "MaintenanceTestSupport.h"

#include "maintenance/CBackupReminderDlg.h"
#include "maintenance/CBackupWizard.h"
#include "maintenance/CDBMaintenance.h"
#include "core/RegistrySettings.h"
#include "platform/registry/Registry.h"
#include "platform/window/PromptService.h"

#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QLabel>
#include <QTimer>

#include <cstring>
#include <memory>
#include <optional>
#include <string>

namespace orquil::test {
namespace {

using orquil::maintenance::CBackupReminderDlg;

// The helpers below and the CDBMaintenance objects the fixture builds share this key, so a value
// written by a helper is the one IsBackupDue and ShowBackupReminder read.
const std::u16string kKey = u"Software\\Orquil Tests\\Reminder";

void WriteLast(const SYSTEMTIME& last)
{
    CRegistrySettings settings;
    settings.SetWriteKey(HKEY_CURRENT_USER, kKey.c_str());
    settings.WriteBinary(u"ZELDBWizLastBackup", &last, sizeof last);
}

void WriteInterval(int code)
{
    CRegistrySettings settings;
    settings.SetWriteKey(HKEY_CURRENT_USER, kKey.c_str());
    settings.WriteInt(u"BackupTimeInterval", code);
}

// The size goes in as the buffer's capacity and comes back as the stored length, so a value of
// another length reads as none. Callers assert the optional before they dereference it.
std::optional<SYSTEMTIME> ReadLast()
{
    CRegistrySettings settings;
    settings.SetReadKey(HKEY_CURRENT_USER, kKey.c_str());
    SYSTEMTIME stored{};
    DWORD size = sizeof stored;
    if (settings.ReadBinary(u"ZELDBWizLastBackup", &stored, &size) != ERROR_SUCCESS || size != sizeof stored)
        return std::nullopt;
    return stored;
}

// A SYSTEMTIME is eight 16-bit words without padding, so comparing bytes compares every field, the
// day of the week and the milliseconds included.
bool SameTime(const SYSTEMTIME& a, const SYSTEMTIME& b)
{
    return std::memcmp(&a, &b, sizeof a) == 0;
}

class BackupReminderTest : public MaintenanceFixture {
protected:
    void TearDown() override
    {
        // The runner is static and holds a lambda that captures a test's locals by reference, so
        // it must go before the next test can call it.
        CDBMaintenance::SetReminderRunner({});
        MaintenanceFixture::TearDown();
    }
    // Each call gives a new object with its own fixed clock. Nothing is carried in memory from one
    // check to the next, so what a later check knows came from the registry.
    std::unique_ptr<CDBMaintenance> Maintenance(const SYSTEMTIME& now)
    {
        auto maintenance = std::make_unique<CDBMaintenance>(u"/pictures/catalogue", kKey);
        maintenance->SetClock([now] { return now; });
        return maintenance;
    }
};

TEST_F(BackupReminderTest, IsDueOnceTheIntervalOfItsCodeHasPassed)
{
    struct Case {
        const char* name;
        std::optional<int> code; // none: the value is absent
        SYSTEMTIME now;
        SYSTEMTIME last;
        bool due;
    };
    // Utc without a time means noon. For code 0, 15 January 12:00:00 less seven days is 8 January
    // 12:00:00: a last reminder at that second is due, one at 12:00:01 is not. Codes 2 to 5 step
    // back by calendar months, so 10 February 2026 less three months is 10 November 2025. A code
    // outside 0 to 6 is not due however old the last reminder is.
    const Case cases[] = {
        {"one week exactly", 0, Utc(2026, 1, 15), Utc(2026, 1, 8), true},
        {"a second short of a week", 0, Utc(2026, 1, 15), Utc(2026, 1, 8, 12, 0, 1), false},
        {"two weeks exactly", 1, Utc(2026, 1, 29), Utc(2026, 1, 15), true},
        {"a second short of two weeks", 1, Utc(2026, 1, 29), Utc(2026, 1, 15, 12, 0, 1), false},
        {"one month by the calendar", 2, Utc(2026, 3, 15), Utc(2026, 2, 15), true},
        {"a second short of a month", 2, Utc(2026, 3, 15), Utc(2026, 2, 15, 12, 0, 1), false},
        {"absent code reads as one month", std::nullopt, Utc(2026, 3, 15), Utc(2026, 2, 15), true},
        {"two months", 3, Utc(2026, 3, 15), Utc(2026, 1, 15), true},
        {"two months less a day", 3, Utc(2026, 3, 15), Utc(2026, 1, 16), false},
        {"three months across the new year", 4, Utc(2026, 2, 10), Utc(2025, 11, 10), true},
        {"three months less a second across the year", 4, Utc(2026, 2, 10), Utc(2025, 11, 10, 12, 0, 1), false},
        {"six months", 5, Utc(2026, 3, 15), Utc(2025, 9, 15), true},
        {"six months less a day", 5, Utc(2026, 3, 15), Utc(2025, 9, 16), false},
        {"one year of 365 days", 6, Utc(2026, 6, 1), Utc(2025, 6, 1), true},
        {"a second short of a year", 6, Utc(2026, 6, 1), Utc(2025, 6, 1, 12, 0, 1), false},
        // 31 March less a month is 31 February, which the calendar reads as 3 March.
        {"31 February reads as 3 March", 2, Utc(2026, 3, 31), Utc(2026, 3, 3), true},
        {"after the normalised 3 March", 2, Utc(2026, 3, 31), Utc(2026, 3, 3, 12, 0, 1), false},
        {"clock set back", 0, Utc(2026, 1, 15), Utc(2027, 1, 15), false},
        {"same moment", 0, Utc(2026, 1, 15), Utc(2026, 1, 15), false},
        {"unknown code", 7, Utc(2026, 1, 15), Utc(2000, 1, 1), false},
        {"negative code", -1, Utc(2026, 1, 15), Utc(2000, 1, 1), false},
        {"stored year before 1900 counts as the epoch", 0, Utc(2026, 1, 15), Utc(1800, 1, 1), true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        CRegistrySettings settings;
        settings.SetWriteKey(HKEY_CURRENT_USER, kKey.c_str());
        // The previous row's code would still be stored. Without the delete, the row with no code
        // would run with code 2 left by the row before it and prove nothing about the default.
        settings.DeleteValue(u"BackupTimeInterval");
        if (c.code)
            WriteInterval(*c.code);
        WriteLast(c.last);
        EXPECT_EQ(Maintenance(c.now)->IsBackupDue(), c.due);
        // A check alone never moves the last reminder.
        ASSERT_TRUE(ReadLast());
        EXPECT_TRUE(SameTime(*ReadLast(), c.last));
    }
}

TEST_F(BackupReminderTest, FirstCheckStoresNowAndRemindsOneIntervalLater)
{
    const SYSTEMTIME first = Utc(2026, 1, 1, 9, 30, 0);
    WriteInterval(0);
    // With no last reminder stored, the check has nothing to count from: it stores the clock's
    // time and answers false.
    EXPECT_FALSE(Maintenance(first)->IsBackupDue());
    ASSERT_TRUE(ReadLast());
    EXPECT_TRUE(SameTime(*ReadLast(), first));
    // Code 0 puts the deadline at 8 January 09:30:00, seven days after the first check. This check
    // comes one second early and must leave the stored time alone, or the next one would not be
    // due.
    EXPECT_FALSE(Maintenance(Utc(2026, 1, 8, 9, 29, 59))->IsBackupDue());
    EXPECT_TRUE(Maintenance(Utc(2026, 1, 8, 9, 30, 0))->IsBackupDue());

    // A value of the wrong size is unreadable: replaced by now, not due.
    {
        CRegistrySettings settings;
        settings.SetWriteKey(HKEY_CURRENT_USER, kKey.c_str());
        // Four bytes where a SYSTEMTIME takes sixteen.
        const BYTE shortValue[4] = {1, 2, 3, 4};
        settings.WriteBinary(u"ZELDBWizLastBackup", shortValue, sizeof shortValue);
    }
    const SYSTEMTIME later = Utc(2026, 5, 5);
    EXPECT_FALSE(Maintenance(later)->IsBackupDue());
    ASSERT_TRUE(ReadLast());
    EXPECT_TRUE(SameTime(*ReadLast(), later));
}

TEST_F(BackupReminderTest, DialogAnswersDecideBackupAndFurtherReminders)
{
    // The first three flags are what the user does in the dialog; the last two are the expected
    // return value and the expected state of the reminder flag.
    struct Case {
        const char* name;
        bool chooseNotNow;
        bool tickStop;
        bool cancel;
        bool backUpNow;
        bool keepReminding;
    };
    // In the Cancel row the stop box is ticked before Cancel is pressed, so the row shows that a
    // cancelled dialog's ticks are dropped: no backup, and reminders go on.
    const Case cases[] = {
        {"OK as offered backs up", false, false, false, true, true},
        {"not now", true, false, false, false, true},
        {"stop reminding and back up now", false, true, false, true, false},
        {"stop reminding, not now", true, true, false, false, false},
        {"Cancel neither backs up nor stops", false, true, true, false, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        WriteInterval(2);
        // An old date, different from the clock below, so the final comparison can only hold if
        // the call rewrote the value.
        WriteLast(Utc(2025, 1, 1));
        std::u16string shownText;
        CDBMaintenance::SetReminderRunner([&](CBackupReminderDlg& dialog) {
            // DoModal blocks, so the answers are queued first. The zero timer fires once the
            // dialog's own event loop runs, and the click on OK or Cancel at its end lets DoModal
            // return.
            QTimer::singleShot(0, &dialog, [&] {
                shownText = qobject_cast<QLabel*>(dialog.GetDlgItem(orquil::maintenance::IDC_REMINDER_TEXT))
                                ->text()
                                .toStdU16String();
                auto button = [&](int id) { return qobject_cast<QAbstractButton*>(dialog.GetDlgItem(id)); };
                // The defaults are checked before any click: back up now is selected and the stop
                // box is clear, which is why the first row needs no action but OK.
                EXPECT_TRUE(button(orquil::maintenance::IDC_REMINDER_BACKUP_NOW)->isChecked());
                EXPECT_FALSE(button(orquil::maintenance::IDC_REMINDER_STOP)->isChecked());
                if (c.chooseNotNow)
                    button(orquil::maintenance::IDC_REMINDER_NOT_NOW)->click();
                if (c.tickStop)
                    button(orquil::maintenance::IDC_REMINDER_STOP)->click();
                button(c.cancel ? IDCANCEL : IDOK)->click();
            });
            return dialog.DoModal();
        });
        const SYSTEMTIME now = Utc(2026, 2, 2, 8, 0, 0);
        // It starts at 1, so the rows that expect 0 need the call to write it.
        DWORD showReminder = 1;
        EXPECT_EQ(Maintenance(now)->ShowBackupReminder(nullptr, showReminder), c.backUpNow);
        EXPECT_EQ(showReminder, c.keepReminding ? 1u : 0u);
        // Code 2 is one month. The text must carry that name in place of its placeholder.
        EXPECT_NE(shownText.find(u"one month"), std::u16string::npos);
        EXPECT_EQ(shownText.find(u"%s"), std::u16string::npos);
        // Whatever the answer, the interval starts again now.
        ASSERT_TRUE(ReadLast());
        EXPECT_TRUE(SameTime(*ReadLast(), now));
    }
}

TEST_F(BackupReminderTest, IntervalNamesAndCatalogueFolder)
{
    EXPECT_EQ(CBackupReminderDlg::IntervalName(0), u"one week");
    EXPECT_EQ(CBackupReminderDlg::IntervalName(6), u"one year");
    EXPECT_EQ(CBackupReminderDlg::IntervalName(7), u"");
    EXPECT_EQ(CBackupReminderDlg::IntervalName(-1), u"");

    // The path ends in one slash whether or not the caller gave one.
    EXPECT_EQ(CDBMaintenance(u"/a/catalogue", kKey).GetCatalogPath(), u"/a/catalogue/");
    EXPECT_EQ(CDBMaintenance(u"/a/catalogue/", kKey).GetCatalogPath(), u"/a/catalogue/");
    EXPECT_EQ(CDBMaintenance(u"/a/catalogue/", kKey).GetSettingsKey(), kKey + u"\\DBMaint");
    EXPECT_TRUE(CDBMaintenance(u"/a", kKey).Succeeded());

    // Backing up now opens the backup wizard on the catalogue; cancelling it is no success.
    int wizards = 0;
    // The runner stands in for showing the wizard; its 0 is the answer of a cancelled one, which
    // RunBackup turns into false and Succeeded then reports.
    orquil::backup::SetBackupWizardRunner([&](orquil::backup::CBackupWizard& wizard) {
        ++wizards;
        EXPECT_EQ(wizard.GetPageCount(), 7);
        return 0;
    });
    CDBMaintenance maintenance(u"/a", kKey);
    EXPECT_FALSE(maintenance.RunBackup(nullptr, kKey, nullptr));
    // The lambda refers to the local counter, and this fixture's own TearDown resets only the
    // reminder runner.
    orquil::backup::SetBackupWizardRunner({});
    EXPECT_EQ(wizards, 1);
    EXPECT_FALSE(maintenance.Succeeded());
}

} // namespace
} // namespace orquil::test
