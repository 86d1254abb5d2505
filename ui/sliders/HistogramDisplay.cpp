/*
 * Turns histogram counts, background colours, levels and a mouse-dragged range into one picture,
 * and keeps that picture until something it was made from changes. Setters store state and mostly
 * request a repaint; OnPaint then gathers the current inputs, compares them with those of the last
 * picture and calls Render only on a difference. Render works from back to front: background,
 * border, selection, curves or the no-data text, levels curve, tone band. Mouse messages arrive in
 * WindowProc, which passes buttons through PreTranslateMessage, turns moves into levels and then
 * tells the parent. The drawing helpers open their own painter on the shared image, so a caller
 * must have ended its painter first.
 */
#include "ui/sliders/HistogramDisplay.h"

#include "platform/gdi/CDC.h"

#include "platform/lang/LanguageBundle.h"

#include <QApplication>
#include <QPainter>
#include <QPainterPath>

#include <algorithm>
#include <cmath>
#include <cstring>

namespace {

QColor HistogramColor(COLORREF c, int alpha = 255)
{
    return QColor(GetRValue(c), GetGValue(c), GetBValue(c), alpha);
}

void FillVerticalGradient(QImage& image, const QRect& rect, COLORREF top, COLORREF bottom)
{
    QPainter painter(&image);
    QLinearGradient gradient(rect.topLeft(), rect.bottomLeft());
    gradient.setColorAt(0, HistogramColor(top));
    gradient.setColorAt(1, HistogramColor(bottom));
    painter.fillRect(rect, top == bottom ? QBrush(HistogramColor(top)) : QBrush(gradient));
}

} // namespace

HistogramDisplay::HistogramDisplay(QWidget* parent) : CWnd(parent)
{
    // Qt does not erase the widget before painting, which suits a window whose picture covers the
    // whole client area.
    setAttribute(Qt::WA_OpaquePaintEvent);
    // Without tracking, Qt reports moves only while a button is held, and the level under a
    // hovering pointer would not be followed.
    setMouseTracking(true);
}

HistogramDisplay::~HistogramDisplay()
{
    // Done in this destructor's body, while the members still exist and virtual calls still reach
    // this class.
    DestroyHandle();
}

BOOL HistogramDisplay::SetImage(const CDIBPtr& image)
{
    const BOOL ok = m_current.Compute(image);
    update();
    return ok;
}

BOOL HistogramDisplay::SetImages(const CDIBPtr& current, const CDIBPtr& comparison)
{
    BOOL ok = m_current.Compute(current);
    // The comparison is computed only if the current image succeeded; otherwise that set keeps its
    // earlier contents.
    ok = ok && m_comparison.Compute(comparison);
    update();
    return ok;
}

// Start and end are stored in drag order, so a drag from level 200 back to 50 still gives 50 here
// and 200 from GetSelectionMax.
int HistogramDisplay::GetSelectionMin()
{
    return std::min(m_selectionStart, m_selectionEnd);
}

int HistogramDisplay::GetSelectionMax()
{
    return std::max(m_selectionStart, m_selectionEnd);
}

void HistogramDisplay::SetDisplay(int bandChannel, int red, int green, int blue, int luminance,
                                  const HistogramLevels* levels, int extra)
{
    m_bandChannel = bandChannel;
    SetShownCurves(red, green, blue, luminance);
    // Null levels hide the levels curve but leave the stored values as they were.
    m_levelsShown = levels != nullptr;
    if (levels)
        m_levels = *levels;
    m_extraValue = extra;
    update();
}

void HistogramDisplay::SetReservedValue(int value)
{
    m_reservedValue = value;
    update();
}

BOOL HistogramDisplay::SetHistogramSet(const HistogramSet* set)
{
    if (set)
        m_current.Assign(*set);
    else if (Histogram* record = m_current.GetRecord(-1))
        record->Reset(256);
    update();
    return TRUE;
}

// Requests no repaint itself; SetDisplay does so once all its fields are stored, and a direct
// caller sees the change at the next paint.
void HistogramDisplay::SetShownCurves(int red, int green, int blue, int luminance)
{
    m_showRed = red;
    m_showGreen = green;
    m_showBlue = blue;
    m_showLuminance = luminance;
}

int HistogramDisplay::GetChannelCount() const
{
    // Comparing counts the two sets, however many curves are shown.
    if (m_compareMode)
        return 2;
    // A grey image counts its luminance curve even when that is not asked for, matching what
    // Render draws.
    return (m_showRed ? 1 : 0) + (m_showGreen ? 1 : 0) + (m_showBlue ? 1 : 0) +
           (m_showLuminance || m_current.IsGrey() ? 1 : 0);
}

void HistogramDisplay::SetBackgroundColors(COLORREF top, COLORREF bottom)
{
    m_backgroundTop = top;
    m_backgroundBottom = bottom;
    update();
}

void HistogramDisplay::SetMargins(int left, int top, int right, int bottom)
{
    m_marginLeft = left;
    m_marginTop = top;
    m_marginRight = right;
    m_marginBottom = bottom;
}

QRect HistogramDisplay::PlotRect() const
{
    // QRect takes both corners as inclusive, hence the extra 1: a width of 100 with margins of 1
    // gives columns 1 to 98.
    return QRect(QPoint(m_marginLeft, m_marginTop), QPoint(width() - m_marginRight - 1, height() - m_marginBottom - 1));
}

int HistogramDisplay::BandHeight() const
{
    if (m_bandHeight != -1)
        return m_bandHeight;
    // A stored height of -1 means automatic: a plot 240 wide gives 8 pixels, one 60 wide gives 3,
    // and one 600 wide stops at 10.
    return std::clamp(PlotRect().width() / 30, 3, 10);
}

// Level 0 falls one pixel right of the plot's left edge and level 255 on its right edge. With a
// plot 257 wide the step is exactly 1, so level k lies at left + 1 + k.
double HistogramDisplay::LevelX(int level) const
{
    const QRect plot = PlotRect();
    // Summed step by step as the table is built, so rounding matches it.
    double x = plot.left() + 1;
    const double step = (plot.width() - 2) / 255.0;
    for (int k = 1; k <= std::clamp(level, 0, 255); ++k)
        x += step;
    return x;
}

// Maps over the full client width, not the plot. At width 256, x = 128 gives 127; anything left of
// the window gives 0, and anything past the right edge gives 255.
int HistogramDisplay::LevelAtX(int x) const
{
    const int w = width();
    if (w <= 1)
        return 0;
    if (x < 1)
        x = 0;
    else if (x > w - 1)
        x = w;
    return std::clamp(static_cast<int>((x - 1) / static_cast<double>(w - 1) * 255 + 0.5), 0, 255);
}

// Derives curve tones that stand out from the average of the two background colours. For 0xC0C0C0
// the brightness is 192, so l = 192 - 129 = 63, u = (192 + 63) / 2 = 127 and t = 63 / 4 = 15. A
// background of 127 or darker gets l = 255.
HistogramDisplay::CurveTones HistogramDisplay::Tones() const
{
    const int r = (GetRValue(m_backgroundTop) + GetRValue(m_backgroundBottom)) / 2;
    const int g = (GetGValue(m_backgroundTop) + GetGValue(m_backgroundBottom)) / 2;
    const int b = (GetBValue(m_backgroundTop) + GetBValue(m_backgroundBottom)) / 2;
    const int lum = (587 * g + 114 * b + 299 * r) / 1000;
    const int l = lum <= 127 ? 255 : std::max(0, lum - 129);
    return CurveTones{l, (lum + l) / 2, l / 4};
}

void HistogramDisplay::DrawWhiteBaseline(QImage& image) const
{
    if (!m_whiteBaseline)
        return;
    const QRect plot = PlotRect();
    const int y = plot.bottom() + 1 - BandHeight();
    QPainter painter(&image);
    painter.setPen(QPen(Qt::white, 0));
    painter.drawLine(plot.left(), y, plot.right(), y);
}

// Draws one curve of 256 counts standing on the top of the tone band. The caller supplies the
// scale, so curves given the same maximum and countsPerPixel can be compared by height.
void HistogramDisplay::DrawCurve(QImage& image, const std::int32_t* counts, int kind, bool filled, double maximum,
                                 double countsPerPixel) const
{
    // An all-zero channel is left out entirely, rather than drawn as a flat line along the
    // baseline.
    if (!counts || std::all_of(counts, counts + 256, [](std::int32_t c) { return c == 0; }))
        return;
    const CurveTones tones = Tones();
    const int t = tones.t, l = tones.l, u = tones.u;
    // Kinds come in pairs, the even one for the current set and the next, darker or paler, for the
    // comparison: red 0 and 1, blue 2 and 3, green 4 and 5, luminance 6 and 7.
    const QColor kinds[] = {{255, t, t}, {128, t, t}, {t, t, 255}, {t, t, 128},
                            {t, 255, t}, {t, 128, t}, {l, l, l},   {u, u, u}};
    QColor color = kinds[std::clamp(kind, 0, 7)];
    const QRect plot = PlotRect();
    const int baseline = plot.bottom() + 1 - BandHeight();
    // Holds a left foot, the 256 levels, a right foot and a point that closes the polygon along
    // the baseline. Outlines use only the first 258, so the closing edge is not stroked.
    QPoint points[259];
    points[0] = QPoint(plot.left(), baseline);
    for (int k = 0; k < 256; ++k) {
        int y = baseline;
        if (maximum > 0 && countsPerPixel > 0) {
            // The power of 0.625 lifts small counts so they stay visible beside a tall peak. With
            // maximum 1000 and 5 counts per pixel, a count of 100 becomes 237 and rises 47 pixels,
            // where a linear scale would give 20.
            const double scaled = std::trunc(maximum * std::pow(counts[k] / maximum, 0.625));
            y = baseline - static_cast<int>(scaled / countsPerPixel);
        }
        // The inner max keeps the upper bound from dropping below 0 in a very small window, since
        // std::clamp needs its bounds in order.
        points[k + 1] = QPoint(static_cast<int>(LevelX(k)), std::clamp(y, 0, std::max(0, baseline)));
    }
    points[257] = QPoint(plot.right(), baseline);
    points[258] = QPoint(plot.left() + 1, baseline);
    QPainter painter(&image);
    if (!m_smooth) {
        painter.setPen(QPen(color, 0));
        if (filled) {
            painter.setBrush(color);
            painter.drawPolygon(points, 259);
        } else {
            painter.drawPolyline(points, 258);
        }
    } else {
        const int alpha = kind == 7 ? 128 : 160;
        painter.setClipRect(plot);
        painter.setRenderHint(QPainter::Antialiasing);
        const double penWidth = std::clamp(std::min(plot.width(), plot.height()) / 200.0, 1.0, 2.0);
        color.setAlpha(alpha);
        QPen pen(color, penWidth);
        pen.setJoinStyle(Qt::RoundJoin);
        if (filled) {
            QColor fill = color;
            // The fill has half the outline's opacity, so overlapping channels show through each
            // other.
            fill.setAlpha(alpha / 2);
            painter.setPen(Qt::NoPen);
            painter.setBrush(fill);
            painter.drawPolygon(points, 259, Qt::OddEvenFill);
        }
        painter.setPen(pen);
        painter.setBrush(Qt::NoBrush);
        painter.drawPolyline(points, 258);
    }
    // Ended explicitly because DrawWhiteBaseline opens another painter on the same image. The line
    // is redrawn after each curve, which would otherwise cover it.
    painter.end();
    DrawWhiteBaseline(image);
}

QImage HistogramDisplay::Render() const
{
    const QRect client(0, 0, std::max(1, width()), std::max(1, height()));
    QImage image(client.size(), QImage::Format_RGB32);
    const QRect plot = PlotRect();
    const int e = BandHeight();
    FillVerticalGradient(image, client, m_backgroundTop, m_backgroundBottom);
    QPainter painter(&image);
    if (m_border) {
        painter.setPen(QPen(HistogramColor(m_frameColor), 0));
        // drawRect strokes one pixel beyond the rectangle's size to the right and bottom, so it is
        // shrunk to keep those edges inside the image.
        painter.drawRect(client.adjusted(0, 0, -1, -1));
    }
    if (m_dragging) {
        // x(k) already counts from the plot's left edge.
        const int from = static_cast<int>(LevelX(std::min(m_selectionStart, m_selectionEnd)));
        const int to = static_cast<int>(LevelX(std::max(m_selectionStart, m_selectionEnd)));
        painter.fillRect(QRect(QPoint(from, plot.top()), QPoint(to, plot.bottom())), HistogramColor(0xC0C0C0));
    }
    painter.end();
    // With no room above the band the result is a null image, which OnPaint does not draw.
    if (plot.height() == e)
        return {};
    // The height left for curves; the tiny lower limit keeps the later divisions by f from
    // dividing by zero.
    const double f = std::max(0.0001, static_cast<double>(plot.height() - e));
    const bool grey = m_current.IsGrey();
    const bool luminance = m_showLuminance || grey;
    auto maximumOf = [&](const HistogramSet& set) {
        return static_cast<double>(set.GetMaxCount(m_showRed, m_showGreen, m_showBlue, luminance));
    };
    DrawWhiteBaseline(image);
    // During a drag curves are drawn as outlines only, so fills do not cover the selected range.
    const bool dragging = m_dragging;
    if (m_current.HasData() && m_compareMode == 0) {
        const double m = maximumOf(m_current);
        const double perPixel = m / f;
        const struct {
            int shown, kind;
            const std::int32_t* counts;
        } colours[] = {{m_showRed, 0, m_current.GetRedCounts()},
                       {m_showGreen, 4, m_current.GetGreenCounts()},
                       {m_showBlue, 2, m_current.GetBlueCounts()}};
        for (const auto& c : colours)
            if (c.shown)
                DrawCurve(image, c.counts, c.kind, !dragging, m, perPixel);
        if (luminance)
            DrawCurve(image, m_current.GetLumaCounts(), 6, !dragging, m, perPixel);
        // Outlines are stroked again after all the fills, because a later channel's fill would
        // tint the curves beneath it.
        for (const auto& c : colours)
            if (c.shown)
                DrawCurve(image, c.counts, c.kind, false, m, perPixel);
    } else if (m_compareMode == 1 && m_current.HasData() && m_comparison.HasData()) {
        // Each set is scaled by its own maximum, so images with very different pixel counts can be
        // compared by the shape of their curves.
        const double mc = maximumOf(m_current), mo = maximumOf(m_comparison);
        auto triple = [&](bool shown, int kind, const std::int32_t* current, const std::int32_t* other) {
            if (!shown)
                return;
            DrawCurve(image, current, kind, !dragging, mc, mc / f);
            DrawCurve(image, other, kind + 1, !dragging, mo, mo / f);
            // The current curve is stroked a second time so that the comparison's fill does not
            // bury it.
            DrawCurve(image, current, kind, false, mc, mc / f);
        };
        triple(luminance, 6, m_current.GetLumaCounts(), m_comparison.GetLumaCounts());
        triple(m_showBlue, 2, m_current.GetBlueCounts(), m_comparison.GetBlueCounts());
        triple(m_showGreen, 4, m_current.GetGreenCounts(), m_comparison.GetGreenCounts());
        triple(m_showRed, 0, m_current.GetRedCounts(), m_comparison.GetRedCounts());
    } else {
        const QString text = QString::fromStdU16String(orquil::lang::LoadString(kHistogramNoDataText));
        if (text.isEmpty()) {
            FillVerticalGradient(image, plot, m_backgroundTop, m_backgroundBottom);
        } else {
            QPainter textPainter(&image);
            textPainter.setPen(HistogramColor(m_textColor));
            textPainter.setFont(QApplication::font());
            textPainter.drawText(plot, Qt::AlignCenter | Qt::TextSingleLine, text);
        }
    }
    // Opened only now because Qt allows one active painter per image and the curve helpers needed
    // their own.
    QPainter late(&image);
    if (m_levelsShown) {
        late.setPen(QPen(HistogramColor(m_frameColor), 0));
        QPolygon curve;
        const double span = static_cast<double>(m_levels.inputWhite) - m_levels.inputBlack;
        for (int k = 0; k < 256; ++k) {
            // The output fraction for level k: 0 below input black, 1 above input white, and a
            // gamma curve between. The zero tests come before the division and the power that they
            // would break. With default limits and gamma 2, level 64 gives the square root of
            // 64/255, about 0.50, and so an output near 128.
            double a;
            if (k > m_levels.inputWhite)
                a = 1;
            else if (k < m_levels.inputBlack)
                a = 0;
            else if (span == 0 || m_levels.inputWhite == 0 || m_levels.gamma == 0)
                a = 1;
            else
                a = std::pow(
                    std::max(0.0, m_levels.outputWhite * ((k - m_levels.inputBlack) / span) / m_levels.inputWhite),
                    1 / m_levels.gamma);
            double d = std::abs(m_levels.outputWhite - m_levels.outputBlack) * a + m_levels.outputBlack;
            d = std::min(d, static_cast<double>(m_levels.outputWhite));
            curve << QPoint(static_cast<int>(LevelX(k)), static_cast<int>(plot.bottom() + 1 - e - d * f / 255));
        }
        late.drawPolyline(curve);
    }
    COLORREF band = 0xFFFFFF;
    // COLORREF keeps red in the low byte, so 0x0000FF is red and 0xFF0000 is blue. A grey image
    // gets the neutral ramp whatever channel is set.
    if (!grey)
        band = m_bandChannel == 0 ? 0x0000FF : m_bandChannel == 1 ? 0xFF0000 : m_bandChannel == 2 ? 0x00FF00 : 0xFFFFFF;
    const QRect bandRect(plot.left(), plot.bottom() + 1 - e, plot.width(), e);
    QLinearGradient gradient(bandRect.topLeft(), bandRect.topRight());
    gradient.setColorAt(0, Qt::black);
    gradient.setColorAt(1, HistogramColor(band));
    late.fillRect(bandRect, gradient);
    return image;
}

// Must list each member Render reads: one left out here would let OnPaint keep showing an outdated
// picture after it changed.
HistogramDisplay::RenderInputs HistogramDisplay::CurrentRenderInputs() const
{
    RenderInputs inputs;
    inputs.values = {width(), height(), m_marginLeft, m_marginTop, m_marginRight, m_marginBottom, m_bandHeight,
                     m_border, m_dragging, m_selectionStart, m_selectionEnd, m_compareMode, m_showRed, m_showGreen,
                     m_showBlue, m_showLuminance, m_levelsShown, m_levels.inputWhite, m_levels.inputBlack,
                     m_levels.outputWhite, m_levels.outputBlack, m_bandChannel, m_smooth, m_whiteBaseline,
                     static_cast<std::int64_t>(m_backgroundTop), static_cast<std::int64_t>(m_backgroundBottom),
                     static_cast<std::int64_t>(m_textColor), static_cast<std::int64_t>(m_frameColor)};
    std::int64_t gammaBits = 0;
    static_assert(sizeof gammaBits == sizeof m_levels.gamma);
    // The gamma is compared by its bit pattern so that it fits among the integers without
    // rounding; even a tiny change forces a new picture.
    std::memcpy(&gammaBits, &m_levels.gamma, sizeof gammaBits);
    inputs.values.push_back(gammaBits);
    // Equality of the sets leaves out the selection and the maxima the curves are scaled by.
    for (const HistogramSet* set : {&m_current, &m_comparison}) {
        inputs.values.push_back(set->GetActiveIndex());
        for (int channel = 0; channel < 4; ++channel)
            inputs.values.push_back(set->GetMaxCount(channel == 0, channel == 1, channel == 2, channel == 3));
    }
    inputs.current = m_current;
    inputs.comparison = m_comparison;
    // Shown when there is nothing to draw; the bundle can change under a running program.
    inputs.text = QApplication::font().key() + QChar(0) +
                  QString::fromStdU16String(orquil::lang::LoadString(kHistogramNoDataText));
    return inputs;
}

void HistogramDisplay::OnPaint(CDC* dc)
{
    QPainter* painter = dc ? dc->GetPainter() : nullptr;
    RenderInputs inputs = CurrentRenderInputs();
    // The flag forces the first rendering, when there is no earlier picture to compare with.
    if (!m_hasPainted || !(inputs == m_paintedInputs)) {
        m_painted = Render();
        m_paintedInputs = std::move(inputs);
        m_hasPainted = true;
    }
    if (painter && !m_painted.isNull())
        painter->drawImage(0, 0, m_painted);
}

// Answers TRUE when the message was used up. With selection disabled nothing is handled here, and
// WindowProc passes the buttons on to CWnd.
BOOL HistogramDisplay::PreTranslateMessage(MSG* message)
{
    if (!message || !m_selectionEnabled)
        return FALSE;
    if (message->message == WM_LBUTTONDOWN) {
        m_dragging = TRUE;
        // The press itself sets no level; the first move of the drag sets the start and later
        // moves set the end. A click without movement keeps the level last hovered over.
        m_startSet = FALSE;
        // Capture keeps the moves and the release coming here when the pointer leaves the window.
        SetCapture(GetSafeHwnd());
        return TRUE;
    }
    if (message->message == WM_LBUTTONUP) {
        // Releases the capture only if this window holds it, so another window's capture is not
        // disturbed.
        if (GetCapture() == GetSafeHwnd())
            ReleaseCapture();
        m_dragging = FALSE;
        update();
        return TRUE;
    }
    return FALSE;
}

LRESULT HistogramDisplay::WindowProc(UINT message, WPARAM wParam, LPARAM lParam)
{
    if (message == WM_LBUTTONDOWN || message == WM_LBUTTONUP) {
        MSG msg{GetSafeHwnd(), message, wParam, lParam};
        if (PreTranslateMessage(&msg))
            return 0;
    }
    if (message == WM_MOUSEMOVE) {
        // The low word is read as signed because a captured drag can go left of the window: 0xFFFB
        // means -5, which becomes level 0 rather than 255.
        const int level = LevelAtX(static_cast<SHORT>(LOWORD(static_cast<DWORD>(lParam))));
        if (m_dragging) {
            if (!m_startSet) {
                m_selectionStart = level;
                m_startSet = TRUE;
            } else {
                m_selectionEnd = level;
            }
            update();
        } else {
            // While hovering, both ends follow the pointer, so the selection getters give the
            // single level under it.
            m_selectionStart = m_selectionEnd = level;
        }
        CWnd::WindowProc(message, wParam, lParam);
        // Sent after the selection is updated, so a parent that calls the getters in its handler
        // reads the new level.
        SendMessageW(orquil::widgets::HandleFromWidget(parentWidget()), kHistogramMouseMoved, 0, 0);
        return 0;
    }
    return CWnd::WindowProc(message, wParam, lParam);
}
