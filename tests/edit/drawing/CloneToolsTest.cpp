// The clone and repair tools over a fake frame with an edit session on made pictures.

#include "DrawingFakes.h"
#include "edit/drawing/CloneTools.h"
#include "edit/drawing/DrawingToolFactory.h"
#include "platform/lang/LanguageBundle.h"
#include "tests/support/TestApplication.h"

#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <string>
#include <vector>

using namespace drawing_test;

namespace {

// Drives the tools with button and mouse calls on a fake host, then reads the session's image and
// its list of recorded changes. A right click picks the source, the next left click fixes the
// anchor, and the offset between them holds for the stroke, which leaves one record. The key
// source and the language bundle are shared by the whole process, so the fixture sets the keys
// before each test and clears them after it.
class CloneToolsTest : public ::testing::Test {
protected:
    // Texts are looked up by number in the bundle, so it must be loaded before a tool or a test
    // asks for one. A bundle that another suite has loaded is kept.
    static void SetUpTestSuite()
    {
        orquil::test::EnsureApplication();
        if (!orquil::lang::IsBundleLoaded())
            orquil::lang::LoadBundle(ORQUIL_LANGUAGE_BUNDLE);
    }
    // Reports each key as up, so a key held down on the machine cannot change what a click does.
    void SetUp() override { CDrawingTool::SetKeyStateSource([](int) { return false; }); }
    // The key source is static and would otherwise carry over into the tests that follow.
    void TearDown() override { CDrawingTool::SetKeyStateSource({}); }
    // Up to 64 pixels a side, blue names the column and green the row: pixel (10,12) has 40 and
    // 48. A copy from the wrong place therefore shows. Beyond that size the two values repeat.
    static CDIBPtr Pattern(int width, int height)
    {
        CDIBPtr image = MakeImage(width, height, 0);
        for (int y = 0; y < height; ++y)
            for (int x = 0; x < width; ++x)
                SetPixel(image, x, y, static_cast<BYTE>(x * 4), static_cast<BYTE>(y * 4),
                         static_cast<BYTE>((x * 37) ^ (y * 91)));
        return image;
    }
};

TEST_F(CloneToolsTest, PaintingWithoutASourceIsRefusedOnceAndDrawsNothing)
{
    for (const int type : {kCloneTool, kRepairTool}) {
        FakeDrawingHost host(true);
        host.SetImage(Pattern(64, 64));
        auto tool = CreateDrawingTool(type, &host);
        ASSERT_NE(tool, nullptr);
        // Zero means the click did not start a stroke. The move and the release still arrive, as
        // they would from a real mouse, and must not report a second time.
        EXPECT_EQ(tool->OnButtonDown(POINT{30, 30}, MK_LBUTTON), 0);
        tool->OnMouseMove(POINT{40, 30});
        tool->OnButtonUp(POINT{40, 30}, 0);
        EXPECT_EQ(host.noSourceReports, 1) << type;
        EXPECT_TRUE(host.sessionHost.recorded.empty());
    }
}

// An open tool sheet that keeps the hints handed to its page.
class HintSheet : public IFilterBase {
public:
    std::u16string GetKey() const override { return u"HEALING_BRUSH"; }
    void GetCapabilities(SheetCaps&) override {}
    std::u16string GetPageTitle() const override { return u"Repair"; }
    std::u16string GetParameterText() const override { return {}; }
    int HasChanges(int) override { return 0; }
    CDIBPtr RenderFilteredImage(const CDIBPtr&, const CDIBPtr&, const RECT&, int, int, const SheetRenderProgress&,
                                SheetRenderRequest&) override
    {
        return {};
    }
    // Appends rather than replaces, so a test also sees a hint that was sent twice.
    void SetStatusText(const std::u16string& text) override { hints.push_back(text); }
    std::vector<std::u16string> hints;
};

TEST_F(CloneToolsTest, ARightClickSetsTheSourceAndTellsTheOpenPage)
{
    const std::u16string sourceSet = orquil::lang::LoadString(28965);
    // An empty text would match an empty hint, and the comparison below would prove nothing.
    ASSERT_FALSE(sourceSet.empty());
    // The int braces give the three constants one type, which a braced list in a loop needs.
    for (const int type : {int{kCloneTool}, int{kRepairTool}, int{kAirBrushTool}}) {
        FakeDrawingHost host(true);
        host.SetImage(Pattern(64, 64));
        host.settings.BrushEffect = 9; // the airbrush heals
        // The session owns the sheet. This pointer only looks at it and must not be used after
        // CloseTool.
        HintSheet* sheet = nullptr;
        host.session->SetSheetMaker([&sheet](const std::u16string&, int, int, int, CEditMgr&) {
            auto made = std::make_unique<HintSheet>();
            sheet = made.get();
            return made;
        });
        // The page has to be open before the click, or there is no sheet to take the hint.
        ASSERT_EQ(host.session->OpenTool(u"HEALING_BRUSH", -1, 0, 0), 1);
        ASSERT_NE(sheet, nullptr);
        auto tool = CreateDrawingTool(type, &host);
        ASSERT_NE(tool, nullptr);
        tool->OnButtonDown(POINT{10, 10}, MK_RBUTTON);
        tool->OnButtonUp(POINT{10, 10}, 0);
        EXPECT_EQ(sheet->hints, std::vector<std::u16string>{sourceSet}) << type;
        // Painting from the source hands no further hint.
        EXPECT_EQ(tool->OnButtonDown(POINT{30, 30}, MK_LBUTTON), 1) << type;
        tool->OnMouseMove(POINT{40, 30});
        tool->OnButtonUp(POINT{40, 30}, 0);
        EXPECT_EQ(sheet->hints.size(), 1u) << type;
        EXPECT_EQ(host.noSourceReports, 0) << type;
        // The tool is destroyed while the session and its sheet still exist.
        tool.reset();
        host.session->CloseTool(1);
    }
}

TEST_F(CloneToolsTest, CloneWithoutFeatherCopiesTheOffsetPixelsExactly)
{
    FakeDrawingHost host(true);
    const CDIBPtr before = Pattern(64, 64);
    host.SetImage(before);
    host.settings.Width = 5;
    host.settings.CloneFeather = 0;
    host.settings.Opacity = 100;
    CCloneTool clone(&host);
    // Setting a source returns 0, just as a refused stroke does, so IsSourceSet is what tells that
    // it worked.
    EXPECT_EQ(clone.OnButtonDown(POINT{10, 12}, MK_RBUTTON), 0);
    ASSERT_TRUE(clone.IsSourceSet());
    // Anchor (40,40) and source (10,12) give the offset (-30,-28) for the whole stroke.
    ASSERT_EQ(clone.OnButtonDown(POINT{40, 40}, MK_LBUTTON), 1);
    clone.OnMouseMove(POINT{44, 40});
    clone.OnButtonUp(POINT{48, 40}, 0);
    ASSERT_EQ(host.sessionHost.recorded.size(), 1u);
    const CDIBPtr after = host.session->GetImage();
    // Columns 40 to 48 of row 40 come from columns 10 to 18 of row 12. Without feather and at full
    // opacity nothing is blended, so the bytes must match exactly.
    for (int x = 40; x <= 48; ++x)
        EXPECT_EQ(std::memcmp(Pixel(after, x, 40), Pixel(before, x - 30, 12), 3), 0) << x;
    EXPECT_EQ(std::memcmp(Pixel(after, 20, 20), Pixel(before, 20, 20), 3), 0) << "the crosshair leaves no trace";
    EXPECT_EQ(clone.GetAnchor().x, 40);

    // A second right click moves the source; the next stroke anchors anew.
    clone.OnButtonDown(POINT{5, 5}, MK_RBUTTON);
    // The old anchor has to go, or the next stroke would keep the old offset instead of pairing
    // (20,50) with (5,5).
    EXPECT_FALSE(clone.IsAnchored());
    clone.OnButtonDown(POINT{20, 50}, MK_LBUTTON);
    clone.OnButtonUp(POINT{20, 50}, 0);
    EXPECT_EQ(clone.GetAnchor().y, 50);
    // A press and release at one point counts as a stroke too.
    EXPECT_EQ(host.sessionHost.recorded.size(), 2u);
}

TEST_F(CloneToolsTest, ACloneOrARepairOfA16BitPictureStays16Bit)
{
    CDIBPtr deep = Factory()->GetDIB(32, 32, 64);
    for (int row = 0; row < 32; ++row) {
        // Four 16-bit words make a pixel, so a row holds 128 words or 256 bytes.
        auto* words = reinterpret_cast<WORD*>(deep->GetScanLine(row));
        for (int x = 0; x < 32 * 4; ++x)
            words[x] = static_cast<WORD>(700 * x + 13 * row + 1);
    }
    // The airbrush clones (8) and heals (9) for the repair page.
    const std::pair<int, int> tools[] = {{kCloneTool, 12}, {kRepairTool, 12}, {kAirBrushTool, 8}, {kAirBrushTool, 9}};
    for (const auto& [toolType, effect] : tools) {
        const int type = toolType * 100 + effect;
        FakeDrawingHost host(true);
        // The tool paints into a copy, so the original stays as the reference.
        host.SetImage(Factory()->CopyDIB(deep));
        host.settings.Width = 3;
        host.settings.Feather = 0;
        host.settings.CloneFeather = 0;
        host.settings.BrushEffect = effect;
        auto tool = CreateDrawingTool(toolType, &host);
        ASSERT_NE(tool, nullptr);
        tool->OnButtonDown(POINT{4, 4}, MK_RBUTTON);
        ASSERT_EQ(tool->OnButtonDown(POINT{20, 20}, MK_LBUTTON), 1) << type;
        tool->OnButtonUp(POINT{20, 20}, 0);
        ASSERT_EQ(host.sessionHost.recorded.size(), 1u) << type;
        const CDIBPtr after = host.session->GetImage();
        ASSERT_EQ(after->GetBitCount(), 64) << type;
        EXPECT_EQ(std::memcmp(after->GetScanLine(3), deep->GetScanLine(3), 32 * 8), 0)
            << type << ": rows outside kept whole, at full depth";
    }
}

TEST_F(CloneToolsTest, ARepairChangesPixelsOnlyInsideItsBounds)
{
    FakeDrawingHost host(true);
    const CDIBPtr before = Pattern(64, 64);
    host.SetImage(before);
    host.settings.Width = 4;
    host.settings.CloneFeather = 2;
    CRepairTool repair(&host);
    EXPECT_EQ(repair.OnButtonDown(POINT{-3, 10}, MK_RBUTTON), 0);
    EXPECT_FALSE(repair.IsSourceSet()) << "a right click outside the picture is ignored";
    repair.OnButtonDown(POINT{12, 12}, MK_RBUTTON);
    ASSERT_EQ(repair.OnButtonDown(POINT{40, 40}, MK_LBUTTON), 1);
    repair.OnMouseMove(POINT{46, 41});
    repair.OnButtonUp(POINT{50, 42}, 0);
    ASSERT_EQ(host.sessionHost.recorded.size(), 1u);
    const CDIBPtr after = host.session->GetImage();
    // The right and bottom edges of the recorded rectangle are excluded. It must cover each
    // changed pixel, since it is what the record says about where the stroke went.
    const RECT bounds = host.sessionHost.recorded[0].rect;
    int changedInside = 0;
    for (int y = 0; y < 64; ++y)
        for (int x = 0; x < 64; ++x) {
            const bool differs = std::memcmp(Pixel(after, x, y), Pixel(before, x, y), 3) != 0;
            const bool inside = x >= bounds.left && x < bounds.right && y >= bounds.top && y < bounds.bottom;
            if (differs && !inside)
                ADD_FAILURE() << "changed outside at " << x << "," << y;
            changedInside += differs && inside;
        }
    // A repair that did nothing would pass the loop above.
    EXPECT_GT(changedInside, 0);
    EXPECT_EQ(host.sessionHost.recorded[0].operation->GetName().Str(), orquil::lang::LoadString(8828));
}

} // namespace
