// Sidecar files: a round trip read back by us and by exiftool, what is written for a list of
// program fields, and sidecars that are kept because they cannot be merged safely.

#include "metadata/ExifMetadata.h"
#include "metadata/XmpNamespaces.h"
#include "metadata/XmpReader.h"
#include "metadata/XmpWriter.h"
#include "platform/base/Text.h"
#include "tests/metadata/xmp/XmpTestSupport.h"
#include "tests/support/TestSupport.h"

#include <gtest/gtest.h>

#include <spawn.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>

using namespace xmptest;
using orquil::test::ReadFile;
using orquil::test::ScopedTempDir;
using orquil::test::WriteFile;

// posix_spawn does not pass the environment on by itself, so RunForOutput hands this one to the
// child.
extern char** environ;

namespace {

// GoogleTest builds a new fixture object for each test, so every test starts with its own empty
// directory and can pick file names without regard to the others. The toolkit is started once,
// before the first test of the suite.
class XmpSidecar : public ::testing::Test {
protected:
    static void SetUpTestSuite() { StartXmp(); }

    // Only the path matters: none of these tests creates the image itself, just the sidecar beside
    // it. WriteXmpSidecar takes the path as UTF-16.
    std::u16string ImagePath(const char* name) const
    {
        return orquil::text::Utf8ToUtf16((m_dir.path() / name).string());
    }
    // Adds .xmp to whatever name it is given, so "photo.jpg" gives photo.jpg.xmp. For a sidecar
    // stored under the base name the caller leaves the image extension out: "IMG_0001" gives
    // IMG_0001.xmp.
    std::filesystem::path SidecarOf(const char* name) const { return m_dir.path() / (std::string(name) + ".xmp"); }

    ScopedTempDir m_dir;
};

/// Runs a program and answers what it wrote to its standard output; empty when it failed.
std::string RunForOutput(const std::vector<std::string>& arguments)
{
    int pipeFds[2];
    if (::pipe(pipeFds) != 0)
        return {};
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    // In the child the write end of the pipe becomes standard output, and the read end, which only
    // the parent uses, is closed.
    posix_spawn_file_actions_adddup2(&actions, pipeFds[1], STDOUT_FILENO);
    posix_spawn_file_actions_addclose(&actions, pipeFds[0]);
    std::vector<char*> argv;
    // The pointers borrow the caller's strings, which outlive the spawn. The list must end with a
    // null pointer.
    for (const std::string& argument : arguments)
        argv.push_back(const_cast<char*>(argument.c_str()));
    argv.push_back(nullptr);
    pid_t child = 0;
    // The program is started without a search through PATH, so the first argument has to be a full
    // path. A result other than 0 means that no child was started.
    const int spawned = posix_spawn(&child, argv[0], &actions, nullptr, argv.data(), environ);
    // The parent must also close its own write end before it reads; as long as that stays open,
    // read waits for more data and never reports the end.
    posix_spawn_file_actions_destroy(&actions);
    ::close(pipeFds[1]);
    std::string output;
    char buffer[4096];
    // The pipe is drained before waitpid. The other way round, a child with more output than the
    // pipe holds would block on writing and never exit.
    for (ssize_t got; spawned == 0 && (got = ::read(pipeFds[0], buffer, sizeof buffer)) > 0;)
        output.append(buffer, static_cast<std::size_t>(got));
    ::close(pipeFds[0]);
    int status = 0;
    // The test of spawned comes first so that waitpid is not called with a pid of 0, which would
    // wait for any child of the process group. Output of a child that ended with an error is
    // dropped, even if some was read.
    if (spawned != 0 || ::waitpid(child, &status, 0) != child || !WIFEXITED(status) || WEXITSTATUS(status) != 0)
        return {};
    return output;
}

// One list with datasets, program fields and EXIF fields together. The caller owns it and must
// release it. The local time 18:05:09 and the GPS time 16:05:09 are the same moment in a
// Copenhagen summer.
CMetadataList* FullList()
{
    // The city name is cut into two literals because a hex escape takes in every hex digit that
    // follows, and the "be" of "benhavn" would become part of \xB8.
    return MakeList(
        TextChain({Text(IptcKey(2, 5), {"Harbour"}), Text(IptcKey(2, 25), {"boat", "s\xC3\xA9jour"}),
                   Text(IptcKey(2, 80), {"Ann", "Bo"}),
                   Text(IptcKey(2, 90), {"K\xC3\xB8"
                                         "benhavn"}),
                   Text(IptcKey(2, 120), {"Boats at dawn"}), Text(IptcKey(2, 55), {"20120714"}),
                   Text(IptcKey(2, 60), {"180509+0000"})}),
        TextChain({Text(2, {"My caption"}), Text(5, {"4"}), Text(8, {"sea", "sky"}), Text(14, {"Blue"})}),
        ExifChain({Ascii(270, "Camera description"), Ascii(271, "Maker"), Ascii(272, "Model 7"), Short(274, 6),
                   Rationals(33434, {{1, 250}}), Rationals(33437, {{28, 10}}), Shorts(34855, {200}),
                   Ascii(36867, "2012:07:14 18:05:09"), Ascii(37521, "05"), Short(37385, 0x19),
                   Bytes(45056, {2, 3, 0, 0}), Ascii(45057, "N"), Rationals(45058, {{55, 1}, {4062, 100}, {0, 1}}),
                   Ascii(45059, "E"), Rationals(45060, {{12, 1}, {34, 1}, {56, 1}}),
                   Rationals(45063, {{16, 1}, {5, 1}, {9, 1}}), Ascii(45085, "2012:07:14")}));
}

TEST_F(XmpSidecar, RoundTripReadBackByUsAndByExiftool)
{
    // The list has no offset field for its EXIF date, so the written offset comes from the zone in
    // force. July in Copenhagen gives the +02:00 expected from exiftool below.
    ScopedTimeZone zone("Europe/Copenhagen");
    CMetadataList* written = FullList();
    // The third argument selects the naming for RAW files: IMG_0001.xmp instead of
    // IMG_0001.CR2.xmp.
    ASSERT_EQ(WriteXmpSidecar(ImagePath("IMG_0001.CR2"), written, true), 1);
    // A RAW file keeps its sidecar under its base name.
    EXPECT_FALSE(std::filesystem::exists(SidecarOf("IMG_0001.CR2")));
    const std::string text = ReadFile(SidecarOf("IMG_0001"));
    ASSERT_FALSE(text.empty());
    // The sidecar has to start without a UTF-8 byte order mark and carry no packet wrapper.
    EXPECT_NE(text.substr(0, 3), "\xEF\xBB\xBF");
    EXPECT_EQ(text.find("<?xpacket"), std::string::npos);
    // The list holds two descriptions, dataset 2:120 "Boats at dawn" and tag 270 "Camera
    // description"; only the first may reach the file.
    EXPECT_EQ(text.find("tiff:ImageDescription"), std::string::npos); // the caption won

    // The second list starts empty, so whatever is found in it can only come from the sidecar
    // text.
    CMetadataList* read = CMetadataList::Create();
    ReadXmpIntoMetadataList(0, nullptr, read, text.c_str());
    for (const std::int32_t key : {IptcKey(2, 5), IptcKey(2, 25), IptcKey(2, 80), IptcKey(2, 90), IptcKey(2, 120),
                                   IptcKey(2, 55), IptcKey(2, 60)}) {
        // A dataset lost on the way gives an empty vector from ValuesOf, which differs from the
        // written values and fails here.
        EXPECT_EQ(ValuesOf(FindDataset(read, key)), ValuesOf(FindDataset(written, key))) << "dataset " << key;
    }
    for (const std::int32_t key : {2, 5, 8, 14})
        EXPECT_EQ(ValuesOf(FindZelField(read, key)), ValuesOf(FindZelField(written, key))) << "field " << key;
    for (const std::uint16_t tag : {271, 272, 36867, 37521, 45057, 45059, 45085})
        EXPECT_EQ(AsciiOf(FindField(read, tag)), AsciiOf(FindField(written, tag))) << "tag " << tag;
    // These are compared as numbers and not pair by pair, because the same value may return as
    // other fractions, as the latitude does below.
    for (const std::uint16_t tag : {33434, 33437, 45058, 45060, 45063}) {
        const ExifMetadataItem* field = FindField(read, tag);
        ASSERT_NE(field, nullptr) << "tag " << tag;
        double back = 0;
        double original = 0;
        Exif::GetDouble(*field, &back);
        Exif::GetDouble(*FindField(written, tag), &original);
        EXPECT_DOUBLE_EQ(back, original) << "tag " << tag;
    }
    // Decimal minutes come back as seconds with up to seven decimals: 40.62' is 40' 37.2".
    const auto latitude = RationalsOf(FindField(read, 45058));
    // Stops the test before the indexing below if a component is missing.
    ASSERT_EQ(latitude.size(), 3u);
    EXPECT_EQ(latitude[1], (std::pair<std::uint32_t, std::uint32_t>{40, 1}));
    // Dividing the pair leaves the choice of denominator open: 372/10 and 3720/100 both pass.
    EXPECT_DOUBLE_EQ(static_cast<double>(latitude[2].first) / latitude[2].second, 37.2);
    std::int32_t value = 0;
    Exif::GetInt(*FindField(read, 274), &value);
    EXPECT_EQ(value, 6);
    Exif::GetInt(*FindField(read, 37385), &value);
    // In XMP the flash value is split into a structure: 0x19 is fired, return 0 and mode 3.
    // Reading has to put the same bits together again.
    EXPECT_EQ(value, 0x19);
    read->Release();
    written->Release();

    // Everything above has been checked and both lists are released by now, so a machine without
    // exiftool skips only the second reader.
    if (!std::filesystem::exists("/usr/bin/exiftool"))
        GTEST_SKIP() << "exiftool is not installed";
    // The expected lines depend on these options: -G1 puts the group before each name, -n leaves
    // numbers unformatted and -struct keeps the flash structure on one line.
    const std::string tags = RunForOutput({"/usr/bin/exiftool", "-a", "-s", "-s", "-G1", "-n", "-struct", "-charset",
                                           "UTF8", SidecarOf("IMG_0001").string()});
    ASSERT_FALSE(tags.empty());
    // Latitude is 55 + 40.62/60 = 55.677, longitude 12 + 34/60 + 56/3600 = 12.5822222..., exposure
    // 1/250 = 0.004. The sub-second text "05" follows the seconds as .05.
    for (const char* expected : {
             "[XMP-dc] Title: Harbour",
             "[XMP-dc] Description: Boats at dawn",
             "[XMP-dc] Subject: [boat,s\xC3\xA9jour]",
             "[XMP-dc] Creator: [Ann,Bo]",
             "[XMP-photoshop] City: K\xC3\xB8"
             "benhavn",
             "[XMP-photoshop] DateCreated: 2012:07:14 18:05:09Z",
             "[XMP-tiff] Make: Maker",
             "[XMP-tiff] Orientation: 6",
             "[XMP-exif] ExposureTime: 0.004",
             "[XMP-exif] FNumber: 2.8",
             "[XMP-exif] DateTimeOriginal: 2012:07:14 18:05:09.05+02:00",
             "[XMP-exif] GPSLatitude: 55.677",
             "[XMP-exif] GPSLongitude: 12.5822222",
             "[XMP-exif] GPSDateTime: 2012:07:14 16:05:09Z",
             "[XMP-exif] GPSVersionID: 2.3.0.0",
             "[XMP-exif] Flash: {Fired=True,Function=False,Mode=3,RedEyeMode=False,Return=0}",
             "[XMP-xmp] Label: Blue",
         }) {
        // A search for part of the text, so further digits after 12.5822222 do no harm. A failure
        // prints all of the exiftool output.
        EXPECT_NE(tags.find(expected), std::string::npos) << expected << "\n" << tags;
    }
    EXPECT_NE(tags.find("Caption: My caption"), std::string::npos) << tags;
}

TEST_F(XmpSidecar, ProgramFieldsAloneMakeASidecarOfTheirOwn)
{
    CMetadataList* list = MakeList(nullptr, TextChain({Text(2, {"Only this"})}), nullptr);
    ASSERT_EQ(WriteXmpSidecar(ImagePath("photo.jpg"), list), 1);
    list->Release();
    const std::string text = ReadFile(SidecarOf("photo.jpg"));
    EXPECT_NE(text.find("<orquil:caption>Only this</orquil:caption>"), std::string::npos) << text;
    // With only program fields in the list, the Dublin Core namespace must not even be declared.
    EXPECT_EQ(text.find("xmlns:dc"), std::string::npos) << text;
    // Looks through the whole file for a zero byte, such as a string terminator written along with
    // the text.
    EXPECT_EQ(text.find('\0'), std::string::npos);
    // An empty path with no list is reported as failure by 0.
    EXPECT_EQ(WriteXmpSidecar(u"", nullptr), 0);
}

TEST_F(XmpSidecar, NewValuesMergeIntoTheOldSidecar)
{
    CMetadataList* first = MakeList(TextChain({Text(IptcKey(2, 90), {"Oslo"})}), nullptr, nullptr);
    ASSERT_EQ(WriteXmpSidecar(ImagePath("a.jpg"), first), 1);
    first->Release();
    // The second list knows nothing of the city, so "Oslo" can be in the final text only if the
    // old sidecar was read and merged.
    CMetadataList* second = MakeList(nullptr, TextChain({Text(5, {"3"})}), nullptr);
    ASSERT_EQ(WriteXmpSidecar(ImagePath("a.jpg"), second), 1);
    second->Release();
    const std::string text = ReadFile(SidecarOf("a.jpg"));
    EXPECT_NE(text.find("Oslo"), std::string::npos);
    EXPECT_NE(text.find("<orquil:rating>3</orquil:rating>"), std::string::npos);
}

TEST_F(XmpSidecar, NothingToWriteKeepsTheSidecarAndDropsAnEmptyOne)
{
    CMetadataList* empty = MakeList(nullptr, nullptr, nullptr);
    // An item with no fields is added by hand because MakeList leaves out null chains altogether.
    // The list therefore has an item but still nothing to write.
    CZelMetadataItem* noFields = CZelMetadataItem::Create(nullptr);
    empty->AddItem(noFields);
    noFields->Release();

    WriteFile(SidecarOf("kept.jpg"), "<x:xmpmeta xmlns:x=\"adobe:ns:meta/\"/>");
    EXPECT_EQ(WriteXmpSidecar(ImagePath("kept.jpg"), empty), 1);
    // The text must be the same byte for byte, so the sidecar may not be parsed and written out
    // again either.
    EXPECT_EQ(ReadFile(SidecarOf("kept.jpg")), "<x:xmpmeta xmlns:x=\"adobe:ns:meta/\"/>");

    // A sidecar of zero length holds nothing worth keeping: it is removed, and the call still
    // answers 1.
    WriteFile(SidecarOf("empty.jpg"), "");
    EXPECT_EQ(WriteXmpSidecar(ImagePath("empty.jpg"), empty), 1);
    EXPECT_FALSE(std::filesystem::exists(SidecarOf("empty.jpg")));

    EXPECT_EQ(WriteXmpSidecar(ImagePath("none.jpg"), empty), 1);
    EXPECT_FALSE(std::filesystem::exists(SidecarOf("none.jpg")));
    empty->Release();
}

TEST_F(XmpSidecar, ASidecarThatIsNotXmpIsKeptNotReplaced)
{
    // Plain text, XMP that breaks off inside a tag, and binary data. The last needs its length of
    // 3, since a string built up to the first zero byte would be empty.
    const std::vector<std::string> contents = {
        "notes from another program",
        "<x:xmpmeta xmlns:x=\"adobe:ns:meta/\"><rdf:RDF",
        std::string("\x00\x01\x02", 3),
    };
    for (const std::string& content : contents) {
        WriteFile(SidecarOf("odd.jpg"), content);
        CMetadataList* list = MakeList(nullptr, TextChain({Text(2, {"caption"})}), nullptr);
        // The caption is worth writing, so 0 here comes from the refusal to replace the old
        // content.
        EXPECT_EQ(WriteXmpSidecar(ImagePath("odd.jpg"), list), 0);
        list->Release();
        EXPECT_EQ(ReadFile(SidecarOf("odd.jpg")), content);
    }
    // A directory in the place of the sidecar must make the write fail and must still be there
    // afterwards.
    std::filesystem::create_directory(SidecarOf("folder.jpg"));
    CMetadataList* list = MakeList(nullptr, TextChain({Text(2, {"caption"})}), nullptr);
    EXPECT_EQ(WriteXmpSidecar(ImagePath("folder.jpg"), list), 0);
    EXPECT_TRUE(std::filesystem::is_directory(SidecarOf("folder.jpg")));
    list->Release();
}

TEST_F(XmpSidecar, ASidecarThatCannotBeReadIsKept)
{
    const std::string content = "<x:xmpmeta xmlns:x=\"adobe:ns:meta/\"/>";
    WriteFile(SidecarOf("locked.jpg"), content);
    // Anyone may create and replace files in the directory, so a failure in the child comes from
    // the unreadable sidecar and not from the directory's mode.
    ASSERT_EQ(::chmod(m_dir.path().c_str(), 0777), 0);
    // Mode 0200 lets the owner write but not read.
    ASSERT_EQ(::chmod(SidecarOf("locked.jpg").c_str(), 0200), 0);
    // Root can read a file whatever its mode, so the check has to run without root's rights. They
    // are given up in a child process, which leaves the test process as it was. Only the exit
    // status comes back: 77 means the rights could not be dropped.
    const int status = orquil::test::RunInChild([&] {
        if (!orquil::test::DropPrivileges())
            return 77;
        CMetadataList* list = MakeList(nullptr, TextChain({Text(2, {"caption"})}), nullptr);
        const int result = WriteXmpSidecar(ImagePath("locked.jpg"), list);
        list->Release();
        // The write is meant to fail, so its result 0 becomes the exit status for success.
        return result == 0 ? 0 : 1;
    });
    // Makes the file readable again for the comparison below, and does so before the skip can
    // leave the test.
    ASSERT_EQ(::chmod(SidecarOf("locked.jpg").c_str(), 0600), 0);
    if (status == 77)
        GTEST_SKIP() << "cannot give up root";
    EXPECT_EQ(status, 0);
    EXPECT_EQ(ReadFile(SidecarOf("locked.jpg")), content);
}

} // namespace
