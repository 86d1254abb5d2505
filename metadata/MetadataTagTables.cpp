/*
 * Keeps the fixed rows that tie field slots to native tags, names and groups, and uses them in two
 * ways. For lookups, the constructor gathers the native tags of each kind into an index,
 * SortTagIndexes orders it and FindTagRow searches it, in that order. For set-up,
 * InitMetadataFields creates groups and fields in the handler's arrays from the same rows. Maker
 * note fields have no stored rows: a slot is the group's first slot plus the position in its name
 * list, both when the fields are made and when FindMakerNoteSlot looks one up by display name.
 */
#include "metadata/MetadataTagTables.h"

#include "platform/lang/LanguageBundle.h"

#include <algorithm>
#include <iterator>

namespace {

// Slot and native tag come first in a row, the name ID fifth and the group sixth. Slots ascend
// here but native tags do not throughout: slot 119 has 41730 and slot 120 has 37396, so a search
// by native tag needs the sorted index.
constexpr TagTableRow kExifRows[] = {
    {50, 1, 0, 1, 35001, 8, 0},
    {51, 5, 0, 1, 35002, 8, 0},
    {52, 8, 0, 1, 35003, 8, 0},
    {53, 11, 1, 0, 35004, 8, 0},
    {54, 270, 1, 0, 35005, 8, 2},
    {55, 271, 1, 0, 35006, 7, 2},
    {56, 272, 1, 0, 35007, 7, 2},
    {57, 274, 0, 1, 35008, 8, 0},
    {58, 282, 0, 1, 35009, 12, 0},
    {59, 283, 0, 1, 35010, 12, 0},
    {60, 296, 0, 1, 35011, 12, 0},
    {61, 305, 0, 1, 35012, 8, 0},
    {62, 306, 1, 1, 35013, 8, 2},
    {63, 315, 1, 0, 35014, 8, 2},
    {64, 318, 0, 1, 35015, 12, 0},
    {65, 319, 0, 1, 35016, 12, 0},
    {66, 529, 0, 1, 35017, 12, 0},
    {67, 531, 0, 1, 35018, 12, 0},
    {68, 532, 0, 1, 35019, 12, 0},
    {69, 33432, 1, 0, 35020, 8, 2},
    {70, 33434, 0, 1, 35021, 7, 0},
    {71, 33437, 0, 1, 35022, 7, 0},
    {72, 34850, 0, 1, 35023, 7, 0},
    {73, 34852, 0, 1, 35024, 12, 0},
    {74, 34855, 0, 1, 35025, 7, 0},
    {75, 34856, 0, 1, 35026, 12, 0},
    {76, 34864, 0, 1, 37828, 7, 0},
    {77, 34865, 0, 1, 37829, 7, 0},
    {78, 34866, 0, 1, 37830, 7, 0},
    {79, 34867, 0, 1, 37831, 7, 0},
    {80, 34868, 0, 1, 37832, 7, 0},
    {81, 34869, 0, 1, 37833, 7, 0},
    {82, 36864, 0, 1, 35027, 12, 0},
    {83, 36867, 1, 0, 35028, 8, 2},
    {84, 36868, 1, 0, 35029, 8, 2},
    {85, 37121, 0, 1, 35030, 12, 0},
    {86, 37122, 0, 1, 35031, 12, 0},
    {87, 37377, 0, 1, 35032, 12, 0},
    {88, 37378, 0, 1, 35033, 12, 0},
    {89, 37379, 0, 1, 35034, 12, 0},
    {90, 37380, 0, 1, 35035, 7, 0},
    {91, 37381, 0, 1, 35036, 12, 0},
    {92, 37382, 0, 1, 35037, 7, 0},
    {93, 37383, 0, 1, 35038, 7, 0},
    {94, 37384, 0, 1, 35039, 12, 0},
    {95, 37385, 0, 1, 35040, 7, 0},
    {96, 37386, 0, 1, 35041, 7, 0},
    {97, 37500, 0, 1, 35042, 12, 0},
    {98, 37500, 0, 1, 35042, 12, 0},
    {99, 37510, 1, 0, 35043, 8, 2},
    {100, 37520, 0, 1, 35044, 12, 2},
    {101, 37521, 0, 1, 35045, 12, 2},
    {102, 37522, 0, 1, 35046, 12, 2},
    {103, 40960, 0, 1, 35047, 12, 0},
    {104, 40961, 0, 1, 35048, 12, 0},
    {105, 40962, 1, 1, 35049, 12, 4},
    {106, 40963, 1, 1, 35050, 12, 4},
    {107, 40964, 0, 1, 35051, 12, 0},
    {108, 40965, 0, 1, 35052, 12, 0},
    {109, 41483, 0, 1, 35053, 12, 0},
    {110, 41484, 0, 1, 35054, 12, 0},
    {111, 41486, 0, 1, 35055, 12, 0},
    {112, 41487, 0, 1, 35056, 12, 0},
    {113, 41488, 0, 1, 35057, 12, 0},
    {114, 41492, 0, 1, 35058, 12, 0},
    {115, 41493, 0, 1, 35059, 12, 0},
    {116, 41495, 0, 1, 35060, 12, 0},
    {117, 41728, 0, 1, 35061, 12, 0},
    {118, 41729, 0, 1, 35062, 12, 0},
    {119, 41730, 0, 1, 35063, 12, 0},
    {120, 37396, 0, 1, 35124, 12, 0},
    {121, 41985, 0, 1, 35128, 12, 0},
    {122, 41986, 0, 1, 35115, 12, 0},
    {123, 41987, 0, 1, 35116, 7, 0},
    {124, 41988, 0, 1, 35117, 12, 0},
    {125, 41989, 0, 1, 35118, 7, 0},
    {126, 41990, 0, 1, 35125, 7, 0},
    {127, 41991, 0, 1, 35119, 12, 0},
    {128, 41992, 0, 1, 35120, 7, 0},
    {129, 41993, 0, 1, 35121, 7, 0},
    {130, 41994, 0, 1, 35126, 7, 0},
    {131, 41995, 0, 1, 35127, 12, 0},
    {132, 41996, 0, 1, 35122, 7, 0},
    {133, 42016, 0, 1, 35123, 12, 0},
    {134, 42032, 0, 1, 37822, 7, 0},
    {135, 42033, 0, 1, 37823, 7, 0},
    {136, 42034, 0, 1, 37824, 7, 0},
    {137, 42035, 0, 1, 37825, 7, 0},
    {138, 42036, 0, 1, 37826, 7, 0},
    {139, 42037, 0, 1, 37827, 7, 0},
    {140, 45056, 0, 1, 35064, 12, 0},
    {141, 45057, 0, 1, 35065, 9, 0},
    {142, 45058, 0, 1, 35066, 9, 0},
    {143, 45059, 0, 1, 35067, 9, 0},
    {144, 45060, 0, 1, 35068, 9, 0},
    {145, 45061, 0, 1, 35069, 9, 0},
    {146, 45062, 0, 1, 35070, 9, 0},
    {147, 45063, 0, 1, 35071, 9, 0},
    {148, 45064, 0, 1, 35072, 9, 0},
    {149, 45065, 0, 1, 35073, 9, 0},
    {150, 45066, 0, 1, 35074, 9, 0},
    {151, 45067, 0, 1, 35075, 9, 0},
    {152, 45068, 0, 1, 35076, 9, 0},
    {153, 45069, 0, 1, 35077, 9, 0},
    {154, 45070, 0, 1, 35078, 9, 0},
    {155, 45071, 0, 1, 35079, 9, 0},
    {156, 45072, 0, 1, 35080, 9, 0},
    {157, 45073, 0, 1, 35081, 9, 0},
    {158, 45074, 0, 1, 35082, 9, 0},
    {159, 45075, 0, 1, 35083, 9, 0},
    {160, 45076, 0, 1, 35084, 9, 0},
    {161, 45077, 0, 1, 35085, 9, 0},
    {162, 45078, 0, 1, 35086, 9, 0},
    {163, 45079, 0, 1, 35087, 9, 0},
    {164, 45080, 0, 1, 35088, 9, 0},
    {165, 45081, 0, 1, 35089, 9, 0},
    {166, 45082, 0, 1, 35090, 9, 0},
    {167, 45083, 0, 1, 35497, 9, 0},
    {168, 45084, 0, 1, 35498, 9, 0},
    {169, 45085, 0, 1, 35499, 9, 0},
    {170, 45086, 0, 1, 35500, 9, 0},
    {171, 45087, 0, 1, 37842, 9, 0},
};
// Slots 50 to 171 have one row each: 171 - 50 + 1 = 122. The check catches a row dropped or added,
// though not a wrong slot number.
static_assert(std::size(kExifRows) == 122);
// Rows 489 and 491 have native tag 0, which keeps them out of the index; they get a field but
// cannot be found by tag.
constexpr TagTableRow kIptcRows[] = {
    {482, 327682, 0, 0, 17164, 25, 0},
    {483, 458754, 0, 0, 17165, 29, 0},
    {484, 655362, 0, 0, 17166, 29, 0},
    {485, 983042, 0, 0, 17167, 25, 0},
    {486, 1310722, 0, 0, 17168, 25, 0},
    {487, 1441794, 0, 0, 17169, 29, 0},
    {488, 1638402, 0, 0, 17170, 25, 0},
    {489, 0, 0, 0, 17171, 29, 0},
    {490, 2621442, 0, 0, 17172, 29, 0},
    {491, 0, 0, 0, 17173, 28, 0},
    {492, 4259842, 0, 0, 17174, 29, 0},
    {493, 4915202, 0, 0, 17175, 29, 0},
    {494, 5242882, 0, 0, 17176, 26, 0},
    {495, 5570562, 0, 0, 17177, 26, 0},
    {496, 5898242, 0, 0, 17178, 28, 0},
    {497, 6029314, 0, 0, 17179, 28, 0},
    {498, 6225922, 0, 0, 17180, 28, 0},
    {499, 6553602, 0, 0, 17181, 28, 0},
    {500, 6619138, 0, 0, 17182, 28, 0},
    {501, 6750210, 0, 0, 17183, 29, 0},
    {502, 6881282, 0, 0, 17184, 25, 0},
    {503, 7208962, 0, 0, 17185, 29, 0},
    {504, 7536642, 0, 0, 17186, 29, 0},
    {505, 7602178, 0, 0, 17187, 27, 0},
    {506, 7864322, 0, 0, 17188, 25, 0},
    {507, 7995394, 0, 0, 17190, 25, 0},
    {508, 262146, 0, 0, 17306, 28, 0},
    {509, 786434, 0, 0, 17316, 25, 0},
    {510, 65635, 0, 0, 17315, 28, 0},
    {511, 131171, 0, 0, 17305, 27, 0},
    {512, 196707, 0, 0, 17307, 26, 0},
    {513, 262243, 0, 0, 17308, 26, 0},
    {514, 327779, 0, 0, 17309, 26, 0},
    {515, 393315, 0, 0, 17310, 26, 0},
    {516, 458851, 0, 0, 17311, 26, 0},
    {517, 524387, 0, 0, 17312, 26, 0},
    {518, 589923, 0, 0, 17313, 26, 0},
    {519, 655459, 0, 0, 17314, 26, 0},
};
// Slots 482 to 519, again one row each: 519 - 482 + 1 = 38.
static_assert(std::size(kIptcRows) == 38);
// In the name lists from here on, position decides the slot: the third ID of this list belongs to
// slot 196 + 2 = 198. An ID inserted in the middle moves the later ones to other slots, and a 24th
// ID here would reach slot 219, where the next list begins.
constexpr std::int32_t kMakerNames13[] = {35421, 35458, 35388, 35365, 35395, 35404, 35375, 35366, 35457, 35461, 35408, 35427, 35339, 35378, 35490, 35386, 35405, 35383, 35402, 35442, 35357, 35710, 37845}; // slots 196 to 218
// The same name ID may occur in several lists; 35388 is slot 198 in the list above and slot 219 +
// 3 = 222 in this one.
constexpr std::int32_t kMakerNames14[] = {35454, 35453, 35397, 35388, 35387, 35435, 35490, 35372, 35461, 35366, 35457, 35358}; // slots 219 to 230
constexpr std::int32_t kMakerNames15[] = {35471, 35415, 35420, 35373, 35470, 35446}; // slots 231 to 236
constexpr std::int32_t kMakerNames16[] = {35453, 35363, 35401, 35358, 35490, 35394, 35372, 35384, 35410, 35403, 35395, 35390, 35409, 35336, 35425, 35338, 35561, 35386, 35562, 35366, 35563, 35564, 35457, 37821, 35711, 35710}; // slots 237 to 262
constexpr std::int32_t kMakerNames17[] = {35453, 35461, 35490, 35362, 35481, 35388, 35391, 35420, 35395, 35466, 35447, 35354, 35352, 35396, 35346}; // slots 263 to 277
constexpr std::int32_t kMakerNames18[] = {35378, 35388, 35490, 35404, 35453, 35524, 35427, 35501, 35032, 35033, 35421, 35372, 35035, 35354, 35502, 35503, 35041, 35504, 35505, 35506, 35507, 35036, 35508, 35509, 35510, 35511, 35512, 35457, 35366, 35461, 35513, 35386, 35408, 35007, 35514, 35515, 35363, 35516, 35517, 35518, 35034, 35519, 35520, 35521, 35395, 35522, 35523}; // slots 278 to 324
constexpr std::int32_t kMakerNames19[] = {35506, 35507, 35453, 35388, 35395, 35339, 35021, 35022, 35408, 35035, 35427, 35116, 35565, 35041, 35457, 35366, 35461, 35710, 37846}; // slots 325 to 343
constexpr std::int32_t kMakerNames20[] = {35453, 35386, 37850, 37972, 35490, 35524, 37947, 35339, 35427, 35410, 37910, 37958, 37961, 37997, 35388, 37982, 37985, 37959, 37941, 37981, 37964, 37968, 37996, 35366, 35457, 35461, 37852, 37906, 37923, 37924, 37932, 37933, 37934, 37935, 37936, 37854, 37998, 37999, 38000, 37904, 37905, 37846, 35363, 35420, 35378, 35395, 37853, 37984, 37855, 37925, 37926, 37927}; // slots 344 to 395
constexpr std::int32_t kMakerNames21[] = {35453, 35383, 35490, 35395, 37947, 37905, 35421, 38003, 35289, 35386, 38004, 38051, 38052, 35563, 35458, 37964, 38093, 35363, 38098, 38100, 38085, 35457, 35461, 38073, 38074, 38075, 38072, 37846, 38101, 38071, 38042, 38067, 38068, 38069, 37904, 38064, 38065, 38066, 35505}; // slots 396 to 434
constexpr std::int32_t kMakerNames22[] = {38229, 38230, 38247, 38248, 38249, 38237, 38238, 38231, 38239, 35711, 38240, 38241, 35710, 38242, 38243, 35408, 38244, 38245, 38246}; // slots 435 to 453
// Ends at slot 454 + 26 - 1 = 479, just below the two maker-independent slots 480 and 481.
constexpr std::int32_t kMakerNames23[] = {35571, 35606, 35574, 35573, 35576, 35577, 35578, 35585, 35586, 35587, 35588, 35589, 35590, 35591, 35592, 35593, 35594, 35595, 35596, 35597, 35598, 35599, 35600, 35601, 35602, 35603}; // slots 454 to 479

// One group of maker note fields: name i of the list has the slot firstSlot + i.
struct MakerNoteGroup {
    std::int32_t group;
    std::uint32_t nameId;
    std::int32_t firstSlot;
    const std::int32_t* names;
    std::size_t count;
};

// Takes the list by reference to an array so that its length N is deduced; the count then follows
// the list when a name is added.
template <std::size_t N>
constexpr MakerNoteGroup MakeGroup(std::int32_t group, std::uint32_t nameId, std::int32_t firstSlot,
                                   const std::int32_t (&names)[N])
{
    return {group, nameId, firstSlot, names, N};
}

// InitMetadataFields goes through the groups in this order, so it also fixes the display order of
// their fields.
constexpr MakerNoteGroup kMakerNoteGroups[] = {
    MakeGroup(13, 17191, 196, kMakerNames13), MakeGroup(14, 17200, 219, kMakerNames14),
    MakeGroup(15, 17202, 231, kMakerNames15), MakeGroup(16, 17203, 237, kMakerNames16),
    MakeGroup(17, 17201, 263, kMakerNames17), MakeGroup(18, 17224, 278, kMakerNames18),
    MakeGroup(19, 17225, 325, kMakerNames19), MakeGroup(20, 17319, 344, kMakerNames20),
    MakeGroup(21, 17320, 396, kMakerNames21), MakeGroup(22, 17321, 435, kMakerNames22),
    MakeGroup(23, 17226, 454, kMakerNames23),
};

// Computes 24 rows from running numbers: slots 172 to 177 with native tags from 0xF000, then 178
// to 195 with tags from 0xF100. For i = 2 the second loop gives slot 180, native tag 0xF102 and
// name ID 35099.
std::vector<TagTableRow> MediaRows()
{
    std::vector<TagTableRow> rows;
    for (int i = 0; i < 6; ++i)
        rows.push_back({172 + i, 0xF000 + i, 0, 1, 35091 + i, 5, 0});
    for (int i = 0; i < 18; ++i)
        rows.push_back({178 + i, 0xF100 + i, 0, 1, 35097 + i, 5, 0});
    return rows;
}

// The program's own XMP items; used for lookups only, the handler makes these fields itself.
constexpr TagTableRow kProgramRows[] = {
    {17, 4, 0, 1, 17077, 0, 0},  {18, 3, 0, 1, 17074, 0, 0},  {19, 2, 0, 1, 17075, 0, 0},
    {20, 7, 0, 1, 17076, 0, 0},  {21, 5, 0, 1, 17078, 0, 0},  {22, 8, 0, 1, 17079, 0, 0},
    {23, 9, 0, 1, 17217, 0, 0},  {24, 6, 0, 1, 17212, 0, 0},  {25, 1, 0, 1, 17299, 0, 0},
    {27, 10, 0, 1, 17127, 0, 0}, {30, 11, 0, 1, 17215, 0, 0}, {31, 14, 0, 1, 17317, 0, 0},
};

// The native tags listed here get fields for file properties only, so a filter for search leaves
// them out; the rest get both uses, 2 | 4 = 6.
std::uint32_t ExifUseFlags(std::int32_t nativeTag)
{
    switch (nativeTag) {
    case 37121:
    case 41989:
    case 45086:
    // Two rows share this tag, slots 97 and 98, so the case covers both.
    case 37500:
        return kFieldUseFileProperties;
    default:
        return kFieldUseFileProperties | kFieldUseSearch;
    }
}

} // namespace

// The vectors are filled on the first call and not changed later, so the row pointers FindTagRow
// takes from them stay valid. An unknown kind gives an empty vector instead of an error.
const std::vector<TagTableRow>& MetadataTagTables::Rows(int kind)
{
    static const std::vector<TagTableRow> exif(std::begin(kExifRows), std::end(kExifRows));
    static const std::vector<TagTableRow> media = MediaRows();
    static const std::vector<TagTableRow> iptc(std::begin(kIptcRows), std::end(kIptcRows));
    static const std::vector<TagTableRow> program(std::begin(kProgramRows), std::end(kProgramRows));
    static const std::vector<TagTableRow> none;
    switch (kind) {
    case kTagKindExif:
        return exif;
    case kTagKindMedia:
        return media;
    case kTagKindIptc:
        return iptc;
    case kTagKindProgram:
        return program;
    default:
        return none;
    }
}

// Records the row number beside the native tag for each kind, still in row order.
MetadataTagTables::MetadataTagTables()
{
    for (int kind = 0; kind < 4; ++kind) {
        const auto& rows = Rows(kind);
        // Tag 0 marks a row without a native tag; indexing it would let a search for 0 find such a
        // row.
        for (std::size_t i = 0; i < rows.size(); ++i)
            if (rows[i].nativeTag != 0)
                m_indexes[kind].push_back({static_cast<std::int32_t>(i), static_cast<std::uint32_t>(rows[i].nativeTag)});
    }
}

// Must run after construction and before FindTagRow or FindSlotForTag, whose binary search needs
// ascending tags; running it again changes nothing.
void MetadataTagTables::SortTagIndexes()
{
    // Stable, so of the two MakerNote rows the later one (slot 98, the stored block) is found.
    for (auto& index : m_indexes)
        std::stable_sort(index.begin(), index.end(),
                         [](const TagIndexEntry& a, const TagIndexEntry& b) { return a.tag < b.tag; });
}

// Gives the last row with the tag, or null for an unknown tag or a kind outside 0 to 3.
const TagTableRow* MetadataTagTables::FindTagRow(int kind, std::uint32_t tag) const
{
    if (kind < 0 || kind > 3)
        return nullptr;
    const auto& index = m_indexes[kind];
    // Points one past the last entry with the tag. For 37500 the entries of rows 47 and 48 are
    // equal, so the one before this position is row 48, which is slot 98.
    auto it = std::upper_bound(index.begin(), index.end(), tag,
                               [](std::uint32_t value, const TagIndexEntry& e) { return value < e.tag; });
    // The first test also covers an empty index and must precede std::prev, which may not step
    // before the beginning.
    if (it == index.begin() || std::prev(it)->tag != tag)
        return nullptr;
    return &Rows(kind)[static_cast<std::size_t>(std::prev(it)->row)];
}

int MetadataTagTables::FindSlotForTag(int kind, std::uint32_t tag, std::int32_t& slot) const
{
    // Set before the search, so a return of 0 comes with slot -1.
    slot = -1;
    const TagTableRow* row = FindTagRow(kind, tag);
    if (!row)
        return 0;
    slot = row->slot;
    return 1;
}

// Compares with the display names as loaded from the language resources, so name must be in the
// language those are loaded in. Unlike FindSlotForTag, it leaves slot untouched when it returns 0.
int MetadataTagTables::FindMakerNoteSlot(int group, std::u16string_view name, std::int32_t& slot) const
{
    for (const auto& makerGroup : kMakerNoteGroups) {
        // Group numbers outside 13 to 23 match no entry and end in 0.
        if (makerGroup.group != group)
            continue;
        for (std::size_t i = 0; i < makerGroup.count; ++i) {
            // Loads a string for each comparison; the first equal name wins if two read alike.
            if (orquil::lang::LoadString(static_cast<UINT>(makerGroup.names[i])) == name) {
                // For group 14 and its third name this is 219 + 2 = 221.
                slot = makerGroup.firstSlot + static_cast<std::int32_t>(i);
                return 1;
            }
        }
    }
    return 0;
}

// Creates the groups and fields in one pass. The counter belongs to the caller and goes up by one
// for each group and each field, so the order of the calls below is the display order of the
// fields, and moving a block renumbers what follows it.
void MetadataTagTables::InitMetadataFields(
    std::array<CMetadataHandler::FieldGroup, CMetadataHandler::kGroupCount>& groups,
    std::array<CMetadataHandler::TagSlot, kMetadataTagCount>& slots, std::int32_t& counter)
{
    auto setUpGroup = [&](int group, std::uint32_t nameId, std::uint32_t iconId, int parent) {
        CMetadataHandler::SetUpGroup(groups[static_cast<std::size_t>(group)], counter++, nameId, iconId, parent);
    };
    // Assigning a new field destroys one already in the slot, which would leave borrowed pointers
    // to it dangling. The type is not set here, so a field keeps the default string type with
    // maximum length 0 until SetType is called.
    auto addField = [&](const TagTableRow& row, int group, std::uint32_t flags, std::int32_t editKind,
                        std::uint64_t mask, std::int32_t nativeTag) {
        // The slot indexes the array unchecked and must lie in 0 to 519; the last IPTC slot, 519,
        // just fits.
        auto& slot = slots[static_cast<std::size_t>(row.slot)];
        slot.group = group;
        slot.field = std::make_unique<MetadataField>(row.slot, flags, counter++, editKind,
                                                     static_cast<std::uint32_t>(row.readOnly), 0,
                                                     static_cast<std::uint32_t>(row.nameId),
                                                     static_cast<std::uint32_t>(row.showWhenEmpty), mask, nativeTag);
        // The order of these pushes is the member order in which MetadataFieldTable lists the
        // fields.
        groups[static_cast<std::size_t>(group)].tags.push_back(row.slot);
    };

    setUpGroup(4, 17204, 17119, 0);
    // Includes 13 to 23, which are set up further down together with their fields. Group 4 itself
    // gets no fields here.
    for (int child = 6; child <= 23; ++child)
        groups[4].children.push_back(child);
    // Name IDs run in step with the groups: 6 gives 17192 and 12 gives 17198.
    for (int group = 6; group <= 12; ++group)
        setUpGroup(group, static_cast<std::uint32_t>(17192 + group - 6), 0, 4);
    setUpGroup(5, 17205, 0, 0);

    // Slot 83 alone gets a non-zero asset info mask.
    for (const auto& row : kExifRows)
        addField(row, row.group, ExifUseFlags(row.nativeTag), 0, row.slot == 83 ? 0x4000 : 0, row.nativeTag);
    // The last argument is 0, so the numbers from 0xF000 and 0xF100 serve the tag lookup only and
    // GetNativeTag returns 0 for these fields.
    for (const auto& row : Rows(kTagKindMedia))
        addField(row, 5, kFieldUseSearch, 0, 0, 0);

    for (const auto& makerGroup : kMakerNoteGroups) {
        // Set up just before its fields, so its counter value comes directly ahead of theirs.
        setUpGroup(makerGroup.group, makerGroup.nameId, 0, 4);
        for (std::size_t i = 0; i < makerGroup.count; ++i) {
            // The name ID also stands in the native tag's place, but addField takes the tag from
            // its own argument, which is 0 below.
            TagTableRow row{makerGroup.firstSlot + static_cast<std::int32_t>(i), makerGroup.names[i], 0, 1,
                            makerGroup.names[i], 0, 0};
            addField(row, makerGroup.group, kFieldUseFileProperties, 0, 0, 0);
        }
    }

    // Maker-independent fields filled from several makers' notes.
    for (auto [slot, nameId] : {std::pair{480, 37843}, std::pair{481, 37844}}) {
        TagTableRow row{slot, 0, 0, 1, nameId, 7, 0};
        // Unlike the fields of the maker groups, these also serve search, and they join group 7.
        addField(row, 7, kFieldUseFileProperties | kFieldUseSearch, 0, 0, 0);
        // Has to follow addField, which creates the field; the memo type also sets the maximum
        // length to 80.
        slots[static_cast<std::size_t>(slot)].field->SetType(kFieldTypeMemo);
    }

    setUpGroup(24, 17206, 0, 0);
    for (int child = 25; child <= 29; ++child)
        groups[24].children.push_back(child);
    // Gives name ID 17134 for group 25 up to 17138 for group 29.
    for (int group = 25; group <= 29; ++group)
        setUpGroup(group, static_cast<std::uint32_t>(17134 + group - 25), 0, 24);
    // Slots 486 and 488 get edit kind 3, the others 0.
    for (const auto& row : kIptcRows)
        addField(row, row.group, kFieldUseFileProperties | kFieldUseSearch, (row.slot == 486 || row.slot == 488) ? 3 : 0,
                 0, row.nativeTag);
}
