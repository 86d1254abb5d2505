/*
 * Answers which edit operations suit a pixel format and which stored operation names are known,
 * from tables held in memory. The operation rows are not written out singly:
 * BuildEditOperationTable expands a compact list of id ranges, turning category names into ids and
 * format patterns into per-format flags. EditOperationTable does this once per process and feeds
 * the registry value read at that moment into the rows, so a later registry change shows only
 * after a restart. The query functions scan the rows they are given, by default those shared ones.
 */
#include "core/vocabulary/EditVocabulary.h"

#include "core/RegistrySettings.h"
#include "platform/registry/Registry.h"

#include <algorithm>

// Ids equal the row positions, though lookups here go by name. GetEditCategoryId carries the ids
// into the operation rows, so a category renamed here must be renamed in kOperationRanges too.
const std::array<EditCategory, kEditCategoryCount> EditCategoryTable = {{
    {0, u"INVALID", 0},         {1, u"COLOR", 0},          {2, u"ADVANCEDCOLOR", 1},  {3, u"SELECTIONS", 0},
    {4, u"EXPOSURE", 0},        {5, u"SHARPNESS", 0},      {6, u"NOISE", 1},          {7, u"EFFECTS", 0},
    {8, u"ROTATE", 0},          {9, u"RESIZE", 0},         {10, u"REDEYE", 0},        {11, u"CROP", 0},
    {12, u"BUBBLETEXT", 0},     {13, u"DISTORT", 1},       {14, u"ARTISTIC", 1},      {15, u"EDGES", 1},
    {16, u"USER_DEFINED", 1},   {17, u"EFFECTS_COLOR", 1}, {18, u"LIGHT", 1},         {19, u"NATURE", 1},
    {20, u"PAINTING", 1},       {21, u"HEALING_BRUSH", 0}, {22, u"DRAWING_TOOLS", 0}, {23, u"TILT_SHIFT", 0},
    {24, u"DISTORTCORRECT", 0}, {25, u"RAW", 0},           {26, u"LCE", 1},           {27, u"WATERMARK", 0},
    {28, u"BORDERS", 0},        {29, u"DETAIL_BRUSH", 0},  {30, u"DEVELOP", 0},
}};

namespace {

// Linear scan with exact comparison: COLOR yields row 1, Color yields null. The pointer refers
// into the constant table and stays valid for the whole program.
const EditCategory* FindEditCategory(std::u16string_view name)
{
    for (const EditCategory& row : EditCategoryTable) {
        if (row.name == name)
            return &row;
    }
    return nullptr;
}

// Which of the eleven formats a pattern accepts, in the order of kEditPixelFormats.
enum class FormatPattern { None, A, B, C, D, E, F };

// Sets each flag at the index its code has in kEditPixelFormats, the position FormatIndex later
// looks up. Pattern E accepts 40 and 48, at positions 7 and 9, so its flags read
// 0,0,0,0,0,0,0,1,0,1,0. Pattern A sets all but position 8, the place of 296.
std::array<std::int32_t, 11> FormatFlags(FormatPattern pattern)
{
    auto accepts = [pattern](std::int32_t format) {
        switch (pattern) {
        case FormatPattern::None: return false;
        case FormatPattern::A: return format != 296;
        case FormatPattern::B: return format == 72 || format == 40 || format == 48 || format == 80;
        case FormatPattern::C: return format == 72 || format == 40 || format == 48;
        case FormatPattern::D: return format == 40 || format == 48 || format == 80;
        case FormatPattern::E: return format == 40 || format == 48;
        case FormatPattern::F: return format == 40;
        }
        return false;
    };
    std::array<std::int32_t, 11> flags{};
    for (std::size_t i = 0; i < kEditPixelFormats.size(); ++i)
        flags[i] = accepts(kEditPixelFormats[i]) ? 1 : 0;
    return flags;
}

// Rows first..last alike; listed -1 stands for the registry value.
struct OperationRange {
    std::int32_t first;
    std::int32_t last;
    // Must match a name in EditCategoryTable letter for letter; an unmatched name would silently
    // become category 0.
    std::u16string_view category;
    FormatPattern formats;
    std::int32_t listed;
    std::int32_t flagB;
    std::int32_t flagC;
};

using P = FormatPattern;
// The ranges follow one another without gap or overlap from 0 to 91, which gives the 92 rows of
// kEditOperationCount. An operation with a new id needs a range here and a larger count in the
// header; without the larger count BuildEditOperationTable stops before reaching it.
constexpr OperationRange kOperationRanges[] = {
    {0, 0, u"INVALID", P::None, 1, 0, 0},
    {1, 2, u"EXPOSURE", P::C, 1, 1, 0},
    {3, 3, u"EXPOSURE", P::C, 1, 1, 1},
    {4, 4, u"EXPOSURE", P::C, 1, 1, 0},
    {5, 5, u"SELECTIONS", P::C, 1, 0, 0},
    {6, 6, u"COLOR", P::E, 1, 1, 0},
    {7, 7, u"COLOR", P::E, 1, 0, 0},
    {8, 8, u"COLOR", P::E, 1, 1, 1},
    {9, 9, u"COLOR", P::F, 1, 0, 0},
    {10, 10, u"COLOR", P::E, 1, 0, 0},
    {11, 11, u"COLOR", P::E, 1, 1, 0},
    {12, 13, u"ADVANCEDCOLOR", P::E, 1, 1, 1},
    {14, 14, u"COLOR", P::E, 1, 1, 0},
    {15, 15, u"SHARPNESS", P::D, 1, 0, 0},
    {16, 17, u"SHARPNESS", P::A, 1, 1, 1},
    {18, 19, u"NOISE", P::A, 1, 1, 0},
    {20, 20, u"NOISE", P::F, 1, 0, 0},
    {21, 21, u"EFFECTS", P::A, 1, 0, 0},
    {22, 23, u"DISTORT", P::A, 1, 1, 1},
    {24, 25, u"DISTORT", P::A, 1, 1, 0},
    {26, 26, u"DISTORT", P::A, 1, 1, 1},
    {27, 27, u"DISTORT", P::A, 1, 1, 0},
    {28, 28, u"DISTORT", P::A, 1, 1, 1},
    {29, 29, u"DISTORT", P::A, 1, 1, 0},
    {30, 30, u"DISTORT", P::A, 1, 1, 1},
    {31, 31, u"DISTORT", P::A, 1, 1, 0},
    {32, 39, u"ARTISTIC", P::A, 1, 1, 0},
    {40, 40, u"ARTISTIC", P::A, 1, 1, 1},
    {41, 49, u"ARTISTIC", P::A, 1, 1, 0},
    {50, 50, u"TILT_SHIFT", P::A, 1, 1, 0},
    {51, 54, u"PAINTING", P::A, 1, 1, 0},
    {55, 55, u"NATURE", P::A, 1, 0, 0},
    {56, 60, u"NATURE", P::A, 1, 1, 0},
    {61, 61, u"WATERMARK", P::E, 1, 0, 0},
    {62, 64, u"EDGES", P::A, 1, 1, 0},
    {65, 65, u"USER_DEFINED", P::A, 1, 1, 0},
    {66, 69, u"EFFECTS_COLOR", P::A, 1, 1, 0},
    {70, 70, u"LIGHT", P::A, 1, 0, 1},
    {71, 71, u"REDEYE", P::E, 1, 0, 1},
    {72, 72, u"CROP", P::A, 1, 0, 0},
    {73, 73, u"RESIZE", P::A, 1, 0, 0},
    {74, 74, u"BORDERS", P::A, 1, 0, 0},
    {75, 75, u"BORDERS", P::A, 1, 0, 1},
    {76, 76, u"ROTATE", P::A, 1, 0, 0},
    {77, 77, u"ROTATE", P::A, 1, 1, 0},
    {78, 78, u"BUBBLETEXT", P::E, 1, 0, 0},
    {79, 79, u"HEALING_BRUSH", P::B, 1, 0, 1},
    {80, 80, u"DRAWING_TOOLS", P::E, 1, 0, 1},
    {81, 81, u"DISTORTCORRECT", P::A, 1, 0, 0},
    {82, 82, u"DISTORTCORRECT", P::A, 1, 0, 1},
    {83, 83, u"RAW", P::F, 1, 0, 0},
    {84, 84, u"DEVELOP", P::F, 1, 0, 1},
    {85, 85, u"LCE", P::B, 1, 1, 1},
    {86, 86, u"EXPOSURE", P::C, 1, 0, 1},
    {87, 87, u"EFFECTS_COLOR", P::A, 0, 0, 0},
    {88, 88, u"SHARPNESS", P::A, 1, 1, 0},
    {89, 89, u"EFFECTS_COLOR", P::A, -1, 0, 0},
    {90, 90, u"DETAIL_BRUSH", P::C, 1, 0, 1},
    // The diffuse glow's page on the light sheet.
    {91, 91, u"LIGHT", P::A, 1, 1, 0},
};

constexpr char16_t kEditKey[] = u"Software\\ZEL Systems\\Varnox\\Version 1.0\\Edit";

// Turns a format code into its flag position: 65 gives 0, 40 gives 7, 80 gives 10. An unlisted
// code gives -1, which callers must test before the cast to size_t makes it a huge index.
int FormatIndex(std::int32_t format)
{
    const auto it = std::find(kEditPixelFormats.begin(), kEditPixelFormats.end(), format);
    return it == kEditPixelFormats.end() ? -1 : static_cast<int>(it - kEditPixelFormats.begin());
}

// Searches by id instead of indexing, so a caller may pass a shorter or differently ordered span.
// The pointer refers into the caller's rows and lives only as long as they do.
const EditOperationInfo* FindOperation(std::int32_t operationId, std::span<const EditOperationInfo> rows)
{
    for (const EditOperationInfo& row : rows) {
        if (row.operationId == operationId)
            return &row;
    }
    return nullptr;
}

} // namespace

// An unknown name and INVALID both answer 0, so the result alone does not tell them apart.
std::int32_t GetEditCategoryId(std::u16string_view name)
{
    const EditCategory* row = FindEditCategory(name);
    return row ? row->id : 0;
}

std::int32_t GetEditCategoryRemembersTab(std::u16string_view name)
{
    const EditCategory* row = FindEditCategory(name);
    return row ? row->remembersTab : 0;
}

// Makes one row per id, in range order. The range 12 to 13 of ADVANCEDCOLOR becomes two rows, both
// with category 2 and the flags for 40 and 48 set.
EditOperationRows BuildEditOperationTable(DWORD differenceEnabled)
{
    EditOperationRows rows{};
    std::size_t next = 0;
    for (const OperationRange& range : kOperationRanges) {
        // The bound on next keeps a range list of more than 92 ids from writing past the array;
        // the surplus is dropped without a sign.
        for (std::int32_t id = range.first; id <= range.last && next < rows.size(); ++id) {
            rows[next++] = EditOperationInfo{id,
                                             GetEditCategoryId(range.category),
                                             FormatFlags(range.formats),
                                             range.listed < 0 ? (differenceEnabled != 0 ? 1 : 0) : range.listed,
                                             range.flagB,
                                             range.flagC};
        }
    }
    return rows;
}

DWORD ReadDifferenceEnabled()
{
    CRegistrySettings settings;
    settings.Open(HKEY_CURRENT_USER, kEditKey);
    const std::int32_t value = settings.ReadInt(u"Difference Enabled", 0);
    settings.Close();
    // A negative stored value becomes a large DWORD and still counts as on, since the table
    // builder only asks whether it is non-zero.
    return static_cast<DWORD>(value);
}

const EditOperationRows& EditOperationTable()
{
    // Initialised on the first call while concurrent callers wait, so the registry is read once
    // and the returned reference stays valid.
    static const EditOperationRows rows = BuildEditOperationTable(ReadDifferenceEnabled());
    return rows;
}

// One accepting row is enough; listed and the flags are not consulted. RAW, category 25, has a
// single operation with pattern F, so format 40 answers 1 and format 48 answers 0.
std::int32_t IsEditCategoryAvailable(std::int32_t categoryId, std::int32_t format,
                                     std::span<const EditOperationInfo> rows)
{
    const int index = FormatIndex(format);
    if (index < 0)
        return 0;
    for (const EditOperationInfo& row : rows) {
        if (row.categoryId == categoryId && row.formats[static_cast<std::size_t>(index)] != 0)
            return 1;
    }
    return 0;
}

// Operation 84 answers 1 before format or rows are examined, even for a code outside the eleven or
// an empty span. For others both must be known: operation 6 accepts 40 but not 72.
std::int32_t IsEditOperationAvailable(std::int32_t operationId, std::int32_t format,
                                      std::span<const EditOperationInfo> rows)
{
    // Develop settings apply to any image, whatever its format.
    if (operationId == kDevelopOperationId)
        return 1;
    const int index = FormatIndex(format);
    const EditOperationInfo* row = FindOperation(operationId, rows);
    if (index < 0 || !row)
        return 0;
    return row->formats[static_cast<std::size_t>(index)] != 0 ? 1 : 0;
}

// Operation 87 has a row marked 0, so it answers the same as an unknown id. Operation 89 follows
// the value the rows were built with.
std::int32_t IsEditOperationListed(std::int32_t operationId, std::span<const EditOperationInfo> rows)
{
    const EditOperationInfo* row = FindOperation(operationId, rows);
    return row && row->listed != 0 ? 1 : 0;
}

std::int32_t GetEditOperationFlagB(std::int32_t operationId, std::span<const EditOperationInfo> rows)
{
    const EditOperationInfo* row = FindOperation(operationId, rows);
    return row && row->flagB != 0 ? 1 : 0;
}

std::int32_t GetEditOperationFlagC(std::int32_t operationId, std::span<const EditOperationInfo> rows)
{
    const EditOperationInfo* row = FindOperation(operationId, rows);
    return row && row->flagC != 0 ? 1 : 0;
}

namespace {
constexpr auto F = EditOperationKind::Filter;
constexpr auto S = EditOperationKind::Selection;
constexpr auto D = EditOperationKind::DrawingTool;
} // namespace

// Not sorted (Sepia stands after Shift), so lookups must scan. The third value links an effect to
// its operation row: Blinds points to 32, the first id of the ARTISTIC range 32 to 39. A 0 is no
// link to operation 0. Too few entries for the declared count would still compile and leave rows
// with empty names.
const std::array<EditOperationName, kEditOperationNameCount> EditOperationNameTable = {{
    {u"AddNoise", F, 0},
    {u"AddText", F, 0},
    {u"AdvancedColor", F, 0},
    {u"AutoLevels", F, 0},
    {u"Borders", F, 0},
    {u"ColorBalance", F, 0},
    {u"ColoredEdges", F, 0},
    {u"BlackAndWhite", F, 0},
    {u"Crop", F, 0},
    {u"Exposure", F, 0},
    {u"Flip", F, 0},
    {u"FurryEdges", F, 0},
    {u"GaussianBlur", F, 0},
    {u"Levels", F, 0},
    {u"LinearBlur", F, 0},
    {u"RadialBlur", F, 0},
    {u"Resize", F, 0},
    {u"Rotate", F, 0},
    {u"Sharpen", F, 0},
    {u"Spread", F, 0},
    {u"ToneCurves", F, 0},
    {u"Vignette", F, 0},
    {u"Watermark", F, 0},
    {u"WhiteBalance", F, 0},
    {u"Wind", F, 0},
    {u"ZoomBlur", F, 0},
    {u"BathroomWindow", F, 24},
    {u"Blinds", F, 32},
    {u"Bulge", F, 23},
    {u"Contours", F, 36},
    {u"CrayonDrawing", F, 54},
    {u"Crosshatch", F, 49},
    {u"Dauber", F, 51},
    {u"DistortionCorrection", F, 82},
    {u"EdgeDetect", F, 63},
    {u"Emboss", F, 38},
    {u"GlowingEdges", F, 47},
    {u"Granite", F, 59},
    {u"Mirror", F, 22},
    {u"Negative", F, 68},
    {u"OilPaint", F, 52},
    {u"Old", F, 60},
    {u"Outline", F, 62},
    {u"PencilDrawing", F, 53},
    {u"PerspectiveCorrection", F, 81},
    {u"Pixelate", F, 25},
    {u"PixelExplosion", F, 40},
    {u"Posterize", F, 66},
    {u"RadialWaves", F, 30},
    {u"Rain", F, 58},
    {u"Ripple", F, 26},
    {u"ScatteredTiles", F, 41},
    {u"SheetMetal", F, 42},
    {u"Shift", F, 27},
    {u"Sepia", F, 69},
    {u"Slant", F, 31},
    {u"Sobel", F, 64},
    {u"StainedGlass", F, 46},
    {u"Solarize", F, 67},
    {u"Sunspot", F, 70},
    {u"Swirl", F, 28},
    {u"Threshold", F, 48},
    {u"Topography", F, 43},
    {u"Water", F, 56},
    {u"WaterDrops", F, 57},
    {u"Waves", F, 29},
    {u"Weave", F, 45},
    {u"Airbrush", D, 0},
    {u"Line", D, 0},
    {u"Ellipse", D, 0},
    {u"Rectangle", D, 0},
    {u"DodgeandBurn", D, 0},
    {u"SaturationBrush", D, 0},
    {u"Gradient", D, 0},
    {u"Selections", S, 0},
    {u"SelectionInvert", S, 0},
}};

// Stored operations are found by these names, so renaming a row makes those saved under the old
// name unknown.
const EditOperationName* FindEditOperationName(std::u16string_view name)
{
    for (const EditOperationName& row : EditOperationNameTable) {
        if (row.name == name)
            return &row;
    }
    return nullptr;
}
