#pragma once
// The plug-in list handed to the menu bar and the tool bars: which plug-ins are there, of what
// kind, enabled or not, where their items go and under which command; and where the top-level
// menus and the two extension menus sit.

#include <array>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

class PlugInManager;

struct PlugInMenuItem {
    std::u16string path;
    /// A PLUGIN_KIND_* bit.
    int kind = 0;
    bool enabled = true;
    /// 1 or 2: one of the menus; 4: print; 0: none known.
    int placement = 0;
    std::int32_t commandId = 0;
};

class CPlugInMenuList {
public:
    std::vector<PlugInMenuItem> items;
    /// Menu position of each logical top-level menu (-1 when the menu is absent).
    std::vector<int> topLevelMenuPositions;
    /// The two extension menus' positions, -1 when absent.
    std::array<int, 2> extensionMenuPositions{-1, -1};

    /// Whether a listed plug-in of the kind has that file name (its path's file-name part,
    /// compared without case).
    bool HasPlugIn(std::u16string_view fileName, int kind) const;
    /// The menu position of a logical top-level menu; -1 when unknown.
    int GetMenuPosition(int logicalMenu) const;
};

/// The list of the registered plug-ins: every kind, with its enabled state; command extensions
/// named in KnownCommandExtensions carry their fixed command.
CPlugInMenuList BuildPlugInMenuList(const PlugInManager& manager);
