/*
 * Turns a list of images and print settings into pages of placed pictures, captions and crop
 * fractions. Paginate copies its input, supplies a text measure if none is set, and picks a layout
 * by the format number. The full page and contact sheet layouts cut the margins first, then let
 * header and footer shrink what is left, so those steps must come before picture positions are
 * worked out. Contact sheets also write the counts and sizes they settle on back into the caller's
 * settings. The layouts walk images, then copies, then image pages, checking the stop flag before
 * each item.
 */
#include "output/print/Pagination.h"

#include "output/print/CPrintImage.h"

#include "platform/base/WinMath.h"

#include <QFont>
#include <QFontMetrics>
#include <QString>

#include <algorithm>
#include <cmath>

namespace orquil::print {

namespace {

// The room still free for pictures, in device pixels. The edges and the sizes pw and ph describe
// the same rectangle twice, so code that moves an edge must change the matching size by the same
// amount, as MeasureHeaderFooter does.
struct Area {
    int left = 0, top = 0, right = 0, bottom = 0;
    int pw = 0, ph = 0;
};

// Margins count as pixels for format 3 and as inches otherwise: 0.5 on both sides of a 2550 pixel
// page at 300 per inch gives left 150, pw 2250 and right 2400. Nothing is clamped here, so margins
// wider than the page give a zero or negative size, which the callers test for.
Area PrintableArea(const PaginationInput& in, const CommonPrintSettings& s)
{
    const PageMetrics& m = in.metrics;
    Area a;
    if (in.format == 3) {
        a.pw = m.width - static_cast<int>(s.marginLeft + s.marginRight);
        a.ph = m.height - static_cast<int>(s.marginTop + s.marginBottom);
        a.left = static_cast<int>(s.marginLeft);
        a.top = static_cast<int>(s.marginTop);
    } else {
        const float rx = static_cast<float>(m.resX), ry = static_cast<float>(m.resY);
        a.pw = m.width - static_cast<int>((s.marginLeft + s.marginRight) * rx);
        a.ph = m.height - static_cast<int>((s.marginTop + s.marginBottom) * ry);
        a.left = static_cast<int>(rx * s.marginLeft);
        a.top = static_cast<int>(ry * s.marginTop);
    }
    a.right = a.left + a.pw;
    a.bottom = a.top + a.ph;
    return a;
}

// An unknown value keeps the previous flags. For header and footer those start as 0 in a fresh
// result, which equals kTextLeft.
UINT AlignFlags(int value, UINT previous)
{
    switch (value) {
    case 0: return kTextLeft;
    case 1: return kTextCenter;
    case 2: return kTextRight;
    default: return previous;
    }
}

// Bounds a stored line count before it multiplies a line height: 0 counts as 1 line and 150 as 99.
int LineCount(int stored) { return std::clamp(stored, 1, 99); }

// Format 3 measures text at the screen's resolution, the others at the device's, so the same point
// size takes a different number of pixels.
int FontResolution(const PaginationInput& in) { return in.format == 3 ? in.metrics.screenY : in.metrics.resY; }

/// Header and footer take their room from the printable area.
void MeasureHeaderFooter(const PaginationInput& in, const CommonPrintSettings& s, Area& a, PaginationResult& r)
{
    // Must run after PrintableArea, since text wraps to a.pw, and before anything reads a.top,
    // a.bottom or a.ph for pictures. It calls in.measure directly, which Paginate guarantees to be
    // set.
    const int res = FontResolution(in);
    r.headerHeight = r.footerHeight = 0;
    if (s.fUseHeader && !s.strHdrText.empty()) {
        r.headerFlags = AlignFlags(s.hdrAlign, r.headerFlags) | kTextNoPrefix;
        const int line = in.measure(s.fntHeader, res, s.strHdrText, a.pw, false);
        const int wrapped = in.measure(s.fntHeader, res, s.strHdrText, a.pw, true);
        // A fixed line count wins over the real text length: 2 lines of 50 pixels reserve 100 even
        // when the text wraps to three. Without a fixed count the wrapped height is taken.
        r.headerHeight = s.bHeaderNumLines ? LineCount(s.headerNumLines) * line : wrapped;
        r.headerFlags |= kTextWordBreak | kTextExternalLeading;
        a.top += r.headerHeight;
        a.ph -= r.headerHeight;
    }
    if (s.fUseFooter && !s.strFtrText.empty()) {
        r.footerFlags = AlignFlags(s.ftrAlign, r.footerFlags) | kTextNoPrefix;
        const int line = in.measure(s.fntFooter, res, s.strFtrText, a.pw, false);
        const int wrapped = in.measure(s.fntFooter, res, s.strFtrText, a.pw, true);
        r.footerHeight = s.bFooterNumLines ? LineCount(s.footerNumLines) * line : wrapped;
        r.footerFlags |= kTextWordBreak | kTextExternalLeading;
        // The footer takes its room from the bottom, so a.top stays where the header left it.
        a.bottom -= r.footerHeight;
        a.ph -= r.footerHeight;
    }
}

// Measures the caption template, not the text expanded for one image, so the captions of a run
// share one height. The contact sheet depends on this, because its cells are all the same size.
int CaptionHeight(const PaginationInput& in, const CommonPrintSettings& s, int width)
{
    const int res = FontResolution(in);
    const int line = in.measure(s.fntCaption, res, s.strCaptionText, width, false);
    const int wrapped = in.measure(s.fntCaption, res, s.strCaptionText, width, true);
    return s.bCaptionNumLines ? LineCount(s.captionNumLines) * line : wrapped;
}

// Without an expander the template itself becomes the caption.
std::u16string Caption(const PaginationInput& in, int index, const std::u16string& templ)
{
    return in.expandCaption ? in.expandCaption(index, templ) : templ;
}

// The stop flag is optional; with a null pointer the run goes on to its end. It is atomic, so
// another thread may set it while pages are being built.
bool Stopped(const PaginationInput& in) { return in.stop && in.stop->load(); }

// The page count is read only after the page information is complete, so the first call for an
// image may have to read through all its pages.
int PageCountOf(CPrintImage& image)
{
    if (!image.IsPageInfoComplete())
        image.ReadAllPageInfo();
    return image.GetPageCount();
}

} // namespace

// Returns a callable that builds its font anew on each call and captures nothing, so it can be
// copied and kept freely.
TextMeasure DefaultTextMeasure()
{
    return [](const PrintLogFont& font, int resolutionY, const std::u16string& text, int width, bool wrap) {
        QFont qfont(QString::fromUtf16(font.lfFaceName));
        // Stored heights are points; the device size follows its resolution.
        const int points = std::abs(font.lfHeight) > 0 ? std::abs(font.lfHeight) : 12;
        // A point is 1/72 inch, so 10 points at 300 pixels per inch become 42 pixels, MulDiv
        // rounding 41.67 up. The lower bound of 1 keeps the pixel size valid for Qt.
        qfont.setPixelSize(std::max(1, MulDiv(points, resolutionY, 72)));
        // The weight is cut to tens before the test, so 700 is bold while 695 becomes 690 and
        // stays normal.
        qfont.setWeight(static_cast<QFont::Weight>(std::clamp(font.lfWeight / 10, 1, 99) * 10 >= 700 ? QFont::Bold
                                                                                                   : QFont::Normal));
        qfont.setItalic(font.lfItalic != 0);
        const QFontMetrics metrics(qfont);
        if (!wrap)
            return metrics.height();
        // The rectangle is made over a million pixels high so that only the width limits the text.
        // A width of 0 or less is raised to 1.
        const QRect bounds = metrics.boundingRect(QRect(0, 0, std::max(1, width), 1 << 20),
                                                  Qt::TextWordWrap | Qt::AlignLeft, QString::fromStdU16String(text));
        // Wrapped text is never lower than one line, even if Qt reports an empty rectangle.
        return std::max(metrics.height(), bounds.height());
    };
}

// Takes 5 percent of the shorter side, keeps it between 6 and 100, then adds a seventh. A side of
// 40 gives 2, raised to 6; a side of 1000 gives 50 + 7 = 57; the largest result is 100 + 14 = 114.
int DropShadowSize(int cellWidth, int cellHeight)
{
    int s = static_cast<int>(std::floor(std::min(cellWidth, cellHeight) * 0.05));
    s = s <= 5 ? 6 : std::min(s, 100);
    return s + s / 7;
}

RECT PreviewPageRect(const RECT& area, int pageWidth, int pageHeight)
{
    const int aw = area.right - area.left, ah = area.bottom - area.top;
    // An area or page without size gives an empty rectangle at the area's corner, which also keeps
    // the divisions below away from zero.
    if (aw <= 0 || ah <= 0 || pageWidth <= 0 || pageHeight <= 0)
        return RECT{area.left, area.top, area.left, area.top};
    // Tries the full width first and falls back to the full height if that is too tall. A 100 by
    // 200 page in a 200 by 100 area would need a height of 400, so it becomes 50 by 100 and starts
    // 75 pixels from the left.
    int w = aw, h = static_cast<int>(static_cast<double>(aw) * pageHeight / pageWidth);
    if (h > ah) {
        h = ah;
        w = static_cast<int>(static_cast<double>(ah) * pageWidth / pageHeight);
    }
    const int left = area.left + (aw - w) / 2, top = area.top + (ah - h) / 2;
    return RECT{left, top, left + w, top + h};
}

// Puts one picture on each page. in.full is dereferenced without a test, so a direct caller must
// set it; Paginate checks it first.
PaginationResult PaginateFullPage(const PaginationInput& in)
{
    PaginationResult r;
    const FullPageSettings& s = *in.full;
    const PageMetrics& m = in.metrics;
    Area a = PrintableArea(in, s);
    // Header and footer are drawn inside the margins; the pictures get what they leave.
    r.printable = RECT{a.left, a.top, a.right, a.bottom};
    MeasureHeaderFooter(in, s, a, r);
    if (a.pw <= 0 || a.ph <= 0) {
        // Margins, header and footer have used up the page. The result then has no pages, but the
        // header and footer heights are already filled in.
        r.doesNotFit = true;
        return r;
    }
    const bool useCaption = s.fUseCaption && !s.strCaptionText.empty();
    for (std::size_t j = 0; j < in.images.size(); ++j) {
        CPrintImage* image = in.images[j];
        if (!image)
            continue;
        // One PrintPage is made per image page and copy. Copies are the outer loop, so two copies
        // of a three-page image come out as 1 2 3 1 2 3.
        const int pageCount = PageCountOf(*image);
        for (int copy = 0; copy < std::max(1, in.copies); ++copy) {
            for (int p = 0; p < pageCount; ++p) {
                if (Stopped(in)) {
                    // The pages finished so far stay in the result, so the caller has to look at
                    // stopped to tell a partial run from a complete one.
                    r.stopped = true;
                    return r;
                }
                PrintItem item;
                item.image = image;
                item.name = image->GetName();
                item.imageIndex = static_cast<int>(j);
                item.page = p;
                int ch = 0;
                if (useCaption) {
                    item.caption = Caption(in, item.imageIndex, s.strCaptionText);
                    // Values above 2 are treated as left here, so a caption always starts from a
                    // valid alignment.
                    const UINT flags = (s.capAlign <= 2 ? AlignFlags(s.capAlign, kTextLeft) : kTextLeft) | kTextNoPrefix;
                    ch = CaptionHeight(in, s, a.pw);
                    item.captionFlags = flags | kTextWordBreak | kTextExternalLeading;
                }
                const int nativeW = image->GetNativeWidth(p), nativeH = image->GetNativeHeight(p);
                RECT src{0, 0, nativeW, nativeH};
                const RECT& req = in.sourceRect;
                // The source rectangle counts only when it has a positive width and height;
                // otherwise the whole image page is used. It is cut to the page's own size, and
                // the same rectangle applies to each image.
                if (req.right > req.left && req.bottom > req.top) {
                    src = req;
                    if (src.left < 1)
                        src.left = 0;
                    if (src.top < 1)
                        src.top = 0;
                    src.right = std::min<LONG>(src.right, nativeW);
                    src.bottom = std::min<LONG>(src.bottom, nativeH);
                }
                // A rectangle lying wholly outside a smaller picture would give a negative extent
                // here; it becomes 0, which the aspect step further down skips.
                const int srcW = std::max<int>(0, src.right - src.left), srcH = std::max<int>(0, src.bottom - src.top);
                const int kind = s.nSize;
                if (s.fIsAutoRotate) {
                    bool tall = false;
                    // Decides whether the target stands upright. Kinds 2 to 4 are sizes wider than
                    // high, so they fall to the default, while kind 5 is 8 by 10 inches and always
                    // upright.
                    switch (kind) {
                    case 1: tall = a.ph > a.pw; break;
                    case 5: tall = true; break;
                    case 6: tall = a.ph - ch > a.pw; break;
                    case 7: tall = in.customWidth < in.customHeight; break;
                    default: tall = false; break;
                    }
                    // A square picture counts as wide, so it is turned on an upright target.
                    // Rotation is set whenever picture and target lie in different directions.
                    const bool wide = srcH <= srcW;
                    item.rotated = (tall && wide) || (!tall && !wide) ? 1 : 0;
                }
                // From here on ex and ey are the picture's sides as they appear on paper, after
                // any rotation. Sizes and crop fractions below follow the paper's axes, not the
                // stored picture's.
                const int ex = item.rotated ? srcH : srcW, ey = item.rotated ? srcW : srcH;
                int width = 0, height = 0;
                switch (kind) {
                case 1: {
                    PageResolution dpi{72, 72};
                    if (const auto stored = image->GetPageResolution(p))
                        dpi = *stored;
                    // At zoom 1.0 the picture keeps its stored physical size, with 72 per inch
                    // assumed if none is stored: 600 pixels at 300 per inch are 2 inches, so 1200
                    // pixels on a 600 per inch device. Other zooms start from the screen
                    // resolution instead: 960 pixels at 96 per inch, zoomed by 0.5, take 5 inches.
                    // The lower bounds of 1 prevent a division by zero.
                    if (in.zoom == 1.0) {
                        width = MulDiv(ex, m.resX, std::max(1, dpi.x));
                        height = MulDiv(ey, m.resY, std::max(1, dpi.y));
                    } else {
                        width = static_cast<int>(MulDiv(ex, m.resX, std::max(1, m.screenX)) * in.zoom);
                        height = static_cast<int>(MulDiv(ey, m.resY, std::max(1, m.screenY)) * in.zoom);
                    }
                    break;
                }
                case 2: width = 5 * m.resX; height = static_cast<int>(3.5 * m.resY); break;
                case 3: width = 6 * m.resX; height = 4 * m.resY; break;
                case 4: width = 7 * m.resX; height = 5 * m.resY; break;
                case 5: width = 8 * m.resX; height = 10 * m.resY; break;
                case 7:
                    width = static_cast<int>(static_cast<float>(m.resX) * in.customWidth);
                    height = static_cast<int>(static_cast<float>(m.resY) * in.customHeight);
                    break;
                // The remaining kinds fill the free area, with the caption's height held back so
                // that it fits under the picture.
                default: width = a.pw; height = a.ph - ch; break;
                }
                // Kind 1 is left out because its size already comes from the picture's own pixels.
                // The tests for positive values protect the divisions below.
                if (s.fMaintainAspect && kind != 1 && ex > 0 && ey > 0 && width > 0 && height > 0) {
                    const double w = width, h = height, dex = ex, dey = ey;
                    if (s.fIsCropToFit) {
                        // To fill the target, the larger of the two scales is used and the other
                        // axis overflows. The crop is the fraction of the picture cut from each of
                        // the two sides: scaled to 400 for a height of 300, cropY is 100 / 400 *
                        // 0.5 = 0.125.
                        if (w / dex > h / dey) {
                            const int scaled = static_cast<int>(w / dex * dey);
                            item.cropY = scaled > 0 ? (scaled - h) / scaled * 0.5 : 0;
                        } else {
                            const int scaled = static_cast<int>(h / dey * dex);
                            item.cropX = scaled > 0 ? (scaled - w) / scaled * 0.5 : 0;
                        }
                    } else if (w / dex < h / dey) {
                        height = static_cast<int>(w / dex * dey);
                    } else {
                        width = static_cast<int>(h / dey * dex);
                    }
                }
                item.width = width;
                item.height = height;
                // The position numbers a three by three grid row by row: 5 gives column 2 and row
                // 1, the right edge at middle height. Positions of 9 and above stay in the bottom
                // row.
                switch (s.nPosition % 3) {
                case 0: item.x = a.left; break;
                case 1: item.x = a.left + (a.pw - width) / 2; break;
                default: item.x = a.right - width; break;
                }
                switch (std::min(s.nPosition / 3, 2)) {
                case 0: item.y = a.top; break;
                case 1: item.y = a.top + (a.ph - height) / 2; break;
                default: item.y = a.bottom - height; break;
                }
                if (useCaption)
                    item.captionRect = RECT{a.left, item.y + height, a.left + a.pw, item.y + height + ch};
                PrintPage page;
                page.items.push_back(std::move(item));
                r.pages.push_back(std::move(page));
            }
        }
    }
    return r;
}

// Lays the pictures out in a grid. Columns are settled first, because the caption's wrapped height
// depends on the cell width; rows follow, because header, footer and captions take from the
// height. in.sheet must be set, and the settings behind it are changed.
PaginationResult PaginateContactSheet(const PaginationInput& in)
{
    PaginationResult r;
    ContactSheetSettings& s = *in.sheet;
    const PageMetrics& m = in.metrics;
    Area a = PrintableArea(in, s);
    const bool file = in.format == 3;
    // Frame and spacing follow the same rule as the margins: pixels for format 3, otherwise inches
    // times resolution.
    const int fx = file ? static_cast<int>(s.xFrameThickness) : static_cast<int>(m.resX * s.xFrameThickness);
    const int fy = file ? static_cast<int>(s.yFrameThickness) : static_cast<int>(m.resY * s.yFrameThickness);
    const int sx = std::max(0, file ? static_cast<int>(s.xThumbSpacing) : static_cast<int>(m.resX * s.xThumbSpacing));
    const int sy = std::max(0, file ? static_cast<int>(s.yThumbSpacing) : static_cast<int>(m.resY * s.yThumbSpacing));
    const int frameX = s.fUseFrame ? std::max(0, fx) : 0, frameY = s.fUseFrame ? std::max(0, fy) : 0;
    // The smallest pitch a cell may have: a 32 pixel thumbnail plus its frame on both sides and
    // one gap. Negative gaps and frames were raised to 0, so cw and ch are at least 32 and can be
    // divided by.
    int cw = sx + 2 * frameX + 32, ch = sy + 2 * frameY + 32;
    int shadow = 0;
    if (s.fUseDropShadow) {
        // The shadow is sized from the smallest pitch, before it is added to that pitch, and keeps
        // this size even when the final cells are much larger.
        shadow = DropShadowSize(cw, ch);
        cw += shadow;
        ch += shadow;
    }
    // Returns the result without pages, but with the header, footer and maximum values gathered so
    // far.
    auto notFit = [&r]() {
        r.pages.clear();
        r.doesNotFit = true;
        return r;
    };
    if (a.pw <= 0 || a.pw / cw == 0)
        return notFit();
    int mc = a.pw / cw;
    // The last column needs no gap after it, so one more may fit. With a pitch of 72, a gap of 40
    // and 1000 pixels, the division gives 13, but 14 columns need only 14 * 72 - 40 = 968.
    if (a.pw >= cw * (a.pw / cw + 1) - sx)
        ++mc;
    r.maxColumns = mc;
    if (s.iMaxColumns != mc || mc < s.thumbColumns)
        s.iMaxColumns = mc;
    // Stored counts of 0 or less would divide by zero below.
    const int columns = std::clamp<int>(s.thumbColumns, 1, mc);
    s.thumbColumns = static_cast<std::int16_t>(columns);
    // Gaps lie only between columns: 1000 pixels with 4 columns and a gap of 40 leave (1000 - 120)
    // / 4 = 220 for each cell.
    const int cellW = (a.pw - sx * (columns - 1)) / columns;

    r.printable = RECT{a.left, a.top, a.right, a.bottom};
    MeasureHeaderFooter(in, s, a, r);
    const bool useCaption = s.fUseCaption && !s.strCaptionText.empty();
    UINT captionFlags = 0;
    int capH = 0;
    if (useCaption) {
        // The caption alignment numbers a three by three grid: the row picks the side and the
        // column the text alignment. The middle row leaves the stored side as it is, and any value
        // other than 0 puts the caption below.
        const int row = s.capAlign / 3;
        if (row == 0)
            s.captionBelow = 0;
        else if (row == 2)
            s.captionBelow = 7;
        captionFlags = AlignFlags(s.capAlign % 3, kTextLeft) | kTextNoPrefix | (in.format == 2 ? kTextEditControl : 0);
        capH = CaptionHeight(in, s, cellW);
        captionFlags |= kTextWordBreak | kTextExternalLeading;
    }
    s.captionHeight = capH;
    if (a.ph <= 0 || a.ph / ch == 0)
        return notFit();
    int mr = a.ph / ch;
    if (a.ph >= ch * (a.ph / ch + 1) - sy)
        ++mr;
    r.maxRows = mr;
    if (s.iMaxRows != mr || mr < s.thumbRows)
        s.iMaxRows = mr;
    const int rows = std::clamp<int>(s.thumbRows, 1, mr);
    s.thumbRows = static_cast<std::int16_t>(rows);
    // Each row gives up its own caption height as well as the gaps between rows: 1000 pixels, 4
    // rows, a gap of 40 and captions of 50 leave (1000 - 120 - 200) / 4 = 170.
    const int cellH = (a.ph - sy * (rows - 1) - (useCaption ? capH : 0) * rows) / rows;
    // The frame is taken off both sides but the shadow only once, since it shows on one side of
    // each axis.
    const int tw = cellW - 2 * frameX - shadow, th = cellH - 2 * frameY - shadow;
    if (cellW <= 0 || cellH <= 0 || tw <= 0 || th <= 0)
        return notFit();
    s.siThumbFrame = SIZE{cellW, cellH};
    s.siThumbnail = SIZE{tw, th};
    const int rowPitch = cellH + (useCaption ? capH : 0);

    int col = 0, row = 0;
    bool open = false;
    for (std::size_t j = 0; j < in.images.size(); ++j) {
        CPrintImage* image = in.images[j];
        if (!image)
            continue;
        const int pageCount = PageCountOf(*image);
        for (int copy = 0; copy < std::max(1, in.copies); ++copy) {
            for (int p = 0; p < pageCount; ++p) {
                if (Stopped(in)) {
                    r.stopped = true;
                    return r;
                }
                // A page is opened only when an item needs it, so 8 pictures on a 2 by 2 sheet
                // give exactly 2 pages and no empty third one.
                if (!open) {
                    r.pages.emplace_back();
                    open = true;
                }
                PrintItem item;
                item.image = image;
                item.name = image->GetName();
                item.imageIndex = static_cast<int>(j);
                item.page = p;
                if (useCaption) {
                    item.caption = Caption(in, item.imageIndex, s.strCaptionText);
                    item.captionFlags = captionFlags;
                }
                item.cellX = (cellW + sx) * col + a.left;
                item.x = item.cellX + frameX;
                item.cellY = row * (sy + rowPitch) + a.top;
                item.y = item.cellY + frameY;
                if (useCaption) {
                    item.captionRect.left = item.cellX;
                    item.captionRect.right = item.cellX + cellW;
                    if (s.captionBelow) {
                        item.captionRect.top = item.cellY + cellH + 1;
                        item.captionRect.bottom = item.captionRect.top + capH;
                    } else {
                        item.captionRect.top = item.cellY;
                        item.captionRect.bottom = item.cellY + capH;
                        // With the caption on top, the cell itself moves down below it, so cellY
                        // afterwards marks the frame's top and the picture position has to be
                        // worked out again.
                        item.cellY = item.captionRect.bottom + 1;
                        item.y = item.cellY + frameY;
                    }
                }
                // The box records the full thumbnail field before the picture is fitted and
                // centred in it.
                item.box = RECT{item.x, item.y, item.x + tw, item.y + th};
                const int w0 = image->GetWidth(p), h0 = image->GetHeight(p);
                if (w0 > 0 && h0 > 0) {
                    // Compares the picture's aspect with the box's. A 400 by 200 picture in a 200
                    // by 200 box gives 2, so it takes the full width and a height of 100, and the
                    // centring below moves it down by 50.
                    const float ratio = (static_cast<float>(w0) / static_cast<float>(h0)) /
                                        (static_cast<float>(tw) / static_cast<float>(th));
                    if (ratio < 1.0f) {
                        item.width = static_cast<int>(static_cast<float>(tw) * ratio + 0.5f);
                        item.height = th;
                    } else {
                        item.width = tw;
                        item.height = static_cast<int>(static_cast<float>(th) / ratio + 0.5f);
                    }
                    // A very narrow picture can round to nothing, such as 1 by 1000 in a 200 pixel
                    // box, and the whole sheet then counts as not fitting.
                    if (item.width <= 0 || item.height <= 0)
                        return notFit();
                } else {
                    // A picture without a size keeps its cell; drawing finds nothing to show.
                    item.width = tw;
                    item.height = th;
                }
                item.x += (tw - item.width) / 2;
                item.y += (th - item.height) / 2;
                r.pages.back().items.push_back(std::move(item));
                if (++col == columns) {
                    col = 0;
                    if (++row == rows) {
                        row = 0;
                        open = false;
                    }
                }
            }
        }
    }
    return r;
}

// Spreads the pictures over the predefined cells of a layout. All slots are listed first, so the
// number of pages is known before any is built.
PaginationResult PaginateLayout(const PaginationInput& in)
{
    PaginationResult r;
    const CLayout* layout = in.layout;
    if (!layout)
        return r;
    const PageMetrics& m = in.metrics;
    const int copies = std::max(1, in.copies);
    struct Slot {
        CPrintImage* image;
        int index;
        int page;
    };
    std::vector<Slot> slots;
    for (std::size_t j = 0; j < in.images.size(); ++j) {
        CPrintImage* image = in.images[j];
        if (!image)
            continue;
        const int pageCount = PageCountOf(*image);
        for (int copy = 0; copy < copies; ++copy)
            for (int p = 0; p < pageCount; ++p)
                slots.push_back({image, static_cast<int>(j), p});
    }
    // A square page counts as portrait. The layout keeps separate cells for each direction, but
    // one page size, whose sides are swapped for landscape further down.
    const bool landscape = m.height < m.width;
    const std::vector<RECT>& cells = landscape ? layout->LandscapeCells : layout->PortraitCells;
    if (cells.empty() || slots.empty())
        return r;
    // Rounds up, so 10 slots on 4 cells need (10 + 3) / 4 = 3 pages and the last one is partly
    // filled.
    const std::size_t pageCount = (slots.size() + cells.size() - 1) / cells.size();
    // Layout units are tenths of a millimetre, 254 to the inch, so a cell 508 units wide takes 600
    // pixels at 300 per inch.
    const double kx = m.resX / 254.0, ky = m.resY / 254.0;
    const int blockW = landscape ? layout->PageHeight : layout->PageWidth;
    const int blockH = landscape ? layout->PageWidth : layout->PageHeight;
    // Centres the layout's page on the real one. When the layout is larger than the paper, the
    // offset turns negative.
    const int x0 = static_cast<int>((m.width - blockW * kx) * 0.5 + 0.5);
    const int y0 = static_cast<int>((m.height - blockH * ky) * 0.5 + 0.5);
    const bool fullPage = layout->Id == 1 || layout->Id == 2;
    std::size_t next = 0;
    for (std::size_t pg = 0; pg < pageCount; ++pg) {
        PrintPage page;
        for (const RECT& cell : cells) {
            if (next >= slots.size())
                break;
            if (Stopped(in)) {
                // Unlike the other two layouts, this one drops its finished pages when stopped.
                r.pages.clear();
                r.stopped = true;
                return r;
            }
            const Slot& slot = slots[next++];
            PrintItem item;
            // Layouts 1 and 2 ignore the cell's rectangle and fill the page inside its unprintable
            // border, taken equally from both sides.
            if (fullPage) {
                item.x = m.offsetX;
                item.y = m.offsetY;
                item.width = m.width - 2 * m.offsetX;
                item.height = m.height - 2 * m.offsetY;
            } else {
                item.x = x0 + static_cast<int>(cell.left * kx + 0.5);
                item.y = y0 + static_cast<int>(cell.top * ky + 0.5);
                item.width = static_cast<int>((cell.right - cell.left) * kx + 0.5);
                item.height = static_cast<int>((cell.bottom - cell.top) * ky + 0.5);
            }
            item.image = slot.image;
            item.page = slot.page;
            item.name = slot.image->GetName();
            item.imageIndex = slot.index;
            double u = slot.image->GetNativeWidth(slot.page), t = slot.image->GetNativeHeight(slot.page);
            // One picture or cell without a size ends the run with no pages and neither doesNotFit
            // nor stopped set. It also keeps zero out of the divisions below.
            if (u <= 0 || t <= 0 || item.width <= 0 || item.height <= 0) {
                r.pages.clear();
                return r;
            }
            if (layout->AutoRotate && ((t < u && item.height > item.width) || (u < t && item.width > item.height))) {
                item.rotated = 1;
                // The sides are swapped so that the fitting below works on the picture as it lies
                // on the paper.
                std::swap(u, t);
            }
            if (layout->Id == 3) {
                item.caption = item.name;
                item.captionFlags = kTextCenter | kTextNoPrefix | kTextWordBreak;
                item.captionRect =
                    RECT{item.x, item.y + item.height + 10, item.x + item.width, item.y + item.height + 110};
            }
            const double w = item.width, h = item.height;
            if (layout->FitWhole) {
                // The smaller scale shows the whole picture, and the freed space is split evenly
                // on the other axis, so x and y must move before the size is replaced.
                if (w / u < h / t) {
                    const int newH = static_cast<int>(t * w / u + 0.5);
                    item.y += static_cast<int>((item.height - newH) * 0.5 + 0.5);
                    item.height = newH;
                } else {
                    const int newW = static_cast<int>(u * h / t + 0.5);
                    item.x += static_cast<int>((item.width - newW) * 0.5 + 0.5);
                    item.width = newW;
                }
            } else if (w / u > h / t) {
                // Fills the cell and cuts the overflow equally from both ends. A 400 by 400
                // picture in a 300 by 200 cell scales to 300 high, so cropY is 50 / 300, about
                // 0.167.
                const double scaled = t * w / u;
                item.cropY = (scaled - h) * 0.5 / scaled;
            } else {
                const double scaled = u * h / t;
                item.cropX = (scaled - w) * 0.5 / scaled;
            }
            page.items.push_back(std::move(item));
        }
        r.pages.push_back(std::move(page));
    }
    return r;
}

PaginationResult Paginate(const PaginationInput& input)
{
    // The copy is made to fill in the measure without touching the caller's input. Its pointers
    // still lead to the caller's objects, so the contact sheet's changes do reach them. A missing
    // settings object or an unknown format gives an empty result.
    PaginationInput in = input;
    if (!in.measure)
        in.measure = DefaultTextMeasure();
    switch (in.format) {
    case 1: return in.full ? PaginateFullPage(in) : PaginationResult{};
    case 2:
    case 3: return in.sheet ? PaginateContactSheet(in) : PaginationResult{};
    case 4: return PaginateLayout(in);
    default: return {};
    }
}

} // namespace orquil::print
