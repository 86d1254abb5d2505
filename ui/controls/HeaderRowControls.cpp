#include "ui/controls/HeaderRowControls.h"

#include "platform/window/WindowFunctions.h"

#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>

#include <algorithm>
#include <cmath>

UINT GetTaggingChangedMessage()
{
    static const UINT message = RegisterWindowMessageW(u"TAGGING_CHANGED");
    return message;
}

UINT GetRatingChangedMessage()
{
    static const UINT message = RegisterWindowMessageW(u"RATING_CHANGED");
    return message;
}

UINT GetLabelChangedMessage()
{
    static const UINT message = RegisterWindowMessageW(u"LABEL_CHANGED");
    return message;
}

CHeaderRowControl::CHeaderRowControl(QWidget* parent, HWND notifyWindow)
    : QWidget(parent), m_background(palette().color(QPalette::Window)), m_notify(notifyWindow)
{
}

void CHeaderRowControl::SetBackgroundColor(const QColor& color)
{
    m_background = color;
    update();
}

void CHeaderRowControl::SetEmbedded(bool embedded)
{
    m_embedded = embedded;
    setMouseTracking(!embedded);
}

void CHeaderRowControl::Notify(UINT message, WPARAM wParam)
{
    if (m_notify)
        SendMessageW(m_notify, message, wParam, 0);
}

CTaggingWnd::CTaggingWnd(QWidget* parent, HWND notifyWindow) : CHeaderRowControl(parent, notifyWindow)
{
    setWindowTitle(QStringLiteral("Tagging"));
    resize(16, 16);
}

void CTaggingWnd::SetTagged(bool tagged, bool mixed)
{
    m_tagged = tagged;
    m_mixed = mixed;
    update();
}

void CTaggingWnd::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    painter.fillRect(rect(), m_background);
    const QRect box = rect().adjusted(1, 1, -2, -2);
    painter.setPen(palette().color(QPalette::WindowText));
    painter.setBrush(palette().color(QPalette::Base));
    painter.drawRect(box);
    if (m_mixed) {
        painter.drawLine(box.left() + 3, box.center().y(), box.right() - 3, box.center().y());
    } else if (m_tagged) {
        QPen pen(QColor(0, 140, 0), 2);
        painter.setPen(pen);
        painter.drawPolyline(QPolygon({QPoint(box.left() + 3, box.center().y()),
                                       QPoint(box.center().x() - 1, box.bottom() - 3),
                                       QPoint(box.right() - 2, box.top() + 3)}));
    }
}

void CTaggingWnd::mousePressEvent(QMouseEvent* event)
{
    if (event->button() != Qt::LeftButton)
        return;
    SetTagged(!m_tagged);
    Notify(GetTaggingChangedMessage(), 0);
}

CRatingPopup::CRatingPopup(QWidget* parent, HWND notifyWindow) : CHeaderRowControl(parent, notifyWindow)
{
    resize(sizeHint());
}

void CRatingPopup::SetRating(int rating)
{
    m_rating = std::clamp(rating, 0, kStars);
    update();
}

void CRatingPopup::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.fillRect(rect(), m_background);
    for (int i = 0; i < kStars; ++i) {
        QPainterPath star;
        const QPointF centre(i * (kStarSize + 2) + kStarSize / 2.0, kStarSize / 2.0);
        for (int p = 0; p < 10; ++p) {
            const double radius = (p % 2 == 0) ? kStarSize / 2.0 - 0.5 : kStarSize / 4.5;
            const double angle = -M_PI / 2 + p * M_PI / 5;
            const QPointF point(centre.x() + radius * std::cos(angle), centre.y() + radius * std::sin(angle));
            p == 0 ? star.moveTo(point) : star.lineTo(point);
        }
        star.closeSubpath();
        painter.setPen(palette().color(QPalette::Mid));
        painter.setBrush(i < m_rating ? QColor(240, 180, 0) : Qt::transparent);
        painter.drawPath(star);
    }
}

void CRatingPopup::mousePressEvent(QMouseEvent* event)
{
    if (event->button() != Qt::LeftButton)
        return;
    const int star = std::clamp(static_cast<int>(event->position().x()) / (kStarSize + 2) + 1, 1, kStars);
    SetRating(star == m_rating ? 0 : star);
    Notify(GetRatingChangedMessage(), static_cast<WPARAM>(m_rating));
}

namespace {

const QColor kLabelColours[CLabelPopup::kChips] = {QColor(255, 255, 255), QColor(224, 64, 64), QColor(240, 200, 40),
                                                   QColor(64, 176, 64),   QColor(64, 112, 224), QColor(160, 80, 192)};

} // namespace

CLabelPopup::CLabelPopup(QWidget* parent, HWND notifyWindow) : CHeaderRowControl(parent, notifyWindow)
{
    resize(sizeHint());
}

void CLabelPopup::SetLabel(int label)
{
    m_label = std::clamp(label, 0, kChips - 1);
    update();
}

void CLabelPopup::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    painter.fillRect(rect(), m_background);
    for (int i = 0; i < kChips; ++i) {
        const QRect chip(i * (kChipSize + 3), 0, kChipSize - 1, kChipSize - 1);
        painter.setPen(i == m_label ? palette().color(QPalette::WindowText) : palette().color(QPalette::Mid));
        painter.setBrush(kLabelColours[i]);
        painter.drawRect(chip);
    }
}

void CLabelPopup::mousePressEvent(QMouseEvent* event)
{
    if (event->button() != Qt::LeftButton)
        return;
    SetLabel(static_cast<int>(event->position().x()) / (kChipSize + 3));
    Notify(GetLabelChangedMessage(), static_cast<WPARAM>(m_label));
}
