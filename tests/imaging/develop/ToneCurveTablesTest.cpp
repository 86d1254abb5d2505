// The tone-curve tables: identity curves, the combined gamma, the node limit and masterOnly.

#include "imaging/develop/ToneCurveTables.h"

#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <limits>
#include <vector>

namespace {

// The default is the straight line from (0, 0) to (1, 1) with gamma 1. The arrays hold 257 nodes,
// so a count of 257, one the builder refuses, still points at real memory.
struct Curve {
    int count = 2;
    std::array<double, 257> x{0.0, 1.0};
    std::array<double, 257> y{0.0, 1.0};
    double gamma = 1.0;
};

// A curve that lifts the middle: (0, 0), (0.5, 0.75), (1, 1).
Curve Lift()
{
    Curve c;
    c.count = 3;
    // The list sets three nodes and zeroes the remaining ones; count must be 3 for the third to be
    // read.
    c.x = {0.0, 0.5, 1.0};
    c.y = {0.0, 0.75, 1.0};
    return c;
}

int Build(std::vector<std::uint16_t>& buffer, const Curve& m, const Curve& r, const Curve& g, const Curve& b,
          int levels, int masterOnly)
{
    // The size constant is in bytes and the entries are 16 bits wide, hence the halving. The fill
    // pattern shows afterwards which entries were left unwritten.
    buffer.assign(kToneCurveBufferBytes / 2, 0xBEEF);
    return BuildToneCurveTables(buffer.data(), m.count, m.x.data(), m.y.data(), m.gamma, r.count, r.x.data(),
                                r.y.data(), r.gamma, g.count, g.x.data(), g.y.data(), g.gamma, b.count, b.x.data(),
                                b.y.data(), b.gamma, levels, masterOnly);
}

std::uint16_t At(const std::vector<std::uint16_t>& buffer, int channel, int i)
{
    // The channels lie a fixed stride apart whatever the number of levels, so the same index works
    // for 8-bit and 16-bit tables.
    return buffer[kToneCurveTableStride * static_cast<std::size_t>(channel) + static_cast<std::size_t>(i)];
}

} // namespace

TEST(ToneCurveTables, IdentityAndMasterGamma)
{
    for (const int levels : {256, 65536}) {
        SCOPED_TRACE(levels);
        std::vector<std::uint16_t> buffer;
        const Curve identity;
        ASSERT_EQ(Build(buffer, identity, identity, identity, identity, levels, 0), 1);
        for (int c = 0; c < 3; ++c)
            for (int i = 0; i < levels; i += levels / 256)
                ASSERT_EQ(At(buffer, c, i), i) << c;
        // Entries past the levels of an 8-bit table are not written.
        if (levels == 256) {
            EXPECT_EQ(At(buffer, 0, 256), 0xBEEF);
        }

        Curve gamma2;
        gamma2.gamma = 2.0;
        ASSERT_EQ(Build(buffer, gamma2, identity, identity, identity, levels, 0), 1);
        const double d = levels - 1;
        // The steps are 8 and 263 levels. The expected value is the level raised to 1 / gamma: for
        // level 64 of 255, sqrt(0.251) x 255 + 0.5 = 128.25, cut to 128.
        for (int i = 0; i < levels; i += levels / 256 + 7)
            for (int c = 0; c < 3; ++c)
                ASSERT_EQ(At(buffer, c, i), static_cast<int>(std::pow(i / d, 0.5) * d + 0.5)) << i;
    }
}

TEST(ToneCurveTables, ChannelCurvesAndMasterOnly)
{
    std::vector<std::uint16_t> buffer;
    const Curve identity;
    Curve red = Lift();
    red.gamma = 3.0;
    ASSERT_EQ(Build(buffer, identity, red, identity, identity, 256, 0), 1);
    // The lift alone takes the middle from about 128 to 192 and the gamma brightens further. Green
    // keeps its 128, so the red curve stays in its own table.
    EXPECT_GT(At(buffer, 0, 128), 128 + 20);
    EXPECT_EQ(At(buffer, 1, 128), 128);
    EXPECT_EQ(At(buffer, 0, 255), 255);
    EXPECT_EQ(At(buffer, 0, 0), 0);

    // masterOnly leaves out the channel curves and their gammas, even one past the node limit.
    Curve tooMany;
    tooMany.count = 257;
    ASSERT_EQ(Build(buffer, Lift(), tooMany, red, identity, 256, 1), 1);
    for (int i = 0; i < 256; ++i) {
        // Red, green and blue were given different curves, so equal tables mean that the master
        // curve alone was used.
        ASSERT_EQ(At(buffer, 0, i), At(buffer, 1, i));
        ASSERT_EQ(At(buffer, 1, i), At(buffer, 2, i));
    }
    EXPECT_GT(At(buffer, 0, 128), 128 + 20);
}

TEST(ToneCurveTables, BadCurvesAndLevels)
{
    const Curve identity;
    Curve tooMany;
    tooMany.count = 257;
    std::vector<std::uint16_t> buffer;
    EXPECT_EQ(Build(buffer, tooMany, identity, identity, identity, 256, 0), 0);
    // The limit holds for a channel curve too when masterOnly is 0, unlike in the test above.
    EXPECT_EQ(Build(buffer, identity, identity, tooMany, identity, 256, 0), 0);
    // 65536 levels are the most the other tests build; one more is refused, and so is none.
    EXPECT_EQ(Build(buffer, identity, identity, identity, identity, 65537, 0), 0);
    EXPECT_EQ(Build(buffer, identity, identity, identity, identity, 0, 0), 0);

    int table[256];
    EXPECT_EQ(BuildCurveTable(257, tooMany.x.data(), tooMany.y.data(), table, 256), 0);
    // A negative count is refused as well, so the check covers both ends of the range.
    EXPECT_EQ(BuildCurveTable(-1, tooMany.x.data(), tooMany.y.data(), table, 256), 0);

    // Gammas and nodes that are no numbers still give levels inside the tables.
    for (const double gamma : {0.0, -1.0, std::numeric_limits<double>::quiet_NaN()}) {
        SCOPED_TRACE(gamma);
        Curve odd = Lift();
        odd.gamma = gamma;
        odd.y[1] = std::numeric_limits<double>::infinity();
        ASSERT_EQ(Build(buffer, odd, identity, identity, identity, 256, 0), 1);
        for (int c = 0; c < 3; ++c)
            for (int i = 0; i < 256; ++i)
                ASSERT_LE(At(buffer, c, i), 255);
    }
}
