#include "ui/controls/CLabel.h"

#include "platform/window/WindowFunctions.h"

#include <QMouseEvent>

CLabel::CLabel(QWidget* parent) : QLabel(parent)
{
    setTextFormat(Qt::PlainText);
    setWordWrap(false);
    setAlignment(Qt::AlignLeft | Qt::AlignVCenter);
}

CLabel& CLabel::SetLink(bool link, bool notify, HWND notifyWindow, int controlId)
{
    m_link = link;
    m_notify = notify;
    m_notifyWindow = notifyWindow;
    m_controlId = controlId;
    setFocusPolicy(link ? Qt::TabFocus : Qt::NoFocus);
    return *this;
}

CLabel& CLabel::SetFontUnderline(bool underline)
{
    QFont font = this->font();
    font.setUnderline(underline);
    setFont(font);
    return *this;
}

CLabel& CLabel::SetLinkCursor(bool hand)
{
    if (hand)
        setCursor(Qt::PointingHandCursor);
    else
        unsetCursor();
    return *this;
}

CLabel& CLabel::SetTextColor(const QColor& colour)
{
    m_text = colour;
    ApplyColours();
    return *this;
}

CLabel& CLabel::SetBkColor(const QColor& colour)
{
    m_background = colour;
    ApplyColours();
    return *this;
}

CLabel& CLabel::SetToolTipText(const QString& text)
{
    setToolTip(text);
    return *this;
}

void CLabel::ApplyColours()
{
    QPalette palette = this->palette();
    if (m_text.isValid())
        palette.setColor(QPalette::WindowText, m_text);
    if (m_background.isValid())
        palette.setColor(QPalette::Window, m_background);
    setAutoFillBackground(m_background.isValid());
    setPalette(palette);
}

void CLabel::mouseReleaseEvent(QMouseEvent* event)
{
    QLabel::mouseReleaseEvent(event);
    if (!m_link || !m_notify || event->button() != Qt::LeftButton || !rect().contains(event->position().toPoint()))
        return;
    if (m_notifyWindow)
        SendMessageW(m_notifyWindow, WM_COMMAND, static_cast<WPARAM>(m_controlId), 0);
}
