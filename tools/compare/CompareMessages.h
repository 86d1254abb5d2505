#pragma once
// The messages between the comparison file list and the comparison window, and the one a pane
// posts after a resize.

#include "platform/window/WindowMessages.h"

#include <cstdint>
#include <string>

inline constexpr UINT WM_COMPARE_FINISH = WM_USER + 405;         // 1429, posted
inline constexpr UINT WM_COMPARE_ITEM_REMOVED = WM_USER + 406;   // 1430: wParam RemovedCompareItem*, lParam flag
inline constexpr UINT WM_COMPARE_SHOW_IMAGE = WM_USER + 407;     // 1431: wParam path (const std::u16string*), lParam pane
inline constexpr UINT WM_COMPARE_CATEGORY_MENU = WM_USER + 408;  // 1432
inline constexpr UINT WM_COMPARE_OTHER_COMMAND = WM_USER + 409;  // 1433: wParam command id
inline constexpr UINT WM_COMPARE_SET_RATING = WM_USER + 410;     // 1434: wParam 2114-2119
inline constexpr UINT WM_COMPARE_GET_RATING = WM_USER + 411;     // 1435: wParam item or -1
inline constexpr UINT WM_COMPARE_GET_INDICATOR = WM_USER + 412;  // 1436: wParam item
inline constexpr UINT WM_COMPARE_SET_LABEL = WM_USER + 413;      // 1437: wParam 22323-22328
inline constexpr UINT WM_COMPARE_GET_LABEL = WM_USER + 414;      // 1438: wParam item or -1
inline constexpr UINT WM_COMPARE_PANE_RESIZED = WM_USER + 500;   // 1524, posted
inline constexpr UINT WM_COMPARE_MAXIMIZE = WM_APP + 12;         // 32780, posted

/// What message 1430 carries: the removed item's path and the unique id of its entry, which
/// pairs it with the window's entry whatever the positions.
struct RemovedCompareItem {
    std::u16string path;
    std::int32_t entryId = 0;
};
