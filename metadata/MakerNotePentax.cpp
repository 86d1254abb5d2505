// Pentax maker notes (also Samsung notes with the "AOC" header), with the ISO and lens tables.

#include "metadata/MakerNoteRules.h"

#include <algorithm>
#include <iterator>

using namespace orquil::metadata::makernote;

namespace {

struct KeyName {
    std::uint32_t key;
    const char16_t* name;
};

// Keys are the first lens-type byte plus 256 times the second.
constexpr KeyName kPentaxLenses[] = {
    {0, u"M-42 or No Lens"},
    {1, u"K-M Lens"},
    {2, u"A Series Lens"},
    {3, u"SIGMA"},
    {7, u"Smc PENTAX-DA 21mm F3.2 AL Limited"},
    {9, u"645 Manual Lens"},
    {10, u"645 A Series Lens"},
    {21, u"Pentax Q manual lens"},
    {260, u"Smc PENTAX-FA SOFT 28mm F2.8"},
    {261, u"Smc PENTAX-FA* 24mm F2 AL[IF]"},
    {262, u"Smc PENTAX-FA* 85mm F1.4[IF]"},
    {277, u"01 Standard Prime 8.5mm F1.9"},
    {516, u"Smc PENTAX-FA 80-320mm F4.5-5.6"},
    {517, u"Smc PENTAX-FA 28mm F2.8 AL"},
    {518, u"Smc PENTAX-FA* 200mm F2.8 ED[IF]"},
    {533, u"02 Standard Zoom 5-15mm F2.8-4.5"},
    {772, u"Smc PENTAX-FA 43mm F1.9 Limited"},
    {773, u"Smc PENTAX-FA 50mm F1.7"},
    {774, u"Smc PENTAX-FA* 300mm F2.8 ED[IF]"},
    {789, u"03 Fish-eye 3.2mm F5.6"},
    {1029, u"Smc PENTAX-FA 50mm F1.4"},
    {1030, u"Smc PENTAX-FA* 28-70mm F2.8 AL"},
    {1032, u"Sigma 50mm F1.4 EX DG HSM"},
    {1035, u"Smc PENTAX-FA 645 45-85mm F4.5"},
    {1045, u"04 Toy Lens Wide 6.3mm F7.1"},
    {1285, u"Smc PENTAX-FA* 600mm F4 ED[IF]"},
    {1286, u"Smc PENTAX-FA* 80-200mm F2.8 ED[IF]mc"},
    {1301, u"05 Toy Lens Telephoto 18mm F8"},
    {1540, u"Smc PENTAX-FA 35-80mm F4-5.6"},
    {1541, u"Smc PENTAX-FA* 300mm F4.5 ED[IF]"},
    {1542, u"Smc PENTAX-FA* 28-70mm F2.8 AL"},
    {1797, u"Smc PENTAX-FA 135mm F2.8 [IF]"},
    {1798, u"Smc PENTAX-FA* 80-200mm F2.8 ED[IF]"},
    {2053, u"Smc PENTAX-FA MACRO 50mm F2.8"},
    {2054, u"Smc PENTAX-FA 28-70mm F4AL"},
    {2059, u"Smc PENTAX-FA 645 80-160mm F4.5"},
    {2309, u"Smc PENTAX-FA MACRO 100mm F2.8"},
    {2310, u"Smc PENTAX-FA 20mm F2.8"},
    {2565, u"Smc PENTAX-FA* 85mm F1.4 [IF]"},
    {2566, u"Smc PENTAX-FA* 400mm F5.6 ED[IF]"},
    {2821, u"Smc PENTAX-FA* 200mmF2.8 ED[IF]"},
    {2827, u"Smc PENTAX-FA 645 35mm F3.5 AL [IF]"},
    {3076, u"smc PENTAX-FA 50mm F1.4"},
    {3077, u"Smc PENTAX-FA 28-80mm F3.5-4.7"},
    {3080, u"Sigma 70-300mm F4-5.6 DG OS"},
    {3333, u"Smc PENTAX-FA 70-200mm F4-5.6"},
    {3334, u"Smc PENTAX-FA* 400mm F5.6 ED[IF]"},
    {3336, u"Sigma 120-400mm F4.5-5.6 APO DG OS HSM"},
    {3589, u"Smc PENTAX-FA* 250-600mm F5.6 ED[IF]"},
    {3590, u"Smc PENTAX-FA* MACRO 200mm F4 ED[IF]"},
    {3592, u"Sigma 17-70mm F2.8-4.0 DC Macro OS HSM"},
    {3844, u"Smc PENTAX-FA 28-105mm F4-5.6 [IF]"},
    {3845, u"Smc PENTAX-FA 28-105mm F4-5.6"},
    {3848, u"Sigma 150-500mm F5-6.3 APO DG OS HSM"},
    {4100, u"Tamron AF 80-210mm F4-5.6 (178D)"},
    {4101, u"Smc PENTAX-FA 100-300mm F4.5-5.6"},
    {4104, u"Sigma 70-200mm F2.8 EX DG Macro HSM II"},
    {4107, u"Smc PENTAX-FA 645 33-55mm F4.5 AL"},
    {4355, u"Smc PENTAX-FA SOFT 85mm F2.8"},
    {4360, u"Sigma 50-500mm F4.5-6.3 DG OS HSM"},
    {4363, u"Smc PENTAX-FA 645 150-300mm F5.6 ED [IF]"},
    {4611, u"Smc PENTAX-F 1.7X AF ADAPTER"},
    {4616, u"Sigma 8-16mm F4.5-5.6 DC HSM"},
    {4621, u"Smc PENTAX-D FA 645 55mm F2.8 AL [IF] SDM AW"},
    {4867, u"Smc PENTAX-F 24-50mm F4"},
    {4868, u"Tamron SP AF 90mm F2.8 (172E)"},
    {4877, u"Smc PENTAX-D FA 645 25mm F4 AL [IF] SDM AW"},
    {5123, u"Smc PENTAX-F 35-80mm F4-5.6"},
    {5124, u"Smc PENTAX-FA 28-80mm F3.5-5.6"},
    {5379, u"Smc PENTAX-F 80-200mm F4.7-5.6"},
    {5380, u"Cosina AF 100-300mm F5.6-6.7"},
    {5384, u"Sigma 17-50mm F2.8 EX DC OS HSM"},
    {5635, u"Smc PENTAX-F FISH-EYE 17-28mm F3.5-4.5"},
    {5636, u"Tokina 28-80mm F3.5-5.6"},
    {5640, u"Sigma 85mm F1.4 EX DG HSM"},
    {5891, u"Smc PENTAX-F 100-300mm F4.5-5.6 or Sigma Lens"},
    {5892, u"Smc PENTAX-FA 20-35mm F4 AL"},
    {6147, u"Smc PENTAX-F 35-135mm F3.5-4.5"},
    {6148, u"Smc PENTAX-FA 77mm F1.8 Limited"},
    {6403, u"Smc PENTAX-F 35-105mm F4-5.6 or Sigma or Tokina Lens"},
    {6404, u"Tamron SP AF 14mm F2.8"},
    {6659, u"Smc PENTAX-F* 250-600mm F5.6 ED[IF]"},
    {6660, u"Smc PENTAX-FA Macro 100mm F3.5 or Cosina Lens"},
    {6915, u"Smc PENTAX-F 28-80mm F3.5-4.5 or Tokina Lens"},
    {6916, u"Tamron AF28-300mm F/3.5-6.3 LD Aspherical[IF] MACRO (185D/285D)"},
    {7171, u"Smc PENTAX-F 35-70mm F3.5-4.5 or Tokina Lens"},
    {7172, u"Smc PENTAX-FA 35mm F2 AL"},
    {7427, u"PENTAX-F 28-80mm F3.5-4.5 or Sigma or Tokina Lens"},
    {7428, u"Tamron AF 28-200mm F/3.8-5.6 LD Super II MACRO (371D)"},
    {7683, u"Smc PENTAX-F 70-200mm F4-5.6"},
    {7939, u"Smc PENTAX-F 70-210mm F4-5.6 or Tokina or Takumar Lens"},
    {8195, u"Smc PENTAX-F 50mm F1.4"},
    {8451, u"Smc PENTAX-F 50mm F1.7"},
    {8707, u"Smc PENTAX-F 135mm F2.8 [IF]"},
    {8708, u"Smc PENTAX-FA 24-90mm F3.5-4.5 AL[IF]"},
    {8963, u"Smc PENTAX-F 28mm F2.8"},
    {8964, u"Smc PENTAX-FA 100-300mm F4.7-5.8"},
    {9219, u"Sigma 20mm F1.8 EX DG ASPHERICAL RF"},
    {9220, u"Tamron AF70-300mm F4-5.6 LD Macro"},
    {9476, u"Tamron SP AF24-135mm F3.5-5.6 AD AL (190D)"},
    {9731, u"Smc PENTAX-F* 300mm F4.5 ED[IF]"},
    {9732, u"Smc PENTAX-FA 28-105mm F3.2-4.5 AL[IF]"},
    {9987, u"Smc PENTAX-F* 600mm F4 ED[IF]"},
    {9988, u"Smc PENTAX-FA 31mm F1.8 AL Limited"},
    {10243, u"Smc PENTAX-F Macro 100mm F2.8"},
    {10499, u"Smc PENTAX-F Macro 50mm F2.8 or Sigma Lens"},
    {10500, u"Tamron AF 28-200mm Super Zoom F3.8-5.6 Aspherical XR [IF] MACRO (A03)"},
    {11012, u"Smc PENTAX-FA 28-90mm F3.5-5.6"},
    {11267, u"Sigma or Tamron Lens (3 44)"},
    {11268, u"Smc PENTAX-FA J 75-300mm F4.5-5.8 AL"},
    {11524, u"Tamron Lens (4 45)"},
    {11779, u"Sigma Lens (3 46)"},
    {11780, u"Smc PENTAX-FA J 28-80mm F3.5-5.6 AL"},
    {12036, u"Smc PENTAX-FA J 18-35mm F4-5.6 AL"},
    {12548, u"Tamron SP AF 28-75mm F2.8 XR Di (A09)"},
    {12803, u"Smc PENTAX-FA 28-70mm F4 AL"},
    {13059, u"Sigma 28mm F1.8 EX DG ASPHERICAL MACRO"},
    {13060, u"Smc PENTAX-D FA 50mm F2.8 Macro"},
    {13315, u"Smc PENTAX-FA 28-200mm F3.8-5.6 AL[IF] or Tamron Lens"},
    {13316, u"Smc PENTAX-D FA 100mm F2.8 Macro"},
    {13571, u"Smc PENTAX-FA 28-80mm F3.5-5.6 AL"},
    {14855, u"Smc PENTAX-D FA Macro 100mm F2.8 WR"},
    {19204, u"Tamron SP AF 70-200mm F2.8 Di LD [IF] Macro (A001)"},
    {19207, u"Tamron SP AF 70-200mm F2.8 Di LD [IF] Macro (A001)"},
    {25093, u"smc PENTAX-FA 100-300mm F4.5-5.6"},
    {54535, u"Smc PENTAX-DA 40mm F2.8 XS"},
    {54791, u"Smc PENTAX-DA 35mm F2.4 AL"},
    {55048, u"Smc PENTAX-DA 18-135mm F3.5-5.6 ED AL [IF] DC WR"},
    {55303, u"Smc PENTAX-DA L 55-300mm F4-5.8 ED"},
    {55559, u"Smc PENTAX-DA 50-200mm F4-5.6 ED WR"},
    {55815, u"Smc PENTAX-DA 18-55mm F3.5-5.6 AL WR"},
    {56327, u"Tamron SP AF 10-24mm F3.5-4.5 Di II LD Aspherical [IF]"},
    {56583, u"Smc PENTAX-DA L 50-200mm F4-5.6 ED"},
    {56839, u"Smc PENTAX-DA L 18-55mm F3.5-5.6"},
    {57095, u"Samsung D-XENON 18-55mm F3.5-5.6 II"},
    {57351, u"Smc PENTAX-DA 15mm F4 ED AL Limited"},
    {57607, u"Samsung D-XENON 18-250mm F3.5-6.3"},
    {57863, u"Smc PENTAX-DA* 55mm F1.4 SDM (SDM unused)"},
    {57864, u"Smc PENTAX-DA* 55mm F1.4 SDM"},
    {58119, u"Smc PENTAX DA* 60-250mm F4 [IF] SDM (SDM unused)"},
    {58120, u"Smc PENTAX DA* 60-250mm F4 [IF] SDM"},
    {58628, u"Smc PENTAX-DA 18-55mm f/3.5-5.6 AL II"},
    {58631, u"Smc PENTAX-DA 18-55mm F3.5-5.6 AL II"},
    {58884, u"Tamron SP AF 17-50mm F/2.8 XR Di II"},
    {58887, u"Tamron AF 17-50mm F2.8 XR Di-II LD (Model A16)"},
    {59140, u"Smc PENTAX-DA 18-250mm F3.5-6.3 ED AL [IF]"},
    {59143, u"Smc PENTAX-DA 18-250mm F3.5-6.3 ED AL [IF]"},
    {59400, u"Smc PENTAX-DA 17-70mm F4 AL [IF] SDM"},
    {59655, u"Smc PENTAX-DA 35mm F2.8 Macro Limited"},
    {59911, u"Smc PENTAX-DA* 300mm F4 ED [IF] SDM (SDM unused)"},
    {59912, u"Smc PENTAX-DA* 300mm F4 ED [IF] SDM"},
    {60167, u"Smc PENTAX-DA* 200mm F2.8 ED [IF] SDM (SDM unused)"},
    {60168, u"Smc PENTAX-DA* 200mm F2.8 ED [IF] SDM"},
    {60423, u"Smc PENTAX-DA 55-300mm f/4-5.8 ED"},
    {60676, u"Samsung/Schneider D-XENOGON 10-17mm F3.5-4.5"},
    {60935, u"Tamron AF 18-250mm F3.5-6.3 Di II LD Aspherical [IF] MACRO"},
    {61188, u"Samsung D-XENON 12-24mm F4 ED AL [IF]"},
    {61703, u"Smc PENTAX-DA* 50-135mm F2.8 ED [IF] SDM (SDM unused)"},
    {61704, u"Smc PENTAX-DA* 50-135mm F2.8 ED [IF] SDM"},
    {61959, u"Smc PENTAX-DA* 16-50mm F2.8 ED AL [IF] SDM (SDM unused)"},
    {61960, u"Smc PENTAX-DA* 16-50mm F2.8 ED AL [IF] SDM"},
    {62212, u"Smc PENTAX-DA 70mm F2.4 Limited"},
    {62215, u"Smc PENTAX-DA 70mm F2.4 Limited"},
    {62468, u"Smc PENTAX-DA 21mm F3.2 AL Limited"},
    {62471, u"Smc PENTAX-DA 21mm F3.2 AL Limited"},
    {62724, u"Schneider D-XENON 50-200mm F4-5.6"},
    {62980, u"Schneider D-XENON 18-55mm F3.5-5.6"},
    {63235, u"Smc PENTAX-DA FISH-EYE 10-17mm F3.5-4.5 ED[IF]"},
    {63236, u"Smc PENTAX-DA FISH-EYE 10-17mm F3.5-4.5 ED[IF]"},
    {63491, u"Smc PENTAX-DA 12-24mm F4 ED AL[IF]"},
    {63492, u"Smc PENTAX-DA 12-24mm F4 ED AL [IF]"},
    {63748, u"Tamron XR DiII 18-200mm F3.5-6.3 (A14)"},
    {64003, u"Smc PENTAX-DA 50-200mm F4-5.6 ED"},
    {64004, u"Smc PENTAX-DA 50-200mm F4-5.6 ED"},
    {64259, u"Smc PENTAX-DA 40mm F2.8 Limited"},
    {64260, u"Smc PENTAX-DA 40mm F2.8 Limited"},
    {64515, u"Smc PENTAX-DA 18-55mm F3.5-5.6 AL"},
    {64516, u"Smc PENTAX-DA 18-55mm F3.5-5.6 AL"},
    {64771, u"Smc PENTAX-DA 14mm F2.8 ED[IF]"},
    {64772, u"Smc PENTAX-DA 14mm F2.8 ED[IF]"},
    {65027, u"Smc PENTAX-DA 16-45mm F4 ED AL"},
    {65028, u"Smc PENTAX-DA 16-45mm F4 ED AL"},
    {65283, u"Sigma Lens (3 255)"},
    {65288, u"Sigma Lens (8 255)"},
};

bool IsOneByteType(std::uint16_t type)
{
    return type == EXIF_BYTE || type == EXIF_ASCII || type == EXIF_SBYTE || type == EXIF_UNDEFINED;
}

MakerNoteText LensName(const ExifMetadataItem& item, const ItemValue& value)
{
    std::uint32_t key = 0;
    if (IsOneByteType(item.type)) {
        // One-byte values stand in the note's order whatever its byte order.
        key = value.Byte(0) | value.Byte(1) << 8;
        if (key == 0 && item.count > 3)
            key = value.Byte(2) | value.Byte(3) << 8;
    } else {
        key = value.U16(0);
        if (key == 0 && item.count > 3)
            key = value.U16(1);
    }
    const auto found = std::find_if(std::begin(kPentaxLenses), std::end(kPentaxLenses),
                                    [key](const KeyName& entry) { return entry.key == key; });
    if (found == std::end(kPentaxLenses))
        return std::nullopt;
    return std::u16string(found->name);
}

MakerNoteText IsoText(std::uint16_t v)
{
    static constexpr KeyName kIso[] = {
        {3, u"50"},      {50, u"50"},    {258, u"50"},    {4, u"64"},      {5, u"80"},      {6, u"100"},
        {100, u"100"},   {260, u"100"},  {7, u"125"},     {8, u"160"},     {9, u"200"},     {200, u"200"},
        {262, u"200"},   {10, u"250"},   {11, u"320"},    {12, u"400"},    {264, u"400"},   {400, u"400"},
        {13, u"500"},    {14, u"640"},   {15, u"800"},    {266, u"800"},   {800, u"800"},   {16, u"1000"},
        {17, u"1250"},   {18, u"1600"},  {268, u"1600"},  {1600, u"1600"}, {19, u"2000"},   {20, u"2500"},
        {21, u"3200"},   {270, u"3200"}, {3200, u"3200"}, {22, u"4000"},   {23, u"5000"},   {24, u"6400"},
        {272, u"6400"},  {25, u"8000"},  {26, u"10000"},  {27, u"12800"},  {274, u"12800"}, {28, u"16000"},
        {29, u"20000"},  {30, u"25600"}, {276, u"25600"}, {31, u"32000"},  {32, u"40000"},  {33, u"51200"},
        {278, u"51200"}, {259, u"70"},   {261, u"140"},   {263, u"280"},   {265, u"560"},   {267, u"1100"},
        {269, u"2200"},  {271, u"4500"}, {273, u"9000"},  {275, u"18000"}, {277, u"36000"},
    };
    const auto found =
        std::find_if(std::begin(kIso), std::end(kIso), [v](const KeyName& entry) { return entry.key == v; });
    if (found == std::end(kIso))
        return std::nullopt;
    return std::u16string(found->name);
}

MakerNoteText SettingText(std::int64_t v, HINSTANCE module)
{
    return Lookup(module, v,
                  {{0, 35419},
                   {1, 35434},
                   {2, 35400},
                   {3, 38149},
                   {4, 38150},
                   {5, 38151},
                   {6, 38001},
                   {7, 0, u"-4"},
                   {8, 0, u"+4"}});
}

MakerNoteText FlashText(const ItemValue& value, HINSTANCE module)
{
    const MakerNoteText mode = Lookup(module, value.U16(0),
                                      {{0, 38119},
                                       {1, 38120},
                                       {2, 38121},
                                       {3, 38122},
                                       {5, 38123},
                                       {256, 38124},
                                       {258, 38125},
                                       {259, 38126},
                                       {260, 38127},
                                       {261, 38128},
                                       {262, 38129},
                                       {264, 38130},
                                       {265, 38131},
                                       {266, 38132},
                                       {267, 38133}});
    const MakerNoteText detail = Lookup(module, value.U16(1),
                                        {{63, 38134},
                                         {256, 38135},
                                         {575, 38136},
                                         {768, 38137},
                                         {772, 38138},
                                         {773, 38139},
                                         {774, 38140},
                                         {780, 38141},
                                         {781, 38142}});
    if (mode && detail)
        return *mode + u"; " + *detail;
    return mode ? mode : detail;
}

bool IsTenthsFocalLengthModel(std::u16string_view model)
{
    static constexpr std::u16string_view kModels[] = {
        u"PENTAX Optio 30",  u"PENTAX Optio 33WR", u"PENTAX Optio 43WR", u"PENTAX Optio 750Z",
        u"PENTAX Optio 550", u"PENTAX Optio 450",  u"PENTAX Optio 555",
    };
    return std::find(std::begin(kModels), std::end(kModels), model) != std::end(kModels);
}

} // namespace

MakerNoteText PentaxNoteLabel(const ExifMetadataItem& item, HINSTANCE module)
{
    return Lookup(module, item.tag,
                  {{0x0006, 35506},
                   {0x0007, 35507},
                   {0x0008, 35453},
                   {0x000C, 35388},
                   {0x000D, 35395},
                   {0x000E, 35339},
                   {0x0012, 35021},
                   {0x0013, 35022},
                   {0x0014, 35408},
                   {0x0016, 35035},
                   {0x0017, 35427},
                   {0x0019, 35116},
                   {0x001A, 35565},
                   {0x001D, 35041},
                   {0x001F, 35457},
                   {0x0020, 35366},
                   {0x0021, 35461},
                   {0x0037, 35710},
                   {0x003F, 37846}});
}

MakerNoteText PentaxNoteValue(const ExifMetadataItem& item, std::u16string_view model, HINSTANCE module,
                              std::int32_t byteOrder)
{
    if (item.count == 0)
        return std::nullopt;
    const ItemValue value(item, byteOrder);
    const std::uint16_t v = value.U16(0);
    const std::int32_t s = static_cast<std::int16_t>(v);
    const std::uint32_t w = value.U32(0);
    // Dates, times and the focal length need one value; the other rules at least two.
    switch (item.tag) {
    case 0x0006: return Printf(u"%.4d/%.2d/%.2d", value.Byte(0) << 8 | value.Byte(1), value.Byte(2), value.Byte(3));
    case 0x0007: return Printf(u"%d:%.2d:%.2d", value.Byte(0), value.Byte(1), value.Byte(2));
    case 0x0012: return Printf(u"%.3f s", w / 100000.0);
    case 0x001D: return Printf(u"%0.1f mm", w / (IsTenthsFocalLengthModel(model) ? 10.0 : 100.0));
    case 0x0037: return Lookup(module, v, {{0, 35202}, {1, 37812}});
    default: break;
    }
    if (item.count <= 1)
        return std::nullopt;
    switch (item.tag) {
    case 0x0008: return Lookup(module, v, {{0, 38114}, {1, 38115}, {2, 38116}, {3, 38117}, {4, 35529}, {5, 38118}});
    case 0x000C: return FlashText(value, module);
    case 0x000D:
        return LookupOr(module, v,
                        {{0, 35434},
                         {1, 35420},
                         {2, 35407},
                         {3, 35422},
                         {4, 37856},
                         {5, 35443},
                         {16, 37888},
                         {17, 37889},
                         {18, 37937},
                         {32, 38143},
                         {33, 38144},
                         {288, 38017}},
                        35485);
    case 0x000E:
        return Lookup(module, s,
                      {{0, 37851},
                       {1, 38155},
                       {2, 35482},
                       {3, 38156},
                       {4, 35418},
                       {5, 38157},
                       {6, 35359},
                       {7, 38158},
                       {8, 35456},
                       {9, 38159},
                       {10, 35353},
                       {11, 38160},
                       {-5, 38161},
                       {-4, 38162},
                       {-3, 38163},
                       {-2, 38164},
                       {-1, 35343}});
    case 0x0013: return Printf(u"f/%.1f", s / 10.0);
    case 0x0014: return IsoText(v);
    case 0x0016: {
        const std::uint16_t e = v != 0 ? v : value.U16(1);
        return Printf(u"%.2f eV", (e - 50) / 10.0);
    }
    case 0x0017: return Lookup(module, v, {{0, 35534}, {1, 35360}, {2, 35177}});
    case 0x0019:
        return Lookup(module, s,
                      {{0, 35343},
                       {1, 35370},
                       {2, 35225},
                       {3, 35393},
                       {4, 35483},
                       {5, 35422},
                       {6, 37819},
                       {7, 37901},
                       {8, 37899},
                       {9, 35385},
                       {10, 35361},
                       {15, 38153},
                       {17, 38154},
                       {-2, 35485},
                       {-1, 38152}});
    case 0x001A:
        return Lookup(module, s,
                      {{1, 35370},
                       {2, 35225},
                       {3, 35385},
                       {4, 35483},
                       {6, 37819},
                       {7, 37901},
                       {8, 37899},
                       {10, 35361},
                       {-2, 35485},
                       {-1, 38152}});
    case 0x001F:
        if (s == -1)
            return LoadMakerNoteText(module, 37851);
        return SettingText(s, module);
    case 0x0020: return SettingText(v, module);
    case 0x0021:
        return Lookup(module, v,
                      {{0, 35469},
                       {1, 35434},
                       {2, 35399},
                       {3, 38145},
                       {4, 38146},
                       {5, 38147},
                       {6, 38148},
                       {7, 0, u"-4"},
                       {8, 0, u"+4"}});
    case 0x003F: return LensName(item, value);
    default: return std::nullopt;
    }
}
