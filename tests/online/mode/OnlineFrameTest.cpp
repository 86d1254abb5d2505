/*
 * Drives the Online mode frame, its web view, tool bar and sign-in dialogs against a fake model,
 * and against a local Python page server where real pages have to load. A fixture test gets a
 * fresh temporary folder and options object, writes host and account into the options through
 * SetHost, and then builds the frame, view or dialog that reads them. The model is usually moved
 * into the frame, so tests keep a raw pointer or reference to change and inspect it afterwards.
 * Page scripts and worker threads report back through the event loop, which is why checks on them
 * first pump until a condition holds. Tests that need the page server or openssl skip when it
 * cannot be had.
 */
#include "core/ProgramKey.h"
#include "core/RegistrySettings.h"
#include "online/mode/COnlineFrameContent.h"
#include "online/mode/COnlineFrameToolBar.h"
#include "online/mode/COnlineWebBrowserView.h"
#include "online/mode/COnlineModalWebDlg.h"
#include "options/OnlineOptions.h"
#include "options/COptions.h"
#include "platform/base/Text.h"
#include "platform/crypto/Crypto.h"
#include "platform/web/CWebViewerCtrl.h"
#include "platform/window/PromptService.h"
#include "tests/onlineclient/FakeOnlineService.h"
#include "tests/online/model/FakeOnlineModel.h"
#include "tests/support/PumpUntil.h"
#include "tests/support/TestApplication.h"
#include "tests/support/TestSupport.h"

#include <QApplication>
#include <QMouseEvent>
#include <QProcess>
#include <QPushButton>
#include <QSslSocket>
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

namespace online_frame_test {

using online_test::FakeOnlineModel;
namespace fs = std::filesystem;

constexpr char16_t kKey[] = u"Software\\ZEL Systems\\Orquil Vantor\\70";

// The stream is a temporary, so the page is flushed and closed when the statement ends, before a
// server or view reads it. The folder has to exist already, because ofstream creates no
// directories. An older page of the same name is overwritten.
void WritePage(const fs::path& folder, const char* name, const std::string& body)
{
    std::ofstream(folder / name) << body;
}

// The service's pages from a local page server.
class PageServer {
public:
    /// Over TLS with the certificate and its key when given.
    explicit PageServer(const fs::path& folder, const fs::path& cert = {}, const fs::path& key = {})
    {
        // Each early return leaves m_port at 0, which the tests read as "no page server" and turn
        // into a skip.
        if (!fs::exists("/usr/bin/python3"))
            return;
        // The script takes the folder to serve first, then the certificate and its key. Without
        // those two it speaks plain HTTP.
        QStringList arguments{QStringLiteral(ORQUIL_SOURCE_DIR "/tests/online/mode/page_server.py"),
                              QString::fromStdString(folder.string())};
        if (!cert.empty())
            arguments << QString::fromStdString(cert.string()) << QString::fromStdString(key.string());
        m_process.start(QStringLiteral("/usr/bin/python3"), arguments);
        // Waiting for output as well as for the start matters: the process may be running before
        // it listens, and its first line is the sign that the port is known.
        if (!m_process.waitForStarted(30000) || !m_process.waitForReadyRead(30000))
            return;
        // The port is not passed in, the script prints it. A first line of "40123\n" is trimmed
        // and becomes 40123; a line that is no number gives 0, the same as no server.
        m_port = m_process.readLine().trimmed().toInt();
        m_secure = !cert.empty();
    }
    // Closing the child's standard input is the request to end. If it is still running after 30
    // seconds it is killed, and the second wait collects it so that QProcess is not destroyed with
    // a live child. For a process that has ended or was never started that wait returns at once.
    ~PageServer()
    {
        m_process.closeWriteChannel();
        if (!m_process.waitForFinished(30000))
            m_process.kill();
        m_process.waitForFinished(30000);
    }
    int Port() const { return m_port; }
    /// The request lines the server saw, as it saw them.
    std::string Log() const
    {
        // A QSslSocket acts as a plain TCP socket until encryption is started, so one type serves
        // both kinds of server. The calls block, which lets a test ask for the log in the middle
        // of an expectation. A failed connection gives an empty string.
        QSslSocket socket;
        socket.connectToHost(QStringLiteral("127.0.0.1"), static_cast<quint16>(m_port));
        if (!socket.waitForConnected(30000))
            return {};
        if (m_secure) {
            socket.setPeerVerifyMode(QSslSocket::VerifyNone); // the test's own server, for its log only
            socket.startClientEncryption();
            if (!socket.waitForEncrypted(30000))
                return {};
        }
        // With HTTP/1.0 the end of the reply is the server closing the connection, so no length
        // has to be parsed.
        socket.write("GET /_log HTTP/1.0\r\n\r\n");
        QByteArray reply;
        // The loop ends when the connection closes or stays silent for 30 seconds. The read after
        // it fetches bytes that arrived together with the close.
        while (socket.waitForReadyRead(30000))
            reply += socket.readAll();
        reply += socket.readAll();
        // The headers end at the first blank line. If its four characters start at index 40, the
        // log text starts at 44. A reply without a blank line gives an empty string.
        const qsizetype body = reply.indexOf("\r\n\r\n");
        return body < 0 ? std::string() : reply.mid(body + 4).toStdString();
    }
    std::u16string Host() const { return u"127.0.0.1:" + QString::number(m_port).toStdU16String(); }

private:
    QProcess m_process;
    int m_port = 0;
    bool m_secure = false;
};

class OnlineFrame : public ::testing::Test {
protected:
    // The order counts. Qt wants shared OpenGL contexts requested before the application object
    // exists, and the web engine reads its environment variables when it starts, so both come
    // before EnsureApplication. The engine module is named before a test creates a view.
    static void SetUpTestSuite()
    {
        // Chromium does not start as root with its sandbox on, which is the usual case in a
        // container. Without the GPU it draws in software, so no graphics hardware is needed.
        qputenv("QTWEBENGINE_DISABLE_SANDBOX", "1");
        qputenv("QTWEBENGINE_CHROMIUM_FLAGS", "--no-sandbox --disable-gpu");
        QCoreApplication::setAttribute(Qt::AA_ShareOpenGLContexts);
        orquil::test::EnsureApplication();
        CWebViewerCtrl::SetEngineModule(QStringLiteral(ORQUIL_WEB_ENGINE_MODULE));
    }

    void SetUp() override
    {
        m_options = std::make_unique<COptions>(kKey);
        // The options are reached in three steps: the reference, its guard, and the pointer from
        // Lock, which is used while the guard lives. Tests that do this themselves put the steps
        // in a block of their own, so the guard is gone before the frame or view reads the
        // options.
        auto ref = m_options->GetOnlineOptions();
        auto guard = ref.GetGuard();
        // The Online temporary files go below the test's own folder, so one test does not find
        // what another left.
        guard.Lock()->OnlineTempFolder = orquil::text::Utf8ToUtf16((m_dir.path() / "online").string());
    }

    /// The page server here speaks plain HTTP: the explicit setting lets the views reach it.
    static void UsePlainPages()
    {
        CRegistrySettings settings;
        settings.Open(HKEY_CURRENT_USER, kProgramRegistryKey);
        settings.WriteInt(u"OnlinePlainHTTP", 1);
        settings.Close();
    }

    // Sets where the service is and what the last session left: the user, a fixed password, and
    // whether that session was signed in. An empty host means no service. Tests call this before
    // they build the object that reads these values.
    void SetHost(const std::u16string& host, const std::u16string& user = u"", bool atLaunch = false)
    {
        auto ref = m_options->GetOnlineOptions();
        auto guard = ref.GetGuard();
        COnlineOptions* online = guard.Lock();
        online->WebHost = host;
        online->OnlineLastLoggedInUserName = user;
        online->OnlineLastLoggedInPassword = u"pw";
        online->OnlineLoggedInStateAtLaunch = atLaunch ? 1 : 0;
    }

    // Declared before the options, so it is destroyed after them: the options hold a path inside
    // this folder.
    orquil::test::ScopedTempDir m_dir;
    std::unique_ptr<COptions> m_options;
};

// The second frame is started while the first one is alive, and that is what makes it secondary.
// Keep its block inside the lifetime of the first.
TEST_F(OnlineFrame, StartingViewsWithoutAServiceAndForASecondFamily)
{
    auto model = std::make_unique<FakeOnlineModel>();
    // Has to be set before the model is moved into the frame, because Start decides by it which
    // view to show.
    model->connected = false;
    COnlineFrameContent first(nullptr, m_options.get(), std::move(model), nullptr);
    first.resize(800, 600);
    first.show();
    first.Start();
    EXPECT_TRUE(first.IsStartingViewShown());
    EXPECT_EQ(first.GetVisibleView(), first.GetStartingView());
    EXPECT_EQ(first.GetStartingView()->GetKind(), COnlineFrameStartingView::kNotConnected);
    EXPECT_EQ(first.GetWebView()->GetControl(), nullptr) << "no page is opened without a service";

    // A folder made current on a worker thread reaches the history only through the frame's window.
    FakeOnlineModel& firstModel = static_cast<FakeOnlineModel&>(first.GetModel());
    // The model now belongs to the frame, so the fake is reached through the frame's own accessor.
    const OnlineNodePtr trips = firstModel.AddFolder(firstModel.GetDataTree().GetRoot(), u"Trips");
    firstModel.FromWorker([&firstModel, trips](COnlineChangeNotifier&) { firstModel.BrowseFolder(trips, true, false, true); });
    // After the join the worker's call is over, but the test has pumped no events yet. An entry in
    // the history at this point could only have been written on the worker thread itself.
    firstModel.JoinWorkers();
    EXPECT_TRUE(first.GetHistory().BackList().empty()) << "nothing recorded on the worker";
    ASSERT_TRUE(orquil::test::PumpUntil([&] { return !first.GetHistory().BackList().empty(); }));
    EXPECT_TRUE(first.GetHistory().BackList().back().Node == trips);
    // Two folders in a row before the window looks: each is recorded, in order.
    const OnlineNodePtr work = firstModel.AddFolder(firstModel.GetDataTree().GetRoot(), u"Work");
    const OnlineNodePtr home = firstModel.GetDataTree().GetRoot();
    // The worker announces both folders before the window handles either one. Reading just the
    // current folder when the message arrives would record the root twice and lose "Work".
    firstModel.FromWorker([&firstModel, work, home](COnlineChangeNotifier&) {
        firstModel.BrowseFolder(work, true, false, true);
        firstModel.BrowseFolder(home, true, false, true);
    });
    firstModel.JoinWorkers();
    ASSERT_TRUE(orquil::test::PumpUntil([&] { return first.GetHistory().BackList().size() >= 3; }));
    // One more round of events lets a surplus entry arrive before the exact count is checked; the
    // pump above stops as soon as there are three.
    QCoreApplication::processEvents();
    const auto& back = first.GetHistory().BackList();
    // The list is now trips, work, home, so the two folders of this step are at 1 and 2.
    ASSERT_EQ(back.size(), 3u);
    EXPECT_TRUE(back[1].Node == work);
    EXPECT_TRUE(back[2].Node == home);

    {
        COnlineFrameContent second(nullptr, m_options.get(), std::make_unique<FakeOnlineModel>(), nullptr);
        second.Start();
        EXPECT_TRUE(second.IsSecondary());
        EXPECT_EQ(second.GetStartingView()->GetKind(), COnlineFrameStartingView::kOtherWindowHoldsSession);
        int shown = 0;
        // Counts the requests to bring forward the window that holds the session.
        second.SetShowHolderHandler([&] { ++shown; });
        second.resize(800, 600);
        second.show();
        // grab() paints the view at once instead of waiting for a paint event, so the link's
        // rectangle is read after the view has been drawn.
        second.GetStartingView()->grab();
        const QRect link = second.GetStartingView()->GetLinkRect();
        ASSERT_FALSE(link.isEmpty()) << second.GetStartingView()->width() << "x" << second.GetStartingView()->height() << " " << second.GetStartingView()->isVisible();
        // The press alone has to trigger this link; the tool bar's sign-out link, in contrast,
        // acts on the release. sendEvent delivers directly, so the counter can be checked right
        // after it.
        QMouseEvent click(QEvent::MouseButtonPress, QPointF(link.center()), QPointF(link.center()), Qt::LeftButton,
                          Qt::LeftButton, Qt::NoModifier);
        QCoreApplication::sendEvent(second.GetStartingView(), &click);
        EXPECT_EQ(shown, 1);
    }
}

TEST_F(OnlineFrame, TheMenuOverTheWebViewRunsPageCommandsAndHandsFileCommandsOn)
{
    // No page has to load from this address. The test looks at the address the view asks for, not
    // at an answer.
    SetHost(u"127.0.0.1:9");
    auto model = std::make_unique<FakeOnlineModel>();
    model->connected = false;
    COnlineFrameContent frame(nullptr, m_options.get(), std::move(model), nullptr);
    frame.resize(800, 600);
    frame.show();
    frame.Start();
    ASSERT_TRUE(frame.IsStartingViewShown());
    COnlineWebBrowserView* web = frame.GetWebView();
    ASSERT_EQ(web->GetControl(), nullptr);

    // The file view answers 2143 and 2024 itself, and knows nothing of 2470.
    CCmdTarget fileCommands;
    fileCommands.OnUpdateCommandUI(2143, [](CCmdUI* ui) { ui->Enable(TRUE); });
    fileCommands.OnUpdateCommandUI(2024, [](CCmdUI* ui) { ui->Enable(FALSE); });
    std::vector<UINT> sent;
    // The callback stands for the way to the file view: it notes which command ids are handed on
    // and reports them as handled.
    OnlineWebBrowserCmdTarget commands(*web, &fileCommands, [&](UINT id) {
        sent.push_back(id);
        return true;
    });
    // An entry tells whether the target answers for the command and whether the command ends up
    // enabled.
    struct UpdateCase {
        UINT id;
        bool handled, enabled;
    };
    // The target claims 2470 although the file view does not know it, so it is handled but off.
    // Nobody answers for 4242, so it is unhandled and its CCmdUI stays enabled as it was created.
    const UpdateCase updates[] = {
        {21799, true, true}, {2021, true, true},  {2172, true, true},  {21777, true, true},
        {2022, true, false}, {2143, true, true},  {2024, true, false}, {2470, true, false},
        {57664, true, false}, {4242, false, true},
    };
    for (const UpdateCase& c : updates) {
        // A new object for each id, so that the state left by one command cannot pass for the
        // answer to the next.
        CCmdUI ui;
        ui.m_nID = c.id;
        EXPECT_EQ(commands.OnCmdMsg(c.id, CN_UPDATE_COMMAND_UI, &ui, nullptr) != FALSE, c.handled) << c.id;
        EXPECT_EQ(ui.m_bEnabled != FALSE, c.enabled) << c.id;
    }

    // Page commands before any page was opened do nothing; file commands go on only when enabled.
    for (UINT id : {21799u, 2021u, 2172u})
        EXPECT_TRUE(commands.ExecuteCommand(id)) << id;
    EXPECT_EQ(web->GetControl(), nullptr);
    // Of these three only 2143 arrives: the file view reports 2024 as disabled, and 2022 is
    // disabled as well.
    commands.ExecuteCommand(2143);
    commands.ExecuteCommand(2024);
    commands.ExecuteCommand(2022);
    EXPECT_EQ(sent, std::vector<UINT>{2143});

    // The account home page opens straight, and the starting view makes way for it.
    EXPECT_TRUE(commands.ExecuteCommand(21777));
    // The query follows the host without a slash. The scheme is https because plain pages were not
    // switched on, and the language falls back to "en".
    EXPECT_EQ(web->GetLastAddress(), u"https://127.0.0.1:9?lang=en");
    EXPECT_NE(web->GetControl(), nullptr);
    EXPECT_FALSE(frame.IsStartingViewShown());

    // Without a file view its commands stay off.
    OnlineWebBrowserCmdTarget alone(*web, nullptr, {});
    CCmdUI ui;
    ui.m_nID = 2143;
    EXPECT_TRUE(alone.OnCmdMsg(2143, CN_UPDATE_COMMAND_UI, &ui, nullptr));
    EXPECT_FALSE(ui.m_bEnabled);
    EXPECT_FALSE(alone.OnCmdMsg(2143, CN_COMMAND, nullptr, nullptr));
}

// A window of the file view that counts the status bar's selection requests.
class SelectionStatusWindow : public QWidget, public CWindowBase {
public:
    // The widget registers itself under its own handle, so messages sent to windows inside the
    // file view end up in WindowProc below.
    explicit SelectionStatusWindow(QWidget* parent) : QWidget(parent) { CreateHandle({}, {}, this); }
    // The handle goes while this object is still whole. If it were left to a base class
    // destructor, a late message would no longer find the WindowProc of this class.
    ~SelectionStatusWindow() override { DestroyHandle(); }
    LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override
    {
        // Counts the request and still passes it on, so the window otherwise behaves like any
        // other.
        if (message == WM_ONLINE_STATUS_SELECTION)
            ++requests;
        return CWindowBase::WindowProc(message, wParam, lParam);
    }
    int requests = 0;
};

// Switching to the file view asks its list for the selection texts, so the status bar no longer
// shows the web view's account figures there.
TEST_F(OnlineFrame, TheFileViewPutsItsSelectionIntoTheStatusBarWhenItIsShown)
{
    SetHost(u"127.0.0.1:9");
    auto* fileView = new QWidget;
    // The list sits two levels below the file view, so the request has to reach nested windows,
    // not just direct children. Qt's parent chain deletes both widgets along with the file view.
    auto* list = new SelectionStatusWindow(new QWidget(fileView));
    COnlineFrameContent frame(nullptr, m_options.get(), std::make_unique<FakeOnlineModel>(), fileView);
    frame.resize(800, 600);
    frame.show();
    frame.Start();
    ASSERT_FALSE(frame.IsStartingViewShown());
    ASSERT_EQ(frame.GetViewMode(), 0);
    // Taken after Start, so requests made while the frame was set up do not count.
    const int before = list->requests;
    frame.ShowFileView();
    EXPECT_EQ(frame.GetViewMode(), 1);
    EXPECT_EQ(list->requests, before + 1);
    frame.SetWebMode();
    EXPECT_EQ(list->requests, before + 1) << "the web view shows the account instead";
}

// Back from the file view, the web view shows the page of the folder the file view was at; the
// same folder again leaves the page the user went to, unless the page is outdated.
TEST_F(OnlineFrame, TheWebButtonOpensThePageOfTheFileViewsFolder)
{
    SetHost(u"127.0.0.1:9");
    auto model = std::make_unique<FakeOnlineModel>();
    // Taken before the move below. It stays valid because the frame keeps the same object until
    // the end of the test.
    FakeOnlineModel& fake = *model;
    COnlineFrameContent frame(nullptr, m_options.get(), std::move(model), new QWidget);
    frame.resize(800, 600);
    frame.show();
    frame.Start();
    ASSERT_FALSE(frame.IsStartingViewShown());
    const OnlineNodePtr trips = fake.AddFolder(fake.GetDataTree().GetRoot(), u"Trips");
    // The folder page is addressed by this id, so 57 has to come back as "folderid=57".
    trips->SetFolderId(57);
    frame.ShowFileView();
    // The folder changes while the file view is in front; the web view has not shown its page yet.
    fake.BrowseFolder(trips, true, false, true);
    COnlineWebBrowserView* web = frame.GetWebView();

    frame.OnShowWebView();
    EXPECT_EQ(frame.GetViewMode(), 0);
    EXPECT_NE(web->GetLastAddress().find(u"/folders.php?folderid=57"), std::u16string::npos)
        << std::string(web->GetLastAddress().begin(), web->GetLastAddress().end());

    // Stands for a link the user followed in the web view. Any reload of the folder page replaces
    // this address, so it shows whether one took place.
    const std::u16string elsewhere = u"https://127.0.0.1:9/elsewhere.php";
    web->NavigateTo(elsewhere, false);
    frame.ShowFileView();
    frame.OnShowWebView();
    EXPECT_EQ(web->GetLastAddress(), elsewhere) << "the same folder: the page stays";

    frame.ShowFileView();
    // The folder is the same as before, so this flag alone brings its page back. Opening the page
    // has to clear the flag, or each later switch would load it again.
    fake.FolderPageOutdated = true;
    frame.OnShowWebView();
    EXPECT_NE(web->GetLastAddress().find(u"/folders.php?folderid=57"), std::u16string::npos);
    EXPECT_FALSE(fake.FolderPageOutdated);
}

// Coming back to Online mode: the view the user last worked in once signed in, and in the web
// view the page of the current folder when it changed meanwhile.
TEST_F(OnlineFrame, EnteringOnlineModeAgainShowsTheLastViewAndAnOutdatedFolderPage)
{
    SetHost(u"127.0.0.1:9");
    auto model = std::make_unique<FakeOnlineModel>();
    FakeOnlineModel& fake = *model;
    COnlineFrameContent frame(nullptr, m_options.get(), std::move(model), new QWidget);
    frame.resize(800, 600);
    frame.show();
    frame.Start();
    ASSERT_FALSE(frame.IsStartingViewShown());
    ASSERT_EQ(frame.GetViewMode(), 0);
    const OnlineNodePtr trips = fake.AddFolder(fake.GetDataTree().GetRoot(), u"Trips");
    trips->SetFolderId(57);
    fake.BrowseFolder(trips, true, false, true);
    COnlineWebBrowserView* web = frame.GetWebView();
    const std::u16string elsewhere = u"https://127.0.0.1:9/elsewhere.php";
    // Moves the view off the folder page first, so that the next check can only pass if
    // EnterOnlineMode itself navigates.
    web->NavigateTo(elsewhere, false);

    frame.EnterOnlineMode();
    EXPECT_NE(web->GetLastAddress().find(u"/folders.php?folderid=57"), std::u16string::npos)
        << "the folder's page was never shown";
    // The folder's page has been shown now. Entering again with neither the folder nor the flag
    // changed must leave this address alone.
    web->NavigateTo(elsewhere, false);
    frame.EnterOnlineMode();
    EXPECT_EQ(web->GetLastAddress(), elsewhere) << "the same folder: the page stays";
    fake.FolderPageOutdated = true; // an upload from the Manage browser
    frame.EnterOnlineMode();
    EXPECT_NE(web->GetLastAddress().find(u"/folders.php?folderid=57"), std::u16string::npos);

    // Signed in meanwhile (for sharing from the Manage browser): the file view the user left.
    {
        auto ref = m_options->GetOnlineOptions();
        auto guard = ref.GetGuard();
        // The remembered view uses the same numbers as GetViewMode, so 1 is the file view.
        guard.Lock()->OnlineLoggedInMode = 1;
    }
    // The remembered file view does not count while the model is signed out. The same call is
    // repeated after the sign-in to show that this is the deciding condition.
    frame.EnterOnlineMode();
    EXPECT_EQ(frame.GetViewMode(), 0) << "not signed in";
    fake.signedIn = true;
    frame.EnterOnlineMode();
    EXPECT_EQ(frame.GetViewMode(), 1);
    EXPECT_EQ(frame.GetVisibleView(), frame.GetFileView());
}

// After a sign-in the transfers a former session left are offered again: not when none waits,
// later while the user is busy, without a question once the user chose so in the question itself.
TEST(OnlineResumeTransfers, TheOfferWaitsForTheUserAndCanBeAnsweredForGood)
{
    // The inputs come first, then the result and the three effects that are expected. In "chosen
    // before" answerOk is false, so a question asked by mistake would end as Declined instead of
    // Resumed. Cancelling with the box ticked must store nothing, otherwise a refusal would turn
    // into automatic resuming.
    const struct {
        const char* what;
        int waiting;
        bool busy;
        bool always;
        bool answerOk;
        bool dontAskAgain;
        ResumeCheckResult result;
        bool asked;
        bool storedAlways;
        bool resumed;
    } cases[] = {
        {"nothing left", 0, false, false, true, false, ResumeCheckResult::NothingWaiting, false, false, false},
        {"the user is busy", 3, true, false, true, false, ResumeCheckResult::Later, false, false, false},
        {"OK", 3, false, false, true, false, ResumeCheckResult::Resumed, true, false, true},
        {"OK, and never ask again", 3, false, false, true, true, ResumeCheckResult::Resumed, true, true, true},
        {"Cancel, with the box ticked", 3, false, false, false, true, ResumeCheckResult::Declined, true, false, false},
        {"chosen before", 2, false, true, false, false, ResumeCheckResult::Resumed, false, false, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        bool asked = false, storedAlways = false, resumed = false;
        // The check sees the outside world through these callbacks alone. They capture locals of
        // this pass by reference, so the check has to finish with them before it returns.
        ResumeTransfersSteps steps;
        steps.waitingJobs = [&c] { return c.waiting; };
        steps.busy = [&c] { return c.busy; };
        steps.alwaysResume = [&c] { return c.always; };
        steps.setAlwaysResume = [&storedAlways] { storedAlways = true; };
        // The return value is the OK button and the reference parameter is the tick box, so the
        // two answers can be combined freely.
        steps.ask = [&c, &asked](bool& dontAskAgain) {
            asked = true;
            dontAskAgain = c.dontAskAgain;
            return c.answerOk;
        };
        steps.resume = [&resumed] { resumed = true; };
        EXPECT_EQ(RunResumeTransfersCheck(steps), c.result);
        EXPECT_EQ(asked, c.asked);
        EXPECT_EQ(storedAlways, c.storedAlways);
        EXPECT_EQ(resumed, c.resumed);
    }
}

// The frame's tool bar keeps its buttons on the left and draws the user's name and the sign-out
// link at its right end; a release on the link asks the frame to sign out.
TEST_F(OnlineFrame, TheUserAndTheSignOutLinkSitAtTheToolBarsRightEnd)
{
    SetHost(u"127.0.0.1:9", u"alice", true);
    auto owned = std::make_unique<FakeOnlineModel>();
    FakeOnlineModel* model = owned.get();
    model->signedIn = true;
    COnlineFrameContent frame(nullptr, m_options.get(), std::move(owned), new QWidget);
    frame.resize(800, 600);
    frame.show();
    frame.Start();
    // Delivers the sign-in message straight to the frame, without a worker thread. The tool bar
    // takes the user's name from it.
    frame.WindowProc(WM_ONLINE_SIGNED_IN, 0, 0);
    frame.ShowFileView();
    COnlineFrameToolBar* bar = frame.GetToolBar();
    ASSERT_TRUE(frame.IsUserLinkShown());
    EXPECT_EQ(bar->GetUserName(), u"alice");
    const QRect link = bar->LinkRect();
    // QRect::right() is the last pixel inside the rectangle. In a bar 800 pixels wide the link
    // ends at pixel 789, which leaves 790 to 799, a margin of 10 pixels.
    EXPECT_EQ(link.right(), bar->width() - 11);
    // The same arithmetic gives a gap of 10 pixels between name and link: with the link starting
    // at 740 the name ends at 729.
    EXPECT_EQ(bar->NameRect().right(), link.left() - 11);
    for (QPushButton* button : bar->findChildren<QPushButton*>())
        EXPECT_LT(button->geometry().right(), bar->width() / 2) << button->text().toStdString();

    // Sends a whole click. As in real Qt events, the release names the left button as its cause
    // but reports no button as still held.
    const auto click = [bar](QPoint at) {
        for (QEvent::Type type : {QEvent::MouseButtonPress, QEvent::MouseButtonRelease}) {
            QMouseEvent event(type, QPointF(at), QPointF(bar->mapToGlobal(at)), Qt::LeftButton,
                              type == QEvent::MouseButtonPress ? Qt::LeftButton : Qt::NoButton, Qt::NoModifier);
            QApplication::sendEvent(bar, &event);
        }
    };
    // Nothing of it beside the web view; the link then takes no click.
    frame.SetWebMode();
    EXPECT_FALSE(frame.IsUserLinkShown());
    click(link.center());
    // A sign-out request might be posted rather than run at once. Handling the waiting events
    // first gives it the chance to show before the model is checked.
    QCoreApplication::processEvents();
    EXPECT_TRUE(model->IsSignedIn());
    frame.ShowFileView();
    click(link.center());
    ASSERT_TRUE(orquil::test::PumpUntil([&] { return !model->IsSignedIn(); }));
}

TEST_F(OnlineFrame, SigningOutAsksTheModelFirst)
{
    // The empty host leaves no service whose sign-out page could be opened, so the starting view
    // is expected at the end.
    SetHost(u"", u"alice", true);
    {
        auto ref = m_options->GetOnlineOptions();
        auto guard = ref.GetGuard();
        // Starts from no flags, so the value compared after each case comes from the sign-out
        // alone.
        guard.Lock()->OnlineFlags = 0;
    }
    auto owned = std::make_unique<FakeOnlineModel>();
    FakeOnlineModel* model = owned.get();
    model->signedIn = true;
    COnlineFrameContent frame(nullptr, m_options.get(), std::move(owned), nullptr);
    frame.Start();
    // allowEnd is the model's answer when asked whether the session may end. The last three fields
    // are the state expected afterwards.
    struct SignOutCase {
        const char* name;
        bool allowEnd;
        WPARAM firstTimePage;
        bool signedIn;
        DWORD atLaunch;
        DWORD flags;
    };
    // The cases share one frame and one model, so the order matters. The refused sign-out comes
    // first and must leave everything as it was: signed in, launch state 1, flags 0. The second
    // goes through, clears the launch state and, as its message parameter is 1, sets the flags to
    // 2.
    const SignOutCase cases[] = {
        {"transfers kept running", false, 0, true, 1, 0},
        {"signed out, first-time page next", true, 1, false, 0, 2},
    };
    for (const SignOutCase& c : cases) {
        model->allowEnd = c.allowEnd;
        frame.WindowProc(WM_ONLINE_SIGN_OUT, c.firstTimePage, 0);
        EXPECT_EQ(model->IsSignedIn(), c.signedIn) << c.name;
        // Taken after the message was handled and released at the end of the pass, so the frame
        // does not meet a guard of the test when it writes the options.
        auto ref = m_options->GetOnlineOptions();
        auto guard = ref.GetGuard();
        EXPECT_EQ(guard.Lock()->OnlineLoggedInStateAtLaunch, c.atLaunch) << c.name;
        EXPECT_EQ(guard.Lock()->OnlineFlags, c.flags) << c.name;
    }
    EXPECT_EQ(frame.GetViewMode(), COnlineFrameContent::kWebView);
    EXPECT_TRUE(frame.IsStartingViewShown()) << "no service to show the sign-out page";
}

TEST_F(OnlineFrame, ASessionFrameSignsInThroughTheServicePages)
{
    const fs::path pages = m_dir.path() / "pages";
    fs::create_directories(pages);
    // The script runs while the page loads, so the call-back arrives without any action by the
    // test. It passes the digest of the signed-in name, and the sign-in goes on if that matches
    // the stored user.
    WritePage(pages, "clientcheckauth.php",
              "<html><body>check<script>window.external.SetCurrentLoggedInUserMD5('6384e2b2184bcbf58eccf10ca7a6563c');"
              "</script></body></html>");
    // Keeps the type of a call-back in a window property, which the test can ask for later, once
    // the page has loaded.
    WritePage(pages, "index.html",
              "<html><body>home<script>window.homeExternal = typeof window.external.FolderAction;</script></body></html>");
    WritePage(pages, "foreign.html", "<html><body>foreign</body></html>");
    PageServer server(pages);
    if (server.Port() == 0)
        GTEST_SKIP() << "no page server";
    UsePlainPages();
    SetHost(server.Host(), u"alice", true);

    auto owned = std::make_unique<FakeOnlineModel>();
    FakeOnlineModel* model = owned.get();
    // The upload page further down names /Albums/2012. Both folders have to be in the model for
    // that path to become the current folder.
    const OnlineNodePtr albums = model->AddFolder(model->GetDataTree().GetRoot(), u"Albums");
    model->AddFolder(albums, u"2012");
    COnlineFrameContent frame(nullptr, m_options.get(), std::move(owned), nullptr);
    frame.resize(900, 640);
    frame.show();
    frame.Start();
    COnlineWebBrowserView* web = frame.GetWebView();
    std::vector<std::u16string> outside;
    // Collects addresses meant for the desktop browser, so none is started and the test can
    // compare them.
    web->SetExternalOpener([&](const std::u16string& url) { outside.push_back(url); });

    // The loading page is a local file and carries the real address behind GOTO_URL=, unescaped
    // and with a query of its own. Everything after the first "GOTO_URL=" therefore belongs to the
    // target.
    const std::u16string expected = u"/online/Content/online-page-loading.htm?GOTO_URL=http://" + server.Host()
        + u"/clientcheckauth.php?GOTO_AUTOLOGIN=1";
    const std::u16string address = web->GetLastAddress();
    // Where the local page is installed varies, so just the end of the address is compared. The
    // length check comes first because substr throws when its start lies beyond the end.
    ASSERT_GE(address.size(), expected.size());
    EXPECT_EQ(address.substr(address.size() - expected.size()), expected);
    EXPECT_EQ(address.substr(0, 8), u"file:///");
    EXPECT_FALSE(frame.IsStartingViewShown());

    // The check page reports the digest of "alice": the model signs in as alice.
    ASSERT_TRUE(orquil::test::PumpUntil([&] { return model->signIns.load() > 0; }));
    // The loading page passed the address on as written, not lower-cased.
    EXPECT_NE(server.Log().find("/clientcheckauth.php?GOTO_AUTOLOGIN=1"), std::string::npos) << server.Log();
    // The page sent a digest, not a name. "alice" can therefore only come from the stored options.
    EXPECT_EQ(model->signInUser, u"alice");
    // The join ends the worker that signs in; its announcement still waits for the event loop, so
    // the tool bar's name is pumped for afterwards.
    model->JoinWorkers();
    ASSERT_TRUE(orquil::test::PumpUntil([&] { return frame.GetToolBarUserName() == u"alice"; }));
    // The user's name and the sign-out link show with the file view only.
    frame.SetFileView(new QWidget);
    frame.SetWebMode();
    EXPECT_FALSE(frame.IsUserLinkShown());
    frame.ShowFileView();
    EXPECT_TRUE(frame.IsUserLinkShown());
    frame.SetWebMode();
    EXPECT_FALSE(frame.IsUserLinkShown());
    // Drops folders opened so far, so that the next wait ends with the one the upload page opens.
    model->opened.clear();

    // The home page has the call-backs.
    CWebViewerCtrl* control = web->GetControl();
    ASSERT_TRUE(control);
    QVariant homeExternal;
    // Scripts answer asynchronously, so the inner pump waits for one answer and the outer one asks
    // again. Until the home page has replaced the check page the property is undefined, which is
    // not "function".
    ASSERT_TRUE(orquil::test::PumpUntil([&] {
        bool done = false;
        control->RunScript(QStringLiteral("window.homeExternal"), [&](const QVariant& v) {
            homeExternal = v;
            done = true;
        });
        orquil::test::PumpUntil([&] { return done; });
        return homeExternal.toString() == QStringLiteral("function");
    }));

    // The upload page is cancelled and opens that online folder in the file view.
    control->RunScript(QStringLiteral("location.href = '/upload.php?path=/Albums/2012&x=1';"));
    ASSERT_TRUE(orquil::test::PumpUntil([&] { return !model->opened.empty(); }));
    // The value of "path" ends at the ampersand, so "&x=1" is not part of the folder, and the
    // storage root is put in front of it.
    EXPECT_EQ(model->opened.back(), std::u16string(kOnlineStorageRoot) + u"/Albums/2012");
    EXPECT_EQ(frame.GetViewMode(), COnlineFrameContent::kFileView);
    EXPECT_TRUE(model->GetCurrentFolder() && model->GetCurrentFolder()->GetName() == u"2012");

    // Local pages other than the program's own are not shown, not even through GOTO_URL.
    const fs::path evil = m_dir.path() / "evil.html";
    WritePage(m_dir.path(), "evil.html", "<html><body>evil</body></html>");
    const QUrl evilUrl = QUrl::fromLocalFile(QString::fromStdString(evil.string()));
    // Asks the control's rule directly instead of navigating, so a refusal cannot be confused with
    // a page that merely failed to load.
    EXPECT_FALSE(control->IsAllowedAddress(evilUrl));
    EXPECT_FALSE(control->IsAllowedAddress(QUrl(QStringLiteral("data:text/html,<p>x</p>"))));
    EXPECT_TRUE(control->IsAllowedAddress(QUrl::fromLocalFile(QString::fromStdU16String(address.substr(7, address.find(u'?') - 7)))));
    // Another host's page goes to the desktop browser.
    frame.SetWebMode();
    const QString foreign = QStringLiteral("http://localhost:%1/foreign.html").arg(server.Port());
    control->RunScript(QStringLiteral("location.href = '%1';").arg(foreign));
    ASSERT_TRUE(orquil::test::PumpUntil([&] { return !outside.empty(); }));
    EXPECT_EQ(outside.back(), foreign.toStdU16String());
    EXPECT_FALSE(control->IsAllowedAddress(QUrl(foreign)));

    // A page the sign-in asked for, announced from a worker thread, is shown in the web view.
    const std::u16string page = u"http://" + server.Host() + u"/index.html?from=signin";
    // The address is captured by value because the lambda runs on another thread. The frame must
    // take the page over on its own thread.
    model->FromWorker([page](COnlineChangeNotifier& notifier) { notifier.NotifyShowPage(page); });
    model->JoinWorkers();
    ASSERT_TRUE(orquil::test::PumpUntil([&] { return web->GetLastAddress() == page; }));
    EXPECT_EQ(frame.GetViewMode(), COnlineFrameContent::kWebView);

    // A lost connection, announced from a worker thread, brings the not-connected view.
    model->FromWorker([](COnlineChangeNotifier& notifier) { notifier.NotifyConnectionLost(); });
    model->JoinWorkers();
    ASSERT_TRUE(orquil::test::PumpUntil([&] { return frame.IsStartingViewShown(); }));
    EXPECT_EQ(frame.GetStartingView()->GetKind(), COnlineFrameStartingView::kNotConnected);
    EXPECT_EQ(frame.GetVisibleView(), frame.GetStartingView());
}

// Uses the web view without a frame and reports failed pages to it by direct calls, so nothing
// depends on real network errors. The owner counts how often the starting view is asked for.
TEST_F(OnlineFrame, AFailedPageLeadsHomeOnceAndAFailedServicePageBringsTheNotConnectedView)
{
    // The .test domain is reserved and has no public hosts, so no outside server can answer.
    const std::u16string host = u"photos.example.test";
    SetHost(host);
    struct Owner : IOnlineWebViewOwner {
        int starting = 0;
        void ClearStartingView() override {}
        void ShowStartingView() override { ++starting; }
        void ShowFileViewAt(const std::u16string&) override {}
        void ShowWebView() override {}
        void StartResumeCheck() override {}
    } owner;
    FakeOnlineModel model;
    COnlineWebBrowserView view(nullptr, model, m_options.get(), &owner);
    const std::u16string folders = OnlineWebPageAddress(host, u"/folders.php?folderid=3");
    const std::u16string home = OnlineWebPageAddress(host, u"?lang=en");
    const std::u16string check = OnlineWebPageAddress(host, u"/clientcheckauth.php?GOTO_AUTOLOGIN=1");
    // "?GOTO_HOME_PAGE" has 15 characters. The address has to be longer than that, since the local
    // page's path comes before it.
    const auto sentHome = [&] {
        const std::u16string& last = view.GetLastAddress();
        return last.size() > 15 && last.substr(last.size() - 15) == u"?GOTO_HOME_PAGE";
    };
    // The steps run on one view and build on each other. "starting" is the running total, not the
    // count of one step: 0, 1, 2, 2, 3, 3. After a trip home the next failure means there is no
    // service; once the starting view was asked for, a failing page may lead home again, as the
    // fourth step shows.
    struct Step {
        const char* what;
        std::u16string failed;
        bool home;
        int starting;
    } const steps[] = {
        {"a folder page leads home", folders, true, 0},
        {"the home page failing in turn: no service", home, false, 1},
        {"the check page: no service", check, false, 2},
        {"another page leads home", u"https://elsewhere.test/x.html", true, 2},
        {"a second failure before home loaded: no service", u"https://elsewhere.test/y.html", false, 3},
        {"the program's own page is left alone", u"file:///tmp/online-page-loading.htm?GOTO_HOME_PAGE", false, 3},
    };
    for (const Step& step : steps) {
        // Remembered so that a step which must not navigate can be told from one that does.
        const std::u16string before = view.GetLastAddress();
        EXPECT_FALSE(view.OnNavigateError(0, step.failed, 0)) << step.what;
        EXPECT_EQ(owner.starting, step.starting) << step.what;
        if (step.home)
            EXPECT_TRUE(sentHome() && view.GetLastAddress() != before) << step.what;
        else
            EXPECT_EQ(view.GetLastAddress(), before) << step.what;
        // The next step starts from another address, so that a new trip home shows.
        if (step.home)
            view.NavigateTo(u"https://elsewhere.test/start.html", false);
    }
}

// The home and sign-in pages ask for the program's language, in lower case; "en" when none is known.
TEST_F(OnlineFrame, TheServicePagesComeInTheProgramsLanguage)
{
    const std::u16string host = u"photos.example.test";
    SetHost(host);
    struct Owner : IOnlineWebViewOwner {
        void ClearStartingView() override {}
        void ShowStartingView() override {}
        void ShowFileViewAt(const std::u16string&) override {}
        void ShowWebView() override {}
        void StartResumeCheck() override {}
    } owner;
    // "DE" must come out as "de", "fr" stays as it is, and an empty code becomes "en".
    const struct {
        std::u16string reported;
        std::u16string lang;
    } cases[] = {{u"DE", u"de"}, {u"fr", u"fr"}, {u"", u"en"}};
    for (const auto& c : cases) {
        {
            auto ref = m_options->GetOnlineOptions();
            auto guard = ref.GetGuard();
            guard.Lock()->UILanguageCode = c.reported;
        }
        // A new model and view for each language, so no address from the case before can satisfy
        // the check.
        FakeOnlineModel model;
        COnlineWebBrowserView view(nullptr, model, m_options.get(), &owner);
        ASSERT_TRUE(view.ShowAccountHomePage());
        EXPECT_EQ(view.GetLastAddress(), OnlineWebPageAddress(host, u"?lang=" + c.lang));
        // The dialog is built but not run; its target is already known at that point.
        COnlineModalLoginDlg dialog(nullptr, model, m_options.get());
        EXPECT_EQ(dialog.GetTarget(), OnlineWebPageAddress(host, u"/login_modal.php?lang=" + c.lang));
    }
}

TEST_F(OnlineFrame, TheUploadPageShowsItsNoticeOnceAndOpensTheFileView)
{
    SetHost(u"photos.example.test");
    struct Owner : IOnlineWebViewOwner {
        std::vector<std::u16string> shown;
        void ClearStartingView() override {}
        void ShowStartingView() override {}
        void ShowFileViewAt(const std::u16string& path) override { shown.push_back(path); }
        void ShowWebView() override {}
        void StartResumeCheck() override {}
    } owner;
    // Answers and records message boxes in place of real ones, which would block the test. It is
    // installed for this scope and has to outlive the view that asks.
    orquil::window::CScriptedPromptService prompts;
    orquil::window::CScopedPromptService installed(&prompts);
    FakeOnlineModel model;
    COnlineWebBrowserView view(nullptr, model, m_options.get(), &owner);
    const std::u16string root = kOnlineStorageRoot;
    // "UPLOAD.php" shows that the page's name is matched without regard to case. An empty path
    // stands for the storage root, while no path at all gives an empty string, so the two must
    // stay apart.
    struct Step {
        std::u16string address;
        std::u16string opened;
    } const steps[] = {
        {u"http://photos.example.test/UPLOAD.php?path=/Albums/2012&x=1", root + u"/Albums/2012"},
        {u"http://photos.example.test/upload.php?path=", root},
        // Without a folder the file view still shows, at no folder.
        {u"http://photos.example.test/upload.php?x=1", u""},
    };
    for (const Step& step : steps)
        EXPECT_FALSE(view.GetHooks().OnBeforeNavigate(step.address)) << orquil::text::Utf16ToUtf8(step.address);
    // Returning false cancels the page, but the file view may be opened later from the event loop.
    // The test therefore waits for all three requests and then compares their order.
    ASSERT_TRUE(orquil::test::PumpUntil([&] { return owner.shown.size() == 3; }));
    for (std::size_t i = 0; i < 3; ++i)
        EXPECT_EQ(owner.shown[i], steps[i].opened) << i;
    const auto questions = prompts.Questions();
    // Three upload pages were met but one question was asked: the notice appears the first time
    // only.
    ASSERT_EQ(questions.size(), 1u);
    EXPECT_EQ(questions[0].caption, u"Online Folder Not Ready");
    EXPECT_FALSE(questions[0].text.empty());
    EXPECT_EQ(questions[0].type, MB_OK);
}

TEST_F(OnlineFrame, TheAccountPagesComeOverHttpsFromAServerTheSignInWouldTrust)
{
    const fs::path folder = m_dir.path() / "certificates";
    // The certificates are made new for the test. Without openssl the result is not ok and the
    // test is skipped.
    const orquil::test::TestCertificates certificates = orquil::test::MakeTestCertificates(folder);
    if (!certificates.ok)
        GTEST_SKIP() << "no openssl";
    const fs::path pages = m_dir.path() / "pages";
    fs::create_directories(pages);
    WritePage(pages, "clientcheckauth.php",
              "<html><body>check<script>window.external.SetCurrentLoggedInUserMD5('6384e2b2184bcbf58eccf10ca7a6563c');"
              "</script></body></html>");
    // The sign-in's own authority, as "OnlineTrustedCAFile" names it.
    orquil::crypto::SetExtraAuthority(certificates.caCert.string());
    // The extra authority is set for the whole process. The destructor takes it back on every way
    // out, including a skip or a failed ASSERT, so later tests do not trust the test authority.
    struct Restore {
        ~Restore() { orquil::crypto::SetExtraAuthority({}); }
    } restore;

    struct Case {
        const char* name;
        fs::path cert;
        fs::path key;
        bool shown;
    };
    // The last two cases differ in the reason for the refusal. One certificate comes from an
    // unknown issuer; the other has the trusted issuer but names another host, so checking the
    // issuer alone would let it through.
    const Case cases[] = {
        {"signed by the sign-in's authority", certificates.serverCert, certificates.serverKey, true},
        {"signed by an authority nobody trusts", certificates.strangerCert, folder / "stranger.key", false},
        {"the trusted authority's, for another host", certificates.otherHostCert, folder / "other.key", false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // A server for each case, because the certificate is fixed when the process starts.
        PageServer server(pages, c.cert, c.key);
        if (server.Port() == 0)
            GTEST_SKIP() << "no page server";
        SetHost(server.Host(), u"alice", true);
        auto owned = std::make_unique<FakeOnlineModel>();
        FakeOnlineModel* model = owned.get();
        COnlineFrameContent frame(nullptr, m_options.get(), std::move(owned), nullptr);
        frame.resize(900, 640);
        frame.show();
        frame.Start();
        COnlineWebBrowserView* web = frame.GetWebView();
        // Plain pages are not switched on here, so the check page is asked for over https.
        const std::u16string page = u"GOTO_URL=https://" + server.Host() + u"/clientcheckauth.php?GOTO_AUTOLOGIN=1";
        EXPECT_NE(web->GetLastAddress().find(page), std::u16string::npos) << orquil::text::Utf16ToUtf8(web->GetLastAddress());
        CWebViewerCtrl* control = web->GetControl();
        ASSERT_TRUE(control);
        if (c.shown) {
            // The check page ran and reported the digest of "alice".
            ASSERT_TRUE(orquil::test::PumpUntil([&] { return model->signIns.load() > 0; }));
            EXPECT_TRUE(control->GetRefusal().isEmpty());
        } else {
            ASSERT_TRUE(orquil::test::PumpUntil([&] { return !control->GetRefusal().isEmpty(); }));
            const std::string refusal = control->GetRefusal().toStdString();
            EXPECT_NE(refusal.find("https://" + orquil::text::Utf16ToUtf8(server.Host()) + "/clientcheckauth.php"),
                      std::string::npos) << refusal;
            EXPECT_NE(refusal.find("its certificate is not trusted"), std::string::npos) << refusal;
            // The page said why in place of the starting view, and nothing of it ran.
            EXPECT_FALSE(frame.IsStartingViewShown());
            EXPECT_EQ(model->signIns.load(), 0);
            // The refusal happens during the TLS handshake, before a request is sent, so the page
            // must not even appear in the server's log.
            EXPECT_EQ(server.Log().find("clientcheckauth"), std::string::npos) << server.Log();
        }
        // Ends the sign-in worker before the frame and the model it owns are destroyed at the end
        // of the pass.
        model->JoinWorkers();
    }
}

} // namespace online_frame_test

#include "online/mode/COnlineModalWebDlg.h"

#include <QTimer>

namespace online_frame_test {

// Runs the dialog against a page that signs in and then closes it, with the model's answer held
// back until the dialog has finished. RunSignInDialog therefore has to keep waiting after the
// window is gone, and must tell a refused sign-in from a page that did not load.
TEST_F(OnlineFrame, TheSignInDialogWaitsForTheAnswer)
{
    const fs::path pages = m_dir.path() / "signin";
    fs::create_directories(pages);
    // The call-backs return promises, so the steps are chained: resize, then sign in, then close.
    // Closing without waiting for LoginUser could end the page before the call went out.
    WritePage(pages, "login_modal.php",
              "<html><body>sign in<script>window.external.ModalDialogSetWindowSize(300, 200)"
              ".then(function () { return window.external.LoginUser('alice', 'pw'); })"
              ".then(function () { window.external.ModalDialogClose(); });</script></body></html>");
    PageServer server(pages);
    if (server.Port() == 0)
        GTEST_SKIP() << "no page server";
    SetHost(server.Host());

    struct WaitCase {
        const char* name;
        bool accept;
        bool signedIn;
    };
    // In the second case the sign-in is not accepted: the result is false, yet "failed" stays
    // false too, because the page itself loaded.
    const WaitCase cases[] = {{"signed in after the dialog closed", true, true}, {"a page to show instead", false, false}};
    {
        FakeOnlineModel model;
        COnlineModalLoginDlg dialog(nullptr, model, m_options.get());
        // Checked before plain pages are switched on, so this is the default scheme.
        EXPECT_EQ(dialog.GetTarget().substr(0, 8), u"https://");
    }
    UsePlainPages();
    for (const WaitCase& c : cases) {
        FakeOnlineModel model;
        model.acceptSignIn = c.accept;
        // Holds the answer until ReleaseSignIn. It has to come before the dialog runs, or a quick
        // answer would arrive while the window is still open.
        model.HoldSignIn();
        COnlineModalLoginDlg dialog(nullptr, model, m_options.get());
        dialog.SetTarget(u"http://" + server.Host() + u"/login_modal.php?lang=en");
        // The answer comes only after the dialog has closed, as a real sign-in may.
        QObject::connect(&dialog, &QDialog::finished, [&] { QTimer::singleShot(0, [&] { model.ReleaseSignIn(); }); });
        // Starts with the opposite of what is expected, so the check below shows that the call
        // really wrote it.
        bool failed = true;
        EXPECT_EQ(RunSignInDialog(dialog, model, failed), c.signedIn) << c.name;
        EXPECT_FALSE(failed) << c.name;
        EXPECT_EQ(model.signInUser, u"alice") << c.name;
        // The worker uses the model, so it is joined before the model leaves scope.
        model.JoinWorkers();
    }

}

TEST_F(OnlineFrame, ASignInPageThatCannotLoadClosesTheDialog)
{
    std::u16string host;
    {
        // Started just to learn a port and stopped at the end of the block. Afterwards nothing
        // listens there, so the connection is refused quickly instead of running into a timeout.
        // The host is copied out before the server goes.
        PageServer gone(m_dir.path());
        if (gone.Port() == 0)
            GTEST_SKIP() << "no page server";
        host = gone.Host();
    }
    UsePlainPages();
    SetHost(host);
    FakeOnlineModel model;
    COnlineModalLoginDlg dialog(nullptr, model, m_options.get());
    dialog.SetTarget(u"http://" + host + u"/login_modal.php");
    // Starts as false, so the true expected below has to come from the page that could not load.
    bool failed = false;
    EXPECT_FALSE(RunSignInDialog(dialog, model, failed));
    EXPECT_TRUE(failed);
    EXPECT_EQ(model.signIns.load(), 0);
}

TEST_F(OnlineFrame, SharingSignsInFirstByWaitingForTheLaunchsSignInOrThroughTheDialog)
{
    // Notes what EnsureSignedIn did: the steps it called, in order, and the ids of the warnings it
    // showed.
    struct Run {
        std::vector<std::string> steps;
        std::vector<int> warnings;
    };
    struct Case {
        const char* what;
        bool atLaunch;
        bool signedInBefore;
        bool waitSignsIn;    // the launch's sign-in arrives while the window waits
        bool waitCancelled;
        bool dialogSignsIn;
        bool pageFails;
        bool result;
        std::vector<std::string> steps;
        std::vector<int> warnings;
    };
    // With a sign-in at launch the wait comes first, and the dialog follows only if the wait ended
    // without a sign-in. A cancelled wait skips the dialog. Both that and a failed sign-in warn
    // with 350, while a page that did not load warns with 340. The web pages are shown after a
    // sign-in through the dialog, not after one that arrived by itself.
    const Case cases[] = {
        {"signed in already", true, true, false, false, false, false, true, {}, {}},
        {"the launch's sign-in arrives", true, false, true, false, false, false, true, {"wait"}, {}},
        {"the wait is cancelled", true, false, false, true, false, false, false, {"wait"}, {350}},
        {"the launch's sign-in fails: the dialog asks", true, false, false, false, true, false, true,
         {"wait", "login", "web pages"}, {}},
        {"no sign-in at launch: the dialog at once", false, false, false, false, true, false, true,
         {"login", "web pages"}, {}},
        {"the dialog's sign-in fails", false, false, false, false, false, false, false, {"login"}, {350}},
        {"the sign-in page does not load", false, false, false, false, false, true, false, {"login"}, {340}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        SetHost(u"photos.example.test", u"alice", c.atLaunch);
        FakeOnlineModel model;
        model.signedIn = c.signedInBefore;
        Run run;
        SignInSteps steps;
        // Returning true means the wait was not cancelled; it does not mean signed in. The caller
        // has to ask the model for that, as the case of the failed launch sign-in shows.
        steps.waitForAutoSignIn = [&] {
            run.steps.push_back("wait");
            if (c.waitSignsIn)
                model.signedIn = true;
            return !c.waitCancelled;
        };
        // "failed" reports the page and the return value the sign-in, the same split that
        // RunSignInDialog makes.
        steps.login = [&](bool& failed) {
            run.steps.push_back("login");
            failed = c.pageFails;
            if (c.dialogSignsIn)
                model.signedIn = true;
            return model.IsSignedIn();
        };
        steps.warn = [&](int id) { run.warnings.push_back(id); };
        steps.showWebPages = [&] { run.steps.push_back("web pages"); };
        EXPECT_EQ(EnsureSignedIn(model, m_options.get(), steps), c.result);
        EXPECT_EQ(run.steps, c.steps);
        EXPECT_EQ(run.warnings, c.warnings);
        // A sign-in through the dialog has to mark the folder page as outdated, so the web view
        // loads it again. The other ways leave the flag alone.
        EXPECT_EQ(model.FolderPageOutdated, c.dialogSignsIn);
    }

    // The wait itself: a second, then looks half a second apart until the sign-in is there; an
    // unreachable service ends it from the eighth look on; quitting ends it at once.
    FakeOnlineModel model;
    int slept = 0;
    int looks = 0;
    // Takes the place of real sleeping: it adds up the time asked for and lets the sign-in appear
    // at the fifth half-second pause, so a minute of waiting costs no time.
    const auto sleep = [&](int ms) {
        slept += ms;
        if (ms == 500 && ++looks == 5)
            model.signedIn = true;
    };
    EXPECT_TRUE(WaitForAutoSignIn(model, [] { return false; }, sleep));
    EXPECT_EQ(slept, 1000 + 5 * 500) << "ends at the look that sees the sign-in";
    model.signedIn = false;
    model.connected = false;
    slept = 0;
    // Starts the counter beyond 5, so the sleep function does not sign in again during the
    // remaining waits.
    looks = 100;
    // The result is true although nobody signed in: a lost connection ends the wait without
    // counting as a cancel. The time is 1000 + 7 * 500 = 4500 ms.
    EXPECT_TRUE(WaitForAutoSignIn(model, [] { return false; }, sleep));
    EXPECT_EQ(slept, 1000 + 7 * 500) << "no connection: ends at the eighth look";
    model.connected = true;
    slept = 0;
    // Connected but never signed in, the wait gives up after 1000 + 120 * 500 = 61000 ms and again
    // returns true.
    EXPECT_TRUE(WaitForAutoSignIn(model, [] { return false; }, sleep));
    EXPECT_EQ(slept, 1000 + 120 * 500) << "at most a minute";
    bool quit = false;
    int quitAfter = 0;
    // The third sleep sets "quit", and a fourth would clear it again. The wait must therefore look
    // right after each sleep, and it returns false only for quitting.
    EXPECT_FALSE(WaitForAutoSignIn(model, [&] { return quit; }, [&](int) { quit = ++quitAfter == 3; }));
}

} // namespace online_frame_test
