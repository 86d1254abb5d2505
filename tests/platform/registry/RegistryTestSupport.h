/*
 * Wraps the registry calls so that tests handle value data as byte strings and names as UTF-16
 * strings. Keys are opened or created into a scoped handle that closes itself, and the read, write
 * and listing helpers take the raw handle it converts to. Win32 codes are returned unchanged for
 * the test to check, except in the listing helpers, which return what they collected.
 */
#pragma once
// Small helpers for the registry tests.

#include "platform/registry/Registry.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace orquil::test {

/// A key handle closed at the end of the scope.
class ScopedKey {
public:
    ScopedKey() = default;
    ~ScopedKey() { Reset(); }
    ScopedKey(const ScopedKey&) = delete;
    ScopedKey& operator=(const ScopedKey&) = delete;

    // Closes the held key first, so one object can be passed to several open or create calls in
    // turn.
    HKEY* Out()
    {
        Reset();
        return &m_key;
    }
    HKEY Get() const { return m_key; }
    operator HKEY() const { return m_key; }
    void Reset()
    {
        if (m_key)
            RegCloseKey(m_key);
        // Nulling the handle makes a second Reset, or the destructor after it, do nothing.
        m_key = nullptr;
    }

private:
    HKEY m_key = nullptr;
};

inline LONG CreateKey(HKEY root, const char16_t* path, ScopedKey& key, REGSAM access = KEY_READ | KEY_WRITE,
                      DWORD* disposition = nullptr)
{
    return RegCreateKeyExW(root, path, 0, nullptr, REG_OPTION_NON_VOLATILE, access, nullptr, key.Out(), disposition);
}

inline LONG OpenKey(HKEY root, const char16_t* path, ScopedKey& key, REGSAM access = KEY_READ)
{
    return RegOpenKeyExW(root, path, 0, access, key.Out());
}

inline std::string Bytes(const void* data, std::size_t size)
{
    return std::string(static_cast<const char*>(data), size);
}

// Adds no terminator: u"one" gives 3 * 2 = 6 bytes.
inline std::string Utf16Bytes(std::u16string_view text)
{
    return Bytes(text.data(), text.size() * sizeof(char16_t));
}

/// The value's type and bytes, read with a size query first; the error code when that fails.
inline LONG ReadValue(HKEY key, const char16_t* name, DWORD& type, std::string& bytes)
{
    DWORD size = 0;
    LONG rc = RegQueryValueExW(key, name, nullptr, &type, nullptr, &size);
    if (rc != ERROR_SUCCESS)
        return rc;
    bytes.assign(size, '\0');
    rc = RegQueryValueExW(key, name, nullptr, &type, reinterpret_cast<BYTE*>(bytes.data()), &size);
    // The second query puts the byte count it reports in size, so the string is cut to that.
    bytes.resize(size);
    return rc;
}

inline LONG WriteValue(HKEY key, const char16_t* name, DWORD type, const std::string& bytes)
{
    return RegSetValueExW(key, name, 0, type, reinterpret_cast<const BYTE*>(bytes.data()),
                          static_cast<DWORD>(bytes.size()));
}

inline std::vector<std::u16string> SubKeyNames(HKEY key)
{
    std::vector<std::u16string> names;
    for (DWORD i = 0;; ++i) {
        char16_t name[256];
        // Counts characters and is set again on each pass, because the call replaces it with the
        // length of the name found, without its terminator.
        DWORD size = 256;
        if (RegEnumKeyExW(key, i, name, &size, nullptr, nullptr, nullptr, nullptr) != ERROR_SUCCESS)
            break;
        names.emplace_back(name, size);
    }
    return names;
}

inline std::vector<std::u16string> ValueNames(HKEY key)
{
    std::vector<std::u16string> names;
    for (DWORD i = 0;; ++i) {
        char16_t name[1024];
        DWORD size = 1024;
        if (RegEnumValueW(key, i, name, &size, nullptr, nullptr, nullptr, nullptr) != ERROR_SUCCESS)
            break;
        names.emplace_back(name, size);
    }
    return names;
}

/// The key's values in enumeration order as "name=bytes" joined by ',', or "error N" when the
/// listing stops on anything but its end.
inline std::string ListedValues(HKEY key)
{
    std::string listed;
    for (DWORD i = 0;; ++i) {
        char16_t name[1024];
        DWORD size = 1024;
        char data[256];
        DWORD dataSize = sizeof data;
        const LONG rc = RegEnumValueW(key, i, name, &size, nullptr, nullptr, reinterpret_cast<BYTE*>(data), &dataSize);
        if (rc == ERROR_NO_MORE_ITEMS)
            return listed;
        // Data over 256 bytes ends here as "error 234" (ERROR_MORE_DATA), and the entries gathered
        // so far are dropped.
        if (rc != ERROR_SUCCESS)
            return "error " + std::to_string(rc);
        // Even an unnamed value without data adds '=', so the text is empty only before the first
        // entry.
        if (!listed.empty())
            listed += ',';
        for (DWORD c = 0; c < size; ++c)
            listed += static_cast<char>(name[c]);
        listed += '=';
        // The explicit length keeps zero bytes, so a REG_DWORD of 7 adds four bytes, 7 0 0 0.
        listed.append(data, dataSize);
    }
}

} // namespace orquil::test
