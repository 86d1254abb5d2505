/*
 * Exercises the result caches of CImageFilter: a CacheHost gets a source, a GetCached call fills a
 * cache, and a second call shows whether the stored result was used. A hit is recognised by a
 * progress count that does not move, by a result that shares the first one's buffer, or by both.
 * Settings that belong to the key must cause a new run when they change, while the callback, the
 * thread switch and the progress start must not. CheckBlockAccessor applies the same checks to
 * filters with a settings block of their own.
 */
#include "TextureTestSupport.h"

#include "imaging/filters/blur/CDauber.h"
#include "imaging/filters/blur/CPixelate.h"
#include "imaging/filters/blur/CRipple.h"
#include "imaging/params/BlurParams.h"
#include "imaging/params/ConvolutionKernel.h"
#include "imaging/params/EffectsParams.h"

#include <gtest/gtest.h>

using namespace orquil::test;

namespace {

// A filter that only hosts the caches over a source of the test's choosing.
class CacheHost : public CImageFilter {
public:
    CDIBPtr Run(CDIBPtr& output, const CDIBPtr&, CFilterParams&) override { return output = CDIBPtr(); }
    // Only assigns the member and clears no cache, so the tests set the source once, before a new
    // host's first cached call.
    void SetSource(const CDIBPtr& source) { m_currentSource = source; }
};

struct Counter {
    int calls = 0;
    // Static to fit the plain callback type; the object arrives through user. Returning 1 lets the
    // run go on, and a count of zero means that no filter reported progress.
    static int Count(void* user, int, int)
    {
        ++static_cast<Counter*>(user)->calls;
        return 1;
    }
};

// The block keeps the address of counter, so the counter has to outlive each call that uses the
// block.
CCloudParams Clouds(Counter& counter)
{
    CCloudParams params;
    params.octaves = 3;
    params.persistence = 0.5;
    params.frequency = 0.1;
    params.cover = 5;
    params.sharpness = 0.97;
    params.progress = Counter::Count;
    params.progressUser = &counter;
    return params;
}

} // namespace

TEST_F(ImagingTest, BlockCacheAnswersEqualSettingsWhateverTheBasePart)
{
    CacheHost host;
    host.SetSource(Random24(16, 12, 1));
    Counter first, second, third;
    CCloudParams block = Clouds(first);
    CDIBPtr a, b, c;
    ASSERT_TRUE(host.GetCachedClouds(a, block));
    EXPECT_GT(first.calls, 0);

    CCloudParams again = Clouds(second); // another callback and thread switch: still a hit
    again.multiThread = 0;
    again.progressStart = 0.5;
    host.GetCachedClouds(b, again);
    EXPECT_EQ(second.calls, 0);
    EXPECT_TRUE(b.IsSameDIB(a));

    CCloudParams negativeZero = Clouds(third);
    negativeZero.persistence = 0.0;
    // Stores a result for 0.0; the count is then cleared, so only a run for -0.0 can raise it.
    host.GetCachedClouds(c, negativeZero);
    third.calls = 0;
    negativeZero.persistence = -0.0; // equal as numbers, not bit for bit
    host.GetCachedClouds(c, negativeZero);
    EXPECT_GT(third.calls, 0);

    // Dropping the caches forces a new run with unchanged settings.
    host.SetKeepCache(1);
    second.calls = 0;
    // The last stored result belongs to persistence -0.0, while again asks for 0.5. The cache
    // answers for its latest settings only, so the earlier 0.5 result is gone.
    host.GetCachedClouds(b, again);
    EXPECT_GT(second.calls, 0) << "persistence changed since";
    second.calls = 0;
    host.GetCachedClouds(b, again);
    EXPECT_EQ(second.calls, 0);
    // Turning the switch off drops the stored result, so the settings that have just hit run the
    // filter again.
    host.SetKeepCache(0);
    host.GetCachedClouds(b, again);
    EXPECT_GT(second.calls, 0);
}

TEST_F(ImagingTest, CancelledRunLeavesTheCacheEmpty)
{
    CacheHost host;
    host.SetSource(Random24(16, 12, 1));
    Counter unused;
    CCloudParams block = Clouds(unused);
    CancelAfter cancel;
    block.progress = CancelAfter::Progress;
    block.progressUser = &cancel;
    CDIBPtr result;
    // The callback is not part of the key, so a stored cancelled result would answer the next call
    // with a count of 0.
    EXPECT_FALSE(host.GetCachedClouds(result, block));
    Counter counter;
    block.progress = Counter::Count;
    block.progressUser = &counter;
    EXPECT_TRUE(host.GetCachedClouds(result, block));
    EXPECT_GT(counter.calls, 0) << "ran again";

    // The Sobel cache has no key: a cancel keeps it empty, the next call fills it and then answers.
    CancelAfter sobelCancel;
    // result still holds the clouds from above, and the cancelled call must come back empty all
    // the same.
    EXPECT_FALSE(host.GetCachedSobel(result, CancelAfter::Progress, &sobelCancel));
    Counter sobel;
    CDIBPtr edges, again;
    ASSERT_TRUE(host.GetCachedSobel(edges, Counter::Count, &sobel));
    // Both Sobel calls share one counter, so a hit means that the total stays where the first call
    // left it.
    const int calls = sobel.calls;
    host.GetCachedSobel(again, Counter::Count, &sobel);
    EXPECT_EQ(sobel.calls, calls);
    EXPECT_TRUE(again.IsSameDIB(edges));
}

TEST_F(ImagingTest, NumericCachesKeyOnTheirInts)
{
    CacheHost host;
    host.SetSource(Random24(10, 9, 2));
    Counter counter;
    CDIBPtr a, b;
    ASSERT_TRUE(host.GetCachedHSL(a, 0, -100, 0, Counter::Count, &counter));
    const int calls = counter.calls;
    host.GetCachedHSL(b, 0, -100, 0, Counter::Count, &counter);
    EXPECT_EQ(counter.calls, calls);
    // Only the last of the three numbers differs, which is enough for a new run.
    host.GetCachedHSL(b, 0, -100, 1, Counter::Count, &counter);
    EXPECT_GT(counter.calls, calls);
    EXPECT_FALSE(b.IsSameDIB(a));

    // The convolution always comes back as 8-bit grey, from 24 and 64-bit sources alike.
    for (int bits : {24, 64}) {
        // A new host for each depth: SetSource leaves the caches alone, so a shared host could
        // answer with the 24-bit picture's map.
        CacheHost convolveHost;
        CDIBPtr source = Factory().GetDIB(12, 10, bits);
        FillRandom(source, 3);
        // The fourth word of each 64-bit pixel gets one fixed value, so only the three colour
        // words stay random.
        if (bits == 64)
            for (int y = 0; y < 10; ++y)
                for (int x = 0; x < 12; ++x)
                    reinterpret_cast<WORD*>(source->GetScanLine(y))[4 * x + 3] = 0xFFFF;
        convolveHost.SetSource(source);
        const ConvolutionKernel kernel = NamedKernel(3);
        CDIBPtr map, again;
        ASSERT_TRUE(convolveHost.GetCachedConvolution(map, kernel, nullptr, nullptr)) << bits;
        EXPECT_EQ(map->GetPixelFormat(), PF_GREY8);
        // No callback is given here, so the shared buffer is the only sign of a hit.
        convolveHost.GetCachedConvolution(again, kernel, nullptr, nullptr);
        EXPECT_TRUE(again.IsSameDIB(map));
        convolveHost.GetCachedConvolution(again, NamedKernel(0), nullptr, nullptr);
        EXPECT_FALSE(again.IsSameDIB(map));
    }
}

namespace {

// One block cache through its accessor: the filter's own result first, the same buffer again for
// equal settings (another progress call-back included), a new run for a changed setting.
template <class Filter, class Params, class Accessor, class Change>
void CheckBlockAccessor(const char* name, Params block, Accessor accessor, Change change)
{
    SCOPED_TRACE(name);
    CacheHost host;
    const CDIBPtr source = Random24(24, 18, 9);
    host.SetSource(source);
    CDIBPtr first, again, changed;
    ASSERT_TRUE((host.*accessor)(first, block));
    // A direct run on the same source gives the reference pixels. It works on a copy of the
    // settings and leaves block as it was for the comparisons that follow.
    Filter filter;
    Params direct = block;
    CDIBPtr expected;
    ASSERT_TRUE(filter.Apply(expected, source, direct));
    EXPECT_TRUE(SameImagePixels(first, expected)) << "the cached filter's own output";

    Counter other;
    Params equal = block;
    equal.progress = Counter::Count;
    equal.progressUser = &other;
    equal.multiThread = 0;
    (host.*accessor)(again, equal);
    EXPECT_TRUE(again.IsSameDIB(first)) << "equal settings reuse the result";
    EXPECT_EQ(other.calls, 0);

    Params different = block;
    // change has to touch a setting that shows in a 24 x 18 picture, because the last check wants
    // different pixels and not merely another buffer.
    change(different);
    ASSERT_TRUE((host.*accessor)(changed, different));
    EXPECT_FALSE(changed.IsSameDIB(first)) << "a changed setting runs the filter again";
    EXPECT_FALSE(SameImagePixels(changed, first));
}

} // namespace

TEST_F(ImagingTest, DauberPixelateAndRippleCachesKeyOnTheirBlocks)
{
    CDauberParams dauber;
    dauber.StrokeLength = 6;
    CheckBlockAccessor<CDauber>("dauber", dauber, &CImageFilter::GetCachedDauber,
                                [](CDauberParams& p) { p.RandomSeed = 7; });
    // The 24 x 18 source has a diagonal of 30 and a tenth of it is 3, so 40 per cent gives 1.2 and
    // 80 per cent 2.4, cut to cells of 1 and 2 pixels.
    CPixelateParams pixelate;
    pixelate.CellWidth = 40; // per cent of a tenth of the diagonal: 1-pixel cells, then 2
    CheckBlockAccessor<CPixelate>("pixelate", pixelate, &CImageFilter::GetCachedPixelate,
                                  [](CPixelateParams& p) { p.CellWidth = 80; });
    CRippleParams ripple;
    ripple.Wavelength = 6;
    // Adding to Amplitude changes it whatever its default is.
    CheckBlockAccessor<CRipple>("ripple", ripple, &CImageFilter::GetCachedRipple,
                                [](CRippleParams& p) { p.Amplitude += 3; });
}
