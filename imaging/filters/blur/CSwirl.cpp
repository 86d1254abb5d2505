/*
 * Each output pixel looks up where in the source its colour comes from, so the written rows have
 * no holes. Centre and radius follow from the full picture size and i is an absolute row number,
 * which lets separately run strips meet without a seam. Run gets the picture and the row range
 * from OutputRows, SwirlRows fills that range, and a refusal or stop makes the result null.
 */
#include "imaging/filters/blur/CSwirl.h"

#include "imaging/filters/blur/RadialDisplacement.h"

#include <cmath>
#include <mutex>

using namespace orquil::imaging::radial;

CSwirl::CSwirl()
{
    m_acceptedFormats = {40};
    static std::once_flag registered;
    std::call_once(registered, [] {
        RegisterStripFilter(19, [] { return std::unique_ptr<CImageFilter>(std::make_unique<CSwirl>()); });
    });
}

int SwirlRows(const CDIB& output, const CDIB& source, const CSwirlParams& p, int firstRow, int endRow)
{
    if (!SameSize24(output, source))
        return 0;
    const int width = source.GetWidth(), height = source.GetHeight();
    const int cx = static_cast<int>(static_cast<float>(std::clamp(p.CenterX, 0, 1000)) * 0.001f * width);
    const int cy = static_cast<int>(static_cast<float>(std::clamp(p.CenterY, 0, 1000)) * 0.001f * height);
    const double radius = std::sqrt(static_cast<double>(height) * height + static_cast<double>(width) * width) *
                          (std::clamp(p.SwirlRadius, 0, 1000) * 0.001);
    const int t = static_cast<int>(radius);
    const int twist = std::clamp(p.Twist, -200, 200);
    const int falloff = std::clamp(p.Falloff, 1, 100);
    const double turn = std::abs(twist) * 0.005 * 3.1415927410125732;
    const DisplacementRules rules{p.DisplaceX, p.DisplaceY, p.KeepOutside};
    // Blue, green, red is the byte order of a 24-bit pixel, so this can be copied like a source
    // pixel.
    const BYTE outside[3] = {GetBValue(p.OutsideColor), GetGValue(p.OutsideColor), GetRValue(p.OutsideColor)};
    for (int i = firstRow; i < endRow; ++i) {
        BYTE* out = output.GetScanLine(i);
        for (int j = 0; j < width; ++j) {
            const int x = j - cx, y = i - cy;
            int column = j, row = i;
            const double d = std::sqrt(static_cast<double>(x) * x + static_cast<double>(y) * y);
            // A radius of 0 fails d < radius, so the division by radius below never meets zero.
            // Pixels that do not move keep column = j and row = i and are still copied, so the
            // whole range gets written.
            const bool moves = !(std::abs(x) >= t && std::abs(y) >= t) && d < radius && twist != 0;
            bool inside = true;
            if (moves) {
                const double theta = std::atan2(static_cast<double>(y), static_cast<double>(x));
                // The weight g falls from 1 at the centre to nearly 0 at the radius, and a higher
                // Falloff draws the twist inwards. Twist 100 makes turn a quarter circle; halfway
                // out with Falloff 2, g = cos(pi / 4)^2 = 0.5, so the lookup angle shifts by 45
                // degrees.
                const double g = std::pow(std::cos(d / radius * 1.5707963249999999), falloff);
                const double turned = twist > 0 ? theta + g * turn : theta - g * turn;
                inside = ResolveSource(rules, std::cos(turned) * d + cx + 0.5, std::sin(turned) * d + cy + 0.5, j, i,
                                       width, height, &column, &row);
            }
            const BYTE* from = inside ? source.GetScanLine(row) + 3 * static_cast<std::size_t>(column) : outside;
            std::copy_n(from, 3, out + 3 * static_cast<std::size_t>(j));
        }
        if (p.progress && p.progress(p.progressUser, i, height) == 0)
            return 0;
    }
    return 1;
}

CDIBPtr CSwirl::Run(CDIBPtr& output, const CDIBPtr& input, CFilterParams& base)
{
    output = CDIBPtr();
    const auto* params = dynamic_cast<const CSwirlParams*>(&base);
    if (!params || !input.IsValid())
        return output;
    DisplacementRows rows = OutputRows(input, *params);
    if (rows.output && SwirlRows(*rows.output.Get(), *input.Get(), *params, rows.first, rows.end))
        output = rows.output;
    return output;
}
