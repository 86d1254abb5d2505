// The slide-show settings: the nearest slider delay, the delay text, and what the dialog reads and
// saves of the viewer options.

#include "panes/CImageFlipperDlg.h"

#include "options/COptions.h"
#include "options/ViewerOptions.h"
#include "platform/lang/LanguageBundle.h"
#include "tests/support/TestApplication.h"

#include <gtest/gtest.h>

#include <QCheckBox>
#include <QLabel>
#include <QLineEdit>
#include <QRadioButton>
#include <QSlider>

namespace orquil::test {
namespace {

void EnsureFlipperStrings()
{
    if (!orquil::lang::IsBundleLoaded())
        orquil::lang::LoadBundle(ORQUIL_LANGUAGE_BUNDLE);
}

TEST(FlipperDelays, TheNearestEntryTakesTheLaterOneAtHalfway)
{
    // Ties go up: 15 lies halfway between 0 and 30 and gives 30, while 14 gives 0. Likewise 65
    // lies between 30 and 100 and gives 100, and 5400000 gives 7200000 where one millisecond less
    // gives 3600000. A delay above 864000000 is held at that entry.
    struct Case {
        std::int64_t delay;
        DWORD shown;
    } cases[] = {{0, 0},
                 {15, 30},
                 {14, 0},
                 {65, 100},
                 {100, 100},
                 {7000000, 7200000},
                 {5400000, 7200000},
                 {5399999, 3600000},
                 {900000000, 864000000}};
    for (const Case& c : cases)
        EXPECT_EQ(kFlipperDelays[static_cast<std::size_t>(NearestFlipperDelayIndex(c.delay))], c.shown) << c.delay;
}

TEST(FlipperDelays, TheTextRoundsToTheUnitThatFits)
{
    // This test has no fixture, so it loads the strings itself before asking for any text.
    EnsureFlipperStrings();
    // Zero has its own text, and other delays below 1000 have none, so 999 is not rounded up to a
    // second. From there the value is rounded within its unit: 1499 gives 1 second, 1500 gives 2,
    // and 90000, a minute and a half, gives 2 minutes. A rounded value of 1 takes the singular.
    struct Case {
        std::int64_t delay;
        const char* text;
    } cases[] = {{0, "(no delay)"},
                 {500, ""},
                 {999, ""},
                 {1000, "(1 second)"},
                 {1499, "(1 second)"},
                 {1500, "(2 seconds)"},
                 {90000, "(2 minutes)"},
                 {60000, "(1 minute)"},
                 {7200000, "(2 hours)"},
                 {86400000, "(1 day)"},
                 {864000000, "(10 days)"}};
    for (const Case& c : cases)
        EXPECT_EQ(FlipperDelayText(c.delay), QString::fromUtf8(c.text)) << c.delay;
}

class ImageFlipperDlgTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        EnsureApplication();
        EnsureFlipperStrings();
        m_options = std::make_unique<COptions>(u"Software\\ZEL Systems\\ImageFlipperDlgTest");
    }
    // The callback runs only when the lock succeeds and while the guard is alive, so values are
    // copied out to locals and no pointer to the options is kept.
    template <class Use> void Options(Use&& use)
    {
        auto guard = m_options->GetViewerOptions().GetGuard();
        if (CViewerOptions* viewer = guard.Lock())
            use(*viewer);
    }
    std::unique_ptr<COptions> m_options;
};

TEST_F(ImageFlipperDlgTest, TypedDelaysMoveTheSliderAndTextThatIsNoNumberChangesNothing)
{
    CImageFlipperDlg dialog(m_options->GetViewerOptions());
    // Called directly to fill the controls from the options without running the dialog's own event
    // loop.
    dialog.OnInitDialog();
    EXPECT_EQ(dialog.DelayEdit()->text(), QStringLiteral("2000"));
    EXPECT_EQ(kFlipperDelays[static_cast<std::size_t>(dialog.DelaySlider()->value())], 2000u);
    dialog.DelayEdit()->setText(QStringLiteral("65"));
    // The slider can only stand on a table entry, so 65 shows as 100. That move must not come back
    // as a choice made on the slider, which would replace the typed 65 with 100.
    EXPECT_EQ(kFlipperDelays[static_cast<std::size_t>(dialog.DelaySlider()->value())], 100u);
    EXPECT_EQ(dialog.m_delay, 65u) << "the typed number is kept as the delay";
    dialog.DelayEdit()->setText(QStringLiteral("7000000"));
    EXPECT_EQ(kFlipperDelays[static_cast<std::size_t>(dialog.DelaySlider()->value())], 7200000u);
    EXPECT_EQ(dialog.DelayLabel()->text(), QStringLiteral("(2 hours)"));
    const int position = dialog.DelaySlider()->value();
    dialog.DelayEdit()->setText(QStringLiteral("soon"));
    EXPECT_EQ(dialog.DelaySlider()->value(), position);
    // The delay stays at the last number typed, 7000000, and not at the 7200000 the slider stands
    // on.
    EXPECT_EQ(dialog.m_delay, 7000000u);
    // The slider sets the table's delay and shows it in the box.
    dialog.DelaySlider()->setValue(3);
    // Entry 3 of the table is 500. A move of the slider itself does replace the typed delay, and
    // the label is empty because 500 is under a second.
    EXPECT_EQ(dialog.m_delay, 500u);
    EXPECT_EQ(dialog.DelayEdit()->text(), QStringLiteral("500"));
    EXPECT_EQ(dialog.DelayLabel()->text(), QString());
}

TEST_F(ImageFlipperDlgTest, OkSavesTheChoicesAndAStoredMode3ComesBackAs2)
{
    // Mode 3 is shown on button 2, so accepting writes 2 even though the test never touches the
    // sequence buttons.
    Options([](CViewerOptions& viewer) {
        viewer.ViewerSSSequenceMode = 3;
        viewer.ViewerSSWrap = 0;
        viewer.ViewerSSPlayAudio = 1;
    });
    CImageFlipperDlg dialog(m_options->GetViewerOptions());
    dialog.OnInitDialog();
    EXPECT_TRUE(dialog.SequenceButton(2)->isChecked());
    EXPECT_FALSE(dialog.WrapCheck()->isChecked());
    dialog.PlayAudioCheck()->setChecked(false);
    dialog.DelaySlider()->setValue(9);
    dialog.accept();
    // Each variable starts at a value different from the one expected below, so a read that did
    // not happen cannot pass.
    DWORD mode = 0, wrap = 1, delay = 0, audio = 1;
    Options([&](CViewerOptions& viewer) {
        mode = viewer.ViewerSSSequenceMode;
        wrap = viewer.ViewerSSWrap;
        delay = viewer.ViewerSSFlipDelay;
        audio = viewer.ViewerSSPlayAudio;
    });
    EXPECT_EQ(mode, 2u);
    EXPECT_EQ(wrap, 0u);
    EXPECT_EQ(delay, 6000u);
    EXPECT_EQ(audio, 0u);
    // Saved: a fresh group reads the same.
    COptions again(u"Software\\ZEL Systems\\ImageFlipperDlgTest");
    auto guard = again.GetViewerOptions().GetGuard();
    ASSERT_NE(guard.Lock(), nullptr);
    EXPECT_EQ(guard.Lock()->ViewerSSFlipDelay, 6000u);
}

TEST_F(ImageFlipperDlgTest, CancelLeavesTheOptionsAsTheyWere)
{
    {
        // The inner scope destroys the dialog before the options are read, so a write made on
        // closing would be caught as well.
        CImageFlipperDlg dialog(m_options->GetViewerOptions());
        dialog.OnInitDialog();
        dialog.SequenceButton(1)->click();
        dialog.DelaySlider()->setValue(20);
        dialog.reject();
    }
    // Mode starts at 9 because the expected value is 0, and a skipped read would otherwise look
    // like success.
    DWORD mode = 9, delay = 0;
    Options([&](CViewerOptions& viewer) {
        mode = viewer.ViewerSSSequenceMode;
        delay = viewer.ViewerSSFlipDelay;
    });
    EXPECT_EQ(mode, 0u);
    EXPECT_EQ(delay, 2000u);
}

} // namespace
} // namespace orquil::test
