#pragma once
// The hidden main window "Orquil-Tray": the notification-area icon and its menu, the requests a
// second instance forwards, a private wait, and once per run the check of the viewer's file
// associations on a worker thread. Its destruction ends the program.

#include "core/FileAssociationCheck.h"

#include "platform/base/WinTypes.h"
#include "platform/window/CWindowBase.h"

#include <QWidget>

#include <atomic>
#include <memory>
#include <thread>

class ITrayHost;
class ITrayIcon;
class QMenu;

inline constexpr WPARAM kTrayIconId = 1001;
inline constexpr UINT WM_TRAY_NOTIFY = 0x0400 + 505;     // WM_USER+505
inline constexpr UINT WM_TRAY_WAIT_HANDLE = 0x0400 + 777; // WM_USER+777
inline constexpr UINT_PTR kTrayHostPollTimer = 42;

inline constexpr UINT ID_TRAY_SCREENCAPTURE = 2109;
inline constexpr UINT ID_TRAY_EXIT = 2110;
inline constexpr UINT ID_TRAY_BROWSE = 2111;
inline constexpr UINT ID_TRAY_NEWVIEWER = 2112;
inline constexpr UINT ID_TRAY_ABOUT = 2113;

/// The screen-capture feature of the command-feature table.
inline constexpr int kFeatureScreenCapture = 13;

class CTrayWnd : public QWidget, public CWindowBase {
public:
    static constexpr const char16_t* kWindowName = u"Orquil-Tray";

    /// Neither is owned; the icon defaults to the system's.
    explicit CTrayWnd(ITrayHost& host, std::unique_ptr<ITrayIcon> icon = nullptr);
    ~CTrayWnd() override;

    /// Creates the hidden window; false when it has a handle already.
    bool CreateHidden();
    BOOL AddTrayIcon();
    BOOL RemoveTrayIcon();
    /// Destroys the window and waits for a running association check (exit); safe to call twice.
    void Shutdown();
    bool IsAssociationCheckRunning() const { return m_associationThread.joinable(); }

    LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override;

    /// The registered "TaskbarCreated" number; 0 before creation.
    UINT GetTaskbarCreatedMessage() const { return m_taskbarCreated; }

private:
    LRESULT OnCreate();
    void OnDestroy();
    LRESULT OnTrayNotify(WPARAM wParam, LPARAM lParam);
    void ShowTrayMenu();
    void OnCommand(UINT command);
    void OnNewViewer();
    void OnScreenCapture();
    void OnActivateApp(bool active);
    LRESULT OnWaitHandle(LPARAM lParam);
    void OnHostPoll();
    void StartAssociationCheck();
    /// Runs the events until no modal window waits for the user, or a close came.
    void WaitForModalWindows();
    int AskAboutAssociations();
    void OnClose();

    ITrayHost& m_host;
    std::unique_ptr<ITrayIcon> m_icon;
    UINT m_taskbarCreated = 0;
    bool m_hostAvailable = false;
    // The association question is showing or waiting to; a close came meanwhile.
    bool m_asking = false;
    bool m_closeDeferred = false;
    std::thread m_associationThread;
    std::shared_ptr<std::atomic<bool>> m_stopCheck = std::make_shared<std::atomic<bool>>(false);
};
