/*
 * Records the size of the biggest request that reaches operator new: the replaced operators pass
 * each size to Note, which raises one atomic maximum that tests reset and read.
 */
#include "LargestAllocation.h"

#include <atomic>
#include <cstdlib>
#include <new>

namespace {

std::atomic<std::size_t> g_largest{0};

void Note(std::size_t size)
{
    std::size_t seen = g_largest.load(std::memory_order_relaxed);
    // A failed exchange reloads seen with the current maximum, so the loop ends once size is
    // stored or another thread has stored one at least as large.
    while (size > seen && !g_largest.compare_exchange_weak(seen, size, std::memory_order_relaxed)) {
    }
}

} // namespace

namespace blockstore_test {

void ResetLargestAllocation()
{
    g_largest.store(0, std::memory_order_relaxed);
}

std::size_t LargestAllocation()
{
    return g_largest.load(std::memory_order_relaxed);
}

} // namespace blockstore_test

// Every plain form is replaced, so each block is taken and given back by malloc and free alike
// (the sanitizers check that the two ends match).
void* operator new(std::size_t size)
{
    Note(size);
    // Asks for 1 byte when size is 0, since malloc(0) may return null, which would end here in
    // bad_alloc.
    if (void* p = std::malloc(size ? size : 1))
        return p;
    throw std::bad_alloc();
}

void* operator new[](std::size_t size)
{
    return ::operator new(size);
}

void* operator new(std::size_t size, const std::nothrow_t&) noexcept
{
    Note(size);
    return std::malloc(size ? size : 1);
}

void* operator new[](std::size_t size, const std::nothrow_t&) noexcept
{
    return ::operator new(size, std::nothrow);
}

void operator delete(void* p) noexcept
{
    std::free(p);
}

void operator delete[](void* p) noexcept
{
    std::free(p);
}

void operator delete(void* p, std::size_t) noexcept
{
    std::free(p);
}

void operator delete[](void* p, std::size_t) noexcept
{
    std::free(p);
}

void operator delete(void* p, const std::nothrow_t&) noexcept
{
    std::free(p);
}

void operator delete[](void* p, const std::nothrow_t&) noexcept
{
    std::free(p);
}
