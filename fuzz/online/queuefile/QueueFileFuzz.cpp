// A transfer queue file may be cut, foreign or damaged: reading takes any bytes without reading
// outside them, and what it accepts is written and read back to the same bytes.

#include "online/transfer/TransferQueueFile.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    TransferItemList list(TransferItemList::kUploads);
    if (!TransferQueueFile::Parse(list, data, size))
        return 0;
    const std::string once = TransferQueueFile::Serialize(list);
    TransferItemList again(TransferItemList::kUploads);
    if (!TransferQueueFile::Parse(again, reinterpret_cast<const std::uint8_t*>(once.data()), once.size()))
        std::abort();
    TransferItemList third(TransferItemList::kUploads);
    const std::string twice = TransferQueueFile::Serialize(again);
    if (!TransferQueueFile::Parse(third, reinterpret_cast<const std::uint8_t*>(twice.data()), twice.size()) ||
        TransferQueueFile::Serialize(third) != twice)
        std::abort();
    return 0;
}
