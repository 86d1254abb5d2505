/*
 * Keeps bitmaps, pens and stock brushes behind opaque handles and converts bitmap pixels between
 * depths. A created section or pen is owned by a map keyed by its own address, and a handle is
 * looked up there before it is dereferenced, each map under its own mutex. Stock objects live in
 * static arrays and are recognised by address, so they need no lock and cannot be deleted.
 * GetDIBits builds on the section map: it takes header, colours and pixel pointer under the lock,
 * then rewrites the caller's header and copies or converts rows.
 */
#include "platform/gdi/WinGdi.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <mutex>
#include <new>
#include <unordered_map>
#include <vector>

// The pixel block comes from calloc, so it has to go back through free and not delete[].
struct SectionBitsRelease {
    void operator()(BYTE* bits) const { std::free(bits); }
};

// The header's biSize is normalised to the plain 40 bytes, and its biHeight keeps its sign:
// positive for bottom-up rows, negative for top-down.
struct HBITMAP__ {
    BITMAPINFOHEADER header;
    std::vector<RGBQUAD> colors;
    std::unique_ptr<BYTE[], SectionBitsRelease> bits;
};

struct HBRUSH__ {
    COLORREF color;
    bool hollow;
};

struct HPEN__ {
    int style;
    int width;
    COLORREF color;
};

namespace {

// Order follows the stock indices WHITE_BRUSH (0) to NULL_BRUSH (5), since GetStockObject indexes
// straight into it; the last one is hollow.
HBRUSH__ g_stockBrushes[] = {{0xFFFFFF, false}, {0xC0C0C0, false}, {0x808080, false},
                             {0x404040, false}, {0x000000, false}, {0, true}};

// Same order as WHITE_PEN, BLACK_PEN and NULL_PEN, reached as index - WHITE_PEN.
HPEN__ g_stockPens[] = {{PS_SOLID, 1, 0xFFFFFF}, {PS_SOLID, 1, 0x000000}, {PS_NULL, 1, 0}};

std::mutex g_pensLock;
// Hold g_pensLock for as long as the map or an iterator into it is in use.
std::unordered_map<HPEN, std::unique_ptr<HPEN__>>& Pens()
{
    static std::unordered_map<HPEN, std::unique_ptr<HPEN__>> pens;
    return pens;
}

std::mutex g_sectionsLock;
// Hold g_sectionsLock in the same way. The map owns the sections, so erasing an entry frees its
// pixels.
std::unordered_map<HBITMAP, std::unique_ptr<HBITMAP__>>& Sections()
{
    static std::unordered_map<HBITMAP, std::unique_ptr<HBITMAP__>> sections;
    return sections;
}

bool SupportedDepth(int bits)
{
    return bits == 1 || bits == 4 || bits == 8 || bits == 16 || bits == 24 || bits == 32 || bits == 48 || bits == 64;
}

} // namespace

// The out pointer is cleared first, so each failure return leaves it null. On success it points
// into the section's own block and is valid until DeleteObject.
HBITMAP CreateDIBSection(CDC*, const BITMAPINFO* info, UINT usage, void** bits, HANDLE section, DWORD)
{
    if (bits)
        *bits = nullptr;
    if (!info || usage != DIB_RGB_COLORS || section != nullptr)
        return nullptr;
    const BITMAPINFOHEADER& h = info->bmiHeader;
    if (h.biSize < sizeof(BITMAPINFOHEADER) || !SupportedDepth(h.biBitCount) || h.biWidth <= 0 || h.biHeight == 0)
        return nullptr;
    const std::size_t stride = DibStride(h.biWidth, h.biBitCount);
    const std::size_t height = static_cast<std::size_t>(std::abs(static_cast<long long>(h.biHeight)));
    auto object = std::make_unique<HBITMAP__>();
    object->header = h;
    object->header.biSize = sizeof(BITMAPINFOHEADER);
    int colors = 0;
    // Deeper formats get no table. At 8 bits, biClrUsed 16 gives 16 colours, while 0 or anything
    // from 256 up gives the full 256.
    if (h.biBitCount <= 8)
        colors =
            h.biClrUsed != 0 && h.biClrUsed < (1u << h.biBitCount) ? static_cast<int>(h.biClrUsed) : 1 << h.biBitCount;
    // The table starts biSize bytes in, which also skips the extra fields of a longer header. The
    // caller must supply as many entries as were counted above.
    const auto* table = reinterpret_cast<const RGBQUAD*>(reinterpret_cast<const BYTE*>(info) + h.biSize);
    object->colors.assign(table, table + colors);
    // Zeroed by the allocator: a large section's fresh pages come zero from the system, so they are
    // not cleared a second time before their first use.
    object->bits.reset(static_cast<BYTE*>(std::calloc(height, stride)));
    if (!object->bits)
        return nullptr;
    // Taken before the move below, which leaves object empty.
    HBITMAP handle = object.get();
    if (bits)
        *bits = object->bits.get();
    std::lock_guard lock(g_sectionsLock);
    Sections().emplace(handle, std::move(object));
    return handle;
}

int GetObject(HBITMAP bitmap, int size, void* out)
{
    if (!out || size != static_cast<int>(sizeof(DIBSECTION)))
        return 0;
    std::lock_guard lock(g_sectionsLock);
    const auto it = Sections().find(bitmap);
    if (it == Sections().end())
        return 0;
    const HBITMAP__& s = *it->second;
    DIBSECTION ds;
    ds.dsBm.bmWidth = s.header.biWidth;
    ds.dsBm.bmHeight = std::abs(s.header.biHeight);
    ds.dsBm.bmWidthBytes = static_cast<LONG>(DibStride(s.header.biWidth, s.header.biBitCount));
    ds.dsBm.bmPlanes = 1;
    ds.dsBm.bmBitsPixel = s.header.biBitCount;
    // The live block and not a copy: writing through it changes the section, and it dies with the
    // section.
    ds.dsBm.bmBits = s.bits.get();
    ds.dsBmih = s.header;
    std::memcpy(out, &ds, sizeof ds);
    return static_cast<int>(sizeof ds);
}

UINT GetDIBColorTable(HBITMAP bitmap, UINT start, UINT count, RGBQUAD* colors)
{
    if (!colors)
        return 0;
    std::lock_guard lock(g_sectionsLock);
    const auto it = Sections().find(bitmap);
    if (it == Sections().end())
        return 0;
    const auto& table = it->second->colors;
    UINT copied = 0;
    for (UINT i = start; i < table.size() && copied < count; ++i)
        colors[copied++] = table[i];
    return copied;
}

BOOL DeleteObject(HBITMAP bitmap)
{
    // Declared before the lock so that it is destroyed after it: the memory is freed once the
    // mutex is released.
    std::unique_ptr<HBITMAP__> doomed;
    std::lock_guard lock(g_sectionsLock);
    const auto it = Sections().find(bitmap);
    if (it == Sections().end())
        return FALSE;
    doomed = std::move(it->second);
    Sections().erase(it);
    return TRUE;
}

HGDIOBJ GetStockObject(int index)
{
    constexpr int count = static_cast<int>(sizeof g_stockBrushes / sizeof g_stockBrushes[0]);
    if (index >= 0 && index < count)
        return &g_stockBrushes[index];
    if (index >= WHITE_PEN && index <= NULL_PEN)
        return &g_stockPens[index - WHITE_PEN];
    return nullptr;
}

HPEN CreatePen(int style, int width, COLORREF color)
{
    if (style != PS_SOLID && style != PS_NULL)
        return nullptr;
    auto pen = std::make_unique<HPEN__>(HPEN__{style, width < 1 ? 1 : width, color & 0xFFFFFF});
    HPEN handle = pen.get();
    std::lock_guard lock(g_pensLock);
    Pens().emplace(handle, std::move(pen));
    return handle;
}

BOOL DeleteObject(HPEN pen)
{
    // Outlives the lock, as in the section overload, so the pen is freed outside it.
    std::unique_ptr<HPEN__> doomed;
    std::lock_guard lock(g_pensLock);
    const auto it = Pens().find(pen);
    if (it == Pens().end())
        return FALSE;
    doomed = std::move(it->second);
    Pens().erase(it);
    return TRUE;
}

// Only compares addresses and never looks inside the object, so a pointer to some other kind of
// object can be asked about.
HPEN AsPen(HGDIOBJ object)
{
    for (HPEN__& pen : g_stockPens)
        if (object == &pen)
            return &pen;
    std::lock_guard lock(g_pensLock);
    const auto it = Pens().find(static_cast<HPEN>(object));
    return it == Pens().end() ? nullptr : it->first;
}

BOOL GetPenInfo(HPEN pen, int* style, int* width, COLORREF* color)
{
    // Vets the handle before the fields below are read through it.
    if (!AsPen(pen))
        return FALSE;
    if (style)
        *style = pen->style;
    if (width)
        *width = pen->width;
    if (color)
        *color = pen->color;
    return TRUE;
}

// The caller's header is both request and answer: depth, row direction and header size must be
// read from it before it is reset. The order is snapshot, header, colour table, then rows, so a
// call without bits returns after the first three.
int GetDIBits(CDC*, HBITMAP bitmap, UINT start, UINT lines, void* bits, BITMAPINFO* info, UINT usage)
{
    if (!info || usage != DIB_RGB_COLORS)
        return 0;
    // A copy of the section, so the lock is not held while converting.
    BITMAPINFOHEADER source;
    std::vector<RGBQUAD> colors;
    const BYTE* pixels = nullptr;
    {
        std::lock_guard lock(g_sectionsLock);
        const auto it = Sections().find(bitmap);
        if (it == Sections().end())
            return 0;
        source = it->second->header;
        colors = it->second->colors;
        pixels = it->second->bits.get();
    }
    BITMAPINFOHEADER& h = info->bmiHeader;
    if (h.biSize < sizeof(BITMAPINFOHEADER))
        return 0;
    const int depth = h.biBitCount == 0 ? source.biBitCount : h.biBitCount;
    const bool sameDepth = depth == source.biBitCount;
    if (!sameDepth && depth != 24 && depth != 32)
        return 0;
    const int width = source.biWidth;
    const int height = std::abs(source.biHeight);
    // With biBitCount 0 the header is a pure query, so its biHeight is not taken as a request.
    const bool wantTopDown = h.biBitCount != 0 && h.biHeight < 0;
    // Kept across the reset because the colour table is written this many bytes into info.
    const DWORD headerSize = h.biSize;
    h = BITMAPINFOHEADER{};
    h.biSize = headerSize;
    h.biWidth = width;
    h.biHeight = wantTopDown ? -height : height;
    h.biPlanes = 1;
    h.biBitCount = static_cast<WORD>(depth);
    // A same-depth read keeps BI_GREY16 and BI_RGB16, so the receiver can still tell those
    // layouts; converted pixels are BI_RGB.
    h.biCompression = sameDepth && source.biCompression != BI_BITFIELDS ? source.biCompression : BI_RGB;
    const std::size_t stride = DibStride(width, depth);
    h.biSizeImage = static_cast<DWORD>(stride * static_cast<std::size_t>(height));
    if (sameDepth && depth <= 8) {
        // Zero stands for a full table: 256 colours at 8 bits are reported as 0, 16 colours as 16.
        // The caller must have room for the entries copied next.
        h.biClrUsed = static_cast<DWORD>(colors.size()) == (1u << depth) ? 0 : static_cast<DWORD>(colors.size());
        std::memcpy(reinterpret_cast<BYTE*>(info) + headerSize, colors.data(), colors.size() * sizeof(RGBQUAD));
    }
    if (!bits)
        return height;
    if (start >= static_cast<UINT>(height))
        return 0;
    const UINT count = std::min<UINT>(lines, static_cast<UINT>(height) - start);
    const std::size_t sourceStride = DibStride(width, source.biBitCount);
    // Memory row of the section holding bottom-up row r.
    auto sourceRow = [&](int r) {
        // In a top-down section of 100 rows, bottom-up row 0 is memory row 99.
        const int memory = source.biHeight > 0 ? r : height - 1 - r;
        return pixels + static_cast<std::size_t>(memory) * sourceStride;
    };
    auto targetRow = [&](UINT i) { // i-th row read, bottom-up from start
        // Top-down output reverses only the rows read: of 10 rows, the lowest (i = 0) lands at
        // index 9.
        const std::size_t index = wantTopDown ? count - 1 - i : i;
        return static_cast<BYTE*>(bits) + index * stride;
    };
    std::vector<RGBQUAD> palette(colors);
    for (UINT i = 0; i < count; ++i) {
        const BYTE* in = sourceRow(static_cast<int>(start + i));
        BYTE* out = targetRow(i);
        if (sameDepth) {
            // Width and depth match, so both strides are equal and the padding is copied too.
            std::memcpy(out, in, stride);
            continue;
        }
        const int outBytes = depth / 8;
        for (int x = 0; x < width; ++x) {
            BYTE b = 0, g = 0, r = 0;
            switch (source.biBitCount) {
            case 1:
            case 4:
            case 8: {
                const int bitsPer = source.biBitCount;
                // The leftmost pixel sits in the high bits: at 4 bits, x = 0 shifts by 4 and x = 1
                // by 0.
                const int shift = 8 - bitsPer - (x * bitsPer) % 8;
                const unsigned index = (in[x * bitsPer / 8] >> shift) & ((1u << bitsPer) - 1);
                // An index past a short colour table comes out black.
                if (index < palette.size()) {
                    b = palette[index].rgbBlue;
                    g = palette[index].rgbGreen;
                    r = palette[index].rgbRed;
                }
                break;
            }
            case 16: {
                const unsigned v = in[2 * x] | (in[2 * x + 1] << 8);
                if (source.biCompression == BI_GREY16)
                    b = g = r = static_cast<BYTE>(v >> 8);
                else {
                    // Five bits per channel, moved to the top of the byte without filling the low
                    // bits: 0x7FFF becomes 248, 248, 248.
                    r = static_cast<BYTE>((v >> 7) & 0xF8);
                    g = static_cast<BYTE>((v >> 2) & 0xF8);
                    b = static_cast<BYTE>((v & 31) << 3);
                }
                break;
            }
            case 24: b = in[3 * x], g = in[3 * x + 1], r = in[3 * x + 2]; break;
            case 32: b = in[4 * x], g = in[4 * x + 1], r = in[4 * x + 2]; break;
            // Channels are 16-bit little-endian words, red first, so the odd bytes are the high
            // halves. At 64 bits the fourth channel is dropped.
            case 48: r = in[6 * x + 1], g = in[6 * x + 3], b = in[6 * x + 5]; break;
            case 64: r = in[8 * x + 1], g = in[8 * x + 3], b = in[8 * x + 5]; break;
            default: return 0;
            }
            BYTE* pixel = out + static_cast<std::size_t>(x) * outBytes;
            pixel[0] = b;
            pixel[1] = g;
            pixel[2] = r;
            if (outBytes == 4)
                pixel[3] = 0;
        }
    }
    return static_cast<int>(count);
}

// An address comparison like the one in AsPen, without a lock because the array never changes
// size.
HBRUSH AsStockBrush(HGDIOBJ object)
{
    for (HBRUSH__& brush : g_stockBrushes)
        if (object == &brush)
            return &brush;
    return nullptr;
}

// Reads through the pointer unchecked except for null, so pass a handle that AsStockBrush has
// answered.
BOOL GetBrushColor(HBRUSH brush, COLORREF* color)
{
    if (!brush || brush->hollow)
        return FALSE;
    if (color)
        *color = brush->color;
    return TRUE;
}
