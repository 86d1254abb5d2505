/*
 * Runs the slide builder against a fake automation server and checks the calls it makes. The
 * fixture's factory hands out a root object called "app"; calls that return an object give back
 * another recorder whose name tells how it was reached, and all of them append to one shared log.
 * A test sets the builder's fields, runs BuildPresentation and compares filtered log lines, so
 * object names, ids, arguments and order are all part of the expectation. The last two tests cover
 * failures and the rectangle arithmetic used to fit a picture.
 */
#include "output/creators/CPowerPoint.h"

#include "platform/base/Text.h"
#include "platform/lang/LanguageBundle.h"
#include "platform/window/PromptService.h"

#include <gtest/gtest.h>

#include <cmath>
#include <map>
#include <sstream>

namespace powerpoint_test {

using namespace orquil::creators;

/// The calls the build made, one line each: "object.dispid kind(arguments)".
struct CallLog {
    std::vector<std::string> lines;
    int existingSlides = 0;
    float measuredCaption = 33.5f;
    // Compared with the dispid alone, whatever object receives the call. None of the expected
    // calls has the id -1, so the default lets them all through.
    std::int32_t failingDispid = -1;
    int created = 0;

    // A plain substring search that keeps call order, so comparing the result also checks the
    // sequence. The separator in the pattern matters: "caption.109" finds calls on the caption
    // itself, while "caption/121" finds calls on objects reached through it.
    std::vector<std::string> Matching(const std::string& part) const
    {
        std::vector<std::string> found;
        for (const std::string& line : lines)
            if (line.find(part) != std::string::npos)
                found.push_back(line);
        return found;
    }
};

// Floats get an "f" so that 3 and 3f stay distinct in the log, and strings are quoted. Streams
// drop trailing zeros, which is why expectations read 66f and 33.5f. Kinds without a case print as
// "?".
std::string Text(const AutomationValue& value)
{
    std::ostringstream out;
    switch (value.vt) {
    case kVtI4: out << value.i4; break;
    case kVtR4: out << value.r4 << "f"; break;
    case kVtBstr: out << '"' << orquil::text::Utf16ToUtf8(value.bstr) << '"'; break;
    default: out << "?"; break;
    }
    return out.str();
}

/// Answers every call with a new object named after the call, except the few values the build
/// reads (the slide count, a caption's height).
class RecordingObject : public IAutomationObject {
public:
    RecordingObject(CallLog& log, std::string name) : m_log(log), m_name(std::move(name)) {}
    // Logs the call, then picks the answer in a fixed order: the forced failure, property puts,
    // the two numeric reads, and last a new child object. A new numeric property read by the build
    // needs its own branch before the last step, or it would get an object instead of a number.
    bool Invoke(std::int32_t dispid, int kind, const std::vector<AutomationValue>& arguments, AutomationValue& result,
                AutomationError& error) override
    {
        std::string line = m_name + "." + std::to_string(dispid) +
                           (kind == DISPATCH_METHOD ? " call(" : kind == DISPATCH_PROPERTYGET ? " get(" : " put(");
        for (std::size_t i = 0; i < arguments.size(); ++i)
            line += (i ? "," : "") + Text(arguments[i]);
        line += ")";
        // Logging comes before the failure check, so a call that is made to fail still appears in
        // the log.
        m_log.lines.push_back(line);
        if (dispid == m_log.failingDispid) {
            error = AutomationError{-2147352567, u"The picture could not be inserted.", u"Impress"};
            return false;
        }
        // A put has no value to return, so result is left untouched.
        if (kind == DISPATCH_PUT())
            return true;
        if (m_name == "slides" && dispid == 11 && kind == DISPATCH_PROPERTYGET) {
            result = AutomationValue::I4(m_log.existingSlides);
            return true;
        }
        // Matches names that begin with "caption". The value differs from the 11 points the first
        // caption is created with, so a test can tell a measured height from the font's.
        if (m_name.rfind("caption", 0) == 0 && dispid == 109 && kind == DISPATCH_PROPERTYGET) {
            result = AutomationValue::R4(m_log.measuredCaption);
            return true;
        }
        result = AutomationValue::Object(std::make_shared<RecordingObject>(m_log, ChildName(dispid, arguments)));
        return true;
    }

private:
    static int DISPATCH_PUT() { return DISPATCH_PROPERTYPUT; }
    // Turns a call into the name of the object it returns. Known steps get short names, and the
    // rest append "/dispid", so a longer path spells out the route: shapes, then 0, then 121 gives
    // "shapes/0/121". The indexed cases use at(0), which throws if the build passes no argument.
    std::string ChildName(std::int32_t dispid, const std::vector<AutomationValue>& arguments) const
    {
        if (m_name == "app" && dispid == 2001)
            return "presentations";
        if (m_name == "presentations")
            return "presentation";
        if (m_name == "presentation" && dispid == 2011)
            return "slides";
        if (m_name == "slides" && dispid == 2004)
            return "slide" + std::to_string(arguments.at(0).i4);
        if (m_name == "slides" && dispid == 0)
            return "timed" + std::to_string(arguments.at(0).i4);
        // The test for '/' keeps deeper objects out: 2003 on "slide1" gives "shapes", but on
        // "slide1/2022" it gives "slide1/2022/2003". The shapes of all slides share one name, so
        // their calls form one sequence in the log.
        if (m_name.rfind("slide", 0) == 0 && m_name.find('/') == std::string::npos && dispid == 2003)
            return "shapes";
        if (m_name == "shapes" && dispid == 19)
            return "caption";
        return m_name + "/" + std::to_string(dispid);
    }

    // A reference shared by parent and children, so the log must outlive every object the build
    // still holds.
    CallLog& m_log;
    std::string m_name;
};

// Holds the log, the builder and the prompt service for one test. The defaults describe a readable
// 64 x 48 picture and a template that expands to "text of" plus the path, which makes the origin
// of each text visible in the log.
class PowerPoint : public ::testing::Test {
protected:
    static void SetUpTestSuite() { ASSERT_TRUE(orquil::lang::LoadBundle(ORQUIL_LANGUAGE_BUNDLE)); }
    void SetUp() override
    {
        // The factory captures the fixture and hands out recorders that refer to its log, so it
        // must not stay installed after the test; TearDown removes it.
        SetAutomationServerFactory([this](const std::u16string& progId, std::int32_t&) -> AutomationPtr {
            EXPECT_EQ(progId, u"PowerPoint.Application");
            ++m_log.created;
            return std::make_shared<RecordingObject>(m_log, "app");
        });
        m_build.pictureSize = [this](const std::u16string& path, int& width, int& height) {
            // Returning false without setting a size is how a picture is reported as unreadable.
            if (path == m_unreadable)
                return false;
            width = 64;
            height = 48;
            return true;
        };
        m_build.expandTemplate = [](const std::u16string&, const std::u16string& path) { return u"text of " + path; };
    }
    void TearDown() override { SetAutomationServerFactory(nullptr); }
    void Pictures(int count)
    {
        for (int i = 1; i <= count; ++i)
            m_build.images.push_back(u"p" + orquil::text::Utf8ToUtf16(std::to_string(i)) + u".jpg");
    }

    CallLog m_log;
    CPowerPoint m_build;
    std::u16string m_unreadable;
    orquil::window::CScriptedPromptService m_prompts;
    // Declared after m_prompts, so it is destroyed first and does not outlive the service it
    // points to.
    orquil::window::CScopedPromptService m_promptScope{&m_prompts};
};

TEST_F(PowerPoint, FourPicturesPerSlideMakeGridsOfFittedPictures)
{
    Pictures(5);
    // Index 2 puts four pictures on a slide, so five pictures need two slides.
    m_build.layoutIndex = 2;
    m_build.BuildPresentation();
    EXPECT_EQ(m_log.Matching("presentations.2003"), std::vector<std::string>{"presentations.2003 call(1)"});
    EXPECT_EQ(m_log.Matching("slides.2004"),
              (std::vector<std::string>{"slides.2004 call(1,12)", "slides.2004 call(2,12)"}))
        << "titles need one picture per slide";
    // Cells of 330 x 250 less 15 on each side, the caption (11 points) and its gap below; a 4:3
    // picture fitted to the height and centred.
    EXPECT_EQ(m_log.Matching("shapes.15 call"),
              (std::vector<std::string>{R"(shapes.15 call("p1.jpg",0,1,66f,35f,258f,194f))",
                                        R"(shapes.15 call("p2.jpg",0,1,396f,35f,258f,194f))",
                                        R"(shapes.15 call("p3.jpg",0,1,66f,285f,258f,194f))",
                                        R"(shapes.15 call("p4.jpg",0,1,396f,285f,258f,194f))",
                                        R"(shapes.15 call("p5.jpg",0,1,66f,35f,258f,194f))"}));
    // The first caption is as high as its font; the others take the height measured on it.
    EXPECT_EQ(m_log.Matching("shapes.19 call"),
              (std::vector<std::string>{"shapes.19 call(1,45f,244f,300f,11f)", "shapes.19 call(1,375f,244f,300f,33.5f)",
                                        "shapes.19 call(1,45f,494f,300f,33.5f)",
                                        "shapes.19 call(1,375f,494f,300f,33.5f)", "shapes.19 call(1,45f,244f,300f,33.5f)"}));
    // One measurement serves all five captions; the height is not read again for the second slide.
    EXPECT_EQ(m_log.Matching("caption.109 get").size(), 1u);
    EXPECT_EQ(m_log.Matching("caption/121/2004.0 put").front(), "caption/121/2004.0 put(\"text of p1.jpg\")");
    EXPECT_EQ(m_log.Matching("slides.0 call"), (std::vector<std::string>{"slides.0 call(1)", "slides.0 call(2)"}));
    EXPECT_EQ(m_log.Matching("timed1/2005.2005 put"), std::vector<std::string>{"timed1/2005.2005 put(3f)"});
    // The dot at the end keeps out calls on objects reached through this one, so just its four
    // property puts are compared, in order.
    EXPECT_EQ(m_log.Matching("presentation/2015."),
              (std::vector<std::string>{"presentation/2015.2010 put(3)", "presentation/2015.2009 put(1)",
                                        "presentation/2015.2014 put(1)", "presentation/2015.2007 put(2)"}));
    EXPECT_TRUE(m_log.Matching("slide1.2022").empty()) << "no notes with several pictures per slide";
}

// Adds five single-picture slides to a presentation that already has two, at either end, and
// checks the slide indexes, the timing and the notes.
TEST_F(PowerPoint, NewSlidesGoBeforeOrAfterTheExistingOnes)
{
    struct Case {
        const char* what;
        int insertPosition;
        std::vector<std::string> slides;
        int timed;
    };
    // Appending starts at index 2 + 1 = 3 and ends at 7; inserting in front uses 1 to 5. The timed
    // counts equal the last new index: 7 covers the two existing slides as well, 5 covers the new
    // ones alone.
    const Case cases[] = {
        {"after the last", 1, {"3", "4", "5", "6", "7"}, 7},
        {"before the first", 0, {"1", "2", "3", "4", "5"}, 5},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Assigned in place, because the factory and its recorders refer to this very log. The
        // slide count has to be set again afterwards, since the assignment resets it to 0.
        m_log = CallLog{};
        m_log.existingSlides = 2;
        CPowerPoint build;
        build.pictureSize = m_build.pictureSize;
        for (int i = 1; i <= 5; ++i)
            build.images.push_back(u"p.jpg");
        build.createNew = false;
        build.insertPosition = c.insertPosition;
        build.secondsPerSlide = 0;
        build.presentationPath = u"/";
        build.BuildPresentation();
        // An existing presentation is reached through 2005, where the new one in the first test
        // came from 2003.
        EXPECT_EQ(m_log.Matching("presentations.2005").size(), 1u);
        std::vector<std::string> added;
        // Cuts out the first argument, the slide index: "slides.2004 call(3,11)" gives "3".
        for (const std::string& line : m_log.Matching("slides.2004 call"))
            added.push_back(line.substr(line.find('(') + 1, line.find(',') - line.find('(') - 1));
        EXPECT_EQ(added, c.slides);
        EXPECT_EQ(m_log.Matching("slides.0 call").size(), static_cast<std::size_t>(c.timed));
        // A time of 0 is still written to each timed slide rather than skipped.
        EXPECT_EQ(m_log.Matching(".2005 put(0f)").size(), static_cast<std::size_t>(c.timed));
        EXPECT_EQ(m_log.Matching("slides.2004 call(").front().back(), ')');
        // The second argument is 11 for a slide with a title and 12 in the grid test, where there
        // are no titles.
        EXPECT_NE(m_log.Matching("slides.2004 call(").front().find(",11)"), std::string::npos)
            << "one picture with its title";
        // The name starts with the first new slide's index, so this also proves that the notes
        // belong to that slide and not to an existing one.
        EXPECT_EQ(m_log.Matching("slide" + c.slides.front() + "/2022/2003/2007.0 call(2)").size(), 1u) << "notes";
    }
}

// A skipped picture must still use up its cell; otherwise later pictures would move forward and no
// longer match the layout planned for them.
TEST_F(PowerPoint, AnUnreadablePictureLeavesItsCellEmpty)
{
    Pictures(5);
    m_unreadable = u"p2.jpg";
    m_build.layoutIndex = 2;
    // Without a caption the box is 250 - 30 = 220 high, so the picture is 293 wide and starts at
    // 45 + 7 / 2 = 48 in whole numbers.
    m_build.caption.enabled = false;
    m_build.BuildPresentation();
    const auto pictures = m_log.Matching("shapes.15 call");
    // Four insertions for five pictures, so index 1 is the third picture and index 3 the fifth.
    ASSERT_EQ(pictures.size(), 4u);
    EXPECT_NE(pictures[1].find("\"p3.jpg\",0,1,48f,285f"), std::string::npos) << "the third goes in the third cell";
    EXPECT_NE(pictures[3].find("\"p5.jpg\",0,1,48f,35f"), std::string::npos) << "the fifth starts the second slide";
    EXPECT_EQ(m_log.Matching("slides.2004 call").size(), 2u);
    EXPECT_TRUE(m_log.Matching("shapes.19").empty());
}

// One slide with a title and a caption whose fonts differ, so each text's calls can be told apart
// by the object name: "shapes/0" for the title, "caption" for the caption.
TEST_F(PowerPoint, TextsCarryTheirFormatting)
{
    Pictures(1);
    m_build.title.weight = 700;
    m_build.title.italic = true;
    m_build.title.height = -32; // 24 points at 96 dpi
    m_build.dpi = 96;
    m_build.title.textColor = 0x123456;
    m_build.caption.weight = 600;
    m_build.BuildPresentation();
    // The pattern takes in the ids that begin with 1 on the title shape. The height put at 109 is
    // the font's: 32 pixels * 72 / 96 = 24 points.
    EXPECT_EQ(m_log.Matching("shapes/0.1"), (std::vector<std::string>{"shapes/0.111 put(30f)",
                                                                       "shapes/0.123 put(20f)",
                                                                       "shapes/0.128 put(660f)",
                                                                       "shapes/0.109 put(24f)",
                                                                       "shapes/0.121 get()"}));
    EXPECT_EQ(m_log.Matching("shapes/0/121/2004.0 put"),
              std::vector<std::string>{"shapes/0/121/2004.0 put(\"text of p1.jpg\")"});
    // Automation writes true as -1, so weight 700 and italic both give -1. The last line is a get,
    // because the colour is set on the object it returns.
    EXPECT_EQ(m_log.Matching("shapes/0/121/2004/2022.200"),
              (std::vector<std::string>{"shapes/0/121/2004/2022.2004 put(-1)",
                                        "shapes/0/121/2004/2022.2005 put(-1)",
                                        "shapes/0/121/2004/2022.2008 put(0)",
                                        "shapes/0/121/2004/2022.2003 get()"}));
    // 1193046 is 0x123456 in decimal, so the colour goes through unchanged, with no swap of its
    // bytes.
    EXPECT_EQ(m_log.Matching("shapes/0/121/2004/2022/2003.0 put"),
              std::vector<std::string>{"shapes/0/121/2004/2022/2003.0 put(1193046)"});
    EXPECT_EQ(m_log.Matching("caption/121/2004/2022.2004 put"),
              std::vector<std::string>{"caption/121/2004/2022.2004 put(0)"})
        << "only weight 700 is bold";
    EXPECT_EQ(m_log.Matching("caption/107.15 call"), std::vector<std::string>{"caption/107.15 call()"});
    EXPECT_EQ(m_log.Matching("caption/107/101.0 put"), std::vector<std::string>{"caption/107/101.0 put(16777215)"});
    // With a title the picture moves below it.
    EXPECT_NE(m_log.Matching("shapes.15 call").at(0).find(",74f,"), std::string::npos) << m_log.Matching("shapes.15")[0];
}

// A failing call and a missing server take different routes: the first throws with the server's
// own text and source, the second returns false after telling the user.
TEST_F(PowerPoint, AutomationFailuresReachTheCaller)
{
    Pictures(2);
    // The first call numbered 15 fails, on whichever object it is made.
    m_log.failingDispid = 15;
    try {
        m_build.BuildPresentation();
        ADD_FAILURE() << "no exception";
    } catch (const COleDispatchException& error) {
        EXPECT_EQ(error.Description(), u"The picture could not be inserted.");
        EXPECT_EQ(error.Source(), u"Impress");
    }

    SetAutomationServerFactory(nullptr);
    EXPECT_FALSE(m_build.StartApplication());
    const auto questions = m_prompts.Questions();
    // One question in total, so the failed build above showed no message itself and left that to
    // its caller.
    ASSERT_EQ(questions.size(), 1u);
    EXPECT_EQ(questions[0].text, u"CreateDispatch() failed w/err 0x800401f3");
}

// FitRectToImage changes the box in place: the picture keeps its proportions, fills one side and
// is centred along the other.
TEST_F(PowerPoint, PicturesAreFittedIntoTheirBoxes)
{
    struct Case {
        int width, height;
        RECT box;
        RECT fitted;
    };
    // Sizes and offsets are cut to whole numbers. For 400 x 100 in a 300 x 200 box the height is
    // 75 and the top (200 - 75) / 2 = 62, so the bottom is 137. A zero width gives no ratio to
    // scale by, and the box stays as it was.
    const Case cases[] = {
        {64, 48, {45, 35, 345, 229}, {66, 35, 324, 229}},   // wide box, fit to the height
        {400, 100, {0, 0, 300, 200}, {0, 62, 300, 137}},    // a panorama in a wide box: to the width
        {100, 400, {0, 0, 300, 200}, {125, 0, 175, 200}},   // a tall picture in a wide box
        {400, 100, {0, 0, 100, 300}, {0, 137, 100, 162}},   // a wide picture in a tall box
        {100, 100, {0, 0, 100, 300}, {0, 100, 100, 200}},   // a square in a tall box
        {0, 100, {0, 0, 100, 300}, {0, 0, 100, 300}},       // no size: unchanged
    };
    for (const Case& c : cases) {
        // A copy, because the call overwrites its argument.
        RECT box = c.box;
        FitRectToImage(c.width, c.height, box);
        EXPECT_EQ(box.left, c.fitted.left) << c.width << "x" << c.height;
        EXPECT_EQ(box.top, c.fitted.top) << c.width << "x" << c.height;
        EXPECT_EQ(box.right, c.fitted.right) << c.width << "x" << c.height;
        EXPECT_EQ(box.bottom, c.fitted.bottom) << c.width << "x" << c.height;
    }
}

} // namespace powerpoint_test
