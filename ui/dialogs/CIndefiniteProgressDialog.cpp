#include "ui/dialogs/CIndefiniteProgressDialog.h"

#include "ui/dialogs/DialogServices.h"
#include "ui/taskpane/CEZSnakeCtrl.h"

#include "core/ui/DialogTemplates.h"
#include "platform/window/PromptService.h"

#include <QBoxLayout>
#include <QDialog>
#include <QTimer>

using orquil::ui::FindDialogControl;

CIndefiniteProgressDialog::CIndefiniteProgressDialog(std::u16string title, std::u16string message, QWidget* parent,
                                                     BOOL hideCancel)
    : m_title(std::move(title)), m_message(std::move(message)), m_parent(parent), m_hideCancel(hideCancel),
      m_token(new CThreadStore::CQuitThread)
{
}

CIndefiniteProgressDialog::~CIndefiniteProgressDialog() = default;

INT_PTR CIndefiniteProgressDialog::DoModal()
{
    std::unique_ptr<QDialog> dialog = orquil::ui::LoadDialogTemplateWithShellFont(nullptr, kTemplateId, m_parent);
    if (!dialog)
        return -1;
    m_endedByToken = false;
    OnInitDialog(dialog.get());
    QTimer timer;
    QObject::connect(&timer, &QTimer::timeout, dialog.get(), [this, d = dialog.get()] { OnTimer(d); });
    timer.start(kTimerMs);
    dialog->exec();
    // However it closed, a worker still running is told to stop.
    timer.stop();
    m_token->SetQuit(1);
    m_snake = nullptr;
    return m_endedByToken ? 0 : IDCANCEL;
}

void CIndefiniteProgressDialog::OnInitDialog(QDialog* dialog)
{
    orquil::dialogs::ConnectCommandButtons(dialog);
    orquil::dialogs::SetControlText(FindDialogControl(dialog, kMessageId), orquil::dialogs::ToQString(m_message));
    dialog->setWindowTitle(orquil::dialogs::ToQString(m_title));
    if (m_hideCancel) {
        if (QWidget* cancel = FindDialogControl(dialog, IDCANCEL))
            cancel->hide();
    }
    // The template keeps a placeholder where the snake goes.
    QWidget* placeholder = FindDialogControl(dialog, kSnakeId);
    m_snake = new CEZSnakeCtrl(placeholder ? placeholder->parentWidget() : dialog);
    m_snake->setProperty(orquil::ui::kControlIdProperty, kSnakeId);
    if (placeholder) {
        QLayout* layout = placeholder->parentWidget() ? placeholder->parentWidget()->layout() : nullptr;
        if (!orquil::ui::ReplaceInLayout(layout, placeholder, m_snake))
            m_snake->setGeometry(placeholder->geometry());
        delete placeholder;
    }
    m_snake->SetBkColor(RGB(192, 192, 192));
    m_snake->SetGradientColors(RGB(0, 0, 0), RGB(10, 10, 10));
    m_snake->SetSnakeSize(40);
    m_snake->SetMax(150);
    m_snake->SetStep(1);
    m_snake->update();
}

void CIndefiniteProgressDialog::OnTimer(QDialog* dialog)
{
    if (m_token->IsQuitRequested()) {
        m_endedByToken = true;
        dialog->done(0);
        return;
    }
    if (m_snake)
        m_snake->StepIt();
}
