#pragma once
// What the tray window asks of the application object and of the notification area. The
// application implements the host; the icon is a QSystemTrayIcon in the program and a fake in
// tests.

#include "core/LockedSharedRef.h"
#include "options/GlobalOptions.h"

#include "platform/base/WinTypes.h"

#include <QIcon>
#include <QPoint>
#include <QString>

#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

class QMenu;
class QWidget;

class ITrayHost {
public:
    virtual ~ITrayHost() = default;

    /// The shared global option group; read and written only under its lock.
    virtual LockedSharedRef<CGlobalOptions> GetGlobalOptions() = 0;
    /// Every visible browser and then viewer frame: restored, foreground, raised.
    virtual void BringFramesToFront() = 0;
    /// WM_CLOSE to every frame; false when a browser frame stayed.
    virtual bool CloseAllFrames() = 0;
    /// A Manage frame in a new window family, without a start entry; null on failure.
    virtual QWidget* NewBrowserFrame() = 0;
    /// A viewer frame in a new window family; null on failure.
    virtual QWidget* NewViewerFrame() = 0;
    /// The viewer's caption from its current file and the product name.
    virtual void UpdateViewerTitle(QWidget* viewer) = 0;
    virtual void OpenAboutBox(HWND owner) = 0;
    /// Browser, then viewer, then online frames.
    virtual std::vector<QWidget*> CollectFrames() = 0;
    /// The visible, not minimised viewer and then browser frames.
    virtual std::vector<QWidget*> CollectVisibleFrames() = 0;
    virtual void RunForwardedRequest(std::u16string_view text) = 0;
    /// The folder of the main program, where the stand-alone viewer lies too.
    virtual std::filesystem::path GetProgramFolder() = 0;
    /// The image MIME types the decoders open.
    virtual std::vector<std::string> GetImageMimeTypes() = 0;
    /// Whether the stand-alone viewer is installed: image types are never handed to a program that
    /// is not there.
    virtual bool HasViewerProgram(const std::filesystem::path& viewer) { return std::filesystem::is_regular_file(viewer); }
};

/// The notification-area icon. Activations arrive as the mouse messages of the tray call-back
/// (WM_LBUTTONDOWN, WM_LBUTTONDBLCLK, WM_RBUTTONDOWN).
class ITrayIcon {
public:
    virtual ~ITrayIcon() = default;
    /// Whether a notification area exists now.
    virtual bool IsHostAvailable() = 0;
    virtual bool Show(const QIcon& icon, const QString& tip) = 0;
    virtual bool Hide() = 0;
    virtual void SetActivationHandler(std::function<void(UINT mouseMessage)> handler) = 0;
    /// Runs the menu at the point; the chosen command, or 0.
    virtual UINT TrackMenu(QMenu& menu, QPoint point) = 0;
};

/// The icon over QSystemTrayIcon.
std::unique_ptr<ITrayIcon> CreateSystemTrayIcon();
