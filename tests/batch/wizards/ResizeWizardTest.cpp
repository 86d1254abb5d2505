// The resize wizard offscreen: one entry resized from the first page to the end.

#include "batch/wizards/CConvertWizard.h"
#include "batch/wizards/CResizeWizard.h"
#include "tests/batch/BatchFileTestSupport.h"
#include "tests/support/TestApplication.h"

#include <QTimer>

namespace {

using batchtest::kPng;

class ResizeWizardTest : public batchtest::BatchFileTest {
protected:
    void SetUp() override
    {
        orquil::test::EnsureApplication();
        BatchFileTest::SetUp();
    }
    CWizardToolHost host{nullptr, [](const std::u16string& path) { return EntryOf(path); }};
    CDirRefTable entries, changed, added, removed;
};

TEST_F(ResizeWizardTest, OneEntryIsResizedBesideItsSource)
{
    const auto source = Folder() / "one.png";
    ASSERT_TRUE(WriteImage(source, kPng, 40, 20));
    entries.Add(Entry(source));
    CBatchResize tool(&host, &changed, &added, &removed, u"help.chm");
    tool.SetEntries(&entries);
    tool.mode = CBatchResize::PERCENT;
    tool.percent = 50;
    tool.autoClose = 1;
    auto sheet = MakeResizeWizard(tool, nullptr);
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
    EXPECT_EQ(Read(Folder() / "one_resized.png").width, 20);
    EXPECT_EQ(added.GetCount(), 1);
}

} // namespace
