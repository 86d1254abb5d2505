// The rotate wizard offscreen: one entry turned from the first page to the end.

#include "batch/wizards/CRotateWizard.h"
#include "tests/batch/wizards/WizardTestSupport.h"

#include <QApplication>

namespace {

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

} // namespace
