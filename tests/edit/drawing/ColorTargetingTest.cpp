// Colour targeting: the weight tables, the mask of made pictures, and the worker showing only the
// newest mask. Posted results are run by processing events, with a limit that only ends a hung test.

#include "DrawingFakes.h"
#include "edit/CEditDIBView.h"
#include "edit/drawing/ColorTargeting.h"
#include "edit/drawing/ColorTargetingControls.h"
#include "platform/lang/LanguageBundle.h"
#include "tests/support/TestApplication.h"
#include "ui/sliders/CFancySlider.h"

#include <QCoreApplication>
#include <QPushButton>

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

// The sliders draw their tracks from the bundle's bitmaps.
void EnsureBundle()
{
    orquil::test::EnsureApplication();
    if (!orquil::lang::IsBundleLoaded())
        orquil::lang::LoadBundle(ORQUIL_LANGUAGE_BUNDLE);
}

// Runs posted results until the window has shown its newest mask.
void WaitForNewestMask(const CColorTargetingControls& controls)
{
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
    auto* controls = dynamic_cast<CColorTargetingControls*>(made.get());
    ASSERT_NE(controls, nullptr);
    EXPECT_EQ(controls->size(), QSize(825, 300));
    struct Case {
        CFancySlider* slider;
        int id, value;
    };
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
    if (qEnvironmentVariableIsSet("ORQUIL_EDIT_SCREENSHOTS"))
        shot.save(QString::fromLocal8Bit(qgetenv("ORQUIL_EDIT_SCREENSHOTS")) + "/targeting-controls.png");
}

TEST(ColorTargetingControls, TheTargetingButtonOpensHidesAndShowsTheWindow)
{
    EnsureBundle();
    QWidget frame;
    frame.resize(900, 600);
    auto* tabs = new CViewTabManager(&frame);
    tabs->resize(900, 600);
    frame.show();
    std::vector<CDIBPtr> session; // what the edit session is given
    tabs->SetTargetingMaskHandler([&](const CDIBPtr& mask) { session.push_back(mask); });
    EXPECT_FALSE(tabs->GetTargetingButton()->isVisibleTo(tabs)) << "no window to open yet";
    tabs->OnTargetingCommand();
    EXPECT_EQ(tabs->GetTargetingControls(), nullptr);

    tabs->SetTargetingMaker(MakeColorTargetingControls);
    EXPECT_TRUE(tabs->GetTargetingButton()->isVisibleTo(tabs));
    tabs->OnTargetingCommand();
    EXPECT_EQ(tabs->GetTargetingControls(), nullptr) << "no picture, no window";

    tabs->GetPreviewView()->SetImage(Swatches());
    tabs->ShowBlendRow(true);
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
    WaitForNewestMask(*controls);
    ASSERT_FALSE(session.empty());
    ASSERT_TRUE(session.back().IsValid());
    EXPECT_TRUE(tabs->GetTargetingMask() == session.back());

    tabs->GetTargetingButton()->click();
    EXPECT_FALSE(controls->isVisible());
    EXPECT_FALSE(tabs->GetTargetingButton()->isChecked());
    EXPECT_FALSE(session.back().IsValid()) << "a hidden window targets nothing";
    EXPECT_TRUE(tabs->GetTargetingMask().IsValid()) << "its mask is kept for showing again";

    tabs->GetTargetingButton()->click();
    EXPECT_EQ(tabs->GetTargetingControls(), controls) << "shown again, not made anew";
    EXPECT_TRUE(controls->isVisible());
    EXPECT_TRUE(session.back() == controls->GetShownMask()) << "showing it again hands the mask on";

    tabs->DestroyTargetingControls();
    EXPECT_EQ(tabs->GetTargetingControls(), nullptr);
    EXPECT_FALSE(session.back().IsValid());
    EXPECT_FALSE(tabs->GetTargetingButton()->isChecked());
}

} // namespace
