#pragma once
// The arithmetic of the comparison pane set: where each pane's parts go for one to four panes,
// the zoom steps, the fit zooms, and which image a pane shows next without showing one twice.

#include "platform/base/WinTypes.h"

#include <array>
#include <functional>
#include <optional>
#include <vector>

namespace orquil::compare {

/// x, y, width, height.
struct PaneRect {
    int x = 0;
    int y = 0;
    int width = 0;
    int height = 0;
    bool operator==(const PaneRect&) const = default;
};

struct PaneParts {
    PaneRect view;
    PaneRect histogram;
    PaneRect caption;
    PaneRect buttons;
    bool operator==(const PaneParts&) const = default;
};

/// Height of the per-pane button bar when shown.
inline constexpr int kButtonBarHeight = 24;

/// The parts of the first `count` panes in a client area of width by height, with the caption
/// height (0 when captions are hidden) and the bars and histograms shown or not. Any count
/// outside 1-4 places nothing.
std::vector<PaneParts> LayoutPanes(int count, int width, int height, int captionHeight, bool buttonBars,
                                   bool histograms);

/// The separators drawn between panes: vertical ones at x, horizontal ones at y.
struct Separators {
    std::vector<int> vertical;
    std::vector<int> horizontal;
};
Separators PaneSeparators(int count, int width, int height);

/// The caption height: the widest caption's text width over the client width, rounded up, in
/// lines of lineHeight; three panes get one line more. 0 without captions.
int CaptionHeight(int count, const std::vector<int>& textWidths, int clientWidth, int lineHeight);

/// The zoom table in percent.
inline constexpr std::array<int, 23> kZoomSteps = {1,   2,   3,   5,   7,    10,   15,   20,   30,   50,   70,  100,
                                                   150, 200, 300, 500, 700, 1000, 2000, 3000, 5000, 7000, 10000};
/// The next step in from the zoom factor (1.0 = 100 %); 10000 at the end.
int ZoomInPercent(double zoom);
/// The next step out; 1 at the end.
int ZoomOutPercent(double zoom);
bool CanZoomIn(double zoom);
bool CanZoomOut(double zoom);

/// Fit zooms of an image in a pane's client area (8 pixels of border); 0 without an image.
double FitWidthZoom(int clientWidth, int imageWidth);
double FitHeightZoom(int clientHeight, int imageHeight);
double FitZoom(int clientWidth, int clientHeight, int imageWidth, int imageHeight);

/// The next (or previous) list index for a pane that shows `current`, skipping the indexes that
/// other panes show; -1 past either end. `step` answers the neighbour in the list's layout or -1.
int FindOtherImage(int current, const std::vector<int>& shownElsewhere, const std::function<int(int)>& step);

} // namespace orquil::compare
