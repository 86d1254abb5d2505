/*
 * Turns mouse input into slider values or a marked range, and paints the channel, ticks and thumb
 * itself instead of leaving that to QSlider. Left-button handlers convert x to a position, store
 * it with setValue and then notify the owner; right-button handlers keep an anchor and a moving
 * end and pass them in order to SetSelection. Painting reads the resulting value, the selection
 * and a set of shades derived from faceColour. Those shades are shared state: whoever changes
 * faceColour has to call DeriveShades before the next paint, as the pressed thumb does for the
 * length of one paint.
 */
#include "imageview/audio/CMyMacSliderCtrl.h"

#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <QStyleOptionSlider>
#include <QWheelEvent>

#include <algorithm>
#include <cmath>

namespace {

constexpr int kThumbWidth = 11;

// A channel too bright for the full step stays as it is instead of being capped: 204 becomes 255,
// but 205 stays 205.
int Lift(int channel)
{
    return channel > 204 ? channel : channel + 51;
}
// The mirror of Lift: 51 becomes 0, while 50 stays 50, so the result never goes negative.
int Drop(int channel)
{
    return channel <= 50 ? channel : channel - 51;
}

// The division truncates towards zero, so an odd distance stops nearer to the first colour: from
// 160 to 105 gives 160 - 27 = 133. Alpha is not carried over; the result is opaque.
QColor Halfway(const QColor& from, const QColor& to)
{
    return QColor(from.red() + (to.red() - from.red()) / 2, from.green() + (to.green() - from.green()) / 2,
                  from.blue() + (to.blue() - from.blue()) / 2);
}

} // namespace

CMyMacSliderCtrl::CMyMacSliderCtrl(QWidget* parent) : QSlider(Qt::Horizontal, parent)
{
    const QPalette colours = palette();
    selectionColour = colours.color(QPalette::Highlight);
    channelColour = colours.color(QPalette::Base);
    faceColour = colours.color(QPalette::Button);
    // Needs faceColour, so it comes after the palette has been read.
    DeriveShades();
    setMinimumHeight(22);
    // Moves arrive with the right button held too, as the selection drag needs.
    setMouseTracking(true);
}

// Each channel steps on its own, so the hue can shift: (220, 200, 180) becomes (220, 251, 231).
QColor CMyMacSliderCtrl::Lighter(const QColor& c)
{
    return QColor(Lift(c.red()), Lift(c.green()), Lift(c.blue()));
}
QColor CMyMacSliderCtrl::Darker(const QColor& c)
{
    return QColor(Drop(c.red()), Drop(c.green()), Drop(c.blue()));
}

// The second step starts from the result of the first: a face channel of 192 gives 243 and again
// 243 on the light side, 141 and 90 on the dark side. The three channel edge colours come from the
// palette and not from faceColour, so a pressed thumb leaves them alone.
void CMyMacSliderCtrl::DeriveShades()
{
    lightColour = Lighter(faceColour);
    lighterColour = Lighter(lightColour);
    darkColour = Darker(faceColour);
    darkerColour = Darker(darkColour);
    const QPalette colours = palette();
    highlightColour = colours.color(QPalette::Light);
    faceShadowColour = Halfway(colours.color(QPalette::Button), colours.color(QPalette::Dark));
    shadowMidColour = Halfway(colours.color(QPalette::Dark), colours.color(QPalette::Shadow));
}

// Rounding to a tenth first lifts a value just short of a whole number, so 74.96 gives 75, while
// 74.94 becomes 74.9 and then 74. With a width of 200 and a range of 0 to 100, x = 151 is 75.5 and
// gives 75. The clamp handles a drag that leaves the widget on either side.
int CMyMacSliderCtrl::PositionFromX(int x) const
{
    const float width = static_cast<float>(std::max(1, this->width()));
    const float v =
        static_cast<float>(x) / width * static_cast<float>(maximum() - minimum()) + static_cast<float>(minimum());
    const int position = static_cast<int>(std::floor(v * 10.0f + 0.5f) / 10.0f);
    return std::clamp(position, minimum(), maximum());
}

// Halves go up here: the x = 151 that PositionFromX turns into 75 gives 76.
int CMyMacSliderCtrl::RoundedPositionFromX(int x) const
{
    const float width = static_cast<float>(std::max(1, this->width()));
    const float v =
        static_cast<float>(x) / width * static_cast<float>(maximum() - minimum()) + static_cast<float>(minimum());
    return std::clamp(static_cast<int>(std::floor(v + 0.5f)), minimum(), maximum());
}

// Stores the ends unsorted and unclamped, so callers pass the smaller one first. Equal ends leave
// nothing to fill. No callback runs from here.
void CMyMacSliderCtrl::SetSelection(int start, int end)
{
    m_trackStart = start;
    m_trackEnd = end;
    update();
}

// Sends the value as it is at the time of the call, so setValue has to come before it.
void CMyMacSliderCtrl::Notify(int code)
{
    if (onScroll)
        onScroll(code, value());
}

// The base class is not called, so QSlider's own paging and dragging never start. The two buttons
// have separate flags, and a second press of a button already being tracked changes nothing.
void CMyMacSliderCtrl::mousePressEvent(QMouseEvent* event)
{
    const int x = static_cast<int>(event->position().x());
    if (event->button() == Qt::LeftButton && !m_dragging) {
        m_dragging = true;
        setValue(PositionFromX(x));
        Notify(kThumbTrack);
        repaint();
    } else if (event->button() == Qt::RightButton && !m_rightDragging) {
        m_rightDragging = true;
        m_anchor = PositionFromX(x);
    }
    event->accept();
}

void CMyMacSliderCtrl::mouseMoveEvent(QMouseEvent* event)
{
    const int x = static_cast<int>(event->position().x());
    // With both buttons held the left drag wins and the selection stands still. With neither, a
    // tracked move is just accepted.
    if (m_dragging) {
        setValue(PositionFromX(x));
        m_notifying = true;
        Notify(kThumbTrack);
        repaint();
    } else if (m_rightDragging) {
        // Tells the release handler that m_selectionEnd already holds the end of the drag.
        m_rightMoved = true;
        m_selectionEnd = RoundedPositionFromX(x);
        // The anchor itself stays unsorted here, so the drag can cross it and come back.
        SetSelection(std::min(m_selectionEnd, m_anchor), std::max(m_selectionEnd, m_anchor));
    }
    event->accept();
}

void CMyMacSliderCtrl::mouseReleaseEvent(QMouseEvent* event)
{
    const int x = static_cast<int>(event->position().x());
    if (event->button() == Qt::LeftButton && m_dragging) {
        // Cleared before the repaint below, so that the thumb is drawn in its normal face again.
        // The owner hears a last tracking code, then the release code, then onReleased, even after
        // a click without movement.
        m_dragging = false;
        setValue(PositionFromX(x));
        Notify(kThumbTrack);
        m_notifying = true;
        Notify(kThumbPosition);
        m_notifying = false;
        repaint();
        if (onReleased)
            onReleased();
    } else if (event->button() == Qt::RightButton && m_rightDragging) {
        m_rightDragging = false;
        // A click without movement converts its end the same way as the anchor, so releasing on
        // the same pixel gives two equal ends and an empty selection. After a drag the end of the
        // last move is kept.
        if (!m_rightMoved)
            m_selectionEnd = PositionFromX(x);
        m_rightMoved = false;
        // The drag is over, so the anchor may now be reordered too.
        if (m_selectionEnd < m_anchor)
            std::swap(m_selectionEnd, m_anchor);
        SetSelection(m_anchor, m_selectionEnd);
        if (onSelectionDone)
            onSelectionDone();
    }
    event->accept();
}

// Accepting the event without acting on it also keeps it from going on to the parent widget.
void CMyMacSliderCtrl::wheelEvent(QWheelEvent* event)
{
    event->accept();
}

// The thumb travels over the width less its own, so it stays inside at both ends: 211 pixels leave
// 200, and in a range of 0 to 100 the value 50 puts its left edge at 100 and the value 100 at 200,
// its last column being 210. An empty range counts as a span of 1, which avoids dividing by zero.
QRect CMyMacSliderCtrl::ThumbRect() const
{
    const int span = std::max(1, maximum() - minimum());
    const int usable = std::max(1, width() - kThumbWidth);
    const int x = (value() - minimum()) * usable / span;
    return QRect(x, 2, kThumbWidth, height() - 4);
}

void CMyMacSliderCtrl::PaintChannel(QPainter& painter) const
{
    QRect channel(kThumbWidth / 2, height() / 2 - 3, width() - kThumbWidth, 6);
    if (minimum() != 0 || maximum() != 0)
        channel.adjust(0, 1, 0, -1);
    // With the step before it this makes the groove 5 pixels high for a normal range and 7 for the
    // range 0 to 0.
    channel.adjust(1, 0, -1, 1);
    const QColor fill = isEnabled() ? channelColour : palette().color(QPalette::Button);
    painter.setPen(channel.height() > 3 ? shadowMidColour : fill);
    painter.setBrush(fill);
    // One less each way, because a one-pixel outline is drawn one pixel beyond the rectangle's
    // width and height.
    painter.drawRoundedRect(channel.adjusted(0, 0, -1, -1), 2, 2);
    painter.setPen(faceShadowColour);
    painter.drawLine(channel.left() + 1, channel.top(), channel.right() - 1, channel.top());
    painter.drawLine(channel.left(), channel.top() + 1, channel.left(), channel.bottom() - 1);
    painter.setPen(highlightColour);
    painter.drawLine(channel.left() + 1, channel.bottom(), channel.right() - 1, channel.bottom());
    painter.drawLine(channel.right(), channel.top() + 1, channel.right(), channel.bottom() - 1);
    if (m_trackStart < m_trackEnd) {
        const int span = std::max(1, maximum() - minimum());
        // Selection ends are scaled to the groove: with its left at 6 and a width of 198, 25 to 75
        // out of 100 fills from x = 55 up to 154. The fill leaves the top and bottom rows to the
        // edge lines.
        const int from = channel.left() + (m_trackStart - minimum()) * channel.width() / span;
        const int to = channel.left() + (m_trackEnd - minimum()) * channel.width() / span;
        painter.fillRect(QRect(from, channel.top() + 1, to - from, channel.height() - 2), selectionColour);
    }
}

// Not const, because a pressed thumb swaps faceColour and its shades for the time of the drawing.
// The end of the method puts them back, so a return added in between would leave the slider dark.
void CMyMacSliderCtrl::PaintThumb(QPainter& painter)
{
    // The pressed thumb is drawn a shade darker, every shade of it following.
    const QColor face = faceColour;
    if (m_dragging) {
        faceColour = Darker(face);
        DeriveShades();
    }
    const QColor frame = palette().color(QPalette::WindowText);
    const QRect thumb = ThumbRect();
    const int l = thumb.left(), r = thumb.right(), t = thumb.top(), b = thumb.bottom();
    const int depth = thumb.width() / 2;
    const int cx = l + thumb.width() / 2;
    // The body between the point and the flat side, where the grip lines go.
    int bodyTop = t, bodyBottom = b;
    if (tickPosition() == TicksBothSides) {
        painter.setPen(frame);
        painter.setBrush(faceColour);
        painter.drawRoundedRect(thumb.adjusted(0, 0, -1, -1), 2, 2);
        painter.setPen(lightColour);
        painter.drawLine(l + 1, t + 1, r - 2, t + 1);
        painter.drawLine(l + 1, t + 1, l + 1, b - 2);
        painter.setPen(darkColour);
        painter.drawLine(l + 2, b - 1, r - 1, b - 1);
        painter.drawLine(r - 1, t + 2, r - 1, b - 1);
        painter.setPen(lighterColour);
        painter.drawPoint(l + 1, t + 1);
        painter.setPen(faceColour);
        painter.drawPoint(r - 1, t + 1);
        painter.drawPoint(l + 1, b - 1);
        painter.setPen(darkerColour);
        painter.drawPoint(r - 1, b - 1);
    } else {
        // No ticks and ticks below both take the other branch, with the point at the bottom. The
        // body limit moves by the depth of the point so that the grip lines stay out of it.
        const bool up = tickPosition() == TicksAbove;
        QPolygon outline;
        if (up) {
            bodyTop = t + depth;
            outline << QPoint(cx, t) << QPoint(r, t + depth) << QPoint(r, b) << QPoint(l, b) << QPoint(l, t + depth);
        } else {
            bodyBottom = b - depth;
            outline << QPoint(l, t) << QPoint(r, t) << QPoint(r, b - depth) << QPoint(cx, b) << QPoint(l, b - depth);
        }
        painter.setPen(frame);
        painter.setBrush(faceColour);
        painter.drawPolygon(outline);
        // Lit on the upper and left edges, shaded on the lower and right ones.
        painter.setBrush(Qt::NoBrush);
        if (up) {
            painter.setPen(lighterColour);
            painter.drawLine(l + 1, t + depth, cx, t + 1);
            painter.setPen(lightColour);
            painter.drawLine(l + 1, t + depth + 1, l + 1, b - 1);
            painter.setPen(darkColour);
            painter.drawLine(cx + 1, t + 2, r - 1, t + depth);
            painter.setPen(darkerColour);
            painter.drawLine(r - 1, t + depth + 1, r - 1, b - 1);
            painter.drawLine(l + 1, b - 1, r - 1, b - 1);
        } else {
            painter.setPen(lighterColour);
            painter.drawLine(l + 1, t + 1, r - 1, t + 1);
            painter.setPen(lightColour);
            painter.drawLine(l + 1, t + 2, l + 1, b - depth);
            painter.drawLine(l + 2, b - depth + 1, cx - 1, b - 2);
            painter.setPen(darkColour);
            painter.drawLine(r - 1, t + 2, r - 1, b - depth);
            painter.setPen(darkerColour);
            painter.drawLine(r - 2, b - depth + 1, cx + 1, b - 2);
        }
    }
    // Grip lines across the body: two light and two dark, or four and three on a wide thumb.
    const int extent = thumb.width();
    if (isEnabled() && extent > 5) {
        const int lights = extent > 9 ? 4 : 2;
        const int darks = extent > 9 ? 3 : 2;
        const int lines = lights + darks;
        const int first = cx - lines / 2;
        const int from = bodyTop + 3, to = bodyBottom - 3;
        // A thumb too short for the 3-pixel margins gets no grip. At a height of 22 with the point
        // down, the body spans rows 2 to 14 and the lines rows 5 to 11.
        for (int i = 0; i < lines && from <= to; ++i) {
            const int x = first + i;
            if (i % 2 == 0) {
                painter.setPen(lighterColour);
                painter.drawPoint(x, from);
                painter.setPen(lightColour);
                if (from + 1 <= to)
                    painter.drawLine(x, from + 1, x, to);
            } else {
                painter.setPen(darkerColour);
                painter.drawLine(x, from, x, to);
            }
        }
    }
    if (m_dragging) {
        faceColour = face;
        DeriveShades();
    }
}

void CMyMacSliderCtrl::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing, true);
    // Antialiasing is confined to the channel by the save and restore around it. The thumb is
    // painted last, so it covers channel and ticks.
    PaintChannel(painter);
    painter.restore();
    // The interval test also keeps the loop below from running without end on a step of 0.
    if (tickPosition() != NoTicks && tickInterval() > 0) {
        const QRect channel(kThumbWidth / 2, height() / 2 - 3, width() - kThumbWidth, 6);
        painter.setPen(palette().color(QPalette::Dark));
        const int span = std::max(1, maximum() - minimum());
        for (int tick = minimum(); tick <= maximum(); tick += tickInterval()) {
            // Lines up with the thumb's centre: at a width of 211, tick 25 out of 100 falls on 5 +
            // 50 = 55, as does the middle of the thumb at value 25.
            const int x = channel.left() + (tick - minimum()) * channel.width() / span;
            painter.drawLine(x, height() - 3, x, height() - 1);
        }
    }
    painter.save();
    PaintThumb(painter);
    painter.restore();
}
