// The shared parts of the archive plug-ins: which member paths are safe, which members a listing
// offers, and how a member reaches its destination.

#include "qxm/AM_Archive/ArchiveKit.h"

#include "ArchiveTestSupport.h"
#include "tests/support/TestSupport.h"

#include <cstring>
#include <gtest/gtest.h>
#include <sys/stat.h>

namespace orquil::qxm::archive {
namespace {

using orquil::test::ScopedTempDir;

// Both kinds of slash separate parts, empty and "." parts vanish, and a directory ends in exactly
// one slash while a file loses its own. Refused are a ".." part even where the path would stay
// inside, as in "a/..", a leading slash, a letter followed by a colon, and a name with nothing
// left in it.
TEST(ArchiveKit, MemberPathsAreNormalisedOrRefused)
{
    struct Case {
        const char* stored;
        bool directory;
        const char* expected; // null: refused
    };
    const Case cases[] = {
        {"a/b.jpg", false, "a/b.jpg"},
        {"a\\b.jpg", false, "a/b.jpg"},
        {"./a//./b.jpg", false, "a/b.jpg"},
        {"dir/", true, "dir/"},
        {"dir", true, "dir/"},
        {"../evil.txt", false, nullptr},
        {"a/../../evil.txt", false, nullptr},
        {"a/..", false, nullptr},
        {"..\\evil.txt", false, nullptr},
        {"/etc/passwd", false, nullptr},
        {"\\windows\\x", false, nullptr},
        {"C:\\x.txt", false, nullptr},
        {"c:x.txt", false, nullptr},
        {"./", true, nullptr},
        {"", false, nullptr},
        {"a..b/..c", false, "a..b/..c"},
        {"a/", false, "a"},
        {"a/b/", true, "a/b/"},
        {"a//", true, "a/"},
        {"a/./b", false, "a/b"},
        {"a/b\\c", false, "a/b/c"},
        {"x:y/z", false, nullptr},
        {"1:y/z", false, "1:y/z"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.stored);
        const auto name = NormaliseMemberName(c.stored, c.directory);
        // A name that is refused by mistake shows up as "<refused>" beside the expected text,
        // instead of an empty optional being read.
        if (c.expected == nullptr)
            EXPECT_FALSE(name.has_value());
        else
            EXPECT_EQ(name.value_or("<refused>"), c.expected);
    }
    EXPECT_TRUE(NormaliseMemberName(std::string(kMaxMemberPath, 'x'), false).has_value());
    EXPECT_FALSE(NormaliseMemberName(std::string(kMaxMemberPath + 1, 'x'), false).has_value());
    // The limit counts the slash a directory gains: kMaxMemberPath letters fit as a file, but as a
    // directory they come to one character too many.
    EXPECT_FALSE(NormaliseMemberName(std::string(kMaxMemberPath, 'x'), true).has_value());
}

TEST(ArchiveKit, BrokenUtf8BecomesValid)
{
    EXPECT_EQ(ToValidUtf8("caf\xC3\xA9"), "caf\xC3\xA9");
    // 0xE9 announces a three-byte character, yet a '.' follows. Only the lead byte is replaced, so
    // the extension survives.
    EXPECT_EQ(ToValidUtf8("caf\xE9.jpg"), "caf_.jpg");
    EXPECT_EQ(ToValidUtf8("\xC0\xAF"), "__"); // overlong '/'
    // These bytes would decode to the surrogate 0xD800, which UTF-8 does not allow. Each byte gets
    // its own underscore.
    EXPECT_EQ(ToValidUtf8("\xED\xA0\x80"), "___");
    // A four-byte character that lacks its last byte is replaced byte by byte as well.
    EXPECT_EQ(ToValidUtf8("\xF0\x9F\x98"), "___");
}

TEST(ArchiveKit, ListingLeavesOutLinksAndWhatLiesBehindThem)
{
    using Kind = RawEntry::Kind;
    // "linked-dir/" looks like a folder by its slash but is a link by its kind, so it must hide
    // "linked-dir/x" just as "link" hides "link/passwd" and the deeper "link/sub/x".
    const std::vector<RawEntry> entries = {
        {"photos/a.jpg", 0, 10, 0, false, Kind::File},         {"link", 1, 0, 0, false, Kind::Link},
        {"link/passwd", 2, 5, 0, false, Kind::File},           {"link/sub/x", 3, 5, 0, false, Kind::File},
        {"../escape.jpg", 4, 5, 0, false, Kind::File},         {"fifo", 5, 0, 0, false, Kind::Other},
        {"photos\\b.jpg", 6, 7, 1600000000, true, Kind::File}, {"empty/", 7, 0, 0, false, Kind::File},
        {"linked-dir/", 8, 0, 0, false, Kind::Link},           {"linked-dir/x", 9, 1, 0, false, Kind::File},
    };
    const auto members = BuildMembers(entries);
    std::vector<std::string> names;
    for (const ArchiveMember& member : members)
        names.push_back(member.name);
    EXPECT_EQ(names, (std::vector<std::string>{"photos/a.jpg", "photos/b.jpg", "empty/"}));
    // The entry was given as Kind::File; its trailing slash alone makes it a directory.
    EXPECT_TRUE(members[2].directory);
    // The position stays the entry's place in the archive, 6, and does not become its index in the
    // filtered list, 1. The stored name likewise keeps its backslash beside the normalised one.
    EXPECT_EQ(members[1].position, 6u);
    EXPECT_EQ(members[1].storedName, "photos\\b.jpg");
    EXPECT_EQ(members[1].fileTime, AmpFileTimeFromUnix(1600000000));
}

TEST(ArchiveKit, RecordsCarryTheMemberAndAreFoundAgain)
{
    ArchiveMember big{"big.bin", "big.bin", 0, 5'000'000'000ull, 0, false, false, true};
    ArchiveMember dir{"sub/", "sub/", 1, 0, 0, true, false, true};
    ArchiveMember secret{"secret.txt", "secret.txt", 2, 3, 0, false, true, true};
    const std::vector<ArchiveMember> members = {big, dir, secret};
    AMP_FileInfo record;
    FillRecord(big, 0, record);
    // 5,000,000,000 does not fit in 32 bits. The size field stops at its maximum instead of
    // wrapping round to 705,032,704, and fullSize carries the real value.
    EXPECT_EQ(record.size, 0xFFFFFFFFu);
    EXPECT_EQ(record.fullSize, 5'000'000'000ull);
    FillRecord(secret, 2, record);
    EXPECT_EQ(record.flags, AMP_FILE_ENCRYPTED);
    EXPECT_EQ(FindMember(members, record), 2u);

    record.memberIndex = 0; // a stale hint: found by path
    EXPECT_EQ(FindMember(members, record), 2u);
    FillRecord(dir, 1, record);
    EXPECT_EQ(record.flags, AMP_FILE_DIRECTORY);
    // A folder is found even when the record names it without the trailing slash that the member
    // has.
    std::strcpy(record.name, "sub");
    EXPECT_EQ(FindMember(members, record), 1u);
    // The index in the record is still 1 here, so this also shows that the hint alone does not
    // decide: the name has to match, and the search has to stop at the end of the array.
    std::memset(record.name, 'x', sizeof record.name); // no terminator
    EXPECT_FALSE(FindMember(members, record).has_value());
}

TEST(ArchiveKit, OutputToMemoryStaysInsideTheBuffer)
{
    ArchiveMember member{"a.bin", "a.bin", 0, 4, 0, false, false, true};
    // The buffer is twice the member's size, so a write past the four declared bytes would show up
    // among the dots.
    std::string buffer(8, '.');
    AMP_DecodeOutput output{0, 0, nullptr, buffer.data(), nullptr, 0};
    MemberOutput sink;
    EXPECT_EQ(sink.Begin(output, member, 3), kErrorTooLarge); // the host's buffer is smaller
    ASSERT_EQ(sink.Begin(output, member, 4), AMP_OK);
    EXPECT_EQ(sink.Write("abc", 3), AMP_OK);
    // Three bytes are in and two more would make five of four. The block is refused whole; not
    // even the 'd' that would still fit is copied.
    EXPECT_EQ(sink.Write("de", 2), AMP_ERROR_DAMAGED); // more than the archive declared
    EXPECT_EQ(buffer, "abc.....");
    EXPECT_EQ(sink.Finish(), AMP_ERROR_DAMAGED); // and less than it declared
}

/// Both roads of a member to its file: an unnamed file linked into place, and the named temporary
/// file renamed into place where the file system refuses unnamed ones.
/// A road of a member to its file.
struct OutputRoad {
    // Handed to SetUnnamedFilesForTest; false forces the named temporary file.
    bool unnamed;
    // Handed to SetLinkByDescriptorForTest; it matters only for an unnamed file, as a named one is
    // renamed.
    bool linkByDescriptor;
    // Becomes the suffix of the test's name, so it may hold only letters, digits and underscores.
    const char* name;
};

// Runs each TEST_P below once per road. The two switches are set outside the MemberOutput objects,
// so they must be in place before a test body calls Begin.
class MemberOutputRoads : public ::testing::TestWithParam<OutputRoad> {
protected:
    void SetUp() override
    {
        SetUnnamedFilesForTest(GetParam().unnamed);
        SetLinkByDescriptorForTest(GetParam().linkByDescriptor);
    }
    // The switches outlast the fixture. Without this reset, tests that run later would inherit the
    // last road instead of the default, true for both.
    void TearDown() override
    {
        SetUnnamedFilesForTest(true);
        SetLinkByDescriptorForTest(true);
    }
};

INSTANTIATE_TEST_SUITE_P(ArchiveKit, MemberOutputRoads,
                         ::testing::Values(OutputRoad{true, true, "Unnamed"},
                                           OutputRoad{true, false, "UnnamedLinkedThroughProc"},
                                           OutputRoad{false, true, "NamedTemporary"}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_P(MemberOutputRoads, OutputFileAppearsWholeOrNotAtAll)
{
    ScopedTempDir folder;
    const auto destination = folder.path() / "photos" / "a.bin";
    const std::string path = destination.string();
    ArchiveMember member{"photos/a.bin", "photos/a.bin", 0, 4, AmpFileTimeFromUnix(1600000000), false, false, true};
    AMP_DecodeOutput output{0, 0, path.c_str(), nullptr, nullptr, 0};
    {
        MemberOutput sink;
        ASSERT_EQ(sink.Begin(output, member, 4), AMP_OK); // makes the folder "photos"
        EXPECT_EQ(sink.Write("ab", 2), AMP_OK);
        // The bytes are written, but the destination name must not exist before Finish.
        EXPECT_FALSE(std::filesystem::exists(destination));
    } // abandoned: nothing is left behind
    EXPECT_FALSE(std::filesystem::exists(destination));
    // The folder made by Begin stays, but it has to be empty: a named temporary file must go with
    // the sink too.
    EXPECT_EQ(std::distance(std::filesystem::directory_iterator(folder.path() / "photos"), {}), 0);

    MemberOutput sink;
    ASSERT_EQ(sink.Begin(output, member, 4), AMP_OK);
    EXPECT_EQ(sink.Write("abcd", 4), AMP_OK);
    EXPECT_EQ(sink.Finish(), AMP_OK);
    EXPECT_EQ(test::ReadAll(destination), "abcd");
    struct stat status {};
    ASSERT_EQ(::stat(path.c_str(), &status), 0);
    // The time makes the round trip from Unix seconds to the member's file time and back to the
    // same second.
    EXPECT_EQ(status.st_mtime, 1600000000);
}

TEST_P(MemberOutputRoads, OutputReplacesAFileOnlyWhenCompleteWithItsOwnPermissions)
{
    // A strict umask does not reach the extracted file's permissions.
    struct Umask {
        // Under 077 a file created with 0644 would end up as 0600, so the permission check at the
        // end fails if the mode is left to the umask. The mask belongs to the whole process, hence
        // the restoring destructor.
        mode_t saved = ::umask(077);
        ~Umask() { ::umask(saved); }
    } strict;
    ScopedTempDir folder;
    const auto destination = folder.path() / "a.bin";
    const std::string path = destination.string();
    orquil::test::WriteFile(destination, "old");
    ArchiveMember member{"a.bin", "a.bin", 0, 4, 0, false, false, true};
    AMP_DecodeOutput output{0, 0, path.c_str(), nullptr, nullptr, 0};
    // The order matters: the incomplete pass must come first and leave "old" in place, because the
    // complete pass expects to find it before it writes "abcd".
    for (const bool complete : {false, true}) {
        SCOPED_TRACE(complete);
        MemberOutput sink;
        ASSERT_EQ(sink.Begin(output, member, 4), AMP_OK);
        EXPECT_EQ(sink.Write("abc", 3), AMP_OK);
        EXPECT_EQ(test::ReadAll(destination), "old");
        if (complete) {
            EXPECT_EQ(sink.Write("d", 1), AMP_OK);
            EXPECT_EQ(sink.Finish(), AMP_OK);
        } else {
            // Three of the four declared bytes have arrived.
            EXPECT_EQ(sink.Finish(), AMP_ERROR_DAMAGED); // a member cut short
        }
        EXPECT_EQ(test::ReadAll(destination), complete ? "abcd" : "old");
        // Nothing but the destination is left in its folder.
        EXPECT_EQ(std::distance(std::filesystem::directory_iterator(folder.path()), {}), 1);
    }
    // Each extraction of several into one folder gets a file of its own.
    const std::string other = (folder.path() / "b.bin").string();
    AMP_DecodeOutput second{0, 0, other.c_str(), nullptr, nullptr, 0};
    MemberOutput first;
    MemberOutput next;
    ASSERT_EQ(first.Begin(output, member, 4), AMP_OK);
    // The same member serves both sinks; the output's path, not the member's name, decides where
    // the file goes.
    ASSERT_EQ(next.Begin(second, member, 4), AMP_OK);
    EXPECT_EQ(next.Write("wxyz", 4), AMP_OK);
    EXPECT_EQ(first.Write("1234", 4), AMP_OK);
    // Writes and finishes are interleaved, so a temporary file shared within the folder would mix
    // "1234" with "wxyz" or vanish under the second Finish.
    EXPECT_EQ(next.Finish(), AMP_OK);
    EXPECT_EQ(first.Finish(), AMP_OK);
    EXPECT_EQ(test::ReadAll(destination), "1234");
    EXPECT_EQ(test::ReadAll(folder.path() / "b.bin"), "wxyz");
    for (const std::string& file : {path, other}) {
        struct stat status {};
        ASSERT_EQ(::stat(file.c_str(), &status), 0);
        EXPECT_EQ(status.st_mode & 0777, 0644u) << file;
    }
}

TEST_P(MemberOutputRoads, AFolderInTheWayStaysAndTheMemberFails)
{
    ScopedTempDir folder;
    const auto destination = folder.path() / "a.bin";
    std::filesystem::create_directory(destination);
    // With a file inside, the folder cannot be replaced by a plain rename or removal, and its loss
    // would be noticed.
    orquil::test::WriteFile(destination / "inside", "kept");
    const std::string path = destination.string();
    ArchiveMember member{"a.bin", "a.bin", 0, 4, 0, false, false, true};
    AMP_DecodeOutput output{0, 0, path.c_str(), nullptr, nullptr, 0};
    MemberOutput sink;
    // The roads may notice the folder at different steps. The chain stops at the first failure and
    // checks only that the error is the same.
    std::int32_t result = sink.Begin(output, member, 4);
    if (result == AMP_OK && (result = sink.Write("abcd", 4)) == AMP_OK)
        result = sink.Finish();
    EXPECT_EQ(result, kErrorDestination);
    EXPECT_TRUE(std::filesystem::is_directory(destination));
    EXPECT_EQ(test::ReadAll(destination / "inside"), "kept");
    EXPECT_EQ(std::distance(std::filesystem::directory_iterator(folder.path()), {}), 1);
}

TEST(ArchiveKit, OutputNeverGoesThroughALinkOnTheWay)
{
    ScopedTempDir folder;
    ScopedTempDir elsewhere;
    // The link stands for one that is already on disk when extraction starts, so dropping links
    // from the listing cannot help here; Begin itself must refuse the path.
    std::filesystem::create_directory_symlink(elsewhere.path(), folder.path() / "photos");
    const std::string path = (folder.path() / "photos" / "a.bin").string();
    ArchiveMember member{"photos/a.bin", "photos/a.bin", 0, 1, 0, false, false, true};
    AMP_DecodeOutput output{0, 0, path.c_str(), nullptr, nullptr, 0};
    MemberOutput sink;
    EXPECT_EQ(sink.Begin(output, member, 1), kErrorOutside);
    EXPECT_TRUE(std::filesystem::is_empty(elsewhere.path()));
}

TEST(ArchiveKit, ErrorTextsForTheOwnCodes)
{
    char text[200];
    EXPECT_EQ(GetErrorText(static_cast<std::uint32_t>(kErrorOutside), text, sizeof text), 0);
    EXPECT_NE(std::string(text).find("outside"), std::string::npos);
    char small[8];
    EXPECT_EQ(GetErrorText(static_cast<std::uint32_t>(kErrorOutside), small, sizeof small), 0);
    // A text too long for the buffer is cut to seven characters and the terminator, and the call
    // still succeeds.
    EXPECT_EQ(std::strlen(small), 7u);
    // A code the kit does not know gives a non-zero result, as does a missing buffer even when its
    // stated size is 10.
    EXPECT_NE(GetErrorText(static_cast<std::uint32_t>(-1200), text, sizeof text), 0);
    EXPECT_NE(GetErrorText(static_cast<std::uint32_t>(kErrorOutside), nullptr, 10), 0);
}

} // namespace
} // namespace orquil::qxm::archive
