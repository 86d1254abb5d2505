#pragma once
// Create > PDF... of the Manage frame runs the PDF export wizard over the frame's selected
// pictures (the image basket's when it has the focus).

#include <functional>
#include <string>
#include <vector>

class QWidget;

/// Wraps the tool services installed so far; call after the other tools are installed.
void InstallCreatorsBrowserTools();

namespace orquil::creators {

/// Runs the wizard over the paths with the frame as owner; tests put their own in place (null
/// restores the wizard).
using PdfWizardRunner = std::function<void(QWidget* owner, const std::vector<std::u16string>& paths)>;
void SetPdfWizardRunnerForTest(PdfWizardRunner runner);

} // namespace orquil::creators
