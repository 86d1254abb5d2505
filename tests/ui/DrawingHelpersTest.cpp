// The drawing helpers: icon state looks, icon files, gradients, dotted frames and the paint buffer.

#include "ui/DrawingHelpers.h"
#include "ui/CAlphaBitmap.h"
#include "ui/CBufferMemDC.h"
#include "ui/DCObjectRestorer.h"
#include "ui/IconFile.h"

#include "imaging/CDIBFactory.h"
#include "platform/gdi/GdiPaint.h"

#include <gtest/gtest.h>

#include <QImage>

#include <algorithm>
#include <cstring>
#include <vector>

namespace {

// A 32-bit bottom-up section of width x height filled with one BGRA pixel.
HBITMAP MakeSection(int width, int height, BYTE b, BYTE g, BYTE r, BYTE a, BYTE** bitsOut = nullptr)
{
    // A positive height makes the section bottom-up, so its first bytes are the bottom row. The
    // caller owns the bitmap and frees it with DeleteObject, which also ends the life of the
    // pixels behind `bitsOut`.
    BITMAPINFO info{};
    info.bmiHeader.biSize = sizeof(BITMAPINFOHEADER);
    info.bmiHeader.biWidth = width;
    info.bmiHeader.biHeight = height;
    info.bmiHeader.biPlanes = 1;
    info.bmiHeader.biBitCount = 32;
    void* bits = nullptr;
    HBITMAP section = CreateDIBSection(nullptr, &info, DIB_RGB_COLORS, &bits, nullptr, 0);
    auto* p = static_cast<BYTE*>(bits);
    // At 32 bits a pixel the rows need no padding, so one flat index runs over the whole section.
    for (int i = 0; i < width * height; ++i) {
        p[4 * i] = b;
        p[4 * i + 1] = g;
        p[4 * i + 2] = r;
        p[4 * i + 3] = a;
    }
    if (bitsOut)
        *bitsOut = p;
    return section;
}

// Gives the pixel memory of a DIB section, or null when GetObject fails. The pointer belongs to
// the bitmap and must not be used after DeleteObject.
const BYTE* SectionBits(HBITMAP bitmap)
{
    DIBSECTION ds;
    return GetObject(bitmap, sizeof ds, &ds) ? static_cast<const BYTE*>(ds.dsBm.bmBits) : nullptr;
}

// An icon file with one BITMAPINFOHEADER image per (size, depth), colour bits filled with `fill`.
std::vector<BYTE> MakeIconFile(const std::vector<std::pair<int, int>>& images, BYTE fill = 0x80)
{
    // Six bytes of file header and sixteen per directory entry come first, zeroed, so fields not
    // written below stay 0. The images are appended behind them, which puts the image of a
    // one-image file at byte 22.
    std::vector<BYTE> file(6 + 16 * images.size());
    auto put16 = [&](std::size_t at, int v) {
        file[at] = static_cast<BYTE>(v);
        file[at + 1] = static_cast<BYTE>(v >> 8);
    };
    auto put32 = [&](std::size_t at, std::uint32_t v) {
        for (int i = 0; i < 4; ++i)
            file[at + i] = static_cast<BYTE>(v >> (8 * i));
    };
    put16(2, 1);
    put16(4, static_cast<int>(images.size()));
    for (std::size_t i = 0; i < images.size(); ++i) {
        const auto [size, depth] = images[i];
        BITMAPINFOHEADER h{};
        h.biSize = 40;
        h.biWidth = size;
        // The icon format counts the colour rows and the mask rows together, hence twice the size.
        h.biHeight = size * 2;
        h.biPlanes = 1;
        h.biBitCount = static_cast<WORD>(depth);
        // Four bytes per palette entry: depth 4 gives 4 << 4 = 64 bytes, depth 8 gives 1024, and
        // deeper images have no palette.
        const std::size_t palette = depth <= 8 ? (4u << depth) : 0;
        const std::size_t color = DibStride(size, depth) * size;
        const std::size_t mask = DibStride(size, 1) * size;
        const std::size_t offset = file.size();
        // Palette, colour bits and mask all take the fill byte; the header is then copied over the
        // first 40 bytes. The growth may move the vector's storage, so everything here addresses
        // it by index or fetches data() afresh.
        file.resize(offset + 40 + palette + color + mask, fill);
        std::memcpy(file.data() + offset, &h, 40);
        const std::size_t entry = 6 + 16 * i;
        file[entry] = static_cast<BYTE>(size);
        file[entry + 1] = static_cast<BYTE>(size);
        put16(entry + 4, 1);
        put16(entry + 6, depth);
        // The entry's length covers header, palette, colour and mask. The damage test below breaks
        // this field and the offset after it to point past the file's end.
        put32(entry + 8, static_cast<std::uint32_t>(40 + palette + color + mask));
        put32(entry + 12, static_cast<std::uint32_t>(offset));
    }
    return file;
}

// The colour change comes before the multiplication by alpha. Faded turns opaque black into 60,
// yet with alpha 0 it must still give 0. Normal at alpha 128 shows the rounding: 200 * 128 / 255 =
// 100, 100 gives 50 and 50 gives 25.
TEST(DrawingHelpersTest, VariantModesTransformAndPremultiplyEachPixel)
{
    // `b, g, r, a` fill the source and `eb, eg, er` are the premultiplied result. Alpha has no
    // expected field because each mode must hand it on unchanged.
    struct Case {
        int mode;
        BYTE b, g, r, a;
        BYTE eb, eg, er;
    } cases[] = {
        {CAlphaBitmap::Faded, 0, 0, 0, 255, 60, 60, 60},
        {CAlphaBitmap::Faded, 255, 255, 255, 255, 102, 102, 102},
        {CAlphaBitmap::Grey, 0, 0, 255, 255, 139, 139, 139},
        {CAlphaBitmap::Normal, 10, 20, 30, 255, 10, 20, 30},
        {CAlphaBitmap::Dark, 255, 255, 255, 255, 255, 255, 255},
        {CAlphaBitmap::Normal, 200, 100, 50, 128, 100, 50, 25},
        {CAlphaBitmap::Grey, 200, 100, 50, 0, 0, 0, 0},
        {CAlphaBitmap::Dark, 200, 100, 50, 0, 0, 0, 0},
        {CAlphaBitmap::Faded, 200, 100, 50, 0, 0, 0, 0},
    };
    CAlphaBitmap helper;
    for (const auto& c : cases) {
        HBITMAP source = MakeSection(2, 2, c.b, c.g, c.r, c.a);
        HBITMAP variant = helper.CreateVariant(source, 0, 0, 0, 0, c.mode);
        ASSERT_NE(variant, nullptr);
        // The source has a single colour, so its first pixel is enough to judge the mode.
        const BYTE* p = SectionBits(variant);
        EXPECT_EQ(p[0], c.eb) << c.mode;
        EXPECT_EQ(p[1], c.eg) << c.mode;
        EXPECT_EQ(p[2], c.er) << c.mode;
        EXPECT_EQ(p[3], c.a) << c.mode;
        // The variant is a bitmap of its own, apart from the source, so both are deleted.
        DeleteObject(variant);
        DeleteObject(source);
    }
}

// A rectangle may touch the source's edges but not cross them. In the 9 x 16 source, 1 + 8 = 9 and
// 1 + 15 = 16 still fit, while 2 + 8 = 10 and 10 + 7 = 17 do not. Negative origins and sizes are
// refused, and four zeros stand for the whole bitmap.
TEST(DrawingHelpersTest, RectanglesOutsideTheSourceAreRefused)
{
    CAlphaBitmap helper;
    HBITMAP source = MakeSection(9, 16, 1, 2, 3, 255);
    struct Case {
        int x, y, w, h;
        bool accepted;
    } cases[] = {{0, 0, 0, 0, true},   {1, 1, 8, 15, true},  {2, 0, 8, 16, false},
                 {0, 10, 9, 7, false}, {-1, 0, 4, 4, false}, {0, 0, -3, 4, false}};
    for (const auto& c : cases) {
        HBITMAP variant = helper.CreateVariant(source, c.x, c.y, c.w, c.h, 1);
        EXPECT_EQ(variant != nullptr, c.accepted) << c.x << "," << c.y << " " << c.w << "x" << c.h;
        if (variant)
            DeleteObject(variant);
        // Draw must follow the same rule as CreateVariant, so it gets the same source rectangle,
        // and its BOOL is turned into a bool for the comparison.
        QImage target(20, 20, QImage::Format_RGB32);
        CDC dc(&target);
        EXPECT_EQ(helper.Draw(&dc, c.x, c.y, c.w, c.h, 0, 0, source, 1, FALSE, 255) != FALSE, c.accepted);
    }
    // The split into image and mask checks its rectangle too: 5 + 5 = 10 is wider than 9.
    EXPECT_FALSE(helper.SetFromBitmap(source, 5, 0, 5, 16));
    DeleteObject(source);
}

// With the source rectangle left at zero the full 9 x 16 pixels land at (2, 3). They cover x 2 to
// 10 and y 3 to 18, so the checks take both far corners and the first pixels past the right and
// bottom edges.
TEST(DrawingHelpersTest, DrawingWithZeroSizeDrawsTheWholeBitmap)
{
    CAlphaBitmap helper;
    HBITMAP source = MakeSection(9, 16, 0, 0, 255, 255);
    QImage target(20, 20, QImage::Format_RGB32);
    target.fill(Qt::white);
    CDC dc(&target);
    ASSERT_TRUE(helper.Draw(&dc, 0, 0, 0, 0, 2, 3, source, CAlphaBitmap::Normal, FALSE, 255));
    EXPECT_EQ(target.pixel(2, 3), qRgb(255, 0, 0));
    EXPECT_EQ(target.pixel(10, 18), qRgb(255, 0, 0));
    EXPECT_EQ(target.pixel(11, 18), qRgb(255, 255, 255));
    EXPECT_EQ(target.pixel(10, 19), qRgb(255, 255, 255));
    DeleteObject(source);
}

// The colour image keeps the source's values as they are: blue stays 10 and is not scaled down to
// 10 * 77 / 255 = 3. The alpha goes to the mask, where bytes 0 and 2 both read 77.
TEST(DrawingHelpersTest, SplittingGivesAColourImageAndAnAlphaMask)
{
    CDIBFactory::CreateInstance();
    CAlphaBitmap helper;
    HBITMAP source = MakeSection(3, 2, 10, 20, 30, 77);
    ASSERT_TRUE(helper.SetFromBitmap(source, 0, 0, 0, 0));
    const CDIBPtr image = helper.GetImage();
    const CDIBPtr mask = helper.GetAlphaMask();
    ASSERT_FALSE(image.IsNull());
    ASSERT_FALSE(mask.IsNull());
    EXPECT_EQ(image->GetWidth(), 3);
    EXPECT_EQ(image->GetBits()[0], 10);
    EXPECT_EQ(image->GetBits()[2], 30);
    EXPECT_EQ(mask->GetBits()[0], 77);
    EXPECT_EQ(mask->GetBits()[2], 77);
    DeleteObject(source);
}

// An image must match in size and have 32 bits. A 16-pixel image of 8 bits is passed over for the
// 32-bit one behind it, and a 32-bit image of another size gives nothing. The bitmap handed back
// is the caller's to delete.
TEST(DrawingHelpersTest, IconFilesGiveTheFirstMatching32BitImage)
{
    struct Case {
        std::vector<std::pair<int, int>> images;
        int size;
        bool found;
    } cases[] = {
        {{{16, 8}}, 16, false},
        {{{16, 8}, {16, 32}}, 16, true},
        {{{32, 32}}, 16, false},
        {{{16, 4}, {24, 32}, {16, 32}}, 24, true},
    };
    for (const auto& c : cases) {
        const auto file = MakeIconFile(c.images);
        HBITMAP bitmap = CAlphaBitmap::LoadIconFromFile(file, c.size, c.size, TRUE);
        EXPECT_EQ(bitmap != nullptr, c.found);
        if (bitmap) {
            // 0x80 colour under 0x80 alpha, premultiplied.
            EXPECT_EQ(SectionBits(bitmap)[0], 0x80 * 0x80 / 255);
            DeleteObject(bitmap);
        }
    }
}

// Each case spoils one thing in a 16 x 16 icon that reads well before. The directory must then
// come back empty and the loader must give null, instead of a partly read image.
TEST(DrawingHelpersTest, DamagedIconFilesGiveNoImage)
{
    const auto good = MakeIconFile({{16, 32}});
    // Shows that the undamaged file is readable, so the empty results below come from the damage
    // alone.
    ASSERT_EQ(orquil::ui::ReadIconDirectory(good).size(), 1u);
    // `truncate` chooses the kind of damage: 0 patches one byte at `offset`, anything else cuts
    // the file to that length. Patched values are little-endian parts of a field. A count byte of
    // 0xFF asks for 6 + 16 * 255 = 4086 bytes of directory, and 0x40 in the header size's second
    // byte turns 40 into 0x4028 = 16424.
    struct Case {
        const char* name;
        std::size_t offset;
        BYTE value;
        std::size_t truncate;
    } cases[] = {
        {"count past the end", 4, 0xFF, 0},
        {"image offset past the end", 6 + 15, 0x7F, 0},
        {"image size past the end", 6 + 10, 0x10, 0},
        {"header size too large", 22 + 1, 0x40, 0},
        {"depth unreadable", 22 + 14, 17, 0},
        {"truncated colour bits", 0, 0, 200},
        {"truncated directory", 0, 0, 10},
    };
    for (const auto& c : cases) {
        auto file = good;
        if (c.truncate)
            file.resize(c.truncate);
        else
            file[c.offset] = c.value;
        EXPECT_TRUE(orquil::ui::ReadIconDirectory(file).empty()) << c.name;
        EXPECT_EQ(CAlphaBitmap::LoadIconFromFile(file, 16, 16, FALSE), nullptr) << c.name;
    }
    // An icon entry may hold a PNG stream in place of a bitmap header. The reader leaves such an
    // entry out, so a file with nothing else has an empty directory.
    auto png = good;
    std::memcpy(png.data() + 22, "\x89PNG", 4);
    EXPECT_TRUE(orquil::ui::ReadIconDirectory(png).empty());
}

TEST(DrawingHelpersTest, GradientsRunBetweenTheirColours)
{
    QImage image(300, 40, QImage::Format_RGB32);
    CDC dc(&image);
    // With both flags set the gradient runs along x and back again: red at 100, blue at the middle
    // 150, then towards red over the remaining 50 columns. The last column is step 49 of 50, so it
    // stops just short of red.
    DrawGradientRect(&dc, RECT{100, 0, 200, 40}, RGB(255, 0, 0), RGB(0, 0, 255), TRUE, TRUE);
    EXPECT_EQ(image.pixel(100, 5), qRgb(255, 0, 0));
    EXPECT_EQ(image.pixel(150, 5), qRgb(0, 0, 255));
    // 16-bit steps: red 0xFF00 * 49 / 50 = 63974 (249), blue 0xFF00 - 63974 = 1306 (5).
    EXPECT_EQ(image.pixel(199, 5), qRgb(249, 0, 5));
    // With both flags clear it runs once, down the rows. Row 20 of 40 is half way, so 200 gives
    // 100.
    DrawGradientRect(&dc, RECT{0, 0, 10, 40}, RGB(0, 0, 0), RGB(200, 200, 200), FALSE, FALSE);
    EXPECT_EQ(image.pixel(3, 0), qRgb(0, 0, 0));
    EXPECT_EQ(image.pixel(3, 20), qRgb(100, 100, 100));
}

TEST(DrawingHelpersTest, InvertedDottedFrameTwiceLeavesThePixels)
{
    // A transparent frame leaves the pattern's gaps alone; an opaque one inverts them by its
    // background colour. Either way a second draw takes the frame away.
    struct Case {
        BOOL transparent;
        COLORREF background;
        QRgb gapMask; // what the pixels between the dots are exclusive-or'ed with
    } cases[] = {
        {TRUE, RGB(0, 0, 0), qRgb(0, 0, 0)},
        {TRUE, RGB(0, 0, 255), qRgb(0, 0, 0)},
        {FALSE, RGB(0, 0, 255), qRgb(0, 0, 255)},
        {FALSE, RGB(16, 32, 64), qRgb(16, 32, 64)},
    };
    for (const Case& c : cases) {
        QImage image(30, 20, QImage::Format_RGB32);
        // A different colour at each position makes a shifted or missed pixel show up. The largest
        // values, 29 * 8 = 232 and 19 * 12 = 228, stay within a byte.
        for (int y = 0; y < 20; ++y)
            for (int x = 0; x < 30; ++x)
                image.setPixel(x, y, qRgb(x * 8, y * 12, 77));
        // A deep copy, so that drawing into the image can't reach the reference.
        const QImage before = image.copy();
        CDC dc(&image);
        // Right and bottom are exclusive: the frame spans x 3 to 24 and y 4 to 16, which puts (2,
        // 4) just outside.
        const RECT frame{3, 4, 25, 17};
        InvertDottedFrame(&dc, frame, RGB(255, 255, 255), c.transparent, c.background);
        EXPECT_NE(image, before);
        EXPECT_EQ(image.pixel(10, 10), before.pixel(10, 10)); // inside untouched
        EXPECT_EQ(image.pixel(2, 4), before.pixel(2, 4));     // outside untouched
        // The checkerboard's set bit at (0, 0) of each 2 by 2 cell is a gap; (1, 0) is a dot.
        const auto inverted = [&](int x, int y, QRgb mask) {
            // Each channel is inverted by itself. The dot at (5, 4) was (40, 48, 77) and becomes
            // (215, 207, 178); the gap at (4, 4) was (32, 48, 77) and under the mask (16, 32, 64)
            // becomes (48, 16, 13).
            const QRgb was = before.pixel(x, y);
            return qRgb(qRed(was) ^ qRed(mask), qGreen(was) ^ qGreen(mask), qBlue(was) ^ qBlue(mask));
        };
        // The pattern is counted from the image's origin and not from the frame's corner at (3,
        // 4), so even x on this even row is a gap.
        EXPECT_EQ(image.pixel(4, 4), inverted(4, 4, c.gapMask)) << c.transparent;
        EXPECT_EQ(image.pixel(5, 4), inverted(5, 4, qRgb(255, 255, 255))) << c.transparent;
        InvertDottedFrame(&dc, frame, RGB(255, 255, 255), c.transparent, c.background);
        EXPECT_EQ(image, before) << c.transparent;
    }
}

TEST(DrawingHelpersTest, BufferPaintsExactlyItsArea)
{
    QImage target(60, 60, QImage::Format_RGB32);
    target.fill(qRgb(1, 2, 3));
    CDC dc(&target);
    {
        // The inner block ends the buffer's life before the target is read, so the checks see what
        // the finished buffer left there.
        CBufferMemDC buffer(&dc, RECT{10, 20, 40, 50}, RGB(200, 100, 0));
        // The fill reaches past the area to the left, top and right. Inside the area it shows in
        // rows 20 to 24, the rest keeps the background, and no pixel outside may change.
        FillSolidRect(&buffer, RECT{0, 0, 60, 25}, RGB(0, 255, 0));
    }
    EXPECT_EQ(target.pixel(10, 20), qRgb(0, 255, 0));
    EXPECT_EQ(target.pixel(39, 49), qRgb(200, 100, 0));
    EXPECT_EQ(target.pixel(9, 20), qRgb(1, 2, 3));
    EXPECT_EQ(target.pixel(40, 20), qRgb(1, 2, 3));
    EXPECT_EQ(target.pixel(10, 19), qRgb(1, 2, 3));
    EXPECT_EQ(target.pixel(5, 5), qRgb(1, 2, 3));
}

// A kept buffer paints what a fresh one paints, keeps its storage while the window keeps its size
// and carries nothing of an earlier paint into the next.
TEST(DrawingHelpersTest, AKeptBufferPaintsAsAFreshOneAndIsReused)
{
    // Paints on a new target each time, so two results can differ only through the buffer. A null
    // `kept` makes the buffer use storage of its own.
    const auto paint = [](QImage* kept, const RECT& area, COLORREF fill) {
        QImage target(60, 60, QImage::Format_RGB32);
        target.fill(qRgb(1, 2, 3));
        CDC dc(&target);
        {
            CBufferMemDC buffer(&dc, area, RGB(200, 100, 0), kept);
            FillSolidRect(&buffer, RECT{0, 0, 60, 25}, fill);
        }
        return target;
    };
    const RECT window{0, 0, 50, 40};
    QImage kept;
    EXPECT_EQ(paint(&kept, window, RGB(0, 255, 0)), paint(nullptr, window, RGB(0, 255, 0)));
    EXPECT_EQ(kept.size(), QSize(50, 40)) << "the buffer is the window's size";
    // constBits does not detach the image, so the address can be compared later to tell whether
    // the storage was replaced.
    const uchar* storage = kept.constBits();
    // The next paint fills the area afresh: the green of the first stays out of it.
    EXPECT_EQ(paint(&kept, window, RGB(0, 0, 255)), paint(nullptr, window, RGB(0, 0, 255)));
    EXPECT_EQ(kept.constBits(), storage) << "the same window size reuses the buffer";
    // The kept image is measured from the origin to the area's right and bottom, 40 x 50, and not
    // by the area's own 30 x 30. That lets it use the target's coordinates.
    const RECT part{10, 20, 40, 50};
    EXPECT_EQ(paint(&kept, part, RGB(9, 9, 9)), paint(nullptr, part, RGB(9, 9, 9)));
    EXPECT_EQ(kept.size(), QSize(40, 50)) << "another size makes the buffer anew";
}

// Under covered rectangles the background is left out, and only there: a kept buffer's old
// pixels show exactly where the caller said it would paint, everywhere else the fill does.
TEST(DrawingHelpersTest, ABufferLeavesOutTheBackgroundOnlyUnderCoveredRectangles)
{
    struct Case {
        const char* what;
        RECT area;
        std::vector<RECT> covered;
    };
    const Case cases[] = {
        {"nothing covered", {0, 0, 50, 40}, {}},
        {"one inside", {0, 0, 50, 40}, {{5, 6, 20, 30}}},
        {"a grid with gaps", {0, 0, 50, 40}, {{1, 1, 11, 11}, {13, 1, 23, 11}, {1, 13, 11, 23}, {13, 13, 23, 23}}},
        {"overlapping and over the edges", {0, 0, 50, 40}, {{-5, -5, 10, 10}, {5, 5, 60, 20}, {45, 30, 70, 70}}},
        {"the whole area", {0, 0, 50, 40}, {{0, 0, 50, 40}}},
        {"an area off the origin", {10, 20, 40, 50}, {{0, 0, 15, 25}, {30, 30, 35, 45}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Made in the size the buffer wants for this area, right by bottom. In another size it
        // would be made anew and the old pixels the test looks for would be gone.
        QImage kept(c.area.right, c.area.bottom, QImage::Format_RGB32);
        kept.fill(qRgb(7, 8, 9)); // what an earlier paint left
        QImage target(60, 60, QImage::Format_RGB32);
        target.fill(qRgb(1, 2, 3));
        CDC dc(&target);
        { CBufferMemDC buffer(&dc, c.area, RGB(200, 100, 0), &kept, c.covered); }
        // The whole target is checked pixel by pixel against the rule below. ASSERT stops at the
        // first wrong pixel instead of reporting up to 3600 of them.
        for (int y = 0; y < 60; ++y) {
            for (int x = 0; x < 60; ++x) {
                const bool inArea = x >= c.area.left && x < c.area.right && y >= c.area.top && y < c.area.bottom;
                const bool covered = std::any_of(c.covered.begin(), c.covered.end(), [&](const RECT& r) {
                    return x >= r.left && x < r.right && y >= r.top && y < r.bottom;
                });
                // The area comes first: with the area at (10, 20), pixel (5, 5) lies under a
                // covered rectangle but keeps the target's colour. Pixel (12, 22) is in the area
                // and covered, so the old buffer shows. In the grid, columns 11 and 12 lie between
                // rectangles and get the background.
                const QRgb expected = !inArea ? qRgb(1, 2, 3) : covered ? qRgb(7, 8, 9) : qRgb(200, 100, 0);
                ASSERT_EQ(target.pixel(x, y), expected) << x << "," << y;
            }
        }
    }
}

TEST(DrawingHelpersTest, RestorerPutsBackWhatWasSelected)
{
    HBITMAP first = MakeSection(4, 4, 0, 0, 0, 255);
    HBITMAP second = MakeSection(4, 4, 255, 255, 255, 255);
    HPEN red = CreatePen(PS_SOLID, 1, RGB(255, 0, 0));
    CDC dc;
    dc.CreateCompatibleDC(nullptr);
    dc.SelectObject(first);
    dc.SelectObject(red);
    // A new DC already holds a brush; it is remembered because the restorer must bring back this
    // default too.
    const HBRUSH defaultBrush = dc.GetCurrentBrush();
    {
        // The restorer notes bitmap, pen and brush when it is made, so it has to be built before
        // anything else is selected.
        DCObjectRestorer restorer(&dc);
        dc.SelectObject(second);
        dc.SelectStockObject(NULL_PEN);
        dc.SelectStockObject(BLACK_BRUSH);
        restorer.Restore();
        EXPECT_EQ(dc.GetCurrentBitmap(), first);
        EXPECT_EQ(dc.GetCurrentPen(), red);
        EXPECT_EQ(dc.GetCurrentBrush(), defaultBrush);
        // Restored once: what is selected afterwards stays, also past the destructor.
        dc.SelectObject(second);
        restorer.Restore();
        EXPECT_EQ(dc.GetCurrentBitmap(), second);
    }
    EXPECT_EQ(dc.GetCurrentBitmap(), second);
    {
        // Here Restore is not called, which leaves the work to the destructor at the end of the
        // block.
        DCObjectRestorer restorer(&dc);
        dc.SelectObject(first);
        dc.SelectStockObject(WHITE_PEN);
    }
    EXPECT_EQ(dc.GetCurrentBitmap(), second) << "the destructor restores";
    EXPECT_EQ(dc.GetCurrentPen(), red);
    // A restorer without a DC is allowed, and both Restore and the destructor do nothing.
    DCObjectRestorer none(nullptr);
    none.Restore();
    // A GDI pen must not be deleted while it is selected into a DC, so a stock pen takes its place
    // first.
    dc.SelectStockObject(BLACK_PEN);
    DeleteObject(red);
    DeleteObject(first);
    DeleteObject(second);
}

} // namespace
