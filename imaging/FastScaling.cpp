#include "imaging/FastScaling.h"

#include "imaging/CDIB.h"
#include "imaging/CDIBFactory.h"
#include "imaging/CResample.h"
#include "imaging/ImageScaling.h"
#include "imaging/ImagingMath.h"
#include "platform/gdi/CDC.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <memory>
#include <new>

namespace {

// A source image read through its memory rows (row 0 = bottom).
struct SourceImage {
    int width = 0;
    int height = 0;
    int bits = 0;
    bool grey16 = false;
    const RGBQUAD* palette = nullptr;
    int colors = 0;
    std::vector<const BYTE*> rows;
};

SourceImage FromDIB(const CDIB& dib)
{
    SourceImage s;
    s.width = dib.GetWidth();
    s.height = dib.GetHeight();
    s.bits = dib.GetBitCount();
    s.grey16 = dib.GetPixelFormat() == PF_GREY16;
    s.palette = dib.GetPalette();
    s.colors = dib.GetNumColors();
    for (int y = 0; y < s.height; ++y)
        s.rows.push_back(dib.GetScanLine(y));
    return s;
}

SourceImage FromHeader(const BITMAPINFOHEADER* header, const BYTE* bits, const RGBQUAD* palette)
{
    SourceImage s;
    s.width = std::abs(header->biWidth);
    s.height = std::abs(header->biHeight);
    s.bits = header->biBitCount;
    s.grey16 = header->biCompression == BI_GREY16;
    s.palette =
        palette ? palette : reinterpret_cast<const RGBQUAD*>(reinterpret_cast<const BYTE*>(header) + header->biSize);
    s.colors = GetNumColorsOfHeader(header);
    const std::size_t stride = DibStride(s.width, s.bits);
    for (int y = 0; y < s.height; ++y)
        s.rows.push_back(bits + static_cast<std::size_t>(y) * stride);
    return s;
}

// Blue, green, red of pixel (x, memory row y).
inline void FetchBGR(const SourceImage& s, int x, int y, int* out)
{
    const BYTE* row = s.rows[static_cast<std::size_t>(y)];
    auto entry = [&](int i) {
        if (i < s.colors && s.palette) {
            out[0] = s.palette[i].rgbBlue;
            out[1] = s.palette[i].rgbGreen;
            out[2] = s.palette[i].rgbRed;
        } else {
            out[0] = out[1] = out[2] = 0;
        }
    };
    switch (s.bits) {
    case 1: entry((row[x >> 3] >> (7 - (x & 7))) & 1); break;
    case 4: entry((x & 1) ? (row[x >> 1] & 15) : (row[x >> 1] >> 4)); break;
    case 8: entry(row[x]); break;
    case 15:
    case 16: {
        const unsigned v = row[2 * x] | (row[2 * x + 1] << 8);
        if (s.grey16) {
            // One 16-bit grey value: its high byte, not 5-5-5 fields.
            out[0] = out[1] = out[2] = static_cast<int>(v >> 8);
        } else {
            out[0] = static_cast<int>((v & 31) << 3);
            out[1] = static_cast<int>((v >> 2) & 0xF8);
            out[2] = static_cast<int>((v >> 7) & 0xF8);
        }
        break;
    }
    case 24:
        out[0] = row[3 * x];
        out[1] = row[3 * x + 1];
        out[2] = row[3 * x + 2];
        break;
    case 32:
        out[0] = row[4 * x];
        out[1] = row[4 * x + 1];
        out[2] = row[4 * x + 2];
        break;
    case 64:
        out[0] = row[8 * x + 5];
        out[1] = row[8 * x + 3];
        out[2] = row[8 * x + 1];
        break;
    default: out[0] = out[1] = out[2] = 0; break;
    }
}

// One bilinear sample of a 24-bit image in quarter-pixel steps.
inline void SampleQuarterBilinear24(const SourceImage& s, double x, double y, int* out)
{
    const int x0 = static_cast<int>(x);
    const int y0 = static_cast<int>(y);
    const int qx = static_cast<int>(4 * (x - x0));
    const int qy = static_cast<int>(4 * (y - y0));
    const int x1 = x0 >= s.width - 1 ? x0 : x0 + 1;
    const int y1 = y0 >= s.height - 1 ? y0 : y0 + 1;
    const BYTE* top = s.rows[static_cast<std::size_t>(y0)];
    const BYTE* below = s.rows[static_cast<std::size_t>(y1)];
    for (int c = 0; c < 3; ++c) {
        const int tl = top[3 * x0 + c], tr = top[3 * x1 + c], bl = below[3 * x0 + c], br = below[3 * x1 + c];
        out[c] = ((4 - qx) * (4 - qy) * tl + qx * (4 - qy) * tr + (4 - qx) * qy * bl + qx * qy * br) >> 4;
    }
}

enum class BoxMode { Colour24, Grey8, Rgb64 };

// The box average of one output pixel; channels as blue, green, red (grey: one value).
inline void BoxPixel(const SourceImage& s, BoxMode mode, int x, int row, int block, int* out)
{
    int sum[3] = {0, 0, 0};
    for (int dy = 0; dy < block; ++dy) {
        for (int dx = 0; dx < block; ++dx) {
            const int px = std::min(x + dx, s.width - 1);
            int v[3];
            if (mode == BoxMode::Grey8) {
                const BYTE index = s.rows[static_cast<std::size_t>(row + dy)][px];
                v[0] = index < s.colors && s.palette ? s.palette[index].rgbRed : 0;
                v[1] = v[2] = 0;
            } else {
                FetchBGR(s, px, row + dy, v);
            }
            sum[0] += v[0];
            sum[1] += v[1];
            sum[2] += v[2];
        }
    }
    const int shift = block == 8 ? 6 : (block == 4 ? 4 : (block == 2 ? 2 : 0));
    for (int c = 0; c < 3; ++c)
        out[c] = sum[c] >> shift;
}

// Shrinks the rectangle (left, memory row top, width, height) of the source into W x H output rows.
bool ShrinkBox(const SourceImage& s, BoxMode mode, int left, int top, int rectWidth, int rectHeight,
               int keepOrientation, int outWidth, int outHeight, const std::vector<BYTE*>& outRows)
{
    const std::vector<int> columnRuns = BuildRunTable(rectWidth, outWidth);
    const std::vector<int> rowRuns = BuildRunTable(rectHeight, outHeight);
    const double sx = static_cast<double>(rectWidth) / std::max(outWidth, 1);
    const double sy = static_cast<double>(rectHeight) / std::max(outHeight, 1);
    std::vector<int> columnStart(static_cast<std::size_t>(outWidth) + 1, 0);
    for (int c = 0; c < outWidth; ++c)
        columnStart[static_cast<std::size_t>(c) + 1] = columnStart[static_cast<std::size_t>(c)] + columnRuns[c];
    const int outBytes = mode == BoxMode::Grey8 ? 1 : 3;
#pragma omp parallel for schedule(static)
    for (int r = 0; r < outHeight; ++r) {
        const double ypos = keepOrientation ? top + r * sy : (s.height - 1) - r * sy;
        const int row = orquil::imaging::Clamp(static_cast<int>(ypos), 0, s.height - 1);
        BYTE* out = outRows[static_cast<std::size_t>(r)];
        for (int c = 0; c < outWidth; ++c) {
            const int x = left + columnStart[static_cast<std::size_t>(c)];
            const int m = std::min(columnRuns[static_cast<std::size_t>(c)], rowRuns[static_cast<std::size_t>(r)]);
            int block = 1;
            if (m >= 8 && row < s.height - 7)
                block = 8;
            else if (m >= 4 && row < s.height - 3)
                block = 4;
            else if ((m >= 2 || (s.bits == 1 && mode == BoxMode::Colour24)) && row < s.height - 1)
                block = 2;
            int v[3];
            if (block > 1)
                BoxPixel(s, mode, x, row, block, v);
            else if (mode == BoxMode::Colour24 && s.bits == 24)
                SampleQuarterBilinear24(s, std::min(left + c * sx, s.width - 1.0), ypos, v);
            else
                BoxPixel(s, mode, x, row, 1, v);
            if (outBytes == 1) {
                out[c] = static_cast<BYTE>(v[0]);
            } else {
                out[3 * c] = static_cast<BYTE>(v[0]);
                out[3 * c + 1] = static_cast<BYTE>(v[1]);
                out[3 * c + 2] = static_cast<BYTE>(v[2]);
            }
        }
    }
    return true;
}

int RunShrink(const CDIBPtr& source, CDIBPtr& destination, int keepOrientation, BoxMode mode, int outBits)
{
    if (!source.IsValid() || !destination.IsValid() || destination->GetBitCount() != outBits)
        return 0;
    const SourceImage s = FromDIB(*source.Get());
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

bool CanShrinkAsGrey8(const CDIBPtr& source, SIZE size)
{
    return source.IsValid() && source->GetPixelFormat() == PF_GREY8 && size.cx < source->GetWidth() &&
           size.cy < source->GetHeight();
}

int CreateScaledDIB(const CDIBPtr& source, CDIBPtr& destination, SIZE size, int force24)
{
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
    if (W > w && H > h)
        return EnlargeWithResample(source, destination);
    if (W <= w && H <= h)
        return shrink(source);
    const CDIBFactoryRef factory = CDIBFactory::Acquire();
    if (!factory)
        return 0;
    // Enlarge the growing direction first, then shrink the other.
    CDIBPtr intermediate = factory->GetDIB(W > w ? W : w, H > h ? H : h, 24);
    if (!intermediate || !EnlargeWithResample(source, intermediate))
        return 0;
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
    if (result->GetBitCount() == destination->GetBitCount()) {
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
    if (!source.IsValid() || source->GetBitCount() != 64)
        return 0;
    return RunShrink(source, destination, keepOrientation, BoxMode::Rgb64, 24);
}

namespace {

struct Output24 {
    BITMAPINFOHEADER header{};
    std::size_t stride = 0;
    std::unique_ptr<BYTE[]> bits;
    std::vector<BYTE*> rows;

    bool Allocate(int width, int height, int extraRows)
    {
        header.biSize = sizeof(BITMAPINFOHEADER);
        header.biWidth = width;
        header.biHeight = height;
        header.biPlanes = 1;
        header.biBitCount = 24;
        stride = DibStride(width, 24);
        const std::size_t rowsTotal = static_cast<std::size_t>(height + extraRows);
        bits.reset(new (std::nothrow) BYTE[stride * rowsTotal]());
        if (!bits)
            return false;
        for (std::size_t y = 0; y < rowsTotal; ++y)
            rows.push_back(bits.get() + y * stride);
        return true;
    }
};

bool ValidRender(int width, int height, const BITMAPINFOHEADER* header, const BYTE* bits, const RGBQUAD* palette,
                 int sourceX, int sourceY, int sourceWidth, int sourceHeight)
{
    if (width <= 0 || height <= 0 || sourceWidth <= 0 || sourceHeight <= 0 || !header || !bits)
        return false;
    if (header->biBitCount <= 8 && !palette && GetNumColorsOfHeader(header) == 0)
        return false;
    const long long w = std::abs(header->biWidth), h = std::abs(header->biHeight);
    return sourceX >= 0 && sourceY >= 0 && sourceX + static_cast<long long>(sourceWidth) <= w &&
           sourceY + static_cast<long long>(sourceHeight) <= h;
}

} // namespace

int RenderShrunkDIB(CDC* dc, int x, int y, int width, int height, const BITMAPINFOHEADER* header, const BYTE* bits,
                    const RGBQUAD* palette, int sourceX, int sourceY, int sourceWidth, int sourceHeight, int topDown,
                    int, int)
{
    if (!dc || !ValidRender(width, height, header, bits, palette, sourceX, sourceY, sourceWidth, sourceHeight))
        return 0;
    const SourceImage s = FromHeader(header, bits, palette);
    const int top = topDown ? s.height - sourceY - sourceHeight : sourceY;
    Output24 out;
    if (top < 0 || !out.Allocate(width, height, 0))
        return 0;
    ShrinkBox(s, BoxMode::Colour24, sourceX, top, sourceWidth, sourceHeight, 1, width, height, out.rows);
    if (!topDown)
        out.header.biHeight = -height;
    return dc->SetDIBitsToDevice(x, y, static_cast<DWORD>(width), static_cast<DWORD>(height), 0, 0, 0,
                                 static_cast<UINT>(height), out.bits.get(),
                                 reinterpret_cast<const BITMAPINFO*>(&out.header), DIB_RGB_COLORS);
}

int RenderEnlargedDIB(CDC* dc, int x, int y, int width, int height, const BITMAPINFOHEADER* header, const BYTE* bits,
                      const RGBQUAD* palette, int sourceX, int sourceY, int sourceWidth, int sourceHeight, int topDown)
{
    if (!dc || !ValidRender(width, height, header, bits, palette, sourceX, sourceY, sourceWidth, sourceHeight))
        return 0;
    const SourceImage s = FromHeader(header, bits, palette);
    const int top = topDown ? s.height - sourceY - sourceHeight : sourceY;
    Output24 out;
    if (top < 0 || !out.Allocate(width, height, 1))
        return 0;
    const int kx = width / sourceWidth, ky = height / sourceHeight;
    const std::vector<int> columnRuns = BuildRunTable(width, sourceWidth);
    const std::vector<int> rowRuns = BuildRunTable(height, sourceHeight);
    const auto reciprocal = [](int k) -> std::int64_t { return k == 0 ? 1 : (2147483648LL / k) >> 8; };
    const std::int64_t rx0 = reciprocal(kx), rx1 = reciprocal(kx + 1);
    const std::int64_t ry0 = reciprocal(ky), ry1 = reciprocal(ky + 1);
    // Output row of each source step: the first row of its run; the last step lands on the extra row.
    std::vector<int> stepRow(static_cast<std::size_t>(sourceHeight) + 1, 0);
    for (int k = 1; k <= sourceHeight; ++k)
        stepRow[static_cast<std::size_t>(k)] = stepRow[static_cast<std::size_t>(k) - 1] + rowRuns[k - 1];
    auto lerp = [](int a, int b, int t, std::int64_t r) {
        return static_cast<BYTE>((static_cast<std::int64_t>(a) * 8388608 + t * (b - a) * r) >> 23);
    };
#pragma omp parallel for schedule(static)
    for (int k = 0; k <= sourceHeight; ++k) {
        const int row = std::min(top + k, s.height - 1);
        BYTE* line = out.rows[static_cast<std::size_t>(stepRow[static_cast<std::size_t>(k)])];
        int o = 0;
        for (int i = 0; i < sourceWidth; ++i) {
            const int sxA = sourceX + i;
            const int sxB = sxA >= s.width - 1 ? sxA : sxA + 1;
            int a[3], b[3];
            FetchBGR(s, sxA, row, a);
            FetchBGR(s, sxB, row, b);
            const int run = columnRuns[static_cast<std::size_t>(i)];
            const std::int64_t r = run == kx ? rx0 : rx1;
            for (int t = 0; t < run; ++t, ++o)
                for (int c = 0; c < 3; ++c)
                    line[3 * o + c] = lerp(a[c], b[c], t, r);
        }
    }
#pragma omp parallel for schedule(static)
    for (int column = 0; column < width * 3; ++column) {
        for (int k = 0; k < sourceHeight; ++k) {
            const int run = rowRuns[static_cast<std::size_t>(k)];
            const std::int64_t r = run == ky ? ry0 : ry1;
            const int first = stepRow[static_cast<std::size_t>(k)];
            const int a = out.rows[static_cast<std::size_t>(first)][column];
            const int b = out.rows[static_cast<std::size_t>(stepRow[static_cast<std::size_t>(k) + 1])][column];
            for (int t = 1; t < run; ++t)
                out.rows[static_cast<std::size_t>(first + t)][column] = lerp(a, b, t, r);
        }
    }
    if (!topDown)
        out.header.biHeight = -height;
    return dc->SetDIBitsToDevice(x, y, static_cast<DWORD>(width), static_cast<DWORD>(height), 0, 0, 0,
                                 static_cast<UINT>(height), out.bits.get(),
                                 reinterpret_cast<const BITMAPINFO*>(&out.header), DIB_RGB_COLORS);
}

namespace {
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

void BlitDIB(const CDIBPtr& destination, const CDIBPtr& overlay, const RECT& rect)
{
    if (!destination.IsValid() || !overlay.IsValid() || destination->GetBitCount() != overlay->GetBitCount())
        return;
    const CDIB& d = *destination.Get();
    const CDIB& o = *overlay.Get();
    const int bits = d.GetBitCount();
    if (bits < 8)
        return;
    const int bpp = bits / 8;
    const int left = rect.left, top = rect.top;
    if (left >= d.GetWidth() || top >= d.GetHeight() || left + o.GetWidth() < 0 || top + o.GetHeight() < 0)
        return;
    const int from = std::max(left, 0), to = std::min(left + o.GetWidth(), d.GetWidth());
    for (int i = 0; i < o.GetHeight(); ++i) {
        const int destRow = top + i;
        if (destRow < 0 || destRow >= d.GetHeight() || to <= from)
            continue;
        BYTE* out = d.GetScanLine(d.GetHeight() - 1 - destRow);
        const BYTE* in = o.GetScanLine(o.GetHeight() - 1 - i);
        std::memcpy(out + static_cast<std::size_t>(from) * bpp, in + static_cast<std::size_t>(from - left) * bpp,
                    static_cast<std::size_t>(to - from) * bpp);
    }
}

CDIBPtr PasteDIB(const CDIBPtr& base, const CDIBPtr& overlay, const RECT& rect)
{
    const CDIBFactoryRef factory = CDIBFactory::Acquire();
    if (!base.IsValid() || !overlay.IsValid() || !factory)
        return {};
    if (base->GetPixelFormat() != overlay->GetPixelFormat())
        return {};
    CDIBPtr copy = factory->CopyDIB(base);
    if (copy)
        BlitDIB(copy, overlay, rect);
    return copy;
}
