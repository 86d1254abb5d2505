/*
 * Runs each filter twice over the same random picture, with one thread and then with three, and
 * expects equal pixel bytes. A case holds a bit depth, a size and a callable that sets the
 * parameters and runs one filter. The callable knows nothing of threads; Threads objects around
 * the calls set the counts.
 */
#include "ImagingTestSupport.h"

#include "imaging/CGaussianBlur.h"
#include "imaging/CImageFilter.h"
#include "imaging/CResample.h"
#include "imaging/TentBlur.h"
#include "imaging/filters/adjust/CFreeAngleRotate.h"
#include "imaging/filters/adjust/CUnsharpMask.h"

#include <gtest/gtest.h>
#include <omp.h>

#include <cstring>
#include <functional>
#include <memory>

using orquil::test::FillRandom;
using orquil::test::ImagingTest;

namespace {

// The OpenMP team and the filters' processor count for one scope.
class Threads {
public:
    // The old team size has to be read here, before the body overwrites it.
    explicit Threads(int count) : m_saved(omp_get_max_threads())
    {
        omp_set_num_threads(count);
        SetFilterProcessorCountForTest(count);
    }
    ~Threads()
    {
        omp_set_num_threads(m_saved);
        // The filters' count goes back to 0, not to a saved value, so an inner Threads would also
        // end the outer one's setting.
        SetFilterProcessorCountForTest(0);
    }
    Threads(const Threads&) = delete;
    Threads& operator=(const Threads&) = delete;

private:
    int m_saved;
};

bool SameRowsOf(const CDIBPtr& a, const CDIBPtr& b)
{
    if (!a || !b || a->GetWidth() != b->GetWidth() || a->GetHeight() != b->GetHeight() ||
        a->GetBitCount() != b->GetBitCount())
        return false;
    // Rounded up to whole bytes: 1031 pixels of 24 bits are 3093 bytes. Whatever a scan line holds
    // beyond them is not compared.
    const std::size_t bytes = (static_cast<std::size_t>(a->GetWidth()) * a->GetBitCount() + 7) / 8;
    for (int y = 0; y < a->GetHeight(); ++y)
        if (std::memcmp(a->GetScanLine(y), b->GetScanLine(y), bytes) != 0)
            return false;
    return true;
}

template <typename Filter, typename Params> CDIBPtr RunFilter(const CDIBPtr& input, Params params)
{
    // A new filter for each run, so nothing kept in the object can pass from the one-thread run to
    // the team's.
    Filter filter;
    CDIBPtr output;
    return filter.Apply(output, input, params);
}

} // namespace

// Columns and rows are split among the threads in blocks: odd sizes leave short blocks at the end
// of every thread's share. The blur uses a team only from about a million pixels; the others at
// any size.
TEST_F(ImagingTest, ThreadTeamsGiveWhatOneThreadGives)
{
    const SIZE large{1031, 1019}, small{311, 197};
    // 1031 x 1019 is 1,050,589 pixels. Should the threshold rise above that, the blur cases would
    // compare two single-threaded runs and prove nothing, so the test stops here instead.
    ASSERT_GE(large.cx * large.cy, kTentBlurParallelPixels);
    struct Case {
        const char* name;
        int bits;
        SIZE size;
        std::function<CDIBPtr(const CDIBPtr&)> run;
    };
    auto blur = [](float radius, int integer) {
        // Captures by value, because the returned callable outlives the arguments of blur.
        return [=](const CDIBPtr& in) {
            CGaussianBlurParams p;
            p.Radius = radius;
            p.IntegerKernel = integer;
            return RunFilter<CGaussianBlur>(in, p);
        };
    };
    auto resample = [](int w, int h) {
        return [=](const CDIBPtr& in) {
            CResampleParams p;
            p.targetSize = SIZE{w, h};
            p.filterId = 5;
            return RunFilter<CResample>(in, p);
        };
    };
    auto rotate = [](const CDIBPtr& in) {
        CFreeAngleRotateParams p;
        p.Angle = 7.0;
        return RunFilter<CFreeAngleRotate>(in, p);
    };
    auto sharpen = [](const CDIBPtr& in) {
        CUnsharpMaskParams p;
        p.Radius = 2.0f;
        p.MaskAmount = 50;
        return RunFilter<CUnsharpMask>(in, p);
    };
    const Case cases[] = {
        {"blur grey", 8, large, blur(6.5f, 0)},
        {"blur colour", 24, large, blur(2.0f, 1)},
        {"resample up", 24, small, resample(467, 301)},
        {"resample down", 64, small, resample(101, 67)},
        {"rotate colour", 24, small, rotate},
        {"rotate wide", 64, small, rotate},
        {"sharpen colour", 24, small, sharpen},
    };
    for (const Case& c : cases) {
        const CDIBPtr input =
            c.bits == 8 ? Factory().GetGreyDIB(c.size.cx, c.size.cy) : Factory().GetDIB(c.size.cx, c.size.cy, c.bits);
        ASSERT_TRUE(input);
        FillRandom(input, static_cast<unsigned>(c.bits));
        CDIBPtr single, team;
        {
            Threads one(1);
            single = c.run(input);
        }
        {
            Threads three(3);
            team = c.run(input);
        }
        ASSERT_TRUE(single && team) << c.name;
        EXPECT_TRUE(SameRowsOf(single, team)) << c.name;
    }
}
