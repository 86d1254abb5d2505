#pragma once
// The plug-in error dialog: a plug-in failed; OK disables and unloads it (and, with the box
// ticked, remembers that in the plug-in records), Cancel leaves it as it is.

#include "platform/base/WinTypes.h"

#include <memory>

class PlugIn;
class PlugInManager;
class QDialog;
class QWidget;

inline constexpr int IDD_PLUGIN_ERROR = 6701;
inline constexpr int IDC_PLUGIN_ERROR_PATH = 6718;
inline constexpr int IDC_PLUGIN_ERROR_TEXT = 6719;
inline constexpr int IDC_PLUGIN_ERROR_REMEMBER = 6720;
inline constexpr int IDC_PLUGIN_ERROR_ICON = 6721;

/// The dialog made from its template and filled for the plug-in, not yet shown; null without a
/// template. Its result is IDOK when the plug-in was disabled, 0 otherwise.
std::unique_ptr<QDialog> CreatePlugInErrorDialog(HINSTANCE resourceModule, PlugIn& plugIn, QWidget* owner = nullptr);

/// Shows the dialog modally (on the user-interface thread, whichever thread reports).
INT_PTR ShowPlugInErrorDialog(HINSTANCE resourceModule, PlugIn& plugIn);

/// Makes the dialog the manager's fault reporter.
void InstallPlugInErrorDialog(PlugInManager& manager, HINSTANCE resourceModule);
