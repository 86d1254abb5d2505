// The per-item rules of the metadata, develop, rotation and auto-exposure commands.

#include "manage/MetadataCommandSteps.h"

#include "core/DescriptionFile.h"
#include "core/ReplaceFileSafely.h"
#include "imaging/DevelopSettingsText.h"
#include "imageio/AutoExposeImageFile.h"
#include "platform/base/Text.h"
#include "tests/support/TestSupport.h"

#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>
#include <string>

namespace orquil::browser {
namespace {

// Checks the rules that metadata removal, tag toggling, rotation, develop, description export and
// discarding of originals apply to single items. Most tests are tables of cases: the commands get
// plain candidates and callbacks, and the results are compared with recorded calls, log lines and
// counts. For metadata removal, RemoveMetadataFromItems returns the items whose files were
// rewritten and FinishMetadataRemoval takes that list, in that order. The fake item below appends
// a word to its steps string for each catalogue call, so one comparison checks both which calls
// came and their order. Tests that need real files work in a temporary folder.
struct FakeItem : IMetadataRemovalItem {
    explicit FakeItem(std::u16string path) : path(std::move(path)) {}
    std::u16string Path() override { return path; }
    void ResetFileInfo() override { steps += "reset,"; }
    void DropCachedMetadata() override { steps += "drop,"; }
    void ClearCatalogueFields() override { steps += "clear,"; }
    void SaveRecord(bool afterExif) override { steps += afterExif ? "save1," : "save0,"; }
    void SetEmbedPending(bool pending) override { steps += pending ? "embed1," : "embed0,"; }
    std::u16string path;
    std::string steps;
};

// The writer callback succeeds here, so the step string depends on the choice alone. It is
// compared after both calls have run, and so covers the removal and the finishing together.
TEST(RemoveMetadataSteps, ChoicesDecideWhatTheCatalogueLoses)
{
    struct Case {
        const char* name;
        RemoveMetadataChoice choice;
        std::string steps;
    };
    // The choice lists EXIF and IPTC, program XMP, then catalogue. Dropping the cached metadata
    // and the save flag follow the first. Clearing the fields needs both the second and the third.
    // The embed flag is touched when program XMP goes: 0 if the catalogue is cleared too, 1 if the
    // catalogue keeps its data. So {true, false, true} gives neither clear nor embed, although the
    // catalogue box is set.
    const Case cases[] = {
        {"all three", {true, true, true}, "reset,drop,clear,save1,embed0,"},
        {"EXIF and program XMP, catalogue kept", {true, true, false}, "reset,drop,save1,embed1,"},
        {"program XMP only, catalogue kept", {false, true, false}, "reset,save0,embed1,"},
        {"program XMP and catalogue", {false, true, true}, "reset,clear,save0,embed0,"},
        {"EXIF only: catalogue box means nothing", {true, false, true}, "reset,drop,save1,"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        FakeItem item(u"/p/a.jpg");
        std::vector<std::pair<bool, bool>> asked;
        ProcessingLog log;
        const auto processed = RemoveMetadataFromItems(
            {&item}, c.choice,
            [&](const std::u16string&, bool exif, bool xmp) {
                // The two flags are recorded to show that the writer is asked once per item and
                // gets the file choices unchanged, without the catalogue choice.
                asked.emplace_back(exif, xmp);
                return 1;
            },
            log);
        FinishMetadataRemoval(processed, c.choice);
        EXPECT_EQ(item.steps, c.steps);
        ASSERT_EQ(asked.size(), 1u);
        EXPECT_EQ(asked[0], std::make_pair(c.choice.exifAndIptc, c.choice.programXmp));
        EXPECT_TRUE(log.empty());
    }
}

// A writer result of 0 means the file was not rewritten. Such an item gets no catalogue call, not
// even the reset, and is left out of the returned list, so the finishing step cannot reach it
// either.
TEST(RemoveMetadataSteps, FileThatCannotBeRewrittenKeepsItsCatalogueDataAndIsLogged)
{
    FakeItem good(u"/p/good.jpg");
    FakeItem bad(u"/p/locked.jpg");
    FakeItem after(u"/p/after.jpg");
    ProcessingLog log;
    const RemoveMetadataChoice all{true, true, true};
    // The null entry is passed over without a log line and without ending the run: four entries
    // give two processed items and one logged failure.
    const auto processed = RemoveMetadataFromItems(
        {&good, &bad, nullptr, &after}, all,
        [](const std::u16string& path, bool, bool) { return path == u"/p/locked.jpg" ? 0 : 1; }, log);
    FinishMetadataRemoval(processed, all);

    EXPECT_EQ(bad.steps, "");
    EXPECT_EQ(good.steps, "reset,drop,clear,save1,embed0,");
    EXPECT_EQ(after.steps, good.steps) << "one failure does not stop the run";
    ASSERT_EQ(processed.size(), 2u);
    EXPECT_EQ(processed[0], &good);
    EXPECT_EQ(processed[1], &after);
    ASSERT_EQ(log.size(), 1u);
    EXPECT_EQ(log[0], (ProcessingLogLine{kOperationString, kRemoveMetadataFailedReason, kRemoveMetadataDetail,
                                         u"/p/locked.jpg"}));
}

// Uses real files to check the order of the two halves: new files must be in place before any
// catalogue data goes, because a replacement can still fail after its writer has reported success.
TEST(RemoveMetadataSteps, FilesStandTogetherBeforeTheCatalogueLosesItsCopy)
{
    namespace fs = std::filesystem;
    orquil::test::ScopedTempDir dir;
    auto write = [](const fs::path& file, const std::string& bytes) { std::ofstream(file, std::ios::binary) << bytes; };
    auto read = [](const fs::path& file) {
        std::ifstream in(file, std::ios::binary);
        return std::string(std::istreambuf_iterator<char>(in), {});
    };
    const fs::path lost = dir.path() / "lost.jpg";
    FakeItem first(orquil::text::Utf8ToUtf16((dir.path() / "a.jpg").string()));
    FakeItem failing(orquil::text::Utf8ToUtf16(lost.string()));
    FakeItem last(orquil::text::Utf8ToUtf16((dir.path() / "c.jpg").string()));
    for (FakeItem* item : {&first, &failing, &last})
        write(orquil::text::Utf16ToUtf8(item->path), "with metadata");
    // Starts with a text that cannot pass the later check for an empty string, so the test also
    // fails if the writer is never called for the last item.
    std::string firstStepsWhileWriting = "not asked";
    ProcessingLog log;
    const RemoveMetadataChoice all{true, true, true};
    // As the metadata writer inside a batch: the new version goes to a file made beside the
    // picture and is left to the batch to put in place.
    const auto processed = RemoveMetadataFromItems(
        {&first, &failing, &last}, all,
        [&](const std::u16string& path, bool, bool) {
            std::u16string resolved;
            const std::u16string made = MakeReplacementFile(path, resolved);
            // An empty name means no replacement file could be made, and 0 reports this as a
            // failed item.
            if (made.empty())
                return 0;
            const fs::path madeFile(orquil::text::Utf16ToUtf8(made));
            write(madeFile, "without");
            // Once deferred, the new file is left to the batch. If the batch does not take it, the
            // callback still has to remove it, or it would stay behind beside the picture.
            if (!SafeReplaceBatch::Defer(path, made)) {
                fs::remove(madeFile);
                return 0;
            }
            // The callback still returns 1 for this item, so the failure can show only when the
            // batch puts files in place. The item must then lose its success: no catalogue steps,
            // one log line, and no place in the returned list.
            if (path == failing.path)
                fs::remove(madeFile); // lost before the batch ends: it cannot take its place
            // By now the first item's writer has long returned 1. Its steps must still be empty,
            // which shows that success of the writer alone does not start the catalogue changes.
            if (path == last.path)
                firstStepsWhileWriting = first.steps;
            return 1;
        },
        log);
    FinishMetadataRemoval(processed, all);

    EXPECT_EQ(read(dir.path() / "a.jpg"), "without");
    EXPECT_EQ(read(dir.path() / "c.jpg"), "without");
    // The picture keeps its old bytes because the replacement was written to a separate file and
    // never took its name.
    EXPECT_EQ(read(lost), "with metadata");
    EXPECT_EQ(firstStepsWhileWriting, "") << "the catalogue kept its copy until the file stood";
    EXPECT_EQ(first.steps, "reset,drop,clear,save1,embed0,");
    EXPECT_EQ(last.steps, first.steps);
    EXPECT_EQ(failing.steps, "") << "a file left as it was keeps its catalogue data";
    EXPECT_EQ(processed, (std::vector<IMetadataRemovalItem*>{&first, &last}));
    ASSERT_EQ(log.size(), 1u);
    EXPECT_EQ(log[0].path, failing.path);
    EXPECT_EQ(log[0].reason, kRemoveMetadataFailedReason);
}

TEST(RemoveMetadataSteps, CancelStopsBeforeTheNextItem)
{
    FakeItem first(u"/p/1.jpg");
    FakeItem second(u"/p/2.jpg");
    int calls = 0;
    ProcessingLog log;
    // The cancel question is put before an item. It sees calls at 0 before the first and lets it
    // run, then at 1 before the second and stops. The first item stays in the returned list, so
    // work already done can still be finished.
    const auto processed = RemoveMetadataFromItems(
        {&first, &second}, {}, [&](const std::u16string&, bool, bool) { return ++calls, 1; }, log,
        [&] { return calls == 1; });
    EXPECT_EQ(processed.size(), 1u);
    EXPECT_EQ(second.steps, "");
}

// The result is the state to set: false removes the tag, true sets it, and no value means there is
// nothing to change. Removal needs all files to be tagged already; a single untagged file turns
// the result to true.
TEST(TagToggle, AllTaggedUntagMixedTagFoldersIgnored)
{
    struct Case {
        const char* name;
        std::vector<TagItem> items;
        std::optional<bool> state;
    };
    // In each row the first flag marks a folder, the second a tag. Folders count neither way:
    // {true, true} before {false, false} leaves one untagged file, so the answer is true, while an
    // untagged folder between two tagged files does not spoil the answer false.
    const Case cases[] = {
        {"all tagged", {{false, true}, {false, true}}, false},
        {"none tagged", {{false, false}, {false, false}}, true},
        {"mixed, first tagged", {{false, true}, {false, false}}, true},
        {"mixed, first untagged", {{false, false}, {false, true}}, true},
        {"a tagged folder first does not count", {{true, true}, {false, false}}, true},
        {"an untagged folder among tagged files", {{false, true}, {true, false}, {false, true}}, false},
        {"folders only", {{true, false}, {true, true}}, std::nullopt},
        {"nothing", {}, std::nullopt},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(ChooseTagState(c.items), c.state);
    }
}

TEST(AutoRotateOrientation, OfferedOnlyForTurningValues)
{
    // The value is text, so the table also covers input that is not a clean number. Trailing text
    // after a 6 does no harm, but a letter before it does, and empty text is refused. The
    // twenty-digit value is beyond the range of a 64-bit integer; it fixes the answer for
    // overflow, which differs from that for a plain 9.
    const std::map<std::u16string, bool> cases = {
        {u"6", true},   {u"8", true},  {u"3", true},  {u"0", false},  {u"1", false}, {u"5", false},
        {u"9", false},  {u"", false},  {u"x6", false}, {u"6 (turn)", true}, {u"01", false},
        {u"99999999999999999999", true},
    };
    for (const auto& [text, allowed] : cases)
        EXPECT_EQ(OrientationAllowsAutoRotate(text), allowed) << orquil::text::Utf16ToUtf8(text);
}

TEST(RotationRoad, PixelsOrDevelopSettings)
{
    struct Case {
        bool jpeg, developed, original;
        int type;
        bool pixels;
    };
    // An image type above 1 or a saved original leads to pixels whatever the other flags say.
    // Otherwise only a JPEG without develop settings is turned in its pixels. Thus {true, true,
    // false, 1} goes to the settings, and the same file with a saved original goes back to pixels.
    const Case cases[] = {
        {true, false, false, 1, true},   // plain JPEG: lossless transform
        {true, true, false, 1, false},   // developed JPEG: a step in its settings
        {false, false, false, 1, false}, // a RAW file: settings
        {false, false, false, 2, true},  // image type above 1
        {true, true, true, 1, true},     // a saved original: pixels
        {false, true, false, 3, true},
    };
    for (const Case& c : cases)
        EXPECT_EQ(RotatesInPixels(c.jpeg, c.developed, c.original, c.type), c.pixels)
            << c.jpeg << c.developed << c.original << c.type;
}

TEST(DevelopApplyFilter, SkipsAndReasons)
{
    struct Case {
        const char* name;
        DevelopCandidate candidate;
        DevelopTarget target;
    };
    // The candidate lists media file, image, image type, exists, read-only. The checks run in that
    // order of weight: what is no develop target is skipped first, then a missing file is
    // reported, then a read-only one. The first row relies on the defaults describing a file that
    // can be worked on.
    const Case cases[] = {
        {"plain image", {}, DevelopTarget::Work},
        {"media file", {true, true, 1, true, false}, DevelopTarget::Skip},
        {"not an image", {false, false, 1, true, false}, DevelopTarget::Skip},
        {"image type 2", {false, true, 2, true, false}, DevelopTarget::Skip},
        {"missing", {false, true, 1, false, false}, DevelopTarget::Missing},
        {"missing and read-only: missing first", {false, true, 1, false, true}, DevelopTarget::Missing},
        {"read-only", {false, true, 1, true, true}, DevelopTarget::ReadOnly},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(ClassifyDevelopTarget(c.candidate), c.target);
    }
    // The numbers are written out so that a changed constant fails here; comparing the constants
    // with themselves would not notice it.
    EXPECT_EQ(kMissingReason, 1363u);
    EXPECT_EQ(kReadOnlyReason, 22022u);
}

// Gives each test an empty folder of its own. The process id keeps test processes running side by
// side apart, and within one process the folder is removed before the next test creates it again.
// The description file tests use it as well.
class ReplaceOriginalTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        folder = std::filesystem::temp_directory_path() / ("replace-original-" + std::to_string(::getpid()));
        std::filesystem::create_directories(folder);
    }
    void TearDown() override { std::filesystem::remove_all(folder); }
    // Replaces any earlier content and returns the full path as UTF-16. The stream is a temporary
    // that closes at the end of its statement, so the bytes are in the file before the caller goes
    // on.
    std::u16string Write(const std::string& name, const std::string& bytes)
    {
        std::ofstream(folder / name, std::ios::binary) << bytes;
        return orquil::text::Utf8ToUtf16((folder / name).string());
    }
    // Binary mode keeps the line ends as stored. A missing file reads as an empty string, so a
    // test that cares about existence has to ask separately.
    std::string Read(const std::string& name)
    {
        std::ifstream in(folder / name, std::ios::binary);
        return {std::istreambuf_iterator<char>(in), {}};
    }
    std::filesystem::path folder;
};

TEST_F(ReplaceOriginalTest, NewFileTakesTheNameAndTheReadOnlyMode)
{
    const auto original = Write("photo.jpg", "old");
    const auto fresh = Write("zel1.tmp", "new");
    ::chmod((folder / "photo.jpg").c_str(), 0444);
    ASSERT_TRUE(ReplaceOriginalWithNewFile(original, fresh));
    EXPECT_EQ(Read("photo.jpg"), "new");
    EXPECT_FALSE(std::filesystem::exists(folder / "zel1.tmp"));
    struct stat info {};
    ASSERT_EQ(::stat((folder / "photo.jpg").c_str(), &info), 0);
    // The new file was created with ordinary permissions, so 0444 can only have been carried over
    // from the original. The mask removes the file type bits that st_mode also holds.
    EXPECT_EQ(info.st_mode & 0777, 0444u);
}

TEST_F(ReplaceOriginalTest, FailedRenameLeavesTheOriginalByteForByte)
{
    // The length is given because the text holds a zero byte, at which a string built from the
    // bare literal would end.
    const std::string bytes("\xFF\xD8\xFF\xE0 original bytes\0\x01", 20);
    const auto original = Write("photo.jpg", bytes);
    const auto fresh = Write("zel2.tmp", "corrected");
    // The plus sign turns the lambda into a plain function pointer. Returning -1 with errno set is
    // how rename reports failure, so the error path runs without a disk fault.
    const auto failingRename = +[](const char*, const char*) {
        errno = EIO;
        return -1;
    };
    EXPECT_FALSE(ReplaceOriginalWithNewFile(original, fresh, failingRename));
    EXPECT_EQ(Read("photo.jpg"), bytes);
    // The new file is removed on failure too, so a failed replacement leaves no temporary file
    // beside the picture.
    EXPECT_FALSE(std::filesystem::exists(folder / "zel2.tmp"));
}


TEST_F(ReplaceOriginalTest, DescriptionExportSkipsNamesALineCannotHoldAndFlattensCaptions)
{
    const auto path = orquil::text::Utf8ToUtf16((folder / "descript.ion").string());
    // A line from an earlier export, there to show that the file is written anew and not added to.
    Write("descript.ion", "stale.jpg from before\r\n");
    // Five entries split three ways. A quote in a name would clash with the quotes put around
    // names with spaces, and a line break would cut the line in two, so those two names are
    // skipped and reported. The empty caption counts neither as described nor as skipped. The
    // remaining two are written.
    const auto result = ExportDescriptions(path, {{"a.jpg", "one\r\ntwo\nthree\rfour"},
                                                  {"say \"cheese\".jpg", "quoted"},
                                                  {"two\nlines.jpg", "broken"},
                                                  {"no caption.jpg", ""},
                                                  {"my photo.jpg", "spaced"}});
    EXPECT_EQ(result.described, 2);
    EXPECT_TRUE(result.written);
    EXPECT_EQ(result.skipped, (std::vector<std::string>{"say \"cheese\".jpg", "two\nlines.jpg"}));
    const std::string text = Read("descript.ion");
    EXPECT_EQ(text.find("stale.jpg"), std::string::npos) << text;
    // Each line break in the caption becomes one space, with the pair \r\n counted as one break:
    // "one\r\ntwo" turns into "one two". The name has no space and so stands without quotes,
    // unlike the next one.
    EXPECT_NE(text.find("a.jpg one two three four\r\n"), std::string::npos) << text;
    EXPECT_NE(text.find("\"my photo.jpg\" spaced\r\n"), std::string::npos) << text;

    // Nothing to describe: the old file stays as it was.
    Write("descript.ion", "kept.jpg kept\r\n");
    const auto none = ExportDescriptions(path, {{"a.jpg", ""}});
    EXPECT_FALSE(none.written);
    EXPECT_EQ(Read("descript.ion"), "kept.jpg kept\r\n");
}

TEST_F(ReplaceOriginalTest, DescriptionFilesFromElsewhereAreReadOrSkipped)
{
    const std::string longName(3000, 'n');
    // Mixes good lines with ones that do not fit the format: a quote that never closes, a name
    // with a backslash, a name without a caption and a name of 3000 characters. The Latin line
    // stands after two of these, so finding it shows that an odd line does not end the reading.
    Write("descript.ion", "plain.jpg A caption\r\n"
                          "\"with space.jpg\" Quoted\n"
                          "\"unclosed.jpg never closed\r\n"
                          "sub\\dir.jpg backslash name\r\n"
                          "latin.jpg caf\xE9\r\n"
                          "lonely\r\n" +
                              longName + " long\r\n");
    DescriptionFile file(orquil::text::Utf8ToUtf16((folder / "descript.ion").string()), false, false, true);
    ASSERT_NE(file.GetDescription("plain.jpg"), nullptr);
    EXPECT_STREQ(file.GetDescription("plain.jpg"), "A caption");
    ASSERT_NE(file.GetDescription("with space.jpg"), nullptr);
    EXPECT_STREQ(file.GetDescription("with space.jpg"), "Quoted");
    EXPECT_EQ(file.GetDescription("unclosed.jpg"), nullptr);
    EXPECT_EQ(file.GetDescription("lonely"), nullptr);
    ASSERT_NE(file.GetDescription("latin.jpg"), nullptr);
    // The single byte E9 is not valid UTF-8, yet it comes back unchanged: the reader neither
    // converts nor rejects the caption.
    EXPECT_STREQ(file.GetDescription("latin.jpg"), "caf\xE9") << "kept as stored";
    // Reading alone, even with lines passed over, must not mark the file as changed.
    EXPECT_FALSE(file.IsDirty());
}

TEST(DiscardOriginals, ReadOnlyFoldersAndFailuresAreLoggedTheRestDiscarded)
{
    std::vector<std::string> discarded;
    // Builds a discard action that notes its name and returns the given result. The name and
    // result are captured by value because the action is called after this lambda has returned;
    // the list is captured by reference and lives until the end of the test.
    const auto discard = [&](const char* name, bool ok) {
        return [&discarded, name, ok] {
            discarded.push_back(name);
            return ok;
        };
    };
    ProcessingLog log;
    std::vector<std::string> reached;
    // Each entry says whether an original is kept, whether its folder is read-only, how to discard
    // it, and the path. An entry without a kept original is passed over silently, while a
    // read-only folder is logged before its action could run.
    const int count = DiscardKeptOriginals(
        {
            {true, false, discard("a", true), u"/p/a.jpg"},
            {true, true, discard("locked", true), u"/ro/locked.jpg"},
            {false, false, discard("plain", true), u"/p/plain.jpg"},
            {true, false, discard("fails", false), u"/p/fails.jpg"},
            {true, false, discard("b", true), u"/p/b.jpg"},
        },
        log, [&](int index, int total) { reached.push_back(std::to_string(index) + "/" + std::to_string(total)); });
    EXPECT_EQ(reached, (std::vector<std::string>{"0/5", "1/5", "2/5", "3/5", "4/5"}))
        << "the progress moves on for every item, the skipped ones too";
    // Only a and b count. The failing entry appears in the discarded list because its action was
    // called, but a false result earns a log line and not a count.
    EXPECT_EQ(count, 2);
    EXPECT_EQ(discarded, (std::vector<std::string>{"a", "fails", "b"})) << "a read-only folder is never touched";
    EXPECT_EQ(log, (ProcessingLog{{kOperationString, 22122, 22121, u"/ro/locked.jpg"},
                                  {kOperationString, 22123, 22121, u"/p/fails.jpg"}}));
}

// The start and proceed callbacks are left unset here, so this also shows that a run needs neither
// of them.
TEST(RotateCommand, PixelsOrSettingsPerFileFailuresLoggedTheRestGoOn)
{
    std::vector<std::string> calls;
    RotateActions actions;
    // The two roads take the turn in different units: degrees clockwise for pixels, 90 or 270, and
    // a signed quarter turn for the settings, 1 or -1.
    actions.transform = [&](const RotateCandidate& c, int angle) {
        calls.push_back("pixels " + orquil::text::Utf16ToUtf8(c.path) + " " + std::to_string(angle));
        return c.path != u"/p/tiff-fails.tif";
    };
    actions.developRotate = [&](const RotateCandidate& c, int direction) {
        calls.push_back("settings " + orquil::text::Utf16ToUtf8(c.path) + " " + std::to_string(direction));
        return true;
    };
    auto make = [](const char16_t* path) {
        RotateCandidate c;
        c.path = path;
        return c;
    };
    RotateCandidate plainJpeg = make(u"/p/plain.jpg");
    plainJpeg.isJpeg = true;
    RotateCandidate developedJpeg = make(u"/p/developed.jpg");
    developedJpeg.isJpeg = developedJpeg.developed = true;
    RotateCandidate typeTwo = make(u"/p/type2.psd");
    typeTwo.imageType = 2;
    // Nothing but the path is set. That the file is still turned through its settings shows that
    // the defaults describe an existing, writable file that opens.
    RotateCandidate raw = make(u"/p/raw.cr2");
    RotateCandidate failing = make(u"/p/tiff-fails.tif");
    failing.imageType = 2;
    RotateCandidate missing = make(u"/p/missing.jpg");
    missing.exists = false;
    RotateCandidate readOnly = make(u"/p/readonly.jpg");
    readOnly.readOnly = true;
    RotateCandidate unreadable = make(u"/p/unreadable.jpg");
    unreadable.opens = false;
    RotateCandidate video = make(u"/p/clip.mp4");
    video.isMediaFile = true;

    for (const bool clockwise : {true, false}) {
        SCOPED_TRACE(clockwise);
        calls.clear();
        ProcessingLog log;
        const int turned = RotateEntries({plainJpeg, developedJpeg, typeTwo, raw, failing, missing, readOnly,
                                          unreadable, video},
                                         clockwise, actions, log);
        const std::string angle = clockwise ? " 90" : " 270";
        const std::string step = clockwise ? " 1" : " -1";
        EXPECT_EQ(calls, (std::vector<std::string>{"pixels /p/plain.jpg" + angle, "settings /p/developed.jpg" + step,
                                                   "pixels /p/type2.psd" + angle, "settings /p/raw.cr2" + step,
                                                   "pixels /p/tiff-fails.tif" + angle}));
        // Nine candidates give five calls and four turns: the failing one is called but not
        // counted, three are stopped by the checks with a log line, and the movie is left out
        // without one.
        EXPECT_EQ(turned, 4);
        // The lines follow the order of the selection, so the failed turn stands before the files
        // that never got as far as a turn.
        EXPECT_EQ(log, (ProcessingLog{{kOperationString, 22124, 22093, u"/p/tiff-fails.tif"},
                                      {kOperationString, 1363, 22021, u"/p/missing.jpg"},
                                      {kOperationString, 22094, 22093, u"/p/readonly.jpg"},
                                      {kOperationString, 22108, 22093, u"/p/unreadable.jpg"}}));
    }
}

TEST(RotateCommand, TheRunIsCountedAfterTheChecksAndACancelStopsAfterTheFileInHand)
{
    auto make = [](const char16_t* path) {
        RotateCandidate c;
        c.path = path;
        c.isJpeg = true;
        return c;
    };
    RotateCandidate missing = make(u"/p/missing.jpg");
    missing.exists = false;
    RotateCandidate video = make(u"/p/clip.mp4");
    video.isMediaFile = true;
    // Three of the five can be turned. The other two stand between them, so a total taken from the
    // whole selection, or an index into it, would show up in the expected texts.
    const std::vector<RotateCandidate> selection{make(u"/p/a.jpg"), missing, make(u"/p/b.jpg"), video,
                                                 make(u"/p/c.jpg")};
    struct Case {
        const char* name;
        int stopBefore; // the index proceed refuses; -1 never
        std::vector<std::string> turned;
        std::vector<std::string> asked;
    };
    const Case cases[] = {
        {"the whole run", -1, {"/p/a.jpg", "/p/b.jpg", "/p/c.jpg"}, {"0/3", "1/3", "2/3"}},
        {"cancelled while the second turns", 2, {"/p/a.jpg", "/p/b.jpg"}, {"0/3", "1/3", "2/3"}},
        {"cancelled at once", 0, {}, {"0/3"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::vector<int> started;
        std::vector<std::string> asked;
        std::vector<std::string> turned;
        RotateActions actions;
        actions.start = [&](int count) { started.push_back(count); };
        // Asked before each file with an index from 0 and the number of files that passed the
        // checks. Refusing index 2 comes after two turns, so a.jpg and b.jpg stay turned and are
        // counted, and c.jpg is not touched.
        actions.proceed = [&](int index, int count) {
            asked.push_back(std::to_string(index) + "/" + std::to_string(count));
            return index != c.stopBefore;
        };
        actions.transform = [&](const RotateCandidate& candidate, int) {
            turned.push_back(orquil::text::Utf16ToUtf8(candidate.path));
            return true;
        };
        ProcessingLog log;
        EXPECT_EQ(RotateEntries(selection, true, actions, log), static_cast<int>(c.turned.size()));
        // Start is called once, before the first question, and so also in the run that is
        // cancelled at index 0.
        EXPECT_EQ(started, std::vector<int>{3}) << "the count leaves out the missing file and the movie";
        EXPECT_EQ(asked, c.asked);
        EXPECT_EQ(turned, c.turned);
    }

    // Nothing that can be turned: no run starts, the checks' lines are all there is.
    std::vector<int> started;
    RotateActions actions;
    actions.start = [&](int count) { started.push_back(count); };
    actions.proceed = [](int, int) {
        ADD_FAILURE() << "no file to ask about";
        return true;
    };
    ProcessingLog log;
    EXPECT_EQ(RotateEntries({missing, video}, false, actions, log), 0);
    EXPECT_TRUE(started.empty());
    // The missing file is still reported although no run started; the movie again leaves no line.
    EXPECT_EQ(log, (ProcessingLog{{kOperationString, 1363, 22021, u"/p/missing.jpg"}}));
}

TEST(RotateCommand, QuarterTurnsAddUpInTheSettings)
{
    const auto doc = [](const std::u16string& parameters) {
        return u"<command><name>Develop</name><parameters>" + parameters + u"</parameters></command>";
    };
    struct Case {
        const char* name;
        std::u16string before;
        int direction;
        int rotate90;
    };
    // Quarter turns are -1, 0, 1 or 2: a turn back from none is -1, never 3.
    const Case cases[] = {
        {"no settings", u"", 1, 1},
        {"counter-clockwise from none", u"", -1, -1},
        {"one more", doc(u"<int id=\"Rotation.Rotate90\">1</int>"), 1, 2},
        {"round the circle", doc(u"<int id=\"Rotation.Rotate90\">2</int>"), 1, -1},
        {"back", doc(u"<int id=\"Rotation.Active\">0</int><int id=\"Rotation.Rotate90\">2</int>"
                     u"<int id=\"Crop.Active\">1</int>"), -1, 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const std::optional<std::u16string> after = AddQuarterTurn(c.before, c.direction, false);
        ASSERT_TRUE(after.has_value());
        CDevelopParams geometry(0);
        DevelopGroupMask groups;
        // The result is parsed again instead of compared as text, so the test depends on the
        // values and not on how the settings are laid out.
        ASSERT_TRUE(ParseDevelopSettingsGroups(*after, geometry, groups)) << orquil::text::Utf16ToUtf8(*after);
        EXPECT_EQ(geometry.Rotation.Rotate90, c.rotate90);
        EXPECT_EQ(geometry.Rotation.Active, 1);
        if (c.before.find(u"Crop.Active") != std::u16string::npos) {
            EXPECT_EQ(geometry.Crop.Active, 1) << "other groups stay";
        }
    }
    // Settings that cannot be read are kept as they are rather than replaced by a bare turn.
    EXPECT_FALSE(AddQuarterTurn(u"Exposure=1", 1, false).has_value());
    // This text does hold a readable turn, but its parameters and command elements are never
    // closed. The whole is refused, and no value is taken from the part that could be read.
    EXPECT_FALSE(AddQuarterTurn(u"<command><parameters><int id=\"Rotation.Rotate90\">1</int>", 1, false).has_value());
}

} // namespace
} // namespace orquil::browser
