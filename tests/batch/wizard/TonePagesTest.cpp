// The exposure and local contrast pages: which tab runs, the shared warning boxes, strengths and
// gammas, levels points that would meet, picks, and the automatic local contrast values.

#include "batch/wizard/BatchTonePages.h"
#include "edit/CBatchViewTabManager.h"
#include "edit/CEditDIBView.h"
#include "tests/batch/wizard/BatchWizardTestSupport.h"
#include "tests/support/WindowShot.h"
#include "imaging/HistogramSet.h"
#include "ui/sliders/CExposureLevelsToleranceDlg.h"
#include "ui/sliders/CGradientWindow.h"
#include "ui/sliders/CHistogramMarker.h"
#include "ui/sliders/CurveControl.h"
#include "ui/sliders/HistogramDisplay.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDoubleSpinBox>
#include <QImage>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QMouseEvent>
#include <QPushButton>
#include <QSpinBox>
#include <QTabWidget>
#include <QTest>
#include <QFocusEvent>
#include <QTimer>

#include <chrono>
#include <iterator>
#include <vector>
#include <cstdint>
#include <optional>
#include <string>
#include <utility>

namespace {

namespace bw = batchwizard;

class TonePagesTest : public batchtest::BatchWizardTest {};

TEST_F(TonePagesTest, StrengthsAndGammasFollowTheirSliders)
{
    EXPECT_NEAR(CBatchExposure::StrengthFactor(0), 0.5, 1e-9);
    EXPECT_NEAR(CBatchExposure::StrengthFactor(-25), 0.25, 1e-9);
    EXPECT_NEAR(CBatchExposure::StrengthFactor(25), 2.2360679, 1e-6);
    EXPECT_NEAR(CBatchExposure::StrengthFactor(50), 10.0, 1e-9);
    EXPECT_NEAR(CBatchExposure::StrengthFactor(-50), 0.0, 1e-9);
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

// The brightness tab reads its exposure in EV (kept in hundredths) and its gamma position as a
// gamma, after a load, an edit and a reset.
TEST_F(TonePagesTest, TheBrightnessTabReadsTheExposureInEvAndTheGamma)
{
    CDialogBatchProcessExposure page;
    CBatchExposure settings;
    settings.Exposure = 150;
    settings.Gamma = 25;
    page.LoadSettings(&settings, true);
    EXPECT_EQ(page.ExposureValueLabel()->text(), QStringLiteral("+1.50 eV"));
    EXPECT_EQ(page.GammaValueLabel()->text(), QStringLiteral("0.32"));
    page.ExposureBox()->setValue(-75);
    EXPECT_EQ(page.ExposureValueLabel()->text(), QStringLiteral("-0.75 eV"));
    page.ExposureBox()->setValue(0);
    EXPECT_EQ(page.ExposureValueLabel()->text(), QStringLiteral("+0.00 eV"));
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
    page.ResetLevels();
    EXPECT_EQ(page.Black(0), 0);

    // Typed numbers out of reach are not taken; leaving the box brings them to the nearest
    // allowed, which is then taken.
    struct Typed {
        int black; // the black point before
        QAbstractSpinBox* box;
        const char* text;
        const char* whileTyped; // black, white and gamma taken while the box has the focus
        const char* left;       // the box's text once left
        const char* afterwards;
    };
    auto levels = [&page] {
        return std::to_string(page.Black(0)) + " " + std::to_string(page.White(0)) + " " +
               QString::asprintf("%.2f", page.Gamma(0)).toStdString();
    };
    const Typed cases[] = {
        {253, page.WhiteBox(), "254", "253 255 1.00", "255", "253 255 1.00"},
        {100, page.WhiteBox(), "50", "100 255 1.00", "102", "100 102 1.00"},
        {0, page.BlackBox(), "254", "25 255 1.00", "253", "253 255 1.00"}, // 25 was taken on the way
        {0, page.GammaBox(), "0.05", "0 255 1.00", "0.10", "0 255 0.10"},
        {0, page.GammaBox(), "2.5", "0 255 2.50", "2.50", "0 255 2.50"},
    };
    for (const Typed& c : cases) {
        SCOPED_TRACE(c.text);
        page.ResetLevels();
        page.BlackBox()->setValue(c.black);
        QLineEdit* edit = c.box->findChild<QLineEdit*>();
        ASSERT_NE(edit, nullptr);
        edit->selectAll();
        QTest::keyClicks(c.box, QString::fromLatin1(c.text));
        EXPECT_EQ(levels(), c.whileTyped);
        QFocusEvent leave(QEvent::FocusOut, Qt::TabFocusReason);
        QApplication::sendEvent(c.box, &leave);
        EXPECT_EQ(c.box->text().trimmed().toStdString(), c.left);
        EXPECT_EQ(levels(), c.afterwards);
    }
    page.ResetLevels();

    // A black pick sets the luminance point from the weights and each colour from its own; the
    // colour taken is shown beside the pick buttons.
    EXPECT_EQ(page.PickedColour(), page.palette().color(QPalette::Button));
    page.PickBlack(40, 80, 120);
    EXPECT_EQ(page.PickedColour(), QColor(40, 80, 120));
    page.PickedColourIndicator()->resize(150, 18);
    EXPECT_EQ(page.PickedColourIndicator()->grab().toImage().pixelColor(10, 8), QColor(40, 80, 120));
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

TEST_F(TonePagesTest, APickButtonWaitsForASecondClickBeforeItTakesPicks)
{
    CDialogBatchProcessExposure page;
    CBatchExposure settings;
    settings.CurrentTab = CBatchExposure::TAB_LEVEL;
    page.LoadSettings(&settings, true);
    std::vector<int> modes;
    page.onToolMode = [&modes](int mode) { modes.push_back(mode); };
    int reports = 0;
    page.onParametersChanged = [&reports] { ++reports; };
    auto pressed = [&page] {
        std::string shown;
        for (int button = 1; button <= 3; ++button)
            shown += page.PickButton(button)->isChecked() ? 'X' : '-';
        return shown;
    };
    EXPECT_EQ(page.PickMode(), 0);
    page.OnColorPicked(10, 10, 10);
    EXPECT_EQ(page.Black(0), 0) << "no pick chosen: a click changes nothing";

    // Each click on a button: what waits, what takes picks, what shows pressed, the tool's mode.
    struct Step {
        int button, pending, active;
        const char* pressed;
        int toolMode;
    };
    const Step steps[] = {
        {1, 1, 0, "X--", 2}, // pressed, waiting
        {3, 3, 0, "--X", 4}, // another button takes over, still waiting
        {3, 3, 3, "--X", 4}, // the second click on it: picks count
        {2, 2, 0, "-X-", 3}, // a new button waits, and the one that took picks takes no more
        {2, 2, 2, "-X-", 3},
        {2, 0, 0, "---", 0}, // the third click puts it away
    };
    for (const Step& step : steps) {
        SCOPED_TRACE(step.button);
        page.PickButton(step.button)->click();
        EXPECT_EQ(page.PickerPending(), step.pending);
        EXPECT_EQ(page.PickerActive(), step.active);
        EXPECT_EQ(pressed(), step.pressed);
        EXPECT_EQ(page.ToolMode(), step.toolMode);
        ASSERT_FALSE(modes.empty());
        EXPECT_EQ(modes.back(), step.toolMode) << "the preview's tool is told";
    }
    EXPECT_EQ(reports, static_cast<int>(std::size(steps)));

    // A pick while the button only waits changes nothing; once it is active it takes effect.
    page.PickButton(1)->click();
    page.OnColorPicked(40, 80, 120);
    EXPECT_EQ(page.Black(0), 0);
    EXPECT_EQ(page.Black(1), 0);
    EXPECT_EQ(page.PickedColour(), page.palette().color(QPalette::Button)) << "nothing taken, nothing shown";
    page.PickButton(1)->click();
    page.OnColorPicked(40, 80, 120);
    EXPECT_EQ(page.Black(0), 72);
    EXPECT_EQ(page.Black(1), 40);
    EXPECT_EQ(page.PickedColour(), QColor(40, 80, 120));

    page.ResetLevels();
    page.PickButton(3)->click();
    page.PickButton(3)->click();
    page.OnColorPicked(1, 1, 1);
    EXPECT_EQ(page.White(1), 2) << "a white point stays two levels above the black one";
    page.PickButton(2)->click();
    page.PickButton(2)->click();
    page.ResetLevels();
    page.OnColorPicked(128, 128, 128);
    EXPECT_NEAR(page.Gamma(0), 1.0091, 1e-4);
    page.Tabs()->setCurrentIndex(0);
    EXPECT_EQ(page.PickMode(), 0) << "picks belong to the levels tab";
    EXPECT_EQ(modes.back(), 0) << "the tool is off on another tab";
    page.Tabs()->setCurrentIndex(1);
    EXPECT_EQ(modes.back(), 3);
}

TEST_F(TonePagesTest, ThePickButtonsShowTheirPicturesAndTips)
{
    CDialogBatchProcessExposure page;
    const char* tips[] = {"Pick the black point in the picture", "Pick a neutral grey in the picture",
                          "Pick the white point in the picture"};
    QImage pictures[3];
    for (int button = 1; button <= 3; ++button) {
        SCOPED_TRACE(button);
        QPushButton* pick = page.PickButton(button);
        EXPECT_EQ(pick->toolTip().toStdString(), tips[button - 1]);
        ASSERT_FALSE(pick->icon().isNull());
        EXPECT_EQ(pick->iconSize(), QSize(32, 32));
        EXPECT_TRUE(pick->text().isEmpty());
        pictures[button - 1] = pick->icon().pixmap(32, 32).toImage();
    }
    // The three differ in what the dropper holds.
    EXPECT_NE(pictures[0], pictures[1]);
    EXPECT_NE(pictures[1], pictures[2]);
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
    CBatchViewTabManager* strip = main.ViewStrip();
    for (int number = 0; number < 2; ++number)
        EXPECT_EQ(strip->GetView(number)->cursor().shape(), Qt::CrossCursor) << "the views take picks";
    page->PickButton(2)->click();
    // The pick on the input's tab, at the picture's middle pixel.
    strip->SelectViewTab(BatchViewTabIndices::first, false);
    CEditDIBView* view = strip->GetCurrentView();
    ASSERT_EQ(view, strip->GetView(0));
    const QPoint middle = main.Preview().InputView().rect().center();
    batchtest::SendViewMouse(*view, QEvent::MouseButtonPress, POINT{middle.x(), middle.y()}, Qt::LeftButton);
    EXPECT_NE(page->Gamma(1), 1.0) << "the grey pick changed the red gamma";
    EXPECT_EQ(sheet.Context().Profile().Exposure.Activated, 1);
    EXPECT_EQ(page->PickedColour(), main.Preview().InputView().pixelColor(main.Preview().InputView().rect().center()));
    orquil::test::ShotWindow(sheet, "wizard-exposure-levels", "ORQUIL_BATCH_SHOTS");
}

/// 256 columns of four pixels, each column one grey level: every level holds 4 of 1024 pixels.
QImage GreyRamp()
{
    QImage picture(256, 4, QImage::Format_RGB888);
    for (int y = 0; y < 4; ++y)
        for (int x = 0; x < 256; ++x)
            picture.setPixelColor(x, y, QColor(x, x, x));
    return picture;
}

/// A ramp whose red runs 20 to 200, green 30 to 210 and blue 40 to 220.
QImage ColourRamp()
{
    QImage picture(256, 4, QImage::Format_RGB888);
    for (int y = 0; y < 4; ++y)
        for (int x = 0; x < 256; ++x) {
            const int step = x * 180 / 255;
            picture.setPixelColor(x, y, QColor(20 + step, 30 + step, 40 + step));
        }
    return picture;
}

/// A handle of the marker strip dragged with the mouse to a level.
void DragHandle(CHistogramMarker& marker, int from, int to)
{
    auto pixelOf = [&marker](int level) {
        for (int x = 0; x < marker.width(); ++x)
            if (marker.PixelToValue(x) == level)
                return x;
        return -1;
    };
    const int y = marker.height() / 2;
    ASSERT_GE(pixelOf(from), 0);
    ASSERT_GE(pixelOf(to), 0);
    marker.WindowProc(WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(pixelOf(from), y));
    marker.WindowProc(WM_MOUSEMOVE, MK_LBUTTON, MAKELPARAM(pixelOf(to), y));
    marker.WindowProc(WM_LBUTTONUP, 0, MAKELPARAM(pixelOf(to), y));
}

TEST_F(TonePagesTest, TheLevelsHistogramShowsTheSharesClippedAndTypedSharesMoveThePoints)
{
    CDialogBatchProcessExposure page;
    CBatchExposure settings;
    page.LoadSettings(&settings, true);
    int reports = 0;
    page.onParametersChanged = [&reports] { ++reports; };

    // Without a preview nothing is counted: the shares read 0 and a typed share moves nothing.
    EXPECT_EQ(page.BelowBox()->value(), 0.0);
    page.BelowBox()->setValue(5);
    EXPECT_EQ(page.Black(0), 0);
    EXPECT_EQ(reports, 0);

    page.OnPreviewImage(GreyRamp());
    EXPECT_TRUE(page.LevelsHistogram()->GetHistogramSet()->HasData());
    EXPECT_EQ(page.BelowBox()->value(), 0.0) << "nothing lies below black 0";
    page.BlackBox()->setValue(10);
    EXPECT_NEAR(page.BelowBox()->value(), 3.91, 1e-9) << "levels 0 to 9: 40 of 1024 pixels";
    page.WhiteBox()->setValue(250);
    EXPECT_NEAR(page.AboveBox()->value(), 1.95, 1e-9) << "levels 251 to 255";
    EXPECT_EQ(page.LevelsMarker()->GetLow(), 10);
    EXPECT_EQ(page.LevelsMarker()->GetHigh(), 250);

    // A share typed: the point moves to the first level that clips more than that many pixels.
    reports = 0;
    page.BelowBox()->setValue(1.0);
    EXPECT_EQ(page.Black(0), 2) << "levels 0 to 2 hold 12 pixels, more than the 10 of 1 percent";
    EXPECT_EQ(page.BlackBox()->value(), 2);
    EXPECT_EQ(page.LevelsMarker()->GetLow(), 2);
    page.AboveBox()->setValue(1.0);
    EXPECT_EQ(page.White(0), 253);
    EXPECT_EQ(reports, 2);
    // More than what lies below the highest black point the white one allows is refused.
    page.BelowBox()->setValue(99.5);
    EXPECT_EQ(page.Black(0), 2);
    EXPECT_EQ(reports, 2);

    // The arrows step by a hundredth and keep the two shares under the whole.
    page.BelowBox()->setValue(60.0);
    page.AboveBox()->setValue(40.0);
    page.BelowBox()->stepBy(1);
    EXPECT_NEAR(page.BelowBox()->value(), 60.0, 1e-9) << "60.01 and 40 would clip everything";
    page.BelowBox()->stepBy(-1);
    EXPECT_NEAR(page.BelowBox()->value(), 59.99, 1e-9);

    // Each channel its own shares: red of a ramp is the ramp, the points are the red ones.
    page.ResetLevels();
    page.ChannelBox()->setCurrentIndex(1);
    page.BlackBox()->setValue(128);
    EXPECT_NEAR(page.BelowBox()->value(), 50.0, 1e-9);
    page.ChannelBox()->setCurrentIndex(0);
    EXPECT_EQ(page.BelowBox()->value(), 0.0) << "the luminance points are still 0 and 255";

    // An undecodable picture leaves nothing counted.
    page.OnPreviewImage(QImage());
    EXPECT_FALSE(page.LevelsHistogram()->GetHistogramSet()->HasData());
    EXPECT_EQ(page.BelowBox()->value(), 0.0);
}

TEST_F(TonePagesTest, DraggingTheMarkerHandlesSetsThePointsAndTheGamma)
{
    CDialogBatchProcessExposure page;
    CBatchExposure settings;
    page.LoadSettings(&settings, true);
    page.OnPreviewImage(GreyRamp());
    int reports = 0;
    page.onParametersChanged = [&reports] { ++reports; };
    CHistogramMarker& marker = *page.LevelsMarker();

    // The grey handle at 127 between 0 and 255: 10^(1 - 2 x 126 / 253), shown and kept as 1.01.
    DragHandle(marker, marker.GetMid(), 127);
    EXPECT_EQ(marker.GetMid(), 127);
    EXPECT_NEAR(marker.GetGamma(), 1.0091, 1e-4);
    EXPECT_DOUBLE_EQ(page.Gamma(0), 1.01);
    EXPECT_DOUBLE_EQ(page.GammaBox()->value(), 1.01);
    EXPECT_GT(reports, 0);

    DragHandle(marker, 0, 20);
    EXPECT_EQ(page.Black(0), 20);
    EXPECT_EQ(page.BlackBox()->value(), 20);
    EXPECT_NEAR(page.BelowBox()->value(), 7.81, 1e-9) << "the share follows the handle";
    DragHandle(marker, 255, 200);
    EXPECT_EQ(page.White(0), 200);
    EXPECT_EQ(page.WhiteBox()->value(), 200);

    page.StoreSettings(&settings);
    EXPECT_EQ(settings.Levels[0].black, 20);
    EXPECT_EQ(settings.Levels[0].white, 200);
    EXPECT_EQ(settings.Activated, 1) << "a drag switches the operation on";

    // A gamma typed puts the grey handle where it stands for that gamma.
    page.GammaBox()->setValue(1.0);
    EXPECT_EQ(marker.GetMid(), 20 + 1 + (200 - 20 - 2) / 2);
}

TEST_F(TonePagesTest, TheAutomaticMenuWritesThePointsItFinds)
{
    CDialogBatchProcessExposure page;
    CBatchExposure settings;
    page.LoadSettings(&settings, true);
    const QList<QAction*> commands = page.AutomaticMenu()->actions();
    ASSERT_EQ(commands.size(), 4);
    // Without a preview the automatic points leave the values alone.
    for (int i = 0; i < 3; ++i)
        commands[i]->trigger();
    for (int channel = 0; channel < 4; ++channel)
        EXPECT_EQ(page.Black(channel) + page.White(channel), 255) << channel;

    page.OnPreviewImage(ColourRamp());
    const struct {
        int command;
        int shownItem;
        int black[3], white[3];
    } cases[] = {
        {0, 1, {20, 30, 40}, {200, 210, 220}}, // colour: the darkest and brightest colours
        {1, 1, {20, 30, 40}, {200, 210, 220}}, // contrast: each channel's own clip points
        // (both clip half a percent: a level or two inside the ramp's ends)
    };
    for (const auto& c : cases) {
        page.ResetLevels();
        page.GammaBox()->setValue(2.0);
        page.ChannelBox()->setCurrentIndex(1);
        page.GammaBox()->setValue(2.0);
        commands[c.command]->trigger();
        EXPECT_EQ(page.ChannelBox()->currentIndex(), c.shownItem) << c.command;
        page.StoreSettings(&settings);
        for (int i = 0; i < 3; ++i) {
            EXPECT_NEAR(settings.Levels[static_cast<std::size_t>(i + 1)].black, c.black[i], 3) << c.command << " " << i;
            EXPECT_NEAR(settings.Levels[static_cast<std::size_t>(i + 1)].white, c.white[i], 3) << c.command << " " << i;
        }
        EXPECT_EQ(settings.Levels[0].black, 0) << "the luminance points stay";
        EXPECT_EQ(settings.Levels[1].gamma, c.command == 1 ? 1.0 : 2.0) << "only the contrast resets the gammas";
        EXPECT_EQ(settings.LevelChannelCode, 4) << "red shown and stored";
        EXPECT_EQ(page.BlackBox()->value(), settings.Levels[1].black) << "the red points shown";
    }

    // Levels: the luminance points, gamma 1, the luminance shown.
    page.ResetLevels();
    page.ChannelBox()->setCurrentIndex(2);
    commands[2]->trigger();
    EXPECT_EQ(page.ChannelBox()->currentIndex(), 0);
    EXPECT_GE(page.Black(0), 20);
    EXPECT_LE(page.Black(0), 40);
    EXPECT_GE(page.White(0), 200);
    EXPECT_LE(page.White(0), 220);
    EXPECT_EQ(page.Gamma(0), 1.0);
    page.StoreSettings(&settings);
    EXPECT_EQ(settings.LevelChannelCode, 3);
    EXPECT_EQ(settings.Levels[0].black, page.Black(0));
}

TEST_F(TonePagesTest, TheToleranceIsTypedIntoBothSharesAndMovesTheShownPoints)
{
    CDialogBatchProcessExposure page;
    CBatchExposure settings;
    page.LoadSettings(&settings, true);
    page.OnPreviewImage(GreyRamp());
    EXPECT_EQ(page.Tolerance(), 0.5);
    std::optional<double> answer;
    std::pair<double, double> shown{};
    page.askTolerance = [&](double value, double most) {
        shown = {value, most};
        return answer;
    };
    page.AutomaticMenu()->actions()[3]->trigger();
    EXPECT_EQ(shown, std::make_pair(0.5, 10.0));
    EXPECT_EQ(page.Tolerance(), 0.5) << "cancelled";
    EXPECT_EQ(page.Black(0), 0);

    int reports = 0;
    page.onParametersChanged = [&reports] { ++reports; };
    answer = 1.0;
    page.AutomaticMenu()->actions()[3]->trigger();
    EXPECT_EQ(page.Tolerance(), 1.0);
    EXPECT_NEAR(page.BelowBox()->value(), 1.0, 1e-9);
    EXPECT_NEAR(page.AboveBox()->value(), 1.0, 1e-9);
    EXPECT_EQ(page.Black(0), 2);
    EXPECT_EQ(page.White(0), 253);
    EXPECT_GT(reports, 0);
    page.StoreSettings(&settings);
    EXPECT_EQ(settings.Levels[0].black, 2);
    EXPECT_EQ(settings.Levels[0].white, 253);

    // Without the hook the tolerance dialog asks, showing 0.50 whatever was taken before.
    page.askTolerance = nullptr;
    std::string offered;
    QTimer::singleShot(0, &page, [&offered] {
        auto* dialog = dynamic_cast<CExposureLevelsToleranceDlg*>(QApplication::activeModalWidget());
        if (dialog == nullptr)
            return;
        offered = dialog->ValueBox()->text().toStdString() + " of " + std::to_string(dialog->Maximum());
        dialog->ValueBox()->setValue(2.0);
        dialog->accept();
    });
    page.AutomaticMenu()->actions()[3]->trigger();
    EXPECT_EQ(offered, "0.50 of 10");
    EXPECT_EQ(page.Tolerance(), 2.0);
    page.askTolerance = [&](double, double) { return answer; };

    // The tolerance is what the automatic points clip.
    answer = 25.0;
    page.AutomaticMenu()->actions()[3]->trigger();
    EXPECT_EQ(page.Tolerance(), 10.0) << "kept within its maximum";
    page.ResetLevels();
    page.OnPreviewImage(GreyRamp());
    page.AutomaticMenu()->actions()[2]->trigger();
    EXPECT_GT(page.Black(0), 20) << "10 percent clipped at the dark end";
    EXPECT_LT(page.White(0), 235);

    // A picture with most of its pixels in the middle tones, to look at.
    QImage tones(256, 64, QImage::Format_RGB888);
    for (int y = 0; y < tones.height(); ++y)
        for (int x = 0; x < tones.width(); ++x) {
            const int level = 128 + (x - 128) * y / tones.height();
            tones.setPixelColor(x, y, QColor(level, std::min(255, level + 20), std::max(0, level - 30)));
        }
    page.OnPreviewImage(tones);
    page.Tabs()->setCurrentIndex(1);
    orquil::test::ShotWindow(page, "exposure-levels-tab", "ORQUIL_BATCH_SHOTS");
}

TEST_F(TonePagesTest, TheCurveStripsTakeTheColourOfTheChannelShown)
{
    CDialogBatchProcessExposure page;
    CBatchExposure settings;
    page.LoadSettings(&settings, true);
    auto* channels = page.Tabs()->widget(3)->findChild<QComboBox*>();
    ASSERT_NE(channels, nullptr);
    // Items master, red, green, blue; strip codes 3 white, 0 red, 2 green, 1 blue.
    const int codes[] = {3, 0, 2, 1};
    for (int item : {1, 2, 3, 0}) {
        channels->setCurrentIndex(item);
        for (int strip = 0; strip < 2; ++strip)
            EXPECT_EQ(page.CurveGradient(strip)->GetChannel(), codes[item]) << item << " " << strip;
    }
    EXPECT_EQ(page.CurveGradient(0)->width(), page.Curve()->width()) << "the input strip runs along the editor";
    EXPECT_EQ(page.CurveGradient(1)->height(), page.Curve()->height()) << "the output strip runs up its side";

    channels->setCurrentIndex(1);
    const QImage output = page.CurveGradient(1)->Render();
    EXPECT_EQ(output.pixelColor(output.width() / 2, 0), QColor(255, 0, 0)) << "the channel's colour at the top";
    EXPECT_LT(output.pixelColor(output.width() / 2, output.height() - 1).red(), 8) << "black at the bottom";
    const QImage input = page.CurveGradient(0)->Render();
    EXPECT_LT(input.pixelColor(0, input.height() / 2).red(), 8) << "black at the left";
    EXPECT_GT(input.pixelColor(input.width() - 1, input.height() / 2).red(), 247);

    // The caption beside the output strip is turned to read downwards and painted along it.
    auto* caption = dynamic_cast<CAxisCaption*>(page.CurveCaption());
    ASSERT_NE(caption, nullptr);
    EXPECT_EQ(caption->GetReading(), CAxisCaption::Reading::Downwards);
    EXPECT_FALSE(caption->Text().isEmpty());
    const QImage text = caption->Render();
    int top = text.height(), bottom = -1, left = text.width(), right = -1;
    for (int y = 0; y < text.height(); ++y)
        for (int x = 0; x < text.width(); ++x)
            if (qAlpha(text.pixel(x, y)) != 0) {
                top = std::min(top, y);
                bottom = std::max(bottom, y);
                left = std::min(left, x);
                right = std::max(right, x);
            }
    ASSERT_GE(bottom, 0) << "the caption paints";
    EXPECT_GT(bottom - top, right - left) << "the text runs down the strip";
    EXPECT_NEAR((top + bottom) / 2.0, text.height() / 2.0, text.height() / 8.0) << "centred along it";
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
