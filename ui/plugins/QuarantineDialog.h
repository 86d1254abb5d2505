#pragma once
// The quarantine dialog: the files that made a decoder fail, to review and remove, and the switch
// that turns the quarantine on and off. OK stores both; Cancel stores nothing.

#include "platform/base/WinTypes.h"

#include <memory>

class PlugInQuarantine;
class QDialog;
class QWidget;

inline constexpr int IDD_QUARANTINE = 6700;
inline constexpr int IDC_QUARANTINE_LIST = 6724;
inline constexpr int IDC_QUARANTINE_REMOVE = 6725;
inline constexpr int IDC_QUARANTINE_ENABLED = 6726;

/// The dialog filled from the quarantine, not yet shown; null without a template.
std::unique_ptr<QDialog> CreateQuarantineDialog(HINSTANCE resourceModule, PlugInQuarantine& quarantine,
                                                QWidget* parent);
/// Runs it modally; 0 whatever the user chose, -1 without a template.
INT_PTR ShowQuarantineDialog(HINSTANCE resourceModule, PlugInQuarantine& quarantine, QWidget* parent);
