// The resize wizard offscreen: one entry resized from the first page to the end.

#include "batch/wizards/CResizeWizard.h"
#include "tests/batch/wizards/WizardTestSupport.h"

#include <QComboBox>
#include <QDoubleSpinBox>

namespace {

using batchtest::kPng;

class ResizeWizardTest : public batchtest::WizardToolTest {};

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
    EXPECT_EQ(batchtest::RunFromFirstPage(*sheet), 1);
    EXPECT_EQ(Read(Folder() / "one_resized.png").width, 20);
    EXPECT_EQ(added.GetCount(), 1);
}

TEST_F(ResizeWizardTest, AChangeOfUnitKeepsThePrintSize)
{
    const auto source = Folder() / "one.png";
    ASSERT_TRUE(WriteImage(source, kPng, 40, 20));
    entries.Add(Entry(source));
    CBatchResize tool(&host, &changed, &added, &removed, u"help.chm");
    tool.SetEntries(&entries);
    tool.mode = CBatchResize::PRINT;
    tool.printWidth = 6.0;
    tool.printHeight = 4.0;
    tool.unit = CBatchResize::INCHES;
    auto sheet = MakeResizeWizard(tool, nullptr);
    sheet->show();
    ASSERT_TRUE(sheet->SetActivePage(0));
    QWidget* page = sheet->GetPage(0);
    auto* unit = page->findChild<QComboBox*>(QStringLiteral("printUnit"));
    auto* width = page->findChild<QDoubleSpinBox*>(QStringLiteral("printWidth"));
    auto* height = page->findChild<QDoubleSpinBox*>(QStringLiteral("printHeight"));
    struct Step {
        int unit;
        double width, height;
    };
    const Step steps[] = {{CBatchResize::CENTIMETRES, 15.24, 10.16},
                          {CBatchResize::INCHES, 6.0, 4.0},
                          {CBatchResize::MILLIMETRES, 152.4, 101.6},
                          {CBatchResize::CENTIMETRES, 15.24, 10.16}};
    for (const Step& step : steps) {
        SCOPED_TRACE(step.unit);
        unit->setCurrentIndex(step.unit);
        EXPECT_DOUBLE_EQ(width->value(), step.width);
        EXPECT_DOUBLE_EQ(height->value(), step.height);
    }
    sheet->PressButton(orquil::ui::PSBTN_CANCEL);
}

} // namespace
