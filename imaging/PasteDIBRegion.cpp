/*
 * Rebuilds a picture by clipping the rectangle to the target, bringing the region to the target's
 * pixel format if needed, and copying its visible rows into a fresh copy of the target. Every
 * failure leaves through an empty pointer, so a caller gets either a complete picture or none.
 */
#include "imaging/PasteDIBRegion.h"

#include "imaging/CDIB.h"
#include "imaging/CDIBFactory.h"
#include "imaging/ConvertDIBPixelFormat.h"

#include <algorithm>
#include <cstring>

namespace {

// Copies count pixels of bits bits each from source pixel sx to target pixel tx.
void CopyPixels(const BYTE* source, int sx, BYTE* target, int tx, int count, int bits)
{
    if (bits >= 8) {
        const std::size_t bytes = static_cast<std::size_t>(bits / 8);
        // Whole-byte pixels go in one block: at 24 bits, pixel 5 starts at byte 15.
        std::memcpy(target + static_cast<std::size_t>(tx) * bytes, source + static_cast<std::size_t>(sx) * bytes,
                    static_cast<std::size_t>(count) * bytes);
        return;
    }
    // 1- and 4-bit rows hold the leftmost pixel in the high bits of each byte.
    const int perByte = 8 / bits;
    const int mask = (1 << bits) - 1;
    for (int i = 0; i < count; ++i) {
        const int s = sx + i;
        const int t = tx + i;
        // At 4 bits, pixel 3 sits in byte 1 with shift 0, the low half. The masked write below
        // keeps the neighbouring pixels that share the target byte.
        const int sShift = (perByte - 1 - s % perByte) * bits;
        const int tShift = (perByte - 1 - t % perByte) * bits;
        const int value = (source[s / perByte] >> sShift) & mask;
        BYTE& out = target[t / perByte];
        out = static_cast<BYTE>((out & ~(mask << tShift)) | (value << tShift));
    }
}

} // namespace

CDIBPtr PasteDIBRegion(const CDIBPtr& target, const CDIBPtr& region, const RECT& rect)
{
    if (!target.IsValid() || !region.IsValid())
        return {};
    const CDIB& whole = *target.Get();
    const int left = std::max(0, rect.left);
    const int top = std::max(0, rect.top);
    // The smallest limit wins: target width 100, rect.left 90, rect.right 120 and region width 20
    // give 100, so 10 columns are pasted.
    const int right = std::min({whole.GetWidth(), rect.right, rect.left + region->GetWidth()});
    const int bottom = std::min({whole.GetHeight(), rect.bottom, rect.top + region->GetHeight()});
    if (left >= right || top >= bottom)
        return {};

    CDIBPtr part = region;
    if (region->GetPixelFormat() != whole.GetPixelFormat() || region->GetBitCount() != whole.GetBitCount()) {
        // Palette targets map the region into their own colours.
        const RGBQUAD* palette = whole.GetBitCount() <= 8 ? whole.GetPalette() : nullptr;
        part = ConvertDIBPixelFormat(region, whole.GetPixelFormat(), nullptr, nullptr, palette, whole.GetNumColors());
        if (!part.IsValid() || part->GetBitCount() != whole.GetBitCount())
            return {};
    }

    CDIBPtr result = CDIBFactory::Acquire()->CopyDIB(target);
    if (!result.IsValid())
        return {};
    const int bits = whole.GetBitCount();
    const int height = whole.GetHeight();
    const int partHeight = part->GetHeight();
    for (int y = top; y < bottom; ++y) {
        // Memory rows run bottom-up in both buffers.
        const BYTE* source = part->GetScanLine(partHeight - 1 - (y - rect.top));
        BYTE* destination = result->GetScanLine(height - 1 - y);
        if (!source || !destination)
            return {};
        // Clipping on the left skips source pixels too: rect.left -3 gives left 0 and source pixel
        // 3.
        CopyPixels(source, left - rect.left, destination, left, right - left, bits);
    }
    return result;
}
