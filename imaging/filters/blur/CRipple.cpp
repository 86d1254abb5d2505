/*
 * Moves each pixel's sampling point along its radius by a sine of the distance to the centre and
 * shades the result with the same sine. Run gets the target and its row range from OutputRows, and
 * RippleRows computes those rows, leaving the choice between displaced, own and outside position
 * to ResolveSource. Unlike a wave that fades towards the centre, the amplitude here is the same at
 * every radius.
 */
#include "imaging/filters/blur/CRipple.h"

#include "imaging/filters/blur/RadialDisplacement.h"

#include <cmath>
#include <mutex>

using namespace orquil::imaging::radial;

CRipple::CRipple()
{
    m_acceptedFormats = {40};
    static std::once_flag registered;
    std::call_once(registered, [] {
        RegisterStripFilter(6, [] { return std::unique_ptr<CImageFilter>(std::make_unique<CRipple>()); });
    });
}

int RippleRows(const CDIB& output, const CDIB& source, const CRippleParams& p, int firstRow, int endRow)
{
    if (!SameSize24(output, source))
        return 0;
    const int width = source.GetWidth(), height = source.GetHeight();
    // Out-of-range parameters are pulled to the nearest limit instead of refused, so an Amplitude
    // of 0 acts as 1. The lower limit on Wavelength keeps length above zero for the division
    // below.
    const double cx = std::clamp(p.CenterX, 0, 1000) * 0.001 * width;
    const double cy = std::clamp(p.CenterY, 0, 1000) * 0.001 * height;
    const double diagonal = std::sqrt(static_cast<double>(height) * height + static_cast<double>(width) * width);
    const double amplitude = std::clamp(p.Amplitude, 1, 100) * diagonal * 0.002;
    const double length = std::clamp(p.Wavelength, 1, 100) * diagonal * 0.0004;
    const int shading = std::clamp(p.Shading, 0, 100);
    const DisplacementRules rules{p.DisplaceX, p.DisplaceY, p.KeepOutside};
    const BYTE outside[3] = {GetBValue(p.OutsideColor), GetGValue(p.OutsideColor), GetRValue(p.OutsideColor)};
    for (int i = firstRow; i < endRow; ++i) {
        BYTE* out = output.GetScanLine(i);
        for (int j = 0; j < width; ++j) {
            const double dx = j - cx, dy = i - cy;
            const double theta = std::atan2(dy, dx);
            const double d = std::sqrt(dx * dx + dy * dy);
            // length is the distance for one radian, not a full wave. A diagonal of 1000 and
            // Wavelength 50 give 20 pixels, so crests lie about 126 pixels apart.
            const double s = std::sin((1 / length) * d);
            const int shade = static_cast<int>(-shading * s);
            const double moved = d + s * amplitude;
            int column = j, row = i;
            BYTE* to = out + 3 * static_cast<std::size_t>(j);
            // The added 0.5 makes a later truncation round to the nearest pixel. A false result
            // means the pixel takes the outside colour, which is left unshaded.
            if (!ResolveSource(rules, std::cos(theta) * moved + cx + 0.5, std::sin(theta) * moved + cy + 0.5, j, i,
                               width, height, &column, &row)) {
                std::copy_n(outside, 3, to);
                continue;
            }
            const BYTE* from = source.GetScanLine(row) + 3 * static_cast<std::size_t>(column);
            for (int c = 0; c < 3; ++c)
                to[c] = static_cast<BYTE>(std::clamp(from[c] + shade, 0, 255));
        }
        if (p.progress && p.progress(p.progressUser, i, height) == 0)
            return 0;
    }
    return 1;
}

CDIBPtr CRipple::Run(CDIBPtr& output, const CDIBPtr& input, CFilterParams& base)
{
    output = CDIBPtr();
    const auto* params = dynamic_cast<const CRippleParams*>(&base);
    if (!params || !input.IsValid())
        return output;
    // The range is passed on unchecked by RippleRows, so it has to lie within the picture's rows.
    DisplacementRows rows = OutputRows(input, *params);
    if (rows.output && RippleRows(*rows.output.Get(), *input.Get(), *params, rows.first, rows.end))
        output = rows.output;
    return output;
}
