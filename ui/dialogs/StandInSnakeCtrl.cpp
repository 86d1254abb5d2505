/*
 * Shows activity as a gradient band that moves each time the owner calls StepIt(); no timer runs
 * here. Positions and sizes are kept in units of m_max, and paintEvent() scales them to pixels.
 */
#include "ui/dialogs/StandInSnakeCtrl.h"

#include <QLinearGradient>
#include <QPainter>

namespace orquil::dialogs {

namespace {

QColor ToColor(COLORREF color)
{
    return QColor(GetRValue(color), GetGValue(color), GetBValue(color));
}

} // namespace

CStandInSnakeCtrl::CStandInSnakeCtrl(QWidget* parent) : QWidget(parent)
{
    setMinimumHeight(12);
}

void CStandInSnakeCtrl::SetBkColor(COLORREF color)
{
    m_background = color;
    update();
}

void CStandInSnakeCtrl::SetGradientColors(COLORREF tail, COLORREF head)
{
    m_tail = tail;
    m_head = head;
    update();
}

void CStandInSnakeCtrl::SetSnakeSize(int size)
{
    m_size = size;
}

void CStandInSnakeCtrl::SetMax(int maximum)
{
    m_max = maximum;
}

void CStandInSnakeCtrl::SetStep(int step)
{
    m_step = step;
}

void CStandInSnakeCtrl::StepIt()
{
    ++m_steps;
    m_position += m_step;
    // With a maximum of 100, going from 99 by 3 gives 102 and wraps to 2. The first test also
    // avoids a remainder by zero.
    if (m_max > 0 && m_position >= m_max)
        m_position %= m_max;
    update();
}

void CStandInSnakeCtrl::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    painter.fillRect(rect(), ToColor(m_background));
    if (m_max <= 0)
        return;
    // At width 200, maximum 100, position 50 and size 10, the band covers pixels 80 to 100.
    const int head = width() * m_position / m_max;
    const int length = std::max(width() * m_size / m_max, 1);
    QLinearGradient gradient(head - length, 0, head, 0);
    gradient.setColorAt(0, ToColor(m_tail));
    gradient.setColorAt(1, ToColor(m_head));
    painter.fillRect(QRect(head - length, 0, length, height()), gradient);
}

} // namespace orquil::dialogs
