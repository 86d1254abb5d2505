// The survey and magnifier panes' strips: the zoom slider and its label, the power slider's stops,
// and the options the magnifier's boxes keep.

#include "panes/CMagnifyBar.h"
#include "panes/CSurveyBar.h"

#include "imageio/Image.h"
#include "imageview/MagnifyWindow.h"
#include "imageview/SurveyWindow.h"
#include "options/COptions.h"
#include "options/ViewerOptions.h"
#include "platform/lang/LanguageBundle.h"
#include "tests/support/DecoderPlugIns.h"
#include "tests/support/TestApplication.h"
#include "tests/support/TestJpeg.h"
#include "tests/support/TestSupport.h"
#include "ui/ColorSchemes.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QCheckBox>
#include <QCursor>
#include <QLabel>
#include <QMainWindow>
#include <QSlider>
#include <QTest>

namespace orquil::test {
namespace {

void EnsurePaneStrings()
{
    if (!orquil::lang::IsBundleLoaded())
        orquil::lang::LoadBundle(ORQUIL_LANGUAGE_BUNDLE);
}

// One slider step is ten percent: 25 stands for 250% and a zoom of 2.5, so the range 1 to 200
// covers 10% to 2000%.
TEST(SurveyWindowControls, TheSliderShowsATenthOfThePercentAndSetsTheZoom)
{
    EnsureApplication();
    QWidget parent;
    parent.resize(300, 25);
    parent.show();
    CSurveyWindowControls controls(&parent);
    controls.show();
    std::vector<double> zooms;
    // Records what the strip sends out, so the test can tell a change made by the user from one
    // the view reported.
    controls.zoomSetter = [&](double zoom) { zooms.push_back(zoom); };
    EXPECT_EQ(controls.Slider()->minimum(), 1);
    EXPECT_EQ(controls.Slider()->maximum(), 200);
    controls.SetZoomPercent(250);
    EXPECT_EQ(controls.Slider()->value(), 25);
    EXPECT_EQ(controls.Label()->text(), QStringLiteral("250%"));
    EXPECT_TRUE(zooms.empty()) << "the view's own zoom is not sent back";
    // With the slider held down, one change of position raises both sliderMoved and valueChanged
    // in Qt. Exactly one zoom is expected, so the two must not each set it.
    controls.Slider()->setSliderDown(true);
    controls.Slider()->setSliderPosition(5);
    ASSERT_EQ(zooms.size(), 1u);
    EXPECT_DOUBLE_EQ(zooms[0], 0.5);
    EXPECT_EQ(controls.Label()->text(), QStringLiteral("50%"));
    controls.Slider()->setSliderDown(false);
    // A click on the track and the arrow keys move the zoom too, not only a drag.
    zooms.clear();
    // The page step is fixed at 10 so the result is known: from 5 the slider goes to 15, a zoom of
    // 1.5, and the right arrow adds one step to reach 1.6.
    controls.Slider()->setPageStep(10);
    controls.Slider()->triggerAction(QAbstractSlider::SliderPageStepAdd);
    ASSERT_EQ(zooms.size(), 1u);
    EXPECT_DOUBLE_EQ(zooms[0], 1.5);
    EXPECT_EQ(controls.Label()->text(), QStringLiteral("150%"));
    QTest::keyClick(controls.Slider(), Qt::Key_Right);
    ASSERT_EQ(zooms.size(), 2u);
    EXPECT_DOUBLE_EQ(zooms[1], 1.6);
    controls.resize(300, 25);
    // The label keeps 40 pixels at the right and the slider takes the rest, 300 - 40 = 260.
    EXPECT_EQ(controls.Slider()->geometry(), QRect(0, 0, 260, 25));
    EXPECT_EQ(controls.Label()->geometry(), QRect(260, 0, 40, 25));
}

TEST(SurveyBar, ALeftButtonReleaseInThePaneGivesTheKeysBackToTheViewer)
{
    EnsureApplication();
    QMainWindow frame;
    auto* bar = new CSurveyBar(QStringLiteral("Navigator"), &frame);
    bar->Create(&frame);
    frame.resize(600, 500);
    frame.show();
    bar->show();
    // The contents have to exist before the table below takes pointers to the slider and the
    // survey window.
    bar->EnsureContents();
    frame.activateWindow();
    // Qt reports a focus widget only while one of its windows is active, so without this wait the
    // focus checks would fail for the wrong reason.
    ASSERT_TRUE(QTest::qWaitForWindowActive(&frame));
    struct Case {
        const char* name;
        QWidget* widget;
    };
    const Case cases[] = {
        {"slider", bar->GetControls()->Slider()},
        {"survey window", bar->GetSurveyWindow()},
        {"pane", bar->GetClient()},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Each round starts with the focus on the slider again. The previous click moved it to the
        // frame, and without this step the next case would pass even if its click did nothing.
        bar->GetControls()->Slider()->setFocus();
        ASSERT_TRUE(
            QTest::qWaitFor([&] { return QApplication::focusWidget() == bar->GetControls()->Slider(); }, 10000));
        QTest::mouseClick(c.widget, Qt::LeftButton, {}, QPoint(5, 5));
        EXPECT_TRUE(QTest::qWaitFor([&] { return QApplication::focusWidget() == &frame; }, 10000));
    }
}

// The options are attached before Create so that the strip can start from the stored values, and
// EnsureContents makes sure the strip and the magnifier exist before a test asks for them.
class MagnifyBarTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        EnsureApplication();
        EnsurePaneStrings();
        m_options = std::make_unique<COptions>(u"Software\\ZEL Systems\\MagnifyBarTest");
        m_frame = std::make_unique<QMainWindow>();
        m_bar = new CMagnifyBar(QStringLiteral("Magnifying Glass"), m_frame.get());
        m_bar->AttachOptions(m_options->GetViewerOptions());
        m_bar->Create(m_frame.get());
        m_frame->resize(600, 500);
        m_frame->show();
        m_bar->EnsureContents();
    }
    template <class Use> void Options(Use&& use)
    {
        auto guard = m_options->GetViewerOptions().GetGuard();
        if (CViewerOptions* viewer = guard.Lock())
            use(*viewer);
    }
    // There is no TearDown, so the order of these members matters: they are destroyed in reverse,
    // the frame with its pane first and the options after it.
    std::unique_ptr<COptions> m_options;
    std::unique_ptr<QMainWindow> m_frame;
    CMagnifyBar* m_bar = nullptr;
};

TEST_F(MagnifyBarTest, TheStoredDefaultShowsAsTheLowestPowerAndTheSliderStopsAtItsEnds)
{
    CMagnifySettingsWnd* settings = m_bar->GetSettings();
    ASSERT_NE(settings, nullptr);
    // The slider counts tenths of the power, so its lowest stop, 10, is 1.0x and its highest, 200,
    // is 20.0x.
    EXPECT_EQ(settings->Slider()->value(), 10) << "the stored 4 is held inside 10..200";
    EXPECT_DOUBLE_EQ(m_bar->GetMagnifier()->GetPower(), 1.0);
    EXPECT_EQ(settings->PowerLabel()->text(), QStringLiteral("1.0x"));
    m_bar->ZoomOut();
    EXPECT_EQ(settings->Slider()->value(), 10);
    m_bar->ZoomIn();
    EXPECT_EQ(settings->Slider()->value(), 11);
    EXPECT_DOUBLE_EQ(m_bar->GetMagnifier()->GetPower(), 1.1);
    DWORD stored = 0;
    // The option keeps the slider's tenths, so a power of 1.1 is stored as 11.
    Options([&](CViewerOptions& viewer) { stored = viewer.MagnifyingGlassPower; });
    EXPECT_EQ(stored, 11u);
    settings->Slider()->setValue(200);
    m_bar->ZoomIn();
    EXPECT_EQ(settings->Slider()->value(), 200);
}

TEST_F(MagnifyBarTest, TheFixedBoxTurnsTheRelativePowerOffAndIsKept)
{
    CMagnifySettingsWnd* settings = m_bar->GetSettings();
    ASSERT_NE(settings, nullptr);
    EXPECT_TRUE(settings->FixedBox()->isChecked());
    EXPECT_FALSE(m_bar->GetMagnifier()->IsRelative()) << "fixed: the power ignores the view's zoom";
    // The box and the magnifier's relative flag are opposites: clearing the box turns relative
    // power on and stores 0. Docking and shape do not depend on it, as the last two checks show.
    settings->FixedBox()->click();
    EXPECT_TRUE(m_bar->GetMagnifier()->IsRelative());
    DWORD fixed = 1;
    Options([&](CViewerOptions& viewer) { fixed = viewer.MagnifyingGlassFixed; });
    EXPECT_EQ(fixed, 0u);
    EXPECT_TRUE(m_bar->GetMagnifier()->IsDocked());
    EXPECT_FALSE(m_bar->GetMagnifier()->IsRound());
}

TEST_F(MagnifyBarTest, TheStripsTextsTakeTheSchemesPaneTextColour)
{
    EnsureSchemeTables();
    // The scheme is shared by the whole process, so it is remembered here and put back at the end.
    // The checks between are EXPECT, which carry on after a failure, so the restoring line is
    // reached.
    const int scheme = GetColorScheme();
    // Dark: white text on dark grey, which the default black text cannot be read on.
    SetColorScheme(SchemeDark);
    // Made after the scheme is switched, so its controls take their colours from the dark scheme.
    CMagnifySettingsWnd settings(nullptr);
    settings.show();
    const COLORREF text = GetSchemeColor(199);
    // A COLORREF holds red in its low byte, unlike Qt's packed colours, so the channels are taken
    // out one by one.
    const QColor expected(GetRValue(text), GetGValue(text), GetBValue(text));
    EXPECT_NE(expected,
              QColor(GetRValue(GetSchemeColor(198)), GetGValue(GetSchemeColor(198)), GetBValue(GetSchemeColor(198))));
    EXPECT_EQ(settings.PowerLabel()->palette().color(QPalette::WindowText), expected);
    EXPECT_EQ(settings.SmoothingBox()->palette().color(QPalette::WindowText), expected);
    // This box is checked under another palette role than the other two, so setting WindowText
    // alone would not be enough.
    EXPECT_EQ(settings.FixedBox()->palette().color(QPalette::ButtonText), expected);
    SetColorScheme(scheme);
}

TEST_F(MagnifyBarTest, TheMagnifierFillsThePaneAboveItsStrip)
{
    QWidget* client = m_bar->GetClient();
    ASSERT_NE(client, nullptr);
    client->resize(320, 400);
    EXPECT_EQ(m_bar->GetMagnifier()->geometry(), QRect(0, 0, 320, 400 - kMagnifySettingsHeight));
    EXPECT_EQ(m_bar->GetSettings()->geometry(), QRect(0, 400 - kMagnifySettingsHeight, 320, kMagnifySettingsHeight));
    // The slider leaves 125 pixels to its right, so a strip 320 wide gives it 195.
    EXPECT_EQ(m_bar->GetSettings()->Slider()->geometry(), QRect(0, 20, 320 - 125, 30));
}

#ifdef ZELSTD_PLUGIN_PATH
TEST_F(MagnifyBarTest, AZoomWithoutAMouseMoveReachesThePanesMagnifier)
{
    // Declared first and so destroyed last, which keeps the decoder plug-ins in place until the
    // view and its image are gone.
    DecoderPlugIns plugIns;
    ScopedTempDir folder;
    const auto jpeg = folder.path() / "wide.jpg";
    ASSERT_TRUE(WriteTestJpeg(jpeg, 400, 200));
    QWidget owner;
    owner.resize(200, 100);
    auto* view = new ImageView(nullptr, &owner);
    view->resize(200, 100);
    // The flag hands the image to the view, so the test does not delete it.
    view->SetImage(new Image(jpeg.u16string().c_str(), 0), kSetImageTakeOwnership, 0);
    ASSERT_TRUE(view->PrepareDecode(false, true));
    // Decoding goes on in steps until the image says it is done. The assertion inside ends the
    // test when a step fails, where a plain loop could run forever.
    while (view->GetImage()->IsDecoding())
        ASSERT_TRUE(view->DecodeRows(1000, true));
    view->SetFitBox(0, 0);
    owner.show();
    m_bar->SetView(view);
    m_bar->show();
    QTest::mouseMove(view, QPoint(40, 30));
    view->SetZoom(1.0, true);
    // The real cursor is put where the sent mouse move says it is, so code that asks for the
    // cursor and code that reads the event agree on (40, 30).
    QCursor::setPos(view->mapToGlobal(QPoint(40, 30)));
    QTest::mouseMove(view, QPoint(40, 30));
    const POINT before = m_bar->GetMagnifier()->GetCentre();
    const POINT scroll = view->GetScrollPosition();
    // At zoom 1 a view pixel is an image pixel, so the centre is the mouse position plus the
    // scroll offset.
    EXPECT_EQ(before.x, 40 + scroll.x);
    EXPECT_EQ(before.y, 30 + scroll.y);

    // The "zoom in" key: no mouse move follows.
    view->SetZoom(2.0, false);
    // Read again because the zoom may have moved the scroll position. The point under the mouse is
    // now (40 + scroll) / 2, so a scroll of 100 would give 70.
    const POINT zoomed = view->GetScrollPosition();
    const POINT expected{static_cast<LONG>(40 / 2.0 + zoomed.x / 2.0), static_cast<LONG>(30 / 2.0 + zoomed.y / 2.0)};
    // The view repaints after its zoom; the magnifier hears of it then.
    ASSERT_TRUE(QTest::qWaitFor(
        [&] {
            const POINT centre = m_bar->GetMagnifier()->GetCentre();
            return centre.x == expected.x && centre.y == expected.y;
        },
        10000));
    // The magnifier lets go of the view before the view is released, so the pane is not left with
    // a view that no longer exists.
    m_bar->SetView(nullptr);
    view->Release();
}
#endif

} // namespace
} // namespace orquil::test
