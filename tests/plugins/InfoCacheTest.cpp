// The information cache: what a scan writes decodes as the record layout says, the next start
// registers from it without loading a library, and damaged records are refused, not trusted.

#include "tests/plugins/PlugInTestSupport.h"

#include "core/ByteReaderWriter.h"
#include "plugins/InfoCacheRecord.h"
#include "plugins/PlugInLibrary.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstring>
#include <functional>
#include <mutex>
#include <stdexcept>
#include <thread>
#include <sys/stat.h>

using namespace orquil::test;

namespace {

// Runs on a program folder with seven test libraries. A test plays one program start with one
// PlugInManager and the next start with another; what passes between them is the records in the
// user's registry.
class InfoCacheTest : public testing::Test {
protected:
    InfoCacheTest()
        : sandbox({"ID_Trivial.qxm", "ID_Second.qxm", "IDE_ZELStd.qxm", "ID_NoDecode.qxm", "AM_Fake.qxm", "DC_Fake.qxm",
                   "XX_FakeExtensions.qxm"})
    {
    }

    // Returns the raw bytes one kind's cache key holds for a library, named by its full path. A
    // missing record comes back empty, which tests use to tell that nothing was written.
    std::string Record(const char* kind, const char* fileName)
    {
        return ReadUserValue(kInfoCacheKey + orquil::text::Utf8ToUtf16(kind), U16(sandbox.PlugInPath(fileName)));
    }

    PlugInSandbox sandbox;
};

/// Reads one chunk: its length, then its bytes.
std::string TakeChunk(CByteReader& reader)
{
    std::uint16_t length = 0;
    EXPECT_TRUE(reader.ReadValue(length));
    std::string bytes(length, '\0');
    EXPECT_TRUE(reader.Read(bytes.data(), length));
    return bytes;
}

// Copies the bytes out because the offsets are often unaligned for the type, as after the 13-byte
// extension list. Nothing checks the range, so a test asserts the size before it reads.
template <class T> T At(const std::string& bytes, std::size_t offset)
{
    T value{};
    std::memcpy(&value, bytes.data() + offset, sizeof value);
    return value;
}

// Walks through a stored record chunk by chunk: the head, the information, then one chunk for each
// format. The offsets used here are the ones the damage test further down relies on.
TEST_F(InfoCacheTest, ScanWritesDecoderRecordInTheDocumentedLayout)
{
    {
        PlugInManager manager;
        StartManager(manager, sandbox);
        ASSERT_GT(manager.ScanPlugIns(PLUGIN_KIND_ALL), 0);
        manager.Shutdown();
    }
    const std::string record = Record("IDP", "ID_Trivial.qxm");
    ASSERT_FALSE(record.empty());
    CByteReader reader(record.data(), static_cast<std::uint32_t>(record.size()));

    const std::string head = TakeChunk(reader);
    // The 18 bytes are the priority at 0, the state at 2, the file size at 4, the file time at 8
    // and the record version at 16.
    ASSERT_EQ(head.size(), 18u);
    struct stat info {};
    ASSERT_EQ(stat(sandbox.PlugInPath("ID_Trivial.qxm").c_str(), &info), 0);
    EXPECT_EQ(At<std::uint16_t>(head, 2), PLUGIN_STATE_INFO | PLUGIN_STATE_ENABLED);
    EXPECT_EQ(At<std::uint32_t>(head, 4), static_cast<std::uint32_t>(info.st_size));
    // A FILETIME counts steps of 100 nanoseconds from 1601 and st_mtim counts from 1970, which is
    // 11644473600 seconds later. Seconds are therefore shifted and multiplied by ten million, and
    // nanoseconds are divided by 100.
    const std::uint64_t ticks = (static_cast<std::uint64_t>(info.st_mtim.tv_sec) + 11644473600ull) * 10000000ull +
                                static_cast<std::uint64_t>(info.st_mtim.tv_nsec) / 100;
    EXPECT_EQ(At<std::uint64_t>(head, 8), ticks);
    EXPECT_EQ(At<std::uint16_t>(head, 16), 200);

    const std::string information = TakeChunk(reader);
    ASSERT_EQ(information.size(), 56u);
    EXPECT_STREQ(information.data() + 8, "ID_Trivial");
    // The number of formats, which is also the number of chunks that follow. It has to be 1 for
    // the reads below to fit.
    ASSERT_EQ(At<std::int32_t>(information, 52), 1);

    const std::string format = TakeChunk(reader);
    EXPECT_EQ(reader.GetRemaining(), 0u);
    EXPECT_EQ(At<std::uint32_t>(format, 4), MakeFormatId("TQX"));
    EXPECT_STREQ(format.data() + 8, "ID_Trivial images");
    EXPECT_STREQ(format.data() + 48, "TQX");
    // The format has fixed fields up to 56 and packed ones after them. With this library the list
    // takes 56 to 68, the number checked next is at 77, the empty text at 85, the kind count at 86
    // and the GUID at 90, which makes 106 bytes.
    std::size_t at = 56;
    // The length is given because the text holds zero bytes: three extensions of 3 + 1 bytes and
    // one more zero that ends the list, 13 in all. Without it the string would stop after "tqx".
    const std::string list("tqx\0tqz\0jpg\0\0", 13);
    EXPECT_EQ(format.substr(at, list.size()), list);
    at += list.size() + 8;
    EXPECT_EQ(At<std::uint32_t>(format, at), 0x00336699u);
    at += 8;
    EXPECT_EQ(format[at], '\0'); // no text of offset 80
    at += 1;
    ASSERT_EQ(At<std::int32_t>(format, at), 1);
    at += 4;
    EXPECT_EQ(std::memcmp(format.data() + at, &MetadataKind::PageText, 16), 0);
    EXPECT_EQ(format.size(), at + 16);

    // The same library as an encoder: version 100 and a flat 68-byte format.
    const std::string encoder = Record("IEP", "ID_Trivial.qxm");
    CByteReader encoderReader(encoder.data(), static_cast<std::uint32_t>(encoder.size()));
    // The version belongs to the kind of record, not to the library: the decoder record of the
    // same file says 200.
    EXPECT_EQ(At<std::uint16_t>(TakeChunk(encoderReader), 16), 100);
    EXPECT_EQ(TakeChunk(encoderReader).size(), 56u);
    const std::string encoderFormat = TakeChunk(encoderReader);
    ASSERT_EQ(encoderFormat.size(), 68u);
    EXPECT_STREQ(encoderFormat.data() + 56, "tqx");
}

// A library that lacks an entry the decoder kind needs still gets a record, with the information
// bit clear. Later starts can then pass it over without loading it again.
TEST_F(InfoCacheTest, LibraryWithoutRequiredEntryIsRecordedAsNotOfTheKind)
{
    PlugInManager manager;
    StartManager(manager, sandbox);
    manager.ScanPlugIns(PLUGIN_KIND_ALL);
    const std::string record = Record("IDP", "ID_NoDecode.qxm");
    // The chunk length of 2 bytes and the head of 18.
    ASSERT_EQ(record.size(), 20u); // the head chunk alone
    // The state is at 2 in the head, and the head itself begins 2 bytes into the record.
    EXPECT_EQ(At<std::uint16_t>(record, 2 + 2) & PLUGIN_STATE_INFO, 0);
    for (ID_PlugIn* decoder : manager.GetDecoderPlugIns())
        EXPECT_NE(decoder->GetFileName(), u"ID_NoDecode.qxm");
}

// The load counter must not move during the second scan nor during the lookups, and must go up by
// exactly one at the first call that needs the library's code.
TEST_F(InfoCacheTest, NextStartRegistersFromTheCacheWithoutLoadingAnyLibrary)
{
    std::size_t firstCount = 0;
    {
        PlugInManager manager;
        StartManager(manager, sandbox);
        firstCount = static_cast<std::size_t>(manager.ScanPlugIns(PLUGIN_KIND_ALL));
        manager.Shutdown();
    }
    const std::uint64_t loadsBefore = PlugInLoadCount();
    PlugInManager manager;
    StartManager(manager, sandbox);
    EXPECT_EQ(static_cast<std::size_t>(manager.ScanPlugIns(PLUGIN_KIND_ALL)), firstCount);
    EXPECT_EQ(PlugInLoadCount(), loadsBefore);

    // Everything the lookups need came from the records.
    EXPECT_EQ(manager.GetFormatIdForExtension(u"TQZ"), MakeFormatId("TQX"));
    EXPECT_NE(manager.FindArchiverByExtension(u"fka"), nullptr);
    EXPECT_NE(manager.FindCommandExtension(u"XX_FakeExtensions.qxm"), nullptr);
    EXPECT_NE(manager.FindPaneExtension(u"XX_FakeExtensions.qxm"), nullptr);
    ID_PlugIn* decoder = manager.FindDecoderByExtension(u"tqx");
    ASSERT_NE(decoder, nullptr);
    EXPECT_FALSE(decoder->IsLoaded());
    EXPECT_EQ(PlugInLoadCount(), loadsBefore);

    // The first real call loads it; its information then comes from the plug-in itself.
    const auto image = sandbox.WriteImage("a.tqx", "TQX1");
    PlugInHandle handle = nullptr;
    // The open record holds only a pointer to the text, so this string has to live until OpenImage
    // has returned.
    const std::u16string name = U16(image);
    ImageOpenRecord open{};
    open.name = name.c_str();
    ASSERT_EQ(decoder->OpenImage(open, &handle), 0);
    EXPECT_EQ(PlugInLoadCount(), loadsBefore + 1);
    EXPECT_EQ(decoder->CloseImage(handle), 0);
}

// The decoder starts with information from its record, and each load replaces that with the
// plug-in's own. The second thread looks up a format all the while and counts every answer that is
// wrong or missing.
TEST_F(InfoCacheTest, LookupsOnAnotherThreadKeepFindingTheFormatWhileTheDecoderLoads)
{
    {
        PlugInManager manager;
        StartManager(manager, sandbox);
        manager.ScanPlugIns(PLUGIN_KIND_ALL);
        manager.Shutdown();
    }
    PlugInManager manager;
    StartManager(manager, sandbox);
    manager.ScanPlugIns(PLUGIN_KIND_ALL);
    ID_PlugIn* decoder = manager.FindDecoderByExtension(u"tqx");
    ASSERT_NE(decoder, nullptr);
    // If the library were loaded already, the first round would not pass from cached information
    // to the plug-in's own.
    ASSERT_FALSE(decoder->IsLoaded());

    // A folder scan asks for formats while the first decode loads the plug-in: the cached
    // information must stay readable until the plug-in's own replaces it.
    std::atomic<bool> done{false};
    std::atomic<int> misses{0};
    std::thread scanner([&] {
        while (!done.load()) {
            if (manager.GetFormatIdForExtension(u"TQZ") != MakeFormatId("TQX"))
                misses.fetch_add(1);
        }
    });
    // One load gives the other thread a very short time to meet the exchange, so it is repeated.
    // Unloading must leave the information readable as well.
    for (int round = 0; round < 200; ++round) {
        ASSERT_EQ(decoder->Load(), PLUGIN_LOAD_OK);
        decoder->Unload();
    }
    // Has to come before the join, as the scanner runs until it sees this flag.
    done = true;
    scanner.join();
    EXPECT_EQ(misses.load(), 0);
}

/// The records of one kind's cache key for the libraries of a folder, in the key's order, named
/// by file name.
std::vector<std::pair<std::string, std::string>> FolderRecords(const char16_t* kind, const std::filesystem::path& folder)
{
    std::vector<std::pair<std::string, std::string>> records;
    HKEY key = nullptr;
    // A key that does not exist yet gives an empty list, the same as a key with no records for the
    // folder.
    if (RegOpenKeyExW(HKEY_CURRENT_USER, (kInfoCacheKey + kind).c_str(), 0, KEY_READ, &key) != 0)
        return records;
    // The slash at the end keeps out a folder whose name merely begins with this one's.
    const std::u16string prefix = U16(folder) + u"/";
    for (DWORD index = 0;; ++index) {
        char16_t name[1024];
        // Both sizes are set again in each round, because the call overwrites them with the
        // lengths it found. The name's length does not count the ending zero, so it can be used
        // for the string as it is.
        DWORD nameSize = 1024;
        BYTE data[8192];
        DWORD dataSize = sizeof data;
        DWORD type = 0;
        if (RegEnumValueW(key, index, name, &nameSize, nullptr, &type, data, &dataSize) != 0)
            break;
        const std::u16string full(name, nameSize);
        // Dropping the folder from the name lets the records of two sandboxes be compared
        // directly.
        if (full.starts_with(prefix))
            records.emplace_back(orquil::text::Utf16ToUtf8(full.substr(prefix.size())),
                                 std::string(reinterpret_cast<const char*>(data), dataSize));
    }
    RegCloseKey(key);
    return records;
}

// Probing all libraries in one scan must store the same bytes as registering them one at a time,
// for each kind and in the same order.
TEST_F(InfoCacheTest, FirstScanStoresWhatRegisteringEachLibraryAloneStores)
{
    // The same libraries, with the same times, in a second program folder.
    PlugInSandbox alone({"ID_Trivial.qxm", "ID_Second.qxm", "IDE_ZELStd.qxm", "ID_NoDecode.qxm", "AM_Fake.qxm",
                         "DC_Fake.qxm", "XX_FakeExtensions.qxm"});
    // One time for both folders, since each record holds its file's time and would differ
    // otherwise.
    const auto time = std::filesystem::file_time_type::clock::now() - std::chrono::hours(2);
    std::vector<std::filesystem::path> files;
    for (const auto& entry : std::filesystem::directory_iterator(sandbox.PlugInsFolder())) {
        std::filesystem::last_write_time(entry.path(), time);
        std::filesystem::last_write_time(alone.PlugInsFolder() / entry.path().filename(), time);
        files.push_back(alone.PlugInsFolder() / entry.path().filename());
    }
    // A directory is listed in no fixed order. The comparison below includes the order of the
    // records in the key, so the files are registered by lower-cased name, as the scan goes
    // through them.
    std::sort(files.begin(), files.end(), [](const auto& a, const auto& b) {
        return orquil::text::ToLower(U16(a.filename())) < orquil::text::ToLower(U16(b.filename()));
    });
    {
        PlugInManager manager;
        StartManager(manager, sandbox);
        EXPECT_GT(manager.ScanPlugIns(PLUGIN_KIND_ALL), 0);
        manager.Shutdown();
    }
    {
        PlugInManager manager;
        StartManager(manager, alone);
        for (const auto& file : files)
            manager.RegisterPlugInFile(PLUGIN_KIND_ALL, U16(file));
        manager.Shutdown();
    }
    for (const char16_t* kind : {u"AMP", u"CXP", u"DCP", u"IDP", u"IEP", u"PXP"}) {
        SCOPED_TRACE(orquil::text::Utf16ToUtf8(kind));
        const auto scanned = FolderRecords(kind, sandbox.PlugInsFolder());
        // Each kind's key has a record for each file, also for libraries that are not of that
        // kind; a library such as ID_NoDecode has just the head there.
        EXPECT_EQ(scanned.size(), files.size());
        EXPECT_EQ(scanned, FolderRecords(kind, alone.PlugInsFolder()));
    }
}

// One library goes and another comes between two starts. The second start must drop the first from
// its tables, load nothing but the new one, and write a record for it.
TEST_F(InfoCacheTest, LibraryAddedOrRemovedBetweenStartsIsNoticed)
{
    std::vector<std::u16string> first;
    {
        PlugInManager manager;
        StartManager(manager, sandbox);
        manager.ScanPlugIns(PLUGIN_KIND_ALL);
        for (ID_PlugIn* decoder : manager.GetDecoderPlugIns())
            first.push_back(decoder->GetFileName());
        manager.Shutdown();
    }
    std::filesystem::remove(sandbox.PlugInPath("ID_Second.qxm"));
    sandbox.Add("first", "ID_Versioned.qxm", sandbox.PlugInsFolder());

    // What probing the new library on its own costs, in a folder of its own.
    std::uint64_t newLibraryLoads = 0;
    {
        // A scan of all kinds may load a library more than once, so the cost is measured and not
        // written down as a number.
        PlugInSandbox single({});
        single.Add("first", "ID_Versioned.qxm", single.PlugInsFolder());
        PlugInManager manager;
        StartManager(manager, single);
        const std::uint64_t before = PlugInLoadCount();
        EXPECT_EQ(manager.ScanPlugIns(PLUGIN_KIND_ALL), 1);
        newLibraryLoads = PlugInLoadCount() - before;
        manager.Shutdown();
    }
    ASSERT_GT(newLibraryLoads, 0u);

    PlugInManager manager;
    StartManager(manager, sandbox);
    // Taken after the measurement above, which has moved the counter for the whole process.
    const std::uint64_t loadsBefore = PlugInLoadCount();
    manager.ScanPlugIns(PLUGIN_KIND_ALL);
    // Only the new library is loaded; the others come from their records.
    EXPECT_EQ(PlugInLoadCount(), loadsBefore + newLibraryLoads);
    std::vector<std::u16string> second;
    for (ID_PlugIn* decoder : manager.GetDecoderPlugIns())
        second.push_back(decoder->GetFileName());
    std::vector<std::u16string> expected;
    for (const std::u16string& name : first)
        if (name != u"ID_Second.qxm")
            expected.push_back(name);
    expected.push_back(u"ID_Versioned.qxm");
    // Both lists are sorted because only the set of decoders matters here, not their order in the
    // table.
    std::sort(expected.begin(), expected.end());
    std::sort(second.begin(), second.end());
    EXPECT_EQ(second, expected);
    EXPECT_FALSE(Record("IDP", "ID_Versioned.qxm").empty());
}

// A changed file makes its record out of date, but the priority in it is carried over to what is
// read from the library.
TEST_F(InfoCacheTest, ChangedLibraryIsLoadedAgainButKeepsItsStoredPriority)
{
    {
        PlugInManager manager;
        StartManager(manager, sandbox);
        manager.ScanPlugIns(PLUGIN_KIND_ALL);
        manager.Shutdown();
    }
    // Put a priority into the stored decoder record, then change the file's time.
    std::string record = Record("IDP", "ID_Trivial.qxm");
    const std::uint16_t priority = 0x1234;
    // The priority is the first field of the head, right after the 2-byte chunk length.
    std::memcpy(record.data() + 2, &priority, 2);
    // The write has to come before the second manager registers the file, since that is when the
    // stored priority is picked up.
    WriteUserBinary(kInfoCacheKey + u"IDP", U16(sandbox.PlugInPath("ID_Trivial.qxm")), record);
    // An hour ahead of now cannot equal the stamp written a moment ago, so the record no longer
    // matches the file.
    std::filesystem::last_write_time(sandbox.PlugInPath("ID_Trivial.qxm"),
                                     std::filesystem::file_time_type::clock::now() + std::chrono::hours(1));

    PlugIn* reloaded = nullptr;
    PlugInManager manager;
    StartManager(manager, sandbox);
    const std::uint64_t loadsBefore = PlugInLoadCount();
    // A scan of the decoder kind alone: only the changed library is loaded.
    manager.RegisterPlugInFile(PLUGIN_KIND_DECODER, U16(sandbox.PlugInPath("ID_Trivial.qxm")));
    EXPECT_EQ(PlugInLoadCount(), loadsBefore + 1);
    // The last decoder of the list is kept; only one file has been registered with this manager,
    // so it is the reloaded one.
    for (ID_PlugIn* decoder : manager.GetDecoderPlugIns())
        reloaded = decoder;
    ASSERT_NE(reloaded, nullptr);
    EXPECT_EQ(reloaded->GetPriority(), 0x1234);
}

// Takes one good record and damages copies of it at known offsets. Reading must either give the
// whole information or fail and leave none, and must never follow a count or length beyond the
// bytes present.
TEST_F(InfoCacheTest, DamagedRecordsReadAsNotFound)
{
    {
        PlugInManager manager;
        StartManager(manager, sandbox);
        manager.ScanPlugIns(PLUGIN_KIND_DECODER);
        manager.Shutdown();
    }
    const std::string good = Record("IDP", "ID_Trivial.qxm");
    // The head chunk takes 2 + 18 = 20 bytes and the information chunk 2 + 56 = 58, so the
    // format's chunk begins at 78. The offsets below are built from these numbers.
    ASSERT_GT(good.size(), 20u + 58u);

    struct Case {
        const char* what;
        std::string bytes;
        bool reads;
        // What the intact record gives; a case names its own values only where they differ.
        std::vector<std::string> extensions = {"tqx", "tqz", "jpg"};
        std::int32_t kinds = 1;
    };
    std::string hugeCount = good;
    const std::int32_t count = 0x7FFFFFFF;
    // The format count, at 20 + 2 + 52 = 74. The largest positive number would also overflow a
    // size computed from it in 32 bits.
    std::memcpy(hugeCount.data() + 20 + 2 + 52, &count, 4);
    std::string negativeCount = good;
    const std::int32_t negative = -3;
    std::memcpy(negativeCount.data() + 20 + 2 + 52, &negative, 4);
    std::string oldVersion = good;
    const std::uint16_t version = 100;
    // The head's version, at 2 + 16 = 18. The value 100 is right for an encoder record, but a
    // decoder record with it is refused.
    std::memcpy(oldVersion.data() + 2 + 16, &version, 2);
    std::string longerHead = good;
    // Two more bytes at the end of the head, with its length raised from 18 to 20 to match. A
    // reader has to take the fields it knows and go on by the stored length to find the
    // information chunk.
    longerHead.insert(20, "\x7F\x7F");
    const std::uint16_t longLength = 20;
    std::memcpy(longerHead.data(), &longLength, 2);
    std::string hugeKinds = good;
    // The kind count is the 4 bytes before the last 16 (one GUID).
    const std::int32_t kinds = 1 << 28;
    std::memcpy(hugeKinds.data() + hugeKinds.size() - 20, &kinds, 4);

    // The one format's chunk cut inside its extension list: the list reads as empty, and no
    // kinds follow.
    ASSERT_EQ(At<std::int32_t>(good, 20 + 2 + 52), 1);
    ASSERT_EQ(good.substr(20 + 58 + 2 + 56, 4), std::string("tqx\0", 4));
    // The list begins at 20 + 58 + 2 + 56 = 136, and 5 bytes of it are kept: "tqx", its zero and a
    // "t". The zero that ends the list is missing, so not even "tqx" is reported.
    std::string openList = good.substr(0, 20 + 58 + 2 + 56 + 5);
    const std::uint16_t openLength = 56 + 5;
    std::memcpy(openList.data() + 20 + 58, &openLength, 2);

    const Case cases[] = {
        {"intact", good, true},
        {"extension list not ended inside its chunk", openList, true, {}, 0},
        {"cut inside the head", good.substr(0, 10), false},
        {"cut inside an item", good.substr(0, good.size() - 5), false},
        {"item count beyond the bytes present", hugeCount, false},
        {"negative item count", negativeCount, false},
        {"kind count beyond its chunk", hugeKinds, false},
        {"decoder record of version 100", oldVersion, false},
        {"head chunk of a newer writer", longerHead, true},
        {"empty value", std::string(), false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Each case overwrites the record of the one before, so the order of the cases does not
        // matter.
        WriteUserBinary(kInfoCacheKey + u"IDP", U16(sandbox.PlugInPath("ID_Trivial.qxm")), c.bytes);
        ID_PlugIn plugIn;
        plugIn.SetPath(U16(sandbox.PlugInPath("ID_Trivial.qxm")));
        struct stat info {};
        ASSERT_EQ(stat(sandbox.PlugInPath("ID_Trivial.qxm").c_str(), &info), 0);
        // Leaves out the 2-byte length, so the offsets below are those inside the head.
        std::string head = good.substr(2, 18);
        // The stamp comes from the good record, so it always matches and a refusal can only be due
        // to the damage. The file time is read as its low half at 8 and its high half at 12.
        plugIn.SetFileStamp(At<std::uint32_t>(head, 4),
                            FILETIME{At<std::uint32_t>(head, 8), At<std::uint32_t>(head, 12)});
        CRegistrySettings settings;
        settings.SetReadKey(HKEY_CURRENT_USER, (kInfoCacheKey + u"IDP").c_str());
        EXPECT_EQ(plugIn.ReadInfoCache(settings), c.reads);
        if (c.reads) {
            ASSERT_NE(plugIn.GetInfo(), nullptr);
            EXPECT_EQ(plugIn.GetInfo()->Extensions(0), c.extensions);
            EXPECT_EQ(plugIn.GetInfo()->Format(0).kindCount, c.kinds);
            // The pointer is null exactly when there are no kinds, so a count of 0 never comes
            // with an address.
            EXPECT_EQ(plugIn.GetInfo()->Format(0).kinds == nullptr, c.kinds == 0);
        } else {
            EXPECT_EQ(plugIn.GetInfo(), nullptr);
        }
    }
}

// The user's choice is saved in the middle of a scan. What the scan stores or registers after that
// must not turn the archiver on again, neither in this run nor in the next.
TEST_F(InfoCacheTest, LibraryDisabledWhileTheScanRunsStaysDisabledAfterARestart)
{
    {
        PlugInManager manager;
        StartManager(manager, sandbox);
        // The loading window is shown before each probe: the archiver, probed first, is disabled
        // and saved before the scan reaches the last library.
        bool disabled = false;
        // The flag makes the hook act once, although it may be called for the same library again
        // under another kind.
        manager.SetLoadingWindowHooks({[&](HWND, const PlugIn& plugIn) {
                                           if (!disabled && plugIn.GetFileName() == u"XX_FakeExtensions.qxm") {
                                               disabled = true;
                                               manager.DisablePlugInByName(u"AM_Fake.qxm");
                                           }
                                       },
                                       {}});
        manager.ScanPlugIns(PLUGIN_KIND_ALL);
        // Without this check the test could pass with the hook never reached.
        ASSERT_TRUE(disabled);
        EXPECT_EQ(manager.FindArchiverByExtension(u"fka"), nullptr);
        manager.Shutdown();
    }
    PlugInManager manager;
    StartManager(manager, sandbox);
    manager.ScanPlugIns(PLUGIN_KIND_ALL);
    EXPECT_EQ(manager.FindArchiverByExtension(u"fka"), nullptr);
    // Finding the archiver after this shows that it was registered and merely disabled, and not
    // missing from the second start.
    manager.EnablePlugInByName(u"AM_Fake.qxm");
    EXPECT_NE(manager.FindArchiverByExtension(u"fka"), nullptr);
}

// One call disables a library for every kind it serves, here commands and panes, and it finds the
// library by name whatever the case of the letters.
TEST_F(InfoCacheTest, DisabledStateSurvivesARestart)
{
    {
        PlugInManager manager;
        StartManager(manager, sandbox);
        manager.ScanPlugIns(PLUGIN_KIND_ALL);
        manager.DisablePlugInByName(u"xx_fakeextensions.QXM");
        EXPECT_EQ(manager.FindCommandExtension(u"XX_FakeExtensions.qxm"), nullptr);
        manager.Shutdown();
    }
    PlugInManager manager;
    StartManager(manager, sandbox);
    manager.ScanPlugIns(PLUGIN_KIND_ALL);
    EXPECT_EQ(manager.FindCommandExtension(u"XX_FakeExtensions.qxm"), nullptr);
    EXPECT_EQ(manager.FindPaneExtension(u"XX_FakeExtensions.qxm"), nullptr);
    manager.EnablePlugInByName(u"XX_FakeExtensions.qxm");
    EXPECT_NE(manager.FindPaneExtension(u"XX_FakeExtensions.qxm"), nullptr);
}

// With this start mode the scan may use the libraries but stores nothing, so the second start has
// to load them just as the first did.
TEST_F(InfoCacheTest, ReadOnlyStartWritesNoRecordAndLoadsEveryTime)
{
    for (int start = 0; start < 2; ++start) {
        PlugInManager manager;
        StartManager(manager, sandbox, 1);
        const std::uint64_t loadsBefore = PlugInLoadCount();
        manager.ScanPlugIns(PLUGIN_KIND_DECODER);
        // The difference is taken anew for each start, so loads of the first cannot make up for
        // missing ones in the second.
        EXPECT_GE(PlugInLoadCount() - loadsBefore, 4u);
        manager.Shutdown();
    }
    EXPECT_TRUE(Record("IDP", "ID_Trivial.qxm").empty());
}

// The size of the target decides how much is copied, and the stored length decides how far the
// reader moves on. Older and newer records can therefore be read into one fixed structure.
TEST(InfoCacheChunks, ShortAndLongChunksReadIntoFixedTargets)
{
    CByteWriter writer(16);
    const std::uint8_t longer[6] = {1, 2, 3, 4, 5, 6};
    const std::uint8_t shorter[2] = {9, 8};
    ASSERT_TRUE(AppendChunk(writer, longer, sizeof longer));
    ASSERT_TRUE(AppendChunk(writer, shorter, sizeof shorter));
    // A chunk's length has 16 bits and ends at 65535, so this one has to be refused. Nothing of it
    // may be written either, as the end of the data after two chunks shows below.
    std::string tooLong(70000, 'x');
    EXPECT_FALSE(AppendChunk(writer, tooLong.data(), tooLong.size()));

    CByteReader reader(writer.GetData(), writer.GetSize());
    std::uint8_t target[4];
    // Looks at the length without moving on, so the read after it still finds the whole chunk.
    EXPECT_EQ(PeekChunkLength(reader), 6);
    ASSERT_TRUE(ReadChunk(reader, target, sizeof target));
    // Four of the six bytes fit; 5 and 6 are skipped, or the next read would take them for a
    // length.
    EXPECT_EQ(target[3], 4);
    ASSERT_TRUE(ReadChunk(reader, target, sizeof target));
    EXPECT_EQ(target[0], 9);
    EXPECT_EQ(target[2], 0); // beyond the chunk: zero
    // Minus one marks the end, since 0 could be the length of an empty chunk.
    EXPECT_EQ(PeekChunkLength(reader), -1);
    EXPECT_FALSE(ReadChunk(reader, target, sizeof target));
}

} // namespace

// ---- The scan on a thread of its own ------------------------------------------------------------

namespace {

/// Holds the scan at the first file it looks at until opened.
struct ScanGate {
    // Guards both flags. One condition variable serves the two directions, so each change wakes
    // all waiters and each waiter tests its own flag.
    std::mutex lock;
    std::condition_variable changed;
    bool reached = false;
    bool open = false;

    // Called on the scan's thread. It reports the arrival first, then sleeps until the gate is
    // open; once open, it lets later callers straight through. It returns true so that it can
    // serve as the filter's answer for a file.
    bool Pass()
    {
        std::unique_lock hold(lock);
        reached = true;
        changed.notify_all();
        // Waiting gives up the lock, without which Open could never set the flag.
        changed.wait(hold, [this] { return open; });
        return true;
    }
    // Returns at once if the scan has already arrived, because the flag stays set.
    void AwaitReached()
    {
        std::unique_lock hold(lock);
        changed.wait(hold, [this] { return reached; });
    }
    // The gate never closes again, so opening it twice, or before the scan arrives, does no harm.
    void Open()
    {
        std::lock_guard hold(lock);
        open = true;
        changed.notify_all();
    }
};

/// Each kind's registered libraries, in table order, with whether each is enabled.
std::vector<std::string> Tables(PlugInManager& manager)
{
    std::vector<std::string> rows;
    for (int table = 0; table < PlugInManager::kTables; ++table) {
        // Written for empty tables too, so a library that lands in the wrong table changes the
        // rows and is not hidden by the plain order of names.
        rows.push_back("table " + std::to_string(table));
        for (const auto& plugIn : manager.KindTable(static_cast<PlugInManager::TableIndex>(table)))
            rows.push_back(orquil::text::Utf16ToUtf8(plugIn->GetFileName()) + (plugIn->IsEnabled() ? " on " : " off ") +
                           std::to_string(plugIn->GetPriority()));
    }
    return rows;
}

// The last part of each kind's cache key. A scan of all kinds leaves records under each of them,
// which the tests below check one by one.
const char16_t* const kCacheKinds[] = {u"AMP", u"CXP", u"DCP", u"IDP", u"IEP", u"PXP"};

} // namespace

// Runs the same start on two equal folders, once with the scan on its own thread and once on the
// caller's, and compares the kind tables and the stored records.
TEST_F(InfoCacheTest, ScanAheadStoresAndRegistersWhatAScanOnTheCallersThreadDoes)
{
    struct Case {
        const char* name;
        // Run on each program folder before the start compared.
        std::function<void(PlugInSandbox&)> before;
    };
    // Plays a whole earlier start, and disables one library before its shutdown when a name is
    // given.
    const auto startOnce = [](PlugInSandbox& folder, const char16_t* disable) {
        PlugInManager manager;
        StartManager(manager, folder);
        manager.ScanPlugIns(PLUGIN_KIND_ALL);
        if (disable)
            manager.DisablePlugInByName(disable);
        manager.Shutdown();
    };
    const Case cases[] = {
        {"first start", [](PlugInSandbox&) {}},
        {"a library disabled on the start before",
         [&](PlugInSandbox& folder) { startOnce(folder, u"XX_FakeExtensions.qxm"); }},
        {"a file that is no library",
         [](PlugInSandbox& folder) { WriteFile(folder.PlugInPath("ID_Junk.qxm"), "not a library"); }},
    };
    for (const Case& test : cases) {
        SCOPED_TRACE(test.name);
        PlugInSandbox ahead({"ID_Trivial.qxm", "ID_Second.qxm", "IDE_ZELStd.qxm", "ID_NoDecode.qxm", "AM_Fake.qxm",
                             "DC_Fake.qxm", "XX_FakeExtensions.qxm"});
        PlugInSandbox inline_({"ID_Trivial.qxm", "ID_Second.qxm", "IDE_ZELStd.qxm", "ID_NoDecode.qxm", "AM_Fake.qxm",
                               "DC_Fake.qxm", "XX_FakeExtensions.qxm"});
        test.before(ahead);
        test.before(inline_);
        // The records hold the files' times: the same in both folders.
        const auto time = std::filesystem::file_time_type::clock::now() - std::chrono::hours(2);
        // Done after the earlier start, so records it wrote no longer match the files' times, and
        // both scans have to probe the libraries again.
        for (const auto& entry : std::filesystem::directory_iterator(ahead.PlugInsFolder())) {
            std::filesystem::last_write_time(entry.path(), time);
            std::filesystem::last_write_time(inline_.PlugInsFolder() / entry.path().filename(), time);
        }
        std::vector<std::string> aheadTables, inlineTables;
        {
            PlugInManager manager;
            StartManager(manager, ahead);
            ASSERT_TRUE(manager.StartScanAhead(PLUGIN_KIND_ALL));
            EXPECT_FALSE(manager.StartScanAhead(PLUGIN_KIND_ALL)); // once
            // Returns the kinds that were scanned, once the scan has ended; the tables are read
            // only after it.
            EXPECT_EQ(manager.AwaitScanAhead(), PLUGIN_KIND_ALL);
            aheadTables = Tables(manager);
            manager.Shutdown();
        }
        {
            PlugInManager manager;
            StartManager(manager, inline_);
            manager.ScanPlugIns(PLUGIN_KIND_ALL);
            inlineTables = Tables(manager);
            manager.Shutdown();
        }
        EXPECT_EQ(aheadTables, inlineTables);
        for (const char16_t* kind : kCacheKinds) {
            SCOPED_TRACE(orquil::text::Utf16ToUtf8(kind));
            // Two empty lists would be equal as well, so this makes sure that there is something
            // to compare.
            EXPECT_FALSE(FolderRecords(kind, ahead.PlugInsFolder()).empty());
            EXPECT_EQ(FolderRecords(kind, ahead.PlugInsFolder()), FolderRecords(kind, inline_.PlugInsFolder()));
        }
    }
}

// A lookup made while the scan runs must not answer from half-filled tables. Its answer is
// compared with the one given after a complete scan of an equal folder.
TEST_F(InfoCacheTest, LookupsDuringTheScanAheadWaitForItsWholeResult)
{
    // Each asker of the lookups, on a thread of its own while the scan is held at its first file.
    struct Case {
        const char* name;
        std::function<std::size_t(PlugInManager&)> ask;
    };
    const Case cases[] = {
        {"decoders", [](PlugInManager& m) { return m.GetDecoderPlugIns().size(); }},
        {"every plug-in", [](PlugInManager& m) { return m.GetAllPlugIns().size(); }},
        {"the archiver by extension",
         [](PlugInManager& m) { return std::size_t(m.FindArchiverByExtension(u"fka") != nullptr); }},
        {"a kind table", [](PlugInManager& m) { return m.KindTable(PlugInManager::kPaneTable).size(); }},
    };
    // The answers once a scan on the asker's own thread has ended.
    std::vector<std::size_t> whole;
    {
        PlugInSandbox twin({"ID_Trivial.qxm", "ID_Second.qxm", "IDE_ZELStd.qxm", "ID_NoDecode.qxm", "AM_Fake.qxm",
                            "DC_Fake.qxm", "XX_FakeExtensions.qxm"});
        PlugInManager manager;
        StartManager(manager, twin);
        manager.ScanPlugIns(PLUGIN_KIND_ALL);
        for (const Case& test : cases)
            whole.push_back(test.ask(manager));
        manager.Shutdown();
    }
    std::size_t index = 0;
    for (const Case& test : cases) {
        SCOPED_TRACE(test.name);
        PlugInSandbox folder({"ID_Trivial.qxm", "ID_Second.qxm", "IDE_ZELStd.qxm", "ID_NoDecode.qxm", "AM_Fake.qxm",
                              "DC_Fake.qxm", "XX_FakeExtensions.qxm"});
        PlugInManager manager;
        StartManager(manager, folder);
        ScanGate gate;
        std::atomic<bool> first{true};
        // The exchange returns true for the first file only, which sends that call to the gate.
        // Later calls find false, and the left side alone then accepts the file. The flag is
        // atomic because the scan runs on another thread.
        manager.SetFileNameFilter([&](const std::u16string&) { return !first.exchange(false) || gate.Pass(); });
        // The gate opens only once an asker waits for the scan.
        std::atomic<int> waits{0};
        // Called when a lookup has to wait. Opening the gate here means that the scan cannot go on
        // before someone is really waiting for it.
        manager.SetScanAheadWaitHook([&] {
            waits.fetch_add(1);
            gate.Open();
        });
        ASSERT_TRUE(manager.StartScanAhead(PLUGIN_KIND_ALL));
        // Makes sure that the scan is under way and held before the question is asked.
        gate.AwaitReached();
        std::size_t seen = 0;
        std::thread asker([&] { seen = test.ask(manager); });
        // The join also orders the asker's write to seen before the read below, so a plain
        // variable is enough.
        asker.join();
        // Has no effect if the hook already opened the gate. If the asker did not wait, this lets
        // the scan end and the test fail by its checks instead of hanging.
        gate.Open();
        // An expected answer of 0 could not be told from that of an unfinished scan.
        EXPECT_GT(whole[index], 0u);
        EXPECT_EQ(seen, whole[index++]);
        EXPECT_GE(waits.load(), 1);
        // The scan has to be over before this block ends, since the gate is declared after the
        // manager and is destroyed before it.
        EXPECT_EQ(manager.AwaitScanAhead(), PLUGIN_KIND_ALL);
        manager.Shutdown();
    }
}

// Shutdown arrives while the scan is held at its first file. It has to wait for the scan to finish
// all libraries, as shown by a complete set of records under each kind.
TEST_F(InfoCacheTest, AnExitDuringTheScanAheadLetsItEndAndWriteItsRecords)
{
    std::size_t files = 0;
    {
        PlugInManager manager;
        StartManager(manager, sandbox);
        ScanGate gate;
        std::atomic<bool> first{true};
        manager.SetFileNameFilter([&](const std::u16string&) {
            if (!first.exchange(false))
                return true;
            return gate.Pass();
        });
        // Shutdown's own waiting opens the gate, so the scan goes on only once the shutdown has
        // come to it.
        manager.SetScanAheadWaitHook([&] { gate.Open(); });
        ASSERT_TRUE(manager.StartScanAhead(PLUGIN_KIND_ALL));
        gate.AwaitReached();
        // The exit's shutdown waits for the scan, which ends before the keys and tables go.
        manager.Shutdown();
        gate.Open();
        files = static_cast<std::size_t>(std::distance(std::filesystem::directory_iterator(sandbox.PlugInsFolder()),
                                                       std::filesystem::directory_iterator()));
        EXPECT_TRUE(manager.GetAllPlugIns().empty());
    }
    for (const char16_t* kind : kCacheKinds) {
        SCOPED_TRACE(orquil::text::Utf16ToUtf8(kind));
        // A scan cut short would leave fewer records than there are files.
        EXPECT_EQ(FolderRecords(kind, sandbox.PlugInsFolder()).size(), files);
    }
}

// An exception ends the scan early. The records made so far stay valid, and a later scan on the
// same manager must bring the folder to the state of one that was never interrupted.
TEST_F(InfoCacheTest, AScanAheadThatStopsKeepsItsRecordsAndLeavesTheRestToTheNextScan)
{
    PlugInSandbox twin({"ID_Trivial.qxm", "ID_Second.qxm", "IDE_ZELStd.qxm", "ID_NoDecode.qxm", "AM_Fake.qxm",
                        "DC_Fake.qxm", "XX_FakeExtensions.qxm"});
    const auto time = std::filesystem::file_time_type::clock::now() - std::chrono::hours(2);
    for (const auto& entry : std::filesystem::directory_iterator(sandbox.PlugInsFolder())) {
        std::filesystem::last_write_time(entry.path(), time);
        std::filesystem::last_write_time(twin.PlugInsFolder() / entry.path().filename(), time);
    }
    {
        PlugInManager manager;
        StartManager(manager, twin);
        manager.ScanPlugIns(PLUGIN_KIND_ALL);
        manager.Shutdown();
    }
    PlugInManager manager;
    StartManager(manager, sandbox);
    // The scan stops at the fourth library in name order (AM_Fake, DC_Fake and ID_NoDecode done).
    int looked = 0;
    manager.SetFileNameFilter([&](const std::u16string&) -> bool {
        // The counter needs no lock: until the scan has been awaited, only the scan's thread
        // touches it.
        if (++looked == 4)
            throw std::runtime_error("stopped");
        return true;
    });
    ASSERT_TRUE(manager.StartScanAhead(PLUGIN_KIND_ALL));
    // Zero reports that no kind was completed, so the caller knows that it has to scan again.
    EXPECT_EQ(manager.AwaitScanAhead(), 0);
    // What it probed before it stopped was written at once.
    EXPECT_EQ(FolderRecords(u"AMP", sandbox.PlugInsFolder()).size(), 3u);
    manager.SetFileNameFilter({});
    manager.ScanPlugIns(PLUGIN_KIND_ALL);
    for (const char16_t* kind : kCacheKinds) {
        SCOPED_TRACE(orquil::text::Utf16ToUtf8(kind));
        // The twin was scanned in one go with the same file times, so equal lists mean that
        // nothing was lost, doubled or stored in another order.
        EXPECT_EQ(FolderRecords(kind, sandbox.PlugInsFolder()), FolderRecords(kind, twin.PlugInsFolder()));
    }
    // The archiver was probed before the stop and the decoder after it, so the two lookups cover
    // both halves of the work.
    EXPECT_NE(manager.FindArchiverByExtension(u"fka"), nullptr);
    EXPECT_NE(manager.FindDecoderByExtension(u"tqx"), nullptr);
    manager.Shutdown();
}
