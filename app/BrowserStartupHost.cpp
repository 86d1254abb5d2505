/*
 * Lets the Manage frame's code reach the running application through the IBrowserStartupHost
 * interface. Install creates an adapter over the application, keeps it in a static slot and
 * registers its raw pointer; Remove undoes this. The adapter holds only a reference, so the
 * application must outlive it. The backup flag is kept apart from the adapter, so it can be read
 * whether or not one is installed.
 */
#include "app/BrowserStartupHost.h"

#include "app/COrquilApp.h"
#include "app/CrashFilter.h"
#include "manage/IBrowserStartupHost.h"
#include "platform/lang/LanguageBundle.h"
#include "plugins/PlugInManager.h"

#include <QWidget>

#include <atomic>
#include <memory>

namespace orquil::app {
namespace {

/// "The program has met a problem and must close."
constexpr UINT kCrashMessageString = 659;

// Atomic, so a thread other than the one that sets it can read it without a lock.
std::atomic<bool> g_backupRunning{false};

class CApplicationStartupHost final : public IBrowserStartupHost {
public:
    explicit CApplicationStartupHost(COrquilApp& application) : m_application(application) {}

    bool IsFirstRun() override { return m_application.IsFirstRun(); }

    void DisableSupersededPlugIns(const std::vector<std::pair<std::u16string, std::u16string>>& pairs) override
    {
        // Disabling saves every kind's information cache, which the lists are read from.
        m_application.GetPlugInManager().DisableSupersededPlugIns(pairs);
    }

    int CountVisibleFrames() override { return m_application.CountVisibleFrames(); }

    void SetBackupRunning(bool running) override { g_backupRunning = running; }

    bool OpenStartupPanel(CBrowser* frame, bool olderCatalog) override
    {
        return m_application.OfferStartupPanel(frame, olderCatalog);
    }

    void ReapplyApplicationOptions() override
    {
        m_application.UpdateTrayIcon();
        // Read once, so the crash filter and the plug-in manager are switched by the same value
        // and cannot disagree.
        const bool filter = m_application.GetUseExceptionFilter() != 0;
        InstallCrashExceptionFilter(filter, orquil::lang::LoadString(kCrashMessageString));
        m_application.GetPlugInManager().SetHandleExceptions(filter ? 1 : 0);
        m_application.BroadcastSysColorChange();
    }

    void RefreshViewerOptions(CBrowser* frame) override
    {
        // The viewer reads its options as it draws: a repaint shows the new ones.
        if (Viewer* viewer = m_application.GetViewerOfBrowser(frame))
            viewer->update();
    }

    // Goes from the frame to its viewer and back to the browser of that viewer; null when the
    // frame has no viewer.
    CBrowser* GetViewerBrowser(CBrowser* frame) override
    {
        Viewer* viewer = m_application.GetViewerOfBrowser(frame);
        return viewer ? m_application.GetBrowserOfViewer(viewer) : nullptr;
    }

private:
    COrquilApp& m_application;
};

std::unique_ptr<CApplicationStartupHost>& HostSlot()
{
    static std::unique_ptr<CApplicationStartupHost> host;
    return host;
}

} // namespace

void InstallBrowserStartupHost(COrquilApp& application)
{
    HostSlot() = std::make_unique<CApplicationStartupHost>(application);
    IBrowserStartupHost::Set(HostSlot().get());
}

void RemoveBrowserStartupHost(COrquilApp&)
{
    // Unregistered before it is destroyed, so the interface does not keep a dangling pointer. The
    // comparison leaves a host that someone else registered in place.
    if (IBrowserStartupHost::Get() == HostSlot().get())
        IBrowserStartupHost::Set(nullptr);
    HostSlot().reset();
}

bool IsBackupRunning()
{
    return g_backupRunning;
}

} // namespace orquil::app
