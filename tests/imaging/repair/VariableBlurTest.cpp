/*
 * Checks the variable blur, whose radius at each pixel follows a mask. One group of tests gives
 * CVariableBlur a mask and a strength directly and compares it with a slow reference, with pinned
 * hashes and with simple expectations; the other, through DevelopBlur, lets the filter take its
 * masks and radii from the develop settings. Noise and Mask make the inputs, SameBytes and Fnv
 * compare pixels without row padding. Refused input must give an invalid result, whereas a blur
 * with no effect must give an unchanged copy.
 */
#include "imaging/repair/CVariableBlur.h"

#include "imaging/CDIB.h"
#include "imaging/CDIBFactory.h"
#include "imaging/CDevelopParams.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <cstring>
#include <random>
#include <vector>

namespace {

CDIBFactoryRef Factory()
{
    if (!CDIBFactory::Acquire())
        CDIBFactory::CreateInstance();
    return CDIBFactory::Acquire();
}

CDIBPtr Noise(int width, int height, int bits, unsigned seed)
{
    CDIBPtr image = bits == 8 ? Factory()->GetGreyDIB(width, height) : Factory()->GetDIB(width, height, bits);
    std::mt19937 random(seed);
    // The numbers of mt19937 are fixed by the standard, so a seed gives the same noise everywhere.
    // The padding takes numbers too; skipping it would shift the later rows and break the pinned
    // hashes.
    for (std::size_t i = 0; i < image->GetImageSize(); ++i)
        image->GetBits()[i] = static_cast<BYTE>(random());
    return image;
}

CDIBPtr Mask(int width, int height, const std::function<BYTE(int, int)>& value)
{
    CDIBPtr mask = Factory()->GetGreyDIB(width, height);
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x)
            mask->GetScanLine(height - 1 - y)[x] = value(x, y);
    return mask;
}

// The blur written out plainly: for every pixel the mixed box means over a whole line, one line
// at a time, rows then columns, without running sums or threads.
std::vector<double> ReferenceLine(const std::vector<double>& in, const std::vector<BYTE>& mask, float strength,
                                  int passes)
{
    // The strength is shared out over the passes: 50 over 2 passes gives 50 * 0.7 / 2 = 17.5, the
    // radius where the mask is 255. A negative strength counts as 0.
    const float k = std::max(strength, 0.0f) * 0.7f / static_cast<float>(passes);
    const int n = static_cast<int>(in.size());
    // Results go to a copy, so a pixel's boxes read unblurred neighbours and not values written a
    // moment ago.
    std::vector<double> out(in);
    for (int x = 0; x < n; ++x) {
        // Kept in float and in this order, since another order could round differently and move a
        // truncated result by one.
        const float r = (static_cast<float>(mask[x]) * k) * (1.0f / 255.0f);
        // F is the next whole radius. A mask value of 128 at 17.5 gives r = 8.78 and F = 9, so the
        // result lies between the boxes of radius 9 and 8.
        const int F = static_cast<int>(std::ceil(r));
        // A mask value of 0 leaves the pixel as it is.
        if (F < 1)
            continue;
        // The range is half open and cut at the line's ends, and the sum is divided by what
        // remains, so edges are not darkened. Both ranges used below contain x, so the divisor is
        // at least 1. The division truncates.
        const auto mean = [&](int a, int b) {
            a = std::max(a, 0);
            b = std::min(b, n);
            unsigned sum = 0;
            for (int i = a; i < b; ++i)
                sum += static_cast<unsigned>(in[i]);
            return sum / static_cast<unsigned>(b - a);
        };
        const unsigned outer = mean(x - F, x + F + 1);
        const unsigned inner = std::min(x + F, n) > std::max(x - F + 1, 0) ? mean(x - F + 1, x + F) : outer;
        // The weight of the smaller box is the part by which F exceeds r: for r = 8.78 that is
        // 0.22 of the radius 8 mean and 0.78 of the radius 9 mean. The result is truncated, not
        // rounded.
        out[x] =
            static_cast<unsigned>(static_cast<float>(outer) + (static_cast<float>(inner) - static_cast<float>(outer)) *
                                                                  (static_cast<float>(F) - r));
    }
    return out;
}

CDIBPtr Reference(const CDIBPtr& input, const CDIBPtr& mask, float strength, int passes)
{
    // Works on a copy, so the input can still be compared afterwards.
    CDIBPtr out = Factory()->CopyDIB(input);
    const int w = out->GetWidth(), h = out->GetHeight(), channels = out->GetBitCount() / 8;
    for (int pass = 0; pass < passes; ++pass) {
        // Treats a channel as one byte, so it serves the 8 and 24-bit pictures but not the 16-bit
        // samples.
        for (int c = 0; c < channels; ++c) {
            for (int row = 0; row < h; ++row) {
                std::vector<double> line(w);
                std::vector<BYTE> m(w);
                for (int x = 0; x < w; ++x) {
                    line[x] = out->GetScanLine(row)[channels * x + c];
                    m[x] = mask->GetScanLine(row)[x];
                }
                line = ReferenceLine(line, m, strength, passes);
                for (int x = 0; x < w; ++x)
                    out->GetScanLine(row)[channels * x + c] = static_cast<BYTE>(line[x]);
            }
            // Columns read what the row step has just written, and the next pass starts from both.
            // Swapping the two steps would change the truncated values.
            for (int x = 0; x < w; ++x) {
                std::vector<double> line(h);
                std::vector<BYTE> m(h);
                for (int y = 0; y < h; ++y) {
                    line[y] = out->GetScanLine(h - 1 - y)[channels * x + c];
                    m[y] = mask->GetScanLine(h - 1 - y)[x];
                }
                line = ReferenceLine(line, m, strength, passes);
                for (int y = 0; y < h; ++y)
                    out->GetScanLine(h - 1 - y)[channels * x + c] = static_cast<BYTE>(line[y]);
            }
        }
    }
    return out;
}

bool SameBytes(const CDIBPtr& a, const CDIBPtr& b)
{
    // Size and depth are taken from a alone, so both pictures must agree in them. Padding is left
    // out because its contents carry no meaning.
    for (int row = 0; row < a->GetHeight(); ++row)
        if (std::memcmp(a->GetScanLine(row), b->GetScanLine(row),
                        static_cast<std::size_t>(a->GetWidth()) * (a->GetBitCount() / 8)) != 0)
            return false;
    return true;
}

CDIBPtr Blur(const CDIBPtr& input, const CDIBPtr& mask, float strength, int passes, int threads = -1)
{
    CVariableBlur blur;
    blur.SetThreadCap(threads);
    CVariableBlurParams params;
    params.Mask = mask;
    params.Strength = strength;
    params.Passes = passes;
    CDIBPtr out;
    return blur.Apply(out, input, params);
}

} // namespace

TEST(VariableBlur, MatchesThePlainReferenceOnAnyNumberOfThreads)
{
    for (int bits : {24, 8}) {
        const CDIBPtr input = Noise(61, 47, bits, 7);
        // The ramp wraps at 256, so within one line the radius rises from nothing to nearly 17.5
        // and drops back again.
        const CDIBPtr mask = Mask(61, 47, [](int x, int y) { return static_cast<BYTE>((x * 7 + y * 3) % 256); });
        const CDIBPtr expected = Reference(input, mask, 50.0f, 2);
        // Splitting the work among threads must not alter a byte, so the expected picture is the
        // same for each count.
        for (int threads : {1, 2, 8}) {
            const CDIBPtr result = Blur(input, mask, 50.0f, 2, threads);
            ASSERT_TRUE(result.IsValid()) << bits << " bits, " << threads << " threads";
            EXPECT_EQ(result->GetBitCount(), bits);
            EXPECT_TRUE(SameBytes(result, expected)) << bits << " bits, " << threads << " threads";
        }
    }
}

TEST(VariableBlur, NoMaskOrNoStrengthLeavesThePicture)
{
    const CDIBPtr input = Noise(30, 20, 24, 3);
    EXPECT_TRUE(SameBytes(Blur(input, Mask(30, 20, [](int, int) { return BYTE{0}; }), 50.0f, 2), input));
    // A full mask with strength 0 or below gives radius 0, and the result is a valid copy, not a
    // refusal.
    EXPECT_TRUE(SameBytes(Blur(input, Mask(30, 20, [](int, int) { return BYTE{255}; }), 0.0f, 2), input));
    EXPECT_TRUE(SameBytes(Blur(input, Mask(30, 20, [](int, int) { return BYTE{255}; }), -5.0f, 1), input));
    // The radius table: 255 at strength 50 over 2 passes asks for 17.5, 128 for 8.78.
    EXPECT_FLOAT_EQ(VariableBlurRadius(50.0f, 2, 255), 17.500002f);
    EXPECT_NEAR(VariableBlurRadius(50.0f, 2, 128), 8.784314f, 1e-5f);
}

TEST(VariableBlur, RefusesWhatItCannotBlurAndLeavesTheInput)
{
    const CDIBPtr input = Noise(30, 20, 24, 5);
    // Held as bytes, so a write into the input by a refused run would be seen.
    const std::vector<BYTE> before(input->GetBits(), input->GetBits() + input->GetImageSize());
    struct Case {
        const char* name;
        CDIBPtr mask;
        int passes;
    } cases[] = {
        {"no mask", CDIBPtr(), 2},
        {"a mask of another size", Mask(31, 20, [](int, int) { return BYTE{255}; }), 2},
        {"a 24-bit mask", Noise(30, 20, 24, 1), 2},
        {"no passes", Mask(30, 20, [](int, int) { return BYTE{255}; }), 0},
    };
    for (const Case& c : cases)
        EXPECT_FALSE(Blur(input, c.mask, 50.0f, c.passes).IsValid()) << c.name;
    EXPECT_TRUE(std::equal(before.begin(), before.end(), input->GetBits()));

    // A stop asked by the progress call-back gives nothing.
    CVariableBlur blur;
    CVariableBlurParams params;
    params.Mask = Mask(30, 20, [](int, int) { return BYTE{255}; });
    // Returning 0 asks the filter to stop.
    params.progress = [](void*, int, int) { return 0; };
    CDIBPtr out;
    EXPECT_FALSE(blur.Apply(out, input, params).IsValid());
}

TEST(VariableBlur, SixteenBitPicturesKeepTheirFormat)
{
    CDIBPtr deep = Factory()->GetDIB(20, 10, 64);
    for (int row = 0; row < 10; ++row)
        for (int x = 0; x < 20; ++x) {
            auto* p = reinterpret_cast<std::uint16_t*>(deep->GetScanLine(row)) + 4 * x;
            // A hard edge between x = 9 and x = 10, the same in each row, so blurring down the
            // columns does not affect it.
            p[0] = p[1] = p[2] = static_cast<std::uint16_t>(x < 10 ? 0 : 60000);
            p[3] = 65535;
        }
    const CDIBPtr result = Blur(deep, Mask(20, 10, [](int, int) { return BYTE{255}; }), 10.0f, 1);
    ASSERT_TRUE(result.IsValid());
    EXPECT_EQ(result->GetBitCount(), 64);
    // Strength 10 in one pass means a radius of 7: the box around x = 10 covers 3 to 17, 8 of its
    // 15 samples bright, for a plain mean of 32000. The test asks only that the value lies
    // strictly between the two sides.
    const auto* mid = reinterpret_cast<const std::uint16_t*>(result->GetScanLine(5)) + 4 * 10;
    EXPECT_GT(mid[0], 0);
    EXPECT_LT(mid[0], 60000) << "the edge is blurred across";
}

namespace {

std::uint64_t Fnv(const CDIBPtr& dib)
{
    std::uint64_t h = 1469598103934665603ull;
    const std::size_t bytes = static_cast<std::size_t>(dib->GetWidth()) * (dib->GetBitCount() / 8);
    for (int row = 0; row < dib->GetHeight(); ++row) {
        const BYTE* p = dib->GetScanLine(row);
        // The hash depends on the order of the bytes, so the start value, the order of the rows
        // and the skipped padding are part of the pinned numbers.
        for (std::size_t i = 0; i < bytes; ++i)
            h = (h ^ p[i]) * 1099511628211ull;
    }
    return h;
}

} // namespace

// Every depth, line lengths shorter and longer than the boxes, radii from none to past the
// picture and one to three passes, each pinned by a hash of the blurred bytes.
TEST(VariableBlur, EveryCaseBlursToItsPinnedBytes)
{
    enum class MaskKind { Ramp, Full, Stripes };
    // The radii follow from strength * 0.7 / passes. Strength 200 gives 140 on a picture 23 wide,
    // so a box takes in the whole line, and strength 2 gives at most 1.4. The pictures of one row
    // or one column leave one direction a single pixel to work on.
    struct Case {
        const char* name;
        int bits;
        SIZE size;
        MaskKind mask;
        float strength;
        int passes;
        std::uint64_t hash;
    } const cases[] = {
        {"8 bits ramp", 8, {61, 47}, MaskKind::Ramp, 50.0f, 2, 0xe6b20b8acf525006ull},
        {"8 bits full", 8, {64, 40}, MaskKind::Full, 30.0f, 1, 0x78d046aae48d8256ull},
        {"8 bits past the picture", 8, {23, 9}, MaskKind::Full, 200.0f, 1, 0x73b7db61940a8873ull},
        {"24 bits ramp", 24, {61, 47}, MaskKind::Ramp, 50.0f, 2, 0x971254db391e15a2ull},
        {"24 bits full three passes", 24, {50, 33}, MaskKind::Full, 60.0f, 3, 0x648d74a9c53236ceull},
        {"24 bits stripes", 24, {40, 40}, MaskKind::Stripes, 100.0f, 2, 0xacb3694654bf8305ull},
        {"24 bits one column", 24, {1, 30}, MaskKind::Full, 20.0f, 1, 0x14b25e0df0c09dd1ull},
        {"24 bits one row", 24, {30, 1}, MaskKind::Ramp, 20.0f, 1, 0x390eff43ef55f824ull},
        {"24 bits tiny radius", 24, {30, 20}, MaskKind::Ramp, 2.0f, 1, 0x76d768043851013full},
        {"64 bits ramp", 64, {37, 29}, MaskKind::Ramp, 40.0f, 2, 0x43e492137cb94df7ull},
        {"64 bits full", 64, {20, 45}, MaskKind::Full, 90.0f, 1, 0x780ec3f5cec205ebull},
    };
    for (const Case& c : cases) {
        const CDIBPtr input = Noise(c.size.cx, c.size.cy, c.bits, 11);
        const CDIBPtr mask = Mask(c.size.cx, c.size.cy, [&c](int x, int y) {
            switch (c.mask) {
            case MaskKind::Full: return BYTE{255};
            // Rows with mask 0 keep their values, yet their neighbours, with a radius of about 27,
            // still read them.
            case MaskKind::Stripes: return static_cast<BYTE>(y % 5 < 2 ? 0 : 200);
            default: return static_cast<BYTE>((x * 7 + y * 3) % 256);
            }
        });
        for (int threads : {1, 3}) {
            const CDIBPtr result = Blur(input, mask, c.strength, c.passes, threads);
            ASSERT_TRUE(result.IsValid()) << c.name;
            // The message prints the hash that was found, so a mismatch shows both values.
            EXPECT_EQ(Fnv(result), c.hash) << c.name << ", " << threads << " threads: 0x" << std::hex << Fnv(result);
        }
    }
}

namespace {

// A develop block whose Detail brushes blur through one mask of the given value everywhere.
struct DevelopBlur {
    // Run passes the address of this member, so a test may alter the settings between runs and the
    // next run sees the change.
    CDevelopParams settings{0};
    explicit DevelopBlur(SIZE maskSize, int sharpness, BYTE value = 255)
    {
        settings.DetailBrushes.Active = 1;
        AdjustmentLayer& entry = settings.DetailBrushes.entries[0];
        // The set and the entry's two flags must all be on. Unlike the mask size search in the
        // repair code, the blur does not accept an active entry that is disabled.
        entry.Enabled = entry.Active = 1;
        entry.Sharpness = sharpness;
        entry.mask = Mask(maskSize.cx, maskSize.cy, [value](int, int) { return value; });
    }
    CDIBPtr Run(const CDIBPtr& input, float sizeScale = 1.0f, int passes = 1)
    {
        CVariableBlur blur;
        CVariableBlurParams params;
        // No mask or strength is set here; the radii come from the settings.
        params.DevelopParams = &settings;
        params.Passes = passes;
        params.sizeScale = sizeScale;
        CDIBPtr out;
        return blur.Apply(out, input, params);
    }
};

// A grey 24-bit line of pixels, stored rows in order when vertical.
CDIBPtr GreyLine(const std::vector<int>& values, bool vertical)
{
    const int n = static_cast<int>(values.size());
    CDIBPtr line = Factory()->GetDIB(vertical ? 1 : n, vertical ? n : 1, 24);
    for (int i = 0; i < n; ++i) {
        // Stored rows are used directly, without turning them, and GreyValues reads them back in
        // the same order.
        BYTE* p = vertical ? line->GetScanLine(i) : line->GetScanLine(0) + 3 * i;
        p[0] = p[1] = p[2] = static_cast<BYTE>(values[static_cast<std::size_t>(i)]);
    }
    return line;
}

std::vector<int> GreyValues(const CDIBPtr& line, bool vertical)
{
    std::vector<int> out;
    const int n = vertical ? line->GetHeight() : line->GetWidth();
    for (int i = 0; i < n; ++i) {
        const BYTE* p = vertical ? line->GetScanLine(i) : line->GetScanLine(0) + 3 * i;
        // A blur that treated the channels differently would show here, so comparing one channel
        // is enough afterwards.
        EXPECT_TRUE(p[0] == p[1] && p[1] == p[2]);
        out.push_back(p[0]);
    }
    return out;
}

} // namespace

// Sharpness -5 at a resolution factor of 1.5 asks for a radius of 1.5 everywhere: inner pixels mix
// the mean of their two neighbours by three quarters, the row's ends take the boxes of radius 1
// and 0 half and half, the column's ends a plain box of radius 2.
TEST(VariableBlurDevelop, NegativeSharpnessBlursRowsAndColumnsByTheirOwnRules)
{
    // Second pixel: its neighbours 11 and 200 average 105, and 50 + 0.75 * 55 truncates to 91.
    // First pixel of the row: the box of radius 1 gives 30, radius 0 gives 11, and half of each is
    // 20. First pixel of the column: 11, 50 and 200 average 87.
    const std::vector<int> values = {11, 50, 200, 130, 250};
    struct Case {
        const char* name;
        bool vertical;
        std::vector<int> expected;
    } const cases[] = {
        {"a row", false, {20, 91, 117, 201, 220}},
        {"a column", true, {87, 91, 117, 201, 193}},
    };
    for (const Case& c : cases) {
        const CDIBPtr line = GreyLine(values, c.vertical);
        // A picture one pixel wide or high lets a single direction act, so the rules for rows and
        // columns show separately.
        DevelopBlur blur(line->GetSize(), -5);
        const CDIBPtr result = blur.Run(line, 2.0f / 3.0f);
        ASSERT_TRUE(result.IsValid()) << c.name;
        EXPECT_EQ(GreyValues(result, c.vertical), c.expected) << c.name;
        EXPECT_EQ(GreyValues(line, c.vertical), values) << c.name << ": the input stays";
    }
}

TEST(VariableBlurDevelop, OnlyANegativeSumBlurs)
{
    const CDIBPtr input = Noise(30, 20, 24, 9);
    struct Case {
        const char* name;
        int sharpness;
        BYTE maskValue;
        bool changes;
    } const cases[] = {
        {"sharpening", 40, 255, false},
        {"a zero mask", -40, 0, false},
        {"blurring", -40, 255, true},
        {"blurring faintly", -40, 20, true},
    };
    // Where nothing blurs the result must still be valid and equal to the input. The faint case
    // scales -40 by 20 / 255 to about -3.1, which must still count.
    for (const Case& c : cases) {
        DevelopBlur blur(input->GetSize(), c.sharpness, c.maskValue);
        const CDIBPtr result = blur.Run(input, 1.0f, 2);
        ASSERT_TRUE(result.IsValid()) << c.name;
        EXPECT_EQ(!SameBytes(result, input), c.changes) << c.name;
    }
}

TEST(VariableBlurDevelop, WithoutAUsableDetailMaskNothingIsMadeAndBadMasksAreSkipped)
{
    const CDIBPtr input = Noise(30, 20, 24, 4);
    DevelopBlur none(input->GetSize(), -40);
    // The entry stays switched on but has no mask, which leaves no source for a radius.
    none.settings.DetailBrushes.entries[0].mask = CDIBPtr();
    EXPECT_FALSE(none.Run(input).IsValid());
    DevelopBlur disabled(input->GetSize(), -40);
    disabled.settings.DetailBrushes.entries[0].Enabled = 0;
    EXPECT_FALSE(disabled.Run(input).IsValid());

    // A second mask of another size or depth is left out; the first still blurs, at any mask size.
    DevelopBlur mixed(SIZE{15, 10}, -40);
    AdjustmentLayer& odd = mixed.settings.DetailBrushes.entries[1];
    odd.Enabled = odd.Active = 1;
    odd.Sharpness = -100;
    // Wrong in size and in depth at once. Its sharpness of -100 must not keep the first entry from
    // working.
    odd.mask = Noise(7, 3, 24, 1);
    const CDIBPtr result = mixed.Run(input);
    ASSERT_TRUE(result.IsValid());
    EXPECT_FALSE(SameBytes(result, input));
}

TEST(VariableBlurDevelop, TheOverlayTintsWhereTheShownMaskIs)
{
    const CDIBPtr input = Factory()->GetDIB(8, 4, 24);
    // A black picture stays black under any blur, so whatever colour appears comes from the
    // overlay.
    std::memset(input->GetBits(), 0, input->GetImageSize());
    DevelopBlur blur(input->GetSize(), -1, 255);
    blur.settings.DetailBrushes.entries[0].maskValid = 1; // shown
    blur.settings.DetailBrushes.entries[0].mask = Mask(8, 4, [](int x, int) { return BYTE(x < 4 ? 255 : 0); });
    // The colour is read from the tuning brushes although the shown mask belongs to the detail
    // brushes. Red is the lowest byte here but the third byte of a pixel.
    blur.settings.TuningBrushes.overlayColor = 0x000000FF; // red
    CVariableBlur filter;
    CVariableBlurParams params;
    params.DevelopParams = &blur.settings;
    params.OverlayEnabled = 1;
    params.Passes = 1;
    CDIBPtr out;
    const CDIBPtr result = filter.Apply(out, input, params);
    ASSERT_TRUE(result.IsValid());
    const BYTE* row = result->GetScanLine(0);
    // 150 of 255 of red over black: (150 * 255) >> 8.
    EXPECT_EQ(row[2], 149);
    EXPECT_EQ(row[0], 0);
    // Pixel 7 lies in the half where the mask is 0, so it gets no tint.
    EXPECT_EQ(row[3 * 7 + 2], 0);

    // With no entry shown the overlay draws nothing.
    blur.settings.DetailBrushes.entries[0].maskValid = 0;
    CDIBPtr plain;
    ASSERT_TRUE(filter.Apply(plain, input, params).IsValid());
    EXPECT_EQ(plain->GetScanLine(0)[2], 0);
}

TEST(VariableBlurDevelop, AStrongBlurFlattensFineStripesAtEitherDepth)
{
    for (const int bits : {24, 64}) {
        // The same picture at both depths: the stripes are 90 and 150, or 256 times that with
        // 16-bit samples, so the limits below scale along.
        const int high = bits == 24 ? 150 : 150 * 256, low = bits == 24 ? 90 : 90 * 256;
        CDIBPtr line = Factory()->GetDIB(60, 1, bits);
        for (int x = 0; x < 60; ++x)
            for (int c = 0; c < 3; ++c) {
                const int v = (x / 2) % 2 ? high : low;
                if (bits == 24)
                    line->GetScanLine(0)[3 * x + c] = static_cast<BYTE>(v);
                else
                    reinterpret_cast<std::uint16_t*>(line->GetScanLine(0))[4 * x + c] = static_cast<std::uint16_t>(v);
            }
        DevelopBlur blur(line->GetSize(), -100);
        const CDIBPtr result = blur.Run(line, 1.0f, 2);
        ASSERT_TRUE(result.IsValid()) << bits;
        ASSERT_EQ(result->GetBitCount(), bits);
        // Only the middle is checked, as the boxes near the ends are cut and need not average out.
        for (int x = 20; x < 40; ++x) {
            const int v = bits == 24 ? result->GetScanLine(0)[3 * x]
                                     : reinterpret_cast<const std::uint16_t*>(result->GetScanLine(0))[4 * x];
            // At 24 bits the mean is 120 with 3 to either side; at 64 bits it is 30720 with 768.
            EXPECT_NEAR(v, (high + low) / 2, (high - low) / 20) << bits << " bits, " << x;
        }
    }
}
