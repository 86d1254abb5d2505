#include "imaging/RotateFlipKernels.h"

#include "imaging/CDIB.h"

#include <omp.h>

#include <atomic>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <utility>
#include <vector>

namespace {

bool KernelDepth(int bits)
{
    return bits == 1 || bits == 4 || bits == 8 || bits == 16 || bits == 24 || bits == 64;
}

// Reports whole percentages of the caller's range, only when the number grows.
class RowProgress {
public:
    RowProgress(ImagingProgress progress, void* user, double from, double to, int rows)
        : m_progress(progress), m_user(user), m_from(from), m_to(to), m_rows(rows > 0 ? rows : 1)
    {
    }
    /// Rows done so far went from done - 1 to done; false when the callback cancels.
    bool Done(int done)
    {
        if (!m_progress)
            return true;
        const int before = Percent(done - 1);
        const int now = Percent(done);
        return now <= before || m_progress(m_user, now, 100) != 0;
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

bool Flip(const Image& source, const Image& target, bool mirror, bool upsideDown, RowProgress& progress)
{
    ClearTarget(target);
    for (int j = 0; j < target.height; ++j) {
        TransferRow(source, upsideDown ? source.height - 1 - j : j, target, j, mirror);
        if (!progress.Done(j + 1))
            return false;
    }
    return true;
}

template <int Bytes> void TurnWholePixels(const BYTE* in, const Image& target, int width, int column, bool clockwise)
{
    const std::size_t offset = static_cast<std::size_t>(column) * Bytes;
    for (int j = 0; j < width; ++j)
        std::memcpy(target.row(clockwise ? width - 1 - j : j) + offset, in + static_cast<std::size_t>(j) * Bytes,
                    Bytes);
}

// Source row i goes to target column i (90) or height - 1 - i (270).
void TurnRow(const Image& source, const Image& target, int i, bool clockwise)
{
    const BYTE* in = source.row(i);
    const int column = clockwise ? i : source.height - 1 - i;
    switch (source.bits) {
    case 8: TurnWholePixels<1>(in, target, source.width, column, clockwise); return;
    case 16: TurnWholePixels<2>(in, target, source.width, column, clockwise); return;
    case 24: TurnWholePixels<3>(in, target, source.width, column, clockwise); return;
    case 64: TurnWholePixels<8>(in, target, source.width, column, clockwise); return;
    default:
        for (int j = 0; j < source.width; ++j)
            CopyPixel(in, j, target.row(clockwise ? source.width - 1 - j : j), column, source.bits);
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
    ClearTarget(target);
    if (!quarter) {
        for (int i = 0; i < source.height; ++i) {
            if (angle == 0)
                TransferRow(source, i, target, i, false);
            else
                TransferRow(source, i, target, source.height - 1 - i, true);
            if (!progress.Done(i + 1))
                return false;
        }
        return true;
    }
    const bool clockwise = angle == 90;
    if (!parallel) {
        for (int i = 0; i < source.height; ++i) {
            TurnRow(source, target, i, clockwise);
            if (!progress.Done(i + 1))
                return false;
        }
        return true;
    }
    // Sub-byte targets share bytes between neighbouring source rows: keep those on one thread.
    if (source.bits < 8) {
        for (int i = 0; i < source.height; ++i) {
            TurnRow(source, target, i, clockwise);
            if (!progress.Done(i + 1))
                return false;
        }
        return true;
    }
    std::atomic<bool> proceed{true};
    std::atomic<int> done{0};
#pragma omp parallel for schedule(static)
    for (int i = 0; i < source.height; ++i) {
        if (!proceed.load(std::memory_order_relaxed))
            continue;
        TurnRow(source, target, i, clockwise);
        const int finished = ++done;
        if (omp_get_thread_num() == 0 && !progress.Done(finished))
            proceed = false;
    }
    return proceed.load();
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
    return Flip(FromDIB(*source.Get()), FromDIB(*target.Get()), mirror, upsideDown, rows);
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
