#pragma once
// Tells the user when a settings file was found damaged: it is kept aside under another name and
// every setting it held starts again from its default. Said once for each such file, through the
// prompt service, from the event loop.

namespace orquil::widgets {

/// The warning's text: "%s" is the file kept.
inline constexpr unsigned IDS_SETTINGS_FILE_DAMAGED = 7100;
inline constexpr unsigned IDS_SETTINGS_FILE_DAMAGED_CAPTION = 57344; // the program's title

/// From now on (and for files moved aside before), each damaged settings file is told once.
void InstallHiveNotice();

} // namespace orquil::widgets
