#pragma once
// The sizes a full-page print can take and the ten multi-image layouts. Layout geometry is in
// tenths of a millimetre; full-page sizes in inches.

#include "platform/base/WinTypes.h"

#include <optional>
#include <string>
#include <vector>

namespace orquil::print {

struct CLayout {
    int PageWidth = 0;
    int PageHeight = 0;
    int Id = 0;
    int FitWhole = 0;
    int AutoRotate = 0;
    std::vector<RECT> PortraitCells;
    std::vector<RECT> LandscapeCells;
};

/// The ten built-in layouts in list order.
std::vector<CLayout> BuildStandardLayouts();
const CLayout* FindLayout(const std::vector<CLayout>& layouts, int id);
/// Whether the layout's own block fits on paper of that size (tenths of a millimetre), turned or not.
bool LayoutFitsPaper(const CLayout& layout, int paperWidth, int paperHeight);
/// The layouts offered for a paper size: the two full-page layouts always, the others whose block fits.
std::vector<const CLayout*> LayoutsForPaper(const std::vector<CLayout>& layouts, int paperWidth, int paperHeight);

struct FullPageFormat {
    int Type = 6;
    float Width = 0;
    float Height = 0;
};

/// The built-in entries of the full-page size list, in order.
std::vector<FullPageFormat> BuiltInFullPageFormats();
/// The list text of a fixed or custom size: inches and truncated millimetres.
std::u16string FullPageFormatText(const FullPageFormat& format);
/// The stored custom sizes: "%f %f" pairs (height, width) joined by "|"; bad parts are skipped.
std::vector<FullPageFormat> ParseCustomFormats(const std::u16string& text);
std::u16string FormatCustomFormats(const std::vector<FullPageFormat>& formats);

} // namespace orquil::print
