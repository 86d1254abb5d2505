// The develop settings text: writer and reader agree, older versions are upgraded, damaged or
// hostile texts are refused or skipped, groups are copied by mask, and quarter turns combine.

#include "imaging/CEITCCXMLParser.h"
#include "imaging/DevelopSettingsText.h"
#include "imaging/RawDefaults.h"
#include "core/RegistrySettings.h"
#include "platform/base/Text.h"
#include "platform/registry/Registry.h"

#include <gtest/gtest.h>

#include <clocale>
#include <cmath>
#include <fstream>
#include <functional>
#include <iterator>
#include <string>

namespace {

// Joins a parameters fragment into a whole document as it stands. Nothing is escaped, so callers
// build the fragment from Int, Float, String and Floats or write valid XML themselves.
std::u16string Doc(const std::u16string& parameters)
{
    return u"<?xml version=\"1.0\"?><command><name>Develop</name><parameters>" + parameters +
           u"</parameters></command>";
}
// The value is passed as text, not as a number, so that a test can also give values such as "abc"
// or "99999999999" that no integer argument could carry.
std::u16string Int(const std::u16string& id, const std::u16string& v) { return u"<int id=\"" + id + u"\">" + v + u"</int>"; }
std::u16string Float(const std::u16string& id, const std::u16string& v)
{
    return u"<float id=\"" + id + u"\">" + v + u"</float>";
}
std::u16string String(const std::u16string& id, const std::u16string& v)
{
    return u"<string id=\"" + id + u"\">" + v + u"</string>";
}
// The value starts with its own element count, as in "1 0.5 " for one element. The count is not
// derived here, so a test can make it disagree with the numbers that follow.
std::u16string Floats(const std::u16string& id, const std::u16string& v)
{
    return u"<float-array id=\"" + id + u"\">" + v + u"</float-array>";
}

/// A block with a value off its default in every group.
CDevelopParams Busy()
{
    // Built as a non-raw block, so that stored raw defaults cannot change the values the round
    // trip and golden text depend on.
    CDevelopParams p(0);
    // Platform 0 is the value written as "Mac"; AMaskWritesOnlyItsGroups and the golden text rely
    // on it.
    p.Platform = 0;
    p.Exposure.Active = 1;
    p.Exposure.Treatment = 1;
    p.Exposure.Exposure = 0.75;
    p.Exposure.HighlightRecovery = 0.25;
    p.Exposure.FillLight = -0.125;
    p.Exposure.Contrast = 12;
    p.Exposure.Saturation = -7;
    p.Exposure.Vibrance = 3;
    p.Exposure.ClarityStrength = 0.5;
    // The braced groups are filled in the order their fields are declared, so a field added or
    // moved in the struct shifts every value after it. Here 5600 lands in Temperature; the 7 in
    // second place is the version.
    p.WhiteBalance = {1, 7, 0, 5600, -4, 80};
    p.ToneCurves.Active = 1;
    p.ToneCurves.R.NodeCount = 3;
    p.ToneCurves.R.NodesX = {0.0, 0.5, 1.0};
    p.ToneCurves.R.NodesY = {0.0, 0.625, 1.0};
    p.ToneCurves.G.Gamma = 1.25;
    p.BrightnessContrastCurves.Active = 1;
    p.BrightnessContrastCurves.UseLegacyCameraCurve = 1;
    p.BrightnessContrastCurves.RGB.WhitePoint = 240;
    p.ColorProfile.Active = 1;
    p.ColorProfile.ProfileName = u"ProPhoto.icm";
    p.AdvancedHSL.Active = 1;
    p.AdvancedHSL.Mode = 2;
    p.AdvancedHSL.SaturationCurve[100] = 17;
    p.AdvancedHSL.HueSliders[3] = -20;
    // The count must cover the node set below: with 3 nodes, index 2 is the last one in use. The
    // tone EQ points further down pair up the same way, a count of 2 with index 1.
    p.AdvancedHSL.iNumHueNodes = 3;
    p.AdvancedHSL.HueNodesX[2] = 0.75;
    p.AdvancedHSL.VerticalHue = 1;
    p.AdvancedBlackAndWhite.Active = 1;
    p.AdvancedBlackAndWhite.BrightnessBandValues[5] = 44;
    p.AdvancedBlackAndWhite.TintHue = 210;
    p.Lighting.Active = 1;
    p.Lighting.Mode = 1;
    p.Lighting.BrighteningCurve[10] = 1.5;
    p.Lighting.SimpleShadows = 0.3;
    p.Lighting.ToneEQNumEQPoints = 2;
    p.Lighting.ToneEQBrighteningEQPoints[1] = 0.2;
    p.Lighting.AdvancedDarkeningAmp = 2.0;
    p.SplitTone = {10, 20, 30, 40, 5, 7, 1};
    p.Sharpening = {1, 7, 60, 3, 2, 10, 40};
    p.NoiseReduction.Active = 1;
    p.NoiseReduction.Luma = 0.4;
    p.ChromaticAberration.bActive = 1;
    p.ChromaticAberration.nRedCyan = -5;
    p.LensDistortion = {1, 7, 33, 1};
    p.Rotation = {1, 7, -1, 1.5};
    p.Perspective = {1, 7, 4, -3, 2, 1};
    p.Vignette = {1, 7, 40, -30};
    p.PostCropVignette.Active = 1;
    p.PostCropVignette.Roundness = 0.25;
    p.SoftFocus.Active = 1;
    p.SoftFocus.Brightness = 0.1;
    p.Style.Active = 1;
    p.Style.CrossProcessStrength = 0.6;
    p.Crop.Active = 1;
    p.Crop.Left = 0.1;
    p.Crop.Bottom = 0.9;
    p.Crop.ProportionOrientation = 1;
    p.RedEye.Active = 1;
    // The three red-eye lists run in parallel, one element per eye, so each needs two elements
    // here. The reader keeps no more eyes than its arrays provide.
    p.RedEye.positions = {{0.25, 0.5}, {0.75, 0.5}};
    p.RedEye.sizes = {0.01, 0.02};
    p.RedEye.darkening = {0.5, 0.75};
    p.CloneHeal.Active = 1;
    // The ampersand and angle brackets force the writer to escape and the reader to unescape; left
    // raw, they would break the document.
    p.CloneHeal.strokes = {u"s1 & <one>", u"s2"};
    p.TuningBrushes.Active = 1;
    // The reader leaves the keys of an entry with Enabled 0 unread, so without this flag the
    // exposure of 0.5 would not survive the round trip.
    p.TuningBrushes.entries[0].Enabled = 1;
    p.TuningBrushes.entries[0].Active = 1;
    p.TuningBrushes.entries[0].Exposure = 0.5;
    p.TuningBrushes.entries[0].strokes = {u"brush"};
    p.DetailRadialGradients.Active = 1;
    // A high index with the lower entries left disabled shows that entries are read back to their
    // own place and not packed together at the front.
    p.DetailRadialGradients.entries[6].Enabled = 1;
    p.DetailRadialGradients.entries[6].Active = 1;
    p.DetailRadialGradients.entries[6].Sharpness = 25;
    p.DetailRadialGradients.entries[6].Feathering = 60;
    p.DetailRadialGradients.entries[6].strokes = {u"ring"};
    return p;
}

// Besides making input, this serves as a way to compare blocks: two blocks that give the same text
// agree in every value the writer puts out, including ones IsSameDevelop passes over.
std::u16string WriteAll(const CDevelopParams& p)
{
    std::u16string text;
    WriteAllDevelopSettings(p, text);
    return text;
}

// Writes, reads and writes again. Equal texts show that nothing the writer puts out is lost, while
// the single checks afterwards pin values in the block itself, which a writer and reader sharing
// the same mistake could otherwise hide.
TEST(DevelopSettingsText, EveryGroupReadsBackAndWritesTheSameTextAgain)
{
    const std::u16string first = WriteAll(Busy());
    CDevelopParams read(0);
    DevelopGroupMask mask;
    ASSERT_EQ(ParseDevelopSettingsGroups(first, read, mask), 1);
    DevelopGroupMask all;
    all.SetAll();
    // The mask reports which groups the reader found, so it equals SetAll only if no group was
    // skipped on the way.
    EXPECT_EQ(mask.ToBits(), all.ToBits());
    EXPECT_TRUE(WriteAll(read) == first) << "the text changed on the way";

    EXPECT_EQ(read.Platform, 0);
    EXPECT_DOUBLE_EQ(read.Exposure.Exposure, 0.75);
    EXPECT_EQ(read.WhiteBalance.Temperature, 5600);
    EXPECT_EQ(read.ToneCurves.R.NodeCount, 3);
    EXPECT_DOUBLE_EQ(read.ToneCurves.R.NodesY[1], 0.625);
    EXPECT_EQ(read.ColorProfile.ProfileName, u"ProPhoto.icm");
    EXPECT_EQ(read.AdvancedHSL.SaturationCurve[100], 17);
    // Busy never sets this flag. It is 1 when the lighting curves are usable, and the case with a
    // count of 255 shows it ending at 0.
    EXPECT_EQ(read.Lighting.curvesValid, 1);
    EXPECT_DOUBLE_EQ(read.Lighting.BrighteningCurve[10], 1.5);
    EXPECT_EQ(read.Rotation.Rotate90, -1);
    EXPECT_EQ(read.Crop.ProportionOrientation, 1);
    ASSERT_EQ(read.RedEye.positions.size(), 2u);
    EXPECT_DOUBLE_EQ(read.RedEye.positions[1].first, 0.75);
    EXPECT_EQ(read.CloneHeal.strokes, (std::vector<std::u16string>{u"s1 & <one>", u"s2"}));
    EXPECT_EQ(read.TuningBrushes.entries[0].strokes, std::vector<std::u16string>{u"brush"});
    EXPECT_EQ(read.DetailRadialGradients.entries[6].Feathering, 60);
    EXPECT_EQ(read.DetailRadialGradients.entries[6].Sharpness, 25);
}

// First an empty mask, which still yields a complete document holding just the platform, then two
// groups, which must be exactly the two that are found again.
TEST(DevelopSettingsText, AMaskWritesOnlyItsGroups)
{
    DevelopGroupMask none;
    std::u16string text;
    WriteDevelopSettings(Busy(), none, text);
    EXPECT_EQ(text, u"<?xml version=\"1.0\"?><command><name>Develop</name><parameters>"
                    u"<string id=\"Platform\">Mac</string></parameters></command>");

    DevelopGroupMask some;
    some.Exposure = 1;
    some.Rotation = 1;
    // The same string is used for both writes, so the second document has to replace the first and
    // not follow it.
    WriteDevelopSettings(Busy(), some, text);
    CDevelopParams read(0);
    DevelopGroupMask found;
    ASSERT_EQ(ParseDevelopSettingsGroups(text, read, found), 1);
    EXPECT_EQ(found.ToBits(), some.ToBits());
    EXPECT_EQ(read.Exposure.Contrast, 0) << "contrast has a flag of its own";
    // Reading 0 above would also fit a reader that ignores the key, so the text itself is
    // searched: the Exposure flag alone must not write Busy's contrast of 12.
    EXPECT_EQ(text.find(u"Exposure.Contrast"), std::u16string::npos);
}

// Settings made here name no platform; those of the two others keep theirs when read and written.
TEST(DevelopSettingsText, TheRecordNamesThePlatformItWasMadeOn)
{
    // Pairs a platform value with the element expected for it. The platform of a newly made block
    // gives an element without content, not a missing one.
    struct Case {
        const char* what;
        std::int32_t platform;
        std::u16string written;
    } cases[] = {
        {"made here", CDevelopParams(0).Platform, u"<string id=\"Platform\" />"},
        {"made on a Mac", CDevelopParams::kPlatformMac, String(u"Platform", u"Mac")},
        {"made on Windows", CDevelopParams::kPlatformWindows, String(u"Platform", u"Windows")},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        CDevelopParams p(0);
        p.Platform = c.platform;
        std::u16string text;
        // The empty mask keeps every group out, so the text holds little beside the platform
        // element.
        WriteDevelopSettings(p, DevelopGroupMask(), text);
        EXPECT_NE(text.find(c.written), std::u16string::npos) << orquil::text::Utf16ToUtf8(text);
        CDevelopParams read(0);
        DevelopGroupMask found;
        ASSERT_EQ(ParseDevelopSettingsGroups(text, read, found), 1);
        EXPECT_EQ(read.Platform, c.platform);
    }
    CDevelopParams reset(0);
    reset.Platform = CDevelopParams::kPlatformWindows;
    // Reset is expected to discard the Windows platform set above and bring back the one a new
    // block has.
    reset.Reset(0);
    EXPECT_EQ(reset.Platform, CDevelopParams(0).Platform);
    // Guards the check before it: if new blocks were themselves marked as Windows, a Reset that
    // left the platform alone would pass.
    EXPECT_NE(reset.Platform, CDevelopParams::kPlatformWindows);
}

TEST(DevelopSettingsText, ReadingUpgradesAndChecksGroups)
{
    // A case is a parameters fragment, wrapped by Doc in the loop, and a check that receives both
    // the block and the mask, since many rules differ in whether a group counts as found.
    struct Case {
        const char* name;
        std::u16string parameters;
        std::function<void(const CDevelopParams&, const DevelopGroupMask&)> check;
    };
    // Version rules apply to single values too. HSL mode -1 becomes 0 in a version 5 text but
    // stays -1 in version 6, so the version has to be known before the mode is settled.
    const Case cases[] = {
        {"noise reduction below version 6 is rescaled",
         Int(u"NoiseReduction.Version", u"5") + Float(u"NoiseReduction.Luma", u"0.4") +
             Float(u"NoiseReduction.Color", u"0.4"),
         [](const CDevelopParams& p, const DevelopGroupMask& m) {
             EXPECT_TRUE(m.NoiseReduction);
             // Luma is halved, 0.4 to 0.2, and Color is taken times 0.75, 0.4 to 0.3.
             // LumaStrength, absent from the text, becomes 0.5, and the version is raised to 7 so
             // that the block is not rescaled again once it is written and read.
             EXPECT_DOUBLE_EQ(p.NoiseReduction.Luma, 0.2);
             EXPECT_DOUBLE_EQ(p.NoiseReduction.Color, 0.4 * 0.75);
             EXPECT_DOUBLE_EQ(p.NoiseReduction.LumaStrength, 0.5);
             EXPECT_EQ(p.NoiseReduction.Version, 7);
         }},
        {"noise reduction with a luma strength is not rescaled",
         Int(u"NoiseReduction.Version", u"5") + Float(u"NoiseReduction.Luma", u"0.4") +
             Float(u"NoiseReduction.LumaStrength", u"0.9"),
         [](const CDevelopParams& p, const DevelopGroupMask&) {
             // A LumaStrength in the text switches the rescaling off even though the version is 5,
             // so Luma stays 0.4 and the given strength is kept.
             EXPECT_DOUBLE_EQ(p.NoiseReduction.Luma, 0.4);
             EXPECT_DOUBLE_EQ(p.NoiseReduction.LumaStrength, 0.9);
         }},
        {"HSL mode of version 5", Int(u"AdvancedHSL.Version", u"5") + Int(u"AdvancedHSL.Mode", u"-1"),
         [](const CDevelopParams& p, const DevelopGroupMask&) { EXPECT_EQ(p.AdvancedHSL.Mode, 0); }},
        {"HSL mode of version 6", Int(u"AdvancedHSL.Version", u"6") + Int(u"AdvancedHSL.Mode", u"-1"),
         [](const CDevelopParams& p, const DevelopGroupMask&) { EXPECT_EQ(p.AdvancedHSL.Mode, -1); }},
        {"a profile that is no working space is dropped",
         Int(u"ColorProfile.Active", u"1") + String(u"ColorProfile.ProfileName", u"../../etc/passwd"),
         [](const CDevelopParams& p, const DevelopGroupMask& m) {
             // A dropped profile leaves no trace: the mask bit stays clear, so copying by this
             // mask cannot carry the group on, and the Active flag of 1 from the text does not
             // reach the block.
             EXPECT_FALSE(m.ColorProfile);
             EXPECT_EQ(p.ColorProfile.Active, 0);
             EXPECT_EQ(p.ColorProfile.ProfileName, u"");
         }},
        {"an inactive working space is dropped",
         Int(u"ColorProfile.Active", u"0") + String(u"ColorProfile.ProfileName", u"ProPhoto.icm"),
         [](const CDevelopParams&, const DevelopGroupMask& m) { EXPECT_FALSE(m.ColorProfile); }},
        {"a lighting curve of 255 values",
         Floats(u"Lighting.BrighteningCurve", u"255 " + std::u16string(255 * 2, u' ')) + Int(u"Lighting.Active", u"1"),
         [](const CDevelopParams& p, const DevelopGroupMask& m) {
             // A curve of the wrong length does not cost the whole group. Lighting is still
             // reported as found, and curvesValid 0 tells users of the block not to rely on the
             // curves.
             EXPECT_TRUE(m.Lighting);
             EXPECT_EQ(p.Lighting.curvesValid, 0);
         }},
        {"tone EQ count held at 16", Int(u"Lighting.ToneEQ.NumEQPoints", u"20"),
         [](const CDevelopParams& p, const DevelopGroupMask&) { EXPECT_EQ(p.Lighting.ToneEQNumEQPoints, 16); }},
        {"a group without its version", Int(u"Rotation.Rotate90", u"1"),
         [](const CDevelopParams& p, const DevelopGroupMask& m) {
             // One known key is enough for a group to count as found. A missing version is taken
             // as 7, so such a group is not treated as an old one.
             EXPECT_TRUE(m.Rotation);
             EXPECT_EQ(p.Rotation.Version, 7);
         }},
        {"a crop without orientation", Float(u"Crop.Left", u"0.2"),
         [](const CDevelopParams& p, const DevelopGroupMask&) { EXPECT_EQ(p.Crop.ProportionOrientation, -1); }},
        {"camera curves are the brightness curves",
         Int(u"CameraCurves.Active", u"1") + Int(u"CameraCurves.RGBWhitePoint", u"200") +
             Int(u"BrightnessContrastCurves.RGBWhitePoint", u"100") + Int(u"LensDistortion.bActive", u"1"),
         [](const CDevelopParams& p, const DevelopGroupMask& m) {
             // CameraCurves keys fill the BrightnessContrastCurves group and win over that group's
             // own keys, 200 over 100, and the legacy curve flag is set. The lens group, given by
             // its active key alone, reads with the legacy scale calculation on.
             EXPECT_TRUE(m.BrightnessContrastCurves);
             EXPECT_EQ(p.BrightnessContrastCurves.UseLegacyCameraCurve, 1);
             EXPECT_EQ(p.BrightnessContrastCurves.RGB.WhitePoint, 200);
             EXPECT_EQ(p.LensDistortion.bLegacyScaleCalculation, 1);
         }},
        {"a float where an int belongs is not found", Float(u"Rotation.Rotate90", u"1"),
         [](const CDevelopParams& p, const DevelopGroupMask& m) {
             // Parameters are looked up by kind and id together, so a float with the right id is
             // no match and the group stays unset.
             EXPECT_FALSE(m.Rotation);
             EXPECT_EQ(p.Rotation.Rotate90, 0);
         }},
        {"the first of two keys counts", Int(u"Rotation.Rotate90", u"2") + Int(u"Rotation.Rotate90", u"1"),
         [](const CDevelopParams& p, const DevelopGroupMask&) { EXPECT_EQ(p.Rotation.Rotate90, 2); }},
        {"bad numbers read as 0, blanks and prefixes as the C library",
         Int(u"Sharpening.Amount", u"abc") + Int(u"Sharpening.Radius", u"  12px") +
             Int(u"Sharpening.Detail", u"99999999999") + Float(u"Rotation.StraightenAngle", u"1e999"),
         [](const CDevelopParams& p, const DevelopGroupMask&) {
             // No digits give 0, leading blanks and trailing letters are tolerated, and an integer
             // too large ends at the largest 32-bit value. An oversized float becomes infinity and
             // is passed on without a range check, so code using the angle may meet it.
             EXPECT_EQ(p.Sharpening.Amount, 0);
             EXPECT_EQ(p.Sharpening.Radius, 12);
             EXPECT_EQ(p.Sharpening.Detail, 2147483647);
             EXPECT_TRUE(std::isinf(p.Rotation.StraightenAngle));
         }},
        {"a disabled brush entry keeps its keys unread",
         Int(u"TuningBrushes.Active", u"1") + Int(u"TuningBrushes.[2].Enabled", u"0") +
             Float(u"TuningBrushes.[2].Exposure", u"1.0"),
         [](const CDevelopParams& p, const DevelopGroupMask& m) {
             // The group's own Active key makes it found. The entry's Enabled 0 only stops its
             // further keys, so its exposure stays 0.0 instead of 1.0.
             EXPECT_TRUE(m.TuningBrushes);
             EXPECT_DOUBLE_EQ(p.TuningBrushes.entries[2].Exposure, 0.0);
         }},
        {"a stroke count far past the strokes present",
         Int(u"CloneHeal.Active", u"1") + Int(u"CloneHealBrushes.NumStrokes", u"2000000000") +
             String(u"CloneHealBrushes.[1]", u"second"),
         [](const CDevelopParams& p, const DevelopGroupMask& m) {
             // The count of two billion must not size the list. Only strokes present are kept and
             // gaps are closed, so the stroke stored under index 1 becomes element 0.
             EXPECT_TRUE(m.CloneHeal);
             EXPECT_EQ(p.CloneHeal.strokes, std::vector<std::u16string>{u"second"});
         }},
        {"red eyes past their arrays",
         Int(u"RedEye.EyeCount", u"2000000000") + Floats(u"RedEye.EyePositionsX", u"1 0.5 ") +
             Floats(u"RedEye.EyePositionsY", u"1 0.25 ") + Floats(u"RedEye.EyeSizes", u"1 0.1 ") +
             Floats(u"RedEye.EyeDarkeningAmounts", u"1 0.2 "),
         [](const CDevelopParams& p, const DevelopGroupMask& m) {
             EXPECT_TRUE(m.RedEye);
             // The shortest array limits the eye count, giving 1 here. ASSERT_EQ returns from the
             // lambda on failure, so the element access below is never made on an empty list.
             ASSERT_EQ(p.RedEye.positions.size(), 1u);
             EXPECT_DOUBLE_EQ(p.RedEye.positions[0].second, 0.25);
         }},
        {"node arrays longer than their room are refused",
         Int(u"ToneCurves.Active", u"1") + Floats(u"ToneCurves.RNodesX", u"300 " + std::u16string(600, u' ')),
         [](const CDevelopParams& p, const DevelopGroupMask&) { EXPECT_EQ(p.ToneCurves.R.NodeCount, 2); }},
        {"unknown groups and keys are passed over", Int(u"Hologram.Active", u"1") + Int(u"Rotation.Wobble", u"3"),
         [](const CDevelopParams&, const DevelopGroupMask& m) { EXPECT_TRUE(m.Empty()); }},
    };
    // Every case gets a new block and mask, so values an earlier case read cannot satisfy a later
    // check. The over-long node array relies on this: its expected NodeCount of 2 is the one the
    // new block started with.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        CDevelopParams p(0);
        DevelopGroupMask mask;
        // All cases expect 1, since bad values, unknown keys and wrong counts are handled inside
        // the reader. Only text that is not well-formed makes it return 0.
        ASSERT_EQ(ParseDevelopSettingsGroups(Doc(c.parameters), p, mask), 1);
        c.check(p, mask);
    }
}

// A failed read must be all or nothing: it returns 0 and leaves both the block and the mask as the
// caller passed them, so a caller can keep using its old settings.
TEST(DevelopSettingsText, DamagedTextsAreRefusedAndLeaveTheBlockWhole)
{
    const std::u16string good = WriteAll(Busy());
    // The texts break in different ways: cut off halfway, an element left open, nothing but
    // opening brackets at length, and a long run of zero characters, which must not be taken for
    // the end of an empty text.
    const std::u16string cases[] = {
        good.substr(0, good.size() / 2),
        u"<command><name>Develop</name><parameters><int id=\"Rotation.Active\">1</parameters></command>",
        std::u16string(2000, u'<'),
        std::u16string(100000, u'\0'),
    };
    for (const std::u16string& text : cases) {
        // Starting from a filled block makes a reset before the failed parse visible; with a
        // default block it would go unnoticed.
        CDevelopParams p = Busy();
        DevelopGroupMask mask;
        // One bit is set beforehand so that a reader which clears the mask before parsing is
        // caught. Crop is bit 21 of the packed form, the value compared below.
        mask.Crop = 1;
        EXPECT_EQ(ParseDevelopSettingsGroups(text, p, mask), 0);
        EXPECT_TRUE(WriteAll(p) == good) << "the block changed";
        EXPECT_TRUE(mask.Crop && mask.ToBits() == (1ull << 21));
    }
    CDevelopParams p(0);
    DevelopGroupMask mask;
    // A return of 1 means only that the text could be parsed. A caller that needs settings has to
    // look at the mask as well, which is empty here.
    EXPECT_EQ(ParseDevelopSettingsGroups(u"<notdevelop/>", p, mask), 1) << "well-formed: nothing in it";
    EXPECT_TRUE(mask.Empty());
}

// The packed form spans bits 0 to 37, with bits 5, 6 and 13 unused. The unused ones must stay
// clear in every operation, or two masks with the same groups would compare unequal.
TEST(DevelopGroupMask, PackedFormLeavesTheUnusedBitsClear)
{
    DevelopGroupMask m;
    m.SetAll();
    EXPECT_EQ(m.ToBits(), 0x3FFFFFDF9Full);
    // Inverting a full mask has to give exactly 0; flipping the packed number as a whole would
    // turn on the three gaps and all bits above 37.
    m.Invert();
    EXPECT_EQ(m.ToBits(), 0u);
    // Unused bits in the incoming number are dropped, so all ones unpack to the same mask as
    // SetAll.
    m.FromBits(~0ull);
    EXPECT_EQ(m.ToBits(), 0x3FFFFFDF9Full);
    DevelopGroupMask v;
    // Pins a single position: bit 24 is the vignette. A group inserted or moved in the packed
    // order would change the meaning of numbers already packed.
    v.FromBits(1ull << 24);
    EXPECT_TRUE(v.Vignette);
    EXPECT_FALSE(v.Crop);
}

// The exposure values have flags of their own, while the other groups chosen here are copied
// whole, their strokes included. What the mask leaves out must keep the target's values.
TEST(DevelopSettingsText, CopyTakesWholeGroupsAndSingleExposureValues)
{
    const CDevelopParams from = Busy();
    CDevelopParams to(0);
    DevelopGroupMask mask;
    mask.Contrast = 1;
    mask.TuningBrushes = 1;
    mask.CloneHeal = 1;
    CopyDevelopGroups(from, to, mask);
    EXPECT_EQ(to.Exposure.Contrast, 12);
    // Taking one exposure value also leaves the target's exposure group active, or the copied
    // contrast of 12 would sit in an inactive group. The source's exposure of 0.75 stays behind.
    EXPECT_EQ(to.Exposure.Active, 1);
    EXPECT_DOUBLE_EQ(to.Exposure.Exposure, 0.0);
    EXPECT_EQ(to.TuningBrushes.entries[0].strokes, std::vector<std::u16string>{u"brush"});
    EXPECT_EQ(to.CloneHeal.strokes.size(), 2u);
    EXPECT_EQ(to.Rotation.Rotate90, 0);
    // 4990 is the temperature of a new block, so the source's 5600 did not come along.
    EXPECT_EQ(to.WhiteBalance.Temperature, 4990);
}

// Turns are held as -1, 0, 1 or 2, and sums are brought back into that range: 2 + 1 = 3 becomes
// -1, and -1 - 1 = -2 becomes 2.
TEST(DevelopRotation, QuarterTurnsCombineAndTurnTheCrop)
{
    struct Case {
        int have;
        int add;
        int expect;
    };
    for (const Case c : {Case{1, 1, 2}, Case{2, 1, -1}, Case{-1, -1, 2}, Case{0, -1, -1}, Case{0, 1, 1}}) {
        CDevelopParams target(0), delta(0);
        target.Rotation.Rotate90 = c.have;
        delta.Rotation.Rotate90 = c.add;
        EXPECT_EQ(CombineDevelopRotation(delta, target), 1);
        EXPECT_EQ(target.Rotation.Rotate90, c.expect) << c.have << "+" << c.add;
        EXPECT_EQ(target.Rotation.Active, 1);
    }
    CDevelopParams target(0), delta(0);
    target.Crop.Active = 1;
    // A positive quarter turn sends a point (x, y) to (1 - y, x). So left is 1 - 0.9 = 0.1, top is
    // the old left 0.1, right is 1 - 0.2 = 0.8 and bottom is the old right 0.6.
    target.Crop.Left = 0.1, target.Crop.Top = 0.2, target.Crop.Right = 0.6, target.Crop.Bottom = 0.9;
    delta.Rotation.Rotate90 = 1;
    CombineDevelopRotation(delta, target);
    // The tolerance is needed because 1 - 0.9 is not exactly 0.1 in binary floating point.
    EXPECT_NEAR(target.Crop.Left, 0.1, 1e-12);
    EXPECT_NEAR(target.Crop.Top, 0.1, 1e-12);
    EXPECT_NEAR(target.Crop.Right, 0.8, 1e-12);
    EXPECT_NEAR(target.Crop.Bottom, 0.6, 1e-12);

    CDevelopParams perspective(0);
    perspective.Perspective.Active = 1;
    perspective.Perspective.Vertical = 5;
    perspective.Crop.Active = 1;
    perspective.Crop.Left = 0.3;
    // With an active perspective correction the return value is 0 instead of 1, and both
    // perspective and crop go back to their unset values, so a caller can tell that edits were
    // given up. The delta is still the quarter turn from above.
    EXPECT_EQ(CombineDevelopRotation(delta, perspective), 0);
    EXPECT_EQ(perspective.Perspective.Active, 0);
    EXPECT_EQ(perspective.Perspective.Vertical, 0);
    EXPECT_EQ(perspective.Crop.Active, 0);
    EXPECT_DOUBLE_EQ(perspective.Crop.Left, 0.0);
}

// Works on the text form: read, combine with the delta, write again. A text that cannot be read
// returns -1 and the output string is not touched.
TEST(DevelopRotation, TextsAreTurnedWholeAndUnreadableOnesKept)
{
    CDevelopParams delta(0);
    delta.Rotation.Rotate90 = -1;
    std::u16string result = u"untouched";
    EXPECT_EQ(RotateDevelopSettingsText(u"<broken", result, delta), -1);
    EXPECT_EQ(result, u"untouched");

    EXPECT_EQ(RotateDevelopSettingsText(Doc(Int(u"Rotation.Rotate90", u"-1") + Int(u"Sharpening.Amount", u"30")),
                                        result, delta),
              1);
    CDevelopParams read(0);
    DevelopGroupMask mask;
    ASSERT_EQ(ParseDevelopSettingsGroups(result, read, mask), 1);
    // -1 and -1 add up to -2, which is held as 2. The sharpening amount shows that groups
    // unrelated to the turn pass through.
    EXPECT_EQ(read.Rotation.Rotate90, 2);
    EXPECT_EQ(read.Sharpening.Amount, 30);
    DevelopGroupMask all;
    all.SetAll();
    // The result is written with all groups, not just those the source had. The colour profile,
    // bit 10, is the exception, as the reader drops one without a working space; setting that bit
    // by hand allows comparison with the full mask.
    EXPECT_EQ(mask.ToBits() | (1ull << 10), all.ToBits()) << "every group but the unset colour profile";

    EXPECT_EQ(RotateDevelopSettingsText(u"", result, delta), 1);
    ASSERT_EQ(ParseDevelopSettings(result, read), 1);
    // The block still holds the turn of 2 from the previous text, so this also shows that the
    // parse replaces it; -1 is the delta's own turn.
    EXPECT_EQ(read.Rotation.Rotate90, -1);
}

// Unlike the rotation of texts, setting a profile keeps the set of groups small: the profile is
// added to what the text had, and no defaults are filled in.
TEST(DevelopColorProfile, TextsGetAWorkingSpaceAndUnreadableOnesAreKept)
{
    struct Case {
        const char* name;
        std::u16string text;
        int result;
        // Tells whether the exposure group is expected beside the colour profile in the result.
        bool exposure;
    };
    const Case cases[] = {
        {"exposure only", Doc(Float(u"Exposure.Exposure", u"0.5")), 1, true},
        {"empty", u"", 1, false},
        {"malformed", u"<command><parameters>", 0, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::u16string result = u"untouched";
        EXPECT_EQ(SetColorProfileNameInSettingsText(c.text, result, u"ProPhoto.icm"), c.result);
        // On failure the result string still has its earlier content, so there is nothing to parse
        // and the case ends here.
        if (!c.result) {
            EXPECT_EQ(result, u"untouched");
            continue;
        }
        CDevelopParams read(0);
        DevelopGroupMask mask;
        ASSERT_EQ(ParseDevelopSettingsGroups(result, read, mask), 1);
        EXPECT_EQ(read.ColorProfile.ProfileName, u"ProPhoto.icm");
        // The name alone is not enough: the reader drops an inactive profile, so the writer has to
        // switch the group on too.
        EXPECT_EQ(read.ColorProfile.Active, 1);
        DevelopGroupMask expected;
        expected.ColorProfile = 1;
        expected.Exposure = c.exposure ? 1 : 0;
        EXPECT_EQ(mask.ToBits(), expected.ToBits());
    }
    std::u16string only;
    // Makes a text from nothing but a profile name. The mask below has the profile bit alone,
    // which also shows that this name is accepted as a working space.
    MakeColorProfileSettingsText(only, u"sRGB Color Space Profile.icm");
    CDevelopParams read(0);
    DevelopGroupMask mask;
    ASSERT_EQ(ParseDevelopSettingsGroups(only, read, mask), 1);
    DevelopGroupMask profile;
    profile.ColorProfile = 1;
    EXPECT_EQ(mask.ToBits(), profile.ToBits());
}

// Old keys are converted while reading: an ExposureCompensationAmount of 100 becomes an exposure
// of 1.0, and a Rotation of 90 degrees becomes one quarter turn. Adding the delta's turn gives 2,
// and the text is written with current keys only.
TEST(DevelopRotation, ALegacyTextComesBackModern)
{
    CDevelopParams delta(0);
    delta.Rotation.Rotate90 = 1;
    std::u16string result;
    ASSERT_EQ(RotateDevelopSettingsText(Doc(Int(u"ExposureCompensationAmount", u"100") + Int(u"Rotation", u"90")),
                                        result, delta),
              1);
    EXPECT_EQ(result.find(u"ExposureCompensationAmount"), std::u16string::npos);
    CDevelopParams read(0);
    ASSERT_EQ(ParseDevelopSettings(result, read), 1);
    EXPECT_EQ(read.Rotation.Rotate90, 2);
    EXPECT_DOUBLE_EQ(read.Exposure.Exposure, 1.0);
}

// A block made with 1 is a raw block and starts from the stored defaults; one made with 0 ignores
// them. Groups that are not stored keep their built-in values, such as a sharpening amount of 75
// for raw.
TEST(RawDefaults, StoredGroupsStartEveryRawBlockAndNothingElse)
{
    ClearRawDefaultsCache();
    {
        CDevelopParams raw(1);
        EXPECT_EQ(raw.Sharpening.Active, 1);
        EXPECT_EQ(raw.Sharpening.Amount, 75);
        EXPECT_EQ(raw.WhiteBalance.Temperature, 4990);
        CDevelopParams plain(0);
        EXPECT_EQ(plain.Sharpening.Amount, 0);
    }
    struct Case {
        const char* name;
        std::u16string stored;
        int temperature;
        int amount;
        std::uint64_t groups;
    };
    CDevelopParams chosen(0);
    chosen.WhiteBalance.Temperature = 6500;
    chosen.Sharpening.Amount = 40;
    // The turn is set but left out of the mask below, so it is never written. It would show up in
    // the raw blocks if the writer ignored its mask.
    chosen.Rotation.Rotate90 = 1;
    DevelopGroupMask stored;
    stored.WhiteBalance = 1;
    stored.Sharpening = 1;
    std::u16string text;
    WriteDevelopSettings(chosen, stored, text);
    // The last number holds the groups expected to load: bit 9 is white balance and bit 15 is
    // sharpening. The cut text must load no group at all, not even one that stands complete before
    // the cut.
    const Case cases[] = {
        {"white balance and sharpening", text, 6500, 40, (1ull << 9) | (1ull << 15)},
        {"a cut text", text.substr(0, text.size() / 2), 4990, 75, 0},
        {"nothing", u"", 4990, 75, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        {
            // The inner braces end the key's lifetime before the raw block is made.
            CRegistrySettings key;
            key.Open(HKEY_CURRENT_USER, kRawDefaultsKey);
            ASSERT_EQ(key.WriteString(kGenericRawDefaults, c.stored.c_str()), 0);
        }
        // Stored defaults are cached, so without this call the next raw block could still start
        // from the previous case's groups.
        ClearRawDefaultsCache();
        CDevelopParams raw(1);
        EXPECT_EQ(raw.WhiteBalance.Temperature, c.temperature);
        EXPECT_EQ(raw.Sharpening.Amount, c.amount);
        EXPECT_EQ(raw.Rotation.Rotate90, 0) << "only stored groups come in";
        CDevelopParams plain(0);
        EXPECT_EQ(plain.WhiteBalance.Temperature, 4990);
        DevelopGroupMask all;
        all.SetAll();
        CDevelopParams target(0);
        // The mask goes in as a request and comes back as the groups that were really loaded, so
        // it shrinks from all to the stored ones, or to none.
        LoadGenericRawDefaults(all, target);
        EXPECT_EQ(all.ToBits(), c.groups);
    }
    // Leaves no groups from this test in the cache for the tests that run after it.
    ClearRawDefaultsCache();
}

// A parameter is identified by kind and id, so the int and the float named Strength live side by
// side.
TEST(FilterSettingsXml, ValuesAreWrittenInTheirFormsAndFoundByKindAndId)
{
    CEITCCXMLParser doc;
    doc.CreateCommand(u"ExposureAuto");
    doc.WriteInt(u"Strength", 40);
    doc.WriteFloat(u"Strength", 0.5);
    const double values[] = {0.5, 2};
    doc.WriteFloatArray(u"Curve", values, 2);
    // The largest unsigned value is written in signed form, which is why the text below shows -1.
    doc.WriteDword(u"Mask", 4294967295u);
    // Writing the same kind and id again replaces the value in place: 41 stands where 40 was,
    // ahead of the float, and no second element appears.
    doc.WriteInt(u"Strength", 41);
    std::u16string text;
    doc.Write(text);
    EXPECT_EQ(text, u"<?xml version=\"1.0\"?><command><name>ExposureAuto</name><parameters>"
                    u"<int id=\"Strength\">41</int><float id=\"Strength\">0.500000</float>"
                    u"<float-array id=\"Curve\">2 0.5 2 </float-array><dword id=\"Mask\">-1</dword>"
                    u"</parameters></command>");
    CEITCCXMLParser back;
    ASSERT_TRUE(back.Parse(u"<command><parameters><float-array id=\"a\">3 1 2</float-array></parameters></command>"));
    double read[4] = {9, 9, 9, 9};
    std::int32_t count = 0;
    // The text promises 3 numbers and holds 2. The call fails, yet count is already 3 and the
    // first two slots are filled, so a caller must check the return value before using either.
    EXPECT_EQ(back.ReadFloatArray(u"a", read, 4, count), 0) << "a number short";
    EXPECT_EQ(count, 3);
    EXPECT_EQ(read[0], 1);
    EXPECT_EQ(read[1], 2);
    EXPECT_EQ(read[2], 9);
}


TEST(FilterSettingsXml, LocaleEscapesCapacityAndTheIndex)
{
    // Numbers are written in the C form whatever the user's locale.
    const char* previous = std::setlocale(LC_NUMERIC, nullptr);
    // The returned pointer may be overwritten by the next setlocale call, so the name is copied
    // before the locale changes.
    const std::string saved = previous ? previous : "C";
    // If the German locale is not installed, the call returns null and changes nothing. The test
    // then still runs, and the failure message tells which locale was in force.
    const bool comma = std::setlocale(LC_NUMERIC, "de_DE.UTF-8") != nullptr;
    CEITCCXMLParser doc;
    doc.CreateCommand(u"T");
    doc.WriteFloat(u"f", 0.5);
    doc.AddStringParam(u"s", u"a & b < c > d");
    std::u16string text;
    doc.Write(text);
    // Restored before the first assertion, so that a failing ASSERT cannot leave the comma locale
    // set for other tests.
    std::setlocale(LC_NUMERIC, saved.c_str());
    EXPECT_NE(text.find(u">0.500000<"), std::u16string::npos) << (comma ? "comma locale" : "C locale");
    EXPECT_NE(text.find(u"a &amp; b &lt; c &gt; d"), std::u16string::npos);
    CEITCCXMLParser back;
    ASSERT_TRUE(back.Parse(text));
    std::u16string s;
    // Reads back through the parser, so the entities checked above must turn into the plain
    // characters again.
    ASSERT_EQ(back.ReadString(u"s", s, 260), 1);
    EXPECT_EQ(s, u"a & b < c > d");

    struct Case {
        const char* name;
        std::u16string array;
        int result;
    };
    const Case cases[] = {
        {"count above the capacity", u"10 1 2 3 4 5 6 7 8 9 10", 0},
        {"negative count", u"-1 1", 0},
        {"fits", u"2 5 6", 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        CEITCCXMLParser arrays;
        ASSERT_TRUE(arrays.Parse(u"<command><parameters><int-array id=\"a\">" + c.array +
                                 u"</int-array></parameters></command>"));
        // The sevens and the 99 are markers. A count of 10 for 8 slots, or a negative one, is
        // refused before anything is written, unlike an array that runs short, where count and the
        // first values are already stored.
        std::int32_t values[8] = {7, 7, 7, 7, 7, 7, 7, 7};
        std::int32_t count = 99;
        EXPECT_EQ(arrays.ReadIntArray(u"a", values, 8, count), c.result);
        if (!c.result) {
            EXPECT_EQ(count, 99);
            EXPECT_EQ(values[0], 7);
        }
    }

    // Writing through the index replaces the first of duplicate parameters, as the walk does.
    CEITCCXMLParser dup;
    ASSERT_TRUE(dup.Parse(u"<command><parameters><int id=\"k\">1</int><int id=\"k\">2</int></parameters></command>"));
    // From here on, lookups use the index, so it has to stay in step with the document: the
    // parameter added after this call must be found as well.
    dup.IndexParameters();
    dup.WriteInt(u"k", 5);
    dup.WriteInt(u"new", 6);
    std::int32_t k = 0, added = 0;
    EXPECT_EQ(dup.ReadInt(u"k", k), 1);
    EXPECT_EQ(k, 5);
    EXPECT_EQ(dup.ReadInt(u"new", added), 1);
    EXPECT_EQ(added, 6);
    std::u16string written;
    dup.Write(written);
    // Only the first duplicate changes, the second keeps its 2, and the new parameter is appended
    // at the end.
    EXPECT_NE(written.find(u"<int id=\"k\">5</int><int id=\"k\">2</int><int id=\"new\">6</int>"), std::u16string::npos);
}


// Comparison is about the render, not about equal fields: values without effect in the current
// state are passed over, and numbers are compared with a tolerance.
TEST(DevelopComparison, WhatCountsAsTheSameRender)
{
    struct Case {
        const char* name;
        std::function<void(CDevelopParams&, CDevelopParams&)> change;
        // The second flag is for the comparison that leaves out brushes and gradients; a stroke or
        // a local entry's exposure makes the two answers differ.
        bool same, sameIgnoringLocal;
    };
    const Case cases[] = {
        {"two defaults", [](CDevelopParams&, CDevelopParams&) {}, true, true},
        {"an HSL curve entry", [](CDevelopParams&, CDevelopParams& b) { b.AdvancedHSL.SaturationCurve[9] = 4; }, true, true},
        {"the legacy camera curve", [](CDevelopParams&, CDevelopParams& b) { b.ToneCurves.UseLegacyCameraCurve = 1; }, true, true},
        {"a tone EQ value", [](CDevelopParams&, CDevelopParams& b) { b.Lighting.ToneEQBrightening = 0.3; }, true, true},
        {"the pyramid settings", [](CDevelopParams&, CDevelopParams& b) { b.NoiseReduction.pyramidFourth = 0.9; }, true, true},
        {"the clone-heal version", [](CDevelopParams&, CDevelopParams& b) { b.CloneHeal.Version = 3; }, true, true},
        {"HSL mode -1 on one side", [](CDevelopParams& a, CDevelopParams& b) { a.AdvancedHSL.Mode = -1; b.AdvancedHSL.Mode = 2; }, true, true},
        {"temperature while as shot", [](CDevelopParams&, CDevelopParams& b) { b.WhiteBalance.Temperature = 3000; }, true, true},
        {"temperature not as shot",
         [](CDevelopParams& a, CDevelopParams& b) {
             // Both sides leave the as-shot setting, since the temperature only counts then; with
             // the default setting, a change to 3000 is ignored.
             a.WhiteBalance.AsShot = b.WhiteBalance.AsShot = 0;
             b.WhiteBalance.Temperature = 3000;
         },
         false, false},
        {"exposure within 1e-5", [](CDevelopParams& a, CDevelopParams& b) { a.Exposure.Exposure = 1.0; b.Exposure.Exposure = 1.000001; }, true, true},
        {"exposure past 1e-5", [](CDevelopParams& a, CDevelopParams& b) { a.Exposure.Exposure = 1.0; b.Exposure.Exposure = 1.001; }, false, false},
        {"curves-valid differs, second mode -1",
         [](CDevelopParams& a, CDevelopParams& b) {
             // The Mode of the second block decides whether differing curvesValid flags matter:
             // with -1 the blocks count as the same, with 2 they do not.
             a.Lighting.curvesValid = 0;
             b.Lighting.Mode = -1;
         },
         true, true},
        {"curves-valid differs, second mode 2",
         [](CDevelopParams& a, CDevelopParams& b) {
             a.Lighting.curvesValid = 0;
             b.Lighting.Mode = 2;
         },
         false, false},
        {"a curve node past the count", [](CDevelopParams&, CDevelopParams& b) { b.ToneCurves.R.NodesX[200] = 0.5; }, true, true},
        {"a proportion while the original is kept", [](CDevelopParams&, CDevelopParams& b) { b.Crop.ProportionNum = 3; }, true, true},
        {"a red-eye position within 0.001",
         [](CDevelopParams& a, CDevelopParams& b) {
             a.RedEye.positions = {{0.5, 0.5}};
             b.RedEye.positions = {{0.5005, 0.5}};
             // Sizes and darkening are made equal so that the position is all that differs. Its
             // difference of 0.0005 lies within the tolerance of 0.001.
             a.RedEye.sizes = b.RedEye.sizes = {1.0};
             a.RedEye.darkening = b.RedEye.darkening = {1.0};
         },
         true, true},
        {"a local entry's exposure", [](CDevelopParams&, CDevelopParams& b) { b.TuningBrushes.entries[3].Exposure = 0.5; }, false, true},
        {"a local entry's feathering", [](CDevelopParams&, CDevelopParams& b) { b.DetailGradients.entries[0].Feathering = 5; }, true, true},
        {"a stroke", [](CDevelopParams&, CDevelopParams& b) { b.DetailBrushes.entries[1].strokes = {u"s"}; }, false, true},
        {"the style strength", [](CDevelopParams&, CDevelopParams& b) { b.Style.CrossProcessStrength = 0.5; }, false, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        CDevelopParams a(0), b(0);
        c.change(a, b);
        // The order of the two blocks matters, because some cases depend on what the second one
        // holds; swapping a and b would test something else.
        EXPECT_EQ(a.IsSameDevelop(b), c.same);
        EXPECT_EQ(a.IsSameDevelopIgnoringLocal(b), c.sameIgnoringLocal);
    }
}

// Compares with a stored text, which catches what a round trip cannot: writer and reader changing
// together, so that they still agree with each other but no longer with texts saved earlier.
// Changing Busy means changing the stored text too.
TEST(DevelopSettingsText, AFullBlockMatchesItsGoldenText)
{
    // Binary mode keeps the bytes as stored, without any line-end translation.
    std::ifstream in(std::string(ORQUIL_TEST_DATA_DIR) + "/develop/full-block.xml", std::ios::binary);
    std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    // Line ends at the end of the file are not part of what the writer produces, so they are
    // removed before the comparison.
    while (!bytes.empty() && (bytes.back() == '\n' || bytes.back() == '\r'))
        bytes.pop_back();
    // A file that could not be opened also gives no bytes, and stops the test here instead of
    // showing up as a changed writer.
    ASSERT_FALSE(bytes.empty());
    const std::u16string golden = orquil::text::Utf8ToUtf16(bytes);
    const CDevelopParams busy = Busy();
    EXPECT_TRUE(WriteAll(busy) == golden) << "the writer's bytes changed";
    CDevelopParams read(0);
    DevelopGroupMask mask;
    ASSERT_EQ(ParseDevelopSettingsGroups(golden, read, mask), 1);
    // IsSameDevelop ignores some fields, such as the HSL curve entries, so the text comparison
    // after it covers those.
    EXPECT_TRUE(read.IsSameDevelop(busy));
    EXPECT_TRUE(WriteAll(read) == golden);
}

} // namespace
