// Handle blocks: a size word in front of the bytes, so any side can ask the size. Built into the
// program and into the scanner module alike: both take them from the same allocator.

#include "platform/scan/Twain.h"

#include <cstdlib>

TW_HANDLE TwainAlloc(std::size_t size)
{
    if (size > (std::size_t{1} << 32))
        return nullptr;
    auto* block = static_cast<std::uint64_t*>(std::calloc(1, size + sizeof(std::uint64_t)));
    if (!block)
        return nullptr;
    block[0] = size;
    return block;
}

void* TwainLock(TW_HANDLE handle)
{
    return handle ? static_cast<std::uint64_t*>(handle) + 1 : nullptr;
}

std::size_t TwainSize(TW_HANDLE handle)
{
    return handle ? static_cast<std::size_t>(static_cast<std::uint64_t*>(handle)[0]) : 0;
}

void TwainFree(TW_HANDLE handle)
{
    std::free(handle);
}
