#pragma once
// How the viewer runs the program's options dialog: modally over the frame, or through a runner
// that tests script.

#include "platform/base/WinTypes.h"

#include <functional>

namespace orquil::options {
class COptionsDlg;
}

using ViewerOptionsDialogRunner = std::function<INT_PTR(orquil::options::COptionsDlg& dialog)>;
/// Empty restores the modal run.
void SetViewerOptionsDialogRunner(ViewerOptionsDialogRunner runner);
