// The thumbnail cell painter: cell geometry for box sizes and modes, picture placement without
// enlargement, hit tests, and the colours a cell is painted in by its draw flags.

#include "BrowserTestSupport.h"
#include "browser/CThumbnail.h"
#include "imaging/CDIB.h"
#include "imaging/CDIBFactory.h"
#include "ui/ColorSchemes.h"

#include <QPainter>

namespace orquil::test {
namespace {

/// A painter host with switchable options and one solid picture.
class PainterHost final : public IThumbnailInterface {
public:
    BOOL HasAnyOverlay() override { return FALSE; }
    BOOL HasCornerOverlays() override { return corner; }
    BOOL HasIconOverlays() override { return icons; }
    BOOL GetOverlaySwitch(int index) override { return index == 14 && label; }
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
    CDIBPtr GetItemThumbnailSmall(int) override { return picture; }
    CDIBPtr GetItemThumbnail(int) override { return picture; }
    BOOL AreLabelsShown() override { return labels; }
    BOOL GetShowDropShadow() override { return shadow; }
    BOOL GetShowThumbFrame() override { return frame; }
    BOOL GetShowThumbBackground() override { return FALSE; }
    BOOL GetShowThumbOutline() override { return FALSE; }
    int GetThumbnailTag() override { return 0; }
    SIZE GetItemImageSize(int) override { return fileSize; }
    COLORREF GetBackgroundColor() override { return 0xE1E1E1; }
    COLORREF GetOutlineColor(int) override { return 0xF5F5F5; }
    COLORREF GetThumbBackColor() override { return 0xEBEBEB; }
    COLORREF GetTextColor() override { return 0x404040; }
    BOOL GetHighQualityScaling() override { return TRUE; }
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
    int lines = 0;
    SIZE fileSize{4000, 3000};
    CDIBPtr picture;
};

bool SameRect(const RECT& a, const RECT& b)
{
    return a.left == b.left && a.top == b.top && a.right == b.right && a.bottom == b.bottom;
}

class ThumbnailPainterTest : public BrowserUiTest {
protected:
    static void SetUpTestSuite() { CDIBFactory::CreateInstance(); }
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
    const Case cases[] = {
        {{130, 97}, TRUE, 5, 4, {5, 5, 143, 110}},
        {{320, 320}, TRUE, 8, 11, {8, 8, 350, 350}},
        {{130, 97}, FALSE, 5, 0, {5, 5, 135, 102}},
        {{60, 40}, TRUE, 5, 4, {5, 5, 73, 53}},
    };
    for (const Case& c : cases) {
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
    EXPECT_EQ(tile.right, 60 + 200 + 8 + 10);
    EXPECT_GE(tile.bottom, m_painter.GetMinTileHeight(small));
    const int lh = m_painter.GetInfoLineHeight();
    m_host.corner = TRUE;
    m_host.icons = TRUE;
    m_host.lines = 2;
    const SIZE box{130, 97};
    EXPECT_EQ(m_painter.GetCellRect(box, 0).bottom, 97 + 16 + 16 + 2 * lh + 2 + 8 + 10);
    EXPECT_EQ(m_painter.GetCellRect(box, 2).bottom, 97 + 16 + 16 + 8 + 10);
    EXPECT_EQ(m_painter.GetLabelRect(box, 0).top, m_painter.GetCellRect(box, 0).bottom);

    // Labels off: the label band moves above the info lines, and the grouped list's cell grows.
    m_host.labels = FALSE;
    const RECT info = m_painter.GetInfoRect(box, 0);
    EXPECT_EQ(m_painter.GetLabelRect(box, 0).bottom, info.top);
    CAFLThumbnail grouped;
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
    EXPECT_EQ(small.left, 70 - 20 + 1);
    EXPECT_EQ(small.top, 53 - 15 + 1);
    EXPECT_TRUE(SameRect(CThumbnail::PlacePicture(area, SIZE{0, 0}, SIZE{0, 0}), RECT{0, 0, 0, 0}));
}

TEST_F(ThumbnailPainterTest, HitTests)
{
    const SIZE box{130, 97};
    m_host.lines = 1;
    struct Case {
        POINT point;
        int hit;
    };
    const RECT cell0 = m_painter.GetCellRect(box, 0);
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
    m_host.fileSize = SIZE{40, 30};
    struct Case {
        unsigned flags;
        int entry;
    };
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
        painter.end();
        const COLORREF expected = GetSchemeColor(c.entry);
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
    image.fill(Qt::transparent);
    {
        QPainter painter(&image);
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
    for (const QPoint& none : {QPoint(50, 99), QPoint(99, 50), QPoint(50, 104), QPoint(104, 50), QPoint(0, 104)})
        EXPECT_EQ(alpha(none.x(), none.y()), 0) << none.x() << "," << none.y();
    // Corner squares: darkest toward the object.
    EXPECT_GT(alpha(3, 100), alpha(0, 100));
    EXPECT_GT(alpha(100, 3), alpha(100, 0));
    EXPECT_GT(alpha(100, 100), alpha(103, 103));
    EXPECT_EQ(shadow.GetCorner().size(), QSize(4, 4));
}

} // namespace
} // namespace orquil::test
