/*
 * Blends a layer into a base picture row by row, writing straight into the base's pixels.
 * BlendLayerDIBs checks that the pictures and masks fit together, cuts the layer's rectangle down
 * to the part that overlaps the base and the clip, and then picks a route. Plain normal-mode cases
 * go to fast row routines; everything else runs through a general loop that works out an amount
 * per pixel and calls the blend-mode functions. All checks come before the first write. Threads
 * share the work by whole rows, so no two of them write the same row.
 */
#include "imaging/BlendLayerDIBs.h"

#include "imaging/BlendModes.h"
#include "imaging/CDIB.h"
#include "imaging/ImagingMath.h"

#include <omp.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <initializer_list>

namespace {

using orquil::imaging::LoadWord;
using orquil::imaging::StoreWord;

// Below this many bytes the threads would cost more than they save.
constexpr std::size_t kParallelBytes = 1u << 18;

// The overlap of both pictures in base coordinates. Rows are storage rows with row 0 at the bottom
// of the picture, which is why callers' top-down values are flipped before they are stored here.
struct Span {
    int left = 0;
    int right = 0;          // exclusive
    int bottom = 0;         // first storage row
    int top = 0;            // storage row after the last
    int layerRowOffset = 0; // layer storage row = base storage row - offset
    bool Empty() const { return left >= right || bottom >= top; }
};

// Brings the pixel's four words into a WORD array, the form BlendPixelByMode16 works on;
// StorePixel64 is the way back.
void LoadPixel64(const BYTE* p, WORD* w)
{
    for (int c = 0; c < 4; ++c)
        w[c] = LoadWord(p + 2 * c);
}

void StorePixel64(BYTE* p, const WORD* w)
{
    for (int c = 0; c < 4; ++c)
        StoreWord(p + 2 * c, w[c]);
}

// The range follows the mask's depth: 0..65535 for 16 bits, otherwise 0..255. Callers must scale
// the result to match.
int MaskValue(const CDIB* mask, int x, int row)
{
    const BYTE* line = mask->GetScanLine(row);
    return mask->GetBitCount() == 16 ? LoadWord(line + 2 * x) : line[x];
}

// 0 marks a depth that cannot be copied as whole bytes here, such as 1 or 4 bits; CopyLayerRows
// then refuses.
int BytesPerPixel(int bits)
{
    switch (bits) {
    case 8: return 1;
    case 16: return 2;
    case 24: return 3;
    case 64: return 8;
    default: return 0;
    }
}

// Copies the overlap unchanged. On false nothing has been written, so the caller can go on to the
// per-pixel loop. x0 is the layer's left edge in the base: with x0 = -5 and span.left = 0, copying
// starts at layer column 5.
bool CopyLayerRows(const CDIB& layer, const CDIB& base, const Span& span, int x0)
{
    const int n = BytesPerPixel(base.GetBitCount());
    if (n == 0)
        return false;
    const std::size_t bytes = static_cast<std::size_t>(span.right - span.left) * n;
    // A large copy is shared out: one thread does not reach the memory's bandwidth.
#pragma omp parallel for schedule(static) if (bytes * static_cast<std::size_t>(span.top - span.bottom) > kParallelBytes)
    for (int y = span.bottom; y < span.top; ++y)
        std::memcpy(base.GetScanLine(y) + static_cast<std::size_t>(span.left) * n,
                    layer.GetScanLine(y - span.layerRowOffset) + static_cast<std::size_t>(span.left - x0) * n, bytes);
    return true;
}

// Mode 0 on 24 bits with one amount for every pixel (no masks): each byte mixed alone, which the
// compiler turns into wide arithmetic. Amounts above 254 copy, as BlendPixelNormal does.
void BlendRows24(const CDIB& layer, const CDIB& base, const Span& span, int x0, int amount)
{
    const std::size_t bytes = static_cast<std::size_t>(span.right - span.left) * 3;
#pragma omp parallel for schedule(static) if (bytes * static_cast<std::size_t>(span.top - span.bottom) > kParallelBytes)
    for (int y = span.bottom; y < span.top; ++y) {
        BYTE* b = base.GetScanLine(y) + static_cast<std::size_t>(span.left) * 3;
        const BYTE* l = layer.GetScanLine(y - span.layerRowOffset) + static_cast<std::size_t>(span.left - x0) * 3;
        // The shift below divides by 256, so amount 255 between base 0 and layer 255 would give
        // 65025 >> 8 = 254. Copying reaches the layer's value exactly.
        if (amount > 254) {
            std::memcpy(b, l, bytes);
            continue;
        }
#pragma omp simd
        // With amount 128, base 100 and layer 200 this adds 12800 >> 8 = 50 and gives 150.
        for (std::size_t i = 0; i < bytes; ++i)
            b[i] = static_cast<BYTE>(b[i] + ((amount * (l[i] - b[i])) >> 8));
    }
}

// Mode 0 on 24 bits through an 8-bit layer mask, mixed as BlendPixelNormal does; the amount of
// each mask value is worked out once.
void BlendRows24Masked(const CDIB& layer, const CDIB& layerMask, const CDIB& base, const Span& span, int x0, int e)
{
    // Combines mask value and opacity e, both 0..255. Mask 128 with e 128 gives 16384 / 255 = 64;
    // with e 255 each entry equals its index.
    int amounts[256];
    for (int w = 0; w < 256; ++w)
        amounts[w] = w * e / 255;
    const std::size_t bytes = static_cast<std::size_t>(span.right - span.left) * 3;
#pragma omp parallel for schedule(static) if (bytes * static_cast<std::size_t>(span.top - span.bottom) > kParallelBytes)
    for (int y = span.bottom; y < span.top; ++y) {
        const int layerRow = y - span.layerRowOffset;
        BYTE* b = base.GetScanLine(y);
        const BYTE* l = layer.GetScanLine(layerRow);
        const BYTE* m = layerMask.GetScanLine(layerRow);
        for (int x = span.left; x < span.right; ++x) {
            const int lx = x - x0;
            const int amount = amounts[m[lx]];
            if (amount == 0)
                continue;
            BYTE* bp = b + 3 * static_cast<std::size_t>(x);
            const BYTE* lp = l + 3 * static_cast<std::size_t>(lx);
            if (amount > 254) {
                bp[0] = lp[0];
                bp[1] = lp[1];
                bp[2] = lp[2];
            } else {
                for (int c = 0; c < 3; ++c)
                    bp[c] = static_cast<BYTE>(bp[c] + ((amount * (lp[c] - bp[c])) >> 8));
            }
        }
    }
}

// Handles normal mode at full opacity with a layer mask alone, so the mask value is the mixing
// amount without further scaling. Depths 1 and 4 return false before any write and are left to the
// general loop.
bool BlendLayerThroughMask(const CDIB& layer, const CDIB& layerMask, const CDIB& base, const Span& span, int x0)
{
    const int bits = base.GetBitCount();
    if (bits != 24 && bits != 8 && bits != 64 && bits != 16)
        return false;
    // Opacity 255 makes the amount table the identity, so the mask values are used as they are.
    if (bits == 24 && layerMask.GetBitCount() == 8) {
        BlendRows24Masked(layer, layerMask, base, span, x0, 255);
        return true;
    }
#pragma omp parallel for schedule(static)
    for (int y = span.bottom; y < span.top; ++y) {
        BYTE* b = base.GetScanLine(y);
        const int layerRow = y - span.layerRowOffset;
        const BYTE* l = layer.GetScanLine(layerRow);
        for (int x = span.left; x < span.right; ++x) {
            const int lx = x - x0;
            const int w = MaskValue(&layerMask, lx, layerRow);
            if (w == 0)
                continue;
            switch (bits) {
            case 24: {
                BYTE* bp = b + 3 * x;
                const BYTE* lp = l + 3 * lx;
                if (w == 255)
                    std::memcpy(bp, lp, 3);
                else
                    for (int c = 0; c < 3; ++c)
                        bp[c] = static_cast<BYTE>(bp[c] + ((w * (lp[c] - bp[c])) >> 8));
                break;
            }
            // The stored bytes are mixed directly as grey levels; no palette is consulted.
            case 8: b[x] = static_cast<BYTE>(b[x] + ((w * (l[lx] - b[x])) >> 8)); break;
            case 64: {
                BYTE* bp = b + 8 * static_cast<std::size_t>(x);
                const BYTE* lp = l + 8 * static_cast<std::size_t>(lx);
                // A full mask copies the whole pixel with its fourth word. Below that three words
                // are mixed and the base keeps its own fourth word.
                if (w == 65535) {
                    std::memcpy(bp, lp, 8);
                    break;
                }
                for (int c = 0; c < 3; ++c) {
                    // The product needs 64 bits: 65534 * 65535 is about 4.29 billion, beyond a
                    // 32-bit int.
                    const int bv = LoadWord(bp + 2 * c);
                    StoreWord(
                        bp + 2 * c,
                        static_cast<WORD>(bv + ((static_cast<std::int64_t>(w) * (LoadWord(lp + 2 * c) - bv)) >> 16)));
                }
                break;
            }
            // 16-bit grey, one word per pixel, mixed like a single channel of the 64-bit case.
            default: {
                const int bv = LoadWord(b + 2 * x);
                StoreWord(b + 2 * x,
                          static_cast<WORD>(bv + ((static_cast<std::int64_t>(w) * (LoadWord(l + 2 * lx) - bv)) >> 16)));
            }
            }
        }
    }
    return true;
}

// Rounds to the nearest integer after narrowing to float. In the default rounding mode ties go to
// the even neighbour: 2.5 gives 2 and 3.5 gives 4.
int RoundSingle(double v)
{
    return static_cast<int>(std::nearbyint(static_cast<float>(v)));
}

} // namespace

int BlendLayerDIBs(const CDIBPtr& base, const CDIBPtr& baseMask, const CDIBPtr& layer, const CDIBPtr& layerMask,
                   const LayerBlendParams* params, ImagingProgress, void*)
{
    if (!base.IsValid() || !layer.IsValid() || !params || base->GetBitCount() != layer->GetBitCount())
        return 0;
    // The result is kept as a pointer, null when there is no mask, so bm and lm also serve as the
    // tests for whether a mask exists.
    const CDIB* bm = baseMask.IsValid();
    const CDIB* lm = layerMask.IsValid();
    for (const CDIB* mask : std::initializer_list<const CDIB*>{bm, lm})
        if (mask && ((mask->GetBitCount() != 8 && mask->GetBitCount() != 16) ||
                     mask->Is16BitPerChannel() != base->Is16BitPerChannel()))
            return 0;
    if (bm && lm && bm->GetBitCount() != lm->GetBitCount())
        return 0;
    // A mask is read with the same column and row as its own picture, so a size mismatch would
    // index outside it.
    if ((bm && (bm->GetWidth() != base->GetWidth() || bm->GetHeight() != base->GetHeight())) ||
        (lm && (lm->GetWidth() != layer->GetWidth() || lm->GetHeight() != layer->GetHeight())))
        return 0;
    // Every row is read through GetScanLine; a buffer without pixels cannot take part.
    for (const CDIB* dib : std::initializer_list<const CDIB*>{base.Get(), layer.Get(), bm, lm})
        if (dib && !dib->GetScanLine(0) && dib->GetHeight() > 0)
            return 0;

    // The references are const, yet GetScanLine still returns writable rows; the base's pixels are
    // changed through b.
    const CDIB& b = *base.Get();
    const CDIB& l = *layer.Get();
    const int bits = b.GetBitCount();
    const bool wide = bits == 16 || bits == 64;
    const int full = wide ? 65535 : 255;
    // Opacity becomes an integer amount on the channel scale, rounded down: 50 percent gives 127
    // of 255 or 32767 of 65535. f is derived from that rounded value, not from the percentage.
    const int e = params->Opacity * full / 100;
    const double f = static_cast<double>(e) / full;
    const int mode = params->Mode;

    const int hb = b.GetHeight();
    // In 64 bits: offsets and clip edges near the ends of the 32-bit range would overflow, and a
    // span that overlaps lies inside both pictures, so its edges fit back into int.
    const long long offsetX = params->X, offsetY = params->Y;
    // Turns the top-down offset into storage rows. With a base of height 100, a layer of height 30
    // and Y = 10, the offset is 60, so base rows 60..89 pair with layer rows 0..29.
    const long long rowOffset = hb - offsetY - l.GetHeight();
    long long left = std::max(offsetX, 0LL);
    long long right = std::min(offsetX + l.GetWidth(), static_cast<long long>(b.GetWidth()));
    long long bottom = std::max(rowOffset, 0LL), top = std::min(hb - offsetY, static_cast<long long>(hb));
    // The clip counts from the top, so its edges swap roles: in a base of height 100, top 20 and
    // bottom 50 become storage rows 50..79.
    if (params->Clip) {
        left = std::max<long long>(left, params->Clip->left);
        right = std::min<long long>(right, params->Clip->right);
        bottom = std::max<long long>(bottom, hb - static_cast<long long>(params->Clip->bottom));
        top = std::min<long long>(top, hb - static_cast<long long>(params->Clip->top));
    }
    // No overlap counts as success, with the base unchanged.
    if (left >= right || bottom >= top)
        return 1;
    Span span;
    span.left = static_cast<int>(left);
    span.right = static_cast<int>(right);
    span.bottom = static_cast<int>(bottom);
    span.top = static_cast<int>(top);
    span.layerRowOffset = static_cast<int>(rowOffset);

    // The copy is last in the condition, so it runs only once the other tests have passed. For 1
    // and 4 bits it returns false and the general loop takes over.
    if (!bm && !lm && mode == BlendNormal && e == full && CopyLayerRows(l, b, span, params->X))
        return 1;
    if (params->Opacity == 100 && mode == BlendNormal && !bm && lm && BlendLayerThroughMask(l, *lm, b, span, params->X))
        return 1;

    // Takes the remaining 24-bit normal blends without a base mask, mainly those below full
    // opacity.
    if (bits == 24 && mode == BlendNormal && !bm && (!lm || lm->GetBitCount() == 8)) {
        if (lm)
            BlendRows24Masked(l, *lm, b, span, params->X, e);
        else
            BlendRows24(l, b, span, params->X, e);
        return 1;
    }

    const int x0 = params->X;
    const int* modeParam = params->ModeParam;
#pragma omp parallel
    {
#pragma omp for schedule(static)
        for (int y = span.bottom; y < span.top; ++y) {
            // Must precede the row's first pixel. The seed depends on the row number and not on
            // the order in which rows are handled.
            SeedDissolveRow(mode, y);
            BYTE* bRow = b.GetScanLine(y);
            const int layerRow = y - span.layerRowOffset;
            const BYTE* lRow = l.GetScanLine(layerRow);
            for (int x = span.left; x < span.right; ++x) {
                const int lx = x - x0;
                // Without masks every pixel counts fully, leaving opacity alone to set the amount.
                int w = full;
                if (bm && lm) {
                    const int bv = MaskValue(bm, x, y);
                    const int lv = MaskValue(lm, lx, layerRow);
                    // Unsigned because 65535 * 65535 overflows int but fits 32 unsigned bits. Two
                    // full masks give 65534 here, 254 in the 24-bit branch and 255 in the 8-bit
                    // grey one.
                    if (bm->GetBitCount() == 16)
                        w = static_cast<int>(static_cast<std::uint32_t>(bv) * static_cast<std::uint32_t>(lv) / 65536u);
                    else if (bits == 8)
                        w = RoundSingle(lv * (bv / 255.0));
                    else
                        w = bv * lv / 256;
                } else if (bm) {
                    w = MaskValue(bm, x, y);
                } else if (lm) {
                    w = MaskValue(lm, lx, layerRow);
                }
                switch (bits) {
                case 24: {
                    const int amount = w * e / 255;
                    // Leaves the switch before BlendPixelByMode, so in dissolve mode such a pixel
                    // draws no random number.
                    if (amount == 0)
                        break;
                    if (mode == BlendNormal)
                        BlendPixelNormal(bRow + 3 * x, lRow + 3 * lx, amount);
                    else
                        BlendPixelByMode(bRow + 3 * x, lRow + 3 * lx, amount, mode, modeParam);
                    break;
                }
                case 8: {
                    const int amount = RoundSingle(w * f);
                    if (amount == 0)
                        break;
                    // The grey value is spread over three equal channels to suit the colour
                    // routine, and one is taken back. With no mode parameter passed, the
                    // overlay/screen mix resolves to the layer's value.
                    BYTE bp[3] = {bRow[x], bRow[x], bRow[x]};
                    const BYTE lp[3] = {lRow[lx], lRow[lx], lRow[lx]};
                    BlendPixelByMode(bp, lp, amount, mode, nullptr);
                    bRow[x] = bp[0];
                    break;
                }
                case 16: {
                    const int amount = RoundSingle(w * f);
                    if (amount == 0)
                        break;
                    const WORD bv = LoadWord(bRow + 2 * x);
                    const WORD lv = LoadWord(lRow + 2 * lx);
                    WORD bp[4] = {bv, bv, bv, bv};
                    const WORD lp[4] = {lv, lv, lv, lv};
                    BlendPixelByMode16(bp, lp, amount, mode);
                    StoreWord(bRow + 2 * x, bp[2]);
                    break;
                }
                case 64: {
                    // Widened before multiplying, since two 16-bit amounts can exceed int.
                    const int amount = static_cast<int>(static_cast<std::int64_t>(w) * e / 65535);
                    if (amount == 0)
                        break;
                    WORD bp[4];
                    WORD lp[4];
                    LoadPixel64(bRow + 8 * static_cast<std::size_t>(x), bp);
                    LoadPixel64(lRow + 8 * static_cast<std::size_t>(lx), lp);
                    BlendPixelByMode16(bp, lp, amount, mode);
                    StorePixel64(bRow + 8 * static_cast<std::size_t>(x), bp);
                    break;
                }
                // Bits cannot be mixed: a nonzero mask value copies the layer's bit, and mode and
                // opacity play no part. The leftmost pixel is the highest bit, so x = 10 is mask
                // 0x20 in byte 1.
                case 1:
                    if (w != 0) {
                        const int bit = (lRow[lx >> 3] >> (7 - (lx & 7))) & 1;
                        const BYTE m = static_cast<BYTE>(0x80 >> (x & 7));
                        bRow[x >> 3] = static_cast<BYTE>(bit ? (bRow[x >> 3] | m) : (bRow[x >> 3] & ~m));
                    }
                    break;
                // Two pixels share a byte, the even column in the high half. The other half is
                // kept: x = 5 changes the low half of byte 2. Palette indices are copied as they
                // are.
                case 4:
                    if (w != 0) {
                        const int v = (lRow[lx >> 1] >> ((lx & 1) ? 0 : 4)) & 0x0F;
                        const int shift = (x & 1) ? 0 : 4;
                        bRow[x >> 1] = static_cast<BYTE>((bRow[x >> 1] & ~(0x0F << shift)) | (v << shift));
                    }
                    break;
                default: break;
                }
            }
        }
    }
    return 1;
}
