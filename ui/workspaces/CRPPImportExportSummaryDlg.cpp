/*
 * Fills a freshly loaded template with the caption and summary given to the constructor, then runs
 * it modally and passes the result on.
 */
#include "ui/workspaces/CRPPImportExportSummaryDlg.h"

#include "ui/dialogs/DialogServices.h"

#include "core/ui/DialogTemplates.h"

#include <QDialog>

INT_PTR CRPPImportExportSummaryDlg::DoModal()
{
    std::unique_ptr<QDialog> dialog = orquil::ui::LoadDialogTemplateWithShellFont(nullptr, kTemplateId, m_owner);
    if (!dialog)
        return -1;
    // Buttons and texts are set before RunModal, which returns only when the dialog has ended.
    orquil::dialogs::ConnectCommandButtons(dialog.get());
    dialog->setWindowTitle(orquil::dialogs::ToQString(m_caption));
    orquil::dialogs::SetControlText(orquil::ui::FindDialogControl(dialog.get(), kSummaryId),
                                    orquil::dialogs::ToQString(m_summary));
    return orquil::dialogs::RunModal(dialog.get());
}
