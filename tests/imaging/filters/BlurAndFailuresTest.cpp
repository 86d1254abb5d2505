/*
 * Covers the blur's kernel values and its edge-case radii, then runs four filters while
 * allocations are made to fail. The failure tests share the factory's state: a countdown picks the
 * allocation that fails, a low-memory flag records it, and a count of registered pictures reveals
 * leaks. The countdown must be set back to 0 after use, or it would reach into later allocations.
 */
#include "ImagingTestSupport.h"

#include "imaging/CGaussianBlur.h"
#include "imaging/CResample.h"
#include "imaging/TentBlur.h"
#include "imaging/filters/adjust/CFreeAngleRotate.h"
#include "imaging/filters/adjust/CUnsharpMask.h"

#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <limits>

using orquil::test::FillRandom;
using orquil::test::ImagingTest;

TEST(GaussianBlurKernel, ValuesFollowTheRadius)
{
    struct Case {
        float radius;
        int f;
        float e;
        int d;
        long long n;
    };
    const Case cases[] = {{10.0f, 7, 57.496f, 9, 81}, {30.0f, 22, 507.50f, 24, 576}, {0.0f, 1, 1.0f, 1, 1}};
    for (const Case& c : cases) {
        TentKernelValues values;
        ASSERT_TRUE(GetTentKernelValues(c.radius, &values)) << c.radius;
        EXPECT_EQ(values.f, c.f);
        EXPECT_NEAR(values.e, c.e, 0.01f);
        EXPECT_EQ(values.d, c.d);
        EXPECT_EQ(values.n, c.n);
    }
    TentKernelValues values;
    // NaN compares false with everything, so a plain test for a negative radius would let it
    // through. 3e38 is still a finite float, which makes it a case of its own beside infinity.
    for (float radius : {-1.0f, std::numeric_limits<float>::quiet_NaN(), std::numeric_limits<float>::infinity(), 3e38f})
        EXPECT_FALSE(GetTentKernelValues(radius, &values)) << radius;
}

TEST_F(ImagingTest, GaussianBlurRadiusZeroCopiesAndNegativeAllocatesNothing)
{
    CDIBPtr wide = Factory().GetDIB(7, 5, 64);
    FillRandom(wide, 4);
    // Radius 0 must copy with either kernel setting.
    for (int integer : {0, 1}) {
        CGaussianBlur blur;
        CGaussianBlurParams params;
        params.Radius = 0.0f;
        params.IntegerKernel = integer;
        CDIBPtr output;
        const CDIBPtr copy = blur.Apply(output, wide, params);
        ASSERT_TRUE(copy);
        for (int y = 0; y < 5; ++y)
            for (int x = 0; x < 7; ++x) {
                // A 64-bit pixel is four words, hence the step of 4 per x.
                const WORD* a = reinterpret_cast<const WORD*>(copy->GetScanLine(y)) + 4 * x;
                const WORD* b = reinterpret_cast<const WORD*>(wide->GetScanLine(y)) + 4 * x;
                // Six bytes are the three colour words. The fourth is left out because it does not
                // follow the random input: it comes out as 255.
                ASSERT_EQ(std::memcmp(a, b, 6), 0);
                ASSERT_EQ(a[3], 255) << "word 3";
            }
    }
    const std::size_t before = Factory().GetRegisteredCount();
    // The next allocation would fail: a negative radius must not reach it.
    Factory().FailAllocationForTest(1);
    CGaussianBlur blur;
    CGaussianBlurParams params;
    params.Radius = -1.0f;
    CDIBPtr output;
    EXPECT_FALSE(blur.Apply(output, wide, params));
    EXPECT_FALSE(Factory().IsLowMemory()) << "nothing was allocated";
    // The armed failure was not used up, so it has to be taken back here.
    Factory().FailAllocationForTest(0);
    EXPECT_EQ(Factory().GetRegisteredCount(), before);
}

TEST_F(ImagingTest, EveryFilterSurvivesAFailedAllocationAnywhere)
{
    const auto palette = orquil::test::ColourPalette(256);
    CDIBPtr colour = Factory().GetDIB(23, 21, 24);
    CDIBPtr indexed = Factory().GetDIB(23, 21, 8, 256, palette.data());
    CDIBPtr wide = Factory().GetDIB(23, 21, 64);
    for (const CDIBPtr& dib : {colour, indexed, wide})
        FillRandom(dib, 6);
    using Run = std::function<CDIBPtr(const CDIBPtr&)>;
    // Each run builds its own filter and starts from an empty output, so nothing kept from an
    // earlier run can spare an allocation.
    const Run runs[] = {
        [](const CDIBPtr& in) {
            CGaussianBlur f;
            CGaussianBlurParams p;
            p.Radius = 3.0f;
            CDIBPtr o;
            return f.Apply(o, in, p);
        },
        [](const CDIBPtr& in) {
            CResample f;
            CResampleParams p;
            p.targetSize = SIZE{31, 9};
            CDIBPtr o;
            return f.Apply(o, in, p);
        },
        [](const CDIBPtr& in) {
            CUnsharpMask f;
            CUnsharpMaskParams p;
            p.MaskAmount = 40;
            CDIBPtr o;
            return f.Apply(o, in, p);
        },
        [](const CDIBPtr& in) {
            CFreeAngleRotate f;
            CFreeAngleRotateParams p;
            p.Angle = 21.0;
            CDIBPtr o;
            return f.Apply(o, in, p);
        },
    };
    // Counted after the three inputs exist, so they belong to the baseline.
    const std::size_t before = Factory().GetRegisteredCount();
    for (std::size_t r = 0; r < std::size(runs); ++r)
        for (const CDIBPtr& input : {colour, indexed, wide}) {
            SCOPED_TRACE(testing::Message() << "filter " << r << " bits " << input->GetBitCount());
            // A clean run first proves that the filter accepts this depth; a null later on then
            // comes from the forced failure.
            ASSERT_TRUE(runs[r](input)) << "runs without a failure";
            // n moves the failure to a later allocation each time. Once n exceeds the number a
            // filter makes, the run simply succeeds.
            for (int n = 1; n <= 12; ++n) {
                Factory().FailAllocationForTest(n);
                const CDIBPtr result = runs[r](input);
                Factory().FailAllocationForTest(0);
                // The flag outlives the failure and would otherwise carry over into the next run.
                Factory().ClearLowMemory();
                // Null and a picture are both acceptable answers; what matters is no crash and no
                // leak.
                if (result) {
                    EXPECT_GT(result->GetWidth(), 0);
                }
            }
            // Each result went out of scope with its loop pass, so a higher count means a picture
            // that was never released.
            EXPECT_EQ(Factory().GetRegisteredCount(), before) << "nothing left behind";
        }
}
