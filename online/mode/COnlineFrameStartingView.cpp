/*
 * Paints a gradient with one heading and one underlined link, both chosen by the kind, and hands
 * that kind to the link handler on a left press. Painting also records where the link lies, and
 * both mouse methods test against that rectangle. After SetKind the link therefore cannot be hit
 * until the next paint.
 */
#include "online/mode/COnlineFrameStartingView.h"

#include "online/mode/OnlineTexts.h"

#include <QFontMetrics>
#include <QLinearGradient>
#include <QMouseEvent>
#include <QPainter>

COnlineFrameStartingView::COnlineFrameStartingView(QWidget* parent, int kind) : QWidget(parent), m_kind(kind)
{
    // Without tracking, moves arrive only while a button is held, and the hand cursor would not
    // appear on hovering.
    setMouseTracking(true);
    // Holds only as long as paintEvent fills the whole widget, as Qt no longer erases it first.
    setAttribute(Qt::WA_OpaquePaintEvent);
}

void COnlineFrameStartingView::SetKind(int kind)
{
    m_kind = kind;
    m_linkRect = QRect();
    update();
}

void COnlineFrameStartingView::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    QLinearGradient gradient(0, 0, 0, height());
    gradient.setColorAt(0, QColor(0x84, 0x84, 0x84));
    gradient.setColorAt(1, QColor(0x09, 0x09, 0x09));
    painter.fillRect(rect(), gradient);

    const bool other = m_kind == kOtherWindowHoldsSession;
    const QString first = OnlineText(other ? 264 : 21991, other ? "Online mode is open in another window." : "The online service cannot be reached.");
    const QString link = OnlineText(other ? 265 : 21992, other ? "Go to that window" : "Try again");
    painter.setPen(QColor(0xF0, 0xF0, 0xF0));
    QFont heading(QStringLiteral("Arial"));
    heading.setPixelSize(32);
    painter.setFont(heading);
    const int top = height() * 40 / 100;
    const QFontMetrics headingMetrics(heading);
    painter.drawText(QRect(0, top, width(), headingMetrics.height()), Qt::AlignHCenter | Qt::AlignTop, first);

    QFont linkFont(QStringLiteral("Arial"));
    linkFont.setPixelSize(other ? 18 : 24);
    linkFont.setUnderline(true);
    painter.setFont(linkFont);
    const QFontMetrics linkMetrics(linkFont);
    const int linkWidth = linkMetrics.horizontalAdvance(link);
    // Example: 800 by 500 with a 100 pixel link gives left 350 and top 200 + 60 = 260 for kind 1,
    // 275 for kind 2.
    m_linkRect = QRect((width() - linkWidth) / 2, top + (other ? 60 : 75), linkWidth, linkMetrics.height());
    painter.drawText(m_linkRect, Qt::AlignHCenter | Qt::AlignTop, link);
}

void COnlineFrameStartingView::mouseMoveEvent(QMouseEvent* event)
{
    setCursor(m_linkRect.contains(event->position().toPoint()) ? Qt::PointingHandCursor : Qt::ArrowCursor);
}

void COnlineFrameStartingView::mousePressEvent(QMouseEvent* event)
{
    if (event->button() == Qt::LeftButton && m_linkRect.contains(event->position().toPoint()) && m_onLink)
        m_onLink(m_kind);
}
