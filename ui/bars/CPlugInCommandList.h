#pragma once
// Stand-in for the plug-in list that the file operation dialogs hand to the menu bar and the tool
// bars: the loaded plug-ins with their extension commands, where the logical menus sit in the
// frame's menu, and the two menus that take extension commands. Filled by the frames (or tests)
// until the file operation dialogs provide the real list.

#include <array>
#include <string>
#include <vector>

/// One plug-in or extension command: where it goes in the menus (placement 1 or 2) or next to
/// the print button (placement 4).
struct PlugInCommandItem {
    std::u16string path;
    int kind = 0;
    bool enabled = true;
    int placement = 0;
    int commandId = 0;
    std::u16string displayName;
};

inline constexpr int kPlacementFirstExtensionMenu = 1;
inline constexpr int kPlacementSecondExtensionMenu = 2;
inline constexpr int kPlacementPrint = 4;

class CPlugInCommandList {
public:
    std::vector<PlugInCommandItem> items;
    /// Logical top-level menu number -> position in the frame's menu (-1 when absent).
    std::array<int, 3> menuPositions{-1, -1, -1};
    /// Positions of the first and second extension menus (-1 when absent).
    std::array<int, 2> extensionMenuPositions{-1, -1};

    /// True when an item has the kind and its path's file-name part equals the name without
    /// regard to case.
    bool HasPlugIn(std::u16string_view fileName, int kind) const;
    /// -1 for an unknown logical number.
    int GetMenuPosition(int logicalMenu) const;
    const PlugInCommandItem* FindCommand(int commandId) const;
};

/// A command-extension plug-in that owns a fixed command: when no loaded plug-in of that file
/// name and kind exists, the command leaves the menu the logical number maps to.
struct KnownCommandExtensionRow {
    std::u16string fileName;
    int logicalMenu = 0;
    int kind = 0;
    int commandId = 0;
};
/// The application installs the program's rows at start-up; none until then.
void SetKnownCommandExtensionRows(std::vector<KnownCommandExtensionRow> rows);
const std::vector<KnownCommandExtensionRow>& GetKnownCommandExtensionRows();
