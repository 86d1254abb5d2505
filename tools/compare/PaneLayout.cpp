/*
 * Pure arithmetic for the comparison window: where the parts of one to four panes lie, the lines
 * between them, the caption height, zoom steps and fit factors, and the search for the next image
 * to show. Nothing is stored between calls. The caption height is an input to the layout, so it
 * has to be worked out first. Layout and separators halve and third the width in the same way,
 * which keeps each line in the pixel gap the panes leave.
 */
#include "tools/compare/PaneLayout.h"

#include <algorithm>
#include <set>

namespace orquil::compare {

namespace {

// Cuts off the fraction, so the shares of a height may add up to a pixel less than the whole.
int Times(int value, double share)
{
    return static_cast<int>(value * share);
}

} // namespace

std::vector<PaneParts> LayoutPanes(int count, int width, int height, int captionHeight, bool buttonBars,
                                   bool histograms)
{
    const int W = width;
    const int H = height;
    const int Hb = buttonBars ? kButtonBarHeight : 0;
    const int Hc = captionHeight;
    const double Ki = histograms ? 0.8 : 1.0;
    // This is what 1.0 - 0.8 yields in double arithmetic. It matters because of the truncation: a
    // height of 500 splits into 400 and 99, where 0.2 would give 100.
    const double Kh = histograms ? 0.19999999999999996 : 0.0;
    const int R = H - Hc - Hb;
    const int Wh = W / 2;
    const int Wt = W / 3;
    const int X2 = W * 2 / 3;
    // The upper row is one pixel shorter than the lower, leaving row H / 2 - 1 free for the
    // horizontal separator.
    const int Rt = H / 2 - Hc - Hb - 1;
    const int Rb = H / 2 - Hc - Hb;
    // Stacks a full-height pane from top to bottom: image, histogram, caption, button bar. With H
    // 600, a caption of 20, histograms and no bars, R is 580, the image takes 464, the histogram
    // 115, and the caption starts at 580.
    const auto column = [&](int x, int w, int captionWidth) {
        return PaneParts{{x, 0, w, Times(R, Ki)},
                         {x, Times(R, Ki), w, Times(R, Kh)},
                         {x + 5, R, captionWidth, Hc},
                         {x, H - Hb, w, Hb}};
    };
    std::vector<PaneParts> parts;
    switch (count) {
    case 1:
        parts.push_back(column(0, W, W - 10));
        break;
    case 2:
        parts.push_back(column(0, Wh - 1, Wh - 10));
        parts.push_back(column(Wh, Wh, Wh - 10));
        break;
    case 3:
        parts.push_back(column(0, Wt - 1, Wt - 10));
        parts.push_back(column(Wt, Wt - 1, Wt - 10));
        parts.push_back(column(X2, Wt, Wt - 10));
        break;
    case 4: {
        // Top of the lower histograms: H / 2 plus the image share of the lower row, truncated once
        // at the end. With H 600, a caption of 20 and no bars it is 300 + 224 = 524.
        const int Yb = static_cast<int>(H * (Ki + 1) * 0.5 - Hc * Ki - Hb * Ki);
        for (int slot = 0; slot < 2; ++slot) {
            const int x = slot == 0 ? 0 : Wh;
            parts.push_back(PaneParts{{x, 0, Wh - 1, Times(Rt, Ki)},
                                      {x, Times(Rt, Ki), Wh - 1, Times(Rt, Kh)},
                                      {x + 5, Rt, Wh - 10, Hc},
                                      {x, H / 2 - Hb - 1, Wh - 1, Hb}});
        }
        for (int slot = 0; slot < 2; ++slot) {
            const int x = slot == 0 ? 0 : Wh;
            parts.push_back(PaneParts{{x, H / 2, Wh - 1, Times(Rb, Ki)},
                                      {x, Yb, Wh - 1, Times(Rb, Kh)},
                                      {x + 5, H - Hc - Hb, Wh - 10, Hc},
                                      {x, H - Hb, Wh - 1, Hb}});
        }
        break;
    }
    // Any other count gives an empty list.
    default:
        break;
    }
    return parts;
}

Separators PaneSeparators(int count, int width, int height)
{
    Separators lines;
    if (count == 2) {
        lines.vertical = {width / 2 - 1};
    } else if (count == 3) {
        lines.vertical = {width / 3 - 1, 2 * width / 3 - 1};
    } else if (count == 4) {
        lines.vertical = {width / 2 - 1};
        lines.horizontal = {height / 2 - 1};
    }
    return lines;
}

int CaptionHeight(int count, const std::vector<int>& textWidths, int clientWidth, int lineHeight)
{
    int widest = -1;
    for (const int w : textWidths)
        widest = std::max(widest, w);
    if (widest < 0 || clientWidth <= 0)
        return 0;
    // Rounds up to whole lines: a text 450 wide in a width of 200 needs 3. Three panes get one
    // spare line on top.
    const int lines = (widest + clientWidth - 1) / clientWidth;
    return lines * lineHeight + (count == 3 ? lineHeight : 0);
}

int ZoomInPercent(double zoom)
{
    const int percent = static_cast<int>(zoom * 100 + 0.5);
    // Takes the first step strictly above the rounded percentage, which needs kZoomSteps in
    // ascending order. Beyond the last step the answer stays at the last.
    for (const int step : kZoomSteps)
        if (step > percent)
            return step;
    return kZoomSteps.back();
}

int ZoomOutPercent(double zoom)
{
    const int percent = static_cast<int>(zoom * 100 + 0.5);
    for (auto it = kZoomSteps.rbegin(); it != kZoomSteps.rend(); ++it)
        if (*it < percent)
            return *it;
    return kZoomSteps.front();
}

bool CanZoomIn(double zoom)
{
    // Rounds exactly as ZoomInPercent does, so both agree on whether a higher step exists.
    return static_cast<int>(zoom * 100 + 0.5) < kZoomSteps.back();
}

bool CanZoomOut(double zoom)
{
    return static_cast<int>(zoom * 100 + 0.5) > kZoomSteps.front();
}

double FitWidthZoom(int clientWidth, int imageWidth)
{
    // Eight pixels of the client width are kept free: 808 for an image 1600 wide gives 0.5. An
    // image without width gives 0.
    return imageWidth > 0 ? static_cast<double>(clientWidth - 8) / imageWidth : 0.0;
}

double FitHeightZoom(int clientHeight, int imageHeight)
{
    return imageHeight > 0 ? static_cast<double>(clientHeight - 8) / imageHeight : 0.0;
}

double FitZoom(int clientWidth, int clientHeight, int imageWidth, int imageHeight)
{
    if (imageWidth <= 0 || imageHeight <= 0)
        return 0.0;
    // The smaller factor makes both sides fit.
    return std::min(FitWidthZoom(clientWidth, imageWidth), FitHeightZoom(clientHeight, imageHeight));
}

// Follows step from the current image until it meets one that no other pane shows. If step leads
// 0, 1, 2 and image 1 is shown elsewhere, the answer is 2. A negative step result ends the search
// with -1. The start is not marked as visited, so a step that wraps round can answer the current
// image itself.
int FindOtherImage(int current, const std::vector<int>& shownElsewhere, const std::function<int(int)>& step)
{
    std::set<int> visited;
    int candidate = current;
    for (;;) {
        candidate = step(candidate);
        // A layout that led back to a visited item would walk for ever.
        if (candidate < 0 || !visited.insert(candidate).second)
            return -1;
        if (std::find(shownElsewhere.begin(), shownElsewhere.end(), candidate) == shownElsewhere.end())
            return candidate;
    }
}

} // namespace orquil::compare
