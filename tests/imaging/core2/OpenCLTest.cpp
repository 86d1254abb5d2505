/*
 * Runs the ColorBalance kernel on an OpenCL device and compares every channel value with the same
 * arithmetic done on the processor. The other tests check what the context does without program
 * source, without a library or without a fitting device, and how its shared instance is made,
 * handed out and dropped. The fixture loads the language bundle first, because the context that
 * builds the program is given the bundle's resource handle. Tests that need a device skip
 * themselves where there is none.
 */
#include "imaging/OpenCLContext.h"
#include "platform/lang/LanguageBundle.h"

#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <random>
#include <vector>

namespace {

const std::filesystem::path kEnglish = std::filesystem::path(ORQUIL_LANG_DIR) / "1033" / "OrquilVantor7.rcc";

class OpenCLTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(orquil::lang::LoadBundle(kEnglish)) << kEnglish;
        OpenCLContext::SetAcceptCpuDevices(true);
    }
    void TearDown() override
    {
        // The switch is static and outlives the test, so it is put back here. GoogleTest calls
        // TearDown even when an assertion in SetUp has failed.
        OpenCLContext::SetAcceptCpuDevices(false);
        orquil::lang::UnloadBundle();
    }
};

// What the processor path of the balance pass computes for one channel value.
WORD BalanceOnProcessor(WORD v, float m)
{
    // In the default rounding mode a tie goes to the even number: 3 * 1.5 = 4.5 gives 4. The clamp
    // comes before the cast because converting a float outside the range of WORD is undefined.
    const float scaled = std::nearbyint(static_cast<float>(v) * m);
    return static_cast<WORD>(scaled < 0 ? 0 : (scaled > 65535 ? 65535 : scaled));
}

TEST_F(OpenCLTest, ProgramBuildsAndColorBalanceEqualsTheProcessorPath)
{
    OpenCLContext context(orquil::lang::GetResourceHandle());
    if (!context.IsAvailable())
        GTEST_SKIP() << "no OpenCL device (PoCL) on this machine";
    const OpenCLFunctions& cl = OpenCL();
    cl_program program = context.BuildProgramsAndKernels(0);
    ASSERT_NE(program, nullptr);
    EXPECT_EQ(context.BuildProgramsAndKernels(0), program); // built once
    EXPECT_EQ(context.BuildProgramsAndKernels(1), nullptr);

    constexpr int W = 37, H = 11;
    std::vector<WORD> pixels(W * H * 4);
    std::mt19937 random(3);
    for (WORD& v : pixels)
        v = static_cast<WORD>(random());
    // The factor 2.25 drives channel values from 29127 up into the clamp at 65535, 0.75 only
    // scales down, and 1.0 must leave the fourth channel as it was.
    const cl_float4 multipliers{{1.5f, 0.75f, 2.25f, 1.0f}};

    ASSERT_EQ(context.TryLock(), 1);
    cl_int error = CL_SUCCESS;
    cl_kernel kernel = cl.clCreateKernel(program, "ColorBalance", &error);
    ASSERT_EQ(error, CL_SUCCESS);
    const std::size_t bytes = pixels.size() * sizeof(WORD);
    cl_mem buffer = cl.clCreateBuffer(context.GetContext(), CL_MEM_READ_WRITE, bytes, nullptr, &error);
    ASSERT_EQ(error, CL_SUCCESS);
    ASSERT_EQ(
        cl.clEnqueueWriteBuffer(context.GetQueue(), buffer, CL_TRUE, 0, bytes, pixels.data(), 0, nullptr, nullptr),
        CL_SUCCESS);
    const cl_int width = W, height = H;
    ASSERT_EQ(cl.clSetKernelArg(kernel, 0, sizeof buffer, &buffer), CL_SUCCESS);
    ASSERT_EQ(cl.clSetKernelArg(kernel, 1, sizeof width, &width), CL_SUCCESS);
    ASSERT_EQ(cl.clSetKernelArg(kernel, 2, sizeof height, &height), CL_SUCCESS);
    ASSERT_EQ(cl.clSetKernelArg(kernel, 3, sizeof multipliers, &multipliers), CL_SUCCESS);
    std::size_t groupSize = 1;
    cl.clGetKernelWorkGroupInfo(kernel, context.GetDevice(), CL_KERNEL_WORK_GROUP_SIZE, sizeof groupSize, &groupSize,
                                nullptr);
    groupSize = std::min<std::size_t>(groupSize, 16);
    // The global size is rounded up to a multiple of the group size: with groups of 16 a width of
    // 37 gives (37 + 15) / 16 * 16 = 48. The kernel gets the true width as argument 1.
    const std::size_t global[2] = {(W + groupSize - 1) / groupSize * groupSize, H};
    const std::size_t local[2] = {groupSize, 1};
    ASSERT_EQ(cl.clEnqueueNDRangeKernel(context.GetQueue(), kernel, 2, nullptr, global, local, 0, nullptr, nullptr),
              CL_SUCCESS);
    std::vector<WORD> result(pixels.size());
    // CL_TRUE makes the read block, so the result is complete before the buffer is released.
    ASSERT_EQ(cl.clEnqueueReadBuffer(context.GetQueue(), buffer, CL_TRUE, 0, bytes, result.data(), 0, nullptr, nullptr),
              CL_SUCCESS);
    cl.clReleaseMemObject(buffer);
    cl.clReleaseKernel(kernel);
    context.Unlock();

    for (std::size_t i = 0; i < pixels.size(); ++i)
        ASSERT_EQ(result[i], BalanceOnProcessor(pixels[i], multipliers.s[i % 4])) << i;
}

TEST_F(OpenCLTest, WithoutTheProgramSourceNothingIsBuilt)
{
    OpenCLContext context(nullptr);
    if (!context.IsAvailable())
        GTEST_SKIP() << "no OpenCL device (PoCL) on this machine";
    EXPECT_EQ(context.BuildProgramsAndKernels(0), nullptr);
}

TEST(OpenCLLibrary, MissingLibraryAndGpuOnlySelection)
{
    // The expected value depends on whether a library is already loaded: if so, even an unknown
    // name or null returns 0, otherwise -1. The test therefore holds with and without OpenCL
    // installed.
    EXPECT_EQ(LoadOpenCLLibrary("libOrquilNoSuchOpenCL.so.9"), IsOpenCLLibraryLoaded() ? 0 : -1);
    EXPECT_EQ(LoadOpenCLLibrary(nullptr), IsOpenCLLibraryLoaded() ? 0 : -1);
    // A machine whose only device is a processor has no fitting device without the test switch.
    OpenCLContext::SetAcceptCpuDevices(false);
    OpenCLContext context(nullptr);
    if (context.IsLibraryLoaded() && !context.IsAvailable()) {
        EXPECT_EQ(context.BuildProgramsAndKernels(0), nullptr);
    }
    OpenCLContext::CreateInstance(nullptr);
    OpenCLContextRef held = OpenCLContext::Acquire();
    ASSERT_TRUE(held);
    // Dropping the instance only stops new references from being handed out. The one held here
    // keeps the context alive, so its switch can still be read and set.
    OpenCLContext::DestroyInstance();
    EXPECT_FALSE(OpenCLContext::Acquire());
    EXPECT_EQ(held->IsEnabled(), 0);
    held->SetEnabled(1);
    EXPECT_EQ(held->IsEnabled(), 1);
}

TEST(OpenCLLibrary, TheStartUpsContextIsMadeAtItsFirstUse)
{
    OpenCLContext::SetAcceptCpuDevices(false);
    for (const int enabled : {0, 1}) {
        SCOPED_TRACE(enabled);
        OpenCLContext::CreateInstanceOnFirstUse(nullptr, enabled);
        const OpenCLContextRef first = OpenCLContext::Acquire();
        ASSERT_TRUE(first) << "made when first asked for";
        EXPECT_EQ(first->IsEnabled(), enabled) << "with the start-up's switch";
        EXPECT_EQ(OpenCLContext::Acquire(), first) << "made once";
        // Each round ends without an instance, so the second value of the switch cannot be left
        // over from the first.
        OpenCLContext::DestroyInstance();
        EXPECT_FALSE(OpenCLContext::Acquire());
    }
    // Dropped before any use, it is never made.
    OpenCLContext::CreateInstanceOnFirstUse(nullptr, 1);
    OpenCLContext::DestroyInstance();
    EXPECT_FALSE(OpenCLContext::Acquire());
}

} // namespace
