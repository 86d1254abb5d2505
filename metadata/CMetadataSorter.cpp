#include "metadata/CMetadataSorter.h"

#include "core/SystemVersion.h"
#include "platform/base/Text.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <optional>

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

void SortMetadataEntries(std::vector<IMetadataEntry*>& entries, const SortRule& rule)
{
    std::sort(entries.begin(), entries.end(), [&](IMetadataEntry* a, IMetadataEntry* b) {
        return CMetadataSorter::CompareEntries(*a, *b, rule) < 0;
    });
}
