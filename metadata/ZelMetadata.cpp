/*
 * Stores the program's catalogue fields as keyed lists of UTF-8 texts and keeps them in a table
 * sorted by key. The setters turn their input into text, cut it to kMaxLength and pass it to
 * SetTextValues; the getters work back from that text, so ratings and flags exist only as strings.
 * The table converts to and from chains linked through next: the constructor and ToChain copy the
 * items, while LinkItems threads the table's own.
 */
#include "metadata/ZelMetadata.h"
#include "metadata/SortedInsert.h"

#include "core/StringTable.h"
#include "metadata/MetadataText.h"
#include "metadata/TextElement.h"

#include <cstring>
#include <strings.h>

using namespace orquil::metadata;

namespace {

// Relies on the enumerators 10 to 13 being consecutive: a key numbered inside that range counts as
// a flag for both GetNumber and SetBool.
bool IsFlagKey(std::int32_t key)
{
    return key == ZEL_TAGGED || (key >= ZEL_IMAGE_EDITED && key <= ZEL_GPS_LONGITUDE_PRESENT);
}

int StoreOne(ZelMetadataItem& item, std::string_view text)
{
    return SetTextValues(item, {CutUtf8(text, Zel::kMaxLength)}) ? 1 : 0;
}

} // namespace

namespace Zel {

void Init(ZelMetadataItem& item, std::int32_t key)
{
    item.key = key;
    item.valueCount = 0;
    item.values = nullptr;
    item.next = nullptr;
}

ZelMetadataItem* CopyFrom(const ZelMetadataItem& source)
{
    return CopyTextElement(source);
}
void FreeValues(ZelMetadataItem& item)
{
    FreeTextValues(item);
}
void Delete(ZelMetadataItem* item)
{
    DeleteTextElement(item);
}

int GetText(const ZelMetadataItem& item, char* buffer, int room)
{
    const int count = TextValueCount(item);
    if (count == 0 || buffer == nullptr || room <= 0)
        return 0;
    if (count == 1) {
        const char* text = TextValueAt(item, 0);
        const std::size_t length = text != nullptr ? std::strlen(text) : 0;
        if (text != nullptr && length < static_cast<std::size_t>(room))
            std::memcpy(buffer, text, length + 1);
        return 1;
    }
    std::string joined;
    for (int i = 0; i < count; ++i) {
        const char* text = TextValueAt(item, i);
        if (text == nullptr)
            continue;
        const std::size_t length = std::strlen(text);
        // The extra 1 pays for the comma, so that the terminator still fits. With room 8 and the
        // values "abc", "defg" and "xy", "defg" has length 4 against 8 - 3 - 1 = 4 and is passed
        // over, but "xy" fits and the result is "abc,xy".
        if (static_cast<std::int64_t>(length) >= std::int64_t{room} - static_cast<std::int64_t>(joined.size()) - 1)
            continue;
        if (!joined.empty())
            joined += ',';
        joined += text;
    }
    const std::size_t length = std::min(joined.size(), static_cast<std::size_t>(room - 1));
    std::memcpy(buffer, joined.data(), length);
    buffer[length] = 0;
    return 1;
}

int GetStrings(const ZelMetadataItem& item, StringTable& table)
{
    return AppendValuesTo(item, table);
}

// The return value tells whether the text was understood, and value what it meant: "False" gives 1
// with value 0, "maybe" gives 0 with value 0. An item with several values is refused.
int GetNumber(const ZelMetadataItem& item, std::uint32_t* value)
{
    if (value == nullptr)
        return 0;
    *value = 0;
    const char* text = TextValueCount(item) == 1 ? TextValueAt(item, 0) : nullptr;
    if (text == nullptr)
        return 0;
    if (item.key == ZEL_RATING) {
        // Testing the second character admits a single digit only: "4" gives 4, whereas "6", "45"
        // and "4.5" are refused.
        if (text[0] >= '0' && text[0] <= '5' && text[1] == 0) {
            *value = static_cast<std::uint32_t>(text[0] - '0');
            return 1;
        }
        return 0;
    }
    if (IsFlagKey(item.key)) {
        if (strcasecmp(text, "True") == 0) {
            *value = 1;
            return 1;
        }
        return strcasecmp(text, "False") == 0 ? 1 : 0;
    }
    return 0;
}

int SetText(ZelMetadataItem& item, const char16_t* text)
{
    return StoreOne(item, WideToAnsi(text != nullptr ? std::u16string_view(text) : std::u16string_view()));
}

int SetNarrowText(ZelMetadataItem& item, const char* text)
{
    return StoreOne(item, text != nullptr ? text : "");
}

int SetNarrowTextIfAny(ZelMetadataItem& item, const char* text)
{
    if (text == nullptr)
        return 0;
    if (text[0] == 0) {
        FreeValues(item);
        return 1;
    }
    return StoreOne(item, text);
}

int SetStrings(ZelMetadataItem& item, const StringTable& strings)
{
    if (!IsListField(item.key))
        return 0;
    std::vector<std::string> values;
    // A null string becomes an empty one, and empty ones are passed on, whereas SetStringList
    // drops them. The cut follows the conversion because the limit counts bytes of the converted
    // text.
    for (const char16_t* string : strings)
        values.push_back(CutUtf8(WideToAnsi(string != nullptr ? string : u""), kMaxLength));
    return SetTextValues(item, values) ? 1 : 0;
}

int SetStringList(ZelMetadataItem& item, const std::vector<std::string>& texts)
{
    if (!IsListField(item.key))
        return 0;
    std::vector<std::string> values;
    for (const std::string& text : texts) {
        if (!text.empty())
            values.push_back(CutUtf8(text, kMaxLength));
    }
    return SetTextValues(item, values) ? 1 : 0;
}

int SetBool(ZelMetadataItem& item, bool value)
{
    if (!IsFlagKey(item.key))
        return 0;
    return StoreOne(item, value ? "True" : "False");
}

int IsListField(std::int32_t key)
{
    return key == ZEL_KEYWORDS ? 1 : 0;
}

} // namespace Zel

namespace {

int CompareKeys(ZelMetadataItem* const& a, ZelMetadataItem* const& b)
{
    return a->key < b->key ? -1 : (a->key > b->key ? 1 : 0);
}

void DeleteItem(ZelMetadataItem* item)
{
    Zel::Delete(item);
}

} // namespace

ZelMetadata::ZelMetadata() : STable<ZelMetadataItem>(&CompareKeys, &DeleteItem)
{
    SetOwnsItems(true);
}

ZelMetadata::ZelMetadata(const ZelMetadataItem* chain) : ZelMetadata()
{
    for (const ZelMetadataItem* item = chain; item != nullptr; item = item->next)
        Add(Zel::CopyFrom(*item));
    Sort();
}

// Each copy goes in front of the last, so the chain runs against the table's order: keys 2, 5, 8
// come out as 8, 5, 2. The copies are separate from the table's items, which stay as they were.
ZelMetadataItem* ZelMetadata::ToChain() const
{
    ZelMetadataItem* chain = nullptr;
    for (ZelMetadataItem* item : *this) {
        ZelMetadataItem* copy = Zel::CopyFrom(*item);
        if (copy == nullptr)
            continue;
        copy->next = chain;
        chain = copy;
    }
    return chain;
}

// The chain shares the table's items, so whoever receives it must not free them, and it has to be
// linked again after items are added, removed or reordered.
ZelMetadataItem* ZelMetadata::LinkItems()
{
    const int count = GetCount();
    for (int i = 0; i < count; ++i)
        GetAt(i)->next = i + 1 < count ? GetAt(i + 1) : nullptr;
    return GetAt(0);
}

ZelMetadataItem* ZelMetadata::FindItem(std::int32_t key) const
{
    for (ZelMetadataItem* item : *this) {
        if (item->key == key)
            return item;
    }
    return nullptr;
}

int ZelMetadata::InsertSorted(ZelMetadataItem* item)
{
    if (item == nullptr)
        return -1;
    Append(item);
    // Only the new last item is moved, so the items before it must already be in order.
    return SiftLastIntoPlace(Items(), GetCount(), [](const ZelMetadataItem& element) { return static_cast<std::uint32_t>(element.key); });
}
