#include "imaging/CGaussianBlur.h"
#include "imaging/TentBlur.h"
#include "tests/imaging/core2b/Core2bSupport.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <vector>

namespace {

using namespace orquil::test;

class GaussianBlurTest : public TwoThreadImagingTest {};

// Channel values of an image: [channel][row][x], rows in memory order.
using Planes = std::vector<std::vector<std::vector<int>>>;

int Channels(Kind kind)
{
    return kind == Kind::Rgb24 || kind == Kind::Rgb64 ? 3 : 1;
}

int Maximum(Kind kind)
{
    return kind == Kind::Rgb64 || kind == Kind::Grey16 ? 65535 : 255;
}

int Sample(const CDIBPtr& dib, Kind kind, int x, int row, int c)
{
    const BYTE* line = dib->GetScanLine(row);
    switch (kind) {
    case Kind::Rgb24: return line[3 * x + c];
    case Kind::Rgb64: return WordAt(line + 8 * x + 2 * c);
    case Kind::Grey8: return line[x];
    case Kind::Grey16: return WordAt(line + 2 * x);
    }
    return 0;
}

Planes Read(const CDIBPtr& dib, Kind kind)
{
    Planes planes(static_cast<std::size_t>(Channels(kind)));
    for (int c = 0; c < Channels(kind); ++c)
        for (int row = 0; row < dib->GetHeight(); ++row) {
            std::vector<int> line;
            for (int x = 0; x < dib->GetWidth(); ++x)
                line.push_back(Sample(dib, kind, x, row, c));
            planes[static_cast<std::size_t>(c)].push_back(line);
        }
    return planes;
}

struct Settings {
    float radius;
    bool integer;
    bool renormalize;
    bool round;
    int maximum;
};

// The tent of one line computed directly from its taps (exact sums), as stored by a pass.
std::vector<int> DirectLine(const std::vector<int>& x, const Settings& s)
{
    const long long E = static_cast<long long>(x.size());
    auto sample = [&](long long j) { return x[static_cast<std::size_t>(std::clamp(j, 0LL, E - 1))]; };
    std::vector<int> out(x.size());
    if (s.integer) {
        const long long d = static_cast<long long>(0.75f * s.radius + 0.5f) + 1, n = d * d;
        for (long long i = 0; i < E; ++i) {
            long long inside = 0, outside = 0, all = 0;
            for (long long k = -(d - 1); k <= d - 1; ++k) {
                const long long w = d - std::llabs(k);
                all += w * sample(i + k);
                if (i + k < 0 || i + k >= E)
                    outside += w;
                else
                    inside += w * x[static_cast<std::size_t>(i + k)];
            }
            // Half the full weight rounds, kept under the divisor where half the tent or more lies outside.
            const long long q =
                s.renormalize ? (inside + std::min(n / 2, n - outside - 1)) / (n - outside) : (all + n / 2) / n;
            out[static_cast<std::size_t>(i)] = static_cast<int>(std::clamp<long long>(q, 0, s.maximum));
        }
        return out;
    }
    const float sf = 0.75f * s.radius;
    const float b = std::sqrt(sf * sf + 1.0f);
    const long long f = static_cast<long long>(b);
    const float phi = b - static_cast<float>(f);
    const float e = static_cast<float>(f * f) + static_cast<float>(2 * f + 1) * phi;
    for (long long i = 0; i < E; ++i) {
        double sum = 0.0;
        for (long long k = -f; k <= f; ++k)
            sum += (static_cast<double>(b) - static_cast<double>(std::llabs(k))) * sample(i + k);
        double value = sum / e;
        if (s.renormalize) {
            const long long J = f - i, R = i + f - E + 1;
            const long long wL =
                J >= 1 ? static_cast<long long>(static_cast<float>(J * (J - 1) / 2) + static_cast<float>(J) * phi) : 0;
            const long long wR =
                R >= 1 ? static_cast<long long>(static_cast<float>(R * (R - 1) / 2) + static_cast<float>(R) * phi) : 0;
            value = (sum - static_cast<double>(wL * x.front() + wR * x.back())) / (e - static_cast<double>(wL + wR));
        }
        const double stored = std::floor(s.round ? value + 0.5 : value);
        out[static_cast<std::size_t>(i)] = static_cast<int>(std::clamp(stored, 0.0, static_cast<double>(s.maximum)));
    }
    return out;
}

// Columns, then rows of the column result.
Planes DirectBlur(const Planes& in, const Settings& s)
{
    Planes out = in;
    for (auto& plane : out) {
        const std::size_t height = plane.size(), width = plane.front().size();
        for (std::size_t x = 0; x < width; ++x) {
            std::vector<int> column;
            for (std::size_t row = 0; row < height; ++row)
                column.push_back(plane[row][x]);
            const std::vector<int> blurred = DirectLine(column, s);
            for (std::size_t row = 0; row < height; ++row)
                plane[row][x] = blurred[row];
        }
        for (auto& row : plane)
            row = DirectLine(row, s);
    }
    return out;
}

CDIBPtr Blur(const CDIBPtr& input, float radius, int integer, int renormalize, ImagingProgress progress = nullptr,
             void* user = nullptr)
{
    CGaussianBlurParams params;
    params.Radius = radius;
    params.IntegerKernel = integer;
    params.RenormalizeEdges = renormalize;
    params.progress = progress;
    params.progressUser = user;
    CGaussianBlur blur;
    CDIBPtr output;
    return blur.Apply(output, input, params);
}

int LargestDifference(const Planes& a, const Planes& b)
{
    int largest = 0;
    for (std::size_t c = 0; c < a.size(); ++c)
        for (std::size_t row = 0; row < a[c].size(); ++row)
            for (std::size_t x = 0; x < a[c][row].size(); ++x)
                largest = std::max(largest, std::abs(a[c][row][x] - b[c][row][x]));
    return largest;
}

TEST_F(GaussianBlurTest, MatchesTheDirectTentOnEveryLayout)
{
    const Kind kinds[] = {Kind::Rgb24, Kind::Rgb64, Kind::Grey8, Kind::Grey16};
    struct Geometry {
        int width, height;
    };
    // 1 row: the column pass is the identity, so a fractional row pass differs by float rounding only.
    const Geometry geometries[] = {{23, 17}, {31, 4}, {19, 1}};
    unsigned seed = 1;
    for (Kind kind : kinds)
        for (const Geometry& g : geometries)
            for (float radius : {0.0f, 1.3f, 4.0f, 10.0f})
                for (int integer : {1, 0})
                    for (int renormalize : {1, 0}) {
                        const CDIBPtr input = RandomImage(kind, g.width, g.height, seed++);
                        const CDIBPtr output = Blur(input, radius, integer, renormalize);
                        ASSERT_TRUE(output);
                        EXPECT_EQ(output->GetPixelFormat(), input->GetPixelFormat());
                        const bool colour = kind == Kind::Rgb24 || kind == Kind::Rgb64;
                        const Settings s{radius, integer != 0, renormalize != 0, colour, Maximum(kind)};
                        const int difference = LargestDifference(Read(output, kind), DirectBlur(Read(input, kind), s));
                        const int allowed = integer ? 0 : (g.height == 1 ? 1 : 2);
                        EXPECT_LE(difference, allowed)
                            << "kind " << static_cast<int>(kind) << " " << g.width << "x" << g.height << " radius "
                            << radius << " integer " << integer << " renormalize " << renormalize;
                        if (kind == Kind::Rgb64) {
                            for (int row = 0; row < g.height; ++row)
                                for (int x = 0; x < g.width; ++x)
                                    ASSERT_EQ(WordAt(output->GetScanLine(row) + 8 * x + 6), 255);
                        }
                    }
}

TEST_F(GaussianBlurTest, PlainGroundsMatchTheDirectTent)
{
    // A plain ground with a patch of detail: whole column blocks and row blocks of one level, beside
    // lines of that level in blocks that hold detail.
    const int width = 800, height = 90;
    unsigned seed = 40;
    for (Kind kind : {Kind::Rgb24, Kind::Rgb64, Kind::Grey8, Kind::Grey16})
        for (float radius : {4.0f, 10.0f})
            for (int integer : {1, 0})
                for (int renormalize : {1, 0}) {
                    const CDIBPtr detail = RandomImage(kind, width, height, seed++);
                    const CDIBPtr input = MakeImage(kind, width, height);
                    const int bytes = input->GetBitCount() / 8;
                    for (int row = 0; row < height; ++row) {
                        BYTE* line = input->GetScanLine(row);
                        std::fill_n(line, static_cast<std::size_t>(width) * bytes, BYTE{0xC8});
                        if (row >= 40 && row < 60)
                            std::copy_n(detail->GetScanLine(row) + 300 * bytes, 200 * bytes, line + 300 * bytes);
                    }
                    const CDIBPtr output = Blur(input, radius, integer, renormalize);
                    ASSERT_TRUE(output);
                    const bool colour = kind == Kind::Rgb24 || kind == Kind::Rgb64;
                    const Settings s{radius, integer != 0, renormalize != 0, colour, Maximum(kind)};
                    EXPECT_LE(LargestDifference(Read(output, kind), DirectBlur(Read(input, kind), s)), integer ? 0 : 2)
                        << "kind " << static_cast<int>(kind) << " radius " << radius << " integer " << integer
                        << " renormalize " << renormalize;
                    if (kind == Kind::Rgb64)
                        for (int row = 0; row < height; ++row)
                            for (int x = 0; x < width; ++x)
                                ASSERT_EQ(WordAt(output->GetScanLine(row) + 8 * x + 6), 255) << row << " " << x;
                }
}

TEST_F(GaussianBlurTest, RadiusZeroCopiesAndConstantImagesStayConstant)
{
    for (int integer : {0, 1}) {
        const CDIBPtr input = RandomImage(Kind::Rgb24, 17, 9, 3);
        EXPECT_TRUE(SamePixels(Blur(input, 0.0f, integer, 1), input)) << integer;
    }
    const CDIBPtr flat = MakeImage(Kind::Rgb24, 40, 30);
    for (int row = 0; row < 30; ++row)
        std::fill_n(flat->GetScanLine(row), 120, BYTE{77});
    for (int integer : {0, 1})
        for (float radius : {3.0f, 10.0f})
            EXPECT_TRUE(SamePixels(Blur(flat, radius, integer, 1), flat)) << integer << " " << radius;
}

TEST_F(GaussianBlurTest, ThinStripsKeepTheirLevelInTheIntegerTent)
{
    // Lines shorter than the tent: most of its weight lies outside, and a plain strip must not
    // come out brighter (1 x 1 at radius 30 once gave 124 for 100).
    struct Case {
        Kind kind;
        int width, height;
        int level;
    };
    const Case cases[] = {{Kind::Grey8, 1, 1, 100},    {Kind::Grey8, 3, 40, 200},  {Kind::Rgb24, 40, 2, 17},
                          {Kind::Grey16, 1, 9, 40000}, {Kind::Rgb64, 5, 5, 65535}, {Kind::Grey8, 2, 2, 0}};
    for (const Case& c : cases)
        for (float radius : {10.0f, 30.0f}) {
            const CDIBPtr input = MakeImage(c.kind, c.width, c.height);
            for (int row = 0; row < c.height; ++row)
                for (int x = 0; x < c.width; ++x)
                    for (int ch = 0; ch < Channels(c.kind); ++ch) {
                        BYTE* line = input->GetScanLine(row);
                        if (Maximum(c.kind) == 255) {
                            line[x * Channels(c.kind) + ch] = static_cast<BYTE>(c.level);
                        } else {
                            BYTE* word = line + 2 * (c.kind == Kind::Rgb64 ? 4 * x + ch : x);
                            word[0] = static_cast<BYTE>(c.level & 0xFF);
                            word[1] = static_cast<BYTE>(c.level >> 8);
                        }
                    }
            const CDIBPtr output = Blur(input, radius, 1, 1);
            ASSERT_TRUE(output);
            for (int ch = 0; ch < Channels(c.kind); ++ch)
                for (int row = 0; row < c.height; ++row)
                    for (int x = 0; x < c.width; ++x)
                        ASSERT_EQ(Sample(output, c.kind, x, row, ch), c.level)
                            << static_cast<int>(c.kind) << " " << c.width << "x" << c.height << " radius " << radius;
        }
}

TEST_F(GaussianBlurTest, LargeRadiiOnSixteenBitsNeedWideSums)
{
    // Radius 300: d = 226, n = 51076; sums of 16-bit samples pass 32 bits.
    const CDIBPtr input = RandomImage(Kind::Grey16, 40, 30, 5);
    for (int integer : {1, 0})
        for (int renormalize : {1, 0}) {
            const CDIBPtr output = Blur(input, 300.0f, integer, renormalize);
            ASSERT_TRUE(output);
            const Settings s{300.0f, integer != 0, renormalize != 0, false, 65535};
            EXPECT_LE(LargestDifference(Read(output, Kind::Grey16), DirectBlur(Read(input, Kind::Grey16), s)),
                      integer ? 0 : 2)
                << integer << " " << renormalize;
        }
}

TEST_F(GaussianBlurTest, FailuresGiveNull)
{
    const CDIBPtr input = RandomImage(Kind::Rgb24, 30, 20, 6);
    const std::size_t registered = Factory().GetRegisteredCount();
    EXPECT_FALSE(Blur(input, -1.0f, 0, 1));
    EXPECT_FALSE(Blur(input, std::nanf(""), 1, 1));
    EXPECT_FALSE(Blur(input, 1e30f, 1, 1)); // a kernel too wide to hold
    EXPECT_EQ(Factory().GetRegisteredCount(), registered);

    // A wrong parameter block.
    CResampleParams wrong;
    CGaussianBlur blur;
    CDIBPtr output;
    EXPECT_FALSE(blur.Run(output, input, wrong));

    // A cancel through the progress callback.
    int calls = 0;
    auto cancelSecond = [](void* user, int, int) { return ++*static_cast<int*>(user) < 2 ? 1 : 0; };
    EXPECT_FALSE(Blur(input, 5.0f, 0, 1, cancelSecond, &calls));
    EXPECT_GE(calls, 2);
    EXPECT_EQ(Factory().GetRegisteredCount(), registered);
}

TEST_F(GaussianBlurTest, ProgressRunsOverColumnsAndRowsIntoTheRange)
{
    ThreadCount single(1);
    const CDIBPtr input = RandomImage(Kind::Grey8, 30, 20, 7);
    std::vector<int> percents;
    auto record = [](void* user, int done, int total) {
        EXPECT_EQ(total, 100);
        static_cast<std::vector<int>*>(user)->push_back(done);
        return 1;
    };
    CGaussianBlurParams params;
    params.Radius = 2.0f;
    params.progress = record;
    params.progressUser = &percents;
    params.progressStart = 0.5;
    params.progressEnd = 0.75;
    CGaussianBlur blur;
    CDIBPtr output;
    ASSERT_TRUE(blur.Apply(output, input, params));
    ASSERT_EQ(percents.size(), 50u); // one report per column and per row
    EXPECT_TRUE(std::is_sorted(percents.begin(), percents.end()));
    EXPECT_EQ(percents.front(), static_cast<int>(100.0 * (0.5 + 0.25 / 50)));
    EXPECT_EQ(percents.back(), 75);
}

TEST_F(GaussianBlurTest, ParallelPassesEqualASingleThread)
{
    for (Kind kind : {Kind::Rgb24, Kind::Rgb64, Kind::Grey16})
        for (int integer : {0, 1}) {
            // Large enough for the passes to run on a team.
            const CDIBPtr input = RandomImage(kind, 1031, 1019, 8);
            ASSERT_GE(1031 * 1019, kTentBlurParallelPixels);
            CDIBPtr single, parallel;
            {
                ThreadCount one(1);
                single = Blur(input, 6.5f, integer, 1);
            }
            {
                ThreadCount four(4);
                parallel = Blur(input, 6.5f, integer, 1);
            }
            ASSERT_TRUE(single && parallel);
            EXPECT_TRUE(SamePixels(single, parallel)) << static_cast<int>(kind) << " " << integer;
        }
}

TEST_F(GaussianBlurTest, SmallImagesStayOnTheCallingThread)
{
    // Only the calling thread's lines report progress: all of them when it works alone.
    ThreadCount four(4);
    struct Case {
        int width, height;
        bool alone;
    };
    for (const Case c : {Case{30, 20, true}, Case{1024, 1023, true}, Case{1024, 1024, false}}) {
        const CDIBPtr input = RandomImage(Kind::Grey8, c.width, c.height, 3);
        int reports = 0;
        CGaussianBlurParams params;
        params.Radius = 2.0f;
        params.progress = [](void* user, int, int) {
            ++*static_cast<int*>(user);
            return 1;
        };
        params.progressUser = &reports;
        CGaussianBlur blur;
        CDIBPtr output;
        ASSERT_TRUE(blur.Apply(output, input, params)) << c.width;
        if (c.alone)
            EXPECT_EQ(reports, c.width + c.height) << c.width << "x" << c.height;
        else
            EXPECT_LT(reports, c.width + c.height) << c.width << "x" << c.height;
    }
}

TEST_F(GaussianBlurTest, RowBlockStorageTruncatesTheFractionalTent)
{
    Factory().SetRowBlocksAllowed(CDIB::RowBlocksForced);
    const CDIBPtr input = RandomImage(Kind::Rgb64, 29, 21, 9);
    ASSERT_TRUE(input->HasRowBlocks());
    for (int integer : {1, 0}) {
        const CDIBPtr output = Blur(input, 3.0f, integer, 1);
        ASSERT_TRUE(output);
        const Settings s{3.0f, integer != 0, true, false, 65535};
        EXPECT_LE(LargestDifference(Read(output, Kind::Rgb64), DirectBlur(Read(input, Kind::Rgb64), s)),
                  integer ? 0 : 2);
    }
}

} // namespace
