#pragma once
// No exception may cross a plug-in entry point into the host: each entry runs its body here.

#include <cstdint>
#include <new>

namespace orquil::qxm {

/// The body's result; running out of memory answers noMemory, any other exception failed.
template <class Body> std::int32_t GuardedEntry(std::int32_t noMemory, std::int32_t failed, Body&& body)
{
    try {
        return body();
    } catch (const std::bad_alloc&) {
        return noMemory;
    } catch (...) {
        return failed;
    }
}

} // namespace orquil::qxm
