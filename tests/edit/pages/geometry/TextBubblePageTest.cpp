// The text page against the recording host: its 33-entry text, the shadow offsets, the reset
// box, the bubble's stem limits, a replayed text with its shadow and a change during Apply.

#include "edit/pages/geometry/TextBubblePage.h"

#include "geometry/GeometryTestSupport.h"

#include <gtest/gtest.h>

namespace {

using orquil::test::GeometryHost;

class TextPage : public ::testing::Test {
protected:
    static void SetUpTestSuite() { orquil::test::EnsurePagesBundle(); }
    void SetUp() override
    {
        host.image = orquil::test::MakePicture(200, 120, [](int, int, BYTE* p) { p[0] = p[1] = p[2] = 128; });
    }
    void Attach(CBubbleTextDlg& page)
    {
        page.Create(nullptr);
        PageInfo info;
        page.AttachManager(info, &host);
    }
    CDIBPtr Render(CBubbleTextDlg& page)
    {
        CDIBPtr out;
        RenderRequest request;
        request.preview = 0;
        if (!page.RenderFilteredImage(host.image, out, host.image->GetRect(), 1, 1, nullptr, nullptr, request))
            return {};
        return out;
    }
    GeometryHost host;
};

TEST_F(TextPage, AllThirtyThreeEntriesRoundTrip)
{
    CBubbleTextDlg page;
    Attach(page);
    const std::u16string text =
        u"<?xml version=\"1.0\"?><command><name>TextTool</name><parameters><int id=\"ShadowDistance\">30</int>"
        u"<int id=\"ShadowOpacity\">60</int><int id=\"ShadowBlur\">7</int><int id=\"ApplyShadow\">1</int>"
        u"<int id=\"FontSize\">48</int><int id=\"Justification\">2</int><int id=\"Bold\">1</int>"
        u"<int id=\"Italics\">1</int><int id=\"Underline\">0</int><int id=\"TextColor\">255</int>"
        u"<int id=\"ApplyEffect\">1</int><int id=\"Effect\">3</int><int id=\"EffectSetting1\">400</int>"
        u"<int id=\"EffectSetting2\">20</int><int id=\"EffectAngle\">45</int><int id=\"EffectCheckbox\">1</int>"
        u"<int id=\"ApplyBevel\">1</int><int id=\"BevelAngle\">370</int><int id=\"BevelElevation\">30</int>"
        u"<int id=\"BevelWeight\">12</int><int id=\"BevelThin\">9</int><int id=\"ApplyBubble\">0</int>"
        u"<int id=\"BorderColor\">65280</int><int id=\"BubbleColor\">16711680</int>"
        u"<int id=\"BubbleStemLength\">6</int><int id=\"BubbleStemAngle\">30</int><int id=\"BubbleBorder\">3</int>"
        u"<int id=\"BubbleStyle\">0</int><int id=\"BlendMode\">2</int><int id=\"Opacity\">70</int>"
        u"<string id=\"FontName\">" +
        page.FillTextSettings().faceName +
        u"</string><string id=\"Text\">Hello &amp; welcome</string><string id=\"Rect\">10,20,110,70</string>"
        u"</parameters></command>";
    page.SetXMLParameterString(PresetEntry{text, u""}, 0);
    std::u16string back;
    page.GetXMLParameterString(back);
    EXPECT_EQ(back, text);
    std::size_t entries = 0;
    for (std::size_t at = back.find(u" id=\""); at != std::u16string::npos; at = back.find(u" id=\"", at + 1))
        ++entries;
    EXPECT_EQ(entries, 33u);
    EXPECT_EQ(page.GetText(), u"Hello & welcome");
}

TEST_F(TextPage, ShadowOffsetsFollowTheLight)
{
    struct Case {
        int angle;
        LONG x, y;
    } cases[] = {{0, 19, 0}, {90, 0, 20}, {180, -19, 0}, {270, 0, -19}};
    for (const Case& c : cases) {
        const POINT p = CBubbleTextDlg::ShadowOffset(c.angle, 20);
        EXPECT_EQ(p.x, c.x) << c.angle;
        EXPECT_EQ(p.y, c.y) << c.angle;
    }
}

TEST_F(TextPage, TheBoxResetsToTheMiddleOfThePicture)
{
    struct Case {
        int w, h;
        bool fit;
        RECT expected;
    } cases[] = {{2000, 1000, false, {500, 410, 1500, 590}},
                 {1001, 101, false, {0, 0, 1000, 100}},
                 {2000, 1000, true, {500, 250, 1500, 750}}};
    for (const Case& c : cases) {
        host.image = orquil::test::MakePicture(c.w, c.h, [](int, int, BYTE* p) { p[0] = p[1] = p[2] = 0; });
        CBubbleTextDlg page;
        PageInfo info;
        page.AttachManager(info, &host);
        page.SetFit(c.fit);
        page.ResetTextRect();
        const RECT r = page.GetRect();
        EXPECT_EQ(r.left, c.expected.left);
        EXPECT_EQ(r.top, c.expected.top);
        EXPECT_EQ(r.right, c.expected.right);
        EXPECT_EQ(r.bottom, c.expected.bottom);
    }
}

TEST_F(TextPage, TheThoughtBubbleHoldsAtMostFiveCircles)
{
    CBubbleTextDlg page;
    Attach(page);
    page.SetApplyBubble(true);
    page.SetStemLength(7);
    EXPECT_EQ(page.GetStemLength(), 7);
    page.SetBubbleStyle(2);
    EXPECT_EQ(page.GetStemLength(), 5);
    std::u16string text;
    page.GetXMLParameterString(text);
    EXPECT_NE(text.find(u"<int id=\"ApplyShadow\">0</int>"), std::u16string::npos);
    EXPECT_NE(text.find(u"<int id=\"BubbleStyle\">2</int>"), std::u16string::npos);
    EXPECT_FALSE(page.FillTextSettings().shadowOn);
}

TEST_F(TextPage, AReplayedTextCarriesItsShadowAndAChangeDoesNotStopApply)
{
    CBubbleTextDlg page;
    PageInfo info;
    page.AttachManager(info, &host); // no view tool
    page.SetText(u"Shadow");
    page.SetXMLParameterString(PresetEntry{u"<?xml version=\"1.0\"?><command><name>TextTool</name><parameters>"
                                           u"<int id=\"ApplyShadow\">1</int><int id=\"ShadowDistance\">6</int>"
                                           u"<int id=\"ShadowOpacity\">100</int><int id=\"ShadowBlur\">1</int>"
                                           u"<int id=\"FontSize\">40</int><string id=\"Text\">Shadow</string>"
                                           u"<string id=\"Rect\">10,10,190,110</string></parameters></command>",
                                           u""},
                               0);
    page.MarkChanged(); // a change arriving while Apply renders
    const CDIBPtr withShadow = Render(page);
    ASSERT_TRUE(withShadow.IsValid());
    page.SetXMLParameterString(PresetEntry{u"<?xml version=\"1.0\"?><command><name>TextTool</name><parameters>"
                                           u"<int id=\"ApplyShadow\">0</int></parameters></command>",
                                           u""},
                               0);
    page.SetText(u"Shadow");
    const CDIBPtr plain = Render(page);
    ASSERT_TRUE(plain.IsValid());
    EXPECT_FALSE(orquil::test::SameBytes(withShadow, plain));
    EXPECT_EQ(CBubbleTextDlg::RenderProgress(&page, 1, 2), 0); // previews stop for it
}

TEST_F(TextPage, AnEmptyTextCannotBeAppliedAndAnEmptyRectIsTheDefault)
{
    CBubbleTextDlg page;
    Attach(page);
    EXPECT_TRUE(page.CanApply());
    page.SetText(u"");
    EXPECT_FALSE(page.CanApply());
    page.SetXMLParameterString(PresetEntry{u"<?xml version=\"1.0\"?><command><name>TextTool</name><parameters>"
                                           u"<string id=\"Rect\"></string></parameters></command>",
                                           u""},
                               0);
    EXPECT_EQ(page.GetRect().right, 100);
    EXPECT_EQ(page.GetRect().bottom, 100);
}

// A frame whose picture was taken with "Camera X" and whose field picker offers its model.
class MetadataHost : public GeometryHost {
public:
    bool GetMetadataText(int pick, std::u16string& text, int expand) override
    {
        if (pick) {
            ++picks;
            if (!offerField)
                return false;
            text = u"<Photo:Model>";
            return true;
        }
        if (!expand || !resolves)
            return false;
        for (std::size_t at; (at = text.find(u"<Photo:Model>")) != std::u16string::npos;)
            text.replace(at, 13, u"Camera X");
        return true;
    }
    bool offerField = true;
    bool resolves = true;
    int picks = 0;
};

TEST(TextPageFields, PlaceholdersAreDrawnAsThePicturesValuesAndKeptAsTyped)
{
    orquil::test::EnsurePagesBundle();
    MetadataHost host;
    host.image = orquil::test::MakePicture(200, 120, [](int, int, BYTE* p) { p[0] = p[1] = p[2] = 128; });
    CBubbleTextDlg page;
    page.Create(nullptr);
    PageInfo info;
    page.AttachManager(info, &host);
    page.SetText(u"Shot on ");
    page.InsertMetadataField();
    EXPECT_EQ(host.picks, 1);
    EXPECT_NE(page.GetText().find(u"<Photo:Model>"), std::u16string::npos) << "the field's placeholder went in";
    page.SetText(u"Shot on <Photo:Model>");
    EXPECT_EQ(page.FillTextSettings().text, u"Shot on Camera X");
    std::u16string xml;
    page.GetXMLParameterString(xml);
    EXPECT_EQ(orquil::test::ParameterString(xml, u"Text"), u"Shot on <Photo:Model>") << "the text keeps what was typed";

    // A cancelled picker inserts nothing; a frame without metadata draws the text as typed.
    host.offerField = false;
    page.InsertMetadataField();
    EXPECT_EQ(page.GetText(), u"Shot on <Photo:Model>");
    host.resolves = false;
    EXPECT_EQ(page.FillTextSettings().text, u"Shot on <Photo:Model>");

    // The symbols are single characters that go in whole.
    ASSERT_FALSE(CBubbleTextDlg::Symbols().empty());
    page.SetText(u"");
    std::u16string all;
    for (const std::u16string& symbol : CBubbleTextDlg::Symbols()) {
        EXPECT_EQ(symbol.size(), 1u);
        page.InsertText(symbol);
        all += symbol;
    }
    EXPECT_EQ(page.GetText(), all);
}

} // namespace
