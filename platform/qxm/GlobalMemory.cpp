/*
 * Keeps each global block as one malloc allocation with a private header in front of the caller's
 * bytes. The handle points to the header, so the other calls first pass it through HeaderOf, which
 * checks the mark, and GlobalLock steps over the header to the bytes. The lock count is only kept
 * and reported: it stops neither freeing nor resizing.
 */
#include "platform/qxm/GlobalMemory.h"

#include <sys/mman.h>

#include <atomic>
#include <cstdlib>
#include <cstring>
#include <new>

namespace {

// Marks our own blocks so a stray pointer handed to GlobalFree is refused, not freed.
constexpr std::uint64_t kBlockMagic = 0x4B434F4C424C4751ull;

struct BlockHeader {
    std::uint64_t magic;
    std::size_t size;
    std::atomic<int> locks;
};

// Rounded up to a multiple of 16 so the bytes keep malloc's 16-byte alignment: a 24-byte header
// takes 32.
constexpr std::size_t kHeaderSize = (sizeof(BlockHeader) + 15) & ~std::size_t{15};

BlockHeader* HeaderOf(HGLOBAL block)
{
    auto* header = reinterpret_cast<BlockHeader*>(block);
    if (header == nullptr || header->magic != kBlockMagic)
        return nullptr;
    return header;
}

std::byte* BytesOf(BlockHeader* header)
{
    return reinterpret_cast<std::byte*>(header) + kHeaderSize;
}

} // namespace

extern "C" {

void AdviseLargePages(void* memory, std::size_t size)
{
    constexpr std::uintptr_t kHugePage = std::uintptr_t{2} << 20;
    const auto begin = reinterpret_cast<std::uintptr_t>(memory);
    // Start rounds up and end rounds down, so neighbouring memory is never advised: 6 MB starting
    // at 3 MB gives 4 to 8 MB.
    const std::uintptr_t first = (begin + kHugePage - 1) & ~(kHugePage - 1);
    const std::uintptr_t end = (begin + size) & ~(kHugePage - 1);
    if (memory && end > first)
        ::madvise(reinterpret_cast<void*>(first), end - first, MADV_HUGEPAGE);
}

HGLOBAL GlobalAlloc(std::uint32_t flags, std::size_t size)
{
    // Without this the sum below could wrap and allocate too little.
    if (size > SIZE_MAX - kHeaderSize)
        return nullptr;
    void* memory = std::malloc(kHeaderSize + size);
    if (memory == nullptr)
        return nullptr;
    // A decoder's page goes across the plug-in boundary in these blocks.
    AdviseLargePages(memory, kHeaderSize + size);
    auto* header = new (memory) BlockHeader{kBlockMagic, size, {0}};
    if (flags & GMEM_ZEROINIT)
        std::memset(BytesOf(header), 0, size);
    return reinterpret_cast<HGLOBAL>(header);
}

HGLOBAL GlobalFree(HGLOBAL block)
{
    if (block == nullptr)
        return nullptr;
    BlockHeader* header = HeaderOf(block);
    if (header == nullptr)
        return block;
    header->magic = 0;
    header->~BlockHeader();
    std::free(header);
    return nullptr;
}

void* GlobalLock(HGLOBAL block)
{
    BlockHeader* header = HeaderOf(block);
    if (header == nullptr)
        return nullptr;
    header->locks.fetch_add(1);
    return BytesOf(header);
}

int GlobalUnlock(HGLOBAL block)
{
    BlockHeader* header = HeaderOf(block);
    if (header == nullptr)
        return 0;
    // A failed exchange reloads expected, and the count never drops below zero. From 2 locks the
    // answer is 1, from 1 or 0 it is 0.
    int expected = header->locks.load();
    while (expected > 0 && !header->locks.compare_exchange_weak(expected, expected - 1)) {
    }
    return expected > 1 ? 1 : 0;
}

std::size_t GlobalSize(HGLOBAL block)
{
    BlockHeader* header = HeaderOf(block);
    return header == nullptr ? 0 : header->size;
}

HGLOBAL GlobalReAlloc(HGLOBAL block, std::size_t size, std::uint32_t flags)
{
    BlockHeader* header = HeaderOf(block);
    if (header == nullptr || size > SIZE_MAX - kHeaderSize)
        return nullptr;
    HGLOBAL fresh = GlobalAlloc(flags, size);
    if (fresh == nullptr)
        return nullptr;
    // Zeroing came before this copy, so only bytes past the old size stay zero. Pointers from
    // earlier locks die with the old block, even when shrinking.
    std::memcpy(GlobalLock(fresh), BytesOf(header), header->size < size ? header->size : size);
    GlobalUnlock(fresh);
    GlobalFree(block);
    return fresh;
}
}
