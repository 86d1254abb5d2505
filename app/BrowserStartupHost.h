#pragma once
// The application's side of the Manage frame's start-up and options dialog (IBrowserStartupHost),
// over the running application object. The application installs it for its lifetime.

class COrquilApp;

namespace orquil::app {

void InstallBrowserStartupHost(COrquilApp& application);
void RemoveBrowserStartupHost(COrquilApp& application);
/// Whether a catalogue backup started from a Manage frame runs now.
bool IsBackupRunning();

} // namespace orquil::app
