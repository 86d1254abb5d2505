/*
 * Builds and runs the dialog shown when a plug-in has failed, and wires its OK button to disable
 * and unload that plug-in. InstallPlugInErrorDialog hands the manager a reporter that calls
 * ShowPlugInErrorDialog, which moves to the user-interface thread if needed and runs the dialog
 * from CreatePlugInErrorDialog modally. Each control is looked up by id and skipped when it is
 * absent or of another type.
 */
#include "ui/plugins/PlugInErrorDialog.h"

#include "core/DebugPrint.h"
#include "core/ui/DialogTemplates.h"
#include "core/ui/WindowControlFunctions.h"
#include "plugins/PlugInManager.h"
#include "ui/plugins/PlugInListBuilders.h"

#include "platform/base/Text.h"
#include "platform/window/PromptService.h"

#include <QApplication>
#include <QCheckBox>
#include <QDialog>
#include <QLabel>
#include <QPushButton>
#include <QThread>

namespace {

QWidget* ErrorControl(QDialog* dialog, int id)
{
    return orquil::ui::FindDialogControl(dialog, id);
}

} // namespace

// Returns the dialog without showing it, or null when the template can't be loaded. The button
// handler keeps a pointer to the plug-in, so the plug-in must outlive the dialog.
std::unique_ptr<QDialog> CreatePlugInErrorDialog(HINSTANCE resourceModule, PlugIn& plugIn, QWidget* owner)
{
    std::unique_ptr<QDialog> dialog =
        orquil::ui::LoadDialogTemplateWithShellFont(resourceModule, IDD_PLUGIN_ERROR, owner);
    if (!dialog)
        return nullptr;
    if (owner)
        CenterWindowOnParent(dialog.get(), owner);
    if (auto* path = qobject_cast<QLabel*>(ErrorControl(dialog.get(), IDC_PLUGIN_ERROR_PATH))) {
        const QString full = QString::fromStdU16String(plugIn.GetPath());
        // A long path loses its middle, as a path-ellipsis control shows it.
        const int room = std::max(path->width(), 360);
        path->setText(path->fontMetrics().elidedText(full, Qt::ElideMiddle, room));
        path->setToolTip(full);
    }
    if (auto* text = qobject_cast<QLabel*>(ErrorControl(dialog.get(), IDC_PLUGIN_ERROR_TEXT))) {
        std::u16string filled;
        // The label's own text is the format, and the product title fills it in. If formatting
        // fails, the label keeps the text it had.
        const std::u16string format = text->text().toStdU16String();
        const std::u16string title = plugIn.GetManager() ? plugIn.GetManager()->GetProductTitle() : std::u16string();
        if (orquil::core::FormatWide(filled, format.c_str(), title.c_str()))
            text->setText(QString::fromStdU16String(filled));
    }
    if (auto* icon = qobject_cast<QLabel*>(ErrorControl(dialog.get(), IDC_PLUGIN_ERROR_ICON))) {
        const QIcon plugInIcon = GetPlugInIcon(plugIn, true);
        if (!plugInIcon.isNull())
            icon->setPixmap(plugInIcon.pixmap(32, 32));
    }

    QDialog* raw = dialog.get();
    PlugIn* failed = &plugIn;
    // The cache is saved last, when the plug-in is already disabled and unloaded. Without the tick
    // both still happen, but nothing is saved here.
    const auto accept = [raw, failed] {
        failed->SetEnabled(false);
        failed->Unload();
        auto* remember = qobject_cast<QCheckBox*>(ErrorControl(raw, IDC_PLUGIN_ERROR_REMEMBER));
        if (remember && remember->isChecked() && failed->GetManager())
            failed->GetManager()->SaveInfoCache(PLUGIN_KIND_ALL);
        raw->done(IDOK);
    };
    if (auto* ok = qobject_cast<QPushButton*>(ErrorControl(raw, IDOK)))
        QObject::connect(ok, &QPushButton::clicked, raw, accept);
    // Cancel leaves the plug-in as it is and gives 0, the same result as when no dialog could be
    // made.
    if (auto* cancel = qobject_cast<QPushButton*>(ErrorControl(raw, IDCANCEL)))
        QObject::connect(cancel, &QPushButton::clicked, raw, [raw] { raw->done(0); });
    return dialog;
}

INT_PTR ShowPlugInErrorDialog(HINSTANCE resourceModule, PlugIn& plugIn)
{
    auto* app = qobject_cast<QApplication*>(QCoreApplication::instance());
    if (!app)
        return 0;
    const auto show = [&]() -> INT_PTR {
        std::unique_ptr<QDialog> dialog = CreatePlugInErrorDialog(resourceModule, plugIn);
        return dialog ? dialog->exec() : 0;
    };
    // A blocking queued call to the caller's own thread would deadlock, so that case runs the
    // dialog directly.
    if (QThread::currentThread() == app->thread())
        return show();
    // Widgets live on the user-interface thread: ask there and wait for the answer.
    INT_PTR result = 0;
    // The caller waits until the lambda has finished, which keeps the captured references to its
    // local variables valid.
    QMetaObject::invokeMethod(
        app, [&] { result = show(); }, Qt::BlockingQueuedConnection);
    return result;
}

void InstallPlugInErrorDialog(PlugInManager& manager, HINSTANCE resourceModule)
{
    // The dialog's result is dropped; the OK handler has already acted on the plug-in.
    manager.SetFaultReporter([resourceModule](PlugIn& plugIn) { ShowPlugInErrorDialog(resourceModule, plugIn); });
}
