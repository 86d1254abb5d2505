// Icon images out of icon files, their looks, icons on a background, icon statics, button images
// and the icon button's tool tip.

#include "ButtonTestSupport.h"

#include "ui/buttons/ButtonImages.h"
#include "ui/buttons/CIconButton.h"
#include "ui/buttons/IconImages.h"

#include "platform/gdi/GdiPaint.h"

#include <gtest/gtest.h>

#include <QLabel>
#include <QPushButton>

#include <cmath>

namespace {

using orquil::test::TestIconImage;
using orquil::test::MakeIconFile;
using orquil::test::PixelAt;

// Takes the channels in the order the bitmap stores them, while RGB() and qRgba() start with red.
// Bgra(10, 20, 30, 255) is therefore expected as RGB(30, 20, 10) once drawn.
std::array<BYTE, 4> Bgra(BYTE b, BYTE g, BYTE r, BYTE a)
{
    return {b, g, r, a};
}

// Reads one pixel of a 32-bit bottom-up section (x, y from the top) as BGRA.
std::array<BYTE, 4> SectionPixel(HBITMAP bitmap, int x, int y)
{
    // If GetObject fails, the result is four zeros, which differs from the opaque pixel the caller
    // expects and so fails the comparison.
    DIBSECTION ds;
    if (!GetObject(bitmap, sizeof ds, &ds))
        return {};
    const auto* bits = static_cast<const BYTE*>(ds.dsBm.bmBits);
    // A positive biHeight means that the bottom row comes first in memory. In a bitmap 16 rows
    // high, y = 0 is then row 15; with a negative height the rows already run from the top.
    const int row = ds.dsBmih.biHeight > 0 ? std::abs(ds.dsBm.bmHeight) - 1 - y : y;
    const BYTE* p = bits + row * ds.dsBm.bmWidthBytes + 4 * x;
    return {p[0], p[1], p[2], p[3]};
}

// A 16 x 16 icon: a distinct colour in the top-left pixel, the rest opaque grey; the bottom-right
// pixel masked and transparent.
TestIconImage Sample(int size = 16, int bitCount = 32)
{
    TestIconImage layout;
    layout.width = layout.height = size;
    layout.bitCount = bitCount;
    // The size is captured by value because the function is stored in the layout and called after
    // Sample has returned.
    layout.pixel = [size](int x, int y) {
        if (x == 0 && y == 0)
            return Bgra(10, 20, 30, 255);
        if (x == size - 1 && y == size - 1)
            return Bgra(0, 0, 0, 0);
        return Bgra(128, 128, 128, 255);
    };
    layout.masked = [size](int x, int y) { return x == size - 1 && y == size - 1; };
    return layout;
}

// The tests build icon files in memory with MakeIconFile and either load them directly or hand
// them out by id through ServeIcon. The icon source outlives a single test, so TearDown resets it.
class IconImagesTest : public ::testing::Test {
protected:
    void SetUp() override { orquil::test::ButtonsApp(); }
    void TearDown() override { orquil::ui::SetIconFileSource({}); }

    void ServeIcon(UINT id, std::vector<BYTE> file)
    {
        // An id other than the one served gets an empty file, which is how the tests produce an
        // icon that does not exist.
        orquil::ui::SetIconFileSource([id, file](UINT asked) { return asked == id ? file : std::vector<BYTE>{}; });
    }
};

TEST_F(IconImagesTest, LoadsOnlyA32BitImageOfTheSizeAsked)
{
    TestIconImage cut = Sample();
    cut.cutBytes = 8; // the AND mask runs past the entry
    // The last two cases load the same cut file. The colour pixels are complete, so the image
    // alone loads, but asking for the mask as well must make the whole load fail.
    const struct {
        const char* name;
        std::vector<TestIconImage> images;
        int size;
        bool withMask;
        bool found;
    } cases[] = {
        {"exact image", {Sample()}, 16, true, true},
        {"second entry of the size", {Sample(24), Sample(16)}, 16, false, true},
        {"no image of that size", {Sample(24)}, 16, false, false},
        {"only an 8-bit image", {Sample(16, 8)}, 16, false, false},
        {"mask cut short, mask asked", {cut}, 16, true, false},
        {"mask cut short, no mask asked", {cut}, 16, false, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const std::vector<BYTE> file = MakeIconFile(c.images);
        // The mask starts with a value that is not null, so the check below shows that a failed
        // load sets it to null and does not just leave it alone.
        HBITMAP mask = reinterpret_cast<HBITMAP>(1);
        HBITMAP image = LoadIconBitmapFromFile(file, c.size, c.size, c.withMask ? &mask : nullptr);
        EXPECT_EQ(image != nullptr, c.found);
        if (c.withMask) {
            EXPECT_EQ(mask != nullptr, c.found);
        }
        if (image) {
            // Only the top-left pixel has this colour, so an image loaded upside down would show
            // grey here.
            EXPECT_EQ(SectionPixel(image, 0, 0), Bgra(10, 20, 30, 255));
            DeleteObject(image);
        }
        if (c.withMask && mask)
            DeleteObject(mask);
    }
    // Three bytes are less than the six-byte header of an icon file.
    EXPECT_EQ(LoadIconBitmapFromFile(std::vector<BYTE>{0, 0, 1}, 16, 16), nullptr);
}

TEST_F(IconImagesTest, DrawsEachLookOverTheBackground)
{
    // One pixel of B 50, G 100, R 200, drawn opaque, and one fully transparent pixel.
    TestIconImage layout;
    layout.width = layout.height = 2;
    layout.pixel = [](int x, int) { return x == 0 ? Bgra(50, 100, 200, 255) : Bgra(50, 100, 200, 0); };
    const std::vector<BYTE> file = MakeIconFile({layout});
    HBITMAP image = LoadIconBitmapFromFile(file, 2, 2);
    ASSERT_NE(image, nullptr);

    // The weights belong to green, red and blue: 58.7 + 59.8 + 5.7 = 124.2. The square root then
    // brightens it, 255 * sqrt(124.2 / 255) = 177.96, cut to 177.
    const double grey = 0.587 * 100 + 0.299 * 200 + 0.114 * 50;
    const int greyChannel = static_cast<int>(255.0 * std::sqrt(grey / 255.0));
    // The exponent above 1 darkens low channels relatively more: 200 becomes 181, but 50 becomes
    // 26.
    auto dark = [](int c) { return static_cast<int>(255.0 * std::pow(c / 255.0, 1.4)); };
    // A mode without a look of its own, here 7, draws like the normal one. The last case shows
    // that blackForTransparent turns a fully transparent pixel black, where the others leave the
    // white target visible.
    const struct {
        int mode;
        BOOL blackForTransparent;
        COLORREF opaque;
        COLORREF transparent;
    } cases[] = {
        {kIconModeNormal, FALSE, RGB(200, 100, 50), RGB(255, 255, 255)},
        {kIconModeGrey, FALSE, RGB(greyChannel, greyChannel, greyChannel), RGB(255, 255, 255)},
        {kIconModeDark, FALSE, RGB(dark(200), dark(100), dark(50)), RGB(255, 255, 255)},
        {7, FALSE, RGB(200, 100, 50), RGB(255, 255, 255)},
        {kIconModeNormal, TRUE, RGB(200, 100, 50), RGB(0, 0, 0)},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.mode);
        QImage target(2, 2, QImage::Format_RGB32);
        target.fill(Qt::white);
        CDC dc(&target);
        // With all six position and size arguments zero the whole bitmap is drawn, as the checks
        // of both its pixels show.
        ASSERT_TRUE(DrawAlphaBitmap(&dc, 0, 0, 0, 0, 0, 0, image, c.mode, c.blackForTransparent));
        EXPECT_EQ(PixelAt(target, 0, 0), c.opaque);
        EXPECT_EQ(PixelAt(target, 1, 0), c.transparent);
    }
    // This target is not filled because only the return values count: both calls must be refused,
    // the second for its null bitmap.
    QImage target(2, 2, QImage::Format_RGB32);
    CDC dc(&target);
    EXPECT_FALSE(DrawAlphaBitmap(&dc, 1, 1, 2, 2, 0, 0, image, kIconModeNormal, FALSE));
    EXPECT_FALSE(DrawAlphaBitmap(&dc, 0, 0, 0, 0, 0, 0, nullptr, kIconModeNormal, FALSE));
    DeleteObject(image);
}

TEST_F(IconImagesTest, ComposesAnIconOnABackgroundWithItsMask)
{
    TestIconImage layout = Sample();
    // Only the colours are replaced. The mask from Sample stays and still marks (15, 15), while
    // column 1 becomes half-transparent red.
    layout.pixel = [](int x, int y) {
        if (x == 15 && y == 15)
            return Bgra(0, 0, 0, 0);
        return x == 1 ? Bgra(0, 0, 255, 128) : Bgra(10, 20, 30, 255);
    };
    ServeIcon(300, MakeIconFile({layout}));
    const QImage icon = MakeIconOnBackground(nullptr, 300, 16, 16, RGB(0, 0, 255));
    ASSERT_FALSE(icon.isNull());
    EXPECT_EQ(icon.pixel(0, 0), qRgba(30, 20, 10, 255));
    // Half-transparent red over blue: premultiplied 128 red plus the rest of the background.
    EXPECT_EQ(icon.pixel(1, 0), qRgba(128, 0, 255 * 127 / 255, 255));
    // The masked pixel stays transparent; the background colour is not filled in there.
    EXPECT_EQ(qAlpha(icon.pixel(15, 15)), 0);
    EXPECT_TRUE(MakeIconOnBackground(nullptr, 301, 16, 16, RGB(0, 0, 255)).isNull());
}

TEST_F(IconImagesTest, IconStaticSwitchesItsLookOnlyWhenTheModeChanges)
{
    ServeIcon(310, MakeIconFile({Sample()}));
    orquil::test::CRecordingParent parent(RGB(0, 0, 0), RGB(255, 255, 255));
    auto* label = new QLabel(&parent);
    label->setGeometry(5, 5, 16, 16);
    // A failed attempt leaves the label without a handle, and the same label can still be set up
    // with an icon that exists.
    EXPECT_FALSE(SubclassIconStatic(label, 311, 16, 16));
    EXPECT_EQ(GetIconStaticHandle(label), nullptr);
    ASSERT_TRUE(SubclassIconStatic(label, 310, 16, 16));
    HWND hwnd = GetIconStaticHandle(label);
    ASSERT_NE(hwnd, nullptr);
    parent.show();
    orquil::test::Drain();

    int paints = 0;
    struct Counter : QObject {
        int* count;
        explicit Counter(int* c) : count(c) {}
        bool eventFilter(QObject*, QEvent* e) override
        {
            if (e->type() == QEvent::Paint)
                ++*count;
            return false;
        }
    } counter(&paints);
    // The filter watches the parent and not the label, since Qt paints a parent again behind a
    // child that is not opaque.
    parent.installEventFilter(&counter);

    // The static starts in the normal mode, so this changes nothing and must cause no paint. The
    // return value is 0 with or without a change, so the paint count has to tell them apart. It is
    // read before the grab.
    EXPECT_EQ(SendMessageW(hwnd, WM_ICONSTATIC_SETMODE, 0, kIconModeNormal), 0);
    orquil::test::Drain();
    EXPECT_EQ(paints, 0);
    EXPECT_EQ(PixelAt(label->grab().toImage(), 1, 1), RGB(128, 128, 128));

    EXPECT_EQ(SendMessageW(hwnd, WM_ICONSTATIC_SETMODE, 0, kIconModeGrey), 0);
    orquil::test::Drain();
    EXPECT_GT(paints, 0);
    // The weights add up to 1, so the grey stays 128 before the root: 255 * sqrt(128 / 255) =
    // 180.7, cut to 180.
    const int grey = static_cast<int>(255.0 * std::sqrt((0.587 * 128 + 0.299 * 128 + 0.114 * 128) / 255.0));
    EXPECT_EQ(PixelAt(label->grab().toImage(), 1, 1), RGB(grey, grey, grey));
    parent.removeEventFilter(&counter);
}

TEST_F(IconImagesTest, ButtonImagesAreSetTheClassicWay)
{
    orquil::test::ButtonsApp();
    QPushButton button;
    QPixmap pixmap(16, 16);
    pixmap.fill(Qt::red);
    // The result tells whether the button already had an icon: 0 for the first call, 1 for the
    // second.
    EXPECT_EQ(SetButtonIcon(&button, QIcon(pixmap)), 0);
    EXPECT_FALSE(button.icon().isNull());
    EXPECT_EQ(SetButtonIcon(&button, QIcon(pixmap)), 1);
    // The button keeps its icon after this call.
    DestroyThemedButtonImageList(&button);
    EXPECT_FALSE(button.icon().isNull());

    HBITMAP image = LoadIconBitmapFromFile(MakeIconFile({Sample()}), 16, 16);
    QPushButton other;
    EXPECT_EQ(SetButtonBitmap(&other, image), 0);
    EXPECT_EQ(other.icon().pixmap(16, 16).toImage().pixel(0, 0), qRgb(30, 20, 10));
    // A null bitmap does not clear the icon, and the result is 0 as for the first bitmap.
    EXPECT_EQ(SetButtonBitmap(&other, nullptr), 0);
    EXPECT_FALSE(other.icon().isNull());
    DeleteObject(image);
}

TEST_F(IconImagesTest, IconButtonToolTipFollowsItsActivation)
{
    CIconButton button;
    ASSERT_TRUE(button.Create(u"", RECT{0, 0, 30, 30}, nullptr, 77));
    // Activation returns 0 while there is no text, and an empty text does not make the tip active
    // even with TRUE.
    EXPECT_EQ(button.ActivateTooltip(TRUE), 0);
    button.SetTooltipText(std::u16string(), TRUE);
    EXPECT_FALSE(button.IsTooltipActive());
    // FALSE stores the text without activating the tip; the separate call then succeeds and
    // returns 1.
    button.SetTooltipText(u"Search in", FALSE);
    EXPECT_FALSE(button.IsTooltipActive());
    EXPECT_EQ(button.GetTooltipText(), u"Search in");
    EXPECT_EQ(button.ActivateTooltip(TRUE), 1);
    EXPECT_TRUE(button.IsTooltipActive());
    button.SetTooltipText(u"Search where", TRUE);
    EXPECT_EQ(button.GetTooltipText(), u"Search where");
}

TEST_F(IconImagesTest, DisabledIconButtonDrawsItsIconGrey)
{
    ServeIcon(320, MakeIconFile({Sample()}));
    CIconButton button;
    ASSERT_TRUE(button.Create(u"", RECT{0, 0, 30, 30}, nullptr, 78));
    ASSERT_TRUE(button.SetIcon(nullptr, 320, 16));
    // The icon sits centred: its top-left pixel at (7, 7).
    EXPECT_EQ(PixelAt(button.grab().toImage(), 7, 7), RGB(30, 20, 10));
    button.setEnabled(false);
    // Weighted by channel this is 11.74 + 8.97 + 1.14 = 21.85, and 255 * sqrt(21.85 / 255) = 74.6,
    // cut to 74.
    const double grey = 0.587 * 20 + 0.299 * 30 + 0.114 * 10;
    const int g = static_cast<int>(255.0 * std::sqrt(grey / 255.0));
    EXPECT_EQ(PixelAt(button.grab().toImage(), 7, 7), RGB(g, g, g));
}

} // namespace
