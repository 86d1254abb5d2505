#pragma once
// The program's list of UTF-16 strings (new[] arrays), with sorting and lookup. Registry name
// lists, file-name lists and the string lists of dialogs are held in it.

#include "core/Table.h"

#include <string_view>

class StringTable : public Table<char16_t, char16_t*> {
public:
    /// Room for initialSize strings; the table does not own them until SetOwnsItems(true).
    explicit StringTable(int initialSize = kDefaultSize);

    /// Sorts in place: without case (Unicode case folding) or by UTF-16 code units.
    void Sort(bool noCase);
    /// Binary search under the code-unit order (the table sorted with noCase off): the slot
    /// holding the string, or null when it is missing or text is null.
    char16_t* const* Find(const char16_t* text) const;
    /// Appends the string and moves it down past every earlier string that is greater without
    /// case, after any equal ones; answers its index (-1 for a null string).
    int InsertSortedNoCase(char16_t* text);
};
