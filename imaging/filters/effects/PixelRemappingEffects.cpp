/*
 * Makes new pictures by reading pixels from other places of the input, by brightening them around
 * a point, or both moving and darkening them as water does. Each Run hands its worker to
 * fx::RunEffect, which checks the block's class, allocates the output and drops it if the worker
 * returns false. The workers first check both buffers, then turn the clamped settings into pixel
 * distances, then go row by row and report progress. Input and output must be separate buffers,
 * because a row or pixel already written may still be needed as a source.
 */
#include "imaging/filters/effects/PixelRemappingEffects.h"

#include "imaging/ClassicRandom.h"
#include "imaging/ImagingMath.h"
#include "imaging/filters/effects/EffectFrame.h"

#include <algorithm>
#include <climits>
#include <cmath>

using namespace orquil::imaging;

namespace fx = orquil::imaging::effects;

namespace {

void CopyPixel(BYTE* to, const BYTE* from)
{
    to[0] = from[0];
    to[1] = from[1];
    to[2] = from[2];
}

} // namespace

CMirror::CMirror() = default;
CMirror::~CMirror() = default;
CBathroomWindow::CBathroomWindow() = default;
CBathroomWindow::~CBathroomWindow() = default;
CPixelExplosion::CPixelExplosion() = default;
CPixelExplosion::~CPixelExplosion() = default;
CSunspot::CSunspot() = default;
CSunspot::~CSunspot() = default;
CWater::CWater() = default;
CWater::~CWater() = default;

bool MirrorRows(CMirror&, const CDIBPtr& output, const CDIBPtr& input, const CMirrorParams& params)
{
    if (!fx::UsableBuffers(output, input))
        return false;
    const int width = input->GetWidth(), height = input->GetHeight();
    // The position is in thousandths of the width or height: 250 on a width of 100 puts the axis
    // at column 25.
    const float p = Clamp(params.position, 1, 1000) * 0.001f;
    const int ax = static_cast<int>(width * p), ay = static_cast<int>(height * p);
    // The short side of the axis shows the reflection of the band next to it.
    const auto source = [](int i, int axis, int size) {
        // With the axis at 25 of 100, column 10 shows column 40 and column 0 shows column 50,
        // while columns past 25 stay as they are. With the axis at 75 the far side is replaced
        // instead: column 99 shows column 51.
        const bool reflect = axis < size / 2 ? i <= axis : i >= axis;
        return reflect ? Clamp(2 * axis - i, 0, size - 1) : i;
    };
    for (int i = 0; i < height; ++i) {
        BYTE* out = output->GetScanLine(i);
        // Only one direction is mirrored per run: the flag moves columns within a row, otherwise
        // whole rows are swapped for their reflection.
        const BYTE* in = input->GetScanLine(params.horizontal ? i : source(i, ay, height));
        for (int j = 0; j < width; ++j)
            CopyPixel(out + 3 * j, in + 3 * (params.horizontal ? source(j, ax, width) : j));
        if (!fx::Step(params, i, height))
            return false;
    }
    return true;
}

bool BathroomWindowRows(CBathroomWindow&, const CDIBPtr& output, const CDIBPtr& input,
                        const CBathroomWindowParams& params)
{
    if (!fx::UsableBuffers(output, input))
        return false;
    const int width = input->GetWidth(), height = input->GetHeight();
    const double s = static_cast<double>(Clamp(params.size, 1, 20) * 0.01f);
    // The offsets below take a remainder by 2 * d or 2 * e, so both must be at least 1; on a small
    // picture the percentage can truncate to 0.
    const int d = std::max(static_cast<int>(s * height), 1), e = std::max(static_cast<int>(s * width), 1);
    for (int i = 0; i < height; ++i) {
        // The offset climbs from -d to d - 1 over each band of 2 * d rows, so the source advances
        // two rows for every output row. With d = 5, rows 10 to 19 read rows 5, 7, 9 and so on up
        // to 23; the next band starts again at 15, so neighbouring bands overlap.
        int dy = params.horizontalBands ? (i % (2 * d)) - d : 0;
        // A source outside the picture falls back to the pixel's own row. With d = 5 that happens
        // to rows 0 to 2, while row 3 already reads row 1.
        if (i + dy < 0 || i + dy >= height)
            dy = 0;
        const BYTE* in = input->GetScanLine(i + dy);
        BYTE* out = output->GetScanLine(i);
        for (int j = 0; j < width; ++j) {
            // The same pattern along the row, used when the bands stand upright; one of dx and dy
            // is always 0.
            int dx = params.horizontalBands ? 0 : (j % (2 * e)) - e;
            if (j + dx < 0 || j + dx >= width)
                dx = 0;
            CopyPixel(out + 3 * j, in + 3 * (j + dx));
        }
        if (!fx::Step(params, i, height))
            return false;
    }
    return true;
}

bool PixelExplosionRows(CPixelExplosion&, const CDIBPtr& output, const CDIBPtr& input,
                        const CPixelExplosionParams& params)
{
    if (!fx::UsableBuffers(output, input))
        return false;
    const int width = input->GetWidth(), height = input->GetHeight();
    // Seeding must come before the loop: the draws are used in pixel order, so the same seed, size
    // and settings repeat the same scatter.
    SeedRandom(static_cast<unsigned>(Clamp(params.seed, 1, 999)));
    const int cx = static_cast<int>(Clamp(params.centerX, 1, 1000) * 0.001f * width);
    const int cy = static_cast<int>(Clamp(params.centerY, 1, 1000) * 0.001f * height);
    // The scatter range is a part of the diagonal, up to one eighth at strength 100: a diagonal of
    // 1000 gives 125. Squaring in double avoids the int overflow that a side of 50000 would cause.
    const double r = std::sqrt(static_cast<double>(height) * height + static_cast<double>(width) * width) *
                     (Clamp(params.strength, 1, 100) * 0.00125);
    // Past a radius of 32767 the quotient would be 0 and the division below undefined.
    const int k = std::max(1, fx::TruncToInt(32767.0 / r));
    const double half = r * 0.5;
    for (int i = 0; i < height; ++i) {
        BYTE* out = output->GetScanLine(i);
        for (int j = 0; j < width; ++j) {
            const double dx = j - cx, dy = i - cy;
            const double angle = std::atan2(dy, dx);
            const int draw = Random(); // one draw per pixel whatever the flags
            // Dividing the draw by k brings it to about 0..r, and taking off half centres it on
            // the pixel's own distance. With r = 100, k is 327: a draw of 16350 gives 50 and
            // leaves the distance as it is, a draw of 0 reads 50 pixels nearer the centre and
            // 32700 reads 50 farther out.
            const double o = draw / k + std::sqrt(dx * dx + dy * dy) - half;
            int sx = j, sy = i;
            if (params.horizontal) {
                // The new distance is turned back into a position along the same ray from the
                // centre. Each axis falls back to its own coordinate separately, so a pixel may
                // keep its column and still change its row.
                sx = cx + fx::TruncToInt(std::cos(angle) * o);
                if (sx < 0 || sx >= width)
                    sx = j;
            }
            if (params.vertical) {
                sy = cy + fx::TruncToInt(std::sin(angle) * o);
                if (sy < 0 || sy >= height)
                    sy = i;
            }
            CopyPixel(out + 3 * j, input->GetScanLine(sy) + 3 * sx);
        }
        if (!fx::Step(params, i, height))
            return false;
    }
    return true;
}

bool SunspotRows(CSunspot&, const CDIBPtr& output, const CDIBPtr& input, const CSunspotParams& params)
{
    if (!fx::UsableBuffers(output, input))
        return false;
    const int width = input->GetWidth(), height = input->GetHeight();
    const int cx = static_cast<int>(Clamp(params.centerX, 0, 1000) * 0.001f * width);
    const int cy = static_cast<int>(Clamp(params.centerY, 0, 1000) * 0.001f * height);
    // The size counts in tenths of the diagonal, so 10 reaches about one full diagonal from the
    // centre and 100 about ten.
    const double radius = std::sqrt(static_cast<double>(height) * height + static_cast<double>(width) * width) *
                          (Clamp(params.size, 0, 100) * 0.01) * 10.0;
    for (int y = 0; y < height; ++y) {
        const BYTE* in = input->GetScanLine(y);
        BYTE* out = output->GetScanLine(y);
        for (int x = 0; x < width; ++x) {
            const double dx = std::abs(x - cx), dy = std::abs(y - cy);
            const double d = std::sqrt(dx * dx + dy * dy);
            // A size of 0 makes the radius 0 and every pixel takes this copy, so the division by
            // radius below is never reached with 0.
            if (d >= radius) {
                CopyPixel(out + 3 * x, in + 3 * x);
                continue;
            }
            // The added light falls off as 1 / distance: at a tenth of the radius it is 15, at
            // half 3, and just inside the rim still 1. The centre itself has distance 0 and gets
            // the full 255 without dividing.
            const int t = d == 0.0 ? 255 : Clamp(fx::TruncToInt(1.5707963 / (d / radius)), 0, 255);
            for (int c = 0; c < 3; ++c)
                out[3 * x + c] = static_cast<BYTE>(std::min(255, in[3 * x + c] + t));
        }
        if (!fx::Step(params, y, height))
            return false;
    }
    return true;
}

bool WaterRows(CWater&, const CDIBPtr& output, const CDIBPtr& input, const CWaterParams& params)
{
    if (!fx::UsableBuffers(output, input))
        return false;
    const int width = input->GetWidth(), height = input->GetHeight();
    // A band higher than the picture processes every row the same way, however high it is.
    const int b = Clamp(fx::TruncToInt(params.height * 0.01f * height), -1, height + 1);
    const double A = params.amplitude, B = params.wavelength, C = params.frequency, D = params.shading;
    for (int i = 0; i < height; ++i) {
        const BYTE* in = input->GetScanLine(i);
        BYTE* out = output->GetScanLine(i);
        if (i > b) {
            std::copy(in, in + 3 * static_cast<std::size_t>(width), out);
        } else {
            int o = 0, l = 0;
            // Row 0 is left out because t would be 0 and the divisions below would have no finite
            // result. Here i is at least 1 and at most b, so t lies above 0 and reaches 1 at row
            // b.
            if (i > 0) {
                const double t = static_cast<double>(static_cast<float>(i) / static_cast<float>(b));
                const double lambda = B / (C * t);
                // The sway grows away from row b: an amplitude of 4 gives a reach of 4 at t = 1
                // and 8 at t = 0.5.
                const double reach = A / t;
                const double wave = std::sin(i / (lambda * lambda)) * reach;
                // Offsets beyond a few picture heights all read outside and fall back to 0 below.
                o = std::isfinite(wave) ? Clamp(fx::TruncToInt(wave), -4 * height - 4, 4 * height + 4) : 0;
                // The row wanted is the mirror image of i about b, shifted by the wave. With b =
                // 100, row 90 reads row 110 when o is 0. If the shifted row lies outside, the wave
                // is dropped for this row and its shading with it.
                if (2 * b - o - i < 0 || 2 * b - o - i > height)
                    o = 0;
                // A nonzero offset implies a nonzero reach, so the division is sound. The ratio
                // follows the sine: with shading 30, o = 4 and a reach of 8, l is 15.
                if (o != 0)
                    l = fx::TruncToInt(D * (o / reach));
            }
            // Water is at least 20 levels darker than its source; a negative l does not lighten
            // it. With l = 15 a level of 200 becomes 165 and a level of 10 stops at 0.
            const int darken = 20 + std::max(l, 0);
            // The clamp is still needed when o is 0: with b = 100 in a picture of 150 rows, row 10
            // asks for row 190 and gets the last row, 149.
            const BYTE* from = input->GetScanLine(Clamp(2 * b - o - i, 0, height - 1));
            for (int x = 0; x < 3 * width; ++x)
                out[x] = static_cast<BYTE>(std::max(0, from[x] - darken));
        }
        if (!fx::Step(params, i, height))
            return false;
    }
    return true;
}

CDIBPtr CMirror::Run(CDIBPtr& output, const CDIBPtr& input, CFilterParams& params)
{
    return fx::RunEffect<CMirrorParams>(*this, m_currentSource, output, input, params, MirrorRows);
}

CDIBPtr CBathroomWindow::Run(CDIBPtr& output, const CDIBPtr& input, CFilterParams& params)
{
    return fx::RunEffect<CBathroomWindowParams>(*this, m_currentSource, output, input, params, BathroomWindowRows);
}

CDIBPtr CPixelExplosion::Run(CDIBPtr& output, const CDIBPtr& input, CFilterParams& params)
{
    // Leaves the calling thread's generator in a new state, which later users of Random on that
    // thread will see.
    return fx::RunEffect<CPixelExplosionParams>(*this, m_currentSource, output, input, params, PixelExplosionRows);
}

CDIBPtr CSunspot::Run(CDIBPtr& output, const CDIBPtr& input, CFilterParams& params)
{
    return fx::RunEffect<CSunspotParams>(*this, m_currentSource, output, input, params, SunspotRows);
}

CDIBPtr CWater::Run(CDIBPtr& output, const CDIBPtr& input, CFilterParams& params)
{
    return fx::RunEffect<CWaterParams>(*this, m_currentSource, output, input, params, WaterRows);
}

// The block type cannot be deduced from the filter, so each overload names it; a new effect needs
// its own overload here.
CDIBPtr ApplyWithDefaults(CMirror& filter, CDIBPtr& output, const CDIBPtr& input)
{
    return fx::ApplyDefaults<CMirrorParams>(filter, output, input);
}

CDIBPtr ApplyWithDefaults(CBathroomWindow& filter, CDIBPtr& output, const CDIBPtr& input)
{
    return fx::ApplyDefaults<CBathroomWindowParams>(filter, output, input);
}

CDIBPtr ApplyWithDefaults(CPixelExplosion& filter, CDIBPtr& output, const CDIBPtr& input)
{
    return fx::ApplyDefaults<CPixelExplosionParams>(filter, output, input);
}

CDIBPtr ApplyWithDefaults(CSunspot& filter, CDIBPtr& output, const CDIBPtr& input)
{
    return fx::ApplyDefaults<CSunspotParams>(filter, output, input);
}

CDIBPtr ApplyWithDefaults(CWater& filter, CDIBPtr& output, const CDIBPtr& input)
{
    return fx::ApplyDefaults<CWaterParams>(filter, output, input);
}
