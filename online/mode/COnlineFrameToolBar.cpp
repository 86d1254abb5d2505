/*
 * Draws the user's name and a sign-out link at the bar's right end, and calls the sign-out handler
 * when a left release lands on the link. Both rectangles are worked out from the current width and
 * font on each use, so painting and hit tests agree after a resize. Name and link appear together
 * or not at all, and the setters repaint only on a real change.
 */
#include "online/mode/COnlineFrameToolBar.h"

#include "online/mode/OnlineTexts.h"

#include <QMouseEvent>
#include <QPainter>

COnlineFrameToolBar::COnlineFrameToolBar(QWidget* parent) : QWidget(parent)
{
    setObjectName(QStringLiteral("OnlineFrameToolBar"));
    setMouseTracking(true);
    m_link = OnlineText(21884, "Sign out").toStdU16String();
}

void COnlineFrameToolBar::SetUserName(const std::u16string& name)
{
    if (name == m_userName)
        return;
    m_userName = name;
    update();
}

void COnlineFrameToolBar::SetLinkVisible(bool visible)
{
    if (visible == m_linkVisible)
        return;
    m_linkVisible = visible;
    update();
}

QFont COnlineFrameToolBar::LinkFont() const
{
    QFont link = font();
    link.setUnderline(true);
    return link;
}

QRect COnlineFrameToolBar::LinkRect() const
{
    const QFontMetrics metrics(LinkFont());
    const int cx = metrics.horizontalAdvance(QString::fromStdU16String(m_link));
    const int cy = metrics.height();
    const int top = (height() - cy) / 2;
    // Both corners are inclusive: at width 400 with a 60 pixel text the link runs from 328 to 389,
    // which leaves 10 pixels free at the right.
    return QRect(QPoint(width() - cx - 12, top), QPoint(width() - 10 - 1, top + cy - 1));
}

QRect COnlineFrameToolBar::NameRect() const
{
    const QRect link = LinkRect();
    // Takes its height from the link so both texts share a line; with the link's left at 328 the
    // name ends at 317, 10 pixels before it.
    return QRect(QPoint(0, link.top()), QPoint(link.left() - 10 - 1, link.bottom()));
}

void COnlineFrameToolBar::paintEvent(QPaintEvent* event)
{
    if (!IsUserLinkShown())
        return;
    QPainter painter(this);
    painter.setClipRect(event->rect());
    painter.setPen(palette().color(QPalette::WindowText));
    painter.setFont(font());
    painter.drawText(NameRect(), Qt::AlignRight | Qt::AlignVCenter, QString::fromStdU16String(m_userName));
    painter.setFont(LinkFont());
    painter.drawText(LinkRect(), Qt::AlignRight | Qt::AlignVCenter, QString::fromStdU16String(m_link));
}

void COnlineFrameToolBar::resizeEvent(QResizeEvent* event)
{
    QWidget::resizeEvent(event);
    // The name and the link follow the right edge.
    update(QRect(QPoint(LinkRect().left() - 5, 0), QPoint(width() - 1, height() - 1)));
}

void COnlineFrameToolBar::mouseMoveEvent(QMouseEvent* event)
{
    const bool overLink = IsUserLinkShown() && LinkRect().contains(event->position().toPoint());
    setCursor(overLink ? Qt::PointingHandCursor : Qt::ArrowCursor);
}

void COnlineFrameToolBar::mouseReleaseEvent(QMouseEvent* event)
{
    const bool afterDoubleClick = m_afterDoubleClick;
    // Cleared on each release, whatever the button, so a double click suppresses just the release
    // that ends it and the next single click works again.
    m_afterDoubleClick = false;
    if (!afterDoubleClick && event->button() == Qt::LeftButton && IsUserLinkShown() &&
        LinkRect().contains(event->position().toPoint()) && m_signOut)
        m_signOut();
}

void COnlineFrameToolBar::mouseDoubleClickEvent(QMouseEvent*)
{
    // Double clicks are ignored: the release that ends one asks for no second sign-out.
    m_afterDoubleClick = true;
}
