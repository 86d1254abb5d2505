/*
 * Prepares decoded pixels for use: wraps packed bitmaps, scales pages, applies a gamma curve,
 * changes the bit depth and picks the best pixel format a receiver offers. The functions are
 * independent of each other and keep nothing between calls. ApplyGammaToDIB changes the bitmap it
 * is given, while ConvertDIBToBitCount returns a bitmap that may be the source itself.
 * ChoosePixelFormat filters the offered formats through Reachable and ranks them by
 * ConversionCost. LineTo24 works on a single raw row.
 */
#include "imageio/DecodeHelpers.h"

#include "imaging/CDIB.h"
#include "imaging/CDIBFactory.h"
#include "imaging/ConvertDIBPixelFormat.h"
#include "imaging/ImageScaling.h"
#include "imaging/ReduceDIBColors.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <memory>

CDIBPtr DIBFromPackedDIB(HGLOBAL block)
{
    if (block == nullptr)
        return {};
    CDIBFactoryRef factory = CDIBFactory::Acquire();
    // The block is freed here when no factory can be had, so the caller must not free it after
    // this failure.
    if (!factory) {
        GlobalFree(block);
        return {};
    }
    return factory->GetDIBFromPackedDIB(block);
}

CDIBPtr ShrinkDecodedPage(const CDIBPtr& page, SIZE size, int method)
{
    if (!page.IsValid())
        return {};
    CDIBPtr source = page;
    // For the averaging methods, formats with 16-bit channels or a fourth channel are first
    // brought to 8-bit grey or 24-bit colour. Other formats, and other methods, go to the scaler
    // unchanged.
    if (method == RESIZE_AREA_AVERAGE || method == RESIZE_AREA_AVERAGE_SHARPEN) {
        const int format = page->GetPixelFormat();
        const int reduced = format == PF_GREY16 ? PF_GREY8 : (format == PF_RGB32 || format == PF_RGB64) ? PF_RGB24 : 0;
        if (reduced != 0)
            source = ConvertDIBPixelFormat(page, reduced, nullptr, nullptr, nullptr, 0);
    }
    return ResizeDIB(source, size, method, nullptr, nullptr);
}

bool ApplyGammaToDIB(const CDIBPtr& dib, double gamma)
{
    if (!dib.IsValid() || !dib->IsContiguous())
        return false;
    auto curve = std::make_unique<GammaCurve>();
    curve->SetGamma(gamma);
    const int bits = dib->GetBitCount();
    // Up to 8 bits the pixels are palette indexes, so mapping the colour table changes the whole
    // image and the pixels stay as they are.
    if (bits <= 8) {
        curve->MapTable(dib->GetPalette(), dib->GetNumColors());
        return true;
    }
    // Counts the pixel bytes without the row's padding: 5 pixels of 24 bits are 15 bytes, although
    // a DIB row takes 16.
    const std::size_t rowBytes = static_cast<std::size_t>(dib->GetWidth()) * static_cast<std::size_t>(bits / 8);
    for (int row = 0; row < dib->GetHeight(); ++row) {
        BYTE* line = dib->GetScanLine(row);
        switch (bits) {
        case 24: curve->Map8(line, rowBytes); break;
        case 32:
            // Goes pixel by pixel so that the fourth byte, which is no colour, keeps its value.
            for (int x = 0; x < dib->GetWidth(); ++x)
                curve->Map8(line + 4 * static_cast<std::size_t>(x), 3);
            break;
        case 16:
            // Colour in 16 bits packs several channels into one word, which a curve for whole
            // samples cannot map. The call fails on the first row, before anything is changed.
            if (dib->GetHeader()->biCompression != BI_GREY16)
                return false;
            [[fallthrough]];
        case 64: {
            std::uint16_t sample;
            for (std::size_t i = 0; i + 2 <= rowBytes; i += 2) {
                // memcpy reads and writes the sample without relying on the byte row's alignment.
                std::memcpy(&sample, line + i, 2);
                curve->Map16(&sample, 1);
                std::memcpy(line + i, &sample, 2);
            }
            break;
        }
        default: return false;
        }
    }
    return true;
}

CDIBPtr ConvertDIBToBitCount(const CDIBPtr& source, int paletteMode, int bits, int colorLimit, bool grey)
{
    if (!source.IsValid())
        return {};
    static constexpr ReduceDither kDither[] = {ReduceNoDither, ReduceOrderedDither, ReduceErrorDiffusion,
                                               ReduceMedianCut};
    // Values outside the table are pulled to its ends: -1 means no dithering, 7 means median cut.
    const ReduceDither dither = kDither[std::clamp(paletteMode, 0, 3)];
    switch (bits) {
    case 8:
        if (grey)
            return ConvertDIBPixelFormat(source, PF_GREY8, nullptr, nullptr, nullptr, 0);
        // An image of 8 bits or less comes back as the same bitmap, so colorLimit has no effect on
        // it.
        if (source->GetBitCount() <= 8)
            return source;
        return ReduceDIBColors(ConvertDIBTo24Or48(source, nullptr, nullptr), dither, 8, colorLimit, nullptr);
    case 16: return ReduceDIBColors(ConvertDIBTo24Or48(source, nullptr, nullptr), dither, 16, 0, nullptr);
    case 24: return ConvertDIBPixelFormat(source, PF_RGB24, nullptr, nullptr, nullptr, 0);
    // The last argument matches the colours the depth can hold, 16 here and 2 for one bit.
    // paletteMode and colorLimit play no part in these two cases.
    case 4: return ConvertDIBPixelFormat(source, grey ? PF_GREY4 : PF_PALETTE4, nullptr, nullptr, nullptr, 16);
    case 1: return ConvertDIBPixelFormat(source, grey ? PF_GREY1 : PF_PALETTE1, nullptr, nullptr, nullptr, 2);
    default: return {};
    }
}

namespace {

bool IsGreyFormat(int format)
{
    return format == PF_GREY1 || format == PF_GREY4 || format == PF_GREY8 || format == PF_GREY16;
}

/// Bits of information per pixel, counting a palette's index bits.
int Capacity(int format)
{
    switch (format) {
    case PF_GREY1:
    case PF_PALETTE1: return 1;
    case PF_GREY4:
    case PF_PALETTE4: return 4;
    case PF_GREY8:
    case PF_PALETTE8: return 8;
    case PF_RGB555: return 15;
    case PF_GREY16: return 16;
    case PF_RGB24:
    // The fourth byte carries no colour, so 32-bit pixels count the same as 24-bit ones.
    case PF_RGB32: return 24;
    case PF_RGB64: return 48;
    default: return 0;
    }
}

bool Reachable(int source, int target)
{
    // Comes before the lists so that a format missing from them, such as PF_RGB32, can still be
    // kept as it is.
    if (source == target)
        return true;
    static constexpr int kTargets[] = {PF_RGB555, PF_RGB24,    PF_RGB64,    PF_GREY1,   PF_GREY4,
                                       PF_GREY8,  PF_PALETTE1, PF_PALETTE4, PF_PALETTE8};
    static constexpr int kSources[] = {PF_RGB555,   PF_RGB24,    PF_GREY1,    PF_GREY4, PF_GREY8,
                                       PF_PALETTE1, PF_PALETTE4, PF_PALETTE8, PF_RGB64, PF_GREY16};
    const bool sourceOk = std::find(std::begin(kSources), std::end(kSources), source) != std::end(kSources);
    // 16-bit grey is offered only to sources with 16-bit channels.
    const bool targetOk = std::find(std::begin(kTargets), std::end(kTargets), target) != std::end(kTargets) ||
                          ((source == PF_RGB64 || source == PF_GREY16) && target == PF_GREY16);
    return sourceOk && targetOk;
}

int ConversionCost(int source, int target)
{
    if (source == target)
        return 0;
    const int from = Capacity(source);
    const int to = Capacity(target);
    const bool loses = to < from || (!IsGreyFormat(source) && IsGreyFormat(target));
    // Losing depth or colour costs about 1000, so a lossless choice wins whenever there is one.
    // 24-bit colour to 8-bit grey costs 1016, 8-bit grey to 24-bit colour 1 + 16 + 1 = 18. Even a
    // 1-bit palette to 8-bit grey, at 993, stays far above the lossless costs, which end below 50.
    if (loses)
        return 1000 + (from - to);
    return 1 + (to - from) + (IsGreyFormat(source) != IsGreyFormat(target) ? 1 : 0);
}

} // namespace

int ChoosePixelFormat(int source, const std::uint32_t* formats, int count)
{
    int best = -1;
    int bestCost = 0;
    // Walks backwards with a strict comparison, so of equal costs the later entry in the list
    // wins. For a 24-bit source, 8-bit grey and 8-bit palette both cost 1016. The result is -1
    // when the list is empty or nothing in it can be reached.
    for (int i = count - 1; i >= 0; --i) {
        const int candidate = static_cast<int>(formats[i]);
        if (!Reachable(source, candidate))
            continue;
        const int cost = ConversionCost(source, candidate);
        if (best < 0 || cost < bestCost) {
            best = candidate;
            bestCost = cost;
        }
    }
    return best;
}

// The target needs 3 bytes per pixel, written as blue, green, red without row padding. colors is
// read only for 1, 4 and 8 bits and must then cover each index that occurs in the row.
void LineTo24(const BYTE* source, int bits, int count, const RGBQUAD* colors, BYTE* target)
{
    for (int x = 0; x < count; ++x) {
        BYTE* out = target + 3 * static_cast<std::size_t>(x);
        switch (bits) {
        case 1:
        case 4:
        case 8: {
            const int perByte = 8 / bits;
            // The leftmost pixel sits in the highest bits. With 4 bits, pixel 0 is shifted by 4
            // and pixel 1 by 0; with 1 bit, pixel 10 is in byte 1, shifted by 5.
            const int shift = (perByte - 1 - x % perByte) * bits;
            const int index = (source[x / perByte] >> shift) & ((1 << bits) - 1);
            out[0] = colors[index].rgbBlue;
            out[1] = colors[index].rgbGreen;
            out[2] = colors[index].rgbRed;
            break;
        }
        case 16: {
            const unsigned value = source[2 * x] | (source[2 * x + 1] << 8);
            // Scales 5 bits to 8, where adding 15 rounds to the nearest value: 31 gives 255, and
            // 16 gives 4095 / 31 = 132.
            out[0] = static_cast<BYTE>(((value & 0x1F) * 255 + 15) / 31);
            out[1] = static_cast<BYTE>((((value >> 5) & 0x1F) * 255 + 15) / 31);
            out[2] = static_cast<BYTE>((((value >> 10) & 0x1F) * 255 + 15) / 31);
            break;
        }
        case 24: std::memcpy(out, source + 3 * static_cast<std::size_t>(x), 3); break;
        case 32: std::memcpy(out, source + 4 * static_cast<std::size_t>(x), 3); break;
        case 64: // red, green, blue words: the high byte of each
            out[0] = source[8 * static_cast<std::size_t>(x) + 5];
            out[1] = source[8 * static_cast<std::size_t>(x) + 3];
            out[2] = source[8 * static_cast<std::size_t>(x) + 1];
            break;
        // An unknown depth gives black pixels, so the target is filled in any case.
        default: std::memset(out, 0, 3); break;
        }
    }
}
