#pragma once
// The plug-in list handed to the menu bar and the tool bars, built from the registered plug-ins.

#include "ui/bars/CPlugInCommandList.h"

class PlugInManager;

/// The list of the registered plug-ins: every kind, with its enabled state; command extensions
/// named in KnownCommandExtensions carry their fixed command.
CPlugInCommandList BuildPlugInMenuList(const PlugInManager& manager);

/// The known command-extension rows in the form the menu bar prunes by.
std::vector<KnownCommandExtensionRow> KnownCommandExtensionRows();
