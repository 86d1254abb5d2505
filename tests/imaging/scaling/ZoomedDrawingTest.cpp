/*
 * Checks the functions that draw a rectangle of a picture, shrunk or enlarged, into a device
 * context. Each test builds a small or random source picture, lends a MemoryTarget's context to a
 * draw call, and reads the result back through At, so no window is needed. Expected pixels are
 * worked out by hand, averaged again in the test, or pinned as hashes. A call that draws is
 * expected to return the number of target rows, and a refused one returns 0, so the return value
 * is checked along with the pixels.
 */
#include "ImagingTestSupport.h"

#include "imaging/GammaCurve.h"
#include "imaging/develop/scaling/ZoomedDrawing.h"
#include "platform/gdi/CDC.h"
#include "platform/gdi/GdiPalette.h"

#include <gtest/gtest.h>

#include <QImage>

#include <array>
#include <cstdint>
#include <cstring>
#include <vector>

using orquil::test::FillRandom;
using orquil::test::ImagingTest;

namespace {

using Bgr = std::array<BYTE, 3>;

// A memory context drawing into a bottom-up 24-bit section, read back by picture row.
class MemoryTarget {
public:
    MemoryTarget(int width, int height) : m_width(width), m_height(height)
    {
        // Zeroing the whole structure also sets biCompression to BI_RGB and leaves biSizeImage at
        // 0, which is allowed for uncompressed pixels.
        BITMAPINFO info{};
        info.bmiHeader.biSize = sizeof(BITMAPINFOHEADER);
        info.bmiHeader.biWidth = width;
        // A positive height makes the section bottom-up: memory row 0 is the lowest picture row.
        // At depends on this when it flips y.
        info.bmiHeader.biHeight = height;
        info.bmiHeader.biPlanes = 1;
        info.bmiHeader.biBitCount = 24;
        // With no file mapping passed in, the system allocates the pixels and stores their address
        // in m_bits. That memory belongs to the section, so At may be used only while the section
        // exists.
        m_section = CreateDIBSection(nullptr, &info, DIB_RGB_COLORS, &m_bits, nullptr, 0);
        m_dc.CreateCompatibleDC(nullptr);
        m_dc.SelectObject(m_section);
    }
    ~MemoryTarget() { DeleteObject(m_section); }
    CDC* Dc() { return &m_dc; }
    Bgr At(int x, int y) const
    {
        // Rows are padded to a multiple of four bytes, so the stride is not simply 3 * width: 7
        // pixels take 21 bytes but 24 in memory. In a target 4 rows high, picture row 0 is memory
        // row 3.
        const BYTE* p = static_cast<const BYTE*>(m_bits) + (m_height - 1 - y) * DibStride(m_width, 24) + 3 * x;
        return {p[0], p[1], p[2]};
    }

private:
    int m_width, m_height;
    void* m_bits = nullptr;
    HBITMAP m_section = nullptr;
    CDC m_dc;
};

class ZoomedDrawingTest : public ImagingTest {
protected:
    // Builds a picture of a single row, where bottom-up and top-down order are the same, so these
    // tests deal with columns alone.
    CDIBPtr Row24(const std::vector<Bgr>& pixels)
    {
        CDIBPtr dib = Factory().GetDIB(static_cast<int>(pixels.size()), 1, 24);
        for (std::size_t i = 0; i < pixels.size(); ++i)
            std::memcpy(dib->GetScanLine(0) + 3 * i, pixels[i].data(), 3);
        return dib;
    }
};

TEST_F(ZoomedDrawingTest, NearestRepeatsEachPixelOverItsRun)
{
    // Three distinct colours show where each run ends.
    const Bgr P{10, 20, 30}, Q{40, 50, 60}, R{70, 80, 90};
    const CDIBPtr dib = Row24({P, Q, R});
    MemoryTarget target(7, 1);
    EXPECT_EQ(DrawEnlargedNearest(target.Dc(), 0, 0, 7, 1, dib->GetHeader(), dib->GetBits(), nullptr, 0, 0, 3, 1, 1, 0,
                                  0, 1, 254, nullptr, nullptr),
              1);
    // Seven columns do not divide evenly by three. The runs end at 7/3 = 2, 14/3 = 4 and 21/3 = 7,
    // rounded down, so the last pixel gets the extra column. Taking source column x * 3 / 7
    // instead would give runs of 3, 2 and 2 and fail here.
    const Bgr expected[7] = {P, P, Q, Q, R, R, R};
    for (int x = 0; x < 7; ++x)
        EXPECT_EQ(target.At(x, 0), expected[x]) << x;
}

TEST_F(ZoomedDrawingTest, SmoothStepsTowardTheNextPixelInFixedPoint)
{
    const CDIBPtr dib = Row24({{0, 0, 0}, {255, 255, 255}});
    MemoryTarget target(4, 1);
    EXPECT_EQ(DrawEnlargedSmooth(target.Dc(), 0, 0, 4, 1, dib->GetHeader(), dib->GetBits(), nullptr, 0, 0, 2, 1, 1,
                                 nullptr, nullptr),
              1);
    // Each source pixel covers two columns. Column 1 lies halfway from 0 to 255, and 127.5 is cut
    // to 127, not rounded up. The last pixel has no neighbour to move toward, so it simply
    // repeats.
    const BYTE expected[4] = {0, 127, 255, 255};
    for (int x = 0; x < 4; ++x)
        EXPECT_EQ(target.At(x, 0)[2], expected[x]) << x;

    // Two rows enlarged to four: the rows between steps are mixed the same way, top row first.
    CDIBPtr column = Factory().GetDIB(1, 2, 24);
    std::memset(column->GetScanLine(1), 0, 3);   // picture top
    std::memset(column->GetScanLine(0), 200, 3); // picture bottom
    MemoryTarget tall(1, 4);
    ASSERT_EQ(DrawEnlargedSmooth(tall.Dc(), 0, 0, 1, 4, column->GetHeader(), column->GetBits(), nullptr, 0, 0, 1, 2, 1,
                                 nullptr, nullptr),
              4);
    // Upright: the picture's top row stays on top, the bottom row at the bottom.
    EXPECT_EQ(tall.At(0, 0)[0], 0);
    // Read from the bottom, in memory order, the column is 200, 100, 0, 0. The mixed row lies
    // halfway from the bottom row to the top one, and the top row, last in memory, has no next row
    // and repeats. That is why the doubled row is at the top.
    EXPECT_EQ(tall.At(0, 1)[0], 0);
    EXPECT_EQ(tall.At(0, 2)[0], 100);
    EXPECT_EQ(tall.At(0, 3)[0], 200);
    // With the flag clear the memory rows are read top-down: memory row 0 lands on top.
    ASSERT_EQ(DrawEnlargedNearest(tall.Dc(), 0, 0, 1, 4, column->GetHeader(), column->GetBits(), nullptr, 0, 0, 1, 2, 0,
                                  0, 0, 1, 254, nullptr, nullptr),
              4);
    EXPECT_EQ(tall.At(0, 0)[0], 200);
    EXPECT_EQ(tall.At(0, 1)[0], 200);
    EXPECT_EQ(tall.At(0, 3)[0], 0);
}

TEST_F(ZoomedDrawingTest, ShrinkAveragesFourByFourAndKeepsItsBuffer)
{
    CDIBPtr dib = Factory().GetDIB(200, 100, 24);
    FillRandom(dib, 12);
    MemoryTarget target(50, 25);
    // Passed by address with the flag after it set to 1, this receives the shrunk rows. The other
    // DrawShrunk calls pass null and 0.
    std::unique_ptr<BYTE[]> kept;
    ASSERT_EQ(DrawShrunk(target.Dc(), 0, 0, 50, 25, dib->GetHeader(), dib->GetBits(), nullptr, 0, 0, 200, 100, 1, 0, 0,
                         1, 254, nullptr, &kept, 1, nullptr),
              25);
    ASSERT_TRUE(kept);
    // 50 pixels take 150 bytes, padded to 152 per row. The kept buffer has the same padding as a
    // DIB.
    const std::size_t stride = DibStride(50, 24);
    for (int r = 0; r < 25; ++r)
        for (int c = 0; c < 50; ++c)
            for (int ch = 0; ch < 3; ++ch) {
                // A block has 16 samples, and adding 8 before the shift rounds to nearest: a sum
                // of 24 gives 2, where a bare shift would give 1. The largest sum, 16 * 255 =
                // 4080, still comes out as 255.
                int sum = 0;
                for (int dy = 0; dy < 4; ++dy)
                    for (int dx = 0; dx < 4; ++dx)
                        sum += dib->GetScanLine(4 * r + dy)[3 * (4 * c + dx) + ch];
                // Here r counts memory rows from the picture's bottom, so the target is read at 24
                // - r while the kept buffer, also bottom-up, is indexed by r directly.
                ASSERT_EQ(target.At(c, 24 - r)[ch], (sum + 8) >> 4) << c << "," << r;
                ASSERT_EQ(kept[r * stride + 3 * c + ch], (sum + 8) >> 4);
            }
}

TEST_F(ZoomedDrawingTest, ExposureWarningTintsClippedPixels)
{
    struct Case {
        Bgr in, out;
    };
    // The values fit a blend that goes one third of the way to the warning colour for each clipped
    // channel. With one low channel, 90 becomes 60 + 85 = 145 and 120 becomes 80; with three, the
    // pixel is the pure colour. In the first row blue is 0 and red is 255, and the result goes
    // toward red, so the high limit wins over the low one.
    const Case cases[] = {
        {{0, 128, 255}, {0, 85, 255}},  // one channel high: toward red
        {{255, 255, 255}, {0, 0, 255}}, // all high
        {{0, 0, 0}, {0, 255, 0}},       // all low: toward green
        {{0, 90, 120}, {0, 145, 80}},   // one low
        {{100, 120, 140}, {100, 120, 140}},
    };
    for (const Case& c : cases) {
        Bgr pixel = c.in;
        TintExposedPixel(pixel.data(), 1, 254);
        EXPECT_EQ(pixel, c.out) << int(c.in[0]) << "," << int(c.in[1]) << "," << int(c.in[2]);
    }
    // Through the drawing at 1:1 and through the nearest enlargement, either flag on.
    const CDIBPtr dib = Row24({{0, 128, 255}, {100, 120, 140}});
    MemoryTarget target(2, 1);
    ASSERT_EQ(DrawShrunk(target.Dc(), 0, 0, 2, 1, dib->GetHeader(), dib->GetBits(), nullptr, 0, 0, 2, 1, 1, 1, 0, 1,
                         254, nullptr, nullptr, 0, nullptr),
              1);
    EXPECT_EQ(target.At(0, 0), (Bgr{0, 85, 255}));
    EXPECT_EQ(target.At(1, 0), (Bgr{100, 120, 140}));
    MemoryTarget wide(4, 1);
    ASSERT_EQ(DrawEnlargedNearest(wide.Dc(), 0, 0, 4, 1, dib->GetHeader(), dib->GetBits(), nullptr, 0, 0, 2, 1, 1, 0, 1,
                                  1, 254, nullptr, nullptr),
              1);
    // Column 1 is the second copy of the first source pixel, so the tint must reach the repeats as
    // well.
    EXPECT_EQ(wide.At(1, 0), (Bgr{0, 85, 255}));
}

TEST_F(ZoomedDrawingTest, DisplayTableMapsEveryChannel)
{
    const CDIBPtr dib = Row24({{64, 128, 192}});
    GammaCurve curve;
    curve.SetGamma(2.0);
    MemoryTarget target(2, 1);
    ASSERT_EQ(DrawEnlargedSmooth(target.Dc(), 0, 0, 2, 1, dib->GetHeader(), dib->GetBits(), nullptr, 0, 0, 1, 1, 1,
                                 &curve, nullptr),
              1);
    // A lone source pixel has nothing to mix with, so the table is the only thing that changes it.
    // Three different channel values would expose swapped channels, and asking the curve itself
    // keeps its formula out of the test.
    EXPECT_EQ(target.At(1, 0), (Bgr{curve.Map(64), curve.Map(128), curve.Map(192)}));
}

TEST_F(ZoomedDrawingTest, APaletteSectionTakesTheContextsPalette)
{
    // An 8-bit section whose own colour table is grey; the context's palette is red, green, blue.
    std::vector<BYTE> block(sizeof(BITMAPINFOHEADER) + 256 * sizeof(RGBQUAD));
    // BITMAPINFO declares room for just one colour, so the header and all 256 entries are laid out
    // in one larger block.
    auto* info = reinterpret_cast<BITMAPINFO*>(block.data());
    info->bmiHeader.biSize = sizeof(BITMAPINFOHEADER);
    info->bmiHeader.biWidth = 3;
    info->bmiHeader.biHeight = 1;
    info->bmiHeader.biPlanes = 1;
    info->bmiHeader.biBitCount = 8;
    auto* table = reinterpret_cast<RGBQUAD*>(block.data() + sizeof(BITMAPINFOHEADER));
    for (int i = 0; i < 256; ++i)
        table[i] = RGBQUAD{static_cast<BYTE>(i), static_cast<BYTE>(i), static_cast<BYTE>(i), 0};
    void* bits = nullptr;
    HBITMAP section = CreateDIBSection(nullptr, info, DIB_RGB_COLORS, &bits, nullptr, 0);
    ASSERT_TRUE(section);
    const BYTE indices[3] = {0, 1, 2};
    std::memcpy(bits, indices, 3);

    // LOGPALETTE already contains one entry, so three colours need space for two more.
    std::vector<BYTE> logical(sizeof(LOGPALETTE) + 2 * sizeof(PALETTEENTRY));
    auto* log = reinterpret_cast<LOGPALETTE*>(logical.data());
    log->palVersion = 0x300;
    log->palNumEntries = 3;
    log->palPalEntry[0] = PALETTEENTRY{255, 0, 0, 0};
    log->palPalEntry[1] = PALETTEENTRY{0, 255, 0, 0};
    log->palPalEntry[2] = PALETTEENTRY{0, 0, 255, 0};
    HPALETTE palette = CreatePalette(log);
    ASSERT_TRUE(palette);

    MemoryTarget target(3, 1);
    // SelectPalette returns the palette it replaces, which for a new context is the default one.
    EXPECT_EQ(target.Dc()->SelectPalette(palette, FALSE), GetDefaultPalette());
    EXPECT_EQ(GetCurrentObject(target.Dc(), OBJ_PAL), palette);
    ASSERT_EQ(
        DrawEnlargedNearestSection(target.Dc(), 0, 0, 3, 1, section, 0, 0, 3, 1, 1, 0, 0, 1, 254, nullptr, nullptr), 1);
    // PALETTEENTRY starts with red while Bgr starts with blue, so entry 0, pure red, reads back as
    // {0, 0, 255}. The section's own grey table would have given {0, 0, 0} here.
    EXPECT_EQ(target.At(0, 0), (Bgr{0, 0, 255}));
    EXPECT_EQ(target.At(1, 0), (Bgr{0, 255, 0}));
    EXPECT_EQ(target.At(2, 0), (Bgr{255, 0, 0}));

    EXPECT_EQ(
        DrawShrunkSection(target.Dc(), 0, 0, 3, 1, nullptr, 0, 0, 3, 1, 1, 0, 0, 1, 254, nullptr, nullptr, 0, nullptr),
        0);
    target.Dc()->SelectPalette(nullptr, FALSE);
    EXPECT_EQ(DeleteObject(palette), TRUE);
    // The shared default palette and a null handle are both refused, unlike the palette created
    // above.
    EXPECT_EQ(DeleteObject(GetDefaultPalette()), FALSE);
    EXPECT_EQ(DeleteObject(static_cast<HPALETTE>(nullptr)), FALSE);
    DeleteObject(section);
}

TEST_F(ZoomedDrawingTest, RefusesWhatItCannotDrawWithoutTouchingTheTarget)
{
    CDIBPtr dib = Factory().GetDIB(4, 4, 24);
    FillRandom(dib, 1);
    CDIBPtr indexed = Factory().GetDIB(4, 4, 8, 0, nullptr);
    MemoryTarget target(8, 8);
    const Bgr before = target.At(0, 0);
    const BITMAPINFOHEADER* h = dib->GetHeader();
    const BYTE* b = dib->GetBits();
    struct Case {
        int w, h, left, top, width, height;
        const BITMAPINFOHEADER* header;
        const BYTE* bits;
    };
    // In order: no target width, no source width, no header, no bits, a rectangle past the right
    // edge (1 + 4 > 4), one past the last row (2 + 4 > 4), a negative left, and 8-bit pixels. The
    // enlarging calls multiply the target size by four so that it exceeds the source rectangle.
    const Case cases[] = {
        {0, 2, 0, 0, 4, 4, h, b},       {2, 2, 0, 0, 0, 4, h, b},
        {2, 2, 0, 0, 4, 4, nullptr, b}, {2, 2, 0, 0, 4, 4, h, nullptr},
        {2, 2, 1, 0, 4, 4, h, b},       {2, 2, 0, 2, 4, 4, h, b},
        {2, 2, -1, 0, 2, 2, h, b},      {2, 2, 0, 0, 4, 4, indexed->GetHeader(), indexed->GetBits()},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(DrawShrunk(target.Dc(), 0, 0, c.w, c.h, c.header, c.bits, nullptr, c.left, c.top, c.width, c.height,
                             1, 0, 0, 1, 254, nullptr, nullptr, 0, nullptr),
                  0);
        EXPECT_EQ(DrawEnlargedNearest(target.Dc(), 0, 0, c.w * 4, c.h * 4, c.header, c.bits, nullptr, c.left, c.top,
                                      c.width, c.height, 1, 0, 0, 1, 254, nullptr, nullptr),
                  0);
        EXPECT_EQ(DrawEnlargedSmooth(target.Dc(), 0, 0, c.w * 4, c.h * 4, c.header, c.bits, nullptr, c.left, c.top,
                                     c.width, c.height, 1, nullptr, nullptr),
                  0);
    }
    EXPECT_EQ(target.At(0, 0), before);
}

// The shrink's pixels pinned by hash, so a faster inner loop keeps every byte: the frame shape of
// a zoomed-out view, large blocks of a rectangle inside the picture, mixed 2 and 4 blocks, blocks
// cut short at the picture's last rows, and the tint. Each is drawn into a 32-bit image and into a
// bottom-up section.
TEST_F(ZoomedDrawingTest, ShrunkPixelsAreUnchangedAtEveryBlockSize)
{
    struct Case {
        int sourceWidth, sourceHeight, left, top, width, height, w, h, bottomUp, tint;
        std::uint64_t imageHash, sectionHash;
    };
    const Case cases[] = {
        {600, 400, 0, 0, 600, 400, 384, 216, 1, 0, 0x88fc9b211a37b900, 0xfd6703134f57e1ee},
        {1000, 700, 13, 29, 901, 611, 111, 76, 0, 1, 0x2533ddf38cac4293, 0x69c32295da73cf1b},
        {300, 200, 0, 0, 300, 200, 100, 50, 1, 0, 0xcad722e7730d1fca, 0xd06735a388faf82c},
        {640, 480, 0, 400, 640, 80, 75, 9, 0, 0, 0x7ad3e80ebfd366bb, 0x5daefafd12fc8590},
        {97, 61, 3, 5, 90, 50, 89, 49, 1, 1, 0x9cd6ed32b7b0fc88, 0xd228a703612abc43},
    };
    // FNV-1a: the order of the bytes counts, so pixels that merely change places also change the
    // hash. The multiplication is meant to wrap, which is well defined for unsigned integers.
    const auto fnv = [](std::uint64_t hash, const BYTE* bytes, std::size_t count) {
        for (std::size_t i = 0; i < count; ++i)
            hash = (hash ^ bytes[i]) * 1099511628211ULL;
        return hash;
    };
    for (const Case& c : cases) {
        CDIBPtr dib = Factory().GetDIB(c.sourceWidth, c.sourceHeight, 24);
        // The pinned hashes hold only for this exact picture, so a change to this argument or to
        // FillRandom's output changes every one of them.
        FillRandom(dib, static_cast<unsigned>(c.sourceWidth * 7 + c.h));
        const auto draw = [&](CDC* dc) {
            return DrawShrunk(dc, 0, 0, c.w, c.h, dib->GetHeader(), dib->GetBits(), nullptr, c.left, c.top, c.width,
                              c.height, c.bottomUp, c.tint, c.tint, 1, 254, nullptr, nullptr, 0, nullptr);
        };
        QImage image(c.w, c.h, QImage::Format_RGB32);
        image.fill(0);
        CDC imageDc(&image);
        ASSERT_EQ(draw(&imageDc), c.h) << c.sourceWidth;
        std::uint64_t imageHash = 14695981039346656037ULL;
        // All four bytes of each pixel are hashed, including the unused one, so what the drawing
        // leaves there is pinned too. The section hash takes three bytes per pixel through At and
        // skips the row padding.
        for (int y = 0; y < c.h; ++y)
            imageHash = fnv(imageHash, image.constScanLine(y), 4 * static_cast<std::size_t>(c.w));
        MemoryTarget target(c.w, c.h);
        ASSERT_EQ(draw(target.Dc()), c.h);
        std::uint64_t sectionHash = 14695981039346656037ULL;
        for (int y = 0; y < c.h; ++y)
            for (int x = 0; x < c.w; ++x)
                sectionHash = fnv(sectionHash, target.At(x, y).data(), 3);
        EXPECT_EQ(imageHash, c.imageHash) << c.sourceWidth << " 0x" << std::hex << imageHash;
        EXPECT_EQ(sectionHash, c.sectionHash) << c.sourceWidth << " 0x" << std::hex << sectionHash;
    }
}

} // namespace
