#include "ui/dialogs/CDlgItemResizer.h"

namespace {

// One axis: the new start and end from the initial ones, the current length and the growth.
void Anchor(int flags, int keepStart, int followEnd, LONG initialStart, LONG initialEnd, int currentLength, int delta,
            LONG& start, LONG& end)
{
    const bool keep = (flags & keepStart) != 0;
    const bool follow = (flags & followEnd) != 0;
    if (keep && follow) {
        start = initialStart;
        end = initialEnd + delta;
    } else if (follow) {
        end = initialEnd + delta;
        start = end - currentLength;
    } else if (keep) {
        start = initialStart;
        end = start + currentLength;
    }
}

} // namespace

void CDlgItemResizer::AddItem(QWidget* item, int flags)
{
    if (flags == 0 || !item)
        return;
    const QRect geometry = item->geometry();
    m_items.push_back(
        {flags, item, RECT{geometry.left(), geometry.top(), geometry.left() + geometry.width(),
                           geometry.top() + geometry.height()}});
    if (m_width == 0 && m_height == 0 && item->parentWidget()) {
        m_width = item->parentWidget()->width();
        m_height = item->parentWidget()->height();
    }
}

void CDlgItemResizer::Resize(QWidget* dialog)
{
    if (!dialog || dialog->isMinimized() || (m_width == 0 && m_height == 0))
        return;
    const int width = dialog->width();
    const int height = dialog->height();
    for (const Item& item : m_items) {
        QWidget* window = item.window;
        if (!window)
            continue;
        const QRect current = window->geometry();
        window->update();
        RECT rect{current.left(), current.top(), current.left() + current.width(), current.top() + current.height()};
        Anchor(item.flags, kKeepLeft, kFollowRight, item.initial.left, item.initial.right, current.width(),
               width - m_width, rect.left, rect.right);
        Anchor(item.flags, kKeepTop, kFollowBottom, item.initial.top, item.initial.bottom, current.height(),
               height - m_height, rect.top, rect.bottom);
        const QRect target(rect.left, rect.top, rect.right - rect.left, rect.bottom - rect.top);
        if (item.flags & kHideWhenClipped) {
            const bool fits = rect.left >= 0 && rect.top >= 0 && rect.right <= width && rect.bottom <= height;
            if (!fits) {
                window->hide();
                continue;
            }
            window->setGeometry(target);
            if (window->isHidden())
                window->show();
        } else {
            window->setGeometry(target);
        }
    }
}
