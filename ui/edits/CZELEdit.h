#pragma once
// The program's edit field: a flat one-pixel border (blended from the parent's colours) in place of
// the sunken edge, Ctrl+A selects all, and a character filter hook for the number edits built on it.

#include "ui/edits/EditsCommon.h"

#include "platform/window/CWindowBase.h"
#include "platform/window/WindowMessages.h"

#include <QLineEdit>

#include <string>
#include <string_view>

class CUpDownCtrl;

class CZELEdit : public QLineEdit, public CWindowBase {
public:
    explicit CZELEdit(QWidget* parent = nullptr, int id = 0);
    ~CZELEdit() override;

    void SetFlatBorder(BOOL flat);
    void SetBorderColor(COLORREF color);
    void SetNotifyOnSetText(BOOL notify) { m_notifyOnSetText = notify; }
    void SetEraseBackground(BOOL erase);
    /// The sunken client edge the flat border replaces; without it there is no border at all.
    void SetClientEdge(bool edge);
    bool HasClientEdge() const { return m_clientEdge; }

    int GetDlgCtrlID() const;
    std::u16string GetWindowText() const;
    /// Sets the text as program code does: no character filter.
    void SetWindowText(std::u16string_view text);
    /// Start and end of the selection (the caret twice when nothing is selected).
    void GetSel(int& start, int& end) const;
    void SetSel(int start, int end);

    /// The up-down control attached to this edit: the next sibling, when it is one whose buddy is
    /// this edit.
    CUpDownCtrl* AttachedUpDown() const;

    LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override;

protected:
    /// Each typed character, as WM_CHAR: false drops it. The default accepts all.
    virtual bool OnChar(char16_t c);
    /// Called when the field loses the focus, after the frame is redrawn.
    virtual void OnKillFocus() {}
    /// Lets a subclass change the colours the parent answered before they are used.
    virtual void AdjustColors(orquil::edits::CtlColorAnswer& colors) { (void)colors; }

    void keyPressEvent(QKeyEvent* event) override;
    void paintEvent(QPaintEvent* event) override;
    void focusInEvent(QFocusEvent* event) override;
    void focusOutEvent(QFocusEvent* event) override;

private:
    void UpdateMargins();

    BOOL m_flatBorder = TRUE;
    BOOL m_notifyOnSetText = FALSE;
    BOOL m_eraseBackground = TRUE;
    COLORREF m_borderColor = static_cast<COLORREF>(-1);
    bool m_clientEdge = true;
};
