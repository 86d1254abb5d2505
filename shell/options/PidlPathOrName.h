#pragma once
// Between item-ID lists and the texts a user sees for them.

#include "core/ShellItemList.h"

#include <string>

/// The list's file-system path when it has one, otherwise its display name; false (text unchanged)
/// when neither can be had.
bool GetPidlPathOrName(LPCITEMIDLIST list, std::u16string& text);
/// True when the name parses into a list of an existing item; the caller frees it with ShellFree.
bool ParseDisplayNameToPidl(std::u16string_view name, LPITEMIDLIST* list);
