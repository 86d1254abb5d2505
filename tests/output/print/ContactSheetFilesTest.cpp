/*
 * Checks how contact sheets become picture files with HTML image maps, first through the plain
 * naming, probing and encoding functions, then through the print dialog, and last through the
 * file-writing job itself. The dialog tests share one fixture: it makes five small JPEGs, installs
 * a dialog runner in place of a shown dialog, lets a test adjust the dialog and then lays out and
 * prints. The job tests skip the dialog and feed hand-built pages and callbacks to
 * WriteContactSheetFiles. Runner and beep hook are process-wide and capture locals by reference,
 * so they have to be replaced or cleared before the next use.
 */
#include "output/print/CPrintDlg.h"
#include "ui/dialogs/DialogServices.h"
#include "output/print/COverwriteWarning.h"
#include "output/print/ContactSheetFiles.h"
#include "output/print/PrintRequest.h"

#include "core/RegistrySettings.h"
#include "imageio/EncodeParams.h"
#include "platform/base/Text.h"
#include "platform/lang/LanguageBundle.h"
#include "platform/registry/Registry.h"
#include "platform/window/PromptService.h"
#include "tests/support/DecoderPlugIns.h"
#include "tests/support/PumpUntil.h"
#include "tests/support/TestApplication.h"
#include "tests/support/TestJpeg.h"
#include "tests/support/TestSupport.h"

#include <QCheckBox>
#include <QComboBox>
#include <QLineEdit>
#include <QFileInfo>
#include <QImage>
#include <QMessageBox>
#include <QTest>
#include <QTimer>
#include <QPushButton>

#include <QProgressDialog>

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <mutex>
#include <sstream>
#include <thread>

namespace contact_sheet_files_test {

using namespace orquil::print;
using orquil::test::PumpUntil;

// Takes the bytes of path.string() as UTF-8, so the narrow path encoding has to be UTF-8 or plain
// ASCII for the result to name the same file.
std::u16string U16(const std::filesystem::path& path) { return orquil::text::Utf8ToUtf16(path.string()); }

// Binary mode keeps the CRLF pairs as they were written. A file that cannot be opened reads as an
// empty string, so a test that cares whether the file is there asks std::filesystem::exists as
// well.
std::string ReadAll(const std::filesystem::path& path)
{
    std::ifstream in(path, std::ios::binary);
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
}

// Page 1 keeps the chosen name, and later pages put their number before the extension. The
// extension starts at the last dot of the file name alone: a dot in a folder does not count, nor
// does the leading dot of ".sheet". For "sheet.v1.png" and page 3 the stem is "sheet.v1", which
// gives "sheet.v13.png".
TEST(SheetFileNames, PagesNumberTheFileNameNotTheFolder)
{
    struct Case {
        std::u16string path;
        int page;
        std::u16string name;
    };
    const Case cases[] = {
        {u"/out/sheet.jpg", 1, u"/out/sheet.jpg"},
        {u"/out/sheet.jpg", 2, u"/out/sheet2.jpg"},
        {u"/out/sheet.jpg", 12, u"/out/sheet12.jpg"},
        {u"/my.pictures/sheet", 2, u"/my.pictures/sheet2"},
        {u"/my.pictures/sheet.v1.png", 3, u"/my.pictures/sheet.v13.png"},
        {u"/out/.sheet", 2, u"/out/.sheet2"},
        {u"sheet", 2, u"sheet2"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(PageFileName(c.path, c.page), c.name) << std::string(c.name.begin(), c.name.end());
    // The comparison ignores case and looks behind the last slash, so the folder "a.jpg" gives
    // "sheet" no extension.
    EXPECT_TRUE(HasFormatExtension(u"/a/sheet.JpG", 0x47504A));
    EXPECT_FALSE(HasFormatExtension(u"/a.jpg/sheet", 0x47504A));
    // The format code's bytes, lowest first, are the letters of the extension: 0x50, 0x4E, 0x47
    // give "PNG" in capitals. That is why a sheet renamed for this format ends in ".PNG" further
    // down.
    EXPECT_EQ(ReplaceFileExtension(u"/a/sheet.jpg", FormatExtension(0x474E50)), u"/a/sheet.PNG");
    EXPECT_EQ(ReplaceFileExtension(u"/a.b/sheet", u"PNG"), u"/a.b/sheet.PNG");
}

// Zero means the name can be used for a new file, kProbeFileExists means there is something to
// overwrite, and other values are failures such as a missing folder or an empty name. The probe
// must leave no file behind, or a job cancelled later would leave empty files.
TEST(SheetFileNames, ProbingCreatesNothing)
{
    orquil::test::ScopedTempDir folder;
    const auto file = folder.path() / "new.jpg";
    EXPECT_EQ(ProbeOutputFile(U16(file)), 0);
    EXPECT_FALSE(std::filesystem::exists(file));
    // The temporary stream closes at the end of this statement, so the probe meets a finished,
    // closed file.
    std::ofstream(file) << "x";
    EXPECT_EQ(ProbeOutputFile(U16(file)), kProbeFileExists);
    EXPECT_NE(ProbeOutputFile(U16(folder.path())), 0) << "a folder is no file";
    EXPECT_NE(ProbeOutputFile(U16(folder.path() / "missing" / "a.jpg")), 0);
    EXPECT_NE(ProbeOutputFile(u""), 0);
}

// Links carry the file name without its folder, because map, sheet and pictures are linked
// relative to each other. Coordinates are the RECT in the order left, top, right, bottom. A raw
// quote in a name would end the href early and a raw # would start a fragment, so they become %22
// and %23.
TEST(ImageMap, TwoAreasAndEscapedNames)
{
    const std::vector<ImageMapArea> areas{{u"/pictures/beach.jpg", RECT{10, 20, 110, 95}},
                                          {u"/pictures/a \"b\" & c#1.jpg", RECT{130, 20, 230, 95}}};
    const std::string text = ImageMapText(u"/out/sheet2.jpg", areas);
    EXPECT_EQ(text, "<img src=\"sheet2.jpg\" border=\"0\" usemap=\"#OrquilImageMap\">\r\n"
                    "\r\n"
                    "<map name=\"OrquilImageMap\">\r\n"
                    "\r\n"
                    "<area shape=\"rect\" href=\"beach.jpg\" coords=\"10,20,110,95\">\r\n"
                    "<area shape=\"rect\" href=\"a%20%22b%22%20%26%20c%231.jpg\" coords=\"130,20,230,95\">\r\n"
                    "\r\n"
                    "</map>");
    // Long and non-ASCII names are written whole, as UTF-8.
    const std::u16string longName(400, u'x');
    EXPECT_NE(ImageMapText(longName + u".jpg", {}).find(std::string(400, 'x') + ".jpg"), std::string::npos);
    // Each é is U+00E9, two bytes in UTF-8, and each byte is escaped on its own: C3 A9 becomes
    // %C3%A9.
    EXPECT_EQ(RelativeUrl(u"\x00e9t\x00e9.jpg"), "%C3%A9t%C3%A9.jpg");
}

// Gives each test five JPEGs, an empty output folder and a registry branch of its own. Run drives
// one whole print through PrintRequest and leaves the page count and the dialog's outcome in the
// members, since the dialog itself is out of reach once the runner has returned.
class SheetFileRun : public ::testing::Test {
protected:
    void SetUp() override
    {
        orquil::test::EnsureApplication();
        // The static loads the language bundle once per process and keeps the result, so a failed
        // load stops each test of the fixture and not just the first.
        static const bool loaded = orquil::lang::LoadBundle(ORQUIL_LANGUAGE_BUNDLE);
        ASSERT_TRUE(loaded);
        // A run that ended before TearDown may have left settings here, and stored names or
        // options would then leak into this test.
        RegDeleteKeyTree(HKEY_CURRENT_USER, u"Software\\SheetFileTest");
        for (int i = 0; i < 5; ++i) {
            m_files.push_back(m_folder.path() / ("pic" + std::to_string(i) + ".jpg"));
            ASSERT_TRUE(orquil::test::WriteTestJpeg(m_files.back(), 160, 120, i));
        }
        m_out = m_folder.path() / "out";
        std::filesystem::create_directories(m_out);
    }
    void TearDown() override
    {
        // The runner from Run holds references to that call's arguments, which are gone by now.
        // Clearing it keeps a later test from calling into them.
        PrintRequest::SetDialogRunner({});
        RegDeleteKeyTree(HKEY_CURRENT_USER, u"Software\\SheetFileTest");
    }

    /// Runs the sheet file format over the five pictures at 2 x 2 on 400 x 400 pixels.
    bool Run(const std::function<void(CPrintDlg&)>& prepare, bool& printed)
    {
        // The order matters: the defaults come first, so that prepare can override them, and
        // prepare runs before the pages are waited for. Five pictures in 2 x 2 cells make two
        // pages, four pictures and one.
        PrintRequest::SetDialogRunner([&](CPrintDlg& dialog) {
            dialog.ContactSheet().thumbColumns = 2;
            dialog.ContactSheet().thumbRows = 2;
            EXPECT_TRUE(dialog.SetOutputPage(400, 400));
            // The true turns the image map on, and the last argument is the format code. A test
            // that wants other names, no map or another format calls this again in prepare.
            dialog.SetSheetOutput(U16(m_out / "sheet.jpg"), U16(m_out / "sheet.html"), true, 0x47504A);
            prepare(dialog);
            dialog.FireStartTimer();
            // Layout is finished from the event loop, so the loop has to run until the pages are
            // ready. Printing earlier would find no complete set of pages.
            EXPECT_TRUE(PumpUntil([&] { return dialog.ArePagesReady(); }));
            printed = dialog.Print();
            // Read while the dialog is still at hand: after a failed print the pages should still
            // be there, and result() tells whether Print closed the dialog as accepted.
            m_pagesAfter = dialog.GetPageCount();
            m_accepted = dialog.result() == QDialog::Accepted;
            return dialog.result();
        });
        std::vector<std::u16string> paths;
        for (const auto& file : m_files)
            paths.push_back(U16(file));
        PrintRequest request;
        // Each run in a test uses this same key, which is how a second dialog sees the names the
        // first one stored.
        request.settingsKey = u"Software\\SheetFileTest\\PrintOptions";
        // 3 selects the sheet file format. The value returned is that of the request and is true
        // even when the encoder fails, so tests look at printed and m_accepted for the outcome of
        // the print.
        return request.PrintPaths(paths, 3);
    }

    orquil::test::DecoderPlugIns m_plugIns;
    orquil::test::ScopedTempDir m_folder;
    std::vector<std::filesystem::path> m_files;
    std::filesystem::path m_out;
    // Stays -1 if the runner never reached the print, which no real page count can be.
    int m_pagesAfter = -1;
    bool m_accepted = false;
};

// Five pictures at four to a sheet give sheet.jpg and sheet2.jpg and no third one. The fifth,
// pic4.jpg, must therefore be linked from the second map.
TEST_F(SheetFileRun, WritesOnePictureAndOneMapPerPage)
{
    bool printed = false;
    ASSERT_TRUE(Run([](CPrintDlg&) {}, printed));
    EXPECT_TRUE(printed);
    EXPECT_TRUE(m_accepted);
    const QImage first(QString::fromStdString((m_out / "sheet.jpg").string()));
    EXPECT_EQ(first.size(), QSize(400, 400));
    EXPECT_TRUE(std::filesystem::exists(m_out / "sheet2.jpg"));
    EXPECT_FALSE(std::filesystem::exists(m_out / "sheet3.jpg"));
    EXPECT_FALSE(std::filesystem::exists(m_out / "sheet.jpg.partial"));
    const std::string map = ReadAll(m_out / "sheet2.html");
    // Searching backwards from position 0 can match at the very start alone, so this asks whether
    // the map begins with its picture.
    EXPECT_EQ(map.rfind("<img src=\"sheet2.jpg\"", 0), 0u);
    EXPECT_NE(map.find("href=\"pic4.jpg\""), std::string::npos);
    const std::string firstMap = ReadAll(m_out / "sheet.html");
    std::size_t areas = 0;
    // Starting one character past each hit counts every area tag once. A full 2 x 2 sheet has
    // four.
    for (std::size_t at = firstMap.find("<area"); at != std::string::npos; at = firstMap.find("<area", at + 1))
        ++areas;
    EXPECT_EQ(areas, 4u);
}

// Half of 1001 is 500.5, so 500 is taken and 501 refused. An empty text, a sign or a fraction
// gives nullopt and not 0, so the caller can tell a refused entry from a margin of none.
TEST(SheetFileNames, MarginsAreWholePixelsUpToHalfTheSide)
{
    EXPECT_EQ(CheckSheetMargin(u"500", 1001), 500);
    EXPECT_EQ(CheckSheetMargin(u"0", 400), 0);
    EXPECT_EQ(CheckSheetMargin(u"501", 1001), std::nullopt);
    EXPECT_EQ(CheckSheetMargin(u"", 400), std::nullopt);
    EXPECT_EQ(CheckSheetMargin(u"-1", 400), std::nullopt);
    EXPECT_EQ(CheckSheetMargin(u"2.5", 400), std::nullopt);
}

// The output pane turns the image map on, takes the margins in pixels (refusing more than half
// the page with a beep) and needs both file names before Create is offered.
TEST_F(SheetFileRun, TheOutputPaneWritesTheImageMapAndTakesMarginsInPixels)
{
    int beeps = 0;
    // The hook is process-wide and writes to the local counter, so it is cleared again below
    // before the counter goes out of scope.
    orquil::dialogs::SetBeepHookForTest([&] { ++beeps; });
    bool printed = false;
    float top = -1, bottom = -1, left = -1;
    // Both start as the opposite of what is expected, so a runner that stops early cannot pass for
    // a success.
    bool createWithoutMap = true, createWithBoth = false;
    ASSERT_TRUE(Run([&](CPrintDlg& dialog) {
        // Replaces the call in Run, which had the map on. The test needs it off to see the check
        // box enable the path edit.
        dialog.SetSheetOutput(U16(m_out / "sheet.jpg"), U16(m_out / "sheet.html"), false, 0x47504A);
        // In a lambda a failed ASSERT leaves just the lambda. Run then carries on with the print,
        // and the test is already marked as failed.
        ASSERT_NE(dialog.ImageMapBox(), nullptr);
        EXPECT_FALSE(dialog.MapPathEdit()->isEnabled());
        dialog.ImageMapBox()->setChecked(true);
        EXPECT_TRUE(dialog.MapPathEdit()->isEnabled());
        QLineEdit* down = dialog.SheetMarginEdit(0);
        ASSERT_NE(down, nullptr);
        down->selectAll();
        // Each key is checked as it is typed: 3 and 30 are within half of 400, which is 200, but
        // 300 is not. That makes one beep, and the text falls back to the 30 taken before.
        QTest::keyClicks(down, "300");
        EXPECT_EQ(beeps, 1) << "more than half of 400 pixels";
        EXPECT_EQ(down->text(), QStringLiteral("30")) << "the last margin taken, as typed key by key";
        down->selectAll();
        QTest::keyClicks(down, "20");
        // Edit 0 sets the top and the bottom margin together, so both should read 20 while the
        // left one keeps its 0.
        top = dialog.ContactSheet().marginTop;
        bottom = dialog.ContactSheet().marginBottom;
        left = dialog.ContactSheet().marginLeft;
        // The pages are made ready before the button is looked at, so that the empty map name is
        // what keeps it off and not a layout still running.
        dialog.FireStartTimer();
        EXPECT_TRUE(PumpUntil([&] { return dialog.ArePagesReady(); }));
        dialog.MapPathEdit()->clear();
        createWithoutMap = dialog.PrintButton()->isEnabled();
        // The name has to be back for more than the button: Run prints after this, and the map is
        // looked for under it.
        dialog.MapPathEdit()->setText(QString::fromStdString((m_out / "sheet.html").string()));
        createWithBoth = dialog.PrintButton()->isEnabled();
    }, printed));
    orquil::dialogs::SetBeepHookForTest({});
    EXPECT_TRUE(printed);
    EXPECT_EQ(top, 20.0f);
    EXPECT_EQ(bottom, 20.0f);
    EXPECT_EQ(left, 0.0f);
    EXPECT_FALSE(createWithoutMap) << "an empty image-map name keeps Create off";
    EXPECT_TRUE(createWithBoth);
    EXPECT_TRUE(std::filesystem::exists(m_out / "sheet.html")) << "the image map the user turned on";
}

// The names a sheet was written under are offered again, the latest first and each once.
TEST_F(SheetFileRun, TheNamesUsedAreOfferedAgainLatestFirst)
{
    bool printed = false;
    ASSERT_TRUE(Run([](CPrintDlg&) {}, printed));
    ASSERT_TRUE(printed);
    // Run first sets sheet.jpg as usual and this then replaces it, so the second print is written
    // as other.jpg and becomes the latest name.
    ASSERT_TRUE(Run([&](CPrintDlg& dialog) {
        dialog.SetSheetOutput(U16(m_out / "other.jpg"), U16(m_out / "other.html"), true, 0x47504A);
    }, printed));
    ASSERT_TRUE(printed);
    QStringList offered;
    // Takes the place of the runner left by Run. It reads the list and returns without printing,
    // so looking at the names does not add to them.
    PrintRequest::SetDialogRunner([&](CPrintDlg& dialog) {
        for (int i = 0; i < dialog.SheetPathBox()->count(); ++i)
            offered << QFileInfo(dialog.SheetPathBox()->itemText(i)).fileName();
        return 0;
    });
    PrintRequest request;
    request.settingsKey = u"Software\\SheetFileTest\\PrintOptions";
    ASSERT_TRUE(request.PrintPaths({U16(m_files[0])}, 3));
    EXPECT_EQ(offered, (QStringList{QStringLiteral("other.jpg"), QStringLiteral("sheet.jpg")}));
}

// "Yes to all" is remembered for pictures and maps apart. sheet.jpg is asked and answered for all
// pictures, so sheet2.jpg is replaced without a question. Both maps are still asked, and No keeps
// the old file while the job goes on.
TEST_F(SheetFileRun, YesToAllForPicturesLeavesTheMapsAsked)
{
    std::ofstream(m_out / "sheet.jpg") << "old";
    std::ofstream(m_out / "sheet2.jpg") << "old";
    std::ofstream(m_out / "sheet.html") << "old";
    std::ofstream(m_out / "sheet2.html") << "old";
    std::vector<std::pair<std::string, bool>> asked;
    bool printed = false;
    ASSERT_TRUE(Run(
        [&](CPrintDlg& dialog) {
            dialog.SetOverwritePrompt([&](const std::u16string& path, bool map) {
                asked.emplace_back(std::filesystem::path(path).filename().string(), map);
                return map ? IDNO : kAnswerYesToAll;
            });
        },
        printed));
    const std::vector<std::pair<std::string, bool>> expected{
        {"sheet.jpg", false}, {"sheet.html", true}, {"sheet2.html", true}};
    EXPECT_EQ(asked, expected);
    EXPECT_NE(ReadAll(m_out / "sheet2.jpg"), "old");
    EXPECT_EQ(ReadAll(m_out / "sheet2.html"), "old");
}

// The cancel comes at the first file, so nothing after it may appear, not even as an empty file,
// and the picture already there keeps its content.
TEST_F(SheetFileRun, CancellingTheFirstQuestionLeavesNoEmptyFiles)
{
    std::ofstream(m_out / "sheet.jpg") << "old";
    bool printed = false;
    ASSERT_TRUE(Run(
        [](CPrintDlg& dialog) {
            dialog.SetOverwritePrompt([](const std::u16string&, bool) { return IDCANCEL; });
        },
        printed));
    EXPECT_FALSE(std::filesystem::exists(m_out / "sheet.html"));
    EXPECT_FALSE(std::filesystem::exists(m_out / "sheet2.jpg"));
    EXPECT_EQ(ReadAll(m_out / "sheet.jpg"), "old");
}

TEST_F(SheetFileRun, AnEncoderFailureKeepsTheDialogAndItsPages)
{
    orquil::window::CScriptedPromptService prompts;
    // Declared after the service it points to, so it is destroyed first and the scripted service
    // outlives its use.
    orquil::window::CScopedPromptService scope(&prompts);
    // Starts true, so the test fails if the print is never reached.
    bool printed = true;
    ASSERT_TRUE(Run(
        [](CPrintDlg& dialog) {
            dialog.SetSheetEncoder([](const QImage&, const std::u16string& path, DWORD, int) {
                // Leaves a part-written file before reporting the failure. Neither the final name
                // nor the ".partial" one may remain afterwards.
                std::ofstream(std::filesystem::path(path)) << "half";
                return false; // the disk is full
            });
        },
        printed));
    EXPECT_FALSE(printed);
    EXPECT_FALSE(m_accepted);
    // The two laid-out pages survive the failure and the dialog is not accepted, so the user can
    // pick another place and print again.
    EXPECT_EQ(m_pagesAfter, 2);
    ASSERT_EQ(prompts.Questions().size(), 1u);
    EXPECT_EQ(prompts.Questions()[0].text, orquil::lang::LoadString(13371));
    EXPECT_FALSE(std::filesystem::exists(m_out / "sheet.jpg")) << "no half file";
    EXPECT_FALSE(std::filesystem::exists(m_out / "sheet.jpg.partial"));
}

TEST_F(SheetFileRun, AProgressWindowNamesEachSheetAndItsCancelStopsAfterThatFile)
{
    std::vector<QString> shown;
    int written = 0;
    bool printed = false;
    ASSERT_TRUE(Run(
        [&](CPrintDlg& dialog) {
            dialog.SetSheetEncoder([&](const QImage&, const std::u16string& path, DWORD, int) {
                std::ofstream(std::filesystem::path(path)) << "sheet";
                ++written;
                // The encoder runs in the middle of the job, so the progress window is up at this
                // point. Cancelling it here falls within the first sheet, which still counts as
                // written because the encoder returns true.
                for (QProgressDialog* progress : dialog.findChildren<QProgressDialog*>())
                    if (progress->isVisible()) {
                        shown.push_back(progress->labelText());
                        progress->cancel();
                    }
                return true;
            });
        },
        printed));
    EXPECT_TRUE(printed);
    EXPECT_TRUE(m_accepted) << "a cancelled run ends as a finished one";
    EXPECT_EQ(shown, (std::vector<QString>{QStringLiteral("sheet.jpg")}));
    EXPECT_EQ(written, 1);
    EXPECT_TRUE(std::filesystem::exists(m_out / "sheet.jpg"));
    EXPECT_FALSE(std::filesystem::exists(m_out / "sheet2.jpg"));
}

// The format changes to PNG while the name still ends in .jpg. The queued Yes accepts the offered
// extension, so the sheet lands in sheet.PNG and sheet.jpg is not written.
TEST_F(SheetFileRun, AnotherFormatOffersItsExtension)
{
    orquil::window::CScriptedPromptService prompts;
    orquil::window::CScopedPromptService scope(&prompts);
    prompts.QueueAnswer(IDYES);
    bool printed = false;
    std::u16string path;
    ASSERT_TRUE(Run(
        [&](CPrintDlg& dialog) {
            dialog.SetSheetOutput(U16(m_out / "sheet.jpg"), U16(m_out / "sheet.html"), false, 0x474E50);
            // A refused size must leave the earlier one alone. Run had set 400 x 400, and the
            // finished picture still has that size after these two calls.
            EXPECT_FALSE(dialog.SetOutputPage(3001, 400));
            EXPECT_FALSE(dialog.SetOutputPage(400, 0));
        },
        printed));
    EXPECT_TRUE(printed);
    EXPECT_TRUE(std::filesystem::exists(m_out / "sheet.PNG"));
    EXPECT_FALSE(std::filesystem::exists(m_out / "sheet.jpg"));
    EXPECT_EQ(QImage(QString::fromStdString((m_out / "sheet.PNG").string())).size(), QSize(400, 400));
}

} // namespace contact_sheet_files_test

namespace contact_sheet_files_test {

TEST_F(SheetFileRun, FormatsAndOptionsComeFromTheEncoderPlugIns)
{
    const std::vector<SheetFormat> formats = ListSheetFormats();
    const auto jpeg = std::find_if(formats.begin(), formats.end(), [](const SheetFormat& f) { return f.id == 0x47504A; });
    // Ends the test as skipped where no JPEG encoder is installed, since everything below reads
    // through this iterator.
    if (jpeg == formats.end())
        GTEST_SKIP() << "the standard plug-in offers no JPEG encoder";
    EXPECT_EQ(jpeg->text, u"JPEG - JPEG File Interchange Format");
    EXPECT_EQ(jpeg->extension, u"jpg");

    // Stored options come back byte for byte; a format with none gives the encoder's defaults.
    const std::u16string key = u"Software\\SheetFileTest\\PrintOptions";
    std::unique_ptr<std::uint8_t[]> defaults = LoadSheetEncodeParams(key, 0x47504A);
    ASSERT_TRUE(defaults);
    const std::uint32_t size = EncodeParamsSize(defaults.get());
    ASSERT_GE(size, 8u);
    EXPECT_TRUE(SaveSheetEncodeParams(key, 0x47504A, defaults.get()));
    CRegistrySettings settings;
    // The options live in a key whose name is the settings key with "CS" appended, a sibling and
    // not a subkey. It is still under the branch that TearDown deletes.
    settings.Open(HKEY_CURRENT_USER, (key + u"CS").c_str());
    DWORD stored = 0;
    // With no buffer given, the call reports just the size of the stored value, which must match
    // the size the parameter block states for itself.
    EXPECT_EQ(settings.ReadValue(EncodeParamsValueName(u"EncodeSettings", 0x47504A).c_str(), nullptr, &stored),
              ERROR_SUCCESS);
    EXPECT_EQ(stored, size);
    std::unique_ptr<std::uint8_t[]> again = LoadSheetEncodeParams(key, 0x47504A);
    ASSERT_TRUE(again);
    EXPECT_EQ(std::memcmp(again.get(), defaults.get(), size), 0);

    // The dialog lists the same formats and writes the sheet through the plug-in.
    bool printed = false;
    ASSERT_TRUE(Run([&](CPrintDlg& dialog) {
        EXPECT_EQ(dialog.SheetFormats().size(), formats.size());
        EXPECT_EQ(dialog.SheetFormatBox()->currentData().toUInt(), 0x47504Au);
        EXPECT_EQ(dialog.SheetOptionsButton()->isEnabled(), jpeg->hasOptions);
    }, printed));
    EXPECT_TRUE(printed);
    const QImage first(QString::fromStdString((m_out / "sheet.jpg").string()));
    EXPECT_EQ(first.size(), QSize(400, 400));
}

// With no plug-in parameters the page goes through Qt's own image writer. PNG is lossless, so a
// pixel read back has to match exactly.
TEST(SheetEncoding, AFormatWithoutAPlugInUsesTheToolkitsWriter)
{
    orquil::test::EnsureApplication();
    orquil::test::ScopedTempDir folder;
    QImage page(20, 10, QImage::Format_RGB32);
    page.fill(qRgb(10, 200, 30));
    const std::u16string path = orquil::text::Utf8ToUtf16((folder.path() / "page.png").string());
    ASSERT_TRUE(EncodeSheetPage(page, path, 0x474E50, nullptr, 90));
    const QImage back(QString::fromStdU16String(path));
    EXPECT_EQ(back.size(), page.size());
    EXPECT_EQ(back.pixel(3, 3), page.pixel(3, 3));
    // No format that names an extension: nothing written.
    EXPECT_FALSE(EncodeSheetPage(page, path + u"x", 0x01, nullptr, 90));
}

// The overwrite question speaks the bundle's words and answers with the button's own result.
TEST(OverwriteWarning, ButtonsAreBundleTextsAndEachGivesItsAnswer)
{
    orquil::test::EnsureApplication();
    static const bool loaded = orquil::lang::LoadBundle(ORQUIL_LANGUAGE_BUNDLE);
    ASSERT_TRUE(loaded);
    struct Case {
        UINT id; // button to press, 0 for Escape
        int answer;
    };
    // The first column is the text id of the button, except for "Yes to all", where the answer
    // code stands in and is turned into text 13635 below. Escape must count as Cancel.
    const Case cases[] = {{13636, IDYES}, {kAnswerYesToAll, kAnswerYesToAll}, {13637, IDNO}, {13634, IDCANCEL},
                          {0, IDCANCEL}};
    for (const Case& c : cases) {
        QStringList texts;
        // Ask blocks in its own event loop, so the press is queued beforehand and runs once that
        // loop turns. The captured locals live until Ask returns.
        QTimer::singleShot(0, [&] {
            QMessageBox* box = nullptr;
            // The box is a local of Ask and can be reached by its object name alone. Asking for
            // visibility passes over one that is not on screen.
            for (QWidget* w : QApplication::topLevelWidgets())
                if (w->objectName() == QLatin1String("OverwriteWarning") && w->isVisible())
                    box = qobject_cast<QMessageBox*>(w);
            ASSERT_NE(box, nullptr);
            for (QAbstractButton* b : box->buttons())
                texts << b->text();
            if (c.id == 0) {
                QTest::keyClick(box, Qt::Key_Escape);
                return;
            }
            const QString want = QString::fromStdU16String(orquil::lang::LoadString(c.id == kAnswerYesToAll ? 13635 : c.id));
            for (QAbstractButton* b : box->buttons())
                if (b->text() == want)
                    b->click();
        });
        EXPECT_EQ(COverwriteWarning(nullptr).Ask(QStringLiteral("sheet.jpg exists")), c.answer) << c.id;
        QStringList want;
        for (UINT id : {13636u, 13635u, 13637u, 13634u})
            want << QString::fromStdU16String(orquil::lang::LoadString(id));
        // The order in which the box returns its buttons depends on the platform's layout, so both
        // lists are sorted before they are compared.
        texts.sort();
        want.sort();
        EXPECT_EQ(texts, want);
    }
}

} // namespace contact_sheet_files_test

namespace contact_sheet_files_test {

/// Sheets of grey pictures, one shade per picture, written through a context whose pictures are
/// either decoded in turn or ahead on workers.
class SheetDecodeAhead : public ::testing::Test {
protected:
    // Builds a job without a dialog: nine items on two pages, a 200 x 200 page and an encoder that
    // keeps the images. The job holds pointers to members of the fixture, which therefore have to
    // stay in place while it runs.
    void SetUp() override
    {
        orquil::test::EnsureApplication();
        m_sheet.fUseFrame = 1;
        m_sheet.fUseDropShadow = 1;
        m_sheet.fUseBevelEdges = 1;
        m_sheet.siThumbFrame = SIZE{40, 40};
        // Two pages: six pictures, then three.
        for (int p = 0, index = 0; p < 2; ++p) {
            PrintPage page;
            // index runs on across the pages, 0 to 5 and then 6 to 8, while k starts again and
            // gives the place on the page.
            for (int k = 0; k < (p == 0 ? 6 : 3); ++k, ++index) {
                PrintItem item;
                item.image = &m_image;
                item.imageIndex = index;
                item.name = u"pic" + orquil::text::Utf8ToUtf16(std::to_string(index)) + u".jpg";
                // Cells are 60 apart in rows of three. For k = 4 that is column 1, row 1, so the
                // cell starts at 70, 70 and the picture at 74, 74. A 32 pixel picture in a 40
                // pixel frame leaves 4 on each side.
                item.cellX = 10 + (k % 3) * 60;
                item.cellY = 10 + (k / 3) * 60;
                item.x = item.cellX + 4;
                item.y = item.cellY + 4;
                item.width = item.height = 32;
                page.items.push_back(item);
            }
            m_pages.push_back(page);
        }
        m_job.context.format = 3;
        m_job.context.metrics.width = m_job.context.metrics.height = 200;
        m_job.context.metrics.resX = m_job.context.metrics.resY = 100;
        m_job.context.sheet = &m_sheet;
        m_job.pages = &m_pages;
        m_job.imagePath = U16(m_folder.path() / "sheet.png");
        m_job.formatCode = 0x474E50;
        m_job.cancel = &m_cancel;
        // Keeps the drawn page for comparison and creates an empty file where an encoder would
        // have written one. The result is false if the file cannot be opened.
        m_job.encode = [this](const QImage& page, const std::u16string& path, DWORD, int) {
            m_written.push_back(page);
            return static_cast<bool>(std::ofstream(std::filesystem::path(path)));
        };
    }

    // The colour depends on the index alone, so two swapped pictures would show. Indexes up to 12
    // keep the channels within 0 to 255, and the fixture goes up to 8.
    static QImage Shade(int index, QSize size)
    {
        QImage picture(size, QImage::Format_RGB32);
        picture.fill(qRgb(20 * index, 255 - 20 * index, 100));
        return picture;
    }

    CPrintImage m_image;
    ContactSheetSettings m_sheet;
    std::vector<PrintPage> m_pages;
    SheetFileJob m_job;
    std::atomic<bool> m_cancel{false};
    std::vector<QImage> m_written;
    orquil::test::ScopedTempDir m_folder;
};

// The pictures decoded ahead give the same sheets as those decoded in turn.
TEST_F(SheetDecodeAhead, GivesTheSamePagesAsDecodingInTurn)
{
    m_job.context.decode = [](PrintItem& item, QSize target) { return Shade(item.imageIndex, target); };
    ASSERT_EQ(WriteContactSheetFiles(m_job).imagesWritten, 2);
    // A vector that was moved from has no promised content, hence the clear before it collects the
    // second run.
    const std::vector<QImage> inTurn = std::move(m_written);
    m_written.clear();
    std::filesystem::remove(m_folder.path() / "sheet.png");
    std::filesystem::remove(m_folder.path() / "sheet2.png");
    // Just one of the two callbacks is set at a time, so each run takes a single way of decoding.
    m_job.context.decode = nullptr;
    m_job.context.decodeAhead = [](PrintItem& item, QSize target) {
        return ItemPicture{Shade(item.imageIndex, target), ItemDecodeFailure::None};
    };
    ASSERT_EQ(WriteContactSheetFiles(m_job).imagesWritten, 2);
    ASSERT_EQ(m_written.size(), inTurn.size());
    for (std::size_t p = 0; p < inTurn.size(); ++p)
        EXPECT_EQ(m_written[p], inTurn[p]) << "page " << p + 1;
}

// Workers decode side by side, yet the user is told of each picture on the drawing thread in
// the sheet's order, a failure is asked about at its own picture, and its Cancel stops the job
// after that sheet.
TEST_F(SheetDecodeAhead, TellsEachPictureInOrderOnTheDrawingThreadAndACancelStops)
{
    const std::thread::id drawing = std::this_thread::get_id();
    // Guards what the decoding callback writes, since that may run on several workers at once. The
    // told list needs no lock as long as its callbacks stay on the drawing thread, which the test
    // checks too.
    std::mutex lock;
    std::condition_variable changed;
    std::vector<int> decodedBy; // indexes whose decode began
    bool sideBySide = false, offTheDrawingThread = false;
    m_job.context.decodeAhead = [&](PrintItem& item, QSize target) {
        std::unique_lock held(lock);
        decodedBy.push_back(item.imageIndex);
        changed.notify_all();
        if (std::this_thread::get_id() != drawing)
            offTheDrawingThread = true;
        // The first picture is held back until the second one's decode has begun.
        if (item.imageIndex == 0)
            sideBySide = changed.wait_for(held, std::chrono::seconds(20), [&] {
                // Evaluated with the lock held, which the wait releases in between so that the
                // second decode can get in. If that one began earlier, there is no wait at all. A
                // decoder working strictly in turn makes this time out after 20 seconds and fail
                // instead of hanging.
                return std::find(decodedBy.begin(), decodedBy.end(), 1) != decodedBy.end();
            });
        if (item.imageIndex == 3)
            return ItemPicture{QImage(), ItemDecodeFailure::Decode};
        return ItemPicture{Shade(item.imageIndex, target), ItemDecodeFailure::None};
    };
    std::vector<std::string> told;
    bool allOnTheDrawingThread = true;
    m_job.context.itemStarted = [&](const PrintItem& item) {
        allOnTheDrawingThread &= std::this_thread::get_id() == drawing;
        told.push_back("read " + std::to_string(item.imageIndex));
    };
    m_job.context.itemDecoded = [&](const PrintItem& item, ItemDecodeFailure why) {
        allOnTheDrawingThread &= std::this_thread::get_id() == drawing;
        // The texts record both the order and the outcome. Each "read" must be followed directly
        // by the result of the same picture, however the workers finished.
        told.push_back((why == ItemDecodeFailure::None ? "drawn " : "failed ") + std::to_string(item.imageIndex));
        if (why != ItemDecodeFailure::None)
            m_cancel = true; // the question's Cancel
    };
    const SheetFileResult result = WriteContactSheetFiles(m_job);
    EXPECT_TRUE(sideBySide) << "the second picture waited for the first";
    EXPECT_TRUE(offTheDrawingThread);
    EXPECT_TRUE(allOnTheDrawingThread);
    // The cancel falls at picture 3, yet 4 and 5 are still drawn: a sheet that was begun is
    // completed, and the job stops before the next.
    const std::vector<std::string> expected = {"read 0", "drawn 0",  "read 1", "drawn 1", "read 2", "drawn 2",
                                               "read 3", "failed 3", "read 4", "drawn 4", "read 5", "drawn 5"};
    EXPECT_EQ(told, expected);
    EXPECT_TRUE(result.stopped);
    EXPECT_EQ(result.imagesWritten, 1);
    ASSERT_EQ(m_written.size(), 1u);
    // The failed picture leaves its place to the frame; its neighbours are drawn.
    const QImage& sheet = m_written[0];
    // Picture 3 is first in the second row, with its cell at 10, 70 and its picture from 14, 74
    // on. So x = 30 lies in the picture's place and x = 12 in the frame beside it, and equal
    // colours mean that nothing was drawn there.
    EXPECT_EQ(sheet.pixel(30, 90), sheet.pixel(12, 90)) << "the failed picture's place";
    EXPECT_NE(sheet.pixel(30, 30), sheet.pixel(12, 30)) << "the first picture";
    std::lock_guard held(lock);
    // Index 6 is the first picture of the second page, so a higher one here would mean work begun
    // for a sheet that is never written.
    for (int index : decodedBy)
        EXPECT_LT(index, 6) << "nothing of the sheet after the cancel is decoded";
}

} // namespace contact_sheet_files_test
