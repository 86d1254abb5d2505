#pragma once
// What the Manage frame's deferred start-up and its options dialog ask of the application: the
// user's first run, the plug-in host, how many frames show, the backup-running flag, the start-up
// panel, the application-wide options and the family's viewer. The application installs its own
// while it runs; without one the frame does without (no first run, one frame).

#include "platform/base/WinTypes.h"

#include <string>
#include <utility>
#include <vector>

class CBrowser;

class IBrowserStartupHost {
public:
    static IBrowserStartupHost* Get();
    static void Set(IBrowserStartupHost* host);

    /// The application's first-run test: true once per user, then "UserRun" is "1".
    virtual bool IsFirstRun() = 0;
    /// Disables each superseded plug-in whose superseding plug-in is loaded, then refreshes the
    /// plug-in lists of every kind.
    virtual void DisableSupersededPlugIns(const std::vector<std::pair<std::u16string, std::u16string>>& pairs) = 0;
    /// Visible browser and viewer frames.
    virtual int CountVisibleFrames() = 0;
    /// The application-wide flag that a catalogue backup runs.
    virtual void SetBackupRunning(bool running) = 0;
    /// Opens the start-up panel over the frame when its feature and "ShowStartupWizard" allow it;
    /// true when it opened.
    virtual bool OpenStartupPanel(CBrowser* frame, bool olderCatalog) = 0;
    /// Re-applies "ShowTrayIcon" and "UseExceptionFilter", then sends WM_SYSCOLORCHANGE to every
    /// frame.
    virtual void ReapplyApplicationOptions() = 0;
    /// The family's viewer, when it exists, re-applies its options and is refreshed.
    virtual void RefreshViewerOptions(CBrowser* frame) = 0;
    /// The Manage frame the family's viewer belongs to; null without a viewer.
    virtual CBrowser* GetViewerBrowser(CBrowser* frame) = 0;

protected:
    ~IBrowserStartupHost() = default;
};
