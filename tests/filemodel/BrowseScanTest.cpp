// Browse and scan: the walk of visible ranges, the request parameters, the job's counting and
// reports, the browse kinds over a scripted catalogue, and whole browses with scans reported to a
// window, including jobs whose window goes away and jobs cancelled while the catalogue is silent.

#include "BrowseTestSupport.h"

#include "core/ThreadLib.h"
#include "filemodel/browse/BrowseParams.h"
#include "filemodel/browse/FirstScreenDecodes.h"
#include "filemodel/CAsset.h"
#include "filemodel/CDirEntry.h"
#include "platform/base/FileAttributes.h"
#include "platform/base/Text.h"
#include "platform/base/TimeConv.h"
#include "platform/registry/Registry.h"

#include <gtest/gtest.h>
#include <poll.h>
#include <sys/inotify.h>
#include <sys/xattr.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <condition_variable>
#include <functional>
#include <map>
#include <mutex>
#include <set>
#include <string>
#include <thread>
#include <utility>

namespace orquil::test {
namespace {

namespace fs = std::filesystem;
using namespace orquil::browse;
using orquil::window::TakeOwnedPayload;

// ---------------------------------------------------------------------------------------------
// Visible ranges.

TEST(BrowseRanges, WalksTheRangesInOrderThenCountsOn)
{
    struct Case {
        const char* name;
        std::vector<Range_Tag> ranges;
        std::int32_t start;
        std::vector<std::int32_t> expected;
    };
    // Each row can be traced by hand. The second starts at 10 inside {10, 12}, so it gives 11 and
    // 12, jumps to 40 and 41, and then counts on to 42 and 43 because no range is left. In the
    // third, row 5 is the start itself, so the reversed range yields nothing more and the first
    // step lands on 10.
    const Case cases[] = {
        {"one range", {{0, 3}}, 0, {1, 2, 3, 4, 5}},
        {"two ranges", {{10, 12}, {40, 41}}, 10, {11, 12, 40, 41, 42, 43}},
        {"a reversed range gives its first row only", {{5, 3}, {10, 11}}, 5, {10, 11, 12}},
        {"no range", {}, 7, {8, 9, 10}},
    };
    for (const Case& c : cases) {
        // Advance changes both position and index, so every case needs a fresh array and an index
        // that starts at 0 again. An index carried over from the case before would point into the
        // wrong range.
        CVisibleRangeArray array;
        for (const Range_Tag& range : c.ranges)
            array.Add(range);
        std::int32_t position = c.start;
        std::int32_t index = 0;
        std::vector<std::int32_t> walked;
        // The walk has no end of its own: Advance still returns true past the last range. The
        // number of steps therefore comes from the expected list, not from the return value.
        for (std::size_t i = 0; i < c.expected.size(); ++i) {
            EXPECT_TRUE(array.Advance(position, index));
            walked.push_back(position);
        }
        EXPECT_EQ(walked, c.expected) << c.name;
    }
    CVisibleRangeArray array;
    array.Add({0, 9});
    std::int32_t position = 4;
    // A negative index is refused. Position lies inside the range {0, 9}, so only the index can
    // cause the refusal, and the caller's position of 4 must come back unchanged.
    std::int32_t index = -1;
    EXPECT_FALSE(array.Advance(position, index));
    EXPECT_EQ(position, 4);
}

// ---------------------------------------------------------------------------------------------
// Parameters.

void SetExifRotate(const DWORD* value)
{
    // A null pointer removes the value but leaves the key, because the key is created before the
    // value is looked at. The fatal assertion below returns from this helper only, so a failure to
    // create the key does not by itself stop the test that called it.
    HKEY key = nullptr;
    ASSERT_EQ(RegCreateKeyExW(HKEY_CURRENT_USER, u"Software\\ZEL Systems\\PlugIns\\IDE_ZELStd", 0, nullptr, 0,
                              KEY_ALL_ACCESS, nullptr, &key, nullptr),
              ERROR_SUCCESS);
    if (value)
        RegSetValueExW(key, u"ExifRotate", 0, REG_DWORD, reinterpret_cast<const BYTE*>(value), sizeof(*value));
    else
        RegDeleteValueW(key, u"ExifRotate");
    RegCloseKey(key);
}

TEST(BrowseParams, ExifRotateComesFromTheDecoderSettingsAndDefaultsToOn)
{
    // This check has to come before the first SetExifRotate call, which creates the key itself.
    // Opening, unlike creating, fails for a key that does not exist, so the successful open that
    // follows shows that the key is there once the constructor has run.
    EXPECT_EQ(CScanParam().ExifRotate, 1) << "no key";
    HKEY key = nullptr;
    EXPECT_EQ(RegOpenKeyExW(HKEY_CURRENT_USER, u"Software\\ZEL Systems\\PlugIns\\IDE_ZELStd", 0, KEY_READ, &key),
              ERROR_SUCCESS)
        << "the key stays";
    RegCloseKey(key);
    struct Case {
        bool present;
        DWORD value;
        int expected;
    };
    // An absent value and a stored zero must be told apart: the first reads as 1, the second as 0.
    // The last case shows that the setting is reduced to a flag, as a stored 7 also reads as 1 and
    // is not passed through.
    for (const Case& c : {Case{false, 0, 1}, Case{true, 0, 0}, Case{true, 1, 1}, Case{true, 7, 1}}) {
        SetExifRotate(c.present ? &c.value : nullptr);
        EXPECT_EQ(CScanParam().ExifRotate, c.expected) << c.present << " " << c.value;
    }
}

TEST(BrowseParams, ThreadParametersOwnTheirCopies)
{
    // The source lives on the heap so that it can be destroyed before the checks. Each list gets a
    // recognisable element, so that a list the thread parameter failed to copy shows up as a wrong
    // size or value.
    auto source = std::make_unique<CBrowseParam>();
    source->categories.emplace_back(u"Trips", 1, 42, 0);
    source->keywords.emplace_back(u"sea", 9, 0);
    source->texts.push_back(u"beach");
    CSingleSearchParam term;
    term.queryText = u"red";
    source->searchTerms.push_back(term);
    CScanParam scan;
    scan.thumbnailWidth = 130;

    // The scan parameters are optional and given by pointer. The pair of objects covers both
    // forms: an address gives a filled scanParams, and null gives an empty one, which is how a
    // browse without a scan can be told from one with it.
    CBrowserThreadParam withScan(nullptr, *source, &scan);
    CBrowserThreadParam withoutScan(nullptr, *source, nullptr);
    // From here on only the copies remain. The browse parameters have to be owned, since a thread
    // may still be reading them after the code that started it has left its scope.
    source.reset();
    ASSERT_EQ(withScan.categories.size(), 1u);
    EXPECT_EQ(withScan.categories[0].GetID(), 42);
    EXPECT_EQ(withScan.keywords[0].GetName(), u"sea");
    EXPECT_EQ(withScan.texts[0], u"beach");
    EXPECT_EQ(withScan.searchTerms[0].queryText, u"red");
    ASSERT_TRUE(withScan.scanParams);
    EXPECT_EQ(withScan.scanParams->thumbnailWidth, 130);
    EXPECT_FALSE(withoutScan.scanParams);
}

// ---------------------------------------------------------------------------------------------
// The job's counting and reports, through a table that records the calls.

struct Call {
    // The slot number names the callback that ran, as assigned in RecordingTable. The two integers
    // keep its arguments where there are some, and stay 0 for callbacks that carry nothing worth
    // comparing.
    int slot;
    int a;
    int b;
};
// The recording callbacks capture nothing, so what they see has to go through globals. The lock
// covers each access to the list, which lets a callback run on another thread while the test takes
// the calls.
std::mutex g_callsLock;
std::vector<Call> g_calls;

void Record(int slot, int a = 0, int b = 0)
{
    std::lock_guard guard(g_callsLock);
    g_calls.push_back({slot, a, b});
}

// The tests refer to these callbacks by number, so the numbers must stay in step with the ones
// given to CountSlot. Payloads arrive as owning pointers and are freed when the lambda returns, so
// only their counts survive. A scan that ends without a table is recorded as -1, which cannot be
// mistaken for an empty table's 0.
BrowseJobWindowMessages RecordingTable()
{
    BrowseJobWindowMessages table;
    table.OnBrowseFinished = [](HWND, int flag, CBrowseJobRef) { Record(0, flag); };
    table.OnJobProgress = [](HWND, int position, int total) { Record(1, position, total); };
    table.OnScanFinished = [](HWND, std::unique_ptr<CDirRefTable> entries) {
        Record(2, entries ? entries->GetCount() : -1);
    };
    table.OnSearchResults = [](HWND, std::unique_ptr<CDirRefTable> entries) { Record(3, entries->GetCount()); };
    table.OnSearchResultsFinal = [](HWND, std::unique_ptr<CDirRefTable> entries) { Record(4, entries->GetCount()); };
    table.OnBrowseFinishedQuiet = [](HWND) { Record(5); };
    table.OnEntryUpdated = [](HWND, std::int32_t) { Record(6); };
    table.OnEntryObjectUpdated = [](HWND, std::unique_ptr<DirEntryRefCountPtr>) { Record(7); };
    table.OnRefineCount = [](HWND, int count) { Record(8, count); };
    return table;
}

// Taking the calls also empties the record. A test that needs several facts about the same calls
// must keep the returned vector, while two takes in a row separate what happened before a step
// from what happened after it.
std::vector<Call> TakeCalls()
{
    std::lock_guard guard(g_callsLock);
    std::vector<Call> calls;
    calls.swap(g_calls);
    return calls;
}

int CountSlot(const std::vector<Call>& calls, int slot)
{
    return static_cast<int>(std::count_if(calls.begin(), calls.end(), [slot](const Call& c) { return c.slot == slot; }));
}

class BrowseJobTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        EnsureThreadLib();
        // One empty slot is enough for the table to be refused. The complete table is installed
        // after that, so the tests below run with all nine slots filled.
        BrowseJobWindowMessages incomplete = RecordingTable();
        incomplete.OnRefineCount = nullptr;
        EXPECT_FALSE(BrowseJobWindowMessages::SetTable(incomplete)) << "no slot may be missing";
        ASSERT_TRUE(BrowseJobWindowMessages::SetTable(RecordingTable()));
        // The record is global and outlives each test, so calls left over from an earlier one are
        // thrown away here. Otherwise they would be counted as this test's own.
        TakeCalls();
        for (const char* name : {"a.jpg", "b.jpg"})
            WriteFile(m_dir.path() / name, "x");
    }
    // The entry is looked up again on each call and not kept. The tests rely on two lookups of one
    // name giving entries that the job takes for the same one and that share a unique ID.
    DirEntryRefCountPtr Entry(const char* name)
    {
        return m_manager.GetDirEntryFromPathString(orquil::text::Utf8ToUtf16((m_dir.path() / name).string()), {});
    }

    ScopedTempDir m_dir;
    TestBrowseDataManager m_manager;
    // This is not a real window. It only has to be non-null, because the recording callbacks
    // ignore the handle they are given. The jobs receive the address of this member, which lives
    // as long as the fixture.
    HWND m_window = reinterpret_cast<HWND>(0x1234);
};

TEST_F(BrowseJobTest, AnEntryListedTwiceCountsOnceAndProgressEndsAtTheDistinctCount)
{
    // Three rows name two files, so the row count and the distinct count differ. That lets the
    // checks below tell which of the two each report uses.
    CBrowseJobRef job = CBrowseJob::Create(&m_manager, nullptr, 2, 1, {}, &m_window, false, false, true, false);
    CDirRefTable rows;
    rows.Add(Entry("a.jpg"));
    rows.Add(Entry("b.jpg"));
    rows.Add(Entry("a.jpg"));
    job->SetEntries(rows);
    EXPECT_EQ(job->GetEntryCount(), 3);
    EXPECT_EQ(job->GetDistinctCount(), 2);
    job->BeginScan();
    job->EntryDone(Entry("a.jpg"), true);
    job->EntryDone(Entry("b.jpg"), true);
    job->EndScan();
    const std::vector<Call> calls = TakeCalls();
    std::vector<std::pair<int, int>> progress;
    for (const Call& c : calls)
        if (c.slot == 1)
            progress.emplace_back(c.a, c.b);
    // The opening report gives the number of rows, 0 of 3, and the later ones give the distinct
    // total, 1 of 2 and 2 of 2. If the total stayed at 3, progress would never reach its end,
    // since the second row of a.jpg is not counted again.
    EXPECT_EQ(progress, (std::vector<std::pair<int, int>>{{0, 3}, {1, 2}, {2, 2}}));
    EXPECT_EQ(CountSlot(calls, 6), 2);
    EXPECT_EQ(CountSlot(calls, 2), 1);
    EXPECT_EQ(job->GetState(), CBrowseJob::kScanFinished);
}

TEST_F(BrowseJobTest, RowsOrderedAsAListShowsThemComeFirstAndNoneIsLost)
{
    for (const char* name : {"c.jpg", "d.jpg"})
        WriteFile(m_dir.path() / name, "x");
    struct Case {
        const char* what;
        std::vector<const char*> rows;
        std::vector<const char*> order;
        std::vector<const char*> expected;
    };
    // The order is a wish list and not a replacement. In the second case the rows d, a, c, b are
    // ordered as b, a: these two move to the front, and d and c follow in the order they already
    // had. In the fourth case d and c are named by the order but absent from the job, so only b
    // moves.
    const Case cases[] = {
        {"reversed", {"a.jpg", "b.jpg", "c.jpg"}, {"c.jpg", "b.jpg", "a.jpg"}, {"c.jpg", "b.jpg", "a.jpg"}},
        {"rows the order leaves out stay after, in their order",
         {"d.jpg", "a.jpg", "c.jpg", "b.jpg"},
         {"b.jpg", "a.jpg"},
         {"b.jpg", "a.jpg", "d.jpg", "c.jpg"}},
        {"a row listed twice keeps both", {"b.jpg", "a.jpg", "b.jpg"}, {"a.jpg", "b.jpg"}, {"a.jpg", "b.jpg", "b.jpg"}},
        {"entries the job lacks are not added", {"a.jpg", "b.jpg"}, {"d.jpg", "b.jpg", "c.jpg"}, {"b.jpg", "a.jpg"}},
        {"no order leaves the rows alone", {"c.jpg", "a.jpg"}, {}, {"c.jpg", "a.jpg"}},
    };
    for (const Case& c : cases) {
        CBrowseJobRef job = CBrowseJob::Create(&m_manager, nullptr, 1, 1, {}, &m_window, false, false, true, false);
        CDirRefTable rows;
        for (const char* name : c.rows)
            rows.Add(Entry(name));
        job->SetEntries(rows);
        CDirRefTable order;
        for (const char* name : c.order)
            order.Add(Entry(name));
        job->OrderEntriesAs(order);
        // The rows are compared by unique ID, because the expected entries come from new lookups.
        // A mismatch then points to the wrong order or a lost row, not to two handles for one
        // file.
        std::vector<std::int32_t> got;
        for (int i = 0; i < job->GetEntryCount(); ++i)
            got.push_back(job->GetEntry(i)->GetUniqueID());
        std::vector<std::int32_t> expected;
        for (const char* name : c.expected)
            expected.push_back(Entry(name)->GetUniqueID());
        EXPECT_EQ(got, expected) << c.what;
        // Reordering must leave the distinct count alone. The expected number comes from a set of
        // strings, which compares the names' text: rows b, a, b give 2. A set of plain pointers
        // would compare addresses instead.
        EXPECT_EQ(job->GetDistinctCount(), static_cast<int>(std::set<std::string>(c.rows.begin(), c.rows.end()).size()))
            << c.what;
    }
}

TEST_F(BrowseJobTest, TheEndOfABrowseAndOfAScanAreReportedByVariantAndState)
{
    struct Case {
        const char* name;
        bool doneVariant;
        bool cancelBeforeEnd;
        bool quit;
        int browseSlot; // -1: none
        int scanFinished;
    };
    // The two ways of stopping must look alike from outside: neither sends an end of browse or an
    // end of scan. Without them, the variant flag alone decides whether the end of the browse goes
    // to slot 0 with the job or to slot 5 without it.
    const Case cases[] = {
        {"with the job", false, false, false, 0, 1},
        {"quiet variant", true, false, false, 5, 1},
        {"cancelled", false, true, false, -1, 0},
        {"quit holder asks to quit", false, false, true, -1, 0},
    };
    for (const Case& c : cases) {
        // The holder and the job share one quit token. The raw pointer is kept so that the test
        // can raise the request after the job exists, and it stays valid because the holder lives
        // to the end of this pass.
        CThreadStore::QuitThreadPtr quit(new CThreadStore::CQuitThread);
        CThreadStore::CQuitThread* token = quit.Get();
        CBrowseJobRef job =
            CBrowseJob::Create(&m_manager, nullptr, 1, 1, quit, &m_window, false, c.doneVariant, true, false);
        job->BeginBrowse();
        // The stop is requested after the browse has begun and before it ends. The calls that
        // follow are made in every case, so a stopped job is also shown to keep quiet when its
        // thread still runs through the remaining steps.
        if (c.cancelBeforeEnd)
            job->Cancel();
        if (c.quit)
            token->SetQuit(1);
        job->EndBrowse(true);
        job->BeginScan();
        job->EndScan();
        const std::vector<Call> calls = TakeCalls();
        EXPECT_EQ(CountSlot(calls, 0), c.browseSlot == 0 ? 1 : 0) << c.name;
        EXPECT_EQ(CountSlot(calls, 5), c.browseSlot == 5 ? 1 : 0) << c.name;
        EXPECT_EQ(CountSlot(calls, 2), c.scanFinished) << c.name;
        // The state must still be cancelled after BeginScan and EndScan have been called on the
        // stopped job. In the quit case nobody calls Cancel, so the job has to reach this state
        // from the token alone.
        if (c.cancelBeforeEnd || c.quit) {
            EXPECT_EQ(job->GetState(), CBrowseJob::kCancelled) << c.name;
        }
    }
}

TEST_F(BrowseJobTest, OnlyTheLastScanningJobOfAListSendsScanFinished)
{
    // Both jobs join the list when they are created, which the count of 2 confirms. Both also
    // begin scanning before either ends, for with the scans one after the other each would be the
    // last one in its turn.
    auto list = std::make_shared<BrowseJobList>();
    CBrowseJobRef first = CBrowseJob::Create(&m_manager, list, 2, 1, {}, &m_window, false, false, true, false);
    CBrowseJobRef second = CBrowseJob::Create(&m_manager, list, 2, 1, {}, &m_window, false, false, true, false);
    EXPECT_EQ(list->GetCount(), 2);
    first->BeginScan();
    second->BeginScan();
    first->EndScan();
    // Taking the calls here empties the record, so the count of 1 after the second EndScan belongs
    // to that call alone.
    EXPECT_EQ(CountSlot(TakeCalls(), 2), 0) << "another job of the list still scans";
    second->EndScan();
    EXPECT_EQ(CountSlot(TakeCalls(), 2), 1);
    // Assigning an empty reference drops the only one the test holds on the first job. The list
    // must not keep its jobs alive, or the count would stay at 2.
    first = CBrowseJobRef();
    EXPECT_EQ(list->GetCount(), 1) << "a job leaves its list with its last reference";
}

// ---------------------------------------------------------------------------------------------
// Browses and scans on their threads, reported to a window.

class BrowseScanTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // The parts are built in the order in which they depend on each other: the callbacks and
        // decoders come first, then the data manager, then the browse manager that is handed a
        // plain pointer to it, and last the window that receives the messages. TearDown undoes
        // this in its own order.
        EnsureCoreApp();
        EnsureThreadLib();
        ASSERT_TRUE(BrowseJobWindowMessages::SetTable(PostingBrowseJobWindowMessages()));
        // These callbacks are set through a free function and so are not tied to a fixture.
        // Clearing them gives each test the same start, whatever an earlier one installed.
        SetBrowseResultCallbacks(nullptr);
        m_plugIns = std::make_unique<DecoderPlugIns>();
        m_data = std::make_unique<TestBrowseDataManager>();
        m_manager = std::make_unique<CBrowseAndScanManager>(m_data.get());
        m_window = std::make_unique<RecordingWindow>();
        m_hwnd = m_window->CreateHandle();
        m_scan.thumbnails = 1;
        m_scan.thumbnailWidth = 130;
        m_scan.thumbnailHeight = 97;
        m_scan.thumbnailCache = &m_store;
        // The browser's handler: the end of a browse hands the job back for its scan.
        m_window->handler = [this](UINT message, WPARAM, LPARAM lParam) -> LRESULT {
            // The scan starts only when the test thread dispatches this message, so a test that
            // waits for a scan has to pump. Taking the payload moves ownership out of the message,
            // which can be done once. The reference taken here ends with the statement, after the
            // job has been handed to the manager.
            if (message == WM_BROWSE_FINISHED && startScans)
                if (std::unique_ptr<CBrowseJobRef> job = TakeOwnedPayload<CBrowseJobRef>(lParam))
                    m_manager->StartScanForJob(&m_scan, job->Get());
            // The payload is an owned reference carried in the message, so it is taken even though
            // only its arrival matters. A null payload adds nothing to the count.
            if (message == WM_BROWSE_ENTRY_OBJECT_UPDATED)
                objectUpdates += TakeOwnedPayload<DirEntryRefCountPtr>(lParam) != nullptr;
            return 0;
        };
    }
    void TearDown() override
    {
        // The worker threads must stop before anything they use goes away. The manager goes next
        // because it points into the data, the window follows, and the catalogue's own threads are
        // joined before the data that holds them is freed. The decoders are released last, when no
        // thread can be decoding.
        EXPECT_TRUE(m_manager->CancelAllAndWait());
        m_manager.reset();
        m_window.reset();
        m_data->catalog.Join();
        m_data.reset();
        m_plugIns.reset();
    }
    // An empty name gives the test folder itself, with a closing separator, because joining a path
    // with an empty one appends just that. Folder and the result lookups use this form.
    std::u16string Path(const std::string& name) const
    {
        return orquil::text::Utf8ToUtf16((m_dir.path() / name).string());
    }
    DirEntryRefCountPtr Folder() { return m_data->GetDirEntryFromPathString(Path(""), {}); }
    // Nine pictures and a corrupt one.
    void MakeTenImages()
    {
        // The widths run from 400 to 480 at a constant height, so both sides of the 130 by 97 box
        // come into play. At 400 by 300 the height is the limit and the thumbnail is 97 high. At
        // 480 by 300 the width is the limit and it is 130 wide.
        for (int i = 0; i < 9; ++i)
            WriteTestJpeg(m_dir.path() / ("p" + std::to_string(i) + ".jpg"), 400 + 10 * i, 300);
        WriteFile(m_dir.path() / "broken.jpg", std::string("\xFF\xD8\xFF\xE0 not a picture at all", 26));
    }
    /// Browses the test folder and waits for its scan to finish and the manager to stop.
    void BrowseTheFolderToTheScansEnd()
    {
        // Fatal assertions return from this helper only, so callers wrap it in
        // ASSERT_NO_FATAL_FAILURE to stop as well. On return the threads have ended, which lets
        // tests read the store without taking its lock. Messages may still be queued, so tests
        // that count them process events first.
        CBrowseParam params;
        params.kind = kBrowseFolders;
        params.folders.Add(Folder());
        ASSERT_EQ(m_manager->StartBrowse(params, &m_hwnd), 1);
        ASSERT_TRUE(PumpUntil([&] { return CountAny(WM_BROWSE_SCAN_FINISHED) > 0; }));
        ASSERT_TRUE(m_manager->CancelAllAndWait());
    }
    std::size_t Count(UINT message) const { return m_window->CountOf(message, 0) + m_window->CountOf(message, 1); }
    std::size_t CountAny(UINT message) const
    {
        // This matches on the message number alone, whereas Count adds up the two variants
        // numbered 0 and 1. It suits messages whose parameters carry counts or pointers.
        return static_cast<std::size_t>(std::count_if(m_window->received.begin(), m_window->received.end(),
                                                       [message](const ReceivedMessage& r) { return r.message == message; }));
    }
    std::pair<WPARAM, LPARAM> LastProgress() const
    {
        // Messages are kept in the order they arrived, so the last match is the newest. The pair
        // 0, 0 is what a test sees when no progress was reported at all.
        std::pair<WPARAM, LPARAM> last{0, 0};
        for (const ReceivedMessage& r : m_window->received)
            if (r.message == WM_BROWSE_PROGRESS)
                last = {r.wParam, r.lParam};
        return last;
    }
    // The names come back as a set, so the order and any repetition are lost and only membership
    // can be compared. A folder whose entries cannot be fetched gives the same empty set as one
    // without results.
    std::set<std::u16string> ResultNames()
    {
        CDirRefTable table;
        bool resultSet = false;
        std::set<std::u16string> names;
        if (m_manager->GetFolderEntries(Path(""), table, resultSet))
            for (const DirEntryRefCountPtr& entry : table)
                names.insert(entry->GetName());
        return names;
    }

    ScopedTempDir m_dir;
    std::unique_ptr<DecoderPlugIns> m_plugIns;
    std::unique_ptr<TestBrowseDataManager> m_data;
    std::unique_ptr<CBrowseAndScanManager> m_manager;
    std::unique_ptr<RecordingWindow> m_window;
    HWND m_hwnd = nullptr;
    // The parameters and the store are declared after the manager and so would be destroyed before
    // it. That order only works because TearDown has already stopped the threads and released the
    // manager by then.
    CScanParam m_scan;
    RecordingThumbnailStore m_store;
    // Tests that look only at a listing turn this off. The handler then leaves the finished job
    // alone and no scan follows.
    bool startScans = true;
    int objectUpdates = 0;
};

TEST_F(BrowseScanTest, TenImagesOneCorruptOneListedTwiceEndInOneScanFinished)
{
    MakeTenImages();
    // The catalogue answers in two chunks, of five and six rows. The repeated p2.jpg is in the
    // second chunk and its first row in the other, so the repetition has to be noticed across
    // chunks. Eleven rows then stand for ten distinct entries.
    std::vector<std::u16string> first;
    std::vector<std::u16string> second;
    for (int i = 0; i < 5; ++i)
        first.push_back(Path("p" + std::to_string(i) + ".jpg"));
    for (int i = 5; i < 9; ++i)
        second.push_back(Path("p" + std::to_string(i) + ".jpg"));
    second.push_back(Path("broken.jpg"));
    second.push_back(Path("p2.jpg")); // listed twice
    m_data->catalog.chunks[u"*"] = {first, second};
    m_data->catalog.scanAnswer = 0x01; // listed by the catalogue, older than the files

    CBrowseParam params;
    params.kind = kBrowseCatalog;
    params.categories.emplace_back(u"All", 1, 5, 0);
    ASSERT_EQ(m_manager->StartBrowse(params, &m_hwnd), 1);
    ASSERT_TRUE(PumpUntil([&] { return CountAny(WM_BROWSE_SCAN_FINISHED) > 0; }));
    // Waiting here ends the threads before the store is read. It also gives a second, unwanted end
    // message the chance to be sent, and processing events delivers it so that the count of 1
    // below means something.
    ASSERT_TRUE(m_manager->CancelAllAndWait());
    QCoreApplication::processEvents();

    EXPECT_EQ(Count(WM_BROWSE_FINISHED), 1u);
    EXPECT_EQ(CountAny(WM_BROWSE_ENTRY_UPDATED), 10u) << "one per distinct entry";
    EXPECT_EQ(CountAny(WM_BROWSE_SCAN_FINISHED), 1u);
    // Progress ends at 10 of 10 although eleven rows were listed. The corrupt picture is among the
    // ten: it counts as done even though it gives no thumbnail.
    EXPECT_EQ(LastProgress(), (std::pair<WPARAM, LPARAM>{10, 10}));
    EXPECT_EQ(m_store.sizes.size(), 9u);
    for (const auto& [name, size] : m_store.sizes) {
        EXPECT_LE(size.first, 130) << orquil::text::Utf16ToUtf8(name);
        EXPECT_LE(size.second, 97) << orquil::text::Utf16ToUtf8(name);
        // The two limits above would also accept a tiny thumbnail. One side touching the box shows
        // that the picture was scaled as far as the box allows.
        EXPECT_TRUE(size.first == 130 || size.second == 97) << "fitted to the box";
    }
    EXPECT_EQ(m_store.failed, (std::set<std::u16string>{u"broken.jpg"}));
}

TEST_F(BrowseScanTest, TheHighQualityPassRedecodesWhatTheCatalogueAskedOnlyWhileTheOptionIsOn)
{
    MakeTenImages();
    std::vector<std::u16string> paths;
    for (int i = 0; i < 9; ++i)
        paths.push_back(Path("p" + std::to_string(i) + ".jpg"));
    m_data->catalog.chunks[u"*"] = {paths};
    m_data->catalog.scanAnswer = 0x80; // listed and current, its thumbnail made from a small preview
    // The pass without the option has to come first. The store is not emptied between the two, so
    // the nine thumbnails made with the option on would otherwise be found when none are expected.
    for (const bool on : {false, true}) {
        SCOPED_TRACE(on ? "on" : "off");
        m_data->highQualityPass = on;
        // Without this the wait below would end at once in the second pass, on the end message
        // left by the first.
        m_window->received.clear();
        CBrowseParam params;
        params.kind = kBrowseCatalog;
        params.categories.emplace_back(u"All", 1, 5, 0);
        ASSERT_EQ(m_manager->StartBrowse(params, &m_hwnd), 1);
        ASSERT_TRUE(PumpUntil([&] { return CountAny(WM_BROWSE_SCAN_FINISHED) > 0; }));
        ASSERT_TRUE(m_manager->CancelAllAndWait());
        QCoreApplication::processEvents();
        std::vector<LPARAM> refineCounts;
        for (const ReceivedMessage& r : m_window->received)
            if (r.message == WM_BROWSE_REFINE_COUNT)
                refineCounts.push_back(r.lParam);
        // The announcement comes once and carries the number of pictures to be made again, nine
        // here. With the option off there is no message at all, rather than one that says zero.
        EXPECT_EQ(refineCounts, on ? std::vector<LPARAM>{9} : std::vector<LPARAM>{});
        // Current thumbnails are kept as they are; the pass makes each again, fitted to the box.
        EXPECT_EQ(m_store.sizes.size(), on ? 9u : 0u);
        for (const auto& [name, size] : m_store.sizes)
            EXPECT_TRUE(size.first == 130 || size.second == 97) << orquil::text::Utf16ToUtf8(name);
    }
}

TEST_F(BrowseScanTest, AFolderBrowseListsScansAndKeepsFoldersThatStayInView)
{
    MakeTenImages();
    fs::create_directory(m_dir.path() / "sub");
    ASSERT_NO_FATAL_FAILURE(BrowseTheFolderToTheScansEnd());
    QCoreApplication::processEvents();
    // Ten picture files and the subfolder make eleven entries, and each is reported once as
    // updated. The subfolder adds nothing to the thumbnails or the failures, which stay at nine
    // and one.
    EXPECT_EQ(ResultNames().size(), 11u);
    EXPECT_EQ(CountAny(WM_BROWSE_ENTRY_UPDATED), 11u);
    EXPECT_EQ(CountAny(WM_BROWSE_SCAN_FINISHED), 1u);
    EXPECT_EQ(m_store.sizes.size(), 9u);
    EXPECT_EQ(m_store.failed.size(), 1u);
    EXPECT_EQ(m_manager->GetMasterListCount(), 1);
}

TEST_F(BrowseScanTest, AScanThreadPreparesItsCatalogueBeforeItsFirstEntryAndAScanOnTheCallersThreadDoesNot)
{
    for (int i = 0; i < 3; ++i)
        WriteTestJpeg(m_dir.path() / ("p" + std::to_string(i) + ".jpg"), 200, 150);
    ASSERT_NO_FATAL_FAILURE(BrowseTheFolderToTheScansEnd());
    std::vector<std::pair<std::u16string, std::thread::id>> calls;
    {
        // The record is taken and emptied in one step under its lock. The synchronous scan further
        // down then starts from nothing, and its two calls can be counted alone.
        std::lock_guard guard(m_data->catalog.lock);
        calls = std::exchange(m_data->catalog.threadCalls, {});
    }
    // One preparation and one call for each of the three pictures make four. The size is asserted
    // fatally because the next checks index into the list.
    ASSERT_EQ(calls.size(), 4u);
    EXPECT_EQ(calls[0].first, u"prepare");
    EXPECT_NE(calls[0].second, std::this_thread::get_id());
    for (std::size_t i = 1; i < calls.size(); ++i) {
        EXPECT_NE(calls[i].first, u"prepare");
        EXPECT_EQ(calls[i].second, calls[0].second) << "prepared on the scan's own thread";
    }

    // A scan run on the caller's thread uses what the caller has: nothing is prepared.
    CDirRefTable entries;
    // Only the calls of this second scan are in the record now. Two entries must give exactly two
    // calls, all on the test's own thread and none of them a preparation.
    for (int i = 0; i < 2; ++i)
        entries.Add(m_data->GetDirEntryFromPathString(Path("p" + std::to_string(i) + ".jpg"), {}));
    ScanEntriesSynchronously(m_data.get(), &m_scan, nullptr, entries, false, {});
    std::lock_guard guard(m_data->catalog.lock);
    ASSERT_EQ(m_data->catalog.threadCalls.size(), 2u);
    for (const auto& [name, thread] : m_data->catalog.threadCalls) {
        EXPECT_NE(name, u"prepare");
        EXPECT_EQ(thread, std::this_thread::get_id());
    }
}

TEST_F(BrowseScanTest, ANewListingStartsOnlyOnceTheScanItReplacesHasStopped)
{
    MakeTenImages();
    // The first scan holds its first picture until the next listing is asked for, and then until
    // that listing has begun, or for a moment when it waits for this scan, as it must: a scan
    // still storing beside the next one's left pictures without thumbnails at the next start.
    std::mutex gate;
    std::condition_variable changed;
    bool held = false;
    bool nextAsked = false;
    bool nextBegun = false;
    bool storedAfterNextBegun = false;
    // The hook runs on the thread that stores, and the flag lets through every picture but the
    // first. Waiting on the condition releases the gate, so the test thread can set the other
    // flags meanwhile.
    m_store.beforeStore = [&](const DirEntryRefCountPtr&) {
        std::unique_lock lock(gate);
        if (held)
            return;
        held = true;
        changed.notify_all();
        changed.wait_for(lock, std::chrono::seconds(30), [&] { return nextAsked; });
        // If starting a listing waits for the old scan, as it must, the flag cannot be set while
        // the hook is still here, and the half second runs out with it false. If it did not wait,
        // the second StartBrowse would return during this time and the flag would be seen. The
        // longer limit above only keeps a broken run from hanging.
        changed.wait_for(lock, std::chrono::milliseconds(500), [&] { return nextBegun; });
        storedAfterNextBegun = nextBegun;
    };
    CBrowseParam params;
    params.kind = kBrowseFolders;
    params.folders.Add(Folder());
    ASSERT_EQ(m_manager->StartBrowse(params, &m_hwnd), 1);
    ASSERT_TRUE(PumpUntil([&] {
        std::lock_guard lock(gate);
        return held;
    }));
    {
        std::lock_guard lock(gate);
        nextAsked = true;
    }
    changed.notify_all();
    // The second browse is there to replace the first, and its own scan would only call the hook
    // again. It is switched off after the first scan is known to be running, so that scan is not
    // affected.
    startScans = false;
    // This call is what the test measures. The first scan sits in its hook, so the call should not
    // return before that hook has given up waiting and the scan has stopped.
    ASSERT_EQ(m_manager->StartBrowse(params, &m_hwnd), 1);
    {
        std::lock_guard lock(gate);
        nextBegun = true;
    }
    changed.notify_all();
    // The hook refers to locals of this test, so the threads are ended before the result is read
    // and before those locals go.
    ASSERT_TRUE(m_manager->CancelAllAndWait());
    std::lock_guard lock(gate);
    EXPECT_FALSE(storedAfterNextBegun) << "the new listing began beside the scan it replaced";
}

TEST(DecodeAheadWidth, EveryCoreButTheWalksUpToABound)
{
    // The width is one less than the thread count, held to at most 15: 4 gives 3, 16 gives 15 and
    // 17 still gives 15. The count is unsigned, so an unknown count of 0 needs its own treatment,
    // as taking one away would wrap round to a huge number.
    struct Case {
        unsigned hardwareThreads; // 0: the count is unknown
        int width;
    };
    for (const Case& c : {Case{0, 0}, Case{1, 0}, Case{2, 1}, Case{4, 3}, Case{8, 7}, Case{9, 8}, Case{15, 14},
                          Case{16, 15}, Case{17, 15}, Case{128, 15}})
        EXPECT_EQ(orquil::browse::DecodeAheadWidth(c.hardwareThreads), c.width) << c.hardwareThreads << " threads";
}

TEST_F(BrowseScanTest, TheFirstPictureMadeAnewDecodesBesideThePicturesAfterIt)
{
    // The first thumbnail a walk makes does not keep the others waiting: while it is still being
    // stored, the pictures after it are already being read.
    if (orquil::browse::DecodeAheadWidth(std::thread::hardware_concurrency()) < 2)
        GTEST_SKIP() << "too few cores to decode two pictures beside the walk";
    MakeTenImages();
    // The descriptor is non-blocking, so a read after a false wake-up returns at once and does not
    // hold up the scan. It is also closed automatically in any program started from this process.
    const int watch = ::inotify_init1(IN_NONBLOCK | IN_CLOEXEC);
    ASSERT_GE(watch, 0);
    // Files opened from the scan's start on, so the listing's own reading does not count.
    const auto handler = m_window->handler;
    // The wrapper adds the watch before it passes the message on. The fixture's handler starts the
    // scan, so with the order reversed the scan could open files before anyone was watching.
    m_window->handler = [this, watch, handler](UINT message, WPARAM wParam, LPARAM lParam) -> LRESULT {
        if (message == WM_BROWSE_FINISHED)
            ::inotify_add_watch(watch, m_dir.path().c_str(), IN_OPEN);
        return handler(message, wParam, lParam);
    };
    // The scan stops before what its hook uses goes, whatever way the test ends.
    struct Restore {
        // The destructor's order matters: the threads stop first, then the hook they might call is
        // removed, then the handler is put back, and the descriptor is closed last because the
        // hook polls it.
        CBrowseAndScanManager& manager;
        RecordingThumbnailStore& store;
        RecordingWindow& window;
        std::function<LRESULT(UINT, WPARAM, LPARAM)> handler;
        int watch;
        ~Restore()
        {
            manager.CancelAllAndWait();
            store.beforeStore = nullptr;
            window.handler = handler;
            ::close(watch);
        }
    };
    std::atomic<bool> first{true};
    std::string firstStored;
    std::set<std::string> openedMeanwhile;
    // This is declared after the flag and the two name holders used by the hook, so it is
    // destroyed before them. A fatal assertion that leaves the test early therefore still stops
    // the scan while those locals exist.
    const Restore restore{*m_manager, m_store, *m_window, handler, watch};
    m_store.beforeStore = [&](const DirEntryRefCountPtr& entry) {
        // The exchange lets only one call through, even if several threads were to store at once.
        // Later pictures return immediately and the walk goes on at its usual pace.
        if (!first.exchange(false))
            return;
        firstStored = orquil::text::Utf16ToUtf8(entry->GetName());
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
        while (std::chrono::steady_clock::now() < deadline) {
            // Each poll waits at most a tenth of a second, so the deadline is looked at again even
            // when no file is opened. The hook leaves as soon as one other picture has been read,
            // and after about ten seconds if none has.
            pollfd ready{watch, POLLIN, 0};
            if (::poll(&ready, 1, 100) <= 0)
                continue;
            // One read can return several events of different lengths: each is a header followed
            // by a name padded to the given length. The buffer is aligned for the header, and the
            // loop advances by header plus name. A failed read gives -1, and the loop does not
            // run.
            alignas(inotify_event) char buffer[4096];
            const ssize_t got = ::read(watch, buffer, sizeof buffer);
            for (ssize_t at = 0; at < got;) {
                const auto* event = reinterpret_cast<const inotify_event*>(buffer + at);
                // An event without a name concerns the watched folder itself and is passed over.
                // The picture being stored is left out too, since reading it again would prove
                // nothing about the others.
                if (event->len > 0 && firstStored != event->name)
                    openedMeanwhile.insert(event->name);
                at += static_cast<ssize_t>(sizeof(inotify_event) + event->len);
            }
            if (!openedMeanwhile.empty())
                return;
        }
    };
    ASSERT_NO_FATAL_FAILURE(BrowseTheFolderToTheScansEnd());
    // An empty name would mean that the hook never ran. It is checked on its own, so that this
    // case is not mistaken for pictures being read too late.
    EXPECT_FALSE(firstStored.empty());
    EXPECT_FALSE(openedMeanwhile.empty()) << "no other picture was read while " << firstStored << " was stored";
    EXPECT_EQ(m_store.sizes.size(), 9u);
}

TEST_F(BrowseScanTest, PicturesDecodedAheadOfTheWalkReachTheirOwnEntries)
{
    // More pictures than the walk decodes ahead at once, each of its own shape, and broken ones
    // among them: every thumbnail keeps its own picture's shape.
    std::map<std::u16string, std::pair<int, int>> shapes;
    // Indexes 5, 18 and 31 leave 5 when divided by 13, so three of the forty files are broken and
    // 37 have shapes. The width grows with every picture and the height repeats after seven, so
    // neighbours differ clearly in proportion and a swapped thumbnail is noticed.
    for (int i = 0; i < 40; ++i) {
        const std::string name = "shape" + std::to_string(i) + ".jpg";
        if (i % 13 == 5) {
            WriteFile(m_dir.path() / name, std::string("\xFF\xD8\xFF\xE0 cut short", 14));
            continue;
        }
        const int width = 160 + 23 * i;
        const int height = 120 + 71 * (i % 7);
        WriteTestJpeg(m_dir.path() / name, width, height);
        shapes[orquil::text::Utf8ToUtf16(name)] = {width, height};
    }
    ASSERT_NO_FATAL_FAILURE(BrowseTheFolderToTheScansEnd());
    QCoreApplication::processEvents();
    EXPECT_EQ(CountAny(WM_BROWSE_ENTRY_UPDATED), 40u);
    ASSERT_EQ(m_store.sizes.size(), shapes.size());
    for (const auto& [name, size] : m_store.sizes) {
        SCOPED_TRACE(orquil::text::Utf16ToUtf8(name));
        ASSERT_EQ(shapes.count(name), 1u);
        // Proportions are compared by cross-multiplying, which avoids division. One pixel of
        // thumbnail width changes the first product by the picture's height, and one pixel of
        // height changes the second by its width. For a 160 by 120 picture fitted as 129 by 97 the
        // products are 15480 and 15520, and 40 is well within the limit of 160.
        const auto [width, height] = shapes[name];
        // Fitted into the box, within a pixel of the picture's own proportions.
        EXPECT_NEAR(size.first * height, size.second * width, std::max(width, height));
    }
    EXPECT_EQ(m_store.failed, (std::set<std::u16string>{u"shape5.jpg", u"shape18.jpg", u"shape31.jpg"}));
}

TEST_F(BrowseScanTest, TheWalkTakesTheStartsFirstScreenDecodesInTheirFormAndEndsThem)
{
    // Pictures of their own shapes, a broken one among those decoded from the start, and one
    // decoded from the start that the folder's walk never comes to.
    std::map<std::u16string, std::pair<int, int>> shapes;
    std::vector<std::u16string> early;
    // Only the first five of the eight pictures are decoded early. With the broken one and the one
    // outside, seven decodes are begun, while the other three pictures are left to the walk, so
    // both paths are exercised in the same scan.
    for (int i = 0; i < 8; ++i) {
        const std::string name = "p" + std::to_string(i) + ".jpg";
        const int width = 200 + 37 * i;
        const int height = 150 + 53 * (i % 3);
        WriteTestJpeg(m_dir.path() / name, width, height, i);
        shapes[orquil::text::Utf8ToUtf16(name)] = {width, height};
        if (i < 5)
            early.push_back(Path(name));
    }
    WriteFile(m_dir.path() / "broken.jpg", std::string("\xFF\xD8\xFF\xE0 not a picture at all", 26));
    early.push_back(Path("broken.jpg"));
    const fs::path elsewhere = m_dir.path() / "elsewhere";
    // This folder lies inside the test folder, but the browse does not go down into it. The
    // picture is thus decoded early and never claimed, which makes it the one left over for the
    // walk's end to dispose of.
    fs::create_directories(elsewhere);
    WriteTestJpeg(elsewhere / "outside.jpg", 300, 200);
    const std::u16string outside = orquil::text::Utf8ToUtf16((elsewhere / "outside.jpg").string());
    early.push_back(outside);

    struct Case {
        const char* what;
        ListDecodeForm form;
        int taken;
    };
    // Only a decode of exactly the form the scan asks for may be used. In the first case six are
    // taken: five good pictures and the broken one, whose early failure is used as well. With
    // another box or the quick form none are, and the walk has to make every thumbnail itself.
    const Case cases[] = {
        {"the scan's form", {130, 97, false, false}, 6},
        {"another box", {160, 120, false, false}, 0},
        {"the quick form where the scan wants the full one", {130, 97, true, true}, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // The same folder is scanned once per case. The store and the messages are emptied so that
        // each case proves its own thumbnails, and so that the wait for the end of the scan does
        // not stop at the previous one.
        m_store.sizes.clear();
        m_store.failed.clear();
        m_window->received.clear();
        auto decodes = std::make_shared<FirstScreenDecodes>(c.form, 2);
        ASSERT_TRUE(decodes->Start([&] { return early; }));
        // Begun, as when the window is slower to come than they are: a walk leaves itself those
        // not begun when it comes to them.
        ASSERT_TRUE(PumpUntil([&] { return decodes->BegunCount() == static_cast<int>(early.size()); }));
        InstallFirstScreenDecodes(decodes);
        ASSERT_NO_FATAL_FAILURE(BrowseTheFolderToTheScansEnd());
        QCoreApplication::processEvents();
        // The count shows where the thumbnails came from, which the store cannot: its contents
        // must be the same in all three cases.
        EXPECT_EQ(decodes->TakenCount(), c.taken);
        // Taken or not, every picture has its own thumbnail and the broken one failed.
        ASSERT_EQ(m_store.sizes.size(), shapes.size());
        for (const auto& [name, size] : m_store.sizes) {
            SCOPED_TRACE(orquil::text::Utf16ToUtf8(name));
            const auto [width, height] = shapes.at(name);
            EXPECT_TRUE(size.first == 130 || size.second == 97) << "fitted to the box";
            EXPECT_NEAR(size.first * height, size.second * width, std::max(width, height));
        }
        EXPECT_EQ(m_store.failed, (std::set<std::u16string>{u"broken.jpg"}));
        // The walk's end ended them: nothing is left to take, and none are installed.
        EXPECT_FALSE(decodes->Take(outside, c.form).has_value());
        // This asks through the installed decodes, whereas the check above asks the object the
        // test still holds. The same path is used for both, as it is the one picture the walk
        // could not have taken.
        EXPECT_FALSE(TakeFirstScreenDecode(outside, c.form).has_value());
    }
}

TEST_F(BrowseScanTest, ListThumbnailsAreEncodedBesideTheWalkAndStoredAsEncoded)
{
    // The walk stores one entry after another: the fitting and encoding of each list thumbnail
    // run on the decode threads, and the walk only writes the bytes.
    if (orquil::browse::DecodeAheadWidth(std::thread::hardware_concurrency()) < 1)
        GTEST_SKIP() << "no core to decode beside the walk";
    MakeTenImages();
    // Several decode threads may encode at the same time, so the set of their identities needs a
    // lock of its own.
    std::mutex lock;
    std::set<std::thread::id> encodedOn;
    m_store.encoder = [&](const CDIBPtr& thumbnail, std::vector<std::uint8_t>& bytes) {
        std::lock_guard guard(lock);
        encodedOn.insert(std::this_thread::get_id());
        bytes = {static_cast<std::uint8_t>(thumbnail->GetWidth()), static_cast<std::uint8_t>(thumbnail->GetHeight())};
        return true;
    };
    ASSERT_NO_FATAL_FAILURE(BrowseTheFolderToTheScansEnd());
    // The encoder captures locals of this test, so it is removed as soon as it is no longer
    // needed. The threads that call it have ended when the browse helper returns.
    m_store.encoder = nullptr;
    EXPECT_EQ(m_store.failed, (std::set<std::u16string>{u"broken.jpg"}));
    ASSERT_EQ(m_store.encoded.size(), 9u) << "every picture's thumbnail came encoded";
    for (const auto& [name, bytes] : m_store.encoded) {
        SCOPED_TRACE(orquil::text::Utf16ToUtf8(name));
        const auto [width, height] = m_store.sizes.at(name);
        EXPECT_TRUE(width == 130 || height == 97) << "fitted to the box";
        EXPECT_EQ(bytes, (std::vector<std::uint8_t>{static_cast<std::uint8_t>(width), static_cast<std::uint8_t>(height)}))
            << "the bytes are of the thumbnail stored with them";
        // The thread that stored a thumbnail must not be among those that encoded any. This is
        // stricter than comparing picture by picture, as the storing thread may not have encoded a
        // single one.
        EXPECT_EQ(encodedOn.count(m_store.storedOn.at(name)), 0u) << "encoded on the thread that stores";
    }
}

TEST_F(BrowseScanTest, PicturesOnScreenShowBeforeTheirRecordsWhichAreWrittenTogetherAfter)
{
    // The rows on screen that the walk makes anew show as their decodes end; their records go in
    // one request once the walk leaves them (or stops on them), and each stored thumbnail follows
    // its record. Rows past the screen are written as the walk goes.
    if (orquil::browse::DecodeAheadWidth(std::thread::hardware_concurrency()) < 1)
        GTEST_SKIP() << "no core to decode beside the walk";
    MakeTenImages();
    std::vector<std::u16string> rows;
    std::vector<std::u16string> pictures;
    for (int i = 0; i < 9; ++i) {
        rows.push_back(Path("p" + std::to_string(i) + ".jpg"));
        pictures.push_back(u"p" + orquil::text::Utf8ToUtf16(std::to_string(i)) + u".jpg");
    }
    rows.push_back(Path("broken.jpg"));
    m_data->catalog.chunks[u"*"] = {rows};
    m_data->catalog.scanAnswer = 0x01; // listed by the catalogue, older than the files
    // The list shows the first four rows.
    m_scan.visibleRangeProvider = [](void* context, CVisibleRangeArray& ranges) -> int {
        // The counter behind the context pointer makes the provider answer once per case. Later
        // calls return 0 and leave the ranges as they are, so the visible rows stay the same for
        // the whole walk.
        if (static_cast<std::atomic<int>*>(context)->fetch_add(1) > 0)
            return 0;
        ranges.RemoveAll();
        // Both ends belong to the range, so 0 to 3 covers four rows, p0 to p3. These are the names
        // the first case expects to be handled together.
        ranges.Add({0, 3});
        return 1;
    };
    m_store.keepsShown = true;
    auto contains = [](const std::vector<std::u16string>& names, const std::u16string& name) {
        return std::find(names.begin(), names.end(), name) != names.end();
    };
    struct Case {
        const char* name;
        std::size_t cancelAtShown; // 0: the walk runs to its end
        std::vector<std::u16string> together;
    };
    // In the first case the walk passes all four visible rows and their records go in one request.
    // In the second it is cancelled while the second picture is being shown, so only p0 and p1
    // have records to write, and these must still be written although the job was stopped.
    for (const Case& c : {Case{"the walk leaves the screen", 0, {u"p0.jpg", u"p1.jpg", u"p2.jpg", u"p3.jpg"}},
                          Case{"the walk is stopped on it", 2, {u"p0.jpg", u"p1.jpg"}}}) {
        SCOPED_TRACE(c.name);
        // A new counter for each case makes the provider answer again. Its address is given to the
        // scan parameters, and the threads that use it are stopped before this pass ends.
        std::atomic<int> asked{0};
        m_scan.providerContext = &asked;
        m_window->received.clear();
        m_data->catalog.updated.clear();
        m_data->catalog.batches.clear();
        m_store.shown.clear();
        m_store.storedToMemory.clear();
        std::vector<std::u16string> recordedWhenShown;
        std::vector<std::u16string> storedWithoutRecord;
        // This hook notes any picture that already has a record when it is shown, and in the
        // second case it also stops the jobs. The catalogue's lock and the store's lock are taken
        // one after the other and never together, so no lock order can arise between them.
        m_store.onShow = [&](const DirEntryRefCountPtr& entry) {
            {
                std::lock_guard guard(m_data->catalog.lock);
                if (contains(m_data->catalog.updated, entry->GetName()))
                    recordedWhenShown.push_back(entry->GetName());
            }
            bool stop = false;
            {
                std::lock_guard guard(m_store.lock);
                // The picture being shown is not yet in the list at this point, hence the added
                // one. With a limit of 2 the stop comes when one name is listed and the second is
                // on its way.
                stop = c.cancelAtShown != 0 && m_store.shown.size() + 1 == c.cancelAtShown;
            }
            // Cancelling happens after both locks have been released, so whatever the cancelled
            // jobs do next cannot run into a lock held here. It asks the jobs to stop without
            // waiting, which matters because the hook runs as part of the scan that is to be
            // stopped.
            if (stop)
                m_manager->CancelAllJobs();
        };
        // The record must exist when a thumbnail is stored. The names that break this rule are
        // collected and compared at the end, so a failure names the pictures.
        m_store.beforeStore = [&](const DirEntryRefCountPtr& entry) {
            std::lock_guard guard(m_data->catalog.lock);
            if (!contains(m_data->catalog.updated, entry->GetName()))
                storedWithoutRecord.push_back(entry->GetName());
        };
        CBrowseParam params;
        params.kind = kBrowseCatalog;
        params.categories.emplace_back(u"All", 1, 5, 0);
        ASSERT_EQ(m_manager->StartBrowse(params, &m_hwnd), 1);
        // A cancelled scan does not report its end, so the second case has to wait for the
        // pictures shown instead. The list is read under its lock because the scan may still be
        // adding to it.
        if (c.cancelAtShown == 0)
            ASSERT_TRUE(PumpUntil([&] { return CountAny(WM_BROWSE_SCAN_FINISHED) > 0; }));
        else
            ASSERT_TRUE(PumpUntil([&] {
                std::lock_guard guard(m_store.lock);
                return m_store.shown.size() >= c.cancelAtShown;
            }));
        ASSERT_TRUE(m_manager->CancelAllAndWait());
        QCoreApplication::processEvents();
        // Both hooks refer to variables of this pass, so they are removed before these go. The
        // threads have ended by now and cannot be inside them.
        m_store.onShow = nullptr;
        m_store.beforeStore = nullptr;

        EXPECT_EQ(m_store.shown, c.together) << "shown in the walk's order, before being stored";
        EXPECT_EQ(recordedWhenShown, std::vector<std::u16string>{}) << "shown before their records were written";
        ASSERT_FALSE(m_data->catalog.batches.empty());
        EXPECT_EQ(m_data->catalog.batches.front(), c.together) << "their records went in one request";
        EXPECT_EQ(storedWithoutRecord, std::vector<std::u16string>{}) << "every thumbnail stored after its record";
        for (const std::u16string& name : c.together) {
            EXPECT_EQ(std::count(m_data->catalog.updated.begin(), m_data->catalog.updated.end(), name), 1)
                << orquil::text::Utf16ToUtf8(name) << ": its record written once";
            ASSERT_EQ(m_store.storedToMemory.count(name), 1u) << orquil::text::Utf16ToUtf8(name) << ": stored";
            // The stored flag tells whether storing also put the thumbnail into memory. For
            // pictures already shown it must be false, or they would be held there twice.
            EXPECT_FALSE(m_store.storedToMemory.at(name)) << "kept in memory once, as shown";
        }
        if (c.cancelAtShown == 0) {
            // One batch in total, with ten records written, means that the six rows past the
            // screen went one at a time. The first four records must be those of the visible rows.
            // The smaller of 4 and the actual number is used, so that a short list fails the
            // comparison and is not read past its end.
            EXPECT_EQ(m_data->catalog.batches.size(), 1u) << "past the screen the records go one by one";
            EXPECT_EQ(m_data->catalog.updated.size(), 10u) << "every row's record, the broken picture's too";
            EXPECT_EQ(std::vector<std::u16string>(m_data->catalog.updated.begin(),
                                                  m_data->catalog.updated.begin() +
                                                      std::min<std::ptrdiff_t>(4, std::ssize(m_data->catalog.updated))),
                      c.together)
                << "written as the walk left the screen, before the rows past it";
            for (const std::u16string& name : pictures)
                EXPECT_EQ(m_store.storedToMemory.count(name), 1u) << orquil::text::Utf16ToUtf8(name);
            for (const std::u16string& name : {u"p4.jpg", u"p8.jpg"})
                EXPECT_TRUE(m_store.storedToMemory[name]) << "off the screen, kept as stored";
            EXPECT_EQ(CountAny(WM_BROWSE_ENTRY_UPDATED), 10u);
        }
    }
}

TEST_F(BrowseScanTest, BrowseWithScanThatDeletesWhenIdleOutlivesItsMessagesWithOrWithoutAWindow)
{
    MakeTenImages();
    fs::create_directory(m_dir.path() / "sub");
    WriteTestJpeg(m_dir.path() / "sub" / "deep.jpg", 200, 100);
    // The two flags give three situations: the message is received and its job taken, received and
    // its job left in the message, and not received at all. The job must not be freed while anyone
    // still uses it, and must not be kept alive by a message that nobody will handle.
    struct Case {
        const char* name;
        bool window;        // a live window receives the messages
        bool takeJob;       // its handler takes the job and keeps it a while
    };
    for (const Case& c : {Case{"live window", true, true}, Case{"window that drops the job", true, false},
                          Case{"window gone", false, false}}) {
        auto window = std::make_unique<RecordingWindow>();
        HWND hwnd = window->CreateHandle();
        CBrowseJobRef kept;
        int entryObjects = 0;
        window->handler = [&](UINT message, WPARAM, LPARAM lParam) -> LRESULT {
            if (message == WM_BROWSE_FINISHED && c.takeJob)
                if (auto job = TakeOwnedPayload<CBrowseJobRef>(lParam)) {
                    EXPECT_EQ((*job)->GetEntryCount() >= 0, true); // the job is alive here
                    // The payload is a reference wrapped in an owning pointer, which is freed at
                    // the end of this block. Copying the reference keeps the job alive beyond the
                    // message.
                    kept = *job;
                }
            if (message == WM_BROWSE_ENTRY_OBJECT_UPDATED)
                entryObjects += TakeOwnedPayload<DirEntryRefCountPtr>(lParam) != nullptr;
            return 0;
        };
        // The window is destroyed before the browse begins, so the handle given to the manager is
        // already out of date and every message sent to it goes nowhere.
        if (!c.window)
            window->DestroyHandle();
        CBrowseParam params;
        params.kind = kBrowseListWithScan;
        params.folders.Add(Folder());
        params.recursive = 1; // also the job's delete-when-idle
        params.filterOption = 1;
        ASSERT_EQ(m_manager->StartBrowseWithScan(params, m_scan, &hwnd), 1) << c.name;
        // With a window, the end of the browse arrives; without one, the job goes with its thread.
        ASSERT_TRUE(PumpUntil([&] { return c.window ? window->CountOf(WM_BROWSE_FINISHED, 1) > 0 : !m_manager->IsBusy(); }))
            << c.name;
        // The job's thread may be done, but the reference kept by the handler still counts as work
        // for the manager. The wait below must return true all the same, which shows that it does
        // not wait for references held elsewhere.
        if (c.takeJob) {
            EXPECT_EQ(kept->GetState(), CBrowseJob::kBrowseFinished) << c.name;
            EXPECT_TRUE(m_manager->IsBusy()) << c.name << ": the window still holds the job";
        }
        ASSERT_TRUE(m_manager->CancelAllAndWait()) << c.name;
        QCoreApplication::processEvents();
        if (c.window) {
            EXPECT_EQ(window->CountOf(WM_BROWSE_FINISHED, 1), 1u) << c.name;
            // Every picture is reported as an object that the handler takes: nine good ones, the
            // broken one and deep.jpg make eleven. The subfolder is walked but is not itself part
            // of the listing.
            EXPECT_EQ(entryObjects, 11) << c.name << ": ten pictures and one below";
        }
        // The last reference to the job is dropped here, while the manager that created it still
        // exists, and before the window it was reported to.
        kept = CBrowseJobRef();
        window.reset();
        EXPECT_TRUE(m_store.sizes.count(u"deep.jpg")) << c.name;
    }
}

TEST_F(BrowseScanTest, CancellingWaitsForAThreadWaitingOnASilentCatalogue)
{
    // Entries still come from the fixture's data, and only the catalogue is replaced. The query is
    // therefore accepted as usual and then gets no answer, which leaves the browser thread
    // waiting.
    struct SilentCatalog final : IBrowseDataManager {
        explicit SilentCatalog(TestBrowseDataManager& data) : data(data) {}
        DirEntryRefCountPtr GetDirEntryFromPathString(const std::u16string& path, const DirEntryRefCountPtr& hint) override
        {
            return data.GetDirEntryFromPathString(path, hint);
        }
        IBrowseCatalog* GetBrowseCatalog() override { return &silent; }
        struct Silent final : IBrowseCatalog {
            int StartAssetQuery(const AssetQuery&, AssetChunkCallback callback) override
            {
                // Keeping the callback lets the test answer much later, after the query has been
                // given up. Returning success matters: a failed start would end the browse at once
                // and there would be nothing to cancel.
                held = std::move(callback); // never answers
                return kCatalogSuccess;
            }
            int StartTextSearch(const std::u16string&, std::int32_t, const std::vector<std::int64_t>&,
                                AssetChunkCallback) override
            {
                return kCatalogSuccess;
            }
            int GetCategoryAssets(std::int64_t, std::uint64_t, std::vector<AssetHit>&) override { return 512; }
            int GetTaggedAssets(std::uint64_t, std::vector<AssetHit>&) override { return 512; }
            int GetScanInfo(const DirEntryRefCountPtr&, ScanInfoRequest&) override { return 512; }
            int UpdateAsset(const DirEntryRefCountPtr&) override { return 512; }
            std::int64_t GetCatalogFolderID(const DirEntryRefCountPtr&) override { return 0; }
            AssetChunkCallback held;
        } silent;
        TestBrowseDataManager& data;
    } silentData(*m_data);
    {
        // The inner block makes the manager go before the silent catalogue it points to, and the
        // catalogue before the fixture's data.
        CBrowseAndScanManager manager(&silentData);
        CBrowseParam params;
        params.kind = kBrowseCatalog;
        params.queryText = u"x";
        params.texts.push_back(u"x");
        ASSERT_EQ(manager.StartBrowse(params, &m_hwnd), 1);
        // This gives the browser thread time to start its query and settle into waiting.
        // Cancelling sooner could end the job before it ever asked the catalogue.
        std::this_thread::sleep_for(std::chrono::milliseconds(100));
        EXPECT_TRUE(manager.IsBusy());
        EXPECT_TRUE(manager.CancelAllAndWait()) << "the browser thread looks at its job between waits";
        // A late call-back finds the query abandoned and stops it.
        std::vector<AssetHit> late{{Path("p0.jpg"), 0, 0, 0}};
        // A callback that was never stored would mean that no query was started, and the
        // cancellation above would have proved nothing. It also guards the call on the next line.
        ASSERT_TRUE(silentData.silent.held);
        // The browser thread has ended by now, so what the callback uses has to outlive that
        // thread. Returning true tells the catalogue to send no more.
        EXPECT_TRUE(silentData.silent.held(kCatalogSuccess, late, true, 100));
    }
    EXPECT_EQ(CountAny(WM_BROWSE_SCAN_FINISHED), 0u);
}

TEST_F(BrowseScanTest, ListingsFollowTheirOptions)
{
    WriteTestJpeg(m_dir.path() / "top.jpg", 32, 24);
    WriteFile(m_dir.path() / "notes.txt", "x");
    WriteFile(m_dir.path() / "sidecar.xmp", "x");
    for (const char* folder : {"sub", "[Originals]", "[developed]"}) {
        fs::create_directory(m_dir.path() / folder);
        WriteTestJpeg(m_dir.path() / folder / (std::string(folder) + "-in.jpg"), 32, 24);
    }
    // The names are gathered into a set, since the order of a listing is not part of what these
    // cases check.
    auto names = [](const CDirRefTable& table) {
        std::set<std::u16string> out;
        for (const DirEntryRefCountPtr& entry : table)
            out.insert(entry->GetName());
        return out;
    };
    struct Case {
        const char* name;
        bool foldersOnly;
        bool recursive;
        int filterOption;
        bool allEntries;
        std::set<std::u16string> extensions;
        std::set<std::u16string> expected;
    };
    // The table goes from narrow to wide. A kept extension adds sidecar.xmp to the pictures but
    // not notes.txt. The folder listing names the two special folders, while the recursive one
    // does not enter them: of the three pictures below only sub-in.jpg appears. No row but the
    // recursive one looks below the top folder.
    const Case cases[] = {
        {"pictures", false, false, 1, false, {}, {u"top.jpg"}},
        {"pictures and kept extensions", false, false, 1, false, {u".xmp"}, {u"top.jpg", u"sidecar.xmp"}},
        {"folders only", true, false, 0, false, {}, {u"sub", u"[Originals]", u"[developed]"}},
        {"everything", false, false, 0, true, {}, {u"top.jpg", u"notes.txt", u"sidecar.xmp", u"sub", u"[Originals]", u"[developed]"}},
        {"pictures below, not in the originals or developed folders", false, true, 1, false, {},
         {u"top.jpg", u"sub-in.jpg"}},
    };
    for (const Case& c : cases) {
        CDirRefTable table;
        EXPECT_EQ(ListFolderByPath(m_data.get(), Path(""), table, {}, c.foldersOnly, c.recursive, 0, true, {},
                                   c.filterOption, c.allEntries, c.extensions),
                  1)
            << c.name;
        EXPECT_EQ(names(table), c.expected) << c.name;
    }
    // Links to folders, one of them back up the tree, are not walked: each picture comes once.
    fs::create_directory_symlink("..", m_dir.path() / "sub" / "back");
    // A relative link target is resolved from the folder that holds the link. This one therefore
    // leads to sub beside it, and the one above leads from inside sub back to the test folder,
    // which would make an endless walk if it were followed.
    fs::create_directory_symlink("sub", m_dir.path() / "linked");
    {
        CDirRefTable table;
        EXPECT_EQ(ListFolderByPath(m_data.get(), Path(""), table, {}, false, true, 0, true, {}, 1, false, {}), 1);
        EXPECT_EQ(names(table), (std::set<std::u16string>{u"top.jpg", u"sub-in.jpg"}));
        CDirRefTable folders;
        EXPECT_EQ(ListFolderByPath(m_data.get(), Path(""), folders, {}, true, false, 0, true, {}, 0, false, {}), 1);
        // A link to a folder is still named by a listing of folders, although it is never walked.
        // The link inside sub is absent because this listing does not go below the top.
        EXPECT_EQ(names(folders), (std::set<std::u16string>{u"sub", u"linked", u"[Originals]", u"[developed]"}));
    }
    // A missing folder lists nothing and succeeds; the message comes only when not quiet.
    for (bool quiet : {true, false}) {
        CDirRefTable table;
        EXPECT_EQ(ListFolderByPath(m_data.get(), Path("missing"), table, {}, false, false, 0, quiet, {}, 0, false, {}), 1);
        EXPECT_EQ(table.GetCount(), 0);
        // The quiet pass comes first, so the list is still empty when it is checked. The pass that
        // is not quiet then adds exactly one message, which carries the path that could not be
        // listed.
        EXPECT_EQ(m_data->messages.size(), quiet ? 0u : 1u);
    }
    EXPECT_EQ(m_data->messages.front(), (std::pair<int, std::u16string>{17161, Path("missing")}));
}

TEST_F(BrowseScanTest, AQuietListingWithScanSkipsClipsAndScansNothingInAFolderOutsideTheCatalogue)
{
#ifdef MEDIA_PLUGIN_PATH
    // With the media decoder a clip is a file of image content, but one with a sound or film.
    m_plugIns.reset();
    m_plugIns = std::make_unique<DecoderPlugIns>(std::vector<std::string>{MEDIA_PLUGIN_PATH});
#endif
    WriteTestJpeg(m_dir.path() / "top.jpg", 32, 24);
    WriteFile(m_dir.path() / "clip.mp4", "x");
    CBrowseParam params;
    params.kind = kBrowseListWithScan;
    params.filterOption = 1;
    // The job has no window, so nothing is reported and the results are read directly. With an
    // output table the test looks at the entries there, and with null it asks the returned job how
    // many it holds. ListFolder runs on this thread, so the job is complete when the helper
    // returns.
    auto listQuietly = [&](CDirRefTable* output) {
        CBrowseJobRef job = CBrowseJob::Create(m_data.get(), nullptr, 1, 0, {}, nullptr, false, false, false, false);
        EXPECT_EQ(ListFolder(Folder(), params, &m_scan, job.Get(), output, {}, {}), 1);
        return job;
    };
    CDirRefTable listed;
    listQuietly(&listed);
    ASSERT_EQ(listed.GetCount(), 1) << "a clip has no picture for a quiet listing to scan";
    EXPECT_EQ(listed.GetAt(0)->GetName(), u"top.jpg");
    {
        // A listing that reports keeps the clip for the list.
        CBrowseJobRef job = CBrowseJob::Create(m_data.get(), nullptr, 1, 1, {}, nullptr, false, false, true, false);
        CDirRefTable shown;
        EXPECT_EQ(ListFolder(Folder(), params, nullptr, job.Get(), &shown, {}, {}), 1);
#ifdef MEDIA_PLUGIN_PATH
        EXPECT_EQ(shown.GetCount(), 2);
#endif
    }
    // The same listing scans the picture in a catalogued folder, and nothing in an excluded one.
    EXPECT_EQ(listQuietly(nullptr)->GetDistinctCount(), 1);
    ASSERT_TRUE(Folder()->SetOutsideCatalogCache(true));
    // The mark is set through one lookup of the folder and read through another. This makes sure
    // that it has been kept before the next listing relies on it, so a count of 0 cannot come from
    // some other cause unnoticed.
    ASSERT_TRUE(Folder()->IsOutsideCatalog(0, true));
    // The listings before this one may have stored top.jpg, so the store is emptied to show that
    // the excluded folder adds nothing.
    m_store.sizes.clear();
    EXPECT_EQ(listQuietly(nullptr)->GetDistinctCount(), 0);
    EXPECT_TRUE(m_store.sizes.empty());
}

TEST_F(BrowseScanTest, WithTheDateTakenOptionANewPictureWithoutACatalogueDateTakesItsDateTaken)
{
    SYSTEMTIME day{};
    day.wYear = 2019;
    day.wMonth = 6;
    day.wDay = 1;
    day.wHour = 12;
    FILETIME taken{};
    ASSERT_TRUE(SystemTimeToFileTime(&day, &taken));
    struct Case {
        const char* name;
        int dateOption;
        bool takesIt;
    };
    // New to the catalogue and made anew.
    m_data->catalog.scanAnswer = 0x03;
    // Each case uses its own file, since a date given to an entry would still be there in the next
    // case. Apart from the option the two are treated alike.
    for (const Case& c : {Case{"off.jpg", 0, false}, Case{"on.jpg", 1, true}}) {
        SCOPED_TRACE(c.name);
        WriteTestJpeg(m_dir.path() / c.name, 200, 150);
        const DirEntryRefCountPtr entry = m_data->GetDirEntryFromPathString(Path(c.name), {});
        ASSERT_FALSE(entry.IsNull());
        const AssetPtr& asset = entry->GetAsset();
        // The date the picture was taken, as its metadata gives it.
        ASSERT_TRUE(asset->SetExifDate(taken, kUpdateRecordOnly));
        m_scan.dateOption = c.dateOption;
        CDirRefTable entries;
        entries.Add(entry);
        ScanEntriesSynchronously(m_data.get(), &m_scan, nullptr, entries, false, {});
        // The date starts out as zero and is read from the record alone. If the scan set nothing
        // it is still empty, so the result of the read needs no separate check.
        FILETIME date{};
        asset->GetDatabaseDate(date, kReadRecordOnly);
        EXPECT_EQ(!IsFileTimeEmpty(date), c.takesIt);
        if (c.takesIt)
            EXPECT_FALSE(FileTimesDifferByMs(date, taken));
    }
}

TEST_F(BrowseScanTest, AnAnnotationPutBesideAPictureOrTakenAwayByAnotherProgramIsSeenByTheNextScan)
{
    WriteTestJpeg(m_dir.path() / "voice.jpg", 200, 150);
    const DirEntryRefCountPtr entry = m_data->GetDirEntryFromPathString(Path("voice.jpg"), {});
    ASSERT_FALSE(entry.IsNull());
    const AssetPtr& asset = entry->GetAsset();
    ASSERT_TRUE(asset);
    struct Case {
        const char* what;
        bool annotated;
    };
    // The cases build on each other: the second removes the file the first one put there. Before
    // each change the entry must still hold the opposite answer, so that the later check shows a
    // change made by the scan and not something that was true all along.
    for (const Case& c : {Case{"a .wav put beside it", true}, Case{"the .wav taken away", false}}) {
        SCOPED_TRACE(c.what);
        // What the entry knew before.
        EXPECT_EQ(asset->HasAudioAnnotation(false, false), !c.annotated);
        if (c.annotated)
            WriteFile(m_dir.path() / "voice.wav", "RIFF");
        else
            fs::remove(m_dir.path() / "voice.wav");
        CDirRefTable entries;
        entries.Add(entry);
        ScanEntriesSynchronously(m_data.get(), &m_scan, nullptr, entries, false, {});
        // The entry object is the same throughout, so it has to drop what it remembered. Both
        // directions are covered, as a scan that only ever adds the annotation would fail the
        // second case.
        EXPECT_EQ(asset->HasAudioAnnotation(true, false), c.annotated);
    }
}

TEST_F(BrowseScanTest, OriginalsAndDevelopedFoldersThatLostTheirMarkAreHiddenAgainByListingsOfFolders)
{
    // Copied here by another program: the folders came without their hidden mark.
    const std::vector<std::string> special = {"[Originals]", "[developed]"};
    for (const std::string& folder : special) {
        fs::create_directory(m_dir.path() / folder);
        WriteTestJpeg(m_dir.path() / folder / "kept.jpg", 32, 24);
    }
    fs::create_directory(m_dir.path() / "sub");
    // The hidden mark can only be tested where the file system stores user attributes. Writing one
    // to the ordinary folder finds this out without touching the two special ones.
    if (::setxattr((m_dir.path() / "sub").c_str(), "user.orquil.probe", "1", 1, 0) != 0)
        GTEST_SKIP() << "the file system keeps no user attributes";
    // The marks are read from the folders on each call and returned in the order of the list
    // above, so the result can be compared with a vector that holds the same answer for both.
    auto marks = [&] {
        std::vector<bool> out;
        for (const std::string& folder : special)
            out.push_back(HasHiddenMark(Path(folder)));
        return out;
    };
    struct Case {
        const char* what;
        std::function<void()> list;
        bool hides;
    };
    const Case cases[] = {
        {"a listing of folders only",
         [&] {
             CDirRefTable table;
             ListFolderByPath(m_data.get(), Path(""), table, {}, true, false, 0, true, {}, 0, false, {});
         },
         true},
        {"a listing of the pictures for the list leaves them to the scan",
         [&] {
             CDirRefTable table;
             ListFolderByPath(m_data.get(), Path(""), table, {}, false, false, 0, true, {}, 1, false, {});
         },
         false},
        {"a listing with scan",
         [&] {
             CBrowseParam params;
             params.kind = kBrowseListWithScan;
             params.folders.Add(Folder());
             ASSERT_EQ(m_manager->StartBrowseWithScan(params, m_scan, &m_hwnd), 1);
             // The listing runs on a thread of its own, so the marks are waited for. A timeout
             // here is recorded without leaving the lambda, and the jobs are still cancelled and
             // waited for on the next line.
             EXPECT_TRUE(PumpUntil([&] { return marks() == std::vector<bool>{true, true}; }));
             EXPECT_TRUE(m_manager->CancelAllAndWait());
         },
         true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // The marks are cleared before each listing, so the one that should leave them alone does
        // not inherit those set by the case before it.
        for (const std::string& folder : special)
            SetHiddenMark(Path(folder), false);
        c.list();
        EXPECT_EQ(marks(), std::vector<bool>(special.size(), c.hides));
    }
    EXPECT_FALSE(HasHiddenMark(Path("sub"))) << "an ordinary folder keeps its own state";
}

// ---------------------------------------------------------------------------------------------
// The browse kinds, one table.

TEST_F(BrowseScanTest, BrowseKinds)
{
    for (const char* name : {"a.jpg", "b.jpg", "c.jpg"})
        WriteTestJpeg(m_dir.path() / name, 64, 48);
    startScans = false;
    const std::u16string a = Path("a.jpg"), b = Path("b.jpg"), c = Path("c.jpg");
    ScriptedCatalog& catalog = m_data->catalog;
    // The scripted catalogue maps each query text to the chunks it answers with. The sets overlap
    // on purpose: red is a and b, big is b and c, blue is a and huge is c, so every combination
    // below has a result of its own.
    catalog.chunks[u"*"] = {{a}, {b, c}};
    catalog.chunks[u"red"] = {{a}, {b}};
    catalog.chunks[u"big"] = {{b, c}};
    catalog.chunks[u"blue"] = {{a}};
    catalog.chunks[u"huge"] = {{c}};
    catalog.categories[3] = {b, a};
    catalog.tagged = {c};

    auto term = [](const char16_t* text, int intersect) {
        CSingleSearchParam t;
        t.queryText = text;
        t.intersect = intersect;
        return t;
    };
    struct Case {
        const char* name;
        int kind;
        int subKind;
        std::vector<CSingleSearchParam> terms;
        bool folder;
        bool category;
        bool failStart;
        std::set<std::u16string> expected;
        UINT endMessage;
    };
    const std::set<std::u16string> all{u"a.jpg", u"b.jpg", u"c.jpg"};
    // Terms marked 1 must all match. Terms marked 0 are alternatives. Red and big share only b,
    // and as alternatives they give all three. For big with blue or huge, the alternatives give a
    // and c, and of these only c is also in big. A catalogue that fails to start still ends its
    // browse with the ordinary message and an empty result.
    const Case cases[] = {
        {"folder", kBrowseFolders, 0, {}, true, false, false, all, WM_BROWSE_FINISHED},
        {"query in chunks", kBrowseCatalog, 0, {}, false, true, false, all, WM_BROWSE_FINISHED},
        {"one category", kBrowseCatalog, 1, {}, false, true, false, {u"a.jpg", u"b.jpg"}, WM_BROWSE_FINISHED},
        {"tagged", kBrowseCatalog, 2, {}, false, false, false, {u"c.jpg"}, WM_BROWSE_FINISHED},
        {"intersection", kBrowseCatalogSearch, 3, {term(u"red", 1), term(u"big", 1)}, false, false, false,
         {u"b.jpg"}, WM_BROWSE_FINISHED_QUIET},
        {"union", kBrowseCatalogSearch, 3, {term(u"red", 0), term(u"big", 0)}, false, false, false, all,
         WM_BROWSE_FINISHED_QUIET},
        {"union within the intersection", kBrowseCatalogSearch, 3,
         {term(u"big", 1), term(u"blue", 0), term(u"huge", 0)}, false, false, false, {u"c.jpg"},
         WM_BROWSE_FINISHED_QUIET},
        {"no match", kBrowseCatalogSearch, 3, {term(u"blue", 1), term(u"huge", 1)}, false, false, false, {},
         WM_BROWSE_FINISHED_QUIET},
        {"failed catalogue start", kBrowseCatalog, 0, {}, false, true, true, {}, WM_BROWSE_FINISHED},
    };
    RecordingFileList fileList;
    // The list is filled through two links: the callbacks, installed for the whole process, and
    // the receivers handed to this manager, which say which object those callbacks work on.
    const ::BrowseResultCallbacks fillers = RecordingFileList::Fillers();
    SetBrowseResultCallbacks(&fillers);
    m_manager->SetFileListReceivers(&fileList, &fileList, &fileList, &fileList, &fileList);
    for (const Case& k : cases) {
        m_window->received.clear();
        {
            // The counters are filled by the browse, possibly from its own thread, so they are
            // reset under the list's lock. The previous job has been waited for, so no late call
            // can add to them afterwards.
            std::lock_guard guard(fileList.lock);
            fileList.browseFinished = fileList.groupTables = fileList.appended = 0;
        }
        catalog.failStart = k.failStart;
        CBrowseParam params;
        params.kind = k.kind;
        params.subKind = k.subKind;
        params.searchTerms = k.terms;
        if (k.folder)
            params.folders.Add(Folder());
        if (k.category)
            params.categories.emplace_back(u"Trips", 1, 3, 0);
        ASSERT_EQ(m_manager->StartBrowse(params, &m_hwnd), 1) << k.name;
        ASSERT_TRUE(PumpUntil([&] { return CountAny(k.endMessage) > 0; }, 10000)) << k.name;
        ASSERT_TRUE(m_manager->CancelAllAndWait()) << k.name;
        // The names are checked after the jobs have stopped, so the manager's result must outlast
        // the job that produced it.
        EXPECT_EQ(ResultNames(), k.expected) << k.name;
        std::lock_guard guard(fileList.lock);
        EXPECT_EQ(fileList.browseFinished, 1) << k.name;
        // The two kinds reach the list by different routes. A search adds its entries as they are
        // found, so the number appended must equal the final result, with none added twice. The
        // other kinds hand over one finished table, and its size is compared instead.
        if (k.kind == kBrowseCatalogSearch) {
            EXPECT_EQ(CountAny(WM_BROWSE_SEARCH_RESULTS_FINAL), 1u) << k.name;
            EXPECT_EQ(fileList.appended, static_cast<int>(k.expected.size())) << k.name << ": streamed to the list";
        } else {
            EXPECT_EQ(fileList.groupTables, 1) << k.name;
            EXPECT_EQ(fileList.shownEntries, static_cast<int>(k.expected.size())) << k.name;
        }
        QCoreApplication::processEvents();
    }
    // The callbacks are not tied to the fixture, so they are removed before the local list and
    // table go out of scope.
    SetBrowseResultCallbacks(nullptr);
}

} // namespace
} // namespace orquil::test
