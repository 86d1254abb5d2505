#pragma once
// The page side of the page benchmarks: one whole-picture render per iteration, at 1:1.

#include "edit/pages/CTabFilterPage.h"
#include "imaging/CDIB.h"

#include <benchmark/benchmark.h>

namespace orquil::bench {

/// One whole-picture render of the page; null when it failed.
inline CDIBPtr RenderPageOnce(CTabFilterPage& page, const CDIBPtr& picture, int highQuality)
{
    CDIBPtr out;
    RenderRequest request;
    request.preview = 0;
    request.highQuality = highQuality;
    if (!page.RenderFilteredImage(picture, out, picture->GetRect(), 1, 1, nullptr, nullptr, request))
        return {};
    return out;
}

/// A failed render ends the run with an error rather than timing a page that did nothing.
inline void RenderPageLoop(benchmark::State& state, CTabFilterPage& page, const CDIBPtr& picture, int highQuality)
{
    for (auto _ : state) {
        CDIBPtr out = RenderPageOnce(page, picture, highQuality);
        if (!out.IsValid()) {
            state.SkipWithError("the render failed");
            return;
        }
        benchmark::DoNotOptimize(out);
    }
}

} // namespace orquil::bench
