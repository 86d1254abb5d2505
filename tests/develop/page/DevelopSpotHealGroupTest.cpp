// The Repair tab's spot-heal group: the brush's mode and values, the wheel over the view, the
// brush's notices, and the strokes the page keeps in the settings.

#include "develop/page/CDevelopRedEyeGroup.h"
#include "develop/page/CDevelopSpotHealGroup.h"
#include "platform/window/WindowFunctions.h"
#include "tests/support/TestApplication.h"
#include "ui/sliders/CFancySlider.h"

#include <QRadioButton>
#include <QTest>

#include <gtest/gtest.h>

#include <vector>

namespace {

/// The page as the group sees it: it records the brush calls and the repair settings.
class FakePage : public IDevelopCallback {
public:
    void GetDevelopSettings(CDevelopParams& out) override { out = settings; }
    // The mask is dropped and the whole set replaced, so this fake cannot show whether a group
    // passed the right mask.
    int SetDevelopSettings(const CDevelopParams& in, const DevelopGroupMask*) override
    {
        settings = in;
        return 1;
    }
    // Both kinds of change notice raise the same counter; a test that finds it unmoved has ruled
    // out both.
    void OnSettingsChanged(int) override { ++changes; }
    void OnSettingsChangedWithHistory(const std::u16string&, int) override { ++changes; }
    BOOL IsRawImage() override { return FALSE; }
    BOOL IsGrayscaleImage() override { return FALSE; }
    void GetInitialSettings(CDevelopParams& out) override { out = CDevelopParams(0); }
    void ShowScreenMessage(const std::u16string&, double) override {}
    void Undo() override {}
    void Redo() override {}
    void AddHistoryEntry(int, const std::u16string&) override {}
    BOOL IsAtDefaults(const DevelopGroupMask*, BOOL) override { return TRUE; }
    BOOL GetAutoCollapse() override { return FALSE; }
    void SetAutoCollapse(BOOL, BOOL) override {}
    // Pointers are kept as given or not given, since the tests ask whether the group passed an
    // owner and an observer, not which.
    void SetRepairBrushTool(BOOL on, int mode, CDevelopGroup* owner, IObserver* observer) override
    {
        brush.push_back({on != FALSE, mode, owner != nullptr, observer != nullptr});
    }
    // The strokes live on the page, not in the group. These two calls copy the strokes and nothing
    // else, so a flag such as Active has to be written by the group itself.
    void WriteRepairSettings(CDevelopParams& out) override { out.CloneHeal.strokes = strokes; }
    void LoadRepairSettings(const CDevelopParams& in) override { strokes = in.CloneHeal.strokes; }

    struct BrushCall {
        bool on;
        int mode;
        bool owner, observer;
    };
    std::vector<BrushCall> brush;
    std::vector<std::u16string> strokes;
    CDevelopParams settings{0};
    int changes = 0;
};

/// The window the brush values go to.
class BrushOwner : public CWnd {
public:
    // The window is created here so that its handle already exists when the fixture passes it to
    // the group.
    BrushOwner() { Create(u"", RECT{0, 0, 50, 50}, nullptr, 0); }
    ~BrushOwner() override { DestroyHandle(); }
    LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override
    {
        // wParam is a pointer to two ints, size first and feathering second. They are copied
        // during the call, so nothing depends on how long the sender keeps the array.
        if (message == CDevelopSpotHealGroup::kBrushValuesMessage) {
            const int* v = reinterpret_cast<const int*>(wParam);
            values.push_back({v[0], v[1]});
        }
        return CWnd::WindowProc(message, wParam, lParam);
    }
    std::vector<std::pair<int, int>> values;
};

class DevelopSpotHealGroupTest : public ::testing::Test {
protected:
    // The page and the owner window are set before CreateGroup because creating the group already
    // sends the brush values. Set later, the window would miss that first message, which the first
    // test counts.
    void SetUp() override
    {
        orquil::test::EnsureApplication();
        ownerWindow = std::make_unique<BrushOwner>();
        group = std::make_unique<CDevelopSpotHealGroup>();
        group->SetDevelopCallback(&page);
        group->SetOwnerWindow(ownerWindow->GetSafeHwnd());
        group->CreateGroup(nullptr);
    }
    // The group goes before the window whose handle it was given. The page is a plain member
    // declared first, so it outlives both.
    void TearDown() override
    {
        group.reset();
        ownerWindow.reset();
    }

    FakePage page;
    std::unique_ptr<BrushOwner> ownerWindow;
    std::unique_ptr<CDevelopSpotHealGroup> group;
};

} // namespace

TEST_F(DevelopSpotHealGroupTest, TheModeButtonsSwitchTheBrushAndItsValuesFollow)
{
    // Set up: heal is checked, the values go out once.
    ASSERT_EQ(ownerWindow->values.size(), 1u);
    EXPECT_EQ(ownerWindow->values.back(), std::make_pair(25, 25));
    EXPECT_TRUE(group->GetHealButton()->isChecked());
    EXPECT_EQ(group->GetBrushMode(), CDevelopSpotHealGroup::kHealMode);

    // Heal is checked from the start, so Clone is clicked first to get a real switch. That this
    // makes the first recorded call also shows that creating the group leaves the brush alone.
    QTest::mouseClick(group->GetCloneButton(), Qt::LeftButton);
    ASSERT_EQ(page.brush.size(), 1u);
    EXPECT_TRUE(page.brush[0].on);
    EXPECT_EQ(page.brush[0].mode, CDevelopSpotHealGroup::kCloneMode);
    EXPECT_TRUE(page.brush[0].owner && page.brush[0].observer);
    QTest::mouseClick(group->GetHealButton(), Qt::LeftButton);
    ASSERT_EQ(page.brush.size(), 2u);
    EXPECT_EQ(page.brush[1].mode, CDevelopSpotHealGroup::kHealMode);
    // One message from creation and one from each of the two clicks make three.
    EXPECT_EQ(ownerWindow->values.size(), 3u);

    // Putting the tool away is also a brush call, with on false and the off mode, so the last
    // record tells the state.
    group->ActivateTool(false);
    EXPECT_FALSE(page.brush.back().on);
    EXPECT_EQ(page.brush.back().mode, CDevelopSpotHealGroup::kBrushOff);

    // A slider move sends the values and nothing else: no render, no switch.
    const int changes = page.changes;
    group->MoveSlider(CDevelopSpotHealGroup::kSizeSlider, 60);
    EXPECT_EQ(ownerWindow->values.back(), std::make_pair(60, 25));
    EXPECT_EQ(page.changes, changes);
    // Moving a slider does not switch the group on either; painting does, as the notices test
    // shows.
    EXPECT_EQ(group->GetEnabled(), 0);
}

TEST_F(DevelopSpotHealGroupTest, TheWheelOverTheViewMovesSizeOrWithShiftFeathering)
{
    // The cases build on each other, starting from 25 and 25. A turn of 120 is one step: 25 + 1 =
    // 26, then -240 gives 24. Later 24 - 40 is held at 1, and 23 + 200 at 100. Changing one row
    // shifts the expected values of those after it.
    struct Case {
        int delta;
        bool shift;
        int size, feathering;
    } const cases[] = {
        {120, false, 26, 25},
        {-240, false, 24, 25},
        {120, true, 24, 26},
        {-360, true, 24, 23},
        {-120 * 40, false, 1, 23}, // held at the ends
        {120 * 200, true, 1, 100},
    };
    // Shift rows call OnViewWheel directly, where the flag can be passed. The others go through
    // the message, where the turn is widened with its sign so that negative turns survive the trip
    // in wParam.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.delta);
        // The view's message carries the turn; Shift is read as it is held.
        if (c.shift)
            group->OnViewWheel(c.delta, true);
        else
            SendMessageW(group->GetSafeHwnd(), CDevelopSpotHealGroup::kViewWheelMessage,
                         static_cast<WPARAM>(static_cast<std::intptr_t>(c.delta)), 0);
        // Both sliders are checked after each turn, so one that moves the wrong slider fails too.
        EXPECT_EQ(group->GetSliderPosition(CDevelopSpotHealGroup::kSizeSlider), c.size);
        EXPECT_EQ(group->GetSliderPosition(CDevelopSpotHealGroup::kFeatheringSlider), c.feathering);
    }
}

TEST_F(DevelopSpotHealGroupTest, TheBrushsNoticesAndTheStrokesInTheSettings)
{
    // Creation has already sent values, so the test counts from here rather than from zero.
    const std::size_t sent = ownerWindow->values.size();
    group->OnNotify(CDevelopSpotHealGroup::kBrushWantsValues, nullptr);
    EXPECT_EQ(ownerWindow->values.size(), sent + 1);
    EXPECT_EQ(group->GetEnabled(), 0);
    // A painted stroke switches the group on, while the request for values above left it off.
    group->OnNotify(CDevelopSpotHealGroup::kBrushPainted, nullptr);
    EXPECT_EQ(group->GetEnabled(), 1);
    group->OnNotify(7, nullptr); // others are not the group's
    // Still one more than at the start: neither the painting notice nor the unknown one sends
    // values.
    EXPECT_EQ(ownerWindow->values.size(), sent + 1);

    // The strokes go through the page both ways; a mask without the group loads nothing.
    CDevelopParams in(0);
    in.CloneHeal.Active = 1;
    in.CloneHeal.Version = 7;
    in.CloneHeal.strokes = {u"stroke one", u"stroke two"};
    // Only red eye is marked in this mask, so the strokes must not reach the page.
    DevelopGroupMask other;
    other.SetAllTo(0);
    other.RedEye = 1;
    group->SetParameters(in, &other);
    EXPECT_TRUE(page.strokes.empty());
    // A null mask stands for all groups, so the same settings now load.
    group->SetParameters(in, nullptr);
    EXPECT_EQ(page.strokes.size(), 2u);
    // The result starts from defaults, so what is found in it came from the group and, for the
    // strokes, from the page.
    CDevelopParams out(0);
    group->GetParameters(out);
    EXPECT_EQ(out.CloneHeal.Active, 1);
    EXPECT_EQ(out.CloneHeal.strokes, in.CloneHeal.strokes);
}

TEST_F(DevelopSpotHealGroupTest, TheRedEyeToolTurnsTheBrushOff)
{
    CDevelopRedEyeGroup redEye;
    redEye.SetDevelopCallback(&page);
    redEye.CreateGroup(nullptr);
    redEye.ActivateTool(false);
    // The spot-heal group from the fixture makes no brush call unless asked, so this record comes
    // from the red-eye group, which reports to the same page.
    ASSERT_FALSE(page.brush.empty());
    EXPECT_FALSE(page.brush.back().on);
    EXPECT_EQ(page.brush.back().mode, CDevelopSpotHealGroup::kBrushOff);
}
