/*
 * Checks how the advanced import options travel between a session, the registry and their dialog.
 * The registry tests go through WriteAdvancedImportOptions and ReadAdvancedImportOptions on a test
 * key, compare raw bytes, then read back into a second session. The dialog tests drive the widgets
 * and watch the session the dialog was given, which changes while the dialog is still open. The
 * fixture removes the test key before a test starts, so stored values come from that test alone.
 */
#include "ImportTestSupport.h"

#include "core/LocaleFormat.h"
#include "core/RegistrySettings.h"
#include "import/dialog/CImportAdvDialog.h"
#include "platform/registry/Registry.h"
#include "platform/window/PromptService.h"
#include "tests/support/TestApplication.h"

#include <QDateTimeEdit>
#include <QLineEdit>
#include <QRadioButton>
#include <gtest/gtest.h>

#include <cstring>
#include <vector>

using orquil::importdialog::CImportAdvDialog;
using orquil::importdialog::ReadAdvancedImportOptions;
using orquil::importdialog::WriteAdvancedImportOptions;

namespace {

constexpr char16_t kAdvancedKey[] = u"Software\\ImportAdvancedTest";

class ImportAdvancedOptions : public ::testing::Test {
protected:
    void SetUp() override
    {
        orquil::test::LoadImportStrings();
        orquil::test::EnsureApplication();
        CRegistrySettings settings;
        settings.Open(HKEY_CURRENT_USER, u"Software");
        settings.DeleteSubKey(u"ImportAdvancedTest");
    }

    // Stores raw bytes under any registry type, so a test can plant values that
    // WriteAdvancedImportOptions would not produce.
    static void Write(const char16_t* name, const std::vector<std::uint8_t>& bytes, DWORD type)
    {
        CRegistrySettings settings;
        settings.Open(HKEY_CURRENT_USER, kAdvancedKey);
        settings.WriteValue(name, bytes.data(), static_cast<DWORD>(bytes.size()), type);
    }
    // Gives an empty vector when ReadAlloc returns no buffer, which is how the tests recognise a
    // value that is not there.
    static std::vector<std::uint8_t> Read(const char16_t* name)
    {
        CRegistrySettings settings;
        settings.Open(HKEY_CURRENT_USER, kAdvancedKey);
        DWORD size = 0;
        std::unique_ptr<BYTE[]> data(settings.ReadAlloc(name, &size));
        return data ? std::vector<std::uint8_t>(data.get(), data.get() + size) : std::vector<std::uint8_t>();
    }

    CImportSession session{u"/media/card", kImportSourceRemovable};
    orquil::window::CScriptedPromptService prompts;
    // Holds the address of prompts, so it must stay declared after it: members are destroyed in
    // reverse order, and the scope then ends while the service still exists.
    orquil::window::CScopedPromptService promptScope{&prompts};
};

TEST_F(ImportAdvancedOptions, StoredValuesKeepTheirBytes)
{
    session.dateMode = 2;
    session.rawJpegMode = 1;
    session.companionSubfolder = u"JPG";
    session.fixedDate = SYSTEMTIME{2026, 3, 1, 9, 14, 30, 5, 250};
    WriteAdvancedImportOptions(HKEY_CURRENT_USER, kAdvancedKey, session);
    // The eight 16-bit fields of SYSTEMTIME, low byte first: 0xEA 0x07 is 0x07EA, or 2026, and
    // 0xFA 0 is 250 milliseconds. The third field is the weekday, so the day of the month is the
    // fourth, 9.
    EXPECT_EQ(Read(u"ImportAdvSysTime"),
              (std::vector<std::uint8_t>{0xEA, 0x07, 3, 0, 1, 0, 9, 0, 14, 0, 30, 0, 5, 0, 0xFA, 0}));
    // Three UTF-16 units and a two-byte terminator make eight bytes.
    EXPECT_EQ(Read(u"ImportAdvSubFolder"), (std::vector<std::uint8_t>{'J', 0, 'P', 0, 'G', 0, 0, 0}));
    EXPECT_EQ(Read(u"ImportAdvExifDate"), (std::vector<std::uint8_t>{2, 0, 0, 0}));
    EXPECT_EQ(Read(u"ImportAdvRawJpg"), (std::vector<std::uint8_t>{1, 0, 0, 0}));

    CImportSession next(u"/media/card", kImportSourceRemovable);
    ReadAdvancedImportOptions(HKEY_CURRENT_USER, kAdvancedKey, next);
    EXPECT_EQ(next.dateMode, 2);
    EXPECT_EQ(next.rawJpegMode, 1u);
    EXPECT_EQ(next.companionSubfolder, u"JPG");
    EXPECT_EQ(next.fixedDate, session.fixedDate);

    // With another date mode the fixed date is neither written nor read.
    session.dateMode = 0;
    CRegistrySettings settings;
    settings.Open(HKEY_CURRENT_USER, kAdvancedKey);
    // The value written under mode 2 above has to go first, or the last check would find that one
    // and say nothing about the second write.
    settings.DeleteValue(u"ImportAdvSysTime");
    WriteAdvancedImportOptions(HKEY_CURRENT_USER, kAdvancedKey, session);
    EXPECT_TRUE(Read(u"ImportAdvSysTime").empty());
}

TEST_F(ImportAdvancedOptions, DamagedValuesLeaveTheSessionsOwn)
{
    struct Case {
        const char* what;
        const char16_t* name;
        std::vector<std::uint8_t> bytes;
        DWORD type;
    };
    // Each row spoils one value: a date of 10 bytes where SYSTEMTIME has 16, dates of full length
    // with one field out of range, a pair mode of 7, and a pair mode of two bytes instead of four.
    const Case cases[] = {
        {"a short date", u"ImportAdvSysTime", {0xEA, 0x07, 3, 0, 1, 0, 9, 0, 14, 0}, REG_BINARY},
        {"month 13", u"ImportAdvSysTime", {0xEA, 0x07, 13, 0, 1, 0, 9, 0, 14, 0, 30, 0, 5, 0, 0, 0}, REG_BINARY},
        {"day 31 of April", u"ImportAdvSysTime", {0xEA, 0x07, 4, 0, 1, 0, 31, 0, 0, 0, 0, 0, 0, 0, 0, 0}, REG_BINARY},
        {"hour 25", u"ImportAdvSysTime", {0xEA, 0x07, 4, 0, 1, 0, 3, 0, 25, 0, 0, 0, 0, 0, 0, 0}, REG_BINARY},
        {"an unknown pair mode", u"ImportAdvRawJpg", {7, 0, 0, 0}, REG_DWORD},
        {"a short pair mode", u"ImportAdvRawJpg", {1, 0}, REG_BINARY},
    };
    for (const Case& test : cases) {
        // Called again by hand to delete the key, so one case's damaged value is not still there
        // for the next.
        SetUp();
        // The fixed date is read under mode 2 alone; without this the date cases would pass
        // without their bytes being looked at. It also shows that one bad value does not keep a
        // good one from being read.
        Write(u"ImportAdvExifDate", {2, 0, 0, 0}, REG_DWORD);
        Write(test.name, test.bytes, test.type);
        CImportSession fresh(u"/media/card", kImportSourceRemovable);
        const SYSTEMTIME before = fresh.fixedDate;
        ReadAdvancedImportOptions(HKEY_CURRENT_USER, kAdvancedKey, fresh);
        EXPECT_EQ(fresh.fixedDate, before) << test.what;
        EXPECT_EQ(fresh.rawJpegMode, 0u) << test.what;
        EXPECT_EQ(fresh.dateMode, 2) << test.what;
    }
    // A name stored without its terminator (or with an odd byte) is read whole.
    Write(u"ImportAdvSubFolder", {'R', 0, 'W', 0, 'x'}, REG_EXPAND_SZ);
    CImportSession named(u"/media/card", kImportSourceRemovable);
    ReadAdvancedImportOptions(HKEY_CURRENT_USER, kAdvancedKey, named);
    // Five bytes hold two whole UTF-16 units, R and W; the odd fifth byte is dropped.
    EXPECT_EQ(named.companionSubfolder, u"RW");
}

TEST_F(ImportAdvancedOptions, TheDialogChangesTheSessionAndCancelPutsItBack)
{
    session.companionSubfolder.clear();
    const SYSTEMTIME fixed = session.fixedDate;
    {
        CImportAdvDialog dialog(session);
        EXPECT_FALSE(dialog.DatePicker()->isEnabled());
        EXPECT_FALSE(dialog.SubfolderEdit()->isEnabled());
        EXPECT_EQ(dialog.SubfolderEdit()->text(), QStringLiteral("RAW")); // the default shown
        dialog.DateButton(2)->click();
        // The session follows the click at once, before accept, so reject has something to undo.
        EXPECT_EQ(session.dateMode, 2);
        EXPECT_TRUE(dialog.DatePicker()->isEnabled());
        dialog.DatePicker()->setDateTime(QDateTime(QDate(2020, 1, 2), QTime(3, 4, 5)));
        dialog.PairButton(2)->click();
        EXPECT_EQ(session.rawJpegMode, 2u);
        dialog.reject();
    }
    EXPECT_EQ(session.dateMode, 0);
    EXPECT_EQ(session.rawJpegMode, 0u);
    EXPECT_EQ(session.fixedDate, fixed);

    {
        // Mode 0: the name is not checked, the shown text is taken.
        CImportAdvDialog dialog(session);
        dialog.accept();
        EXPECT_EQ(dialog.result(), QDialog::Accepted);
        EXPECT_EQ(session.companionSubfolder, u"RAW");
    }
    {
        CImportAdvDialog dialog(session);
        dialog.PairButton(1)->click();
        dialog.SubfolderEdit()->setText(QStringLiteral("Tom's"));
        dialog.accept();
        // The apostrophe makes the name unacceptable once a pair mode is chosen: accept asks one
        // question and leaves the dialog open, so the same dialog can be corrected and accepted
        // below.
        EXPECT_NE(dialog.result(), QDialog::Accepted);
        ASSERT_EQ(prompts.Questions().size(), 1u);
        dialog.SubfolderEdit()->setText(QStringLiteral("  JPEG copies  "));
        dialog.DateButton(2)->click();
        dialog.DatePicker()->setDateTime(QDateTime(QDate(2020, 1, 2), QTime(3, 4, 5)));
        dialog.accept();
        EXPECT_EQ(dialog.result(), QDialog::Accepted);
    }
    // The blanks around the typed name are trimmed and the one inside is kept.
    EXPECT_EQ(session.companionSubfolder, u"JPEG copies");
    EXPECT_EQ(session.rawJpegMode, 1u);
    EXPECT_EQ(session.fixedDate.wYear, 2020);
    EXPECT_EQ(session.fixedDate.wSecond, 5);
}

TEST_F(ImportAdvancedOptions, TheFixedDateShowsInTheUsersDateAndTimePatterns)
{
    struct Case {
        std::u16string date, time;
        QString shown;
    };
    const Case cases[] = {{u"dd.MM.yyyy", u"HH:mm:ss", QStringLiteral("09.07.2021 14:05:06")},
                          {u"M/d/yyyy", u"h:mm:ss tt", QStringLiteral("7/9/2021 2:05:06 PM")}};
    // A copy, because the user locale is shared by the whole process and must be put back at the
    // end. The loop uses EXPECT rather than ASSERT, so a mismatch still reaches that restore.
    const orquil::locale::LocaleData previous = *orquil::locale::UserLocale();
    session.fixedDate = {2021, 7, 5, 9, 14, 5, 6, 0};
    for (const Case& c : cases) {
        orquil::locale::LocaleData locale = orquil::locale::LocaleDataFor("en_US");
        locale.shortDatePattern = c.date;
        locale.timePattern = c.time;
        // Set before the dialog is built, so each case gets a new dialog under its own patterns.
        // The same moment then reads 14:05:06 in one and 2:05:06 PM in the other.
        orquil::locale::SetUserLocale(locale);
        CImportAdvDialog dialog(session);
        EXPECT_EQ(dialog.DatePicker()->text(), c.shown);
    }
    orquil::locale::SetUserLocale(previous);
}

} // namespace
