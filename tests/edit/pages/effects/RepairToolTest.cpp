// The repair brush page against a recording brush host.

#include "edit/drawing/DrawingToolSettings.h"
#include "edit/pages/ToolSheets.h"
#include "edit/pages/effects/DetailBrushPage.h"
#include "edit/pages/effects/RepairToolPage.h"

#include "BrushHostSupport.h"

#include <gtest/gtest.h>

#include <utility>

namespace {

// Stands in for the edit session: it turns the page's calls into settings and logs that the tests
// read back.
class RepairHost : public orquil::test::RecordingBrushHost {
public:
    RepairHost() : RecordingBrushHost(3) {}
    void SetBrushSize(double width, double feather) override
    {
        sizes.push_back({width, feather});
        // The width arrives as a fraction and becomes pixels on a base of 500, so 0.2 gives 100.
        // It is set before the feather, which is a share of this whole number: a feather of 0.5
        // would then give 50.
        settings.Width = static_cast<int>(width * 500);
        settings.Feather = static_cast<int>(feather * settings.Width);
    }
    void SetToolObserver(IObserver* o) override { observer = o; }
    void ShowEditedPicture() override { ++editedShown; }
    int SwapOutlineAnimation(int on) override
    {
        // With no view the call answers -1, logs nothing and leaves the outline flag alone, so a
        // test can tell a refused swap from a real one.
        if (!hasView)
            return -1;
        swaps.push_back(on);
        // The earlier state is returned while the new one is stored, which is what lets the page
        // put it back on leaving.
        return std::exchange(outline, on);
    }

    std::vector<std::pair<double, double>> sizes;
    IObserver* observer = nullptr;
    int editedShown = 0;
    bool hasView = true;
    int outline = 1;
    std::vector<int> swaps;
};

// SetUp opens the page, so each test starts with the calls of that opening already in the host's
// logs.
class RepairTool : public ::testing::Test {
protected:
    static void SetUpTestSuite() { orquil::test::EnsurePagesBundle(); }
    void SetUp() override
    {
        host.image = orquil::test::MakeRamp(40, 30);
        PageInfo info;
        // The host is attached before Initialise, because Initialise sends the tool, mode and
        // sizes to it.
        page.AttachManager(info, &host);
        page.Initialise();
    }
    // Declared before the page, so it is destroyed after it; the page holds its address and is
    // also the host's observer.
    RepairHost host;
    CRepairToolDlg page;
};

// The first checks read what opening alone wrote, then a text switches from healing to cloning and
// must survive a write and a read.
TEST_F(RepairTool, HealAndCloneWriteTheirModes)
{
    EXPECT_EQ(host.tools.back(), (std::pair<int, int>{11, 1}));
    EXPECT_EQ(host.settings.BrushEffect, CRepairToolDlg::kHealMode);
    EXPECT_EQ(host.observer, &page);
    ASSERT_FALSE(host.sizes.empty());
    EXPECT_DOUBLE_EQ(host.sizes.back().first, 0.2);
    EXPECT_EQ(host.settings.CloneFeather, host.settings.Feather);
    page.SetXMLParameterString(
        PresetEntry{u"<?xml version=\"1.0\"?><command><name>HealingBrush</name><parameters><int id=\"Healing\">0</int>"
                    u"<int id=\"NibWidth\">40</int><int id=\"FeatheringRadius\">5</int></parameters></command>",
                    {}},
        0);
    EXPECT_FALSE(page.IsHeal());
    EXPECT_EQ(host.settings.BrushEffect, 8);
    std::u16string text;
    page.GetXMLParameterString(text);
    // The copy has no host attached, so reading a text must work on the page's own state alone.
    CRepairToolDlg copy;
    copy.SetXMLParameterString(PresetEntry{text, {}}, 0);
    EXPECT_FALSE(copy.IsHeal());
    EXPECT_EQ(copy.GetNib(), 40);
    EXPECT_EQ(copy.GetFeathering(), 5);
}

TEST_F(RepairTool, TheWheelAndClosingWithoutApplying)
{
    // One notch of 120 moves the nib by one, here from 20 to 21. The next message is two notches
    // down and gives 19.
    page.OnPageMessage(CDetailBrushDlg::kWheel, 120, 0);
    EXPECT_EQ(page.GetNib(), 21);
    // The delta travels as an unsigned 16-bit word: -240 becomes 65296, and the page has to read
    // it back as signed.
    page.OnPageMessage(CDetailBrushDlg::kWheel, static_cast<WPARAM>(static_cast<unsigned short>(-240)), 0);
    EXPECT_EQ(page.GetNib(), 19);
    // With shift held the same notch moves the feathering from 20 to 21 and not the nib.
    host.shift = true;
    page.OnPageMessage(CDetailBrushDlg::kWheel, 120, 0);
    EXPECT_EQ(page.GetFeathering(), 21);

    page.RevertToolEdits(); // no stroke yet: nothing undone, nothing said
    EXPECT_TRUE(host.undoneTo.empty());
    EXPECT_TRUE(host.messages.empty());
    host.position = 6; // three strokes
    page.RevertToolEdits();
    ASSERT_EQ(host.undoneTo.size(), 1u);
    // Three strokes led to position 6, so a single undo call goes back to position 3 and not one
    // call for each stroke.
    EXPECT_EQ(host.undoneTo[0], (std::pair<int, int>{3, 1}));
    // The taking-back message stands while the strokes are undone.
    EXPECT_EQ(host.messages, (std::vector<int>{CRepairToolDlg::kUndoMessageId, -CRepairToolDlg::kUndoMessageId}));

    auto sheet = MakeToolSheet(u"HEALING_BRUSH", -1, 40, &host);
    ASSERT_TRUE(sheet);
    EXPECT_EQ(sheet->GetPage(0)->GetPageKind(), 79);
}

TEST_F(RepairTool, OpeningShowsTheEditedPictureWithTheOutlineStillUntilLeft)
{
    // Opening in SetUp has already shown the edited picture once and swapped the outline from 1 to
    // 0.
    EXPECT_EQ(host.editedShown, 1);
    EXPECT_EQ(host.outline, 0);
    page.OnPageDeactivate();
    EXPECT_EQ(host.outline, 1);
    page.OnPageDeactivate(); // put back once only
    EXPECT_EQ(host.swaps, (std::vector<int>{0, 1}));

    // Without a view nothing is saved and leaving puts nothing back.
    RepairHost bare;
    bare.hasView = false;
    CRepairToolDlg other;
    PageInfo info;
    other.AttachManager(info, &bare);
    other.Initialise();
    // The view appears only after opening. A swap would now succeed, so the empty log proves that
    // the page remembers it saved nothing and does not write the -1 answer back.
    bare.hasView = true;
    other.OnPageDeactivate();
    EXPECT_TRUE(bare.swaps.empty());
    EXPECT_EQ(bare.outline, 1);
}

} // namespace
