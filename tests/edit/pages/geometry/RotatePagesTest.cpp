// The rotate and flip pages against the recording host: angle splitting from texts and from a
// drawn line, quarter turns without the free rotation, the auto-crop and fill modes, the stored
// texts and presets, the grid switch in the registry and the flip boxes.

#include "edit/pages/geometry/GeometryMath.h"
#include "edit/pages/geometry/GeometrySheets.h"
#include "edit/pages/geometry/RotatePages.h"
#include "edit/pages/ToolSheets.h"
#include "edit/viewtools/CRotateAngleTool.h"
#include "imaging/ConvertDIBPixelFormat.h"
#include "imaging/RotateDIB.h"

#include "geometry/GeometryTestSupport.h"
#include "platform/registry/Registry.h"

#include <gtest/gtest.h>

#include <string>

namespace {

using orquil::test::GeometryHost;
using orquil::test::MakePicture;
using orquil::test::SameBytes;

// Lies under HKEY_CURRENT_USER. SetUp deletes it, and the grid test reads the stored switch back
// from it directly, past the page.
constexpr const char16_t* kRotateKey = u"Software\\ZEL Systems\\Varnox\\Version 1.0\\Rotate/Flip";

// Records what a page hands out in StoreParameters. The three vectors grow together, so index i
// names the same preset in each of them.
class Collect : public IDefaultConfigListSet {
public:
    void AddDefaultConfig(const std::u16string& name, int byteCount, const std::u16string& text) override
    {
        names.push_back(name);
        texts.push_back(text);
        bytes.push_back(byteCount);
    }
    std::vector<std::u16string> names, texts;
    std::vector<int> bytes;
};

// Any non-zero autoCrop is written as 1. The colour is fixed at 255, which differs from the
// 16777215 in the page's own presets, so finding 255 in the written text shows that it came from
// the loaded one.
std::u16string RotateText(const char16_t* angle, int autoCrop = 1)
{
    return std::u16string(u"<?xml version=\"1.0\"?><command><name>AngleRotate</name><parameters><float id=\"Angle\">") +
           angle + u"</float><int id=\"Color\">255</int><int id=\"AutoCrop\">" + (autoCrop ? u"1" : u"0") +
           u"</int></parameters></command>";
}

// One byte follows x, one follows y and one their sum, so a mirrored or turned picture differs
// from its source. Values wrap at 256: x = 39 gives 273, stored as 17.
CDIBPtr Picture(int w, int h, int bits = 24)
{
    return MakePicture(w, h, [](int x, int y, BYTE* p) {
        p[0] = static_cast<BYTE>(x * 7);
        p[1] = static_cast<BYTE>(y * 11);
        p[2] = static_cast<BYTE>((x + y) * 3);
    }, bits);
}

class RotatePage : public ::testing::Test {
protected:
    static void SetUpTestSuite() { orquil::test::EnsurePagesBundle(); }
    void SetUp() override
    {
        // A grid switch stored by an earlier test would change the default the next page starts
        // with. The result is not checked, because a key that does not exist yet is no failure
        // here.
        RegDeleteTreeW(HKEY_CURRENT_USER, kRotateKey);
        host.image = Picture(40, 30);
        // The host asks this factory when a page wants a view tool. Kind 6 gives the angle tool
        // the straightening test drives; other kinds get none.
        host.toolMaker = [](int kind) -> std::unique_ptr<CEditViewTool> {
            if (kind == 6)
                return std::make_unique<CRotateAngleTool>();
            return nullptr;
        };
    }
    // Create comes first so that the controls exist when the manager is attached. Tests that leave
    // this helper out use the page without controls or host.
    void Attach(CTabFilterPage& page)
    {
        page.Create(nullptr);
        PageInfo info;
        page.AttachManager(info, &host);
    }
    // Renders the whole source at scale 1 to 1. A failed render comes back as an empty pointer, so
    // callers test IsValid before they look at the size.
    CDIBPtr Render(CTabFilterPage& page, const CDIBPtr& source, int highQuality = 0)
    {
        CDIBPtr out;
        RenderRequest request;
        request.highQuality = highQuality;
        if (!page.RenderFilteredImage(source, out, source->GetRect(), 1, 1, nullptr, nullptr, request))
            return {};
        return out;
    }
    GeometryHost host;
};

// The angle is brought into one turn and split into quarters plus a remainder. 1000000000 is
// 2777777 full turns and 280 degrees, thus 3 quarters and 10; 135 is 2 quarters less 45. At the
// halfway points the sign differs: 45 stays at 0 quarters with +45, while 315 becomes 0 quarters
// with -45.
TEST_F(RotatePage, TextsSplitIntoQuarterTurnsAndFineAngle)
{
    CRotateAngleDlg page;
    Attach(page);
    struct Case {
        const char16_t* angle;
        int quarters;
        double fine;
        const char16_t* stored;
    } cases[] = {{u"90.00", 1, 0.0, u"90.000000"},       {u"135", 2, -45.0, u"135.000000"},
                 {u"315", 0, -45.0, u"315.000000"},      {u"45", 0, 45.0, u"45.000000"},
                 {u"1000000000", 3, 10.0, u"280.000000"}, {u"-10", 0, -10.0, u"350.000000"}};
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.stored, c.stored + std::char_traits<char16_t>::length(c.stored)));
        page.SetXMLParameterString(PresetEntry{RotateText(c.angle), u""}, 0);
        EXPECT_EQ(page.GetQuarterTurns(), c.quarters);
        EXPECT_NEAR(page.GetFineAngle(), c.fine, 1e-4);
        std::u16string text;
        page.GetXMLParameterString(text);
        // The stored angle has six decimals and lies within one turn whatever was loaded, so -10
        // is written as 350.000000. Comparing the whole element keeps a longer number from
        // matching.
        EXPECT_NE(text.find(std::u16string(u"<float id=\"Angle\">") + c.stored + u"</float>"), std::u16string::npos);
        EXPECT_NE(text.find(u"<int id=\"Color\">255</int>"), std::u16string::npos);
    }
}

TEST_F(RotatePage, TheSliderWritesNegativeAnglesWithinOneTurn)
{
    CRotateAngleDlg page;
    Attach(page);
    // The slider counts tenths of a degree: -100 is -10.0 degrees, written as 350.
    page.SetFineTenths(-100);
    std::u16string text;
    page.GetXMLParameterString(text);
    EXPECT_NE(text.find(u"<float id=\"Angle\">350.000000</float>"), std::u16string::npos);
    // The key was deleted in SetUp, so the grid value written here is the default, on.
    EXPECT_NE(text.find(u"<int id=\"Grid\">1</int>"), std::u16string::npos);
}

TEST_F(RotatePage, QuarterTurnsUseTheLosslessTurnOnly)
{
    CRotateAngleDlg page;
    Attach(page);
    const CDIBPtr source = Picture(40, 30);
    // With no fine angle left there is nothing to crop or fill, so both modes must give the bytes
    // of RotateDIB90 itself.
    for (int autoCrop : {1, 0}) {
        page.SetXMLParameterString(PresetEntry{RotateText(u"90.00", autoCrop), u""}, 0);
        const CDIBPtr out = Render(page, source);
        ASSERT_TRUE(out.IsValid());
        EXPECT_TRUE(SameBytes(out, RotateDIB90(source, 90, nullptr, nullptr, 0.0, 1.0)));
    }
    // Turning 90 clockwise: the new top-left pixel is the old bottom-left one.
    const CDIBPtr out = Render(page, source);
    // The page still holds the loop's last text, 90 degrees without auto-crop, so the 40 x 30
    // source comes out as 30 x 40.
    ASSERT_EQ(out->GetWidth(), 30);
    ASSERT_EQ(out->GetHeight(), 40);
    // Angle 0 has neither quarter nor fine part and returns the source's bytes unchanged.
    page.SetXMLParameterString(PresetEntry{RotateText(u"0"), u""}, 0);
    EXPECT_TRUE(SameBytes(Render(page, source), source));
}

TEST_F(RotatePage, CropModePreRotatesAndCutsOnTheTurnedSize)
{
    CRotateAngleDlg page;
    Attach(page);
    const CDIBPtr source = Picture(80, 60);
    page.SetXMLParameterString(PresetEntry{RotateText(u"100"), u""}, 0);
    // The render angle runs against the page's angle: 360 - 100 = 260. The 90 degrees taken off
    // below are the part done by the pre-rotation.
    const double d = page.RenderAngle();
    ASSERT_NEAR(d, 260.0, 1e-4);
    // Pre-rotated by -90: 60 x 80, then turned by 360 - 170 = 190 degrees.
    const SIZE turned = GetRotatedSize(60, 80, orquil::geometry::FilterAngle(d - 90));
    // The cut is computed from the sides after the pre-rotation, 60 x 80, and from the remaining
    // 170 degrees. Passing 80 x 60 or the full 260 would describe another rectangle.
    const RECT cut = orquil::geometry::AutoCropRect(60, 80, turned.cx, turned.cy, d - 90);
    // The size comparison only means something if this crop is valid, because a picture without a
    // valid crop keeps its whole turned size, as the 1 x 1 case below shows.
    ASSERT_TRUE(orquil::geometry::IsValidAutoCrop(cut, turned.cx, turned.cy));
    const CDIBPtr out = Render(page, source, 1);
    ASSERT_TRUE(out.IsValid());
    EXPECT_EQ(out->GetWidth(), cut.right - cut.left);
    EXPECT_EQ(out->GetHeight(), cut.bottom - cut.top);

    // Fill mode keeps the whole turned picture.
    page.SetXMLParameterString(PresetEntry{RotateText(u"10", 0), u""}, 0);
    const CDIBPtr filled = Render(page, source);
    // An angle of 10 renders as 360 - 10 = 350. No quarter turn is involved, so the sides go in
    // unswapped.
    const SIZE whole = GetRotatedSize(80, 60, orquil::geometry::FilterAngle(350.0));
    ASSERT_TRUE(filled.IsValid());
    EXPECT_EQ(filled->GetWidth(), whole.cx);
    EXPECT_EQ(filled->GetHeight(), whole.cy);
}

TEST_F(RotatePage, ATinyPictureStaysUncroppedAndOtherDepthsComeBack)
{
    CRotateAngleDlg page;
    Attach(page);
    page.SetXMLParameterString(PresetEntry{RotateText(u"10"), u""}, 0);
    // One pixel leaves no valid crop after turning. Although the text asks for auto-crop, the
    // result then has the full turned size instead of being empty.
    const CDIBPtr one = Picture(1, 1);
    const CDIBPtr out = Render(page, one);
    ASSERT_TRUE(out.IsValid());
    const SIZE whole = GetRotatedSize(1, 1, orquil::geometry::FilterAngle(350.0));
    EXPECT_EQ(out->GetWidth(), whole.cx);
    EXPECT_EQ(out->GetHeight(), whole.cy);

    // The free rotation of a picture in this format has to hand back the same format, so that a
    // palette picture stays one after the edit.
    const CDIBPtr palette = ConvertDIBPixelFormat(Picture(40, 30), 136, nullptr, nullptr, nullptr, 16);
    ASSERT_TRUE(palette.IsValid());
    const CDIBPtr back = Render(page, palette);
    ASSERT_TRUE(back.IsValid());
    EXPECT_EQ(back->GetPixelFormat(), 136);
    // A quarter turn keeps the palette as it is.
    page.SetXMLParameterString(PresetEntry{RotateText(u"180"), u""}, 0);
    EXPECT_TRUE(SameBytes(Render(page, palette), RotateDIB90(palette, 180, nullptr, nullptr, 0.0, 1.0)));
    page.SetXMLParameterString(PresetEntry{RotateText(u"10"), u""}, 0);
    // For 32 bits only success is checked; neither format nor pixels are compared.
    const CDIBPtr wide = Picture(40, 30, 32);
    EXPECT_TRUE(Render(page, wide).IsValid());
}

// The line's angle becomes a correction. A line meant to be horizontal turns by its negative, so
// 3.5 gives -3.5 and 90 gives -90, which is 3 quarters. A line meant to be vertical turns by 90
// minus its angle: 87 gives 3, and 0 gives one quarter.
TEST_F(RotatePage, StraighteningLinesGiveTheReferenceAngles)
{
    CRotateAngleDlg page;
    Attach(page);
    // Activating the page is what requests the view tool, and the page becomes its observer there.
    // Without this call there would be no tool to notify.
    page.OnPageActivate();
    ASSERT_EQ(host.toolKinds, std::vector<int>{6});
    auto* tool = dynamic_cast<CRotateAngleTool*>(host.tool.get());
    ASSERT_NE(tool, nullptr);
    struct Case {
        int vertical;
        double line;
        int quarters;
        double fine;
    } cases[] = {{0, 90.0, 3, 0.0}, {1, 90.0, 0, 0.0}, {1, 0.0, 1, 0.0}, {0, 3.5, 0, -3.5}, {1, 87.0, 0, 3.0}};
    for (const Case& c : cases) {
        page.StartStraighten(c.vertical);
        // The tool's cursor kind tells which line is awaited, 0 for vertical and 1 for horizontal.
        // The grid is hidden during the drawing, and both go back once the angle has arrived.
        EXPECT_EQ(tool->m_cursorKind, c.vertical ? 0 : 1);
        ASSERT_NE(host.grid, nullptr);
        EXPECT_FALSE(host.grid->IsVisible());
        double angle = c.line;
        // Plays the finished line: the tool passes the angle to its observers by address, as it
        // would after a drag.
        tool->Notify(6, &angle);
        EXPECT_EQ(page.GetQuarterTurns(), c.quarters) << c.vertical << " " << c.line;
        EXPECT_NEAR(page.GetFineAngle(), c.fine, 1e-4);
        EXPECT_EQ(tool->m_cursorKind, 3);
        EXPECT_TRUE(host.grid->IsVisible());
    }
    page.OnPageDeactivate();
    // The tool belongs to the host and can outlive the page, so a page that stayed registered
    // would later be notified after its end.
    EXPECT_TRUE(host.tool->GetObservers().empty());
}

TEST_F(RotatePage, PresetsAreTheStoredTextsWithoutTheGrid)
{
    CRotateAngleDlg page;
    // The page is not attached: handing out presets needs neither controls nor host.
    Collect presets;
    EXPECT_TRUE(page.StoreParameters(presets));
    ASSERT_EQ(presets.texts.size(), 3u);
    const char16_t* angles[] = {u"90.000000", u"180.000000", u"270.000000"};
    for (std::size_t i = 0; i < 3; ++i) {
        EXPECT_EQ(presets.texts[i], std::u16string(u"<?xml version=\"1.0\"?><command><name>AngleRotate</name>"
                                                   u"<parameters><float id=\"Angle\">") +
                                        angles[i] +
                                        u"</float><int id=\"Color\">16777215</int><int id=\"AutoCrop\">1</int>"
                                        u"</parameters></command>");
        // The byte count covers UTF-16 text with its closing null, two bytes for each unit, so a
        // text of 100 units reports 202.
        EXPECT_EQ(presets.bytes[i], static_cast<int>((presets.texts[i].size() + 1) * 2));
        EXPECT_FALSE(presets.names[i].empty());
    }
}

// The page is destroyed at the end of the inner block, before the registry is read, so the value
// found there has outlived its page.
TEST_F(RotatePage, TheGridSwitchLivesInTheRegistryAndCountsAsAChangeOnce)
{
    {
        CRotateAngleDlg page;
        Attach(page);
        EXPECT_EQ(page.GetShowGrid(), 1);
        EXPECT_FALSE(page.CanApply());
        page.SetShowGrid(0);
        // Asking consumes the change: the first call reports it and the second finds nothing new.
        // Calling CanApply an extra time anywhere would swallow the change.
        EXPECT_TRUE(page.CanApply());
        EXPECT_FALSE(page.CanApply());
    }
    HKEY key = nullptr;
    ASSERT_EQ(RegOpenKeyExW(HKEY_CURRENT_USER, kRotateKey, 0, KEY_READ, &key), ERROR_SUCCESS);
    // The start value 7 differs from the expected 0, so a query that wrote nothing could not pass.
    DWORD value = 7, type = 0, size = sizeof value;
    ASSERT_EQ(RegQueryValueExW(key, u"ShowGrid", nullptr, &type, reinterpret_cast<BYTE*>(&value), &size),
              ERROR_SUCCESS);
    RegCloseKey(key);
    EXPECT_EQ(type, REG_DWORD);
    EXPECT_EQ(value, 0u);
    // Built without Attach, so the stored switch must already be read when the page is
    // constructed.
    CRotateAngleDlg again;
    EXPECT_EQ(again.GetShowGrid(), 0);
}

// Covers an empty text, an unclosed document, an angle that is no number and one far outside a
// turn. Whatever the page makes of them, the quarters must stay within 0 to 3 and the fine angle
// within 180 degrees, and a render must still succeed.
TEST_F(RotatePage, BadTextsFallBackWithoutHarm)
{
    CRotateAngleDlg page;
    Attach(page);
    for (const char16_t* text : {u"", u"<command>", u"<?xml version=\"1.0\"?><command><name>AngleRotate</name>"
                                                   u"<parameters><float id=\"Angle\">nan</float></parameters></command>",
                                 u"<?xml version=\"1.0\"?><command><name>AngleRotate</name><parameters>"
                                 u"<float id=\"Angle\">1e308</float><int id=\"Color\">-1</int></parameters></command>"}) {
        page.SetXMLParameterString(PresetEntry{text, u""}, 0);
        EXPECT_GE(page.GetQuarterTurns(), 0);
        EXPECT_LE(page.GetQuarterTurns(), 3);
        EXPECT_LE(std::abs(page.GetFineAngle()), 180.0);
        EXPECT_TRUE(Render(page, Picture(8, 6)).IsValid());
    }
}

TEST_F(RotatePage, FlipBoxesMirrorAndBothTurnHalfway)
{
    CFlipDlg page;
    Attach(page);
    const CDIBPtr source = Picture(9, 7);
    EXPECT_FALSE(page.CanApply());
    page.SetXMLParameterString(PresetEntry{u"<?xml version=\"1.0\"?><command><name>Flip</name><parameters>"
                                           u"<int id=\"Vertical\">1</int><int id=\"Horizontal\">1</int>"
                                           u"</parameters></command>",
                                           u""},
                               0);
    EXPECT_TRUE(page.CanApply());
    // Mirroring along both axes equals a half turn, so RotateDIB90 with 180 serves as the
    // reference for both boxes at once.
    EXPECT_TRUE(SameBytes(Render(page, source), RotateDIB90(source, 180, nullptr, nullptr, 0.0, 1.0)));
    // The first argument is the horizontal flip and the second the vertical one, while the written
    // text lists them the other way round: false, true gives Vertical 1 and Horizontal 0.
    page.SetFlips(false, true);
    std::u16string text;
    page.GetXMLParameterString(text);
    EXPECT_EQ(text, u"<?xml version=\"1.0\"?><command><name>Flip</name><parameters><int id=\"Vertical\">1</int>"
                    u"<int id=\"Horizontal\">0</int></parameters></command>");
    // After an apply the flips are spent; otherwise the next apply would mirror the picture back.
    page.ResetAfterApply();
    EXPECT_FALSE(page.CanApply());
    Collect presets;
    page.StoreParameters(presets);
    ASSERT_EQ(presets.texts.size(), 1u);
    EXPECT_NE(presets.texts[0].find(u"<int id=\"Vertical\">0</int><int id=\"Horizontal\">1</int>"),
              std::u16string::npos);
}

TEST_F(RotatePage, TheRotateKeyOpensBothPagesOrOne)
{
    // The second argument chooses the pages: -1 opens rotate and flip together, 77 the flip page
    // alone.
    auto sheet = MakeToolSheet(u"ROTATE", -1, 40, &host);
    ASSERT_NE(sheet, nullptr);
    auto* rotate = dynamic_cast<CRotateDlg*>(sheet.get());
    ASSERT_NE(rotate, nullptr);
    EXPECT_EQ(rotate->GetPageCount(), 2);
    auto flipOnly = MakeToolSheet(u"ROTATE", 77, 40, &host);
    ASSERT_NE(flipOnly, nullptr);
    EXPECT_EQ(flipOnly->GetPageCount(), 1);
}

} // namespace
