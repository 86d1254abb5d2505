#include "ImagingTestSupport.h"

#include "imaging/InterpolationKernels.h"
#include "imaging/filters/adjust/CFreeAngleRotate.h"

#include <gtest/gtest.h>

#include <atomic>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <limits>
#include <vector>

using orquil::test::FillRandom;
using orquil::test::ImagingTest;

namespace {

CDIBPtr Turn(const CDIBPtr& input, CFreeAngleRotateParams params)
{
    CFreeAngleRotate filter;
    CDIBPtr output;
    return filter.Apply(output, input, params);
}

bool SameTurned(const CDIBPtr& a, const CDIBPtr& b)
{
    if (!a || !b || a->GetWidth() != b->GetWidth() || a->GetHeight() != b->GetHeight() ||
        a->GetBitCount() != b->GetBitCount())
        return false;
    const std::size_t bytes = a->GetWidth() * static_cast<std::size_t>(a->GetBitCount()) / 8;
    for (int y = 0; y < a->GetHeight(); ++y)
        if (std::memcmp(a->GetScanLine(y), b->GetScanLine(y), bytes) != 0)
            return false;
    return true;
}

} // namespace

TEST(FreeAngleRotate, RotatedSizesAndPoints)
{
    struct Case {
        double angle;
        SIZE expected;
    };
    const Case cases[] = {
        {0.0, {40, 30}},   {90.0, {30, 40}},  {-90.0, {30, 40}}, {180.0, {40, 30}}, {270.0, {30, 40}}, {135.0, {49, 49}},
        {200.0, {-1, -1}}, {300.0, {45, 49}}, {-30.0, {49, 45}}, {45.0, {49, 49}},
    };
    for (const Case& c : cases) {
        const SIZE size = GetRotatedSize(40, 30, c.angle);
        if (c.expected.cx < 0) {
            // 200 degrees stays as it is: cos and sin are negative there, and the absolute value is taken.
            const double r = 200.0 * 3.141592653589793 * 0.005555555555555556;
            EXPECT_EQ(size.cx, static_cast<LONG>(std::fabs(std::trunc(40 * std::cos(r) + 30 * std::sin(r)))));
            EXPECT_EQ(size.cy, static_cast<LONG>(std::fabs(std::trunc(30 * std::cos(r) + 40 * std::sin(r)))));
            continue;
        }
        EXPECT_EQ(size.cx, c.expected.cx) << c.angle;
        EXPECT_EQ(size.cy, c.expected.cy) << c.angle;
    }
    EXPECT_EQ(GetRotatedSize(40, 30, std::numeric_limits<double>::quiet_NaN()).cx, 0);
    EXPECT_EQ(GetRotatedSize(40, 30, std::numeric_limits<double>::infinity()).cy, 0);

    POINT points[] = {{0, 0}, {7, 3}, {-3, 5}, {39, 29}};
    RotatePoints(40, 30, 0.0, points, 4);
    EXPECT_EQ(points[0].x, 0);
    EXPECT_EQ(points[1].x, 7);
    EXPECT_EQ(points[1].y, 3);
    EXPECT_EQ(points[2].x, -2) << "a negative coordinate is truncated toward zero";
    EXPECT_EQ(points[3].y, 29);
    POINT corner{0, 0};
    RotatePoints(40, 30, 5.0, &corner, 1);
    const SIZE turned = GetRotatedSize(40, 30, 355.0);
    EXPECT_GT(corner.x, 0 + (turned.cx - 40) / 2) << "moves right";
    EXPECT_LT(corner.y, 0 + (turned.cy - 30) / 2 + 1) << "and up";
}

TEST_F(ImagingTest, FreeAngleRotateTurnsEveryAcceptedFormat)
{
    for (int bits : {8, 24, 64}) {
        CDIBPtr input = bits == 8 ? Factory().GetGreyDIB(21, 13) : Factory().GetDIB(21, 13, bits);
        FillRandom(input, 7);
        for (int interpolation : {0, 1, 2}) {
            SCOPED_TRACE(testing::Message() << bits << " " << interpolation);
            CFreeAngleRotateParams params;
            params.Interpolation = interpolation;
            EXPECT_TRUE(SameTurned(Turn(input, params), input)) << "angle 0 is the identity";
            params.Angle = 90.0;
            const CDIBPtr quarter = Turn(input, params);
            ASSERT_TRUE(quarter);
            EXPECT_EQ(quarter->GetWidth(), 13);
            EXPECT_EQ(quarter->GetHeight(), 21);
            params.Angle = 7.0;
            params.FillColor = RGB(10, 200, 30);
            const CDIBPtr whole = Turn(input, params);
            ASSERT_TRUE(whole);
            // An output tile that covers the turned picture equals no tile.
            CFreeAngleRotateParams tiled = params;
            tiled.OutputTile = 1;
            tiled.OutputTileRect = RECT{0, 0, whole->GetWidth(), whole->GetHeight()};
            EXPECT_TRUE(SameTurned(Turn(input, tiled), whole));
            tiled.OutputTileRect = RECT{3, 2, 11, 9};
            const CDIBPtr piece = Turn(input, tiled);
            ASSERT_TRUE(piece);
            EXPECT_EQ(piece->GetWidth(), 8);
            EXPECT_EQ(piece->GetHeight(), 7);
            params.SmoothBorder = 1;
            EXPECT_TRUE(Turn(input, params));
        }
    }
}

TEST_F(ImagingTest, FreeAngleRotateRefusesWhatItCannotTurn)
{
    CDIBPtr input = Factory().GetDIB(16, 10, 24);
    FillRandom(input, 3);
    struct Case {
        const char* name;
        double angle;
        int targetBits;
        SIZE targetSize;
    };
    const Case cases[] = {
        {"not a number", std::numeric_limits<double>::quiet_NaN(), 0, {}},
        {"infinite", std::numeric_limits<double>::infinity(), 0, {}},
        {"target of another depth", 30.0, 8, {40, 40}},
        {"target too small", 30.0, 24, {5, 5}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        CFreeAngleRotateParams params;
        params.Angle = c.angle;
        if (c.targetBits)
            params.outputDIB = Factory().GetDIB(c.targetSize.cx, c.targetSize.cy, c.targetBits);
        EXPECT_FALSE(Turn(input, params));
    }
    CFreeAngleRotateParams big;
    big.Angle = 30.0;
    big.outputDIB = Factory().GetDIB(40, 40, 24);
    EXPECT_TRUE(Turn(input, big)) << "a larger target is written";

    const auto palette = orquil::test::ColourPalette(256);
    CDIBPtr colour8 = Factory().GetDIB(8, 8, 8, 256, palette.data());
    CFreeAngleRotateParams raw;
    raw.Angle = 10.0;
    raw.formatSwitch = 0;
    EXPECT_FALSE(Turn(colour8, raw)) << "palette indices are no grey levels";
    raw.formatSwitch = 1;
    const CDIBPtr converted = Turn(colour8, raw);
    ASSERT_TRUE(converted);
    EXPECT_EQ(converted->GetPixelFormat(), PF_PALETTE8);

    for (SIZE size : {SIZE{1, 1}, SIZE{1, 9}, SIZE{9, 1}}) {
        CDIBPtr thin = Factory().GetDIB(size.cx, size.cy, 24);
        FillRandom(thin, 1);
        for (int interpolation : {0, 1, 2}) {
            CFreeAngleRotateParams params;
            params.Angle = 33.0;
            params.Interpolation = interpolation;
            params.SmoothBorder = 1;
            Turn(thin, params); // must neither crash nor read outside
        }
    }
}

TEST_F(ImagingTest, FreeAngleRotateBilinearStaysWithinTheSourceAtTheBorder)
{
    // Source positions from -0.5 up to 0 count as inside by rounding: sampled there without being
    // clamped, the bilinear weights reach outside and give levels the picture does not hold.
    for (int bits : {8, 24}) {
        CDIBPtr input = bits == 8 ? Factory().GetGreyDIB(9, 7) : Factory().GetDIB(9, 7, 24);
        const int channels = bits / 8;
        for (int y = 0; y < 7; ++y)
            for (int x = 0; x < 9; ++x)
                for (int c = 0; c < channels; ++c)
                    input->GetScanLine(y)[x * channels + c] = static_cast<BYTE>(x == 0 || y == 0 ? 100 : 200);
        for (double angle = 1.0; angle < 90.0; angle += 3.0) {
            CFreeAngleRotateParams params;
            params.Angle = angle;
            params.Interpolation = 1;
            params.FillColor = RGB(0, 0, 0);
            const CDIBPtr out = Turn(input, params);
            ASSERT_TRUE(out);
            for (int y = 0; y < out->GetHeight(); ++y)
                for (int i = 0; i < out->GetWidth() * channels; ++i) {
                    const int v = out->GetScanLine(y)[i];
                    ASSERT_TRUE(v == 0 || (v >= 100 && v <= 200)) << bits << " " << angle << ": " << v;
                }
        }
    }
}

TEST_F(ImagingTest, FreeAngleRotateReportsCompletedRows)
{
    CDIBPtr input = Factory().GetDIB(30, 30, 24);
    FillRandom(input, 2);
    struct Seen {
        std::vector<int> positions;
        static int Call(void* user, int position, int total)
        {
            auto* self = static_cast<Seen*>(user);
            self->positions.push_back(position);
            return total > 0 ? 1 : 0;
        }
        static int Stop(void*, int, int) { return 0; }
    } seen;
    CFreeAngleRotateParams params;
    params.Angle = 12.0;
    params.progress = &Seen::Call;
    params.progressUser = &seen;
    ASSERT_TRUE(Turn(input, params));
    ASSERT_FALSE(seen.positions.empty());
    EXPECT_TRUE(std::is_sorted(seen.positions.begin(), seen.positions.end()));
    EXPECT_GE(seen.positions.front(), 1) << "a count of rows, not a row index";
    params.progress = &Seen::Stop;
    EXPECT_FALSE(Turn(input, params));
}

// The turn's bytes pinned by hash over a table of angles, samplers, borders, tiles, sizes and
// depths, so a faster row loop keeps every byte of every output.
TEST_F(ImagingTest, FreeAngleRotatePinsKeepEveryByte)
{
    struct Case {
        const char* name;
        int bits, width, height;
        double angle;
        int interpolation, smooth;
        int tile; // 0 none, 1 an output tile, 2 a source tile
        std::uint64_t hash;
    };
    const Case cases[] = {
        {"bicubic, smooth, 10", 24, 97, 61, 10.0, 2, 1, 0, 0x11ef9d4eb2fb5f24},
        {"bicubic, cut, 10", 24, 97, 61, 10.0, 2, 0, 0, 0x3f5d2a0890fbfe8d},
        {"bicubic, smooth, -23.5", 24, 97, 61, -23.5, 2, 1, 0, 0x98b173d82f45dc3d},
        {"bicubic, smooth, 135.7", 24, 97, 61, 135.7, 2, 1, 0, 0x6c755445b4f55562},
        {"bicubic, smooth, a hair", 24, 97, 61, 0.05, 2, 1, 0, 0xa13af997ead16f4f},
        {"bicubic, smooth, tiny picture", 24, 6, 5, 350.0, 2, 1, 0, 0x5d996b5a75e1a745},
        {"bicubic, smooth, long row", 24, 301, 9, 3.0, 2, 1, 0, 0xf9a9c2ee0d48e5c8},
        {"bicubic, output tile", 24, 97, 61, 10.0, 2, 1, 1, 0xec913620c2ce4050},
        {"bicubic, source tile", 24, 97, 61, 10.0, 2, 0, 2, 0x1b77107a76106353},
        {"bilinear, 10", 24, 97, 61, 10.0, 1, 0, 0, 0x621dc90ad33d68c4},
        {"nearest, 10", 24, 97, 61, 10.0, 0, 0, 0, 0x37dc8ecfc2ab0b41},
        {"grey bicubic, smooth", 8, 97, 61, 10.0, 2, 1, 0, 0x5faeb9b8db38888d},
        {"grey bicubic, cut", 8, 97, 61, 33.0, 2, 0, 0, 0x1feb627cef5743aa},
        {"grey bilinear", 8, 97, 61, 33.0, 1, 0, 0, 0x3d9871fac37e10ed},
        {"grey nearest", 8, 97, 61, 33.0, 0, 0, 0, 0x3170565cbb306a32},
        {"64-bit bicubic, smooth", 64, 97, 61, 10.0, 2, 1, 0, 0x3c62a70240ff5649},
        {"64-bit bicubic, cut, 200", 64, 97, 61, 200.0, 2, 0, 0, 0x35b48bc18aaa1067},
        {"64-bit bilinear", 64, 97, 61, 10.0, 1, 0, 0, 0x9459d2560570c4f5},
        {"64-bit nearest", 64, 97, 61, -71.0, 0, 0, 0, 0xb1535325a73140fe},
    };
    // Both forms of the row sampler give these bytes.
    for (bool sse2 : {false, true})
        for (const Case& c : cases) {
            UseSse2BicubicRowsForTest(sse2);
            CDIBPtr input =
                c.bits == 8 ? Factory().GetGreyDIB(c.width, c.height) : Factory().GetDIB(c.width, c.height, c.bits);
            FillRandom(input, 11);
            CFreeAngleRotateParams params;
            params.Angle = c.angle;
            params.Interpolation = c.interpolation;
            params.SmoothBorder = c.smooth;
            params.FillColor = RGB(200, 30, 90);
            if (c.tile == 1) {
                params.OutputTile = 1;
                params.OutputTileRect = RECT{5, 7, 70, 50};
            } else if (c.tile == 2) {
                // The input is the left part of a picture twice as wide.
                params.SourceTile = 1;
                params.SourceTileRect = RECT{0, 0, c.width, c.height};
                params.FullSize = SIZE{2 * c.width, c.height};
            }
            const CDIBPtr out = Turn(input, params);
            ASSERT_TRUE(out) << c.name;
            std::uint64_t hash = 14695981039346656037ULL;
            const std::size_t rowBytes = static_cast<std::size_t>(out->GetWidth()) * c.bits / 8;
            for (int y = 0; y < out->GetHeight(); ++y)
                for (std::size_t i = 0; i < rowBytes; ++i)
                    hash = (hash ^ out->GetScanLine(y)[i]) * 1099511628211ULL;
            EXPECT_EQ(hash, c.hash) << c.name << (sse2 ? " (SSE2)" : "") << " 0x" << std::hex << hash;
        }
    UseSse2BicubicRowsForTest(false);
}
