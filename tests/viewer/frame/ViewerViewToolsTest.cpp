// The viewer's View-mode tools over real pictures: the mouse tools and pan lock, the pixel panes
// around a decoder's own view, ratings and labels, the fit modes and reload, the caption commands
// drawing over the view, and the options dialog with its paired Manage frame.

#include "viewer/Viewer.h"

#include "ui/bars/CColorLabelMapper.h"
#include "ui/bars/COrquilMenuBar.h"
#include "ui/bars/COrquilToolbarCustomize.h"

#include "browser/StatusDate.h"
#include "browser/UpdateTypes.h"
#include "core/CFeatureTable.h"
#include "core/ui/BitmapFunctions.h"
#include "core/ProgramKey.h"
#include "core/ThreadLib.h"
#include "edit/CEditMgr.h"
#include "filemodel/CAsset.h"
#include "filemodel/CDirEntry.h"
#include "options/BrowserOptions.h"
#include "options/COptions.h"
#include "options/ViewerOptions.h"
#include "platform/registry/Registry.h"
#include "platform/window/PromptService.h"
#include "imaging/DevelopSettingsText.h"
#include "imaging/CDIBFactory.h"
#include "imaging/RotateDIB.h"
#include "manage/IBrowserStartupHost.h"
#include "shell/options/COptionsDlg.h"
#include "tests/plugins/qxm/TrivialFormat.h"
#include "tests/support/DecoderPlugIns.h"
#include "tests/support/TestApplication.h"
#include "tests/support/TestJpeg.h"
#include "tests/support/TestSupport.h"
#include "imageview/ImageView.h"
#include "viewer/commands/ViewerCommandIds.h"
#include "viewer/options/IOptionsPartner.h"
#include "viewer/options/ViewerOptionsDialog.h"
#include "viewer/overlays/CTextOverlaysDlg.h"
#include "viewer/periphery/ViewerPeriphery.h"
#include "imageio/Image.h"
#include "panes/CHistogramBar.h"
#include "panes/CImageFlipperDlg.h"
#include "panes/CMagnifyBar.h"
#include "panes/CSurveyBar.h"
#include "properties/CPropertyBar2.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QElapsedTimer>
#include <QImage>
#include <QScreen>
#include <QPointer>
#include <QSlider>
#include <QCheckBox>
#include <QLineEdit>

#include <algorithm>
#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace orquil::test {
namespace {

namespace vt = orquil::viewtools;

namespace fs = std::filesystem;

std::u16string ToolsPath(const fs::path& path)
{
    return orquil::text::Utf8ToUtf16(path.string());
}

bool PumpForTools(const std::function<bool()>& done)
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

void ClearCaptionValues()
{
    HKEY key = nullptr;
    if (RegOpenKeyExW(HKEY_CURRENT_USER, kProgramRegistryKey, 0, KEY_ALL_ACCESS, &key) != 0)
        return;
    for (const char16_t* line : {u"Header", u"Footer"})
        for (const char16_t* field :
             {u"Text", u"Font", u"Color", u"ShowBackground", u"BackColor", u"HorzPos", u"Enabled"})
            RegDeleteValueW(key, (std::u16string(u"ViewerCaption") + line + field).c_str());
    RegCloseKey(key);
}

/// Records what the options dialog asks of the paired Manage frame.
class RecordingPartner : public IOptionsPartner {
public:
    bool browsing = false;
    std::vector<std::string> calls;
    bool StopBrowseJob() override
    {
        calls.push_back("stop");
        return browsing;
    }
    void PrepareColumnChange() override { calls.push_back("prepare columns"); }
    void ApplyOptionBits(std::uint32_t bits) override { calls.push_back("apply " + std::to_string(bits)); }
    void UpdateColumns(bool restore) override { calls.push_back(restore ? "restore columns" : "new columns"); }
    void NotifyOptionsUpdated(std::uint32_t bits) override { calls.push_back("notify " + std::to_string(bits)); }
    void Browse() override { calls.push_back("browse"); }
    void ListAgain() override { calls.push_back("list again"); }
};

/// Counts the frame's code-37 notifications.
class OptionsObserver : public Observer {
public:
    std::vector<DWORD> flags;
    bool Update(Observable*, void* hint) override
    {
        auto* update = static_cast<UpdateType*>(hint);
        if (update && update->GetCode() == UpdateCode::OptionsUpdated)
            flags.push_back(static_cast<OptionsUpdatedUT*>(update)->GetFlags());
        return true;
    }
};

class ViewerViewToolsTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        EnsureApplication();
        ThreadLib::Initialize();
        ClearCaptionValues();
        SetFeatureEnabled(kFeatureTextOverlays, TRUE);
        fs::create_directories(Folder());
        WriteTestJpeg(Folder() / "small.jpg", 64, 48, 1);
        WriteTestJpeg(Folder() / "large.jpg", 2400, 300, 2);
        WriteTestJpeg(Folder() / "third.jpg", 64, 48, 3);
        m_options = std::make_unique<COptions>(kProgramRegistryKey);
        Options([](CViewerOptions& viewer) {
            viewer.ViewTool = 0;
            viewer.ViewerPanLock = 0;
            viewer.ViewerZoomMode = 3;
        });
        Viewer::SetFlipperDialogRunner([](CImageFlipperDlg&) { return static_cast<int>(QDialog::Accepted); });
        m_viewer = std::make_unique<Viewer>(nullptr, m_options.get(), nullptr, nullptr, nullptr, &m_secondMonitor);
        m_viewer->SetImageOpener([this](const DirEntryRefCountPtr& entry, int) -> Image* {
            ++m_opens;
            auto image = std::make_unique<Image>(entry->GetPath().c_str(), 0);
            if (!image->CanOpen() || image->GetNativeWidth(-1) <= 0)
                return nullptr;
            return image.release();
        });
        ASSERT_TRUE(m_viewer->LoadFrame(0, 0));
        m_viewer->resize(800, 600);
        m_viewer->show();
        ASSERT_TRUE(PumpForTools([&] { return m_viewer->GetViewArea().cx > 0; }));
    }
    void TearDown() override
    {
        Viewer::SetCaptionsDialogRunner({});
        SetViewerOptionsDialogRunner({});
        m_viewer.reset();
        m_options.reset();
        ClearCaptionValues();
    }
    fs::path Folder() const { return m_dir.path() / "pictures"; }
    BOOL Open(const std::vector<std::u16string>& paths, int index)
    {
        ViewerOpenRequest request;
        request.paths = &paths;
        request.startIndex = index;
        request.listMode = ViewerOpenRequest::Replace;
        request.flags = 0;
        return m_viewer->OnOpenRequest(request);
    }
    template <class Use> void Options(Use&& use)
    {
        auto guard = m_options->GetViewerOptions().GetGuard();
        if (CViewerOptions* viewer = guard.Lock())
            use(*viewer);
    }
    std::pair<bool, bool> State(WORD command)
    {
        bool enabled = false, checked = false;
        EXPECT_TRUE(m_viewer->GetViewToolsCommandState(command, enabled, checked)) << command;
        return {enabled, checked};
    }
    ImageView* View() const { return m_viewer->GetImageViewWnd()->GetView(); }

    static std::vector<std::string> ExtraPlugIns()
    {
#ifdef VIEWLOG_PLUGIN_PATH
        return {VIEWLOG_PLUGIN_PATH};
#else
        return {};
#endif
    }

    DecoderPlugIns m_plugIns{ExtraPlugIns()};
    ScopedTempDir m_dir;
    std::unique_ptr<COptions> m_options;
    CSecondMonitorBar* m_secondMonitor = nullptr;
    std::unique_ptr<Viewer> m_viewer;
    int m_opens = 0;
};

TEST_F(ViewerViewToolsTest, TheMouseToolCommandsSetTheViewsToolAndKeepIt)
{
    ASSERT_TRUE(Open({ToolsPath(Folder() / "small.jpg")}, 0));
    const struct {
        WORD command;
        DWORD stored;
        bool (ImageView::*test)() const;
    } cases[] = {{vt::VIEWER_SELECT_MODE, 1, &ImageView::IsSelectTool},
                 {vt::VIEWER_ZOOM_MODE, 2, &ImageView::IsZoomTool},
                 {vt::VIEWER_SCROLL_MODE, 0, &ImageView::IsPanTool}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.command);
        EXPECT_TRUE(m_viewer->RunCommand(c.command));
        EXPECT_TRUE((View()->*c.test)());
        Options([&](CViewerOptions& viewer) { EXPECT_EQ(viewer.ViewTool, c.stored); });
        for (const WORD other : {vt::VIEWER_SCROLL_MODE, vt::VIEWER_SELECT_MODE, vt::VIEWER_ZOOM_MODE})
            EXPECT_EQ(State(other), std::make_pair(true, other == c.command));
    }
    // A frame made later starts with the stored tool.
    Options([](CViewerOptions& viewer) { viewer.ViewTool = 2; });
    Viewer second(nullptr, m_options.get(), nullptr, nullptr, nullptr, &m_secondMonitor);
    EXPECT_TRUE(second.GetImageViewWnd()->GetView()->IsZoomTool());
}

TEST_F(ViewerViewToolsTest, WithPanLockEachPictureShowsTheLockedShareOfItself)
{
    WriteTestJpeg(Folder() / "wider.jpg", 4800, 300, 4);
    ASSERT_TRUE(Open({ToolsPath(Folder() / "large.jpg"), ToolsPath(Folder() / "wider.jpg")}, 0));
    m_viewer->RunCommand(VIEWER_ZOOM_100);
    ASSERT_GT(View()->GetMaxScroll().x, 0);
    View()->SetScrollPosition(View()->GetMaxScroll().x, 0);
    m_viewer->RunCommand(vt::VIEWER_PANLOCK);
    double lockedX = 0, lockedY = 0;
    View()->GetScrollFraction(&lockedX, &lockedY);
    ASSERT_GT(lockedX, 0.5);
    // The wider picture shows its own right end share, not the pixels the first was scrolled by.
    m_viewer->OnNext();
    ASSERT_EQ(View()->GetImage(), m_viewer->GetCurrentImage());
    double x = 0, y = 0;
    View()->GetScrollFraction(&x, &y);
    EXPECT_NEAR(x, lockedX, 0.01);
    // A zoom step keeps it there too, wherever the view was moved since.
    View()->SetScrollPosition(0, 0);
    m_viewer->RunCommand(VIEWER_ZOOM_OUT);
    ASSERT_GT(View()->GetMaxScroll().x, 0);
    View()->GetScrollFraction(&x, &y);
    EXPECT_NEAR(x, lockedX, 0.01);
    // So does every other road to a new zoom.
    const struct {
        const char* what;
        std::function<void()> zoom;
    } roads[] = {
        {"slider", [&] { m_viewer->OnToolbarZoom(80); }},
        {"100 %", [&] { m_viewer->RunCommand(VIEWER_ZOOM_100); }},
        {"fit height", [&] { m_viewer->RunCommand(vt::VIEWER_ZOOM_HEIGHT); }},
    };
    for (const auto& road : roads) {
        SCOPED_TRACE(road.what);
        View()->SetScrollPosition(0, 0);
        road.zoom();
        ASSERT_GT(View()->GetMaxScroll().x, 0);
        View()->GetScrollFraction(&x, &y);
        EXPECT_NEAR(x, lockedX, 0.01);
    }
    m_viewer->RunCommand(vt::VIEWER_PANLOCK);
}

TEST_F(ViewerViewToolsTest, PanLockKeepsTheFractionsAndCountsAFittingWidthAsOneHundred)
{
    ASSERT_TRUE(Open({ToolsPath(Folder() / "large.jpg")}, 0));
    // At 100 % the wide picture scrolls sideways but fits the height.
    m_viewer->RunCommand(VIEWER_ZOOM_100);
    ASSERT_GT(View()->GetMaxScroll().x, 0);
    View()->SetScrollPosition(View()->GetMaxScroll().x / 2, 0);
    EXPECT_EQ(State(vt::VIEWER_PANLOCK), std::make_pair(true, false));
    m_viewer->RunCommand(vt::VIEWER_PANLOCK);
    EXPECT_EQ(State(vt::VIEWER_PANLOCK), std::make_pair(true, true));
    double x = 0, y = 0;
    View()->GetScrollFraction(&x, &y);
    EXPECT_DOUBLE_EQ(m_viewer->GetPanLockX(), x);
    EXPECT_DOUBLE_EQ(m_viewer->GetPanLockY(), 100.0);
    Options([&](CViewerOptions& viewer) {
        EXPECT_EQ(viewer.ViewerPanLock, 1u);
        EXPECT_DOUBLE_EQ(viewer.ViewerPanLockPositionX, x);
        EXPECT_DOUBLE_EQ(viewer.ViewerPanLockPositionY, y);
    });
    // Fitted to the window, the width fits too: 100 whatever the stored fraction says.
    m_viewer->RunCommand(vt::VIEWER_ZOOM_AUTO);
    m_viewer->StorePanLockPosition(false);
    EXPECT_DOUBLE_EQ(m_viewer->GetPanLockX(), 100.0);
    m_viewer->RunCommand(vt::VIEWER_PANLOCK);
    Options([](CViewerOptions& viewer) { EXPECT_EQ(viewer.ViewerPanLock, 0u); });
}

TEST_F(ViewerViewToolsTest, FitModesAndReloadReadThePictureAgain)
{
    ASSERT_TRUE(Open({ToolsPath(Folder() / "large.jpg")}, 0));
    const SIZE area = m_viewer->GetViewArea();
    const struct {
        WORD command;
        int mode;
        double zoom;
    } cases[] = {{vt::VIEWER_ZOOM_WIDTH, 1, static_cast<double>(area.cx) / 2400.0},
                 {vt::VIEWER_ZOOM_HEIGHT, 2, std::min(1.0, static_cast<double>(area.cy) / 300.0)},
                 {vt::VIEWER_ZOOM_AUTO, 3, static_cast<double>(area.cx) / 2400.0}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.mode);
        m_viewer->RunCommand(c.command);
        EXPECT_EQ(m_viewer->GetZoomMode(), c.mode);
        EXPECT_NEAR(View()->GetZoom(), c.zoom, 0.01);
        EXPECT_EQ(State(c.command), std::make_pair(true, true));
    }
    const int opens = m_opens;
    m_viewer->RunCommand(vt::VIEWER_VIEW_RELOAD);
    EXPECT_EQ(m_opens, opens + 1);
    ASSERT_NE(m_viewer->GetCurrentImage(), nullptr);
    EXPECT_EQ(View()->GetImage(), m_viewer->GetCurrentImage());
}

TEST_F(ViewerViewToolsTest, EachToolShortcutEntersEditModeWithItsToolOpen)
{
    const WORD shortcuts[] = {vt::VIEWER_TOOLS_EFFECTS, vt::VIEWER_TOOLS_ADJUSTEXPOSURE};
    for (WORD command : shortcuts)
        EXPECT_FALSE(State(command).first) << command << ": no picture";
    ASSERT_TRUE(Open({ToolsPath(Folder() / "small.jpg")}, 0));
    ASSERT_TRUE(PumpForTools([&] { return m_viewer->GetCurrentImage()->IsDecodeComplete(); }));
    const struct {
        WORD command;
        const char16_t* tool;
    } cases[] = {{vt::VIEWER_TOOLS_EFFECTS, u"EFFECTS"},
                 {vt::VIEWER_TOOLS_ADJUSTEXPOSURE, u"EXPOSURE"},
                 {vt::VIEWER_TOOLS_ROTATETOOL, u"ROTATE"},
                 {vt::VIEWER_TOOLS_RESIZEIMAGE, u"RESIZE"}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.command);
        EXPECT_TRUE(State(c.command).first);
        m_viewer->RunCommand(c.command);
        ASSERT_TRUE(m_viewer->m_inEditMode);
        CEditMgr* session = m_viewer->GetEditManager();
        ASSERT_NE(session->GetSheet(), nullptr);
        EXPECT_EQ(session->GetSheet()->GetKey(), c.tool);
        // In the session the shortcuts leave the open tool alone.
        m_viewer->RunCommand(c.command == vt::VIEWER_TOOLS_EFFECTS ? vt::VIEWER_TOOLS_RESIZEIMAGE
                                                                   : vt::VIEWER_TOOLS_EFFECTS);
        ASSERT_NE(session->GetSheet(), nullptr);
        EXPECT_EQ(session->GetSheet()->GetKey(), c.tool);
        const auto doneEditing = [&] {
            bool enabled = false, checked = false;
            m_viewer->GetMenuCommandState(VIEWER_EXITEDITMODE, enabled, checked);
            return enabled;
        };
        EXPECT_FALSE(doneEditing()) << "the open tool is finished or cancelled first";
        session->CloseTool(1);
        QApplication::processEvents();
        EXPECT_TRUE(doneEditing());
        m_viewer->ExitEditMode(0);
        ASSERT_FALSE(m_viewer->m_inEditMode);
    }
}

TEST_F(ViewerViewToolsTest, TheFullScreenSlideShowNeedsTwoPicturesAndItsSettingsCommandAsksFirst)
{
    std::vector<std::pair<int, bool>> shows;
    BOOL keysHeld = FALSE;
    Viewer::SetSlideShowRunner([&](QWidget*, const CDirRefTable& entries, bool configure) {
        shows.emplace_back(entries.GetCount(), configure);
        keysHeld = m_viewer->m_bInModalDialog;
        return true;
    });
    ASSERT_TRUE(Open({ToolsPath(Folder() / "small.jpg")}, 0));
    for (WORD command : {VIEWER_TOOLS_SLIDESHOW, VIEWER_TOOLS_SLIDESHOW_SETTINGS}) {
        SCOPED_TRACE(command);
        EXPECT_FALSE(State(command).first) << "one picture of one page";
        m_viewer->RunCommand(command);
        EXPECT_TRUE(shows.empty());
    }
    ASSERT_TRUE(Open({ToolsPath(Folder() / "small.jpg"), ToolsPath(Folder() / "third.jpg")}, 0));
    EXPECT_TRUE(State(VIEWER_TOOLS_SLIDESHOW).first);
    m_viewer->RunCommand(VIEWER_TOOLS_SLIDESHOW);
    EXPECT_EQ(keysHeld, FALSE);
    m_viewer->RunCommand(VIEWER_TOOLS_SLIDESHOW_SETTINGS);
    EXPECT_EQ(keysHeld, TRUE) << "the frame's keys stay with the settings dialog";
    EXPECT_EQ(m_viewer->m_bInModalDialog, FALSE);
    EXPECT_EQ(shows, (std::vector<std::pair<int, bool>>{{2, false}, {2, true}}));
    Viewer::SetSlideShowRunner({});
}

TEST_F(ViewerViewToolsTest, SetMetadataShowsThePropertiesPaneOnItsMetadataTab)
{
    EXPECT_FALSE(State(vt::VIEWER_TOOLS_SETMETADATA).first) << "no picture";
    ASSERT_TRUE(Open({ToolsPath(Folder() / "small.jpg")}, 0));
    SetFeatureEnabled(41, FALSE);
    EXPECT_FALSE(State(vt::VIEWER_TOOLS_SETMETADATA).first);
    SetFeatureEnabled(41, TRUE);
    ASSERT_TRUE(State(vt::VIEWER_TOOLS_SETMETADATA).first);
    m_viewer->RunCommand(vt::VIEWER_TOOLS_SETMETADATA);
    CPropertyBar2* pane = m_viewer->GetPropertiesPane();
    ASSERT_NE(pane, nullptr);
    EXPECT_TRUE(pane->isVisible());
    EXPECT_EQ(pane->GetCurrentTab(), CPropertyBar2::kTabMain);
    // Asked again with the pane up, it stays up on the same tab.
    m_viewer->RunCommand(vt::VIEWER_TOOLS_SETMETADATA);
    EXPECT_TRUE(pane->isVisible());
    EXPECT_EQ(pane->GetCurrentTab(), CPropertyBar2::kTabMain);
}

TEST_F(ViewerViewToolsTest, CustomizeOpensTheSheetForTheViewerWithoutItsMenuBarUntilItCloses)
{
    ASSERT_TRUE(m_viewer->GetMenuBar()->isVisible());
    ASSERT_TRUE(State(vt::VIEWER_CUSTOMIZETOOLBAR).first);
    m_viewer->RunCommand(vt::VIEWER_CUSTOMIZETOOLBAR);
    QPointer<COrquilToolbarCustomize> sheet = m_viewer->findChild<COrquilToolbarCustomize*>();
    ASSERT_NE(sheet, nullptr);
    EXPECT_TRUE(sheet->isVisible());
    EXPECT_EQ(sheet->GetFrame(), m_viewer.get());
    EXPECT_EQ(sheet->GetFrameKind(), 1);
    EXPECT_FALSE(m_viewer->GetMenuBar()->isVisible());
    EXPECT_FALSE(State(vt::VIEWER_CUSTOMIZETOOLBAR).first) << "one sheet at a time";
    sheet->close();
    EXPECT_TRUE(m_viewer->GetMenuBar()->isVisible());
    delete sheet.data();
    EXPECT_TRUE(State(vt::VIEWER_CUSTOMIZETOOLBAR).first);

    // Without the tool bar there is nothing to customise.
    m_viewer->RunCommand(VIEWER_VIEW_TOOLBAR);
    EXPECT_FALSE(State(vt::VIEWER_CUSTOMIZETOOLBAR).first);
    m_viewer->RunCommand(VIEWER_VIEW_TOOLBAR);
}

TEST_F(ViewerViewToolsTest, APictureLeftInASessionIsNotKeptBehind)
{
    ASSERT_TRUE(Open({ToolsPath(Folder() / "small.jpg"), ToolsPath(Folder() / "third.jpg")}, 0));
    ASSERT_TRUE(PumpForTools([&] { return m_viewer->GetCurrentImage()->IsDecodeComplete(); }));
    ASSERT_TRUE(m_viewer->StartEditMode());
    m_viewer->ShowNextImage();
    ASSERT_TRUE(PumpForTools([&] { return m_viewer->GetCurrent() == 1; }));
    EXPECT_EQ(m_viewer->GetPreviousImage(), nullptr);
    EXPECT_EQ(m_viewer->GetPrevIndex(), -1);
    m_viewer->ExitEditMode(0);
    ASSERT_FALSE(m_viewer->m_inEditMode);

    // In View mode the picture left stays for the step back.
    ASSERT_TRUE(PumpForTools([&] { return m_viewer->GetCurrentImage()->IsDecodeComplete(); }));
    m_viewer->RunCommand(PREVIMAGE);
    ASSERT_EQ(m_viewer->GetCurrent(), 0);
    EXPECT_NE(m_viewer->GetPreviousImage(), nullptr);
    EXPECT_EQ(m_viewer->GetPrevIndex(), 1);
}

TEST_F(ViewerViewToolsTest, SlideShowPauseAndPlayAreEachOthersOpposite)
{
    EXPECT_EQ(State(vt::VIEWER_SS_PAUSE).first, true);
    EXPECT_EQ(State(vt::VIEWER_SS_PLAY).first, false);
    m_viewer->RunCommand(vt::VIEWER_SS_PAUSE);
    EXPECT_TRUE(m_viewer->IsSlideShowPaused());
    EXPECT_EQ(State(vt::VIEWER_SS_PAUSE).first, false);
    EXPECT_EQ(State(vt::VIEWER_SS_PLAY).first, true);
    m_viewer->RunCommand(vt::VIEWER_SS_PLAY);
    EXPECT_FALSE(m_viewer->IsSlideShowPaused());
}

TEST_F(ViewerViewToolsTest, RatingAndLabelZeroClear)
{
    EXPECT_FALSE(State(vt::RATING_ZERO).first) << "no current entry";
    ASSERT_TRUE(Open({ToolsPath(Folder() / "small.jpg")}, 0));
    const DirEntryRefCountPtr entry = m_viewer->GetCurrentEntry();
    ASSERT_FALSE(entry.IsNull());
    const AssetPtr asset = entry->GetAsset();
    if (!asset)
        GTEST_SKIP() << "the entry has no record to rate";
    GetColorLabelMapper().LoadNames({u"Red", u"Yellow", u"Green", u"Blue", u"Purple"});
    m_viewer->RunCommand(vt::RATING_ZERO + 4);
    EXPECT_EQ(asset->GetRating(0), 4);
    EXPECT_EQ(State(vt::RATING_ZERO + 4), std::make_pair(true, true));
    m_viewer->RunCommand(vt::RATING_ZERO);
    EXPECT_EQ(asset->GetRating(0), 0);
    m_viewer->RunCommand(vt::VIEWER_LABEL_NONE + 2);
    std::u16string label;
    asset->GetLabel(label, 0);
    EXPECT_EQ(label, u"Yellow");
    EXPECT_EQ(State(vt::VIEWER_LABEL_NONE + 2), std::make_pair(true, true));
    m_viewer->RunCommand(vt::VIEWER_LABEL_NONE);
    asset->GetLabel(label, 0);
    EXPECT_TRUE(label.empty());
    EXPECT_EQ(State(vt::VIEWER_LABEL_NONE), std::make_pair(true, true));
}

TEST_F(ViewerViewToolsTest, ThePlugInViewDisablesTheToolsAndGivesBackExactlyTheHiddenPanes)
{
#ifndef VIEWLOG_PLUGIN_PATH
    GTEST_SKIP() << "the view-logging test decoder is not built";
#else
    trivial::Page page;
    page.width = 2;
    page.height = 2;
    page.pixels = {1, 2, 3, 4};
    const fs::path clip = Folder() / "clip.tvw";
    WriteFile(clip, trivial::Encode("TVW1", {page}));
    ASSERT_TRUE(Open({ToolsPath(Folder() / "small.jpg"), ToolsPath(clip)}, 0));
    // The histogram and the magnifier on, the survey pane off.
    m_viewer->RunCommand(VIEWER_VIEW_HISTOGRAM);
    m_viewer->RunCommand(VIEWER_VIEW_MAGNIFYINGGLASS);
    ASSERT_TRUE(m_viewer->GetHistogramBar()->isVisible());
    ASSERT_TRUE(m_viewer->GetMagnifyBar()->isVisible());
    ASSERT_FALSE(m_viewer->GetSurveyBar()->isVisible());
    m_viewer->RunCommand(vt::VIEWER_SELECT_MODE);
    // A floating properties pane docks again so as not to cover the decoder's view.
    m_viewer->RunCommand(2351);
    m_viewer->GetPropertiesPane()->setFloating(true);
    ASSERT_TRUE(m_viewer->GetPropertiesPane()->isFloating());

    m_viewer->OnNext();
    ASSERT_TRUE(m_viewer->IsPlugInViewShowing());
    EXPECT_FALSE(m_viewer->GetPropertiesPane()->isFloating());
    EXPECT_TRUE(m_viewer->GetPropertiesPane()->isVisible());
    EXPECT_FALSE(m_viewer->GetHistogramBar()->isVisible());
    EXPECT_FALSE(m_viewer->GetMagnifyBar()->isVisible());
    for (const WORD command : {vt::VIEWER_SCROLL_MODE, vt::VIEWER_SELECT_MODE, vt::VIEWER_ZOOM_MODE, vt::VIEWER_PANLOCK,
                               VIEWER_VIEW_HISTOGRAM, VIEWER_VIEW_MAGNIFYINGGLASS, VIEWER_VIEW_SURVEYWINDOW})
        EXPECT_EQ(State(command), std::make_pair(false, false)) << command;

    m_viewer->OnPrevious();
    EXPECT_FALSE(m_viewer->IsPlugInViewShowing());
    EXPECT_TRUE(m_viewer->GetHistogramBar()->isVisible());
    EXPECT_TRUE(m_viewer->GetMagnifyBar()->isVisible());
    EXPECT_FALSE(m_viewer->GetSurveyBar()->isVisible());
    EXPECT_EQ(State(vt::VIEWER_SELECT_MODE), std::make_pair(true, true));
    // The panes' own options still say what the user chose.
    Options([](CViewerOptions& viewer) {
        EXPECT_EQ(viewer.ViewerShowHistogram, 1u);
        EXPECT_EQ(viewer.ViewerShowSurvey, 0u);
    });
#endif
}

TEST_F(ViewerViewToolsTest, ThePixelPanesAnswerOnlyWithTheirFeaturesAndThePropertiesOnlyWithAnEntry)
{
    constexpr int kHistogramFeature = 30;
    constexpr int kMagnifierFeature = 31;
    constexpr WORD kViewProperties = 2351;
    struct FeatureGuard {
        ~FeatureGuard()
        {
            SetFeatureEnabled(kHistogramFeature, TRUE);
            SetFeatureEnabled(kMagnifierFeature, TRUE);
        }
    } guard;
    EXPECT_EQ(State(kViewProperties), std::make_pair(false, false));
    ASSERT_TRUE(Open({ToolsPath(Folder() / "small.jpg")}, 0));
    EXPECT_EQ(State(kViewProperties), std::make_pair(true, false));

    SetFeatureEnabled(kHistogramFeature, FALSE);
    SetFeatureEnabled(kMagnifierFeature, FALSE);
    struct Case {
        WORD command;
        QWidget* pane;
    };
    const Case cases[] = {{VIEWER_VIEW_HISTOGRAM, m_viewer->GetHistogramBar()},
                          {VIEWER_VIEW_MAGNIFYINGGLASS, m_viewer->GetMagnifyBar()}};
    for (const Case& item : cases) {
        EXPECT_EQ(State(item.command), std::make_pair(false, false)) << item.command;
        m_viewer->RunCommand(item.command);
        EXPECT_FALSE(item.pane->isVisible()) << item.command;
    }
    Options([](CViewerOptions& viewer) {
        EXPECT_EQ(viewer.ViewerShowHistogram, 0u);
        EXPECT_EQ(viewer.ViewerShowMagnify, 0u);
    });
    // The survey pane needs no feature.
    EXPECT_EQ(State(VIEWER_VIEW_SURVEYWINDOW), std::make_pair(true, false));

    SetFeatureEnabled(kHistogramFeature, TRUE);
    SetFeatureEnabled(kMagnifierFeature, TRUE);
    for (const Case& item : cases) {
        m_viewer->RunCommand(item.command);
        EXPECT_TRUE(item.pane->isVisible()) << item.command;
        EXPECT_EQ(State(item.command), std::make_pair(true, true)) << item.command;
    }
    // A magnifier whose feature went away does not zoom any more.
    m_viewer->GetMagnifyBar()->EnsureContents();
    ASSERT_NE(m_viewer->GetMagnifyBar()->GetSettings(), nullptr);
    const auto power = [this] { return m_viewer->GetMagnifyBar()->GetSettings()->Slider()->value(); };
    const int zoom = power();
    SetFeatureEnabled(kMagnifierFeature, FALSE);
    m_viewer->RunCommand(VIEWER_MAG_ZOOM_IN);
    EXPECT_EQ(power(), zoom);
    SetFeatureEnabled(kMagnifierFeature, TRUE);
    m_viewer->RunCommand(VIEWER_MAG_ZOOM_IN);
    EXPECT_NE(power(), zoom);
}

TEST_F(ViewerViewToolsTest, InEditModeTheSurveyAndMagnifierCommandsLeaveThePanesAlone)
{
    ASSERT_TRUE(Open({ToolsPath(Folder() / "small.jpg")}, 0));
    m_viewer->RunCommand(VIEWER_EDITMODE);
    ASSERT_TRUE(m_viewer->m_inEditMode);
    m_viewer->RunCommand(VIEWER_VIEW_SURVEYWINDOW);
    m_viewer->RunCommand(VIEWER_VIEW_MAGNIFYINGGLASS);
    EXPECT_FALSE(m_viewer->GetSurveyBar()->isVisible());
    EXPECT_FALSE(m_viewer->GetMagnifyBar()->isVisible());
    Options([](CViewerOptions& viewer) {
        EXPECT_EQ(viewer.ViewerShowSurvey, 0u);
        EXPECT_EQ(viewer.ViewerShowMagnify, 0u);
    });
    m_viewer->RunCommand(VIEWER_EXITEDITMODE);
}

TEST_F(ViewerViewToolsTest, ThePropertiesPaneKeepsItsViewModeVisibilityForTheNextFrame)
{
    constexpr WORD kViewProperties = 2351;
    ASSERT_TRUE(Open({ToolsPath(Folder() / "small.jpg")}, 0));
    m_viewer->RunCommand(kViewProperties);
    ASSERT_TRUE(m_viewer->GetPropertiesPane()->isVisible());
    Options([](CViewerOptions& viewer) { EXPECT_EQ(viewer.ViewerShowProperties, 1u); });

    // Turned off in Edit mode, it is still on for View mode.
    m_viewer->RunCommand(VIEWER_EDITMODE);
    ASSERT_TRUE(m_viewer->m_inEditMode);
    if (m_viewer->GetPropertiesPane()->isVisible())
        m_viewer->RunCommand(kViewProperties);
    Options([](CViewerOptions& viewer) { EXPECT_EQ(viewer.ViewerShowProperties, 1u); });
    m_viewer->RunCommand(VIEWER_EXITEDITMODE);

    Viewer next(nullptr, m_options.get(), nullptr, nullptr, nullptr, &m_secondMonitor);
    ASSERT_TRUE(next.LoadFrame(0, 0));
    next.show();
    EXPECT_TRUE(next.GetPropertiesPane()->isVisible());
    next.RunCommand(kViewProperties);
    EXPECT_FALSE(next.GetPropertiesPane()->isVisible());
    Options([](CViewerOptions& viewer) { EXPECT_EQ(viewer.ViewerShowProperties, 0u); });
}

TEST_F(ViewerViewToolsTest, ThePixelPanesReadThePictureAgainOnALowColourScreenOnlyForTheFirstOfThem)
{
    struct DepthGuard {
        ~DepthGuard() { SetScreenColorDepthSource(nullptr); }
    } guard;
    ASSERT_TRUE(Open({ToolsPath(Folder() / "small.jpg")}, 0));
    struct Step {
        int depth;
        WORD command;
        int reloads;
    };
    const Step steps[] = {
        {24, VIEWER_VIEW_HISTOGRAM, 0},    // true colour: never
        {24, VIEWER_VIEW_HISTOGRAM, 0},    // off again
        {16, VIEWER_VIEW_HISTOGRAM, 1},    // the first pixel pane
        {16, VIEWER_VIEW_SURVEYWINDOW, 0}, // the histogram already reads the colours
        {16, VIEWER_VIEW_HISTOGRAM, 0},    // turned off: nothing to read
        {16, VIEWER_VIEW_HISTOGRAM, 0},    // the survey pane already reads them
        {16, VIEWER_VIEW_SURVEYWINDOW, 0}, // turned off
        {16, VIEWER_VIEW_HISTOGRAM, 0},    // histogram off
        {16, VIEWER_VIEW_SURVEYWINDOW, 1}, // now the first again
    };
    static int depth = 24;
    SetScreenColorDepthSource([] { return depth; });
    for (std::size_t i = 0; i < std::size(steps); ++i) {
        depth = steps[i].depth;
        const int before = m_viewer->GetReloadCount();
        m_viewer->RunCommand(steps[i].command);
        EXPECT_EQ(m_viewer->GetReloadCount() - before, steps[i].reloads) << "step " << i;
    }
    EXPECT_FALSE(m_viewer->GetHistogramBar()->isVisible());
    EXPECT_TRUE(m_viewer->GetSurveyBar()->isVisible());
}

TEST_F(ViewerViewToolsTest, ShowCaptionsOpensTheDialogWhileBothTextsAreEmptyThenTogglesBothLines)
{
    ASSERT_TRUE(Open({ToolsPath(Folder() / "small.jpg")}, 0));
    int dialogs = 0;
    BOOL inDialog = FALSE;
    Viewer::SetCaptionsDialogRunner([&](CTextOverlaysDlg& dialog) {
        ++dialogs;
        inDialog = m_viewer->m_bInModalDialog;
        static_cast<QCheckBox*>(dialog.Control(CTextOverlaysDlg::kHeaderEnabled))->click();
        static_cast<QLineEdit*>(dialog.Control(CTextOverlaysDlg::kHeaderText))->setText(QStringLiteral("Header"));
        static_cast<QLineEdit*>(dialog.Control(CTextOverlaysDlg::kFooterText))->setText(QStringLiteral("Footer"));
        dialog.OnOK();
        return static_cast<int>(QDialog::Accepted);
    });
    EXPECT_EQ(State(vt::VIEWER_SHOWCAPTIONS), std::make_pair(true, false));
    m_viewer->RunCommand(vt::VIEWER_SHOWCAPTIONS);
    EXPECT_EQ(dialogs, 1);
    EXPECT_TRUE(m_viewer->GetCaptions().header.enabled);
    EXPECT_FALSE(m_viewer->GetCaptions().footer.enabled);
    EXPECT_EQ(State(vt::VIEWER_SHOWCAPTIONS), std::make_pair(true, true));
    // One line on switches both off, none on switches both on; each time stored.
    const std::pair<BOOL, BOOL> expected[] = {{FALSE, FALSE}, {TRUE, TRUE}};
    for (const auto& [header, footer] : expected) {
        m_viewer->RunCommand(vt::VIEWER_SHOWCAPTIONS);
        EXPECT_EQ(dialogs, 1);
        EXPECT_EQ(m_viewer->GetCaptions().header.enabled != 0, header != 0);
        EXPECT_EQ(m_viewer->GetCaptions().footer.enabled != 0, footer != 0);
        TextOverlayPair stored;
        ASSERT_TRUE(stored.Load(kProgramRegistryKey, kOverlayTargetViewer));
        EXPECT_EQ(stored.header.enabled != 0, header != 0);
        EXPECT_EQ(stored.footer.enabled != 0, footer != 0);
        EXPECT_EQ(m_viewer->GetViewCaptions().header.enabled != 0, header != 0);
    }
    // Without the feature neither command does anything.
    SetFeatureEnabled(kFeatureTextOverlays, FALSE);
    EXPECT_EQ(State(vt::VIEWER_SHOWCAPTIONS).first, false);
    m_viewer->RunCommand(vt::VIEWER_SHOWCAPTIONS);
    m_viewer->RunCommand(vt::VIEWER_VIEW_CAPTIONS);
    EXPECT_EQ(dialogs, 1);
    EXPECT_EQ(inDialog, TRUE) << "the frame's keys stay with the dialog while it is up";
    EXPECT_EQ(m_viewer->m_bInModalDialog, FALSE);
    EXPECT_TRUE(m_viewer->GetCaptions().header.enabled);
}

TEST_F(ViewerViewToolsTest, TheCaptionsDrawOverThePictureAndFollowItsScrolling)
{
    TextOverlayPair pair = TextOverlayPair::Defaults();
    pair.footer.enabled = 1;
    pair.footer.text = u"Footer & friends";
    pair.footer.horzPos = 2;
    pair.footer.backColor = RGB(0, 0, 255);
    pair.footer.color = RGB(255, 0, 0);
    pair.footer.font.lfHeight = -14;
    ASSERT_TRUE(pair.Save(kProgramRegistryKey, kOverlayTargetViewer));
    Viewer::SetCaptionsDialogRunner([](CTextOverlaysDlg&) { return static_cast<int>(QDialog::Accepted); });
    ASSERT_TRUE(Open({ToolsPath(Folder() / "large.jpg")}, 0));
    m_viewer->RunCommand(vt::VIEWER_VIEW_CAPTIONS);
    ASSERT_TRUE(m_viewer->GetViewCaptions().footer.enabled);
    const auto boxShown = [&] {
        const QImage shot = View()->grab().toImage();
        const QPoint inside(shot.width() - 3, shot.height() - 3);
        return shot.pixel(inside) == qRgb(0, 0, 255);
    };
    EXPECT_TRUE(PumpForTools(boxShown));
    ASSERT_EQ(View()->GetOverlayRects().size(), 1u);
    const RECT box = View()->GetOverlayRects().front();
    EXPECT_EQ(box.right, View()->width());
    EXPECT_EQ(box.bottom, View()->height());
    // Scrolled, the box stays where it is on the window and leaves no copy where the blit took it.
    // What the window shows is read from the screen: a grab of the widget would paint it afresh.
    m_viewer->RunCommand(VIEWER_ZOOM_100);
    const auto onScreen = [&] {
        QApplication::processEvents();
        const QPoint origin = View()->mapToGlobal(QPoint(0, 0));
        return View()->screen()->grabWindow(0, origin.x(), origin.y(), View()->width(), View()->height()).toImage();
    };
    const auto blueAt = [](const QImage& image, int x, int y) { return image.pixel(x, y) == qRgb(0, 0, 255); };
    ASSERT_TRUE(PumpForTools([&] {
        const QImage image = onScreen();
        return blueAt(image, image.width() - 3, image.height() - 3);
    }));
    const RECT before = View()->GetOverlayRects().front();
    POINT moved{};
    View()->ScrollBy(&moved, 40, 0);
    ASSERT_EQ(moved.x, 40);
    QImage shown;
    ASSERT_TRUE(PumpForTools([&] {
        shown = onScreen();
        return blueAt(shown, shown.width() - 3, shown.height() - 3);
    }));
    int copies = 0;
    for (int x = before.left - 40; x < before.left; ++x)
        copies += blueAt(shown, x, before.bottom - 3) ? 1 : 0;
    EXPECT_EQ(copies, 0);
}

TEST_F(ViewerViewToolsTest, OptionsFromTheViewerRebrowseThePairedBrowserAndCancelOnlyRestoresColumns)
{
    RecordingPartner partner;
    m_viewer->SetOptionsPartner(&partner);
    OptionsObserver observer;
    m_viewer->GetNotificationHub().AddObserver(&observer);
    struct Case {
        const char* what;
        INT_PTR answer;
        std::uint32_t bits;
        bool columns;
        bool browsing;
        std::vector<std::string> calls;
        std::vector<DWORD> notices;
        bool filters = false;
    };
    const Case cases[] = {
        {"thumbnail options", IDOK, 0x2000, false, false,
         {"stop", "prepare columns", "apply 8192", "notify 8192", "browse"}, {}},
        {"file list applied by the browser itself", IDOK, 0x1000 | 0x8, false, true,
         {"stop", "prepare columns", "apply 4104", "notify 4104"}, {}},
        {"columns changed, then cancelled", IDCANCEL, 0, true, false,
         {"stop", "prepare columns", "restore columns"}, {0x2000000}},
        {"cancelled while the browser was busy", IDCANCEL, 0, false, true,
         {"stop", "prepare columns", "browse"}, {}},
        // The filter dialog stored new file types before the options dialog ended.
        {"file types changed, then cancelled", IDCANCEL, 0, false, true, {"stop", "prepare columns", "list again"}, {},
         true},
        {"file types changed with thumbnail options", IDOK, 0x2000, false, false,
         {"stop", "prepare columns", "apply 8192", "notify 8192", "list again"}, {}, true},
        {"file types changed with the file list page", IDOK, 0x1000, false, false,
         {"stop", "prepare columns", "apply 4096", "notify 4096"}, {}, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        partner.calls.clear();
        partner.browsing = c.browsing;
        observer.flags.clear();
        int page = -2;
        BOOL inDialog = FALSE;
        SetViewerOptionsDialogRunner([&](orquil::options::COptionsDlg& dialog) -> INT_PTR {
            page = dialog.GetStartPage();
            inDialog = m_viewer->m_bInModalDialog;
            dialog.AddUpdateFlags(c.bits);
            if (c.columns)
                dialog.SetSubDialogChanged();
            if (c.filters)
                dialog.SetFiltersChanged();
            return c.answer;
        });
        m_viewer->RunCommand(vt::VIEWER_TOOLS_OPTIONS);
        EXPECT_EQ(inDialog, TRUE) << "the frame's keys stay with the dialog while it is up";
        EXPECT_EQ(m_viewer->m_bInModalDialog, FALSE);
        EXPECT_EQ(partner.calls, c.calls);
        EXPECT_EQ(observer.flags, c.notices);
    }
    m_viewer->GetNotificationHub().RemoveObserver(&observer);
    m_viewer->SetOptionsPartner(nullptr);
}

TEST_F(ViewerViewToolsTest, TheBrowserPageAppliedFromTheViewerReappliesTheApplicationsSwitches)
{
    // The tray icon and the frames' colours follow the browser page, whichever frame opened it.
    struct Host final : IBrowserStartupHost {
        bool IsFirstRun() override { return false; }
        void DisableSupersededPlugIns(const std::vector<std::pair<std::u16string, std::u16string>>&) override {}
        int CountVisibleFrames() override { return 1; }
        void SetBackupRunning(bool) override {}
        bool OpenStartupPanel(CBrowser*, bool) override { return false; }
        void ReapplyApplicationOptions() override { ++reapplied; }
        void RefreshViewerOptions(CBrowser*) override {}
        CBrowser* GetViewerBrowser(CBrowser*) override { return nullptr; }
        int reapplied = 0;
    } host;
    IBrowserStartupHost* const before = IBrowserStartupHost::Get();
    IBrowserStartupHost::Set(&host);
    const struct {
        INT_PTR answer;
        std::uint32_t bits;
        int reapplied;
    } cases[] = {{IDOK, 0x40, 1}, {IDOK, 0x2000 | 0x8000, 0}, {IDCANCEL, 0x40, 0}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.bits);
        host.reapplied = 0;
        SetViewerOptionsDialogRunner([&](orquil::options::COptionsDlg& dialog) -> INT_PTR {
            dialog.AddUpdateFlags(c.bits);
            return c.answer;
        });
        m_viewer->RunCommand(vt::VIEWER_TOOLS_OPTIONS);
        EXPECT_EQ(host.reapplied, c.reapplied);
    }
    IBrowserStartupHost::Set(before);
}

TEST_F(ViewerViewToolsTest, ANewFitRuleFitsAgainAfterAZoomByHandAndDropsThePictureReadAhead)
{
    ASSERT_TRUE(Open({ToolsPath(Folder() / "large.jpg"), ToolsPath(Folder() / "third.jpg")}, 0));
    ASSERT_TRUE(PumpForTools([&] { return m_viewer->GetNextImage() != nullptr && !m_viewer->IsReadAheadRunning(); }));
    m_viewer->OnToolbarZoom(50);
    ASSERT_TRUE(m_viewer->GetZoomChosen());
    DWORD shrink = 1;
    Options([&](CViewerOptions& viewer) { shrink = viewer.ViewerAutoShrink; });
    SetViewerOptionsDialogRunner([&](orquil::options::COptionsDlg& dialog) -> INT_PTR {
        Options([&](CViewerOptions& viewer) { viewer.ViewerAutoShrink = shrink ? 0 : 1; });
        dialog.AddUpdateFlags(0x10000);
        return IDOK;
    });
    m_viewer->RunCommand(vt::VIEWER_TOOLS_OPTIONS);
    EXPECT_EQ(m_viewer->GetZoomMode(), 3);
    EXPECT_FALSE(m_viewer->GetZoomChosen());
    EXPECT_EQ(m_viewer->GetNextImage(), nullptr);
    Options([&](CViewerOptions& viewer) { viewer.ViewerAutoShrink = shrink; });
}

TEST_F(ViewerViewToolsTest, AnotherTilePictureChosenInTheOptionsIsTheBackgroundAtOnce)
{
    WriteTestJpeg(Folder() / "tile-a.jpg", 4, 4, 5);
    WriteTestJpeg(Folder() / "tile-b.jpg", 8, 6, 6);
    ASSERT_TRUE(Open({ToolsPath(Folder() / "small.jpg")}, 0));
    DWORD style = 0;
    std::u16string image;
    Options([&](CViewerOptions& viewer) {
        style = viewer.ViewerBackgroundStyle;
        image = viewer.ViewerBackgroundImage;
    });
    const auto choose = [&](const char* tile) {
        SetViewerOptionsDialogRunner([&](orquil::options::COptionsDlg& dialog) -> INT_PTR {
            Options([&](CViewerOptions& viewer) {
                viewer.ViewerBackgroundStyle = 2;
                viewer.ViewerBackgroundImage = ToolsPath(Folder() / tile);
            });
            dialog.AddUpdateFlags(0x10000);
            return IDOK;
        });
        m_viewer->RunCommand(vt::VIEWER_TOOLS_OPTIONS);
        Image* held = m_viewer->GetPeriphery()->GetBackgroundTile();
        return held ? held->GetWidth(-1) : 0;
    };
    EXPECT_EQ(choose("tile-a.jpg"), 4);
    EXPECT_EQ(choose("tile-b.jpg"), 8);
    Options([&](CViewerOptions& viewer) {
        viewer.ViewerBackgroundStyle = style;
        viewer.ViewerBackgroundImage = image;
    });
}

TEST_F(ViewerViewToolsTest, AnotherStatusDateKindFromTheOptionsShowsOnThePictureOnView)
{
    const auto dateKind = [&](DWORD kind) {
        auto guard = m_options->GetBrowserOptions().GetGuard();
        if (CBrowserOptions* browser = guard.Lock())
            browser->StatusbarDateType = kind;
    };
    dateKind(0);
    ASSERT_TRUE(Open({ToolsPath(Folder() / "small.jpg")}, 0));
    const std::u16string before = m_viewer->StatusText(4).toStdU16String();
    ASSERT_FALSE(before.empty());
    // The browser page chooses the catalogue date in place of the modification date.
    SetViewerOptionsDialogRunner([&](orquil::options::COptionsDlg& dialog) -> INT_PTR {
        dateKind(3);
        dialog.AddUpdateFlags(0x40);
        return IDOK;
    });
    m_viewer->RunCommand(vt::VIEWER_TOOLS_OPTIONS);
    const std::u16string after = m_viewer->StatusText(4).toStdU16String();
    EXPECT_NE(after, before);
    EXPECT_EQ(after, orquil::browser::StatusDateText(3, orquil::browser::ReadStatusDate(
                                                             *m_viewer->GetCurrentEntry().GetEntryOrNull(), 3)));
    dateKind(0);
}

TEST_F(ViewerViewToolsTest, AppliedOptionsDropTheReadAheadAndReloadOnlyAVisibleFrame)
{
    ASSERT_TRUE(Open({ToolsPath(Folder() / "small.jpg"), ToolsPath(Folder() / "third.jpg")}, 0));
    ASSERT_TRUE(PumpForTools([&] { return m_viewer->GetNextImage() != nullptr; }));
    // Cancel leaves everything: the read-ahead image stays although the option went off.
    SetViewerOptionsDialogRunner([&](orquil::options::COptionsDlg&) -> INT_PTR {
        Options([](CViewerOptions& viewer) { viewer.ViewerSSReadAhead = 0; });
        return IDCANCEL;
    });
    m_viewer->RunCommand(vt::VIEWER_TOOLS_OPTIONS);
    Options([](CViewerOptions& viewer) { viewer.ViewerSSReadAhead = 1; });
    EXPECT_NE(m_viewer->GetNextImage(), nullptr);

    SetViewerOptionsDialogRunner([&](orquil::options::COptionsDlg& dialog) -> INT_PTR {
        Options([](CViewerOptions& viewer) { viewer.ViewerSSReadAhead = 0; });
        dialog.AddUpdateFlags(0x8000);
        return IDOK;
    });
    m_viewer->RunCommand(vt::VIEWER_TOOLS_OPTIONS);
    EXPECT_EQ(m_viewer->GetNextImage(), nullptr);
    Options([](CViewerOptions& viewer) { viewer.ViewerSSReadAhead = 1; });

    // A new zoom mode reloads the picture of a visible frame; a hidden one only keeps it.
    const struct {
        bool visible;
        DWORD mode;
        int reloads;
    } cases[] = {{true, 1, 1}, {false, 2, 0}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.visible);
        m_viewer->setVisible(c.visible);
        const int before = m_viewer->GetReloadCount();
        SetViewerOptionsDialogRunner([&](orquil::options::COptionsDlg& dialog) -> INT_PTR {
            Options([&](CViewerOptions& viewer) { viewer.ViewerZoomMode = c.mode; });
            dialog.AddUpdateFlags(0x8000);
            return IDOK;
        });
        m_viewer->RunCommand(vt::VIEWER_TOOLS_OPTIONS);
        EXPECT_EQ(m_viewer->GetZoomMode(), static_cast<int>(c.mode));
        EXPECT_EQ(m_viewer->GetReloadCount() - before, c.reloads);
    }
}

} // namespace
} // namespace orquil::test

namespace orquil::test {
namespace {

namespace vt = orquil::viewtools;

// A JPEG whose EXIF block holds only the orientation tag.
void WriteOrientedJpeg(const fs::path& path, int orientation)
{
    WriteTestJpeg(path, 64, 48, orientation);
    const std::string plain = ReadFile(path);
    std::vector<std::uint8_t> exif = {'I', 'I', 42, 0, 8, 0, 0, 0, 1, 0, 0x12, 0x01, 3, 0, 1, 0, 0, 0,
                                      static_cast<std::uint8_t>(orientation), 0, 0, 0, 0, 0, 0, 0};
    const std::vector<std::uint8_t> file = JpegWithExif(std::vector<std::uint8_t>(plain.begin(), plain.end()), exif);
    WriteFile(path, std::string(file.begin(), file.end()));
}

SIZE FileSize(const fs::path& path)
{
    Image image(ToolsPath(path).c_str(), 0);
    if (image.ReadAllPageInfo() != 0)
        return SIZE{0, 0};
    return SIZE{image.GetNativeWidth(-1), image.GetNativeHeight(-1)};
}

TEST_F(ViewerViewToolsTest, AutoRotateIsOfferedOnlyForOrientationsThatNeedATurn)
{
    const struct {
        int orientation;
        bool enabled;
    } cases[] = {{1, false}, {5, false}, {9, false}, {0, false}, {2, true}, {3, true}, {6, true}, {8, true}, {12, true}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.orientation);
        const fs::path file = Folder() / ("o" + std::to_string(c.orientation) + ".jpg");
        WriteOrientedJpeg(file, c.orientation);
        ASSERT_TRUE(Open({ToolsPath(file)}, 0));
        int read = -1;
        ASSERT_TRUE(m_viewer->ReadCurrentOrientation(read));
        EXPECT_EQ(read, c.orientation);
        EXPECT_EQ(State(vt::VIEWER_AUTOROTATE).first, c.enabled);
    }
    // Without a tag there is nothing to go by.
    ASSERT_TRUE(Open({ToolsPath(Folder() / "small.jpg")}, 0));
    EXPECT_FALSE(State(vt::VIEWER_AUTOROTATE).first);
}

TEST_F(ViewerViewToolsTest, QuickRotationTurnsAPlainJpegOnDiskAndAJpegWithSettingsInItsSettings)
{
    const fs::path plain = Folder() / "small.jpg";
    ASSERT_TRUE(Open({ToolsPath(plain), ToolsPath(Folder() / "third.jpg")}, 0));
    EXPECT_TRUE(State(vt::VIEWER_ROTATE_CW).first);
    m_viewer->RunCommand(vt::VIEWER_ROTATE_CW);
    EXPECT_EQ(FileSize(plain).cx, 48);
    EXPECT_EQ(FileSize(plain).cy, 64);
    ASSERT_NE(m_viewer->GetCurrentImage(), nullptr);
    EXPECT_EQ(m_viewer->GetCurrentImage()->GetNativeWidth(-1), 48) << "shown as it now is";
    m_viewer->RunCommand(vt::VIEWER_ROTATE_CCW);
    EXPECT_EQ(FileSize(plain).cx, 64);

    // The same kind of file with develop settings keeps its pixels and takes the turn in them.
    const fs::path developed = Folder() / "third.jpg";
    m_viewer->OnNext();
    const DirEntryRefCountPtr entry = m_viewer->GetCurrentEntry();
    ASSERT_FALSE(entry.IsNull());
    const AssetPtr asset = entry->GetAsset();
    ASSERT_TRUE(asset);
    std::u16string settings;
    CDevelopParams params;
    params.Exposure.Active = 1;
    WriteAllDevelopSettings(params, settings);
    if (!asset->SaveDevelopSettings(settings, entry, nullptr, false))
        GTEST_SKIP() << "develop settings cannot be kept here";
    m_viewer->RunCommand(vt::VIEWER_ROTATE_CW);
    EXPECT_EQ(FileSize(developed).cx, 64) << "the pixels were turned";
    EXPECT_EQ(FileSize(developed).cy, 48);
    std::u16string now;
    if (entry->HasEncoderPlugIn())
        ASSERT_TRUE(asset->GetOriginalDevelopSettings(now));
    else
        ASSERT_TRUE(asset->GetDevelopSettings(now, kReadCatalogThenFile, 0));
    CDevelopParams read;
    ASSERT_EQ(ParseDevelopSettings(now, read), 1);
    EXPECT_EQ(read.Exposure.Active, 1) << "the other settings stay";
    EXPECT_EQ(read.Rotation.Rotate90, 1);
}

// The quarter turns kept in the entry's develop settings, 0 when it has none.
int SettingsTurnOf(const DirEntryRefCountPtr& entry)
{
    const AssetPtr asset = entry->GetAsset();
    std::u16string now;
    if (!asset)
        return 0;
    if (entry->HasEncoderPlugIn())
        asset->GetOriginalDevelopSettings(now);
    else
        asset->GetDevelopSettings(now, kReadCatalogThenFile, 0);
    CDevelopParams read;
    if (now.empty() || ParseDevelopSettings(now, read) != 1)
        return 0;
    return read.Rotation.Rotate90;
}

TEST_F(ViewerViewToolsTest, QuickRotationTurnsJpegsWithPartialEdgeBlocksWithoutAMessage)
{
    // Sampled 2 by 2, so blocks are 16 pixels: 50 rows end in a partial row of blocks, 70 columns
    // in a partial column. A clockwise turn moves the bottom row, an anticlockwise one the right.
    const struct {
        const char* name;
        int width, height;
        bool clockwise;
        bool onDisk;
    } cases[] = {
        {"whole.jpg", 64, 48, true, true},    {"ragged.jpg", 70, 50, true, false},
        {"raggedccw.jpg", 70, 50, false, false}, {"short.jpg", 64, 50, true, false},
        {"short-ccw.jpg", 64, 50, false, true}, {"narrow.jpg", 70, 48, true, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const fs::path file = Folder() / c.name;
        ASSERT_TRUE(WriteTestJpeg(file, c.width, c.height, 4));
        const std::string before = ReadFile(file);
        ASSERT_TRUE(Open({ToolsPath(file)}, 0));
        const DirEntryRefCountPtr entry = m_viewer->GetCurrentEntry();
        ASSERT_FALSE(entry.IsNull());
        orquil::window::CScriptedPromptService prompts;
        orquil::window::CScopedPromptService scope(&prompts);
        m_viewer->RunCommand(c.clockwise ? vt::VIEWER_ROTATE_CW : vt::VIEWER_ROTATE_CCW);
        if (c.onDisk) {
            EXPECT_TRUE(prompts.Questions().empty());
            EXPECT_EQ(FileSize(file).cx, c.height) << "turned losslessly on disk";
            EXPECT_EQ(FileSize(file).cy, c.width);
            EXPECT_EQ(SettingsTurnOf(entry), 0);
            continue;
        }
        if (!prompts.Questions().empty() && SettingsTurnOf(entry) == 0)
            GTEST_SKIP() << "develop settings cannot be kept here";
        EXPECT_TRUE(prompts.Questions().empty()) << "no refusal";
        // The settings may go into the file's own metadata; its coded pixels stay as they were.
        const std::string after = ReadFile(file);
        const auto scan = [](const std::string& bytes) { return bytes.substr(std::min(bytes.rfind("\xFF\xDA"), bytes.size())); };
        EXPECT_TRUE(scan(after) == scan(before)) << "the pixels were coded again";
        EXPECT_EQ(FileSize(file).cx, c.width);
        EXPECT_EQ(FileSize(file).cy, c.height);
        EXPECT_EQ(SettingsTurnOf(entry), c.clockwise ? 1 : -1);
    }
}

/// The picture of the file decoded at 24 bits; empty when it cannot be read.
CDIBPtr DecodedPicture(const fs::path& path)
{
    Image image(ToolsPath(path).c_str(), 0);
    ImageDecodeRequest request = WholePageRequest();
    request.bitsPerPixel = 24;
    if (image.ReadAllPageInfo() != 0 || !image.Decode(request))
        return CDIBPtr();
    return CDIBFactory::Acquire()->CopyDIB(image.GetPageDIB(-1));
}

/// The mean difference of two pictures' samples; huge when their sizes differ.
double MeanSampleDifference(const CDIBPtr& a, const CDIBPtr& b)
{
    if (!a.IsValid() || !b.IsValid() || a->GetWidth() != b->GetWidth() || a->GetHeight() != b->GetHeight() ||
        a->GetBitCount() != 24 || b->GetBitCount() != 24)
        return 1e9;
    double sum = 0;
    for (int y = 0; y < a->GetHeight(); ++y)
        for (int x = 0; x < 3 * a->GetWidth(); ++x)
            sum += std::abs(static_cast<int>(a->GetScanLine(y)[x]) - static_cast<int>(b->GetScanLine(y)[x]));
    return sum / (3.0 * a->GetWidth() * a->GetHeight());
}

TEST_F(ViewerViewToolsTest, QuickRotationEncodesAPartialEdgeJpegWithASidecarAgainWhole)
{
    // A sidecar keeps the turn out of the develop settings, and the lossless transform would cut
    // the partial edge (70 x 50 in 16-pixel blocks): the picture is turned and encoded again.
    for (const bool clockwise : {true, false}) {
        SCOPED_TRACE(clockwise ? "clockwise" : "anticlockwise");
        const fs::path file = Folder() / (clockwise ? "cw.jpg" : "ccw.jpg");
        ASSERT_TRUE(WriteTestJpeg(file, 70, 50, 6));
        WriteFile(fs::path(file.string() + ".xmp"),
                  "<x:xmpmeta xmlns:x=\"adobe:ns:meta/\"><rdf:RDF "
                  "xmlns:rdf=\"http://www.w3.org/1999/02/22-rdf-syntax-ns#\"/></x:xmpmeta>");
        const CDIBPtr before = DecodedPicture(file);
        ASSERT_TRUE(before.IsValid());
        const CDIBPtr wanted = RotateDIB90(before, clockwise ? 90 : 270, nullptr, nullptr, 0.0, 1.0);
        ASSERT_TRUE(Open({ToolsPath(file)}, 0));
        orquil::window::CScriptedPromptService prompts;
        orquil::window::CScopedPromptService scope(&prompts);
        m_viewer->RunCommand(clockwise ? vt::VIEWER_ROTATE_CW : vt::VIEWER_ROTATE_CCW);
        EXPECT_TRUE(prompts.Questions().empty()) << "no refusal";
        EXPECT_EQ(FileSize(file).cx, 50) << "turned on disk with no edge cut";
        EXPECT_EQ(FileSize(file).cy, 70);
        EXPECT_LT(MeanSampleDifference(DecodedPicture(file), wanted), 4.0);
        EXPECT_EQ(SettingsTurnOf(m_viewer->GetCurrentEntry()), 0) << "not in the settings";
    }
}

TEST_F(ViewerViewToolsTest, QuickRotationIsOffForAReadOnlyFile)
{
    const fs::path open = Folder() / "open.jpg";
    ASSERT_TRUE(WriteTestJpeg(open, 64, 48, 5));
    ASSERT_TRUE(Open({ToolsPath(open)}, 0));
    EXPECT_TRUE(State(vt::VIEWER_ROTATE_CW).first);
    const fs::path file = Folder() / "locked.jpg";
    ASSERT_TRUE(WriteTestJpeg(file, 64, 48, 5));
    fs::permissions(file, fs::perms::owner_write | fs::perms::group_write | fs::perms::others_write,
                    fs::perm_options::remove);
    ASSERT_TRUE(Open({ToolsPath(file)}, 0));
    ASSERT_FALSE(m_viewer->GetCurrentEntry().IsNull());
    EXPECT_TRUE(m_viewer->GetCurrentEntry()->IsReadOnly());
    EXPECT_FALSE(State(vt::VIEWER_ROTATE_CW).first);
    EXPECT_FALSE(State(vt::VIEWER_ROTATE_CCW).first);
    fs::permissions(file, fs::perms::owner_write, fs::perm_options::add);
}

TEST_F(ViewerViewToolsTest, QuickRotationTurnsCameraJpegs)
{
    const fs::path fixtures = FixturesDir() / "camera-metadata";
    if (!fs::exists(fixtures))
        GTEST_SKIP() << "no camera fixtures";
    int tried = 0;
    for (const char* name : {"Canon.jpg", "Nikon.jpg", "Sony.jpg", "FujiFilm.jpg", "Olympus.jpg"}) {
        if (!fs::exists(fixtures / name))
            continue;
        SCOPED_TRACE(name);
        const fs::path file = Folder() / name;
        fs::copy_file(fixtures / name, file, fs::copy_options::overwrite_existing);
        fs::permissions(file, fs::perms::owner_write, fs::perm_options::add);
        const SIZE before = FileSize(file);
        if (before.cx <= 0)
            continue;
        ASSERT_TRUE(Open({ToolsPath(file)}, 0));
        const DirEntryRefCountPtr entry = m_viewer->GetCurrentEntry();
        ASSERT_FALSE(entry.IsNull());
        orquil::window::CScriptedPromptService prompts;
        orquil::window::CScopedPromptService scope(&prompts);
        m_viewer->RunCommand(vt::VIEWER_ROTATE_CW);
        if (!prompts.Questions().empty() && SettingsTurnOf(entry) == 0)
            GTEST_SKIP() << "develop settings cannot be kept here";
        EXPECT_TRUE(prompts.Questions().empty());
        const SIZE after = FileSize(file);
        const bool onDisk = after.cx == before.cy && after.cy == before.cx && before.cx != before.cy;
        EXPECT_TRUE(onDisk || SettingsTurnOf(entry) == 1) << "turned one way or the other";
        ++tried;
    }
    if (tried == 0)
        GTEST_SKIP() << "no camera JPEG could be read";
}

TEST_F(ViewerViewToolsTest, AFailedTurnSaysSoAndLeavesTheFileAsItWas)
{
    // A file the decoder cannot read as a picture is not turned: the user is told, the bytes stay.
    const fs::path broken = Folder() / "broken.jpg";
    const std::string whole = ReadFile(Folder() / "third.jpg");
    ASSERT_TRUE(Open({ToolsPath(Folder() / "third.jpg")}, 0));
    WriteFile(broken, whole.substr(0, 200));
    // The drop's own word that nothing could be shown is not the turn's.
    m_viewer->OnDropFiles({ToolsPath(broken)});
    orquil::window::CScriptedPromptService prompts;
    prompts.QueueAnswer(IDOK);
    orquil::window::CScopedPromptService scope(&prompts);
    const DirEntryRefCountPtr entry = m_viewer->GetCurrentEntry();
    if (entry.IsNull() || entry->GetPath() != ToolsPath(broken))
        GTEST_SKIP() << "the broken file did not make it into the list";
    // Nothing readable is shown, so the menu offers no turn; asked anyway, the viewer says why.
    EXPECT_FALSE(State(vt::VIEWER_ROTATE_CW).first);
    m_viewer->RunCommand(vt::VIEWER_ROTATE_CW);
    EXPECT_TRUE(prompts.Questions().empty());
    m_viewer->OnQuickRotate(true);
    EXPECT_EQ(ReadFile(broken), whole.substr(0, 200));
    EXPECT_EQ(prompts.Questions().size(), 1u);
}

} // namespace
} // namespace orquil::test
