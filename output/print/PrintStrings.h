#pragma once
// Language-bundle texts that several print windows share.

#include "platform/base/WinTypes.h"
#include "platform/lang/LanguageBundle.h"

#include <QString>

namespace orquil::print {

inline constexpr UINT IDS_POSITION_FIRST = 13320; ///< the nine places, top left to bottom right
inline constexpr UINT IDS_PAGE_TOKEN = 13348;     ///< the page-number field of headers and footers
inline constexpr UINT IDS_PAGES_TOKEN = 13349;    ///< the page-count field

/// The print windows' labels and buttons.
inline constexpr UINT IDS_PRINT_SAVE_AS = 13600;
inline constexpr UINT IDS_PRINT_DELETE = 13601;
inline constexpr UINT IDS_PRINT_GAP_ACROSS = 13602;
inline constexpr UINT IDS_PRINT_GAP_DOWN = 13603;
inline constexpr UINT IDS_PRINT_FRAME = 13604;
inline constexpr UINT IDS_PRINT_BEVELLED_EDGES = 13605;
inline constexpr UINT IDS_PRINT_FADED_EDGE = 13606;
inline constexpr UINT IDS_PRINT_MATTE = 13607;
inline constexpr UINT IDS_PRINT_DROP_SHADOW = 13608;
inline constexpr UINT IDS_PRINT_FRAME_PICTURE = 13609;
inline constexpr UINT IDS_PRINT_BACKGROUND_PICTURE = 13610;
inline constexpr UINT IDS_PRINT_CHOOSE = 13611;
inline constexpr UINT IDS_PRINT_SAVE_PRESET = 13612;
inline constexpr UINT IDS_PRINT_NAME = 13613;
inline constexpr UINT IDS_PRINT_CHOOSE_A_PICTURE = 13614;
inline constexpr UINT IDS_PRINT_FONT = 13615;
inline constexpr UINT IDS_PRINT_FIXED_NUMBER_OF_LINES = 13616;
inline constexpr UINT IDS_PRINT_ROTATE_TO_FIT_THE_PAGE = 13617;
inline constexpr UINT IDS_PRINT_KEEP_THE_PROPORTIONS = 13618;
inline constexpr UINT IDS_PRINT_CROP_TO_FILL = 13619;
inline constexpr UINT IDS_PRINT_FIT_INSIDE = 13620;
inline constexpr UINT IDS_PRINT_SIZE = 13621;
inline constexpr UINT IDS_PRINT_LAYOUT = 13622;
inline constexpr UINT IDS_PRINT_COLUMNS = 13623;
inline constexpr UINT IDS_PRINT_ROWS = 13624;
inline constexpr UINT IDS_PRINT_FILE = 13625;
inline constexpr UINT IDS_PRINT_FORMAT = 13626;
inline constexpr UINT IDS_PRINT_WIDTH = 13627;
inline constexpr UINT IDS_PRINT_HEIGHT = 13628;
inline constexpr UINT IDS_PRINT_PAGE_SETUP = 13629;
inline constexpr UINT IDS_PRINT_ADD_PRINTER = 13630;
inline constexpr UINT IDS_PRINT_GAMMA_CORRECTION = 13631;
inline constexpr UINT IDS_PRINT_RESOLUTION = 13632;
inline constexpr UINT IDS_PRINT_FILTER = 13633;
inline constexpr UINT IDS_PRINT_CANCEL = 13634;
inline constexpr UINT IDS_PRINT_YES_TO_ALL = 13635;
inline constexpr UINT IDS_PRINT_YES = 13636;
inline constexpr UINT IDS_PRINT_NO = 13637;
inline constexpr UINT IDS_PRINT_OK = 13638;

/// A bundle text, or the fallback when the bundle has none.
inline QString PrintText(UINT id, const char* fallback)
{
    const std::u16string text = orquil::lang::LoadString(id);
    return text.empty() ? QString::fromUtf8(fallback) : QString::fromStdU16String(text);
}

} // namespace orquil::print
