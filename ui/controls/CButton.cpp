#include "ui/controls/CButton.h"

#include "platform/window/WindowFunctions.h"
#include "ui/CBufferMemDC.h"

#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>

namespace orquil::controls {

namespace {

LPARAM ButtonPointParam(const QPoint& p)
{
    return MAKELPARAM(static_cast<WORD>(static_cast<SHORT>(p.x())), static_cast<WORD>(static_cast<SHORT>(p.y())));
}

int ButtonVirtualKey(int key)
{
    switch (key) {
    case Qt::Key_Return:
    case Qt::Key_Enter: return VK_RETURN;
    case Qt::Key_Escape: return VK_ESCAPE;
    case Qt::Key_Space: return 0x20;
    default: return 0;
    }
}

} // namespace

CButton::CButton(QWidget* parent) : QPushButton(parent)
{
    setAttribute(Qt::WA_Hover);
}

CButton::~CButton()
{
    DestroyHandle();
}

BOOL CButton::Create(std::u16string_view caption, DWORD style, const RECT& rect, QWidget* parent, UINT id)
{
    if (parent && parentWidget() != parent)
        setParent(parent);
    m_id = static_cast<int>(id);
    m_style = style;
    setProperty("controlId", m_id);
    setText(QString::fromUtf16(caption.data(), static_cast<qsizetype>(caption.size())));
    setGeometry(rect.left, rect.top, rect.right - rect.left, rect.bottom - rect.top);
    PreSubclassWindow();
    return CreateHandle({}, {}, this) != nullptr;
}

void CButton::SetButtonStyle(DWORD style, BOOL redraw)
{
    m_style = style;
    if (redraw)
        update();
}

std::u16string CButton::GetWindowText() const
{
    const QString caption = text();
    return std::u16string(reinterpret_cast<const char16_t*>(caption.utf16()), static_cast<std::size_t>(caption.size()));
}

void CButton::Invalidate(BOOL)
{
    update();
}

HWND CButton::GetParentHandle() const
{
    for (const QWidget* w = parentWidget(); w; w = w->parentWidget()) {
        if (auto* window = dynamic_cast<const CWindowBase*>(w); window && window->GetSafeHwnd())
            return window->GetSafeHwnd();
    }
    return nullptr;
}

LRESULT CButton::WindowProc(UINT message, WPARAM, LPARAM)
{
    switch (message) {
    case BM_CLICK: click(); return 0;
    case BM_GETCHECK: return isChecked() ? 1 : 0;
    case WM_SYSCOLORCHANGE: OnSysColorChange(); return 0;
    default: return 0;
    }
}

BOOL CButton::PreTranslateMessage(MSG*)
{
    return FALSE;
}

UINT CButton::ItemState() const
{
    UINT state = 0;
    if (isDown())
        state |= ODS_SELECTED;
    if (!isEnabled())
        state |= ODS_DISABLED;
    if (isChecked())
        state |= ODS_CHECKED;
    if (hasFocus())
        state |= ODS_FOCUS;
    if (m_hot)
        state |= ODS_HOTLIGHT;
    return state;
}

void CButton::DrawItem(DRAWITEMSTRUCT*) {}

bool CButton::event(QEvent* e)
{
    switch (e->type()) {
    case QEvent::Enter:
    case QEvent::HoverEnter:
        if (!m_hot) {
            m_hot = TRUE;
            update();
        }
        break;
    case QEvent::Leave:
    case QEvent::HoverLeave:
        if (m_hot) {
            m_hot = FALSE;
            if (GetSafeHwnd())
                WindowProc(WM_MOUSELEAVE, 0, 0);
            update();
        }
        break;
    case QEvent::MouseButtonPress:
    case QEvent::MouseButtonRelease: {
        auto* me = static_cast<QMouseEvent*>(e);
        if (GetSafeHwnd() && me->button() == Qt::LeftButton) {
            const UINT message = e->type() == QEvent::MouseButtonPress ? WM_LBUTTONDOWN : WM_LBUTTONUP;
            WindowProc(message, 0, ButtonPointParam(me->position().toPoint()));
        }
        break;
    }
    default: break;
    }
    return QPushButton::event(e);
}

void CButton::keyPressEvent(QKeyEvent* e)
{
    if (GetSafeHwnd()) {
        if (const int vk = ButtonVirtualKey(e->key()); vk != 0) {
            // Bit 30: the key was down before (an auto-repeat).
            MSG msg{GetSafeHwnd(), WM_KEYDOWN, static_cast<WPARAM>(vk), e->isAutoRepeat() ? (LPARAM{1} << 30) | 1 : 1};
            if (PreTranslateMessage(&msg))
                return;
        }
    }
    QPushButton::keyPressEvent(e);
}

void CButton::paintEvent(QPaintEvent* e)
{
    if ((m_style & BS_TYPEMASK) != BS_OWNERDRAW) {
        QPushButton::paintEvent(e);
        return;
    }
    QPainter painter(this);
    CDC target(&painter);
    const RECT area = GetClientRect();
    // What the button leaves unpainted shows the parent's background.
    const QWidget* owner = parentWidget() ? parentWidget() : this;
    const QColor background = owner->palette().color(owner->backgroundRole());
    CBufferMemDC buffer(&target, area,
                        RGB(static_cast<BYTE>(background.red()), static_cast<BYTE>(background.green()),
                            static_cast<BYTE>(background.blue())));
    DRAWITEMSTRUCT item;
    item.CtlID = static_cast<UINT>(m_id);
    item.itemAction = ODA_DRAWENTIRE;
    item.itemState = ItemState();
    item.hwndItem = GetSafeHwnd();
    item.hDC = &buffer;
    item.rcItem = area;
    DrawItem(&item);
}

} // namespace orquil::controls
