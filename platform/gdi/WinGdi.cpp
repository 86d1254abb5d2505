#include "platform/gdi/WinGdi.h"

#include <cstdlib>
#include <cstring>
#include <memory>
#include <mutex>
#include <new>
#include <unordered_map>
#include <vector>

struct HBITMAP__ {
    BITMAPINFOHEADER header;
    std::vector<RGBQUAD> colors;
    std::unique_ptr<BYTE[]> bits;
};

struct HBRUSH__ {
    COLORREF color;
    bool hollow;
};

namespace {

HBRUSH__ g_stockBrushes[] = {{0xFFFFFF, false}, {0xC0C0C0, false}, {0x808080, false},
                             {0x404040, false}, {0x000000, false}, {0, true}};

std::mutex g_sectionsLock;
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
    if (h.biBitCount <= 8)
        colors =
            h.biClrUsed != 0 && h.biClrUsed < (1u << h.biBitCount) ? static_cast<int>(h.biClrUsed) : 1 << h.biBitCount;
    const auto* table = reinterpret_cast<const RGBQUAD*>(reinterpret_cast<const BYTE*>(info) + h.biSize);
    object->colors.assign(table, table + colors);
    object->bits.reset(new (std::nothrow) BYTE[stride * height]());
    if (!object->bits)
        return nullptr;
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
    return index >= 0 && index < count ? &g_stockBrushes[index] : nullptr;
}

HBRUSH AsStockBrush(HGDIOBJ object)
{
    for (HBRUSH__& brush : g_stockBrushes)
        if (object == &brush)
            return &brush;
    return nullptr;
}

BOOL GetBrushColor(HBRUSH brush, COLORREF* color)
{
    if (!brush || brush->hollow)
        return FALSE;
    if (color)
        *color = brush->color;
    return TRUE;
}
