// The thumbnail size control: what it shows for the stored box, how its buttons, slider and wheel
// change the size at once, and that the end of a change is committed once, 500 ms after the last.

#include "BarsFrameSupport.h"
#include "browser/CThumbSizeCtrl.h"
#include "tests/support/TestClock.h"

#include <QTest>
#include <QWheelEvent>

#include <memory>

namespace orquil::test {
namespace {

// Drives a real control against a recording frame. A test writes the options first, then makes the
// control, acts on it through clicks, wheel or IncreaseSize, and reads back the stored width, the
// relayout count and the frame's commits. A commit happens when the test fires its timer through
// the clock, so no test has to sit out the 500 ms.
class ThumbSizeCtrlTest : public BarsUiTest {
protected:
    // Call it before MakeControl: the tests expect the control to show the box that was stored
    // when it was created.
    void SetThumbnails(int width, float aspect, DWORD maximum = 320)
    {
        auto ref = frame.GetOptions()->GetThumbnailOptions();
        auto guard = ref.GetGuard();
        guard.Lock()->ThumbWidth = width;
        guard.Lock()->ThumbAspect = aspect;
        guard.Lock()->MaxDisplayThumbSize = maximum;
    }
    int StoredWidth()
    {
        auto ref = frame.GetOptions()->GetThumbnailOptions();
        auto guard = ref.GetGuard();
        return guard.Lock()->ThumbWidth;
    }
    // The relayout callback captures the fixture, so the control must not outlive the test. The
    // tests keep it in a local unique_ptr, which is destroyed before the fixture.
    std::unique_ptr<CThumbSizeCtrl> MakeControl(std::optional<COLORREF> background = std::nullopt)
    {
        auto control = std::make_unique<CThumbSizeCtrl>(&frame, background);
        control->SetRelayout([this] { ++relayouts; });
        EXPECT_TRUE(control->Create(nullptr, QRect(0, 0, 150, 24), "ThumbSizeCtrl"));
        control->show();
        return control;
    }
    // A period of 0 means that the timer is not running; the tests use this to prove that nothing
    // is pending.
    static UINT Period(const CThumbSizeCtrl& control, UINT_PTR id)
    {
        return TestClock::Period(control.GetSafeHwnd(), id);
    }
    /// The commit's delay ends: true when it was pending.
    bool Commit(const CThumbSizeCtrl& control)
    {
        return clock.Fire(control.GetSafeHwnd(), CThumbSizeCtrl::kCommitTimer);
    }

    // Declared before the frame, so the clock is constructed first and destroyed last.
    TestClock clock;
    BarsRecordingFrame frame;
    int relayouts = 0;
};

TEST_F(ThumbSizeCtrlTest, ShowsTheStoredBoxAndPlacesTheSlider)
{
    struct Case {
        int width;
        float aspect;
        int slider;
        const char16_t* text;
    };
    // Out-of-range widths leave the slider at its clamped start while the text shows the stored box.
    const Case cases[] = {{130, 0.75f, 130, u"130x97"},
                          {130, 1.25f, 97, u"97x130"},
                          {200, 1.0f, 200, u"200x200"},
                          {60, 0.75f, 75, u"60x45"},
                          {400, 0.5f, 75, u"400x200"}};
    for (const Case& c : cases) {
        SetThumbnails(c.width, c.aspect);
        auto control = MakeControl();
        SCOPED_TRACE(c.width);
        EXPECT_EQ(control->GetSlider().GetPos(), c.slider);
        EXPECT_EQ(control->GetSizeText(), c.text);
        EXPECT_EQ(control->GetSlider().GetRangeMin(), 75);
        EXPECT_EQ(control->GetSlider().GetRangeMax(), 320);
        EXPECT_EQ(control->objectName(), QStringLiteral("ThumbSizeCtrl"));
    }
    // Portrait boxes: after a change the slider and the stored width agree.
    SetThumbnails(130, 1.25f);
    auto control = MakeControl();
    // The slider starts at 97 here, so one step up stores 98 and not 131: the step counts from the
    // slider position, not from the stored 130.
    control->IncreaseSize(1);
    EXPECT_TRUE(QTest::qWaitFor([&] { return StoredWidth() == 98; }, 3000));
    EXPECT_EQ(control->GetSlider().GetPos(), 98);
}

TEST_F(ThumbSizeCtrlTest, LayoutFollowsTheWidth)
{
    SetThumbnails(130, 0.75f);
    auto control = MakeControl();
    control->resize(150, 24);
    // t = (24 - 16) / 2 + 1 = 5
    EXPECT_EQ(control->TextRect(), QRect(0, 0, 50, 24));
    // A QRect made from two points includes both of them, so this button is 18 pixels wide (50 to
    // 67) and 16 high (5 to 20). The slider follows directly at 68.
    EXPECT_EQ(control->DecreaseButtonRect(), QRect(QPoint(50, 5), QPoint(67, 20)));
    EXPECT_EQ(control->IncreaseButtonRect(), QRect(QPoint(132, 5), QPoint(147, 20)));
    EXPECT_EQ(control->GetSlider().geometry(), QRect(68, 2, 62, 20));
    // Thumb left = (130 - 75) / 245 * (62 - 9), truncated; the 16-pixel thumb is centred on the track.
    EXPECT_EQ(control->GetSlider().ThumbRect(), QRect(11, 7 + 2 - 8, 9, 16));
    EXPECT_EQ(control->GetSlider().PositionFromX(0), 75);
    EXPECT_EQ(control->GetSlider().PositionFromX(53), 320);
    // The thumb is 9 pixels wide in a 62-pixel slider, so it travels 53 pixels over the 245 sizes.
    // At x 20 that is 92.4, truncated to 92, which gives size 167.
    EXPECT_EQ(control->GetSlider().PositionFromX(20), 75 + static_cast<int>(20.0f / 53.0f * 245.0f));
}

TEST_F(ThumbSizeCtrlTest, QuickClicksApplyEachSizeAndCommitOnceAfterTheLast)
{
    SetThumbnails(130, 0.75f);
    auto control = MakeControl();
    const QPoint increase = control->IncreaseButtonRect().center();
    for (int i = 0; i < 3; ++i)
        QTest::mouseClick(control.get(), Qt::LeftButton, {}, increase);
    // Waiting runs the event loop, so the test holds whether a size is applied inside the click or
    // from a posted event.
    EXPECT_TRUE(QTest::qWaitFor([&] { return StoredWidth() == 133; }, 3000));
    // One relayout per click: quick clicks are not merged, though their commit is.
    EXPECT_EQ(relayouts, 3);
    EXPECT_EQ(control->GetSizeText(), u"133x99");
    EXPECT_EQ(frame.commits, 0) << "before the delay";
    EXPECT_EQ(Period(*control, CThumbSizeCtrl::kCommitTimer), CThumbSizeCtrl::kCommitDelay);
    ASSERT_TRUE(Commit(*control));
    EXPECT_EQ(frame.commits, 1);
    QApplication::processEvents();
    EXPECT_EQ(Period(*control, CThumbSizeCtrl::kCommitTimer), 0u) << "committed once";
    EXPECT_EQ(frame.commits, 1);

    // Decrease and the zoom steps work the same way.
    QTest::mouseClick(control.get(), Qt::LeftButton, {}, control->DecreaseButtonRect().center());
    EXPECT_TRUE(QTest::qWaitFor([&] { return StoredWidth() == 132; }, 3000));
    // The step of 20 starts from the 132 just stored. Its commit is still pending from the
    // decrease, so both changes end in a single commit, the second of the test.
    control->IncreaseSize(20);
    EXPECT_TRUE(QTest::qWaitFor([&] { return StoredWidth() == 152; }, 3000));
    EXPECT_EQ(frame.commits, 1);
    ASSERT_TRUE(Commit(*control));
    EXPECT_EQ(frame.commits, 2);
}

TEST_F(ThumbSizeCtrlTest, NothingStartsAtTheEnds)
{
    struct Case {
        int width;
        bool increase;
    };
    // 320 and 75 are the ends of the slider's range. The counters are not reset between the two
    // cases, so a stray relayout or commit in the first also shows in the second.
    for (const Case c : {Case{320, true}, Case{75, false}}) {
        SetThumbnails(c.width, 0.75f);
        auto control = MakeControl();
        if (c.increase) {
            QTest::mouseClick(control.get(), Qt::LeftButton, {}, control->IncreaseButtonRect().center());
            control->IncreaseSize(20);
        } else {
            QTest::mouseClick(control.get(), Qt::LeftButton, {}, control->DecreaseButtonRect().center());
            control->DecreaseSize(20);
        }
        // Runs posted events first, so that a change that was merely queued would be seen by the
        // checks below.
        QApplication::processEvents();
        EXPECT_EQ(Period(*control, CThumbSizeCtrl::kCommitTimer), 0u);
        EXPECT_EQ(relayouts, 0);
        EXPECT_EQ(frame.commits, 0);
        EXPECT_EQ(StoredWidth(), c.width);
    }
}

TEST_F(ThumbSizeCtrlTest, SliderNotifiesOnlyRealChanges)
{
    SetThumbnails(130, 0.75f);
    auto control = MakeControl();
    CThumbSliderCtrl& slider = control->GetSlider();
    const QPoint thumb = slider.ThumbRect().center();

    // A click on the thumb without moving, and one on the track at the current position, send nothing.
    QTest::mouseClick(&slider, Qt::LeftButton, {}, thumb);
    const int trackY = slider.TrackRect().center().y();
    int sameX = 0;
    // Ends only if some x maps to exactly 130. A pixel stands for about 4.6 sizes, so many sizes
    // have no x: here x 12 gives 75 + 55 = 130, while 131 would be skipped and the loop would not
    // end. Keep this in mind when changing the stored width or the control's size.
    while (slider.PositionFromX(sameX) != 130)
        ++sameX;
    QTest::mouseClick(&slider, Qt::LeftButton, {}, QPoint(sameX, trackY));
    QApplication::processEvents();
    EXPECT_EQ(Period(*control, CThumbSizeCtrl::kCommitTimer), 0u);
    EXPECT_EQ(relayouts, 0);
    EXPECT_EQ(frame.commits, 0);

    // A drag applies every intermediate size and commits once when released.
    QTest::mousePress(&slider, Qt::LeftButton, {}, thumb);
    EXPECT_TRUE(slider.IsDragging());
    // Two moves before the release give at least two intermediate sizes, which the relayout count
    // below relies on.
    QTest::mouseMove(&slider, thumb + QPoint(10, 0));
    QTest::mouseMove(&slider, thumb + QPoint(20, 0));
    QTest::mouseRelease(&slider, Qt::LeftButton, {}, thumb + QPoint(20, 0));
    EXPECT_TRUE(QTest::qWaitFor([&] { return relayouts >= 2; }, 3000));
    EXPECT_EQ(StoredWidth(), slider.GetPos());
    EXPECT_GT(slider.GetPos(), 130);
    EXPECT_EQ(frame.commits, 0);
    ASSERT_TRUE(Commit(*control));
    EXPECT_EQ(frame.commits, 1);

    // The wheel steps by one and commits.
    const int before = slider.GetPos();
    // An angle delta of 120 is one notch of an ordinary wheel.
    QWheelEvent up(QPointF(5, 5), slider.mapToGlobal(QPointF(5, 5)), {}, QPoint(0, 120), Qt::NoButton, {},
                   Qt::NoScrollPhase, false);
    QApplication::sendEvent(&slider, &up);
    EXPECT_TRUE(QTest::qWaitFor([&] { return StoredWidth() == before + 1; }, 3000));
    ASSERT_TRUE(Commit(*control));
    EXPECT_EQ(frame.commits, 2);
}

TEST_F(ThumbSizeCtrlTest, PaintsItsBackgroundAndTheSizeTextWhileHovered)
{
    SetThumbnails(130, 0.75f);
    const COLORREF back = RGB(10, 120, 30);
    auto control = MakeControl(back);
    const QColor backColor(10, 120, 30);
    // Renders the control afresh at each call and counts the pixels in the 50 columns of the text
    // rectangle that are not background, so 0 means that no text is drawn.
    auto textPixels = [&] {
        const QImage image = control->grab().toImage();
        int count = 0;
        for (int y = 0; y < image.height(); ++y)
            for (int x = 0; x < 50; ++x)
                count += image.pixelColor(x, y) != backColor;
        return count;
    };
    const QImage image = control->grab().toImage();
    EXPECT_EQ(image.pixelColor(25, 2), backColor);
    // The slider shares the control's background; its track is drawn in the scheme's colours.
    EXPECT_EQ(image.pixelColor(70, 1), backColor);
    const COLORREF track = GetSchemeColor(99);
    // The track's top is in slider coordinates; the slider sits at (68, 2) in the control. Its x
    // 40 lies right of the thumb, which covers 11 to 19, so the bare track is sampled.
    EXPECT_EQ(image.pixelColor(68 + 40, 2 + control->GetSlider().TrackRect().top()),
              QColor(GetRValue(track), GetGValue(track), GetBValue(track)));
    EXPECT_EQ(textPixels(), 0);
    QTest::mouseMove(control.get(), QPoint(30, 10));
    EXPECT_TRUE(control->IsTextShown());
    EXPECT_GT(textPixels(), 0);
    EXPECT_EQ(Period(*control, CThumbSizeCtrl::kHoverTimer), CThumbSizeCtrl::kHoverDelay);
    // Firing the hover timer takes the text away again without waiting for the delay.
    ASSERT_TRUE(clock.Fire(control->GetSafeHwnd(), CThumbSizeCtrl::kHoverTimer));
    EXPECT_FALSE(control->IsTextShown());
    EXPECT_EQ(textPixels(), 0);
}

} // namespace
} // namespace orquil::test
