/*
 * Searches and trims menu trees through the command ids stored on their actions. IsCommand is the
 * shared test for a matching item, and FindMenuHoldingCommand walks depth first and also guides
 * RemoveSubMenuHoldingCommand to the right branch. Entries are taken out of their menu but not
 * deleted here. The functions keep no state and accept a null menu.
 */
#include "core/ui/MenuFunctions.h"

#include "core/ui/WindowControlFunctions.h"

#include <QAction>
#include <QMenu>
#include <QWidget>

namespace {

bool IsCommand(const QAction* action, int commandId)
{
    // An unset property converts to 0, so without isValid a separator or plain item would match
    // command 0.
    const QVariant id = action->property(kCommandIdProperty);
    return !action->menu() && id.isValid() && id.toInt() == commandId;
}

} // namespace

void RemoveDisabledFeatureMenuItems(QWidget* menu, const FeatureMenuItem* items, int count)
{
    if (!menu || !items)
        return;
    for (int i = 0; i < count; ++i) {
        const FeatureMenuItem& item = items[i];
        // Records can use the original positions throughout, because items are removed from the
        // sub-menus and the top-level list keeps its order.
        const QList<QAction*> actions = menu->actions();
        if (item.subMenuPosition < 0 || item.subMenuPosition >= actions.size())
            continue;
        QMenu* subMenu = actions[item.subMenuPosition]->menu();
        if (!subMenu || IsFeatureEnabled(item.feature))
            continue;
        for (QAction* action : subMenu->actions()) {
            if (IsCommand(action, item.commandId)) {
                subMenu->removeAction(action);
                break;
            }
        }
    }
}

BOOL RemoveSubMenuHoldingCommand(QWidget* menu, int commandId)
{
    if (!menu)
        return FALSE;
    for (QAction* action : menu->actions()) {
        if (QMenu* subMenu = action->menu()) {
            const QList<QAction*> subActions = subMenu->actions();
            const bool direct = std::any_of(subActions.begin(), subActions.end(),
                                            [&](const QAction* a) { return IsCommand(a, commandId); });
            if (direct) {
                menu->removeAction(action);
                return FALSE;
            }
            // The search runs first so that recursion enters only a branch that holds the command.
            // For Tools > Export > command, the call on Tools removes the Export entry.
            if (FindMenuHoldingCommand(subMenu, commandId, nullptr)) {
                RemoveSubMenuHoldingCommand(subMenu, commandId);
                return FALSE;
            }
        } else if (IsCommand(action, commandId)) {
            return TRUE;
        }
    }
    return FALSE;
}

QWidget* FindMenuHoldingCommand(QWidget* menu, int commandId, int* position)
{
    if (position)
        *position = -1;
    if (!menu)
        return nullptr;
    const QList<QAction*> actions = menu->actions();
    for (int i = 0; i < actions.size(); ++i) {
        if (QMenu* subMenu = actions[i]->menu()) {
            // The recursive call passes no position because the caller wants the index in its own
            // menu. If entry 1 leads to the command two levels down, the result is the innermost
            // menu and position 1.
            if (QWidget* found = FindMenuHoldingCommand(subMenu, commandId, nullptr)) {
                if (position)
                    *position = i;
                return found;
            }
        } else if (IsCommand(actions[i], commandId)) {
            return menu;
        }
    }
    return nullptr;
}

void RemoveRedundantMenuSeparators(QWidget* menu)
{
    if (!menu)
        return;
    QList<QAction*> actions = menu->actions();
    // Going backwards, a removal shifts only entries already visited. With S for a separator, S A
    // S S B S becomes S A S B here, and the loop below strips the leading one to leave A S B.
    for (int i = static_cast<int>(actions.size()) - 1; i >= 0; --i) {
        if (!actions[i]->isSeparator())
            continue;
        const bool last = i == actions.size() - 1;
        if (last || actions[i + 1]->isSeparator()) {
            menu->removeAction(actions[i]);
            actions.removeAt(i);
        }
    }
    while (!actions.isEmpty() && actions.first()->isSeparator()) {
        menu->removeAction(actions.first());
        actions.removeFirst();
    }
}
