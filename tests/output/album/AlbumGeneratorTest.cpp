/*
 * Builds whole photo albums from small generated pictures in a temporary folder and checks the
 * files, links, questions and error messages that come out. Tests get settings and a style from
 * the fixture, make pictures, and mostly go through Run, which settles the output names and then
 * calls Generate. A Recorder passed as progress context logs the reports, can cancel at a chosen
 * one and can copy the page document while it exists. Questions to the user are answered from a
 * queue held by a scripted prompt service, which has to be in scope before the run that asks. Two
 * of the tests swap process-wide module settings and put them back at their end, since later tests
 * in the same process use them.
 */
#include "tests/output/album/AlbumTestSupport.h"
#include "tests/support/ModuleRefusals.h"

#include "core/XmlLibrary.h"
#include "platform/base/Text.h"
#include "platform/window/PromptService.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <chrono>
#include <regex>

using namespace albumtest;
using orquil::window::CScriptedPromptService;
using orquil::window::CScopedPromptService;

namespace {

std::filesystem::path StyleFolder(const char* name)
{
    return std::filesystem::path(ALBUM_STYLES_DIR) / name;
}

// Turns "a%20b" into "a b": at the % two more characters are present, "20" is read as hex 0x20,
// and the index skips them. A % with fewer than two characters after it is copied as it stands,
// which keeps substr within the text.
std::string PercentDecoded(const std::string& text)
{
    std::string out;
    for (std::size_t i = 0; i < text.size(); ++i) {
        if (text[i] == '%' && i + 2 < text.size()) {
            out.push_back(static_cast<char>(std::stoi(text.substr(i + 1, 2), nullptr, 16)));
            i += 2;
        } else {
            out.push_back(text[i]);
        }
    }
    return out;
}

/// Every page below the folder parses as XML and every link it holds names a file that exists.
void ExpectLinksResolve(const std::filesystem::path& album)
{
    // Captures whatever stands between the double quotes of an href or src attribute, an empty
    // value included. Attributes written with single quotes are not matched.
    const std::regex link(R"re((?:href|src)="([^"]*)")re");
    int pages = 0;
    for (const auto& item : std::filesystem::recursive_directory_iterator(album)) {
        if (item.path().extension() != ".html")
            continue;
        ++pages;
        // The page is read as raw bytes for the link search and parsed a second time from disk
        // below, so a page that fails to parse still has its links checked.
        const std::string html = ReadBytes(item.path());
        SCOPED_TRACE(item.path().string());
        EXPECT_EQ(album::ParseFile(item.path()) != nullptr, true) << "page does not parse";
        for (std::sregex_iterator it(html.begin(), html.end(), link), end; it != end; ++it) {
            std::string target = (*it)[1];
            // A mail address names no file, so there is nothing to look up on disk.
            if (target.rfind("mailto:", 0) == 0)
                continue;
            // The fragment has to go before decoding. A file name with a # in it is written as
            // %23, and cutting after decoding would shorten that name too.
            if (const std::size_t hash = target.find('#'); hash != std::string::npos)
                target.resize(hash);
            // Checked on the raw link, because decoding turns a correct %20 into a space as well.
            EXPECT_EQ(target.find(' '), std::string::npos) << target;
            // Links are relative to the page that holds them, so "../../index.html" in pages/image
            // leads back to the album's root.
            const auto path = item.path().parent_path() / PercentDecoded(target);
            EXPECT_TRUE(std::filesystem::is_regular_file(path)) << target;
        }
    }
    // Without this an album with no pages at all would pass, since the loop would have nothing to
    // check.
    EXPECT_GT(pages, 0);
}

// The context object behind the progress callback. Set cancelAt, or output together with
// documentCopy, before the run, and read reports after it.
struct Recorder {
    std::vector<std::tuple<std::u16string, int, int>> reports;
    // Where the page document is to be copied to. While this is empty no copy is made and output
    // is not used.
    std::filesystem::path documentCopy;
    std::filesystem::path output;
    int cancelAt = -1; ///< report number that answers cancel
    // Static because the generator takes a plain function pointer; the Recorder itself arrives
    // through the untyped context pointer, so the two must be passed together.
    static int Progress(void* context, const std::u16string& text, int position, int total)
    {
        auto* self = static_cast<Recorder*>(context);
        self->reports.emplace_back(text, position, total);
        // The document is in the output folder only during a run, so it has to be copied at the
        // report with this text. copy_file throws if the target exists, so a documentCopy path
        // that is used again must be removed first.
        if (text == orquil::lang::LoadString(10625) && !self->documentCopy.empty())
            std::filesystem::copy_file(self->output / "GeneratorSettings.xml", self->documentCopy);
        // Zero asks the generator to stop and 1 lets it go on. The report is stored before the
        // comparison, so cancelAt = 4 answers zero to the fourth report. The default of -1 matches
        // no size, so such a run is not cancelled.
        return static_cast<int>(self->reports.size()) == self->cancelAt ? 0 : 1;
    }
};

} // namespace

// Fixture with the Grid style, default settings for it and an "out" folder below the test's own
// folder. Tests change m_settings freely, as GoogleTest makes a new fixture object for each test.
class AlbumGeneratorTest : public AlbumTest {
protected:
    // The base class is set up first because Folder() is used right after it, and the style is
    // loaded before SetDefaults, which takes it as an argument. The output folder is made here
    // because a run asks a question when it is missing.
    void SetUp() override
    {
        AlbumTest::SetUp();
        m_style.Load(StyleFolder("Grid"));
        m_settings.SetDefaults((Folder() / "out").u16string(), u"", m_style);
        m_settings.Header.UseImage = 0;
        std::filesystem::create_directories(Folder() / "out");
    }

    // Writes count pictures of 64 x 48 into the "in" folder and returns their entries in the same
    // order. Numbers start at 100, so three pictures are pic100, pic101 and pic102, and name order
    // equals creation order.
    std::vector<DirEntryRefCountPtr> Pictures(int count, std::uint32_t format = kJpg, const char* extension = ".jpg")
    {
        std::vector<DirEntryRefCountPtr> entries;
        for (int i = 0; i < count; ++i) {
            const auto path = Folder() / "in" / ("pic" + std::to_string(100 + i) + extension);
            // EXPECT and not ASSERT, because the ASSERT macros return without a value and cannot
            // be used in a function that returns one.
            EXPECT_TRUE(WriteImage(path, format, 64, 48, i));
            entries.push_back(Entry(path));
        }
        return entries;
    }

    // Does the two steps of an album in their order: output names first, then generation with
    // those names. The result is Generate's own: 1 for a finished album, 0 for one that was
    // cancelled or could not start. Exceptions pass through to the test. A null recorder means no
    // progress callback, a null style means m_style.
    int Run(TestGenerator& generator, const std::vector<DirEntryRefCountPtr>& files, Recorder* recorder = nullptr,
            const CStyle* style = nullptr)
    {
        std::vector<std::u16string> names;
        // Asks the user when two files would get the same output name. Tests with such files call
        // CheckOutputNames themselves, so that the question comes up once.
        EXPECT_TRUE(CheckOutputNames(nullptr, files, names));
        std::u16string start;
        return generator.Generate(style ? *style : m_style, m_settings, files, names,
                                  recorder ? &Recorder::Progress : nullptr, recorder, start);
    }

    std::filesystem::path Out() const { return Folder() / "out"; }

    CStyle m_style;
    CSettings m_settings;
};

TEST_F(AlbumGeneratorTest, TwentyFiveImagesMakeThreeThumbnailPagesAndLinkedPages)
{
    const auto files = Pictures(25);
    // Three rows of four make 12 pictures to a page, so 25 pictures fall into pages of 12, 12 and
    // 1.
    m_settings.Rows = 3;
    m_settings.Columns = 4;
    TestGenerator pages;
    // One data element for each file; the vector has to be sized before BuildPages gets it.
    std::vector<CAlbumGenerator::CImageData> data(25);
    CAlbumGenerator::ThumbnailPageList thumbnailPages;
    CAlbumGenerator::ImagePageList imagePages;
    pages.BuildPages(m_style, m_settings, files, data, thumbnailPages, imagePages);
    ASSERT_EQ(thumbnailPages.size(), 3u);
    EXPECT_EQ(thumbnailPages[0]->ImagePages.size(), 12u);
    EXPECT_EQ(thumbnailPages[1]->ImagePages.size(), 12u);
    EXPECT_EQ(thumbnailPages[2]->ImagePages.size(), 1u);
    EXPECT_EQ(thumbnailPages[0]->ThumbnailPagePath, u"index.html");
    // The prefix is the way from a page back to the album's root: nothing for index.html, two
    // steps up for a page in pages/thumbnail.
    EXPECT_EQ(thumbnailPages[0]->ThumbnailPagePathPrefix, u"");
    EXPECT_EQ(thumbnailPages[1]->ThumbnailPagePath, u"pages/thumbnail/thumbnailpage2.html");
    EXPECT_EQ(thumbnailPages[1]->ThumbnailPagePathPrefix, u"../../");
    EXPECT_EQ(thumbnailPages[1]->PreviousThumbnailPagePath, u"index.html");
    EXPECT_EQ(thumbnailPages[2]->NextThumbnailPagePath, u"");
    EXPECT_EQ(imagePages[0]->ImagePagePath, u"pages/image/imagepage1.html");
    // The plain links stop at the ends of the album, while the slideshow links go round: before
    // picture 1 comes picture 25, and after picture 25 comes picture 1.
    EXPECT_EQ(imagePages[0]->PreviousImagePagePath, u"");
    EXPECT_EQ(imagePages[0]->PreviousSlideshowImagePagePath, u"pages/image/imagepage25.html");
    EXPECT_EQ(imagePages[24]->NextSlideshowImagePagePath, u"pages/image/imagepage1.html");

    TestGenerator generator;
    Recorder recorder;
    ASSERT_EQ(Run(generator, files, &recorder), 1);
    EXPECT_TRUE(std::filesystem::exists(Out() / "index.html"));
    EXPECT_TRUE(std::filesystem::exists(Out() / "pages/thumbnail/thumbnailpage3.html"));
    // Three pages were planned above, so a fourth file would mean that the run pages differently
    // from BuildPages.
    EXPECT_FALSE(std::filesystem::exists(Out() / "pages/thumbnail/thumbnailpage4.html"));
    EXPECT_TRUE(std::filesystem::exists(Out() / "pages/image/imagepage25.html"));
    EXPECT_TRUE(std::filesystem::exists(Out() / "style.css"));
    // The page document is a working file of the run and is gone once the album is finished.
    EXPECT_FALSE(std::filesystem::exists(Out() / "GeneratorSettings.xml"));
    EXPECT_EQ(Read(Out() / "images/thumbnail/pic100.jpg").format, kJpg);
    ExpectLinksResolve(Out());
    // Each image phase reports its title at 1, then the files at 2 .. N + 1.
    EXPECT_EQ(recorder.reports[0], std::make_tuple(orquil::lang::LoadString(10674), 1, 25));
    // Index 25 is the 26th report, which belongs to the 25th file: no title, position 26 = N + 1,
    // while the total stays at 25.
    EXPECT_EQ(recorder.reports[25], std::make_tuple(std::u16string(), 26, 25));
}

TEST_F(AlbumGeneratorTest, ThumbnailsAreCutSquareOrFittedAsAsked)
{
    // With a box of 100 x 150 a square thumbnail takes the longer side, so both orientations give
    // 150 x 150. A fitted one keeps its shape: 3000 x 2000 is limited by the width, the factor is
    // 100 / 3000, and 2000 becomes 66.7.
    struct Case {
        const char* name;
        int width, height;
        std::int32_t square;
        Size expected;
    } cases[] = {
        {"landscape square", 3000, 2000, 1, {150, 150, kPng}},
        {"portrait square", 200, 300, 1, {150, 150, kPng}},
        {"landscape fitted", 3000, 2000, 0, {100, 67, kPng}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Takes away the album of the case before, so the thumbnail read below comes from this
        // run. The folder itself is now missing too, and the run asks before making it again; that
        // is what the queued Yes is for.
        std::filesystem::remove_all(Out());
        const auto path = Folder() / "in" / (std::string(c.name) + ".png");
        ASSERT_TRUE(WriteImage(path, kPng, c.width, c.height));
        m_settings.ThumbnailFormatId = kPng;
        m_settings.ThumbnailEncodeParams.clear();
        m_settings.ThumbnailWidth = 100;
        m_settings.ThumbnailHeight = 150;
        m_settings.SquareThumbnails = c.square;
        m_settings.ImageWidth = 64;
        m_settings.ImageHeight = 64;
        // Declared before the scope that points to it, so it is destroyed after it. The order
        // matters wherever this pair appears.
        CScriptedPromptService prompts;
        CScopedPromptService scope(&prompts);
        prompts.QueueAnswer(IDYES);
        TestGenerator generator;
        ASSERT_EQ(Run(generator, {Entry(path)}), 1);
        Size thumbnail = Read(Out() / "images/thumbnail" / (std::string(c.name) + ".png"));
        if (c.expected.height == 67 && thumbnail.height == 66)
            thumbnail.height = 67; // either rounding of 2000 * 100 / 3000
        EXPECT_EQ(thumbnail, c.expected);
    }
}

TEST_F(AlbumGeneratorTest, ThumbnailAndImageFormatsGoThroughTheEncoders)
{
    struct Case {
        std::uint32_t format;
        const char* extension;
    } cases[] = {{kGif, ".gif"}, {kPng, ".png"}, {kJpg, ".jpg"}, {kBmp, ".bmp"}};
    // The source pictures are made once and shared by the cases; only the output folder is cleared
    // between them.
    const auto files = Pictures(1);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.extension);
        std::filesystem::remove_all(Out());
        m_settings.ThumbnailFormatId = c.format;
        m_settings.ThumbnailEncodeParams.clear();
        // The 64 x 48 source is wider than it is high, so the width decides: 40 / 64 = 0.625, and
        // 48 * 0.625 = 30. That gives the 40 x 30 expected below.
        m_settings.ImageWidth = 40;
        m_settings.ImageHeight = 40;
        CScriptedPromptService prompts;
        CScopedPromptService scope(&prompts);
        prompts.QueueAnswer(IDYES);
        TestGenerator generator;
        ASSERT_EQ(Run(generator, files), 1);
        EXPECT_EQ(Read(Out() / "images/thumbnail" / (std::string("pic100") + c.extension)).format, c.format);
        // A JPEG reduced into the image box, its untouched bytes as the full-size copy.
        EXPECT_EQ(Read(Out() / "images/image/pic100.jpg"), (Size{40, 30, kJpg}));
        // The full-size copy is compared byte by byte, so an encoder pass over it would show even
        // if the picture looked the same.
        EXPECT_EQ(ReadBytes(Out() / "images/fullsize/pic100.jpg"), ReadBytes(Folder() / "in/pic100.jpg"));
    }
    // Without conversion a PNG is copied as it is, with no full-size copy.
    std::filesystem::remove_all(Out());
    // At 30 x 20 this picture fits the 40 x 40 box left over from the loop, so its size gives no
    // reason to encode it again.
    const auto png = Folder() / "in" / "plain.png";
    ASSERT_TRUE(WriteImage(png, kPng, 30, 20));
    m_settings.ConvertToJpeg = 0;
    CScriptedPromptService prompts;
    CScopedPromptService scope(&prompts);
    prompts.QueueAnswer(IDYES);
    TestGenerator generator;
    ASSERT_EQ(Run(generator, {Entry(png)}), 1);
    EXPECT_EQ(ReadBytes(Out() / "images/image/plain.png"), ReadBytes(png));
    // The folder is expected to exist with nothing in it; is_empty throws when the path is
    // missing.
    EXPECT_TRUE(std::filesystem::is_empty(Out() / "images/fullsize"));
}

// Makes an album with each of three styles and compares its pages, byte for byte, with what
// xsltproc writes from the same stylesheets and a copy of the same page document.
TEST_F(AlbumGeneratorTest, EveryPageEqualsTheReferenceProcessorsOutput)
{
    if (!orquil::test::HaveProgram("/usr/bin/xsltproc"))
        GTEST_SKIP() << "no xsltproc";
    for (const char* styleName : {"Grid", "List", "Frames"}) {
        SCOPED_TRACE(styleName);
        CStyle style;
        style.Load(StyleFolder(styleName));
        const auto logo = std::filesystem::path(ALBUM_STYLES_DIR).parent_path() / "SampleLogo.gif";
        m_settings.SetDefaults(Out().u16string(), logo.u16string(), style);
        m_settings.IncludeFooter = 1;
        m_settings.Rows = 2;
        m_settings.Columns = 2;
        // Input and output start empty for each style. The output folder is created again at once
        // because no prompt service is installed here, so the run must find nothing to ask about.
        std::filesystem::remove_all(Folder() / "in");
        std::filesystem::remove_all(Out());
        std::filesystem::create_directories(Out());
        const auto files = Pictures(5);
        TestGenerator generator;
        // Values are looked up by file path and property number. Two of the five pictures get some
        // and the other three get none, so the document holds both kinds.
        generator.values[{files[0]->GetPath(true), 21}] = u"4";
        generator.values[{files[1]->GetPath(true), 10}] = u"2024-05-01";
        generator.values[{files[1]->GetPath(true), 9}] = u"Lake";
        Recorder recorder;
        recorder.output = Out();
        recorder.documentCopy = Folder() / "document.xml";
        // The copy of the style before has to go, or the copy_file in Recorder::Progress would
        // throw on the existing target.
        std::filesystem::remove(recorder.documentCopy);
        ASSERT_EQ(Run(generator, files, &recorder, &style), 1);
        ASSERT_TRUE(std::filesystem::exists(recorder.documentCopy));
        ExpectLinksResolve(Out());

        // Runs xsltproc on the copied document. Parameters come as a flat list of name and value,
        // so {"ThumbnailPageStartItem", "2"} becomes "--param ThumbnailPageStartItem 2". xsltproc
        // reads a --param value as an XPath expression, so the 2 arrives as a number and not as
        // text.
        auto reference = [&](const char* stylesheet, std::vector<std::string> parameters) {
            std::vector<std::string> argv{"/usr/bin/xsltproc"};
            for (std::size_t i = 0; i + 1 < parameters.size(); i += 2) {
                argv.push_back("--param");
                argv.push_back(parameters[i]);
                argv.push_back(parameters[i + 1]);
            }
            // xsltproc takes the stylesheet first and the document to transform after it.
            argv.push_back((style.Folder / stylesheet).string());
            argv.push_back(recorder.documentCopy.string());
            int status = -1;
            const std::string out = orquil::test::RunProgram(argv, &status);
            EXPECT_EQ(status, 0);
            EXPECT_NE(out.find("</html>"), std::string::npos);
            // A page without a document type is drawn in the browsers' quirks mode.
            EXPECT_EQ(out.rfind("<!DOCTYPE html", 0), 0u) << out.substr(0, 80);
            return out;
        };
        // The two processors differ only in a line break after the document type.
        const auto page = [](const std::filesystem::path& path) {
            std::string bytes = ReadBytes(path);
            // Drops one line break right behind the document type, so "<!DOCTYPE html>" followed
            // by a new line and "<html>" becomes "<!DOCTYPE html><html>". The first > in the text
            // closes the document type, and the size check keeps the look at the next character
            // inside the string. Other bytes stay as they are and must match.
            if (const std::size_t end = bytes.find('>'); bytes.rfind("<!DOCTYPE", 0) == 0 && end != std::string::npos &&
                                                         end + 1 < bytes.size() && bytes[end + 1] == '\n')
                bytes.erase(end + 1, 1);
            return bytes;
        };
        // Both counts are set to 2. A style with variable rows is expected to put five pictures on
        // two pages, four and one; one with only variable columns on three pages, as pairs would
        // need; one with neither shows them on a single page.
        const int thumbnailPages = style.VariableRows || style.VariableColumns ? (style.VariableRows ? 2 : 3) : 1;
        for (int u = 1; u <= thumbnailPages; ++u) {
            // The first thumbnail page is index.html in the album's root; the numbered names start
            // with page 2.
            const auto file = u == 1 ? Out() / "index.html"
                                     : Out() / "pages/thumbnail" / ("thumbnailpage" + std::to_string(u) + ".html");
            SCOPED_TRACE(file.string());
            EXPECT_EQ(page(file), reference("thumbnail.xsl", {"ThumbnailPageStartItem", std::to_string(u)}));
        }
        for (int k = 1; k <= 5; ++k) {
            const auto file = Out() / "pages/image" / ("imagepage" + std::to_string(k) + ".html");
            SCOPED_TRACE(file.string());
            // An image page gets two parameters. ImagePageStartItem counts the pictures from 1,
            // while ThumbnailPageStartItem stays at the number of the last thumbnail page, 2 in a
            // 2 x 2 grid, whichever page shows the picture.
            EXPECT_EQ(page(file), reference("image.xsl", {"ThumbnailPageStartItem", std::to_string(thumbnailPages),
                                                               "ImagePageStartItem", std::to_string(k)}));
        }
        const std::string document = ReadBytes(recorder.documentCopy);
        // A rating of 4 is four stars and one empty; a picture without one shows five empty.
        EXPECT_NE(document.find("<Iterator/>"), std::string::npos);
        EXPECT_NE(document.find("<Value>4</Value>"), std::string::npos);
        EXPECT_NE(document.find("<Translations>"), std::string::npos);
        EXPECT_NE(document.find("<Odd>1</Odd>"), std::string::npos);
    }
}

// A second run into a folder that holds an album asks one question. No leaves the files as they
// were, Yes replaces them.
TEST_F(AlbumGeneratorTest, RegeneratingAsksOnceAndNoLeavesTheAlbumAlone)
{
    const auto files = Pictures(3);
    TestGenerator first;
    ASSERT_EQ(Run(first, files), 1);
    // Kept to show that a declined run has not rewritten the page.
    const std::string index = ReadBytes(Out() / "index.html");

    {
        CScriptedPromptService prompts;
        CScopedPromptService scope(&prompts);
        prompts.QueueAnswer(IDNO);
        TestGenerator declined;
        // A No arrives as an exception of its own type, so a caller can tell it from a cancel,
        // which returns 0, and from an error with a message.
        EXPECT_THROW(Run(declined, files), CAlbumGenerator::COverwriteException);
        ASSERT_EQ(prompts.Questions().size(), 1u);
        EXPECT_EQ(prompts.Questions()[0].text, orquil::lang::LoadString(10729));
        EXPECT_TRUE(std::filesystem::exists(Out() / "images/thumbnail/pic101.jpg"));
        EXPECT_EQ(ReadBytes(Out() / "index.html"), index);
    }
    // A second service with its own list of questions, so the count below covers this run alone.
    // The first one ended with the block above.
    CScriptedPromptService prompts;
    CScopedPromptService scope(&prompts);
    prompts.QueueAnswer(IDYES);
    TestGenerator again;
    EXPECT_EQ(Run(again, files), 1);
    EXPECT_EQ(prompts.Questions().size(), 1u);
    ExpectLinksResolve(Out());
}

// An album is already there when the second run is cancelled, so the files found afterwards show
// both what that run removed and what it had written.
TEST_F(AlbumGeneratorTest, ACancelStopsTheRunAndKeepsWhatWasWritten)
{
    const auto files = Pictures(4);
    TestGenerator first;
    ASSERT_EQ(Run(first, files), 1);
    CScriptedPromptService prompts;
    CScopedPromptService scope(&prompts);
    prompts.QueueAnswer(IDYES);
    TestGenerator generator;
    Recorder recorder;
    // Report 1 is the title, reports 2 and 3 belong to pic100 and pic101, and report 4 comes
    // before pic102 is made.
    recorder.cancelAt = 4; // the thumbnail phase, before its third file
    EXPECT_EQ(Run(generator, files, &recorder), 0);
    EXPECT_TRUE(std::filesystem::exists(Out() / "images/thumbnail/pic101.jpg"));
    // The first run had made this thumbnail. Its absence shows that the second run cleared the old
    // thumbnails before it wrote new ones.
    EXPECT_FALSE(std::filesystem::exists(Out() / "images/thumbnail/pic102.jpg"));
    EXPECT_TRUE(std::filesystem::exists(Out() / "index.html"));
    EXPECT_FALSE(std::filesystem::exists(Out() / "GeneratorSettings.xml"));
}

TEST_F(AlbumGeneratorTest, EqualNamesAreNumberedWhenTheUserAgrees)
{
    // Names are equal when they differ only in case. The last of a group keeps its name and the
    // earlier ones are numbered from 1 in order, so x, X, x becomes x1, X2, x. A number that is
    // taken is passed over: beside an existing b1 the first b becomes b2.
    struct Case {
        std::vector<std::u16string> names;
        std::vector<std::u16string> numbered;
    } cases[] = {
        {{u"a", u"A"}, {u"a1", u"A"}},
        {{u"x", u"X", u"x"}, {u"x1", u"X2", u"x"}},
        {{u"b", u"b1", u"B"}, {u"b2", u"b1", u"B"}},
        {{u"p", u"q"}, {u"p", u"q"}},
    };
    for (const Case& c : cases) {
        std::vector<std::u16string> names = c.names;
        NumberDuplicateOutputNames(names);
        EXPECT_EQ(names, c.numbered);
    }

    // The extensions differ, but output names have none and the PNG is written as a JPEG, so both
    // pictures would end up as a.jpg.
    const auto upper = Folder() / "in" / "a.JPG";
    const auto lower = Folder() / "in" / "a.png";
    ASSERT_TRUE(WriteImage(upper, kJpg, 20, 20));
    ASSERT_TRUE(WriteImage(lower, kPng, 20, 20));
    const std::vector<DirEntryRefCountPtr> files{Entry(upper), Entry(lower)};
    std::vector<std::u16string> names;
    {
        CScriptedPromptService prompts;
        CScopedPromptService scope(&prompts);
        prompts.QueueAnswer(IDNO);
        // A No makes the check return false without throwing, and no album is started.
        EXPECT_FALSE(CheckOutputNames(nullptr, files, names));
        ASSERT_EQ(prompts.Questions().size(), 1u);
        EXPECT_EQ(prompts.Questions()[0].text, orquil::lang::LoadString(12020));
    }
    CScriptedPromptService prompts;
    CScopedPromptService scope(&prompts);
    prompts.QueueAnswer(IDYES);
    ASSERT_TRUE(CheckOutputNames(nullptr, files, names));
    EXPECT_EQ(names, (std::vector<std::u16string>{u"a1", u"a"}));
    TestGenerator generator;
    std::u16string start;
    // Calls Generate directly with the names already agreed on. Run would check the names again
    // and ask a second time, with no answer left in the queue.
    ASSERT_EQ(generator.Generate(m_style, m_settings, files, names, nullptr, nullptr, start), 1);
    EXPECT_TRUE(std::filesystem::exists(Out() / "images/image/a1.jpg"));
    EXPECT_TRUE(std::filesystem::exists(Out() / "images/image/a.jpg"));
}

// A picture with a developed version elsewhere is shown by that version: its bytes are copied, and
// its extension and size go into the page document.
TEST_F(AlbumGeneratorTest, ADevelopedTwinIsCopiedUnderItsOwnNameAndSize)
{
    const auto original = Folder() / "in" / "shot.tif";
    const auto twin = Folder() / "in" / "[Developed]" / "shot.jpg";
    // AlbumFormatId takes three letters here, so the fourth one is added in the top byte by hand.
    ASSERT_TRUE(WriteImage(original, AlbumFormatId('T', 'I', 'F') | (static_cast<std::uint32_t>('F') << 24), 60, 40));
    // The twin is 48 x 36 and the original 60 x 40, so the numbers in the document tell which of
    // the two was measured.
    ASSERT_TRUE(WriteImage(twin, kJpg, 48, 36, 3));
    // Without reduction the twin can be copied unchanged, which the byte comparison below relies
    // on.
    m_settings.Reduce = 0;
    TestGenerator generator;
    // The test generator finds a twin by the full path of the original, so the key must be spelled
    // as the entry's path is.
    generator.developed[original.u16string()] = twin.u16string();
    Recorder recorder;
    recorder.output = Out();
    recorder.documentCopy = Folder() / "document.xml";
    ASSERT_EQ(Run(generator, {Entry(original)}, &recorder), 1);
    EXPECT_EQ(ReadBytes(Out() / "images/image/shot.jpg"), ReadBytes(twin));
    EXPECT_FALSE(std::filesystem::exists(Out() / "images/image/shot.tif"));
    const std::string document = ReadBytes(recorder.documentCopy);
    EXPECT_NE(document.find("<ImagePath>images/image/shot.jpg</ImagePath>"), std::string::npos);
    EXPECT_NE(document.find("<ImageWidth>48</ImageWidth>"), std::string::npos);
    EXPECT_NE(document.find("<ImageHeight>36</ImageHeight>"), std::string::npos);
}

TEST_F(AlbumGeneratorTest, NamesWithSpecialCharactersStillLink)
{
    // The name holds a space, #, % and an e with acute accent in UTF-8. Unescaped in a link, the #
    // would start a fragment and the % an escape. The space behind \xA9 also ends that hex escape;
    // a b directly after it would be read as another hex digit.
    const auto path = Folder() / "in" / "a #%\xC3\xA9 b.jpg";
    ASSERT_TRUE(WriteImage(path, kJpg, 30, 20));
    TestGenerator generator;
    ASSERT_EQ(Run(generator, {Entry(path)}), 1);
    EXPECT_TRUE(std::filesystem::exists(Out() / "images/thumbnail" / "a #%\xC3\xA9 b.jpg"));
    EXPECT_NE(ReadBytes(Out() / "index.html").find("images/thumbnail/a%20%23%25%c3%a9%20b.jpg"), std::string::npos);
    ExpectLinksResolve(Out());

    // Each UTF-8 byte outside the plain set is escaped by itself in lower-case hex, so U+00E9
    // gives %c3%a9 and U+4E2D gives %e4%b8%ad. The slash stays, as it separates folders, and so do
    // the backslash, brackets, hyphen, underscore and dot.
    struct Case {
        std::u16string in;
        std::u16string out;
    } cases[] = {{u"images/a_b-(1).JPG", u"images/a_b-(1).JPG"},
                 {u"x y#z%", u"x%20y%23z%25"},
                 {u"\u00e9\u4e2d", u"%c3%a9%e4%b8%ad"},
                 {u"a\\b", u"a\\b"}};
    for (const Case& c : cases)
        EXPECT_EQ(UrlEscapePath(c.in), c.out);
}

TEST_F(AlbumGeneratorTest, BadInputStopsTheRunWithItsMessage)
{
    // A picture that does not decode.
    const auto broken = Folder() / "in" / "broken.jpg";
    WriteBytes(broken, "not a picture");
    // Written out as try and catch because the number in the exception is checked too; reaching
    // the line after Run is itself a failure.
    try {
        TestGenerator generator;
        Run(generator, {Entry(broken)});
        ADD_FAILURE() << "a broken picture made an album";
    } catch (const CAlbumGenerator::CException& error) {
        EXPECT_EQ(error.Id(), 647u);
    }

    // A stylesheet that fails, and one whose output would leave the album folder.
    const auto files = Pictures(2);
    // In the first case image.xsl is cut off within its root tag. In the second the stylesheets
    // stay as they are, marked by the null, and only an output path is changed to one that leads
    // out of the album folder.
    struct Case {
        const char* name;
        const char* stylesheet;
        const char* outputPath;
        UINT id;
    } cases[] = {{"malformed", "<xsl:stylesheet", "x.css", 647},
                 {"escaping", nullptr, "../outside.css", 10726}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        CStyle style = m_style;
        const auto folder = Folder() / c.name;
        std::filesystem::create_directories(folder);
        // The style is copied into the test's folder and changed there, so the files under
        // ALBUM_STYLES_DIR, which other tests load, stay as they are.
        for (const auto& file : m_style.OutputFiles)
            std::filesystem::copy_file(m_style.Folder / std::filesystem::path(file.Path),
                                       folder / std::filesystem::path(file.Path));
        style.Folder = folder;
        if (c.stylesheet)
            WriteBytes(folder / "image.xsl", c.stylesheet);
        // Only the entries of Type 1 get the path of the case; the other outputs keep theirs.
        for (auto& file : style.OutputFiles)
            if (file.Type == 1)
                file.OutputPath = orquil::text::Utf8ToUtf16(c.outputPath);
        CScriptedPromptService prompts;
        CScopedPromptService scope(&prompts);
        // Earlier runs may have left files in the output folder, so a Yes is ready in case the run
        // asks about them.
        prompts.QueueAnswer(IDYES);
        TestGenerator generator;
        try {
            Run(generator, files, nullptr, &style);
            ADD_FAILURE() << "ran";
        } catch (const CAlbumGenerator::CException& error) {
            EXPECT_EQ(error.Id(), c.id);
        }
        EXPECT_FALSE(std::filesystem::exists(Out() / "GeneratorSettings.xml"));
        // This is where "../outside.css" leads when it is taken from the output folder.
        EXPECT_FALSE(std::filesystem::exists(Folder() / "outside.css"));
    }

    // A missing output folder: No ends silently, Yes with a path that cannot be made says 10742.
    m_settings.OutputFolder = (Folder() / "in" / "broken.jpg" / "sub").u16string();
    {
        CScriptedPromptService prompts;
        CScopedPromptService scope(&prompts);
        prompts.QueueAnswer(IDNO);
        TestGenerator generator;
        EXPECT_THROW(Run(generator, files), CAlbumGenerator::COverwriteException);
    }
    CScriptedPromptService prompts;
    CScopedPromptService scope(&prompts);
    prompts.QueueAnswer(IDYES);
    TestGenerator generator;
    // The output path lies below broken.jpg, which is a plain file, so no folder can be made there
    // even after the Yes. The run then reports it and returns 0, and no exception is thrown.
    EXPECT_EQ(Run(generator, files), 0);
    // The first entry is the question that the Yes answered, the second the message about the
    // failure, for which no answer is queued.
    ASSERT_EQ(prompts.Questions().size(), 2u);
    EXPECT_EQ(prompts.Questions()[1].text, orquil::lang::LoadString(10742));
}

namespace {

/// A loopback listener that counts the connections a run made to it.
class LoopbackListener {
public:
    LoopbackListener()
    {
        // Non-blocking, so that accept in Connections returns at once when no connection is
        // waiting. Close-on-exec keeps the socket out of programs started by the tests.
        m_socket = ::socket(AF_INET, SOCK_STREAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0);
        // The zeroed address leaves the port at 0, which lets the system choose a free one, so
        // test programs running side by side do not collide.
        sockaddr_in address{};
        address.sin_family = AF_INET;
        address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        socklen_t length = sizeof address;
        // Each call is made only if the one before it succeeded. getsockname comes last because it
        // writes the chosen port back into address, where the line below reads it. A constructor
        // cannot use ASSERT, so a failure is only recorded here.
        if (m_socket < 0 || ::bind(m_socket, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0 ||
            ::listen(m_socket, 8) != 0 || ::getsockname(m_socket, reinterpret_cast<sockaddr*>(&address), &length) != 0)
            ADD_FAILURE() << "no loopback listener";
        m_port = ntohs(address.sin_port);
    }
    ~LoopbackListener() { ::close(m_socket); }
    int Port() const { return m_port; }
    // Takes the waiting connections out of the queue and closes them, until accept finds none. The
    // system completes connections in the backlog without the test's help, so one call after the
    // runs is enough. Counting empties the queue, so a second call would report only newer
    // connections.
    int Connections() const
    {
        int count = 0;
        for (int client; (client = ::accept(m_socket, nullptr, nullptr)) >= 0; ++count)
            ::close(client);
        return count;
    }

private:
    int m_socket = -1;
    int m_port = 0;
};

std::string Repeated(const std::string& text, int times)
{
    std::string result;
    for (int i = 0; i < times; ++i)
        result += text;
    return result;
}

// Wraps templates in a complete stylesheet. The prolog goes in front of the root element, the only
// place where XML allows a document type, and the body must consist of top-level elements such as
// templates and includes.
std::string Stylesheet(const std::string& prolog, const std::string& body)
{
    return prolog + R"(<xsl:stylesheet version="1.0" xmlns:xsl="http://www.w3.org/1999/XSL/Transform">
<xsl:output method="xml" omit-xml-declaration="yes"/>
)" + body + "</xsl:stylesheet>";
}

} // namespace

// Gives image.xsl a series of contents that reach outside the style folder or do not end, and
// expects error 647 with a telling message each time, within a time limit and without a trace of
// the foreign file in the album.
TEST_F(AlbumGeneratorTest, AHostileStyleIsRefusedWithItsReasonAndNothingLeavesItsFolder)
{
    const auto files = Pictures(2);
    // Lies beside the style folder made below and not in it, so "../secret.txt" from a stylesheet
    // points here.
    const auto secret = Folder() / "secret.txt";
    WriteBytes(secret, "<s>the secret</s>");
    LoopbackListener listener;
    const std::string port = std::to_string(listener.Port());
    // Entity e0 is five letters, and each later one refers ten times to the one before it. e1 is
    // thus 50 letters long, e2 500, and e10 would expand to ten thousand million copies from a few
    // hundred bytes of text.
    std::string bomb = "<!DOCTYPE xsl:stylesheet [<!ENTITY e0 \"laugh\">";
    for (int level = 1; level <= 10; ++level)
        bomb += "<!ENTITY e" + std::to_string(level) + " \"" + [&] {
            std::string ten;
            for (int i = 0; i < 10; ++i)
                ten += "&e" + std::to_string(level - 1) + ";";
            return ten;
        }() + "\">";
    bomb += "]>";
    // Each case replaces image.xsl in a fresh copy of the Grid style. The reason is searched as a
    // part of the message, so the wording around it may change but these words may not. The depth
    // of 5000 in the last case concerns elements; the next test has a template that calls itself
    // as often and must pass.
    struct Case {
        const char* name;
        std::string stylesheet;
        std::string includedFile; ///< written beside the style folder, outside it
        const char* reason;       ///< a part of the message the user reads
    } cases[] = {
        {"entity file", Stylesheet("<!DOCTYPE xsl:stylesheet [<!ENTITY leak SYSTEM \"file://" + secret.string() + "\">]>",
                                   "<xsl:template match=\"/\"><p>&leak;</p></xsl:template>"),
         "", "outside entity"},
        {"outside DTD", Stylesheet("<!DOCTYPE xsl:stylesheet SYSTEM \"http://127.0.0.1:" + port + "/d.dtd\">",
                                   "<xsl:template match=\"/\"><p/></xsl:template>"),
         "", "outside DTD"},
        {"document file", Stylesheet("", "<xsl:template match=\"/\"><p><xsl:value-of select=\"document('" +
                                             secret.string() + "')\"/></p></xsl:template>"),
         "", "outside its folder"},
        {"document relative", Stylesheet("", "<xsl:template match=\"/\"><p><xsl:value-of "
                                             "select=\"document('../secret.txt')\"/></p></xsl:template>"),
         "", "outside its folder"},
        {"network", Stylesheet("", "<xsl:template match=\"/\"><p><xsl:value-of select=\"document(concat("
                                   "'http://127.0.0.1:" + port + "/?d=', /Doc/Translations/Home))\"/></p>"
                                   "</xsl:template>"),
         "", "network"},
        {"include", Stylesheet("", "<xsl:include href=\"../outside.xsl\"/>"),
         Stylesheet("", "<xsl:template match=\"/\"><p>outside</p></xsl:template>"), "outside its folder"},
        {"entity bomb", Stylesheet(bomb, "<xsl:template match=\"/\"><p>&e10;</p></xsl:template>"), "", "image.xsl"},
        {"endless call", Stylesheet("", "<xsl:template match=\"/\"><xsl:call-template name=\"r\"/></xsl:template>"
                                        "<xsl:template name=\"r\"><xsl:call-template name=\"r\"/></xsl:template>"),
         "", "without end"},
        {"endless apply", Stylesheet("", "<xsl:template match=\"/\"><xsl:apply-templates select=\".\" mode=\"m\"/>"
                                         "</xsl:template><xsl:template match=\"/\" mode=\"m\"><xsl:apply-templates "
                                         "select=\".\" mode=\"m\"/></xsl:template>"),
         "", "without end"},
        // Each level also opens an element of the page and a variable in it.
        {"endless nesting output", Stylesheet("", "<xsl:template match=\"/\"><xsl:call-template name=\"r\"><xsl:with-param "
                                                  "name=\"n\" select=\"1\"/></xsl:call-template></xsl:template>"
                                                  "<xsl:template name=\"r\"><xsl:param name=\"n\"/><b><xsl:variable "
                                                  "name=\"t\"><xsl:call-template name=\"r\"><xsl:with-param name=\"n\" "
                                                  "select=\"$n + 1\"/></xsl:call-template></xsl:variable></b>"
                                                  "</xsl:template>"),
         "", "without end"},
        {"deep elements", Stylesheet("", "<xsl:template match=\"/\">" + Repeated("<b>", 5000) + Repeated("</b>", 5000) +
                                             "</xsl:template>"),
         "", "image.xsl nests its elements deeper"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        CStyle style = m_style;
        const auto folder = Folder() / "style";
        std::filesystem::remove_all(folder);
        // The output folder is emptied and made again for each case. No prompt service is
        // installed, so a run that found an older album would have nobody to ask.
        std::filesystem::remove_all(Out());
        std::filesystem::create_directories(Out());
        std::filesystem::create_directories(folder);
        for (const auto& file : m_style.OutputFiles)
            std::filesystem::copy_file(m_style.Folder / std::filesystem::path(file.Path),
                                       folder / std::filesystem::path(file.Path));
        style.Folder = folder;
        WriteBytes(folder / "image.xsl", c.stylesheet);
        // Written into the parent of the style folder, which is where href="../outside.xsl" leads.
        // The file really exists, so a refusal cannot be mistaken for a missing file.
        if (!c.includedFile.empty())
            WriteBytes(Folder() / "outside.xsl", c.includedFile);
        TestGenerator generator;
        // A steady clock, as a change of the system time during the run must not affect the limit
        // checked below.
        const auto start = std::chrono::steady_clock::now();
        try {
            Run(generator, files, nullptr, &style);
            ADD_FAILURE() << "ran";
        } catch (const CAlbumGenerator::CException& error) {
            EXPECT_EQ(error.Id(), 647u);
            EXPECT_NE(orquil::text::Utf16ToUtf8(error.Message()).find(c.reason), std::string::npos)
                << orquil::text::Utf16ToUtf8(error.Message());
        }
        // Bounds the cases that would otherwise go on, such as the template that calls itself and
        // the nested entities: they have to be stopped early and not at the point where memory
        // runs out.
        EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(20));
        EXPECT_FALSE(std::filesystem::exists(Out() / "pages/image/imagepage2.html"));
        // The message alone does not show that nothing was read, so each file the run left behind
        // is searched for the text of the foreign file.
        for (const auto& item : std::filesystem::recursive_directory_iterator(Out())) {
            if (!item.is_regular_file())
                continue;
            EXPECT_EQ(ReadBytes(item.path()).find("the secret"), std::string::npos) << item.path();
        }
    }
    // Counted once after all the cases. Two of them name this port, one in a document type and one
    // in a document() call.
    EXPECT_EQ(listener.Connections(), 0);
}

// The other side of the refusals above: what a style may do with its own files and depth, and how
// a stylesheet that runs very long can be cancelled.
TEST_F(AlbumGeneratorTest, AStyleReadsItsOwnFilesAndALongRunStaysLiveAndCancellable)
{
    const auto files = Pictures(2);
    CStyle style = m_style;
    const auto folder = Folder() / "style";
    std::filesystem::create_directories(folder);
    for (const auto& file : m_style.OutputFiles)
        std::filesystem::copy_file(m_style.Folder / std::filesystem::path(file.Path),
                                   folder / std::filesystem::path(file.Path));
    style.Folder = folder;

    // Its own files, an include beside it, the common internal entity and a template that calls
    // itself some thousands of times, as one walking a long text would, are fine.
    WriteBytes(folder / "words.xml", "<w>own words</w>");
    // The template "down" hands its text on while n counts down, and writes it only when n is 0.
    // Called with 5000 it nests 5000 calls deep, so finding the text in the page proves that the
    // bottom was reached and the way back worked.
    WriteBytes(folder / "common.xsl",
               Stylesheet("", "<xsl:template name=\"c\"><i>common</i></xsl:template><xsl:template name=\"down\">"
                              "<xsl:param name=\"n\"/><xsl:param name=\"text\"/><xsl:variable name=\"next\" "
                              "select=\"$n - 1\"/><xsl:choose><xsl:when test=\"$n = 0\"><xsl:value-of select=\"$text\"/>"
                              "</xsl:when><xsl:otherwise><xsl:call-template name=\"down\"><xsl:with-param name=\"n\" "
                              "select=\"$next\"/><xsl:with-param name=\"text\" select=\"$text\"/></xsl:call-template>"
                              "</xsl:otherwise></xsl:choose></xsl:template>"));
    // Uses each of the allowed things in one page: the include, an entity declared within the
    // stylesheet, document() on a file beside it, the deep call, and 100 nested elements.
    WriteBytes(folder / "image.xsl",
               Stylesheet("<!DOCTYPE xsl:stylesheet [<!ENTITY nbsp \"&#160;\">]>",
                          "<xsl:include href=\"common.xsl\"/><xsl:template match=\"/\"><p>&nbsp;<xsl:value-of "
                          "select=\"document('words.xml')\"/><xsl:call-template name=\"c\"/><xsl:call-template "
                          "name=\"down\"><xsl:with-param name=\"n\" select=\"5000\"/><xsl:with-param name=\"text\" "
                          "select=\"'came back up'\"/></xsl:call-template>" +
                              Repeated("<b>", 100) + Repeated("</b>", 100) + "</p></xsl:template>"));
    {
        TestGenerator generator;
        ASSERT_EQ(Run(generator, files, nullptr, &style), 1);
        // The page of the second picture, so the stylesheet has worked more than once in the run.
        const std::string page = ReadBytes(Out() / "pages/image/imagepage2.html");
        EXPECT_NE(page.find("own words"), std::string::npos) << page;
        EXPECT_NE(page.find("common"), std::string::npos) << page;
        // Character 160 from the entity, as its two UTF-8 bytes.
        EXPECT_NE(page.find("\xC2\xA0"), std::string::npos) << page;
        EXPECT_NE(page.find("came back up"), std::string::npos) << page;
    }

    // A stylesheet that never ends reports as it runs, so the window answers, and Cancel stops it.
    WriteBytes(folder / "image.xsl",
               Stylesheet("", "<xsl:template match=\"/\"><xsl:for-each select=\"//node()\"><xsl:for-each "
                              "select=\"//node()\"><xsl:for-each select=\"//node()\"><xsl:for-each select=\"//node()\">"
                              "<b/></xsl:for-each></xsl:for-each></xsl:for-each></xsl:for-each></xsl:template>"));
    CScriptedPromptService prompts;
    CScopedPromptService scope(&prompts);
    // The finished album of the block above is still in the output folder, so this run asks before
    // it replaces it.
    prompts.QueueAnswer(IDYES);
    TestGenerator generator;
    Recorder recorder;
    // Two pictures give only a few reports for the image phases, so the thousandth has to come
    // from within the stylesheet. Its four nested loops over the document's nodes multiply: a
    // hundred nodes would already mean a hundred million elements.
    recorder.cancelAt = 1000;
    EXPECT_EQ(Run(generator, files, &recorder, &style), 0);
    // Exactly 1000 means that the callback was not called again after it had answered zero.
    EXPECT_EQ(recorder.reports.size(), 1000u);
}

using orquil::test::IsMapped;

TEST_F(AlbumGeneratorTest, TheStylesheetProcessorIsOpenedForTheFirstPagesAndAMissingOneIsNamed)
{
    // Unless an earlier test of this process wrote pages, the XSLT library is not loaded yet.
    const bool opened = IsMapped(album::kAlbumStylesheetsModuleName);
    // Tests can share one process, and an earlier one may have loaded the library already. The
    // state is noted before the first run, and the checks that the library is absent count only if
    // it was absent then.
    ASSERT_TRUE(opened || !IsMapped("libxalan")) << "the XSLT library is loaded before any album was made";
    const auto files = Pictures(2);
    // The album's folder, once written to, is replaced after asking.
    CScriptedPromptService prompts;
    // One service covers the failing runs and the good one at the end, so a supply of answers is
    // queued ahead.
    CScopedPromptService scope(&prompts);
    for (int i = 0; i < 8; ++i)
        prompts.QueueAnswer(IDYES);
    for (const orquil::test::RefusedModule& c : orquil::test::RefusedModules(Folder(), album::kAlbumStylesheetsEntryName)) {
        SCOPED_TRACE(c.what);
        // The setting holds for the process and not for one generator, so it must be made before
        // the run and put back to the real module before the test ends.
        album::SetAlbumStylesheetsModule(orquil::text::Utf8ToUtf16(c.module));
        TestGenerator generator;
        try {
            Run(generator, files);
            ADD_FAILURE() << "pages were made without the processor";
        } catch (const CAlbumGenerator::CException& error) {
            EXPECT_EQ(error.Id(), 647u);
            // The message has to contain the text that belongs to this way of failing, so a user
            // can see which module is meant.
            EXPECT_NE(orquil::text::Utf16ToUtf8(error.Message()).find(c.named), std::string::npos)
                << orquil::text::Utf16ToUtf8(error.Message());
        }
        EXPECT_FALSE(std::filesystem::exists(Out() / "index.html"));
    }
    // The refused modules must not have brought the XSLT library in by a side way.
    EXPECT_TRUE(opened || !IsMapped("libxalan"));

    // The real module, after the failed ones: the album is made, and the library is loaded with it.
    album::SetAlbumStylesheetsModule(orquil::text::Utf8ToUtf16(ORQUIL_ALBUM_PAGES_MODULE));
    TestGenerator generator;
    ASSERT_EQ(Run(generator, files), 1);
    EXPECT_TRUE(std::filesystem::exists(Out() / "index.html"));
    EXPECT_TRUE(IsMapped("libxalan"));
}

// Goes through the ways the XML library can be refused and checks the users of it in turn: saving
// settings, loading them, and making pages.
TEST_F(AlbumGeneratorTest, WithoutTheXmlLibraryNothingIsWrittenAndThePagesNameIt)
{
    const auto files = Pictures(2);
    const std::filesystem::path saved = Folder() / "saved.xml";
    // Saved while the library still works, so that the failing Load below has a good file in front
    // of it and the library is the only cause.
    m_settings.Save(saved);
    CScriptedPromptService prompts;
    CScopedPromptService scope(&prompts);
    for (int i = 0; i < 8; ++i)
        prompts.QueueAnswer(IDYES);
    for (const orquil::test::RefusedModule& c : orquil::test::RefusedModules(Folder(), orquil::xml::kXmlLibraryEntryName)) {
        SCOPED_TRACE(c.what);
        orquil::xml::SetXmlLibraryModule(orquil::text::Utf8ToUtf16(c.module));
        try {
            m_settings.Save(Folder() / "new.xml");
            ADD_FAILURE() << "settings were saved without the XML library";
        } catch (const CSettings::CException& error) {
            EXPECT_EQ(error.Message(), orquil::lang::LoadString(10805));
        }
        // A failed save must not leave an empty or partial file behind.
        EXPECT_FALSE(std::filesystem::exists(Folder() / "new.xml"));
        CSettings read(m_settings);
        // A marker value. If a failing Load reset or partly filled the object before throwing, it
        // would not be 77 afterwards.
        read.Rows = 77;
        EXPECT_THROW(read.Load(saved), CSettings::CException);
        EXPECT_EQ(read.Rows, 77);
        TestGenerator generator;
        try {
            Run(generator, files);
            ADD_FAILURE() << "pages were made without the XML library";
        } catch (const CAlbumGenerator::CException& error) {
            EXPECT_EQ(error.Id(), 647u);
            EXPECT_NE(orquil::text::Utf16ToUtf8(error.Message()).find(c.named), std::string::npos)
                << orquil::text::Utf16ToUtf8(error.Message());
        }
        EXPECT_FALSE(std::filesystem::exists(Out() / "index.html"));
    }

    // The module beside the program again: the same settings read back and the album is made.
    orquil::xml::SetXmlLibraryModule({});
    CSettings read(m_settings);
    // The same marker the other way round: this time Load has to replace it with the value saved
    // at the start.
    read.Rows = 77;
    read.Load(saved);
    EXPECT_EQ(read.Rows, m_settings.Rows);
    TestGenerator generator;
    ASSERT_EQ(Run(generator, files), 1);
    EXPECT_TRUE(std::filesystem::exists(Out() / "index.html"));
}

TEST_F(AlbumGeneratorTest, PagingEndsForEveryGrid)
{
    // A count below 1 is taken as 1, so paging moves on with each step. 0 x 0 gives one picture to
    // a page, and -5 x 2 gives two, which splits three pictures into 2 and 1. A grid of 1000 x
    // 1000 has far more room than pictures and makes one page.
    struct Case {
        std::int32_t rows, columns;
        std::size_t files;
        std::vector<std::size_t> pages;
    } cases[] = {{0, 0, 3, {1, 1, 1}}, {-5, 2, 3, {2, 1}}, {3, 4, 1, {1}}, {1000, 1000, 2, {2}}};
    const auto files = Pictures(3);
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.rows) + "x" + std::to_string(c.columns));
        m_settings.Rows = c.rows;
        m_settings.Columns = c.columns;
        // The first c.files of the three pictures, so they need to be written only once.
        const std::vector<DirEntryRefCountPtr> some(files.begin(), files.begin() + static_cast<long>(c.files));
        std::vector<CAlbumGenerator::CImageData> data(c.files);
        CAlbumGenerator::ThumbnailPageList thumbnailPages;
        CAlbumGenerator::ImagePageList imagePages;
        TestGenerator generator;
        generator.BuildPages(m_style, m_settings, some, data, thumbnailPages, imagePages);
        std::vector<std::size_t> sizes;
        for (const auto& page : thumbnailPages)
            sizes.push_back(page->ImagePages.size());
        EXPECT_EQ(sizes, c.pages);
        if (c.files == 1) {
            // One picture: its slideshow steps to itself, its plain links are empty.
            EXPECT_EQ(imagePages[0]->NextSlideshowImagePagePath, imagePages[0]->ImagePagePath);
            EXPECT_EQ(imagePages[0]->PreviousSlideshowImagePagePath, imagePages[0]->ImagePagePath);
            EXPECT_EQ(imagePages[0]->NextImagePagePath, u"");
        }
    }
}

// Deletes a picture from within the progress callback, after its thumbnail was made and before its
// full image is, and expects error 10728.
TEST_F(AlbumGeneratorTest, APictureThatVanishesMidRunStopsItWithItsMessage)
{
    const auto files = Pictures(3);
    // A progress context of its own, since Run accepts only a Recorder. It lets the run go on in
    // each report and uses the title of the image phase as the signal to delete the file.
    struct Vanish {
        std::filesystem::path victim;
        static int Progress(void* context, const std::u16string& text, int, int)
        {
            // The images' phase begins: one of the pictures is gone.
            if (text == orquil::lang::LoadString(10675))
                std::filesystem::remove(static_cast<Vanish*>(context)->victim);
            return 1;
        }
    } vanish{Folder() / "in" / "pic101.jpg"};
    std::vector<std::u16string> names;
    // Names are settled here because Generate is called without Run.
    ASSERT_TRUE(CheckOutputNames(nullptr, files, names));
    TestGenerator generator;
    std::u16string start;
    try {
        generator.Generate(m_style, m_settings, files, names, &Vanish::Progress, &vanish, start);
        ADD_FAILURE() << "made an album without one of its pictures";
    } catch (const CAlbumGenerator::CException& error) {
        EXPECT_EQ(error.Id(), 10728u);
    }
    // What was written before stays; the page document does not.
    EXPECT_TRUE(std::filesystem::exists(Out() / "images/thumbnail/pic102.jpg"));
    // Pictures are handled in order, so pic100 was finished before the run came to the missing
    // pic101. The thumbnail of pic102 checked above exists because that phase was complete by
    // then.
    EXPECT_TRUE(std::filesystem::exists(Out() / "images/image/pic100.jpg"));
    EXPECT_FALSE(std::filesystem::exists(Out() / "GeneratorSettings.xml"));
}
