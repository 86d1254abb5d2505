#include "ImagingTestSupport.h"

#include "imaging/CImageFilter.h"
#include "imaging/FillCopy.h"

#include <gtest/gtest.h>

#include <atomic>
#include <cstring>

using orquil::test::FillRandom;
using orquil::test::ImagingTest;

namespace {

constexpr int kBoxType = 41;
constexpr int kUnregisteredType = 42;

class CVerticalBoxParams : public CFilterParams {
public:
    std::unique_ptr<CFilterParams> Clone() const override { return std::make_unique<CVerticalBoxParams>(*this); }
    int radius = 1;
};

std::atomic<int> g_runs{0};

// Averages each channel over 2 x radius + 1 rows (clamped to its input), so a strip needs radius
// rows of context on each side.
class CVerticalBox : public CImageFilter {
public:
    explicit CVerticalBox(int type = kBoxType, int threads = 4) : m_type(type), m_threads(threads) {}

    int GetFilterType() const override { return m_type; }
    int SupportsStrips() const override { return 1; }
    int GetStripOverlap(int, const CFilterParams& params) const override
    {
        return static_cast<const CVerticalBoxParams&>(params).radius;
    }
    int GetMaxThreads() const override { return m_threads; }

    CDIBPtr Run(CDIBPtr& output, const CDIBPtr& input, CFilterParams& base) override
    {
        ++g_runs;
        const auto& params = static_cast<const CVerticalBoxParams&>(base);
        output = CDIBFactory::Acquire()->GetDIB(input->GetWidth(), input->GetHeight(), 24);
        if (!output)
            return output;
        const int height = input->GetHeight(), bytes = 3 * input->GetWidth();
        for (int y = 0; y < height; ++y) {
            BYTE* out = output->GetScanLine(y);
            for (int i = 0; i < bytes; ++i) {
                int sum = 0;
                for (int k = -params.radius; k <= params.radius; ++k)
                    sum += input->GetScanLine(std::clamp(y + k, 0, height - 1))[i];
                out[i] = static_cast<BYTE>(sum / (2 * params.radius + 1));
            }
            if (base.progress && base.progress(base.progressUser, y, height) == 0) {
                output = CDIBPtr();
                return output;
            }
        }
        return output;
    }

private:
    int m_type;
    int m_threads;
};

struct Registration {
    Registration()
    {
        RegisterStripFilter(kBoxType, [] { return std::unique_ptr<CImageFilter>(std::make_unique<CVerticalBox>()); });
    }
} g_registration;

CDIBPtr ApplyBox(const CDIBPtr& input, int radius, bool split, int type = kBoxType, int threads = 4,
                 ImagingProgress progress = nullptr)
{
    CVerticalBox filter(type, threads);
    CVerticalBoxParams params;
    params.radius = radius;
    params.multiThread = split ? 1 : 0;
    params.progress = progress;
    CDIBPtr output;
    return filter.Apply(output, input, params);
}

int CancelHalfway(void*, int done, int total)
{
    return done < total / 2 ? 1 : 0;
}

} // namespace

TEST_F(ImagingTest, StripsGiveTheSameResultAsOneRun)
{
    struct Case {
        int width, height, radius, threads;
    };
    // Heights not divisible by the strip count, context wider than a strip (views clipped at the
    // image), and more strips than a 2-core machine has.
    const Case cases[] = {{33, 20, 1, 4}, {17, 101, 1, 4}, {8, 24, 5, 8}, {40, 67, 3, 3}, {5, 200, 0, 7}};
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.width << "x" << c.height << " radius " << c.radius << " threads "
                                        << c.threads);
        CDIBPtr input = Factory().GetDIB(c.width, c.height, 24);
        FillRandom(input, static_cast<unsigned>(c.height));
        g_runs = 0;
        CDIBPtr whole = ApplyBox(input, c.radius, false, kBoxType, c.threads);
        ASSERT_TRUE(whole);
        EXPECT_EQ(g_runs.load(), 1);
        g_runs = 0;
        CDIBPtr strips = ApplyBox(input, c.radius, true, kBoxType, c.threads);
        ASSERT_TRUE(strips);
        EXPECT_EQ(g_runs.load(), c.threads);
        EXPECT_TRUE(DIBPixelsEqual(whole, strips));
    }
}

TEST_F(ImagingTest, StripRunnerRunsSmallOrContextHeavyImagesWhole)
{
    struct Case {
        int height, radius, threads, runs;
    };
    const Case cases[] = {
        {19, 0, 4, 1},   // under 20 rows
        {20, 0, 4, 4},   //
        {100, 40, 4, 4}, // 20 is not more than 100 - 80
        {100, 41, 4, 1}, // mostly context
        {50, 1, 1, 1},   // one thread
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.height << " rows, overlap " << c.radius);
        CDIBPtr input = Factory().GetDIB(6, c.height, 24);
        FillRandom(input, 9);
        g_runs = 0;
        EXPECT_TRUE(ApplyBox(input, c.radius, true, kBoxType, c.threads));
        EXPECT_EQ(g_runs.load(), c.runs);
    }
}

TEST_F(ImagingTest, StripRunnerFailsWhenAStripFails)
{
    CDIBPtr input = Factory().GetDIB(12, 64, 24);
    FillRandom(input, 4);
    // Strip threads cannot make a filter of an unknown type.
    EXPECT_FALSE(ApplyBox(input, 1, true, kUnregisteredType));
    EXPECT_TRUE(ApplyBox(input, 1, false, kUnregisteredType));
    // The caller's cancel stops its own strip and the workers with it.
    EXPECT_FALSE(ApplyBox(input, 1, true, kBoxType, 4, &CancelHalfway));
    EXPECT_FALSE(ApplyBox(CDIBPtr(), 1, true));
    EXPECT_FALSE(RegisterStripFilter(0, [] { return std::unique_ptr<CImageFilter>(); }));
    EXPECT_FALSE(MakeStripFilter(kUnregisteredType));

    FilterStripJob empty;
    FilterThreadProc(empty);
    EXPECT_FALSE(empty.output);
}
