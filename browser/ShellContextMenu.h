#pragma once
// The desktop's menu for files: "Open" and the applications the MIME database lists for the
// files' type. Applications are desktop entries started with posix_spawn and an argument
// vector, never through a shell.

#include "platform/base/WinTypes.h"

#include <QPoint>

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

class QAction;
class QMenu;

struct DesktopApplication {
    std::string id;     // "name.desktop"
    std::u16string name;
    std::string exec;   // the Exec= value, unexpanded
};

/// The command lines an Exec= value gives for the files: one for %F/%U (or no file code), one
/// per file for %f/%u. Nothing when the value is malformed (an open quote, an unknown field
/// code, a reserved character outside quotes, no program).
std::optional<std::vector<std::vector<std::string>>> ExpandDesktopExec(std::string_view exec,
                                                                       const std::vector<std::string>& files,
                                                                       std::string_view appName = {});

/// The applications for a MIME type, defaults first, each once; removed associations, hidden
/// entries, entries that are not applications and entries whose Exec= is malformed are left out.
std::vector<DesktopApplication> ApplicationsForMimeType(const std::string& mimeType);
/// The applications that handle every one of the files.
std::vector<DesktopApplication> ApplicationsForFiles(const std::vector<std::u16string>& paths);

/// Starts the application on the files; false when nothing could be started.
bool LaunchDesktopApplication(const DesktopApplication& app, const std::vector<std::u16string>& paths);

/// The menu: "Open" (the first application, else the desktop's opener), a separator and one item
/// per application. Each action's data is its index in apps, -1 for "Open".
std::unique_ptr<QMenu> BuildShellContextMenu(const std::vector<DesktopApplication>& apps);

/// Shows the menu for the paths at the screen point and starts what is chosen.
void ShowShellContextMenu(HWND owner, const std::vector<std::u16string>& paths, int x, int y);

/// Runs a menu at a screen point and answers the chosen action (null for none). Tests replace it;
/// an empty function restores QMenu::exec.
using ContextMenuRunner = std::function<QAction*(QMenu& menu, QPoint screenPoint)>;
void SetContextMenuRunner(ContextMenuRunner runner);
QAction* RunContextMenu(QMenu& menu, QPoint screenPoint);

/// Replaces what ShowShellContextMenu does (tests); an empty function restores it.
using ShellContextMenuHook = std::function<void(HWND owner, const std::vector<std::u16string>& paths, int x, int y)>;
void SetShellContextMenuHook(ShellContextMenuHook hook);
