/*
 * Fills, copies, pastes, compares and averages DIB pixels, checking depths and sizes before any
 * pixel is touched. Two row orders occur: the rectangle and band copies count memory rows, while
 * PasteDIBAt and the keyed and masked pastes count from the top. The rectangle copies share one
 * clipped loop that runs in either direction, and the pastes share a clipping rule of their own. A
 * mask from MakeKeyColorMask suits both PasteDIBMasked and the averages, since 0 means leave out
 * in all of them.
 */
#include "imaging/FillCopy.h"

#include "imaging/CDIB.h"
#include "imaging/CDIBFactory.h"

#include <algorithm>
#include <cstdint>
#include <cstring>

namespace {

bool Is24(const CDIBPtr& dib)
{
    return dib.IsValid() && dib->GetBitCount() == 24;
}

// Memory rows bottom .. top - 1 and columns left .. right - 1 of the rectangle, pixel by pixel,
// calling copy(sourceRow, sourceColumn, destinationRow, destinationColumn) where both lie inside.
template <typename Copy>
void ForEachRectPixel(const CDIB& source, const CDIB& destination, const RECT& rect, bool intoRect, Copy copy)
{
    // The rectangle is bottom-up, so top must be the larger value: top 30 and bottom 10 cover
    // memory rows 10 to 29. With top below bottom the count is negative and nothing is copied.
    const int rows = rect.top - rect.bottom, columns = rect.right - rect.left;
    for (int i = 0; i < rows; ++i) {
        for (int j = 0; j < columns; ++j) {
            const int outerRow = rect.bottom + i, outerColumn = rect.left + j;
            // The picture outside the rectangle's coordinates is always indexed from 0. With
            // intoRect the source's pixel (0, 0) goes to (bottom, left); without it that place is
            // read and lands at (0, 0).
            const int sourceRow = intoRect ? i : outerRow, sourceColumn = intoRect ? j : outerColumn;
            const int targetRow = intoRect ? outerRow : i, targetColumn = intoRect ? outerColumn : j;
            // Tested for each pixel, so the rectangle may hang over any edge of either picture.
            if (sourceRow < 0 || sourceRow >= source.GetHeight() || sourceColumn < 0 ||
                sourceColumn >= source.GetWidth() || targetRow < 0 || targetRow >= destination.GetHeight() ||
                targetColumn < 0 || targetColumn >= destination.GetWidth())
                continue;
            copy(sourceRow, sourceColumn, targetRow, targetColumn);
        }
    }
}

void CopyRect24(const CDIBPtr& source, const CDIBPtr& destination, const RECT& rect, bool intoRect)
{
    ForEachRectPixel(*source, *destination, rect, intoRect, [&](int sr, int sc, int dr, int dc) {
        std::memcpy(destination->GetScanLine(dr) + 3 * static_cast<std::size_t>(dc),
                    source->GetScanLine(sr) + 3 * static_cast<std::size_t>(sc), 3);
    });
}

// Source pixels (i, j from the top) that land inside a 24-bit destination at (x + i, y + j).
template <typename Put> void ForEachPastedPixel(const CDIB& source, const CDIB& destination, int x, int y, Put put)
{
    // The range is cut to what both pictures hold: a source 20 wide at x = -5 in a target 10 wide
    // gives i = 5 to 14, landing on columns 0 to 9. With no overlap the range is empty and put is
    // not called.
    const int i0 = std::max(0, -x), i1 = std::min(source.GetWidth(), destination.GetWidth() - x);
    const int j0 = std::max(0, -y), j1 = std::min(source.GetHeight(), destination.GetHeight() - y);
    for (int j = j0; j < j1; ++j)
        for (int i = i0; i < i1; ++i)
            put(i, j);
}

bool CanPasteInto(const CDIBPtr& source, const CDIBPtr& destination)
{
    // Only the target is held to 24 bits; sources of other depths are read through GetPixel.
    return source.IsValid() && Is24(destination) && destination->IsContiguous();
}

} // namespace

BOOL FillDIB(const CDIBPtr& dib, COLORREF color, WORD fourth)
{
    if (!dib.IsValid())
        return FALSE;
    CDIB& d = *dib.Get();
    const int width = d.GetWidth(), height = d.GetHeight();
    // This branch fetches its rows one by one and returns before GetBits is asked for, so it does
    // not depend on the pixels being one block.
    if (d.GetBitCount() == 64) {
        // Channels are stored red first here, unlike the blue-first 24-bit rows. Multiplying by
        // 256 makes 255 into 65280.
        const WORD pixel[4] = {static_cast<WORD>(GetRValue(color) * 256), static_cast<WORD>(GetGValue(color) * 256),
                               static_cast<WORD>(GetBValue(color) * 256), fourth};
#pragma omp parallel for schedule(static)
        for (int row = 0; row < height; ++row) {
            BYTE* line = d.GetScanLine(row);
            for (int x = 0; x < width; ++x)
                std::memcpy(line + 8 * static_cast<std::size_t>(x), pixel, 8);
        }
        return TRUE;
    }
    BYTE* bits = d.GetBits();
    if (!bits)
        return FALSE;
    const std::size_t stride = d.GetStride();
    // Only the first row is painted here, and the loop below repeats it. The 8-bit and 16-bit
    // cases use the red component alone, so pass a grey.
    switch (d.GetBitCount()) {
    case 8: std::memset(bits, GetRValue(color), stride); break;
    case 16:
        for (int x = 0; x < width; ++x) {
            const WORD v = static_cast<WORD>(GetRValue(color) * 256);
            std::memcpy(bits + 2 * x, &v, 2);
        }
        break;
    case 24:
        for (int x = 0; x < width; ++x) {
            bits[3 * x] = GetBValue(color);
            bits[3 * x + 1] = GetGValue(color);
            bits[3 * x + 2] = GetRValue(color);
        }
        break;
    default: return FALSE;
    }
    // Whole strides are copied, padding included, which relies on the rows following one another
    // in memory.
    for (int row = 1; row < height; ++row)
        std::memcpy(bits + static_cast<std::size_t>(row) * stride, bits, stride);
    return TRUE;
}

void FillDIB16(const CDIBPtr& dib, WORD value)
{
    // The value is stored as given, without the scaling by 256 that FillDIB applies.
    if (!dib.IsValid() || dib->GetBitCount() != 16 || !dib->GetBits())
        return;
    BYTE* bits = dib->GetBits();
    const std::size_t stride = dib->GetStride();
    for (int row = 0; row < dib->GetHeight(); ++row) {
        BYTE* line = bits + static_cast<std::size_t>(row) * stride;
        for (int x = 0; x < dib->GetWidth(); ++x)
            std::memcpy(line + 2 * static_cast<std::size_t>(x), &value, 2);
    }
}

BOOL CopyDIBPixels(CDIBPtr source, CDIBPtr destination)
{
    if (!source.IsValid() || !destination.IsValid())
        return FALSE;
    const CDIB& s = *source;
    const CDIB& d = *destination;
    // Rows are copied at the source's length, so the destination's rows must be as long and as many.
    if (s.GetPixelFormat() != d.GetPixelFormat() || s.GetBitCount() != d.GetBitCount() ||
        s.GetWidth() != d.GetWidth() || s.GetHeight() > d.GetHeight())
        return FALSE;
    // The target may be taller than the source; its memory rows beyond the source's height keep
    // their contents.
    const int height = s.GetHeight();
    // Strides can differ at equal width when one picture pads its rows more; the shorter one still
    // holds all the pixels.
    const std::size_t length = std::min(s.GetStride(), d.GetStride());
#pragma omp parallel for schedule(static)
    for (int row = 0; row < height; ++row)
        std::memcpy(d.GetScanLine(row), s.GetScanLine(row), length);
    return TRUE;
}

BOOL PasteDIB24IntoRect(const CDIBPtr& source, const CDIBPtr& destination, const RECT& rect)
{
    if (!Is24(source) || !Is24(destination))
        return FALSE;
    CopyRect24(source, destination, rect, true);
    // TRUE means the depths were right, not that a pixel was written: a rectangle entirely outside
    // the picture returns it too.
    return TRUE;
}

void CropDIB24FromRect(const CDIBPtr& source, const CDIBPtr& destination, const RECT& rect)
{
    if (Is24(source) && Is24(destination))
        CopyRect24(source, destination, rect, false);
}

BOOL CopyRowBand(const CDIBPtr& source, const CDIBPtr& destination, int firstRow, int endRow, int firstSourceRow)
{
    if (!source.IsValid() || !destination.IsValid())
        return FALSE;
    // endRow is exclusive: 10 to 15 with firstSourceRow 0 copies source rows 0 to 4. An empty band
    // succeeds without its strides being compared.
    const int rows = endRow - firstRow;
    if (firstRow < 0 || endRow > destination->GetHeight() || rows < 0 || firstSourceRow < 0 ||
        firstSourceRow + rows > source->GetHeight())
        return FALSE;
    // Only row lengths are compared, not widths or formats, so the caller must pass pictures with
    // the same pixel layout.
    const std::size_t stride = source->GetStride();
    if (rows > 0 && stride > destination->GetStride())
        return FALSE;
    for (int i = 0; i < rows; ++i)
        std::memcpy(destination->GetScanLine(firstRow + i), source->GetScanLine(firstSourceRow + i), stride);
    return TRUE;
}

void PasteDIBAt(const CDIBPtr& source, const CDIBPtr& destination, int x, int y)
{
    if (!CanPasteInto(source, destination))
        return;
    const CDIB& s = *source;
    CDIB& d = *destination;
    // Equal depths allow whole row spans to be copied; other sources go pixel by pixel below.
    if (s.GetBitCount() == 24) {
        const int i0 = std::max(0, -x), i1 = std::min(s.GetWidth(), d.GetWidth() - x);
        const int j0 = std::max(0, -y), j1 = std::min(s.GetHeight(), d.GetHeight() - y);
        // Without this exit a negative width would turn into a huge size_t in the memcpy. Rows
        // need no such test, because their loop simply does not run.
        if (i1 <= i0)
            return;
        for (int r = j0; r < j1; ++r) {
            const BYTE* from = s.GetScanLine(s.GetHeight() - 1 - r);
            BYTE* to = d.GetScanLine(d.GetHeight() - 1 - y - r);
            std::memcpy(to + 3 * static_cast<std::size_t>(x + i0), from + 3 * static_cast<std::size_t>(i0),
                        3 * static_cast<std::size_t>(i1 - i0));
        }
        return;
    }
    ForEachPastedPixel(s, d, x, y, [&](int i, int j) {
        BYTE bgr[3];
        s.GetPixel(bgr, i, j);
        // GetPixel delivers blue, green, red, while RGB takes red first.
        d.SetPixel24(x + i, y + j, RGB(bgr[2], bgr[1], bgr[0]));
    });
}

void PasteDIBKeyed(const CDIBPtr& source, const CDIBPtr& destination, int x, int y, const BYTE key[3])
{
    if (!CanPasteInto(source, destination) || !key)
        return;
    const CDIB& s = *source;
    CDIB& d = *destination;
    ForEachPastedPixel(s, d, x, y, [&](int i, int j) {
        BYTE bgr[3];
        s.GetPixel(bgr, i, j);
        // One differing channel is enough to paste, so only exact matches of the key stay out and
        // near shades are copied. The key is in blue, green, red order.
        if (bgr[0] != key[0] || bgr[1] != key[1] || bgr[2] != key[2])
            d.SetPixel24(x + i, y + j, RGB(bgr[2], bgr[1], bgr[0]));
    });
}

void PasteDIBMasked(const CDIBPtr& source, const CDIBPtr& mask, const CDIBPtr& destination, int x, int y)
{
    if (!CanPasteInto(source, destination) || !mask.IsValid())
        return;
    const CDIB& s = *source;
    const CDIB& m = *mask;
    CDIB& d = *destination;
    ForEachPastedPixel(s, d, x, y, [&](int i, int j) {
        BYTE masked[3];
        // The mask is read at source coordinates, so it moves with the source and has to cover the
        // part being pasted.
        m.GetPixel(masked, i, j);
        // Only pure black holds a pixel back; a grey mask value pastes at full strength, without
        // blending.
        if (masked[0] == 0 && masked[1] == 0 && masked[2] == 0)
            return;
        BYTE bgr[3];
        s.GetPixel(bgr, i, j);
        d.SetPixel24(x + i, y + j, RGB(bgr[2], bgr[1], bgr[0]));
    });
}

CDIBPtr MakeKeyColorMask(CDIBPtr source, COLORREF key)
{
    const CDIBFactoryRef factory = CDIBFactory::Acquire();
    if (!Is24(source) || !factory)
        return {};
    const int width = source->GetWidth(), height = source->GetHeight();
    CDIBPtr mask = factory->GetGreyDIB(width, height);
    if (!mask)
        return {};
    for (int row = 0; row < height; ++row) {
        // Mask and source share memory row numbers, so no flip is needed.
        const BYTE* from = source->GetScanLine(row);
        BYTE* to = mask->GetScanLine(row);
        for (int x = 0; x < width; ++x) {
            const BYTE* p = from + 3 * static_cast<std::size_t>(x);
            const bool isKey = p[0] == GetBValue(key) && p[1] == GetGValue(key) && p[2] == GetRValue(key);
            to[x] = isKey ? 0 : 255;
        }
    }
    return mask;
}

// Compares stored bytes and not colours: palette pictures with the same indices but different
// colour tables count as equal. Two null pictures do not.
BOOL DIBPixelsEqual(CDIBPtr first, CDIBPtr second)
{
    if (!first.IsValid() || !second.IsValid())
        return FALSE;
    if (first->GetWidth() != second->GetWidth() || first->GetHeight() != second->GetHeight() ||
        first->GetBitCount() != second->GetBitCount())
        return FALSE;
    // Rows kept in blocks are longer than those of one block: the shorter row is all both hold.
    const std::size_t stride = std::min(first->GetStride(), second->GetStride());
    for (int row = 0; row < first->GetHeight(); ++row)
        if (std::memcmp(first->GetScanLine(row), second->GetScanLine(row), stride) != 0)
            return FALSE;
    return TRUE;
}

int GetAverageGrey24(const CDIBPtr& image, CDIBPtr mask)
{
    if (!Is24(image) || !image->IsContiguous())
        return -1;
    const int width = image->GetWidth(), height = image->GetHeight();
    // A mask of another depth is ignored and the whole picture averaged, whereas an 8-bit mask of
    // the wrong size is refused with -1.
    const bool masked = mask.IsValid() && mask->GetBitCount() == 8;
    if (masked && (mask->GetWidth() != width || mask->GetHeight() != height))
        return -1;
    std::int64_t sum = 0, count = 0;
    for (int row = 0; row < height; ++row) {
        const BYTE* line = image->GetScanLine(row);
        const BYTE* selected = masked ? mask->GetScanLine(row) : nullptr;
        for (int x = 0; x < width; ++x) {
            if (selected && selected[x] == 0)
                continue;
            const BYTE* p = line + 3 * static_cast<std::size_t>(x);
            // A plain mean of the channels, cut to an integer for each pixel before summing: 10,
            // 10, 12 counts as 10.
            sum += (p[0] + p[1] + p[2]) / 3;
            ++count;
        }
    }
    // An empty selection gives 0, the same as a black picture; only unusable input gives -1.
    return count ? static_cast<int>(sum / count) : 0;
}

int GetAverageGrey64(const CDIBPtr& image, CDIBPtr mask)
{
    if (!image.IsValid() || image->GetBitCount() != 64)
        return -1;
    const int width = image->GetWidth(), height = image->GetHeight();
    const int maskBits = mask.IsValid() ? mask->GetBitCount() : 0;
    const bool masked = maskBits == 8 || maskBits == 16;
    if (masked && (mask->GetWidth() != width || mask->GetHeight() != height))
        return -1;
    const CDIB& img = *image;
    const CDIB* selection = masked ? mask.Get() : nullptr;
    // Sums need 64 bits: 32 signed bits would overflow beyond 32768 white pixels. Each thread adds
    // into its own pair, and integer addition makes the total independent of how the rows are
    // divided.
    std::int64_t sum = 0, count = 0;
#pragma omp parallel for schedule(static) reduction(+ : sum, count)
    for (int row = 0; row < height; ++row) {
        const BYTE* line = img.GetScanLine(row);
        const BYTE* selected = selection ? selection->GetScanLine(row) : nullptr;
        for (int x = 0; x < width; ++x) {
            if (selected) {
                // A 16-bit mask pixel is selected when either of its bytes is non-zero, so the
                // value 256 counts although its low byte is 0.
                const bool on = maskBits == 8 ? selected[x] != 0
                                              : (selected[2 * static_cast<std::size_t>(x)] |
                                                 selected[2 * static_cast<std::size_t>(x) + 1]) != 0;
                if (!on)
                    continue;
            }
            // Only the three colour words are read; the fourth plays no part in the average.
            WORD words[3];
            std::memcpy(words, line + 8 * static_cast<std::size_t>(x), sizeof words);
            sum += (words[0] + words[1] + words[2]) / 3;
            ++count;
        }
    }
    return count ? static_cast<int>(sum / count) : 0;
}

COLORREF GetAverageColor(const CDIBPtr& image)
{
    // Unusable input returns 0, which callers cannot tell from a black average.
    if (!image.IsValid() || image->GetPixelFormat() != PF_RGB24)
        return 0;
    const int width = image->GetWidth(), height = image->GetHeight();
    if (width <= 0 || height <= 0)
        return 0;
    std::int64_t total[3] = {0, 0, 0};
    for (int row = 0; row < height; ++row) {
        const BYTE* line = image->GetScanLine(row);
        std::int64_t rowSum[3] = {0, 0, 0};
        for (int x = 0; x < width; ++x)
            for (int c = 0; c < 3; ++c)
                rowSum[c] += line[3 * static_cast<std::size_t>(x) + c];
        // Rows are averaged first and their means afterwards, which weighs pixels evenly because
        // the rows are equally wide. Both divisions drop the fraction, so a channel can come out
        // almost 2 below the exact mean.
        for (int c = 0; c < 3; ++c)
            total[c] += rowSum[c] / width;
    }
    return RGB(static_cast<BYTE>(total[2] / height), static_cast<BYTE>(total[1] / height),
               static_cast<BYTE>(total[0] / height));
}

CDIBPtr ConvertDIB24ToScaled64(CDIBPtr& result, const CDIBPtr& source)
{
    // Cleared first, so a failure returns null both ways. result and source must be different
    // variables, or this would empty the source.
    result = CDIBPtr();
    const CDIBFactoryRef factory = CDIBFactory::Acquire();
    if (!Is24(source) || !factory)
        return result;
    const int width = source->GetWidth(), height = source->GetHeight();
    CDIBPtr scaled = factory->GetDIB(width, height, 64);
    if (!scaled)
        return result;
    // One entry for each byte value spares the floating-point work per pixel. The output covers
    // only a small part of the 16-bit range: 255 maps to 393 and 128 to 197, fractions dropped.
    WORD table[256];
    for (int v = 0; v < 256; ++v)
        table[v] = static_cast<WORD>(v / 255.0 * 0.006 * 65535.0);
    for (int row = 0; row < height; ++row) {
        const BYTE* from = source->GetScanLine(row);
        BYTE* to = scaled->GetScanLine(row);
        for (int x = 0; x < width; ++x) {
            const BYTE* p = from + 3 * static_cast<std::size_t>(x);
            // The indices run 2, 1, 0 because the source bytes are blue first and the 64-bit words
            // red first.
            const WORD pixel[4] = {table[p[2]], table[p[1]], table[p[0]], 0};
            std::memcpy(to + 8 * static_cast<std::size_t>(x), pixel, sizeof pixel);
        }
    }
    result = scaled;
    return result;
}
