#pragma once
// Makes the calling thread's allocations of one exact size fail, as memory running out would, so a
// filter's handling of a failed work buffer can be seen.

#include <cstddef>

namespace orquil::test {

/// While it lives, every allocation of `size` bytes on this thread fails (std::bad_alloc, or null
/// from the nothrow forms).
class ScopedFailingAllocation {
public:
    explicit ScopedFailingAllocation(std::size_t size);
    ~ScopedFailingAllocation();
    ScopedFailingAllocation(const ScopedFailingAllocation&) = delete;
    ScopedFailingAllocation& operator=(const ScopedFailingAllocation&) = delete;
    /// How many allocations failed so far.
    int Failures() const;
};

} // namespace orquil::test
