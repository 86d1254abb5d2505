/*
 * Lets the user shape a curve by adding, dragging and removing points, and hands it out as a table
 * of integers. Messages and mouse events change m_points, whose first and last points are flagged
 * as ends; LoadSpline copies the list into m_spline, which Sample and Render then evaluate. User
 * edits send CCN_CHANGED to the parent, which can fetch the result with CCM_SAMPLE. Coordinates
 * are client pixels with y growing downwards, so a higher curve has a smaller y.
 */
#include "ui/sliders/CurveControl.h"

#include "core/ui/CurvePointDrawing.h"
#include "imaging/HslConversion.h"
#include "platform/gdi/CDC.h"
#include "platform/gdi/GdiPaint.h"
#include "ui/sliders/SliderCommon.h"

#include <QPainter>
#include <QPainterPath>

#include <algorithm>
#include <cmath>
#include <vector>

using orquil::sliders::PointX;
using orquil::sliders::PointY;

namespace {

constexpr int kCurveMaxPoints = CSplineCurve::kMaxPoints;

// Takes the hue as a fraction of the full circle, 0 to 1, not in degrees.
QColor CurveHsl(double hue, double saturation, double lightness)
{
    BYTE r = 0, g = 0, b = 0;
    HSLToRGB(static_cast<float>(hue), static_cast<float>(saturation), static_cast<float>(lightness), &r, &g, &b);
    return QColor(r, g, b);
}

// Rebuilds the flags from scratch, since a newly added point may have become the first or last. A
// flagged point cannot be removed by dragging it out of the control.
void SetFixedEnds(CurvePointList& points)
{
    for (auto& p : points)
        p.endPoint = 0;
    if (!points.empty()) {
        points.front().endPoint = 1;
        points.back().endPoint = 1;
    }
}

} // namespace

ATOM RegisterCurveControlClass(HINSTANCE)
{
    if (!orquil::widgets::IsWindowClassRegistered(u"CurveControl"))
        orquil::widgets::RegisterWindowClass(u"CurveControl", [](QWidget* parent) { return new CurveControl(parent); });
    return 0xC201;
}

CurveControl::CurveControl(QWidget* parent) : CWnd(parent)
{
    setAttribute(Qt::WA_OpaquePaintEvent);
    setCursor(Qt::ArrowCursor);
}

int CurveControl::OnCreate()
{
    ResetPoints();
    return 0;
}

CurveControl::~CurveControl()
{
    DestroyHandle();
}

RECT CurveControl::Client() const
{
    return GetClientRect();
}

void CurveControl::ResetPoints()
{
    const RECT c = Client();
    m_points.clear();
    m_offset = 0;
    const bool hue = m_backgroundMode != 0;
    // In mode 0 the curve rises from bottom left to top right, so Sample gives each entry about
    // its own index; the other modes start as a flat line at half height.
    AddCurvePoint(m_points, POINT{c.left, hue ? c.bottom / 2 : c.bottom});
    AddCurvePoint(m_points, POINT{c.right, hue ? c.bottom / 2 : c.top});
    SetFixedEnds(m_points);
    LoadSpline();
}

// The spline works on its own copy, so it has to be reloaded after a change to m_points; Sample
// and Render do that before they evaluate.
void CurveControl::LoadSpline()
{
    m_spline.SetPointsFromList(m_points);
    m_spline.ComputeCoefficients();
}

void CurveControl::SetPoints(int count, const std::int32_t* pairs)
{
    // Stored presets may hold more points than the spline can, or points from a larger control:
    // keep the first 256, clamp into the client area, and drop repeated x.
    if (!pairs || count <= 0)
        return;
    const RECT c = Client();
    m_points.clear();
    const int used = std::min(count, kCurveMaxPoints);
    for (int i = 0; i < used; ++i) {
        const POINT p{std::clamp<LONG>(pairs[2 * i], c.left, c.right),
                      std::clamp<LONG>(pairs[2 * i + 1], c.top, c.bottom)};
        if (FindCurvePointByX(m_points, p.x) < 0)
            AddCurvePoint(m_points, p);
    }
    SetFixedEnds(m_points);
    // The old index means nothing in the new list, so a running drag ends here.
    m_activePoint = -1;
    m_dragging = 0;
    LoadSpline();
    update();
}

void CurveControl::Sample(int count, std::int32_t* table)
{
    LoadSpline();
    const RECT c = Client();
    const double height = c.bottom - c.top;
    // With a null table, no height or fewer than two points the caller's table is left untouched.
    if (!table || count <= 0 || height <= 0 || m_points.size() < 2)
        return;
    const double first = m_points.front().x;
    const double last = m_points.back().x;
    for (int i = 0; i < count; ++i) {
        double x = c.left + static_cast<double>(c.right - c.left) / count * i;
        // Outside the outer points the curve runs level at their height.
        x = std::clamp(x, first, last);
        const double v = m_spline.Evaluate(x);
        // Turns the downward y into an upward value and rounds it. With height and count both 256,
        // y 256 gives 0, y 128 gives 128 and y 0 gives 256, so the top of the control is count,
        // not count - 1.
        table[i] = static_cast<std::int32_t>(count - (v - c.top) / height * count + 0.5);
    }
}

void CurveControl::Notify()
{
    orquil::sliders::SendToParent(this, CCN_CHANGED, 0, 0);
}

LRESULT CurveControl::WindowProc(UINT message, WPARAM wParam, LPARAM lParam)
{
    switch (message) {
    case CCM_SAMPLE: Sample(static_cast<int>(wParam), reinterpret_cast<std::int32_t*>(lParam)); return 0;
    case CCM_SETPOINTS: SetPoints(static_cast<int>(wParam), reinterpret_cast<const std::int32_t*>(lParam)); return 0;
    case CCM_GETPOINTS: {
        auto* count = reinterpret_cast<std::int32_t*>(wParam);
        auto* pairs = reinterpret_cast<std::int32_t*>(lParam);
        if (count)
            *count = m_spline.GetPointCount();
        if (pairs)
            m_spline.CopyListPoints(m_points, pairs);
        return 0;
    }
    case CCM_RESET:
        ResetPoints();
        update();
        return 0;
    // The pointer is kept, not the data: the histogram has to stay alive until another pointer or
    // null replaces it. No repaint is asked for, so the change shows at the next paint.
    case CCM_SETHISTOGRAM: m_histogram = reinterpret_cast<const HistogramSet*>(lParam); return 0;
    case CCM_SETHISTOGRAMCHANNEL: m_histogramChannel = static_cast<int>(lParam); return 0;
    case CCM_SHOWHISTOGRAM: m_histogramShown = static_cast<std::uint32_t>(lParam); return 0;
    case CCM_SETGAMMA:
        if (const auto* gamma = reinterpret_cast<const double*>(lParam)) {
            m_gamma = *gamma;
            update();
        }
        return 0;
    case CCM_SHOWGAMMA: m_gammaShown = static_cast<std::uint32_t>(lParam); return 0;
    case CCM_SETOFFSET: {
        const int offset = static_cast<int>(lParam);
        if (offset == m_offset)
            return 0;
        // Shifts by the difference from the old offset, so repeated messages do not add up: going
        // from 0 to 10 moves y 128 to 118, and going back to 0 returns it to 128.
        for (auto& p : m_points)
            p.SetPosition(POINT{p.x, p.y + m_offset - offset});
        m_offset = offset;
        Notify();
        update();
        return 0;
    }
    case CCM_SETBACKGROUND:
        // The cached gradient belongs to the old mode. The points stay as they are; CCM_RESET lays
        // them out for the new mode.
        m_backgroundCache.reset();
        m_backgroundMode = static_cast<int>(lParam);
        update();
        return 0;
    case CCM_SETREFERENCE:
        if (const auto* values = reinterpret_cast<const std::int32_t*>(lParam)) {
            if (!m_reference)
                m_reference = std::make_unique<std::array<std::int32_t, 256>>();
            // Copies 256 values, so the caller's array must hold that many and may go afterwards.
            std::copy(values, values + 256, m_reference->begin());
            update();
        }
        return 0;
    case CCM_SHOWMARKER:
        m_markerShown = static_cast<std::uint32_t>(lParam);
        update();
        return 0;
    case CCM_SETMARKER:
        if (const auto* position = reinterpret_cast<const float*>(lParam)) {
            m_markerPosition = *position;
            update();
        }
        return 0;
    case CCM_SETINTERPOLATION:
        m_spline.SetMode(static_cast<int>(lParam));
        update();
        return 0;
    case CCM_STOREOFFSET:
        // Stores the number without moving the points, so the next CCM_SETOFFSET shifts relative
        // to it.
        m_offset = static_cast<int>(lParam);
        update();
        return 0;
    case CCM_SHOWREFERENCE:
        // This flag comes in wParam, unlike those of the other show messages, which use lParam.
        m_referenceShown = static_cast<std::uint32_t>(wParam);
        update();
        return 0;
    case WM_LBUTTONDOWN: OnButtonDown(POINT{PointX(lParam), PointY(lParam)}); return 0;
    case WM_MOUSEMOVE: OnMouseMove(POINT{PointX(lParam), PointY(lParam)}); return 0;
    case WM_LBUTTONUP: OnButtonUp(POINT{PointX(lParam), PointY(lParam)}); return 0;
    default: return CWnd::WindowProc(message, wParam, lParam);
    }
}

bool CurveControl::AddPointAt(POINT position, bool startDrag)
{
    if (m_points.size() < 2)
        return false;
    // A click beyond an outer point takes that end's place, so the number of points does not grow.
    const bool replacesFirst = position.x < m_points.front().x;
    const bool replacesLast = position.x > m_points.back().x;
    // The spline holds 256 points: a click that would add a point beyond them adds nothing.
    if (static_cast<int>(m_points.size()) - (replacesFirst || replacesLast ? 1 : 0) >= kCurveMaxPoints)
        return false;
    if (replacesFirst)
        RemoveCurvePoint(m_points, 0);
    else if (replacesLast)
        RemoveCurvePoint(m_points, CurvePointCount(m_points) - 1);
    // A second point at the same x is refused: the curve has one height for each x.
    if (HitTestCurvePoints(m_points, position) >= 0 || FindCurvePointByX(m_points, position.x) >= 0)
        return false;
    AddCurvePoint(m_points, position);
    SetFixedEnds(m_points);
    if (startDrag) {
        // The place in the list depends on the other points, so the index is looked up by x
        // afterwards.
        m_activePoint = FindCurvePointByX(m_points, position.x);
        if (m_activePoint >= 0)
            m_points[m_activePoint].dragging = 1;
        m_dragging = 1;
    }
    Notify();
    return true;
}

void CurveControl::OnButtonDown(POINT position)
{
    SetCapture(GetSafeHwnd());
    m_mouseX = position.x;
    m_mouseY = position.y;
    const int hit = HitTestCurvePoints(m_points, position);
    if (hit >= 0) {
        m_activePoint = hit;
        m_points[hit].dragging = 1;
        m_dragging = 1;
    } else if (!AddPointAt(position, true)) {
        return;
    }
    update();
}

void CurveControl::OnMouseMove(POINT position)
{
    m_mouseX = position.x;
    m_mouseY = position.y;
    if (!m_dragging || m_activePoint < 0 || m_activePoint >= CurvePointCount(m_points)) {
        setCursor(HitTestCurvePoints(m_points, position) >= 0 ? Qt::CrossCursor : Qt::ArrowCursor);
        return;
    }
    setCursor(Qt::CrossCursor);
    const RECT c = Client();
    const int last = CurvePointCount(m_points) - 1;
    // Keeps the point at least one pixel from its neighbours, so the order and the dragged index
    // hold: between points at 40 and 90 it can reach 41 to 89.
    const int maxX = m_activePoint == last ? c.right : m_points[m_activePoint + 1].x - 1;
    const int minX = m_activePoint == 0 ? c.left : m_points[m_activePoint - 1].x + 1;
    // The range can be empty, as when the control has shrunk past the neighbour. std::clamp would
    // be undefined there, while this order settles on minX.
    const int x = std::max<int>(std::min<int>(position.x, maxX), minX);
    const int y = std::clamp<int>(position.y, c.top, c.bottom);
    m_points[m_activePoint].SetPosition(POINT{x, y});
    // The ends of a hue curve meet: both move to the same height.
    if (m_backgroundMode != 0 && last > 0) {
        if (m_activePoint == 0)
            m_points[last].SetPosition(POINT{m_points[last].x, y});
        else if (m_activePoint == last)
            m_points[0].SetPosition(POINT{m_points[0].x, y});
    }
    Notify();
    update();
}

void CurveControl::OnButtonUp(POINT position)
{
    ReleaseCapture();
    if (m_dragging) {
        const RECT c = Client();
        const bool outside = position.y < c.top || position.y > c.bottom || position.x < c.left || position.x > c.right;
        if (m_activePoint >= 0 && m_activePoint < CurvePointCount(m_points)) {
            // Letting go outside deletes an inner point; an end stays, so the curve keeps its
            // outer points.
            if (outside && !m_points[m_activePoint].endPoint) {
                RemoveCurvePoint(m_points, m_activePoint);
                Notify();
            } else {
                m_points[m_activePoint].dragging = 0;
            }
        }
        m_dragging = 0;
        m_activePoint = -1;
    } else {
        // No drag was running, so the release itself tries to add a point, without starting a
        // drag.
        AddPointAt(position, false);
    }
    update();
}

void CurveControl::DrawBackground(QImage& image)
{
    const int w = image.width(), h = image.height();
    if (m_backgroundMode == 0 || w <= 0 || h <= 0) {
        QPainter p(&image);
        p.fillRect(0, 0, w, h, Qt::black);
        return;
    }
    // The cache keeps the gradient of the first size it was drawn at.
    if (m_backgroundCache) {
        QPainter p(&image);
        p.drawImage(0, 0, *m_backgroundCache);
        return;
    }
    for (int j = 0; j < h; ++j) {
        for (int i = 0; i < w; ++i) {
            const double hue = static_cast<double>(i) / w;
            const double down = static_cast<double>(j) / h;
            QColor color;
            if (m_backgroundMode == 1)
                color = CurveHsl(hue, 1.0 - down, 0.5);
            else if (m_backgroundMode == 2)
                color = CurveHsl(hue, 0.9, 1.0 - down);
            else {
                // Slants the hues by up to a quarter turn either way, and floor wraps the result
                // into 0 to 1. Hue 0.1 in the top row becomes -0.15 and then 0.85.
                double shifted = hue + (down - 0.5) * 0.5;
                shifted -= std::floor(shifted);
                color = CurveHsl(shifted, 0.5, 0.5);
            }
            image.setPixel(i, j, color.rgb());
        }
    }
    // Copied before Render adds the grid, so the cache holds the bare gradient and later paints
    // skip the loop over the pixels.
    m_backgroundCache = image.copy();
}

void CurveControl::DrawGrid(QImage& image) const
{
    const int w = image.width(), h = image.height();
    if (w <= 0 || h <= 0)
        return;
    QPainter p(&image);
    p.setPen(QColor(100, 100, 100));
    const double cell = w / 8.0;
    for (int i = 0; i <= 8; ++i) {
        const int x = std::min(static_cast<int>(std::lround(i * cell)), w - 1);
        p.drawLine(x, 0, x, h - 1);
    }
    // Picks the number of rows that makes the cells nearly square: 256 by 100 has 32-pixel columns
    // and 3 rows, with lines at 0, 33, 67 and 99. A count of 0 draws no horizontal lines.
    const long count = std::lround(h / cell);
    for (long i = 0; count > 0 && i <= count; ++i) {
        const int y = std::min(static_cast<int>(std::lround(static_cast<double>(i) * h / count)), h - 1);
        p.drawLine(0, y, w - 1, y);
    }
}

void CurveControl::DrawHistogram(QImage& image) const
{
    if (m_histogramShown != 1 || !m_histogram || !m_histogram->HasData())
        return;
    const int w = image.width(), h = image.height();
    const std::int32_t* bins = nullptr;
    QColor color;
    std::int32_t most = 0;
    // Channel 1 is blue and 2 is green, not the usual order.
    switch (m_histogramChannel) {
    case 0:
        bins = m_histogram->GetRedCounts();
        color = QColor(215, 0, 0);
        most = m_histogram->GetMaxCount(1, 0, 0, 0);
        break;
    case 1:
        bins = m_histogram->GetBlueCounts();
        color = QColor(0, 0, 215);
        most = m_histogram->GetMaxCount(0, 0, 1, 0);
        break;
    case 2:
        bins = m_histogram->GetGreenCounts();
        color = QColor(0, 215, 0);
        most = m_histogram->GetMaxCount(0, 1, 0, 0);
        break;
    case 3:
        bins = m_histogram->GetLumaCounts();
        color = QColor(128, 128, 128);
        most = m_histogram->GetMaxCount(0, 0, 0, 1);
        break;
    default: return;
    }
    if (h <= 0)
        return;
    const double scale = static_cast<double>(most) / h;
    const std::int32_t largest = *std::max_element(bins, bins + 256);
    if (scale <= 0 || largest <= 0)
        return;
    QPolygon polygon;
    for (int k = 0; k < 256; ++k) {
        const int x = 1 + k * (w - 2) / 255;
        // The power lifts small bins: with a largest of 1600, a bin of 100 becomes 282 while 1600
        // stays. Negative counts are taken as 0, since a fractional power of them is not a number.
        const double shaped =
            static_cast<double>(static_cast<long long>(largest * std::pow(std::max(bins[k], 0) / double(largest), 0.625)));
        polygon << QPoint(x, static_cast<int>(h - shaped / scale));
    }
    polygon << QPoint(w - 1, h - 1) << QPoint(1, h - 1);
    QPainter p(&image);
    p.setPen(color);
    p.setBrush(color);
    p.drawPolygon(polygon, Qt::OddEvenFill);
}

QImage CurveControl::Render()
{
    const int w = std::max(width(), 1), h = std::max(height(), 1);
    QImage image(w, h, QImage::Format_RGB32);
    image.fill(orquil::sliders::ToQColor(GetSysColor(COLOR_BTNFACE)));
    // The order of the calls is the layering: the histogram covers the marker, and the curves lie
    // over both.
    DrawBackground(image);
    DrawGrid(image);
    if (m_markerShown) {
        QPainter p(&image);
        const int a = static_cast<int>(w * m_markerPosition);
        p.setPen(QColor(200, 200, 200));
        p.setBrush(Qt::black);
        p.drawPolygon(QPolygon({QPoint(a - 7, 0), QPoint(a, 14), QPoint(a + 7, 0)}));
    }
    DrawHistogram(image);
    QPainter p(&image);
    p.setRenderHint(QPainter::Antialiasing);
    const auto strokeTwice = [&p](const QPolygonF& line, QColor under, QColor over) {
        p.setPen(QPen(under, 3));
        p.drawPolyline(line);
        p.setPen(QPen(over, 2));
        p.drawPolyline(line);
    };
    if (m_gammaShown && m_gamma > 0) {
        // With gamma 2 the line reaches half the height at a quarter of the width, as 0.25 to the
        // power 1/2 is 0.5.
        QPolygonF gamma;
        gamma << QPointF(0, h);
        for (int k = 0; k < w; ++k)
            gamma << QPointF(k, h - std::pow(static_cast<float>(k) / w, 1.0f / static_cast<float>(m_gamma)) * h);
        p.setPen(QPen(orquil::sliders::ArgbColor(0xFFFFFF00), 1));
        p.drawPolyline(gamma);
    }
    if (m_referenceShown && m_reference) {
        // Value 128 lies at half height and 0 at the top edge, so larger values go downwards.
        QPolygonF reference;
        for (int k = 0; k < 256; ++k)
            reference << QPointF(k * w / 255.0, ((*m_reference)[k] - 128) / 128.0 * h / 2 + h / 2.0);
        strokeTwice(reference, orquil::sliders::ArgbColor(0x80000000), orquil::sliders::ArgbColor(0xFFA0A0A0));
    }
    if (m_points.size() >= 2) {
        LoadSpline();
        QPolygonF curve;
        const double first = m_points.front().x, last = m_points.back().x;
        for (int px = 0; px < w; ++px)
            curve << QPointF(px, m_spline.Evaluate(std::clamp<double>(px, first, last)));
        strokeTwice(curve, orquil::sliders::ArgbColor(0x80000000), Qt::white);
    }
    // The painter ends before the CDC opens on the same image, as Qt allows one active painter per
    // device. The points come last and so lie on top.
    p.end();
    CDC dc(&image);
    DrawCurvePoints(m_points, &dc);
    return image;
}

void CurveControl::paintEvent(QPaintEvent*)
{
    const QImage image = Render();
    QPainter p(this);
    p.drawImage(0, 0, image);
}
