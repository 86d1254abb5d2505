// Tables, indexes and memo files written by other programs, most by Visual FoxPro: read as they
// are, changed without disturbing what the other program relies on.

#include "platform/xbase/Data4.h"
#include "platform/xbase/Date4.h"
#include "tests/platform/xbase/XbaseTestSupport.h"
#include "tests/support/TestSupport.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <map>

using namespace orquil::xbase;
using orquil::test::FixturesDir;
using orquil::test::ReadFile;
using orquil::test::ScopedTempDir;
using orquil::test::WriteFile;
using orquil::xbase::xbtest::PythonHas;
using orquil::xbase::xbtest::RunProgram;

namespace fs = std::filesystem;

namespace {

// The uint8_t casts matter because char may be signed: a byte of 0x80 or more would otherwise be
// sign-extended and fill the higher bits. The caller must make sure that four bytes exist from at
// on.
std::uint32_t LE32(const std::string& b, std::size_t at)
{
    return std::uint32_t(std::uint8_t(b[at])) | std::uint32_t(std::uint8_t(b[at + 1])) << 8 |
           std::uint32_t(std::uint8_t(b[at + 2])) << 16 | std::uint32_t(std::uint8_t(b[at + 3])) << 24;
}
// Low byte first, so the file bytes 20 0a give 0x0a20.
std::uint16_t LE16(const std::string& b, std::size_t at)
{
    return std::uint16_t(std::uint8_t(b[at]) | std::uint8_t(b[at + 1]) << 8);
}
// Overwrites four bytes in place and never lengthens b, which must already reach at + 4. A value
// of 17 is stored as 11 00 00 00.
void PutLE32(std::string& b, std::size_t at, std::uint32_t v)
{
    for (int i = 0; i < 4; ++i)
        b[at + std::size_t(i)] = char(v >> (8 * i));
}

// The folder of one set of outside files, empty when the samples are not present.
fs::path Fixture(const char* folder)
{
    // The empty path is tested first, because joining it would give a relative path that is looked
    // up in the current directory.
    fs::path dir = FixturesDir();
    if (dir.empty() || !fs::exists(dir / "outside-xbase" / folder))
        return {};
    return dir / "outside-xbase" / folder;
}

// A writable copy of a fixture folder in dir (names and case kept).
fs::path CopyFixture(const fs::path& from, const fs::path& dir)
{
    // Takes a flat folder and a target without files of the same names, since copy_file throws on
    // a directory or on an existing target.
    for (auto& entry : fs::directory_iterator(from)) {
        fs::copy_file(entry.path(), dir / entry.path().filename());
        // copy_file may carry over the sample's own mode, and samples can be write-protected.
        // Without this the tests that change their copy could not open it for writing.
        fs::permissions(dir / entry.path().filename(), fs::perms::owner_read | fs::perms::owner_write);
    }
    return dir;
}

// Declares var in the scope of the caller, so it can't be wrapped in a block of its own.
// GTEST_SKIP returns from the enclosing function, which has to be the test body itself. The last
// line has no semicolon: the one at the place of use ends the statement.
#define NEED_FIXTURE(var, folder)                                                                                      \
    fs::path var = Fixture(folder);                                                                                    \
    if (var.empty())                                                                                                   \
    GTEST_SKIP() << "outside xBase samples are not present"

// Copies a fixture table with its companions into dir, rebuilds its index there and returns the
// rebuilt index file's bytes.
std::string ReindexedCopy(const fs::path& table, const char* cdxName, const fs::path& dir)
{
    // The whole folder is copied, as the table needs its memo and index files beside it. An empty
    // result means that opening or rebuilding failed.
    CopyFixture(table.parent_path(), dir);
    Code4 code;
    Data4 data(code);
    if (data.Open(dir / table.filename()) != 0 || data.Reindex() != 0)
        return {};
    // Closed before reading, so that the bytes returned are those the engine leaves behind when it
    // is done with the file. cdxName must have the exact case of the file on disk.
    data.Close();
    return ReadFile(dir / cdxName);
}

// A table opened read-only, as the samples must be.
struct ReadOnlyTable {
    // The body runs after data has been built on code, but still before a test calls Open, which
    // is when the setting has to be in place.
    ReadOnlyTable() { code.readOnly = true; }
    // Must stay declared before data: members are initialised in the order of declaration, and
    // data is built from code.
    Code4 code;
    Data4 data{code};
};

// Record numbers in the order of a tag.
std::vector<long> TagOrder(Data4& data, const char* tag)
{
    std::vector<long> out;
    // The walk follows whatever tag is selected, so the selection comes first. On an empty table
    // Top gives a non-zero code and the result is an empty list.
    data.TagSelect(data.Tag(tag));
    for (int rc = data.Top(); rc == 0 && !data.Eof(); rc = data.Skip(1))
        out.push_back(data.RecNo());
    // Leaves the table without a selected tag. A test that seeks after calling this has to select
    // its tag again.
    data.TagSelect(nullptr);
    return out;
}

// One exterior node of a CDX file decoded by hand (independent of the engine).
struct Leaf {
    // The three lists run in parallel, one element for each entry of the node. keys holds the
    // full-length keys with their shared and cut bytes put back, and trails tells how many bytes
    // had been cut from the end.
    std::uint16_t attr = 0;
    std::vector<std::string> keys;
    std::vector<std::uint32_t> recnos;
    std::vector<int> trails;
};

// Packed entries grow upwards from byte 24 of the 512-byte node, while the key bytes grow
// downwards from its end. A key is stored without the bytes it shares with the start of the key
// before it and without its trailing pad bytes, so keys can be restored only in order from the
// first. pad is a space for character keys and a zero byte for numeric ones.
Leaf DecodeLeaf(const std::string& cdx, std::uint32_t at, int keyLength, char pad)
{
    Leaf leaf;
    leaf.attr = LE16(cdx, at);
    int count = LE16(cdx, at + 2);
    // The widths of the three numbers packed into an entry, and the size of an entry in bytes.
    // They are stored in the node itself and can differ from one writer to another.
    int recBits = std::uint8_t(cdx[at + 20]), dupBits = std::uint8_t(cdx[at + 21]),
        trailBits = std::uint8_t(cdx[at + 22]), bytes = std::uint8_t(cdx[at + 23]);
    std::size_t dataEnd = at + 512;
    std::string prev;
    for (int i = 0; i < count; ++i) {
        std::uint64_t v = 0;
        // An entry is a little-endian number, so it is gathered from its last byte to its first.
        for (int b = bytes - 1; b >= 0; --b)
            v = v << 8 | std::uint8_t(cdx[at + 24 + std::size_t(i * bytes + b)]);
        // The shift binds tighter than the &, so this is (v >> recBits) & mask. From the low end
        // an entry holds record number, shared count, cut count. With widths 16, 4 and 4, the
        // entry 0x120005 means record 5, two bytes shared and one cut; of a 4-byte key a single
        // byte is then stored.
        int dup = int(v >> recBits & ((1u << dupBits) - 1));
        int trail = int(v >> (recBits + dupBits) & ((1u << trailBits) - 1));
        int len = keyLength - dup - trail;
        // The bytes of the first key lie at the very end of the node, and those of each later key
        // directly before them.
        dataEnd -= std::size_t(len);
        std::string key = prev.substr(0, std::size_t(dup)) + cdx.substr(dataEnd, std::size_t(len)) +
                          std::string(std::size_t(trail), pad);
        leaf.keys.push_back(key);
        // The mask is built from 1ull because the record number may take 32 bits or more, where
        // shifting a 32-bit one would be undefined.
        leaf.recnos.push_back(std::uint32_t(v & ((1ull << recBits) - 1)));
        leaf.trails.push_back(trail);
        // Has to be the restored key, not the stored part: the next entry's shared count is
        // measured against the full key.
        prev = key;
    }
    return leaf;
}

// The bytes of a leaf that carry its content: count, header fields, packed entries, key bytes.
std::string UsedLeafBytes(const std::string& cdx, std::uint32_t at)
{
    // Byte 0 with the attributes and bytes 4 to 11 with the neighbouring nodes' offsets are left
    // out, and so is the gap in the middle. With 16 entries of 3 bytes the entries end at 72; if
    // 400 bytes are free, the key bytes start at 472 and 40 of them are taken.
    std::size_t count = LE16(cdx, at + 2), free = LE16(cdx, at + 12), bytes = std::uint8_t(cdx[at + 23]);
    std::size_t entries = 24 + count * bytes;
    return cdx.substr(at + 2, 2) + cdx.substr(at + 12, entries - 12) +
           cdx.substr(at + entries + free, 512 - entries - free);
}

// Tag name -> offset of its header, from a master tree that is one leaf.
std::map<std::string, std::uint32_t> TagHeaders(const std::string& cdx)
{
    // The file starts with the master tree's header, whose first four bytes are the offset of its
    // root. Its keys are the tag names, filled with spaces to 10 bytes, and the number stored with
    // a key is a file offset instead of a record number.
    Leaf master = DecodeLeaf(cdx, LE32(cdx, 0), 10, ' ');
    std::map<std::string, std::uint32_t> out;
    for (std::size_t i = 0; i < master.keys.size(); ++i) {
        std::string name = master.keys[i];
        // For a name of spaces alone find_last_not_of gives npos, and npos + 1 wraps to 0, so the
        // whole name is erased.
        name.erase(name.find_last_not_of(' ') + 1);
        out[name] = master.recnos[i];
    }
    return out;
}

// Lets a failed comparison of binary data print something readable. The cast to uint8_t keeps a
// negative char from printing as eight digits, which would not fit buf.
std::string Hex(std::string_view bytes)
{
    std::string out;
    char buf[4];
    for (char c : bytes) {
        std::snprintf(buf, sizeof buf, "%02x", unsigned(std::uint8_t(c)));
        out += buf;
    }
    return out;
}

// ---------------------------------------------------------------- index pages and keys

TEST(ForeignIndexTest, PagesWithFurtherAttributeBitsAreRead)
{
    // Visual FoxPro sets bit 0x04 in node attributes (values 5-7).
    NEED_FIXTURE(pem, "pem");
    ReadOnlyTable table;
    Data4& data = table.data;
    ASSERT_EQ(0, data.Open(pem / "optionnames.dbf"));
    ASSERT_EQ(291, data.RecCount());
    EXPECT_EQ(0, data.Check());
    // The tag walks the names in byte order, equal names by record number.
    std::vector<std::pair<std::string, long>> want;
    for (long r = 1; r <= data.RecCount(); ++r) {
        ASSERT_EQ(0, data.Go(r));
        // Pairs compare by name and then by record number, and std::string compares its characters
        // as unsigned bytes. Sorting the list therefore gives the order the tag is expected to
        // have.
        want.emplace_back(data.Field("OPTIONNAME").Str(), r);
    }
    std::sort(want.begin(), want.end());
    std::vector<long> order = TagOrder(data, "OPTIONNAME");
    // An ASSERT, since the loop below indexes want by positions in order.
    ASSERT_EQ(want.size(), order.size());
    for (std::size_t i = 0; i < order.size(); ++i)
        EXPECT_EQ(want[i].second, order[i]) << i;
    data.TagSelect(data.Tag("OPTIONNAME"));
    ASSERT_EQ(0, data.Seek("ARRAY ASSIGN CODE"));
    EXPECT_EQ(290, data.RecNo());
}

// The new names share the prefix DEFAULT and so sort close together, which puts the growth into
// one region of the tree instead of spreading it over many pages.
TEST(ForeignIndexTest, PagesWithFurtherAttributeBitsTakeChanges)
{
    NEED_FIXTURE(pem, "pem");
    ScopedTempDir dir;
    CopyFixture(pem, dir.path());
    Code4 code;
    Data4 data(code);
    ASSERT_EQ(0, data.Open(dir.path() / "optionnames.dbf"));
    for (int i = 0; i < 40; ++i) { // enough to split the pages of the middle
        ASSERT_EQ(0, data.AppendStart());
        data.Field("OPTIONNAME").Assign("DEFAULT" + std::to_string(1000 + i));
        ASSERT_EQ(0, data.Append());
    }
    EXPECT_EQ(0, data.Check());
    data.TagSelect(data.Tag("OPTIONNAME"));
    ASSERT_EQ(0, data.Seek("DEFAULT1017"));
    // DEFAULT1017 is the name made for i = 17, the 18th record appended behind the 291 existing
    // ones, so it is record 309.
    EXPECT_EQ(291 + 18, data.RecNo());
}

// An Integer field's tag stores the 4-byte integer as its key, not an 8-byte double. The test
// reads the order and then seeks by number and by text.
TEST(ForeignIndexTest, IntegerTagsHaveFourByteKeys)
{
    NEED_FIXTURE(calls, "foxprodb");
    ReadOnlyTable table;
    Data4& data = table.data;
    ASSERT_EQ(0, data.Open(calls / "calls.dbf"));
    // Stops the test before the next line would follow a null pointer.
    ASSERT_NE(nullptr, data.Tag("CALL_ID"));
    EXPECT_EQ(4, data.Tag("CALL_ID")->KeyLength());
    EXPECT_EQ(0, data.Check());
    std::vector<long> ids(16);
    for (long i = 0; i < 16; ++i)
        ids[std::size_t(i)] = i + 1;
    EXPECT_EQ(ids, TagOrder(data, "CALL_ID"));
    EXPECT_EQ(ids, TagOrder(data, "CONTACT_ID")); // contacts 1 1 1 1 1 2 ... 5 in record order
    data.TagSelect(data.Tag("CONTACT_ID"));
    // Several records may share a contact, and a seek must stop at the first of them in tag order:
    // 12 for contact 3 and 15 for contact 4. The text "4" has to be turned into the same kind of
    // key as a number.
    ASSERT_EQ(0, data.SeekDouble(3));
    EXPECT_EQ(12, data.RecNo());
    ASSERT_EQ(0, data.Seek("4"));
    EXPECT_EQ(15, data.RecNo());
    // 6 is greater than the highest contact, 5, so there is no following key to stop at and the
    // result is r4eof.
    EXPECT_EQ(r4eof, data.SeekDouble(6));
}

// Rebuilds a copy of the index and compares it with the original piece by piece. The files can't
// be compared whole, because tag headers and nodes may lie at other offsets; each side is
// therefore followed through its own header and root pointers.
TEST(ForeignIndexTest, IntegerKeysWrittenAsVisualFoxProDoes)
{
    NEED_FIXTURE(calls, "foxprodb");
    ScopedTempDir dir;
    std::string original = ReadFile(calls / "calls.CDX");
    std::string ours = ReindexedCopy(calls / "calls.dbf", "calls.CDX", dir.path());
    // The rebuild must write to the file under the spelling it has, calls.CDX. A second file in
    // lower case would leave the old index beside the new one.
    ASSERT_FALSE(fs::exists(dir.path() / "calls.cdx"));
    auto theirTags = TagHeaders(original), ourTags = TagHeaders(ours);
    ASSERT_EQ(2u, ourTags.size());
    for (auto& [name, at] : theirTags) {
        // Checked before the lookup below, because operator[] would insert a missing name with
        // offset 0 and the comparison would then read the master header.
        ASSERT_TRUE(ourTags.count(name)) << name;
        std::uint32_t mine = ourTags[name];
        // Key length, options, signature, key statistics; order, expression lengths and expressions.
        EXPECT_EQ(Hex(original.substr(at + 12, 12)), Hex(ours.substr(mine + 12, 12))) << name;
        // A tag header takes 1024 bytes: 10 from offset 502 to the end of its first half, then the
        // 512 bytes that hold the expression texts.
        EXPECT_EQ(Hex(original.substr(at + 502, 522)), Hex(ours.substr(mine + 502, 522))) << name;
        // The one leaf: count, free space, masks, bit widths, packed entries and key bytes (the
        // free bytes between them may hold anything).
        std::uint32_t theirRoot = LE32(original, at), ourRoot = LE32(ours, mine);
        EXPECT_EQ(Hex(UsedLeafBytes(original, theirRoot)), Hex(UsedLeafBytes(ours, ourRoot))) << name;
    }
    // The master header's fields other programs read.
    EXPECT_EQ(Hex(original.substr(12, 4)), Hex(ours.substr(12, 4)));
    // The same field positions as in a tag header, but without the expression area.
    EXPECT_EQ(Hex(original.substr(502, 10)), Hex(ours.substr(502, 10)));
}

// Keys are the integer with its sign bit flipped, high byte first, so that comparing bytes gives
// numeric order. -5 is fffffffb and becomes 7ffffffb, below the 80000001 of 1. Zero bytes at the
// end of a key are counted in the entry and not stored.
TEST(ForeignIndexTest, IntegerKeysDropTrailingZeroBytesAndKeepOrderOfNegatives)
{
    NEED_FIXTURE(calls, "foxprodb");
    ScopedTempDir dir;
    CopyFixture(calls, dir.path());
    Code4 code;
    Data4 data(code);
    ASSERT_EQ(0, data.Open(dir.path() / "calls.dbf"));
    // These become records 17, 18 and 19. The values are chosen for their keys: 256 ends in one
    // zero byte, 65536 in two, and -5 must sort before all the positive numbers.
    for (long id : {256L, -5L, 65536L}) {
        ASSERT_EQ(0, data.AppendStart());
        data.Field("CALL_ID").AssignLong(id);
        data.Field("CONTACT_ID").AssignLong(9);
        ASSERT_EQ(0, data.Append());
    }
    EXPECT_EQ(0, data.Check());
    // Record 18 holds -5 and comes first, then the original ids 1 to 16, then 256 in record 17 and
    // 65536 in record 19.
    std::vector<long> want = {18};
    for (long i = 1; i <= 16; ++i)
        want.push_back(i);
    want.push_back(17);
    want.push_back(19);
    EXPECT_EQ(want, TagOrder(data, "CALL_ID"));
    data.TagSelect(data.Tag("CALL_ID"));
    ASSERT_EQ(0, data.SeekDouble(-5));
    EXPECT_EQ(18, data.RecNo());
    ASSERT_EQ(0, data.Close());
    std::string cdx = ReadFile(dir.path() / "calls.CDX");
    std::uint32_t header = TagHeaders(cdx)["CALL_ID"];
    EXPECT_EQ(4, LE16(cdx, header + 12));
    EXPECT_EQ(0x64, std::uint8_t(cdx[header + 14])); // candidate, compact, compound: as it was
    Leaf leaf = DecodeLeaf(cdx, LE32(cdx, header), 4, '\0');
    // All 19 entries must be in this one leaf, both for the root to be a leaf and for the fixed
    // indexes 17 and 18 below to be valid.
    ASSERT_EQ(19u, leaf.keys.size());
    EXPECT_EQ("7ffffffb", Hex(leaf.keys.front()));
    // Position 17 is 256. Its last byte is zero, so one byte is cut and 800001 stays.
    EXPECT_EQ("80000100", Hex(leaf.keys[17]));
    EXPECT_EQ(1, leaf.trails[17]);
    EXPECT_EQ("80010000", Hex(leaf.keys[18]));
    EXPECT_EQ(2, leaf.trails[18]);
    // Another reader walks the tag the same way.
    int status = 0;
    // Loads the module and does nothing else; the exit status tells whether it is there. The
    // engine's own checks have already run by now, so a skip costs just the comparison with the
    // other reader.
    RunProgram({"/usr/bin/perl", "-MXBase::Index", "-e", "1"}, status);
    if (status != 0)
        GTEST_SKIP() << "libdbd-xbase-perl is not installed";
    const char* script = R"(
use XBase::Index;
my $index = XBase::Index->new($ARGV[0], 'tag' => 'CALL_ID', 'type' => 'numeric') or die XBase::Index->errstr;
$index->prepare_select;
while (my ($key, $recno) = $index->fetch) { print unpack('H*', $key), "=$recno\n"; }
)";
    std::string out = RunProgram({"/usr/bin/perl", "-e", script, (dir.path() / "calls.CDX").string()}, status);
    ASSERT_EQ(0, status) << out;
    std::string walked = "7ffffffb=18\n";
    // The length 3 is given because the literal contains zero bytes, at which the plain
    // constructor would stop. Ids 1 to 16 end in a non-zero byte, so their keys come back whole,
    // as in 80000001=1.
    for (int i = 1; i <= 16; ++i)
        walked += Hex(std::string("\x80\0\0", 3) + char(i)) + "=" + std::to_string(i) + "\n";
    walked += "800001=17\n8001=19\n"; // this reader hands keys back without their cut zero bytes
    EXPECT_EQ(walked, out);
}

// The prefix tells null from not null, so that the two sort apart. It makes the key one byte
// longer than the field, and seeks must add it themselves: callers pass just the text.
TEST(ForeignIndexTest, NullableFieldKeysCarryAPrefixByte)
{
    NEED_FIXTURE(employees, "xsource");
    ReadOnlyTable table;
    Data4& data = table.data;
    ASSERT_EQ(0, data.Open(employees / "employees.dbf"));
    // The field's 50 characters and the prefix byte.
    EXPECT_EQ(51, data.Tag("LASTNAME")->KeyLength());
    EXPECT_EQ(0, data.Check());
    EXPECT_EQ((std::vector<long>{5, 1, 2, 3, 4}), TagOrder(data, "LASTNAME"));
    EXPECT_EQ((std::vector<long>{2, 3, 5, 4, 1}), TagOrder(data, "EMAILNAME"));
    EXPECT_EQ((std::vector<long>{1, 2, 3, 4, 5}), TagOrder(data, "PRIMARYKEY"));
    data.TagSelect(data.Tag("LASTNAME"));
    ASSERT_EQ(0, data.Seek("Fuller"));
    EXPECT_EQ(2, data.RecNo());
    // A shorter text finds the first key that starts with it. This works only if the prefix byte
    // is put before the text and the comparison ends with the text's last character.
    ASSERT_EQ(0, data.Seek("Lev"));
    EXPECT_EQ(3, data.RecNo());
    data.TagSelect(data.Tag("POSTALCODE"));
    ASSERT_EQ(0, data.Seek("98401"));
    EXPECT_EQ(2, data.RecNo());
    // EXTENSION is null in every record (its bit in _NullFlags); a value clears it.
    ASSERT_EQ(0, data.Go(1));
    EXPECT_TRUE(data.Field("EXTENSION").IsNull());
    EXPECT_FALSE(data.Field("LASTNAME").IsNull());
}

// Compares a rebuilt index with the original one, then changes a record and follows the new key
// and the cleared null bit into the files.
TEST(ForeignIndexTest, NullableFieldKeysAreWrittenWithTheirPrefix)
{
    NEED_FIXTURE(employees, "xsource");
    ScopedTempDir dir;
    std::string original = ReadFile(employees / "employees.cdx");
    std::string ours = ReindexedCopy(employees / "employees.dbf", "employees.cdx", dir.path());
    auto ourTags = TagHeaders(ours);
    for (auto& [name, at] : TagHeaders(original)) {
        std::uint32_t mine = ourTags[name];
        EXPECT_EQ(Hex(original.substr(at + 12, 12)), Hex(ours.substr(mine + 12, 12))) << name;
        // The same entries and compression (this writer gives record numbers more bits than needed).
        int keyLength = LE16(original, at + 12);
        // The pad has to match the kind of key, or the cut bytes would be restored wrongly on both
        // sides. PRIMARYKEY is numeric and loses zero bytes; the other tags lose spaces.
        char pad = name == "PRIMARYKEY" ? '\0' : ' ';
        // Both leaves are decoded before they are compared. With other bit widths the same entry
        // is packed into different bytes, so a comparison of the raw node would fail.
        Leaf theirs = DecodeLeaf(original, LE32(original, at), keyLength, pad);
        Leaf mineLeaf = DecodeLeaf(ours, LE32(ours, mine), keyLength, pad);
        EXPECT_EQ(theirs.keys, mineLeaf.keys) << name;
        EXPECT_EQ(theirs.recnos, mineLeaf.recnos) << name;
        EXPECT_EQ(theirs.trails, mineLeaf.trails) << name;
    }
    Code4 code;
    Data4 data(code);
    ASSERT_EQ(0, data.Open(dir.path() / "employees.dbf"));
    ASSERT_EQ(0, data.Go(1));
    // Moves record 1 from second place in the LASTNAME order to the last, so the old key must be
    // removed and a new one inserted.
    data.Field("LASTNAME").Assign("Zed");
    data.Field("EXTENSION").Assign("4711");
    ASSERT_EQ(0, data.Write());
    EXPECT_FALSE(data.Field("EXTENSION").IsNull());
    EXPECT_EQ(0, data.Check());
    EXPECT_EQ((std::vector<long>{5, 2, 3, 4, 1}), TagOrder(data, "LASTNAME"));
    ASSERT_EQ(0, data.Close());
    std::string cdx = ReadFile(dir.path() / "employees.cdx");
    std::uint32_t header = TagHeaders(cdx)["LASTNAME"];
    Leaf leaf = DecodeLeaf(cdx, LE32(cdx, header), 51, ' ');
    ASSERT_EQ(5u, leaf.keys.size());
    // 0x80 marks a value that is not null. With the 3 letters and 47 spaces that makes the 51
    // bytes of the key.
    EXPECT_EQ(std::string("\x80Zed") + std::string(47, ' '), leaf.keys[4]);
    // The cleared null bit is in the file: another open sees the value.
    ASSERT_EQ(0, data.Open(dir.path() / "employees.dbf"));
    ASSERT_EQ(0, data.Go(1));
    EXPECT_FALSE(data.Field("EXTENSION").IsNull());
    EXPECT_EQ("4711", data.Field("EXTENSION").Text());
    // Record 2 was not written, so its null bit must still be set.
    ASSERT_EQ(0, data.Go(2));
    EXPECT_TRUE(data.Field("EXTENSION").IsNull());
}

TEST(ForeignIndexTest, NullKeysSortFirst)
{
    NEED_FIXTURE(employees, "xsource");
    ScopedTempDir dir;
    CopyFixture(employees, dir.path());
    // Record 3's LASTNAME (null bit 3) made null in the file, then the tag rebuilt.
    std::string dbf = ReadFile(dir.path() / "employees.dbf");
    // Skips the header and records 1 and 2, then goes 477 bytes into record 3, counted from its
    // deletion mark, to the byte with the flag.
    std::size_t flags = LE16(dbf, 8) + 2 * std::size_t(LE16(dbf, 10)) + 477;
    // Bit 3 is 0x08. It is added to the byte with an OR, since the other bits belong to other
    // fields.
    dbf[flags] = char(dbf[flags] | 0x08);
    WriteFile(dir.path() / "employees.dbf", dbf);
    Code4 code;
    Data4 data(code);
    ASSERT_EQ(0, data.Open(dir.path() / "employees.dbf"));
    ASSERT_EQ(0, data.Go(3));
    EXPECT_TRUE(data.Field("LASTNAME").IsNull());
    // The flag was changed behind the engine's back and the index still holds the key of the old
    // value, so the tag has to be built anew.
    ASSERT_EQ(0, data.Reindex());
    EXPECT_EQ((std::vector<long>{3, 5, 1, 2, 4}), TagOrder(data, "LASTNAME"));
    data.TagSelect(data.Tag("LASTNAME"));
    // The old text still stands in the record's bytes, as just the flag was changed, but a null
    // key must not be found by it. The test accepts any result other than a match.
    EXPECT_NE(0, data.Seek("Leverling"));
    EXPECT_EQ(0, data.Check());
}

// Creates one tag for each kind of option and reads the option bytes from the file. 0x60 is common
// to the four tags; uniqueness adds 0x01, a candidate key 0x04 and a filter 0x08, while the master
// header has 0x80 on top of 0x60.
TEST(ForeignIndexTest, OurNumericKeysDropTrailingZeroBytesAndTagsHaveVisualFoxProOptions)
{
    ScopedTempDir dir;
    Code4 code;
    Data4 data(code);
    ASSERT_EQ(0, data.Create(dir.path() / "opts", {{"NAME", 'C', 10}, {"AMOUNT", 'N', 8, 2}, {"ID", 'I'}},
                             {{"NAME_TAG", "NAME"},
                              {"AMOUNT_TAG", "AMOUNT", "", true},
                              {"ID_TAG", "ID", "", false, false, true},
                              {"FOR_TAG", "NAME", "AMOUNT > 0"}}));
    // The ID values come out as 2, 5 and -6. In key order -3.0 and -6 are first, so position 1
    // below is 1.0 in the one tag and 2 in the other.
    for (double amount : {1.0, 2.5, -3.0}) {
        ASSERT_EQ(0, data.AppendStart());
        data.Field("NAME").Assign("n");
        data.Field("AMOUNT").AssignDouble(amount);
        data.Field("ID").AssignLong(long(amount * 2));
        ASSERT_EQ(0, data.Append());
    }
    ASSERT_EQ(0, data.Close());
    std::string cdx = ReadFile(dir.path() / "opts.cdx");
    auto tags = TagHeaders(cdx);
    EXPECT_EQ(0xE0, std::uint8_t(cdx[14]));
    EXPECT_EQ(0x60, std::uint8_t(cdx[tags["NAME_TAG"] + 14]));
    EXPECT_EQ(0x61, std::uint8_t(cdx[tags["AMOUNT_TAG"] + 14]));
    EXPECT_EQ(0x64, std::uint8_t(cdx[tags["ID_TAG"] + 14]));
    EXPECT_EQ(0x68, std::uint8_t(cdx[tags["FOR_TAG"] + 14]));
    EXPECT_EQ(4, LE16(cdx, tags["ID_TAG"] + 12));
    // 1.0 is 3FF0000000000000, stored with its sign bit flipped and six zero bytes cut.
    Leaf amounts = DecodeLeaf(cdx, LE32(cdx, tags["AMOUNT_TAG"]), 8, '\0');
    ASSERT_EQ(3u, amounts.keys.size());
    EXPECT_EQ("bff0000000000000", Hex(amounts.keys[1]));
    EXPECT_EQ(6, amounts.trails[1]);
    Leaf ids = DecodeLeaf(cdx, LE32(cdx, tags["ID_TAG"]), 4, '\0');
    // -6 is fffffffa as an integer, and 7ffffffa with its sign bit flipped.
    EXPECT_EQ("7ffffffa", Hex(ids.keys[0]));
    EXPECT_EQ("80000002", Hex(ids.keys[1]));
}

TEST(ForeignIndexTest, OlderEightByteIntegerTagsAreStillRead)
{
    // An index this engine wrote before: the tag on an Integer field keeps 8-byte double keys.
    ScopedTempDir dir;
    Code4 code;
    Data4 data(code);
    // The expression ID+0 makes the engine itself write 8-byte keys. Those are the keys needed
    // here, so below just the header has to be altered and not the tree.
    ASSERT_EQ(0, data.Create(dir.path() / "old", {{"ID", 'I'}, {"NAME", 'C', 8}}, {{"ID_TAG", "ID+0"}}));
    for (long id : {3L, -1L, 2L}) {
        ASSERT_EQ(0, data.AppendStart());
        data.Field("ID").AssignLong(id);
        ASSERT_EQ(0, data.Append());
    }
    ASSERT_EQ(0, data.Close());
    // "ID+0" is numeric with 8-byte keys; naming the field alone gives the same keys the old way.
    std::string cdx = ReadFile(dir.path() / "old.cdx");
    std::uint32_t header = TagHeaders(cdx)["ID_TAG"];
    // The expression text starts 512 bytes into the tag header. Five bytes replace five, "ID+0"
    // with its terminator, so nothing behind them moves.
    cdx.replace(header + 512, 5, std::string("ID\0\0\0", 5));
    // The length of the expression counts its terminator: "ID" gives 3 where "ID+0" gave 5.
    cdx[header + 510] = 3;
    cdx[header + 504] = 3;
    WriteFile(dir.path() / "old.cdx", cdx);
    ASSERT_EQ(0, data.Open(dir.path() / "old.dbf"));
    // The length comes from the file. Taking 4 because the field is an Integer would misread every
    // entry in the tree.
    EXPECT_EQ(8, data.Tag("ID_TAG")->KeyLength());
    EXPECT_EQ(0, data.Check());
    // Records 1, 2 and 3 hold 3, -1 and 2, so the order by value is 2, 3, 1.
    EXPECT_EQ((std::vector<long>{2, 3, 1}), TagOrder(data, "ID_TAG"));
    // A new key must be written in the 8-byte form too. Value 0 in record 4 belongs between -1 and
    // 2; a 4-byte key among the others would break the order.
    ASSERT_EQ(0, data.AppendStart());
    data.Field("ID").AssignLong(0);
    ASSERT_EQ(0, data.Append());
    EXPECT_EQ(0, data.Check());
    EXPECT_EQ((std::vector<long>{2, 4, 3, 1}), TagOrder(data, "ID_TAG"));
}

// ---------------------------------------------------------------- foreign indexes stay theirs

TEST(ForeignIndexTest, AWritableOpenLeavesAValidForeignIndexUntouched)
{
    NEED_FIXTURE(calls, "foxprodb");
    ScopedTempDir dir;
    CopyFixture(calls, dir.path());
    {
        // The block ends the engine's objects before the files are compared, so that anything
        // written at close or destruction counts as well.
        Code4 code;
        Data4 data(code);
        ASSERT_EQ(0, data.Open(dir.path() / "calls.dbf"));
        ASSERT_EQ(0, data.Go(1));
        // Reading the memo text brings the third file, calls.FPT, into use before the comparison.
        EXPECT_EQ("Nancy told me about", data.Field("NOTES").Text().substr(0, 19));
        ASSERT_EQ(0, data.Close());
    }
    // The comparison is wrapped in EXPECT_TRUE so that a failure prints the file's name and not
    // its binary content.
    for (const char* name : {"calls.dbf", "calls.CDX", "calls.FPT"})
        EXPECT_TRUE(ReadFile(calls / name) == ReadFile(dir.path() / name)) << name << " changed";
}

TEST(ForeignIndexTest, AValidIndexWithAStaleCountOfOursIsNotRebuilt)
{
    // As after another program's change: the count this engine keeps in the master header is old.
    NEED_FIXTURE(calls, "foxprodb");
    ScopedTempDir dir;
    CopyFixture(calls, dir.path());
    fs::path cdxPath = dir.path() / "calls.CDX";
    {
        Code4 code;
        Data4 data(code);
        ASSERT_EQ(0, data.Open(dir.path() / "calls.dbf"));
        ASSERT_EQ(0, data.Go(16));
        // A write makes the engine store its record count in the index, at offset 20 of the master
        // header. SUBJECT is in neither tag's expression, so the keys stay as they are.
        data.Field("SUBJECT").Assign("changed here");
        ASSERT_EQ(0, data.Write());
    }
    std::string cdx = ReadFile(cdxPath);
    EXPECT_EQ(16u, LE32(cdx, 20));
    // 5 disagrees with the 16 records of the table, while the tree itself is still complete. The
    // engine must judge the index by its entries and not by this number alone.
    PutLE32(cdx, 20, 5);
    WriteFile(cdxPath, cdx);
    {
        Code4 code;
        Data4 data(code);
        ASSERT_EQ(0, data.Open(dir.path() / "calls.dbf"));
        EXPECT_EQ(0, data.Check());
    }
    EXPECT_TRUE(cdx == ReadFile(cdxPath)) << "the index was rewritten";
}

TEST(ForeignIndexTest, AForeignIndexThatMissesRecordsIsRebuiltInItsOwnForm)
{
    // A program that knows nothing of the index appended a record.
    NEED_FIXTURE(calls, "foxprodb");
    ScopedTempDir dir;
    CopyFixture(calls, dir.path());
    std::string dbf = ReadFile(dir.path() / "calls.dbf");
    std::size_t headerLength = LE16(dbf, 8), recordLength = LE16(dbf, 10);
    // Fifteen record lengths past the header lies record 16, the last one. Its copy serves as the
    // new record.
    std::string record = dbf.substr(headerLength + 15 * recordLength, recordLength);
    // CALL_ID is the first field and follows the one-byte deletion mark, hence offset 1. It gets a
    // number of its own because the tag is a candidate key and must not hold 16 twice.
    PutLE32(record, 1, 17);
    // Inserted directly after record 16, so an end-of-file mark that follows the records stays
    // behind the new one.
    dbf.insert(headerLength + 16 * recordLength, record);
    // The record count in the table header, at offset 4, must include the new record, as it would
    // after a proper append.
    PutLE32(dbf, 4, 17);
    WriteFile(dir.path() / "calls.dbf", dbf);
    Code4 code;
    Data4 data(code);
    ASSERT_EQ(0, data.Open(dir.path() / "calls.dbf"));
    EXPECT_EQ(0, data.Check());
    data.TagSelect(data.Tag("CALL_ID"));
    ASSERT_EQ(0, data.SeekDouble(17));
    EXPECT_EQ(17, data.RecNo());
    ASSERT_EQ(0, data.Close());
    std::string cdx = ReadFile(dir.path() / "calls.CDX");
    auto tags = TagHeaders(cdx);
    // A rebuild has to keep the 4-byte keys and the options the index came with: 0x64 for the
    // candidate tag and 0x60 for the plain one.
    EXPECT_EQ(4, LE16(cdx, tags["CALL_ID"] + 12));
    EXPECT_EQ(0x64, std::uint8_t(cdx[tags["CALL_ID"] + 14]));
    EXPECT_EQ(0x60, std::uint8_t(cdx[tags["CONTACT_ID"] + 14]));
}

// ---------------------------------------------------------------- companion files

TEST(ForeignTableTest, CompanionFilesAreFoundWhateverTheirCase)
{
    // Creates the files, renames them to three different spellings and then reads, appends and
    // packs. Names must be matched without regard to case, yet kept as they are when files are
    // rewritten.
    ScopedTempDir dir;
    Code4 code;
    code.memSizeMemo = 64;
    Data4 data(code);
    ASSERT_EQ(0, data.Create(dir.path() / "cased", {{"NAME", 'C', 10}, {"NOTES", 'M'}}, {{"NAME_TAG", "NAME"}}));
    ASSERT_EQ(0, data.AppendStart());
    data.Field("NAME").Assign("first");
    data.Field("NOTES").Assign("a memo");
    ASSERT_EQ(0, data.Append());
    ASSERT_EQ(0, data.Close());
    fs::rename(dir.path() / "cased.dbf", dir.path() / "CASED.DBF");
    fs::rename(dir.path() / "cased.cdx", dir.path() / "Cased.CDX");
    fs::rename(dir.path() / "cased.fpt", dir.path() / "cased.Fpt");
    // Neither the case nor the extension matches, so the table itself has to be looked up as well.
    ASSERT_EQ(0, data.Open(dir.path() / "cased"));
    ASSERT_TRUE(data.HasIndex());
    data.TagSelect(data.Tag("NAME_TAG"));
    ASSERT_EQ(0, data.Seek("first"));
    EXPECT_EQ("a memo", data.Field("NOTES").Text());
    ASSERT_EQ(0, data.AppendStart());
    data.Field("NAME").Assign("second");
    data.Field("NOTES").Assign("another memo");
    ASSERT_EQ(0, data.Append());
    ASSERT_EQ(0, data.Pack()); // rewrites every file through the journal
    ASSERT_EQ(0, data.Close());
    std::vector<std::string> names;
    for (auto& e : fs::directory_iterator(dir.path()))
        names.push_back(e.path().filename().string());
    std::sort(names.begin(), names.end());
    // Exactly the three renamed files. A rewrite under the usual lower-case name would show up
    // here as a fourth file, or in place of one of them. Upper-case letters sort before lower-case
    // ones, which gives this order.
    EXPECT_EQ((std::vector<std::string>{"CASED.DBF", "Cased.CDX", "cased.Fpt"}), names);
    ASSERT_EQ(0, data.Open(dir.path() / "CASED.DBF"));
    data.TagSelect(data.Tag("NAME_TAG"));
    ASSERT_EQ(0, data.Seek("second"));
    EXPECT_EQ("another memo", data.Field("NOTES").Text());
    EXPECT_EQ(0, data.Check());
}

TEST(ForeignTableTest, OfTwoOtherSpellingsOfACompanionTheFirstInNameOrderIsRead)
{
    ScopedTempDir dir;
    Code4 code;
    code.memSizeMemo = 64;
    Data4 data(code);
    ASSERT_EQ(0, data.Create(dir.path() / "cased.dbf", {{"NAME", 'C', 10}, {"NOTES", 'M'}}, {}));
    ASSERT_EQ(0, data.AppendStart());
    data.Field("NAME").Assign("first");
    data.Field("NOTES").Assign("a memo");
    ASSERT_EQ(0, data.Append());
    ASSERT_EQ(0, data.Close());
    // "Cased.fpt" sorts before "cased.FPT" (and before "cased.fpt", which is gone).
    fs::rename(dir.path() / "cased.fpt", dir.path() / "Cased.fpt");
    // A decoy with no usable memo content. If the engine took this file, the memo text below could
    // not come out right.
    WriteFile(dir.path() / "cased.FPT", std::string(700, '\xff'));
    ASSERT_EQ(0, data.Open(dir.path() / "cased.dbf"));
    ASSERT_EQ(0, data.Go(1));
    EXPECT_EQ("a memo", data.Field("NOTES").Text());
    ASSERT_EQ(0, data.Close());
}

TEST(ForeignTableTest, UpperCaseCompanionsOfAVisualFoxProTable)
{
    NEED_FIXTURE(calls, "foxprodb");
    ReadOnlyTable table;
    Data4& data = table.data;
    // Opened by its base name, so the table's extension and the upper-case .CDX and .FPT are for
    // the engine to find.
    ASSERT_EQ(0, data.Open(calls / "calls"));
    ASSERT_TRUE(data.HasIndex());
    ASSERT_EQ(0, data.Go(1));
    EXPECT_EQ("Nancy told me about", data.Field("NOTES").Text().substr(0, 19));
}

// ---------------------------------------------------------------- smaller differences

TEST(ForeignTableTest, DbaseThreeFieldsAreNotReadWithVisualFoxProFlags)
{
    // Visual FoxPro keeps field flags, among them one for nullable fields, in bytes of the field
    // descriptor that dBASE III does not define that way. Whatever stands there in an older table
    // must not change how a field is read.
    NEED_FIXTURE(dbase3, "dbase3");
    ReadOnlyTable table;
    Data4& data = table.data;
    ASSERT_EQ(0, data.Open(dbase3 / "a3.dbf"));
    ASSERT_EQ(17, data.NumFields());
    ASSERT_EQ(1, data.RecCount());
    ASSERT_EQ(0, data.Go(1));
    EXPECT_EQ(1, data.Field("NUM").Long());
    EXPECT_EQ("5208", data.Field("SERIES").Text());
    EXPECT_DOUBLE_EQ(12622.84, data.Field("SUM").Double());
    EXPECT_EQ(2018, data.Field("YEAR").Long());
    EXPECT_EQ("12060305083", data.Field("SNILS").Text());
    EXPECT_FALSE(data.Field("CODE").IsNull());
}

TEST(ForeignTableTest, CharacterDecimalsByteIsAWidthOnlyWhereTheRecordLengthSaysSo)
{
    ScopedTempDir dir;
    Code4 code;
    Data4 data(code);
    ASSERT_EQ(0, data.Create(dir.path() / "dec", {{"CODE", 'C', 10}, {"N", 'N', 5}, {"WIDE", 'C', 300}}));
    ASSERT_EQ(0, data.AppendStart());
    data.Field("CODE").Assign("abc");
    data.Field("N").AssignLong(42);
    // The exclamation mark is the 300th character, so a value cut short or read with too small a
    // width would lose it.
    data.Field("WIDE").Assign(std::string(299, 'w') + "!");
    ASSERT_EQ(0, data.Append());
    ASSERT_EQ(0, data.Close());
    // Another writer's decimals byte on CODE: 2 would make it 522 bytes wide.
    std::string dbf = ReadFile(dir.path() / "dec.dbf");
    // The first field descriptor starts at 32, and its decimals byte is at 17. For WIDE the same
    // byte is part of the width, 1 * 256 + 44 = 300. The record length decides: 1 + 10 + 5 + 300 =
    // 316 fits with CODE at 10, whereas 522 would make 828.
    dbf[32 + 17] = 2;
    WriteFile(dir.path() / "dec.dbf", dbf);
    ASSERT_EQ(0, data.Open(dir.path() / "dec.dbf"));
    EXPECT_EQ(10, data.Field("CODE").Len());
    EXPECT_EQ(300, data.Field("WIDE").Len());
    ASSERT_EQ(0, data.Go(1));
    EXPECT_EQ("abc", data.Field("CODE").Text());
    EXPECT_EQ(42, data.Field("N").Long());
    EXPECT_EQ(std::string(299, 'w') + "!", data.Field("WIDE").Text());
}

TEST(ForeignTableTest, BlankSeeksOnDateAndDateTimeTags)
{
    ScopedTempDir dir;
    Code4 code;
    Data4 data(code);
    ASSERT_EQ(0, data.Create(dir.path() / "blank", {{"WHEN", 'T'}, {"DAY", 'D'}},
                             {{"WHEN_TAG", "WHEN"}, {"DAY_TAG", "DAY"}}));
    ASSERT_EQ(0, data.AppendStart());
    ASSERT_EQ(0, data.Field("WHEN").Assign("2024010512:30:15"));
    ASSERT_EQ(0, data.Field("DAY").Assign("20240105"));
    ASSERT_EQ(0, data.Append());
    // Record 2 has both fields blank, and the blank seeks below must end on it and not on record
    // 1.
    ASSERT_EQ(0, data.AppendBlank());
    for (const char* tag : {"WHEN_TAG", "DAY_TAG"}) {
        data.TagSelect(data.Tag(tag));
        for (const char* blank : {"", "        "}) {
            ASSERT_EQ(0, data.Seek(blank)) << tag;
            EXPECT_EQ(2, data.RecNo()) << tag;
        }
    }
    data.TagSelect(data.Tag("WHEN_TAG"));
    // The engine's own texts of a blank date-time (PADR, TTOC(, 1)) seek it too.
    for (const char* blank : {"        00:00:00.000", "        000000"}) {
        ASSERT_EQ(0, data.Seek(blank)) << blank;
        EXPECT_EQ(2, data.RecNo()) << blank;
        // The texts must be accepted for storing as well as for seeking. The current record is the
        // blank one, so its value remains blank.
        ASSERT_EQ(0, data.Field("WHEN").Assign(blank)) << blank;
    }
    // A time without a date, or text that is no time at all, is an error in the argument and not a
    // search that found nothing, so e4parm is expected instead of a not-found code.
    for (const char* bad : {"not a time", "        12:00:00.000", "        99"}) {
        EXPECT_EQ(e4parm, data.Seek(bad)) << bad;
    }
}

TEST(ForeignTableTest, ATableEmptiedByAnotherProgramFindsNothingInItsOldIndex)
{
    ScopedTempDir dir;
    const fs::path path = dir.path() / "emptied.dbf";
    {
        Code4 code;
        Data4 data(code);
        ASSERT_EQ(0, data.Create(path, {{"NAME", 'C', 10}, {"N", 'I'}}, {{"NAME_TAG", "NAME"}, {"N_TAG", "N"}}));
        for (int i = 1; i <= 5; ++i) {
            ASSERT_EQ(0, data.AppendBlank());
            ASSERT_EQ(0, data.Field("NAME").Assign("row" + std::to_string(i)));
            ASSERT_EQ(0, data.Field("N").AssignLong(i));
        }
        ASSERT_EQ(0, data.Close());
    }
    // Emptied as another program does it: no records, the index untouched and no count of ours.
    std::string dbf = ReadFile(path);
    const std::size_t headerLength = LE16(dbf, 8);
    // The count, the records and the end mark have to go together: the header says 0, the file is
    // cut right after the header, and the 0x1A mark is added again.
    PutLE32(dbf, 4, 0);
    dbf.resize(headerLength);
    dbf.push_back('\x1A');
    WriteFile(path, dbf);
    std::string cdx = ReadFile(dir.path() / "emptied.cdx");
    // Clears the engine's count in the index, so that it gives no hint that five entries are left
    // over.
    PutLE32(cdx, 20, 0);
    WriteFile(dir.path() / "emptied.cdx", cdx);

    for (bool readOnly : {true, false}) {
        SCOPED_TRACE(readOnly ? "read-only" : "writable");
        // Each pass starts from the old index with its five keys, whatever the pass before did to
        // the file.
        WriteFile(dir.path() / "emptied.cdx", cdx);
        Code4 code;
        code.readOnly = readOnly;
        Data4 data(code);
        ASSERT_EQ(0, data.Open(path));
        for (const char* tag : {"NAME_TAG", "N_TAG"}) {
            data.TagSelect(data.Tag(tag));
            // The tree still has entries for records 1 to 5 when the table is opened, but none of
            // those records exists. Moving by a tag must end at r4eof and not at a missing record.
            EXPECT_EQ(r4eof, data.Top()) << tag;
            EXPECT_EQ(r4eof, data.Bottom()) << tag;
        }
        data.TagSelect(data.Tag("NAME_TAG"));
        EXPECT_EQ(r4eof, data.Seek("row3"));
        // Finding nothing in an emptied table is an ordinary result and must not raise an error.
        EXPECT_EQ(0, code.ErrorCode());
        if (readOnly)
            continue;
        EXPECT_EQ(0, data.Check());
        // The new record gets number 1, which a left-over entry also carried. Old entries must
        // therefore be really gone by now, not just passed over because the table is empty; Check
        // compares tags and records afterwards.
        ASSERT_EQ(0, data.AppendBlank());
        ASSERT_EQ(0, data.Field("NAME").Assign("new"));
        ASSERT_EQ(0, data.Flush());
        EXPECT_EQ(r4success, data.Seek("new"));
        EXPECT_EQ(r4eof, data.Seek("row3"));
        EXPECT_EQ(0, data.Check());
    }
}

TEST(ForeignTableTest, AGeneralFieldPointingIntoTheMemoHeaderReadsEmptyAndIsReportedOnce)
{
    ScopedTempDir dir;
    const fs::path path = dir.path() / "general.dbf";
    Code4 code;
    code.memSizeMemo = 64;
    int reports = 0;
    // Set on code, which outlives the first Data4, so errors from creating the table would be
    // counted along with those from reading it.
    code.errorCallback = [&reports](int, int, const std::string&, const std::string&) { ++reports; };
    {
        Data4 data(code);
        ASSERT_EQ(0, data.Create(path, {{"PIC", 'G'}, {"NOTES", 'M'}}));
        ASSERT_EQ(0, data.AppendStart());
        ASSERT_EQ(0, data.Field("PIC").Assign("object"));
        ASSERT_EQ(0, data.Field("NOTES").Assign("text"));
        ASSERT_EQ(0, data.Append());
        ASSERT_EQ(0, data.Close());
    }
    // Block 1 of 64 bytes lies inside the 512-byte header; the first field follows the deleted mark.
    std::string dbf = ReadFile(path);
    const std::size_t headerLength = LE16(dbf, 8);
    PutLE32(dbf, headerLength + 1, 1);
    WriteFile(path, dbf);

    Data4 data(code);
    ASSERT_EQ(0, data.Open(path));
    ASSERT_EQ(0, data.Go(1));
    // Repeated reads must give the same empty value without a new report, and NOTES must still be
    // readable between them: one bad pointer does not stop the rest of the record.
    for (int read = 0; read < 3; ++read) {
        EXPECT_EQ("", data.Field("PIC").Str());
        EXPECT_EQ("text", data.Field("NOTES").Str());
    }
    EXPECT_EQ(1, reports);
    // The error code is still set after the later, successful reads of NOTES.
    EXPECT_EQ(e4memoCorrupt, code.ErrorCode());
}

TEST(ForeignTableTest, CurrencyKeepsEveryDigit)
{
    ScopedTempDir dir;
    Code4 code;
    Data4 data(code);
    ASSERT_EQ(0, data.Create(dir.path() / "money", {{"PRICE", 'Y'}}));
    // A currency value is a 64-bit integer counting ten-thousandths, so the limits are
    // 922337203685477.5807 and -922337203685477.5808. A double can't hold that many digits.
    // Further decimals are rounded with halves away from zero: 1.23456 is 12345.6 units and
    // becomes 12346, and -0.00005 is half a unit and becomes -1.
    struct Case {
        const char* text;
        const char* stored;
    } cases[] = {
        {"922337203685.4775", "922337203685.4775"},
        {"922337203685477.5807", "922337203685477.5807"},
        {"-922337203685477.5808", "-922337203685477.5808"},
        {"1.23456", "1.2346"},
        {" 12 ", "12.0000"},
        {"-0.00005", "-0.0001"},
        {"", "0.0000"},
    };
    for (auto& c : cases) {
        ASSERT_EQ(0, data.AppendStart());
        ASSERT_EQ(0, data.Field("PRICE").Assign(c.text)) << c.text;
        ASSERT_EQ(0, data.Append());
        EXPECT_EQ(c.stored, data.Field("PRICE").Text()) << c.text;
    }
    ASSERT_EQ(0, data.AppendStart());
    // One unit above the largest value: it has to be refused, not wrapped to a negative number.
    // Text with something behind the number is refused too.
    EXPECT_EQ(e4fieldType, data.Field("PRICE").Assign("922337203685477.5808"));
    EXPECT_EQ(e4fieldType, data.Field("PRICE").Assign("12abc"));
    // The record is still usable after the two refusals. The fraction .4999 is below one half, so
    // reading it as a whole number drops it.
    ASSERT_EQ(0, data.Field("PRICE").Assign("922337203685477.4999"));
    EXPECT_EQ(922337203685477, data.Field("PRICE").Int64());
    ASSERT_EQ(0, data.Field("PRICE").Assign("-2.5"));
    EXPECT_EQ(-3, data.Field("PRICE").Int64());
    // Stored as 9007199254740990000, which needs more significant bits than a double has. A detour
    // through double on the way in or out would change it.
    ASSERT_EQ(0, data.Field("PRICE").AssignInt64(900719925474099));
    EXPECT_EQ("900719925474099.0000", data.Field("PRICE").Text());
    EXPECT_EQ(900719925474099, data.Field("PRICE").Int64());
    ASSERT_EQ(0, data.Append());
    ASSERT_EQ(0, data.Close());
    if (!PythonHas("dbfread"))
        GTEST_SKIP() << "python3-dbfread is not installed";
    int status = 0;
    std::string out = RunProgram({"/usr/bin/python3", "-c",
                                  "import sys, dbfread\n"
                                  "for r in dbfread.DBF(sys.argv[1]): print(r['PRICE'])\n",
                                  (dir.path() / "money.dbf").string()},
                                 status);
    ASSERT_EQ(0, status) << out;
    // Eight lines for seven cases and one more record: the refused and overwritten values never
    // reached the file. This reader prints whole amounts without decimals, so 12.0000 appears as
    // 12.
    EXPECT_EQ("922337203685.4775\n922337203685477.5807\n-922337203685477.5808\n1.2346\n12\n-0.0001\n0\n"
              "900719925474099\n",
              out);
}

TEST(ForeignTableTest, VisualFoxProNineVarcharVarbinaryAndBlob)
{
    NEED_FIXTURE(vfp, "vfp9");
    ReadOnlyTable table;
    Data4& data = table.data;
    ASSERT_EQ(0, data.Open(vfp / "vfp.dbf"));
    ASSERT_EQ(3, data.RecCount());
    // The three lists are indexed by record number less one. The varbinary values are given in
    // hex, as they are bytes and not text, and the last value of the third list is empty without
    // being null.
    const char* varchar[] = {"qwe", "asd", "zxc"};
    const char* varbinary[] = {"abcdef", "1234", "face8d"};
    const char* varcharBinary[] = {"qwe", "asd", ""};
    for (long r = 1; r <= 3; ++r) {
        ASSERT_EQ(0, data.Go(r));
        EXPECT_EQ(varchar[r - 1], data.Field("VARCHAR").Text());
        EXPECT_EQ(varbinary[r - 1], Hex(data.Field("VARBINARY").Str()));
        EXPECT_EQ(varcharBinary[r - 1], data.Field("VARCHAR_BI").Text());
        EXPECT_FALSE(data.Field("VARCHAR").IsNull());
    }
    ASSERT_EQ(0, data.Go(1));
    EXPECT_EQ("Groot", data.Field("NAME").Text());
    EXPECT_EQ("1.2000", data.Field("CURRENCY").Text());
    // The file's own type letter for this field is W, as the parser method below shows; the engine
    // reports it as X.
    EXPECT_EQ('X', data.Field("BLOB").Type());
    std::string blob = data.Field("BLOB").Str();
    EXPECT_EQ(7146u, blob.size());
    // The blob's bytes, read by another reader taught the field type.
    if (!PythonHas("dbfread"))
        GTEST_SKIP() << "python3-dbfread is not installed";
    // The subclass supplies the two field types the library has to be taught: W follows a memo
    // pointer, and Q hands back the raw bytes.
    const char* script = R"(
import sys, dbfread, hashlib
from dbfread.field_parser import FieldParser
class Parser(FieldParser):
    def parseW(self, field, data):
        return bytes(self.get_memo(self._parse_memo_index(data)) or b'')
    def parseQ(self, field, data):
        return data
r = next(iter(dbfread.DBF(sys.argv[1], parserclass=Parser, encoding='latin-1')))
print(hashlib.sha256(r['BLOB']).hexdigest(), len(r['BLOB']))
)";
    int status = 0;
    std::string out = RunProgram({"/usr/bin/python3", "-c", script, (vfp / "vfp.dbf").string()}, status);
    ASSERT_EQ(0, status) << out;
    // The bytes the engine read are passed as hex on the command line and hashed by the same
    // library. Both programs print hash and length in one format, so their outputs can be compared
    // as text.
    std::string sha = RunProgram({"/usr/bin/python3", "-c",
                                  "import sys, hashlib; print(hashlib.sha256(bytes.fromhex(sys.argv[1])).hexdigest(), "
                                  "len(bytes.fromhex(sys.argv[1])))",
                                  Hex(blob)},
                                 status);
    EXPECT_EQ(out, sha);
}

TEST(ForeignTableTest, VarcharValuesAreWrittenWithTheirLength)
{
    NEED_FIXTURE(vfp, "vfp9");
    ScopedTempDir dir;
    CopyFixture(vfp, dir.path());
    Code4 code;
    Data4 data(code);
    ASSERT_EQ(0, data.Open(dir.path() / "vfp.dbf"));
    ASSERT_EQ(0, data.Go(1));
    // The space at the end is part of a varying value and must survive, unlike in a plain
    // character field, where it couldn't be told from padding.
    ASSERT_EQ(0, data.Field("VARCHAR").Assign("hi "));
    ASSERT_EQ(0, data.Write());
    ASSERT_EQ(0, data.Go(2));
    // Ten characters fill the field completely, which leaves no byte for a length.
    ASSERT_EQ(0, data.Field("VARCHAR").Assign("0123456789"));
    ASSERT_EQ(0, data.Write());
    ASSERT_EQ(0, data.Close());
    std::string dbf = ReadFile(dir.path() / "vfp.dbf");
    std::size_t first = LE16(dbf, 8), width = LE16(dbf, 10);
    // A shorter value ends with its length in the field's last byte: 3 characters, 6 zero bytes
    // and 03 make the 10. The field starts 108 bytes into the record.
    EXPECT_EQ(Hex(std::string("hi \0\0\0\0\0\0\x03", 10)), Hex(dbf.substr(first + 108, 10)));
    // At full width the last byte is a character, "9", and not a length. The flag bit checked
    // below tells the two cases apart.
    EXPECT_EQ("0123456789", dbf.substr(first + width + 108, 10));
    EXPECT_EQ(0x0a20, LE16(dbf, first + 162));         // bit 5 still set: shorter than the width
    EXPECT_EQ(0x0a00, LE16(dbf, first + width + 162)); // bit 5 cleared: full width
    ASSERT_EQ(0, data.Open(dir.path() / "vfp.dbf"));
    ASSERT_EQ(0, data.Go(1));
    EXPECT_EQ("hi ", data.Field("VARCHAR").Text());
    ASSERT_EQ(0, data.Go(2));
    EXPECT_EQ("0123456789", data.Field("VARCHAR").Text());
    // A blank record: empty varying values (their length bits set), nothing null.
    ASSERT_EQ(0, data.AppendBlank());
    ASSERT_EQ(0, data.Go(4));
    EXPECT_EQ("", data.Field("VARCHAR").Text());
    EXPECT_FALSE(data.Field("INTEGER").IsNull());
    ASSERT_EQ(0, data.Close());
    dbf = ReadFile(dir.path() / "vfp.dbf");
    // Three record widths past the first record lies record 4, whose flags match those of record
    // 1, where the value is also shorter than the field.
    EXPECT_EQ(0x0a20, LE16(dbf, first + 3 * width + 162));
}

TEST(ForeignTableTest, ReadOnlyAndWritableOpensCountTheSameRecords)
{
    ScopedTempDir dir;
    Code4 code;
    Data4 data(code);
    ASSERT_EQ(0, data.Create(dir.path() / "count", {{"NAME", 'C', 8}}, {{"NAME_TAG", "NAME"}}));
    for (const char* name : {"a", "b", "c"}) {
        ASSERT_EQ(0, data.AppendStart());
        data.Field("NAME").Assign(name);
        ASSERT_EQ(0, data.Append());
    }
    ASSERT_EQ(0, data.Close());
    std::string good = ReadFile(dir.path() / "count.dbf");
    // The true count is 3. One stored number is too low and the other too high, so neither
    // trusting the header nor taking the smaller or larger number would pass both.
    for (std::uint32_t stored : {1u, 7u}) {
        std::string dbf = good;
        PutLE32(dbf, 4, stored);
        WriteFile(dir.path() / "count.dbf", dbf);
        // readOnly is a setting of Code4, so the reader needs one of its own beside the writer's.
        Code4 readCode;
        readCode.readOnly = true;
        Data4 reader(readCode);
        ASSERT_EQ(0, reader.Open(dir.path() / "count.dbf"));
        EXPECT_EQ(3, reader.RecCount()) << stored;
        ASSERT_EQ(0, reader.Go(3));
        EXPECT_EQ("c", reader.Field("NAME").Text());
        EXPECT_EQ(3, reader.RecCount()) << "after a read, " << stored;
        Data4 writer(code);
        ASSERT_EQ(0, writer.Open(dir.path() / "count.dbf"));
        EXPECT_EQ(3, writer.RecCount()) << stored;
        // The writer opens the table while the reader still has it open, and the reader's count
        // must not change because of it.
        EXPECT_EQ(3, reader.RecCount()) << "beside a writer, " << stored;
    }
}

// ---------------------------------------------------------------- dBASE memo files

TEST(ForeignTableTest, DbaseThreeMemosAreReadAndWritten)
{
    if (!PythonHas("dbf"))
        GTEST_SKIP() << "python3-dbf is not installed";
    ScopedTempDir dir;
    fs::path path = dir.path() / "db3.dbf";
    int status = 0;
    // The second memo, 700 characters, is longer than one 512-byte block, so reading it has to go
    // on into the next block.
    std::string out = RunProgram({"/usr/bin/python3", "-c",
                                  "import sys, dbf\n"
                                  "t = dbf.Table(sys.argv[1], 'NAME C(10); NOTES M', dbf_type='db3')\n"
                                  "t.open(dbf.READ_WRITE)\n"
                                  "t.append(('one', 'first memo'))\n"
                                  "t.append(('two', 'x' * 700))\n"
                                  "t.close()\n",
                                  path.string()},
                                 status);
    ASSERT_EQ(0, status) << out;
    ASSERT_EQ(0x83, std::uint8_t(ReadFile(path)[0]));
    Code4 code;
    Data4 data(code);
    ASSERT_EQ(0, data.Open(path));
    ASSERT_EQ(0, data.Go(1));
    EXPECT_EQ("first memo", data.Field("NOTES").Text());
    ASSERT_EQ(0, data.Go(2));
    EXPECT_EQ(std::string(700, 'x'), data.Field("NOTES").Text());
    data.Field("NOTES").Assign("changed by us");
    ASSERT_EQ(0, data.Write());
    ASSERT_EQ(0, data.Close());
    // The other library reads the table back, so the changed memo must be valid in the dBASE III
    // layout and not just for this engine.
    out = RunProgram({"/usr/bin/python3", "-c",
                      "import sys, dbf\n"
                      "t = dbf.Table(sys.argv[1])\n"
                      "t.open(dbf.READ_ONLY)\n"
                      "for r in t: print(r['notes'].strip()[:20])\n"
                      "t.close()\n",
                      path.string()},
                     status);
    ASSERT_EQ(0, status) << out;
    EXPECT_EQ("first memo\nchanged by us\n", out);
}

TEST(ForeignTableTest, DbaseFourMemosAreReadAndWritten)
{
    // A small dBASE IV table with memo (0x8B) and its .dbt, made here byte by byte.
    ScopedTempDir dir;
    std::string dbf(32, '\0');
    dbf[0] = char(0x8B);
    PutLE32(dbf, 4, 1);
    // Header length: 32 bytes, two descriptors of 32 and the 0x0D that ends them, 97 in all.
    dbf[8] = char(32 + 2 * 32 + 1);
    dbf[10] = char(1 + 5 + 10);
    // Builds one 32-byte field descriptor: name from offset 0, filled up with zeros, type at 11
    // and length at 16.
    auto field = [](const char* name, char type, int length) {
        std::string d(32, '\0');
        std::memcpy(d.data(), name, std::strlen(name));
        d[11] = type;
        d[16] = char(length);
        return d;
    };
    dbf += field("NAME", 'C', 5) + field("NOTES", 'M', 10) + "\x0D";
    // The record is the deletion mark, the 5 characters of NAME and the memo's block number as
    // right-aligned text in 10 places, here block 1.
    dbf += std::string(" hello         1") + "\x1A";
    WriteFile(dir.path() / "db4.dbf", dbf);
    std::string dbt(512, '\0');
    // The first four bytes of the memo file name the next free block. Block 0 is the header and
    // block 1 holds the text, so it is 2.
    PutLE32(dbt, 0, 2);
    dbt[20] = 0;
    dbt[21] = 2; // 512-byte blocks
    std::string text = "dBASE IV memo";
    // A used block starts with this 4-byte mark and a 4-byte length, then the text follows. The
    // explicit length 4 keeps the literal's final zero byte.
    dbt += std::string("\xFF\xFF\x08\x00", 4) + std::string(4, '\0') + text;
    // The stored length includes the 8 bytes before the text: 13 + 8 = 21.
    PutLE32(dbt, 512 + 4, std::uint32_t(text.size() + 8));
    dbt.resize(1024, '\0');
    WriteFile(dir.path() / "db4.dbt", dbt);
    Code4 code;
    Data4 data(code);
    ASSERT_EQ(0, data.Open(dir.path() / "db4.dbf"));
    ASSERT_EQ(0, data.Go(1));
    EXPECT_EQ("hello", data.Field("NAME").Text());
    EXPECT_EQ(text, data.Field("NOTES").Text());
    data.Field("NOTES").Assign("longer text written by us");
    ASSERT_EQ(0, data.Write());
    ASSERT_EQ(0, data.Close());
    std::string written = ReadFile(dir.path() / "db4.dbt");
    // Three blocks of 512. The new text, 33 bytes with its header, would have fitted block 1, but
    // it goes to a new block 2 at offset 1024 and the old block stays.
    ASSERT_EQ(1536u, written.size());
    EXPECT_EQ(3u, LE32(written, 0));
    EXPECT_EQ("ffff0800", Hex(written.substr(1024, 4)));
    EXPECT_EQ(25u + 8u, LE32(written, 1028));
    // 97 bytes of header, then the deletion mark and the 5 characters of NAME. The pointer must
    // keep its right-aligned text form.
    EXPECT_EQ("         2", ReadFile(dir.path() / "db4.dbf").substr(32 + 65 + 6, 10));
    ASSERT_EQ(0, data.Open(dir.path() / "db4.dbf"));
    ASSERT_EQ(0, data.Go(1));
    EXPECT_EQ("longer text written by us", data.Field("NOTES").Text());
    // Compaction and packing leave a dBASE memo file in its own layout.
    ASSERT_EQ(0, data.MemoCompress());
    ASSERT_EQ(0, data.Pack());
    EXPECT_TRUE(written == ReadFile(dir.path() / "db4.dbt"));
    ASSERT_EQ(0, data.Go(1));
    EXPECT_EQ("longer text written by us", data.Field("NOTES").Text());
}

} // namespace
