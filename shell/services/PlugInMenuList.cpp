/*
 * Copies the registered plug-ins and the table of known command extensions into the plain rows
 * that the bars work with.
 */
#include "shell/services/PlugInMenuList.h"

#include "shell/services/ShellConstants.h"

#include "plugins/PlugInManager.h"

CPlugInCommandList BuildPlugInMenuList(const PlugInManager& manager)
{
    CPlugInCommandList list;
    for (const PlugIn* plugIn : manager.GetAllPlugIns()) {
        PlugInCommandItem item;
        item.path = plugIn->GetPath();
        item.kind = plugIn->Kind().kindBit;
        item.enabled = plugIn->IsEnabled();
        // Other kinds keep the item's initial command id even if their file name is in the table;
        // a command plug-in that the table does not know gets 0.
        if (item.kind == PLUGIN_KIND_COMMAND)
            item.commandId = GetKnownCommandExtensionId(item.path);
        list.items.push_back(std::move(item));
    }
    return list;
}

std::vector<KnownCommandExtensionRow> KnownCommandExtensionRows()
{
    std::vector<KnownCommandExtensionRow> rows;
    rows.reserve(KnownCommandExtensions.size());
    for (const KnownCommandExtension& known : KnownCommandExtensions)
        rows.push_back({known.fileName, known.menuIndex, PLUGIN_KIND_COMMAND, known.commandId});
    return rows;
}
