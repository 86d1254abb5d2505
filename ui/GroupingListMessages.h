#pragma once
// Messages of the grouped list control, posted or sent to its own window (subclasses handle them in
// WindowProc), to its parent, or from its pop-ups.

#include "platform/window/WindowMessages.h"

inline constexpr UINT GLM_HEADERWIDTHCHANGED = WM_USER + 1;
inline constexpr UINT GLM_REDRAW = WM_USER + 2;
inline constexpr UINT GLM_LAYOUTCHANGED = WM_USER + 3;
inline constexpr UINT GLM_VISIBLERANGECHANGED = WM_USER + 5;
inline constexpr UINT GLM_REDRAWITEM = WM_USER + 6;
inline constexpr UINT GLM_SELCHANGED = WM_USER + 7;
inline constexpr UINT GLM_BEGINDRAG = WM_USER + 8;
inline constexpr UINT GLM_MOUSEOVERITEM = WM_USER + 9;
inline constexpr UINT GLM_FOCUSCHANGING = WM_USER + 10;
inline constexpr UINT GLM_SCROLLTOITEM = WM_USER + 11;
inline constexpr UINT GLM_VISIBLERANGEPOSTED = WM_USER + 12;
inline constexpr UINT GLM_HIDECONTENTS = WM_USER + 14;
inline constexpr UINT GLM_PREVGROUP = WM_USER + 15;
inline constexpr UINT GLM_SHOWCONTENTS = WM_USER + 16;
inline constexpr UINT GLM_NEXTGROUP = WM_USER + 17;
inline constexpr UINT GLM_GETCOUNTFORMATS = WM_USER + 19;
inline constexpr UINT GLM_GETEMPTYCONTENTSTEXT = WM_USER + 21;
inline constexpr UINT GLM_COLUMNSREORDERED = WM_USER + 22;
inline constexpr UINT GLM_PARENTPREPAINT = WM_USER + 100;

/// The marquee auto-scroll timer of the grouped list.
inline constexpr UINT_PTR GLM_MARQUEE_TIMER = 32000;
