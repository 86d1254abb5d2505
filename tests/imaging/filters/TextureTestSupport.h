#pragma once
// Pictures and comparisons for the edge, tone, texture and effect filter tests.

#include "ImagingTestSupport.h"

#include "imaging/CImageFilter.h"

#include <gtest/gtest.h>

#include <atomic>
#include <cstring>
#include <functional>

namespace orquil::test {

/// A 24-bit picture whose pixel (x, y) is colour(x, y) as blue, green, red.
inline CDIBPtr Make24(int width, int height, const std::function<void(int, int, BYTE*)>& colour)
{
    CDIBPtr dib = CDIBFactory::Acquire()->GetDIB(width, height, 24);
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x)
            colour(x, y, dib->GetScanLine(y) + 3 * x);
    return dib;
}

inline CDIBPtr Random24(int width, int height, unsigned seed)
{
    CDIBPtr dib = CDIBFactory::Acquire()->GetDIB(width, height, 24);
    FillRandom(dib, seed);
    return dib;
}

inline CDIBPtr Flat24(int width, int height, BYTE b, BYTE g, BYTE r)
{
    return Make24(width, height, [&](int, int, BYTE* p) {
        p[0] = b;
        p[1] = g;
        p[2] = r;
    });
}

/// True when both hold the same pixels (row padding ignored).
inline bool SameImagePixels(const CDIBPtr& a, const CDIBPtr& b)
{
    if (!a || !b || a->GetWidth() != b->GetWidth() || a->GetHeight() != b->GetHeight() ||
        a->GetBitCount() != b->GetBitCount())
        return false;
    const std::size_t bytes = (static_cast<std::size_t>(a->GetWidth()) * a->GetBitCount() + 7) / 8;
    for (int y = 0; y < a->GetHeight(); ++y)
        if (std::memcmp(a->GetScanLine(y), b->GetScanLine(y), bytes) != 0)
            return false;
    return true;
}

inline const BYTE* PixelAt(const CDIBPtr& dib, int x, int y)
{
    return dib->GetScanLine(y) + x * (dib->GetBitCount() / 8);
}

/// A progress callback that answers 0 from the n-th call on (user: a CancelAfter).
struct CancelAfter {
    int calls = 0;
    int allowed = 0;
    static int Progress(void* user, int, int)
    {
        auto* self = static_cast<CancelAfter*>(user);
        return ++self->calls > self->allowed ? 0 : 1;
    }
};

/// Strip runs see this many processors while the guard lives.
class ProcessorCountGuard {
public:
    explicit ProcessorCountGuard(int count) { SetFilterProcessorCountForTest(count); }
    ~ProcessorCountGuard() { SetFilterProcessorCountForTest(0); }
    ProcessorCountGuard(const ProcessorCountGuard&) = delete;
    ProcessorCountGuard& operator=(const ProcessorCountGuard&) = delete;
};

template <class Filter> CDIBPtr RunFilter(const CDIBPtr& input, CFilterParams& params)
{
    Filter filter;
    CDIBPtr output;
    return filter.Apply(output, input, params);
}

} // namespace orquil::test
