// The RAW render parameters copy and compare by what they hold; the profile name stays
// terminated whatever its length.

#include "imaging/develop/CRAWRenderParams.h"
#include "imaging/develop/RAWRenderSettings.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>

namespace {

// Only the diagonal is written, so two calls with the same v give matrices that compare equal,
// which the copy checks rely on.
dng_matrix Diagonal(double v)
{
    dng_matrix m(3, 3);
    for (std::uint32_t i = 0; i < 3; ++i)
        m(i, i) = v;
    return m;
}

} // namespace

TEST(RAWRenderParams, DefaultsAndCopies)
{
    const CRAWRenderParams a;
    EXPECT_EQ(a.CameraProfile.CalibrationIlluminant1(), 17u);
    EXPECT_EQ(a.CameraProfile.CalibrationIlluminant2(), 21u);
    EXPECT_EQ(a.GetAuxValue(), 0);
    EXPECT_EQ(a.GetLegacyWhiteLevel(), 0);
    EXPECT_EQ(a.GetBaselineExposure(), 0.0);
    EXPECT_EQ(std::u16string(a.GetProfileName()), u"");
    EXPECT_TRUE(a.IsEqual(CRAWRenderParams()));

    CRAWRenderParams source;
    source.CameraProfile.SetColorMatrix1(Diagonal(0.5));
    source.CameraProfile.SetForwardMatrix2(Diagonal(2.0));
    source.SetBaselineExposure(0.35);
    source.SetLegacyWhiteLevel(4000);
    source.SetProfileName(u"ProPhoto.icm");
    source.LensWarp.radial[0][1] = 0.01;
    // Computed before the copies are made, so the source already holds a fingerprint that a plain
    // member-by-member copy would carry along.
    const std::uint64_t fingerprint = source.CameraProfile.Fingerprint();

    CRAWRenderParams copy(source);
    CRAWRenderParams assigned;
    assigned = source;
    // Copy construction and assignment are separate code paths and must pass the same checks.
    for (const CRAWRenderParams* p : {&copy, &assigned}) {
        EXPECT_TRUE(p->IsEqual(source));
        EXPECT_EQ(p->CameraProfile.CalibrationIlluminant1(), 17u);
        EXPECT_EQ(p->CameraProfile.CalibrationIlluminant2(), 21u);
        EXPECT_TRUE(p->CameraProfile.ColorMatrix1() == Diagonal(0.5));
        // The warp needs its own check because IsEqual leaves it out, so a copy that lost it would
        // still count as equal.
        EXPECT_TRUE(p->LensWarp == source.LensWarp);
        EXPECT_EQ(std::u16string(p->GetProfileName()), u"ProPhoto.icm");
        // The copy went through the setters: its fingerprint is its own, computed afresh.
        EXPECT_FALSE(p->CameraProfile.HasFingerprint());
        // This call has to follow the HasFingerprint check, since it computes the value. Equal
        // content must give the source's number again.
        EXPECT_EQ(p->CameraProfile.Fingerprint(), fingerprint);
    }
}

// Each case changes one field of an otherwise equal copy, so a field dropped from IsEqual shows up
// under its own name.
TEST(RAWRenderParams, EachFieldCountsInTheComparison)
{
    struct Case {
        const char* name;
        std::function<void(CRAWRenderParams&)> change;
        bool equal;
    };
    const Case cases[] = {
        {"nothing", [](CRAWRenderParams&) {}, true},
        {"profile name", [](CRAWRenderParams& p) { p.SetProfileName(u"AdobeRGB1998.icc"); }, false},
        {"profile name case", [](CRAWRenderParams& p) { p.SetProfileName(u"PROPHOTO.ICM"); }, false},
        {"aux value", [](CRAWRenderParams& p) { p.SetAuxValue(1); }, false},
        {"legacy white level", [](CRAWRenderParams& p) { p.SetLegacyWhiteLevel(1); }, false},
        {"baseline exposure", [](CRAWRenderParams& p) { p.SetBaselineExposure(-0.5); }, false},
        {"illuminant", [](CRAWRenderParams& p) { p.CameraProfile.SetCalibrationIlluminant2(23); }, false},
        {"colour matrix", [](CRAWRenderParams& p) { p.CameraProfile.SetColorMatrix2(Diagonal(1.0)); }, false},
        // The warp travels along but is no part of the profile comparison.
        {"lens warp", [](CRAWRenderParams& p) { p.LensWarp.centerX = 0.4; }, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        CRAWRenderParams base;
        // The name is set before the copy is taken, so both blocks start with it. The upper-case
        // variant then differs in letter case alone and must still count as a difference.
        base.SetProfileName(u"ProPhoto.icm");
        CRAWRenderParams other(base);
        c.change(other);
        EXPECT_EQ(other.IsEqual(base), c.equal);
        // Comparing the other way round checks that the result does not depend on which side was
        // changed.
        EXPECT_EQ(base.IsEqual(other), c.equal);
    }
}

TEST(RAWRenderParams, ProfileNameIsCutToItsBuffer)
{
    struct Case {
        std::size_t length;
        std::size_t kept;
    };
    // The buffer keeps at most 260 characters before the terminator: 260 fit whole, while 261 and
    // 5000 are both cut to 260.
    for (const Case c : {Case{0, 0}, Case{260, 260}, Case{261, 260}, Case{5000, 260}}) {
        SCOPED_TRACE(c.length);
        CRAWRenderParams p;
        const std::u16string name(c.length, u'x');
        p.SetProfileName(name.c_str());
        EXPECT_EQ(std::u16string(p.GetProfileName()), name.substr(0, c.kept));
    }
    CRAWRenderParams p;
    p.SetProfileName(u"long name first");
    // A shorter name must end right after its own text. Without a new terminator the tail of the
    // longer name would follow "ab".
    p.SetProfileName(u"ab");
    EXPECT_EQ(std::u16string(p.GetProfileName()), u"ab");
    // A null name clears the stored one instead of leaving "ab" in place. The cast gives the null
    // its character pointer type.
    p.SetProfileName(static_cast<const char16_t*>(nullptr));
    EXPECT_EQ(std::u16string(p.GetProfileName()), u"");
}

TEST(RAWRenderSettings, DefaultsCopiesAndUsability)
{
    RAWRenderSettings s;
    EXPECT_EQ(s.colorCount, 3);
    EXPECT_EQ(s.whiteLevel, 4095);
    EXPECT_EQ(s.mosaic, 0);
    EXPECT_EQ(s.patternRows, 1);
    EXPECT_EQ(s.patternColumns, 1);
    EXPECT_TRUE(s.IsUsable());
    s.renderParams.SetProfileName(u"ColorMatchRGB.icc");
    s.orientation = 90;
    const RAWRenderSettings copy = s;
    EXPECT_TRUE(copy == s);
    EXPECT_EQ(copy.renderParams.CameraProfile.CalibrationIlluminant1(), 17u);
    RAWRenderSettings other = s;
    // The change sits inside the nested render parameters, so the settings' comparison has to
    // reach into them.
    other.renderParams.SetAuxValue(3);
    EXPECT_FALSE(other == s);

    // The unary plus turns each lambda into a plain function pointer. Without it the three would
    // have different types and could not share one list.
    for (auto spoil : {+[](RAWRenderSettings& r) { r.whiteLevel = 0; }, +[](RAWRenderSettings& r) { r.colorCount = 0; },
                       +[](RAWRenderSettings& r) { r.patternRows = 0; }}) {
        // Starting from usable defaults each time shows that a single zero field is enough to make
        // the settings unusable.
        RAWRenderSettings bad;
        spoil(bad);
        EXPECT_FALSE(bad.IsUsable());
    }
}
