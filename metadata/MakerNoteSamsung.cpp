// Samsung maker notes without the "AOC" header, and their picture-wizard record (tag 0x0021).

#include "metadata/MakerNoteRules.h"

#include <algorithm>

using namespace orquil::metadata::makernote;

namespace {

MakerNoteText AsciiValue(const ExifMetadataItem& item, const ItemValue& value)
{
    if (item.type != EXIF_ASCII || item.count == 0)
        return std::nullopt;
    return AnsiText(value.Bytes().first(std::min<std::size_t>(item.count, value.Bytes().size())));
}

MakerNoteText SignedRatio(const ExifMetadataItem& item, const ItemValue& value, const char16_t* format)
{
    if (item.type != EXIF_SRATIONAL || item.count != 1)
        return std::nullopt;
    const auto numerator = static_cast<std::int32_t>(value.Numerator(0));
    const auto denominator = static_cast<std::int32_t>(value.Denominator(0));
    if (denominator == 0)
        return std::u16string(u"0");
    return Printf(format, static_cast<double>(numerator) / denominator);
}

// Exposure times and f-numbers: 1/250 as a fraction, everything else as a number.
MakerNoteText UnsignedRatio(const ExifMetadataItem& item, const ItemValue& value)
{
    if (item.type != EXIF_RATIONAL || item.count != 1)
        return std::nullopt;
    const std::uint32_t numerator = value.Numerator(0);
    const std::uint32_t denominator = value.Denominator(0);
    if (numerator == 1 && denominator != 1)
        return Printf(u"1/%u", denominator);
    if (denominator != 0)
        return Printf(u"%g", static_cast<double>(numerator) / denominator);
    return Printf(u"%.f", 0.0);
}

} // namespace

MakerNoteText SamsungNoteLabel(const ExifMetadataItem& item, HINSTANCE module)
{
    return Lookup(module, item.tag,
                  {{0x0030, 38237},
                   {0x0031, 38238},
                   {0x0043, 38231},
                   {0xA001, 38239},
                   {0xA003, 35711},
                   {0xA004, 38240},
                   {0xA010, 38241},
                   {0xA011, 35710},
                   {0xA012, 38242},
                   {0xA013, 38243},
                   {0xA014, 35408},
                   {0xA018, 38244},
                   {0xA019, 38245},
                   {0xA01A, 38246}});
}

MakerNoteText SamsungNoteValue(const ExifMetadataItem& item, HINSTANCE module, std::int32_t byteOrder)
{
    const ItemValue value(item, byteOrder);
    switch (item.tag) {
    case 0x0030:
    case 0x0031:
    case 0xA001:
    case 0xA004: return AsciiValue(item, value);
    case 0x0043: return SignedRatio(item, value, u"%g c");
    case 0xA003:
        return Lookup(module, value.U16(0),
                      {{0, 38236},
                       {1, 0, u"Samsung NX 30mm F2 Pancake"},
                       {2, 0, u"Samsung NX 18-55mm F3.5-5.6 OIS"},
                       {3, 0, u"Samsung NX 50-200mm F4-5.6 ED OIS"},
                       {4, 0, u"Samsung NX 20-50mm F3.5-5.6 ED "},
                       {5, 0, u"Samsung NX 20mm F2.8 Pancake"},
                       {6, 0, u"Samsung NX 18-200mm F3.5-6.3 ED OIS"},
                       {7, 0, u"Samsung NX 60mm F2.8 Macro ED OIS SSA "},
                       {8, 0, u"Samsung NX 16mm F2.4 Pancake"},
                       {9, 0, u"Samsung NX 85mm F1.4 ED SSA"},
                       {12, 0, u"Samsung NX 12-24mm F4-5.6 ED"}});
    case 0xA010: {
        // Eight numbers or none: a shorter value is not read past its end.
        if (item.count < 8 || value.Bytes().size() < 32)
            return std::nullopt;
        std::u16string text = Printf(u"(%u, ", value.U32(0));
        for (std::size_t i = 1; i < 7; ++i)
            text += Printf(u"%u, ", value.U32(i));
        return text + Printf(u"%u)", value.U32(7));
    }
    case 0xA011: return Lookup(module, value.U16(0), {{0, 35202}, {1, 37866}});
    case 0xA012: return Lookup(module, value.U16(0), {{0, 35436}, {1, 35437}});
    case 0xA013: return SignedRatio(item, value, u"%g");
    case 0xA014: return Printf(u"%d", static_cast<std::int32_t>(value.U32(0)));
    case 0xA018:
    case 0xA019: return UnsignedRatio(item, value);
    case 0xA01A: return Printf(u"%.1f mm", value.U32(0) / 10.0);
    default: return std::nullopt;
    }
}

void SamsungPictureWizardRows(const ExifMetadataItem& item, MakerNoteRowTables& rows, std::int32_t byteOrder)
{
    const ItemValue value(item, byteOrder);
    const std::size_t elements = std::min<std::size_t>(item.count, value.Bytes().size() / 2);
    for (std::size_t i = 0; i < elements && i < 5; ++i) {
        const std::int32_t element = static_cast<std::int16_t>(value.U16(i));
        switch (i) {
        case 0:
            rows.Append(38229, Lookup(rows.Module(), value.U16(i),
                                      {{0, 35474},
                                       {1, 37865},
                                       {2, 35448},
                                       {3, 35416},
                                       {4, 38232},
                                       {5, 38088},
                                       {6, 38049},
                                       {7, 38233},
                                       {8, 38234},
                                       {9, 38235},
                                       {10, 35569},
                                       {11, 35570},
                                       {255, 37864}}));
            break;
        case 1: rows.Append(rows.Load(38230), Printf(u"%d", element)); break;
        default: rows.Append(rows.Load(38247 + static_cast<UINT>(i) - 2), Printf(u"%d", element - 4)); break;
        }
    }
}
