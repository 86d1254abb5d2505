// The text page against the recording host: its 33-entry text, the shadow offsets, the reset
// box, the bubble's stem limits, a replayed text with its shadow and a change during Apply.

#include "edit/pages/geometry/TextBubblePage.h"

#include "geometry/GeometryTestSupport.h"
#include "imaging/ClassicRandom.h"

#include <QCheckBox>
#include <QPlainTextEdit>

#include <gtest/gtest.h>

#include <string>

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

namespace {

QPlainTextEdit* TextBox(CBubbleTextDlg& page)
{
    for (QPlainTextEdit* edit : page.findChildren<QPlainTextEdit*>())
        if (edit->property("controlId").toInt() == 26741)
            return edit;
    return nullptr;
}

QCheckBox* CheckBox(CBubbleTextDlg& page, int id)
{
    for (QCheckBox* box : page.findChildren<QCheckBox*>())
        if (box->property("controlId").toInt() == id)
            return box;
    return nullptr;
}

int WrittenInt(CBubbleTextDlg& page, const std::u16string& name)
{
    std::u16string text;
    page.GetXMLParameterString(text);
    const std::u16string key = u"<int id=\"" + name + u"\">";
    const std::size_t at = text.find(key);
    if (at == std::u16string::npos)
        return -99999;
    const std::u16string rest = text.substr(at + key.size(), text.find(u'<', at + key.size()) - at - key.size());
    return std::stoi(std::string(rest.begin(), rest.end()));
}

constexpr int kSequenceTimers[5][2] = {{12345, 5}, {12346, 3000}, {12348, 3000}, {12349, 3000}, {12352, 5000}};

} // namespace

// Typing into the text box: the start phrase alone starts the sequence (the box then reads
// "Bram"), the fit phrase offers the hidden fit option and leaves a running sequence alone, and
// any other text stops it.
TEST_F(TextPage, ThePhrasesTypedIntoTheBoxStartAndStopTheSequenceAndOfferFit)
{
    struct Case {
        const char16_t* typed;
        bool starts;
        bool offersFit;
    } cases[] = {
        {u"Bram Oskelv glow dawnrise", true, false},
        {u"bram oskelv glow dawnrise", false, false},
        {u"Bram Oskelv glow dawnrise ", false, false},
        {u"Bram Oskelv glow", false, false},
        {u"Bram Oskelv jab", false, true},
        {u"Bram Oskelv jab.", false, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(QString::fromStdU16String(c.typed).toStdString());
        CBubbleTextDlg page;
        Attach(page);
        QPlainTextEdit* box = TextBox(page);
        QCheckBox* fit = CheckBox(page, CBubbleTextDlg::kFitCheckId);
        ASSERT_TRUE(box && fit);
        EXPECT_TRUE(fit->isHidden()) << "fit is not offered at first";
        box->setPlainText(QString::fromStdU16String(c.typed));
        EXPECT_EQ(page.GetText(), c.starts ? u"Bram" : std::u16string(c.typed));
        EXPECT_EQ(box->toPlainText().toStdU16String(), page.GetText());
        for (const auto& [id, period] : kSequenceTimers)
            EXPECT_EQ(page.GetTimerInterval(id), c.starts ? period : 0) << id;
        EXPECT_EQ(!fit->isHidden(), c.offersFit);
        EXPECT_EQ(fit->isChecked(), c.offersFit);
        EXPECT_EQ(page.FillTextSettings().fitText, c.offersFit ? 1 : 0);
        EXPECT_EQ(page.GetTestStep(), 0);
    }

    // Running: the fit phrase leaves the sequence going, any other text stops it.
    CBubbleTextDlg page;
    Attach(page);
    QPlainTextEdit* box = TextBox(page);
    ASSERT_TRUE(box);
    box->setPlainText(QStringLiteral("Bram Oskelv glow dawnrise"));
    page.OnTimer(CBubbleTextDlg::kNextStepTimer);
    box->setPlainText(QStringLiteral("Bram Oskelv jab"));
    EXPECT_TRUE(page.GetFit());
    for (const auto& [id, period] : kSequenceTimers)
        EXPECT_EQ(page.GetTimerInterval(id), period) << id;
    box->setPlainText(QStringLiteral("Bram!"));
    for (const auto& [id, period] : kSequenceTimers)
        EXPECT_EQ(page.GetTimerInterval(id), 0) << id;
    EXPECT_TRUE(page.GetFit()) << "fit stays as it was set";
    // Unchecking fit gives the size slider back.
    QCheckBox* fit = CheckBox(page, CBubbleTextDlg::kFitCheckId);
    ASSERT_TRUE(fit);
    fit->click();
    EXPECT_FALSE(page.GetFit());
    EXPECT_EQ(page.FillTextSettings().fitText, 0);
}

// Each step's tick moves one setting: step 0 turns the light by 3 degrees, steps 1-7 advance a
// slider by 2 % of its range, from its minimum once it has reached its maximum; the step timer
// moves through the steps and the settings groups they show.
TEST_F(TextPage, TheSequencesTicksStepTheSettings)
{
    struct Case {
        int step;
        const char16_t* setting;
        int group;
        int from, to;
    } cases[] = {
        {1, u"BevelElevation", 4, 10, 11},  {1, u"BevelElevation", 4, 50, 2}, {2, u"BevelThin", 4, 7, 8},
        {3, u"ShadowDistance", 3, 20, 22},  {3, u"ShadowDistance", 3, 100, 2}, {4, u"ShadowBlur", 3, 30, 2},
        {5, u"ShadowOpacity", 3, 50, 52},   {6, u"EffectSetting1", 2, 300, 320}, {6, u"EffectSetting1", 2, 1000, 20},
        {7, u"EffectSetting2", 2, 999, 1000},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(QString::fromStdU16String(c.setting).toStdString() + " from " + std::to_string(c.from));
        CBubbleTextDlg page;
        Attach(page);
        page.SetText(u"Bram Oskelv glow dawnrise");
        page.SetXMLParameterString(PresetEntry{u"<?xml version=\"1.0\"?><command><name>TextTool</name><parameters>"
                                               u"<int id=\"" +
                                                   std::u16string(c.setting) + u"\">" +
                                                   QString::number(c.from).toStdU16String() +
                                                   u"</int></parameters></command>",
                                               u""},
                                   0);
        ASSERT_EQ(WrittenInt(page, c.setting), c.from);
        while (page.GetTestStep() != c.step)
            page.OnTimer(CBubbleTextDlg::kNextStepTimer);
        EXPECT_EQ(page.GetShownGroup(), c.group);
        page.OnTimer(CBubbleTextDlg::kStepTimer);
        EXPECT_EQ(WrittenInt(page, c.setting), c.to);
    }

    CBubbleTextDlg page;
    Attach(page);
    page.SetText(u"Bram Oskelv glow dawnrise");
    const int light = page.FillTextSettings().embossAngle;
    page.OnTimer(CBubbleTextDlg::kStepTimer);
    page.OnTimer(CBubbleTextDlg::kStepTimer);
    EXPECT_EQ(page.FillTextSettings().embossAngle, light + 6);
    for (int expected : {1, 2, 3, 4, 5, 6, 7, 0}) {
        page.OnTimer(CBubbleTextDlg::kNextStepTimer);
        EXPECT_EQ(page.GetTestStep(), expected);
    }
    EXPECT_EQ(page.GetShownGroup(), 4);
}

// The effect, shadow and bevel timers draw from the classic generator: an effect index of draw /
// 2730 up to 10 (above it no effect), a shadow and a bevel above 1000; the check boxes follow.
TEST_F(TextPage, TheSequencesRandomTicksSwitchEffectShadowAndBevel)
{
    struct Case {
        unsigned seed;
        int effect; // -1: the effect is switched off
        bool shadow, bevel;
    } cases[] = {
        {1000, 1, true, true},      {2558837, 0, false, false}, {8919, 10, true, false},
        {5378001, -1, false, true}, {420707, -1, true, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.seed);
        CBubbleTextDlg page;
        Attach(page);
        page.SetText(u"Bram Oskelv glow dawnrise");
        orquil::imaging::SeedRandom(c.seed);
        page.OnTimer(CBubbleTextDlg::kEffectTimer);
        page.OnTimer(CBubbleTextDlg::kShadowTimer);
        page.OnTimer(CBubbleTextDlg::kBevelTimer);
        const BubbleTextParams settings = page.FillTextSettings();
        EXPECT_EQ(settings.edgeOn, c.effect >= 0);
        if (c.effect >= 0)
            EXPECT_EQ(settings.edgeKind, c.effect);
        EXPECT_EQ(settings.shadowOn, c.shadow);
        EXPECT_EQ(settings.embossOn, c.bevel);
        QCheckBox* effect = CheckBox(page, 26887);
        QCheckBox* shadow = CheckBox(page, 26889);
        QCheckBox* bevel = CheckBox(page, 26893);
        ASSERT_TRUE(effect && shadow && bevel);
        EXPECT_EQ(effect->isChecked(), c.effect >= 0);
        EXPECT_EQ(shadow->isChecked(), c.shadow);
        EXPECT_EQ(bevel->isChecked(), c.bevel);
        // The step timer draws an effect as the effect timer does.
        orquil::imaging::SeedRandom(c.seed);
        page.OnTimer(CBubbleTextDlg::kNextStepTimer);
        EXPECT_EQ(page.FillTextSettings().edgeOn, c.effect >= 0);
    }
}
