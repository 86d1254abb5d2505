#pragma once
// The viewer's order of travel through its entry list and its zoom steps, apart from the frame so
// that they stand on their own: which entry comes next for each sequence, the random order and
// its inverse, the step table of the zoom commands and the fit factor of the zoom modes.

#include <vector>

namespace orquil::viewer {

/// Sequences of travel (the frame's direction and the slideshow's "ViewerSSSequenceMode").
enum Sequence : int { kForward = 0, kBackward = 1, kRandomForward = 2, kRandomBackward = 3, kFirst = 4, kLast = 5 };

/// A permutation of 0..count-1 (position to entry) with the current entry first, and its inverse.
struct RandomOrder {
    std::vector<int> order;
    std::vector<int> position;
    bool Empty() const { return order.empty(); }
};

/// Draws a random order with the classic generator seeded with seed.
RandomOrder BuildRandomOrder(int count, int current, unsigned seed);

/// Which entries may be stepped onto (in an edit session only those the session supports).
using Qualifies = bool (*)(int index, const void* context);

/// The entry after current in the sequence; current when there is none. A random sequence builds
/// its order when it is missing (and again on a forward wrap) with the seed given.
int NextIndex(int sequence, bool wrap, int current, int count, RandomOrder& random, unsigned seed,
              Qualifies qualifies = nullptr, const void* context = nullptr);

/// The zoom percentage one step up or down from the factor, in the table of 23 steps 1..10000.
int GetNextZoomStep(double zoom, bool up);

/// The zoom factor that fits a width x height image into the area for a zoom mode (1 fit width,
/// 2 fit height, 3 fit, others 1.0): limited to 0.01..100, and not below min(current, 1) unless
/// shrinking is allowed, nor above max(current, 1) unless enlarging is. -1 without an image.
double FitZoomFactor(int mode, int width, int height, int areaWidth, int areaHeight, double current, bool autoShrink,
                     bool autoZoom);

/// The length of a smooth zoom in milliseconds.
inline constexpr int kSmoothZoomMilliseconds = 200;

/// The next step of a smooth zoom from base to target, now at current after step steps and
/// elapsed milliseconds: a tenth of the way first, then what is left spread over the time left.
/// A step within the first millisecond counts as one millisecond old.
double SmoothZoomStep(double target, double current, double base, int step, unsigned elapsed);

/// Where the decode progress pane (0..10000) moves for a decode progress of 0..10000 while it
/// shows shown: -1 leaves it. It moves in strides of more than 1000, then on every call above
/// 9000, never to 10000 itself; a picture without a height has no progress to show.
int DecodeProgressPosition(int progress, int nativeHeight, int shown);

} // namespace orquil::viewer
