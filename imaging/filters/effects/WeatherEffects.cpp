/*
 * Draws rain streaks or water drops over a 24-bit picture. Both effects paint into a separate
 * layer first and merge it with the picture afterwards: rain uses its layer as a blend weight,
 * drops use theirs as an offset around mid grey. Both draw their layout from the shared Random()
 * sequence, so the number and order of those calls decide the picture. Only the drops worker seeds
 * that sequence itself. The workers return false on a failure or a cancel, except that a stop
 * while drops are being placed merely ends the placing.
 */
#include "imaging/filters/effects/WeatherEffects.h"

#include "imaging/AntialiasedLine.h"
#include "imaging/BlurKernels.h"
#include "imaging/CDIBFactory.h"
#include "imaging/ClassicRandom.h"
#include "imaging/FillCopy.h"
#include "imaging/InterpolationKernels.h"
#include "imaging/filters/effects/EffectFrame.h"

#include <cmath>
#include <cstring>
#include <new>
#include <vector>

using namespace orquil::imaging;
namespace fx = orquil::imaging::effects;

namespace {

// So many streaks already fill any picture; a block asking for more would only keep the caller waiting.
constexpr long long kMostStreaks = 4'000'000;

// Divides the random number instead of scaling it. For 10 and 20, q is 3276, so a Random() of
// 32767 gives 10 + 10 = 20. A reversed pair counts downward from a, and a span wider than 32767
// makes q zero and yields a. Equal bounds use up no random number.
int RandomBetween(int a, int b)
{
    if (a == b)
        return a;
    const long long span = static_cast<long long>(b) - a;
    const long long q = 32767 / span;
    if (q == 0)
        return a;
    return fx::TruncToInt(static_cast<double>(a + Random() / q));
}

// Each product is taken in double, so large sides cannot overflow an int.
double Diagonal(int width, int height)
{
    return std::sqrt(static_cast<double>(height) * height + static_cast<double>(width) * width);
}

// Centre and radius in pixels; the centre starts inside the picture, but the circle may reach over
// its edges.
struct Drop {
    int x = 0, y = 0, r = 0;
};

// Compares the bounding squares, not the circles, so drops whose corners alone meet also count as
// overlapping. Touching squares do not: radius 5 at x = 10 and at x = 20 fails 15 < 15. The shared
// edge is painted by neither drop, since both passes need a distance below r.
bool Overlaps(const Drop& a, const Drop& b)
{
    const long long ar = a.r, br = b.r;
    return a.x - ar < b.x + br && b.x - br < a.x + ar && a.y - ar < b.y + br && b.y - br < a.y + ar;
}

// One ring of the drop's shading: distances [from, to) of the radius, angles (low, high], and the
// change (negative darkens).
struct ShadeBand {
    // from and to are fractions of the drop's radius; low and high are radians as atan2 returns
    // them, from -pi to pi.
    double from, to, low, high;
    int change;
};

// Bands at the same distance do not share an angle, so their order does not matter. The rim is
// mostly darkened and the inner rings lightened; pixels closer than 0.2 of the radius match no
// band.
constexpr ShadeBand kShading[] = {
    {0.9, 1e9, -2.25, 0.0, -80},   {0.9, 1e9, -2.5, -2.25, -40},  {0.9, 1e9, 0.0, 0.25, -40},
    {0.8, 0.9, -1.5, -0.75, -40},  {0.8, 0.9, -0.75, 0.1, -30},   {0.8, 0.9, -2.35, -1.5, -30},
    {0.7, 0.8, -2.0, -0.1, -20},   {0.7, 0.8, 1.9, 2.5, 60},      {0.6, 0.7, -1.75, -0.5, -20},
    {0.6, 0.7, -0.25, 0.0, 20},    {0.6, 0.7, -2.25, -2.0, 20},   {0.5, 0.6, -0.5, -0.25, 30},
    {0.5, 0.6, -2.0, -1.75, 30},   {0.4, 0.5, -1.75, -0.5, 40},   {0.3, 0.4, -2.25, 0.0, 30},
    {0.2, 0.3, -1.75, -0.5, 20},
};

// Applies the one matching band, held to 0..255. With r = 20, a = 19 and theta = -1 the first band
// fits, and a grey of 128 becomes 48.
void Shade(BYTE* pixel, double a, double r, double theta)
{
    for (const ShadeBand& band : kShading) {
        if (a < band.from * r || a >= band.to * r || theta <= band.low || theta > band.high)
            continue;
        for (int c = 0; c < 3; ++c) {
            if (band.change < 0)
                pixel[c] = pixel[c] < -band.change ? 0 : static_cast<BYTE>(pixel[c] + band.change);
            else
                pixel[c] = static_cast<BYTE>(std::min(pixel[c] + band.change, 255));
        }
        return;
    }
}

// Softens the drop's square of the layer (clipped to it) with the weighted blur.
bool SoftenSquare(const CDIBPtr& layer, const Drop& d)
{
    const int width = layer->GetWidth(), height = layer->GetHeight();
    // right and top are exclusive, hence the + 1 that keeps the drop's last column and row.
    const int left = std::max(d.x - d.r, 0), right = std::min(d.x + d.r + 1, width);
    const int bottom = std::max(d.y - d.r, 0), top = std::min(d.y + d.r + 1, height);
    // Nothing of the square lies in the picture, which counts as success.
    if (left >= right || bottom >= top)
        return true;
    CDIBFactoryRef factory = CDIBFactory::Acquire();
    // The square is cut out into a buffer of its own, so the blur touches only this part of the
    // layer and costs by drop size, not picture size.
    CDIBPtr square = factory ? factory->GetDIB(right - left, top - bottom, 24) : CDIBPtr();
    CDIBPtr soft = factory ? factory->GetDIB(right - left, top - bottom, 24) : CDIBPtr();
    if (!square || !soft || !square->GetBits() || !soft->GetBits())
        return false;
    const std::size_t bytes = 3 * static_cast<std::size_t>(right - left);
    for (int y = bottom; y < top; ++y)
        std::memcpy(square->GetScanLine(y - bottom), layer->GetScanLine(y) + 3 * left, bytes);
    // The blur takes radii up to 248; wider drops soften by that much.
    const int radius = std::clamp(d.r / 5, 1, 248);
    if (!BlurBits(square->GetHeader(), square->GetBits(), soft->GetBits(), radius, nullptr, nullptr, 0.0, 1.0))
        return false;
    for (int y = bottom; y < top; ++y)
        std::memcpy(layer->GetScanLine(y) + 3 * left, soft->GetScanLine(y - bottom), bytes);
    return true;
}

} // namespace

CRain::CRain() = default;
CRain::~CRain() = default;
CWaterDrops::CWaterDrops() = default;
CWaterDrops::~CWaterDrops() = default;

bool RainRows(CRain& effect, const CDIBPtr& output, const CDIBPtr& input, const CRainParams& params)
{
    if (!fx::UsableBuffers(output, input))
        return false;
    const int width = input->GetWidth(), height = input->GetHeight();
    const double diagonal = Diagonal(width, height);
    // length is in thousandths of 0.3 of the diagonal: 100 on an 800 by 600 picture (diagonal
    // 1000) gives 30 pixels. At least 1, so that a tiny picture still gets streaks.
    const int L = std::max(fx::TruncToInt(static_cast<float>(params.length * 0.001f) * (diagonal * 0.3)), 1);
    // A percentage of L: 50 with L = 30 gives 15, so streaks run from about 15 to 45 pixels.
    const int Lv = fx::TruncToInt(params.lengthVariation * 0.01 * L);
    CDIBFactoryRef factory = CDIBFactory::Acquire();
    const CDIBPtr mask = factory ? factory->GetDIB(width, height, 24) : CDIBPtr();
    if (!mask || !mask->GetBits())
        return false;
    // The mask must start black, because any value left in it would show up as rain.
    FillDIB(mask, 0, 0);
    const auto wide = [](long long v) { return fx::TruncToInt(static_cast<double>(v)); };
    const long long streaks = std::min(std::max(params.density * 10LL, 0LL), kMostStreaks);
    for (long long i = 0; i < streaks; ++i) {
        // Streaks may start up to L pixels outside the picture, so the edges are also crossed by
        // streaks that begin beyond them. The sums are formed in 64 bits before they are narrowed.
        const int x0 = RandomBetween(wide(-static_cast<long long>(L)), wide(static_cast<long long>(width) + L));
        const int y0 = RandomBetween(wide(-static_cast<long long>(L)), wide(static_cast<long long>(height) + L));
        const int len = RandomBetween(wide(static_cast<long long>(L) - Lv), wide(static_cast<long long>(L) + Lv));
        const int a = RandomBetween(wide(static_cast<long long>(params.angle) - params.angleVariation),
                                    wide(static_cast<long long>(params.angle) + params.angleVariation));
        // Degrees to radians, with a factor close to pi / 180: 90 gives about 1.5707.
        const double phi = a * 0.017452006980802792;
        RECT segment{x0, y0, fx::TruncToInt(std::cos(phi) * len + x0), fx::TruncToInt(std::sin(phi) * len + y0)};
        DrawAntialiasedLine(&segment, mask->GetBits(), mask->GetStride(), height, width, FALSE, FALSE);
    }
    CDIBPtr background = input;
    if (params.blurRadius > 0) {
        background = effect.GetBlurredImage(static_cast<float>(params.blurRadius), 0, params.progress,
                                            params.progressUser, CDIBPtr(), 0.0, 1.0);
        // The blend loop below indexes the background by the input's size at three bytes a pixel,
        // so a picture of another shape must not get past here.
        if (!background || background->GetWidth() != width || background->GetHeight() != height ||
            background->GetBitCount() != 24)
            return false;
    }
    const double strength = params.opacity / 255.0;
    const double colour[3] = {static_cast<double>(GetBValue(params.colour)),
                              static_cast<double>(GetGValue(params.colour)),
                              static_cast<double>(GetRValue(params.colour))};
    for (int y = 0; y < height; ++y) {
        const BYTE* m = mask->GetScanLine(y);
        const BYTE* in = background->GetScanLine(y);
        BYTE* out = output->GetScanLine(y);
        for (int x = 0; x < width; ++x) {
            // The mask's first channel serves as coverage. Opacity 128 on a full streak gives w =
            // 0.502, which takes a 100 towards a colour of 200 to about 150. At w of 0.001 or less
            // the background byte is copied unchanged.
            const double w = m[3 * x] / 255.0 * strength;
            for (int c = 0; c < 3; ++c) {
                const int v = in[3 * x + c];
                out[3 * x + c] = w > 0.001 ? fx::ClampByte(fx::TruncToInt(v * (1.0 - w) + colour[c] * w))
                                           : static_cast<BYTE>(v);
            }
        }
        if (!fx::Step(params, y, height))
            return false;
    }
    return true;
}

CDIBPtr CRain::Run(CDIBPtr& output, const CDIBPtr& input, CFilterParams& params)
{
    // The returned pointer is not needed, since output is filled by reference; the cache step
    // after it runs whether or not the effect succeeded.
    fx::RunEffect<CRainParams>(*this, m_currentSource, output, input, params, RainRows);
    if (!m_keepCache)
        SetKeepCache(0);
    return output;
}

bool WaterDropsRows(CWaterDrops&, const CDIBPtr& output, const CDIBPtr& input, const CWaterDropsParams& params)
{
    if (!fx::UsableBuffers(output, input))
        return false;
    // Must come before the first Random() below: the same seed, picture size and drop size then
    // lay out the same drops.
    SeedRandom(static_cast<unsigned>(params.seed));
    const int width = input->GetWidth(), height = input->GetHeight();
    // The progress scale is four times the work of each stage, so copying covers the first
    // quarter, placing the second, shading the third and refraction the last.
    const int heightSteps = fx::TruncToInt(height * 4.0);
    for (int y = 0; y < height; ++y) {
        // Output starts as a full copy of the input; the later passes write only inside drops.
        std::memcpy(output->GetScanLine(y), input->GetScanLine(y), 3 * static_cast<std::size_t>(width));
        if (!fx::Step(params, y, heightSteps))
            return false;
    }

    const double diagonal = Diagonal(width, height);
    // size / 3 is an integer division and counts thousandths of the diagonal: size 300 on a
    // diagonal of 1000 gives R = 100. Each drop takes a random radius up to R, but no less than 5.
    const int R = fx::TruncToInt(static_cast<float>(std::max(params.size / 3, 0) * 0.001f) * diagonal);
    const int count = std::max(params.count, 0);
    const int placing = fx::TruncToInt(count * 4.0);
    std::vector<Drop> drops;
    // count is the number of tries, not of drops. An overlapping drop is discarded without a
    // retry, yet it has used its three random numbers, so a higher count keeps the earlier drops
    // and adds to them.
    for (int i = 0; i < count; ++i) {
        Drop d;
        d.x = fx::TruncToInt(Random() * static_cast<double>(width - 2) * (1.0 / 32767));
        d.y = fx::TruncToInt(Random() * static_cast<double>(height - 2) * (1.0 / 32767));
        d.r = std::max(fx::TruncToInt(Random() * static_cast<double>(R) * (1.0 / 32767)), 5);
        bool free = true;
        for (const Drop& other : drops)
            if (Overlaps(d, other)) {
                free = false;
                break;
            }
        if (free) {
            try {
                drops.push_back(d);
            } catch (const std::bad_alloc&) {
                return false;
            }
        }
        // Starts at count out of 4 * count, the quarter mark. The sum is formed in double, so a
        // large count cannot overflow.
        if (!fx::Step(params, fx::TruncToInt(static_cast<double>(count) + i), placing))
            break; // a stop while placing only ends the placing
    }

    CDIBFactoryRef factory = CDIBFactory::Acquire();
    const CDIBPtr layer = factory ? factory->GetDIB(width, height, 24) : CDIBPtr();
    if (!layer)
        return false;
    // 128 is the neutral value: the last pass adds the layer minus 128, so unshaded pixels change
    // nothing.
    FillDIB(layer, RGB(0x80, 0x80, 0x80), 0);
    const int placed = static_cast<int>(drops.size());
    const int total = fx::TruncToInt(placed * 4.0);
    for (int i = 0; i < placed; ++i) {
        const Drop& d = drops[static_cast<std::size_t>(i)];
        for (long long y = std::max(d.y - d.r, 0); y <= std::min(d.y + d.r, height - 1); ++y) {
            BYTE* row = layer->GetScanLine(static_cast<int>(y));
            for (long long x = std::max(d.x - d.r, 0); x <= std::min(d.x + d.r, width - 1); ++x) {
                const double dx = static_cast<double>(x - d.x), dy = static_cast<double>(y - d.y);
                const double a = std::sqrt(dx * dx + dy * dy);
                if (a < d.r)
                    Shade(row + 3 * x, a, d.r, std::atan2(dy, dx));
            }
        }
        if (params.mode != 0) {
            // A drop's square is small: a thread team for each would cost more than the blur.
            const OneThreadScope oneThread;
            if (!SoftenSquare(layer, d))
                return false;
        }
        if (!fx::Step(params, i + fx::TruncToInt(total * 0.5), total))
            return false;
    }

    // A negative refraction ends here with output still the plain copy; zero goes on and adds the
    // shading.
    if (params.refraction < 0)
        return true;
    // Sets how strongly the lens bends: refraction 100 gives e = 0.03.
    const double e = std::fabs(params.refraction * 0.0003);
    const BYTE* base = input->GetBits();
    const int stride = input->GetStride();
    for (int i = 0; i < placed; ++i) {
        // N is chosen so that the rim maps onto itself. With e = 0.03 and r = 100, r * e + 1 is 4
        // and N is 100 / ln 4, about 72.1.
        const Drop& d = drops[static_cast<std::size_t>(i)];
        // Without refraction the lens is flat: each pixel samples itself.
        const double N = e > 0.0 ? d.r / std::log(d.r * e + 1.0) : 0.0;
        for (int g = std::max(d.y - d.r, 0); g <= std::min(d.y + d.r, height - 1); ++g) {
            const BYTE* shade = layer->GetScanLine(g);
            BYTE* out = output->GetScanLine(g);
            for (int j = std::max(d.x - d.r, 0); j <= std::min(d.x + d.r, width - 1); ++j) {
                const double dx = j - d.x, dy = g - d.y;
                const double rho = std::sqrt(dx * dx + dy * dy);
                if (rho >= d.r)
                    continue;
                BYTE sample[3];
                const BYTE* own = input->GetScanLine(g) + 3 * static_cast<std::size_t>(j);
                // Mode 0, or an input without a base pointer, skips the lens and shades the
                // pixel's own colour.
                if (params.mode == 0 || !base) {
                    std::memcpy(sample, own, 3);
                } else {
                    // Pixels between centre and rim sample nearer the centre, which magnifies the
                    // middle. With the numbers above, rho = 50 gives (2 - 1) / 0.03, so the colour
                    // comes from 33.3 pixels out.
                    const double U = e > 0.0 ? (std::pow(2.7182818, rho / N) - 1.0) / e : rho;
                    const double theta = std::atan2(dy, dx);
                    const double sx = d.x + U * std::cos(theta), sy = d.y + U * std::sin(theta);
                    // Each axis on its own: a point off one side must not pass as a point inside.
                    if (!(sx >= 0.0 && sx < width && sy >= 0.0 && sy < height))
                        continue;
                    // Mode 1 samples bilinearly; the remaining non-zero modes take the bicubic
                    // path. Both read the input, not the output, so finished drops do not feed
                    // into later ones.
                    if (params.mode == 1)
                        InterpolateBilinear24(base, stride, sample, width, height, sx, sy);
                    else
                        InterpolateBicubic24(base, stride, sample, width, height, sx, sy, 0, 0);
                }
                // A shade of 48 takes 80 off each channel of the sample; the clamp keeps the sum
                // within a byte.
                for (int c = 0; c < 3; ++c)
                    out[3 * j + c] = fx::ClampByte(sample[c] + (shade[3 * j + c] - 128));
            }
        }
        // With 10 drops placed, total is 40 and this pass reports 30 to 39, following the shading
        // pass's 20 to 29.
        if (!fx::Step(params, i + fx::TruncToInt(total * 0.75), total))
            return false;
    }
    return true;
}

CDIBPtr CWaterDrops::Run(CDIBPtr& output, const CDIBPtr& input, CFilterParams& params)
{
    return fx::RunEffect<CWaterDropsParams>(*this, m_currentSource, output, input, params, WaterDropsRows);
}

CDIBPtr ApplyWithDefaults(CRain& filter, CDIBPtr& output, const CDIBPtr& input)
{
    return fx::ApplyDefaults<CRainParams>(filter, output, input);
}

// The block type is named explicitly and has to match the one CWaterDrops::Run passes to
// RunEffect.
CDIBPtr ApplyWithDefaults(CWaterDrops& filter, CDIBPtr& output, const CDIBPtr& input)
{
    return fx::ApplyDefaults<CWaterDropsParams>(filter, output, input);
}
