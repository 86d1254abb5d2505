#include "FailingAllocation.h"

#include <cstdlib>
#include <new>

namespace {

thread_local std::size_t t_failingSize = 0;
thread_local int t_failures = 0;

bool Fails(std::size_t size)
{
    if (t_failingSize == 0 || size != t_failingSize)
        return false;
    ++t_failures;
    return true;
}

} // namespace

namespace orquil::test {

ScopedFailingAllocation::ScopedFailingAllocation(std::size_t size)
{
    t_failingSize = size;
    t_failures = 0;
}

ScopedFailingAllocation::~ScopedFailingAllocation() { t_failingSize = 0; }

int ScopedFailingAllocation::Failures() const { return t_failures; }

} // namespace orquil::test

// Every plain form is replaced, so each block is taken and given back by malloc and free alike.
void* operator new(std::size_t size)
{
    if (!Fails(size))
        if (void* p = std::malloc(size ? size : 1))
            return p;
    throw std::bad_alloc();
}

void* operator new[](std::size_t size) { return ::operator new(size); }

void* operator new(std::size_t size, const std::nothrow_t&) noexcept
{
    return Fails(size) ? nullptr : std::malloc(size ? size : 1);
}

void* operator new[](std::size_t size, const std::nothrow_t&) noexcept { return ::operator new(size, std::nothrow); }

void operator delete(void* p) noexcept { std::free(p); }
void operator delete[](void* p) noexcept { std::free(p); }
void operator delete(void* p, std::size_t) noexcept { std::free(p); }
void operator delete[](void* p, std::size_t) noexcept { std::free(p); }
void operator delete(void* p, const std::nothrow_t&) noexcept { std::free(p); }
void operator delete[](void* p, const std::nothrow_t&) noexcept { std::free(p); }
