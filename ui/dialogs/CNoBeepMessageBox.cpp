/*
 * Shows a modal message with an icon and OK, Cancel or both, and shortens label texts to the width
 * of their window. The box only holds its texts and settings until DoModal builds a dialog from
 * the template, lets OnInitDialog fill it and then runs it; the dialog is destroyed on return. The
 * ShowNoBeepMessage overloads wrap this in one blocking call.
 */
#include "ui/dialogs/CNoBeepMessageBox.h"

#include "ui/dialogs/DialogServices.h"

#include "core/ui/DialogTemplates.h"
#include "platform/window/PromptService.h"

#include <QCoreApplication>
#include <QDialog>
#include <QFontMetrics>
#include <QLabel>

using orquil::dialogs::ToQString;
using orquil::ui::FindDialogControl;

CNoBeepMessageBox::CNoBeepMessageBox(QWidget* parent, std::u16string text, std::u16string title, int icon, int mode)
    : m_parent(parent), m_text(std::move(text)), m_title(std::move(title)), m_icon(icon), m_mode(mode)
{
}

CNoBeepMessageBox::CNoBeepMessageBox(QWidget* parent, std::u16string text, int icon, int mode)
    : CNoBeepMessageBox(parent, std::move(text), orquil::dialogs::FromQString(QCoreApplication::applicationName()),
                        icon, mode)
{
}

INT_PTR CNoBeepMessageBox::DoModal()
{
    std::unique_ptr<QDialog> dialog = orquil::ui::LoadDialogTemplateWithShellFont(nullptr, kTemplateId, m_parent);
    if (!dialog)
        return -1;
    OnInitDialog(dialog.get());
    return orquil::dialogs::RunModal(dialog.get());
}

void CNoBeepMessageBox::OnInitDialog(QDialog* dialog)
{
    orquil::dialogs::ConnectCommandButtons(dialog);
    if (m_mode == kOkOnly) {
        if (QWidget* cancel = FindDialogControl(dialog, IDCANCEL))
            cancel->hide();
    } else if (m_mode == kCancelOnly) {
        if (QWidget* ok = FindDialogControl(dialog, IDOK))
            ok->hide();
    }
    if (auto* icon = qobject_cast<QLabel*>(FindDialogControl(dialog, kIconId))) {
        const QIcon picture = orquil::dialogs::LoadDialogIcon(m_icon);
        // When no icon could be loaded, the label is emptied so that nothing from the template
        // stays in it.
        if (picture.isNull())
            icon->clear();
        else
            icon->setPixmap(picture.pixmap(32, 32));
    }
    orquil::dialogs::SetControlText(FindDialogControl(dialog, kTextId), ToQString(m_text));
    dialog->setWindowTitle(ToQString(m_title));
}

void ShowNoBeepMessage(QWidget* parent, std::u16string_view text, std::u16string_view title, int icon, int mode)
{
    CNoBeepMessageBox box(parent, std::u16string(text), std::u16string(title), icon, mode);
    box.DoModal();
}

void ShowNoBeepMessage(QWidget* parent, std::u16string_view text, int icon, int mode)
{
    CNoBeepMessageBox box(parent, std::u16string(text), icon, mode);
    box.DoModal();
}

// Measures with the window's current font and width, so both must be final before the call: a
// later resize does not bring back the characters dropped here. The result can still be too wide,
// because one character and the dots are kept in any case.
void SetWindowTextEllipsis(QWidget* window, std::u16string_view text)
{
    if (!window)
        return;
    QString shown = ToQString(text);
    const QFontMetrics metrics(window->font());
    const int available = window->contentsRect().width();
    if (metrics.horizontalAdvance(shown) > available) {
        const QString dots = QStringLiteral("...");
        QString head = shown;
        // Drop the characters before the dots one at a time; the first one always stays.
        const auto last = [&head] { return head.size() > 1 && head.back().isLowSurrogate() ? 2 : 1; };
        // last() is evaluated anew on each pass, so a surrogate pair is dropped or kept as a
        // whole: "AB" can shrink to "A", but a single character of 2 units stays, as 2 > 2 fails.
        while (head.size() > last() && metrics.horizontalAdvance(head + dots) > available)
            head.chop(last());
        shown = head + dots;
    }
    orquil::dialogs::SetControlText(window, shown);
}
