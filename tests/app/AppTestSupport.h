#pragma once
// Shared by the start-up tests: the ResourceLangID value of a program path.

#include "platform/base/Text.h"
#include "platform/registry/Registry.h"

#include <filesystem>
#include <string>

namespace orquil::test {

/// Sets the language value named by the program's path (as REG_SZ with its terminator).
inline LONG SetResourceLangID(const std::filesystem::path& program, const std::u16string& value)
{
    HKEY key = nullptr;
    LONG result = RegCreateKeyExW(HKEY_LOCAL_MACHINE, u"SOFTWARE\\ZEL Systems\\ResourceLangID", 0, nullptr, 0,
                                  KEY_WRITE, nullptr, &key, nullptr);
    if (result != ERROR_SUCCESS)
        return result;
    const std::u16string name = text::Utf8ToUtf16(program.string());
    result = RegSetValueExW(key, name.c_str(), 0, REG_SZ, reinterpret_cast<const BYTE*>(value.c_str()),
                            static_cast<DWORD>((value.size() + 1) * 2));
    RegCloseKey(key);
    return result;
}

} // namespace orquil::test
