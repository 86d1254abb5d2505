#pragma once
// What the view tools read from the mouse messages the edit view passes them: the key and button
// flags, and the client-area hit code of a cursor query.

#include "platform/base/WinTypes.h"

namespace viewtools {

inline constexpr UINT kMkLButton = 0x0001;
inline constexpr UINT kMkRButton = 0x0002;
inline constexpr UINT kMkShift = 0x0004;
inline constexpr UINT kMkControl = 0x0008;
inline constexpr UINT kHitClient = 1;

} // namespace viewtools
