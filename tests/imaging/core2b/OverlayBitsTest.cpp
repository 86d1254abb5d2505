/*
 * Compares OverlayBits with a direct per-pixel computation and checks its edge cases: clipping at
 * the border, picking the transparent colour, cancelling and refusing images that do not fit. Make
 * builds in-memory bitmaps with random contents, OverlayPixel finds the overlay pixel that meets a
 * base pixel, and ExpectDirect blends the two and compares the outcome with the output. Rows are
 * memory rows throughout, so with the positive heights used here row 0 is the bottom of the
 * picture.
 */
#include "imaging/OverlayBits.h"

#include <gtest/gtest.h>

#include <cstring>
#include <random>
#include <vector>

namespace {

// Keeps the header, the row stride and the pixels together. At works in whole bytes, so it suits
// depths that are multiples of 8, and it does no bounds check.
struct Bits {
    BITMAPINFOHEADER header{};
    std::size_t stride = 0;
    std::vector<BYTE> data;
    BYTE* At(int x, int row) { return data.data() + row * stride + x * header.biBitCount / 8; }
    const BYTE* At(int x, int row) const { return data.data() + row * stride + x * header.biBitCount / 8; }
};

Bits Make(int width, int height, int bitCount, unsigned seed, int levels = 256)
{
    Bits b;
    b.header.biSize = sizeof(BITMAPINFOHEADER);
    b.header.biWidth = width;
    b.header.biHeight = height;
    b.header.biPlanes = 1;
    b.header.biBitCount = static_cast<WORD>(bitCount);
    // Rows are padded to a multiple of 4 bytes: 7 pixels of 24 bits take 21 bytes, and (168 + 31)
    // / 32 * 4 gives 24.
    b.stride = ((static_cast<std::size_t>(width) * bitCount + 31) / 32) * 4;
    b.data.resize(b.stride * static_cast<std::size_t>(height));
    std::mt19937 random(seed);
    for (BYTE& v : b.data)
        v = static_cast<BYTE>(random() % levels);
    return b;
}

// The overlay pixel a base pixel meets, or null where the base shows through unblended.
const BYTE* OverlayPixel(const Bits& overlay, const OverlaySettings& s, int x, int row)
{
    const int w = overlay.header.biWidth, h = overlay.header.biHeight;
    // Tiling starts at the origin and ignores the position, which is why the tiled case can carry
    // 99, 99 without effect.
    if (s.tile)
        return overlay.At(x % w, row % h);
    if (x >= s.x && x < s.x + w && row >= s.y && row < s.y + h)
        return overlay.At(x - s.x, row - s.y);
    return nullptr;
}

void ExpectDirect(const Bits& out, const Bits& base, const Bits& overlay, const OverlaySettings& s, const char* what)
{
    const int bytes = base.header.biBitCount / 8;
    // The key is in memory order, blue first. An 8-bit image compares one byte, so there only the
    // blue setting acts as the transparent grey.
    const BYTE key[3] = {static_cast<BYTE>(s.transparentBlue), static_cast<BYTE>(s.transparentGreen),
                         static_cast<BYTE>(s.transparentRed)};
    for (int row = 0; row < base.header.biHeight; ++row)
        for (int x = 0; x < base.header.biWidth; ++x) {
            const BYTE* b = base.At(x, row);
            const BYTE* o = OverlayPixel(overlay, s, x, row);
            if (o && s.transparent && std::memcmp(o, key, bytes) == 0)
                o = nullptr;
            for (int c = 0; c < bytes; ++c) {
                // Integer division cuts the fraction off: 10 and 21 at opacity 50 give 1550 / 100
                // = 15. Opacity 0 yields the base exactly and 100 the overlay.
                const int expected = o ? ((100 - s.opacity) * b[c] + s.opacity * o[c]) / 100 : b[c];
                ASSERT_EQ(out.At(x, row)[c], expected) << what << " at " << x << "," << row << " channel " << c;
            }
        }
}

TEST(OverlayBits, MatchesTheDirectComputation)
{
    struct Case {
        const char* what;
        int bits;
        OverlaySettings settings;
        int overlayWidth, overlayHeight;
        int levels; // few levels make transparent pixels common
    };
    // Placed at (25, -2), the 10 x 6 overlay shows only its columns 0 to 4 and rows 2 to 5 on the
    // 30 x 20 base.
    const Case cases[] = {
        {"placed, 24-bit", 24, {60, 0, 0, 0, 0, 0, 0, 7, 3}, 10, 6, 256},
        {"placed past the edges", 24, {35, 0, 0, 0, 0, 0, 0, 25, -2}, 10, 6, 256},
        {"tiled, 24-bit", 24, {50, 1, 0, 0, 0, 0, 0, 99, 99}, 7, 5, 256},
        {"tiled with a transparent colour", 24, {80, 1, 1, 0, 1, 0, 1}, 7, 5, 2},
        {"placed, 8-bit, transparent grey", 8, {45, 0, 1, 0, 0, 0, 2, 4, 4}, 9, 9, 3},
        {"opacity 0", 24, {0, 1, 0, 0, 0, 0, 0}, 7, 5, 256},
        {"opacity 100", 8, {100, 1, 0, 0, 0, 0, 0}, 7, 5, 256},
    };
    for (const Case& c : cases) {
        const Bits base = Make(30, 20, c.bits, 1);
        const Bits overlay = Make(c.overlayWidth, c.overlayHeight, c.bits, 2, c.levels);
        // The output starts with other random data than the base, so a pixel that is never written
        // shows up even where the base should pass through.
        Bits out = Make(30, 20, c.bits, 3);
        // OverlayBits can write a picked colour back into the settings, so it gets a copy and the
        // expected values use the original.
        OverlaySettings settings = c.settings;
        ASSERT_EQ(1, OverlayBits(&out.header, out.data.data(), &base.header, base.data.data(), &overlay.header,
                                 overlay.data.data(), &settings, nullptr, nullptr))
            << c.what;
        ExpectDirect(out, base, overlay, c.settings, c.what);
    }
}

TEST(OverlayBits, EdgeCases)
{
    // A 10 x 10 overlay at (95, 95) on 100 x 100 covers only columns and rows 95 to 99.
    const Bits base = Make(100, 100, 24, 4);
    const Bits overlay = Make(10, 10, 24, 5);
    Bits out = Make(100, 100, 24, 6);
    OverlaySettings settings;
    settings.x = 95;
    settings.y = 95;
    ASSERT_EQ(1, OverlayBits(&out.header, out.data.data(), &base.header, base.data.data(), &overlay.header,
                             overlay.data.data(), &settings, nullptr, nullptr));
    for (int row = 0; row < 100; ++row)
        for (int x = 0; x < 100; ++x) {
            // Exact overlay bytes are expected here, so this relies on the default settings being
            // fully opaque and not tiled.
            const BYTE* expected = (x >= 95 && row >= 95) ? overlay.At(x - 95, row - 95) : base.At(x, row);
            ASSERT_EQ(0, std::memcmp(out.At(x, row), expected, 3)) << x << "," << row;
        }

    // Pick takes the overlay's top-left pixel (first pixel of its last memory row) as transparent.
    Bits picked = Make(4, 3, 24, 7);
    BYTE* topLeft = picked.At(0, 2);
    topLeft[0] = 11;
    topLeft[1] = 22;
    topLeft[2] = 33;
    // A second pixel of the same colour shows that the whole overlay is keyed, not just the corner
    // the colour came from.
    std::memcpy(picked.At(3, 0), topLeft, 3);
    Bits small = Make(4, 3, 24, 8);
    Bits result = Make(4, 3, 24, 9);
    OverlaySettings pick;
    pick.transparent = 1;
    pick.pick = 1;
    ASSERT_EQ(1, OverlayBits(&result.header, result.data.data(), &small.header, small.data.data(), &picked.header,
                             picked.data.data(), &pick, nullptr, nullptr));
    // The picked colour is reported back through the caller's settings.
    EXPECT_EQ(pick.transparentRed, 33);
    EXPECT_EQ(pick.transparentGreen, 22);
    EXPECT_EQ(pick.transparentBlue, 11);
    EXPECT_EQ(0, std::memcmp(result.At(0, 2), small.At(0, 2), 3));
    EXPECT_EQ(0, std::memcmp(result.At(3, 0), small.At(3, 0), 3));
    EXPECT_EQ(0, std::memcmp(result.At(1, 1), picked.At(1, 1), 3));

    // A cancel on the first row returns 0 before anything is written.
    Bits untouched = Make(100, 100, 24, 10);
    const std::vector<BYTE> before = untouched.data;
    int calls = 0;
    // Returning 0 cancels. It does so only for row 1 of 100, so any other first report would let
    // the work go on and raise the call count above 1.
    auto cancel = [](void* user, int done, int total) {
        ++*static_cast<int*>(user);
        return done == 1 && total == 100 ? 0 : 1;
    };
    EXPECT_EQ(0, OverlayBits(&untouched.header, untouched.data.data(), &base.header, base.data.data(), &overlay.header,
                             overlay.data.data(), &settings, cancel, &calls));
    EXPECT_EQ(calls, 1);
    EXPECT_EQ(untouched.data, before);

    // Images that do not fit together are refused without writing.
    struct Refusal {
        const char* what;
        Bits destination, overlay;
        int opacity;
    };
    const Refusal refusals[] = {
        {"destination of another size", Make(99, 100, 24, 11), Make(10, 10, 24, 12), 50},
        {"overlay of another depth", Make(100, 100, 24, 11), Make(10, 10, 8, 12), 50},
        {"opacity above 100", Make(100, 100, 24, 11), Make(10, 10, 24, 12), 101},
        {"opacity below 0", Make(100, 100, 24, 11), Make(10, 10, 24, 12), -1},
    };
    for (const Refusal& r : refusals) {
        Bits destination = r.destination;
        const std::vector<BYTE> kept = destination.data;
        OverlaySettings s;
        s.opacity = r.opacity;
        // Tiling makes position irrelevant, so each case can fail only for its named reason.
        s.tile = 1;
        EXPECT_EQ(0, OverlayBits(&destination.header, destination.data.data(), &base.header, base.data.data(),
                                 &r.overlay.header, r.overlay.data.data(), &s, nullptr, nullptr))
            << r.what;
        EXPECT_EQ(destination.data, kept) << r.what;
    }
    // All three images share the 16-bit depth, so the refusal comes from the depth itself and not
    // from a mismatch.
    Bits sixteen = Make(100, 100, 16, 13);
    Bits sixteenOut = Make(100, 100, 16, 14);
    EXPECT_EQ(0, OverlayBits(&sixteenOut.header, sixteenOut.data.data(), &sixteen.header, sixteen.data.data(),
                             &sixteen.header, sixteen.data.data(), &settings, nullptr, nullptr));
}

} // namespace
