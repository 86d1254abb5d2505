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
/// One row of the layout list: a group heading (layout id 0) or a layout, with the language
/// bundle's texts (the metric title when the user measures in metric units) and English ones.
struct LayoutListRow {
    int minShortSide = 0; ///< the least paper, tenths of a millimetre
    int minLongSide = 0;
    int layoutId = 0;
    UINT title = 0;
    UINT titleMetric = 0;
    UINT description = 0; ///< 0 for headings
    bool metricOnly = false;
    const char* fallback = "";
    const char* fallbackMetric = "";
    const char* fallbackDescription = "";
};
/// The eighteen rows of the layout list, in order.
const std::vector<LayoutListRow>& LayoutListRows();
/// The rows offered for a paper size (tenths of a millimetre): the full-page layouts always, the
/// others when the paper is at least 200 x 250 mm and the layout's own block fits it; metric-only
/// rows only with metric units; a heading only above a layout that is offered.
std::vector<LayoutListRow> LayoutListForPaper(const std::vector<CLayout>& layouts, int paperWidth, int paperHeight,
                                              bool metric);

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
