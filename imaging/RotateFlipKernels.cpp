#include "imaging/RotateFlipKernels.h"

#include "imaging/CDIB.h"

#include <omp.h>

#include <algorithm>
#include <atomic>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <utility>
#include <vector>

namespace {

bool KernelDepth(int bits)
{
    return bits == 1 || bits == 4 || bits == 8 || bits == 16 || bits == 24 || bits == 64;
}

// Reports whole percentages of the caller's range, only when the number grows. Rows may finish in
// runs (bands of a parallel loop), so the last reported value is kept rather than recomputed.
class RowProgress {
public:
    RowProgress(ImagingProgress progress, void* user, double from, double to, int rows)
        : m_progress(progress), m_user(user), m_from(from), m_to(to), m_rows(rows > 0 ? rows : 1),
          m_reported(Percent(0))
    {
    }
    /// done rows are finished so far; false when the callback cancels.
    bool Done(int done)
    {
        if (!m_progress)
            return true;
        const int now = Percent(done);
        if (now <= m_reported)
            return true;
        m_reported = now;
        return m_progress(m_user, now, 100) != 0;
    }

private:
    int Percent(int rows) const
    {
        return static_cast<int>(std::lround(100.0 * (m_from + (m_to - m_from) * rows / m_rows)));
    }
    ImagingProgress m_progress;
    void* m_user;
    double m_from;
    double m_to;
    int m_rows;
    int m_reported;
};

// Copies pixel x of one row to pixel y of another; 1 and 4-bit targets must start cleared.
inline void CopyPixel(const BYTE* from, int x, BYTE* to, int y, int bits)
{
    switch (bits) {
    case 1:
        if ((from[x >> 3] >> (7 - (x & 7))) & 1)
            to[y >> 3] |= static_cast<BYTE>(0x80 >> (y & 7));
        break;
    case 4: {
        const int v = (from[x >> 1] >> ((x & 1) ? 0 : 4)) & 0x0F;
        to[y >> 1] |= static_cast<BYTE>(v << ((y & 1) ? 0 : 4));
        break;
    }
    default: {
        const int n = bits / 8;
        std::memcpy(to + static_cast<std::size_t>(y) * n, from + static_cast<std::size_t>(x) * n,
                    static_cast<std::size_t>(n));
    }
    }
}

// Row addresses gathered once: 64-bit buffers may be held in row blocks.
struct Image {
    int width = 0;
    int height = 0;
    int bits = 0;
    std::size_t rowBytes = 0; // bytes a row really uses
    std::vector<BYTE*> rows;
    BYTE* row(int r) const { return rows[static_cast<std::size_t>(r)]; }
};

Image FromDIB(const CDIB& dib)
{
    Image image{dib.GetWidth(),
                dib.GetHeight(),
                dib.GetBitCount(),
                (static_cast<std::size_t>(dib.GetWidth()) * dib.GetBitCount() + 7) / 8,
                {}};
    image.rows.resize(static_cast<std::size_t>(image.height));
    for (int r = 0; r < image.height; ++r)
        image.rows[static_cast<std::size_t>(r)] = dib.GetScanLine(r);
    return image;
}

Image FromBits(const BITMAPINFOHEADER* header, const BYTE* bits)
{
    const std::size_t stride = DibStride(header->biWidth, header->biBitCount);
    BYTE* base = const_cast<BYTE*>(bits);
    const int width = std::abs(header->biWidth);
    Image image{width,
                std::abs(header->biHeight),
                header->biBitCount,
                (static_cast<std::size_t>(width) * header->biBitCount + 7) / 8,
                {}};
    image.rows.resize(static_cast<std::size_t>(image.height));
    for (int r = 0; r < image.height; ++r)
        image.rows[static_cast<std::size_t>(r)] = base + stride * static_cast<std::size_t>(r);
    return image;
}

void ClearTarget(const Image& target)
{
    if (target.bits == 1 || target.bits == 4)
        for (int r = 0; r < target.height; ++r)
            std::memset(target.row(r), 0, DibStride(target.width, target.bits));
}

// One row reversed (or copied) from source row s to target row t.
void TransferRow(const Image& source, int s, const Image& target, int t, bool reverse)
{
    const BYTE* in = source.row(s);
    BYTE* out = target.row(t);
    if (!reverse) {
        std::memcpy(out, in, source.rowBytes);
        return;
    }
    for (int x = 0; x < source.width; ++x)
        CopyPixel(in, x, out, source.width - 1 - x, source.bits);
}

// Below this many pixels the work stays on the calling thread: thumbnails are turned by workers
// that each handle one picture already, and a thread team would cost more than the copy.
constexpr std::int64_t kParallelTurnPixels = std::int64_t{1} << 18;

bool WorthThreads(const Image& image, bool allowed)
{
    return allowed && std::int64_t{image.width} * image.height >= kParallelTurnPixels;
}

// Runs body(first, last) over [0, count) in bands of band items, on OpenMP threads when parallel.
// Thread 0 reports the items finished so far; false when the progress call-back cancels.
template <typename Body> bool ForEachBand(int count, int band, bool parallel, RowProgress& progress, Body&& body)
{
    const int bands = (count + band - 1) / band;
    std::atomic<bool> proceed{true};
    std::atomic<int> done{0};
#pragma omp parallel for schedule(dynamic) if (parallel)
    for (int b = 0; b < bands; ++b) {
        if (!proceed.load(std::memory_order_relaxed))
            continue;
        const int first = b * band;
        const int last = std::min(first + band, count);
        body(first, last);
        const int finished = done += last - first;
        if (omp_get_thread_num() == 0 && !progress.Done(finished))
            proceed = false;
    }
    return proceed.load();
}

bool Flip(const Image& source, const Image& target, bool mirror, bool upsideDown, RowProgress& progress, bool parallel)
{
    ClearTarget(target);
    parallel = WorthThreads(target, parallel);
    return ForEachBand(target.height, parallel ? 16 : 1, parallel, progress, [&](int first, int last) {
        for (int j = first; j < last; ++j)
            TransferRow(source, upsideDown ? source.height - 1 - j : j, target, j, mirror);
    });
}

// A quarter turn is a transposition: target column c holds source row c (90 degrees clockwise) or
// height - 1 - c (270), and target row j holds source column width - 1 - j (90) or j (270). It runs
// in tiles of kTile x kTile pixels so the source rows read and the target rows written both stay in
// the first-level cache. A band of target columns starts on a multiple of kTile, so sub-byte
// targets never share a byte between two bands.
constexpr int kTile = 64;

template <int Bytes>
void TurnTileRows(const BYTE* const* in, int columns, const Image& target, int first, int j0, int j1, int width,
                  bool clockwise)
{
    for (int j = j0; j < j1; ++j) {
        const std::size_t x = static_cast<std::size_t>(clockwise ? width - 1 - j : j) * Bytes;
        BYTE* out = target.row(j) + static_cast<std::size_t>(first) * Bytes;
        for (int c = 0; c < columns; ++c)
            std::memcpy(out + static_cast<std::size_t>(c) * Bytes, in[c] + x, Bytes);
    }
}

void TurnColumns(const Image& source, const Image& target, int first, int last, bool clockwise)
{
    const BYTE* in[kTile];
    const int columns = last - first;
    for (int c = 0; c < columns; ++c)
        in[c] = source.row(clockwise ? first + c : source.height - 1 - first - c);
    for (int j0 = 0; j0 < target.height; j0 += kTile) {
        const int j1 = std::min(j0 + kTile, target.height);
        switch (source.bits) {
        case 8: TurnTileRows<1>(in, columns, target, first, j0, j1, source.width, clockwise); break;
        case 16: TurnTileRows<2>(in, columns, target, first, j0, j1, source.width, clockwise); break;
        case 24: TurnTileRows<3>(in, columns, target, first, j0, j1, source.width, clockwise); break;
        case 64: TurnTileRows<8>(in, columns, target, first, j0, j1, source.width, clockwise); break;
        default:
            for (int j = j0; j < j1; ++j) {
                const int x = clockwise ? source.width - 1 - j : j;
                for (int c = 0; c < columns; ++c)
                    CopyPixel(in[c], x, target.row(j), first + c, source.bits);
            }
        }
    }
}

bool Rotate(const Image& source, const Image& target, int angle, RowProgress& progress, bool parallel)
{
    angle = NormaliseRightAngle(angle);
    if (angle != 0 && angle != 90 && angle != 180 && angle != 270)
        return false;
    const bool quarter = angle == 90 || angle == 270;
    const int wantWidth = quarter ? source.height : source.width;
    const int wantHeight = quarter ? source.width : source.height;
    if (target.width != wantWidth || target.height != wantHeight || target.bits != source.bits)
        return false;
    if (!quarter)
        return Flip(source, target, angle == 180, angle == 180, progress, parallel);
    ClearTarget(target);
    const bool clockwise = angle == 90;
    return ForEachBand(target.width, kTile, WorthThreads(target, parallel), progress,
                       [&](int first, int last) { TurnColumns(source, target, first, last, clockwise); });
}

} // namespace

bool FlipDIBBits(CDIBPtr source, CDIBPtr target, bool mirror, bool upsideDown, ImagingProgress progress, void* user,
                 double progressFrom, double progressTo)
{
    if (!source.IsValid() || !target.IsValid() || !KernelDepth(source->GetBitCount()) ||
        source->GetBitCount() != target->GetBitCount() || source->GetWidth() != target->GetWidth() ||
        source->GetHeight() != target->GetHeight())
        return false;
    RowProgress rows(progress, user, progressFrom, progressTo, target->GetHeight());
    return Flip(FromDIB(*source.Get()), FromDIB(*target.Get()), mirror, upsideDown, rows, true);
}

bool RotateDIBBits(CDIBPtr source, CDIBPtr target, int angle, ImagingProgress progress, void* user, double progressFrom,
                   double progressTo)
{
    if (!source.IsValid() || !target.IsValid() || !KernelDepth(source->GetBitCount()))
        return false;
    RowProgress rows(progress, user, progressFrom, progressTo, source->GetHeight());
    return Rotate(FromDIB(*source.Get()), FromDIB(*target.Get()), angle, rows, true);
}

int RotateBits(const BITMAPINFOHEADER* sourceHeader, const BYTE* sourceBits, const BITMAPINFOHEADER* targetHeader,
               BYTE* targetBits, int angle, ImagingProgress progress, void* user, double progressFrom,
               double progressTo)
{
    if (!sourceHeader || !sourceBits || !targetHeader || !targetBits || !KernelDepth(sourceHeader->biBitCount))
        return 0;
    RowProgress rows(progress, user, progressFrom, progressTo, std::abs(sourceHeader->biHeight));
    return Rotate(FromBits(sourceHeader, sourceBits), FromBits(targetHeader, targetBits), angle, rows, false) ? 1 : 0;
}

void RotatePoints(SIZE size, int angle, POINT* points, int count)
{
    if (!points)
        return;
    const int w = size.cx;
    const int h = size.cy;
    for (int i = 0; i < count; ++i) {
        const POINT p = points[i];
        switch (angle) {
        case 90: points[i] = POINT{h - 1 - p.y, p.x}; break;
        case 180: points[i] = POINT{w - 1 - p.x, h - 1 - p.y}; break;
        case 270: points[i] = POINT{p.y, w - 1 - p.x}; break;
        default: break;
        }
    }
}

SIZE RotateSize(SIZE size, int angle)
{
    if (angle == 90 || angle == 270)
        std::swap(size.cx, size.cy);
    return size;
}
