/*
 * Asks the user for an archive password in a modal dialog, from whichever thread needs it.
 * AskPassword builds a new dialog for each question and runs it on the application's thread; a
 * caller on another thread blocks until the answer is there.
 */
#include "filemodel/ui/CArcPasswordDlg.h"

#include "core/ui/DialogTemplates.h"
#include "platform/window/PromptService.h"

#include <QApplication>
#include <QDialog>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QThread>

std::unique_ptr<QDialog> CreateArcPasswordDialog(HINSTANCE resources, const std::u16string& name, QWidget* owner)
{
    std::unique_ptr<QDialog> dialog =
        orquil::ui::LoadDialogTemplateWithShellFont(resources, IDD_ARCHIVE_PASSWORD, owner);
    if (!dialog)
        return nullptr;
    if (auto* label = qobject_cast<QLabel*>(orquil::ui::FindDialogControl(dialog.get(), IDC_ARCHIVE_PASSWORD_NAME)))
        label->setText(QString::fromStdU16String(name));
    // The handlers capture the plain pointer, which stays valid when the unique_ptr is handed to
    // the caller. The dialog is also their context object, so the connections end with it.
    QDialog* raw = dialog.get();
    if (auto* ok = qobject_cast<QPushButton*>(orquil::ui::FindDialogControl(raw, IDOK)))
        QObject::connect(ok, &QPushButton::clicked, raw, [raw] { raw->done(IDOK); });
    if (auto* cancel = qobject_cast<QPushButton*>(orquil::ui::FindDialogControl(raw, IDCANCEL)))
        QObject::connect(cancel, &QPushButton::clicked, raw, [raw] { raw->done(IDCANCEL); });
    return dialog;
}

bool CArcPasswordDlg::AskPassword(const std::u16string& name, std::string& password)
{
    auto* app = qobject_cast<QApplication*>(QCoreApplication::instance());
    if (app == nullptr)
        return false;
    const auto ask = [&]() -> bool {
        std::unique_ptr<QDialog> dialog = CreateArcPasswordDialog(m_resources, name, QApplication::activeWindow());
        if (!dialog)
            return false;
        auto* field = qobject_cast<QLineEdit*>(orquil::ui::FindDialogControl(dialog.get(), IDC_ARCHIVE_PASSWORD));
        if (field == nullptr)
            return false;
        // The buttons pass their own IDs to done. Closing the dialog in another way gives a result
        // other than IDOK and counts as a cancel, which leaves password untouched.
        const bool accepted = dialog->exec() == IDOK;
        if (accepted)
            password = field->text().toStdString();
        field->clear();
        return accepted;
    };
    // The direct call is required here: a blocking queued call to the thread one is already on
    // would deadlock.
    if (QThread::currentThread() == app->thread())
        return ask();
    // Widgets live on the user-interface thread: ask there and wait for the answer.
    bool answered = false;
    // Capturing locals by reference works only because this call does not return before the lambda
    // has run.
    QMetaObject::invokeMethod(
        app, [&] { answered = ask(); }, Qt::BlockingQueuedConnection);
    return answered;
}
