/*
 * Tests how CDIBFactory hands out, finds again, copies and reports picture buffers. The factory
 * keeps a registry that holds a reference of its own, so a buffer goes away when the last outside
 * handle is dropped. Requests over existing memory either find the registered buffer of the same
 * geometry or make a view that shares the bits. The last test runs in a child process, where
 * memory can be limited.
 */
#include "ImagingTestSupport.h"

#include "imaging/CDIBFactory.h"
#include "platform/base/DebugOutput.h"
#include "tests/support/TestSupport.h"

#include <gtest/gtest.h>

#include <sys/resource.h>

#include <cstring>
#include <fstream>

using orquil::test::ImagingTest;

TEST_F(ImagingTest, HandleCountsFollowCopiesAndDrops)
{
    CDIBPtr dib = Factory().GetDIB(10, 10, 24);
    ASSERT_TRUE(dib);
    EXPECT_EQ(dib.GetRefCount(), 2); // the caller and the registry
    {
        CDIBPtr copy = dib;
        EXPECT_EQ(copy, dib);
        EXPECT_EQ(dib.GetRefCount(), 3);
    }
    EXPECT_EQ(dib.GetRefCount(), 2);
    // Assigning a handle to itself, or to another handle of the same buffer, must not let the
    // count fall to the point where the buffer is freed. The 3 below is dib, same and the
    // registry.
    dib = dib;
    CDIBPtr same = dib;
    dib = same;
    EXPECT_EQ(dib.GetRefCount(), 3);
    same.DropReference();
    EXPECT_TRUE(same.IsNull());
    EXPECT_EQ(same.IsValid(), nullptr);
    // Used only as a key for the lookup; after the drop it must not be dereferenced.
    CDIB* raw = dib.Get();
    EXPECT_TRUE(Factory().IsRegistered(raw));
    dib.DropReference();
    EXPECT_FALSE(Factory().IsRegistered(raw));
    EXPECT_EQ(Factory().GetRegisteredCount(), 0u);
}

TEST_F(ImagingTest, RequestOverRegisteredBitsFindsTheBufferOfThatGeometry)
{
    CDIBPtr original = Factory().GetDIB(100, 100, 24);
    ASSERT_TRUE(original);
    // The last argument names memory that is already registered. The same width, height and depth
    // give back the existing buffer and not a second one.
    CDIBPtr again = Factory().GetDIB(100, 100, 24, 0, nullptr, original->GetBits());
    EXPECT_EQ(again, original);
    CDIBPtr half = Factory().GetDIB(50, 100, 24, 0, nullptr, original->GetBits());
    ASSERT_TRUE(half);
    EXPECT_NE(half, original);
    EXPECT_EQ(half->GetWidth(), 50);
    // The narrower request is a new buffer object over the same memory, so writing through one
    // changes the other.
    EXPECT_EQ(half->GetBits(), original->GetBits());
    EXPECT_EQ(Factory().GetRegisteredCount(), 2u);
}

// Equal byte sizes used to be enough for a match: a 100 x 300 request over a registered
// 300 x 100 buffer came back 300 x 100.
TEST_F(ImagingTest, EqualByteSizeWithOtherGeometryIsNotTheSameBuffer)
{
    struct Case {
        int width, height, bits;
    };
    CDIBPtr wide = Factory().GetDIB(300, 100, 24);
    ASSERT_TRUE(wide);
    // Each case needs the same 90000 bytes as the first buffer: 300 x 3 x 100, 100 x 3 x 300, 900
    // x 1 x 100 and 150 x 6 x 100. Only the geometry can tell them apart.
    const Case cases[] = {{100, 300, 24}, {900, 100, 8}, {150, 100, 48}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.width);
        CDIBPtr other = Factory().GetDIB(c.width, c.height, c.bits, 0, nullptr, wide->GetBits());
        ASSERT_TRUE(other);
        EXPECT_NE(other, wide);
        EXPECT_EQ(other->GetWidth(), c.width);
        EXPECT_EQ(other->GetHeight(), c.height);
        EXPECT_EQ(other->GetBitCount(), c.bits);
        // Asking again finds that view, not the first buffer.
        EXPECT_EQ(Factory().GetDIB(c.width, c.height, c.bits, 0, nullptr, wide->GetBits()), other);
    }
}

TEST_F(ImagingTest, ViewLargerThanTheMemoryItShowsIsRefused)
{
    CDIBPtr small = Factory().GetDIB(10, 10, 24);
    ASSERT_TRUE(small);
    // 100 rows of 300 bytes are asked for over a buffer of 10 rows with 32 bytes each.
    EXPECT_FALSE(Factory().GetDIB(100, 100, 24, 0, nullptr, small->GetBits()));
    // The view has the size of the buffer, 320 bytes, but starts at offset 4 and would end four
    // bytes past it.
    EXPECT_FALSE(Factory().GetDIBView(10, 10, 24, 0, nullptr, false, small, 4));
    // A refused view is a bad request and must not be taken for a shortage of memory.
    EXPECT_FALSE(Factory().IsLowMemory());
}

TEST_F(ImagingTest, SectionRegisteredTwiceIsOneBuffer)
{
    BITMAPINFO info{};
    info.bmiHeader.biSize = 40;
    info.bmiHeader.biWidth = 4;
    info.bmiHeader.biHeight = 4;
    info.bmiHeader.biPlanes = 1;
    info.bmiHeader.biBitCount = 24;
    void* bits = nullptr;
    HBITMAP section = CreateDIBSection(nullptr, &info, DIB_RGB_COLORS, &bits, nullptr, 0);
    ASSERT_NE(section, nullptr);
    CDIBPtr first = Factory().GetDIBFromBitmap(section);
    CDIBPtr second = Factory().GetDIBFromBitmap(section);
    ASSERT_TRUE(first);
    EXPECT_EQ(first, second);
    EXPECT_EQ(first->GetBits(), bits);
    // Assigning an empty handle gives up one reference; second still keeps the buffer, and with it
    // the section, alive.
    first = CDIBPtr();
    DIBSECTION ds;
    EXPECT_NE(GetObject(section, sizeof ds, &ds), 0); // still alive: the buffer owns it
    second = CDIBPtr();
    EXPECT_EQ(GetObject(section, sizeof ds, &ds), 0); // deleted exactly once with the buffer
}

TEST_F(ImagingTest, CopiesAreDeepAndKeepFlags)
{
    CDIBPtr source = Factory().GetDIB(7, 5, 64);
    orquil::test::FillRandom(source, 3);
    source->AddFlags(0x10);
    CDIBPtr copy = Factory().CopyDIB(source);
    ASSERT_TRUE(copy);
    EXPECT_NE(copy->GetBits(), source->GetBits());
    // Seven pixels of 8 bytes fill a row of 56 bytes with no padding, so the whole image can be
    // compared in one go.
    EXPECT_EQ(std::memcmp(copy->GetBits(), source->GetBits(), source->GetImageSize()), 0);
    EXPECT_EQ(copy->GetFlags(), 0x10u);
    // A buffer whose rows already lie in one piece is returned as it is, without a copy.
    EXPECT_EQ(CopyDIBForProcessing(source), source);

    Factory().SetRowBlocksAllowed(1);
    CDIB* blocks = new CDIB(7, 5, 64, 0, nullptr, nullptr, false, CDIB::RowBlocksForced, 0x20);
    CDIBPtr blocked(blocks);
    // Rows in blocks need not follow each other in memory, so each one is reached through
    // GetScanLine.
    for (int y = 0; y < 5; ++y)
        std::memcpy(blocked->GetScanLine(y), source->GetScanLine(y), 56);
    CDIBPtr flat = CopyDIBForProcessing(blocked);
    ASSERT_TRUE(flat);
    EXPECT_TRUE(flat->IsContiguous());
    EXPECT_EQ(flat->GetFlags(), 0x20u);
    EXPECT_EQ(std::memcmp(flat->GetBits(), source->GetBits(), source->GetImageSize()), 0);
    // Making the contiguous copy must leave the factory's setting as the test had set it.
    EXPECT_EQ(Factory().GetRowBlocksAllowed(), 1);
}

TEST_F(ImagingTest, ReportListsAViewInsideAnotherBufferOnce)
{
    orquil::debug::CaptureSink capture;
    CDIBPtr big = Factory().GetDIB(64, 64, 24);
    big->SetName(u"big");
    // A row takes 64 x 3 = 192 bytes, so the offset of 1536 starts the view at row 8 of the big
    // buffer, and it ends within it.
    CDIBPtr view = Factory().GetDIBView(64, 8, 24, 0, nullptr, false, big, 64 * 3 * 8);
    ASSERT_TRUE(view);
    Factory().ReportDIBs();
    const std::string text = capture.Text();
    EXPECT_NE(text.find("CDIBFactory DIB Report"), std::string::npos);
    EXPECT_NE(text.find("Name=big"), std::string::npos);
    // Two buffers are registered, but the view's memory belongs to the big one and is not counted
    // again. The 12288 bytes round to 0.0 MB.
    EXPECT_NE(text.find("Total: 1 DIBs, 0.0 MB"), std::string::npos);
}

TEST_F(ImagingTest, HugeAllocationFailureGivesNullLowMemoryAndTheFactoryLine)
{
#if defined(ORQUIL_TEST_SANITIZED)
    GTEST_SKIP() << "the address sanitizer cannot run under an address-space limit";
#else
    orquil::test::ScopedTempDir dir;
    const auto logPath = dir.path() / "debug.txt";
    // The limit holds for a whole process, so it is set in a child and the other tests keep their
    // memory. The return values 10 to 13 tell which step failed.
    const int status = orquil::test::RunInChild([&] {
        // One gibibyte, well below the 20000 x 20000 x 8 = 3.2 billion bytes requested further
        // down, which are the 3125000 KB in the expected line.
        rlimit limit{1u << 30, 1u << 30};
        if (setrlimit(RLIMIT_AS, &limit) != 0)
            return 10;
        std::ofstream log(logPath);
        orquil::debug::SetSink([&](std::string_view line) { log << line; });
        CDIBFactory::CreateInstance();
        auto factory = CDIBFactory::Acquire();
        factory->ClearLowMemory();
        factory->SetRowBlocksAllowed(0);
        // Stays registered while the big request fails, which gives the report its one buffer and
        // shows that the failed one was not added.
        CDIBPtr keep = factory->GetDIB(16, 16, 24);
        CDIBPtr huge = factory->GetDIB(20000, 20000, 64);
        if (huge)
            return 11;
        if (!factory->IsLowMemory())
            return 12;
        if (factory->GetRegisteredCount() != 1)
            return 13;
        log.flush();
        return 0;
    });
    ASSERT_EQ(status, 0);
    const std::string text = orquil::test::ReadFile(logPath);
    EXPECT_NE(text.find("CDIBFactory::GetDIB: DIB allocation failed (20000 x 20000 x 64 BPP - 3125000 KB)\n"),
              std::string::npos)
        << text;
    EXPECT_NE(text.find("CDIBFactory DIB Report"), std::string::npos);
    EXPECT_NE(text.find("Total: 1 DIBs"), std::string::npos);
#endif
}
