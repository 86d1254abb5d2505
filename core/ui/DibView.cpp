/*
 * Shows a borrowed bitmap in a small widget that can be driven by window messages or by direct
 * calls. WindowProc turns each message into the matching method, and both bitmap routes end in
 * SetDib, which stores two pointers and asks for a repaint. CenterInRect and paintEvent read those
 * pointers later, so a bitmap must be set before the window is fitted to it, and its memory must
 * stay valid while it is set.
 */
#include "core/ui/DibView.h"

#include "platform/gdi/CDC.h"
#include "platform/qxm/GlobalMemory.h"

#include <QPainter>
#include <qdrawutil.h>

#include <algorithm>

namespace {

// Width of the client edge: CenterInRect's 4 extra pixels are its two sides.
constexpr int kClientEdge = 2;

} // namespace

DibView::DibView(QWidget* parent) : QWidget(parent)
{
    CreateHandle(kDibViewClassName, {}, this);
}

DibView::~DibView()
{
    DestroyHandle();
}

LRESULT DibView::WindowProc(UINT message, WPARAM wParam, LPARAM lParam)
{
    switch (message) {
    case DVM_SETDIB:
        SetDib(reinterpret_cast<const BITMAPINFO*>(wParam), reinterpret_cast<const void*>(lParam));
        return 1;
    case DVM_SETPACKEDDIB: return SetPackedDib(reinterpret_cast<HGLOBAL>(lParam));
    case DVM_CENTERINRECT: return CenterInRect(reinterpret_cast<const RECT*>(lParam));
    default: return CWindowBase::WindowProc(message, wParam, lParam);
    }
}

void DibView::SetDib(const BITMAPINFO* info, const void* bits)
{
    // Later paints and CenterInRect read through these pointers, so the owner must set null before
    // freeing the bitmap.
    m_info = info;
    m_bits = bits;
    update();
}

BOOL DibView::SetPackedDib(HGLOBAL block)
{
    auto* header = static_cast<const BYTE*>(GlobalLock(block));
    if (!header)
        return FALSE;
    const auto* info = reinterpret_cast<const BITMAPINFO*>(header);
    const BITMAPINFOHEADER& h = info->bmiHeader;
    // In a packed DIB the pixels follow the header and colour table. An 8-bit bitmap with
    // biClrUsed 0 has 256 entries of 4 bytes, so with a 40-byte header its pixels start at 40 +
    // 1024 = 1064.
    DWORD colors = h.biClrUsed;
    if (colors == 0 && h.biBitCount <= 8)
        colors = 1u << h.biBitCount;
    SetDib(info, header + h.biSize + 4 * colors);
    return TRUE;
}

BOOL DibView::CenterInRect(const RECT* rect)
{
    if (!rect || !m_info)
        return FALSE;
    const LONG bitmapWidth = std::abs(m_info->bmiHeader.biWidth);
    const LONG bitmapHeight = std::abs(m_info->bmiHeader.biHeight);
    // A 50-pixel-wide bitmap in a box from 0 to 200 gives a width of 54 and a left edge of (200 -
    // 54) / 2 = 73. A larger bitmap is limited to the box plus the edge.
    const LONG width = std::min(rect->right - rect->left, bitmapWidth) + 4;
    const LONG height = std::min(rect->bottom - rect->top, bitmapHeight) + 4;
    const LONG left = (rect->left + rect->right - width) / 2;
    const LONG top = (rect->top + rect->bottom - height) / 2;
    setGeometry(left, top, width, height);
    return TRUE;
}

void DibView::ShowInRect(const BITMAPINFO* info, const void* bits, const RECT& box)
{
    if (!info || !bits) {
        SetDib(nullptr, nullptr);
        return;
    }
    hide();
    // This must come before CenterInRect, which takes the size from m_info.
    SetDib(info, bits);
    CenterInRect(&box);
    show();
    update();
}

void DibView::SetClientEdge(bool on)
{
    m_clientEdge = on;
    update();
}

void DibView::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    QRect client = rect();
    if (m_clientEdge) {
        qDrawShadePanel(&painter, client, palette(), true, kClientEdge);
        client.adjust(kClientEdge, kClientEdge, -kClientEdge, -kClientEdge);
    }
    if (client.isEmpty())
        return;
    if (m_info && m_bits) {
        CDC dc(&painter);
        dc.StretchDIBits(client.x(), client.y(), client.width(), client.height(), 0, 0,
                         std::abs(m_info->bmiHeader.biWidth), std::abs(m_info->bmiHeader.biHeight), m_bits, m_info,
                         DIB_RGB_COLORS, SRCCOPY);
    } else {
        painter.fillRect(client, palette().color(QPalette::Button));
    }
}

bool RegisterDibViewClass(HINSTANCE)
{
    return true;
}
