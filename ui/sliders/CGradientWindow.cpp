/*
 * Paints a two-colour strip and a quarter-turned line of text. The strip's setters only store
 * flags, and each paint builds a fresh image from them, so their call order does not matter. Both
 * classes draw through one routine for the screen and for Render, which keeps the two results
 * alike.
 */
#include "ui/sliders/CGradientWindow.h"

#include "platform/gdi/CDC.h"
#include "ui/DrawingHelpers.h"

#include <QPainter>

#include <algorithm>

CGradientWindow::CGradientWindow(QWidget* parent) : CWnd(parent)
{
    // The factory's own objects run this constructor too, so the check stops them from registering
    // the class again.
    if (!orquil::widgets::IsWindowClassRegistered(u"CGradientWindow"))
        orquil::widgets::RegisterWindowClass(u"CGradientWindow",
                                             [](QWidget* owner) { return new CGradientWindow(owner); });
}

COLORREF CGradientWindow::EndColor(int channel)
{
    switch (channel) {
    case 0: return RGB(255, 0, 0);
    case 1: return RGB(0, 0, 255);
    case 2: return RGB(0, 255, 0);
    default: return RGB(255, 255, 255);
    }
}

BOOL CGradientWindow::SetChannel(int channel)
{
    m_channel = channel;
    update();
    return TRUE;
}

BOOL CGradientWindow::SetVertical()
{
    m_flipped = 1;
    m_horizontal = 0;
    return TRUE;
}

BOOL CGradientWindow::SetHorizontal()
{
    m_flipped = 0;
    m_horizontal = 1;
    return TRUE;
}

int CGradientWindow::SetInverted(int inverted)
{
    m_inverted = inverted;
    return inverted;
}

QImage CGradientWindow::Render() const
{
    // At least one pixel each way, because a QImage of zero size is null and cannot be painted on.
    QImage image(std::max(1, width()), std::max(1, height()), QImage::Format_RGB32);
    image.fill(Qt::black);
    const COLORREF end = EndColor(m_channel);
    // Upright strips start at the top, so they swap the ends to keep black at the bottom.
    // Inverting an upright strip cancels that swap: 1 and 1 give false, and black is back at the
    // top.
    const bool swap = (m_inverted != 0) != (m_flipped != 0);
    const RECT rect{0, 0, image.width(), image.height()};
    {
        CDC dc(&image);
        DrawGradientRect(&dc, rect, swap ? end : RGB(0, 0, 0), swap ? RGB(0, 0, 0) : end,
                         m_horizontal ? TRUE : FALSE, FALSE);
    }
    return image;
}

void CGradientWindow::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    painter.drawImage(0, 0, Render());
}

CAxisCaption::CAxisCaption(QWidget* parent, QString text, Reading reading, std::function<QColor()> color)
    : QWidget(parent), m_text(std::move(text)), m_reading(reading), m_color(std::move(color))
{
}

void CAxisCaption::Draw(QPainter& painter) const
{
    painter.setPen(m_color ? m_color() : palette().color(QPalette::WindowText));
    painter.setFont(font());
    // Turned about the widget so the text runs along its height.
    if (m_reading == Reading::Upwards) {
        painter.translate(0, height());
        painter.rotate(270);
    } else {
        painter.translate(width(), 0);
        painter.rotate(90);
    }
    // Width and height trade places because the axes are turned: a widget 20 wide and 100 high
    // gives the text a box 100 by 20.
    painter.drawText(QRect(0, 0, height(), width()), Qt::AlignCenter, m_text);
}

QImage CAxisCaption::Render() const
{
    QImage image(std::max(1, width()), std::max(1, height()), QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::transparent);
    QPainter painter(&image);
    Draw(painter);
    return image;
}

void CAxisCaption::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    Draw(painter);
}
