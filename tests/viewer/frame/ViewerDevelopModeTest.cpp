// Develop mode of the View-mode frame over pictures made in the test, offscreen: the Develop
// command from the frame opens the develop page over the shown picture, a change renders a
// preview, the apply shows the developed picture and a save writes it.

#include "viewer/Viewer.h"
#include "viewer/CViewModeToolbar.h"

#include "core/DebugPrint.h"
#include "core/ProgramKey.h"
#include "core/ThreadLib.h"
#include "develop/page/CDevelopDlg.h"
#include "develop/CDevelopLightingSubgroupSimple.h"
#include "develop/page/CDevelopGroup.h"
#include "develop/page/CDevelopLightingGroup.h"
#include "edit/CEditMgr.h"
#include "edit/CEditPanelFaces.h"
#include "edit/CViewTabManager.h"
#include "filemodel/CAsset.h"
#include "filemodel/CDirEntry.h"
#include "imageio/COriginalsController.h"
#include "imageio/SaveAsRequest.h"
#include "imageview/CImageViewWnd.h"
#include "imaging/CDIB.h"
#include "imaging/CDIBFactory.h"
#include "imaging/CDevelopParams.h"
#include "imaging/DevelopSettingsText.h"
#include "options/COptions.h"
#include "platform/base/Text.h"
#include "tests/support/DecoderPlugIns.h"
#include "tests/support/PumpUntil.h"
#include "tests/support/TestApplication.h"
#include "tests/support/TestJpeg.h"
#include "tests/support/TestSupport.h"
#include "ui/sliders/CFancySlider.h"

#include <gtest/gtest.h>

#include <QAction>
#include <QApplication>
#include <QElapsedTimer>
#include <QTabBar>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <functional>
#include <sstream>
#include <string>
#include <vector>

namespace orquil::test {
namespace {

// Polls instead of blocking: the condition is tried before events are handled, so one that already
// holds returns true at once. It is called again between slices of events, on this thread. After
// 30 seconds the answer is false, so a state that never comes fails the calling test rather than
// hanging it.
bool PumpUntilDevelopReady(const std::function<bool()>& done)
{
    QElapsedTimer limit;
    limit.start();
    while (!done()) {
        if (limit.elapsed() > 30000)
            return false;
        // The 10 is an upper bound in milliseconds. With no event pending the call returns at
        // once, so the loop spins until the condition holds or the time is up.
        QApplication::processEvents(QEventLoop::AllEvents, 10);
    }
    return true;
}

// Each test starts in View mode with a decoded 64 x 48 picture on show. The options and the second
// monitor pointer are handed to the frame by address, so both have to outlive it.
class ViewerDevelopModeTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        EnsureApplication();
        ThreadLib::Initialize();
        WriteTestJpeg(m_dir.path() / "p1.jpg", 64, 48, 0);
        m_options = std::make_unique<COptions>(kProgramRegistryKey);
        m_viewer = std::make_unique<Viewer>(nullptr, m_options.get(), nullptr, nullptr, nullptr, &m_secondMonitor);
        ASSERT_TRUE(m_viewer->LoadFrame(0, 0));
        m_viewer->resize(800, 600);
        m_viewer->show();
        // The frame gets its layout through events, so the picture is opened only once the view
        // area has a width.
        ASSERT_TRUE(PumpUntilDevelopReady([&] { return m_viewer->GetViewArea().cx > 0; }));
        const std::vector<std::u16string> paths = {orquil::text::Utf8ToUtf16((m_dir.path() / "p1.jpg").string())};
        ViewerOpenRequest request;
        // The request keeps a pointer to the list, not a copy, so the vector has to live until
        // OnOpenRequest has returned.
        request.paths = &paths;
        request.startIndex = 0;
        request.listMode = ViewerOpenRequest::Replace;
        request.flags = 0;
        ASSERT_TRUE(m_viewer->OnOpenRequest(request));
        // Opening only starts the work. The tests measure the shown picture and enter Develop mode
        // straight away, so the set-up ends when the decode is complete; the image is tested first
        // because it may not be there yet.
        ASSERT_TRUE(PumpUntilDevelopReady(
            [&] { return m_viewer->GetCurrentImage() && m_viewer->GetCurrentImage()->IsDecodeComplete(); }));
    }
    void TearDown() override
    {
        // The frame was built on the raw options pointer, so it goes before the options.
        m_viewer.reset();
        m_options.reset();
    }
    // Averages the bytes of the picture's buffer as they lie, whatever channel they belong to, so
    // the result serves to compare two states of one picture and is no exact brightness. The
    // division drops the fraction: bytes 10, 20 and 25 give 18. A picture with at least one byte
    // must be on show.
    int MeanOfShown() const
    {
        const CDIBPtr shown = m_viewer->GetShownDIB();
        long long sum = 0;
        for (std::size_t i = 0; i < shown->GetImageSize(); ++i)
            sum += shown->GetBits()[i];
        return static_cast<int>(sum / static_cast<long long>(shown->GetImageSize()));
    }

    // Members are destroyed in reverse order, so the folder with the picture goes last, after
    // everything that may still use the file.
    ScopedTempDir m_dir;
    DecoderPlugIns m_plugIns;
    std::unique_ptr<COptions> m_options;
    CSecondMonitorBar* m_secondMonitor = nullptr;
    std::unique_ptr<Viewer> m_viewer;
};

TEST_F(ViewerDevelopModeTest, TheDevelopCommandOpensTheDevelopPageOverTheShownPicture)
{
    m_viewer->RunCommand(VIEWER_DEVELOPMODE);
    ASSERT_TRUE(m_viewer->m_inDevelopMode);
    EXPECT_TRUE(m_viewer->m_inEditMode);
    CDevelopDlg* sheet = m_viewer->GetDevelopSheet();
    ASSERT_NE(sheet, nullptr);
    CDevelopPage* page = sheet->GetPage();
    ASSERT_NE(page, nullptr);
    EXPECT_TRUE(page->isVisible());
    EXPECT_TRUE(m_viewer->GetEditPanel()->isVisible());
    // Asserted, not just expected, because the text of the first tab is read next.
    ASSERT_EQ(page->GetTabBar()->count(), 4);
    EXPECT_EQ(page->GetTabBar()->tabText(0), QStringLiteral("Tune"));
    EXPECT_FALSE(m_viewer->StartDevelopMode()); // one develop session at a time
    // Leaving Edit mode has to take Develop mode and its sheet along, though Develop mode was
    // entered by a command of its own.
    m_viewer->RunCommand(VIEWER_EXITEDITMODE);
    EXPECT_FALSE(m_viewer->m_inDevelopMode);
    EXPECT_FALSE(m_viewer->m_inEditMode);
    EXPECT_EQ(m_viewer->GetDevelopSheet(), nullptr);
}

TEST_F(ViewerDevelopModeTest, DevelopModeOffersNoSelectionAndASelectionLeftFromEditModeMasksNothing)
{
    m_viewer->RunCommand(VIEWER_DEVELOPMODE);
    ASSERT_NE(m_viewer->GetDevelopSheet(), nullptr);
    CEditMgr* session = m_viewer->GetEditManager();
    ASSERT_NE(session, nullptr);
    EXPECT_FALSE(session->AreSelectionControlsAvailable());
    // A selection over the left half, switched on: the developed picture still comes back whole.
    const CDIBPtr shown = m_viewer->GetShownDIB();
    ASSERT_TRUE(shown.IsValid());
    CDIBPtr mask = CDIBFactory::Acquire()->GetGreyDIB(shown->GetWidth(), shown->GetHeight());
    ASSERT_TRUE(mask.IsValid());
    // With a width of 64, columns 0 to 31 are 255 (selected) and 32 to 63 are 0.
    for (int y = 0; y < mask->GetHeight(); ++y)
        for (int x = 0; x < mask->GetWidth(); ++x)
            mask->GetScanLine(y)[x] = x < mask->GetWidth() / 2 ? 255 : 0;
    session->SetMaskEnabled(1);
    session->SetSelectionMask(mask);
    CDIBPtr developed = CDIBFactory::Acquire()->GetDIB(shown->GetWidth(), shown->GetHeight(), 24);
    ASSERT_TRUE(developed.IsValid());
    // A flat 250 stands in for a developed picture. If the mask took part, the unselected half
    // could come back with other pixels and the comparison below would fail.
    std::fill_n(developed->GetBits(), developed->GetImageSize(), BYTE{250});
    EXPECT_TRUE(session->ApplyBlendAndSelection(developed) == developed);
}

TEST_F(ViewerDevelopModeTest, TheToolBarButtonWithItsKeyEntersDevelopMode)
{
    QAction* button = m_viewer->GetToolBar()->FindButton(VIEWER_DEVELOPMODE);
    ASSERT_NE(button, nullptr);
    EXPECT_EQ(button->shortcut(), QKeySequence(Qt::CTRL | Qt::Key_D));
    // Goes through the action as a click does. A disabled action ignores trigger, so this also
    // shows that the button is enabled in View mode.
    button->trigger();
    EXPECT_TRUE(m_viewer->m_inDevelopMode);
    EXPECT_NE(m_viewer->GetDevelopSheet(), nullptr);
}

TEST_F(ViewerDevelopModeTest, ABrighterExposureRendersAPreviewAndTheApplyKeepsIt)
{
    ASSERT_TRUE(m_viewer->StartDevelopMode());
    CEditMgr* session = m_viewer->GetEditManager();
    CDevelopPage* page = m_viewer->GetDevelopSheet()->GetPage();
    // Measured inside Develop mode but before the slider moves, so entering the mode does not
    // count towards the difference.
    const int before = MeanOfShown();
    CDevelopGroup* exposure = page->GetTab(CDevelopPage::kTune)->FindGroup(u"Exposure");
    ASSERT_NE(exposure, nullptr);
    exposure->MoveSlider(27288, 100); // one stop brighter
    // The page takes renders once its start-up timers have run: the preview is asked for until
    // one has been made.
    EXPECT_TRUE(orquil::test::PumpUntil([&] {
        session->RequestPreview(1, 0, 0, 0);
        // The timer handler is called by hand, so a requested preview need not wait for the
        // session's own timer.
        session->OnTimer(1);
        return page->GetRenderStatus() == 1;
    })) << page->GetRenderStatus();
    session->Apply(0, 0);
    // The developed picture is shown; its steps live in the page's history, not the frame's.
    EXPECT_GT(MeanOfShown(), before + 10);
    EXPECT_EQ(m_viewer->GetUndoCount(1), 0);
    // Done closed the develop sheet: Develop mode is over, and the next edit is a step of the frame.
    EXPECT_EQ(m_viewer->GetDevelopSheet(), nullptr);
    // The same picture is handed back as the edit, so the count going from 0 to 1 comes from the
    // step being recorded, not from changed pixels.
    EXPECT_TRUE(m_viewer->ApplyViewEdit(m_viewer->GetShownDIB(), CString(u"Edit")));
    EXPECT_FALSE(m_viewer->m_inDevelopMode);
    EXPECT_EQ(m_viewer->GetUndoCount(1), 1);
    m_viewer->ExitEditMode(0);
    EXPECT_FALSE(m_viewer->m_inDevelopMode);
}

TEST_F(ViewerDevelopModeTest, ALightingSliderChangesTheDevelopedPicture)
{
    ASSERT_TRUE(m_viewer->StartDevelopMode());
    CEditMgr* session = m_viewer->GetEditManager();
    CDevelopPage* page = m_viewer->GetDevelopSheet()->GetPage();
    const int before = MeanOfShown();
    // The cast gives null both when no group has this name and when the group is of another type;
    // the assertion below catches either.
    auto* lighting = dynamic_cast<CDevelopLightingGroup*>(page->GetTab(CDevelopPage::kTune)->FindGroup(u"Lighting"));
    ASSERT_NE(lighting, nullptr);
    lighting->SelectMode(CDevelopLightingGroup::kSimple);
    CDevelopLightingSubgroupSimple* simple = lighting->GetSimple();
    ASSERT_NE(simple, nullptr);
    // The shadows slider moved as a user moves it: the slider tells its subgroup.
    simple->Shadows()->SetValue(100);
    // The message carries the slider's window handle, which identifies the slider that moved.
    // Setting the value and sending the message together make up the user's move.
    simple->WindowProc(kFancySliderChanged, reinterpret_cast<WPARAM>(simple->Shadows()->GetSafeHwnd()), 0);
    // Checked before any render, so a slider that never reached the settings is told apart from a
    // render that ignores them.
    EXPECT_EQ(page->GetCurrentSettings().Lighting.Active, 1);
    EXPECT_TRUE(orquil::test::PumpUntil([&] {
        session->RequestPreview(1, 0, 0, 0);
        session->OnTimer(1);
        return page->GetRenderStatus() == 1;
    })) << page->GetRenderStatus();
    session->Apply(0, 0);
    EXPECT_GT(MeanOfShown(), before + 5);
}

TEST_F(ViewerDevelopModeTest, SavingInDevelopModeWritesTheDevelopedPicture)
{
    // Stays -1 when the runner is not called or gets no valid picture. A mean is never negative,
    // so the comparison at the end then fails.
    int savedMean = -1;
    // The lambda refers to a local of this test, so it may run only while the test body does.
    m_viewer->SetSaveRunner([&](SaveAsRequest& request) {
        const CDIBPtr picture = request.sourceDIB;
        if (picture.IsValid()) {
            long long sum = 0;
            for (std::size_t i = 0; i < picture->GetImageSize(); ++i)
                sum += picture->GetBits()[i];
            savedMean = static_cast<int>(sum / static_cast<long long>(picture->GetImageSize()));
        }
        return false; // nothing written: the session stays as it is
    });
    ASSERT_TRUE(m_viewer->StartDevelopMode());
    const int before = MeanOfShown();
    CDevelopPage* page = m_viewer->GetDevelopSheet()->GetPage();
    page->GetTab(CDevelopPage::kTune)->FindGroup(u"Exposure")->MoveSlider(27288, 100);
    // No preview is requested after the slider moved, so the save itself has to bring the new
    // exposure into the picture it hands over.
    m_viewer->GetEditManager()->Save();
    EXPECT_GT(savedMean, before + 10);
    EXPECT_TRUE(m_viewer->m_inDevelopMode);
}

// Done in Develop mode, then View mode: the developed picture is on the screen, where the picture
// as it was before Develop mode must not come back.
TEST_F(ViewerDevelopModeTest, LeavingDevelopModeLeavesTheDevelopedPictureOnTheScreen)
{
    ImageView* view = m_viewer->GetImageViewWnd()->GetView();
    // Measures what the widget paints, not the picture the frame holds, since a stale picture on
    // the screen is what this test looks for. The whole widget counts, including any area around
    // the picture. A null grab gives -1 and skips the division by zero.
    const auto ShownMean = [&] {
        QApplication::processEvents();
        const QImage shot = view->grab().toImage().convertToFormat(QImage::Format_RGB32);
        long long sum = 0;
        for (int y = 0; y < shot.height(); ++y)
            for (int x = 0; x < shot.width(); ++x)
                sum += qGray(shot.pixel(x, y));
        return shot.isNull() ? -1 : static_cast<int>(sum / (static_cast<long long>(shot.width()) * shot.height()));
    };
    // Taken in View mode, as the last measurement is, so that both show the same kind of screen.
    const int undeveloped = ShownMean();
    ASSERT_TRUE(m_viewer->StartDevelopMode());
    CEditMgr* session = m_viewer->GetEditManager();
    CDevelopPage* page = m_viewer->GetDevelopSheet()->GetPage();
    page->GetTab(CDevelopPage::kTune)->FindGroup(u"Exposure")->MoveSlider(27288, 100);
    ASSERT_TRUE(orquil::test::PumpUntil([&] {
        session->RequestPreview(1, 0, 0, 0);
        session->OnTimer(1);
        return page->GetRenderStatus() == 1;
    }));
    session->Apply(0, 0);
    // Done closed the page; the View button ends the session.
    m_viewer->OnModeView();
    ASSERT_FALSE(m_viewer->m_inEditMode);
    // A decode still running could replace the picture after the measurement, so it has to end
    // first.
    ASSERT_TRUE(orquil::test::PumpUntil([&] { return !view->IsDecodeRunning(); }));
    EXPECT_FALSE(view->IsScreenHeld());
    // A widget whose updates are switched off gets no paint events, and would keep its old pixels
    // on the screen.
    EXPECT_TRUE(m_viewer->GetImageViewWnd()->updatesEnabled());
    EXPECT_GT(ShownMean(), undeveloped + 10) << "the picture from before Develop mode came back";
}

TEST_F(ViewerDevelopModeTest, EnteringAndDoneTimeThemselvesWithTheStepsOfKeepingTheResult)
{
    // The sink captures nothing, so it can only reach a static list. The list outlives a run of
    // the test and is therefore emptied first.
    static std::vector<std::string> lines;
    lines.clear();
    const orquil::core::DebugTextSink previous = orquil::core::SetDebugTextSink(
        [](const std::u16string& text) { lines.push_back(orquil::text::Utf16ToUtf8(text)); });
    ASSERT_TRUE(m_viewer->StartDevelopMode());
    CEditMgr* session = m_viewer->GetEditManager();
    CDevelopPage* page = m_viewer->GetDevelopSheet()->GetPage();
    page->GetTab(CDevelopPage::kTune)->FindGroup(u"Exposure")->MoveSlider(27288, 100);
    EXPECT_TRUE(orquil::test::PumpUntil([&] {
        session->RequestPreview(1, 0, 0, 0);
        session->OnTimer(1);
        return page->GetRenderStatus() == 1;
    }));
    session->Apply(0, 0);
    // Put back before the checks and before the session is left, so later debug text does not join
    // the list.
    orquil::core::SetDebugTextSink(previous);
    std::vector<std::string> heads;
    for (const std::string& line : lines)
        if (line.starts_with("Viewer::"))
            heads.push_back(line.substr(0, line.find(':', 8)));
    // Order and number both count: the three steps come in this sequence, and the line for Done as
    // a whole comes after them.
    EXPECT_EQ(heads, (std::vector<std::string>{
                         "Viewer::EnterDevelopMode", "Viewer::OnDoneDevelopMode (SetRAWProcessingParameters)",
                         "Viewer::OnDoneDevelopMode (GetDevelopedImage)", "Viewer::OnDoneDevelopMode (Replace RIP)",
                         "Viewer::OnDoneDevelopMode"}));
    m_viewer->LeaveEditSession();
}

TEST_F(ViewerDevelopModeTest, DoneWithNothingChangedKeepsNothingAndEndsARunEnteredFromView)
{
    const std::filesystem::path file = m_dir.path() / "p1.jpg";
    // Reads in binary mode, so the comparison covers the file byte for byte with no line ending
    // translated.
    const auto bytes = [](const std::filesystem::path& path) {
        std::ifstream in(path, std::ios::binary);
        std::ostringstream out;
        out << in.rdbuf();
        return out.str();
    };
    const std::string before = bytes(file);
    struct Case {
        const char* what;
        int cancelled;
        bool sessionEnds;
    };
    // Done ends the run in View even when there was nothing to keep; Cancel only closes the page.
    for (const Case& c : {Case{"done", 0, true}, Case{"cancel", 1, false}}) {
        SCOPED_TRACE(c.what);
        ASSERT_TRUE(m_viewer->StartDevelopMode());
        // Holds because the run was entered from View; this is the condition under which Done is
        // expected to end the whole session.
        ASSERT_TRUE(m_viewer->IsDevelopSingleTool());
        CEditMgr* session = m_viewer->GetEditManager();
        if (c.cancelled)
            session->CloseTool(1);
        else
            session->Apply(0, 0); // nothing changed on the page
        ASSERT_TRUE(PumpUntilDevelopReady([&] { return !m_viewer->m_inDevelopMode; }));
        if (c.sessionEnds) {
            // Waited for separately, because the session may end some events later than Develop
            // mode does.
            EXPECT_TRUE(PumpUntilDevelopReady([&] { return !m_viewer->m_inEditMode; }));
        } else {
            // Gives an end of the session that is still queued the chance to arrive; without these
            // rounds the check could pass too early.
            for (int i = 0; i < 5; ++i)
                QApplication::processEvents();
            EXPECT_TRUE(m_viewer->m_inEditMode);
            // Cancel left the session open, so it is ended here to bring the frame back to View.
            m_viewer->LeaveEditSession();
        }
        EXPECT_EQ(bytes(file), before) << "nothing was written";
        // Keeping a result could also leave a copy of the original behind, so its path is checked
        // as well as the picture's bytes.
        EXPECT_FALSE(std::filesystem::exists(std::filesystem::path(
            orquil::text::Utf16ToUtf8(GetOriginalsPath(orquil::text::Utf8ToUtf16(file.string()))))));
    }
}

TEST_F(ViewerDevelopModeTest, EnteringDevelopLeavesTheStoredSettingsSignOutOfTheTitle)
{
    const DirEntryRefCountPtr entry = m_viewer->GetCurrentEntry();
    ASSERT_FALSE(entry.IsNull());
    const AssetPtr asset = entry->GetAsset();
    ASSERT_TRUE(asset);
    CDevelopParams params;
    params.Exposure.Active = 1;
    std::u16string settings;
    WriteAllDevelopSettings(params, settings);
    std::u16string stored;
    // The read follows only a successful save, and an empty text counts as a failure too. Without
    // stored settings the title has no sign to lose, so the test is skipped.
    if (!asset->SaveDevelopSettings(settings, entry, nullptr, false) ||
        !asset->GetDevelopSettings(stored, kReadCatalogThenFile, 0) || stored.empty())
        GTEST_SKIP() << "develop settings cannot be kept here";
    // The settings were stored through the asset, not by a command of the frame, so the title is
    // refreshed explicitly.
    m_viewer->UpdateTitle();
    // Asserts the star first: without it, the check after entering Develop mode would pass with
    // nothing having changed.
    ASSERT_EQ(m_viewer->windowTitle(), QStringLiteral("p1.jpg* - Orquil Vantor 7"));
    ASSERT_TRUE(m_viewer->StartDevelopMode());
    EXPECT_EQ(m_viewer->windowTitle(), QStringLiteral("p1.jpg - Orquil Vantor 7"));
    m_viewer->LeaveEditSession();
}

} // namespace
} // namespace orquil::test
