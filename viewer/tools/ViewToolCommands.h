#pragma once
// Command numbers of the viewer's view tools, panes, captions, ratings and labels, View-mode tools
// and options, in their own namespace so that the frame's other command tables may name them too.

#include "platform/base/WinTypes.h"

namespace orquil::viewtools {

inline constexpr WORD VIEWER_SCROLL_MODE = 2371;
inline constexpr WORD VIEWER_SELECT_MODE = 2372;
inline constexpr WORD VIEWER_ZOOM_MODE = 2373;
inline constexpr WORD VIEWER_PANLOCK = 2160;
inline constexpr WORD VIEWER_VIEW_CAPTIONS = 2303;
inline constexpr WORD VIEWER_SHOWCAPTIONS = 2375;
inline constexpr WORD RATING_ZERO = 2114;
inline constexpr WORD RATING_FIVE = 2119;
inline constexpr WORD VIEWER_LABEL_NONE = 22323;
inline constexpr WORD VIEWER_LABEL_LAST = 22328;
inline constexpr WORD VIEWER_SS_PAUSE = 2353;
inline constexpr WORD VIEWER_SS_PLAY = 2354;
inline constexpr WORD VIEWER_ZOOM_AUTO = 2253;
inline constexpr WORD VIEWER_ZOOM_WIDTH = 2300;
inline constexpr WORD VIEWER_ZOOM_HEIGHT = 2301;
inline constexpr WORD VIEWER_VIEW_RELOAD = 2237;
inline constexpr WORD VIEWER_AUTOROTATE = 11176;
inline constexpr WORD VIEWER_HELP_HELP = 2241;
inline constexpr WORD VIEWER_HELP_KEYBOARD = 2272;
inline constexpr WORD VIEWER_HELP_CONTENTS = 2873;
inline constexpr WORD VIEWER_HELP_RELEASENOTES = 21298;
inline constexpr WORD VIEWER_TOOLS_OPTIONS = 2230;
inline constexpr WORD VIEWER_PROPERTIES_OPTIONS = 11179;
inline constexpr WORD VIEWER_ROTATE_CCW = 2328;
inline constexpr WORD VIEWER_ROTATE_CW = 2329;
// Into one tool of an Edit session from View mode.
inline constexpr WORD VIEWER_TOOLS_EFFECTS = 2880;
inline constexpr WORD VIEWER_TOOLS_ADJUSTEXPOSURE = 2305;
inline constexpr WORD VIEWER_TOOLS_ROTATETOOL = 2896;
inline constexpr WORD VIEWER_TOOLS_RESIZEIMAGE = 2304;
// The picture's metadata in the properties pane.
inline constexpr WORD VIEWER_TOOLS_SETMETADATA = 21853;
inline constexpr WORD VIEWER_CUSTOMIZETOOLBAR = 2349;

} // namespace orquil::viewtools
