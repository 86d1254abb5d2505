// Feeds arbitrary bytes to the path boxes' history readers, as a "HistPaths" or an
// "OnlineHistPaths" value would arrive from the registry. Whatever they accept must be whole:
// every list walks within its own bytes, and writing the items back gives the bytes read.

#include "core/StringOrPidlRecords.h"
#include "online/filelist/bars/OnlineHistPaths.h"

#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <span>

namespace {

void CheckOnlineHistory(const std::uint8_t* data, std::size_t size)
{
    const std::string value(reinterpret_cast<const char*>(data), size);
    std::vector<std::u16string> paths;
    if (!DecodeOnlineHistPaths(value, paths)) {
        if (!paths.empty())
            std::abort();
        return;
    }
    // An accepted value is exactly what writing its paths gives.
    if (paths.size() > kOnlineHistoryLimit || EncodeOnlineHistPaths(paths) != value)
        std::abort();
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    CheckOnlineHistory(data, size);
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
