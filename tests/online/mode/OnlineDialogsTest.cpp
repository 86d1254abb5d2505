/*
 * Exercises the online view's dialogs and status bar against fake models, with no service behind
 * them. Sizing and text rules are checked from tables of inputs and expected values; the windows
 * themselves are built, driven by calls, timers or sent messages, and then asked for their state.
 * Answers from other threads show only once events are processed, so those tests pump the event
 * loop before they check. The status bar reads its view mode through a callback, which lets a test
 * switch between the account view (0) and the file view (1) by changing a local variable.
 */
#include "online/mode/OnlineDialogs.h"
#include "core/LocaleFormat.h"
#include "online/mode/OnlineStatusBar.h"
#include "online/model/OnlineNames.h"
#include "tests/online/model/FakeOnlineModel.h"
#include "tests/support/PumpUntil.h"
#include "tests/support/TestApplication.h"
#include "ui/bars/CAnimateControl.h"
#include "ui/bars/COrquilStatusBar.h"
#include "filemodel/tasks/BackgroundTaskServices.h"
#include "platform/window/WindowFunctions.h"

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QImage>
#include <QMouseEvent>
#include <QStyle>
#include <QLabel>
#include <QPointer>
#include <QPushButton>
#include <QTimer>
#include <gtest/gtest.h>

#include <atomic>
#include <map>
#include <vector>
#include <thread>

namespace online_dialogs_test {

using online_test::FakeOnlineModel;

// A model whose large previews are answered by the test, from a thread of its own.
class PreviewModel : public FakeOnlineModel {
    // Held during the whole of Deliver, call-back included. That is what makes CancelRequest wait,
    // and it also means that the call-back must not enter the model's request methods on the same
    // thread, as std::mutex is not recursive.
    std::mutex m_calls;

public:
    int RequestLargePreview(const OnlineNodePtr& item, CLargePreviewCallback* callback) override
    {
        std::lock_guard lock(m_calls);
        requested = item;
        receiver = callback;
        // 0 means the request was not sent. Accepted ones count up from 1, so a pending id is
        // never 0.
        return answerable ? ++lastRequest : 0;
    }
    // Waits for a call-back in flight, as the request service does.
    void CancelRequest(int request) override
    {
        std::lock_guard lock(m_calls);
        cancelled.push_back(request);
        receiver = nullptr;
    }
    /// The service's thread delivering a picture to whoever still waits for it.
    void Deliver(const OnlineNodePtr& item, const QImage& picture)
    {
        std::lock_guard lock(m_calls);
        // The id is that of the newest request whatever item is passed. In an answer for another
        // item, only the item tells the receiver that the picture is not its own.
        if (receiver)
            receiver->OnLargePreview(lastRequest, item, picture);
    }
    void Answer(const OnlineNodePtr& item, QSize size)
    {
        QImage picture(size, QImage::Format_RGB32);
        picture.fill(Qt::darkCyan);
        // After the join the call-back has run, though what it leaves to the event loop is still
        // to come. A call-back that waited for the calling thread would hang here.
        std::thread([=, this] { Deliver(item, picture); }).join();
    }
    OnlineNodePtr requested;
    CLargePreviewCallback* receiver = nullptr;
    std::vector<int> cancelled;
    int lastRequest = 0;
    bool answerable = true;
};

class OnlineDialogs : public ::testing::Test {
protected:
    // Widgets need an application object, so one is made before the first test of the suite.
    static void SetUpTestSuite() { orquil::test::EnsureApplication(); }
};

TEST_F(OnlineDialogs, CollisionDialogNamesAndAnswers)
{
    struct NameCase {
        int length;
        int shown;
    };
    // Up to 60 characters are shown whole; 61 become 60 plus three dots, hence 63.
    const NameCase names[] = {{60, 60}, {61, 63}, {0, 0}};
    for (const NameCase& c : names)
        EXPECT_EQ(COnlineCollisionDlg::ShownName(QString(c.length, QLatin1Char('n'))).size(), c.shown) << c.length;

    struct AnswerCase {
        const char* button;
        int result;
    };
    const AnswerCase answers[] = {{"button21972", kCollisionReplace},
                                  {"button21973", kCollisionSkip},
                                  {"button10403", kCollisionReplaceAll},
                                  {"button2", 2}};
    QImage thumb(80, 40, QImage::Format_RGB32);
    thumb.fill(Qt::red);
    for (const AnswerCase& c : answers) {
        COnlineCollisionDlg dialog(nullptr, {QStringLiteral("a.jpg"), QStringLiteral("1.1.2012"), thumb},
                                   {QString(61, QLatin1Char('x')), QStringLiteral("2.2.2012"), QImage()});
        EXPECT_NE(dialog.GetQuestionText().indexOf(QString(60, QLatin1Char('x')) + QStringLiteral("...")), -1);
        // DoModal blocks, so the click is queued first and fires from the dialog's own event loop.
        // With the dialog as its context, the timer is dropped if the dialog goes earlier.
        QTimer::singleShot(0, &dialog, [&] { dialog.findChild<QPushButton*>(QString::fromLatin1(c.button))->click(); });
        EXPECT_EQ(dialog.DoModal(), c.result) << c.button;
    }

    COnlineDeleteFileDlg del(nullptr, QStringLiteral("Delete these 3 items?"), QString(), QStringLiteral("Delete"));
    EXPECT_EQ(del.findChild<QLabel*>(QStringLiteral("question"))->text(), QStringLiteral("Delete these 3 items?"));
    // Rejecting is expected to give 2, the same number as button2 in the other dialog, and not
    // QDialog's own 0.
    QTimer::singleShot(0, &del, [&] { del.reject(); });
    EXPECT_EQ(del.DoModal(), 2);
}

TEST_F(OnlineDialogs, ACollisionSideShowsItsDateInTheUsersFormatAndItsPicture)
{
    // 2012-03-04 05:06:07 UTC as file time ticks.
    const std::uint64_t ticks = 129753111670000000ull;
    // FILETIME takes the low 32 bits first, then the high ones. The expected text comes from the
    // formatter itself, so the check does not depend on the machine's time zone or locale.
    const FILETIME time{static_cast<DWORD>(ticks & 0xFFFFFFFFu), static_cast<DWORD>(ticks >> 32)};
    const QString shown = QString::fromStdU16String(FormatFileTimeLocal(time, true, true));
    // An empty text is contained in every string, so the label count below would mean nothing.
    ASSERT_FALSE(shown.isEmpty());
    QImage thumb(80, 40, QImage::Format_RGB32);
    thumb.fill(Qt::blue);
    const OnlineCollisionItem dated = MakeCollisionItem(QStringLiteral("a.jpg"), ticks, thumb);
    EXPECT_EQ(dated.Name, QStringLiteral("a.jpg"));
    EXPECT_EQ(dated.Date, shown);
    EXPECT_EQ(dated.Thumbnail, thumb);
    // Zero ticks count as no date and give an empty text, not a day in 1601.
    const OnlineCollisionItem undated = MakeCollisionItem(QStringLiteral("b.jpg"), 0, QImage());
    EXPECT_TRUE(undated.Date.isEmpty());
    EXPECT_TRUE(undated.Thumbnail.isNull());

    // The dialog's date line carries it; the side without a picture leaves its box empty.
    COnlineCollisionDlg dialog(nullptr, dated, undated);
    int withDate = 0;
    int pictures = 0;
    for (const QLabel* label : dialog.findChildren<QLabel*>()) {
        withDate += label->text().contains(shown) ? 1 : 0;
        pictures += label->pixmap().isNull() ? 0 : 1;
    }
    EXPECT_EQ(withDate, 1);
    EXPECT_EQ(pictures, 1);
}

TEST_F(OnlineDialogs, PreviewWindowSizes)
{
    struct SizeCase {
        QSize picture;
        int desktopHeight;
        QSize expected;
    };
    // One counters object runs through all rows, so their order matters: 1600x1200 is expected to
    // get the 4020x1005 that 4000x3000 got before it. The sizes add up as 4000 + 20 wide, and as
    // 1080 - 75 = 1005 or 800 - 75 = 725 high where the picture is too tall; a height of 600 fits
    // and becomes 650. The 300 wide pictures come out at 480.
    PreviewSizeCounters counters;
    const SizeCase cases[] = {
        {{4000, 3000}, 1080, {4020, 1005}},
        {{100, 100}, 1080, {500, 530}},
        {{50, 50}, 1080, {500, 530}},
        {{1600, 1200}, 1080, {4020, 1005}},
        {{300, 600}, 800, {480, 650}},
        {{300, 2000}, 800, {480, 725}},
    };
    for (const SizeCase& c : cases)
        EXPECT_EQ(COnlineFilePreviewDlg::WindowSizeFor(c.picture, {0, 0}, c.desktopHeight, counters), c.expected)
            << c.picture.width() << "x" << c.picture.height();
    // A new object carries nothing over from the table, and square pictures still get a width of
    // 500, even one of 10x10.
    PreviewSizeCounters fresh;
    EXPECT_EQ(COnlineFilePreviewDlg::WindowSizeFor({100, 100}, {0, 0}, 1080, fresh), QSize(500, 530));
    EXPECT_EQ(COnlineFilePreviewDlg::WindowSizeFor({10, 10}, {0, 0}, 1080, fresh).width(), 500);
    PreviewSizeCounters small;
    // The counters can be preset by the caller. With SquareSide at 100 and {8, 30} as the second
    // argument, the 100x100 picture gets 480x480 instead of 500x530.
    small.SquareSide = 100;
    EXPECT_EQ(COnlineFilePreviewDlg::WindowSizeFor({100, 100}, {8, 30}, 1080, small), QSize(480, 480));
}

TEST_F(OnlineDialogs, PreviewDrawsAtTheItemsSizeLimitedByTheLargePicture)
{
    // An empty {} is Qt's invalid size, -1 by -1, and here means that no large picture is there
    // yet. A large picture only ever lowers the size: 4000x3000 against 1024x768 gives 1024x768,
    // while 100x100 against 800x800 stays as it is.
    struct ShownCase {
        const char* what;
        QSize item;
        QSize large;
        QSize shown;
    } const shownCases[] = {
        {"the item's size while the thumbnail shows", {4000, 3000}, {}, {4000, 3000}},
        {"an unknown size counts as 100", {0, 0}, {}, {100, 100}},
        {"the large picture limits each side", {4000, 3000}, {1024, 768}, {1024, 768}},
        {"a small item stays small", {100, 100}, {800, 800}, {100, 100}},
    };
    for (const ShownCase& c : shownCases)
        EXPECT_EQ(COnlineFilePreviewDlg::ShownSizeFor(c.item, c.large), c.shown) << c.what;

    const QRect area(10, 10, 600, 400);
    // The 320x240 thumbnail grows to the area's height of 400, which makes it 533 wide and puts
    // its left edge at 10 + (600 - 533) / 2 = 43. The 100 pixel item starts at 10 + (600 - 100) /
    // 2 = 260 across and 10 + (400 - 100) / 2 = 160 down.
    struct RectCase {
        const char* what;
        QSize shown;
        QSize image;
        QRect expected;
    } const rectCases[] = {
        // The 320-pixel thumbnail of a large picture fills the area as the large one will.
        {"a large item's thumbnail is scaled up", {4000, 3000}, {320, 240}, {43, 10, 533, 400}},
        {"a 100-pixel item is drawn at 100, centred", {100, 100}, {320, 320}, {260, 160, 100, 100}},
        {"as wide as the area: the whole area", {600, 100}, {600, 100}, {10, 160, 600, 100}},
    };
    for (const RectCase& c : rectCases)
        EXPECT_EQ(COnlineFilePreviewDlg::PictureRectFor(area, c.shown, c.image), c.expected) << c.what;
    // An image without a size gives a null rectangle, not a 100x100 spot in the middle.
    EXPECT_TRUE(COnlineFilePreviewDlg::PictureRectFor(area, {100, 100}, {}).isNull());
}

TEST_F(OnlineDialogs, PreviewAppliesTheListsDisplayGamma)
{
    PreviewModel model;
    const OnlineNodePtr item = model.AddFolder(model.GetDataTree().GetRoot(), u"a.jpg", false);
    QImage thumb(32, 24, QImage::Format_RGB32);
    // A middle grey is needed: gamma leaves 0 and 255 where they are, so black or white would hide
    // a correction.
    thumb.fill(QColor(64, 64, 64));
    // A gamma very close to 1 counts as none: 1.0005 must leave the 64 untouched, just as 1.0
    // does.
    struct GammaCase {
        double gamma;
        bool corrected;
    } const cases[] = {{2.2, true}, {1.0005, false}, {1.0, false}};
    for (const GammaCase& c : cases) {
        COnlineFilePreviewDlg dialog(nullptr, model, item, thumb, c.gamma);
        const QImage& shown = dialog.GetShownPicture();
        ASSERT_EQ(shown.size(), thumb.size()) << c.gamma;
        EXPECT_EQ(qRed(shown.pixel(5, 5)) != 64, c.corrected) << c.gamma;
    }
    // The large picture is corrected too, once it is there.
    COnlineFilePreviewDlg dialog(nullptr, model, item, thumb, 2.2);
    ASSERT_TRUE(dialog.Start());
    model.Answer(item, {80, 60});
    ASSERT_TRUE(orquil::test::PumpUntil([&] { return !dialog.IsLoading(); }));
    EXPECT_EQ(dialog.GetShownPicture().size(), QSize(80, 60));
    // GetPicture keeps the picture as delivered, GetShownPicture holds the corrected one. The dark
    // cyan that Answer paints has green and blue at 128, which a gamma of 2.2 changes.
    EXPECT_NE(dialog.GetShownPicture().pixel(1, 1), dialog.GetPicture().pixel(1, 1));
}

TEST_F(OnlineDialogs, PreviewTakesItsPictureLateAnswersAndClosingCancels)
{
    PreviewModel model;
    const OnlineNodePtr root = model.GetDataTree().GetRoot();
    const OnlineNodePtr item = model.AddFolder(root, u"a.jpg", false);
    const OnlineNodePtr other = model.AddFolder(root, u"b.jpg", false);
    QImage thumb(120, 90, QImage::Format_RGB32);
    thumb.fill(Qt::gray);
    {
        COnlineFilePreviewDlg dialog(nullptr, model, item, thumb);
        ASSERT_TRUE(dialog.Start());
        EXPECT_TRUE(model.requested == item);
        dialog.show();
        // A picture for another item (a late answer) changes nothing.
        model.Answer(other, {800, 600});
        // Events are processed before the check so that a wrongly accepted answer would have had
        // its chance to end the loading.
        QCoreApplication::processEvents();
        QCoreApplication::processEvents();
        EXPECT_TRUE(dialog.IsLoading());
        model.Answer(item, {800, 600});
        ASSERT_TRUE(orquil::test::PumpUntil([&] { return !dialog.IsLoading(); }));
        EXPECT_EQ(dialog.GetPicture().size(), QSize(800, 600));
        EXPECT_EQ(dialog.GetPendingRequest(), 0);
    }

    // Closed before its picture came: the request is cancelled, and an answer racing the close is
    // never handled by the gone dialog.
    model.cancelled.clear();
    int pending = 0;
    {
        COnlineFilePreviewDlg dialog(nullptr, model, item, thumb);
        ASSERT_TRUE(dialog.Start());
        // The id has to be read while the dialog lives. Its destructor at the end of this block
        // makes the one cancel that is compared below.
        pending = dialog.GetPendingRequest();
    }
    EXPECT_EQ(model.cancelled, std::vector<int>{pending});
    for (int i = 0; i < 20; ++i) {
        auto dialog = std::make_unique<COnlineFilePreviewDlg>(nullptr, model, item, thumb);
        ASSERT_TRUE(dialog->Start());
        std::atomic<bool> go{false};
        QImage picture(64, 48, QImage::Format_RGB32);
        picture.fill(Qt::blue);
        // The thread spins until go is set, so that Deliver and the destructor start close
        // together. If Deliver gets the lock first, the cancel waits and the dialog is still there
        // for the call-back; if the cancel comes first, receiver is null and nothing is called.
        // Twenty rounds give both orders a chance.
        std::thread racer([&] {
            while (!go.load()) {
            }
            model.Deliver(item, picture);
        });
        go = true;
        dialog.reset();
        // The join must come before picture and go leave scope, since the thread uses them by
        // reference. The events processed after it would bring out anything still aimed at the
        // deleted dialog.
        racer.join();
        QCoreApplication::processEvents();
    }

    // A request that cannot be sent closes the dialog at once.
    model.answerable = false;
    COnlineFilePreviewDlg refused(nullptr, model, item, thumb);
    EXPECT_FALSE(refused.Start());
}

} // namespace online_dialogs_test

namespace online_status_bar_test {

// The figures are a plain field, so a test sets them before it has the bar refresh.
class AccountModel : public online_test::FakeOnlineModel {
public:
    OnlineAccountInfo GetAccountInfo() const override { return account; }
    OnlineAccountInfo account;
};

TEST(OnlineStatusBar, TextsAndProgress)
{
    struct AccountCase {
        std::int64_t quota, used;
        const char* free;
    };
    // Free space is quota minus used and does not go below zero. Exactly 1 GiB still shows as
    // 1024.00 MB; one byte more switches the unit and rounds to 1.00 GB.
    const AccountCase accounts[] = {
        {2ll << 30, 1ll << 30, "Free: 1024.00 MB"},
        {(2ll << 30) + 1, 1ll << 30, "Free: 1.00 GB"},
        {1ll << 30, 2ll << 30, "Free: 0.00 MB"},
    };
    for (const AccountCase& c : accounts) {
        const OnlineAccountTexts texts = FormatAccountInfo({c.quota, c.used, 7});
        EXPECT_EQ(texts.Free.toStdString(), c.free) << c.quota;
        EXPECT_EQ(texts.Files.toStdString(), "Files: 7");
    }

    struct NameCase {
        int length;
        bool edited;
        int shownLength;
        const char* ending;
    };
    // Here the limit of 60 includes what is appended. 61 letters become 56 plus three dots, 59 in
    // all. 59 edited letters and their star just fit, while 60 edited ones become 55 plus "...*",
    // again 59.
    const NameCase names[] = {{60, false, 60, "n"}, {61, false, 59, "..."}, {59, true, 60, "*"}, {60, true, 59, "...*"}};
    for (const NameCase& c : names) {
        const QString shown = ShownEntryName(QString(c.length, QLatin1Char('n')), c.edited);
        EXPECT_EQ(shown.size(), c.shownLength) << c.length;
        EXPECT_TRUE(shown.endsWith(QLatin1String(c.ending))) << c.length;
    }

    struct ProgressCase {
        int position, total;
        bool on;
        int shown;
    };
    // A negative position or a zero total turns the progress off at position 0. A position past
    // the total is cut to it, so 150 of 100 shows 100.
    const ProgressCase progress[] = {{-1, 100, false, 0}, {0, 0, false, 0}, {150, 100, true, 100}, {30, 100, true, 30}};
    for (const ProgressCase& c : progress) {
        const OnlinePageProgress p = MakePageProgress(c.position, c.total);
        EXPECT_EQ(p.On, c.on) << c.position;
        EXPECT_EQ(p.Position, c.shown) << c.position;
    }

    orquil::test::EnsureApplication();
    AccountModel model;
    model.account = {5ll << 30, 1ll << 30, 12};
    int mode = 0;
    // The lambda refers to mode, so the bar sees a change the next time it asks. Model and mode
    // are declared before the bar and therefore outlive it.
    OnlineStatusBar bar(nullptr, model, [&] { return mode; });
    bar.UpdateAccountInfo();
    EXPECT_TRUE(bar.GetPaneTexts().isEmpty()) << "signed out: no figures";
    model.signedIn = true;
    // The account notification comes from a worker and is posted to the bar.
    model.FromWorker([](COnlineChangeNotifier& notifier) { notifier.NotifyAccountChanged(); });
    model.JoinWorkers();
    // Joining the worker does not run what it posted. The loop lets the bar handle it, in turns of
    // up to 20 ms, and gives up after 60 seconds instead of hanging.
    QDeadlineTimer deadline(60000);
    while (bar.GetPaneTexts().isEmpty() && !deadline.hasExpired())
        QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
    // 5 GiB less the 1 GiB used leaves the 4.00 GB.
    EXPECT_EQ(bar.GetPaneTexts(), (QStringList{QStringLiteral("Free: 4.00 GB"), QStringLiteral("Storage: 5.00 GB"), QStringLiteral("Files: 12")}));
    mode = 1;
    bar.SetPageProgress(10, 100);
    EXPECT_FALSE(bar.GetProgress().On) << "an update in the other view mode changes nothing";
    bar.UpdateSelectionInfo({QStringLiteral("3 items")});
    EXPECT_EQ(bar.GetPaneTexts(), QStringList{QStringLiteral("3 items")});
}

namespace {

// The engine's pending tasks by the kind the bar asks for.
class PendingTasks : public IStatusBarTasks {
public:
    std::map<int, std::vector<int>> byKind;
    std::map<int, std::u16string> descriptions;
    bool paused = false;
    std::vector<int> activated;
    std::vector<HWND> watching;
    void GetTaskDescription(int kind, DirEntryRefCountPtr&, std::u16string& text) override
    {
        // A kind without an entry leaves the caller's text as it was; ListTasks treats its ids the
        // same way.
        if (auto found = descriptions.find(kind); found != descriptions.end())
            text = found->second;
    }
    void ListTasks(int kind, std::vector<int>& ids) override
    {
        if (auto found = byKind.find(kind); found != byKind.end())
            ids = found->second;
    }
    void ActivateTask(int id) override { activated.push_back(id); }
    bool IsPaused() override { return paused; }
    void WatchTasks(HWND window, bool watch) override
    {
        // Adding does not look for duplicates, so a window registered twice would show up in a
        // comparison of the whole list. Removing takes out all entries of the window.
        if (watch)
            watching.push_back(window);
        else
            std::erase(watching, window);
    }
};

QImage PaneImage(const QLabel* pane)
{
    return pane->pixmap().toImage();
}

} // namespace

TEST(OnlineStatusBar, TheFileViewShowsAPaneForEachKindOfWaitingBackgroundWork)
{
    orquil::test::EnsureApplication();
    AccountModel model;
    int mode = 1;
    PendingTasks tasks;
    // The default task source is shared by the whole class, so the previous one is kept and put
    // back at the end for the tests that follow.
    IStatusBarTasks* const before = COrquilStatusBar::GetDefaultTasks();
    COrquilStatusBar::SetDefaultTasks(&tasks);
    OnlineStatusBar bar(nullptr, model, [&] { return mode; });
    struct Case {
        std::vector<int> typeTwo, others;
        bool first, second;
    } const cases[] = {{{}, {}, false, false}, {{4}, {}, true, false}, {{}, {7, 8}, false, true}, {{1}, {2}, true, true}};
    for (const Case& c : cases) {
        // Kind 2 feeds the second task pane and kind -3 the other one. An empty vector is an entry
        // too, so the first row checks that a listed kind with no tasks shows no pane.
        tasks.byKind = {{2, c.typeTwo}, {-3, c.others}};
        bar.UpdateSelectionInfo({QStringLiteral("1 items")});
        EXPECT_EQ(bar.IsTaskPaneShown(COrquilStatusBar::kSecondTaskPane), c.first) << c.typeTwo.size();
        EXPECT_EQ(bar.IsTaskPaneShown(COrquilStatusBar::kTaskPane), c.second) << c.others.size();
    }
    // The web view shows the account instead.
    mode = 0;
    bar.UpdateAccountInfo();
    EXPECT_FALSE(bar.IsTaskPaneShown(COrquilStatusBar::kSecondTaskPane));
    EXPECT_FALSE(bar.IsTaskPaneShown(COrquilStatusBar::kTaskPane));
    COrquilStatusBar::SetDefaultTasks(nullptr);
    // Back in the file view with the last row's tasks still in the map, only the missing task
    // source can keep the pane hidden.
    mode = 1;
    bar.UpdateSelectionInfo({QStringLiteral("1 items")});
    EXPECT_FALSE(bar.IsTaskPaneShown(COrquilStatusBar::kTaskPane)) << "no engine, nothing waits";
    COrquilStatusBar::SetDefaultTasks(before);
}

TEST(OnlineStatusBar, TheTaskPanesFollowTheQueueShowThePausedImageNameTheirWorkAndBringItForward)
{
    orquil::test::EnsureApplication();
    AccountModel model;
    int mode = 1;
    PendingTasks tasks;
    IStatusBarTasks* const before = COrquilStatusBar::GetDefaultTasks();
    COrquilStatusBar::SetDefaultTasks(&tasks);
    // ASSERT macros return from the test early, so a destructor puts the default back. It is
    // declared after tasks and thus runs before tasks is destroyed, which keeps the shared pointer
    // from outliving its object.
    struct Restore {
        IStatusBarTasks* tasks;
        ~Restore() { COrquilStatusBar::SetDefaultTasks(tasks); }
    } restore{before};
    HWND window = nullptr;
    {
        OnlineStatusBar bar(nullptr, model, [&] { return mode; });
        window = bar.GetSafeHwnd();
        ASSERT_EQ(tasks.watching, std::vector<HWND>{window}) << "the bar hears of queue changes";
        bar.UpdateSelectionInfo({QStringLiteral("1 item")});
        EXPECT_FALSE(bar.IsTaskPaneShown(COrquilStatusBar::kSecondTaskPane));

        // Work is queued while the selection stays: the engine's message alone brings the panes.
        tasks.byKind = {{2, {4, 5}}, {-3, {9}}};
        tasks.descriptions = {{2, u"Making previews"}, {-3, u"Embedding metadata"}};
        // SendMessageW returns after the window has handled the message, so the panes are checked
        // without pumping events.
        SendMessageW(window, WM_BGE_TASK_STATUS, 0, 0);
        EXPECT_TRUE(bar.IsTaskPaneShown(COrquilStatusBar::kSecondTaskPane));
        EXPECT_TRUE(bar.IsTaskPaneShown(COrquilStatusBar::kTaskPane));
        EXPECT_EQ(bar.GetTaskPane(COrquilStatusBar::kSecondTaskPane)->toolTip(), QStringLiteral("Making previews"));
        EXPECT_EQ(bar.GetTaskPane(COrquilStatusBar::kTaskPane)->toolTip(), QStringLiteral("Embedding metadata"));

        const QImage running = bar.style()->standardIcon(QStyle::SP_BrowserReload).pixmap(16, 16).toImage();
        const QImage still = bar.style()->standardIcon(QStyle::SP_MediaPause).pixmap(16, 16).toImage();
        // If the style drew both icons alike, the comparisons below could not tell a paused queue
        // from a running one.
        ASSERT_NE(running, still);
        EXPECT_EQ(PaneImage(bar.GetTaskPane(COrquilStatusBar::kTaskPane)), running);
        tasks.paused = true;
        SendMessageW(window, WM_BGE_TASK_STATUS, 0, 0);
        EXPECT_EQ(PaneImage(bar.GetTaskPane(COrquilStatusBar::kTaskPane)), still);
        EXPECT_EQ(PaneImage(bar.GetTaskPane(COrquilStatusBar::kSecondTaskPane)), still);

        // A click brings the first task of the pane's kind forward.
        for (const int id : {COrquilStatusBar::kSecondTaskPane, COrquilStatusBar::kTaskPane}) {
            QMouseEvent press(QEvent::MouseButtonPress, QPointF(4, 4), QPointF(4, 4), Qt::LeftButton, Qt::LeftButton,
                              Qt::NoModifier);
            QCoreApplication::sendEvent(bar.GetTaskPane(id), &press);
        }
        // Kind 2 holds {4, 5} and kind -3 holds {9}, so a click on the second pane and then one on
        // the other give 4 and 9.
        EXPECT_EQ(tasks.activated, (std::vector<int>{4, 9}));

        // The queue empties; the web view never shows the panes.
        tasks.byKind.clear();
        SendMessageW(window, WM_BGE_TASK_STATUS, 0, 0);
        EXPECT_FALSE(bar.IsTaskPaneShown(COrquilStatusBar::kSecondTaskPane));
        tasks.byKind = {{2, {4}}};
        mode = 0;
        // A task waits again, but in mode 0 the message must not bring the hidden pane back.
        SendMessageW(window, WM_BGE_TASK_STATUS, 0, 0);
        EXPECT_FALSE(bar.IsTaskPaneShown(COrquilStatusBar::kSecondTaskPane));
    }
    EXPECT_TRUE(tasks.watching.empty()) << "a bar that goes stops listening";
}

TEST(OnlineStatusBar, TheFocusedEntrysIconShowsBeforeItsName)
{
    orquil::test::EnsureApplication();
    AccountModel model;
    int mode = 1;
    OnlineStatusBar bar(nullptr, model, [&] { return mode; });
    QPixmap red(16, 16);
    red.fill(Qt::red);
    const QIcon icon(red);
    bar.UpdateSelectionInfo({QStringLiteral("3 items"), QStringLiteral("a.jpg")}, icon);
    // isVisibleTo asks whether the pane would show if the bar did. The bar itself is never shown
    // here, so isVisible would be false throughout.
    EXPECT_TRUE(bar.GetIconPane()->isVisibleTo(&bar));
    EXPECT_EQ(PaneImage(bar.GetIconPane()), red.toImage());
    // Nothing named (several selected show a sum, not a name's icon), or no icon: no pane.
    bar.UpdateSelectionInfo({QStringLiteral("3 items")}, icon);
    EXPECT_FALSE(bar.GetIconPane()->isVisibleTo(&bar));
    bar.UpdateSelectionInfo({QStringLiteral("3 items"), QStringLiteral("a.jpg")});
    EXPECT_FALSE(bar.GetIconPane()->isVisibleTo(&bar));
    // The pane is brought back first; left hidden, it would pass the check after the mode change
    // without proving anything.
    bar.UpdateSelectionInfo({QStringLiteral("3 items"), QStringLiteral("a.jpg")}, icon);
    mode = 0;
    bar.UpdateAccountInfo();
    EXPECT_FALSE(bar.GetIconPane()->isVisibleTo(&bar)) << "the web view shows the account only";
}

TEST(OnlineStatusBar, TheBusyAnimationShowsOverTheFileViewWhileItRunsAndStaysWithTheViewThatMadeIt)
{
    orquil::test::EnsureApplication();
    AccountModel model;
    int mode = 1;
    // A QPointer turns null when its widget is deleted, which lets the test see whether the
    // control is still alive.
    QPointer<CAnimateControl> animation;
    {
        OnlineStatusBar bar(nullptr, model, [&] { return mode; });
        bar.resize(600, 24);
        animation = bar.CreateBusyAnimation(nullptr);
        ASSERT_FALSE(animation.isNull());
        EXPECT_EQ(animation->parentWidget(), &bar);
        EXPECT_EQ(bar.GetBusyAnimation(), animation.data());
        bar.UpdateSelectionInfo({QStringLiteral("1 item")});
        EXPECT_FALSE(animation->isVisibleTo(&bar)) << "not running";
        animation->Start(false);
        bar.UpdateSelectionInfo({QStringLiteral("2 items")});
        EXPECT_TRUE(animation->isVisibleTo(&bar));
        mode = 0;
        bar.UpdateAccountInfo();
        EXPECT_FALSE(animation->isVisibleTo(&bar)) << "the web view";
        animation->Stop();

        // Right-aligned, a margin of 10 on its right, 16 high in the middle of the bar.
        bar.PlaceBusyAnimation();
        // QRect's right() is x + width - 1, hence the + 1: on a bar 600 wide the control ends at
        // 590. For a bar 24 high the top comes to (24 - 16) / 2 = 4.
        EXPECT_EQ(animation->geometry().right() + 1 + 10, 600);
        EXPECT_GE(animation->width() + 10, animation->GetPreferredWidth());
        EXPECT_EQ(animation->y(), (bar.height() - 16) / 2);
        EXPECT_EQ(animation->height(), 16);

        // A selection update places it again, on a bar that has grown meanwhile.
        mode = 1;
        bar.resize(800, 24);
        bar.UpdateSelectionInfo({QStringLiteral("3 items")});
        EXPECT_EQ(animation->geometry().right() + 1 + 10, 800);
        mode = 0;

        // A second request replaces the first control.
        const QPointer<CAnimateControl> first = animation;
        animation = bar.CreateBusyAnimation(nullptr);
        EXPECT_TRUE(first.isNull());
    }
    // A bar that goes first leaves the control to the view, which deletes it.
    ASSERT_FALSE(animation.isNull());
    // Qt deletes a widget's children with it, so the bar must have let go of the control before
    // that point. It has no parent now, and without the delete below it would leak.
    EXPECT_EQ(animation->parentWidget(), nullptr);
    delete animation.data();
}

} // namespace online_status_bar_test

namespace online_new_folder_test {

TEST(OnlineNewFolderDialog, RulesThenTheVerifier)
{
    orquil::test::EnsureApplication();
    struct NameCase {
        const char16_t* name;
        int message;
        bool accepted;
    };
    // The verifier turns down nothing but "Taken", so the other refusals come from the dialog's
    // own rules. Each refused name reports exactly one message, and the accepted one reports none.
    const NameCase cases[] = {
        {u" ", 22261, false}, {u"a/b", 22262, false}, {u" .. ", 22263, false},
        {u".hidden", 21987, false}, {u"Taken", 21983, false}, {u"Trips 2012", 0, true},
    };
    for (const NameCase& c : cases) {
        std::vector<int> messages;
        COnlineNewFolderDlg dialog(nullptr, [](const std::u16string& name) { return name != u"Taken"; }, 100);
        dialog.SetMessageSink([&](int id) { messages.push_back(id); });
        dialog.SetName(c.name);
        // The dialog is not run; accept is called directly. result() starts out as rejected, so a
        // refused name simply leaves it there.
        dialog.accept();
        EXPECT_EQ(dialog.result() == QDialog::Accepted, c.accepted) << c.message;
        EXPECT_EQ(messages, c.message ? std::vector<int>{c.message} : std::vector<int>{});
    }
    // A limit above kOnlinePathLimit is lowered to it. Neither this dialog nor the next is
    // accepted, so both do without a verifier.
    COnlineNewFolderDlg limited(nullptr, nullptr, 5000);
    EXPECT_EQ(limited.GetLengthLimit(), kOnlinePathLimit);
    COnlineNewFolderDlg typed(nullptr, nullptr, 5);
    // Of the eight letters the first five are kept, so setting a name from code obeys the limit
    // too.
    typed.SetName(u"abcdefgh");
    EXPECT_EQ(typed.GetName(), u"abcde") << "the field takes no more than the limit";
}

} // namespace online_new_folder_test
