/*
 * Scales DIBs by box shrinking or through the resampling filter, draws scaled pictures, converts
 * colours to HSL and pastes one DIB into another. CreateScaledDIB allocates a target and hands it
 * to ScaleDIBInto, which compares both axes: growth on both goes to EnlargeWithResample, growth on
 * neither to a box shrink, and a mixed case through an intermediate picture. The shrink functions
 * end in RunShrink with a mode and an output depth. An enlargement may replace the target buffer,
 * so callers must read the destination pointer again after the call.
 */
#include "imaging/FastScaling.h"

#include "imaging/CDIB.h"
#include "imaging/CDIBFactory.h"
#include "imaging/CResample.h"
#include "imaging/ConvertDIBPixelFormat.h"
#include "imaging/ImageScaling.h"
#include "imaging/ImagingMath.h"
#include "imaging/develop/scaling/ScalingSource.h"
#include "imaging/develop/scaling/ZoomedDrawing.h"
#include "platform/gdi/CDC.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <memory>
#include <new>

namespace {

using namespace orquil::scaling;

int RunShrink(const CDIBPtr& source, CDIBPtr& destination, int keepOrientation, BoxMode mode, int outBits)
{
    // The rows go to ShrinkBox as bare pointers, so the target's depth has to be checked against
    // the mode here.
    if (!source.IsValid() || !destination.IsValid() || destination->GetBitCount() != outBits)
        return 0;
    const SourceImage s = FromDIB(*source.Get());
    // One missing row rejects the whole source before anything is written.
    if (s.width == 0 || s.height == 0 || std::find(s.rows.begin(), s.rows.end(), nullptr) != s.rows.end())
        return 0;
    CDIB& d = *destination.Get();
    std::vector<BYTE*> rows;
    for (int y = 0; y < d.GetHeight(); ++y)
        rows.push_back(d.GetScanLine(y));
    return ShrinkBox(s, mode, 0, 0, s.width, s.height, keepOrientation, d.GetWidth(), d.GetHeight(), rows) ? 1 : 0;
}

// Nearest enlargement for sources too small for the kernel filter, which would hand them back here.
int EnlargeByReplication(const CDIBPtr& source, CDIBPtr& destination)
{
    const SourceImage s = FromDIB(*source.Get());
    CDIB& d = *destination.Get();
    if (d.GetBitCount() != 24 || s.width == 0 || s.height == 0)
        return 0;
    for (int y = 0; y < d.GetHeight(); ++y) {
        BYTE* out = d.GetScanLine(y);
        // Rounds down, so the index stays below s.height: 2 rows onto 5 give 0, 0, 0, 1, 1. The
        // product is formed in 64 bits to keep large sizes from overflowing.
        const int sy = static_cast<int>(static_cast<long long>(y) * s.height / d.GetHeight());
        for (int x = 0; x < d.GetWidth(); ++x) {
            int v[3];
            FetchBGR(s, static_cast<int>(static_cast<long long>(x) * s.width / d.GetWidth()), sy, v);
            out[3 * x] = static_cast<BYTE>(v[0]);
            out[3 * x + 1] = static_cast<BYTE>(v[1]);
            out[3 * x + 2] = static_cast<BYTE>(v[2]);
        }
    }
    return 1;
}

} // namespace

// Spreads source pixels over destination pixels with an error accumulator instead of fractions.
// For a shrink of 5 onto 2 the accumulator runs 2, 4, then 6, which exceeds 5 and opens the second
// run at 1, then 3, 5. The next step ends the loop and leaves a 1 in the extra last entry: 2, 3,
// 1. Sum only the first two.
std::vector<int> BuildRunTable(int sourceLength, int destinationLength)
{
    const int d = std::max(destinationLength, 1);
    std::vector<int> runs(static_cast<std::size_t>(d) + 1, 0);
    long long a = 0;
    int i = 0;
    while (i < d) {
        a += d;
        if (a > sourceLength) {
            ++i;
            runs[static_cast<std::size_t>(i)] = 0;
            a -= sourceLength;
        }
        ++runs[static_cast<std::size_t>(i)];
    }
    return runs;
}

// Both axes must really shrink; with one side unchanged the caller falls through to 24 bits.
bool CanShrinkAsGrey8(const CDIBPtr& source, SIZE size)
{
    return source.IsValid() && source->GetPixelFormat() == PF_GREY8 && size.cx < source->GetWidth() &&
           size.cy < source->GetHeight();
}

int CreateScaledDIB(const CDIBPtr& source, CDIBPtr& destination, SIZE size, int force24)
{
    // Cleared before source is looked at, so passing one variable for both arguments empties the
    // source and the call returns 0.
    destination = CDIBPtr();
    const CDIBFactoryRef factory = CDIBFactory::Acquire();
    if (!source.IsValid() || !factory || size.cx <= 0 || size.cy <= 0)
        return 0;
    if (!force24 && CanShrinkAsGrey8(source, size)) {
        destination = factory->GetDIB(size.cx, size.cy, 8);
        if (!destination)
            return 0;
        return ShrinkGrey8(source, destination, 1);
    }
    destination = factory->GetDIB(size.cx, size.cy, 24);
    if (!destination)
        return 0;
    if (!ScaleDIBInto(source, destination, 1)) {
        destination = CDIBPtr();
        return 0;
    }
    return 1;
}

int ScaleDIBInto(const CDIBPtr& source, CDIBPtr& destination, int keepOrientation)
{
    if (!source.IsValid() || !destination.IsValid())
        return 0;
    const int w = source->GetWidth(), h = source->GetHeight();
    const int W = destination->GetWidth(), H = destination->GetHeight();
    auto shrink = [&](const CDIBPtr& from) {
        return from->GetPixelFormat() == PF_RGB64 ? Shrink64To24(from, destination, keepOrientation)
                                                  : ShrinkDIBTo24(from, destination, keepOrientation);
    };
    // Equal sizes count as a shrink, so a copy at the same size also takes the box path.
    if (W > w && H > h)
        return EnlargeWithResample(source, destination);
    if (W <= w && H <= h)
        return shrink(source);
    // One axis grows and the other does not. For 200 x 100 to 100 x 300 the intermediate is 200 x
    // 300, and the shrink then only has to halve the width.
    const CDIBFactoryRef factory = CDIBFactory::Acquire();
    if (!factory)
        return 0;
    // Enlarge the growing direction first, then shrink the other.
    // 16 bits a channel stay so until the shrink, which then reads them through Shrink64To24.
    CDIBPtr intermediate = factory->GetDIB(W > w ? W : w, H > h ? H : h, source->GetBitCount() == 64 ? 64 : 24);
    if (!intermediate || !EnlargeWithResample(source, intermediate))
        return 0;
    // The enlargement may have put another buffer into intermediate, so shrink picks its reader
    // from the format found there now.
    return shrink(intermediate);
}

int EnlargeWithResample(const CDIBPtr& source, CDIBPtr& destination)
{
    if (!source.IsValid() || !destination.IsValid())
        return 0;
    if (source->GetWidth() < 3 || source->GetHeight() < 3)
        return EnlargeByReplication(source, destination);
    // Through ResampleDIB, which widens palette pictures instead of quantising the result again.
    CDIBPtr result = ResampleDIB(source, destination->GetSize(), 5);
    if (!result)
        return 0;
    // destination is assigned the filter's picture here, so row pointers taken from the old buffer
    // must not be used afterwards. A target that is not 24-bit accepts the result at whatever
    // depth it has.
    if (result->GetBitCount() == destination->GetBitCount() || destination->GetBitCount() != 24) {
        destination = result;
        return 1;
    }
    // The destination's depth was asked for: convert the filter's output into it.
    return ShrinkDIBTo24(result, destination, 1);
}

int ShrinkDIBTo24(const CDIBPtr& source, CDIBPtr& destination, int keepOrientation)
{
    return RunShrink(source, destination, keepOrientation, BoxMode::Colour24, 24);
}

int ShrinkGrey8(const CDIBPtr& source, CDIBPtr& destination, int keepOrientation)
{
    return RunShrink(source, destination, keepOrientation, BoxMode::Grey8, 8);
}

int Shrink64To24(const CDIBPtr& source, CDIBPtr& destination, int keepOrientation)
{
    // RunShrink checks only the output depth, so the source's depth is tested here.
    if (!source.IsValid() || source->GetBitCount() != 64)
        return 0;
    return RunShrink(source, destination, keepOrientation, BoxMode::Rgb64, 24);
}

namespace {

// The header's colour table widened to the 256 entries the drawing workers read.
std::vector<RGBQUAD> FullPalette(const BITMAPINFOHEADER* header, const RGBQUAD* palette)
{
    // Entries past the picture's own colours stay black, so a stray pixel index still reads inside
    // the table.
    std::vector<RGBQUAD> full(256, RGBQUAD{0, 0, 0, 0});
    if (!header || header->biBitCount > 8)
        return full;
    // Without a separate palette the colours are read from directly behind the header, biSize
    // bytes on, as in a packed DIB.
    const RGBQUAD* table =
        palette ? palette : reinterpret_cast<const RGBQUAD*>(reinterpret_cast<const BYTE*>(header) + header->biSize);
    const int count = std::min(GetNumColorsOfHeader(header), 256);
    std::copy(table, table + count, full.begin());
    return full;
}

} // namespace

int RenderShrunkDIB(CDC* dc, int x, int y, int width, int height, const BITMAPINFOHEADER* header, const BYTE* bits,
                    const RGBQUAD* palette, int sourceX, int sourceY, int sourceWidth, int sourceHeight, int topDown,
                    int shadowLimit, int highlightLimit)
{
    if (!dc || !header)
        return 0;
    const std::vector<RGBQUAD> full = FullPalette(header, palette);
    return DrawShrunk(dc, x, y, width, height, header, bits, full.data(), sourceX, sourceY, sourceWidth, sourceHeight,
                      topDown, 0, 0, shadowLimit, highlightLimit, nullptr, nullptr, 0, nullptr);
}

int RenderEnlargedDIB(CDC* dc, int x, int y, int width, int height, const BITMAPINFOHEADER* header, const BYTE* bits,
                      const RGBQUAD* palette, int sourceX, int sourceY, int sourceWidth, int sourceHeight, int topDown)
{
    if (!dc || !header)
        return 0;
    const std::vector<RGBQUAD> full = FullPalette(header, palette);
    return DrawEnlargedSmooth(dc, x, y, width, height, header, bits, full.data(), sourceX, sourceY, sourceWidth,
                              sourceHeight, topDown, nullptr, nullptr);
}

// Hands out a pointer into the palette, the row or scratch instead of copying, so it lasts only as
// long as that memory, and the next call with the same scratch overwrites it. When the palette or
// scratch a depth needs is null, out keeps its old value. Palette entries work as three bytes
// because RGBQUAD stores blue, green and red in that order.
void FetchPixelBGR(int bitCount, const RGBQUAD* palette, const BYTE* bits, int x, int y, int stride, const BYTE** out,
                   BYTE* scratch)
{
    if (!bits || !out)
        return;
    const BYTE* row = bits + static_cast<std::ptrdiff_t>(y) * stride;
    switch (bitCount) {
    case 1:
        // The leftmost pixel is the highest bit: x = 10 is in byte 1, shifted down by 5.
        if (palette)
            *out = &palette[(row[x >> 3] >> (7 - (x & 7))) & 1].rgbBlue;
        break;
    case 4:
        if (palette)
            *out = &palette[(x & 1) ? (row[x >> 1] & 15) : (row[x >> 1] >> 4)].rgbBlue;
        break;
    case 8:
        if (palette)
            *out = &palette[row[x]].rgbBlue;
        break;
    case 15:
    case 16: {
        if (!scratch)
            break;
        const unsigned v = row[2 * x] | (row[2 * x + 1] << 8);
        // Five bits land at the top of the byte and the low three stay 0, so full intensity
        // becomes 248. Bit 15 is ignored.
        scratch[0] = static_cast<BYTE>((v & 31) << 3);
        scratch[1] = static_cast<BYTE>((v >> 2) & 0xF8);
        scratch[2] = static_cast<BYTE>((v >> 7) & 0xF8);
        *out = scratch;
        break;
    }
    case 24: *out = row + 3 * x; break;
    default: break;
    }
}

void SampleQuarterBilinear24(const BYTE* row, int stride, BYTE* out, int width, int height, double x, double y,
                             int quarterRowIndex)
{
    if (!row || !out)
        return;
    const int x0 = static_cast<int>(x);
    // The last column is its own right neighbour, as the last row below is its own lower one,
    // which keeps the reads inside the picture.
    const int x1 = x0 >= width - 1 ? x0 : x0 + 1;
    const BYTE* below = static_cast<int>(y) >= height - 1 ? row : row + stride;
    // The fraction is cut down to a quarter: x = 2.8 gives 3.
    const int qx = static_cast<int>(4 * (x - x0));
    const int qy = std::clamp(quarterRowIndex / 4, 0, 3);
    // The four weights always sum to 16, so adding 8 before the shift rounds and the result fits a
    // byte. With qx = 2, qy = 0 and top pixels 10 and 20, the sum 80 + 160 + 8 shifted by 4 gives
    // 15.
    for (int c = 0; c < 3; ++c) {
        const int tl = row[3 * x0 + c], tr = row[3 * x1 + c], bl = below[3 * x0 + c], br = below[3 * x1 + c];
        // The table of quarter weights: every entry is this product over a power of two.
        out[c] =
            static_cast<BYTE>(((4 - qx) * (4 - qy) * tl + qx * (4 - qy) * tr + (4 - qx) * qy * bl + qx * qy * br + 8) >> 4);
    }
}

namespace {
// Full is the largest channel value, so one body serves 8 and 16 bits. For 255, 128, 0 at Full =
// 255, lightness is 0.5, saturation 1 and hue 128 / 255 / 6, about 0.084.
template <int Full> void ToHSL(int red, int green, int blue, float* hue, float* saturation, float* lightness)
{
    const int mx = std::max({red, green, blue}), mn = std::min({red, green, blue});
    const float l = static_cast<float>(mx + mn) / (2.0f * Full);
    *lightness = l;
    if (mx == mn) {
        *hue = -1.0f;
        *saturation = 0.0f;
        return;
    }
    // Neither saturation divisor can be 0 from here on, because the channels differ.
    const float delta = static_cast<float>(mx - mn);
    *saturation = l <= 0.5f ? delta / static_cast<float>(mx + mn) : delta / static_cast<float>(2 * Full - mx - mn);
    float h;
    if (mx == red)
        h = static_cast<float>(green - blue) / delta;
    else if (mx == green)
        h = 2.0f + static_cast<float>(blue - red) / delta;
    else
        h = 4.0f + static_cast<float>(red - green) / delta;
    h /= 6.0f;
    // Red highest with more blue than green gives a negative sixth; a full turn is added: 255, 0,
    // 128 goes from -0.084 to 0.916.
    if (h < 0.0f)
        h += 1.0f;
    *hue = h;
}
} // namespace

void RGBToHSL(int red, int green, int blue, float* hue, float* saturation, float* lightness)
{
    ToHSL<255>(red, green, blue, hue, saturation, lightness);
}

void RGBToHSL16(int red, int green, int blue, float* hue, float* saturation, float* lightness)
{
    ToHSL<65535>(red, green, blue, hue, saturation, lightness);
}

// Only left and top of rect are read; the overlay's own size decides how much is copied and
// nothing is scaled. Palette indices are copied as they stand, so both pictures need the same
// colour table.
void BlitDIB(const CDIBPtr& destination, const CDIBPtr& overlay, const RECT& rect)
{
    // Pixels of another depth would be read past the overlay's rows: PasteDIB converts first.
    if (!destination.IsValid() || !overlay.IsValid() || destination->GetBitCount() != overlay->GetBitCount())
        return;
    const CDIB& d = *destination.Get();
    const CDIB& o = *overlay.Get();
    const int bits = d.GetBitCount();
    const int left = rect.left, top = rect.top;
    if (left >= d.GetWidth() || top >= d.GetHeight() || left + o.GetWidth() < 0 || top + o.GetHeight() < 0)
        return;
    // Columns are clipped once, in destination coordinates; rows are tested one by one in the
    // loop. A 10-wide overlay at left = -3 fills columns 0 to 6 from its own columns 3 to 9.
    const int from = std::max(left, 0), to = std::min(left + o.GetWidth(), d.GetWidth());
    if (to <= from)
        return;
    for (int i = 0; i < o.GetHeight(); ++i) {
        const int destRow = top + i;
        if (destRow < 0 || destRow >= d.GetHeight())
            continue;
        BYTE* out = d.GetScanLine(d.GetHeight() - 1 - destRow);
        const BYTE* in = o.GetScanLine(o.GetHeight() - 1 - i);
        if (!out || !in)
            continue;
        switch (bits) {
        case 1:
            // Bits go one at a time because source and target may start at different places within
            // a byte; the target's other bits must survive.
            for (int c = from; c < to; ++c) {
                const int s = c - left;
                const BYTE mask = static_cast<BYTE>(0x80 >> (c & 7));
                if ((in[s >> 3] >> (7 - (s & 7))) & 1)
                    out[c >> 3] = static_cast<BYTE>(out[c >> 3] | mask);
                else
                    out[c >> 3] = static_cast<BYTE>(out[c >> 3] & ~mask);
            }
            break;
        case 4:
            for (int c = from; c < to; ++c) {
                const int s = c - left;
                const int nibble = (s & 1) ? (in[s >> 1] & 0x0F) : (in[s >> 1] >> 4);
                BYTE& target = out[c >> 1];
                target = (c & 1) ? static_cast<BYTE>((target & 0xF0) | nibble)
                                 : static_cast<BYTE>((target & 0x0F) | (nibble << 4));
            }
            break;
        case 8:
        case 16:
        case 24:
        case 64: {
            const std::size_t bpp = static_cast<std::size_t>(bits / 8);
            std::memcpy(out + static_cast<std::size_t>(from) * bpp, in + static_cast<std::size_t>(from - left) * bpp,
                        static_cast<std::size_t>(to - from) * bpp);
            break;
        }
        default: break;
        }
    }
}

void BlitDIBAt(const CDIBPtr& destination, const CDIBPtr& overlay, std::uint64_t position)
{
    if (!overlay.IsValid())
        return;
    // Going through 32 unsigned bits keeps negative positions: a low half of 0xFFFFFFFF becomes x
    // = -1.
    const auto x = static_cast<std::int32_t>(static_cast<std::uint32_t>(position & 0xFFFFFFFFu));
    const auto y = static_cast<std::int32_t>(static_cast<std::uint32_t>(position >> 32));
    BlitDIB(destination, overlay, RECT{x, y, x + overlay->GetWidth(), y + overlay->GetHeight()});
}

CDIBPtr PasteDIB(const CDIBPtr& base, const CDIBPtr& overlay, const RECT& rect)
{
    const CDIBFactoryRef factory = CDIBFactory::Acquire();
    if (!base.IsValid() || !overlay.IsValid() || !factory)
        return {};
    CDIBPtr laid = overlay;
    if (base->GetPixelFormat() != overlay->GetPixelFormat()) {
        laid = ConvertDIBPixelFormat(overlay, base->GetPixelFormat(), nullptr, nullptr, base->GetPalette(),
                                     base->GetNumColors());
        // BlitDIB would silently copy nothing at unequal depths, and the caller would get an
        // unchanged copy that looks like success.
        if (!laid || laid->GetBitCount() != base->GetBitCount())
            return {};
    }
    CDIBPtr copy = factory->CopyDIB(base);
    if (copy)
        BlitDIB(copy, laid, rect);
    return copy;
}
