#include "ui/sliders/CHistogramMarker.h"

#include "platform/gdi/CDC.h"

#include <QContextMenuEvent>
#include <QPainter>

#include <algorithm>
#include <cmath>
#include <cstdlib>

CHistogramMarker::CHistogramMarker(QWidget* parent) : CWnd(parent) {}

CHistogramMarker::~CHistogramMarker()
{
    DestroyHandle();
}

BOOL CHistogramMarker::ReplaceControl(QWidget* placeholder, int id)
{
    if (!placeholder)
        return FALSE;
    QWidget* parent = placeholder->parentWidget();
    const QRect place = placeholder->geometry();
    delete placeholder;
    setWindowTitle(QStringLiteral("Test"));
    const BOOL created =
        Create(u"", RECT{place.left(), place.top(), place.right() + 1, place.bottom() + 1}, parent, id);
    show();
    return created;
}

int CHistogramMarker::OnCreate()
{
    const int h = height(), w = width();
    m_halfWidth = h - 1;
    m_origin = h - 2;
    m_markerWidth = 2 * h - 3;
    m_scaleWidth = w - 2 * h + 4;
    return 0;
}

void CHistogramMarker::UpdateRatio()
{
    // Equal ends (only reachable through SetLevels) leave the ratio as it was.
    if (m_high != m_low)
        m_midRatio = static_cast<double>(m_mid - m_low) / (m_high - m_low);
}

void CHistogramMarker::SetLevels(int low, int high, double gamma)
{
    m_low = low;
    m_high = high;
    // log10 of a gamma at or below 0 has no value: the mid stays where it was.
    if (gamma > 0)
        m_mid = static_cast<int>((1 - std::log10(gamma)) * (high - low - 2) * 0.5 + low + 1);
    UpdateRatio();
    update();
}

void CHistogramMarker::SetGamma(double gamma)
{
    if (!(gamma > 0))
        return;
    const int mid = static_cast<int>((1 - std::log10(gamma)) * (m_high - m_low - 2) * 0.5 + m_low + 1);
    m_mid = std::max(m_low + 1, std::min(mid, m_high - 1));
    UpdateRatio();
    update();
}

double CHistogramMarker::GetGamma() const
{
    int d = m_high - m_low - 2;
    if (m_high - m_low - 1 == 1 || d <= 0)
        d = 1;
    return std::pow(10.0, 1 - 2.0 * (m_mid - m_low - 1) / d);
}

int CHistogramMarker::ValueOf(int marker) const
{
    return marker == Low ? m_low : marker == Mid ? m_mid : marker == High ? m_high : 0;
}

void CHistogramMarker::SetValue(int marker, int value)
{
    switch (marker) {
    case Low: m_low = std::max(0, std::min(value, m_high - 2)); break;
    case Mid: m_mid = std::max(m_low + 1, std::min(value, m_high - 1)); break;
    case High: m_high = std::max(m_low + 2, std::min(value, m_maximum)); break;
    default: return;
    }
    if (marker == Low || marker == High) {
        // Unlinked, the mid is only pushed along, so that it stays strictly between the ends.
        const int mid = m_linked ? static_cast<int>((m_high - m_low) * m_midRatio + m_low) : m_mid;
        m_mid = std::max(m_low + 1, std::min(mid, m_high - 1));
    }
    update();
}

int CHistogramMarker::ValueToPixel(int value) const
{
    if (m_maximum == 0)
        return m_origin;
    return static_cast<int>(static_cast<double>(value) / m_maximum * m_scaleWidth + m_origin);
}

int CHistogramMarker::PixelToValue(int x) const
{
    if (m_scaleWidth <= 0)
        return 0;
    const int value = static_cast<int>(static_cast<double>(x - m_origin) / m_scaleWidth * m_maximum);
    return std::clamp(value, 0, m_maximum);
}

int CHistogramMarker::HitTest(QPoint point) const
{
    for (int marker : {High, Mid, Low}) {
        const int xv = ValueToPixel(ValueOf(marker));
        const int dx = point.x() - xv;
        if (xv - m_halfWidth < point.x() && point.x() < xv + m_halfWidth && (dx == 0 || std::abs(dx) <= point.y() - 1))
            return marker;
    }
    return None;
}

int CHistogramMarker::Nearest(int x) const
{
    const int v = PixelToValue(x);
    int best = High;
    int bestDistance = std::abs(v - m_high);
    for (int marker : {Mid, Low}) {
        const int distance = std::abs(v - ValueOf(marker));
        if (distance < bestDistance) {
            best = marker;
            bestDistance = distance;
        }
    }
    return best;
}

void CHistogramMarker::SendNotification(UINT message, int marker, int value)
{
    const WPARAM wParam =
        static_cast<WPARAM>(static_cast<DWORD>(MAKELONG(static_cast<WORD>(m_linked), static_cast<WORD>(m_mid))));
    const LPARAM lParam =
        static_cast<LPARAM>(static_cast<DWORD>(MAKELONG(static_cast<WORD>(marker), static_cast<WORD>(value))));
    SendMessageW(orquil::widgets::HandleFromWidget(parentWidget()), message, wParam, lParam);
}

void CHistogramMarker::MoveMarker(int marker, int value)
{
    SetValue(marker, value);
    if (marker == Mid)
        UpdateRatio();
    SendNotification(kHistogramMarkerMoved, marker, ValueOf(marker));
    update();
}

LRESULT CHistogramMarker::WindowProc(UINT message, WPARAM wParam, LPARAM lParam)
{
    const QPoint point(static_cast<SHORT>(LOWORD(static_cast<DWORD>(lParam))),
                       static_cast<SHORT>(HIWORD(static_cast<DWORD>(lParam))));
    switch (message) {
    case WM_LBUTTONDOWN: {
        SetCapture(GetSafeHwnd());
        int marker = HitTest(point);
        if (marker == None)
            marker = Nearest(point.x());
        m_dragged = marker;
        const int value = PixelToValue(point.x());
        if (ValueOf(marker) != value)
            MoveMarker(marker, value);
        return 0;
    }
    case WM_MOUSEMOVE:
        if (m_dragged != None)
            MoveMarker(m_dragged, PixelToValue(point.x()));
        return 0;
    case WM_LBUTTONUP:
        m_dragged = None;
        if (GetCapture() == GetSafeHwnd())
            ReleaseCapture();
        return 0;
    case WM_LBUTTONDBLCLK: {
        const int marker = HitTest(point);
        SendNotification(kHistogramMarkerDoubleClick, marker, ValueOf(marker));
        return 0;
    }
    default: return CWnd::WindowProc(message, wParam, lParam);
    }
}

void CHistogramMarker::contextMenuEvent(QContextMenuEvent* event)
{
    const int marker = HitTest(event->pos());
    SendNotification(kHistogramMarkerContextMenu, marker, ValueOf(marker));
}

QImage CHistogramMarker::Render() const
{
    QImage image(std::max(1, width()), std::max(1, height()), QImage::Format_RGB32);
    image.fill(palette().color(QPalette::Button));
    QPainter painter(&image);
    painter.setPen(QPen(Qt::black, 0));
    painter.drawLine(m_origin, 0, m_origin + m_scaleWidth, 0); // Qt includes the end GDI leaves out
    const int h = height();
    const QColor fills[] = {Qt::black, QColor(127, 127, 127), Qt::white};
    int index = 0;
    for (int marker : {Low, Mid, High}) {
        const int xv = ValueToPixel(ValueOf(marker));
        const QPoint triangle[] = {{xv, 1}, {xv - m_markerWidth / 2, h - 1}, {xv + m_markerWidth / 2, h - 1}};
        painter.setBrush(fills[index++]);
        painter.drawPolygon(triangle, 3);
    }
    return image;
}

void CHistogramMarker::OnPaint(CDC* dc)
{
    if (QPainter* painter = dc ? dc->GetPainter() : nullptr)
        painter->drawImage(0, 0, Render());
}
