// The selective-adjustment value table and entry slots, with their messages to a recording
// develop page window.

#include "develop/SelectiveAdjustmentEntries.h"

#include "platform/widgets/CWnd.h"
#include "tests/support/TestApplication.h"

#include <gtest/gtest.h>

#include <vector>

namespace {

// Keeps a copy of one message that the value table or the slots send to the develop page. The
// tests point both at a RecordingPage, act on them, and compare the recorded order and contents.
// An entry message fills code and, for two codes, record; a values message fills only values and
// leaves code at 0. Copying matters because the message carries just a pointer into the sender's
// data.
struct Sent {
    UINT message;
    WPARAM code;
    std::vector<std::int32_t> record;
    SelectiveAdjustmentValues values;
};

class RecordingPage : public CWnd {
public:
    // A real window is created so that GetSafeHwnd gives the senders a handle to send to.
    RecordingPage() { Create(u"", RECT{0, 0, 100, 100}, nullptr, 0); }
    ~RecordingPage() override { DestroyHandle(); }
    LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override
    {
        if (message == kSelAdjEntryMessage) {
            Sent sent{message, wParam, {}, {}};
            const auto* record = reinterpret_cast<const std::int32_t*>(lParam);
            // The code tells how long the record is: six numbers for a state report (3), four for
            // a removal (6). For other codes lParam is not read.
            if (wParam == 3)
                sent.record.assign(record, record + 6);
            else if (wParam == 6)
                sent.record.assign(record, record + 4);
            sent_.push_back(sent);
        } else if (message == kSelAdjValuesMessage) {
            // Here the pointer travels in wParam, not in lParam as with the entry message.
            sent_.push_back({message, 0, {}, *reinterpret_cast<const SelectiveAdjustmentValues*>(wParam)});
        }
        return CWnd::WindowProc(message, wParam, lParam);
    }
    // Values messages are left out because their filler code 0 would look like the selection code
    // of kind 2.
    std::vector<WPARAM> Codes() const
    {
        std::vector<WPARAM> codes;
        for (const Sent& s : sent_)
            if (s.message == kSelAdjEntryMessage)
                codes.push_back(s.code);
        return codes;
    }
    std::vector<Sent> sent_;
};

class SelectiveAdjustmentEntries : public ::testing::Test {
protected:
    static void SetUpTestSuite() { orquil::test::EnsureApplication(); }
    // A fixture member, so the window outlives the tables and slots that the test bodies create as
    // locals.
    RecordingPage page;
};

TEST_F(SelectiveAdjustmentEntries, LoadedValuesFillTheTableAndTheRecordCarriesTheSelectedRow)
{
    CSelectiveAdjustmentValueTable tune(CSelectiveAdjustmentValueTable::Variant::Tune);
    // The first two numbers pick the list in the settings: 3 with 2 reads TuningGradients, and 2
    // with 3 reads DetailBrushes. The variant decides separately which fields of an entry are
    // taken.
    tune.DevelopTarget() = {3, 2, 3};
    tune.SetNotifyWindow(page.GetSafeHwnd());
    CDevelopParams settings;
    AdjustmentLayer& entry = settings.TuningGradients.entries[2];
    entry.Exposure = -0.125;
    entry.FillLight = 0.004;
    entry.Contrast = 7;
    entry.Sharpness = 99; // not a Tune value
    tune.LoadEntries(2, settings);
    EXPECT_EQ(tune.GetRow(2), (CSelectiveAdjustmentValueTable::Row{-13, 0, 7, 0, 0, 0, 0}));
    ASSERT_EQ(page.sent_.size(), 1u);
    // The record is made from the slider value, not from the stored one: -0.125 shows as -13 and
    // is sent as -0.13.
    EXPECT_DOUBLE_EQ(page.sent_[0].values.exposure, -0.13);
    EXPECT_EQ(page.sent_[0].values.contrast, 7);
    EXPECT_EQ(page.sent_[0].values.sharpness, 0);
    EXPECT_EQ(page.sent_[0].values.feathering, 30);

    // A user change sends the shown values, then stores them in the selected row.
    CSelectiveAdjustmentValueTable::Row moved = tune.Shown();
    moved[2] = 40;
    tune.OnSlidersChanged(moved);
    EXPECT_EQ(page.sent_.back().values.contrast, 40);
    EXPECT_EQ(tune.GetRow(2)[2], 40);

    // Resetting another entry zeroes its row; the record still carries the selected one.
    tune.ResetEntry(5);
    EXPECT_EQ(page.sent_.back().values.contrast, 40);

    // A kind that names no list changes nothing and sends nothing.
    const std::size_t before = page.sent_.size();
    tune.DevelopTarget() = {7, 2, 3};
    tune.LoadEntries(0, settings);
    EXPECT_EQ(page.sent_.size(), before);
    // The unknown kind is turned down before the selection changes; entry 0 was asked for, and 2
    // remains.
    EXPECT_EQ(tune.GetSelectedEntry(), 2);

    CSelectiveAdjustmentValueTable detail(CSelectiveAdjustmentValueTable::Variant::Detail);
    detail.DevelopTarget() = {3, 2, 3};
    detail.LoadEntries(2, settings);
    // The same entry read by the other variant: only the sharpness of 99 arrives, and the Tune
    // fields stay 0.
    EXPECT_EQ(detail.GetRow(2), (CSelectiveAdjustmentValueTable::Row{0, 0, 0, 0, 0, 99, 0}));
}

TEST_F(SelectiveAdjustmentEntries, LoadingEnabledEntriesSelectsTheLast)
{
    CDevelopBrushSelection slots;
    slots.DevelopTarget() = {2, 3, 3};
    slots.Initialise();
    // Set after Initialise, so nothing sent during the set-up can reach the page and disturb the
    // counts.
    slots.SetNotifyWindow(page.GetSafeHwnd());
    CDevelopParams settings;
    settings.DetailBrushes.entries[1].Enabled = 1;
    settings.DetailBrushes.entries[1].Active = 1;
    settings.DetailBrushes.entries[4].Enabled = 1;
    settings.DetailBrushes.entries[4].Active = 0;
    slots.LoadSlots(&settings);

    EXPECT_EQ(slots.GetSelectedSlot(), 4);
    for (int i = 0; i < CDevelopBrushSelection::kSlots; ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(slots.GetSlot(i).inUse, i == 1 || i == 4);
    }
    EXPECT_FALSE(slots.GetSlot(4).active);
    EXPECT_TRUE(slots.GetSlot(1).active);
    // Two selections announced (code kind - 2), with the state reports between them; entry 4 is
    // reported active by its selection and then inactive.
    EXPECT_EQ(page.Codes(), (std::vector<WPARAM>{3, 0, 3, 0, 3}));
    // The order is slot, in use, active, then the three target numbers: slot 4 is in use but
    // inactive.
    EXPECT_EQ(page.sent_.back().record, (std::vector<std::int32_t>{4, 1, 0, 2, 3, 3}));

    page.sent_.clear();
    // A null pointer leaves the slots as they are. Settings with no enabled entry differ: they
    // empty the slots and put slot 0 in use, so there is always one selected.
    slots.LoadSlots(nullptr);
    EXPECT_TRUE(page.sent_.empty());
    CDevelopParams none;
    slots.LoadSlots(&none);
    EXPECT_EQ(slots.GetSelectedSlot(), 0);
    EXPECT_TRUE(slots.GetSlot(0).inUse);
    EXPECT_FALSE(slots.GetSlot(4).inUse);
}

TEST_F(SelectiveAdjustmentEntries, RemovingTheSelectedEntryTellsThePageThenOpensTheNearestBelow)
{
    CDevelopBrushSelection slots;
    slots.DevelopTarget() = {3, 2, 3};
    slots.Initialise();
    slots.SetNotifyWindow(page.GetSafeHwnd());
    slots.OpenSlot(1);
    slots.OpenSlot(2);
    page.sent_.clear();

    slots.ClearSlot(2);
    const std::vector<WPARAM> codes = page.Codes();
    // Must hold before codes[0] and codes[1] are read.
    ASSERT_GE(codes.size(), 3u);
    EXPECT_EQ(codes[0], 6u);
    // A removal names the target first and the slot last, the reverse of a state report. It comes
    // before the report that the slot is free and before the next selection.
    EXPECT_EQ(page.sent_[0].record, (std::vector<std::int32_t>{3, 2, 3, 2}));
    EXPECT_EQ(codes[1], 3u);
    EXPECT_EQ(page.sent_[1].record, (std::vector<std::int32_t>{2, 0, 0, 3, 2, 3}));
    EXPECT_EQ(slots.GetSelectedSlot(), 1);
    EXPECT_EQ(codes.back(), 1u); // the linear gradient's selection code

    // Removing entry 0 with nothing else in use resets it and selects it again.
    slots.ClearSlot(1);
    slots.ClearSlot(0);
    EXPECT_EQ(slots.GetSelectedSlot(), 0);
    EXPECT_TRUE(slots.GetSlot(0).inUse);
}

TEST_F(SelectiveAdjustmentEntries, TheResetIconClearsEverySlotAndLeavesSlotZeroSelected)
{
    CDevelopBrushSelection slots;
    slots.DevelopTarget() = {4, 2, 3};
    slots.Initialise();
    slots.SetNotifyWindow(page.GetSafeHwnd());
    // Leaves gaps on purpose: slots 2, 4 and 5 were never opened, yet the reset must announce
    // their removal too, in rising order.
    for (int i : {1, 3, 6})
        slots.OpenSlot(i);
    page.sent_.clear();
    slots.ClearAllSlots();

    std::vector<std::int32_t> removed;
    for (const Sent& s : page.sent_)
        if (s.message == kSelAdjEntryMessage && s.code == 6)
            removed.push_back(s.record[3]);
    EXPECT_EQ(removed, (std::vector<std::int32_t>{0, 1, 2, 3, 4, 5, 6}));
    EXPECT_EQ(slots.GetSelectedSlot(), 0);
    for (int i = 0; i < CDevelopBrushSelection::kSlots; ++i)
        EXPECT_EQ(slots.GetSlot(i).inUse, i == 0);
}

TEST_F(SelectiveAdjustmentEntries, ActivatingASlotReportsItOnce)
{
    CDevelopBrushSelection slots;
    slots.DevelopTarget() = {2, 2, 3};
    slots.Initialise();
    slots.SetNotifyWindow(page.GetSafeHwnd());
    // Initialise leaves slot 0 active, so one toggle switches it off and gives the activation
    // below something to change.
    slots.ToggleActive(0);
    EXPECT_FALSE(slots.GetSlot(0).active);
    page.sent_.clear();
    slots.ActivateSlot(0);
    slots.ActivateSlot(0);
    slots.ActivateSlot(9);
    // Only the first call changes a state. The repeat finds the slot active already, and slot 9
    // lies beyond the slots 0 to 6, so neither sends anything.
    ASSERT_EQ(page.sent_.size(), 1u);
    EXPECT_EQ(page.sent_[0].record[2], 1);
}

} // namespace
