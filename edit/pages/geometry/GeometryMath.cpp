/*
 * Holds the stateless arithmetic for turning and cropping pictures: angle folding, the largest
 * upright crop inside a turned picture, unit conversion, size limits and number text. Angles are
 * in degrees and are mostly brought into one turn by adding or taking off 360. AutoCropRect builds
 * its rectangle from IntersectSegments and signals failure with an inverted one, which
 * IsValidAutoCrop rejects. The text helpers turn unreadable or non-finite input into 0, so callers
 * get a usable number without an error path.
 */
#include "edit/pages/geometry/GeometryMath.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <limits>

namespace orquil::geometry {

// Solves a1 + t*r = b1 + u*s; the segments meet only if t and u both lie in 0 to 1, ends included.
// For (0,0)-(4,0) and (2,-1)-(2,1) the denominator is 8, t and u are 0.5 and the crossing is
// (2,0). Parallel segments, even overlapping ones, give false, and crossing is then left
// untouched.
bool IntersectSegments(PointD a1, PointD a2, PointD b1, PointD b2, PointD& crossing)
{
    const double rx = a2.x - a1.x, ry = a2.y - a1.y;
    const double sx = b2.x - b1.x, sy = b2.y - b1.y;
    const double denominator = rx * sy - ry * sx;
    if (std::fabs(denominator) < 1e-12)
        return false;
    const double qx = b1.x - a1.x, qy = b1.y - a1.y;
    const double t = (qx * sy - qy * sx) / denominator;
    const double u = (qx * ry - qy * rx) / denominator;
    if (t < 0.0 || t > 1.0 || u < 0.0 || u > 1.0)
        return false;
    crossing = PointD{a1.x + t * rx, a1.y + t * ry};
    return true;
}

// Picks the nearest quarter turn. Exact ties go to the even turns: 45 and 315 give 0, 135 and 225
// give 2. Only one turn is added to a negative angle, so -90 is read as 270 and gives 3.
int QuarterTurnsOf(double x)
{
    if (x < 0)
        x += 360;
    if (x > 45 && x < 135)
        return 1;
    if (x >= 135 && x <= 225)
        return 2;
    if (x > 225 && x < 315)
        return 3;
    return 0;
}

// What is left after the quarter turns, brought to the short way round: 350 has no quarter turns
// and becomes -10; -100 has three, leaves -370 and becomes -10.
double FineAngleOf(double x)
{
    double fine = x - 90.0 * QuarterTurnsOf(x);
    if (fine <= -360)
        fine += 360;
    if (fine > 180)
        fine -= 360;
    return fine;
}

bool IsMultipleOf90(double angle)
{
    // fmod keeps the sign of the angle, so the remainder is tested on both sides of zero.
    const double rest = std::fmod(angle, 90.0);
    return rest > -0.01 && rest < 0.01;
}

// Reverses the direction of turning, with a result from 0 up to but not including 360: 90 gives
// 270, 0 gives 0, and 400 gives -40, then 320.
double FilterAngle(double d)
{
    double angle = std::fmod(360.0 - d, 360.0);
    if (angle < 0)
        angle += 360.0;
    return angle;
}

float TotalAngle(int quarterTurns, double fineAngle)
{
    float total = static_cast<float>(quarterTurns) * 90.0f + static_cast<float>(fineAngle);
    if (total < 0)
        total += 360.0f;
    return total;
}

double StoredAngle(float total)
{
    double t = total;
    if (!std::isfinite(t))
        return 0.0;
    if (t < 0)
        t += 360.0;
    // Rounds to two decimals, so 12.346 is kept as 12.35; 359.999 becomes 360, not 0.
    return std::floor(100.0 * t + 0.5) / 100.0;
}

double StraightenAngle(double reported, int verticalReference)
{
    double a = -reported;
    if (!verticalReference)
        return a + 360.0;
    if (a == 0)
        return 90.0;
    if (a > 0)
        return 360.0 - (90.0 - a);
    return a + 90.0;
}

RECT AutoCropRect(int width, int height, int rotatedWidth, int rotatedHeight, double d)
{
    const RECT empty{1, 1, 0, 0};
    if (!std::isfinite(d))
        return empty;
    // Corners are measured from the picture's centre, with y growing downwards, so the turn is
    // about (0,0).
    const double e = std::trunc(-0.5 * width), f = std::trunc(-0.5 * height);
    const PointD tl{e, f}, tr{-e, f}, bl{e, -f}, br{-e, -f};
    if (d < 0)
        d += 360;
    if (d > 360)
        d = std::fmod(d, 360.0);
    // A half turn covers the same area, so angles fold into 0 to 90 or 270 to 360: 200 becomes 20
    // and 100 becomes 280. Exact multiples of 90 match neither branch below and return the empty
    // rectangle.
    if (d > 180 && d < 270)
        d -= 180;
    if (d > 90 && d < 180)
        d += 180;
    double theta = 0;
    const bool lowQuadrant = d > 0 && d < 90;
    if (lowQuadrant)
        theta = d * 0.01745;
    else if (d > 270 && d < 360)
        theta = (d - 360) * 0.01745;
    else
        return empty;
    auto turn = [theta](PointD p) {
        const double r = std::sqrt(p.x * p.x + p.y * p.y);
        const double phi = std::atan2(p.y, p.x);
        return PointD{std::trunc(r * std::cos(phi + theta)), std::trunc(r * std::sin(phi + theta))};
    };
    const PointD rtl = turn(tl), rtr = turn(tr), rbl = turn(bl), rbr = turn(br);
    const PointD centre{0, 0};
    PointD p1, p2, p3, p4;
    bool ok = true;
    // Each half diagonal of the unturned picture is cut where it meets an edge of the turned one.
    // Which edge it meets depends on the direction of the turn, hence the two sets of pairs.
    if (lowQuadrant) {
        ok = IntersectSegments(centre, tl, rbl, rtl, p1) && IntersectSegments(centre, tr, rtl, rtr, p2) &&
             IntersectSegments(centre, bl, rbl, rbr, p3) && IntersectSegments(centre, br, rtr, rbr, p4);
    } else {
        ok = IntersectSegments(centre, tl, rtl, rtr, p1) && IntersectSegments(centre, tr, rtr, rbr, p2) &&
             IntersectSegments(centre, bl, rtl, rbl, p3) && IntersectSegments(centre, br, rbl, rbr, p4);
    }
    if (!ok)
        return empty;
    auto toLong = [](double v) {
        return static_cast<LONG>(std::clamp(v, -1e9, 1e9));
    };
    RECT rect;
    // The innermost crossing on each side wins, which keeps the rectangle inside the turned edges
    // and close to the picture's own proportions. Top and left step one pixel further in.
    rect.top = toLong(std::max(p1.y, p2.y)) + 1;
    rect.bottom = toLong(std::min(p3.y, p4.y));
    rect.left = toLong(std::max(p1.x, p3.x)) + 1;
    rect.right = toLong(std::min(p2.x, p4.x));
    // Moves the origin from the centre to the top left corner of the rotated picture.
    const LONG dx = rotatedWidth / 2, dy = rotatedHeight / 2;
    rect.left += dx;
    rect.right += dx;
    rect.top += dy;
    rect.bottom += dy;
    return rect;
}

bool IsValidAutoCrop(const RECT& r, int rotatedWidth, int rotatedHeight)
{
    return r.right - r.left > 2 && r.bottom - r.top > 2 && r.left >= 0 && r.top >= 0 && r.right <= rotatedWidth &&
           r.bottom <= rotatedHeight;
}

double CropUnitFactor(int from, int to, int dpi)
{
    if (from == to)
        return 1.0;
    const double d = dpi < 1 ? 1.0 : dpi;
    // These are 1/0.3937 and 1/0.0394, matching the factors used below for the way back, so a
    // value converted to inches and back does not drift. Change them only in pairs.
    constexpr double cm = 2.54000508001016;
    constexpr double mm = 25.38071065989848;
    static const double perInch[4] = {0, 1.0, cm, mm};
    from = std::clamp(from, 0, 3);
    to = std::clamp(to, 0, 3);
    // Units are 0 pixels, 1 inches, 2 centimetres, 3 millimetres. At 300 dpi, 600 pixels times
    // 1/300 is 2 inches, and 2 inches times 300 is 600 pixels again.
    switch (from) {
    case 0: return perInch[to] / d;
    case 1: return to == 0 ? d : perInch[to];
    case 2: return to == 0 ? 0.3937 * d : to == 1 ? 0.3937 : 0.3937 * mm;
    default: return to == 0 ? 0.0394 * d : to == 1 ? 0.0394 : 0.0394 * cm;
    }
}

std::u16string FormatCropValue(double value, int unit)
{
    return FormatText(unit != 0 ? "%.2f" : "%.0f", value);
}

double GetCropSpinStep(int delta, int unit)
{
    switch (unit) {
    case 1: return delta / 100.0;
    case 2: return delta / 10.0;
    default: return delta;
    }
}

SIZE ComputeMaximumSize(int w, int h, int bits, unsigned long long memory)
{
    // Rows are padded to whole 4-byte units.
    const long long rowBytes = ((static_cast<long long>(std::max(bits, 1)) * std::max(w, 1) + 31) / 32) * 4;
    const double imageBytes = static_cast<double>(rowBytes) * std::max(h, 1);
    // Both sides grow by x, so the area grows by its square and the enlarged picture takes about
    // 0.64 of the memory. A 1000 x 1000 picture at 24 bits is 3,000,000 bytes; with 300,000,000
    // bytes x is 8 and each side may reach 8000. A side below 5001 is raised or set to 5000.
    const double x = 0.8 * std::sqrt(static_cast<double>(memory) / imageBytes);
    auto side = [x](int v) {
        const double s = std::min(std::trunc(v * x), 1e9);
        const int value = static_cast<int>(s);
        return value < 5001 ? 5000 : value;
    };
    return SIZE{side(w), side(h)};
}

double TextToDouble(const std::u16string& text)
{
    std::string narrow;
    for (char16_t c : text) {
        if (c > 127)
            break;
        narrow.push_back(static_cast<char>(c));
    }
    // strtod reads the leading number and ignores the rest: "12px" gives 12, empty text gives 0.
    const double value = std::strtod(narrow.c_str(), nullptr);
    return std::isfinite(value) ? value : 0.0;
}

int TextToInt(const std::u16string& text)
{
    const double value = std::trunc(TextToDouble(text));
    // Clamped before the cast, since converting an out-of-range double to int is undefined;
    // "5000000000" gives 2147483647.
    return static_cast<int>(std::clamp(value, static_cast<double>(std::numeric_limits<int>::min()),
                                       static_cast<double>(std::numeric_limits<int>::max())));
}

std::u16string FormatText(const char* format, double value)
{
    char buffer[64];
    // The format must take exactly one double; output beyond 63 characters is cut.
    std::snprintf(buffer, sizeof buffer, format, std::isfinite(value) ? value : 0.0);
    return std::u16string(buffer, buffer + std::char_traits<char>::length(buffer));
}

std::u16string FormatInt(int value)
{
    const std::string text = std::to_string(value);
    return std::u16string(text.begin(), text.end());
}

} // namespace orquil::geometry
