#pragma once
// A read-only box that shows one date it keeps and copies that date (block and text) on Ctrl+C or
// from its context menu.

#include "platform/base/WinTypes.h"

#include <QLineEdit>

#include <string_view>

class CDBDateEdit : public QLineEdit {
public:
    explicit CDBDateEdit(QWidget* parent = nullptr);

    /// With a date: keeps it and shows the text, or the date and time when the text is empty.
    /// Without one (null): keeps nothing and shows "---".
    void SetDate(const SYSTEMTIME* date, std::u16string_view text = {});
    const SYSTEMTIME& GetDate() const { return m_date; }
    /// False, clipboard untouched, without a whole date.
    bool CopyDate();

protected:
    void keyPressEvent(QKeyEvent* event) override;
    void contextMenuEvent(QContextMenuEvent* event) override;

private:
    SYSTEMTIME m_date{};
};
