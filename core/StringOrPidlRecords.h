#pragma once
// The stored history of a path combo box: one REG_BINARY value of records, a text record (kind 1,
// 32-bit character count, the UTF-16 characters, two zero bytes) or an identifier-list record
// (kind 2, 32-bit byte count including the list's terminator, the list, two zero bytes); two zero
// bytes end the value. The first record is the most recent item.

#include "core/ShellItemList.h"
#include "platform/base/WinTypes.h"

#include <cstddef>
#include <span>
#include <string>
#include <vector>

/// One history item: a typed text or path, or a shell item without a path (its list).
struct StringOrPIDL {
    std::u16string text;
    UniquePidl list;
    UINT listSize = 0;
};

/// The value's bytes for the items in order.
std::vector<std::byte> EncodeStringOrPidlRecords(const std::vector<StringOrPIDL>& items);
/// The items of a value, in order. A record of another kind ends the list (the records before
/// it are kept); false, items untouched, when a count runs past the bytes present or a record
/// is malformed.
bool DecodeStringOrPidlRecords(std::span<const std::byte> bytes, std::vector<StringOrPIDL>& items);

/// Reads and decodes the REG_BINARY value under HKEY_CURRENT_USER\key; false when the key or
/// value is missing, of another type, or damaged.
bool ReadStringOrPidlValue(const char16_t* key, const char16_t* valueName, std::vector<StringOrPIDL>& items);
/// Writes the items as the REG_BINARY value, creating the key; false when it was not written.
bool WriteStringOrPidlValue(const char16_t* key, const char16_t* valueName, const std::vector<StringOrPIDL>& items);
