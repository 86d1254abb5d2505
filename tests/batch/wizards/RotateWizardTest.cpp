// The rotate wizard offscreen: one entry turned from the first page to the end.

#include "batch/wizards/CConvertWizard.h"
#include "batch/wizards/CRotateWizard.h"
#include "tests/batch/BatchFileTestSupport.h"
#include "tests/support/TestApplication.h"

#include <QApplication>
#include <QTimer>

namespace {

using batchtest::kPng;

class RotateWizardTest : public batchtest::BatchFileTest {
protected:
    void SetUp() override
    {
        orquil::test::EnsureApplication();
        BatchFileTest::SetUp();
    }
    CWizardToolHost host{nullptr, [](const std::u16string& path) { return EntryOf(path); }};
    CDirRefTable entries, changed, added, removed;
};

TEST_F(RotateWizardTest, OneEntryTurnsAndClosesByItself)
{
    const auto source = Folder() / "one.png";
    ASSERT_TRUE(WriteImage(source, kPng, 20, 10));
    entries.Add(Entry(source));
    CBatchRotate tool(&host, &changed, &added, &removed, u"help.chm");
    tool.SetEntries(&entries);
    tool.operation = CBatchRotate::TURN_LEFT;
    tool.autoClose = 1;
    auto sheet = MakeRotateWizard(tool, nullptr);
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
    EXPECT_EQ(Read(source).width, 10);
    EXPECT_EQ(changed.GetCount(), 1);
}

} // namespace
