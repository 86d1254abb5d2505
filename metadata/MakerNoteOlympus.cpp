// Olympus, Casio and Fujifilm maker notes: small tables of labels and enumerated values.

#include "metadata/MakerNoteRules.h"

using namespace orquil::metadata::makernote;

MakerNoteText OlympusNoteLabel(const ExifMetadataItem& item, HINSTANCE module)
{
    return Lookup(
        module, item.tag,
        {{0x0200, 35471}, {0x0201, 35415}, {0x0202, 35420}, {0x0204, 35373}, {0x0207, 35470}, {0x0208, 35446}});
}

MakerNoteText OlympusNoteValue(const ExifMetadataItem& item, HINSTANCE module, std::int32_t byteOrder)
{
    if (item.count == 0)
        return std::nullopt;
    const ItemValue value(item, byteOrder);
    switch (item.tag) {
    case 0x0200: return Lookup(module, value.U32(0), {{0, 35434}, {1, 35485}, {2, 35380}, {3, 35444}});
    case 0x0201: return Lookup(module, value.U16(0), {{1, 35474}, {2, 35400}, {3, 35477}});
    case 0x0202: return Lookup(module, value.U16(0), {{0, 35434}, {1, 35420}});
    case 0x0204:
    case 0x0208: return Formatted(item, module);
    case 0x0207: return Formatted(item, module, 8);
    default: return std::nullopt;
    }
}

MakerNoteText CasioNoteLabel(const ExifMetadataItem& item, HINSTANCE module)
{
    return Lookup(module, item.tag,
                  {{0x0001, 35454},
                   {0x0002, 35453},
                   {0x0003, 35397},
                   {0x0004, 35388},
                   {0x0005, 35387},
                   {0x0006, 35435},
                   {0x0007, 35490},
                   {0x000A, 35372},
                   {0x000B, 35461},
                   {0x000C, 35366},
                   {0x000D, 35457},
                   {0x0014, 35358}});
}

MakerNoteText CasioNoteValue(const ExifMetadataItem& item, HINSTANCE module, std::int32_t byteOrder)
{
    if (item.count == 0)
        return std::nullopt;
    const ItemValue value(item, byteOrder);
    const std::uint16_t v = value.U16(0);
    switch (item.tag) {
    case 0x0001: return Lookup(module, v, {{1, 35464}, {2, 35444}, {3, 35431}, {4, 35448}, {5, 35416}});
    case 0x0002: return Lookup(module, v, {{1, 35376}, {2, 35434}, {3, 35382}});
    case 0x0003: return Lookup(module, v, {{2, 35420}, {3, 35347}, {4, 35424}, {5, 35407}});
    case 0x0004: return Lookup(module, v, {{1, 35343}, {2, 35437}, {3, 35436}, {4, 35455}});
    case 0x0005: return Lookup(module, v, {{11, 35489}, {13, 35434}, {15, 35475}});
    case 0x0006: return Formatted(item, module);
    case 0x0007: return Lookup(module, v, {{1, 35343}, {2, 35483}, {3, 35370}, {4, 35393}, {5, 35460}, {129, 35422}});
    case 0x000A: return Lookup(module, value.U32(0), {{0x10000, 35436}, {0x10001, 35335}});
    case 0x000B:
    case 0x000C:
    case 0x000D: return Lookup(module, v, {{0, 35434}, {1, 35419}, {2, 35400}});
    case 0x0014:
        return Lookup(module, v, {{64, 35434}, {80, 35434}, {100, 35400}, {125, 35311}, {244, 35313}, {250, 35312}});
    default: return std::nullopt;
    }
}

MakerNoteText FujifilmNoteLabel(const ExifMetadataItem& item, HINSTANCE module)
{
    return Lookup(module, item.tag,
                  {{0x1000, 35453},
                   {0x1001, 35461},
                   {0x1002, 35490},
                   {0x1003, 35362},
                   {0x1004, 35481},
                   {0x1010, 35388},
                   {0x1011, 35391},
                   {0x1020, 35420},
                   {0x1021, 35395},
                   {0x1030, 35466},
                   {0x1031, 35447},
                   {0x1100, 35354},
                   {0x1300, 35352},
                   {0x1301, 35396},
                   {0x1302, 35346}});
}

MakerNoteText FujifilmNoteValue(const ExifMetadataItem& item, HINSTANCE module, std::int32_t byteOrder)
{
    if (item.count == 0)
        return std::nullopt;
    const ItemValue value(item, byteOrder);
    const std::uint16_t v = value.U16(0);
    switch (item.tag) {
    case 0x1000:
    case 0x1011: return Formatted(item, module);
    case 0x1001:
        return Lookup(module, v,
                      {{1, 35469}, {2, 38165}, {3, 35434}, {4, 35399}, {5, 38166}, {130, 38167}, {132, 38168}});
    case 0x1002:
        return Lookup(module, v,
                      {{0, 35343},
                       {256, 35370},
                       {512, 35361},
                       {768, 37819},
                       {769, 37901},
                       {770, 37899},
                       {771, 38170},
                       {772, 38171},
                       {1024, 38113},
                       {1280, 35385},
                       {3840, 35369},
                       {3841, 35569},
                       {3842, 35570},
                       {3843, 38172},
                       {3844, 38173},
                       {4080, 38154}});
    case 0x1003:
        return Lookup(module, v,
                      {{0, 35434},
                       {128, 38112},
                       {256, 35400},
                       {384, 38111},
                       {512, 35419},
                       {768, 38174},
                       {769, 38175},
                       {770, 38176},
                       {771, 38177},
                       {784, 38178}});
    case 0x1004: return Lookup(module, v, {{0, 35434}, {128, 38112}, {256, 35400}, {384, 38111}, {512, 35419}});
    case 0x1010: return Lookup(module, v, {{0, 35343}, {1, 35437}, {2, 35436}, {3, 35455}, {4, 38179}});
    case 0x1020:
    case 0x1030: return Lookup(module, v, {{0, 35436}, {1, 35437}});
    case 0x1021: return Lookup(module, v, {{0, 35343}, {1, 35422}});
    case 0x1031:
        return Lookup(module, v, {{0, 35343},  {1, 35448},  {2, 35416},  {3, 35420},   {4, 35473},   {5, 35431},
                                  {6, 35452},  {7, 38180},  {8, 37926},  {9, 38181},   {10, 35540},  {11, 38182},
                                  {12, 38028}, {13, 38183}, {14, 35538}, {15, 38184},  {16, 37874},  {17, 37875},
                                  {18, 37880}, {19, 37820}, {20, 38185}, {22, 35444},  {23, 38186},  {24, 38187},
                                  {25, 38188}, {27, 38189}, {28, 38190}, {256, 37942}, {512, 37943}, {768, 35422}});
    case 0x1100: return Lookup(module, v, {{0, 35436}, {1, 35437}, {2, 38191}});
    case 0x1300: return Lookup(module, v, {{0, 37851}, {1, 35352}});
    case 0x1301: return Lookup(module, v, {{0, 38114}, {1, 35440}});
    case 0x1302: return Lookup(module, v, {{0, 38114}, {1, 35441}});
    default: return std::nullopt;
    }
}
