// The fancy slider: default and output range, page sizes, wheel, edit entries, right-click reset,
// Alt reports and the sizes of its styles.
#include "ui/sliders/CFancySlider.h"

#include "tests/ui/sliders/SliderTestSupport_i39a.h"
#include "ui/edits/CAMSEdit.h"

#include <gtest/gtest.h>

#include <QTest>

namespace {

using namespace orquil::test::sliders_i39a;

class FancySliderTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // The bundle comes first because the slider takes resources from it, its cursor among
        // them.
        ASSERT_TRUE(LoadEnglishBundle());
        fancy = new CFancySlider(&parent);
        ASSERT_TRUE(fancy->Create(u"CFancySlider", RECT{10, 10, 250, 34}, &parent, 900));
    }
    // Sets the label, range and value, then the style, and drops the messages this caused, so that
    // Changes() counts only what the test does next. The value also becomes the default that a
    // right click returns to.
    void Make(float minimum, float maximum, float value, int style = 0)
    {
        fancy->SetLabelAndRange(u"Amount", minimum, maximum, value, 0);
        fancy->ApplyStyle(style);
        parent.messages.clear();
    }
    size_t Changes() const { return parent.Of(kFancySliderChanged).size(); }

    RecordingParent parent;
    CFancySlider* fancy = nullptr;
};

TEST_F(FancySliderTest, DefaultValueKeptForTheMarkerOrOutOfRange)
{
    // A new slider keeps its default of 10 when it is given the marker value or something outside
    // 0 to 100. Each case uses its own slider, so an accepted default such as 40 cannot carry
    // over.
    const struct {
        float value, expected;
    } cases[] = {{kFancySliderKeepDefault, 10}, {500, 10}, {-1, 10}, {40, 40}};
    for (const auto& c : cases) {
        CFancySlider fresh(&parent);
        fresh.SetLabelAndRange(u"A", 0, 100, c.value, 0);
        EXPECT_EQ(fresh.GetDefaultValue(), c.expected) << c.value;
    }
}

TEST_F(FancySliderTest, OutputRangeMapsThePosition)
{
    Make(0, 100, 50);
    fancy->SetOutputRange(-128, 128);
    const struct {
        int position, value;
    } cases[] = {{50, 0}, {75, 64}, {0, -128}, {100, 128}, {1, -125}};
    // The position's share of 0 to 100 is laid over the 256 steps from -128 to 128: 75 gives -128
    // + 192 = 64, and 1 gives -125.44, reported as -125.
    for (const auto& c : cases) {
        fancy->SetValue(c.position);
        EXPECT_EQ(fancy->GetValue(), c.value) << c.position;
    }
    // Minimum and maximum are equal, so there is no span to divide by, and the result must be 0.
    fancy->SetRangeAndValue(5, 5, 5);
    fancy->SetOutputRange(0, 10);
    EXPECT_EQ(fancy->GetValue(), 0); // empty range
}

TEST_F(FancySliderTest, PageSizeFromTheRange)
{
    const struct {
        float minimum, maximum;
        int page;
    } cases[] = {{-100, 100, 10}, {0, 255, 25}, {-50, 200, 20}, {10, 20, 1}};
    // These cases fit a tenth of the span, cut to a whole number, when the minimum is not
    // negative: 255 gives 25 and 10 to 20 gives 1. With a negative minimum they fit a tenth of the
    // maximum alone, so -50 to 200 gives 20 and not 25.
    for (const auto& c : cases) {
        Make(c.minimum, c.maximum, c.minimum);
        EXPECT_EQ(fancy->GetBitmapSlider()->GetPageSize(), c.page) << c.minimum << ".." << c.maximum;
    }
}

TEST_F(FancySliderTest, WheelStepsAndShiftPages)
{
    Make(-100, 100, 50);
    // One wheel notch is 120, so 60 is half a notch and must neither move nor notify.
    fancy->WindowProc(WM_MOUSEWHEEL, MAKEWPARAM(0, static_cast<WORD>(60)), 0);
    EXPECT_EQ(fancy->GetValue(), 50);
    EXPECT_EQ(Changes(), 0u);
    // Two notches down with Shift move two pages of 10, so 50 becomes 30, reported as a single
    // change. The cast through SHORT and WORD keeps the sign bit in the high half of wParam.
    fancy->WindowProc(WM_MOUSEWHEEL, MAKEWPARAM(MK_SHIFT, static_cast<WORD>(static_cast<SHORT>(-240))), 0);
    EXPECT_EQ(fancy->GetValue(), 30);
    EXPECT_EQ(Changes(), 1u);
    EXPECT_EQ(fancy->GetSpin()->GetPos32(), 30);
    EXPECT_EQ(fancy->GetEdit()->GetWindowText(), u"30");
    fancy->WindowProc(WM_MOUSEWHEEL, MAKEWPARAM(0, static_cast<WORD>(120 * 100)), 0);
    EXPECT_EQ(fancy->GetValue(), 100);
}

TEST_F(FancySliderTest, EditEntriesBelowTheMinimumWait)
{
    Make(10, 100, 40);
    // 5 is below the minimum of 10 but may be the start of a longer number such as 57, so it is
    // left waiting and not raised to 10. An entry above the maximum cannot become valid by more
    // typing and is clamped at once.
    fancy->GetEdit()->SetWindowText(u"5");
    EXPECT_EQ(fancy->GetValue(), 40);
    EXPECT_EQ(Changes(), 0u);
    fancy->GetEdit()->SetWindowText(u"57");
    EXPECT_EQ(fancy->GetValue(), 57);
    EXPECT_EQ(fancy->GetSpin()->GetPos32(), 57);
    EXPECT_EQ(Changes(), 1u);
    fancy->GetEdit()->SetWindowText(u"5000");
    EXPECT_EQ(fancy->GetValue(), 100);
}

TEST_F(FancySliderTest, RightClickResetsAndNotifiesEvenAtTheDefault)
{
    Make(0, 100, 40);
    QTest::mouseClick(fancy->GetEdit(), Qt::RightButton);
    EXPECT_EQ(fancy->GetValue(), 40);
    EXPECT_GE(Changes(), 1u);
    fancy->SetValue(90);
    parent.messages.clear();
    QTest::mousePress(fancy->GetBitmapSlider(), Qt::RightButton, {}, QPoint(20, 10));
    EXPECT_EQ(fancy->GetValue(), 40);
    EXPECT_EQ(Changes(), 1u);
    // The earlier press reset the value to 40; with the reset turned off the same press has to
    // leave 90 alone.
    fancy->SetResetOnRightClick(0);
    fancy->SetValue(90);
    QTest::mousePress(fancy->GetBitmapSlider(), Qt::RightButton, {}, QPoint(20, 10));
    EXPECT_EQ(fancy->GetValue(), 90);
}

TEST_F(FancySliderTest, AltReportsTheFirstPressAndTheRelease)
{
    Make(0, 100, 40);
    fancy->SetAltNotify(1);
    QWidget* target = fancy->GetEdit();
    // Four events go in and two reports come out: the repeats carry Qt's auto-repeat flag and are
    // passed over, while the first press and the release count.
    QKeyEvent first(QEvent::KeyPress, Qt::Key_Alt, Qt::AltModifier);
    QKeyEvent repeat(QEvent::KeyPress, Qt::Key_Alt, Qt::AltModifier, QString(), true);
    QKeyEvent release(QEvent::KeyRelease, Qt::Key_Alt, Qt::NoModifier);
    QCoreApplication::sendEvent(target, &first);
    QCoreApplication::sendEvent(target, &repeat);
    QCoreApplication::sendEvent(target, &repeat);
    QCoreApplication::sendEvent(target, &release);
    EXPECT_EQ(parent.Of(kFancySliderAlt).size(), 2u);
    // Switching notifications off silences the Alt reports too, although Alt reporting itself is
    // still on.
    fancy->SetNotify(0);
    QCoreApplication::sendEvent(target, &first);
    EXPECT_EQ(parent.Of(kFancySliderAlt).size(), 2u);

    // The high bit of a key state means the key is down. With Alt reporting off, IsAltHeld answers
    // 0 even though this provider still says Alt is down. The provider is global, so it is cleared
    // at the end for the tests that follow.
    orquil::widgets::SetKeyStateProvider([](int key) { return key == VK_MENU ? SHORT(0x8000) : SHORT(0); });
    EXPECT_EQ(fancy->IsAltHeld(), 1);
    fancy->SetAltNotify(0);
    EXPECT_EQ(fancy->IsAltHeld(), 0);
    orquil::widgets::SetKeyStateProvider({});
}

TEST_F(FancySliderTest, EscapeAndButtonUpReachTheParent)
{
    Make(0, 100, 40);
    fancy->SetReportButtonUp(1, 77);
    QTest::keyClick(fancy->GetEdit(), Qt::Key_Escape);
    EXPECT_EQ(parent.Of(kFancySliderEscape).size(), 1u);
    QTest::mouseClick(fancy->GetBitmapSlider(), Qt::LeftButton, {}, QPoint(60, 10));
    const auto ups = parent.Of(kFancySliderButtonUp);
    ASSERT_EQ(ups.size(), 1u);
    // The number passed to SetReportButtonUp comes back in lParam, and wParam carries the slider's
    // own handle, so a parent can tell several sliders apart.
    EXPECT_EQ(ups[0].lParam, 77);
    EXPECT_EQ(ups[0].wParam, reinterpret_cast<WPARAM>(fancy->GetSafeHwnd()));
}

TEST_F(FancySliderTest, SliderMovesKeepSpinAndEditInStep)
{
    Make(0, 100, 40);
    // Page Up adds one page, which is 10 for 0 to 100, so 40 becomes 50. It enters at the inner
    // slider, and the outer control has to pass it on to the spinner, the edit and the parent.
    fancy->GetBitmapSlider()->WindowProc(WM_KEYDOWN, VK_PRIOR, 1);
    DrainSliderEvents();
    EXPECT_EQ(fancy->GetValue(), 50);
    EXPECT_EQ(fancy->GetSpin()->GetPos32(), 50);
    EXPECT_EQ(fancy->GetEdit()->GetWindowText(), u"50");
    EXPECT_EQ(Changes(), 1u);
    EXPECT_EQ(fancy->GetLastNotified(), 50);
}

TEST_F(FancySliderTest, PressesOverTheEditColumnAreIgnored)
{
    Make(0, 100, 40);
    // Three pixels from the right edge lies over the edit and spinner, where a press must not be
    // read as a position on the channel.
    fancy->WindowProc(WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(static_cast<WORD>(fancy->width() - 3), 10));
    EXPECT_EQ(fancy->GetValue(), 40);
    fancy->WindowProc(WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(2, 10)); // the channel's left end
    EXPECT_EQ(fancy->GetValue(), 0);
    // Ends the press begun above. The release goes to the inner slider, although the press was
    // sent to the outer control.
    fancy->GetBitmapSlider()->WindowProc(WM_LBUTTONUP, 0, 0);
}

TEST_F(FancySliderTest, SpinClicksMoveTheSlider)
{
    Make(0, 100, 40);
    ASSERT_TRUE(fancy->GetSpin()->Step(true, 1));
    EXPECT_EQ(fancy->GetBitmapSlider()->GetPos(), 41);
    EXPECT_EQ(Changes(), 1u);
    EXPECT_EQ(fancy->GetEdit()->GetWindowText(), u"41");
}

TEST_F(FancySliderTest, CursorComesFromTheBundle)
{
    EXPECT_EQ(fancy->cursor().shape(), Qt::BitmapCursor);
    EXPECT_EQ(fancy->cursor().hotSpot(), QPoint(16, 16));
}

TEST_F(FancySliderTest, StyleSizes)
{
    const struct {
        int style, width, height;
        bool hasEdit, hasSpin;
    } cases[] = {
        {0, 170 + 35 + 17, 24, true, true},  {9, 105, 35 + 16, true, false},
        {27, 220, 35 + 16, true, false},     {31, 170 + 35 + 1 + 17, 24, true, true},
        {37, 105, 24, false, false},         {48, 170 + 35 + 1 + 17, 24, true, true},
        {99, 170 + 35 + 17, 24, true, true},
    };
    // The sums are bar, edit and spinner: 170 + 35 + 17 = 222 for style 0. The unknown style 99
    // gives the same size and parts as style 0. Vertical styles are left out of the check on the
    // actual size, which expects a height of 24.
    for (const auto& c : cases) {
        Make(0, 100, 40, c.style);
        const QSize ideal = fancy->GetIdealSize();
        EXPECT_EQ(ideal, QSize(c.width, c.height)) << "style " << c.style;
        EXPECT_EQ(fancy->GetEdit() != nullptr, c.hasEdit) << "style " << c.style;
        EXPECT_EQ(fancy->GetSpin() != nullptr, c.hasSpin) << "style " << c.style;
        if (!GetFancySliderStyle(c.style).vertical) {
            EXPECT_EQ(fancy->size(), QSize(c.width, 24)) << "style " << c.style;
        }
    }
}

TEST_F(FancySliderTest, BackgroundStripLineAndFrame)
{
    Make(0, 100, 40, 31); // framed, flat, with edit and spin
    const QImage flat = fancy->RenderBackground();
    EXPECT_EQ(flat.pixel(0, 0) & 0xFFFFFF, 0u); // the frame
    // The bar is 170 wide, so x = 173 lies just inside the strip behind the edit. The mask drops
    // the alpha byte, leaving plain RGB to compare.
    EXPECT_EQ(flat.pixel(170 + 3, 2) & 0xFFFFFF, 0xF6F6F6u);
    EXPECT_EQ(flat.pixel(20, 0) & 0xFFFFFF, 0u); // the frame covers the top line
    Make(0, 100, 40, 0);
    const QImage plain = fancy->RenderBackground();
    EXPECT_EQ(plain.pixel(20, 0) & 0xFFFFFF, qRgb(0xB7, 0xBC, 0xFF) & 0xFFFFFF);
    fancy->setEnabled(false);
    // Disabling the control must change the top line's colour and also reach the edit and the
    // inner slider.
    EXPECT_NE(fancy->RenderBackground().pixel(20, 0) & 0xFFFFFF, qRgb(0xB7, 0xBC, 0xFF) & 0xFFFFFF);
    EXPECT_FALSE(fancy->GetEdit()->isEnabled());
    EXPECT_FALSE(fancy->GetBitmapSlider()->IsEnabled());
}

TEST_F(FancySliderTest, RegisteredClassMakesAFancySlider)
{
    ASSERT_TRUE(orquil::widgets::IsWindowClassRegistered(u"CFancySlider"));
    QWidget* made = orquil::widgets::CreateRegisteredWindow(u"CFancySlider", &parent);
    EXPECT_NE(dynamic_cast<CFancySlider*>(made), nullptr);
    delete made;
}

} // namespace
