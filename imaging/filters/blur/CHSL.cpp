/*
 * Shifts hue, saturation and lightness by adding constants to a per-pixel HSL table and converting
 * the sums back to RGB. Run makes the input current, allocates the output and calls ApplyHSLShift,
 * which gets the table from the filter. Hue wraps round while the other two are clamped, and the
 * table is freed after the run unless the cache is kept.
 */
#include "imaging/filters/blur/CHSL.h"

#include "imaging/HslConversion.h"
#include "imaging/ImagingMath.h"
#include "imaging/filters/blur/FilterOutput.h"

#include <algorithm>
#include <mutex>

using namespace orquil::imaging;

CHSL::CHSL()
{
    m_acceptedFormats = {PF_RGB24, PF_RGB64};
    static std::once_flag registered;
    std::call_once(registered, [] {
        RegisterStripFilter(1, [] { return std::unique_ptr<CImageFilter>(std::make_unique<CHSL>()); });
    });
}

CHSL::~CHSL() = default;

int ApplyHSLShift(CHSL& filter, const CDIBPtr& input, const CDIBPtr& output, const CHSLParams& params)
{
    if (!input || !output || input->GetBitCount() != output->GetBitCount() ||
        input->GetWidth() != output->GetWidth() || input->GetHeight() != output->GetHeight())
        return 0;
    const int bits = input->GetBitCount();
    if (bits != 24 && bits != 64)
        return 0;
    // Hue is a fraction of the full circle, so a setting of 25 adds a quarter turn: 0.9 becomes
    // 1.15 and wraps to 0.15. The single correction below is enough for settings from -100 to 100.
    const float dh = params.Hue * 0.01f, ds = params.Saturation * 0.01f, dl = params.Lightness * 0.01f;
    const PixelHSL* table = filter.GetHSLTable(params.progress, params.progressUser);
    if (!table)
        return 0;
    const int width = input->GetWidth(), height = input->GetHeight();
    for (int y = 0; y < height; ++y) {
        const BYTE* in = input->GetScanLine(y);
        BYTE* out = output->GetScanLine(y);
        // The table has width entries per row and no padding, unlike the scan lines.
        const PixelHSL* hsl = table + static_cast<std::size_t>(y) * width;
        for (int x = 0; x < width; ++x) {
            float h = hsl[x].hue;
            // A hue of -1 marks a pixel without one; it must stay exactly -1, so the shift skips
            // it.
            if (h != -1.0f) {
                h += dh;
                if (h < 0.0f)
                    h += 1.0f;
                else if (h > 1.0f)
                    h -= 1.0f;
            }
            const float s = Clamp(hsl[x].saturation + ds, 0.0f, 1.0f);
            const float l = Clamp(hsl[x].lightness + dl, 0.0f, 1.0f);
            if (bits == 24) {
                HSLToRGB(h, s, l, out + 3 * x + 2, out + 3 * x + 1, out + 3 * x);
            } else {
                WORD r, g, b;
                HSLToRGB16(h, s, l, &r, &g, &b);
                BYTE* p = out + 8 * x;
                StoreWord(p, r);
                StoreWord(p + 2, g);
                StoreWord(p + 4, b);
                // The fourth word of a 64-bit pixel is carried over from the input unchanged.
                std::copy(in + 8 * x + 6, in + 8 * x + 8, p + 6);
            }
        }
        if (params.progress && params.progress(params.progressUser, y, height) == 0)
            return 0;
    }
    return 1;
}

CDIBPtr CHSL::Run(CDIBPtr& output, const CDIBPtr& input, CFilterParams& params)
{
    output = CDIBPtr();
    auto* block = dynamic_cast<CHSLParams*>(&params);
    if (!input || !block)
        return output;
    {
        CurrentInputScope current(m_currentSource, input);
        output = NewOutputLike(input);
        // A cancelled run leaves later rows unwritten, so the partial picture is dropped.
        if (output && !ApplyHSLShift(*this, input, output, *block))
            output = CDIBPtr();
    }
    // The table belongs to this input only.
    if (!m_keepCache)
        FreePixelHSL(m_pixelHSL);
    return output;
}
