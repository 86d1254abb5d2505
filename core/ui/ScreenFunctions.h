#pragma once
// Displays from the screens the window system reports, and the folder picker.

#include "core/DisplayDevices.h"
#include "platform/base/CString.h"
#include "platform/base/WinTypes.h"

class QScreen;
class QWidget;

/// The display device name of a screen: its own name; screens that have none are called DISPLAY1,
/// DISPLAY2, ... by position.
std::u16string ScreenName(const QScreen* screen);

/// Display devices from QGuiApplication's screens: one per screen, named by the screen, the
/// primary flagged; every screen is attached to the desktop.
class CScreenDisplayProvider : public IDisplayDeviceProvider {
public:
    std::vector<DisplayDevice> EnumDisplayDevices() override;
    /// The screen sharing most area with the window (the HWND's widget), else the primary.
    std::u16string GetMonitorDeviceName(HWND window) override;
};

/// Installs CScreenDisplayProvider for the process (the user interface does so at start-up).
void InstallScreenDisplayProvider();

/// Where the folder picker opens for a remembered path: the path made absolute, cut back one
/// folder at a time until what remains exists; empty when nothing of it exists.
CString BrowseStartFolder(const CString& path);

/// Shows the folder picker starting at the path in the buffer (MAX_PATH characters); on a choice
/// writes the folder into the buffer and answers 1, on cancel leaves it and answers 0.
int BrowseForFolder(QWidget* owner, LPWSTR path, const CString& title, BOOL newFolderButton);
