// The text page against the recording host: its 33-entry text, the shadow offsets, the reset
// box, the bubble's stem limits, a replayed text with its shadow and a change during Apply.

#include "edit/pages/geometry/TextBubblePage.h"

#include "geometry/GeometryTestSupport.h"
#include "imaging/ClassicRandom.h"
#include "ui/sliders/AngleControl.h"
#include "ui/sliders/CBitmapSlider.h"
#include "ui/sliders/ColorPicker.h"
#include "ui/sliders/CFancySlider.h"

#include <QAbstractButton>
#include <QCheckBox>
#include <QComboBox>
#include <QGroupBox>
#include <QLabel>
#include <QPlainTextEdit>

#include "ui/edits/CFontComboBox.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

using orquil::test::GeometryHost;

// Every test works on a flat grey picture, so whatever differs between two renders was drawn by
// the page.
class TextPage : public ::testing::Test {
protected:
    static void SetUpTestSuite() { orquil::test::EnsurePagesBundle(); }
    void SetUp() override
    {
        host.image = orquil::test::MakePicture(200, 120, [](int, int, BYTE* p) { p[0] = p[1] = p[2] = 128; });
    }
    // Create builds the text box, sliders and buttons. Tests for replay leave it out and attach
    // the manager alone, which gives a page that works from its settings without controls.
    void Attach(CBubbleTextDlg& page)
    {
        page.Create(nullptr);
        PageInfo info;
        page.AttachManager(info, &host);
    }
    // The picture is both source and size for the render, and preview 0 asks for the full result,
    // the path that a pending change must not break off. A failed render returns an empty pointer.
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
    // The values differ from entry to entry where possible, so swapped entries would show. The
    // bubble is off because the shadow is on; the two are not combined here. The font name comes
    // from the page itself, since the installed fonts vary between machines. The bevel angle 370
    // must come back as written, not reduced to 10.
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
    // Each parameter has exactly one id attribute, so counting the attribute counts the entries.
    // The search restarts one character behind the last hit, which keeps it moving on to the end.
    for (std::size_t at = back.find(u" id=\""); at != std::u16string::npos; at = back.find(u" id=\"", at + 1))
        ++entries;
    EXPECT_EQ(entries, 33u);
    // The ampersand is escaped in the document only; the page holds the plain character.
    EXPECT_EQ(page.GetText(), u"Hello & welcome");
}

TEST_F(TextPage, TheFontListIsTheProgramsFontBoxAndItsChoiceIsWritten)
{
    CBubbleTextDlg page;
    Attach(page);
    // The control is found by its id, and the cast then checks that it is the program's own font
    // box; a plain combo box would leave this null.
    CFontComboBox* fonts = nullptr;
    for (QWidget* child : page.findChildren<QWidget*>())
        if (child->property("controlId").toInt() == 26751)
            fonts = dynamic_cast<CFontComboBox*>(child);
    ASSERT_NE(fonts, nullptr) << "the program's font list, each face drawn in itself";
    ASSERT_GT(fonts->count(), 0);
    EXPECT_EQ(fonts->GetSelectedFace(), page.FillTextSettings().faceName) << "the default face is selected";
    // Takes an entry other than the current one: the last if the first is selected, else the
    // first.
    const int other = fonts->currentIndex() == 0 ? fonts->count() - 1 : 0;
    fonts->setCurrentIndex(other);
    EXPECT_EQ(page.FillTextSettings().faceName, fonts->itemText(other).toStdU16String());
}

TEST_F(TextPage, ShadowOffsetsFollowTheLight)
{
    // The offsets are whole pixels, and the table pins the conversion as well as the direction. A
    // distance of 20 gives 19 along the axis at 0 degrees and -19 at 180 and 270, but the full 20
    // at 90. A change from this conversion to ordinary rounding would shift stored shadows by a
    // pixel.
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
    // In a picture of 2000 x 1000 the box takes half the width, 500 to 1500, and a height of 180
    // around the middle: 500 - 90 = 410 to 590. In the small picture it fills the area up to the
    // last pixel, 1000 and 100. With fit on, the height is half the picture too, 250 to 750.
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
        // Called on a page without controls, so the reset depends on the picture and the fit
        // switch only.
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
    // Changing the style applies its limit to the length already set, 7 becoming 5. A stem kept at
    // 7 would lie outside the range of the thought bubble's slider.
    page.SetBubbleStyle(2);
    EXPECT_EQ(page.GetStemLength(), 5);
    std::u16string text;
    page.GetXMLParameterString(text);
    // Turning the bubble on has switched the shadow off, both in the written text and in the
    // settings used for drawing.
    EXPECT_NE(text.find(u"<int id=\"ApplyShadow\">0</int>"), std::u16string::npos);
    EXPECT_NE(text.find(u"<int id=\"BubbleStyle\">2</int>"), std::u16string::npos);
    EXPECT_FALSE(page.FillTextSettings().shadowOn);
}

// The page has no controls here, so text, box and shadow must come from the document alone. Both
// renders show the same word on the same picture; the shadow is what the second text switches off.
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
    // A pending change makes the progress callback answer 0, which ends a preview. The two renders
    // above ran with preview 0 and came through despite the same change.
    EXPECT_EQ(CBubbleTextDlg::RenderProgress(&page, 1, 2), 0); // previews stop for it
}

// A freshly attached page can be applied at once, so emptying the text is what takes that away. An
// empty rectangle entry is not an error: the box then ends at 100, 100.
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
    // One call serves two purposes. With pick set it stands for the field picker: it counts the
    // call, even when the picker is cancelled, and hands back a placeholder. Otherwise it expands
    // placeholders inside the given text. False means that nothing was chosen or resolved, and the
    // text is left untouched.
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
        // Replaces every occurrence, searching from the start each time. The loop ends because the
        // inserted value contains no placeholder itself. 13 is the length of the placeholder.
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
    // The value goes into the drawing settings only. The page's text and the written document keep
    // the placeholder, so the same document applied to another picture can show that picture's
    // value.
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
    // Each insertion has to land behind the previous one. If the caret stayed at the front, the
    // symbols would come out in reverse and the comparison with the joined string would fail.
    for (const std::u16string& symbol : CBubbleTextDlg::Symbols()) {
        EXPECT_EQ(symbol.size(), 1u);
        page.InsertText(symbol);
        all += symbol;
    }
    EXPECT_EQ(page.GetText(), all);
}

} // namespace

namespace {

// Gives the box itself, so tests can type into it and take the way a user's change takes instead
// of calling SetText. Null when the page has no controls.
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

// Reads a setting from the text the page would store, which checks the control, the setting and
// the writer in one go. A missing entry gives -99999, a value outside the tested settings.
int WrittenInt(CBubbleTextDlg& page, const std::u16string& name)
{
    std::u16string text;
    page.GetXMLParameterString(text);
    // The closing quote and bracket belong to the key. Without them a search for Effect would also
    // match EffectAngle or EffectSetting1.
    const std::u16string key = u"<int id=\"" + name + u"\">";
    const std::size_t at = text.find(key);
    if (at == std::u16string::npos)
        return -99999;
    // The value ends at the next opening bracket. It holds only digits and perhaps a minus, so
    // narrowing each character for stoi loses nothing.
    const std::u16string rest = text.substr(at + key.size(), text.find(u'<', at + key.size()) - at - key.size());
    return std::stoi(std::string(rest.begin(), rest.end()));
}

// Finds a control of whatever type by its id property; Button and Slider below narrow the result
// and give null when the type does not fit.
QWidget* Control(CBubbleTextDlg& page, int id)
{
    for (QWidget* each : page.findChildren<QWidget*>())
        if (each->property("controlId").toInt() == id)
            return each;
    return nullptr;
}

QAbstractButton* Button(CBubbleTextDlg& page, int id)
{
    return qobject_cast<QAbstractButton*>(Control(page, id));
}

CFancySlider* Slider(CBubbleTextDlg& page, int id)
{
    return dynamic_cast<CFancySlider*>(Control(page, id));
}

/// Picks an entry of the effect list as the user does.
void ChooseEffect(CBubbleTextDlg& page, int index)
{
    auto* list = qobject_cast<QComboBox*>(Control(page, CBubbleTextDlg::kEffectListId));
    ASSERT_NE(list, nullptr);
    // Setting the index in code does not make Qt emit activated, which is reserved for a choice by
    // the user, so the signal is sent by hand. This also repeats a choice when the index is
    // already the current one, as one test below needs.
    list->setCurrentIndex(index);
    Q_EMIT list->activated(index);
}

// Pairs of timer id and period in milliseconds. A running sequence has all five set and a stopped
// one has none; a timer that is not running reports an interval of 0.
constexpr int kSequenceTimers[5][2] = {{12345, 5}, {12346, 3000}, {12348, 3000}, {12349, 3000}, {12352, 5000}};

} // namespace

// Typing into the text box: the start phrase alone starts the sequence (the box then reads
// "Bram"), the fit phrase offers the hidden fit option and leaves a running sequence alone, and
// any other text stops it.
namespace {

std::u16string TextDocument(const char16_t* text)
{
    // A null text leaves the entry out altogether, which is not the same as an empty text. The
    // font size is there in either case, so the document still has something to load.
    std::u16string document = u"<?xml version=\"1.0\"?><command><name>TextTool</name><parameters>";
    if (text)
        document += u"<string id=\"Text\">" + std::u16string(text) + u"</string>";
    return document + u"<int id=\"FontSize\">30</int></parameters></command>";
}

} // namespace

// A text loaded from a preset or a recipe goes into the box, so its phrases answer as typed ones
// do; a replay has no box and starts nothing.
TEST_F(TextPage, ALoadedTextAnswersThePhrasesAsTypingDoes)
{
    // Loading the fit phrase keeps a running sequence going, while an ordinary text stops it. A
    // document without a text changes nothing about either: the sequence goes on and the box still
    // shows the word it put there.
    struct Case {
        const char16_t* loaded; // null: the document has no text
        bool running;           // a sequence runs before the load
        bool runsAfter, offersFit;
        const char16_t* textAfter;
    } cases[] = {
        {u"Bram Oskelv glow dawnrise", false, true, false, u"Bram"},
        {u"Bram Oskelv jab", false, false, true, u"Bram Oskelv jab"},
        {u"Bram Oskelv jab", true, true, true, u"Bram Oskelv jab"},
        {u"Hello", true, false, false, u"Hello"},
        {nullptr, true, true, false, u"Bram"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.loaded ? QString::fromStdU16String(c.loaded).toStdString() : std::string("no text"));
        CBubbleTextDlg page;
        Attach(page);
        // Brings the page into the running state the way a user does, by entering the start phrase
        // before the document is loaded.
        if (c.running)
            page.SetText(u"Bram Oskelv glow dawnrise");
        page.SetXMLParameterString(PresetEntry{TextDocument(c.loaded), u""}, 0);
        EXPECT_EQ(page.GetText(), c.textAfter);
        ASSERT_TRUE(TextBox(page));
        // Box and page must agree after a load. If only the setting changed, the next keystroke in
        // the box would bring the old text back.
        EXPECT_EQ(TextBox(page)->toPlainText().toStdU16String(), page.GetText());
        for (const auto& [id, period] : kSequenceTimers)
            EXPECT_EQ(page.GetTimerInterval(id), c.runsAfter ? period : 0) << id;
        QCheckBox* fit = CheckBox(page, CBubbleTextDlg::kFitCheckId);
        ASSERT_TRUE(fit);
        EXPECT_EQ(!fit->isHidden(), c.offersFit);
        EXPECT_EQ(page.GetFit(), c.offersFit);
    }
    // Replayed: the text stays as written and no timer starts.
    CBubbleTextDlg replayed;
    PageInfo info;
    // Create is left out, so there is no box to answer a phrase. A replayed recipe draws the words
    // it contains, even when they form a phrase.
    replayed.AttachManager(info, &host);
    replayed.SetXMLParameterString(PresetEntry{TextDocument(u"Bram Oskelv glow dawnrise"), u""}, 0);
    EXPECT_EQ(replayed.GetText(), u"Bram Oskelv glow dawnrise");
    for (const auto& [id, period] : kSequenceTimers)
        EXPECT_EQ(replayed.GetTimerInterval(id), 0) << id;
    EXPECT_FALSE(replayed.GetFit());
}

TEST_F(TextPage, ThePhrasesTypedIntoTheBoxStartAndStopTheSequenceAndOfferFit)
{
    // The phrases match exactly: another case, a trailing space, a missing word or an added full
    // stop makes them ordinary text.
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
        // setPlainText reports a change just as typing does. On the start phrase the page replaces
        // the box's content with a shorter word, which is itself a change to some other text. That
        // inner change must not stop the sequence just started, as the running timers checked
        // below confirm.
        box->setPlainText(QString::fromStdU16String(c.typed));
        EXPECT_EQ(page.GetText(), c.starts ? u"Bram" : std::u16string(c.typed));
        EXPECT_EQ(box->toPlainText().toStdU16String(), page.GetText());
        for (const auto& [id, period] : kSequenceTimers)
            EXPECT_EQ(page.GetTimerInterval(id), c.starts ? period : 0) << id;
        EXPECT_EQ(!fit->isHidden(), c.offersFit);
        EXPECT_EQ(fit->isChecked(), c.offersFit);
        EXPECT_EQ(page.FillTextSettings().fitText, c.offersFit ? 1 : 0);
        // The sequence begins at step 0, and pages that never started one report the same.
        EXPECT_EQ(page.GetTestStep(), 0);
    }

    // Running: the fit phrase leaves the sequence going, any other text stops it.
    CBubbleTextDlg page;
    Attach(page);
    QPlainTextEdit* box = TextBox(page);
    ASSERT_TRUE(box);
    box->setPlainText(QStringLiteral("Bram Oskelv glow dawnrise"));
    // The tests call OnTimer directly, so no real time passes and the steps follow in a fixed
    // order. Here it moves the sequence off its first step before the next text is typed.
    page.OnTimer(CBubbleTextDlg::kNextStepTimer);
    box->setPlainText(QStringLiteral("Bram Oskelv jab"));
    EXPECT_TRUE(page.GetFit());
    for (const auto& [id, period] : kSequenceTimers)
        EXPECT_EQ(page.GetTimerInterval(id), period) << id;
    // One character more than the word the sequence writes itself, and therefore foreign text that
    // ends it.
    box->setPlainText(QStringLiteral("Bram!"));
    for (const auto& [id, period] : kSequenceTimers)
        EXPECT_EQ(page.GetTimerInterval(id), 0) << id;
    EXPECT_TRUE(page.GetFit()) << "fit stays as it was set";
    // Unchecking fit gives the size slider back.
    QCheckBox* fit = CheckBox(page, CBubbleTextDlg::kFitCheckId);
    ASSERT_TRUE(fit);
    // click toggles the box and sends its signals, so the page learns of the change as it would
    // from a user.
    fit->click();
    EXPECT_FALSE(page.GetFit());
    EXPECT_EQ(page.FillTextSettings().fitText, 0);
}

// Each step's tick moves one setting: step 0 turns the light by 3 degrees, steps 1-7 advance a
// slider by 2 % of its range, from its minimum once it has reached its maximum; the step timer
// moves through the steps and the settings groups they show.
TEST_F(TextPage, TheSequencesTicksStepTheSettings)
{
    // The effect settings have a range of 0 to 1000, so a tick adds 20: 300 gives 320. From 999
    // the sum 1019 is held at the maximum 1000, and only a tick that starts at 1000 goes back to 0
    // and then adds its 20. The shadow's distance moves by 2 in the same way, from 20 to 22.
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
        // Loads the starting value by document. It has no text entry, so the sequence started
        // above keeps running.
        page.SetXMLParameterString(PresetEntry{u"<?xml version=\"1.0\"?><command><name>TextTool</name><parameters>"
                                               u"<int id=\"" +
                                                   std::u16string(c.setting) + u"\">" +
                                                   QString::number(c.from).toStdU16String() +
                                                   u"</int></parameters></command>",
                                               u""},
                                   0);
        // Confirms the starting value first: a value cut down by its slider's range would make the
        // expected result meaningless.
        ASSERT_EQ(WrittenInt(page, c.setting), c.from);
        // Steps through the sequence until the wanted step is reached. The steps run in a circle
        // from 0 to 7, so the loop ends for each step in the table.
        while (page.GetTestStep() != c.step)
            page.OnTimer(CBubbleTextDlg::kNextStepTimer);
        EXPECT_EQ(page.GetShownGroup(), c.group);
        if (c.group == 2) {
            // The effect group set up the effect the random ticks picked: back to the first one's
            // ranges, and the value to step from.
            ChooseEffect(page, 0);
            // The string object on the right makes this a comparison of the characters; two bare
            // pointers would compare addresses. The first setting belongs to slider 26870 and the
            // second to 26871.
            Slider(page, c.setting == std::u16string(u"EffectSetting1") ? 26870 : 26871)->SetValue(c.from);
        }
        page.OnTimer(CBubbleTextDlg::kStepTimer);
        EXPECT_EQ(WrittenInt(page, c.setting), c.to);
    }

    CBubbleTextDlg page;
    Attach(page);
    page.SetText(u"Bram Oskelv glow dawnrise");
    // The starting direction is read rather than assumed. Two ticks in step 0 add 3 degrees each,
    // hence 6.
    const int light = page.FillTextSettings().embossAngle;
    page.OnTimer(CBubbleTextDlg::kStepTimer);
    page.OnTimer(CBubbleTextDlg::kStepTimer);
    EXPECT_EQ(page.FillTextSettings().embossAngle, light + 6);
    // After step 7 the sequence returns to 0 instead of ending, and step 0 shows the bevel group
    // again, where the light's direction can be seen moving.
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
    // One seed fixes three successive draws, one for each timer. The rows cover effects at both
    // ends of the list, 0 and 10, no effect at all, and shadow and bevel each on and off.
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
        // Seeding comes after the sequence has started and directly before the ticks. The order
        // effect, shadow, bevel must stay too, since each tick takes the next number from the one
        // shared generator; swapping two calls would give each the other's draw.
        orquil::imaging::SeedRandom(c.seed);
        page.OnTimer(CBubbleTextDlg::kEffectTimer);
        page.OnTimer(CBubbleTextDlg::kShadowTimer);
        page.OnTimer(CBubbleTextDlg::kBevelTimer);
        const BubbleTextParams settings = page.FillTextSettings();
        EXPECT_EQ(settings.edgeOn, c.effect >= 0);
        // With the effect off the kind has no meaning, so it is compared only when one is on.
        if (c.effect >= 0) {
            EXPECT_EQ(settings.edgeKind, c.effect);
        }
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

// The group box below the apply boxes shows one group of settings at a time: which one follows
// the clicks on the apply boxes and the settings buttons, and a loaded document.
namespace {

// The effect's direction and option come and go with the effect (tested per effect below).
constexpr int kGroupIds[4][10] = {{26880, 26881, 26877, 26878, 26426, 26428, 26743, 26874, 26875, 26876},
                                  {26879, 26415, 26870, 26871},
                                  {26884, 26885, 26888, 26746},
                                  {26895, 26897, 26898, 26746}};
// Indexed by the group number, where 0 stands for no group and a hidden box, so its empty caption
// is never compared.
constexpr const char* kGroupCaptions[5] = {"", "Bubble", "Effect", "Drop Shadow", "Bevel"};
// The buttons of groups 2, 3 and 4 in that order, so button i opens group i + 2. The bubble's
// group has no entry here; it appears when the bubble itself is switched on.
constexpr int kButtons[3] = {26891, 26892, 26894};

/// What the group box shows: its group, caption, which controls, the bold button, the enabling.
void ExpectGroup(CBubbleTextDlg& page, int group, const bool buttonsEnabled[3], bool bubbleFree)
{
    // Checks the whole visible state rather than the group number alone, because the number could
    // be right while a control of the previous group is still showing.
    EXPECT_EQ(page.GetShownGroup(), group);
    auto* box = qobject_cast<QGroupBox*>(Control(page, CBubbleTextDlg::kGroupBoxId));
    ASSERT_NE(box, nullptr);
    EXPECT_EQ(!box->isHidden(), group != 0);
    if (group != 0) {
        EXPECT_EQ(box->title().toStdString(), kGroupCaptions[group]);
        orquil::test::ExpectFlatGroupFrameInPageColors(box);
    }
    // g counts from 0 while the groups count from 1, hence the comparison with g + 1 below.
    for (int g = 0; g < 4; ++g)
        for (int id : kGroupIds[g]) {
            // The shorter rows of the table are filled up with zeros, which are not control ids.
            if (id == 0)
                continue;
            // Groups that should be hidden are looked at as well, so a control left over from an
            // earlier group is found.
            QWidget* control = Control(page, id);
            ASSERT_NE(control, nullptr) << id;
            // The light's direction belongs to both the shadow and the bevel group.
            const bool shown = group == g + 1 || (id == 26746 && (group == 3 || group == 4));
            EXPECT_EQ(!control->isHidden(), shown) << "control " << id;
        }
    for (int i = 0; i < 3; ++i) {
        QAbstractButton* button = Button(page, kButtons[i]);
        ASSERT_NE(button, nullptr);
        // Bold marks the button whose group is on view. With the bubble's group or none showing,
        // none of the three may be bold.
        EXPECT_EQ(button->font().bold(), group == i + 2) << "button " << kButtons[i];
        EXPECT_EQ(button->isEnabled(), buttonsEnabled[i]) << "button " << kButtons[i];
    }
    // The bubble excludes effect, shadow and bevel and fixes the justification, so these boxes and
    // buttons can be used only while it is off.
    for (int id : {26887, 26889, 26893, 26758, 26759, 26762})
        EXPECT_EQ(Button(page, id)->isEnabled(), bubbleFree) << "control " << id;
}

} // namespace

TEST_F(TextPage, TheClickedBoxesAndButtonsChooseTheShownGroup)
{
    // A page opens with the shadow on and its group shown. Switching on another box enables its
    // button but does not take the view away from a group already there; it takes the view only
    // when the box is empty. When the bubble goes off, the page chooses anew: with effect and
    // shadow on, the effect's group comes up, although the shadow's was shown before.
    struct Case {
        const char* name;
        std::vector<int> clicks;
        int group;
        bool buttons[3];
        bool free;
    } cases[] = {
        {"opened", {}, 3, {false, true, false}, true},
        {"effect on keeps the shown shadow", {26887}, 3, {true, true, false}, true},
        {"effect's button", {26887, 26891}, 2, {true, true, false}, true},
        {"shadow off hides its group", {26889}, 0, {false, false, false}, true},
        {"bevel on into the empty box", {26889, 26893}, 4, {false, false, true}, true},
        {"bevel off again", {26889, 26893, 26893}, 0, {false, false, false}, true},
        {"effect off leaves the shadow", {26887, 26887}, 3, {false, true, false}, true},
        {"bevel's then shadow's button", {26893, 26894, 26892}, 3, {false, true, true}, true},
        {"bubble on", {26872}, 1, {false, false, false}, false},
        {"bubble off chooses", {26887, 26872, 26872}, 2, {true, true, false}, true},
        {"a disabled box cannot be clicked", {26872, 26893, 26894}, 1, {false, false, false}, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        CBubbleTextDlg page;
        Attach(page);
        for (int id : c.clicks) {
            QAbstractButton* button = Button(page, id);
            ASSERT_NE(button, nullptr) << id;
            // click does nothing on a disabled button, as with the mouse. The last row relies on
            // it: with the bubble on, the bevel's box and button must not react.
            button->click();
        }
        ExpectGroup(page, c.group, c.buttons, c.free);
    }
}

TEST_F(TextPage, ALoadedDocumentChoosesItsGroup)
{
    // When several boxes are on, the first of bubble, effect, shadow and bevel chooses the group:
    // 0, 1, 1, 0 shows the effect and 0, 0, 1, 1 the shadow. In the first row the bubble wins over
    // the three others and their buttons are disabled.
    struct Case {
        int bubble, effect, shadow, bevel;
        int group;
        bool buttons[3];
    } cases[] = {
        {1, 1, 1, 1, 1, {false, false, false}}, {0, 1, 1, 0, 2, {true, true, false}},
        {0, 0, 1, 1, 3, {false, true, true}},   {0, 0, 0, 1, 4, {false, false, true}},
        {0, 0, 0, 0, 0, {false, false, false}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.bubble) + std::to_string(c.effect) + std::to_string(c.shadow) +
                     std::to_string(c.bevel));
        CBubbleTextDlg page;
        Attach(page);
        // Start from the effect's group, so that the load has to move away from it.
        Button(page, 26887)->click();
        // Opens the effect's group, since switching the effect on would leave the shadow's group
        // in view.
        Button(page, 26891)->click();
        // Builds one integer entry. All four switches are written for each row, so nothing depends
        // on what the page had set before.
        auto entry = [](const char* id, int value) {
            return u"<int id=\"" + QString::fromLatin1(id).toStdU16String() + u"\">" +
                   QString::number(value).toStdU16String() + u"</int>";
        };
        const std::u16string text = u"<?xml version=\"1.0\"?><command><name>TextTool</name><parameters>" +
                                    entry("ApplyShadow", c.shadow) + entry("ApplyEffect", c.effect) +
                                    entry("ApplyBevel", c.bevel) + entry("ApplyBubble", c.bubble) +
                                    u"</parameters></command>";
        page.SetXMLParameterString(PresetEntry{text, u""}, 0);
        ExpectGroup(page, c.group, c.buttons, c.bubble == 0);
    }

    // The sequence's step timer shows its group through the same path: the bevel's first.
    CBubbleTextDlg page;
    Attach(page);
    page.SetText(u"Bram Oskelv glow dawnrise");
    // One tick leads to step 1, which belongs to the bevel. Its control 26895 must appear, 26884
    // from the shadow's group must go, and the bevel's button turns bold.
    page.OnTimer(CBubbleTextDlg::kNextStepTimer);
    ASSERT_EQ(page.GetTestStep(), 1);
    EXPECT_EQ(qobject_cast<QGroupBox*>(Control(page, CBubbleTextDlg::kGroupBoxId))->title(), "Bevel");
    EXPECT_FALSE(Control(page, 26895)->isHidden());
    EXPECT_TRUE(Control(page, 26884)->isHidden());
    EXPECT_TRUE(Button(page, 26894)->font().bold());
}

TEST_F(TextPage, TheJustificationButtonsSetTheWrittenJustification)
{
    // The clicks run on one page and build on each other. The last two rows click centre twice:
    // the first click checks it and writes 1, the second unchecks it, and with left and right now
    // both checked, left comes first and 0 is written.
    struct Case {
        int click;
        int justification;
    } cases[] = {{26758, 0}, {26762, 2}, {26759, 1}, {26759, 0}};
    CBubbleTextDlg page;
    Attach(page);
    EXPECT_TRUE(Button(page, 26759)->isChecked());
    // The two others take the opposite of the clicked one: unchecking centre checks left and
    // right, and left is written.
    for (const Case& c : cases) {
        Button(page, c.click)->click();
        EXPECT_EQ(WrittenInt(page, u"Justification"), c.justification) << c.click;
    }
}

// Each effect shows the settings it takes, with its own captions, ranges and defaults, and its
// direction and option only when it has them.
TEST_F(TextPage, EachEffectShowsItsOwnSettings)
{
    // The value is both the default and what must be written after the effect is chosen. A setting
    // without a caption belongs to an effect that does not take it, and its numbers are not looked
    // at.
    struct Setting {
        const char* caption; // nullptr: not shown
        int minimum, maximum, value;
    };
    struct Case {
        int effect;
        Setting first, second;
        bool angle;
        const char* option; // nullptr: not shown
    } cases[] = {
        {0, {"Intensity", 0, 1000, 300}, {"Density", 0, 1000, 300}, false, nullptr},
        {1, {"Size", 1, 1000, 200}, {"Scatter", 1, 500, 200}, false, nullptr},
        {2, {"Strength", 1, 100, 20}, {nullptr, 0, 0, 0}, false, nullptr},
        {3, {"Distance", 1, 1000, 400}, {nullptr, 0, 0, 0}, false, nullptr},
        {4, {"Density", 1, 1000, 200}, {"Length", 1, 1000, 200}, true, "Outline"},
        {5, {"Strength", 1, 25, 6}, {"Wavelength", 20, 100, 20}, false, nullptr},
        {6, {"Amount", 1, 600, 100}, {"Width", 1, 100, 40}, true, nullptr},
        {7, {"Strength", -150, 150, 40}, {nullptr, 0, 0, 0}, false, nullptr},
        {8, {"Width", 1, 100, 40}, {"Opacity", 1, 99, 50}, true, nullptr},
        {9, {"Width", 1, 30, 10}, {"Height", 1, 30, 10}, false, "Square"},
        {10, {"Strip width", 2, 50, 27}, {"Gap width", 2, 1000, 99}, false, nullptr},
        // Back to the first effect: its defaults again.
        {0, {"Intensity", 0, 1000, 300}, {"Density", 0, 1000, 300}, false, nullptr},
    };
    // One page goes through all effects in turn, so ranges, captions or visibility left behind by
    // the previous effect would be noticed. The final row returns to the first effect for the same
    // reason.
    CBubbleTextDlg page;
    Attach(page);
    // Effect on, then its button: the first click alone would leave the shadow's group showing and
    // the effect's controls hidden.
    Button(page, 26887)->click();
    Button(page, 26891)->click();
    ASSERT_EQ(page.GetShownGroup(), 2);
    const auto* label = qobject_cast<QLabel*>(Control(page, CBubbleTextDlg::kEffectLabelId));
    ASSERT_NE(label, nullptr);
    EXPECT_FALSE(label->text().isEmpty());
    EXPECT_FALSE(label->isHidden());
    const char16_t* names[2] = {u"EffectSetting1", u"EffectSetting2"};
    for (const Case& c : cases) {
        SCOPED_TRACE("effect " + std::to_string(c.effect));
        ChooseEffect(page, c.effect);
        // The list's position is the number written to the document, so moving an entry would
        // change the meaning of stored texts.
        EXPECT_EQ(WrittenInt(page, u"Effect"), c.effect);
        const Setting* settings[2] = {&c.first, &c.second};
        for (int i = 0; i < 2; ++i) {
            CFancySlider* slider = Slider(page, 26870 + i);
            ASSERT_NE(slider, nullptr);
            const Setting& s = *settings[i];
            EXPECT_EQ(!slider->isHidden(), s.caption != nullptr) << "setting " << i + 1;
            // A hidden slider may keep the range and caption of an earlier effect, so only visible
            // ones are compared.
            if (!s.caption)
                continue;
            // Caption and range sit on the inner slider. The caption includes the current value,
            // for example "Intensity = 300", so it also shows that the default has reached the
            // display.
            CBitmapSlider* inner = slider->GetBitmapSlider();
            EXPECT_EQ(QString::fromStdU16String(inner->CaptionText()).toStdString(),
                      std::string(s.caption) + " = " + std::to_string(s.value));
            EXPECT_EQ(inner->GetRangeMin(), s.minimum);
            EXPECT_EQ(inner->GetRangeMax(), s.maximum);
            EXPECT_EQ(WrittenInt(page, names[i]), s.value);
        }
        EXPECT_EQ(!Control(page, 26744)->isHidden(), c.angle);
        QAbstractButton* option = Button(page, CBubbleTextDlg::kEffectOptionId);
        ASSERT_NE(option, nullptr);
        EXPECT_EQ(!option->isHidden(), c.option != nullptr);
        if (c.option) {
            EXPECT_EQ(option->text().toStdString(), c.option);
        }
    }

    // The option is written as checked once clicked; the other groups hide the effect's controls.
    ChooseEffect(page, 9);
    Button(page, CBubbleTextDlg::kEffectOptionId)->click();
    EXPECT_EQ(WrittenInt(page, u"EffectCheckbox"), 1);
    EXPECT_EQ(page.FillTextSettings().edgeFlag, 1);
    // Switches to the shadow's group, which works here because the shadow has been on since the
    // page opened.
    Button(page, 26892)->click();
    for (int id : {26870, 26871, 26744, CBubbleTextDlg::kEffectOptionId, CBubbleTextDlg::kEffectLabelId})
        EXPECT_TRUE(Control(page, id)->isHidden()) << id;
}

// A document loads its effect without setting that effect up: the settings stay within the
// ranges prepared before. Picking the effect already set up keeps what the user set.
TEST_F(TextPage, PreparingTheEffectKeepsLoadedAndChosenSettings)
{
    CBubbleTextDlg page;
    Attach(page);
    Button(page, 26887)->click();
    Button(page, 26891)->click();
    ChooseEffect(page, 2); // blur: 1-100, one setting
    // The range of effect 2, 1 to 100, is still in force when this is read, so 900 is held at 100.
    // Effect 5's own range would end at 25, and its default is 6; neither may be applied by a
    // load.
    page.SetXMLParameterString(PresetEntry{u"<?xml version=\"1.0\"?><command><name>TextTool</name><parameters>"
                                           u"<int id=\"ApplyEffect\">1</int><int id=\"Effect\">5</int>"
                                           u"<int id=\"EffectSetting1\">900</int><int id=\"EffectSetting2\">0</int>"
                                           u"</parameters></command>",
                                           u""},
                               0);
    EXPECT_EQ(page.GetShownGroup(), 2);
    // The loaded effect counts as set up from now on. This is what keeps the next showing of the
    // group from writing defaults over the loaded values.
    EXPECT_EQ(page.GetPreparedEffect(), 5);
    EXPECT_EQ(WrittenInt(page, u"Effect"), 5);
    EXPECT_EQ(WrittenInt(page, u"EffectSetting1"), 100);
    EXPECT_EQ(Slider(page, 26870)->GetBitmapSlider()->GetRangeMax(), 100);
    // Showing the group again does not set the loaded effect's defaults over the loaded values.
    Button(page, 26892)->click();
    Button(page, 26891)->click();
    EXPECT_EQ(WrittenInt(page, u"EffectSetting1"), 100);
    // The loaded effect's second setting is in view.
    EXPECT_FALSE(Slider(page, 26871)->isHidden());

    ChooseEffect(page, 6);
    Slider(page, 26870)->SetValue(250);
    // Picks the effect that is already set up. The list reports the choice all the same, and the
    // page must compare it with the prepared effect, or the 250 would fall back to the default
    // 100.
    ChooseEffect(page, 6);
    EXPECT_EQ(WrittenInt(page, u"EffectSetting1"), 250);
    // Index 0 is the first setting. The range is that of effect 6, so the choice replaced the
    // limits left over from the loaded document.
    EXPECT_EQ(page.GetEffectRange(0), std::make_pair(1, 600));
}

// The bubble's two styles are a pair of radio buttons; the group's colours and stem have labels.
TEST_F(TextPage, TheBubbleStylesAreAPairOfButtons)
{
    // The written style is 1 or 2, matching the two buttons, and a page opens with 1. Clicking the
    // checked button again must leave it checked; a toggle would leave the pair with no style
    // chosen.
    struct Case {
        const char* name;
        std::vector<int> clicks;
        int style;
    } cases[] = {
        {"opened", {}, 1},
        {"style 2", {26881}, 2},
        {"style 2 then 1", {26881, 26880}, 1},
        {"style 1 clicked again stays", {26880}, 1},
        {"style 2 clicked again stays", {26881, 26881}, 2},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        CBubbleTextDlg page;
        Attach(page);
        // The bubble is switched on first, because the style buttons sit in its group and come
        // into view with it.
        Button(page, 26872)->click();
        for (int id : c.clicks)
            Button(page, id)->click();
        EXPECT_EQ(WrittenInt(page, u"BubbleStyle"), c.style);
        EXPECT_EQ(Button(page, 26880)->isChecked(), c.style == 1);
        EXPECT_EQ(Button(page, 26881)->isChecked(), c.style == 2);
        // The thought bubble's stem is shorter.
        EXPECT_EQ(Slider(page, 26878)->GetBitmapSlider()->GetRangeMax(), c.style == 1 ? 8 : 5);
        // Limit and default change together. The thought bubble's default 4 lies within its limit
        // of 5, while the first style's default of 5 would put it right at the end of the range.
        EXPECT_EQ(Slider(page, 26878)->GetDefaultValue(), c.style == 1 ? 5.0f : 4.0f);
        // These labels are plain text beside the colours and the stem; they must have a caption
        // and be visible while the bubble's group is shown.
        for (int id : {26874, 26875, 26876}) {
            const auto* label = qobject_cast<QLabel*>(Control(page, id));
            ASSERT_NE(label, nullptr) << id;
            EXPECT_FALSE(label->text().isEmpty()) << id;
            EXPECT_FALSE(label->isHidden()) << id;
        }
    }

    // A loaded style checks its button.
    CBubbleTextDlg page;
    Attach(page);
    // No button is clicked here: the document switches the bubble on and chooses the style, and
    // both buttons have to follow.
    page.SetXMLParameterString(PresetEntry{u"<?xml version=\"1.0\"?><command><name>TextTool</name><parameters>"
                                           u"<int id=\"ApplyBubble\">1</int><int id=\"BubbleStyle\">2</int>"
                                           u"</parameters></command>",
                                           u""},
                               0);
    EXPECT_FALSE(Button(page, 26880)->isChecked());
    EXPECT_TRUE(Button(page, 26881)->isChecked());
}

namespace {

TEST_F(TextPage, TheBubblesColoursAndStemDirectionAreOnOnlyWithTheBubble)
{
    CBubbleTextDlg page;
    Attach(page);
    // Neither control declares its own meta-object, so they are told apart by their type.
    auto picker = [&](int id) -> ColorPicker* {
        // Walks over all child widgets and tests type and id together, since neither alone singles
        // out one of the several pickers.
        for (QWidget* each : page.findChildren<QWidget*>())
            if (auto* found = dynamic_cast<ColorPicker*>(each); found && found->GetDlgCtrlID() == id)
                return found;
        return nullptr;
    };
    // Takes the angle control with the stem's id. The page has other directions, such as the
    // light's, which this test does not concern.
    auto stem = [&]() -> AngleControl* {
        for (QWidget* each : page.findChildren<QWidget*>())
            if (auto* found = dynamic_cast<AngleControl*>(each); found && found->GetDlgCtrlID() == 26743)
                return found;
        return nullptr;
    };
    ASSERT_TRUE(picker(26426) && picker(26427) && picker(26428) && stem());
    // The steps run on one page, so the last one shows that the controls are disabled again after
    // having been enabled, not just at the start.
    struct Step {
        const char* name;
        bool click;
        bool bubble;
    } steps[] = {{"opened", false, false}, {"bubble on", true, true}, {"bubble off", true, false}};
    for (const Step& step : steps) {
        SCOPED_TRACE(step.name);
        if (step.click)
            Button(page, 26872)->click();
        // A picker is asked through its own IsEnabledPicker, the stem control through Qt's
        // isEnabled.
        EXPECT_EQ(picker(26426)->IsEnabledPicker(), step.bubble) << "border colour";
        EXPECT_EQ(picker(26428)->IsEnabledPicker(), step.bubble) << "bubble colour";
        EXPECT_TRUE(picker(26427)->IsEnabledPicker()) << "the text's colour is always there";
        EXPECT_EQ(stem()->isEnabled(), step.bubble) << "stem direction";
    }
    // A loaded bubble turns them on.
    page.SetXMLParameterString(PresetEntry{u"<?xml version=\"1.0\"?><command><name>TextTool</name><parameters>"
                                           u"<int id=\"ApplyBubble\">1</int></parameters></command>",
                                           u""},
                               0);
    // The document must enable the controls as a click does; otherwise a loaded bubble could not
    // be recoloured or its stem turned.
    EXPECT_TRUE(picker(26426)->IsEnabledPicker());
    EXPECT_TRUE(stem()->isEnabled());
}

} // namespace

namespace {

// A stored shadow takes the bubble away unless the same text also asks for the bubble.
TEST_F(TextPage, ALoadedShadowTakesTheBubbleAwayUnlessTheTextAsksForIt)
{
    // Only a shadow switched on removes the bubble. A stored 0 or a text without the entry leaves
    // it, and so does a text that asks for both, where the bubble's own entry decides.
    struct Case {
        const char* name;
        const char16_t* parameters;
        bool bubble;
    } cases[] = {
        {"shadow on", u"<int id=\"ApplyShadow\">1</int>", false},
        {"shadow off", u"<int id=\"ApplyShadow\">0</int>", true},
        {"no shadow value", u"<int id=\"Opacity\">50</int>", true},
        {"shadow and bubble", u"<int id=\"ApplyShadow\">1</int><int id=\"ApplyBubble\">1</int>", true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        CBubbleTextDlg page;
        Attach(page);
        // Every row starts with the bubble on by a click, so a result without it can come only
        // from the loaded text.
        Button(page, 26872)->click();
        ASSERT_TRUE(Button(page, 26872)->isChecked());
        page.SetXMLParameterString(PresetEntry{std::u16string(u"<?xml version=\"1.0\"?><command><name>TextTool</name>"
                                                              u"<parameters>") +
                                                   c.parameters + u"</parameters></command>",
                                               u""},
                                   0);
        // Check box and written value are compared separately: a box still checked over a bubble
        // that is off would mislead the user and make the next click do the opposite.
        EXPECT_EQ(Button(page, 26872)->isChecked(), c.bubble);
        EXPECT_EQ(WrittenInt(page, u"ApplyBubble"), c.bubble ? 1 : 0);
    }
}

} // namespace
