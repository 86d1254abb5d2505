#pragma once
// The start-up panel passes folders as the bytes of their item-ID lists.
#include "core/ShellItemList.h"
#include "platform/base/WinTypes.h"

#include <cstddef>
#include <span>
#include <vector>

inline std::vector<BYTE> StartupPidlBytes(LPCITEMIDLIST list)
{
    if (!list)
        return {};
    const std::span<const std::byte> bytes = PidlBytes(list);
    const auto* first = reinterpret_cast<const BYTE*>(bytes.data());
    return std::vector<BYTE>(first, first + bytes.size());
}

/// Null for no bytes or bytes that are no item-ID list.
inline UniquePidl StartupPidlFromVector(const std::vector<BYTE>& bytes)
{
    if (bytes.empty())
        return nullptr;
    return PidlFromBytes(std::as_bytes(std::span<const BYTE>(bytes)));
}
