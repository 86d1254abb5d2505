#include "ui/plugins/PlugInLoadingWindow.h"

#include "core/DebugPrint.h"
#include "core/ui/DialogTemplates.h"
#include "plugins/PlugInManager.h"

#include <QApplication>
#include <QDialog>
#include <QLabel>
#include <QPointer>
#include <QThread>

namespace {

QPointer<QDialog> g_loadingWindow;

bool OnUserInterfaceThread()
{
    auto* app = qobject_cast<QApplication*>(QCoreApplication::instance());
    return app && QThread::currentThread() == app->thread();
}

void Show(HINSTANCE resourceModule, const PlugInManager& manager, const PlugIn& plugIn)
{
    // A scan away from the user-interface thread shows nothing.
    if (!OnUserInterfaceThread())
        return;
    if (!g_loadingWindow) {
        std::unique_ptr<QDialog> window =
            orquil::ui::LoadDialogTemplateWithShellFont(resourceModule, IDD_PLUGIN_LOADING, nullptr);
        if (!window)
            return;
        if (auto* text = qobject_cast<QLabel*>(orquil::ui::FindDialogControl(window.get(), IDC_PLUGIN_LOADING_TEXT))) {
            std::u16string filled;
            const std::u16string format = text->text().left(256).toStdU16String();
            if (orquil::core::FormatWide(filled, format.c_str(), manager.GetProductTitle().c_str()))
                text->setText(QString::fromStdU16String(filled).left(256));
        }
        window->setModal(false);
        g_loadingWindow = window.release();
        g_loadingWindow->show();
    }
    if (auto* path = qobject_cast<QLabel*>(orquil::ui::FindDialogControl(g_loadingWindow, IDC_PLUGIN_LOADING_PATH))) {
        const QString full = QString::fromStdU16String(plugIn.GetPath());
        path->setText(path->fontMetrics().elidedText(full, Qt::ElideMiddle, std::max(path->width(), 300)));
    }
    QCoreApplication::processEvents(QEventLoop::ExcludeUserInputEvents);
}

void Destroy()
{
    if (g_loadingWindow && OnUserInterfaceThread())
        delete g_loadingWindow.data();
}

} // namespace

void InstallPlugInLoadingWindow(PlugInManager& manager, HINSTANCE resourceModule)
{
    PlugInManager* target = &manager;
    manager.SetLoadingWindowHooks(
        {[resourceModule, target](HWND, const PlugIn& plugIn) { Show(resourceModule, *target, plugIn); },
         [] { Destroy(); }});
}

QDialog* PlugInLoadingWindow()
{
    return g_loadingWindow.data();
}
