#pragma once
// A static text that can act as a link: its own text and background colours, an underline, the
// hand cursor and a tooltip; a click tells the notify window with WM_COMMAND and the control id.

#include "platform/base/WinTypes.h"

#include <QColor>
#include <QLabel>

class CLabel : public QLabel {
public:
    explicit CLabel(QWidget* parent = nullptr);

    /// A link answers clicks; with notify the click is sent to the window as WM_COMMAND.
    CLabel& SetLink(bool link, bool notify, HWND notifyWindow = nullptr, int controlId = 0);
    CLabel& SetFontUnderline(bool underline);
    CLabel& SetLinkCursor(bool hand);
    CLabel& SetTextColor(const QColor& colour);
    CLabel& SetBkColor(const QColor& colour);
    CLabel& SetToolTipText(const QString& text);

    bool IsLink() const { return m_link; }

protected:
    void mouseReleaseEvent(QMouseEvent* event) override;
    /// Enter and Space follow a focused link.
    void keyPressEvent(QKeyEvent* event) override;

private:
    void ApplyColours();
    void Notify();

    bool m_link = false;
    bool m_notify = false;
    HWND m_notifyWindow = nullptr;
    int m_controlId = 0;
    QColor m_text;
    QColor m_background;
};
