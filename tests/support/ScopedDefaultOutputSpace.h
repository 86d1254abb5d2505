/*
 * Saves the stored value on construction, writes the test's own, and writes the saved one back on
 * destruction, so nested objects must end in reverse order, as local variables do.
 */
#pragma once
// The user's default output colour space of RAW develop settings, set for one test and put back.

#include "core/RegistrySettings.h"
#include "imaging/develop/RawOutputProfile.h"
#include "platform/registry/Registry.h"

#include <optional>
#include <string>

namespace orquil::test {

class ScopedDefaultOutputSpace {
public:
    /// nullptr: no default is set.
    explicit ScopedDefaultOutputSpace(const char16_t* name)
    {
        CRegistrySettings key;
        key.Open(HKEY_CURRENT_USER, kRawOutputDefaultsKey);
        // ReadString hands over an array, which is freed once its text is copied into m_old.
        if (char16_t* old = key.ReadString(kValue)) {
            m_old = std::u16string(old);
            delete[] old;
        }
        Write(key, name);
    }
    ~ScopedDefaultOutputSpace()
    {
        CRegistrySettings key;
        key.Open(HKEY_CURRENT_USER, kRawOutputDefaultsKey);
        Write(key, m_old ? m_old->c_str() : nullptr);
    }
    ScopedDefaultOutputSpace(const ScopedDefaultOutputSpace&) = delete;
    ScopedDefaultOutputSpace& operator=(const ScopedDefaultOutputSpace&) = delete;

private:
    static constexpr const char16_t* kValue = u"DefaultOutputColorSpace";
    static void Write(CRegistrySettings& key, const char16_t* name)
    {
        if (name != nullptr)
            key.WriteString(kValue, name);
        else
            key.DeleteValue(kValue);
    }
    // Without a value there was no default at the start, and the destructor deletes the entry
    // again; an empty string counts as a stored value and is written back.
    std::optional<std::u16string> m_old;
};

} // namespace orquil::test
