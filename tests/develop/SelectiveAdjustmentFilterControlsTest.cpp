// The value controls offscreen: what the develop page and the group hear when an entry is selected,
// loaded or changed by the user.

#include "develop/CDevelopBrushSelectionDlg.h"
#include "develop/CSelectiveAdjustmentFilterControlsDlg.h"

#include "platform/lang/LanguageBundle.h"
#include "platform/window/WindowFunctions.h"
#include "tests/support/TestApplication.h"
#include "ui/controls/CZELButtonST.h"
#include "ui/edits/CZELRadioButton.h"
#include "ui/sliders/CFancySlider.h"

#include <gtest/gtest.h>

#include <vector>

namespace {

// Plays both the parent group and the page. The wParam of three of these messages is a pointer
// into the sender's data, so the record or its first number is copied while the message is
// handled, and the tests read the copies afterwards.
class Recorder : public CWnd {
public:
    Recorder() { Create(u"", RECT{0, 0, 300, 300}, nullptr, 0); }
    // The window goes while this class still exists. Once the base destructor runs, messages would
    // no longer reach the override or find its vectors.
    ~Recorder() override { DestroyHandle(); }
    LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override
    {
        if (message == kSelAdjEntryMessage)
            entryCodes.push_back(wParam);
        else if (message == kSelAdjHighlightMessage)
            highlights.push_back(reinterpret_cast<const std::int32_t*>(wParam)[0]);
        else if (message == kSelAdjValuesMessage)
            values.push_back(*reinterpret_cast<const SelectiveAdjustmentValues*>(wParam));
        else if (message == kSelAdjGroupChanged)
            ++groupChanges;
        return CWnd::WindowProc(message, wParam, lParam);
    }
    std::vector<SelectiveAdjustmentValues> values;
    int groupChanges = 0;
    std::vector<WPARAM> entryCodes;
    std::vector<std::int32_t> highlights;
};

class SelectiveAdjustmentFilterControls : public ::testing::Test {
protected:
    static void SetUpTestSuite()
    {
        orquil::test::EnsureApplication();
        if (!orquil::lang::IsBundleLoaded())
            orquil::lang::LoadBundle(ORQUIL_LANGUAGE_BUNDLE);
    }
    void SetUp() override
    {
        // The target is set before the controls are built. The values the tests read back show
        // which settings list it stands for: here TuningBrushes, and in the Detail test
        // DetailGradients.
        tune.Table().DevelopTarget() = {2, 2, 3};
        ASSERT_TRUE(tune.CreateControls(&group));
        // Set after the controls are built, so the counts on the page start with what LoadEntries
        // and SelectEntry send.
        tune.Table().SetNotifyWindow(page.GetSafeHwnd());
    }
    // Both windows are declared before the controls that report to them, so they are destroyed
    // after them.
    Recorder group;
    Recorder page;
    CSelectiveAdjustmentFilterControlsDlg tune{CSelectiveAdjustmentValueTable::Variant::Tune};
};

TEST_F(SelectiveAdjustmentFilterControls, SelectingAnEntryReportsOnceAndEachChangedSliderToTheGroup)
{
    CDevelopParams settings;
    AdjustmentLayer& entry = settings.TuningBrushes.entries[3];
    entry.Exposure = 0.5;
    entry.Contrast = 20;
    entry.Clarity = -30;
    tune.LoadEntries(0, settings);
    EXPECT_EQ(page.values.size(), 1u);
    EXPECT_EQ(group.groupChanges, 0);

    tune.SelectEntry(3);
    EXPECT_EQ(page.values.size(), 2u);
    // Three fields of entry 3 differ from the entry shown before, which holds the defaults:
    // exposure, contrast and clarity. Each slider that moves is one message to the group, while
    // the page gets one record for the whole selection.
    EXPECT_EQ(group.groupChanges, 3);
    // The exposure slider counts in hundredths: 0.5 in the entry shows as 50, and the record turns
    // it back into 0.5.
    EXPECT_EQ(tune.SliderOfColumn(0)->GetValue(), 50);
    EXPECT_DOUBLE_EQ(page.values.back().exposure, 0.5);
    EXPECT_EQ(page.values.back().clarity, -30);

    // The same values again: one record, no slider changes.
    tune.SelectEntry(3);
    EXPECT_EQ(page.values.size(), 3u);
    EXPECT_EQ(group.groupChanges, 3);
}

TEST_F(SelectiveAdjustmentFilterControls, AUserChangeSendsTheRecordAndKeepsTheValueInItsRow)
{
    tune.SelectEntry(1);
    // Drops the record that the selection sent, so that index 0 below is the user's change.
    page.values.clear();
    CFancySlider* contrast = tune.SliderOfColumn(2);
    contrast->SetValue(35);
    // SetValue is followed by the message that a user's drag would send; its wParam names the
    // slider by window handle.
    SendMessageW(tune.GetSafeHwnd(), kFancySliderChanged, reinterpret_cast<WPARAM>(contrast->GetSafeHwnd()), 0);
    ASSERT_EQ(page.values.size(), 1u);
    EXPECT_EQ(page.values[0].contrast, 35);
    EXPECT_EQ(page.values[0].sharpness, 0);
    EXPECT_EQ(page.values[0].secondDetail, 0);
    // The record is whole: columns nobody touched come with their defaults, and for feathering
    // that is 30, not 0.
    EXPECT_EQ(page.values[0].feathering, 30);
    EXPECT_EQ(tune.Table().GetRow(1)[2], 35);
    EXPECT_EQ(group.groupChanges, 1);

    // Resetting another entry keeps the selected one on screen.
    tune.ResetEntry(4);
    EXPECT_EQ(contrast->GetValue(), 35);
    EXPECT_EQ(page.values.back().contrast, 35);
}

TEST_F(SelectiveAdjustmentFilterControls, TheDetailVariantHidesItsSecondValue)
{
    CSelectiveAdjustmentFilterControlsDlg detail(CSelectiveAdjustmentValueTable::Variant::Detail);
    detail.Table().DevelopTarget() = {3, 3, 3};
    ASSERT_TRUE(detail.CreateControls(&group));
    ASSERT_TRUE(detail.SliderOfColumn(5));
    ASSERT_TRUE(detail.SliderOfColumn(6));
    // The dialog is not shown, so plain visibility would be false for every child. isVisibleTo
    // asks whether the slider would appear along with the dialog, and so finds one that was hidden
    // by itself.
    EXPECT_FALSE(detail.SliderOfColumn(6)->isVisibleTo(&detail));
    EXPECT_EQ(detail.SliderOfColumn(0), nullptr);
    CDevelopParams settings;
    settings.DetailGradients.entries[0].Sharpness = 44;
    detail.LoadEntries(0, settings);
    EXPECT_EQ(detail.SliderOfColumn(5)->GetValue(), 44);
}

TEST_F(SelectiveAdjustmentFilterControls, TheSlotRowShowsTheLoadedEntriesAndRemovesTheSelectedOne)
{
    CDevelopBrushSelectionDlg row;
    row.Slots().DevelopTarget() = {2, 2, 3};
    ASSERT_TRUE(row.CreateControls(&group));
    row.SetNotifyWindow(page.GetSafeHwnd());
    CDevelopParams settings;
    settings.TuningBrushes.entries[1].Enabled = settings.TuningBrushes.entries[1].Active = 1;
    settings.TuningBrushes.entries[4].Enabled = settings.TuningBrushes.entries[4].Active = 1;
    row.LoadSlots(&settings);
    // Entries 1 and 4 are both in use, and loading selects 4. The active boxes are separate from
    // the selection: box 1 is checked although its button is not.
    EXPECT_EQ(row.EntryButton(4)->GetCheck(), 1);
    EXPECT_EQ(row.EntryButton(1)->GetCheck(), 0);
    EXPECT_TRUE(row.ActiveBox(1)->isChecked());
    EXPECT_FALSE(row.ActiveBox(0)->isChecked());

    page.entryCodes.clear();
    row.RemoveButton()->click();
    ASSERT_GE(page.entryCodes.size(), 2u);
    // The order counts: code 6 comes first, then 3, and the selection falls back to the remaining
    // entry 1. Further codes may follow.
    EXPECT_EQ(page.entryCodes[0], 6u);
    EXPECT_EQ(page.entryCodes[1], 3u);
    EXPECT_EQ(row.EntryButton(1)->GetCheck(), 1);

    // Hovering an entry whose box is clear asks for no highlight; leaving it still ends one.
    row.ActiveBox(1)->click();
    EXPECT_FALSE(row.ActiveBox(1)->isChecked());
    const auto button = reinterpret_cast<WPARAM>(row.EntryButton(1)->GetSafeHwnd());
    SendMessageW(row.GetSafeHwnd(), ZELBUTTON_MSG_HOVER, button, 0);
    SendMessageW(row.GetSafeHwnd(), ZELBUTTON_MSG_NOHOVER, button, 0);
    // Comparing the whole list also shows that the hover sent nothing; the 4 comes from the
    // pointer leaving.
    EXPECT_EQ(page.highlights, std::vector<std::int32_t>{4});
}

} // namespace
