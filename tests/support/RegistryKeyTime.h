#pragma once
// When a settings key was last written, as the registry keeps it: tests tell a skipped write from a
// stored one by it.
#include "platform/registry/Registry.h"

#include <cstdint>
#include <string>

namespace orquil::test {

/// The key's last write under HKEY_CURRENT_USER, or 0 when it cannot be read.
inline std::uint64_t KeyLastWrite(const std::u16string& path)
{
    HKEY key = nullptr;
    if (RegOpenKeyExW(HKEY_CURRENT_USER, path.c_str(), 0, KEY_READ, &key) != ERROR_SUCCESS)
        return 0;
    FILETIME time{};
    const LONG rc = RegQueryInfoKeyW(key, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr,
                                     nullptr, nullptr, &time);
    RegCloseKey(key);
    return rc == ERROR_SUCCESS ? (std::uint64_t{time.dwHighDateTime} << 32) | time.dwLowDateTime : 0;
}

} // namespace orquil::test
