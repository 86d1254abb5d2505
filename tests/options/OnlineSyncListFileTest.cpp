/*
 * Checks the online sync list's stored form byte by byte, and then the sync status that an online
 * entry gets from such a list. Stored and Int32 build the expected bytes by hand, so the reader
 * and the writer are held to a layout spelled out here and not just to each other. Records go in
 * through Add, out through Serialize or Save, and back through Deserialize or Load into a second
 * list. The status tests fill a list the same way and pass it to OnlineDeSyncStatus together with
 * a small entry class.
 */
#include "options/OnlineSyncList.h"
#include "platform/base/Text.h"
#include "tests/support/TestSupport.h"

#include <gtest/gtest.h>

#include <csignal>
#include <fstream>
#include <iterator>
#include <string>
#include <sys/resource.h>

namespace online_sync_list_file_test {

// A file that cannot be opened gives an empty string, the same result as an empty file.
std::string ReadBytes(const std::filesystem::path& path)
{
    std::ifstream in(path, std::ios::binary);
    return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

void WriteBytes(const std::filesystem::path& path, const std::string& bytes)
{
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
}

std::u16string U16(const std::filesystem::path& path)
{
    return orquil::text::Utf8ToUtf16(path.string());
}

// The archive string of an ASCII text, as the file stores it.
std::string Stored(const std::string& text)
{
    std::string out("\xFF\xFE\xFF", 3);
    // The length takes one byte here, which fits texts of up to 254 characters; longer ones have
    // another form. "END" becomes the three tag bytes, 03 and six bytes of text, 10 in all.
    out.push_back(static_cast<char>(text.size()));
    for (char c : text) {
        out.push_back(c);
        out.push_back('\0');
    }
    return out;
}

std::string Int32(std::uint32_t value)
{
    std::string out;
    // Low byte first whatever the byte order of the host: 300 gives 2C 01 00 00.
    for (int i = 0; i < 4; ++i)
        out.push_back(static_cast<char>((value >> (8 * i)) & 0xFF));
    return out;
}

TEST(OnlineSyncListFile, StoredBytes)
{
    COnlineSyncList empty;
    const std::string emptyBytes = empty.Serialize();
    // The header text has 25 characters, so it takes 3 + 1 + 50 = 54 bytes; the count adds 4 and
    // the trailer 10, which makes 68.
    EXPECT_EQ(emptyBytes.size(), 68u);
    EXPECT_EQ(emptyBytes, Stored("ZELONLINE_SYNCLIST_VER1.2") + Int32(0) + Stored("END"));

    COnlineSyncList one;
    SyncFolderRec record{u"/home/a", u"Trips/2012"};
    // Three different numbers, so that two fields written in the wrong order change the bytes.
    record.Reserved2 = 7;
    record.SyncMode = 4;
    record.LastSyncMode = 3;
    record.LastSyncTime = u"20120304050607";
    one.Add(record);
    EXPECT_EQ(one.Serialize(), Stored("ZELONLINE_SYNCLIST_VER1.2") + Int32(1) + Stored("/home/a") + Stored("Trips/2012")
                                   + Int32(1) + Int32(7) + Int32(4) + Int32(3) + Stored("20120304050607") + Stored("END"));
    // A list from an older build has "\" between the online folders: it reads in the "/" form.
    COnlineSyncList old;
    ASSERT_TRUE(old.Deserialize(Stored("ZELONLINE_SYNCLIST_VER1.2") + Int32(1) + Stored("/home/a") + Stored("Trips\\2012")
                                + Int32(1) + Int32(7) + Int32(4) + Int32(3) + Stored("20120304050607") + Stored("END")));
    EXPECT_EQ(old.GetRecord(1)->OnlinePath, u"Trips/2012");
    // The look-up key has to be converted along with the record's text, or the "/" form would not
    // find it.
    EXPECT_EQ(old.FindByOnlinePath(u"Trips/2012"), 1u);

    // Lengths from 255 on take the three-byte form after the Unicode tag.
    struct LengthCase {
        std::size_t length;
        std::string prefix;
    };
    // 254 still fits the single byte FE. From 255 on, FF announces a 16-bit length, low byte
    // first: 255 is FF 00, and 300 is 0x012C, so 2C 01. The explicit string sizes keep the zero
    // byte that ends the second prefix.
    const LengthCase lengths[] = {
        {254, std::string("\xFF\xFE\xFF\xFE", 4)},
        {255, std::string("\xFF\xFE\xFF\xFF\xFF\x00", 6)},
        {300, std::string("\xFF\xFE\xFF\xFF\x2C\x01", 6)},
    };
    for (const LengthCase& c : lengths) {
        COnlineSyncList list;
        list.Add({std::u16string(c.length, u'x'), u"o"});
        const std::string bytes = list.Serialize();
        // The first record's local path starts behind the 54-byte header and the 4-byte count, at
        // offset 58.
        const std::size_t at = 54 + 4;
        EXPECT_EQ(bytes.substr(at, c.prefix.size()), c.prefix) << c.length;
        COnlineSyncList back;
        ASSERT_TRUE(back.Deserialize(bytes)) << c.length;
        EXPECT_EQ(back.GetRecord(1)->LocalPath.size(), c.length);
    }
}

TEST(OnlineSyncListFile, RoundTripRenumbersAndResetsTheUnstoredValue)
{
    orquil::test::ScopedTempDir folder;
    const std::u16string path = U16(folder.path() / "OnlineSyncList.dat");
    COnlineSyncList list;
    SyncFolderRec first{u"/p/1", u"One"};
    // Reserved3 has no place in the stored bytes, so the 0 set here is lost and the loaded record
    // shows 1 again.
    first.Reserved3 = 0;
    list.Add(first);
    list.Add({u"/p/2", u"Two"});
    list.Add({u"/p/3", u""});
    // Leaves ids 1 and 3. The file keeps no gap, so "/p/3" comes back as id 2.
    ASSERT_TRUE(list.Remove(2));
    ASSERT_TRUE(list.Save(path));

    COnlineSyncList back;
    ASSERT_TRUE(back.Load(path));
    std::vector<std::int32_t> ids;
    EXPECT_EQ(back.GetIds(ids), 2u);
    EXPECT_EQ(ids, (std::vector<std::int32_t>{1, 2}));
    EXPECT_EQ(back.GetRecord(1)->Reserved3, 1);
    EXPECT_EQ(back.GetRecord(2)->LocalPath, u"/p/3");
    EXPECT_EQ(back.FindByLocalPath(u"/p/3"), 2u);
    // The second record has an empty online path, yet an empty text finds nothing. Ids start at 1,
    // and 0 means no match.
    EXPECT_EQ(back.FindByOnlinePath(u""), 0u);
}

TEST(OnlineSyncListFile, ReplaceMovesTheLookUpKeys)
{
    COnlineSyncList list;
    const auto id = list.Add({u"/a", u"A"});
    // The new record has no online path, so the old key "A" must disappear without another taking
    // its place.
    SyncFolderRec changed{u"/b", u""};
    changed.SyncMode = 5;
    EXPECT_TRUE(list.Replace(id, changed));
    EXPECT_EQ(list.FindByLocalPath(u"/a"), 0u);
    EXPECT_EQ(list.FindByLocalPath(u"/b"), id);
    EXPECT_EQ(list.FindByOnlinePath(u"A"), 0u);
    EXPECT_EQ(list.GetRecord(id)->SyncMode, 5);
    // An id that is not in the list is refused; Replace does not add a record.
    EXPECT_FALSE(list.Replace(9, changed));
}

TEST(OnlineSyncListFile, DamagedFilesLoadEmpty)
{
    COnlineSyncList good;
    good.Add({u"/a", u"A"});
    const std::string bytes = good.Serialize();
    std::string lowerTrailer = bytes;
    // The last 6 bytes are the trailer's three characters without their tag and length, so the
    // case of the letters is the sole change.
    lowerTrailer.replace(lowerTrailer.size() - 6, 6, std::string("e\0n\0d\0", 6));
    std::string longLength = bytes;
    longLength[54 + 4 + 3] = static_cast<char>(0xFE); // local path length 254, past the end
    std::string hugeCount = bytes;
    // The count sits right behind the 54-byte header. With one record present, the reader must
    // fail when the data runs out and cannot rely on the number.
    hugeCount.replace(54, 4, Int32(0x7FFFFFFF));
    std::string wrongHeader = bytes;
    // Offset 4 is the first letter of the header, after three tag bytes and the length byte.
    wrongHeader[4] = 'X';

    struct DamageCase {
        const char* name;
        std::string bytes;
    };
    const DamageCase cases[] = {
        {"trailer in lower case", lowerTrailer},
        {"length past the end", longLength},
        {"count past the records", hugeCount},
        {"wrong header", wrongHeader},
        {"cut short", bytes.substr(0, bytes.size() - 1)},
        {"empty", std::string()},
        {"two Unicode tags", std::string("\xFF\xFE\xFF\xFF\xFE\xFF", 6)},
        {"8-bit header without trailer", std::string("\x19") + "ZELONLINE_SYNCLIST_VER1.2" + Int32(0)},
    };
    for (const DamageCase& c : cases) {
        COnlineSyncList list;
        // The list starts with a record, so the check below shows that a failed read also empties
        // what was there before.
        list.Add({u"/stale", u"Stale"});
        EXPECT_FALSE(list.Deserialize(c.bytes)) << c.name;
        std::vector<std::int32_t> ids;
        EXPECT_EQ(list.GetIds(ids), 0u) << c.name;
    }

    // The 8-bit form of the archive strings is still read.
    const std::string narrow = std::string("\x19") + "ZELONLINE_SYNCLIST_VER1.2" + Int32(0) + std::string("\x03") + "END";
    // In the 8-bit form a plain length byte comes first, 0x19 for the 25 header characters and 3
    // for the trailer, followed by one byte per character.
    COnlineSyncList list;
    EXPECT_TRUE(list.Deserialize(narrow));

    orquil::test::ScopedTempDir folder;
    EXPECT_FALSE(list.Load(U16(folder.path() / "missing.dat")));
}

TEST(OnlineSyncListFile, AFailedSaveKeepsTheOldFile)
{
    orquil::test::ScopedTempDir folder;
    const auto path = folder.path() / "OnlineSyncList.dat";
    COnlineSyncList old;
    old.Add({u"/old", u"Old"});
    ASSERT_TRUE(old.Save(U16(path)));
    const std::string before = ReadBytes(path);

    COnlineSyncList bigger;
    // Each local path has 5 + 100 + 1 = 106 characters, 212 bytes when stored, so fifty records
    // come to more than 10,000 bytes and cannot fit under the 4096-byte limit set below.
    for (int i = 0; i < 50; ++i)
        bigger.Add({u"/new/" + std::u16string(100, u'n') + char16_t(u'A' + i % 26), u"New"});
    // Writes past a small file-size limit fail (as on a full disc), even for root.
    struct rlimit saved {};
    ASSERT_EQ(getrlimit(RLIMIT_FSIZE, &saved), 0);
    // By default SIGXFSZ ends the process. When it is ignored, the write returns an error instead,
    // which Save can report.
    const auto previous = std::signal(SIGXFSZ, SIG_IGN);
    struct rlimit small = saved;
    // Lowers just the soft limit; the hard limit stays as it was, so the old value can be restored
    // afterwards.
    small.rlim_cur = 4096;
    ASSERT_EQ(setrlimit(RLIMIT_FSIZE, &small), 0);
    const bool saved_ok = bigger.Save(U16(path));
    // The limit holds for the whole process, so it is lifted before the checks, which may write
    // output of their own. The signal handling follows, once no write can hit the limit any more.
    setrlimit(RLIMIT_FSIZE, &saved);
    std::signal(SIGXFSZ, previous);
    EXPECT_FALSE(saved_ok);
    EXPECT_EQ(ReadBytes(path), before);
    // Counts everything in the folder, because a leftover temporary file could have any name.
    std::size_t files = 0;
    for ([[maybe_unused]] const auto& item : std::filesystem::directory_iterator(folder.path()))
        ++files;
    EXPECT_EQ(files, 1u) << "the half-written file is removed";
}

} // namespace online_sync_list_file_test

namespace online_sync_status_test {

// An online entry with no parent to ask, so the status has to come from the path text and the
// folder flag alone.
class OnlineEntry : public IDeSyncEntry {
public:
    OnlineEntry(std::u16string path, bool folder) : m_path(std::move(path)), m_folder(folder) {}
    bool IsFolder() const override { return m_folder; }
    std::u16string GetPath() const override { return m_path; }
    std::shared_ptr<const IDeSyncEntry> GetParent() const override { return nullptr; }
    bool IsSyncable() const override { return true; }

private:
    std::u16string m_path;
    bool m_folder;
};

TEST(OnlineSyncStatus, OnlineEntriesByTheirPathText)
{
    COnlineSyncList list;
    list.Add({u"/home/trips", u"Trips"});
    // A file's own path is in the list too, beneath the folder "Trips"; the file is still expected
    // to count as inside a sync folder, not as one.
    list.Add({u"/home/file", u"Trips/2012/a.jpg"});
    const std::u16string root = u"//orquil-online-root/alice/";
    struct StatusCase {
        std::u16string path;
        bool folder;
        std::int32_t expected;
    };
    // A parent matches at a "/" boundary, so "Tripsx" is not inside "Trips". Case matters, and an
    // exact match with a listed folder counts for folders only, as the last row shows.
    const StatusCase cases[] = {
        {root + u"Trips", true, SYNCSTATUS_SYNCFOLDER},
        {root + u"Trips/2012", true, SYNCSTATUS_INSYNCFOLDER},
        {root + u"Trips/2012/a.jpg", false, SYNCSTATUS_INSYNCFOLDER},
        {root + u"Tripsx", true, SYNCSTATUS_NOTSYNCED},
        {root + u"trips", true, SYNCSTATUS_NOTSYNCED},
        {root + u"Trips", false, SYNCSTATUS_NOTSYNCED},
    };
    for (const StatusCase& c : cases) {
        OnlineDeSyncStatus status(std::make_shared<OnlineEntry>(c.path, c.folder), &list);
        status.Compute();
        EXPECT_EQ(status.m_status, c.expected) << std::string(c.path.begin(), c.path.end());
    }
    // Without an entry or without a list the status is SYNCSTATUS_NONE, which is distinct from
    // SYNCSTATUS_NOTSYNCED.
    OnlineDeSyncStatus none(nullptr, &list);
    none.Compute();
    EXPECT_EQ(none.m_status, SYNCSTATUS_NONE);
    OnlineDeSyncStatus noList(std::make_shared<OnlineEntry>(root + u"Trips", true), nullptr);
    noList.Compute();
    EXPECT_EQ(noList.m_status, SYNCSTATUS_NONE);

    struct PathCase {
        std::u16string path;
        std::u16string expected;
    };
    // A leading "//" marks a root and an account, and both are dropped; if nothing follows them
    // the result is empty. A single leading "/" is just removed, and a double slash further in is
    // left alone.
    const PathCase paths[] = {
        {u"//root/account/Trips/2012", u"Trips/2012"},
        {u"//root/account", u""},
        {u"//root", u""},
        {u"/Trips", u"Trips"},
        {u"a//b", u"a//b"},
        {u"Trips", u"Trips"},
    };
    for (const PathCase& c : paths)
        EXPECT_EQ(ToSyncOnlinePath(c.path), c.expected) << std::string(c.path.begin(), c.path.end());
    OnlineEntry trips(root + u"Trips", true);
    EXPECT_TRUE(IsOnlineSyncFolder(&trips, &list));
    EXPECT_FALSE(IsOnlineSyncFolder(&trips, nullptr));
}

} // namespace online_sync_status_test
