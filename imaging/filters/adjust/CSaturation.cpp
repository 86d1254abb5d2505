/*
 * Moves each colour channel of 24-bit and 64-bit pictures away from or towards the pixel's
 * luminance. Run allocates the result and hands both pictures to SaturateBits, which checks that
 * their shapes agree and picks the sample type for SaturateRows. The output is assigned only after
 * the last row, so a stopped run gives an empty picture.
 */
#include "imaging/filters/adjust/CSaturation.h"

#include "imaging/filters/adjust/ToneFilterRows.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <mutex>

namespace {

template <typename Sample>
int SaturateRows(const BITMAPINFOHEADER* outHeader, BYTE* outBits, const BITMAPINFOHEADER* inHeader, const BYTE* inBits,
                 const CSaturationParams& params, int max, int channels)
{
    const int width = std::abs(inHeader->biWidth);
    const int height = std::abs(inHeader->biHeight);
    const double f = (params.Saturation + 100) * 0.01;
    // The weights 79, 156 and 21 add up to 256, so after the shift by 8 d is about (1 - f) times
    // the luminance. For R 200, G 100, B 50: Saturation -100 gives f = 0, d = 126 and a grey of
    // 126; Saturation 100 gives f = 2, d = -127 and 273, 73 and -27, clamped to 255, 73 and 0.
    const int wr = static_cast<int>((1 - f) * 79);
    const int wg = static_cast<int>((1 - f) * 156);
    const int wb = static_cast<int>((1 - f) * 21);
    const std::size_t inStride = DibStride(width, inHeader->biBitCount);
    const std::size_t outStride = DibStride(std::abs(outHeader->biWidth), outHeader->biBitCount);
    // 24-bit pixels are blue, green, red; 64-bit ones red, green, blue and a fourth word.
    const int r = channels == 3 ? 2 : 0, b = channels == 3 ? 0 : 2;
    const auto move = [&](int c, int d) {
        return static_cast<Sample>(std::clamp(static_cast<int>(c * f + d), 0, max));
    };
    for (int y = 0; y < height; ++y) {
        // Rows are matched in memory order whatever the sign of biHeight, so both pictures must
        // store their rows the same way round.
        const auto* in = reinterpret_cast<const Sample*>(inBits + y * inStride);
        auto* out = reinterpret_cast<Sample*>(outBits + y * outStride);
        for (int x = 0; x < width; ++x, in += channels, out += channels) {
            const int R = in[r], G = in[1], B = in[b];
            const int d = (wr * R + wg * G + wb * B) >> 8;
            out[r] = move(R, d);
            out[1] = move(G, d);
            out[b] = move(B, d);
            if (channels == 4)
                out[3] = in[3];
        }
        if (params.progress && params.progress(params.progressUser, y, height) == 0)
            return 0;
    }
    return 1;
}

} // namespace

CSaturation::CSaturation()
{
    m_acceptedFormats = {40, 48};
    // The constructor runs for each object, the registration once. The maker calls this
    // constructor again, so it must not run during the registration itself, where call_once would
    // wait for itself.
    static std::once_flag registered;
    std::call_once(registered, [] {
        RegisterStripFilter(29, [] { return std::unique_ptr<CImageFilter>(std::make_unique<CSaturation>()); });
    });
}

int SaturateBits(const BITMAPINFOHEADER* outputHeader, BYTE* outputBits, const BITMAPINFOHEADER* inputHeader,
                 const BYTE* inputBits, const CSaturationParams& params)
{
    if (!outputHeader || !outputBits || !inputHeader || !inputBits)
        return 0;
    const int bits = inputHeader->biBitCount;
    if (outputHeader->biBitCount != bits || std::abs(outputHeader->biWidth) != std::abs(inputHeader->biWidth) ||
        std::abs(outputHeader->biHeight) != std::abs(inputHeader->biHeight))
        return 0;
    if (bits == 24)
        return SaturateRows<BYTE>(outputHeader, outputBits, inputHeader, inputBits, params, 255, 3);
    if (bits == 64)
        return SaturateRows<WORD>(outputHeader, outputBits, inputHeader, inputBits, params, 65535, 4);
    return 0;
}

CDIBPtr CSaturation::Run(CDIBPtr& output, const CDIBPtr& input, CFilterParams& base)
{
    output = CDIBPtr();
    const auto* params = dynamic_cast<const CSaturationParams*>(&base);
    // Rows are reached by stride from one base pointer, which needs contiguous pixels.
    if (!params || !input.IsValid() || !input->IsContiguous())
        return output;
    CDIBPtr result = orquil::imaging::tone::AllocateLike(*input.Get());
    if (result && result->IsContiguous() &&
        SaturateBits(result->GetHeader(), result->GetBits(), input->GetHeader(), input->GetBits(), *params))
        output = result;
    return output;
}
