/*
 * Takes entries out of a frame's menu in place, finding them by command number, and then appends
 * plug-in commands to it. Tables tie features to commands, small helpers walk the tables, and the
 * one exported function runs the helpers in an order that depends on the mode. A pop-up is found
 * through a command it still holds, so whole pop-ups leave before single commands do. The helpers
 * work inside the top-level pop-ups, so the zero-based positions in the tables stay valid
 * throughout.
 */
#include "ui/bars/MenuPruning.h"

#include "core/SystemVersion.h"
#include "core/ui/MenuFunctions.h"
#include "core/ui/WindowControlFunctions.h"
#include "ui/bars/MenuResource.h"

#include <QAction>
#include <QMenu>

#include <span>

namespace {

using orquil::ui::GetActionCommand;
using orquil::ui::GetSubMenu;

// The command is a means of finding a pop-up: the pop-up holding it goes, not just that one item.
struct FeatureCommand {
    int feature;
    int command;
};

// Pop-ups that go with a switched-off feature, per top-level menu.
constexpr FeatureCommand kBrowserFirstMenuPopups[] = {{6, 2542}, {49, 2071}, {65, 2028}};
constexpr FeatureCommand kBrowserFourthMenuPopups[] = {{20, 2491}, {59, 21079}, {3, 10579}, {22, 2178}};
constexpr FeatureCommand kViewerFirstMenuPopups[] = {{49, 2071}};
constexpr FeatureCommand kViewerFourthMenuPopups[] = {{15, 2320}, {20, 2291}, {3, 10556}, {22, 2265}};
constexpr FeatureCommand kViewerThirdMenuPopups[] = {{9, 22628}};
constexpr FeatureCommand kBrowserThirdMenuLatePopups[] = {{26, 21780}};

// Rows give feature, top-level position and command. A command listed under two features goes when
// either is off, as 11060 does for 37 and 3.
constexpr FeatureMenuItem kBrowserFeatureCommands[] = {
    {4, 4, 21513},  {0, 4, 22147},  {34, 1, 2144},  {34, 1, 2384}, {34, 2, 2008},  {35, 2, 1999},  {37, 3, 11060},
    {39, 3, 11169}, {40, 3, 2046},  {41, 3, 2435},  {44, 3, 2535}, {45, 3, 2536},  {46, 3, 2069},  {58, 3, 2070},
    {38, 3, 10576}, {43, 3, 22490}, {47, 0, 21803}, {50, 0, 2072}, {48, 0, 2071},  {33, 0, 21261}, {33, 0, 21260},
    {33, 2, 1998},  {50, 3, 2066},  {7, 3, 2528},   {28, 2, 2006}, {8, 2, 2437},   {55, 0, 2894},  {32, 1, 102},
    {32, 1, 3882},  {32, 3, 2060},  {32, 2, 2000},  {36, 2, 2005}, {56, 3, 2068},  {12, 3, 2049},  {13, 3, 2396},
    {14, 3, 2073},  {19, 3, 2051},  {57, 3, 2193},  {3, 3, 10579}, {3, 3, 21901},  {3, 3, 21973},  {3, 3, 21974},
    {3, 3, 11060},  {3, 3, 12022},  {23, 3, 2053},  {24, 3, 2048}, {25, 3, 11024}, {25, 3, 11026}, {1, 2, 22152},
    {60, 0, 2028},  {61, 0, 21654}, {62, 0, 21656}, {63, 0, 2532}, {64, 0, 2538},
};
// The count has to change together with the table, so a row added or lost by accident stops the
// build.
static_assert(std::size(kBrowserFeatureCommands) == 54);

// A row covers one top-level menu, so 10556 and 21854 are listed for both positions 3 and 0.
constexpr FeatureMenuItem kViewerFeatureCommands[] = {
    {4, 4, 21514},  {0, 4, 22147}, {34, 1, 2381},  {34, 1, 2385}, {5, 0, 2283},  {38, 3, 10576}, {47, 0, 21803},
    {50, 0, 2072},  {48, 0, 2071}, {30, 2, 2088},  {31, 2, 2313}, {9, 2, 22628}, {55, 0, 21862}, {32, 1, 11171},
    {32, 1, 11173}, {13, 3, 2396}, {10, 2, 22067}, {16, 2, 2375}, {16, 2, 2303}, {19, 3, 2288},  {11, 3, 2286},
    {11, 3, 2308},  {17, 3, 2322}, {18, 3, 2323},  {3, 3, 10556}, {3, 3, 21854}, {3, 3, 21953},  {3, 3, 21981},
    {3, 0, 10556},  {3, 0, 21854}, {1, 2, 22153},
};
static_assert(std::size(kViewerFeatureCommands) == 31);

QMenu* TopMenu(QWidget* menu, int position)
{
    return GetSubMenu(menu, position);
}

void RemovePopupsOfDisabledFeatures(QWidget* menu, int position, std::span<const FeatureCommand> pairs)
{
    QMenu* top = TopMenu(menu, position);
    for (const FeatureCommand& pair : pairs) {
        if (top && !IsFeatureEnabled(pair.feature))
            RemoveSubMenuHoldingCommand(top, pair.command);
    }
}

/// Removes the first item with the command from the menu or, failing that, its pop-ups.
bool RemoveCommand(QWidget* menu, int command)
{
    if (!menu)
        return false;
    // This level is searched in full before any pop-up, so a direct item wins over a nested one
    // with the same number. Pop-ups and separators read as command 0 and don't match a real
    // number.
    for (QAction* action : menu->actions()) {
        if (GetActionCommand(action) == command) {
            // Returning at once limits a call to one entry; a second item with the same command
            // stays.
            menu->removeAction(action);
            return true;
        }
    }
    for (QAction* action : menu->actions()) {
        if (action->menu() && RemoveCommand(action->menu(), command))
            return true;
    }
    return false;
}

/// Removal by command, as the system's menus do it, reaches into nested pop-ups too.
void RemoveCommandsOfDisabledFeatures(QWidget* menu, std::span<const FeatureMenuItem> rows)
{
    // A row for an absent pop-up or an already removed command does nothing, since RemoveCommand
    // accepts null and merely returns false.
    for (const FeatureMenuItem& row : rows) {
        if (!IsFeatureEnabled(row.feature))
            RemoveCommand(TopMenu(menu, row.subMenuPosition), row.commandId);
    }
}

// The command is a landmark: it must still be in the menu at this point for its pop-up to be
// found.
void TidyPopupHolding(QWidget* menu, int position, int command)
{
    RemoveRedundantMenuSeparators(FindMenuHoldingCommand(TopMenu(menu, position), command, nullptr));
}

void PruneForSystem(QWidget* menu)
{
    QMenu* fourth = TopMenu(menu, 3);
    if (!fourth)
        return;
    // From version 8 on, just the item 2052 goes; on older systems the whole pop-up that starts
    // with it does.
    if (IsWindowsVersionAtLeast(8)) {
        RemoveCommand(fourth, 2052);
        return;
    }
    for (QAction* action : fourth->actions()) {
        QMenu* popup = action->menu();
        // The emptiness test has to precede first(), which needs a non-empty list. A pop-up
        // holding 2052 further down does not match.
        if (popup && !popup->actions().isEmpty() && GetActionCommand(popup->actions().first()) == 2052) {
            fourth->removeAction(action);
            return;
        }
    }
}

void PruneBrowserExtras(QWidget* menu)
{
    // 12163 serves both features and stays while either is on: with 2 off and 3 on, nothing is
    // removed.
    if (!IsFeatureEnabled(2) && !IsFeatureEnabled(3))
        RemoveCommand(TopMenu(menu, 2), 12163);
    if (!IsFeatureEnabled(3)) {
        RemoveSubMenuHoldingCommand(TopMenu(menu, 3), 21078);
        // The table rows of feature 3, such as 21901 and 21973, have been handled by now, so
        // separators left around them can be tidied.
        TidyPopupHolding(menu, 3, 21902);
    }
    RemovePopupsOfDisabledFeatures(menu, 2, kBrowserThirdMenuLatePopups);
}

void PruneViewerExtras(QWidget* menu)
{
    // This command and the next pop-up leave whatever the features say.
    RemoveCommand(TopMenu(menu, 2), 22153);
    RemoveSubMenuHoldingCommand(TopMenu(menu, 3), 22156);
    if (!IsFeatureEnabled(3)) {
        RemoveSubMenuHoldingCommand(TopMenu(menu, 3), 21078);
        TidyPopupHolding(menu, 3, 2356);
    }
}

void PruneMissingPlugIns(QWidget* menu, const CPlugInCommandList* plugIns)
{
    // Without a list there is no telling which plug-ins are present, so nothing is removed.
    if (!plugIns)
        return;
    for (const KnownCommandExtensionRow& row : GetKnownCommandExtensionRows()) {
        if (plugIns->HasPlugIn(row.fileName, row.kind))
            continue;
        const int position = plugIns->GetMenuPosition(row.logicalMenu);
        if (position >= 0)
            RemoveCommand(TopMenu(menu, position), row.commandId);
    }
}

/// The pop-up of the menu (or the menu itself) whose last item is the command.
QMenu* FindPopupEndingWith(QMenu* menu, int command)
{
    if (!menu)
        return nullptr;
    const QList<QAction*> actions = menu->actions();
    // Only the last place counts: a placeholder followed by anything, even a separator, is passed
    // over.
    if (!actions.isEmpty() && GetActionCommand(actions.last()) == command)
        return menu;
    for (QAction* action : actions) {
        if (QMenu* found = FindPopupEndingWith(action->menu(), command))
            return found;
    }
    return nullptr;
}

void AppendExtensionCommands(QMenu* popup, int placement, const CPlugInCommandList& plugIns,
                             const std::vector<PlugInCommandItem>* extensions)
{
    bool first = true;
    auto append = [&](const PlugInCommandItem& item) {
        // The separator waits for the first matching command, so a pop-up that gains no commands
        // gains no stray separator either.
        if (first)
            popup->addSeparator();
        first = false;
        QAction* action = popup->addAction(QString::fromStdU16String(item.displayName));
        // The added commands carry the same property as parsed items, so GetActionCommand finds
        // them by number.
        action->setProperty(kCommandIdProperty, item.commandId);
    };
    for (const PlugInCommandItem& item : plugIns.items) {
        // The enabled flag is checked for this list; the second list is filtered by placement
        // alone.
        if (item.enabled && item.placement == placement)
            append(item);
    }
    if (extensions) {
        for (const PlugInCommandItem& item : *extensions) {
            if (item.placement == placement)
                append(item);
        }
    }
}

void AddExtensionMenus(QWidget* menu, const CPlugInCommandList* plugIns,
                       const std::vector<PlugInCommandItem>* extensions)
{
    if (!plugIns)
        return;
    const int placeholders[] = {kFirstExtensionPlaceholder, kSecondExtensionPlaceholder};
    for (int i = 0; i < 2; ++i) {
        QMenu* popup = FindPopupEndingWith(TopMenu(menu, plugIns->extensionMenuPositions[static_cast<std::size_t>(i)]),
                                           placeholders[i]);
        if (!popup)
            continue;
        // FindPopupEndingWith guarantees that the last entry exists and is the placeholder. It
        // goes even when no command takes its place.
        popup->removeAction(popup->actions().last());
        // Placements count from 1: index 0 looks for 2158 and takes placement 1, index 1 looks for
        // 2159 and takes placement 2.
        AppendExtensionCommands(popup, i + 1, *plugIns, extensions);
    }
}

} // namespace

void PruneFrameMenu(QWidget* menu, int mode, const CPlugInCommandList* plugIns,
                    const std::vector<PlugInCommandItem>* extensions)
{
    if (!menu)
        return;
    const bool browser = mode == kBrowserMenuMode;
    if (browser)
        PruneForSystem(menu);
    if (browser) {
        // Pop-ups must go before single commands. With feature 3 off, 10579 marks a pop-up here
        // and is also a row of the command table; removing the item first would leave the pop-up
        // without its mark.
        RemovePopupsOfDisabledFeatures(menu, 0, kBrowserFirstMenuPopups);
        RemovePopupsOfDisabledFeatures(menu, 3, kBrowserFourthMenuPopups);
        RemoveCommandsOfDisabledFeatures(menu, kBrowserFeatureCommands);
        PruneBrowserExtras(menu);
    } else if (mode == kViewerMenuMode) {
        RemovePopupsOfDisabledFeatures(menu, 0, kViewerFirstMenuPopups);
        RemovePopupsOfDisabledFeatures(menu, 3, kViewerFourthMenuPopups);
        RemovePopupsOfDisabledFeatures(menu, 2, kViewerThirdMenuPopups);
        RemoveCommandsOfDisabledFeatures(menu, kViewerFeatureCommands);
        PruneViewerExtras(menu);
    }
    // Runs for every mode, including one that is neither 1 nor 2.
    PruneMissingPlugIns(menu, plugIns);
    // Comes last, so the removals above can't take out a command that was just added.
    if (browser)
        AddExtensionMenus(menu, plugIns, extensions);
}
