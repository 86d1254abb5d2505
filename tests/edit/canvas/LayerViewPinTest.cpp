// The canvas paints exactly the bytes it always did: a table of picture depths and zoom ratios,
// each painted at both gammas, at the centre and at both ends of the scroll range, whole and in
// part, in a window larger and smaller than the picture, and pinned by a hash of every paint. A
// faster paint must keep every one of them.

#include "edit/CEditDIBView.h"
#include "edit/canvas/CLayerView.h"
#include "imaging/CDIB.h"

#include "CanvasTestSupport.h"
#include "tests/core/utilities3/ColorTestSupport.h"
#include "tests/support/TestSupport.h"

#include <QImage>

#include <gtest/gtest.h>

#include <cstdint>
#include <memory>
#include <vector>

namespace {

// Content that differs in every byte and position, so a shifted or swapped byte shows.
CDIBPtr Noise(int width, int height, int bits, bool grey)
{
    // Grey at 8 bits has its own factory call, while grey at 16 bits goes through GetDIB with the
    // grey flag set. An invalid picture is handed back as it is, and the caller must check it.
    CDIBPtr picture = grey && bits == 8
                          ? canvas_test::Factory()->GetGreyDIB(width, height)
                          : canvas_test::Factory()->GetDIB(width, height, bits, 0, nullptr, nullptr, grey);
    if (!picture.IsValid())
        return picture;
    // Only indexed colour pictures get a palette of their own, and a null palette ends the loop at
    // once. The casts keep the low byte: entry 7 has blue 7 * 37 + 11 = 270, stored as 14, green
    // 640, stored as 128, and red 164. Neighbouring entries differ in all three channels, so a
    // wrong index changes the hash.
    if (bits <= 8 && !grey) {
        RGBQUAD* palette = picture->GetPalette();
        for (int i = 0; palette && i < picture->GetNumColors(); ++i)
            palette[i] = RGBQUAD{static_cast<BYTE>(i * 37 + 11), static_cast<BYTE>(i * 91 + 3),
                                 static_cast<BYTE>(255 - i * 13), 0};
    }
    // The whole stride is filled, padding included, so that a paint which reads past the last
    // pixel of a row picks up noise and not zeros.
    const int stride = static_cast<int>(picture->GetStride());
    for (int row = 0; row < height; ++row) {
        BYTE* p = picture->GetScanLine(row);
        for (int i = 0; i < stride; ++i) {
            // Unsigned arithmetic wraps by definition, so the noise is the same on every run,
            // which the pinned hashes depend on. In row 0, byte 1 is 2654435761 >> 13 = 324027,
            // whose low byte is 187. Byte 0 of row 1 is 40503 >> 13 = 4.
            const unsigned v = (static_cast<unsigned>(i) * 2654435761u) ^ (static_cast<unsigned>(row) * 40503u);
            p[i] = static_cast<BYTE>(v >> 13);
        }
    }
    return picture;
}

// Xors in each byte and then multiplies, so the result depends on the order of the bytes as well
// as their values. Only the 3 * width pixel bytes of a row count: a row 310 pixels wide has 930 of
// them, and the alignment bytes QImage adds after them are left out because their content means
// nothing.
std::uint64_t Fold(std::uint64_t h, const QImage& image)
{
    for (int y = 0; y < image.height(); ++y) {
        const uchar* p = image.constScanLine(y);
        for (int i = 0; i < 3 * image.width(); ++i)
            h = (h ^ p[i]) * 1099511628211ull;
    }
    return h;
}

// One row of the table: num / den is the zoom ratio handed to SetZoom, hash is the expected result
// of PaintAll, and name appears only in the failure message.
struct PinCase {
    const char* name;
    int bits;
    bool grey;
    int num, den;
    bool smooth;
    std::uint64_t hash;
};

// Every paint of one case, in a fixed order, folded into one hash.
std::uint64_t PaintAll(const PinCase& c)
{
    const CDIBPtr picture = Noise(97, 61, c.bits, c.grey);
    // No hash in the table is 0, so a picture that could not be made fails its case instead of
    // passing unnoticed.
    if (!picture.IsValid())
        return 0;
    std::uint64_t h = 1469598103934665603ull;
    // The picture is 97 × 61. At 1:1 it overflows the first window and fits the second, which
    // holds even the 291 × 183 of a 3:1 zoom. At 1:2 and below it fits both.
    const SIZE windows[] = {{80, 50}, {310, 190}};
    const double gammas[] = {1.0, 2.2};
    for (const SIZE window : windows) {
        for (const double gamma : gammas) {
            for (int scroll = 0; scroll < 3; ++scroll) {
                for (int part = 0; part < 2; ++part) {
                    // A new view for each paint keeps the scroll position, options and back buffer
                    // of one combination out of the next.
                    auto view = std::make_unique<CLayerView>();
                    view->SetShowScrollBars(FALSE);
                    view->resize(window.cx, window.cy);
                    view->SetImage(picture, FALSE, FALSE);
                    view->SetZoom(c.num, c.den);
                    view->SetSmoothShrink(c.smooth ? TRUE : FALSE);
                    view->CenterOnImage();
                    // The distance is far beyond any limit here, so the view clamps it to the
                    // start or the end of the range. Where the picture fits the window there is no
                    // range, and all three scroll rounds paint the same position.
                    if (scroll == 1)
                        view->ScrollBy(-100000, -100000);
                    else if (scroll == 2)
                        view->ScrollBy(100000, 100000);
                    LayerViewOptions options;
                    // The options are read back first, so that only the gamma and the background
                    // differ from what the view already holds.
                    view->GetDisplayOptions(&options);
                    options.gamma = gamma;
                    options.background = RGB(30, 40, 50);
                    view->SetDisplayOptions(&options);
                    const RECT client = view->GetClientRect();
                    // In an 80 × 50 client the partial area is {11, 10, 49, 34}. Its edges lie
                    // inside the window on all sides, so the paint has to clip at each of them.
                    const RECT area = part == 0 ? client
                                                : RECT{client.right / 7, client.bottom / 5, client.right * 3 / 5 + 1,
                                                       client.bottom * 2 / 3 + 1};
                    // The full paint comes first in both rounds. Without it, the pixels outside
                    // the partial area would have no defined content to hash.
                    view->PaintInto(client);
                    if (part == 1) {
                        // Over a first paint at another scroll, only the area changes.
                        view->ScrollBy(3, 2);
                        view->PaintInto(area);
                    }
                    // The whole back buffer is folded in after a partial paint too, so a byte
                    // written outside the area changes the hash.
                    h = Fold(h, view->GetBackBuffer());
                }
            }
        }
    }
    return h;
}

} // namespace

TEST(LayerViewPin, EveryDepthAndZoomPaintsItsPinnedBytes)
{
    canvas_test::Factory();
    // Each hash covers 2 windows × 2 gammas × 3 scrolls × 2 parts = 24 paints, in the loop order
    // of PaintAll; reordering those loops changes every value. The 24-bit 2:1 case has the same
    // hash with and without smoothing, which pins that smoothing has no effect when enlarging.
    const PinCase cases[] = {
        {"24-bit 1:1", 24, false, 1, 1, false, 0x6f53aaf1f25695cfull},
        {"24-bit 2:1", 24, false, 2, 1, false, 0x9a2d5e54f58b833dull},
        {"24-bit 3:1", 24, false, 3, 1, false, 0x377130defbeece94ull},
        {"24-bit 3:2", 24, false, 3, 2, false, 0x79a7c873e1e06fcbull},
        {"24-bit 1:2", 24, false, 1, 2, false, 0x4798fd6827dc7a31ull},
        {"24-bit 1:3", 24, false, 1, 3, false, 0x91650fff1104616bull},
        {"24-bit 2:3", 24, false, 2, 3, false, 0x8f1bb6a5b2f5a28dull},
        {"24-bit 1:3 smooth", 24, false, 1, 3, true, 0x54c0f54a83e74203ull},
        {"24-bit 2:1 smooth", 24, false, 2, 1, true, 0x9a2d5e54f58b833dull},
        {"32-bit 1:1", 32, false, 1, 1, false, 0x43904555c1a46c27ull},
        {"32-bit 2:1", 32, false, 2, 1, false, 0x1cb64a0d21c1efe5ull},
        {"32-bit 1:3", 32, false, 1, 3, false, 0xaa931d4befbf2bd3ull},
        {"32-bit 1:3 smooth", 32, false, 1, 3, true, 0xa0fc1d2535d6b523ull},
        {"16-bit 1:1", 16, false, 1, 1, false, 0x9fd8b5200978ea8aull},
        {"16-bit 2:1", 16, false, 2, 1, false, 0x46b0065eb8f3643full},
        {"16-bit 1:3", 16, false, 1, 3, false, 0x72a6722e3759617bull},
        {"16-bit 1:3 smooth", 16, false, 1, 3, true, 0x6720e6eaa8ccc313ull},
        {"64-bit 1:1", 64, false, 1, 1, false, 0xc8b846b0849c7b6full},
        {"64-bit 2:1", 64, false, 2, 1, false, 0xc6edf09478069a29ull},
        {"64-bit 1:3", 64, false, 1, 3, false, 0xafbd301b3de40b63ull},
        {"64-bit 1:3 smooth", 64, false, 1, 3, true, 0x276efd957247b863ull},
        {"grey 16-bit 1:1", 16, true, 1, 1, false, 0xfc21b762c4d1269aull},
        {"grey 16-bit 2:1", 16, true, 2, 1, false, 0x5bce50450d89bde2ull},
        {"grey 8-bit 1:1", 8, true, 1, 1, false, 0x3fba5114f631670cull},
        {"grey 8-bit 3:1", 8, true, 3, 1, false, 0x33d406e8b0e7fd53ull},
        {"grey 8-bit 1:2", 8, true, 1, 2, false, 0xcdb2636107f0526bull},
        {"palette 8-bit 2:1", 8, false, 2, 1, false, 0x926d4a4db239dc2bull},
        {"palette 4-bit 1:1", 4, false, 1, 1, false, 0x2cf8c1141a14e2baull},
        {"palette 4-bit 3:1", 4, false, 3, 1, false, 0x2bbd006c2a3c89b3ull},
        {"palette 1-bit 1:1", 1, false, 1, 1, false, 0x1eb65ef8ab0968c7ull},
        {"palette 1-bit 1:3", 1, false, 1, 3, false, 0x4400f28668299083ull},
    };
    for (const PinCase& c : cases) {
        const std::uint64_t h = PaintAll(c);
        // EXPECT lets the remaining cases run after a mismatch, and the message prints the new
        // hash in the form the table uses.
        EXPECT_EQ(h, c.hash) << c.name << std::hex << ": 0x" << h << "ull";
    }
}

TEST(LayerViewPin, AColourManagedPaintIsThePlainPaintConvertedPixelByPixel)
{
    // Large enough to be painted on several threads, each converting its own rows.
    orquil::test::ScopedTempDir folder;
    orquil::test::WideGamutScreen screen(folder.path());
    ASSERT_TRUE(screen.managers);
    const struct {
        const char* name;
        int bits, num, den;
        bool smooth;
        double gamma;
    } cases[] = {
        {"24-bit 1:1", 24, 1, 1, false, 1.0}, {"24-bit 1:1 gamma", 24, 1, 1, false, 2.2},
        {"24-bit 2:1", 24, 2, 1, false, 1.0}, {"24-bit 1:3 smooth", 24, 1, 3, true, 2.2},
        {"64-bit 3:2", 64, 3, 2, false, 1.0}, {"16-bit 1:2", 16, 1, 2, false, 2.2},
    };
    for (const auto& c : cases) {
        const CDIBPtr picture = Noise(900, 700, c.bits, false);
        // Both paints share every setting except the colour manager, so any difference between
        // them comes from the transform. The deep copy is needed because the view is destroyed on
        // return.
        auto paint = [&](bool managed) {
            auto view = std::make_unique<CLayerView>();
            view->SetShowScrollBars(FALSE);
            view->resize(420, 330);
            view->SetImage(picture, FALSE, FALSE);
            view->SetZoom(c.num, c.den);
            view->SetSmoothShrink(c.smooth ? TRUE : FALSE);
            view->CenterOnImage();
            LayerViewOptions options;
            view->GetDisplayOptions(&options);
            options.gamma = c.gamma;
            view->SetDisplayOptions(&options);
            if (managed)
                view->SetColorManager(screen.managers);
            view->PaintInto(view->GetClientRect());
            return view->GetBackBuffer().copy();
        };
        const QImage plain = paint(false), managed = paint(true);
        ASSERT_EQ(plain.size(), managed.size()) << c.name;
        bool converted = false;
        for (int y = 0; y < plain.height(); ++y) {
            // The row is copied without its alignment bytes, 1260 bytes for 420 pixels. The
            // transform works in place, and the plain image must stay as it was for the comparison
            // further down.
            std::vector<BYTE> row(plain.constScanLine(y), plain.constScanLine(y) + 3 * plain.width());
            ASSERT_TRUE(screen.Screen().Get()->TransformRowsInPlace(row.data(), 1, plain.width(), 3 * plain.width()));
            ASSERT_EQ(std::memcmp(row.data(), managed.constScanLine(y), row.size()), 0) << c.name << ", row " << y;
            // Remembers whether the transform changed at least one row. If it left all colours
            // alone, the comparison above would also pass for a view that ignores its colour
            // manager.
            converted = converted || std::memcmp(row.data(), plain.constScanLine(y), row.size()) != 0;
        }
        EXPECT_TRUE(converted) << c.name << ": the wide-gamut screen changes the colours";
    }
}

TEST(LayerViewPin, APreviewOverThePictureGoesThroughTheSameTransform)
{
    orquil::test::ScopedTempDir folder;
    orquil::test::WideGamutScreen screen(folder.path());
    ASSERT_TRUE(screen.managers);
    const CDIBPtr picture = Noise(400, 300, 24, false);
    // A reduced preview of the right half, stretched back over it.
    const CDIBPtr preview = Noise(100, 150, 24, false);
    auto paint = [&](bool managed) {
        CEditDIBView view;
        view.SetShowScrollBars(FALSE);
        view.resize(400, 300);
        view.SetImage(picture);
        view.SetZoom(1, 1);
        view.CenterOnImage();
        view.SetSecondaryImage(preview);
        // The 100 × 150 preview covers a 200 × 300 area, so it is enlarged twofold each way while
        // the picture below stays at 1:1.
        view.SetPreviewPlacement(RECT{200, 0, 400, 300});
        if (managed)
            view.SetColorManager(screen.managers);
        // Picture and view coordinates must coincide here, because the comparisons below rely on
        // the preview starting at view column 200, which is byte 600 of a row.
        EXPECT_EQ(view.ImageToViewRect(RECT{0, 0, 400, 300}), (RECT{0, 0, 400, 300}));
        view.PaintInto(view.GetClientRect());
        return view.GetBackBuffer().copy();
    };
    const QImage plain = paint(false), managed = paint(true);
    ASSERT_EQ(plain.size(), managed.size());
    // The first row, one inside and the last one are compared. The two halves of each are checked
    // separately, so a failure tells whether the picture or the preview missed the transform.
    for (const int y : {0, 77, 299}) {
        std::vector<BYTE> row(plain.constScanLine(y), plain.constScanLine(y) + 3 * plain.width());
        ASSERT_TRUE(screen.Screen().Get()->TransformRowsInPlace(row.data(), 1, plain.width(), 3 * plain.width()));
        EXPECT_EQ(std::memcmp(row.data(), managed.constScanLine(y), 3 * 200), 0) << "the picture, row " << y;
        EXPECT_EQ(std::memcmp(row.data() + 3 * 200, managed.constScanLine(y) + 3 * 200, 3 * 200), 0)
            << "the preview, row " << y;
    }
}
