// The EXIF tag catalogue: display-name resource, group and flags of every field the program
// knows, and the fields of the summary.

#include "metadata/ExifMetadata.h"
#include "metadata/MetadataText.h"

#include <algorithm>
#include <array>

namespace {

struct ExifTagRow {
    std::uint16_t tag;
    std::uint16_t nameId;
    std::uint16_t group;
    std::uint16_t flags;
};

// In the program's order (not sorted by tag).
constexpr ExifTagRow kExifTags[] = {
    {0x0001, 35001, 0, 0},  {0x0005, 35002, 0, 0},  {0x0008, 35003, 0, 0},  {0x000B, 35004, 0, 0},
    {0x010E, 35005, 2, 2},  {0x010F, 35006, 1, 2},  {0x0110, 35007, 1, 2},  {0x0112, 35008, 1, 0},
    {0x011A, 35009, 1, 0},  {0x011B, 35010, 1, 0},  {0x0128, 35011, 1, 0},  {0x0131, 35012, 1, 0},
    {0x0132, 35013, 1, 2},  {0x013B, 35014, 2, 2},  {0x013E, 35015, 2, 0},  {0x013F, 35016, 1, 0},
    {0x0211, 35017, 1, 0},  {0x0213, 35018, 1, 0},  {0x0214, 35019, 1, 0},  {0x8298, 35020, 2, 2},
    {0x829A, 35021, 2, 0},  {0x829D, 35022, 2, 0},  {0x8822, 35023, 2, 0},  {0x8824, 35024, 2, 0},
    {0x8827, 35025, 2, 0},  {0x8828, 35026, 2, 0},  {0x8830, 37828, 2, 0},  {0x8831, 37829, 2, 0},
    {0x8832, 37830, 2, 0},  {0x8833, 37831, 2, 0},  {0x8834, 37832, 2, 0},  {0x8835, 37833, 2, 0},
    {0x9000, 35027, 12, 0}, {0x9003, 35028, 2, 2},  {0x9004, 35029, 2, 2},  {0x9101, 35030, 2, 0},
    {0x9102, 35031, 2, 0},  {0x9201, 35032, 2, 0},  {0x9202, 35033, 2, 0},  {0x9203, 35034, 2, 0},
    {0x9204, 35035, 2, 0},  {0x9205, 35036, 2, 0},  {0x9206, 35037, 2, 0},  {0x9207, 35038, 2, 0},
    {0x9208, 35039, 2, 0},  {0x9209, 35040, 2, 0},  {0x920A, 35041, 2, 0},  {0x927C, 35042, 12, 0},
    {0x9286, 35043, 2, 2},  {0x9290, 35044, 2, 2},  {0x9291, 35045, 2, 2},  {0x9292, 35046, 2, 2},
    {0xA000, 35047, 12, 0}, {0xA001, 35048, 2, 0},  {0xA002, 35049, 2, 4},  {0xA003, 35050, 2, 4},
    {0xA004, 35051, 2, 0},  {0xA005, 35052, 2, 0},  {0xA20B, 35053, 2, 0},  {0xA20C, 35054, 2, 0},
    {0xA20E, 35055, 2, 0},  {0xA20F, 35056, 2, 0},  {0xA210, 35057, 2, 0},  {0xA214, 35058, 2, 0},
    {0xA215, 35059, 2, 0},  {0xA217, 35060, 2, 0},  {0xA300, 35061, 12, 0}, {0xA301, 35062, 2, 0},
    {0xA302, 35063, 2, 0},  {0xB000, 35064, 12, 0}, {0xB001, 35065, 3, 0},  {0xB002, 35066, 3, 0},
    {0xB003, 35067, 3, 0},  {0xB004, 35068, 3, 0},  {0xB005, 35069, 3, 0},  {0xB006, 35070, 3, 0},
    {0xB007, 35071, 3, 0},  {0xB008, 35072, 3, 0},  {0xB009, 35073, 3, 0},  {0xB00A, 35074, 3, 0},
    {0xB00B, 35075, 3, 0},  {0xB00C, 35076, 3, 0},  {0xB00D, 35077, 3, 0},  {0xB00E, 35078, 3, 0},
    {0xB00F, 35079, 3, 0},  {0xB010, 35080, 3, 0},  {0xB011, 35081, 3, 0},  {0xB012, 35082, 3, 0},
    {0xB013, 35083, 3, 0},  {0xB014, 35084, 3, 0},  {0xB015, 35085, 3, 0},  {0xB016, 35086, 3, 0},
    {0xB017, 35087, 3, 0},  {0xB018, 35088, 3, 0},  {0xB019, 35089, 3, 0},  {0xB01A, 35090, 3, 0},
    {0x9214, 35124, 2, 0},  {0xA401, 35128, 2, 0},  {0xA402, 35115, 2, 0},  {0xA403, 35116, 2, 0},
    {0xA404, 35117, 2, 0},  {0xA405, 35118, 2, 0},  {0xA406, 35125, 2, 0},  {0xA407, 35119, 2, 0},
    {0xA408, 35120, 2, 0},  {0xA409, 35121, 2, 0},  {0xA40A, 35126, 2, 0},  {0xA40B, 35127, 2, 0},
    {0xA40C, 35122, 2, 0},  {0xA420, 35123, 2, 0},  {0xA430, 37822, 1, 0},  {0xA431, 37823, 1, 0},
    {0xA432, 37824, 1, 0},  {0xA433, 37825, 1, 0},  {0xA434, 37826, 1, 0},  {0xA435, 37827, 1, 0},
};
static_assert(std::size(kExifTags) == 116);

constexpr std::uint16_t kSummaryTags[] = {
    0x0001, 0x0005, 0x0008, 0x000B, 0x010E, 0x010F, 0x0110, 0x0112, 0x011A, 0x011B, 0x0131, 0x0132, 0x013B,
    0x8298, 0x829A, 0x8822, 0x829D, 0x8827, 0x9003, 0x9004, 0x9201, 0x9202, 0x9203, 0x9206, 0x9207, 0x9208,
    0x9209, 0x920A, 0x9286, 0xA002, 0xA003, 0xA215, 0xA20E, 0xA20F, 0xA217, 0x9101, 0xA001, 0x0213, 0xA210,
    0x9204, 0x9205, 0xB001, 0xB002, 0xB003, 0xB004, 0xB006, 0xB007, 0xB00C, 0xB00D};
static_assert(std::size(kSummaryTags) == 49);

const ExifTagRow* FindRow(std::uint32_t tag)
{
    const auto* row = std::find_if(std::begin(kExifTags), std::end(kExifTags),
                                   [tag](const ExifTagRow& candidate) { return candidate.tag == tag; });
    return row == std::end(kExifTags) ? nullptr : row;
}

} // namespace

int GetExifTagNameId(std::uint32_t tag)
{
    const ExifTagRow* row = FindRow(tag);
    return row != nullptr ? row->nameId : 0;
}

void LoadExifTagName(HINSTANCE module, std::uint32_t tag, char16_t* buffer, int room)
{
    if (buffer == nullptr || room <= 0)
        return;
    const ExifTagRow* row = FindRow(tag);
    if (row != nullptr)
        orquil::metadata::LoadResourceText(module, row->nameId, buffer, room);
    else if (orquil::metadata::FormatBounded(buffer, static_cast<std::size_t>(room), u"%04X", tag) < 0)
        buffer[0] = 0;
}

int GetExifTagGroup(std::uint32_t tag, int* group)
{
    const ExifTagRow* row = FindRow(tag);
    if (row == nullptr)
        return 0;
    if (group != nullptr)
        *group = row->group;
    return 1;
}

int GetExifTagGroupOrNone(std::uint32_t tag)
{
    const ExifTagRow* row = FindRow(tag);
    return row != nullptr ? row->group : -1;
}

int GetExifTagFlags(std::uint32_t tag)
{
    const ExifTagRow* row = FindRow(tag);
    return row != nullptr ? row->flags : 0;
}

int GetExifGroupName(HINSTANCE module, int group, char16_t* buffer, int room)
{
    UINT id = 0;
    if (group >= 0 && group <= 6)
        id = 35303 + static_cast<UINT>(group);
    else if (group == 12)
        id = 35310;
    if (id == 0 || buffer == nullptr || room <= 0)
        return 0;
    orquil::metadata::LoadResourceText(module, id, buffer, room);
    return 1;
}

int IsSummaryExifTag(std::uint32_t tag)
{
    return std::find(std::begin(kSummaryTags), std::end(kSummaryTags), tag) != std::end(kSummaryTags) ? 1 : 0;
}
