/*
 * Shows a date as read-only text and keeps the SYSTEMTIME behind it, so that Ctrl+C and the
 * context menu copy the date itself.
 */
#include "properties/editors/CDBDateEdit.h"

#include "core/LocaleFormat.h"
#include "ui/bars/MenuResource.h"
#include "properties/editors/CDBDateTimeCtrl.h"
#include "properties/editors/DateClipboard.h"

#include <QContextMenuEvent>
#include <QKeyEvent>
#include <QMenu>

CDBDateEdit::CDBDateEdit(QWidget* parent) : QLineEdit(parent)
{
    setReadOnly(true);
    setText(QStringLiteral("---"));
}

void CDBDateEdit::SetDate(const SYSTEMTIME* date, std::u16string_view text)
{
    // The stored date is zeroed along with the text, so a later copy cannot pick up the previous
    // one.
    if (!date) {
        m_date = SYSTEMTIME{};
        setText(QStringLiteral("---"));
        return;
    }
    m_date = *date;
    std::u16string shown(text);
    // Text from the caller is shown uncut; only the formatted fallback is limited to 127 UTF-16
    // units.
    if (shown.empty()) {
        shown = FormatDateTimeLocal(*date, true, true);
        if (shown.size() > 127)
            shown.resize(127);
    }
    setText(QString::fromStdU16String(shown));
}

bool CDBDateEdit::CopyDate()
{
    return orquil::editors::CopyDateTimeToClipboard(m_date);
}

void CDBDateEdit::keyPressEvent(QKeyEvent* event)
{
    // Taken before the base class, which would copy the selected text instead.
    if ((event->modifiers() & Qt::ControlModifier) && event->key() == Qt::Key_C) {
        CopyDate();
        event->accept();
        return;
    }
    QLineEdit::keyPressEvent(event);
}

void CDBDateEdit::contextMenuEvent(QContextMenuEvent* event)
{
    event->accept();
    std::unique_ptr<QMenu> menu = orquil::ui::LoadMenuResource(IDR_DATE_MENU, this);
    QMenu* popup = menu ? orquil::ui::GetSubMenu(menu.get(), 1) : nullptr;
    if (!popup)
        return;
    // Dismissing the menu gives a null action, so nothing is copied.
    if (QAction* chosen = popup->exec(event->globalPos()); chosen && orquil::ui::GetActionCommand(chosen) == ID_DATE_COPY)
        CopyDate();
}
