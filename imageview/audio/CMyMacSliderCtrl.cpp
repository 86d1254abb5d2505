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

int Lift(int channel)
{
    return channel > 204 ? channel : channel + 51;
}
int Drop(int channel)
{
    return channel <= 50 ? channel : channel - 51;
}

} // namespace

CMyMacSliderCtrl::CMyMacSliderCtrl(QWidget* parent) : QSlider(Qt::Horizontal, parent)
{
    const QPalette colours = palette();
    selectionColour = colours.color(QPalette::Highlight);
    channelColour = colours.color(QPalette::Base);
    faceColour = colours.color(QPalette::Button);
    DeriveShades();
    setMinimumHeight(22);
    // Moves arrive with the right button held too, as the selection drag needs.
    setMouseTracking(true);
}

QColor CMyMacSliderCtrl::Lighter(const QColor& c)
{
    return QColor(Lift(c.red()), Lift(c.green()), Lift(c.blue()));
}
QColor CMyMacSliderCtrl::Darker(const QColor& c)
{
    return QColor(Drop(c.red()), Drop(c.green()), Drop(c.blue()));
}

void CMyMacSliderCtrl::DeriveShades()
{
    lightColour = Lighter(faceColour);
    lighterColour = Lighter(lightColour);
    darkColour = Darker(faceColour);
    darkerColour = Darker(darkColour);
}

int CMyMacSliderCtrl::PositionFromX(int x) const
{
    const float width = static_cast<float>(std::max(1, this->width()));
    const float v =
        static_cast<float>(x) / width * static_cast<float>(maximum() - minimum()) + static_cast<float>(minimum());
    const int position = static_cast<int>(std::floor(v * 10.0f + 0.5f) / 10.0f);
    return std::clamp(position, minimum(), maximum());
}

int CMyMacSliderCtrl::RoundedPositionFromX(int x) const
{
    const float width = static_cast<float>(std::max(1, this->width()));
    const float v =
        static_cast<float>(x) / width * static_cast<float>(maximum() - minimum()) + static_cast<float>(minimum());
    return std::clamp(static_cast<int>(std::floor(v + 0.5f)), minimum(), maximum());
}

void CMyMacSliderCtrl::SetSelection(int start, int end)
{
    m_trackStart = start;
    m_trackEnd = end;
    update();
}

void CMyMacSliderCtrl::Notify(int code)
{
    if (onScroll)
        onScroll(code, value());
}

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
    if (m_dragging) {
        setValue(PositionFromX(x));
        m_notifying = true;
        Notify(kThumbTrack);
        repaint();
    } else if (m_rightDragging) {
        m_rightMoved = true;
        m_selectionEnd = RoundedPositionFromX(x);
        SetSelection(std::min(m_selectionEnd, m_anchor), std::max(m_selectionEnd, m_anchor));
    }
    event->accept();
}

void CMyMacSliderCtrl::mouseReleaseEvent(QMouseEvent* event)
{
    const int x = static_cast<int>(event->position().x());
    if (event->button() == Qt::LeftButton && m_dragging) {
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
        if (!m_rightMoved)
            m_selectionEnd = PositionFromX(x);
        m_rightMoved = false;
        if (m_selectionEnd < m_anchor)
            std::swap(m_selectionEnd, m_anchor);
        SetSelection(m_anchor, m_selectionEnd);
        if (onSelectionDone)
            onSelectionDone();
    }
    event->accept();
}

void CMyMacSliderCtrl::wheelEvent(QWheelEvent* event)
{
    event->accept();
}

QRect CMyMacSliderCtrl::ThumbRect() const
{
    const int span = std::max(1, maximum() - minimum());
    const int usable = std::max(1, width() - kThumbWidth);
    const int x = (value() - minimum()) * usable / span;
    return QRect(x, 2, kThumbWidth, height() - 4);
}

void CMyMacSliderCtrl::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing, true);
    const QPalette colours = palette();
    const QRect channel(kThumbWidth / 2, height() / 2 - 3, width() - kThumbWidth, 6);
    painter.setPen(colours.color(QPalette::Mid));
    painter.setBrush(isEnabled() ? channelColour : colours.color(QPalette::Button));
    painter.drawRoundedRect(channel, 2, 2);
    if (m_trackStart < m_trackEnd) {
        const int span = std::max(1, maximum() - minimum());
        const int from = channel.left() + (m_trackStart - minimum()) * channel.width() / span;
        const int to = channel.left() + (m_trackEnd - minimum()) * channel.width() / span;
        painter.fillRect(QRect(from, channel.top() + 1, to - from, channel.height() - 2), selectionColour);
    }
    if (tickPosition() != NoTicks && tickInterval() > 0) {
        painter.setPen(colours.color(QPalette::Dark));
        const int span = std::max(1, maximum() - minimum());
        for (int tick = minimum(); tick <= maximum(); tick += tickInterval()) {
            const int x = channel.left() + (tick - minimum()) * channel.width() / span;
            painter.drawLine(x, height() - 3, x, height() - 1);
        }
    }
    // The pressed thumb is one shade darker.
    const QColor face = m_dragging ? Darker(faceColour) : faceColour;
    const QRect thumb = ThumbRect();
    painter.setPen(colours.color(QPalette::WindowText));
    painter.setBrush(face);
    painter.drawRoundedRect(thumb.adjusted(0, 0, -1, -1), 2, 2);
    painter.setPen(m_dragging ? faceColour : Lighter(face));
    painter.drawLine(thumb.left() + 1, thumb.top() + 1, thumb.right() - 1, thumb.top() + 1);
    painter.setPen(Darker(face));
    painter.drawLine(thumb.left() + 1, thumb.bottom() - 1, thumb.right() - 1, thumb.bottom() - 1);
    if (isEnabled())
        for (int line = 0; line < 4; ++line) {
            painter.setPen(line % 2 ? Darker(Darker(face)) : Lighter(face));
            const int x = thumb.left() + 3 + line;
            painter.drawLine(x, thumb.top() + 4, x, thumb.bottom() - 4);
        }
}
