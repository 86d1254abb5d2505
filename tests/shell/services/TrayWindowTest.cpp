// The tray window's messages and commands over a fake application and notification area.
#include "TrayTestSupport.h"
#include "tests/support/WaitUntil.h"

#include "app/SingleInstance.h"
#include "shell/services/PhotoEditors.h"
#include "shell/services/ShellConstants.h"
#include "shell/services/StandInScreenCaptureDlg.h"
#include "core/CFeatureTable.h"
#include "core/RegistrySettings.h"
#include "core/ui/WindowState.h"
#include "platform/kernel/CommandRunner.h"
#include "platform/kernel/Synch.h"
#include "platform/registry/Registry.h"
#include "platform/widgets/CQtPromptService.h"
#include "platform/window/PromptService.h"
#include "platform/window/WindowFunctions.h"
#include "platform/window/WindowMessages.h"

#include <QApplication>
#include <QDialog>
#include <QMessageBox>
#include <QTimer>

#include <atomic>
#include <chrono>
#include <thread>

namespace {

using orquil::test::DrainPostedMessages;
using orquil::test::FakeTrayHost;
using orquil::test::FakeTrayIcon;

/// Answers every xdg-mime query with one desktop file and counts the calls.
class FakeMimeRunner final : public orquil::CommandRunner {
public:
    explicit FakeMimeRunner(std::string answer) : m_answer(std::move(answer)) {}
    // Only the first argument decides the outcome: "query" gives the stored name and a line feed,
    // as a command's output would end, and any other call gives an empty output. The program name
    // and the third parameter are ignored.
    orquil::CommandResult Run(const std::string&, const std::vector<std::string>& arguments, std::string_view) override
    {
        ++calls;
        // The emptiness test has to come first, because indexing an empty vector is undefined.
        if (!arguments.empty() && arguments[0] == "default")
            ++defaults;
        orquil::CommandResult result;
        // Both fields are set so that the result reads as a program that started and succeeded,
        // whatever the arguments were.
        result.started = true;
        result.exitStatus = 0;
        if (!arguments.empty() && arguments[0] == "query")
            result.output = m_answer + "\n";
        return result;
    }
    // Atomic because the association check calls Run from its own thread while the test thread
    // polls the count.
    std::atomic<int> calls{0};
    std::atomic<int> defaults{0}; ///< "xdg-mime default" runs

private:
    std::string m_answer;
};

// SetUp does not make the window. Each test calls Create() itself after it has set the options,
// since creating the window is what starts the association check.
class TrayWindowTest : public testing::Test {
protected:
    // Runs once before the first test of the suite. Qt needs its application object before any
    // widget is made, and the window's texts come from the loaded bundle.
    static void SetUpTestSuite()
    {
        orquil::test::TrayTestApp();
        ASSERT_TRUE(orquil::lang::LoadBundle(ORQUIL_LANG_DIR "/1033/OrquilVantor7.rcc"));
    }

    void SetUp() override
    {
        // With 0 here Create() starts no association check, so only the tests that set the option
        // to 1 run one.
        host.Global().VerifyFileAssocs = 0;
        // What an earlier case answered is not this one's.
        StoreAssociationCheck(1);
        // The recorded runs are static and outlive a test. Left uncleared, they would falsify the
        // run counts that later tests compare.
        CScreenCaptureDlg::Runs().clear();
    }

    // Runs even after a failed ASSERT, so process-wide settings changed by one test do not reach
    // the next.
    void TearDown() override
    {
        // The window goes first, which also ends a check that is still running, before the
        // settings below change.
        tray.reset();
        SetFeatureEnabled(kFeatureScreenCapture, TRUE);
        SetPhotoEditorLoader({});
    }

    // The new window is constructed before the assignment destroys an old one. A test that wants
    // only one window at a time must reset `tray` first, as the loop in NewViewerPlacement does.
    CTrayWnd& Create()
    {
        tray = std::make_unique<CTrayWnd>(host, std::make_unique<FakeTrayIcon>(icon));
        EXPECT_TRUE(tray->CreateHidden());
        return *tray;
    }

    // Posts rather than sends, so the window sees nothing until DrainPostedMessages() runs. The
    // icon's identifier travels in wParam and the mouse message in lParam.
    void Notify(WPARAM id, UINT mouseMessage)
    {
        PostMessage(tray->GetSafeHwnd(), WM_TRAY_NOTIFY, id, static_cast<LPARAM>(mouseMessage));
    }

    // Declared before `tray`: members are destroyed in reverse order, so a window that is still
    // there goes before the host it was made with.
    FakeTrayHost host;
    // Shared with the FakeTrayIcon that the window owns. The test's own pointer keeps the state
    // readable after the window and its icon object are gone.
    std::shared_ptr<FakeTrayIcon::State> icon = std::make_shared<FakeTrayIcon::State>();
    std::unique_ptr<CTrayWnd> tray;
};

TEST_F(TrayWindowTest, HiddenWindowWithTitleAndIcon)
{
    CTrayWnd& window = Create();
    EXPECT_FALSE(window.isVisible());
    EXPECT_EQ(window.windowTitle(), QStringLiteral("Orquil-Tray"));
    // A second call on a window that already exists reports failure instead of making another one.
    EXPECT_FALSE(window.CreateHidden());
    // Creating the window has not put the icon up here; AddTrayIcon() does that and
    // RemoveTrayIcon() undoes it.
    EXPECT_FALSE(icon->shown);
    EXPECT_EQ(window.AddTrayIcon(), TRUE);
    EXPECT_TRUE(icon->shown);
    EXPECT_EQ(icon->tip, QStringLiteral("Orquil Vantor 7"));
    EXPECT_EQ(window.RemoveTrayIcon(), TRUE);
    EXPECT_FALSE(icon->shown);
    window.AddTrayIcon();
    // Destroying the window takes the icon away.
    tray.reset();
    EXPECT_FALSE(icon->shown);
}

TEST_F(TrayWindowTest, NotificationsByMouseMessage)
{
    Create();
    // Another identifier, a right-button-up and a mouse move do nothing.
    Notify(1002, WM_LBUTTONDOWN);
    Notify(kTrayIconId, WM_RBUTTONUP);
    Notify(kTrayIconId, WM_MOUSEMOVE);
    // Without this drain the two checks below would pass merely because the messages were still
    // queued.
    DrainPostedMessages();
    EXPECT_TRUE(host.calls.empty());
    EXPECT_EQ(icon->menus, 0);

    // A double-click: its button-down brings the frames forward, then one Manage window opens.
    Notify(kTrayIconId, WM_LBUTTONDOWN);
    Notify(kTrayIconId, WM_LBUTTONDBLCLK);
    DrainPostedMessages();
    // The whole list is compared: the button-down accounts for "front" and the double-click for
    // "browser" alone, so the second message must not bring the frames forward again.
    EXPECT_EQ(host.calls, (std::vector<std::string>{"front", "browser"}));
}

TEST_F(TrayWindowTest, IconActivationsReachTheWindowProcedure)
{
    Create();
    // Creating the window is what sets the handler. The assertion ends the test before an unset
    // one could be called.
    ASSERT_TRUE(icon->handler);
    // The handler gets only the mouse message, without an icon identifier, and must still lead to
    // the same "front" that Notify() with kTrayIconId produces.
    icon->handler(WM_LBUTTONDOWN);
    DrainPostedMessages();
    EXPECT_EQ(host.calls, std::vector<std::string>{"front"});
}

TEST_F(TrayWindowTest, MenuItemsFollowTheScreenCaptureFeature)
{
    Create();
    // The fake menu returns this value as the user's pick, so the right click below runs the About
    // command without a real popup.
    icon->choice = ID_TRAY_ABOUT;
    Notify(kTrayIconId, WM_RBUTTONDOWN);
    DrainPostedMessages();
    EXPECT_EQ(icon->menus, 1);
    EXPECT_EQ(icon->menuCommands,
              (std::vector<UINT>{ID_TRAY_SCREENCAPTURE, ID_TRAY_BROWSE, ID_TRAY_NEWVIEWER, ID_TRAY_ABOUT, ID_TRAY_EXIT}));
    EXPECT_EQ(icon->defaultCommand, ID_TRAY_ABOUT);
    EXPECT_EQ(host.calls, std::vector<std::string>{"about"});
    EXPECT_EQ(host.aboutOwner, tray->GetSafeHwnd());

    // The same window is kept. The feature is read each time the menu is built, so the next right
    // click already lacks the capture entry.
    SetFeatureEnabled(kFeatureScreenCapture, FALSE);
    // 0 is no command identifier and stands for a menu closed without a pick.
    icon->choice = 0;
    Notify(kTrayIconId, WM_RBUTTONDOWN);
    DrainPostedMessages();
    EXPECT_EQ(icon->menuCommands,
              (std::vector<UINT>{ID_TRAY_BROWSE, ID_TRAY_NEWVIEWER, ID_TRAY_ABOUT, ID_TRAY_EXIT}));
    // Sent directly, past the menu that no longer offers it: the command itself must also respect
    // the feature, since hiding the entry would not stop a WM_COMMAND from elsewhere.
    SendMessage(tray->GetSafeHwnd(), WM_COMMAND, ID_TRAY_SCREENCAPTURE, 0);
    EXPECT_TRUE(CScreenCaptureDlg::Runs().empty());
}

TEST_F(TrayWindowTest, ScreenCaptureGetsFramesEditorAndKeys)
{
    Create();
    QWidget frame;
    host.frames = {&frame};
    // The loader is called while the command runs and receives a list whose key path is already
    // filled in: the program key with "\\Editors" added. It supplies the editors and the default
    // index.
    SetPhotoEditorLoader([](CPhotoEditorList& list) {
        EXPECT_EQ(list.keyPath, u"Software\\ZEL Systems\\Orquil Vantor\\70\\Editors");
        list.editors = {{u"/opt/editors/first"}, {u"/opt/editors/second"}};
        // The index counts from 0, so 1 picks "/opt/editors/second", which the recorded run must
        // name.
        list.defaultIndex = 1;
    });
    SendMessage(tray->GetSafeHwnd(), WM_COMMAND, ID_TRAY_SCREENCAPTURE, 0);
    // Must stop the test on a mismatch, because front() on an empty container is undefined.
    ASSERT_EQ(CScreenCaptureDlg::Runs().size(), 1u);
    const CScreenCaptureDlg::Run& run = CScreenCaptureDlg::Runs().front();
    EXPECT_EQ(run.launchFlag, 1);
    EXPECT_EQ(run.windowsToMinimise, std::vector<QWidget*>{&frame});
    EXPECT_EQ(run.editorProgram, u"/opt/editors/second");
    EXPECT_EQ(run.fixedOutputFolder, 0);
    EXPECT_EQ(run.programKey, u"Software\\ZEL Systems\\Orquil Vantor\\70");
    EXPECT_EQ(run.owner, tray->GetSafeHwnd());
    EXPECT_EQ(run.helpFile, u"OrquilVantor7.chm");

    // A default index outside the list names no editor.
    SetPhotoEditorLoader([](CPhotoEditorList& list) {
        list.editors = {{u"/opt/editors/first"}};
        // With a single editor only index 0 is valid. Index 3 must give an empty program name,
        // neither a read past the end nor a fallback to the first editor.
        list.defaultIndex = 3;
    });
    SendMessage(tray->GetSafeHwnd(), WM_COMMAND, ID_TRAY_SCREENCAPTURE, 0);
    ASSERT_EQ(CScreenCaptureDlg::Runs().size(), 2u);
    EXPECT_EQ(CScreenCaptureDlg::Runs().back().editorProgram, u"");

    // The application's dialog takes the runs over: its result comes back, nothing is recorded.
    std::vector<std::vector<QWidget*>> handed;
    // While a runner is set, the command hands its settings to it instead of adding to Runs(),
    // which is why the count below stays at 2.
    CScreenCaptureDlg::SetRunner([&handed](QWidget*, const CScreenCaptureDlg::Run& settings) {
        handed.push_back(settings.windowsToMinimise);
        return static_cast<INT_PTR>(IDOK);
    });
    SendMessage(tray->GetSafeHwnd(), WM_COMMAND, ID_TRAY_SCREENCAPTURE, 0);
    // The runner is static and captures the local `handed` by reference, so it has to be removed
    // before this test ends. TearDown does not do it.
    CScreenCaptureDlg::SetRunner({});
    EXPECT_EQ(CScreenCaptureDlg::Runs().size(), 2u);
    EXPECT_EQ(handed, std::vector<std::vector<QWidget*>>{{&frame}});
}

TEST_F(TrayWindowTest, ExitClosesTheWindowOnlyWhenEveryFrameWent)
{
    Create();
    // The handle is kept in a local so that IsWindow() can still be asked about it once the window
    // is gone.
    const HWND window = tray->GetSafeHwnd();
    // The host reports that not every frame closed, so the exit must stop there and leave the tray
    // window alive.
    host.framesClose = false;
    SendMessage(window, WM_COMMAND, ID_TRAY_EXIT, 0);
    EXPECT_TRUE(IsWindow(window));
    host.framesClose = true;
    SendMessage(window, WM_COMMAND, ID_TRAY_EXIT, 0);
    EXPECT_FALSE(IsWindow(window));
    // Two entries show that the second exit asked the frames again instead of relying on the first
    // refusal.
    EXPECT_EQ(host.calls, (std::vector<std::string>{"close-all", "close-all"}));
}

// Each case stores one form of the placement value, opens a viewer through the command and checks
// how it is shown. A value that is absent or has the wrong size counts as none and gives a
// maximised viewer; a stored minimised state must come up neither minimised nor maximised.
TEST_F(TrayWindowTest, NewViewerPlacement)
{
    struct Case {
        const char* label;
        std::vector<BYTE> stored; // empty: no value
        bool maximised;
    };
    WINDOWPLACEMENT minimised;
    minimised.showCmd = SW_SHOWMINIMIZED;
    minimised.rcNormalPosition = {10, 10, 410, 310};
    // The registry value is the raw structure, so the test builds it by copying bytes.
    std::vector<BYTE> minimisedBytes(sizeof minimised);
    std::memcpy(minimisedBytes.data(), &minimised, sizeof minimised);
    // Four bytes short of the structure. The content is otherwise the same as in the valid case,
    // so only the size can make the result differ.
    std::vector<BYTE> shortBytes(minimisedBytes.begin(), minimisedBytes.end() - 4);
    const Case cases[] = {
        {"no value", {}, true},
        {"stored minimised", minimisedBytes, false},
        {"wrong size", shortBytes, true},
    };
    for (const Case& c : cases) {
        CRegistrySettings key;
        // The value lives under the same key the window reads, and stays there between cases, so
        // every pass either writes or deletes it.
        key.SetWriteKey(HKEY_CURRENT_USER, kProgramRegistryKey);
        if (c.stored.empty())
            key.DeleteValue(u"ModeWndPos");
        else
            key.WriteBinary(u"ModeWndPos", c.stored.data(), static_cast<DWORD>(c.stored.size()));

        // A fresh widget for each case, because a viewer left visible or maximised by the previous
        // one would hide a wrong result.
        QWidget viewer;
        host.viewer = &viewer;
        host.calls.clear();
        Create();
        SendMessage(tray->GetSafeHwnd(), WM_COMMAND, ID_TRAY_NEWVIEWER, 0);
        // The order matters: the viewer has to exist before its title can be set.
        EXPECT_EQ(host.calls, (std::vector<std::string>{"viewer", "title"})) << c.label;
        EXPECT_TRUE(viewer.isVisible()) << c.label;
        EXPECT_EQ(viewer.isMaximized(), c.maximised) << c.label;
        EXPECT_FALSE(viewer.isMinimized()) << c.label;
        tray.reset();
        // The viewer leaves scope at the end of this pass, so the host must not keep its address.
        // The null also sets up the check after the loop.
        host.viewer = nullptr;
    }
    // No viewer made: nothing else happens.
    host.calls.clear();
    Create();
    SendMessage(tray->GetSafeHwnd(), WM_COMMAND, ID_TRAY_NEWVIEWER, 0);
    EXPECT_EQ(host.calls, std::vector<std::string>{"viewer"});
}

TEST_F(TrayWindowTest, ForwardedRequestsRunAndAreFreed)
{
    Create();
    const HWND window = tray->GetSafeHwnd();
    // Ownership of the string moves into the message, and the window takes it back when it handles
    // the request.
    ASSERT_TRUE(orquil::window::PostOwnedMessage(window, WM_FORWARDED_REQUEST, 0,
                                                 std::make_unique<std::u16string>(u"[open(\"/tmp/a.jpg\")]")));
    // A payload of another type is freed with its message, never run.
    ASSERT_TRUE(orquil::window::PostOwnedMessage(window, WM_FORWARDED_REQUEST, 0, std::make_unique<int>(5)));
    DrainPostedMessages();
    EXPECT_EQ(host.requests, std::vector<std::u16string>{u"[open(\"/tmp/a.jpg\")]"});
    // One still queued when the window goes is freed by the queue.
    ASSERT_TRUE(orquil::window::PostOwnedMessage(window, WM_FORWARDED_REQUEST, 0,
                                                 std::make_unique<std::u16string>(u"[cmd-line()]")));
    tray.reset();
    DrainPostedMessages();
    // Still the one request from before the window went: the queued "[cmd-line()]" never reached
    // the host.
    EXPECT_EQ(host.requests.size(), 1u);
}

TEST_F(TrayWindowTest, IconComesBackWhenANotificationAreaAppears)
{
    // The option is 0 and the icon still comes up below, so this path follows the notification
    // area and not the option.
    host.Global().ShowTrayIcon = 0;
    icon->available = false;
    Create();
    const HWND window = tray->GetSafeHwnd();
    // The tick is sent by hand, so the test need not wait for a real timer. This first one finds
    // no area and must show nothing.
    SendMessage(window, WM_TIMER, kTrayHostPollTimer, 0);
    EXPECT_EQ(icon->shows, 0);
    icon->available = true;
    // The area was absent at the last tick and is present now. That change shows the icon, so the
    // window has to remember what the previous tick found.
    SendMessage(window, WM_TIMER, kTrayHostPollTimer, 0);
    EXPECT_EQ(icon->shows, 1);
    EXPECT_TRUE(icon->shown);
    // Only the appearance counts, not every tick.
    SendMessage(window, WM_TIMER, kTrayHostPollTimer, 0);
    EXPECT_EQ(icon->shows, 1);
    // The registered notice does the same.
    ASSERT_NE(tray->GetTaskbarCreatedMessage(), 0u);
    // The notice shows the icon again although it is already up and the area was already known:
    // the count goes from 1 to 2, unlike after the repeated tick.
    SendMessage(window, tray->GetTaskbarCreatedMessage(), 0, 0);
    EXPECT_EQ(icon->shows, 2);
}

TEST_F(TrayWindowTest, WaitMessageReturnsOnceTheHandleIsSignalled)
{
    Create();
    // Manual-reset and not yet signalled. It has to stay signalled after the window's wait: an
    // auto-reset event would be consumed by that wait, and the later check with a zero timeout
    // would fail.
    HANDLE event = CreateEventW(nullptr, TRUE, FALSE, nullptr);
    // A second thread must set the event, because SendMessage keeps this one inside the window
    // procedure until the wait is over.
    std::thread signaller([event] {
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
        SetEvent(event);
    });
    EXPECT_EQ(SendMessage(tray->GetSafeHwnd(), WM_TRAY_WAIT_HANDLE, 0, reinterpret_cast<LPARAM>(event)), 0);
    EXPECT_EQ(WaitForSingleObject(event, 0), WAIT_OBJECT_0);
    // Joined before the handle is closed, so the thread cannot use a closed handle. Destroying a
    // thread that was not joined would end the process.
    signaller.join();
    CloseHandle(event);
}

TEST_F(TrayWindowTest, DeactivationLeavesTheFramesAlone)
{
    Create();
    // FALSE in wParam means that the application is losing activation, not gaining it.
    SendMessage(tray->GetSafeHwnd(), WM_ACTIVATEAPP, FALSE, 0);
    EXPECT_TRUE(host.calls.empty());
}

TEST_F(TrayWindowTest, NoAssociationCheckWhenSwitchedOff)
{
    FakeMimeRunner runner("other.desktop");
    // The runner is a process-wide pointer, here to a local object. The former one goes back at
    // the end, after the window is gone, so no check can reach the fake once it has left scope.
    orquil::CommandRunner* previous = orquil::SetCommandRunner(&runner);
    Create();
    EXPECT_FALSE(tray->IsAssociationCheckRunning());
    tray.reset();
    EXPECT_EQ(runner.calls.load(), 0);
    orquil::SetCommandRunner(previous);
}

TEST_F(TrayWindowTest, NoAssociationCheckWithoutTheViewerProgram)
{
    FakeMimeRunner runner("other.desktop");
    orquil::CommandRunner* previous = orquil::SetCommandRunner(&runner);
    host.viewerInstalled = false;
    // The option is on, so the missing viewer program is the only thing that can hold the check
    // back.
    host.Global().VerifyFileAssocs = 1;
    Create();
    EXPECT_FALSE(tray->IsAssociationCheckRunning());
    tray.reset();
    EXPECT_EQ(runner.calls.load(), 0);
    EXPECT_EQ(host.Global().VerifyFileAssocs, 1u); // asked again once the viewer is there
    orquil::SetCommandRunner(previous);
}

TEST_F(TrayWindowTest, AssociationCheckAsksOnTheWindowThreadAndStoresNo)
{
    FakeMimeRunner runner("other.desktop");
    orquil::CommandRunner* previous = orquil::SetCommandRunner(&runner);
    orquil::window::CScriptedPromptService prompts;
    orquil::window::CScopedPromptService scoped(&prompts);
    // Queued before Create(), because the question may come as soon as messages are handled.
    prompts.QueueAnswer(IDNO);
    host.Global().VerifyFileAssocs = 1;
    Create();
    EXPECT_TRUE(tray->IsAssociationCheckRunning());
    // Waits up to 3000 times 10 ms, about 30 seconds. The drain is essential: the question is
    // asked on this thread, so a loop that only slept would never see it.
    for (int i = 0; i < 3000 && prompts.Questions().empty(); ++i) {
        DrainPostedMessages();
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    // Destroying the window ends the check and its use of the options before they are read below.
    tray.reset();
    ASSERT_EQ(prompts.Questions().size(), 1u);
    // The mask keeps only the button set, so the icon and default-button flags can change without
    // failing this.
    EXPECT_EQ(prompts.Questions().front().type & MB_TYPEMASK, MB_YESNO);
    auto guard = host.options.GetGuard();
    EXPECT_EQ(guard.Lock()->VerifyFileAssocs, 0u);
    // The MIME database is read on the check's own thread: the first window does not wait for it.
    EXPECT_NE(host.mimeTypesThread, std::thread::id());
    // The line above proves that the types were read at all, since a default id names no thread;
    // this one proves that it was not the window's thread that read them.
    EXPECT_NE(host.mimeTypesThread, std::this_thread::get_id());
    orquil::SetCommandRunner(previous);
}

TEST_F(TrayWindowTest, TheQuestionWaitsForTheStartUpPanelAndIsNotAskedAfterTheOtherProgramsNo)
{
    FakeMimeRunner runner("other.desktop");
    orquil::CommandRunner* previous = orquil::SetCommandRunner(&runner);
    orquil::window::CScriptedPromptService prompts;
    orquil::window::CScopedPromptService scoped(&prompts);
    prompts.QueueAnswer(IDNO);
    // The start-up panel waits for the user while the check runs; the user closes it a second
    // after the check has asked the desktop about every type, while the question waits.
    QDialog panel;
    // Shown without exec(), so the test goes on running while Qt still reports the panel as the
    // active modal widget, the state the question has to wait for.
    panel.setWindowModality(Qt::ApplicationModal);
    panel.show();
    ASSERT_EQ(QApplication::activeModalWidget(), &panel);
    // 99 cannot come from the test itself. If the panel never finished, the value would stay and
    // the later comparison with 0 would fail.
    std::size_t askedWhileShown = 99;
    QObject::connect(&panel, &QDialog::finished, [&] { askedWhileShown = prompts.Questions().size(); });
    int ticks = 0;
    QTimer user;
    // The && keeps `ticks` at 0 until the runner has been called at least once per type. Ten ticks
    // of 100 ms then pass, giving a question that does not wait a full second to appear wrongly.
    // Comparing with == 10 closes the panel once only.
    QObject::connect(&user, &QTimer::timeout, [&] {
        if (runner.calls.load() >= static_cast<int>(host.mimeTypes.size()) && ++ticks == 10)
            panel.close();
    });
    user.start(100);
    host.Global().VerifyFileAssocs = 1;
    Create();
    ASSERT_TRUE(tray->IsAssociationCheckRunning());
    orquil::test::WaitUntil([&] { return !prompts.Questions().empty(); }, DrainPostedMessages);
    EXPECT_EQ(askedWhileShown, 0u) << "the question stood over the start-up panel";
    EXPECT_EQ(prompts.Questions().size(), 1u);
    tray.reset();

    // The stand-alone viewer had its No meanwhile: this program does not ask, and keeps the No.
    ASSERT_TRUE(StoreAssociationCheck(0));
    // The option in memory says "ask" while the stored value says No, so the check has to look at
    // the stored one before it asks.
    host.Global().VerifyFileAssocs = 1;
    // The prompt service keeps its earlier question, so the second half compares against this
    // count instead of zero.
    const std::size_t asked = prompts.Questions().size();
    Create();
    // Either outcome ends the wait: the check has finished, or it has taken over the stored No.
    orquil::test::WaitUntil([&] { return !tray->IsAssociationCheckRunning() || host.Global().VerifyFileAssocs == 0; },
                            DrainPostedMessages);
    tray.reset();
    EXPECT_EQ(prompts.Questions().size(), asked);
    EXPECT_EQ(host.Global().VerifyFileAssocs, 0u);
    orquil::SetCommandRunner(previous);
}

TEST_F(TrayWindowTest, AnExitWhileTheQuestionStandsBehindAnotherWindowEndsTheQuestion)
{
    FakeMimeRunner runner("other.desktop");
    orquil::CommandRunner* previous = orquil::SetCommandRunner(&runner);
    // Real message boxes instead of scripted answers, because the test is about a box that stands
    // open while the program exits.
    orquil::widgets::CQtPromptService boxes;
    orquil::window::CScopedPromptService scoped(&boxes);
    host.Global().VerifyFileAssocs = 1;
    Create();
    // Finds the question by what can be observed: a visible message box whose parent is the tray
    // window.
    const auto question = [this]() -> QMessageBox* {
        for (QWidget* window : QApplication::topLevelWidgets())
            if (auto* box = qobject_cast<QMessageBox*>(window); box && box->isVisible() && box->parentWidget() == tray.get())
                return box;
        return nullptr;
    };
    // Once the question shows, another window waits for the user above it, and the program exits.
    QDialog other;
    other.setWindowModality(Qt::ApplicationModal);
    bool exited = false;
    QTimer user;
    // The question runs an event loop of its own, and that loop also serves this timer, so the
    // callback can act while the box is open.
    QObject::connect(&user, &QTimer::timeout, [&] {
        if (exited || !question())
            return;
        other.show();
        exited = true;
        // Posted, not sent: the callback returns first, and the close is then handled from the
        // question's own loop.
        PostMessage(tray->GetSafeHwnd(), WM_CLOSE, 0, 0);
    });
    user.start(50);
    orquil::test::WaitUntil([&] { return exited && !tray->IsAssociationCheckRunning(); }, DrainPostedMessages,
                            std::chrono::seconds(20));
    user.stop();
    EXPECT_TRUE(exited) << "the question never showed";
    EXPECT_EQ(question(), nullptr) << "the question still waits for an answer, unseen";
    EXPECT_FALSE(tray->IsAssociationCheckRunning()) << "the exit waits for the question";
    // Clean-up for a failed run: a question still open is rejected, so that destroying the window
    // does not wait for an answer.
    other.close();
    if (QMessageBox* left = question())
        left->reject();
    DrainPostedMessages();
    tray.reset();
    EXPECT_EQ(host.Global().VerifyFileAssocs, 1u) << "an unanswered question is no No";
    orquil::SetCommandRunner(previous);
}

// The program's close arrives while the question shows (the question's own event loop runs it):
// the close waits for the question instead of joining the check that waits for the answer.
class CloseWhileAsking : public orquil::window::IPromptService {
public:
    // Has to be set before messages are handled. Until then the question cannot be asked.
    HWND tray = nullptr;
    std::atomic<int> asked{0};
    int MessageBox(HWND, std::u16string_view, std::u16string_view, UINT) override
    {
        ++asked;
        // Sent, so the whole close handling runs nested inside the question, before the answer
        // below is returned.
        SendMessage(tray, WM_CLOSE, 0, 0);
        // A Yes is the answer that would change something, so it shows whether an answer given
        // after the close still counts.
        return IDYES;
    }
};

TEST_F(TrayWindowTest, ACloseWhileTheQuestionShowsWaitsForItAndLeavesTheOptionAlone)
{
    FakeMimeRunner runner("other.desktop");
    orquil::CommandRunner* previous = orquil::SetCommandRunner(&runner);
    CloseWhileAsking prompts;
    orquil::window::CScopedPromptService scoped(&prompts);
    host.Global().VerifyFileAssocs = 1;
    Create();
    // The handle exists only after Create(). Setting it here is early enough, because the question
    // waits for the drain in WaitUntil.
    prompts.tray = tray->GetSafeHwnd();
    ASSERT_TRUE(tray->IsAssociationCheckRunning());
    // Both conditions are needed: the question is counted before its answer returns, when the
    // check is still running.
    orquil::test::WaitUntil([&] { return prompts.asked.load() != 0 && !tray->IsAssociationCheckRunning(); },
                            DrainPostedMessages);
    EXPECT_EQ(prompts.asked.load(), 1);
    EXPECT_FALSE(tray->IsAssociationCheckRunning()) << "the deferred close ended the check";
    // Taking the Yes would run "xdg-mime default", which FakeMimeRunner counts separately from the
    // queries.
    EXPECT_EQ(runner.defaults.load(), 0) << "the Yes of an abandoned question is not taken";
    tray.reset();
    EXPECT_EQ(host.Global().VerifyFileAssocs, 1u);
    orquil::SetCommandRunner(previous);
}

TEST_F(TrayWindowTest, ExitDuringTheCheckChangesNothing)
{
    FakeMimeRunner runner("other.desktop");
    orquil::CommandRunner* previous = orquil::SetCommandRunner(&runner);
    orquil::window::CScriptedPromptService prompts;
    orquil::window::CScopedPromptService scoped(&prompts);
    host.Global().VerifyFileAssocs = 1;
    // The worker's reference to the group must be gone with the window.
    Create();
    // Sleeps without draining on purpose: the check gets under way, but its question cannot be
    // asked on this thread.
    for (int i = 0; i < 3000 && runner.calls.load() == 0; ++i)
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    // The window goes while the check waits for an answer nobody gives.
    tray.reset();
    EXPECT_TRUE(prompts.Questions().empty());
    // One reference is the host's own. A higher count would mean that the worker still held the
    // options after the window went.
    EXPECT_EQ(host.options.GetRefCount(), 1);
    auto guard = host.options.GetGuard();
    EXPECT_EQ(guard.Lock()->VerifyFileAssocs, 1u);
    orquil::SetCommandRunner(previous);
}

} // namespace
