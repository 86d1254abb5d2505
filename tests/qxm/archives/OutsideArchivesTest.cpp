// The archive plug-ins against archives other programs write, and hostile ones: zip members that
// share their data, zip times in two time zones (from either UTC field), a zip of 65,535 members
// without zip64 records, folders marked only by their MS-DOS attribute, compression methods libzip
// lacks, files that merely begin with zero blocks, 7z archives whose directory is encrypted, zip
// directories with broken fields, zip names and MS-DOS times read as libzip reads them. Zip
// archives are built byte by byte here; the outside samples are read from the fixtures when present.

#include "qxm/AM_Archive/ArchiveKit.h"

#include "ArchiveTestSupport.h"
#include "tests/support/TestSupport.h"

#include <cstdlib>
#include <ctime>
#include <gtest/gtest.h>
#include <optional>
#include <zip.h>
#include <zlib.h>

namespace orquil::qxm::test {
namespace {

namespace fs = std::filesystem;
using orquil::test::ScopedTempDir;
using orquil::test::ScopedTimeZone;

// Built on first use and shared by the tests of this file. Handles stay valid from one call of
// Zip() to the next because it is the same object each time.
ArchivePlugIn& Zip()
{
    static ArchivePlugIn plugIn(AM_ZIP_PATH);
    return plugIn;
}

ArchivePlugIn& Archives()
{
    static ArchivePlugIn plugIn(AM_ARCHIVE_PATH);
    return plugIn;
}

// Zip numbers are stored low byte first. Bits above the sixteenth are dropped without notice:
// 0x12345 would be written as 45 23.
void Put16(std::string& out, unsigned value)
{
    out += static_cast<char>(value & 0xFF);
    out += static_cast<char>((value >> 8) & 0xFF);
}

// The low half goes first, so 0x04034B50 becomes the bytes 50 4B 03 04, which begin with "PK".
void Put32(std::string& out, std::uint32_t value)
{
    Put16(out, value & 0xFFFF);
    Put16(out, value >> 16);
}

// MS-DOS times pack hours from bit 11, minutes from bit 5 and seconds halved in the low five bits,
// which makes noon 0x6000.
constexpr unsigned kNoon = 12u << 11;                         // 12:00:00
// Years count from 1980 in the bits from 9 up, months from bit 5: 40, 6 and 15 give 0x50CF.
constexpr unsigned kJune15th2020 = (40u << 9) | (6u << 5) | 15u; // 2020-06-15
// A regular file readable by all and writable by its owner. The Unix mode sits in the upper 16
// bits of the attributes; the lower ones hold the MS-DOS attributes, zero here.
constexpr std::uint32_t kUnixFile = 0100644u << 16;

/// One member of a zip built byte by byte; its data is stored as it is.
struct HandMember {
    // Tests fill this struct by position, usually the first six members, so a new field belongs at
    // the end. The name is written unchecked, which lets tests store bytes that are no valid text.
    std::string name;
    std::string data;
    unsigned method = 0; // 0 stored; any other number only labels the data
    unsigned madeBy = 3; // system in the high byte: 0 MS-DOS, 3 Unix
    std::uint32_t attributes = kUnixFile;
    std::string extra; // extra field of both headers
    unsigned flags = 0; // general purpose bits of both headers
    unsigned dosTime = kNoon;
    unsigned dosDate = kJune15th2020;
};

/// One central-directory entry: the member whose local header it names, and what it declares.
struct CentralEntry {
    // An index into the members passed to MakeHandZip. Several entries may give the same one, and
    // all then point to the same local header.
    std::size_t member;
    std::string name;                        // empty: the member's
    // These sizes go into the directory only; the local header keeps the true length of the data,
    // so the two can be made to disagree.
    std::optional<std::uint32_t> compressed; // declared sizes, else the data's
    std::optional<std::uint32_t> uncompressed;
};

/// localExtras, where given, replace the members' extra fields in their local headers only.
std::string MakeHandZip(const std::vector<HandMember>& members, std::vector<CentralEntry> central = {},
                        const std::vector<std::optional<std::string>>& localExtras = {})
{
    // Without explicit entries the directory lists each member once, in order. An empty list
    // therefore cannot ask for a directory that leaves out the members.
    if (central.empty())
        for (std::size_t i = 0; i < members.size(); ++i)
            central.push_back({i, {}, {}, {}});
    std::string out;
    // The start of each local header, noted while writing, for the directory entries to point back
    // to.
    std::vector<std::uint32_t> offsets;
    for (std::size_t m = 0; m < members.size(); ++m) {
        const HandMember& member = members[m];
        offsets.push_back(static_cast<std::uint32_t>(out.size()));
        // The checksum and sizes always describe the bytes as given, even when method claims they
        // are compressed.
        const auto crc = static_cast<std::uint32_t>(
            crc32(0, reinterpret_cast<const Bytef*>(member.data.data()), static_cast<uInt>(member.data.size())));
        Put32(out, 0x04034B50);
        Put16(out, 20);
        Put16(out, member.flags);
        Put16(out, member.method);
        Put16(out, member.dosTime);
        Put16(out, member.dosDate);
        Put32(out, crc);
        // Compressed and uncompressed size are equal because the data goes in as it is.
        Put32(out, static_cast<std::uint32_t>(member.data.size()));
        Put32(out, static_cast<std::uint32_t>(member.data.size()));
        Put16(out, static_cast<unsigned>(member.name.size()));
        // The length is checked first, so localExtras may be shorter than members. An empty string
        // in it differs from an unset value: it writes no extra field, while unset repeats the
        // member's own.
        const std::string& localExtra =
            m < localExtras.size() && localExtras[m] ? *localExtras[m] : member.extra;
        Put16(out, static_cast<unsigned>(localExtra.size()));
        out += member.name + localExtra + member.data;
    }
    const auto directoryStart = static_cast<std::uint32_t>(out.size());
    for (const CentralEntry& entry : central) {
        const HandMember& member = members[entry.member];
        const std::string& name = entry.name.empty() ? member.name : entry.name;
        const auto size = static_cast<std::uint32_t>(member.data.size());
        Put32(out, 0x02014B50);
        // The shift binds tighter than the OR, so a Unix member gets 3 << 8 | 20, or 0x0314: the
        // system in the high byte, the version in the low one.
        Put16(out, member.madeBy << 8 | 20);
        Put16(out, 20);
        Put16(out, member.flags);
        Put16(out, member.method);
        Put16(out, member.dosTime);
        Put16(out, member.dosDate);
        Put32(out, static_cast<std::uint32_t>(
                       crc32(0, reinterpret_cast<const Bytef*>(member.data.data()), static_cast<uInt>(size))));
        // A declared size replaces only the number written here; no data is cut or added to match
        // it.
        Put32(out, entry.compressed.value_or(size));
        Put32(out, entry.uncompressed.value_or(size));
        Put16(out, static_cast<unsigned>(name.size()));
        Put16(out, static_cast<unsigned>(member.extra.size()));
        Put16(out, 0);
        Put16(out, 0);
        Put16(out, 0);
        Put32(out, member.attributes);
        // The offset comes from the member's index, not from the entry's place in the directory,
        // so entries may repeat or change order.
        Put32(out, offsets[entry.member]);
        // The directory carries the member's own extra field even where localExtras put another
        // one in the local header.
        out += name + member.extra;
    }
    const auto directorySize = static_cast<std::uint32_t>(out.size()) - directoryStart;
    Put32(out, 0x06054B50);
    // One 32-bit zero fills two 16-bit fields: the number of this disk and that of the disk where
    // the directory starts.
    Put32(out, 0);
    // The count is written twice, for this disk and in total. Sixteen bits hold at most 65,535,
    // the very number one test uses.
    Put16(out, static_cast<unsigned>(central.size()));
    Put16(out, static_cast<unsigned>(central.size()));
    Put32(out, directorySize);
    Put32(out, directoryStart);
    Put16(out, 0);
    return out;
}

/// An extra field of no known kind, of size bytes in all.
std::string Padding(std::size_t size)
{
    std::string field;
    Put16(field, 0xCAFE);
    // size includes the four bytes of identifier and length, so it must be at least 4; a smaller
    // value would wrap around. Padding(700) declares 696 bytes of content.
    Put16(field, static_cast<unsigned>(size - 4));
    return field + std::string(size - 4, 'x');
}

/// The extended-timestamp extra field with a modification time (UTC seconds).
std::string ExtendedTime(std::uint32_t seconds)
{
    std::string field;
    Put16(field, 0x5455);
    // The five bytes are one of flags and four of time, which makes the whole field nine bytes
    // long.
    Put16(field, 5);
    // The lowest flag bit says that a modification time follows.
    field += '\x01';
    Put32(field, seconds);
    return field;
}

/// The old Unix extra field of Info-ZIP: access and modification times (UTC seconds), and
/// optionally the owner and group that only local headers carry.
std::string OldUnixTime(std::uint32_t access, std::uint32_t modified, bool owner)
{
    std::string field;
    Put16(field, 0x5855);
    Put16(field, owner ? 12 : 8);
    // The access time comes first. The tests give it another date, so a reader taking the first
    // number it meets is found out.
    Put32(field, access);
    Put32(field, modified);
    if (owner) {
        Put16(field, 1000);
        Put16(field, 1000);
    }
    return field;
}

// Windows file times count units of 100 nanoseconds from 1601, which is 11,644,473,600 seconds
// before 1970; Unix time 0 becomes 116,444,736,000,000,000. The sum is made signed, so times
// before 1970 come out right back to 1601.
std::uint64_t FileTimeOf(std::int64_t unixSeconds)
{
    return static_cast<std::uint64_t>(unixSeconds + 11644473600LL) * 10000000ULL;
}

std::uint64_t RecordTime(const AMP_FileInfo& record)
{
    return record.lastWriteTime;
}

/// The member records of an archive listed under a time zone.
std::vector<AMP_FileInfo> ListUnder(ArchivePlugIn& plugIn, const fs::path& path, const char* zone)
{
    // The zone has to be in force before the archive is opened, because MS-DOS times are turned
    // into UTC by the local rules. The old zone returns when the function ends.
    ScopedTimeZone timeZone(zone);
    std::intptr_t handle = 0;
    // A refused archive looks like an empty one here, so callers check the number of records
    // before indexing.
    if (plugIn.Open(path, handle) != 0)
        return {};
    auto records = plugIn.List(handle);
    plugIn.Close(handle);
    return records;
}

// Closes whatever it managed to open, so a test that wants only the result code has no handle to
// care for.
std::int32_t OpenResult(ArchivePlugIn& plugIn, const fs::path& path)
{
    std::intptr_t handle = 0;
    const std::int32_t result = plugIn.Open(path, handle);
    if (result == 0)
        plugIn.Close(handle);
    return result;
}

TEST(OutsideArchives, ZipMembersThatShareTheirDataAreRefused)
{
    ScopedTempDir folder;
    const std::string zeros(50 * 1024, '\0');
    // Twenty entries for one stored copy of 51,200 bytes: the directory promises 1,024,000 bytes,
    // while the file holds a twentieth of that.
    std::vector<CentralEntry> copies;
    for (int i = 0; i < 20; ++i)
        copies.push_back({0, "copy" + std::to_string(i) + ".bin", {}, {}});
    // Each member takes 30 bytes of header, 5 of name and 300 of data, so the second header is at
    // 335 and the directory at 670.
    const std::vector<HandMember> pair = {{"a.txt", std::string(300, 'a'), 0, 3, kUnixFile, {}},
                                          {"b.txt", std::string(300, 'b'), 0, 3, kUnixFile, {}}};

    struct Case {
        const char* name;
        std::string bytes;
        std::int32_t opened;
    };
    // Declaring 310 bytes makes the first data, which starts at 35, end at 345 instead of 335.
    // Declaring 400 for the second, which starts at 370, carries it to 770, well past the
    // directory at 670. All of these must be caught on opening, before anything is listed.
    const Case cases[] = {
        {"members one after the other", MakeHandZip(pair), 0},
        {"twenty entries at one offset", MakeHandZip({{"zeros.bin", zeros, 0, 3, kUnixFile, {}}}, copies), AMP_ERROR_DAMAGED},
        {"two entries at one offset", MakeHandZip(pair, {{0, {}, {}, {}}, {0, "again.txt", {}, {}}}), AMP_ERROR_DAMAGED},
        // The first member's data reaches 10 bytes into the second member's header.
        {"data running into the next header", MakeHandZip(pair, {{0, {}, 310, 310}, {1, {}, {}, {}}}),
         AMP_ERROR_DAMAGED},
        {"data running into the directory", MakeHandZip(pair, {{0, {}, {}, {}}, {1, {}, 400, 400}}),
         AMP_ERROR_DAMAGED},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const fs::path path = folder.path() / "members.zip";
        orquil::test::WriteFile(path, c.bytes);
        std::intptr_t handle = 0;
        ASSERT_EQ(Zip().Open(path, handle), c.opened);
        if (c.opened != 0)
            continue;
        for (const AMP_FileInfo& record : Zip().List(handle)) {
            std::string content;
            EXPECT_EQ(Zip().ExtractToMemory(handle, record, content), 0);
            // The file names begin with the letter their data repeats, so a.txt must hold 300
            // times 'a'. Data taken from the wrong member would show.
            EXPECT_EQ(content, std::string(300, record.name[0]));
        }
        EXPECT_EQ(Zip().Close(handle), 0);
        EXPECT_EQ(ReadAll(path), c.bytes); // read, never changed
    }
}

TEST(OutsideArchives, NothingIsWrittenBeyondTheDeclaredSize)
{
    ScopedTempDir folder;
    const fs::path path = folder.path() / "liar.zip";
    // Stored data of 4,000 bytes declared as 1,000 once unpacked.
    orquil::test::WriteFile(path, MakeHandZip({{"photo.jpg", std::string(4000, 'p'), 0, 3, kUnixFile, {}}}, {{0, {}, {}, 1000}}));
    std::intptr_t handle = 0;
    ASSERT_EQ(Zip().Open(path, handle), 0);
    const auto records = Zip().List(handle);
    ASSERT_EQ(records.size(), 1u);
    // The record repeats the size the directory declares, not the 4,000 bytes that are stored.
    EXPECT_EQ(records[0].fullSize, 1000u);
    const fs::path target = folder.path() / "photo.jpg";
    // Stopping quietly after 1,000 bytes would pass off part of the data as the whole. Extraction
    // has to fail instead, and the target must not remain.
    EXPECT_EQ(Zip().ExtractToFile(handle, records[0], target), AMP_ERROR_DAMAGED);
    EXPECT_FALSE(fs::exists(target));
    std::string content;
    EXPECT_EQ(Zip().ExtractToMemory(handle, records[0], content), AMP_ERROR_DAMAGED);
    EXPECT_EQ(Zip().Close(handle), 0);
    EXPECT_EQ(fs::directory_iterator(folder.path())->path(), path); // no file left beside it
}

TEST(OutsideArchives, ZipTimesInUtcWinOverLocalMsDosTimes)
{
    ScopedTempDir folder;
    const fs::path path = folder.path() / "times.zip";
    constexpr std::uint32_t kUtc = 1592218800; // 2020-06-15 11:00:00 UTC
    orquil::test::WriteFile(path, MakeHandZip({{"utc.jpg", "u", 0, 3, kUnixFile, ExtendedTime(kUtc)},
                                               {"local.jpg", "l", 0, 3, kUnixFile, {}}}));
    const auto utc = ListUnder(Zip(), path, "UTC0");
    // In this notation the sign is reversed: JST-9 is nine hours ahead of UTC.
    const auto tokyo = ListUnder(Zip(), path, "JST-9");
    ASSERT_EQ(utc.size(), 2u);
    ASSERT_EQ(tokyo.size(), 2u);
    // The tests rely on records coming in directory order: index 0 has the UTC field, index 1 only
    // the MS-DOS time.
    EXPECT_EQ(RecordTime(utc[0]), FileTimeOf(kUtc));
    EXPECT_EQ(RecordTime(tokyo[0]), FileTimeOf(kUtc));
    // Without the field the MS-DOS time is the clock on the wall where the archive is read.
    EXPECT_EQ(RecordTime(utc[1]), FileTimeOf(1592222400)); // 12:00 UTC
    // Noon in Tokyo is 03:00 UTC, nine hours before noon in UTC. The values are unsigned, so the
    // later time has to stand first.
    EXPECT_EQ(RecordTime(utc[1]) - RecordTime(tokyo[1]), 9ULL * 3600 * 10000000);
}

TEST(OutsideArchives, ZipTimesOfTheOldUnixFieldAreUtcToo)
{
    constexpr std::uint32_t kUtc = 1592218800;   // 2020-06-15 11:00:00 UTC
    constexpr std::uint32_t kOther = 1262304000; // 2010-01-01 00:00:00 UTC
    struct Case {
        const char* name;
        std::string extra;
        std::uint32_t expected;
        // When unset, the local header carries the same extra field as the directory; an empty
        // extra with this set puts the field in the local header alone.
        std::optional<std::string> localExtra;
    };
    constexpr std::uint32_t kTokyoNoon = 1592190000; // 2020-06-15 03:00:00 UTC
    // kOther marks a time that must lose, so a wrong choice shows up as 2010. The cases fix the
    // order of preference: the extended field beats the old Unix one wherever either stands, and
    // between two extended fields the directory's wins. In the cut field the length still says 5
    // while only 3 bytes are left.
    const Case cases[] = {
        {"access and modification", OldUnixTime(kOther, kUtc, false), kUtc, {}},
        {"with owner and group", OldUnixTime(kOther, kUtc, true), kUtc, {}},
        {"extended timestamp first", ExtendedTime(kUtc) + OldUnixTime(kOther, kOther, false), kUtc, {}},
        {"extended timestamp last", OldUnixTime(kOther, kOther, false) + ExtendedTime(kUtc), kUtc, {}},
        // Fields only the local header carries.
        {"local extended timestamp", {}, kUtc, ExtendedTime(kUtc)},
        {"local old field with owner and group", {}, kUtc, OldUnixTime(kOther, kUtc, true)},
        {"local extended over central old", OldUnixTime(kOther, kOther, false), kUtc, ExtendedTime(kUtc)},
        {"central extended over local", ExtendedTime(kUtc), kUtc, ExtendedTime(kOther)},
        {"local field after a long one", {}, kUtc, Padding(700) + ExtendedTime(kUtc)},
        // A local field that runs past its end leaves the MS-DOS time, noon in Tokyo.
        {"local field cut short", {}, kTokyoNoon, ExtendedTime(kUtc).substr(0, 7)},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ScopedTempDir folder;
        const fs::path path = folder.path() / "times.zip";
        orquil::test::WriteFile(path, MakeHandZip({{"photo.jpg", "p", 0, 3, kUnixFile, c.extra}}, {}, {c.localExtra}));
        // Tokyo is chosen so that falling back to the MS-DOS time gives 03:00 UTC and cannot be
        // mistaken for the expected 11:00.
        const auto tokyo = ListUnder(Zip(), path, "JST-9");
        ASSERT_EQ(tokyo.size(), 1u);
        EXPECT_EQ(RecordTime(tokyo[0]), FileTimeOf(c.expected));
    }
}

TEST(OutsideArchives, ZipOfExactly65535MembersWithoutZip64RecordsIsRead)
{
    ScopedTempDir folder;
    const fs::path path = folder.path() / "many.zip";
    std::vector<HandMember> members;
    members.reserve(0xFFFF);
    // 0xFFFF in the count field normally sends a reader to the zip64 records. Here it is simply
    // the true count, and there are no such records to find.
    for (unsigned i = 0; i < 0xFFFF; ++i)
        members.push_back({std::to_string(i), "m", 0, 3, kUnixFile, {}});
    // Different content in the last member shows that the lookup reaches the end of the list and
    // does not return one of the others.
    members.back().data = "the last one";
    orquil::test::WriteFile(path, MakeHandZip(members));
    std::intptr_t handle = 0;
    ASSERT_EQ(Zip().Open(path, handle), 0);
    const auto records = Zip().List(handle);
    ASSERT_EQ(records.size(), 0xFFFFu);
    const auto last = FindRecord(records, "65534");
    ASSERT_TRUE(last);
    std::string bytes;
    EXPECT_EQ(Zip().ExtractToMemory(handle, *last, bytes), 0);
    EXPECT_EQ(bytes, "the last one");
    EXPECT_EQ(Zip().Close(handle), 0);
}

TEST(OutsideArchives, FoldersMarkedOnlyByTheirMsDosAttributeAreFolders)
{
    struct Case {
        const char* name;
        unsigned madeBy;
        std::uint32_t folderAttributes;
    };
    // 0x10 is the MS-DOS folder bit and 0x20 the archive bit. In none of the cases do the upper 16
    // bits hold a Unix mode, so that bit is all there is to go by.
    const Case cases[] = {
        {"made on MS-DOS", 0, 0x10},
        {"made on Unix without a file type", 3, 0x10},
        {"made on NTFS", 10, 0x10 | 0x20},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ScopedTempDir folder;
        const fs::path path = folder.path() / "album.zip";
        // The folder is stored as "album", without a closing slash, while the list must show
        // "album/": the plug-in adds the slash once it knows what the member is.
        orquil::test::WriteFile(path, MakeHandZip({{"album", "", 0, c.madeBy, c.folderAttributes, {}},
                                                   {"album/beach.jpg", "sand", 0, c.madeBy, 0x20, {}}}));
        std::intptr_t handle = 0;
        ASSERT_EQ(Zip().Open(path, handle), 0);
        const auto records = Zip().List(handle);
        EXPECT_EQ(Names(records), (std::vector<std::string>{"album/", "album/beach.jpg"}));
        const fs::path out = folder.path() / "out";
        fs::create_directory(out);
        for (const AMP_FileInfo& record : records)
            EXPECT_EQ(Zip().ExtractToFile(handle, record, out / record.name), 0) << record.name;
        EXPECT_TRUE(fs::is_directory(out / "album"));
        EXPECT_EQ(ReadAll(out / "album" / "beach.jpg"), "sand");
        EXPECT_EQ(Zip().Close(handle), 0);
    }
}

TEST(OutsideArchives, CompressionMethodsLibzipLacksAreNotSupportedNotEncrypted)
{
    ScopedTempDir folder;
    for (const unsigned method : {14u /* LZMA */, 93u /* zstd */, 98u /* PPMd */}) {
        SCOPED_TRACE(method);
        const fs::path path = folder.path() / "packed.zip";
        orquil::test::WriteFile(path, MakeHandZip({{"photo.jpg", "not really packed", method, 3, kUnixFile, {}}}));
        std::intptr_t handle = 0;
        // Only the label is unusual, and nothing is unpacked yet, so opening and listing must
        // work; the method matters first on extraction.
        ASSERT_EQ(Zip().Open(path, handle), 0);
        const auto records = Zip().List(handle);
        ASSERT_EQ(records.size(), 1u);
        // An encrypted flag would suggest that a password could help, which is not so for an
        // unknown method.
        EXPECT_EQ(records[0].flags & AMP_FILE_ENCRYPTED, 0u);
        std::string content;
        EXPECT_EQ(Zip().ExtractToMemory(handle, records[0], content), AMP_ERROR_NOT_SUPPORTED);
        EXPECT_EQ(Zip().Close(handle), 0);
    }
}

// The same faults, in archives other programs wrote.
TEST(OutsideArchives, SamplesFromOtherProjectsReadAsTheirWritersMeant)
{
    const fs::path samples = orquil::test::FixturesDir() / "outside-archives";
    // The samples are optional, so without them the test is skipped and not failed, unlike tests
    // that miss a program.
    if (!fs::is_directory(samples))
        GTEST_SKIP() << "no outside archives among the fixtures";
    ScopedTempDir folder;

    // Members with the extended time field list the same under any time zone.
    const auto utc = ListUnder(Zip(), samples / "test_read_format_zip.zip", "UTC0");
    const auto tokyo = ListUnder(Zip(), samples / "test_read_format_zip.zip", "JST-9");
    ASSERT_FALSE(utc.empty());
    // Equal lengths are needed before the loop, which uses one index for both lists.
    ASSERT_EQ(utc.size(), tokyo.size());
    for (std::size_t i = 0; i < utc.size(); ++i)
        EXPECT_EQ(RecordTime(utc[i]), RecordTime(tokyo[i])) << utc[i].name;

    // Every member of the MS-DOS archive reaches its folder.
    std::intptr_t handle = 0;
    ASSERT_EQ(Zip().Open(samples / "test_read_format_zip_msdos.zip", handle), 0);
    const fs::path out = folder.path() / "msdos";
    fs::create_directory(out);
    const auto records = Zip().List(handle);
    ASSERT_FALSE(records.empty());
    for (const AMP_FileInfo& record : records)
        EXPECT_EQ(Zip().ExtractToFile(handle, record, out / record.name), 0) << record.name;
    EXPECT_EQ(Zip().Close(handle), 0);

    for (const char* name : {"test_read_format_zip_lzma.zipx", "testfile-zstd.zip"}) {
        SCOPED_TRACE(name);
        ASSERT_EQ(Zip().Open(samples / name, handle), 0);
        for (const AMP_FileInfo& record : Zip().List(handle)) {
            // Folders have no compressed data, so the expected error concerns files only.
            if ((record.flags & AMP_FILE_DIRECTORY) != 0)
                continue;
            std::string content;
            EXPECT_EQ(Zip().ExtractToMemory(handle, record, content), AMP_ERROR_NOT_SUPPORTED) << record.name;
        }
        EXPECT_EQ(Zip().Close(handle), 0);
    }
}

// Goes through a real file because gzopen writes to a path, then returns what was written. On
// failure to open it returns an empty string, which the test using it refuses before trying the
// plug-in.
std::string Gzipped(const fs::path& path, const std::string& bytes)
{
    gzFile file = gzopen(path.c_str(), "wb");
    if (file == nullptr)
        return {};
    gzwrite(file, bytes.data(), static_cast<unsigned>(bytes.size()));
    // Closing writes out what zlib still holds and the gzip trailer, so it has to happen before
    // the file is read back.
    gzclose(file);
    return ReadAll(path);
}

TEST(OutsideArchives, OnlyRealTarArchivesAreTarArchives)
{
    ScopedTempDir folder;
    std::string iso(40 * 1024, '\0');
    // The volume descriptor begins at 32,768, after 16 sectors of 2,048 bytes. Its first byte is a
    // type, which puts the identifier at 32,769. Everything before it is zero, so the image starts
    // just as an empty tar does.
    iso.replace(32769, 5, "CD001"); // an ISO 9660 volume descriptor after the system area
    // Two blocks of 512 zero bytes end a tar, so the text after them is what tells this file from
    // an empty archive.
    const std::string zerosThenText = std::string(1024, '\0') + "a text after two empty blocks";
    const fs::path emptyTar = folder.path() / "empty.tar";
    MakeTar(emptyTar, {});

    struct Case {
        const char* name;
        std::string bytes;
        std::int32_t opened;
    };
    // The pairs differ only in what follows the zero blocks: nothing but zeros is an empty tar,
    // anything else is none. The compressed cases show that the same check is made on the unpacked
    // bytes.
    const Case cases[] = {
        {"ISO 9660 image", iso, AMP_ERROR_FORMAT},
        {"zero blocks, then text", zerosThenText, AMP_ERROR_FORMAT},
        {"zero blocks, then text, compressed", Gzipped(folder.path() / "z.gz", zerosThenText), AMP_ERROR_FORMAT},
        {"empty archive as written", ReadAll(emptyTar), 0},
        {"empty archive, two blocks", std::string(1024, '\0'), 0},
        {"empty archive, compressed", Gzipped(folder.path() / "e.gz", std::string(10240, '\0')), 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ASSERT_FALSE(c.bytes.empty());
        const fs::path path = folder.path() / "candidate.tar";
        orquil::test::WriteFile(path, c.bytes);
        std::intptr_t handle = 0;
        ASSERT_EQ(Archives().Open(path, handle), c.opened);
        if (c.opened == 0) {
            EXPECT_TRUE(Archives().List(handle).empty());
            EXPECT_EQ(Archives().Close(handle), 0);
        }
    }
}

TEST(OutsideArchives, SevenZipWithAnEncryptedDirectoryIsEncryptionNotDamage)
{
    if (!HaveProgram("/usr/bin/7z"))
        GTEST_FAIL() << "/usr/bin/7z is missing (scripts/packages.txt lists it)";
    ScopedTempDir folder;
    orquil::test::WriteFile(folder.path() / "notes.txt", "harbour at dawn");
    const fs::path archive = folder.path() / "hidden.7z";
    // The -mhe=on switch encrypts the list of names too, so there is nothing to list and the error
    // must already come from opening.
    ASSERT_EQ(RunIn(folder.path(), {"/usr/bin/7z", "a", "-t7z", "-psecret", "-mhe=on", archive.string(), "notes.txt"}),
              0);
    EXPECT_EQ(OpenResult(Archives(), archive), archive::kErrorEncryption);
}


/// bytes with those at offset replaced.
std::string Patched(std::string bytes, std::size_t offset, const std::string& with)
{
    // bytes is a copy, so one well-formed archive can serve many cases. As long as the replaced
    // range lies inside it, the length and all later offsets stay the same.
    return bytes.replace(offset, with.size(), with);
}

std::string U16Bytes(unsigned value)
{
    std::string out;
    Put16(out, value);
    return out;
}

std::string U32Bytes(std::uint32_t value)
{
    std::string out;
    Put32(out, value);
    return out;
}

/// The number of entries libzip sees in an archive, or -1 when it refuses it.
zip_int64_t LibzipEntries(const fs::path& path)
{
    int error = 0;
    zip_t* archive = zip_open(path.c_str(), ZIP_RDONLY, &error);
    if (archive == nullptr)
        return -1;
    const zip_int64_t count = zip_get_num_entries(archive, 0);
    // zip_discard closes without writing, so the file stays as the test made it.
    zip_discard(archive);
    return count;
}

TEST(OutsideArchives, MalformedZipDirectoriesGiveClearErrors)
{
    // One member "photo.jpg" holding "p": its local header at 0, the directory at 40, the end
    // record at 95.
    const HandMember photo{"photo.jpg", "p", 0, 3, kUnixFile, {}};
    const std::string good = MakeHandZip({photo});
    // All offsets below rest on this layout: 30 + 9 + 1 bytes make 40 for the local part, 46 + 9
    // bring the directory to 95, and 22 more for the end record give 117. A change in MakeHandZip
    // that moves anything stops the test here.
    ASSERT_EQ(good.size(), 117u);
    constexpr std::size_t kCentral = 40;
    constexpr std::size_t kEnd = 95;
    // Left out, local makes the local header repeat the extra field. An empty string gives it
    // none, which keeps the directory at offset 40.
    auto withExtra = [&](const std::string& extra, std::optional<std::string> local = {}) {
        HandMember member = photo;
        member.extra = extra;
        return MakeHandZip({member}, {}, {local});
    };
    // Two 64-bit sizes, each written as low and high half, the uncompressed one first. They count
    // only because the 32-bit sizes in the directory are then patched to 0xFFFFFFFF, which tells
    // the reader to look here.
    std::string zip64Field;
    Put16(zip64Field, 0x0001);
    Put16(zip64Field, 16);
    Put32(zip64Field, 1); // uncompressed
    Put32(zip64Field, 0);
    Put32(zip64Field, 1); // compressed
    Put32(zip64Field, 0);
    // The central directory starts after the local header of 30 + 9 + 0 bytes and one of data.
    const std::string zip64 = Patched(withExtra(zip64Field, std::string()), 40 + 20, U32Bytes(0xFFFFFFFF) + U32Bytes(0xFFFFFFFF));
    // These 20 bytes are inserted right before the end record, where a reader looks for the
    // locator. The directory comes earlier in the file, so its offset remains right.
    std::string locator;
    Put32(locator, 0x07064B50);
    Put32(locator, 0);
    Put32(locator, 0x00FFFFFF); // the zip64 end record, far past the end of the file
    Put32(locator, 0);
    Put32(locator, 1);
    std::string aesField;
    Put16(aesField, 0x9901);
    Put16(aesField, 7);
    Put16(aesField, 2);
    aesField += "AE";
    aesField += '\x04'; // no such strength
    Put16(aesField, 0);
    // Bit 11 of the flags promises UTF-8, but 0xE9 opens a sequence of three bytes and is followed
    // by a full stop.
    HandMember flagged = photo;
    flagged.name = "caf\xE9.jpg";
    flagged.flags = 0x0800;
    HandMember aes = photo;
    aes.method = 99;
    HandMember second = photo;
    second.name = "other.jpg";
    const std::string two = MakeHandZip({photo, second});
    // The end record has no comment and is therefore the last 22 bytes.
    const std::size_t twoEnd = two.size() - 22;

    struct Case {
        const char* name;
        std::string bytes;
        std::int32_t opened;
    };
    // AMP_ERROR_FORMAT is for files without a usable end record, AMP_ERROR_DAMAGED for those whose
    // end record is accepted but whose directory does not add up. Raising only the count at kEnd +
    // 8 makes the two counts differ and gives the first; raising both gives the second. A
    // directory of 56 bytes instead of 55 is already one byte too long.
    const Case cases[] = {
        {"well formed", good, 0},
        {"no members at all", std::string("PK\x05\x06", 4) + std::string(18, '\0'), 0},
        {"empty file", "", AMP_ERROR_FORMAT},
        {"comment longer than the file", Patched(good, kEnd + 20, U16Bytes(100)), AMP_ERROR_FORMAT},
        {"entries on this disk differ from the total", Patched(good, kEnd + 8, U16Bytes(2)), AMP_ERROR_FORMAT},
        {"spread over several disks", Patched(good, kEnd + 4, U16Bytes(1)), AMP_ERROR_DAMAGED},
        {"central signature broken", Patched(good, kCentral, "PK\x01\x03"), AMP_ERROR_DAMAGED},
        {"name running past the directory", Patched(good, kCentral + 28, U16Bytes(200)), AMP_ERROR_DAMAGED},
        {"directory beyond the file", Patched(good, kEnd + 16, U32Bytes(0x100000)), AMP_ERROR_DAMAGED},
        {"directory running into the end record", Patched(good, kEnd + 12, U32Bytes(56)), AMP_ERROR_DAMAGED},
        {"more entries declared than stored", Patched(good, kEnd + 8, U16Bytes(2) + U16Bytes(2)), AMP_ERROR_DAMAGED},
        {"more entries than the directory can hold", Patched(good, kEnd + 8, U16Bytes(0xFFFF) + U16Bytes(0xFFFF)),
         AMP_ERROR_DAMAGED},
        {"fewer entries declared than stored", Patched(two, twoEnd + 8, U16Bytes(1) + U16Bytes(1)), AMP_ERROR_DAMAGED},
        {"header offset past the directory", Patched(good, kCentral + 42, U32Bytes(0x1000)), AMP_ERROR_DAMAGED},
        {"local header signature broken", Patched(good, 0, "PK\x03\x05"), AMP_ERROR_DAMAGED},
        {"extra field running past its end", withExtra(std::string("\xFE\xCA\x0A\x00" "ab", 6)), AMP_ERROR_DAMAGED},
        {"three zero bytes after the last field", withExtra(ExtendedTime(1) + std::string(3, '\0')), 0},
        {"other bytes after the last field", withExtra(ExtendedTime(1) + "ab"), AMP_ERROR_DAMAGED},
        {"sizes full without a zip64 field",
         Patched(good, kCentral + 20, U32Bytes(0xFFFFFFFF) + U32Bytes(0xFFFFFFFF)), AMP_ERROR_DAMAGED},
        {"zip64 sizes in their field", zip64, 0},
        {"zip64 field too short", Patched(zip64, 40 + 30, U16Bytes(8)), AMP_ERROR_DAMAGED},
        {"zip64 locator pointing past the file", good.substr(0, kEnd) + locator + good.substr(kEnd), AMP_ERROR_DAMAGED},
        {"name flagged as UTF-8 that is not", MakeHandZip({flagged}), AMP_ERROR_DAMAGED},
        {"AES member without its field", MakeHandZip({aes}), AMP_ERROR_DAMAGED},
        {"AES member of no known strength",
         [&] {
             HandMember member = aes;
             member.extra = aesField;
             return MakeHandZip({member});
         }(),
         AMP_ERROR_DAMAGED},
    };
    ScopedTempDir folder;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const fs::path path = folder.path() / "directory.zip";
        orquil::test::WriteFile(path, c.bytes);
        std::intptr_t handle = 0;
        ASSERT_EQ(Zip().Open(path, handle), c.opened);
        if (c.opened == 0) {
            // What is listed, libzip can read for extraction, numbered alike.
            const auto records = Zip().List(handle);
            // A refusal by libzip counts as -1 and can never equal the number of records, so this
            // also checks that libzip opens the file.
            EXPECT_EQ(LibzipEntries(path), static_cast<zip_int64_t>(records.size()));
            for (const AMP_FileInfo& record : records) {
                std::string content;
                EXPECT_EQ(Zip().ExtractToMemory(handle, record, content), 0);
                EXPECT_EQ(content, "p");
                EXPECT_EQ(record.size, 1u);
            }
            EXPECT_EQ(Zip().Close(handle), 0);
        }
        EXPECT_EQ(ReadAll(path), c.bytes); // read, never changed
    }
}

TEST(OutsideArchives, ZipNamesReadAsLibzipReadsThem)
{
    // Builds the Unicode path field: a version, the checksum of the name in the header, then the
    // UTF-8 name. The checksum ties it to that name; flipping one bit of it imitates a field left
    // behind after the member was renamed.
    auto unicodePath = [](const std::string& stored, const std::string& name, unsigned version, bool rightCrc) {
        std::string field;
        Put16(field, 0x7075);
        Put16(field, static_cast<unsigned>(5 + name.size()));
        field += static_cast<char>(version);
        const auto crc = static_cast<std::uint32_t>(
            crc32(0, reinterpret_cast<const Bytef*>(stored.data()), static_cast<uInt>(stored.size())));
        Put32(field, rightCrc ? crc : crc ^ 1);
        return field + name;
    };
    std::string controls; // every byte below the space but NUL, then DEL
    for (int c = 1; c < 32; ++c)
        controls += static_cast<char>(c);
    controls += '\x7F';
    // The split at 0xC0 gives two names of 64 bytes each.
    std::string high[2]; // every byte with the top bit set, in two names short enough once converted
    for (int c = 0x80; c < 0x100; ++c)
        high[c < 0xC0 ? 0 : 1] += static_cast<char>(c);
    struct Case {
        const char* name;
        std::string stored;
        unsigned flags;
        std::string extra;
        std::optional<std::string> expected; // where libzip's answer alone is not enough
    };
    // Names that are not valid UTF-8 are read as code page 437, where 0x82 is an e with an acute
    // accent and a lone 0xC3 a box-drawing character. A Unicode path replaces the name only if its
    // version is 1, its checksum fits and its text is UTF-8; otherwise the stored name stands.
    const Case cases[] = {
        {"plain", "photo.jpg", 0, {}, "photo.jpg"},
        {"UTF-8 without the flag", "caf\xC3\xA9.jpg", 0, {}, "caf\xC3\xA9.jpg"},
        {"code page 437", "caf\x82.jpg", 0, {}, "caf\xC3\xA9.jpg"},
        {"flagged UTF-8", "\xE6\x97\xA5\xE6\x9C\xAC.jpg", 0x0800, {}, "\xE6\x97\xA5\xE6\x9C\xAC.jpg"},
        {"a NUL inside", std::string("a\0b.jpg", 7), 0, {}, "a b.jpg"},
        {"a control character", "a\x01" "b.jpg", 0, {}, "a\xE2\x98\xBA" "b.jpg"},
        {"UTF-8 cut short at the end", "ab\xC3", 0, {}, "ab\xE2\x94\x9C"},
        {"control characters", controls, 0, {}, {}},
        {"high bytes", high[0], 0, {}, {}},
        {"higher bytes", high[1], 0, {}, {}},
        {"Unicode path", "caf\x82.jpg", 0, unicodePath("caf\x82.jpg", "na\xC3\xAFve.jpg", 1, true), "na\xC3\xAFve.jpg"},
        {"Unicode path of another name", "caf\x82.jpg", 0, unicodePath("caf\x82.jpg", "na\xC3\xAFve.jpg", 1, false),
         "caf\xC3\xA9.jpg"},
        {"Unicode path that is not UTF-8", "caf\x82.jpg", 0, unicodePath("caf\x82.jpg", "na\xEFve.jpg", 1, true),
         "caf\xC3\xA9.jpg"},
        {"Unicode path of another version", "caf\x82.jpg", 0, unicodePath("caf\x82.jpg", "na\xC3\xAFve.jpg", 2, true),
         "caf\xC3\xA9.jpg"},
    };
    ScopedTempDir folder;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        HandMember member{c.stored, "data", 0, 3, kUnixFile, c.extra};
        // flags comes after the six members set by position, so it is assigned on its own.
        member.flags = c.flags;
        const fs::path path = folder.path() / "names.zip";
        orquil::test::WriteFile(path, MakeHandZip({member}));

        int error = 0;
        zip_t* archive = zip_open(path.c_str(), ZIP_RDONLY, &error);
        ASSERT_NE(archive, nullptr);
        const char* libzipName = zip_get_name(archive, 0, 0);
        ASSERT_NE(libzipName, nullptr);
        // The name from libzip passes through the kit's own clean-up, so the comparison is about
        // decoding alone. It must be done before zip_discard, because the text belongs to the
        // archive.
        const auto wanted = archive::NormaliseMemberName(archive::ToValidUtf8(libzipName), false);
        zip_discard(archive);
        ASSERT_TRUE(wanted);
        // A fixed answer guards against both readers changing together; cases without one only
        // require that they agree.
        if (c.expected) {
            EXPECT_EQ(*wanted, *c.expected);
        }

        std::intptr_t handle = 0;
        ASSERT_EQ(Zip().Open(path, handle), 0);
        const auto records = Zip().List(handle);
        ASSERT_EQ(Names(records), std::vector<std::string>{*wanted});
        std::string content;
        EXPECT_EQ(Zip().ExtractToMemory(handle, records[0], content), 0);
        EXPECT_EQ(content, "data");
        EXPECT_EQ(Zip().Close(handle), 0);
    }
}

TEST(OutsideArchives, ZipMsDosTimesReadAsLibzipReadsThem)
{
    // No ranges are checked, so impossible dates such as month 0 or 31 February can be packed too.
    auto dosDate = [](unsigned year, unsigned month, unsigned day) { return (year - 1980) << 9 | month << 5 | day; };
    auto dosTime = [](unsigned hour, unsigned minute, unsigned twoSeconds) {
        return hour << 11 | minute << 5 | twoSeconds;
    };
    struct Time {
        unsigned date;
        unsigned time;
    };
    // Values out of range must carry over as they do in libzip. Hour 31 and minute 63 on 31
    // February 2020 make 2 March plus 32 hours and 3 minutes, so 3 March, 08:03. Seconds are
    // halved: 31 at 12:59 means 62 seconds, so 13:00:02.
    const Time times[] = {
        {dosDate(2020, 3, 29), dosTime(1, 59, 29)}, // just before clocks go forward in Berlin
        {dosDate(2020, 3, 29), dosTime(3, 0, 0)},
        {dosDate(2020, 6, 15), dosTime(12, 0, 0)},
        {dosDate(2020, 6, 15), dosTime(12, 0, 1)}, // the same minute
        {dosDate(2020, 6, 15), dosTime(12, 0, 29)},
        {dosDate(2020, 6, 15), dosTime(12, 1, 0)},
        {dosDate(2020, 6, 15), dosTime(12, 0, 30)}, // 60 seconds: the next minute
        {dosDate(2020, 6, 15), dosTime(12, 59, 31)}, // 62 seconds: the next hour
        {dosDate(2020, 10, 26), dosTime(3, 0, 0)},
        {dosDate(2020, 0, 15), dosTime(12, 0, 0)},  // month 0: December before
        {dosDate(2020, 2, 31), dosTime(31, 63, 0)}, // carried into March
        {dosDate(1980, 1, 1), dosTime(0, 0, 0)},
    };
    std::vector<HandMember> members;
    for (std::size_t i = 0; i < std::size(times); ++i) {
        HandMember member{"t" + std::to_string(i), "t", 0, 3, kUnixFile, {}};
        member.dosDate = times[i].date;
        member.dosTime = times[i].time;
        members.push_back(member);
    }
    ScopedTempDir folder;
    const fs::path path = folder.path() / "times.zip";
    orquil::test::WriteFile(path, MakeHandZip(members));
    // The first zone has the Berlin rules, with clocks going from 02:00 to 03:00 on 29 March 2020.
    // The first two times, 01:59:58 and 03:00:00, are then only two seconds apart in UTC. The
    // other zones have no summer time.
    for (const char* zone : {"CET-1CEST,M3.5.0,M10.5.0/3", "UTC0", "JST-9"}) {
        SCOPED_TRACE(zone);
        const auto records = ListUnder(Zip(), path, zone);
        ASSERT_EQ(records.size(), std::size(times));
        // ListUnder has already put the old zone back, so it is set again for libzip, which also
        // converts by local time.
        ScopedTimeZone timeZone(zone);
        int error = 0;
        zip_t* archive = zip_open(path.c_str(), ZIP_RDONLY, &error);
        ASSERT_NE(archive, nullptr);
        for (std::size_t i = 0; i < records.size(); ++i) {
            SCOPED_TRACE(i);
            zip_stat_t status;
            ASSERT_EQ(zip_stat_index(archive, i, 0, &status), 0);
            // libzip gives Unix seconds, so they are converted before comparing. The same index
            // serves both sides because records follow the directory order.
            EXPECT_EQ(RecordTime(records[i]), FileTimeOf(status.mtime));
        }
        zip_discard(archive);
    }
}

} // namespace
} // namespace orquil::qxm::test
