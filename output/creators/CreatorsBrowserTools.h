#pragma once
// Create > PDF... and Create > PowerPoint-style presentation of the Manage frame run the PDF and
// presentation export wizards over the frame's selected pictures (the image basket's when it has
// the focus). The presentation command is on when Impress and its bridge are there.

#include <functional>
#include <optional>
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
/// The same for the presentation export wizard.
void SetPresentationWizardRunnerForTest(PdfWizardRunner runner);
/// Whether Impress counts as found (none: ask the bridge once).
void SetPresentationProgramFoundForTest(std::optional<bool> found);

} // namespace orquil::creators
