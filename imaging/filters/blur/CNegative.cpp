/*
 * Inverts a picture into a second one of the same format. Run allocates the result and returns it
 * only if InvertDIB reports success, so a stopped or refused run yields null instead of a
 * half-inverted picture. InvertDIB works on the palette for 1 and 4 bits, on bytes for 8 and 24
 * bits, and on 16-bit words for 64 bits.
 */
#include "imaging/filters/blur/CNegative.h"

#include "imaging/filters/adjust/ToneFilterRows.h"

#include <algorithm>

CNegative::CNegative()
{
    m_acceptedFormats = {40, 48, 65, 129, 68, 132, 72, 136};
}

namespace {

// A missing callback means carry on; a callback that returns zero asks for a stop.
bool NegativeReport(ImagingProgress progress, void* user, int done, int total)
{
    return !progress || progress(user, done, total) != 0;
}

} // namespace

int InvertDIB(const CDIBPtr& input, const CDIBPtr& output, ImagingProgress progress, void* user)
{
    if (!input.IsValid() || !output.IsValid())
        return 0;
    const CDIB& in = *input.Get();
    const CDIB& out = *output.Get();
    const BITMAPINFOHEADER* header = in.GetHeader();
    if (!header || (header->biCompression != 0 && header->biCompression != 1001))
        return 0;
    const int bits = in.GetBitCount();
    if (out.GetBitCount() != bits || out.GetWidth() != in.GetWidth() || out.GetHeight() != in.GetHeight())
        return 0;
    const int width = in.GetWidth(), height = in.GetHeight();
    if (bits == 1 || bits == 4) {
        if (!NegativeReport(progress, user, 0, 1))
            return 0;
        const RGBQUAD* from = in.GetPalette();
        RGBQUAD* to = out.GetPalette();
        // The smaller of the two palettes bounds the loop, and a null palette on either side skips
        // it.
        const int entries = std::min({in.GetNumColors(), out.GetNumColors(), 256});
        for (int i = 0; from && to && i < entries; ++i) {
            to[i].rgbBlue = static_cast<BYTE>(255 - from[i].rgbBlue);
            to[i].rgbGreen = static_cast<BYTE>(255 - from[i].rgbGreen);
            to[i].rgbRed = static_cast<BYTE>(255 - from[i].rgbRed);
        }
        const std::size_t rowBytes = DibStride(width, bits);
        // Pixel indices are copied unchanged, because inverting them as well as the palette would
        // pick different entries.
        for (int y = 0; y < height; ++y)
            std::copy_n(in.GetScanLine(y), rowBytes, out.GetScanLine(y));
        return NegativeReport(progress, user, 0, 1) ? 1 : 0;
    }
    if (bits != 8 && bits != 24 && bits != 64)
        return 0;
    for (int y = 0; y < height; ++y) {
        if (bits == 64) {
            const auto* from = reinterpret_cast<const WORD*>(in.GetScanLine(y));
            auto* to = reinterpret_cast<WORD*>(out.GetScanLine(y));
            // Four words per pixel are complemented, the fourth included: 0 becomes 65535.
            for (int i = 0; i < 4 * width; ++i)
                to[i] = static_cast<WORD>(65535 - from[i]);
        } else {
            const BYTE* from = in.GetScanLine(y);
            BYTE* to = out.GetScanLine(y);
            // Only the bytes that hold pixels are written, not the row padding: 10 pixels of 24
            // bits make 30 bytes.
            const int count = bits / 8 * width;
            for (int i = 0; i < count; ++i)
                to[i] = static_cast<BYTE>(255 - from[i]);
        }
        // Progress is reported after the row is written, and a stop leaves the rows above this
        // index unprocessed.
        if (!NegativeReport(progress, user, y, height))
            return 0;
    }
    return 1;
}

CDIBPtr CNegative::Run(CDIBPtr& output, const CDIBPtr& input, CFilterParams& params)
{
    output = CDIBPtr();
    if (!input.IsValid())
        return output;
    m_currentSource = input;
    CDIBPtr result = orquil::imaging::tone::AllocateLike(*input.Get());
    if (result && InvertDIB(input, result, params.progress, params.progressUser))
        output = result;
    m_currentSource = CDIBPtr();
    return output;
}
