// Colour targeting: the weight tables, the mask of made pictures, and the worker showing only the
// newest mask. Posted results are run by processing events, with a limit that only ends a hung test.

#include "DrawingFakes.h"
#include "edit/drawing/ColorTargeting.h"
#include "tests/support/TestApplication.h"

#include <QCoreApplication>

#include <gtest/gtest.h>

#include <chrono>

using namespace drawing_test;

namespace {

const std::array<int, 5> kOpenExposure{255, 255, 255, 255, 255};
const std::array<int, 8> kOpenColour{255, 255, 255, 255, 255, 255, 255, 255};

// Columns of grey, red, green, blue and a dark and a bright orange.
CDIBPtr Swatches()
{
    CDIBPtr image = MakeImage(60, 8, 0);
    const BYTE colours[6][3] = {{128, 128, 128}, {0, 0, 255}, {0, 200, 0}, {220, 0, 0}, {0, 40, 80}, {200, 230, 255}};
    for (int y = 0; y < 8; ++y)
        for (int x = 0; x < 60; ++x) {
            const BYTE* c = colours[x / 10];
            SetPixel(image, x, y, c[0], c[1], c[2]);
        }
    return image;
}

TEST(ColorTargeting, RampValues)
{
    EXPECT_LT(TargetingRamp(0.0), 0.0f);
    EXPECT_GT(TargetingRamp(0.0), -0.1f);
    EXPECT_NEAR(TargetingRamp(0.5), 0.87f, 0.01f);
    EXPECT_NEAR(TargetingRamp(1.0), 0.98f, 0.01f);
}

TEST(ColorTargeting, ExposureWeightsPassThroughTheSliderValuesPlusOne)
{
    EXPECT_EQ(BuildExposureWeights(kOpenExposure), [] {
        TargetingTable t;
        t.fill(255);
        return t;
    }());
    const TargetingTable table = BuildExposureWeights({0, 100, 200, 50, 255});
    EXPECT_EQ(table[0], 1);
    EXPECT_EQ(table[64], 101);
    EXPECT_EQ(table[128], 201);
    EXPECT_EQ(table[192], 51);
    for (int v : table) {
        EXPECT_GE(v, 0);
        EXPECT_LE(v, 255);
    }
}

TEST(ColorTargeting, ColourWeightsFollowTheBands)
{
    for (int v : BuildColorWeights(kOpenColour))
        EXPECT_EQ(v, 255) << "both bands at a boundary at 255 stay 255";
    std::array<int, 8> onlyGreen{};
    onlyGreen[3] = 255; // 80 to 143 degrees
    const TargetingTable table = BuildColorWeights(onlyGreen);
    EXPECT_EQ(table[static_cast<int>(110 * 256 / 360)], 255);
    EXPECT_EQ(table[static_cast<int>(250 * 256 / 360)], 0);
    EXPECT_EQ(table[0], 0);
}

TEST(ColorTargeting, MaskOfOpenSlidersIsFullAndGreyDropsOnceHueMatters)
{
    const CDIBPtr image = Swatches();
    const std::atomic<int> run{1};
    const TargetingTable exposure = BuildExposureWeights(kOpenExposure);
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
    for (const Case c : {Case{&colour, 0}, Case{nullptr, 50}, Case{nullptr, -80}}) {
        const CDIBPtr mask = CreateColorTargetingMask(image, exposure, c.colour, c.skin, run);
        ASSERT_TRUE(mask.IsValid());
        EXPECT_EQ(Grey(mask, 5, 3), 0) << "grey has no hue " << c.skin;
        EXPECT_GT(Grey(mask, 15, 3), 150) << "saturated red " << c.skin;
    }
    const CDIBPtr bands = CreateColorTargetingMask(image, exposure, &colour, 0, run);
    EXPECT_LT(Grey(bands, 35, 3), Grey(bands, 25, 3)) << "the lowered blue band";
    const CDIBPtr dark = CreateColorTargetingMask(image, BuildExposureWeights({0, 0, 255, 255, 255}), nullptr, 0, run);
    EXPECT_LT(Grey(dark, 45, 3), 60) << "the dark orange is left out by the exposure curve";
    EXPECT_GT(Grey(dark, 55, 3), 240);

    const std::atomic<int> stopped{0};
    EXPECT_FALSE(CreateColorTargetingMask(image, exposure, nullptr, 0, stopped).IsValid());
    EXPECT_FALSE(CreateColorTargetingMask(MakeMask(8, 8, 0), exposure, nullptr, 0, run).IsValid());
}

TEST(ColorTargeting, OnlyTheNewestWorkersMaskIsShown)
{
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
    for (int step = 0; step < 30; ++step) {
        colour[step % 8] = 255 - step * 8;
        worker.SetSliders(kOpenExposure, colour, step % 3 == 0 ? 0 : 40);
    }
    const auto limit = std::chrono::steady_clock::now() + std::chrono::seconds(60);
    while (worker.GetShownGeneration() != worker.GetGeneration() && std::chrono::steady_clock::now() < limit)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
    QCoreApplication::processEvents();
    ASSERT_EQ(worker.GetShownGeneration(), worker.GetGeneration());
    ASSERT_FALSE(handed.empty());
    EXPECT_TRUE(handed.back() == worker.GetShownMask());
    const std::atomic<int> run{1};
    const CDIBPtr expected = CreateColorTargetingMask(big, BuildExposureWeights(kOpenExposure),
                                                      &worker.GetColorWeights(), 40, run);
    EXPECT_TRUE(SameBytes(worker.GetShownMask(), expected));
    // The same rows of a picture small enough for one thread give the same mask.
    for (int first = 0; first < 500; first += 100) {
        CDIBPtr band = MakeImage(500, 100, 0);
        for (int y = 0; y < 100; ++y)
            std::memcpy(band->GetScanLine(99 - y), big->GetScanLine(499 - first - y), 1500);
        const CDIBPtr part = CreateColorTargetingMask(band, BuildExposureWeights(kOpenExposure),
                                                      &worker.GetColorWeights(), 40, run);
        ASSERT_TRUE(part.IsValid());
        for (int y = 0; y < 100; ++y)
            ASSERT_EQ(std::memcmp(part->GetScanLine(99 - y), worker.GetShownMask()->GetScanLine(499 - first - y), 500),
                      0)
                << "row " << first + y;
    }
    const std::size_t count = handed.size();
    worker.PublishMask();
    EXPECT_EQ(handed.size(), count + 1) << "showing the window again hands the last mask on";
}

} // namespace
