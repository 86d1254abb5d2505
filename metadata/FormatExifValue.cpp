#include "metadata/FormatExifValue.h"

#include "metadata/ExifMetadata.h"
#include "metadata/MetadataText.h"

#include <algorithm>
#include <cctype>
#include <cmath>
#include <cstring>
#include <string>
#include <string_view>

using namespace orquil::metadata;

namespace {

// Composite texts are put together in a work buffer of this many characters.
constexpr int kWorkRoom = 100;
constexpr UINT kTextUnknown = 35174;
constexpr UINT kTextUndefined = 35407;

template <class T> T Read(const std::uint8_t* bytes, std::size_t index)
{
    T value{};
    std::memcpy(&value, bytes + index * sizeof(T), sizeof(T));
    return value;
}

std::u16string LoadText(HINSTANCE module, UINT id, int room = kWorkRoom)
{
    char16_t buffer[kWorkRoom];
    LoadResourceText(module, id, buffer, std::min(room, kWorkRoom));
    return buffer;
}

// One enumerated value: for type, values first..last read as texts firstText on.
struct EnumRange {
    std::uint16_t tag;
    std::uint16_t type;
    std::int32_t first;
    std::int32_t last;
    UINT firstText;
};

constexpr EnumRange kEnumerated[] = {
    {0x0112, EXIF_SHORT, 1, 8, 35204},         {0x0128, EXIF_SHORT, 2, 2, 35495},
    {0x0128, EXIF_SHORT, 3, 3, 35496},         {0xA210, EXIF_SHORT, 2, 2, 35495},
    {0xA210, EXIF_SHORT, 3, 3, 35496},         {0x0213, EXIF_SHORT, 1, 2, 35212},
    {0x8822, EXIF_SHORT, 0, 8, 35185},         {0x8830, EXIF_SHORT, 0, 7, 37834},
    {0x9207, EXIF_SHORT, 0, 6, 35174},         {0x9207, EXIF_SHORT, 255, 255, 35181},
    {0x9208, EXIF_SHORT, 0, 0, 35174},         {0x9208, EXIF_SHORT, 1, 3, 35182},
    {0x9208, EXIF_SHORT, 4, 4, 35222},         {0x9208, EXIF_SHORT, 9, 15, 35223},
    {0x9208, EXIF_SHORT, 17, 24, 35230},       {0x9208, EXIF_SHORT, 255, 255, 35181},
    {0xA001, EXIF_SHORT, 1, 1, 35202},         {0xA001, EXIF_SHORT, 2, 2, 37812},
    {0xA001, EXIF_SHORT, 65535, 65535, 35203}, {0xA217, EXIF_SHORT, 1, 5, 35195},
    {0xA217, EXIF_SHORT, 7, 8, 35200},         {0xA300, EXIF_UNDEFINED, 3, 3, 35257},
    {0xA301, EXIF_UNDEFINED, 1, 1, 35258},     {0xA401, EXIF_SHORT, 0, 1, 35284},
    {0xA402, EXIF_SHORT, 0, 2, 35263},         {0xA403, EXIF_SHORT, 0, 0, 35266},
    {0xA403, EXIF_SHORT, 1, 1, 35268},         {0xA406, EXIF_SHORT, 0, 3, 35259},
    {0xA407, EXIF_SHORT, 0, 4, 35269},         {0xA408, EXIF_SHORT, 0, 2, 35274},
    {0xA409, EXIF_SHORT, 0, 2, 35277},         {0xA40A, EXIF_SHORT, 0, 2, 35238},
    {0xA40C, EXIF_SHORT, 0, 3, 35280},         {0xB005, EXIF_BYTE, 0, 1, 35244},
    {0xB009, EXIF_ASCII, 'A', 'A', 35246},     {0xB009, EXIF_ASCII, 'V', 'V', 35247},
    {0xB00A, EXIF_ASCII, '2', '3', 35248},     {0xB00C, EXIF_ASCII, 'K', 'K', 35250},
    {0xB00C, EXIF_ASCII, 'M', 'M', 35251},     {0xB00C, EXIF_ASCII, 'N', 'N', 35252},
    {0xB00E, EXIF_ASCII, 'T', 'T', 35253},     {0xB00E, EXIF_ASCII, 'M', 'M', 35254},
    {0xB010, EXIF_ASCII, 'T', 'T', 35253},     {0xB010, EXIF_ASCII, 'M', 'M', 35254},
    {0xB017, EXIF_ASCII, 'T', 'T', 35253},     {0xB017, EXIF_ASCII, 'M', 'M', 35254},
    {0xB01E, EXIF_SHORT, 0, 1, 35255},
};

// The text of an enumerated value, 0 when the item is not one or its value is not listed.
UINT EnumeratedText(const ExifMetadataItem& item, const std::uint8_t* bytes)
{
    bool known = false;
    std::int32_t value = 0;
    for (const EnumRange& range : kEnumerated) {
        if (range.tag != item.tag)
            continue;
        if (!known) {
            if (range.type != item.type)
                return 0;
            if (item.type == EXIF_ASCII) {
                if (item.count < 1)
                    return 0;
                value = bytes[0];
            } else {
                if (item.count != 1)
                    return 0;
                if (item.type == EXIF_SHORT)
                    // Signed, except the colour space, whose "uncalibrated" is 65535.
                    value = item.tag == 0xA001 ? Read<std::uint16_t>(bytes, 0) : Read<std::int16_t>(bytes, 0);
                else
                    value = bytes[0];
            }
            known = true;
        }
        if (value >= range.first && value <= range.last)
            return range.firstText + static_cast<UINT>(value - range.first);
    }
    return 0;
}

// Appends text to out while it keeps within the room left; false when it does not.
bool AppendWithin(std::u16string& out, std::u16string_view text, int& remaining)
{
    if (static_cast<int>(text.size()) >= remaining)
        return false;
    out += text;
    remaining -= static_cast<int>(text.size());
    return true;
}

template <class... Args> std::u16string Format(const char16_t* format, Args... args)
{
    char16_t buffer[kWorkRoom];
    if (FormatBounded(buffer, kWorkRoom, format, args...) < 0)
        return {};
    return buffer;
}

// One element of a non-ASCII item as the generic rule prints it; false for unknown types.
bool FormatGenericElement(const ExifMetadataItem& item, const std::uint8_t* bytes, std::uint32_t index,
                          HINSTANCE module, std::u16string& text)
{
    switch (item.type) {
    case EXIF_BYTE: text = Format(u"%d", int{bytes[index]}); return true;
    case EXIF_SHORT: text = Format(u"%u", unsigned{Read<std::uint16_t>(bytes, index)}); return true;
    case EXIF_LONG: text = Format(u"%u", Read<std::uint32_t>(bytes, index)); return true;
    case EXIF_SBYTE: text = Format(u"%d", int{Read<std::int8_t>(bytes, index)}); return true;
    case EXIF_UNDEFINED: text = Format(u"%02x", unsigned{bytes[index]}); return true;
    case EXIF_SSHORT: text = Format(u"%hd", int{Read<std::int16_t>(bytes, index)}); return true;
    case EXIF_SLONG: text = Format(u"%d", Read<std::int32_t>(bytes, index)); return true;
    case EXIF_FLOAT: text = Format(u"%g", double{Read<float>(bytes, index)}); return true;
    case EXIF_DOUBLE: text = Format(u"%g", Read<double>(bytes, index)); return true;
    case EXIF_RATIONAL: {
        const auto numerator = Read<std::uint32_t>(bytes, 2 * index);
        const auto denominator = Read<std::uint32_t>(bytes, 2 * index + 1);
        if (denominator == 0)
            text = LoadText(module, kTextUndefined);
        else if (numerator == 1 && denominator != 1)
            text = Format(u"1/%u", denominator);
        else
            text = Format(u"%g", static_cast<double>(numerator) / denominator);
        return true;
    }
    case EXIF_SRATIONAL: {
        const auto numerator = Read<std::int32_t>(bytes, 2 * index);
        const auto denominator = Read<std::int32_t>(bytes, 2 * index + 1);
        if (denominator == 0)
            text = LoadText(module, kTextUndefined);
        else if (numerator == 1 || (numerator == -1 && denominator != 1 && denominator != -1))
            text = Format(u"%d/%d", numerator, denominator);
        else
            text = Format(u"%g", static_cast<double>(numerator) / denominator);
        return true;
    }
    default: return false;
    }
}

} // namespace

namespace orquil::metadata {

// Shared with the media table, whose generic display is the same element by element.
int FormatGenericValue(const ExifMetadataItem& item, char16_t* buffer, int room, HINSTANCE module,
                       std::u16string_view prefix, std::u16string_view suffix)
{
    const std::uint8_t* bytes = Exif::GetValuePointer(item);
    if (item.count > 0 && bytes == nullptr)
        return 0;
    if (item.type == EXIF_ASCII) {
        const std::u16string text = ExifTextToWide(BoundedText(bytes, item.count));
        const int limit = static_cast<int>(std::min<std::uint64_t>(static_cast<std::uint64_t>(room), item.count));
        CopyTextWithin(buffer, limit, text);
        return 1;
    }
    int remaining = room - 1;
    std::u16string out;
    if (!prefix.empty() && !AppendWithin(out, prefix, remaining))
        return 0;
    const bool enclosed = item.count >= 2;
    if (enclosed && !AppendWithin(out, u"(", remaining))
        return 0;
    std::u16string element;
    for (std::uint32_t i = 0; i < item.count; ++i) {
        if (i > 0) {
            if (remaining < 2)
                return 0;
            out += u',';
            --remaining;
        }
        if (!FormatGenericElement(item, bytes, i, module, element) || !AppendWithin(out, element, remaining))
            return 0;
    }
    if (enclosed) {
        if (remaining < 1)
            return 0;
        out += u')';
        --remaining;
    }
    if (!suffix.empty() && !AppendWithin(out, suffix, remaining))
        return 0;
    CopyTextWithin(buffer, room, out);
    return 1;
}

} // namespace orquil::metadata

namespace {

int LoadInto(HINSTANCE module, UINT id, char16_t* buffer, int room)
{
    LoadResourceText(module, id, buffer, room);
    return 1;
}

int CopyComposite(const std::u16string& text, char16_t* buffer, int room)
{
    CopyTextWithin(buffer, room, std::u16string_view(text).substr(0, kWorkRoom - 1));
    return 1;
}

int FormatFlash(std::uint16_t value, char16_t* buffer, int room, HINSTANCE module)
{
    constexpr int kPieceRoom = 64;
    std::u16string text = LoadText(module, (value & 0x01) ? 35214 : 35215, kPieceRoom);
    if (value & 0x04) {
        text += u", ";
        text += LoadText(module, (value & 0x02) ? 35216 : 35217, kPieceRoom);
    }
    text += u' ';
    switch ((value >> 3) & 0x03) {
    case 1: text += LoadText(module, 35219, kPieceRoom); break;
    case 2: text += LoadText(module, 35218, kPieceRoom); break;
    case 3: text += LoadText(module, 35220, kPieceRoom); break;
    default: break;
    }
    if (value & 0x40)
        text += LoadText(module, 35221, kPieceRoom);
    return CopyComposite(text, buffer, room);
}

int FormatSubjectArea(const ExifMetadataItem& item, const std::uint8_t* bytes, char16_t* buffer, int room,
                      HINSTANCE module)
{
    auto value = [bytes](std::size_t i) { return int{Read<std::int16_t>(bytes, i)}; };
    std::u16string text;
    switch (item.count) {
    case 2: text = LoadText(module, 35241) + Format(u" x= %d, y= %d", value(0), value(1)); break;
    case 3: text = LoadText(module, 35242) + Format(u" x= %d, y= %d, d= %d", value(0), value(1), value(2)); break;
    default:
        text = LoadText(module, 35243) + Format(u" x= %d, y= %d, w= %d, h= %d", value(0), value(1), value(2), value(3));
        break;
    }
    CopyTextWithin(buffer, room, text);
    return 1;
}

int FormatVersion(const std::uint8_t* bytes, char16_t* buffer, int room)
{
    std::u16string text;
    if (bytes[0] != '0')
        text += static_cast<char16_t>(bytes[0]);
    text += static_cast<char16_t>(bytes[1]);
    text += u'.';
    text += static_cast<char16_t>(bytes[2]);
    if (bytes[3] != '0')
        text += static_cast<char16_t>(bytes[3]);
    CopyTextWithin(buffer, room, text);
    return 1;
}

int FormatUserComment(const ExifMetadataItem& item, const std::uint8_t* bytes, char16_t* buffer, int room)
{
    if (item.count < 8)
        return 0;
    const std::size_t rest = item.count - 8;
    const std::uint8_t* text = bytes + 8;
    if (std::memcmp(bytes, "ASCII\0\0\0", 8) == 0 || std::memcmp(bytes, "\0\0\0\0\0\0\0\0", 8) == 0) {
        CopyTextWithin(buffer, room, AnsiToWide(BoundedText(text, rest)));
    } else if (std::memcmp(bytes, "JIS\0\0\0\0\0", 8) == 0) {
        CopyTextWithin(buffer, room, ShiftJisToWide(BoundedText(text, rest)));
    } else if (std::memcmp(bytes, "UNICODE\0", 8) == 0) {
        const std::size_t units = std::min(rest / 2, static_cast<std::size_t>(room - 1));
        std::memcpy(buffer, text, units * 2);
        buffer[units] = 0;
    }
    return 1;
}

struct Fraction {
    double numerator;
    double denominator;
    double Value() const { return numerator / denominator; }
};

int FormatCoordinate(const ExifMetadataItem& item, const std::uint8_t* bytes, char16_t* buffer, int room)
{
    // Read as unsigned whatever the type says.
    Fraction parts[3];
    for (std::size_t i = 0; i < 3; ++i)
        parts[i] = {static_cast<double>(Read<std::uint32_t>(bytes, 2 * i)),
                    static_cast<double>(Read<std::uint32_t>(bytes, 2 * i + 1))};
    const Fraction& d = parts[0];
    const Fraction& m = parts[1];
    const Fraction& s = parts[2];
    double degrees = 0, minutes = 0, seconds = 0;
    if (d.denominator >= 2 && m.numerator == 0 && s.numerator == 0 && m.denominator <= 1 && s.denominator <= 1) {
        // Decimal degrees: split into whole degrees, minutes and seconds.
        const double value = d.Value();
        degrees = std::trunc(value);
        const double restMinutes = (value - degrees) * 60;
        minutes = std::trunc(restMinutes);
        seconds = (restMinutes - minutes) * 60;
    } else if (d.denominator == 0) {
        return 0;
    } else if (m.denominator >= 2 && s.numerator == 0 && s.denominator <= 1) {
        degrees = d.Value();
        const double value = m.Value();
        minutes = std::trunc(value);
        seconds = (value - minutes) * 60;
    } else if (m.denominator == 0 || s.denominator == 0) {
        return 0;
    } else {
        degrees = d.Value();
        minutes = m.Value();
        seconds = s.Value();
    }
    std::u16string text = Format(u"%g, %g' %.6f\"", degrees, minutes, seconds);
    if (item.count == 4)
        text += static_cast<char16_t>(std::toupper(bytes[24]));
    CopyTextWithin(buffer, room, text);
    return 1;
}

int FormatGpsTime(const std::uint8_t* bytes, char16_t* buffer, int room)
{
    double values[3];
    for (std::size_t i = 0; i < 3; ++i) {
        const auto denominator = Read<std::uint32_t>(bytes, 2 * i + 1);
        if (denominator == 0)
            return 0;
        values[i] = static_cast<double>(Read<std::uint32_t>(bytes, 2 * i)) / denominator;
    }
    CopyTextWithin(buffer, room, Format(u"%2.2g:%2.2g:%2.2g", values[0], values[1], values[2]));
    return 1;
}

bool IsSingleRational(const ExifMetadataItem& item)
{
    return item.type == EXIF_RATIONAL && item.count == 1;
}

// The special rules; -1 when none applies and the generic rule prints the item.
int FormatSpecial(const ExifMetadataItem& item, const std::uint8_t* bytes, char16_t* buffer, int room, HINSTANCE module)
{
    if (const UINT text = EnumeratedText(item, bytes))
        return LoadInto(module, text, buffer, room);
    const bool singleShort = item.type == EXIF_SHORT && item.count == 1;
    switch (item.tag) {
    case 0x9209:
        if (singleShort)
            return FormatFlash(Read<std::uint16_t>(bytes, 0), buffer, room, module);
        break;
    case 0x829A:
        if (IsSingleRational(item))
            return FormatGenericValue(item, buffer, room, module, {}, u" s");
        break;
    case 0x829D:
        if (IsSingleRational(item))
            return FormatGenericValue(item, buffer, room, module, u"f/", {});
        break;
    case 0x9201:
        if (item.type == EXIF_SRATIONAL && item.count == 1 && Read<std::int32_t>(bytes, 1) != 0) {
            const auto numerator = Read<std::int32_t>(bytes, 0);
            const auto denominator = Read<std::int32_t>(bytes, 1);
            const double value = static_cast<double>(numerator) / denominator;
            const bool longerThanASecond = (numerator < 0) != (denominator < 0);
            const double time = std::pow(2.0, longerThanASecond ? -value : value);
            // A value beyond any shutter (2 to the power of billions) is shown as it is stored.
            if (!std::isfinite(time))
                break;
            return CopyComposite(longerThanASecond ? Format(u"%f s", time) : Format(u"1/%.0f s", time), buffer, room);
        }
        break;
    case 0x9202:
    case 0x9205:
        if (IsSingleRational(item) && Read<std::uint32_t>(bytes, 1) != 0) {
            const double value = static_cast<double>(Read<std::uint32_t>(bytes, 0)) / Read<std::uint32_t>(bytes, 1);
            const double number = std::pow(std::sqrt(2.0), value);
            if (!std::isfinite(number))
                break;
            std::u16string text = Format(u"f/%.1f", number);
            if (!text.empty() && text.back() == u'0')
                text.resize(text.size() - 2); // f/4.0 reads f/4
            return CopyComposite(text, buffer, room);
        }
        break;
    case 0x9203:
        if (item.type == EXIF_SRATIONAL && item.count == 1 && Read<std::int32_t>(bytes, 1) != 0) {
            const auto numerator = Read<std::int32_t>(bytes, 0);
            if (numerator == -1)
                return LoadInto(module, kTextUnknown, buffer, room);
            const double value = std::pow(2.0, static_cast<double>(numerator) / Read<std::int32_t>(bytes, 1));
            if (!std::isfinite(value))
                break;
            return CopyComposite(Format(u"%f foot-Lamberts", value), buffer, room);
        }
        break;
    case 0x9206:
        if (IsSingleRational(item)) {
            const auto numerator = Read<std::uint32_t>(bytes, 0);
            if (numerator == 0)
                return LoadInto(module, kTextUnknown, buffer, room);
            if (numerator == 0xFFFFFFFFu)
                return LoadInto(module, kTextUndefined, buffer, room);
            return FormatGenericValue(item, buffer, room, module, {}, u" m");
        }
        break;
    case 0x920A:
        if (IsSingleRational(item))
            return FormatGenericValue(item, buffer, room, module, {}, u" mm");
        break;
    case 0xA405:
        if (singleShort) {
            if (Read<std::uint16_t>(bytes, 0) == 0)
                return LoadInto(module, kTextUnknown, buffer, room);
            return FormatGenericValue(item, buffer, room, module, {}, u" mm");
        }
        break;
    case 0xA002:
    case 0xA003: return FormatGenericValue(item, buffer, room, module, {}, u" pixels");
    case 0xB006:
        if (IsSingleRational(item))
            return FormatGenericValue(item, buffer, room, module, {}, u" m");
        break;
    case 0x9214:
        if (item.type == EXIF_SHORT && item.count >= 2 && item.count <= 4)
            return FormatSubjectArea(item, bytes, buffer, room, module);
        break;
    case 0x9000:
    case 0xA000:
        if (item.type == EXIF_UNDEFINED && item.count == 4 &&
            std::all_of(bytes, bytes + 4, [](std::uint8_t c) { return c >= '0' && c <= '9'; }))
            return FormatVersion(bytes, buffer, room);
        break;
    case 0x9101:
        if (item.type == EXIF_UNDEFINED && item.count == 4 &&
            std::all_of(bytes, bytes + 4, [](std::uint8_t c) { return c <= 6; })) {
            static constexpr const char16_t* kComponents[] = {u"", u"Y", u"Cb", u"Cr", u"R", u"G", u"B"};
            std::u16string text;
            for (int i = 0; i < 4; ++i)
                text += kComponents[bytes[i]];
            CopyTextWithin(buffer, room, text);
            return 1;
        }
        break;
    case EXIF_TAG_USER_COMMENT:
        if (item.type == EXIF_UNDEFINED)
            return FormatUserComment(item, bytes, buffer, room);
        break;
    case 0x8831:
    case 0x8832:
    case 0x8833:
    case 0x8834:
    case 0x8835:
        if (item.type == EXIF_LONG && item.count == 1)
            return CopyComposite(Format(u"%d", Read<std::int32_t>(bytes, 0)), buffer, room);
        break;
    case 0xB002:
    case 0xB004:
    case 0xB014:
    case 0xB016:
        if ((item.type == EXIF_RATIONAL || item.type == EXIF_SRATIONAL) && (item.count == 3 || item.count == 4))
            return FormatCoordinate(item, bytes, buffer, room);
        break;
    case 0xB007:
        if (item.type == EXIF_RATIONAL && item.count == 3)
            return FormatGpsTime(bytes, buffer, room);
        break;
    default: break;
    }
    return -1;
}

} // namespace

int FormatExifValue(const ExifMetadataItem* item, char16_t* buffer, int room, HINSTANCE module)
{
    if (buffer == nullptr || room <= 0)
        return 0;
    // Every writer below ends its text; the callers' rooms run to thousands of characters.
    buffer[0] = u'\0';
    if (item == nullptr || !Exif::IsValidType(item->type))
        return 0;
    const std::uint8_t* bytes = Exif::GetValuePointer(*item);
    if (bytes == nullptr)
        return 0;
    const int special = FormatSpecial(*item, bytes, buffer, room, module);
    if (special >= 0)
        return special;
    return FormatGenericValue(*item, buffer, room, module, {}, {});
}

int Rational::GetDouble(double* value) const
{
    if (m_denominator == 0 || value == nullptr)
        return 0;
    *value = static_cast<double>(m_numerator) / static_cast<double>(m_denominator);
    return 1;
}
