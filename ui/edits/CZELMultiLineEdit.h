#pragma once
// The multi-line form of the program's edit field: the same flat border, Ctrl+A selects all, and
// text set by program code can be reported to the parent as EN_UPDATE, as typing is. Ctrl+Enter
// and Shift+Enter break the line where a dialog takes plain Enter for itself. Plain text only; the
// whole document is laid out, so text that fits the edit leaves nothing to scroll.

#include "platform/window/CWindowBase.h"

#include <QTextEdit>

#include <functional>
#include <string>
#include <string_view>

class CZELMultiLineEdit : public QTextEdit, public CWindowBase {
public:
    explicit CZELMultiLineEdit(QWidget* parent = nullptr, int id = 0);
    ~CZELMultiLineEdit() override;

    void SetFlatBorder(BOOL flat);
    void SetBorderColor(COLORREF color);
    void SetNotifyOnSetText(BOOL notify) { m_notifyOnSetText = notify; }
    /// Sets the text as program code does; with notify on set text the parent then gets
    /// WM_COMMAND with the control id and EN_UPDATE.
    void SetWindowText(std::u16string_view text);
    std::u16string GetWindowText() const;
    int GetDlgCtrlID() const;
    /// The most characters the user can type or paste (0: no limit). Text set by program code is
    /// never cut.
    void SetLimitText(int limit) { m_limitText = limit; }
    int GetLimitText() const { return m_limitText; }
    /// The height the text takes wrapped at the edit's width, as the edit lays it out; a text
    /// ending in a line break takes one more line.
    int GetTextHeight() const;

    /// Called with every change the user makes (not with SetWindowText).
    std::function<void()> onUserChange;

protected:
    bool event(QEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void focusInEvent(QFocusEvent* event) override;
    void focusOutEvent(QFocusEvent* event) override;
    void insertFromMimeData(const QMimeData* source) override;

private:
    /// How many more characters the limit lets the user put in place of the selection.
    int RoomForTyping() const;
    void ApplyFrame();
    void PaintBorder();

    BOOL m_flatBorder = TRUE;
    BOOL m_notifyOnSetText = FALSE;
    COLORREF m_borderColor = static_cast<COLORREF>(-1);
    int m_limitText = 0;
    bool m_settingText = false;
};
