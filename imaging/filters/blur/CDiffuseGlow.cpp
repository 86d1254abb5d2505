/*
 * Blurs the input with a radius tied to the picture's size, then lays the blur over the input in
 * screen mode. Run parks the input in m_currentSource because GetBlurRadius takes the size from
 * there, and clears it again before returning. A 24-bit blur of the input's size is blended
 * straight into its own buffer by ScreenOntoLayer; any other blur goes through CompositeDIB.
 */
#include "imaging/filters/blur/CDiffuseGlow.h"

#include "imaging/CDIB.h"
#include "imaging/CGaussianBlur.h"
#include "imaging/CompositeDIB.h"

#include <emmintrin.h>

#include <algorithm>
#include <cstddef>

namespace {

// The screen blend at full opacity, base + layer - base x layer / 255 for every sample, written
// into the layer: the blur is this run's own buffer, so no copy of the picture is needed.
void ScreenOntoLayer(const CDIB& base, CDIB& layer)
{
    const int samples = 3 * base.GetWidth();
    const __m128i zero = _mm_setzero_si128();
    // The product is at most 255 x 255 = 65025, so it fits an unsigned 16-bit lane; mulhi gives
    // the shift by 16 and srli the other 7. For 200 and 100: 20000 / 255 is 78, and 300 - 78 =
    // 222, the same as the scalar tail gives.
    const __m128i by255 = _mm_set1_epi16(static_cast<short>(0x8081)); // (x * 0x8081) >> 23 is x / 255
    for (int y = 0; y < base.GetHeight(); ++y) {
        const BYTE* b = base.GetScanLine(y);
        BYTE* l = layer.GetScanLine(y);
        int x = 0;
        for (; x + 16 <= samples; x += 16) {
            const __m128i vb = _mm_loadu_si128(reinterpret_cast<const __m128i*>(b + x));
            const __m128i vl = _mm_loadu_si128(reinterpret_cast<const __m128i*>(l + x));
            __m128i halves[2];
            for (int h = 0; h < 2; ++h) {
                const __m128i wb = h ? _mm_unpackhi_epi8(vb, zero) : _mm_unpacklo_epi8(vb, zero);
                const __m128i wl = h ? _mm_unpackhi_epi8(vl, zero) : _mm_unpacklo_epi8(vl, zero);
                const __m128i q = _mm_srli_epi16(_mm_mulhi_epu16(_mm_mullo_epi16(wb, wl), by255), 7);
                halves[h] = _mm_sub_epi16(_mm_add_epi16(wb, wl), q);
            }
            _mm_storeu_si128(reinterpret_cast<__m128i*>(l + x), _mm_packus_epi16(halves[0], halves[1]));
        }
        for (; x < samples; ++x)
            l[x] = static_cast<BYTE>(b[x] + l[x] - b[x] * l[x] / 255);
    }
}

} // namespace

CDiffuseGlow::CDiffuseGlow() = default;
CDiffuseGlow::~CDiffuseGlow() = default;

int CDiffuseGlow::GetBlurRadius(const CDiffuseGlowParams& params) const
{
    if (!m_currentSource)
        return 1;
    const int shorter = std::min(m_currentSource->GetWidth(), m_currentSource->GetHeight());
    // Amount 50 on a 1000 x 600 picture gives 0.5 x 120 = 60. The upper limit is tested before the
    // cast to int.
    const double radius = params.Amount * 0.01 * (shorter * 0.2);
    if (!(radius >= 1.0))
        return 1;
    return radius > 240.0 ? 240 : static_cast<int>(radius);
}

CDIBPtr CDiffuseGlow::Run(CDIBPtr& output, const CDIBPtr& input, CFilterParams& base)
{
    output = CDIBPtr();
    const auto* params = dynamic_cast<const CDiffuseGlowParams*>(&base);
    if (!params || !input)
        return output;
    m_currentSource = input;
    CGaussianBlurParams blurParams;
    blurParams.Radius = static_cast<float>(GetBlurRadius(*params));
    blurParams.IntegerKernel = 1;
    // The blur gets the caller's progress callback; the blend after it reports nothing.
    blurParams.progress = params->progress;
    blurParams.progressUser = params->progressUser;
    CGaussianBlur blur;
    CDIBPtr blurred;
    blur.Apply(blurred, input, blurParams);
    // ScreenOntoLayer walks both pictures with the base's width and height, so equal size and
    // depth must be proved first.
    if (blurred && input->GetBitCount() == 24 && blurred->GetBitCount() == 24 &&
        blurred->GetWidth() == input->GetWidth() && blurred->GetHeight() == input->GetHeight()) {
        ScreenOntoLayer(*input, *blurred);
        output = blurred;
    } else if (blurred) {
        LayerBlendParams screen;
        screen.Mode = 1;
        screen.Opacity = 100;
        output = CompositeDIB(input, CDIBPtr(), blurred, CDIBPtr(), &screen, nullptr, nullptr);
    }
    m_currentSource = CDIBPtr();
    return output;
}
