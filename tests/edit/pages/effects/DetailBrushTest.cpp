// The detail brush page against a recording brush host: nib ranges from the picture, the settings
// it pushes, the wheel, and the strokes undone when the tool closes without applying.

#include "edit/drawing/DrawingToolSettings.h"
#include "edit/pages/ToolSheets.h"
#include "edit/pages/effects/DetailBrushPage.h"
#include "imaging/CEITCCXMLParser.h"

#include "BrushHostSupport.h"

#include <gtest/gtest.h>

namespace {

// Opens the page on a ramp picture of a chosen size and reads what it pushes into the recording
// host: tool, settings, undo moves and messages. The host starts at undo position 7, which the
// page must remember while it is open. One host serves a whole test, so its counters run on when a
// test opens several pages. Open hands the page a pointer to that host, which outlives the pages
// because they are locals of the test.
class BrushHost : public orquil::test::RecordingBrushHost {
public:
    BrushHost() : RecordingBrushHost(7) {}
};

class DetailBrush : public ::testing::Test {
protected:
    static void SetUpTestSuite() { orquil::test::EnsurePagesBundle(); }
    std::unique_ptr<CDetailBrushDlg> Open(int width, int height)
    {
        host.image = orquil::test::MakeRamp(width, height);
        auto page = std::make_unique<CDetailBrushDlg>();
        PageInfo info;
        page->AttachManager(info, &host);
        page->Initialise();
        return page;
    }
    BrushHost host;
};

TEST_F(DetailBrush, TheNibFollowsThePicture)
{
    // These widths agree with a quarter of the diagonal: 4000 x 3000 has a diagonal of 5000,
    // giving 1250. A 1 x 1 picture still gets a nib of 1, and only an empty one gets 0.
    EXPECT_EQ(orquil::effects::MaxNibWidth(4000, 3000), 1250);
    EXPECT_EQ(orquil::effects::MaxNibWidth(6, 6), 2);
    EXPECT_EQ(orquil::effects::MaxNibWidth(2000, 1500), 625);
    EXPECT_EQ(orquil::effects::MaxNibWidth(1, 1), 1);
    EXPECT_EQ(orquil::effects::MaxNibWidth(0, 0), 0);
    auto small = Open(6, 6);
    EXPECT_EQ(small->GetMaxNib(), 2);
    EXPECT_EQ(small->GetDefaultNib(), 1);
    auto page = Open(2000, 1500);
    EXPECT_EQ(page->GetDefaultNib(), 125);
    ASSERT_FALSE(host.tools.empty());
    EXPECT_EQ(host.tools.back(), (std::pair<int, int>{11, 1}));
    EXPECT_EQ(host.editedPictures, 2) << "each opening shows the edited picture, without a secondary image";
    EXPECT_EQ(host.settings.Width, 125);
    EXPECT_EQ(host.settings.Feather, 25); // 20 % of the nib
    EXPECT_EQ(host.settings.BrushEffect, 5);
    page->SetBlur(false);
    EXPECT_EQ(host.settings.BrushEffect, 6);

    std::u16string text;
    page->GetXMLParameterString(text);
    CEITCCXMLParser parser;
    ASSERT_TRUE(parser.Parse(text));
    std::int32_t nib = 0;
    ASSERT_TRUE(parser.ReadInt(u"NibWidth", nib));
    EXPECT_EQ(nib, 20);
    auto copy = Open(2000, 1500);
    // The text holds the nib as a percentage, 20 for 125 of 625, so reading it on a picture of the
    // same size gives 125 again.
    copy->SetXMLParameterString(PresetEntry{text, {}}, 0);
    EXPECT_FALSE(copy->IsBlur());
    EXPECT_EQ(copy->GetNib(), 125);
}

TEST_F(DetailBrush, TheBlurHintShowsWhileTheBrushBlurs)
{
    auto page = Open(2000, 1500);
    ASSERT_TRUE(page->Create(nullptr));
    QLabel* hint = page->GetBlurHint();
    ASSERT_NE(hint, nullptr);
    EXPECT_FALSE(hint->text().startsWith(u'#')) << "the hint's text is in the bundle";
    EXPECT_FALSE(hint->isHidden());
    page->SetBlur(false);
    EXPECT_TRUE(hint->isHidden());
    page->SetBlur(true);
    EXPECT_FALSE(hint->isHidden());
}

TEST_F(DetailBrush, TheWheelStepsTheNibOrTheFeathering)
{
    auto page = Open(4000, 3000);
    EXPECT_EQ(page->GetNib(), 250);
    page->OnPageMessage(CDetailBrushDlg::kWheel, 120, 0);
    EXPECT_EQ(page->GetNib(), 268); // 1250 x 0.015 = 18
    // Two notches back take off 2 x 18 from 268. The cast to unsigned short keeps the negative
    // distance within the low 16 bits of the WPARAM instead of spreading its sign.
    page->OnPageMessage(CDetailBrushDlg::kWheel, static_cast<WPARAM>(static_cast<unsigned short>(-240)), 0);
    EXPECT_EQ(page->GetNib(), 232);
    host.shift = true;
    page->OnPageMessage(CDetailBrushDlg::kWheel, 120, 0);
    EXPECT_EQ(page->GetFeathering(), 21);
    // Shift is still down, yet this message sets the nib, and a value beyond the range ends at the
    // maximum.
    page->OnPageMessage(CDetailBrushDlg::kBrushValue, 0, 99999);
    EXPECT_EQ(page->GetNib(), 1250);
}

TEST_F(DetailBrush, ClosingWithoutApplyingUndoesTheStrokes)
{
    auto page = Open(300, 200);
    page->RevertToolEdits();
    EXPECT_TRUE(host.undoneTo.empty());
    EXPECT_TRUE(host.messages.empty()) << "nothing to take back, nothing said";
    // The position goes from 7 to 10, and the rewind sets it back to 7, which is why the next call
    // finds nothing to do.
    host.position += 3; // three strokes
    page->RevertToolEdits();
    ASSERT_EQ(host.undoneTo.size(), 1u);
    EXPECT_EQ(host.undoneTo[0], (std::pair<int, int>{7, 1}));
    EXPECT_EQ(host.messages, (std::vector<int>{CDetailBrushDlg::kUndoMessageId, -CDetailBrushDlg::kUndoMessageId}))
        << "the view says the strokes are being taken back";
    page->RevertToolEdits(); // nothing more to undo
    EXPECT_EQ(host.undoneTo.size(), 1u);

    auto sheet = MakeToolSheet(u"DETAIL_BRUSH", -1, 40, &host);
    ASSERT_TRUE(sheet);
    EXPECT_EQ(sheet->GetPage(0)->GetPageKind(), 90);
}

} // namespace
