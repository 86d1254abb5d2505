#pragma once
// The recipients box of an invitation: recipients as text separated by "; ", each one picked
// from the address book an underlined unit that is selected, cut and deleted whole; typed names
// become recipients when the box loses the focus.

#include "ui/address/CAddressBook.h"

#include <QTextEdit>

namespace orquil::address {

class CAddressBox : public QTextEdit {
public:
    explicit CAddressBox(QWidget* parent = nullptr);

    /// The box works on the table (not owned) and resolves through the address book (not owned).
    void Attach(CAddressBook* book, AddrTable* table);
    /// Rewrites the text from the table.
    void Render();
    /// Underlines exactly the resolved recipients and empties the undo history.
    void ApplyUnderline();
    void SetResolveNamesOnLeaving(bool resolve) { m_resolveOnLeaving = resolve; }

protected:
    void keyPressEvent(QKeyEvent* event) override;
    void focusOutEvent(QFocusEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;

private:
    /// Recipients wholly inside [s, e) go; those from `from` on move by `delta`.
    void DropInsideAndShift(int s, int e, int from, int delta);
    /// A selection never cuts a resolved recipient.
    void WidenSelection();

    CAddressBook* m_book = nullptr;
    AddrTable* m_table = nullptr;
    bool m_resolveOnLeaving = true;
    bool m_quiet = false;
};

} // namespace orquil::address
