#pragma once
// Create > Slideshow Builder of the Manage frame runs the slideshow builder over the frame's
// selected pictures and folders (the image basket's when it has the focus).

#include "output/builder/SlidoraServices.h"

#include <functional>

class QWidget;

/// Wraps the tool services installed so far; call after the other tools are installed.
void InstallBuilderBrowserTools();

namespace orquil::builder {

/// Runs the builder with the frame as owner over the services the frame filled; tests put their
/// own in place (null restores the wizard).
using BuilderRunner = std::function<void(QWidget* owner, SlidoraServices services)>;
void SetBuilderRunnerForTest(BuilderRunner runner);

} // namespace orquil::builder
