/*
 * Paints a small floating readout: a colour swatch on the left and the red, green and blue values
 * in rows on the right. SetValues stores a sample and either schedules a repaint or, if a value is
 * negative, hides the window. It doesn't show the window, so the caller has to place and show it.
 */
#include "edit/viewtools/CColorSelectInfo.h"

#include <QApplication>
#include <QFontMetrics>
#include <QPainter>

#include <algorithm>

CColorSelectInfo::CColorSelectInfo()
    : QWidget(nullptr, Qt::Tool | Qt::FramelessWindowHint | Qt::WindowTransparentForInput |
                           Qt::WindowDoesNotAcceptFocus | Qt::WindowStaysOnTopHint)
{
    setAttribute(Qt::WA_TranslucentBackground);
    setAttribute(Qt::WA_ShowWithoutActivating);
    setAttribute(Qt::WA_TransparentForMouseEvents);
    setFocusPolicy(Qt::NoFocus);
    // Three values of up to three digits, with a blank line's room under them.
    const QFontMetrics metrics(QApplication::font());
    const QRect text =
        metrics.boundingRect(QRect(0, 0, 255, 255), Qt::AlignLeft | Qt::AlignTop, QStringLiteral(" 255 \n 255 \n 255 \n     "));
    resize(std::max(1, 3 * text.width()), std::max(1, text.height()));
}

void CColorSelectInfo::SetValues(int red, int green, int blue)
{
    m_red = red;
    m_green = green;
    m_blue = blue;
    if (!HasValues()) {
        hide();
        return;
    }
    update();
}

void CColorSelectInfo::Hide()
{
    m_red = m_green = m_blue = -1;
    hide();
}

void CColorSelectInfo::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    const int w = width();
    const int h = height();
    // Source mode replaces the old pixels with transparent ones; in SourceOver a transparent fill
    // would change nothing.
    painter.setCompositionMode(QPainter::CompositionMode_Source);
    painter.fillRect(rect(), Qt::transparent);
    painter.setCompositionMode(QPainter::CompositionMode_SourceOver);
    // The value column takes the last third. With w = 90 and h = 50, b is 60 and the rows cover y
    // 0 to 15, 16 to 32 and 33 to 49 without a gap. QRect's corner points are inclusive, hence the
    // - 1.
    const int b = (2 * w) / 3;
    const QRect rows[3] = {QRect(QPoint(b, 0), QPoint(w - 1, h / 3 - 1)),
                           QRect(QPoint(b, h / 3), QPoint(w - 1, (2 * h) / 3 - 1)),
                           QRect(QPoint(b, (2 * h) / 3), QPoint(w - 1, h - 1))};
    // The swatch runs under the value column by ten pixels, so its rounded right side is hidden.
    const auto byte = [](int v) { return std::clamp(v, 0, 255); };
    painter.setPen(Qt::black);
    // One pixel in blue, green, red order, so index 2 is read back as red below. Only this copy is
    // clamped and transformed.
    BYTE swatch[3] = {static_cast<BYTE>(byte(m_blue)), static_cast<BYTE>(byte(m_green)),
                      static_cast<BYTE>(byte(m_red))};
    if (m_display.Get())
        m_display.Get()->TransformRowsInPlace(swatch, 1, 1, 3);
    painter.setBrush(QColor(swatch[2], swatch[1], swatch[0]));
    painter.drawRoundedRect(QRectF(0.5, 0.5, b + 10 - 1, h - 1), 5, 5);
    const QColor fills[3] = {QColor(127, 0, 0), QColor(0, 100, 0), QColor(0, 0, 200)};
    const QColor frames[3] = {QColor(64, 0, 0), QColor(0, 50, 0), QColor(0, 0, 100)};
    const int values[3] = {m_red, m_green, m_blue};
    painter.setFont(QApplication::font());
    for (int i = 0; i < 3; ++i) {
        painter.fillRect(rows[i], fills[i]);
        painter.setPen(Qt::white);
        painter.drawText(rows[i], Qt::AlignCenter | Qt::TextSingleLine, QString::asprintf("%3d", values[i]));
        painter.setPen(frames[i]);
        painter.setBrush(Qt::NoBrush);
        // Qt's outline of a QRect falls one pixel past its right and bottom sides; the shrink
        // keeps it inside the row.
        painter.drawRect(rows[i].adjusted(0, 0, -1, -1));
    }
    painter.setPen(Qt::black);
    painter.drawRect(QRect(QPoint(b, 0), QPoint(w - 1, h - 1)).adjusted(0, 0, -1, -1));
}
