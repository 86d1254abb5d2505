// The Tone EQ's curve control.

#include "develop/CLCEToneEQCurveCtl.h"

#include "platform/window/WindowFunctions.h"

#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <QWheelEvent>

#include <algorithm>

namespace develop_page {

namespace {

/// The largest gains the two halves show.
constexpr double kBrighteningTop = 4.0;
constexpr double kDarkeningTop = 2.8;

} // namespace

CLCEToneEQCurveCtl::CLCEToneEQCurveCtl(QWidget* parent) : QWidget(parent)
{
    m_brightening.fill(1.0);
    m_darkening.fill(1.0);
    setAccessibleName(QStringLiteral("Light Curves"));
    // Without tracking, Qt delivers moves only while a button is held, and the notify window would
    // get no null notice for a plain hover.
    setMouseTracking(true);
    setCursor(Qt::SizeVerCursor);
    setMinimumSize(64, 48);
}

// Both arrays are copied, so the caller's buffers need to last only for the call. A side that
// isn't null must hold 256 entries.
void CLCEToneEQCurveCtl::SetCurves(const double* brightening, const double* darkening)
{
    for (std::size_t i = 0; i < 256; ++i) {
        m_brightening[i] = brightening ? brightening[i] : 1.0;
        m_darkening[i] = darkening ? darkening[i] : 1.0;
    }
    update();
}

void CLCEToneEQCurveCtl::SetHighlight(int a, int b)
{
    // -99 means no mark and has to bypass the clamp, which would turn it into a mark at tone 0.
    // Other values are clamped, so -5 marks tone 0 and 300 marks tone 255.
    const int ca = a == -99 ? -99 : std::clamp(a, 0, 255);
    const int cb = b == -99 ? -99 : std::clamp(b, 0, 255);
    if (ca == m_highlight[0] && cb == m_highlight[1])
        return;
    m_highlight = {ca, cb};
    update();
}

// Scales by integer division: in a control 510 pixels wide, x = 100 gives 100 * 255 / 510 = 50.
// The clamp matters during a drag, when x can lie outside the control, and a width of zero gives
// tone 0.
int CLCEToneEQCurveCtl::ToneAt(int x) const
{
    return std::clamp(width() > 0 ? x * 255 / width() : 0, 0, 255);
}

// The records passed here are locals of the event handlers, so the pointer is good only while the
// message is being handled. A receiver that needs the values later has to copy them.
void CLCEToneEQCurveCtl::Send(const ToneEQEvent* event)
{
    if (m_notify)
        SendMessageW(m_notify, kToneEventMessage, 0, reinterpret_cast<LPARAM>(event));
}

void CLCEToneEQCurveCtl::mousePressEvent(QMouseEvent* event)
{
    if (!m_interactive || (event->button() != Qt::LeftButton && event->button() != Qt::RightButton))
        return;
    m_dragging = true;
    // The side is fixed at the press and kept for the whole drag, so letting go of Shift half way
    // doesn't switch curves.
    m_dragDarkening = event->button() == Qt::RightButton || event->modifiers().testFlag(Qt::ShiftModifier);
    m_pressY = static_cast<int>(event->position().y());
    m_pressTone = ToneAt(static_cast<int>(event->position().x()));
    const ToneEQEvent begin{0, m_dragDarkening ? 1 : 0, m_pressTone, 0};
    Send(&begin);
}

void CLCEToneEQCurveCtl::mouseMoveEvent(QMouseEvent* event)
{
    if (!m_interactive)
        return;
    if (!m_dragging) {
        Send(nullptr);
        return;
    }
    // Upwards raises: 50 points for 30 pixels.
    const int delta = (m_pressY - static_cast<int>(event->position().y())) * 50 / 30;
    // The delta is the total since the press, not since the last move, and the tone stays the one
    // pressed. A press at y = 100 now at y = 85 gives 15 * 50 / 30 = 25 points.
    const ToneEQEvent step{1, m_dragDarkening ? 1 : 0, m_pressTone, delta};
    Send(&step);
}

void CLCEToneEQCurveCtl::mouseReleaseEvent(QMouseEvent* event)
{
    if (!m_interactive || !m_dragging)
        return;
    m_dragging = false;
    // Unlike the steps, the end notice carries the tone under the release point.
    const ToneEQEvent end{2, m_dragDarkening ? 1 : 0, ToneAt(static_cast<int>(event->position().x())), 0};
    Send(&end);
}

// Qt delivers the second press of a double click here instead of to mousePressEvent, so no new
// drag begins and the release that follows is ignored.
void CLCEToneEQCurveCtl::mouseDoubleClickEvent(QMouseEvent* event)
{
    if (!m_interactive || !m_notify)
        return;
    const auto tone = static_cast<WPARAM>(ToneAt(static_cast<int>(event->position().x())));
    const bool darkening = event->button() == Qt::RightButton ||
                           (event->button() == Qt::LeftButton && event->modifiers().testFlag(Qt::ShiftModifier));
    if (event->button() == Qt::LeftButton || event->button() == Qt::RightButton)
        SendMessageW(m_notify, darkening ? kSuggestDarkeningMessage : kSuggestBrighteningMessage, tone, 0);
}

void CLCEToneEQCurveCtl::wheelEvent(QWheelEvent* event)
{
    if (!m_interactive)
        return;
    // A wheel notch is 120 units. A turn of 240 gives 2 steps, while a fine turn of 60 truncates
    // to 0 and is sent as a null notice.
    const int notches = event->angleDelta().y() / 120;
    if (notches != 0) {
        const bool darkening = event->modifiers().testFlag(Qt::ShiftModifier);
        const ToneEQEvent step{3, darkening ? 1 : 0, ToneAt(static_cast<int>(event->position().x())), notches};
        Send(&step);
    } else {
        Send(nullptr);
    }
    event->accept();
}

void CLCEToneEQCurveCtl::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    const QRect area = rect().adjusted(0, 0, -1, -1);
    painter.fillRect(rect(), palette().color(QPalette::Base));
    const double middle = area.top() + area.height() / 2.0;
    painter.setPen(QPen(palette().color(QPalette::Mid), 1, Qt::DotLine));
    painter.drawLine(QPointF(area.left(), middle), QPointF(area.right(), middle));
    for (int q = 1; q < 4; ++q) {
        const double x = area.left() + area.width() * q / 4.0;
        painter.drawLine(QPointF(x, area.top()), QPointF(x, area.bottom()));
    }
    // The marked tones.
    painter.setPen(QPen(palette().color(QPalette::Highlight), 1));
    for (int tone : m_highlight)
        if (tone >= 0) {
            const double x = area.left() + area.width() * tone / 255.0;
            painter.drawLine(QPointF(x, area.top()), QPointF(x, area.bottom()));
        }
    // Gains above 1 rise from the middle line (brightening) or fall below it (darkening).
    auto curve = [&](const std::array<double, 256>& gains, double top, bool up) {
        QPainterPath path;
        for (int i = 0; i < 256; ++i) {
            // The clamp keeps gains below 1 on the middle line and gains beyond the top at the
            // edge. For brightening, 2.5 gives 1.5 / 3 = 0.5.
            const double share = std::clamp((gains[static_cast<std::size_t>(i)] - 1.0) / (top - 1.0), 0.0, 1.0);
            const double x = area.left() + area.width() * i / 255.0;
            const double y = up ? middle - share * (middle - area.top()) : middle + share * (area.bottom() - middle);
            if (i == 0)
                path.moveTo(x, y);
            else
                path.lineTo(x, y);
        }
        painter.drawPath(path);
    };
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(QPen(QColor(230, 200, 90), 1.5));
    curve(m_brightening, kBrighteningTop, true);
    painter.setPen(QPen(QColor(90, 140, 230), 1.5));
    curve(m_darkening, kDarkeningTop, false);
    painter.setRenderHint(QPainter::Antialiasing, false);
    painter.setPen(palette().color(QPalette::Mid));
    painter.drawRect(area);
}

} // namespace develop_page
