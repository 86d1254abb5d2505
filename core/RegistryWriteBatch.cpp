/*
 * Queues registry values in memory and passes them on as one list when Store runs, by call or from
 * the destructor. The typed writers only shape their arguments for WriteValue, which decides
 * between queueing and writing through. Store empties the queue before writing, so a batch can be
 * filled again afterwards.
 */
#include "core/RegistryWriteBatch.h"

#include "core/RegistrySettings.h"
#include "platform/base/Text.h"
#include "platform/registry/KeyValueWrites.h"

#include <set>
#include <string>
#include <vector>

struct CRegistryWriteBatch::Held {
    std::vector<orquil::registry::ValueToWrite> values;
};

CRegistryWriteBatch::CRegistryWriteBatch(CRegistrySettings& settings)
    : m_settings(settings), m_held(std::make_unique<Held>())
{
}

// The result is dropped here, so a caller that needs the error calls Store first.
CRegistryWriteBatch::~CRegistryWriteBatch() { Store(); }

LONG CRegistryWriteBatch::WriteValue(const char16_t* name, const void* data, DWORD length, DWORD type)
{
    // What the settings object would refuse or send elsewhere is written through it at once.
    if (!m_settings.GetWriteKey() || m_settings.GetFallbackWriteKey() || (!data && length != 0))
        return m_settings.WriteValue(name, data, length, type);
    // The bytes are copied because the caller's buffer may be gone by Store: WriteInt passes the
    // address of its own parameter.
    m_held->values.push_back(
        {name ? name : u"", type, data ? std::string(static_cast<const char*>(data), length) : std::string()});
    return ERROR_SUCCESS;
}

LONG CRegistryWriteBatch::WriteInt(const char16_t* name, std::int32_t value)
{
    return WriteValue(name, &value, sizeof value, REG_DWORD);
}

LONG CRegistryWriteBatch::WriteBinary(const char16_t* name, const void* data, DWORD length)
{
    return WriteValue(name, data, length, REG_BINARY);
}

LONG CRegistryWriteBatch::WriteString(const char16_t* name, const char16_t* text)
{
    const std::u16string value = text ? text : u"";
    // The length is in bytes and includes the terminator: "ab" gives 2 * 2 + 2 = 6.
    return WriteValue(name, value.c_str(), DWORD(value.size() * 2 + 2), REG_SZ);
}

LONG CRegistryWriteBatch::Store()
{
    if (m_held->values.empty())
        return ERROR_SUCCESS;
    std::vector<orquil::registry::ValueToWrite> values = std::move(m_held->values);
    m_held->values.clear();
    if (m_settings.SkipsUnchangedWrites()) {
        // A held write the key holds already is dropped, unless an earlier write of the same name
        // (names are case-blind) is stored before it: then it is no longer what the key holds.
        std::set<std::u16string> kept;
        std::vector<orquil::registry::ValueToWrite> changed;
        for (orquil::registry::ValueToWrite& value : values) {
            std::u16string fold = orquil::text::FoldCase(value.name);
            // With 1 in the key, held writes A=2 then a=1 both stay: dropping the second for
            // matching the key would leave 2.
            if (!kept.contains(fold) && m_settings.WriteKeyHolds(value.name.c_str(), value.data.data(),
                                                                 DWORD(value.data.size()), value.type))
                continue;
            kept.insert(std::move(fold));
            changed.push_back(std::move(value));
        }
        values = std::move(changed);
        if (values.empty())
            return ERROR_SUCCESS;
    }
    if (orquil::registry::WriteKeyValues(m_settings.GetWriteKey(), values) == ERROR_SUCCESS)
        return ERROR_SUCCESS;
    LONG first = ERROR_SUCCESS;
    // A failure doesn't stop the loop, and if every single write succeeds the failed transaction
    // goes unreported.
    for (const orquil::registry::ValueToWrite& value : values) {
        const LONG result = m_settings.WriteValue(value.name.c_str(), value.data.data(),
                                                  DWORD(value.data.size()), value.type);
        if (first == ERROR_SUCCESS)
            first = result;
    }
    return first;
}
