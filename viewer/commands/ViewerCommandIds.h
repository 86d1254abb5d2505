#pragma once
// Command ids of the viewer's file, clipboard, open and close, shell, stepping, window and zoom
// commands, and the texts they show.

#include "platform/base/WinTypes.h"

// File commands.
inline constexpr WORD VIEWER_EDIT_DELETE = 2261;
inline constexpr WORD VIEWER_EDIT_RENAME = 2262;
inline constexpr WORD VIEWER_EDIT_DESCRIBE = 2263;
inline constexpr WORD VIEWER_EDIT_TOGGLETAG = 12210;
inline constexpr WORD VIEWER_EDIT_COPYTO = 2274;
inline constexpr WORD VIEWER_EDIT_MOVETO = 2275;
// Clipboard commands (Copy is 2260, declared with the frame).
inline constexpr WORD VIEWER_EDIT_CUT = 2281;
inline constexpr WORD VIEWER_EDIT_PASTE = 2273;
inline constexpr WORD VIEWER_EDIT_SELECTNONE = 2279;
// Open, close, shell and desktop commands.
inline constexpr WORD VIEWER_FILE_OPEN = 2258;
inline constexpr WORD VIEWER_FILE_CLOSE = 2255;
inline constexpr WORD VIEWER_FILE_CLOSEALL = 2256;
inline constexpr WORD VIEWER_FILE_SHELLOPEN = 2233;
inline constexpr WORD VIEWER_FILE_SHELLEDIT = 2334;
inline constexpr WORD VIEWER_WALLPAPER = 2264;
inline constexpr WORD VIEWER_WALLPAPER_CENTERED = 2265;
inline constexpr WORD VIEWER_WALLPAPER_TILED = 2266;
inline constexpr WORD VIEWER_WALLPAPER_BLANK = 2267;
inline constexpr WORD VIEWER_WALLPAPER_STRETCHED = 21897;
// Stepping commands.
inline constexpr WORD VIEWER_VIEW_FIRST = 2234;
inline constexpr WORD VIEWER_VIEW_LAST = 2236;
inline constexpr WORD VIEWER_VIEW_SSPREV = 2271;
inline constexpr WORD VIEWER_VIEW_SSNEXT = 2269;
inline constexpr WORD VIEWER_TOOLS_STOPRESUME = 2243;
inline constexpr WORD VIEWER_TOOLS_PLUGINSETTINGS = 2288;
// Window commands.
inline constexpr WORD VIEWER_VIEW_RELOAD = 2237;
inline constexpr WORD VIEWER_VIEW_STATUSBAR = 2247;
inline constexpr WORD VIEWER_VIEW_TOOLBAR = 2252;
inline constexpr WORD VIEWER_MINIMIZE = 2327;
inline constexpr WORD VIEWER_TAB = 2324;
inline constexpr WORD VIEWER_SECONDMONITOR_LIST = 22811;
inline constexpr WORD VIEWER_SECONDMONITOR_PREVIEW = 22807;
// Zoom commands (in, out, 100 % and lock are declared with the frame).
inline constexpr WORD VIEWER_ZOOM_AUTO = 2253;
inline constexpr WORD VIEWER_ZOOM_WIDTH = 2300;
inline constexpr WORD VIEWER_ZOOM_HEIGHT = 2301;
inline constexpr WORD VIEWER_ZOOM_AREA = 2331;

// Texts.
inline constexpr int kViewerCopyFailedString = 605;
inline constexpr int kViewerDeleteFailedString = 1491;
inline constexpr int kViewerClipboardErrorCaption = 655;
inline constexpr int kViewerPastedPictureName = 963;
inline constexpr int kViewerOpenDialogTitle = 1035;
