#pragma once
// The multi-line form of the program's edit field: the same flat border, Ctrl+A selects all, and
// text set by program code can be reported to the parent as EN_UPDATE, as typing is.

#include "platform/window/CWindowBase.h"

#include <QPlainTextEdit>

#include <string>
#include <string_view>

class CZELMultiLineEdit : public QPlainTextEdit, public CWindowBase {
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

protected:
    bool event(QEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void focusInEvent(QFocusEvent* event) override;
    void focusOutEvent(QFocusEvent* event) override;

private:
    void ApplyFrame();
    void PaintBorder();

    BOOL m_flatBorder = TRUE;
    BOOL m_notifyOnSetText = FALSE;
    COLORREF m_borderColor = static_cast<COLORREF>(-1);
};
