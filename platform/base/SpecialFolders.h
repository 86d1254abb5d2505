#pragma once
// The user's and the system's well-known folders, under the ids the program asks
// for them by. User folders come from the XDG user directories
// ($XDG_CONFIG_HOME/user-dirs.dirs), falling back to ~/Pictures and the like.

#include "platform/base/CString.h"
#include "platform/base/WinTypes.h"

#include <filesystem>
#include <string_view>
#include <vector>

namespace orquil {

enum class SpecialFolder {
    Desktop,          // the desktop's folder (XDG_DESKTOP_DIR)
    DesktopDirectory, // the same folder
    Personal,         // My Documents (XDG_DOCUMENTS_DIR)
    Documents = Personal,
    MyPictures, // XDG_PICTURES_DIR
    Pictures = MyPictures,
    MyMusic, // XDG_MUSIC_DIR
    Music = MyMusic,
    MyVideo, // XDG_VIDEOS_DIR
    Videos = MyVideo,
    Downloads,          // XDG_DOWNLOAD_DIR
    Profile,            // the home folder
    AppData,            // per-user application data: store::DataFolder()
    LocalAppData,       // the same folder: there is no roaming profile to tell apart
    CommonAppData,      // machine-wide application data: store::MachineFolder()
    ProgramFilesCommon, // the folder of the running program, where its shared data files lie
    Temp,               // TempFolder()
    SystemColor,        // /usr/share/color/icc
    UserColor,          // $XDG_DATA_HOME/icc (~/.local/share/icc)
};

/// The folder for id, without a trailing '/'. Empty when it does not exist, after creating
/// it (with its parents) when create is set. The per-user application-data folder is
/// always created, as the program relies on having one.
std::filesystem::path SpecialFolderPath(SpecialFolder id, bool create = false);
CString SpecialFolderText(SpecialFolder id, bool create = false);

/// The XDG user directory named name ("PICTURES", "DOCUMENTS", "DESKTOP", "MUSIC", "VIDEOS",
/// "DOWNLOAD", ...) from user-dirs.dirs, else the usual folder under home; not checked for existence.
std::filesystem::path UserDirectory(std::string_view name);

/// $TMPDIR when it is an absolute path to a folder, else /tmp.
std::filesystem::path TempFolder();

/// The colour profile folders that exist: the system's first, then the user's.
std::vector<std::filesystem::path> ColorFolders();

} // namespace orquil

/// The temporary folder with a trailing '/'. Returns its length when it fits in
/// bufferLength characters with the terminator, else the length needed including the
/// terminator (buffer untouched); 0 on failure.
DWORD GetTempPathW(DWORD bufferLength, LPWSTR buffer);
