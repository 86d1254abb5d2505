/*
 * Builds the flat plug-in list from PlugInManager and answers lookups on it. BuildPlugInMenuList
 * fills only items; the menu positions and each item's placement keep their defaults for the
 * caller to set.
 */
#include "app/PlugInMenuList.h"

#include "app/ShellConstants.h"

#include "platform/base/Text.h"
#include "plugins/PlugInManager.h"

bool CPlugInMenuList::HasPlugIn(std::u16string_view fileName, int kind) const
{
    for (const PlugInMenuItem& item : items) {
        if (item.kind == kind && orquil::text::EqualsNoCase(PlugInFileNamePart(item.path), fileName))
            return true;
    }
    return false;
}

int CPlugInMenuList::GetMenuPosition(int logicalMenu) const
{
    // With three positions stored, 0 to 2 give the stored value, which may itself be -1, and 3
    // gives -1.
    if (logicalMenu < 0 || static_cast<std::size_t>(logicalMenu) >= topLevelMenuPositions.size())
        return -1;
    return topLevelMenuPositions[static_cast<std::size_t>(logicalMenu)];
}

CPlugInMenuList BuildPlugInMenuList(const PlugInManager& manager)
{
    CPlugInMenuList list;
    for (const PlugIn* plugIn : manager.GetAllPlugIns()) {
        PlugInMenuItem item;
        item.path = plugIn->GetPath();
        item.kind = plugIn->Kind().kindBit;
        item.enabled = plugIn->IsEnabled();
        // Other kinds keep commandId 0.
        if (item.kind == PLUGIN_KIND_COMMAND)
            item.commandId = GetKnownCommandExtensionId(item.path);
        list.items.push_back(std::move(item));
    }
    return list;
}
