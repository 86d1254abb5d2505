// The time stamp wizard offscreen: a shift of one hour from the first page to the end.

#include "batch/wizards/CTimeStampWizard.h"
#include "core/FileSystem.h"
#include "platform/base/TimeConv.h"
#include "platform/lang/LanguageBundle.h"
#include "tests/batch/wizards/WizardTestSupport.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDateTimeEdit>
#include <QPushButton>

#include <fstream>

namespace {

// Drives the time stamp tool through its wizard sheet and checks the outcome on disk, in the
// tool's fields or in the page's controls. Each test fills the entry table, sets the tool's fields
// and only then makes the sheet from the tool. Tests of a whole run go through RunFromFirstPage,
// which returns the modal result. Those that only examine the first page show the sheet without a
// modal loop, activate page 0 themselves and close it with Cancel.
class TimeStampWizardTest : public batchtest::WizardToolTest {};

TEST_F(TimeStampWizardTest, AnHourLater)
{
    const auto path = Folder() / "file.txt";
    std::ofstream(path) << "x";
    entries.Add(Entry(path));
    FILETIME before{};
    ASSERT_TRUE(GetFileTimeAndSize(path.u16string(), &before, nullptr));
    CBatchTimeStamp tool(&host, &changed, &added, &removed, u"help.chm");
    tool.SetEntries(&entries);
    tool.target = CBatchTimeStamp::MODIFIED;
    tool.mode = CBatchTimeStamp::SHIFT;
    tool.hours = 1;
    // RunFromFirstPage is called without pressFinish, so nothing here presses Finish and the sheet
    // has to close by itself after the run.
    tool.autoClose = 1;
    auto sheet = MakeTimeStampWizard(tool, nullptr);
    EXPECT_EQ(batchtest::RunFromFirstPage(*sheet), 1);
    FILETIME after{};
    ASSERT_TRUE(GetFileTimeAndSize(path.u16string(), &after, nullptr));
    // FILETIME counts units of 100 ns in two 32-bit halves, which must be joined before
    // subtracting. One hour is 3,600 s times 10,000,000, so the difference has to be
    // 36,000,000,000.
    auto ticksOf = [](const FILETIME& t) { return (static_cast<std::uint64_t>(t.dwHighDateTime) << 32) | t.dwLowDateTime; };
    EXPECT_EQ(ticksOf(after) - ticksOf(before), 36'000'000'000ULL);
}

TEST_F(TimeStampWizardTest, TheDateTakenAndTheCatalogueDateAreOfferedAsTargets)
{
    // A file without EXIF: the run is tried on its date taken and says it found none.
    const auto path = Folder() / "file.txt";
    std::ofstream(path) << "x";
    entries.Add(Entry(path));
    CBatchTimeStamp tool(&host, &changed, &added, &removed, u"help.chm");
    tool.SetEntries(&entries);
    tool.target = CBatchTimeStamp::MODIFIED;
    tool.mode = CBatchTimeStamp::SHIFT;
    auto sheet = MakeTimeStampWizard(tool, nullptr);
    int offered = 0;
    bool fieldsEnabled = false;
    // The lambda runs just before Next, so the target picked there replaces the MODIFIED set
    // above. Its findings go into locals and are checked once the sheet has closed.
    batchtest::RunFromFirstPage(
        *sheet,
        [&] {
            auto* target = sheet->GetActivePage()->findChild<QComboBox*>(QStringLiteral("target"));
            offered = target->count();
            target->setCurrentIndex(2);
            // Only now may the EXIF fields be chosen; the digitised one is switched off.
            auto* digitized = sheet->GetActivePage()->findChild<QCheckBox*>(QStringLiteral("exifField1"));
            fieldsEnabled = digitized->isEnabled();
            digitized->setChecked(false);
        },
        true);
    EXPECT_EQ(offered, 4);
    EXPECT_EQ(tool.target, CBatchTimeStamp::DATE_TAKEN);
    EXPECT_TRUE(fieldsEnabled);
    EXPECT_EQ(tool.setDigitized, 0);
    EXPECT_EQ(tool.setOriginal, 1);
    EXPECT_EQ(tool.GetErrorList().size(), 1u);
}

TEST_F(TimeStampWizardTest, TheSynchroniseListLeavesOutTheTarget)
{
    const auto path = Folder() / "file.txt";
    std::ofstream(path) << "x";
    entries.Add(Entry(path));
    CBatchTimeStamp tool(&host, &changed, &added, &removed, u"help.chm");
    tool.SetEntries(&entries);
    tool.target = CBatchTimeStamp::MODIFIED;
    tool.mode = CBatchTimeStamp::SYNCHRONISE;
    tool.source = CBatchTimeStamp::SOURCE_MODIFIED; // the target itself: not offered
    auto sheet = MakeTimeStampWizard(tool, nullptr);
    sheet->show();
    ASSERT_TRUE(sheet->SetActivePage(0));
    auto* target = sheet->GetPage(0)->findChild<QComboBox*>(QStringLiteral("target"));
    auto* source = sheet->GetPage(0)->findChild<QComboBox*>(QStringLiteral("source"));
    // targetIndex is a row of the target list; missing and selected are source values compared
    // with the item data, not rows.
    struct Case {
        int targetIndex, missing, selected;
    };
    // Targets in their list order: modified, created, date taken, catalogue date.
    const Case cases[] = {{0, CBatchTimeStamp::SOURCE_MODIFIED, CBatchTimeStamp::SOURCE_DATE_TAKEN},
                          {1, CBatchTimeStamp::SOURCE_CREATED, CBatchTimeStamp::SOURCE_DATE_TAKEN},
                          {2, CBatchTimeStamp::SOURCE_DATE_TAKEN, CBatchTimeStamp::SOURCE_CREATED},
                          {3, CBatchTimeStamp::SOURCE_CATALOGUE, CBatchTimeStamp::SOURCE_CREATED}};
    // The order of the cases matters, as each starts from the source the previous one left. The
    // preset source is not offered for target 0, so the date taken is selected and stays for
    // target 1. Target 2 removes it and the selection falls to created, which target 3 still
    // offers and therefore keeps.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.targetIndex);
        target->setCurrentIndex(c.targetIndex);
        EXPECT_EQ(source->count(), 4);
        EXPECT_EQ(source->findData(c.missing), -1);
        EXPECT_EQ(source->currentData().toInt(), c.selected);
    }
    // The choices are looked up in the tool after Next; the last case left catalogue date as
    // target and created as source.
    sheet->PressButton(orquil::ui::PSBTN_NEXT);
    EXPECT_EQ(tool.source, CBatchTimeStamp::SOURCE_CREATED);
    EXPECT_EQ(tool.target, CBatchTimeStamp::CATALOGUE);
    sheet->PressButton(orquil::ui::PSBTN_CANCEL);
}

TEST_F(TimeStampWizardTest, CancelDuringTheRunStopsBeforeTheNextFile)
{
    // The host presses Cancel while the first file is being refreshed.
    struct CancellingHost : CWizardToolHost {
        using CWizardToolHost::CWizardToolHost;
        void RefreshEntry(const DirEntryRefCountPtr&, bool, bool) override
        {
            // Counting the calls makes the cancel a single press, even if later refreshes follow.
            if (sheet != nullptr && refreshed++ == 0)
                sheet->PressButton(orquil::ui::PSBTN_CANCEL);
        }
        orquil::ui::CPropertySheet* sheet = nullptr;
        int refreshed = 0;
    } cancelling{nullptr, [](const std::u16string& p) { return EntryOf(p); }};
    std::vector<std::filesystem::path> paths;
    std::vector<std::uint64_t> before;
    auto ticksOf = [](const std::filesystem::path& p) {
        FILETIME t{};
        GetFileTimeAndSize(p.u16string(), &t, nullptr);
        return (static_cast<std::uint64_t>(t.dwHighDateTime) << 32) | t.dwLowDateTime;
    };
    for (const char* name : {"a.txt", "b.txt", "c.txt"}) {
        paths.push_back(Folder() / name);
        // The temporary stream is closed at the end of this statement, so the file is complete
        // before its time is read below.
        std::ofstream(paths.back()) << name;
        entries.Add(Entry(paths.back()));
        before.push_back(ticksOf(paths.back()));
    }
    CBatchTimeStamp tool(&cancelling, &changed, &added, &removed, u"help.chm");
    tool.SetEntries(&entries);
    tool.target = CBatchTimeStamp::MODIFIED;
    tool.mode = CBatchTimeStamp::SHIFT;
    tool.hours = 1;
    auto sheet = MakeTimeStampWizard(tool, nullptr);
    // The sheet is made from the tool and the tool from the host, so the host can learn of the
    // sheet only now. The pointer does not own it.
    cancelling.sheet = sheet.get();
    EXPECT_EQ(batchtest::RunFromFirstPage(*sheet), 0) << "cancelled";
    // The refresh comes after the first file was written, so that file keeps its hour while the
    // other two must match their old times to the tick.
    EXPECT_EQ(ticksOf(paths[0]) - before[0], 36'000'000'000ULL);
    EXPECT_EQ(ticksOf(paths[1]), before[1]);
    EXPECT_EQ(ticksOf(paths[2]), before[2]);
}

TEST_F(TimeStampWizardTest, TheEarliestDateOfTheFilesBecomesTheFixedDate)
{
    // Two files without a date taken: their modified times count, the older one wins.
    const auto older = Folder() / "older.txt";
    const auto newer = Folder() / "newer.txt";
    // The newer file goes in first, so taking simply the first entry would not pass.
    for (const auto& path : {newer, older}) {
        std::ofstream(path) << "x";
        entries.Add(Entry(path));
    }
    std::filesystem::last_write_time(older, std::filesystem::last_write_time(newer) - std::chrono::hours(50));
    // The time is read back from disk instead of computed, so rounding by the file system cannot
    // upset the exact comparison.
    FILETIME written{};
    ASSERT_TRUE(GetFileTimeAndSize(older.u16string(), &written, nullptr));
    // The tool's fixed date is expected in local time, while the file time is UTC.
    FILETIME local{};
    ASSERT_TRUE(FileTimeToLocalFileTime(&written, &local));
    const std::uint64_t expected = (static_cast<std::uint64_t>(local.dwHighDateTime) << 32) | local.dwLowDateTime;
    CBatchTimeStamp tool(&host, &changed, &added, &removed, u"help.chm");
    tool.SetEntries(&entries);
    tool.mode = CBatchTimeStamp::SHIFT;
    auto sheet = MakeTimeStampWizard(tool, nullptr);
    sheet->show();
    ASSERT_TRUE(sheet->SetActivePage(0));
    QWidget* page = sheet->GetActivePage();
    auto* earliest = page->findChild<QPushButton*>(QStringLiteral("earliestDate"));
    ASSERT_NE(earliest, nullptr);
    EXPECT_FALSE(earliest->isEnabled()) << "only a series that keeps its intervals starts at the earliest";
    // The enum value serves as the row, so the mode list must keep the order of the enum.
    page->findChild<QComboBox*>(QStringLiteral("mode"))->setCurrentIndex(CBatchTimeStamp::FIXED_FIRST_KEEP_INTERVALS);
    // A disabled button ignores click(), so going on without this check would only give a
    // misleading failure further down.
    ASSERT_TRUE(earliest->isEnabled());
    earliest->click();
    // The click alone has to set the tool's date, as Next has not been pressed yet.
    EXPECT_EQ(tool.fixedDate, expected);
    EXPECT_EQ(page->findChild<QDateTimeEdit*>()->dateTime(), WallClockFromFileTime(expected));
    // Next starts the run, and says so.
    EXPECT_EQ(sheet->NextButton()->text().toStdU16String(), orquil::lang::LoadString(4253));
    sheet->PressButton(orquil::ui::PSBTN_CANCEL);
}

TEST_F(TimeStampWizardTest, SettingsAreKeptOnlyWhenAsked)
{
    const auto path = Folder() / "file.txt";
    std::ofstream(path) << "x";
    entries.Add(Entry(path));
    CBatchTimeStamp tool(&host, &changed, &added, &removed, u"help.chm");
    tool.SetEntries(&entries);
    tool.mode = CBatchTimeStamp::SHIFT;
    tool.autoClose = 1;
    auto sheet = MakeTimeStampWizard(tool, nullptr);
    bool shownOn = false;
    EXPECT_EQ(batchtest::RunFromFirstPage(*sheet,
                                          [&] {
                                              // The box is read before it is cleared: it must
                                              // start out checked, and clearing it must reach
                                              // rememberSettings by the end of the run.
                                              auto* save = sheet->GetActivePage()->findChild<QCheckBox*>(
                                                  QStringLiteral("saveSettings"));
                                              shownOn = save->isChecked();
                                              save->setChecked(false);
                                          }),
              1);
    EXPECT_TRUE(shownOn);
    EXPECT_EQ(tool.rememberSettings, 0);
}

} // namespace
