/*
 * Runs CPdfBuild over small JPEG and TIFF files in a scratch folder and checks what it leaves
 * behind: PDF bytes, file names, progress calls, prompts and temporaries. The fixture hands the
 * build two writers that record the embedded JPEGs, a scripted prompt service and a counting host,
 * so a test mostly needs AddSlide, some options and Run. PDF content is read by patterns on the
 * raw bytes and, where the tools are installed, by pdfinfo and pdfimages. Some tests call the
 * naming and transition helpers directly, without a build.
 */
#include "output/creators/PdfBuild.h"

#include "output/creators/PDFOptions.h"

#include "core/ProgramKey.h"
#include "platform/base/Text.h"
#include "platform/lang/LanguageBundle.h"
#include "platform/window/PromptService.h"
#include "tests/support/DecoderPlugIns.h"
#include "tests/support/TestJpeg.h"
#include "tests/support/TestSupport.h"
#include "tests/viewer/MultiPageTiff.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <regex>
#include <set>
#include <string>

namespace pdf_build_test {

using namespace orquil::creators;
using orquil::test::ReadFile;
using orquil::test::ScopedTempDir;
namespace fs = std::filesystem;

/// Keeps the bytes of every JPEG the writer is about to embed: they are gone after the run.
template <class Writer>
struct KeepingWriter : Writer {
    // Copies the slide files first and then lets the real writer run, so the copies are what the
    // writer was given. embedded grows with each call and is never cleared, so a check of its size
    // holds for a fixture that has run this writer once.
    bool Export(const std::u16string& path) override
    {
        for (const PDFSlide& slide : Writer::Slides())
            embedded.push_back(ReadFile(slide.path));
        return Writer::Export(path);
    }
    std::vector<std::string> embedded;
};


// Records what the build reports. range keeps the last value set, while positions keeps the whole
// sequence, so a test can look at the first and the last step.
struct CountingHost : IPdfBuildHost {
    void SetProgressRange(int high) override { range = high; }
    void SetProgress(int position) override { positions.push_back(position); }
    void Pump() override { ++pumps; }
    int range = 0;
    int pumps = 0;
    std::vector<int> positions;
};

/// Page count, page sizes ("64 x 48") and the transition names of a PDF, in page order.
struct PdfFacts {
    // Stays -1 when pdfinfo fails or prints no Pages line, so a failed read cannot pass for a real
    // page count.
    int pages = -1;
    std::vector<std::string> sizes;
};

// Parses the text output of pdfinfo. On a non-zero exit status it returns the defaults, and the
// comparison in the calling test then fails.
PdfFacts ReadFacts(const fs::path& pdf)
{
    PdfFacts facts;
    int status = -1;
    // Given a page range, pdfinfo prints a size line per page instead of one for the document.
    // Sizes past page 99 would be missing, while the page count would still be right.
    const std::string info =
        orquil::test::RunProgram({"/usr/bin/pdfinfo", "-f", "1", "-l", "99", pdf.string()}, &status);
    if (status != 0)
        return facts;
    std::smatch match;
    if (std::regex_search(info, match, std::regex(R"(Pages:\s+(\d+))")))
        facts.pages = std::stoi(match[1]);
    // Matches whole-point sizes: "Page 1 size: 64 x 48 pts" gives "64 x 48", but a width of 64.5
    // would not match and that page would drop out of sizes. The iterators refer to the pattern,
    // so it must be a named object that outlives the loop.
    const std::regex size(R"(Page\s+\d+ size:\s+(\d+) x (\d+) pts)");
    for (auto it = std::sregex_iterator(info.begin(), info.end(), size); it != std::sregex_iterator(); ++it)
        facts.sizes.push_back((*it)[1].str() + " x " + (*it)[2].str());
    return facts;
}

// Searches the raw file, so it relies on the page dictionaries being uncompressed and written with
// exactly this spacing and key order. An entry "/S /Split /D 2" becomes "Split 2". A change in how
// the writer formats the dictionary would show up here as an empty list.
std::vector<std::string> TransitionsOf(const std::string& pdf)
{
    std::vector<std::string> names;
    const std::regex trans(R"(/Trans <</Type /Trans /S /(\w+) /D (\d+))");
    for (auto it = std::sregex_iterator(pdf.begin(), pdf.end(), trans); it != std::sregex_iterator(); ++it)
        names.push_back((*it)[1].str() + " " + (*it)[2].str());
    return names;
}

std::vector<std::string> DurationsOf(const std::string& pdf)
{
    std::vector<std::string> values;
    // The line end is part of the pattern, so "/Dur 5" counts only when CR LF follows directly; a
    // value such as 5.5 is not cut down to 5.
    const std::regex dur(R"(/Dur (\d+)\r\n)");
    for (auto it = std::sregex_iterator(pdf.begin(), pdf.end(), dur); it != std::sregex_iterator(); ++it)
        values.push_back((*it)[1].str());
    return values;
}

// GoogleTest builds a new fixture object for each test, so the folder, slides, options and
// recorders start fresh, while the plug-ins are shared by the suite.
class PdfBuild : public ::testing::Test {
protected:
    static void SetUpTestSuite()
    {
        ASSERT_TRUE(orquil::lang::LoadBundle(ORQUIL_LANGUAGE_BUNDLE));
        s_plugIns = new orquil::test::DecoderPlugIns();
    }
    static void TearDownTestSuite()
    {
        delete s_plugIns;
        s_plugIns = nullptr;
    }

    void SetUp() override
    {
        fs::create_directories(Pictures());
        fs::create_directories(Temporary());
        fs::create_directories(Out());
        ASSERT_TRUE(orquil::test::WriteTestJpeg(Pictures() / "a.jpg", 64, 48, 1));
        ASSERT_TRUE(orquil::test::WriteTestJpeg(Pictures() / "b.jpg", 40, 30, 2));
        ASSERT_TRUE(orquil::test::WriteTestJpeg(Pictures() / "c.jpg", 20, 36, 3));
        // Three pages in one file: the case where slides and PDF pages differ in number.
        ASSERT_TRUE(orquil::test::WriteMultiPageTiff(Pictures() / "scan.tif", 3));
        // Sends the build's temporaries to a folder of their own, which NoTemporariesLeft can then
        // inspect.
        m_build.SetTemporaryFolder(Temporary().u16string());
    }

    fs::path Pictures() const { return m_dir.path() / "pictures"; }
    fs::path Temporary() const { return m_dir.path() / "tmp"; }
    fs::path Out() const { return m_dir.path() / "out"; }

    // Leaves transitionName empty for id 0 and sets no page count, so the build has to find out
    // for itself how many pages the file has.
    void AddSlide(const fs::path& path, UINT transitionName = 0)
    {
        auto slide = std::make_unique<CSlidoraFile>();
        slide->path = path.u16string();
        if (transitionName != 0)
            slide->transitionName = orquil::lang::LoadString(transitionName);
        m_slides.push_back(std::move(slide));
    }
    // Four slides but six pages: three JPEGs and the three pages of scan.tif. The totals of 4 and
    // 6 in the tests below come from here.
    void AddFourPictures()
    {
        AddSlide(Pictures() / "a.jpg", 21689);   // Split
        AddSlide(Pictures() / "b.jpg", 1544);    // Box
        AddSlide(Pictures() / "c.jpg", 21620);   // Wipe
        AddSlide(Pictures() / "scan.tif", 1542); // none
    }
    // For kPdfPerImage the target is m_options.folder, and the tests may pass an empty output
    // path.
    bool Run(int kind, const fs::path& output)
    {
        return m_build.Run(kind, m_slides, m_options, output.u16string(), m_host);
    }
    // is_empty throws for a path that does not exist, so this also needs the build to keep the
    // temporary folder itself.
    bool NoTemporariesLeft() const { return fs::is_empty(Temporary()); }
    // Returns a set because directory order is unspecified. Subfolders are listed along with
    // files.
    std::set<std::string> OutNames() const
    {
        std::set<std::string> names;
        for (const auto& entry : fs::directory_iterator(Out()))
            names.insert(entry.path().filename().string());
        return names;
    }

    static orquil::test::DecoderPlugIns* s_plugIns;
    ScopedTempDir m_dir;
    // Order matters from here on: the scope points at the prompt service and m_build is
    // constructed from the writers, so each must follow what it uses. Destruction runs in reverse,
    // which ends the scope before its service.
    orquil::window::CScriptedPromptService m_prompts;
    orquil::window::CScopedPromptService m_promptScope{&m_prompts};
    // The tests read embedded from these two objects after a run, so m_build has to work on them
    // and not on copies.
    KeepingWriter<PDFSlideExport> m_slideWriter;
    KeepingWriter<PDFImageExport> m_imageWriter;
    CPdfBuild m_build{m_slideWriter, m_imageWriter};
    PDFOptions m_options{u"Software\\PdfBuildTest"};
    SlidoraFileList m_slides;
    CountingHost m_host;
};

orquil::test::DecoderPlugIns* PdfBuild::s_plugIns = nullptr;

TEST_F(PdfBuild, ASlideShowHasOnePagePerPicturePageWithItsOwnTransition)
{
    AddFourPictures();
    // Any value above zero turns transitions on; the 3 itself does not reach the PDF, as the
    // expected "2" entries show.
    m_options.transitionTime = 3;
    m_options.delay = 5;
    const fs::path pdf = Out() / "show.pdf";
    ASSERT_TRUE(Run(kPdfSlideShow, pdf));
    EXPECT_TRUE(m_prompts.Questions().empty());
    EXPECT_TRUE(NoTemporariesLeft());
    // Progress counts slides, not pages: four slides and one more step give a range of 5, and the
    // host is pumped four times although six pages are written.
    EXPECT_EQ(m_host.range, 5);
    EXPECT_EQ(m_host.positions.front(), 1);
    EXPECT_EQ(m_host.positions.back(), 5);
    EXPECT_EQ(m_host.pumps, 4);

    const std::string bytes = ReadFile(pdf);
    // Page j carries slide j's transition: the one the dialog chose to lead into it. The writer
    // keeps its own gate of 2 seconds.
    EXPECT_EQ(TransitionsOf(bytes),
              (std::vector<std::string>{"Split 2", "Box 2", "Wipe 2", "R 2", "R 2", "R 2"}));
    // delay = 5 lands on all six pages, so the three TIFF pages are shown for 5 seconds each and
    // do not share the time.
    EXPECT_EQ(DurationsOf(bytes), std::vector<std::string>(6, "5"));
    // Skipping returns from the test at once, so the checks that need no external tool have to
    // stand above this line.
    if (!orquil::test::HaveProgram("/usr/bin/pdfinfo"))
        GTEST_SKIP() << "no pdfinfo";
    const PdfFacts facts = ReadFacts(pdf);
    EXPECT_EQ(facts.pages, 6);
    // A pixel becomes a point: the 64 x 48 JPEG gives a page of 64 x 48 pts. The last three
    // entries are the TIFF pages.
    EXPECT_EQ(facts.sizes, (std::vector<std::string>{"64 x 48", "40 x 30", "20 x 36", "32 x 24", "32 x 24", "32 x 24"}));

    ASSERT_TRUE(orquil::test::HaveProgram("/usr/bin/pdfimages"));
    int status = -1;
    // With -j, pdfimages writes JPEG streams out as they are stored, numbered img-000.jpg,
    // img-001.jpg and so on. Equal bytes therefore show that the writer embedded the prepared
    // JPEGs without encoding them again, and in page order.
    orquil::test::RunProgram({"/usr/bin/pdfimages", "-j", pdf.string(), (m_dir.path() / "img").string()}, &status);
    ASSERT_EQ(status, 0);
    // Must be fatal: the loop below indexes embedded up to 5.
    ASSERT_EQ(m_slideWriter.embedded.size(), 6u);
    for (std::size_t i = 0; i < 6; ++i) {
        char name[32];
        std::snprintf(name, sizeof name, "img-%03zu.jpg", i);
        EXPECT_EQ(ReadFile(m_dir.path() / name), m_slideWriter.embedded[i]) << name;
    }
}

TEST_F(PdfBuild, SlideShowSettingsReachTheWriter)
{
    AddSlide(Pictures() / "a.jpg", 10371); // random: drawn anew for each page
    AddSlide(Pictures() / "scan.tif", 10371);
    m_options.transitionTime = 0;
    ASSERT_TRUE(Run(kPdfSlideShow, Out() / "plain.pdf"));
    EXPECT_TRUE(TransitionsOf(ReadFile(Out() / "plain.pdf")).empty()) << "no transition time, no transition";

    m_options.transitionTime = 2;
    m_options.manual = true;
    m_options.repeat = true;
    // In a COLORREF red is the lowest byte, so 0x0000FF has to come out as 1, 0, 0 in the script
    // below.
    m_options.backgroundColor = 0x0000FF; // red
    ASSERT_TRUE(Run(kPdfSlideShow, Out() / "random.pdf"));
    const std::string bytes = ReadFile(Out() / "random.pdf");
    const auto transitions = TransitionsOf(bytes);
    // One JPEG page and three TIFF pages.
    ASSERT_EQ(transitions.size(), 4u);
    // The draw is random, so the test checks membership in the set of names. "R", the name written
    // for no transition, must not be drawn.
    for (const std::string& transition : transitions)
        EXPECT_TRUE(std::regex_match(transition, std::regex("(Split|Blinds|Box|Wipe|Dissolve) 2"))) << transition;
    EXPECT_TRUE(DurationsOf(bytes).empty()) << "manual advance has no display times";
    // One search string over two lines, so it also fixes their order and the CR LF between them.
    EXPECT_NE(bytes.find("app.fs.backgroundColor = [\"RGB\", 1, 0, 0];\r\napp.fs.loop = true;"), std::string::npos);
    EXPECT_NE(bytes.find("app.fs.useTimer = false;"), std::string::npos);
}

TEST_F(PdfBuild, AnImagePdfHoldsEveryPageWithoutTransitions)
{
    // These slides do carry transition names, which makes the empty result below a statement about
    // kPdfImages and not about the input.
    AddFourPictures();
    const fs::path pdf = Out() / "images.pdf";
    ASSERT_TRUE(Run(kPdfImages, pdf));
    EXPECT_TRUE(NoTemporariesLeft());
    EXPECT_TRUE(TransitionsOf(ReadFile(pdf)).empty());
    // Shows that this kind goes through the image writer, with one embedded JPEG per page.
    ASSERT_EQ(m_imageWriter.embedded.size(), 6u);
    if (!orquil::test::HaveProgram("/usr/bin/pdfinfo"))
        GTEST_SKIP() << "no pdfinfo";
    EXPECT_EQ(ReadFacts(pdf).pages, 6);
}

TEST_F(PdfBuild, OnePdfPerImageNamesEachPageAndKeepsEveryName)
{
    AddFourPictures();
    fs::create_directories(Pictures() / "other");
    ASSERT_TRUE(orquil::test::WriteTestJpeg(Pictures() / "other" / "a.jpg", 16, 16, 4));
    ASSERT_TRUE(orquil::test::WriteMultiPageTiff(Pictures() / "a.tif", 1));
    // Two more sources whose names reduce to a.pdf: the same file name in another folder, and the
    // same stem with another extension.
    AddSlide(Pictures() / "other" / "a.jpg");
    AddSlide(Pictures() / "a.tif");
    m_options.folder = Out().u16string();
    ASSERT_TRUE(Run(kPdfPerImage, fs::path()));
    EXPECT_TRUE(NoTemporariesLeft());
    // Names are given in list order: pictures/a.jpg takes a.pdf, other/a.jpg gets a_2.pdf and
    // a.tif gets a_3.pdf. A one-page TIFF has no page number in its name, unlike scan.tif.
    EXPECT_EQ(OutNames(), (std::set<std::string>{"a.pdf", "b.pdf", "c.pdf", "scan_1.pdf", "scan_2.pdf", "scan_3.pdf",
                                                 "a_2.pdf", "a_3.pdf"}));
    if (!orquil::test::HaveProgram("/usr/bin/pdfinfo"))
        GTEST_SKIP() << "no pdfinfo";
    EXPECT_EQ(ReadFacts(Out() / "scan_2.pdf").pages, 1);
    // The sizes tell which source went into which file: 16 x 16 belongs to other/a.jpg and 32 x 24
    // to a.tif.
    EXPECT_EQ(ReadFacts(Out() / "a_2.pdf").sizes, std::vector<std::string>{"16 x 16"});
    EXPECT_EQ(ReadFacts(Out() / "a_3.pdf").sizes, std::vector<std::string>{"32 x 24"});
}

TEST_F(PdfBuild, NamesThatAreNotUtf8KeepTheirBytes)
{
    // Byte E9 followed by a space is not valid UTF-8. The quotes test the name's way through the
    // build as well.
    const std::string odd = "caf\xE9 \"quoted\"";
    ASSERT_TRUE(orquil::test::WriteTestJpeg(Pictures() / (odd + ".jpg"), 32, 32, 5));
    auto slide = std::make_unique<CSlidoraFile>();
    // AddSlide is bypassed because it converts with u16string(), which expects a valid name. The
    // lossless conversion keeps the odd byte so that the file can be opened again.
    slide->path = orquil::text::Utf8ToUtf16Lossless((Pictures() / (odd + ".jpg")).string());
    m_slides.push_back(std::move(slide));
    m_options.folder = Out().u16string();
    ASSERT_TRUE(Run(kPdfPerImage, fs::path())) << (m_prompts.Questions().empty() ? std::string("no message")
                                                                                 : orquil::text::Utf16ToUtf8(m_prompts.Questions().back().text));
    EXPECT_EQ(OutNames(), std::set<std::string>{odd + ".pdf"});
    // Calls the build directly for the same reason: the Run helper would convert the output path
    // with u16string().
    ASSERT_TRUE(m_build.Run(kPdfImages, m_slides, m_options,
                            orquil::text::Utf8ToUtf16Lossless((Out() / (odd + " all.pdf")).string()), m_host));
    EXPECT_TRUE(fs::exists(Out() / (odd + " all.pdf")));
    EXPECT_TRUE(NoTemporariesLeft());
}

// Works on names alone; the paths need not exist.
TEST_F(PdfBuild, NamesOfOnePdfPerImage)
{
    struct Case {
        const char* what;
        std::vector<std::pair<std::u16string, int>> pictures;
        std::vector<std::u16string> names;
    };
    // Worked example of the taken name: photo.jpg takes photo.pdf, photo_2.jpg takes photo_2.pdf,
    // and photo.tif finds both in use and moves on to photo_3.pdf. With paged files the counter
    // follows the page number, so page 1 of the second scan.tif becomes scan_1_2.pdf.
    const Case cases[] = {
        {"one page drops the extension", {{u"/p/photo.jpg", 1}}, {u"photo.pdf"}},
        {"no page count is one page", {{u"/p/photo.jpg", 0}}, {u"photo.pdf"}},
        {"pages are numbered", {{u"/p/scan.tif", 3}}, {u"scan_1.pdf", u"scan_2.pdf", u"scan_3.pdf"}},
        {"equal names count on", {{u"/p/photo.jpg", 1}, {u"/p/photo.tif", 1}, {u"/q/photo.png", 1}},
         {u"photo.pdf", u"photo_2.pdf", u"photo_3.pdf"}},
        {"a taken counted name", {{u"/p/photo.jpg", 1}, {u"/p/photo_2.jpg", 1}, {u"/p/photo.tif", 1}},
         {u"photo.pdf", u"photo_2.pdf", u"photo_3.pdf"}},
        {"pages of equal names", {{u"/p/scan.tif", 2}, {u"/q/scan.tif", 2}},
         {u"scan_1.pdf", u"scan_2.pdf", u"scan_1_2.pdf", u"scan_2_2.pdf"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Passed from picture to picture within a case, and PerImagePdfNames itself must add the
        // names it hands out, since the test never does. A new set per case keeps the cases apart.
        std::set<std::u16string> used;
        std::vector<std::u16string> names;
        for (const auto& [path, pages] : c.pictures)
            for (std::u16string& name : PerImagePdfNames(path, pages, used))
                names.push_back(std::move(name));
        EXPECT_EQ(names, c.names);
    }
}

TEST_F(PdfBuild, ExistingTargetsOfOnePdfPerImageAreFound)
{
    AddFourPictures();
    EXPECT_FALSE(PDFTargetsExist(m_slides, Out().u16string()));
    // Uses the name of a middle page, so a check that looked at scan.pdf or scan_1.pdf alone would
    // miss it.
    orquil::test::WriteFile(Out() / "scan_2.pdf", "old");
    EXPECT_TRUE(PDFTargetsExist(m_slides, Out().u16string()));
}

TEST_F(PdfBuild, AFailedRunLeavesTheOldOutputAndNoTemporaries)
{
    struct Case {
        const char* what;
        const char* bad; ///< file put third in the list
        std::string content;
        int kind;
    };
    const Case cases[] = {
        {"a video in a slide show", "clip.mp4", "\0\0\0\x18" "ftypmp42", kPdfSlideShow},
        {"a damaged picture in an image PDF", "broken.jpg", "\xFF\xD8\xFF\xE0 not really", kPdfImages},
        {"a file gone before the build", "gone.jpg", "", kPdfImages},
        {"a damaged third picture of one PDF per image", "broken.jpg", "\xFF\xD8\xFF", kPdfPerImage},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // The cases share one fixture, so the slide list and the output folder are reset on each
        // pass.
        m_slides.clear();
        fs::remove_all(Out());
        fs::create_directories(Out());
        AddSlide(Pictures() / "a.jpg");
        AddSlide(Pictures() / "scan.tif");
        const fs::path bad = Pictures() / c.bad;
        // Empty content stands for a file that must be absent; remove does not fail if it never
        // existed.
        if (c.content.empty())
            fs::remove(bad);
        else
            orquil::test::WriteFile(bad, c.content);
        AddSlide(bad);
        // The user agreed to replace these.
        orquil::test::WriteFile(Out() / "old.pdf", "the old PDF");
        // Both kinds of target are in place in every case: old.pdf is the single output path and
        // a.pdf is what the first picture maps to in kPdfPerImage.
        orquil::test::WriteFile(Out() / "a.pdf", "the old a");
        m_options.folder = Out().u16string();
        // The prompt service keeps its questions over the whole test, so each case counts from
        // here and expects exactly one more.
        const std::size_t asked = m_prompts.Questions().size();
        EXPECT_FALSE(Run(c.kind, Out() / "old.pdf"));
        const auto questions = m_prompts.Questions();
        ASSERT_EQ(questions.size(), asked + 1);
        EXPECT_EQ(questions.back().text, u"PDF Build Error: " + bad.u16string() + u" is invalid.");
        EXPECT_EQ(ReadFile(Out() / "old.pdf"), "the old PDF");
        EXPECT_EQ(ReadFile(Out() / "a.pdf"), "the old a");
        // The full listing also shows that no PDF of the two good pictures stays behind, such as
        // scan_1.pdf in the per-image case.
        EXPECT_EQ(OutNames(), (std::set<std::string>{"a.pdf", "old.pdf"}));
        EXPECT_TRUE(NoTemporariesLeft());
    }
}

TEST_F(PdfBuild, OutputFolderFailuresShowTheirMessage)
{
    struct Case {
        const char* what;
        fs::path output;
        std::optional<std::uint64_t> free;
        UINT message;
    };
    // A folder with the name of the target, which a file cannot replace.
    fs::create_directories(Out() / "taken.pdf");
    const Case cases[] = {
        {"a missing folder", Out() / "missing" / "show.pdf", 1ull << 40, 10390},
        {"a full disk", Out() / "show.pdf", 10, 10395},
        {"a target the writer cannot replace", Out() / "taken.pdf", 1ull << 40, 10389},
    };
    AddFourPictures();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // The probe stands in for the real disk: 1 << 40 bytes is ample, 10 bytes is too little
        // for the PDF. It refers to c, so each pass installs its own before running.
        m_build.SetFreeSpaceProbe([&](const std::string&) { return c.free; });
        const std::size_t asked = m_prompts.Questions().size();
        EXPECT_FALSE(Run(kPdfImages, c.output));
        const auto questions = m_prompts.Questions();
        ASSERT_EQ(questions.size(), asked + 1);
        EXPECT_EQ(questions.back().text, orquil::lang::LoadString(c.message));
        // The listing would also show a "missing" folder, so the build must not create the one it
        // was asked to write to.
        EXPECT_EQ(OutNames(), std::set<std::string>{"taken.pdf"});
        EXPECT_TRUE(NoTemporariesLeft());
    }
}

TEST_F(PdfBuild, ASinglePictureNeedsAPage)
{
    AddSlide(Pictures() / "a.jpg");
    ASSERT_TRUE(Run(kPdfImages, Out() / "one.pdf")) << "an uncatalogued picture is asked for its pages";
    // An if and not a skip, because the checks below do not need pdfinfo.
    if (orquil::test::HaveProgram("/usr/bin/pdfinfo")) {
        EXPECT_EQ(ReadFacts(Out() / "one.pdf").pages, 1);
    }

    m_slides.clear();
    // With no usable page in the whole list the run returns false without a prompt. That differs
    // from a bad file among good ones, which is reported as invalid.
    orquil::test::WriteFile(Pictures() / "junk.jpg", "junk");
    AddSlide(Pictures() / "junk.jpg");
    EXPECT_FALSE(Run(kPdfImages, Out() / "junk.pdf"));
    m_slides.clear();
    EXPECT_FALSE(Run(kPdfImages, Out() / "none.pdf"));
    EXPECT_FALSE(Run(7, Out() / "none.pdf"));
    EXPECT_TRUE(m_prompts.Questions().empty()) << "a run that cannot start says nothing";
    EXPECT_FALSE(fs::exists(Out() / "junk.pdf"));
}

TEST_F(PdfBuild, TransitionNamesGiveTheWritersKinds)
{
    struct Case {
        std::u16string name;
        int kind;
    };
    // The empty name and an unknown one both fall back to 7, the kind of the "none" name 1542.
    const Case cases[] = {
        {orquil::lang::LoadString(1542), 7},  {orquil::lang::LoadString(21689), 1},
        {orquil::lang::LoadString(21692), 2}, {orquil::lang::LoadString(1544), 3},
        {orquil::lang::LoadString(21620), 4}, {orquil::lang::LoadString(21695), 5},
        {u"", 7},                             {u"Something else", 7},
    };
    for (const Case& c : cases)
        EXPECT_EQ(TransitionKindFromName(c.name), c.kind) << orquil::text::Utf16ToUtf8(c.name);
    // The match ignores case: the name of kind 2 in capitals still gives 2.
    std::u16string upper = orquil::lang::LoadString(21692);
    for (char16_t& ch : upper)
        ch = static_cast<char16_t>(std::toupper(ch));
    EXPECT_EQ(TransitionKindFromName(upper), 2);
    std::set<int> drawn;
    // With an even draw from five kinds, one given kind is missed in 200 tries with a chance of
    // 0.8^200, about 4 in 10^20, so the exact comparison below is stable. It also shows that 7 is
    // never drawn in them.
    for (int i = 0; i < 200; ++i)
        drawn.insert(TransitionKindFromName(orquil::lang::LoadString(10371)));
    EXPECT_EQ(drawn, (std::set<int>{1, 2, 3, 4, 5}));
    EXPECT_EQ(MakePDFFileName(u"/p/photo.tif"), u"photo.pdf");
    EXPECT_EQ(MakePDFFileName(u"/p/noext"), u"noext.pdf");
}

} // namespace pdf_build_test
