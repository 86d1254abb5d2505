#include "metadata/IptcMetadata.h"
#include "metadata/SortedInsert.h"

#include "core/StringTable.h"
#include "metadata/MetadataText.h"
#include "metadata/TextElement.h"

#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

using namespace orquil::metadata;

namespace {

struct DatasetRow {
    std::int32_t key;
    std::int32_t limit;
    bool repeatable;
};

constexpr DatasetRow kDatasets[] = {
    {MakeIptcKey(2, 5), 64, false},    {MakeIptcKey(2, 7), 64, false},     {MakeIptcKey(2, 10), 1, false},
    {MakeIptcKey(2, 15), 3, false},    {MakeIptcKey(2, 20), 32, true},     {MakeIptcKey(2, 22), 32, false},
    {MakeIptcKey(2, 25), 64, true},    {MakeIptcKey(2, 30), 8, false},     {MakeIptcKey(2, 35), 11, false},
    {MakeIptcKey(2, 40), 256, false},  {MakeIptcKey(2, 55), 8, false},     {MakeIptcKey(2, 60), 11, false},
    {MakeIptcKey(2, 62), 8, false},    {MakeIptcKey(2, 63), 11, false},    {MakeIptcKey(2, 65), 32, false},
    {MakeIptcKey(2, 75), 1, false},    {MakeIptcKey(2, 80), 32, true},     {MakeIptcKey(2, 85), 32, true},
    {MakeIptcKey(2, 90), 32, false},   {MakeIptcKey(2, 92), 32, false},    {MakeIptcKey(2, 95), 32, false},
    {MakeIptcKey(2, 100), 3, false},   {MakeIptcKey(2, 101), 64, false},   {MakeIptcKey(2, 103), 32, false},
    {MakeIptcKey(2, 105), 256, false}, {MakeIptcKey(2, 110), 32, false},   {MakeIptcKey(2, 115), 32, false},
    {MakeIptcKey(2, 116), 128, false}, {MakeIptcKey(2, 120), 2000, false}, {MakeIptcKey(2, 122), 32, true},
    {MakeIptcKey(2, 4), 68, false},    {MakeIptcKey(2, 12), 236, true},    {MakeIptcKey(99, 1), 3072, true},
    {MakeIptcKey(99, 2), 3072, false}, {MakeIptcKey(99, 3), 3072, false},  {MakeIptcKey(99, 4), 3072, false},
    {MakeIptcKey(99, 5), 3072, false}, {MakeIptcKey(99, 6), 3072, false},  {MakeIptcKey(99, 7), 3072, false},
    {MakeIptcKey(99, 8), 3072, false}, {MakeIptcKey(99, 9), 3072, false},  {MakeIptcKey(99, 10), 3072, false},
};
static_assert(std::size(kDatasets) == 42);

constexpr std::int32_t kUrgency = MakeIptcKey(2, 10);
constexpr std::int32_t kObjectCycle = MakeIptcKey(2, 75);
constexpr std::int32_t kCountryCode = MakeIptcKey(2, 100);

const DatasetRow* FindDataset(std::int32_t key)
{
    const auto* row = std::find_if(std::begin(kDatasets), std::end(kDatasets),
                                   [key](const DatasetRow& candidate) { return candidate.key == key; });
    return row == std::end(kDatasets) ? nullptr : row;
}

bool IsDateDataset(std::int32_t key)
{
    return key == MakeIptcKey(2, 30) || key == MakeIptcKey(2, 55) || key == MakeIptcKey(2, 62);
}

bool IsTimeDataset(std::int32_t key)
{
    return key == MakeIptcKey(2, 35) || key == MakeIptcKey(2, 60) || key == MakeIptcKey(2, 63);
}

std::size_t LooseLimit(std::int32_t key)
{
    return static_cast<std::size_t>(Iptc::GetMaxLength(key, 1));
}

// The single value of the item when it has exactly one of exactly length digits (a sign allowed
// at signAt), else null.
const char* FixedValue(const IptcMetadataItem& item, std::size_t length, std::size_t signAt = std::string::npos)
{
    if (TextValueCount(item) != 1)
        return nullptr;
    const char* text = TextValueAt(item, 0);
    if (text == nullptr || std::strlen(text) != length)
        return nullptr;
    for (std::size_t i = 0; i < length; ++i) {
        const bool sign = i == signAt && (text[i] == '+' || text[i] == '-');
        if (!sign && (text[i] < '0' || text[i] > '9'))
            return nullptr;
    }
    return text;
}

int Number(const char* text, std::size_t length)
{
    int value = 0;
    for (std::size_t i = 0; i < length; ++i)
        value = value * 10 + (text[i] - '0');
    return value;
}

} // namespace

namespace Iptc {

void Init(IptcMetadataItem& item, std::int32_t key)
{
    item.key = key;
    item.valueCount = 0;
    item.values = nullptr;
    item.next = nullptr;
}

IptcMetadataItem* CopyFrom(const IptcMetadataItem& source)
{
    return CopyTextElement(source);
}

void CopyValues(IptcMetadataItem& target, const IptcMetadataItem& source)
{
    CopyTextValues(target, source);
}

void Assign(IptcMetadataItem& item, const IptcMetadataItem& source)
{
    if (&item == &source)
        return;
    FreeValues(item);
    CopyTextValues(item, source);
}

void FreeValues(IptcMetadataItem& item)
{
    FreeTextValues(item);
}

void Delete(IptcMetadataItem* item)
{
    DeleteTextElement(item);
}

int GetText(const IptcMetadataItem& item, char16_t* buffer, int room)
{
    if (buffer == nullptr || room <= 0)
        return 0;
    const int count = TextValueCount(item);
    if (count == 1) {
        const char* text = TextValueAt(item, 0);
        // A value that does not fit leaves the buffer as it was.
        if (text != nullptr && std::strlen(text) <= static_cast<std::size_t>(room - 1))
            CopyTextWithin(buffer, room, AnsiToWide(text));
        return 1;
    }
    std::u16string joined;
    for (int i = 0; i < count; ++i) {
        const char* text = TextValueAt(item, i);
        if (text == nullptr)
            continue;
        const std::size_t length = std::strlen(text);
        if (static_cast<std::int64_t>(length) >=
            static_cast<std::int64_t>(room) - static_cast<std::int64_t>(joined.size()) - 2)
            continue;
        if (!joined.empty())
            joined += u',';
        joined += AnsiToWide(text);
    }
    CopyTextWithin(buffer, room, joined);
    return 1;
}

int GetDisplayText(const IptcMetadataItem& item, char16_t* buffer, int room)
{
    if (TextValueCount(item) == 0)
        return 0;
    if (TextValueCount(item) == 1 && (item.key == kUrgency || item.key == kObjectCycle)) {
        struct Word {
            std::int32_t key;
            const char* code;
            const char16_t* word;
        };
        static constexpr Word kWords[] = {
            {kUrgency, "1", u"High"},        {kUrgency, "5", u"Normal"},      {kUrgency, "8", u"Low"},
            {kObjectCycle, "a", u"morning"}, {kObjectCycle, "p", u"evening"}, {kObjectCycle, "b", u"both"},
        };
        const char* value = TextValueAt(item, 0);
        for (const Word& word : kWords) {
            if (word.key == item.key && value != nullptr && std::strcmp(value, word.code) == 0) {
                CopyTextWithin(buffer, room, word.word);
                return 1;
            }
        }
    }
    return GetText(item, buffer, room);
}

int GetStrings(const IptcMetadataItem& item, StringTable& table)
{
    return AppendValuesTo(item, table);
}

int GetDate(const IptcMetadataItem& item, SYSTEMTIME* time)
{
    if (time == nullptr)
        return 0;
    *time = SYSTEMTIME{};
    const char* text = IsDateDataset(item.key) ? FixedValue(item, 8) : nullptr;
    if (text == nullptr)
        return 0;
    time->wYear = static_cast<WORD>(Number(text, 4));
    time->wMonth = static_cast<WORD>(Number(text + 4, 2));
    time->wDay = static_cast<WORD>(Number(text + 6, 2));
    return 1;
}

int GetTime(const IptcMetadataItem& item, SYSTEMTIME* time, std::int32_t* offsetMinutes)
{
    if (time == nullptr)
        return 0;
    *time = SYSTEMTIME{};
    if (offsetMinutes != nullptr)
        *offsetMinutes = 0;
    const char* text = IsTimeDataset(item.key) ? FixedValue(item, 11, 6) : nullptr;
    if (text == nullptr && IsTimeDataset(item.key) && (text = FixedValue(item, 6)) != nullptr) {
        time->wHour = static_cast<WORD>(Number(text, 2));
        time->wMinute = static_cast<WORD>(Number(text + 2, 2));
        time->wSecond = static_cast<WORD>(Number(text + 4, 2));
        return 1;
    }
    if (text == nullptr)
        return 0;
    time->wHour = static_cast<WORD>(Number(text, 2));
    time->wMinute = static_cast<WORD>(Number(text + 2, 2));
    time->wSecond = static_cast<WORD>(Number(text + 4, 2));
    if (offsetMinutes != nullptr) {
        const int sign = text[6] == '-' ? -1 : 1;
        *offsetMinutes = sign * (Number(text + 7, 2) * 60 + Number(text + 9, 2));
    }
    return 1;
}

int SetText(IptcMetadataItem& item, const char16_t* text)
{
    const std::string utf8 = WideToAnsi(text != nullptr ? std::u16string_view(text) : std::u16string_view());
    return SetTextValues(item, {CutUtf8(utf8, LooseLimit(item.key))}) ? 1 : 0;
}

int SetStrings(IptcMetadataItem& item, const StringTable& strings)
{
    if (!IsRepeatableDataset(item.key))
        return 0;
    std::vector<std::string> values;
    for (const char16_t* string : strings)
        values.push_back(CutUtf8(WideToAnsi(string != nullptr ? string : u""), LooseLimit(item.key)));
    if (values.empty())
        values.emplace_back();
    return SetTextValues(item, values) ? 1 : 0;
}

int SetDateTime(IptcMetadataItem& item, const SYSTEMTIME& time, std::int32_t offsetMinutes)
{
    char text[32];
    if (IsDateDataset(item.key)) {
        FormatBoundedNarrow(text, sizeof text, "%4.4d%2.2d%2.2d", time.wYear, time.wMonth, time.wDay);
    } else if (IsTimeDataset(item.key)) {
        const std::int64_t magnitude = offsetMinutes < 0 ? -std::int64_t{offsetMinutes} : offsetMinutes;
        FormatBoundedNarrow(text, sizeof text, "%2.2d%2.2d%2.2d%c%2.2d%2.2d", time.wHour, time.wMinute, time.wSecond,
                            offsetMinutes < 0 ? '-' : '+', static_cast<int>(magnitude / 60),
                            static_cast<int>(magnitude % 60));
    } else {
        FreeValues(item);
        return 0;
    }
    return SetTextValues(item, {text}) ? 1 : 0;
}

int SetTimeWithoutZone(IptcMetadataItem& item, const SYSTEMTIME& time)
{
    if (!IsTimeDataset(item.key)) {
        FreeValues(item);
        return 0;
    }
    char text[32];
    FormatBoundedNarrow(text, sizeof text, "%2.2d%2.2d%2.2d", time.wHour, time.wMinute, time.wSecond);
    return SetTextValues(item, {text}) ? 1 : 0;
}

int IsRepeatableDataset(std::int32_t key)
{
    const DatasetRow* row = FindDataset(key);
    return row != nullptr && row->repeatable ? 1 : 0;
}

int GetMaxLength(std::int32_t key, int loose)
{
    const DatasetRow* row = FindDataset(key);
    if (row == nullptr)
        return 0;
    if (loose == 0)
        return row->limit;
    return key == kCountryCode ? 3 : 3072;
}

} // namespace Iptc

namespace {

int CompareKeys(IptcMetadataItem* const& a, IptcMetadataItem* const& b)
{
    return a->key < b->key ? -1 : (a->key > b->key ? 1 : 0);
}

void DeleteItem(IptcMetadataItem* item)
{
    Iptc::Delete(item);
}

} // namespace

IptcMetadata::IptcMetadata() : STable<IptcMetadataItem>(&CompareKeys, &DeleteItem)
{
    SetOwnsItems(true);
}

IptcMetadata::IptcMetadata(const IptcMetadataItem* chain) : IptcMetadata()
{
    for (const IptcMetadataItem* item = chain; item != nullptr; item = item->next)
        Add(Iptc::CopyFrom(*item));
    Sort();
}

IptcMetadataItem* IptcMetadata::ToChain() const
{
    IptcMetadataItem* chain = nullptr;
    for (IptcMetadataItem* item : *this) {
        IptcMetadataItem* copy = Iptc::CopyFrom(*item);
        if (copy == nullptr)
            continue;
        copy->next = chain;
        chain = copy;
    }
    return chain;
}

IptcMetadataItem* IptcMetadata::LinkItems()
{
    const int count = GetCount();
    for (int i = 0; i < count; ++i)
        GetAt(i)->next = i + 1 < count ? GetAt(i + 1) : nullptr;
    return GetAt(0);
}

IptcMetadataItem* IptcMetadata::FindItem(std::int32_t key) const
{
    for (IptcMetadataItem* item : *this) {
        if (item->key == key)
            return item;
    }
    return nullptr;
}

int IptcMetadata::InsertSorted(IptcMetadataItem* item)
{
    if (item == nullptr)
        return -1;
    Append(item);
    return SiftLastIntoPlace(Items(), GetCount(), [](const IptcMetadataItem& element) { return static_cast<std::uint32_t>(element.key); });
}
