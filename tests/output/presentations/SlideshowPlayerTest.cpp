// The player against packages the builder makes: its reader, a Python reader of the same bytes,
// damaged packages, and one real run of a two-slide show to its end.

#include "output/presentations/SlidoraWizard.h"
#include "output/presentations/SlideshowAudioEncoder.h"
#include "standalone/slideshow-player/PackageShow.h"

#include "core/ProgramKey.h"
#include "platform/base/Text.h"
#include "platform/lang/LanguageBundle.h"
#include "tests/support/ChildProcesses.h"
#include "tests/support/DecoderPlugIns.h"
#include "tests/support/OutsideLibraryCaches.h"
#include "tests/support/TestJpeg.h"
#include "tests/support/TestSupport.h"
#include "tests/support/WaitUntil.h"

#include <gtest/gtest.h>

#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstring>
#include <fstream>
#include <iterator>
#include <thread>

namespace slideshow_player_test {

using namespace orquil::presentations;
using namespace orquil::player;
using orquil::test::ScopedTempDir;
namespace fs = std::filesystem;

// Builds on the real player program, so the packages of these tests can be started. It supplies no
// audio object of its own.
struct PlayerHost : ISlidoraBuildHost {
    std::u16string BasePlayerPath(bool) override { return fs::path(SLIDESHOW_PLAYER_PATH).u16string(); }
};

class SlideshowPlayer : public ::testing::Test {
public:
    static void SetUpTestSuite()
    {
        // On failure the function returns here with s_plugIns still null, and the delete in
        // TearDownTestSuite then does nothing.
        ASSERT_TRUE(orquil::lang::LoadBundle(ORQUIL_LANGUAGE_BUNDLE));
        s_plugIns = new orquil::test::DecoderPlugIns();
        // The music codec module of the build, which is not beside this test program.
        orquil::presentations::SetAudioCodecModule(orquil::text::Utf8ToUtf16(ORQUIL_SLIDESHOW_AUDIO_MODULE));
    }
    static void TearDownTestSuite()
    {
        delete s_plugIns;
        s_plugIns = nullptr;
    }

protected:
    /// Two slides of a show without repeat, a second each.
    fs::path BuildTwoSlides(int kind = kKindProgram)
    {
        const fs::path a = m_dir.path() / "a.jpg";
        const fs::path b = m_dir.path() / "b.jpg";
        // One wide and one tall picture, so the show has both shapes.
        EXPECT_TRUE(orquil::test::WriteTestJpeg(a, 80, 60, 3));
        EXPECT_TRUE(orquil::test::WriteTestJpeg(b, 60, 80, 4));
        CSlidoraWizard wizard(kProgramRegistryKey);
        wizard.Options().SetDefaults();
        // Without repeat the show comes to an end, which the test that runs the player to its exit
        // depends on.
        wizard.Options().SetRepeat(0);
        wizard.Options().SetBGColor(0x00204060);
        wizard.Options().SetUseFooter(1);
        wizard.Options().SetFooterText(u"Holiday");
        wizard.SetKind(kind);
        for (const fs::path& picture : {a, b}) {
            auto slide = std::make_unique<CSlidoraFile>();
            slide->path = picture.u16string();
            slide->slideDuration = 1000;
            slide->transitionDuration = 300;
            // The stem of the file gives "Caption a" and "Caption b", which the readers look for
            // later.
            slide->caption = u"Caption " + picture.stem().u16string();
            wizard.Slides().push_back(std::move(slide));
        }
        const fs::path output = m_dir.path() / (kind == kKindScreensaver ? "show.scr" : "show.exe");
        wizard.SetOutputPath(output.u16string());
        PlayerHost host;
        // EXPECT and not ASSERT, because a fatal assertion cannot be used in a function that
        // returns a value.
        EXPECT_EQ(wizard.BuildOutput(host), 0);
        return output;
    }

    static orquil::test::DecoderPlugIns* s_plugIns;
    ScopedTempDir m_dir;
};

orquil::test::DecoderPlugIns* SlideshowPlayer::s_plugIns = nullptr;

TEST_F(SlideshowPlayer, ReadsTheShowThatWasBuilt)
{
    const fs::path package = BuildTwoSlides(kKindScreensaver);
    std::ifstream stream(SLIDESHOW_PLAYER_PATH, std::ios::binary);
    const std::string player((std::istreambuf_iterator<char>(stream)), std::istreambuf_iterator<char>());
    std::ifstream built(package, std::ios::binary);
    // As long as the player itself, so that just the front of the package is read and compared.
    std::string head(player.size(), '\0');
    built.read(head.data(), static_cast<std::streamsize>(head.size()));
    // Compared inside EXPECT_TRUE so that a mismatch does not print two whole binaries.
    EXPECT_TRUE(head == player) << "the package starts with the player";

    PackageShow show;
    std::string error;
    ASSERT_TRUE(ReadPackage(package.u16string(), show, error)) << error;
    EXPECT_EQ(show.settings.repeat, 0u);
    EXPECT_EQ(show.settings.screensaver, 1u);
    EXPECT_EQ(show.settings.bgColor, 0x00204060u);
    // -1 is the entry number of a show without music.
    EXPECT_EQ(show.musicEntry, -1);
    ASSERT_EQ(show.slides.size(), 2u);
    EXPECT_EQ(show.slides[0].caption, u"Caption a");
    EXPECT_EQ(show.slides[1].footer, u"Holiday");
    EXPECT_EQ(show.slides[1].slideDuration, 1000);
    EXPECT_EQ(show.slides[1].transitionDuration, 300);
    // The slide holds only the number of its picture's entry; the bytes are fetched from the
    // package on request. FF D8 is the marker that begins a JPEG file.
    const std::vector<std::uint8_t> jpeg = ReadPackageEntry(package.u16string(), show.slides[1].jpegEntry);
    ASSERT_GT(jpeg.size(), 2u);
    EXPECT_EQ(jpeg[0], 0xFF);
    EXPECT_EQ(jpeg[1], 0xD8);
}

TEST_F(SlideshowPlayer, APythonReaderFindsTheSameEntries)
{
    if (!orquil::test::HaveProgram("/usr/bin/python3"))
        GTEST_SKIP() << "no python3";
    const fs::path package = BuildTwoSlides();
    const fs::path script = m_dir.path() / "reader.py";
    // The reader starts from the end: the last 8 bytes are a fixed mark, and the 4 before them
    // give the offset of the directory. That holds a count, then for each entry the length of its
    // name, the name, an offset and a size, all little-endian. A picture's name is a record: a
    // 4-byte number, then UTF-16 texts each closed by a zero. Splitting at the zeros leaves an
    // empty last piece, so texts[-2] is the last text, the caption. The directory must end exactly
    // 12 bytes before the end of the file. The raw string leaves each \0 for Python to interpret.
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
    body = data[offset:offset + size]
    if name == b'Global Properties\0':
        print('settings', size, struct.unpack('<I', body[12:16])[0])
    elif name in (b'Audio\0', b'AudioData\0'):
        print(name[:-1].decode(), struct.unpack('<I', body)[0])
    else:
        transition, = struct.unpack('<i', name[:4])
        texts = name[4:].decode('utf-16-le').split('\0')
        print('picture', transition, body[:2].hex(), texts[-2])
assert at == len(data) - 12
)");
    // Starts at -1 so that a run that never set it could not pass for success.
    int status = -1;
    const std::string out = orquil::test::RunProgram({"/usr/bin/python3", script.string(), package.string()}, &status);
    EXPECT_EQ(status, 0);
    // This fixes the order of entries too: the settings first, then each picture followed at once
    // by its Audio, which is 0 for a page without sound.
    EXPECT_EQ(out, "settings 364 0\npicture -1 ffd8 Caption a\nAudio 0\npicture -1 ffd8 Caption b\nAudio 0\n");
}

// Keeps zero bytes inside the text, which the entry names need for their terminators.
std::vector<std::uint8_t> Bytes(const std::string& text)
{
    return std::vector<std::uint8_t>(text.begin(), text.end());
}

TEST(SlideshowPackageReader, DamagedPackagesAreRefused)
{
    CSlidoraFile slide;
    const std::vector<std::uint8_t> record = PictureRecord(slide, u"h", u"f", u"c");
    // The explicit length takes in the closing zero, which is part of the stored name: 17
    // characters and the zero make 18. The same holds for "Audio" with 6 and "AudioData" with 10.
    const PackageEntryName settings{Bytes(std::string("Global Properties", 18)), 364};
    // The size of 5000 has no bytes behind it in the cases below; the intact package is accepted
    // all the same, so parsing does not need the picture's content.
    const PackageEntryName picture{record, 5000};
    const PackageEntryName audio{Bytes(std::string("Audio", 6)), 4};
    const PackageEntryName audioData{Bytes(std::string("AudioData", 10)), 4};
    // 364 bytes match the size given in the settings entry; one and zero are 32-bit little-endian
    // numbers.
    const std::vector<std::uint8_t> block(364, 0), one = {1, 0, 0, 0}, zero = {0, 0, 0, 0};
    std::vector<std::uint8_t> cut = record;
    // Two bytes are one UTF-16 unit, so this removes exactly the zero that closes the last text.
    cut.resize(cut.size() - 2);
    std::vector<std::uint8_t> longer = record;
    // Adds a whole UTF-16 zero, so the length stays even and the record is wrong only in having
    // something after its last text.
    longer.push_back(0);
    longer.push_back(0);
    struct Case {
        const char* what;
        std::vector<PackageEntryName> entries;
        // Goes with entries index by index; a picture has an empty block in its place.
        std::vector<std::vector<std::uint8_t>> data;
        bool ok;
    };
    // The two cases with AudioData differ in its value alone: 1 promises a sound entry that does
    // not follow, and the package is refused; 0 stands for a sound kept from before, needs no
    // entry and is accepted.
    const Case cases[] = {
        {"whole", {settings, picture, audio}, {block, {}, zero}, true},
        {"nothing", {}, {}, false},
        {"short settings", {settings, picture, audio}, {std::vector<std::uint8_t>(363, 0), {}, zero}, false},
        {"no pictures", {settings}, {block}, false},
        {"a record without its last terminator", {settings, {cut, 10}, audio}, {block, {}, zero}, false},
        {"a record with bytes after its texts", {settings, {longer, 10}, audio}, {block, {}, zero}, false},
        {"a picture without its Audio", {settings, picture}, {block, {}}, false},
        {"a sound announced but absent", {settings, picture, audio, audioData}, {block, {}, one, one}, false},
        {"a kept sound", {settings, picture, audio, audioData}, {block, {}, one, zero}, true},
        {"Audio of the wrong size", {settings, picture, audio}, {block, {}, {1, 0}}, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        PackageShow show;
        std::string error;
        EXPECT_EQ(ParsePackage(c.entries, c.data, show, error), c.ok);
        // A refusal comes with a text and a success leaves the text empty, so callers can show it.
        EXPECT_EQ(error.empty(), c.ok);
    }
    PackageShow show;
    std::string error;
    // A missing file is answered with false, like a damaged one.
    EXPECT_FALSE(ReadPackage(u"/nonexistent/package", show, error));
}

TEST_F(SlideshowPlayer, PlaysATwoSlideShowToItsEnd)
{
    if (!orquil::test::HaveProgram("/usr/bin/Xvfb"))
        GTEST_SKIP() << "no Xvfb";
    orquil::test::PrivateXServer server(false, "320x240x24");
    // An empty name means the server did not start; that skips the test, since it says nothing
    // about the player.
    if (server.name().empty())
        GTEST_SKIP() << "no X server could be started";
    const fs::path package = BuildTwoSlides();
    // A sanitized player keeps what the outside libraries keep for good; the sound stack's (the
    // sound server's client, and GLib under it) stays behind when no sound server answers.
    const fs::path suppressions = package.parent_path() / "player-leaks.supp";
    // The temporary stream is closed at the end of this statement, so the file is complete before
    // the player starts.
    std::ofstream(suppressions) << orquil::test::kOutsideLibraryCaches;
    const std::string leakOptions = "suppressions=" + suppressions.string();
    const pid_t pid = ::fork();
    ASSERT_GE(pid, 0);
    // The child must not return into the test program. It either becomes the player through execl
    // or leaves by _exit with 127, which also skips the exit handlers it inherited from the
    // parent.
    if (pid == 0) {
        ::setenv("DISPLAY", server.name().c_str(), 1);
        ::setenv("QT_QPA_PLATFORM", "xcb", 1);
        ::setenv("LSAN_OPTIONS", leakOptions.c_str(), 1);
        ::execl(package.c_str(), package.c_str(), "--exit-at-end", static_cast<char*>(nullptr));
        ::_exit(127);
    }
    // Generous: the limit only ends a player that hangs.
    const int code = orquil::test::WaitForExit(pid, std::chrono::seconds(120));
    // -1 means that the time ran out, which is told apart from an exit code of the player.
    ASSERT_NE(code, -1) << "the player did not end its show";
    EXPECT_EQ(code, 0);
}

TEST_F(SlideshowPlayer, MusicCutToTheShowLastsAsLongAsTheShow)
{
    if (!orquil::test::HaveProgram("/usr/bin/ffprobe") || !orquil::test::HaveProgram("/usr/bin/ffmpeg"))
        GTEST_SKIP() << "no ffmpeg";
    const fs::path music = m_dir.path() / "Tune.mp3";
    int status = -1;
    // Makes a tone of 20 seconds, far longer than the show, so that the music really has to be
    // cut.
    orquil::test::RunProgram({"/usr/bin/ffmpeg", "-v", "error", "-f", "lavfi", "-i", "sine=frequency=440:duration=20",
                              music.string()},
                             &status);
    ASSERT_EQ(status, 0);
    const fs::path a = m_dir.path() / "a.jpg";
    ASSERT_TRUE(orquil::test::WriteTestJpeg(a, 40, 30, 1));
    CSlidoraWizard wizard(kProgramRegistryKey);
    wizard.Options().SetDefaults();
    wizard.Options().SetAudioFiles({music.u16string()});
    // Mode 1 fits the music to the show; the package stores it as the mode plus one, hence the
    // audioKind of 2 below.
    wizard.Options().SetAudioMode(1);
    // Each slide takes 1500 + 500 = 2000 ms, so three make a show of 6 seconds. The same picture
    // serves for all of them.
    for (int i = 0; i < 3; ++i) {
        auto slide = std::make_unique<CSlidoraFile>();
        slide->path = a.u16string();
        slide->slideDuration = 1500;
        slide->transitionDuration = 500;
        wizard.Slides().push_back(std::move(slide));
    }
    const fs::path output = m_dir.path() / "show.exe";
    wizard.SetOutputPath(output.u16string());
    PlayerHost host;
    ASSERT_EQ(wizard.BuildOutput(host), 0);
    PackageShow show;
    std::string error;
    ASSERT_TRUE(ReadPackage(output.u16string(), show, error)) << error;
    EXPECT_EQ(show.settings.audioKind, 2u);
    // The music directly follows the settings, which are entry 0. The check is fatal because the
    // number is used to read the entry.
    ASSERT_EQ(show.musicEntry, 1);
    const std::vector<std::uint8_t> wma = ReadPackageEntry(output.u16string(), show.musicEntry);
    const fs::path extracted = m_dir.path() / "music.wma";
    // The stream is a temporary and closes with this statement; ffprobe would otherwise find a
    // file that may not be fully written.
    std::ofstream(extracted, std::ios::binary).write(reinterpret_cast<const char*>(wma.data()),
                                                     static_cast<std::streamsize>(wma.size()));
    const std::string out = orquil::test::RunProgram(
        {"/usr/bin/ffprobe", "-v", "error", "-show_entries", "format=duration:stream=codec_name", "-of", "csv=p=0",
         extracted.string()},
        &status);
    EXPECT_EQ(status, 0);
    // ffprobe prints the codec's name on one line and the duration in seconds on the next, so the
    // output is split at the first line break.
    const std::size_t comma = out.find('\n');
    ASSERT_NE(comma, std::string::npos) << out;
    EXPECT_EQ(out.substr(0, comma), "wmav2");
    // The tolerance is about 0.093 s, which allows 5.907 to 6.093 seconds.
    EXPECT_NEAR(std::stod(out.substr(comma + 1)), 6.0, 2048.0 / 22050) << "three slides of two seconds";
}

TEST_F(SlideshowPlayer, APlayerWithoutAShowSaysSo)
{
    int status = -1;
    // The bare player has no package attached; the hidden-folder test below expects the same code,
    // 2, for a package that cannot be read.
    orquil::test::RunProgram({SLIDESHOW_PLAYER_PATH}, &status);
    EXPECT_EQ(status, 2);
}

// A built show runs on another machine with the same system libraries: here it is moved to a
// folder of its own and started with a clean environment while the whole build folder is hidden
// under an empty one. It must load (a missing library would end it with 127) and answer as the
// player does for a package it cannot read. It carries no path of the build and no debug data.
TEST_F(SlideshowPlayer, ABuiltShowStartsWithTheBuildFolderHidden)
{
    if (!orquil::test::HaveProgram("/usr/bin/unshare") || !orquil::test::HaveProgram("/usr/bin/readelf"))
        GTEST_SKIP() << "no unshare or readelf";
    const fs::path built = BuildTwoSlides();
    // Has to lie outside the build folder, or the mount below would hide the show along with it.
    ScopedTempDir elsewhere;
    const fs::path show = elsewhere.path() / "show.exe";
    fs::copy_file(built, show);
    // Replaces the copy's permissions with read, write and execute for the owner, so it can be
    // started.
    fs::permissions(show, fs::perms::owner_all);
    // Two levels up from the player's file: for /b/x/player this is /b.
    const fs::path buildFolder = fs::path(SLIDESHOW_PLAYER_PATH).parent_path().parent_path();
    const fs::path empty = elsewhere.path() / "empty";
    fs::create_directory(empty);

    int status = -1;
    const std::string dynamic = orquil::test::RunProgram({"/usr/bin/readelf", "-d", "-S", "-W", show.string()}, &status);
    ASSERT_EQ(status, 0);
    // Either entry could send the loader to a folder of the build. Both need a check, as "RUNPATH"
    // does not contain "RPATH".
    EXPECT_EQ(dynamic.find("RPATH"), std::string::npos) << dynamic;
    EXPECT_EQ(dynamic.find("RUNPATH"), std::string::npos) << dynamic;
    // The listing includes the libraries the show asks the loader for, so a dependency by this
    // name would turn up here.
    EXPECT_EQ(dynamic.find("libqxm"), std::string::npos) << dynamic;
    EXPECT_EQ(dynamic.find(".debug_info"), std::string::npos) << "stripped";
#ifndef ORQUIL_TEST_SANITIZED
    // (The sanitizers keep each compiled file's name as the compiler was given it, which is a path of
    // the build for generated and batched sources.)
    EXPECT_EQ(orquil::test::ReadFile(show).find(buildFolder.string()), std::string::npos);
#endif

    // The mount namespace's bind hides the build folder from the show alone.
    const std::string script = "mount --bind \"$1\" \"$2\" || exit 99; "
                               "exec /usr/bin/env -i PATH=/usr/bin:/bin QT_QPA_PLATFORM=offscreen \"$3\" --package \"$4\"";
    // unshare -rm makes the caller root in a new user namespace, which permits the mount without
    // real root rights, and gives it a mount namespace of its own. The argument "sh" after the
    // script only fills $0.
    const std::string out = orquil::test::RunProgram({"/usr/bin/unshare", "-rm", "/bin/sh", "-c", script, "sh", empty.string(),
                                                      buildFolder.string(), show.string(),
                                                      (elsewhere.path() / "missing.exe").string()},
                                                     &status);
    // 99 comes from the script's failed mount and 1 from unshare itself when the system forbids
    // namespaces; in both cases the show was never started.
    if (status == 99 || status == 1)
        GTEST_SKIP() << "no mount namespace here: " << out;
    EXPECT_EQ(status, 2) << out;
    EXPECT_EQ(out.find("error while loading shared libraries"), std::string::npos) << out;
}

} // namespace slideshow_player_test
