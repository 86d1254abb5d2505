#include "imaging/SwapFile.h"
#include "platform/base/Text.h"
#include "tests/imaging/core2b/Core2bSupport.h"
#include "tests/support/TestSupport.h"

#include <atomic>
#include <thread>
#include <vector>

namespace {

using namespace orquil::test;

class FactoryLooseEndsTest : public TwoThreadImagingTest {};

TEST_F(FactoryLooseEndsTest, GetDIBFromDiskThroughTheFactory)
{
    ScopedTempDir dir;
    const std::u16string path = orquil::text::Utf8ToUtf16((dir.path() / "3.zel").string());
    const CDIBPtr image = RandomImage(Kind::Rgb24, 21, 13, 1);
    ASSERT_TRUE(WriteDIBToDisk(image, path.c_str()));

    const CDIBPtr back = Factory().GetDIBFromDisk(path.c_str(), 0);
    ASSERT_TRUE(back);
    EXPECT_TRUE(Factory().IsRegistered(back.Get()));
    EXPECT_TRUE(SamePixels(back, image));

    const std::u16string missing = orquil::text::Utf8ToUtf16((dir.path() / "4.zel").string());
    Factory().ClearLowMemory();
    EXPECT_FALSE(Factory().GetDIBFromDisk(missing.c_str(), 0));
    EXPECT_TRUE(Factory().IsLowMemory());
}

// While one thread flattens a row-block buffer, others keep allocating: none of them may see the
// row-block setting switched off, and the setting must survive all of it.
TEST_F(FactoryLooseEndsTest, CopyForProcessingKeepsTheRowBlockSettingOfOtherThreads)
{
    Factory().SetRowBlocksAllowed(CDIB::RowBlocksForced);
    const CDIBPtr source = RandomImage(Kind::Rgb64, 64, 48, 2);
    ASSERT_TRUE(source->HasRowBlocks());

    std::atomic<int> contiguousSeen{0};
    std::atomic<int> badCopies{0};
    std::vector<std::thread> threads;
    for (int t = 0; t < 4; ++t)
        threads.emplace_back([&, t] {
            for (int i = 0; i < 3000; ++i) {
                if (t % 2 == 0) {
                    const CDIBPtr copy = CopyDIBForProcessing(source);
                    if (!copy || !copy->IsContiguous() || !SamePixels(copy, source))
                        ++badCopies;
                } else {
                    const CDIBPtr fresh = CDIBFactory::Acquire()->GetDIB(8, 8, 64);
                    if (!fresh || !fresh->HasRowBlocks())
                        ++contiguousSeen;
                }
            }
        });
    for (std::thread& thread : threads)
        thread.join();
    EXPECT_EQ(badCopies.load(), 0);
    EXPECT_EQ(contiguousSeen.load(), 0);
    EXPECT_EQ(Factory().GetRowBlocksAllowed(), CDIB::RowBlocksForced);
}

} // namespace
