#pragma once
// Small numeric helpers shared by the imaging routines.

#include "platform/base/WinMath.h"

namespace orquil::imaging {

template <typename T> constexpr T Clamp(T v, T lo, T hi)
{
    return v < lo ? lo : (v > hi ? hi : v);
}

} // namespace orquil::imaging
