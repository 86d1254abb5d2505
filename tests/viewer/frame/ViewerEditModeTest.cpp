// Edit mode of the View-mode frame over pictures made in the test, offscreen: entering it, a tool
// applied through the session into the frame's undo buffer, undo from the session, leaving it, and
// a close asked for while a preview renders.

#include "viewer/Viewer.h"
#include "viewer/commands/ViewerCommandIds.h"
#include "viewer/filmstrip/CViewerThumbnailListWrapper.h"
#include "viewer/periphery/ViewerPeriphery.h"
#include "edit/CFilterDlg.h"
#include "edit/EditPanelStrings.h"

#include "core/CFeatureTable.h"
#include "core/ProgramKey.h"
#include "core/ThreadLib.h"
#include "browser/ScreenMessage.h"
#include "edit/CBlendRow.h"
#include "edit/CEditMgr.h"
#include "edit/CScreenMessageThingee.h"
#include "edit/CEditModePage.h"
#include "edit/CEditPanelFaces.h"
#include "edit/CEditDIBView.h"
#include "edit/CViewTabManager.h"
#include "edit/drawing/CAirBrushTool.h"
#include "edit/drawing/DrawingToolController.h"
#include "edit/pages/CTabFilterSheet.h"
#include "edit/pages/DodgeBurnPage.h"
#include "edit/pages/effects/DetailBrushPage.h"
#include "edit/pages/effects/DetailPreviewBox.h"
#include "edit/pages/effects/DrawingToolsPage.h"
#include "edit/pages/effects/RepairToolPage.h"
#include "edit/pages/effects/SelectionToolsPage.h"
#include "edit/pages/effects/SharpnessPages.h"
#include "edit/pages/effects/TiltShiftPage.h"
#include "edit/pages/ExposurePages.h"
#include "edit/pages/ToolSheets.h"
#include "edit/pages/geometry/CropPage.h"
#include "edit/pages/geometry/GeometrySheets.h"
#include "edit/pages/geometry/TextBubblePage.h"
#include "edit/viewtools/CBubbleTextTool.h"
#include "edit/viewtools/CCropTool.h"
#include "edit/viewtools/CWatermarkTool.h"
#include "imageio/COriginalsController.h"
#include "imageio/SaveAsRequest.h"
#include "imaging/BlendModes.h"
#include "imaging/CDIB.h"
#include "imaging/CDIBFactory.h"
#include "imaging/CEITCCXMLParser.h"
#include "options/COptions.h"
#include "options/ModeOptions.h"
#include "options/ViewerOptions.h"
#include "shell/services/OptionGroupAccess.h"
#include "platform/lang/LanguageBundle.h"
#include "ui/bars/COrquilMenuBar.h"
#include "ui/bars/MenuResource.h"
#include "platform/widgets/CActionCmdUI.h"
#include "platform/window/PromptService.h"
#include "tests/support/DecoderPlugIns.h"
#include "tests/support/TestApplication.h"
#include "tests/support/TestJpeg.h"
#include "tests/support/TestSupport.h"
#include "ui/sliders/CFancySlider.h"
#include "panes/CHistogramBar.h"
#include "ui/sliders/HistogramDisplay.h"
#include <QPushButton>
#include <QSlider>
#include <QTest>

#include <gtest/gtest.h>

#include <tiffio.h>

#include <QApplication>
#include <QChildEvent>
#include <QComboBox>
#include <QLineEdit>
#include <QMenu>
#include <QAbstractSpinBox>
#include <QPushButton>
#include <QElapsedTimer>
#include <QScopeGuard>
#include <QMouseEvent>
#include <QTabBar>
#include <QWheelEvent>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <functional>
#include <set>
#include <utility>
#include <vector>

namespace orquil::test {
namespace {

namespace fs = std::filesystem;

// Polls the condition between event-loop slices of at most 10 ms and gives up after 30 seconds
// with false, so a stuck decode fails a test instead of hanging it. The condition is tested before
// any events run, so one that already holds returns at once with posted work still pending. It may
// be called many times and should have no side effects.
bool PumpUntilEditReady(const std::function<bool()>& done)
{
    QElapsedTimer limit;
    limit.start();
    while (!done()) {
        if (limit.elapsed() > 30000)
            return false;
        QApplication::processEvents(QEventLoop::AllEvents, 10);
    }
    return true;
}

/// The sample of a 64 × 48 TIFF of 16 bits per channel at row y, sample x of the row: values an
/// 8-bit round trip cannot keep.
std::uint16_t DeepSample(int x, int y)
{
    // Here x counts samples, not pixels: the red sample of pixel 2 is x = 6. The largest value, x
    // = 191 and y = 47, is 57300 + 329 = 57629, which fits in 16 bits, so the cast does not wrap.
    // Sample (5, 5) is 1535, or 0x05FF, whose low byte would be lost at 8 bits.
    return static_cast<std::uint16_t>(x * 300 + y * 7);
}

// Writes the picture DeepSample describes and returns whether every row was written. The tests
// compare a saved file with the same formula, so the size, the sample count and the formula have
// to change together.
bool WriteDeepTiff(const std::filesystem::path& file)
{
    TIFF* tiff = TIFFOpen(file.c_str(), "w");
    if (!tiff)
        return false;
    TIFFSetField(tiff, TIFFTAG_IMAGEWIDTH, 64);
    TIFFSetField(tiff, TIFFTAG_IMAGELENGTH, 48);
    TIFFSetField(tiff, TIFFTAG_SAMPLESPERPIXEL, 3);
    TIFFSetField(tiff, TIFFTAG_BITSPERSAMPLE, 16);
    TIFFSetField(tiff, TIFFTAG_PHOTOMETRIC, PHOTOMETRIC_RGB);
    TIFFSetField(tiff, TIFFTAG_PLANARCONFIG, PLANARCONFIG_CONTIG);
    // The strip height equals the picture height, so the whole picture is one strip.
    TIFFSetField(tiff, TIFFTAG_ROWSPERSTRIP, 48);
    std::vector<std::uint16_t> row(64 * 3);
    bool written = true;
    for (int y = 0; y < 48; ++y) {
        for (int x = 0; x < 64 * 3; ++x)
            row[static_cast<std::size_t>(x)] = DeepSample(x, y);
        // After the first failed row the short circuit skips further writes, but the loop still
        // ends normally and the handle below is closed either way.
        written = written && TIFFWriteScanline(tiff, row.data(), static_cast<uint32_t>(y), 0) == 1;
    }
    TIFFClose(tiff);
    return written;
}

/// The TIFF's bits per sample and the first samples of its row y; 0 bits when it cannot be read.
std::pair<int, std::vector<std::uint16_t>> ReadDeepTiffRow(const std::filesystem::path& file, int y)
{
    std::pair<int, std::vector<std::uint16_t>> result{0, {}};
    TIFF* tiff = TIFFOpen(file.c_str(), "r");
    if (!tiff)
        return result;
    uint16_t bits = 0;
    // The defaulted getter fills in the format's own default when the tag is absent, so bits is
    // meaningful for a file that leaves it out.
    TIFFGetFieldDefaulted(tiff, TIFFTAG_BITSPERSAMPLE, &bits);
    // The buffer takes its size from the file itself and not from the 64 × 3 samples written
    // earlier, because a save may have produced another row layout.
    std::vector<std::uint8_t> row(static_cast<std::size_t>(TIFFScanlineSize(tiff)));
    // A compressed strip is read from its first row on.
    bool read = bits == 16;
    // Rows 0 to y are read into the same buffer, so after the loop it holds row y alone. For y = 5
    // that is six reads. A depth other than 16 skips the loop, since the bytes could not be taken
    // as 16-bit samples.
    for (int line = 0; read && line <= y; ++line)
        read = TIFFReadScanline(tiff, row.data(), static_cast<uint32_t>(line), 0) == 1;
    if (read) {
        // The row size is in bytes and a sample has two, so 384 bytes give 192 samples. The bytes
        // are copied with memcpy because the byte buffer must not be read through a 16-bit
        // pointer.
        result.second.resize(row.size() / 2);
        std::memcpy(result.second.data(), row.data(), result.second.size() * 2);
    }
    // The depth is reported even when the row could not be read; the samples are then empty. A
    // caller therefore has to check both the depth and the number of samples before it indexes the
    // row.
    result.first = bits;
    TIFFClose(tiff);
    return result;
}

// A tool that inverts the picture; a hook runs inside its render.
class InvertSheet : public IFilterBase {
public:
    // The same key the tests pass to OpenTool for this tool. A sheet that has to pass for another
    // tool overrides it, as the effects sheet in the undo test does.
    std::u16string GetKey() const override { return u"COLOR"; }
    void GetCapabilities(SheetCaps& caps) override
    {
        caps.a = 6;
        caps.b = 7;
    }
    std::u16string GetPageTitle() const override { return u"Invert"; }
    std::u16string GetParameterText() const override { return u"<invert/>"; }
    int HasChanges(int) override { return 1; }
    CDIBPtr RenderFilteredImage(const CDIBPtr& source, const CDIBPtr&, const RECT&, int, int,
                                const SheetRenderProgress&, SheetRenderRequest&) override
    {
        // The hook runs before any pixel is copied, so whatever it does happens while the caller
        // is still waiting for this render. It is empty unless a test sets it.
        if (duringRender)
            duringRender();
        // Works on a copy because the source picture has to stay as it was: undo and the
        // comparisons with the earlier pixels depend on it.
        CDIBPtr copy = CDIBFactory::Acquire()->CopyDIB(source);
        // Inverting byte by byte is also exact for 16-bit samples: 1535 is 0x05FF, both bytes
        // inverted give 0xFA00, and that is 64000 = 65535 - 1535. A byte never equals its own
        // inverse, as 255 is odd, so a single byte is enough to tell whether the tool ran.
        for (std::size_t i = 0; i < copy->GetImageSize(); ++i)
            copy->GetBits()[i] = static_cast<BYTE>(255 - copy->GetBits()[i]);
        return copy;
    }
    std::function<void()> duringRender;
};

// Fixture with a shown viewer frame on two small JPEGs in a temporary directory, the first one
// decoded when a test body starts. The tests reach the session through the frame, either with its
// real tool pages or with the inverting sheet put in by EnterWithTool.
class ViewerEditModeTest : public ::testing::Test {
protected:
    // The order matters: the application and the thread library come first, then the options the
    // viewer is built on, then the frame, which needs a laid-out view before a picture is opened
    // in it.
    void SetUp() override
    {
        EnsureApplication();
        ThreadLib::Initialize();
        // Both pictures are 64 × 48 and differ in the last argument, 0 and 10. The recipe tests
        // rely on this: equal sizes let them compare buffers byte for byte, and different pixels
        // show that the second picture has arrived.
        for (int i = 0; i < 2; ++i)
            WriteTestJpeg(m_dir.path() / ("p" + std::to_string(i + 1) + ".jpg"), 64, 48, i * 10);
        m_options = std::make_unique<COptions>(kProgramRegistryKey);
        // The viewer gets raw pointers to the options and to m_secondMonitor, so both have to
        // outlive it.
        m_viewer = std::make_unique<Viewer>(nullptr, m_options.get(), nullptr, nullptr, nullptr, &m_secondMonitor);
        ASSERT_TRUE(m_viewer->LoadFrame(0, 0));
        m_viewer->resize(800, 600);
        m_viewer->show();
        // The layout arrives through the event loop, so the view area is waited for rather than
        // read straight after show.
        ASSERT_TRUE(PumpUntilEditReady([&] { return m_viewer->GetViewArea().cx > 0; }));
        const std::vector<std::u16string> paths = {orquil::text::Utf8ToUtf16((m_dir.path() / "p1.jpg").string()),
                                                   orquil::text::Utf8ToUtf16((m_dir.path() / "p2.jpg").string())};
        // The request only points at the path list, so the list is kept in the same scope as the
        // call that takes it.
        ViewerOpenRequest request;
        request.paths = &paths;
        request.startIndex = 0;
        request.listMode = ViewerOpenRequest::Replace;
        request.flags = 0;
        ASSERT_TRUE(m_viewer->OnOpenRequest(request));
        // Opening only starts the decode. Without this wait a test body could enter Edit mode or
        // read pixels before there are any.
        ASSERT_TRUE(PumpUntilEditReady(
            [&] { return m_viewer->GetCurrentImage() && m_viewer->GetCurrentImage()->IsDecodeComplete(); }));
    }
    void TearDown() override
    {
        // The frame goes before the options it was given a raw pointer to.
        m_viewer.reset();
        m_options.reset();
    }
    // Enters Edit mode and makes the session build an InvertSheet for whatever tool key is opened.
    // It uses EXPECT because the ASSERT macros return without a value and cannot be used in a
    // function that returns one. Tests that need the real pages call StartEditMode themselves.
    CEditMgr* EnterWithTool()
    {
        EXPECT_TRUE(m_viewer->StartEditMode());
        CEditMgr* session = m_viewer->GetEditManager();
        // The session owns the sheet; m_sheet only remembers its address so that a test can set
        // the render hook. The address is good only while that tool is open, and the next tool
        // opened replaces it.
        session->SetSheetMaker([this](const std::u16string&, int, int, int, CEditMgr&) {
            auto sheet = std::make_unique<InvertSheet>();
            m_sheet = sheet.get();
            return sheet;
        });
        return session;
    }
    // Reads the first byte of the pixel buffer. One byte is enough for these tests because the
    // inverting tool changes every byte of the picture.
    BYTE FirstByteShown() const { return m_viewer->GetShownDIB()->GetBits()[0]; }
    /// Shows a picture of that size instead of the small ones.
    void OpenPicture(const char* name, int width, int height)
    {
        WriteTestJpeg(m_dir.path() / name, width, height, 40);
        const std::vector<std::u16string> paths = {orquil::text::Utf8ToUtf16((m_dir.path() / name).string())};
        ViewerOpenRequest request;
        request.paths = &paths;
        request.startIndex = 0;
        request.listMode = ViewerOpenRequest::Replace;
        request.flags = 0;
        ASSERT_TRUE(m_viewer->OnOpenRequest(request));
        // The picture shown before may still be there and fully decoded, so the wait also asks for
        // the new width. A caller must therefore pass a width other than that of the picture on
        // show, or the wait can end on the old one.
        ASSERT_TRUE(PumpUntilEditReady([&] {
            return m_viewer->GetCurrentImage() && m_viewer->GetCurrentImage()->IsDecodeComplete() &&
                   m_viewer->GetShownDIB().IsValid() && m_viewer->GetShownDIB()->GetWidth() == width;
        }));
    }

    /// Applies a step, keeps it in a recipe, and applies the recipe to the next picture: the
    /// replayed pixels must equal those of the step applied there directly, and differ from the
    /// picture as it was.
    void ExpectARecipeReplaysTheStep(const char16_t* recipe, const std::function<void()>& apply)
    {
        // The apply callback runs twice, once on each picture, and must leave exactly one undo
        // step each time. It has to find its tools through the viewer on every call, because
        // nothing it opened the first time is still there.
        ASSERT_TRUE(m_viewer->StartEditMode());
        CEditModePage* modePage = m_viewer->GetEditPanelFaces()->GetEditModePage();
        std::vector<std::u16string> reports;
        // The page's three callbacks stand in for its dialogs: reports are collected, and the name
        // asked for and the recipe chosen are both the one passed in. A report at any point means
        // the page refused something, which is why the list is expected to stay empty.
        modePage->reportRecipe = [&](const std::u16string& text) { reports.push_back(text); };
        modePage->askRecipeName = [recipe] { return std::u16string(recipe); };
        modePage->chooseRecipe = [recipe](const std::vector<std::u16string>& names) {
            // The recipe is looked up by name because the list may hold others. An empty answer
            // means it was not found, and the step count checked after the replay then fails.
            const auto found = std::find(names.begin(), names.end(), recipe);
            return found == names.end() ? std::u16string() : *found;
        };
        // A copy is taken because the frame's buffer is about to be edited and has to be compared
        // with its earlier pixels.
        const CDIBPtr orig = CDIBFactory::Acquire()->CopyDIB(m_viewer->GetShownDIB());
        apply();
        ASSERT_EQ(m_viewer->GetUndoCount(1), 1);
        EXPECT_NE(std::memcmp(orig->GetBits(), m_viewer->GetShownDIB()->GetBits(), orig->GetImageSize()), 0);
        // The recipe is kept before the undo below, since an undone step is dropped from the
        // recorded operations and there would be nothing left to save.
        modePage->OnSaveCommand(CEditModePage::ID_SAVERECIPE);
        EXPECT_TRUE(reports.empty());
        // The argument gives the direction: 0 takes a step back and 1 puts it forward again.
        m_viewer->GetEditManager()->UndoStep(0);
        ASSERT_EQ(m_viewer->GetUndoCount(1), 0);

        const CDIBPtr first = CDIBFactory::Acquire()->CopyDIB(m_viewer->GetShownDIB());
        ASSERT_TRUE(m_viewer->ShowImage(1, false));
        // The two pictures have the same size, so only different bytes tell that the session has
        // moved on to the second one. Reading earlier would take the first picture as the starting
        // point of the replay.
        ASSERT_TRUE(PumpUntilEditReady([&] {
            const CDIBPtr now = m_viewer->GetEditManager()->GetImage();
            return now.IsValid() && now->GetImageSize() == first->GetImageSize() &&
                   std::memcmp(now->GetBits(), first->GetBits(), first->GetImageSize()) != 0;
        }));
        const CDIBPtr second = CDIBFactory::Acquire()->CopyDIB(m_viewer->GetShownDIB());

        modePage->OnSaveCommand(CEditModePage::ID_APPLYRECIPE);
        EXPECT_TRUE(reports.empty()) << (reports.empty() ? std::string() : orquil::text::Utf16ToUtf8(reports.back()));
        ASSERT_EQ(m_viewer->GetUndoCount(1), 1);
        // Copied before the undo, because the shown picture is about to be taken back and edited
        // again by the direct application.
        const CDIBPtr replayed = CDIBFactory::Acquire()->CopyDIB(m_viewer->GetShownDIB());
        // The replay is undone so that the direct application starts from the same pixels.
        // Otherwise the step would be applied twice, and an inversion applied twice would even
        // give the untouched picture back.
        m_viewer->GetEditManager()->UndoStep(0);
        apply();
        ASSERT_EQ(m_viewer->GetUndoCount(1), 1);
        const CDIBPtr direct = m_viewer->GetShownDIB();
        ASSERT_EQ(replayed->GetImageSize(), direct->GetImageSize());
        EXPECT_EQ(std::memcmp(replayed->GetBits(), direct->GetBits(), direct->GetImageSize()), 0);
        // Without this check the comparison above would also pass if the replay and the direct
        // step had both done nothing.
        EXPECT_NE(std::memcmp(replayed->GetBits(), second->GetBits(), second->GetImageSize()), 0) << "the step ran";
    }

    // Declared first and so destroyed last, after the viewer that has files in this directory open
    // or listed.
    ScopedTempDir m_dir;
    DecoderPlugIns m_plugIns;
    std::unique_ptr<COptions> m_options;
    // The viewer is given the address of this pointer, not its value, so it has to stay in place
    // as long as the viewer lives.
    CSecondMonitorBar* m_secondMonitor = nullptr;
    std::unique_ptr<Viewer> m_viewer;
    // Not owned: the sheet belongs to the session, which destroys it with the tool.
    InvertSheet* m_sheet = nullptr;
};

TEST_F(ViewerEditModeTest, AFullSizeDecodeIsMadeOnceAndAtTheDepthAskedFor)
{
    // A page at its own size and depth is not decoded again: the same buffer comes back.
    Image* current = m_viewer->GetCurrentImage();
    ASSERT_NE(current, nullptr);
    ASSERT_TRUE(m_viewer->DecodeFullSize(current));
    // The pointer is held on to so that the second call can be checked against the very same
    // buffer. Equal pixels would not show that a second decode was avoided.
    const CDIBPtr first = current->GetPageDIB(-1);
    ASSERT_TRUE(first.IsValid());
    EXPECT_EQ(first->GetWidth(), 64);
    ASSERT_TRUE(m_viewer->DecodeFullSize(current));
    EXPECT_TRUE(current->GetPageDIB(-1) == first) << "decoded again";
    EXPECT_TRUE(m_viewer->GetEditSource() == first);

    // A fresh document of 16 bits per channel asked for depth decodes at that depth only where
    // the program edits at it; without the ask it comes at 8.
    const std::filesystem::path deepFile = m_dir.path() / "deep.tif";
    ASSERT_TRUE(WriteDeepTiff(deepFile));
    const std::u16string path = orquil::text::Utf8ToUtf16(deepFile.string());
    // Depth needs both the feature and the request: only then does the page have 64 bits a pixel.
    // If either is off it comes at 24, which is three channels of 8 bits.
    const struct {
        bool feature;
        bool deep;
        int bits;
    } cases[] = {{true, true, 64}, {false, true, 24}, {true, false, 24}};
    for (const auto& c : cases) {
        SCOPED_TRACE(std::to_string(c.feature) + " " + std::to_string(c.deep));
        SetFeatureEnabled(82, c.feature ? TRUE : FALSE);
        // A new document for each case, because a page decoded in an earlier round would already
        // have a depth and the case would test nothing.
        Image fresh(path.c_str(), 0);
        ASSERT_EQ(fresh.ReadAllPageInfo(), 0);
        ASSERT_TRUE(m_viewer->DecodeFullSize(&fresh, c.deep));
        const CDIBPtr page = fresh.GetPageBestDIB(-1);
        ASSERT_TRUE(page.IsValid());
        EXPECT_EQ(page->GetBitCount(), c.bits);
        EXPECT_EQ(page->GetWidth(), 64);
    }
    // The feature switch lives outside the fixture, so it is put back on for the tests that
    // follow.
    SetFeatureEnabled(82, TRUE);
}

// Runs the same open, apply, undo and redo with the depth feature off and on, and compares the
// pixel format at each stage. Only the deep round saves, as that is where the file can show
// whether the 16 bits survived the whole way.
TEST_F(ViewerEditModeTest, APictureOf16BitsPerChannelIsEditedUndoneAndSavedAtThatDepth)
{
    const struct {
        bool feature;
        int format;
        const char* name;
    } cases[] = {{false, PF_RGB24, "deep-off.tif"}, {true, PF_RGB64, "deep-on.tif"}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.feature ? "feature on" : "feature off");
        // Set before the file is opened, since the decode picks its depth from the feature.
        SetFeatureEnabled(82, c.feature ? TRUE : FALSE);
        const std::filesystem::path deepFile = m_dir.path() / c.name;
        ASSERT_TRUE(WriteDeepTiff(deepFile));
        const std::u16string path = orquil::text::Utf8ToUtf16(deepFile.string());
        const std::vector<std::u16string> paths = {path};
        ViewerOpenRequest request;
        request.paths = &paths;
        request.startIndex = 0;
        request.listMode = ViewerOpenRequest::Replace;
        request.flags = 0;
        ASSERT_TRUE(m_viewer->OnOpenRequest(request));
        ASSERT_TRUE(PumpUntilEditReady(
            [&] { return m_viewer->GetCurrentImage() && m_viewer->GetCurrentImage()->IsDecodeComplete(); }));
        CEditMgr* session = EnterWithTool();
        ASSERT_TRUE(m_viewer->m_inEditMode);
        const CDIBPtr start = session->GetImage();
        ASSERT_TRUE(start.IsValid());
        EXPECT_EQ(start->GetPixelFormat(), c.format);
        EXPECT_EQ(start->GetWidth(), 64);
        // The bytes are copied out, so the comparison after the undo does not depend on whether
        // the session hands back the same buffer or a new one.
        const std::vector<BYTE> before(start->GetBits(), start->GetBits() + start->GetImageSize());

        // The applied tool is one step of the frame's buffer at the session's depth; undo gives
        // back the very samples.
        ASSERT_EQ(session->OpenTool(u"COLOR", 6, 0, 0), 1);
        // Apply renders the open tool into the frame's undo buffer and closes the tool, so the
        // step count and the shown picture can be checked directly afterwards.
        session->Apply(0, 0);
        ASSERT_EQ(m_viewer->GetUndoCount(1), 1);
        EXPECT_EQ(m_viewer->GetShownDIB()->GetPixelFormat(), c.format);
        session->UndoStep(0);
        const CDIBPtr undone = session->GetImage();
        ASSERT_EQ(undone->GetImageSize(), before.size());
        EXPECT_TRUE(std::equal(before.begin(), before.end(), undone->GetBits()));
        // Redo brings the inversion back, so the deep round below has an edit to save and the
        // other round has one to take back.
        session->UndoStep(1);
        EXPECT_EQ(m_viewer->GetShownDIB()->GetPixelFormat(), c.format);

        if (c.feature) {
            // Saved in place, the file keeps its 16 bits: each sample inverted exactly.
            SaveAsRequest* seen = nullptr;
            // The runner takes the place of the save dialog: it fills in the request and then runs
            // the real save without progress or failure windows. Setting useTargetPath makes the
            // save write to the path already in the request instead of asking for a name.
            m_viewer->SetSaveRunner([&](SaveAsRequest& save) {
                seen = &save;
                save.useTargetPath = 1;
                save.showProgress = 0;
                save.reportFailure = 0;
                return RunSaveAsDialog(save);
            });
            ASSERT_TRUE(m_viewer->SaveEditedImage(1, {}, nullptr, 0, 0, 0, 1, 0));
            ASSERT_NE(seen, nullptr);
            // Row 5 is read back from the file itself, so the check covers the encoder and not
            // only the buffer in memory. Its first sample was 35 and has to come back as 65500.
            const auto [bits, row] = ReadDeepTiffRow(deepFile, 5);
            ASSERT_EQ(bits, 16);
            ASSERT_GE(row.size(), 6u);
            for (int x = 0; x < 6; ++x)
                EXPECT_EQ(row[static_cast<std::size_t>(x)], 65535 - DeepSample(x, 5)) << x;
            // The runner captured a variable of this block by reference and must not outlive it.
            m_viewer->SetSaveRunner({});
        } else {
            // Nothing is left to ask about when the next picture opens.
            session->UndoStep(0);
        }
        m_viewer->ExitEditMode(0);
        ASSERT_FALSE(m_viewer->m_inEditMode);
    }
    SetFeatureEnabled(82, TRUE);
}

// Saves twice in a row over the same file. After each save the originals folder must still hold
// the bytes from before any edit, the undo list must be empty, and the session must have started
// again on what was written.
TEST_F(ViewerEditModeTest, SaveInEditModeKeepsTheOriginalFirstAndLeavesNothingUnsaved)
{
    const fs::path file = m_dir.path() / "p1.jpg";
    const fs::path kept(orquil::text::Utf16ToUtf8(GetOriginalsPath(orquil::text::Utf8ToUtf16(file.string()))));
    // The whole file is read before the session starts and is the reference for both rounds.
    const std::string untouched = ReadFile(file);
    m_viewer->SetSaveRunner([](SaveAsRequest& save) {
        save.useTargetPath = 1;
        save.showProgress = 0;
        save.reportFailure = 0;
        return RunSaveAsDialog(save);
    });
    // The scripted service answers prompts in place of message boxes and records the questions. No
    // answer is queued here, because this test expects that nothing is asked.
    orquil::window::CScriptedPromptService prompts;
    orquil::window::CScopedPromptService scoped(&prompts);
    CEditMgr* session = EnterWithTool();
    // Two rounds: the second save keeps the first original, never the once-edited file.
    for (int round = 0; round < 2; ++round) {
        SCOPED_TRACE(round);
        const BYTE before = FirstByteShown();
        ASSERT_EQ(session->OpenTool(u"COLOR", 6, 0, 0), 1);
        session->Apply(0, 0);
        ASSERT_EQ(m_viewer->GetUndoCount(1), 1);
        // The file as it stands before this round's save: the original in round one, the
        // once-saved file in round two. The check after the save therefore sees each write on its
        // own.
        const std::string edited = ReadFile(file);
        m_viewer->GetEditPanelFaces()->GetEditModePage()->OnSaveCommand(CEditModePage::ID_SAVE);
        EXPECT_NE(ReadFile(file), edited) << "the edit is not written";
        ASSERT_TRUE(fs::exists(kept)) << "no original is kept";
        EXPECT_TRUE(ReadFile(kept) == untouched) << "the kept original is not the file as it was";
        // Saved is saved: no step left to ask about, the session on the saved picture.
        EXPECT_EQ(m_viewer->GetUndoCount(1), 0);
        EXPECT_FALSE(m_viewer->IsModifiedInView());
        const auto editedTab = [&] { return m_viewer->GetViewTabs()->GetTabs()->tabText(ViewTabIndices::edited); };
        // The session takes up the saved file through the event loop, so this is waited for. JPEG
        // does not give back exact values, hence the margin of 8: a byte of 40 should return near
        // 215. The caption must have lost the step's name as well.
        EXPECT_TRUE(PumpUntilEditReady([&] {
            const CDIBPtr now = session->GetImage();
            return now.IsValid() && std::abs(now->GetBits()[0] - (255 - before)) <= 8 &&
                   editedTab() == QStringLiteral("Edited");
        })) << "the session does not start afresh on the saved picture: " << editedTab().toStdString();
    }
    ASSERT_TRUE(m_viewer->ShowImage(1, false));
    // The streamed text is evaluated only when the expectation fails, so front() is not called on
    // an empty list.
    EXPECT_TRUE(prompts.Questions().empty()) << orquil::text::Utf16ToUtf8(prompts.Questions().front().text);
    m_viewer->ExitEditMode(0);
    m_viewer->SetSaveRunner({});
}

// With the second picture still decoded beside the first, a copy inserted between them takes over
// index 1. The test checks that the kept picture moves along to its new index, and that stepping
// to index 1 decodes the copy instead of showing what used to be there.
TEST_F(ViewerEditModeTest, ACopySavedInEditModeIsListedAfterTheFileAndShownAsItselfNotAsTheKeptNeighbour)
{
    const auto name = [&](int index) {
        return fs::path(orquil::text::Utf16ToUtf8(m_viewer->GetEntries().GetAt(index)->GetPath())).filename().string();
    };
    // Stepping back from the second picture keeps it decoded beside the first.
    ASSERT_TRUE(m_viewer->ShowImage(1, false));
    ASSERT_TRUE(PumpUntilEditReady(
        [&] { return m_viewer->GetCurrentImage() && m_viewer->GetCurrentImage()->IsDecodeComplete(); }));
    const BYTE second = FirstByteShown();
    ASSERT_TRUE(m_viewer->ShowImage(0, false));
    ASSERT_TRUE(PumpUntilEditReady(
        [&] { return m_viewer->GetCurrentImage() && m_viewer->GetCurrentImage()->IsDecodeComplete(); }));
    // A precondition, not the subject: if the second picture were no longer kept as a neighbour,
    // there would be no stale picture to mistake for the copy.
    ASSERT_TRUE(m_viewer->GetPrevIndex() == 1 || m_viewer->GetNextIndexSlot() == 1);
    const BYTE first = FirstByteShown();
    // The last check allows a JPEG error of 8, so the two pictures have to lie further apart than
    // that.
    ASSERT_GT(std::abs(first - second), 8) << "the pictures must tell apart";

    const fs::path copy = m_dir.path() / "p1 copy.jpg";
    m_viewer->SetSaveRunner([&](SaveAsRequest& save) {
        save.targetPath = orquil::text::Utf8ToUtf16(copy.string());
        save.useTargetPath = 1;
        save.showProgress = 0;
        save.reportFailure = 0;
        return RunSaveAsDialog(save);
    });
    orquil::window::CScriptedPromptService prompts;
    orquil::window::CScopedPromptService scoped(&prompts);
    CEditMgr* session = EnterWithTool();
    ASSERT_EQ(session->OpenTool(u"COLOR", 6, 0, 0), 1);
    session->Apply(0, 0);
    ASSERT_TRUE(m_viewer->SaveEditedImage(0, {}, nullptr, 0, 1, 0, 0, 0));
    ASSERT_TRUE(fs::exists(copy));
    // The list is now p1, the copy, p2, and the frame stays at index 0. The second picture has
    // moved from index 1 to index 2.
    ASSERT_EQ(m_viewer->GetEntries().GetCount(), 3);
    EXPECT_EQ(name(1), "p1 copy.jpg");
    EXPECT_EQ(name(m_viewer->GetCurrent()), "p1.jpg");
    // What stays decoded is the second picture, at its new place.
    for (const int kept : {m_viewer->GetPrevIndex(), m_viewer->GetNextIndexSlot()})
        if (kept >= 0)
            EXPECT_EQ(name(kept), "p2.jpg");
    // The session moves onto the copy's own pixels, not the neighbour's.
    prompts.QueueAnswer(IDNO);
    // The answer No queued above is for the question that leaving an edited picture can raise. The
    // test does not check that it was asked.
    ASSERT_TRUE(m_viewer->ShowImage(1, false));
    EXPECT_EQ(name(m_viewer->GetCurrent()), "p1 copy.jpg");
    // The copy holds the inverted first picture, so the session's first byte must lie near 255 -
    // first once the copy has been decoded.
    EXPECT_TRUE(PumpUntilEditReady([&] {
        const CDIBPtr now = session->GetImage();
        return now.IsValid() && std::abs(now->GetBits()[0] - (255 - first)) <= 8;
    })) << "the session edits another picture than the copy";
    m_viewer->ExitEditMode(0);
    m_viewer->SetSaveRunner({});
}

// An open tool with nothing applied yet must still count as unsaved work. The same question is
// answered twice: Cancel has to leave everything as it is, and Yes has to apply the tool before
// the save runs.
TEST_F(ViewerEditModeTest, LeavingAPictureWhoseOpenToolHoldsWorkAsksAndSavesTheWorkApplied)
{
    int saves = 0;
    int stepsSaved = -1;
    // The runner notes the step count at the moment it is called, which shows whether the tool was
    // applied before or after the save. It returns success without writing a file. The start value
    // of -1 tells a save that did not run from one that ran with no steps.
    m_viewer->SetSaveRunner([&](SaveAsRequest&) {
        ++saves;
        stepsSaved = m_viewer->GetUndoCount(1);
        return true;
    });
    orquil::window::CScriptedPromptService prompts;
    orquil::window::CScopedPromptService scoped(&prompts);
    CEditMgr* session = EnterWithTool();
    ASSERT_EQ(session->OpenTool(u"COLOR", 6, 0, 0), 1);
    ASSERT_EQ(m_viewer->GetUndoCount(1), 0) << "nothing applied yet";
    // Cancel keeps the frame on the picture, the tool open.
    prompts.QueueAnswer(IDCANCEL);
    // ConfirmLeaveImage returns 0 when the frame has to stay on the picture and 1 when it may go
    // on. An answer used up from the queue is the proof that the question was put.
    EXPECT_EQ(m_viewer->ConfirmLeaveImage(0), 0);
    EXPECT_EQ(prompts.PendingAnswers(), 0u) << "the user was not asked";
    EXPECT_NE(session->GetSheet(), nullptr);
    EXPECT_EQ(saves, 0);
    // Yes applies the tool's work and saves it with the picture.
    prompts.QueueAnswer(IDYES);
    EXPECT_EQ(m_viewer->ConfirmLeaveImage(0), 1);
    EXPECT_EQ(prompts.PendingAnswers(), 0u);
    EXPECT_EQ(session->GetSheet(), nullptr);
    EXPECT_EQ(saves, 1);
    EXPECT_EQ(stepsSaved, 1) << "the tool's work was not in what was saved";
    m_viewer->ExitEditMode(0);
    m_viewer->SetSaveRunner({});
}

TEST_F(ViewerEditModeTest, FileSaveInEditModeSavesOnceAStepIsAppliedAndNotWhileAToolIsOpen)
{
    // Collects the in-place flag of each save request, so both the number of saves and their order
    // can be compared in one go.
    std::vector<int> inPlace;
    // Returning false reports the save as not done. The runner writes nothing, and the applied
    // step is there for the Save As that follows and for the undo at the end.
    m_viewer->SetSaveRunner([&](SaveAsRequest& save) {
        inPlace.push_back(save.useTargetPath);
        return false;
    });
    CEditMgr* session = EnterWithTool();
    // The greyed Save's tip says what to do first, in the File menu too.
    EXPECT_FALSE(m_viewer->IsEditCommandEnabled(VIEWER_FILE_SAVE)) << "nothing to save yet";
    // The reason is a text's resource number: one for no step applied, another for a tool still
    // open, and 0 once saving is possible.
    EXPECT_EQ(m_viewer->SaveGreyedReason(), 42190u);
    // The bundle is global, so it is loaded only if it was missing and unloaded only in that case.
    // Another test may depend on the state it was found in.
    const bool loaded = orquil::lang::IsBundleLoaded();
    if (!loaded)
        ASSERT_TRUE(orquil::lang::LoadBundle(ORQUIL_LANGUAGE_BUNDLE));
    QAction* save = nullptr;
    // Walks the menu bar and its submenus for the action with the Save command. It is a
    // std::function because a lambda held in an auto variable cannot call itself by name.
    const std::function<void(QWidget*)> find = [&](QWidget* menu) {
        for (QAction* action : menu->actions())
            if (QMenu* sub = action->menu())
                find(sub);
            else if (orquil::widgets::GetActionCommandId(action) == VIEWER_FILE_SAVE)
                save = action;
    };
    find(m_viewer->GetMenuBar());
    ASSERT_NE(save, nullptr);
    // The signal is sent by hand because the offscreen test opens no menu. The item's state and
    // tip are read right after it, as a user opening the menu would see them.
    Q_EMIT qobject_cast<QMenu*>(save->parent())->aboutToShow();
    EXPECT_FALSE(save->isEnabled());
    EXPECT_EQ(save->toolTip().toStdString(), "Nothing to save yet: apply a change to the picture first.");
    if (!loaded)
        orquil::lang::UnloadBundle();
    // Running the command directly goes round the greyed menu item, so the frame itself must
    // refuse it and the runner must not be reached.
    m_viewer->RunCommand(VIEWER_FILE_SAVE);
    EXPECT_TRUE(inPlace.empty());
    ASSERT_EQ(session->OpenTool(u"COLOR", 6, 0, 0), 1);
    EXPECT_FALSE(m_viewer->IsEditCommandEnabled(VIEWER_FILE_SAVE)) << "the open tool's work is not applied";
    EXPECT_FALSE(m_viewer->IsEditCommandEnabled(VIEWER_FILE_SAVEAS));
    EXPECT_EQ(m_viewer->SaveGreyedReason(), 42191u);
    session->Apply(0, 0);
    EXPECT_TRUE(m_viewer->IsEditCommandEnabled(VIEWER_FILE_SAVE));
    EXPECT_EQ(m_viewer->SaveGreyedReason(), 0u);
    m_viewer->RunCommand(VIEWER_FILE_SAVE);
    m_viewer->RunCommand(VIEWER_FILE_SAVEAS);
    EXPECT_EQ(inPlace, (std::vector<int>{1, 0})) << "Save writes in place, Save As asks for a name";
    session->UndoStep(0);
    m_viewer->ExitEditMode(0);
    m_viewer->SetSaveRunner({});
}

TEST_F(ViewerEditModeTest, TheEditPagesSaveMenuOffersSaveForTheFilesOwnFormatOnceAStepIsApplied)
{
    const bool loaded = orquil::lang::IsBundleLoaded();
    if (!loaded)
        ASSERT_TRUE(orquil::lang::LoadBundle(ORQUIL_LANGUAGE_BUNDLE));
    // Builds the menu anew on every call, so the result reflects the state at that moment: 1 for
    // an enabled Save, 0 for a greyed one and -1 when the menu has no such item. The -1 keeps a
    // missing item from passing as a greyed one.
    const auto saveItem = [&]() -> int {
        const std::unique_ptr<QMenu> menu = m_viewer->GetEditPanelFaces()->GetEditModePage()->BuildSaveMenu();
        for (const QAction* action : menu->actions())
            if (orquil::ui::GetActionCommand(action) == CEditModePage::ID_SAVE)
                return action->isEnabled() ? 1 : 0;
        return -1;
    };
    CEditMgr* session = EnterWithTool();
    EXPECT_TRUE(m_viewer->CanSaveCurrentFormat());
    EXPECT_EQ(saveItem(), 0) << "nothing to save yet";
    ASSERT_EQ(session->OpenTool(u"COLOR", 6, 0, 0), 1);
    session->Apply(0, 0);
    EXPECT_EQ(saveItem(), 1);
    session->UndoStep(0);
    m_viewer->ExitEditMode(0);

    if (!loaded)
        orquil::lang::UnloadBundle();
}

// Follows the filmstrip through every way a tool can end: applied, cancelled, and the session left
// with the tool open. In each the strip must return, except when the user had hidden it before the
// tool was opened.
TEST_F(ViewerEditModeTest, AnOpenToolTakesTheFilmstripsRoomUntilItClosesAndItsCommandWaits)
{
    // Asks the frame for the command's state as its menus would, and drops the checked flag, which
    // the test has no use for.
    auto enabled = [&](WORD command) {
        bool on = false, checked = false;
        m_viewer->GetMenuCommandState(command, on, checked);
        return on;
    };
    CViewerThumbnailListWrapper* strip = m_viewer->GetFilmstrip();
    ASSERT_NE(strip, nullptr);
    CEditMgr* session = EnterWithTool();
    ASSERT_TRUE(m_viewer->m_inEditMode);
    // The session's own layout of the panes may have left it away.
    if (!strip->isVisible())
        m_viewer->RunCommand(Viewer::VIEWER_VIEW_FILMSTRIP);
    ASSERT_TRUE(strip->isVisible());
    EXPECT_TRUE(enabled(Viewer::VIEWER_VIEW_FILMSTRIP));
    // Applied or cancelled, the tool gives the room back.
    for (const bool apply : {true, false}) {
        SCOPED_TRACE(apply ? "applied" : "cancelled");
        ASSERT_EQ(session->OpenTool(u"COLOR", 6, 0, 0), 1);
        EXPECT_FALSE(strip->isVisible());
        EXPECT_FALSE(enabled(Viewer::VIEWER_VIEW_FILMSTRIP));
        EXPECT_FALSE(enabled(VIEWER_VIEW_INFOPALETTE));
        // The command is run although it is greyed. If it still switched the strip, the strip
        // would appear over the open tool or would be left hidden after it.
        m_viewer->RunCommand(Viewer::VIEWER_VIEW_FILMSTRIP);
        EXPECT_FALSE(strip->isVisible());
        if (apply)
            session->Apply(0, 0);
        else
            session->CloseTool(1);
        ASSERT_EQ(session->GetSheet(), nullptr);
        EXPECT_TRUE(strip->isVisible());
        EXPECT_TRUE(enabled(Viewer::VIEWER_VIEW_FILMSTRIP));
    }
    // Takes back the single step from the applied round, so the rest of the test has no unsaved
    // edit.
    session->UndoStep(0);
    // A filmstrip the user put away stays away after the tool.
    m_viewer->RunCommand(Viewer::VIEWER_VIEW_FILMSTRIP);
    ASSERT_FALSE(strip->isVisible());
    ASSERT_EQ(session->OpenTool(u"COLOR", 6, 0, 0), 1);
    session->CloseTool(1);
    EXPECT_FALSE(strip->isVisible());
    m_viewer->RunCommand(Viewer::VIEWER_VIEW_FILMSTRIP);
    ASSERT_TRUE(strip->isVisible());
    // A session left with its tool open is back in View with the filmstrip.
    ASSERT_EQ(session->OpenTool(u"COLOR", 6, 0, 0), 1);
    ASSERT_FALSE(strip->isVisible());
    m_viewer->LeaveEditSession();
    ASSERT_FALSE(m_viewer->m_inEditMode);
    EXPECT_TRUE(strip->isVisible());
}

TEST_F(ViewerEditModeTest, TheFilmstripsCaptionAsksForAToolWhileTheSessionRunsAndNotAfter)
{
    CViewerThumbnailListWrapper* strip = m_viewer->GetFilmstrip();
    ASSERT_NE(strip, nullptr);
    // Read before the session starts, since this is the caption that has to come back when it
    // ends.
    const QString viewCaption = strip->windowTitle();
    ASSERT_TRUE(m_viewer->StartEditMode());
    EXPECT_EQ(strip->windowTitle(), EditPanelText(kPanelStatusText));
    // Two empty captions would also be equal, so the text is checked to be there.
    EXPECT_FALSE(strip->windowTitle().isEmpty());
    m_viewer->ExitEditMode(0);
    ASSERT_FALSE(m_viewer->m_inEditMode);
    EXPECT_EQ(strip->windowTitle(), viewCaption);
}

// The frame and the session each have a view of the current picture, and the frame's undo and redo
// commands have to move both. The test therefore reads the step count from the frame and the
// pixels from the session.
TEST_F(ViewerEditModeTest, TheUndoAndRedoCommandsStepTheSessionsPictureToo)
{
    CEditMgr* session = EnterWithTool();
    ASSERT_TRUE(m_viewer->m_inEditMode);
    const BYTE before = session->GetImage()->GetBits()[0];
    ASSERT_EQ(session->OpenTool(u"COLOR", 6, 0, 0), 1);
    session->Apply(0, 0);
    session->CloseTool(0);
    ASSERT_EQ(m_viewer->GetUndoCount(1), 1);
    const BYTE edited = session->GetImage()->GetBits()[0];
    ASSERT_NE(edited, before);

    // The frame's undo takes the step back in the session: its picture is the one before the step.
    ASSERT_TRUE(m_viewer->IsEditCommandEnabled(VIEWER_EDIT_UNDO));
    m_viewer->RunCommand(VIEWER_EDIT_UNDO);
    EXPECT_EQ(m_viewer->GetUndoCount(1), 0);
    EXPECT_EQ(session->GetImage()->GetBits()[0], before);
    ASSERT_TRUE(m_viewer->IsEditCommandEnabled(VIEWER_EDIT_REDO));
    m_viewer->RunCommand(VIEWER_EDIT_REDO);
    EXPECT_EQ(m_viewer->GetUndoCount(1), 1);
    EXPECT_EQ(session->GetImage()->GetBits()[0], edited);
    // While the effects browser is open the steps wait for it.
    class EffectsSheet : public InvertSheet {
    public:
        std::u16string GetKey() const override { return u"EFFECTS"; }
    };
    // The replacement sheet differs from the inverting one in its key alone, so what holds the
    // undo commands back is the key EFFECTS and not anything in the page.
    session->SetSheetMaker(
        [](const std::u16string&, int, int, int, CEditMgr&) { return std::make_unique<EffectsSheet>(); });
    ASSERT_EQ(session->OpenTool(u"EFFECTS", 6, 0, 0), 1);
    EXPECT_FALSE(m_viewer->IsEditCommandEnabled(VIEWER_EDIT_UNDO));
    EXPECT_FALSE(m_viewer->IsEditCommandEnabled(VIEWER_EDIT_UNDOALL));
    // Run in spite of the greyed state: the step count has to stay at 1, because the sheet open in
    // front still works on the picture as it is.
    m_viewer->RunCommand(VIEWER_EDIT_UNDO);
    EXPECT_EQ(m_viewer->GetUndoCount(1), 1);
    session->CloseTool(0);
    // Undo all, as well.
    m_viewer->RunCommand(VIEWER_EDIT_UNDOALL);
    EXPECT_EQ(m_viewer->GetUndoCount(1), 0);
    EXPECT_EQ(session->GetImage()->GetBits()[0], before);
    m_viewer->ExitEditMode(0);
}

TEST_F(ViewerEditModeTest, UndoAllSaysSoOverTheViewTabsAndPaintsTheEditedViewOnceAtTheEnd)
{
    CEditMgr* session = EnterWithTool();
    ASSERT_TRUE(m_viewer->m_inEditMode);
    const BYTE before = session->GetImage()->GetBits()[0];
    // Two steps, so that an undo of all is more than a single undo and a message or repaint for
    // each step would be noticed.
    for (int step = 0; step < 2; ++step) {
        ASSERT_EQ(session->OpenTool(u"COLOR", 6, 0, 0), 1);
        session->Apply(0, 0);
        session->CloseTool(0);
    }
    ASSERT_EQ(m_viewer->GetUndoCount(1), 2);

    // Watches the view tabs for the message shown over them while the steps are taken back.
    class Watch : public QObject {
    public:
        // The message numbers in the order they became visible. Comparing the whole list later
        // also catches a message that was shown twice.
        std::vector<int> shown;
        bool eventFilter(QObject* watched, QEvent* event) override
        {
            // The message window does not exist yet when watching starts, so the filter is passed
            // on to children as they are added. Their Show event then reaches this filter too.
            if (event->type() == QEvent::ChildAdded)
                static_cast<QChildEvent*>(event)->child()->installEventFilter(this);
            else if (event->type() == QEvent::Show && watched->parent() != nullptr &&
                     orquil::edit::CurrentScreenMessage() == watched)
                shown.push_back(orquil::edit::CurrentScreenMessage()->GetId());
            // Returning false lets the event go on to its receiver, so the watching changes
            // nothing.
            return false;
        }
    } watch;
    m_viewer->GetViewTabs()->installEventFilter(&watch);
    m_viewer->RunCommand(VIEWER_EDIT_UNDOALL);
    m_viewer->GetViewTabs()->removeEventFilter(&watch);

    EXPECT_EQ(m_viewer->GetUndoCount(1), 0);
    EXPECT_EQ(session->GetImage()->GetBits()[0], before);
    EXPECT_EQ(watch.shown, std::vector<int>{456});
    EXPECT_FALSE(orquil::edit::IsScreenMessageShown(456));
    // The view's updates are held while the steps are taken back, and they must be switched on
    // again at the end or the view would no longer repaint.
    EXPECT_TRUE(m_viewer->GetViewTabs()->GetEditedView()->updatesEnabled());
    m_viewer->ExitEditMode(0);
}

TEST_F(ViewerEditModeTest, TheEditCommandEntersEditModeOnTheShownPicture)
{
    m_viewer->RunCommand(VIEWER_EDITMODE);
    ASSERT_TRUE(m_viewer->m_inEditMode);
    CEditMgr* session = m_viewer->GetEditManager();
    ASSERT_NE(session, nullptr);
    EXPECT_EQ(session->GetImage()->GetWidth(), 64);
    EXPECT_EQ(session->GetHostTag(), kEditSessionHostTag);
    EXPECT_TRUE(m_viewer->GetEditPanel()->isVisible());
    EXPECT_TRUE(m_viewer->GetViewTabs()->isVisible());
    // The edit views paint through the viewer's colour managers, and the session's pages get the
    // shown screen's manager from them.
    ASSERT_NE(m_viewer->GetColorManager(), nullptr);
    for (CEditDIBView* view : {m_viewer->GetViewTabs()->GetOriginalView(), m_viewer->GetViewTabs()->GetEditedView(),
                               m_viewer->GetViewTabs()->GetPreviewView()})
        EXPECT_EQ(view->GetColorManagerRef().get(), m_viewer->GetColorManager());
    EXPECT_EQ(session->GetDisplayColorManager().Get(),
              m_viewer->GetColorManager()->GetManagerForWindow(m_viewer->GetViewTabs()->GetEditedView()->GetSafeHwnd()).Get());
    // A second start while a session runs is refused with false.
    EXPECT_FALSE(m_viewer->StartEditMode()); // one session at a time
    m_viewer->RunCommand(VIEWER_EXITEDITMODE);
    EXPECT_FALSE(m_viewer->m_inEditMode);
    EXPECT_FALSE(m_viewer->GetEditPanel()->isVisible());
}

TEST_F(ViewerEditModeTest, TheEditViewsShowTheViewersBackgroundThroughItsGamma)
{
    // The options are set before Edit mode is entered, so this half of the test checks what the
    // views are given at the start. The second half changes the options with the session already
    // running.
    WithOptionGroup(m_options->GetViewerOptions(), [](CViewerOptions& viewer) {
        viewer.ViewerBackgroundStyle = 1;
        viewer.ViewerBackgroundColour = RGB(0, 255, 0);
    });
    WithOptionGroup(m_options->GetDisplayOptions(), [](CDisplayOptions& display) {
        display.UseGamma = 1;
        display.GammaVal = 1.8;
    });
    m_viewer->RunCommand(VIEWER_EDITMODE);
    ASSERT_TRUE(m_viewer->m_inEditMode);
    CViewTabManager* tabs = m_viewer->GetViewTabs();
    const std::vector<CEditDIBView*> views = {tabs->GetOriginalView(), tabs->GetEditedView(), tabs->GetPreviewView()};
    for (CEditDIBView* view : views) {
        LayerViewOptions record;
        view->GetDisplayOptions(&record);
        // Green at full strength is a good test colour here: channel values of 0 and 255 stay the
        // same under any gamma, so the grabbed pixel below can be compared exactly although a
        // gamma of 1.8 is in force.
        EXPECT_EQ(record.background, RGB(0, 255, 0));
        EXPECT_DOUBLE_EQ(record.gamma, 1.8);
        EXPECT_EQ(record.backgroundPattern, nullptr);
    }
    // The small picture leaves the background around it.
    EXPECT_EQ(tabs->GetCurrentView()->grab().toImage().pixelColor(2, 2), QColor(0, 255, 0));

    // A tiled picture, applied with the options, while a tool's selection word is in force.
    const fs::path tile = m_dir.path() / "tile.png";
    // A tile of one red and one blue pixel shows both its size and its repetition in any two
    // neighbouring pixels of a row.
    QImage pair(2, 1, QImage::Format_RGB32);
    pair.setPixelColor(0, 0, Qt::red);
    pair.setPixelColor(1, 0, Qt::blue);
    ASSERT_TRUE(pair.save(QString::fromStdString(tile.string()), "PNG"));
    WithOptionGroup(m_options->GetViewerOptions(), [&](CViewerOptions& viewer) {
        viewer.ViewerBackgroundStyle = 2;
        viewer.ViewerBackgroundImage = orquil::text::Utf8ToUtf16(tile.string());
    });
    WithOptionGroup(m_options->GetDisplayOptions(), [](CDisplayOptions& display) { display.UseGamma = 0; });
    // The edited view's options are read, changed in one field and written back, so the tool's
    // word is set without disturbing the rest. The background applied next has to change its own
    // fields in the same record and leave this one.
    LayerViewOptions held;
    tabs->GetEditedView()->GetDisplayOptions(&held);
    held.mouseMode = 3;
    tabs->GetEditedView()->SetDisplayOptions(&held);
    // The tile is loaded first because ApplyBackground hands the loaded tile to the views.
    m_viewer->GetPeriphery()->LoadBackgroundTile();
    m_viewer->GetPeriphery()->ApplyBackground();
    for (CEditDIBView* view : views) {
        LayerViewOptions record;
        view->GetDisplayOptions(&record);
        // With UseGamma off the views get 1.0, although the stored value is still 1.8.
        EXPECT_DOUBLE_EQ(record.gamma, 1.0);
        ASSERT_NE(record.backgroundPattern, nullptr);
        EXPECT_EQ(record.backgroundPattern->size(), QSize(2, 1));
    }
    tabs->GetEditedView()->GetDisplayOptions(&held);
    EXPECT_EQ(held.mouseMode, 3) << "the tool's word stays";
    const QImage shot = tabs->GetCurrentView()->grab().toImage();
    // Where the tiling starts is not fixed, so the two neighbours may come as red and blue or the
    // other way round. A set compares them without regard to order, and two pixels of the same
    // colour would fail.
    const std::set<QRgb> colours = {shot.pixel(2, 2), shot.pixel(3, 2)};
    EXPECT_EQ(colours, (std::set<QRgb>{QColor(Qt::red).rgb(), QColor(Qt::blue).rgb()}));
    m_viewer->ExitEditMode(0);
}

// The basic path of an edit: open, apply, one step with the page's title as its name, then undo.
// The frame's picture, the session's picture and the tab's caption must agree at the end of it.
TEST_F(ViewerEditModeTest, AnAppliedToolIsOneUndoStepOfTheFrame)
{
    CEditMgr* session = EnterWithTool();
    const BYTE before = FirstByteShown();
    ASSERT_EQ(session->OpenTool(u"COLOR", 6, 0, 0), 1);
    EXPECT_EQ(m_viewer->GetEditPanelFaces()->currentIndex(), 1); // the filter dialog host
    session->Apply(0, 0);
    EXPECT_EQ(m_viewer->GetUndoCount(1), 1);
    EXPECT_EQ(m_viewer->GetUndoName(), u"Invert");
    EXPECT_EQ(FirstByteShown(), 255 - before);
    EXPECT_EQ(session->GetSheet(), nullptr);
    EXPECT_EQ(m_viewer->GetViewTabs()->GetTabs()->tabText(ViewTabIndices::edited),
              QStringLiteral("Edited (Invert)"));
    session->UndoStep(0);
    EXPECT_EQ(FirstByteShown(), before);
    EXPECT_EQ(session->GetImage()->GetBits()[0], before);
    m_viewer->ExitEditMode(0);
    EXPECT_FALSE(m_viewer->m_inEditMode);
    EXPECT_EQ(FirstByteShown(), before); // the picture as the undo left it
}

TEST_F(ViewerEditModeTest, TheExposureToolOpensItsPageAndAppliesAsOneNamedStep)
{
    ASSERT_TRUE(m_viewer->StartEditMode());
    CEditMgr* session = m_viewer->GetEditManager();
    const BYTE before = FirstByteShown();
    ASSERT_EQ(session->OpenTool(u"EXPOSURE", 2, 0, 0), 1);
    auto* sheet = dynamic_cast<CExposureDlg*>(session->GetSheet());
    ASSERT_NE(sheet, nullptr);
    ASSERT_NE(sheet->GetWindow(), nullptr); // shown in the panel
    EXPECT_EQ(sheet->GetPageCount(), 1);
    sheet->GetBrightnessPage()->SetValues(60, 0, 0);
    // The title is read before Apply, because Apply closes the tool and the sheet and its pages go
    // with it.
    const std::u16string title = sheet->GetBrightnessPage()->GetPageTitle();
    session->Apply(0, 0); // closes the tool
    EXPECT_EQ(m_viewer->GetUndoCount(1), 1);
    EXPECT_EQ(m_viewer->GetUndoName(), title);
    EXPECT_GT(FirstByteShown(), before);
    EXPECT_EQ(session->GetSheet(), nullptr);
}

// A render can let other code run, and the frame may be asked to close in the middle of it. The
// session and the sheet are still in use on the call stack at that point, so the close must be put
// off until the render returns.
TEST_F(ViewerEditModeTest, ACloseDuringARenderWaitsForIt)
{
    CEditMgr* session = EnterWithTool();
    session->OpenTool(u"COLOR", -1, 0, 0);
    // Starts as true so that the test fails if the hook does not run at all.
    bool closedInside = true;
    m_sheet->duringRender = [&] {
        m_viewer->close();
        closedInside = !m_viewer->m_inEditMode;
    };
    session->RequestPreview(1, 0, 0, 0);
    // The timer handler is called directly, so the requested preview renders inside this call and
    // the hook has run when it returns.
    session->OnTimer(1);
    EXPECT_FALSE(closedInside);
    EXPECT_TRUE(m_viewer->m_inEditMode);
    // The hook captured a local variable by reference, so it is removed before that variable goes
    // out of scope. The sheet is still open here, which keeps m_sheet valid.
    m_sheet->duringRender = nullptr;
}

TEST_F(ViewerEditModeTest, TheGeometryAndTextToolsOpenTheirPagesAndACropApplies)
{
    ASSERT_TRUE(m_viewer->StartEditMode());
    CEditMgr* session = m_viewer->GetEditManager();
    for (const char16_t* key : {u"ROTATE", u"RESIZE", u"REDEYE", u"BORDERS", u"BUBBLETEXT", u"WATERMARK"}) {
        ASSERT_EQ(session->OpenTool(key, -1, 0, 0), 1);
        auto* sheet = dynamic_cast<CTabFilterSheet*>(session->GetSheet());
        ASSERT_NE(sheet, nullptr);
        EXPECT_GE(sheet->GetPageCount(), 1);
        session->CloseTool(1);
    }
    const int width = session->GetImage()->GetWidth();
    ASSERT_EQ(session->OpenTool(u"CROP", -1, 0, 0), 1);
    auto* crop = dynamic_cast<CCropDlgParent*>(session->GetSheet());
    ASSERT_NE(crop, nullptr);
    // The right and bottom edges are not part of the rectangle, so 4 to 24 gives a width of 20.
    crop->GetCropPage()->SetRect(RECT{4, 4, 24, 14});
    session->Apply(0, 0);
    EXPECT_EQ(m_viewer->GetUndoCount(1), 1);
    EXPECT_EQ(session->GetImage()->GetWidth(), 20);
    // The picture was not 20 wide to begin with, so the width above comes from the crop.
    EXPECT_NE(width, 20);
}

// A mouse gesture on an edit view at picture points (the views show the picture at 1:1).
void DragOnView(CEditDIBView* view, POINT from, POINT to, Qt::KeyboardModifiers keys = Qt::NoModifier)
{
    // Turns a picture point into view coordinates, and half a pixel more aims at the middle of the
    // pixel, so rounding cannot land on its neighbour.
    auto at = [view](POINT p) {
        const POINT c = view->ImageToView(p);
        return QPointF(c.x + 0.5, c.y + 0.5);
    };
    // The events are sent, not posted, so the view has handled each of them when the call returns.
    // Work that the view posts in reply still needs the event loop. The same point is given as the
    // local and the global position.
    auto send = [&](QEvent::Type type, QPointF point, Qt::MouseButton button, Qt::MouseButtons buttons) {
        QMouseEvent event(type, point, point, button, buttons, keys);
        QCoreApplication::sendEvent(view, &event);
    };
    send(QEvent::MouseButtonPress, at(from), Qt::LeftButton, Qt::LeftButton);
    // The move through the midpoint gives the tool a real drag and not a jump. As Qt has it, a
    // move names no button of its own and lists the left one as held, and the release lists none.
    send(QEvent::MouseMove, at(POINT{(from.x + to.x) / 2, (from.y + to.y) / 2}), Qt::NoButton, Qt::LeftButton);
    send(QEvent::MouseMove, at(to), Qt::NoButton, Qt::LeftButton);
    send(QEvent::MouseButtonRelease, at(to), Qt::LeftButton, Qt::NoButton);
}

// A right click on an edit view at a picture point (a clone source, ...).
void RightClickOnView(CEditDIBView* view, POINT point)
{
    const POINT c = view->ImageToView(point);
    const QPointF at(c.x + 0.5, c.y + 0.5);
    // Press and release are both sent at one point, with no move in between. The tools can
    // therefore take it as a click.
    QMouseEvent press(QEvent::MouseButtonPress, at, at, Qt::RightButton, Qt::RightButton, Qt::NoModifier);
    QCoreApplication::sendEvent(view, &press);
    QMouseEvent release(QEvent::MouseButtonRelease, at, at, Qt::RightButton, Qt::NoButton, Qt::NoModifier);
    QCoreApplication::sendEvent(view, &release);
}

const BYTE* ShownPixel(const CDIBPtr& image, int x, int y)
{
    return image->GetScanLine(image->GetHeight() - 1 - y) + 3 * x;
}

TEST_F(ViewerEditModeTest, ARectangleSelectionLimitsAnAppliedEffectToItsInside)
{
    ASSERT_TRUE(m_viewer->StartEditMode());
    CEditMgr* session = m_viewer->GetEditManager();
    // The selections page chooses the rectangle through the session.
    ASSERT_EQ(session->OpenTool(u"SELECTIONS", -1, 0, 0), 1);
    auto* sheet = dynamic_cast<CTabFilterSheet*>(session->GetSheet());
    ASSERT_NE(sheet, nullptr);
    auto* page = dynamic_cast<CSelectionToolsDlg*>(sheet->GetPage(0));
    ASSERT_NE(page, nullptr);
    page->SetRectangle(true);
    ASSERT_NE(m_viewer->GetDrawingTools()->GetTool(), nullptr);
    EXPECT_EQ(m_viewer->GetDrawingTools()->GetTool()->GetToolType(), kRectSelectTool);

    CEditDIBView* view = m_viewer->GetViewTabs()->GetCurrentView();
    // The drag selects columns 10 to 30 and rows 10 to 20. The points checked below are chosen
    // well away from its edges: (20, 15) inside, (50, 40) and (5, 5) outside.
    DragOnView(view, POINT{10, 10}, POINT{30, 20});
    // The new selection is posted: the session has it once the message is handled.
    ASSERT_TRUE(PumpUntilEditReady([&] { return session->GetMask().IsValid(); }));
    const CDIBPtr mask = session->GetMask();
    // The mask has one byte a pixel, so the column is the index itself: 255 is selected and 0 is
    // not.
    EXPECT_EQ(mask->GetScanLine(mask->GetHeight() - 1 - 15)[20], 255);
    EXPECT_EQ(mask->GetScanLine(mask->GetHeight() - 1 - 40)[50], 0);
    EXPECT_TRUE(m_viewer->GetViewTabs()->GetEditedView()->GetShownSelection() == mask);
    session->CloseTool(1);

    const CDIBPtr before = CDIBFactory::Acquire()->CopyDIB(m_viewer->GetShownDIB());
    // The inverting sheet is put in only now, because the selections page above had to come from
    // the session's own sheet maker.
    session->SetSheetMaker([this](const std::u16string&, int, int, int, CEditMgr&) {
        auto invert = std::make_unique<InvertSheet>();
        m_sheet = invert.get();
        return invert;
    });
    ASSERT_EQ(session->OpenTool(u"COLOR", 6, 0, 0), 1);
    session->Apply(0, 0);
    ASSERT_EQ(m_viewer->GetUndoCount(1), 1);
    const CDIBPtr after = m_viewer->GetShownDIB();
    EXPECT_EQ(ShownPixel(after, 20, 15)[1], 255 - ShownPixel(before, 20, 15)[1]) << "inside";
    EXPECT_EQ(ShownPixel(after, 50, 40)[1], ShownPixel(before, 50, 40)[1]) << "outside";
    EXPECT_EQ(ShownPixel(after, 5, 5)[1], ShownPixel(before, 5, 5)[1]) << "outside";
}

// One arrow key has several possible receivers: the zoomed edit view, the slider, the session and
// the frame's step to the next picture. The test moves the focus and the zoom from case to case
// and checks who acted by the scroll position, the slider's value and the current index.
TEST_F(ViewerEditModeTest, TheArrowsScrollAZoomedEditViewAndStepOnlyWhenItFits)
{
    // Two pictures that the image view fits: only the edit views know of the zoom below.
    std::vector<std::u16string> paths;
    for (const char* name : {"big1.jpg", "big2.jpg"}) {
        WriteTestJpeg(m_dir.path() / name, 1600, 1200, 40);
        paths.push_back(orquil::text::Utf8ToUtf16((m_dir.path() / name).string()));
    }
    ViewerOpenRequest request;
    request.paths = &paths;
    request.startIndex = 0;
    request.listMode = ViewerOpenRequest::Replace;
    request.flags = 0;
    ASSERT_TRUE(m_viewer->OnOpenRequest(request));
    ASSERT_TRUE(PumpUntilEditReady(
        [&] { return m_viewer->GetCurrentImage() && m_viewer->GetCurrentImage()->IsDecodeComplete(); }));
    ASSERT_TRUE(m_viewer->StartEditMode());
    CViewTabManager* tabs = m_viewer->GetViewTabs();
    ASSERT_TRUE(PumpUntilEditReady([&] { return tabs->isVisible() && tabs->GetCurrentView()->GetImageWidth() > 0; }));
    CEditDIBView* view = tabs->GetCurrentView();
    view->SetZoom(1, 1);
    POINT minimum{};
    POINT maximum{};
    view->GetScrollLimits(&minimum, &maximum);
    // At one to one a picture 1600 wide does not fit the window, so there is room to scroll.
    // Without it the arrow would be free to step to the next picture.
    ASSERT_GT(maximum.x, minimum.x);
    view->setFocus();
    // A tenth of the view's width plus one. For a view 780 wide this is 79, and the plain arrow
    // then moves a quarter of it, 19 in whole numbers.
    const int step = m_viewer->GetViewArea().cx / 10 + 1;
    struct Case {
        Qt::KeyboardModifiers modifiers;
        int moved;
    };
    // Left alone goes a quarter of the step, Ctrl+Left the full step.
    const Case cases[] = {{Qt::NoModifier, step / 4}, {Qt::ControlModifier, step}};
    for (const Case& c : cases) {
        // Each case starts from the middle again, so the scroll is not cut short at the left edge
        // and the two distances stay comparable.
        view->SetCentre(QPointF(800, 600));
        const POINT before = view->GetScrollPosition();
        QTest::keyClick(view, Qt::Key_Left, c.modifiers);
        EXPECT_EQ(m_viewer->GetCurrentIndex(), 0) << "a zoomed edit view scrolls";
        EXPECT_EQ(before.x - view->GetScrollPosition().x, c.moved);
    }
    view->SetFitted();
    // The tabs' zoom slider keeps its arrows.
    auto* slider = tabs->findChild<QSlider*>();
    ASSERT_NE(slider, nullptr);
    slider->setFocus();
    ASSERT_EQ(m_viewer->focusWidget(), slider);
    const int value = slider->value();
    // A slider already at its minimum would not react to Left, so the key is chosen by which way
    // there is room to move.
    QTest::keyClick(slider, value > slider->minimum() ? Qt::Key_Left : Qt::Key_Right);
    EXPECT_NE(slider->value(), value);
    EXPECT_EQ(m_viewer->GetCurrentIndex(), 0) << "the slider's arrow";
    view->SetFitted();
    view->setFocus();
    QTest::keyClick(view, Qt::Key_Right, Qt::ShiftModifier);
    EXPECT_EQ(m_viewer->GetCurrentIndex(), 0) << "Shift+Right on a fitted view is the session's";
    QTest::keyClick(view, Qt::Key_Right);
    EXPECT_TRUE(PumpUntilEditReady([&] { return m_viewer->GetCurrentIndex() == 1; }));
}

TEST_F(ViewerEditModeTest, StrokesOfTheDrawingToolsAreUndoableSteps)
{
    ASSERT_TRUE(m_viewer->StartEditMode());
    CEditMgr* session = m_viewer->GetEditManager();
    // A copy of the untouched picture, used to show that the undone pencil stroke gave back the
    // original pixels.
    const CDIBPtr original = CDIBFactory::Acquire()->CopyDIB(m_viewer->GetShownDIB());

    // The drawing tools page's line.
    ASSERT_EQ(session->OpenTool(u"DRAWING_TOOLS", -1, 0, 0), 1);
    auto* sheet = dynamic_cast<CTabFilterSheet*>(session->GetSheet());
    ASSERT_NE(sheet, nullptr);
    auto* page = dynamic_cast<CDrawingToolsDlg*>(sheet->GetPage(0));
    ASSERT_NE(page, nullptr);
    page->ChooseTool(CDrawingToolsDlg::kLine);
    CDrawingToolController* tools = m_viewer->GetDrawingTools();
    ASSERT_NE(tools->GetTool(), nullptr);
    EXPECT_EQ(tools->GetTool()->GetToolType(), kLineTool);
    // The colour has red in its lowest byte, while the pixels have blue first. Red is therefore
    // 0x0000FF here and byte 2 in the pixel checks below.
    EXPECT_EQ(tools->GetSettings().Colour, 0x0000FFu) << "the page's red";
    CEditDIBView* edited = m_viewer->GetViewTabs()->GetEditedView();
    EXPECT_EQ(m_viewer->GetViewTabs()->GetCurrentView(), edited) << "a painting tool shows the edited picture";
    DragOnView(edited, POINT{5, 24}, POINT{58, 24});
    ASSERT_EQ(m_viewer->GetUndoCount(1), 1);
    EXPECT_GT(ShownPixel(m_viewer->GetShownDIB(), 30, 24)[2], 200);
    EXPECT_LT(ShownPixel(m_viewer->GetShownDIB(), 30, 24)[0], 60);
    session->CloseTool(0);

    // The pencil, chosen as a brush page would, then taken back.
    session->SelectDrawingTool(kPencilTool, 1);
    ASSERT_NE(tools->GetTool(), nullptr);
    tools->GetSettings().Colour = 0x00FF00;
    tools->GetSettings().Width = 3;
    // The stroke runs down column 30 and so crosses the line at row 24. After the undo, the line
    // must be whole again at that very point.
    DragOnView(edited, POINT{30, 5}, POINT{30, 40});
    ASSERT_EQ(m_viewer->GetUndoCount(1), 2);
    EXPECT_GT(ShownPixel(m_viewer->GetShownDIB(), 30, 10)[1], 200);
    session->UndoStep(0);
    EXPECT_EQ(m_viewer->GetUndoCount(1), 1);
    EXPECT_EQ(ShownPixel(m_viewer->GetShownDIB(), 30, 10)[1], ShownPixel(original, 30, 10)[1]);
    EXPECT_GT(ShownPixel(m_viewer->GetShownDIB(), 30, 24)[2], 200) << "the line stays";
    // The session's picture is checked next to the frame's, so that the next tool cannot start
    // from pixels that still hold the undone stroke.
    EXPECT_EQ(ShownPixel(session->GetImage(), 30, 10)[1], ShownPixel(original, 30, 10)[1]);

    m_viewer->ExitEditMode(0);
    EXPECT_EQ(tools->GetTool(), nullptr);
}

TEST_F(ViewerEditModeTest, TheEditsKeptAsARecipeApplyAgainAfterAnUndo)
{
    ASSERT_TRUE(m_viewer->StartEditMode());
    CEditMgr* session = m_viewer->GetEditManager();
    CEditModePage* page = m_viewer->GetEditPanelFaces()->GetEditModePage();
    std::vector<std::u16string> reports;
    page->reportRecipe = [&](const std::u16string& text) { reports.push_back(text); };
    page->askRecipeName = [] { return std::u16string(u"Red line"); };
    // With no step recorded there is nothing to put in a recipe, so the page has to say so. The
    // single report is the baseline for the later checks, which expect the count to stay at 1.
    page->OnSaveCommand(CEditModePage::ID_SAVERECIPE);
    EXPECT_EQ(reports.size(), 1u) << "nothing to keep yet";

    session->SelectDrawingTool(kLineTool, 1);
    m_viewer->GetDrawingTools()->GetSettings().Colour = 0x0000FF;
    m_viewer->GetDrawingTools()->GetSettings().Width = 3;
    DragOnView(m_viewer->GetViewTabs()->GetEditedView(), POINT{5, 24}, POINT{58, 24});
    ASSERT_EQ(m_viewer->GetUndoCount(1), 1);
    // Copied because the undo below takes the line off the shown picture, and the replay is
    // compared with it afterwards.
    const CDIBPtr drawn = CDIBFactory::Acquire()->CopyDIB(m_viewer->GetShownDIB());
    m_viewer->GetDrawingTools()->CloseTool();
    page->OnSaveCommand(CEditModePage::ID_SAVERECIPE);
    EXPECT_EQ(reports.size(), 1u);

    session->UndoStep(0);
    ASSERT_EQ(m_viewer->GetUndoCount(1), 0);
    EXPECT_TRUE(m_viewer->GetRecordedOperations().empty()) << "an undone step is not kept";
    page->chooseRecipe = [](const std::vector<std::u16string>& names) {
        return names.empty() ? std::u16string() : names.front();
    };
    page->OnSaveCommand(CEditModePage::ID_APPLYRECIPE);
    EXPECT_EQ(reports.size(), 1u);
    ASSERT_EQ(m_viewer->GetUndoCount(1), 1);
    const CDIBPtr replayed = m_viewer->GetShownDIB();
    ASSERT_EQ(replayed->GetImageSize(), drawn->GetImageSize());
    EXPECT_EQ(std::memcmp(replayed->GetBits(), drawn->GetBits(), drawn->GetImageSize()), 0);
    EXPECT_EQ(m_viewer->GetRecordedOperations().size(), 1u);

    // An unknown name returns 0 and must leave the undo list alone.
    EXPECT_EQ(session->ApplyRecipe(u"No such recipe"), 0);
    EXPECT_EQ(m_viewer->GetUndoCount(1), 1);
}

TEST_F(ViewerEditModeTest, TheRepairPagesBrushHealsFromARightClickedSource)
{
    ASSERT_TRUE(m_viewer->StartEditMode());
    CEditMgr* session = m_viewer->GetEditManager();
    ASSERT_EQ(session->OpenTool(u"HEALING_BRUSH", -1, 0, 0), 1);
    auto* sheet = dynamic_cast<CTabFilterSheet*>(session->GetSheet());
    ASSERT_NE(sheet, nullptr);
    auto* page = dynamic_cast<CRepairToolDlg*>(sheet->GetPage(0));
    ASSERT_NE(page, nullptr);
    CDrawingToolController* tools = m_viewer->GetDrawingTools();
    ASSERT_NE(tools->GetTool(), nullptr);
    EXPECT_EQ(tools->GetTool()->GetToolType(), kAirBrushTool);
    EXPECT_EQ(tools->GetSettings().BrushEffect, 9) << "heal";
    EXPECT_EQ(tools->GetSettings().Opacity, 100);

    CEditDIBView* view = m_viewer->GetViewTabs()->GetEditedView();
    EXPECT_EQ(m_viewer->GetViewTabs()->GetCurrentView(), view);
    // The byte is taken before the stroke and serves twice: the stroke has to change it, and the
    // cancel has to bring it back.
    const BYTE before = ShownPixel(m_viewer->GetShownDIB(), 40, 30)[1];
    // The brush paints from a source point, and the right click sets it. It has to come before the
    // stroke.
    RightClickOnView(view, POINT{8, 8});
    auto* brush = dynamic_cast<CAirBrushTool*>(tools->GetTool());
    ASSERT_NE(brush, nullptr);
    EXPECT_TRUE(brush->IsSourceSet());
    DragOnView(view, POINT{36, 28}, POINT{46, 32});
    ASSERT_EQ(m_viewer->GetUndoCount(1), 1);
    EXPECT_NE(ShownPixel(m_viewer->GetShownDIB(), 40, 30)[1], before);
    session->CloseTool(1); // cancel takes the strokes back, for good
    // Cancel takes back the strokes made since the page was opened. They must not appear as
    // redoable either, which is what tells this from a plain undo.
    EXPECT_EQ(m_viewer->GetUndoCount(1), 0);
    EXPECT_EQ(m_viewer->GetRedoCount(), 0);
    EXPECT_EQ(ShownPixel(m_viewer->GetShownDIB(), 40, 30)[1], before);
}

TEST_F(ViewerEditModeTest, TheRepairPageSaysWhenTheRightClickHasSetTheSource)
{
    const bool loaded = orquil::lang::IsBundleLoaded();
    if (!loaded)
        ASSERT_TRUE(orquil::lang::LoadBundle(ORQUIL_LANGUAGE_BUNDLE));
    // A failed ASSERT leaves the test body at once. The guard unloads the bundle on that way out
    // too, so a failure here does not change the state for other tests.
    const auto unload = qScopeGuard([loaded] {
        if (!loaded)
            orquil::lang::UnloadBundle();
    });
    ASSERT_TRUE(m_viewer->StartEditMode());
    CEditMgr* session = m_viewer->GetEditManager();
    ASSERT_EQ(session->OpenTool(u"HEALING_BRUSH", -1, 0, 0), 1);
    auto* sheet = dynamic_cast<CTabFilterSheet*>(session->GetSheet());
    ASSERT_NE(sheet, nullptr);
    auto* page = dynamic_cast<CRepairToolDlg*>(sheet->GetPage(0));
    ASSERT_NE(page, nullptr);
    const std::u16string howTo = orquil::lang::LoadString(28958);
    const std::u16string sourceSet = orquil::lang::LoadString(28965);
    // An empty or identical text would let the comparisons below pass without the page having
    // changed its hint, so both cases are ruled out first.
    ASSERT_FALSE(sourceSet.empty());
    ASSERT_NE(sourceSet, howTo);
    EXPECT_EQ(page->GetStatusText(), howTo);

    CEditDIBView* view = m_viewer->GetViewTabs()->GetEditedView();
    for (const POINT source : {POINT{8, 8}, POINT{12, 6}}) { // a second right click moves the source
        // The hint is set back before each click, so the second click has to set the text itself
        // instead of profiting from the first.
        page->SetStatusText(howTo);
        RightClickOnView(view, source);
        EXPECT_EQ(page->GetStatusText(), sourceSet) << source.x;
    }
    // A left stroke paints from the source and leaves the hint alone.
    DragOnView(view, POINT{36, 28}, POINT{46, 32});
    EXPECT_EQ(page->GetStatusText(), sourceSet);
    EXPECT_EQ(m_viewer->GetUndoCount(1), 1);
}

TEST_F(ViewerEditModeTest, TheRepairPageOpensOnTheEditedPictureAndGivesTheOutlineAnimationBack)
{
    ASSERT_TRUE(m_viewer->StartEditMode());
    CEditMgr* session = m_viewer->GetEditManager();
    CViewTabManager* tabs = m_viewer->GetViewTabs();
    CEditDIBView* view = tabs->GetEditedView();
    LayerViewOptions options;
    view->GetDisplayOptions(&options);
    // Sets up the opposite of what the brush needs: a moving outline, a second picture laid over
    // the view, and the Original tab in front. Opening the tool has to put all three right, and
    // closing it must return the animation setting.
    options.animateOutline = 1;
    view->SetDisplayOptions(&options);
    view->SetSecondaryImage(m_viewer->GetShownDIB());
    tabs->SelectViewTab(ViewTabIndices::original);

    ASSERT_EQ(session->OpenTool(u"HEALING_BRUSH", -1, 0, 0), 1);
    EXPECT_EQ(tabs->GetCurrentView(), view);
    EXPECT_FALSE(view->GetSecondaryImage().IsValid());
    view->GetDisplayOptions(&options);
    EXPECT_EQ(options.animateOutline, 0) << "held still while the brush paints";

    session->CloseTool(0);
    view->GetDisplayOptions(&options);
    EXPECT_EQ(options.animateOutline, 1) << "closing the tool gives the animation back";
}

TEST_F(ViewerEditModeTest, TheCropFrameTextAndWatermarkAreDraggedOnThePicture)
{
    OpenPicture("large.jpg", 400, 300);
    ASSERT_TRUE(m_viewer->StartEditMode());
    CEditMgr* session = m_viewer->GetEditManager();
    auto* view = dynamic_cast<CEditDIBView*>(session->GetView());
    ASSERT_NE(view, nullptr);

    // The crop page's frame: a new rectangle dragged out on the picture becomes the page's.
    ASSERT_EQ(session->OpenTool(u"CROP", -1, 0, 0), 1);
    auto* crop = dynamic_cast<CCropDlgParent*>(session->GetSheet());
    ASSERT_NE(crop, nullptr);
    ASSERT_NE(dynamic_cast<CCropTool*>(session->GetViewTool()), nullptr);
    // The tool's view shows once the first preview is there.
    ASSERT_TRUE(PumpUntilEditReady([&] { return view->isVisible(); }));
    DragOnView(view, POINT{40, 30}, POINT{240, 180});
    // The rectangle is read from the page, not from the tool on the view, so the check also covers
    // the way from the drag to the page. Two pixels of tolerance are allowed on each side.
    const RECT cropped = crop->GetCropPage()->GetRect();
    EXPECT_NEAR(cropped.left, 40, 2);
    EXPECT_NEAR(cropped.top, 30, 2);
    EXPECT_NEAR(cropped.right, 240, 2);
    EXPECT_NEAR(cropped.bottom, 180, 2);
    session->CloseTool(1);
    EXPECT_EQ(session->GetViewTool(), nullptr) << "the frame goes with its page";

    // The text box: a layer over the picture, moved by a drag.
    ASSERT_EQ(session->OpenTool(u"BUBBLETEXT", -1, 0, 0), 1);
    auto* text = dynamic_cast<CBubbleTextTool*>(session->GetViewTool());
    ASSERT_NE(text, nullptr);
    ASSERT_NE(view->GetLayerManager(), nullptr);
    ASSERT_TRUE(PumpUntilEditReady([&] { return view->isVisible(); }));
    RECT box{};
    text->GetLayerRect(&box);
    // The first box spans the full width of 400 and has a height of 180 in a picture 300 high,
    // centred: (300 - 180) / 2 = 60. The drag of 40 downwards must move top and bottom alike, to
    // 100 and 280.
    EXPECT_EQ(box, (RECT{0, 60, 400, 240}));
    DragOnView(view, POINT{200, 150}, POINT{200, 190});
    text->GetLayerRect(&box);
    EXPECT_EQ(box, (RECT{0, 100, 400, 280}));
    session->CloseTool(1);
    EXPECT_EQ(view->GetLayerManager(), nullptr) << "the layers go with the page";

    // The watermark likewise.
    ASSERT_EQ(session->OpenTool(u"WATERMARK", -1, 0, 0), 1);
    auto* mark = dynamic_cast<CWatermarkTool*>(session->GetViewTool());
    ASSERT_NE(mark, nullptr);
    ASSERT_TRUE(PumpUntilEditReady([&] { return view->isVisible(); }));
    RECT placed{};
    mark->GetLayerRect(&placed);
    ASSERT_GT(placed.right - placed.left, 0);
    // The mark is gripped in its middle, well away from its edges, and the whole rectangle is then
    // expected to shift by the drag with its size unchanged.
    const POINT middle{(placed.left + placed.right) / 2, (placed.top + placed.bottom) / 2};
    DragOnView(view, middle, POINT{middle.x + 30, middle.y + 20});
    RECT moved{};
    mark->GetLayerRect(&moved);
    EXPECT_EQ(moved, (RECT{placed.left + 30, placed.top + 20, placed.right + 30, placed.bottom + 20}));
    session->CloseTool(1);
}

TEST_F(ViewerEditModeTest, EachPageThatAsksForAToolHasItOnTheShownView)
{
    OpenPicture("tools.jpg", 320, 240);
    ASSERT_TRUE(m_viewer->StartEditMode());
    CEditMgr* session = m_viewer->GetEditManager();
    auto* view = dynamic_cast<CEditDIBView*>(session->GetView());
    ASSERT_NE(view, nullptr);
    struct Case {
        const char16_t* key;
        int kind;
    } cases[] = {{u"CROP", 1}, {u"REDEYE", 11}, {u"BUBBLETEXT", 4}, {u"WATERMARK", 5}, {u"TILT_SHIFT", 13}};
    for (const Case& c : cases) {
        // Narrows the key for the failure messages. This works because the keys are plain ASCII.
        const std::string key(c.key, c.key + std::char_traits<char16_t>::length(c.key));
        ASSERT_EQ(session->OpenTool(c.key, -1, 0, 0), 1) << key;
        EXPECT_EQ(session->GetViewToolKind(), c.kind) << key;
        // The tool the session holds and the tool the view sends its mouse events to must be the
        // same object. After the close both the tool and the layers have to be gone from the view,
        // or the next page would find them there.
        EXPECT_EQ(view->GetTool(), session->GetViewTool()) << key;
        EXPECT_TRUE(PumpUntilEditReady([&] { return view->isVisible(); })) << key << ": the tool's view shows";
        session->CloseTool(1);
        EXPECT_EQ(view->GetTool(), nullptr) << key;
        EXPECT_EQ(view->GetLayerManager(), nullptr) << key;
    }
}

TEST_F(ViewerEditModeTest, OInASessionDoesNotStartOnTheOriginal)
{
    // The session compares with its own Original tab; O held is View mode's.
    const std::filesystem::path picture = m_dir.path() / "kept.jpg";
    const std::filesystem::path kept = std::filesystem::path(
        orquil::text::Utf16ToUtf8(GetOriginalsPath(orquil::text::Utf8ToUtf16(picture.string()))));
    // The kept original is put in place before the picture is opened. Without it there would be no
    // original to show, and the checks below would pass for the wrong reason.
    std::filesystem::create_directories(kept.parent_path());
    ASSERT_TRUE(WriteTestJpeg(kept, 128, 96, 50));
    OpenPicture("kept.jpg", 320, 240);
    ASSERT_TRUE(m_viewer->StartEditMode());
    ImageView* view = m_viewer->GetImageViewWnd()->GetView();
    view->setFocus();
    // The key goes straight to the image view of View mode, which the session has covered. The
    // checks come between press and release because showing the original lasts only as long as the
    // key is held.
    QTest::keyPress(view, Qt::Key_O);
    EXPECT_FALSE(m_viewer->IsDecodingOriginal());
    EXPECT_FALSE(IsScreenMessageShown(kOriginalWaitMessage));
    QTest::keyRelease(view, Qt::Key_O);
    EXPECT_EQ(m_viewer->GetOriginalImage(), nullptr);
    EXPECT_FALSE(m_viewer->IsShowingOriginal());
}

TEST_F(ViewerEditModeTest, ANewSelectionFromADrawingToolBringsTheEditedPictureToTheFront)
{
    OpenPicture("selected.jpg", 320, 240);
    ASSERT_TRUE(m_viewer->StartEditMode());
    CEditMgr* session = m_viewer->GetEditManager();
    CViewTabManager* tabs = m_viewer->GetViewTabs();
    tabs->SelectViewTab(ViewTabIndices::original);
    ASSERT_NE(tabs->GetCurrentView(), tabs->GetEditedView());
    CDIBPtr mask = CDIBFactory::Acquire()->GetGreyDIB(320, 240);
    // The buffer is cleared before the selected pixels are set, so the mask holds exactly the
    // forty pixels of the next line.
    std::memset(mask->GetBits(), 0, mask->GetImageSize());
    std::memset(mask->GetScanLine(100) + 10, 255, 40);
    // The mask is posted to the frame and reaches the session through the event loop, so it is
    // waited for by the identity of its buffer.
    m_viewer->PostNewSelectionMask(mask);
    ASSERT_TRUE(PumpUntilEditReady([&] { return session->GetMask() == mask; }));
    EXPECT_EQ(tabs->GetCurrentView(), tabs->GetEditedView());
}

TEST_F(ViewerEditModeTest, TheCropFrameAndTheTextBoxStartOverTheSelection)
{
    OpenPicture("selected.jpg", 320, 240);
    ASSERT_TRUE(m_viewer->StartEditMode());
    CEditMgr* session = m_viewer->GetEditManager();
    auto selectRect = [&] {
        CDIBPtr mask = CDIBFactory::Acquire()->GetGreyDIB(320, 240);
        std::memset(mask->GetBits(), 0, mask->GetImageSize());
        for (int y = 40; y < 120; ++y)
            std::memset(mask->GetScanLine(239 - y) + 50, 255, 100);
        ASSERT_TRUE(session->TakeSelectionMask(mask));
    };
    selectRect();
    ASSERT_EQ(session->OpenTool(u"CROP", -1, 0, 0), 1);
    auto* crop = dynamic_cast<CCropTool*>(session->GetViewTool());
    ASSERT_NE(crop, nullptr);
    EXPECT_EQ(crop->GetCropRect(), (RECT{50, 40, 150, 120}));
    EXPECT_FALSE(session->GetMask().IsValid()) << "the selection became the frame";
    session->CloseTool(1);

    // Selected again because the crop tool has used the first selection up.
    selectRect();
    ASSERT_EQ(session->OpenTool(u"BUBBLETEXT", -1, 0, 0), 1);
    auto* text = dynamic_cast<CBubbleTextTool*>(session->GetViewTool());
    ASSERT_NE(text, nullptr);
    RECT box{};
    text->GetLayerRect(&box);
    EXPECT_EQ(box, (RECT{50, 40, 150, 120})) << "the page's first box does not move it";
    EXPECT_FALSE(session->GetMask().IsValid());
    auto* sheet = dynamic_cast<CTabFilterSheet*>(session->GetSheet());
    ASSERT_NE(sheet, nullptr);
    auto* page = dynamic_cast<CBubbleTextDlg*>(sheet->GetPage(0));
    ASSERT_NE(page, nullptr);
    EXPECT_EQ(page->GetRect(), box) << "the page holds the box's place";
    session->CloseTool(1);
}

// The Original button stands for a different view depending on the state: the original when no
// tool is open, the edited picture when one is. Each press and release is checked, and then the
// histogram's counts against those computed here from the preview.
TEST_F(ViewerEditModeTest, TheOriginalButtonComparesWithoutTheChangeAndTheHistogramFollowsTheTabs)
{
    CEditMgr* session = EnterWithTool();
    CViewTabManager* tabs = m_viewer->GetViewTabs();
    ASSERT_NE(tabs, nullptr);
    QPushButton* original = tabs->GetOriginalButton();
    ASSERT_TRUE(original->isVisibleTo(tabs));

    // Without a tool the button shows the original while held down.
    EXPECT_EQ(tabs->GetCurrentView(), tabs->GetEditedView());
    QTest::mousePress(original, Qt::LeftButton);
    EXPECT_EQ(tabs->GetCurrentView(), tabs->GetOriginalView());
    QTest::mouseRelease(original, Qt::LeftButton);
    EXPECT_EQ(tabs->GetCurrentView(), tabs->GetEditedView());

    // With a tool open it shows the picture before the tool, and the preview comes back.
    ASSERT_EQ(session->OpenTool(u"COLOR", 6, 0, 0), 1);
    m_viewer->ShowResultView();
    ASSERT_EQ(tabs->GetCurrentView(), tabs->GetPreviewView());
    QTest::mousePress(original, Qt::LeftButton);
    EXPECT_EQ(tabs->GetCurrentView(), tabs->GetEditedView());
    QTest::mouseRelease(original, Qt::LeftButton);
    EXPECT_EQ(tabs->GetCurrentView(), tabs->GetPreviewView());

    // The histogram counts what the preview shows: the inverted picture.
    ASSERT_TRUE(tabs->GetHistogramButton()->isVisibleTo(tabs));
    ASSERT_TRUE(tabs->ToggleHistogram());
    session->RequestPreview(1, 1, 1, 0);
    // The preview renders later, so the wait looks for the inverted first byte in the picture that
    // the preview view shows.
    ASSERT_TRUE(PumpUntilEditReady([&] {
        const CDIBPtr shown = tabs->GetPreviewView()->GetSecondaryImage();
        return shown.IsValid() && shown->GetBits()[0] == 255 - session->GetImage()->GetBits()[0];
    }));
    // Gives the histogram the chance to take in the new preview before its counts are read.
    QCoreApplication::processEvents();
    HistogramSet* counts = tabs->GetHistogramDisplay()->GetHistogramSet();
    ASSERT_TRUE(counts->HasData());
    // Counted independently from the same picture, so the display is compared with a fresh result
    // and not with itself.
    HistogramSet expected;
    ASSERT_TRUE(expected.Compute(tabs->GetPreviewView()->GetSecondaryImage()));
    EXPECT_TRUE(*counts == expected);
    session->CloseTool(0);
    m_viewer->ExitEditMode(0);
    EXPECT_FALSE(m_viewer->m_inEditMode);
}

TEST_F(ViewerEditModeTest, TheHistogramPaneShowsThePictureSteppedToInEditModeOnReturningToView)
{
    // Edit mode hides the View mode's panes; a step made there must not leave the histogram
    // counting the picture it was hidden on.
    CHistogramBar* pane = m_viewer->GetHistogramBar();
    ASSERT_NE(pane, nullptr);
    if (!pane->isVisible())
        ASSERT_TRUE(m_viewer->RunCommand(VIEWER_VIEW_HISTOGRAM));
    ASSERT_TRUE(PumpUntilEditReady([&] { return pane->isVisible() && pane->GetDisplay(); }));
    // The counts are copied, since the pane will reuse its own set for the next picture.
    const HistogramSet first = *pane->GetDisplay()->GetHistogramSet();

    ASSERT_TRUE(m_viewer->StartEditMode());
    EXPECT_FALSE(pane->isVisible());
    ASSERT_TRUE(m_viewer->ShowImage(1, false));
    ASSERT_TRUE(PumpUntilEditReady([&] {
        CEditMgr* now = m_viewer->GetEditManager();
        return m_viewer->GetCurrentImage() && m_viewer->GetCurrentImage()->IsDecodeComplete() && now &&
               now->GetImage().IsValid();
    }));
    m_viewer->LeaveEditSession();
    ASSERT_TRUE(PumpUntilEditReady([&] { return pane->isVisible(); }));
    // Taken before the pane is switched off and on below. That switch makes it count again and
    // would hide counts left over from the first picture.
    const HistogramSet shownAfterEdit = *pane->GetDisplay()->GetHistogramSet();

    // What the pane counts for the second picture when turned off and on again.
    ASSERT_TRUE(m_viewer->RunCommand(VIEWER_VIEW_HISTOGRAM));
    ASSERT_TRUE(m_viewer->RunCommand(VIEWER_VIEW_HISTOGRAM));
    ASSERT_TRUE(pane->isVisible());
    const HistogramSet second = *pane->GetDisplay()->GetHistogramSet();
    // If the two pictures had equal counts, the final comparison could not show whether the pane
    // had followed.
    ASSERT_FALSE(second == first);
    EXPECT_TRUE(shownAfterEdit == second);
}

TEST_F(ViewerEditModeTest, TheBlendRowAndTheTargetingWindowReachTheOpenTool)
{
    CEditMgr* session = EnterWithTool();
    CViewTabManager* tabs = m_viewer->GetViewTabs();
    ASSERT_NE(tabs, nullptr);
    EXPECT_FALSE(tabs->IsBlendRowShown());
    session->GetBlend().opacity = 30; // left from an earlier tool
    ASSERT_EQ(session->OpenTool(u"COLOR", 6, 0, 0), 1);
    ASSERT_TRUE(session->AreSelectionControlsAvailable());
    EXPECT_TRUE(tabs->IsBlendRowShown());
    EXPECT_EQ(session->GetBlend().opacity, 100) << "each tool starts at full opacity";
    CBlendRow* row = tabs->GetBlendRow();
    row->GetBlendCombo()->setCurrentIndex(BlendMultiply);
    EXPECT_EQ(session->GetBlend().mode, BlendMultiply);
    CFancySlider* opacity = row->GetOpacitySlider(row->UsesWideSliders());
    opacity->SetValue(40);
    // Hands the row the slider's change message directly, with the slider's window handle to say
    // which slider it was. The row then passes the value on to the session.
    row->WindowProc(kFancySliderChanged, reinterpret_cast<WPARAM>(opacity->GetSafeHwnd()), 0);
    EXPECT_EQ(session->GetBlend().opacity, 40);

    // A targeting mask that picks nothing leaves the picture as it was on Apply.
    EXPECT_TRUE(tabs->GetTargetingButton()->isVisibleTo(tabs));
    tabs->GetTargetingButton()->click();
    ASSERT_NE(tabs->GetTargetingControls(), nullptr);
    const CDIBPtr image = session->GetImage();
    CDIBPtr nothing = CDIBFactory::Acquire()->GetGreyDIB(image->GetWidth(), image->GetHeight());
    ASSERT_TRUE(nothing.IsValid());
    std::memset(nothing->GetBits(), 0, nothing->GetImageSize());
    session->SetTargetingMask(nothing);
    // Normal blending at 40 percent would still leave a visible trace of the inversion, so an
    // unchanged picture after Apply is the work of the empty targeting mask.
    row->GetBlendCombo()->setCurrentIndex(BlendNormal);
    const BYTE before = FirstByteShown();
    session->Apply(0, 0);
    EXPECT_EQ(FirstByteShown(), before);
    EXPECT_FALSE(tabs->IsBlendRowShown()) << "the row goes with the tool";
    EXPECT_EQ(tabs->GetTargetingControls(), nullptr) << "the new picture ends targeting";
}

} // namespace
} // namespace orquil::test

namespace orquil::test {
namespace {

// The text box is opened and closed on the first picture on purpose: it builds layers on the view,
// and any left behind would cover the second picture with a canvas of the first one's size. The
// two widths, 400 and 200, tell the pictures apart.
TEST_F(ViewerEditModeTest, APictureChosenInEditModeIsTheOneTheSessionEdits)
{
    // Two pictures of other sizes: the second must reach the session whichever way it is chosen
    // (Next, or a click on its thumbnail in the filmstrip), also after the text box built and
    // removed its layer stack on the first.
    WriteTestJpeg(m_dir.path() / "wide.jpg", 400, 300, 40);
    WriteTestJpeg(m_dir.path() / "small.jpg", 200, 100, 80);
    const std::vector<std::u16string> paths = {orquil::text::Utf8ToUtf16((m_dir.path() / "wide.jpg").string()),
                                               orquil::text::Utf8ToUtf16((m_dir.path() / "small.jpg").string())};
    ViewerOpenRequest request;
    request.paths = &paths;
    request.startIndex = 0;
    request.listMode = ViewerOpenRequest::Replace;
    request.flags = 0;
    ASSERT_TRUE(m_viewer->OnOpenRequest(request));
    ASSERT_TRUE(PumpUntilEditReady([&] {
        return m_viewer->GetShownDIB().IsValid() && m_viewer->GetShownDIB()->GetWidth() == 400;
    }));
    ASSERT_TRUE(m_viewer->StartEditMode());
    CEditMgr* session = m_viewer->GetEditManager();
    ASSERT_EQ(session->OpenTool(u"BUBBLETEXT", -1, 0, 0), 1);
    ASSERT_TRUE(PumpUntilEditReady([&] { return session->GetViewTool() != nullptr; }));
    session->CloseTool(1);
    ASSERT_TRUE(m_viewer->ShowImage(1, false));
    ASSERT_TRUE(PumpUntilEditReady([&] {
        CEditMgr* now = m_viewer->GetEditManager();
        return now && now->GetImage().IsValid() && now->GetImage()->GetWidth() == 200;
    }));
    // Every edit view of the session shows the second picture, not the first one's canvas.
    for (QWidget* child : m_viewer->findChildren<QWidget*>()) {
        auto* view = dynamic_cast<CEditDIBView*>(child);
        if (!view || !view->isVisible())
            continue;
        // The base class is named so that the picture the layer view itself holds is read,
        // whatever the derived view returns under the same name.
        const CDIBPtr shown = view->CLayerView::GetImage();
        ASSERT_TRUE(shown.IsValid());
        EXPECT_EQ(shown->GetWidth(), 200);
        EXPECT_EQ(view->GetLayerManager(), nullptr);
    }
}

TEST_F(ViewerEditModeTest, AFileThatGoesInEditModeGivesWayToTheNextEditableOneOrToNone)
{
    // The picture edited, a file the session cannot take, another picture: each of its own size.
    WriteTestJpeg(m_dir.path() / "first.jpg", 400, 300, 40);
    WriteFile(m_dir.path() / "notes.txt", "not a picture");
    WriteTestJpeg(m_dir.path() / "last.jpg", 200, 100, 80);
    const std::vector<std::u16string> paths = {orquil::text::Utf8ToUtf16((m_dir.path() / "first.jpg").string()),
                                               orquil::text::Utf8ToUtf16((m_dir.path() / "notes.txt").string()),
                                               orquil::text::Utf8ToUtf16((m_dir.path() / "last.jpg").string())};
    ViewerOpenRequest request;
    request.paths = &paths;
    request.startIndex = 0;
    request.listMode = ViewerOpenRequest::Replace;
    request.flags = 0;
    ASSERT_TRUE(m_viewer->OnOpenRequest(request));
    ASSERT_TRUE(PumpUntilEditReady(
        [&] { return m_viewer->GetShownDIB().IsValid() && m_viewer->GetShownDIB()->GetWidth() == 400; }));
    ASSERT_TRUE(m_viewer->StartEditMode());
    // Gives 0 both when there is no session and when it holds no picture, so one number covers
    // every state the test passes through.
    const auto sessionWidth = [&] {
        CEditMgr* session = m_viewer->GetEditManager();
        return session && session->GetImage().IsValid() ? session->GetImage()->GetWidth() : 0;
    };
    ASSERT_EQ(sessionWidth(), 400);

    // The edited file goes: the session steps over the text file onto the next picture.
    std::filesystem::remove(m_dir.path() / "first.jpg");
    m_viewer->DropVanishedEntries();
    EXPECT_EQ(m_viewer->GetEntries().GetCount(), 2);
    // With the first file gone, the text file is at index 0 and the last picture at index 1. The
    // frame has to pass over index 0, because the session cannot edit it.
    EXPECT_EQ(m_viewer->GetCurrent(), 1);
    EXPECT_TRUE(PumpUntilEditReady([&] { return sessionWidth() == 200; })) << sessionWidth();
    EXPECT_EQ(m_viewer->m_inEditMode, 1);

    // That one goes too, leaving nothing the session can take: it holds no picture at all.
    std::filesystem::remove(m_dir.path() / "last.jpg");
    m_viewer->DropVanishedEntries();
    // Checked without pumping events: the session has to give the picture up within the call that
    // drops the entry.
    EXPECT_EQ(sessionWidth(), 0) << "the session still holds a file that is gone";
    // And with the text file gone as well the list is empty, the session's picture still none.
    std::filesystem::remove(m_dir.path() / "notes.txt");
    m_viewer->DropVanishedEntries();
    EXPECT_EQ(m_viewer->GetEntries().GetCount(), 0);
    EXPECT_EQ(sessionWidth(), 0);
}

TEST_F(ViewerEditModeTest, TheStepsOfAFileThatGoesInEditModeGoWithIt)
{
    WriteTestJpeg(m_dir.path() / "first.jpg", 400, 300, 40);
    WriteTestJpeg(m_dir.path() / "last.jpg", 200, 100, 80);
    const std::vector<std::u16string> paths = {orquil::text::Utf8ToUtf16((m_dir.path() / "first.jpg").string()),
                                               orquil::text::Utf8ToUtf16((m_dir.path() / "last.jpg").string())};
    ViewerOpenRequest request;
    request.paths = &paths;
    request.startIndex = 0;
    request.listMode = ViewerOpenRequest::Replace;
    request.flags = 0;
    ASSERT_TRUE(m_viewer->OnOpenRequest(request));
    ASSERT_TRUE(PumpUntilEditReady(
        [&] { return m_viewer->GetShownDIB().IsValid() && m_viewer->GetShownDIB()->GetWidth() == 400; }));
    orquil::window::CScriptedPromptService prompts;
    orquil::window::CScopedPromptService scoped(&prompts);
    CEditMgr* session = EnterWithTool();
    const auto sessionWidth = [&] { return session->GetImage().IsValid() ? session->GetImage()->GetWidth() : 0; };
    ASSERT_EQ(session->OpenTool(u"COLOR", 6, 0, 0), 1);
    session->Apply(0, 0);
    ASSERT_EQ(m_viewer->GetUndoCount(1), 1);

    // The edited file goes: the next picture starts with nothing to undo and nothing to ask.
    fs::remove(m_dir.path() / "first.jpg");
    m_viewer->DropVanishedEntries();
    ASSERT_TRUE(PumpUntilEditReady([&] { return sessionWidth() == 200; }));
    EXPECT_EQ(m_viewer->GetUndoCount(1), 0) << "the steps of the file that went are undone over the next one";
    // Nothing is asked and leaving is allowed, since no step belongs to the picture now shown. A
    // step left from the removed file would cause a question here, or would be undone over the
    // wrong picture.
    EXPECT_EQ(m_viewer->ConfirmLeaveImage(0), 1);
    EXPECT_TRUE(prompts.Questions().empty());

    // The last file goes with an edit not saved: the session holds nothing, and leaving writes nothing.
    ASSERT_EQ(session->OpenTool(u"COLOR", 6, 0, 0), 1);
    session->Apply(0, 0);
    ASSERT_EQ(m_viewer->GetUndoCount(1), 1);
    fs::remove(m_dir.path() / "last.jpg");
    m_viewer->DropVanishedEntries();
    EXPECT_EQ(m_viewer->GetEntries().GetCount(), 0);
    EXPECT_EQ(sessionWidth(), 0);
    EXPECT_EQ(m_viewer->GetUndoCount(1), 0);
    m_viewer->ExitEditMode(0);
    EXPECT_FALSE(m_viewer->m_inEditMode);
    EXPECT_TRUE(prompts.Questions().empty());
    // A save on leaving would have created the deleted file again, so its absence shows that
    // nothing was written.
    EXPECT_FALSE(fs::exists(m_dir.path() / "last.jpg"));
}

TEST_F(ViewerEditModeTest, TheDetailBrushBlursWhatItTouchesAndCancelTakesItBack)
{
    ASSERT_TRUE(m_viewer->StartEditMode());
    CEditMgr* session = m_viewer->GetEditManager();
    CEditDIBView* edited = m_viewer->GetViewTabs()->GetEditedView();
    // A hard red line across the picture, for the brush to soften.
    session->SelectDrawingTool(kLineTool, 1);
    CDrawingToolController* tools = m_viewer->GetDrawingTools();
    tools->GetSettings().Colour = 0x0000FF;
    tools->GetSettings().Width = 3;
    // The line is a step of its own, made before the detail page opens. The cancel at the end has
    // to stop there: it takes back the two brush strokes and leaves the line.
    DragOnView(edited, POINT{2, 24}, POINT{61, 24});
    tools->CloseTool();
    ASSERT_EQ(m_viewer->GetUndoCount(1), 1);
    const CDIBPtr lined = CDIBFactory::Acquire()->CopyDIB(m_viewer->GetShownDIB());
    ASSERT_GT(ShownPixel(lined, 30, 24)[2], 200);

    ASSERT_EQ(session->OpenTool(u"DETAIL_BRUSH", -1, 0, 0), 1);
    auto* sheet = dynamic_cast<CTabFilterSheet*>(session->GetSheet());
    ASSERT_NE(sheet, nullptr);
    auto* page = dynamic_cast<CDetailBrushDlg*>(sheet->GetPage(0));
    ASSERT_NE(page, nullptr);
    ASSERT_NE(tools->GetTool(), nullptr);
    EXPECT_EQ(tools->GetTool()->GetToolType(), kAirBrushTool);
    EXPECT_EQ(tools->GetSettings().BrushEffect, 5) << "blur";
    EXPECT_EQ(tools->GetSettings().Width, page->GetNib());
    EXPECT_EQ(m_viewer->GetViewTabs()->GetCurrentView(), edited) << "a brush shows the edited picture";

    DragOnView(edited, POINT{30, 14}, POINT{30, 34});
    DragOnView(edited, POINT{34, 14}, POINT{34, 34});
    ASSERT_EQ(m_viewer->GetUndoCount(1), 3) << "each stroke one step";
    const CDIBPtr brushed = m_viewer->GetShownDIB();
    // Counts the changed rows in the stretch of column 30 that the stroke crosses around the line.
    // Blur shows where the colour changes, so not every row has to differ and one is enough.
    int changed = 0;
    for (int y = 18; y <= 30; ++y)
        changed += std::memcmp(ShownPixel(brushed, 30, y), ShownPixel(lined, 30, y), 3) != 0;
    EXPECT_GT(changed, 0) << "the line is softened";
    EXPECT_EQ(std::memcmp(ShownPixel(brushed, 5, 5), ShownPixel(lined, 5, 5), 3), 0) << "away from the strokes";

    session->CloseTool(1); // cancelled: back to where the page opened, the strokes not redoable
    EXPECT_EQ(m_viewer->GetUndoCount(1), 1);
    EXPECT_EQ(m_viewer->GetRedoCount(), 0);
    EXPECT_EQ(std::memcmp(ShownPixel(m_viewer->GetShownDIB(), 30, 24), ShownPixel(lined, 30, 24), 3), 0);
}

// The brush's settings outlive the tool: closed without applying, it opens again with them.
TEST_F(ViewerEditModeTest, TheDodgeAndBurnBrushOpensAgainWithTheSettingsItWasClosedWith)
{
    ASSERT_TRUE(m_viewer->StartEditMode());
    CEditMgr* session = m_viewer->GetEditManager();
    CDrawingToolController* tools = m_viewer->GetDrawingTools();
    // Opens the exposure tool on its dodge and burn page, and gives null if the tool does not open
    // or the sheet is of another kind. It is used twice, to compare the settings of the second
    // opening with those set in the first.
    auto open = [&]() -> CDodgeAndBurnToolDlg* {
        if (session->OpenTool(u"EXPOSURE", 86, 0, 0) != 1)
            return nullptr;
        auto* sheet = dynamic_cast<CExposureDlg*>(session->GetSheet());
        return sheet ? sheet->GetDodgeBurnPage() : nullptr;
    };
    CDodgeAndBurnToolDlg* page = open();
    ASSERT_NE(page, nullptr);
    page->Click(CDodgeAndBurnToolDlg::kDodge);
    page->Click(CDodgeAndBurnToolDlg::kMidtones);
    ASSERT_EQ(tools->GetSettings().BrushEffect, 1);
    session->CloseTool(1);

    ASSERT_NE(open(), nullptr);
    // The second opening has clicked nothing, so these values can only have been carried over from
    // the page that was closed.
    EXPECT_EQ(tools->GetSettings().BrushEffect, 1) << "dodge, as closed";
    EXPECT_EQ(tools->GetSettings().EffectCurve, 1) << "midtones, as closed";
    // Back to the defaults for the tests after this one.
    CDodgeAndBurnToolDlg* again = dynamic_cast<CExposureDlg*>(session->GetSheet())->GetDodgeBurnPage();
    again->Click(CDodgeAndBurnToolDlg::kBurn);
    again->Click(CDodgeAndBurnToolDlg::kShadows);
    session->CloseTool(1);
}

// Escape in the tool panel is its Cancel key, not the frame's key for Manage mode: an effect
// picked in the gallery goes back to the gallery, the gallery to the tool list.
TEST_F(ViewerEditModeTest, EscapeInTheToolPanelCancelsTheToolOneStepAtATime)
{
    ASSERT_TRUE(m_viewer->StartEditMode());
    CEditMgr* session = m_viewer->GetEditManager();
    ASSERT_EQ(session->OpenTool(u"EFFECTS", -1, 0, 0), 1);
    QApplication::processEvents();
    // The effect is opened on top of the gallery, so two levels are open. The first Escape has to
    // remove one of them, and the second must still find the gallery there.
    ASSERT_EQ(session->OpenTool(u"ARTISTIC", 40, 1, 0), 1);
    QApplication::processEvents();
    CFilterDlg* filter = m_viewer->GetEditPanelFaces()->GetFilterDlg();
    ASSERT_NE(filter, nullptr);
    QTest::keyClick(filter, Qt::Key_Escape);
    ASSERT_NE(session->GetSheet(), nullptr) << "the effect is cancelled, the session goes on";
    EXPECT_EQ(session->GetSheet()->GetKey(), u"EFFECTS");
    QTest::keyClick(filter, Qt::Key_Escape);
    EXPECT_EQ(session->GetSheet(), nullptr);
    EXPECT_TRUE(session->GetImage().IsValid()) << "still in Edit mode";
}

TEST_F(ViewerEditModeTest, TheDodgeAndBurnBrushLightensWhatItTouchesAndCancelTakesItBack)
{
    ASSERT_TRUE(m_viewer->StartEditMode());
    CEditMgr* session = m_viewer->GetEditManager();
    CViewTabManager* tabs = m_viewer->GetViewTabs();
    CEditDIBView* edited = tabs->GetEditedView();
    const CDIBPtr before = CDIBFactory::Acquire()->CopyDIB(m_viewer->GetShownDIB());
    // The count at the start is kept and the later counts are compared with it, so the test states
    // that the stroke adds one step and cancel removes just that one.
    const int opened = m_viewer->GetUndoCount(1);

    ASSERT_EQ(session->OpenTool(u"EXPOSURE", 86, 0, 0), 1);
    auto* sheet = dynamic_cast<CExposureDlg*>(session->GetSheet());
    ASSERT_NE(sheet, nullptr);
    CDodgeAndBurnToolDlg* page = sheet->GetDodgeBurnPage();
    ASSERT_NE(page, nullptr);
    CDrawingToolController* tools = m_viewer->GetDrawingTools();
    ASSERT_NE(tools->GetTool(), nullptr);
    EXPECT_EQ(tools->GetTool()->GetToolType(), kAirBrushTool);
    EXPECT_EQ(tabs->GetCurrentView(), edited) << "the brush paints on the edited picture";

    page->Click(CDodgeAndBurnToolDlg::kDodge);
    page->Click(CDodgeAndBurnToolDlg::kMidtones);
    page->OnPageMessage(WM_USER + 76, 2, 100); // full strength
    EXPECT_EQ(tools->GetSettings().BrushEffect, 1);
    EXPECT_EQ(tools->GetSettings().EffectCurve, 1);
    DragOnView(edited, POINT{30, 14}, POINT{30, 34});
    ASSERT_EQ(m_viewer->GetUndoCount(1), opened + 1) << "one stroke, one step";
    const CDIBPtr dodged = m_viewer->GetShownDIB();
    auto sum = [](const BYTE* p) { return p[0] + p[1] + p[2]; };
    // The sum covers three channels, so a rise of more than 30 means more than 10 for each on
    // average, well clear of rounding.
    EXPECT_GT(sum(ShownPixel(dodged, 30, 24)), sum(ShownPixel(before, 30, 24)) + 30) << "lighter under the stroke";
    EXPECT_EQ(std::memcmp(ShownPixel(dodged, 5, 5), ShownPixel(before, 5, 5), 3), 0) << "away from the stroke";

    // Setting the tonal range shows its map in the preview view; the pointer over the page brings
    // the picture back.
    page->Click(CDodgeAndBurnToolDlg::kBurn);
    page->Click(CDodgeAndBurnToolDlg::kShadows);
    // Replaces the question where the pointer is, as there is no real pointer over the page
    // offscreen. The range map and its removal can then be driven by the test.
    page->SetPointerQuery([] { return true; });
    page->SetRangeByUser(50);
    ASSERT_TRUE(PumpUntilEditReady([&] { return tabs->GetCurrentView() == tabs->GetPreviewView(); }));
    page->OnPointerOverPage();
    EXPECT_EQ(tabs->GetCurrentView(), edited);

    session->CloseTool(1); // cancelled: the stroke is undone and cannot be redone
    EXPECT_EQ(m_viewer->GetUndoCount(1), opened);
    EXPECT_EQ(m_viewer->GetRedoCount(), 0);
    EXPECT_EQ(std::memcmp(ShownPixel(m_viewer->GetShownDIB(), 30, 24), ShownPixel(before, 30, 24), 3), 0);
}

// Every command is followed by the zoom it must leave on the edit views: 100, one step in to 150,
// two steps out through 100 to 75. The flag for a zoom set by hand is checked along with it, as a
// fit has to clear it.
TEST_F(ViewerEditModeTest, TheZoomCommandsActOnTheEditViews)
{
    OpenPicture("zoomed.jpg", 400, 300);
    ASSERT_TRUE(m_viewer->StartEditMode());
    CViewTabManager* tabs = m_viewer->GetViewTabs();
    m_viewer->RunCommand(VIEWER_ZOOM_100);
    EXPECT_EQ(tabs->GetZoomPercent(), 100);
    m_viewer->RunCommand(VIEWER_ZOOM_IN);
    EXPECT_EQ(tabs->GetZoomPercent(), 150);
    m_viewer->RunCommand(VIEWER_ZOOM_OUT);
    m_viewer->RunCommand(VIEWER_ZOOM_OUT);
    EXPECT_EQ(tabs->GetZoomPercent(), 75);
    // A page's zoom keys go through the session to the same views.
    m_viewer->GetEditManager()->PostViewCommand(7);
    // Commands from the session are posted, so the result is waited for, unlike those the frame
    // runs directly above.
    EXPECT_TRUE(PumpUntilEditReady([&] { return tabs->GetZoomPercent() == 100; }));
    EXPECT_EQ(m_viewer->IsManualZoom(), 1) << "the user set these zooms by hand";
    // Fit fits the edit views, not the hidden view of View mode, and the zoom is no longer by hand.
    m_viewer->RunCommand(VIEWER_ZOOM_IN);
    m_viewer->RunCommand(VIEWER_ZOOM_AUTO);
    EXPECT_TRUE(tabs->GetCurrentView()->IsFitted());
    EXPECT_EQ(m_viewer->IsManualZoom(), 0);
    m_viewer->RunCommand(VIEWER_ZOOM_IN);
    m_viewer->GetEditManager()->PostViewCommand(6);
    EXPECT_TRUE(PumpUntilEditReady([&] { return tabs->GetCurrentView()->IsFitted(); }));
    EXPECT_EQ(m_viewer->IsManualZoom(), 0);
}

// The frame's keys reach it from a tool page's controls; typed into one of the page's edit boxes,
// a letter stays text.
TEST_F(ViewerEditModeTest, AFrameKeyPressedOnAToolPageReachesTheFrameButNotFromAnEditBox)
{
    ASSERT_TRUE(m_viewer->StartEditMode());
    CEditMgr* session = m_viewer->GetEditManager();
    ASSERT_EQ(session->OpenTool(u"EXPOSURE", 2, 0, 0), 1);
    auto* sheet = dynamic_cast<CExposureDlg*>(session->GetSheet());
    ASSERT_NE(sheet, nullptr);
    CTabFilterPage* page = sheet->GetBrightnessPage();
    m_viewer->show();
    // Keyboard focus belongs to the active window, so the frame is activated first. Otherwise the
    // focus checks below could not hold.
    m_viewer->activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(m_viewer.get()));
    QWidget* slider = nullptr; // a slider's track, a button: a control that takes no text
    // Takes the first visible child that accepts the focus and is no text or number box, because
    // those keep letters for themselves.
    for (QWidget* child : page->findChildren<QWidget*>())
        if (!slider && child->focusPolicy() != Qt::NoFocus && child->isVisible() && !qobject_cast<QLineEdit*>(child) &&
            !qobject_cast<QAbstractSpinBox*>(child))
            slider = child;
    ASSERT_NE(slider, nullptr);
    slider->setFocus();
    ASSERT_EQ(QApplication::focusWidget(), slider);
    // The pane may be shown or hidden at this point, so the test compares with its present state
    // and expects a change, not a fixed result.
    const bool shown = m_viewer->GetHistogramBar()->isVisible();
    QTest::keyClick(slider, Qt::Key_H);
    EXPECT_NE(m_viewer->GetHistogramBar()->isVisible(), shown) << "the frame's histogram key";

    auto* box = page->findChild<QLineEdit*>();
    ASSERT_NE(box, nullptr);
    box->setFocus();
    ASSERT_EQ(QApplication::focusWidget(), box);
    const bool now = m_viewer->GetHistogramBar()->isVisible();
    QTest::keyClick(box, Qt::Key_H);
    EXPECT_EQ(m_viewer->GetHistogramBar()->isVisible(), now) << "a letter typed into a box";
    session->CloseTool(0);
}

// The angle brackets in the typed text look like a placeholder, but there is no metadata to fill
// it from. Both the page and the session's lookup have to hand the text back as typed, and the
// lookup reports with false that nothing was filled in.
TEST_F(ViewerEditModeTest, APictureWithoutMetadataLeavesTheTextPagesPlaceholdersAsTyped)
{
    // The pictures here come from plain paths, with no metadata handler behind them.
    ASSERT_TRUE(m_viewer->StartEditMode());
    ASSERT_EQ(m_viewer->GetEditManager()->OpenTool(u"BUBBLETEXT", -1, 0, 0), 1);
    auto* sheet = dynamic_cast<CTabFilterSheet*>(m_viewer->GetEditManager()->GetSheet());
    ASSERT_NE(sheet, nullptr);
    auto* page = dynamic_cast<CBubbleTextDlg*>(sheet->GetActivePage());
    ASSERT_NE(page, nullptr);
    page->SetText(u"IMG_<001>");
    EXPECT_EQ(page->FillTextSettings().text, u"IMG_<001>");
    std::u16string text = u"IMG_<001>";
    EXPECT_FALSE(m_viewer->GetEditManager()->GetMetadataText(0, text, 1));
    EXPECT_EQ(text, u"IMG_<001>");
    m_viewer->GetEditManager()->CloseTool(1);
}

TEST_F(ViewerEditModeTest, TheUnsharpDetailBoxSamplesTheViewsMiddleAndAPickedPoint)
{
    OpenPicture("detail.jpg", 400, 300);
    ASSERT_TRUE(m_viewer->StartEditMode());
    CEditMgr* session = m_viewer->GetEditManager();
    ASSERT_EQ(session->OpenTool(u"SHARPNESS", -1, 0, 0), 1);
    auto* sheet = dynamic_cast<CTabFilterSheet*>(session->GetSheet());
    ASSERT_NE(sheet, nullptr);
    // Going to the first tab and then to the second makes sure that the second is really switched
    // to, whichever tab the sheet opened on.
    sheet->SelectPageIndex(0);
    sheet->SelectPageIndex(1); // the unsharp mask's tab
    auto* page = dynamic_cast<CSharpnessUnsharpMaskDlg*>(sheet->GetActivePage());
    ASSERT_NE(page, nullptr);
    CDetailPreviewBox* box = page->GetDetailBox();
    ASSERT_NE(box, nullptr);
    ASSERT_TRUE(box->GetSample().IsValid()) << "the middle of the view on opening";
    RECT r = box->GetSampleRect();
    // The middle of a 400 × 300 picture is (200, 150), so the sampled rectangle has to contain
    // that point.
    EXPECT_TRUE(r.left < 200 && 200 < r.right && r.top < 150 && 150 < r.bottom);
    EXPECT_TRUE(box->GetFilteredSample().IsValid());

    // A click on the picture samples there (kept inside the picture).
    CEditDIBView* view = m_viewer->GetViewTabs()->GetCurrentView();
    ASSERT_EQ(view->GetTool(), session->GetViewTool());
    // Start and end are the same point, which makes the drag a click. At (395, 295) a sample
    // centred on the point would reach over the corner, so it has to be pushed back until its
    // edges meet 400 and 300.
    DragOnView(view, POINT{395, 295}, POINT{395, 295});
    r = box->GetSampleRect();
    EXPECT_EQ(r.right, 400);
    EXPECT_EQ(r.bottom, 300);
    session->CloseTool(1);
}

TEST_F(ViewerEditModeTest, TiltShiftBlursBeyondTheBandThroughTheProgramsVariableBlur)
{
    OpenPicture("band.jpg", 200, 150);
    ASSERT_TRUE(m_viewer->StartEditMode());
    CEditMgr* session = m_viewer->GetEditManager();
    const CDIBPtr before = CDIBFactory::Acquire()->CopyDIB(m_viewer->GetShownDIB());
    ASSERT_EQ(session->OpenTool(u"TILT_SHIFT", -1, 0, 0), 1);
    auto* sheet = dynamic_cast<CTabFilterSheet*>(session->GetSheet());
    ASSERT_NE(sheet, nullptr);
    auto* page = dynamic_cast<CTiltShiftDlg*>(sheet->GetActivePage());
    ASSERT_NE(page, nullptr);
    page->SetValues(0, 60, 30, 30, 8); // no added saturation: only the blur changes pixels
    page->SetBlurType(1);
    session->Apply(0, 0);
    ASSERT_EQ(m_viewer->GetUndoCount(1), 1) << "the blur ran";
    const CDIBPtr after = m_viewer->GetShownDIB();
    // Adds up the absolute differences of all channels in one row before and after, which measures
    // how much the blur has done there.
    auto rowChange = [&](int y) {
        long sum = 0;
        for (int x = 0; x < 200; ++x)
            for (int c = 0; c < 3; ++c)
                sum += std::abs(ShownPixel(after, x, y)[c] - ShownPixel(before, x, y)[c]);
        return sum;
    };
    // A row has 200 × 3 = 600 channel values, so a sum above 600 means a change of more than 1 on
    // average. Row 75 lies in the middle of the band and has to change by less than a quarter of
    // what row 3 does.
    EXPECT_GT(rowChange(3), 200 * 3) << "beyond the band";
    EXPECT_LT(rowChange(75), rowChange(3) / 4) << "the band stays sharp";
}

TEST_F(ViewerEditModeTest, TheSelectionsPageClearsAndRestoresInEveryView)
{
    ASSERT_TRUE(m_viewer->StartEditMode());
    CEditMgr* session = m_viewer->GetEditManager();
    ASSERT_EQ(session->OpenTool(u"SELECTIONS", -1, 0, 0), 1);
    auto* sheet = dynamic_cast<CTabFilterSheet*>(session->GetSheet());
    ASSERT_NE(sheet, nullptr);
    auto* page = dynamic_cast<CSelectionToolsDlg*>(sheet->GetPage(0));
    ASSERT_NE(page, nullptr);
    page->SetRectangle(true);
    CEditDIBView* edited = m_viewer->GetViewTabs()->GetEditedView();
    CEditDIBView* view = m_viewer->GetViewTabs()->GetCurrentView();
    // Tells whether the session's mask holds a picture point, and is false when there is no mask.
    // It asks for the current mask on each call, because every selection brings a new one.
    auto selected = [&](int x, int y) {
        const CDIBPtr mask = session->GetMask();
        return mask.IsValid() && mask->GetScanLine(mask->GetHeight() - 1 - y)[x] == 255;
    };
    DragOnView(view, POINT{5, 5}, POINT{20, 20});
    ASSERT_TRUE(PumpUntilEditReady([&] { return selected(10, 10); }));
    DragOnView(view, POINT{40, 25}, POINT{60, 45});
    ASSERT_TRUE(PumpUntilEditReady([&] { return selected(50, 30); }));
    const CDIBPtr second = session->GetMask();
    EXPECT_FALSE(selected(10, 10));

    page->Clear();
    EXPECT_FALSE(session->GetMask().IsValid());
    EXPECT_FALSE(edited->GetShownSelection().IsValid()) << "the edited view drops its ants too";
    EXPECT_EQ(page->UndoLastSelection(), 1) << "the cleared selection was kept";
    // The very same mask object is expected back, in the session and in the edited view alike.
    EXPECT_TRUE(session->GetMask() == second);
    EXPECT_TRUE(edited->GetShownSelection() == second);

    page->Invert();
    EXPECT_TRUE(selected(10, 10));
    EXPECT_FALSE(selected(50, 30));
    EXPECT_TRUE(edited->GetShownSelection() == session->GetMask());
    EXPECT_EQ(page->UndoLastSelection(), 1);
    EXPECT_TRUE(session->GetMask() == second) << "back to before the inversion";
    session->CloseTool(1);
}

// The same undo command has two meanings. While the selections page is open it goes to the page's
// own history, and once the page is closed it takes back the picture's last step. A line drawn
// first gives the picture a step that must survive the first undo.
TEST_F(ViewerEditModeTest, UndoWithTheSelectionsPageOpenTakesTheSelectionBackNotAnEdit)
{
    ASSERT_TRUE(m_viewer->StartEditMode());
    CEditMgr* session = m_viewer->GetEditManager();
    session->SelectDrawingTool(kLineTool, 1);
    DragOnView(m_viewer->GetViewTabs()->GetEditedView(), POINT{5, 40}, POINT{58, 40});
    m_viewer->GetDrawingTools()->CloseTool();
    ASSERT_EQ(m_viewer->GetUndoCount(1), 1);

    ASSERT_EQ(session->OpenTool(u"SELECTIONS", -1, 0, 0), 1);
    auto* sheet = dynamic_cast<CTabFilterSheet*>(session->GetSheet());
    ASSERT_NE(sheet, nullptr);
    auto* page = dynamic_cast<CSelectionToolsDlg*>(sheet->GetPage(0));
    ASSERT_NE(page, nullptr);
    page->SetRectangle(true);
    CEditDIBView* view = m_viewer->GetViewTabs()->GetCurrentView();
    DragOnView(view, POINT{5, 5}, POINT{20, 20});
    ASSERT_TRUE(PumpUntilEditReady([&] { return session->GetMask().IsValid(); }));
    const CDIBPtr first = session->GetMask();
    DragOnView(view, POINT{40, 25}, POINT{60, 45});
    // The first mask is still valid here, so the wait has to look for a different one to know that
    // the second selection has arrived.
    ASSERT_TRUE(PumpUntilEditReady([&] { return !(session->GetMask() == first); }));

    m_viewer->RunCommand(VIEWER_EDIT_UNDO);
    EXPECT_TRUE(session->GetMask() == first) << "the selection goes back";
    EXPECT_EQ(m_viewer->GetUndoCount(1), 1) << "the line stays";
    session->CloseTool(0);
    m_viewer->RunCommand(VIEWER_EDIT_UNDO);
    EXPECT_EQ(m_viewer->GetUndoCount(1), 0) << "without the page, undo is the picture's";
}

TEST_F(ViewerEditModeTest, AToneEqualiserStepKeptInARecipeReplaysOnTheEqualiser)
{
    // The equaliser writes "LCE" as the simple page does: its bands must come back on its own page.
    CEITCCXMLParser parser;
    parser.CreateCommand(u"LCE");
    parser.WriteInt(u"NumToneBands", 7);
    for (const char16_t* band : {u"BrightenBand1", u"BrightenBand2", u"BrightenBand3"})
        parser.WriteInt(band, 80);
    parser.WriteInt(u"AutoBrigthening", 0);
    std::u16string bands;
    parser.Write(bands);
    ExpectARecipeReplaysTheStep(u"Bands", [&] {
        CEditMgr* session = m_viewer->GetEditManager();
        ASSERT_EQ(session->OpenTool(u"LCE", 85, 0, 0), 1);
        auto* sheet = dynamic_cast<CTabFilterSheet*>(session->GetSheet());
        ASSERT_NE(sheet, nullptr);
        ASSERT_TRUE(sheet->SetXMLParameterString(PresetEntry{bands, u""}, 0));
        // Checks that the sheet picked the equaliser's page for these settings. The recipe has to
        // find the same page again, although the simple page uses the same command name.
        ASSERT_EQ(sheet->GetPageClassName(), u"CLCEToneEQDlg");
        session->Apply(0, 0);
    });
}

TEST_F(ViewerEditModeTest, AnEffectKeptInARecipeGivesTheSamePixelsOnAnotherPicture)
{
    ExpectARecipeReplaysTheStep(u"Pixelated", [&] {
        CEditMgr* session = m_viewer->GetEditManager();
        // The effect works on each pixel alone and with fixed settings, which makes it a plain
        // case for the recipe comparison.
        ASSERT_EQ(session->OpenTool(u"EFFECTS_COLOR", 68, 0, 0), 1); // negative
        session->Apply(0, 0);
    });
}

TEST_F(ViewerEditModeTest, TheWheelOverThePictureSizesTheDetailBrush)
{
    ASSERT_TRUE(m_viewer->StartEditMode());
    CEditMgr* session = m_viewer->GetEditManager();
    ASSERT_EQ(session->OpenTool(u"DETAIL_BRUSH", -1, 0, 0), 1);
    auto* sheet = dynamic_cast<CTabFilterSheet*>(session->GetSheet());
    ASSERT_NE(sheet, nullptr);
    auto* page = dynamic_cast<CDetailBrushDlg*>(sheet->GetActivePage());
    ASSERT_NE(page, nullptr);
    CEditDIBView* view = m_viewer->GetViewTabs()->GetCurrentView();
    const RECT picture = view->GetImageClientRect();
    ASSERT_LT(picture.left, picture.right);
    // The wheel event carries the turn in its angle delta, where 120 is one notch, so 240 stands
    // for two. It is sent to the view directly, with the position in the view's own coordinates.
    auto wheel = [&](QPointF at, int delta, Qt::KeyboardModifiers keys) {
        QWheelEvent event(at, view->mapToGlobal(at), QPoint(), QPoint(0, delta), Qt::NoButton, keys,
                          Qt::NoScrollPhase, false);
        QCoreApplication::sendEvent(view, &event);
    };
    const QPointF inside((picture.left + picture.right) / 2.0, (picture.top + picture.bottom) / 2.0);
    const int nib = page->GetNib();
    wheel(inside, 240, Qt::NoModifier);
    EXPECT_EQ(page->GetNib(), nib + 2) << "two notches, a step of 1 on this picture";
    EXPECT_EQ(m_viewer->GetDrawingTools()->GetSettings().Width, page->GetNib()) << "the brush follows";
    // One notch back from nib + 2 gives nib + 1, and the two checks after it expect this value to
    // stay.
    wheel(inside, -120, Qt::NoModifier);
    EXPECT_EQ(page->GetNib(), nib + 1);
    wheel(inside, 120, Qt::ControlModifier);
    EXPECT_EQ(page->GetNib(), nib + 1) << "Ctrl keeps the wheel for the view";
    // The picture may fill the view up to its left edge, and then there is no point beside it to
    // turn the wheel on, so the check is skipped.
    if (picture.left > 2) {
        wheel(QPointF(1, 1), 120, Qt::NoModifier);
        EXPECT_EQ(page->GetNib(), nib + 1) << "off the picture";
    }
    session->CloseTool(1);
    wheel(inside, 120, Qt::NoModifier); // no brush page: the view's own wheel, no page to reach
}

// Each tool of the tool page's drawing and retouch groups: a gesture on the edited picture is one
// step, and a recipe keeping it gives the next picture the pixels the gesture gives there.
enum class PageTool { kPencil, kEllipse, kRectangle, kLine, kArrow, kPolygon, kBezier, kDetail, kDodge, kRepair };

// Takes the fixture and the recipe check from its base and adds a tool as the parameter, so each
// tool of the list runs as a test of its own with a new viewer.
class ToolPageStrokeTest : public ViewerEditModeTest, public ::testing::WithParamInterface<PageTool> {
protected:
    // Sends a move without a button before the press, because tools that are built up click by
    // click follow the pointer between the clicks.
    void Click(CEditDIBView* view, POINT p, Qt::MouseButton button = Qt::LeftButton)
    {
        const POINT c = view->ImageToView(p);
        const QPointF at(c.x + 0.5, c.y + 0.5);
        QMouseEvent move(QEvent::MouseMove, at, at, Qt::NoButton, Qt::NoButton, Qt::NoModifier);
        QCoreApplication::sendEvent(view, &move);
        QMouseEvent press(QEvent::MouseButtonPress, at, at, button, button, Qt::NoModifier);
        QCoreApplication::sendEvent(view, &press);
        QMouseEvent release(QEvent::MouseButtonRelease, at, at, button, Qt::NoButton, Qt::NoModifier);
        QCoreApplication::sendEvent(view, &release);
    }
    // Opens the page for the parameter's tool, makes the gesture that fits it, and closes the tool
    // with its strokes kept. The recipe check calls it once on each picture, so it looks up the
    // session, the controller and the view anew every time.
    void Paint()
    {
        CEditMgr* session = m_viewer->GetEditManager();
        CDrawingToolController* tools = m_viewer->GetDrawingTools();
        CEditDIBView* view = m_viewer->GetViewTabs()->GetEditedView();
        const PageTool tool = GetParam();
        // The drawing tools are the values up to kBezier and are cast straight to the page's own
        // enumeration below. The first seven values must therefore keep the same order as in that
        // enumeration, and new tools of other pages have to come after them.
        if (tool <= PageTool::kBezier) {
            ASSERT_EQ(session->OpenTool(u"DRAWING_TOOLS", -1, 0, 0), 1);
            auto* sheet = dynamic_cast<CTabFilterSheet*>(session->GetSheet());
            ASSERT_NE(sheet, nullptr);
            auto* page = dynamic_cast<CDrawingToolsDlg*>(sheet->GetPage(0));
            ASSERT_NE(page, nullptr);
            page->ChooseTool(static_cast<CDrawingToolsDlg::Tool>(tool));
        } else if (tool == PageTool::kDetail) {
            ASSERT_EQ(session->OpenTool(u"DETAIL_BRUSH", -1, 0, 0), 1);
        } else if (tool == PageTool::kDodge) {
            ASSERT_EQ(session->OpenTool(u"EXPOSURE", 86, 0, 0), 1);
            auto* sheet = dynamic_cast<CExposureDlg*>(session->GetSheet());
            ASSERT_NE(sheet, nullptr);
            CDodgeAndBurnToolDlg* page = sheet->GetDodgeBurnPage();
            ASSERT_NE(page, nullptr);
            page->Click(CDodgeAndBurnToolDlg::kDodge);
            page->Click(CDodgeAndBurnToolDlg::kMidtones);
            page->OnPageMessage(WM_USER + 76, 2, 100);
        } else {
            ASSERT_EQ(session->OpenTool(u"HEALING_BRUSH", -1, 0, 0), 1);
        }
        // An ASSERT in here leaves only this function and not the test that called it. The step
        // count checked by the caller is what then stops the comparison.
        ASSERT_NE(tools->GetTool(), nullptr);
        switch (tool) {
        case PageTool::kPolygon:
            Click(view, POINT{10, 10});
            Click(view, POINT{50, 10});
            Click(view, POINT{50, 40});
            Click(view, POINT{50, 40}); // the last corner again finishes it
            break;
        case PageTool::kBezier:
            DragOnView(view, POINT{5, 40}, POINT{58, 40});
            Click(view, POINT{20, 5});
            // The curve takes one or two control points, depending on the setting. With two, the
            // stroke is not finished until the second click.
            if (!tools->GetSettings().SingleControlPoint)
                Click(view, POINT{40, 5});
            break;
        case PageTool::kEllipse:
        case PageTool::kRectangle: DragOnView(view, POINT{10, 10}, POINT{50, 40}); break;
        case PageTool::kDetail:
        case PageTool::kDodge: DragOnView(view, POINT{30, 4}, POINT{30, 44}); break;
        case PageTool::kRepair:
            // The healing brush needs its source before the stroke. It is set on each picture
            // anew, so the replay and the direct gesture use the same source point.
            Click(view, POINT{8, 8}, Qt::RightButton);
            DragOnView(view, POINT{36, 28}, POINT{46, 32});
            break;
        default: DragOnView(view, POINT{5, 24}, POINT{58, 24}); break;
        }
        // Closing with 0 keeps what was painted, while 1 would take the strokes back as a cancel
        // and leave no step to record.
        session->CloseTool(0);
    }
};

TEST_P(ToolPageStrokeTest, AGestureIsOneStepAndReplaysFromARecipe)
{
    ExpectARecipeReplaysTheStep(u"Stroke", [this] { Paint(); });
}

// Lists every value of PageTool by hand, so a tool added to the enumeration is tested only once it
// is named here as well.
INSTANTIATE_TEST_SUITE_P(DrawingAndRetouchGroups, ToolPageStrokeTest,
                         ::testing::Values(PageTool::kPencil, PageTool::kEllipse, PageTool::kRectangle,
                                           PageTool::kLine, PageTool::kArrow, PageTool::kPolygon,
                                           PageTool::kBezier, PageTool::kDetail, PageTool::kDodge,
                                           PageTool::kRepair));

} // namespace
} // namespace orquil::test
