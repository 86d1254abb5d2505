// Feeds arbitrary bytes to the lens-distortion reader: the first byte picks whether they are a bare
// opcode list or a whole TIFF/DNG file, the rest are the data.

#include "platform/dng/dng_warp_rectilinear.h"

#include <cstdint>
#include <cstdlib>
#include <span>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    if (size < 1 || size > (1u << 20))
        return 0;
    const std::span<const std::uint8_t> bytes(data + 1, size - 1);
    const dng_opcode_result result = (data[0] & 1) ? ReadWarpRectilinear(bytes) : ReadWarpRectilinearOpcodes(bytes);
    // A warp is handed out exactly when one was found, and always with its planes.
    if ((result.status == dng_opcode_status::found) != result.warp.has_value())
        std::abort();
    if (result.warp && result.warp->planes.empty())
        std::abort();
    return 0;
}
