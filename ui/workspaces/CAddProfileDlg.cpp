/*
 * Runs the name dialog and applies the naming rules. DoModal loads the template, OnInitDialog
 * fills the edit and wires the buttons, and OnOK passes the typed text to CheckWorkspaceName. A
 * refusal shows its message and keeps the dialog open, so m_name changes only once a name has
 * passed.
 */
#include "ui/workspaces/CAddProfileDlg.h"

#include "ui/dialogs/DialogServices.h"

#include "core/ui/DialogTemplates.h"
#include "platform/base/Text.h"
#include "platform/lang/LanguageBundle.h"
#include "platform/window/PromptService.h"

#include <QAbstractButton>
#include <QDialog>
#include <QLineEdit>

using orquil::dialogs::FromQString;
using orquil::dialogs::ToQString;
using orquil::ui::FindDialogControl;

namespace {

bool IsWorkspaceBlank(char16_t c)
{
    return c == u' ' || c == u'\t' || c == u'\r' || c == u'\n' || c == u'\v' || c == u'\f';
}

std::u16string_view TrimWorkspaceName(std::u16string_view name)
{
    // Both loops test for empty first, because front and back need at least one character; a name
    // of blanks alone ends up empty.
    while (!name.empty() && IsWorkspaceBlank(name.front()))
        name.remove_prefix(1);
    while (!name.empty() && IsWorkspaceBlank(name.back()))
        name.remove_suffix(1);
    return name;
}

bool IsValidWorkspaceName(std::u16string_view name)
{
    const std::u16string_view trimmed = TrimWorkspaceName(name);
    // The forbidden characters are looked for in the whole name, the remaining tests look at the
    // trimmed one.
    if (trimmed.empty() || name.find_first_of(u"\\/:*?\"<>|") != std::u16string_view::npos)
        return false;
    if (trimmed == u"." || trimmed == u"..")
        return false;
    // rfind gives the position of the last dot: ".abc" gives 0 and is refused, "a.b" gives 1 and
    // passes, a name without a dot gives npos and passes. For ".." it gives 1, hence the separate
    // test above.
    return trimmed.rfind(u'.') != 0;
}

} // namespace

UINT CheckWorkspaceName(std::u16string_view name, const std::vector<std::u16string>& namesToAvoid,
                        std::u16string_view reservedName, std::u16string_view defaultInternalName)
{
    // The order decides the message: three blanks are not empty here, match no listed name and are
    // refused as invalid further down.
    if (name.empty())
        return kWorkspaceNameEmptyText;
    using orquil::text::EqualsNoCase;
    for (const std::u16string& avoid : namesToAvoid) {
        if (EqualsNoCase(name, avoid))
            return kWorkspaceNameTakenText;
    }
    if (EqualsNoCase(name, reservedName) || EqualsNoCase(name, defaultInternalName))
        return kWorkspaceNameTakenText;
    if (!IsValidWorkspaceName(name))
        return kWorkspaceNameInvalidText;
    return 0;
}

INT_PTR CAddProfileDlg::DoModal()
{
    std::unique_ptr<QDialog> dialog = orquil::ui::LoadDialogTemplateWithShellFont(nullptr, kTemplateId, m_owner);
    if (!dialog)
        return -1;
    OnInitDialog(dialog.get());
    return orquil::dialogs::RunModal(dialog.get());
}

void CAddProfileDlg::OnInitDialog(QDialog* dialog)
{
    if (auto* edit = qobject_cast<QLineEdit*>(FindDialogControl(dialog, kNameEditId))) {
        // The limit also applies to setText, so a longer preset name would appear cut to 32
        // characters.
        edit->setMaxLength(kLongestName);
        edit->setText(ToQString(m_name));
        edit->selectAll();
        edit->setFocus();
    }
    if (auto* ok = qobject_cast<QAbstractButton*>(FindDialogControl(dialog, IDOK)))
        QObject::connect(ok, &QAbstractButton::clicked, dialog, [this, dialog] { OnOK(dialog); });
    if (auto* cancel = qobject_cast<QAbstractButton*>(FindDialogControl(dialog, IDCANCEL)))
        QObject::connect(cancel, &QAbstractButton::clicked, dialog, [dialog] { dialog->done(IDCANCEL); });
}

void CAddProfileDlg::OnOK(QDialog* dialog)
{
    const auto* edit = qobject_cast<QLineEdit*>(FindDialogControl(dialog, kNameEditId));
    // Without the edit control the name counts as empty and is refused.
    const std::u16string name = edit ? FromQString(edit->text()) : std::u16string();
    const UINT refusal = CheckWorkspaceName(name, m_namesToAvoid, orquil::lang::LoadString(kLiveWorkspaceNameText),
                                            orquil::lang::LoadString(kDefaultWorkspaceInternalNameText));
    if (refusal != 0) {
        const std::u16string text = orquil::lang::LoadString(refusal);
        if (refusal == kWorkspaceNameEmptyText) {
            MessageBoxW(nullptr, text.c_str(), nullptr, MB_OK);
        } else {
            const std::u16string caption = orquil::lang::LoadString(kWorkspaceCaptionText);
            MessageBoxW(nullptr, text.c_str(), caption.c_str(), MB_OK | MB_ICONWARNING);
        }
        return;
    }
    m_name = name;
    dialog->done(IDOK);
}
