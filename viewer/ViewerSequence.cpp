/*
 * Works out numbers for stepping through a list of pictures and for zooming one, plus when a
 * decode progress position is worth reporting. NextIndex turns a sequence code and a current index
 * into the next index, asking an optional filter in its ordered cases. Its random cases walk a
 * permutation made by BuildRandomOrder, which the caller keeps between calls and NextIndex
 * replaces when it no longer fits. The remaining functions depend only on their arguments.
 */
#include "viewer/ViewerSequence.h"

#include "imaging/ClassicRandom.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <utility>

namespace orquil::viewer {

namespace {

// Percentages, which must stay in ascending order because GetNextZoomStep finds its place by
// binary search.
constexpr std::array<int, 23> kZoomSteps = {1,   2,   3,   5,   7,   10,   15,   20,   30,   50,   70,   100,
                                            150, 200, 300, 500, 700, 1000, 2000, 3000, 5000, 7000, 10000};

bool Any(int, const void*)
{
    return true;
}

// Falls back to current when nothing later qualifies, so the caller stays where it is.
int FirstAfter(int current, int count, Qualifies qualifies, const void* context)
{
    for (int i = current + 1; i < count; ++i)
        if (qualifies(i, context))
            return i;
    return current;
}

int FirstBefore(int current, Qualifies qualifies, const void* context)
{
    for (int i = current - 1; i >= 0; --i)
        if (qualifies(i, context))
            return i;
    return current;
}

} // namespace

RandomOrder BuildRandomOrder(int count, int current, unsigned seed)
{
    RandomOrder random;
    if (count <= 0)
        return random;
    random.order.resize(static_cast<std::size_t>(count));
    for (int i = 0; i < count; ++i)
        random.order[static_cast<std::size_t>(i)] = i;
    // The current picture takes slot 0, and the shuffle below leaves it there because r is at
    // least 1.
    std::swap(random.order[0], random.order[static_cast<std::size_t>(std::clamp(current, 0, count - 1))]);
    orquil::imaging::SeedRandom(seed);
    for (int k = 1; k < count; ++k) {
        // The discarded draw still advances the generator; without it the same seed would give
        // another order.
        orquil::imaging::Random();
        const int r = orquil::imaging::Random() % (count - 1) + 1;
        std::swap(random.order[static_cast<std::size_t>(k)], random.order[static_cast<std::size_t>(r)]);
    }
    // The inverse of order: if order[2] is 7, position[7] is 2.
    random.position.resize(random.order.size());
    for (int p = 0; p < count; ++p)
        random.position[static_cast<std::size_t>(random.order[static_cast<std::size_t>(p)])] = p;
    return random;
}

int NextIndex(int sequence, bool wrap, int current, int count, RandomOrder& random, unsigned seed, Qualifies qualifies,
              const void* context)
{
    const bool inSession = qualifies != nullptr;
    if (!qualifies)
        qualifies = Any;
    const int last = count - 1;
    switch (sequence) {
    case kForward: {
        // At index 9 of 10 without a filter, b is 10, giving 0 with wrap and 9 without. With a
        // filter, b falls back to current, so wrap changes nothing.
        const int b = inSession ? FirstAfter(current, count, qualifies, context) : current + 1;
        return b <= last ? b : (wrap ? 0 : last);
    }
    case kBackward: {
        const int b = inSession ? FirstBefore(current, qualifies, context) : current - 1;
        return b >= 0 ? b : (wrap ? last : 0);
    }
    case kRandomForward:
    case kRandomBackward: {
        if (random.Empty() || static_cast<int>(random.order.size()) != count)
            random = BuildRandomOrder(count, current, seed);
        // Guards the lookup in position and the use of order[1] below.
        if (count < 2 || current < 0 || current > last)
            return current;
        const int p = random.position[static_cast<std::size_t>(current)];
        if (sequence == kRandomForward) {
            if (p != last)
                return random.order[static_cast<std::size_t>(p + 1)];
            if (!wrap)
                return current;
            // The new order starts with current, so slot 1 holds a different picture.
            random = BuildRandomOrder(count, current, seed);
            return random.order[1];
        }
        if (p > 0)
            return random.order[static_cast<std::size_t>(p - 1)];
        return wrap ? random.order[static_cast<std::size_t>(last)] : current;
    }
    case kFirst:
        if (!inSession)
            return 0;
        for (int i = 0; i < count; ++i)
            if (qualifies(i, context))
                return i;
        return current;
    case kLast:
        if (!inSession)
            return last;
        for (int i = last; i >= 0; --i)
            if (qualifies(i, context))
                return i;
        return current;
    default: return current;
    }
}

int GetNextZoomStep(double zoom, bool up)
{
    // Rounded to whole percent. From 120 the next step up is 150 and down is 100; from exactly 100
    // they are 150 and 70. Past either end the outermost step is returned.
    const int p = static_cast<int>(std::trunc(zoom * 100 + 0.5));
    if (up) {
        const auto it = std::upper_bound(kZoomSteps.begin(), kZoomSteps.end(), p);
        return it == kZoomSteps.end() ? kZoomSteps.back() : *it;
    }
    const auto it = std::lower_bound(kZoomSteps.begin(), kZoomSteps.end(), p);
    return it == kZoomSteps.begin() ? kZoomSteps.front() : *(it - 1);
}

double FitZoomFactor(int mode, int width, int height, int areaWidth, int areaHeight, double current, bool autoShrink,
                     bool autoZoom)
{
    if (width <= 0 || height <= 0)
        return -1;
    const double dx = static_cast<double>(areaWidth) / width;
    const double dy = static_cast<double>(areaHeight) / height;
    double f = 1.0;
    switch (mode) {
    case 1: f = std::clamp(dx, 0.01, 100.0); break;
    case 2: f = std::clamp(dy, 0.01, 100.0); break;
    case 3: f = std::clamp(std::min(dx, dy), 0.01, 100.0); break;
    default: break;
    }
    // Without autoShrink the result stays at or above the smaller of current and 1: a fit of 0.2
    // becomes 0.5 when current is 0.5, but 1 when current is 2. Without autoZoom the larger of the
    // two caps it likewise.
    const double lo = std::min(current, 1.0);
    const double hi = std::max(current, 1.0);
    if (!autoShrink && lo > f)
        f = lo;
    if (!autoZoom && f > hi)
        f = hi;
    return f;
}

double SmoothZoomStep(double target, double current, double base, int step, unsigned elapsed)
{
    if (step <= 0)
        return (target - base) / 10;
    // Zero milliseconds would divide by zero: the first millisecond is one.
    const double t = std::max(1u, elapsed);
    if (t >= kSmoothZoomMilliseconds)
        return target - current;
    // Divides the remaining distance by the estimated steps left: 4 steps in 100 ms average 25 ms,
    // so 150 ms left would mean a sixth of it.
    return (target - current) / ((kSmoothZoomMilliseconds - t) / (t / step));
}

int DecodeProgressPosition(int progress, int nativeHeight, int shown)
{
    if (nativeHeight <= 0)
        return -1;
    const int p = std::clamp(progress, 0, 10000);
    if (p > 9999)
        return -1;
    // Between the start and 9000, progress must pass shown by more than 1000: with shown at 2000,
    // 3000 yields -1 and 3001 is returned.
    if (p == 0 || p > 9000 || p > shown + 1000)
        return p;
    return -1;
}

} // namespace orquil::viewer
