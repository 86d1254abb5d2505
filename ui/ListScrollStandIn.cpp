#include "ui/ListScrollStandIn.h"

#include "platform/window/WindowFunctions.h"
#include "ui/CGroupingListCtrl.h"

#include <QApplication>
#include <QScrollBar>
#include <QSignalBlocker>
#include <QStyle>
#include <QWheelEvent>

void CListScrollStandIn::Attach(QScrollBar* bar, CGroupingListCtrl* list)
{
    // The old pair is released first, or a second Attach would leave the previous bars filtered
    // and connected. Both members are QPointers, so an object destroyed in the meantime reads as
    // null here.
    if (m_bar) {
        m_bar->removeEventFilter(this);
        QObject::disconnect(m_bar, nullptr, this, nullptr);
    }
    if (m_list && m_list->GetHorzScrollBar()) {
        m_list->GetHorzScrollBar()->removeEventFilter(this);
        QObject::disconnect(m_list->GetHorzScrollBar(), nullptr, this, nullptr);
    }
    m_bar = bar;
    m_list = list;
    m_listHadBar = false;
    if (bar) {
        bar->installEventFilter(this);
        // setValue does not emit actionTriggered, so a position copied by Sync never returns to
        // the list as a scroll.
        QObject::connect(bar, &QScrollBar::actionTriggered, this, [this](int action) {
            if (!m_bar)
                return;
            switch (action) {
            case QAbstractSlider::SliderSingleStepSub: Scroll(SB_LINELEFT, 0); break;
            case QAbstractSlider::SliderSingleStepAdd: Scroll(SB_LINERIGHT, 0); break;
            case QAbstractSlider::SliderPageStepSub: Scroll(SB_PAGELEFT, 0); break;
            case QAbstractSlider::SliderPageStepAdd: Scroll(SB_PAGERIGHT, 0); break;
            case QAbstractSlider::SliderToMinimum: Scroll(SB_LEFT, 0); break;
            case QAbstractSlider::SliderToMaximum: Scroll(SB_RIGHT, 0); break;
            // During this signal sliderPosition is already the new position, while value still
            // holds the old one.
            case QAbstractSlider::SliderMove: Scroll(SB_THUMBTRACK, m_bar->sliderPosition()); break;
            default: break;
            }
        });
    }
    if (list) {
        if (QScrollBar* own = list->GetHorzScrollBar()) {
            own->installEventFilter(this);
            own->hide();
            QObject::connect(own, &QScrollBar::rangeChanged, this, [this] { Sync(false); });
            QObject::connect(own, &QScrollBar::valueChanged, this, [this] { Sync(false); });
        }
    }
}

QScrollBar* CListScrollStandIn::GetBar() const
{
    return m_bar;
}

void CListScrollStandIn::Sync(bool force)
{
    QScrollBar* bar = m_bar;
    CGroupingListCtrl* list = m_list;
    if (!bar || !list)
        return;
    QScrollBar* own = list->GetHorzScrollBar();
    const auto copy = [bar, own] {
        const QSignalBlocker blocker(bar);
        bar->setRange(own->minimum(), own->maximum());
        bar->setPageStep(own->pageStep());
        bar->setSingleStep(own->singleStep());
        bar->setValue(own->value());
    };
    if (own && bar->isVisible())
        copy();
    if (own && own->isVisible())
        own->hide();
    const bool hasBar = list->IsHorzScrollBarVisible();
    if (force || hasBar != m_listHadBar) {
        m_listHadBar = hasBar;
        const QRect listRect = list->geometry();
        const int extent = bar->style()->pixelMetric(QStyle::PM_ScrollBarExtent, nullptr, bar);
        const int height = hasBar ? extent : 0;
        // With the list's top at 10, a height of 200 and an extent of 17, the bar starts at 193
        // and ends on the list's bottom edge.
        bar->setGeometry(listRect.left(), listRect.top() + listRect.height() - height, listRect.width(), extent);
        bar->raise();
        bar->setVisible(hasBar);
        if (hasBar && own)
            copy();
    }
    bar->update();
}

void CListScrollStandIn::Scroll(int code, int position)
{
    CGroupingListCtrl* list = m_list;
    if (!list || code == SB_THUMBPOSITION)
        return;
    if (code == SB_THUMBTRACK) {
        // The list's bar takes the full position first, because the message below carries only its
        // low 16 bits. Blocking its signals keeps valueChanged from calling Sync in the middle of
        // the drag.
        if (QScrollBar* own = list->GetHorzScrollBar()) {
            const QSignalBlocker blocker(own);
            own->setValue(position);
        }
        SendMessageW(list->GetSafeHwnd(), WM_HSCROLL, MAKEWPARAM(SB_THUMBPOSITION, static_cast<WORD>(position)), 0);
        return;
    }
    SendMessageW(list->GetSafeHwnd(), WM_HSCROLL, MAKEWPARAM(static_cast<WORD>(code), static_cast<WORD>(position)), 0);
}

bool CListScrollStandIn::eventFilter(QObject* watched, QEvent* event)
{
    // Only a bar shown and a wheel turned matter: the events of a list being destroyed never reach
    // the list, which is no longer a list by then.
    if (event->type() != QEvent::Show && event->type() != QEvent::Wheel)
        return QObject::eventFilter(watched, event);
    CGroupingListCtrl* list = m_list;
    if (list && watched == list->GetHorzScrollBar() && event->type() == QEvent::Show) {
        // The list shows its bar when its content grows wider; the stand-in takes its place.
        static_cast<QWidget*>(watched)->hide();
        Sync(false);
        return false;
    }
    if (list && watched == m_bar.data() && event->type() == QEvent::Wheel) {
        QApplication::sendEvent(list, static_cast<QWheelEvent*>(event));
        return true;
    }
    return QObject::eventFilter(watched, event);
}
