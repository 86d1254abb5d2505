// Nikon maker notes: the type-1 rules of the oldest notes ("Nikon" header, version 1) and the
// type-3 rules of every other Nikon note.

#include "metadata/MakerNoteRules.h"

#include <algorithm>

using namespace orquil::metadata::makernote;

namespace {

// Works on its own copy and changes only the letters A to Z after the first character, so "FINE"
// becomes "Fine" and "RED EYE" becomes "Red eye".
std::u16string LowerAfterFirst(std::u16string text)
{
    for (std::size_t i = 1; i < text.size(); ++i) {
        if (text[i] >= u'A' && text[i] <= u'Z')
            text[i] = static_cast<char16_t>(text[i] - u'A' + u'a');
    }
    return text;
}

std::span<const std::uint8_t> ValueBytes(const ExifMetadataItem& item, const ItemValue& value)
{
    // The size declared by type and count can exceed the bytes held, and a span prefix longer than
    // the span is undefined, so the smaller one wins.
    return value.Bytes().first(std::min<std::size_t>(Exif::ValueByteCount(item), value.Bytes().size()));
}

// Exposure compensations stored as three signed bytes: x * y / z EV.
std::u16string ThirdsText(const ItemValue& value)
{
    // The bytes must be read as signed: 0xFA, 0x01, 0x06 mean -6 * 1 / 6, shown as "-1.00 eV".
    const auto x = static_cast<std::int8_t>(value.Byte(0));
    const auto y = static_cast<std::int8_t>(value.Byte(1));
    const auto z = static_cast<std::int8_t>(value.Byte(2));
    // A zero divisor shows as no compensation rather than dividing by it.
    if (z == 0)
        return u"0.00 eV";
    return Printf(u"%.2f eV", static_cast<double>(x) * y / z);
}

std::int32_t WholeQuotient(std::uint32_t numerator, std::uint32_t denominator)
{
    const auto n = static_cast<std::int32_t>(numerator);
    const auto d = static_cast<std::int32_t>(denominator);
    // Besides division by zero, the lowest int divided by -1 has a result that does not fit and is
    // undefined in C++. Both cases give 0.
    if (d == 0 || (n == INT32_MIN && d == -1))
        return 0;
    return n / d;
}

double Quotient(std::uint32_t numerator, std::uint32_t denominator)
{
    // Unlike WholeQuotient this keeps the fraction and treats both parts as unsigned.
    return denominator == 0 ? 0.0 : static_cast<double>(numerator) / denominator;
}

// Expects four rationals: shortest and longest focal length, then the f-number at each end.
// 240/10, 850/10, 35/10 and 45/10 give "24-85 mm f/3.5-4.5"; equal pairs collapse, as in "50 mm
// f/1.8".
std::u16string LensText(const ItemValue& value)
{
    const std::int32_t shortest = WholeQuotient(value.Numerator(0), value.Denominator(0));
    const std::int32_t longest = WholeQuotient(value.Numerator(1), value.Denominator(1));
    const double wide = Quotient(value.Numerator(2), value.Denominator(2));
    const double tele = Quotient(value.Numerator(3), value.Denominator(3));
    std::u16string text = shortest == longest ? Printf(u"%d mm", shortest) : Printf(u"%d-%d mm", shortest, longest);
    text += wide != tele ? Printf(u" f/%.1f-%.1f", wide, tele) : Printf(u" f/%.1f", wide);
    return text;
}

} // namespace

// The type-1 rules number their fields differently from NikonNoteLabel: 0x0003 has label 35453
// here and 35363 there. Labels must therefore be paired with values from NikonType1Value.
MakerNoteText NikonType1Label(const ExifMetadataItem& item, HINSTANCE module)
{
    return Lookup(module, item.tag,
                  {{0x0003, 35453},
                   {0x0004, 35363},
                   {0x0005, 35401},
                   {0x0006, 35358},
                   {0x0007, 35490},
                   {0x0008, 35394},
                   {0x000A, 35372},
                   {0x000B, 35384}});
}

MakerNoteText NikonType1Value(const ExifMetadataItem& item, HINSTANCE module, std::int32_t byteOrder)
{
    if (item.count == 0)
        return std::nullopt;
    const ItemValue value(item, byteOrder);
    // Text items are shown as they are whatever their tag, so this test has to come before the
    // first element is read as a numeric code.
    if (item.type == EXIF_ASCII)
        return AnsiText(ValueBytes(item, value));
    const std::uint16_t v = value.U16(0);
    switch (item.tag) {
    case 0x0003: return Lookup(module, v, {{1, 35486}, {2, 35488}, {3, 35487}, {4, 35478}, {5, 35480}, {6, 35479}});
    case 0x0004: return Lookup(module, v, {{1, 35362}, {2, 35429}});
    case 0x0005: return Lookup(module, v, {{0, 35434}, {1, 35356}, {2, 35355}, {3, 35368}, {4, 35367}});
    case 0x0006: return Lookup(module, v, {{0, 35414}, {2, 35412}, {4, 35413}, {5, 35411}});
    case 0x0007:
        return Lookup(module, v, {{0, 35343}, {1, 35450}, {2, 35370}, {3, 35406}, {4, 35392}, {5, 35361}, {6, 35472}});
    case 0x000B: return Lookup(module, v, {{0, 35492}, {1, 35493}});
    case 0x0008:
    case 0x000A: return Formatted(item, module);
    default: return std::nullopt;
    }
}

// A tag not listed has no label, although NikonNoteValue would still format its value by default.
MakerNoteText NikonNoteLabel(const ExifMetadataItem& item, HINSTANCE module)
{
    return Lookup(module, item.tag,
                  {{0x0002, 35410}, {0x0003, 35363}, {0x0004, 35453}, {0x0005, 35490}, {0x0006, 35403}, {0x0007, 35395},
                   {0x0008, 35390}, {0x0009, 35561}, {0x000F, 35409}, {0x0012, 35386}, {0x0018, 35562}, {0x001E, 35710},
                   {0x0080, 35401}, {0x0081, 35366}, {0x0082, 35336}, {0x0084, 35711}, {0x0085, 35425}, {0x0086, 35372},
                   {0x0088, 35338}, {0x008D, 37821}, {0x0095, 35563}, {0x00A9, 35564}, {0x00AA, 35457}});
}

MakerNoteText NikonNoteValue(const ExifMetadataItem& item, HINSTANCE module, std::int32_t byteOrder)
{
    const ItemValue value(item, byteOrder);
    switch (item.tag) {
    case 0x0002:
        // With two or more elements the speed is the second one, and zero there means there is
        // nothing to show. A single element is formatted as it stands.
        if (item.count > 1) {
            const std::int32_t iso = static_cast<std::int16_t>(value.U16(1));
            if (iso == 0)
                return std::nullopt;
            return Printf(u"ISO %d", iso);
        }
        return LowerAfterFirst(Formatted(item, module));
    case 0x0005: return LowerAfterFirst(Formatted(item, module));
    case 0x0012:
    case 0x0018:
        if (item.count <= 3)
            return std::nullopt;
        return ThirdsText(value);
    case 0x001E:
        // A code without a text of its own falls back to the plain formatted value, so the field
        // still has something to show.
        if (const MakerNoteText space = Lookup(module, value.U16(0), {{1, 35202}, {2, 37812}}))
            return space;
        return Formatted(item, module);
    case 0x0084:
        // LensText reads rationals 0 to 3, so fewer than four elements cannot be used.
        if (item.count <= 3)
            return std::nullopt;
        return LensText(value);
    case 0x0088:
        if (item.count <= 2)
            return std::nullopt;
        // The code sits in the second byte of the value, and an unlisted one gives no text.
        return Lookup(module, value.Byte(1), {{0, 35359}, {1, 35482}, {2, 35353}, {3, 35418}, {4, 35456}});
    case 0x008D: {
        if (item.count == 0)
            return std::nullopt;
        const std::u16string text = AnsiText(ValueBytes(item, value));
        // The mode is found by a digit anywhere in the text, so "MODE1a" gives 37813. Digits are
        // tried in the order 1, 2, 3, and the first one present wins.
        for (const auto& [digit, id] : {std::pair{u'1', 37813u}, std::pair{u'2', 37812u}, std::pair{u'3', 37814u}}) {
            if (text.find(digit) != std::u16string::npos)
                return LoadMakerNoteText(module, id);
        }
        return std::nullopt;
    }
    default: return Formatted(item, module);
    }
}
