#pragma once
// Registry reads the pages share.

#include "platform/registry/Registry.h"

/// A REG_DWORD value of the open key; false, with out untouched, when it is missing or of another
/// type or size.
inline bool ReadPageDword(HKEY key, const char16_t* name, DWORD& out)
{
    DWORD value = 0, bytes = sizeof value, type = 0;
    if (RegQueryValueExW(key, name, nullptr, &type, reinterpret_cast<BYTE*>(&value), &bytes) != ERROR_SUCCESS ||
        type != REG_DWORD || bytes != sizeof value)
        return false;
    out = value;
    return true;
}
