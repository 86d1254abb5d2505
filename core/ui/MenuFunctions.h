#pragma once
// Menus of switched-off features, the sub-menu that holds a command, and tidy separators.
// Menus are QMenu or QMenuBar widgets whose actions carry their command id in the "commandId"
// property (WindowControlFunctions.h); a sub-menu is an action with a menu.

#include "core/CFeatureTable.h"
#include "platform/base/WinTypes.h"

class QMenu;
class QWidget;

/// For each record: when its feature is off, removes the command from the sub-menu at the
/// record's position.
void RemoveDisabledFeatureMenuItems(QWidget* menu, const FeatureMenuItem* items, int count);
/// TRUE when the command is an item of the menu itself; when it lies in a sub-menu, that
/// sub-menu's entry in the menu directly holding the command is removed (not destroyed) and the
/// answer is FALSE. FALSE for a null menu.
BOOL RemoveSubMenuHoldingCommand(QWidget* menu, int commandId);
/// The menu that directly holds the command, or null. position (when given) ends as the
/// position in the given menu of the top-level entry on the way, -1 when the command is in
/// the given menu itself.
QWidget* FindMenuHoldingCommand(QWidget* menu, int commandId, int* position);
/// Removes every separator that ends the menu or is followed by one, and those at its start.
/// Sub-menus are not entered.
void RemoveRedundantMenuSeparators(QWidget* menu);
