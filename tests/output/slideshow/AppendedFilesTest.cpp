/*
 * Drives a container that keeps named entries behind the bytes of an existing program file, and
 * checks it through listings, raw bytes and an outside reader in Python. Each test gets a fresh
 * 21-byte base file in a temporary folder, so the first entry's data starts at offset 21. Behind
 * the data comes a directory of little-endian 32-bit numbers, then the directory's offset and an
 * eight-byte signature. Some error codes are cleared by reading them and others stay, so the order
 * of the GetError calls matters.
 */
#include "output/slideshow/AppendedFiles.h"

#include "tests/support/TestSupport.h"

#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include <unistd.h>

namespace appended_files_test {

namespace fs = std::filesystem;
using orquil::slideshow::CAppendedFiles;

// A file that can't be opened gives an empty string, so a missing container shows up as a failed
// comparison.
std::string Bytes(const fs::path& path)
{
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
}

// Writes the lowest byte first whatever the machine's own order: 0x01020304 goes out as 04 03 02
// 01.
void PutU32(std::string& out, std::uint32_t value)
{
    for (int i = 0; i < 4; ++i)
        out.push_back(static_cast<char>(value >> (8 * i)));
}

// The Python script further down spells out the same eight bytes, so a change to one needs the
// same change to the other.
const std::string kSignature("\x27\x3D\x26\x29\x31\x25\x3C\x36", 8);

class AppendedFiles : public ::testing::Test {
protected:
    void SetUp() override
    {
        path = dir.path() / "player.bin";
        orquil::test::WriteFile(path, base);
    }
    bool OpenForWriting() { return files.Open(path.u16string(), 1) == 1; }
    int Add(int index, const std::string& name, const std::string& data)
    {
        return files.AddFromMemory(index, name.data(), static_cast<int>(name.size()), data.data(),
                                   static_cast<int>(data.size()));
    }
    std::string Name(int index)
    {
        std::string name(files.GetName(index, nullptr, 0), '\0');
        files.GetName(index, name.data(), static_cast<unsigned>(name.size()));
        return name;
    }
    std::string Data(int index)
    {
        std::string data(files.Read(index, nullptr, 0), '\0');
        if (!data.empty()) {
            // The call announces ten bytes more than the entry holds and expects the entry's own
            // length back, so Read has to stop at the end of the entry.
            EXPECT_EQ(files.Read(index, data.data(), static_cast<unsigned>(data.size()) + 10), data.size());
        }
        return data;
    }
    /// name=data pairs in directory order.
    static std::string ListingOf(CAppendedFiles& reader)
    {
        // The reader is an argument so that the open container and a freshly opened one go through
        // the same calls. Data E under an empty name comes out as "=E;".
        std::string out;
        for (int i = 0; i < reader.GetCount(); ++i) {
            std::string name(reader.GetName(i, nullptr, 0), '\0');
            reader.GetName(i, name.data(), static_cast<unsigned>(name.size()));
            std::string data(reader.Read(i, nullptr, 0), '\0');
            reader.Read(i, data.data(), static_cast<unsigned>(data.size()));
            out += name + "=" + data + ";";
        }
        return out;
    }
    /// The listing of the open container, and of the file read afresh (a writer holds it alone,
    /// so the fresh read comes after closing, and the container is opened again).
    std::string Listing()
    {
        const std::string open = ListingOf(files);
        files.Close();
        CAppendedFiles reader;
        const std::string fresh = reader.Open(path.u16string(), 0) ? ListingOf(reader) : "unreadable";
        reader.Close();
        EXPECT_TRUE(OpenForWriting());
        // When the two views differ, both are returned with a bar between them, so the comparison
        // with the expected listing fails and shows what each one held.
        return open == fresh ? open : open + " | " + fresh;
    }

    // Members are destroyed in reverse order, so the container goes before the folder that holds
    // its file.
    orquil::test::ScopedTempDir dir;
    fs::path path;
    const std::string base = "MZ-base-program-bytes";
    CAppendedFiles files;
};

TEST_F(AppendedFiles, AddInsertRemoveRenameRead)
{
    ASSERT_TRUE(OpenForWriting());
    EXPECT_EQ(files.GetCount(), 0);
    EXPECT_EQ(files.DataStart(), base.size());
    // The steps run in table order on one file, each starting from the listing that the step
    // before it left. Removing {3, 0} from z, alpha, m, b, c takes b and z and leaves alpha, m, c.
    struct Step {
        const char* what;
        std::function<int()> run;
        const char* listing;
    } steps[] = {
        {"add at 0 to nothing appends", [&] { return Add(0, "a", "AAA"); }, "a=AAA;"},
        {"add at -1 appends", [&] { return Add(-1, "b", "BB"); }, "a=AAA;b=BB;"},
        {"add at count appends", [&] { return Add(2, "c", "C"); }, "a=AAA;b=BB;c=C;"},
        {"insert before the first", [&] { return Add(0, "z", "ZZZZ"); }, "z=ZZZZ;a=AAA;b=BB;c=C;"},
        {"insert in the middle", [&] { return Add(2, "m", "M"); }, "z=ZZZZ;a=AAA;m=M;b=BB;c=C;"},
        {"rename", [&] { return files.SetName(1, "alpha", 5); }, "z=ZZZZ;alpha=AAA;m=M;b=BB;c=C;"},
        {"remove two", [&] { int which[] = {3, 0}; return files.Remove(2, which, nullptr, nullptr); },
         "alpha=AAA;m=M;c=C;"},
        {"empty name", [&] { return Add(-1, "", "E"); }, "alpha=AAA;m=M;c=C;=E;"},
    };
    for (const Step& step : steps) {
        EXPECT_EQ(step.run(), 1) << step.what;
        // Asked before Listing, which closes and reopens the container, so the code belongs to the
        // step itself.
        EXPECT_EQ(files.GetError(), 0) << step.what;
        EXPECT_EQ(Listing(), step.listing) << step.what;
        // The base never changes, and the file ends in the signature.
        const std::string bytes = Bytes(path);
        EXPECT_EQ(bytes.substr(0, base.size()), base) << step.what;
        EXPECT_EQ(bytes.substr(bytes.size() - 8), kSignature) << step.what;
    }
    // Offsets follow one another from the data start.
    EXPECT_EQ(Data(0), "AAA");
    char part[2] = {};
    // Starting one byte into AAA leaves two, and both come back. Starting at 3, the entry's
    // length, is an error and not an empty read; its code 1300 is gone after one GetError.
    EXPECT_EQ(files.ReadAt(0, 1, part, 2), 2u);
    EXPECT_EQ(std::string(part, 2), "AA");
    EXPECT_EQ(files.ReadAt(0, 3, part, 2), 0u);
    EXPECT_EQ(files.GetError(), 1300);
    EXPECT_EQ(files.GetError(), 0);
    const void* mapped = nullptr;
    orquil::slideshow::MappedEntry* map = files.Map(2, &mapped);
    ASSERT_NE(map, nullptr);
    EXPECT_EQ(std::memcmp(mapped, "C", 1), 0);
    EXPECT_EQ(CAppendedFiles::Unmap(map), 1);
}

TEST_F(AppendedFiles, AnEmptyNameIsATwelveByteRecord)
{
    ASSERT_TRUE(OpenForWriting());
    ASSERT_EQ(Add(-1, "", "xyz"), 1);
    std::string expected = base + "xyz";
    // The data ends at 21 + 3 = 24, where the directory starts with its count. The record holds
    // name length 0, offset 21 and size 3, and the trailer repeats 24 as the directory's place,
    // which makes 24 + 4 + 12 + 4 + 8 = 52 bytes.
    PutU32(expected, 1);
    PutU32(expected, 0);
    // Offsets count from the start of the file, not from the end of the base.
    PutU32(expected, static_cast<std::uint32_t>(base.size()));
    PutU32(expected, 3);
    PutU32(expected, static_cast<std::uint32_t>(base.size() + 3));
    expected += kSignature;
    EXPECT_EQ(Bytes(path), expected);
}

TEST_F(AppendedFiles, RemovingEveryEntryLeavesTheBase)
{
    ASSERT_TRUE(OpenForWriting());
    ASSERT_EQ(Add(-1, "one", "1111"), 1);
    ASSERT_EQ(Add(-1, "two", "22"), 1);
    int all[] = {1, 0};
    int calls = 0;
    // The lambda has no captures, so the counter arrives through the context pointer. Returning 1
    // lets the removal go on; unexpected arguments return 0, which cancels it and fails the
    // assertion on Remove.
    auto count = [](void* context, int, int total, int one, int zero) {
        ++*static_cast<int*>(context);
        return total == 2 && one == 1 && zero == 0 ? 1 : 0;
    };
    ASSERT_EQ(files.Remove(2, all, &calls, count), 1);
    EXPECT_EQ(calls, 2);
    // With the last entry the directory, its offset and the signature go too, and the bare base
    // opens again as a container with no entries.
    EXPECT_EQ(Bytes(path), base);
    files.Close();
    ASSERT_TRUE(OpenForWriting());
    EXPECT_EQ(files.GetCount(), 0);
}

TEST_F(AppendedFiles, ACancelledOrBadRemoveChangesNothing)
{
    ASSERT_TRUE(OpenForWriting());
    ASSERT_EQ(Add(-1, "one", "1111"), 1);
    ASSERT_EQ(Add(-1, "two", "22"), 1);
    const std::string before = Bytes(path);
    // With two entries the highest index is 1. Remove answers a bad index with 1300, which clears
    // when read; Read answers one with 400, which stays.
    int past[] = {2};
    EXPECT_EQ(files.Remove(1, past, nullptr, nullptr), 0);
    EXPECT_EQ(files.GetError(), 1300);
    EXPECT_EQ(files.GetError(), 0);
    int first[] = {0};
    // A 0 from the callback is a cancel, not a failure: Remove returns 0 but leaves no error code.
    EXPECT_EQ(files.Remove(1, first, nullptr, [](void*, int, int, int, int) { return 0; }), 0);
    EXPECT_EQ(files.GetError(), 0);
    EXPECT_EQ(Bytes(path), before);
    EXPECT_EQ(files.GetCount(), 2);
    // A container whose folder takes no new file keeps its old directory readable.
    fs::permissions(dir.path(), fs::perms::owner_read | fs::perms::owner_exec);
    // A process with full rights, such as root, can write to the folder in spite of its
    // permissions, so the check runs just where they bind.
    if (::access(dir.path().c_str(), W_OK) != 0) {
        EXPECT_EQ(files.Remove(1, first, nullptr, nullptr), 0);
        EXPECT_EQ(files.GetError(), 100);
        EXPECT_EQ(Bytes(path), before);
    }
    // Write permission comes back so that the folder can be emptied afterwards.
    fs::permissions(dir.path(), fs::perms::owner_all);
}

TEST_F(AppendedFiles, ErrorsAndTheirStickiness)
{
    CAppendedFiles closed;
    EXPECT_EQ(closed.GetCount(), 0);
    EXPECT_EQ(closed.GetError(), 500);
    EXPECT_EQ(closed.GetError(), 500);
    closed.Close();
    EXPECT_EQ(closed.Open((dir.path() / "missing").u16string(), 0), 0);
    EXPECT_EQ(closed.GetError(), 1000);
    EXPECT_EQ(closed.GetError(), 0);
    // Seven bytes are one too few to hold even the signature.
    orquil::test::WriteFile(dir.path() / "tiny", "1234567");
    EXPECT_EQ(closed.Open((dir.path() / "tiny").u16string(), 0), 0);
    EXPECT_EQ(closed.GetError(), 200);

    ASSERT_TRUE(OpenForWriting());
    ASSERT_EQ(Add(-1, "a", "A"), 1);
    files.Close();
    ASSERT_EQ(files.Open(path.u16string(), 0), 1);
    EXPECT_EQ(files.SetName(0, "b", 1), 0);
    EXPECT_EQ(files.GetError(), 1100);
    EXPECT_EQ(files.Read(1, nullptr, 0), 0u);
    EXPECT_EQ(files.GetError(), 400);
    // After an index error nothing works until the container is opened again.
    EXPECT_EQ(files.GetCount(), 0);
    EXPECT_EQ(files.GetError(), 400);
    // Open clears the 400 without a Close before it.
    ASSERT_EQ(files.Open(path.u16string(), 0), 1);
    EXPECT_EQ(files.GetCount(), 1);
}

TEST_F(AppendedFiles, StreamedInsertions)
{
    ASSERT_TRUE(OpenForWriting());
    ASSERT_EQ(Add(-1, "last", "LL"), 1);
    // BeginAdd fixes the position, the WriteData calls bring the bytes in pieces, and EndAdd
    // supplies the name and the total size, here 2 + 4 = 6.
    orquil::slideshow::PendingInsert* pending = files.BeginAdd(0);
    ASSERT_NE(pending, nullptr);
    EXPECT_EQ(files.WriteData("st", 2), 1);
    EXPECT_EQ(files.WriteData("ream", 4), 1);
    EXPECT_EQ(files.EndAdd(pending, "first", 5, 6), 1);
    EXPECT_EQ(Listing(), "first=stream;last=LL;");
    EXPECT_EQ(files.EndAdd(nullptr, "x", 1, 0), 0);
    EXPECT_EQ(files.GetError(), 1300);
}

TEST_F(AppendedFiles, AddFromAFile)
{
    ASSERT_TRUE(OpenForWriting());
    orquil::test::WriteFile(dir.path() / "picture.jpg", std::string(5000, 'p'));
    const std::string name("picture.jpg", 12); // the terminating zero counted
    EXPECT_EQ(files.AddFromFile(-1, name.data(), 12, (dir.path() / "picture.jpg").u16string()), 1);
    EXPECT_EQ(files.Read(0, nullptr, 0), 5000u);
    EXPECT_EQ(files.AddFromFile(-1, "x", 1, (dir.path() / "nothing").u16string()), 0);
    EXPECT_EQ(files.GetError(), 1000);
    EXPECT_EQ(files.GetCount(), 1);
}

TEST_F(AppendedFiles, HostileDirectoriesAreRefused)
{
    // Each a base with a forged directory and trailer: nothing of it is trusted past the file.
    auto forged = [&](std::uint32_t count, std::uint32_t nameLength, std::uint32_t offset, std::uint32_t size,
                      std::int64_t directoryShift) {
        // In the sound case the data runs from 21 to 25 and the directory starts at 25. The shift
        // changes just the offset stored in the trailer, and the name is one byte whatever length
        // is claimed, so each bad case bends a single number.
        std::string bytes = base + "DATA";
        const std::uint32_t directory = static_cast<std::uint32_t>(bytes.size() + directoryShift);
        PutU32(bytes, count);
        PutU32(bytes, nameLength);
        bytes += "n";
        PutU32(bytes, offset);
        PutU32(bytes, size);
        PutU32(bytes, directory);
        bytes += kSignature;
        return bytes;
    };
    const std::uint32_t b = static_cast<std::uint32_t>(base.size());
    // The claimed name would start at 33, and 33 + 0xFFFFFFF0 wraps to 17 in 32-bit arithmetic, so
    // a sum of that width would look as if it lay inside the file. In the gap case the data ends
    // at 23, and two loose bytes before the directory are enough for a refusal.
    struct Case {
        const char* what;
        std::string bytes;
        bool opens;
    } cases[] = {
        {"sound", forged(1, 1, b, 4, 0), true},
        {"count beyond the file", forged(0x10000000, 1, b, 4, 0), false},
        {"name longer than the file", forged(1, 0xFFFFFFF0, b, 4, 0), false},
        {"data past the directory", forged(1, 1, b, 400, 0), false},
        {"offset past the file", forged(1, 1, 0x7FFFFFF0, 4, 0), false},
        {"directory offset past the file", forged(1, 1, b, 4, 100000), false},
        {"gap before the directory", forged(1, 1, b, 2, 0), false},
    };
    for (const Case& c : cases) {
        orquil::test::WriteFile(path, c.bytes);
        CAppendedFiles reader;
        EXPECT_EQ(reader.Open(path.u16string(), 0), c.opens ? 1 : 0) << c.what;
        EXPECT_EQ(reader.GetError(), c.opens ? 0 : 200) << c.what;
    }
}

TEST_F(AppendedFiles, AddsPastTwoGibibytesAreRefused)
{
    ASSERT_TRUE(OpenForWriting());
    orquil::slideshow::PendingInsert* pending = files.BeginAdd(-1);
    ASSERT_NE(pending, nullptr);
    // No data is written; the size given to EndAdd is what gets refused. 0x7FFFFFF0 is 16 short of
    // 2^31, so behind the 21 base bytes the data would end 5 past it.
    EXPECT_EQ(files.EndAdd(pending, "huge", 4, 0x7FFFFFF0), 0);
    EXPECT_EQ(files.GetError(), 1300);
    EXPECT_EQ(Bytes(path), base);
    EXPECT_EQ(files.GetCount(), 0);
}

TEST_F(AppendedFiles, APythonReaderAgrees)
{
    if (!orquil::test::HaveProgram("/usr/bin/python3"))
        GTEST_SKIP() << "no python3";
    ASSERT_TRUE(OpenForWriting());
    ASSERT_EQ(Add(-1, "settings", "S1"), 1);
    // Inserting in front moves the data as well: offsets follow the directory order, not the order
    // of the calls, which gives 21, 3021 and 3026.
    ASSERT_EQ(Add(0, "image0.jpg", std::string(3000, 'i')), 1);
    ASSERT_EQ(Add(1, "", "quiet"), 1);
    files.Close();
    const fs::path script = dir.path() / "reader.py";
    // The script's last assert demands that the directory end exactly where the 12-byte trailer
    // begins. A failed assert ends Python with a nonzero status.
    orquil::test::WriteFile(script, R"(import struct, sys
data = open(sys.argv[1], 'rb').read()
assert data[-8:] == bytes([0x27, 0x3D, 0x26, 0x29, 0x31, 0x25, 0x3C, 0x36])
(directory,) = struct.unpack('<I', data[-12:-8])
(count,) = struct.unpack('<I', data[directory:directory + 4])
at = directory + 4
for _ in range(count):
    (length,) = struct.unpack('<I', data[at:at + 4]); at += 4
    name = data[at:at + length]; at += length
    offset, size = struct.unpack('<II', data[at:at + 8]); at += 8
    print(name.decode(), offset, size, data[offset:offset + size][:8].decode())
assert at == len(data) - 12
)");
    int status = -1;
    const std::string out = orquil::test::RunProgram({"/usr/bin/python3", script.string(), path.string()}, &status);
    EXPECT_EQ(status, 0);
    const std::size_t b = base.size();
    // The entry without a name prints as a line that starts with a space.
    EXPECT_EQ(out, "image0.jpg " + std::to_string(b) + " 3000 iiiiiiii\n" + " " + std::to_string(b + 3000) +
                       " 5 quiet\n" + "settings " + std::to_string(b + 3005) + " 2 S1\n");
}

} // namespace appended_files_test
