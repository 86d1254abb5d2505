/*
 * Maps tool commands to sheet keys and pages, and answers two questions about a key. Mask support
 * is read from the table's rows, while availability for a pixel format comes from the edit
 * categories and does not consult the table.
 */
#include "edit/EditModeToolTable.h"

#include "core/vocabulary/EditVocabulary.h"

// The array length is fixed by kEditModeToolCount plus the terminator, so a new row needs a higher
// count or the initialiser does not compile.
const std::array<EditModeToolEntry, kEditModeToolCount + 1> EditModeToolTable = {{
    {27314, 26120, u"REDEYE", -1, 0},
    {27315, 26875, u"HEALING_BRUSH", -1, 0},
    {27244, 26911, u"BUBBLETEXT", -1, 0},
    {27243, 26915, u"WATERMARK", -1, 0},
    {27242, 27373, u"BORDERS", 74, 0},
    {27241, 27024, u"BORDERS", 75, 0},
    {27249, 27269, u"SELECTIONS", -1, 0},
    {27290, 27216, u"COLOR", 9, 0, 1},
    {27283, 27497, u"COLOR", 6, 0, 1},
    {27378, 27498, u"ADVANCEDCOLOR", -1, 0, 1},
    {27284, 26124, u"COLOR", 7, 0, 1},
    {27563, 27582, u"COLOR", 14, 0, 1},
    {27289, 27499, u"COLOR", 8, 0, 1},
    {27288, 27500, u"COLOR", 11, 0, 1},
    {27239, 26118, u"EXPOSURE", 2, 0, 1},
    {27236, 27501, u"EXPOSURE", 3, 0, 1},
    {27237, 27216, u"EXPOSURE", 1, 0, 1},
    {27245, 27502, u"EXPOSURE", 4, 0, 1},
    {27246, 26978, u"LCE", -1, 0, 1},
    {27250, 27503, u"SHARPNESS", 17, 0, 1},
    {27292, 26121, u"SHARPNESS", 16, 0, 1},
    {27595, 27604, u"SHARPNESS", 88, 0, 1},
    {27689, 27675, u"DETAIL_BRUSH", 90, 0},
    {27294, 26127, u"NOISE", -1, 0, 1},
    {27317, 26128, u"EFFECTS", -1, 0, 1},
    {27533, 27581, u"DRAWING_TOOLS", -1, 0},
    {27685, 27674, u"TILT_SHIFT", -1, 0},
    {27545, 27580, u"EXPOSURE", 86, 0},
    {27295, 27740, u"ROTATE", 76, 0},
    {27296, 27504, u"ROTATE", 77, 0},
    {27299, 26125, u"CROP", -1, 0},
    {27297, 27505, u"DISTORTCORRECT", 81, 0},
    {27298, 27506, u"DISTORTCORRECT", 82, 0},
    {27300, 26126, u"RESIZE", -1, 0},
    {27313, -1, u"PIXELFORMAT", -1, 0},
    {0, -1, {}, -1, 0},
}};

bool EditToolTakesMask(std::u16string_view key, int page)
{
    // A page of -1 on either side matches any page. EXPOSURE with page 86 gives false because its
    // row has no mask flag, yet EXPOSURE with -1 gives true through page 2.
    for (const EditModeToolEntry& row : EditModeToolTable)
        if (row.commandId != 0 && row.toolKey == key && row.takesMask && (page == -1 || row.pageId == -1 || row.pageId == page))
            return true;
    return false;
}

int IsEditToolAvailable(std::u16string_view key, int pixelFormat)
{
    const std::int32_t category = GetEditCategoryId(key);
    // Category 0 means an unknown key and is ruled out before the format is checked.
    return category != 0 && IsEditCategoryAvailable(category, pixelFormat) ? 1 : 0;
}
