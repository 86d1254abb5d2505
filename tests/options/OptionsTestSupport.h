/*
 * Reads and writes registry values under HKEY_CURRENT_USER directly, without going through an
 * option group. ReadStored returns a value's type and bytes as a RawValue, which can turn them
 * into a number or a text. The two typed writers build the bytes and pass them to WriteStored.
 */
#pragma once
// Raw access to the values the option groups store, so tests check what is written byte for byte
// and can plant hand-edited or old values before a group loads.
#include "platform/registry/Registry.h"

#include <cstring>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace options_test {

struct RawValue {
    DWORD type = 0;
    std::vector<BYTE> bytes;

    DWORD Dword() const
    {
        DWORD value = 0;
        // Copies at most four bytes; a shorter value leaves the rest zero, and an empty one gives
        // 0.
        std::memcpy(&value, bytes.data(), bytes.size() < sizeof value ? bytes.size() : sizeof value);
        return value;
    }
    /// The stored text without its terminating NUL.
    std::u16string Text() const
    {
        // An odd last byte is dropped by the division.
        std::u16string text(bytes.size() / 2, u'\0');
        std::memcpy(text.data(), bytes.data(), text.size() * 2);
        while (!text.empty() && text.back() == u'\0')
            text.pop_back();
        return text;
    }
};

inline std::optional<RawValue> ReadStored(std::u16string_view keyPath, std::u16string_view name)
{
    HKEY key = nullptr;
    // A view need not end in a NUL, which the registry calls require, so path and name are copied
    // into strings.
    std::u16string path(keyPath);
    if (RegOpenKeyExW(HKEY_CURRENT_USER, path.c_str(), 0, KEY_READ, &key) != ERROR_SUCCESS)
        return std::nullopt;
    std::u16string valueName(name);
    RawValue value;
    DWORD size = 0;
    // The first call, without a buffer, gets the size and the second gets the data. A missing key
    // and a missing value both end as nullopt, while a value of zero bytes is returned with empty
    // bytes.
    LONG status = RegQueryValueExW(key, valueName.c_str(), nullptr, &value.type, nullptr, &size);
    if (status == ERROR_SUCCESS) {
        value.bytes.resize(size);
        status = RegQueryValueExW(key, valueName.c_str(), nullptr, &value.type, value.bytes.data(), &size);
        value.bytes.resize(size);
    }
    RegCloseKey(key);
    if (status != ERROR_SUCCESS)
        return std::nullopt;
    return value;
}

inline bool WriteStored(std::u16string_view keyPath, std::u16string_view name, DWORD type,
                        const std::vector<BYTE>& bytes)
{
    HKEY key = nullptr;
    std::u16string path(keyPath);
    // Opens the key or creates it, so a test can plant values before a group has ever been saved.
    if (RegCreateKeyExW(HKEY_CURRENT_USER, path.c_str(), 0, nullptr, 0, KEY_ALL_ACCESS, nullptr, &key, nullptr) !=
        ERROR_SUCCESS)
        return false;
    std::u16string valueName(name);
    const LONG status = RegSetValueExW(key, valueName.c_str(), 0, type, bytes.data(), DWORD(bytes.size()));
    RegCloseKey(key);
    return status == ERROR_SUCCESS;
}

inline bool WriteStoredDword(std::u16string_view keyPath, std::u16string_view name, DWORD value)
{
    std::vector<BYTE> bytes(sizeof value);
    std::memcpy(bytes.data(), &value, sizeof value);
    return WriteStored(keyPath, name, REG_DWORD, bytes);
}

inline bool WriteStoredText(std::u16string_view keyPath, std::u16string_view name, std::u16string_view text)
{
    // The extra, zeroed character is the terminating NUL: "HH:mm" takes (5 + 1) * 2 = 12 bytes.
    std::vector<BYTE> bytes((text.size() + 1) * 2, 0);
    std::memcpy(bytes.data(), text.data(), text.size() * 2);
    return WriteStored(keyPath, name, REG_SZ, bytes);
}

} // namespace options_test
