// Earlier develop texts and curve-control texts: each key lands where the current settings keep
// it, sizes of zero and corner sets that span no rectangle are skipped, and the develop call fills
// its request from the texts.

#include "imaging/CDIBFactory.h"
#include "imaging/CEITCCXMLParser.h"
#include "imaging/DevelopSettingsText.h"
#include "imaging/RawDefaults.h"
#include "imaging/develop/ApplyDevelopProcessing.h"
#include "imaging/develop/LegacyDevelopText.h"
#include "platform/base/Text.h"

#include <gtest/gtest.h>

#include <cmath>
#include <fstream>
#include <functional>
#include <iterator>
#include <string>

namespace {

// Wraps parameter elements in a whole Develop command. The exposure key is added with value 0
// unless the parameters already hold it, so each text has it once and a case can still set its own
// value.
std::u16string Legacy(const std::u16string& parameters)
{
    const bool marked = parameters.find(u"ExposureCompensationAmount") != std::u16string::npos;
    return u"<?xml version=\"1.0\"?><command><name>Develop</name><parameters>" +
           std::u16string(marked ? u"" : u"<int id=\"ExposureCompensationAmount\">0</int>") + parameters +
           u"</parameters></command>";
}
std::u16string I(const std::u16string& id, int v)
{
    std::u16string digits;
    // The digits and a minus sign are plain ASCII, so each char widens to one UTF-16 unit without
    // a conversion.
    for (char c : std::to_string(v))
        digits.push_back(static_cast<char16_t>(c));
    return u"<int id=\"" + id + u"\">" + digits + u"</int>";
}
// The number is passed as text, so a case controls its exact spelling, such as the shortened
// 0.6667.
std::u16string F(const std::u16string& id, const std::u16string& v)
{
    return u"<float id=\"" + id + u"\">" + v + u"</float>";
}

// Reads into fresh default settings, so whatever differs afterwards came from the text or its
// conversion. A failed parse is reported but does not stop the caller.
CDevelopParams Convert(const std::u16string& text, DevelopGroupMask* maskOut = nullptr)
{
    CDevelopParams p(0);
    DevelopGroupMask mask;
    EXPECT_EQ(ParseDevelopSettingsGroups(text, p, mask), 1);
    if (maskOut)
        *maskOut = mask;
    return p;
}

// Widens byte by byte, which is right only for ASCII data files. A missing file gives an empty
// string, so callers must check for that before they compare anything.
std::u16string ReadData(const char* name)
{
    std::ifstream in(std::string(ORQUIL_TEST_DATA_DIR) + "/develop/" + name, std::ios::binary);
    std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    // Line ends at the end of the file are dropped, so the data file may be saved with or without
    // them.
    while (!bytes.empty() && (bytes.back() == '\n' || bytes.back() == '\r'))
        bytes.pop_back();
    return std::u16string(bytes.begin(), bytes.end());
}

} // namespace

TEST(LegacyDevelopText, KeysLandInTheirGroups)
{
    // Settings kept from an earlier test must not decide what these conversions start from.
    ClearRawDefaultsCache();
    struct Case {
        const char* name;
        std::u16string parameters;
        std::function<void(const CDevelopParams&)> check;
    };
    const Case cases[] = {
        {"exposure alone", I(u"ExposureCompensationAmount", 50),
         [](const CDevelopParams& p) {
             // The old amount counts hundredths, so 50 becomes 0.5.
             EXPECT_DOUBLE_EQ(p.Exposure.Exposure, 0.5);
             EXPECT_EQ(p.Exposure.Active, 1);
             // The text says nothing about white balance, yet the conversion fills the group and
             // switches it on: 5000 with no tint and not as shot.
             EXPECT_EQ(p.WhiteBalance.Temperature, 5000);
             EXPECT_EQ(p.WhiteBalance.Tint, 0);
             EXPECT_EQ(p.WhiteBalance.AsShot, 0);
             EXPECT_EQ(p.WhiteBalance.Active, 1);
             EXPECT_EQ(p.WhiteBalance.Strength, 100);
         }},
        {"rotation 270", I(u"Rotation", 270),
         [](const CDevelopParams& p) {
             // Three quarter turns one way are one the other way, so 270 is stored as -1.
             EXPECT_EQ(p.Rotation.Rotate90, -1);
             EXPECT_EQ(p.Rotation.Active, 1);
         }},
        {"rotation 45", I(u"Rotation", 45),
         [](const CDevelopParams& p) {
             // Only quarter turns fit this field. 45 is dropped, and the group stays off instead
             // of being active with nothing to do.
             EXPECT_EQ(p.Rotation.Rotate90, 0);
             EXPECT_EQ(p.Rotation.Active, 0);
         }},
        {"noise", I(u"NRAmount", 100) + I(u"NRColor", 35),
         [](const CDevelopParams& p) {
             // The two old amounts do not share one scale: 100 becomes 0.5 for luma, but 35
             // becomes 0.2 for colour.
             EXPECT_DOUBLE_EQ(p.NoiseReduction.Luma, 0.5);
             EXPECT_DOUBLE_EQ(p.NoiseReduction.Color, 0.2);
             EXPECT_DOUBLE_EQ(p.NoiseReduction.LumaStrength, 0.5);
             EXPECT_EQ(p.NoiseReduction.Active, 1);
         }},
        {"proportion 1.5", I(u"IsCropAreaDefined", 1) + F(u"CroppingProportion", u"1.5"),
         [](const CDevelopParams& p) {
             EXPECT_EQ(p.Crop.ProportionNum, 3);
             EXPECT_EQ(p.Crop.ProportionDen, 2);
         }},
        {"proportion 0.6667", I(u"IsCropAreaDefined", 1) + F(u"CroppingProportion", u"0.6667"),
         [](const CDevelopParams& p) {
             // The rounded decimal 0.6667 is not exactly 2/3, so the conversion has to look for a
             // close small fraction rather than an exact one.
             EXPECT_EQ(p.Crop.ProportionNum, 2);
             EXPECT_EQ(p.Crop.ProportionDen, 3);
         }},
        {"no proportion", I(u"IsCropAreaDefined", 1) + I(u"ConstrainCroppingProportion", 1),
         [](const CDevelopParams& p) {
             // A constraint without a proportion has nothing to hold the crop to, so the flag is
             // dropped too.
             EXPECT_EQ(p.Crop.ProportionConstrained, 0);
             EXPECT_EQ(p.Crop.ProportionNum, 0);
         }},
        {"curves without a control size are skipped",
         I(u"NumRGBNodes", 2) + I(u"RGBNodesX0", 5) + I(u"RGBNodesX1", 9) + I(u"CurveMode", 1),
         [](const CDevelopParams& p) {
             // Old nodes are pixel positions that are divided by the control's size. With no size,
             // 5 / 0 would put an infinite value into the curve, so the default curve stays.
             EXPECT_EQ(p.ToneCurves.RGB.NodeCount, CDevelopParams(0).ToneCurves.RGB.NodeCount);
             for (double v : p.ToneCurves.RGB.NodesX)
                 EXPECT_TRUE(std::isfinite(v));
         }},
        {"a node count past the arrays is skipped",
         I(u"CurveControlWidth", 10) + I(u"CurveControlHeight", 10) + I(u"NumRedNodes", 100000) + I(u"CurveMode", 1),
         [](const CDevelopParams& p) { EXPECT_EQ(p.ToneCurves.R.NodeCount, CDevelopParams(0).ToneCurves.R.NodeCount); }},
        {"curve mode 0 moves the curves",
         I(u"CurveControlWidth", 100) + I(u"CurveControlHeight", 100) + I(u"NumGreenNodes", 2) +
             I(u"GreenNodesX0", 0) + I(u"GreenNodesY0", 100) + I(u"GreenNodesX1", 50) + I(u"GreenNodesY1", 0),
         [](const CDevelopParams& p) {
             // Without a CurveMode key the nodes go to the brightness and contrast curves, not to
             // the tone curves that the rows with mode 1 look at.
             EXPECT_EQ(p.BrightnessContrastCurves.Active, 1);
             EXPECT_EQ(p.BrightnessContrastCurves.UseLegacyCameraCurve, 1);
             // Positions become fractions of the 100 x 100 control, and y is turned over because
             // pixels count downwards: x is 50 / 100 = 0.5 and y is 1 - 0 / 100 = 1.0.
             EXPECT_DOUBLE_EQ(p.BrightnessContrastCurves.G.NodesX[1], 0.5);
             EXPECT_DOUBLE_EQ(p.BrightnessContrastCurves.G.NodesY[1], 1.0);
             EXPECT_EQ(p.ToneCurves.Active, 0);
         }},
        {"other colour profile", I(u"UseColorSpace", 1) + u"<string id=\"ColorSpace\">/x/Camera.icc</string>",
         [](const CDevelopParams& p) {
             // A camera profile is not taken over although the old text says it is in use; neither
             // the name nor the active flag is kept.
             EXPECT_EQ(p.ColorProfile.Active, 0);
             EXPECT_TRUE(p.ColorProfile.ProfileName.empty());
         }},
        {"a working space that is not in use", u"<string id=\"ColorSpace\">C:\\Profiles\\ProPhoto.icm</string>",
         [](const CDevelopParams& p) {
             // Here the name is one that could be kept, but no UseColorSpace key switches it on,
             // so it is dropped as well.
             EXPECT_EQ(p.ColorProfile.Active, 0);
             EXPECT_TRUE(p.ColorProfile.ProfileName.empty());
         }},
        {"response curves", I(u"LCE-UseResponseCurves", 1) +
                                u"<float-array id=\"LCE-BrighteningResponseCurve\">2 1.5 1.0 </float-array>",
         [](const CDevelopParams& p) {
             EXPECT_EQ(p.Lighting.Active, 1);
             EXPECT_EQ(p.Lighting.Mode, 2);
             // The leading 2 is not a curve value: entry 0 holds 1.5, the number after it. Entry 2
             // lies past the numbers given and reads 1.0.
             EXPECT_DOUBLE_EQ(p.Lighting.BrighteningCurve[0], 1.5);
             EXPECT_DOUBLE_EQ(p.Lighting.BrighteningCurve[2], 1.0);
             // The brightening curve came with the text, so it is no longer automatic. No
             // darkening curve was given, so that one still is.
             EXPECT_EQ(p.Lighting.AdvancedIsAutoBrightenCurve, 0);
             EXPECT_EQ(p.Lighting.AdvancedIsAutoDarkenCurve, 1);
         }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        c.check(Convert(Legacy(c.parameters)));
    }
}

TEST(LegacyDevelopText, AConvertedTextReadsBackAsItWasWritten)
{
    // Written in the modern form and read again, a converted text gives the same text: nothing
    // the conversion keeps is dropped or changed by the modern reader.
    const std::u16string cases[] = {
        Legacy(u"<string id=\"ColorSpace\">C:\\Profiles\\ProPhoto.icm</string>"),
        Legacy(I(u"UseColorSpace", 0) + u"<string id=\"ColorSpace\">/x/ProPhoto.icm</string>"),
        Legacy(I(u"UseColorSpace", 1) + u"<string id=\"ColorSpace\">/x/ProPhoto.icm</string>"),
        ReadData("legacy-develop.xml"),
    };
    for (const std::u16string& text : cases) {
        SCOPED_TRACE(orquil::text::Utf16ToUtf8(text));
        // An unreadable data file would otherwise go on as an empty text and fail later with a
        // less clear message.
        ASSERT_FALSE(text.empty());
        CDevelopParams first(0);
        DevelopGroupMask mask;
        ASSERT_EQ(ParseDevelopSettingsGroups(text, first, mask), 1);
        std::u16string written;
        WriteDevelopSettings(first, mask, written);
        CDevelopParams again(0);
        DevelopGroupMask againMask;
        ASSERT_EQ(ParseDevelopSettingsGroups(written, again, againMask), 1);
        std::u16string rewritten;
        // Written with the first mask, not the second, so both texts cover the same groups and any
        // difference comes from the values.
        WriteDevelopSettings(again, mask, rewritten);
        // Comparing the written texts covers every value that is written, without a list of fields
        // to keep up to date. UTF-8 makes a failure readable.
        EXPECT_EQ(orquil::text::Utf16ToUtf8(rewritten), orquil::text::Utf16ToUtf8(written));
    }
}

TEST(LegacyDevelopText, AGoldenTextConvertsBesideModernKeys)
{
    const std::u16string text = ReadData("legacy-develop.xml");
    ASSERT_FALSE(text.empty());
    DevelopGroupMask mask;
    CDevelopParams p(0);
    // Two values are set beforehand to tell the kinds of settings apart: multiThread belongs to no
    // group and must survive, while the old stroke must be cleared.
    p.multiThread = 0; // the caller's run settings stay
    p.CloneHeal.strokes = {u"old"};
    ASSERT_EQ(ParseDevelopSettingsGroups(text, p, mask), 1);
    EXPECT_EQ(p.multiThread, 0);
    EXPECT_TRUE(p.CloneHeal.strokes.empty()) << "every group comes from the conversion";
    EXPECT_DOUBLE_EQ(p.Exposure.Exposure, 0.5) << "the modern key beside it is not read";
    EXPECT_DOUBLE_EQ(p.Exposure.HighlightRecovery, 0.25);
    EXPECT_DOUBLE_EQ(p.Exposure.FillLight, -0.1);
    EXPECT_EQ(p.WhiteBalance.Temperature, 6200);
    EXPECT_EQ(p.ToneCurves.Active, 1);
    EXPECT_EQ(p.ToneCurves.RGB.NodeCount, 3);
    EXPECT_DOUBLE_EQ(p.ToneCurves.RGB.NodesX[1], 0.5);
    EXPECT_DOUBLE_EQ(p.ToneCurves.RGB.NodesY[1], 0.75);
    EXPECT_EQ(p.Sharpening.Amount, 60);
    EXPECT_EQ(p.Sharpening.Radius, 3);
    EXPECT_EQ(p.Rotation.Rotate90, -1);
    // The crop edges come out of arithmetic on corner points, so they are compared with a
    // tolerance, unlike the values that are read or scaled directly.
    EXPECT_NEAR(p.Crop.Left, 0.1, 1e-12);
    EXPECT_NEAR(p.Crop.Top, 0.1, 1e-12);
    EXPECT_NEAR(p.Crop.Right, 0.8, 1e-12);
    EXPECT_NEAR(p.Crop.Bottom, 0.8, 1e-12);
    EXPECT_EQ(p.Crop.Active, 1);
    EXPECT_EQ(p.ColorProfile.ProfileName, u"ProPhoto.icm");
    EXPECT_EQ(p.ColorProfile.Active, 1);
    // The mask reports which groups the text supplied, so a converted group has to be marked just
    // as one read from a modern text is.
    EXPECT_TRUE(mask.ColorProfile);
}

TEST(LegacyDevelopText, CropCornersToRectangle)
{
    struct Case {
        const char* name;
        LegacyPoint points[4];
        double angle, left, top, right, bottom;
    };
    const double s = std::sin(0.1), c = std::cos(0.1);
    // A square of side 0.5 about (0.5, 0.5), turned by 0.1 radians.
    const auto turned = [&](double x, double y) { return LegacyPoint{0.5 + x * c - y * s, 0.5 + x * s + y * c}; };
    // Corners run from top left to top right, bottom right and bottom left, with y counted
    // upwards. The rectangle counts y downwards, so the first row's top is 1 - 0.9 = 0.1 and its
    // bottom 1 - 0.2 = 0.8. Corners that span no rectangle give the whole picture, 0 to 1, without
    // an angle.
    const Case cases[] = {
        {"axis-aligned", {{0.1, 0.9}, {0.8, 0.9}, {0.8, 0.2}, {0.1, 0.2}}, 0.0, 0.1, 0.1, 0.8, 0.8},
        {"all corners on one point", {{0.3, 0.3}, {0.3, 0.3}, {0.3, 0.3}, {0.3, 0.3}}, 0.0, 0.0, 0.0, 1.0, 1.0},
        {"collinear corners", {{0.1, 0.1}, {0.5, 0.5}, {0.9, 0.9}, {0.2, 0.2}}, 0.0, 0.0, 0.0, 1.0, 1.0},
        {"not a number", {{NAN, 0.1}, {0.5, 0.5}, {0.9, 0.9}, {0.2, 0.2}}, 0.0, 0.0, 0.0, 1.0, 1.0},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.name);
        // Starts at a value no row expects, so an angle that is never written would be noticed.
        double angle = -1;
        LegacyPoint lt, rb;
        // The result is 1 for unusable corners too; callers cannot tell from it that the whole
        // picture was put in their place.
        EXPECT_EQ(LegacyCropQuadToRect(k.points, angle, lt, rb), 1);
        EXPECT_NEAR(angle, k.angle, 1e-9);
        EXPECT_NEAR(lt.x, k.left, 1e-9);
        EXPECT_NEAR(lt.y, k.top, 1e-9);
        EXPECT_NEAR(rb.x, k.right, 1e-9);
        EXPECT_NEAR(rb.y, k.bottom, 1e-9);
    }
    // A turned square gives a finite angle of that size and a rectangle inside the picture.
    const LegacyPoint square[4] = {turned(-0.25, 0.25), turned(0.25, 0.25), turned(0.25, -0.25), turned(-0.25, -0.25)};
    double angle = 0;
    LegacyPoint lt, rb;
    LegacyCropQuadToRect(square, angle, lt, rb);
    // The angle comes back in degrees: 0.1 radians is about 5.73. Only its size is checked, so the
    // test does not settle the direction of the turn.
    EXPECT_NEAR(std::fabs(angle), 0.1 * 180.0 / 3.14159265358979323846, 1e-6);
    EXPECT_TRUE(lt.x >= 0 && lt.y >= 0 && rb.x <= 1 && rb.y <= 1 && rb.x > lt.x && rb.y > lt.y);

    double w = 2, h = 1;
    // Width and height are changed in place and the angle is in degrees. At 90 degrees the 2 x 1
    // box becomes 1 x 2, apart from the tiny rest that the cosine leaves.
    RotatedExtent(w, h, 90);
    EXPECT_NEAR(w, 1, 1e-12);
    EXPECT_NEAR(h, 2, 1e-12);
    // Unlike the two functions above, this one answers in radians: the diagonal is a quarter of
    // pi.
    EXPECT_NEAR(LineAngle({0, 0}, {1, 1}), 3.14159265358979323846 / 4, 1e-12);
    // Two equal points have no direction, and the answer is defined as 0.
    EXPECT_EQ(LineAngle({1, 1}, {1, 1}), 0.0);
}

namespace {

// Builds a curve-control text in which each channel is a straight diagonal: node 0 at the bottom
// left pixel (0, height) and node 1 at the top right (width, 0). Only the RGB count varies; the
// other channels have two nodes, so a refusal is due to the RGB count or the size.
std::u16string CurveText(int width, int height, int rgbNodes, const std::u16string& extra = u"")
{
    std::u16string p = I(u"CurveControlWidthEx", width) + I(u"CurveControlHeightEx", height);
    for (const char16_t* name : {u"RGB", u"Red", u"Green", u"Blue"}) {
        const std::u16string n(name);
        const int count = n == u"RGB" ? rgbNodes : 2;
        p += I(u"Num" + n + u"NodesEx", count);
        // At most two nodes are written whatever the count says, so a text can claim 100000 nodes
        // and stay short.
        for (int i = 0; i < count && i < 2; ++i) {
            p += I(n + u"NodesExX" + (i ? u"1" : u"0"), i ? width : 0);
            p += I(n + u"NodesExY" + (i ? u"1" : u"0"), i ? 0 : height);
        }
    }
    return u"<?xml version=\"1.0\"?><command><name>Curves</name><parameters>" + p + extra +
           u"</parameters></command>";
}

} // namespace

TEST(CurveControlText, NodesInControlPixels)
{
    struct Case {
        const char* name;
        std::u16string text;
        int result;
    };
    // The reader takes everything or nothing. One bad RGB count refuses the text even though the
    // other three channels are complete, and a size of zero or none would leave nothing to divide
    // the positions by.
    const Case cases[] = {
        {"two nodes each", CurveText(200, 100, 2), 1},
        {"one node", CurveText(200, 100, 1), 0},
        {"zero width", CurveText(0, 100, 2), 0},
        {"no size", u"<command><parameters>" + I(u"NumRGBNodesEx", 2) + u"</parameters></command>", 0},
        {"past the arrays", CurveText(200, 100, 100000), 0},
        {"not XML", u"<<<", 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        DevelopRequest request;
        DevelopCurveGroup curves;
        // Set to 1 first to show that the reader clears it, for refused texts as well as for good
        // ones.
        curves.Active = 1;
        EXPECT_EQ(ReadCurveControlText(c.text, &request, &curves), c.result);
        EXPECT_EQ(request.useCameraCurves, c.result);
        EXPECT_EQ(curves.Active, 0);
        if (c.result) {
            // Node 1 at pixel (200, 0) becomes x = 200 / 200 = 1 and y = 1 - 0 / 100 = 1; node 0
            // at (0, 100) becomes y = 1 - 100 / 100 = 0.
            EXPECT_DOUBLE_EQ(request.cameraCurves[0].x[1], 1.0);
            EXPECT_DOUBLE_EQ(request.cameraCurves[0].y[1], 1.0);
            EXPECT_DOUBLE_EQ(request.cameraCurves[0].y[0], 0.0);
            EXPECT_EQ(curves.RGB.BlackPoint, 0);
            EXPECT_EQ(curves.RGB.WhitePoint, 255);
        }
    }
    // Both outputs may be null; the call then only tells whether the text can be read.
    EXPECT_EQ(ReadCurveControlText(CurveText(10, 10, 2), nullptr, nullptr), 1);
}

namespace {

// Records what the develop call hands the pipeline.
struct Recorded {
    int runs = 0;
    DevelopRequest request;
    CDevelopParams params{0};
};
// Kept outside the processor because the develop call obtains its processor from the maker, and
// the tests never hold the object itself.
Recorded g_recorded;
int g_maskRenders = 0;

// Stands in for the pipeline: it stores the request and the settings and gives the input back as
// the output. A result equal to the source therefore shows that the call itself neither copies nor
// swaps the picture.
class CRecordingProcessor : public CDevelopProcessorBase {
public:
    void SetRequest(const DevelopRequest& request) override { g_recorded.request = request; }
    CDIBPtr Run(CDIBPtr& output, const CDIBPtr& input, CFilterParams& params) override
    {
        ++g_recorded.runs;
        // The settings are copied, so they can be examined after the develop call has ended. The
        // cast relies on the call passing CDevelopParams.
        g_recorded.params = static_cast<CDevelopParams&>(params);
        output = input;
        return output;
    }
};

// Counts the calls and checks that the renderer is asked for masks of the picture's size; every
// source in these tests is 6 x 4. Returning 1 reports success.
int CountMaskRenders(CDevelopParams*, int width, int height)
{
    EXPECT_EQ(width, 6);
    EXPECT_EQ(height, 4);
    ++g_maskRenders;
    return 1;
}

// The maker, the mask renderer and the records are global, so they are set up afresh for each test
// and taken away after it. A test that installs a mask renderer need not remove it itself.
class DevelopCall : public testing::Test {
protected:
    void SetUp() override
    {
        CDIBFactory::CreateInstance();
        ClearRawDefaultsCache();
        g_recorded = Recorded{};
        g_maskRenders = 0;
        SetDevelopProcessorMaker([] { return std::unique_ptr<CDevelopProcessorBase>(new CRecordingProcessor); });
    }
    void TearDown() override
    {
        // Null brings back the pipeline's own processor, so later tests do not get the recorder.
        SetDevelopProcessorMaker(nullptr);
        SetRenderBrushMasks(nullptr);
        g_recorded = Recorded{}; // its buffers go before the factory does
    }
    CDIBPtr Source() { return CDIBFactory::Acquire()->GetDIB(6, 4, 24); }
};

} // namespace

TEST_F(DevelopCall, FillsTheRequestFromItsArguments)
{
    const float balance[4] = {2.0f, 1.0f, 1.5f, 1.0f};
    const std::u16string curve = CurveText(100, 100, 2);
    const std::u16string prophoto = u"<?xml version=\"1.0\"?><command><name>Develop</name><parameters>"
                                    u"<int id=\"ColorProfile.Active\">1</int>"
                                    u"<string id=\"ColorProfile.ProfileName\">ProPhoto.icm</string>"
                                    u"</parameters></command>";
    struct Case {
        const char* name;
        int isRaw;
        std::u16string settings;
        int sharpening, curvesValid;
        double balance0;
        std::u16string profile;
    };
    // Malformed text expects the same values as empty text: the call goes on with defaults instead
    // of failing. The camera's profile is used only when the text names no working space, and an
    // ordinary picture gets neither it nor the RAW sharpening of 75.
    const Case cases[] = {
        {"RAW, empty text: defaults with RAW defaults", 1, u"", 75, 1, 2.0, u"Camera.icc"},
        {"RAW keeps its working space", 1, prophoto, 75, 1, 2.0, u"ProPhoto.icm"},
        {"not RAW ignores balance and curves", 0, u"", 0, 0, 0.0, u""},
        {"malformed text renders the defaults", 1, u"<broken", 75, 1, 2.0, u"Camera.icc"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Cleared for each row, so that the run count must be exactly 1 and no value can be left
        // over from the row before.
        g_recorded = Recorded{};
        DevelopRenderArguments a;
        a.isRaw = c.isRaw;
        a.whiteBalance = balance;
        a.rawSettings.renderParams.SetProfileName(u"Camera.icc");
        a.curveText = curve.c_str();
        a.settingsText = c.settings.c_str();
        a.scale = 0.5;
        // Option 3 asks for 8 bits, as option 1 does in the test of the final request, while
        // option 0 keeps the depth.
        a.outputOption = 3;
        const CDIBPtr source = Source();
        EXPECT_TRUE(ApplyDevelopProcessing(source, a) == source);
        EXPECT_EQ(g_recorded.runs, 1);
        EXPECT_EQ(g_recorded.params.Sharpening.Amount, c.sharpening);
        EXPECT_EQ(g_recorded.request.useCameraCurves, c.curvesValid);
        // An exact comparison is fine here, since 2.0 passes from float to double unchanged. The
        // 0.0 row shows that the balance handed in was not used at all.
        EXPECT_EQ(g_recorded.request.channelMultipliers[0], c.balance0);
        EXPECT_EQ(g_recorded.request.zoom, 0.5);
        EXPECT_EQ(g_recorded.request.convertTo8Bit, 1);
        EXPECT_EQ(g_recorded.request.isRaw, c.isRaw);
        EXPECT_EQ(g_recorded.params.ColorProfile.ProfileName, c.profile);
    }
}

int g_prepared = 0;

// Called by the develop call between its own steps. The expectations fix its place in the order,
// and switching the crop on leaves a mark that the test looks for in the settings that reach the
// processor.
void RecordPreparation(CDevelopParams& settings, SIZE size)
{
    // After the masks, before the RAW output profile is settled.
    EXPECT_EQ(g_maskRenders, 1);
    EXPECT_EQ(size.cx, 6);
    EXPECT_EQ(size.cy, 4);
    settings.Crop.Active = 1;
    ++g_prepared;
}

TEST_F(DevelopCall, RendersWithTheFinalRequestOfDevelopModesDone)
{
    // A camera mosaic is demosaiced in the chain; a RAW picture already demosaiced (the averaged
    // copy small pictures develop from) is not demosaiced a second time.
    constexpr DWORD kDemosaiced = 32;
    struct Case {
        const char* name;
        int isRaw;
        int bits;
        DWORD flags;
        int demosaic, eightBits;
    };
    // The mosaic value is set in all rows, so it does not decide by itself: demosaicing needs a
    // RAW picture that does not carry the flag.
    const Case cases[] = {
        {"camera mosaic", 1, 64, 0, 1, 0},
        {"RAW already demosaiced", 1, 64, kDemosaiced, 0, 0},
        {"ordinary picture", 0, 24, 0, 0, 1},
    };
    SetRenderBrushMasks(&CountMaskRenders);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        g_recorded = Recorded{};
        // RecordPreparation expects exactly one mask render, so both counters have to start at
        // zero in each row.
        g_maskRenders = g_prepared = 0;
        CDIBPtr source = CDIBFactory::Acquire()->GetDIB(6, 4, c.bits);
        source->AddFlags(c.flags);
        DevelopRenderArguments a;
        a.isRaw = c.isRaw;
        a.rawSettings.mosaic = 0x94949494;
        a.outputOption = c.eightBits;
        a.prepare = &RecordPreparation;
        ASSERT_TRUE(ApplyDevelopProcessing(source, a));
        EXPECT_EQ(g_prepared, 1);
        EXPECT_EQ(g_recorded.params.Crop.Active, 1) << "the preparation's settings are rendered";
        const DevelopRequest& r = g_recorded.request;
        EXPECT_EQ(r.mode, 0);
        EXPECT_EQ(r.final, 1);
        EXPECT_EQ(r.detailPass, 2);
        // The request refers to the caller's own picture, by handle and not as a copy, both as the
        // full source and as the source of the view.
        EXPECT_TRUE(r.fullSource == source);
        EXPECT_TRUE(r.viewSource == source);
        EXPECT_EQ(r.demosaicInput, c.demosaic);
        EXPECT_EQ(r.convertTo8Bit, c.eightBits);
    }
    // No picture, no render: a failure, not a run on nothing.
    EXPECT_FALSE(ApplyDevelopProcessing(CDIBPtr(), DevelopRenderArguments{}));
}

TEST_F(DevelopCall, MasksAreHandedInOrRenderedOnce)
{
    SetRenderBrushMasks(&CountMaskRenders);
    DevelopRenderArguments a;
    // No masks are handed in here, so the renderer has to run; the count of 1 is what the second
    // call is measured against.
    ASSERT_TRUE(ApplyDevelopProcessing(Source(), a));
    EXPECT_EQ(g_maskRenders, 1);

    // Handed-in masks go to the groups of their kind and family, and the renderer is not called.
    CDevelopParams kinds(0);
    // Masks are filed under the pair of group kind and family, and then by entry number. The pair
    // is read from default settings instead of being written out, so the test follows if the
    // numbers change.
    const std::pair<int, int> key{kinds.DetailGradients.groupKind, kinds.DetailGradients.groupFamily};
    a.brushMasks[key][2] = CDIBFactory::Acquire()->GetDIB(6, 4, 8);
    a.maskState = 5;
    ASSERT_TRUE(ApplyDevelopProcessing(Source(), a));
    // Still 1 from the first call: the renderer did not run again, not even for the entries that
    // got no mask.
    EXPECT_EQ(g_maskRenders, 1);
    EXPECT_TRUE(g_recorded.params.DetailGradients.entries[2].mask == a.brushMasks[key][2]);
    EXPECT_EQ(g_recorded.params.DetailGradients.maskState, 5);
    // Neither the neighbouring entry nor the same entry of another group may pick up the mask;
    // both the pair and the entry number must match.
    EXPECT_FALSE(g_recorded.params.DetailGradients.entries[1].mask);
    EXPECT_FALSE(g_recorded.params.TuningBrushes.entries[2].mask);

    // Without a maker the pipeline's own processor runs: a neutral picture comes back as it is.
    SetDevelopProcessorMaker(nullptr);
    const CDIBPtr source = Source();
    // The same handle comes back, so with nothing to do no copy is made, unlike the geometry stage
    // on its own. A caller that draws on the result would be drawing on its source.
    EXPECT_TRUE(ApplyDevelopProcessing(source, a) == source);
}
