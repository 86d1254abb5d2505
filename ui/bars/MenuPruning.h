#pragma once
// Pruning of a frame's menu before the menu bar shows it: commands of switched-off features and of
// missing plug-ins leave, and the extension plug-ins' commands take the two placeholders' places.

#include "ui/bars/CPlugInCommandList.h"

class QWidget;

inline constexpr int kBrowserMenuMode = 1;
inline constexpr int kViewerMenuMode = 2;

/// Placeholders the extension commands replace.
inline constexpr int kFirstExtensionPlaceholder = 2158;
inline constexpr int kSecondExtensionPlaceholder = 2159;

/// `menu` holds the top-level pop-ups (a QMenu or QMenuBar). Mode 1: browser and online menus;
/// mode 2: the viewer's. Either list may be null.
void PruneFrameMenu(QWidget* menu, int mode, const CPlugInCommandList* plugIns,
                    const std::vector<PlugInCommandItem>* extensions);
