#pragma once
// Where the Manage frames learn their plug-ins: the command extensions (one command each, numbered
// as the frame's command ranges serve them) and the pane extensions of the plug-in manager.

#include "manage/CBrowser.h"

#include <functional>
#include <string>
#include <vector>

class PlugInManager;

namespace orquil::app {

/// A usable command-extension plug-in as the frame needs it.
struct CommandExtensionSource {
    std::u16string path;
    /// The plug-in's own name, the text of its buttons and items.
    std::u16string name;
    int commandCount = 0;
};

/// A usable pane-extension plug-in.
struct PaneExtensionSource {
    std::u16string fileName;
    std::u16string paneName;
};

/// The first and last command of ordinary command extensions, and of pane extensions.
inline constexpr int kFirstExtensionCommand = 2548;
inline constexpr int kLastExtensionCommand = 2600;
inline constexpr int kFirstPaneExtensionCommand = 2601;
inline constexpr int kLastPaneExtensionCommand = 2620;

/// One record per command, in plug-in order: a known plug-in's command gets its fixed command (left
/// out while its feature is off), any other the first extension command plus the records so far;
/// records past the range are left out. One pane per pane extension, numbered from 2601.
BrowserPlugIns BuildBrowserPlugIns(const std::vector<CommandExtensionSource>& commands,
                                   const std::vector<PaneExtensionSource>& panes,
                                   const std::function<bool(int feature)>& featureEnabled);

/// The same over the manager's usable plug-ins and the application's feature table.
BrowserPlugIns CollectBrowserPlugIns(const PlugInManager& manager);

/// Makes the Manage frames take their plug-ins from the process's plug-in manager (or from none).
void InstallBrowserPlugInSource(bool install);

} // namespace orquil::app
