/*
 * Runs two kinds of message box with a check box and keeps the state of that box for the caller to
 * read afterwards. Both build their dialog from a template in DoModal, fill it in OnInitDialog and
 * update m_checked from the check box's clicked signal while the modal loop runs.
 * CNoShowMessageBox can also write each click to the profile, where ShowUnlessSuppressed looks
 * before it shows anything. COkCancelNoShowMessageBox stores nothing itself, but can disable
 * Cancel while its box is ticked.
 */
#include "ui/dialogs/CNoShowMessageBox.h"

#include "ui/dialogs/DialogServices.h"

#include "core/ui/DialogTemplates.h"
#include "platform/lang/LanguageBundle.h"
#include "platform/window/PromptService.h"

#include <QAbstractButton>
#include <QCheckBox>
#include <QDialog>
#include <QLabel>

using orquil::dialogs::ToQString;
using orquil::ui::FindDialogControl;

namespace {

// Shared by both dialogs; a template without the label, or with another kind of control under that
// id, simply shows no icon.
void SetIcon(QDialog* dialog, int controlId, int icon)
{
    auto* label = qobject_cast<QLabel*>(FindDialogControl(dialog, controlId));
    if (!label)
        return;
    const QIcon picture = orquil::dialogs::LoadDialogIcon(icon);
    if (picture.isNull())
        label->clear();
    else
        label->setPixmap(picture.pixmap(32, 32));
}

} // namespace

CNoShowMessageBox::CNoShowMessageBox(QWidget* parent, std::u16string message, std::u16string title,
                                     std::u16string section, std::u16string entry, int icon)
    : m_parent(parent), m_message(std::move(message)), m_title(std::move(title)), m_section(std::move(section)),
      m_entry(std::move(entry)), m_icon(icon), m_storeInProfile(TRUE)
{
}

CNoShowMessageBox::CNoShowMessageBox(QWidget* parent, UINT messageId, UINT titleId, std::u16string section,
                                     std::u16string entry, int icon)
    : CNoShowMessageBox(parent, orquil::lang::LoadString(messageId), orquil::lang::LoadString(titleId),
                        std::move(section), std::move(entry), icon)
{
}

CNoShowMessageBox::CNoShowMessageBox(QWidget* parent, UINT messageId, UINT titleId, int icon)
    : CNoShowMessageBox(parent, messageId, titleId, {}, {}, icon)
{
    // A delegating constructor cannot initialise members itself, so the TRUE set by the
    // constructor it delegates to is replaced here. Section and entry are empty in this case and
    // must not be used.
    m_storeInProfile = FALSE;
}

// Does not look at the stored choice: a caller that wants the box suppressed must go through
// ShowUnlessSuppressed.
INT_PTR CNoShowMessageBox::DoModal()
{
    std::unique_ptr<QDialog> dialog = orquil::ui::LoadDialogTemplateWithShellFont(nullptr, kTemplateId, m_parent);
    if (!dialog)
        return -1;
    OnInitDialog(dialog.get());
    return orquil::dialogs::RunModal(dialog.get());
}

void CNoShowMessageBox::ShowUnlessSuppressed()
{
    // A missing entry reads as 0 and so lets the box appear. When the box is suppressed, m_checked
    // is not updated from the profile, so IsDontShowChecked still gives FALSE on a fresh object.
    if (m_storeInProfile && orquil::dialogs::GetProfileInt(m_section, m_entry, 0) != 0)
        return;
    // The beep has to come first, since DoModal returns only after the box is closed.
    orquil::dialogs::Beep();
    DoModal();
}

void CNoShowMessageBox::OnInitDialog(QDialog* dialog)
{
    orquil::dialogs::ConnectCommandButtons(dialog);
    SetIcon(dialog, kIconId, m_icon);
    orquil::dialogs::SetControlText(FindDialogControl(dialog, kMessageId), ToQString(m_message));
    dialog->setWindowTitle(ToQString(m_title));
    // The lambda uses this, which is fine as long as the dialog lives only inside DoModal; with
    // the dialog as context, the connection ends with it.
    if (auto* check = qobject_cast<QAbstractButton*>(FindDialogControl(dialog, kCheckBoxId)))
        QObject::connect(check, &QAbstractButton::clicked, dialog, [this](bool checked) { OnCheckBox(checked); });
}

// Stores at once on each click, not when the box closes, so the choice counts however the user
// leaves the box. Unticking writes 0, which makes the box appear again next time.
void CNoShowMessageBox::OnCheckBox(bool checked)
{
    m_checked = checked ? TRUE : FALSE;
    if (m_storeInProfile)
        orquil::dialogs::WriteProfileInt(m_section, m_entry, m_checked);
}

COkCancelNoShowMessageBox::COkCancelNoShowMessageBox(UINT messageId, UINT checkTextId, UINT titleId, int icon,
                                                     BOOL checked, QWidget* parent, UINT okTextId, UINT cancelTextId,
                                                     BOOL lockCancel)
    : m_parent(parent), m_message(orquil::lang::LoadString(messageId)),
      m_checkText(orquil::lang::LoadString(checkTextId)), m_title(orquil::lang::LoadString(titleId)),
      m_checked(checked), m_lockCancel(lockCancel), m_icon(icon)
{
    // The cast to int makes 0 and values from 0x80000000 up, such as -1 passed as UINT, mean "no
    // text". The string then stays empty and OnInitDialog leaves the button's caption from the
    // template.
    if (static_cast<int>(okTextId) > 0)
        m_okText = orquil::lang::LoadString(okTextId);
    if (static_cast<int>(cancelTextId) > 0)
        m_cancelText = orquil::lang::LoadString(cancelTextId);
}

// A std::u16string must not be built from a null pointer, hence the replacement by an empty text.
// The strings are copied, so the caller's buffers need not outlive the constructor.
COkCancelNoShowMessageBox::COkCancelNoShowMessageBox(const char16_t* message, const char16_t* checkText,
                                                     const char16_t* title, int icon, BOOL checked, QWidget* parent,
                                                     const char16_t* okText, const char16_t* cancelText,
                                                     BOOL lockCancel)
    : m_parent(parent), m_message(message ? message : u""), m_checkText(checkText ? checkText : u""),
      m_title(title ? title : u""), m_okText(okText ? okText : u""), m_cancelText(cancelText ? cancelText : u""),
      m_checked(checked), m_lockCancel(lockCancel), m_icon(icon)
{
}

INT_PTR COkCancelNoShowMessageBox::DoModal()
{
    std::unique_ptr<QDialog> dialog = orquil::ui::LoadDialogTemplateWithShellFont(nullptr, kTemplateId, m_parent);
    if (!dialog)
        return -1;
    OnInitDialog(dialog.get());
    return orquil::dialogs::RunModal(dialog.get());
}

void COkCancelNoShowMessageBox::OnInitDialog(QDialog* dialog)
{
    orquil::dialogs::ConnectCommandButtons(dialog);
    dialog->setWindowTitle(ToQString(m_title));
    orquil::dialogs::SetControlText(FindDialogControl(dialog, kMessageId), ToQString(m_message));
    // May be null; each later use checks for it, including the one in the click handler.
    QWidget* cancel = FindDialogControl(dialog, IDCANCEL);
    if (auto* check = qobject_cast<QAbstractButton*>(FindDialogControl(dialog, kCheckBoxId))) {
        // Without a text there is no check box to click: m_checked keeps the caller's value and
        // Cancel is not locked, even when both flags are set.
        if (m_checkText.empty()) {
            check->hide();
        } else {
            check->setText(ToQString(m_checkText));
            // The box shows the state the caller starts from, so ticking it always means a change.
            check->setChecked(m_checked != FALSE);
            // setChecked does not emit clicked, so the handler below does not run for the initial
            // state and Cancel must be set here too. With checked and lockCancel both TRUE, Cancel
            // starts disabled and the first untick enables it.
            if (cancel)
                cancel->setEnabled(!(m_checked && m_lockCancel));
            QObject::connect(check, &QAbstractButton::clicked, dialog, [this, cancel](bool checked) {
                m_checked = checked ? TRUE : FALSE;
                if (cancel)
                    cancel->setEnabled(!(m_checked && m_lockCancel));
            });
        }
    }
    SetIcon(dialog, kIconId, m_icon);
    if (!m_okText.empty())
        orquil::dialogs::SetControlText(FindDialogControl(dialog, IDOK), ToQString(m_okText));
    if (!m_cancelText.empty() && cancel)
        orquil::dialogs::SetControlText(cancel, ToQString(m_cancelText));
}
