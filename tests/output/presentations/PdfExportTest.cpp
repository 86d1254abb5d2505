/*
 * Exports small JPEG files as PDF documents and examines the result as raw bytes. Slide makes a
 * picture and its description, an export object collects the slides, and Export writes the file,
 * which the tests then search for exact text, object numbers and offsets. A slide show takes five
 * fixed objects plus three for each slide, an image document three plus three, and the expected
 * object counts follow from this. The last tests check that a failed export reports false and
 * leaves no file.
 */
#include "output/presentations/PdfExport.h"

#include "tests/support/TestJpeg.h"
#include "tests/support/TestSupport.h"

#include <gtest/gtest.h>

#include <signal.h>
#include <sys/resource.h>

#include <fstream>
#include <iterator>
#include <regex>
#include <string>

namespace pdf_export_test {

using namespace orquil::presentations;
using orquil::test::ScopedTempDir;
namespace fs = std::filesystem;

std::string ReadBytes(const fs::path& path)
{
    // PDF offsets count bytes, so the file must be read without any translation of line ends.
    std::ifstream stream(path, std::ios::binary);
    return std::string((std::istreambuf_iterator<char>(stream)), std::istreambuf_iterator<char>());
}

class PdfExport : public ::testing::Test {
protected:
    // Writes a real JPEG and describes it as the exporter expects. The length is taken from the
    // finished file, so it matches the data until a test changes one of them. Fields not set here
    // keep the defaults of PDFSlide.
    PDFSlide Slide(const std::string& name, int width, int height, int seed, int transition = 1)
    {
        const fs::path path = m_dir.path() / name;
        // EXPECT and not ASSERT, because ASSERT cannot be used in a function that returns a value.
        EXPECT_TRUE(orquil::test::WriteTestJpeg(path, width, height, seed));
        PDFSlide slide;
        slide.width = width;
        slide.height = height;
        slide.dataLength = static_cast<int>(fs::file_size(path));
        slide.transitionKind = transition;
        slide.path = path.string();
        return slide;
    }

    /// Every cross-reference entry names the offset where "N 0 obj" begins.
    static void ExpectXrefPointsAtObjects(const std::string& pdf, int objects)
    {
        // The line break in front keeps the search from stopping at the end of "startxref". The 2
        // added below skips it, so the offset points at the x.
        const std::size_t found = pdf.rfind("\r\nxref\r\n");
        ASSERT_NE(found, std::string::npos);
        const std::size_t xref = found + 2;
        const std::size_t start = pdf.rfind("startxref\r\n");
        // "startxref" and its line break take 11 bytes, and the offset of the table follows them.
        EXPECT_EQ(std::stoll(pdf.substr(start + 11)), static_cast<long long>(xref));
        // The count includes entry 0, so 11 objects give "0 12". The compared length is 6 for
        // "xref" and its break, 2 for "0 ", the digits and 2 for the break.
        EXPECT_EQ(pdf.compare(xref, 6 + 2 + std::to_string(objects + 1).size() + 2, "xref\r\n0 " + std::to_string(objects + 1) + "\r\n"), 0);
        // Entry 0 is the head of the free list. Every entry is exactly 20 bytes: a 10-digit
        // offset, a space, 5 digits, a space, a letter and the two-byte line end. This is why the
        // loop can step by 20.
        std::size_t at = pdf.find("0000000000 65535 f\r\n", xref);
        ASSERT_NE(at, std::string::npos);
        at += 20;
        for (int number = 1; number <= objects; ++number, at += 20) {
            const std::string entry = pdf.substr(at, 20);
            ASSERT_EQ(entry.substr(10), " 00000 n\r\n");
            const std::size_t offset = std::stoul(entry.substr(0, 10));
            // " 0 obj" and its break add 8 bytes to the digits of the number.
            EXPECT_EQ(pdf.compare(offset, std::to_string(number).size() + 8, std::to_string(number) + " 0 obj\r\n"), 0)
                << "object " << number;
        }
    }

    ScopedTempDir m_dir;
};

TEST_F(PdfExport, ASlideShowIsAValidFullScreenDocument)
{
    PDFSlideExport show;
    // The last argument picks the transition: 4 must come out as Wipe and 7 as R further down.
    const PDFSlide a = Slide("a.jpg", 64, 48, 1, 4), b = Slide("b.jpg", 32, 40, 2, 7);
    show.AddSlide(a);
    show.AddSlide(b);
    show.loop = true;
    show.red = 255;
    show.green = 128;
    const fs::path path = m_dir.path() / "show.pdf";
    ASSERT_TRUE(show.Export(path.u16string()));
    const std::string pdf = ReadBytes(path);
    // The second line is a comment with bytes above 0x7F, which tells programs that the file is
    // binary. The header takes 21 bytes, so the first object starts at offset 21.
    EXPECT_EQ(pdf.substr(0, 21), std::string("%PDF-1.4\r\n\x25\x82\x96\x99\xA1\x8E\x9A\r\n\r\n", 21));
    EXPECT_EQ(pdf.substr(21, 10), "1 0 obj\r\n<");
    // 5 fixed objects and 3 for each of the 2 slides make 11. The Size in the trailer is one more,
    // because it counts entry 0.
    ExpectXrefPointsAtObjects(pdf, 11);
    EXPECT_NE(pdf.find("<</Size 12 /Info 1 0 R /Root 4 0 R>>\r\n"), std::string::npos);
    EXPECT_NE(pdf.find("/Author  ()\r\n"), std::string::npos);
    EXPECT_NE(pdf.find("/PageMode /FullScreen\r\n"), std::string::npos);
    EXPECT_NE(pdf.find("/OpenAction <</Type /Action /S /JavaScript /JS 2 0 R >> \r\n"), std::string::npos);
    EXPECT_NE(pdf.find("/AA <</WC <</Type /Action /S /JavaScript /JS 3 0 R>> >>\r\n"), std::string::npos);
    // The page objects are three apart, as each slide takes three numbers.
    EXPECT_NE(pdf.find("/Kids [7 0 R 10 0 R ]\r\n"), std::string::npos);
    // Colours go from 0..255 to 0..1: 255 becomes 1, 128 / 255 becomes 0.501961, and blue was
    // never set and is 0.
    EXPECT_NE(pdf.find("app.fs.backgroundColor = [\"RGB\", 1, 0.501961, 0];\r\napp.fs.loop = true;\r\n"), std::string::npos);
    EXPECT_NE(pdf.find("app.fs.useTimer = true;\r\n"), std::string::npos);
    EXPECT_NE(pdf.find("app.fs.cursor = global.zel_sc;\r\nendstream"), std::string::npos);
    // Both times are 2, the default, since this test sets no duration.
    EXPECT_NE(pdf.find("/Trans <</Type /Trans /S /Wipe /D 2 /Dm /H /Di 0>>\r\n/Dur 2\r\n"), std::string::npos);
    EXPECT_NE(pdf.find("/Trans <</Type /Trans /S /R /D 2"), std::string::npos);
    // PDF draws a picture into a unit square, so the matrix scales it to its 64 by 48 size.
    EXPECT_NE(pdf.find("64 0  0 48 0 0 cm\r\n/Image80 Do\r\n"), std::string::npos);
    EXPECT_NE(pdf.find("/XObject <</Image80 8 0 R>>>>"), std::string::npos);
    // The time changes with every run, so just its form of 14 digits is checked.
    EXPECT_TRUE(std::regex_search(pdf, std::regex(R"(/CreationDate \(D:\d{14}\)\r\n)")));
    EXPECT_EQ(pdf.substr(pdf.size() - 7), "%%EOF\r\n");

    // The outside programs are optional: without them the text checks above still count.
    if (orquil::test::HaveProgram("/usr/bin/qpdf")) {
        int status = -1;
        const std::string out = orquil::test::RunProgram({"/usr/bin/qpdf", "--check", path.string()}, &status);
        EXPECT_EQ(status, 0) << out;
    }
    if (orquil::test::HaveProgram("/usr/bin/pdfimages")) {
        int status = -1;
        const fs::path prefix = m_dir.path() / "out";
        orquil::test::RunProgram({"/usr/bin/pdfimages", "-all", path.string(), prefix.string()}, &status);
        EXPECT_EQ(status, 0);
        // Equal bytes show that the JPEG data goes into the document as it is, without being
        // decoded and compressed again.
        EXPECT_EQ(ReadBytes(m_dir.path() / "out-000.jpg"), ReadBytes(a.path));
        EXPECT_EQ(ReadBytes(m_dir.path() / "out-001.jpg"), ReadBytes(b.path));
    }
}

// Each case sets the advance mode, the slide order and the transition gate, then lists texts that
// must and must not appear in the document.
TEST_F(PdfExport, SlideSettingsShapeThePages)
{
    struct Case {
        const char* what;
        bool manual;
        unsigned order;
        int gate;
        std::vector<std::string> present;
        std::vector<std::string> absent;
    };
    const Case cases[] = {
        {"timed", false, 0, 2, {"/S /Split", "/Dur 3\r\n", "/Kids [7 0 R 10 0 R ]", "/Image80 Do"}, {}},
        {"manual", true, 0, 2, {"/S /Split", "app.fs.useTimer = false;"}, {"/Dur "}},
        {"no gate", false, 0, 0, {}, {"/Trans", "/Dur "}},
        {"reversed", false, 1, 2, {"/Width 10\r\n/Height 20\r\n", "10 0  0 20 0 0 cm\r\n/Image80 Do"}, {}},
        {"order out of range ignored", false, 7, 2, {"64 0  0 48 0 0 cm\r\n/Image80 Do"}, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        PDFSlideExport show;
        PDFSlide first = Slide("a.jpg", 64, 48, 1);
        first.transitionGate = c.gate;
        first.displayDuration = 3;
        PDFSlide second = Slide("b.jpg", 10, 20, 2);
        second.transitionGate = c.gate;
        show.AddSlide(first);
        show.AddSlide(second);
        show.manualAdvance = c.manual;
        show.SetOrder(c.order);
        const fs::path path = m_dir.path() / "show.pdf";
        ASSERT_TRUE(show.Export(path.u16string()));
        const std::string pdf = ReadBytes(path);
        for (const std::string& text : c.present)
            EXPECT_NE(pdf.find(text), std::string::npos) << text;
        for (const std::string& text : c.absent)
            EXPECT_EQ(pdf.find(text), std::string::npos) << text;
    }
}

TEST_F(PdfExport, AnImageDocumentHasNoScripts)
{
    for (bool fullScreen : {false, true}) {
        SCOPED_TRACE(fullScreen);
        PDFImageExport document;
        for (int i = 0; i < 3; ++i)
            document.AddSlide(Slide("p" + std::to_string(i) + ".jpg", 16 + i, 16, i));
        document.fullScreen = fullScreen;
        const fs::path path = m_dir.path() / "images.pdf";
        ASSERT_TRUE(document.Export(path.u16string()));
        const std::string pdf = ReadBytes(path);
        // 3 fixed objects and 3 for each of the 3 pictures make 12.
        ExpectXrefPointsAtObjects(pdf, 12);
        EXPECT_EQ(pdf.find("/OpenAction"), std::string::npos);
        EXPECT_EQ(pdf.find("/Trans"), std::string::npos);
        EXPECT_EQ(pdf.find("/PageMode /FullScreen") != std::string::npos, fullScreen);
        EXPECT_NE(pdf.find("/Title (Orquil PDF Image.)"), std::string::npos);
        // The root is object 2 here and 4 in the slide show, where the two scripts take numbers 2
        // and 3.
        EXPECT_NE(pdf.find("<</Size 13 /Info 1 0 R /Root 2 0 R>>"), std::string::npos);
        // The same object serves the next document, numbered from 1 again.
        document.ClearSlides();
        document.AddSlide(Slide("q.jpg", 8, 8, 9));
        ASSERT_TRUE(document.Export(path.u16string()));
        // One picture gives 3 + 3 = 6 objects. Slides left from the first document, or numbers
        // that carried on from it, would break this check.
        ExpectXrefPointsAtObjects(ReadBytes(path), 6);
    }
}

TEST_F(PdfExport, FailuresLeaveNoFile)
{
    struct Case {
        const char* what;
        // The damage is done after the slide has been measured, so the description no longer
        // matches the disk.
        std::function<void(PDFSlide&)> damage;
        std::string target;
    };
    const Case cases[] = {
        {"a folder that does not exist", [](PDFSlide&) {}, "missing/show.pdf"},
        {"a picture gone since it was measured", [](PDFSlide& s) { fs::remove(s.path); }, "show.pdf"},
        {"a picture shorter than its length", [](PDFSlide& s) { s.dataLength += 100; }, "show.pdf"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        PDFSlideExport show;
        // Writes the picture anew for every case, so a file deleted by one case is back for the
        // next.
        PDFSlide slide = Slide("a.jpg", 64, 48, 1);
        c.damage(slide);
        show.AddSlide(slide);
        const fs::path path = m_dir.path() / c.target;
        EXPECT_FALSE(show.Export(path.u16string()));
        EXPECT_FALSE(fs::exists(path));
        std::size_t left = 0;
        for (const auto& entry : fs::directory_iterator(m_dir.path()))
            left += entry.path().extension() != ".jpg";
        EXPECT_EQ(left, 0u) << "no temporary file stays behind";
    }
    PDFSlideExport empty;
    // With no slides, Export returns true but creates no file, so success alone does not mean that
    // there is a document.
    EXPECT_TRUE(empty.Export((m_dir.path() / "empty.pdf").u16string()));
    EXPECT_FALSE(fs::exists(m_dir.path() / "empty.pdf"));
}

TEST_F(PdfExport, AFullDiskFailsTheDocument)
{
    // Made before the limit is set, so the picture itself is complete.
    const PDFSlide slide = Slide("big.jpg", 400, 300, 3);
    const fs::path path = m_dir.path() / "show.pdf";
    // The file size limit makes the disk full part-way through the picture's stream.
    const int status = orquil::test::RunInChild([&] {
        ::signal(SIGXFSZ, SIG_IGN);
        // No file may grow past 4096 bytes. With SIGXFSZ ignored, a write beyond that returns an
        // error and does not end the process. Both settings stay in the child, so the other tests
        // are not limited.
        const rlimit limit{4096, 4096};
        ::setrlimit(RLIMIT_FSIZE, &limit);
        PDFImageExport document;
        document.AddSlide(slide);
        // The status is 0 when Export reports the failure and 1 when it claims success.
        return document.Export(path.u16string()) ? 1 : 0;
    });
    EXPECT_EQ(status, 0);
    EXPECT_FALSE(fs::exists(path));
    // The picture alone is larger than the limit, so the export really had to run into it.
    ASSERT_GT(fs::file_size(slide.path), 4096u);
}

} // namespace pdf_export_test
