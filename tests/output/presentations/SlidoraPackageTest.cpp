/*
 * Builds slideshow packages with CSlidoraWizard and a scripted host, then opens the result again
 * as a CAppendedFiles container to check what was written. The fixture owns a temporary folder
 * with a small player, sample pictures and an output path; a test adds slides, sets options and
 * calls BuildOutput, which returns 0 on success and 1 on failure or cancel. The host feeds in
 * answers, cancel points and sound lengths and records messages, questions and encoder calls.
 * Other tests pin the binary layout of the settings block and picture record, the timing sums and
 * the size estimates.
 */
#include "output/presentations/SlidoraWizard.h"

#include "output/presentations/SlideshowAudioEncoder.h"
#include "output/slideshow/AppendedFiles.h"

#include "core/ProgramKey.h"
#include "platform/base/Text.h"
#include "platform/lang/LanguageBundle.h"
#include "tests/support/DecoderPlugIns.h"
#include "tests/support/TestJpeg.h"
#include "tests/support/TestSupport.h"
#include "tests/viewer/MultiPageTiff.h"

#include <gtest/gtest.h>

#include <signal.h>
#include <sys/resource.h>
#include <sys/stat.h>

#include <cstring>
#include <fstream>
#include <iterator>
#include <map>
#include <string>

namespace slidora_package_test {

using namespace orquil::presentations;
using orquil::slideshow::CAppendedFiles;
using orquil::test::ScopedTempDir;
namespace fs = std::filesystem;

/// Files a build left half-made beside its target.
std::vector<std::string> PartialFiles(const fs::path& folder)
{
    std::vector<std::string> names;
    // With an error_code the iterator does not throw on a folder it cannot open; the list is then
    // simply empty.
    std::error_code error;
    for (const auto& entry : fs::directory_iterator(folder, error))
        if (entry.path().filename().string().find(".partial") != std::string::npos)
            names.push_back(entry.path().filename().string());
    return names;
}

// A file that cannot be opened gives an empty string, not an error.
std::string ReadBytes(const fs::path& path)
{
    std::ifstream stream(path, std::ios::binary);
    return std::string((std::istreambuf_iterator<char>(stream)), std::istreambuf_iterator<char>());
}

// Both parts are raw bytes. The name may hold zeros in the middle, since a picture entry carries
// its whole binary record there, so compare it as a std::string and not as a C string.
struct Entry {
    std::string name;
    std::string data;
};

// Returns the entries in stored order, which the tests rely on. A file that does not open as a
// container gives an empty list.
std::vector<Entry> ReadEntries(const fs::path& path)
{
    CAppendedFiles container;
    std::vector<Entry> entries;
    if (!container.Open(path.u16string(), 0))
        return entries;
    for (int i = 0; i < container.GetCount(); ++i) {
        Entry entry;
        // GetName and Read are each called twice: with a null buffer to learn the length, then to
        // fill a string of that length.
        entry.name.resize(container.GetName(i, nullptr, 0));
        container.GetName(i, entry.name.data(), static_cast<unsigned>(entry.name.size()));
        entry.data.resize(container.Read(i, nullptr, 0));
        container.Read(i, entry.data.data(), static_cast<unsigned>(entry.data.size()));
        entries.push_back(std::move(entry));
    }
    return entries;
}

// Keeps the terminating zero, because stored names include it: Name("Audio") is six bytes long.
std::string Name(const char* text)
{
    return std::string(text, std::strlen(text) + 1);
}

// Reads four bytes as a little-endian number, starting from the highest: EC FF FF FF becomes
// 0xFFFFFFEC. There is no bounds check, so at + 3 must lie inside data.
std::uint32_t U32(const std::string& data, std::size_t at)
{
    std::uint32_t value = 0;
    for (int i = 3; i >= 0; --i)
        value = (value << 8) | static_cast<std::uint8_t>(data[at + static_cast<std::size_t>(i)]);
    return value;
}

/// Sounds of fixed lengths; the encodings it made and the limits it was given.
struct FakeAudio : ISlidoraAudio {
    int GetAudioDuration(const std::u16string& path) override
    {
        // Lookup is by exact spelling, and -1 stands for a sound that is not known. Lengths are in
        // milliseconds.
        const auto found = durations.find(path);
        return found == durations.end() ? -1 : found->second;
    }
    int EncodeAudioList(const std::vector<std::u16string>& sources, const std::u16string& target, int limit,
                        bool fade) override
    {
        // Recorded before the sources are checked, so a failing attempt is counted as well.
        calls.push_back({sources, limit, fade});
        for (const std::u16string& source : sources)
            if (!durations.count(source))
                return -1;
        // The content names the number of sources, so a test can recognise the entry in the
        // package: one source gives "WMA:1". When a source has no known length, -1 is returned
        // earlier and no file is written.
        std::ofstream(fs::path(target), std::ios::binary) << "WMA:" << sources.size();
        return 0;
    }
    struct Call {
        std::vector<std::u16string> sources;
        int limit;
        bool fade;
    };
    std::map<std::u16string, int> durations;
    std::vector<Call> calls;
};

struct FakeHost : ISlidoraBuildHost {
    std::u16string BasePlayerPath(bool) override { return player; }
    // Reports a cancel on exactly one call, the one numbered cancelAt counting from 1. The default
    // of -1 is never reached, because pumps starts at 0 and only grows.
    bool PumpAndCheckCancel() override { return ++pumps == cancelAt; }
    void ShowMessage(const std::u16string& text) override { messages.push_back(text); }
    bool AskYesNo(const std::u16string& text) override
    {
        questions.push_back(text);
        return answer;
    }
    ISlidoraAudio* Audio() override { return withAudio ? &audio : nullptr; }
    std::u16string ExpandTemplate(const std::u16string& text, const std::u16string& picture) override
    {
        std::u16string out = text;
        // Replaces the first placeholder only; 10 is the length of "%Filename%". "Sea: %Filename%"
        // with a.jpg gives "Sea: a.jpg".
        if (const std::size_t at = out.find(u"%Filename%"); at != std::u16string::npos)
            out.replace(at, 10, std::filesystem::path(picture).filename().u16string());
        return out;
    }

    std::u16string player;
    int pumps = 0;
    int cancelAt = -1;
    bool answer = true;
    bool withAudio = true;
    FakeAudio audio;
    std::vector<std::u16string> messages;
    std::vector<std::u16string> questions;
};

class SlidoraPackage : public ::testing::Test {
public:
    static void SetUpTestSuite()
    {
        // The language bundle must be loaded before a test compares a host message with
        // LoadString. The decoder plug-ins are made once and shared by the whole suite.
        ASSERT_TRUE(orquil::lang::LoadBundle(ORQUIL_LANGUAGE_BUNDLE));
        s_plugIns = new orquil::test::DecoderPlugIns();
    }
    static void TearDownTestSuite()
    {
        delete s_plugIns;
        s_plugIns = nullptr;
    }

    void SetUp() override
    {
        player = m_dir.path() / "player";
        // A tiny script serves as the player. It needs the execute permission set below, since
        // BuildOutput refuses a player without it.
        std::ofstream(player, std::ios::binary) << "#!/bin/sh\nexit 0\n";
        fs::permissions(player, fs::perms::owner_all);
        host.player = player.u16string();
        jpegA = m_dir.path() / "a.jpg";
        jpegB = m_dir.path() / "b.jpg";
        tiff = m_dir.path() / "three.tif";
        broken = m_dir.path() / "broken.jpg";
        ASSERT_TRUE(orquil::test::WriteTestJpeg(jpegA, 64, 48, 1));
        ASSERT_TRUE(orquil::test::WriteTestJpeg(jpegB, 40, 30, 2));
        ASSERT_TRUE(orquil::test::WriteMultiPageTiff(tiff, 3));
        // Has a picture's extension but no picture data, for the cases with an unreadable slide.
        std::ofstream(broken, std::ios::binary) << "not a picture";
        output = m_dir.path() / "out" / "show.exe";
        fs::create_directories(output.parent_path());
        wizard.SetOutputPath(output.u16string());
        // The wizard is constructed on the program's registry key, so its options are put back to
        // defaults to keep stored values out of the tests.
        wizard.Options().SetDefaults();
    }

    // The slide lives on the heap behind a unique_ptr, so the returned reference stays valid while
    // more slides are added. It ends when Slides() is cleared.
    CSlidoraFile& Add(const fs::path& picture)
    {
        auto slide = std::make_unique<CSlidoraFile>();
        slide->path = picture.u16string();
        wizard.Slides().push_back(std::move(slide));
        return *wizard.Slides().back();
    }

    static orquil::test::DecoderPlugIns* s_plugIns;
    ScopedTempDir m_dir;
    fs::path player, jpegA, jpegB, tiff, broken, output;
    FakeHost host;
    CSlidoraWizard wizard{kProgramRegistryKey};
};

orquil::test::DecoderPlugIns* SlidoraPackage::s_plugIns = nullptr;

TEST_F(SlidoraPackage, APackageIsThePlayerFollowedByTheShow)
{
    const fs::path music = m_dir.path() / "Song.mp3";
    std::ofstream(music) << "x";
    host.audio.durations[music.u16string()] = 60000;
    wizard.Options().SetAudioFiles({music.u16string()});
    wizard.Options().SetUseHeader(1);
    wizard.Options().SetHeaderText(u"Top");
    // The footer itself is not turned on, so this text must not reach the picture record; the
    // expected record below has an empty footer.
    wizard.Options().SetFooterText(u"switched off");
    CSlidoraFile& first = Add(jpegA);
    first.caption = u"Sea: %Filename%";
    first.transition = 4;
    first.transitionName = u"Wipe";
    Add(tiff);
    Add(broken);
    Add(jpegB);
    ASSERT_EQ(wizard.BuildOutput(host), 0);

    const std::string bytes = ReadBytes(output);
    const std::string base = ReadBytes(player);
    // The package has to begin with the player's bytes unchanged, and the file must be executable.
    EXPECT_EQ(bytes.substr(0, base.size()), base);
    EXPECT_TRUE(fs::status(output).permissions() != fs::perms::none &&
                (fs::status(output).permissions() & fs::perms::owner_exec) != fs::perms::none);

    const std::vector<Entry> entries = ReadEntries(output);
    std::vector<std::string> names;
    for (const Entry& entry : entries)
        names.push_back(entry.name);
    // The name of a picture entry is its binary record. The string is built from the full byte
    // range because the record contains zeros that would end a C string.
    const std::vector<std::uint8_t> firstRecord = PictureRecord(first, u"Top", u"", u"Sea: a.jpg");
    const std::string record(firstRecord.begin(), firstRecord.end());
    ASSERT_GE(entries.size(), 4u);
    EXPECT_EQ(entries[0].name, Name("Global Properties"));
    EXPECT_EQ(entries[0].data.size(), 364u);
    EXPECT_EQ(entries[1].name, Name("Song.mp3.wma"));
    EXPECT_EQ(entries[1].data, "WMA:1");
    EXPECT_EQ(entries[2].name, record);
    EXPECT_EQ(entries[3].name, Name("Audio"));
    EXPECT_EQ(U32(entries[3].data, 0), 0u);
    // One picture entry and one "Audio" per page: two JPEGs, three TIFF pages; the broken file is left out.
    int pictures = 0;
    // FF D8 are the first two bytes of a JPEG stream. The TIFF pages are counted too, so they must
    // have been converted to JPEG.
    for (const Entry& entry : entries)
        if (entry.data.size() > 2 && static_cast<std::uint8_t>(entry.data[0]) == 0xFF &&
            static_cast<std::uint8_t>(entry.data[1]) == 0xD8)
            ++pictures;
    EXPECT_EQ(pictures, 5);
    // The settings block and the music come first, then two entries for each of the five pages,
    // twelve altogether.
    EXPECT_EQ(entries.size(), 2u + 5u * 2u);
    ASSERT_EQ(host.audio.calls.size(), 1u);
    // Outside the cut-to-show mode the encoder gets no length limit, passed as -1, and no fade.
    EXPECT_EQ(host.audio.calls[0].limit, -1);
    EXPECT_FALSE(host.audio.calls[0].fade);
}

TEST_F(SlidoraPackage, AFullDiskMidBuildLeavesNoPackage)
{
    const fs::path big = m_dir.path() / "big.jpg";
    ASSERT_TRUE(orquil::test::WriteTestJpeg(big, 600, 400, 5));
    Add(jpegA);
    Add(big);
    Add(jpegB);
    // The file size limit makes the disk full once the package has grown past the player.
    for (const bool earlier : {false, true}) {
        SCOPED_TRACE(earlier ? "over an earlier package" : "a new package");
        if (earlier) {
            fs::create_directories(output.parent_path());
            orquil::test::WriteFile(output, "the earlier show");
        }
        // The limit is set in a child process because an ordinary process cannot raise its hard
        // limit again, which would hamper the tests that follow. Ignoring SIGXFSZ makes an
        // oversized write fail with an error instead of ending the process, so BuildOutput gets
        // the chance to clean up.
        const int status = orquil::test::RunInChild([&] {
            ::signal(SIGXFSZ, SIG_IGN);
            const rlimit limit{20000, 20000};
            ::setrlimit(RLIMIT_FSIZE, &limit);
            return wizard.BuildOutput(host);
        });
        EXPECT_EQ(status, 1);
        if (earlier) {
            EXPECT_EQ(ReadBytes(output), "the earlier show") << "a failed build keeps the file it would replace";
        } else {
            EXPECT_FALSE(fs::exists(output));
        }
        EXPECT_TRUE(PartialFiles(output.parent_path()).empty());
    }
}

// Changes one option per case and reads the 32-bit value at its offset in the block. Moving a
// field breaks the layout that these offsets fix.
TEST_F(SlidoraPackage, TheSettingsBlockHoldsTheOptions)
{
    struct Case {
        const char* what;
        std::function<void(CSlidoraWizard&)> set;
        std::size_t offset;
        std::uint32_t expected;
    };
    // The offsets fit together: the header font starts at 52 and takes 92 bytes, so the footer
    // colour follows at 144; the caption font runs from 268 to 360, where the music mode fills the
    // last four of 364 bytes. A font's weight lies 16 bytes in, after four 32-bit fields. Two
    // values are not plain copies: manual advance stores 1 when auto-advance is 0, and the music
    // mode is 0 without files or with manual advance.
    const Case cases[] = {
        {"stretch", [](CSlidoraWizard& w) { w.Options().SetStretchImages(1); }, 0, 1},
        {"auto-hide", [](CSlidoraWizard& w) { w.Options().SetAutoHide(0); }, 8, 0},
        {"repeat", [](CSlidoraWizard& w) { w.Options().SetRepeat(0); }, 12, 0},
        {"direction", [](CSlidoraWizard& w) { w.Options().SetDirection(2); }, 16, 2},
        {"background", [](CSlidoraWizard& w) { w.Options().SetBGColor(0x00112233); }, 20, 0x00112233},
        {"cache", [](CSlidoraWizard& w) { w.Options().SetCacheSize(7); }, 24, 7},
        {"manual advance", [](CSlidoraWizard& w) { w.Options().SetAutoAdvance(0); }, 28, 1},
        {"screensaver", [](CSlidoraWizard& w) { w.SetKind(kKindScreensaver); }, 32, 1},
        {"header colour", [](CSlidoraWizard& w) { w.Options().SetHeaderFontColor(0x00010203); }, 36, 0x00010203},
        {"header band", [](CSlidoraWizard& w) { w.Options().SetUseHeaderBG(0); }, 40, 0},
        {"header align", [](CSlidoraWizard& w) { w.Options().SetHeaderAlign(2); }, 48, 2},
        {"header font", [](CSlidoraWizard& w) { SlideLogFont f{}; f.lfHeight = -20; w.Options().SetHeaderFont(f); }, 52, 0xFFFFFFEC},
        {"footer colour", [](CSlidoraWizard& w) { w.Options().SetFooterFontColor(5); }, 144, 5},
        {"footer align", [](CSlidoraWizard& w) { w.Options().SetFooterAlign(0); }, 156, 0},
        {"footer font", [](CSlidoraWizard& w) { SlideLogFont f{}; f.lfHeight = 9; w.Options().SetFooterFont(f); }, 160, 9},
        {"caption band colour", [](CSlidoraWizard& w) { w.Options().SetCaptionBGColor(0x00FF0000); }, 260, 0x00FF0000},
        {"caption align", [](CSlidoraWizard& w) { w.Options().SetCaptionAlign(2); }, 264, 2},
        {"caption font", [](CSlidoraWizard& w) { SlideLogFont f{}; f.lfWeight = 700; w.Options().SetCaptionFont(f); }, 268 + 16, 700},
        {"no music", [](CSlidoraWizard& w) { w.Options().SetAudioMode(1); }, 360, 0},
        {"music cut to the show", [](CSlidoraWizard& w) { w.Options().SetAudioFiles({u"/a.mp3"}); w.Options().SetAudioMode(1); }, 360, 2},
        {"music by hand", [](CSlidoraWizard& w) { w.Options().SetAudioFiles({u"/a.mp3"}); w.Options().SetAutoAdvance(0); }, 360, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // A new wizard per case keeps one case's option from showing up in the next.
        CSlidoraWizard w(kProgramRegistryKey);
        w.Options().SetDefaults();
        c.set(w);
        const std::vector<std::uint8_t> block = w.SettingsBlock();
        ASSERT_EQ(block.size(), 364u);
        const std::string data(block.begin(), block.end());
        EXPECT_EQ(U32(data, c.offset), c.expected);
        // The word at offset 4 stays 0 whichever option is set.
        EXPECT_EQ(U32(data, 4), 0u);
    }
}

// Runs each case twice, with and without an earlier package at the target. Both times the build
// must return 1, leave no partial file and keep whatever was there before.
TEST_F(SlidoraPackage, BuildsThatCannotSucceedLeaveNoOutput)
{
    struct Case {
        const char* what;
        std::function<void(SlidoraPackage&)> prepare;
        UINT message; ///< 0: none
    };
    // The cancel cases count calls to PumpAndCheckCancel: with two slides and no music, call 1
    // comes before the player is copied, and calls 2 and 3 at the two slides.
    const Case cases[] = {
        {"one single-page picture", [](SlidoraPackage& t) { t.Add(t.jpegA); }, 0},
        {"no player", [](SlidoraPackage& t) { t.Add(t.jpegA); t.Add(t.jpegB); t.host.player = (t.m_dir.path() / "gone").u16string(); }, IDS_SLIDORA_NO_PLAYER},
        {"a player that is not a program", [](SlidoraPackage& t) {
             // The player exists and can be read; only the missing execute permission makes the
             // build refuse it.
             t.Add(t.jpegA); t.Add(t.jpegB); fs::permissions(t.player, fs::perms::owner_read | fs::perms::owner_write); }, IDS_SLIDORA_NO_PLAYER},
        {"fit to music without a readable picture", [](SlidoraPackage& t) {
             // Fitting to music divides by the number of pages, and two unreadable files give
             // none.
             t.Add(t.broken); t.Add(t.broken);
             t.wizard.Options().SetAudioFiles({u"/a.mp3"}); t.wizard.Options().SetAudioMode(2); }, IDS_SLIDORA_NO_PAGES},
        {"music too short, answered no", [](SlidoraPackage& t) {
             // One second of music for two pages makes the host ask a question. Answering no ends
             // the build without a message.
             t.Add(t.jpegA); t.Add(t.jpegB); t.host.answer = false; t.host.audio.durations[u"/a.mp3"] = 1000;
             t.wizard.Options().SetAudioFiles({u"/a.mp3"}); t.wizard.Options().SetAudioMode(2); }, 0},
        {"cancel before the copy", [](SlidoraPackage& t) { t.Add(t.jpegA); t.Add(t.jpegB); t.host.cancelAt = 1; }, 0},
        {"cancel at the first slide", [](SlidoraPackage& t) { t.Add(t.jpegA); t.Add(t.jpegB); t.host.cancelAt = 2; }, 0},
        {"cancel at the last slide", [](SlidoraPackage& t) { t.Add(t.jpegA); t.Add(t.jpegB); t.host.cancelAt = 3; }, 0},
        {"cancel after the music", [](SlidoraPackage& t) {
             // With music to encode, the second check falls after the encoding, so this cancel
             // comes when the player and the music have already been handled.
             t.Add(t.jpegA); t.Add(t.jpegB); t.host.audio.durations[u"/a.mp3"] = 9000;
             t.wizard.Options().SetAudioFiles({u"/a.mp3"}); t.host.cancelAt = 2; }, 0},
        {"an output folder that is gone", [](SlidoraPackage& t) {
             t.Add(t.jpegA); t.Add(t.jpegB);
             t.wizard.SetOutputPath((t.m_dir.path() / "gone" / "show.exe").u16string()); }, orquil::creators::IDS_PATH_NOT_FOLDER},
    };
    for (const Case& c : cases) for (const bool earlier : {false, true}) {
        SCOPED_TRACE(c.what);
        SCOPED_TRACE(earlier ? "over an earlier package" : "a new package");
        std::error_code ignored;
        // The error_code form is used because in most rounds there is no file to remove.
        fs::remove(output, ignored);
        if (earlier) {
            fs::create_directories(output.parent_path());
            orquil::test::WriteFile(output, "the earlier show");
        }
        // The fixture's SetUp ran only once for the whole loop, so slides, options, output path,
        // host and the player's permissions are put back here. This has to come before prepare,
        // which changes some of them again.
        wizard.Slides().clear();
        wizard.Options().SetDefaults();
        wizard.SetOutputPath(output.u16string());
        host = FakeHost();
        host.player = player.u16string();
        fs::permissions(player, fs::perms::owner_all);
        c.prepare(*this);
        EXPECT_EQ(wizard.BuildOutput(host), 1);
        if (earlier) {
            EXPECT_EQ(ReadBytes(output), "the earlier show") << "a failed build keeps the file it would replace";
        } else {
            EXPECT_FALSE(fs::exists(output));
        }
        EXPECT_TRUE(PartialFiles(output.parent_path()).empty());
        EXPECT_FALSE(fs::exists(m_dir.path() / "gone")) << "the build never makes the folder";
        if (c.message) {
            ASSERT_EQ(host.messages.size(), 1u);
            EXPECT_EQ(host.messages[0], orquil::lang::LoadString(c.message));
        } else {
            EXPECT_TRUE(host.messages.empty());
        }
    }
}

// Each page gets an equal share of the music. Thirty seconds over ten pages is 3000 ms, split into
// 2250 for the slide and 750 for the transition. Five seconds would leave only 500 ms a page, so
// the user is asked; the host's default yes lets the build go on with 1250 + 750 ms, longer than
// the music.
TEST_F(SlidoraPackage, FittingToTheMusicSetsEverySlideTime)
{
    struct Case {
        const char* what;
        int music;
        bool asked;
        int slideTime;
    };
    // Ten pages: the three-page TIFF, then seven JPEGs.
    const Case cases[] = {
        {"thirty seconds", 30000, false, 2250},
        {"five seconds", 5000, true, 1250},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Slides and recorded questions are cleared per case, since both are counted below. The
        // output path stays the same, so the second build replaces the first package.
        wizard.Slides().clear();
        host.questions.clear();
        Add(tiff);
        for (int i = 0; i < 7; ++i)
            Add(i % 2 ? jpegA : jpegB);
        host.audio.durations[u"/a.mp3"] = c.music;
        wizard.Options().SetAudioFiles({u"/a.mp3"});
        wizard.Options().SetAudioMode(2);
        ASSERT_EQ(wizard.CountPicturePages(), 10);
        ASSERT_EQ(wizard.BuildOutput(host), 0);
        EXPECT_EQ(host.questions.size(), c.asked ? 1u : 0u);
        // The times are written back into the wizard's own slides, so they remain changed after
        // the build.
        for (const auto& slide : wizard.Slides()) {
            EXPECT_EQ(slide->slideDuration, c.slideTime);
            EXPECT_EQ(slide->transitionDuration, 750);
        }
    }
}

TEST_F(SlidoraPackage, MusicCutToTheShowCountsEveryPage)
{
    Add(tiff).slideDuration = 1000;
    Add(jpegA).slideDuration = 3000;
    host.audio.durations[u"/a.mp3"] = 600000;
    wizard.Options().SetAudioFiles({u"/a.mp3"});
    wizard.Options().SetAudioMode(1);
    ASSERT_EQ(wizard.BuildOutput(host), 0);
    ASSERT_EQ(host.audio.calls.size(), 1u);
    // The slide time of the TIFF applies to each of its three pages: 3 * 3000 + 5000 = 14000 ms.
    // The 2000 is the transition time of a slide that was not changed. The music, at 600000 ms, is
    // far longer, so it is cut and faded out.
    EXPECT_EQ(host.audio.calls[0].limit, 3 * (1000 + 2000) + (3000 + 2000));
    EXPECT_TRUE(host.audio.calls[0].fade);
}

TEST_F(SlidoraPackage, SlideSoundsAreAddedOnceWhileTheyRepeat)
{
    const fs::path sound = m_dir.path() / "Bell.wav";
    std::ofstream(sound) << "x";
    host.audio.durations[sound.u16string()] = 2000;
    Add(tiff).audioFile = sound.u16string();
    std::u16string upper = sound.u16string();
    // Overwrites the last eight characters, the length of "Bell.wav", to name the same file in
    // capitals. The fake knows only the first spelling, so an attempt to encode this one would
    // fail.
    upper.replace(upper.size() - 8, 8, u"BELL.WAV");
    Add(jpegA).audioFile = upper;
    Add(jpegB);
    ASSERT_EQ(wizard.BuildOutput(host), 0);
    std::vector<std::string> tail;
    for (const Entry& entry : ReadEntries(output)) {
        // Turns the entries into readable text: the trailing zero is dropped from the name and
        // flag entries get their number, as in "Audio=1". Picture entries match neither branch and
        // are skipped.
        if (entry.name == Name("Audio") || entry.name == Name("AudioData"))
            tail.push_back(entry.name.substr(0, entry.name.size() - 1) + "=" + std::to_string(U32(entry.data, 0)));
        else if (entry.name.find(".wma") != std::string::npos)
            tail.push_back(entry.name.substr(0, entry.name.size() - 1));
    }
    const std::vector<std::string> expected = {
        "Audio=1", "AudioData=1", "Bell.wav_0_0.wma", // the TIFF's first page brings the sound
        "Audio=1", "AudioData=0",                      // its later pages keep it
        "Audio=1", "AudioData=0",
        "Audio=1", "AudioData=0",                      // the next slide names it in other letters
        "Audio=0",
    };
    EXPECT_EQ(tail, expected);
    EXPECT_EQ(host.audio.calls.size(), 1u);
}

/// A host whose music encoder is the program's own, through its module.
struct ModuleAudioHost : FakeHost {
    // The qualified call goes straight to the interface's own implementation, past the fake
    // encoder in FakeHost.
    ISlidoraAudio* Audio() override { return ISlidoraBuildHost::Audio(); }
};

TEST_F(SlidoraPackage, WithoutTheSoundModuleTheShowIsBuiltSilentAndTheUserIsTold)
{
    const fs::path sound = m_dir.path() / "Bell.wav";
    std::ofstream(sound) << "x";
    // The folder does not exist, so loading the sound module from this path has to fail.
    const fs::path missing = m_dir.path() / "gone" / kAudioModuleName;
    struct Case {
        const char* what;
        bool music;
        bool slideSound;
        bool told;
    };
    const Case cases[] = {
        {"music for the show", true, false, true},
        {"a slide's own sound", false, true, true},
        {"no sound at all", false, false, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        CSlidoraWizard silent{kProgramRegistryKey};
        silent.SetOutputPath(output.u16string());
        silent.Options().SetDefaults();
        silent.Options().SetAudioFiles(c.music ? std::vector<std::u16string>{sound.u16string()}
                                               : std::vector<std::u16string>{});
        for (const fs::path& picture : {jpegA, jpegB}) {
            auto slide = std::make_unique<CSlidoraFile>();
            slide->path = picture.u16string();
            // In the slide-sound case both slides carry the sound, yet only one message is
            // expected below: the user is told once per build.
            if (c.slideSound)
                slide->audioFile = sound.u16string();
            silent.Slides().push_back(std::move(slide));
        }
        ModuleAudioHost moduleHost;
        moduleHost.player = player.u16string();
        // The module path is not tied to a wizard or host. It is set again right after the build
        // and before ASSERT_EQ, which on failure would leave the test with the missing path still
        // in force.
        SetAudioCodecModule(missing.u16string());
        const int built = silent.BuildOutput(moduleHost);
        SetAudioCodecModule({});
        ASSERT_EQ(built, 0);
        for (const Entry& entry : ReadEntries(output))
            EXPECT_EQ(entry.name.find(".wma"), std::string::npos) << entry.name;
        if (c.told) {
            ASSERT_EQ(moduleHost.messages.size(), 1u);
            // The message must contain the full path of the module that could not be loaded.
            EXPECT_NE(moduleHost.messages[0].find(missing.u16string()), std::u16string::npos)
                << orquil::text::Utf16ToUtf8(moduleHost.messages[0]);
        } else {
            EXPECT_TRUE(moduleHost.messages.empty());
        }
    }
}

TEST_F(SlidoraPackage, TheEstimateAddsPlayerPicturesAndSounds)
{
    Add(jpegA);
    Add(tiff);
    wizard.Options().SetOutputSize(5);
    const std::uint32_t player = static_cast<std::uint32_t>(fs::file_size(this->player));
    // A page is estimated as width times height over 6: 64 * 48 / 6 = 512 for the JPEG and 32 * 24
    // / 6 = 128 for each of the three TIFF pages, 896 bytes on top of the player.
    EXPECT_EQ(wizard.EstimateOutputSize(host), player + 64 * 48 / 6 + 3 * (32 * 24 / 6));
    wizard.Options().SetOutputSize(0);
    EXPECT_EQ(wizard.EstimateOutputSize(host), player + 64 * 48 / 6 + 3 * (32 * 24 / 6)) << "small pages keep their size";
    host.audio.durations[u"/a.mp3"] = 10000;
    wizard.Options().SetAudioFiles({u"/a.mp3"});
    // Ten seconds at 2.8 * 1024 bytes a second come to 28672; adding 0.5 before the cast rounds to
    // the nearest whole number.
    EXPECT_EQ(wizard.EstimateAudioSize(host), static_cast<std::uint32_t>(10.0 * 2.8 * 1024 + 0.5));
}

TEST(SlidoraPictureRecord, HoldsItsTextsInUtf16)
{
    CSlidoraFile slide;
    // The smallest record: three 4-byte numbers and four empty strings of one 2-byte terminator
    // each, 12 + 8 = 20 bytes.
    EXPECT_EQ(PictureRecord(slide, u"", u"", u"").size(), 20u);
    slide.transition = 7;
    slide.transitionName = u"Ab";
    slide.slideDuration = 3000;
    const std::vector<std::uint8_t> record = PictureRecord(slide, u"H", u"", u"Cé");
    // Numbers are little-endian: 3000 is 0x0BB8, stored as B8 0B 00 00, and the untouched
    // transition time of 2000 is D0 07 00 00. Texts are UTF-16 with a terminator, so é takes the
    // two bytes E9 00 and the empty footer just 00 00.
    const std::vector<std::uint8_t> expected = {7, 0, 0, 0, 'A', 0, 'b', 0, 0, 0, 0xB8, 0x0B, 0, 0, 0xD0, 0x07, 0, 0,
                                                'H', 0, 0, 0, 0, 0, 'C', 0, 0xE9, 0, 0, 0};
    EXPECT_EQ(record, expected);
    // Counted in 2-byte units: 10 for the smallest record, then 2 for "Ab", 1 for "H", 0 for the
    // footer and 2 for "Cé", giving 30 bytes.
    EXPECT_EQ(record.size(), 2u * (10 + 2 + 1 + 0 + 2));
}

} // namespace slidora_package_test
