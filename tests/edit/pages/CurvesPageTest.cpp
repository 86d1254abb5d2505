// The curves page and its gradient strips against the recording host: the straight line that
// cannot apply, nodes that follow the curve control's size, the clipping rule, bad texts, and the
// replay of a recorded step.

#include "ui/sliders/CGradientWindow.h"
#include "edit/pages/CurvesPage.h"
#include "edit/pages/ToolSheets.h"
#include "edit/operations/EditingOperations.h"
#include "imaging/ConvertDIBPixelFormat.h"
#include "ui/sliders/CurveControl.h"

#include "PagesTestSupport.h"

#include <QAbstractButton>

#include <gtest/gtest.h>

#include <algorithm>
#include <string>

namespace {

using orquil::test::MakePicture;
using orquil::test::MakeRamp;
using orquil::test::SameBytes;

// Exercises the curves page through its nodes, lookup tables, parameter text and rendered
// pictures, then the gradient strips by themselves. Nodes are points in the curve control's
// coordinates, where y grows downwards, so a smaller y means a brighter output. Setting nodes or
// loading text changes the curves, and a render turns them into tables sized for the picture's
// depth. The replay tests carry a page's text through an operation name into a second page and
// compare the outcome.
std::u16string Number(int value)
{
    std::u16string text;
    for (char c : std::to_string(value))
        text.push_back(static_cast<char16_t>(c));
    return text;
}

// Gives each test a fresh page attached to the host but not created, since most of what is tested
// here works without its widgets being built.
class CurvesPage : public ::testing::Test {
protected:
    static void SetUpTestSuite() { orquil::test::EnsurePagesBundle(); }
    void SetUp() override
    {
        host.image = MakeRamp(24, 16);
        PageInfo info;
        page.AttachManager(info, &host);
    }
    // Sends the preview flag and the held clipping key along in a fresh request, so nothing
    // carries over between calls. A refused render gives an empty pointer.
    CDIBPtr Render(const CDIBPtr& source, int preview = 0, int clippingKey = 0)
    {
        CDIBPtr out;
        RenderRequest request;
        request.preview = preview;
        request.clippingWarning = clippingKey;
        if (!page.RenderFilteredImage(source, out, source->GetRect(), 1, 1, nullptr, nullptr, request))
            return {};
        return out;
    }
    static std::u16string TextOf(CCurvesDlg& of)
    {
        std::u16string text;
        of.GetXMLParameterString(text);
        return text;
    }
    // Declared before the page so that it is destroyed after it; the page was given its address.
    orquil::test::FakeHost host;
    CCurvesDlg page;
};

// The default curve has two nodes, bottom left and top right, which maps every value to itself.
// The output must match the source byte for byte at both 24 and 64 bits, so the tables may not
// introduce rounding.
TEST_F(CurvesPage, TheStraightLineCannotApplyAndLeavesThePictureAsItIs)
{
    EXPECT_FALSE(page.CanApply());
    const int w = CCurvesDlg::kCurveWidth, h = CCurvesDlg::kCurveHeight;
    for (int channel : {CCurvesDlg::Red, CCurvesDlg::Green, CCurvesDlg::Blue, CCurvesDlg::Master}) {
        SCOPED_TRACE(channel);
        const std::vector<POINT> nodes = page.GetNodes(channel);
        ASSERT_EQ(nodes.size(), 2u);
        EXPECT_EQ(nodes[0].x, 0);
        EXPECT_EQ(nodes[0].y, h);
        EXPECT_EQ(nodes[1].x, w);
        EXPECT_EQ(nodes[1].y, 0);
    }
    for (int bits : {24, 64}) {
        SCOPED_TRACE(bits);
        const CDIBPtr source = MakeRamp(24, 16, bits);
        const CDIBPtr out = Render(source);
        ASSERT_TRUE(out.IsValid());
        EXPECT_TRUE(SameBytes(out, source));
    }
}

// At x 100 the straight line has y 100; the node at y 60 lifts it, so a middle input of about 128
// comes out near 178. The reset at the end of each round also keeps one channel's curve from
// leaking into the next.
TEST_F(CurvesPage, MovingANodeOfAnyChannelAppliesAndResetUndoesIt)
{
    for (int channel : {CCurvesDlg::Red, CCurvesDlg::Green, CCurvesDlg::Blue, CCurvesDlg::Master}) {
        SCOPED_TRACE(channel);
        const std::size_t previews = host.previews.size();
        page.SetNodes(channel, {{0, 200}, {100, 60}, {200, 0}});
        EXPECT_GT(host.previews.size(), previews);
        EXPECT_TRUE(page.CanApply());
        // A raised middle brightens the picture.
        const CDIBPtr out = Render(host.image);
        ASSERT_TRUE(out.IsValid());
        EXPECT_FALSE(SameBytes(out, host.image));
        page.ResetToDefaults();
        EXPECT_FALSE(page.CanApply());
        EXPECT_TRUE(SameBytes(Render(host.image), host.image));
    }
}

// Choosing a channel changes what is shown, not what is computed: all four tables must stay equal
// to the copies taken before the first switch.
TEST_F(CurvesPage, SwitchingTheChannelChangesNoTable)
{
    page.SetNodes(CCurvesDlg::Red, {{0, 200}, {100, 40}, {200, 0}});
    std::vector<std::vector<std::int32_t>> before;
    for (int c = 0; c < 4; ++c)
        before.emplace_back(page.GetTable(c), page.GetTable(c) + page.GetTableSize());
    // Visits all four items and returns to the first, so a switch that damaged a table on leaving
    // or on coming back would be noticed.
    for (int item : {0, 2, 3, 1, 0}) {
        page.SelectChannelItem(item);
        for (int c = 0; c < 4; ++c)
            EXPECT_TRUE(std::equal(before[c].begin(), before[c].end(), page.GetTable(c)));
    }
    // List order differs from channel order. Item 0 is channel 3, whose strip runs to white; items
    // 1, 2 and 3 are channels 0, 2 and 1, whose strips run to red, green and blue. Both gradients
    // must follow.
    const int expected[] = {3, 0, 2, 1};
    for (int item = 0; item < 4; ++item) {
        page.SelectChannelItem(item);
        EXPECT_EQ(page.GetChannel(), expected[item]);
        EXPECT_EQ(page.GetGradient(0)->GetChannel(), expected[item]);
        EXPECT_EQ(page.GetGradient(1)->GetChannel(), expected[item]);
    }
}

// Text records the control's size with the nodes, and loading rescales them to the control at
// hand. From 200 to 400 wide, x 51 becomes 102 and 133 becomes 266, while y stays because the
// height is the same.
TEST_F(CurvesPage, NodesSavedAtOneWidthFollowAControlTwiceAsWide)
{
    page.SetNodes(CCurvesDlg::Master, {{0, 200}, {51, 120}, {133, 30}, {200, 0}});
    const std::u16string text = TextOf(page);
    EXPECT_EQ(orquil::test::ParameterInt(text, u"CurveControlWidth"), 200);

    CCurvesDlg wide;
    // The resize comes before the text is loaded, because the control's size at that moment
    // decides the scaling.
    wide.GetCurveControl()->resize(400, 200);
    wide.SetXMLParameterString(PresetEntry{text, {}}, 0);
    const std::vector<POINT> nodes = wide.GetNodes(CCurvesDlg::Master);
    const POINT expected[] = {{0, 200}, {102, 120}, {266, 30}, {400, 0}};
    ASSERT_EQ(nodes.size(), 4u);
    for (std::size_t i = 0; i < 4; ++i) {
        EXPECT_EQ(nodes[i].x, expected[i].x);
        EXPECT_EQ(nodes[i].y, expected[i].y);
    }
    // The factory preset carries no size: its nodes stay as they are whatever the control.
    CCurvesDlg other;
    other.GetCurveControl()->resize(300, 150);
    // Receives the preset from StoreParameters and keeps its text; a later call would replace an
    // earlier one.
    struct Collect : IDefaultConfigListSet {
        void AddDefaultConfig(const std::u16string&, int, const std::u16string& t) override { text = t; }
        std::u16string text;
    } list;
    ASSERT_TRUE(other.StoreParameters(list));
    // Scaling as if from a width of 200 would have moved x 30 to 45 on this 300-wide control.
    // Without a stored size the points must stay at 30, 10 and 60, 80 on all four channels.
    other.SetXMLParameterString(PresetEntry{list.text, {}}, 0);
    for (int c = 0; c < 4; ++c) {
        const std::vector<POINT> preset = other.GetNodes(c);
        ASSERT_EQ(preset.size(), 2u);
        EXPECT_EQ(preset[0].x, 30);
        EXPECT_EQ(preset[0].y, 10);
        EXPECT_EQ(preset[1].x, 60);
        EXPECT_EQ(preset[1].y, 80);
    }
    EXPECT_TRUE(other.CanApply());
}

// In a preview the held key reverses the toggle: either one alone turns the warning colours on,
// both together turn them off. Outside a preview they stay off whatever the toggle says, so they
// cannot end up in the final picture.
TEST_F(CurvesPage, ClippingColoursFollowTheToggleAndTheHeldKey)
{
    page.SetExtendedControls(1);
    ASSERT_TRUE(page.Create(nullptr));
    // Everything pushed to white: the clipping display paints it red.
    page.SetNodes(CCurvesDlg::Master, {{0, 200}, {20, 0}, {200, 0}});
    const CDIBPtr source = MakePicture(8, 8, [](int, int, BYTE* p) { p[0] = p[1] = p[2] = 128; });
    struct Case {
        bool toggle;
        int preview, key;
        bool red;
    } cases[] = {{true, 1, 0, true}, {true, 1, 1, false}, {false, 1, 1, true}, {false, 1, 0, false},
                 {true, 0, 0, false}, {true, 0, 1, false}};
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.toggle << c.preview << c.key);
        page.GetWarningToggle()->setChecked(c.toggle);
        const CDIBPtr out = Render(source, c.preview, c.key);
        ASSERT_TRUE(out.IsValid());
        // Fourth pixel of the fourth line, at three bytes a pixel. Blue tells the two results
        // apart, 0 in the red warning and 255 in plain white; red is 255 in both.
        const BYTE* p = out->GetScanLine(3) + 9;
        if (c.red) {
            EXPECT_EQ(p[0], 0);
            EXPECT_EQ(p[2], 255);
        } else {
            EXPECT_EQ(p[0], 255);
        }
    }
    // Without the extended controls the sheet's view option is the switch.
    CCurvesDlg plain;
    // This page is neither created nor attached, so there is no toggle to read and the view option
    // decides alone.
    plain.SetNodes(CCurvesDlg::Master, {{0, 200}, {20, 0}, {200, 0}});
    plain.SetViewOption(1);
    CDIBPtr out;
    RenderRequest request;
    request.preview = 1;
    ASSERT_TRUE(plain.RenderFilteredImage(source, out, source->GetRect(), 1, 1, nullptr, nullptr, request));
    EXPECT_EQ(out->GetScanLine(0)[2], 255);
    EXPECT_EQ(out->GetScanLine(0)[0], 0);
}

// Feeds texts whose counts and contents disagree. Each must leave a usable page: a channel within
// 0 to 3, a render that succeeds, and text that can be loaded again.
TEST_F(CurvesPage, BadTextsNeverReadPastTheNodeLists)
{
    // Builds a text whose stated count and real number of node pairs are chosen separately, so the
    // two can contradict each other. With 300 pairs the last y is 200 - 149 = 51, still on the
    // control.
    auto many = [](const char16_t* count, int n, int nodes) {
        std::u16string body = u"<?xml version=\"1.0\"?><command><name>Curves</name><parameters><int id=\"";
        body += count;
        body += u"\">" + Number(n) + u"</int>";
        for (int i = 0; i < nodes; ++i)
            body += u"<int id=\"RGBNodesX" + Number(i) + u"\">" + Number(i) + u"</int><int id=\"RGBNodesY" +
                    Number(i) + u"\">" + Number(200 - i / 2) + u"</int>";
        return body + u"</parameters></command>";
    };
    // A count of 10000 is held to 256 and -5 to 0, while 3 without any nodes still gives three.
    // Text that does not parse keeps the two default nodes. The last case joins a stored width of
    // 1 to the largest and smallest int, where rescaling in plain int arithmetic would overflow.
    struct Case {
        std::u16string text;
        int masterCount;
    } cases[] = {
        {u"", 2},
        {u"<not xml", 2},
        {many(u"NumRGBNodes", 10000, 300), 256},
        {many(u"NumRGBNodes", -5, 3), 0},
        {many(u"NumRGBNodes", 3, 0), 3},
        {u"<?xml version=\"1.0\"?><command><name>Curves</name><parameters><int id=\"CurrentChannel\">77</int>"
         u"<int id=\"CurrentSelection\">-9</int><int id=\"CurveControlWidth\">1</int><int id=\"NumRGBNodes\">2"
         u"</int><int id=\"RGBNodesX0\">2147483647</int><int id=\"RGBNodesX1\">-2147483648</int></parameters>"
         u"</command>",
         2},
    };
    for (const Case& c : cases) {
        CCurvesDlg fresh;
        PageInfo info;
        fresh.AttachManager(info, &host);
        fresh.SetXMLParameterString(PresetEntry{c.text, {}}, 0);
        EXPECT_EQ(static_cast<int>(fresh.GetNodes(CCurvesDlg::Master).size()), c.masterCount);
        EXPECT_GE(fresh.GetChannel(), 0);
        EXPECT_LE(fresh.GetChannel(), 3);
        CDIBPtr out;
        RenderRequest request;
        EXPECT_TRUE(fresh.RenderFilteredImage(host.image, out, host.image->GetRect(), 1, 1, nullptr, nullptr, request));
        // What it writes reads back to itself.
        const std::u16string own = TextOf(fresh);
        CCurvesDlg again;
        again.SetXMLParameterString(PresetEntry{own, {}}, 0);
        // Compared with the page's own text, not the text it was given, because the first load may
        // already have corrected some values. A second load must then change nothing.
        EXPECT_EQ(TextOf(again), own);
    }
}

// A 64-bit picture has 16 bits a channel, so the tables need 65536 entries; with 256 they could
// not tell neighbouring values apart.
TEST_F(CurvesPage, SixteenBitPicturesGetFullTables)
{
    const CDIBPtr deep = MakeRamp(12, 8, 64);
    page.SetNodes(CCurvesDlg::Master, {{0, 200}, {100, 60}, {200, 0}});
    const CDIBPtr out = Render(deep);
    ASSERT_TRUE(out.IsValid());
    EXPECT_EQ(page.GetTableSize(), 65536);
    EXPECT_FALSE(SameBytes(out, deep));
    // Brighter, never darker.
    const auto* in = reinterpret_cast<const std::uint16_t*>(deep->GetScanLine(4));
    const auto* res = reinterpret_cast<const std::uint16_t*>(out->GetScanLine(4));
    for (int i = 0; i < 12 * 4; ++i) {
        // Every fourth value is alpha, which the curves are not asked to brighten. The others may
        // stay equal, since black and white are pinned by the end nodes.
        if (i % 4 != 3) {
            EXPECT_GE(res[i], in[i]);
        }
    }
}

// A 16-bit grey picture reaches the curves as 16 bits a channel: it needs the full tables too, and
// comes back as 16-bit grey.
TEST_F(CurvesPage, SixteenBitGreyPicturesGetFullTables)
{
    const CDIBPtr grey = ConvertDIBPixelFormat(MakeRamp(12, 8), 80, nullptr, nullptr, nullptr, 0);
    ASSERT_TRUE(grey.IsValid());
    ASSERT_EQ(grey->GetPixelFormat(), 80);
    page.SetNodes(CCurvesDlg::Master, {{0, 200}, {100, 60}, {200, 0}});
    const CDIBPtr out = Render(grey);
    ASSERT_TRUE(out.IsValid());
    EXPECT_EQ(page.GetTableSize(), 65536);
    EXPECT_EQ(out->GetPixelFormat(), 80);
    const auto* in = reinterpret_cast<const std::uint16_t*>(grey->GetScanLine(4));
    const auto* res = reinterpret_cast<const std::uint16_t*>(out->GetScanLine(4));
    // Grey has one 16-bit value a pixel, so x indexes it directly. The comparison is strict, so it
    // also relies on this line of the ramp holding neither pure black nor pure white.
    for (int x = 0; x < 12; ++x)
        EXPECT_GT(res[x], in[x]) << x;
}

// Follows the route of a recorded step: the page's class name gives an operation name, and that
// name with the page's text builds a new page whose render must equal the first one.
TEST_F(CurvesPage, TheExposureSheetHoldsItAndItsStepReplays)
{
    auto sheet = MakeToolSheet(u"EXPOSURE", 4, 40, &host);
    ASSERT_TRUE(sheet);
    ASSERT_EQ(sheet->GetPageCount(), 1);
    EXPECT_EQ(sheet->GetPage(0)->GetPageKind(), 4);
    // Created without a parent, so the test owns it. Being declared after the sheet, it is
    // destroyed before the sheet.
    std::unique_ptr<QWidget> window(sheet->CreateSheetWindow(nullptr));
    EXPECT_EQ(sheet->GetPageClassName(), u"CCurvesDlg");
    EXPECT_EQ(OperationNameForPage(sheet->GetPageClassName(), sheet->GetEffectNumber()), u"ToneCurves");

    page.SetNodes(CCurvesDlg::Green, {{0, 200}, {100, 50}, {200, 0}});
    const CDIBPtr expected = Render(host.image);
    auto replay = MakeFilterPage(u"ToneCurves", TextOf(page), host);
    ASSERT_TRUE(replay);
    EXPECT_EQ(replay->GetPageClassName(), u"CCurvesDlg");
    EXPECT_EQ(replay->HasChanges(0), 1);
    SheetRenderRequest request;
    // The expected picture was rendered with preview 0 as well; both must use the same mode for a
    // byte comparison to be fair.
    request.preview = 0;
    const CDIBPtr replayed = replay->RenderFilteredImage(host.image, {}, host.image->GetRect(), 1, 1, {}, request);
    ASSERT_TRUE(replayed.IsValid());
    EXPECT_TRUE(SameBytes(replayed, expected));
}

// Runs the same route for six other pages, comparing text instead of pictures: the replayed page
// must report exactly the parameters the sheet's page had.
TEST_F(CurvesPage, TheOtherToneAndColourPagesNameTheirClassForReplay)
{
    struct Case {
        const char16_t* key;
        int choice;
        const char16_t* pageClass;
        const char16_t* operation;
    } cases[] = {{u"EXPOSURE", 2, u"CExposureBrightnessDlg", u"Exposure"},
                 {u"EXPOSURE", 3, u"CExposureLevelsDlg", u"Levels"},
                 {u"EXPOSURE", 1, u"CExposureAutoDlg", u"AutoLevels"},
                 {u"COLOR", 6, u"CColorHSLDlg", u"ColorBalance"},
                 {u"COLOR", 8, u"CColorCastDlg", u"WhiteBalance"},
                 {u"COLOR", 11, u"CChannelMixerDlg", u"BlackAndWhite"}};
    for (const Case& c : cases) {
        // Class names are plain ASCII, so copying the 16-bit characters one by one into a narrow
        // string loses nothing.
        SCOPED_TRACE(std::string(c.pageClass, c.pageClass + std::char_traits<char16_t>::length(c.pageClass)));
        auto sheet = MakeToolSheet(c.key, c.choice, 40, &host);
        ASSERT_TRUE(sheet);
        std::unique_ptr<QWidget> window(sheet->CreateSheetWindow(nullptr));
        EXPECT_EQ(sheet->GetPageClassName(), c.pageClass);
        EXPECT_EQ(OperationNameForPage(sheet->GetPageClassName(), 0), c.operation);
        const std::u16string text = sheet->GetParameterText();
        auto replay = MakeFilterPage(c.operation, text, host);
        ASSERT_TRUE(replay);
        EXPECT_EQ(replay->GetParameterText(), text);
    }
}

// Needs no page or host; a strip is sized, configured and rendered to an image directly.
class GradientStrip : public ::testing::Test {
protected:
    static void SetUpTestSuite() { orquil::test::EnsurePagesBundle(); }
};

// A horizontal strip starts black on the left, a vertical one has its colour at the top, and
// inverting swaps the ends of either. A channel outside the known ones, such as -4, falls back to
// white.
TEST_F(GradientStrip, RunsFromBlackToTheChannelsColour)
{
    struct Case {
        int channel;
        bool vertical, inverted;
        QRgb start, end; // left or top, right or bottom
    } cases[] = {
        {0, false, false, qRgb(0, 0, 0), qRgb(255, 0, 0)},
        {1, false, false, qRgb(0, 0, 0), qRgb(0, 0, 255)},
        {2, false, false, qRgb(0, 0, 0), qRgb(0, 255, 0)},
        {3, false, false, qRgb(0, 0, 0), qRgb(255, 255, 255)},
        {-4, false, false, qRgb(0, 0, 0), qRgb(255, 255, 255)},
        {0, false, true, qRgb(255, 0, 0), qRgb(0, 0, 0)},
        {2, true, false, qRgb(0, 255, 0), qRgb(0, 0, 0)},
        {2, true, true, qRgb(0, 0, 0), qRgb(0, 255, 0)},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.channel << c.vertical << c.inverted);
        CGradientWindow strip;
        strip.resize(c.vertical ? 10 : 100, c.vertical ? 100 : 10);
        if (c.vertical)
            strip.SetVertical();
        strip.SetInverted(c.inverted ? 1 : 0);
        strip.SetChannel(c.channel);
        const QImage image = strip.Render();
        const QPoint first(0, 0);
        const QPoint last = c.vertical ? QPoint(5, 99) : QPoint(99, 5);
        // Allows less than 8 levels of difference per channel. Over 100 pixels one step is about
        // 2.5 levels, so an end pixel may be a step or two short of the full colour.
        auto near = [](QRgb a, QRgb b) {
            return std::abs(qRed(a) - qRed(b)) < 8 && std::abs(qGreen(a) - qGreen(b)) < 8 &&
                   std::abs(qBlue(a) - qBlue(b)) < 8;
        };
        EXPECT_TRUE(near(image.pixel(first), c.start)) << std::hex << image.pixel(first);
        EXPECT_TRUE(near(image.pixel(last), c.end)) << std::hex << image.pixel(last);
    }
}

} // namespace
