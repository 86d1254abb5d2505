/*
 * Tests the print dialog from the request that opens it to the PDF it writes, and then the layout,
 * drawing and job functions beneath it. In the dialog tests PrintRequest::SetDialogRunner puts a
 * lambda in the place of the modal loop. PrintPaths hands the dialog to that lambda, which chooses
 * a printer, fires the start timer, pumps events until the pages are ready and may then print.
 * What the lambda sees goes into locals captured by reference, which the test checks after
 * PrintPaths has returned. The fixture keeps its files in a temporary folder and its settings
 * under one registry key that is wiped before and after each test.
 */
#include "output/print/CPrintDlg.h"
#include "output/print/CPrintImage.h"
#include "output/print/PageRendering.h"
#include "output/print/PrintJob.h"
#include "output/print/PrintRequest.h"
#include "output/print/PrintSettings.h"

#include "core/RegistrySettings.h"
#include "filemodel/data/CDataManager.h"
#include "imageio/Image.h"
#include "platform/base/Text.h"
#include "platform/lang/LanguageBundle.h"
#include "platform/registry/Registry.h"
#include "platform/window/PromptService.h"
#include "tests/support/DecoderPlugIns.h"
#include "tests/support/PumpUntil.h"
#include "tests/support/TestApplication.h"
#include "tests/support/TestJpeg.h"
#include "tests/support/TestSupport.h"
#include "tests/viewer/MultiPageTiff.h"

#include <QApplication>
#include <QLineEdit>
#include <QRadioButton>
#include <QGuiApplication>
#include <QImage>
#include <QPageSize>
#include <QPrinterInfo>
#include <QProgressDialog>
#include <QPushButton>
#include <QScreen>
#include <QTimer>

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <optional>
#include <string>
#include <condition_variable>
#include <mutex>
#include <thread>

namespace print_dialog_test {

using namespace orquil::print;
using orquil::test::PumpUntil;

// Must stay below Software\PrintDialogTest: SetUp and TearDown delete that parent tree, and a key
// outside it would carry settings from one test into the next.
const std::u16string kKey = u"Software\\PrintDialogTest\\PrintOptions";

// Takes the path's narrow string as UTF-8, which holds for paths on Linux.
std::u16string U16(const std::filesystem::path& path) { return orquil::text::Utf8ToUtf16(path.string()); }

/// What pdfinfo says of a file: its page count and first page size in points; -1 without the tool.
struct PdfFacts {
    // -1 also stands for a pipe that could not be opened. Callers compare the count only when it
    // is not negative, or skip the test.
    int pages = -1;
    // The rest of the line after the label, not trimmed: leading blanks and the line end stay in
    // it.
    std::string size;
};

// Runs pdfinfo through the shell and picks two labelled lines out of its output. The single quotes
// keep a path with blanks in it one argument.
PdfFacts ReadPdf(const std::filesystem::path& file)
{
    PdfFacts facts;
    if (!std::filesystem::exists("/usr/bin/pdfinfo"))
        return facts;
    const std::string command = "pdfinfo '" + file.string() + "' 2>/dev/null";
    FILE* pipe = popen(command.c_str(), "r");
    if (!pipe)
        return facts;
    char line[512];
    // From here on the tool has been started, so a file it cannot read gives 0 pages and not -1. A
    // missing or broken PDF therefore fails a page check instead of passing for a missing tool.
    facts.pages = 0;
    while (std::fgets(line, sizeof line, pipe)) {
        const std::string text(line);
        // rfind with position 0 can match only at the start of the line, so this is a "starts
        // with" test. "Pages:" has 6 characters; stoi skips the blanks after it, so "Pages:   8"
        // gives 8.
        if (text.rfind("Pages:", 0) == 0)
            facts.pages = std::stoi(text.substr(6));
        // "Page size:" has 10 characters. It does not begin with "Pages:", so the two tests never
        // take the same line.
        if (text.rfind("Page size:", 0) == 0)
            facts.size = text.substr(10);
    }
    pclose(pipe);
    return facts;
}

/// Page 1 of a PDF as a picture at the given resolution, through pdftoppm.
QImage RenderPdfPage(const std::filesystem::path& file, int dpi, const std::filesystem::path& folder)
{
    // A null image stands for no rendering, both here and when the command ends with an error; the
    // caller tests isNull().
    if (!std::filesystem::exists("/usr/bin/pdftoppm"))
        return {};
    // A stem without an extension: with -singlefile pdftoppm adds ".png" and no page number, which
    // is the name loaded at the end.
    const std::filesystem::path stem = folder / "page";
    const std::string command = "pdftoppm -r " + std::to_string(dpi) + " -f 1 -l 1 -png -singlefile '" +
                                file.string() + "' '" + stem.string() + "' 2>/dev/null";
    if (std::system(command.c_str()) != 0)
        return {};
    return QImage(QString::fromStdString(stem.string() + ".png"));
}

// Common ground of the dialog tests: a Qt application, the language bundle, four small input files
// and an empty settings key. Each test gets a fresh object, so files and settings do not pass from
// one to the next, but the dialog runner is static and has to be cleared by hand.
class PrintDialogRun : public ::testing::Test {
protected:
    void SetUp() override
    {
        // Comes first because the dialog's widgets need a QApplication to exist.
        orquil::test::EnsureApplication();
        // A static local, so the bundle is loaded once per process; the result is kept and checked
        // again for each test.
        static const bool loaded = orquil::lang::LoadBundle(ORQUIL_LANGUAGE_BUNDLE);
        ASSERT_TRUE(loaded);
        // Wiped here as well as in TearDown, since a run that was killed never reached its
        // TearDown and may have left settings behind.
        RegDeleteKeyTree(HKEY_CURRENT_USER, u"Software\\PrintDialogTest");
        m_jpegA = m_folder.path() / "a.jpg";
        m_jpegB = m_folder.path() / "b.jpg";
        m_tiff = m_folder.path() / "two.tif";
        m_text = m_folder.path() / "notes.txt";
        // A fatal failure in SetUp keeps the test body from running, so no test works with a
        // missing file. One picture is landscape and the other portrait.
        ASSERT_TRUE(orquil::test::WriteTestJpeg(m_jpegA, 400, 300, 1));
        ASSERT_TRUE(orquil::test::WriteTestJpeg(m_jpegB, 300, 400, 2));
        // Two pages in one file: tests that count pages get two from this one path.
        ASSERT_TRUE(orquil::test::WriteMultiPageTiff(m_tiff, 2));
        // Has a name and a place like the others but is no picture, for the tests that mix it in
        // among the printable files.
        std::ofstream(m_text) << "not a picture";
    }
    void TearDown() override
    {
        // The runner is static and its lambda refers to locals of the test that has just ended.
        // Left in place, it would be called with dangling references by the next dialog.
        PrintRequest::SetDialogRunner({});
        RegDeleteKeyTree(HKEY_CURRENT_USER, u"Software\\PrintDialogTest");
    }

    // The starting point for the requests here. Tests add what they need to the copy, such as
    // parentFrame, visible or the caption formats, before they call PrintPaths.
    PrintRequest Request() const
    {
        PrintRequest request;
        request.settingsKey = kKey;
        request.applicationTitle = u"Orquil Vantor 7";
        return request;
    }

    // Members are built before SetUp and destroyed after TearDown, in reverse order, so the folder
    // and the plug-ins exist for the whole of each test.
    orquil::test::DecoderPlugIns m_plugIns;
    orquil::test::ScopedTempDir m_folder;
    std::filesystem::path m_jpegA, m_jpegB, m_tiff, m_text;
};

// The text file is dropped, which leaves 1 + 2 + 1 = 4 pages from three files; two copies make 8.
TEST_F(PrintDialogRun, FullPageOfThreeFilesWithTwoCopiesPrintsEightPages)
{
    const std::filesystem::path pdf = m_folder.path() / "out.pdf";
    int images = -1;
    bool printed = false;
    // Capturing by reference works because PrintPaths calls the runner before it returns, while
    // these locals are still alive.
    PrintRequest::SetDialogRunner([&](CPrintDlg& dialog) {
        images = dialog.GetImageCount();
        dialog.SetPrinter(PdfPrinterName());
        dialog.SetPdfOutputPath(U16(pdf));
        // Starts what the dialog would start by itself once shown. The printer and the output path
        // are set before it, so that the first layout already knows them.
        dialog.FireStartTimer();
        // Changing the copies starts the layout over, so the wait for the pages has to come after
        // this call, not before it.
        dialog.SetCopies(2);
        EXPECT_TRUE(PumpUntil([&] { return dialog.ArePagesReady(); }));
        EXPECT_EQ(dialog.GetPageCount(), 8);
        printed = dialog.Print();
        return dialog.result();
    });
    PrintRequest request = Request();
    // The mode 1 opens the dialog for full pages. The true result says that the dialog ran, not
    // that something was printed: tests that refuse or never start printing get true as well.
    ASSERT_TRUE(request.PrintPaths({U16(m_jpegA), U16(m_text), U16(m_tiff), U16(m_jpegB)}, 1));
    EXPECT_EQ(images, 3) << "the text file is no picture and is left out";
    ASSERT_TRUE(printed);
    const PdfFacts facts = ReadPdf(pdf);
    if (facts.pages < 0)
        GTEST_SKIP() << "pdfinfo is not installed";
    EXPECT_EQ(facts.pages, 8);

    // The stored settings name the PDF queue and ask for one copy.
    FullPageSettings stored;
    LoadFullPageSettings(kKey, stored);
    // Read from the registry after the dialog is gone, so this shows what the next dialog would
    // find.
    EXPECT_EQ(stored.lastPrinter, PdfPrinterName());
    // Two copies were printed, yet 1 is stored: the copies are laid out as pages of their own, as
    // the count of 8 shows, and are not asked of the printer.
    EXPECT_EQ(stored.lastDevMode.Copies(), 1);
    EXPECT_TRUE(stored.lastDevMode.PaperSize() == 1 || stored.lastDevMode.PaperSize() == 9)
        << "Letter or A4: " << stored.lastDevMode.PaperSize();
}

// Compares the place the layout computed for a picture, in device pixels, with the place where ink
// is found in the finished PDF.
TEST_F(PrintDialogRun, FitToPagePicturesLandWhereTheLayoutPutsThem)
{
    const std::filesystem::path pdf = m_folder.path() / "placed.pdf";
    PageMetrics metrics;
    RECT placed{0, 0, 0, 0};
    PrintRequest::SetDialogRunner([&](CPrintDlg& dialog) {
        dialog.SetPrinter(PdfPrinterName());
        dialog.SetPdfOutputPath(U16(pdf));
        dialog.FullPage().nSize = 6;
        dialog.FullPage().nPosition = 4;
        dialog.FireStartTimer();
        EXPECT_TRUE(PumpUntil([&] { return dialog.ArePagesReady(); }));
        // Copied out here because the dialog and its pages belong to the run and are not used
        // after it.
        metrics = dialog.Metrics();
        const PrintItem& item = dialog.Pages().at(0).items.at(0);
        // Turns x, y, width and height into a rectangle whose right and bottom lie one past the
        // last pixel.
        placed = RECT{item.x, item.y, item.x + item.width, item.y + item.height};
        dialog.Print();
        return dialog.result();
    });
    PrintRequest request = Request();
    ASSERT_TRUE(request.PrintPaths({U16(m_jpegA)}, 1));
    // Guards the division below: with no resolution there would be no sensible dpi to hand to
    // pdftoppm.
    ASSERT_GT(metrics.resX, 0);
    // A quarter of the device's resolution keeps the bitmap small. On a 600 dpi device the page is
    // drawn at 150 dpi, and its coordinates times 4 are device pixels again.
    const QImage page = RenderPdfPage(pdf, metrics.resX / 4, m_folder.path());
    if (page.isNull())
        GTEST_SKIP() << "pdftoppm is not installed";
    // Find the picture's box: the non-white pixels of the rendered page.
    int left = page.width(), top = page.height(), right = -1, bottom = -1;
    // The box starts inside out, with left at the width and right at -1, so the first dark pixel
    // sets the four edges and a blank page leaves right at -1. The limit of 245 ignores nearly
    // white pixels.
    for (int y = 0; y < page.height(); ++y)
        for (int x = 0; x < page.width(); ++x)
            if (qGray(page.pixel(x, y)) < 245) {
                left = std::min(left, x);
                right = std::max(right, x);
                top = std::min(top, y);
                bottom = std::max(bottom, y);
            }
    ASSERT_GE(right, 0) << "nothing was drawn";
    // One rendered pixel is four device pixels; allow one rendered pixel either way.
    EXPECT_NEAR(left * 4, placed.left, 8);
    EXPECT_NEAR(top * 4, placed.top, 8);
    // right is the last pixel with ink while placed.right lies one past the picture, hence the +
    // 1. If the last column is 109, the edge is (109 + 1) * 4 = 440.
    EXPECT_NEAR((right + 1) * 4, placed.right, 8);
    EXPECT_NEAR((bottom + 1) * 4, placed.bottom, 8);
}

// A range of pages typed in the printer group prints those pages; one that does not lie within
// the pages is refused with a warning naming the page count, its wrong edit selected, and the
// dialog stays open with nothing printed.
TEST_F(PrintDialogRun, APageRangeOutsideThePagesIsRefusedAndTheDialogStays)
{
    // The range is kept as the text to type into the two edits, so the test goes through the
    // dialog's own parsing.
    struct Case {
        const char* what;
        const char* first;
        const char* last;
        bool printed;
        const char* selected; ///< the edit selected after a refusal
        int pages;            ///< in the document, -1 for none
    };
    // Two pictures in mode 1 make two pages, so 1 to 2 is the widest range that can be printed.
    // For a reversed range the first edit counts as the wrong one.
    const Case cases[] = {
        {"3 to 2 is reversed", "3", "2", false, "FirstPageEdit", -1},
        {"2 to 7 passes the last page", "2", "7", false, "LastPageEdit", -1},
        {"0 is before the first page", "0", "1", false, "FirstPageEdit", -1},
        {"2 to 2 prints the second page", "2", "2", true, nullptr, 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const std::filesystem::path pdf = m_folder.path() / "range.pdf";
        // The cases share one file name. Without this a PDF left by an earlier case could be taken
        // for output of a refused one.
        std::filesystem::remove(pdf);
        orquil::window::CScriptedPromptService prompts;
        // Puts the scripted service in place for this case. It is declared after prompts and so
        // destroyed before it, which means the service is never installed while already gone.
        orquil::window::CScopedPromptService scope(&prompts);
        bool printed = false, stillOpen = false;
        QString selected;
        std::vector<orquil::window::CScriptedPromptService::Question> questions;
        PrintRequest::SetDialogRunner([&](CPrintDlg& dialog) {
            dialog.SetPrinter(PdfPrinterName());
            dialog.SetPdfOutputPath(U16(pdf));
            dialog.FireStartTimer();
            // The page count is not known until the layout has finished, and both the edits and
            // the range check depend on it.
            EXPECT_TRUE(PumpUntil([&] { return dialog.ArePagesReady(); }));
            // With all pages chosen the edits follow the page count.
            EXPECT_EQ(dialog.LastPageEdit()->text(), QStringLiteral("2"));
            EXPECT_FALSE(dialog.SetPrintRange(3, 2)) << "the programme's own range is checked too";
            // A range that is accepted switches the dialog from all pages to a range. That has to
            // happen before the edits are filled, because with all pages chosen they follow the
            // page count.
            EXPECT_TRUE(dialog.SetPrintRange(1, 1));
            EXPECT_FALSE(dialog.AllPagesRadio()->isChecked());
            dialog.FirstPageEdit()->setText(QString::fromLatin1(c.first));
            dialog.LastPageEdit()->setText(QString::fromLatin1(c.last));
            // Only a refusal shows a message, so an answer is queued for those cases alone; the
            // printing case expects no question.
            if (!c.printed)
                prompts.QueueAnswer(IDOK);
            printed = dialog.Print();
            // Taken straight after Print, so that nothing asked later in the run is counted with
            // the refusal.
            questions = prompts.Questions();
            // Has to be read before the reject() below, because a rejected dialog has the result 0
            // too.
            stillOpen = dialog.result() == 0 && !dialog.IsPrinting();
            // Names the edit whose whole text is selected. It stays empty when neither is, and
            // would name the last edit if both were.
            for (QLineEdit* edit : {dialog.FirstPageEdit(), dialog.LastPageEdit()})
                if (edit->hasSelectedText() && edit->selectedText() == edit->text())
                    selected = edit->objectName();
            if (!printed) {
                // A new layout keeps the range the user typed.
                dialog.Repaginate();
                EXPECT_TRUE(PumpUntil([&] { return dialog.ArePagesReady(); }));
                EXPECT_EQ(dialog.LastPageEdit()->text(), QString::fromLatin1(c.last));
                // Ends the refused dialog as a user would, since Print left it open.
                dialog.reject();
            }
            return dialog.result();
        });
        PrintRequest request = Request();
        // True for the refused ranges too: the dialog was shown, whatever came of it.
        ASSERT_TRUE(request.PrintPaths({U16(m_jpegA), U16(m_jpegB)}, 1));
        EXPECT_EQ(printed, c.printed);
        if (!c.printed) {
            EXPECT_TRUE(stillOpen);
            ASSERT_EQ(questions.size(), 1u);
            EXPECT_NE(questions[0].text.find(u"2"), std::u16string::npos) << "names the page count";
            EXPECT_EQ(questions[0].type, static_cast<UINT>(MB_OK | MB_ICONWARNING));
            // The refusal has to come before the output is opened, since even an empty PDF would
            // fail this.
            EXPECT_FALSE(std::filesystem::exists(pdf));
            EXPECT_EQ(selected, QString::fromLatin1(c.selected));
        } else {
            EXPECT_TRUE(questions.empty());
            // For the printing case the count is 1, as the range from 2 to 2 holds one of the two
            // pages.
            const PdfFacts facts = ReadPdf(pdf);
            if (facts.pages >= 0)
                EXPECT_EQ(facts.pages, c.pages);
        }
    }
}

// A size of one's own added while a contact sheet is printed is kept as well.
TEST_F(PrintDialogRun, SizesOfOnesOwnAreKeptAfterAContactSheetIsPrinted)
{
    const std::filesystem::path pdf = m_folder.path() / "sheet.pdf";
    bool printed = false;
    PrintRequest::SetDialogRunner([&](CPrintDlg& dialog) {
        dialog.SetPrinter(PdfPrinterName());
        dialog.SetPdfOutputPath(U16(pdf));
        // Added before the format changes, so the dialog has to remember the size while it shows
        // and prints another format.
        EXPECT_TRUE(dialog.AddCustomFormat(5.0f, 5.0f));
        dialog.SelectFormat(2);
        dialog.FireStartTimer();
        EXPECT_TRUE(PumpUntil([&] { return dialog.ArePagesReady(); }));
        printed = dialog.Print();
        return dialog.result();
    });
    PrintRequest request = Request();
    // Mode 0 opens the general dialog, the one in which the format can be switched inside the run.
    ASSERT_TRUE(request.PrintPaths({U16(m_jpegA), U16(m_jpegB)}, 0));
    EXPECT_TRUE(printed);
    FullPageSettings stored;
    // The sizes live in the full-page settings, although it was format 2 that was printed. Saving
    // only the printed format's settings would lose them.
    LoadFullPageSettings(kKey, stored);
    EXPECT_EQ(stored.customFormats, u"5.000000 5.000000");
}

// Nine pictures at four to a page make three pages (4 + 4 + 1), in both formats. Print hands the
// job to the worker here, so its end has to be awaited.
TEST_F(PrintDialogRun, ContactSheetAndLayoutJobsRunOnTheWorkerAndStopWhenCancelled)
{
    std::vector<std::u16string> paths;
    for (int i = 0; i < 9; ++i) {
        const auto file = m_folder.path() / ("job" + std::to_string(i) + ".jpg");
        ASSERT_TRUE(orquil::test::WriteTestJpeg(file, 120, 90, i));
        paths.push_back(U16(file));
    }
    struct Case {
        const char* what;
        int mode;
        // Compared with the page number given to the progress hook. Those numbers start at 1, so 0
        // never matches.
        int cancelAtPage; ///< 0: never
        int pages;        ///< laid out
        int printed;
    };
    const Case cases[] = {
        {"contact sheet of 2 x 2", 2, 0, 3, 3},
        {"layout of four cells", 4, 0, 3, 3},
        {"layout cancelled on page 2", 4, 2, 3, 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Mode and cancel page together keep the two layout cases apart, as "4-0.pdf" and
        // "4-2.pdf".
        const std::filesystem::path pdf = m_folder.path() / (std::to_string(c.mode) + "-" + std::to_string(c.cancelAtPage) + ".pdf");
        int laidOut = -1, printed = -1;
        bool accepted = false;
        PrintRequest::SetDialogRunner([&](CPrintDlg& dialog) {
            dialog.SetPrinter(PdfPrinterName());
            dialog.SetPdfOutputPath(U16(pdf));
            dialog.SetPrintOnWorker(true);
            // Sheet grid and layout are set in each case; the mode given to PrintPaths decides
            // which of them is used.
            dialog.ContactSheet().thumbColumns = 2;
            dialog.ContactSheet().thumbRows = 2;
            dialog.SetLayoutId(8);
            dialog.FireStartTimer();
            EXPECT_TRUE(PumpUntil([&] { return dialog.ArePagesReady(); }));
            // Read before printing, since a cancelled job must still have had its three pages laid
            // out.
            laidOut = dialog.GetPageCount();
            // The hook is called before its page goes out. Cancelling at page 2 therefore leaves
            // page 1 as the only one printed. Both captured references outlive the job, which is
            // awaited below.
            dialog.SetPrintProgressHook([&dialog, &c](int page) {
                if (page == c.cancelAtPage)
                    dialog.CancelPrint();
            });
            // True means that the job was started. It says nothing about the pages, which is why a
            // cancelled job gets true as well.
            EXPECT_TRUE(dialog.Print());
            // Waits for both: the worker's end and the dialog's result, which may follow it
            // through the event loop.
            EXPECT_TRUE(PumpUntil([&] { return !dialog.IsPrinting() && dialog.result() == QDialog::Accepted; }));
            accepted = dialog.result() == QDialog::Accepted;
            printed = dialog.GetPagesPrinted();
            return dialog.result();
        });
        PrintRequest request = Request();
        ASSERT_TRUE(request.PrintPaths(paths, c.mode));
        EXPECT_EQ(laidOut, c.pages);
        EXPECT_EQ(printed, c.printed);
        EXPECT_TRUE(accepted) << "a cancelled job still ends the dialog";
        const PdfFacts facts = ReadPdf(pdf);
        if (facts.pages >= 0) {
            // A cancelled job still leaves a readable PDF, holding the pages that went out before
            // the cancel.
            EXPECT_EQ(facts.pages, c.printed);
        }
    }
}

// Counts the calls to the caption expander over two layouts. The expander may touch what belongs
// to the dialog's thread, so a call from a worker is an error even if its text is right.
TEST_F(PrintDialogRun, CaptionsAreExpandedOnTheDialogsThreadOncePerTemplate)
{
    std::vector<std::string> captions;
    int calls = 0;
    bool offThread = false;
    // The runner is called on the thread that calls PrintPaths, so the test's own thread is the
    // dialog's.
    const std::thread::id dialogThread = std::this_thread::get_id();
    PrintRequest::SetDialogRunner([&](CPrintDlg& dialog) {
        // Stands in for the real reading of fields: it adds the picture's index, which shows in
        // the result which picture each call was for.
        dialog.SetCaptionExpander([&](int index, const std::u16string& templ) {
            ++calls;
            // Once true it stays true, so a single call from another thread is enough to fail the
            // test.
            offThread = offThread || std::this_thread::get_id() != dialogThread;
            return templ + u" " + orquil::text::Utf8ToUtf16(std::to_string(index));
        });
        dialog.SetPrinter(PdfPrinterName());
        dialog.FullPage().fUseCaption = 1;
        dialog.FullPage().strCaptionText = u"<File:Name>";
        dialog.FireStartTimer();
        EXPECT_TRUE(PumpUntil([&] { return dialog.ArePagesReady(); }));
        // The template is unchanged, so this second layout has to take the captions from the
        // first.
        dialog.SetCopies(2);
        EXPECT_TRUE(PumpUntil([&] { return dialog.ArePagesReady(); }));
        for (const PrintPage& page : dialog.Pages())
            captions.push_back(orquil::text::Utf16ToUtf8(page.items.at(0).caption));
        // Nothing is printed, so no output path was needed.
        return 0;
    });
    PrintRequest request = Request();
    ASSERT_TRUE(request.PrintPaths({U16(m_jpegA), U16(m_jpegB)}, 1));
    // Two pictures with two copies make four pages. The copies of one picture follow each other:
    // index 0 twice, then index 1 twice.
    EXPECT_EQ(captions, (std::vector<std::string>{"<File:Name> 0", "<File:Name> 0", "<File:Name> 1", "<File:Name> 1"}));
    // One call for each of the two pictures. Expanding once per page would give 4 or more.
    EXPECT_EQ(calls, 2) << "a new layout with the same template reads nothing again";
    EXPECT_FALSE(offThread);
}

// Follows a date from the file's EXIF data through the data manager into a caption, written with
// the date and time pictures set in the request.
TEST_F(PrintDialogRun, CaptionsWriteDatesInTheFramesOutputFormats)
{
    if (!orquil::test::HaveProgram("/usr/bin/exiftool"))
        GTEST_SKIP() << "exiftool is not installed";
    // Has to run before PrintPaths, so that the file already holds the date when its fields are
    // read.
    orquil::test::RunProgram(
        {"/usr/bin/exiftool", "-q", "-overwrite_original", "-DateTimeOriginal=2024:05:17 14:32:00", m_jpegA.string()});
    std::vector<std::u16string> captions;
    PrintRequest::SetDialogRunner([&](CPrintDlg& dialog) {
        dialog.SetPrinter(PdfPrinterName());
        dialog.FullPage().fUseCaption = 1;
        dialog.FullPage().strCaptionText = u"<EXIF:Date Taken>";
        dialog.FireStartTimer();
        EXPECT_TRUE(PumpUntil([&] { return dialog.ArePagesReady(); }));
        for (const PrintPage& page : dialog.Pages())
            captions.push_back(page.items.at(0).caption);
        return 0;
    });
    PrintRequest request = Request();
    request.captionCustomFormats = true;
    // The odd separators # and @ are there so that the expected text cannot come from an ordinary
    // default format.
    request.captionDatePicture = u"yyyy#MM#dd";
    request.captionTimePicture = u"HH@mm";
    // Lives in the test body and so outlasts PrintPaths, which is given its address.
    CDataManager data(U16(m_folder.path() / "Catalog"), u"ORQVTAG", 0);
    data.SetCatalogCreator([](const std::u16string&) { return 513; });
    data.InitRootsAndOnline();
    ASSERT_TRUE(request.PrintPaths({U16(m_jpegA)}, 1, &data));
    ASSERT_EQ(captions.size(), 1u);
    // 2024:05:17 14:32:00 becomes 2024#05#17 through the first picture and 14@32 through the
    // second, joined by a blank. The seconds drop out, as the time picture has none.
    EXPECT_EQ(captions[0], u"2024#05#17 14@32");
}

/// The text of a PDF through pdftotext; nullopt without the tool.
static std::optional<std::string> PdfText(const std::filesystem::path& file)
{
    // nullopt is kept apart from an empty text: the first skips the test, the second is a PDF
    // without text and fails the searches.
    if (!std::filesystem::exists("/usr/bin/pdftotext"))
        return std::nullopt;
    // The final "-" makes pdftotext write to standard output, which RunProgram returns.
    return orquil::test::RunProgram({"/usr/bin/pdftotext", "-layout", file.string(), "-"});
}

/// The next dialog prints 2 x 2 contact sheets with the caption into the PDF file; printed says
/// whether it printed (it must outlive the run).
static void PrintContactSheetsInto(const std::filesystem::path& pdf, const std::u16string& caption, bool& printed)
{
    // The path and the caption are captured by value because the lambda runs later, from
    // PrintPaths, when this function's parameters are gone.
    PrintRequest::SetDialogRunner([pdf, caption, &printed](CPrintDlg& dialog) {
        dialog.SetPrinter(PdfPrinterName());
        dialog.SetPdfOutputPath(U16(pdf));
        dialog.ContactSheet().thumbColumns = 2;
        dialog.ContactSheet().thumbRows = 2;
        dialog.ContactSheet().fUseCaption = 1;
        dialog.ContactSheet().strCaptionText = caption;
        dialog.FireStartTimer();
        EXPECT_TRUE(PumpUntil([&] { return dialog.ArePagesReady(); }));
        printed = dialog.Print();
        // Print may return while the job is still running. The runner must not return before the
        // PDF is complete, as the callers read it straight afterwards.
        EXPECT_TRUE(PumpUntil([&] { return !dialog.IsPrinting(); }));
        return dialog.result();
    });
}

// Files named on the command line (the /p road) print a contact sheet whose captions are each
// file's own, as text in the PDF, never the template itself.
TEST_F(PrintDialogRun, ContactSheetCaptionsOfNamedFilesAreTheirFieldsAsTextInThePdf)
{
    // The names must be found as characters, so a caption drawn into the page as a picture would
    // fail here.
    const std::filesystem::path pdf = m_folder.path() / "sheet.pdf";
    bool printed = false;
    PrintContactSheetsInto(pdf, u"<File:Name>", printed);
    PrintRequest request = Request();
    ASSERT_TRUE(request.PrintPaths({U16(m_jpegA), U16(m_jpegB)}, 2));
    ASSERT_TRUE(printed);
    const std::optional<std::string> text = PdfText(pdf);
    if (!text)
        GTEST_SKIP() << "pdftotext is not installed";
    EXPECT_NE(text->find("a.jpg"), std::string::npos) << *text;
    EXPECT_NE(text->find("b.jpg"), std::string::npos) << *text;
    // Guards against a road on which nobody expands the template and its text is printed as it
    // stands.
    EXPECT_EQ(text->find("<File:Name>"), std::string::npos) << *text;
}

// With the program's data manager the /p road's files are its entries: a caption shows every field
// of theirs (here an IPTC one) as the file-entry operations' road shows it, not the file name alone.
TEST_F(PrintDialogRun, ContactSheetCaptionsOfNamedFilesShowEveryFieldThroughTheDataManager)
{
    if (!orquil::test::HaveProgram("/usr/bin/exiftool"))
        GTEST_SKIP() << "exiftool is not installed";
    // Gives each file a city of its own, so a caption that mixed up the two entries would show.
    // The fields are written before the data manager is set up.
    for (const auto& [file, city] : {std::pair{m_jpegA, "Bergen"}, std::pair{m_jpegB, "Tromso"}})
        orquil::test::RunProgram({"/usr/bin/exiftool", "-q", "-overwrite_original", std::string("-IPTC:City=") + city,
                                  file.string()});
    CDataManager data(U16(m_folder.path() / "Catalog"), u"ORQVTAG", 0);
    data.SetCatalogCreator([](const std::u16string&) { return 513; });
    data.InitRootsAndOnline();
    const std::filesystem::path pdf = m_folder.path() / "fields.pdf";
    bool printed = false;
    PrintContactSheetsInto(pdf, u"<File:Name> in <IPTC:City>", printed);
    PrintRequest request = Request();
    // The text file stands between the pictures on purpose: leaving it out must not shift the
    // captions, so b.jpg still has to get its own city.
    ASSERT_TRUE(request.PrintPaths({U16(m_jpegA), U16(m_text), U16(m_jpegB)}, 2, &data));
    ASSERT_TRUE(printed);
    const std::optional<std::string> text = PdfText(pdf);
    if (!text)
        GTEST_SKIP() << "pdftotext is not installed";
    EXPECT_NE(text->find("a.jpg in Bergen"), std::string::npos) << *text;
    EXPECT_NE(text->find("b.jpg in Tromso"), std::string::npos) << *text;
    EXPECT_EQ(text->find("notes.txt"), std::string::npos) << *text;
    EXPECT_EQ(text->find("<IPTC:City>"), std::string::npos) << *text;
}

// With visible at 0 nobody can press Print, so the dialog has to print and end by itself once the
// layout is done. The lambda never calls Print.
TEST_F(PrintDialogRun, SilentRunsPrintAsSoonAsThePagesAreReady)
{
    orquil::window::CScriptedPromptService prompts;
    orquil::window::CScopedPromptService scope(&prompts);
    struct Case {
        const char* what;
        bool withFile;
        bool printed;
    };
    // The second case sets no output path, so the job cannot start. The dialog must end all the
    // same, without asking.
    for (const Case& c : {Case{"to a PDF file", true, true}, Case{"a queue that cannot start", false, false}}) {
        const std::filesystem::path pdf = m_folder.path() / (std::string(c.withFile ? "silent" : "none") + ".pdf");
        bool accepted = false, ended = false;
        PrintRequest::SetDialogRunner([&](CPrintDlg& dialog) {
            // A rejected dialog and one that has not ended both have the result 0. The finished
            // signal tells them apart.
            QObject::connect(&dialog, &QDialog::finished, [&ended] { ended = true; });
            dialog.SetPrinter(PdfPrinterName());
            if (c.withFile)
                dialog.SetPdfOutputPath(U16(pdf));
            dialog.FireStartTimer();
            EXPECT_TRUE(PumpUntil([&] { return dialog.ArePagesReady(); }));
            accepted = dialog.result() == QDialog::Accepted;
            return dialog.result();
        });
        PrintRequest request = Request();
        // This is what makes the run silent; the rest of the request is as in the other tests.
        request.visible = 0;
        ASSERT_TRUE(request.PrintPaths({U16(m_jpegA)}, 1));
        EXPECT_EQ(accepted, c.printed) << c.what;
        EXPECT_TRUE(ended) << c.what << ": a hidden dialog that is not ended can never be closed";
        // Checks both ways: a file for the run that printed and none for the one that could not
        // start.
        EXPECT_EQ(std::filesystem::exists(pdf), c.printed) << c.what;
    }
    EXPECT_TRUE(prompts.Questions().empty()) << "a silent run asks nothing";
}

// A second thread holds the picture's lock while the dialog's thread paints. If painting waited
// for the lock, only the time limit could end the wait, and that is recorded.
TEST_F(PrintDialogRun, PaintingNeverWaitsForALockedPicture)
{
    // Starts as the failing value, so a runner that was never called cannot pass.
    bool releasedByLimit = true;
    PrintRequest::SetDialogRunner([&](CPrintDlg& dialog) {
        dialog.SetPrinter(PdfPrinterName());
        dialog.FireStartTimer();
        // Waits for the preview worker too, so that no other thread is using the picture when the
        // holder locks it.
        EXPECT_TRUE(PumpUntil([&] { return dialog.ArePagesReady() && !dialog.IsPreviewRunning(); }));
        std::mutex gate;
        std::condition_variable changed;
        bool held = false, painted = false;
        std::thread holder([&] {
            dialog.GetImage(0)->Lock();
            {
                // Set under the mutex, so the other side cannot miss the change between its check
                // and its wait.
                std::lock_guard guard(gate);
                held = true;
            }
            changed.notify_all();
            std::unique_lock lock(gate);
            // The limit only ends a hung test: painting that waited for the lock would keep it.
            releasedByLimit = !changed.wait_for(lock, orquil::test::kHungTestLimit, [&] { return painted; });
            dialog.GetImage(0)->Unlock();
        });
        {
            std::unique_lock lock(gate);
            // Painting before the picture is really locked would prove nothing, so the test goes
            // no further until the holder has it.
            changed.wait(lock, [&] { return held; });
        }
        // Needs no finished picture: the call only has to return an image while the lock is held
        // elsewhere.
        const QImage shot = dialog.RenderPreview(QSize(200, 260));
        {
            std::lock_guard guard(gate);
            painted = true;
        }
        changed.notify_all();
        // The holder uses the mutex, the condition and the dialog, so it must end before this
        // lambda returns and they go away.
        holder.join();
        EXPECT_FALSE(shot.isNull());
        return 0;
    });
    PrintRequest request = Request();
    ASSERT_TRUE(request.PrintPaths({U16(m_jpegA)}, 1));
    EXPECT_FALSE(releasedByLimit);
}

// Holds the job inside its first progress call, clicks Cancel on the dialog's thread and then lets
// the job go on. The mutex and the two flags fix that order, so the result does not hang on
// timing.
TEST_F(PrintDialogRun, TheProgressWindowsCancelStopsTheJob)
{
    const std::filesystem::path pdf = m_folder.path() / "cancelled.pdf";
    // Given to the request as the parent frame. It is declared before the request and the dialog,
    // so it outlives both.
    QWidget frame;
    bool accepted = false;
    int printed = -1;
    PrintRequest::SetDialogRunner([&](CPrintDlg& dialog) {
        dialog.SetPrinter(PdfPrinterName());
        dialog.SetPdfOutputPath(U16(pdf));
        dialog.FireStartTimer();
        EXPECT_TRUE(PumpUntil([&] { return dialog.ArePagesReady(); }));
        std::mutex gate;
        std::condition_variable changed;
        bool reached = false, cancelled = false;
        // The job waits on its first page until the window's Cancel has been pressed.
        dialog.SetPrintProgressHook([&](int) {
            std::unique_lock lock(gate);
            reached = true;
            changed.notify_all();
            // wait_for gives up the mutex while it waits, so the test thread can take it to look
            // at reached and to set cancelled.
            changed.wait_for(lock, orquil::test::kHungTestLimit, [&] { return cancelled; });
        });
        // Must return while the job still stands in the hook; otherwise the click below would come
        // too late.
        EXPECT_TRUE(dialog.Print());
        {
            std::unique_lock lock(gate);
            changed.wait_for(lock, orquil::test::kHungTestLimit, [&] { return reached; });
        }
        EXPECT_NE(dialog.ProgressWindow(), nullptr);
        // Takes the first push button in the progress window as its Cancel. The null checks let
        // the test go on to release the job instead of crashing with a thread still waiting.
        QPushButton* cancel = dialog.ProgressWindow() ? dialog.ProgressWindow()->findChild<QPushButton*>() : nullptr;
        EXPECT_NE(cancel, nullptr);
        if (cancel)
            cancel->click();
        {
            // Set only after the click, so the job cannot leave the hook before it has been
            // cancelled.
            std::lock_guard lock(gate);
            cancelled = true;
        }
        changed.notify_all();
        EXPECT_TRUE(PumpUntil([&] { return !dialog.IsPrinting() && dialog.result() == QDialog::Accepted; }));
        accepted = dialog.result() == QDialog::Accepted;
        printed = dialog.GetPagesPrinted();
        // The progress window must be gone once the dialog has its result, or it would be left on
        // the screen.
        EXPECT_EQ(dialog.ProgressWindow(), nullptr);
        return dialog.result();
    });
    PrintRequest request = Request();
    request.parentFrame = &frame;
    ASSERT_TRUE(request.PrintPaths({U16(m_jpegA), U16(m_jpegB), U16(m_tiff)}, 1));
    EXPECT_TRUE(accepted);
    // The cancel came while page 1 was being announced, before it went out, so not even that page
    // counts.
    EXPECT_EQ(printed, 0);
}

// A picture that no longer decodes when its page goes out is reported: OK prints the others,
// Cancel ends the job there.
TEST_F(PrintDialogRun, APictureThatCannotBeDecodedIsReportedAndCancelEndsTheJob)
{
    struct Case {
        const char* what;
        int answer;
        bool onWorker;
        int printed;
    };
    // Three pictures, the middle one damaged. OK prints 3 pages, the damaged picture's page among
    // them. Cancel gives 2: the first picture's page and the damaged one's, and the third never
    // starts. One case runs with the worker and one without.
    const Case cases[] = {
        {"OK goes on with the next pictures", IDOK, false, 3},
        {"Cancel stops after the damaged picture's page", IDCANCEL, true, 2},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const std::filesystem::path damaged = m_folder.path() / "damaged.jpg";
        // Written anew for each case, because the case before left the file damaged.
        ASSERT_TRUE(orquil::test::WriteTestJpeg(damaged, 200, 150, 7));
        orquil::window::CScriptedPromptService prompts;
        orquil::window::CScopedPromptService scope(&prompts);
        // Queued before the run: the question comes in the middle of the job, when the test has no
        // chance to answer it.
        prompts.QueueAnswer(c.answer);
        const std::filesystem::path pdf = m_folder.path() / (std::to_string(c.answer) + "-damaged.pdf");
        int printed = -1;
        PrintRequest::SetDialogRunner([&](CPrintDlg& dialog) {
            dialog.SetPrinter(PdfPrinterName());
            dialog.SetPdfOutputPath(U16(pdf));
            dialog.SetPrintOnWorker(c.onWorker);
            dialog.FireStartTimer();
            EXPECT_TRUE(PumpUntil([&] { return dialog.ArePagesReady(); }));
            // The file is damaged after it was read for the preview.
            std::ofstream(damaged, std::ios::binary | std::ios::trunc) << "\xFF\xD8\xFF\xE0 broken";
            EXPECT_TRUE(dialog.Print());
            EXPECT_TRUE(PumpUntil([&] { return !dialog.IsPrinting() && dialog.result() == QDialog::Accepted; }));
            printed = dialog.GetPagesPrinted();
            return dialog.result();
        });
        PrintRequest request = Request();
        ASSERT_TRUE(request.PrintPaths({U16(m_jpegA), U16(damaged), U16(m_jpegB)}, 1));
        EXPECT_EQ(printed, c.printed);
        const auto questions = prompts.Questions();
        // One question for the one damaged picture, also when OK lets the job go on.
        ASSERT_EQ(questions.size(), 1u);
        EXPECT_NE(questions[0].text.find(u"damaged.jpg"), std::u16string::npos);
        // The masks separate the buttons from the icon, so further flags in the type do not
        // matter.
        EXPECT_EQ(questions[0].type & MB_TYPEMASK, MB_OKCANCEL);
        EXPECT_EQ(questions[0].type & MB_ICONMASK, MB_ICONWARNING);
    }
}

// The sheet printed on paper is where the next contact sheet starts.
TEST_F(PrintDialogRun, AContactSheetPrintedOnPaperKeepsItsSettingsAsTheDefault)
{
    const std::filesystem::path pdf = m_folder.path() / "sheet-default.pdf";
    PrintRequest::SetDialogRunner([&](CPrintDlg& dialog) {
        dialog.SetPrinter(PdfPrinterName());
        dialog.SetPdfOutputPath(U16(pdf));
        // Neither number is a default that could pass by chance: the reset test below finds 5
        // columns after a reset, not 3.
        dialog.ContactSheet().thumbColumns = 3;
        dialog.ContactSheet().thumbRows = 5;
        dialog.FireStartTimer();
        EXPECT_TRUE(PumpUntil([&] { return dialog.ArePagesReady(); }));
        EXPECT_TRUE(dialog.Print());
        EXPECT_TRUE(PumpUntil([&] { return !dialog.IsPrinting(); }));
        return dialog.result();
    });
    PrintRequest request = Request();
    ASSERT_TRUE(request.PrintPaths({U16(m_jpegA), U16(m_jpegB)}, 2));
    ContactSheetSettings stored;
    // Loads from the registry into a fresh object, as the next contact sheet would, and not from
    // the dialog.
    LoadContactSheetPreset(kKey, 2, stored);
    EXPECT_EQ(stored.thumbColumns, 3);
    EXPECT_EQ(stored.thumbRows, 5);
}

// Reset puts the shown format's settings back and stores them; the printer and the user's own sizes stay.
TEST_F(PrintDialogRun, ResetPutsTheFormatsSettingsBackAndStoresThem)
{
    // Runs once for each format, as the reset has to touch the shown one and leave the other
    // alone.
    for (const int mode : {1, 2}) {
        SCOPED_TRACE(mode);
        // The first round's reset has stored settings. They are cleared so that the second round
        // starts from the defaults too.
        RegDeleteKeyTree(HKEY_CURRENT_USER, u"Software\\PrintDialogTest");
        PrintRequest::SetDialogRunner([&](CPrintDlg& dialog) {
            dialog.SetPrinter(PdfPrinterName());
            dialog.FireStartTimer();
            EXPECT_TRUE(PumpUntil([&] { return dialog.ArePagesReady(); }));
            // Both formats are changed here whichever is shown. That is how the test can see that
            // the reset stops at the shown one.
            dialog.FullPage().marginLeft = 2.5f;
            dialog.FullPage().customFormats = u"4.00x6.00";
            dialog.ContactSheet().thumbColumns = 3;
            dialog.ContactSheet().marginTop = 0.2f;
            dialog.SetCopies(3);
            // Found by its object name, not its text, so the test does not depend on the language.
            auto* reset = dialog.findChild<QPushButton*>(QStringLiteral("ResetButton"));
            EXPECT_NE(reset, nullptr);
            if (reset)
                reset->click();
            // The reset changes the layout, so the pages are made again and have to be awaited
            // before the dialog is looked at.
            EXPECT_TRUE(PumpUntil([&] { return dialog.ArePagesReady(); }));
            EXPECT_EQ(dialog.GetCopies(), 1);
            // In full-page mode the margin goes from 2.5 back to 1.0 while the user's own size
            // list stays. In sheet mode the columns go from 3 back to 5 while the full page's 2.5
            // stays.
            if (mode == 1) {
                EXPECT_EQ(dialog.FullPage().marginLeft, 1.0f);
                EXPECT_EQ(dialog.FullPage().nSize, 6);
                EXPECT_EQ(dialog.FullPage().customFormats, u"4.00x6.00");
                EXPECT_EQ(dialog.ContactSheet().thumbColumns, 3); // the other format is left alone
            } else {
                EXPECT_EQ(dialog.ContactSheet().thumbColumns, 5);
                EXPECT_EQ(dialog.ContactSheet().marginTop, 1.0f);
                EXPECT_EQ(dialog.FullPage().marginLeft, 2.5f);
            }
            return 0;
        });
        PrintRequest request = Request();
        ASSERT_TRUE(request.PrintPaths({U16(m_jpegA)}, mode));
        // The dialog never printed, so a value found in the registry here was stored by the reset
        // itself.
        if (mode == 1) {
            FullPageSettings stored;
            LoadFullPageSettings(kKey, stored);
            EXPECT_EQ(stored.marginLeft, 1.0f);
        } else {
            ContactSheetSettings stored;
            LoadContactSheetPreset(kKey, 2, stored);
            EXPECT_EQ(stored.thumbColumns, 5);
        }
    }
}

// Help opens the page of what the dialog was opened for: the sheet file's, the full page's when
// opened for full pages only, else the print dialog's.
TEST_F(PrintDialogRun, HelpOpensThePageOfWhatTheDialogWasOpenedFor)
{
    struct Case {
        int mode;
        int context;
    };
    // The checks stand inside the runner and would pass unseen if it were never called, so the
    // calls are counted.
    int runs = 0;
    // Mode 1 and mode 3 have help pages of their own; 2 and 4 share the general one.
    for (const Case c : {Case{1, 2700}, Case{2, 2000}, Case{4, 2000}, Case{3, 17000}}) {
        SCOPED_TRACE(c.mode);
        PrintRequest::SetDialogRunner([&](CPrintDlg& dialog) {
            ++runs;
            EXPECT_NE(dialog.findChild<QPushButton*>(QStringLiteral("HelpButton")), nullptr);
            EXPECT_EQ(dialog.HelpContext(), c.context);
            return 0;
        });
        PrintRequest request = Request();
        request.PrintPaths({U16(m_jpegA)}, c.mode);
    }
    EXPECT_EQ(runs, 4);
}

// Closing keeps the dialog's place and size; a place on a monitor that is gone opens at the origin.
TEST_F(PrintDialogRun, TheDialogKeepsItsPlaceWhenClosed)
{
    QRect placed;
    PrintRequest::SetDialogRunner([&](CPrintDlg& dialog) {
        // The dialog is shown so that it has a real window geometry to save.
        dialog.show();
        dialog.setGeometry(QRect(QPoint(20, 10), dialog.size()));
        // Read back after setting, as minimum sizes or the window system may have changed what was
        // asked for.
        placed = dialog.geometry();
        dialog.reject();
        return dialog.result();
    });
    ASSERT_TRUE(Request().PrintPaths({U16(m_jpegA)}, 1));
    // The key is built from the settings key and the mode, so the place is kept for each kind of
    // dialog.
    const StoredDialogPosition stored = LoadDialogPosition(DialogPositionKey(kKey, 1));
    ASSERT_TRUE(stored.rect.has_value());
    EXPECT_EQ(stored.rect->left, placed.left());
    EXPECT_EQ(stored.rect->top, placed.top());
    // The stored rectangle's right lies one past the window, so right - left is the width.
    // QRect::right() would be one less, which is why the widths are compared and not the right
    // edges.
    EXPECT_EQ(stored.rect->right - stored.rect->left, placed.width());
    EXPECT_EQ(stored.rect->bottom - stored.rect->top, placed.height());
    EXPECT_FALSE(stored.maximized);
    // The contact-sheet file dialog keeps a place of its own.
    EXPECT_FALSE(LoadDialogPosition(DialogPositionKey(kKey, 3)).rect.has_value());

    // Overwrites the saved place with one that starts at x = 5000, far right of the test screen,
    // to act as a monitor that has been taken away.
    SaveDialogPosition(DialogPositionKey(kKey, 1), RECT{5000, 40, 6200, 900}, false);
    QRect reopened, available;
    PrintRequest::SetDialogRunner([&](CPrintDlg& dialog) {
        // The place is already set when the runner is called, so the dialog need not be shown
        // here.
        reopened = dialog.geometry();
        available = QGuiApplication::primaryScreen()->availableGeometry();
        return 0;
    });
    ASSERT_TRUE(Request().PrintPaths({U16(m_jpegA)}, 1));
    // Only the position falls back to the origin; the height still has to fit the screen.
    EXPECT_EQ(reopened.topLeft(), QPoint(0, 0));
    EXPECT_LE(reopened.height(), available.height());
}

TEST_F(PrintDialogRun, AJobStartedFromTheShownDialogEndsItAndTakesItsProgressWindowAlong)
{
    // The dialog as the program shows it (no runner): Print hides it while the job runs, and the
    // job's end must still reach it.
    const std::filesystem::path pdf = m_folder.path() / "shown.pdf";
    QWidget frame;
    // An empty runner means the real modal loop: PrintPaths does not return until the dialog ends,
    // so the timer below has to work it from inside.
    PrintRequest::SetDialogRunner({});
    int phase = 0;
    QTimer poll;
    poll.setInterval(10);
    // Steps through three phases, one per tick: set up the printer, wait for the pages, print. The
    // dialog starts its layout by itself here, as it is really shown.
    QObject::connect(&poll, &QTimer::timeout, [&] {
        // Null while no window is modal or when the modal one is of another class, such as a
        // message; the tick is then skipped.
        auto* dialog = dynamic_cast<CPrintDlg*>(QApplication::activeModalWidget());
        if (!dialog)
            return;
        if (phase == 0) {
            dialog->SetPrinter(PdfPrinterName());
            dialog->SetPdfOutputPath(U16(pdf));
            phase = 1;
        } else if (phase == 1 && dialog->ArePagesReady()) {
            // Set before Print: if Print runs events of its own, the timer ticks again inside it
            // and must not start a second job.
            phase = 2;
            EXPECT_TRUE(dialog->Print());
        }
    });
    poll.start();
    PrintRequest request = Request();
    request.parentFrame = &frame;
    // Returning at all is part of the test, because a job whose end did not reach the hidden
    // dialog would keep the modal loop running.
    ASSERT_TRUE(request.PrintPaths({U16(m_jpegA), U16(m_jpegB)}, 1));
    poll.stop();
    EXPECT_EQ(phase, 2) << "the dialog never offered its pages";
    // The windows may still exist as children of the frame; what counts is that none can be seen.
    for (QProgressDialog* progress : frame.findChildren<QProgressDialog*>())
        EXPECT_FALSE(progress->isVisible()) << "the job's progress window stayed after its end";
    EXPECT_EQ(ReadPdf(pdf).pages, 2);
}

// Draws one 2400 x 1800 picture into a place of 1000 x 750 pixels and checks the size of the image
// handed to the page, with and without a decode resolution and a filter.
TEST_F(PrintDialogRun, ADecodeResolutionDecodesSmallerAndTheFilterResamplesToTheDrawnSize)
{
    const auto big = m_folder.path() / "big.jpg";
    ASSERT_TRUE(orquil::test::WriteTestJpeg(big, 2400, 1800, 3));
    const std::u16string path = U16(big);
    CPrintImage image(path, new Image(path.c_str(), 0), true);
    struct Case {
        const char* what;
        // In order: the dpi to decode for, with 0 for the device's own; the device's two
        // resolutions; the filter, with -1 for none.
        DecodeResolution resolution;
        // At 75 dpi the same place needs only 1000 * 75 / 600 = 125 pixels, so the image may come
        // out narrower than drawn.
        bool smallerThanDrawn;
        // With a filter the smaller image is brought back to the drawn size. With neither dpi nor
        // filter it comes out neither smaller nor exactly that size.
        bool drawnSize;
        int rotated = 0;
        double crop = 0;
        // All zeros mean the whole picture, as the cases without a part leave it.
        RECT source{0, 0, 0, 0};
    };
    const Case cases[] = {
        {"the device's resolution", {0, 600, 600, -1}, false, false},
        {"75 dpi on a 600 dpi device", {75, 600, 600, -1}, true, false},
        {"75 dpi with a filter", {75, 600, 600, 2}, false, true},
        {"a filter alone does nothing", {0, 600, 600, 2}, false, false},
        // The filter serves turned, cropped and partly shown pictures too.
        {"a turned picture with a filter", {75, 600, 600, 2}, false, true, 1},
        {"a cropped picture with a filter", {75, 600, 600, 2}, false, true, 0, 0.1},
        {"a part of the picture with a filter", {75, 600, 600, 2}, false, true, 0, 0, RECT{0, 0, 1200, 900}},
    };
    for (const Case& c : cases) {
        PrintItem item;
        item.image = &image;
        item.rotated = c.rotated;
        item.cropX = item.cropY = c.crop;
        // A quarter turn swaps the sides of the place, so the turned case is drawn as 750 x 1000.
        const QSize drawn = c.rotated ? QSize(750, 1000) : QSize(1000, 750);
        item.width = drawn.width();
        item.height = drawn.height();
        const QImage picture = DecodeItem(item, drawn, c.source, 1.0, false, c.resolution);
        ASSERT_FALSE(picture.isNull()) << c.what;
        EXPECT_EQ(picture.width() < drawn.width(), c.smallerThanDrawn) << c.what << ": " << picture.width();
        // A crop's cut truncates: within two pixels there.
        const int slack = c.crop > 0 ? 2 : 0;
        // Both sides have to match for the size to count as the drawn one. In the cases where it
        // must differ, one side off is enough.
        EXPECT_EQ(std::abs(picture.width() - drawn.width()) <= slack &&
                      std::abs(picture.height() - drawn.height()) <= slack,
                  c.drawnSize)
            << c.what << ": " << picture.width() << " x " << picture.height();
        // The same image object serves all the cases. A page left decoded at 75 dpi could be
        // picked up by the next case, which asks for another resolution.
        EXPECT_FALSE(image.IsPageDecoded(0)) << "decoded pages go after each picture";
    }
}

// The layout format decodes for the device and enlarges only a picture smaller than its place,
// and only to a listed resolution finer than the device's.
TEST_F(PrintDialogRun, LayoutPicturesAreOnlyEnlargedToAListedFinerResolution)
{
    const auto small = m_folder.path() / "small.jpg";
    ASSERT_TRUE(orquil::test::WriteTestJpeg(small, 200, 150, 4));
    const auto big = m_folder.path() / "large.jpg";
    ASSERT_TRUE(orquil::test::WriteTestJpeg(big, 2400, 1800, 5));
    struct Case {
        const char* what;
        std::filesystem::path file;
        int netDPI;
        // On the 300 dpi device the place is 1000 pixels wide. 600 dpi is finer and gives 1000 *
        // 600 / 300 = 2000; the other small-picture cases keep the file's own 200.
        int width; ///< of the picture handed to the page
    };
    const QSize drawn(1000, 750); // on a 300 dpi device
    const Case cases[] = {
        {"600 dpi enlarges a small picture", small, 600, 2000},
        {"150 dpi is coarser than the device", small, 150, 200},
        {"250 dpi is not a listed resolution", small, 250, 200},
        {"the device's resolution", small, 0, 200},
        // Not decoded for 75 dpi first, as the full-page format is: it fits its place.
        {"a large picture is decoded for the device", big, 75, 1000},
    };
    for (const Case& c : cases) {
        const std::u16string path = U16(c.file);
        CPrintImage image(path, new Image(path.c_str(), 0), true);
        PrintItem item;
        item.image = &image;
        item.width = drawn.width();
        item.height = drawn.height();
        // The last value is set here and left out in the full-page cases above; with it 75 dpi no
        // longer makes a large picture smaller.
        const DecodeResolution layout{c.netDPI, 300, 300, 2, true};
        const QImage picture = DecodeItem(item, drawn, RECT{0, 0, 0, 0}, 1.0, false, layout);
        ASSERT_FALSE(picture.isNull()) << c.what;
        EXPECT_NEAR(picture.width(), c.width, 1) << c.what;
    }
}

TEST(PrintProgress, TextsNameTheFileAndItsPage)
{
    // The folder is cut off, and the page index counted from 0 is shown counted from 1: index 0
    // gives [1], and index 2 gives [3].
    EXPECT_EQ(ItemProgressText(u"Reading", u"/pictures/2026/harbour.jpg", 0), u"Reading harbour.jpg [1]");
    EXPECT_EQ(ItemProgressText(u"Printing", u"scan.tif", 2), u"Printing scan.tif [3]");
}

// While a job runs, its progress window names the picture it is at.
TEST_F(PrintDialogRun, TheProgressWindowNamesThePictureBeingPrinted)
{
    // Serves as the parent for the progress window and has to outlive the run.
    QWidget frame;
    QString shown;
    PrintRequest::SetDialogRunner([&](CPrintDlg& dialog) {
        dialog.SetPrinter(PdfPrinterName());
        dialog.SetPdfOutputPath(U16(m_folder.path() / "progress.pdf"));
        dialog.FireStartTimer();
        EXPECT_TRUE(PumpUntil([&] { return dialog.ArePagesReady(); }));
        std::mutex gate;
        std::condition_variable changed;
        bool reached = false, looked = false;
        // The job waits before its second page until the window has been read.
        dialog.SetPrintProgressHook([&](int page) {
            // At the call for page 2 the first page is done and the second has not begun, so the
            // window should still name the first picture, a.jpg.
            if (page != 2)
                return;
            std::unique_lock lock(gate);
            reached = true;
            changed.notify_all();
            changed.wait_for(lock, orquil::test::kHungTestLimit, [&] { return looked; });
        });
        EXPECT_TRUE(dialog.Print());
        // The hook being reached and the label being set can come in either order, so the wait
        // covers both. The lock is taken for each look only; the job's wait has released it.
        EXPECT_TRUE(PumpUntil([&] {
            std::lock_guard lock(gate);
            return reached && dialog.ProgressWindow() &&
                   dialog.ProgressWindow()->labelText().endsWith(QStringLiteral("a.jpg [1]"));
        }));
        // Copied before the job is let go, since the label moves on to b.jpg afterwards and the
        // window closes at the end.
        if (dialog.ProgressWindow())
            shown = dialog.ProgressWindow()->labelText();
        {
            std::lock_guard lock(gate);
            looked = true;
        }
        changed.notify_all();
        EXPECT_TRUE(PumpUntil([&] { return !dialog.IsPrinting(); }));
        return dialog.result();
    });
    PrintRequest request = Request();
    request.parentFrame = &frame;
    ASSERT_TRUE(request.PrintPaths({U16(m_jpegA), U16(m_jpegB)}, 1));
    EXPECT_TRUE(shown.endsWith(QStringLiteral("a.jpg [1]"))) << shown.toStdString();
}

TEST_F(PrintDialogRun, BackgroundPicturesTileTheSheetAndMissingOnesLeaveTheColour)
{
    const auto backdrop = m_folder.path() / "backdrop.png";
    // Much smaller than the page, in one plain colour, so tiling shows as that colour wherever the
    // background is seen.
    QImage tile(8, 8, QImage::Format_RGB32);
    tile.fill(qRgb(200, 30, 30));
    ASSERT_TRUE(tile.save(QString::fromStdString(backdrop.string())));
    struct Case {
        const char* what;
        std::filesystem::path picture;
        QRgb corner;
    };
    const Case cases[] = {{"a picture", backdrop, qRgb(200, 30, 30)},
                          {"a picture that is gone", m_folder.path() / "gone.png", qRgb(0x10, 0x20, 0x30)}};
    for (const Case& c : cases) {
        QImage shot;
        PrintRequest::SetDialogRunner([&](CPrintDlg& dialog) {
            ContactSheetSettings& s = dialog.ContactSheet();
            s.fUseBkgndSolidColor = 0;
            s.strBkgndImageFN = U16(c.picture);
            // The colour to fall back on when the picture cannot be loaded. It is set in both
            // cases, so the first also shows that a picture that is there wins over it.
            s.clrBKGND = RGB(0x10, 0x20, 0x30);
            dialog.SetPrinter(PdfPrinterName());
            dialog.FireStartTimer();
            EXPECT_TRUE(PumpUntil([&] { return dialog.ArePagesReady() && !dialog.IsPreviewRunning(); }));
            shot = dialog.RenderPreview(QSize(255, 330));
            return 0;
        });
        PrintRequest request = Request();
        ASSERT_TRUE(request.PrintPaths({U16(m_jpegA)}, 2));
        ASSERT_FALSE(shot.isNull());
        // Pixel (3, 3) is in the sheet's corner, away from the thumbnails, so the background has
        // to reach beyond the margins.
        EXPECT_EQ(shot.pixel(3, 3), c.corner) << c.what;
    }
}

TEST_F(PrintDialogRun, ModesChooseTheFormatAndTheGuide)
{
    // Differs from 1, the format shown when the stored one does not fit, so the mode 0 case proves
    // that the stored value was read.
    const int stored = 2;
    {
        // Written before the first dialog opens; the block ends the settings object before a
        // dialog reads the same key.
        CRegistrySettings settings;
        settings.Open(HKEY_CURRENT_USER, kKey.c_str());
        settings.WriteInt(u"CurPrintFormat", stored);
    }
    struct Case {
        int mode;
        int format;
        bool guide;
    };
    // Mode 0 takes the stored format 2, while the others bring their own whatever is stored. The
    // guide is offered in modes 1, 2 and 4, and held back in 0 and 3 although the request names a
    // file.
    const Case cases[] = {{0, 2, false}, {1, 1, true}, {2, 2, true}, {3, 3, false}, {4, 4, true}};
    for (const Case& c : cases) {
        // 0 is no case's format, so a runner that was never called would fail the check.
        int format = 0;
        std::u16string guide;
        PrintRequest::SetDialogRunner([&](CPrintDlg& dialog) {
            format = dialog.GetFormat();
            guide = dialog.GetGuideFileName();
            return 0;
        });
        PrintRequest request = Request();
        request.guideFileName = u"Guide.pdf";
        ASSERT_TRUE(request.PrintPaths({U16(m_jpegA)}, c.mode));
        EXPECT_EQ(format, c.format) << "mode " << c.mode;
        EXPECT_EQ(guide.empty(), !c.guide) << "mode " << c.mode;
    }
    PrintRequest request = Request();
    // Without any images no dialog is opened and the result is false. That differs from PrintPaths
    // with files that cannot be opened, which still shows an empty dialog.
    EXPECT_FALSE(request.ShowPrintDialog(nullptr, nullptr));
    EXPECT_FALSE(request.PrintMemoryImages({}));
}

TEST_F(PrintDialogRun, WithNothingToPrintTheDialogOffersNoPageAndAStoredSheetFileFormatShowsAFullPage)
{
    {
        CRegistrySettings settings;
        settings.Open(HKEY_CURRENT_USER, kKey.c_str());
        settings.WriteInt(u"CurPrintFormat", 3); // not one of the general dialog's formats
    }
    // Each variable starts as the opposite of what is expected, so a runner that is never called
    // cannot pass.
    bool ready = false, printEnabled = true, printed = true;
    int format = 0, page = -1, count = -1;
    PrintRequest::SetDialogRunner([&](CPrintDlg& dialog) {
        dialog.SetPrinter(PdfPrinterName());
        dialog.FireStartTimer();
        // A layout of nothing still has to report that it is done; otherwise the dialog would show
        // for good that it is reading.
        ready = PumpUntil([&] { return dialog.ArePagesReady(); });
        format = dialog.GetFormat();
        page = dialog.GetCurrentPage();
        count = dialog.GetPageCount();
        printEnabled = dialog.PrintButton()->isEnabled();
        // Called directly, past the disabled button, because the function has to refuse by itself.
        printed = dialog.Print();
        return 0;
    });
    PrintRequest request = Request();
    // Nothing the dialog can open: a text file and a file that is gone.
    ASSERT_TRUE(request.PrintPaths({U16(m_text), U16(m_folder.path() / "gone.jpg")}, 0));
    EXPECT_TRUE(ready);
    EXPECT_EQ(format, 1);
    // Pages count from 1, so 0 stands for no current page.
    EXPECT_EQ(page, 0);
    EXPECT_EQ(count, 0);
    EXPECT_FALSE(printEnabled);
    EXPECT_FALSE(printed);
}

TEST_F(PrintDialogRun, TheDialogFitsALowScreenAndKeepsItsButtonsOnIt)
{
    // The settings columns are taller than the test screen: they scroll, and the dialog fits
    // its height.
    for (const int mode : {0, 3}) {
        QRect available, dialogRect;
        std::vector<QRect> buttons; // Print (or Create) and Close
        PrintRequest::SetDialogRunner([&](CPrintDlg& dialog) {
            // Shown so that the layout is worked out; before that the sizes and places of the
            // buttons are not final.
            dialog.show();
            available = dialog.screen()->availableGeometry();
            dialogRect = dialog.rect();
            for (QPushButton* button : dialog.findChildren<QPushButton*>()) {
                const QString text = button->text();
                // mapTo gives the button's place in the dialog's own coordinates, however deeply
                // it is nested, so it can be compared with dialog.rect().
                if (text == "&Print" || text == "C&reate" || text == "Close")
                    buttons.push_back(QRect(button->mapTo(&dialog, QPoint(0, 0)), button->size()));
            }
            dialog.hide();
            return 0;
        });
        PrintRequest request = Request();
        ASSERT_TRUE(request.PrintPaths({U16(m_jpegA)}, mode));
        ASSERT_FALSE(available.isEmpty());
        EXPECT_LE(dialogRect.height(), available.height()) << "mode " << mode;
        // Exactly two texts match in each mode: Print or Create, and Close. A changed label would
        // otherwise leave the loop below with nothing to check.
        ASSERT_EQ(buttons.size(), 2u) << "mode " << mode;
        for (const QRect& button : buttons) {
            EXPECT_TRUE(dialogRect.contains(button)) << "mode " << mode;
            EXPECT_LE(button.bottom(), available.height()) << "mode " << mode;
        }
    }
}

// Starts six layouts in quick succession, one from the timer and five from the copies, and expects
// a single report, from the last one.
TEST_F(PrintDialogRun, RepaginatingStopsTheRunningLayoutAndReportsOnce)
{
    std::vector<std::filesystem::path> files;
    for (int i = 0; i < 12; ++i) {
        files.push_back(m_folder.path() / ("many" + std::to_string(i) + ".jpg"));
        ASSERT_TRUE(orquil::test::WriteTestJpeg(files.back(), 64, 48, i));
    }
    int reports = -1, pages = -1;
    bool previewStopped = false;
    PrintRequest::SetDialogRunner([&](CPrintDlg& dialog) {
        dialog.SetPrinter(PdfPrinterName());
        dialog.FireStartTimer();
        // Each change starts over; the layouts stopped on the way never report.
        for (int copies = 2; copies <= 6; ++copies)
            dialog.SetCopies(copies);
        EXPECT_TRUE(PumpUntil([&] { return dialog.ArePagesReady() && !dialog.IsPreviewRunning(); }));
        // The condition is never true, so this only keeps the events running for a short while. A
        // late report from a stopped layout would arrive here and be counted.
        PumpUntil([] { return false; }, 20);
        reports = dialog.PagesReadyCount();
        pages = dialog.GetPageCount();
        dialog.reject();
        // Read straight after reject() with no events pumped in between, so closing itself must
        // have waited for the workers.
        previewStopped = !dialog.IsPreviewRunning() && !dialog.IsPaginationRunning();
        return dialog.result();
    });
    std::vector<std::u16string> paths;
    for (const auto& file : files)
        paths.push_back(U16(file));
    PrintRequest request = Request();
    ASSERT_TRUE(request.PrintPaths(paths, 1));
    EXPECT_EQ(reports, 1);
    // 12 pictures times the last number of copies, 6. A result from a layout stopped earlier would
    // give fewer, such as 24 for two copies.
    EXPECT_EQ(pages, 72);
    EXPECT_TRUE(previewStopped);
}

TEST_F(PrintDialogRun, ClosingWhileTheWorkersRunJoinsThem)
{
    std::vector<std::u16string> paths;
    for (int i = 0; i < 8; ++i) {
        const auto file = m_folder.path() / ("close" + std::to_string(i) + ".jpg");
        // Larger than the pictures of the other multi-file tests, so that decoding them for the
        // preview takes some time.
        ASSERT_TRUE(orquil::test::WriteTestJpeg(file, 800, 600, i));
        paths.push_back(U16(file));
    }
    bool joined = false;
    PrintRequest::SetDialogRunner([&](CPrintDlg& dialog) {
        dialog.SetPrinter(PdfPrinterName());
        dialog.FireStartTimer();
        // Waits for the pages only and not for the preview, unlike most waits before a preview is
        // drawn, so that the dialog is closed while that worker may be busy.
        PumpUntil([&] { return dialog.ArePagesReady(); });
        // The preview worker is decoding now; closing must not leave it behind.
        dialog.reject();
        joined = !dialog.IsPreviewRunning() && !dialog.IsPaginationRunning();
        return dialog.result();
    });
    PrintRequest request = Request();
    ASSERT_TRUE(request.PrintPaths(paths, 0));
    EXPECT_TRUE(joined);
}

TEST_F(PrintDialogRun, PreviewShowsTheCurrentPage)
{
    QImage shot, before;
    PrintRequest::SetDialogRunner([&](CPrintDlg& dialog) {
        dialog.SetPrinter(PdfPrinterName());
        // Taken before the start timer is fired, so no layout exists yet and the page has to show
        // its message.
        before = dialog.RenderPreview(QSize(255, 330));
        dialog.FireStartTimer();
        EXPECT_TRUE(PumpUntil([&] { return dialog.ArePagesReady() && !dialog.IsPreviewRunning(); }));
        EXPECT_EQ(dialog.GetCurrentPage(), 1);
        shot = dialog.RenderPreview(QSize(255, 330));
        return 0;
    });
    PrintRequest request = Request();
    ASSERT_TRUE(request.PrintPaths({U16(m_jpegA)}, 1));
    ASSERT_FALSE(shot.isNull());
    // The picture sits inside the 1 inch margins (25 preview pixels); the corners stay white.
    EXPECT_EQ(shot.pixel(5, 5), qRgb(255, 255, 255));
    // (127, 100) is in the middle of the 255 pixel width and below the top margin, where the
    // picture has to be.
    EXPECT_NE(shot.pixel(127, 100), qRgb(255, 255, 255));
    // Before the first layout the page says that the pictures are being read, across its middle.
    ASSERT_FALSE(before.isNull());
    // Counts dark pixels in the 30 rows around the middle of the 330 pixel high image. More than
    // 20 means that text is there, without tying the test to a font or to the wording.
    int ink = 0;
    for (int y = 150; y < 180; ++y)
        for (int x = 0; x < before.width(); ++x)
            ink += qGray(before.pixel(x, y)) < 128 ? 1 : 0;
    EXPECT_GT(ink, 20);
    // Near the top the page stays white, so the ink counted above is a line of text and not a
    // filled page.
    EXPECT_EQ(before.pixel(127, 20), qRgb(255, 255, 255));
}

TEST(JpegPassThrough, OnlyTheUntouchedFileOnADeviceThatTakesIt)
{
    // The one set of facts with which the file may go to the device as it is. The first check
    // proves that it passes; without it the refusals below would mean nothing.
    PassThroughFacts ok;
    ok.useExif22 = true;
    ok.colorMode = 1;
    ok.isJpeg = true;
    ok.nativeWidth = ok.nativeHeight = 100;
    ok.documentIsFile = true;
    ok.deviceAcceptsJpeg = true;
    EXPECT_TRUE(JpegPassThroughAllowed(ok));
    struct Case {
        const char* what;
        // A plain function pointer is enough because the lambdas capture nothing.
        void (*change)(PassThroughFacts&);
    };
    const Case cases[] = {
        {"a 2 x 2 picture", [](PassThroughFacts& f) { f.nativeWidth = f.nativeHeight = 2; }},
        {"a crop", [](PassThroughFacts& f) { f.cropped = true; }},
        {"a source rectangle", [](PassThroughFacts& f) { f.sourceCrop = true; }},
        {"a turn", [](PassThroughFacts& f) { f.rotated = true; }},
        {"a developed twin or an edit", [](PassThroughFacts& f) { f.documentIsFile = false; }},
        {"a PDF or CUPS queue", [](PassThroughFacts& f) { f.deviceAcceptsJpeg = false; }},
        {"printer profile mode", [](PassThroughFacts& f) { f.colorMode = 0; }},
        {"a decode resolution", [](PassThroughFacts& f) { f.netDPI = 300; }},
    };
    for (const Case& c : cases) {
        // Each case starts from a fresh copy, so exactly one thing differs and that alone must
        // cause the refusal.
        PassThroughFacts facts = ok;
        c.change(facts);
        EXPECT_FALSE(JpegPassThroughAllowed(facts)) << c.what;
    }
}

TEST(PageEffects, BevelEdgeFadeAndShadowPixels)
{
    orquil::test::EnsureApplication();
    // A grey 100 x 60 cell: the bevel band is 2 pixels.
    QImage cell(100, 60, QImage::Format_RGB32);
    // Grey 100 makes the factors easy to read: 125 on the top edge is 1.25 times it and 75 at the
    // bottom 0.75 times. The corners fit both edges applied in turn, 125 * 1.25 = 156 and 75 *
    // 0.75 = 56, cut to whole numbers.
    cell.fill(qRgb(100, 100, 100));
    ApplyBevelEdges(cell);
    EXPECT_EQ(cell.pixel(0, 0), qRgb(156, 156, 156));
    EXPECT_EQ(cell.pixel(50, 0), qRgb(125, 125, 125));
    EXPECT_EQ(cell.pixel(50, 59), qRgb(75, 75, 75));
    EXPECT_EQ(cell.pixel(99, 59), qRgb(56, 56, 56));
    EXPECT_EQ(cell.pixel(50, 30), qRgb(100, 100, 100));

    QImage fade(100, 60, QImage::Format_RGB32);
    fade.fill(qRgb(0, 0, 0));
    ApplyEdgeFade(fade, RGB(200, 100, 50)); // band 4, step 0.25
    // The outermost row takes 0.75 of the colour: 150, 75 and 37, with 37.5 cut off. Each row
    // further in takes 0.25 less, so the fourth, row 3, is black again.
    EXPECT_EQ(fade.pixel(50, 0), qRgb(150, 75, 37));
    EXPECT_EQ(fade.pixel(50, 3), qRgb(0, 0, 0));
    EXPECT_EQ(fade.pixel(50, 30), qRgb(0, 0, 0));

    QImage page(200, 200, QImage::Format_RGB32);
    page.fill(Qt::white);
    {
        // The painter lives in a block of its own so that it has finished with the image before
        // the pixels are read.
        QPainter painter(&page);
        DrawDropShadow(painter, QRect(10, 10, 120, 120), RGB(0, 0, 0), false);
    }
    // e = 6, s = 0, step 0.16: the fade right of the picture keeps 16 % of the page per pixel
    // away from the picture, from T + e down; the painter's blending rounds where the weights truncate.
    EXPECT_NEAR(qGray(page.pixel(130, 16)), 41, 1);
    EXPECT_NEAR(qGray(page.pixel(133, 60)), 163, 1);
    // Row 12 lies above 10 + 6 = 16, where the shadow begins, and column 136 lies past its six
    // pixels, 130 to 135. Both must stay white.
    EXPECT_EQ(page.pixel(130, 12), qRgb(255, 255, 255));
    EXPECT_EQ(page.pixel(136, 60), qRgb(255, 255, 255));
}

/// One grey 100 x 60 picture at (40, 40) on a 200 x 200 page at 40 dpi, margins of a quarter inch.
QImage RenderOnePicturePage(int format, const ContactSheetSettings& sheet, const FullPageSettings& full,
                            bool preview, bool decoded, QRect place = QRect(40, 40, 100, 60))
{
    // An empty image, no file behind it: the pixels come from the decode function below.
    CPrintImage image;
    RenderContext c;
    c.format = format;
    c.preview = preview;
    c.metrics.width = c.metrics.height = 200;
    c.metrics.resX = c.metrics.resY = 40;
    c.metrics.screenX = c.metrics.screenY = 96;
    c.sheet = &sheet;
    c.full = &full;
    // A null image stands for a picture that is not decoded yet, the state a preview meets while
    // its worker is still busy.
    c.decode = [decoded](PrintItem&, QSize) {
        if (!decoded)
            return QImage();
        QImage picture(100, 60, QImage::Format_RGB32);
        picture.fill(qRgb(100, 100, 100));
        return picture;
    };
    PrintPage page;
    PrintItem item;
    item.image = &image;
    // The cell is put at the picture's own place, so the two start at the same point.
    item.x = item.cellX = place.x();
    item.y = item.cellY = place.y();
    item.width = place.width();
    item.height = place.height();
    page.items.push_back(item);
    QImage canvas(200, 200, QImage::Format_RGB32);
    canvas.fill(Qt::white);
    {
        // As the block ends the painter lets go of the canvas, which is then returned.
        QPainter painter(&canvas);
        RenderPage(painter, c, &page, 1);
    }
    return canvas;
}

// Looks at one row and counts exact matches only, so blended or nearly equal pixels do not count.
int CountPixels(const QImage& image, int y, QRgb colour)
{
    int count = 0;
    for (int x = 0; x < image.width(); ++x)
        count += image.pixel(x, y) == colour ? 1 : 0;
    return count;
}

TEST(PageEffects, ThePreviewDrawsCheapStandInsForThePixelEffectsAndOutlinesThePrintableArea)
{
    orquil::test::EnsureApplication();
    ContactSheetSettings sheet;
    // 0.25 inch at 40 dpi is 10 pixels, so the printable area runs from 10 to 189 both ways.
    sheet.marginLeft = sheet.marginRight = sheet.marginTop = sheet.marginBottom = 0.25f; // 10 pixels
    sheet.fUseBevelEdges = 1;
    sheet.fUseDropShadow = 1;
    sheet.clrDropShadow = RGB(0, 0, 0);
    FullPageSettings full;
    // The same page twice, with only the preview flag changed, so each difference below comes from
    // that flag.
    const QImage final = RenderOnePicturePage(2, sheet, full, false, true);
    const QImage preview = RenderOnePicturePage(2, sheet, full, true, true);
    // The printer gets the bevel; the preview shows the plain picture.
    EXPECT_EQ(final.pixel(40, 40), qRgb(156, 156, 156));
    EXPECT_EQ(preview.pixel(40, 40), qRgb(100, 100, 100));
    // Shadow (e = 6, half = 3) beside the top right corner: a soft fade on paper, flat in the preview.
    EXPECT_GT(qGray(final.pixel(142, 44)), 100);
    EXPECT_EQ(preview.pixel(142, 44), qRgb(0, 0, 0));
    // The dotted grey outline of the printable area, one pixel outside it, only in the preview.
    const QRgb dotted = qRgb(0x7F, 0x7F, 0x7F);
    EXPECT_EQ(CountPixels(final, 9, dotted), 0);
    // The printable width is 180 pixels. Fewer than 180 matches but more than 20 shows that the
    // line is dotted and not solid.
    EXPECT_GT(CountPixels(preview, 9, dotted), 20);
    EXPECT_LT(CountPixels(preview, 9, dotted), 180);

    // The edge fade is an outline of its width (4) in 60 % of its colour around the preview's picture.
    sheet.fUseBevelEdges = 0;
    sheet.fUseDropShadow = 0;
    sheet.fUseColorEdgeFrame = 1;
    sheet.clrEdgeFade = RGB(200, 100, 50);
    // 60 % of 200, 100 and 50 is 120, 60 and 30. Column 39 lies just left of the picture, so the
    // preview's outline goes around it, while on paper the fade leaves that pixel white.
    EXPECT_EQ(RenderOnePicturePage(2, sheet, full, true, true).pixel(39, 70), qRgb(120, 60, 30));
    EXPECT_EQ(RenderOnePicturePage(2, sheet, full, false, true).pixel(39, 70), qRgb(255, 255, 255));
}

TEST(PageEffects, TheFullPagePreviewShowsSpillsInRedAndPicturesNotReadyInGrey)
{
    orquil::test::EnsureApplication();
    ContactSheetSettings sheet;
    FullPageSettings full;
    full.marginLeft = full.marginRight = full.marginTop = full.marginBottom = 0.25f; // 10 pixels
    struct Case {
        const char* what;
        bool preview, decoded;
        QRect place;
        QPoint probe;
        QRgb expected;
    };
    // The printable area ends at column 190. A picture from 150 to 249 is inside at 170 and beyond
    // at 195, where the preview is red and paper stays white. A picture without pixels is a grey
    // box in the preview and leaves paper blank.
    const Case cases[] = {
        {"a picture not decoded yet", true, false, QRect(40, 40, 100, 60), {60, 60}, qRgb(128, 128, 128)},
        {"a decoded picture", true, true, QRect(40, 40, 100, 60), {60, 60}, qRgb(100, 100, 100)},
        {"the part beyond the printable area", true, true, QRect(150, 40, 100, 60), {195, 60}, qRgb(255, 0, 0)},
        {"the picture inside the printable area", true, true, QRect(150, 40, 100, 60), {170, 60}, qRgb(100, 100, 100)},
        {"no spill mark on paper", false, true, QRect(150, 40, 100, 60), {195, 60}, qRgb(255, 255, 255)},
        {"no grey box on paper", false, false, QRect(40, 40, 100, 60), {60, 60}, qRgb(255, 255, 255)},
    };
    for (const Case& c : cases)
        EXPECT_EQ(RenderOnePicturePage(1, sheet, full, c.preview, c.decoded, c.place).pixel(c.probe), c.expected)
            << c.what;
    // The full page's outline is looked for in row 10, the first printable row; the contact sheet
    // above has it in row 9, one pixel outside.
    EXPECT_GT(CountPixels(RenderOnePicturePage(1, sheet, full, true, true), 10, qRgb(0x7F, 0x7F, 0x7F)), 20);
}

TEST(FittedText, NamesBreakWhereTheWidthRunsOutAndStopAtTheBottom)
{
    orquil::test::EnsureApplication();
    QFont font;
    // A size in pixels keeps the line breaks independent of the screen's dpi.
    font.setPixelSize(20);
    const QFontMetrics metrics(font);
    const int h = metrics.height();
    // One word, far wider than three lines of 130 pixels.
    const std::u16string name = u"Harbourlighthouseatdusk_0042_Harbourlighthouseatdusk_0042_Harbourlighthouseatdusk.jpg";
    // Exactly three lines high, so the rest of the name has to be dropped at the bottom.
    const QRect rect(0, 0, 160, 3 * h);
    // The last argument is taken off the width: 160 - 30 leaves the limit of 130 pixels at which a
    // line breaks.
    const std::vector<FittedLine> lines = FitTextLines(metrics, rect, name, 30);
    ASSERT_EQ(lines.size(), 3u);
    std::u16string joined;
    for (std::size_t i = 0; i < lines.size(); ++i) {
        const QString text = QString::fromStdU16String(lines[i].text);
        // Each line gets the full 160 pixel width, not the 130 it was broken at, and the lines
        // stand directly below one another.
        EXPECT_EQ(lines[i].rect, QRect(0, static_cast<int>(i) * h, 160, h));
        // Each line is the shortest start that reaches the 130 pixel limit.
        EXPECT_GE(metrics.horizontalAdvance(text), 130) << i;
        EXPECT_LT(metrics.horizontalAdvance(text.left(text.size() - 1)), 130) << i;
        joined += lines[i].text;
    }
    EXPECT_EQ(name.rfind(joined, 0), 0u); // what fits, in order; the rest is not drawn
    EXPECT_LT(joined.size(), name.size());
    // A short name is one line, and a one-letter name is drawn too.
    EXPECT_EQ(FitTextLines(metrics, rect, u"Pier", 30).size(), 1u);
    // One letter never reaches the limit, so this is the smallest case of a last line that ends
    // with the text and not with the width.
    ASSERT_EQ(FitTextLines(metrics, rect, u"A", 30).size(), 1u);
    EXPECT_EQ(FitTextLines(metrics, rect, u"A", 30).front().rect.height(), h);
}

TEST(FittedText, LayoutPagesBreakLongNamesOntoSeveralLines)
{
    orquil::test::EnsureApplication();
    CPrintImage image;
    RenderContext c;
    c.format = 4;
    c.metrics.width = c.metrics.height = 400;
    c.metrics.resX = c.metrics.resY = 72; // names are 8 points: 8 pixels
    PrintPage page;
    PrintItem item;
    item.image = &image;
    item.x = 20;
    item.y = 20;
    item.width = 100;
    item.height = 50;
    item.caption = u"Harbourlighthouseatdusk_0042_final_print.jpg";
    item.captionFlags = kTextCenter | kTextNoPrefix | kTextWordBreak; // as the layout sets them
    // Below the picture, which ends at 20 + 50 = 70, as wide as the picture and with room for
    // several lines.
    item.captionRect = RECT{20, 80, 120, 180};
    page.items.push_back(item);
    QImage canvas(400, 400, QImage::Format_RGB32);
    canvas.fill(Qt::white);
    {
        QPainter painter(&canvas);
        RenderPage(painter, c, &page, 1);
    }
    // Ink below the first line and nothing right of the name's place.
    bool secondLine = false, beyond = false;
    for (int y = 80; y < 180; ++y)
        for (int x = 0; x < 400; ++x) {
            if (canvas.pixel(x, y) == qRgb(255, 255, 255))
                continue;
            // Leaves out the first line's height and two more pixels, so that a deep letter of the
            // first line is not taken for a second one.
            secondLine |= y >= 80 + QFontMetrics(MakeDeviceFont(PrintLogFont{}, 72)).height() + 2;
            // 120 is the right side of the name's place, the first column in which nothing may be
            // drawn.
            beyond |= x >= 120;
        }
    EXPECT_TRUE(secondLine);
    EXPECT_FALSE(beyond);
}

TEST(PageEffects, ExtremeBackgroundPicturesTileAtLeastOnePixel)
{
    orquil::test::EnsureApplication();
    ContactSheetSettings sheet;
    sheet.fUseBkgndSolidColor = 0;
    RenderContext c;
    c.format = 3;
    c.metrics.width = c.metrics.height = 200;
    c.metrics.resX = c.metrics.resY = 40;
    c.metrics.screenX = c.metrics.screenY = 96;
    c.sheet = &sheet;
    // 1 x 4000 pixels shown at screen size on a 40 dpi page: the tile's width rounds to nothing.
    QImage sliver(1, 4000, QImage::Format_RGB32);
    sliver.fill(qRgb(10, 20, 30));
    // The width comes to 1 * 40 / 96 = 0.4 and rounds to 0. Tiling in steps of 0 would never get
    // across the page, so at least one pixel is needed.
    c.backgroundPicture = sliver;
    QImage page(200, 200, QImage::Format_RGB32);
    page.fill(Qt::white);
    {
        QPainter painter(&page);
        // No page is handed over, so the background is drawn on its own.
        RenderPage(painter, c, nullptr, 1);
    }
    EXPECT_EQ(page.pixel(100, 100), qRgb(10, 20, 30));
}

TEST(PaperCodes, CommonSizesKeepTheirDeviceModeNumbers)
{
    const std::pair<QPageSize::PageSizeId, short> cases[] = {
        {QPageSize::Letter, 1}, {QPageSize::A4, 9}, {QPageSize::Legal, 5}, {QPageSize::A3, 8}, {QPageSize::A5, 11}};
    // These are the paper numbers of the Windows device mode, which the stored settings hold too;
    // a changed number would make a saved paper come back as another.
    for (const auto& [id, code] : cases)
        EXPECT_EQ(PaperCodeFor(QPageSize(id)), code) << static_cast<int>(id);
    // 4 x 6 inches has no number in this table and gets 256, the device mode's number for a size
    // given by its measures.
    EXPECT_EQ(PaperCodeFor(QPageSize(QSizeF(4, 6), QPageSize::Inch)), 256) << "a size of its own";
}

TEST(PageTokens, EveryOccurrenceIsReplaced)
{
    // The closing bracket keeps "[Page]" from matching inside "[Pages]", so the order of the two
    // replacements does not matter. Both places of the first token are filled.
    EXPECT_EQ(ExpandPageTokens(u"[Page]/[Pages] - [Page]", 3, 12, u"[Page]", u"[Pages]"), u"3/12 - 3");
    EXPECT_EQ(ExpandPageTokens(u"none", 1, 1, u"[Page]", u"[Pages]"), u"none");
}

TEST(ViewerVisiblePart, AZoomedViewPrintsWhatItShows)
{
    // The expected part is in the picture's own pixels, while scroll and view are in zoomed ones.
    // Scroll 300, 100 at zoom 2 gives 150, 50, and a view of 400 x 300 shows 200 x 150 of the
    // picture, so the part ends at 350, 200.
    struct Case {
        const char* name;
        POINT scroll;
        SIZE view;
        double zoom;
        SIZE picture;
        RECT expected;
    } const cases[] = {
        {"fits", {0, 0}, {800, 600}, 0.5, {1200, 1000}, {0, 0, 0, 0}},
        {"zoomed in, scrolled", {300, 100}, {400, 300}, 2.0, {1000, 800}, {150, 50, 350, 200}},
        {"wider than the view only", {40, 0}, {100, 500}, 1.0, {300, 200}, {40, 0, 140, 200}},
        {"scrolled past the end", {5000, 5000}, {100, 100}, 1.0, {300, 200}, {0, 0, 0, 0}},
        {"no zoom", {0, 0}, {100, 100}, 0.0, {300, 200}, {0, 0, 0, 0}},
        {"no picture", {0, 0}, {100, 100}, 1.0, {0, 0}, {0, 0, 0, 0}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // All zeros mean that there is nothing to cut. That covers a picture that fits (1200 x
        // 1000 at 0.5 is 600 x 500 in 800 x 600), a scroll past the end, zoom 0 and an empty
        // picture. A view taller than the picture ends at the picture's height.
        const RECT part = VisiblePartOfView(c.scroll, c.view, c.zoom, c.picture);
        EXPECT_EQ(part.left, c.expected.left);
        EXPECT_EQ(part.top, c.expected.top);
        EXPECT_EQ(part.right, c.expected.right);
        EXPECT_EQ(part.bottom, c.expected.bottom);
    }
}

/// A printer that will not start the sheets it is told to refuse.
class RefusingPrinter : public QPrinter {
public:
    // Takes sheet numbers counted from 1. Sheet 1 cannot be refused, as newPage is not called for
    // it.
    explicit RefusingPrinter(std::vector<int> refused) : m_refused(std::move(refused)) {}
    bool newPage() override
    {
        // Counts a sheet even when it is refused, so the next call asks for the one after and not
        // for the same sheet again.
        ++m_sheet;
        // Returns without calling the base class, so the PDF gets no page for a refused sheet.
        if (std::find(m_refused.begin(), m_refused.end(), m_sheet) != m_refused.end())
            return false;
        return QPrinter::newPage();
    }

private:
    std::vector<int> m_refused;
    int m_sheet = 1; // the first sheet comes with the start of the document
};

TEST(PrintJob, ASheetThePrinterRefusesIsToldAndTheJobGoesOnWithTheNext)
{
    orquil::test::EnsureApplication();
    orquil::test::ScopedTempDir folder;
    struct Case {
        int format;
        std::vector<int> reached;
        int printed;
    };
    // Full pages and contact sheets skip the refused sheet; a layout job ends at it.
    const Case cases[] = {{1, {1, 2, 3, 4}, 3}, {2, {1, 2, 3, 4}, 3}, {4, {1, 2}, 1}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.format);
        const std::filesystem::path pdf = folder.path() / ("refused" + std::to_string(c.format) + ".pdf");
        RefusingPrinter printer({2});
        // Format and file are set before the metrics are taken and the job starts, because both
        // depend on the output chosen.
        printer.setOutputFormat(QPrinter::PdfFormat);
        printer.setOutputFileName(QString::fromStdString(pdf.string()));
        FullPageSettings full;
        ContactSheetSettings sheet;
        PaginationResult layout;
        RenderContext context;
        context.format = c.format;
        context.full = &full;
        context.sheet = &sheet;
        context.layout = &layout;
        context.metrics = PrinterMetrics(printer, 96, 96);
        // Empty pages are enough, since the test is about starting sheets and not about what is
        // drawn on them.
        std::vector<PrintPage> pages(4);
        std::vector<int> told, reached;
        const PrintJobResult result = PrintPages(
            printer, context, pages, 1, 4, nullptr, [&reached](int page) { reached.push_back(page); },
            [&told](int page, const std::u16string& error) {
                told.push_back(page);
                EXPECT_FALSE(error.empty());
            });
        EXPECT_TRUE(result.started);
        EXPECT_EQ(reached, c.reached);
        // Told once and listed once, also in the layout job that ends there.
        EXPECT_EQ(told, (std::vector<int>{2}));
        EXPECT_EQ(result.failedPages, (std::vector<int>{2}));
        EXPECT_EQ(result.pagesPrinted, c.printed);
        const PdfFacts facts = ReadPdf(pdf);
        // The file has to agree with the job's own count, so a refused sheet leaves no blank page
        // behind.
        if (facts.pages >= 0)
            EXPECT_EQ(facts.pages, c.printed);
    }
}

} // namespace print_dialog_test
