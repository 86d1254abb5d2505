// The viewer frame's menu bar and mode bar, offscreen: the menu's items run the frame's commands and
// show their state, mouse clicks on the mode bar switch between View, Edit, Develop, Manage and
// Online, a busy session puts the switch off until its tool is done, the properties pane shows the
// current entry, and the View and session layouts of the panes are kept.

#include "viewer/Viewer.h"
#include "viewer/commands/ViewerCommandIds.h"

#include "panes/CMagnifyBar.h"
#include "panes/CSurveyBar.h"
#include "shell/services/CDBNotificationHandlers.h"
#include "browser/UpdateTypes.h"
#include "manage/CBrowser.h"
#include "manage/IBrowserFrameHost.h"
#include "edit/CViewTabManager.h"
#include "imageio/COriginalsController.h"
#include "core/CFeatureTable.h"
#include "core/ProgramKey.h"
#include "core/ThreadLib.h"
#include "core/ui/WindowState.h"
#include "develop/page/CDevelopDlg.h"
#include "develop/page/CDevelopGroup.h"
#include "edit/CEditMgr.h"
#include "edit/CScreenMessageThingee.h"
#include "filemodel/data/DataCallbacks.h"
#include "filemodel/tasks/CBackgroundEngine.h"
#include "imaging/CDIBFactory.h"
#include "options/COptions.h"
#include "options/ViewerOptions.h"
#include "platform/lang/LanguageBundle.h"
#include "platform/window/PromptService.h"
#include "platform/window/WindowFunctions.h"
#include "platform/window/WindowMessages.h"
#include "tests/support/DecoderPlugIns.h"
#include "tests/support/PumpUntil.h"
#include "tests/support/TestApplication.h"
#include "tests/support/TestJpeg.h"
#include "tests/support/TestSupport.h"
#include "tests/viewer/MultiPageTiff.h"
#include "ui/bars/CModeBar.h"
#include "ui/bars/COrquilMenuBar.h"
#include "ui/buttons/CModeSwitchingButton.h"
#include "platform/widgets/CActionCmdUI.h"
#include "viewer/CViewModeToolbar.h"
#include "viewer/filmstrip/CRawProcessFileList.h"
#include "viewer/filmstrip/CViewerThumbnailListWrapper.h"
#include "imageview/ImageView.h"
#include "panes/CEditPanel.h"
#include "panes/CHistogramBar.h"
#include "properties/CPropertyBar2.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <functional>

#include <QApplication>
#include <QDialog>
#include <QContextMenuEvent>
#include <QMenu>
#include <QMimeData>
#include <QMouseEvent>
#include <QTimer>
#include <QUrl>
#include <QProgressDialog>
#include <QShortcut>
#include <QTest>
#include <QToolBar>

#include <optional>
#include <string>
#include <thread>
#include <vector>

namespace orquil::test {
namespace {

// Stands in for the application behind the viewer: it counts hand-backs to Manage and requests for
// Online, and its two flags decide what it answers. The fixture holds one instance next to the
// viewer, so the counts run on when a test builds a second viewer with MakeViewer; such a test
// sets them back to 0 itself.
class RecordingShell : public IViewerShell {
public:
    // Keeps the entry handed over, so that a test can compare it with the entry on show before the
    // switch, even though the viewer's own list is empty by then.
    void ReturnToManage(Viewer*, const DirEntryRefCountPtr& entry) override
    {
        ++returns;
        returned = entry;
    }
    bool QueryCloseViewer(Viewer*) override { return true; }
    void OnViewerClosed(Viewer*) override {}
    void OpenStartupWizard(Viewer*) override {}
    void RefreshCategoryAccelerators(Viewer*) override {}
    // Counts the request before answering, so a refused one is counted too. That lets a test tell
    // "asked and refused" (onlines 1, frame still visible) from "never asked" (onlines 0).
    bool ShowOnline(Viewer*) override
    {
        ++onlines;
        return onlineAvailable;
    }
    // Chooses where a double click on the picture leads: true sends the viewer to ShowOnline,
    // false to ReturnToManage.
    bool CameFromOnline(Viewer*) override { return cameFromOnline; }
    int returns = 0;
    int onlines = 0;
    bool onlineAvailable = true;
    bool cameFromOnline = false;
    DirEntryRefCountPtr returned;
};

// A tool whose render the test holds open: the session is busy until it lets go.
class HeldSheet : public IFilterBase {
public:
    // The same key the tests pass to OpenTool. Their sheet makers ignore the key they are given
    // and hand out this sheet for whatever is asked.
    std::u16string GetKey() const override { return u"COLOR"; }
    void GetCapabilities(SheetCaps& caps) override
    {
        caps.a = 6;
        caps.b = 7;
    }
    // The title ends up in the progress dialog: "Held" gives the label "Processing Held..." that
    // AnApplyRunsUnderTheDialog looks for.
    std::u16string GetPageTitle() const override { return u"Held"; }
    std::u16string GetParameterText() const override { return u"<held/>"; }
    // A value other than 0 stands for unapplied work and makes a request to leave the session
    // wait; 0 lets the session end at once. The argument plays no part here.
    int HasChanges(int) override { return changes; }
    // Runs the hook first and only then returns, so whatever the hook does happens while the
    // session still counts as rendering. The result is a copy of the source, with the same pixels,
    // and the source itself is left alone.
    CDIBPtr RenderFilteredImage(const CDIBPtr& source, const CDIBPtr&, const RECT&, int, int,
                                const SheetRenderProgress&, SheetRenderRequest&) override
    {
        // Calling an empty std::function throws, so a sheet whose test sets no hook has to skip
        // the call.
        if (duringRender)
            duringRender();
        return CDIBFactory::Acquire()->CopyDIB(source);
    }
    // Set by a test after OpenTool, when it has the sheet's pointer, so a render during the
    // opening itself finds it empty. The sheet may render more than once; a hook that must act one
    // time keeps its own flag.
    std::function<void()> duringRender;
    /// Whether the user has moved the tool's controls since it opened.
    int changes = 1;
};

// Searches depth first in menu order and returns the first item with the command, or null when
// there is none. An action that opens a submenu is entered but not compared itself. Taking a
// QWidget lets the same function start at the menu bar and go on into each QMenu.
QAction* FindItem(QWidget* menu, UINT command)
{
    for (QAction* action : menu->actions()) {
        if (QMenu* sub = action->menu()) {
            // A miss in one submenu must not end the search, so only a hit returns here and the
            // loop goes on with the next item.
            if (QAction* found = FindItem(sub, command))
                return found;
        } else if (orquil::widgets::GetActionCommandId(action) == command) {
            return action;
        }
    }
    return nullptr;
}

// Finds the menu that lists the item directly, at whatever depth, because that is the menu whose
// aboutToShow refreshes the item. The starting widget is not a candidate: an item lying straight
// on the bar gives null.
QMenu* MenuHolding(QWidget* menu, QAction* item)
{
    for (QAction* action : menu->actions())
        if (QMenu* sub = action->menu()) {
            if (sub->actions().contains(item))
                return sub;
            if (QMenu* found = MenuHolding(sub, item))
                return found;
        }
    return nullptr;
}

// Gives each test a temporary folder with two small pictures, its own options and a visible viewer
// with p1.jpg decoded. The progress, engine, catalogue and mouse fixtures further down are aliases
// of it or derive from it, and those that override SetUp and TearDown call these versions as well.
class ViewerModesTest : public ::testing::Test {
protected:
    // The order matters: the application has to exist before any widget, the language bundle
    // before the menus whose words are compared, and the options before the viewer that receives a
    // plain pointer to them. A fatal failure here keeps the test body from running, while TearDown
    // still runs.
    void SetUp() override
    {
        EnsureApplication();
        ThreadLib::Initialize();
        // The bundle stays loaded for the whole process, so in one run of many tests the first
        // loads it and the others skip this.
        if (!lang::IsBundleLoaded()) {
            ASSERT_TRUE(lang::LoadBundle(ORQUIL_LANGUAGE_BUNDLE));
        }
        for (int feature : {0, 2, 3})
            SetFeatureEnabled(feature, TRUE);
        // Writes p1.jpg and p2.jpg, both 64 by 48. The zoom tests count on p1.jpg being small
        // enough to fit the view at 100 %.
        for (int i = 0; i < 2; ++i)
            WriteTestJpeg(m_dir.path() / ("p" + std::to_string(i + 1) + ".jpg"), 64, 48, i * 10);
        m_options = std::make_unique<COptions>(kProgramRegistryKey);
        MakeViewer();
    }
    void TearDown() override
    {
        // The viewer goes first because it was given the raw pointer to the options. A test that
        // has already destroyed its viewer is no problem, as resetting an empty pointer does
        // nothing.
        m_viewer.reset();
        m_options.reset();
    }
    // Builds the frame and opens the two pictures; a test may call it again for a second frame. An
    // ASSERT that fails in here returns from this function alone, so a caller that must stop wraps
    // the call in ASSERT_NO_FATAL_FAILURE.
    void MakeViewer()
    {
        // On a second call the new viewer is constructed before the assignment destroys the old
        // one, so two frames exist for a moment. The tests of the stored layout therefore close
        // the old frame first instead of relying on its destruction.
        m_viewer = std::make_unique<Viewer>(nullptr, m_options.get(), nullptr, nullptr, nullptr, &m_secondMonitor);
        ASSERT_TRUE(m_viewer->LoadFrame(0, 0));
        m_viewer->SetShell(&m_shell);
        m_viewer->resize(900, 650);
        m_viewer->show();
        // The view has no width until the window's layout has run, and the picture should be
        // opened into a view that has one.
        ASSERT_TRUE(PumpUntil([&] { return m_viewer->GetViewArea().cx > 0; }));
        Open();
    }
    /// The files of the folder in place of the list, the first shown with its pixels decoded.
    void Open(const std::vector<const char*>& names = {"p1.jpg", "p2.jpg"})
    {
        std::vector<std::u16string> paths;
        for (const char* name : names)
            paths.push_back(text::Utf8ToUtf16((m_dir.path() / name).string()));
        ViewerOpenRequest request;
        // The request holds just the address of the vector, so the vector has to live until
        // OnOpenRequest has returned.
        request.paths = &paths;
        request.startIndex = 0;
        // Replace drops the list of an earlier call, so after a second Open the entries are
        // exactly the names given and index 0 is the first of them.
        request.listMode = ViewerOpenRequest::Replace;
        request.flags = 0;
        ASSERT_TRUE(m_viewer->OnOpenRequest(request));
        // After a switch to Manage or Online the frame is hidden, and tests call Open to go on
        // with it. For a frame already visible this changes nothing.
        m_viewer->show();
        // Decoding goes on after the request returns, and there may be no current image at first,
        // hence the null check before its state is asked.
        ASSERT_TRUE(PumpUntil(
            [&] { return m_viewer->GetCurrentImage() && m_viewer->GetCurrentImage()->IsDecodeComplete(); }));
    }
    // Asked anew on each call instead of being kept, so it is right after MakeViewer has replaced
    // the viewer.
    CModeBar* ModeBar() const { return m_viewer->GetMenuBar()->GetModeBar(); }
    /// A real press and release in the middle of the mode's button.
    void ClickMode(int mode)
    {
        // These ASSERTs end ClickMode but not the test that called it. The tests therefore check
        // the mode or the session flags after a click instead of taking the switch for granted.
        CModeSwitchingButton* button = ModeBar()->GetButton(mode);
        ASSERT_NE(button, nullptr);
        ASSERT_TRUE(button->isVisible());
        QTest::mouseClick(button, Qt::LeftButton, {}, button->rect().center());
    }

    // Members are destroyed from the last to the first, so the folder declared here outlives the
    // options, the shell and the viewer that work with its files.
    ScopedTempDir m_dir;
    DecoderPlugIns m_plugIns;
    std::unique_ptr<COptions> m_options;
    // The viewer is given the address of this pointer, not its value, so the member has to live as
    // long as the viewer. It is null throughout: no test puts a bar here.
    CSecondMonitorBar* m_secondMonitor = nullptr;
    RecordingShell m_shell;
    std::unique_ptr<Viewer> m_viewer;
};

TEST_F(ViewerModesTest, ARightClickOnTheToolBarListsTheBarsAndPanesTickedAsShown)
{
    auto* bar = m_viewer->findChild<QToolBar*>(QStringLiteral("Bottom Toolbar"));
    ASSERT_NE(bar, nullptr);
    ASSERT_TRUE(bar->isVisible());
    // The frame's own menu, not the main window's list of its docks: read while it is open.
    QStringList shown;
    // The list is read right after sendEvent, so the pop-up has to open and close inside that
    // call, in an event loop of its own. The timer is set beforehand because it fires within that
    // loop; closing the menu there is what lets sendEvent return. With no pop-up the list stays
    // empty and the comparison reports it.
    QTimer::singleShot(0, [&] {
        if (auto* popup = qobject_cast<QMenu*>(QApplication::activePopupWidget())) {
            for (QAction* action : popup->actions())
                if (!action->isSeparator())
                    shown.push_back(action->text());
            popup->close();
        }
    });
    QContextMenuEvent click(QContextMenuEvent::Mouse, QPoint(5, 5), bar->mapToGlobal(QPoint(5, 5)));
    QApplication::sendEvent(bar, &click);
    EXPECT_EQ(shown, (QStringList{QStringLiteral("&Tool Bar"), QStringLiteral("&Status Bar"),
                                  QStringLiteral("&Filmstrip"), QStringLiteral("&Properties"),
                                  QStringLiteral("&Histogram"), QStringLiteral("&Navigator"),
                                  QStringLiteral("&Magnifying Glass"), QStringLiteral("&Info Palette"),
                                  QStringLiteral("Page &List")}))
        << "the View menu's words";

    // Looks at the menu's own level only, unlike FindItem, and gives null for a command that is
    // not in it.
    auto itemFor = [](QMenu& menu, WORD command) -> QAction* {
        for (QAction* action : menu.actions())
            if (orquil::widgets::GetActionCommandId(action) == command)
                return action;
        return nullptr;
    };
    std::unique_ptr<QMenu> menu = m_viewer->MakeToolbarContextMenu();
    ASSERT_NE(menu, nullptr);
    ASSERT_NE(itemFor(*menu, VIEWER_VIEW_TOOLBAR), nullptr);
    EXPECT_TRUE(itemFor(*menu, VIEWER_VIEW_TOOLBAR)->isChecked());
    QAction* histogram = itemFor(*menu, VIEWER_VIEW_HISTOGRAM);
    ASSERT_NE(histogram, nullptr);
    const bool before = m_viewer->GetHistogramBar()->isVisible();
    EXPECT_EQ(histogram->isChecked(), before);
    histogram->trigger();
    EXPECT_NE(m_viewer->GetHistogramBar()->isVisible(), before);
    // The tick marks are set when the menu is made, so the change is looked up in a new menu. The
    // assignment destroys the first one, and the histogram pointer taken from it is not used after
    // this.
    menu = m_viewer->MakeToolbarContextMenu();
    EXPECT_EQ(itemFor(*menu, VIEWER_VIEW_HISTOGRAM)->isChecked(), !before);

    // Hidden through its own menu, the tool bar offers nothing more.
    itemFor(*menu, VIEWER_VIEW_TOOLBAR)->trigger();
    EXPECT_FALSE(bar->isVisible());
    // With the tool bar hidden the result is a null pointer, not an empty menu, so a caller has to
    // check before using it. The command itself still works and is the way to bring the bar back.
    EXPECT_EQ(m_viewer->MakeToolbarContextMenu(), nullptr);
    m_viewer->RunCommand(VIEWER_VIEW_TOOLBAR);
    EXPECT_TRUE(bar->isVisible());
}

TEST_F(ViewerModesTest, TheMenuRunsTheFramesCommandsAndShowsTheirState)
{
    COrquilMenuAndModeBar* bar = m_viewer->GetMenuBar();
    ASSERT_NE(bar, nullptr);
    EXPECT_EQ(m_viewer->menuWidget(), bar);
    ASSERT_GE(bar->actions().size(), 5);
    EXPECT_EQ(bar->actions().first()->text(), QStringLiteral("&File"));
    EXPECT_EQ(ModeBar()->GetCurrentMode(), CModeBar::View);

    // The histogram item turns the pane on and is ticked the next time the menu opens.
    QAction* histogram = FindItem(bar, VIEWER_VIEW_HISTOGRAM);
    ASSERT_NE(histogram, nullptr);
    QMenu* view = MenuHolding(bar, histogram);
    ASSERT_NE(view, nullptr);
    const bool shownBefore = m_viewer->GetHistogramBar()->isVisible();
    // No menu is really opened here. The signal is what an opening menu sends, and the items take
    // their enabled and ticked state from it, so it has to be sent again after each change that
    // the test wants to read.
    Q_EMIT view->aboutToShow();
    EXPECT_EQ(histogram->isChecked(), shownBefore);
    histogram->trigger();
    EXPECT_NE(m_viewer->GetHistogramBar()->isVisible(), shownBefore);
    Q_EMIT view->aboutToShow();
    EXPECT_EQ(histogram->isChecked(), !shownBefore);

    // Nothing to undo yet; a command with no service here is never enabled.
    QAction* undo = FindItem(bar, VIEWER_EDIT_UNDO);
    ASSERT_NE(undo, nullptr);
    Q_EMIT MenuHolding(bar, undo)->aboutToShow();
    EXPECT_FALSE(undo->isEnabled());
    QAction* capture = FindItem(bar, 2396);
    ASSERT_NE(capture, nullptr);
    Q_EMIT MenuHolding(bar, capture)->aboutToShow();
    EXPECT_FALSE(capture->isEnabled());
    // Once the application gives the screen capture, the item runs it with the picture's folder.
    std::vector<std::u16string> captureFolders;
    // The runner belongs to the class, not to one viewer, and the lambda refers to locals of this
    // test. It is cleared right after the trigger and before the next ASSERT, which could
    // otherwise leave the test with the runner still set.
    Viewer::SetScreenCaptureRunner([&](QWidget* frame, const std::u16string& folder) {
        EXPECT_EQ(frame, m_viewer.get());
        captureFolders.push_back(folder);
    });
    Q_EMIT MenuHolding(bar, capture)->aboutToShow();
    EXPECT_TRUE(capture->isEnabled());
    capture->trigger();
    Viewer::SetScreenCaptureRunner({});
    ASSERT_EQ(captureFolders.size(), 1u);
    EXPECT_EQ(std::filesystem::path(captureFolders[0]), m_dir.path());

    // Next Picture steps; at the last picture it is no longer offered.
    QAction* next = FindItem(bar, NEXTIMAGE);
    ASSERT_NE(next, nullptr);
    Q_EMIT MenuHolding(bar, next)->aboutToShow();
    // The list has two pictures and the first is shown, so there is one step to take: from 0 to 1,
    // after which the item has to be off.
    ASSERT_TRUE(next->isEnabled());
    next->trigger();
    EXPECT_EQ(m_viewer->GetCurrent(), 1);
    Q_EMIT MenuHolding(bar, next)->aboutToShow();
    EXPECT_FALSE(next->isEnabled());
    // Qt ignores a trigger on a disabled action, so the current index stays at 1.
    next->trigger();
    EXPECT_EQ(m_viewer->GetCurrent(), 1);

    // Develop from the File menu enters the session, and the mode bar follows.
    QAction* develop = FindItem(bar, VIEWER_DEVELOPMODE);
    ASSERT_NE(develop, nullptr);
    Q_EMIT MenuHolding(bar, develop)->aboutToShow();
    ASSERT_TRUE(develop->isEnabled());
    develop->trigger();
    EXPECT_TRUE(m_viewer->m_inDevelopMode);
    EXPECT_EQ(ModeBar()->GetCurrentMode(), CModeBar::Develop);
    // The develop page's own Cancel ends Develop mode; the session goes on in Edit.
    m_viewer->GetEditManager()->CloseTool(1);
    // The return to Edit need not have happened when CloseTool comes back, so it is awaited. The
    // flags are read after that.
    ASSERT_TRUE(PumpUntil([&] { return ModeBar()->GetCurrentMode() == CModeBar::Edit; }));
    EXPECT_FALSE(m_viewer->m_inDevelopMode);
    EXPECT_TRUE(m_viewer->m_inEditMode);
}

TEST_F(ViewerModesTest, ClicksOnTheModeBarSwitchModes)
{
    ClickMode(CModeBar::Edit);
    ASSERT_TRUE(m_viewer->m_inEditMode);
    EXPECT_FALSE(m_viewer->m_inDevelopMode);
    EXPECT_EQ(ModeBar()->GetCurrentMode(), CModeBar::Edit);
    EXPECT_TRUE(m_viewer->GetEditPanel()->isVisible());

    ClickMode(CModeBar::Develop);
    // Develop is an edit session with a second flag: m_inEditMode stays set and m_inDevelopMode is
    // added. Code that has to tell Edit from Develop must look at both, since m_inEditMode alone
    // is true in either.
    EXPECT_TRUE(m_viewer->m_inDevelopMode);
    EXPECT_EQ(ModeBar()->GetCurrentMode(), CModeBar::Develop);

    // From Develop, Edit goes on with the same session.
    ClickMode(CModeBar::Edit);
    EXPECT_TRUE(m_viewer->m_inEditMode);
    EXPECT_FALSE(m_viewer->m_inDevelopMode);
    EXPECT_EQ(ModeBar()->GetCurrentMode(), CModeBar::Edit);

    ClickMode(CModeBar::View);
    EXPECT_FALSE(m_viewer->m_inEditMode);
    EXPECT_EQ(ModeBar()->GetCurrentMode(), CModeBar::View);
    EXPECT_FALSE(m_viewer->GetEditPanel()->isVisible());

    // Manage from inside a session ends it first, then hands the shown entry back.
    ClickMode(CModeBar::Edit);
    ASSERT_TRUE(m_viewer->m_inEditMode);
    // Taken before the click, because going to Manage empties the viewer's list and leaves no
    // current entry to ask for.
    const DirEntryRefCountPtr shown = m_viewer->GetCurrentEntry();
    ClickMode(CModeBar::Manage);
    EXPECT_FALSE(m_viewer->m_inEditMode);
    EXPECT_EQ(m_shell.returns, 1);
    EXPECT_EQ(m_shell.returned, shown);
    EXPECT_FALSE(m_viewer->isVisible());
    EXPECT_EQ(m_viewer->GetEntries().GetCount(), 0);
}

// The application's frames, as far as a session's start asks them: another window holds one.
class SessionRefusingHost final : public IBrowserFrameHost {
public:
    bool QueryCloseFrame(CShellFrame*) override { return true; }
    void OnBrowserFrameClose(CBrowser*) override {}
    void OpenStartupWizard(HWND, int, int) override {}
    void EnsureViewerFrame(CBrowser*) override {}
    bool OpenInViewer(CBrowser*, const std::vector<std::u16string>&, int, std::uint32_t, bool) override
    {
        return false;
    }
    bool ShowOnlineFrame(CBrowser*) override { return false; }
    void RefreshCategoryAccelerators(CBrowser*) override {}
    // Refuses, and notes who asked. The list shows that both presses really came to this question,
    // with the viewer's own window handle, and were not stopped somewhere before it.
    bool MayStartEditSession(HWND asker) override
    {
        askers.push_back(asker);
        return false;
    }
    std::vector<HWND> askers;
};

TEST_F(ViewerModesTest, TheModeBarStartsNoSessionWhileAnotherWindowHoldsOne)
{
    // The host is global while the refusing one is a local of this test, so the earlier one is put
    // back before any ASSERT of the test body. The EXPECTs in between do not return, and a failed
    // ASSERT inside ClickMode leaves just that function.
    IBrowserFrameHost* const before = IBrowserFrameHost::Get();
    SessionRefusingHost host;
    IBrowserFrameHost::Set(&host);
    ClickMode(CModeBar::Edit);
    EXPECT_FALSE(m_viewer->m_inEditMode);
    EXPECT_EQ(ModeBar()->GetCurrentMode(), CModeBar::View);
    ClickMode(CModeBar::Develop);
    EXPECT_FALSE(m_viewer->m_inEditMode);
    EXPECT_FALSE(m_viewer->m_inDevelopMode);
    EXPECT_EQ(ModeBar()->GetCurrentMode(), CModeBar::View);
    IBrowserFrameHost::Set(before);
    ASSERT_EQ(host.askers.size(), 2u);
    for (HWND asker : host.askers)
        EXPECT_EQ(asker, m_viewer->GetSafeHwnd());
    // Allowed again, the same press starts the session.
    ClickMode(CModeBar::Edit);
    EXPECT_TRUE(m_viewer->m_inEditMode);
}

TEST_F(ViewerModesTest, TheToolBarsZoomIsTheUsersOwnChoice)
{
    m_viewer->RunCommand(VIEWER_ZOOM_100);
    ASSERT_EQ(m_viewer->GetZoomChosen(), 0);
    // The message carries the zoom in percent, so 50 becomes a factor of 0.5. The plain 100 %
    // command above leaves GetZoomChosen at 0; this route has to set it to 1.
    EXPECT_EQ(SendMessageW(m_viewer->GetSafeHwnd(), WM_VIEWER_TOOLBAR_ZOOM, 50, 0), 0);
    EXPECT_DOUBLE_EQ(m_viewer->GetImageViewWnd()->GetView()->GetZoom(), 0.5);
    EXPECT_EQ(m_viewer->GetZoomChosen(), 1);
}

TEST_F(ViewerModesTest, TheEditCommandInDevelopGoesOnInEditWithTheSameSession)
{
    ClickMode(CModeBar::Develop);
    ASSERT_TRUE(m_viewer->m_inDevelopMode);
    // Compared again after the command: the same manager shows that Edit went on with the running
    // session instead of ending it and starting a new one.
    CEditMgr* session = m_viewer->GetEditManager();
    bool enabled = false;
    bool checked = false;
    m_viewer->GetMenuCommandState(VIEWER_EDITMODE, enabled, checked);
    EXPECT_TRUE(enabled) << "Ctrl+E is offered in Develop";
    m_viewer->RunCommand(VIEWER_EDITMODE);
    EXPECT_TRUE(m_viewer->m_inEditMode);
    EXPECT_FALSE(m_viewer->m_inDevelopMode);
    EXPECT_EQ(m_viewer->GetEditManager(), session);
    EXPECT_EQ(ModeBar()->GetCurrentMode(), CModeBar::Edit);
    m_viewer->GetMenuCommandState(VIEWER_EDITMODE, enabled, checked);
    EXPECT_FALSE(enabled) << "already in Edit";
}

TEST_F(ViewerModesTest, EnteringASessionStopsTheSlideshowAndKeepsTheWindowsPlacement)
{
    // A placement of another mode is what the shared value holds before entry.
    QWidget other;
    other.setGeometry(10, 20, 300, 200);
    // Puts a different size, 300 by 200, under the shared name. If entering the session did not
    // save the frame's placement, the restore at the end would give this size and not 910 by 660.
    SaveWindowPlacement(kProgramRegistryKey, u"ModeWndPos", &other);
    // A size other than the 900 by 650 that MakeViewer sets, so the value read back can only come
    // from this change.
    m_viewer->setGeometry(40, 50, 910, 660);
    ASSERT_TRUE(PumpUntil([&] { return m_viewer->width() == 910; }));
    m_viewer->StartSlideShow();
    ASSERT_TRUE(m_viewer->IsSlideShowRunning());

    m_viewer->RunCommand(VIEWER_EDITMODE);
    ASSERT_TRUE(m_viewer->m_inEditMode);
    EXPECT_FALSE(m_viewer->IsSlideShowRunning()) << "the slideshow would step the edited picture away";
    EXPECT_FALSE(m_viewer->IsReadAheadRunning());
    QWidget restored;
    ASSERT_NE(RestoreWindowPlacement(kProgramRegistryKey, u"ModeWndPos", &restored, SW_HIDE), 0);
    EXPECT_EQ(restored.size(), QSize(910, 660));
}

TEST_F(ViewerModesTest, StickyZoomOpensEachPictureInTheChosenZoomMode)
{
    struct Case {
        DWORD sticky;
        DWORD panLock;
        int modeOnTheNext;
    };
    // The first picture is fitted to its width from the Zoom To dialog (mode 1), which leaves the
    // options' mode at fit (3).
    const Case cases[] = {{1, 0, 3}, {0, 0, 1}, {1, 1, 1}};
    // With sticky zoom alone, the next picture opens in the options' mode 3. Without it, the
    // chosen mode 1 is carried on. With pan lock as well, the lock wins over the sticky setting
    // and mode 1 stays.
    for (const Case& c : cases) {
        {
            // The inner braces end the guard before the viewer is called, so the options are no
            // longer held here while it shows the picture. Lock can give null, hence the check.
            auto guard = m_options->GetViewerOptions().GetGuard();
            if (CViewerOptions* viewer = guard.Lock()) {
                viewer->ViewerZoomMode = 3;
                viewer->ViewerStickyZoom = c.sticky;
                viewer->ViewerPanLock = c.panLock;
            }
        }
        // Goes back to the first picture and sets mode 1 anew, so one case does not inherit the
        // zoom of the case before.
        ASSERT_TRUE(m_viewer->ShowImage(0, false));
        m_viewer->ApplyZoomTo(1, 0, false);
        ASSERT_EQ(m_viewer->GetZoomMode(), 1);
        ASSERT_TRUE(m_viewer->ShowImage(1, false));
        EXPECT_EQ(m_viewer->GetZoomMode(), c.modeOnTheNext) << "sticky " << c.sticky << " pan lock " << c.panLock;
    }
}

TEST_F(ViewerModesTest, EachPictureShownKeepsTheFrameOnTopAsTheOptionSays)
{
    // Stored by an earlier run or another frame: the picture shown next follows it.
    for (const DWORD onTop : {1u, 0u}) {
        {
            auto guard = m_options->GetViewerOptions().GetGuard();
            if (CViewerOptions* viewer = guard.Lock())
                viewer->ViewerAlwaysOnTop = onTop;
        }
        // Picks picture 1 for "on top" and picture 0 for "not on top", so the index changes in
        // both rounds and a picture is really shown anew.
        ASSERT_TRUE(m_viewer->ShowImage(onTop ? 1 : 0, false));
        EXPECT_EQ(m_viewer->windowFlags().testFlag(Qt::WindowStaysOnTopHint), onTop != 0) << onTop;
        // Qt hides a top-level window when its flags are changed, so a frame that switches the
        // flag has to show itself again.
        EXPECT_TRUE(m_viewer->isVisible());
    }
}

TEST_F(ViewerModesTest, ASessionSteppingOnReadsNoPictureAhead)
{
    // A third file is needed: with the session at picture 1 there must be a next one that could be
    // read ahead, or the test would prove nothing.
    WriteTestJpeg(m_dir.path() / "p3.jpg", 64, 48, 30);
    const std::vector<std::u16string> paths = {text::Utf8ToUtf16((m_dir.path() / "p1.jpg").string()),
                                               text::Utf8ToUtf16((m_dir.path() / "p2.jpg").string()),
                                               text::Utf8ToUtf16((m_dir.path() / "p3.jpg").string())};
    ViewerOpenRequest request;
    request.paths = &paths;
    request.startIndex = 0;
    request.listMode = ViewerOpenRequest::Replace;
    request.flags = 0;
    ASSERT_TRUE(m_viewer->OnOpenRequest(request));
    ASSERT_TRUE(PumpUntil([&] { return m_viewer->GetCurrentImage() && m_viewer->GetCurrentImage()->IsDecodeComplete(); }));
    m_viewer->RunCommand(VIEWER_EDITMODE);
    ASSERT_TRUE(m_viewer->m_inEditMode);
    ASSERT_TRUE(m_viewer->ShowImage(1, false));
    ASSERT_TRUE(PumpUntil([&] { return m_viewer->GetCurrentImage() && m_viewer->GetCurrentImage()->IsDecodeComplete(); }));
    // Gives a read-ahead started by a queued event its chance to begin before the test says there
    // is none.
    QApplication::processEvents();
    EXPECT_EQ(m_viewer->GetNextImage(), nullptr);
    EXPECT_FALSE(m_viewer->IsReadAheadRunning());
}

TEST_F(ViewerModesTest, ThePanesAsTheyShowAreRememberedOnFullScreenAndOnLeaving)
{
    // Shown or closed on the pane itself, not through the View menu that writes the option.
    struct Case {
        const char* name;
        QWidget* pane;
        DWORD CViewerOptions::* option;
    };
    const Case cases[] = {{"histogram", m_viewer->GetHistogramBar(), &CViewerOptions::ViewerShowHistogram},
                          {"survey", m_viewer->GetSurveyBar(), &CViewerOptions::ViewerShowSurvey},
                          {"magnifier", m_viewer->GetMagnifyBar(), &CViewerOptions::ViewerShowMagnify},
                          {"properties", m_viewer->GetPropertiesPane(), &CViewerOptions::ViewerShowProperties}};
    // Reads the option, and writes it first when a value is passed. If the options cannot be
    // locked the answer is 2, which is neither of the expected values 0 and 1, so such a failure
    // cannot pass for a result.
    auto option = [&](DWORD CViewerOptions::* member, std::optional<DWORD> set = {}) {
        auto guard = m_options->GetViewerOptions().GetGuard();
        CViewerOptions* viewer = guard.Lock();
        if (viewer && set)
            viewer->*member = *set;
        return viewer ? viewer->*member : DWORD{2};
    };
    for (const Case& c : cases) {
        ASSERT_NE(c.pane, nullptr) << c.name;
        // The option is set against what the pane then does, so the 1 read after full screen
        // starts can only have been written by the frame from the pane's visible state.
        option(c.option, 0);
        c.pane->show();
    }
    m_viewer->SetFullScreen(true, true);
    for (const Case& c : cases)
        EXPECT_EQ(option(c.option), 1u) << c.name << " shown as full screen starts";
    m_viewer->SetFullScreen(false, false);

    // The same the other way round: the options say 1 while the panes are closed, and leaving for
    // Manage has to write 0.
    for (const Case& c : cases) {
        option(c.option, 1);
        c.pane->hide();
    }
    m_viewer->SwitchToManageMode();
    ASSERT_EQ(m_shell.returns, 1);
    for (const Case& c : cases)
        EXPECT_EQ(option(c.option), 0u) << c.name << " closed before Manage";
}

TEST_F(ViewerModesTest, ADoubleClickOnThePictureGoesBackToTheBrowser)
{
    ImageView* view = m_viewer->GetImageViewWnd()->GetView();
    ASSERT_NE(view, nullptr);
    ASSERT_NE(view->GetImage(), nullptr);
    const QPoint at(view->width() / 2, view->height() / 2);
    // The zoom tool takes its clicks as zoom steps.
    view->SetZoomTool();
    // In the zoom tool the double click belongs to the view, so the frame has to stay and the
    // shell must not be called. The same click in the pan tool below does leave.
    QTest::mouseDClick(view, Qt::LeftButton, Qt::NoModifier, at);
    EXPECT_EQ(m_shell.returns, 0);
    EXPECT_TRUE(m_viewer->isVisible());
    view->SetPanTool();
    // A session keeps the frame.
    ASSERT_TRUE(m_viewer->StartEditMode());
    m_viewer->OnViewDoubleClick();
    EXPECT_EQ(m_shell.returns, 0);
    m_viewer->RunCommand(VIEWER_EXITEDITMODE);
    ASSERT_FALSE(m_viewer->m_inEditMode);

    const DirEntryRefCountPtr shown = m_viewer->GetCurrentEntry();
    QTest::mouseDClick(view, Qt::LeftButton, Qt::NoModifier, at);
    EXPECT_EQ(m_shell.returns, 1);
    EXPECT_EQ(m_shell.returned, shown);
    EXPECT_EQ(m_shell.onlines, 0);
    EXPECT_FALSE(m_viewer->isVisible());
}

TEST_F(ViewerModesTest, ADoubleClickGoesBackToTheOnlineFrameWhenThePicturesCameFromIt)
{
    ImageView* view = m_viewer->GetImageViewWnd()->GetView();
    ASSERT_NE(view, nullptr);
    // The shell is asked at the time of the click, so setting the answer after the pictures were
    // opened is early enough.
    m_shell.cameFromOnline = true;
    QTest::mouseDClick(view, Qt::LeftButton, Qt::NoModifier, QPoint(view->width() / 2, view->height() / 2));
    EXPECT_EQ(m_shell.onlines, 1);
    EXPECT_EQ(m_shell.returns, 0);
    EXPECT_FALSE(m_viewer->isVisible());
}

TEST_F(ViewerModesTest, TheToolBarsManageInASessionEndsItBeforeTheFrameGoes)
{
    ASSERT_TRUE(m_viewer->StartEditMode());
    QAction* manage = m_viewer->GetToolBar()->FindButton(ID_VIEWER_MODE_MANAGE);
    ASSERT_NE(manage, nullptr);
    manage->trigger();
    EXPECT_FALSE(m_viewer->m_inEditMode);
    EXPECT_FALSE(m_viewer->GetEditPanel()->isVisible());
    EXPECT_EQ(m_shell.returns, 1);
    EXPECT_FALSE(m_viewer->isVisible());
}

TEST_F(ViewerModesTest, OpenRequestsAndReadyListsEnterTheSessionTheyAskFor)
{
    m_viewer->LeaveEditSession();
    struct Case {
        const char* what;
        std::uint32_t flags;
        bool edit, develop;
    };
    const Case cases[] = {
        {"edit", ViewerOpenRequest::EditMode, true, false},
        {"develop with edit", ViewerOpenRequest::EditMode | ViewerOpenRequest::DevelopMode, true, true},
        {"develop alone is view", ViewerOpenRequest::DevelopMode, false, false},
        {"view", 0, false, false},
    };
    const std::vector<std::u16string> paths = {text::Utf8ToUtf16((m_dir.path() / "p2.jpg").string())};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Starts the round outside a session; otherwise the session of the case before would be
        // taken for one that this request had started.
        m_viewer->LeaveEditSession();
        ViewerOpenRequest request;
        request.paths = &paths;
        request.startIndex = 0;
        request.listMode = ViewerOpenRequest::Replace;
        request.flags = c.flags;
        // The address of the local request travels in the message's last parameter. SendMessageW
        // returns after the window has handled it, so the request lives long enough; the session
        // itself may start later, which is why it is awaited.
        ASSERT_TRUE(SendMessageW(m_viewer->GetSafeHwnd(), WM_VIEWER_OPEN_REQUEST, 0, reinterpret_cast<LPARAM>(&request)));
        if (c.edit) {
            ASSERT_TRUE(PumpUntil([&] { return m_viewer->m_inEditMode != 0; }));
        } else {
            // There is no event to wait for when no session is expected. One round of the event
            // queue gives a session started by mistake the chance to show up.
            QApplication::processEvents();
        }
        EXPECT_EQ(m_viewer->m_inEditMode != 0, c.edit);
        EXPECT_EQ(m_viewer->m_inDevelopMode != 0, c.develop);
        EXPECT_EQ(ModeBar()->GetCurrentMode(),
                  c.develop ? CModeBar::Develop : c.edit ? CModeBar::Edit : CModeBar::View);
        // The return mode says where Done leads: 1 stays in the viewer, 0 goes back to Manage, as
        // the second half of the test shows. Requests that come by this message leave it at 1.
        EXPECT_EQ(m_viewer->GetReturnMode(), 1);
    }

    // The Manage frame's ready list, asking for Edit with the way back to Manage.
    m_viewer->LeaveEditSession();
    // A copy of the list, not a reference: the viewer empties its own when it goes back to Manage,
    // and the same entries are opened a second time below.
    CDirRefTable entries = m_viewer->GetEntries();
    ASSERT_TRUE(m_viewer->OpenEntries(entries, 0, 1, 0, 0));
    ASSERT_TRUE(PumpUntil([&] { return m_viewer->m_inEditMode != 0; }));
    EXPECT_EQ(m_viewer->GetReturnMode(), 0);
    // Done goes back there.
    ASSERT_EQ(m_shell.returns, 0);
    m_viewer->RunCommand(VIEWER_EXITEDITMODE);
    EXPECT_FALSE(m_viewer->m_inEditMode);
    EXPECT_EQ(m_shell.returns, 1);
    EXPECT_FALSE(m_viewer->isVisible());
    // The way back is used up by taking it. The next list has to ask for it again, or its Done
    // would stay in View.
    EXPECT_EQ(m_viewer->GetReturnMode(), 1);
    // The session's own Done, from the edit page, the same way.
    m_viewer->show();
    ASSERT_TRUE(m_viewer->OpenEntries(entries, 0, 1, 0, 0));
    ASSERT_TRUE(PumpUntil([&] { return m_viewer->m_inEditMode != 0; }));
    ASSERT_EQ(m_viewer->GetEditManager()->GetHost()->ExitEditMode(0), 1);
    EXPECT_EQ(m_shell.returns, 2);
    EXPECT_FALSE(m_viewer->isVisible());
}

TEST_F(ViewerModesTest, CancelOnTheEditPageKeepsTheEditsAndALateCallOutsideASessionDoesNothing)
{
    // Cancel ends the session as Done does: the applied step is not dropped unasked.
    ASSERT_TRUE(m_viewer->StartEditMode());
    const CDIBPtr shown = m_viewer->GetShownDIB();
    ASSERT_TRUE(shown.IsValid());
    ASSERT_TRUE(m_viewer->ApplyViewEdit(CDIBFactory::Acquire()->CopyDIB(shown), CString(u"Edit")));
    ASSERT_EQ(m_viewer->GetEditManager()->GetHost()->ExitEditMode(1), 1);
    EXPECT_FALSE(m_viewer->m_inEditMode);
    EXPECT_TRUE(m_viewer->IsModifiedInView());
    EXPECT_EQ(m_viewer->GetUndoCount(0), 1);
    // Takes back the applied step, so that no unsaved edit is in the way when the next list is
    // opened.
    m_viewer->RunCommand(VIEWER_EDIT_UNDOALL);
    ASSERT_FALSE(m_viewer->IsModifiedInView());

    // The Manage frame asked for Edit on a picture that does not decode: the viewer shows it in
    // View, no session starts. A late Done or Cancel of the session's page leaves nothing and
    // never sends the viewer off to Manage.
    const CDirRefTable entries = m_viewer->GetEntries();
    std::ofstream(m_dir.path() / "p1.jpg", std::ios::binary | std::ios::trunc) << "not a picture";
    ASSERT_TRUE(m_viewer->OpenEntries(entries, 0, 1, 0, 0));
    // Waits for the decoding to stop, not for IsDecodeComplete, because this file holds no picture
    // that could be completed. Having no current image at all also counts as finished.
    ASSERT_TRUE(PumpUntil([&] { return !m_viewer->GetCurrentImage() || !m_viewer->GetCurrentImage()->IsDecoding(); }));
    for (int i = 0; i < 5; ++i)
        QApplication::processEvents();
    ASSERT_FALSE(m_viewer->m_inEditMode);
    // The way back to Manage is still set here, and that makes the case worth testing: a late call
    // must not follow it when no session has ever started.
    ASSERT_EQ(m_viewer->GetReturnMode(), 0);
    for (const int value : {0, 1}) {
        // Both values, Done (0) and Cancel (1), are answered with 1 although there is nothing to
        // end; the count of returns and the visible frame show that the call did nothing else.
        EXPECT_EQ(m_viewer->ExitEditMode(value), 1);
        EXPECT_EQ(m_shell.returns, 0);
        EXPECT_TRUE(m_viewer->isVisible());
    }
}

TEST_F(ViewerModesTest, DevelopOnAFileOfSeveralPagesStaysInEdit)
{
    ASSERT_TRUE(WriteMultiPageTiff(m_dir.path() / "pages.tif", 3));
    const std::vector<std::u16string> paths = {text::Utf8ToUtf16((m_dir.path() / "pages.tif").string())};
    ViewerOpenRequest request;
    request.paths = &paths;
    request.startIndex = 0;
    request.listMode = ViewerOpenRequest::Replace;
    request.flags = 0;
    ASSERT_TRUE(m_viewer->OnOpenRequest(request));
    // Waits for the shown pixels too, so that StartDevelopMode is refused because of the three
    // pages and not because there is nothing on show yet.
    ASSERT_TRUE(PumpUntil([&] {
        return m_viewer->GetCurrentImage() && m_viewer->GetCurrentImage()->IsDecodeComplete() &&
               m_viewer->GetShownDIB().IsValid();
    }));
    ASSERT_EQ(m_viewer->GetCurrentImage()->GetPageCount(), 3);
    // From View nothing starts; from Edit the session stays Edit.
    EXPECT_FALSE(m_viewer->StartDevelopMode());
    EXPECT_FALSE(m_viewer->m_inEditMode);
    ClickMode(CModeBar::Edit);
    ASSERT_TRUE(m_viewer->m_inEditMode);
    ClickMode(CModeBar::Develop);
    EXPECT_TRUE(m_viewer->m_inEditMode);
    EXPECT_FALSE(m_viewer->m_inDevelopMode);
    EXPECT_EQ(ModeBar()->GetCurrentMode(), CModeBar::Edit);
}

TEST_F(ViewerModesTest, OnlineTakesTheFramesPlaceOnlyWhenTheShellCanShowIt)
{
    m_shell.onlineAvailable = false;
    ClickMode(CModeBar::Online);
    EXPECT_EQ(m_shell.onlines, 1);
    EXPECT_TRUE(m_viewer->isVisible());
    // A refusal must leave the viewer as it was, with its two entries. When the shell accepts, the
    // list is emptied and the frame hidden, as on the way to Manage but without calling
    // ReturnToManage.
    EXPECT_EQ(m_viewer->GetEntries().GetCount(), 2);

    m_shell.onlineAvailable = true;
    ClickMode(CModeBar::Online);
    EXPECT_EQ(m_shell.onlines, 2);
    EXPECT_FALSE(m_viewer->isVisible());
    EXPECT_EQ(m_viewer->GetEntries().GetCount(), 0);
    EXPECT_EQ(m_shell.returns, 0);
}

TEST_F(ViewerModesTest, ManagePressedWhileAToolRendersSwitchesOnceTheToolIsDone)
{
    ASSERT_TRUE(m_viewer->StartEditMode());
    CEditMgr* session = m_viewer->GetEditManager();
    HeldSheet* sheet = nullptr;
    // The session becomes the owner of the sheet, so its raw pointer is noted before the
    // unique_ptr is handed over. The pointer is good only while the tool is open.
    session->SetSheetMaker([&](const std::u16string&, int, int, int, CEditMgr&) {
        auto made = std::make_unique<HeldSheet>();
        sheet = made.get();
        return made;
    });
    ASSERT_EQ(session->OpenTool(u"COLOR", 0, 0, 0), 1);
    ASSERT_NE(sheet, nullptr);
    bool pressed = false;
    // Runs inside the render, so the click falls exactly into the time when the session is busy.
    // The flag is set before clicking: a further render then returns at once and does not press
    // the button again.
    sheet->duringRender = [&] {
        if (pressed)
            return;
        pressed = true;
        ASSERT_TRUE(session->IsRendering());
        ClickMode(CModeBar::Manage);
        // Put off: the session and the frame stay while the render runs.
        EXPECT_TRUE(m_viewer->m_inEditMode);
        EXPECT_EQ(m_shell.returns, 0);
    };
    // The applied step is not saved: leaving the picture asks, and the answer drops it.
    window::CScriptedPromptService prompts;
    // From here to the end of the scope, questions go to the scripted service, which records them.
    // It is declared after prompts, so it is removed before prompts is destroyed.
    window::CScopedPromptService installed(&prompts);
    // The answer is queued before the apply, because the question comes while the events are
    // pumped and nobody could answer it then.
    prompts.QueueAnswer(IDNO);
    session->RequestApply(0);
    ASSERT_TRUE(PumpUntil([&] { return m_shell.returns == 1; }));
    EXPECT_TRUE(pressed);
    EXPECT_EQ(prompts.Questions().size(), 1u);
    EXPECT_FALSE(m_viewer->m_inEditMode);
    EXPECT_FALSE(m_viewer->isVisible());
}

TEST_F(ViewerModesTest, LeavingEditWaitsForAToolHoldingUnappliedWorkToBeAppliedOrCancelled)
{
    enum Road { ViewButton, ManageButton, OnlineButton, DoneEditing };
    struct Case {
        const char* name;
        Road road;
        int changes;
        bool apply; // how the user finishes the tool: Apply, else Cancel
    };
    const Case cases[] = {
        {"View, applied", ViewButton, 1, true},
        {"Manage, cancelled", ManageButton, 1, false},
        {"Online, applied", OnlineButton, 1, true},
        {"Done Editing, cancelled", DoneEditing, 1, false},
        {"Done Editing, applied", DoneEditing, 1, true},
        {"View, tool untouched", ViewButton, 0, false},
        {"Manage, tool untouched", ManageButton, 0, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // A new frame for each case, since the case before may have hidden the frame, emptied its
        // list or left an unsaved edit. The shell is shared, so its counts are set back by hand.
        ASSERT_NO_FATAL_FAILURE(MakeViewer());
        m_shell.returns = 0;
        m_shell.onlines = 0;
        ASSERT_TRUE(m_viewer->StartEditMode());
        CEditMgr* session = m_viewer->GetEditManager();
        HeldSheet* sheet = nullptr;
        session->SetSheetMaker([&](const std::u16string&, int, int, int, CEditMgr&) {
            auto made = std::make_unique<HeldSheet>();
            // Set before the sheet is handed over, so the session gets the case's value whenever
            // it asks, even while opening the tool.
            made->changes = c.changes;
            sheet = made.get();
            return made;
        });
        ASSERT_EQ(session->OpenTool(u"COLOR", 0, 0, 0), 1);
        ASSERT_NE(sheet, nullptr);
        const auto leave = [&] {
            switch (c.road) {
            case ViewButton: ClickMode(CModeBar::View); break;
            case ManageButton: ClickMode(CModeBar::Manage); break;
            case OnlineButton: ClickMode(CModeBar::Online); break;
            case DoneEditing: m_viewer->RunCommand(VIEWER_EXITEDITMODE); break;
            }
        };
        const bool toFrame = c.road == ManageButton || c.road == OnlineButton;
        // The end of the session is not enough for Manage and Online: the shell must also have
        // been called once. For View and Done Editing, the ended session is the whole result.
        const auto left = [&] {
            return !m_viewer->m_inEditMode && (c.road != ManageButton || m_shell.returns == 1) &&
                   (c.road != OnlineButton || m_shell.onlines == 1);
        };
        window::CScriptedPromptService prompts;
        window::CScopedPromptService installed(&prompts);
        // An untouched tool holds nothing back, so the session must be over when the call returns.
        // It is checked without pumping, and continue then goes on with the next case.
        if (c.changes == 0) {
            // Nothing to lose: the session ends at once, as before.
            leave();
            EXPECT_TRUE(left());
            EXPECT_TRUE(prompts.Questions().empty());
            continue;
        }
        leave();
        // The tool keeps its work and the session its frame: nothing is asked or dropped.
        for (int i = 0; i < 5; ++i)
            QApplication::processEvents();
        EXPECT_TRUE(m_viewer->m_inEditMode);
        // The same sheet is still open, so the tool was neither closed nor replaced by the request
        // to leave.
        EXPECT_EQ(session->GetSheet(), sheet);
        EXPECT_EQ(m_shell.returns, 0);
        EXPECT_EQ(m_shell.onlines, 0);
        EXPECT_TRUE(prompts.Questions().empty());
        // The user is told why, and where the session goes once the tool is done.
        const CScreenMessageThingee* told = edit::CurrentScreenMessage();
        ASSERT_NE(told, nullptr);
        EXPECT_TRUE(told->GetText().contains(QStringLiteral("Apply or cancel"))) << told->GetText().toStdString();
        EXPECT_TRUE(told->GetText().endsWith(c.road == ManageButton   ? QStringLiteral("Manage.")
                                             : c.road == OnlineButton ? QStringLiteral("Online.")
                                                                      : QStringLiteral("View.")));
        // The tool done, the session goes where it was asked to. An applied step is the
        // picture's unsaved edit: the Manage and Online frames ask about it first.
        if (c.apply && toFrame)
            prompts.QueueAnswer(IDNO);
        if (c.apply)
            session->Apply(0, 0);
        else
            session->CloseTool(1);
        ASSERT_TRUE(PumpUntil(left));
        // One question is expected when a step was applied and the viewer hands over to Manage or
        // Online. "View, applied" asks nothing and keeps the edit in the viewer; "Manage,
        // cancelled" asks nothing because no edit was made.
        EXPECT_EQ(prompts.Questions().size(), c.apply && toFrame ? 1u : 0u);
        if (!toFrame)
            EXPECT_EQ(m_viewer->IsModifiedInView(), c.apply);
    }

    // A request held for one tool is not carried over to the next tool the user opens.
    ASSERT_NO_FATAL_FAILURE(MakeViewer());
    ASSERT_TRUE(m_viewer->StartEditMode());
    CEditMgr* session = m_viewer->GetEditManager();
    session->SetSheetMaker(
        [&](const std::u16string&, int, int, int, CEditMgr&) { return std::make_unique<HeldSheet>(); });
    ASSERT_EQ(session->OpenTool(u"COLOR", 0, 0, 0), 1);
    ClickMode(CModeBar::View);
    ASSERT_TRUE(m_viewer->m_inEditMode);
    // The View press leaves 11 as the held request while the tool stays open; 0 means that nothing
    // is held.
    ASSERT_EQ(session->GetHeldRequest(), 11);
    // Opening another tool clears the request. Without that, the Cancel a few lines down would end
    // the session on behalf of a press that concerned the tool before.
    ASSERT_EQ(session->OpenTool(u"COLOR", 0, 0, 0), 1);
    EXPECT_EQ(session->GetHeldRequest(), 0);
    session->CloseTool(1);
    for (int i = 0; i < 5; ++i)
        QApplication::processEvents();
    EXPECT_TRUE(m_viewer->m_inEditMode);
}

TEST_F(ViewerModesTest, AFilmstripPickWhileAToolRendersSwitchesOnceTheToolIsDone)
{
    ASSERT_TRUE(m_viewer->StartEditMode());
    CEditMgr* session = m_viewer->GetEditManager();
    HeldSheet* sheet = nullptr;
    session->SetSheetMaker([&](const std::u16string&, int, int, int, CEditMgr&) {
        auto made = std::make_unique<HeldSheet>();
        sheet = made.get();
        return made;
    });
    ASSERT_EQ(session->OpenTool(u"COLOR", 0, 0, 0), 1);
    ASSERT_NE(sheet, nullptr);
    ASSERT_NE(m_viewer->GetFilmstrip(), nullptr);
    CRawProcessFileList* strip = m_viewer->GetFilmstrip()->GetListController();
    ASSERT_NE(strip, nullptr);
    ASSERT_EQ(m_viewer->GetCurrent(), 0);
    bool picked = false;
    sheet->duringRender = [&] {
        if (picked)
            return;
        picked = true;
        ASSERT_TRUE(session->IsRendering());
        // Auto-activation is off while the selection moves, so SelectIndex does not switch the
        // picture by itself. ActivateCurrent is then the one request, and its FALSE says that the
        // switch did not happen yet.
        strip->m_bAutoActivate = FALSE;
        strip->SelectIndex(1, FALSE);
        strip->m_bAutoActivate = TRUE;
        EXPECT_FALSE(strip->ActivateCurrent(TRUE));
        // The rendering tool keeps its picture.
        EXPECT_EQ(m_viewer->GetCurrent(), 0);
    };
    // The applied step is not saved: leaving the picture asks, and the answer drops it.
    window::CScriptedPromptService prompts;
    window::CScopedPromptService installed(&prompts);
    prompts.QueueAnswer(IDNO);
    // The picked picture comes on show after the tool has finished and the question about its
    // applied step is answered. Unlike a switch to Manage, the session then goes on with the new
    // picture.
    session->RequestApply(1);
    ASSERT_TRUE(PumpUntil([&] { return m_viewer->GetCurrent() == 1; }));
    EXPECT_TRUE(picked);
    EXPECT_TRUE(m_viewer->m_inEditMode);
    // The last pictures of the list lie behind.
    EXPECT_EQ(m_viewer->GetDirection(), 1);
    // The picture on show is already there: nothing is shown again.
    Image* shown = m_viewer->GetCurrentImage();
    EXPECT_TRUE(m_viewer->SessionSwitchTo(m_viewer->GetCurrentEntry()));
    EXPECT_EQ(m_viewer->GetCurrentImage(), shown);
    // A null entry is refused instead of being taken for the picture on show.
    EXPECT_FALSE(m_viewer->SessionSwitchTo(DirEntryRefCountPtr()));
}

// Counts the frame's "shown entry changed" notices.
class ShownEntryNotices final : public Observer {
public:
    bool Update(Observable*, void* hint) override
    {
        // Hints of other codes are passed over, and a null hint is checked before the cast. The
        // cast itself is unchecked, so this observer fits a hub whose hints are of UpdateType or
        // derived from it.
        if (hint && static_cast<const UpdateType*>(hint)->GetCode() == 11)
            ++count;
        return true;
    }
    int count = 0;
};

TEST_F(ViewerModesTest, ASessionSwitchToThePictureOnShowShowsNothingAgainAlsoForItsKeptOriginal)
{
    // The frame shows the kept original of the first file, as after Show Original.
    const std::filesystem::path first = m_dir.path() / "p1.jpg";
    const std::u16string original = GetOriginalsPath(text::Utf8ToUtf16(first.string()));
    ASSERT_FALSE(original.empty());
    // The folder of kept originals need not exist in a fresh temporary folder, so it is made
    // before the file is written.
    std::filesystem::create_directories(std::filesystem::path(text::Utf16ToUtf8(original)).parent_path());
    WriteTestJpeg(std::filesystem::path(text::Utf16ToUtf8(original)), 64, 48, 90);
    // For the first entry the image is opened from the original's path, for the others from their
    // own. The path of the image then differs from that of its entry, so a comparison of the two
    // paths alone would take p1.jpg for a picture not on show.
    m_viewer->SetImageOpener([&](const DirEntryRefCountPtr& entry, int) -> Image* {
        const std::u16string path = entry->GetPath() == text::Utf8ToUtf16(first.string()) ? original : entry->GetPath();
        return new Image(path.c_str(), 0);
    });
    // SetUp has already opened the pictures without this opener. Opening them again is what puts
    // the original on show.
    Open();
    ASSERT_TRUE(m_viewer->StartEditMode());
    ShownEntryNotices notices;
    m_viewer->GetNotificationHub().AddObserver(&notices);
    Image* shown = m_viewer->GetCurrentImage();
    EXPECT_TRUE(m_viewer->SessionSwitchTo(m_viewer->GetEntries().GetAt(0)));
    EXPECT_EQ(notices.count, 0);
    EXPECT_EQ(m_viewer->GetCurrentImage(), shown);
    // Another picture is shown, and told.
    EXPECT_TRUE(m_viewer->SessionSwitchTo(m_viewer->GetEntries().GetAt(1)));
    EXPECT_EQ(m_viewer->GetCurrent(), 1);
    EXPECT_EQ(notices.count, 1);
    // Its own file on show: nothing again.
    EXPECT_TRUE(m_viewer->SessionSwitchTo(m_viewer->GetEntries().GetAt(1)));
    EXPECT_EQ(notices.count, 1);
    // The observer is a local of this test, so it is taken off the hub before it goes out of
    // scope. Between adding and removing there are only EXPECTs, so this line is reached.
    m_viewer->GetNotificationHub().RemoveObserver(&notices);
}

TEST_F(ViewerModesTest, InZoomLockASessionSwitchKeepsTheSessionsZoom)
{
    // A large first picture fits the session view below 100 %; the small next one would fit at 100 %.
    WriteTestJpeg(m_dir.path() / "big.jpg", 2400, 1800, 40);
    WriteTestJpeg(m_dir.path() / "p3.jpg", 64, 48, 30);
    ASSERT_NO_FATAL_FAILURE(Open({"big.jpg", "p1.jpg", "p3.jpg"}));
    for (const bool locked : {false, true}) {
        SCOPED_TRACE(locked ? "zoom lock" : "fit");
        // The first round ends inside its session. The second has to leave it before it can show
        // the first picture and choose the other zoom in View.
        if (m_viewer->m_inEditMode)
            m_viewer->RunCommand(VIEWER_EXITEDITMODE);
        ASSERT_TRUE(m_viewer->ShowImage(0, false));
        ASSERT_TRUE(
            PumpUntil([&] { return m_viewer->GetCurrentImage() && m_viewer->GetCurrentImage()->IsDecodeComplete(); }));
        m_viewer->RunCommand(locked ? VIEWER_ZOOM_LOCK : VIEWER_ZOOM_AUTO);
        ASSERT_TRUE(m_viewer->StartEditMode());
        CViewTabManager* tabs = m_viewer->GetViewTabs();
        ASSERT_NE(tabs, nullptr);
        // A picture of 2400 by 1800 in a frame 900 by 650 can be fitted at no more than about 36 %
        // (650 / 1800), so this value is clearly different from the 100 % at which p1.jpg fits.
        const int before = tabs->GetZoomPercent();
        ASSERT_LT(before, 100);
        ASSERT_TRUE(m_viewer->SessionSwitchTo(m_viewer->GetEntries().GetAt(1)));
        ASSERT_EQ(m_viewer->GetCurrent(), 1);
        if (locked) {
            EXPECT_EQ(tabs->GetZoomPercent(), before);
        } else {
            EXPECT_EQ(tabs->GetZoomPercent(), 100);
        }
        // One of the list's last two pictures reads behind; before them, ahead.
        EXPECT_EQ(m_viewer->GetDirection(), 1);
        // Of three pictures, index 1 is one of the last two and gives direction 1, while index 0
        // has two pictures after it and gives 0.
        ASSERT_TRUE(m_viewer->SessionSwitchTo(m_viewer->GetEntries().GetAt(0)));
        EXPECT_EQ(m_viewer->GetDirection(), 0);
    }
}

TEST_F(ViewerModesTest, InZoomLockTheStepsOfASessionKeepItsZoom)
{
    WriteTestJpeg(m_dir.path() / "big.jpg", 2400, 1800, 40);
    WriteTestJpeg(m_dir.path() / "p3.jpg", 64, 48, 30);
    ASSERT_NO_FATAL_FAILURE(Open({"big.jpg", "p1.jpg", "p3.jpg"}));
    m_viewer->RunCommand(VIEWER_ZOOM_LOCK);
    ASSERT_TRUE(m_viewer->StartEditMode());
    CViewTabManager* tabs = m_viewer->GetViewTabs();
    ASSERT_NE(tabs, nullptr);
    const int locked = tabs->GetZoomPercent();
    ASSERT_LT(locked, 100);
    // The small pictures after it would fit at 100 %; the steps keep the locked zoom both ways.
    const std::pair<WORD, int> steps[] = {{VIEWER_VIEW_LAST, 2}, {PREVIMAGE, 1}, {VIEWER_VIEW_FIRST, 0}, {NEXTIMAGE, 1}};
    // From picture 0 the commands lead to 2, back to 1, to 0 and on to 1, so the zoom is checked
    // for a jump to either end and for a step in either direction.
    for (const auto& [command, index] : steps) {
        SCOPED_TRACE(command);
        m_viewer->RunCommand(command);
        ASSERT_EQ(m_viewer->GetCurrent(), index);
        EXPECT_EQ(tabs->GetZoomPercent(), locked);
    }
}

TEST_F(ViewerModesTest, DevelopOverAnEmptyViewerSaysThereIsNothingToOpen)
{
    // The mode bar offers Develop with no picture listed: the press says why nothing opens.
    m_viewer->ClearList();
    window::CScriptedPromptService prompts;
    window::CScopedPromptService installed(&prompts);
    ClickMode(CModeBar::Develop);
    ASSERT_EQ(prompts.Questions().size(), 1u);
    EXPECT_EQ(prompts.Questions()[0].text, u"There is nothing to open.");
    EXPECT_NE(prompts.Questions()[0].type & MB_ICONWARNING, 0u);
    EXPECT_FALSE(m_viewer->m_inDevelopMode);
    EXPECT_FALSE(m_viewer->m_inEditMode);

    // With a picture the same press develops it and asks nothing.
    Open();
    ClickMode(CModeBar::Develop);
    // The count includes the question from the empty viewer, so 1 means that nothing new was
    // asked.
    EXPECT_EQ(prompts.Questions().size(), 1u);
    EXPECT_TRUE(m_viewer->m_inDevelopMode);
}

TEST_F(ViewerModesTest, ThePropertiesPaneShowsTheCurrentEntryOnly)
{
    CPropertyBar2* pane = m_viewer->GetPropertiesPane();
    ASSERT_NE(pane, nullptr);
    EXPECT_FALSE(pane->isVisible());
    m_viewer->RunCommand(Viewer::VIEWER_VIEW_PROPERTIES);
    EXPECT_TRUE(pane->isVisible());
    ASSERT_TRUE(PumpUntil([&] { return pane->GetSelection().GetCount() == 1; }));
    EXPECT_EQ(pane->GetSelection().GetAt(0), m_viewer->GetCurrentEntry());

    m_viewer->OnNext();
    // The selection held one entry before the step as well, so the count alone would be satisfied
    // by the old state. The entry has to be compared too.
    ASSERT_TRUE(PumpUntil([&] {
        return pane->GetSelection().GetCount() == 1 && pane->GetSelection().GetAt(0) == m_viewer->GetCurrentEntry();
    }));
    EXPECT_EQ(m_viewer->GetCurrent(), 1);

    // A session hides it and brings it back.
    ASSERT_TRUE(m_viewer->StartEditMode());
    EXPECT_FALSE(pane->isVisible());
    m_viewer->LeaveEditSession();
    EXPECT_TRUE(pane->isVisible());

    m_viewer->RunCommand(Viewer::VIEWER_VIEW_PROPERTIES);
    EXPECT_FALSE(pane->isVisible());
}

TEST_F(ViewerModesTest, TheViewAndSessionLayoutsComeBackInANewFrame)
{
    // View: the histogram floats where it was put.
    m_viewer->RunCommand(VIEWER_VIEW_HISTOGRAM);
    CHistogramBar* histogram = m_viewer->GetHistogramBar();
    ASSERT_TRUE(histogram->isVisible());
    histogram->setFloating(true);
    histogram->move(140, 160);
    // Edit: the panel goes to the left side.
    ASSERT_TRUE(m_viewer->StartEditMode());
    EXPECT_FALSE(histogram->isVisible());
    // Moved while the session is on, so it belongs to the session's layout. After leaving, the
    // panel must be hidden again and the histogram back, which shows that the two layouts are kept
    // apart.
    m_viewer->addDockWidget(Qt::LeftDockWidgetArea, m_viewer->GetEditPanel());
    m_viewer->LeaveEditSession();
    EXPECT_TRUE(histogram->isVisible());
    EXPECT_FALSE(m_viewer->GetEditPanel()->isVisible());
    // The properties pane, put on the left.
    m_viewer->RunCommand(Viewer::VIEWER_VIEW_PROPERTIES);
    m_viewer->addDockWidget(Qt::LeftDockWidgetArea, m_viewer->GetPropertiesPane());
    // The frame is closed before MakeViewer runs, so its layouts are stored by the time the new
    // frame looks for them.
    m_viewer->close();
    EXPECT_TRUE(m_viewer->IsBarStateLoaded());

    MakeViewer();
    // The old pointer belonged to the frame that MakeViewer has just destroyed, so the pane is
    // fetched again from the new one.
    histogram = m_viewer->GetHistogramBar();
    EXPECT_TRUE(m_viewer->IsBarStateLoaded());
    EXPECT_TRUE(histogram->isVisible());
    EXPECT_TRUE(histogram->isFloating());
    // The properties pane comes back where it was, shown as it was.
    ASSERT_NE(m_viewer->GetPropertiesPane(), nullptr);
    EXPECT_TRUE(m_viewer->GetPropertiesPane()->isVisible());
    EXPECT_EQ(m_viewer->dockWidgetArea(m_viewer->GetPropertiesPane()), Qt::LeftDockWidgetArea);
    ASSERT_TRUE(m_viewer->StartEditMode());
    EXPECT_EQ(m_viewer->dockWidgetArea(m_viewer->GetEditPanel()), Qt::LeftDockWidgetArea);
    EXPECT_TRUE(m_viewer->GetEditPanel()->isVisible());
    EXPECT_FALSE(histogram->isVisible());
}

TEST_F(ViewerModesTest, ALayoutOfAnotherVersionOrCutShortIsIgnored)
{
    // Closed first, so that the layout the frame stores on closing cannot overwrite the junk
    // written below.
    m_viewer->close();
    // A foreign blob where the View layout belongs: the new frame keeps its own layout.
    HKEY key = nullptr;
    const std::u16string path = CBrowser::LiveWorkspaceBase() + u"\\Viewer";
    ASSERT_EQ(RegCreateKeyExW(HKEY_CURRENT_USER, path.c_str(), 0, nullptr, 0, KEY_ALL_ACCESS, nullptr, &key, nullptr),
              ERROR_SUCCESS);
    const char junk[] = "not a layout";
    // sizeof counts the closing zero of the string too, so 13 bytes are stored. They go in as
    // binary data, so it is the content that must be refused and not the type of the value.
    RegSetValueExW(key, u"DockingState", 0, REG_BINARY, reinterpret_cast<const BYTE*>(junk), sizeof junk);
    RegCloseKey(key);
    MakeViewer();
    // The flag is set even though the stored layout was turned down. It tells that loading has
    // been done, not that a stored layout was used.
    EXPECT_TRUE(m_viewer->IsBarStateLoaded());
    EXPECT_EQ(m_viewer->GetCurrent(), 0);
    EXPECT_TRUE(m_viewer->GetCurrentImage());
}

using ViewerSessionProgressTest = ViewerModesTest;

TEST_F(ViewerSessionProgressTest, ThePaneShowsOnlyStridesOfMoreThanATenthAndTheEnds)
{
    // With 0 as the first argument the progress goes to the pane and no dialog is made. The shown
    // value starts at 0, not at the -1 that stands for no progress.
    m_viewer->BeginProgress(0, {});
    EXPECT_EQ(m_viewer->GetProgressDialog(), nullptr);
    EXPECT_EQ(m_viewer->GetSessionProgressShown(), 0);
    struct Step {
        int position;
        int total;
        int shown;
    };
    // Positions are compared with the value last shown, not with the last one reported. After
    // 1500, a report of 2400 is a rise of 900 and waits; 2600 is a rise of 1100, more than the
    // 1000 that make a tenth, and is shown. From 9100 on, the rise of 400 to 9500 is enough, and
    // 10000 leaves 9500 standing.
    const Step steps[] = {
        {5, 0, 0},          // no total shows 0
        {500, 10000, 0},    // a rise of a twentieth waits
        {1500, 10000, 1500},
        {2400, 10000, 1500},
        {2600, 10000, 2600},
        {9100, 10000, 9100}, // the last tenth always shows
        {9500, 10000, 9500},
        {10000, 10000, 9500}, // the end itself is never drawn
    };
    for (const Step& step : steps) {
        EXPECT_TRUE(m_viewer->SetProgress(step.position, step.total));
        EXPECT_EQ(m_viewer->GetSessionProgressShown(), step.shown) << step.position << "/" << step.total;
    }
    // Ending puts the value to -1, which tells "nothing running" apart from a progress that stands
    // at 0.
    m_viewer->EndProgress(0);
    EXPECT_EQ(m_viewer->GetSessionProgressShown(), -1);
}

TEST_F(ViewerSessionProgressTest, AModalProgressIsADialogWhoseCancelStopsTheRender)
{
    m_viewer->BeginProgress(1, u"Sharpen");
    QProgressDialog* dialog = m_viewer->GetProgressDialog();
    ASSERT_NE(dialog, nullptr);
    EXPECT_TRUE(dialog->isVisible());
    EXPECT_EQ(dialog->labelText(), QStringLiteral("Processing Sharpen..."));
    EXPECT_EQ(dialog->windowTitle(), QStringLiteral("Edit"));
    EXPECT_TRUE(m_viewer->SetProgress(50, 100));
    // The dialog counts to 10000 whatever the total is: 50 of 100 becomes 50 * 10000 / 100 = 5000.
    EXPECT_EQ(dialog->value(), 5000);
    dialog->cancel();
    // The cancel reaches the render as the false returned by its next progress report. The dialog
    // is gone after that report, so the pointer taken above is not used any more.
    EXPECT_FALSE(m_viewer->SetProgress(60, 100));
    EXPECT_EQ(m_viewer->GetProgressDialog(), nullptr);
    // Ending again after the cancel is harmless.
    m_viewer->EndProgress(0);
    EXPECT_EQ(m_viewer->GetProgressDialog(), nullptr);
}

TEST_F(ViewerSessionProgressTest, AnApplyRunsUnderTheDialog)
{
    ASSERT_TRUE(m_viewer->StartEditMode());
    CEditMgr* session = m_viewer->GetEditManager();
    HeldSheet* sheet = nullptr;
    session->SetSheetMaker([&](const std::u16string&, int, int, int, CEditMgr&) {
        auto made = std::make_unique<HeldSheet>();
        sheet = made.get();
        return made;
    });
    ASSERT_EQ(session->OpenTool(u"COLOR", 0, 0, 0), 1);
    QString label;
    // The dialog exists only while the apply runs, so its label has to be read from inside the
    // render. A render without a dialog leaves the text as it is.
    sheet->duringRender = [&] {
        if (QProgressDialog* dialog = m_viewer->GetProgressDialog())
            label = dialog->labelText();
    };
    session->RequestApply(0);
    // Both conditions are needed: the label is set while the render is still going on, and the
    // check that the dialog has gone makes sense only after it has ended.
    ASSERT_TRUE(PumpUntil([&] { return !label.isEmpty() && !session->IsRendering(); }));
    EXPECT_EQ(label, QStringLiteral("Processing Held..."));
    EXPECT_EQ(m_viewer->GetProgressDialog(), nullptr);
}

/// Records the titles of the progress dialogs that come up.
class ProgressDialogWatcher : public QObject {
public:
    // A filter on the application object sees the events of its widgets, so a dialog is noticed
    // without knowing beforehand who creates it. The destructor takes the filter off again.
    ProgressDialogWatcher() { qApp->installEventFilter(this); }
    ~ProgressDialogWatcher() override { qApp->removeEventFilter(this); }
    // The title is read at the moment the dialog is shown, so it must have been set by then.
    // Returning false lets the event go on to its receiver; true would swallow it.
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        if (event->type() == QEvent::Show)
            if (auto* dialog = qobject_cast<QProgressDialog*>(watched))
                titles.push_back(dialog->windowTitle());
        return false;
    }
    std::vector<QString> titles;
};

TEST_F(ViewerSessionProgressTest, TheDevelopPagesApplyRunsUnderADevelopProgressDialog)
{
    ASSERT_TRUE(m_viewer->StartDevelopMode());
    CEditMgr* session = m_viewer->GetEditManager();
    CDevelopPage* page = m_viewer->GetDevelopSheet()->GetPage();
    CDevelopGroup* exposure = page->GetTab(CDevelopPage::kTune)->FindGroup(u"Exposure");
    ASSERT_NE(exposure, nullptr);
    exposure->MoveSlider(27288, 100);
    // The condition does work of its own: each time it is checked, it asks for a preview and calls
    // the session's timer by hand, until the page reports status 1. The apply then starts after
    // the preview of the moved slider is done.
    ASSERT_TRUE(PumpUntil([&] {
        session->RequestPreview(1, 0, 0, 0);
        session->OnTimer(1);
        return page->GetRenderStatus() == 1;
    }));
    // Installed after the preview, so that only dialogs of the apply are recorded. Apply does its
    // work before it returns, which is why the titles can be compared at once, and the list must
    // hold exactly one.
    ProgressDialogWatcher watcher;
    session->Apply(0, 0);
    EXPECT_EQ(watcher.titles, std::vector<QString>{QStringLiteral("Develop")});
    EXPECT_EQ(m_viewer->GetProgressDialog(), nullptr);
}

// The callback is a plain function pointer and cannot carry the fixture with it, so the engine of
// the running test is reached through this global. It is null outside the engine tests.
CBackgroundEngine* g_sessionEngine = nullptr;
CBackgroundEngine* SessionEngine()
{
    return g_sessionEngine;
}

// Adds a background engine that the sessions can pause. The viewer is already built when the
// callback is set, which is early enough because the tests start their sessions later.
class ViewerSessionEngineTest : public ViewerModesTest {
protected:
    void SetUp() override
    {
        ViewerModesTest::SetUp();
        g_sessionEngine = &m_engine;
        DataManagerAppCallbacks callbacks{};
        callbacks.GetBackgroundEngine = &SessionEngine;
        SetDataManagerAppCallbacks(&callbacks);
    }
    void TearDown() override
    {
        // The viewer is destroyed while the callback still leads to the engine, so a session left
        // open can resume it on the way out. The callback and the global are taken away after
        // that, and the engine, a member, goes last.
        ViewerModesTest::TearDown();
        SetDataManagerAppCallbacks(nullptr);
        g_sessionEngine = nullptr;
    }
    bool Paused() { return m_engine.GetState() == BGSTATE_PAUSED; }
    CBackgroundEngine m_engine;
};

TEST_F(ViewerSessionEngineTest, OneSessionPausesTheEngineOnceAndEveryWayOutResumesIt)
{
    ASSERT_FALSE(Paused());
    // Edit, then Develop in the same session, then back to View: one pause, one resume.
    ClickMode(CModeBar::Edit);
    EXPECT_TRUE(Paused());
    ClickMode(CModeBar::Develop);
    // Going from Edit to Develop stays in the same session, so the engine must remain paused here
    // and still need no more than the one way out below to run again.
    EXPECT_TRUE(Paused());
    ClickMode(CModeBar::View);
    EXPECT_FALSE(Paused());

    // Out through Manage.
    ASSERT_TRUE(m_viewer->StartEditMode());
    EXPECT_TRUE(Paused());
    ClickMode(CModeBar::Manage);
    EXPECT_EQ(m_shell.returns, 1);
    EXPECT_FALSE(Paused());

    // A frame closed mid-session.
    Open();
    ASSERT_TRUE(m_viewer->StartEditMode());
    EXPECT_TRUE(Paused());
    // Destroys the frame in the middle of the session, without any command to leave it. TearDown
    // later finds an empty pointer and has nothing left to do.
    m_viewer.reset();
    EXPECT_FALSE(Paused());
}

TEST_F(ViewerSessionEngineTest, AnEnginePausedForAnotherReasonStaysPaused)
{
    // The engine is paused before the session begins, so that pause is not the session's own.
    // Leaving the session must not lift it; the explicit Resume does.
    m_engine.Pause();
    ASSERT_TRUE(m_viewer->StartEditMode());
    m_viewer->LeaveEditSession();
    EXPECT_TRUE(Paused());
    m_engine.Resume();
    EXPECT_FALSE(Paused());
}

class AssetUpdateRecorder : public Observer {
public:
    bool Update(Observable*, void* hint) override
    {
        const auto* update = static_cast<const UpdateType*>(hint);
        // The dynamic_cast passes over other kinds of update, and a null hint as well, since
        // casting a null pointer gives null.
        if (const auto* asset = dynamic_cast<const DatabaseAssetUpdatedUT*>(update)) {
            values.push_back(asset->GetValue());
            onThread.push_back(std::this_thread::get_id() == uiThread);
        }
        return true;
    }
    // Taken when the recorder is constructed, so the recorder has to be made on the window's
    // thread for the comparison to mean anything.
    std::thread::id uiThread = std::this_thread::get_id();
    std::vector<std::int64_t> values;
    std::vector<bool> onThread;
};

using ViewerCatalogueNoticeTest = ViewerModesTest;

TEST_F(ViewerCatalogueNoticeTest, AnUpdatedAssetIsToldToTheObserversOnTheWindowsThreadAsItArrives)
{
    AssetUpdateRecorder recorder;
    m_viewer->GetNotificationHub().AddObserver(&recorder);
    // The first parameter of the message is the value the observers receive. The results are read
    // without pumping any events, so a notice that was merely queued would be missed and the test
    // would fail.
    EXPECT_EQ(SendMessageW(m_viewer->GetSafeHwnd(), WM_CATALOG_CHANGED, 42, 0), 0);
    EXPECT_EQ(SendMessageW(m_viewer->GetSafeHwnd(), WM_CATALOG_CHANGED, 43, 0), 0);
    // Told before the send returns, in the order they came.
    EXPECT_EQ(recorder.values, (std::vector<std::int64_t>{42, 43}));
    EXPECT_EQ(recorder.onThread, (std::vector<bool>{true, true}));
    m_viewer->GetNotificationHub().RemoveObserver(&recorder);
}

// Sends mouse events straight to the picture's view and replaces the start of a file drag by a
// recorder, so no real drag begins and the dragged paths can be compared.
class ViewerViewMouseTest : public ViewerModesTest {
protected:
    void SetUp() override
    {
        ViewerModesTest::SetUp();
        Viewer::SetFileDragStarter([this](QWidget*, std::unique_ptr<QMimeData> data) {
            for (const QUrl& url : data->urls())
                m_dragged.push_back(url.toLocalFile());
        });
    }
    void TearDown() override
    {
        // The starter is shared by the class and its lambda holds this fixture, so it is cleared
        // before the fixture goes away.
        Viewer::SetFileDragStarter({});
        ViewerModesTest::TearDown();
    }
    QWidget* View() const { return m_viewer->GetImageViewWnd()->GetView(); }
    // The button argument is the one that changed, held is the state after the event. A press
    // therefore names its button in both, a release leaves it out of held, and a move has no
    // changed button but still says what is held.
    void Send(QEvent::Type type, QPoint at, Qt::MouseButton button, Qt::MouseButtons held)
    {
        QWidget* view = View();
        QMouseEvent event(type, QPointF(at), QPointF(view->mapToGlobal(at)), button, held, Qt::NoModifier);
        QApplication::sendEvent(view, &event);
    }
    /// A right press, a move by the distance, and the release; whether a pop-up menu came up.
    bool RightDrag(int distance)
    {
        const QPoint start = View()->rect().center();
        bool menuShown = false;
        // Fires inside the menu's own event loop if one comes up during the release, and closes
        // the menu so that the release can return.
        QTimer::singleShot(0, [&] {
            if (QWidget* popup = QApplication::activePopupWidget()) {
                menuShown = true;
                popup->close();
            }
        });
        Send(QEvent::MouseButtonPress, start, Qt::RightButton, Qt::RightButton);
        // The pointer moves in two stages, so a distance of 10 gives positions 5 and 10 from the
        // start. A distance of 0 makes both moves stay on the spot, which is a plain right click.
        Send(QEvent::MouseMove, start + QPoint(distance / 2, 0), Qt::NoButton, Qt::RightButton);
        Send(QEvent::MouseMove, start + QPoint(distance, 0), Qt::NoButton, Qt::RightButton);
        Send(QEvent::MouseButtonRelease, start + QPoint(distance, 0), Qt::RightButton, Qt::NoButton);
        // When no menu came up, the timer has not fired yet. It runs here, before the local flag
        // it refers to goes out of scope.
        QApplication::processEvents();
        return menuShown;
    }
    std::vector<QString> m_dragged;
};

TEST_F(ViewerViewMouseTest, TheMouseBackAndForwardButtonsAndKeysStep)
{
    ASSERT_EQ(m_viewer->GetCurrent(), 0);
    // The press alone makes the step; no release is sent.
    Send(QEvent::MouseButtonPress, View()->rect().center(), Qt::ForwardButton, Qt::ForwardButton);
    EXPECT_EQ(m_viewer->GetCurrent(), 1);
    Send(QEvent::MouseButtonPress, View()->rect().center(), Qt::BackButton, Qt::BackButton);
    EXPECT_EQ(m_viewer->GetCurrent(), 0);
    // The keyboard's back and forward keys are the frame's shortcuts for the same.
    auto shortcutFor = [&](Qt::Key key) -> QShortcut* {
        for (QShortcut* shortcut : m_viewer->findChildren<QShortcut*>())
            if (shortcut->key() == QKeySequence(key))
                return shortcut;
        return nullptr;
    };
    QShortcut* forward = shortcutFor(Qt::Key_Forward);
    QShortcut* back = shortcutFor(Qt::Key_Back);
    ASSERT_TRUE(forward && back);
    // Sending the signal runs what the shortcut is connected to, without needing the keyboard
    // focus that a real key press would require.
    Q_EMIT forward->activated();
    EXPECT_EQ(m_viewer->GetCurrent(), 1);
    Q_EMIT back->activated();
    EXPECT_EQ(m_viewer->GetCurrent(), 0);
}

TEST_F(ViewerViewMouseTest, TheSideButtonsStepOverEveryPartOfTheFrameAsWindowAppCommands)
{
    ASSERT_EQ(m_viewer->GetCurrent(), 0);
    // Over the filmstrip, not only over the picture.
    ASSERT_NE(m_viewer->GetFilmstrip(), nullptr);
    QWidget* strip = m_viewer->GetFilmstrip()->GetListController()->GetList()->GetViewport();
    ASSERT_NE(strip, nullptr);
    // Sends the press to the given widget itself, not to the frame, so the step has to be made
    // from wherever in the frame the pointer is.
    auto press = [&](QWidget* over, Qt::MouseButton button) {
        const QPoint at = over->rect().center();
        QMouseEvent event(QEvent::MouseButtonPress, QPointF(at), QPointF(over->mapToGlobal(at)), button, button,
                          Qt::NoModifier);
        QApplication::sendEvent(over, &event);
    };
    press(strip, Qt::ForwardButton);
    EXPECT_EQ(m_viewer->GetCurrent(), 1);
    press(strip, Qt::BackButton);
    EXPECT_EQ(m_viewer->GetCurrent(), 0);
    // A dialog of the frame is no part of it: the picture behind stays.
    {
        // The dialog is a child of the viewer as an object but a window of its own, so being a
        // descendant of the frame cannot be enough for the buttons to step.
        QDialog dialog(m_viewer.get());
        dialog.resize(200, 100);
        dialog.show();
        press(&dialog, Qt::ForwardButton);
        EXPECT_EQ(m_viewer->GetCurrent(), 0);
    }
    // The message itself: back and forward are taken, any other command is not.
    const HWND window = m_viewer->GetSafeHwnd();
    // The result tells whether the command was taken: 1 for back and forward, along with a step of
    // the picture, and 0 for a command the frame leaves to others, with the picture unchanged.
    EXPECT_EQ(SendMessageW(window, WM_APPCOMMAND, 0, MakeAppCommandLParam(APPCOMMAND_BROWSER_FORWARD)), 1);
    EXPECT_EQ(m_viewer->GetCurrent(), 1);
    EXPECT_EQ(SendMessageW(window, WM_APPCOMMAND, 0, MakeAppCommandLParam(APPCOMMAND_BROWSER_BACKWARD)), 1);
    EXPECT_EQ(m_viewer->GetCurrent(), 0);
    EXPECT_EQ(SendMessageW(window, WM_APPCOMMAND, 0, MakeAppCommandLParam(7)), 0);
    EXPECT_EQ(m_viewer->GetCurrent(), 0);
}

TEST_F(ViewerViewMouseTest, ALongRightDragDragsTheFileAndAShortOneOpensTheMenu)
{
    const QString current = QString::fromStdU16String(m_viewer->GetCurrentEntry()->GetPath());
    // The two distances lie on either side of the limit: 2 above it starts a drag of the current
    // file and opens no menu, 1 below it opens the menu and drags nothing.
    EXPECT_FALSE(RightDrag(Viewer::kFileDragDistance + 2));
    EXPECT_EQ(m_dragged, std::vector<QString>{current});

    m_dragged.clear();
    EXPECT_TRUE(RightDrag(Viewer::kFileDragDistance - 1));
    EXPECT_TRUE(m_dragged.empty());

    // In a session the picture is the session's, not a file to hand out.
    ASSERT_TRUE(m_viewer->StartEditMode());
    // Only the missing drag matters here, so whether a menu came up is not looked at. 30 is used
    // as a plain long distance.
    RightDrag(30);
    EXPECT_TRUE(m_dragged.empty());
}

TEST_F(ViewerViewMouseTest, TheZoomToolsRightClickZoomsOutAndWithTheLeftButtonHeldItIsFullScreen)
{
    auto* view = static_cast<ImageView*>(View());
    const QPoint at = View()->rect().center();
    // In the zoom tool a right click steps out, a right drag takes no file and no menu comes up.
    m_viewer->RunCommand(VIEWER_ZOOM_100);
    ASSERT_DOUBLE_EQ(view->GetZoom(), 1.0);
    view->SetZoomTool();
    // A right click steps the zoom down from 1.0 to 0.7. The second one is moved far enough to be
    // a file drag in the pan tool, yet in the zoom tool it still counts as a click and goes on to
    // 0.5.
    EXPECT_FALSE(RightDrag(0));
    EXPECT_DOUBLE_EQ(view->GetZoom(), 0.7);
    EXPECT_FALSE(RightDrag(Viewer::kFileDragDistance + 5));
    EXPECT_TRUE(m_dragged.empty());
    EXPECT_DOUBLE_EQ(view->GetZoom(), 0.5);
    // In the pan tool the right button let go while the left one is held is full screen, not the menu.
    view->SetPanTool();
    ASSERT_FALSE(m_viewer->IsFullScreen());
    bool menuShown = false;
    QTimer::singleShot(0, [&] {
        if (QWidget* popup = QApplication::activePopupWidget()) {
            menuShown = true;
            popup->close();
        }
    });
    // No press of the left button is sent: it appears only among the held buttons, and the release
    // below still reports it as held. That is what turns the release into the full screen command.
    Send(QEvent::MouseButtonPress, at, Qt::RightButton, Qt::LeftButton | Qt::RightButton);
    Send(QEvent::MouseButtonRelease, at, Qt::RightButton, Qt::LeftButton);
    QApplication::processEvents();
    EXPECT_FALSE(menuShown);
    EXPECT_TRUE(m_viewer->IsFullScreen());
    m_viewer->OnViewFullScreen();
    EXPECT_FALSE(m_viewer->IsFullScreen());
}

TEST_F(ViewerModesTest, TheWindowGoesDownTo700By500AndNoSmaller)
{
    m_viewer->resize(Viewer::kMinimumWidth, Viewer::kMinimumHeight);
    QApplication::processEvents();
    EXPECT_EQ(m_viewer->width(), Viewer::kMinimumWidth);
    EXPECT_EQ(m_viewer->height(), Viewer::kMinimumHeight);
    // Both measures lie below the minimum, so the window must stop at the minimum in width and in
    // height instead of taking 400 by 300 or refusing to shrink.
    m_viewer->resize(400, 300);
    QApplication::processEvents();
    EXPECT_EQ(m_viewer->width(), Viewer::kMinimumWidth);
    EXPECT_EQ(m_viewer->height(), Viewer::kMinimumHeight);
}

TEST_F(ViewerModesTest, FullScreenInASessionIsEditsPreviewAndNothingInDevelop)
{
    struct Case {
        int mode;
        bool preview;
    };
    for (const Case c : {Case{CModeBar::Edit, true}, Case{CModeBar::Develop, false}}) {
        SCOPED_TRACE(c.mode);
        ClickMode(c.mode);
        ASSERT_TRUE(m_viewer->m_inEditMode);
        ASSERT_EQ(m_viewer->m_inDevelopMode != 0, c.mode == CModeBar::Develop);
        // The preview is modal: note it and close it as soon as it is up.
        bool previewShown = false;
        // The preview runs its own event loop inside RunCommand, so something must close it from
        // within that loop. The timer repeats every 10 ms because the dialog may not be up at the
        // first tick. In Develop no dialog appears and the command simply returns.
        QTimer watcher;
        QObject::connect(&watcher, &QTimer::timeout, [&] {
            if (auto* dialog = qobject_cast<QDialog*>(QApplication::activeModalWidget())) {
                previewShown = true;
                dialog->reject();
            }
        });
        watcher.start(10);
        m_viewer->RunCommand(VIEWER_VIEW_FULLSCREEN);
        // Stopped before the checks, so a dialog that came up after the command had returned is
        // neither counted nor closed.
        watcher.stop();
        EXPECT_EQ(previewShown, c.preview);
        EXPECT_FALSE(m_viewer->IsFullScreen()) << "the session's window stays as it is";
        ClickMode(CModeBar::View);
        ASSERT_FALSE(m_viewer->m_inEditMode);
    }
}

TEST_F(ViewerModesTest, LeavingFromFullScreenForManageOrOnlineReopensInFullScreen)
{
    const std::function<void(Viewer&)> leaves[] = {[](Viewer& viewer) { viewer.OnModeManage(); },
                                                   [](Viewer& viewer) { viewer.OnModeOnline(); }};
    for (const auto& leave : leaves) {
        // Leaving in the first round hides the frame and empties its list, so the pictures are
        // opened again before the second way out is tried.
        Open();
        m_viewer->SetFullScreen(true, true);
        ASSERT_TRUE(m_viewer->IsFullScreen());
        leave(*m_viewer);
        ASSERT_FALSE(m_viewer->isVisible());
        // Starts at 0, so options that cannot be locked make the check fail instead of passing
        // unnoticed.
        DWORD remembered = 0;
        {
            auto guard = m_options->GetViewerOptions().GetGuard();
            if (CViewerOptions* viewer = guard.Lock())
                remembered = viewer->ViewerFullScreenMode;
        }
        EXPECT_EQ(remembered, 1u) << "the next open starts in full screen";
    }
}

} // namespace
} // namespace orquil::test
