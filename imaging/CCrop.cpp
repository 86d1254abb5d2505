/*
 * Cuts a rectangle by copying rows from one buffer to another of the same depth. Run checks the
 * parameters, gets a target from the factory if the caller brought none, and leaves the copying to
 * CropRows. CropRows checks rectangle and sizes again because it can also be called directly. A
 * failure or cancel in it reaches the caller of Run as a null output.
 */
#include "imaging/CCrop.h"

#include "imaging/CDIB.h"
#include "imaging/CDIBFactory.h"

#include <cmath>
#include <cstring>

CCrop::CCrop()
{
    m_acceptedFormats = {PF_GREY1,    PF_PALETTE1, PF_GREY4, PF_PALETTE4, PF_GREY8,
                         PF_PALETTE8, PF_RGB555,   PF_RGB24, PF_RGB64,    PF_GREY16};
}

CCrop::~CCrop() = default;

int CropRows(const CDIB& input, CDIB& output, const RECT& rect, const CFilterParams& params)
{
    const RECT& r = rect;
    if (r.left < 0 || r.top < 0 || r.right > input.GetWidth() || r.bottom > input.GetHeight() || r.left >= r.right ||
        r.top >= r.bottom)
        return 0;
    const int width = r.right - r.left, rows = r.bottom - r.top;
    const int bits = input.GetBitCount();
    if (output.GetWidth() != width || output.GetHeight() != rows || output.GetBitCount() != bits)
        return 0;
    const int inputHeight = input.GetHeight();
    for (int i = 0; i < rows; ++i) {
        // Rows are stored bottom-up: top-down row t is memory row height - 1 - t.
        const BYTE* from = input.GetScanLine(inputHeight - 1 - (r.top + i));
        BYTE* to = output.GetScanLine(rows - 1 - i);
        if (!from || !to)
            return 0;
        switch (bits) {
        case 1:
            // Bits are only ever set below, so the row has to start at zero. With left = 3, target
            // pixel 0 comes from bit 4 of source byte 0 and goes to bit 7.
            std::memset(to, 0, output.GetStride());
            for (int j = 0; j < width; ++j) {
                const int s = r.left + j;
                if ((from[s >> 3] >> (7 - (s & 7))) & 1)
                    to[j >> 3] = static_cast<BYTE>(to[j >> 3] | (0x80 >> (j & 7)));
            }
            break;
        case 4:
            std::memset(to, 0, output.GetStride());
            for (int j = 0; j < width; ++j) {
                const int s = r.left + j;
                // The even pixel sits in the high nibble. An odd left edge swaps the halves, so
                // nibbles are moved one at a time.
                const int nibble = (s & 1) ? (from[s >> 1] & 0x0F) : (from[s >> 1] >> 4);
                to[j >> 1] = static_cast<BYTE>(to[j >> 1] | ((j & 1) ? nibble : nibble << 4));
            }
            break;
        // Whole-byte pixels keep their alignment, so one copy per row is enough; padding after the
        // last pixel is not written.
        case 8:
        case 16:
        case 24:
        case 64: {
            const std::size_t bytes = static_cast<std::size_t>(bits / 8);
            std::memcpy(to, from + static_cast<std::size_t>(r.left) * bytes, static_cast<std::size_t>(width) * bytes);
            break;
        }
        default: break;
        }
        if (!params.progress)
            continue;
        // Percent of the block's range, reported only when the rounded value grows.
        const double span = params.progressEnd - params.progressStart;
        const auto percent = [&](int done) {
            return static_cast<int>(
                std::lround((static_cast<double>(done) / rows * span + params.progressStart) * 100));
        };
        // With 200 rows and a range of 0 to 1, row 1 reports 1 percent, row 2 rounds to 1 again
        // and stays silent, and row 3 reports 2. A callback result of 0 cancels and leaves the
        // rows copied so far in the output.
        if (percent(i + 1) > percent(i) && params.progress(params.progressUser, percent(i + 1), 100) == 0)
            return 0;
    }
    return 1;
}

CDIBPtr CCrop::Run(CDIBPtr& output, const CDIBPtr& input, CFilterParams& base)
{
    auto* params = dynamic_cast<CCropParams*>(&base);
    const CDIBFactoryRef factory = CDIBFactory::Acquire();
    if (!params || !input.IsValid() || !factory) {
        output = CDIBPtr();
        return output;
    }
    m_currentSource = input;
    const CDIB& source = *input.Get();
    const RECT& r = params->rect;
    const bool inside = r.left >= 0 && r.top >= 0 && r.right <= source.GetWidth() && r.bottom <= source.GetHeight() &&
                        r.left < r.right && r.top < r.bottom;
    // A buffer is requested only for a rectangle inside the source, so the factory never sees a
    // negative or empty size. The last argument keeps 16-bit grey apart from 5-5-5, which has the
    // same bit count.
    CDIBPtr target = output;
    if (inside && !target.IsValid())
        target = factory->GetDIB(r.right - r.left, r.bottom - r.top, source.GetBitCount(), source.GetNumColors(),
                                 source.GetPalette(), nullptr, source.GetPixelFormat() == PF_GREY16);
    // A caller's buffer is written only when it has the rectangle's size and the input's depth.
    const bool done = inside && target.IsValid() && CropRows(source, *target.Get(), r, *params) != 0;
    // The source is held only while the copy runs, so the filter does not keep the image alive
    // afterwards.
    m_currentSource = CDIBPtr();
    output = done ? target : CDIBPtr();
    return output;
}
