/*
 * Keeps a row of trapezoid tabs, paints it and reports selection changes through the onSelChange
 * callback. LayoutButtons works out widths and regions, and painting and left clicks both run it
 * first, so adding a tab or resizing only asks for a repaint. A click on another tab,
 * SelectTabById and the previous and next steps end in Notify. SetCurSelById and RemoveAllTabs
 * change the selection silently, so the owner can set a tab without being called back.
 */
#include "properties/CPropertyTabCtrl.h"

#include "properties/PaneColours.h"

#include <QFontDatabase>
#include <QFontMetrics>
#include <QMouseEvent>
#include <QPainter>

using namespace orquil::props;

void CPropertyTabCtrlBtn::Place(const QRect& rect)
{
    m_rect = rect;
    const int l = rect.left();
    // QRect::right() would be one less than this. The long side is on top: for left 0, top 0,
    // width 61 and height 17 the corners are (0,0), (8,17), (53,17) and (61,0).
    const int r = rect.left() + rect.width();
    const int t = rect.top();
    const int h = m_height;
    m_region = QPolygon({QPoint(l, t), QPoint(l + h / 2, t + h), QPoint(r - h / 2, t + h), QPoint(r, t)});
}

CPropertyTabCtrl::CPropertyTabCtrl(QWidget* parent) : QWidget(parent)
{
    setObjectName(QStringLiteral("OrquilTabCtrl"));
    const int text = QFontMetrics(font()).height();
    // Always odd, so the slanted edges meet the bottom line on a pixel.
    m_tabHeight = text + (text % 2 == 0 ? 3 : 4);
}

CPropertyTabCtrl::~CPropertyTabCtrl() = default;

int CPropertyTabCtrl::AddTab(const QString& caption, int tabId)
{
    m_buttons.push_back(std::make_unique<CPropertyTabCtrlBtn>(caption, tabId, m_tabHeight));
    update();
    return GetTabCount();
}

void CPropertyTabCtrl::RemoveAllTabs()
{
    m_buttons.clear();
    m_selection = -1;
    update();
}

void CPropertyTabCtrl::Notify()
{
    update();
    if (onSelChange)
        onSelChange();
}

void CPropertyTabCtrl::SelectTabById(int tabId)
{
    // A tab that is already selected notifies again, while an unknown id keeps the selection and
    // sends nothing.
    for (int i = 0; i < GetTabCount(); ++i) {
        if (GetTabId(i) == tabId) {
            m_selection = i;
            Notify();
            return;
        }
    }
}

void CPropertyTabCtrl::SelectPreviousTab()
{
    if (m_buttons.empty())
        return;
    // Wraps from the first tab to the last; with no selection (-1) it also goes to the last.
    m_selection = m_selection <= 0 ? GetTabCount() - 1 : m_selection - 1;
    Notify();
}

void CPropertyTabCtrl::SelectNextTab()
{
    if (m_buttons.empty())
        return;
    m_selection = m_selection + 1 >= GetTabCount() ? 0 : m_selection + 1;
    Notify();
}

BOOL CPropertyTabCtrl::SetCurSelById(int tabId)
{
    for (int i = 0; i < GetTabCount(); ++i) {
        if (GetTabId(i) == tabId) {
            m_selection = i;
            update();
            return TRUE;
        }
    }
    m_selection = -1;
    return FALSE;
}

int CPropertyTabCtrl::GetCurSelId() const
{
    return m_selection >= 0 && m_selection < GetTabCount() ? GetTabId(m_selection) : -1;
}

QString CPropertyTabCtrl::GetCurSelCaption() const
{
    return m_selection >= 0 && m_selection < GetTabCount() ? m_buttons[static_cast<std::size_t>(m_selection)]->GetCaption()
                                                           : QString();
}

void CPropertyTabCtrl::LayoutButtons()
{
    const QFontMetrics metrics(font());
    int x = 0;
    for (const auto& button : m_buttons) {
        // A negative width marks a caption not measured yet, so each one is measured once, with
        // the font in use at that time.
        if (button->GetTextWidth() < 0)
            button->SetTextWidth(metrics.horizontalAdvance(button->GetCaption()));
        const int width = button->GetTextWidth() + m_tabHeight + 4;
        button->Place(QRect(x, 0, width, std::max(height(), m_tabHeight)));
        // The step is shorter than the width, so neighbours overlap. With a tab height of 17 and a
        // text of 40 the width is 61 and the step 52, an overlap of 9.
        x += m_tabHeight / 2 + button->GetTextWidth() + 4;
    }
}

void CPropertyTabCtrl::resizeEvent(QResizeEvent* event)
{
    QWidget::resizeEvent(event);
    update();
}

void CPropertyTabCtrl::paintEvent(QPaintEvent*)
{
    LayoutButtons();
    QPainter painter(this);
    painter.fillRect(rect(), SchemeQColor(kTabStripBackground));
    const auto draw = [&](const CPropertyTabCtrlBtn& button, bool selected) {
        const QRect& r = button.GetRect();
        const int h = m_tabHeight;
        painter.setPen(Qt::NoPen);
        painter.setBrush(SchemeQColor(selected ? kPaneBackground : kInactiveTabFace));
        painter.drawPolygon(button.GetRegion());
        painter.setPen(SchemeQColor(kTabOutline));
        const int right = r.left() + r.width();
        painter.drawPolyline(QPolygon({QPoint(r.left(), r.top()), QPoint(r.left() + h / 2, r.top() + h),
                                       QPoint(right - h / 2, r.top() + h), QPoint(right + 1, r.top() - 1)}));
        painter.setPen(SchemeQColor(selected ? kSelectedTabText : kInactiveTabText));
        // Bottom alignment in a box 2 pixels shorter lifts the selected caption by 2.
        const QRect text(r.left(), r.top(), r.width(), h - (selected ? 3 : 1));
        painter.drawText(text, Qt::AlignHCenter | Qt::AlignBottom | Qt::TextSingleLine, button.GetCaption());
    };
    for (int i = 0; i < GetTabCount(); ++i)
        draw(*m_buttons[static_cast<std::size_t>(i)], false);
    // The line goes over the unselected tabs and under the selected one, whose fill then covers
    // it, so that tab looks open to the page above.
    painter.setPen(SchemeQColor(kTabOutline));
    painter.drawLine(0, 0, width(), 0);
    if (m_selection >= 0 && m_selection < GetTabCount())
        draw(*m_buttons[static_cast<std::size_t>(m_selection)], true);
}

void CPropertyTabCtrl::mousePressEvent(QMouseEvent* event)
{
    if (event->button() != Qt::LeftButton)
        return;
    LayoutButtons();
    const QPoint point = event->position().toPoint();
    // The selected tab lies on top of its neighbours.
    if (m_selection >= 0 && m_selection < GetTabCount() && m_buttons[static_cast<std::size_t>(m_selection)]->HitTest(point))
        return;
    for (int i = 0; i < GetTabCount(); ++i) {
        if (m_buttons[static_cast<std::size_t>(i)]->HitTest(point)) {
            m_selection = i;
            Notify();
            return;
        }
    }
    QWidget::mousePressEvent(event);
}
