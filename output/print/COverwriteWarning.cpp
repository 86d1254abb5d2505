/*
 * Shows a four-button warning and turns the clicked button into an answer code for the caller.
 */
#include "output/print/COverwriteWarning.h"
#include "output/print/ContactSheetFiles.h"
#include "output/print/PrintStrings.h"
#include "platform/window/PromptService.h"

#include <QMessageBox>
#include <QPushButton>
#include <QWidget>

namespace orquil::print {

int COverwriteWarning::Ask(const QString& message)
{
    QMessageBox box(QMessageBox::Warning, m_owner ? m_owner->windowTitle() : QString(), message,
                    QMessageBox::NoButton, m_owner);
    box.setObjectName(QStringLiteral("OverwriteWarning"));
    QPushButton* yes = box.addButton(PrintText(IDS_PRINT_YES, "&Yes"), QMessageBox::YesRole);
    QPushButton* all = box.addButton(PrintText(IDS_PRINT_YES_TO_ALL, "Yes to &All"), QMessageBox::YesRole);
    QPushButton* no = box.addButton(PrintText(IDS_PRINT_NO, "&No"), QMessageBox::NoRole);
    QPushButton* cancel = box.addButton(PrintText(IDS_PRINT_CANCEL, "Cancel"), QMessageBox::RejectRole);
    // Enter answers No, so a stray key press does not overwrite a file.
    box.setDefaultButton(no);
    box.setEscapeButton(cancel);
    box.exec();
    // Buttons are compared by pointer because Yes and Yes to All share the same role.
    if (box.clickedButton() == yes)
        return IDYES;
    if (box.clickedButton() == all)
        return kAnswerYesToAll;
    if (box.clickedButton() == no)
        return IDNO;
    // Reached for Cancel, and for Escape and the close box through the escape button.
    return IDCANCEL;
}

} // namespace orquil::print
