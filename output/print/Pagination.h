#pragma once
// Turning the print images and the settings into pages: lists of placed images with their
// captions, in device pixels of the printed page. The three layouts (full page, contact sheet,
// multi-image layout) run on the pagination worker and read only what they are handed.

#include "output/print/PrintFormats.h"
#include "output/print/PrintSettings.h"

#include <atomic>
#include <functional>
#include <string>
#include <vector>

namespace orquil::print {

class CPrintImage;

// Text placement flags, as the caption, header and footer carry them.
inline constexpr UINT kTextLeft = 0x0;
inline constexpr UINT kTextCenter = 0x1;
inline constexpr UINT kTextRight = 0x2;
inline constexpr UINT kTextWordBreak = 0x10;
inline constexpr UINT kTextSingleLine = 0x20;
inline constexpr UINT kTextExternalLeading = 0x200;
inline constexpr UINT kTextNoPrefix = 0x800;
inline constexpr UINT kTextEditControl = 0x2000;

/// The page and device the pages are laid out for.
struct PageMetrics {
    int width = 30000;  ///< W: physical page, device pixels
    int height = 30000; ///< H
    int resX = 300;     ///< Rx: pixels per inch
    int resY = 300;     ///< Ry
    int offsetX = 0;    ///< Ox: unprintable left margin
    int offsetY = 0;    ///< Oy
    int screenX = 96;   ///< Sx
    int screenY = 96;   ///< Sy
};

struct PrintItem {
    CPrintImage* image = nullptr;
    std::u16string name;
    int imageIndex = 0;
    int page = 0;
    int x = 0, y = 0;
    int cellX = 0, cellY = 0;
    int width = 0, height = 0;
    RECT captionRect{0, 0, 0, 0};
    RECT box{0, 0, 0, 0};
    std::u16string caption;
    UINT captionFlags = 0;
    int rotated = 0;
    double cropX = 0, cropY = 0;
};

struct PrintPage {
    std::vector<PrintItem> items;
};

/// Measures text with a stored font at a device resolution: the height of one line, or of the
/// text wrapped to the width.
using TextMeasure = std::function<int(const PrintLogFont& font, int resolutionY, const std::u16string& text,
                                      int width, bool wrap)>;
/// The measure over the system's fonts.
TextMeasure DefaultTextMeasure();

struct PaginationInput {
    int format = 1; ///< 1 full page, 2 contact sheet, 3 contact-sheet file, 4 layout
    PageMetrics metrics;
    const FullPageSettings* full = nullptr;
    ContactSheetSettings* sheet = nullptr; ///< the computed cell sizes are written back
    std::vector<CPrintImage*> images;
    int copies = 1;
    RECT sourceRect{0, 0, 0, 0};
    double zoom = 1.0;
    float customWidth = 0, customHeight = 0; ///< inches, for size kind 7
    const CLayout* layout = nullptr;
    /// The caption of the image at an index, expanded from the template.
    std::function<std::u16string(int index, const std::u16string& templ)> expandCaption;
    TextMeasure measure;
    const std::atomic<bool>* stop = nullptr;
};

struct PaginationResult {
    std::vector<PrintPage> pages;
    bool doesNotFit = false;
    bool stopped = false;
    RECT printable{0, 0, 0, 0};
    int headerHeight = 0, footerHeight = 0;
    UINT headerFlags = 0, footerFlags = 0;
    int maxColumns = 0, maxRows = 0;
};

PaginationResult PaginateFullPage(const PaginationInput& input);
PaginationResult PaginateContactSheet(const PaginationInput& input);
PaginationResult PaginateLayout(const PaginationInput& input);
PaginationResult Paginate(const PaginationInput& input);

/// The drop shadow of a contact sheet for its smallest cell pitch.
int DropShadowSize(int cellWidth, int cellHeight);
/// The largest rectangle of the page's aspect inside the area, centred.
RECT PreviewPageRect(const RECT& area, int pageWidth, int pageHeight);

} // namespace orquil::print
