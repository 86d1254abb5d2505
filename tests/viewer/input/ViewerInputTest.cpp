// The frame's keys and mouse before its windows, its timers fired by hand and its window and
// private messages: stepping and panning with the arrows, the session's arrows, E held, O held
// over the filmstrip, text boxes keeping their keys, no accelerator in a modal dialog or with the
// button held, the wheel and the middle button; the slideshow over pages, the exposure summary,
// the watched folder's lists and the frame's least size.

#include "ViewerInputFixture.h"
#include "tests/viewer/MultiPageTiff.h"

#include "browser/ScreenMessage.h"
#include "core/LocaleFormat.h"
#include "imageio/COriginalsController.h"
#include "imaging/CCrop.h"
#include "imaging/CDIB.h"
#include "options/BrowserOptions.h"
#include "platform/lang/LanguageBundle.h"
#include "platform/window/WindowFunctions.h"
#include "ui/bars/COrquilStatusBar.h"
#include "viewer/CViewModeToolbar.h"
#include "viewer/filmstrip/CRawProcessFileList.h"
#include "viewer/filmstrip/CViewerThumbnailListWrapper.h"
#include "imageview/FolderSyncWatcher.h"
#include "viewer/input/ViewerInputRouter.h"
#include "viewer/input/ViewerTimers.h"
#include "tests/support/TestClock.h"

#include <QKeyEvent>
#include <QLineEdit>
#include <QTest>
#include <QThread>
#include <QToolButton>
#include <QWheelEvent>

#include <tiffio.h>

#include <fstream>
#include <map>

namespace orquil::test {
namespace {

// Adds the helpers that send keys to the picture's window and bring up a picture larger than the
// view, which is what turns the arrows from stepping to panning.
class ViewerInputTest : public ViewerInputFixture {
protected:
    QWidget* FrameKeyTarget() const
    {
        m_viewer->GetImageViewWnd()->setFocus();
        return m_viewer->GetImageViewWnd();
    }
    void Zoomed()
    {
        m_viewer->RunCommand(VIEWER_ZOOM_100);
        // A fatal assertion here leaves only this helper, and the calling test runs on. The
        // picture must exceed the view in at least one direction at 100 percent, as 1600 by 1200
        // does in a frame of 900 by 700.
        ASSERT_TRUE(View()->GetMaxScroll().x > 0 || View()->GetMaxScroll().y > 0);
    }
    void SendKey(QWidget* target, QEvent::Type type, int key, bool autoRepeat, const QString& text = {})
    {
        // The event is built by hand because autoRepeat has to be chosen: a held key arrives as
        // release and press pairs with that flag set, and only a release without it means the key
        // was let go.
        QKeyEvent event(type, key, Qt::NoModifier, text, autoRepeat);
        QApplication::sendEvent(target, &event);
    }
};

// Starts at the middle of three pictures so both directions have a neighbour: Right goes from p2
// to p3, Left back to p2, Up to p1 and Down to p2 again. Up and Down step like Left and Right as
// long as the picture fits.
TEST_F(ViewerInputTest, ArrowsStepOverAFittedPictureAndPanAZoomedOneWhileHeld)
{
    ASSERT_TRUE(Open(MakePictures(3, 1600, 1200), 1));
    struct Case {
        Qt::Key key;
        std::string expected;
    };
    for (const Case& c : {Case{Qt::Key_Right, "p3.jpg"}, Case{Qt::Key_Left, "p2.jpg"}, Case{Qt::Key_Up, "p1.jpg"},
                          Case{Qt::Key_Down, "p2.jpg"}}) {
        SCOPED_TRACE(c.expected);
        QTest::keyClick(FrameKeyTarget(), c.key);
        EXPECT_EQ(CurrentName(), c.expected);
    }
    Zoomed();
    const POINT start = View()->GetScrollPosition();
    QTest::keyPress(FrameKeyTarget(), Qt::Key_Right);
    EXPECT_EQ(CurrentName(), "p2.jpg") << "a zoomed picture pans";
    EXPECT_TRUE(m_viewer->m_bKeyRight);
    m_viewer->GetInputRouter()->PanStep();
    EXPECT_GT(View()->GetScrollPosition().x, start.x);
    QTest::keyRelease(FrameKeyTarget(), Qt::Key_Right);
    EXPECT_FALSE(m_viewer->GetInputRouter()->IsPanning());
    // Losing the focus ends a pan as the release does.
    QTest::keyPress(FrameKeyTarget(), Qt::Key_Down);
    ASSERT_TRUE(m_viewer->GetInputRouter()->IsPanning());
    // Sent straight to the frame, so no second window is needed to take the activation. The Down
    // key is never released, which leaves the deactivation to clear its flag.
    QEvent deactivate(QEvent::WindowDeactivate);
    QApplication::sendEvent(m_viewer.get(), &deactivate);
    EXPECT_FALSE(m_viewer->GetInputRouter()->IsPanning());
    EXPECT_FALSE(m_viewer->m_bKeyDown);
}

// The expected step is the width-based size times the smoothed interval, divided by 50 and kept
// within 1 to 1000. At a frame width of 900, sx is 91: the first step is 91 * 2 / 50 = 3, a gap of
// 10 gives an interval of 3 and a step of 5, a gap of 50 gives 8 and 14. With Shift the size is 5
// and 5 * 8 / 50 is 0, raised to 1; with Ctrl it is 364 and the step 58.
TEST_F(ViewerInputTest, AHeldArrowPansFasterTheLongerItsStepsTakeAndShiftOrCtrlSizeTheStep)
{
    ASSERT_TRUE(Open(MakePictures(1, 3000, 2400), 0));
    Zoomed();
    TestClock clock;
    const int sx = m_viewer->width() / 10 + 1;
    struct Case {
        const char* what;
        Qt::Key held;
        long long gap;
        int step;
    };
    // The first step counts 2 ms; the next one (2 * 7 + gap) / 8 ms.
    for (const Case& c : {Case{"quick steps", Qt::Key_unknown, 10, sx}, Case{"slow steps", Qt::Key_unknown, 50, sx},
                          Case{"Shift", Qt::Key_Shift, 50, sx / 16}, Case{"Ctrl", Qt::Key_Control, 50, sx * 4},
                          // A stall of weeks between two steps: the longest step, not the shortest.
                          Case{"Ctrl after a long stall", Qt::Key_Control, 4'000'000'000LL, sx * 4}}) {
        SCOPED_TRACE(c.what);
        // Goes far beyond the top left edge, so that each case has the full range to the right
        // before it. The picture is 3000 wide because the longest step of 1000 must fit without
        // meeting the right edge.
        View()->ScrollBy(nullptr, -100000, -100000);
        const LONG start = View()->GetScrollPosition().x;
        QTest::keyPress(FrameKeyTarget(), Qt::Key_Right);
        const LONG first = View()->GetScrollPosition().x;
        EXPECT_EQ(first - start, std::clamp(sx * 2 / 50, 1, 1000));
        // The modifier goes down after the arrow, so the first step, made by the press itself, is
        // still the plain one, and the modifier counts for PanStep alone.
        if (c.held != Qt::Key_unknown)
            QTest::keyPress(FrameKeyTarget(), c.held);
        clock.AdvanceMs(c.gap);
        m_viewer->GetInputRouter()->PanStep();
        // One part in eight is the new gap, the rest the 2 ms from before. The stall of
        // 4,000,000,000 ms gives 500,000,001, and that times 364 over 50 is 3,640,000,007, past
        // the range of a 32-bit int; long long keeps it positive, so it is cut to 1000 and not
        // raised to 1.
        const long long interval = (2 * 7 + c.gap) / 8;
        EXPECT_EQ(View()->GetScrollPosition().x - first, std::clamp<long long>(c.step * interval / 50, 1, 1000));
        if (c.held != Qt::Key_unknown)
            QTest::keyRelease(FrameKeyTarget(), c.held);
        QTest::keyRelease(FrameKeyTarget(), Qt::Key_Right);
        EXPECT_FALSE(m_viewer->GetInputRouter()->IsPanning());
    }
}

// The small pictures fit the view, so an arrow has nothing to pan and either steps or passes.
// Shift decides: with it p1 stays, without it the frame goes to p2.
TEST_F(ViewerInputTest, InASessionAModifiedArrowOnAFittedPicturePassesAndAPlainOneSteps)
{
    ASSERT_TRUE(Open(MakePictures(3), 0));
    m_viewer->m_inEditMode = 1;
    QTest::keyClick(FrameKeyTarget(), Qt::Key_Right, Qt::ShiftModifier);
    EXPECT_EQ(CurrentName(), "p1.jpg") << "Shift+Right belongs to the session";
    QTest::keyClick(FrameKeyTarget(), Qt::Key_Right);
    EXPECT_EQ(CurrentName(), "p2.jpg");
    m_viewer->m_inEditMode = 0;
}

// Holding E shows the opposite of the option while the key is down: option 0 gives 1 while held
// and 0 after, option 1 gives 0 while held and 1 after. Each half sets the option first because
// the result depends on it.
TEST_F(ViewerInputTest, EHeldShowsTheExposureWarningAndAutoRepeatDoesNotFlickerIt)
{
    ASSERT_TRUE(Open(MakePictures(2), 0));
    Options([](CViewerOptions& viewer) { viewer.ViewerShowExposureWarning = 0; });
    QWidget* target = FrameKeyTarget();
    SendKey(target, QEvent::KeyPress, Qt::Key_E, false, QStringLiteral("e"));
    EXPECT_EQ(View()->GetExposureWarning(), 1);
    // The auto-repeat's release and press pairs change nothing.
    for (int i = 0; i < 3; ++i) {
        SendKey(target, QEvent::KeyRelease, Qt::Key_E, true, QStringLiteral("e"));
        EXPECT_EQ(View()->GetExposureWarning(), 1);
        SendKey(target, QEvent::KeyPress, Qt::Key_E, true, QStringLiteral("e"));
        EXPECT_EQ(View()->GetExposureWarning(), 1);
    }
    SendKey(target, QEvent::KeyRelease, Qt::Key_E, false, QStringLiteral("e"));
    EXPECT_EQ(View()->GetExposureWarning(), 0);
    // With the option on, E held hides the warning.
    Options([](CViewerOptions& viewer) { viewer.ViewerShowExposureWarning = 1; });
    SendKey(target, QEvent::KeyPress, Qt::Key_E, false, QStringLiteral("e"));
    EXPECT_EQ(View()->GetExposureWarning(), 0);
    SendKey(target, QEvent::KeyRelease, Qt::Key_E, false, QStringLiteral("e"));
    EXPECT_EQ(View()->GetExposureWarning(), 1);
}

// The original is written at twice the size, 128 wide against 64, so the native width of the
// view's image tells which of the two is on the screen.
TEST_F(ViewerInputTest, OHeldShowsTheOriginalAlsoWithTheFocusInTheFilmstrip)
{
    const std::vector<std::u16string> paths = MakePictures(2);
    const fs::path kept = fs::path(orquil::text::Utf16ToUtf8(GetOriginalsPath(paths[0])));
    // The original is put in place before Open, and its folder is made first because writing a
    // file does not create the directories above it.
    fs::create_directories(kept.parent_path());
    ASSERT_TRUE(WriteTestJpeg(kept, 128, 96, 50));
    ASSERT_TRUE(Open(paths, 0));
    ASSERT_TRUE(PumpFor([&] { return m_viewer->GetShowOriginalButton()->isVisible(); }));
    CRawProcessFileList* list = m_viewer->GetFilmstrip()->GetListController();
    ASSERT_NE(list, nullptr);
    QWidget* strip = list->GetList()->GetActiveView();
    strip->setFocus();
    ASSERT_EQ(m_viewer->focusWidget(), strip);

    SendKey(strip, QEvent::KeyPress, Qt::Key_O, false, QStringLiteral("o"));
    // Showing the original is waited for, whereas its end is checked right after the release, with
    // no events pumped in between.
    ASSERT_TRUE(PumpFor([&] { return m_viewer->IsShowingOriginal(); }));
    EXPECT_EQ(View()->GetImage()->GetNativeWidth(-1), 128);
    // The auto-repeat's release and press pairs keep it shown.
    for (int i = 0; i < 2; ++i) {
        SendKey(strip, QEvent::KeyRelease, Qt::Key_O, true, QStringLiteral("o"));
        EXPECT_TRUE(m_viewer->IsShowingOriginal());
        SendKey(strip, QEvent::KeyPress, Qt::Key_O, true, QStringLiteral("o"));
        EXPECT_TRUE(m_viewer->IsShowingOriginal());
    }
    SendKey(strip, QEvent::KeyRelease, Qt::Key_O, false, QStringLiteral("o"));
    EXPECT_FALSE(m_viewer->IsShowingOriginal());
    EXPECT_EQ(View()->GetImage()->GetNativeWidth(-1), 64);
    EXPECT_EQ(CurrentName(), "p1.jpg");
}

// Only the first picture gets an original, and there are three so that a key which also did its
// usual work would show as a changed name: PageDown or Right would leave p1 for p2.
TEST_F(ViewerInputTest, AnyKeyOrClickLetsAShownOriginalGoAndDoesNothingElse)
{
    const std::vector<std::u16string> paths = MakePictures(3);
    const fs::path kept = fs::path(orquil::text::Utf16ToUtf8(GetOriginalsPath(paths[0])));
    fs::create_directories(kept.parent_path());
    ASSERT_TRUE(WriteTestJpeg(kept, 128, 96, 50));
    ASSERT_TRUE(Open(paths, 0));
    ASSERT_TRUE(PumpFor([&] { return m_viewer->GetShowOriginalButton()->isVisible(); }));
    QWidget* target = FrameKeyTarget();
    const auto holdO = [&] {
        SendKey(target, QEvent::KeyPress, Qt::Key_O, false, QStringLiteral("o"));
        ASSERT_TRUE(PumpFor([&] { return m_viewer->IsShowingOriginal(); }));
    };
    const auto letGo = [&](const char* what) {
        EXPECT_FALSE(m_viewer->IsShowingOriginal()) << what;
        EXPECT_EQ(View()->GetImage()->GetNativeWidth(-1), 64) << what;
        EXPECT_EQ(CurrentName(), "p1.jpg") << what << " does nothing else";
        EXPECT_FALSE(m_viewer->GetShowOriginalButton()->isDown()) << what;
        // O is still down when another key or a click has ended the display, so its release comes
        // afterwards. It must change nothing, and it ends the hold so that the next holdO starts
        // with a fresh press.
        SendKey(target, QEvent::KeyRelease, Qt::Key_O, false, QStringLiteral("o"));
        EXPECT_FALSE(m_viewer->IsShowingOriginal());
    };

    // An accelerator and a plain arrow: neither steps while the original is up.
    holdO();
    QTest::keyClick(target, Qt::Key_PageDown);
    letGo("PageDown");
    holdO();
    QTest::keyClick(target, Qt::Key_Right);
    letGo("Right");
    holdO();
    QTest::mouseClick(View(), Qt::LeftButton, Qt::NoModifier, QPoint(10, 10));
    letGo("a click on the picture");
    // Shift only sizes the pan: the original stays.
    holdO();
    QTest::keyClick(target, Qt::Key_Shift);
    EXPECT_TRUE(m_viewer->IsShowingOriginal());
    SendKey(target, QEvent::KeyRelease, Qt::Key_O, false, QStringLiteral("o"));
    EXPECT_FALSE(m_viewer->IsShowingOriginal());

    // O let go over a picture without an original (the wheel moved on while it was held): the
    // keys are not held by it afterwards.
    holdO();
    // The wheel notch of -120 goes on to p2, which has no original, while O is down. If the
    // release over p2 did not end the hold, PageDown would be swallowed and the name would stay p2
    // instead of p3.
    const QPoint at(10, 10);
    QWheelEvent wheel(at, View()->mapToGlobal(at), QPoint(), QPoint(0, -120), Qt::NoButton, Qt::NoModifier,
                      Qt::NoScrollPhase, false);
    QApplication::sendEvent(View(), &wheel);
    ASSERT_EQ(CurrentName(), "p2.jpg");
    SendKey(target, QEvent::KeyRelease, Qt::Key_O, false, QStringLiteral("o"));
    QTest::keyClick(target, Qt::Key_PageDown);
    EXPECT_EQ(CurrentName(), "p3.jpg");
}

TEST_F(ViewerInputTest, TheZoomBoxKeepsItsKeys)
{
    ASSERT_TRUE(Open(MakePictures(3), 1));
    Options([](CViewerOptions& viewer) { viewer.ViewerShowExposureWarning = 0; });
    auto* box = m_viewer->GetToolBar()->findChild<QLineEdit*>();
    ASSERT_NE(box, nullptr);
    box->setFocus();
    // The focus may be reported on the line edit or on the widget that holds it, so both are
    // accepted.
    ASSERT_TRUE(m_viewer->focusWidget() == box || m_viewer->focusWidget() == box->parentWidget());
    box->clear();
    QTest::keyClicks(box, QStringLiteral("eo"));
    EXPECT_EQ(View()->GetExposureWarning(), 0);
    EXPECT_FALSE(m_viewer->IsShowingOriginal());
    QTest::keyClick(box, Qt::Key_Left);
    QTest::keyClick(box, Qt::Key_Right);
    EXPECT_EQ(CurrentName(), "p2.jpg") << "the arrows move the text cursor";
}

TEST_F(ViewerInputTest, NoAcceleratorFiresInAModalDialogOrUndoesWithTheButtonHeld)
{
    ASSERT_TRUE(Open(MakePictures(3), 0));
    {
        // The scope object stands for an open dialog, and its block closes before the next key so
        // that the accelerators work again. PageDown is an accelerator and Right a plain arrow
        // key; both must be held back.
        Viewer::ModalDialogScope dialog(m_viewer.get());
        QTest::keyClick(FrameKeyTarget(), Qt::Key_PageDown);
        QTest::keyClick(FrameKeyTarget(), Qt::Key_Right);
        EXPECT_EQ(CurrentName(), "p1.jpg");
    }
    QTest::keyClick(FrameKeyTarget(), Qt::Key_PageDown);
    EXPECT_EQ(CurrentName(), "p2.jpg") << "the accelerator fires again after the dialog";

    // The step to p2 may still be decoding, and the crop below works on the finished picture.
    ASSERT_TRUE(PumpFor([&] { return m_viewer->GetCurrentImage()->IsDecodeComplete(); }));
    const CDIBPtr shown = m_viewer->GetShownDIB();
    ASSERT_TRUE(shown.IsValid());
    CCrop crop;
    CCropParams params;
    params.rect = RECT{0, 0, 32, 24};
    CDIBPtr output;
    ASSERT_TRUE(m_viewer->ApplyViewEdit(crop.Apply(output, shown, params), CString(u"Crop")));
    // The undo position after the edit is the measure: an undo that runs lowers it, one that is
    // refused leaves it.
    const int steps = m_viewer->GetUndoBuffer().GetPosition();
    ASSERT_GT(steps, 0);
    HoldLeftButton(true);
    QTest::keyClick(FrameKeyTarget(), Qt::Key_Z, Qt::ControlModifier);
    EXPECT_EQ(m_viewer->GetUndoBuffer().GetPosition(), steps) << "Ctrl+Z with the button held";
    // The faked button has to be let go before the second Ctrl+Z, which is the same key and shows
    // that the button alone held the first one back.
    HoldLeftButton(false);
    QTest::keyClick(FrameKeyTarget(), Qt::Key_Z, Qt::ControlModifier);
    EXPECT_LT(m_viewer->GetUndoBuffer().GetPosition(), steps);
}

TEST_F(ViewerInputTest, TheWheelStepsZoomsAndTheMiddleButtonTogglesFullScreen)
{
    ASSERT_TRUE(Open(MakePictures(3), 1));
    QWidget* view = View();
    // delta goes in as the angle delta, with 120 for one notch and the pixel delta left empty; a
    // delta of 0 has no direction and must not step either way.
    auto wheel = [&](int delta, Qt::KeyboardModifiers modifiers) {
        const QPoint at(10, 10);
        QWheelEvent event(at, view->mapToGlobal(at), QPoint(), QPoint(0, delta), Qt::NoButton, modifiers,
                          Qt::NoScrollPhase, false);
        QApplication::sendEvent(view, &event);
    };
    wheel(-120, Qt::NoModifier);
    EXPECT_EQ(CurrentName(), "p3.jpg") << "towards the user: the next picture";
    wheel(120, Qt::NoModifier);
    EXPECT_EQ(CurrentName(), "p2.jpg");
    wheel(0, Qt::NoModifier);
    EXPECT_EQ(CurrentName(), "p2.jpg");
    const double fitted = View()->GetZoom();
    wheel(120, Qt::ControlModifier);
    EXPECT_GT(View()->GetZoom(), fitted);
    EXPECT_EQ(CurrentName(), "p2.jpg");
    EXPECT_FALSE(m_viewer->IsFullScreen());
    QTest::mousePress(view, Qt::MiddleButton, Qt::NoModifier, QPoint(10, 10));
    EXPECT_TRUE(m_viewer->IsFullScreen());
    // The toggle comes with the press; the release in between only makes the second press a new
    // one.
    QTest::mouseRelease(view, Qt::MiddleButton, Qt::NoModifier, QPoint(10, 10));
    QTest::mousePress(view, Qt::MiddleButton, Qt::NoModifier, QPoint(10, 10));
    EXPECT_FALSE(m_viewer->IsFullScreen());
}

// With a single file in the list the show has no other picture to go to, so it walks the pages, 0
// to 1 to 2, and the third tick takes it back to 0 with the show still running.
TEST_F(ViewerInputTest, ASlideShowOverOneMultiPageFileShowsItsPagesAndStartsAgain)
{
    const fs::path pages = m_dir.path() / "pages.tif";
    ASSERT_TRUE(WriteMultiPageTiff(pages, 3));
    ASSERT_TRUE(Open({U16Path(pages)}, 0));
    ASSERT_EQ(m_viewer->GetCurrentImage()->GetPageCount(), 3);
    m_viewer->StartSlideShow();
    ASSERT_TRUE(m_viewer->IsSlideShowRunning());
    const HWND window = m_viewer->GetSafeHwnd();
    std::vector<int> shown{m_viewer->GetCurrentImage()->GetCurrentPage()};
    for (int tick = 0; tick < 3; ++tick) {
        ASSERT_TRUE(PumpFor([&] { return !m_viewer->GetCurrentImage()->IsDecoding(); }));
        // Firing the timer by hand spares the test its period; the wait above lets each tick meet
        // a page that is no longer decoding.
        ASSERT_TRUE(orquil::window::FireTimer(window, kSlideShowTimer));
        shown.push_back(m_viewer->GetCurrentImage()->GetCurrentPage());
    }
    EXPECT_EQ(shown, (std::vector<int>{0, 1, 2, 0}));
    EXPECT_TRUE(m_viewer->IsSlideShowRunning());
    m_viewer->StopSlideShow();
}

// From p1 the step by hand goes to p2 and starts the read-ahead. The tick then finds it
// unfinished: with the option on, the show waits on p2; with it off, it moves on to p3 at once.
TEST_F(ViewerInputTest, WithAutoFlipReadyTheShowWaitsForAReadAheadStillAtWork)
{
    for (const bool waitForReady : {true, false}) {
        SCOPED_TRACE(waitForReady);
        Options([&](CViewerOptions& viewer) { viewer.ViewerAutoFlipReady = waitForReady ? 1 : 0; });
        ASSERT_TRUE(Open(MakePictures(4), 0));
        m_viewer->StartSlideShow();
        ASSERT_TRUE(m_viewer->IsSlideShowRunning());
        // A step by hand starts a read-ahead; its end is not taken in before the tick.
        m_viewer->ShowImage(1, false);
        ASSERT_TRUE(m_viewer->IsReadAheadRunning());
        // Sleeps and does not pump: processing events here could take in the read-ahead's end and
        // spoil the state the tick has to meet. The limit starts on the first pass and stops a
        // decode that does not end.
        for (QElapsedTimer limit; m_viewer->GetCurrentImage()->IsDecoding();) {
            if (!limit.isValid())
                limit.start();
            ASSERT_LT(limit.elapsed(), 30000);
            QThread::msleep(5);
        }
        ASSERT_TRUE(m_viewer->IsReadAheadRunning());
        ASSERT_TRUE(orquil::window::FireTimer(m_viewer->GetSafeHwnd(), kSlideShowTimer));
        EXPECT_EQ(m_viewer->IsSlideShowWaiting(), waitForReady);
        EXPECT_EQ(CurrentName(), waitForReady ? "p2.jpg" : "p3.jpg");
        // The read-ahead's end goes on with the show.
        ASSERT_TRUE(PumpFor([&] { return !m_viewer->IsSlideShowWaiting(); }));
        m_viewer->StopSlideShow();
    }
}

// Each item is put behind three spaces, and no items give an empty text. A value of "200" gets the
// ISO label, "iso 400" already has one and stays as it is, "unKnown" is dropped in spite of its
// odd capitals, and with both 245 and 310 filled the value of 245 wins.
TEST(ExposureSummaryTest, ItemsInOrderWithTheIsoRules)
{
    struct Case {
        const char* what;
        std::map<int, std::u16string> fields;
        std::u16string expected;
    };
    using namespace orquil::viewer;
    const Case cases[] = {
        {"all four", {{kIsoField, u"200"}, {kFocalLength35Field, u"50 mm"}, {kFNumberField, u"f/2.8"},
                      {kExposureTimeField, u"1/60 s"}},
         u"   ISO 200   50 mm   f/2.8   1/60 s"},
        {"unknown ISO is skipped", {{kIsoField, u"unKnown"}, {kFNumberField, u"f/4"}}, u"   f/4"},
        {"no second ISO", {{kIsoField, u"iso 400"}}, u"   iso 400"},
        {"the first fallback with a value", {{245, u"800"}, {310, u"1600"}}, u"   ISO 800"},
        {"the plain focal length without the 35 mm one", {{kFocalLengthField, u"35 mm"}}, u"   35 mm"},
        {"nothing", {}, u""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // A field the case does not list answers with an empty string, which is how the builder
        // learns that it has no value.
        EXPECT_EQ(BuildExposureSummary([&](int field) {
                      const auto found = c.fields.find(field);
                      return found == c.fields.end() ? std::u16string() : found->second;
                  }),
                  c.expected);
    }
}

TEST_F(ViewerInputTest, TheStatusDateIsTheKindTheOptionChoosesBehindItsLabel)
{
    const std::vector<std::u16string> paths = MakePictures(1);
    struct Case {
        DWORD kind;
        int label;
    };
    const Case cases[] = {{0, 17059}, {1, 17060}, {2, 17061}, {3, 17074}, {4, 861}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.kind);
        {
            // The guard is given back at the end of this block, before Open runs and the status
            // text is read.
            auto guard = m_options->GetBrowserOptions().GetGuard();
            CBrowserOptions* browser = guard.Lock();
            ASSERT_NE(browser, nullptr);
            browser->StatusbarDateType = c.kind;
        }
        ASSERT_TRUE(Open(paths, 0));
        const std::u16string shown = m_viewer->StatusText(4).toStdU16String();
        const std::u16string label = orquil::lang::LoadString(c.label) + u": ";
        ASSERT_FALSE(shown.empty());
        EXPECT_EQ(shown.substr(0, label.size()), label);
        // Only the modified date is compared in full, against the entry's own time; for the other
        // kinds the check stops at the label.
        if (c.kind == 0) {
            FILETIME modified{};
            ASSERT_TRUE(m_viewer->GetCurrentEntry()->GetModifiedTime(modified, 0));
            EXPECT_EQ(shown.substr(label.size()), FormatFileTimeLocal(modified, true, true));
        }
    }
    auto guard = m_options->GetBrowserOptions().GetGuard();
    if (CBrowserOptions* browser = guard.Lock())
        browser->StatusbarDateType = 0;
}

TEST_F(ViewerInputTest, NewFilesDuringASlideShowAreAddedAndTheShowGoesOn)
{
    const std::vector<std::u16string> paths = MakePictures(3);
    ASSERT_TRUE(Open(paths, 0));
    m_viewer->StartSlideShow();
    ASSERT_TRUE(m_viewer->IsSlideShowRunning());
    const fs::path added = m_dir.path() / "p9.jpg";
    ASSERT_TRUE(WriteTestJpeg(added, 64, 48, 90));
    // The second file is gone: it leaves, the new one comes at the end.
    fs::remove(orquil::text::Utf16ToUtf8(paths[1]));
    // OnFilesFound takes the full list of the folder and not just the news: p2 is missing from it
    // and leaves, p1 and p3 stay, and p9 follows them at index 2.
    std::vector<std::u16string> listed{paths[0], paths[2], U16Path(added)};
    // This file was never written, so it must not become an entry; the count is 3 and not 4.
    listed.push_back(U16Path(m_dir.path() / "vanished.jpg"));
    m_viewer->OnFilesFound(listed);
    ASSERT_EQ(m_viewer->GetEntries().GetCount(), 3);
    EXPECT_EQ(m_viewer->GetEntries().GetAt(2)->GetPath(), U16Path(added));
    EXPECT_TRUE(m_viewer->IsSlideShowRunning()) << "the show starts again";
    EXPECT_GT(orquil::window::GetTimerPeriod(m_viewer->GetSafeHwnd(), kSlideShowTimer), 0u);
    m_viewer->StopSlideShow();
}

TEST_F(ViewerInputTest, AFileStillBeingWrittenIsAddedOnlyOnceItsWriterClosedIt)
{
    ASSERT_TRUE(Open(MakePictures(1), 0));
    const fs::path written = m_dir.path() / "p2.jpg";
    ASSERT_TRUE(WriteTestJpeg(written, 64, 48, 20));
    {
        // Opening for append keeps the JPEG as it is and only holds the file open; the end of the
        // block closes it.
        std::ofstream writer(written, std::ios::app | std::ios::binary);
        ASSERT_TRUE(writer.good());
        if (!orquil::viewer::IsFileHeldByWriter(U16Path(written)))
            GTEST_SKIP() << "this file system does not tell who writes a file";
        m_viewer->GetFolderSync()->m_ignoreOpen = 1;
        m_viewer->OnFilesFound(ListFolderPictures(U16Path(m_dir.path())));
        EXPECT_EQ(m_viewer->GetEntries().GetCount(), 1);
    }
    EXPECT_FALSE(orquil::viewer::IsFileHeldByWriter(U16Path(written)));
    // The folder and the switch are the same as in the call above and only the writer is gone, so
    // a file left out once is taken in by a later list.
    m_viewer->OnFilesFound(ListFolderPictures(U16Path(m_dir.path())));
    EXPECT_EQ(m_viewer->GetEntries().GetCount(), 2);
}

// The list opens with p1 and p3, p3 on show, and p2 arrives later. Sorted in, p2 takes index 1 and
// moves p3 to 2, so keeping the picture on show means following the entry and not its index;
// unsorted, p2 goes to the end.
TEST_F(ViewerInputTest, NewFilesOfTheWatchedFolderAreSortedInWhenTheSortSwitchIsOn)
{
    struct Case {
        const char* what;
        DWORD sort;
        DWORD showNew;
        std::vector<std::string> order;
        std::string current;
    };
    const Case cases[] = {
        {"sorted and shown", 1, 1, {"p1.jpg", "p2.jpg", "p3.jpg"}, "p2.jpg"},
        {"sorted, the picture on show stays", 1, 0, {"p1.jpg", "p2.jpg", "p3.jpg"}, "p3.jpg"},
        {"not sorted: appended", 0, 0, {"p1.jpg", "p3.jpg", "p2.jpg"}, "p3.jpg"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // The files of the case before go first, as p2 must not be there until the list is open;
        // removing a file that does not exist is no error.
        for (const char* name : {"p1.jpg", "p2.jpg", "p3.jpg"})
            fs::remove(m_dir.path() / name);
        // Each picture has its own width, so the screen tells which one it shows.
        ASSERT_TRUE(WriteTestJpeg(m_dir.path() / "p1.jpg", 64, 48, 10));
        ASSERT_TRUE(WriteTestJpeg(m_dir.path() / "p3.jpg", 96, 48, 30));
        ASSERT_TRUE(Open({U16Path(m_dir.path() / "p1.jpg"), U16Path(m_dir.path() / "p3.jpg")}, 1));
        ASSERT_EQ(CurrentName(), "p3.jpg");
        ASSERT_TRUE(WriteTestJpeg(m_dir.path() / "p2.jpg", 80, 48, 20));
        m_viewer->GetFolderSync()->m_sortList = c.sort;
        m_viewer->GetFolderSync()->m_showNewImmediately = c.showNew;
        m_viewer->GetFolderSync()->m_ignoreOpen = 0;
        m_viewer->OnFilesFound(ListFolderPictures(U16Path(m_dir.path())));
        std::vector<std::string> order;
        for (int i = 0; i < m_viewer->GetEntries().GetCount(); ++i)
            order.push_back(
                fs::path(orquil::text::Utf16ToUtf8(m_viewer->GetEntries().GetAt(i)->GetPath())).filename().string());
        EXPECT_EQ(order, c.order);
        EXPECT_EQ(CurrentName(), c.current);
        // The view may take over the new image later than the list changes, so it is waited for
        // before the width is read.
        ASSERT_TRUE(PumpFor([&] { return View()->GetImage() == m_viewer->GetCurrentImage(); }));
        ASSERT_NE(View()->GetImage(), nullptr);
        EXPECT_EQ(View()->GetImage()->GetNativeWidth(-1), c.current == "p2.jpg" ? 80 : 96)
            << "the picture on the screen is the current entry's";
    }
}

TEST_F(ViewerInputTest, TheFrameKeepsItsLeastSizeAndAMinimisedFrameStopsItsShow)
{
    m_viewer->resize(300, 200);
    EXPECT_GE(m_viewer->width(), Viewer::kMinimumWidth);
    EXPECT_GE(m_viewer->height(), Viewer::kMinimumHeight);
    ASSERT_TRUE(Open(MakePictures(2), 0));
    m_viewer->StartSlideShow();
    ASSERT_TRUE(m_viewer->IsSlideShowRunning());
    m_viewer->setWindowState(Qt::WindowMinimized);
    EXPECT_FALSE(m_viewer->IsSlideShowRunning());
    // Maximising raises a flag that holds until its timer fires; firing the timer by hand lets the
    // flag be seen both set and cleared.
    m_viewer->setWindowState(Qt::WindowMaximized);
    EXPECT_TRUE(m_viewer->IsJustMaximized());
    ASSERT_TRUE(orquil::window::FireTimer(m_viewer->GetSafeHwnd(), orquil::viewer::kJustMaximizedTimer));
    EXPECT_FALSE(m_viewer->IsJustMaximized());
}

} // namespace
} // namespace orquil::test
