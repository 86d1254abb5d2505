/*
 * Checks the bar above the local pane on two levels: the plain functions that turn transfer
 * figures into a range, a position and a text, and the widget itself inside a real splitter. The
 * bar gets its button states and figures through hooks that the tests fill with lambdas over local
 * variables, so a test changes a variable and then lets the bar ask again by a refresh or a paint.
 * The bar also observes the model's notifier and the view, which is why workers are joined before
 * the widgets are freed.
 */
#include "online/mode/browserview/CLocalHeaderBar.h"
#include "online/model/OnlineChangeParms.h"
#include "platform/lang/LanguageBundle.h"
#include "tests/online/model/FakeOnlineModel.h"
#include "tests/support/PumpUntil.h"
#include "tests/support/TestApplication.h"
#include "ui/controls/ControlPainting.h"

#include <QProgressBar>
#include <QSplitter>
#include <QTest>
#include <gtest/gtest.h>

#include <memory>
#include <thread>

using online_test::FakeOnlineModel;

namespace {

// Files the unfinished jobs under uploads, so Jobs(4, 1) means three uploads left.
HeaderTransferFigures Jobs(int total, int finished = 0)
{
    HeaderTransferFigures figures;
    figures.totalJobs = total;
    figures.finishedJobs = finished;
    figures.uploads.jobs = total - finished;
    return figures;
}

} // namespace

TEST(LocalHeaderBarReadoutTest, TheRangeGivesEachJobItsUnits)
{
    struct Case {
        int jobs;
        std::int64_t maximum;
    };
    // The units for each job shrink as the count grows: 4 jobs get 40 each, 5 and 1000 jobs get
    // 10, and 1001 get 2. The rows sit on both sides of each change.
    for (const Case& test : {Case{4, 160}, Case{5, 50}, Case{1000, 10000}, Case{1001, 2002}, Case{0, 0}}) {
        const HeaderProgress progress = ComputeHeaderProgress(Jobs(test.jobs));
        EXPECT_EQ(progress.maximum, test.maximum) << test.jobs;
        EXPECT_EQ(progress.position, 0) << test.jobs;
    }
    // Removed jobs leave the range; nonsense counts give an empty bar, not a negative one.
    HeaderTransferFigures removed = Jobs(10, 2);
    removed.removedJobs = 4;
    EXPECT_EQ(ComputeHeaderProgress(removed).maximum, 60); // six jobs of ten units
    EXPECT_EQ(ComputeHeaderProgress(removed).position, 20);
    HeaderTransferFigures nonsense;
    nonsense.totalJobs = -3;
    nonsense.finishedJobs = -7;
    EXPECT_EQ(ComputeHeaderProgress(nonsense).maximum, 0);
    EXPECT_EQ(ComputeHeaderProgress(nonsense).position, 0);
}

TEST(LocalHeaderBarReadoutTest, TheRunningJobAddsItsShareOnlyWithATotal)
{
    HeaderTransferFigures figures = Jobs(4, 1);
    figures.uploads.active = 1;
    figures.uploads.bytesDone = 500;
    EXPECT_EQ(ComputeHeaderProgress(figures).position, 40); // no bytes total: nothing added
    figures.uploads.bytesTotal = 1000;
    // The finished job fills its 40 units. The running one shares out 39, one less than a finished
    // job, and the result is cut: 39 * 500 / 1000 = 19.5 gives 19.
    EXPECT_EQ(ComputeHeaderProgress(figures).position, 40 + 19); // half of 39 units
    // A 5 GB job half done still counts in 64 bits.
    figures.uploads.bytesTotal = 5'000'000'000;
    // 39 times this is 97,500,000,000, far beyond 32 bits; divided by the total it is again 19.
    figures.uploads.bytesDone = 2'500'000'000;
    EXPECT_EQ(ComputeHeaderProgress(figures).position, 59);
}

TEST(LocalHeaderBarReadoutTest, TheTextShowsCountsRatesAndTheRemainingTime)
{
    struct Case {
        int uploads;
        int downloads;
        std::int64_t seconds;
        std::u16string text;
    };
    // A direction without jobs is left out although its rate is set, and a remaining time of 0
    // drops the last part. 3725 seconds are 1 hour, 2 minutes and 5 seconds.
    const Case cases[] = {
        {2, 0, 0, u"2 up - 1.5 KB/s"},
        {0, 3, 0, u"3 down - 0.2 KB/s"},
        {2, 3, 3725, u"2 up - 1.5 KB/s | 3 down - 0.2 KB/s | left: 01:02:05"},
        {1, 0, 59, u"1 up - 1.5 KB/s | left: 00:00:59"},
    };
    for (const Case& test : cases) {
        HeaderTransferFigures figures;
        figures.uploads.jobs = test.uploads;
        figures.uploads.rate = 1.5;
        figures.uploads.secondsLeft = test.seconds;
        figures.downloads.jobs = test.downloads;
        figures.downloads.rate = 0.2;
        EXPECT_EQ(FormatTransferReadout(figures, u"up", u"down", u"left"), test.text);
    }
    EXPECT_EQ(FormatRemainingTime(3725), u"01:02:05");
    EXPECT_EQ(FormatRemainingTime(-5), u"00:00:00");
}

// Puts the bar on the lower of two panes in a shown splitter. The members online, local and bar
// are borrowed pointers into the widget tree, which the splitter owns.
class LocalHeaderBarTest : public testing::Test {
protected:
    static void SetUpTestSuite() { orquil::test::EnsureApplication(); }
    void SetUp() override
    {
        splitter = std::make_unique<QSplitter>(Qt::Vertical);
        splitter->setChildrenCollapsible(false);
        online = new QWidget(splitter.get());
        local = new QWidget(splitter.get());
        local->setMinimumHeight(kLocalHeaderBarHeight);
        // The order of these two calls fixes the indexes: sizes()[0] is the online pane and
        // sizes()[1] the local one.
        splitter->addWidget(online);
        splitter->addWidget(local);
        splitter->resize(800, 600);
        splitter->setSizes({300, 300});
        bar = new CLocalHeaderBar(splitter.get(), &viewObservable, &model.GetNotifier(), local);
        bar->resize(800, kLocalHeaderBarHeight);
        splitter->show();
    }
    void TearDown() override
    {
        // A worker may still be notifying the bar, so the workers end first. The splitter then
        // goes while the model and viewObservable are still alive, because the bar leaves both
        // when it is destroyed.
        model.JoinWorkers();
        splitter.reset();
    }

    FakeOnlineModel model;
    Observable viewObservable;
    std::unique_ptr<QSplitter> splitter;
    QWidget* online = nullptr;
    QWidget* local = nullptr;
    CLocalHeaderBar* bar = nullptr;
};

TEST_F(LocalHeaderBarTest, TheToggleTwiceRestoresTheSplit)
{
    ASSERT_TRUE(bar->IsLocalPaneExpanded());
    const QList<int> before = splitter->sizes();
    bar->Click(bar->ToggleRect().center());
    EXPECT_FALSE(bar->IsLocalPaneExpanded());
    EXPECT_EQ(splitter->sizes()[1], kLocalHeaderBarHeight + 15);
    bar->Click(bar->ToggleRect().center());
    EXPECT_TRUE(bar->IsLocalPaneExpanded());
    // The bar has to remember the sizes from before the collapse, since sizes() of the splitter
    // gives the current ones.
    EXPECT_EQ(splitter->sizes(), before);
    // Asking for the state it is in does nothing.
    bar->SetLocalPaneExpanded(true);
    EXPECT_EQ(splitter->sizes(), before);
}

TEST_F(LocalHeaderBarTest, ButtonsFollowTheirTestsAndADisabledOneDoesNothing)
{
    int uploads = 0;
    int downloads = 0;
    bool uploadPossible = false;
    LocalHeaderBarHooks hooks;
    hooks.canUpload = [&](int& source) {
        source = 3;
        return uploadPossible;
    };
    hooks.canDownload = [](int& source) {
        source = 2;
        return false;
    };
    // Adds the source instead of 1, so a total of 3 proves one call with source 3.
    hooks.upload = [&](int source) { uploads += source; };
    hooks.download = [&](int) { ++downloads; };
    bar->SetHooks(std::move(hooks));
    bar->RefreshButtons();
    // Buttons start disabled, so a refresh that also finds them disabled changes nothing and
    // redraws nothing.
    EXPECT_EQ(bar->GetButtonRedraws(), 0);
    bar->Click(bar->UploadRect().center());
    bar->Click(bar->DownloadRect().center());
    EXPECT_EQ(uploads, 0);
    EXPECT_EQ(downloads, 0);
    uploadPossible = true;
    bar->RefreshButtons();
    bar->RefreshButtons(); // unchanged: no second redraw
    EXPECT_EQ(bar->GetButtonRedraws(), 1);
    bar->Click(bar->UploadRect().center());
    EXPECT_EQ(uploads, 3); // with the source the test reported
    // The buttons sit left of the link and do not overlap it.
    EXPECT_LT(bar->DownloadRect().right(), bar->LinkRect().left());
    EXPECT_LT(bar->UploadRect().right(), bar->DownloadRect().left());
}

TEST_F(LocalHeaderBarTest, TheReadoutShowsWhileTransfersRunAndResetsWhenIdle)
{
    HeaderTransferFigures figures = Jobs(4, 1);
    bool queued = true;
    int starts = 0;
    int resets = 0;
    int statusWindows = 0;
    LocalHeaderBarHooks hooks;
    // The return value says whether transfers are queued. The figures stay the same when queued
    // turns false, so this answer is what hides the read-out.
    hooks.readFigures = [&](HeaderTransferFigures& out) {
        out = figures;
        return queued;
    };
    hooks.startFigures = [&] { ++starts; };
    hooks.resetFigures = [&] { ++resets; };
    hooks.showTransferStatus = [&] { ++statusWindows; };
    bar->SetHooks(std::move(hooks));
    bar->RefreshReadout(true);
    ASSERT_TRUE(bar->IsReadoutShown());
    bar->RefreshReadout(true);
    EXPECT_EQ(starts, 1); // the statistics' clock starts once, when the read-out shows
    EXPECT_EQ(bar->GetProgress()->maximum(), 160);
    EXPECT_EQ(bar->GetProgress()->value(), 40);
    EXPECT_FALSE(bar->GetReadoutText().empty());
    // The progress bar is a widget of its own and takes its own mouse events, while the text
    // belongs to the header bar and is reached through Click. Both open the status window.
    QTest::mouseClick(bar->GetProgress(), Qt::LeftButton);
    bar->Click(bar->TextRect().center());
    EXPECT_EQ(statusWindows, 2);

    queued = false;
    bar->RefreshReadout(true);
    EXPECT_FALSE(bar->IsReadoutShown());
    EXPECT_TRUE(bar->GetProgress()->isHidden());
    EXPECT_EQ(resets, 1);
    bar->Click(bar->TextRect().center()); // the read-out is gone: no window
    EXPECT_EQ(statusWindows, 2);
    // A later run starts the clock afresh.
    queued = true;
    bar->RefreshReadout(true);
    EXPECT_EQ(starts, 2);
}

TEST_F(LocalHeaderBarTest, APaintBringsTheReadoutUpToDateWithoutTheTimer)
{
    HeaderTransferFigures figures = Jobs(4, 1);
    LocalHeaderBarHooks hooks;
    // startFigures and resetFigures stay unset here, so the bar has to show the read-out without
    // them.
    hooks.readFigures = [&](HeaderTransferFigures& out) {
        out = figures;
        return true;
    };
    bar->SetHooks(std::move(hooks));
    // Rendering the bar paints it, as the window system's paint would.
    bar->grab();
    ASSERT_TRUE(bar->IsReadoutShown());
    EXPECT_EQ(bar->GetProgress()->value(), 40);
    figures = Jobs(4, 3);
    bar->grab();
    EXPECT_EQ(bar->GetProgress()->value(), 120);
    EXPECT_FALSE(bar->GetReadoutText().empty());
}

// The toggle and the two buttons show the bundle's icons of their states, at their own places.
TEST_F(LocalHeaderBarTest, TheToggleAndTheButtonsShowTheIconsOfTheirStates)
{
    // Loaded before the bar exists, so that its first paint already finds the icons.
    ASSERT_TRUE(orquil::lang::LoadBundle(ORQUIL_LANGUAGE_BUNDLE));
    CLocalHeaderBar* drawn = new CLocalHeaderBar(splitter.get(), nullptr, nullptr, local);
    drawn->resize(800, kLocalHeaderBarHeight);
    bool possible = false;
    LocalHeaderBarHooks hooks;
    hooks.canUpload = [&](int&) { return possible; };
    hooks.canDownload = [&](int&) { return possible; };
    drawn->SetHooks(std::move(hooks));
    // An opaque pixel of each icon: the middle of its arrow's shaft or of its triangle.
    const auto shows = [drawn](const QRect& place, UINT icon, QPoint inside) {
        const QImage expected = orquil::controls::LoadBundleIcon(icon, 16, 16);
        if (expected.isNull() || qAlpha(expected.pixel(inside)) != 255)
            return false;
        const QImage bar = drawn->grab().toImage();
        return bar.pixel(place.topLeft() + inside) == expected.pixel(inside);
    };
    const QPoint shaft(8, 10);
    const QPoint tip(8, 9);
    EXPECT_TRUE(shows(drawn->UploadRect(), 22076, shaft)) << "upload disabled";
    EXPECT_TRUE(shows(drawn->DownloadRect(), 22077, QPoint(8, 5))) << "download disabled";
    possible = true;
    drawn->RefreshButtons();
    EXPECT_TRUE(shows(drawn->UploadRect(), 22074, shaft)) << "upload enabled";
    EXPECT_TRUE(shows(drawn->DownloadRect(), 22075, QPoint(8, 5))) << "download enabled";
    ASSERT_TRUE(drawn->IsLocalPaneExpanded());
    EXPECT_TRUE(shows(drawn->ToggleRect(), 21931, QPoint(8, 7))) << "expanded";
    drawn->SetLocalPaneExpanded(false);
    EXPECT_TRUE(shows(drawn->ToggleRect(), 21930, tip)) << "collapsed";
    // The bar goes before the bundle its icons come from, and before TearDown frees the splitter.
    delete drawn;
    orquil::lang::UnloadBundle();
}

TEST_F(LocalHeaderBarTest, ALaterNotificationFromAWorkerReachesNoFreedBar)
{
    ASSERT_EQ(model.GetNotifier().CountObservers(), 1);
    ASSERT_EQ(viewObservable.CountObservers(), 1);
    // A folder change from a worker posts a redraw while the bar lives...
    const OnlineNodePtr root = model.GetDataTree().GetRoot();
    model.FromWorker([root](COnlineChangeNotifier& notifier) { notifier.NotifyCurrentFolderChanged(root); });
    model.JoinWorkers();
    delete bar;
    bar = nullptr;
    // ...and after it went, nobody is called: both observables were left.
    EXPECT_EQ(model.GetNotifier().CountObservers(), 0);
    EXPECT_EQ(viewObservable.CountObservers(), 0);
    model.FromWorker([root](COnlineChangeNotifier& notifier) { notifier.NotifyCurrentFolderChanged(root); });
    model.JoinWorkers();
    // Runs whatever is still queued, so that a redraw meant for the freed bar would be delivered
    // here, inside the test.
    QCoreApplication::processEvents();
}
