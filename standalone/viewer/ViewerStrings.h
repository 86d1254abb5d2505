#pragma once
// The viewer's strings and menus in the language bundle.

#include "platform/base/WinTypes.h"

namespace orquil::standalone {

inline constexpr UINT kCompanyString = 40101;
inline constexpr UINT kTitleString = 40103;        // the frame's title
inline constexpr UINT kProductString = 40104;      // the program's name in titles
inline constexpr UINT kModifiedString = 40141;     // before a file's date in the status bar
inline constexpr UINT kFileMissingString = 40146;  // "%s" the path
inline constexpr UINT kFileMissingCaption = 40147;
inline constexpr UINT kReadOnlyString = 40148;
inline constexpr UINT kReadOnlyCaption = 40149;
inline constexpr UINT kKilobyteString = 40151;
inline constexpr UINT kNoPictureString = 40116;    // status text when no picture is shown
inline constexpr UINT kDevelopedFolderString = 40124; // a RAW file's developed twin's sub-folder
inline constexpr UINT kFolderGoneString = 40152;   // the shown folder was removed
inline constexpr UINT kNoFileLeftString = 40139;
inline constexpr UINT kTurnedQuestion = 40125;    // save the turned picture?
inline constexpr UINT kTurnedCaption = 40126;
inline constexpr UINT kSaveAsButton = 40127;
inline constexpr UINT kOpenInMainText = 40160; // text tool bar
inline constexpr UINT kEditText = 40161;
inline constexpr UINT kPrintText = 40162;   // the last file was deleted
inline constexpr UINT kOriginalsFolderString = 40123; // a picture's companion copies' sub-folder

// Menus of the bundle.
inline constexpr DWORD kFrameMenu = 4401;
inline constexpr DWORD kContextMenu = 4402;

} // namespace orquil::standalone
