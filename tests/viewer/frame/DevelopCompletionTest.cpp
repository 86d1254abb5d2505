// What Done in Develop mode keeps: the run against a scripted renderer and a recording store, and
// the program's store over pictures in a temporary folder.

#include "viewer/session/DevelopCompletion.h"

#include "core/DebugPrint.h"
#include "core/DeltaTimer.h"
#include "filemodel/CAsset.h"
#include "filemodel/CDirEntry.h"
#include "imageio/CDevelopedController.h"
#include "imageio/COriginalsController.h"
#include "imageio/CFileSystemDataManager.h"
#include "imaging/CDIB.h"
#include "imaging/CDIBFactory.h"
#include "platform/base/Text.h"
#include "tests/support/DecoderPlugIns.h"
#if defined(DCRAW_PLUGIN_PATH) && defined(IE_DNG_PLUGIN_PATH)
#include "tests/support/TestDng.h"
#endif
#include "tests/support/TestJpeg.h"
#include "tests/support/TestSupport.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

namespace orquil::test {
namespace {

namespace fs = std::filesystem;
using namespace orquil::viewer;

// A 24-bit picture whose pixels are not set here. Tests that look only at sizes take it as it is;
// DoneOnFile fills it.
CDIBPtr Picture(int width, int height)
{
    CDIBFactory::CreateInstance();
    return CDIBFactory::Acquire()->GetDIB(width, height, 24);
}

// Every call builds a new asset and a new entry, so two calls with one path give two distinct
// entries for the same file. The file need not exist: IMG_1.CR2 of the fixture is a name only.
DirEntryRefCountPtr EntryFor(const fs::path& path)
{
    return MakeDirEntry(std::make_shared<CAsset>(orquil::text::Utf8ToUtf16(path.string()), DirEntryRefCountPtr(),
                                                 DirEntryRefCountPtr(), nullptr, false, false),
                        DirEntryRefCountPtr(), nullptr);
}

// Binary mode keeps the bytes exact. A file that cannot be opened gives an empty string, so a
// missing file shows up as a failed comparison in the caller.
std::string Bytes(const fs::path& path)
{
    std::ifstream in(path, std::ios::binary);
    std::ostringstream out;
    out << in.rdbuf();
    return out.str();
}

/// Answers the renders it was given in turn (null once they run out) and records their flags.
class ScriptedRenderer final : public IDevelopResultRenderer {
public:
    std::vector<CDIBPtr> renders;
    // Reported for every render, also for a null one.
    bool reduced = false;
    SIZE fullSize{0, 0};
    std::vector<int> flags;
    CDIBPtr Render(int flag, bool& isReduced) override
    {
        flags.push_back(flag);
        isReduced = reduced;
        // The flag is already recorded, so the count less one is the index of this call. With one
        // render scripted, the first call takes index 0 and the second finds 1 past the end and
        // gets null.
        const std::size_t next = flags.size() - 1;
        return next < renders.size() ? renders[next] : CDIBPtr();
    }
    SIZE GetFullSize() override { return fullSize; }
};

// Counts the calls of the three steps and answers each with its own switch, so a test can fail one
// step and see which later ones are still tried. The counts rise on failing calls too.
class RecordingStore final : public IDevelopResultStore {
public:
    bool storeSucceeds = true;
    bool writeSucceeds = true;
    bool commitSucceeds = true;
    int stores = 0;
    int writes = 0;
    int commits = 0;
    // Size and box of the latest WriteResult; both stay 0 × 0 while nothing has been written.
    SIZE writtenSize{0, 0};
    SIZE box{0, 0};
    bool StoreSettings(const DirEntryRefCountPtr&, const std::u16string&) override
    {
        ++stores;
        return storeSucceeds;
    }
    bool WriteResult(const CDIBPtr& result, const std::u16string&, const DirEntryRefCountPtr&, SIZE thumbBox, int,
                     bool, std::u16string& previewPath) override
    {
        ++writes;
        // The picture is dereferenced unchecked, so a run must not come here with a null render.
        writtenSize = result->GetSize();
        box = thumbBox;
        // A marker in place of a real path. CommitResult expects it back, which ties the commit to
        // the output of the write before it.
        previewPath = u"written";
        return writeSucceeds;
    }
    bool CommitResult(const DirEntryRefCountPtr&, const std::u16string& previewPath, const std::u16string&) override
    {
        ++commits;
        EXPECT_EQ(previewPath, u"written");
        return commitSucceeds;
    }
};

class DevelopCompletionTest : public ::testing::Test {
protected:
    // The two boxes differ in width, 130 against 800, so the width the store records tells which
    // of them the run chose. Options not set here keep the defaults of DevelopRunInput.
    DevelopRunInput Input(bool canEncode) const
    {
        DevelopRunInput input;
        input.entry = m_entry;
        input.settings = u"<develop/>";
        input.storeSettings = true;
        input.canEncode = canEncode;
        input.thumbBox = SIZE{130, 98};
        input.viewBox = SIZE{800, 600};
        return input;
    }

    ScopedTempDir m_dir;
    // Must stay below m_dir: members are initialised in the order of their declaration, and this
    // initialiser reads the folder's path.
    DirEntryRefCountPtr m_entry = EntryFor(m_dir.path() / "IMG_1.CR2");
    ScriptedRenderer m_renderer;
    RecordingStore m_store;
};

// A file that can be encoded gets 4 whatever the option says. The option matters only for the
// others, where it decides between 8 and 0.
TEST(DevelopRenderFlagsTest, FollowTheStorageModelAndTheAlwaysGeneratePreviewsOption)
{
    struct Case {
        bool canEncode;
        bool always;
        int flags;
    };
    for (const Case& c : {Case{true, false, 4}, Case{true, true, 4}, Case{false, true, 8}, Case{false, false, 0}})
        EXPECT_EQ(DevelopRenderFlags(c.canEncode, c.always), c.flags) << c.canEncode << c.always;
}

// The aspect is height over width: 130 * 0.75 = 97.5 is expected as 98. Above 1 the height takes
// the 130 instead. An aspect of 0 gives the same 100 × 75 as 0.75 would, and a width of 0 still
// gives a box of 1 × 1.
TEST(DevelopRenderFlagsTest, TheThumbnailBoxFollowsWidthAndAspect)
{
    struct Case {
        int width;
        double aspect;
        SIZE box;
    };
    const Case cases[] = {{130, 0.75, {130, 98}}, {130, 1.5, {65, 130}}, {100, 1.0, {100, 100}},
                          {100, 0.0, {100, 75}},  {0, 0.5, {1, 1}}};
    for (const Case& c : cases) {
        const SIZE box = DevelopThumbnailBox(c.width, c.aspect);
        EXPECT_EQ(box.cx, c.box.cx) << c.width << " " << c.aspect;
        EXPECT_EQ(box.cy, c.box.cy) << c.width << " " << c.aspect;
    }
}

TEST_F(DevelopCompletionTest, UnchangedSettingsWriteNothing)
{
    DevelopRunInput input = Input(false);
    input.storeSettings = false;
    // A render is on offer, so the empty flag list below shows that the run ended before asking
    // for one.
    m_renderer.renders = {Picture(8, 8)};
    const DevelopRunResult run = CompleteDevelopRun(input, m_renderer, m_store);
    EXPECT_FALSE(run.succeeded);
    EXPECT_FALSE(run.queueRegeneration);
    EXPECT_EQ(m_store.stores + m_store.writes + m_store.commits, 0);
    EXPECT_TRUE(m_renderer.flags.empty());
}

TEST_F(DevelopCompletionTest, SettingsThatCannotBeStoredStopTheRun)
{
    m_store.storeSucceeds = false;
    m_renderer.renders = {Picture(8, 8)};
    // The sink's lambda captures nothing and can reach only a static. Being static, the list
    // outlives a run of the test, hence the clear before use.
    static std::vector<std::string> lines;
    lines.clear();
    const orquil::core::DebugTextSink previous = orquil::core::SetDebugTextSink(
        [](const std::u16string& text) { lines.push_back(orquil::text::Utf16ToUtf8(text)); });
    // Declared outside the block so that the result outlives the stopwatch. The block ends while
    // the sink is still installed, so what the stopwatch reports at its end is caught as well.
    DevelopRunResult run;
    {
        DeltaTimer stopwatch(u"Done");
        DevelopRunInput input = Input(true);
        input.stopwatch = &stopwatch;
        run = CompleteDevelopRun(input, m_renderer, m_store);
    }
    // Put back before the checks, because a failing ASSERT leaves the test at once and the sink
    // would stay installed for later tests.
    orquil::core::SetDebugTextSink(previous);
    EXPECT_TRUE(run.settingsFailed);
    EXPECT_FALSE(run.succeeded);
    EXPECT_TRUE(m_renderer.flags.empty());
    EXPECT_EQ(m_store.writes, 0);
    // The failed store still shows in the timing, and nothing after it.
    ASSERT_EQ(lines.size(), 2u);
    EXPECT_TRUE(lines[0].starts_with("Done (SetRAWProcessingParameters)")) << lines[0];
    EXPECT_TRUE(lines[1].starts_with("Done:")) << lines[1];
}

// Both cases script a null first render and a good second one. The encodable file asks again with
// the retry bit added to its 4 and writes the second picture; the other asks once with 8 and never
// reaches it.
TEST_F(DevelopCompletionTest, AnEmptyFirstRenderIsRetriedOnlyForAFileInItsOwnFormat)
{
    struct Case {
        bool canEncode;
        std::vector<int> flags;
        bool written;
    };
    const Case cases[] = {{true, {4, 4 | kRenderRetry}, true}, {false, {8}, false}};
    for (const Case& c : cases) {
        // Fresh for each case: the renderer picks its answer by the number of flags recorded, and
        // the store's counts would add up.
        ScriptedRenderer renderer;
        RecordingStore store;
        renderer.renders = {CDIBPtr(), Picture(20, 10)};
        const DevelopRunResult run = CompleteDevelopRun(Input(c.canEncode), renderer, store);
        EXPECT_EQ(renderer.flags, c.flags) << c.canEncode;
        EXPECT_EQ(run.succeeded, c.written) << c.canEncode;
        EXPECT_EQ(store.commits, c.written ? 1 : 0) << c.canEncode;
        // Without a render the preview is made in the background.
        if (!c.written) {
            EXPECT_TRUE(run.queueRegeneration);
        }
    }
}

// The render is half the full size each way, 20 × 15 against 40 × 30. The store must receive the
// enlarged picture, and the run's result must be that same size.
TEST_F(DevelopCompletionTest, AReducedRenderIsResampledToTheFullSizeAndNotQueued)
{
    m_renderer.renders = {Picture(20, 15)};
    m_renderer.reduced = true;
    m_renderer.fullSize = SIZE{40, 30};
    const DevelopRunResult run = CompleteDevelopRun(Input(false), m_renderer, m_store);
    ASSERT_TRUE(run.succeeded);
    EXPECT_EQ(m_store.writtenSize.cx, 40);
    EXPECT_EQ(m_store.writtenSize.cy, 30);
    EXPECT_EQ(run.result->GetWidth(), 40);
    EXPECT_FALSE(run.queueRegeneration);
    EXPECT_EQ(m_store.commits, 0); // a RAW file keeps its bytes
    // A RAW file's preview is made for the View window, not the thumbnail box.
    EXPECT_EQ(m_store.box.cx, 800);
}

// The full size again differs from the render, but the renderer does not call the render reduced,
// so 20 × 15 must reach the store unscaled.
TEST_F(DevelopCompletionTest, AFullRenderKeepsItsSizeAndIsQueuedOnceWritten)
{
    m_renderer.renders = {Picture(20, 15)};
    m_renderer.fullSize = SIZE{40, 30};
    const DevelopRunResult run = CompleteDevelopRun(Input(true), m_renderer, m_store);
    ASSERT_TRUE(run.succeeded);
    EXPECT_EQ(m_store.writtenSize.cx, 20);
    // A file written in its own format gets the thumbnail box, 130 wide, not the View box of 800.
    EXPECT_EQ(m_store.box.cx, 130);
    EXPECT_TRUE(run.queueRegeneration);
}

// A failed write must keep the commit from being called at all; a failed commit has been called
// once. In neither case may a regeneration be queued.
TEST_F(DevelopCompletionTest, AFailedWriteOrCommitIsNoSuccess)
{
    struct Case {
        bool writes;
        bool commits;
        int commitCalls;
    };
    for (const Case& c : {Case{false, true, 0}, Case{true, false, 1}}) {
        ScriptedRenderer renderer;
        RecordingStore store;
        store.writeSucceeds = c.writes;
        store.commitSucceeds = c.commits;
        renderer.renders = {Picture(8, 8)};
        const DevelopRunResult run = CompleteDevelopRun(Input(true), renderer, store);
        EXPECT_FALSE(run.succeeded) << c.writes << c.commits;
        EXPECT_FALSE(run.queueRegeneration) << c.writes << c.commits;
        EXPECT_EQ(store.commits, c.commitCalls) << c.writes << c.commits;
    }
}

// Five calls to Add leave two entries: a repeat is recognised by its file and not by its pointer,
// the entry added first is the one kept, and a null entry is ignored. Take hands the list over in
// the order of adding and empties it.
TEST_F(DevelopCompletionTest, AnEntryTouchedTwiceIsListedOnce)
{
    DevelopTouchedEntries touched;
    const DirEntryRefCountPtr other = EntryFor(m_dir.path() / "IMG_2.CR2");
    touched.Add(m_entry);
    touched.Add(EntryFor(m_dir.path() / "IMG_1.CR2")); // the same file through another entry
    touched.Add(other);
    touched.Add(m_entry);
    touched.Add(DirEntryRefCountPtr());
    EXPECT_TRUE(touched.Contains(m_entry));
    const std::vector<DirEntryRefCountPtr> taken = touched.Take();
    ASSERT_EQ(taken.size(), 2u);
    EXPECT_EQ(taken[0], m_entry);
    EXPECT_EQ(taken[1], other);
    EXPECT_TRUE(touched.Empty());
}

/// Done on the file as the frame takes it: settings "Exposure=1", a developed 64 × 48 picture of
/// level 200, written over the file where its format is written (as the frame asks).
DevelopRunResult DoneOnFile(const fs::path& file)
{
    const std::u16string path = orquil::text::Utf8ToUtf16(file.string());
    CDevelopResultStore store(nullptr);
    ScriptedRenderer renderer;
    CDIBPtr developed = Picture(64, 48);
    std::fill_n(developed->GetBits(), developed->GetImageSize(), std::uint8_t{200});
    // One render only: a retry would get null and the run would fail.
    renderer.renders = {developed};
    DevelopRunInput input;
    input.entry = EntryFor(file);
    input.settings = u"Exposure=1";
    input.storeSettings = true;
    // Asked of the real path, so the same helper takes a JPEG through the rewrite and a camera
    // file through the sidecar and developed copy.
    input.canEncode = CanEncodeFile(path);
    return CompleteDevelopRun(input, renderer, store);
}

TEST(DevelopResultStoreTest, AJpegIsRewrittenAndItsUntouchedCopyKeptWithTheSettings)
{
    DecoderPlugIns plugIns;
    ScopedTempDir dir;
    const fs::path jpeg = dir.path() / "photo.jpg";
    WriteTestJpeg(jpeg, 64, 48, 0);
    // Read before Done runs, since the file itself is about to be replaced and the kept original
    // is compared with these bytes.
    const std::string before = Bytes(jpeg);
    const std::u16string path = orquil::text::Utf8ToUtf16(jpeg.string());
    ASSERT_TRUE(CanEncodeFile(path));
    ASSERT_TRUE(DoneOnFile(jpeg).succeeded);
    const fs::path original = fs::path(orquil::text::Utf16ToUtf8(GetOriginalsPath(path)));
    // Compared inside EXPECT_TRUE so that a failure does not print whole files of binary data.
    EXPECT_TRUE(Bytes(original) == before);
    EXPECT_TRUE(Bytes(jpeg) != before);
    EXPECT_EQ(ReadDevelopSettingsFromXmp(path), u"Exposure=1");
    // No temporary copy is left beside the file.
    for (const fs::directory_entry& item : fs::directory_iterator(dir.path()))
        EXPECT_TRUE(item.path() == jpeg || item.is_directory()) << item.path();
}

#if defined(DCRAW_PLUGIN_PATH) && defined(IE_DNG_PLUGIN_PATH)
/// A camera's DNG, though an encoder writes DNGs, is a RAW file like any other: Done keeps it as
/// the camera wrote it, its settings in its sidecar and the developed picture a JPEG in the
/// developed folder beside it.
TEST(DevelopResultStoreTest, ACameraDngIsKeptAsItWasAndItsDevelopedPictureWrittenBesideIt)
{
    DecoderPlugIns plugIns({DCRAW_PLUGIN_PATH, IE_DNG_PLUGIN_PATH});
    ScopedTempDir dir;
    const fs::path dng = dir.path() / "shot.dng";
    ASSERT_TRUE(WriteCfaDng(dng, 64, 48, false));
    // Only shot.dng is created in the folder, so the answers for photo.jpg and IMG_1.CR2 are given
    // for names without a file. The upper-case name must be judged like the lower-case one.
    const struct {
        const char* name;
        bool ownFormat;
    } files[] = {{"photo.jpg", true}, {"shot.dng", false}, {"SHOT.DNG", false}, {"IMG_1.CR2", false}};
    for (const auto& file : files)
        EXPECT_EQ(CanEncodeFile(orquil::text::Utf8ToUtf16((dir.path() / file.name).string())), file.ownFormat)
            << file.name << ": written over in its own format";

    const std::string before = Bytes(dng);
    const std::u16string path = orquil::text::Utf8ToUtf16(dng.string());
    ASSERT_TRUE(DoneOnFile(dng).succeeded);
    EXPECT_TRUE(Bytes(dng) == before) << "the camera's file is written over";
    std::u16string copy;
    // Asks the program where it puts the developed copy, so the test does not fix the folder's
    // name itself.
    GetDevelopedPathForFile(path, copy);
    const std::string written = Bytes(fs::path(orquil::text::Utf16ToUtf8(copy)));
    // FF D8 are the two bytes that open every JPEG. If the copy is missing, Bytes is empty and the
    // comparison fails without throwing.
    EXPECT_EQ(written.substr(0, 2), "\xFF\xD8") << "no developed JPEG beside the file";
    EXPECT_EQ(ReadDevelopSettingsFromXmp(path), u"Exposure=1");
}
#endif

} // namespace
} // namespace orquil::test
