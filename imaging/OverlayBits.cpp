#include "imaging/OverlayBits.h"

#include <climits>
#include <cstdlib>
#include <cstring>

namespace {

std::size_t Stride(const BITMAPINFOHEADER* header)
{
    return ((static_cast<std::size_t>(header->biWidth) * header->biBitCount + 31) / 32) * 4;
}

bool Usable(const BITMAPINFOHEADER* header, const void* bits)
{
    return header && bits && header->biWidth > 0 && header->biHeight != 0 && header->biHeight != INT_MIN &&
           (header->biBitCount == 8 || header->biBitCount == 24);
}

} // namespace

int OverlayBits(const BITMAPINFOHEADER* destinationHeader, BYTE* destinationBits, const BITMAPINFOHEADER* baseHeader,
                const BYTE* baseBits, const BITMAPINFOHEADER* overlayHeader, const BYTE* overlayBits,
                OverlaySettings* settings, ImagingProgress progress, void* user)
{
    if (!settings || !Usable(destinationHeader, destinationBits) || !Usable(baseHeader, baseBits) ||
        !Usable(overlayHeader, overlayBits))
        return 0;
    const int bits = baseHeader->biBitCount;
    const int width = baseHeader->biWidth, height = std::abs(baseHeader->biHeight);
    if (destinationHeader->biBitCount != bits || overlayHeader->biBitCount != bits ||
        destinationHeader->biWidth != width || std::abs(destinationHeader->biHeight) != height)
        return 0;
    if (settings->opacity < 0 || settings->opacity > 100)
        return 0;
    const int bytes = bits / 8;
    const int overlayWidth = overlayHeader->biWidth, overlayHeight = std::abs(overlayHeader->biHeight);
    const std::size_t stride = Stride(baseHeader), overlayStride = Stride(overlayHeader);

    if (settings->pick) {
        const BYTE* first = overlayBits + static_cast<std::size_t>(overlayHeight - 1) * overlayStride;
        settings->transparentBlue = first[0];
        settings->transparentGreen = bytes == 3 ? first[1] : first[0];
        settings->transparentRed = bytes == 3 ? first[2] : first[0];
    }
    const int opacity = settings->opacity;
    const bool tile = settings->tile != 0, transparent = settings->transparent != 0;
    const BYTE key[3] = {static_cast<BYTE>(settings->transparentBlue), static_cast<BYTE>(settings->transparentGreen),
                         static_cast<BYTE>(settings->transparentRed)};
    // Placement bounds in 64 bits: x + overlay width must not wrap.
    const long long left = settings->x, bottom = settings->y;
    const long long right = left + overlayWidth, top = bottom + overlayHeight;

    for (int i = 0; i < height; ++i) {
        if (progress && progress(user, i + 1, height) == 0)
            return 0;
        const BYTE* baseRow = baseBits + static_cast<std::size_t>(i) * stride;
        BYTE* out = destinationBits + static_cast<std::size_t>(i) * stride;
        const BYTE* overlayRow = nullptr;
        if (tile)
            overlayRow = overlayBits + static_cast<std::size_t>(i % overlayHeight) * overlayStride;
        else if (i >= bottom && i < top)
            overlayRow = overlayBits + static_cast<std::size_t>(i - bottom) * overlayStride;
        for (int j = 0; j < width; ++j) {
            const BYTE* b = baseRow + static_cast<std::size_t>(j) * bytes;
            BYTE* d = out + static_cast<std::size_t>(j) * bytes;
            const BYTE* o = nullptr;
            if (tile)
                o = overlayRow + static_cast<std::size_t>(j % overlayWidth) * bytes;
            else if (overlayRow && j >= left && j < right)
                o = overlayRow + static_cast<std::size_t>(j - left) * bytes;
            if (o && transparent && std::memcmp(o, key, static_cast<std::size_t>(bytes)) == 0)
                o = nullptr;
            if (!o) {
                std::memmove(d, b, static_cast<std::size_t>(bytes));
                continue;
            }
            for (int c = 0; c < bytes; ++c)
                d[c] = static_cast<BYTE>(((100 - opacity) * b[c] + opacity * o[c]) / 100);
        }
    }
    return 1;
}
