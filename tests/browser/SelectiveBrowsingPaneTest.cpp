// The selective-browsing pane (stored width and mode, its slide with the contents pane following,
// the pin of both panes' caption strips) and the filmstrip preview fed by the list's selection.

#include "AdvancedListTestSupport.h"
#include "FakeEntryServices.h"
#include "browser/CAFLTOCPane.h"
#include "browser/CFileListController.h"
#include "browser/CPreviewOwner.h"
#include "browser/CPreviewPane.h"
#include "browser/CSelectiveBrowsingPane.h"
#include "browser/CViewPane2.h"
#include "browser/CWrapperWnd.h"
#include "browser/FolderTreeEntries.h"
#include "browser/UpdateTypes.h"
#include "core/Observable.h"
#include "filemodel/CDirEntry.h"
#include "imageio/Image.h"
#include "imageview/ImageView.h"
#include "platform/lang/LanguageBundle.h"
#include "platform/registry/Registry.h"
#include "platform/widgets/CTreeCtrl.h"
#include "platform/window/WindowFunctions.h"
#include "tests/support/DecoderPlugIns.h"
#include "tests/support/TestSupport.h"
#include "ui/CGroupingListCtrl.h"

#include <QElapsedTimer>
#include <QImage>
#include <QTreeWidget>
#include <QPainter>
#include <QTest>

#include <cstdlib>
#include <filesystem>
#include <functional>
#include <optional>

namespace orquil::test {
namespace {

// The panes of this test read and write their settings under this key, apart from those of other
// tests.
constexpr char16_t kSbpTestKey[] = u"Software\\ZEL Systems\\Orquil Vantor\\70\\SelectiveBrowsingPaneTest";

// The scope is a public member, so a test can change what is browsed while the panes are already
// using it.
class SbpBrowserFrame : public FakeBrowserFrame {
public:
    CViewFilter* GetViewFilter() override { return &scope; }
    CViewFilter scope;
};

// Opens the timer handler and replaces the question about the pointer, so a test can play a slide
// tick by tick without a real mouse or real time.
class SbpSbPane final : public CSelectiveBrowsingPane {
public:
    using CSelectiveBrowsingPane::CSelectiveBrowsingPane;
    using CSelectiveBrowsingPane::OnTimer;
    bool CursorInPane() const override { return pointerInside; }
    bool pointerInside = false;
};

// Answers that the pointer is outside, so wherever the real one happens to rest, it cannot open
// this pane during a test.
class SbpTocPane final : public CAFLTOCPane {
public:
    using CAFLTOCPane::CAFLTOCPane;
    bool CursorInPane() const override { return false; }
};

// An empty optional stands for a value that is not stored, which makes the pane fall back on its
// default.
void SbpPutValue(const char16_t* name, std::optional<DWORD> value) { PutPaneSetting(kSbpTestKey, name, value); }

std::optional<DWORD> SbpGetValue(const char16_t* name) { return GetPaneSetting(kSbpTestKey, name); }

// A frame holding a wrapper with only the two sliding panes; the scope browses selectively and
// uses its table of contents.
class SelectiveBrowsingPaneTest : public BrowserUiTest {
protected:
    // Stores a known start: nothing for the selective-browsing pane, a docked contents pane 100
    // wide. The panes themselves are made later by MakePanes, so a test can still change these
    // values first.
    void SetUp() override
    {
        ASSERT_TRUE(orquil::lang::LoadBundle(ORQUIL_LIST_LANGUAGE_BUNDLE));
        SbpPutValue(u"SBPaneWidth", std::nullopt);
        SbpPutValue(u"SBPaneAutoHide", std::nullopt);
        SbpPutValue(u"TOCPaneWidth", 100);
        SbpPutValue(u"TOCPaneAutoHide", 0);
        // Whether a slide is running is kept for all panes together, not per pane, so one left
        // over from an earlier test would still count here.
        CBasePane::ResetAnimationForTest();
        frameWnd.Create({}, RECT{0, 0, 900, 700}, nullptr, 1);
        browser.SetFrameWindow(frameWnd.GetSafeHwnd());
        browser.scope.SetKind(kScopeSelectiveBrowsing);
        browser.scope.SetTOCInUse(1);
        wrapper = new CWrapperWnd(&browser, browser.GetOptions()->GetFileListOptions());
        // Two pixels more each way than the inner area: the panes get a height of 300, starting at
        // y = 1.
        ASSERT_TRUE(wrapper->Create(&frameWnd, RECT{0, 0, 402, 302}));
        frameWnd.show();
    }
    void TearDown() override
    {
        // The wrapper lets go of the panes before they are deleted. A test that has already
        // deleted its panes leaves null pointers, for which delete does nothing. The frame window,
        // parent of the panes, is a member and goes later, so nothing is deleted twice.
        wrapper->SetPanes({});
        delete toc;
        delete pane;
        delete wrapper;
        orquil::lang::UnloadBundle();
    }
    /// Makes both panes (the selective-browsing one with the stored values as they are now) and
    /// lays the wrapper out.
    void MakePanes(int dpi = 96)
    {
        // The key and the resolution are set before Create because the starting width depends on
        // both: a default of 125 at 96 dpi becomes 125 * 120 / 96 = 156 at 120 dpi.
        pane = new SbpSbPane(&browser, wrapper);
        pane->SetRegistryPath(kSbpTestKey);
        pane->SetDpi(dpi, dpi);
        ASSERT_TRUE(pane->Create(&frameWnd));
        toc = new SbpTocPane(&browser, wrapper, nullptr);
        toc->SetRegistryPath(kSbpTestKey);
        // Stays at 96 whatever the other pane gets, so its width of 100 is the same in each case.
        toc->SetDpi(96, 96);
        toc->setParent(&frameWnd);
        toc->Create({}, RECT{0, 0, 7, 10}, &frameWnd, CAFLTOCPane::kControlId);
        CWrapperWnd::Panes panes;
        panes.selectiveBrowsingPane = pane;
        panes.tocPane = toc;
        wrapper->SetPanes(panes);
        // Pending events are handled first, so that the explicit layout after them has the last
        // word on the geometry the tests measure.
        QApplication::processEvents();
        wrapper->LayoutChildren(FALSE);
    }
    // The panes are children of the frame, not of the wrapper, so their own geometry is in the
    // frame's coordinates. The position goes through global coordinates to become relative to the
    // wrapper.
    QRect InWrapper(QWidget* widget) const
    {
        return QRect(wrapper->mapFromGlobal(widget->mapToGlobal(QPoint(0, 0))), widget->size());
    }

    CWnd frameWnd;
    SbpBrowserFrame browser;
    CWrapperWnd* wrapper = nullptr;
    SbpSbPane* pane = nullptr;
    SbpTocPane* toc = nullptr;
};

// Each case goes through a whole life of the pane: settings read, pane laid out, values changed,
// pane deleted, settings read back.
TEST_F(SelectiveBrowsingPaneTest, StoredWidthAndModeAreReadRaisedAndWrittenOnClose)
{
    struct Case {
        std::optional<DWORD> width;
        std::optional<DWORD> autoHide;
        int dpi;
        int expectedWidth;
        int expectedAutoHide;
    };
    // A stored width of 3 is raised to 7, the width of the grip. A missing one becomes 125, scaled
    // with the resolution, and 210 is kept as it is. A missing mode means docked.
    const Case cases[] = {{3, std::nullopt, 96, 7, 0},
                          {std::nullopt, std::nullopt, 96, 125, 0},
                          {std::nullopt, std::nullopt, 120, 156, 0},
                          {210, 1, 96, 210, 1}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.expectedWidth);
        SbpPutValue(u"SBPaneWidth", c.width);
        SbpPutValue(u"SBPaneAutoHide", c.autoHide);
        MakePanes(c.dpi);
        EXPECT_EQ(pane->objectName(), QStringLiteral("SelectiveBrowsingPane"));
        EXPECT_EQ(pane->GetDlgCtrlID(), CSelectiveBrowsingPane::kControlId);
        EXPECT_EQ(pane->parentWidget(), &frameWnd);
        EXPECT_EQ(pane->GetWidth(), c.expectedWidth);
        EXPECT_EQ(pane->IsAutoHide(), c.expectedAutoHide);
        ASSERT_NE(pane->GetInfoPane(), nullptr);
        EXPECT_TRUE(pane->GetInfoPane()->IsSelectiveBrowsing());
        EXPECT_EQ(pane->GetInfoPane()->GetCaption(), u"Selective Browsing");
        // Laid out: the grip or the whole width at the far left, the contents pane beside it.
        const int taken = c.expectedAutoHide ? 7 : std::min(c.expectedWidth, 400 - 14 + 1);
        // A sliding pane starts one pixel in and takes 7, whatever its full width: the 210 case is
        // laid out as 7 wide. A docked pane starts at 0 and takes its width, with 400 - 14 + 1 =
        // 387 as the upper limit.
        EXPECT_EQ(InWrapper(pane), QRect(c.expectedAutoHide ? 1 : 0, 1, taken, 300));
        EXPECT_EQ(wrapper->GetSelectiveBrowsingWidth(), taken);
        // The grip is the last 7 pixels of what is shown: it starts at 118 in a docked pane of
        // 125, and at 0 in a collapsed one.
        EXPECT_EQ(pane->GetGripRect().left, taken - 7);

        // Both values are made to differ from what was read, so the check below cannot pass on the
        // old ones: 210 with auto-hide on has to come back as 215 with it off.
        pane->SetWidth(c.expectedWidth + 5);
        pane->SetAutoHide(c.expectedAutoHide ? 0 : 1);
        // Deleting the pane is what writes its values, so they are read back after it. The
        // pointers are set to null because the next case makes new panes and TearDown deletes
        // whatever is left.
        wrapper->SetPanes({});
        delete pane;
        pane = nullptr;
        delete toc;
        toc = nullptr;
        EXPECT_EQ(SbpGetValue(u"SBPaneWidth"), std::optional<DWORD>(c.expectedWidth + 5));
        EXPECT_EQ(SbpGetValue(u"SBPaneAutoHide"), std::optional<DWORD>(c.expectedAutoHide ? 0 : 1));
    }
}

// Plays a full slide out and back by calling the timer handler directly, and checks after each
// tick that the two panes still touch.
TEST_F(SelectiveBrowsingPaneTest, SlidingOpenAndShutTheContentsPaneFollowsEveryStep)
{
    SbpPutValue(u"SBPaneWidth", 130);
    SbpPutValue(u"SBPaneAutoHide", 1);
    MakePanes();
    ASSERT_EQ(pane->IsAutoHide(), 1);
    ASSERT_EQ(pane->width(), 7);
    ASSERT_EQ(InWrapper(toc).left(), 7);

    // A hover tick opens the pane only while the pointer is in it, so the same tick is tried first
    // without the pointer and then with it.
    pane->OnTimer(CBasePane::kHoverTimer);
    EXPECT_FALSE(pane->IsTimerRunning(CBasePane::kExpandTimer)) << "the pointer is elsewhere";
    pane->pointerInside = true;
    pane->OnTimer(CBasePane::kHoverTimer);
    ASSERT_TRUE(pane->IsTimerRunning(CBasePane::kExpandTimer));
    EXPECT_TRUE(CBasePane::IsAnimationRunning());

    std::vector<int> widths;
    // The limit of ten ticks ends the loop if the timer should fail to stop; the comparison of the
    // widths then reports it.
    while (pane->IsTimerRunning(CBasePane::kExpandTimer) && widths.size() < 10) {
        pane->OnTimer(CBasePane::kExpandTimer);
        widths.push_back(pane->width());
        // QRect::right() is the last column inside the rectangle, so the neighbour starts one
        // further on.
        EXPECT_EQ(toc->geometry().left(), pane->geometry().right() + 1) << "open, step " << widths.size();
        EXPECT_EQ(toc->width(), 100);
    }
    // From 7 in steps of 50: 57, 107, then 157 cut to the full 130. The fourth tick finds the pane
    // open, changes nothing and stops the timer, hence the repeated last value.
    EXPECT_EQ(widths, (std::vector<int>{57, 107, 130, 130}));
    EXPECT_FALSE(CBasePane::IsAnimationRunning());

    pane->pointerInside = false;
    // The wait timer's tick sees that the pointer has left and starts the collapse.
    pane->OnTimer(CBasePane::kWaitTimer);
    ASSERT_TRUE(pane->IsTimerRunning(CBasePane::kCollapseTimer));
    widths.clear();
    while (pane->IsTimerRunning(CBasePane::kCollapseTimer) && widths.size() < 10) {
        pane->OnTimer(CBasePane::kCollapseTimer);
        widths.push_back(pane->width());
        EXPECT_EQ(toc->geometry().left(), pane->geometry().right() + 1) << "shut, step " << widths.size();
    }
    // The same steps downwards: 130 - 50 = 80, 30, then not below the grip's 7, and one more tick
    // to finish.
    EXPECT_EQ(widths, (std::vector<int>{80, 30, 7, 7}));
    EXPECT_EQ(pane->IsCollapsed(), 1);

    // Not browsing selectively: the contents pane no longer follows.
    browser.scope.SetKind(kScopeFolders);
    const QRect before = toc->geometry();
    // The pane is widened by hand and the wrapper asked outright to follow, so the contents pane
    // stays put because of the scope and not because nobody called.
    pane->setGeometry(pane->geometry().adjusted(0, 0, 50, 0));
    wrapper->FollowSelectiveBrowsingPane();
    EXPECT_EQ(toc->geometry(), before);
}

// Counts the ticks one by one, to show that reaching the full width and ending the slide are two
// separate ticks.
TEST_F(SelectiveBrowsingPaneTest, AShutPaneOpensInFiftyPixelStepsAndTheNextTickWaitsForTheLeave)
{
    SbpPutValue(u"SBPaneWidth", 200);
    SbpPutValue(u"SBPaneAutoHide", 1);
    MakePanes();
    ASSERT_EQ(pane->width(), 7);
    pane->pointerInside = true;
    pane->OnTimer(CBasePane::kHoverTimer);
    ASSERT_TRUE(pane->IsTimerRunning(CBasePane::kExpandTimer));
    std::vector<int> widths;
    for (int tick = 0; tick < 4; ++tick) {
        pane->OnTimer(CBasePane::kExpandTimer);
        widths.push_back(pane->width());
    }
    // 157 + 50 would be 207, which is cut to 200. The width is final after four ticks, yet the
    // expand timer still runs and the leave check has not begun.
    EXPECT_EQ(widths, (std::vector<int>{57, 107, 157, 200}));
    EXPECT_TRUE(pane->IsTimerRunning(CBasePane::kExpandTimer));
    EXPECT_FALSE(pane->IsTimerRunning(CBasePane::kWaitTimer));
    // The fifth tick ends the slide and starts the leave check.
    pane->OnTimer(CBasePane::kExpandTimer);
    EXPECT_EQ(pane->width(), 200);
    EXPECT_FALSE(pane->IsTimerRunning(CBasePane::kExpandTimer));
    EXPECT_TRUE(pane->IsTimerRunning(CBasePane::kWaitTimer));
    EXPECT_FALSE(CBasePane::IsAnimationRunning());
}

// Covers the end of a drag on an opened auto-hide pane, once beside a docked contents pane and
// once beside a sliding one.
TEST_F(SelectiveBrowsingPaneTest, ResizedWhileSlidingPlacesTheContentsPaneBesideIt)
{
    struct Case {
        int tocAutoHide;
        int tocWidth;
        BOOL relayoutAfterCollapse;
    };
    // The docked contents pane is 100 wide and calls for a new layout after the collapse; the
    // sliding one shows just its grip of 7 and does not.
    for (const Case c : {Case{0, 100, TRUE}, Case{1, 7, FALSE}}) {
        SCOPED_TRACE(c.tocAutoHide);
        SbpPutValue(u"SBPaneWidth", 130);
        SbpPutValue(u"SBPaneAutoHide", 1);
        SbpPutValue(u"TOCPaneAutoHide", c.tocAutoHide);
        MakePanes();
        // Dragged to 160 while open over the list.
        pane->setGeometry(pane->geometry().left(), pane->geometry().top(), 130, pane->height());
        // SetWidth gives the new width and FinishResize carries it out: the checks after it expect
        // the widget at 160 and the contents pane moved along.
        pane->SetWidth(160);
        pane->FinishResize();
        EXPECT_EQ(pane->width(), 160);
        EXPECT_EQ(toc->geometry().left(), pane->geometry().right() + 1);
        EXPECT_EQ(toc->width(), c.tocWidth);
        EXPECT_EQ(toc->height(), pane->height());
        EXPECT_EQ(pane->GetRelayoutAfterCollapse(), c.relayoutAfterCollapse);
        wrapper->SetPanes({});
        delete pane;
        pane = nullptr;
        delete toc;
        toc = nullptr;
    }
}

TEST_F(SelectiveBrowsingPaneTest, ItsTreeShowsTheScopesSectionsAndFollowsItsChanges)
{
    MakePanes();
    QTreeWidget* tree = pane->GetTree();
    ASSERT_NE(tree, nullptr);
    // Reads the tree anew on each call, so it stays usable after a refill has replaced the items.
    auto heads = [&] {
        std::vector<QString> texts;
        for (int i = 0; i < tree->topLevelItemCount(); ++i)
            texts.push_back(tree->topLevelItem(i)->text(0));
        return texts;
    };
    // Three sections in a fixed order that the tests rely on by index: 0 folders, 1 organize, 2
    // calendar.
    ASSERT_EQ(heads().size(), 3u);
    EXPECT_TRUE(heads()[1].contains(QStringLiteral("[0]"))) << heads()[1].toStdString();

    // Two categories join the scope: the frame's notice refills the tree.
    browser.scope.ApplySelection([] {
        orquil::scope::ScopeSelection selection;
        selection.mode = kScopeSelectiveBrowsing | kScopeCategories;
        selection.categories = {CCategory(u"Trips", 1, 5, 0), CCategory(u"Home", 1, 6, 0)};
        return selection;
    }());
    // The notice goes out as a pointer to a local, and the tree is read straight after the call,
    // so the pane has to refill itself within NotifyObservers.
    UpdateType changed(43);
    browser.GetObservable()->NotifyObservers(&changed);
    // Fetched after the notice, since an item pointer taken before a refill may no longer be
    // valid.
    const QTreeWidgetItem* organize = tree->topLevelItem(1);
    ASSERT_NE(organize, nullptr);
    EXPECT_TRUE(organize->text(0).startsWith(QStringLiteral("organize items [2]"))) << organize->text(0).toStdString();
    EXPECT_TRUE(organize->font(0).bold()) << "the section is part of the scope";
    ASSERT_EQ(organize->childCount(), 1);
    const QTreeWidgetItem* group = organize->child(0);
    // The group's row is a text of two lines, the second with the number of categories in the
    // scope.
    EXPECT_EQ(group->text(0), QStringLiteral("any\n[2] categories"));
    ASSERT_EQ(group->childCount(), 2);
    // The selection named Trips before Home, so the rows do not simply keep the order of the
    // scope.
    EXPECT_EQ(group->child(0)->text(0), QStringLiteral("Home"));
    EXPECT_EQ(group->child(1)->text(0), QStringLiteral("Trips"));
    // The calendar is outside the scope and says so.
    EXPECT_TRUE(tree->topLevelItem(2)->text(0).contains(QStringLiteral("not part of the scope")));
    EXPECT_FALSE(tree->topLevelItem(2)->font(0).bold());
}

TEST_F(SelectiveBrowsingPaneTest, ASectionTheUserClosedStaysClosedUntilItIsFilledAgain)
{
    // The categories are in the scope before the pane is made, so its first filling already has
    // the group that is closed below.
    browser.scope.ApplySelection([] {
        orquil::scope::ScopeSelection selection;
        selection.mode = kScopeSelectiveBrowsing | kScopeCategories;
        selection.categories = {CCategory(u"Trips", 1, 5, 0), CCategory(u"Home", 1, 6, 0)};
        return selection;
    }());
    MakePanes();
    QTreeWidget* tree = pane->GetTree();
    // Both lambdas look the item up by position each time, because a notice may replace the items
    // and leave a stored pointer dangling.
    auto calendar = [&] { return tree->topLevelItem(2); };
    auto categories = [&] { return tree->topLevelItem(1)->child(0); };
    ASSERT_TRUE(calendar()->isExpanded());
    ASSERT_NE(categories(), nullptr);
    calendar()->setExpanded(false);
    categories()->setExpanded(false);
    // The head is closed as well. An item keeps its own expanded state under a closed parent, so
    // the group below can still be checked.
    tree->topLevelItem(1)->setExpanded(false);
    struct Step {
        std::int32_t code;
        bool calendarOpen;
        bool categoriesOpen;
    };
    // Folders filled, a repaint, a rename: nothing the user closed opens. Dates filled: the
    // calendar opens; organize filled: the group opens, but never the Organize head itself.
    const Step steps[] = {{19, false, false}, {41, false, false}, {44, false, false},
                          {27, true, false},  {43, true, true},   {22, true, true}};
    // The steps build on one another: what 27 opened is still open at 43, and the last notice
    // finds both open and leaves them so. The first head stays open and the organize head closed
    // throughout.
    for (const Step& step : steps) {
        SCOPED_TRACE(step.code);
        UpdateType notice(step.code);
        browser.GetObservable()->NotifyObservers(&notice);
        EXPECT_EQ(calendar()->isExpanded(), step.calendarOpen);
        ASSERT_NE(categories(), nullptr);
        EXPECT_EQ(categories()->isExpanded(), step.categoriesOpen);
        EXPECT_TRUE(tree->topLevelItem(0)->isExpanded());
        EXPECT_FALSE(tree->topLevelItem(1)->isExpanded());
    }
}

TEST_F(SelectiveBrowsingPaneTest, AFolderRowShowsTheFolderTreesIconOfItsFolder)
{
    // Icons told apart by their colour: the tree's icon of each index.
    CTreeCtrl::SetIconProvider([](int index) {
        // Since 37 and 360 share no factor, indexes 0 to 359 all get different hues: 1 gives 37,
        // 10 gives 370 - 360 = 10. A wrong icon index therefore shows as a wrong colour.
        QPixmap picture(16, 16);
        picture.fill(QColor::fromHsv((index * 37) % 360, 255, 255));
        return QIcon(picture);
    });
    ScopedTempDir dir;
    // A local of this test, while the scope belongs to the fixture and lives longer. That is why
    // the scope is emptied at the end.
    FakeDataManager manager;
    const DirEntryRefCountPtr folder = manager.Folder(U16(dir.path()));
    ASSERT_FALSE(folder.IsNull());
    browser.scope.ApplySelection([&] {
        orquil::scope::ScopeSelection selection;
        selection.mode = kScopeSelectiveBrowsing | kScopeFolders;
        selection.folders.Add(folder);
        return selection;
    }());
    MakePanes();
    const QTreeWidgetItem* row = pane->GetTree()->topLevelItem(0)->child(0);
    ASSERT_NE(row, nullptr);
    const QImage shown = row->icon(0).pixmap(16, 16).toImage();
    // Taken while the colour provider is still installed, and rendered at the same size as the
    // row's icon so that the two images can be compared pixel by pixel.
    const QImage expected = CTreeCtrl::IconForIndex(orquil::trees::GetTreeIconIndex(folder)).pixmap(16, 16).toImage();
    // The provider is shared by all trees, so it is removed before the checks.
    CTreeCtrl::SetIconProvider({});
    EXPECT_FALSE(shown.isNull());
    EXPECT_EQ(shown, expected);
    // The entry goes before its data manager does.
    orquil::scope::ScopeSelection none;
    none.mode = kScopeSelectiveBrowsing;
    browser.scope.ApplySelection(none);
    // Fills the tree again from the emptied scope, so the folder's row goes too while the manager
    // still exists.
    pane->RefreshTree();
}

// Clicks the two pins in turn through all four combinations of docked and sliding, and checks
// modes, pins and layout after each click.
TEST_F(SelectiveBrowsingPaneTest, PinSwitchesTheModeOfItsOwnPaneOnly)
{
    SbpPutValue(u"SBPaneWidth", 120);
    SbpPutValue(u"SBPaneAutoHide", 0);
    MakePanes();
    CPanePinButton* sbPin = pane->GetInfoPane()->GetPinButton();
    CPanePinButton* tocPin = toc->GetInfoPane()->GetPinButton();
    ASSERT_NE(sbPin, nullptr);
    ASSERT_NE(tocPin, nullptr);
    EXPECT_FALSE(toc->GetInfoPane()->IsSelectiveBrowsing());
    // Both pins say what they do when the pointer rests on them.
    EXPECT_EQ(sbPin->toolTip(), QStringLiteral("Auto Hide"));
    EXPECT_EQ(tocPin->toolTip(), QStringLiteral("Auto Hide"));

    struct Step {
        CPanePinButton* pin;
        int sbAutoHide;
        int tocAutoHide;
        int panesEnd; // where the panes end, once laid out again
    };
    // A docked contents pane starts where the other pane ends, a sliding one after the inner left
    // edge and what the other pane takes.
    const Step steps[] = {{sbPin, 1, 0, 7 + 100}, {tocPin, 1, 1, 1 + 7 + 7}, {sbPin, 0, 1, 1 + 120 + 7},
                          {tocPin, 0, 0, 120 + 100}};
    int n = 0;
    // Each click starts from the state the last one left. In numbers: 7 + 100 = 107 with the first
    // pane sliding, 1 + 7 + 7 = 15 with both, 1 + 120 + 7 = 128 with just the contents pane
    // sliding, and 120 + 100 = 220 with both docked again.
    for (const Step& s : steps) {
        SCOPED_TRACE(++n);
        // A collapsed pane's pin is out of reach of the pointer: click it directly.
        s.pin->click();
        EXPECT_EQ(pane->IsAutoHide(), s.sbAutoHide);
        EXPECT_EQ(toc->IsAutoHide(), s.tocAutoHide);
        EXPECT_EQ(sbPin->IsPaneSliding(), s.sbAutoHide != 0);
        EXPECT_EQ(tocPin->IsPaneSliding(), s.tocAutoHide != 0);
        // Let a pane going to auto-hide finish sliding in, as its timers would.
        ASSERT_TRUE(QTest::qWaitFor(
            [&] {
                // Waiting runs the event loop, so the real timers do the collapsing. Both panes
                // are asked, because a layout measured in the middle of a slide would give a width
                // between the two ends.
                return !toc->IsTimerRunning(CBasePane::kCollapseTimer) &&
                       !pane->IsTimerRunning(CBasePane::kCollapseTimer);
            },
            30000));
        wrapper->LayoutChildren(FALSE);
        EXPECT_EQ(InWrapper(toc).right() + 1, s.panesEnd);
    }
}

// The filmstrip preview over a real controller and list: the frame passes the selection's entry to
// its observers as the program's frame does.
class SbpPreviewFrame final : public FakeBrowserFrame {
public:
    Observable* GetObservable() override { return &hub; }
    CViewFilter* GetViewFilter() override { return &scope; }
    // Besides the selection, the observers get the entry that has the focus, which decides what is
    // shown when several are selected. Without a controller a null entry is passed.
    void SelectionChanged(const CDirRefTable& entries, int, int) override
    {
        NotifySelectionEntry(hub, entries, focusSource ? focusSource->GetFocusedEntry() : DirEntryRefCountPtr());
    }
    Observable hub;
    CViewFilter scope;
    // Not owned, and set after construction: the controller needs the frame in its constructor, so
    // the frame cannot have it from the start.
    CFileListController* focusSource = nullptr;
};

// A flat list without headers, whose row numbers are the positions of the entries.
class SbpRowList final : public CGroupingListCtrl {
public:
    SbpRowList()
    {
        Create(RECT{0, 0, 400, 300}, nullptr, 114);
        resize(400, 300);
    }
    ~SbpRowList() override { DestroyHandle(); }
    // Writes the base class's row data directly instead of going through its filling code. Row i
    // stands for item i of group 0. Rows and counts must agree before the selection is cleared and
    // the filling finished, as both work on the new rows.
    void Load(int count)
    {
        std::vector<Item_Tag> rows;
        for (int i = 0; i < count; ++i) {
            Item_Tag t;
            t.type = GLC_ITEM;
            t.visible = 1;
            t.itemIndex = i;
            t.groupRef = 0;
            rows.push_back(t);
        }
        m_rows = rows;
        m_rowCount = count;
        m_grouped = 0;
        m_groupCount = 0;
        m_itemCount = count;
        ClearSelection();
        FinishFilling();
    }
};

// Binds controller and list for the length of a test and opens the group table for filling.
class SbpController final : public CFileListController {
public:
    SbpController(IBrowser* frame, SbpRowList* list) : CFileListController(frame)
    {
        SetGroupingList(list);
        SetListWnd(list->GetSafeHwnd());
    }
    ~SbpController() override
    {
        // Stopped before the list is detached, so the fetcher does not run on without it.
        StopFetcher(2000);
        SetGroupingList(nullptr);
    }
    CGroupTable& Groups() { return m_groups; }
};

/// Pixels of the grab that differ from its top-left corner (the background).
int SbpPaintedPixels(QWidget* widget)
{
    // One fixed format without transparency makes equal colours compare as equal values.
    const QImage shot = widget->grab().toImage().convertToFormat(QImage::Format_RGB32);
    if (shot.isNull())
        return 0;
    // This holds only while the picture leaves the corner free. A picture that covered it would
    // have its own colour taken for the background.
    const QRgb background = shot.pixel(0, 0);
    int painted = 0;
    for (int y = 0; y < shot.height(); ++y)
        for (int x = 0; x < shot.width(); ++x)
            painted += shot.pixel(x, y) != background ? 1 : 0;
    return painted;
}

// Puts a real controller, list and preview pane together over two files, one picture and one text.
// A selection made in the list reaches the pane through the controller and the frame's hub, and
// the decoder plug-in then supplies the image.
class SelectionPreviewTest : public BrowserUiTest {
protected:
    void SetUp() override
    {
#ifndef ZELSTD_PLUGIN_PATH
        // The skip ends SetUp here, but TearDown still runs. It then meets a null pane and an
        // empty controller pointer, and both can be released as they are.
        GTEST_SKIP() << "the standard decoder plug-in is not built";
#else
        m_plugIns = std::make_unique<DecoderPlugIns>();

        // A small picture with a red square on white, and a file that is no picture.
        QImage picture(64, 48, QImage::Format_RGB32);
        picture.fill(Qt::white);
        // The painter is a temporary that ends with this statement, so the drawing is complete
        // before the picture is saved.
        QPainter(&picture).fillRect(16, 12, 32, 24, Qt::red);
        ASSERT_TRUE(picture.save(QString::fromStdString((m_dir.path() / "red.png").string())));
        WriteFile(m_dir.path() / "notes.txt", "x");
        m_folder = m_manager.Folder(U16(m_dir.path()));
        m_image = m_manager.Child(m_folder, u"red.png");
        m_text = m_manager.Child(m_folder, u"notes.txt");
        ASSERT_FALSE(m_image.IsNull());

        m_parent.Create({}, RECT{0, 0, 400, 300}, nullptr, 1);
        m_parent.show();
        m_controller = std::make_unique<SbpController>(&m_frame, &m_list);
        m_frame.focusSource = m_controller.get();
        CDirRefTable all;
        all.Add(m_image);
        all.Add(m_text);
        m_controller->Groups().SetTag(-1);
        m_controller->Groups().AddEntriesQuick(all);
        m_controller->Refill();
        // As many rows as there are entries in the groups: RowOf takes row numbers from the
        // controller's map and uses them on this list unchanged.
        m_list.Load(2);
        // The pane is created but left hidden, since one test selects an image before the first
        // showing. Each test shows it itself.
        m_pane = new CViewPane2(&m_frame);
        ASSERT_TRUE(m_pane->Create(&m_parent));
        m_pane->setGeometry(0, 0, 300, 200);
#endif
    }
    void TearDown() override
    {
        // The pane goes first, then the controller it was fed by, and the decoder plug-ins last,
        // so that neither is left without them. A test that deleted the pane itself has set the
        // pointer to null.
        delete m_pane;
        m_controller.reset();
#ifdef ZELSTD_PLUGIN_PATH
        m_plugIns.reset();
#endif
    }
    /// The row that shows an entry.
    int RowOf(const DirEntryRefCountPtr& entry)
    {
        CSortedIntArray rows;
        m_controller->GetEntryMap().Lookup(entry->GetUniqueID(), rows);
        return rows.Values().empty() ? -1 : rows.Values().front();
    }
    /// Lets the control's load timer and decode run; true once the view shows a decoded picture
    /// (picture) or, after a short wait, shows none.
    bool Settled(bool picture, int width = 0)
    {
        CPreviewPaneCtrl* view = m_pane->GetPreviewWnd();
        QElapsedTimer wait;
        wait.start();
        while (wait.elapsed() < (picture ? 30000 : 300)) {
            QApplication::processEvents(QEventLoop::AllEvents, 20);
            Image* image = view->GetImageView()->GetImage();
            // A width other than 0 makes the wait pass over a picture that is still there from
            // before: it goes on until the image has that native width.
            if (picture && view->IsShownDecoded() && (!width || (image && image->GetNativeWidth(-1) == width)))
                return true;
        }
        // With a picture expected, this point is reached only when the time has run out, and the
        // answer is false.
        return !picture && !view->IsShownDecoded() && !view->GetImageView()->GetImage();
    }
    // Replaces the selection. The focus moves with each entry, so it ends on the last one named:
    // Select({m_text, m_image}) selects both and focuses the image.
    void Select(std::initializer_list<DirEntryRefCountPtr> entries)
    {
        m_list.ClearSelection();
        for (const auto& entry : entries) {
            m_list.SelectItem(RowOf(entry), TRUE, FALSE);
            m_list.SetFocusItem(RowOf(entry));
        }
        // The list reports at idle; the controller passes the selection to the frame.
        m_controller->OnSelectionChanged();
    }

    ScopedTempDir m_dir;
    FakeDataManager m_manager;
    DirEntryRefCountPtr m_folder;
    DirEntryRefCountPtr m_image;
    DirEntryRefCountPtr m_text;
    SbpPreviewFrame m_frame;
    SbpRowList m_list;
    // Declared after the frame and the list it works with, so it is also destroyed before them.
    std::unique_ptr<SbpController> m_controller;
    CWnd m_parent;
    CViewPane2* m_pane = nullptr;
#ifdef ZELSTD_PLUGIN_PATH
    std::unique_ptr<DecoderPlugIns> m_plugIns;
#endif
};

TEST_F(SelectionPreviewTest, TheSelectedImageIsShownAndNoSelectionClearsIt)
{
    // Selected before the pane was ever shown: the first showing brings it.
    Select({m_image});
    // The entry is taken over at once even while the pane is hidden; the picture is waited for
    // after the pane is shown.
    EXPECT_TRUE(m_pane->GetShownEntry() == m_image);
    m_pane->show();
    QApplication::processEvents();
    CPreviewPaneCtrl* view = m_pane->GetPreviewWnd();
    ASSERT_NE(view, nullptr);
    ASSERT_TRUE(Settled(true));
    EXPECT_EQ(view->GetImageView()->GetImage()->GetNativeWidth(-1), 64);
    // The red square alone is 32 * 24 = 768 pixels. More than that means the white around it was
    // drawn too.
    EXPECT_GT(SbpPaintedPixels(view), 32 * 24);

    struct Step {
        const char* what;
        std::function<void()> run;
        DirEntryRefCountPtr shown;
        bool picture;
    };
    const Step steps[] = {
        {"nothing selected", [&] { Select({}); }, {}, false},
        {"the image again", [&] { Select({m_image}); }, m_image, true},
        {"a file that is no picture", [&] { Select({m_text}); }, m_text, false},
        {"both, the image focused", [&] {
             Select({m_text, m_image});
         }, m_image, true},
        {"the pointer over the text file", [&] {
             // Reports the entry under the pointer through the hub. The list's selection is not
             // touched, so the pane can return to it later.
             FolderChangedUT hot(12, m_text);
             m_frame.hub.NotifyObservers(&hot);
         }, m_text, false},
        {"the pointer gone: back to the selection", [&] {
             // A null entry says that nothing is under the pointer. Text and image are still
             // selected with the focus on the image, so the image comes back.
             FolderChangedUT hot(12, DirEntryRefCountPtr());
             m_frame.hub.NotifyObservers(&hot);
         }, m_image, true},
    };
    // The steps depend on their order: each starts from the selection and the picture the one
    // before it left behind.
    for (const Step& s : steps) {
        SCOPED_TRACE(s.what);
        s.run();
        EXPECT_TRUE(m_pane->GetShownEntry() == s.shown);
        EXPECT_TRUE(m_pane->GetPreviewCtrl()->GetEntry() == s.shown);
        ASSERT_TRUE(Settled(s.picture));
        if (s.picture)
            EXPECT_GT(SbpPaintedPixels(view), 32 * 24);
        else
            EXPECT_EQ(SbpPaintedPixels(view), 0);
    }

    // The same entry reported again is not decoded again.
    const int loads = m_pane->GetPreviewCtrl()->GetRefreshCount();
    Image* shown = view->GetImageView()->GetImage();
    Select({m_image});
    QApplication::processEvents();
    EXPECT_EQ(m_pane->GetPreviewCtrl()->GetRefreshCount(), loads);
    EXPECT_EQ(view->GetImageView()->GetImage(), shown);
    EXPECT_TRUE(view->IsShownDecoded());

    // A pane that left the frame's hub hears nothing more.
    delete m_pane;
    // Set to null so that TearDown does not delete it again. The selection that follows would call
    // into the deleted pane if it were still among the hub's observers.
    m_pane = nullptr;
    Select({m_text});
}

// Checks the rectangle the picture is drawn in, for a wide, a tall and a small picture in a square
// area.
TEST_F(SelectionPreviewTest, PictureIsFittedAndCentredNeverEnlarged)
{
    m_pane->show();
    QApplication::processEvents();
    CPreviewPaneCtrl* view = m_pane->GetPreviewWnd();
    ASSERT_NE(view, nullptr);
    // A 100 by 100 picture area above the strip.
    m_pane->resize(100, 100 + m_pane->GetStripHeight());
    QApplication::processEvents();
    ASSERT_EQ(view->size(), QSize(100, 100));
    // The 200 by 100 picture is halved to 100 by 50 and starts at y = (100 - 50) / 2 = 25. The 50
    // by 200 one becomes 25 by 100, and its x of 37.5 is cut to 37. The 20 by 10 one keeps its
    // size and is just centred, at 40 and 45.
    struct Case {
        QSize picture;
        QRect drawn;
    };
    const Case cases[] = {{QSize(200, 100), QRect(0, 25, 100, 50)},
                          {QSize(50, 200), QRect(37, 0, 25, 100)},
                          {QSize(20, 10), QRect(40, 45, 20, 10)}};
    int n = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.picture.width());
        QImage picture(c.picture, QImage::Format_RGB32);
        picture.fill(Qt::red);
        // A new name per case gives each picture an entry of its own, so no case can be answered
        // with the image of the one before.
        const std::string name = "fit" + std::to_string(++n) + ".png";
        ASSERT_TRUE(picture.save(QString::fromStdString((m_dir.path() / name).string())));
        // The name is widened character by character, which is correct because it is plain ASCII.
        m_pane->SetShownEntry(m_manager.Child(m_folder, std::u16string(name.begin(), name.end())), true);
        // The three widths differ, so waiting for the width makes sure that the new picture is
        // measured and not the previous one.
        ASSERT_TRUE(Settled(true, c.picture.width()));
        EXPECT_EQ(view->GetImageView()->geometry(), c.drawn);
    }
    // A null entry clears the picture.
    m_pane->SetShownEntry(DirEntryRefCountPtr(), true);
    EXPECT_TRUE(Settled(false));
}

// Follows one image through a selection and a splitter drag, and tells a refit from a new decode
// by whether the Image object stays the same.
TEST_F(SelectionPreviewTest, ThePictureIsDecodedOffTheInterfaceThreadAndNotAgainPerResizeStep)
{
    m_pane->show();
    QApplication::processEvents();
    CPreviewPaneCtrl* view = m_pane->GetPreviewWnd();
    ASSERT_NE(view, nullptr);
    EXPECT_EQ(view->objectName(), QStringLiteral("PreviewCtrl2"));
    EXPECT_EQ(view->GetDlgCtrlID(), CViewPane2::kPreviewCtrlId);

    // The selection returns at once: the decode is the control's, on its own thread.
    Select({m_image});
    // No events have run since the selection, so a picture that was already there would have been
    // decoded within the call.
    EXPECT_FALSE(view->IsShownDecoded());
    ASSERT_TRUE(Settled(true));
    Image* decoded = view->GetImageView()->GetImage();

    // Dragging the splitter: every step refits, none decodes while the button is held.
    bool buttonDown = true;
    // The high bit means that the key is down, as with GetKeyState. The lambda refers to a local
    // variable, so it has to be removed before the test ends.
    orquil::widgets::SetKeyStateProvider([&buttonDown](int key) -> SHORT {
        return key == VK_LBUTTON && buttonDown ? static_cast<SHORT>(0x8000) : SHORT{0};
    });
    const HWND control = view->GetSafeHwnd();
    for (int step = 1; step <= 5; ++step) {
        SCOPED_TRACE(step);
        // Shrinks from 280 by 190 in the first step to 200 by 150 in the fifth, so each step is a
        // real change of size.
        m_pane->resize(300 - step * 20, 200 - step * 10);
        QApplication::processEvents();
        // The timer is running after each resize. It is fired by hand instead of waiting out its
        // period, and with the button held it must keep the old picture.
        EXPECT_EQ(orquil::window::GetTimerPeriod(control, CPreviewPaneCtrl::kResizeTimer), 50u);
        ASSERT_TRUE(orquil::window::FireTimer(control, CPreviewPaneCtrl::kResizeTimer));
        EXPECT_EQ(view->GetImageView()->GetImage(), decoded);
        EXPECT_TRUE(view->IsShownDecoded());
        EXPECT_LE(view->GetImageView()->width(), view->width());
        EXPECT_LE(view->GetImageView()->height(), view->height());
    }
    // Let go: the settled size gets its picture once.
    buttonDown = false;
    ASSERT_TRUE(orquil::window::FireTimer(control, CPreviewPaneCtrl::kResizeTimer));
    // A period of 0 means that the timer is no longer running: the tick that finds the button up
    // is its last.
    EXPECT_EQ(orquil::window::GetTimerPeriod(control, CPreviewPaneCtrl::kResizeTimer), 0u);
    ASSERT_TRUE(Settled(true));
    // The provider is global and still refers to buttonDown, which ends with this test.
    orquil::widgets::SetKeyStateProvider({});
}

// Saves the pane as a picture for looking at. It is skipped unless the environment variable names
// the file to write.
TEST_F(SelectionPreviewTest, FilmstripPreviewScreenshot)
{
    const char* path = std::getenv("ORQUIL_FILMSTRIP_SCREENSHOT");
    if (!path)
        GTEST_SKIP() << "set ORQUIL_FILMSTRIP_SCREENSHOT to a PNG path";
    m_pane->setGeometry(0, 0, 400, 300);
    m_pane->show();
    Select({m_image});
    ASSERT_TRUE(Settled(true));
    EXPECT_TRUE(m_pane->grab().save(QString::fromUtf8(path)));
}

} // namespace
} // namespace orquil::test
