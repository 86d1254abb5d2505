#pragma once
// The viewer's strings and menus in the language bundle.

#include "platform/base/WinTypes.h"

namespace orquil::standalone {

inline constexpr UINT kCompanyString = 42101;
inline constexpr UINT kHandOverFailedCaption = 42107; // the main program could not be started
inline constexpr UINT kHandOverNoMemory = 42113;
inline constexpr UINT kHandOverBadProgram = 42114;
inline constexpr UINT kHandOverFailed = 42115;
inline constexpr UINT kHandOverNoFolder = 42117; // 42116 already names the status text below
inline constexpr UINT kTitleString = 42103;        // the frame's title
inline constexpr UINT kProductString = 42104;      // the program's name in titles
inline constexpr UINT kModifiedString = 42141;     // before a file's date in the status bar
inline constexpr UINT kFileMissingString = 42146;  // "%s" the path
inline constexpr UINT kFileMissingCaption = 42147;
inline constexpr UINT kCopyFailedCaption = 42108; // the picture could not go on the clipboard
inline constexpr UINT kDeepSaveString = 42142;    // saving a turned picture of more than 8 bits a channel
inline constexpr UINT kDeepSaveCaption = 42143;
inline constexpr UINT kReadOnlyString = 42148;
inline constexpr UINT kReadOnlyCaption = 42149;
inline constexpr UINT kKilobyteString = 42151;
inline constexpr UINT kNoPictureString = 42116;    // status text when no picture is shown
inline constexpr UINT kDevelopedFolderString = 42124; // a RAW file's developed twin's sub-folder
inline constexpr UINT kFolderGoneString = 42152;   // the shown folder was removed
inline constexpr UINT kNoFileLeftString = 42139;
inline constexpr UINT kNoFileLeftCaption = 42140;
inline constexpr UINT kNoFileTitle = 42150;        // the title when no file is left
inline constexpr UINT kFileGoneString = 42153;     // "%s" the path: the shown file went outside
inline constexpr UINT kTurnedQuestion = 42125;    // save the turned picture?
inline constexpr UINT kTurnedCaption = 42126;
inline constexpr UINT kSaveAsButton = 42127;
inline constexpr UINT kOpenInMainText = 42160; // text tool bar
inline constexpr UINT kEditText = 42161;
inline constexpr UINT kPrintText = 42162;   // the last file was deleted
inline constexpr UINT kOriginalsFolderString = 42123; // a picture's companion copies' sub-folder
// Tips of the image tool bar's buttons.
inline constexpr UINT kTipPrevious = 42170;
inline constexpr UINT kTipNext = 42171;
inline constexpr UINT kTipTurnLeft = 42172;
inline constexpr UINT kTipTurnRight = 42173;
inline constexpr UINT kTipZoomIn = 42174;
inline constexpr UINT kTipZoomOut = 42175;
inline constexpr UINT kTipDelete = 42176;
inline constexpr UINT kTipFit = 42177;
inline constexpr UINT kTipActualSize = 42178;
inline constexpr UINT kTipFullScreen = 42179;
inline constexpr UINT kDriveGoneString = 42198;  // the shown picture's drive or medium went
inline constexpr UINT kDriveGoneCaption = 42210;
inline constexpr UINT kAssociationQuestion = 46020; // other programs open some picture types

// Menus of the bundle.
inline constexpr DWORD kFrameMenu = 4401;
inline constexpr DWORD kContextMenu = 4402;

} // namespace orquil::standalone
