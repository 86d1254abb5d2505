#pragma once
// The texts and pane widths of the viewer's status bar, apart from the bar: the position with the
// page text, the decode time, and how the panes give up room in a narrow window.

#include "platform/base/WinTypes.h"

#include <array>
#include <string>

namespace orquil::viewer {

/// Panes 0..10 of the status bar; pane 11 stretches over what they leave.
inline constexpr int kSizedStatusPanes = 11;
using StatusPaneWidths = std::array<int, kSizedStatusPanes>;

/// "%d/%d" of the position (or the empty-list text), followed by the page text of a picture of
/// several pages ("Page %d of %d", or "%d pages" when its pages cannot be chosen).
std::u16string PositionText(int current, int count, int page, int pages, bool pagesSelectable);

/// The decode time of ms milliseconds as seconds and hundredths.
std::u16string DecodeTimeText(DWORD milliseconds);

/// The widths the panes get in a bar of the available width (less the stretching pane): when they
/// do not fit, the information pane (8) gives up its room first (or is dropped at once when it has
/// no text, and pane 7 starts), then each pane toward pane 0 in turn, down to 0.
StatusPaneWidths FitStatusPanes(StatusPaneWidths widths, int available, bool infoTextEmpty);

} // namespace orquil::viewer
