#pragma once
// Menus and accelerator tables of the language bundle: menus/<id>.xml and accelerators/<id>.xml.
// A menu resource becomes a QMenu whose actions are its top-level pop-ups; every command item
// carries its command id in the "commandId" property, so the menu helpers find it by number.

#include "platform/base/WinTypes.h"

#include <QByteArray>
#include <QKeySequence>

#include <memory>
#include <vector>

class QMenu;
class QWidget;

namespace orquil::ui {

/// Builds a menu from the resource's XML; null when it is not a well-formed menu (an item
/// without a command, a command outside 1-65535, an unknown element).
std::unique_ptr<QMenu> ParseMenuResource(const QByteArray& xml, QWidget* parent = nullptr);
/// The bundle's menu `id`; null when the bundle has none or it is malformed.
std::unique_ptr<QMenu> LoadMenuResource(UINT id, QWidget* parent = nullptr);
/// The pop-up at the position of the menu; null when there is no pop-up there.
QMenu* GetSubMenu(const QWidget* menu, int position);
/// The pop-up at the position of the bundle's menu `id`, on its own with the parent, for a
/// context menu; null when the bundle has no such menu or pop-up.
std::unique_ptr<QMenu> LoadSubMenuResource(UINT id, int position, QWidget* parent);
/// The command id of an action; 0 for separators, pop-ups and actions without one.
int GetActionCommand(const QObject* action);

struct AcceleratorEntry {
    QKeySequence keys;
    int commandId = 0;
};
/// Entries of an accelerator table; empty when it is malformed.
std::vector<AcceleratorEntry> ParseAcceleratorResource(const QByteArray& xml);
std::vector<AcceleratorEntry> LoadAcceleratorResource(UINT id);

} // namespace orquil::ui
