/*
 * Checks how CSlidoraWizard turns options and slides into project XML and back, through exact
 * bytes, round trips and damaged input. The fixture puts two pictures and a sound into a temporary
 * folder, because reading a project counts the files that are gone. AddTwoSlides fills a wizard
 * with them, and a second, fresh wizard does the reading, so a value that comes back must have
 * travelled through the text. Tests of odd or damaged input build their text with Project and pass
 * it straight to ReadProjectText, without a file.
 */
#include "output/presentations/SlidoraWizard.h"

#include "core/ProgramKey.h"
#include "platform/base/Text.h"
#include "tests/support/TestSupport.h"

#include <gtest/gtest.h>

#include <unistd.h>

#include <cstring>
#include <fstream>
#include <iterator>
#include <string>

namespace slidora_project_test {

using namespace orquil::presentations;
using orquil::test::ScopedTempDir;
namespace fs = std::filesystem;

std::u16string U16(const fs::path& path)
{
    return path.u16string();
}

void Touch(const fs::path& path)
{
    // One byte is enough, since the project code is tested on whether the file exists, not on a
    // picture it can decode. The unnamed stream closes the file at the end of the statement.
    std::ofstream(path) << "x";
}

std::string ReadBytes(const fs::path& path)
{
    // Binary mode keeps line ends as they are on disk. A file that cannot be opened gives an empty
    // string.
    std::ifstream stream(path, std::ios::binary);
    return std::string((std::istreambuf_iterator<char>(stream)), std::istreambuf_iterator<char>());
}

std::string Replace(std::string text, const std::string& from, const std::string& to)
{
    // The search goes on behind the inserted text, so a replacement that contains the searched
    // text is not replaced again. The searched text must not be empty: it would be found at every
    // position and the loop would not end.
    for (std::size_t at = text.find(from); at != std::string::npos; at = text.find(from, at + to.size()))
        text.replace(at, from.size(), to);
    return text;
}

/// Counts the slides and sounds that are gone and what the pages were told.
struct RecordingPages : ISlidoraPages {
    // Counters instead of flags let the round trip show that one write calls StorePages once and
    // one read calls LoadPages once.
    void StorePages(CSlidoraOptions&) override { ++stored; }
    void LoadPages(const CSlidoraOptions&) override { ++loaded; }
    void KeepLoadedList() override { kept = true; }
    int stored = 0;
    int loaded = 0;
    bool kept = false;
};

class SlidoraProject : public ::testing::Test {
protected:
    void SetUp() override
    {
        first = m_dir.path() / "first.jpg";
        second = m_dir.path() / "second.jpg";
        sound = m_dir.path() / "sound.wav";
        Touch(first);
        Touch(second);
        Touch(sound);
    }

    void AddTwoSlides(CSlidoraWizard& wizard)
    {
        // This slide sets caption, transition, durations and sound, and its caption holds
        // characters that XML must escape.
        auto a = std::make_unique<CSlidoraFile>();
        a->path = U16(first);
        a->caption = u"Beach & <sun>";
        a->transitionName = u"Fade";
        a->transition = 2;
        a->transitionDuration = 1500;
        a->slideDuration = 4000;
        a->audioFile = U16(sound);
        auto b = std::make_unique<CSlidoraFile>();
        // The second slide gets nothing but a path, which shows what is left out for unset values:
        // its golden text has no TransitionName, TransitionDuration, Caption or AudioFile.
        b->path = U16(second);
        // The wizard takes ownership, and the order of these two calls is the order of the slides
        // in the file.
        wizard.Slides().push_back(std::move(a));
        wizard.Slides().push_back(std::move(b));
    }

    ScopedTempDir m_dir;
    fs::path first, second, sound;
};

TEST_F(SlidoraProject, ATwoSlideProjectHasItsGoldenBytes)
{
    CSlidoraWizard wizard(kProgramRegistryKey);
    wizard.Options().SetDefaults();
    // Zeroed header and footer fonts give known bytes, whatever SetDefaults chose.
    wizard.Options().SetHeaderFont(SlideLogFont{});
    wizard.Options().SetFooterFont(SlideLogFont{});
    SlideLogFont caption{};
    caption.lfHeight = -16;
    caption.lfWeight = 700;
    caption.lfFaceName[0] = u'A';
    wizard.Options().SetCaptionFont(caption);
    // Colours are written as upper-case hex without leading zeros: 0x00FF8000 becomes FF8000, and
    // a colour of zero becomes a single 0.
    wizard.Options().SetBGColor(0x00FF8000);
    wizard.Options().SetAudioFiles({u"/music/a.mp3"});
    AddTwoSlides(wizard);
    const fs::path path = m_dir.path() / "show.kvd";
    ASSERT_TRUE(wizard.WriteProjectFile(U16(path)));
    // A font is stored as the hex of its raw memory, two digits for each of its 92 bytes, so 184
    // characters.
    const std::string zeros(184, '0');
    // Fields stand in memory order, low byte first: height -16 is 0xFFFFFFF0 and gives F0FFFFFF,
    // three zero fields give 24 digits, weight 700 is 0x2BC and gives BC020000, eight single-byte
    // fields give 16 digits, and the letter A gives 4100.
    std::string captionFont = "F0FFFFFF" + std::string(24, '0') + "BC020000" + std::string(16, '0') + "4100";
    // The rest of the face name is zero; 60 digits are set so far, so 124 are added.
    captionFont += std::string(184 - captionFont.size(), '0');
    const std::string expected =
        "<?xml version=\"1.0\" encoding=\"utf-8\"?><MiniSlidora><Type>Slideshow</Type><Version>1.0.0</Version>"
        "<Options><Delay>3</Delay><AutoAdvance>1</AutoAdvance><AudioMode>0</AudioMode><Exif>0</Exif>"
        "<StretchImages>0</StretchImages><StretchVideo>0</StretchVideo><CacheSize>5</CacheSize>"
        "<Autohide>1</Autohide><Direction>0</Direction><Repeat>1</Repeat><OutputSize>5</OutputSize>"
        "<UseHeader>0</UseHeader><HeaderAligh>1</HeaderAligh><UseHeaderBGClr>1</UseHeaderBGClr>"
        "<UseFooter>0</UseFooter><FooterAlign>1</FooterAlign><UseFooterBGClr>1</UseFooterBGClr>"
        "<CaptionAlign>1</CaptionAlign><UseCaptionBGClr>1</UseCaptionBGClr><BGClr>FF8000</BGClr>"
        "<FooterBGClr>0</FooterBGClr><FooterFontClr>FFFFFF</FooterFontClr><CaptionBGClr>0</CaptionBGClr>"
        "<CaptionFontClr>FFFFFF</CaptionFontClr><HeaderBGClr>0</HeaderBGClr><HeaderFontClr>FFFFFF</HeaderFontClr>"
        "<CaptionString /><FooterString /><HeaderString /><OutputFolder /><ProjectFolder />"
        "<AudioFiles><AudioFile>/music/a.mp3</AudioFile></AudioFiles>"
        "<FooterFont>" + zeros + "</FooterFont><HeaderFont>" + zeros + "</HeaderFont>"
        "<CaptionFont>" + captionFont + "</CaptionFont></Options>"
        "<Files><File><Filename>@/first.jpg</Filename><SlideDuration>4000</SlideDuration><Transition>2</Transition>"
        "<TransitionName>Fade</TransitionName><TransitionDuration>1500</TransitionDuration>"
        "<Caption>Beach &amp; &lt;sun&gt;</Caption><AudioMode>0</AudioMode><AudioFile>@/sound.wav</AudioFile></File>"
        "<File><Filename>@/second.jpg</Filename><SlideDuration>2000</SlideDuration><Transition>-1</Transition>"
        "<AudioMode>0</AudioMode></File></Files></MiniSlidora>";
    // The temporary folder differs from run to run, so its path is turned into @ first. The path
    // /music/a.mp3 lies outside it and stays as written.
    EXPECT_EQ(Replace(ReadBytes(path), m_dir.path().string(), "@"), expected);
}

TEST_F(SlidoraProject, ARoundTripRestoresOptionsAndSlides)
{
    // Declared before both wizards, so the pointer they hold stays valid for as long as they live.
    RecordingPages pages;
    std::u16string text;
    {
        CSlidoraWizard wizard(kProgramRegistryKey);
        wizard.SetPages(&pages);
        wizard.SetKind(kKindScreensaver);
        CSlidoraOptions& o = wizard.Options();
        // These values differ from the defaults seen in the golden text (delay 3, auto advance 1,
        // header alignment 1, footer off), so an option the reader skipped would show up as its
        // default.
        o.SetDelay(11);
        o.SetAutoAdvance(0);
        o.SetHeaderAlign(2);
        o.SetUseFooter(1);
        o.SetFooterText(u"Ünïcode %Date%");
        o.SetCaptionBGColor(0x00ABCDEF);
        o.SetAudioFiles({u"/m/1.mp3", u"/m/2.wav"});
        SlideLogFont font = orquil::slideshow::DefaultGuiLogFont();
        font.lfItalic = 1;
        o.SetHeaderFont(font);
        AddTwoSlides(wizard);
        ASSERT_TRUE(wizard.WriteProjectFile(U16(m_dir.path() / "show.kvd")));
        EXPECT_EQ(pages.stored, 1);
    }
    CSlidoraWizard reader(kProgramRegistryKey);
    reader.SetPages(&pages);
    reader.Options().SetDefaults();
    // Starting at -1 proves that the reader sets both values, since a missing count of 0 is itself
    // an expected result.
    int kind = -1, missing = -1;
    ASSERT_TRUE(reader.ReadProjectFile(U16(m_dir.path() / "show.kvd"), kind, missing));
    EXPECT_EQ(kind, kKindScreensaver);
    EXPECT_EQ(missing, 0);
    EXPECT_TRUE(pages.kept);
    EXPECT_EQ(pages.loaded, 1);
    const CSlidoraOptions& o = reader.Options();
    EXPECT_EQ(o.GetDelay(), 11);
    EXPECT_EQ(o.GetAutoAdvance(), 0);
    EXPECT_EQ(o.GetHeaderAlign(), 2);
    EXPECT_EQ(o.GetUseFooter(), 1);
    EXPECT_EQ(o.GetFooterText(), u"Ünïcode %Date%");
    EXPECT_EQ(o.GetCaptionBGColor(), 0x00ABCDEFu);
    std::vector<std::u16string> audio;
    o.GetAudioFiles(audio);
    EXPECT_EQ(audio, (std::vector<std::u16string>{u"/m/1.mp3", u"/m/2.wav"}));
    SlideLogFont font;
    o.GetHeaderFont(font);
    EXPECT_EQ(font.lfItalic, 1);
    ASSERT_EQ(reader.Slides().size(), 2u);
    const CSlidoraFile& a = *reader.Slides()[0];
    EXPECT_EQ(a.path, U16(first));
    EXPECT_EQ(a.caption, u"Beach & <sun>");
    EXPECT_EQ(a.transitionName, u"Fade");
    EXPECT_EQ(a.transition, 2);
    EXPECT_EQ(a.transitionDuration, 1500);
    EXPECT_EQ(a.slideDuration, 4000);
    EXPECT_EQ(a.audioFile, U16(sound));
    const CSlidoraFile& b = *reader.Slides()[1];
    EXPECT_EQ(b.transitionDuration, 2000) << "no transition name: the default stays";
    EXPECT_TRUE(b.transitionName.empty());
}

TEST_F(SlidoraProject, GonePicturesAndSoundsCountAsMissing)
{
    CSlidoraWizard wizard(kProgramRegistryKey);
    AddTwoSlides(wizard);
    const fs::path path = m_dir.path() / "show.kvd";
    ASSERT_TRUE(wizard.WriteProjectFile(U16(path)));
    // The files go after the write, so the project still names them and the reader has to notice
    // the loss.
    fs::remove(second);
    fs::remove(sound);
    CSlidoraWizard reader(kProgramRegistryKey);
    int kind = -1, missing = 0;
    ASSERT_TRUE(reader.ReadProjectFile(U16(path), kind, missing));
    // One for the picture and one for the sound. The two losses are treated differently: a slide
    // without its picture is dropped, while a slide without its sound stays and loses the audio
    // settings.
    EXPECT_EQ(missing, 2);
    ASSERT_EQ(reader.Slides().size(), 1u);
    EXPECT_EQ(reader.Slides()[0]->audioMode, 0);
    EXPECT_TRUE(reader.Slides()[0]->audioFile.empty());
}

TEST_F(SlidoraProject, AFlashProjectCarriesOnlyTheFlashValues)
{
    CSlidoraWizard wizard(kProgramRegistryKey);
    wizard.SetKind(kKindFlash);
    // The colour is split into three decimal elements, red from the highest of the three bytes:
    // 0x10 is 16, 0x20 is 32 and 0x30 is 48.
    wizard.Options().GetFlashSettings()->bgColor = 0x00102030;
    wizard.Options().GetFlashSettings()->flashWidth = 640;
    AddTwoSlides(wizard);
    const std::u16string text = wizard.ProjectText();
    // The first slide does have a sound, so the absent AudioFile shows that this kind leaves slide
    // audio out.
    for (const char16_t* absent : {u"<Delay>", u"<HeaderAligh>", u"<AudioMode>", u"<AudioFile>"})
        EXPECT_EQ(text.find(absent), std::u16string::npos) << std::string(absent, absent + std::char_traits<char16_t>::length(absent));
    for (const char16_t* present : {u"<BGColorR>16</BGColorR>", u"<BGColorG>32</BGColorG>", u"<BGColorB>48</BGColorB>",
                                    u"<FlashWidth>640</FlashWidth>", u"<Type>Flash</Type>"})
        EXPECT_NE(text.find(present), std::u16string::npos);
    CSlidoraWizard reader(kProgramRegistryKey);
    int kind = -1, missing = 0;
    ASSERT_TRUE(reader.ReadProjectText(text, kind, missing));
    EXPECT_EQ(kind, kKindFlash);
    EXPECT_EQ(reader.Options().GetFlashSettings()->bgColor, 0x00102030u);
    EXPECT_EQ(reader.Options().GetFlashSettings()->flashWidth, 640);
}

// Options and files are inserted as they are, so callers can pass markup, valid or not. The XML
// declaration is 38 characters long, and callers that nest the project in another element cut it
// off with substr(38).
std::string Project(const std::string& options, const std::string& files = "",
                    const std::string& version = "1.0.0", const std::string& root = "MiniSlidora")
{
    return "<?xml version=\"1.0\" encoding=\"utf-8\"?><" + root + "><Type>Slideshow</Type><Version>" + version +
           "</Version><Options>" + options + "</Options><Files>" + files + "</Files></" + root + ">";
}

TEST_F(SlidoraProject, DamagedProjectsAreRefusedAndChangeNothing)
{
    struct Case {
        const char* what;
        std::string text;
    };
    // Cutting at 90 characters ends the text inside the closing Version tag: 38 for the
    // declaration, 13 for the root tag, 22 for the type and 17 of the version element. The cases
    // without a declaration are not refused for that, as the wrapped project in
    // OddValuesReadAsTheFormatSays reads well without one.
    const Case cases[] = {
        {"not XML", "this is not a project"},
        {"cut short", Project("<Delay>4</Delay>").substr(0, 90)},
        {"version 1.0", Project("<Delay>4</Delay>", "", "1.0")},
        {"version 1.0.1", Project("<Delay>4</Delay>", "", "1.0.1")},
        {"another document", Project("<Delay>4</Delay>", "", "1.0.0", "Other")},
        {"no files", "<MiniSlidora><Type>Slideshow</Type><Version>1.0.0</Version><Options/></MiniSlidora>"},
        {"no type", "<MiniSlidora><Version>1.0.0</Version><Options/><Files/></MiniSlidora>"},
        {"empty", ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        CSlidoraWizard wizard(kProgramRegistryKey);
        // The wizard holds a delay of 9 while the damaged projects say 4, so a reader that applied
        // options before it had checked the whole text would be caught here.
        wizard.Options().SetDelay(9);
        AddTwoSlides(wizard);
        int kind = 0, missing = 0;
        EXPECT_FALSE(wizard.ReadProjectText(orquil::text::Utf8ToUtf16(c.text), kind, missing));
        EXPECT_EQ(wizard.Options().GetDelay(), 9);
        EXPECT_EQ(wizard.Slides().size(), 2u);
    }
    CSlidoraWizard wizard(kProgramRegistryKey);
    int kind = 0, missing = 0;
    EXPECT_FALSE(wizard.ReadProjectFile(U16(m_dir.path() / "absent.kvd"), kind, missing));
}

TEST_F(SlidoraProject, OddValuesReadAsTheFormatSays)
{
    const std::string file = "<Other><Filename>" + first.string() + "</Filename></Other><File><Caption>x</Caption></File>";
    // The length of 184 is right for a font, but the letters are lower case and count as zero: 1f
    // becomes 0x10 and aa becomes 0x00.
    const std::string lower = "1f" + std::string(182, 'a');
    // Each value probes one rule. An FPS of 0 and a width of 1 come back as 30 and 400, a number
    // is read up to its first non-digit after leading blanks, a too large one stops at 0x7FFFFFFF,
    // a negative one is kept, and a colour without hex digits is 0. The AudioFile stands directly
    // under Options, without its usual list element.
    const std::string options =
        "<FPS>0</FPS><FlashWidth>1</FlashWidth><DelayTime>5</DelayTime><Delay>  42xyz</Delay>"
        "<CacheSize>99999999999999999999</CacheSize><Direction>-3</Direction><BGClr>zz</BGClr>"
        "<HeaderFont>" + lower + "</HeaderFont><FooterFont>" + std::string(183, 'F') + "</FooterFont>"
        "<AudioFile>/old.mp3</AudioFile>";
    // The project element may sit one level below the root; the deeper nesting at the end of this
    // test is refused.
    const std::string wrapped = "<Wrapper>" + Project(options, file).substr(38) + "</Wrapper>";
    CSlidoraWizard wizard(kProgramRegistryKey);
    int kind = -1, missing = 0;
    ASSERT_TRUE(wizard.ReadProjectText(orquil::text::Utf8ToUtf16(wrapped), kind, missing));
    EXPECT_EQ(kind, kKindProgram);
    EXPECT_EQ(missing, 1) << "the slide without a file name";
    ASSERT_EQ(wizard.Slides().size(), 1u) << "a child of another name is still a slide";
    const CSlidoraOptions& o = wizard.Options();
    EXPECT_EQ(o.GetFlashSettings()->fps, 30);
    EXPECT_EQ(o.GetFlashSettings()->flashWidth, 400);
    EXPECT_EQ(o.GetFlashSettings()->delayTime, 5);
    EXPECT_EQ(o.GetDelay(), 42);
    EXPECT_EQ(o.GetCacheSize(), 0x7FFFFFFF);
    EXPECT_EQ(o.GetDirection(), -3);
    EXPECT_EQ(o.GetBGColor(), 0u);
    std::vector<std::u16string> audio;
    o.GetAudioFiles(audio);
    EXPECT_EQ(audio, std::vector<std::u16string>{u"/old.mp3"});
    SlideLogFont font;
    o.GetHeaderFont(font);
    const auto* bytes = reinterpret_cast<const std::uint8_t*>(&font);
    EXPECT_EQ(bytes[0], 0x10) << "lower-case letters are not digits";
    EXPECT_EQ(bytes[1], 0x00);
    // The variable still holds the header font, whose first byte is 0x10, so an all-zero result
    // must come from this call.
    o.GetFooterFont(font);
    EXPECT_EQ(font, SlideLogFont{}) << "183 characters make an all-zero font";

    CSlidoraWizard refused(kProgramRegistryKey);
    const std::string deep = "<A><B>" + Project("").substr(38) + "</B></A>";
    EXPECT_FALSE(refused.ReadProjectText(orquil::text::Utf8ToUtf16(deep), kind, missing));
}

TEST_F(SlidoraProject, AFailedWriteKeepsTheOldProject)
{
    CSlidoraWizard wizard(kProgramRegistryKey);
    AddTwoSlides(wizard);
    EXPECT_FALSE(wizard.WriteProjectFile(U16(m_dir.path() / "no-such-folder" / "show.kvd")));
    const fs::path path = m_dir.path() / "show.kvd";
    ASSERT_TRUE(wizard.WriteProjectFile(U16(path)));
    const std::string before = ReadBytes(path);
    // Without write permission on the folder no file can be created or renamed in it, though the
    // existing project could still be opened and overwritten. The write must fail all the same, so
    // writing in place would not pass.
    fs::permissions(m_dir.path(), fs::perms::owner_read | fs::perms::owner_exec);
    // A changed delay makes the new text differ from the old, so the byte comparison would reveal
    // a write that went through.
    wizard.Options().SetDelay(50);
    const bool written = wizard.WriteProjectFile(U16(path));
    // Permissions come back before any check or skip can leave the test, so the temporary folder
    // can be emptied again.
    fs::permissions(m_dir.path(), fs::perms::owner_all);
    if (::geteuid() == 0)
        GTEST_SKIP() << "root writes into read-only folders";
    EXPECT_FALSE(written);
    EXPECT_EQ(ReadBytes(path), before);
}

} // namespace slidora_project_test
