// Each operation's reader: names looked up in its table with their fallbacks, values that do not
// convert, clamps and guards, and the lines left in the debug information.

#include "ProfileTestSupport.h"

#include <functional>

using namespace batchtest;

namespace {

struct ReadCase {
    const char* name;
    std::string elements;
    // Returns double so that integer codes, flags and real values can share one table; 32-bit
    // integers fit in a double exactly.
    std::function<double(BatchProfile&)> field;
    double expected;
    // Names the part whose debug information is counted. Nested parts such as a font or a shadow
    // keep their own lines, so naming the enclosing operation would count the wrong ones.
    std::function<const CBatchProOperation&(BatchProfile&)> owner;
    // A refused value and an accepted one can leave the same number in the field; the count of
    // lines is then all that tells them apart.
    int debugLines;
};

class OperationReaderTest : public BatchSettingsTest, public ::testing::WithParamInterface<ReadCase> {};

TEST_P(OperationReaderTest, StoresTheValueAndNotesWhatItRefused)
{
    auto document = ParseBytes(Wrap(GetParam().elements));
    ASSERT_TRUE(document);
    // The profile is new for each case, so a refused value leaves either what the constructor set
    // or the fallback the reader chooses.
    BatchProfile profile;
    ReadOperations(document.get(), profile);
    EXPECT_DOUBLE_EQ(GetParam().field(profile), GetParam().expected);
    // On failure the debug text itself is printed, which shows which attribute was refused.
    EXPECT_EQ(DebugLines(GetParam().owner(profile)), GetParam().debugLines)
        << GetParam().owner(profile).GetDebugInfo().ToUtf8();
}

// The argument is a member path inside BatchProfile and may include a call, such as
// Value(u"outline"). The stated return type converts an int field to double.
#define FIELD(expr) [](BatchProfile& p) -> double { return p.expr; }
// The reference return type must stay: without it the lambda would return a copy of the operation,
// and the std::function would hand out a reference to a temporary that is already gone.
#define OWNER(expr) [](BatchProfile& p) -> const CBatchProOperation& { return p.expr; }

// A whole number outside 0 to 255 is clamped without a debug line: 300 becomes 255 and -4 becomes
// 0. Text that is not a whole number, such as 12.5 for a colour, is refused with one line and red
// stays 255. Option names match in any letter case but not with the space left out, so "left90"
// falls back to 1. Angles take a sign and a decimal point, not a decimal comma.
INSTANTIATE_TEST_SUITE_P(
    Rotate, OperationReaderTest,
    ::testing::Values(
        ReadCase{"RedAboveRangeClamps", "<Rotate><BackgroundColor red=\"300\"/></Rotate>", FIELD(Rotate.red), 255,
                 OWNER(Rotate), 0},
        ReadCase{"RedBelowRangeClamps", "<Rotate><BackgroundColor red=\"-4\"/></Rotate>", FIELD(Rotate.red), 0,
                 OWNER(Rotate), 0},
        ReadCase{"RedRealIsRefused", "<Rotate><BackgroundColor red=\"12.5\"/></Rotate>", FIELD(Rotate.red), 255,
                 OWNER(Rotate), 1},
        ReadCase{"OptionAnyCase", "<Rotate Option=\"left 90\"/>", FIELD(Rotate.Option), 3, OWNER(Rotate), 0},
        ReadCase{"OptionUnknown", "<Rotate Option=\"left90\"/>", FIELD(Rotate.Option), 1, OWNER(Rotate), 1},
        ReadCase{"NegativeAngle", "<Rotate Angle=\"-12.5\"/>", FIELD(Rotate.Angle), -12.5, OWNER(Rotate), 0},
        ReadCase{"DecimalCommaAngle", "<Rotate Angle=\"12,5\"/>", FIELD(Rotate.Angle), 0, OWNER(Rotate), 1}),
    [](const auto& info) { return std::string(info.param.name); });

// Bar colours are not clamped like the Rotate background; they keep the low byte, so 300 becomes
// 300 - 256 = 44 and -1 becomes 255, both without a line. The type lookup accepts a name that
// belongs to another setting: "stretch" is stored as 17, a type that ComputeSizes refuses later.
// Unknown names fall back to 1 for the type and to 5, inches, for the unit, with one line each.
INSTANTIATE_TEST_SUITE_P(
    Resize, OperationReaderTest,
    ::testing::Values(
        ReadCase{"AnyNameOfTheTable", "<Resize type=\"stretch\"/>", FIELD(Resize.type), 17, OWNER(Resize), 0},
        ReadCase{"UnknownTypeFallsBack", "<Resize type=\"huge\"/>", FIELD(Resize.type), 1, OWNER(Resize), 1},
        ReadCase{"BarColourKeepsTheLowByte", "<Resize><BarColor red=\"300\"/></Resize>", FIELD(Resize.barRed), 44,
                 OWNER(Resize), 0},
        ReadCase{"BarColourMinusOne", "<Resize><BarColor red=\"-1\"/></Resize>", FIELD(Resize.barRed), 255,
                 OWNER(Resize), 0},
        ReadCase{"UnitFallsBackToInches", "<Resize><PrintDimensions unit=\"feet\"/></Resize>", FIELD(Resize.unit), 5,
                 OWNER(Resize), 1}),
    [](const auto& info) { return std::string(info.param.name); });

// "custom" and the unknown "Candle" both end as white point 0, and only the debug line separates
// them. An unknown tab falls back to 7. Channels is read as a direct child of Color, not of
// ColorCast. For the mixer, "True" is accepted whatever its case, while "yes" is refused and
// leaves 0. A leading plus is allowed, so "+40" gives 40, but "4.5" is neither rounded nor cut:
// Red stays 30 and a line is added.
INSTANTIATE_TEST_SUITE_P(
    ColorAndMixer, OperationReaderTest,
    ::testing::Values(
        ReadCase{"TabAnyCase", "<Color CurrentTab=\"saturation\"/>", FIELD(Color.CurrentTab), 8, OWNER(Color), 0},
        ReadCase{"TabUnknown", "<Color CurrentTab=\"Tint\"/>", FIELD(Color.CurrentTab), 7, OWNER(Color), 1},
        ReadCase{"PresetCustom", "<Color><ColorCast WhitePoint=\"custom\"/></Color>", FIELD(Color.WhitePoint), 0,
                 OWNER(Color), 0},
        ReadCase{"PresetTungsten", "<Color><ColorCast WhitePoint=\"Tungsten\"/></Color>", FIELD(Color.WhitePoint), 4,
                 OWNER(Color), 0},
        ReadCase{"PresetUnknown", "<Color><ColorCast WhitePoint=\"Candle\"/></Color>", FIELD(Color.WhitePoint), 0,
                 OWNER(Color), 1},
        ReadCase{"ChannelsBesideColorCast", "<Color><Channels red=\"7\"/></Color>", FIELD(Color.red), 7, OWNER(Color),
                 0},
        ReadCase{"MixerTrue", "<ChannelMixer Activated=\"True\"/>", FIELD(ChannelMixer.Activated), 1,
                 OWNER(ChannelMixer), 0},
        ReadCase{"MixerYes", "<ChannelMixer Activated=\"yes\"/>", FIELD(ChannelMixer.Activated), 0, OWNER(ChannelMixer),
                 1},
        ReadCase{"MixerPlus", "<ChannelMixer Red=\"+40\"/>", FIELD(ChannelMixer.Red), 40, OWNER(ChannelMixer), 0},
        ReadCase{"MixerReal", "<ChannelMixer Red=\"4.5\"/>", FIELD(ChannelMixer.Red), 30, OWNER(ChannelMixer), 1}),
    [](const auto& info) { return std::string(info.param.name); });

// Red, Green and Blue fill Levels 1, 2 and 3. A gamma that converts but is zero or negative is
// replaced by 1.0 without a line, whereas "1.5x" does not convert and adds one. Level and Curve
// have channel codes of their own, red being 4 in the first and blue 10 in the second, so a code
// from one must not be used for the other. A stored strength of 50 gives the factor 10.0, and an
// element without a strength gives 0.5.
INSTANTIATE_TEST_SUITE_P(
    Exposure, OperationReaderTest,
    ::testing::Values(ReadCase{"ZeroGammaReadsAsOne",
                               "<Exposure><Level><Channels><Red gamma=\"0\"/></Channels></Level></Exposure>",
                               FIELD(Exposure.Levels[1].gamma), 1.0, OWNER(Exposure), 0},
                      ReadCase{"NegativeGammaReadsAsOne",
                               "<Exposure><Level><Channels><Blue gamma=\"-1.5\"/></Channels></Level></Exposure>",
                               FIELD(Exposure.Levels[3].gamma), 1.0, OWNER(Exposure), 0},
                      ReadCase{"GammaWithLetters",
                               "<Exposure><Level><Channels><Green gamma=\"1.5x\"/></Channels></Level></Exposure>",
                               FIELD(Exposure.Levels[2].gamma), 1.0, OWNER(Exposure), 1},
                      ReadCase{"UnknownTabChoosesAutomatic", "<Exposure CurrentTab=\"Histogram\"/>",
                               FIELD(Exposure.CurrentTab), 13, OWNER(Exposure), 1},
                      ReadCase{"OptionAnyCase", "<Exposure><AutoExposure Option=\"auto contrast\"/></Exposure>",
                               FIELD(Exposure.AutoOption), 2, OWNER(Exposure), 0},
                      ReadCase{"LevelChannelRed", "<Exposure><Level Channel=\"Red\"/></Exposure>",
                               FIELD(Exposure.LevelChannelCode), 4, OWNER(Exposure), 0},
                      ReadCase{"CurveChannelBlue", "<Exposure><Curve Channel=\"blue\"/></Exposure>",
                               FIELD(Exposure.CurveChannel), 10, OWNER(Exposure), 0},
                      // The run uses the factor of the stored position, not the file's absence of one.
                      ReadCase{"AutomaticStrengthRunsAtItsPosition",
                               "<Exposure CurrentTab=\"Auto Exposure\"><AutoExposure Strength=\"50\"/></Exposure>",
                               FIELD(Exposure.AutoStrengthReal), 10.0, OWNER(Exposure), 0},
                      ReadCase{"AutomaticStrengthInTheMiddleIsHalf", "<Exposure CurrentTab=\"Auto Exposure\"/>",
                               FIELD(Exposure.AutoStrengthReal), 0.5, OWNER(Exposure), 0}),
    [](const auto& info) { return std::string(info.param.name); });

// An empty noise option ends as 0 like "x", but adds two lines where an ordinary refusal adds one.
// Amount has no range, so -10 is kept. A ColorBoost of "67.5" ends as 67 and still adds a line.
// The two Sharpness cases read the same element: the refused Radius ends as 2, yet Amount is still
// read as 33, so one bad attribute does not stop the rest. "color" and "sparkle" both give
// vignette 0, the first as a valid name and the second as the fallback with a line.
INSTANTIATE_TEST_SUITE_P(
    SmallOperations, OperationReaderTest,
    ::testing::Values(
        ReadCase{"NoiseDespeckle", "<NoiseRemoval Option=\"despeckle\"/>", FIELD(NoiseRemoval.Option), 4,
                 OWNER(NoiseRemoval), 0},
        ReadCase{"NoiseLowerX", "<NoiseRemoval Option=\"x\"/>", FIELD(NoiseRemoval.Option), 0, OWNER(NoiseRemoval), 0},
        ReadCase{"NoiseEmptyAddsBothLines", "<NoiseRemoval Option=\"\"/>", FIELD(NoiseRemoval.Option), 0,
                 OWNER(NoiseRemoval), 2},
        ReadCase{"NoiseNoRange", "<NoiseRemoval Amount=\"-10\"/>", FIELD(NoiseRemoval.Amount), -10, OWNER(NoiseRemoval),
                 0},
        ReadCase{"LceFalse", "<LCE DarkeningEnable=\"False\"/>", FIELD(Lce.DarkeningEnable), 0, OWNER(Lce), 0},
        ReadCase{"LceRealBoost", "<LCE ColorBoost=\"67.5\"/>", FIELD(Lce.ColorBoost), 67, OWNER(Lce), 1},
        ReadCase{"SharpnessLetterRadius", "<Sharpness Radius=\"r\" Amount=\"33\"/>", FIELD(Sharpness.Radius), 2,
                 OWNER(Sharpness), 1},
        ReadCase{"SharpnessOthersStillRead", "<Sharpness Radius=\"r\" Amount=\"33\"/>", FIELD(Sharpness.Amount), 33,
                 OWNER(Sharpness), 1},
        ReadCase{"VignetteAnyCase", "<Vignette Operation=\"Zoom Blue\"/>", FIELD(Vignette.Operation), 7,
                 OWNER(Vignette), 0},
        ReadCase{"VignetteUnknown", "<Vignette Operation=\"sparkle\"/>", FIELD(Vignette.Operation), 0, OWNER(Vignette),
                 1},
        ReadCase{"VignetteColor", "<Vignette Operation=\"color\"/>", FIELD(Vignette.Operation), 0, OWNER(Vignette), 0}),
    [](const auto& info) { return std::string(info.param.name); });

// The blend lookup is stricter than the Resize type lookup: "centered" is refused with a line and
// the mode stays 0, the same value that "normal" gives without one. The word "up" is unknown in
// both directions but falls back to 6 vertically and to 2 horizontally. Width is read from an
// attribute written "value" in lower case. The lines for all of these belong to Misc, while the
// tab belongs to the overlay itself.
INSTANTIATE_TEST_SUITE_P(
    ImageOverlay, OperationReaderTest,
    ::testing::Values(
        ReadCase{"BlendAnyCase", "<ImageOverlay><Misc BlendingMode=\"Soft Light\"/></ImageOverlay>",
                 FIELD(ImageOverlay.Misc.BlendingMode), 10, OWNER(ImageOverlay.Misc), 0},
        ReadCase{"BlendAnchorNameIsRefused", "<ImageOverlay><Misc BlendingMode=\"centered\"/></ImageOverlay>",
                 FIELD(ImageOverlay.Misc.BlendingMode), 0, OWNER(ImageOverlay.Misc), 1},
        ReadCase{"BlendNormal", "<ImageOverlay><Misc BlendingMode=\"normal\"/></ImageOverlay>",
                 FIELD(ImageOverlay.Misc.BlendingMode), 0, OWNER(ImageOverlay.Misc), 0},
        ReadCase{"VerticalUnknown",
                 "<ImageOverlay><Misc><Location><Vertical option=\"up\"/></Location></Misc></ImageOverlay>",
                 FIELD(ImageOverlay.Misc.VerticalOption), 6, OWNER(ImageOverlay.Misc), 1},
        ReadCase{"HorizontalUnknown",
                 "<ImageOverlay><Misc><Location><Horizontal option=\"up\"/></Location></Misc></ImageOverlay>",
                 FIELD(ImageOverlay.Misc.HorizontalOption), 2, OWNER(ImageOverlay.Misc), 1},
        ReadCase{"WidthUnderLowerCaseValue",
                 "<ImageOverlay><Misc><Location><Width value=\"77\"/></Location></Misc></ImageOverlay>",
                 FIELD(ImageOverlay.Misc.Width), 77, OWNER(ImageOverlay.Misc), 0},
        ReadCase{"TabUpperCase", "<ImageOverlay tab=\"MISC\"/>", FIELD(ImageOverlay.tab), 1, OWNER(ImageOverlay), 0}),
    [](const auto& info) { return std::string(info.param.name); });

// Soft light is 14 here but 10 in the image overlay, so blend codes cannot be passed between the
// two. Flags accept "TRUE" in any case, but "1" is refused. Alignment accepts "pixels", a size
// name, without a line, and GetAlignmentAnchor then answers -1; the unknown "middle" falls back to
// 5 with a line. "points" is not a known size type and ends as 11 with a line. Effect parameters
// are reached by attribute name through Value, and "ten" leaves the Pixelate width at 10.
INSTANTIATE_TEST_SUITE_P(
    TextOverlay, OperationReaderTest,
    ::testing::Values(
        ReadCase{"TabTextEffect", "<TextOverlay tab=\"Text Effect\"/>", FIELD(TextOverlay.tab), 3, OWNER(TextOverlay),
                 0},
        ReadCase{"TabUnknown", "<TextOverlay tab=\"none\"/>", FIELD(TextOverlay.tab), 1, OWNER(TextOverlay), 1},
        ReadCase{"OffsetAnyCase",
                 "<TextOverlay><Text><Box><Location><Left offset=\"Pixels From "
                 "Left\"/></Location></Box></Text></TextOverlay>",
                 FIELD(TextOverlay.Text.leftOffset), 2, OWNER(TextOverlay.Text), 0},
        ReadCase{"OffsetUnknown",
                 "<TextOverlay><Text><Box><Location><Left offset=\"middle\"/></Location></Box></Text></TextOverlay>",
                 FIELD(TextOverlay.Text.leftOffset), 1, OWNER(TextOverlay.Text), 1},
        ReadCase{"AngleReal", "<TextOverlay><Text><Rotate angle=\"12.5\"/></Text></TextOverlay>",
                 FIELD(TextOverlay.Text.angle), 12.5, OWNER(TextOverlay.Text), 0},
        ReadCase{"AngleLetters", "<TextOverlay><Text><Rotate angle=\"abc\"/></Text></TextOverlay>",
                 FIELD(TextOverlay.Text.angle), 0, OWNER(TextOverlay.Text), 1},
        ReadCase{"SizeTypePixels", "<TextOverlay><Text><Font size-type=\"Pixels\"/></Text></TextOverlay>",
                 FIELD(TextOverlay.Text.Font.sizeType), 12, OWNER(TextOverlay.Text.Font), 0},
        ReadCase{"SizeTypePoints", "<TextOverlay><Text><Font size-type=\"points\"/></Text></TextOverlay>",
                 FIELD(TextOverlay.Text.Font.sizeType), 11, OWNER(TextOverlay.Text.Font), 1},
        ReadCase{"AlignmentMiddleFallsBackToLeft",
                 "<TextOverlay><Text><Font alignment=\"middle\"/></Text></TextOverlay>",
                 FIELD(TextOverlay.Text.Font.alignment), 5, OWNER(TextOverlay.Text.Font), 1},
        ReadCase{"AlignmentTakesASizeName", "<TextOverlay><Text><Font alignment=\"pixels\"/></Text></TextOverlay>",
                 FIELD(TextOverlay.Text.Font.GetAlignmentAnchor()), -1, OWNER(TextOverlay.Text.Font), 0},
        ReadCase{"BlendSoftLight", "<TextOverlay><TextEffects BlendMode=\"Soft Light\"/></TextOverlay>",
                 FIELD(TextOverlay.TextEffects.BlendMode), 14, OWNER(TextOverlay.TextEffects), 0},
        ReadCase{"BlendUnknown", "<TextOverlay><BoxEffects BlendMode=\"add\"/></TextOverlay>",
                 FIELD(TextOverlay.BoxEffects.BlendMode), 4, OWNER(TextOverlay.BoxEffects), 1},
        ReadCase{"ShadowTrue", "<TextOverlay><BoxEffects><Shadow enabled=\"TRUE\"/></BoxEffects></TextOverlay>",
                 FIELD(TextOverlay.BoxEffects.Shadow.enabled), 1, OWNER(TextOverlay.BoxEffects.Shadow), 0},
        ReadCase{"ShadowOneIsRefused", "<TextOverlay><BoxEffects><Shadow enabled=\"1\"/></BoxEffects></TextOverlay>",
                 FIELD(TextOverlay.BoxEffects.Shadow.enabled), 0, OWNER(TextOverlay.BoxEffects.Shadow), 1},
        ReadCase{"EffectOption",
                 "<TextOverlay><TextEffects><Effects option=\"Furry Edges\"/></TextEffects></TextOverlay>",
                 FIELD(TextOverlay.TextEffects.Effects.option), 5, OWNER(TextOverlay.TextEffects.Effects), 0},
        ReadCase{"EffectOptionUnknown",
                 "<TextOverlay><TextEffects><Effects option=\"furry-edges\"/></TextEffects></TextOverlay>",
                 FIELD(TextOverlay.TextEffects.Effects.option), 1, OWNER(TextOverlay.TextEffects.Effects), 1},
        ReadCase{
            "OutlineTrue",
            "<TextOverlay><TextEffects><Effects><FurryEdges outline=\"True\"/></Effects></TextEffects></TextOverlay>",
            FIELD(TextOverlay.TextEffects.Effects.FurryEdges.Value(u"outline")), 1,
            OWNER(TextOverlay.TextEffects.Effects.FurryEdges), 0},
        ReadCase{"PixelateWidthWord",
                 "<TextOverlay><TextEffects><Effects><Pixelate width=\"ten\"/></Effects></TextEffects></TextOverlay>",
                 FIELD(TextOverlay.TextEffects.Effects.Pixelate.Value(u"width")), 10,
                 OWNER(TextOverlay.TextEffects.Effects.Pixelate), 1}),
    [](const auto& info) { return std::string(info.param.name); });

#undef FIELD
#undef OWNER

class ExposureCurveTest : public BatchSettingsTest {};
class OverlayReadingTest : public BatchSettingsTest {};

// Puts the points in the red curve only, so the other curves are missing from the element.
std::string Curve(const std::string& points)
{
    return Wrap("<Exposure><Curve><RedCurve>" + points + "</RedCurve></Curve></Exposure>");
}

TEST_F(ExposureCurveTest, PointsReadBackInOrderAndAMissingCoordinateIsZero)
{
    // The last point has no y attribute; it is kept with y = 0 instead of being dropped.
    auto document = ParseBytes(Curve("<Point x=\"0\" y=\"0\"/><Point x=\"128\" y=\"140\"/><Point x=\"255\"/>"));
    ASSERT_TRUE(document);
    BatchProfile profile;
    // This point is set before reading, because a curve that was empty from the start could not
    // show that reading clears it.
    profile.Exposure.SetCurvePoints(CBatchExposure::CURVE_RGB, {{1, 1}});
    ReadOperations(document.get(), profile);
    EXPECT_EQ(profile.Exposure.GetCurvePoints(CBatchExposure::CURVE_RED),
              (std::vector<POINT>{{0, 0}, {128, 140}, {255, 0}}));
    EXPECT_TRUE(profile.Exposure.GetCurvePoints(CBatchExposure::CURVE_RGB).empty())
        << "a curve the element does not hold is emptied";
}

TEST_F(ExposureCurveTest, PointsAreSortedOnePerXAndAtMostTwoHundredFiftySix)
{
    // The x values are out of order and 200 occurs twice with different y, which shows both the
    // sorting and which duplicate survives.
    std::string points = "<Point x=\"200\" y=\"1\"/><Point x=\"10\" y=\"2\"/><Point x=\"200\" y=\"3\"/>";
    // Adds 400 points, which makes 403 in all and 402 different x values, well above the limit.
    // These x values lie beyond 255 and are not clamped: clamping would fold them into a single
    // point and the count below could not be reached.
    for (int x = 1000; x < 1400; ++x)
        points += "<Point x=\"" + std::to_string(x) + "\" y=\"5\"/>";
    auto document = ParseBytes(Curve(points));
    ASSERT_TRUE(document);
    BatchProfile profile;
    ReadOperations(document.get(), profile);
    const auto read = profile.Exposure.GetCurvePoints(CBatchExposure::CURVE_RED);
    // Stops the test on a wrong size, since the lines below index into the vector.
    ASSERT_EQ(read.size(), CBatchExposure::kMaxCurvePoints);
    EXPECT_EQ(read[0].x, 10);
    EXPECT_EQ(read[1].x, 200);
    EXPECT_EQ(read[1].y, 1) << "the first of equal x values is kept";
    // The strict comparison proves the order and the absence of equal x values together.
    for (size_t i = 1; i < read.size(); ++i)
        EXPECT_LT(read[i - 1].x, read[i].x);
}

TEST_F(ExposureCurveTest, GammaGuardAlsoMendsAGammaTheElementLacks)
{
    auto document = ParseBytes(Wrap("<Exposure/>"));
    BatchProfile profile;
    // The element has no Level child, so this gamma can only change if the guard looks at the
    // stored levels after reading, not just at attributes it has found.
    profile.Exposure.Levels[0].gamma = -2.0;
    ReadOperations(document.get(), profile);
    EXPECT_DOUBLE_EQ(profile.Exposure.Levels[0].gamma, 1.0);
}

TEST_F(OverlayReadingTest, EffectsKeepTheirParametersWhenTheChoiceIsReset)
{
    auto document = ParseBytes(Wrap("<TextOverlay><BoxEffects><Effects option=\"swirl\" enabled=\"true\">"
                                    "<Swirl strength=\"75\"/><Weave/></Effects></BoxEffects></TextOverlay>"));
    BatchProfile profile;
    // Changes the gap beforehand, so the check below can tell a kept value from one that reading
    // has reset.
    profile.TextOverlay.BoxEffects.Effects.Weave.Value(u"gap") = 500;
    ReadOperations(document.get(), profile);
    auto& effects = profile.TextOverlay.BoxEffects.Effects;
    EXPECT_EQ(effects.option, CBatchOverlayEffects::SWIRL);
    EXPECT_EQ(effects.Weave.Value(u"gap"), 500) << "a Weave without attributes keeps its values";
    // SetDefaults puts back only the choice and the enabled flag. The parameters of each effect
    // survive, so the Swirl strength of 75 read from the file is still there when that effect is
    // chosen again.
    effects.SetDefaults();
    EXPECT_EQ(effects.option, 1);
    EXPECT_EQ(effects.enabled, 0);
    EXPECT_EQ(effects.Swirl.Value(u"strength"), 75);

    // Both shadows are set to the opposite of their defaults, which differ: the text shadow starts
    // enabled and the box shadow disabled. SetDefaults on the whole overlay therefore has to treat
    // its two effect parts differently.
    profile.TextOverlay.TextEffects.Shadow.enabled = 0;
    profile.TextOverlay.BoxEffects.Shadow.enabled = 1;
    profile.TextOverlay.SetDefaults();
    EXPECT_EQ(profile.TextOverlay.TextEffects.Shadow.enabled, 1);
    EXPECT_EQ(profile.TextOverlay.BoxEffects.Shadow.enabled, 0);
}

TEST_F(OverlayReadingTest, TextOverlayWithoutTextKeepsTheTextPartAndFont)
{
    auto document = ParseBytes(Wrap("<TextOverlay Activated=\"true\"/>"));
    BatchProfile profile;
    // The text and the face name are set first because the element read here has no Text child; an
    // absent child leaves its whole part as it was.
    profile.TextOverlay.Text.value = u"kept";
    profile.TextOverlay.Text.Font.facename = u"Kept Face";
    ReadOperations(document.get(), profile);
    EXPECT_EQ(profile.TextOverlay.Activated, 1);
    EXPECT_EQ(profile.TextOverlay.Text.value, u"kept");
    EXPECT_EQ(profile.TextOverlay.Text.Font.facename, u"Kept Face");

    // An attribute that is present but empty counts as a value. The same profile is read into
    // again, so the earlier face name would remain if the empty string were taken for a missing
    // attribute.
    auto empty = ParseBytes(Wrap("<TextOverlay><Text><Font facename=\"\"/></Text></TextOverlay>"));
    ReadOperations(empty.get(), profile);
    EXPECT_EQ(profile.TextOverlay.Text.Font.facename, u"");
}

TEST_F(OverlayReadingTest, FaceNameIsPlainXmlTextBothWays)
{
    // Face names of other languages and an "=" stand in the file as they are, as other
    // programs reading the profile expect.
    CBatchFont font;
    // The name mixes full-width letters, a literal "=3D" that looks like an escape, and the
    // characters that XML itself has to escape.
    font.facename = CString(u"\uFF2D\uFF33 =3D \u30B4\u30B7\u30C3\u30AF & \"Co\"");
    const std::string written = font.ToXml(0).ToUtf8();
    // Only the ampersand and the quotes change, into XML entities. The other characters are
    // written as their UTF-8 bytes, and "=3D" is neither decoded nor escaped again.
    EXPECT_NE(written.find("facename=\"\xEF\xBC\xAD\xEF\xBC\xB3 =3D \xE3\x82\xB4\xE3\x82\xB7\xE3\x83\x83"
                           "\xE3\x82\xAF &amp; &quot;Co&quot;\""),
              std::string::npos)
        << written;

    auto document =
        ParseBytes(Wrap("<TextOverlay><Text><Font facename=\"Caf\xC3\xA9 =41=C3=A9\"/></Text></TextOverlay>"));
    BatchProfile profile;
    ReadOperations(document.get(), profile);
    EXPECT_EQ(profile.TextOverlay.Text.Font.facename, CString(u"Caf\u00E9 =41=C3=A9"));
}

TEST_F(OverlayReadingTest, FaceNameSavedInTheEscapedFormReadsBack)
{
    // Profiles saved before the face name was written as plain text hold it in the "=XX" form of
    // the overlay text: ASCII only, each escape what writing its decoded form gives again.
    const struct {
        // Written as it stands between the attribute quotes. The XML entities are resolved by the
        // parser before any "=XX" escape is looked at, so "&amp;" arrives as a plain ampersand.
        const char* stored;
        const char16_t* face;
    } cases[] = {
        {"=EF=BC=AD=EF=BC=B3 =E3=82=B4=E3=82=B7=E3=83=83=E3=82=AF", u"\uFF2D\uFF33 \u30B4\u30B7\u30C3\u30AF"},
        {"Caf=C3=A9 =3D &amp; &quot;Co&quot;", u"Caf\u00E9 = & \"Co\""},
        // Plain names: no escape, or an "=" that the old form would not have written.
        {"Arial", u"Arial"},
        {"A =41", u"A =41"},
        {"A =3", u"A =3"},
        {"A =c3=a9", u"A =c3=a9"},
    };
    // The three bytes EF BC AD decode to the single character U+FF2D, and "=3D" to an equals sign.
    // Decoding happens only if encoding the result would give the stored text again: "=41" would
    // be an A, which is written without an escape, "=3" is cut short, and "=c3=a9" would come back
    // in capitals. Those names are therefore kept letter for letter.
    for (const auto& c : cases) {
        auto document = ParseBytes(
            Wrap(std::string("<TextOverlay><Text><Font facename=\"") + c.stored + "\"/></Text></TextOverlay>"));
        BatchProfile profile;
        ReadOperations(document.get(), profile);
        EXPECT_EQ(profile.TextOverlay.Text.Font.facename.ToUtf8(), CString(c.face).ToUtf8()) << c.stored;
    }
}

struct FontCase {
    const char* language;
    const char16_t* face;
    int characterSet;
};

TEST(CBatchFontTest, DefaultFaceAndCharacterSetFollowTheLanguage)
{
    // Of these languages only 0411 has a face of its own. 0404, 0c04 and 1404 share character set
    // 136, while 0804 has 134. 0409 gets character set 1.
    const FontCase cases[] = {
        {"0411", u"MS Gothic", 128}, {"0804", u"Arial", 134}, {"0c04", u"Arial", 136},
        {"0404", u"Arial", 136},     {"1404", u"Arial", 136}, {"0409", u"Arial", 1},
    };
    for (const auto& c : cases) {
        const CString id(c.language);
        EXPECT_EQ(CBatchFont::DefaultFaceName(id), c.face) << c.language;
        EXPECT_EQ(CBatchFont::DefaultCharacterSet(id), c.characterSet) << c.language;
    }
    // The encoding after the dot is optional, and the region matters: the five Chinese locales
    // give five different identifiers. A language without an entry of its own, such as German
    // here, and a null locale both give 0409.
    const std::pair<const char*, const char16_t*> locales[] = {
        {"ja_JP.UTF-8", u"0411"}, {"zh_CN.UTF-8", u"0804"}, {"zh_TW", u"0404"},       {"zh_HK.UTF-8", u"0c04"},
        {"zh_SG", u"1004"},       {"zh_MO", u"1404"},       {"de_DE.UTF-8", u"0409"}, {nullptr, u"0409"},
    };
    // The locale is replaced by a word in the message because streaming a null char pointer is
    // undefined.
    for (const auto& [locale, id] : locales)
        EXPECT_EQ(CBatchFont::LanguageIdOf(locale), id) << (locale ? locale : "none");
}

} // namespace
