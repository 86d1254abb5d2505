/*
 * Runs the metadata dialog with the three public values as both input and output. MakeDialog sets
 * the boxes from them, and ReadBoxes writes the boxes back after OK. Set the values again before
 * another run: a kind left unchecked comes back as 0, which would disable its box next time.
 */
#include "ui/workspaces/CCopyMetadataDialog.h"

#include "ui/dialogs/DialogServices.h"

#include "core/ui/DialogTemplates.h"
#include "platform/window/PromptService.h"

#include <QAbstractButton>
#include <QCheckBox>
#include <QDialog>

using orquil::ui::FindDialogControl;

namespace {

QCheckBox* MetadataBox(const QDialog* dialog, int id)
{
    return qobject_cast<QCheckBox*>(FindDialogControl(dialog, id));
}

} // namespace

INT_PTR CCopyMetadataDialog::DoModal()
{
    std::unique_ptr<QDialog> dialog = MakeDialog();
    if (!dialog)
        return -1;
    const INT_PTR result = orquil::dialogs::RunModal(dialog.get());
    if (result == IDOK)
        ReadBoxes(*dialog);
    return result;
}

std::unique_ptr<QDialog> CCopyMetadataDialog::MakeDialog()
{
    std::unique_ptr<QDialog> dialog = orquil::ui::LoadDialogTemplateWithShellFont(nullptr, kTemplateId, m_parent);
    if (dialog)
        OnInitDialog(dialog.get());
    return dialog;
}

void CCopyMetadataDialog::ReadBoxes(const QDialog& dialog)
{
    // Both arrays must keep the same order, since one index pairs each value with its box. A box
    // the template lacks leaves its value unchanged.
    int* values[] = {&m_copyIptc, &m_copyCatalog, &m_copyExif};
    const int ids[] = {kIptcBoxId, kCatalogBoxId, kExifBoxId};
    for (int i = 0; i < 3; ++i) {
        if (const QCheckBox* box = MetadataBox(&dialog, ids[i]))
            *values[i] = box->isChecked() ? 1 : 0;
    }
}

void CCopyMetadataDialog::OnInitDialog(QDialog* dialog)
{
    orquil::dialogs::ConnectCommandButtons(dialog);
    const std::pair<int, int> boxes[] = {
        {kIptcBoxId, m_copyIptc}, {kCatalogBoxId, m_copyCatalog}, {kExifBoxId, m_copyExif}};
    for (const auto& [id, value] : boxes) {
        QCheckBox* box = MetadataBox(dialog, id);
        if (!box)
            continue;
        box->setChecked(value != 0);
        // The handler captures the dialog alone, so a dialog obtained from MakeDialog does not
        // need this object for its clicks.
        QObject::connect(box, &QAbstractButton::clicked, dialog, [dialog] { OnCheckChanged(dialog); });
    }
    // Only kinds the file has can be chosen; the catalogue information always can.
    if (QCheckBox* iptc = MetadataBox(dialog, kIptcBoxId))
        iptc->setEnabled(m_copyIptc != 0);
    if (QCheckBox* exif = MetadataBox(dialog, kExifBoxId))
        exif->setEnabled(m_copyExif != 0);
    // setChecked does not emit clicked, so the first state of OK is set here; with all three
    // values 0 it starts disabled.
    OnCheckChanged(dialog);
}

void CCopyMetadataDialog::OnCheckChanged(QDialog* dialog)
{
    bool any = false;
    for (int id : {kIptcBoxId, kCatalogBoxId, kExifBoxId}) {
        if (const QCheckBox* box = MetadataBox(dialog, id))
            any = any || box->isChecked();
    }
    if (QWidget* ok = FindDialogControl(dialog, IDOK))
        ok->setEnabled(any);
}
