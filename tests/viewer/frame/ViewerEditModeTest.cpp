// Edit mode of the View-mode frame over pictures made in the test, offscreen: entering it, a tool
// applied through the session into the frame's undo buffer, undo from the session, leaving it, and
// a close asked for while a preview renders.

#include "viewer/Viewer.h"

#include "core/ProgramKey.h"
#include "core/ThreadLib.h"
#include "edit/CEditMgr.h"
#include "edit/CEditPanelFaces.h"
#include "edit/CViewTabManager.h"
#include "edit/pages/ExposurePages.h"
#include "edit/pages/ToolSheets.h"
#include "edit/pages/geometry/CropPage.h"
#include "edit/pages/geometry/GeometrySheets.h"
#include "imaging/CDIB.h"
#include "imaging/CDIBFactory.h"
#include "options/COptions.h"
#include "tests/support/DecoderPlugIns.h"
#include "tests/support/TestApplication.h"
#include "tests/support/TestJpeg.h"
#include "tests/support/TestSupport.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QElapsedTimer>
#include <QTabBar>

#include <cstring>
#include <filesystem>
#include <functional>

namespace orquil::test {
namespace {

namespace fs = std::filesystem;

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

// A tool that inverts the picture; a hook runs inside its render.
class InvertSheet : public IFilterBase {
public:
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
        if (duringRender)
            duringRender();
        CDIBPtr copy = CDIBFactory::Acquire()->CopyDIB(source);
        for (std::size_t i = 0; i < copy->GetImageSize(); ++i)
            copy->GetBits()[i] = static_cast<BYTE>(255 - copy->GetBits()[i]);
        return copy;
    }
    std::function<void()> duringRender;
};

class ViewerEditModeTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        EnsureApplication();
        ThreadLib::Initialize();
        for (int i = 0; i < 2; ++i)
            WriteTestJpeg(m_dir.path() / ("p" + std::to_string(i + 1) + ".jpg"), 64, 48, i * 10);
        m_options = std::make_unique<COptions>(kProgramRegistryKey);
        m_viewer = std::make_unique<Viewer>(nullptr, m_options.get(), nullptr, nullptr, nullptr, &m_secondMonitor);
        ASSERT_TRUE(m_viewer->LoadFrame(0, 0));
        m_viewer->resize(800, 600);
        m_viewer->show();
        ASSERT_TRUE(PumpUntilEditReady([&] { return m_viewer->GetViewArea().cx > 0; }));
        const std::vector<std::u16string> paths = {orquil::text::Utf8ToUtf16((m_dir.path() / "p1.jpg").string()),
                                                   orquil::text::Utf8ToUtf16((m_dir.path() / "p2.jpg").string())};
        ViewerOpenRequest request;
        request.paths = &paths;
        request.startIndex = 0;
        request.listMode = ViewerOpenRequest::Replace;
        request.flags = 0;
        ASSERT_TRUE(m_viewer->OnOpenRequest(request));
        ASSERT_TRUE(PumpUntilEditReady(
            [&] { return m_viewer->GetCurrentImage() && m_viewer->GetCurrentImage()->IsDecodeComplete(); }));
    }
    void TearDown() override
    {
        m_viewer.reset();
        m_options.reset();
    }
    CEditMgr* EnterWithTool()
    {
        EXPECT_TRUE(m_viewer->StartEditMode());
        CEditMgr* session = m_viewer->GetEditManager();
        session->SetSheetMaker([this](const std::u16string&, int, int, int, CEditMgr&) {
            auto sheet = std::make_unique<InvertSheet>();
            m_sheet = sheet.get();
            return sheet;
        });
        return session;
    }
    BYTE FirstByteShown() const { return m_viewer->GetShownDIB()->GetBits()[0]; }

    ScopedTempDir m_dir;
    DecoderPlugIns m_plugIns;
    std::unique_ptr<COptions> m_options;
    CSecondMonitorBar* m_secondMonitor = nullptr;
    std::unique_ptr<Viewer> m_viewer;
    InvertSheet* m_sheet = nullptr;
};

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
    EXPECT_FALSE(m_viewer->StartEditMode()); // one session at a time
    m_viewer->RunCommand(VIEWER_EXITEDITMODE);
    EXPECT_FALSE(m_viewer->m_inEditMode);
    EXPECT_FALSE(m_viewer->GetEditPanel()->isVisible());
}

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
    const std::u16string title = sheet->GetBrightnessPage()->GetPageTitle();
    session->Apply(0, 0); // closes the tool
    EXPECT_EQ(m_viewer->GetUndoCount(1), 1);
    EXPECT_EQ(m_viewer->GetUndoName(), title);
    EXPECT_GT(FirstByteShown(), before);
    EXPECT_EQ(session->GetSheet(), nullptr);
}

TEST_F(ViewerEditModeTest, ACloseDuringARenderWaitsForIt)
{
    CEditMgr* session = EnterWithTool();
    session->OpenTool(u"COLOR", -1, 0, 0);
    bool closedInside = true;
    m_sheet->duringRender = [&] {
        m_viewer->close();
        closedInside = !m_viewer->m_inEditMode;
    };
    session->RequestPreview(1, 0, 0, 0);
    session->OnTimer(1);
    EXPECT_FALSE(closedInside);
    EXPECT_TRUE(m_viewer->m_inEditMode);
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
    crop->GetCropPage()->SetRect(RECT{4, 4, 24, 14});
    session->Apply(0, 0);
    EXPECT_EQ(m_viewer->GetUndoCount(1), 1);
    EXPECT_EQ(session->GetImage()->GetWidth(), 20);
    EXPECT_NE(width, 20);
}

} // namespace
} // namespace orquil::test
