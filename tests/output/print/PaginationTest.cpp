/*
 * Feeds the paginator pictures that are nothing but a size, a page count and perhaps a resolution,
 * and compares the placed items with pixel values worked out by hand. A test fills a
 * PaginationInput with page metrics, raw picture pointers, the settings for its format and a text
 * measure, then calls Paginate. Format 1 reads the full-page settings, format 3 the contact sheet
 * and format 4 a layout. The input holds pointers, so settings and pictures must outlive the call,
 * and a change to the settings reaches the next call without refilling the input. Paginate also
 * writes back into the contact sheet settings, which several checks read.
 */
#include "output/print/CPrintImage.h"
#include "output/print/Pagination.h"

#include <gtest/gtest.h>

#include <memory>
#include <vector>

namespace pagination_test {

using namespace orquil::print;

/// A picture of fixed size and pages, with an optional stored resolution.
class FakeImage : public CPrintImage {
public:
    // The base class gets a null document. The overrides below answer from the fields and ignore
    // the page index, so the pages of one fake picture share a size and a resolution.
    FakeImage(int width, int height, int pages = 1, std::optional<PageResolution> dpi = std::nullopt)
        : CPrintImage(u"/pictures/fake.jpg", nullptr, false), m_width(width), m_height(height), m_pages(pages), m_dpi(dpi)
    {
    }
    int GetNativeWidth(int) override { return m_width; }
    int GetNativeHeight(int) override { return m_height; }
    int GetWidth(int) override { return m_width; }
    int GetHeight(int) override { return m_height; }
    int GetPageCount() override { return m_pages; }
    bool IsPageInfoComplete() override { return true; }
    std::optional<PageResolution> GetPageResolution(int) override { return m_dpi; }

private:
    int m_width, m_height, m_pages;
    std::optional<PageResolution> m_dpi;
};

/// Lines 10 pixels high; wrapped text one line per 100 pixels of text width.
int FixedMeasure(const PrintLogFont&, int, const std::u16string& text, int width, bool wrap)
{
    if (!wrap)
        return 10;
    const int textWidth = static_cast<int>(text.size()) * 10;
    // Divides rounding up: 25 characters are 250 pixels, and at width 100 that gives (250 + 99) /
    // 100 = 3 lines, so 30 pixels. The outer max keeps one line for empty text, and the inner one
    // avoids dividing by a zero width.
    return 10 * std::max(1, (textWidth + width - 1) / std::max(1, width));
}

PageMetrics Letter300()
{
    // 2550 x 3300 pixels at 300 dpi is 8.5 x 11 inches. The screen stays at 96 dpi, which the
    // zoomed full-page case depends on.
    PageMetrics m;
    m.width = 2550;
    m.height = 3300;
    m.resX = m.resY = 300;
    m.offsetX = m.offsetY = 50;
    m.screenX = m.screenY = 96;
    return m;
}

TEST(PrintResolution, ExifUnitsBecomeDotsPerInch)
{
    struct Case {
        double x, y;
        int unit;
        std::optional<int> dpi;
    };
    // Unit 3 counts per centimetre, so 300 becomes 300 * 2.54 = 762; unit 2 is already per inch.
    // One axis that is not positive is enough to reject the pair, as 72 with -1 shows.
    const Case cases[] = {{300, 300, 3, 762}, {300, 300, 2, 300}, {0, 0, 2, std::nullopt}, {72, -1, 2, std::nullopt}};
    for (const Case& c : cases) {
        const auto dpi = ExifResolutionToDpi(c.x, c.y, c.unit);
        ASSERT_EQ(dpi.has_value(), c.dpi.has_value()) << c.x << " unit " << c.unit;
        if (dpi) {
            EXPECT_EQ(dpi->x, *c.dpi);
        }
    }
}

TEST(FullPagePagination, SizesPositionsAndTurns)
{
    struct Case {
        const char* what;
        int imageW, imageH;
        std::optional<PageResolution> dpi;
        int nSize;
        std::uint8_t autoRotate, cropToFit, position;
        double zoom;
        int width, height, x, y, rotated;
        double cropX, cropY;
    };
    // Letter at 300 dpi, 1 in margins: the printable area is 1950 x 2700 from (300, 300).
    const Case cases[] = {
        {"actual size at 762 dpi", 1524, 762, PageResolution{762, 762}, 1, 0, 0, 0, 1.0, 600, 300, 300, 300, 0, 0, 0},
        {"actual size without resolution", 720, 144, std::nullopt, 1, 0, 0, 0, 1.0, 3000, 600, 300, 300, 0, 0, 0},
        {"zoomed viewer print follows the screen", 960, 480, PageResolution{600, 600}, 1, 0, 0, 0, 0.5, 1500, 750, 300,
         300, 0, 0, 0},
        {"fit to page keeps the aspect", 4000, 2000, std::nullopt, 6, 0, 0, 4, 1.0, 1950, 975, 300, 1162, 0, 0, 0},
        {"auto-rotate turns a wide picture on a tall page", 4000, 2000, std::nullopt, 6, 1, 0, 4, 1.0, 1350, 2700,
         600, 300, 1, 0, 0},
        {"4 x 6 in crop to fit", 3000, 3000, std::nullopt, 3, 0, 1, 0, 1.0, 1800, 1200, 300, 300, 0, 0, 1.0 / 6},
        {"bottom right", 1000, 1000, std::nullopt, 2, 0, 0, 8, 1.0, 1050, 1050, 1200, 1950, 0, 0, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        FakeImage image(c.imageW, c.imageH, 1, c.dpi);
        FullPageSettings s;
        s.nSize = static_cast<std::uint8_t>(c.nSize);
        s.fIsAutoRotate = c.autoRotate;
        s.fIsCropToFit = c.cropToFit;
        s.nPosition = c.position;
        PaginationInput in;
        in.format = 1;
        in.metrics = Letter300();
        in.full = &s;
        in.images = {&image};
        in.zoom = c.zoom;
        in.measure = FixedMeasure;
        const PaginationResult r = Paginate(in);
        ASSERT_EQ(r.pages.size(), 1u);
        // The checked at() turns a page without items into an exception the test reports, where
        // operator[] would read past the end.
        const PrintItem& item = r.pages[0].items.at(0);
        EXPECT_EQ(item.width, c.width);
        EXPECT_EQ(item.height, c.height);
        EXPECT_EQ(item.x, c.x);
        EXPECT_EQ(item.y, c.y);
        EXPECT_EQ(item.rotated, c.rotated);
        EXPECT_NEAR(item.cropX, c.cropX, 1e-6);
        EXPECT_NEAR(item.cropY, c.cropY, 1e-6);
    }
}

TEST(FullPagePagination, PagesCopiesHeadersAndEmptyAreas)
{
    FakeImage one(100, 100), two(100, 100, 2);
    FullPageSettings s;
    s.fUseHeader = 1;
    s.strHdrText = u"[Page]";
    s.fUseFooter = 1;
    s.strFtrText = u"footer";
    s.bFooterNumLines = 1;
    s.footerNumLines = 0; // clamped to one line, never a negative height
    PaginationInput in;
    in.format = 1;
    in.metrics = Letter300();
    in.full = &s;
    in.images = {&one, &two};
    in.copies = 2;
    in.measure = FixedMeasure;
    const PaginationResult r = Paginate(in);
    // One page plus two pages makes three, times two copies is six. The last entry shows page
    // index 1 of the second picture whether copies are grouped by set or by page, so the checks do
    // not fix that order.
    EXPECT_EQ(r.pages.size(), 6u);
    EXPECT_EQ(r.headerHeight, 10);
    EXPECT_EQ(r.footerHeight, 10);
    // Header and footer take their lines inside the margins; the picture gets the rest.
    EXPECT_EQ(r.printable.top, 300);
    EXPECT_EQ(r.printable.bottom, 3000);
    EXPECT_EQ(r.pages[0].items[0].y, 310);
    EXPECT_EQ(r.pages[5].items[0].page, 1);

    // Margins wider than the paper leave nothing printable: no pages, no crash.
    s.marginLeft = s.marginRight = 5.0f;
    const PaginationResult none = Paginate(in);
    EXPECT_TRUE(none.pages.empty());
    EXPECT_TRUE(none.doesNotFit);
}

TEST(ContactSheetPagination, GridShadowsAndGuards)
{
    EXPECT_EQ(DropShadowSize(40, 40), 6);
    EXPECT_EQ(DropShadowSize(3000, 3000), 114);
    struct Case {
        const char* what;
        int pageW;
        float spacing;
        int columns, rows;
        int images;
        int wantColumns, wantPages;
    };
    // File format: pixels, no margins; the minimum cell pitch is spacing + 32.
    const Case cases[] = {
        {"last column needs no gap", 3 * 33 - 1, 1.0f, 5, 1, 3, 3, 1},
        {"one pixel short of the third", 3 * 33 - 2, 1.0f, 5, 1, 3, 2, 2},
        {"stored zero columns and rows", 1000, 10.0f, 0, 0, 3, 1, 3},
        {"negative counts", 1000, 10.0f, -4, -4, 2, 1, 2},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // The input keeps raw pointers, so this vector owns the pictures until the checks are
        // done.
        std::vector<std::unique_ptr<FakeImage>> owned;
        PaginationInput in;
        for (int i = 0; i < c.images; ++i) {
            owned.push_back(std::make_unique<FakeImage>(200, 100));
            in.images.push_back(owned.back().get());
        }
        ContactSheetSettings s;
        s.marginLeft = s.marginRight = s.marginTop = s.marginBottom = 0;
        s.xThumbSpacing = s.yThumbSpacing = c.spacing;
        s.thumbColumns = static_cast<std::int16_t>(c.columns);
        s.thumbRows = static_cast<std::int16_t>(c.rows);
        in.format = 3;
        in.metrics.width = c.pageW;
        in.metrics.height = 200;
        in.metrics.resX = in.metrics.resY = 100;
        in.sheet = &s;
        in.measure = FixedMeasure;
        const PaginationResult r = Paginate(in);
        ASSERT_FALSE(r.doesNotFit);
        // The column count that really fits is written back into the settings: the requested 5
        // becomes 3 or 2.
        EXPECT_EQ(s.thumbColumns, c.wantColumns);
        EXPECT_EQ(r.pages.size(), static_cast<std::size_t>(c.wantPages));
    }
}

TEST(ContactSheetPagination, CellsWithFramesShadowsAndCaptions)
{
    FakeImage wide(200, 100), tall(100, 200), empty(0, 0);
    ContactSheetSettings s;
    s.marginLeft = s.marginRight = s.marginTop = s.marginBottom = 10;
    s.xThumbSpacing = s.yThumbSpacing = 20;
    s.xFrameThickness = s.yFrameThickness = 5;
    s.fUseFrame = 1;
    s.fUseDropShadow = 1;
    s.fUseCaption = 1;
    s.strCaptionText = u"name";
    s.capAlign = 7; // centred below
    s.thumbColumns = 2;
    s.thumbRows = 1;
    PaginationInput in;
    in.format = 3;
    in.metrics.width = 520;
    in.metrics.height = 400;
    in.metrics.resX = in.metrics.resY = 100;
    in.sheet = &s;
    in.images = {&wide, &tall, &empty};
    in.measure = FixedMeasure;
    const PaginationResult r = Paginate(in);
    ASSERT_FALSE(r.doesNotFit);
    ASSERT_EQ(r.pages.size(), 2u);
    // Cell: (500 - 20) / 2 = 240 wide; (380 - 10) = 370 high; shadow 6 + 0.
    EXPECT_EQ(s.siThumbFrame.cx, 240);
    EXPECT_EQ(s.siThumbFrame.cy, 370);
    // A frame of 5 on both sides and a shadow of 6 leave 240 - 16 = 224 by 370 - 16 = 354 for the
    // picture. The 2:1 picture is limited by width and becomes 224 x 112; the 1:2 picture is
    // limited by height and becomes 354 high.
    EXPECT_EQ(s.siThumbnail.cx, 240 - 10 - 6);
    EXPECT_EQ(s.siThumbnail.cy, 370 - 10 - 6);
    const PrintItem& first = r.pages[0].items[0];
    EXPECT_EQ(first.cellX, 10);
    EXPECT_EQ(first.width, 224);
    EXPECT_EQ(first.height, 112);
    EXPECT_EQ(first.x, 15);
    EXPECT_EQ(first.captionRect.top, 10 + 370 + 1);
    EXPECT_EQ(first.captionFlags & kTextCenter, kTextCenter);
    const PrintItem& second = r.pages[0].items[1];
    EXPECT_EQ(second.cellX, 10 + 240 + 20);
    EXPECT_EQ(second.height, 354);
    // A picture without a size keeps its cell instead of dividing by zero.
    const PrintItem& third = r.pages[1].items[0];
    EXPECT_EQ(third.width, 224);

    // A page too small for any cell does not fit.
    in.metrics.width = 40;
    EXPECT_TRUE(Paginate(in).doesNotFit);
}

TEST(LayoutPagination, CellsPagesAndDeviceResolution)
{
    const std::vector<CLayout> layouts = BuildStandardLayouts();
    std::vector<std::unique_ptr<FakeImage>> owned;
    PaginationInput in;
    for (int i = 0; i < 7; ++i) {
        owned.push_back(std::make_unique<FakeImage>(1200, 800));
        in.images.push_back(owned.back().get());
    }
    in.format = 4;
    in.layout = FindLayout(layouts, 8); // four 89 x 127 mm cells
    in.metrics.width = 5100;            // Letter at 600 x 300 dpi
    in.metrics.height = 3300;
    in.metrics.resX = 600;
    in.metrics.resY = 300;
    in.measure = FixedMeasure;
    // Landscape in device pixels (5100 > 3300), so the landscape cells apply.
    PaginationResult r = Paginate(in);
    ASSERT_EQ(r.pages.size(), 2u);
    EXPECT_EQ(r.pages[1].items.size(), 3u);
    const PrintItem& item = r.pages[0].items[0];
    // 127 mm wide and 89 mm high cells: 3000 x 1051 device pixels.
    EXPECT_EQ(item.width, static_cast<int>(1270 * 600 / 254.0 + 0.5));
    EXPECT_EQ(item.height, static_cast<int>(890 * 300 / 254.0 + 0.5));
    EXPECT_EQ(item.rotated, 0);
    EXPECT_GT(item.cropY, 0.0);

    // Square pictures on portrait cells: no turn; wide pictures on tall cells turn.
    in.metrics.width = 2550;
    in.metrics.height = 3300;
    in.metrics.resX = in.metrics.resY = 300;
    r = Paginate(in);
    ASSERT_FALSE(r.pages.empty());
    EXPECT_EQ(r.pages[0].items[0].rotated, 1);

    // Unlike the contact sheet, which keeps a cell for a picture without a size, the layout makes
    // no page when that is its sole picture.
    FakeImage sizeless(0, 0);
    in.images = {&sizeless};
    EXPECT_TRUE(Paginate(in).pages.empty());
}

TEST(PreviewPage, LargestRectangleOfThePaperShape)
{
    // Height limits the fit: 400 * 2550 / 3300 is 309.1, cut to 309, and the left edge is (400 -
    // 309) / 2 = 45. An empty area must give an empty rectangle.
    const RECT r = PreviewPageRect(RECT{0, 0, 400, 400}, 2550, 3300);
    EXPECT_EQ(r.bottom - r.top, 400);
    EXPECT_EQ(r.right - r.left, 309);
    EXPECT_EQ(r.left, 45);
    const RECT none = PreviewPageRect(RECT{0, 0, 0, 0}, 2550, 3300);
    EXPECT_EQ(none.right - none.left, 0);
}

} // namespace pagination_test
