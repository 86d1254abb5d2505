/*
 * Shows part of an image around a centre point, in a window steered by messages. WindowProc stores
 * what they carry, and paintEvent draws from those fields, taking the page area from SourceRect
 * and scaling it to the window. The view zoom, power, smoothing and relative messages merely store
 * their value, so their effect waits for the next repaint.
 */
#include "imageview/MagnifyWindow.h"

#include "imageio/Image.h"
#include "imaging/CDIB.h"
#include "platform/gdi/CDC.h"
#include "platform/window/WindowMessages.h"

#include <QPainter>
#include <QRegion>

#include <algorithm>

namespace {

QColor MagnifierColour(COLORREF colour)
{
    return QColor(GetRValue(colour), GetGValue(colour), GetBValue(colour));
}

} // namespace

// Size of the page area that fills the client area. A client 200 wide at power 2 covers 100 page
// pixels, or 200 if the power is relative to a view zoom of 0.5. A power of zero or less counts as
// 1, and a side is at least one pixel.
SIZE MagnifierSourceSize(SIZE client, double power, double viewZoom, bool relative)
{
    double width = power > 0 ? client.cx / power : client.cx;
    double height = power > 0 ? client.cy / power : client.cy;
    if (relative && viewZoom > 0) {
        width /= viewZoom;
        height /= viewZoom;
    }
    return SIZE{std::max<LONG>(1, static_cast<LONG>(width)), std::max<LONG>(1, static_cast<LONG>(height))};
}

MagnifyWindow* CreateMagnifyWindow(HINSTANCE, QWidget* parent)
{
    auto* window = new MagnifyWindow(parent);
    window->Create(u"MagnifyWindow", RECT{0, 0, 0, 0}, parent, 0);
    window->setWindowTitle(QStringLiteral("ZEL Magnify Window"));
    return window;
}

MagnifyWindow::MagnifyWindow(QWidget* parent)
    : CWnd(parent), m_topColour(RGB(109, 109, 109)), m_bottomColour(RGB(109, 109, 109)),
      m_frameColour(RGB(100, 100, 100))
{
    // Floating, the mouse goes through to the view below.
    setAttribute(Qt::WA_TransparentForMouseEvents, true);
}

// The mask is made for the present size, so a change of size or of m_round has to be followed by
// this call.
void MagnifyWindow::ApplyRegion()
{
    const QRect area(0, 0, width() + 1, height() + 1);
    if (m_round && width() > 0 && height() > 0)
        setMask(QRegion(area, QRegion::Ellipse));
    else
        clearMask();
}

RECT MagnifyWindow::SourceRect() const
{
    const SIZE source = MagnifierSourceSize(SIZE{width(), height()}, m_power, m_viewZoom, m_relative);
    const int pageWidth = m_page.width();
    const int pageHeight = m_page.height();
    // With a page 300 wide, a source 100 wide and the centre at 280, x starts at 230 and is pulled
    // back to 200. On a page 80 wide the limit is -20, raised to 0, and the right edge stops at
    // 80.
    LONG x = std::max<LONG>(0, m_centre.x - source.cx / 2);
    LONG y = std::max<LONG>(0, m_centre.y - source.cy / 2);
    // Pulled back inside the page; a page narrower than the area shows whole.
    x = std::max<LONG>(0, std::min<LONG>(x, pageWidth - source.cx));
    y = std::max<LONG>(0, std::min<LONG>(y, pageHeight - source.cy));
    return RECT{x, y, std::min<LONG>(x + source.cx, pageWidth), std::min<LONG>(y + source.cy, pageHeight)};
}

LRESULT MagnifyWindow::WindowProc(UINT message, WPARAM wParam, LPARAM lParam)
{
    switch (message) {
    case WM_MAGNIFY_VIEW_ZOOM:
        if (const auto* zoom = reinterpret_cast<const double*>(lParam))
            m_viewZoom = *zoom;
        break;
    case WM_MAGNIFY_CENTRE:
        if (const auto* point = reinterpret_cast<const POINT*>(lParam)) {
            m_centre = *point;
            update();
        }
        break;
    case WM_MAGNIFY_SMOOTHING: m_smoothing = static_cast<int>(lParam); break;
    case WM_MAGNIFY_ROUND:
        m_round = lParam != 0 && !m_docked;
        ApplyRegion();
        break;
    case WM_MAGNIFY_IMAGE:
        m_image = reinterpret_cast<Image*>(lParam);
        // Makes the next paint convert the page again, even if the new image's bitmap happens to
        // lie at the same address as the old one.
        m_pageSource = nullptr;
        update();
        break;
    case WM_MAGNIFY_SIZE:
        if (const auto* size = reinterpret_cast<const SIZE*>(lParam)) {
            m_width = size->cx;
            m_height = size->cy;
            resize(m_width, m_height);
            ApplyRegion();
        }
        break;
    case WM_MAGNIFY_POWER:
        if (const auto* power = reinterpret_cast<const double*>(lParam))
            m_power = *power;
        break;
    case WM_MAGNIFY_DOCKED:
        m_docked = lParam != 0;
        // A docked window is rectangular. The round message checks m_docked too, so the order of
        // the two messages does not matter for that.
        if (m_docked)
            m_round = false;
        // Docked, it takes the mouse; floating, the mouse passes through.
        setAttribute(Qt::WA_TransparentForMouseEvents, !m_docked);
        ApplyRegion();
        break;
    case WM_MAGNIFY_RELATIVE: m_relative = lParam != 0; break;
    case WM_MAGNIFY_COLOURS:
        m_topColour = static_cast<COLORREF>(wParam);
        m_bottomColour = static_cast<COLORREF>(lParam);
        update();
        break;
    case WM_MAGNIFY_FRAME_COLOUR:
        m_frameColour = static_cast<COLORREF>(wParam);
        update();
        break;
    default: break;
    }
    return CWnd::WindowProc(message, wParam, lParam);
}

void MagnifyWindow::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    QLinearGradient gradient(0, 0, 0, height());
    gradient.setColorAt(0, MagnifierColour(m_topColour));
    gradient.setColorAt(1, MagnifierColour(m_bottomColour));
    painter.fillRect(rect(), gradient);
    // A source callback, if set, takes precedence over the image given by message.
    Image* image = m_imageSource ? m_imageSource() : m_image;
    if (image && image->IsPageDecoded(-1)) {
        const CDIBPtr page = image->GetPageDIB(-1);
        // The converted page is cached under the bitmap's address, so moving the magnifier does
        // not convert the whole page at each repaint.
        if (page.IsValid() && page.IsValid() != m_pageSource) {
            m_page = page->GetBits() ? DibToQImage(page->GetBitmapInfo(), page->GetBits()) : QImage();
            m_pageSource = page.IsValid();
        }
        if (!m_page.isNull()) {
            const RECT source = SourceRect();
            const QRect from(source.left, source.top, source.right - source.left, source.bottom - source.top);
            const double scale = m_power * (m_relative ? m_viewZoom : 1.0);
            QRect to(0, 0, static_cast<int>(from.width() * scale), static_cast<int>(from.height() * scale));
            // A page smaller than the area is centred along that side.
            to.moveLeft(to.width() < width() ? (width() - to.width()) / 2 : 0);
            to.moveTop(to.height() < height() ? (height() - to.height()) / 2 : 0);
            // A source side raised to the one-pixel minimum can scale past the window. Once both
            // sides are covered, the target is the window itself.
            if (to.width() >= width() && to.height() >= height())
                to = rect();
            // The limit applies to the total scale: at view zoom 0.5 it is 2.4, and 2.4 * 0.5 =
            // 1.2. Up to it the picture is smoothed in any case; above it, smoothing value 1 shows
            // plain pixels.
            const double fastLimit = m_relative && m_viewZoom > 0 ? 1.2 / m_viewZoom : 1.2;
            const bool smooth = fastLimit >= m_power || m_smoothing != 1;
            painter.setRenderHint(QPainter::SmoothPixmapTransform, smooth);
            painter.drawImage(to, m_page, from);
        }
    }
    painter.setRenderHint(QPainter::Antialiasing, false);
    painter.setPen(QPen(MagnifierColour(m_frameColour), 1));
    painter.setBrush(Qt::NoBrush);
    if (m_round)
        painter.drawEllipse(rect().adjusted(0, 0, -1, -1));
    else
        painter.drawRect(rect().adjusted(0, 0, -1, -1));
}
