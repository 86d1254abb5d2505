/*
 * Checks filters that are built out of other filters: crayon drawing and glowing edges on top of
 * Sobel, and the old photo effect on top of a colorize step. The composites reach their colorize
 * and glow steps through the function pointers in GetChainedFilterServices, which the tests
 * replace with fakes whose result is easy to predict. ServicesGuard puts the pointers back, so the
 * last test can run with the program's own services. Expected pictures are made by running the
 * inner step separately and comparing.
 */
#include "TextureTestSupport.h"

#include "imaging/BlendModes.h"
#include "imaging/filters/adjust/CColorize.h"
#include "imaging/filters/blur/CSobel.h"
#include "imaging/filters/blur/ChainedFilterServices.h"
#include "imaging/filters/blur/CompositeEffects.h"

#include <gtest/gtest.h>

using namespace orquil::test;

namespace {

// The last picture FakeColorize returned. Tests that install the fake clear it when they finish,
// or it would hold on to the picture until the program ends.
CDIBPtr g_lastTint;

// Stands in for the colour family's colorize: a warm shift, remembered for the checks.
CDIBPtr FakeColorize(const CDIBPtr& input, int, int, ImagingProgress, void*)
{
    CDIBPtr out = CDIBFactory::Acquire()->CopyDIB(input);
    for (int y = 0; y < out->GetHeight(); ++y)
        for (int x = 0; x < out->GetWidth(); ++x) {
            BYTE* p = out->GetScanLine(y) + 3 * x;
            // Red is clamped before the cast, since 230 + 40 = 270 would wrap to 14. The 3 * x
            // step means the fake works on 24-bit pictures only.
            p[2] = static_cast<BYTE>(std::min(255, p[2] + 40));
            p[0] = static_cast<BYTE>(p[0] / 2);
        }
    g_lastTint = out;
    return out;
}

// Stands in for the glow pixel routine: the Sobel edges from the filter's cache.
int FakeGlowRows(CImageFilter& filter, const CDIBPtr& output, const CDIBPtr&, const CGlowingEdgesParams& params)
{
    CDIBPtr edges;
    // Returning 0 reports a failed or cancelled edge pass to the calling filter before the empty
    // handle is used.
    if (!filter.GetCachedSobel(edges, params.progress, params.progressUser))
        return 0;
    // Copies the pixel bytes of each row and leaves the row padding alone.
    for (int y = 0; y < output->GetHeight(); ++y)
        std::copy(edges->GetScanLine(y), edges->GetScanLine(y) + 3 * output->GetWidth(), output->GetScanLine(y));
    return 1;
}

// Takes a copy of the shared service table and writes it back in the destructor. That also happens
// when a failed ASSERT leaves the test early, so a fake or a null pointer cannot reach the next
// test.
class ServicesGuard {
public:
    ServicesGuard() : m_saved(GetChainedFilterServices()) {}
    ~ServicesGuard() { GetChainedFilterServices() = m_saved; }

private:
    ChainedFilterServices m_saved;
};

struct CallCount {
    int calls = 0;
    static int Count(void* user, int, int)
    {
        ++static_cast<CallCount*>(user)->calls;
        return 1;
    }
};

} // namespace

TEST_F(ImagingTest, CrayonDrawingIsTheNegativeOfTheSobelEdges)
{
    const CDIBPtr input = Random24(19, 14, 3);
    CSobelParams sobel;
    const CDIBPtr edges = RunFilter<CSobel>(input, sobel);
    CCrayonDrawingParams params;
    const CDIBPtr crayon = RunFilter<CCrayonDrawing>(input, params);
    ASSERT_TRUE(edges && crayon);
    // A row has 19 * 3 = 57 bytes, and each must be 255 minus the edge byte, so an edge value of
    // 40 becomes 215.
    for (int y = 0; y < 14; ++y)
        for (int i = 0; i < 57; ++i)
            ASSERT_EQ(crayon->GetScanLine(y)[i], 255 - edges->GetScanLine(y)[i]) << y << "," << i;
    CancelAfter cancel;
    params.progress = CancelAfter::Progress;
    params.progressUser = &cancel;
    EXPECT_FALSE(RunFilter<CCrayonDrawing>(input, params));
}

TEST_F(ImagingTest, OldPhotoBlendsThePictureOverTheTintedTexture)
{
    ServicesGuard guard;
    const CDIBPtr input = Random24(24, 18, 5);
    COldParams params;
    GetChainedFilterServices().colorize = nullptr;
    EXPECT_FALSE(RunFilter<COld>(input, params)) << "no colorize installed";

    GetChainedFilterServices().colorize = FakeColorize;
    params.strength = 255; // opacity 0: the tinted texture alone
    const CDIBPtr texture = RunFilter<COld>(input, params);
    ASSERT_TRUE(texture && g_lastTint);
    EXPECT_TRUE(SameImagePixels(texture, g_lastTint));
    EXPECT_FALSE(SameImagePixels(texture, input));

    params.strength = 0; // the picture over the texture through mode 14 at full opacity
    // This run calls FakeColorize again, so g_lastTint now holds the texture of this run, and the
    // comparison below must use that one.
    const CDIBPtr full = RunFilter<COld>(input, params);
    ASSERT_TRUE(full);
    for (int y = 0; y < 18; ++y)
        for (int x = 0; x < 24; ++x) {
            BYTE base[3];
            std::memcpy(base, PixelAt(g_lastTint, x, y), 3);
            // The texture pixel is the base and the picture pixel goes on top; the blend writes
            // its result into base. Swapping the two would test a different picture.
            BlendPixelByMode(base, PixelAt(input, x, y), 255, BlendLuminosity);
            ASSERT_EQ(std::memcmp(PixelAt(full, x, y), base, 3), 0) << x << "," << y;
        }
    g_lastTint = CDIBPtr();
}

TEST_F(ImagingTest, OldPhotoKeepsItsCloudsOnlyWithTheKeepCacheFlag)
{
    ServicesGuard guard;
    GetChainedFilterServices().colorize = FakeColorize;
    const CDIBPtr input = Random24(30, 40, 6);
    // Each call makes a new filter, so the first run starts without clouds. Input and settings are
    // equal in both runs, so a difference in progress calls can only come from the cache.
    const auto runTwice = [&](int keep) {
        COld filter;
        filter.SetKeepCache(keep);
        CallCount first, second;
        COldParams params;
        params.progress = CallCount::Count;
        params.progressUser = &first;
        CDIBPtr out;
        EXPECT_TRUE(filter.Apply(out, input, params));
        params.progressUser = &second;
        EXPECT_TRUE(filter.Apply(out, input, params));
        return std::pair{first.calls, second.calls};
    };
    const auto [keptFirst, keptSecond] = runTwice(1);
    EXPECT_LT(keptSecond, keptFirst) << "the second run takes the clouds from the cache";
    const auto [freshFirst, freshSecond] = runTwice(0);
    EXPECT_EQ(freshSecond, freshFirst) << "without the flag the clouds are made again";
    g_lastTint = CDIBPtr();
}

TEST_F(ImagingTest, GlowingEdgesRunsTheInstalledGlowRoutine)
{
    ServicesGuard guard;
    const CDIBPtr input = Random24(16, 12, 7);
    CGlowingEdgesParams params;
    GetChainedFilterServices().glowingEdgesRows = nullptr;
    EXPECT_FALSE(RunFilter<CGlowingEdges>(input, params));
    GetChainedFilterServices().glowingEdgesRows = FakeGlowRows;
    CSobelParams sobel;
    // The fake glow copies the Sobel edges unchanged, so equality with a plain CSobel run proves
    // that the filter called the installed routine and kept its output.
    EXPECT_TRUE(SameImagePixels(RunFilter<CGlowingEdges>(input, params), RunFilter<CSobel>(input, sobel)));
}

TEST_F(ImagingTest, OldPhotoTintsThroughColorizeWithNothingInstalled)
{
    // The program's own services: the colour family's CColorize, not a stand-in.
    const CDIBPtr input = Random24(20, 16, 8);
    CColorizeParams sepia;
    // No guard is needed because nothing is replaced here, but the test relies on earlier tests
    // having restored the table. The default CColorizeParams supply the hue and saturation for
    // both sides.
    EXPECT_TRUE(
        SameImagePixels(GetChainedFilterServices().colorize(input, sepia.Hue, sepia.Saturation, nullptr, nullptr),
                        RunFilter<CColorize>(input, sepia)));
    COldParams params;
    params.strength = 255; // the tinted texture alone: warm, red above green above blue
    const CDIBPtr texture = RunFilter<COld>(input, params);
    ASSERT_TRUE(texture);
    int warm = 0;
    for (int y = 0; y < 16; ++y)
        for (int x = 0; x < 20; ++x) {
            const BYTE* p = PixelAt(texture, x, y);
            // Equal channels are allowed, because very dark or very light pixels may show no tint.
            // The counter then asks for at least one pixel where red is truly above blue.
            ASSERT_TRUE(p[2] >= p[1] && p[1] >= p[0]) << x << "," << y;
            warm += p[2] > p[0];
        }
    EXPECT_GT(warm, 0) << "the grey texture took the tint";
    params.strength = 0;
    EXPECT_TRUE(RunFilter<COld>(input, params));
}
