/*
 * Converts metadata rows between three forms: byte blobs for storage, query phrases for the
 * catalogue, and value rows merged from a fetch. The blob writers append fixed numbers and
 * length-prefixed texts through PutU32 and PutText, and BlobReader takes them back in the same
 * order, so a writer and its reader must change together. Phrase building groups nodes by field
 * key and turns numeric classes into pairs of bounds through Bounds. The functions share no state;
 * what they need comes in as arguments.
 */
#include "browser/categories/assign/MetadataValueBlobs.h"

#include "metadata/CMetadataGroupDefn.h"
#include "platform/base/Text.h"

#include <charconv>
#include <cmath>
#include <limits>
#include <map>
#include <optional>
#include <set>
#include <string_view>

namespace {

constexpr std::int32_t kOperatorEqual = 1;
constexpr std::int32_t kOperatorBetween = 7;
constexpr std::int32_t kOperatorAnyOf = 8;
constexpr std::int32_t kOperatorAllOf = 9;

// Writes the lowest byte first whatever the machine's own byte order: 300 is 0x12C and becomes 2C
// 01 00 00.
void PutU32(std::vector<std::uint8_t>& out, std::uint32_t value)
{
    for (int i = 0; i < 4; ++i)
        out.push_back(static_cast<std::uint8_t>((value >> (8 * i)) & 0xFF));
}

// The prefix counts UTF-8 bytes, not characters: "é" is stored as length 2 followed by C3 A9.
void PutText(std::vector<std::uint8_t>& out, const std::u16string& text)
{
    const std::string utf8 = orquil::text::Utf16ToUtf8(text);
    PutU32(out, static_cast<std::uint32_t>(utf8.size()));
    out.insert(out.end(), utf8.begin(), utf8.end());
}

/// Reads forward through a blob; every read fails once the bytes run out.
class BlobReader {
public:
    // A null pointer counts as an empty blob, so AtEnd is true at once and no byte is touched.
    BlobReader(const std::uint8_t* bytes, std::size_t length) : m_bytes(bytes), m_length(bytes ? length : 0) {}

    bool AtEnd() const { return m_offset >= m_length; }
    std::optional<std::uint32_t> U32()
    {
        // The offset never passes the length, so this subtraction cannot wrap; testing m_offset +
        // 4 against the length could overflow. A failed read leaves the offset where it was.
        if (m_length - m_offset < 4)
            return std::nullopt;
        std::uint32_t value = 0;
        for (int i = 0; i < 4; ++i)
            value |= static_cast<std::uint32_t>(m_bytes[m_offset + i]) << (8 * i);
        m_offset += 4;
        return value;
    }
    std::optional<std::u16string> Text()
    {
        const auto size = U32();
        // A length reaching past the blob is refused before any text is touched. Zero is a valid
        // length and gives an empty text, which differs from the nullopt of a failure.
        if (!size || *size > m_length - m_offset)
            return std::nullopt;
        const std::string_view utf8(reinterpret_cast<const char*>(m_bytes + m_offset), *size);
        m_offset += *size;
        return orquil::text::Utf8ToUtf16(utf8);
    }

private:
    const std::uint8_t* m_bytes;
    std::size_t m_length;
    std::size_t m_offset = 0;
};

/// A class bound as text that reads back as the same number: exposure classes meet at values
/// such as 3 s and 1/5333 s, which six decimals would round onto the neighbouring class.
std::u16string BoundText(double value)
{
    // Without a precision, to_chars gives the shortest digits that read back as the same double,
    // with a point in every locale: 3.0 becomes "3". Such a text takes at most 24 characters, so
    // 40 are enough.
    char digits[40];
    const auto [end, ec] = std::to_chars(digits, digits + sizeof digits, value);
    return ec == std::errc() ? std::u16string(digits, end) : u"NULL";
}

/// The largest value still below an open upper end, so that the catalogue's inclusive range
/// leaves a value on that end to the class above.
std::u16string BelowText(const CMetadataGroupDefn& group, double bound)
{
    // Whole numbers step down by one, so an open end of 20 becomes "19". Other kinds take the
    // nearest double below the bound, which leaves no gap for a value to fall into.
    if (group.GetValueKind() == kGroupValueInteger)
        return BoundText(bound - 1);
    return BoundText(std::nextafter(bound, -std::numeric_limits<double>::infinity()));
}

/// The two bounds of a class, an open end as "NULL"; empty for a kind or type phrases cannot carry.
std::vector<std::u16string> Bounds(const CMetadataGroupDefn& group)
{
    const std::int32_t type = group.GetValueKind();
    if (type != kGroupValueInteger && type != kGroupValueDouble && type != kGroupValueRational)
        return {};
    const bool integer = type == kGroupValueInteger;
    const double lower = integer ? group.GetIntegerLower() : group.GetDoubleLower();
    const double upper = integer ? group.GetIntegerUpper() : group.GetDoubleUpper();
    const double bound = integer ? group.GetIntegerBound() : group.GetDoubleBound();
    // The result is either empty or exactly two texts, and BuildMetadataQueryPhrases relies on
    // that when it takes bounds[1]. With integers 10 and 20, a between class gives "10" and "20",
    // an up-to class "10" and "19"; a below class with bound 20 gives "NULL" and "19".
    switch (group.GetRangeKind()) {
    case kGroupRangeBetween: return {BoundText(lower), BoundText(upper)};
    case kGroupRangeAtLeast: return {BoundText(bound), u"NULL"};
    case kGroupRangeAtMost: return {u"NULL", BoundText(bound)};
    case kGroupRangeUpTo: return {BoundText(lower), BelowText(group, upper)};
    case kGroupRangeBelow: return {u"NULL", BelowText(group, bound)};
    default: return {};
    }
}

std::u16string FieldName(std::int64_t key)
{
    return orquil::text::Utf8ToUtf16(std::to_string(key));
}

} // namespace

// A record takes 16 bytes plus its name in UTF-8: three numbers, the name's length, then the name.
// "ISO" makes 19 bytes.
std::vector<std::uint8_t> WriteCommonFieldsBlob(const std::vector<CommonFieldRecord>& records)
{
    std::vector<std::uint8_t> out;
    for (const CommonFieldRecord& record : records) {
        PutU32(out, record.tag);
        PutU32(out, static_cast<std::uint32_t>(record.valueSource));
        PutU32(out, static_cast<std::uint32_t>(record.sortValues));
        PutText(out, record.name);
    }
    return out;
}

std::vector<CommonFieldRecord> ReadCommonFieldsBlob(const std::uint8_t* bytes, std::size_t length)
{
    std::vector<CommonFieldRecord> records;
    BlobReader reader(bytes, length);
    while (!reader.AtEnd()) {
        const auto tag = reader.U32();
        const auto source = reader.U32();
        const auto sort = reader.U32();
        // When fewer than four bytes are left, the later reads fail too, so one test after all
        // three is enough. Records read before the break are still returned.
        if (!tag || !source || !sort)
            break;
        const auto name = reader.Text();
        if (!name)
            break;
        records.push_back({*tag, static_cast<std::int32_t>(*source), static_cast<std::int32_t>(*sort), *name});
    }
    return records;
}

std::size_t GetSelectedValuesSize(const std::vector<SelectedValueRecord>& records)
{
    std::size_t size = 0;
    // The 20 is five four-byte numbers: tag, source, flag and the two text lengths. Texts of 2 and
    // 5 UTF-8 bytes give 27. The sum must follow the layout in WriteSelectedValues, which reserves
    // its buffer by it.
    for (const SelectedValueRecord& record : records)
        size += orquil::text::Utf16ToUtf8(record.valueText).size() + orquil::text::Utf16ToUtf8(record.displayText).size() + 20;
    return size;
}

std::vector<std::uint8_t> WriteSelectedValues(const std::vector<SelectedValueRecord>& records)
{
    std::vector<std::uint8_t> out;
    out.reserve(GetSelectedValuesSize(records));
    for (const SelectedValueRecord& record : records) {
        PutU32(out, record.tag);
        PutU32(out, static_cast<std::uint32_t>(record.valueSource));
        PutU32(out, static_cast<std::uint32_t>(record.setFlag));
        PutText(out, record.valueText);
        PutText(out, record.displayText);
    }
    return out;
}

std::vector<SelectedValueRecord> ReadSelectedValues(const std::uint8_t* bytes, std::size_t length)
{
    std::vector<SelectedValueRecord> records;
    BlobReader reader(bytes, length);
    while (!reader.AtEnd()) {
        const auto tag = reader.U32();
        const auto source = reader.U32();
        const auto set = reader.U32();
        if (!tag || !source || !set)
            break;
        const auto value = reader.Text();
        // The display text is read only after the value text succeeded; otherwise the reader would
        // take a length from the middle of a damaged record.
        const auto display = value ? reader.Text() : std::nullopt;
        if (!display)
            break;
        records.push_back({*tag, static_cast<std::int32_t>(*source), static_cast<std::int32_t>(*set), *value, *display});
    }
    return records;
}

SelectedValueRecord SelectedValueOf(const CMetadataValueNode& node)
{
    return {static_cast<std::uint32_t>(node.fieldTag), node.valueSource, node.setFlag, node.value, node.text};
}

// Phrases come out in the order in which their fields first appear. The first node that starts a
// phrase fixes its operator, and later nodes of that field only append values.
std::vector<CDBQueryPhraseRec> BuildMetadataQueryPhrases(const std::vector<const CMetadataValueNode*>& nodes,
                                                         bool matchAll)
{
    std::vector<CDBQueryPhraseRec> phrases;
    // Holds positions in phrases rather than pointers, since push_back may move the elements.
    std::map<std::int64_t, std::size_t> byField;
    for (const CMetadataValueNode* node : nodes) {
        if (!node)
            continue;
        const auto known = byField.find(node->fieldKey);
        if (node->range) {
            const std::vector<std::u16string> bounds = Bounds(*node->range);
            if (known != byField.end()) {
                // Further classes add their pair to the same phrase: 10 to 20 followed by 30 to 40
                // gives the values 10, 20, 30, 40. The order matters, as the values are paired by
                // position.
                for (const std::u16string& bound : bounds)
                    phrases[known->second].AppendValue(bound);
                continue;
            }
            CDBQueryPhraseRec phrase;
            // A class without usable bounds leaves the phrase blank, yet it is still added;
            // BuildMetadataValuePhrases removes such phrases by their empty field name.
            if (!bounds.empty()) {
                phrase.Set(FieldName(node->fieldKey), kOperatorBetween, bounds[0], nullptr, nullptr);
                phrase.AppendValue(bounds[1]);
            }
            byField[node->fieldKey] = phrases.size();
            phrases.push_back(phrase);
            continue;
        }
        if (known != byField.end()) {
            phrases[known->second].AppendValue(node->value);
            continue;
        }
        std::int32_t op = 0;
        if (node->valueSource == kValuesFromCatalogue)
            op = kOperatorEqual;
        else if (node->valueSource == kValuesFromLookupList && node->fieldType == 8)
            op = kOperatorAnyOf;
        else if (node->valueSource == kValuesFromLookupList && (node->fieldType == 9 || node->fieldType == 11))
            op = matchAll ? kOperatorAllOf : kOperatorAnyOf;
        // A node with no fitting operator is passed over without an entry in byField, so a later
        // node of the same field can still start a phrase.
        if (op == 0)
            continue;
        CDBQueryPhraseRec phrase;
        phrase.Set(FieldName(node->fieldKey), op, node->value, nullptr, nullptr);
        byField[node->fieldKey] = phrases.size();
        phrases.push_back(phrase);
    }
    return phrases;
}

std::vector<CDBQueryPhraseRec> BuildMetadataValuePhrases(const std::vector<CMetadataValueNode>& values, bool matchAll)
{
    // The pointers refer to the caller's elements and are used only during this call, while values
    // stays unchanged.
    std::vector<const CMetadataValueNode*> nodes;
    for (const CMetadataValueNode& node : values)
        nodes.push_back(&node);
    std::vector<CDBQueryPhraseRec> phrases = BuildMetadataQueryPhrases(nodes, matchAll);
    std::erase_if(phrases, [](const CDBQueryPhraseRec& phrase) { return phrase.FieldName.empty(); });
    return phrases;
}

bool MergeFetchedValues(std::vector<CMetadataValueNode>& rows, const std::vector<std::u16string>& fetched,
                        const CMetadataValueNode& fieldTemplate)
{
    std::set<std::u16string> known;
    for (const CMetadataValueNode& row : rows)
        known.insert(row.value);
    for (const std::u16string& value : fetched) {
        // The insert both tests and records the value, so repeats within the fetch are dropped as
        // well: rows a, b and a fetch of b, c, c give a, b, c. The comparison is exact, including
        // case.
        if (!known.insert(value).second)
            continue;
        CMetadataValueNode row = fieldTemplate;
        // A new row stands for a single value; a range left over from the template would make
        // BuildMetadataQueryPhrases treat it as a class and ignore its value.
        row.range = nullptr;
        row.value = value;
        row.text = value;
        rows.push_back(std::move(row));
    }
    return !rows.empty();
}
