#pragma once
// The history of a path combo box, kept as one REG_BINARY value of records: a text record
// (kind 1, 32-bit character count, the UTF-16 characters, two zero bytes) or an identifier-list
// record (kind 2, 32-bit byte count including the list's terminator, the list, two zero bytes);
// two zero bytes end the value. The first record is the most recent item.

#include "core/ShellItemList.h"
#include "platform/base/WinTypes.h"

#include <cstddef>
#include <span>
#include <string>
#include <vector>

class IShellDataManager;
class QComboBox;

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

/// Stores the first min(maximum, count) items of the combo under HKEY_CURRENT_USER\key. With
/// addCurrent, the current text (with its item's list) first moves to the top, replacing items
/// of the same text and shell item. TRUE when written.
BOOL SaveComboHistory(QComboBox* combo, BOOL addCurrent, int maximum, const char16_t* key, const char16_t* valueName);
/// Appends the stored items whose entry exists, with their display texts; FALSE when the key
/// or the value is missing or the value is damaged.
BOOL LoadComboHistory(QComboBox* combo, const char16_t* key, const char16_t* valueName, IShellDataManager* dataManager);
