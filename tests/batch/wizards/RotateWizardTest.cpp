// The rotate wizard offscreen: one entry turned from the first page to the end.

#include "batch/wizards/CRotateWizard.h"
#include "tests/batch/wizards/WizardTestSupport.h"

#include <QApplication>
#include <QCheckBox>

namespace {

using batchtest::kJpg;
using batchtest::kPng;

class RotateWizardTest : public batchtest::WizardToolTest {};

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
    EXPECT_EQ(batchtest::RunFromFirstPage(*sheet), 1);
    EXPECT_EQ(Read(source).width, 10);
    EXPECT_EQ(changed.GetCount(), 1);
}

TEST_F(RotateWizardTest, TheForceBoxDecidesHowAJpegOfPartBlocksTurns)
{
    // Unticked: the JPEG is decoded and turned; ticked: the lossless transform alone, which
    // refuses the partial blocks and leaves a line.
    for (const bool force : {false, true}) {
        SCOPED_TRACE(force);
        const auto source = Folder() / (force ? "forced.jpg" : "plain.jpg");
        ASSERT_TRUE(WriteImage(source, kJpg, 30, 10));
        CDirRefTable one;
        one.Add(Entry(source));
        CBatchRotate tool(&host, &changed, &added, &removed, u"help.chm");
        tool.SetEntries(&one);
        tool.operation = CBatchRotate::TURN_RIGHT;
        tool.forceLossless = force ? 0 : 1;
        tool.autoClose = 1;
        auto sheet = MakeRotateWizard(tool, nullptr);
        batchtest::RunFromFirstPage(*sheet, [&] {
            if (auto* box = sheet->GetActivePage()->findChild<QCheckBox*>(QStringLiteral("forceLossless")))
                box->setChecked(force);
        }, true);
        EXPECT_EQ(tool.forceLossless, force ? 1 : 0);
        EXPECT_EQ(Read(source).width, force ? 30 : 10);
        EXPECT_EQ(tool.GetErrorList().size(), force ? 1u : 0u);
    }
}

} // namespace
