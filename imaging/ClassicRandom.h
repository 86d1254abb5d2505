#pragma once
// The classic 15-bit linear congruential generator behind rand/srand, with one state per thread,
// so effects that draw random numbers give the same pixels on every run and machine.

#include <cstdint>

namespace orquil::imaging {

inline thread_local std::uint32_t g_randomState = 1;

/// Restarts the calling thread's sequence.
inline void SeedRandom(unsigned seed)
{
    g_randomState = seed;
}

/// The next value of the calling thread's sequence, 0..32767.
inline int Random()
{
    g_randomState = g_randomState * 214013u + 2531011u;
    return static_cast<int>((g_randomState >> 16) & 0x7FFF);
}

} // namespace orquil::imaging
