// The sync list file may be damaged or foreign: reading it takes any bytes without reading outside
// them, and a list it accepts is stored again byte for byte.

#include "options/OnlineSyncList.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    const std::string bytes(reinterpret_cast<const char*>(data), size);
    COnlineSyncList list;
    if (list.Deserialize(bytes)) {
        COnlineSyncList again;
        if (!again.Deserialize(list.Serialize()) || again.Serialize() != list.Serialize())
            std::abort();
    }
    return 0;
}
