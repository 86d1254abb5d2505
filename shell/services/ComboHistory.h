#pragma once
// The history of a path combo box, stored in the record format of core/StringOrPidlRecords.h.

#include "core/StringOrPidlRecords.h"
#include "platform/base/WinTypes.h"

class IShellDataManager;
class QComboBox;

/// Stores the first min(maximum, count) items of the combo under HKEY_CURRENT_USER\key. With
/// addCurrent, the current text (with its item's list) first moves to the top, replacing items
/// of the same text and shell item. TRUE when written.
BOOL SaveComboHistory(QComboBox* combo, BOOL addCurrent, int maximum, const char16_t* key, const char16_t* valueName);
/// Appends the stored items whose entry exists, with their display texts; FALSE when the key
/// or the value is missing or the value is damaged.
BOOL LoadComboHistory(QComboBox* combo, const char16_t* key, const char16_t* valueName, IShellDataManager* dataManager);
