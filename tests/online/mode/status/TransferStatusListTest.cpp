/*
 * Checks the transfer status list from its parts upwards: the functions that turn a job into
 * texts, percentages, button flags and rectangles, then the list box, and last the job list and
 * the collector of change reports. Job makes a TransferItem and Item turns it into a row through
 * CopyJobToItem, the path that the list box tests use to fill their rows. ListFixture shows a real
 * list box whose requests land in a RecordingHandler, so a test clicks or runs a command and then
 * reads what was recorded. Time in the collector test is moved by a TestClock, not waited for.
 */
#include "online/mode/status/COnlineTransferStatusListBox.h"
#include "online/mode/status/TransferChangeCollector.h"
#include "tests/support/TestApplication.h"
#include "tests/support/TestClock.h"

#include <QPainter>
#include <QTest>

#include <algorithm>
#include <vector>

#include <gtest/gtest.h>

namespace transfer_status_list_test {

// The file name takes the id's last digit, so ids 3 and 13 both give pic3.jpg; rows are told apart
// by itemId. Ids must not be negative, as the remainder would then fall below the character 0.
TransferItem Job(std::int32_t id, std::int32_t state, std::int64_t size = 2048, std::int64_t done = 0)
{
    TransferItem job;
    job.itemId = id;
    job.state = state;
    job.size = size;
    job.bytesDone = done;
    job.sourcePath = u"/home/user/pictures/pic" + std::u16string(1, static_cast<char16_t>(u'0' + id % 10)) + u".jpg";
    job.destinationPath = u"//orquil-online-root/Trip/pic" + std::u16string(1, static_cast<char16_t>(u'0' + id % 10)) + u".jpg";
    return job;
}

TransferStatusItem Item(const TransferItem& job, int queueType = TransferItemList::kUploads)
{
    TransferStatusItem item;
    CopyJobToItem(job, item, queueType);
    return item;
}

TEST(TransferStatusRows, SizesPercentagesAndStatusLines)
{
    struct SizeCase {
        std::int64_t size;
        const char* text;
    };
    // Whole kilobytes of 1024 bytes, rounded down: 1500 gives 1, 1023 gives 0, and 5'000'000'000 /
    // 1024 = 4882812.5 gives 4882812. A negative size counts as 0.
    const SizeCase sizes[] = {{1500, " - 1 KB"}, {1023, " - 0 KB"}, {0, " - 0 KB"}, {-5, " - 0 KB"},
                              {5'000'000'000LL, " - 4882812 KB"}};
    for (const SizeCase& c : sizes)
        EXPECT_EQ(TransferSizeText(c.size), QString::fromLatin1(c.text)) << c.size;

    struct PercentCase {
        std::int64_t done, total, percent;
        int fill; // of a 200-pixel bar
    };
    // The percentage may pass 100, and only the bar's fill is held to its width. In the last two
    // cases done × 100 would overflow even 64 bits: the first must still give 200, and the second,
    // whose true result does not fit, stays at INT64_MAX.
    const PercentCase percents[] = {
        {2'500'000'000LL, 5'000'000'000LL, 50, 100}, // a 5 GB job at half: no 32-bit wrap
        {50'000'000, 100'000'000, 50, 100},          // above 43 MB, done × 100 would overflow 32 bits
        {150, 100, 150, 200},                        // 150 % fills the bar
        {10, 0, 0, 0},                               // no total: an empty bar
        {-3, 100, 0, 0},
        {INT64_MAX, INT64_MAX / 2, 200, 200},
        {INT64_MAX, 1, INT64_MAX, 200},
    };
    for (const PercentCase& c : percents) {
        EXPECT_EQ(TransferPercent(c.done, c.total), c.percent) << c.done << "/" << c.total;
        EXPECT_EQ(TransferProgressFill(200, TransferPercent(c.done, c.total)), c.fill);
    }

    struct LineCase {
        std::int32_t state;
        std::int32_t seconds;
        const char* statusText;
        const char* line;
    };
    // A running job shows seconds up to 59, whole minutes from 60 on, and "Finishing..." at 0. A
    // waiting job's own status text takes the place of the state's name, and an unknown state
    // gives an empty line.
    const LineCase lines[] = {
        {TRANSFER_RUNNING, 59, "", "59 seconds left, 12.5 KB/s"},
        {TRANSFER_RUNNING, 60, "", "1 minutes left, 12.5 KB/s"},
        {TRANSFER_RUNNING, 0, "", "Finishing..."},
        {TRANSFER_WAITING, 0, "", "Waiting"},
        {TRANSFER_WAITING, 0, "No network", "No network"},
        {TRANSFER_COMPLETED, 0, "", "Completed"},
        {TRANSFER_STARTING, 0, "", "Starting..."},
        {TRANSFER_PAUSED, 0, "", "Paused"},
        {TRANSFER_STOPPED, 0, "", "Stopped"},
        {TRANSFER_CANCELLING, 0, "", "Cancelling..."},
        {TRANSFER_PAUSING, 0, "", "Pausing..."},
        {42, 0, "", ""},
    };
    for (const LineCase& c : lines) {
        TransferItem job = Job(1, c.state);
        job.secondsLeft = c.seconds;
        // Set for every state, though only a running job with time left shows it.
        job.rate = 12.5;
        job.statusText = CString(c.statusText);
        EXPECT_EQ(TransferStatusLine(job), QString::fromLatin1(c.line)) << c.state << " " << c.seconds;
    }
}

TEST(TransferStatusRows, ButtonFlagsAndPartsOfARow)
{
    struct FlagCase {
        std::int32_t state;
        bool cancel, pause, resume, retry;
    };
    // No state allows both pause and resume, which lets the two share one place in the row. An
    // unknown state such as -7 allows nothing.
    const FlagCase flags[] = {
        {TRANSFER_WAITING, true, false, false, true},   {TRANSFER_COMPLETED, false, false, false, false},
        {TRANSFER_STARTING, true, true, false, false},  {TRANSFER_PAUSED, true, false, true, false},
        {TRANSFER_RUNNING, true, true, false, false},   {TRANSFER_STOPPED, false, false, false, true},
        {TRANSFER_CANCELLING, false, false, false, false}, {TRANSFER_PAUSING, false, false, false, false},
        {-7, false, false, false, false},
    };
    for (const FlagCase& c : flags) {
        const TransferStatusItem item = Item(Job(3, c.state));
        EXPECT_EQ(item.CanCancel, c.cancel) << c.state;
        EXPECT_EQ(item.CanPause, c.pause) << c.state;
        EXPECT_EQ(item.CanResume, c.resume) << c.state;
        EXPECT_EQ(item.CanRetry, c.retry) << c.state;
    }
    const TransferStatusItem download = Item(Job(3, 0), TransferItemList::kDownloads);
    EXPECT_FALSE(download.IsUpload);
    EXPECT_EQ(download.name, QStringLiteral("pic3.jpg"));
    // A refreshed row keeps its name while the destination stays, and follows it when it moves.
    TransferStatusItem moved = download;
    // Job builds the same destination for the same id, so the first copy below is a plain refresh
    // and the second, after the path is changed, is a move.
    TransferItem elsewhere = Job(3, TRANSFER_RUNNING);
    CopyJobToItem(elsewhere, moved, TransferItemList::kDownloads);
    EXPECT_EQ(moved.name, QStringLiteral("pic3.jpg"));
    elsewhere.destinationPath = u"//orquil-online-root/Trip/renamed.jpg";
    CopyJobToItem(elsewhere, moved, TransferItemList::kDownloads);
    EXPECT_EQ(moved.name, QStringLiteral("renamed.jpg"));
    // With no destination the name is emptied; the old one must not linger.
    elsewhere.destinationPath = u"";
    CopyJobToItem(elsewhere, moved, TransferItemList::kDownloads);
    EXPECT_EQ(moved.name, QString());

    // A row of 300 by 60 at y 120.
    const QRect row(0, 120, 300, 60);
    struct PartCase {
        int part;
        TransferRowRect rect;
    };
    // Edges are left, top, right, bottom in the list's coordinates, so the row's top of 120 is
    // included: the thumbnail runs from 125 to 175, leaving 5 pixels above and below in the
    // 60-pixel row. The buttons hang on the right edge, cancel ending at 300 - 8 = 292, while
    // thumbnail and texts start from the left.
    const PartCase parts[] = {
        {kPartCancel, {276, 142, 292, 156}}, {kPartPause, {255, 142, 271, 156}}, {kPartResume, {255, 142, 271, 156}},
        {kPartRetry, {275, 125, 291, 141}},  {kPartThumbnail, {10, 125, 60, 175}}, {kPartName, {70, 125, 260, 141}},
        {kPartStatus, {70, 159, 260, 175}},  {kPartProgress, {70, 145, 250, 155}},
    };
    for (const PartCase& c : parts) {
        const TransferRowRect r = GetRowPartRect(row, c.part);
        EXPECT_EQ(std::tie(r.left, r.top, r.right, r.bottom), std::tie(c.rect.left, c.rect.top, c.rect.right, c.rect.bottom))
            << "part " << c.part;
    }
    EXPECT_TRUE(GetRowPartRect(row, kPartCancel).HitsWithEdges(QPoint(292, 156))) << "edges count for a click";
}

/// Records what the list asks of its owner.
struct RecordingHandler : COnlineTransferStatusListBoxEventHandler {
    // One entry per request, in the order they came: the job ids and the action asked for.
    std::vector<std::pair<std::vector<std::int32_t>, int>> uploadActions, downloadActions;
    // The state each button was last told to take, not a history.
    bool pause = false, resume = false, retry = false, cancel = false, selectAll = false;
    int thumbnailRequests = 0;
    void OnUploadListAction(const std::vector<std::int32_t>& ids, int action) override { uploadActions.push_back({ids, action}); }
    void OnDownloadListAction(const std::vector<std::int32_t>& ids, int action) override { downloadActions.push_back({ids, action}); }
    void EnablePauseButton(bool on) override { pause = on; }
    void EnableResumeButton(bool on) override { resume = on; }
    void EnableRetryButton(bool on) override { retry = on; }
    void EnableCancelButton(bool on) override { cancel = on; }
    void EnableSelectAllButton(bool on) override { selectAll = on; }
    // Fills the slot at once. A row whose slot holds a picture has no need to ask again, which is
    // what the painting test counts.
    void RequestTransferThumbnail(const TransferStatusItem&, QImage& slot) override
    {
        ++thumbnailRequests;
        slot = QImage(40, 30, QImage::Format_RGB32);
        slot.fill(Qt::darkGreen);
    }
};

struct ListFixture : ::testing::Test {
    // Mouse clicks need a window that is really shown, so this waits for it. A failed assertion
    // here makes the test body be skipped.
    void SetUp() override
    {
        orquil::test::EnsureApplication();
        list = std::make_unique<COnlineTransferStatusListBox>(nullptr, true, &handler);
        list->resize(320, 400);
        list->show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(list.get()));
    }
    // Takes the middle of a 60-pixel row. The default x of 150 lies left of the row's buttons, so
    // a click there only selects.
    QPoint RowPoint(int row, int x = 150) const
    {
        const QRect r = list->visualItemRect(list->item(row));
        return QPoint(x, r.top() + 30);
    }
    // Declared before the list, which keeps its address, so that it is destroyed after it.
    RecordingHandler handler;
    std::unique_ptr<COnlineTransferStatusListBox> list;
};

TEST_F(ListFixture, ClicksSelectAndRowButtonsActOnTheirRowAlone)
{
    list->AddTransferItem(Item(Job(11, TRANSFER_WAITING)));
    list->AddTransferItem(Item(Job(12, TRANSFER_RUNNING, 1000, 400)));
    list->AddTransferItem(Item(Job(13, TRANSFER_PAUSED)));
    list->AddTransferItem(Item(Job(14, TRANSFER_COMPLETED)));

    QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, RowPoint(1));
    EXPECT_EQ(list->SelectedRows(), (std::vector<int>{1}));
    EXPECT_TRUE(handler.pause && handler.cancel && !handler.resume && !handler.retry) << "buttons follow the selection";
    // Shift extends the selection from the row clicked before, 1, down to 3.
    QTest::mouseClick(list->viewport(), Qt::LeftButton, Qt::ShiftModifier, RowPoint(3));
    EXPECT_EQ(list->SelectedRows(), (std::vector<int>{1, 2, 3}));
    // The paused job in row 2 is enough: a button is on when at least one selected row allows its
    // action.
    EXPECT_TRUE(handler.resume);
    QTest::mouseClick(list->viewport(), Qt::LeftButton, Qt::ControlModifier, RowPoint(2));
    EXPECT_EQ(list->SelectedRows(), (std::vector<int>{1, 3}));
    EXPECT_FALSE(handler.resume);

    // The selected rows' jobs in ascending row order.
    EXPECT_TRUE(list->RunCommand(kTransferCmdPause));
    ASSERT_EQ(handler.uploadActions.size(), 1u);
    // Job 14 is completed and cannot be paused, yet it is passed on: the list reports the whole
    // selection and leaves the choice to its owner.
    EXPECT_EQ(handler.uploadActions[0].first, (std::vector<std::int32_t>{12, 14}));
    EXPECT_EQ(handler.uploadActions[0].second, TRANSFER_ACTION_PAUSE);

    // A waiting row's cancel place is live although no icon is drawn there.
    const QRect waiting = list->visualItemRect(list->item(0));
    const TransferRowRect cancel = GetRowPartRect(waiting, kPartCancel);
    QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, QPoint(cancel.left + 3, cancel.top + 3));
    ASSERT_EQ(handler.uploadActions.size(), 2u);
    // Rows 1 and 3 were selected before the click, but only the clicked row's job is cancelled.
    EXPECT_EQ(handler.uploadActions[1].first, (std::vector<std::int32_t>{11}));
    EXPECT_EQ(handler.uploadActions[1].second, TRANSFER_ACTION_CANCEL);
    EXPECT_EQ(list->ToolTipAt(QPoint(cancel.left + 3, cancel.top + 3)), QStringLiteral("Cancel"));
    // A finished row offers nothing.
    const TransferRowRect done = GetRowPartRect(list->visualItemRect(list->item(3)), kPartCancel);
    // 0 stands for no action at this point.
    EXPECT_EQ(list->ButtonActionAt(QPoint(done.left + 3, done.top + 3)), 0);
    EXPECT_TRUE(list->ToolTipAt(QPoint(done.left + 3, done.top + 3)).isEmpty());
}

TEST_F(ListFixture, ContextMenuKeepsAMultipleSelectionAndOffersWhatItCan)
{
    // What the menu runner answers: 0 is a menu closed without a choice. The runner captures it by
    // reference, so setting it later changes the next answer.
    int chosen = 0;
    std::vector<TransferMenuEntry> shown;
    // Takes the place of the popup, which would block the test, and keeps the entries it was
    // given.
    list->SetMenuRunner([&](const std::vector<TransferMenuEntry>& entries, QPoint) {
        shown = entries;
        return chosen;
    });
    auto commands = [&] {
        std::vector<std::pair<int, bool>> out;
        for (const TransferMenuEntry& e : shown)
            out.push_back({e.command, e.enabled});
        return out;
    };
    list->OpenContextMenuAt(QPoint(10, 10));
    EXPECT_EQ(commands(), (std::vector<std::pair<int, bool>>{{kTransferMenuSelectAll, false}})) << "an empty list";

    list->AddTransferItem(Item(Job(21, TRANSFER_STOPPED)));
    list->AddTransferItem(Item(Job(22, TRANSFER_RUNNING)));
    list->AddTransferItem(Item(Job(23, TRANSFER_STOPPED)));
    list->item(0)->setSelected(true);
    list->item(2)->setSelected(true);
    list->OpenContextMenuAt(RowPoint(2));
    EXPECT_EQ(list->SelectedRows(), (std::vector<int>{0, 2})) << "a selected row keeps the selection";
    // Both selected jobs are stopped, so retry is the one job command offered. The entry with
    // command 0 stands between the job commands and select all.
    EXPECT_EQ(commands(), (std::vector<std::pair<int, bool>>{{kTransferMenuRetry, true}, {0, true}, {kTransferMenuSelectAll, true}}));

    chosen = kTransferMenuCancel;
    list->OpenContextMenuAt(RowPoint(1));
    EXPECT_EQ(list->SelectedRows(), (std::vector<int>{1})) << "an unselected row becomes the selection";
    EXPECT_EQ(commands(), (std::vector<std::pair<int, bool>>{
                              {kTransferMenuPause, true}, {kTransferMenuCancel, true}, {0, true}, {kTransferMenuSelectAll, true}}));
    // The chosen command is carried out before OpenContextMenuAt returns, and only on the row that
    // has just become the selection.
    ASSERT_EQ(handler.uploadActions.size(), 1u);
    EXPECT_EQ(handler.uploadActions[0].first, (std::vector<std::int32_t>{22}));

    list->RunCommand(kTransferMenuSelectAll);
    // Nothing is to be chosen this time, only the entries matter; left at cancel, the runner would
    // send another request.
    chosen = 0;
    list->OpenContextMenuAt(RowPoint(1));
    EXPECT_FALSE(shown.back().enabled) << "select all is off when every row is selected";
}

TEST_F(ListFixture, RowsPaintWithTheirThumbnailAskedOnce)
{
    // 150 of 100 bytes done, more than the whole, to check that the bar stops at its end.
    list->AddTransferItem(Item(Job(31, TRANSFER_RUNNING, 100, 150)));
    TransferStatusItem longName = Item(Job(32, TRANSFER_WAITING));
    // Far wider than the row, so painting has to cope with a name that does not fit.
    longName.name = QString(200, u'n') + QStringLiteral(".jpg");
    list->AddTransferItem(longName);
    // Not filled beforehand, so the pixels compared below are ones the row must paint itself.
    QImage canvas(320, 120, QImage::Format_RGB32);
    {
        QPainter painter(&canvas);
        list->DrawTransferRow(painter, QRect(0, 0, 320, 60), 0);
        // The second drawing of row 0 must find the thumbnail from the first; with row 1 that
        // makes two requests, not three.
        list->DrawTransferRow(painter, QRect(0, 0, 320, 60), 0);
        list->DrawTransferRow(painter, QRect(0, 60, 320, 60), 1);
        list->DrawTransferRow(painter, QRect(0, 60, 320, 60), 7); // no such row: nothing
    }
    EXPECT_EQ(handler.thumbnailRequests, 2) << "each row asks once";
    const TransferRowRect bar = GetRowPartRect(QRect(0, 0, 320, 60), kPartProgress);
    // 150 %: the filled colour reaches the bar's right end.
    EXPECT_NE(canvas.pixelColor(bar.right - 3, bar.top + 5), canvas.pixelColor(bar.left - 5, bar.top + 5));
    // Both ends of the bar have the same colour, so the fill is unbroken from left to right.
    EXPECT_EQ(canvas.pixelColor(bar.right - 3, bar.top + 5), canvas.pixelColor(bar.left + 3, bar.top + 5));
}

TEST(TransferItemList, VisitsTheAskedItemsInOrderUnderOneLock)
{
    TransferItemList list(TransferItemList::kUploads);
    // The ids run 2, 4 up to 400, so each odd number below 400 is a gap between two jobs.
    for (int id = 1; id <= 200; ++id)
        list.Add(Job(id * 2, TRANSFER_WAITING)); // even ids only
    struct VisitCase {
        std::vector<std::int32_t> ids;
        std::vector<std::int32_t> seen;
    };
    // Each case pairs the ids asked for with those that must be visited.
    const VisitCase cases[] = {
        {{}, {}},
        {{4, 5, 6, 401, 402}, {4, 6}},   // absent ones skipped
        {{1, 400}, {400}},               // the first and last ends
        {{-3, 0, 3, 1000}, {}},
        {{100, 8}, {100, 8}},            // in the order asked
    };
    for (const VisitCase& c : cases) {
        std::vector<std::int32_t> seen;
        list.VisitItems(c.ids, [&](const TransferItem& item) { seen.push_back(item.itemId); });
        EXPECT_EQ(seen, c.seen) << c.ids.size();
    }
    // Asks for 1 to 400, of which only the 200 even ids exist.
    std::vector<std::int32_t> all;
    for (int id = 1; id <= 400; ++id)
        all.push_back(id);
    int visited = 0;
    list.VisitItems(all, [&](const TransferItem& item) {
        EXPECT_EQ(item.itemId % 2, 0);
        ++visited;
    });
    EXPECT_EQ(visited, 200);
}

TEST(TransferChangeCollector, TakesFloodsUntilQuiet)
{
    orquil::test::TestClock clock;
    // With true it collects from the start and without end; with false, as for the removals below,
    // it stays idle until Hold is called.
    TransferChangeCollector updates(500, true);
    // The answer tells the caller what to do: true means the report is kept for Drain, false that
    // it was not taken and must be dealt with now. The third argument, when not 0, is a job's new
    // id.
    EXPECT_FALSE(updates.Collect(1, 5, 9)) << "a new id goes at once";
    EXPECT_FALSE(updates.Collect(1, 0, 0)) << "id 0 goes at once";
    EXPECT_TRUE(updates.Collect(1, 5, 0));
    EXPECT_TRUE(updates.Collect(1, 6, 0));
    EXPECT_TRUE(updates.Collect(2, 5, 0));
    clock.AdvanceMs(10'000);
    EXPECT_TRUE(updates.Collect(1, 7, 0)) << "without a limit it never stops";
    EXPECT_TRUE(updates.Collect(1, 5, 0)) << "a job heard again";
    // Hands out the ids gathered for each queue and leaves the collector empty. Job 5 was reported
    // twice for queue 1 and comes once.
    const auto drained = updates.Drain();
    EXPECT_EQ(drained.at(1), (std::vector<std::int32_t>{5, 6, 7})) << "ascending, each once";
    EXPECT_EQ(drained.at(2), (std::vector<std::int32_t>{5}));
    EXPECT_TRUE(updates.Drain().empty());

    TransferChangeCollector removals(200, false);
    EXPECT_FALSE(removals.Collect(1, 3, 0)) << "idle until held";
    // Announces two removals, the two that follow.
    removals.Hold(2);
    EXPECT_TRUE(removals.Collect(1, 3, 0));
    EXPECT_TRUE(removals.Collect(1, 4, 0));
    clock.AdvanceMs(150);
    // Beyond the two announced, but only 150 ms after them and so inside the 200 ms of quiet.
    EXPECT_TRUE(removals.Collect(1, 8, 0)) << "a follower within the quiet period";
    clock.AdvanceMs(200);
    EXPECT_FALSE(removals.Collect(1, 9, 0)) << "after the quiet period the hold ends";
    EXPECT_FALSE(removals.IsCollecting());
    // Job 9 was refused and is missing, while what was gathered before the hold ended can still be
    // drained.
    EXPECT_EQ(removals.Drain().at(1), (std::vector<std::int32_t>{3, 4, 8}));

    // A long flood over few jobs is folded as it comes, and still drains each job once.
    TransferChangeCollector flood(500, true);
    // 7919 shares no factor with 3000, so every 3000 steps hit each id from 1 to 3000 once, in
    // scattered order. 100'000 reports thus name each job at least 33 times. The largest product,
    // about 792 million, still fits an int.
    for (int i = 0; i < 100'000; ++i)
        ASSERT_TRUE(flood.Collect(1, 1 + (i * 7919) % 3000, 0));
    const auto folded = flood.Drain();
    ASSERT_EQ(folded.at(1).size(), 3000u);
    EXPECT_TRUE(std::is_sorted(folded.at(1).begin(), folded.at(1).end()));
    EXPECT_EQ(folded.at(1).front(), 1);
    EXPECT_EQ(folded.at(1).back(), 3000);
}

} // namespace transfer_status_list_test
