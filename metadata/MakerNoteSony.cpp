// Sony maker notes: labels and values of the ordinary tags, and the fixed model and lens tables.

#include "metadata/MakerNoteRules.h"

#include <algorithm>
#include <iterator>

using namespace orquil::metadata::makernote;

namespace {

struct TagLabel {
    std::uint16_t tag;
    UINT label;
};

constexpr TagLabel kSonyLabels[] = {
    {0x0102, 35453}, {0x0104, 35386}, {0x0105, 37850}, {0x0112, 37972}, {0x0115, 35490}, {0x2004, 35366},
    {0x2005, 35457}, {0x2006, 35461}, {0x2007, 37852}, {0x2008, 37923}, {0x2009, 37924}, {0x200A, 37932},
    {0x200B, 37933}, {0x2011, 37934}, {0x2012, 37935}, {0x2013, 37936}, {0xB001, 37854}, {0xB020, 37998},
    {0xB021, 37999}, {0xB022, 38000}, {0xB023, 37904}, {0xB024, 37906}, {0xB025, 37910}, {0xB026, 37905},
    {0xB027, 37846}, {0xB029, 35363}, {0xB040, 35420}, {0xB041, 35378}, {0xB042, 35395}, {0xB043, 37853},
    {0xB044, 37984}, {0xB047, 35453}, {0xB048, 37855}, {0xB049, 37925}, {0xB04B, 37926}, {0xB04E, 37923},
    {0xB04F, 37910}, {0xB052, 37927}, {0xB054, 35490},
};

struct NumberName {
    std::uint32_t number;
    const char16_t* name;
};

// Lens-type numbers as the camera writes them; several numbers share one name.
constexpr NumberName kSonyLenses[] = {
    {0, u"Minolta AF 28-85mm F3.5-4.5 New"},
    {1, u"Minolta AF 80-200mm F2.8 HS-APO G"},
    {2, u"Minolta AF 28-70mm F2.8 G"},
    {3, u"Minolta AF 28-80mm F4-5.6"},
    {5, u"Minolta AF 35-70mm F3.5-4.5 [II]"},
    {6, u"Minolta AF 24-85mm F3.5-4.5 [New]"},
    {7, u"Minolta AF 100-300mm F4.5-5.6 APO [New] or 100-400mm or Sigma Lens"},
    {8, u"Minolta AF 70-210mm F4.5-5.6 [II]"},
    {9, u"Minolta AF 50mm F3.5 Macro"},
    {10, u"Minolta AF 28-105mm F3.5-4.5 [New]"},
    {11, u"Minolta AF 300mm F4 HS-APO G"},
    {12, u"Minolta AF 100mm F2.8 Soft Focus"},
    {13, u"Minolta AF 75-300mm F4.5-5.6 (New or II)"},
    {14, u"Minolta AF 100-400mm F4.5-6.7 APO"},
    {15, u"Minolta AF 400mm F4.5 HS-APO G"},
    {16, u"Minolta AF 17-35mm F3.5 G"},
    {17, u"Minolta AF 20-35mm F3.5-4.5"},
    {18, u"Minolta AF 28-80mm F3.5-5.6 II"},
    {19, u"Minolta AF 35mm F1.4 G"},
    {20, u"Minolta/Sony 135mm F2.8 [T4.5] STF"},
    {22, u"Minolta AF 35-80mm F4-5.6 II"},
    {23, u"Minolta AF 200mm F4 Macro APO G"},
    {24, u"Minolta/Sony AF 24-105mm F3.5-4.5 (D) or Sigma or Tamron Lens"},
    {25, u"Minolta AF 100-300mm F4.5-5.6 APO (D) or Sigma Lens"},
    {27, u"Minolta AF 85mm F1.4 G (D)"},
    {28, u"Minolta/Sony AF 100mm F2.8 Macro (D) or Tamron Lens"},
    {29, u"Minolta/Sony AF 75-300mm F4.5-5.6 (D)"},
    {30, u"Minolta AF 28-80mm F3.5-5.6 (D) or Sigma Lens"},
    {31, u"Minolta/Sony AF 50mm F2.8 Macro (D) or F3.5"},
    {32, u"Minolta/Sony AF 300mm F2.8 G or 1.5x Teleconverter"},
    {33, u"Minolta/Sony AF 70-200mm F2.8 G"},
    {35, u"Minolta AF 85mm F1.4 G (D) Limited"},
    {36, u"Minolta AF 28-100mm F3.5-5.6 (D)"},
    {38, u"Minolta AF 17-35mm F2.8-4 (D)"},
    {39, u"Minolta AF 28-75mm F2.8 (D)"},
    {40, u"Minolta/Sony AF DT 18-70mm F3.5-5.6 (D)"},
    {41, u"Minolta/Sony AF DT 11-18mm F4.5-5.6 (D) or Tamron Lens"},
    {42, u"Minolta/Sony AF DT 18-200mm F3.5-6.3 (D)"},
    {43, u"Sony 35mm F1.4 G (SAL35F14G)"},
    {44, u"Sony 50mm F1.4 (SAL50F14)"},
    {45, u"Carl Zeiss Planar T* 85mm F1.4 ZA (SAL85F14Z)"},
    {46, u"Carl Zeiss Vario-Sonnar T* DT 16-80mm F3.5-4.5 ZA (SAL1680Z)"},
    {47, u"Carl Zeiss Sonnar T* 135mm F1.8 ZA (SAL135F18Z)"},
    {48, u"Carl Zeiss Vario-Sonnar T* 24-70mm F2.8 ZA SSM (SAL2470Z)"},
    {49, u"Sony DT 55-200mm F4-5.6 (SAL55200)"},
    {50, u"Sony DT 18-250mm F3.5-6.3 (SAL18250)"},
    {51, u"Sony DT 16-105mm F3.5-5.6 (SAL16105)"},
    {52, u"Sony 70-300mm F4.5-5.6 G SSM (SAL70300G)"},
    {53, u"Sony 70-400mm F4-5.6 G SSM (SAL70400G)"},
    {54, u"Carl Zeiss Vario-Sonnar T* 16-35mm F2.8 ZA SSM (SAL1635Z)"},
    {55, u"Sony DT 18-55mm F3.5-5.6 SAM (SAL1855)"},
    {56, u"Sony DT 55-200mm F4-5.6 SAM (SAL55200-2)"},
    {57, u"Sony DT 50mm F1.8 SAM (SAL50F18)"},
    {58, u"Sony DT 30mm F2.8 Macro SAM (SAL30M28)"},
    {59, u"Sony 28-75 F2.8 SAM (SAL2875)"},
    {60, u"Carl Zeiss Distagon T* 24mm F2 ZA SSM (SAL24F20Z)"},
    {61, u"Sony 85mm F2.8 SAM (SAL85F28)"},
    {62, u"Sony DT 35mm F1.8 SAM (SAL35F18)"},
    {63, u"Sony DT 16-50mm F2.8 SSM (SAL1650)"},
    {64, u"Sony 500mm F4.0 G SSM (SAL500F40G)"},
    {65, u"Sony DT 18-135mm F3.5-5.6 SAM (SAL-18135)"},
    {128, u"Tamron or Sigma Lens (128)"},
    {129, u"Tamron Lens (129)"},
    {131, u"Tamron 20-40mm F2.7-3.5 SP Aspherical IF"},
    {135, u"Vivitar 28-210mm F3.5-5.6"},
    {136, u"Tokina EMZ M100 AF 100mm F3.5"},
    {137, u"Cosina 70-210mm F2.8-4 AF"},
    {138, u"Soligor 19-35mm F3.5-4.5"},
    {142, u"Voigtlander 70-300mm F4.5-5.6"},
    {146, u"Voigtlander Macro APO-Lanthar 125mm F2.5 SL"},
    {255, u"Tamron Lens (255)"},
    {2550, u"Minolta AF 50mm F1.7"},
    {2551, u"Minolta AF 35-70mm F4 or Other Lens"},
    {2552, u"Minolta AF 28-85mm F3.5-4.5 or Other Lens"},
    {2553, u"Minolta AF 28-135mm F4-4.5 or Sigma Lens"},
    {2554, u"Minolta AF 35-105mm F3.5-4.5"},
    {2555, u"Minolta AF 70-210mm F4 Macro or Sigma Lens"},
    {2556, u"Minolta AF 135mm F2.8"},
    {2557, u"Minolta/Sony AF 28mm F2.8"},
    {2558, u"Minolta AF 24-50mm F4"},
    {2560, u"Minolta AF 100-200mm F4.5"},
    {2561, u"Minolta AF 75-300mm F4.5-5.6 or Sigma Lens"},
    {2562, u"Minolta AF 50mm F1.4 [New]"},
    {2563, u"Minolta AF 300mm F2.8 APO or Sigma Lens"},
    {2564, u"Minolta AF 50mm F2.8 Macro or Sigma Lens"},
    {2565, u"Minolta AF 600mm F4"},
    {2566, u"Minolta AF 24mm F2.8 or Sigma Lens"},
    {2572, u"Minolta/Sony AF 500mm F8 Reflex"},
    {2578, u"Minolta/Sony AF 16mm F2.8 Fisheye or Sigma Lens"},
    {2579, u"Minolta/Sony AF 20mm F2.8 or Tokina Lens"},
    {2581, u"Minolta AF 100mm F2.8 Macro [New] or Sigma or Tamron Lens"},
    {2585, u"Minolta AF 35-105mm F3.5-4.5 New or Tamron Lens"},
    {2588, u"Minolta AF 70-210mm F3.5-4.5"},
    {2589, u"Minolta AF 80-200mm F2.8 APO or Tokina Lens"},
    {2590, u"Minolta AF 200mm F2.8 G APO + Minolta AF 1.4x APO or Other Lens + 1.4x"},
    {2591, u"Minolta AF 35mm F1.4"},
    {2592, u"Minolta AF 85mm F1.4 G (D)"},
    {2593, u"Minolta AF 200mm F2.8 G APO"},
    {2594, u"Minolta AF 3x-1x F1.7-2.8 Macro"},
    {2596, u"Minolta AF 28mm F2"},
    {2597, u"Minolta AF 35mm F2 [New]"},
    {2598, u"Minolta AF 100mm F2"},
    {2601, u"Minolta AF 200mm F2.8 G APO + Minolta AF 2x APO or Other Lens + 2x"},
    {2604, u"Minolta AF 80-200mm F4.5-5.6"},
    {2605, u"Minolta AF 35-80mm F4-5.6"},
    {2606, u"Minolta AF 100-300mm F4.5-5.6"},
    {2607, u"Minolta AF 35-80mm F4-5.6"},
    {2608, u"Minolta AF 300mm F2.8 HS-APO G"},
    {2609, u"Minolta AF 600mm F4 HS-APO G"},
    {2612, u"Minolta AF 200mm F2.8 HS-APO G"},
    {2613, u"Minolta AF 50mm F1.7 New"},
    {2615, u"Minolta AF 28-105mm F3.5-4.5 xi"},
    {2616, u"Minolta AF 35-200mm F4.5-5.6 xi"},
    {2618, u"Minolta AF 28-80mm F4-5.6 xi"},
    {2619, u"Minolta AF 80-200mm F4.5-5.6 xi"},
    {2620, u"Minolta AF 28-70mm F2.8 G"},
    {2621, u"Minolta AF 100-300mm F4.5-5.6 xi"},
    {2624, u"Minolta AF 35-80mm F4-5.6 Power Zoom"},
    {2628, u"Minolta AF 80-200mm F2.8 G"},
    {2629, u"Minolta AF 85mm F1.4 New"},
    {2631, u"Minolta/Sony AF 100-300mm F4.5-5.6 APO"},
    {2632, u"Minolta AF 24-50mm F4 New"},
    {2638, u"Minolta AF 50mm F2.8 Macro New"},
    {2639, u"Minolta AF 100mm F2.8 Macro"},
    {2641, u"Minolta/Sony AF 20mm F2.8 New"},
    {2642, u"Minolta AF 24mm F2.8 New"},
    {2644, u"Minolta AF 100-400mm F4.5-6.7 APO"},
    {2662, u"Minolta AF 50mm F1.4 New"},
    {2667, u"Minolta AF 35mm F2 New"},
    {2668, u"Minolta AF 28mm F2 New"},
    {2672, u"Minolta AF 24-105mm F3.5-4.5 (D)"},
    {4567, u"Tokina 70-210mm F4-5.6"},
    {4574, u"2x Teleconverter or Tamron or Tokina Lens"},
    {4575, u"1.4x Teleconverter"},
    {4585, u"Tamron SP AF 300mm F2.8 LD IF"},
    {4587, u"Tamron AF 70-210mm f/2.8 SP LD"},
    {6553, u"E-Mount, T-Mount, Other Lens or no lens"},
    {25501, u"Minolta AF 50mm F1.7"},
    {25511, u"Minolta AF 35-70mm F4 or Other Lens"},
    {25521, u"Minolta AF 28-85mm F3.5-4.5 or Other Lens"},
    {25531, u"Minolta AF 28-135mm F4-4.5 or Sigma Lens"},
    {25541, u"Minolta AF 35-105mm F3.5-4.5"},
    {25551, u"Minolta AF 70-210mm F4 Macro or Sigma Lens"},
    {25561, u"Minolta AF 135mm F2.8"},
    {25571, u"Minolta/Sony AF 28mm F2.8"},
    {25581, u"Minolta AF 24-50mm F4"},
    {25601, u"Minolta AF 100-200mm F4.5"},
    {25611, u"Minolta AF 75-300mm F4.5-5.6 or Sigma Lens"},
    {25621, u"Minolta AF 50mm F1.4 [New]"},
    {25631, u"Minolta AF 300mm F2.8 APO or Sigma Lens"},
    {25641, u"Minolta AF 50mm F2.8 Macro or Sigma Lens"},
    {25651, u"Minolta AF 600mm F4"},
    {25661, u"Minolta AF 24mm F2.8 or Sigma Lens"},
    {25721, u"Minolta/Sony AF 500mm F8 Reflex"},
    {25781, u"Minolta/Sony AF 16mm F2.8 Fisheye or Sigma Lens"},
    {25791, u"Minolta/Sony AF 20mm F2.8 or Tokina Lens"},
    {25811, u"Minolta AF 100mm F2.8 Macro [New] or Sigma or Tamron Lens"},
    {25851, u"Beroflex 35-135mm F3.5-4.5"},
    {25858, u"Minolta AF 35-105mm F3.5-4.5 New or Tamron Lens"},
    {25881, u"Minolta AF 70-210mm F3.5-4.5"},
    {25891, u"Minolta AF 80-200mm F2.8 APO or Tokina Lens"},
    {25901, u"Minolta AF 200mm F2.8 G APO + Minolta AF 1.4x APO or Other Lens + 1.4x"},
    {25911, u"Minolta AF 35mm F1.4"},
    {25921, u"Minolta AF 85mm F1.4 G (D)"},
    {25931, u"Minolta AF 200mm F2.8 G APO"},
    {25941, u"Minolta AF 3x-1x F1.7-2.8 Macro"},
    {25961, u"Minolta AF 28mm F2"},
    {25971, u"Minolta AF 35mm F2 [New]"},
    {25981, u"Minolta AF 100mm F2"},
    {26011, u"Minolta AF 200mm F2.8 G APO + Minolta AF 2x APO or Other Lens + 2x"},
    {26041, u"Minolta AF 80-200mm F4.5-5.6"},
    {26051, u"Minolta AF 35-80mm F4-5.6"},
    {26061, u"Minolta AF 100-300mm F4.5-5.6"},
    {26071, u"Minolta AF 35-80mm F4-5.6"},
    {26081, u"Minolta AF 300mm F2.8 HS-APO G"},
    {26091, u"Minolta AF 600mm F4 HS-APO G"},
    {26121, u"Minolta AF 200mm F2.8 HS-APO G"},
    {26131, u"Minolta AF 50mm F1.7 New"},
    {26151, u"Minolta AF 28-105mm F3.5-4.5 xi"},
    {26161, u"Minolta AF 35-200mm F4.5-5.6 xi"},
    {26181, u"Minolta AF 28-80mm F4-5.6 xi"},
    {26191, u"Minolta AF 80-200mm F4.5-5.6 xi"},
    {26201, u"Minolta AF 28-70mm F2.8 G"},
    {26211, u"Minolta AF 100-300mm F4.5-5.6 xi"},
    {26241, u"Minolta AF 35-80mm F4-5.6 Power Zoom"},
    {26281, u"Minolta AF 80-200mm F2.8 G"},
    {26291, u"Minolta AF 85mm F1.4 New"},
    {26311, u"Minolta/Sony AF 100-300mm F4.5-5.6 APO"},
    {26321, u"Minolta AF 24-50mm F4 New"},
    {26381, u"Minolta AF 50mm F2.8 Macro New"},
    {26391, u"Minolta AF 100mm F2.8 Macro"},
    {26411, u"Minolta/Sony AF 20mm F2.8 New"},
    {26421, u"Minolta AF 24mm F2.8 New"},
    {26441, u"Minolta AF 100-400mm F4.5-6.7 APO"},
    {26621, u"Minolta AF 50mm F1.4 New"},
    {26671, u"Minolta AF 35mm F2 New"},
    {26681, u"Minolta AF 28mm F2 New"},
    {26721, u"Minolta AF 24-105mm F3.5-4.5 (D)"},
    {45671, u"Tokina 70-210mm F4-5.6"},
    {45741, u"2x Teleconverter or Tamron or Tokina Lens"},
    {45751, u"1.4x Teleconverter"},
    {45851, u"Tamron SP AF 300mm F2.8 LD IF"},
    {45871, u"Tamron AF 70-210mm f/2.8 SP LD"},
    {65535, u"E-Mount, T-Mount, Other Lens or no lens"},
};

constexpr NumberName kSonyModels[] = {
    {2, u"DSC-R1"},           {256, u"DSLR-A100"}, {257, u"DSLR-A900"}, {258, u"DSLR-A700"},
    {259, u"DSLR-A200"},      {260, u"DSLR-A350"}, {261, u"DSLR-A300"}, {262, u"DSLR-A900 (APS-C mode)"},
    {263, u"DSLR-A380/A390"}, {264, u"DSLR-A330"}, {265, u"DSLR-A230"}, {266, u"DSLR-A290"},
    {269, u"DSLR-A850"},      {273, u"DSLR-A550"}, {274, u"DSLR-A500"}, {275, u"DSLR-A450"},
    {278, u"NEX-5"},          {279, u"NEX-3"},     {280, u"SLT-A33"},   {281, u"SLT-A55V"},
    {282, u"DSLR-A560"},      {283, u"DSLR-A580"}, {284, u"NEX-C3"},    {285, u"SLT-A35"},
    {286, u"SLT-A65V"},       {287, u"SLT-A77V"},  {288, u"NEX-5N"},    {289, u"NEX-7"},
    {290, u"NEX-VG20E"},      {291, u"SLT-A37"},   {292, u"SLT-A57"},   {293, u"NEX-F3"},
    {296, u"NEX-5R"},         {297, u"DSC-RX100"},
};

MakerNoteText FindName(std::span<const NumberName> table, std::uint32_t number)
{
    const auto found =
        std::find_if(table.begin(), table.end(), [number](const NumberName& entry) { return entry.number == number; });
    if (found == table.end())
        return std::nullopt;
    return std::u16string(found->name);
}

std::u16string Signed(std::int32_t value)
{
    return Printf(value > 0 ? u"+%d" : u"%d", value);
}

} // namespace

MakerNoteText SonyLensName(std::uint32_t lensType)
{
    return FindName(kSonyLenses, lensType);
}

MakerNoteText SonyModelName(std::int32_t model)
{
    if (model < 0)
        return std::nullopt;
    return FindName(kSonyModels, static_cast<std::uint32_t>(model));
}

MakerNoteText SonyHdrText(std::uint32_t value, HINSTANCE module)
{
    if (value == 0)
        return LoadMakerNoteText(module, 35436);
    if (value == 0x10001 || value == 0x20001 || value == 0x30001)
        return LoadMakerNoteText(module, 35343);
    const std::uint32_t high = value >> 16;
    const std::uint32_t low = value & 0xFFFF;
    if (high >= 1 && high <= 3 && low >= 0x10 && low <= 0x1A)
        return Printf(u"%.1f EV ", (low - 0x10) * 0.5 + 1.0);
    return std::nullopt;
}

MakerNoteText SonySceneModeText(std::uint32_t value, HINSTANCE module)
{
    return Lookup(module, value, {{0, 35474},  {1, 35448},  {2, 35538},  {3, 35431},  {4, 35540},  {5, 35473},
                                  {6, 35416},  {7, 35539},  {8, 35420},  {9, 37856},  {16, 35343}, {17, 37857},
                                  {18, 37858}, {19, 37859}, {20, 37860}, {21, 37861}, {22, 37862}, {23, 37863},
                                  {24, 38215}, {25, 38035}, {26, 37880}, {27, 38030}, {28, 37886}});
}

MakerNoteText SonyColorModeText(std::uint32_t value, HINSTANCE module)
{
    return Lookup(module, value,
                  {{0, 35474},
                   {1, 37865},
                   {2, 35448},
                   {3, 35416},
                   {4, 35540},
                   {5, 37857},
                   {6, 35351},
                   {7, 37866},
                   {12, 37867},
                   {100, 37867},
                   {101, 37868},
                   {102, 37869},
                   {103, 37870},
                   {104, 37871},
                   {105, 37872}});
}

MakerNoteText SonyExposureModeText(std::uint32_t value, HINSTANCE module)
{
    return Lookup(module, value, {{0, 35343},  {1, 35448},  {2, 37874},  {4, 37875},  {5, 35416},  {6, 35451},
                                  {7, 37876},  {8, 35462},  {9, 35431},  {10, 37877}, {11, 37878}, {12, 37879},
                                  {13, 37880}, {14, 37881}, {15, 35422}, {18, 37882}, {20, 37883}, {29, 37820},
                                  {33, 37884}, {34, 35444}, {35, 37885}, {36, 37860}, {37, 37886}, {38, 37887}});
}

MakerNoteText SonyNoteLabel(const ExifMetadataItem& item, HINSTANCE module)
{
    for (const TagLabel& entry : kSonyLabels) {
        if (entry.tag == item.tag)
            return LoadMakerNoteText(module, entry.label);
    }
    return std::nullopt;
}

MakerNoteText SonyNoteValue(const ExifMetadataItem& item, HINSTANCE module, std::int32_t byteOrder)
{
    const ItemValue value(item, byteOrder);
    const std::uint32_t v = value.U32(0);
    const std::uint16_t v16 = value.U16(0);
    switch (item.tag) {
    case 0x0102:
        if (item.count == 0)
            return std::nullopt;
        return Lookup(module, v,
                      {{0, 35529},
                       {1, 35530},
                       {2, 35382},
                       {3, 35474},
                       {4, 35376},
                       {5, 35531},
                       {6, 37847},
                       {7, 37848},
                       {8, 37849}});
    case 0x0104: {
        if (item.type != EXIF_SRATIONAL || item.count != 1)
            return std::nullopt;
        const auto numerator = static_cast<std::int32_t>(value.Numerator(0));
        const auto denominator = static_cast<std::int32_t>(value.Denominator(0));
        if (numerator == -1)
            return std::u16string(u"0.0 EV");
        return Printf(u"%.2f EV", denominator != 0 ? static_cast<double>(numerator) / denominator : 0.0);
    }
    case 0x0105:
        return Lookup(module, v,
                      {{0, 37851},
                       {72, 0, u"Minolta AF 2x APO (D)"},
                       {80, 0, u"Minolta AF 2x APO II"},
                       {96, 0, u"Minolta AF 2x APO"},
                       {136, 0, u"Minolta AF 1.4x APO (D) "},
                       {144, 0, u"Minolta AF 1.4x APO II"},
                       {160, 0, u"Minolta AF 1.4x APO"}});
    case 0x0112:
    case 0x2004:
    case 0x2005:
    case 0x2006:
    case 0x2007: return Signed(static_cast<std::int32_t>(v));
    case 0x0115:
        return Lookup(module, v,
                      {{0, 35343},
                       {1, 35516},
                       {16, 35370},
                       {32, 35361},
                       {48, 35460},
                       {64, 35483},
                       {80, 35385},
                       {96, 35393},
                       {112, 35369}});
    case 0x2008:
        return Lookup(
            module, v,
            {{0, 35436}, {0xFFFF0000, 35436}, {1, 35437}, {0x10001, 35437}, {0xFFFF0001, 35437}, {0xFFFFFFFF, 37864}});
    case 0x2009: return Lookup(module, v16, {{0, 35436}, {1, 35419}, {2, 35434}, {3, 35400}, {256, 35343}});
    case 0x200A: return SonyHdrText(v, module);
    case 0x200B: return Lookup(module, v, {{0, 35436}, {1, 35437}});
    case 0x2011:
    case 0x2012:
    case 0x2013: return Lookup(module, v, {{0, 35436}, {2, 35343}});
    case 0xB001: return SonyModelName(static_cast<std::int16_t>(v16));
    case 0xB020:
        return AnsiText(value.IsInline() ? value.Bytes().first(std::min<std::size_t>(item.count, 4)) : value.Bytes());
    case 0xB021:
        if (v == 0)
            return LoadMakerNoteText(module, 35343);
        return Printf(u"%d", static_cast<std::int32_t>(v));
    case 0xB022: return Printf(u"%d", static_cast<std::int32_t>(v));
    case 0xB023: return SonySceneModeText(v, module);
    case 0xB024: return Lookup(module, v, {{0, 37907}, {1, 37908}, {2, 37909}});
    case 0xB025:
        return Lookup(module, v,
                      {{0, 35436},
                       {1, 35474},
                       {2, 37912},
                       {3, 35343},
                       {8, 37913},
                       {9, 37914},
                       {10, 37915},
                       {11, 37916},
                       {12, 37917},
                       {16, 37918},
                       {17, 37919},
                       {18, 37920},
                       {19, 37921},
                       {20, 37922}});
    case 0xB026: return Lookup(module, v, {{0, 35436}, {1, 35437}});
    case 0xB027:
        if (item.count == 0)
            return std::nullopt;
        return SonyLensName(v);
    case 0xB029: return SonyColorModeText(v, module);
    case 0xB040: return Lookup(module, v16, {{0, 35436}, {1, 35437}, {2, 37873}});
    case 0xB041: return SonyExposureModeText(v16, module);
    case 0xB042: return Lookup(module, v16, {{1, 37888}, {2, 37889}, {4, 37890}});
    case 0xB043:
        return Lookup(
            module, v16,
            {{0, 37891}, {1, 37892}, {2, 37893}, {3, 37894}, {4, 37895}, {6, 37896}, {14, 35424}, {15, 37898}});
    case 0xB044: return Lookup(module, v16, {{0, 35436}, {1, 35343}});
    case 0xB047: return Lookup(module, v16, {{0, 35434}, {1, 35382}});
    case 0xB048: {
        const std::int32_t step = static_cast<std::int16_t>(v16);
        if (step >= 1 && step <= 3)
            return Printf(u"+%d/3", step);
        if (step >= -3 && step <= -1)
            return Printf(u"%d/3", step);
        return Lookup(module, step, {{0, 35434}, {0x7FFF, 35400}, {-0x8000, 35419}});
    }
    case 0xB049: return Lookup(module, v16, {{0, 35434}, {2, 37929}, {5, 37930}, {6, 37931}});
    case 0xB04B: return Lookup(module, v16, {{0, 35436}, {1, 35437}, {2, 35437}});
    case 0xB04E: return Lookup(module, v16, {{0, 35436}, {1, 35437}});
    case 0xB04F: return Lookup(module, v16, {{0, 35436}, {1, 35474}, {2, 37911}});
    case 0xB052: return Lookup(module, v16, {{0, 35436}, {1, 35437}, {2, 37928}});
    case 0xB054:
        return Lookup(module, v16,
                      {{0, 35343},
                       {4, 35422},
                       {5, 35370},
                       {6, 35361},
                       {7, 37899},
                       {8, 37900},
                       {9, 37901},
                       {14, 38113},
                       {15, 35385},
                       {17, 37902},
                       {18, 37903}});
    default: return std::nullopt;
    }
}
