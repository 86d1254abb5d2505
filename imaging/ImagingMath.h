#pragma once
// Small numeric helpers shared by the imaging routines.

#include "platform/base/WinMath.h"
#include "platform/base/WinTypes.h"

#include <cmath>
#include <cstdint>

namespace orquil::imaging {

template <typename T> constexpr T Clamp(T v, T lo, T hi)
{
    return v < lo ? lo : (v > hi ? hi : v);
}

/// A little-endian 16-bit word at any byte address (64-bit and 16-bit grey pixels).
inline WORD LoadWord(const BYTE* p)
{
    return static_cast<WORD>(p[0] | (p[1] << 8));
}

inline void StoreWord(BYTE* p, unsigned v)
{
    p[0] = static_cast<BYTE>(v);
    p[1] = static_cast<BYTE>(v >> 8);
}

/// A kernel weight in fixed point with the given scale, rounded to nearest on both sides of zero
/// (a cast after adding a half rounds negative lobes up and biases every sum).
inline std::int32_t FixedWeight(double weight, double scale)
{
    return static_cast<std::int32_t>(std::floor(weight * scale + 0.5));
}

} // namespace orquil::imaging
