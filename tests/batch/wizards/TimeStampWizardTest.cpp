// The time stamp wizard offscreen: a shift of one hour from the first page to the end.

#include "batch/wizards/CTimeStampWizard.h"
#include "core/FileSystem.h"
#include "tests/batch/wizards/WizardTestSupport.h"

#include <QCheckBox>
#include <QComboBox>

#include <fstream>

namespace {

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
    tool.autoClose = 1;
    auto sheet = MakeTimeStampWizard(tool, nullptr);
    EXPECT_EQ(batchtest::RunFromFirstPage(*sheet), 1);
    FILETIME after{};
    ASSERT_TRUE(GetFileTimeAndSize(path.u16string(), &after, nullptr));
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

} // namespace
