#pragma once
// Filling the plug-in list of one page of the settings sheet: the kind's plug-ins in plug-in
// order, each checked when enabled, with its 16 x 16 icon and its columns.

#include "platform/base/WinTypes.h"

#include <QIcon>

#include <functional>
#include <vector>

class PlugIn;
class PlugInManager;
class QTreeWidget;
class QTreeWidgetItem;
class QWidget;

/// The program's help: (window, command, data); command 1 shows a topic, 12 the pop-up help of a control.
using PlugInHelpCallback = std::function<void(QWidget* window, std::uint32_t command, std::uintptr_t data)>;

/// What each page of the sheet is given.
struct PlugInPageParam {
    HINSTANCE resourceModule = nullptr;
    PlugInHelpCallback help;
    int kindBit = 0;
    PlugInManager* manager = nullptr;
    /// Shared by the pages of one sheet: whether the sheet was centred already.
    int* centred = nullptr;
};

// Controls of every page.
inline constexpr int IDC_PLUGIN_LIST = 6710;
inline constexpr int IDC_PLUGIN_SETTINGS = 6711;
inline constexpr int IDC_PLUGIN_HELP = 6723;
inline constexpr int IDC_PLUGIN_UP = 6714;
inline constexpr int IDC_PLUGIN_DOWN = 6715;
inline constexpr int IDC_PLUGIN_FOLDER = 6716;
inline constexpr int IDC_PLUGIN_CHANGE_FOLDER = 6717;
inline constexpr int IDC_IGNORE_FILE_EXTENSION = 6771;

/// The icon stored in the plug-in's file; null when it has none.
QIcon GetPlugInIcon(const PlugIn& plugIn, bool large);

/// The registered, not excluded plug-ins of one kind bit, in plug-in order.
std::vector<PlugIn*> PlugInsOfKind(PlugInManager& manager, int kindBit);

/// The plug-in an item of the list stands for.
PlugIn* PlugInOfItem(const QTreeWidgetItem* item);

/// Fills the page's controls (the list 6710, the folder 6716, the box 6771); answers 1. A page
/// whose template lacks a control simply leaves it out.
int PlugInListBuilders(QWidget* page, const PlugInPageParam& param);
