#pragma once
// Installing a built screensaver: a copy in the machine's screensaver folder (through the
// administrator's copy when the folder is not ours to write), named as the user's screensaver in
// our settings and, where XScreenSaver keeps a settings file for the user, listed and chosen there.

#include <QWidget>

#include <filesystem>
#include <functional>
#include <string>

namespace orquil::builder {

/// The machine's screensaver folder: "Screensavers" under the machine store.
std::u16string MachineScreensaverFolder();

/// Copies source to target, replacing it; true when done (tests put their own).
using ScreensaverCopier =
    std::function<bool(QWidget* owner, const std::u16string& source, const std::u16string& target)>;
void SetScreensaverCopierForTest(ScreensaverCopier copier);

/// The install button's work: asks before replacing a screensaver of the name, copies, says how
/// it went, and with makeCurrent names the installed file as the current screensaver, only when
/// it is there.
void InstallScreensaver(QWidget* owner, const std::u16string& source, const std::u16string& folder, bool makeCurrent);

/// "SCRNSAVE.EXE" under HKEY_CURRENT_USER\Control Panel\Desktop, and the XScreenSaver settings
/// file when the user has one. False when the target is not there.
bool MakeCurrentScreensaver(const std::u16string& target);

/// The user's XScreenSaver settings file (~/.xscreensaver).
std::filesystem::path XScreenSaverFile();
/// Puts the screensaver into the file's programs list (once) and selects it in mode "one"; the
/// file is replaced whole through a temporary file beside it. False when the file is missing or
/// cannot be written (it is then left as it was).
bool SelectInXScreenSaver(const std::filesystem::path& file, const std::u16string& target);

} // namespace orquil::builder
