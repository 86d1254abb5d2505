#pragma once
// The property grid's plain in-place editors: the text editor, the multi-value text editor with
// completion of the value under the caret, and the drop-down. Each ends an edit by hiding itself
// and sending its parent WM_USER+1: wParam 1 commit (Enter, focus loss), 0 cancel (Escape).

#include "properties/editors/CMultiValueEditCtrl.h"

#include <QComboBox>
#include <QLineEdit>

class CPropertyEdit : public QLineEdit {
public:
    static constexpr int kControlId = 100;
    explicit CPropertyEdit(QWidget* parent = nullptr, int id = kControlId);

    bool IsCancelled() const { return m_cancelled; }
    /// Shows the editor at the frame with the focus; the edit ends once, however it ends.
    void BeginEdit(const QRect& frame);
    bool IsEditing() const { return m_editing; }
    /// Digits only while set.
    void SetNumeric(bool numeric);
    /// Ends an open edit as losing the focus does: hidden, and the parent told to commit (or to
    /// cancel after Escape). Nothing when no edit is open.
    void EndEdit();

protected:
    void keyPressEvent(QKeyEvent* event) override;
    void focusOutEvent(QFocusEvent* event) override;
    void showEvent(QShowEvent* event) override;
    void hideEvent(QHideEvent* event) override;

private:
    bool m_cancelled = false;
    bool m_editing = false;
};

class CPropertyMultiValueEditCtrl : public CPropertyEdit, public CMultiValueEditCtrl {
public:
    static constexpr int kControlId = 104;
    explicit CPropertyMultiValueEditCtrl(QWidget* parent = nullptr, int id = kControlId);

    std::u16string GetValueText() const override;
    void SetValueText(std::u16string_view text) override;
    void GetSelection(int& start, int& end) const override;
    void SetSelection(int start, int end) override;

protected:
    void keyPressEvent(QKeyEvent* event) override;
};

class CPropertyComboBox : public QComboBox {
public:
    static constexpr int kControlId = 102;
    explicit CPropertyComboBox(QWidget* parent = nullptr);

    bool IsCancelled() const { return m_cancelled; }
    void BeginEdit(const QRect& frame);
    bool IsEditing() const { return m_editing; }
    /// Ends an open edit as losing the focus does; nothing when no edit is open.
    void EndEdit();

protected:
    void keyPressEvent(QKeyEvent* event) override;
    void focusOutEvent(QFocusEvent* event) override;
    void showEvent(QShowEvent* event) override;

private:
    bool m_cancelled = false;
    bool m_editing = false;
};
