#pragma once
// Making a libvips peer really do its work: its images are lazy until written out.

#include <benchmark/benchmark.h>
#include <vips/vips.h>

#include <cstddef>

namespace orquil::bench {

/// Renders a libvips result to memory so that its work is really done, as ours is, and drops it.
inline void Render(VipsImage* image)
{
    std::size_t length = 0;
    void* out = image ? vips_image_write_to_memory(image, &length) : nullptr;
    benchmark::DoNotOptimize(out);
    g_free(out);
    if (image)
        g_object_unref(image);
}

} // namespace orquil::bench
