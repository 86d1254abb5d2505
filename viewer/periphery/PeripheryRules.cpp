/*
 * Holds the viewer's small decision rules as functions without stored state: colour modes and the
 * commands that select them, the turn that sets a picture upright, the check for a recent editor,
 * and the sorting of white-balance texts. They work on plain values and tables; strings and file
 * versions come in through callbacks passed by the caller.
 */
#include "viewer/periphery/PeripheryRules.h"

#include <array>

namespace orquil::viewer {

// Up to 8 bits the mode is the depth plus 64 for grey or 128 for colour: 8 bits give 72 or 136. At
// 24 bits and above the grey flag has no effect, and an unlisted depth gives 0.
int ColorModeFromDepth(int bitsPerPixel, bool grey)
{
    switch (bitsPerPixel) {
    case 48:
    case 64: return 48;
    case 24:
    case 32: return 40;
    case 16: return grey ? 80 : 37;
    case 15: return 37;
    case 1:
    case 4:
    case 8: return bitsPerPixel + (grey ? 64 : 128);
    default: return 0;
    }
}

namespace {

struct DepthCommand {
    WORD command;
    int target;
    int feature;
};

// Targets are modes as ColorModeFromDepth numbers them; feature 0 means that no extra feature is
// needed.
constexpr std::array<DepthCommand, 9> kDepthCommands{{{2315, 65, 0},
                                                      {2316, 68, 0},
                                                      {2317, 72, 0},
                                                      {2318, 132, 0},
                                                      {2319, 136, 0},
                                                      {2320, 37, 0},
                                                      {2321, 40, 0},
                                                      {2322, 80, 17},
                                                      {2323, 48, 18}}};

} // namespace

int ColorDepthTarget(WORD command)
{
    for (const DepthCommand& row : kDepthCommands)
        if (row.command == command)
            return row.target;
    return 0;
}

// 0 also comes back for an unknown command; ColorDepthTarget tells the two apart, as no row has
// target 0.
int ColorDepthExtraFeature(WORD command)
{
    for (const DepthCommand& row : kDepthCommands)
        if (row.command == command)
            return row.feature;
    return 0;
}

// Colour mode 136 leads to 72 and 48 to 80. Neither 0 nor -1 is a mode, so callers must check for
// both before using the result.
int GreyTargetOf(int mode)
{
    switch (mode) {
    case 65:
    case 72:
    case 80:
    case 129: return 0;
    case 136: return 72;
    case 132: return 68;
    case 48: return 80;
    case 37: return 72;
    default: return -1;
    }
}

// An empty result and 0 differ, so callers must test for a value first. Orientation 6 gives 90,
// but 0 when the decoder rotates or force is set.
std::optional<int> UprightTurnFor(int orientation, bool decoderRotates, bool force)
{
    if (orientation < 1 || orientation > 8)
        return std::nullopt;
    if (decoderRotates || force)
        return orientation == 1 || orientation == 5 ? std::nullopt : std::optional<int>(0);
    // A mirrored picture is put right by the orientation-aware transform: a plain turn would
    // leave it mirrored.
    switch (orientation) {
    case 3: return 180;
    case 6: return 90;
    case 8: return 270;
    case 2:
    case 4:
    case 7: return 0;
    default: return std::nullopt;
    }
}

bool IsRecentMakerEditorCode(int versionCode)
{
    return versionCode >= 303;
}

// The version is read only when versionCode is not yet known (zero or less) and the path has an
// old name. A reading of 310 is stored in versionCode and accepted; 250 is stored too, but leaves
// the decision to the last path test.
bool IsRecentMakerEditor(const std::u16string& programPath, int& versionCode,
                         const std::function<int(const std::u16string&)>& readVersion)
{
    if (IsRecentMakerEditorCode(versionCode))
        return true;
    const bool oldName = programPath.find(u"Canvique") != std::u16string::npos ||
                         programPath.find(u"ZELPhotoEditor") != std::u16string::npos;
    if (versionCode <= 0 && oldName && readVersion) {
        const int code = readVersion(programPath);
        if (code > 0)
            versionCode = code;
        if (IsRecentMakerEditorCode(versionCode))
            return true;
    }
    return programPath.find(u"OrquilPhotoEditor") != std::u16string::npos;
}

namespace {

bool IsBlank(char16_t c)
{
    return c == u' ' || c == u'\t' || c == u'\r' || c == u'\n' || c == u'\v' || c == u'\f' || c == 0x00A0;
}

struct WhiteBalanceRow {
    UINT stringId;
    int whiteBalanceClass;
};

// Searched from the top, so the first match wins if two strings read the same. Class 24 has no row
// here.
constexpr std::array<WhiteBalanceRow, 25> kWhiteBalanceRows{
    {{35266, 1},  {35268, 2},  {35343, 1},  {35370, 3},  {35225, 4},  {35393, 5},  {35483, 6},
     {35422, 2},  {35566, 7},  {35567, 8},  {35568, 9},  {35385, 10}, {35361, 11}, {35485, 12},
     {35450, 13}, {35406, 14}, {35392, 15}, {35472, 16}, {35371, 17}, {35494, 18}, {35491, 19},
     {35369, 20}, {35476, 21}, {35569, 22}, {35570, 23}}};

} // namespace

// Blanks around the text are ignored, but the rest must match exactly, including case. Loaded
// names come before the two fixed English ones; without loadString only those two are recognised.
int ClassifyWhiteBalanceText(const std::u16string& text, const std::function<std::u16string(UINT)>& loadString)
{
    std::size_t begin = 0;
    std::size_t end = text.size();
    while (begin < end && IsBlank(text[begin]))
        ++begin;
    while (end > begin && IsBlank(text[end - 1]))
        --end;
    if (begin == end)
        return 0;
    const std::u16string_view trimmed(text.data() + begin, end - begin);
    if (loadString)
        for (const WhiteBalanceRow& row : kWhiteBalanceRows) {
            const std::u16string name = loadString(row.stringId);
            if (!name.empty() && trimmed == name)
                return row.whiteBalanceClass;
        }
    if (trimmed == u"Incandescent")
        return 14;
    if (trimmed == u"Preset1")
        return 24;
    // There is a text but no name fits, unlike 0, which stands for no text at all.
    return 12;
}

} // namespace orquil::viewer
