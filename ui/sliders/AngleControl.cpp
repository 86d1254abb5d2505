#include "ui/sliders/AngleControl.h"

#include "imaging/CAntialiasAroundCircle.h"
#include "imaging/CDIB.h"
#include "imaging/CDIBFactory.h"
#include "imaging/CGaussianBlur.h"
#include "imaging/HslConversion.h"
#include "platform/gdi/GdiPaint.h"
#include "ui/sliders/SliderCommon.h"

#include <QPainter>

#include <algorithm>
#include <cmath>
#include <cstring>

using orquil::sliders::PointX;
using orquil::sliders::PointY;
using orquil::sliders::ToQColor;

int AngleFractionalReports = 0;

namespace {

constexpr double kAngleDegreesPerRadian = 57.29577791868205;

QColor LightPadColor(float saturation, float lightness)
{
    BYTE r = 0, g = 0, b = 0;
    HSLToRGB(0.6f, saturation, lightness, &r, &g, &b);
    return QColor(r, g, b);
}

/// A top-row-first RGB32 image as a bottom-up 24-bit buffer, and back.
CDIBPtr LightPadImageToDib(const QImage& image)
{
    const CDIBFactoryRef factory = CDIBFactory::Acquire();
    if (!factory)
        return CDIBPtr();
    // The sizes are read once: the loops run on every drag step, and QImage's are calls.
    const int width = image.width();
    const int height = image.height();
    CDIBPtr dib = factory->GetDIB(width, height, 24);
    if (!dib.IsValid())
        return dib;
    for (int y = 0; y < height; ++y) {
        BYTE* row = dib->GetScanLine(height - 1 - y);
        const auto* from = reinterpret_cast<const QRgb*>(image.constScanLine(y));
        for (int x = 0; x < width; ++x) {
            row[3 * x] = static_cast<BYTE>(qBlue(from[x]));
            row[3 * x + 1] = static_cast<BYTE>(qGreen(from[x]));
            row[3 * x + 2] = static_cast<BYTE>(qRed(from[x]));
        }
    }
    return dib;
}

void LightPadDibToImage(const CDIB& dib, QImage& image)
{
    const int height = std::min(image.height(), dib.GetHeight());
    const int width = std::min(image.width(), dib.GetWidth());
    for (int y = 0; y < height; ++y) {
        const BYTE* row = dib.GetScanLine(dib.GetHeight() - 1 - y);
        auto* to = reinterpret_cast<QRgb*>(image.scanLine(y));
        for (int x = 0; x < width; ++x)
            to[x] = qRgb(row[3 * x + 2], row[3 * x + 1], row[3 * x]);
    }
}

} // namespace

ATOM RegisterAngleControlClass(HINSTANCE)
{
    if (!orquil::widgets::IsWindowClassRegistered(u"AngleControl"))
        orquil::widgets::RegisterWindowClass(u"AngleControl", [](QWidget* parent) { return new AngleControl(parent); });
    return 0xC202;
}

AngleControl::AngleControl(QWidget* parent) : CWnd(parent)
{
    setAttribute(Qt::WA_OpaquePaintEvent);
}

AngleControl::~AngleControl()
{
    DestroyHandle();
}

int AngleControl::OnCreate()
{
    m_handle = POINT{static_cast<LONG>(width() / 2.1), static_cast<LONG>(height() / 1.9)};
    return 0;
}

void AngleControl::StoreDegrees(double degrees)
{
    const double screen = degrees == 180 ? 180 : 360 - degrees;
    const double radians = screen / kAngleDegreesPerRadian;
    if (std::fabs(radians - m_angle) > 0.01) {
        m_angle = radians;
        update();
    }
}

LRESULT AngleControl::WindowProc(UINT message, WPARAM wParam, LPARAM lParam)
{
    switch (message) {
    case ACM_SETANGLE: StoreDegrees(static_cast<double>(static_cast<int>(lParam))); return 0;
    case ACM_GETANGLE: {
        double degrees = m_angle * 57.295827908797776;
        if (degrees < 0)
            degrees += 360;
        const int b = static_cast<int>(degrees + 0.5);
        return b == 180 ? 180 : static_cast<int>(360 - b + 0.5);
    }
    case ACM_SETANGLEF:
        if (const auto* degrees = reinterpret_cast<const double*>(lParam))
            StoreDegrees(*degrees);
        return 0;
    case ACM_GETANGLEF:
        if (auto* out = reinterpret_cast<double*>(lParam)) {
            double degrees = m_angle * 180 / 3.1415927410125732;
            if (degrees < 0)
                degrees += 360;
            *out = degrees == 180 ? 180 : 360 - degrees;
        }
        return 0;
    case ACM_SETFRACTIONAL: AngleFractionalReports = static_cast<int>(lParam); return 0;
    case ACM_SETSTYLE: m_style = static_cast<std::uint32_t>(lParam); return 0;
    case ACM_ENABLEMOUSE:
        m_mouseEnabled = static_cast<std::uint32_t>(wParam);
        update();
        return 0;
    case ACM_SETPOSITION: {
        const auto* distance = reinterpret_cast<const float*>(lParam);
        if (!distance)
            return 0;
        const RECT c = GetClientRect();
        const int half = (c.right - c.left) / 2;
        const float t = static_cast<float>(static_cast<int>(wParam)) * 0.0174532925f;
        m_handle.x = static_cast<LONG>(std::cos(t) * *distance * half + c.left + half);
        m_handle.y = static_cast<LONG>(std::sin(t) * *distance * half + c.top + (c.bottom - c.top) / 2);
        m_positionSet = 1;
        update();
        return 0;
    }
    case WM_LBUTTONDOWN:
        if (m_mouseEnabled) {
            SetCapture(GetSafeHwnd());
            m_dragging = 1;
            m_handle = POINT{PointX(lParam), PointY(lParam)};
            update();
        }
        return 0;
    case WM_MOUSEMOVE:
        if (m_dragging) {
            m_handle = POINT{PointX(lParam), PointY(lParam)};
            update();
        }
        return 0;
    case WM_LBUTTONUP:
        ReleaseCapture();
        update();
        m_dragging = 0;
        return 0;
    default: return CWnd::WindowProc(message, wParam, lParam);
    }
}

bool AngleControl::TakeAngleFrom(int centreX, int centreY)
{
    const double angle =
        std::atan2(static_cast<double>(m_handle.y - centreY), static_cast<double>(m_handle.x - centreX));
    if (std::fabs(angle - m_angle) <= 0.01)
        return false;
    m_angle = angle;
    return true;
}

void AngleControl::ReportAngle(bool pointer)
{
    double degrees = m_angle * kAngleDegreesPerRadian;
    if (degrees < 0)
        degrees += 360;
    double reported = degrees == 180 ? 180 : 360 - degrees;
    const WPARAM self = reinterpret_cast<WPARAM>(GetSafeHwnd());
    if (pointer)
        orquil::sliders::SendToParent(this, ACN_ANGLE, self, reinterpret_cast<LPARAM>(&reported));
    else
        orquil::sliders::SendToParent(this, ACN_ANGLE, self, static_cast<LPARAM>(static_cast<int>(reported + 0.5)));
}

QImage AngleControl::RenderDial()
{
    const int w = std::max(width(), 1), h = std::max(height(), 1);
    QImage image(w, h, QImage::Format_RGB32);
    image.fill(ToQColor(GetSysColor(COLOR_BTNFACE)));
    const int side = std::min(width(), height());
    const int s = static_cast<int>(side * 2 * 0.05);
    const int d = side - s;
    const int m = d / 2;
    const bool enabled = m_mouseEnabled != 0;
    QPainter p(&image);
    if (enabled) {
        p.setPen(Qt::NoPen);
        p.setBrush(ToQColor(GetSysColor(COLOR_BTNSHADOW)));
        p.drawEllipse(QRect(s, s, side - s, side - s));
        p.setPen(Qt::black);
        p.setBrush(ToQColor(GetSysColor(COLOR_WINDOW)));
    } else {
        p.setPen(QColor(70, 70, 70));
        p.setBrush(QBrush(ToQColor(GetSysColor(orquil::sliders::kSysColorInactiveCaption)), Qt::BDiagPattern));
    }
    if (d > 0)
        p.drawEllipse(QRect(0, 0, d - 1, d - 1));
    const QColor needle =
        ToQColor(GetSysColor(enabled ? orquil::sliders::kSysColorScrollBar : orquil::sliders::kSysColorActiveCaption));
    const int k = static_cast<int>(d * 0.025);
    p.setPen(needle);
    p.setBrush(needle);
    p.drawEllipse(QRect(m - k, m - k, 2 * k, 2 * k));
    const bool changed = m_dragging && TakeAngleFrom(m, m);
    const QPoint tip(m + static_cast<int>(std::cos(m_angle) * m), m + static_cast<int>(std::sin(m_angle) * m));
    p.drawLine(QPoint(m, m), tip);
    const int arm = (d - 4 * s) / 2;
    const QPoint left(m + static_cast<int>(std::cos(m_angle - 0.25) * arm),
                      m + static_cast<int>(std::sin(m_angle - 0.25) * arm));
    const QPoint right(m + static_cast<int>(std::cos(m_angle + 0.25) * arm),
                       m + static_cast<int>(std::sin(m_angle + 0.25) * arm));
    p.drawPolygon(QPolygon({tip, left, right}));
    p.end();
    if (changed)
        ReportAngle(AngleFractionalReports != 0);
    return image;
}

QImage AngleControl::RenderLightPad()
{
    const int w = std::max(width(), 1), h = std::max(height(), 1);
    QImage image(w, h, QImage::Format_RGB32);
    image.fill(ToQColor(GetSysColor(COLOR_BTNFACE)));
    const int side = std::min(width(), height());
    // A control of no size has no centre to measure from: nothing to draw, nothing to report.
    if (side <= 0)
        return image;
    const int radius = side / 2;
    const float saturation = m_mouseEnabled ? 0.9f : 0.1f;
    double sx = m_handle.x, sy = m_handle.y;
    const double reach = std::hypot(sx - radius, sy - radius);
    if (reach > radius) {
        sx = radius + (sx - radius) * radius / reach;
        sy = radius + (sy - radius) * radius / reach;
    }
    image.fill(LightPadColor(saturation, 0.15f));
    {
        QPainter p(&image);
        p.setPen(Qt::NoPen);
        const double radii[3] = {side * 0.85 * 0.5, side * 0.5 * 0.5, side * 0.25 * 0.5};
        const float lightness[3] = {0.3f, 0.6f, 0.99f};
        for (int i = 0; i < 3; ++i) {
            const int r = static_cast<int>(radii[i]);
            p.setBrush(LightPadColor(saturation, lightness[i]));
            p.drawEllipse(QPointF(sx, sy), r, r);
        }
    }
    if (!CDIBFactory::Acquire())
        CDIBFactory::CreateInstance();
    CDIBPtr dib = LightPadImageToDib(image);
    if (dib.IsValid()) {
        CGaussianBlur blur;
        CGaussianBlurParams blurParams;
        blurParams.Radius = static_cast<float>(static_cast<int>(w * 0.25 + 0.5));
        blurParams.IntegerKernel = 1;
        CDIBPtr blurred;
        blur.Apply(blurred, dib, blurParams);
        CAntialiasAroundCircle circle;
        CAntialiasAroundCircleParams circleParams;
        circleParams.backgroundColor = orquil::sliders::ParentButtonBrushColor(this);
        CDIBPtr cut;
        circle.Apply(cut, blurred.IsValid() ? blurred : dib, circleParams);
        if (cut.IsValid())
            LightPadDibToImage(*cut.Get(), image);
    }
    bool changed = false;
    if (m_dragging || m_positionSet)
        changed = TakeAngleFrom(radius, radius);
    if (changed || m_positionSet) {
        const float limit = side * 0.5f;
        const float a = std::min(std::fabs(static_cast<float>(m_handle.x - radius)), limit);
        const float b = std::min(std::fabs(static_cast<float>(m_handle.y - radius)), limit);
        float distance = std::sqrt(a * a + b * b) / limit;
        ReportAngle(true);
        orquil::sliders::SendToParent(this, ACN_DISTANCE, reinterpret_cast<WPARAM>(GetSafeHwnd()),
                                      reinterpret_cast<LPARAM>(&distance));
    }
    m_positionSet = 0;
    return image;
}

QImage AngleControl::Render()
{
    return m_style == 0 ? RenderDial() : RenderLightPad();
}

void AngleControl::paintEvent(QPaintEvent*)
{
    const QImage image = Render();
    QPainter p(this);
    p.drawImage(0, 0, image);
}
