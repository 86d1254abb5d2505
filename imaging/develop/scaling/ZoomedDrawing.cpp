/*
 * Scales a rectangle of a bitmap to the destination size and draws it. The three scaling routines
 * follow one path: Prepare checks the request and turns the top into a memory row, Output24
 * supplies row pointers, the routine fills them, and Finish applies the optional display table and
 * colour transform before the transfer. The section variants unpack a handle and forward to these
 * routines. Unless a draw asks for a buffer of its own, its pixels live in memory shared by
 * successive draws on the same thread and last until the next draw there.
 */
#include "imaging/develop/scaling/ZoomedDrawing.h"

#include "core/CColorManager.h"
#include "imaging/GammaCurve.h"
#include "imaging/develop/scaling/ScalingSource.h"
#include "platform/gdi/CDC.h"
#include "platform/gdi/GdiPalette.h"

#include <cstdint>
#include <cstring>
#include <new>

using namespace orquil::scaling;

namespace {

// The painting thread's output buffer, kept between frames: a scroll or zoom step then writes into
// memory already mapped instead of faulting in a new frame's pages.
struct FrameCache {
    std::unique_ptr<BYTE[]> bits;
    // Capacity in bytes, not the size of the current frame. It grows to the largest frame the
    // thread has drawn and does not shrink; a smaller frame uses the front part.
    std::size_t size = 0;
};

// The 24-bit output of exactly the destination size (plus spare rows the smooth pass needs).
struct Output24 {
    BITMAPINFOHEADER header{};
    std::size_t stride = 0;
    // Set for a fresh buffer, null when bits points into the thread's cache, which this object
    // does not own and must not hand out.
    std::unique_ptr<BYTE[]> owned;
    BYTE* bits = nullptr;
    // One pointer per memory row, extra rows last, in the same order as the source's memory. The
    // scalers write through these and need not know whether the picture runs bottom-up.
    std::vector<BYTE*> rows;

    /// fresh: a zeroed buffer of its own (the caller takes it, or a routine may leave pixels
    /// unwritten when misused), not the thread's kept one.
    bool Allocate(int width, int height, int extraRows, bool fresh)
    {
        header.biSize = sizeof(BITMAPINFOHEADER);
        header.biWidth = width;
        header.biHeight = height;
        header.biPlanes = 1;
        header.biBitCount = 24;
        // Rows are padded to the DWORD alignment GDI expects: a width of 5 has 15 bytes of pixels
        // in a stride of 16.
        stride = DibStride(width, 24);
        const std::size_t rowsTotal = static_cast<std::size_t>(height) + static_cast<std::size_t>(extraRows);
        const std::size_t bytes = stride * rowsTotal;
        if (fresh) {
            owned.reset(new (std::nothrow) BYTE[bytes]());
            bits = owned.get();
        } else {
            // Belongs to the thread that draws. OpenMP workers in the scalers reach its memory
            // through the row pointers and do not use a cache of their own.
            thread_local FrameCache cache;
            if (cache.size < bytes) {
                // The old block goes first so that two frames are not held at once. The size is
                // zeroed with it, so after a failed allocation the cache counts as empty and the
                // next draw tries again.
                cache.bits.reset();
                cache.size = 0;
                cache.bits.reset(new (std::nothrow) BYTE[bytes]);
                if (cache.bits)
                    cache.size = bytes;
            }
            bits = cache.bits.get();
        }
        if (!bits)
            return false;
        rows.reserve(rowsTotal);
        for (std::size_t y = 0; y < rowsTotal; ++y) {
            rows.push_back(bits + y * stride);
            // Every routine writes each row's pixels; the padding is cleared here.
            std::memset(rows.back() + 3 * static_cast<std::size_t>(width), 0,
                        stride - 3 * static_cast<std::size_t>(width));
        }
        return true;
    }
};

// The worker's checks; top receives the rectangle's first memory row.
bool Prepare(int w, int h, const BITMAPINFOHEADER* header, const BYTE* bits, const RGBQUAD* palette, int left, int top,
             int width, int height, int rowsBottomUp, SourceImage& source, int& memoryTop)
{
    if (w <= 0 || h <= 0 || width <= 0 || height <= 0 || !header || !bits)
        return false;
    if (header->biBitCount <= 8 && !palette)
        return false;
    source = FromHeader(header, bits, palette, 256);
    // With a source 100 rows high, a top of 10 and a height of 20, bottom-up memory starts at row
    // 70: memory rows 70 to 89 hold picture rows 29 down to 10.
    memoryTop = rowsBottomUp ? source.height - top - height : top;
    // Nothing is read outside the source's rows.
    return left >= 0 && memoryTop >= 0 && static_cast<long long>(left) + width <= source.width &&
           static_cast<long long>(memoryTop) + height <= source.height;
}

// The display table runs before the colour transform, so the transform receives values the table
// has already mapped. Both work in place on the first h rows, which leaves out the spare row of
// the smooth pass.
int Finish(CDC* dc, int x, int y, int w, int h, Output24& out, int rowsBottomUp, const GammaCurve* displayTable,
           CColorManager* colorManager)
{
    if (displayTable)
        for (int r = 0; r < h; ++r)
            displayTable->ApplyToRow24InPlace(out.rows[static_cast<std::size_t>(r)], w);
    if (colorManager)
        colorManager->TransformRowsInPlace(out.bits, h, w, static_cast<int>(out.stride));
    // The sign tells GDI the row order: positive for bottom-up, negative for top-down. The output
    // keeps the source's memory order, so the source's flag decides.
    out.header.biHeight = rowsBottomUp ? h : -h;
    // Without a device context the buffer is still complete at this point. The 0 then means no
    // lines were drawn, not that the pixels are missing.
    if (!dc)
        return 0;
    // The header alone can stand for a BITMAPINFO because a 24-bit bitmap has no colour table to
    // read behind it.
    return dc->SetDIBitsToDevice(x, y, static_cast<DWORD>(w), static_cast<DWORD>(h), 0, 0, 0, static_cast<UINT>(h),
                                 out.bits, reinterpret_cast<const BITMAPINFO*>(&out.header), DIB_RGB_COLORS);
}

void TintRows(Output24& out, int w, int h, int shadowLimit, int highlightLimit)
{
#pragma omp parallel for schedule(static)
    // Each iteration touches one row, so threads do not share pixels.
    for (int r = 0; r < h; ++r) {
        BYTE* row = out.rows[static_cast<std::size_t>(r)];
        for (int i = 0; i < w; ++i)
            TintExposedPixel(row + 3 * i, shadowLimit, highlightLimit);
    }
}

// The section's header and bits, and the context's palette for paletted sections.
bool ReadSection(CDC* dc, HBITMAP section, DIBSECTION& ds, RGBQUAD palette[256])
{
    if (GetObjectW(section, static_cast<int>(sizeof ds), &ds) == 0)
        return false;
    // Entries the context's palette does not supply stay black, so a short palette leaves no
    // undefined colours.
    std::fill(palette, palette + 256, RGBQUAD{0, 0, 0, 0});
    if (ds.dsBmih.biBitCount <= 8) {
        PALETTEENTRY entries[256] = {};
        const UINT count = GetPaletteEntries(static_cast<HPALETTE>(GetCurrentObject(dc, OBJ_PAL)), 0, 256, entries);
        // PALETTEENTRY starts with red and RGBQUAD with blue, so the fields are moved by name and
        // not copied as a block.
        for (UINT i = 0; i < count && i < 256; ++i)
            palette[i] = RGBQUAD{entries[i].peBlue, entries[i].peGreen, entries[i].peRed, 0};
    }
    return true;
}

} // namespace

// Counts the channels past each limit and blends by a third for each one counted. Highlights take
// precedence: a pixel with channels past both limits is tinted by its highlight count alone.
void TintExposedPixel(BYTE* pixel, int shadowLimit, int highlightLimit)
{
    const double third = 0.3333333333333333;
    int high = 0, low = 0;
    for (int c = 0; c < 3; ++c) {
        high += pixel[c] >= highlightLimit ? 1 : 0;
        low += pixel[c] <= shadowLimit ? 1 : 0;
    }
    // Highlights pull toward red (byte 2), shadows toward green (byte 1).
    const int count = high > 0 ? high : low;
    if (count == 0)
        return;
    const int towards = high > 0 ? 2 : 1;
    for (int c = 0; c < 3; ++c) {
        // With a highlight limit of 250, the blue, green, red pixel 250, 250, 100 has two channels
        // over. A third of each value remains and red gains 170, giving 83, 83, 203. With all
        // three over, the result is pure red.
        double v = pixel[c] * (1.0 - count * third);
        if (c == towards)
            v += count * third * 255;
        pixel[c] = static_cast<BYTE>(std::clamp(static_cast<int>(v), 0, 255));
    }
}

int DrawShrunk(CDC* dc, int x, int y, int w, int h, const BITMAPINFOHEADER* header, const BYTE* bits,
               const RGBQUAD* palette, int sourceLeft, int sourceTop, int sourceWidth, int sourceHeight,
               int rowsBottomUp, int warnShadows, int warnHighlights, int shadowLimit, int highlightLimit,
               const GammaCurve* displayTable, std::unique_ptr<BYTE[]>* kept, int keepBuffer,
               CColorManager* colorManager)
{
    SourceImage source;
    int top = 0;
    Output24 out;
    // Prepare must come first: the short circuit keeps Allocate from seeing a width or height that
    // is not positive. A fresh buffer is requested when the caller will take it, since the
    // thread's cache cannot be given away.
    if (!Prepare(w, h, header, bits, palette, sourceLeft, sourceTop, sourceWidth, sourceHeight, rowsBottomUp, source,
                 top) ||
        !out.Allocate(w, h, 0, keepBuffer && kept))
        return 0;
    ShrinkBox(source, BoxMode::Colour24, sourceLeft, top, sourceWidth, sourceHeight, 1, w, h, out.rows);
    // The tint judges averaged pixels, so a single clipped source pixel may vanish in its box. It
    // also precedes Finish, so the limits compare with values the display table has not yet
    // changed.
    if (warnShadows || warnHighlights)
        TintRows(out, w, h, shadowLimit, highlightLimit);
    const int lines = Finish(dc, x, y, w, h, out, rowsBottomUp, displayTable, colorManager);
    // Handed over after Finish, so the caller gets the rows with tint, table and transform
    // applied, even when dc was null and lines is 0. An earlier failure leaves kept untouched.
    if (keepBuffer && kept)
        *kept = std::move(out.owned);
    return lines;
}

int DrawEnlargedNearest(CDC* dc, int x, int y, int w, int h, const BITMAPINFOHEADER* header, const BYTE* bits,
                        const RGBQUAD* palette, int sourceLeft, int sourceTop, int sourceWidth, int sourceHeight,
                        int rowsBottomUp, int warnShadows, int warnHighlights, int shadowLimit, int highlightLimit,
                        const GammaCurve* displayTable, CColorManager* colorManager)
{
    SourceImage source;
    int top = 0;
    Output24 out;
    // A destination smaller than the rectangle breaks this routine's precondition; it then gets a
    // zeroed buffer, so pixels left unwritten are black and not remains of an earlier frame.
    if (!Prepare(w, h, header, bits, palette, sourceLeft, sourceTop, sourceWidth, sourceHeight, rowsBottomUp, source,
                 top) ||
        !out.Allocate(w, h, 0, w < sourceWidth || h < sourceHeight))
        return 0;
    // One entry per source column, and below one per source row: the number of destination pixels
    // it covers.
    const std::vector<int> columnRuns = BuildRunTable(w, sourceWidth);
    const std::vector<int> rowRuns = BuildRunTable(h, sourceHeight);
    const bool tint = warnShadows || warnHighlights;
    // The first output row of the current run. It carries over from one source row to the next,
    // which ties the loop to running in order.
    int outRow = 0;
    for (int j = 0; j < sourceHeight && outRow < h; ++j) {
        const int rows = rowRuns[static_cast<std::size_t>(j)];
        if (rows == 0)
            continue;
        BYTE* line = out.rows[static_cast<std::size_t>(outRow)];
        int column = 0;
        for (int i = 0; i < sourceWidth && column < w; ++i) {
            int v[3];
            FetchBGR(source, sourceLeft + i, top + j, v);
            BYTE pixel[3] = {static_cast<BYTE>(v[0]), static_cast<BYTE>(v[1]), static_cast<BYTE>(v[2])};
            // Tinting the source pixel once, before it is repeated, gives the same result as
            // tinting each copy.
            if (tint)
                TintExposedPixel(pixel, shadowLimit, highlightLimit);
            for (int t = 0; t < columnRuns[static_cast<std::size_t>(i)] && column < w; ++t, ++column)
                std::memcpy(line + 3 * column, pixel, 3);
        }
        // The other rows of the run repeat the first.
        for (int t = 1; t < rows && outRow + t < h; ++t)
            std::memcpy(out.rows[static_cast<std::size_t>(outRow + t)], line, 3 * static_cast<std::size_t>(w));
        outRow += rows;
    }
    return Finish(dc, x, y, w, h, out, rowsBottomUp, displayTable, colorManager);
}

// Works in two passes. The first blends horizontally and writes just the first output row of each
// source row's run; the second fills the rows between these anchors vertically. The spare row
// holds the anchor below the last run, so that run has something to blend toward.
int DrawEnlargedSmooth(CDC* dc, int x, int y, int w, int h, const BITMAPINFOHEADER* header, const BYTE* bits,
                       const RGBQUAD* palette, int sourceLeft, int sourceTop, int sourceWidth, int sourceHeight,
                       int rowsBottomUp, const GammaCurve* displayTable, CColorManager* colorManager)
{
    SourceImage source;
    int top = 0;
    Output24 out;
    if (!Prepare(w, h, header, bits, palette, sourceLeft, sourceTop, sourceWidth, sourceHeight, rowsBottomUp, source,
                 top) ||
        !out.Allocate(w, h, 1, w < sourceWidth || h < sourceHeight))
        return 0;
    // The shorter run length on each axis. A run is taken to be either this or one longer: 10
    // pixels over 4 columns gives 2, so runs of 2 or 3.
    const int kx = w / sourceWidth, ky = h / sourceHeight;
    const std::vector<int> columnRuns = BuildRunTable(w, sourceWidth);
    const std::vector<int> rowRuns = BuildRunTable(h, sourceHeight);
    // Approximates 2^23 / k, so that a step t can be multiplied instead of divided; k = 3 gives
    // 2796202. A k of 0, from a destination smaller than the rectangle, must not reach the
    // division.
    const auto reciprocal = [](int k) -> std::int64_t { return k == 0 ? 1 : (2147483648LL / k) >> 8; };
    const std::int64_t rx0 = reciprocal(kx), rx1 = reciprocal(kx + 1);
    const std::int64_t ry0 = reciprocal(ky), ry1 = reciprocal(ky + 1);
    // The output row of each source step: the first row of its run; the last step lands on the
    // extra row.
    std::vector<int> stepRow(static_cast<std::size_t>(sourceHeight) + 1, 0);
    // Row runs of 3 and 2 with h = 5 give steps 0, 3, 5, and row 5 is the spare one. The cap at h
    // keeps the index inside the allocated rows.
    for (int k = 1; k <= sourceHeight; ++k)
        stepRow[static_cast<std::size_t>(k)] =
            std::min(stepRow[static_cast<std::size_t>(k) - 1] + rowRuns[static_cast<std::size_t>(k) - 1], h);
    // Returns a + (b - a) * t / run with 23 fraction bits, rounded down: from 10 to 40 at step 1
    // of 3 it gives 19, because the reciprocal was cut off. Step 0 returns a exactly.
    const auto lerp = [](int a, int b, int t, std::int64_t r) {
        return static_cast<BYTE>((static_cast<std::int64_t>(a) * 8388608 + t * (b - a) * r) >> 23);
    };
#pragma omp parallel for schedule(static)
    for (int k = 0; k <= sourceHeight; ++k) {
        // The last k reads one row below the rectangle, so an edge blends toward the pixel that
        // really follows it. On the source's last row there is none and that row is repeated.
        const int row = std::min(top + k, source.height - 1);
        BYTE* line = out.rows[static_cast<std::size_t>(stepRow[static_cast<std::size_t>(k)])];
        int o = 0;
        for (int i = 0; i < sourceWidth; ++i) {
            const int sxA = sourceLeft + i;
            // The same rule for columns: the right neighbour may lie outside the rectangle but not
            // outside the source.
            const int sxB = sxA >= source.width - 1 ? sxA : sxA + 1;
            int a[3], b[3];
            FetchBGR(source, sxA, row, a);
            FetchBGR(source, sxB, row, b);
            const int run = columnRuns[static_cast<std::size_t>(i)];
            const std::int64_t r = run == kx ? rx0 : rx1;
            for (int t = 0; t < run && o < w; ++t, ++o)
                for (int c = 0; c < 3; ++c)
                    line[3 * o + c] = lerp(a[c], b[c], t, r);
        }
    }
#pragma omp parallel for schedule(static)
    // Starts after the first loop's implicit barrier, when the anchor rows are complete. Each
    // iteration owns one byte column, so threads never write the same byte.
    for (int column = 0; column < w * 3; ++column) {
        for (int k = 0; k < sourceHeight; ++k) {
            const int run = rowRuns[static_cast<std::size_t>(k)];
            const std::int64_t r = run == ky ? ry0 : ry1;
            const int first = stepRow[static_cast<std::size_t>(k)];
            const int a = out.rows[static_cast<std::size_t>(first)][column];
            const int b = out.rows[static_cast<std::size_t>(stepRow[static_cast<std::size_t>(k) + 1])][column];
            // Step 0 is the anchor itself and is skipped; overwriting it would disturb the blend
            // of the run above, which reads it as its end value.
            for (int t = 1; t < run && first + t < h; ++t)
                out.rows[static_cast<std::size_t>(first + t)][column] = lerp(a, b, t, r);
        }
    }
    return Finish(dc, x, y, w, h, out, rowsBottomUp, displayTable, colorManager);
}

int DrawShrunkSection(CDC* dc, int x, int y, int w, int h, HBITMAP section, int sourceLeft, int sourceTop,
                      int sourceWidth, int sourceHeight, int rowsBottomUp, int warnShadows, int warnHighlights,
                      int shadowLimit, int highlightLimit, const GammaCurve* displayTable,
                      std::unique_ptr<BYTE[]>* kept, int keepBuffer, CColorManager* colorManager)
{
    DIBSECTION ds;
    RGBQUAD palette[256];
    if (!ReadSection(dc, section, ds, palette))
        return 0;
    // The bits are read in place from the section's memory, without a copy. The palette lives in
    // this frame, which is long enough because the drawing finishes before the call returns.
    return DrawShrunk(dc, x, y, w, h, &ds.dsBmih, static_cast<const BYTE*>(ds.dsBm.bmBits), palette, sourceLeft,
                      sourceTop, sourceWidth, sourceHeight, rowsBottomUp, warnShadows, warnHighlights, shadowLimit,
                      highlightLimit, displayTable, kept, keepBuffer, colorManager);
}

int DrawEnlargedNearestSection(CDC* dc, int x, int y, int w, int h, HBITMAP section, int sourceLeft, int sourceTop,
                               int sourceWidth, int sourceHeight, int rowsBottomUp, int warnShadows, int warnHighlights,
                               int shadowLimit, int highlightLimit, const GammaCurve* displayTable,
                               CColorManager* colorManager)
{
    DIBSECTION ds;
    RGBQUAD palette[256];
    if (!ReadSection(dc, section, ds, palette))
        return 0;
    // For sections above 8 bits a pixel the palette passed on is all zeros, as ReadSection fills
    // it from the context just for paletted ones.
    return DrawEnlargedNearest(dc, x, y, w, h, &ds.dsBmih, static_cast<const BYTE*>(ds.dsBm.bmBits), palette,
                               sourceLeft, sourceTop, sourceWidth, sourceHeight, rowsBottomUp, warnShadows,
                               warnHighlights, shadowLimit, highlightLimit, displayTable, colorManager);
}

int DrawEnlargedSmoothSection(CDC* dc, int x, int y, int w, int h, HBITMAP section, int sourceLeft, int sourceTop,
                              int sourceWidth, int sourceHeight, int rowsBottomUp, const GammaCurve* displayTable,
                              CColorManager* colorManager)
{
    DIBSECTION ds;
    RGBQUAD palette[256];
    if (!ReadSection(dc, section, ds, palette))
        return 0;
    // The smooth routine has no tint step, hence no warning flags or limits among the arguments.
    return DrawEnlargedSmooth(dc, x, y, w, h, &ds.dsBmih, static_cast<const BYTE*>(ds.dsBm.bmBits), palette, sourceLeft,
                              sourceTop, sourceWidth, sourceHeight, rowsBottomUp, displayTable, colorManager);
}
