#pragma once
// The crash filter: on a fatal signal it stops the catalogue request layer's workers, tells the
// user and lets the process end. It runs on an alternate stack, so a stack overflow reaches it too.

#include <string>

/// Installs (install true) or removes the filter. `message` is shown (written to the standard
/// error output) when a crash ends the run.
void InstallCrashExceptionFilter(bool install, const std::u16string& message);
