#include "core/StringOrPidlRecords.h"

#include "platform/registry/Registry.h"

#include <cstdint>

namespace {

constexpr std::uint8_t kHistoryTextRecord = 1;
constexpr std::uint8_t kHistoryListRecord = 2;

void PutHistoryByte(std::vector<std::byte>& out, std::uint8_t value)
{
    out.push_back(static_cast<std::byte>(value));
}

void PutHistoryUInt32(std::vector<std::byte>& out, std::uint32_t value)
{
    for (int shift = 0; shift < 32; shift += 8)
        PutHistoryByte(out, static_cast<std::uint8_t>(value >> shift));
}

std::uint32_t GetHistoryUInt32(std::span<const std::byte> bytes, std::size_t at)
{
    std::uint32_t value = 0;
    for (int i = 3; i >= 0; --i)
        value = (value << 8) | std::to_integer<std::uint32_t>(bytes[at + i]);
    return value;
}

bool IsHistoryZeroPair(std::span<const std::byte> bytes, std::size_t at)
{
    return bytes[at] == std::byte{0} && bytes[at + 1] == std::byte{0};
}

} // namespace

std::vector<std::byte> EncodeStringOrPidlRecords(const std::vector<StringOrPIDL>& items)
{
    std::vector<std::byte> out;
    for (const StringOrPIDL& item : items) {
        if (item.list) {
            const auto bytes = PidlBytes(item.list.get());
            PutHistoryByte(out, kHistoryListRecord);
            PutHistoryUInt32(out, static_cast<std::uint32_t>(bytes.size()));
            out.insert(out.end(), bytes.begin(), bytes.end());
        } else {
            PutHistoryByte(out, kHistoryTextRecord);
            PutHistoryUInt32(out, static_cast<std::uint32_t>(item.text.size()));
            for (const char16_t c : item.text) {
                PutHistoryByte(out, static_cast<std::uint8_t>(c));
                PutHistoryByte(out, static_cast<std::uint8_t>(c >> 8));
            }
        }
        PutHistoryByte(out, 0);
        PutHistoryByte(out, 0);
    }
    PutHistoryByte(out, 0);
    PutHistoryByte(out, 0);
    return out;
}

bool DecodeStringOrPidlRecords(std::span<const std::byte> bytes, std::vector<StringOrPIDL>& items)
{
    std::vector<StringOrPIDL> decoded;
    std::size_t at = 0;
    while (at < bytes.size()) {
        const auto kind = std::to_integer<std::uint8_t>(bytes[at]);
        if (kind != kHistoryTextRecord && kind != kHistoryListRecord)
            break;
        if (bytes.size() - at < 5)
            return false;
        const std::uint64_t count = GetHistoryUInt32(bytes, at + 1);
        const std::uint64_t payload = kind == kHistoryTextRecord ? count * 2 : count;
        at += 5;
        if (payload + 2 > bytes.size() - at)
            return false;
        StringOrPIDL item;
        if (kind == kHistoryTextRecord) {
            item.text.resize(count);
            for (std::size_t i = 0; i < count; ++i)
                item.text[i] = static_cast<char16_t>(std::to_integer<std::uint16_t>(bytes[at + 2 * i]) |
                                                     (std::to_integer<std::uint16_t>(bytes[at + 2 * i + 1]) << 8));
        } else {
            item.list = PidlFromBytes(bytes.subspan(at, payload));
            if (!item.list)
                return false;
            item.listSize = static_cast<UINT>(payload);
        }
        at += payload;
        if (!IsHistoryZeroPair(bytes, at))
            return false;
        at += 2;
        decoded.push_back(std::move(item));
    }
    items = std::move(decoded);
    return true;
}

bool ReadStringOrPidlValue(const char16_t* key, const char16_t* valueName, std::vector<StringOrPIDL>& items)
{
    if (!key)
        return false;
    HKEY handle = nullptr;
    if (RegOpenKeyExW(HKEY_CURRENT_USER, key, 0, KEY_READ, &handle) != ERROR_SUCCESS)
        return false;
    DWORD type = 0;
    DWORD size = 0;
    std::vector<std::byte> value;
    LONG result = RegQueryValueExW(handle, valueName, nullptr, &type, nullptr, &size);
    if (result == ERROR_SUCCESS) {
        value.resize(size);
        result = RegQueryValueExW(handle, valueName, nullptr, &type, reinterpret_cast<BYTE*>(value.data()), &size);
        value.resize(size);
    }
    RegCloseKey(handle);
    return result == ERROR_SUCCESS && type == REG_BINARY && DecodeStringOrPidlRecords(value, items);
}

bool WriteStringOrPidlValue(const char16_t* key, const char16_t* valueName, const std::vector<StringOrPIDL>& items)
{
    if (!key)
        return false;
    const std::vector<std::byte> value = EncodeStringOrPidlRecords(items);
    HKEY handle = nullptr;
    if (RegCreateKeyExW(HKEY_CURRENT_USER, key, 0, nullptr, 0, KEY_ALL_ACCESS, nullptr, &handle, nullptr) !=
        ERROR_SUCCESS)
        return false;
    const LONG result = RegSetValueExW(handle, valueName, 0, REG_BINARY, reinterpret_cast<const BYTE*>(value.data()),
                                       static_cast<DWORD>(value.size()));
    RegCloseKey(handle);
    return result == ERROR_SUCCESS;
}
