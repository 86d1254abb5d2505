/*
 * Checks how transfer lists are saved, restored, reported and timed. The queue tests fill a
 * TransferItemList, pass it through TransferQueueFile and compare either the raw bytes, spelled
 * out with I32 and Str, or the list read back from disk. The list tests attach a listener,
 * Recorder for the reported ids or LockProbe for the locking, and call the list's methods in a
 * fixed order, because later counts depend on earlier calls. The remaining tests cover the
 * archive's string length forms and the speed and time-left figures kept while an item is polled.
 */
#include "online/transfer/ArchiveIO.h"
#include "online/transfer/TransferQueueFile.h"
#include "tests/support/TestSupport.h"

#include <gtest/gtest.h>

#include <thread>

#include <csignal>
#include <filesystem>
#include <sys/resource.h>

namespace {

using orquil::test::ReadFile;
using orquil::test::ScopedTempDir;
using orquil::test::WriteFile;

// The archive form spelled out by hand, independent of the writer under test.
std::string I32(std::uint32_t v)
{
    // Lowest byte first, whatever the byte order of the machine: 0x7FFFFFFF becomes FF FF FF 7F.
    return std::string{static_cast<char>(v & 0xFF), static_cast<char>((v >> 8) & 0xFF),
                       static_cast<char>((v >> 16) & 0xFF), static_cast<char>(v >> 24)};
}

// A marker of three bytes, one length byte counting characters, then two bytes per character, low
// byte first. Str("END") is thus 4 + 6 = 10 bytes. It must be given fewer than 255 ASCII
// characters, since longer strings use a wider length form that is not built here.
std::string Str(const std::string& ascii)
{
    std::string out = "\xFF\xFE\xFF";
    out += static_cast<char>(ascii.size());
    for (char c : ascii) {
        out += c;
        out += '\0';
    }
    return out;
}

CString Path(const std::filesystem::path& path)
{
    return CString::FromUtf8(path.string());
}

// Keeps the ids of added and removed items in the order of the calls. Changes and resets are
// dropped, so tests that count those need LockProbe.
struct Recorder : COnlineTransferOperationQueueHandler {
    void OnItemAdded(int, std::int32_t id) override { added.push_back(id); }
    void OnItemChanged(int, std::int32_t, std::int32_t) override {}
    void OnItemRemoved(int, std::int32_t id) override { removed.push_back(id); }
    void OnItemsReset(int) override {}
    std::vector<std::int32_t> added, removed;
};

// An upload with plausible values in the fields that get saved. The table holds one state per
// block: 1 is done, 0 is pending and -1 is taken. Left out, it gives an item without a block
// table.
TransferItem Item(std::int32_t id, std::int32_t state, std::vector<std::int32_t> table = {})
{
    TransferItem item;
    item.itemId = id;
    item.state = state;
    item.sourcePath = u"/pics/a.jpg";
    item.destinationPath = u"//orquil-online-root/acct42/Trip/a.jpg";
    item.size = 200000;
    item.bytesDone = 65536;
    item.uploadType = 3;
    item.blockTable.Reset(static_cast<std::uint32_t>(table.size()));
    for (std::size_t i = 0; i < table.size(); ++i)
        item.blockTable.SetState(static_cast<std::uint32_t>(i), table[i]);
    return item;
}

TEST(TransferQueueFile, AnEmptyListWritesTheHeaderNoItemsAndTheEnd)
{
    TransferItemList list(TransferItemList::kUploads);
    EXPECT_EQ(TransferQueueFile::Serialize(list), Str("ZELONLINE_TRANSFERQUEUE_VER6") + I32(0) + Str("END"));
}

// Pins the byte layout of a record, so a change in field order or width fails here even if the
// reader is changed to match. The items go in as 9, 2, 4 and must come out as 2, 9; item 4 is
// done, so the count is 2 and not 3.
TEST(TransferQueueFile, ThreeItemsAreWrittenFieldByFieldInAscendingIds)
{
    TransferItemList list(TransferItemList::kDownloads);
    TransferItem a;
    a.itemId = 9;
    a.state = TRANSFER_ITEM_STOPPED;
    a.sourcePath = u"//orquil-online-root/u/x.png";
    a.destinationPath = u"/d/x.png";
    a.cachePath = u"/c/1.bin";
    a.size = 131072;
    a.bytesDone = 65536;
    a.uploadType = 1;
    a.blockTable.Reset(2);
    a.blockTable.SetDone(0);
    a.blockTable.SetTaken(1);
    TransferItem b;
    b.itemId = 2;
    b.state = TRANSFER_ITEM_RUNNING;
    b.packagePath = u"p";
    b.packageMade = 1;
    b.packageWidth = 1024;
    b.packageHeight = 768;
    b.originalSize = 5;
    b.packageSize = 6;
    // This table exists to show that it is dropped: the record of item 2 ends in a table length of
    // 0.
    b.blockTable.Reset(1);
    TransferItem c;
    c.itemId = 4;
    c.state = TRANSFER_ITEM_DONE; // not saved
    list.Add(a);
    list.Add(b);
    list.Add(c);

    // No item sets a session number here; 1 is what they carry in a list whose number was not
    // raised.
    const std::string session = I32(1);
    // The number before a block table is its length in bytes, not in blocks: the two blocks of
    // item 9 are written as 8, then 1 and 0. The I32(1) after the bytes done is the upload type,
    // which item 2 leaves at its default.
    std::string expected = Str("ZELONLINE_TRANSFERQUEUE_VER6") + I32(2);
    // Item 2: running is saved as stopped, without its table.
    expected += I32(2) + Str("") + Str("p") + Str("") + Str("") + I32(1) + I32(3) + session + I32(0) + I32(0) +
                I32(1) + I32(1024) + I32(768) + I32(5) + I32(6) + I32(0);
    // Item 9: stopped keeps its table; the taken block is saved as pending.
    expected += I32(9) + Str("//orquil-online-root/u/x.png") + Str("") + Str("/d/x.png") + Str("/c/1.bin") +
                I32(0) + I32(3) + session + I32(131072) + I32(65536) + I32(1) + I32(0) + I32(0) + I32(0) + I32(0) +
                I32(8) + I32(1) + I32(0);
    expected += Str("END");
    EXPECT_EQ(TransferQueueFile::Serialize(list), expected);
}

TEST(TransferQueueFile, StatesAreMappedOnWritingAndOnlyFailedAndStoppedKeepTheirTables)
{
    ScopedTempDir folder;
    const CString file = Path(folder.path() / "UploadTransferQueue-acct42.dat");
    TransferItemList list(TransferItemList::kUploads);
    // The id is the state plus one, so each row of the expected table can be traced to its state.
    // Every item gets the same table, which includes a taken block, so a missing table afterwards
    // comes from the state alone.
    for (std::int32_t state = 0; state <= 7; ++state)
        list.Add(Item(state + 1, state, {1, 0, -1, 1}));
    list.Add(Item(20, 9)); // outside the states: left out
    ASSERT_TRUE(TransferQueueFile::Write(list, file));
    EXPECT_EQ(list.CountInState(TRANSFER_ITEM_RUNNING), 1); // the list itself is unchanged

    TransferItemList back(TransferItemList::kUploads);
    Recorder recorder;
    back.SetListener(&recorder);
    ASSERT_TRUE(TransferQueueFile::Read(back, file));
    // Ids 2 and 6, states 1 and 5, are absent because they are not saved. States 2, 4 and 7 come
    // back as 3 without a table, state 6 comes back as 5, and states 0 and 3 stay as they were and
    // keep their tables.
    struct Expect {
        std::int32_t id, state;
        bool table;
    } const expected[] = {{1, 0, true}, {3, 3, false}, {4, 3, true}, {5, 3, false}, {7, 5, false}, {8, 3, false}};
    std::vector<TransferItem> items = back.Snapshot();
    ASSERT_EQ(items.size(), std::size(expected));
    for (std::size_t i = 0; i < items.size(); ++i) {
        SCOPED_TRACE(expected[i].id);
        EXPECT_EQ(items[i].itemId, expected[i].id);
        EXPECT_EQ(items[i].state, expected[i].state);
        if (expected[i].table) {
            ASSERT_EQ(items[i].blockTable.GetCount(), 4u);
            EXPECT_EQ(items[i].blockTable.GetState(0), 1);
            EXPECT_EQ(items[i].blockTable.GetState(2), 0); // taken comes back pending
        } else {
            EXPECT_EQ(items[i].blockTable.GetCount(), 0u);
        }
        EXPECT_EQ(items[i].size, 200000);
        EXPECT_EQ(items[i].destinationPath, CString(u"//orquil-online-root/acct42/Trip/a.jpg"));
    }
    EXPECT_EQ(recorder.added.size(), items.size());

    // A second read keeps the items already there, but still tells the listener.
    ASSERT_TRUE(TransferQueueFile::Read(back, file));
    EXPECT_EQ(back.Snapshot().size(), items.size());
    // Six items read twice make twelve calls, although the list still holds six.
    EXPECT_EQ(recorder.added.size(), 2 * items.size());
}

// A file is accepted whole or not at all: one bad record also discards the good ones before it and
// whatever the list held. The listener hears nothing of that, so a caller has to act on the false
// result.
TEST(TransferQueueFile, ForeignCutOrUnterminatedFilesEmptyTheList)
{
    ScopedTempDir folder;
    TransferItemList list(TransferItemList::kUploads);
    list.Add(Item(1, TRANSFER_ITEM_STOPPED, {1, 0}));
    list.Add(Item(2, TRANSFER_ITEM_FAILED));
    const std::string good = TransferQueueFile::Serialize(list);
    std::string caseChanged = good;
    // Index 4 is the first character after the 4-byte string prefix, so the length stays right and
    // the letter case alone differs.
    caseChanged[4] = 'z'; // "zELONLINE..."
    // The terminator takes 10 bytes, so cutting 10 removes exactly that and leaves both records
    // whole. Cutting 12 also takes two bytes of the last record, which ends in the 4-byte table
    // length of item 2.
    struct Case {
        const char* name;
        std::string bytes;
    } const cases[] = {
        {"last record cut short", good.substr(0, good.size() - 12)},
        {"no terminator", good.substr(0, good.size() - 10)},
        {"header in other case", caseChanged},
        {"empty file", ""},
        {"count beyond the records", Str("ZELONLINE_TRANSFERQUEUE_VER6") + I32(0x7FFFFFFF) + Str("END")},
        {"string longer than the file", good.substr(0, 40) + "\xFF\xFE\xFF\xFF\xFF\xFF"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const std::filesystem::path path = folder.path() / "q.dat";
        WriteFile(path, c.bytes);
        TransferItemList target(TransferItemList::kUploads);
        target.Add(Item(77, TRANSFER_ITEM_STOPPED)); // held before: goes too
        Recorder recorder;
        target.SetListener(&recorder);
        EXPECT_FALSE(TransferQueueFile::Read(target, Path(path)));
        EXPECT_TRUE(target.Snapshot().empty());
        EXPECT_TRUE(recorder.removed.empty()); // quietly
    }
    TransferItemList target(TransferItemList::kUploads);
    EXPECT_FALSE(TransferQueueFile::Read(target, Path(folder.path() / "missing.dat")));
}

// A block table describes one particular package file, so it may be used again only while that
// file still has the recorded length. Otherwise blocks of a different package would be skipped as
// already sent.
TEST(TransferQueueFile, PackageFilesAreCheckedWhenTheQueueIsRead)
{
    ScopedTempDir folder;
    const std::filesystem::path same = folder.path() / "same.zip";
    const std::filesystem::path other = folder.path() / "other.zip";
    WriteFile(same, std::string(1000, 'z'));
    WriteFile(other, std::string(999, 'z'));
    TransferItemList list(TransferItemList::kUploads);
    for (auto [id, package] : {std::pair{1, same}, std::pair{2, other}, std::pair{3, folder.path() / "gone.zip"}}) {
        TransferItem item = Item(id, TRANSFER_ITEM_STOPPED, {1, 1, 0});
        // The length of same.zip; other.zip is one byte shorter, and gone.zip is never created.
        item.size = 1000;
        item.packagePath = Path(package);
        list.Add(item);
    }
    const CString file = Path(folder.path() / "q.dat");
    ASSERT_TRUE(TransferQueueFile::Write(list, file));
    TransferItemList back(TransferItemList::kUploads);
    ASSERT_TRUE(TransferQueueFile::Read(back, file));
    const std::vector<TransferItem> items = back.Snapshot();
    ASSERT_EQ(items.size(), 3u);
    EXPECT_EQ(items[0].state, TRANSFER_ITEM_STOPPED); // same package: goes on from its table
    EXPECT_EQ(items[0].blockTable.GetCount(), 3u);
    EXPECT_EQ(items[1].state, TRANSFER_ITEM_STOPPED); // another length: from the first block
    EXPECT_EQ(items[1].blockTable.GetCount(), 0u);
    EXPECT_EQ(items[2].state, TRANSFER_ITEM_FAILED); // package gone
    EXPECT_EQ(items[2].blockTable.GetCount(), 0u);
}

// The backslash form is changed to slashes just for paths under the online root, whether they
// stand in the source or the destination. A backslash is a legal character in a local POSIX file
// name, so rewriting it there would point to another file.
TEST(TransferQueueFile, OnlinePathsFromOlderBuildsAreReadInTheSlashForm)
{
    ScopedTempDir folder;
    TransferItemList list(TransferItemList::kUploads);
    TransferItem upload = Item(1, TRANSFER_ITEM_STOPPED);
    upload.destinationPath = u"\\\\orquil-online-root\\acct42\\Trip\\a.jpg";
    list.Add(upload);
    TransferItem download = Item(2, TRANSFER_ITEM_STOPPED);
    download.sourcePath = u"\\\\orquil-online-root\\acct42\\Trip\\b.jpg";
    download.destinationPath = u"/pics/b\\c.jpg"; // a local name: kept as it is
    list.Add(download);
    const CString file = Path(folder.path() / "q.dat");
    ASSERT_TRUE(TransferQueueFile::Write(list, file));
    TransferItemList back(TransferItemList::kUploads);
    ASSERT_TRUE(TransferQueueFile::Read(back, file));
    const std::vector<TransferItem> items = back.Snapshot();
    ASSERT_EQ(items.size(), 2u);
    EXPECT_EQ(items[0].sourcePath, CString(u"/pics/a.jpg"));
    EXPECT_EQ(items[0].destinationPath, CString(u"//orquil-online-root/acct42/Trip/a.jpg"));
    EXPECT_EQ(items[1].sourcePath, CString(u"//orquil-online-root/acct42/Trip/b.jpg"));
    EXPECT_EQ(items[1].destinationPath, CString(u"/pics/b\\c.jpg"));
}

// The old queue file has to survive a write that breaks off halfway, since it holds the progress
// of all saved transfers. The bytes are compared before and after, and the folder is searched for
// leftovers.
TEST(TransferQueueFile, AFailedWriteKeepsTheOldFile)
{
    ScopedTempDir folder;
    const std::filesystem::path path = folder.path() / "DownloadTransferQueue-acct42.dat";
    TransferItemList small(TransferItemList::kDownloads);
    small.Add(Item(1, TRANSFER_ITEM_STOPPED));
    ASSERT_TRUE(TransferQueueFile::Write(small, Path(path)));
    const std::string old = ReadFile(path);

    TransferItemList large(TransferItemList::kDownloads);
    // 64 states take 256 bytes, so the tables of 200 items alone need 51,200 bytes, far beyond the
    // 4096 allowed below.
    for (int id = 1; id <= 200; ++id)
        large.Add(Item(id, TRANSFER_ITEM_STOPPED, std::vector<std::int32_t>(64, 1)));
    // A full disk, as the file size limit of a child process.
    const int status = orquil::test::RunInChild([&] {
        // Going over the size limit raises SIGXFSZ, which ends the process by default. Ignored, it
        // lets the write fail with an error instead, as it would on a full disk. The limit is set
        // in a child because a lowered hard limit could not be raised again for the later tests.
        std::signal(SIGXFSZ, SIG_IGN);
        rlimit limit{4096, 4096};
        setrlimit(RLIMIT_FSIZE, &limit);
        // The child reports 1 for a write that succeeded, so the status of 0 expected below means
        // that Write returned false.
        return TransferQueueFile::Write(large, Path(path)) ? 1 : 0;
    });
    EXPECT_EQ(status, 0);
    EXPECT_EQ(ReadFile(path), old);
    std::size_t files = 0;
    for ([[maybe_unused]] const auto& entry : std::filesystem::directory_iterator(folder.path()))
        ++files;
    EXPECT_EQ(files, 1u); // no temporary file left beside it

    // A folder that does not exist: nothing written, false.
    EXPECT_FALSE(TransferQueueFile::Write(small, Path(folder.path() / "no" / "q.dat")));
}

/// Asks, during each call, whether another thread could take the list's lock (and so detach this
/// listener while the call still runs).
struct LockProbe : COnlineTransferOperationQueueHandler {
    explicit LockProbe(TransferItemList& list) : list(list) {}
    // The question has to come from another thread: the calling thread may already own the lock,
    // and trying it again from there would prove nothing or be undefined. try_lock does not wait,
    // so the join below cannot deadlock while the list holds its lock.
    void Probe()
    {
        bool taken = false;
        std::thread other([&] {
            if (list.Lock().try_lock()) {
                taken = true;
                // Given back at once, so that a probe that did get the lock does not block the
                // list afterwards.
                list.Lock().unlock();
            }
        });
        // The join also makes the write to taken visible here before it is read.
        other.join();
        calls.push_back(taken);
    }
    void OnItemAdded(int, std::int32_t) override { Probe(); }
    void OnItemChanged(int, std::int32_t, std::int32_t) override { Probe(); }
    void OnItemRemoved(int, std::int32_t) override { Probe(); }
    void OnItemsReset(int) override { Probe(); }
    TransferItemList& list;
    std::vector<bool> calls;
};

// A listener may be detached by another thread. Holding the lock during the call means the
// detaching thread, which needs the same lock, waits until the call is over, so the listener can
// be destroyed after it is detached.
TEST(TransferItemList, TheListenerIsCalledUnderTheListsLock)
{
    TransferItemList list(TransferItemList::kDownloads);
    LockProbe probe(list);
    list.SetListener(&probe);
    list.Add(Item(1, TRANSFER_ITEM_WAITING));
    list.Replace(1, Item(2, TRANSFER_ITEM_WAITING));
    list.NotifyChanged(2);
    list.NotifyReset();
    list.Add(Item(3, TRANSFER_ITEM_FAILED));
    list.RemoveInState(TRANSFER_ITEM_FAILED);
    list.Remove(2);
    // The list is already empty at this point, yet Clear still makes its one call.
    list.Clear();
    // Add, Replace, NotifyChanged, NotifyReset, Add, RemoveInState, Remove, Clear.
    EXPECT_EQ(probe.calls, std::vector<bool>(8, false));
    list.SetListener(nullptr);
    list.Add(Item(4, TRANSFER_ITEM_WAITING));
    EXPECT_EQ(probe.calls.size(), 8u);
}

TEST(TransferItemList, IdsStatesAndListenerCalls)
{
    TransferItemList list(TransferItemList::kUploads);
    Recorder recorder;
    list.SetListener(&recorder);
    EXPECT_EQ(list.NextId(), 1);
    for (std::int32_t id : {1, 2, 7})
        list.Add(Item(id, id == 7 ? TRANSFER_ITEM_RUNNING : TRANSFER_ITEM_WAITING));
    // One past the highest id and not the number of items: ids 1, 2 and 7 give 8. An empty list
    // gives 1, both at the start and after Clear.
    EXPECT_EQ(list.NextId(), 8);
    TransferItem twin = Item(2, TRANSFER_ITEM_FAILED);
    list.Add(twin); // present id: the item stays, the listener hears of it
    TransferItem kept;
    ASSERT_TRUE(list.GetItem(2, kept));
    EXPECT_EQ(kept.state, TRANSFER_ITEM_WAITING);
    EXPECT_EQ(recorder.added, (std::vector<std::int32_t>{1, 2, 7, 2}));
    // Item leaves this text unset; the list fills it in when the item is added.
    EXPECT_EQ(kept.addedTimeText.GetLength(), 14);
    int running = 0;
    // Waiting and running items both count as active: two waiting and one running make 3, and the
    // running ones are also counted through the pointer.
    EXPECT_EQ(list.CountActive(&running), 3);
    EXPECT_EQ(running, 1);
    // The item put in by Replace takes the list's current session number, which goes from 1 to 2
    // here.
    list.RaiseSessionNumber();
    list.Replace(1, Item(9, TRANSFER_ITEM_STOPPED));
    ASSERT_TRUE(list.GetItem(9, kept));
    EXPECT_EQ(kept.sessionNumber, 2);
    EXPECT_FALSE(list.GetItem(1, kept));
    EXPECT_EQ(list.LockItem(5, false), nullptr);
    // Item 1 was waiting too, but Replace has turned it into the stopped item 9, so 2 is the one
    // id reported. Replace itself reported no removal.
    list.RemoveInState(TRANSFER_ITEM_WAITING);
    EXPECT_EQ(recorder.removed, (std::vector<std::int32_t>{2}));
    list.Clear();
    // Clear reports a single removal with id 0 instead of one for each item.
    EXPECT_EQ(recorder.removed.back(), 0);
    EXPECT_EQ(list.NextId(), 1);
}

TEST(ArchiveIO, LongStringsTakeTheWiderLengthForms)
{
    // The lengths sit on both sides of each switch in form: 254 and 255, then 0xFFFD and 0xFFFE.
    for (std::size_t length : {std::size_t{0}, std::size_t{254}, std::size_t{255}, std::size_t{0xFFFD},
                               std::size_t{0xFFFE}, std::size_t{70000}}) {
        SCOPED_TRACE(length);
        ArchiveWriter out;
        const CString text(std::u16string(length, u'x'));
        out.WriteString(text);
        const std::string& bytes = out.Bytes();
        // Three marker bytes, then the length in 1 byte, in 1 + 2 bytes, or in 1 + 2 + 4 bytes,
        // where the shorter fields hold an escape value. 70000 characters take 10 + 140,000 bytes.
        const std::size_t prefix = length < 255 ? 4 : length < 0xFFFE ? 6 : 10;
        EXPECT_EQ(bytes.size(), prefix + 2 * length);
        ArchiveReader in(reinterpret_cast<const std::uint8_t*>(bytes.data()), bytes.size());
        CString back;
        ASSERT_TRUE(in.ReadString(back));
        EXPECT_EQ(back, text);
    }
    // The 8-bit form is read too.
    const std::string narrow = std::string("\x03") + "abc";
    ArchiveReader in(reinterpret_cast<const std::uint8_t*>(narrow.data()), narrow.size());
    CString back;
    ASSERT_TRUE(in.ReadString(back));
    EXPECT_EQ(back, CString(u"abc"));
}

} // namespace

namespace {

// Speeds are in units of 1000 bytes per second. The second row gives 20000 bytes in 10 s, so 2.0,
// and the 80000 bytes still to go need 40 s. In the stalled rows the speed falls by a tenth per
// poll, 2.0 to 1.8 to 1.62, whatever time has passed, while 10 s without bytes add 15 to the time
// left and 20 s add 30.
TEST(TransferProgress, PollsFollowTheJobOnTheClock)
{
    // One item followed through a sequence of polls; each row is one poll.
    struct Poll {
        const char* name;
        std::int64_t jobBytes;
        std::int32_t jobSeconds;
        std::int32_t now;
        double rate;
        std::int32_t secondsLeft;
    } const polls[] = {
        {"waiting to running: no speed yet", 0, 0, 100, 0, 0},
        {"first sample replaces the zero speed", 20000, 10, 110, 2.0, 40},
        {"smoothed", 40000, 20, 120, 2.0, 30},
        {"stalled: the speed shrinks", 40000, 20, 130, 1.8, 45},
        {"still stalled: the time left grows", 40000, 20, 150, 1.62, 75},
        {"bytes beyond the size are clamped", 200000, 21, 151, 1.62 * 0.9 + 160.0 * 0.1, 1},
    };
    // The same item goes through all the rows and carries its speed and byte count along, so the
    // rows cannot be reordered or run alone.
    TransferItem item;
    item.state = TRANSFER_ITEM_WAITING;
    item.size = 100000;
    for (const Poll& p : polls) {
        SCOPED_TRACE(p.name);
        // In the last row the speed still uses the unclamped bytes, 160000 in one second, while
        // the bytes done stop at the size. The time left is then 1 and not 0.
        PollTransferItem(item, p.jobBytes, p.jobSeconds, p.now);
        EXPECT_EQ(item.state, TRANSFER_ITEM_RUNNING);
        EXPECT_NEAR(item.rate, p.rate, 1e-9);
        EXPECT_EQ(item.secondsLeft, p.secondsLeft);
        EXPECT_LE(item.bytesDone, item.size);
    }
    // Once below 0.1 a shrinking speed drops to 0.
    TransferItem slow;
    slow.state = TRANSFER_ITEM_RUNNING;
    slow.size = 10;
    // 0.105 is still at or above the limit, so the first poll takes off a tenth and leaves 0.0945.
    // The second poll finds a speed below 0.1 and sets it to 0.
    slow.rate = 0.105;
    PollTransferItem(slow, 0, 0, 5);
    EXPECT_NEAR(slow.rate, 0.0945, 1e-12);
    PollTransferItem(slow, 0, 0, 6);
    EXPECT_EQ(slow.rate, 0);

    // The new speed is nine tenths of the old plus one tenth of the sample: 1e6 bytes in 2 s are
    // 500, and 90 + 50 = 140. Below 1 the old speed would hold the result down for many polls, so
    // the sample replaces it.
    struct Total {
        double rate, bytes, seconds, expected;
    } const totals[] = {
        {50, 1e6, 11, 0},          // polls more than 10 s apart
        {0.5, 1e6, 2, 500},        // below 1 kB/s: replaced
        {100, 1e6, 2, 140},        // smoothed
        {100, 1e6, 0, 100},        // no time passed
    };
    for (const Total& t : totals)
        EXPECT_NEAR(SmoothTransferRate(t.rate, t.bytes, t.seconds), t.expected, 1e-9);
}

} // namespace
