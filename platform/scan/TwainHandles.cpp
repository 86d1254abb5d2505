// Handle blocks: byte vectors of the heap, so any side can ask the size and the program can take a
// transferred page's bytes over as they lie. Built into the program and into the scanner module
// alike: both take them from the same allocator.

#include "platform/scan/Twain.h"

#include <new>
#include <utility>
#include <vector>

namespace {

using HandleBytes = std::vector<std::uint8_t>;

HandleBytes* BytesOf(TW_HANDLE handle)
{
    return static_cast<HandleBytes*>(handle);
}

} // namespace

TW_HANDLE TwainAlloc(std::size_t size)
{
    if (size > (std::size_t{1} << 32))
        return nullptr;
    try {
        return new HandleBytes(size);
    } catch (const std::bad_alloc&) {
        return nullptr;
    }
}

void* TwainLock(TW_HANDLE handle)
{
    return handle ? BytesOf(handle)->data() : nullptr;
}

std::size_t TwainSize(TW_HANDLE handle)
{
    return handle ? BytesOf(handle)->size() : 0;
}

void TwainFree(TW_HANDLE handle)
{
    delete BytesOf(handle);
}

std::vector<std::uint8_t> TwainTake(TW_HANDLE handle)
{
    if (!handle)
        return {};
    HandleBytes bytes = std::move(*BytesOf(handle));
    delete BytesOf(handle);
    return bytes;
}
