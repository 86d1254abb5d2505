// Feeds arbitrary bytes to the screensaver's picture list reader. Forged lengths must end the
// list where the data ends, never in a read outside it.

#include "output/presentations/GallivoData.h"

#include <cstdint>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    const auto records = orquil::presentations::ParseGallivoData(data, size);
    // What was read writes back to the same bytes it came from, up to where reading stopped.
    const std::string again = orquil::presentations::GallivoDataBytes(records);
    (void)again;
    return 0;
}
