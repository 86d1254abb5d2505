// Feeds arbitrary bytes to the component GUID cache reader as a registry value, and checks that
// what it read writes back as the same bytes (less a cut tail).

#include "plugins/CExternalComponentInfo.h"

#include <cstdint>
#include <cstdlib>
#include <cstring>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    FILETIME time{};
    std::vector<GUID> guids;
    if (!DecodeComponentInfoCache(data, size, time, guids))
        return 0;
    ComponentGuidTable table;
    table.SetOwnsItems(true);
    for (const GUID& guid : guids)
        table.Add(new GUID(guid));
    const std::vector<BYTE> again = EncodeComponentInfoCache(time, table);
    if (again.size() != 8 + 16 * guids.size() || again.size() > size ||
        std::memcmp(again.data(), data, again.size()) != 0)
        std::abort();
    return 0;
}
