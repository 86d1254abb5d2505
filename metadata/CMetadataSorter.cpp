#include "metadata/CMetadataSorter.h"

#include "core/NameSortKey.h"
#include "core/SystemVersion.h"
#include "platform/base/Text.h"

#include <algorithm>
#include <array>
#include <bit>
#include <cmath>
#include <limits>
#include <optional>
#include <string>
#include <string_view>
#include <utility>

std::u16string_view FileNameOfPath(std::u16string_view path)
{
    const std::size_t slash = path.find_last_of(u"/\\");
    return slash == std::u16string_view::npos ? path : path.substr(slash + 1);
}

namespace {

template <typename T>
int ThreeWay(const T& a, const T& b)
{
    return a < b ? -1 : (b < a ? 1 : 0);
}

/// One present, one missing: the present one first whatever the direction. Both missing: 0 with
/// decided false.
std::optional<int> PresenceOrder(bool first, bool second)
{
    if (first && !second)
        return -1;
    if (!first && second)
        return 1;
    if (!first)
        return 0;
    return std::nullopt;
}

struct ImageFacts {
    std::int32_t width = 0, height = 0, bits = 0, pages = 0;
};

int CompareImageFacts(IMetadataEntry& first, IMetadataEntry& second, const SortRule& rule, bool& decided)
{
    const int mode = rule.readMode;
    auto present = [&](IMetadataEntry& entry) {
        switch (rule.key) {
        case kSortKeyUncompressedSize: {
            std::uint32_t code = 0;
            return entry.GetImageFormatCode(code, mode);
        }
        case kSortKeyImageProperties: {
            std::int32_t bits = 0;
            return entry.GetBitDepth(bits, mode);
        }
        default: {
            std::int32_t width = 0;
            return entry.GetWidth(width, mode);
        }
        }
    };
    decided = true;
    if (auto order = PresenceOrder(present(first), present(second))) {
        decided = *order != 0;
        return *order;
    }
    auto facts = [&](IMetadataEntry& entry) {
        ImageFacts f;
        entry.GetWidth(f.width, mode);
        entry.GetHeight(f.height, mode);
        entry.GetBitDepth(f.bits, mode);
        entry.GetPageCount(f.pages, mode);
        return f;
    };
    const ImageFacts a = facts(first);
    const ImageFacts b = facts(second);
    auto area = [](const ImageFacts& f) { return std::int64_t{f.width} * f.height; };
    int result = 0;
    switch (rule.key) {
    case kSortKeyUncompressedSize:
        // With large page counts the product passes 64 bits; long double keeps the order.
        result = ThreeWay(static_cast<long double>(area(a)) * a.bits * a.pages,
                          static_cast<long double>(area(b)) * b.bits * b.pages);
        break;
    case kSortKeyImageProperties:
        result = ThreeWay(a.bits, b.bits);
        if (result == 0)
            result = ThreeWay(area(a), area(b));
        if (result == 0)
            result = ThreeWay(a.width, b.width);
        break;
    default:
        result = ThreeWay(area(a), area(b));
        break;
    }
    decided = result != 0;
    return rule.descending ? -result : result;
}

/// Both texts end where a terminated string ends (whole strings or their suffixes).
int CompareTexts(std::u16string_view a, std::u16string_view b, bool numericAware)
{
    if (numericAware)
        return CompareNamesLogical(a.data(), b.data());
    return orquil::text::CompareNoCase(a, b);
}

int CompareValues(IMetadataEntry& first, IMetadataEntry& second, const SortRule& rule, bool& decided)
{
    MetadataValue a, b;
    const bool hasA = first.GetMetadataValue(rule.key, a, rule.readMode);
    const bool hasB = second.GetMetadataValue(rule.key, b, rule.readMode);
    decided = true;
    if (auto order = PresenceOrder(hasA, hasB)) {
        decided = *order != 0;
        return *order;
    }
    int result = 0;
    switch (rule.valueType) {
    case kFieldTypeInteger: {
        std::int32_t x = 0, y = 0;
        a.GetInt(x);
        b.GetInt(y);
        result = ThreeWay(x, y);
        break;
    }
    case kFieldTypeDouble:
    case kFieldTypeRational: {
        double x = 0, y = 0;
        const bool okA = a.GetDouble(x) && !std::isnan(x);
        const bool okB = b.GetDouble(y) && !std::isnan(y);
        // A value that cannot be read is missing: present before missing, whatever the direction.
        if (auto order = PresenceOrder(okA, okB)) {
            decided = *order != 0;
            return *order;
        }
        result = ThreeWay(x, y);
        break;
    }
    case kFieldTypeBoolean: {
        std::int32_t x = 0, y = 0;
        a.GetInt(x);
        b.GetInt(y);
        result = ThreeWay(x == 0, y == 0); // set before unset in ascending order
        break;
    }
    case kFieldTypeDateTime: {
        std::int64_t x = 0, y = 0;
        a.GetInt64(x);
        b.GetInt64(y);
        auto key = [](std::int64_t t) {
            return t == 0 ? std::numeric_limits<std::uint64_t>::max() : static_cast<std::uint64_t>(t);
        };
        result = ThreeWay(key(x), key(y));
        break;
    }
    case kFieldTypeID:
        decided = false;
        return 0;
    default: {
        std::u16string x, y;
        a.GetDisplayText(x);
        b.GetDisplayText(y);
        result = CompareTexts(x, y, rule.numericAware != 0);
        break;
    }
    }
    decided = result != 0;
    return rule.descending ? -result : result;
}

} // namespace

int CMetadataSorter::CompareNames(std::u16string_view first, std::u16string_view second, const SortRule& rule)
{
    if (rule.descending)
        std::swap(first, second);
    return CompareTexts(first, second, rule.numericAware != 0);
}

int CMetadataSorter::CompareEntries(IMetadataEntry& first, IMetadataEntry& second, const SortRule& rule)
{
    auto byName = [&] {
        if (&first == &second)
            return 0;
        return CompareNames(FileNameOfPath(first.GetPath()), FileNameOfPath(second.GetPath()), rule);
    };

    if (rule.customOrder) {
        const std::int32_t a = rule.categoryOrder ? first.GetCategorySortOrder() : first.GetSortOrder(rule.readMode);
        const std::int32_t b = rule.categoryOrder ? second.GetCategorySortOrder() : second.GetSortOrder(rule.readMode);
        if (a == -1 && b == -1)
            return byName();
        if (a == -1 || b == -1)
            return a == -1 ? 1 : -1;
        // Equal positions go on to the names, so the order stays a strict weak ordering.
        if (a != b)
            return a < b ? -1 : 1;
        return byName();
    }

    if (rule.foldersFirst) {
        const bool a = first.IsFolder(rule.folderTestArgument, false);
        const bool b = second.IsFolder(rule.folderTestArgument, false);
        if (a != b)
            return a ? -1 : 1;
    }

    if (rule.key == kSortKeyFileName)
        return byName();

    bool decided = false;
    int result = 0;
    if (rule.key == kSortKeyUncompressedSize || rule.key == kSortKeyImageProperties || rule.key == kSortKeyDimensions)
        result = CompareImageFacts(first, second, rule, decided);
    else
        result = CompareValues(first, second, rule, decided);
    return decided ? result : byName();
}

namespace {

constexpr std::uint64_t kSignBit = std::uint64_t{1} << 63;

/// Signed values as unsigned keys of the same order.
std::uint64_t SignedKey(std::int64_t value)
{
    return static_cast<std::uint64_t>(value) ^ kSignBit;
}

/// A double that is not NaN as an unsigned key of the same order; both zeros give one key.
std::uint64_t DoubleKey(double value)
{
    if (value == 0)
        value = 0;
    const auto bits = std::bit_cast<std::uint64_t>(value);
    return (bits & kSignBit) != 0 ? ~bits : bits | kSignBit;
}

/// Eight bytes of a key from start, big-endian, zeros after a shorter key: two prefixes that differ
/// order as their keys.
std::uint64_t KeyPrefix(std::string_view key, std::size_t start)
{
    std::uint64_t prefix = 0;
    for (std::size_t i = start; i < start + 8; ++i)
        prefix = prefix << 8 | (i < key.size() ? static_cast<unsigned char>(key[i]) : 0u);
    return prefix;
}

/// A date's key: no date (0) after every other.
std::uint64_t DateKey(std::int64_t ticks)
{
    return ticks == 0 ? std::numeric_limits<std::uint64_t>::max() : static_cast<std::uint64_t>(ticks);
}

/// Presence, ahead of the value in either direction: a usable value, a value that cannot be
/// read, no value.
enum : std::uint8_t { kRankValue = 0, kRankUnusable = 1, kRankMissing = 2 };

/// An entry's place in a sort by a value with a key: the folder state (when folders go first) and
/// the presence in the group, the value (turned for a descending sort) in the key.
DateSortOrder::Item KeyedItem(std::uint32_t index, std::uint8_t rank, std::uint64_t key, bool afterFolders,
                              bool descending)
{
    return {rank != kRankValue ? 0 : descending ? ~key : key, (afterFolders ? 4u : 0u) + rank, index};
}

/// Orders items by group, then key (false, leaving them, when there are too few for it): a stable
/// byte-wise radix sort with one pass for each byte in which the items differ (dates share their
/// high bytes), so many items cost a few sweeps instead of a comparison sort's unforeseeable
/// branches.
bool SortByGroupAndKey(std::vector<DateSortOrder::Item>& items)
{
    using Item = DateSortOrder::Item;
    const std::size_t count = items.size();
    // A few items sort faster by comparison (the caller's).
    constexpr std::size_t kFewItems = 256;
    if (count < kFewItems || count > std::numeric_limits<std::uint32_t>::max())
        return false;
    // Eight key bytes, least significant first, then four group bytes.
    constexpr int kPasses = 12;
    const auto digit = [](const Item& item, int pass) -> std::uint32_t {
        return pass < 8 ? static_cast<std::uint32_t>(item.key >> (8 * pass)) & 0xFFu
                        : (item.group >> (8 * (pass - 8))) & 0xFFu;
    };
    std::vector<std::array<std::uint32_t, 256>> counts(kPasses);
    for (auto& table : counts)
        table.fill(0);
    for (const Item& item : items) {
        for (int pass = 0; pass < kPasses; ++pass)
            ++counts[static_cast<std::size_t>(pass)][digit(item, pass)];
    }
    std::vector<Item> scratch;
    Item* from = items.data();
    Item* to = nullptr;
    for (int pass = 0; pass < kPasses; ++pass) {
        std::array<std::uint32_t, 256>& table = counts[static_cast<std::size_t>(pass)];
        // A byte every item shares moves nothing.
        if (table[digit(items.front(), pass)] == count)
            continue;
        if (scratch.empty()) {
            scratch.resize(count);
            to = scratch.data();
        }
        std::uint32_t next = 0;
        for (std::uint32_t& slot : table)
            next += std::exchange(slot, next);
        for (std::size_t i = 0; i < count; ++i)
            to[table[digit(from[i], pass)]++] = from[i];
        std::swap(from, to);
    }
    if (from != items.data())
        std::copy(from, from + count, items.data());
    return true;
}

/// Orders each run of items with equal groups and keys by the names.
template <class ByNames>
void SortRunsByNames(std::vector<DateSortOrder::Item>& items, const ByNames& byNames)
{
    for (auto run = items.begin(); run != items.end();) {
        auto end = std::find_if(run + 1, items.end(), [&](const DateSortOrder::Item& item) {
            return item.group != run->group || item.key != run->key;
        });
        if (end - run > 1)
            std::sort(run, end, byNames);
        run = end;
    }
}

/// What CompareEntries reads of one entry, in comparable form.
struct SortItem {
    /// The value's key, the custom position's, or (sorting by name) the first sixteen bytes of the
    /// name's key, with key.
    std::uint64_t key = 0;
    std::uint64_t key2 = 0;
    std::uint32_t index = 0;
    std::uint8_t rank = kRankMissing;
    bool folder = false;
    bool hasKeyPrefix = false;
};

/// A text's place in the shared key bytes; without a key the text is compared itself.
struct TextKey {
    static constexpr std::uint32_t kNotBuilt = 0xFFFFFFFF;
    static constexpr std::uint32_t kNoKey = 0xFFFFFFFE;
    std::uint32_t offset = 0;
    std::uint32_t length = kNotBuilt;
    bool HasKey() const { return length < kNoKey; }
};

/// CompareEntries over values read once per entry. Every comparison answers as CompareEntries
/// would for the same two entries, so std::sort moves the items as it would move the entries.
class EntryOrder {
public:
    EntryOrder(const std::vector<IMetadataEntry*>& entries, const SortRule& rule);
    /// A sort over values read beforehand, with names from names.
    EntryOrder(std::size_t count, const SortRule& rule, const SortEntryNames& names);
    std::vector<std::uint32_t> Sorted();
    /// Sorts items of a sort by a value with a key (Kind::ValueKey) and answers their indices.
    std::vector<std::uint32_t> SortKeyed(std::vector<DateSortOrder::Item>& keyed);

    enum class Kind { CustomPosition, FileName, ValueKey, NoValue, Text, UncompressedSize, ImageProperties };
    static Kind KindOf(const SortRule& rule);

private:
    void Read(SortItem& item);
    void ReadImageFacts(SortItem& item, IMetadataEntry& entry);
    void ReadValue(SortItem& item, IMetadataEntry& entry);
    TextKey MakeKey(std::u16string_view text);
    const TextKey& NameKey(std::uint32_t index);
    std::string_view KeyBytes(const TextKey& key) const { return {m_keys.data() + key.offset, key.length}; }
    int CompareKeys(const TextKey& a, const TextKey& b) const;
    int Compare(const SortItem& a, const SortItem& b);
    int CompareValues(const SortItem& a, const SortItem& b);
    int CompareNames(const SortItem& a, const SortItem& b);
    int CompareNames(std::uint32_t first, std::uint32_t second);
    std::u16string PathOf(std::uint32_t index) const;
    bool SameEntry(std::uint32_t a, std::uint32_t b) const;

    /// The entries read, or (dates read beforehand) what answers for them.
    const std::vector<IMetadataEntry*>* m_entries = nullptr;
    const SortEntryNames* m_entryNames = nullptr;
    const std::size_t m_count;
    const SortRule& m_rule;
    const Kind m_kind;
    const bool m_numeric;
    std::vector<SortItem> m_items;
    std::string m_keys;
    std::vector<TextKey> m_names;
    /// Sorting by a text value: its key, and the texts themselves when one has no key.
    std::vector<TextKey> m_textKeys;
    std::vector<std::u16string> m_texts;
    bool m_textWithoutKey = false;
    /// Sorting by image properties: area and width after the bit depth.
    std::vector<std::pair<std::int64_t, std::int32_t>> m_facts;
    /// Sorting by uncompressed size: the product CompareImageFacts forms.
    std::vector<long double> m_sizes;
};

EntryOrder::Kind EntryOrder::KindOf(const SortRule& rule)
{
    if (rule.customOrder)
        return Kind::CustomPosition;
    switch (rule.key) {
    case kSortKeyFileName: return Kind::FileName;
    case kSortKeyUncompressedSize: return Kind::UncompressedSize;
    case kSortKeyImageProperties: return Kind::ImageProperties;
    case kSortKeyDimensions: return Kind::ValueKey;
    default: break;
    }
    switch (rule.valueType) {
    case kFieldTypeInteger:
    case kFieldTypeDouble:
    case kFieldTypeRational:
    case kFieldTypeBoolean:
    case kFieldTypeDateTime: return Kind::ValueKey;
    case kFieldTypeID: return Kind::NoValue;
    default: return Kind::Text;
    }
}

EntryOrder::EntryOrder(const std::vector<IMetadataEntry*>& entries, const SortRule& rule)
    : m_entries(&entries), m_count(entries.size()), m_rule(rule), m_kind(KindOf(rule)),
      m_numeric(rule.numericAware != 0)
{
    const std::size_t count = entries.size();
    m_items.resize(count);
    // Name keys are made as comparisons need them; a sort by value needs few.
    if (m_kind == Kind::FileName || m_kind == Kind::CustomPosition)
        m_names.resize(count);
    if (m_kind == Kind::FileName)
        m_keys.reserve(count * 24);
    if (m_kind == Kind::Text) {
        m_textKeys.resize(count);
        m_texts.resize(count);
    }
    if (m_kind == Kind::ImageProperties)
        m_facts.resize(count);
    if (m_kind == Kind::UncompressedSize)
        m_sizes.resize(count);
    // The entries' memory is asked for ahead of their reads, so that its fetches overlap.
    constexpr std::size_t kAhead = 16;
    for (std::size_t i = 0; i < count; ++i) {
        if (i + kAhead < count)
            entries[i + kAhead]->Prefetch(0);
        if (i + kAhead / 2 < count)
            entries[i + kAhead / 2]->Prefetch(1);
        m_items[i].index = static_cast<std::uint32_t>(i);
        Read(m_items[i]);
    }
    if (!m_textWithoutKey)
        std::vector<std::u16string>().swap(m_texts);
}

EntryOrder::EntryOrder(std::size_t count, const SortRule& rule, const SortEntryNames& names)
    : m_entryNames(&names), m_count(count), m_rule(rule), m_kind(KindOf(rule)), m_numeric(rule.numericAware != 0)
{
}

void EntryOrder::Read(SortItem& item)
{
    IMetadataEntry& entry = *(*m_entries)[item.index];
    if (m_kind == Kind::CustomPosition) {
        const std::int32_t position =
            m_rule.categoryOrder ? entry.GetCategorySortOrder() : entry.GetSortOrder(m_rule.readMode);
        item.rank = position == -1 ? kRankMissing : kRankValue;
        item.key = SignedKey(position);
        return;
    }
    if (m_rule.foldersFirst)
        item.folder = entry.IsFolder(m_rule.folderTestArgument, false);
    switch (m_kind) {
    case Kind::FileName: {
        const TextKey& key = NameKey(item.index);
        item.hasKeyPrefix = key.HasKey();
        if (item.hasKeyPrefix) {
            item.key = KeyPrefix(KeyBytes(key), 0);
            item.key2 = KeyPrefix(KeyBytes(key), 8);
        }
        break;
    }
    case Kind::UncompressedSize:
    case Kind::ImageProperties: ReadImageFacts(item, entry); break;
    default:
        if (m_rule.key == kSortKeyDimensions)
            ReadImageFacts(item, entry);
        else
            ReadValue(item, entry);
        break;
    }
}

void EntryOrder::ReadImageFacts(SortItem& item, IMetadataEntry& entry)
{
    const int mode = m_rule.readMode;
    bool present = false;
    if (m_kind == Kind::UncompressedSize) {
        std::uint32_t code = 0;
        present = entry.GetImageFormatCode(code, mode);
    } else if (m_kind == Kind::ImageProperties) {
        std::int32_t bits = 0;
        present = entry.GetBitDepth(bits, mode);
    } else {
        std::int32_t width = 0;
        present = entry.GetWidth(width, mode);
    }
    if (!present)
        return;
    item.rank = kRankValue;
    std::int32_t width = 0, height = 0, bits = 0, pages = 0;
    entry.GetWidth(width, mode);
    entry.GetHeight(height, mode);
    entry.GetBitDepth(bits, mode);
    entry.GetPageCount(pages, mode);
    const std::int64_t area = std::int64_t{width} * height;
    switch (m_kind) {
    case Kind::UncompressedSize: m_sizes[item.index] = static_cast<long double>(area) * bits * pages; break;
    case Kind::ImageProperties:
        item.key = SignedKey(bits);
        m_facts[item.index] = {area, width};
        break;
    default: item.key = SignedKey(area); break;
    }
}

void EntryOrder::ReadValue(SortItem& item, IMetadataEntry& entry)
{
    if (m_rule.valueType == kFieldTypeDateTime) {
        std::int64_t x = 0;
        if (!entry.GetDateTicks(m_rule.key, x, m_rule.readMode))
            return;
        item.rank = kRankValue;
        item.key = DateKey(x);
        return;
    }
    MetadataValue value;
    if (!entry.GetMetadataValue(m_rule.key, value, m_rule.readMode))
        return;
    item.rank = kRankValue;
    switch (m_rule.valueType) {
    case kFieldTypeInteger: {
        std::int32_t x = 0;
        value.GetInt(x);
        item.key = SignedKey(x);
        break;
    }
    case kFieldTypeDouble:
    case kFieldTypeRational: {
        double x = 0;
        if (value.GetDouble(x) && !std::isnan(x))
            item.key = DoubleKey(x);
        else
            item.rank = kRankUnusable;
        break;
    }
    case kFieldTypeBoolean: {
        std::int32_t x = 0;
        value.GetInt(x);
        item.key = x == 0 ? 1 : 0; // set before unset in ascending order
        break;
    }
    case kFieldTypeDateTime: {
        std::int64_t x = 0;
        value.GetInt64(x);
        item.key = DateKey(x);
        break;
    }
    case kFieldTypeID: break;
    default: {
        std::u16string text;
        value.GetDisplayText(text);
        m_textKeys[item.index] = MakeKey(text);
        m_textWithoutKey = m_textWithoutKey || !m_textKeys[item.index].HasKey();
        m_texts[item.index] = std::move(text);
        break;
    }
    }
}

TextKey EntryOrder::MakeKey(std::u16string_view text)
{
    TextKey key;
    const std::size_t start = m_keys.size();
    if (start > TextKey::kNoKey || !orquil::AppendNameSortKey(text, m_numeric, m_keys) ||
        m_keys.size() - start >= TextKey::kNoKey) {
        m_keys.resize(start);
        key.length = TextKey::kNoKey;
        return key;
    }
    key.offset = static_cast<std::uint32_t>(start);
    key.length = static_cast<std::uint32_t>(m_keys.size() - start);
    return key;
}

const TextKey& EntryOrder::NameKey(std::uint32_t index)
{
    if (m_names.empty())
        m_names.resize(m_count);
    TextKey& key = m_names[index];
    if (key.length == TextKey::kNotBuilt)
        key = MakeKey(FileNameOfPath(PathOf(index)));
    return key;
}

int EntryOrder::CompareKeys(const TextKey& a, const TextKey& b) const
{
    const int result = KeyBytes(a).compare(KeyBytes(b));
    return result < 0 ? -1 : (result > 0 ? 1 : 0);
}

int EntryOrder::Compare(const SortItem& a, const SortItem& b)
{
    if (m_kind == Kind::CustomPosition) {
        // Positions in either direction, entries without one last; equal positions by name.
        if (a.rank != b.rank)
            return a.rank < b.rank ? -1 : 1;
        if (a.rank == kRankValue && a.key != b.key)
            return a.key < b.key ? -1 : 1;
        return CompareNames(a, b);
    }
    if (m_rule.foldersFirst && a.folder != b.folder)
        return a.folder ? -1 : 1;
    if (m_kind == Kind::FileName)
        return CompareNames(a, b);
    if (a.rank != b.rank)
        return a.rank < b.rank ? -1 : 1;
    if (a.rank != kRankValue)
        return CompareNames(a, b);
    const int result = CompareValues(a, b);
    if (result == 0)
        return CompareNames(a, b);
    return m_rule.descending ? -result : result;
}

int EntryOrder::CompareValues(const SortItem& a, const SortItem& b)
{
    switch (m_kind) {
    case Kind::NoValue: return 0;
    case Kind::UncompressedSize: return ThreeWay(m_sizes[a.index], m_sizes[b.index]);
    case Kind::Text: {
        const TextKey& x = m_textKeys[a.index];
        const TextKey& y = m_textKeys[b.index];
        if (x.HasKey() && y.HasKey())
            return CompareKeys(x, y);
        return CompareTexts(m_texts[a.index], m_texts[b.index], m_numeric);
    }
    default: break;
    }
    if (const int result = ThreeWay(a.key, b.key); result != 0 || m_kind != Kind::ImageProperties)
        return result;
    const auto& x = m_facts[a.index];
    const auto& y = m_facts[b.index];
    if (const int result = ThreeWay(x.first, y.first); result != 0)
        return result;
    return ThreeWay(x.second, y.second);
}

int EntryOrder::CompareNames(const SortItem& a, const SortItem& b)
{
    if (SameEntry(a.index, b.index))
        return 0;
    const SortItem* first = &a;
    const SortItem* second = &b;
    if (m_rule.descending)
        std::swap(first, second);
    if (first->hasKeyPrefix && second->hasKeyPrefix) {
        if (first->key != second->key)
            return first->key < second->key ? -1 : 1;
        if (first->key2 != second->key2)
            return first->key2 < second->key2 ? -1 : 1;
    }
    return CompareNames(first->index, second->index);
}

/// The names of two entries, already in the direction's order, by their keys.
int EntryOrder::CompareNames(std::uint32_t first, std::uint32_t second)
{
    const TextKey& x = NameKey(first);
    const TextKey& y = NameKey(second);
    if (x.HasKey() && y.HasKey())
        return CompareKeys(x, y);
    return CompareTexts(FileNameOfPath(PathOf(first)), FileNameOfPath(PathOf(second)), m_numeric);
}

std::u16string EntryOrder::PathOf(std::uint32_t index) const
{
    return m_entries ? (*m_entries)[index]->GetPath() : m_entryNames->pathOf(index);
}

bool EntryOrder::SameEntry(std::uint32_t a, std::uint32_t b) const
{
    return m_entries ? (*m_entries)[a] == (*m_entries)[b] : m_entryNames->sameEntry(a, b);
}

std::vector<std::uint32_t> EntryOrder::SortKeyed(std::vector<DateSortOrder::Item>& keyed)
{
    // Group and key order the items without a comparison; names go in the direction's order, and
    // decide only within a run of equal groups and keys.
    const bool descending = m_rule.descending != 0;
    const auto byNames = [&](const DateSortOrder::Item& a, const DateSortOrder::Item& b) {
        if (SameEntry(a.index, b.index))
            return false;
        return (descending ? CompareNames(b.index, a.index) : CompareNames(a.index, b.index)) < 0;
    };
    const auto byGroupKeyAndNames = [&](const DateSortOrder::Item& a, const DateSortOrder::Item& b) {
        if (a.group != b.group)
            return a.group < b.group;
        if (a.key != b.key)
            return a.key < b.key;
        return byNames(a, b);
    };
    if (!SortByGroupAndKey(keyed))
        std::sort(keyed.begin(), keyed.end(), byGroupKeyAndNames);
    else
        SortRunsByNames(keyed, byNames);
    std::vector<std::uint32_t> order;
    order.reserve(keyed.size());
    for (const DateSortOrder::Item& item : keyed)
        order.push_back(item.index);
    return order;
}

std::vector<std::uint32_t> EntryOrder::Sorted()
{
    // By name and by a value with a key, the comparisons that decide most pairs are written out
    // here; they answer as Compare does.
    const bool folders = m_rule.foldersFirst != 0;
    const bool descending = m_rule.descending != 0;
    if (m_kind == Kind::FileName) {
        std::sort(m_items.begin(), m_items.end(), [&](const SortItem& a, const SortItem& b) {
            if (folders && a.folder != b.folder)
                return a.folder;
            if (a.hasKeyPrefix && b.hasKeyPrefix) {
                if (a.key != b.key)
                    return descending ? b.key < a.key : a.key < b.key;
                if (a.key2 != b.key2)
                    return descending ? b.key2 < a.key2 : a.key2 < b.key2;
            }
            return CompareNames(a, b) < 0;
        });
    } else if (m_kind == Kind::ValueKey) {
        // Sorted as small items of their own, which move faster than whole ones.
        std::vector<DateSortOrder::Item> keyed;
        keyed.reserve(m_items.size());
        for (const SortItem& item : m_items)
            keyed.push_back(KeyedItem(item.index, item.rank, item.key, folders && !item.folder, descending));
        std::vector<SortItem>().swap(m_items);
        return SortKeyed(keyed);
    } else {
        std::sort(m_items.begin(), m_items.end(),
                  [this](const SortItem& a, const SortItem& b) { return Compare(a, b) < 0; });
    }
    std::vector<std::uint32_t> order;
    order.reserve(m_items.size());
    for (const SortItem& item : m_items)
        order.push_back(item.index);
    return order;
}

} // namespace

std::vector<std::uint32_t> SortedEntryOrder(const std::vector<IMetadataEntry*>& entries, const SortRule& rule)
{
    return EntryOrder(entries, rule).Sorted();
}

bool SortsByDate(const SortRule& rule)
{
    // Dimensions sort as a value with a key too, but read image facts.
    return rule.valueType == kFieldTypeDateTime && rule.key != kSortKeyDimensions &&
           EntryOrder::KindOf(rule) == EntryOrder::Kind::ValueKey;
}

DateSortOrder::DateSortOrder(const SortRule& rule, std::size_t count) : m_rule(rule)
{
    m_items.reserve(count);
}

void DateSortOrder::Add(bool dated, std::int64_t ticks, bool folder)
{
    m_items.push_back(KeyedItem(static_cast<std::uint32_t>(m_items.size()), dated ? kRankValue : kRankMissing,
                                DateKey(ticks), m_rule.foldersFirst != 0 && !folder, m_rule.descending != 0));
}

std::vector<std::uint32_t> DateSortOrder::Sorted(const SortEntryNames& names)
{
    return EntryOrder(m_items.size(), m_rule, names).SortKeyed(m_items);
}

void SortMetadataEntries(std::vector<IMetadataEntry*>& entries, const SortRule& rule)
{
    if (entries.size() < 2)
        return;
    const std::vector<std::uint32_t> order = SortedEntryOrder(entries, rule);
    std::vector<IMetadataEntry*> sorted;
    sorted.reserve(entries.size());
    for (const std::uint32_t index : order)
        sorted.push_back(entries[index]);
    entries = std::move(sorted);
}
