/*
 * Distorts the picture with a sine of the angle around a centre: each output pixel is traced back
 * to a source position at a changed radius, then lightened or darkened by the same sine. Run
 * obtains the shared or a new output and RadialWavesRows fills the rows that RowsToWrite assigns
 * to the block. Sampling may reach any source row, so a strip needs the whole input even though it
 * writes only its own rows.
 */
#include "imaging/filters/blur/CRadialWaves.h"

#include "imaging/filters/blur/FilterOutput.h"
#include "platform/gdi/WinGdi.h"

#include <algorithm>

#include <cmath>
#include <mutex>

using namespace orquil::imaging;

// The first construction registers the factory for type 23, the value GetFilterType returns. The
// factory constructs this class again, so it must not be called during the registration itself:
// entering call_once on the same flag from inside it deadlocks.
CRadialWaves::CRadialWaves()
{
    static std::once_flag registered;
    std::call_once(registered, [] {
        RegisterStripFilter(23, [] { return std::unique_ptr<CImageFilter>(std::make_unique<CRadialWaves>()); });
    });
}

CRadialWaves::~CRadialWaves() = default;

int RadialWavesRows(const CDIBPtr& output, const CDIBPtr& input, const CRadialWavesParams& params)
{
    if (!output || !input || input->GetBitCount() != 24 || output->GetBitCount() != 24)
        return 0;
    const int width = input->GetWidth(), height = input->GetHeight();
    if (output->GetWidth() != width || output->GetHeight() != height)
        return 0;
    const float cx = params.centerX * 0.001f * width;
    const float cy = params.centerY * 0.001f * height;
    const float diag = static_cast<float>(std::sqrt(static_cast<double>(width) * width + static_cast<double>(height) * height));
    const double amplitude = params.amplitude * 0.0001 * diag;
    // The number of waves round the circle falls as the parameter rises: waves = 480 gives k = 20,
    // twenty crests. A whole k lets the sine join up where atan2 jumps from pi to -pi.
    const double k = 500.0 - params.waves;
    const BYTE fill[3] = {GetBValue(params.fillColor), GetGValue(params.fillColor), GetRValue(params.fillColor)};
    const RowRange rows = RowsToWrite(params, height);
    for (int y = rows.first; y < rows.end; ++y) {
        BYTE* out = output->GetScanLine(y);
        for (int x = 0; x < width; ++x, out += 3) {
            const float dx = x - cx, dy = y - cy;
            const double r = std::sqrt(static_cast<double>(dx) * dx + static_cast<double>(dy) * dy);
            const double theta = std::atan2(dy, dx);
            const double s = std::sin(k * theta);
            // Scales both displacement and shading with the distance, so the centre stays still.
            // With diag 1000 and amplitude 100 the wave is 10 pixels; at r = 500 a crest moves the
            // radius by 5, to 505.
            const double q = r / diag;
            const double moved = r + amplitude * s * q;
            const double shadeValue = std::trunc(std::trunc(-params.shading * s) * q);
            // The finite test keeps NaN and infinity away from the integer cast. Clamping to 512
            // loses nothing, because a shade of 255 already drives any byte to its limit.
            const int shade = std::isfinite(shadeValue) ? static_cast<int>(std::clamp(shadeValue, -512.0, 512.0)) : 0;
            bool outside = false;
            float sx = static_cast<float>(x), sy = static_cast<float>(y);
            if (params.displaceX) {
                sx = static_cast<float>(std::cos(theta) * moved + cx + 0.5);
                // The negated comparison also catches NaN, which would pass a plain sx < 0 test.
                // Testing after the narrowing to float catches a value that rounded up to width.
                // With keepOutside each axis falls back on its own: a pixel may keep its column
                // and still take a displaced row.
                if (sx >= width || !(sx >= 0.0f)) {
                    if (params.keepOutside)
                        sx = static_cast<float>(x);
                    else
                        outside = true;
                }
            }
            if (params.displaceY) {
                sy = static_cast<float>(std::sin(theta) * moved + cy + 0.5);
                if (sy >= height || !(sy >= 0.0f)) {
                    if (params.keepOutside)
                        sy = static_cast<float>(y);
                    else
                        outside = true;
                }
            }
            if (outside) {
                out[0] = fill[0];
                out[1] = fill[1];
                out[2] = fill[2];
                continue;
            }
            const BYTE* p = input->GetScanLine(static_cast<int>(sy)) + 3 * static_cast<std::size_t>(sx);
            for (int c = 0; c < 3; ++c) {
                const int v = p[c] + shade;
                out[c] = static_cast<BYTE>(shade > 0 ? std::min(v, 255) : std::max(v, 0));
            }
        }
        if (params.progress && params.progress(params.progressUser, y, height) == 0)
            return 0;
    }
    return 1;
}

CDIBPtr CRadialWaves::Run(CDIBPtr& output, const CDIBPtr& input, CFilterParams& params)
{
    CurrentInputScope current(m_currentSource, input);
    output = CDIBPtr();
    auto* block = dynamic_cast<CRadialWavesParams*>(&params);
    if (!input || !block)
        return output;
    output = SharedOrNewOutput(input, params);
    // A worker that returns 0 leaves the caller with null, even if some rows were already written.
    if (output && !RadialWavesRows(output, input, *block))
        output = CDIBPtr();
    return output;
}
