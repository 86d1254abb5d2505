// The resize wizard offscreen: one entry resized from the first page to the end.

#include "batch/wizards/CResizeWizard.h"
#include "tests/batch/wizards/WizardTestSupport.h"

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

} // namespace
