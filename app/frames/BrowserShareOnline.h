#pragma once
// Share Online of the Manage frames: enabled while the family's online frame is signed in, it
// shares the selection through that frame's sharing.

namespace orquil::app {

/// on: the Manage frames share through their families' online frames; off: the command is not
/// available again.
void InstallBrowserShareOnline(bool on);

} // namespace orquil::app
