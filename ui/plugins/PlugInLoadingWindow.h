#pragma once
// The loading window: while the plug-in scan loads libraries whose records are missing or stale,
// a small modeless window names the library being loaded.

#include "platform/base/WinTypes.h"

class PlugInManager;
class QDialog;

inline constexpr int IDD_PLUGIN_LOADING = 6703;
inline constexpr int IDC_PLUGIN_LOADING_TEXT = 6722;
inline constexpr int IDC_PLUGIN_LOADING_PATH = 6727;

/// Installs the window's show and destroy hooks with the manager.
void InstallPlugInLoadingWindow(PlugInManager& manager, HINSTANCE resourceModule);
/// The window while shown; null otherwise (for tests).
QDialog* PlugInLoadingWindow();
