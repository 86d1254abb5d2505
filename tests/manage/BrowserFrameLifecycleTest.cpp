// Steps of the Manage frame's life: the deferred start-up's timers, closing while an import runs,
// the busy indicator, changed folders, the switch to the Online mode and the colour manager.
#include "BrowserFrameTestSupport.h"
#include "FrameTestEntries.h"
#include "tests/manage/FrameTestEntries.h"

#include "browser/CFileListController.h"
#include "manage/IBrowserFrameHost.h"
#include "filemodel/CAsset.h"
#include "filemodel/data/CDataManager.h"
#include "platform/base/Text.h"
#include "platform/widgets/CWnd.h"
#include "platform/window/PromptService.h"
#include "platform/window/WindowFunctions.h"
#include "tests/support/TestSupport.h"
#include "ui/bars/CAnimateControl.h"
#include "ui/bars/COrquilStatusBar.h"

#include <QApplication>
#include <QDockWidget>
#include <QPointer>
#include <QtTest/QTest>

#include <memory>
#include <vector>

using orquil::test::BrowserFrameFixture;
using orquil::test::ProcessEvents;

namespace {

/// The application's frame management, with an import task that the test controls.
class ImportingHost final : public IBrowserFrameHost {
public:
    // Seven calls go straight to the wrapped host; the import query and stop are answered here.
    // The host is held by reference, so it has to outlive this object.
    explicit ImportingHost(IBrowserFrameHost& app) : m_app(app) {}
    bool QueryCloseFrame(CShellFrame* frame) override { return m_app.QueryCloseFrame(frame); }
    void OnBrowserFrameClose(CBrowser* browser) override { m_app.OnBrowserFrameClose(browser); }
    void OpenStartupWizard(HWND frame, int viewer, int found) override
    {
        m_app.OpenStartupWizard(frame, viewer, found);
    }
    void EnsureViewerFrame(CBrowser* browser) override { m_app.EnsureViewerFrame(browser); }
    bool OpenInViewer(CBrowser* browser, const std::vector<std::u16string>& paths, int index, std::uint32_t flags,
                      bool newFamily) override
    {
        return m_app.OpenInViewer(browser, paths, index, flags, newFamily);
    }
    bool ShowOnlineFrame(CBrowser* browser) override { return m_app.ShowOnlineFrame(browser); }
    void RefreshCategoryAccelerators(CBrowser* browser) override { m_app.RefreshCategoryAccelerators(browser); }
    // Hands out the state by value, so whatever the test writes into import counts from the
    // frame's next query on.
    ImportTaskState QueryImportTask() override { return import; }
    // Records the request and marks the stop as recorded, but leaves running as it is. The import
    // therefore looks busy yet stopping, which the third close of the import test depends on.
    void StopImportTask(HWND frame) override
    {
        ++stops;
        stoppedFor = frame;
        import.stopRecorded = true;
    }

    ImportTaskState import;
    int stops = 0;
    HWND stoppedFor = nullptr;

private:
    IBrowserFrameHost& m_app;
};

// The changed-folders test converts the same path in the same way for its messages, so the browsed
// entry and the posted change name the folder with equal text.
DirEntryRefCountPtr MakeFolderEntry(const std::filesystem::path& path)
{
    return MakeDirEntry(std::make_shared<CAsset>(orquil::text::Utf8ToUtf16(path.string()), DirEntryRefCountPtr(),
                                                 DirEntryRefCountPtr(), nullptr, false, false),
                        DirEntryRefCountPtr(), nullptr);
}

// The record is posted, not sent: the frame sees it only when events are processed, so a test has
// to call ProcessEvents() before it looks at the timer.
void PostFolderChange(HWND window, const std::u16string& path, bool delayed)
{
    auto record = std::make_unique<FolderChangeRecord>();
    record->path = path;
    record->delayed = delayed;
    // Ownership of the record moves into the message here; the local pointer is empty afterwards.
    orquil::window::PostOwnedMessage(window, WM_FOLDER_CHANGED, 0, std::move(record));
}

} // namespace

TEST_F(BrowserFrameFixture, TheDeferredStartUpSetsTheTaskPaneAndViewerTimersButNotForAHostedView)
{
    CBrowser* browser = OpenFrame();
    ASSERT_NE(browser, nullptr);
    const HWND window = browser->GetSafeHwnd();
    // The start-up message has run by now.
    EXPECT_EQ(clock.Period(window, kTaskPaneContextTimer), 200u);
    EXPECT_EQ(clock.Period(window, kViewerFrameTimer), 300u);

    // Both timers are removed first. Otherwise the periods from the start-up would still stand,
    // and the zeros expected below could not show that StartDeferredTimers() set nothing.
    KillTimer(window, kTaskPaneContextTimer);
    KillTimer(window, kViewerFrameTimer);
    browser->SetOnlineBrowser(true);
    browser->StartDeferredTimers();
    EXPECT_EQ(clock.Period(window, kTaskPaneContextTimer), 0u);
    EXPECT_EQ(clock.Period(window, kViewerFrameTimer), 0u);
    // The mark is taken back so that the frame closes as an ordinary one.
    browser->SetOnlineBrowser(false);
    CloseFrame(browser);
}

TEST_F(BrowserFrameFixture, ARunningImportKeepsTheFrameOpenAndAsksOnce)
{
    CBrowser* browser = OpenFrame();
    ASSERT_NE(browser, nullptr);
    IBrowserFrameHost* appHost = IBrowserFrameHost::Get();
    ASSERT_NE(appHost, nullptr);
    ImportingHost host(*appHost);
    host.import.running = true;
    IBrowserFrameHost::Set(&host);
    orquil::window::CScriptedPromptService prompts;
    orquil::window::SetPromptService(&prompts);
    // Turns null when the frame object is deleted, so the test can ask whether it still exists
    // without touching a dead pointer.
    QPointer<CBrowser> alive(browser);
    const HWND window = browser->GetSafeHwnd();

    // The questions and stops are running totals over the steps, not counts for one step. An
    // answer of 0 means that no answer is queued, because no prompt is expected.
    struct Step {
        const char* name;
        int answer;
        int questions;
        int stops;
    };
    // No keeps the import; Yes stops it; once stopping, the frame asks no more.
    const Step steps[] = {{"no", IDNO, 1, 0}, {"yes", IDYES, 2, 1}, {"already stopping", 0, 2, 1}};
    // The steps share one frame and one host, so their order matters. No gives 1 question and 0
    // stops, Yes raises that to 2 and 1, and the third close finds the stop recorded and leaves
    // both at 2 and 1.
    for (const Step& step : steps) {
        SCOPED_TRACE(step.name);
        if (step.answer != 0)
            prompts.QueueAnswer(step.answer);
        // The send returns after the frame has handled the close; processing events then lets
        // posted work run too, so a late close would be noticed by the checks below.
        SendMessageW(window, WM_CLOSE, 0, 0);
        ProcessEvents();
        ASSERT_FALSE(alive.isNull());
        EXPECT_NE(browser->GetSafeHwnd(), nullptr);
        EXPECT_EQ(browser->GetImportQuestions(), step.questions);
        EXPECT_EQ(host.stops, step.stops);
    }
    EXPECT_EQ(host.stoppedFor, window);
    const std::vector<orquil::window::CScriptedPromptService::Question> asked = prompts.Questions();
    // Three closes but two prompts: the service's own record has to agree with the frame's
    // question count.
    ASSERT_EQ(asked.size(), 2u);
    // The mask leaves just the button set, so icon and default-button bits in the type do not
    // matter.
    EXPECT_EQ(asked[0].type & MB_TYPEMASK, MB_YESNO);

    // With the import gone the close goes through.
    host.import = {};
    SendMessageW(window, WM_CLOSE, 0, 0);
    ProcessEvents();
    // A deleted frame and a frame that has lost its window both count as closed. The null test
    // comes first because the second half goes through the pointer.
    EXPECT_TRUE(alive.isNull() || alive->GetSafeHwnd() == nullptr);
    // The host and the prompt service set above are locals of this test, so both are replaced
    // before they go out of scope.
    IBrowserFrameHost::Set(appHost);
    orquil::window::SetPromptService(nullptr);
}

TEST_F(BrowserFrameFixture, TheBusyIndicatorLiesInTheStatusBarWhileABrowseRuns)
{
    CBrowser* browser = OpenFrame();
    ASSERT_NE(browser, nullptr);
    QPointer<QWidget> indicator(browser->GetBusyIndicator());
    ASSERT_FALSE(indicator.isNull());
    // The cast makes both sides QWidget pointers, so the same object is compared whatever class
    // GetStatusBar() returns.
    EXPECT_EQ(indicator->parentWidget(), static_cast<QWidget*>(browser->GetStatusBar()));
    // isHidden() looks at the widget's own state, whereas isVisible() would also depend on the
    // frame and the bar being shown.
    EXPECT_TRUE(indicator->isHidden());

    // The animated indicator with its label and percentage.
    auto* animation = dynamic_cast<CAnimateControl*>(indicator.data());
    ASSERT_NE(animation, nullptr);
    EXPECT_EQ(animation->GetDlgCtrlID(), CAnimateControl::kControlId);
    browser->ShowProgress();
    EXPECT_FALSE(indicator->isHidden());
    EXPECT_TRUE(animation->IsAnimating());
    EXPECT_EQ(animation->GetDisplayText(), u"0%") << "no caption: the percentage alone";
    const QRect bar = browser->GetStatusBar()->rect();
    // The geometry is in the parent's coordinates and the parent is the status bar, so it can be
    // held against the bar's own rect() without mapping.
    EXPECT_TRUE(bar.contains(indicator->geometry())) << indicator->geometry().x() << "," << indicator->geometry().y();
    EXPECT_EQ(indicator->height(), 16);
    browser->HideProgress();
    EXPECT_TRUE(indicator->isHidden());
    EXPECT_FALSE(animation->IsAnimating());

    // The frame's window going takes it along.
    CloseFrame(browser);
    // The QPointer is cleared by the widget's deletion, so this tells a deleted indicator from one
    // that is merely hidden.
    EXPECT_TRUE(indicator.isNull());
}

TEST_F(BrowserFrameFixture, ChangedFoldersAreHandledOnceAfterTheLastChange)
{
    orquil::test::ScopedTempDir folder;
    CBrowser* browser = OpenFrame();
    ASSERT_NE(browser, nullptr);
    CDirRefTable scope;
    scope.Add(MakeFolderEntry(folder.path()));
    // The folder is browsed first, so that the changes posted below concern what the frame is
    // showing.
    browser->BrowseEntries(scope);
    ProcessEvents();
    const HWND window = browser->GetSafeHwnd();
    const std::u16string path = orquil::text::Utf8ToUtf16(folder.path().string());
    // Nothing creates this subfolder, so its path is missing on disk from the start.
    const std::u16string gone = path + u"/gone";

    // A burst for one folder, and one for a folder that no longer exists.
    for (int i = 0; i < 10; ++i)
        PostFolderChange(window, path, true);
    PostFolderChange(window, gone, true);
    ProcessEvents();
    // Eleven messages have been handled by now and one timer of a second stands for all of them.
    EXPECT_EQ(clock.Period(window, kQueuedPathsTimer), 1000u);
    // Taken after the browse above, so that restarts it may have caused are not counted.
    const int restarts = browser->Calls().restarts;
    // The test clock runs the timer by hand, so nobody waits out the second.
    ASSERT_TRUE(clock.Fire(window, kQueuedPathsTimer));
    ProcessEvents();
    // The ten messages for one folder shrink to a single path, and the paths keep the order in
    // which they first arrived.
    EXPECT_EQ(browser->GetHandledPaths(), (std::vector<std::u16string>{path, gone}));
    // Two paths were handled but the browse restarts once: the restart belongs to the batch, not
    // to each path.
    EXPECT_EQ(browser->Calls().restarts, restarts + 1);
    // The timer ends with its batch; the next change has to set it anew.
    EXPECT_EQ(clock.Period(window, kQueuedPathsTimer), 0u);

    // A change the program made itself is handled at once.
    PostFolderChange(window, path, false);
    ProcessEvents();
    // No delay: the window layer's shortest period.
    const UINT immediate = clock.Period(window, kQueuedPathsTimer);
    // The exact period is the window layer's affair, so the test asks for a timer that is set and
    // shorter than the delayed one.
    EXPECT_GT(immediate, 0u);
    EXPECT_LT(immediate, 1000u);
    ASSERT_TRUE(clock.Fire(window, kQueuedPathsTimer));
    ProcessEvents();
    // Counted from the same start as before: one restart for the burst and one for the immediate
    // change.
    EXPECT_EQ(browser->Calls().restarts, restarts + 2);
    CloseFrame(browser);
}

TEST_F(BrowserFrameFixture, TheOnlineModeSwitchRemembersTheListsSelection)
{
    CBrowser* browser = OpenFrame();
    ASSERT_NE(browser, nullptr);
    CFileListController* list = browser->GetFileListController();
    CDirRefTable entries;
    for (const char* name : {"a", "b"})
        entries.Add(orquil::test::MakeNamedEntry(name));
    list->GetGroups().AddEntriesQuick(entries);
    // Together with the quick add above, this fills the list the way a finished browse would,
    // without reading a folder.
    list->OnBrowseFinished(false, false, {}, {});
    list->SelectAll();
    ProcessEvents();
    ASSERT_EQ(list->GetSelectedCount(), 2);
    // Emptied after selecting, so that whatever is found below was saved by the mode switch and
    // not earlier.
    list->ClearSavedSelection();

    SendMessageW(browser->GetSafeHwnd(), WM_MODE_ONLINE, 0, 0);
    // A reference into the list's controller, so it is read before the frame is closed. The send
    // above has already returned, so no events need processing.
    const SelectionSnapshot& saved = list->GetSavedSelection();
    EXPECT_EQ(saved.ids.size(), 2u);
    EXPECT_TRUE(saved.ids.count(entries.GetAt(0)->GetUniqueID()));
    EXPECT_TRUE(saved.ids.count(entries.GetAt(1)->GetUniqueID()));
    CloseFrame(browser);
}

TEST_F(BrowserFrameFixture, AFrameHandsItsColourManagerToTheDataManager)
{
    orquil::test::ScopedTempDir folder;
    // Declared after the temporary folder, so it is destroyed before the folder that its catalogue
    // path lies in.
    CDataManager data((folder.path() / "Catalog").u16string(), u"ORQVTAG", 0);
    data.SetCatalogCreator([](const std::u16string&) { return 513; });
    data.InitRootsAndOnline();
    // The frames' data manager, made before them.
    host.GetOrCreateDataManager(host.basePath, 0, 0);
    // Every manager the host has is pointed at the local data, before the first frame opens and
    // hands over its colour manager.
    for (auto& [path, manager] : host.managers)
        manager->dataSide = &data;
    // Empty before any frame exists, so the manager found below must have come from the first one.
    EXPECT_TRUE(data.GetColorManager().IsNull());

    CBrowser* first = OpenFrame();
    ASSERT_NE(first, nullptr);
    // Kept in a variable of its own, to compare with after the second frame has put its manager in
    // this one's place.
    const ColorManagerPtr made = data.GetColorManager();
    ASSERT_FALSE(made.IsNull());
    // A second frame's manager replaces the first one's.
    CBrowser* second = OpenFrame();
    ASSERT_NE(second, nullptr);
    // An empty pointer would also differ from the first manager, so both checks are needed to show
    // a replacement.
    EXPECT_FALSE(data.GetColorManager().IsNull());
    EXPECT_FALSE(data.GetColorManager() == made);
    CloseFrame(second);
    CloseFrame(first);
    // The managers belong to the host and the data to this test, so the pointers are cleared
    // before the data goes away.
    for (auto& [path, manager] : host.managers)
        manager->dataSide = nullptr;
}

TEST_F(BrowserFrameFixture, TheThumbnailBoxFollowsTheThumbnailOptions)
{
    CBrowser* browser = OpenFrame();
    ASSERT_NE(browser, nullptr);
    struct Case {
        int width;
        float aspect;
        LONG boxWidth;
        LONG boxHeight;
    };
    // A ratio above 1 is a portrait box of the width's height; products are cut, not rounded.
    const Case cases[] = {{130, 0.75f, 130, 97}, {200, 0.5f, 200, 100}, {200, 1.25f, 150, 200}, {160, 1.0f, 160, 160}};
    // 130 * 0.75 is 97.5 and is cut to 97. For 200 with 1.25 the height is 200 and the width 150,
    // which is 200 * (2 - 1.25); dividing 200 by 1.25 would give 160 instead.
    for (const Case& c : cases) {
        // Builds one number that names the case in a failure message: 130 with 0.75 shows as
        // 1300750.
        SCOPED_TRACE(c.width * 10000 + static_cast<int>(c.aspect * 1000));
        auto group = browser->GetFrameOptions()->GetThumbnailOptions();
        {
            // The inner block ends the guard before the frame is told to apply the options, so the
            // test no longer holds them by then.
            auto guard = group.GetGuard();
            CThumbnailOptions* values = guard.Lock();
            ASSERT_NE(values, nullptr);
            values->ThumbWidth = c.width;
            values->ThumbAspect = c.aspect;
        }
        browser->ApplyCrossModeOptionChanges(0x400);
        EXPECT_EQ(browser->GetThumbnailBox().cx, c.boxWidth);
        EXPECT_EQ(browser->GetThumbnailBox().cy, c.boxHeight);
    }
    CloseFrame(browser);
}

// A Manage frame is a consumer of the component manager for its life: components publish services
// and listen through it, the frame's selection changes reach its listeners, and once the frame is
// gone nothing of it is served.
TEST_F(BrowserFrameFixture, TheFrameIsAComponentConsumerWhileItLives)
{
    // Answers any GUID with itself, so comparing pointers is enough to see which object replied.
    struct Service : IComponentService {
        void* QueryService(const GUID*) override { return this; }
    };
    struct Listener : IComponentListener {
        std::vector<GUID> heard;
        void OnNotify(const GUID* guid, std::intptr_t argument) override
        {
            heard.push_back(*guid);
            EXPECT_EQ(argument, 0);
        }
    };
    // Declared before the Restore object, so it is destroyed after it: the static pointer is reset
    // while the manager still exists. It is also set before OpenFrame(), so the frame finds it
    // when it starts.
    CComponentManager manager;
    CBrowser::SetComponentManager(&manager);
    struct Restore {
        ~Restore() { CBrowser::SetComponentManager(nullptr); }
    } restore;
    CBrowser* browser = OpenFrame();
    ASSERT_NE(browser, nullptr);
    // The calls below go through the interface, which is what a component would be given.
    IBrowser& frame = *browser;
    EXPECT_EQ(frame.GetComponentManager(), &manager);

    const GUID guid{0x1234, 0x5678, 0x9abc, {1, 2, 3, 4, 5, 6, 7, 8}};
    Service service;
    frame.RegisterInterface(guid, &service);
    EXPECT_EQ(frame.GetInterface(guid), &service);
    EXPECT_EQ(manager.QueryService(browser, &guid), &service) << "the frame is the consumer";
    frame.UnregisterInterface(guid);
    EXPECT_EQ(frame.GetInterface(guid), nullptr);

    Listener listener;
    frame.AddInterfaceListener(CBrowser::kSelectionChangedGuid, &listener);
    // The listener is told during the call, so its record is checked without processing events. An
    // empty selection is enough to cause the notice.
    frame.SelectionChanged(CDirRefTable(), 0, 0);
    ASSERT_EQ(listener.heard.size(), 1u) << "a selection change is told to the listeners";
    EXPECT_EQ(listener.heard[0], CBrowser::kSelectionChangedGuid);
    frame.RemoveInterfaceListener(CBrowser::kSelectionChangedGuid, &listener);
    frame.SelectionChanged(CDirRefTable(), 0, 0);
    EXPECT_EQ(listener.heard.size(), 1u);

    // Registered again and left in place, so that it is the close, not an unregister call, that
    // ends the service.
    frame.RegisterInterface(guid, &service);
    // Converted while the frame still exists; after the close the test uses it just as the key for
    // the lookup.
    IComponentConsumer* consumer = browser;
    CloseFrame(browser);
    EXPECT_EQ(manager.QueryService(consumer, &guid), nullptr) << "the closed frame left the manager";
}

TEST_F(BrowserFrameFixture, ClosingTheLastManageWindowOffersToEmbedWhatIsPendingUnlessTurnedOff)
{
    int offers = 0;
    bool quiet = false;
    CBrowser::EmbedServices services;
    const DirEntryRefCountPtr pending = orquil::test::MakeNamedEntry("pending.jpg");
    // Reports one local entry on each call, so whether an offer comes depends on the option and on
    // the open windows alone.
    services.collectPending = [&pending](CBrowser&, CDirRefTable& local, CDirRefTable&) {
        local.Add(pending);
        return true;
    };
    // Counts the offers and notes how they were asked. Cancelling ends the matter there, so the
    // run service can stay empty.
    services.choose = [&](CBrowser&, CBrowser::EmbedChoices& choices) -> INT_PTR {
        ++offers;
        quiet = choices.quiet;
        return IDCANCEL;
    };
    services.run = [](CBrowser&, CBrowser::EmbedRun&) {};
    CBrowser::SetEmbedServices(services);
    // The services capture locals of this test by reference. The destructor takes them out before
    // those locals go, also when an assertion leaves the test early.
    struct Restore {
        ~Restore() { CBrowser::SetEmbedServices({}); }
    } restore;
    // The guard lives until the lambda returns, so the option is free again before any frame
    // closes.
    const auto setDontShow = [](CBrowser* frame, DWORD value) {
        auto group = frame->GetOptions()->GetBrowserOptions();
        auto guard = group.GetGuard();
        guard.Lock()->DontShowEmbedZELInfo = value;
    };
    struct Case {
        const char* name;
        DWORD dontShow;
        int frames;
        int offers; // when the first of the frames closes, then when the last one does
        int lastOffers;
    };
    const Case cases[] = {
        {"turned off", 1, 1, 0, 0},
        {"the only window", 0, 1, 1, 1},
        {"another window stays open", 0, 2, 0, 1},
    };
    // With two windows the first close makes no offer and the last one makes it, so the count goes
    // from 0 to 1. With one window there is no second close and both expected values are the same.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::vector<CBrowser*> frames;
        for (int i = 0; i < c.frames; ++i) {
            frames.push_back(OpenFrame());
            ASSERT_NE(frames.back(), nullptr);
            setDontShow(frames.back(), c.dontShow);
        }
        // Reset after the frames are open, so that just the closes of this case are counted.
        offers = 0;
        CloseFrame(frames.front());
        EXPECT_EQ(offers, c.offers);
        if (c.frames > 1)
            CloseFrame(frames.back());
        EXPECT_EQ(offers, c.lastOffers);
        // The flag is written when an offer is made; without one it would still hold the value of
        // an earlier case.
        if (offers > 0) {
            EXPECT_TRUE(quiet) << "asked as the closing question, with its do-not-show box";
        }
    }
}

TEST_F(BrowserFrameFixture, ThePaneThatHadTheFocusIsRecordedWhenTheFrameIsLeftAndGetsItBack)
{
    CBrowser* browser = OpenFrame();
    ASSERT_NE(browser, nullptr);
    QDockWidget* folders = browser->GetPane(VIEW_FOLDERTREE);
    ASSERT_NE(folders, nullptr);
    folders->show();
    ProcessEvents();
    // Focus goes to the content of the dock, or to the dock itself when it has none.
    QWidget* tree = folders->widget() ? folders->widget() : folders;
    QWidget* list = browser->GetFileListController()->GetListWidget();
    ASSERT_NE(list, nullptr);
    struct Case {
        const char* name;
        bool treeShown;   // the folder pane is still open when the frame comes back
        bool focusKept;   // the toolkit gave the focus back by itself
        QWidget* expected;
    };
    const Case cases[] = {
        {"the focus came back by itself", true, true, tree},
        {"lost focus goes to the recorded pane", true, false, tree},
        {"the recorded pane closed: the list", false, false, list},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The last case hides the pane and a hidden widget cannot take the focus, so each round
        // shows it first.
        folders->show();
        tree->setFocus();
        ProcessEvents();
        browser->RecordFocusPane();
        EXPECT_EQ(browser->GetFocusPane(), kPaneFolderTree);
        // The focus moves to the list and is recorded again, to show that a second call does not
        // overwrite a pane still waiting to be restored.
        list->setFocus();
        browser->RecordFocusPane();
        EXPECT_EQ(browser->GetFocusPane(), kPaneFolderTree) << "recorded once until it is used";
        tree->setFocus();
        if (!c.treeShown)
            folders->hide();
        // Both are cleared, because hiding the folder pane may already have passed the focus on to
        // another widget.
        if (!c.focusKept)
            tree->clearFocus(), list->clearFocus();
        ProcessEvents();
        browser->RestoreFocusPane();
        ProcessEvents();
        // -1 means that nothing is recorded, which is what lets the next round record a pane
        // again.
        EXPECT_EQ(browser->GetFocusPane(), -1) << "used up";
        const QWidget* focus = QApplication::focusWidget();
        ASSERT_NE(focus, nullptr);
        // The focus may land on a child of the pane, so an ancestor match counts as well.
        EXPECT_TRUE(focus == c.expected || c.expected->isAncestorOf(focus));
    }
    CloseFrame(browser);
}

TEST_F(BrowserFrameFixture, AColourChangeReachesEachWindowOfTheFrameOnce)
{
    CBrowser* browser = OpenFrame();
    ASSERT_NE(browser, nullptr);
    struct Counting : CWnd {
        using CWnd::CWnd;
        // Counts the message and still passes it on, so the base class treats it as it would for
        // any other window.
        LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override
        {
            if (message == WM_SYSCOLORCHANGE)
                ++heard;
            return CWnd::WindowProc(message, wParam, lParam);
        }
        int heard = 0;
    };
    // A window right under the frame, one inside a plain container, and one under another window
    // (that window passes it on itself, if at all).
    auto* direct = new Counting(browser);
    direct->Create(u"", RECT{0, 0, 10, 10}, browser, 0);
    // A bare QWidget, not a CWnd: the frame has to look through it to reach the window inside.
    auto* container = new QWidget(browser);
    auto* contained = new Counting(container);
    contained->Create(u"", RECT{0, 0, 10, 10}, container, 0);
    auto* nested = new Counting(direct);
    nested->Create(u"", RECT{0, 0, 5, 5}, direct, 0);
    // The frame may have had colour changes before, so its count is compared with this start.
    const int before = browser->Calls().sysColorChanges;
    SendMessageW(browser->GetSafeHwnd(), WM_SYSCOLORCHANGE, 0, 0);
    EXPECT_EQ(browser->Calls().sysColorChanges, before + 1);
    EXPECT_EQ(direct->heard, 1);
    EXPECT_EQ(contained->heard, 1);
    // Zero shows that the frame stops at the first window on each branch; going further down could
    // tell a nested window twice.
    EXPECT_EQ(nested->heard, 0) << "its own window above it decides";
    delete container;
    delete direct;
    CloseFrame(browser);
}
