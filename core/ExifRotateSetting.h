#pragma once
// The standard decoder's "rotate by the camera's orientation tag" switch, read in one place for
// everything that honours it.

#include "platform/base/WinTypes.h"

namespace orquil {

/// The stored value; 1 (on) when it is missing or not a 32-bit number.
DWORD ReadExifRotateSetting();

} // namespace orquil
