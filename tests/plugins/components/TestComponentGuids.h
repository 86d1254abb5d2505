#pragma once
// The GUIDs the test component libraries offer, numbered by a seed.

#include "platform/base/WinTypes.h"

inline GUID TestComponentGuid(int seed)
{
    GUID guid;
    guid.Data1 = 0x11110000u + static_cast<DWORD>(seed);
    guid.Data2 = 0x2222;
    guid.Data3 = 0x3333;
    for (int i = 0; i < 8; ++i)
        guid.Data4[i] = static_cast<BYTE>(seed + i);
    return guid;
}
