#include "ui/edits/CMyHyperLink.h"

#include "ui/edits/EditsCommon.h"

#include "core/MessageBoxes.h"
#include "platform/widgets/CWnd.h"

#include <QMouseEvent>

namespace {

CMyHyperLink::Opener& LinkOpener()
{
    static CMyHyperLink::Opener opener;
    return opener;
}

} // namespace

CMyHyperLink::CMyHyperLink(QWidget* parent, int id) : QLabel(parent)
{
    orquil::edits::SetControlId(this, id);
    QFont underlined = font();
    underlined.setUnderline(true);
    setFont(underlined);
    setCursor(Qt::PointingHandCursor);
    setMouseTracking(true);
    setAutoFillBackground(false);
    ApplyColor();
    CreateHandle({}, {}, this);
}

CMyHyperLink::~CMyHyperLink()
{
    DestroyHandle();
}

void CMyHyperLink::SetOpenerForTest(Opener opener)
{
    LinkOpener() = std::move(opener);
}

void CMyHyperLink::SetHoverColor(COLORREF color)
{
    m_hoverColor = color;
    ApplyColor();
}

void CMyHyperLink::SetNormalColor(COLORREF color)
{
    m_normalColor = color;
    ApplyColor();
}

void CMyHyperLink::EnableToolTip(bool enable)
{
    m_toolTipEnabled = enable;
    if (!enable)
        setToolTip(QString());
}

void CMyHyperLink::SetToolTipText(std::u16string_view text)
{
    if (!m_toolTipEnabled)
        return;
    m_toolTipText = text;
    setToolTip(orquil::edits::ToQString(text));
}

void CMyHyperLink::SetWindowText(std::u16string_view text)
{
    setText(orquil::edits::ToQString(text));
}

void CMyHyperLink::ApplyColor()
{
    QPalette pal = palette();
    pal.setColor(QPalette::WindowText, orquil::edits::ToQColor(CurrentTextColor()));
    setPalette(pal);
}

void CMyHyperLink::SetHover(bool hover)
{
    if (m_hover == hover)
        return;
    m_hover = hover;
    ApplyColor();
    repaint();
}

void CMyHyperLink::enterEvent(QEnterEvent* event)
{
    QLabel::enterEvent(event);
    SetHover(true);
}

void CMyHyperLink::mouseMoveEvent(QMouseEvent* event)
{
    QLabel::mouseMoveEvent(event);
    if (rect().contains(event->position().toPoint()))
        SetHover(true);
}

void CMyHyperLink::leaveEvent(QEvent* event)
{
    QLabel::leaveEvent(event);
    SetHover(false);
}

void CMyHyperLink::mouseReleaseEvent(QMouseEvent* event)
{
    QLabel::mouseReleaseEvent(event);
    if (event->button() != Qt::LeftButton || !rect().contains(event->position().toPoint()))
        return;
    if (m_notifyParent) {
        orquil::edits::SendToParent(this, WM_HYPERLINK_CLICKED, static_cast<WPARAM>(orquil::edits::ControlId(this)), 0);
    } else if (!m_target.empty()) {
        HWND owner = orquil::edits::ParentHandle(this);
        if (LinkOpener())
            LinkOpener()(owner, m_target);
        else
            ShellOpenFile(owner, m_target);
    }
    m_visited = true;
    update();
}
