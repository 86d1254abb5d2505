// Shutting the sliding panes on request: an open or opening auto-hide pane slides shut on its
// collapse timer, a docked or shut one stays as it is, and opening and shutting never run at once.
// Also the group contents pane's caption, bar states loaded under a profile, and a preview
// whose entry is deleted.

#include "BrowserTestSupport.h"
#include "FakeEntryServices.h"
#include "browser/CAFLTOCPane.h"
#include "browser/CFileListController.h"
#include "browser/CPreviewOwner.h"
#include "browser/CSelectiveBrowsingInfoPane.h"
#include "browser/CSelectiveBrowsingPane.h"
#include "browser/CThumbSizeCtrl.h"
#include "browser/CViewFilter.h"
#include "browser/CWrapperWnd.h"
#include "browser/UpdateTypes.h"
#include "platform/lang/LanguageBundle.h"
#include "tests/support/TestSupport.h"
#include "ui/bars/COrquilToolBar.h"

#include <QApplication>
#include <QImage>
#include <QTest>

#include <cstdlib>
#include <memory>
#include <vector>

namespace orquil::test {
namespace {

// Drives the sliding panes, toolbars and preview owner against a fake browser frame. The first
// fixture builds a whole controller and lets real timers run in the event loop, so its tests wait
// on conditions. The second builds one contents pane and calls its timer handler directly, so the
// width after each tick can be listed. The running-animation state is static in the pane base
// class, so both fixtures reset it before and after each test. The preview test has no fixture: it
// feeds a selection and then a deletion to a fresh owner for each table row.
class ClpBrowserFrame final : public FakeBrowserFrame {
public:
    CViewFilter* GetViewFilter() override { return &scope; }
    CViewFilter scope;
};

// The fetcher is stopped in this destructor because a derived destructor body runs before the base
// destructor, while the base members still exist.
class ClpController final : public CFileListController {
public:
    using CFileListController::CFileListController;
    ~ClpController() override { StopFetcher(2000); }
};

// A contents pane whose timers the test steps by hand.
class ClpTocPane final : public CAFLTOCPane {
public:
    using CAFLTOCPane::CAFLTOCPane;
    using CAFLTOCPane::OnTimer;
    // The pointer always counts as outside, so stepped results don't depend on where the real
    // mouse happens to be.
    bool CursorInPane() const override { return false; }
    // Sets the drag state directly, without mouse events, so a test can ask for a shut in the
    // middle of a drag.
    void StartDrag() { m_dragging = 1; }
    void EndDrag() { m_dragging = 0; }
};

/// Lets the event loop run until the condition holds; false only for a hung test.
template <class Condition> bool ClpWaitFor(Condition condition)
{
    // The wait returns as soon as the condition holds; the full 30000 ms is spent only when it
    // never does.
    return QTest::qWaitFor(condition, 30000);
}

// Ticks the timer until the pane itself stops it, noting the width after each tick. The result
// shows the number of ticks as well as the steps, and the limit of 10 ends the loop if the pane
// never stops its timer. No event loop runs in between, so no queued timer event adds a tick.
std::vector<int> ClpRunTimer(ClpTocPane& pane, UINT id)
{
    std::vector<int> widths;
    while (pane.IsTimerRunning(id) && widths.size() < 10) {
        pane.OnTimer(id);
        widths.push_back(pane.width());
    }
    return widths;
}

// The controller's own panes in a frame, as the program makes them.
class PaneCollapseTest : public BrowserUiTest {
protected:
    void SetUp() override
    {
        // A fatal failure in SetUp makes the test body be skipped, but TearDown still runs.
        // TearDown therefore has to cope with a controller that was never made.
        ASSERT_TRUE(orquil::lang::LoadBundle(ORQUIL_LIST_LANGUAGE_BUNDLE));
        CBasePane::ResetAnimationForTest();
        // Reports success without adding any buttons, so the bars need no toolbar resource.
        CFileListController::SetToolBarLoader([](COrquilToolBar&, UINT) { return true; });
        frameWnd.Create({}, RECT{0, 0, 900, 700}, nullptr, 1);
        browser.SetFrameWindow(frameWnd.GetSafeHwnd());
        // The scope is prepared before CreatePanes receives it. The asserts below need both panes,
        // the contents one and the selective one, to exist.
        browser.scope.SetKind(kScopeSelectiveBrowsing);
        browser.scope.SetTOCInUse(1);
        frameWnd.show();
        controller = std::make_unique<ClpController>(&browser);
        ASSERT_TRUE(controller->CreatePanes(&browser.scope));
        ASSERT_NE(controller->GetTOCPane(), nullptr);
        ASSERT_NE(controller->GetSelectiveBrowsingPane(), nullptr);
        controller->GetWrapperWnd()->setGeometry(0, 0, 800, 600);
        // Laying out directly gives the panes their geometry now, without waiting for a resize
        // event.
        controller->GetWrapperWnd()->LayoutChildren(FALSE);
    }
    void TearDown() override
    {
        // The controller goes first: it was built with a pointer to the frame, and its panes
        // should not outlive the loader and the language bundle set up for them.
        controller.reset();
        CFileListController::SetToolBarLoader(nullptr);
        CBasePane::ResetAnimationForTest();
        orquil::lang::UnloadBundle();
    }

    CWnd frameWnd;
    ClpBrowserFrame browser;
    // Declared last, so it is destroyed before the frame and window it refers to, even if TearDown
    // did not reset it.
    std::unique_ptr<ClpController> controller;
};

TEST_F(PaneCollapseTest, OnlyAnOpenOrOpeningSlidingPaneIsShut)
{
    enum class Start { Docked, Shut, Opening, Open };
    struct Case {
        const char* name;
        bool selectivePane;
        // The scope kind in force when the request is made. Preparation runs under selective
        // browsing, and this kind is set just before the call.
        std::uint32_t scopeKind;
        Start start;
        bool shuts;
    };
    // The last row differs from the open selective row in its scope kind alone, which shows that
    // the request for that pane also depends on the scope. The contents pane rows shut under a
    // folder scope.
    const Case cases[] = {
        {"contents pane open", false, kScopeFolders, Start::Open, true},
        {"contents pane opening", false, kScopeFolders, Start::Opening, true},
        {"contents pane already shut", false, kScopeFolders, Start::Shut, false},
        {"contents pane docked", false, kScopeFolders, Start::Docked, false},
        {"selective pane open", true, kScopeSelectiveBrowsing, Start::Open, true},
        {"selective pane opening", true, kScopeSelectiveBrowsing, Start::Opening, true},
        {"selective pane docked", true, kScopeSelectiveBrowsing, Start::Docked, false},
        {"selective pane open, scope not selective", true, kScopeFolders, Start::Open, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The row before left its own scope kind behind, so each row starts again from selective
        // browsing.
        browser.scope.SetKind(kScopeSelectiveBrowsing);
        CBasePane* pane = c.selectivePane ? static_cast<CBasePane*>(controller->GetSelectiveBrowsingPane())
                                          : static_cast<CBasePane*>(controller->GetTOCPane());
        pane->SetWidth(125);
        if (c.start == Start::Docked) {
            pane->SetAutoHide(0);
            controller->GetWrapperWnd()->LayoutChildren(FALSE);
        } else {
            pane->SetAutoHide(1);
            // Waits for the shut state and for the end of the movement, so that Expand below
            // starts from rest.
            ASSERT_TRUE(ClpWaitFor([&] { return pane->IsCollapsed() && !pane->IsCollapsing(); }));
            if (c.start != Start::Shut)
                pane->Expand();
            // An Opening row does not wait here. The test runs no event loop between Expand and
            // the request, so the pane is caught before its first opening tick.
            if (c.start == Start::Open) {
                ASSERT_TRUE(ClpWaitFor([&] { return pane->IsExpanded() != 0; }));
            }
        }
        // Taken after the preparation and before the request, so a pane that must not react can be
        // compared with its exact position and size.
        const QRect before = pane->geometry();
        browser.scope.SetKind(c.scopeKind);
        if (c.selectivePane)
            controller->CollapseSelectiveBrowsingPane();
        else
            controller->CollapseTOCPane();

        EXPECT_EQ(pane->IsCollapsing() != 0, c.shuts);
        EXPECT_EQ(pane->IsTimerRunning(CBasePane::kCollapseTimer), c.shuts);
        if (!c.shuts) {
            EXPECT_EQ(pane->geometry(), before);
            // Of the rows that don't shut, just the one with the wrong scope kind started open,
            // and it must still be open. The docked and shut rows must read as not expanded.
            EXPECT_EQ(pane->IsExpanded() != 0, c.start == Start::Open);
            // Docks the pane again so that the next row does not inherit a sliding one.
            pane->SetAutoHide(0);
            continue;
        }
        // Shut on its own timer, nothing opening it again meanwhile.
        EXPECT_FALSE(pane->IsTimerRunning(CBasePane::kExpandTimer));
        EXPECT_FALSE(pane->IsTimerRunning(CBasePane::kWaitTimer));
        EXPECT_EQ(pane->IsExpanded(), 0);
        // The flag is shared by all panes. It has to be set while this one moves and cleared once
        // it has shut, as checked below.
        EXPECT_TRUE(CBasePane::IsAnimationRunning());
        ASSERT_TRUE(ClpWaitFor([&] { return pane->IsCollapsed() != 0; }));
        // width() is the widget's present size and GetWidth() the stored open width. After the
        // shut the first is the grip and the second still 125.
        EXPECT_EQ(pane->width(), CBasePane::kGripWidth);
        EXPECT_FALSE(CBasePane::IsAnimationRunning());
        EXPECT_EQ(pane->GetWidth(), 125) << "the open width is kept for the next time";
        pane->SetAutoHide(0);
    }
}

// With the smallest size called min, the slider starts at min+30. One step up gives min+50, two
// steps down give min+10, and a third would give min-10, so it stops at min.
TEST_F(PaneCollapseTest, ZoomingStepsTheSizeControlByTwentyWithinItsRange)
{
    CThumbSizeCtrl* size = controller->GetThumbSizeCtrl();
    ASSERT_NE(size, nullptr);
    CThumbSliderCtrl& slider = size->GetSlider();
    slider.SetPos(size->GetMinSize() + 30, FALSE);
    // Read back from the slider rather than assumed, so the expected values follow what the
    // control accepted.
    const int start = slider.GetPos();
    controller->ZoomThumbnails(TRUE);
    EXPECT_EQ(slider.GetPos(), start + 20);
    controller->ZoomThumbnails(FALSE);
    controller->ZoomThumbnails(FALSE);
    EXPECT_EQ(slider.GetPos(), start - 20);
    controller->ZoomThumbnails(FALSE);
    EXPECT_EQ(slider.GetPos(), size->GetMinSize()) << "held at the smallest size";
}

// Draws the pane with its caption and again with an empty one, then counts changed pixels.
// Whatever else the pane paints is the same in both pictures and cancels out.
TEST_F(PaneCollapseTest, ContentsPaneCaptionIsWritten)
{
    CSelectiveBrowsingInfoPane* info = controller->GetTOCPane()->GetInfoPane();
    ASSERT_NE(info, nullptr);
    EXPECT_EQ(info->GetCaption(), u"Groups");
    info->resize(160, 75);
    // One fixed pixel format for both pictures makes their pixel values directly comparable.
    const QImage withText = info->grab().toImage().convertToFormat(QImage::Format_RGB32);
    info->SetCaption(u"");
    const QImage without = info->grab().toImage().convertToFormat(QImage::Format_RGB32);
    // Pixels are compared by position, which has meaning only when both pictures have the same
    // size.
    ASSERT_EQ(withText.size(), without.size());
    // The caption sits at the top left, clear of the pin.
    int differing = 0;
    for (int y = 0; y < 30; ++y)
        for (int x = 0; x < 100; ++x)
            differing += withText.pixel(x, y) != without.pixel(x, y) ? 1 : 0;
    // More than 20 of the 3000 compared pixels must change, so a stray dot does not count as text,
    // while no exact font rendering is demanded.
    EXPECT_GT(differing, 20);
}

TEST_F(PaneCollapseTest, LoadedBarStatesOutliveTheNextLayout)
{
    CWrapperWnd* wrapper = controller->GetWrapperWnd();
    const std::u16string profile = u"Software\\ZEL Systems\\Orquil Vantor\\70\\PaneCollapseTest";
    wrapper->ShowUpperToolBar(TRUE);
    wrapper->ShowBottomToolBar(FALSE);
    EXPECT_FALSE(controller->LoadToolBarState(profile)) << "nothing saved under it yet";
    // The failed load must leave the bars as they were set. isVisibleTo asks about visibility
    // relative to the wrapper, so the answer does not depend on whether its ancestors are shown.
    EXPECT_TRUE(controller->GetToolBar()->isVisibleTo(wrapper));
    EXPECT_FALSE(controller->GetBottomToolBar()->isVisibleTo(wrapper));

    ASSERT_TRUE(controller->SaveToolBarState(profile));
    // Both bars are turned to the opposite of what was saved, so the load has to change each of
    // them to pass.
    wrapper->ShowUpperToolBar(FALSE);
    wrapper->ShowBottomToolBar(TRUE);
    ASSERT_TRUE(controller->LoadToolBarState(profile));
    // A layout pass places the bars from the wrapper's own state. If the load changed just the
    // widgets and not that state, this pass would undo it.
    wrapper->LayoutChildren(FALSE);
    EXPECT_TRUE(controller->GetToolBar()->isVisibleTo(wrapper));
    EXPECT_FALSE(controller->GetBottomToolBar()->isVisibleTo(wrapper));
}

TEST_F(PaneCollapseTest, BarStatesUnderAProfileBringTheButtonsBackToo)
{
    const std::u16string profile = u"Software\\ZEL Systems\\Orquil Vantor\\70\\PaneCollapseButtons";
    // Clears what an earlier, interrupted run may have left under the key.
    RegDeleteTreeW(HKEY_CURRENT_USER, profile.c_str());
    QToolBar* const bars[] = {controller->GetToolBar(), controller->GetBottomToolBar()};
    // Lists command ids in bar order with 0 for a separator, so a moved separator shows up as a
    // difference too.
    const auto commands = [](QToolBar* bar) {
        std::vector<int> ids;
        for (const QAction* action : bar->actions())
            ids.push_back(action->isSeparator() ? 0 : action->property("commandId").toInt());
        return ids;
    };
    controller->GetToolBar()->AddButton(2009);
    controller->GetToolBar()->AddButton(2010);
    controller->GetBottomToolBar()->AddButton(2144);
    controller->GetBottomToolBar()->AddButton(2528);
    // Taken from the bars instead of written out, so buttons present before the ones added here
    // are compared as well.
    const std::vector<int> upperSaved = commands(bars[0]);
    const std::vector<int> lowerSaved = commands(bars[1]);
    ASSERT_TRUE(controller->SaveToolBarState(profile));

    // The user moves the last button of each bar to the front.
    for (QToolBar* bar : bars) {
        QAction* last = bar->actions().back();
        // The action is removed first, so front() is then the first of the remaining ones. A bar
        // holding 2009, 2010 would become 2010, 2009. Removing an action from a toolbar does not
        // delete it.
        bar->removeAction(last);
        bar->insertAction(bar->actions().front(), last);
    }
    // Makes sure the order really changed; otherwise a load that did nothing would pass.
    ASSERT_NE(commands(bars[0]), upperSaved);
    ASSERT_TRUE(controller->LoadToolBarState(profile));
    EXPECT_EQ(commands(bars[0]), upperSaved);
    EXPECT_EQ(commands(bars[1]), lowerSaved);
    // A failed ASSERT returns before this line; the same call at the start of the test covers that
    // case on the next run.
    RegDeleteTreeW(HKEY_CURRENT_USER, profile.c_str());
}

// Runs only when the environment variable names an output file, and is reported as skipped
// otherwise.
TEST_F(PaneCollapseTest, OpenSlidingPaneScreenshot)
{
    const char* path = std::getenv("ORQUIL_PANE_COLLAPSE_SCREENSHOT");
    if (!path)
        GTEST_SKIP() << "set ORQUIL_PANE_COLLAPSE_SCREENSHOT to a PNG path";
    browser.scope.SetKind(kScopeFolders);
    CAFLTOCPane* toc = controller->GetTOCPane();
    toc->SetWidth(160);
    toc->SetAutoHide(1);
    ASSERT_TRUE(ClpWaitFor([&] { return toc->IsCollapsed() && !toc->IsCollapsing(); }));
    toc->Expand();
    // Waits for the full width as well as the open state, so the picture is not taken part-way.
    ASSERT_TRUE(ClpWaitFor([&] { return toc->IsExpanded() != 0 && toc->width() == 160; }));
    EXPECT_TRUE(frameWnd.grab().save(QString::fromUtf8(path)));
}

// The open and the shut of one pane stepped by hand: each request stops the other's timer.
class PaneCollapseStepsTest : public BrowserUiTest {
protected:
    void SetUp() override
    {
        CBasePane::ResetAnimationForTest();
        frameWnd.Create({}, RECT{0, 0, 800, 600}, nullptr, 1);
        browser.SetFrameWindow(frameWnd.GetSafeHwnd());
        frameWnd.show();
        pane = std::make_unique<ClpTocPane>(&browser, nullptr, nullptr);
        // A fixed 96 dpi keeps the pixel widths expected below independent of the display.
        pane->SetDpi(96, 96);
        pane->setParent(&frameWnd);
        pane->Create({}, RECT{0, 0, 7, 400}, &frameWnd, CAFLTOCPane::kControlId);
        pane->show();
        pane->SetWidth(130);
        pane->SetAutoHide(1);
        // Turning auto-hide on may start a shut. It is stepped to its end here, and the next line
        // sets the 7-pixel shut size, so each test starts from a resting pane.
        ClpRunTimer(*pane, CBasePane::kCollapseTimer);
        pane->setGeometry(0, 0, 7, 400);
    }
    void TearDown() override
    {
        // The pane is owned by this pointer and is also a Qt child of the frame window. Destroying
        // it first takes it out of the parent's child list, so the window does not delete it a
        // second time.
        pane.reset();
        CBasePane::ResetAnimationForTest();
    }

    CWnd frameWnd;
    ClpBrowserFrame browser;
    std::unique_ptr<ClpTocPane> pane;
};

TEST_F(PaneCollapseStepsTest, OpenThenShutThenOpenNeverRunsBothTimers)
{
    ASSERT_EQ(pane->IsCollapsed(), 1);
    pane->Expand();
    pane->OnTimer(CBasePane::kExpandTimer);
    // One opening tick adds 50 pixels: 7 + 50 = 57.
    EXPECT_EQ(pane->width(), 57);

    pane->Collapse();
    EXPECT_FALSE(pane->IsTimerRunning(CBasePane::kExpandTimer));
    EXPECT_TRUE(pane->IsTimerRunning(CBasePane::kCollapseTimer));
    EXPECT_EQ(pane->IsExpanding(), 0);
    EXPECT_TRUE(CBasePane::IsAnimationRunning());
    pane->OnTimer(CBasePane::kCollapseTimer);
    // One shutting tick takes 50 off again, 57 to 7. The shut is not over yet, since it takes one
    // more tick at the final width to stop the timer.
    EXPECT_EQ(pane->width(), 7);

    // Turned round before the shut finished: the open runs alone to the full width.
    pane->Expand();
    EXPECT_FALSE(pane->IsTimerRunning(CBasePane::kCollapseTimer));
    EXPECT_EQ(pane->IsCollapsing(), 0);
    // The third step would reach 157 and is held at the stored 130. The fourth tick finds the full
    // width, changes nothing and ends the timer.
    EXPECT_EQ(ClpRunTimer(*pane, CBasePane::kExpandTimer), (std::vector<int>{57, 107, 130, 130}));
    EXPECT_EQ(pane->IsExpanded(), 1);
    EXPECT_EQ(pane->IsCollapsed(), 0);
    EXPECT_FALSE(CBasePane::IsAnimationRunning());
    EXPECT_TRUE(pane->IsTimerRunning(CBasePane::kWaitTimer));

    // Shut while waiting for the pointer to leave: the wait ends too, the shut runs to the grip.
    pane->Collapse();
    EXPECT_FALSE(pane->IsTimerRunning(CBasePane::kWaitTimer));
    // From 130 the steps are 80 and 30; the next would be -20 and is held at 7, and a last tick
    // ends the timer.
    EXPECT_EQ(ClpRunTimer(*pane, CBasePane::kCollapseTimer), (std::vector<int>{80, 30, 7, 7}));
    EXPECT_EQ(pane->IsCollapsed(), 1);
    EXPECT_FALSE(CBasePane::IsAnimationRunning());

    // A second request on a shut pane changes nothing.
    pane->Collapse();
    EXPECT_FALSE(pane->IsTimerRunning(CBasePane::kCollapseTimer));
    EXPECT_EQ(pane->IsCollapsing(), 0);
}

// A request made during a drag is dropped, not kept for later: after the drag ends, it takes a
// second Collapse to start the timer.
TEST_F(PaneCollapseStepsTest, APaneDraggedWiderIsNotShut)
{
    pane->Expand();
    ClpRunTimer(*pane, CBasePane::kExpandTimer);
    ASSERT_EQ(pane->IsExpanded(), 1);
    pane->StartDrag();
    pane->Collapse();
    EXPECT_FALSE(pane->IsTimerRunning(CBasePane::kCollapseTimer));
    EXPECT_EQ(pane->width(), 130);
    pane->EndDrag();
    pane->Collapse();
    EXPECT_TRUE(pane->IsTimerRunning(CBasePane::kCollapseTimer));
}

// A preview showing an entry that is then deleted takes the frame's own entry: the folder it
// browses, or nothing.
class ClpPreviewFrame final : public FakeBrowserFrame {
public:
    // The pointer and the return value always agree: with no single folder, the caller gets a null
    // entry and false.
    bool GetSingleScopeFolder(DirEntryRefCountPtr& folder) override
    {
        folder = scopeFolder;
        return !scopeFolder.IsNull();
    }
    DirEntryRefCountPtr scopeFolder;
};

class ClpPreviewOwner final : public CPreviewOwner {
public:
    using CPreviewOwner::CPreviewOwner;
    // With no delay, the shown entry can be checked straight after Update.
    int GetPreviewDelay() override { return 0; }
    int GetPreviewMode() override { return 4; }
    bool ShowPlaceHolder() override { return true; }
};

TEST(PreviewOwnerDeletedTest, ADeletedShownEntryGivesWayToTheFramesFolder)
{
    ScopedTempDir dir;
    WriteFile(dir.path() / "a.jpg", "x");
    WriteFile(dir.path() / "b.jpg", "x");
    FakeDataManager manager;
    const DirEntryRefCountPtr folder = manager.Folder(U16(dir.path()));
    const DirEntryRefCountPtr a = manager.Child(folder, u"a.jpg");
    const DirEntryRefCountPtr b = manager.Child(folder, u"b.jpg");
    // Null entries would compare equal to an empty preview and make rows pass for the wrong
    // reason.
    ASSERT_FALSE(a.IsNull());
    ASSERT_FALSE(b.IsNull());

    struct Case {
        const char* name;
        // Whether the preview control exists before the entry is selected, or is first made after
        // the deletion.
        bool controlFirst;
        DirEntryRefCountPtr deleted;
        bool scopeIsOneFolder;
        bool handled;
        // A null entry here means the preview ends up empty.
        DirEntryRefCountPtr shownAfter;
    };
    // Deleting b while a is shown must return false and leave a in place. In the other rows a
    // goes, and the outcome depends on whether the frame has one folder to offer.
    const Case cases[] = {
        {"shown entry deleted", true, a, true, true, folder},
        {"shown entry deleted, several folders browsed", true, a, false, true, DirEntryRefCountPtr()},
        {"another entry deleted", true, b, true, false, a},
        {"deleted before the control was made", false, a, true, true, folder},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ClpPreviewFrame frame;
        if (c.scopeIsOneFolder)
            frame.scopeFolder = folder;
        ClpPreviewOwner owner(&frame);
        if (c.controlFirst)
            owner.CreatePreviewCtrl();
        FolderChangedUT selected(11, a);
        // Makes a the shown entry, so the deletion that follows has something to match or miss.
        owner.Update(nullptr, &selected);

        CDirRefTable deleted;
        deleted.Add(c.deleted);
        DirEntriesDeletedUT update(deleted);
        EXPECT_EQ(owner.Update(nullptr, &update), c.handled);
        EXPECT_EQ(owner.GetShownEntry(), c.shownAfter);
        // In the last row this call makes the control for the first time, so it has to start with
        // the entry the owner already holds. In the other rows it must agree with the owner after
        // the change.
        EXPECT_EQ(owner.CreatePreviewCtrl()->GetEntry(), c.shownAfter);
    }
}

} // namespace
} // namespace orquil::test
