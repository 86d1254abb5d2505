// The exposure and local contrast pages: which tab runs, the shared warning boxes, strengths and
// gammas, levels points that would meet, picks, and the automatic local contrast values.

#include "batch/wizard/BatchTonePages.h"
#include "tests/batch/wizard/BatchWizardTestSupport.h"
#include "tests/support/WindowShot.h"
#include "imaging/HistogramSet.h"
#include "ui/sliders/CurveControl.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDoubleSpinBox>
#include <QImage>
#include <QLabel>
#include <QLineEdit>
#include <QMouseEvent>
#include <QPushButton>
#include <QSpinBox>
#include <QTabWidget>

#include <chrono>
#include <cstdint>
#include <string>

namespace {

namespace bw = batchwizard;

class TonePagesTest : public batchtest::BatchWizardTest {};

TEST_F(TonePagesTest, StrengthsAndGammasFollowTheirSliders)
{
    EXPECT_NEAR(bw::ExposureStrengthFactor(0), 0.5, 1e-9);
    EXPECT_NEAR(bw::ExposureStrengthFactor(-25), 0.25, 1e-9);
    EXPECT_NEAR(bw::ExposureStrengthFactor(25), 2.2360679, 1e-6);
    EXPECT_NEAR(bw::ExposureStrengthFactor(50), 10.0, 1e-9);
    EXPECT_NEAR(bw::ExposureStrengthFactor(-50), 0.0, 1e-9);
    EXPECT_NEAR(bw::GammaOfPosition(25), 0.316227766, 1e-6);
    EXPECT_NEAR(bw::GammaOfPosition(50), 1.0, 1e-9);
    // A grey pick at 128 between 0 and 255: 10^(2 x 127 / 253 - 1).
    EXPECT_NEAR(bw::GammaFromGrey(128, 0, 255), 1.0091, 1e-4);
    EXPECT_FALSE(bw::AcceptsWhitePoint(254, 253));
    EXPECT_TRUE(bw::AcceptsWhitePoint(255, 253));
    EXPECT_FALSE(bw::AcceptsBlackPoint(254, 255));
}

TEST_F(TonePagesTest, TheTabShownWhenStoredIsTheOneThatRuns)
{
    CDialogBatchProcessExposure page;
    CBatchExposure settings;
    for (const int code : {13, 99}) {
        settings.CurrentTab = code;
        page.LoadSettings(&settings, true);
        EXPECT_EQ(page.Tabs()->currentIndex(), 2) << code;
    }
    settings.CurrentTab = CBatchExposure::TAB_CURVE;
    page.LoadSettings(&settings, true);
    EXPECT_EQ(page.Tabs()->currentIndex(), 3);
    page.Tabs()->setCurrentIndex(1);
    page.StoreSettings(&settings);
    EXPECT_EQ(settings.CurrentTab, CBatchExposure::TAB_LEVEL);
    EXPECT_EQ(settings.PreviewWarning, 1);

    page.WarningBox(3)->click();
    for (int tab = 0; tab < 4; ++tab)
        EXPECT_TRUE(page.WarningBox(tab)->isChecked()) << tab;
    page.StoreSettings(&settings);
    EXPECT_EQ(settings.BrightnessWarning + settings.LevelWarning + settings.AutoWarning + settings.CurveWarning, 4);

    page.GammaPositionBox()->setValue(25);
    page.StrengthBox()->setValue(-25);
    page.StoreSettings(&settings);
    EXPECT_NEAR(settings.GammaDouble, 0.316, 1e-3);
    EXPECT_NEAR(settings.AutoStrengthReal, 0.25, 1e-9);

}

/// The points the page stores for a curve, as "x,y" pairs.
std::string Stored(const CBatchExposure& settings, int curve)
{
    std::string text;
    for (const POINT& point : settings.GetCurvePoints(curve))
        text += std::to_string(point.x) + "," + std::to_string(point.y) + " ";
    return text;
}

TEST_F(TonePagesTest, TheCurveEditorKeepsEachChannelsPointsInItsOwnPixels)
{
    CDialogBatchProcessExposure page;
    CBatchExposure settings;
    page.LoadSettings(&settings, true);
    ASSERT_NE(page.Curve(), nullptr);
    EXPECT_EQ(page.Curve()->width(), 191);
    EXPECT_EQ(page.Curve()->height(), 197);
    page.StoreSettings(&settings);
    for (int curve = 0; curve < 4; ++curve)
        EXPECT_EQ(Stored(settings, curve), "0,197 191,0 ") << "a new operation's straight line, curve " << curve;

    // A click on the editor away from its points adds one; the page hears of it.
    CurveControl* curve = page.Curve();
    for (QEvent::Type type : {QEvent::MouseButtonPress, QEvent::MouseButtonRelease}) {
        const QPointF at(95, 60);
        QMouseEvent event(type, at, curve->mapToGlobal(at), Qt::LeftButton,
                          type == QEvent::MouseButtonPress ? Qt::LeftButton : Qt::NoButton, Qt::NoModifier);
        QApplication::sendEvent(curve, &event);
    }
    page.StoreSettings(&settings);
    EXPECT_EQ(settings.GetCurvePoints(CBatchExposure::CURVE_RGB).size(), 3u) << Stored(settings, 0);

    // Three points put in the editor, as a drag leaves them, and the page stored.
    auto bend = [&](std::int32_t x, std::int32_t y) {
        const std::int32_t points[] = {0, 197, x, y, 191, 0};
        page.Curve()->WindowProc(CCM_SETPOINTS, 3, reinterpret_cast<LPARAM>(points));
        page.OnCurveChanged();
        page.StoreSettings(&settings);
    };
    // A point put in the editor is kept for its channel only, with the editor's size.
    bend(95, 60);
    EXPECT_EQ(Stored(settings, CBatchExposure::CURVE_RGB), "0,197 95,60 191,0 ");
    EXPECT_EQ(Stored(settings, CBatchExposure::CURVE_RED), "0,197 191,0 ");
    EXPECT_EQ(settings.ControlWidth, 191);
    EXPECT_EQ(settings.ControlHeight, 197);
    EXPECT_EQ(settings.CurveChannel, 7);

    // The red channel chosen: a change goes to the red curve only, and the choice is stored.
    auto* channels = page.Tabs()->widget(3)->findChild<QComboBox*>();
    ASSERT_NE(channels, nullptr);
    channels->setCurrentIndex(1);
    bend(40, 100);
    EXPECT_EQ(Stored(settings, CBatchExposure::CURVE_RED), "0,197 40,100 191,0 ");
    EXPECT_EQ(Stored(settings, CBatchExposure::CURVE_RGB), "0,197 95,60 191,0 ");
    EXPECT_EQ(settings.CurveChannel, 8);
    page.LoadSettings(&settings, true);
    EXPECT_EQ(channels->currentIndex(), 1) << "the stored channel is shown again";

    // The preview's picture gives the histogram behind the curve; its box is stored.
    EXPECT_FALSE(page.Histogram().IsComputed());
    QImage picture(40, 30, QImage::Format_RGB888);
    picture.fill(QColor(200, 40, 40));
    page.OnPreviewImage(picture);
    EXPECT_TRUE(page.Histogram().IsComputed());
    page.OnPreviewImage(QImage());
    EXPECT_FALSE(page.Histogram().IsComputed()) << "an undecodable picture draws none";
    EXPECT_TRUE(page.ShowHistogramBox()->isChecked());
    page.ShowHistogramBox()->setChecked(false);
    page.StoreSettings(&settings);
    EXPECT_EQ(settings.ShowHistogrm, 0);
    page.OnPreviewImage(picture);

    // Reset: every curve straight again, the master shown, the histogram on.
    page.ResetCurves();
    page.StoreSettings(&settings);
    for (int curve = 0; curve < 4; ++curve)
        EXPECT_EQ(Stored(settings, curve), "0,197 191,0 ") << curve;
    EXPECT_EQ(settings.CurveChannel, 7);
    EXPECT_EQ(settings.ShowHistogrm, 1);

    // Points stored by an editor of another size come back in this one's pixels.
    CBatchExposure other;
    other.ControlWidth = 382;
    other.ControlHeight = 394;
    other.SetCurvePoints(CBatchExposure::CURVE_RGB, {POINT{0, 394}, POINT{190, 120}, POINT{382, 0}});
    page.LoadSettings(&other, true);
    page.StoreSettings(&other);
    EXPECT_EQ(Stored(other, CBatchExposure::CURVE_RGB), "0,197 95,60 191,0 ");
    EXPECT_EQ(other.ControlWidth, 191);
    page.Tabs()->setCurrentIndex(3);
    orquil::test::ShotWindow(page, "exposure-curves-tab", "ORQUIL_BATCH_SHOTS");
}

TEST_F(TonePagesTest, LevelsPointsThatWouldMeetAreRefused)
{
    CDialogBatchProcessExposure page;
    CBatchExposure settings;
    page.LoadSettings(&settings, true);
    page.BlackBox()->setValue(253);
    EXPECT_EQ(page.Black(0), 253);
    page.WhiteBox()->setValue(254);
    EXPECT_EQ(page.White(0), 255) << "254 leaves no room above 253";
    EXPECT_EQ(page.WhiteBox()->value(), 255);
    page.ResetLevels();
    EXPECT_EQ(page.Black(0), 0);

    // A black pick sets the luminance point from the weights and each colour from its own.
    page.PickBlack(40, 80, 120);
    EXPECT_EQ(page.Black(0), 72);
    EXPECT_EQ(page.Black(1), 40);
    EXPECT_EQ(page.Black(2), 80);
    EXPECT_EQ(page.Black(3), 120);
    page.ResetLevels();
    page.PickGrey(128, 128, 128);
    EXPECT_NEAR(page.Gamma(1), 1.0091, 1e-4);

    page.ChannelBox()->setCurrentIndex(2); // green
    page.StoreSettings(&settings);
    EXPECT_EQ(settings.LevelChannelCode, 5);
    EXPECT_NEAR(settings.Levels[2].gamma, 1.0091, 1e-4);
}

TEST_F(TonePagesTest, PicksFromThePreviewSetTheLevelsOfTheShownTab)
{
    CDialogBatchProcessExposure page;
    CBatchExposure settings;
    settings.CurrentTab = CBatchExposure::TAB_LEVEL;
    page.LoadSettings(&settings, true);
    EXPECT_EQ(page.PickMode(), 0);
    page.Pick(10, 10, 10);
    EXPECT_EQ(page.Black(0), 0) << "no pick chosen: a click changes nothing";
    page.PickButton(1)->click();
    page.PickButton(3)->click();
    EXPECT_FALSE(page.PickButton(1)->isChecked()) << "one pick at a time";
    EXPECT_EQ(page.PickMode(), 3);
    page.Pick(1, 1, 1);
    EXPECT_EQ(page.White(1), 2) << "a white point stays two levels above the black one";
    page.PickButton(2)->click();
    page.ResetLevels();
    page.Pick(128, 128, 128);
    EXPECT_NEAR(page.Gamma(0), 1.0091, 1e-4);
    page.Tabs()->setCurrentIndex(0);
    EXPECT_EQ(page.PickMode(), 0) << "picks belong to the levels tab";
}

TEST_F(TonePagesTest, AClickOnThePreviewPicksItsColour)
{
    AddFiles(1, 64, 32);
    auto& sheet = Prepare();
    CBatchProcessMainPage& main = *sheet.MainPage();
    int row = -1;
    for (int r = 1; r < CBatchProcessMainPage::kResultRow; ++r)
        if (CBatchProcessMainPage::RowValue(r) == BatchProfile::EXPOSURE)
            row = r;
    ASSERT_GT(row, 0);
    main.SelectRow(row);
    auto* page = dynamic_cast<CDialogBatchProcessExposure*>(main.CurrentSettingsPage());
    ASSERT_NE(page, nullptr);
    const auto limit = std::chrono::steady_clock::now() + std::chrono::minutes(2);
    while ((main.Preview().InputView().isNull() || main.Preview().IsRendering()) &&
           std::chrono::steady_clock::now() < limit)
        QApplication::processEvents(QEventLoop::AllEvents, 20);
    ASSERT_FALSE(main.Preview().InputView().isNull());
    EXPECT_TRUE(page->Histogram().IsComputed()) << "the curves tab has the shown picture's histogram";
    page->Tabs()->setCurrentIndex(1);
    page->PickButton(2)->click();
    QLabel* view = main.InputView();
    const QPoint centre = view->contentsRect().center();
    QMouseEvent press(QEvent::MouseButtonPress, QPointF(centre), view->mapToGlobal(QPointF(centre)), Qt::LeftButton,
                      Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(view, &press);
    EXPECT_NE(page->Gamma(1), 1.0) << "the grey pick changed the red gamma";
    EXPECT_EQ(sheet.Context().Profile().Exposure.Activated, 1);
}

TEST_F(TonePagesTest, TheLocalContrastPageTakesTheAutomaticValuesOnceAndAHandMadeChangeLeavesThem)
{
    CDialogBatchLCE page;
    CBatchLCE settings;
    settings.UseAutoSettings = 1;
    int reports = 0;
    page.onParametersChanged = [&reports] { ++reports; };
    page.LoadSettings(&settings, true);
    EXPECT_EQ(reports, 0);
    EXPECT_FALSE(page.BrighteningLevelBox()->isEnabled()) << "automatic values are not edited by hand";

    CBatchLCE automatic;
    automatic.BrighteningCompression = 37;
    automatic.ColorBoost = 67;
    page.OnPreviewRender(automatic);
    EXPECT_EQ(page.BrighteningCompressionBox()->value(), 37);
    EXPECT_EQ(reports, 1);
    automatic.BrighteningCompression = 12;
    page.OnPreviewRender(automatic);
    EXPECT_EQ(page.BrighteningCompressionBox()->value(), 37) << "once per picture";
    page.OnPreviewSourceChanged();
    page.OnPreviewRender(automatic);
    EXPECT_EQ(page.BrighteningCompressionBox()->value(), 12);

    page.AutomaticBox()->click();
    EXPECT_TRUE(page.BrighteningLevelBox()->isEnabled());
    page.ColourBoostBox()->setValue(20);
    page.StoreSettings(&settings);
    EXPECT_EQ(settings.UseAutoSettings, 0);
    EXPECT_EQ(settings.ColorBoost, 20);
    EXPECT_EQ(settings.Activated, 1);
}

} // namespace
