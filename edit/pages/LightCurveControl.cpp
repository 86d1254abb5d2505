/*
 * Draws two inherited gain curves and turns mouse and wheel input into edits of them or, in the
 * derived control, into records for the parent. WindowProc passes input to handlers that find the
 * tone level with LevelOfX and call the virtual BeginEdit, EditAt and EndEdit; the parent is
 * notified after each edit step. Scales and hover positions each have a target and a current
 * value, and GlideStep moves the current one closer on a timer tick or a mouse move. RenderGraph
 * computes the picture from the curves, limits and current values, and Render fits it inside the
 * frame for paintEvent.
 */
#include "edit/pages/LightCurveControl.h"

#include "edit/CTabCtrlSetColors.h"
#include "platform/base/WinMath.h"
#include "platform/window/WindowFunctions.h"
#include "ui/sliders/SliderCommon.h"

#include <QGuiApplication>
#include <QPainter>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <vector>

namespace {

constexpr UINT_PTR kGlideTimer = 1;

using Pixel = std::array<BYTE, 3>; // blue, green, red

// Arguments come in red, green, blue order but are stored blue first, so code reading a Pixel
// takes red from index 2.
Pixel FromRgb(int r, int g, int b)
{
    return {static_cast<BYTE>(b), static_cast<BYTE>(g), static_cast<BYTE>(r)};
}

Pixel FromQColor(const QColor& c)
{
    return FromRgb(c.red(), c.green(), c.blue());
}

// Mixes colour into old in place, rounding to nearest. Blue 193 over 255 at 70 percent gives (1351
// + 765 + 5) / 10 = 212. Zero percent leaves old unchanged, which the fading highlights rely on.
void Blend(Pixel& old, const Pixel& colour, int percent)
{
    for (std::size_t i = 0; i < 3; ++i) {
        const int o = old[i], c = colour[i];
        int v = 0;
        switch (percent) {
        case 70: v = (7 * c + 3 * o + 5) / 10; break;
        case 40: v = (4 * c + 6 * o + 5) / 10; break;
        case 20: v = (2 * c + 8 * o + 5) / 10; break;
        case 50: v = (c + o + 1) / 2; break;
        default: v = (c * percent + o * (100 - percent) + 50) / 100; break;
        }
        old[i] = static_cast<BYTE>(std::clamp(v, 0, 255));
    }
}

/// Percentages of the hover highlight over the levels: a soft bump, full at the hovered level.
std::array<int, 256> HoverProfile(int hover)
{
    std::array<int, 256> p{};
    const int h = std::clamp(hover, 0, 255);
    for (int x = 0; x < 256; ++x)
        p[static_cast<std::size_t>(x)] =
            static_cast<int>(std::lround(25.0 * std::exp(-(x - h) * (x - h) / (2.0 * CLCELightCurveCtl::kEditWidth *
                                                                                  CLCELightCurveCtl::kEditWidth))));
    // The bell curve alone peaks at 25, so this line makes the hovered level stand out sharply.
    // Its direct neighbours get 25 percent, and a level 40 away gets 15.
    p[static_cast<std::size_t>(h)] = 100;
    return p;
}

} // namespace

CLCELightCurveCtl::CLCELightCurveCtl(QWidget* parent) : CWnd(parent)
{
    m_colors[Background] = FromRgb(255, 255, 255);
    m_colors[Frame] = FromRgb(128, 128, 128);
    m_colors[Fill] = FromRgb(255, 220, 193);
    m_colors[LimitTint] = FromRgb(128, 128, 128);
    m_colors[WarningFill] = FromRgb(255, 64, 128);
    m_colors[Hover] = FromRgb(80, 40, 0);
    setCursor(Qt::CrossCursor);
}

CLCELightCurveCtl::~CLCELightCurveCtl()
{
    if (m_timerRunning && GetSafeHwnd())
        KillTimer(GetSafeHwnd(), kGlideTimer);
}

BOOL CLCELightCurveCtl::CreateFromPlaceholder(QWidget* placeholder, int id)
{
    if (!placeholder || !placeholder->parentWidget())
        return FALSE;
    QWidget* parent = placeholder->parentWidget();
    const QRect r = placeholder->geometry();
    placeholder->hide();
    placeholder->deleteLater();
    // The right and bottom edges are built from width and height because QRect::right() and
    // bottom() lie one pixel inside the edge that a RECT expects.
    const BOOL made = Create(u"Light Curves", RECT{r.left(), r.top(), r.left() + r.width(), r.top() + r.height()},
                             parent, id);
    show();
    return made;
}

void CLCELightCurveCtl::ApplySchemeColors()
{
    const EditTabColors scheme = EditTabColors::FromCurrentScheme();
    m_colors[Background] = FromQColor(scheme.tab);
    m_colors[Frame] = FromQColor(scheme.line);
    m_colors[Fill] = FromQColor(scheme.accent);
    m_colors[LimitTint] = FromQColor(scheme.accent);
    const QColor a = scheme.accent;
    // Averages the accent with pure red. The added 256 and 1 round up and still fit a byte: red
    // 255 stays 255, red 0 becomes 128, green 100 becomes 50.
    m_colors[WarningFill] = FromRgb((a.red() + 256) / 2, (a.green() + 1) / 2, (a.blue() + 1) / 2);
    m_colors[Hover] = FromRgb(255, 255, 128);
}

void CLCELightCurveCtl::SetHoverLevels(int brightening, int darkening)
{
    const int levels[2] = {std::clamp(brightening, 0, 255), std::clamp(darkening, 0, 255)};
    for (std::size_t i = 0; i < 2; ++i) {
        // The first hover after none shows at once; a later one glides there.
        if (m_hoverTarget[i] < 0)
            m_hoverCurrent[i] = levels[i];
        m_hoverTarget[i] = levels[i];
    }
    update();
    // With the left button held the timer drives the glide; otherwise each call advances it by one
    // step directly.
    if (QGuiApplication::mouseButtons() & Qt::LeftButton)
        StartGlideTimer();
    else
        GlideStep();
}

void CLCELightCurveCtl::ClearHover()
{
    m_hoverTarget = {kNoHover, kNoHover};
    m_hoverCurrent = {0, 0};
    update();
}

void CLCELightCurveCtl::SetBrighteningScale(double scale)
{
    // Only the target changes here. The graph keeps the old scale until GlideStep moves the
    // current value.
    m_scaleTarget[0] = scale;
    update();
    StartGlideTimer();
}

void CLCELightCurveCtl::SetDarkeningScale(double scale)
{
    m_scaleTarget[1] = scale;
    update();
    StartGlideTimer();
}

void CLCELightCurveCtl::StartGlideTimer()
{
    m_timerRunning = true;
    if (GetSafeHwnd())
        SetTimer(GetSafeHwnd(), kGlideTimer, 30);
}

bool CLCELightCurveCtl::GlideStep()
{
    bool moving = false;
    for (std::size_t i = 0; i < 2; ++i) {
        // Each step covers a third of the remaining distance, so the glide slows as it nears the
        // target. From 5 to 8 it goes to 6, then about 6.67. Once less than 0.03 remains, the
        // value snaps to the target so that the glide ends.
        const double step = (m_scaleTarget[i] - m_scaleCurrent[i]) / 3.0;
        if (std::abs(step) < 0.01) {
            m_scaleCurrent[i] = m_scaleTarget[i];
        } else {
            m_scaleCurrent[i] += step;
            moving = true;
        }
        if (m_hoverTarget[i] >= 0) {
            // Integer division truncates, and a step of zero snaps to the target instead of
            // stalling short of it. From 100 to 110 the positions are 103, 105, 107, 108, 109,
            // 110.
            const int hoverStep = (m_hoverTarget[i] - m_hoverCurrent[i] + 1) / 3;
            if (std::abs(hoverStep) < 1) {
                m_hoverCurrent[i] = m_hoverTarget[i];
            } else {
                m_hoverCurrent[i] += hoverStep;
                moving = true;
            }
        }
    }
    // The timer stops only on a call where nothing took a partial step, so the final snapped
    // values are in place by then.
    if (!moving && m_timerRunning) {
        m_timerRunning = false;
        if (GetSafeHwnd())
            KillTimer(GetSafeHwnd(), kGlideTimer);
    }
    update();
    return moving;
}

void CLCELightCurveCtl::BeginEdit()
{
    SnapshotCurves();
}

// A positive amount means upward. The darkening curve grows downward from the zero line, so its
// amount is negated. Any nonzero darkening value selects that curve.
void CLCELightCurveCtl::EditAt(int darkening, int level, int amount)
{
    if (darkening)
        AddBandBump(0, 0, level, -amount, kEditWidth);
    else
        AddBandBump(level, amount, 0, 0, kEditWidth);
}

void CLCELightCurveCtl::EndEdit()
{
    ClearSnapshot();
}

void CLCELightCurveCtl::OnCurvesChanged()
{
    if (GetSafeHwnd()) {
        update();
        StartGlideTimer();
    }
}

// The result can fall outside 0..255 when the pointer is beyond the control, as during a captured
// drag, so callers clamp it. At width 512, x = 100 gives level 50.
int CLCELightCurveCtl::LevelOfX(int x) const
{
    return MulDiv(x, 255, std::max(1, width()));
}

// Not virtual, so a parent of the derived control gets this message with lParam 0 as well as the
// record, and must check lParam before using it as an address.
void CLCELightCurveCtl::SendEdited(int darkening)
{
    orquil::sliders::SendToParent(this, kLightCurveEdited, static_cast<WPARAM>(darkening), 0);
}

// Mouse messages are consumed even when the control is not interactive; they just have no effect
// then.
LRESULT CLCELightCurveCtl::WindowProc(UINT message, WPARAM wParam, LPARAM lParam)
{
    switch (message) {
    case WM_MOUSEMOVE:
        if (m_interactive)
            OnMouseMove(wParam, orquil::sliders::PointX(lParam), orquil::sliders::PointY(lParam));
        return 0;
    case WM_LBUTTONDOWN:
    case WM_RBUTTONDOWN:
        if (m_interactive)
            OnButtonDown(orquil::sliders::PointX(lParam), orquil::sliders::PointY(lParam));
        return 0;
    case WM_LBUTTONUP:
    case WM_RBUTTONUP:
        if (m_interactive)
            OnButtonUp();
        return 0;
    case WM_LBUTTONDBLCLK:
    case WM_RBUTTONDBLCLK:
        if (m_interactive)
            OnDoubleClick(message == WM_RBUTTONDBLCLK, wParam, orquil::sliders::PointX(lParam));
        return 0;
    case WM_MOUSEWHEEL:
        if (m_interactive)
            OnWheel(wParam, lParam);
        return 0;
    case WM_MOUSELEAVE:
        m_hoverTarget = {kNoHover, kNoHover};
        m_hoverCurrent = {0, 0};
        m_tracking = 0;
        update();
        return 0;
    case WM_TIMER:
        if (wParam == kGlideTimer)
            GlideStep();
        return 0;
    default: return CWnd::WindowProc(message, wParam, lParam);
    }
}

void CLCELightCurveCtl::OnMouseMove(WPARAM flags, int x, int y)
{
    m_tracking = 1;
    const int level = std::clamp(LevelOfX(x), 0, 255);
    SetHoverLevels(level, level);
    const bool left = flags & MK_LBUTTON, right = flags & MK_RBUTTON, shift = flags & MK_SHIFT;
    if (m_dragging) {
        if (left || right || shift) {
            const int darkening = right || shift ? 1 : 0;
            // The amount is the whole offset from the anchor, not the change since the last move.
            // Ten pixels above the anchor gives 500.
            EditAt(darkening, level, (m_anchor.y - y) * 50);
            SendEdited(darkening);
        }
        return;
    }
    // A press alone starts nothing. The first move off the anchor opens the edit, and the next
    // move makes the first change.
    if ((left || right || (flags & MK_MBUTTON)) && (std::abs(x - m_anchor.x) >= 1 || std::abs(y - m_anchor.y) >= 1)) {
        m_dragging = 1;
        SetCapture(GetSafeHwnd());
        BeginEdit();
    }
}

void CLCELightCurveCtl::OnButtonDown(int x, int y)
{
    // A second button pressed during a drag must not move the anchor, or the measured offset would
    // jump.
    if (!m_dragging)
        m_anchor = POINT{x, y};
}

// EndEdit runs on every release, even after a click without a drag, so overrides must accept an
// end that had no begin.
void CLCELightCurveCtl::OnButtonUp()
{
    EndEdit();
    m_dragging = 0;
    if (m_interactive)
        ReleaseCapture();
}

void CLCELightCurveCtl::OnDoubleClick(bool right, WPARAM flags, int x)
{
    const WPARAM level = static_cast<WPARAM>(std::clamp(LevelOfX(x), 0, 255));
    const bool darkening = right || (flags & MK_SHIFT);
    orquil::sliders::SendToParent(this, darkening ? kLightCurveResetDarkening : kLightCurveResetBrightening, level,
                                  0);
}

void CLCELightCurveCtl::OnWheel(WPARAM wParam, LPARAM lParam)
{
    // Wheel messages carry screen coordinates, unlike the other mouse messages, so the point is
    // mapped to the control first.
    const QPoint local = mapFromGlobal(QPoint(orquil::sliders::PointX(lParam), orquil::sliders::PointY(lParam)));
    // A pointer beyond the control still names a tone: the nearest one.
    const int level = std::clamp(LevelOfX(local.x()), 0, 255);
    // The flag is 4 here, not 1, and reaches the parent unchanged, so receivers must test it for
    // nonzero.
    const int shift = (wParam & MK_SHIFT) ? 4 : 0;
    // The high word is signed: 0xFF88 must read as -120, not 65416.
    const int delta = static_cast<SHORT>(static_cast<WORD>(wParam >> 16));
    EditAt(shift, level, delta);
    SendEdited(shift);
}

QImage CLCELightCurveCtl::RenderGraph(int clientHeight) const
{
    // Twice the height inside the frame, so Render shrinks the rows by exactly half. The lower
    // bound keeps both panes at least one row high.
    const int H = std::max(2, 2 * clientHeight - 4);
    constexpr int W = 512;
    QImage image(W, H, QImage::Format_RGB32);
    const int B = std::max(1, H / 2);
    const int Z = B;
    const double Sb = m_scaleCurrent[0], Sd = m_scaleCurrent[1];
    // Levels of the rows, bottom row first; beyond the image the level reads as 1.
    std::vector<double> Lb(static_cast<std::size_t>(H)), Ld(static_cast<std::size_t>(H));
    for (int r = 0; r < H; ++r) {
        // Rows are spaced logarithmically from gain 1 at row Z towards the full scale at the
        // pane's outer edge. With B = 100 and scale 5, fifty rows above Z stands for 5^0.5, about
        // 2.24. The 0.0 marks rows outside the pane and fails the tests below.
        Lb[static_cast<std::size_t>(r)] = r >= Z ? std::pow(Sb, static_cast<double>(r - Z) / B) : 0.0;
        Ld[static_cast<std::size_t>(r)] = r <= Z ? std::pow(Sd, static_cast<double>(Z - r) / B) : 0.0;
    }
    auto at = [&](const std::vector<double>& levels, int r) {
        return r < 0 || r >= H ? 1.0 : levels[static_cast<std::size_t>(r)];
    };
    const bool hoverB = m_hoverTarget[0] >= 0, hoverD = m_hoverTarget[1] >= 0;
    const std::array<int, 256> pb = HoverProfile(m_hoverCurrent[0]);
    const std::array<int, 256> pd = HoverProfile(m_hoverCurrent[1]);
    const int hb = m_hoverCurrent[0], hd = m_hoverCurrent[1];
    const Curve& bright = Brightening();
    const Curve& dark = Darkening();
    const Curve& brightLimit = BrighteningLimit();
    const Curve& darkLimit = DarkeningLimit();
    for (int c = 0; c < W; ++c) {
        const int x = MulDiv(c, 255, W - 1);
        const auto xi = static_cast<std::size_t>(x);
        const float Nb = static_cast<float>(bright[xi]), Nd = static_cast<float>(dark[xi]);
        const float J = static_cast<float>(brightLimit[xi]), K = static_cast<float>(darkLimit[xi]);
        for (int r = 0; r < H; ++r) {
            Pixel p = m_colors[Background];
            const double lb = Lb[static_cast<std::size_t>(r)], ld = Ld[static_cast<std::size_t>(r)];
            if (lb >= 1) {
                if (lb <= Nb) {
                    // A brightening limit below 1 counts as no limit. Otherwise the part of the
                    // fill above it takes the warning colour.
                    Blend(p, lb > J && J >= 1 ? m_colors[WarningFill] : m_colors[Fill], 70);
                    if (hoverB)
                        Blend(p, m_colors[Hover], pb[xi]);
                    // Outlines the fill where a neighbouring row reaches the curve. A curve
                    // running past the top of the graph gets no outline there, as the row beyond
                    // reads as 1.
                    if (at(Lb, r - 1) >= Nb || at(Lb, r + 1) >= Nb)
                        Blend(p, m_colors[Frame], 40);
                }
                if (lb >= J && J >= 1)
                    Blend(p, m_colors[LimitTint], 20);
                // A vertical line through the whole pane at the hovered level: 60 percent in the
                // middle, 30 one level away, 0 at two.
                if (hoverB && std::abs(x - hb) <= 2)
                    Blend(p, m_colors[Hover], (2 - std::abs(x - hb)) * 30);
            } else if (ld > 1) {
                // The zero row belongs to the brightening pane.
                if (ld <= Nd) {
                    // Any darkening limit above 0 counts, unlike the brightening side. A limit of
                    // 0.5 lies below every row of this pane, so the whole pane is tinted.
                    Blend(p, ld > K && K > 0 ? m_colors[WarningFill] : m_colors[Fill], 70);
                    if (hoverD)
                        Blend(p, m_colors[Hover], pd[xi]);
                    if (at(Ld, r - 1) >= Nd || at(Ld, r + 1) >= Nd)
                        Blend(p, m_colors[Frame], 40);
                }
                if (ld >= K && K > 0)
                    Blend(p, m_colors[LimitTint], 20);
                if (hoverD && std::abs(x - hd) <= 2)
                    Blend(p, m_colors[Hover], (2 - std::abs(x - hd)) * 30);
            }
            if (r == Z)
                Blend(p, m_colors[Frame], 50);
            // Rows are counted from the bottom, while QImage counts from the top.
            image.setPixel(c, H - 1 - r, qRgb(p[2], p[1], p[0]));
        }
    }
    return image;
}

QImage CLCELightCurveCtl::Render() const
{
    const int w = std::max(3, width()), h = std::max(3, height());
    QImage image(w, h, QImage::Format_RGB32);
    image.fill(qRgb(m_colors[Background][2], m_colors[Background][1], m_colors[Background][0]));
    QPainter painter(&image);
    const QImage graph = RenderGraph(h);
    painter.drawImage(QRect(1, 1, w - 2, h - 2), graph);
    painter.setPen(QColor(m_colors[Frame][2], m_colors[Frame][1], m_colors[Frame][0]));
    painter.setBrush(Qt::NoBrush);
    // A one-pixel outline covers one pixel more than the size given, so the minus one keeps the
    // right and bottom edges inside the image.
    painter.drawRect(0, 0, w - 1, h - 1);
    painter.end();
    return image;
}

void CLCELightCurveCtl::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    painter.drawImage(0, 0, Render());
}

// ---- the tone equaliser's variant ------------------------------------------------------------

void CLCEToneEQCurveCtl::SendRecord(const ToneEQEditRecord& record)
{
    // The record is the caller's temporary, so its address is valid only during this call. The
    // parent must copy what it wants to keep.
    orquil::sliders::SendToParent(this, kLightCurveEdited, 0, reinterpret_cast<LPARAM>(&record));
}

// Does not call the base version, so no snapshot is taken and this control's own curves stay as
// they are.
void CLCEToneEQCurveCtl::BeginEdit()
{
    SendRecord({0, 0, 0, 0});
}

void CLCEToneEQCurveCtl::EditAt(int darkening, int level, int amount)
{
    const bool drag = IsDragging();
    // Scales to hundredths of a band, truncating: a ten-pixel drag gives 500 / 30 = 16, and a
    // wheel delta of 120 gives 1.
    int delta = drag ? amount / 30 : amount / 120;
    if (darkening)
        delta = -delta;
    SendRecord({drag ? 1 : 3, darkening, level, delta});
}

void CLCEToneEQCurveCtl::EndEdit()
{
    SendRecord({2, 0, 0, 0});
}
