#include "ui/controls/CLabel.h"

#include "platform/window/WindowFunctions.h"

#include <QKeyEvent>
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
    if (event->button() == Qt::LeftButton && rect().contains(event->position().toPoint()))
        Notify();
}

void CLabel::keyPressEvent(QKeyEvent* event)
{
    const int key = event->key();
    if (m_link && (key == Qt::Key_Return || key == Qt::Key_Enter || key == Qt::Key_Space)) {
        Notify();
        return;
    }
    QLabel::keyPressEvent(event);
}

void CLabel::Notify()
{
    if (m_link && m_notify && m_notifyWindow)
        SendMessageW(m_notifyWindow, WM_COMMAND, static_cast<WPARAM>(m_controlId), 0);
}
