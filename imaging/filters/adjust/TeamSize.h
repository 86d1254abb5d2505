#pragma once
// How many threads a short pass over a picture is worth: one for every 65536 samples, at most the
// team. Passes that run many times a filter (per level, per offset) wake only the threads that pay
// for themselves; each extra one is one more that the pass's end must wait for.

#include <omp.h>

#include <algorithm>
#include <cstddef>

namespace orquil::imaging {

inline int TeamForSamples(std::size_t samples)
{
    const auto most = static_cast<std::size_t>(std::max(1, omp_get_max_threads()));
    return static_cast<int>(std::clamp<std::size_t>(samples >> 16, 1, most));
}

} // namespace orquil::imaging
