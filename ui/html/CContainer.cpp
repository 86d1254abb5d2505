#include "ui/html/CContainer.h"

#include "platform/base/Text.h"
#include "platform/window/WindowFunctions.h"

#include <QTextBrowser>

#include <string>

DWORD GetHostInfo(bool scrollBars, bool allowSelection, bool no3DBorder)
{
    DWORD flags = DOCHOSTUIFLAG_OVERRIDEBEHAVIORFACTORY;
    if (!scrollBars)
        flags |= DOCHOSTUIFLAG_SCROLL_NO;
    if (!allowSelection)
        flags |= DOCHOSTUIFLAG_DIALOG;
    if (no3DBorder)
        flags |= DOCHOSTUIFLAG_NO3DBORDER;
    return flags;
}

void CContainer::CreateControl(QTextBrowser* view)
{
    m_view = view;
    Apply();
}

void CContainer::SetAllowContextMenu(int allow)
{
    m_allowContextMenu = allow;
    Apply();
}

void CContainer::SetScrollBars(int show)
{
    m_scrollBars = show;
    Apply();
}

void CContainer::SetAllowSelection(int allow)
{
    m_allowSelection = allow;
    Apply();
}

void CContainer::SetAllowDrop(int allow)
{
    m_allowDrop = allow;
    Apply();
}

void CContainer::SetNo3DBorder(int none)
{
    m_no3DBorder = none;
    Apply();
}

void CContainer::SetHostFlags(int flags)
{
    m_allowContextMenu = (flags & 0x01) != 0;
    m_scrollBars = (flags & 0x02) != 0;
    m_allowSelection = (flags & 0x04) != 0;
    m_allowDrop = (flags & 0x08) != 0;
    m_no3DBorder = (flags & 0x10) != 0;
    Apply();
}

DWORD CContainer::GetHostInfo() const
{
    return ::GetHostInfo(m_scrollBars != 0, m_allowSelection != 0, m_no3DBorder != 0);
}

HRESULT CContainer::SetStatusText(std::u16string_view text)
{
    if (!m_hostWindow || !IsWindow(m_hostWindow))
        return S_OK;
    std::string bytes = orquil::text::Utf16ToUtf8(text);
    // The host's buffer holds 260 bytes with the terminator; never cut inside a character.
    if (bytes.size() > 259) {
        std::size_t end = 259;
        while (end > 0 && (static_cast<unsigned char>(bytes[end]) & 0xC0) == 0x80)
            --end;
        bytes.resize(end);
    }
    SendMessageW(m_hostWindow, WM_HTML_STATUS_TEXT, 0, reinterpret_cast<LPARAM>(bytes.c_str()));
    return S_OK;
}

void CContainer::SetObjectRect(int left, int top, int right, int bottom)
{
    m_objectRect = RECT{left, top, right, bottom};
    if (m_view)
        m_view->setGeometry(left, top, right > left ? right - left : 0, bottom > top ? bottom - top : 0);
}

void CContainer::Apply()
{
    if (!m_view)
        return;
    m_view->setContextMenuPolicy(m_allowContextMenu ? Qt::DefaultContextMenu : Qt::NoContextMenu);
    const Qt::ScrollBarPolicy bars = m_scrollBars ? Qt::ScrollBarAsNeeded : Qt::ScrollBarAlwaysOff;
    m_view->setHorizontalScrollBarPolicy(bars);
    m_view->setVerticalScrollBarPolicy(bars);
    // Links stay usable either way; without selection the page behaves like a dialog.
    Qt::TextInteractionFlags interaction = Qt::LinksAccessibleByMouse | Qt::LinksAccessibleByKeyboard;
    if (m_allowSelection)
        interaction |= Qt::TextSelectableByMouse | Qt::TextSelectableByKeyboard;
    m_view->setTextInteractionFlags(interaction);
    m_view->setAcceptDrops(m_allowDrop != 0);
    m_view->setFrameShape(m_no3DBorder ? QFrame::NoFrame : QFrame::StyledPanel);
}
