/*
 * Checks the Flash slideshow output at two levels. The plain tests drive transitions and the size
 * fitting directly, counting the frames that reach a tag list. The FlashBuild tests run the whole
 * wizard over generated JPEGs, then look at the result code, the messages its host received and
 * the files on disk. Two of them also parse the movie with small Python programs that share no
 * code with the writer. Transition names come from the language bundle, which has to be loaded
 * before any name is looked up.
 */
#include "output/presentations/FlashMovie.h"
#include "output/presentations/SlidoraWizard.h"

#include "core/ProgramKey.h"
#include "platform/lang/LanguageBundle.h"
#include "tests/support/DecoderPlugIns.h"
#include "tests/support/TestJpeg.h"
#include "tests/support/TestSupport.h"

#include <gtest/gtest.h>

#include <fstream>
#include <iterator>
#include <optional>

#include <unistd.h>

namespace flash_movie_test {

using namespace orquil::presentations;
using orquil::test::ScopedTempDir;
namespace fs = std::filesystem;

// Describes a picture without creating one: the path names no file, so the transition tests rest
// on the pixel size alone. Width and height are narrowed to 16 bits, so values above 65,535 would
// wrap.
FlashImageInfo Info(int width, int height)
{
    FlashImageInfo info;
    info.width = static_cast<std::uint16_t>(width);
    info.height = static_cast<std::uint16_t>(height);
    info.size = 100;
    info.path = "unused.jpg";
    return info;
}

/// The frames one transition writes on a 400 x 300 stage at 12 frames per second.
std::uint32_t FramesOf(FlashImageTrans& transition, int transitionMs, int slideMs)
{
    // Declared before the movie that writes into it, so it is destroyed after the movie.
    swf::FTagList tags;
    FlashMovie movie(tags);
    movie.width = 400;
    movie.height = 300;
    movie.frameRate = 12;
    // One wide and one tall picture, so the transition has to join two different shapes.
    const std::uint16_t a = movie.DefineImage(Info(320, 200));
    const std::uint16_t b = movie.DefineImage(Info(200, 320));
    transition.SetDurations(transitionMs, slideMs);
    transition.AddToMovie(a, b, movie);
    // Character ids are counted outside the movie; the reset keeps one call's ids out of the next.
    swf::ResetCharacterIds();
    return tags.FrameCount();
}

TEST(FlashTransitions, WriteTheirFrameCounts)
{
    struct Case {
        const char* what;
        std::function<std::unique_ptr<FlashImageTrans>()> make;
        std::uint32_t frames;   // 2 s slide, 1 s transition
        std::uint32_t instant;  // 2 s slide, a transition under a second
    };
    // At 12 frames per second a two-second slide is 24 frames and a one-second change is 12.
    // Cross-fade, iris and stretch add one opening frame, 1 + 12 + 24 = 37, while slide and doors
    // do not, 12 + 24 = 36. The plain cut has no change frames, so both of its counts are 25.
    const Case cases[] = {
        {"plain cut", [] { return std::make_unique<FlashImageTrans>(); }, 1 + 24, 1 + 24},
        {"cross-fade", [] { return std::make_unique<FlashImageAlphaTrans>(); }, 37, 25},
        {"slide", [] { return std::make_unique<FlashImageSlideTrans>(); }, 36, 24},
        {"iris", [] { return std::make_unique<FlashImageIrisTrans>(); }, 37, 25},
        {"stretch", [] { return std::make_unique<FlashImageStretchTrans>(); }, 37, 25},
        {"doors", [] { return std::make_unique<FlashImageTransDoors>(); }, 36, 24},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        auto transition = c.make();
        EXPECT_EQ(FramesOf(*transition, 1000, 2000), c.frames);
        // A new object, because a transition keeps its durations from one call to the next.
        auto quick = c.make();
        // 999 ms is cut down to 0 whole seconds, so only the frames of the slide remain.
        EXPECT_EQ(FramesOf(*quick, 999, 2000), c.instant) << "a zero transition time adds no change frames";
    }
}

TEST(FlashTransitions, DurationsAreWholeSeconds)
{
    FlashImageTrans transition;
    EXPECT_TRUE(transition.SetDurations(1500, 2500));
    EXPECT_EQ(transition.TransitionTime(), 1);
    EXPECT_EQ(transition.SlideTime(), 2);
    // A zero duration is refused, and the transition time set before stays in force.
    EXPECT_FALSE(transition.SetDurations(0, 2000));
    EXPECT_EQ(transition.TransitionTime(), 1);
}

TEST(FlashTransitions, NamesChooseTheirTransition)
{
    ASSERT_TRUE(orquil::lang::LoadBundle(ORQUIL_LANGUAGE_BUNDLE));
    auto name = [](UINT id) { return orquil::lang::LoadString(id); };
    // The chosen object is a temporary that lives until the end of the statement, so the cast
    // pointer is only compared with null and never kept.
    EXPECT_NE(dynamic_cast<FlashImageTransDoors*>(ChooseFlashTransition(0, name(IDS_FLASH_DOORS)).get()), nullptr);
    EXPECT_NE(dynamic_cast<FlashImageAlphaTrans*>(ChooseFlashTransition(0, name(IDS_FLASH_FADE)).get()), nullptr);
    EXPECT_NE(dynamic_cast<FlashImageIrisTrans*>(ChooseFlashTransition(0, name(IDS_FLASH_IRIS)).get()), nullptr);
    EXPECT_NE(dynamic_cast<FlashImageSlideTrans*>(ChooseFlashTransition(0, name(IDS_FLASH_SLIDE)).get()), nullptr);
    EXPECT_NE(dynamic_cast<FlashImageStretchTrans*>(ChooseFlashTransition(0, name(IDS_FLASH_STRETCH)).get()), nullptr);
    const auto plain = ChooseFlashTransition(0, u"Something else");
    // A dynamic_cast to the base class would succeed for every transition; typeid on a reference
    // compares the exact type, so this proves that an unknown name gives the plain cut.
    const FlashImageTrans& plainRef = *plain;
    EXPECT_EQ(typeid(plainRef), typeid(FlashImageTrans));
    const auto random = ChooseFlashTransition(0, name(IDS_FLASH_RANDOM));
    const FlashImageTrans& randomRef = *random;
    // The random choice may be any transition except the plain cut, so no particular type is
    // expected.
    EXPECT_NE(typeid(randomRef), typeid(FlashImageTrans));
}

TEST(FlashMovieBuilderFit, FitsLargePicturesByTheLargerExcess)
{
    // Height comes first: the stage is 400 wide and 300 high. A picture of 1000 x 800 is 600
    // pixels over in width and 500 over in height, so the width sets the scale of 0.4 and the
    // height follows as 320.
    FlashMovieBuilder builder(300, 400);
    int w = 0, h = 0;
    ASSERT_TRUE(builder.GetFittedSize(1000, 800, &w, &h));
    EXPECT_EQ(w, 400);
    EXPECT_EQ(h, 320);
    // A picture smaller than the stage is not enlarged.
    ASSERT_TRUE(builder.GetFittedSize(200, 100, &w, &h));
    EXPECT_EQ(w, 200);
    EXPECT_FALSE(builder.GetFittedSize(0, 100, &w, &h));
    // With stretch on, the picture's own size comes back unchanged, even when it is larger than
    // the stage.
    builder.SetStretch(true);
    ASSERT_TRUE(builder.GetFittedSize(1000, 800, &w, &h));
    EXPECT_EQ(w, 1000);
}

// Runs complete builds in a temporary folder that is new for each test, while the decoder plug-ins
// are shared by the whole suite.
class FlashBuild : public ::testing::Test {
public:
    static void SetUpTestSuite()
    {
        ASSERT_TRUE(orquil::lang::LoadBundle(ORQUIL_LANGUAGE_BUNDLE));
        // Created after the bundle check: if that fails, the pointer stays null and the delete in
        // TearDownTestSuite does nothing.
        s_plugIns = new orquil::test::DecoderPlugIns();
    }
    static void TearDownTestSuite()
    {
        delete s_plugIns;
        s_plugIns = nullptr;
    }

protected:
    // Stands in for the user interface: it collects the messages and can pretend a given amount of
    // free disk space.
    struct Host : ISlidoraBuildHost {
        void ShowMessage(const std::u16string& text) override { messages.push_back(text); }
        orquil::creators::FreeSpaceProbe FreeSpace() override
        {
            // Without a figure the probe is empty. Otherwise it answers the same number for any
            // path; it captures this, so the host must outlive the probe.
            if (!freeBytes)
                return {};
            return [this](const std::string&) { return freeBytes; };
        }
        std::vector<std::u16string> messages;
        std::optional<std::uint64_t> freeBytes;
    };

    // Writes the pictures p0.jpg, p1.jpg and so on, fills a wizard with one slide each and builds
    // the movie. The outcome goes to the result member, because the return value is the movie's
    // path whether or not a file was written. breakOne spoils the second picture, so it needs at
    // least two slides. An empty movie path means show.swf in the temporary folder.
    fs::path Build(int slides, bool stretch, int pictureWidth, Host& host, bool breakOne = false, fs::path movie = {})
    {
        CSlidoraWizard wizard(kProgramRegistryKey);
        wizard.SetKind(kKindFlash);
        SlidoraFlashSettings& f = *wizard.Options().GetFlashSettings();
        f.flashWidth = 400;
        f.flashHeight = 300;
        f.fps = 12;
        f.stretch = stretch ? 1 : 0;
        f.showButtons = 1;
        for (int i = 0; i < slides; ++i) {
            const fs::path picture = m_dir.path() / ("p" + std::to_string(i) + ".jpg");
            if (breakOne && i == 1)
                std::ofstream(picture) << "broken";
            else
                EXPECT_TRUE(orquil::test::WriteTestJpeg(picture, pictureWidth, pictureWidth * 3 / 4, i * 30));
            auto slide = std::make_unique<CSlidoraFile>();
            slide->path = picture.u16string();
            // Even slides cross-fade and odd ones use the iris.
            slide->transitionName = orquil::lang::LoadString(i % 2 ? IDS_FLASH_IRIS : IDS_FLASH_FADE);
            // One whole second each, the least that still counts. At 12 frames per second a slide
            // takes 1 + 12 + 12 = 25 frames.
            slide->transitionDuration = 1000;
            slide->slideDuration = 1000;
            wizard.Slides().push_back(std::move(slide));
        }
        if (movie.empty())
            movie = m_dir.path() / "show.swf";
        wizard.SetFlashOutputPath(movie.u16string());
        result = wizard.BuildOutput(host);
        return movie;
    }

    static orquil::test::DecoderPlugIns* s_plugIns;
    ScopedTempDir m_dir;
    // Neither 0 nor 1, the two outcomes the tests expect, so a build that never ran is not
    // mistaken for either.
    int result = -1;
};

orquil::test::DecoderPlugIns* FlashBuild::s_plugIns = nullptr;

TEST_F(FlashBuild, AMovieReadsBackWithOneJpegPerSlide)
{
    Host host;
    const fs::path movie = Build(3, false, 640, host);
    ASSERT_EQ(result, 0);
    ASSERT_TRUE(fs::exists(movie));
    if (!orquil::test::HaveProgram("/usr/bin/python3"))
        GTEST_SKIP() << "no python3";
    const fs::path walker = m_dir.path() / "walk.py";
    // Walks the tag stream from end to end. The fixed offsets 27 and 29 hold only while the stage
    // rectangle takes 17 bytes, that is, with 31-bit fields. A tag header keeps the code in its
    // upper ten bits and the length in the lower six, where 63 means that a 32-bit length follows.
    // Each JPEG tag must hold an end and a start marker after its id, then a complete picture. The
    // frames shown must match the header, and the last tag must end the file.
    orquil::test::WriteFile(walker, R"(import struct, sys
data = open(sys.argv[1], 'rb').read()
assert data[:3] == b'FWS' and data[3] == 4
assert struct.unpack('<I', data[4:8])[0] == len(data)
frames = struct.unpack('<H', data[27:29])[0]
at, counts, labels, shown = 29, {}, [], 0
while True:
    code_len = struct.unpack('<H', data[at:at + 2])[0]; at += 2
    code, length = code_len >> 6, code_len & 63
    if length == 63:
        length = struct.unpack('<I', data[at:at + 4])[0]; at += 4
    body = data[at:at + length]; at += length
    counts[code] = counts.get(code, 0) + 1
    if code == 21:
        assert body[2:6] == b'\xff\xd9\xff\xd8' and body[6:8] == b'\xff\xd8' and body[-2:] == b'\xff\xd9'
    if code == 43:
        labels.append(body[:-1].decode())
    if code == 1:
        shown += 1
    if code == 0:
        break
assert at == len(data) and shown == frames
print(counts.get(21, 0), frames, ' '.join(labels), counts.get(34, 0))
)");
    int status = -1;
    const std::string out = orquil::test::RunProgram({"/usr/bin/python3", walker.string(), movie.string()}, &status);
    EXPECT_EQ(status, 0) << out;
    // Cross-fade, iris, cross-fade at 12 fps with 1 s each: 25 + 25 + 25 frames; five buttons.
    EXPECT_EQ(out, "3 75 SLIDE1 SLIDE2 SLIDE3 5\n");
    // A second opinion where ffprobe is installed; without it the checks above still count.
    if (orquil::test::HaveProgram("/usr/bin/ffprobe")) {
        const std::string probe = orquil::test::RunProgram(
            {"/usr/bin/ffprobe", "-v", "error", "-show_entries", "format=format_name", "-of", "csv=p=0", movie.string()},
            &status);
        EXPECT_EQ(status, 0);
        EXPECT_EQ(probe, "swf\n");
    }
}

// Stretch keeps the picture at its full 3,600 pixels on a 400-pixel stage. A straight edge stores
// its distance in at most 17 signed bits, up to 65,535 twips, so a side of 72,000 has to be
// written as several edges.
TEST_F(FlashBuild, AStretchedLongPictureStillMakesAValidMovie)
{
    Host host;
    // 3,600 pixels are 72,000 twips: more than one straight edge can hold.
    const fs::path movie = Build(2, true, 3600, host);
    ASSERT_EQ(result, 0);
    if (!orquil::test::HaveProgram("/usr/bin/python3"))
        GTEST_SKIP() << "no python3";
    // Walks the edges of every shape: each outline must close and the widest must span the picture.
    const fs::path walker = m_dir.path() / "edges.py";
    // Bits reads from the highest bit down and extends the sign of signed fields, as SWF packs
    // them. For each shape the program must step over bounds, fills and line styles exactly, since
    // one misread bit shifts all that follows. It then adds up the edges from the starting point,
    // asserts that the outline returns there, and prints the widest extent in twips.
    orquil::test::WriteFile(walker, R"(import struct, sys
data = open(sys.argv[1], 'rb').read()
class Bits:
    def __init__(self, b, at): self.b, self.bit = b, at * 8
    def u(self, n):
        v = 0
        for _ in range(n):
            v = (v << 1) | ((self.b[self.bit // 8] >> (7 - self.bit % 8)) & 1); self.bit += 1
        return v
    def s(self, n):
        v = self.u(n)
        return v - (1 << n) if n and v >> (n - 1) else v
    def align(self): self.bit = (self.bit + 7) // 8 * 8
def matrix(r):
    if r.u(1): n = r.u(5); r.s(n); r.s(n)
    if r.u(1): n = r.u(5); r.s(n); r.s(n)
    n = r.u(5); r.s(n); r.s(n); r.align()
at, widest = 29, 0
while True:
    cl = struct.unpack('<H', data[at:at + 2])[0]; at += 2
    code, length = cl >> 6, cl & 63
    if length == 63: length = struct.unpack('<I', data[at:at + 4])[0]; at += 4
    body, at = data[at:at + length], at + length
    if code == 0: break
    if code != 2: continue
    r = Bits(body, 2); n = r.u(5); [r.s(n) for _ in range(4)]; r.align()
    for _ in range(r.u(8)):
        kind = r.u(8)
        if kind == 0: r.u(24)
        else: r.u(16); matrix(r)
    lines = r.u(8); [r.u(16 + 24) for _ in range(lines)]
    fb, lb = r.u(4), r.u(4)
    x = y = 0; low = high = None
    while True:
        if r.u(1) == 0:
            flags = r.u(5)
            if flags == 0: break
            if flags & 1: n = r.u(5); x = r.s(n); y = r.s(n); sx, sy = x, y
            if flags & 2: r.u(fb)
            if flags & 4: r.u(fb)
            if flags & 8: r.u(lb)
        elif r.u(1) == 1:
            n = r.u(4) + 2
            if r.u(1): x += r.s(n); y += r.s(n)
            elif r.u(1): y += r.s(n)
            else: x += r.s(n)
        else:
            n = r.u(4) + 2; x += r.s(n) + r.s(n) * 0; r.s(n); r.s(n)
        low = x if low is None else min(low, x); high = x if high is None else max(high, x)
    assert (x, y) == (sx, sy), (x, y, sx, sy)
    widest = max(widest, high - low)
print(widest)
)");
    int status = -1;
    const std::string out = orquil::test::RunProgram({"/usr/bin/python3", walker.string(), movie.string()}, &status);
    EXPECT_EQ(status, 0) << out;
    EXPECT_EQ(out, std::to_string(3600 * 20) + "\n");
}

TEST_F(FlashBuild, AnUnreadablePictureStopsTheMovie)
{
    Host host;
    const fs::path movie = Build(3, false, 64, host, true);
    // A single unreadable slide fails the whole build; the slide is not skipped, and the message
    // names p1.jpg, the second picture.
    EXPECT_EQ(result, 1);
    EXPECT_FALSE(fs::exists(movie));
    ASSERT_EQ(host.messages.size(), 1u);
    EXPECT_EQ(host.messages[0], u"Flash Build Error: " + (m_dir.path() / "p1.jpg").u16string() + u" is invalid.");
    // Over an earlier movie the failed build keeps it.
    orquil::test::WriteFile(movie, "the earlier movie");
    // A new host, so messages of the first build do not mix with those of the second.
    Host again;
    Build(3, false, 64, again, true);
    EXPECT_EQ(result, 1);
    std::ifstream earlier(movie, std::ios::binary);
    EXPECT_EQ(std::string((std::istreambuf_iterator<char>(earlier)), std::istreambuf_iterator<char>()),
              "the earlier movie");
}

TEST_F(FlashBuild, TheOutputFolderIsCheckedAndNeverMade)
{
    const fs::path locked = m_dir.path() / "locked";
    fs::create_directories(locked);
    fs::permissions(locked, fs::perms::owner_read | fs::perms::owner_exec);
    // Mode bits do not bind the superuser, so the folder is asked directly whether the lock works;
    // if it does not, that case is passed over.
    const bool lockHolds = ::access(locked.c_str(), W_OK) != 0; // not for the superuser
    struct Case {
        const char* what;
        fs::path movie;
        std::optional<std::uint64_t> freeBytes;
        UINT message; ///< 0: the movie is written
    };
    // A bare name has no folder part and is refused like a missing folder instead of landing in
    // the current directory. The 64-bit cast is needed because 4 << 30 is 2^32, too large for an
    // int.
    const Case cases[] = {
        {"a folder that is not there", m_dir.path() / "gone" / "show.swf", {}, orquil::creators::IDS_PATH_NOT_FOLDER},
        {"a bare file name", "show.swf", {}, orquil::creators::IDS_PATH_NOT_FOLDER},
        {"a folder nothing can be created in", locked / "show.swf", {}, orquil::creators::IDS_PATH_NOT_WRITABLE},
        {"a disk with 100 bytes free", m_dir.path() / "full.swf", 100, orquil::creators::IDS_PATH_NO_SPACE},
        {"a disk with 4 GiB free", m_dir.path() / "roomy.swf", std::uint64_t{4} << 30, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        if (c.message == orquil::creators::IDS_PATH_NOT_WRITABLE && !lockHolds)
            continue;
        Host host;
        host.freeBytes = c.freeBytes;
        Build(2, false, 64, host, false, c.movie);
        if (!c.message) {
            EXPECT_EQ(result, 0);
            EXPECT_TRUE(fs::exists(c.movie));
            EXPECT_TRUE(host.messages.empty());
            continue;
        }
        EXPECT_EQ(result, 1);
        EXPECT_FALSE(fs::exists(c.movie));
        // Only the first case has a parent called "gone"; the other folders exist already or, for
        // the bare name, are empty paths.
        EXPECT_FALSE(fs::exists(c.movie.parent_path()) && c.movie.parent_path().filename() == "gone")
            << "the build never makes the folder";
        ASSERT_EQ(host.messages.size(), 1u);
        // Compared through the bundle, so the check does not depend on the wording of the message.
        EXPECT_EQ(host.messages[0], orquil::lang::LoadString(c.message));
    }
    // Without write permission, nothing inside the folder could be deleted along with the
    // temporary tree.
    fs::permissions(locked, fs::perms::owner_all);
    EXPECT_FALSE(fs::exists(m_dir.path() / "Test.tst"));
}

} // namespace flash_movie_test
