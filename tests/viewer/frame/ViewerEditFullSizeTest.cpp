// Edit mode over pictures larger than the view: whatever the view or the read-ahead decoded for
// showing, the session edits, replays and saves the picture at its own size.

#include "viewer/Viewer.h"

#include "viewer/ReadAhead.h"
#include "imageview/CImageViewWnd.h"
#include "imageview/ImageView.h"

#include "core/ProgramKey.h"
#include "core/ThreadLib.h"
#include "edit/CEditMgr.h"
#include "edit/CEditModePage.h"
#include "edit/CEditPanelFaces.h"
#include "edit/CViewTabManager.h"
#include "imageio/Image.h"
#include "imageio/SaveAsRequest.h"
#include "imaging/CDIB.h"
#include "options/COptions.h"
#include "platform/window/PromptService.h"
#include "tests/support/DecoderPlugIns.h"
#include "tests/support/TestApplication.h"
#include "tests/support/TestJpeg.h"
#include "tests/support/TestSupport.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QElapsedTimer>
#include <QImage>

#include <algorithm>
#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace orquil::test {
namespace {

namespace fs = std::filesystem;

bool PumpUntilFull(const std::function<bool()>& done)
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

/// A view decode held back for good: it never starts a page, so the view shows what it has.
class HeldSteps : public IDecodeSteps {
public:
    bool IsDecoding() override { return false; }
    bool IsPageDecoded() override { return false; }
    bool IsDecodeComplete() override { return false; }
    bool DecodeStart(const ImageDecodeRequest&) override { return true; }
    bool DecodeStep(int, int* count, RECT*) override
    {
        if (count)
            *count = 0;
        return true;
    }
    int DecodeStop(bool) override { return 0; }
    int GetCurrentPage() override { return 0; }
    int GetNativeWidth() override { return 0; }
    int GetNativeHeight() override { return 0; }
};

class ViewerEditFullSizeTest : public ::testing::Test {
protected:
    static constexpr int kWidth = 1200;
    static constexpr int kHeight = 1600;

    /// A small first picture and a large second one in a frame smaller than it, the second read
    /// ahead.
    void SetUpPictures()
    {
        EnsureApplication();
        ThreadLib::Initialize();
        const fs::path first = m_dir.path() / "p1.jpg";
        const fs::path second = m_dir.path() / "p2.jpg";
        ASSERT_TRUE(WriteTestJpeg(first, 480, 640, 100));
        ASSERT_TRUE(WriteTestJpeg(second, kWidth, kHeight, 0));
        m_secondQuarter = QImage(QString::fromStdString(second.string())).pixel(kWidth / 4, kHeight / 4);
        m_options = std::make_unique<COptions>(kProgramRegistryKey);
        m_viewer = std::make_unique<Viewer>(nullptr, m_options.get(), nullptr, nullptr, nullptr, &m_secondMonitor);
        ASSERT_TRUE(m_viewer->LoadFrame(0, 0));
        m_viewer->resize(800, 600);
        m_viewer->show();
        ASSERT_TRUE(PumpUntilFull([&] { return m_viewer->GetViewArea().cx > 0; }));
        m_viewer->SetSaveRunner([](SaveAsRequest& save) {
            save.useTargetPath = 1;
            save.showProgress = 0;
            save.reportFailure = 0;
            return RunSaveAsDialog(save);
        });
        const std::vector<std::u16string> paths = {orquil::text::Utf8ToUtf16(first.string()),
                                                   orquil::text::Utf8ToUtf16(second.string())};
        ViewerOpenRequest request;
        request.paths = &paths;
        request.startIndex = 0;
        request.listMode = ViewerOpenRequest::Replace;
        request.flags = 0;
        ASSERT_TRUE(m_viewer->OnOpenRequest(request));
        ASSERT_TRUE(PumpUntilFull([&] {
            return m_viewer->GetCurrentImage() && m_viewer->GetCurrentImage()->IsDecodeComplete() &&
                   !m_viewer->IsReadAheadRunning();
        }));
    }
    void TearDown() override
    {
        m_viewer.reset();
        m_options.reset();
    }
    void ApplyInvert()
    {
        CEditMgr* session = m_viewer->GetEditManager();
        ASSERT_EQ(session->OpenTool(u"EFFECTS_COLOR", 68, 0, 0), 1); // negative
        session->Apply(0, 0);
    }
    static std::string SizeText(int width, int height) { return std::to_string(width) + " x " + std::to_string(height); }
    static std::string SizeOf(const CDIBPtr& dib) { return dib.IsValid() ? SizeText(dib->GetWidth(), dib->GetHeight()) : "none"; }

    ScopedTempDir m_dir;
    DecoderPlugIns m_plugIns;
    std::unique_ptr<COptions> m_options;
    CSecondMonitorBar* m_secondMonitor = nullptr;
    std::unique_ptr<Viewer> m_viewer;
    QRgb m_secondQuarter = 0;
};

TEST_F(ViewerEditFullSizeTest, EditsRecipesAndSavesAfterAStepWorkOnTheNextPictureAtItsFullSize)
{
    enum class Road { EnterAfterStep, ApplyAfterStep, RecipeAfterStep };
    for (const Road road : {Road::EnterAfterStep, Road::ApplyAfterStep, Road::RecipeAfterStep}) {
        SCOPED_TRACE(static_cast<int>(road));
        SetUpPictures();
        orquil::window::CScriptedPromptService prompts;
        orquil::window::CScopedPromptService scoped(&prompts);
        CEditModePage* page = nullptr;
        if (road != Road::EnterAfterStep) {
            // On the first picture: an inverting step kept as a recipe, then taken back.
            ASSERT_TRUE(m_viewer->StartEditMode());
            page = m_viewer->GetEditPanelFaces()->GetEditModePage();
            page->askRecipeName = [] { return std::u16string(u"Inverted"); };
            page->chooseRecipe = [](const std::vector<std::u16string>& names) {
                const auto found = std::find(names.begin(), names.end(), u"Inverted");
                return found == names.end() ? std::u16string() : *found;
            };
            ApplyInvert();
            page->OnSaveCommand(CEditModePage::ID_SAVERECIPE);
            m_viewer->GetEditManager()->UndoStep(0);
            ASSERT_EQ(m_viewer->GetUndoCount(1), 0);
        }
        // The read-ahead stopped half-way through its screen-sized page, and the view's decode
        // never gets anywhere: only a decode of the session's own brings the picture.
        Image* ahead = m_viewer->GetNextImage();
        ASSERT_NE(ahead, nullptr);
        ASSERT_TRUE(ahead->DecodeStart(
            orquil::viewer::ReadAheadRequest(kWidth, kHeight, m_viewer->GetViewArea())));
        ahead->DecodeStep(8);
        ahead->DecodeStop(true);
        ASSERT_FALSE(ahead->IsDecodeComplete());
        m_viewer->GetImageViewWnd()->GetView()->SetDecodeSteps(std::make_unique<HeldSteps>());
        ASSERT_TRUE(m_viewer->ShowImage(1, false));
        ASSERT_EQ(m_viewer->GetCurrentImage(), ahead);

        if (road == Road::EnterAfterStep) {
            ASSERT_TRUE(m_viewer->StartEditMode());
            page = m_viewer->GetEditPanelFaces()->GetEditModePage();
        }
        EXPECT_EQ(SizeOf(m_viewer->GetEditManager()->GetImage()), SizeText(kWidth, kHeight))
            << "the session does not hold the next picture at its full size";
        if (road == Road::RecipeAfterStep)
            page->OnSaveCommand(CEditModePage::ID_APPLYRECIPE);
        else
            ApplyInvert();
        ASSERT_EQ(m_viewer->GetUndoCount(1), 1);
        page->OnSaveCommand(CEditModePage::ID_SAVE);
        m_viewer->ExitEditMode(0);

        const QImage saved(QString::fromStdString((m_dir.path() / "p2.jpg").string()));
        ASSERT_EQ(SizeText(saved.width(), saved.height()), SizeText(kWidth, kHeight)) << "the saved file lost its size";
        // The next picture inverted, not the first one: its colour is the inverse of its own.
        const QRgb quarter = saved.pixel(kWidth / 4, kHeight / 4);
        EXPECT_NEAR(qRed(quarter), 255 - qRed(m_secondQuarter), 24);
        EXPECT_NEAR(qGreen(quarter), 255 - qGreen(m_secondQuarter), 24);
        TearDown();
    }
}


TEST_F(ViewerEditFullSizeTest, SteppingOntoAPictureThatDoesNotDecodeEndsTheSessionAndLeavesTheFile)
{
    SetUpPictures();
    // The second file cut short after its header: it opens, but yields no pixels.
    const fs::path second = m_dir.path() / "p2.jpg";
    std::string bytes = ReadFile(second);
    bytes.resize(700);
    WriteFile(second, bytes);
    m_viewer->GetNextImage()->ReleasePages(false);
    ASSERT_TRUE(m_viewer->StartEditMode());
    ASSERT_TRUE(m_viewer->ShowImage(1, false));
    // Not a moment with the first picture's pixels in the session, for a step to edit and a save
    // to write over the second file.
    EXPECT_FALSE(m_viewer->GetViewTabs()->isVisible()) << "Edit mode goes on without the picture";
    EXPECT_EQ(m_viewer->GetUndoCount(1), 0);
    EXPECT_EQ(ReadFile(second), bytes);
}

} // namespace
} // namespace orquil::test
