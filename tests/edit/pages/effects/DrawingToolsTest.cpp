// The drawing tools page against a recording brush host.

#include "edit/drawing/DrawingToolSettings.h"
#include "edit/pages/ToolSheets.h"
#include "edit/pages/effects/DetailBrushPage.h"
#include "edit/pages/effects/DrawingToolsPage.h"

#include "BrushHostSupport.h"

#include <gtest/gtest.h>

namespace {

// Drives the drawing tools page through tool choices, preset texts, wheel messages and closing,
// and reads the results from the host's settings and records. Choosing a tool makes this host
// overwrite blend mode and opacity, so the page has to write its own values back after the
// selection. The host starts at undo position 2, the point to which unapplied strokes are rewound.
// Selected kinds go to a list of their own, and the base class's tool list stays empty.
class DrawingHost : public orquil::test::RecordingBrushHost {
public:
    DrawingHost() : RecordingBrushHost(2) {}
    void SelectDrawingTool(int kind, int) override
    {
        kinds.push_back(kind);
        settings.BlendMode = 77; // a tool change disturbs them; the page carries them over
        settings.Opacity = 1;
    }

    std::vector<int> kinds;
};

class DrawingTools : public ::testing::Test {
protected:
    static void SetUpTestSuite() { orquil::test::EnsurePagesBundle(); }
    void Open(int width, int height)
    {
        host.image = orquil::test::MakeRamp(width, height);
        page = std::make_unique<CDrawingToolsDlg>();
        PageInfo info;
        page->AttachManager(info, &host);
        page->Initialise();
    }
    DrawingHost host;
    // Declared after the host, so it is destroyed first, while the host it was attached to still
    // exists.
    std::unique_ptr<CDrawingToolsDlg> page;
};

TEST_F(DrawingTools, WidthsFollowThePicture)
{
    EXPECT_EQ(orquil::effects::MaxBrushWidth(2000, 1500), 312);
    EXPECT_EQ(orquil::effects::MaxBrushWidth(10, 10), 1);
    Open(2000, 1500);
    EXPECT_EQ(page->GetMaxWidth(), 312);
    EXPECT_EQ(host.kinds.back(), 11);
    host.settings.BlendMode = 3;
    host.settings.Opacity = 60;
    // Selecting the ellipse sets 77 and 1 in the host, so finding 3 and 60 afterwards proves that
    // the page restored them.
    page->ChooseTool(CDrawingToolsDlg::kEllipse);
    EXPECT_EQ(host.kinds.back(), 8);
    EXPECT_EQ(host.settings.BlendMode, 3);
    EXPECT_EQ(host.settings.Opacity, 60);
    // This text names no tool, so the ellipse stays chosen. The width is a percentage of the
    // maximum: 10 % of 312 is 31.2, cut to 31.
    page->SetXMLParameterString(
        PresetEntry{u"<?xml version=\"1.0\"?><command><name>PencilingBrush</name><parameters>"
                    u"<float id=\"NibWidth\">10.000000</float><int id=\"FeatheringRadius\">20</int></parameters></command>",
                    {}},
        0);
    EXPECT_EQ(page->GetWidth(), 31);
    EXPECT_EQ(host.settings.Feather, 31); // 20 % x 31 x 5
    std::u16string text;
    page->GetXMLParameterString(text);
    CDrawingToolsDlg copy;
    PageInfo info;
    // The copy is attached but not initialised. Its width of 31 shows that the range is already
    // known when the text is read.
    copy.AttachManager(info, &host);
    copy.SetXMLParameterString(PresetEntry{text, {}}, 0);
    EXPECT_EQ(copy.GetWidth(), 31);
    EXPECT_EQ(copy.GetToolKind(), 8);
}

TEST_F(DrawingTools, TheArrowWritesItsLineEnds)
{
    Open(300, 200);
    // Arrow and line select the same kind, 6, and differ only in the settings. Choosing the line
    // after the arrow checks that the line ends are cleared again.
    page->ChooseTool(CDrawingToolsDlg::kArrow);
    EXPECT_EQ(host.kinds.back(), 6);
    EXPECT_EQ(host.settings.ArrowMode, 2);
    EXPECT_EQ(host.settings.PenStyle, 0x2200);
    page->ChooseTool(CDrawingToolsDlg::kLine);
    EXPECT_EQ(host.kinds.back(), 6);
    EXPECT_EQ(host.settings.ArrowMode, 0);
    EXPECT_EQ(host.settings.PenStyle, 0);
    // Fill with the line shows the background colour although the line's row hides it.
    page->SetFill(true);
    EXPECT_TRUE(page->IsBackgroundPickerShown());
    EXPECT_EQ(host.settings.Fill, 1);
}

TEST_F(DrawingTools, TheWheelAndClosingWithoutApplying)
{
    Open(300, 200);
    host.shift = true;
    const int feather = page->GetFeathering();
    page->OnPageMessage(CDetailBrushDlg::kWheel, 120, 0);
    EXPECT_EQ(page->GetFeathering(), feather + 1);
    EXPECT_EQ(host.editedPictures, 1) << "opening shows the edited picture, without a secondary image";
    page->RevertToolEdits();
    EXPECT_TRUE(host.messages.empty()) << "nothing drawn, nothing taken back";
    // Three positions past the starting 2, as if strokes had been drawn since the page opened.
    host.position = 5;
    page->RevertToolEdits();
    ASSERT_EQ(host.undoneTo.size(), 1u);
    EXPECT_EQ(host.undoneTo[0], (std::pair<int, int>{2, 1}));
    EXPECT_EQ(host.messages, (std::vector<int>{kTakeBackMessageId, -kTakeBackMessageId}))
        << "the view says the strokes are being taken back";
    auto sheet = MakeToolSheet(u"DRAWING_TOOLS", -1, 40, &host);
    ASSERT_TRUE(sheet);
    EXPECT_EQ(sheet->GetPage(0)->GetPageKind(), 80);
}

} // namespace
