// Colour targeting: the weight tables, the mask of made pictures, and the worker showing only the
// newest mask. Posted results are run by processing events, with a limit that only ends a hung test.

#include "edit/drawing/ColorTargeting.h"
#include "DrawingFakes.h"
#include "edit/CEditDIBView.h"
#include "edit/drawing/ColorTargetingControls.h"
#include "imaging/ConvertDIBPixelFormat.h"
#include "imaging/filters/blur/CHueProtectionTables.h"
#include "imaging/filters/effects/ToneCurvePresets.h"
#include "platform/lang/LanguageBundle.h"
#include "tests/support/TestApplication.h"
#include "ui/sliders/CFancySlider.h"

#include <QCoreApplication>
#include <QPushButton>

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <atomic>
#include <chrono>
#include <cstdint>
#include <optional>
#include <thread>
#include <vector>

using namespace drawing_test;

namespace {

// Checks colour targeting from its tables up to its window. Slider values become an exposure
// table, a colour table and skin weights, and CreateColorTargetingMask combines them with a
// picture into a grey mask. The worker makes that mask on a thread and posts it to the main one,
// and the controls hand it to their owner. Posted masks arrive when events are processed, so tests
// wait until the shown generation equals the requested one. With the sliders at 255 and skin at 0
// the mask is full.
const std::array<int, 5> kOpenExposure{255, 255, 255, 255, 255};
// One value for each hue band. 255 leaves a band untouched, and a lower value takes its hues out
// of the mask.
const std::array<int, 8> kOpenColour{255, 255, 255, 255, 255, 255, 255, 255};

// Columns of grey, red, green, blue and a dark and a bright orange.
CDIBPtr Swatches()
{
    CDIBPtr image = MakeImage(60, 8, 0);
    // Channels are in blue, green, red order, so {0, 0, 255} is red and {220, 0, 0} is blue.
    const BYTE colours[6][3] = {{128, 128, 128}, {0, 0, 255}, {0, 200, 0}, {220, 0, 0}, {0, 40, 80}, {200, 230, 255}};
    for (int y = 0; y < 8; ++y)
        for (int x = 0; x < 60; ++x) {
            // Each swatch is 10 pixels wide and tests read its middle: column 35 gives 35 / 10 =
            // 3, the blue one. A picture wider than 60 would read past the table.
            const BYTE* c = colours[x / 10];
            SetPixel(image, x, y, c[0], c[1], c[2]);
        }
    return image;
}

TEST(ColorTargeting, RampValues)
{
    // The ramp begins slightly below zero, so a caller has to expect a negative value before
    // storing it in a byte. It then rises fast and flattens: the first half reaches about 0.87 and
    // the second adds only about 0.11.
    EXPECT_LT(TargetingRamp(0.0), 0.0f);
    EXPECT_GT(TargetingRamp(0.0), -0.1f);
    EXPECT_NEAR(TargetingRamp(0.5), 0.87f, 0.01f);
    EXPECT_NEAR(TargetingRamp(1.0), 0.98f, 0.01f);
}

TEST(ColorTargeting, ExposureWeightsPassThroughTheSliderValuesPlusOne)
{
    // Equal sliders give a flat curve. The added one must be cut off at 255, or the table would
    // hold 256.
    EXPECT_EQ(BuildExposureWeights(kOpenExposure), [] {
        TargetingTable t;
        t.fill(255);
        return t;
    }());
    // The first four sliders sit at levels 0, 64, 128 and 192. Their values 0, 100, 200 and 50
    // come out as 1, 101, 201 and 51.
    const TargetingTable table = BuildExposureWeights({0, 100, 200, 50, 255});
    EXPECT_EQ(table[0], 1);
    EXPECT_EQ(table[64], 101);
    EXPECT_EQ(table[128], 201);
    EXPECT_EQ(table[192], 51);
    // A smooth curve that drops from 200 to 50 and climbs to 255 can swing past its points, so the
    // entries between them must be held to the range of a byte too.
    for (int v : table) {
        EXPECT_GE(v, 0);
        EXPECT_LE(v, 255);
    }
}

TEST(ColorTargeting, SkinAndExposureWeightsComeFromTheSharedHueAndCurveModels)
{
    // Skin: the hue protection tables' weights at a third of the strength, (50, 50, |s|, |s|).
    for (const int skin : {40, -120, 255, -255}) {
        SCOPED_TRACE(skin);
        CHueProtectionTables protection;
        // The strength enters the tables without its sign: -120 gives (50, 50, 120, 120), just as
        // 120 would.
        ASSERT_EQ(protection.Build({50, 50, std::abs(skin), std::abs(skin)}, 256), 1);
        const std::optional<std::array<float, 256>> weights = BuildSkinWeights(skin);
        ASSERT_TRUE(weights.has_value());
        for (int h = 0; h < 256; ++h)
            ASSERT_EQ((*weights)[h], protection.weightsThird[h]) << "hue step " << h;
        // The lowest weight is about 0.87 for 40, 0.6 for -120 and 0.15 for 255 or -255. Even the
        // strongest setting leaves no hue at zero.
        EXPECT_NEAR(*std::min_element(weights->begin(), weights->end()), 1.0 - std::abs(skin) / 300.0, 0.01);
    }
    // Exposure: the five-point tone curve of the slider values.
    const std::array<int, 5> sliders{0, 100, 200, 50, 255};
    int curve[256];
    BuildFivePointCurve(curve, 0, 100, 200, 50, 255);
    const TargetingTable table = BuildExposureWeights(sliders);
    // The comparison runs over the length of the table, so the plain array must hold at least as
    // many entries.
    EXPECT_TRUE(std::equal(table.begin(), table.end(), curve));
}

TEST(ColorTargeting, ColourWeightsFollowTheBands)
{
    for (int v : BuildColorWeights(kOpenColour))
        EXPECT_EQ(v, 255) << "both bands at a boundary at 255 stay 255";
    std::array<int, 8> onlyGreen{};
    onlyGreen[3] = 255; // 80 to 143 degrees
    // Hue degrees are scaled to 256 steps: 110 degrees is entry 78, inside the band, and 250
    // degrees is entry 177, outside it. Entry 0 is red.
    const TargetingTable table = BuildColorWeights(onlyGreen);
    EXPECT_EQ(table[static_cast<int>(110 * 256 / 360)], 255);
    EXPECT_EQ(table[static_cast<int>(250 * 256 / 360)], 0);
    EXPECT_EQ(table[0], 0);
}

TEST(ColorTargeting, MaskOfOpenSlidersIsFullAndGreyDropsOnceHueMatters)
{
    const CDIBPtr image = Swatches();
    // A run flag other than 0 lets the mask be worked out. It is atomic because another thread may
    // clear it while the work goes on.
    const std::atomic<int> run{1};
    const TargetingTable exposure = BuildExposureWeights(kOpenExposure);
    // A null colour table and skin 0 leave hue out of the mask, so grey counts as much as the
    // colours do.
    const CDIBPtr open = CreateColorTargetingMask(image, exposure, nullptr, 0, run);
    ASSERT_TRUE(open.IsValid());
    for (int x = 0; x < 60; ++x)
        EXPECT_EQ(Grey(open, x, 3), 255) << x;

    std::array<int, 8> lessBlue = kOpenColour;
    lessBlue[6] = 100; // 235 to 280 degrees
    const TargetingTable colour = BuildColorWeights(lessBlue);
    struct Case {
        const TargetingTable* colour;
        int skin;
    };
    // Each case brings hue in by one way alone: a lowered band, a positive skin value or a
    // negative one.
    for (const Case c : {Case{&colour, 0}, Case{nullptr, 50}, Case{nullptr, -80}}) {
        const CDIBPtr mask = CreateColorTargetingMask(image, exposure, c.colour, c.skin, run);
        ASSERT_TRUE(mask.IsValid());
        EXPECT_EQ(Grey(mask, 5, 3), 0) << "grey has no hue " << c.skin;
        EXPECT_GT(Grey(mask, 15, 3), 150) << "saturated red " << c.skin;
    }
    const CDIBPtr bands = CreateColorTargetingMask(image, exposure, &colour, 0, run);
    EXPECT_LT(Grey(bands, 35, 3), Grey(bands, 25, 3)) << "the lowered blue band";
    // This curve is low for dark levels and full from the middle up. The largest channel of the
    // dark orange is 80 and the smallest of the bright one is 200, so the two land on opposite
    // sides.
    const CDIBPtr dark = CreateColorTargetingMask(image, BuildExposureWeights({0, 0, 255, 255, 255}), nullptr, 0, run);
    EXPECT_LT(Grey(dark, 45, 3), 60) << "the dark orange is left out by the exposure curve";
    EXPECT_GT(Grey(dark, 55, 3), 240);

    // A flag already at 0 gives no mask at all rather than an unfinished one.
    const std::atomic<int> stopped{0};
    EXPECT_FALSE(CreateColorTargetingMask(image, exposure, nullptr, 0, stopped).IsValid());
    // An image from MakeMask is refused as a picture, although the flag here lets the work run.
    EXPECT_FALSE(CreateColorTargetingMask(MakeMask(8, 8, 0), exposure, nullptr, 0, run).IsValid());
}

// Pictures for holding the mask bytes: greys and near-greys, saturated hues at every lightness,
// a smooth photo-like gradient with a little grain, and odd sizes (one large enough for threads).
CDIBPtr PinnedPicture(int kind)
{
    const int sizes[5][2] = {{64, 64}, {97, 41}, {160, 120}, {37, 13}, {333, 601}};
    const int w = sizes[kind][0], h = sizes[kind][1];
    CDIBPtr image = MakeImage(w, h, 0);
    // A fixed start and unsigned arithmetic, which wraps by rule, give the same grain on each run
    // and machine. Noise that varied would make the pinned hashes useless.
    unsigned grain = 12345;
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) {
            grain = grain * 1103515245u + 12345u;
            // The upper bits give a value from 0 to 6, which is moved to the range -3 to 3.
            const int noise = static_cast<int>((grain >> 16) % 7) - 3;
            int r = 0, g = 0, b = 0;
            if (kind == 0) {
                // The level climbs with column and row and starts over after 255. One channel,
                // chosen by the row, is then moved by one, which gives a pixel with almost no
                // saturation but a definite hue.
                r = g = b = (x * 4 + y * 256 / h) & 255;
                (y % 3 == 1 ? r : y % 3 == 2 ? b : g) += (x % 2 == 0 ? 1 : -1); // a step off grey
            } else if (kind == 1) {
                // Hue runs through six sections of 255 steps, and lightness from 0 at the top to
                // 255 at the bottom. At width 97, column 20 gives hue 315: section 1, rise 60,
                // fall 195, so the pure colour is red 195, green 255, blue 0.
                const int hue = x * 1530 / w, lightness = y * 255 / (h - 1);
                const int rise = hue % 255, fall = 255 - rise;
                const int c[6][3] = {{255, rise, 0}, {fall, 255, 0}, {0, 255, rise},
                                     {0, fall, 255}, {rise, 0, 255}, {255, 0, fall}};
                const int* pure = c[std::min(hue / 255, 5)];
                for (int k = 0; k < 3; ++k) {
                    // Below 128 the pure colour is scaled down towards black, and from there on it
                    // is mixed with white. Lightness 127 and 128 both give the pure colour, 0
                    // gives black and 255 gives white.
                    const int v = lightness < 128 ? pure[k] * lightness / 127
                                                  : pure[k] + (255 - pure[k]) * (lightness - 128) / 127;
                    (k == 0 ? r : k == 1 ? g : b) = v;
                }
            } else {
                // One noise value moves all three channels together, so the grain acts mainly on
                // brightness.
                r = 40 + x * 200 / w + noise;
                g = 30 + y * 180 / h + (x * y) % 9 - 4 + noise;
                b = 90 + (x - y) * 60 / (w + h) + noise;
            }
            // The first picture needs the clamp: a step down from level 0 gives -1, which a plain
            // cast would turn into 255.
            SetPixel(image, x, y, static_cast<BYTE>(std::clamp(b, 0, 255)), static_cast<BYTE>(std::clamp(g, 0, 255)),
                     static_cast<BYTE>(std::clamp(r, 0, 255)));
        }
    return image;
}

// A 64-bit FNV-1a hash: each byte is mixed in by exclusive or before the product is taken. The
// order of the bytes counts, so swapped pixels show as well. Only the width is read from a scan
// line, because padding after it is no part of the mask.
std::uint64_t MaskHash(const CDIBPtr& mask)
{
    std::uint64_t hash = 14695981039346656037ull;
    for (int y = 0; y < mask->GetHeight(); ++y) {
        const BYTE* row = mask->GetScanLine(y);
        for (int x = 0; x < mask->GetWidth(); ++x)
            hash = (hash ^ row[x]) * 1099511628211ull;
    }
    return hash;
}

// The bytes of the mask over pictures, slider settings and skin strengths, held so that a faster
// mask stays the same mask.
TEST(ColorTargeting, MaskBytesStayPinned)
{
    struct Setting {
        std::array<int, 5> exposure;
        std::array<int, 8> colour;
        // When this is false a null table is passed and the colour values beside it play no part,
        // which covers the path without bands.
        bool withColour;
    };
    const Setting settings[4] = {
        {kOpenExposure, kOpenColour, false},
        {kOpenExposure, {255, 100, 255, 255, 40, 255, 255, 255}, true},
        {{0, 90, 255, 200, 30}, kOpenColour, false},
        {{255, 200, 255, 180, 255}, {0, 255, 60, 255, 255, 130, 0, 255}, true},
    };
    const int skins[3] = {0, 90, -120};
    // Indexed by picture, setting and skin, in the order of the arrays here. A change to
    // PinnedPicture, the settings or MaskHash alters these values just as a changed mask would, so
    // those have to stay as they are for a comparison to mean anything.
    const std::uint64_t pinned[5][4][3] = {
        {
            {0xc0b014328067f325ull, 0x0f1043c09d6f5ec5ull, 0xa6f846020dc35145ull},
            {0x999cb6df83181550ull, 0xbcf4cfb28df4a571ull, 0x0ce82050cf2a5d5dull},
            {0x85b30176d4038191ull, 0x0f1043c09d6f5ec5ull, 0xa6f846020dc35145ull},
            {0xa43b14a48d4b4761ull, 0x81629dd3bd75015dull, 0xc5c4ac7f6fe66764ull},
        },
        {
            {0x7e83097751ed5a26ull, 0x5082aa8d74a7d120ull, 0x76bd6928f1ff430cull},
            {0xa84ea4f69783f49cull, 0x006d2510a261ba40ull, 0xbff678fdbfa1362cull},
            {0xa692879bb967b3d7ull, 0x108b1a0bdaf41742ull, 0x7f46375b18a2d8e3ull},
            {0xf19ccde36b625481ull, 0x7c678e6e489e68c9ull, 0x1fe28c94ad20d15eull},
        },
        {
            {0xa357ac0c8c336225ull, 0x5ae05a0098450b62ull, 0x747ceeea8ccd09c9ull},
            {0xa011f9a9975b8509ull, 0x5ff597730375a2eaull, 0x1230867586fcfe01ull},
            {0x8d59d2640308432full, 0x158fe4edc558ca20ull, 0xce98c3fa4b9ac6d0ull},
            {0x433185cf68a56b86ull, 0x34058156095e688aull, 0x2e5fd0f13c6d8c63ull},
        },
        {
            {0xa2783b7d12c5608eull, 0x7165f8e7c4c44787ull, 0x1bcb51282fe1a053ull},
            {0x174788ea30c2c6bcull, 0x3e1c529bd49d8925ull, 0x1260fd24eb5cf7a8ull},
            {0x5e52f8350e54e564ull, 0xe9d9b936e0342fffull, 0xf59a2d0a041878f8ull},
            {0xc9f653512475bbf7ull, 0x6212cadb16da9a3eull, 0x4b69b42f230a8e40ull},
        },
        {
            {0x17a2e4b311104aeaull, 0x18806e860fdc006aull, 0xe06d42427be28a3bull},
            {0x6ee31ccc51e49376ull, 0xd6a0bc3196d985c8ull, 0xf716485be9a71099ull},
            {0xead0e6b7fd2d3181ull, 0xa9e9b85af04a3bdfull, 0x9d36ca0ef01d9b5cull},
            {0xf23e3c81facd479eull, 0x4d746aa73a96ef91ull, 0x5659edf99a24a861ull},
        },
    };
    const std::atomic<int> run{1};
    for (int kind = 0; kind < 5; ++kind) {
        const CDIBPtr picture = PinnedPicture(kind);
        for (int s = 0; s < 4; ++s) {
            const TargetingTable exposure = BuildExposureWeights(settings[s].exposure);
            const TargetingTable colour = BuildColorWeights(settings[s].colour);
            for (int k = 0; k < 3; ++k) {
                const CDIBPtr mask = CreateColorTargetingMask(
                    picture, exposure, settings[s].withColour ? &colour : nullptr, skins[k], run);
                // MaskHash reads through the pointer, so a missing mask has to end the test here.
                ASSERT_TRUE(mask.IsValid());
                EXPECT_EQ(MaskHash(mask), pinned[kind][s][k])
                    << "picture " << kind << " setting " << s << " skin " << skins[k];
            }
        }
    }
}

// A row is worked out eight pixels at a time where the processor can, the rest one by one: a
// picture one pixel wide takes the one-by-one steps for every pixel, so laid out as a column the
// same colours must give the same mask. The colours hold every tie of largest and smallest channel,
// both ends of each channel and a spread between.
TEST(ColorTargeting, AWidePictureGetsTheMaskOfItsPixelsTakenOneByOne)
{
    std::vector<int> levels{0, 1, 2, 3, 126, 127, 128, 129, 252, 253, 254, 255};
    for (int v = 17; v < 255; v += 17)
        levels.push_back(v);
    // Twelve edge levels and the 14 multiples of 17 up to 238 make 26 levels, and their triples
    // make 17576 colours.
    std::vector<std::array<BYTE, 3>> colours;
    for (const int b : levels)
        for (const int g : levels)
            for (const int r : levels)
                colours.push_back({static_cast<BYTE>(b), static_cast<BYTE>(g), static_cast<BYTE>(r)});
    const int width = 61; // not a whole number of eight-pixel steps
    // Rounded up so that each colour has a place: 17576 colours need 289 rows of 61, which is
    // 17629 pixels.
    const int height = static_cast<int>((colours.size() + width - 1) / width);
    CDIBPtr wide = MakeImage(width, height, 0);
    CDIBPtr column = MakeImage(1, width * height, 0);
    // Pixel i holds the same colour in both pictures. The 53 places left over start again with the
    // first colours.
    for (std::size_t i = 0; i < static_cast<std::size_t>(width) * height; ++i) {
        const std::array<BYTE, 3>& c = colours[i % colours.size()];
        SetPixel(wide, static_cast<int>(i % width), static_cast<int>(i / width), c[0], c[1], c[2]);
        SetPixel(column, 0, static_cast<int>(i), c[0], c[1], c[2]);
    }
    const TargetingTable exposures[2] = {BuildExposureWeights(kOpenExposure),
                                         BuildExposureWeights({0, 90, 255, 200, 30})};
    const TargetingTable colour = BuildColorWeights({0, 255, 60, 255, 255, 130, 0, 255});
    const std::atomic<int> run{1};
    // Two exposure tables, with and without bands, and five skin values give 20 pairs of masks.
    // The cast gives the null pointer the same type as the address beside it, which the braced
    // list needs.
    for (const TargetingTable& exposure : exposures)
        for (const TargetingTable* bands : {static_cast<const TargetingTable*>(nullptr), &colour})
            for (const int skin : {0, 90, -120, 255, -255}) {
                const CDIBPtr byRows = CreateColorTargetingMask(wide, exposure, bands, skin, run);
                const CDIBPtr byPixels = CreateColorTargetingMask(column, exposure, bands, skin, run);
                ASSERT_TRUE(byRows.IsValid() && byPixels.IsValid());
                int differing = 0;
                for (int i = 0; i < width * height; ++i) {
                    const BYTE got = byRows->GetScanLine(height - 1 - i / width)[i % width];
                    const BYTE want = byPixels->GetScanLine(width * height - 1 - i)[0];
                    // Each differing pixel is counted, but only the first three are described, so
                    // that a faulty mask does not flood the output with thousands of messages.
                    if (got != want && ++differing <= 3)
                        ADD_FAILURE() << "pixel " << i << " (B G R " << int(colours[i % colours.size()][0]) << ' '
                                      << int(colours[i % colours.size()][1]) << ' '
                                      << int(colours[i % colours.size()][2]) << "): " << int(got) << " against "
                                      << int(want) << ", colour bands " << (bands != nullptr) << ", skin " << skin;
                }
                EXPECT_EQ(differing, 0);
            }
}

TEST(ColorTargeting, OnlyTheNewestWorkersMaskIsShown)
{
    // Masks are posted to the main thread's event loop, which needs an application object.
    orquil::test::EnsureApplication();
    // Large enough for the mask to be worked out in strips on several threads.
    CDIBPtr big = MakeImage(500, 500, 0);
    for (int y = 0; y < 500; ++y)
        for (int x = 0; x < 500; ++x)
            SetPixel(big, x, y, static_cast<BYTE>(x), static_cast<BYTE>(y), static_cast<BYTE>(x + y));
    CColorTargetingWorker worker;
    std::vector<CDIBPtr> handed;
    worker.SetMaskHandler([&](const CDIBPtr& mask) { handed.push_back(mask); });
    worker.SetSliders(kOpenExposure, kOpenColour, 0);
    EXPECT_FALSE(worker.IsRunning()) << "no source, no worker";
    worker.SetSource(big);
    std::array<int, 8> colour = kOpenColour;
    // Thirty quick changes, each asking for a new mask. No events are processed in this loop, so
    // nothing is shown in between. The last step is 29, and 29 % 3 = 2 gives skin 40, which the
    // expected mask below has to use.
    for (int step = 0; step < 30; ++step) {
        colour[step % 8] = 255 - step * 8;
        worker.SetSliders(kOpenExposure, colour, step % 3 == 0 ? 0 : 40);
    }
    const auto limit = std::chrono::steady_clock::now() + std::chrono::seconds(60);
    // Each turn runs posted results for up to 5 milliseconds. When the generations are equal, the
    // newest request has been shown.
    while (worker.GetShownGeneration() != worker.GetGeneration() && std::chrono::steady_clock::now() < limit)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
    // One more pass lets a late result of a replaced worker arrive, if there is one, so that the
    // checks below would see it.
    QCoreApplication::processEvents();
    ASSERT_EQ(worker.GetShownGeneration(), worker.GetGeneration());
    ASSERT_FALSE(handed.empty());
    for (const CDIBPtr& mask : handed)
        EXPECT_TRUE(mask == worker.GetShownMask()) << "a replaced worker's mask was handed on";
    const std::atomic<int> run{1};
    // Worked out in this thread from the weights the worker ended with, so the test does not have
    // to rebuild the last colour settings.
    const CDIBPtr expected =
        CreateColorTargetingMask(big, BuildExposureWeights(kOpenExposure), &worker.GetColorWeights(), 40, run);
    EXPECT_TRUE(SameBytes(worker.GetShownMask(), expected));
    // The same rows of a picture small enough for one thread give the same mask.
    for (int first = 0; first < 500; first += 100) {
        CDIBPtr band = MakeImage(500, 100, 0);
        for (int y = 0; y < 100; ++y)
            std::memcpy(band->GetScanLine(99 - y), big->GetScanLine(499 - first - y), 1500);
        // A mask pixel depends on its own picture pixel alone, so cutting the picture into bands
        // must not change a row, wherever the threads divide it.
        const CDIBPtr part =
            CreateColorTargetingMask(band, BuildExposureWeights(kOpenExposure), &worker.GetColorWeights(), 40, run);
        ASSERT_TRUE(part.IsValid());
        for (int y = 0; y < 100; ++y)
            ASSERT_EQ(std::memcmp(part->GetScanLine(99 - y), worker.GetShownMask()->GetScanLine(499 - first - y), 500),
                      0)
                << "row " << first + y;
    }
    const std::size_t count = handed.size();
    worker.PublishMask();
    EXPECT_EQ(handed.size(), count + 1) << "showing the window again hands the last mask on";

    // A worker closed while its mask may still be on its way: the late result goes nowhere.
    std::vector<CDIBPtr> late;
    {
        // The handler refers to the list declared outside this block, which therefore outlives the
        // worker. Leaving the block destroys the worker while its thread may still be busy.
        CColorTargetingWorker closing;
        closing.SetMaskHandler([&](const CDIBPtr& mask) { late.push_back(mask); });
        closing.SetSource(big);
        closing.SetSliders(kOpenExposure, colour, -60);
    }
    // A result posted before the worker went would be delivered now. It must neither reach the
    // handler nor touch the destroyed worker.
    QCoreApplication::processEvents();
    EXPECT_TRUE(late.empty());
}

TEST(ColorTargeting, AMaskQueuedBeforeARestartIsDropped)
{
    orquil::test::EnsureApplication();
    const CDIBPtr image = Swatches();
    CColorTargetingWorker worker;
    std::vector<CDIBPtr> handed;
    worker.SetMaskHandler([&](const CDIBPtr& mask) { handed.push_back(mask); });
    worker.SetSource(image);
    std::array<int, 8> first = kOpenColour;
    // The two requests lower different bands, so their masks can be told apart by their bytes.
    first[0] = 0;
    worker.SetSliders(kOpenExposure, first, 0);
    // The first worker finishes and its result is posted before the second one starts.
    const auto limit = std::chrono::steady_clock::now() + std::chrono::seconds(60);
    // Yields instead of processing events: the finished mask has to stay in the queue until the
    // second request is made. Processing events here would show it while it is still the newest,
    // and the test would check nothing.
    while (worker.IsRunning() && std::chrono::steady_clock::now() < limit)
        std::this_thread::yield();
    ASSERT_FALSE(worker.IsRunning());
    std::array<int, 8> second = kOpenColour;
    second[6] = 30;
    // This raises the generation before the queued mask is looked at, which makes that mask out of
    // date.
    worker.SetSliders(kOpenExposure, second, 0);
    while (worker.GetShownGeneration() != worker.GetGeneration() && std::chrono::steady_clock::now() < limit)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
    QCoreApplication::processEvents();
    const std::atomic<int> run{1};
    const TargetingTable colour = BuildColorWeights(second);
    const CDIBPtr expected = CreateColorTargetingMask(image, BuildExposureWeights(kOpenExposure), &colour, 0, run);
    // An empty list would pass the loop below without a single check.
    ASSERT_FALSE(handed.empty());
    for (const CDIBPtr& mask : handed)
        EXPECT_TRUE(SameBytes(mask, expected)) << "the first worker's mask was shown";
    EXPECT_TRUE(SameBytes(worker.GetShownMask(), expected));
}

// The sliders draw their tracks from the bundle's bitmaps.
void EnsureBundle()
{
    // Each window test can call this; a bundle that is already loaded is kept.
    orquil::test::EnsureApplication();
    if (!orquil::lang::IsBundleLoaded())
        orquil::lang::LoadBundle(ORQUIL_LANGUAGE_BUNDLE);
}

// Runs posted results until the window has shown its newest mask.
void WaitForNewestMask(const CColorTargetingControls& controls)
{
    // To be called after the slider message, since before it both generations are equal and the
    // loop ends at once. When the limit runs out it returns without an error, so the caller has to
    // check the mask.
    const CColorTargetingWorker& worker = controls.GetWorker();
    const auto limit = std::chrono::steady_clock::now() + std::chrono::seconds(60);
    while (worker.GetShownGeneration() != worker.GetGeneration() && std::chrono::steady_clock::now() < limit)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
}

TEST(ColorTargetingControls, SlidersStartOpenAndAMovedOneHandsItsMaskOn)
{
    EnsureBundle();
    QWidget parent;
    parent.resize(900, 400);
    std::vector<CDIBPtr> handed;
    std::unique_ptr<ITargetingControls> made =
        MakeColorTargetingControls(&parent, Swatches(), [&](const CDIBPtr& mask) { handed.push_back(mask); });
    // The maker returns the interface, and the cast reaches the sliders and the worker behind it.
    // Ownership stays with the unique pointer.
    auto* controls = dynamic_cast<CColorTargetingControls*>(made.get());
    ASSERT_NE(controls, nullptr);
    EXPECT_EQ(controls->size(), QSize(825, 300));
    struct Case {
        CFancySlider* slider;
        int id, value;
    };
    // Bars start at 255 and the skin slider at its neutral 0. The skin id 405 follows straight
    // after the exposure ids 400 to 404, so a sixth exposure slider numbered the same way would
    // collide with it.
    std::vector<Case> cases;
    for (int k = 0; k < 5; ++k)
        cases.push_back({controls->GetExposureSlider(k), 400 + k, 255});
    for (int k = 0; k < 8; ++k)
        cases.push_back({controls->GetColourSlider(k), 4650 + k, 255});
    cases.push_back({controls->GetSkinSlider(), 405, 0});
    for (const Case& c : cases) {
        ASSERT_NE(c.slider, nullptr) << c.id;
        EXPECT_EQ(c.slider->GetDlgCtrlID(), c.id);
        EXPECT_EQ(c.slider->GetValue(), c.value) << c.id;
        EXPECT_GE(c.slider->x(), 0) << c.id;
        EXPECT_LE(c.slider->x() + c.slider->width(), 825) << c.id << " lies inside the window";
    }
    for (int v : controls->GetWorker().GetColorWeights())
        ASSERT_EQ(v, 255) << "full bars before any slider moved";
    EXPECT_FALSE(controls->GetShownMask().IsValid()) << "no mask until a slider moves";
    EXPECT_FALSE(controls->GetWorker().IsRunning());

    controls->GetColourSlider(6)->SetValue(100); // the blue band
    // The message stands in for a drag with the mouse: on it the window takes the slider values
    // and asks the worker for a mask.
    controls->WindowProc(kFancySliderChanged, 0, 0);
    WaitForNewestMask(*controls);
    ASSERT_TRUE(controls->GetShownMask().IsValid());
    ASSERT_FALSE(handed.empty());
    EXPECT_TRUE(handed.back() == controls->GetShownMask());
    EXPECT_EQ(Grey(handed.back(), 5, 3), 0) << "grey has no hue once a band is lowered";
    EXPECT_LT(Grey(handed.back(), 35, 3), Grey(handed.back(), 25, 3));
    const QImage shot = controls->grab().toImage();
    ASSERT_FALSE(shot.isNull());
    EXPECT_EQ(shot.pixelColor(5, 150), QColor(50, 50, 50)) << "the dark background";
    // The picture is written only when this variable is set. It names a folder that must already
    // exist, because saving does not create one.
    if (qEnvironmentVariableIsSet("ORQUIL_EDIT_SCREENSHOTS"))
        shot.save(QString::fromLocal8Bit(qgetenv("ORQUIL_EDIT_SCREENSHOTS")) + "/targeting-controls.png");
}

TEST(ColorTargetingControls, PicturesOfSixteenBitsAChannelAndOfGreyAreTargetedToo)
{
    EnsureBundle();
    QWidget parent;
    parent.resize(900, 400);
    // The mask each picture gets with the blue band lowered; its 24-bit display conversion is the
    // picture the mask is made from.
    auto maskOf = [&](const CDIBPtr& picture) {
        std::vector<CDIBPtr> handed;
        // Each picture gets a window of its own, so the mask of an earlier one cannot be returned.
        // The window is destroyed on leaving the lambda, and the mask handle is returned by value.
        std::unique_ptr<ITargetingControls> made =
            MakeColorTargetingControls(&parent, picture, [&](const CDIBPtr& mask) { handed.push_back(mask); });
        auto* controls = dynamic_cast<CColorTargetingControls*>(made.get());
        // An ASSERT cannot be used in a lambda that returns a value, so a failed cast gives an
        // empty handle for the callers to assert on.
        if (!controls)
            return CDIBPtr();
        controls->GetColourSlider(6)->SetValue(100);
        controls->WindowProc(kFancySliderChanged, 0, 0);
        WaitForNewestMask(*controls);
        return handed.empty() ? CDIBPtr() : handed.back();
    };
    struct Case {
        const char* name;
        int format;
    };
    for (const Case c : {Case{"16 bits a channel", 48}, Case{"8-bit grey", 72}}) {
        SCOPED_TRACE(c.name);
        const CDIBPtr picture = ConvertDIBPixelFormat(Swatches(), c.format, nullptr, nullptr, nullptr, 0);
        ASSERT_TRUE(picture.IsValid());
        // If the conversion left 24 bits, the case would only repeat the ordinary path.
        ASSERT_NE(picture->GetBitCount(), 24);
        const CDIBPtr mask = maskOf(picture);
        ASSERT_TRUE(mask.IsValid()) << "the picture was not targeted";
        // The picture is converted here first and targeted in a window of its own. The window that
        // was given the unconverted picture has to reach the same bytes by itself.
        const CDIBPtr expected = maskOf(ConvertDIBPixelFormat(picture, 40, nullptr, nullptr, nullptr, 0));
        ASSERT_TRUE(expected.IsValid());
        EXPECT_TRUE(SameBytes(mask, expected));
    }
}

TEST(ColorTargetingControls, TheTargetingButtonOpensHidesAndShowsTheWindow)
{
    EnsureBundle();
    QWidget frame;
    frame.resize(900, 600);
    // The frame owns the tab manager as its Qt parent and deletes it, so there is no delete here.
    auto* tabs = new CViewTabManager(&frame);
    tabs->resize(900, 600);
    // A child counts as visible only inside a shown window, so the checks with isVisible need the
    // frame on screen.
    frame.show();
    std::vector<CDIBPtr> session; // what the edit session is given
    tabs->SetTargetingMaskHandler([&](const CDIBPtr& mask) { session.push_back(mask); });
    // isVisibleTo asks whether the button would show whenever the tabs do, so it does not depend
    // on the state of the frame.
    EXPECT_FALSE(tabs->GetTargetingButton()->isVisibleTo(tabs)) << "no window to open yet";
    // Without a maker the command has to return without making a window.
    tabs->OnTargetingCommand();
    EXPECT_EQ(tabs->GetTargetingControls(), nullptr);

    tabs->SetTargetingMaker(MakeColorTargetingControls);
    EXPECT_TRUE(tabs->GetTargetingButton()->isVisibleTo(tabs));
    tabs->OnTargetingCommand();
    EXPECT_EQ(tabs->GetTargetingControls(), nullptr) << "no picture, no window";

    tabs->GetPreviewView()->SetImage(Swatches());
    tabs->ShowBlendRow(true);
    // Showing the blend row can move the views, and layouts settle when events run. The position
    // check below relies on that.
    QCoreApplication::processEvents();
    tabs->GetTargetingButton()->click();
    auto* controls = dynamic_cast<CColorTargetingControls*>(tabs->GetTargetingControls());
    ASSERT_NE(controls, nullptr);
    EXPECT_TRUE(controls->isVisible());
    EXPECT_EQ(controls->y(), tabs->GetPreviewView()->parentWidget()->y()) << "over the views, the rows above kept";
    EXPECT_GT(controls->y(), 0);
    EXPECT_EQ(controls->property("controlId").toInt(), CViewTabManager::kTargetingWindowId);
    EXPECT_TRUE(tabs->GetTargetingButton()->isChecked());
    EXPECT_FALSE(tabs->GetTargetingMask().IsValid());

    controls->GetSkinSlider()->SetValue(60);
    controls->WindowProc(kFancySliderChanged, 0, 0);
    // The mask is made on another thread, so the session's list can be read only after this wait.
    WaitForNewestMask(*controls);
    ASSERT_FALSE(session.empty());
    ASSERT_TRUE(session.back().IsValid());
    EXPECT_TRUE(tabs->GetTargetingMask() == session.back());

    // The second click hides the window. The session is given an empty mask, so that edits are no
    // longer limited, while the controls and their own mask stay alive.
    tabs->GetTargetingButton()->click();
    EXPECT_FALSE(controls->isVisible());
    EXPECT_FALSE(tabs->GetTargetingButton()->isChecked());
    EXPECT_FALSE(session.back().IsValid()) << "a hidden window targets nothing";
    EXPECT_TRUE(tabs->GetTargetingMask().IsValid()) << "its mask is kept for showing again";

    tabs->GetTargetingButton()->click();
    EXPECT_EQ(tabs->GetTargetingControls(), controls) << "shown again, not made anew";
    EXPECT_TRUE(controls->isVisible());
    EXPECT_TRUE(session.back() == controls->GetShownMask()) << "showing it again hands the mask on";

    // The pointer in controls must not be used after this, so the checks go through the tabs. The
    // last mask handed on was a valid one, and the session has to be given an empty one to replace
    // it.
    tabs->DestroyTargetingControls();
    EXPECT_EQ(tabs->GetTargetingControls(), nullptr);
    EXPECT_FALSE(session.back().IsValid());
    EXPECT_FALSE(tabs->GetTargetingButton()->isChecked());
}

} // namespace
