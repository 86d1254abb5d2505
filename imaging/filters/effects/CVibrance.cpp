/*
 * Adjusts each pixel in hue, saturation and lightness, using tables indexed by its hue plus a
 * general amount weighted by a protection table. Run allocates the output and VibranceRows checks
 * the input, prepares the shared VibranceSetup and spreads the rows over threads. Each pixel's HSL
 * comes from the cached table or is computed on the spot, and VibrancePixel turns it into the new
 * colour. Threads share the setup and tables read-only and write separate rows.
 */
#include "imaging/filters/effects/CVibrance.h"

#include "imaging/FastScaling.h"
#include "imaging/HslConversion.h"
#include "imaging/ImagingMath.h"
#include "imaging/filters/blur/FilterOutput.h"

#include <atomic>
#include <cmath>
#include <omp.h>

using namespace orquil::imaging;

CVibrance::CVibrance()
{
    m_acceptedFormats = {PF_RGB24, PF_RGB64};
}

CVibrance::~CVibrance() = default;

namespace {

// Values worked out once per run, so the pixel loop does not repeat them.
struct VibranceSetup {
    int amount;
    // Runs from -3 to 2: amount 50 gives 1.0, amount -50 gives -1.5.
    float factor; ///< F
    const float* protection;
    int top;
    bool wide;
};

int RoundNearest(double v)
{
    // Under the default rounding mode halves go to the even neighbour: 2.5 gives 2, 3.5 gives 4.
    return static_cast<int>(std::nearbyint(v));
}

// Red, green, blue of a pixel as ints, and back.
void ReadRGB(const BYTE* p, bool wide, int rgb[3])
{
    // 16-bit pixels store red first, 8-bit pixels blue first; rgb is red first for both.
    if (wide)
        for (int c = 0; c < 3; ++c)
            rgb[c] = LoadWord(p + 2 * c);
    else
        rgb[0] = p[2], rgb[1] = p[1], rgb[2] = p[0];
}

void WriteRGB(BYTE* p, bool wide, const int rgb[3])
{
    if (wide)
        for (int c = 0; c < 3; ++c)
            StoreWord(p + 2 * c, static_cast<unsigned>(rgb[c]));
    else
        p[2] = static_cast<BYTE>(rgb[0]), p[1] = static_cast<BYTE>(rgb[1]), p[0] = static_cast<BYTE>(rgb[2]);
}

// Works out the wanted saturation w first. A rise or a hue turn rebuilds the colour from HSL, a
// fall mixes the channels toward grey, and the lightness shift is added last.
void VibrancePixel(const VibranceSetup& v, const CVibranceParams& params, const BYTE* in, BYTE* out, float h, float s,
                   float l)
{
    const int bytes = v.wide ? 8 : 3;
    // Such a hue has no table entry, so the pixel passes through and skips the lightness step too.
    if (h <= -1.0f) {
        std::copy(in, in + bytes, out);
        return;
    }
    const int k = Clamp(RoundNearest(h * 255.0f), 0, 255);
    const int C = params.saturationTable[k], D = params.hueTable[k];
    int rgb[3];
    if (C == 0 && D == 0 && v.amount == 0) {
        std::copy(in, in + bytes, out);
        ReadRGB(out, v.wide, rgb);
    } else {
        // Negative entries are percentages, positive ones 64ths: -50 halves the saturation, 64
        // doubles it.
        const float H = C < 0 ? C * 0.01f : C / 64.0f;
        float w = s * (1.0f + H);
        if (v.amount != 0) {
            // A positive amount favours dull colours: with J = 1 and C = 0, s = 0.2 rises to 0.36
            // (times 1.8) but 0.8 only to 0.96 (times 1.2). A negative amount takes off a share of
            // s; J = -1 removes 40%.
            const float J = v.factor * v.protection[k];
            if (v.factor > 0.0f)
                w = w * ((1.0f - s) * J + 1.0f);
            else
                w = w + J * 0.4f * s;
        }
        const bool decrease = w < s;
        const float chosen = decrease ? Clamp(w, 0.0f, 2.0f) : Clamp(w, 0.0f, 1.0f);
        // A plain decrease starts from the original channels and so avoids the rounding of a trip
        // through HSL.
        if (D == 0 && decrease) {
            ReadRGB(in, v.wide, rgb);
        } else {
            // 256 units are a full turn and the hue wraps: h = 0.1 with D = 64 gives -0.15, then
            // 0.85.
            float hue = h - D / 256.0f;
            if (hue < 0.0f)
                hue += 1.0f;
            else if (hue > 1.0f)
                hue -= 1.0f;
            hue = Clamp(hue, 0.0f, 1.0f);
            // On a decrease the old saturation is kept here, because the mix toward grey below
            // does the lowering; using the new one would lower it twice.
            const float saturation = decrease ? s : chosen;
            if (v.wide) {
                WORD r, g, b;
                HSLToRGB16(hue, saturation, l, &r, &g, &b);
                rgb[0] = r, rgb[1] = g, rgb[2] = b;
            } else {
                BYTE r, g, b;
                HSLToRGB(hue, saturation, l, &r, &g, &b);
                rgb[0] = r, rgb[1] = g, rgb[2] = b;
            }
        }
        if (decrease) {
            // Toward grey by the luminance weights in 256ths.
            // In double: a float ratio rounds some channels one level off.
            const double L = static_cast<double>(chosen) / s;
            // The weights 79, 156 and 21 add up to 256, hence the shift by 8. With L = 0.5 they
            // become 40, 78 and 10, so (200, 100, 50) gives X = 63 and the result (163, 113, 88).
            // s is above 0 here, since s = 0 gives w = 0, which is no decrease.
            const int P = RoundNearest((1.0 - L) * 79), Q = RoundNearest((1.0 - L) * 156),
                      Rw = RoundNearest((1.0 - L) * 21);
            const int X = (rgb[0] * P + rgb[1] * Q + rgb[2] * Rw) >> 8;
            for (int& c : rgb)
                c = Clamp(RoundNearest(c * L + X), 0, v.top);
        }
    }
    const float lightness = static_cast<float>(params.lightnessTable[k]);
    if (lightness != 0.0f) {
        const float scaled = v.wide ? lightness * 256.0f : lightness;
        // Distance to the nearer of black and white, 0 to 0.5. At 0 the curve below is almost 0,
        // so extremes hardly move; at 0.4 its bracket is 0.8, so entry 10 at s = 1 shifts 8-bit
        // channels by 16. The factor s leaves near-greys almost alone.
        const float x = std::min(l, 1.0f - l);
        const int delta =
            RoundNearest(scaled * 2.0f * (1.0f - 0.2f * std::pow(4.8f, -2.6f * (x - 0.4f))) * s);
        for (int& c : rgb)
            c = Clamp(c + delta, 0, v.top);
    }
    WriteRGB(out, v.wide, rgb);
}

} // namespace

bool VibranceRows(CVibrance& filter, const CDIBPtr& output, const CDIBPtr& input, const CVibranceParams& params)
{
    if (!output || !input || !params.saturationTable || !params.hueTable || !params.lightnessTable)
        return false;
    const int bits = input->GetBitCount();
    if ((bits != 24 && bits != 64) || output->GetBitCount() != bits || output->GetWidth() != input->GetWidth() ||
        output->GetHeight() != input->GetHeight())
        return false;
    VibranceSetup v{};
    v.amount = Clamp(params.amount, -100, 100);
    const float f = v.amount / 100.0f;
    v.factor = f > 0.0f ? 2.0f * f : (f < 0.0f ? 3.0f * f : 0.0f);
    v.wide = input->GetPixelFormat() == PF_RGB64;
    v.top = v.wide ? 65535 : 255;
    const PixelHSL* cached = nullptr;
    // The cached table is read by scan line, y * width + x, and must describe this same input.
    if (params.useCachedHSL) {
        cached = filter.GetHSLTable(params.progress, params.progressUser);
        if (!cached)
            return false;
    }
    if (!filter.protectionTables.Build(params.protection, 256))
        return false;
    // Raising and lowering use different weights; at factor 0 the choice has no effect because
    // amount is 0 too.
    v.protection = v.factor >= 0.0f ? filter.protectionTables.weights.get() : filter.protectionTables.weightsThird.get();

    const int width = input->GetWidth(), height = input->GetHeight();
    const int bytes = v.wide ? 8 : 3;
    std::atomic<int> go{1};
    std::atomic<int> finished{0};
#pragma omp parallel for schedule(static)
    for (int y = 0; y < height; ++y) {
        if (!go.load(std::memory_order_relaxed))
            continue;
        const BYTE* in = input->GetScanLine(y);
        BYTE* out = output->GetScanLine(y);
        for (int x = 0; x < width; ++x) {
            float h, s, l;
            if (cached) {
                const PixelHSL& e = cached[static_cast<std::size_t>(y) * width + x];
                h = e.hue, s = e.saturation, l = e.lightness;
            } else {
                int rgb[3];
                ReadRGB(in + bytes * x, v.wide, rgb);
                if (v.wide)
                    RGBToHSL16(rgb[0], rgb[1], rgb[2], &h, &s, &l);
                else
                    RGBToHSL(rgb[0], rgb[1], rgb[2], &h, &s, &l);
            }
            VibrancePixel(v, params, in + bytes * x, out + bytes * x, h, s, l);
        }
        const int done = finished.fetch_add(1, std::memory_order_relaxed) + 1;
        // done counts the rows of all threads, though one thread reports. Rows already under way
        // still finish after a cancel, and the false return makes Run discard the picture.
        if (omp_get_thread_num() == 0 && params.progress && params.progress(params.progressUser, done, height) == 0)
            go.store(0, std::memory_order_relaxed);
    }
    return go.load() != 0;
}

CDIBPtr CVibrance::Run(CDIBPtr& output, const CDIBPtr& input, CFilterParams& params)
{
    output = CDIBPtr();
    auto* block = dynamic_cast<CVibranceParams*>(&params);
    if (!input || !block)
        return output;
    {
        CurrentInputScope current(m_currentSource, input);
        output = NewOutputLike(input);
        if (output && !VibranceRows(*this, output, input, *block))
            output = CDIBPtr();
    }
    // The HSL table describes this input only; a later run on another picture must not read it.
    if (!m_keepCache)
        FreePixelHSL(m_pixelHSL);
    return output;
}
