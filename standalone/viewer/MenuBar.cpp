/*
 * Shows a row of menu titles and turns mouse and key input into opening, switching and closing
 * their pop-ups. Mouse input from Qt events and from window messages meets in OnMove and OnPress;
 * keys come in through OnKeyDown, OnKeyUp and OpenByMnemonic, and OpenPopup shows the menu for all
 * of them. While a pop-up has the keyboard, eventFilter handles Escape, Left and Right. A change
 * of menu sets m_switchTo and then hides the open pop-up; the aboutToHide handler connected in
 * SetMenu opens the next one, so the index must be set before hide().
 */
#include "standalone/viewer/MenuBar.h"

#include "standalone/viewer/ViewerKeys.h"
#include "standalone/viewer/VisualStyle.h"

#include <QAction>
#include <QApplication>
#include <QKeyEvent>
#include <QMenu>
#include <QMouseEvent>
#include <QPainter>
#include <QTimer>

#include <algorithm>

namespace orquil::standalone {
namespace {

// Covers both sides of a title: the text is centred, so 8 pixels fall on the left and 8 on the
// right.
constexpr int kItemPadding = 16;

// The letter after the '&' of a menu text, upper case; 0 when none.
QChar Mnemonic(const QString& text)
{
    // The bound i + 1 keeps a '&' at the very end from reading past the text.
    for (int i = 0; i + 1 < text.size(); ++i) {
        if (text[i] == QLatin1Char('&') && text[i + 1] != QLatin1Char('&'))
            return text[i + 1].toUpper();
    }
    return QChar();
}

} // namespace

CMenuBar::CMenuBar()
{
    // Without tracking, moves arrive just while a button is held, and no item would turn hot under
    // the pointer.
    setMouseTracking(true);
    setFocusPolicy(Qt::NoFocus);
    // On the application the filter also sees clicks in other widgets and the window's
    // deactivation, which end keyboard mode.
    qApp->installEventFilter(this);
}

CMenuBar::~CMenuBar()
{
    qApp->removeEventFilter(this);
    // The bar holds plain pointers to pop-ups it does not own, so they must still exist here. The
    // frame declares m_menus before m_menuBar, and members are destroyed in reverse order.
    for (QMenu* menu : m_items)
        menu->removeEventFilter(this);
}

HWND CMenuBar::Create(HWND parent)
{
    CWinClass barClass(u"VXMenuBar");
    barClass.Register();
    return CreateEx(0, u"VXMenuBar", u"", WS_CHILD | WS_VISIBLE, 0, 0, 0, 0, parent, 0, nullptr);
}

void CMenuBar::SetMenu(QMenu* menu)
{
    for (QMenu* old : m_items)
        old->removeEventFilter(this);
    m_items.clear();
    if (!menu)
        return;
    for (QAction* top : menu->actions()) {
        // An entry without a sub-menu gets no item, so an item's index can differ from its
        // position in menu->actions().
        if (QMenu* popup = top->menu()) {
            m_items.push_back(popup);
            popup->installEventFilter(this);
            QObject::connect(popup, &QMenu::aboutToHide, this, [this, popup] {
                if (m_open >= 0 && m_items[static_cast<std::size_t>(m_open)] == popup)
                    m_open = -1;
                // The signal comes before the pop-up has gone, so the zero timer opens the next
                // menu from the event loop, once hide() is through. m_switchTo is cleared first,
                // or a later plain close would open that menu again.
                if (m_switchTo >= 0) {
                    const int next = m_switchTo;
                    m_switchTo = -1;
                    QTimer::singleShot(0, this, [this, next] { OpenPopup(next); });
                } else if (!m_escaped && !m_keyboardMode) {
                    // A choice or a click elsewhere closed the menu: the highlight goes. After
                    // Escape the flags set in eventFilter keep the item hot.
                    m_hot = -1;
                }
                update();
            });
        }
    }
    updateGeometry();
    update();
}

QMenu* CMenuBar::GetPopup(int index) const
{
    return index >= 0 && index < GetItemCount() ? m_items[static_cast<std::size_t>(index)] : nullptr;
}

// Adds up the widths from the left on each call. With titles 30 and 40 pixels wide, item 0 spans
// 46 pixels from x = 0 and item 1 spans 56 from x = 46. An index out of range gives a null
// rectangle.
QRect CMenuBar::ItemRect(int index) const
{
    const QFontMetrics metrics(GetVisualStyle()->Font());
    int x = 0;
    for (int i = 0; i < GetItemCount(); ++i) {
        QString text = m_items[static_cast<std::size_t>(i)]->title();
        text.remove(QLatin1Char('&'));
        const int w = metrics.horizontalAdvance(text) + kItemPadding;
        if (i == index)
            return QRect(x, 0, w, height());
        x += w;
    }
    return {};
}

QSize CMenuBar::sizeHint() const
{
    const QFontMetrics metrics(GetVisualStyle()->Font());
    // right() is the last column inside the rectangle, hence the + 1. Without items the null
    // rectangle's right() is -1, and the width comes out as 0.
    return QSize(ItemRect(GetItemCount() - 1).right() + 1, metrics.height() + 8);
}

int CMenuBar::ItemAt(const QPoint& point) const
{
    for (int i = 0; i < GetItemCount(); ++i) {
        if (ItemRect(i).contains(point))
            return i;
    }
    return -1;
}

void CMenuBar::OpenPopup(int index)
{
    QMenu* popup = GetPopup(index);
    if (!popup)
        return;
    // Kept before the flag is cleared, as the choice of the first item below depends on it.
    const bool fromKeyboard = m_keyboardMode;
    m_keyboardMode = false;
    m_keyboardMenu = false;
    m_escaped = false;
    m_hot = index;
    m_open = index;
    update();
    // popup() returns at once, unlike exec(). bottomLeft() is still inside the item, so one pixel
    // more puts the menu right below it.
    popup->popup(mapToGlobal(ItemRect(index).bottomLeft() + QPoint(0, 1)));
    // Opened from the keyboard, the menu starts on its first item.
    if (fromKeyboard) {
        for (QAction* action : popup->actions()) {
            if (!action->isSeparator() && action->isEnabled()) {
                popup->setActiveAction(action);
                break;
            }
        }
    }
}

void CMenuBar::LeaveKeyboardMode()
{
    m_keyboardMode = false;
    m_keyboardMenu = false;
    m_hot = -1;
    update();
}

bool CMenuBar::OnKeyDown(int vk, bool system)
{
    if (vk == VK_MENU && system) {
        // A repeat (Alt still down) is ignored.
        if (m_altDown)
            return true;
        m_altDown = true;
        // m_keyboardMode is set by the press, m_keyboardMenu by the release in OnKeyUp. The first
        // Alt finds m_keyboardMenu false and enters the mode; the next finds it true and leaves.
        m_keyboardMode = !m_keyboardMenu;
        if (!m_keyboardMode)
            LeaveKeyboardMode();
        return true;
    }
    if (vk == kVkF10) {
        if (!m_keyboardMode) {
            m_keyboardMode = true;
            m_keyboardMenu = true;
            m_hot = 0;
            update();
        } else {
            LeaveKeyboardMode();
        }
        return true;
    }
    // Outside keyboard mode the key stays with the caller. Inside it every key counts as taken,
    // even a letter that matches no item.
    if (!m_keyboardMode)
        return false;
    const int count = GetItemCount();
    switch (vk) {
    case VK_LEFT:
        // Wraps to the end: with three items, 0 goes to 2, and so does -1. The test of count
        // leaves an empty bar at -1 and, for Right, avoids a modulo by zero.
        m_hot = count ? (m_hot <= 0 ? count - 1 : m_hot - 1) : -1;
        update();
        return true;
    case VK_RIGHT:
        m_hot = count ? (m_hot + 1) % count : -1;
        update();
        return true;
    case VK_UP:
    case VK_DOWN:
    case kVkReturn: OpenPopup(m_hot); return true;
    case kVkEscape: LeaveKeyboardMode(); return true;
    default: break;
    }
    if (const int item = ItemOfMnemonic(vk); item >= 0)
        OpenPopup(item);
    return true;
}

int CMenuBar::ItemOfMnemonic(int vk) const
{
    // Letter key codes equal the upper-case characters, which is the form Mnemonic returns. When
    // two titles share a letter, the first one wins.
    if (vk < 'A' || vk > 'Z')
        return -1;
    for (int i = 0; i < GetItemCount(); ++i) {
        if (Mnemonic(m_items[static_cast<std::size_t>(i)]->title()) == QChar(vk))
            return i;
    }
    return -1;
}

bool CMenuBar::OpenByMnemonic(int vk)
{
    // Looked up before any state changes, so a letter without an item leaves the bar as it was.
    const int item = ItemOfMnemonic(vk);
    if (item < 0)
        return false;
    // As from the keyboard menu: the pop-up opens on its first item.
    m_keyboardMode = true;
    OpenPopup(item);
    return true;
}

bool CMenuBar::OnKeyUp(int vk)
{
    if (vk == VK_MENU)
        m_altDown = false;
    if (vk != VK_MENU && vk != kVkF10)
        return false;
    // Settles what the press began: still in the mode, the first item turns hot; after a leaving
    // press, none is.
    m_keyboardMenu = m_keyboardMode;
    m_hot = m_keyboardMode ? 0 : -1;
    update();
    return true;
}

bool CMenuBar::eventFilter(QObject* watched, QEvent* event)
{
    // Alt+Tab: the other window gets the release of Alt.
    if (event->type() == QEvent::WindowDeactivate && watched == window())
        m_altDown = false;
    // A click elsewhere or another window taking over ends keyboard mode, as losing the focus
    // does: the keys belong to the picture again.
    if (m_keyboardMode && watched->isWidgetType()) {
        const auto* widget = static_cast<QWidget*>(watched);
        // A press on the bar itself is left to OnPress, and one on a menu must not end the mode.
        // The filter returns false, so the click still reaches its target.
        const bool elsewhere = event->type() == QEvent::MouseButtonPress && widget != this && !isAncestorOf(widget) &&
                               !qobject_cast<const QMenu*>(widget);
        const bool deactivated = event->type() == QEvent::WindowDeactivate && widget == window();
        if (elsewhere || deactivated) {
            LeaveKeyboardMode();
            return false;
        }
    }
    // Alt let go while a menu of the bar had the keyboard (Alt and a letter opened it) never
    // reaches the frame: the next Alt press is a new one, not a repeat.
    if (event->type() == QEvent::KeyRelease) {
        const auto* key = static_cast<QKeyEvent*>(event);
        if (key->key() == Qt::Key_Alt && !key->isAutoRepeat())
            m_altDown = false;
        return false;
    }
    if (event->type() != QEvent::KeyPress)
        return false;
    // Only the bar's own pop-ups: the picture's context menu keeps its keys.
    auto* popup = qobject_cast<QMenu*>(watched);
    // Sub-menus are not in m_items either, so their keys stay with Qt.
    if (!popup || std::find(m_items.begin(), m_items.end(), popup) == m_items.end())
        return false;
    auto* key = static_cast<QKeyEvent*>(event);
    // Copied now because hide() runs the aboutToHide handler, which sets m_open to -1.
    const int index = m_open;
    const int count = GetItemCount();
    switch (key->key()) {
    case Qt::Key_Escape:
        // The pop-up closes; the bar keeps the keyboard with the item hot.
        m_escaped = true;
        m_keyboardMode = true;
        m_keyboardMenu = true;
        m_hot = index;
        popup->hide();
        return true;
    case Qt::Key_Left:
        if (count > 0 && index >= 0) {
            // Wraps as on the bar: from item 0 of five to item 4.
            m_switchTo = index == 0 ? count - 1 : index - 1;
            popup->hide();
            return true;
        }
        return false;
    case Qt::Key_Right: {
        const QAction* active = popup->activeAction();
        if (active && active->menu())
            return false; // the sub-menu opens instead
        if (count > 0 && index >= 0) {
            m_switchTo = (index + 1) % count;
            popup->hide();
            return true;
        }
        return false;
    }
    default: return false;
    }
}

void CMenuBar::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    const CVisualStyle* style = GetVisualStyle();
    GradientRect(painter, rect(), style->Colour(3), style->Colour(2), false);
    painter.setFont(style->Font());
    for (int i = 0; i < GetItemCount(); ++i) {
        const QRect r = ItemRect(i);
        if (i == m_hot || i == m_open) {
            GradientRect(painter, r.adjusted(1, 1, -1, -1), style->Colour(5), style->Colour(4), false);
            painter.setPen(style->Colour(6));
            // drawRect paints one pixel beyond the rectangle's width and height, so the extra 1
            // keeps the frame on the edge of the filled area.
            painter.drawRect(r.adjusted(1, 1, -2, -2));
        }
        if (i == m_open) {
            painter.setPen(style->Colour(8));
            painter.drawLine(r.left() + 1, r.bottom(), r.right() - 1, r.bottom());
        }
        painter.setPen(style->Colour(7));
        painter.drawText(r, Qt::AlignCenter | (m_keyboardMode ? Qt::TextShowMnemonic : Qt::TextHideMnemonic),
                         m_items[static_cast<std::size_t>(i)]->title());
    }
}

LRESULT CMenuBar::WndProc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam)
{
    // The coordinates are signed 16-bit halves: 0xFFFF must become -1, not 65535, for a point left
    // of or above the bar.
    const QPoint point(static_cast<short>(LOWORD(lParam)), static_cast<short>(HIWORD(lParam)));
    switch (message) {
    case WM_MOUSEMOVE: OnMove(point); return 0;
    case WM_LBUTTONDOWN: OnPress(point); return 0;
    default: return CWin::WndProc(hwnd, message, wParam, lParam);
    }
}

void CMenuBar::mousePressEvent(QMouseEvent* event)
{
    OnPress(event->position().toPoint());
}

void CMenuBar::OnPress(const QPoint& point)
{
    const int index = ItemAt(point);
    if (index >= 0)
        OpenPopup(index);
    else if (m_keyboardMode)
        LeaveKeyboardMode();
}

void CMenuBar::mouseMoveEvent(QMouseEvent* event)
{
    OnMove(event->position().toPoint());
}

void CMenuBar::OnMove(const QPoint& point)
{
    const int index = ItemAt(point);
    if (m_open >= 0 && index >= 0 && index != m_open) {
        // Along the bar with a menu open: that item's menu opens.
        m_switchTo = index;
        GetPopup(m_open)->hide();
        return;
    }
    // An open menu or the keyboard keeps its own hot item. Otherwise a point past the last item
    // gives -1 and clears the highlight.
    if (m_open < 0 && !m_keyboardMode && index != m_hot) {
        m_hot = index;
        update();
    }
}

void CMenuBar::leaveEvent(QEvent*)
{
    if (m_open < 0 && !m_keyboardMode) {
        m_hot = -1;
        update();
    }
}

} // namespace orquil::standalone
