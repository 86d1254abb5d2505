// The demosaic through OpenCL (PoCL's processor device in the tests): the same pixels as the
// processor path, or a fall-back that leaves the mosaic for it; what the device never gets.

#include "MosaicTestSupport.h"

#include "imaging/CDIB.h"
#include "imaging/CDIBFactory.h"
#include "imaging/OpenCLContext.h"
#include "imaging/develop/raw/CDemosaik.h"
#include "platform/lang/LanguageBundle.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>

namespace {

namespace ref = orquil::test::demosaic_reference;
using namespace orquil::test::demosaic_reference;

// Its resource handle is what OpenCLContext::CreateInstance receives, so the bundle must be loaded
// before the context is made.
const std::filesystem::path kEnglish = std::filesystem::path(ORQUIL_LANG_DIR) / "1033" / "OrquilVantor7.rcc";

class DemosaicDeviceTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        CDIBFactory::CreateInstance();
        ASSERT_TRUE(orquil::lang::LoadBundle(kEnglish)) << kEnglish;
        // Has to be set before CreateInstance, since PoCL offers the processor itself as the
        // device.
        OpenCLContext::SetAcceptCpuDevices(true);
        OpenCLContext::CreateInstance(orquil::lang::GetResourceHandle());
        m_context = OpenCLContext::Acquire();
        if (!m_context || !m_context->IsAvailable())
            GTEST_SKIP() << "no OpenCL device (PoCL) on this machine";
        m_context->SetEnabled(1);
    }
    // gtest also calls this after a failed or skipped SetUp, so m_context may be empty here. The
    // steps run against the order of SetUp: the fixture's own reference goes first, then the
    // instance, and the bundle whose handle it was given goes last.
    void TearDown() override
    {
        m_context.reset();
        OpenCLContext::DestroyInstance();
        OpenCLContext::SetAcceptCpuDevices(false);
        orquil::lang::UnloadBundle();
    }

    OpenCLContextRef m_context;
};

// Settings for the whole height with unequal gains, so that a missing or swapped white balance
// shows up in the pixels. The tests change single fields from here.
CDemosaikParams Block(std::uint32_t pattern, int height)
{
    CDemosaikParams p;
    p.formatSwitch = 0;
    p.Pattern = pattern;
    p.Multipliers = {2.05, 1.0, 1.55, 1.0};
    p.firstRow = 0;
    p.endRow = height;
    return p;
}

/// What the processor path makes of the mosaic.
ref::Mosaic OnProcessor(ref::Mosaic m, CDemosaikParams block)
{
    CDIBPtr dib = ToDIB(m);
    CDemosaik filter;
    CDIBPtr out;
    EXPECT_TRUE(filter.Run(out, dib, block).IsValid());
    return FromDIB(dib);
}

/// Largest difference of the colour channels over the outer frame.
int FrameDifference(ref::Mosaic& a, ref::Mosaic& b, int frame)
{
    int largest = 0;
    for (int y = 0; y < a.height; ++y)
        for (int x = 0; x < a.width; ++x)
            if (y < frame || y >= a.height - frame || x < frame || x >= a.width - frame)
                for (int c = 0; c < 3; ++c)
                    largest = std::max(largest, std::abs(a.At(y, x)[static_cast<std::size_t>(c)] -
                                                         b.At(y, x)[static_cast<std::size_t>(c)]));
    return largest;
}

TEST_F(DemosaicDeviceTest, DeviceEqualsTheProcessorOrFallsBackUntouched)
{
    for (std::uint32_t pattern : {kRGGB, kBGGR, kGRBG, kGBRG})
        for (auto [width, height] : {std::pair{45, 31}, std::pair{300, 17}}) {
            SCOPED_TRACE(testing::Message() << std::hex << pattern << std::dec << " " << width << "x" << height);
            // Mid-range values: no colour is clamped, where the device reads differences from pixels.
            ref::Mosaic m = RandomMosaic(width, height, pattern, 21, 16384, 49151);
            const CDemosaikParams block = Block(pattern, height);
            ref::Mosaic expected = OnProcessor(m, block);
            CDIBPtr dib = ToDIB(m);
            CDemosaik filter;
            CDemosaikParams params = block;
            CDIBPtr out;
            // Set by RunOpenCL when the processor has to do the work. Both outcomes are accepted,
            // but each has its own demand on dib: the original mosaic or the finished picture.
            int fallBack = 0;
            CDIBPtr result = filter.RunOpenCL(out, dib, params, &fallBack);
            ref::Mosaic actual = FromDIB(dib);
            if (fallBack) {
                EXPECT_FALSE(result.IsValid());
                EXPECT_EQ(FirstDifference(actual, m), "") << "a fall-back leaves the mosaic for the processor";
                continue;
            }
            ASSERT_TRUE(result.IsSameDIB(dib));
            // The interior bit for bit; the frame is filled after the undo here, before it there.
            EXPECT_EQ(FirstDifference(actual, expected, 3, 3), "");
            // Levels of the 16-bit scale: the frame may be off by 2 of 65535.
            EXPECT_LE(FrameDifference(actual, expected, 3), 2);
        }
}

TEST_F(DemosaicDeviceTest, WhatTheDeviceDoesNotTakeFallsBack)
{
    struct Case {
        const char* name;
        void (*change)(CDemosaikParams&);
        // Row blocks belong to the DIB and not to the parameters, so they need their own field
        // instead of a change function.
        bool rowBlocks;
    };
    const Case cases[] = {
        {"row repeat 2", [](CDemosaikParams& p) { p.RowRepeat = 2; }, false},
        {"second repeat 2", [](CDemosaikParams& p) { p.SecondRepeat = 2; }, false},
        {"row blocks", [](CDemosaikParams&) {}, true},
        {"quality 3", [](CDemosaikParams& p) { p.Quality = 3; }, false},
        {"quality 2", [](CDemosaikParams& p) { p.Quality = 2; }, false},
        {"four colours", [](CDemosaikParams& p) { p.ColorCount = 4; }, false},
        {"layout 1", [](CDemosaikParams& p) { p.LayoutFlag = 1; }, false},
        {"pattern 0", [](CDemosaikParams& p) { p.Pattern = 0; }, false},
        {"index 3 in the pattern", [](CDemosaikParams& p) { p.Pattern = kFourColour; }, false},
    };
    auto factory = CDIBFactory::Acquire();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ref::Mosaic m = RandomMosaic(20, 24, kRGGB, 2);
        // Forced for this one allocation and switched off straight after it, so later DIBs are not
        // affected.
        factory->SetRowBlocksAllowed(c.rowBlocks ? CDIB::RowBlocksForced : 0);
        CDIBPtr dib = factory->GetDIB(20, 24, 64);
        factory->SetRowBlocksAllowed(0);
        // Without this check the row-block case could run on an ordinary DIB and test something
        // else.
        ASSERT_EQ(dib->HasRowBlocks(), c.rowBlocks);
        WriteRows(m, dib);
        CDemosaikParams block = Block(kRGGB, 24);
        c.change(block);
        CDemosaik filter;
        CDIBPtr out;
        int fallBack = 0;
        // A refusal has three parts: no result, the fall-back flag, and a mosaic left exactly as
        // it was, because the processor path starts from it.
        EXPECT_FALSE(filter.RunOpenCL(out, dib, block, &fallBack).IsValid());
        EXPECT_EQ(fallBack, 1);
        ref::Mosaic after = FromDIB(dib);
        EXPECT_EQ(FirstDifference(after, m), "");
    }
}

int CancelAtThird(void* user, int, int)
{
    // Counts in the caller's int: calls one and two return 1 and go on, the third returns 0 and
    // stops the run.
    return ++*static_cast<int*>(user) < 3;
}

TEST_F(DemosaicDeviceTest, ACancelIsNoFallBackAndApplyGivesTheProcessorsPixels)
{
    ref::Mosaic m = RandomMosaic(40, 30, kRGGB, 8, 16384, 49151);
    {
        CDIBPtr dib = ToDIB(m);
        CDemosaikParams block = Block(kRGGB, 30);
        int calls = 0;
        block.progress = CancelAtThird;
        block.progressUser = &calls;
        CDemosaik filter;
        CDIBPtr out;
        int fallBack = 0;
        const CDIBPtr result = filter.RunOpenCL(out, dib, block, &fallBack);
        EXPECT_FALSE(result.IsValid());
        // The flag sends the work to the processor path, so a cancel must leave it at 0, or the
        // stopped work would be started again.
        if (calls == 3) { // the device ran; else it fell back before the first report
            EXPECT_EQ(fallBack, 0);
        }
    }
    const CDemosaikParams block = Block(kRGGB, 30);
    ref::Mosaic expected = OnProcessor(m, block);
    // A fresh DIB, as the cancelled run may have left its own half done. Apply may use the device
    // or the processor, so only the interior, where both agree exactly, is compared.
    CDIBPtr dib = ToDIB(m);
    CDemosaikParams params = block;
    CDemosaik filter;
    CDIBPtr out;
    ASSERT_TRUE(filter.Apply(out, dib, params).IsSameDIB(dib));
    ref::Mosaic actual = FromDIB(dib);
    EXPECT_EQ(FirstDifference(actual, expected, 3, 3), "");
}

} // namespace
