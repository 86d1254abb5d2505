// The thumbnail cell painter: cell geometry for box sizes and modes, picture placement without
// enlargement, hit tests, and the colours a cell is painted in by its draw flags.

#include "BrowserTestSupport.h"
#include "browser/CThumbnail.h"
#include "imaging/CDIB.h"
#include "imaging/CDIBFactory.h"
#include "options/COptions.h"
#include "options/ThumbnailOptions.h"
#include "platform/gdi/CDC.h"
#include "platform/gdi/GdiPaint.h"
#include "ui/ColorSchemes.h"

#include <QApplication>
#include <QFontMetrics>
#include <QPainter>

#include <cstdlib>

namespace orquil::test {
namespace {

/// A painter host with switchable options and one solid picture.
class PainterHost final : public IThumbnailInterface {
public:
    BOOL HasAnyOverlay() override { return FALSE; }
    BOOL HasCornerOverlays() override { return corner; }
    BOOL HasIconOverlays() override { return icons; }
    // Of the overlay switches, 14 alone follows a test's setting; any other index reads as off.
    BOOL GetOverlaySwitch(int index) override { return index == 14 && label; }
    BOOL ShowShortcutOverlay() override { return shortcutOverlay; }
    int GetThumbsFieldLines(int) override { return 1; }
    BOOL GetThumbsFieldText(int, int, std::u16string& text) override
    {
        text = u"line";
        return TRUE;
    }
    int GetThumbsFieldCount() override { return lines; }
    int GetThumbsLineTotal() override { return lines; }
    int GetTilesFieldLines(int) override { return 1; }
    BOOL GetTilesFieldText(int, int, std::u16string& text) override
    {
        text = u"tile";
        return TRUE;
    }
    int GetTilesFieldCount() override { return 2; }
    int GetItemIconIndex(int) override { return -1; }
    // Both sizes hand out the same buffer, so the painter reads the very bytes a test writes into
    // the picture.
    CDIBPtr GetItemThumbnailSmall(int) override { return picture; }
    CDIBPtr GetItemThumbnail(int) override { return picture; }
    BOOL AreLabelsShown() override { return labels; }
    BOOL GetShowDropShadow() override { return shadow; }
    BOOL GetShowThumbFrame() override { return frame; }
    BOOL GetShowThumbBackground() override { return FALSE; }
    BOOL GetShowThumbOutline() override { return FALSE; }
    int GetThumbnailTag() override { return 0; }
    SIZE GetItemImageSize(int) override
    {
        // Counts the requests, so that a test can tell whether a paint needed the file's size at
        // all.
        ++sizeAsked;
        return fileSize;
    }
    // Red, green and blue are equal in the greys returned here, so the byte order of a COLORREF
    // cannot hide a mistake.
    COLORREF GetBackgroundColor() override { return 0xE1E1E1; }
    COLORREF GetOutlineColor(int) override { return 0xF5F5F5; }
    COLORREF GetThumbBackColor() override { return 0xEBEBEB; }
    COLORREF GetTextColor() override { return 0x404040; }
    BOOL GetHighQualityScaling() override { return highQuality; }
    BOOL IsReorderEnabled() override { return FALSE; }
    void DrawOverlays(int, QPainter&, const RECT&, BOOL) override {}
    void DrawHotSpots(int, QPainter&, const RECT&, int) override {}
    BOOL OnHotSpotClick(int, const RECT&, POINT, BOOL) override { return FALSE; }
    BOOL IsItemTagged(int) override { return FALSE; }

    BOOL corner = FALSE;
    BOOL icons = FALSE;
    BOOL label = FALSE;
    BOOL labels = TRUE;
    BOOL shadow = FALSE;
    BOOL frame = TRUE;
    BOOL highQuality = TRUE;
    BOOL shortcutOverlay = TRUE;
    int lines = 0;
    // Larger than the boxes most tests paint, so by default a small picture is scaled up to fill
    // its area. Tests that need a 40 x 30 picture at its own size set this to 40 x 30 as well.
    SIZE fileSize{4000, 3000};
    // Null until a test sets it, which stands for an item without a thumbnail.
    CDIBPtr picture;
    int sizeAsked = 0;
};

bool SameRect(const RECT& a, const RECT& b)
{
    return a.left == b.left && a.top == b.top && a.right == b.right && a.bottom == b.bottom;
}

class ThumbnailPainterTest : public BrowserUiTest {
protected:
    // The factory must exist before a test calls Acquire to make a picture; it is created once for
    // the suite.
    static void SetUpTestSuite() { CDIBFactory::CreateInstance(); }
    // The painter is given the address of the host, which is declared before it and so is
    // destroyed after it. The last argument is the display gamma; 1.0 leaves colours as they are.
    void SetUp() override { m_painter.Init(&m_host, QApplication::font(), QApplication::font(), 1.0); }
    PainterHost m_host;
    CThumbnail m_painter;
};

TEST_F(ThumbnailPainterTest, GeometryOfBoxesAndModes)
{
    struct Case {
        SIZE box;
        BOOL frame;
        int margin;
        int frameWidth;
        RECT pictureBox;
    };
    // The picture box starts at the margin and adds the frame on both sides of the box: 5 + 130 +
    // 2 * 4 = 143 and 5 + 97 + 2 * 4 = 110. For 320 x 320 both grow: 8 + 320 + 2 * 11 = 350.
    // Without a frame only the margin is added.
    const Case cases[] = {
        {{130, 97}, TRUE, 5, 4, {5, 5, 143, 110}},
        {{320, 320}, TRUE, 8, 11, {8, 8, 350, 350}},
        {{130, 97}, FALSE, 5, 0, {5, 5, 135, 102}},
        {{60, 40}, TRUE, 5, 4, {5, 5, 73, 53}},
    };
    for (const Case& c : cases) {
        // The painter asks the host at each call, so the switch takes effect without another Init.
        m_host.frame = c.frame;
        EXPECT_EQ(CThumbnail::GetMargin(c.box), c.margin);
        EXPECT_EQ(m_painter.GetFrameWidth(c.box), c.frameWidth);
        EXPECT_TRUE(SameRect(m_painter.GetPictureBoxRect(c.box, 0), c.pictureBox)) << c.box.cx;
    }

    m_host.frame = TRUE;
    // Tile mode with a box narrower than 200: the cell is still at least 200 + w wide, and never
    // lower than the minimum tile height.
    const SIZE small{60, 40};
    const RECT tile = m_painter.GetCellRect(small, 1);
    // Box width, 200 for the text, the frame of 4 on both sides and the margin of 5 on both sides:
    // 278.
    EXPECT_EQ(tile.right, 60 + 200 + 8 + 10);
    EXPECT_GE(tile.bottom, m_painter.GetMinTileHeight(small));
    const int lh = m_painter.GetInfoLineHeight();
    m_host.corner = TRUE;
    m_host.icons = TRUE;
    m_host.lines = 2;
    const SIZE box{130, 97};
    // The corner and the icon overlays add 16 each, the two info lines their height plus 2, then
    // come the frame and the margins. Mode 2 below drops the info lines and is 147 high.
    EXPECT_EQ(m_painter.GetCellRect(box, 0).bottom, 97 + 16 + 16 + 2 * lh + 2 + 8 + 10);
    EXPECT_EQ(m_painter.GetCellRect(box, 2).bottom, 97 + 16 + 16 + 8 + 10);
    // The label band begins where the cell ends, so a cell rectangle alone does not cover the
    // item's name. Callers that lay out or hit-test items must add the band.
    EXPECT_EQ(m_painter.GetLabelRect(box, 0).top, m_painter.GetCellRect(box, 0).bottom);

    // Labels off: the label band moves above the info lines, and the grouped list's cell grows.
    m_host.labels = FALSE;
    const RECT info = m_painter.GetInfoRect(box, 0);
    EXPECT_EQ(m_painter.GetLabelRect(box, 0).bottom, info.top);
    CAFLThumbnail grouped;
    // The grouped list's painter needs its own Init but may share the host, so both see the same
    // switches.
    grouped.Init(&m_host, QApplication::font(), QApplication::font(), 1.0);
    m_host.icons = FALSE;
    EXPECT_GE(grouped.GetCellRect(box, 0).bottom - m_painter.GetCellRect(box, 0).bottom,
              grouped.GetLabelLineHeight() - 0);
}

TEST_F(ThumbnailPainterTest, PicturesAreNeverEnlargedBeyondTheirFile)
{
    const RECT area{5, 5, 135, 102};
    struct Case {
        SIZE picture;
        SIZE file;
        SIZE drawn;
    };
    // The area is 130 x 97. The 100 x 75 picture comes from a larger file and may grow by 97 / 75
    // to 129 x 97, its width of 129.3 truncated. 260 x 194 is halved. A 1 x 5000 picture shrinks
    // to a width of 0, which drawing has to cope with.
    const Case cases[] = {
        {{40, 30}, {40, 30}, {40, 30}},
        {{100, 75}, {2000, 1500}, {129, 97}},
        {{260, 194}, {260, 194}, {130, 97}},
        {{1, 5000}, {1, 5000}, {0, 97}},
    };
    for (const Case& c : cases) {
        const RECT placed = CThumbnail::PlacePicture(area, c.picture, c.file);
        EXPECT_EQ(placed.right - placed.left, c.drawn.cx) << c.picture.cx;
        EXPECT_EQ(placed.bottom - placed.top, c.drawn.cy) << c.picture.cx;
    }
    const RECT small = CThumbnail::PlacePicture(area, SIZE{40, 30}, SIZE{40, 30});
    // The area's centre is (70, 53); half the picture is taken off and 1 added, so it lands at
    // (51, 39).
    EXPECT_EQ(small.left, 70 - 20 + 1);
    EXPECT_EQ(small.top, 53 - 15 + 1);
    // A picture without a size gives the empty rectangle at the origin, not an empty one inside
    // the area.
    EXPECT_TRUE(SameRect(CThumbnail::PlacePicture(area, SIZE{0, 0}, SIZE{0, 0}), RECT{0, 0, 0, 0}));
}

TEST_F(ThumbnailPainterTest, HitTests)
{
    const SIZE box{130, 97};
    // One info line is needed, or the case just above the cell's bottom would have no info
    // rectangle to hit.
    m_host.lines = 1;
    struct Case {
        POINT point;
        int hit;
    };
    const RECT cell0 = m_painter.GetCellRect(box, 0);
    // The cell is placed at (1000, 2000), so a hit test that forgot to subtract the cell's corner
    // would miss. The point (2, 2) lies in the margin of 5 and hits nothing; 3 pixels below the
    // cell is already the label.
    const Case cases[] = {
        {{1000 + 50, 2000 + 50}, kThumbHitPicture},
        {{1000 + 2, 2000 + 2}, 0},
        {{1000 + 50, 2000 + cell0.bottom - 3}, kThumbHitInfo},
        {{1000 + 50, 2000 + cell0.bottom + 3}, kThumbHitLabel},
    };
    for (const Case& c : cases) {
        RECT cell{1000, 2000, 1000 + cell0.right, 2000 + cell0.bottom};
        EXPECT_EQ(m_painter.HitTest(c.point, cell, box, 0), c.hit) << c.point.y;
    }
    m_host.labels = FALSE;
    m_host.lines = 0;
    RECT cell{0, 0, cell0.right, cell0.bottom};
    // Labels off and no info lines: no label to hit.
    EXPECT_NE(m_painter.HitTest(POINT{50, cell0.bottom + 3}, cell, box, 0), kThumbHitLabel);
}

TEST_F(ThumbnailPainterTest, CellColoursByDrawFlags)
{
    const SIZE box{130, 97};
    m_host.picture = CDIBFactory::Acquire()->GetDIB(40, 30, 24);
    std::fill_n(m_host.picture->GetBits(), m_host.picture->GetImageSize(), BYTE{0});
    // The same as the picture, so it is drawn pixel for pixel at 40 x 30 and its surroundings show
    // the cell.
    m_host.fileSize = SIZE{40, 30};
    struct Case {
        unsigned flags;
        int entry;
    };
    // Expected entries of the colour scheme. A drop target in a focused list looks like a selected
    // item, and hot wins over selected and focused.
    const Case cases[] = {
        {0, 5},
        {kThumbSelected, 11},
        {kThumbSelected | kThumbListFocused, 10},
        {kThumbDropTarget | kThumbListFocused, 10},
        {kThumbSelected | kThumbFocused | kThumbListFocused | kThumbHot, 16},
    };
    for (const Case& c : cases) {
        QImage image(200, 200, QImage::Format_RGB32);
        image.fill(Qt::magenta);
        QPainter painter(&image);
        ASSERT_TRUE(m_painter.DrawItem(painter, 0, 0, box, RECT{0, 0, 200, 200}, c.flags, -1, u"name"));
        // The painter must end before the image is read, hence the explicit end below.
        painter.end();
        const COLORREF expected = GetSchemeColor(c.entry);
        // x 3 lies in the margin of 5, left of the picture box, so this pixel is the bare cell
        // background.
        EXPECT_EQ(image.pixelColor(3, 40), QColor(GetRValue(expected), GetGValue(expected), GetBValue(expected)))
            << c.flags;
        // The 40 x 30 black picture sits centred in the picture rectangle.
        EXPECT_EQ(image.pixelColor(74, 57), QColor(0, 0, 0)) << c.flags;
    }

    // A cut item is ghosted on every other pixel.
    QImage image(200, 200, QImage::Format_RGB32);
    QPainter painter(&image);
    m_painter.DrawItem(painter, 0, 0, box, RECT{0, 0, 200, 200}, kThumbCut, -1, u"name");
    painter.end();
    // Two neighbours in one row of an all-black picture differ only if exactly one of them is
    // ghosted.
    EXPECT_NE(image.pixelColor(60, 50), image.pixelColor(61, 50));
}

} // namespace
} // namespace orquil::test

namespace orquil::test {
namespace {

TEST_F(ThumbnailPainterTest, DropShadowBandsAndCorners)
{
    CDropShadow shadow;
    QImage image(120, 120, QImage::Format_ARGB32_Premultiplied);
    // On a transparent image the alpha read back is the shadow's own strength.
    image.fill(Qt::transparent);
    {
        QPainter painter(&image);
        // A depth of 0 draws nothing and reports this with false.
        EXPECT_FALSE(shadow.Paint(painter, RECT{0, 0, 100, 100}, 0));
    }
    EXPECT_EQ(image.pixelColor(50, 100).alpha(), 0);
    {
        QPainter painter(&image);
        EXPECT_TRUE(shadow.Paint(painter, RECT{0, 0, 100, 100}, 4));
    }
    const auto alpha = [&](int x, int y) { return image.pixelColor(x, y).alpha(); };
    // The bottom band from x 4 and the right band from y 4 fade outward; nothing inside or beyond.
    EXPECT_GT(alpha(50, 100), alpha(50, 103));
    EXPECT_GT(alpha(50, 103), 0);
    EXPECT_GT(alpha(100, 50), alpha(103, 50));
    EXPECT_LE(alpha(50, 100), 128);
    // The points just inside the object (99), just past the 4-pixel bands (104), and below the
    // lower-left corner square.
    for (const QPoint& none : {QPoint(50, 99), QPoint(99, 50), QPoint(50, 104), QPoint(104, 50), QPoint(0, 104)})
        EXPECT_EQ(alpha(none.x(), none.y()), 0) << none.x() << "," << none.y();
    // Corner squares: darkest toward the object.
    EXPECT_GT(alpha(3, 100), alpha(0, 100));
    // The squares lie at the lower left, the upper right and the lower right. In the first two the
    // shadow fades along the edge as well, so that it seems to start 4 pixels in.
    EXPECT_GT(alpha(100, 3), alpha(100, 0));
    EXPECT_GT(alpha(100, 100), alpha(103, 103));
    EXPECT_EQ(shadow.GetCorner().size(), QSize(4, 4));
    // The bands step down from 128 at the edge: 128 - 128 * i / depth.
    for (int i = 0; i < 5; ++i) {
        // For a depth of 4 this gives 128, 96, 64, 32 and then 0 at the first pixel outside the
        // band.
        const int expected = i < 4 ? 128 - 32 * i : 0;
        EXPECT_EQ(alpha(50, 100 + i), expected) << i;
        EXPECT_EQ(alpha(100 + i, 50), expected) << i;
    }
}

/// A picture of one depth whose every pixel is index 0 (black in its table) or black, with entry
/// 255 of an 8-bit table magenta.
CDIBPtr SolidPicture(int bits, int width, int height, BYTE value = 0)
{
    // Depths up to 8 bits need a full table, 16 entries for 4 bits and 256 for 8; deeper pictures
    // have none and pass a null pointer.
    std::vector<RGBQUAD> palette(bits <= 8 ? 1u << bits : 0u, RGBQUAD{0, 0, 0, 0});
    if (bits == 8)
        palette[255] = RGBQUAD{255, 0, 255, 0};
    CDIBPtr picture = CDIBFactory::Acquire()->GetDIB(width, height, bits, static_cast<int>(palette.size()),
                                                     palette.empty() ? nullptr : palette.data());
    // The value goes into every raw byte. At 24 bits it is thus a grey level, at 8 bits a table
    // index, and at 4 bits it holds the indices of two pixels. The fill is skipped when the
    // factory gave no picture, so callers get the invalid pointer back.
    if (picture.IsValid())
        std::fill_n(picture->GetBits(), picture->GetImageSize(), value);
    return picture;
}

QImage PaintCell(CThumbnail& painter, SIZE box, unsigned flags, int mode = 0)
{
    QImage image(400, 260, QImage::Format_RGB32);
    // Magenta marks what the painter left untouched. The cell is drawn at (0, 0), so positions
    // from the geometry methods can be used on the returned image as they are.
    image.fill(Qt::magenta);
    QPainter qp(&image);
    EXPECT_TRUE(painter.DrawItem(qp, mode, 0, box, RECT{0, 0, 400, 260}, flags, -1, u"name"));
    return image;
}

// Reading the file's size opens the file: it is asked only for a picture smaller than its area,
// the one case the size changes where the picture goes.
TEST_F(ThumbnailPainterTest, TheFilesSizeIsAskedOnlyForAPictureSmallerThanItsArea)
{
    // Without a frame the picture's area is the plain box, and no outline or mat touches the
    // pixels sampled next to the picture.
    m_host.frame = FALSE;
    const RECT area = m_painter.GetPictureRect(SIZE{130, 97}, 0);
    const SIZE areaSize{area.right - area.left, area.bottom - area.top};
    const struct {
        const char* what;
        SIZE picture;
        SIZE file;
        // Reaching the area in one direction is enough to settle the scale. A picture of the full
        // width and half the height cannot grow whatever its file's size, so the file is left
        // closed.
        bool asked;
    } cases[] = {
        {"wider than the area", {areaSize.cx + 30, areaSize.cy}, {4000, 3000}, false},
        {"as large as the area", areaSize, {4000, 3000}, false},
        {"filling its width", {areaSize.cx, areaSize.cy / 2}, {4000, 2000}, false},
        {"smaller, from a large file", {40, 30}, {4000, 3000}, true},
        {"smaller, from a file as small", {40, 30}, {40, 30}, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        m_host.picture = SolidPicture(24, c.picture.cx, c.picture.cy, 64);
        m_host.fileSize = c.file;
        m_host.sizeAsked = 0;
        const QImage image = PaintCell(m_painter, SIZE{130, 97}, 0);
        // Tests for more than 0 because the rule is whether the size is asked, not how often
        // within a paint.
        EXPECT_EQ(m_host.sizeAsked > 0, c.asked);
        // The predicate must agree with what the paint did, since the painter's drawing and this
        // method express the same rule.
        EXPECT_EQ(CThumbnail::PictureNeedsFileSize(area, c.picture), c.asked);
        // Placed as with the file's size known.
        const RECT placed = CThumbnail::PlacePicture(area, c.picture, c.file);
        EXPECT_EQ(image.pixelColor(placed.left, placed.top), QColor(64, 64, 64));
        // Right and bottom are exclusive: the last pixel of the picture is at right - 1, and right
        // already belongs to the surroundings. The four samples together pin down the placement.
        EXPECT_EQ(image.pixelColor(placed.right - 1, placed.bottom - 1), QColor(64, 64, 64));
        EXPECT_NE(image.pixelColor(placed.left - 1, placed.top), QColor(64, 64, 64));
        EXPECT_NE(image.pixelColor(placed.right, placed.bottom - 1), QColor(64, 64, 64));
    }
}

TEST_F(ThumbnailPainterTest, CutPicturesAreGhostedOnlyAt8And24Bits)
{
    // A 40 x 30 picture in the 130 x 97 box lands at (50, 39) without enlargement.
    m_host.fileSize = SIZE{40, 30};
    m_host.frame = FALSE;
    const struct {
        int bits;
        QColor ghost;
    } cases[] = {{8, QColor(255, 0, 255)}, {24, QColor(255, 255, 255)}, {32, QColor(0, 0, 0)}, {4, QColor(0, 0, 0)}};
    for (const auto& c : cases) {
        m_host.picture = SolidPicture(c.bits, 40, 30);
        ASSERT_TRUE(m_host.picture.IsValid()) << c.bits;
        const QImage cut = PaintCell(m_painter, SIZE{130, 97}, kThumbCut);
        const RECT placed =
            CThumbnail::PlacePicture(m_painter.GetPictureRect(SIZE{130, 97}, 0), SIZE{40, 30}, SIZE{40, 30});
        // Equal parity of row and column within the picture is ghosted, the other stays.
        EXPECT_EQ(cut.pixelColor(placed.left, placed.top), c.ghost) << c.bits;
        EXPECT_EQ(cut.pixelColor(placed.left + 1, placed.top + 1), c.ghost) << c.bits;
        EXPECT_EQ(cut.pixelColor(placed.left + 1, placed.top), QColor(0, 0, 0)) << c.bits;
        // The picture in the host is the cached one: ghosting works on a copy.
        const QImage plain = PaintCell(m_painter, SIZE{130, 97}, 0);
        EXPECT_EQ(plain.pixelColor(placed.left, placed.top), QColor(0, 0, 0)) << c.bits;
    }
}

TEST_F(ThumbnailPainterTest, TheDisplayGammaCorrectsEveryPaint)
{
    m_host.fileSize = SIZE{40, 30};
    m_host.frame = FALSE;
    m_host.picture = SolidPicture(24, 40, 30, 64);
    const struct {
        double gamma;
        int value;
    } cases[] = {{1.0, 64}, {1.0005, 64}, {2.2, 136}};
    for (const auto& c : cases) {
        m_painter.SetGamma(c.gamma);
        const QImage image = PaintCell(m_painter, SIZE{130, 97}, 0);
        EXPECT_EQ(image.pixelColor(70, 54), QColor(c.value, c.value, c.value)) << c.gamma;
        // The correction must not reach the host's buffer, or the next case would correct an
        // already corrected picture.
        EXPECT_EQ(m_host.picture->GetBits()[0], 64) << c.gamma;
    }
}

// A cell keeps its picture converted between paints, so a new thumbnail (a new buffer) must show
// at the next paint, in every form the flags and the gamma give it: as a fresh painter shows it.
TEST_F(ThumbnailPainterTest, EachPaintShowsTheThumbnailTheHostHasNow)
{
    m_host.fileSize = SIZE{40, 30};
    m_host.frame = FALSE;
    // The order of the cases matters, because one painter goes through them all. After the first,
    // a step changes at most one thing, the thumbnail, the flags or the gamma, so a failure tells
    // which of them the kept picture ignored.
    const struct {
        const char* what;
        BYTE value;
        unsigned flags;
        double gamma;
    } cases[] = {
        {"the first thumbnail", 64, 0, 1.0},
        {"painted again", 64, 0, 1.0},
        {"a new thumbnail", 200, 0, 1.0},
        {"the new one cut", 200, kThumbCut, 1.0},
        {"not cut again", 200, 0, 1.0},
        {"through a gamma", 200, 0, 2.2},
        {"a newer one", 10, 0, 2.2},
    };
    BYTE shown = 0;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        // The buffer is replaced only when the value changes. Repeated values paint the same
        // buffer again and so take the path through the kept picture.
        if (c.value != shown)
            m_host.picture = SolidPicture(24, 40, 30, c.value);
        shown = c.value;
        m_painter.SetGamma(c.gamma);
        // A new painter has nothing kept and serves as the reference for what this paint should
        // look like.
        CThumbnail fresh;
        fresh.Init(&m_host, QApplication::font(), QApplication::font(), c.gamma);
        const QImage expected = PaintCell(fresh, SIZE{130, 97}, c.flags);
        const QImage image = PaintCell(m_painter, SIZE{130, 97}, c.flags);
        // Its top-left pixel is ghosted when cut, the one right of it never is.
        const RECT placed =
            CThumbnail::PlacePicture(m_painter.GetPictureRect(SIZE{130, 97}, 0), SIZE{40, 30}, SIZE{40, 30});
        EXPECT_EQ(image.pixelColor(placed.left, placed.top), expected.pixelColor(placed.left, placed.top));
        EXPECT_EQ(image.pixelColor(placed.left + 1, placed.top), expected.pixelColor(placed.left + 1, placed.top));
        // Both sides are conditions: the plain value must show at gamma 1 and must not show at
        // 2.2, where 200 and 10 both become brighter.
        EXPECT_EQ(image.pixelColor(placed.left + 1, placed.top).red() == c.value, c.gamma == 1.0);
        EXPECT_EQ(image.pixelColor(placed.left, placed.top) == QColor(255, 255, 255), (c.flags & kThumbCut) != 0);
    }
}

TEST_F(ThumbnailPainterTest, PaintedPicturesAreKeptByBufferAndFormWithinTheirBytes)
{
    const CDIBPtr a = SolidPicture(24, 40, 30, 1);
    const CDIBPtr b = SolidPicture(24, 40, 30, 2);
    const CDIBPtr c = SolidPicture(24, 40, 30, 3);
    QImage image(40, 30, QImage::Format_RGB32);
    image.fill(Qt::red);
    // Room for two images of 40 x 30.
    CPaintedPictures kept(2 * image.sizeInBytes());
    kept.Keep(a, 1.0, 0, image);
    // Copies of a QImage share one cache key as long as nobody converts or changes them, so equal
    // keys prove that no work was done.
    EXPECT_EQ(kept.Find(a, 1.0, 0).cacheKey(), image.cacheKey()) << "the same image, not a new conversion";
    EXPECT_TRUE(kept.Find(a, 2.2, 0).isNull()) << "another gamma";
    EXPECT_TRUE(kept.Find(a, 1.0, kThumbCut).isNull()) << "another form";
    EXPECT_TRUE(kept.Find(b, 1.0, 0).isNull()) << "another buffer";
    EXPECT_GT(a.GetRefCount(), 1) << "a kept buffer is held, so its address cannot serve another";

    // A buffer's new form replaces its old one.
    kept.Keep(a, 1.0, kThumbCut, image.copy());
    EXPECT_EQ(kept.GetCount(), 1);
    EXPECT_TRUE(kept.Find(a, 1.0, 0).isNull());

    // Past the limit the least recently painted goes.
    kept.Keep(b, 1.0, 0, image.copy());
    // This lookup is part of the setup. Finding a makes it the most recently used, so that keeping
    // c below pushes out b, although a was kept earlier.
    EXPECT_FALSE(kept.Find(a, 1.0, kThumbCut).isNull());
    kept.Keep(c, 1.0, 0, image.copy());
    EXPECT_EQ(kept.GetCount(), 2);
    EXPECT_EQ(kept.GetBytes(), 2 * image.sizeInBytes());
    EXPECT_TRUE(kept.Find(b, 1.0, 0).isNull());
    EXPECT_FALSE(kept.Find(a, 1.0, kThumbCut).isNull());
    EXPECT_FALSE(kept.Find(c, 1.0, 0).isNull());

    // An image larger than the whole limit is not kept.
    CPaintedPictures small(image.sizeInBytes() - 1);
    small.Keep(a, 1.0, 0, image);
    EXPECT_EQ(small.GetCount(), 0);
    kept.Clear();
    EXPECT_EQ(kept.GetCount(), 0);
    EXPECT_EQ(kept.GetBytes(), 0);
}

TEST_F(ThumbnailPainterTest, APaintedPictureNobodyElseHoldsGoesAtTheNextKeep)
{
    QImage image(40, 30, QImage::Format_RGB32);
    image.fill(Qt::red);
    CPaintedPictures kept;
    CDIBPtr replaced = SolidPicture(24, 40, 30, 1);
    const CDIBPtr shown = SolidPicture(24, 40, 30, 2);
    // IsValid hands back the buffer's address. It is used below as a key for the factory's
    // register, not read through, so it may be compared after the buffer is freed.
    const CDIB* replacedBuffer = replaced.IsValid();
    kept.Keep(replaced, 1.0, 0, image.copy());
    kept.Keep(shown, 1.0, 0, image.copy());
    ASSERT_EQ(kept.GetCount(), 2);

    // Its cell got a newer thumbnail: the painted pictures hold the old buffer alone.
    replaced = CDIBPtr();
    ASSERT_TRUE(CDIBFactory::Acquire()->IsRegistered(replacedBuffer));
    const CDIBPtr newer = SolidPicture(24, 40, 30, 3);
    // Keeping a picture is the moment at which entries are checked for buffers that nobody else
    // holds; the old one goes and the new one takes its place, so the count stays at 2.
    kept.Keep(newer, 1.0, 0, image.copy());
    EXPECT_EQ(kept.GetCount(), 2);
    EXPECT_EQ(kept.GetBytes(), 2 * image.sizeInBytes());
    EXPECT_FALSE(CDIBFactory::Acquire()->IsRegistered(replacedBuffer)) << "the old buffer is freed with it";
    EXPECT_FALSE(kept.Find(shown, 1.0, 0).isNull()) << "a picture still held elsewhere stays";
    EXPECT_FALSE(kept.Find(newer, 1.0, 0).isNull());
    EXPECT_EQ(shown.GetRefCount(), 3) << "the test, the factory and the painted pictures";
}

/// A 24-bit picture whose every pixel differs from its neighbours, so that a row or column out of
/// place shows.
CDIBPtr GradientPicture(int width, int height)
{
    CDIBPtr picture = CDIBFactory::Acquire()->GetDIB(width, height, 24, 0, nullptr);
    // Validity is part of the loop condition, so a failed allocation returns an invalid picture
    // without touching a row.
    for (int row = 0; picture.IsValid() && row < height; ++row) {
        BYTE* line = picture->GetScanLine(row);
        for (int x = 0; x < width; ++x) {
            // Bytes lie in the order blue, green, red. The casts wrap round at 256, for instance 7
            // * 40 = 280 becomes 24, which is harmless because only the difference between
            // neighbours matters: 7 in blue sideways, 11 in green from row to row.
            line[3 * x] = static_cast<BYTE>(7 * x + 3 * row);
            line[3 * x + 1] = static_cast<BYTE>(11 * row);
            line[3 * x + 2] = static_cast<BYTE>(255 - 5 * x);
        }
    }
    return picture;
}

/// The picture as the cell painter prepares it for its flags (gamma, ghosting).
class PreparingThumbnail final : public CThumbnail {
public:
    using CThumbnail::PreparePicture;
};

// The cell shows the picture's pixels as an upright converted copy drawn at the same place shows
// them: drawn as they are, scaled, through a moved or scaled painter, smooth or not, cut, with a
// gamma.
TEST_F(ThumbnailPainterTest, APictureIsDrawnAsItsConvertedCopyWouldBe)
{
    m_host.frame = FALSE;
    const struct Case {
        const char* what;
        SIZE picture;
        unsigned flags;
        double gamma;
        BOOL smooth;
        QTransform transform;
    } cases[] = {
        {"as it is", {60, 45}, 0, 1.0, TRUE, {}},
        {"as it is, not smooth", {60, 45}, 0, 1.0, FALSE, {}},
        {"an odd side", {37, 19}, 0, 1.0, TRUE, {}},
        {"cut", {60, 45}, kThumbCut, 1.0, TRUE, {}},
        {"through a gamma", {60, 45}, 0, 2.2, TRUE, {}},
        {"moved painter", {60, 45}, 0, 1.0, TRUE, QTransform::fromTranslate(7, 5)},
        {"half a pixel moved", {60, 45}, 0, 1.0, TRUE, QTransform::fromTranslate(0.5, 0.5)},
        {"scaled painter", {60, 45}, 0, 1.0, TRUE, QTransform::fromScale(2, 2)},
        {"scaled down", {300, 200}, 0, 1.0, TRUE, {}},
        {"scaled down, not smooth", {300, 200}, 0, 1.0, FALSE, {}},
        {"scaled down, cut", {300, 200}, kThumbCut, 1.0, TRUE, {}},
    };
    const SIZE box{130, 97};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        m_host.picture = GradientPicture(c.picture.cx, c.picture.cy);
        // With the file as large as the picture, 60 x 45 is drawn unscaled. 300 x 200 does not fit
        // the 130 x 97 area and is scaled down, which brings in the smoothing cases.
        m_host.fileSize = c.picture;
        m_host.highQuality = c.smooth;
        // A new painter for each case, so that the first paint has nothing kept and must convert.
        CThumbnail painter;
        painter.Init(&m_host, QApplication::font(), QApplication::font(), c.gamma);
        // Painted twice: the first converts, the second draws what was kept.
        for (int paint = 0; paint < 2; ++paint) {
            QImage image(600, 400, QImage::Format_RGB32);
            image.fill(Qt::magenta);
            {
                QPainter qp(&image);
                // Set before the cell is drawn, so the cell's rectangles are in the painter's
                // coordinates while the image holds the transformed pixels.
                qp.setTransform(c.transform);
                ASSERT_TRUE(painter.DrawItem(qp, 0, 0, box, RECT{0, 0, 260, 180}, c.flags, -1, u"name"));
            }
            PreparingThumbnail preparing;
            preparing.Init(&m_host, QApplication::font(), QApplication::font(), c.gamma);
            // Runs the painter's own gamma and ghosting on the host's picture, so that the
            // reference differs from the cell in how it is drawn and not in its pixels.
            const CDIBPtr prepared = preparing.PreparePicture(m_host.picture, c.flags, true);
            const QImage copy = DibToQImage(prepared->GetBitmapInfo(), prepared->GetBits());
            const RECT placed = CThumbnail::PlacePicture(painter.GetPictureRect(box, 0), c.picture, c.picture);
            // The reference is drawn over a copy of what the cell painted. If the cell already
            // shows the same pixels in the same place, drawing them again changes nothing; any
            // shift, flip or other filter makes the images differ. The rest of the cell is not
            // judged.
            QImage expected = image.copy();
            {
                QPainter qp(&expected);
                qp.setTransform(c.transform);
                // The hint must follow the host's setting, because a scaled or half-pixel drawing
                // comes out differently with and without smoothing.
                qp.setRenderHint(QPainter::SmoothPixmapTransform, c.smooth != FALSE);
                qp.drawImage(QRect(placed.left, placed.top, placed.right - placed.left, placed.bottom - placed.top),
                             copy);
            }
            EXPECT_TRUE(image == expected) << "paint " << paint;
            // The picture's place must have been painted at all. The point goes through the
            // transform because pixels are read in image coordinates.
            EXPECT_NE(image.pixel(c.transform.map(QPoint(placed.left + 1, placed.top + 1))), qRgb(255, 0, 255));
        }
    }
}

// A kept picture that views its buffer shows the buffer's pixels as they are now, and holds the
// corrected copy it reads while it is kept.
TEST_F(ThumbnailPainterTest, AKeptViewShowsItsBufferAsItIsNow)
{
    m_host.frame = FALSE;
    m_host.fileSize = SIZE{60, 45};
    const SIZE box{130, 97};
    const RECT placed = CThumbnail::PlacePicture(m_painter.GetPictureRect(box, 0), SIZE{60, 45}, SIZE{60, 45});
    m_host.picture = GradientPicture(60, 45);
    const QImage first = PaintCell(m_painter, box, 0);
    // Changed where it lies: the next paint shows the change.
    std::fill_n(m_host.picture->GetBits(), m_host.picture->GetImageSize(), BYTE(90));
    const QImage changed = PaintCell(m_painter, box, 0);
    EXPECT_NE(first.pixel(placed.left, placed.top), qRgb(90, 90, 90));
    EXPECT_EQ(changed.pixel(placed.left, placed.top), qRgb(90, 90, 90));
    EXPECT_EQ(changed.pixel(placed.right - 1, placed.bottom - 1), qRgb(90, 90, 90));

    // Through a gamma the view reads a corrected copy only the kept picture holds: it stays
    // while kept, and goes with it.
    m_host.picture = GradientPicture(60, 45);
    CThumbnail gamma;
    gamma.Init(&m_host, QApplication::font(), QApplication::font(), 2.2);
    // Taken once the new picture exists but before it is painted, so the difference below is
    // exactly the corrected copy.
    const std::size_t buffers = CDIBFactory::Acquire()->GetRegisteredCount();
    const QImage corrected = PaintCell(gamma, box, 0);
    EXPECT_EQ(CDIBFactory::Acquire()->GetRegisteredCount(), buffers + 1) << "the corrected copy, held";
    EXPECT_TRUE(PaintCell(gamma, box, 0) == corrected);
    EXPECT_EQ(CDIBFactory::Acquire()->GetRegisteredCount(), buffers + 1) << "and not made again";
    // The host lets go first, which leaves the painter as the last holder of the old picture.
    // Without this the next paint would have no reason to drop it.
    m_host.picture = CDIBPtr();
    const CDIBPtr newer = GradientPicture(60, 45);
    m_host.picture = newer;
    PaintCell(gamma, box, 0);
    // The old picture and its corrected copy leave the register while the newer picture and its
    // copy enter, so the total is the same as before. One more would mean that a copy was left
    // behind.
    EXPECT_EQ(CDIBFactory::Acquire()->GetRegisteredCount(), buffers + 1) << "the old picture went with its copy";
}

// A kept view of 24-bit rows hands out an upright 32-bit copy, which a repaint draws as plain rows:
// the same copy while the rows stay, a new one once they change, and none where it would not fit
// or would lose an alpha channel.
TEST_F(ThumbnailPainterTest, AKeptViewGivesAnUprightCopyOfItsRowsAsTheyAreNow)
{
    const CDIBPtr picture = GradientPicture(60, 45);
    // This QImage does not own its pixels: it reads the picture's rows where they lie, so the
    // picture must stay alive as long as the view is used.
    const QImage view(picture->GetBits(), 60, 45, static_cast<qsizetype>(picture->GetStride()), QImage::Format_BGR888);
    // The rows of the buffer run from the bottom up, so the expected image is the view turned over
    // vertically and then converted to 32 bits.
    const QImage expected = view.mirrored(false, true).convertToFormat(QImage::Format_RGB32);
    CPaintedPictures kept;
    kept.Keep(picture, 1.0, 0, view, true);
    const qint64 viewBytes = kept.GetBytes();
    EXPECT_TRUE(kept.Upright(picture, 2.2, 0).isNull()) << "another gamma";
    const QImage upright = kept.Upright(picture, 1.0, 0);
    ASSERT_EQ(upright.format(), QImage::Format_RGB32);
    EXPECT_TRUE(upright == expected) << "rows turned upright";
    // The copy takes 60 * 4 * 45 = 10800 bytes and the kept rows 180 * 45 = 8100. The rows are
    // held to notice a change in the buffer, and they count towards the limit too.
    EXPECT_EQ(kept.GetBytes(), viewBytes + upright.sizeInBytes() + view.sizeInBytes()) << "the copy and what it was made from";
    EXPECT_EQ(kept.Upright(picture, 1.0, 0).cacheKey(), upright.cacheKey()) << "not made again";

    std::fill_n(picture->GetBits(), picture->GetImageSize(), BYTE(90));
    // Asked for with the same key as before. The changed rows alone must lead to a new copy.
    const QImage changed = kept.Upright(picture, 1.0, 0);
    EXPECT_EQ(changed.pixel(0, 0), qRgb(90, 90, 90));
    EXPECT_EQ(changed.pixel(59, 44), qRgb(90, 90, 90));
    EXPECT_EQ(kept.GetBytes(), viewBytes + upright.sizeInBytes() + view.sizeInBytes()) << "the old copy went";

    // Room for the view alone: it stays kept and is drawn as it is.
    CPaintedPictures tight(viewBytes);
    tight.Keep(picture, 1.0, 0, view, true);
    EXPECT_TRUE(tight.Upright(picture, 1.0, 0).isNull());
    EXPECT_EQ(tight.GetCount(), 1);
    EXPECT_EQ(tight.GetBytes(), viewBytes);

    // A picture with alpha keeps it: no opaque copy stands in.
    QImage alpha(60, 45, QImage::Format_ARGB32);
    alpha.fill(QColor(10, 20, 30, 40));
    const CDIBPtr other = GradientPicture(60, 45);
    kept.Keep(other, 1.0, 0, alpha);
    // A null image tells the caller to draw the kept image itself. An RGB32 copy would lose the
    // alpha of 40 and paint the picture opaque.
    EXPECT_TRUE(kept.Upright(other, 1.0, 0).isNull());
}

TEST_F(ThumbnailPainterTest, HotBeatsSelectionInThePlainListOnly)
{
    m_host.picture = SolidPicture(24, 40, 30);
    CAFLThumbnail grouped;
    grouped.Init(&m_host, QApplication::font(), QApplication::font(), 1.0);
    // The same flags go to both painters. 16 is the entry for hot and 10 the one for a selected
    // item in a focused list, so the grouped list ignores the pointer over an item that is
    // selected.
    const unsigned flags = kThumbSelected | kThumbListFocused | kThumbHot;
    const struct {
        CThumbnail* painter;
        int entry;
    } cases[] = {{&m_painter, 16}, {&grouped, 10}};
    for (const auto& c : cases) {
        const QImage image = PaintCell(*c.painter, SIZE{130, 97}, flags);
        const COLORREF expected = GetSchemeColor(c.entry);
        EXPECT_EQ(image.pixelColor(3, 40), QColor(GetRValue(expected), GetGValue(expected), GetBValue(expected)))
            << c.entry;
    }
}

TEST_F(ThumbnailPainterTest, TheFrameIsAnOutlineAroundAWindowColouredMat)
{
    m_host.fileSize = SIZE{40, 30};
    m_host.frame = TRUE;
    m_host.picture = SolidPicture(24, 40, 30);
    const SIZE box{130, 97};
    const QImage image = PaintCell(m_painter, box, 0);
    const RECT placed = CThumbnail::PlacePicture(m_painter.GetPictureRect(box, 0), SIZE{40, 30}, SIZE{40, 30});
    // The frame surrounds the placed picture, not the whole box. Here it is 4 wide and the picture
    // starts at 55, so the outline is at 51 and the mat reaches up to 54.
    const int f = m_painter.GetFrameWidth(box);
    const COLORREF outline = m_host.GetOutlineColor(0);
    const COLORREF window = GetSysColor(COLOR_WINDOW);
    EXPECT_EQ(image.pixelColor(placed.left - f, placed.top + 5),
              QColor(GetRValue(outline), GetGValue(outline), GetBValue(outline)));
    EXPECT_EQ(image.pixelColor(placed.left - 1, placed.top + 5),
              QColor(GetRValue(window), GetGValue(window), GetBValue(window)));
    EXPECT_EQ(image.pixelColor(placed.left, placed.top + 5), QColor(0, 0, 0));
}

TEST_F(ThumbnailPainterTest, FolderShapeColoursAndOutline)
{
    const struct {
        // Of the two colours, left is the one expected low on the flap and right the one expected
        // near its top.
        unsigned flags;
        QColor left, right;
    } cases[] = {{0, QColor(250, 208, 102), QColor(255, 251, 158)},
                 {kThumbAlternativeFolder, QColor(255, 100, 76), QColor(255, 189, 173)}};
    for (const auto& c : cases) {
        QImage image(80, 60, QImage::Format_RGB32);
        image.fill(Qt::white);
        {
            QPainter painter(&image);
            CThumbnail::DrawFolderShape(painter, RECT{0, 0, 80, 60}, c.flags);
        }
        // The outline along the tab and the sides; the flap runs from B at the top to A at the bottom.
        for (const QPoint& edge : {QPoint(5, 0), QPoint(0, 30), QPoint(79 - 1, 59 - 1 + 1), QPoint(40, 3)})
            EXPECT_EQ(image.pixelColor(edge), QColor(197, 140, 0)) << edge.x() << "," << edge.y() << " " << c.flags;
        const QColor low = image.pixelColor(40, 57);
        // The samples lie a little inside the flap's ends, where the gradient has already moved
        // on, hence the tolerances.
        EXPECT_NEAR(low.red(), c.left.red(), 6) << c.flags;
        EXPECT_NEAR(low.green(), c.left.green(), 12) << c.flags;
        EXPECT_NEAR(low.blue(), c.left.blue(), 12) << c.flags;
        const QColor high = image.pixelColor(40, 8);
        EXPECT_NEAR(high.green(), c.right.green(), 12) << c.flags;
    }
}

TEST_F(ThumbnailPainterTest, PerspectiveFoldersShowTheirPictureUprightOrLeaning)
{
    FakeBrowserFrame frame;
    {
        // The inner block ends the guard before the painter is given the options and reads them.
        auto ref = frame.GetOptions()->GetThumbnailOptions();
        auto guard = ref.GetGuard();
        ASSERT_NE(guard.Lock(), nullptr);
        guard.Lock()->ShowThumbOnFolder = 1;
        guard.Lock()->ShowThumbStyle = 1;
    }
    m_host.frame = FALSE;
    m_host.picture = SolidPicture(24, 40, 30);
    std::fill_n(m_host.picture->GetBits(), m_host.picture->GetImageSize(), BYTE{0xC0}); // light grey
    CAFLThumbnail grouped;
    grouped.Init(&m_host, QApplication::font(), QApplication::font(), 1.0);
    // Without the options the painter cannot know the folder style, so this must come before the
    // first paint.
    grouped.SetOptions(frame.GetOptions());
    const struct {
        const char* what;
        SIZE box;
        BOOL highQuality;
        bool shown;
    } cases[] = {{"upright", {130, 97}, TRUE, true},
                 {"leaning", {130, 97}, FALSE, true},
                 // 79 - trunc(0.23 x 79) - trunc(0.27 x 79) = 40: too narrow to lean.
                 {"inner width 40 without high quality", {79, 60}, FALSE, false},
                 {"inner width 40 with high quality", {79, 60}, TRUE, true}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        m_host.highQuality = c.highQuality;
        const QImage image = PaintCell(grouped, c.box, kThumbFolder);
        // With this variable set to a folder, the painted cells are also saved there for looking
        // at. The number in the name is the case's index, taken from its address in the array, so
        // the loop variable has to remain a reference.
        if (const char* folder = std::getenv("ORQUIL_LIST_SHOTS"))
            image.save(QStringLiteral("%1/perspective-folder-%2.png").arg(QString::fromUtf8(folder)).arg(&c - cases));
        const RECT box = grouped.GetPictureBoxRect(c.box, 0);
        const RECT inner = CThumbnail::PerspectiveInnerRect(box);
        // Checks the premise of the cases: 130 - 29 - 35 leaves an inner width of 66, wide enough
        // to lean, while the box of 79 leaves 40.
        ASSERT_EQ(inner.right - inner.left, c.box.cx == 79 ? 40 : 130 - 29 - 35);
        // Just inside the picture's upper-left corner, above the front flap.
        EXPECT_EQ(image.pixelColor(inner.left + 3, inner.top + 4) == QColor(0xC0, 0xC0, 0xC0), c.shown);
    }
    // Without the style the grouped list's folder is the flat one, whose picture fills the body.
    {
        auto ref = frame.GetOptions()->GetThumbnailOptions();
        auto guard = ref.GetGuard();
        // The options are changed in place after the painter was given them, so the next paint
        // must read them anew.
        guard.Lock()->ShowThumbStyle = 0;
    }
    const QImage flat = PaintCell(grouped, SIZE{130, 97}, kThumbFolder);
    const RECT box = grouped.GetPictureBoxRect(SIZE{130, 97}, 0);
    EXPECT_EQ(flat.pixelColor(box.left + 4, box.top + 11), QColor(0xC0, 0xC0, 0xC0));
}

TEST_F(ThumbnailPainterTest, AnyDepthAndSideIsDrawnOrLeftToTheIcon)
{
    // 6 depths, 4 shapes, 4 boxes and 3 sets of flags are combined. Pixels are not looked at: the
    // rule is that DrawItem copes and returns true, even for a box of 0 x 0 or a picture that
    // shrinks to no width.
    const int depths[] = {1, 4, 8, 16, 24, 32};
    const SIZE sides[] = {{1, 1}, {1, 3000}, {3000, 1}, {37, 19}};
    const SIZE boxes[] = {{130, 97}, {0, 0}, {1, 1}, {2000, 2000}};
    for (int bits : depths)
        for (const SIZE& side : sides)
            for (const SIZE& box : boxes)
                for (unsigned flags : {0u, unsigned(kThumbCut), unsigned(kThumbFolder)}) {
                    m_host.picture = SolidPicture(bits, side.cx, side.cy);
                    // A file size of 0 x 0 stands for a file whose size is not known.
                    m_host.fileSize = SIZE{0, 0};
                    m_painter.SetGamma(bits == 16 ? 1.8 : 1.0);
                    QImage image(300, 300, QImage::Format_RGB32);
                    QPainter painter(&image);
                    EXPECT_TRUE(m_painter.DrawItem(painter, 0, 0, box, RECT{0, 0, 300, 300}, flags, -1, u"x"))
                        << bits << " " << side.cx << "x" << side.cy << " box " << box.cx;
                }
    // An item without a picture must also be drawn, here as a tile.
    m_host.picture = CDIBPtr();
    QImage image(300, 300, QImage::Format_RGB32);
    QPainter painter(&image);
    EXPECT_TRUE(m_painter.DrawItem(painter, 1, 0, SIZE{130, 97}, RECT{0, 0, 300, 300}, 0, -1, u"x"));
}

RECT Moved(RECT r, int dx, int dy)
{
    return RECT{r.left + dx, r.top + dy, r.right + dx, r.bottom + dy};
}

TEST_F(ThumbnailPainterTest, CurrentGeometryFollowsTheLastCellPainted)
{
    const SIZE box{130, 97};
    m_host.lines = 2;
    m_host.corner = TRUE;
    m_host.icons = TRUE;
    for (int mode : {0, 1, 2}) {
        QImage image(600, 400, QImage::Format_RGB32);
        QPainter painter(&image);
        // Of the rectangle passed in, only the upper-left corner shapes the result: the cell is
        // moved to (10, 20), while its size comes from the box and the mode.
        ASSERT_TRUE(m_painter.DrawItem(painter, mode, 0, box, RECT{10, 20, 600, 400}, 0, -1, u"name"));
        painter.end();
        EXPECT_TRUE(SameRect(m_painter.GetCurrentCellRect(), Moved(m_painter.GetCellRect(box, mode), 10, 20))) << mode;
        EXPECT_TRUE(SameRect(m_painter.GetCurrentLabelRect(), Moved(m_painter.GetLabelRect(box, mode), 10, 20)));
        EXPECT_TRUE(SameRect(m_painter.GetCurrentInfoRect(), Moved(m_painter.GetInfoRect(box, mode), 10, 20)));
        EXPECT_TRUE(
            SameRect(m_painter.GetCurrentPictureBoxRect(), Moved(m_painter.GetPictureBoxRect(box, mode), 10, 20)));
        EXPECT_TRUE(SameRect(m_painter.GetCurrentPictureRect(), Moved(m_painter.GetPictureRect(box, mode), 10, 20)));
    }

    // The overlay rectangle is the picture area, whose bottom rises above the info lines only in
    // thumbnail mode; picture-only cells keep their whole height for overlays.
    struct Case {
        int mode;
        RECT expected;
    };
    const RECT cell0 = m_painter.GetCellRect(box, 0);
    const RECT info0 = m_painter.GetInfoRect(box, 0);
    // An empty info rectangle would make the shortened picture area of mode 0 the same as the
    // whole cell, and the first case below would prove nothing.
    ASSERT_GT(info0.bottom, info0.top);
    const Case cases[] = {
        {0, RECT{cell0.left, cell0.top, cell0.right, info0.top}},
        {1, m_painter.GetPictureAreaRect(box, 1)},
        {2, m_painter.GetCellRect(box, 2)},
    };
    for (const Case& c : cases) {
        // Sets box and mode without painting, so the rectangles can be asked for before the first
        // paint.
        m_painter.SetCurrentForm(box, c.mode);
        // Asking for the overlay rectangle also moves the current origin to the given point, as
        // the next check shows. Later calls for current rectangles depend on it, so the order of
        // these calls matters.
        EXPECT_TRUE(SameRect(m_painter.GetOverlayRect(POINT{30, 40}), Moved(c.expected, 30, 40))) << c.mode;
        EXPECT_EQ(m_painter.GetOrigin().x, 30);
        // The text does not affect the rectangle. This call moves the origin as well: the current
        // cell below is at (5, 7) and no longer at (30, 40).
        const RECT label = m_painter.GetLabelRectAt(POINT{5, 7}, u"any name at all");
        EXPECT_TRUE(SameRect(label, Moved(m_painter.GetLabelRect(box, c.mode), 5, 7))) << c.mode;
        EXPECT_TRUE(SameRect(m_painter.GetCurrentCellRect(), Moved(m_painter.GetCellRect(box, c.mode), 5, 7)));
    }
}

TEST_F(ThumbnailPainterTest, ShortcutsCarryTheArrowOverTheirPictureOrIcon)
{
    QImage arrow(16, 16, QImage::Format_ARGB32);
    arrow.fill(QColor(255, 0, 0));
    m_painter.SetShortcutOverlay(arrow);
    const SIZE box{130, 97};
    // A 40 x 30 picture lands at {55, 43, 95, 73}: the arrow's corner is at (55, 57). Without a
    // picture the arrow sits at the icon's centre point (58, 57).
    const QColor red(255, 0, 0);
    const COLORREF back = GetSchemeColor(5);
    const QColor background(GetRValue(back), GetGValue(back), GetBValue(back));
    struct Case {
        bool picture;
        int shortcutIndex;
        BOOL hostShows;
        QPoint probe;
        QColor expected;
    };
    // The arrow needs both a shortcut index other than -1 and the host's consent. The probe (57,
    // 71) is inside the arrow's square from (55, 57) to (70, 72), and (60, 60) inside the one that
    // starts at (58, 57).
    const Case cases[] = {
        {true, 0, TRUE, {57, 71}, red},
        {true, -1, TRUE, {57, 71}, QColor(0, 0, 0)},
        {true, 0, FALSE, {57, 71}, QColor(0, 0, 0)},
        {false, 0, TRUE, {60, 60}, red},
        {false, -1, TRUE, {60, 60}, background},
    };
    for (const Case& c : cases) {
        m_host.picture = c.picture ? CDIBFactory::Acquire()->GetDIB(40, 30, 24) : CDIBPtr();
        if (c.picture)
            std::fill_n(m_host.picture->GetBits(), m_host.picture->GetImageSize(), BYTE{0});
        m_host.fileSize = SIZE{40, 30};
        m_host.shortcutOverlay = c.hostShows;
        QImage image(200, 200, QImage::Format_RGB32);
        image.fill(Qt::magenta);
        QPainter painter(&image);
        ASSERT_TRUE(m_painter.DrawItem(painter, 0, 0, box, RECT{0, 0, 200, 200}, 0, c.shortcutIndex, u"link"));
        painter.end();
        EXPECT_EQ(image.pixelColor(c.probe), c.expected) << c.picture << c.shortcutIndex << c.hostShows;
    }
}

/// The horizontal extent of the pixels that differ from the background in a row band.
std::pair<int, int> InkExtent(const QImage& image, const QRect& band, QColor background)
{
    // Stays at -1 for both ends when the whole band is background, so callers must check for that
    // before comparing positions.
    int first = -1, last = -1;
    for (int x = band.left(); x <= band.right(); ++x)
        for (int y = band.top(); y <= band.bottom(); ++y)
            if (image.pixelColor(x, y) != background) {
                if (first < 0)
                    first = x;
                last = x;
                // One differing pixel settles a column, so the scan goes on with the next one.
                // Columns run from left to right, hence the last hit is the right end.
                break;
            }
    return {first, last};
}

TEST_F(ThumbnailPainterTest, ReportSubItemsFillTheirCellAndAlignTheirText)
{
    const RECT cell{10, 5, 210, 29};
    const COLORREF given = RGB(0, 200, 0);
    const auto colour = [](COLORREF c) { return QColor(GetRValue(c), GetGValue(c), GetBValue(c)); };
    struct Case {
        unsigned flags;
        COLORREF back;
    };
    // The given colour fills only a cell that is not selected. Selection replaces it with a blend
    // of highlight and window colour, with a different share when the list has the focus.
    const Case fills[] = {
        {0, given},
        {kThumbSelected | kThumbListFocused,
         BlendColorRef(GetSysColor(COLOR_HIGHLIGHT), GetSysColor(COLOR_WINDOW), 0.7)},
        {kThumbSelected, BlendColorRef(GetSysColor(COLOR_HIGHLIGHT), GetSysColor(COLOR_WINDOW), 0.4)},
    };
    for (const Case& c : fills) {
        QImage image(220, 40, QImage::Format_RGB32);
        image.fill(Qt::magenta);
        QPainter painter(&image);
        // Empty text, so that only the fill is seen.
        ASSERT_TRUE(m_painter.DrawReportSubItem(painter, cell, c.flags, u"", 0, given));
        painter.end();
        EXPECT_EQ(image.pixelColor(10, 5), colour(c.back)) << c.flags;
        // The cell's right and bottom are exclusive: (209, 28) is its last pixel and (210, 29)
        // must be left alone.
        EXPECT_EQ(image.pixelColor(209, 28), colour(c.back)) << c.flags;
        EXPECT_EQ(image.pixelColor(9, 5), QColor(Qt::magenta));
        EXPECT_EQ(image.pixelColor(210, 29), QColor(Qt::magenta));
    }

    // Left text starts 4 pixels in, right text ends 4 pixels before the edge, centred text keeps
    // both sides clear.
    const QRect band(cell.left, cell.top, cell.right - cell.left, cell.bottom - cell.top);
    const int textWidth = QFontMetrics(QApplication::font()).horizontalAdvance(QStringLiteral("Wm"));
    for (int alignment : {0, 1, 2}) {
        QImage image(220, 40, QImage::Format_RGB32);
        QPainter painter(&image);
        m_painter.DrawReportSubItem(painter, cell, 0, u"Wm", alignment, given);
        painter.end();
        const auto [first, last] = InkExtent(image, band, colour(given));
        // Must hold before the checks below: with no ink, last would be -1 and pass the upper
        // bounds.
        ASSERT_GE(first, 0) << alignment;
        if (alignment == 0) {
            EXPECT_GE(first, cell.left + 4);
            // The few spare pixels allow for glyphs that reach slightly beyond their advance
            // width.
            EXPECT_LT(last, cell.left + 4 + textWidth + 2);
        } else if (alignment == 2) {
            EXPECT_GT(first, cell.right - 4 - textWidth - 3);
            EXPECT_LT(last, cell.right - 4);
        } else {
            EXPECT_GT(first, cell.left + 40);
            EXPECT_LT(last, cell.right - 40);
        }
    }

    // A cell without width or height draws nothing.
    QImage image(220, 40, QImage::Format_RGB32);
    image.fill(Qt::magenta);
    QPainter painter(&image);
    // No width, then no height. Both report success, since there is nothing that could fail.
    EXPECT_TRUE(m_painter.DrawReportSubItem(painter, RECT{10, 5, 10, 29}, 0, u"text", 0, given));
    EXPECT_TRUE(m_painter.DrawReportSubItem(painter, RECT{10, 5, 60, 5}, 0, u"text", 0, given));
    // One too large to buffer is still filled, without a buffer of its size.
    EXPECT_TRUE(m_painter.DrawReportSubItem(painter, RECT{0, 20, 70000, 70000}, 0, u"text", 0, given));
    painter.end();
    // The large cell starts at y 20, so this pixel tells about the two empty cells alone.
    EXPECT_EQ(image.pixelColor(10, 5), QColor(Qt::magenta));
    EXPECT_EQ(image.pixelColor(10, 30), colour(given));
}

TEST_F(ThumbnailPainterTest, TheGroupedListOutlinesSelectedCellsAndNamesFolders)
{
    m_host.picture = SolidPicture(24, 40, 30);
    CAFLThumbnail grouped;
    grouped.Init(&m_host, QApplication::font(), QApplication::font(), 1.0);
    const SIZE box{130, 97};
    const RECT cell = grouped.GetCellRect(box, 0);
    const COLORREF outline = GetSchemeColor(14);
    const QColor outlineColour(GetRValue(outline), GetGValue(outline), GetBValue(outline));
    struct Case {
        CThumbnail* painter;
        unsigned flags;
        bool outlined;
    };
    const Case cases[] = {
        {&grouped, kThumbSelected, true},
        {&grouped, kThumbDropTarget, true},
        {&grouped, 0, false},
        {&m_painter, kThumbSelected, false},
    };
    for (const Case& c : cases) {
        const QImage image = PaintCell(*c.painter, box, c.flags);
        // The middle of the cell's left edge.
        EXPECT_EQ(image.pixelColor(0, cell.bottom / 2) == outlineColour, c.outlined) << c.flags;
    }

    // With labels off, only the grouped list's folders keep their label band painted.
    m_host.labels = FALSE;
    // With labels off the band lies above the info lines, so there must be a line for it to have a
    // place.
    m_host.lines = 1;
    const RECT label = grouped.GetLabelRect(box, 0);
    // In an empty band no ink could be found, and the last check would pass without testing
    // anything.
    ASSERT_GT(label.bottom, label.top);
    // Takes a pixel at the band's upper-left corner as the background and looks for one that
    // differs. This works because the corner is clear of text in a centred name.
    const auto labelInk = [&](CThumbnail& painter, unsigned flags) {
        const QImage image = PaintCell(painter, box, flags);
        const QColor back = image.pixelColor(label.left + 1, label.top);
        for (int y = label.top; y < label.bottom; ++y)
            for (int x = label.left; x < label.right; ++x)
                if (image.pixelColor(x, y) != back)
                    return true;
        return false;
    };
    EXPECT_TRUE(labelInk(grouped, kThumbFolder));
    EXPECT_FALSE(labelInk(grouped, 0));
}

TEST_F(ThumbnailPainterTest, LaidOutLabelsDrawAsTheirElidedLineDrawsInItsRectangle)
{
    // A label laid out once draws the pixels drawText drew for the elided line, in every font,
    // width, height and alignment; a band lower than the font cuts it the same way.
    QFont bold = QApplication::font();
    bold.setPointSize(bold.pointSize() + 3);
    bold.setBold(true);
    CLabelLayouts labels;
    int compared = 0;
    // The font is the outermost loop on purpose: a change of font empties the kept layouts, so
    // within one font the later heights and alignments reuse what the first ones laid out.
    for (const QFont& font : {QApplication::font(), bold})
        for (const QString& text : {QString("DSC00001.jpg"), QString("a long file name that the cell must elide.jpeg"),
                                    QString::fromUtf8("Åsa café ñandú.png"), QString("W"), QString()})
            for (const int width : {12, 40, 97, 131})
                for (const int height : {6, 14, 19, 30})
                    for (const Qt::Alignment horizontal : {Qt::AlignHCenter, Qt::AlignLeft}) {
                        QImage expected(180, 50, QImage::Format_RGB32);
                        expected.fill(Qt::white);
                        QImage drawn = expected;
                        const QRect rect(9, 7, width, height);
                        {
                            QPainter painter(&expected);
                            painter.setFont(font);
                            // The reference elides by hand, while Draw below gets the full text
                            // and must come to the same elided line itself.
                            painter.drawText(rect, Qt::AlignVCenter | horizontal,
                                             QFontMetrics(font).elidedText(text, Qt::ElideRight, width));
                        }
                        // Twice: the second draw is of the kept layout.
                        for (int pass = 0; pass < 2; ++pass) {
                            // Cleared before both passes, so the comparison after the loop sees
                            // the second draw alone.
                            drawn.fill(Qt::white);
                            QPainter painter(&drawn);
                            painter.setFont(font);
                            labels.Draw(painter, rect, horizontal, text, font);
                        }
                        ASSERT_EQ(drawn, expected) << text.toStdString() << " in " << width << " x " << height
                                                   << (horizontal == Qt::AlignLeft ? ", left" : ", centred")
                                                   << (font.bold() ? ", bold" : "");
                        ++compared;
                    }
    EXPECT_EQ(compared, 2 * 5 * 4 * 4 * 2);
    // Kept by text and width for the last font only.
    EXPECT_EQ(labels.GetCount(), 5 * 4);
    QImage scratch(10, 10, QImage::Format_RGB32);
    QPainter painter(&scratch);
    // The loop ended with the bold font, so going back to the application's font is a change even
    // though it was used before.
    labels.Draw(painter, QRect(0, 0, 10, 10), Qt::AlignLeft, QString("one"), QApplication::font());
    EXPECT_EQ(labels.GetCount(), 1) << "another font starts afresh";
}

} // namespace
} // namespace orquil::test
