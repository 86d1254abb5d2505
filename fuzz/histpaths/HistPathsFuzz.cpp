// Feeds arbitrary bytes to the path box's history reader, as a "HistPaths" value would arrive
// from the registry. Whatever it accepts must be whole: every list walks within its own bytes,
// and writing the items back gives the records it read, byte for byte.

#include "core/StringOrPidlRecords.h"

#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <span>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    const auto bytes = std::as_bytes(std::span(data, size));
    std::vector<StringOrPIDL> items;
    if (!DecodeStringOrPidlRecords(bytes, items))
        return 0;
    for (const StringOrPIDL& item : items)
        if (item.list && GetPidlSize(item.list.get()) != item.listSize)
            std::abort();
    // The encoded records (without the closing zero word) are exactly the bytes the reader took.
    const std::vector<std::byte> again = EncodeStringOrPidlRecords(items);
    const std::size_t records = again.size() - 2;
    if (records > size || std::memcmp(again.data(), data, records) != 0)
        std::abort();
    return 0;
}
