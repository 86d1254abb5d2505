/*
 * Holds EXIF values as elements, converts them to and from numbers, text and dates, and keeps them
 * in a table ordered by tag. A value of up to four bytes sits inside its element and a longer one
 * in a malloc block the element owns, so type, count and value have to change together. The typed
 * setters share one path that frees the old value, sets the type and stores the new bytes; a store
 * that fails leaves a count of 0. The table owns its elements and can give them out as a linked
 * chain, either copied or linked in place.
 */
#include "metadata/ExifMetadata.h"
#include "metadata/SortedInsert.h"

#include "core/DebugPrint.h"
#include "metadata/MetadataText.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <limits>
#include <string_view>

using namespace orquil::metadata;

namespace {

// Copying with memcpy avoids any demand on the alignment of the bytes. The index counts units of
// T, so a rational read as 32-bit words has its numerator at 0 and its denominator at 1.
template <class T> T ReadValue(const std::uint8_t* bytes, std::size_t index = 0)
{
    T value{};
    std::memcpy(&value, bytes + index * sizeof(T), sizeof(T));
    return value;
}

template <class T> void WriteValue(std::uint8_t* bytes, T value)
{
    std::memcpy(bytes, &value, sizeof(T));
}

void ReportInvalidType()
{
    DebugPrintf(u"Invalid meta data item typeID\n");
}

// Stores length bytes as the value: inline for 4 bytes or less, else in a new block. False (and
// no value) when the block cannot be had.
bool StoreBytes(ExifMetadataItem& item, const void* bytes, std::size_t length)
{
    // Clearing the whole value first makes unused inline bytes zero and leaves a null pointer if
    // the allocation fails. The old block is not freed here, so the caller must have dealt with
    // it.
    std::memset(&item.value, 0, sizeof item.value);
    // IsInline has to draw the line at the same four bytes, or FreeValue would pass inline data to
    // free as if it were a pointer.
    if (length <= 4) {
        if (length > 0 && bytes != nullptr)
            std::memcpy(item.value.inlineBytes, bytes, length);
        return true;
    }
    auto* block = static_cast<std::uint8_t*>(std::malloc(length));
    if (block == nullptr)
        return false;
    if (bytes != nullptr)
        std::memcpy(block, bytes, length);
    else
        std::memset(block, 0, length);
    item.value.bytes = block;
    return true;
}

// Replaces the value by count elements of type taken from bytes.
void SetTyped(ExifMetadataItem& item, std::uint16_t type, const void* bytes, std::uint32_t count)
{
    // The old value goes first, while type and count still describe it; changed earlier, they
    // could make a block look inline or the reverse. For the same reason bytes must not point into
    // this element's own value.
    Exif::FreeValue(item);
    item.type = type;
    const std::size_t length = std::size_t{count} * ExifTypeSize(type);
    // On failure the count drops to 0, so the element reads as empty and nobody follows the null
    // pointer.
    item.count = StoreBytes(item, bytes, length) ? count : 0;
}

template <class T> void SetOne(ExifMetadataItem& item, std::uint16_t type, T value)
{
    SetTyped(item, type, &value, 1);
}

bool IsDigit(char c)
{
    return c >= '0' && c <= '9';
}

// Decimal digits only, the whole text; the overflow value of the C conversion counts as a failure.
bool ParseUnsigned(std::string_view text, std::uint32_t& value)
{
    // The digit test shuts out signs, blanks and trailing letters, which from_chars alone would
    // stop at and still report success. The largest number accepted is 4294967294.
    if (text.empty() || !std::all_of(text.begin(), text.end(), IsDigit))
        return false;
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
    return error == std::errc() && end == text.data() + text.size() && value != 0xFFFFFFFFu;
}

bool ParseSigned(std::string_view text, std::int32_t& value)
{
    std::string_view digits = text;
    bool negative = false;
    // The sign is taken off by hand because from_chars does not accept a plus. A second sign, as
    // in "-+5", then fails the digit test.
    if (!digits.empty() && (digits.front() == '+' || digits.front() == '-')) {
        negative = digits.front() == '-';
        digits.remove_prefix(1);
    }
    if (digits.empty() || !std::all_of(digits.begin(), digits.end(), IsDigit))
        return false;
    // Reading into 64 bits lets the range be tested after the sign is back on. Accepted numbers
    // run from -2147483647 to 2147483646.
    std::int64_t magnitude = 0;
    const auto [end, error] = std::from_chars(digits.data(), digits.data() + digits.size(), magnitude);
    if (error != std::errc() || end != digits.data() + digits.size())
        return false;
    const std::int64_t signedValue = negative ? -magnitude : magnitude;
    // The extremes are what the C conversion answers on overflow: refused like overflow itself.
    if (signedValue >= std::numeric_limits<std::int32_t>::max() ||
        signedValue <= std::numeric_limits<std::int32_t>::min())
        return false;
    value = static_cast<std::int32_t>(signedValue);
    return true;
}

bool ParseReal(std::string_view text, double& value)
{
    std::string_view body = text;
    if (!body.empty() && (body.front() == '+' || body.front() == '-'))
        body.remove_prefix(1);
    // One digit and no more than one point are required, so ".5" and "5." pass while "." and "1e5"
    // do not. Passing also proves that the text is not empty, which the call of front() below
    // relies on.
    int stops = 0;
    int digits = 0;
    for (char c : body) {
        if (c == '.')
            ++stops;
        else if (IsDigit(c))
            ++digits;
        else
            return false;
    }
    if (digits == 0 || stops > 1)
        return false;
    std::string plain(text.front() == '+' ? text.substr(1) : text);
    const auto [end, error] = std::from_chars(plain.data(), plain.data() + plain.size(), value);
    return error == std::errc() && end == plain.data() + plain.size() && std::isfinite(value);
}

// The atoi-style reading of the decimal fields set from wide text: leading blanks, a sign and
// digits; anything else ends the number, and no digits read as 0.
std::int64_t LeadingInteger(std::u16string_view text)
{
    std::size_t at = 0;
    while (at < text.size() && (text[at] == u' ' || text[at] == u'\t'))
        ++at;
    bool negative = false;
    if (at < text.size() && (text[at] == u'+' || text[at] == u'-'))
        negative = text[at++] == u'-';
    // Holding the number at 2 to the power 40 keeps the next multiplication by ten far inside 64
    // bits, however many digits follow. "12px" reads as 12 and " -7" as -7.
    std::int64_t value = 0;
    for (; at < text.size() && text[at] >= u'0' && text[at] <= u'9'; ++at)
        value = std::min<std::int64_t>(value * 10 + (text[at] - u'0'), std::int64_t{1} << 40);
    return negative ? -value : value;
}

double LeadingReal(std::u16string_view text)
{
    // The characters that can belong to a number are gathered as narrow text, since from_chars
    // does not read wide characters. It also ignores the user's locale, so the decimal sign is a
    // point everywhere.
    std::string narrow;
    std::size_t at = 0;
    while (at < text.size() && (text[at] == u' ' || text[at] == u'\t'))
        ++at;
    if (at < text.size() && (text[at] == u'+' || text[at] == u'-'))
        narrow.push_back(static_cast<char>(text[at++]));
    for (; at < text.size() &&
           ((text[at] >= u'0' && text[at] <= u'9') || text[at] == u'.' || text[at] == u'e' || text[at] == u'E');
         ++at)
        narrow.push_back(static_cast<char>(text[at]));
    if (!narrow.empty() && narrow.front() == '+')
        narrow.erase(0, 1);
    // from_chars leaves this untouched when it finds no number or one out of range, and the answer
    // is then 0.
    double value = 0;
    std::from_chars(narrow.data(), narrow.data() + narrow.size(), value);
    return value;
}

std::u16string_view WideView(const char16_t* text)
{
    // A string view must not be built from a null pointer, so null turns into empty text here.
    return text == nullptr ? std::u16string_view() : text;
}

// "%u, %u' %u.%u": degrees, minutes and seconds with up to seven decimals, kept exact as a
// rational over a power of ten.
void SetCoordinateFromText(ExifMetadataItem& item, std::u16string_view text)
{
    if (text.empty()) {
        Exif::SetRationalTriple(item, 0, 1, 0, 1, 0, 1);
        return;
    }
    std::uint32_t parts[3] = {0, 0, 0};
    const char16_t separators[2] = {u',', u'\''};
    std::size_t at = 0;
    // A part counts as soon as its digits are read; a missing separator then ends the loop and
    // leaves the later parts 0. "12" alone gives 12 degrees, 0 minutes and 0 seconds.
    for (int part = 0; part < 3; ++part) {
        while (at < text.size() && (text[at] == u' ' || text[at] == u'\t'))
            ++at;
        std::uint64_t value = 0;
        const std::size_t start = at;
        for (; at < text.size() && text[at] >= u'0' && text[at] <= u'9'; ++at)
            value = std::min<std::uint64_t>(value * 10 + (text[at] - u'0'), 0xFFFFFFFFull);
        if (at == start)
            break;
        parts[part] = static_cast<std::uint32_t>(value);
        if (part < 2 && (at >= text.size() || text[at] != separators[part]))
            break;
        ++at;
    }
    // Seconds start as a whole number over 1, and each decimal multiplies both sides by ten. For
    // "12, 34' 56.789" the parts are 12, 34 and 56, and three steps turn 56/1 into 56789/1000.
    std::uint64_t numerator = parts[2];
    std::uint64_t denominator = 1;
    const std::size_t stop = text.find(u'.');
    if (stop != std::u16string_view::npos) {
        const std::u16string_view fraction = text.substr(stop + 1, 17);
        for (std::size_t i = 0; i < fraction.size() && i < 7 && fraction[i] >= u'0' && fraction[i] <= u'9'; ++i) {
            const std::uint64_t next = numerator * 10 + (fraction[i] - u'0');
            if (next > 0xFFFFFFFFull)
                break; // further digits would not fit the rational
            numerator = next;
            denominator *= 10;
        }
    }
    Exif::SetRationalTriple(item, parts[0], 1, parts[1], 1, static_cast<std::uint32_t>(numerator),
                            static_cast<std::uint32_t>(denominator));
}

} // namespace

namespace Exif {

std::uint64_t ValueByteCount(const ExifMetadataItem& item)
{
    // Widened before multiplying, so a large count from a file cannot wrap round to a small
    // length.
    return std::uint64_t{item.count} * ExifTypeSize(item.type);
}

void Init(ExifMetadataItem& item, std::uint16_t tag, std::uint16_t type)
{
    // For raw memory or an element without a block: the value is overwritten, not freed, so an
    // element in use has to go through Clear first.
    item.tag = tag;
    item.type = type;
    item.count = 0;
    std::memset(&item.value, 0, sizeof item.value);
    item.next = nullptr;
}

void InitFromBytes(ExifMetadataItem& item, std::uint16_t tag, std::uint16_t type, const void* bytes,
                   std::int32_t length)
{
    Init(item, tag, type);
    if (bytes == nullptr)
        return;
    // For ASCII n includes a terminator, which the source need not have when a length is given. A
    // negative length other than -1 leaves n at 0 and the element empty.
    std::size_t n = 0;
    if (length == -1)
        n = std::strlen(static_cast<const char*>(bytes)) + 1;
    else if (length >= 0)
        n = static_cast<std::size_t>(length) + (type == EXIF_ASCII ? 1 : 0);
    if (n == 0)
        return;
    if (type == EXIF_ASCII) {
        // Only n - 1 bytes are offered, so nothing past the given length is read; the copy in
        // stored supplies the terminator. "Canon" with length 5 or -1 ends as six bytes with count
        // 6.
        const std::string_view text = BoundedText(bytes, n - 1);
        // A long field holding no text becomes an element without a value, while a short one, n up
        // to 4, is stored as a lone terminator with count 1.
        if (text.empty() && n > 4)
            return;
        const std::string stored(text);
        if (StoreBytes(item, stored.c_str(), stored.size() + 1))
            item.count = static_cast<std::uint32_t>(stored.size() + 1);
        return;
    }
    const std::uint32_t size = ExifTypeSize(type);
    if (size == 0) {
        item.count = static_cast<std::uint32_t>(n); // no type to hold bytes by: nothing stored
        return;
    }
    // Bytes that do not fill an element are dropped: 10 bytes of a four-byte type give 2 elements
    // and 8 stored bytes.
    const std::size_t count = n / size;
    if (StoreBytes(item, bytes, count * size))
        item.count = static_cast<std::uint32_t>(count);
}

void CopyItemValue(ExifMetadataItem& target, const ExifMetadataItem& source)
{
    // The target's old value is overwritten without being freed and its chain link is left alone,
    // so callers pass a fresh element or free the value first. If the copy fails, tag and type are
    // set but the count stays 0.
    target.tag = source.tag;
    target.type = source.type;
    target.count = 0;
    std::memset(&target.value, 0, sizeof target.value);
    const std::uint64_t length = ValueByteCount(source);
    const std::uint8_t* bytes = GetValuePointer(source);
    // The length can exceed SIZE_MAX only where size_t is 32 bits wide; there the cast below would
    // cut it short.
    if (length > SIZE_MAX || bytes == nullptr)
        return;
    if (StoreBytes(target, bytes, static_cast<std::size_t>(length)))
        target.count = source.count;
}

ExifMetadataItem* CopyFrom(const ExifMetadataItem& source)
{
    // The memory has to come from malloc, because Delete gives the element back with free. Null is
    // returned only when this allocation fails.
    auto* copy = static_cast<ExifMetadataItem*>(std::malloc(sizeof(ExifMetadataItem)));
    if (copy == nullptr)
        return nullptr;
    Init(*copy, 0, 0);
    // An unknown type still yields an element, with tag 0, type 0 and no value, so a caller cannot
    // detect this case by testing for null.
    if (!IsValidType(source.type)) {
        ReportInvalidType();
        return copy;
    }
    CopyItemValue(*copy, source);
    return copy;
}

void Assign(ExifMetadataItem& item, const ExifMetadataItem& source)
{
    // Without this test the value would be freed before being copied from itself.
    if (&item == &source)
        return;
    FreeValue(item);
    ExifMetadataItem* next = item.next;
    CopyItemValue(item, source);
    item.next = next;
}

void FreeValue(ExifMetadataItem& item)
{
    // The pointer is left as it was, so the caller has to overwrite or discard the value straight
    // afterwards; a second call would free the block twice.
    if (!IsInline(item))
        std::free(item.value.bytes);
}

void Clear(ExifMetadataItem& item)
{
    // Tag, type and chain link survive, so the element can take a new value of the same type.
    FreeValue(item);
    std::memset(&item.value, 0, sizeof item.value);
    item.count = 0;
}

void Delete(ExifMetadataItem* item)
{
    if (item == nullptr)
        return;
    FreeValue(*item);
    std::free(item);
}

const std::uint8_t* GetValuePointer(const ExifMetadataItem& item)
{
    // For an inline value the pointer leads into the element itself, so it is good only while the
    // element stays where it is and keeps its value.
    return IsInline(item) ? item.value.inlineBytes : item.value.bytes;
}

std::uint8_t* GetValuePointer(ExifMetadataItem& item)
{
    return IsInline(item) ? item.value.inlineBytes : item.value.bytes;
}

std::optional<std::string> GetAsciiText(const ExifMetadataItem& item)
{
    if (item.type != EXIF_ASCII)
        return std::nullopt;
    return std::string(BoundedText(GetValuePointer(item), item.count));
}

namespace {

// The first element as a signed 64-bit number or a double; false for unknown types, no elements
// and rationals over zero (integers only).
bool FirstNumber(const ExifMetadataItem& item, bool wantInteger, std::int64_t& integer, double& real)
{
    const std::uint8_t* bytes = GetValuePointer(item);
    if (!IsValidType(item.type) || item.count == 0 || bytes == nullptr)
        return false;
    switch (item.type) {
    case EXIF_BYTE:
    case EXIF_UNDEFINED: integer = bytes[0]; break;
    case EXIF_ASCII: {
        const std::string_view text = BoundedText(bytes, item.count);
        integer = LeadingInteger(AnsiToWide(text));
        break;
    }
    case EXIF_SHORT: integer = ReadValue<std::uint16_t>(bytes); break;
    case EXIF_LONG: integer = ReadValue<std::uint32_t>(bytes); break;
    case EXIF_SBYTE: integer = ReadValue<std::int8_t>(bytes); break;
    case EXIF_SSHORT: integer = ReadValue<std::int16_t>(bytes); break;
    case EXIF_SLONG: integer = ReadValue<std::int32_t>(bytes); break;
    case EXIF_RATIONAL: {
        const auto numerator = ReadValue<std::uint32_t>(bytes, 0);
        const auto denominator = ReadValue<std::uint32_t>(bytes, 1);
        if (!wantInteger) {
            // No test for zero here: a floating division by zero gives infinity or NaN, and that
            // is what GetDouble hands out. The integer reading refuses the same value.
            real = static_cast<double>(numerator) / static_cast<double>(denominator);
            return true;
        }
        if (denominator == 0)
            return false;
        integer = numerator / denominator;
        break;
    }
    case EXIF_SRATIONAL: {
        // With 64-bit operands -2147483648 divided by -1 cannot overflow. The integer quotient
        // drops its fraction toward zero, so -7/2 gives -3.
        const std::int64_t numerator = ReadValue<std::int32_t>(bytes, 0);
        const std::int64_t denominator = ReadValue<std::int32_t>(bytes, 1);
        if (!wantInteger) {
            real = static_cast<double>(numerator) / static_cast<double>(denominator);
            return true;
        }
        if (denominator == 0)
            return false;
        integer = numerator / denominator;
        break;
    }
    case EXIF_FLOAT:
    case EXIF_DOUBLE: {
        const double value = item.type == EXIF_FLOAT ? double{ReadValue<float>(bytes)} : ReadValue<double>(bytes);
        if (!wantInteger) {
            real = value;
            return true;
        }
        if (std::isnan(value))
            return false;
        // Toward zero, held to the 32-bit range instead of wrapping.
        integer = static_cast<std::int64_t>(std::clamp(std::trunc(value), -2147483648.0, 2147483647.0));
        break;
    }
    default: return false;
    }
    // The integer types arrive here whichever reading was asked for, so both outputs are filled.
    real = static_cast<double>(integer);
    return true;
}

} // namespace

int GetInt(const ExifMetadataItem& item, std::int32_t* value)
{
    // The 64-bit number is narrowed at the end, so an unsigned value above 2147483647 comes out
    // negative: 4294967295 gives -1. On failure the caller's variable is not touched.
    std::int64_t integer = 0;
    double real = 0;
    if (value == nullptr || !FirstNumber(item, true, integer, real))
        return 0;
    *value = static_cast<std::int32_t>(integer);
    return 1;
}

int GetDouble(const ExifMetadataItem& item, double* value)
{
    std::int64_t integer = 0;
    double real = 0;
    if (value == nullptr || !FirstNumber(item, false, integer, real))
        return 0;
    *value = real;
    return 1;
}

int GetShortText(const ExifMetadataItem& item, char16_t* text, int room)
{
    // The answer tells whether the tag is one this function handles, not whether there was text: a
    // listed tag with another type or count still answers 1, with empty text.
    if (text == nullptr || room <= 0)
        return 0;
    const std::uint8_t* bytes = GetValuePointer(item);
    const bool one = item.count == 1 && bytes != nullptr;
    const bool ascii = item.type == EXIF_ASCII && item.count > 0 && bytes != nullptr;
    std::u16string value;
    switch (item.tag) {
    case 0x0112:
    case 0x0128:
    case 0x0213:
    case 0x8822:
    case 0x8830:
    case 0x9207:
    case 0x9208:
    case 0x9209:
    case 0xA210:
    case 0xA217:
    case 0xA401:
    case 0xA402:
    case 0xA403:
    case 0xA406:
    case 0xA407:
    case 0xA408:
    case 0xA409:
    case 0xA40A:
    case 0xA40C:
        // These tags are read as signed, so a stored 65535 gives "-1"; the next case reads its tag
        // unsigned and gives "65535".
        if (item.type == EXIF_SHORT && one)
            value = AnsiToWide(std::to_string(ReadValue<std::int16_t>(bytes)));
        break;
    case 0xA001:
        if (item.type == EXIF_SHORT && one)
            value = AnsiToWide(std::to_string(ReadValue<std::uint16_t>(bytes)));
        break;
    case 0xA300:
    case 0xA301:
        if (item.type == EXIF_UNDEFINED && one)
            value = AnsiToWide(std::to_string(bytes[0]));
        break;
    case 0xB001:
    case 0xB003:
    case 0xB013:
    case 0xB015:
    case 0xB019:
        if (ascii) {
            value = AnsiToWide(BoundedText(bytes, item.count));
            value.resize(std::min<std::size_t>(value.size(), item.count));
        }
        break;
    case 0xB005:
        if (item.type == EXIF_BYTE && one)
            value = AnsiToWide(std::to_string(bytes[0]));
        break;
    case 0xB009:
    case 0xB00A:
    case 0xB00C:
    case 0xB00E:
    case 0xB010:
    case 0xB017:
        if (ascii && bytes[0] != 0)
            value.assign(1, static_cast<char16_t>(bytes[0]));
        break;
    default: return 0;
    }
    CopyTextWithin(text, room, value);
    return 1;
}

int FormatElement(const ExifMetadataItem& item, char* text, int room, std::uint32_t index)
{
    const std::uint8_t* bytes = GetValuePointer(item);
    // The index is checked against the element count before anything is read. For rationals one
    // element is two words, so index 1 reads words 2 and 3.
    if (text == nullptr || room <= 0 || index >= item.count || bytes == nullptr)
        return 0;
    const std::size_t capacity = static_cast<std::size_t>(room);
    int written = -1;
    switch (item.type) {
    case EXIF_SHORT:
        written = FormatBoundedNarrow(text, capacity, "%hu", ReadValue<std::uint16_t>(bytes, index));
        break;
    case EXIF_LONG: written = FormatBoundedNarrow(text, capacity, "%u", ReadValue<std::uint32_t>(bytes, index)); break;
    case EXIF_RATIONAL:
        written = FormatBoundedNarrow(text, capacity, "%u/%u", ReadValue<std::uint32_t>(bytes, 2 * index),
                                      ReadValue<std::uint32_t>(bytes, 2 * index + 1));
        break;
    case EXIF_SBYTE: written = FormatBoundedNarrow(text, capacity, "%d", ReadValue<std::int8_t>(bytes, index)); break;
    case EXIF_BYTE: written = FormatBoundedNarrow(text, capacity, "%u", unsigned{bytes[index]}); break;
    case EXIF_UNDEFINED:
        // Bytes of type UNDEFINED have a number form for these three tags only; with another tag
        // written stays -1 and the call fails.
        if (item.tag == 0x9101 || item.tag == 0xA300 || item.tag == 0xA301)
            written = FormatBoundedNarrow(text, capacity, "%u", unsigned{bytes[index]});
        break;
    case EXIF_SSHORT:
        written = FormatBoundedNarrow(text, capacity, "%hd", ReadValue<std::int16_t>(bytes, index));
        break;
    case EXIF_SLONG: written = FormatBoundedNarrow(text, capacity, "%d", ReadValue<std::int32_t>(bytes, index)); break;
    case EXIF_SRATIONAL:
        written = FormatBoundedNarrow(text, capacity, "%d/%d", ReadValue<std::int32_t>(bytes, 2 * index),
                                      ReadValue<std::int32_t>(bytes, 2 * index + 1));
        break;
    case EXIF_FLOAT: {
        // %g in the C locale, whatever the user's.
        char buffer[64];
        const auto result = std::to_chars(buffer, buffer + sizeof buffer, double{ReadValue<float>(bytes, index)},
                                          std::chars_format::general, 6);
        // to_chars writes no terminator, so the length goes along as the precision. Six
        // significant digits with sign and exponent stay far below the 64 bytes of the buffer.
        written = FormatBoundedNarrow(text, capacity, "%.*s", static_cast<int>(result.ptr - buffer), buffer);
        break;
    }
    case EXIF_DOUBLE: {
        char buffer[64];
        const auto result = std::to_chars(buffer, buffer + sizeof buffer, ReadValue<double>(bytes, index),
                                          std::chars_format::general, 6);
        written = FormatBoundedNarrow(text, capacity, "%.*s", static_cast<int>(result.ptr - buffer), buffer);
        break;
    }
    default: break;
    }
    // Types without an element form, ASCII among them, end up here as well, and the caller's text
    // is then empty rather than left over.
    if (written < 0) {
        text[0] = 0;
        return 0;
    }
    return 1;
}

int ParseDateTime(const ExifMetadataItem& item, SYSTEMTIME* time)
{
    if (time == nullptr || item.type != EXIF_ASCII)
        return 0;
    const bool dateOnly = item.tag == EXIF_TAG_GPS_DATE_STAMP;
    // The smallest counts are those of "YYYY:MM:DD HH:MM:SS" and "YYYY:MM:DD", each with its
    // terminator: 19 + 1 and 10 + 1.
    if (item.count < (dateOnly ? 11u : 20u))
        return 0;
    const std::u16string text = AnsiToWide(BoundedText(GetValuePointer(item), item.count));
    const std::size_t wanted = dateOnly ? 3 : 6;
    std::int64_t fields[6] = {};
    std::size_t found = 0;
    std::size_t at = 0;
    while (found < wanted) {
        while (at < text.size() && (text[at] == u':' || text[at] == u' '))
            ++at;
        // Each field has to start with a digit. A date filled with blanks and colons therefore
        // fails at the first field, and the caller's time keeps its old contents.
        if (at >= text.size() || text[at] < u'0' || text[at] > u'9')
            return 0;
        std::size_t end = at;
        while (end < text.size() && text[end] != u':' && text[end] != u' ')
            ++end;
        fields[found++] = LeadingInteger(std::u16string_view(text).substr(at, end - at));
        at = end;
    }
    *time = SYSTEMTIME{};
    // For a date stamp only three fields were read; the other three are still 0, which makes the
    // time midnight.
    time->wYear = static_cast<WORD>(fields[0]);
    time->wMonth = static_cast<WORD>(fields[1]);
    time->wDay = static_cast<WORD>(fields[2]);
    time->wHour = static_cast<WORD>(fields[3]);
    time->wMinute = static_cast<WORD>(fields[4]);
    time->wSecond = static_cast<WORD>(fields[5]);
    return 1;
}

void SetByte(ExifMetadataItem& item, std::uint8_t value)
{
    SetOne(item, EXIF_BYTE, value);
}

void SetAscii(ExifMetadataItem& item, const char16_t* text)
{
    const std::string ansi = WideToAnsi(WideView(text));
    // The view points into ansi, which has to stay alive until the value is stored. Null text
    // becomes an empty string: one zero byte with count 1.
    const std::string_view stored = BoundedText(ansi.c_str(), ansi.size());
    SetTyped(item, EXIF_ASCII, std::string(stored).c_str(), static_cast<std::uint32_t>(stored.size() + 1));
}

void SetShort(ExifMetadataItem& item, std::uint16_t value)
{
    SetOne(item, EXIF_SHORT, value);
}
void SetLong(ExifMetadataItem& item, std::uint32_t value)
{
    SetOne(item, EXIF_LONG, value);
}

void SetRational(ExifMetadataItem& item, std::uint32_t numerator, std::uint32_t denominator)
{
    // Numerator and denominator together are one element, hence the count of 1 for two words.
    const std::uint32_t pair[2] = {numerator, denominator};
    SetTyped(item, EXIF_RATIONAL, pair, 1);
}

void SetRationalTriple(ExifMetadataItem& item, std::uint32_t n1, std::uint32_t d1, std::uint32_t n2, std::uint32_t d2,
                       std::uint32_t n3, std::uint32_t d3, char reference)
{
    // With a reference letter a fourth slot follows: the letter widened to 32 bits, then zero.
    const std::uint32_t slots[8] = {
        n1,
        d1,
        n2,
        d2,
        n3,
        d3,
        static_cast<std::uint32_t>(static_cast<std::int32_t>(static_cast<signed char>(reference))),
        0};
    // The count decides how much of slots is used: 3 takes six words, 4 takes all eight. The
    // letter 'N' is stored as the pair 78 and 0.
    SetTyped(item, EXIF_RATIONAL, slots, reference != 0 ? 4 : 3);
}

void SetSByte(ExifMetadataItem& item, std::int8_t value)
{
    SetOne(item, EXIF_SBYTE, value);
}

void SetUndefined(ExifMetadataItem& item, const void* bytes, std::uint32_t length)
{
    // Without bytes the length is ignored, since a count with no data behind it would store zeros
    // as if they were the value.
    SetTyped(item, EXIF_UNDEFINED, bytes, bytes != nullptr ? length : 0);
}

void SetSShort(ExifMetadataItem& item, std::int16_t value)
{
    SetOne(item, EXIF_SSHORT, value);
}
void SetSLong(ExifMetadataItem& item, std::int32_t value)
{
    SetOne(item, EXIF_SLONG, value);
}

void SetSRational(ExifMetadataItem& item, std::int32_t numerator, std::int32_t denominator)
{
    const std::int32_t pair[2] = {numerator, denominator};
    SetTyped(item, EXIF_SRATIONAL, pair, 1);
}

void SetFloat(ExifMetadataItem& item, float value)
{
    SetOne(item, EXIF_FLOAT, value);
}
void SetDouble(ExifMetadataItem& item, double value)
{
    SetOne(item, EXIF_DOUBLE, value);
}

void SetSmallBytes(ExifMetadataItem& item, const void* bytes, std::uint32_t length)
{
    // Anything longer than four bytes is refused silently, and the element keeps its old value.
    if (length <= 4)
        SetTyped(item, EXIF_BYTE, bytes, bytes != nullptr ? length : 0);
}

void SetUnicodeComment(ExifMetadataItem& item, std::u16string_view text)
{
    // The length is given because the eighth byte is a zero, at which a plain literal would end.
    // The units follow low byte first and without a terminator, so "Hi" takes 8 + 4 = 12 bytes.
    std::string bytes("UNICODE\0", 8);
    for (char16_t unit : text) {
        bytes.push_back(static_cast<char>(unit & 0xFF));
        bytes.push_back(static_cast<char>(unit >> 8));
    }
    SetUndefined(item, bytes.data(), static_cast<std::uint32_t>(bytes.size()));
}

int SetFromText(ExifMetadataItem& item, const char16_t* text, std::int32_t byteLength)
{
    if (text == nullptr)
        return 0;
    const std::u16string_view wide(text);
    // The tag is looked at before the type: for these three tags the text has a form of its own,
    // and the setter replaces whatever type the element had.
    if (item.tag == EXIF_TAG_USER_COMMENT) {
        SetUnicodeComment(item, wide);
        return 1;
    }
    if (item.tag == 0xB002 || item.tag == 0xB004) {
        SetCoordinateFromText(item, wide);
        return 1;
    }
    switch (item.type) {
    // The character's code is stored, not a number read from the text: "5" gives 53.
    case EXIF_BYTE: SetByte(item, static_cast<std::uint8_t>(wide.empty() ? 0 : wide[0] & 0xFF)); return 1;
    case EXIF_ASCII: SetAscii(item, text); return 1;
    case EXIF_SHORT: SetShort(item, static_cast<std::uint16_t>(LeadingInteger(wide))); return 1;
    case EXIF_SSHORT: SetSShort(item, static_cast<std::int16_t>(LeadingInteger(wide))); return 1;
    case EXIF_LONG: SetLong(item, static_cast<std::uint32_t>(LeadingInteger(wide))); return 1;
    case EXIF_SLONG: SetSLong(item, static_cast<std::int32_t>(LeadingInteger(wide))); return 1;
    case EXIF_FLOAT:
    case EXIF_DOUBLE: SetDouble(item, LeadingReal(wide)); return 1;
    case EXIF_UNDEFINED: {
        // Never more than the text holds, its terminator included.
        const std::uint64_t present = (wide.size() + 1) * sizeof(char16_t);
        // For "ab" present is 6 bytes, so a byteLength of 10 copies 6 and a negative one copies
        // none.
        const std::uint64_t length = byteLength < 0 ? 0 : std::min<std::uint64_t>(byteLength, present);
        SetUndefined(item, text, static_cast<std::uint32_t>(length));
        return 1;
    }
    // No text form is read for these: the element stays as it was, and that is not a success.
    case EXIF_RATIONAL:
    case EXIF_SRATIONAL:
    case EXIF_SBYTE:
    default: return 0;
    }
}

int ParseElement(ExifMetadataItem& item, void* target, const char* text)
{
    // The result goes to target, not into the element's value, so the caller provides room for one
    // element of the type, up to eight bytes. Of the element itself only the count changes, and
    // only on success.
    if (target == nullptr || text == nullptr)
        return 0;
    const std::string_view view(text);
    auto* out = static_cast<std::uint8_t*>(target);
    switch (item.type) {
    case EXIF_BYTE:
    case EXIF_SHORT:
    case EXIF_LONG: {
        std::uint32_t value = 0;
        if (!ParseUnsigned(view, value))
            return 0;
        if (item.type == EXIF_BYTE)
            WriteValue(out, static_cast<std::uint8_t>(value));
        else if (item.type == EXIF_SHORT)
            WriteValue(out, static_cast<std::uint16_t>(value));
        else
            WriteValue(out, value);
        break;
    }
    case EXIF_SBYTE:
    case EXIF_SSHORT:
    case EXIF_SLONG: {
        std::int32_t value = 0;
        if (!ParseSigned(view, value))
            return 0;
        if (item.type == EXIF_SBYTE)
            WriteValue(out, static_cast<std::int8_t>(value));
        else if (item.type == EXIF_SSHORT)
            WriteValue(out, static_cast<std::int16_t>(value));
        else
            WriteValue(out, value);
        break;
    }
    case EXIF_RATIONAL:
    case EXIF_SRATIONAL: {
        // The split is at the first slash, and both halves must be whole numbers: "1/2/3" leaves
        // "2/3" as the denominator and fails.
        const std::size_t slash = view.find('/');
        if (slash == std::string_view::npos)
            return 0;
        const std::string_view numerator = view.substr(0, slash);
        const std::string_view denominator = view.substr(slash + 1);
        if (item.type == EXIF_RATIONAL) {
            // Both numbers are parsed before either is written, so a bad denominator leaves target
            // as it was.
            std::uint32_t pair[2];
            if (!ParseUnsigned(numerator, pair[0]) || !ParseUnsigned(denominator, pair[1]))
                return 0;
            std::memcpy(out, pair, sizeof pair);
        } else {
            std::int32_t pair[2];
            if (!ParseSigned(numerator, pair[0]) || !ParseSigned(denominator, pair[1]))
                return 0;
            std::memcpy(out, pair, sizeof pair);
        }
        break;
    }
    case EXIF_UNDEFINED:
        if (item.tag != 0x9101 || view.size() != 1 || !IsDigit(view[0]))
            return 0;
        out[0] = static_cast<std::uint8_t>(view[0] - '0');
        break;
    case EXIF_FLOAT:
    case EXIF_DOUBLE: {
        double value = 0;
        if (!ParseReal(view, value))
            return 0;
        if (item.type == EXIF_FLOAT) {
            const float narrow = static_cast<float>(value);
            // A number too large for a float becomes infinity when narrowed, and it is refused
            // rather than stored.
            if (std::isinf(narrow))
                return 0;
            WriteValue(out, narrow);
        } else {
            WriteValue(out, value);
        }
        break;
    }
    default: return 0;
    }
    item.count = 1;
    return 1;
}

int SetFromNarrowText(ExifMetadataItem& item, const char* text)
{
    if (text == nullptr)
        return 0;
    // The old value goes before the text is read, so a refused text leaves the element empty, and
    // text must not point into the element itself.
    Clear(item);
    if (!IsValidType(item.type))
        return 0;
    switch (item.type) {
    case EXIF_ASCII: {
        const std::size_t length = std::strlen(text);
        if (length + 1 > 0xFFFFFFFFull || !StoreBytes(item, text, length + 1))
            return 0;
        item.count = static_cast<std::uint32_t>(length + 1);
        return 1;
    }
    case EXIF_RATIONAL:
    case EXIF_SRATIONAL:
    case EXIF_DOUBLE: {
        // Eight bytes are exactly one element of each of these three types. They are parsed here
        // first because the element has no block yet.
        std::uint8_t parsed[8];
        // Success sets the count to 1 while the value is still a null pointer; it has to be
        // followed by StoreBytes or by the count going back to 0.
        if (!ParseElement(item, parsed, text)) {
            item.count = 0;
            return 0;
        }
        if (!StoreBytes(item, parsed, sizeof parsed)) {
            item.count = 0;
            return 0;
        }
        item.count = 1;
        return 1;
    }
    case EXIF_UNDEFINED:
        if (item.tag == EXIF_TAG_USER_COMMENT) {
            SetUnicodeComment(item, AnsiToWide(text));
            return 1;
        }
        if (item.tag == 0xA300 || item.tag == 0xA301) {
            std::uint32_t value = 0;
            if (!ParseUnsigned(text, value))
                return 0;
            item.value.inlineBytes[0] = static_cast<std::uint8_t>(value);
            item.count = 1;
            return 1;
        }
        return 0;
    default:
        // The types left for this branch take at most four bytes, so the element's inline bytes
        // serve as the target and nothing is allocated.
        if (!ParseElement(item, item.value.inlineBytes, text)) {
            item.count = 0;
            std::memset(&item.value, 0, sizeof item.value);
            return 0;
        }
        item.count = 1;
        return 1;
    }
}

int SetFromTextList(ExifMetadataItem& item, const std::vector<std::string>& texts)
{
    Clear(item);
    // An empty list is a valid way to remove the value, so it succeeds with the element cleared.
    if (texts.empty())
        return 1;
    const std::uint32_t size = ExifTypeSize(item.type);
    if (size == 0)
        return 0;
    // Room for the case that each text parses. The type does not change during the loop, so one
    // size holds for all the elements.
    std::vector<std::uint8_t> work(texts.size() * size);
    std::uint32_t parsed = 0;
    for (const std::string& text : texts) {
        // The position follows the number parsed, not the place in the list, so refused texts
        // leave no gaps: "5", "x", "7" gives the two elements 5 and 7.
        if (!text.empty() && ParseElement(item, work.data() + std::size_t{parsed} * size, text.c_str()))
            ++parsed;
    }
    // ParseElement has set the count to 1 although nothing is stored yet. Back at 0, the element
    // is consistent on both failing returns below.
    item.count = 0;
    if (parsed == 0)
        return 0;
    if (!StoreBytes(item, work.data(), std::size_t{parsed} * size))
        return 0;
    item.count = parsed;
    return 1;
}

} // namespace Exif

// The table.

namespace {

int CompareTags(ExifMetadataItem* const& a, ExifMetadataItem* const& b)
{
    return a->tag < b->tag ? -1 : (a->tag > b->tag ? 1 : 0);
}

void DeleteElement(ExifMetadataItem* item)
{
    Exif::Delete(item);
}

} // namespace

// The table sorts with CompareTags and, as owner, deletes with DeleteElement. An element added to
// it therefore has to come from malloc and must not be freed by the one who added it.
ExifMetadata::ExifMetadata() : STable<ExifMetadataItem>(&CompareTags, &DeleteElement)
{
    SetOwnsItems(true);
}

ExifMetadata::ExifMetadata(const ExifMetadataItem* chain) : ExifMetadata()
{
    // Each element is copied, so the chain stays the caller's and is not changed. It may come in
    // any order, since the sort follows once all are in.
    for (const ExifMetadataItem* element = chain; element != nullptr; element = element->next)
        Add(Exif::CopyFrom(*element));
    Sort();
}

ExifMetadataItem* ExifMetadata::ToChain() const
{
    ExifMetadataItem* chain = nullptr;
    for (ExifMetadataItem* element : *this) {
        ExifMetadataItem* copy = Exif::CopyFrom(*element);
        if (copy == nullptr)
            continue;
        // Each copy goes in front of the last, so the chain runs from the highest tag to the
        // lowest when the table is sorted. The copies belong to the caller; an element that could
        // not be copied is left out.
        copy->next = chain;
        chain = copy;
    }
    return chain;
}

ExifMetadataItem* ExifMetadata::LinkItems()
{
    const int count = GetCount();
    // Unlike ToChain this links the table's own elements, in table order and with the last link
    // null. The table still owns them, and adding or removing an element calls for linking again.
    for (int i = 0; i < count; ++i)
        GetAt(i)->next = i + 1 < count ? GetAt(i + 1) : nullptr;
    return GetAt(0);
}

ExifMetadataItem* ExifMetadata::FindItem(std::uint32_t tag) const
{
    // The search runs from the start and does not rely on the order, so it also works on a table
    // not yet sorted. Of several elements with the same tag it returns the first.
    for (ExifMetadataItem* element : *this) {
        if (element->tag == tag)
            return element;
    }
    return nullptr;
}

int ExifMetadata::InsertSorted(ExifMetadataItem* item)
{
    if (item == nullptr)
        return -1;
    // The new element enters at the end and is then moved by its tag, the same key CompareTags
    // uses. The other elements must already be in order, and the table owns the element from here
    // on.
    Append(item);
    return SiftLastIntoPlace(Items(), GetCount(), [](const ExifMetadataItem& element) { return element.tag; });
}
