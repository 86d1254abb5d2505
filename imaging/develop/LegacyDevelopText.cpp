/*
 * Turns develop settings kept as separately named parameters into the groups of CDevelopParams,
 * and reads camera curves drawn in a control into a request or a curve group.
 * ConvertLegacyDevelopSettings works on a document that is already parsed and fills one group
 * after another, where later steps build on earlier ones: the curve mode moves curves already
 * read, and the rotation flag waits for the crop's angle. ReadCurveControlText parses its own
 * text. Both turn pixel positions into fractions through ReadPixelNodes, and the four crop corners
 * become an angle and an upright rectangle.
 */
#include "imaging/develop/LegacyDevelopText.h"

#include "core/ApproximateFraction.h"
#include "imaging/CEITCCXMLParser.h"
#include "imaging/DevelopSettingsText.h"
#include "imaging/develop/DevelopRequest.h"

#include <algorithm>
#include <cmath>
#include <string>

namespace {

constexpr double kPi = 3.14159265358979323846;
// Equals the length of the node arrays; raising it alone would let ReadPixelNodes write past their
// end.
constexpr int kMaxNodes = 256;

// "RGBNodesX3" and the like.
std::u16string Key(const char16_t* prefix, const char16_t* middle, int index)
{
    std::u16string key = std::u16string(prefix) + middle;
    // The digits are plain ASCII, so each one widens to the same UTF-16 unit.
    for (char c : std::to_string(index))
        key.push_back(static_cast<char16_t>(c));
    return key;
}

// The parser's result is ignored, so this relies on ReadInt leaving value alone when it finds
// nothing.
std::int32_t IntOr(CEITCCXMLParser& doc, std::u16string_view id, std::int32_t fallback)
{
    std::int32_t value = fallback;
    doc.ReadInt(id, value);
    return value;
}

// An infinite value or one that is no number is replaced as well, which keeps it out of the later
// arithmetic.
double FloatOr(CEITCCXMLParser& doc, std::u16string_view id, double fallback)
{
    double value = fallback;
    doc.ReadFloat(id, value);
    return std::isfinite(value) ? value : fallback;
}

// Nodes of one channel in control pixels to curve nodes; false, leaving the channel, for a count
// outside 0 .. 256 or a control without a size.
bool ReadPixelNodes(CEITCCXMLParser& doc, const char16_t* name, const char16_t* xKey, const char16_t* yKey,
                    std::int32_t count, double width, double height, std::int32_t& nodeCount,
                    std::array<double, 256>& xs, std::array<double, 256>& ys)
{
    if (count < 0 || count > kMaxNodes)
        return false;
    if (count > 0 && !(width >= 1.0 && height >= 1.0))
        return false; // positions cannot be turned into fractions
    // The checks come before the first write, so a refusal leaves the channel untouched. A count
    // of 0 needs no control size and simply empties the channel.
    nodeCount = count;
    for (int i = 0; i < count; ++i) {
        const double x = IntOr(doc, Key(name, xKey, i), 0);
        const double y = IntOr(doc, Key(name, yKey, i), 0);
        // Control pixels count downwards while curve values grow upwards, so y is turned over: in
        // a 256 x 256 control the pixel (64, 64) becomes (0.25, 0.75). Positions outside the
        // control are not clamped.
        xs[static_cast<std::size_t>(i)] = x / width;
        ys[static_cast<std::size_t>(i)] = 1.0 - y / height;
    }
    return true;
}

// Exact comparison, including the array places beyond NodeCount. It answers whether a group still
// equals a fresh one, so no tolerance is wanted.
bool SameCurves(const DevelopCurveGroup& a, const DevelopCurveGroup& b)
{
    const auto same = [](const DevelopChannelCurve& x, const DevelopChannelCurve& y) {
        return x.NodeCount == y.NodeCount && x.NodesX == y.NodesX && x.NodesY == y.NodesY &&
               x.BlackPoint == y.BlackPoint && x.Gamma == y.Gamma && x.WhitePoint == y.WhitePoint;
    };
    return a.Active == b.Active && a.Version == b.Version && a.UseLegacyCameraCurve == b.UseLegacyCameraCurve &&
           same(a.RGB, b.RGB) && same(a.R, b.R) && same(a.G, b.G) && same(a.B, b.B);
}

struct ChannelNames {
    const char16_t* name;
    DevelopChannelCurve DevelopCurveGroup::*channel;
};
// Ties the name used in the parameter ids to the curve it fills. The order also fixes the index in
// the count arrays and in the request's cameraCurves, so it must not be changed alone.
constexpr ChannelNames kChannels[] = {{u"RGB", &DevelopCurveGroup::RGB},
                                      {u"Red", &DevelopCurveGroup::R},
                                      {u"Green", &DevelopCurveGroup::G},
                                      {u"Blue", &DevelopCurveGroup::B}};

} // namespace

// Gives the lean of the line against the horizontal in radians, from -pi/2 to pi/2. From (0, 0) to
// (3, 4) it is asin(0.8), about 53 degrees, and to (-3, 4) it is the same, so the caller has to
// tell left from right itself. Coinciding points give 0.
double LineAngle(const LegacyPoint& a, const LegacyPoint& b)
{
    const double dx = b.x - a.x, dy = b.y - a.y;
    const double distance = std::sqrt(dx * dx + dy * dy);
    // Rounding can push the quotient just past 1, for which asin has no value; hence the clamp.
    return distance > 0.0 ? std::asin(std::clamp(dy / distance, -1.0, 1.0)) : 0.0;
}

// Replaces a size by that of the upright box around it after a turn in degrees: 100 x 50 turned by
// 30 becomes about 111.6 x 93.3.
void RotatedExtent(double& width, double& height, double angle)
{
    // Folds the angle so that sine and cosine have the same sign, or the two parts would cancel:
    // -30 becomes 330 and then 30, 150 becomes 30. Between 180 and 270 both are negative, and fabs
    // puts that right.
    if (angle < 0.0)
        angle += 360.0;
    if (angle > 90.0 && angle < 180.0)
        angle = 180.0 - angle;
    else if (angle >= 270.0)
        angle = 360.0 - angle;
    const double radians = angle * kPi / 180.0;
    const double s = std::sin(radians), c = std::cos(radians);
    // Both results are formed before either is stored, because the height still needs the old
    // width.
    const double w = std::fabs(c * width + s * height);
    const double h = std::fabs(s * width + c * height);
    width = w;
    height = h;
}

// Takes the corners as fractions of the picture, in order around the crop, with y growing upwards.
// It finds the picture's proportions from the right angle at the first corner, turns the crop
// upright and expresses it as fractions of the turned picture. The result is 1 on every path;
// corners that form no usable rectangle yield the whole picture at angle 0.
int LegacyCropQuadToRect(const LegacyPoint (&points)[4], double& angle, LegacyPoint& leftTop,
                         LegacyPoint& rightBottom)
{
    // Sets all three outputs, because extent may already have written its bounds when a check
    // fails.
    const auto full = [&] {
        angle = 0.0;
        leftTop = {0.0, 0.0};
        rightBottom = {1.0, 1.0};
        return 1;
    };
    for (const LegacyPoint& p : points)
        if (!std::isfinite(p.x) || !std::isfinite(p.y))
            return full();
    // The bounds start reversed, so the points tighten them from both sides. y is turned over
    // here, so the output has its top at 0: a corner at 0.9 of the height ends up at 0.1.
    const auto extent = [&](const LegacyPoint (&pts)[4], double w, double h) {
        leftTop = {1.0, 1.0};
        rightBottom = {0.0, 0.0};
        for (const LegacyPoint& p : pts) {
            const double x = p.x / w, y = 1.0 - p.y / h;
            leftTop.x = std::min(leftTop.x, x);
            leftTop.y = std::min(leftTop.y, y);
            rightBottom.x = std::max(rightBottom.x, x);
            rightBottom.y = std::max(rightBottom.y, y);
        }
    };
    const LegacyPoint &p0 = points[0], &p2 = points[1], &p6 = points[3];
    // A first corner sharing its x with another one is taken as an upright crop, whose fractions
    // can be used directly. The test also keeps the divisor below from being 0.
    if (p0.x == points[1].x || p0.x == points[2].x || p0.x == points[3].x) {
        angle = 0.0;
        extent(points, 1.0, 1.0);
        if (!(rightBottom.x > leftTop.x && rightBottom.y > leftTop.y))
            return full();
        return 1;
    }
    // The width-to-height ratio for which P2, P0, P6 make a right angle; a corner set for which
    // there is none (a negative square or a zero divisor) spans no rectangle.
    const double ratio = -((p6.y - p0.y) * (p2.y - p0.y)) / ((p6.x - p0.x) * (p2.x - p0.x));
    if (!std::isfinite(ratio) || !(ratio > 0.0))
        return full();
    // The ratio is the square of width over height, so a 3 : 2 picture gives 2.25 and t = 1.5.
    // Scaling x by t puts both axes in units of the picture height; angles measured on the bare
    // fractions would be wrong.
    const double t = std::sqrt(ratio);
    LegacyPoint pts[4];
    for (int i = 0; i < 4; ++i)
        pts[i] = {points[i].x * t, points[i].y};
    // Picks the corner with the smallest y; on a tie the one met first stays. Both edges rise from
    // it at a right angle to each other, so the flatter one leans by at most 45 degrees.
    int pivot = 1;
    for (int i : {2, 3, 0})
        if (pts[i].y < pts[pivot].y)
            pivot = i;
    const int next = (pivot + 1) % 4, previous = (pivot + 3) % 4;
    const double toNext = LineAngle(pts[pivot], pts[next]);
    const double toPrevious = LineAngle(pts[pivot], pts[previous]);
    int corner = previous;
    double a = toPrevious;
    if (std::fabs(toNext) < std::fabs(toPrevious)) {
        corner = next;
        a = toNext;
    }
    // LineAngle does not tell left from right, so an edge running left from the pivot gets a
    // negative angle: from (1.0, 0.2) to (0.2, 0.4) it is about -14 degrees.
    if (pts[pivot].x > pts[corner].x)
        a = -a;
    const double degrees = a * 180.0 / kPi;
    // Turns the corners back around the picture's centre, which becomes the origin, so that the
    // crop's edges lie along the axes.
    const double c = std::cos(-a), s = std::sin(-a);
    for (LegacyPoint& p : pts) {
        const double x = p.x - t / 2.0, y = p.y - 0.5;
        p = {x * c - y * s, x * s + y * c};
    }
    // The crop fractions refer to the picture after straightening, which is larger than before:
    // 1.5 x 1 at 10 degrees becomes about 1.65 x 1.25.
    double w = t, h = 1.0;
    RotatedExtent(w, h, degrees);
    if (!(w > 0.0) || !(h > 0.0) || !std::isfinite(w) || !std::isfinite(h))
        return full();
    // Moves the origin from the centre to the corner of the enlarged picture, as the division in
    // extent expects.
    for (LegacyPoint& p : pts) {
        p.x += w / 2.0;
        p.y += h / 2.0;
    }
    extent(pts, w, h);
    if (!std::isfinite(leftTop.x) || !std::isfinite(leftTop.y) || !std::isfinite(rightBottom.x) ||
        !std::isfinite(rightBottom.y) || !(rightBottom.x > leftTop.x && rightBottom.y > leftTop.y))
        return full();
    // Stored only after the last check, in degrees.
    angle = degrees;
    return 1;
}

int ConvertLegacyDevelopSettings(CEITCCXMLParser& doc, CDevelopParams& p, DevelopGroupMask& mask)
{
    // The block is reset before the test for the exposure parameter, so a return of 0 does not
    // bring back its former contents.
    p.Reset(1);
    std::int32_t exposure = 0;
    // This parameter has to be present; without it the document is not converted.
    if (!doc.ReadInt(u"ExposureCompensationAmount", exposure))
        return 0;

    // Stored in hundredths: 150 becomes 1.5. The contrast and saturation below stay whole numbers.
    p.Exposure.Exposure = exposure / 100.0;
    p.Exposure.HighlightRecovery = IntOr(doc, u"HighlightRecovery", 0) / 100.0;
    p.Exposure.FillLight = IntOr(doc, u"FillLight", 0) / 100.0;
    p.Exposure.Contrast = IntOr(doc, u"ContrastCompensationAmount", 0);
    p.Exposure.Saturation = IntOr(doc, u"Saturation", 0);
    p.Exposure.Vibrance = 0;
    // The flag is derived: one value other than 0 switches the group on.
    p.Exposure.Active = (p.Exposure.Exposure != 0.0 || p.Exposure.HighlightRecovery != 0.0 ||
                         p.Exposure.FillLight != 0.0 || p.Exposure.Saturation != 0 || p.Exposure.Contrast != 0)
                            ? 1
                            : 0;

    const std::int32_t temperature = IntOr(doc, u"WBTemperature", 5000);
    const std::int32_t tint = IntOr(doc, u"WBTint", 0);
    p.WhiteBalance.AsShot = IntOr(doc, u"UseMultipliersForAsShotWhiteBalance", 0);
    // With as-shot balance the two values read are dropped, the reset ones stay and the group is
    // off.
    if (p.WhiteBalance.AsShot == 0) {
        p.WhiteBalance.Temperature = temperature;
        p.WhiteBalance.Tint = tint;
    }
    p.WhiteBalance.Strength = 100;
    p.WhiteBalance.Active = p.WhiteBalance.AsShot == 0 ? 1 : 0;

    // Curves drawn in a control of this size; a control without a size leaves its curves reset.
    const double width = IntOr(doc, u"CurveControlWidth", 0), height = IntOr(doc, u"CurveControlHeight", 0);
    for (const ChannelNames& c : kChannels) {
        DevelopChannelCurve& channel = p.ToneCurves.*c.channel;
        // A missing count reads as 0, which ReadPixelNodes accepts, so that channel ends up
        // without nodes.
        const std::int32_t count = IntOr(doc, std::u16string(u"Num") + c.name + u"Nodes", 0);
        DevelopChannelCurve read = channel;
        if (ReadPixelNodes(doc, c.name, u"NodesX", u"NodesY", count, width, height, read.NodeCount, read.NodesX,
                           read.NodesY))
            channel = read;
    }
    const struct {
        const char16_t* gamma;
        const char16_t* black;
        const char16_t* white;
        DevelopChannelCurve DevelopCurveGroup::*channel;
    } levels[] = {{u"LuminanceGamma", u"LuminanceBlack", u"LuminanceWhite", &DevelopCurveGroup::RGB},
                  {u"RedGamma", u"RedBlack", u"RedWhite", &DevelopCurveGroup::R},
                  {u"GreenGamma", u"GreenBlack", u"GreenWhite", &DevelopCurveGroup::G},
                  {u"BlueGamma", u"BlueBlack", u"BlueWhite", &DevelopCurveGroup::B}};
    for (const auto& l : levels) {
        DevelopChannelCurve& channel = p.ToneCurves.*l.channel;
        channel.Gamma = FloatOr(doc, l.gamma, channel.Gamma);
        doc.ReadInt(l.black, channel.BlackPoint);
        doc.ReadInt(l.white, channel.WhitePoint);
    }

    // The extended curves are taken only if all four channels have at least two nodes.
    std::int32_t exCounts[4];
    bool allExtended = true;
    for (int i = 0; i < 4; ++i) {
        exCounts[i] = IntOr(doc, std::u16string(u"Num") + kChannels[i].name + u"NodesEx", 0);
        allExtended = allExtended && exCounts[i] >= 2;
    }
    if (allExtended) {
        const double exWidth = IntOr(doc, u"CurveControlWidthEx", 0);
        const double exHeight = IntOr(doc, u"CurveControlHeightEx", 0);
        // Filled as a copy and stored as a whole: one refused channel, say with 300 nodes, drops
        // all four.
        DevelopCurveGroup read = p.BrightnessContrastCurves;
        bool ok = true;
        for (int i = 0; i < 4 && ok; ++i) {
            DevelopChannelCurve& channel = read.*kChannels[i].channel;
            ok = ReadPixelNodes(doc, kChannels[i].name, u"NodesExX", u"NodesExY", exCounts[i], exWidth, exHeight,
                                channel.NodeCount, channel.NodesX, channel.NodesY);
        }
        if (ok) {
            read.Active = 1;
            read.UseLegacyCameraCurve = 1;
            p.BrightnessContrastCurves = read;
        }
    }

    const CDevelopParams fresh(0);
    // Mode 0, also assumed when the parameter is missing, hands the tone curves to the other
    // group, replacing extended curves read above. The copy has to come before the tone curves are
    // set back.
    if (IntOr(doc, u"CurveMode", 0) == 0) {
        p.BrightnessContrastCurves = p.ToneCurves;
        p.BrightnessContrastCurves.Active = 1;
        p.BrightnessContrastCurves.UseLegacyCameraCurve = 1;
        p.ToneCurves = fresh.ToneCurves;
        p.ToneCurves.Active = 0;
    } else if (!SameCurves(p.ToneCurves, fresh.ToneCurves)) {
        // In the other modes the tone curves stay in place and are switched on only if they differ
        // from a fresh block.
        p.ToneCurves.Active = 1;
    }

    doc.ReadInt(u"USMAmount", p.Sharpening.Amount);
    doc.ReadInt(u"USMRadius", p.Sharpening.Radius);
    doc.ReadInt(u"USMThreshold", p.Sharpening.Threshold);
    p.Sharpening.MaskAmount = 0;
    p.Sharpening.Active = p.Sharpening.Amount != 0 ? 1 : 0;

    const std::int32_t noise = IntOr(doc, u"NRAmount", 0);
    // An amount of 100 becomes 0.5 here, and a colour value of 35 becomes 0.2 below.
    p.NoiseReduction.Luma = noise / 200.0;
    p.NoiseReduction.Color = IntOr(doc, u"NRColor", 0) / 175.0;
    p.NoiseReduction.LumaStrength = 0.5;
    p.NoiseReduction.Active = noise != 0 ? 1 : 0;

    // Degrees become counted quarter turns, with 270 stored as -1, which QuarterTurnAngle reads as
    // -90. Angles other than these three give no turn.
    switch (IntOr(doc, u"Rotation", 0)) {
    case 90: p.Rotation.Rotate90 = 1; break;
    case 180: p.Rotation.Rotate90 = 2; break;
    case 270: p.Rotation.Rotate90 = -1; break;
    default: p.Rotation.Rotate90 = 0; break;
    }

    doc.ReadInt(u"ConstrainCroppingProportion", p.Crop.ProportionConstrained);
    doc.ReadInt(u"UseOriginalCroppingProportion", p.Crop.ProportionConstrainedOriginal);
    if (IntOr(doc, u"IsCropAreaDefined", 0) != 0) {
        const char16_t* names[4][2] = {
            {u"Point0_X", u"Point0_Y"}, {u"Point2_X", u"Point2_Y"}, {u"Point4_X", u"Point4_Y"}, {u"Point6_X", u"Point6_Y"}};
        LegacyPoint corners[4];
        for (int i = 0; i < 4; ++i)
            corners[i] = {FloatOr(doc, names[i][0], 0.0), FloatOr(doc, names[i][1], 0.0)};
        double angle = 0.0;
        LegacyPoint leftTop, rightBottom;
        // The result needs no check, since the outputs are filled on every path.
        LegacyCropQuadToRect(corners, angle, leftTop, rightBottom);
        p.Rotation.StraightenAngle = angle;
        p.Crop.Left = leftTop.x;
        p.Crop.Top = leftTop.y;
        p.Crop.Right = rightBottom.x;
        p.Crop.Bottom = rightBottom.y;
        p.Crop.Automatic = 0;
        p.Crop.Active = 1;
        double proportion = 0.0;
        if (doc.ReadFloat(u"CroppingProportion", proportion)) {
            int numerator = 0, denominator = 0;
            // The ratio has to fit an int; one that is 0, negative, too large or no number leaves
            // 0 : 0.
            if (std::isfinite(proportion) && proportion > 0.0 && proportion < 2147483647.0)
                ApproximateFraction(proportion, 200, &numerator, &denominator);
            p.Crop.ProportionNum = numerator;
            p.Crop.ProportionDen = denominator;
        } else {
            // Without a stored proportion there is nothing to hold the crop to, so the constraint
            // is lifted even if it was read above.
            p.Crop.ProportionNum = 0;
            p.Crop.ProportionDen = 0;
            p.Crop.ProportionConstrained = 0;
        }
    }
    // Must follow the crop, which sets the straightening angle.
    p.Rotation.Active = (p.Rotation.StraightenAngle != 0.0 || p.Rotation.Rotate90 != 0) ? 1 : 0;

    if (IntOr(doc, u"LCE-UseResponseCurves", 0) != 0) {
        p.Lighting.Active = 1;
        p.Lighting.legacyResponse = 1;
        // Filled with 1.0 beforehand, the value the test below takes as no change, so entries that
        // are not read do not count as a curve.
        p.Lighting.BrighteningCurve.fill(1.0);
        p.Lighting.DarkeningCurve.fill(1.0);
        std::int32_t count = 0;
        doc.ReadFloatArray(u"LCE-BrighteningResponseCurve", p.Lighting.BrighteningCurve.data(), 256, count);
        doc.ReadFloatArray(u"LCE-DarkeningResponseCurve", p.Lighting.DarkeningCurve.data(), 256, count);
        const auto differs = [](const std::array<double, 256>& curve) {
            return std::any_of(curve.begin(), curve.end(), [](double v) { return v != 1.0; });
        };
        // One entry other than 1.0 is enough to make the curves valid; if both are flat, the group
        // is on without valid curves.
        if (differs(p.Lighting.BrighteningCurve)) {
            p.Lighting.Active = 1;
            p.Lighting.curvesValid = 1;
            p.Lighting.Mode = 2;
            p.Lighting.AdvancedIsAutoBrightenCurve = 0;
        }
        if (differs(p.Lighting.DarkeningCurve)) {
            p.Lighting.Active = 1;
            p.Lighting.curvesValid = 1;
            p.Lighting.Mode = 2;
            p.Lighting.AdvancedIsAutoDarkenCurve = 0;
        }
    }

    doc.ReadInt(u"UseColorSpace", p.ColorProfile.Active);
    std::u16string path;
    doc.ReadString(u"ColorSpace", path, 261);
    // Keeps what follows the last slash of either kind, so "dir\name.icc" becomes "name.icc"; a
    // name without a slash is kept whole.
    const std::size_t slash = path.find_last_of(u"\\/");
    p.ColorProfile.ProfileName = slash == std::u16string::npos ? path : path.substr(slash + 1);
    // As the modern reader takes the group: active, with a working space, or nothing at all. An
    // inactive name kept here would be dropped by the next read, and the text would change.
    if (p.ColorProfile.Active == 0 || !IsWorkingSpaceProfile(p.ColorProfile.ProfileName)) {
        p.ColorProfile.Active = 0;
        p.ColorProfile.ProfileName.clear();
        mask.ColorProfile = 0;
    }
    return 1;
}

// Either output may be null. Both are switched off before parsing, so a failure leaves no camera
// curves in force, though channels read before the failing one may already hold new nodes.
int ReadCurveControlText(std::u16string_view text, DevelopRequest* request, DevelopCurveGroup* curves)
{
    if (request)
        request->useCameraCurves = 0;
    if (curves) {
        curves->Active = 0;
        curves->Version = 7;
    }
    CEITCCXMLParser doc;
    if (!doc.Parse(text) || doc.GetRoot() == nullptr)
        return 0;
    // The values are looked up by name from here on, so the index has to be built first.
    doc.IndexParameters();
    const std::int32_t width = IntOr(doc, u"CurveControlWidthEx", 0);
    const std::int32_t height = IntOr(doc, u"CurveControlHeightEx", 0);
    // Rules out the division by 0 in the black and white points. Together with the count checks it
    // also means ReadPixelNodes cannot refuse, so its result is not tested.
    if (width < 1 || height < 1)
        return 0;
    std::int32_t counts[4];
    for (int i = 0; i < 4; ++i)
        counts[i] = IntOr(doc, std::u16string(u"Num") + kChannels[i].name + u"NodesEx", 0);
    if (request) {
        for (DevelopRequestCurve& curve : request->cameraCurves)
            curve.count = 0;
        for (int i = 0; i < 4; ++i) {
            DevelopRequestCurve& curve = request->cameraCurves[static_cast<std::size_t>(i)];
            if (counts[i] < 2 || counts[i] > kMaxNodes)
                return 0;
            ReadPixelNodes(doc, kChannels[i].name, u"NodesExX", u"NodesExY", counts[i], width, height, curve.count,
                           curve.x, curve.y);
        }
        // Set only once all four channels are read, so the flag does not cover a partial set.
        request->useCameraCurves = 1;
    }
    if (curves) {
        for (int i = 0; i < 4; ++i) {
            DevelopChannelCurve& channel = (*curves).*kChannels[i].channel;
            if (counts[i] < 2 || counts[i] > kMaxNodes)
                return 0;
            ReadPixelNodes(doc, kChannels[i].name, u"NodesExX", u"NodesExY", counts[i], width, height,
                           channel.NodeCount, channel.NodesX, channel.NodesY);
            // Black and white points come from the first and last node's pixel: in a 256 wide
            // control, pixel 32 gives 32 * 255 / 256 = 31 and pixel 255 gives 254. The 64-bit type
            // keeps the product from overflowing.
            const std::int64_t first = IntOr(doc, Key(kChannels[i].name, u"NodesExX", 0), 0);
            const std::int64_t last = IntOr(doc, Key(kChannels[i].name, u"NodesExX", counts[i] - 1), 0);
            channel.BlackPoint = static_cast<std::int32_t>(first * 255 / width);
            channel.WhitePoint = static_cast<std::int32_t>(last * 255 / width);
        }
        // The curves are handed over switched off; using them is up to the caller.
        curves->Active = 0;
    }
    return 1;
}
