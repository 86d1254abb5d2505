#pragma once
// LibRaw's developed picture in memory, released with LibRaw's own call.

#include <libraw/libraw.h>

#include <memory>

namespace orquil::bench {

struct LibRawImageRelease {
    void operator()(libraw_processed_image_t* image) const { LibRaw::dcraw_clear_mem(image); }
};
using LibRawImage = std::unique_ptr<libraw_processed_image_t, LibRawImageRelease>;

} // namespace orquil::bench
