// The viewer's Print through the program's own print road: the print dialog writes a PDF file,
// which is read back with the PDF tools.

#include "viewer/Viewer.h"

#include "shell/services/IShellDataManager.h"
#include "core/ProgramKey.h"
#include "core/RegistrySettings.h"
#include "core/ThreadLib.h"
#include "filemodel/data/CDataManager.h"
#include "imaging/CDIB.h"
#include "imaging/CDIBFactory.h"
#include "options/COptions.h"
#include "output/print/CPrintDlg.h"
#include "output/print/PrintCommands.h"
#include "output/print/PrintRequest.h"
#include "platform/base/Text.h"
#include "platform/lang/LanguageBundle.h"
#include "platform/registry/Registry.h"
#include "tests/support/DecoderPlugIns.h"
#include "tests/support/PumpUntil.h"
#include "tests/support/TestApplication.h"
#include "tests/support/TestSupport.h"
#include "viewer/periphery/ViewerOutput.h"

#include <gtest/gtest.h>

#include <QColor>
#include <QImage>

#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

namespace viewer_print_test {

namespace fs = std::filesystem;
namespace pv = orquil::viewer;
using orquil::test::PumpUntil;

/// Page 1 of a PDF as a picture, through pdftoppm; null without the tool.
QImage RenderFirstPage(const fs::path& pdf, const fs::path& folder)
{
    // Without the tool the null image lets the test skip its look at the page instead of failing.
    // A command that ends with an error, or a PNG that cannot be read, also gives a null image.
    if (!fs::exists("/usr/bin/pdftoppm"))
        return {};
    // The PDF's own name goes into the picture's name, so two renderings in one folder stay apart:
    // file.pdf gives file-page.png. With -singlefile the tool adds no page number, which keeps
    // that name predictable.
    const fs::path stem = folder / (pdf.stem().string() + "-page");
    const std::string command =
        "pdftoppm -r 30 -f 1 -l 1 -png -singlefile '" + pdf.string() + "' '" + stem.string() + "' 2>/dev/null";
    if (std::system(command.c_str()) != 0)
        return {};
    return QImage(QString::fromStdString(stem.string() + ".png"));
}

/// The box of the page's printed pixels and their mean colour; an empty box for a blank page.
struct PrintedBox {
    QRect box;
    QColor mean;
};

// Takes each pixel darker than near-white as print, so it counts on the picture being the one dark
// thing on the page. Both test colours pass easily: by qGray the red (210, 30, 30) is 91 and the
// blue (40, 40, 200) is 65, far below 235.
PrintedBox FindPicture(const QImage& page)
{
    // The extents start inside out, so the first dark pixel sets all four of them. If right is
    // still -1 after the scan, nothing was printed; a null image has no pixels to scan and ends
    // the same way.
    int left = page.width(), top = page.height(), right = -1, bottom = -1;
    for (int y = 0; y < page.height(); ++y)
        for (int x = 0; x < page.width(); ++x)
            if (qGray(page.pixel(x, y)) < 235) {
                left = std::min(left, x);
                right = std::max(right, x);
                top = std::min(top, y);
                bottom = std::max(bottom, y);
            }
    PrintedBox found;
    if (right < 0)
        return found;
    // A QRect made from two corner points includes both, so the width is right - left + 1, and a
    // single dark pixel still gives a box that is not empty.
    found.box = QRect(QPoint(left, top), QPoint(right, bottom));
    // The middle half, clear of the edges' blending with the paper.
    const QRect inner = found.box.adjusted(found.box.width() / 4, found.box.height() / 4, -found.box.width() / 4,
                                           -found.box.height() / 4);
    // A box of 100 x 75 at the origin loses 25 columns at each side and 18 rows at top and bottom,
    // so x runs from 25 to 74 and y from 18 to 56, and the mean is taken over 1950 pixels.
    long r = 0, g = 0, b = 0, n = 0;
    for (int y = inner.top(); y <= inner.bottom(); ++y)
        for (int x = inner.left(); x <= inner.right(); ++x) {
            const QRgb pixel = page.pixel(x, y);
            r += qRed(pixel);
            g += qGreen(pixel);
            b += qBlue(pixel);
            ++n;
        }
    if (n > 0)
        found.mean = QColor(static_cast<int>(r / n), static_cast<int>(g / n), static_cast<int>(b / n));
    return found;
}

/// The program's file model over a catalogue of the test's own.
class PrintDataSide final : public IShellDataManager {
public:
    // The manager is borrowed, not owned, so it must outlive this object; the fixture's TearDown
    // frees them in that order.
    explicit PrintDataSide(CDataManager* manager) : m_manager(manager) {}
    CDataManager* GetDataManager() override { return m_manager; }
    DirEntryRefCountPtr GetEntryFromPath(const std::u16string& path) override
    {
        return m_manager->GetDirEntryFromPath(path, {});
    }

private:
    CDataManager* m_manager;
};

// Each test starts with a viewer that shows one fully decoded red picture from a temporary folder.
// A failed ASSERT in SetUp keeps the test body from running, but TearDown still runs and so must
// cope with members that are still null.
class ViewerPrintTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        orquil::test::EnsureApplication();
        ThreadLib::Initialize();
        // The bundle stays loaded for the whole process, so just the first test to get here loads
        // it.
        if (!orquil::lang::IsBundleLoaded()) {
            ASSERT_TRUE(orquil::lang::LoadBundle(ORQUIL_LANGUAGE_BUNDLE));
        }
        // Print options stored by an earlier run would otherwise shape this test's page. The
        // result is not checked, as the key may not exist yet.
        RegDeleteKeyTree(HKEY_CURRENT_USER, (std::u16string(kProgramRegistryKey) + u"\\PrintOptions").c_str());
        // The hooks outlive a single test. They are emptied before the print commands are
        // installed, because the other order would wipe out anything the installation puts there.
        pv::GetViewerOutputHooks() = {};
        orquil::print::InstallPrintCommands();
        // A red picture, wider than high.
        QImage red(160, 120, QImage::Format_RGB32);
        red.fill(QColor(210, 30, 30));
        ASSERT_TRUE(red.save(QString::fromStdString((m_dir.path() / "red.jpg").string())));
        m_manager = std::make_unique<CDataManager>(orquil::text::Utf8ToUtf16((m_dir.path() / "Catalog").string()),
                                                   u"ORQVTAG", 0);
        m_manager->SetCatalogCreator([](const std::u16string&) { return 513; });
        m_manager->InitRootsAndOnline();
        m_data = std::make_unique<PrintDataSide>(m_manager.get());
        m_options = std::make_unique<COptions>(kProgramRegistryKey);
        // The viewer gets raw pointers to the options and the data side, so both are made before
        // it and freed after it.
        m_viewer = std::make_unique<Viewer>(nullptr, m_options.get(), m_data.get(), nullptr, nullptr, &m_secondMonitor);
        ASSERT_TRUE(m_viewer->LoadFrame(0, 0));
        m_viewer->resize(800, 600);
        m_viewer->show();
        const std::vector<std::u16string> paths = {orquil::text::Utf8ToUtf16((m_dir.path() / "red.jpg").string())};
        ViewerOpenRequest request;
        // The request holds just the address of the local list, which must therefore live until
        // OnOpenRequest has returned.
        request.paths = &paths;
        request.startIndex = 0;
        request.listMode = ViewerOpenRequest::Replace;
        request.flags = 0;
        ASSERT_TRUE(m_viewer->OnOpenRequest(request));
        // Opening does not wait for the decoder, so events are pumped until the picture is
        // complete; a print started earlier could meet a missing or half-decoded image. The null
        // test comes first because there may be no current image yet.
        ASSERT_TRUE(PumpUntil(
            [&] { return m_viewer->GetCurrentImage() && m_viewer->GetCurrentImage()->IsDecodeComplete(); }));
    }
    void TearDown() override
    {
        // The runner left by PrintTo refers to local variables of a call that has ended, so it is
        // removed before anything else could open a print dialog. The viewer then goes before the
        // objects it points to, and the manager goes last.
        orquil::print::PrintRequest::SetDialogRunner({});
        m_viewer.reset();
        m_options.reset();
        m_data.reset();
        m_manager.reset();
        pv::GetViewerOutputHooks() = {};
        RegDeleteKeyTree(HKEY_CURRENT_USER, (std::u16string(kProgramRegistryKey) + u"\\PrintOptions").c_str());
    }
    /// Print from the viewer with the print dialog's printer set to a PDF file; true when the
    /// dialog printed.
    bool PrintTo(const fs::path& pdf)
    {
        // Stays false if the command never reaches the dialog, so the callers' ASSERT_TRUE catches
        // that case too.
        bool printed = false;
        // The runner works the dialog in place of a user. It captures by reference, which holds
        // only because RunCommand calls it before PrintTo returns.
        orquil::print::PrintRequest::SetDialogRunner([&](orquil::print::CPrintDlg& dialog) {
            dialog.SetPrinter(orquil::print::PdfPrinterName());
            dialog.SetPdfOutputPath(orquil::text::Utf8ToUtf16(pdf.string()));
            dialog.FireStartTimer();
            // The pages are prepared while events run, so Print has to wait for them. This is an
            // EXPECT because a fatal assertion cannot be used in a lambda that returns a value.
            EXPECT_TRUE(PumpUntil([&] { return dialog.ArePagesReady(); }));
            printed = dialog.Print();
            return dialog.result();
        });
        m_viewer->RunCommand(pv::VIEWER_FILE_PRINT);
        return printed;
    }

    // Members are destroyed in reverse order, so the plug-ins and the temporary folder outlast the
    // viewer and the manager.
    orquil::test::DecoderPlugIns m_plugIns;
    orquil::test::ScopedTempDir m_dir;
    std::unique_ptr<CDataManager> m_manager;
    std::unique_ptr<PrintDataSide> m_data;
    std::unique_ptr<COptions> m_options;
    CSecondMonitorBar* m_secondMonitor = nullptr;
    std::unique_ptr<Viewer> m_viewer;
};

TEST_F(ViewerPrintTest, ThePrintedPageHoldsTheShownPictureAndAnUnsavedTurnPrintsTurned)
{
    const fs::path file = m_dir.path() / "file.pdf";
    ASSERT_TRUE(PrintTo(file));
    // Checked before the possible skip, so that a machine without pdftoppm still tests that
    // printing writes a file.
    ASSERT_TRUE(fs::exists(file));
    const QImage page = RenderFirstPage(file, m_dir.path());
    if (page.isNull())
        GTEST_SKIP() << "pdftoppm is not installed";
    const PrintedBox shown = FindPicture(page);
    ASSERT_FALSE(shown.box.isEmpty()) << "the page is blank";
    EXPECT_GT(shown.box.width(), shown.box.height()) << "wider than high, as the file";
    // The limits leave 60 steps on each side of the drawn colour (210, 30, 30), room for the
    // losses of JPEG and of the rendering.
    EXPECT_GT(shown.mean.red(), 150);
    EXPECT_LT(shown.mean.green(), 90);
    EXPECT_LT(shown.mean.blue(), 90);

    // Turned a quarter in View mode and not saved: the page has the turned picture, not the file.
    const CDIBPtr turned = CDIBFactory::Acquire()->GetDIB(120, 160, 24);
    ASSERT_FALSE(turned.IsNull());
    for (int y = 0; y < turned->GetHeight(); ++y) {
        BYTE* row = turned->GetScanLine(y);
        for (int x = 0; x < turned->GetWidth(); ++x) {
            // At 24 bits a pixel takes three bytes in the order blue, green, red; the pixel at x =
            // 2 fills bytes 6 to 8.
            row[3 * x] = 200; // blue
            row[3 * x + 1] = 40;
            row[3 * x + 2] = 40;
        }
    }
    ASSERT_TRUE(m_viewer->ApplyViewEdit(turned, CString(u"Rotate")));
    // A new name, so that neither the first PDF nor its rendered page can be mistaken for the
    // result of this print.
    const fs::path edited = m_dir.path() / "edited.pdf";
    ASSERT_TRUE(PrintTo(edited));
    const PrintedBox printed = FindPicture(RenderFirstPage(edited, m_dir.path()));
    ASSERT_FALSE(printed.box.isEmpty()) << "the page is blank";
    EXPECT_LT(printed.box.width(), printed.box.height()) << "higher than wide, as turned";
    EXPECT_GT(printed.mean.blue(), 150);
    EXPECT_LT(printed.mean.red(), 90);
}

} // namespace viewer_print_test
