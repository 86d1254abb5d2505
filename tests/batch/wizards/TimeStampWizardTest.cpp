// The time stamp wizard offscreen: a shift of one hour from the first page to the end.

#include "batch/wizards/CConvertWizard.h"
#include "batch/wizards/CTimeStampWizard.h"
#include "core/FileSystem.h"
#include "tests/batch/BatchFileTestSupport.h"
#include "tests/support/TestApplication.h"

#include <QTimer>

#include <fstream>

namespace {

class TimeStampWizardTest : public batchtest::BatchFileTest {
protected:
    void SetUp() override
    {
        orquil::test::EnsureApplication();
        BatchFileTest::SetUp();
    }
    CWizardToolHost host{nullptr, [](const std::u16string& path) { return EntryOf(path); }};
    CDirRefTable entries, changed, added, removed;
};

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
    QTimer driver;
    int ticks = 0;
    QObject::connect(&driver, &QTimer::timeout, [&] {
        if (++ticks > 6000) // two minutes: only a hung wizard gets here
            sheet->PressButton(orquil::ui::PSBTN_CANCEL);
        else if (sheet->GetActiveIndex() == 0)
            sheet->PressButton(orquil::ui::PSBTN_NEXT);
    });
    driver.start(20);
    EXPECT_EQ(sheet->DoModal(), 1);
    FILETIME after{};
    ASSERT_TRUE(GetFileTimeAndSize(path.u16string(), &after, nullptr));
    auto ticksOf = [](const FILETIME& t) { return (static_cast<std::uint64_t>(t.dwHighDateTime) << 32) | t.dwLowDateTime; };
    EXPECT_EQ(ticksOf(after) - ticksOf(before), 36'000'000'000ULL);
}

} // namespace
