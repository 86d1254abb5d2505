// The colour appearance model: the viewing conditions the advanced colour tables use, the white,
// neutrals, black, the surround table and the reverse step.

#include "imaging/develop/tune/Cam02Model.h"

#include <gtest/gtest.h>

#include <cmath>
#include <memory>

namespace {

// The model comes from Cam02Init and has to go back through Cam02Done, not through plain delete.
struct ModelDeleter {
    void operator()(Cam02Model* m) const { Cam02Done(m); }
};
using ModelPtr = std::unique_ptr<Cam02Model, ModelDeleter>;

// The white is D65 scaled to Y = 100, with a background of 20 and an adapting luminance of 4. A D
// of 1 means full adaptation; a negative D makes the model compute it.
ModelPtr MakeModel(int surround = 1, double D = 1.0)
{
    return ModelPtr(Cam02Init({95.047, 100.0, 108.883, 20.0, 4.0, surround, D}));
}

} // namespace

TEST(Cam02Model, TheWhiteOfTheViewingConditions)
{
    const ModelPtr m = MakeModel();
    ASSERT_TRUE(m);
    // The background over the white's Y is 20 / 100 = 0.2, and the other factors follow from it: z
    // is about 1.927 and Nbb about 1.0003.
    EXPECT_DOUBLE_EQ(m->n, 0.2);
    EXPECT_DOUBLE_EQ(m->z, 1.48 + std::sqrt(0.2));
    EXPECT_DOUBLE_EQ(m->Nbb, 0.725 * std::pow(5.0, 0.2));
    EXPECT_EQ(m->Nbb, m->Ncb);
    const Cam02Appearance white = Cam02Forward(*m, 95.047, 100.0, 108.883);
    EXPECT_NEAR(white.J, 100.0, 1e-9);
    // The rounded Hunt-Pointer-Estevez rows leave a trace of chroma on neutrals.
    EXPECT_NEAR(white.C, 0.0, 0.01);
}

TEST(Cam02Model, NeutralsHaveNoChromaAndBlackStaysFinite)
{
    const ModelPtr m = MakeModel();
    for (double k : {0.05, 0.2, 0.5, 0.9}) {
        const Cam02Appearance grey = Cam02Forward(*m, 95.047 * k, 100.0 * k, 108.883 * k);
        EXPECT_NEAR(grey.C, 0.0, 0.01) << k;
        // Saturation is 100 times the root of M / Q, which magnifies a tiny trace: a ratio of
        // 0.0001 already gives 1. Hence the wider tolerance than for chroma.
        EXPECT_NEAR(grey.s, 0.0, 1.0) << k;
        EXPECT_GT(grey.J, 0.0);
        EXPECT_LT(grey.J, 100.0);
    }
    // Q vanishes together with J, and saturation divides by Q, so black is where a NaN would
    // appear.
    const Cam02Appearance black = Cam02Forward(*m, 0.0, 0.0, 0.0);
    for (double v : {black.J, black.C, black.h, black.Q, black.M, black.s})
        EXPECT_TRUE(std::isfinite(v));
    EXPECT_NEAR(black.J, 0.0, 1e-6);
}

TEST(Cam02Model, SurroundAndDegreeOfAdaptation)
{
    struct Case {
        int surround;
        double F, c, Nc;
    };
    // Surrounds outside 1 to 4, here 7 and 0, fall back to the values of surround 1.
    for (const Case& t : {Case{1, 1.0, 0.69, 1.0}, Case{2, 0.9, 0.59, 0.95}, Case{3, 0.8, 0.525, 0.8},
                          Case{4, 0.8, 0.41, 0.8}, Case{7, 1.0, 0.69, 1.0}, Case{0, 1.0, 0.69, 1.0}}) {
        const ModelPtr m = MakeModel(t.surround);
        EXPECT_EQ(m->F, t.F) << t.surround;
        EXPECT_EQ(m->c, t.c) << t.surround;
        EXPECT_EQ(m->Nc, t.Nc) << t.surround;
    }
    const ModelPtr seven = MakeModel(7), one = MakeModel(1);
    const Cam02Appearance a = Cam02Forward(*seven, 30, 20, 10), b = Cam02Forward(*one, 30, 20, 10);
    EXPECT_EQ(a.J, b.J);
    EXPECT_EQ(a.h, b.h);

    // With F = 1 the exponent is -46 / 92 = -0.5, which gives a D of about 0.83. A D that is not
    // negative, such as 0.7, is kept as given.
    EXPECT_DOUBLE_EQ(MakeModel(1, -1.0)->D, 1.0 - (1.0 / 3.6) * std::exp((-4.0 - 42.0) / 92.0));
    EXPECT_EQ(MakeModel(1, 0.7)->D, 0.7);
}

TEST(Cam02Model, ReverseComesBackNearTheColour)
{
    const ModelPtr m = MakeModel();
    struct Case {
        double X, Y, Z;
    };
    // The first three are the sRGB primaries. The fixed part of each tolerance matters for small
    // values: Z = 1.93 may be off by 1.19, not just by 0.19.
    for (const Case& t : {Case{41.24, 21.26, 1.93}, Case{35.76, 71.52, 11.92}, Case{18.05, 7.22, 95.05},
                          Case{30, 30, 20}, Case{60, 50, 40}}) {
        const Cam02Appearance app = Cam02Forward(*m, t.X, t.Y, t.Z);
        double X, Y, Z;
        Cam02ReverseJsh(*m, app.J, app.s, app.h, &X, &Y, &Z);
        // The forward matrices' third rows differ from the inverse CAT02's: close, not exact.
        EXPECT_NEAR(Y, t.Y, 0.05 * t.Y + 0.5) << t.X;
        EXPECT_NEAR(X, t.X, 0.1 * t.X + 1.0) << t.X;
        EXPECT_NEAR(Z, t.Z, 0.1 * t.Z + 1.0) << t.X;
    }
}

TEST(Cam02Model, SRGBDecodesBothSegments)
{
    EXPECT_FLOAT_EQ(SRGBToLinear(0.0f), 0.0f);
    // 0.04 lies just under the sRGB switch at 0.04045, so it takes the straight segment with slope
    // 1 / 12.92. The next value, 0.5, takes the power curve.
    EXPECT_FLOAT_EQ(SRGBToLinear(0.04f), 0.04f * 0.07739938f);
    EXPECT_NEAR(SRGBToLinear(0.5f), 0.21404114f, 1e-6f);
    EXPECT_NEAR(SRGBToLinear(1.0f), 1.0f, 1e-6f);
}
