/*
 * Exercises the unsharp mask from its per-value curve up to whole pictures in 8, 16, 24 and 64
 * bits. Most tests build a flat or random picture, run it through a filter object and compare the
 * result with the input or with a second run under other settings. Since a filter object keeps its
 * work images between runs, tests that compare settings use a new object for each run, and the
 * reuse test keeps one on purpose. The brush tests install recording callbacks in place of the
 * develop services and remove them when the scope ends.
 */
#include "ImagingTestSupport.h"

#include "imaging/CDevelopParams.h"
#include "imaging/filters/adjust/CUnsharpMask.h"
#include "platform/base/WinMath.h"

#include <gtest/gtest.h>

#include <cstring>
#include <limits>
#include <vector>

using orquil::test::FillRandom;
using orquil::test::ImagingTest;

TEST(UnsharpMask, TheCurveRampsInAndFadesOut)
{
    // The rows below are filled by position, so the order of these fields matters.
    struct Case {
        int u, b, amount, threshold, detail;
        bool wide;
        int expected;
    };
    // Amount 200 becomes a strength of 512 / 256 = 2. In the last row the difference of 2560
    // doubles to 5120 and is faded by (13270 - 2560) / 13270, which gives 4132, or about 16 levels
    // of 256. That agrees with the 8-bit gain of 16 in the first row. In the threshold row the
    // difference of 3 doubles to 6 and is scaled by 3 / 5, giving 3.6 and so 4.
    const Case cases[] = {
        {110, 100, 200, 0, 50, false, 126},   // 10 above its blur gains 16
        {151, 100, 200, 0, 50, false, 151},   // 51 above: past the fade band
        {100, 100, 200, 0, 50, false, 100},   // flat
        {90, 100, 200, 0, 50, false, 74},     // below its blur: darker
        {110, 100, 0, 0, 50, false, 110},     // amount 0 acts as 1: below one level here
        {250, 240, 900, 0, 50, false, 255},   // clamped
        {103, 100, 200, 5, 50, false, 107}, // inside the threshold: MulDiv(-3 x 512, 3, 1280) rounds to -4
        {110 * 256, 100 * 256, 200, 0, 50, true, 110 * 256 + MulDiv(2560 * 512, 13270 - 2560, 3397120)},
    };
    for (const Case& c : cases)
        EXPECT_EQ(UnsharpSharpenValue(c.u, c.b, c.amount, c.threshold, c.detail, c.wide), c.expected)
            << c.u << " over " << c.b;
    EXPECT_EQ(UnsharpSharpenValue(110, 100, 0, 0, 50, false), UnsharpSharpenValue(110, 100, 1, 0, 50, false));
}

namespace {

// The filter comes in by reference so that a caller can run one object several times and see what
// it keeps. The settings are copied, which leaves the caller's block unchanged whatever Apply
// writes into its argument. A null result means the run failed or was cancelled.
CDIBPtr Sharpen(CUnsharpMask& filter, const CDIBPtr& input, const CUnsharpMaskParams& settings)
{
    CUnsharpMaskParams params = settings;
    CDIBPtr output;
    return filter.Apply(output, input, params);
}

// Compares size, depth and pixel bytes. A null on either side counts as different, even if both
// are null, so a test that expects a difference has to check for null first.
bool SamePictures(const CDIBPtr& a, const CDIBPtr& b)
{
    if (!a || !b || a->GetWidth() != b->GetWidth() || a->GetHeight() != b->GetHeight() ||
        a->GetBitCount() != b->GetBitCount())
        return false;
    // The stride may be longer than the pixels, so padding is left out: 20 pixels of 24 bits
    // compare 60 bytes. The depths used here are whole bytes, so the division loses nothing.
    const std::size_t bytes = a->GetWidth() * static_cast<std::size_t>(a->GetBitCount()) / 8;
    for (int y = 0; y < a->GetHeight(); ++y)
        if (std::memcmp(a->GetScanLine(y), b->GetScanLine(y), bytes) != 0)
            return false;
    return true;
}

// Repeats one byte over the picture, so a 16-bit sample becomes that byte twice: 0x60 gives
// 0x6060. The depth must be 8, 16, 24 or 64 for the callers' sample arithmetic to fit.
CDIBPtr Flat(int bits, int width, int height, BYTE value)
{
    CDIBPtr dib = bits == 8 ? CDIBFactory::Acquire()->GetGreyDIB(width, height)
                            : CDIBFactory::Acquire()->GetDIB(width, height, bits, 0, nullptr, nullptr, bits == 16, 0);
    for (int y = 0; y < height; ++y) {
        std::memset(dib->GetScanLine(y), value, dib->GetStride());
    }
    // The filter writes 0 into the fourth word of a 64-bit pixel. Clearing it here lets a flat
    // input equal its output byte for byte; with the memset value left in, those comparisons would
    // fail on that word alone.
    if (bits == 64) {
        for (int y = 0; y < height; ++y)
            for (int x = 0; x < width; ++x)
                reinterpret_cast<WORD*>(dib->GetScanLine(y))[4 * x + 3] = 0;
    }
    return dib;
}

} // namespace

TEST_F(ImagingTest, UnsharpMaskOnEveryDepth)
{
    // The four depths run the same steps, and the trace names the depth in any failure message.
    for (int bits : {8, 16, 24, 64}) {
        SCOPED_TRACE(bits);
        CUnsharpMaskParams params;
        params.Radius = 2.0f;
        const CDIBPtr flat = Flat(bits, 20, 14, 0x60);
        CUnsharpMask filter;
        const CDIBPtr flatOut = Sharpen(filter, flat, params);
        if (bits == 8 || bits == 24) {
            EXPECT_TRUE(SamePictures(flatOut, flat)) << "flat stays flat";
        } else {
            // The grey 16-bit blur truncates its single-precision mean, which may fall a level or two
            // short; the fade band doubles that, a few levels of 65535.
            ASSERT_TRUE(flatOut);
            // A 64-bit pixel has four words but three colour samples, so the step is 4 while c
            // runs over 3. The fourth word is 0 and would miss the expected 0x6060.
            const int samples = bits == 64 ? 3 : 1, step = bits == 64 ? 4 : 1;
            for (int y = 0; y < 14; ++y)
                for (int x = 0; x < 20; ++x)
                    for (int c = 0; c < samples; ++c)
                        ASSERT_NEAR(reinterpret_cast<const WORD*>(flatOut->GetScanLine(y))[x * step + c], 0x6060, 8);
        }

        CDIBPtr busy = Flat(bits, 20, 14, 0);
        FillRandom(busy, 5);
        // A nonzero fourth word makes the check below meaningful: the 0 found there must have been
        // written by the filter, not carried over from the input. Word 7 of the row is the fourth
        // word of pixel 1 (4 x 1 + 3).
        if (bits == 64) {
            for (int y = 0; y < 14; ++y)
                for (int x = 0; x < 20; ++x)
                    reinterpret_cast<WORD*>(busy->GetScanLine(y))[4 * x + 3] = 77;
        }
        CUnsharpMask first;
        const CDIBPtr sharp = Sharpen(first, busy, params);
        ASSERT_TRUE(sharp);
        EXPECT_FALSE(SamePictures(sharp, busy));
        if (bits == 64) {
            EXPECT_EQ(reinterpret_cast<const WORD*>(sharp->GetScanLine(3))[7], 0) << "fourth word";
        }
        // Amount 0 acts as 1.
        CUnsharpMaskParams none = params, one = params;
        none.Amount = 0;
        one.Amount = 1;
        // Two objects, so neither run can take over work images from the other.
        CUnsharpMask a, b;
        EXPECT_TRUE(SamePictures(Sharpen(a, busy, none), Sharpen(b, busy, one)));

        // The edge-mask weights as the picture: MaskAmount 0 weighs everything 1, so all white.
        CUnsharpMaskParams show = params;
        // ShowMask returns the weights themselves in the depth of the input, so full weight reads
        // 255 in byte samples and 65535 in word samples.
        show.ShowMask = 1;
        CUnsharpMask shower;
        const CDIBPtr white = Sharpen(shower, busy, show);
        ASSERT_TRUE(white);
        const int channels = bits == 24 ? 3 : bits == 64 ? 3 : 1;
        for (int y = 0; y < white->GetHeight(); ++y)
            for (int x = 0; x < white->GetWidth(); ++x)
                for (int c = 0; c < channels; ++c) {
                    // Words per pixel, as opposed to the colour channels checked: for 64 bits the
                    // index steps by 4 and the fourth word is skipped.
                    const int samples = bits == 64 ? 4 : channels;
                    const int v = bits == 16 || bits == 64
                                      ? reinterpret_cast<const WORD*>(white->GetScanLine(y))[x * samples + c]
                                      : white->GetScanLine(y)[x * samples + c];
                    ASSERT_EQ(v, bits == 16 || bits == 64 ? 65535 : 255) << x << " " << y;
                }
        // A flat picture has no edges: with an edge mask nothing is sharpened.
        CUnsharpMaskParams masked = params;
        // Weight 0 must leave a pixel exactly as it was. That is why this comparison is exact at
        // 16 and 64 bits too, where the unmasked flat run above is allowed a difference of 8.
        masked.MaskAmount = 50;
        CUnsharpMask maskedFilter;
        EXPECT_TRUE(SamePictures(Sharpen(maskedFilter, flat, masked), flat));
    }
}

// Runs one filter object over changing pictures and compares each result with that of a new
// object, then counts progress calls to see whether the blur was made again.
TEST_F(ImagingTest, UnsharpMaskReusesItsWorkImagesOnlyForTheSamePicture)
{
    CUnsharpMaskParams params;
    params.Radius = 3.0f;
    CDIBPtr big = Factory().GetDIB(40, 30, 24);
    FillRandom(big, 1);
    CDIBPtr small = Factory().GetDIB(9, 33, 24);
    FillRandom(small, 2);
    CDIBPtr grey = Factory().GetGreyDIB(40, 30);
    FillRandom(grey, 3);
    CUnsharpMask kept;
    ASSERT_TRUE(Sharpen(kept, big, params));
    // Each step changes what the kept images must fit: small differs from big in size, grey has
    // big's size but another depth, and big comes back after grey. Work images kept from the
    // previous step would spoil the result.
    for (const CDIBPtr& other : {small, grey, big}) {
        CUnsharpMask fresh;
        const CDIBPtr expected = Sharpen(fresh, other, params);
        ASSERT_TRUE(expected);
        EXPECT_TRUE(SamePictures(Sharpen(kept, other, params), expected)) << other->GetWidth() << " " << other->GetBitCount();
    }
    // On the same picture the blur is kept: a cancel during the blur stage is never reached.
    struct Count {
        static int Call(void* user, int, int)
        {
            ++*static_cast<int*>(user);
            return 1;
        }
    };
    // The loop ended on big, so the first counted run finds its work images ready. The settings
    // differ from the loop's in the progress callback alone, which must not count as a change.
    int calls = 0;
    CUnsharpMaskParams counted = params;
    counted.progress = &Count::Call;
    counted.progressUser = &calls;
    ASSERT_TRUE(Sharpen(kept, big, counted));
    const int reused = calls;
    calls = 0;
    // Same picture and settings again, but with the images gone. The blur has to run once more and
    // its progress reports raise the count.
    kept.FreeWorkImages();
    ASSERT_TRUE(Sharpen(kept, big, counted));
    EXPECT_GT(calls, reused) << "freed work images are made again";
}

// A cancelled run and an unusable radius must both give null, while a tiny picture is valid input
// and must give a picture.
TEST_F(ImagingTest, UnsharpMaskFailsWhenTheEdgeMaskStopsOrTheInputIsBad)
{
    CDIBPtr input = Factory().GetDIB(24, 24, 24);
    FillRandom(input, 4);
    struct StopInMask {
        static int Call(void*, int position, int)
        {
            return position < 60 ? 1 : 0; // the edge mask reports from 60 per cent on
        }
    };
    // A nonzero MaskAmount makes the edge-mask stage run. The callback lets everything before 60
    // pass, so the cancel arrives inside that stage and has to travel out through the whole
    // filter.
    CUnsharpMaskParams params;
    params.Radius = 2.0f;
    params.MaskAmount = 40;
    params.progress = &StopInMask::Call;
    CUnsharpMask filter;
    EXPECT_FALSE(Sharpen(filter, input, params));

    struct StopAtOnce {
        static int Call(void*, int, int) { return 0; }
    };
    CUnsharpMaskParams stopped;
    stopped.progress = &StopAtOnce::Call;
    CUnsharpMask another;
    EXPECT_FALSE(Sharpen(another, input, stopped));

    // NaN compares false with everything, so a plain test for a negative radius would let it
    // through; infinity passes such a test as well.
    for (float radius : {-1.0f, std::numeric_limits<float>::quiet_NaN(), std::numeric_limits<float>::infinity()}) {
        CUnsharpMaskParams bad;
        bad.Radius = radius;
        CUnsharpMask f;
        EXPECT_FALSE(Sharpen(f, input, bad)) << radius;
    }
    // Each size has one or two pixels in at least one direction, and the radius of 5 reaches past
    // the picture there. The blur and the edge mask must cope with neighbours that do not exist
    // and still return a picture.
    for (SIZE size : {SIZE{1, 1}, SIZE{1, 9}, SIZE{9, 1}, SIZE{2, 2}}) {
        CDIBPtr tiny = Factory().GetDIB(size.cx, size.cy, 24);
        FillRandom(tiny, 9);
        CUnsharpMaskParams p;
        p.Radius = 5.0f;
        p.MaskAmount = 30;
        CUnsharpMask f;
        const CDIBPtr out = Sharpen(f, tiny, p);
        ASSERT_TRUE(out) << size.cx << "x" << size.cy;
        EXPECT_TRUE(SamePictures(out, tiny)) << "no edges in one or two rows: nothing sharpened";
    }
}

// DirectKernel picks another blur path for 64-bit pictures. Besides changing a random picture it
// must keep a flat one exactly, with no allowance for rounding.
TEST_F(ImagingTest, UnsharpMaskDirectSixteenBitPath)
{
    CDIBPtr input = Factory().GetDIB(17, 13, 64);
    FillRandom(input, 11);
    CUnsharpMaskParams params;
    params.Radius = 1.5f;
    params.DirectKernel = 1;
    CUnsharpMask direct;
    const CDIBPtr out = Sharpen(direct, input, params);
    ASSERT_TRUE(out);
    EXPECT_FALSE(SamePictures(out, input));
    // The ring blur of radius 1 weighs 1, 4, 1: a flat picture stays flat.
    const CDIBPtr flat = Flat(64, 9, 9, 0x40);
    CUnsharpMask flatFilter;
    EXPECT_TRUE(SamePictures(Sharpen(flatFilter, flat, params), flat));
    CUnsharpMaskParams tooSmall = params;
    // Half a pixel is less than the one-pixel ring, and this path must answer with null rather
    // than an unsharpened copy.
    tooSmall.Radius = 0.5f;
    CUnsharpMask f;
    EXPECT_FALSE(Sharpen(f, input, tooSmall));
}

namespace {

// Records what the sharpening asks of the develop services.
struct RecordingServices {
    std::vector<int> groupsBuilt;
    int brushSizeCalls = 0;
    int mapCalls = 0;
    RECT mappedCrop{};
    SIZE brushSize{32, 32};
    CDIBPtr brushMask;
    int sharpening = 0;
    RECT region{0, 0, 0, 0};
    AdjustmentLayers groups[3];

    UnsharpDevelopServices Make()
    {
        UnsharpDevelopServices s;
        s.group = [this](int g, const CDevelopParams&) -> const AdjustmentLayers* {
            // Groups are numbered from 1 and the array from 0; any other number gets null.
            return g >= 1 && g <= 3 ? &groups[g - 1] : nullptr;
        };
        s.getBrushMaskSize = [this](int kind, const CDevelopParams&, SIZE* size) {
            ++brushSizeCalls;
            // Brush kind 3 alone has a mask here. For other kinds the size is left untouched, and
            // the call still counts.
            if (kind != 3)
                return false;
            *size = brushSize;
            return true;
        };
        s.buildAdjustmentEntries = [this](int g, const CDevelopParams&, AdjustmentEntryList* list) {
            // The order of the numbers is kept, so a test can check the sequence of groups as well
            // as their count. Each call adds one mask and one value, which keeps the two lists the
            // same length.
            groupsBuilt.push_back(g);
            list->masks.push_back(brushMask);
            list->values.push_back(sharpening);
        };
        s.mapRectIntoRegion = [this](const RECT& crop, const RECT& r, RECT* out) {
            ++mapCalls;
            // The crop is recorded but has no part in the answer, which is r moved to the origin.
            mappedCrop = crop;
            *out = RECT{0, 0, r.right - r.left, r.bottom - r.top};
        };
        s.developRegion = [this](const CDevelopParams&) { return region; };
        return s;
    }
};

// Installs the services for one scope. The destructor puts empty ones back even when a failed
// ASSERT leaves the test early, so later tests do not call into a recorder that is gone.
struct InstalledServices {
    explicit InstalledServices(UnsharpDevelopServices s) { SetUnsharpDevelopServices(std::move(s)); }
    ~InstalledServices() { SetUnsharpDevelopServices({}); }
};

} // namespace

TEST_F(ImagingTest, UnsharpMaskHonoursTheDevelopBrushes)
{
    CDIBPtr input = Factory().GetDIB(32, 32, 24);
    FillRandom(input, 21);
    CDevelopParams settings;
    RecordingServices fake;
    // A mask of 255 everywhere applies the brushes at full strength to each pixel, so the result
    // can be compared with one uniform Amount.
    fake.brushMask = Factory().GetGreyDIB(32, 32);
    for (int y = 0; y < 32; ++y)
        std::memset(fake.brushMask->GetScanLine(y), 255, 32);
    for (AdjustmentLayers& g : fake.groups) {
        g.Active = 1;
        g.entries[0].Active = g.entries[0].Enabled = 1;
        g.entries[0].mask = fake.brushMask;
        g.entries[0].Sharpness = 10;
    }
    CUnsharpMaskParams plain;
    plain.Radius = 2.0f;
    plain.Amount = 100;
    CUnsharpMask reference;
    // Made before the services are installed and without DevelopSettings, so it is the result with
    // no brush at all.
    const CDIBPtr unbrushed = Sharpen(reference, input, plain);

    {
        InstalledServices installed(fake.Make());
        CUnsharpMaskParams params = plain;
        params.DevelopSettings = &settings;
        fake.sharpening = -33; // three groups of -33 take 100 x 3 ... down to the floor of 1
        CUnsharpMask filter;
        const CDIBPtr softened = Sharpen(filter, input, params);
        ASSERT_TRUE(softened);
        EXPECT_EQ(fake.groupsBuilt, (std::vector<int>{1, 2, 3}));
        EXPECT_GE(fake.brushSizeCalls, 1);
        EXPECT_FALSE(SamePictures(softened, unbrushed)) << "the brushes lower the amount";
        CUnsharpMaskParams weakest = plain;
        // Built from plain, which carries no DevelopSettings, so the brushes stay out of this run
        // although the services are installed. Equality to the byte pins the amount that the three
        // groups leave.
        weakest.Amount = 1;
        CUnsharpMask w;
        EXPECT_TRUE(SamePictures(softened, Sharpen(w, input, weakest)));

        // Without a brush-mask size no entry list is asked for.
        fake.groupsBuilt.clear();
        // The size callback still returns true for kind 3, so a size of 0 x 0 by itself has to
        // mean that there is no brush mask.
        fake.brushSize = SIZE{0, 0};
        CUnsharpMask noBrush;
        EXPECT_TRUE(SamePictures(Sharpen(noBrush, input, params), unbrushed));
        EXPECT_TRUE(fake.groupsBuilt.empty());
        fake.brushSize = SIZE{32, 32};

        // With a develop region the output is the region and the mask crop is mapped into it.
        fake.region = RECT{4, 6, 20, 30};
        CUnsharpMaskParams regional = params;
        regional.MaskAmount = 50;
        regional.MaskCropRect = RECT{4, 2, 20, 26};
        CUnsharpMask r;
        const CDIBPtr cut = Sharpen(r, input, regional);
        ASSERT_TRUE(cut);
        // The region 4..20 by 6..30 is 20 - 4 = 16 wide and 30 - 6 = 24 high, against an input of
        // 32 x 32.
        EXPECT_EQ(cut->GetWidth(), 16);
        EXPECT_EQ(cut->GetHeight(), 24);
        // The counter is never reset, so 1 also shows that the earlier runs, which had no region,
        // asked for no mapping.
        EXPECT_EQ(fake.mapCalls, 1);
        EXPECT_EQ(fake.mappedCrop.left, 4);
        EXPECT_EQ(fake.mappedCrop.bottom, 26);
    }
}
