#pragma once
// The classic 15-bit linear congruential generator behind rand/srand, with one state per thread,
// so effects that draw random numbers give the same pixels on every run and machine.

#include <cstdint>

namespace orquil::imaging {

inline thread_local std::uint32_t g_randomState = 1;
inline constexpr std::uint32_t kRandomMultiplier = 214013u, kRandomIncrement = 2531011u;

/// Restarts the calling thread's sequence.
inline void SeedRandom(unsigned seed)
{
    g_randomState = seed;
}

/// A seed for one row of a seeded effect: rows drawn from their own sequences give the same pixels
/// however the rows are shared out among threads or strips. Neighbouring rows get unrelated seeds
/// (the generator's first draws of nearby seeds would be nearly equal).
inline unsigned RowSeed(unsigned seed, int row)
{
    std::uint32_t h = seed * 0x9E3779B1u + static_cast<std::uint32_t>(row);
    h ^= h >> 16;
    h *= 0x85EBCA6Bu;
    h ^= h >> 13;
    h *= 0xC2B2AE35u;
    h ^= h >> 16;
    return h;
}

/// The next value of the calling thread's sequence, 0..32767.
inline int Random()
{
    g_randomState = g_randomState * kRandomMultiplier + kRandomIncrement;
    return static_cast<int>((g_randomState >> 16) & 0x7FFF);
}

/// Puts the calling thread's sequence where it stands after `draws` draws from `seed`, so rows
/// shared out among threads can each take their part of one sequence.
inline void SeedRandomAfter(unsigned seed, std::uint64_t draws)
{
    std::uint32_t multiplier = kRandomMultiplier, increment = kRandomIncrement; // one draw: x -> m x + c
    std::uint32_t state = seed;
    for (; draws; draws >>= 1) {
        if (draws & 1)
            state = state * multiplier + increment;
        increment = increment * multiplier + increment;
        multiplier *= multiplier;
    }
    g_randomState = state;
}

} // namespace orquil::imaging
