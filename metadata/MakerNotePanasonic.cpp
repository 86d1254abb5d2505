// Panasonic maker notes; the AF-area and contrast maps depend on the camera model.

#include "metadata/MakerNoteRules.h"

#include <algorithm>

using namespace orquil::metadata::makernote;

namespace {

MakerNoteText TransformText(const ExifMetadataItem& item, const ItemValue& value, HINSTANCE module)
{
    if (item.type != EXIF_UNDEFINED || item.count != 4)
        return std::nullopt;
    const std::uint16_t a = value.U16(0);
    const std::uint16_t b = value.U16(1);
    if (a == 0 && b == 0)
        return LoadMakerNoteText(module, 35436);
    if (a == 1 && b == 1)
        return LoadMakerNoteText(module, 38062);
    if (a == 3 && b == 2)
        return LoadMakerNoteText(module, 38063);
    return std::nullopt;
}

} // namespace

MakerNoteText PanasonicSceneText(std::int32_t scene, HINSTANCE module)
{
    return Lookup(module, scene,
                  {{0, 35436},  {1, 35434},  {2, 35448},  {3, 38022},  {4, 35473},  {5, 35539},  {6, 35451},
                   {7, 37876},  {8, 35462},  {9, 35420},  {10, 37939}, {11, 35422}, {12, 38023}, {13, 38024},
                   {14, 38025}, {15, 38026}, {16, 38027}, {17, 35376}, {18, 37880}, {19, 38028}, {20, 37875},
                   {21, 38029}, {22, 38030}, {23, 38031}, {24, 38032}, {25, 38033}, {26, 38034}, {27, 38035},
                   {28, 38036}, {29, 37820}, {30, 37874}, {31, 38037}, {32, 35540}, {33, 37886}, {34, 38038},
                   {35, 38039}, {36, 38040}, {37, 37927}, {39, 38041}, {41, 38042}, {42, 38043}, {43, 38044},
                   {44, 38045}, {45, 38046}, {46, 38047}, {51, 37932}});
}

MakerNoteText PanasonicNoteLabel(const ExifMetadataItem& item, HINSTANCE module)
{
    return Lookup(module, item.tag,
                  {{0x0001, 35453}, {0x0002, 35383}, {0x0003, 35490}, {0x0007, 35395}, {0x000F, 37947}, {0x001A, 37905},
                   {0x001C, 35421}, {0x001F, 38003}, {0x0020, 35289}, {0x0024, 35386}, {0x0028, 38004}, {0x002A, 38051},
                   {0x002C, 38052}, {0x002D, 35563}, {0x002E, 35458}, {0x0030, 37964}, {0x0031, 38093}, {0x0032, 35363},
                   {0x0034, 38098}, {0x0035, 38100}, {0x003D, 38085}, {0x0040, 35457}, {0x0041, 35461}, {0x0042, 38073},
                   {0x0046, 38074}, {0x0047, 38075}, {0x004D, 38072}, {0x0051, 37846}, {0x0052, 38101}, {0x0053, 38071},
                   {0x0059, 38042}, {0x005D, 38067}, {0x0070, 38068}, {0x0079, 38069}, {0x8001, 37904}, {0x8004, 38064},
                   {0x8005, 38065}, {0x8006, 38066}, {0x8007, 35505}, {0x8012, 38042}});
}

MakerNoteText PanasonicNoteValue(const ExifMetadataItem& item, HINSTANCE module, std::int32_t byteOrder)
{
    const ItemValue value(item, byteOrder);
    const std::uint16_t v = value.U16(0);
    const std::uint32_t v32 = value.U32(0);
    switch (item.tag) {
    case 0x0001:
        if (item.count == 0)
            return std::nullopt;
        return Lookup(module, v32, {{2, 35400}, {3, 35434}, {6, 38001}, {7, 35529}, {9, 38002}});
    case 0x0002: {
        if (item.type != EXIF_UNDEFINED || item.count > 1023)
            return std::nullopt;
        const std::span<const std::uint8_t> bytes =
            value.Bytes().first(std::min<std::size_t>(item.count, value.Bytes().size()));
        if (!bytes.empty() && bytes[0] >= 0x30)
            return AnsiText(bytes);
        return Formatted(item, module);
    }
    case 0x0003:
        return Lookup(module, v,
                      {{1, 35343},
                       {2, 35370},
                       {3, 35361},
                       {4, 35406},
                       {5, 35422},
                       {11, 35422},
                       {8, 35385},
                       {10, 35547},
                       {12, 35460}});
    case 0x0007: return Lookup(module, v, {{1, 35343}, {2, 35422}, {4, 38005}, {5, 38006}});
    case 0x001A: return Lookup(module, v, {{2, 38018}, {3, 35436}, {4, 38019}});
    case 0x001C: return Lookup(module, v, {{1, 35437}, {2, 35436}, {257, 38020}, {513, 38021}});
    case 0x001F:
    case 0x8001: return PanasonicSceneText(static_cast<std::int16_t>(v), module);
    case 0x0020: return Lookup(module, v, {{1, 35537}, {2, 35536}});
    case 0x0024: return Printf(u"%d", static_cast<std::int32_t>(static_cast<std::int16_t>(v)));
    case 0x0028: return Lookup(module, v, {{1, 35436}, {2, 38048}, {3, 38049}, {4, 37815}, {5, 35459}, {6, 38050}});
    case 0x002A: return Lookup(module, v, {{0, 35436}, {1, 35437}, {2, 38053}, {4, 38054}});
    case 0x002D: return Lookup(module, v, {{0, 35474}, {1, 35419}, {2, 35400}, {3, 38058}, {4, 38059}});
    case 0x002E: return Lookup(module, v, {{1, 35436}, {2, 0, u"10 s"}, {3, 0, u"2 s"}});
    case 0x0030: return Lookup(module, v, {{1, 37965}, {3, 38055}, {6, 38056}, {8, 38057}});
    case 0x0031: return Lookup(module, v, {{1, 35551}, {2, 38094}, {3, 38095}, {4, 38096}});
    case 0x0032: return Lookup(module, v, {{0, 35434}, {1, 38097}, {2, 37865}});
    case 0x0034: return Lookup(module, v, {{1, 35474}, {2, 38070}});
    case 0x0035: return Lookup(module, v, {{1, 35436}, {2, 37948}, {3, 38099}, {4, 35420}});
    case 0x003D:
        return Lookup(module, v,
                      {{1, 35434},
                       {2, 38055},
                       {3, 38056},
                       {4, 38086},
                       {5, 35343},
                       {7, 38087},
                       {8, 38088},
                       {9, 38089},
                       {10, 38090},
                       {12, 35429},
                       {13, 38091},
                       {14, 38092}});
    case 0x0040:
    case 0x0041:
        if (v32 == 0)
            return LoadMakerNoteText(module, 35434);
        return Printf(u"%d", static_cast<std::int32_t>(v32));
    case 0x0042:
        return Lookup(module, v,
                      {{1, 38076},
                       {2, 38077},
                       {3, 38078},
                       {4, 38079},
                       {5, 38080},
                       {6, 38081},
                       {7, 38082},
                       {10, 38083},
                       {11, 38084}});
    case 0x0046:
    case 0x0047:
    case 0x8004:
    case 0x8005:
    case 0x8006: return Printf(u"%d", static_cast<std::int32_t>(v32));
    case 0x004D: {
        if (item.type != EXIF_RATIONAL || item.count != 2)
            return std::nullopt;
        if (value.Denominator(0) == 0 || value.Denominator(1) == 0)
            return std::nullopt;
        const double x = static_cast<double>(value.Numerator(0)) / value.Denominator(0);
        const double y = static_cast<double>(value.Numerator(1)) / value.Denominator(1);
        if (x < 0 || x >= 1 || y < 0 || y >= 1)
            return std::nullopt;
        return Printf(u"%.2f,%.2f", x, y);
    }
    case 0x0051:
    case 0x0052:
    case 0x0053: return Formatted(item, module);
    case 0x0059:
    case 0x8012: return TransformText(item, value, module);
    case 0x005D:
    case 0x0079: return Lookup(module, v, {{0, 35436}, {1, 35419}, {2, 35474}, {3, 35400}});
    case 0x0070: return Lookup(module, value.Byte(0), {{0, 35436}, {1, 35419}, {2, 35474}, {3, 35400}, {4, 38070}});
    case 0x8007: return Lookup(module, v, {{1, 35536}, {2, 35537}});
    default: return std::nullopt;
    }
}

void PanasonicAfAreaRows(const ExifMetadataItem& item, std::u16string_view model, MakerNoteRowTables& rows,
                         std::int32_t byteOrder)
{
    const HINSTANCE module = rows.Module();
    const std::uint16_t v = ItemValue(item, byteOrder).U16(0);
    MakerNoteText value;
    if (model == u"DMC-FZ10")
        value = Lookup(module, v, {{0x0100, 38102}, {0x1000, 38103}});
    else
        value = Lookup(module, v,
                       {{1, 38009},
                        {16, 38011},
                        {32, 38013},
                        {64, 38017},
                        {256, 38007},
                        {257, 38010},
                        {288, 38014},
                        {544, 38015},
                        {800, 38016},
                        {4096, 38008},
                        {4112, 38012}});
    rows.AppendIf(PanasonicNoteLabel(item, module), value);
}

void PanasonicContrastRows(const ExifMetadataItem& item, std::u16string_view model, MakerNoteRowTables& rows,
                           std::int32_t byteOrder)
{
    const HINSTANCE module = rows.Module();
    const std::uint16_t v = ItemValue(item, byteOrder).U16(0);
    MakerNoteText value;
    if (model == u"DMC-GF1")
        value = Lookup(module, v,
                       {{0, 0, u"-2"},
                        {1, 0, u"-1"},
                        {2, 35434},
                        {3, 0, u"+1"},
                        {4, 0, u"+2"},
                        {7, 38078},
                        {12, 38105},
                        {17, 38081},
                        {22, 38082},
                        {27, 38077},
                        {32, 38106},
                        {33, 38107},
                        {37, 38108},
                        {41, 38109},
                        {42, 38110}});
    else if (model == u"DMC-TZ10" || model == u"DMC-ZS7")
        value = Lookup(module, v, {{0, 35434}, {1, 0, u"-2"}, {2, 0, u"+2"}, {5, 0, u"-1"}, {6, 0, u"+1"}});
    else
        value = Lookup(
            module, v,
            {{0, 35434}, {272, 35434}, {1, 35419}, {256, 35419}, {2, 35400}, {288, 35400}, {6, 38111}, {7, 38112}});
    rows.AppendIf(PanasonicNoteLabel(item, module), value);
}
