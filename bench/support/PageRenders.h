#pragma once
// An edit page's final renders of a picture, as the page benchmarks time them.

#include "edit/pages/PageTypes.h"
#include "imaging/CDIB.h"

#include <benchmark/benchmark.h>

namespace orquil::bench {

/// Times the page rendering the whole picture once per iteration at the given quality; stops with an
/// error at the first render that fails.
template <class Page>
void RenderPageEachIteration(benchmark::State& state, Page& page, const CDIBPtr& picture, int highQuality)
{
    for (auto _ : state) {
        CDIBPtr out;
        RenderRequest request;
        request.preview = 0;
        request.highQuality = highQuality;
        if (!page.RenderFilteredImage(picture, out, picture->GetRect(), 1, 1, nullptr, nullptr, request)) {
            state.SkipWithError("the render failed");
            return;
        }
        benchmark::DoNotOptimize(out);
    }
}

} // namespace orquil::bench
