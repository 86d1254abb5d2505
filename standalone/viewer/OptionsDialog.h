#pragma once
// The viewer's options dialog: the bundle's form 4252 filled from the options record and written
// back on OK.

#include "standalone/viewer/ViewerOptions.h"

#include <memory>
#include <string>

class QDialog;
class QWidget;

namespace orquil::standalone {

inline constexpr int kOptionsDialog = 4252;
inline constexpr int kOptionsHelpButton = 9;
/// The help page of the whole dialog.
inline constexpr int kOptionsHelpContext = 11880;

/// The help page F1 opens for an options control; 0 for a control without one.
int OptionsHelpContext(int controlId);

/// The form, filled from the options and wired (exclusive pairs, dependent boxes); null when the
/// bundle has no form.
std::unique_ptr<QDialog> MakeOptionsDialog(QWidget* owner, const VelquoOptions& options,
                                           const std::u16string& decimalSeparator);
/// OK: false (the dialog stays, the gamma text corrected) for a gamma outside 0.1-3 or not a
/// number; else the dialog's values go into the options.
bool ApplyOptionsDialog(QDialog* dialog, VelquoOptions& options, const std::u16string& decimalSeparator);
/// Runs the dialog modally over the owner (one at a time); 1 when OK wrote the options.
int ShowOptionsDialog(QWidget* owner);

} // namespace orquil::standalone
