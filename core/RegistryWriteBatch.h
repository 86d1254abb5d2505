#pragma once
// Writes to one settings object's key gathered and stored together: a group of options saved as
// one registry transaction instead of one a value. What is stored, its order and the change
// notices are those of the same writes made one by one.

#include "platform/base/WinTypes.h"

#include <cstdint>
#include <memory>

class CRegistrySettings;

class CRegistryWriteBatch {
public:
    /// The settings must stay open until the batch is stored. A settings object with a fallback
    /// write key gets each write at once (each success there deletes the fallback's copy).
    explicit CRegistryWriteBatch(CRegistrySettings& settings);
    /// Stores what is still held.
    ~CRegistryWriteBatch();
    CRegistryWriteBatch(const CRegistryWriteBatch&) = delete;
    CRegistryWriteBatch& operator=(const CRegistryWriteBatch&) = delete;

    /// Held writes answer success; the outcome comes with Store.
    LONG WriteValue(const char16_t* name, const void* data, DWORD length, DWORD type);
    LONG WriteInt(const char16_t* name, std::int32_t value);
    LONG WriteBinary(const char16_t* name, const void* data, DWORD length);
    LONG WriteString(const char16_t* name, const char16_t* text);

    /// Stores the held writes in one transaction; when that fails, each is written on its own as
    /// it would have been unheld. The first failure's error, else 0.
    LONG Store();

private:
    struct Held;
    CRegistrySettings& m_settings;
    std::unique_ptr<Held> m_held;
};
