/*
 * Turns plug-ins into the numbered commands and panes of the Manage frames. BuildBrowserPlugIns
 * numbers plain lists, whereas CollectBrowserPlugIns takes its commands from the plug-in manager
 * through CCmdExtInfoList. InstallBrowserPlugInSource hands the browser callbacks that do this
 * work when they are called.
 */
#include "app/frames/BrowserPlugInSource.h"

#include "shell/services/ShellConstants.h"
#include "manage/CCmdExtInfoList.h"
#include "core/CFeatureTable.h"
#include "core/FileAssociationCheck.h"
#include "plugins/CX_PlugIn.h"
#include "plugins/PlugInManager.h"

#include <QString>

#include <string>
#include <vector>

namespace orquil::app {

BrowserPlugIns BuildBrowserPlugIns(const std::vector<CommandExtensionSource>& commands,
                                   const std::vector<PaneExtensionSource>& panes,
                                   const std::function<bool(int)>& featureEnabled)
{
    BrowserPlugIns plugIns;
    std::vector<PlugInCommandItem>& items = plugIns.commands.items;
    int records = 0;
    for (const CommandExtensionSource& plugIn : commands) {
        const KnownCommandExtension* known = FindKnownCommandExtension(plugIn.path);
        for (int index = 0; index < plugIn.commandCount; ++index) {
            // Only one command of a known plug-in is fixed; its others are numbered as ordinary
            // ones. If a known plug-in comes first with two commands and its second is fixed, the
            // first gets 2548, and the next plug-in starts at 2550.
            const bool fixed = known && index == known->plugInCommand;
            PlugInCommandItem item;
            item.path = plugIn.path;
            item.kind = PLUGIN_KIND_COMMAND;
            item.displayName = plugIn.name;
            if (fixed) {
                const int feature = FeatureOfKnownCommand(known->commandId);
                // Feature 0 or an empty callback lets the command through.
                if (feature != 0 && featureEnabled && !featureEnabled(feature))
                    continue;
                item.commandId = known->commandId;
            } else {
                item.commandId = kFirstExtensionCommand + records;
            }
            // Every record counts, served or not, so the later plug-ins keep their numbers.
            ++records;
            // Goes on instead of stopping, because a later known plug-in may still bring a fixed
            // command, which needs no number from the range. The range holds 53 commands, 2548 to
            // 2600.
            if (!fixed && item.commandId > kLastExtensionCommand)
                continue;
            items.push_back(std::move(item));
        }
    }
    int paneId = kFirstPaneExtensionCommand;
    for (const PaneExtensionSource& pane : panes) {
        // Panes have no fixed numbers, so after the twentieth, 2620, nothing further can fit.
        if (paneId > kLastPaneExtensionCommand)
            break;
        plugIns.panes.push_back({pane.fileName, pane.paneName, static_cast<UINT>(paneId++)});
    }
    return plugIns;
}

BrowserPlugIns CollectBrowserPlugIns(const PlugInManager& manager)
{
    const auto featureEnabled = [](int feature) { return IsFeatureEnabled(feature) != FALSE; };
    // The panes, one per declared pane, come from the frame's own pane-extension host.
    BrowserPlugIns plugIns = BuildBrowserPlugIns({}, {}, featureEnabled);
    // The commands are numbered as the frames' own command lists number them, with their own texts.
    CCmdExtInfoList commands;
    commands.Build(manager, featureEnabled);
    plugIns.commands.items = CmdExtMenuItems(commands);
    return plugIns;
}

void InstallBrowserPlugInSource(bool install)
{
    if (!install) {
        // Both callbacks are emptied together, as both reach into the plug-in manager.
        CBrowser::SetPlugInSource({});
        CBrowser::SetPopupMenuServices({});
        return;
    }
    // The manager is asked at each call and not at installation, so plug-ins that are loaded later
    // are included.
    CBrowser::SetPlugInSource([] { return CollectBrowserPlugIns(ThePlugInManager()); });
    // The file-association commands offer the picture types the decoders open.
    CBrowser::PopupMenuServices services;
    services.imageMimeTypes = [] {
        const PlugInManager& plugIns = ThePlugInManager();
        return DecoderImageMimeTypes([&](const std::u16string& suffix) { return plugIns.IsDecoderExtension(suffix); });
    };
    CBrowser::SetPopupMenuServices(std::move(services));
}

} // namespace orquil::app
