#include "core/StringTable.h"

#include "platform/base/Text.h"

#include <algorithm>

namespace {

void DeleteString(char16_t* text)
{
    delete[] text;
}

std::u16string_view View(const char16_t* text)
{
    return text ? std::u16string_view(text) : std::u16string_view();
}

int CompareNoCase(const char16_t* a, const char16_t* b)
{
    return orquil::text::CompareNoCase(View(a), View(b));
}

} // namespace

StringTable::StringTable(int initialSize) : Table(initialSize, &DeleteString) {}

void StringTable::Sort(bool noCase)
{
    if (GetCount() < 2)
        return;
    char16_t** items = Items();
    if (noCase)
        std::sort(items, items + GetCount(),
                  [](const char16_t* a, const char16_t* b) { return CompareNoCase(a, b) < 0; });
    else
        std::sort(items, items + GetCount(), [](const char16_t* a, const char16_t* b) { return View(a) < View(b); });
}

char16_t* const* StringTable::Find(const char16_t* text) const
{
    if (!text)
        return nullptr;
    const std::u16string_view wanted(text);
    char16_t* const* first = begin();
    char16_t* const* last = end();
    char16_t* const* found = std::lower_bound(
        first, last, wanted, [](const char16_t* item, std::u16string_view key) { return View(item) < key; });
    return found != last && View(*found) == wanted ? found : nullptr;
}

int StringTable::InsertSortedNoCase(char16_t* text)
{
    if (!text)
        return -1;
    Add(text);
    char16_t** items = Items();
    int index = GetCount() - 1;
    while (index > 0 && CompareNoCase(items[index - 1], text) > 0) {
        std::swap(items[index - 1], items[index]);
        --index;
    }
    return index;
}
