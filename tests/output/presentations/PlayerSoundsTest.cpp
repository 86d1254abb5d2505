// The player's show of a package with sounds: each page's sound reaches the show as an audio span
// that plays on across the pages keeping it, through a scripted player.

#include <QCoreApplication>
#include <QScreen> // the engine header holds a QPointer<QScreen>

#include "output/presentations/SlidoraWizard.h"
#include "output/slideshow/COldSlideShow.h"
#include "output/slideshow/SlideMedia.h"
#include "standalone/slideshow-player/PackageShow.h"
#include "standalone/slideshow-player/PackageSlides.h"

#include "core/ProgramKey.h"
#include "platform/lang/LanguageBundle.h"
#include "tests/support/DecoderPlugIns.h"
#include "tests/support/TestApplication.h"
#include "tests/support/TestClock.h"
#include "tests/support/TestJpeg.h"
#include "tests/support/TestSupport.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <fstream>
#include <map>
#include <iterator>

namespace player_sounds_test {

using namespace orquil::presentations;
using namespace orquil::player;
using orquil::slideshow::ISlideMediaPlayer;
using orquil::test::ScopedTempDir;
namespace fs = std::filesystem;

// A file that cannot be opened gives an empty string rather than an error, because the stream
// iterator then equals the end at once.
std::string ReadBytes(const fs::path& path)
{
    std::ifstream stream(path, std::ios::binary);
    return std::string((std::istreambuf_iterator<char>(stream)), std::istreambuf_iterator<char>());
}

/// Encodes a sound as a file naming its source.
struct NamingAudio : ISlidoraAudio {
    // A fixed length, since the sound files written by Build hold only a few letters and have no
    // real duration to measure.
    int GetAudioDuration(const std::u16string&) override { return 1000; }
    // The target receives the bare file names of its sources, joined without a separator:
    // /tmp/x/song.wav becomes the eight bytes "song.wav". These bytes travel through the package,
    // and FakePlayers::Player::Open reads them back as the name of the sound.
    int EncodeAudioList(const std::vector<std::u16string>& sources, const std::u16string& target, int, bool) override
    {
        std::ofstream out{fs::path(target), std::ios::binary};
        for (const std::u16string& source : sources)
            out << fs::path(source).filename().string();
        return 0;
    }
};

// The path in player has to be set before the host is handed to BuildOutput; Build points it at a
// small file in the test's own folder.
struct SoundHost : ISlidoraBuildHost {
    std::u16string BasePlayerPath(bool) override { return player; }
    ISlidoraAudio* Audio() override { return &audio; }
    std::u16string player;
    NamingAudio audio;
};

/// Players that record what they were told; a file plays as the sound it names.
struct FakePlayers {
    struct Player : ISlideMediaPlayer {
        explicit Player(FakePlayers& owner) : owner(owner) {}
        // The content is read here, while the extracted copy exists, and kept in sound, so later
        // log lines can name the sound without touching the file again. The path is recorded apart
        // from the log because its folder differs from run to run.
        bool Open(const std::u16string& path) override
        {
            sound = ReadBytes(path);
            owner.log.push_back("open " + sound);
            owner.opened.push_back(path);
            return true;
        }
        // Logged without the sound's name, so a test knows what plays from the "open" entry before
        // it.
        void Play() override { owner.log.push_back("play"); }
        void Pause() override { owner.log.push_back("pause " + sound); }
        void Stop() override { owner.log.push_back("stop"); }
        // Volume changes stay out of the log, so that exact comparisons of the log show just open,
        // play, pause and stop. Only the last gain for a sound is kept; one set before Open would
        // be filed under the empty name.
        void SetVolume(double gain) override { owner.gains[sound] = gain; }
        FakePlayers& owner;
        std::string sound;
    };
    FakePlayers()
    {
        // The factory holds this, so the object must stay at its address and be in place before an
        // engine needs a player. Tests declare it ahead of the engine, which is then destroyed
        // first, while the players' owner reference is still good.
        orquil::slideshow::SetSlideMediaPlayerFactory([this] {
            auto player = std::make_unique<Player>(*this);
            // Ownership passes to the caller with the return; the raw pointer kept here is valid
            // only as long as the caller keeps its player.
            players.push_back(player.get());
            return player;
        });
    }
    // Puts an empty factory in place, so that the lambda with its pointer to this object is not
    // called after the object is gone.
    ~FakePlayers() { orquil::slideshow::SetSlideMediaPlayerFactory({}); }
    std::vector<std::string> log;
    std::vector<std::u16string> opened;
    std::vector<Player*> players;
    std::map<std::string, double> gains;
};

class PlayerSounds : public ::testing::Test {
public:
    static void SetUpTestSuite()
    {
        orquil::test::EnsureApplication();
        // A failed assertion returns from this function at once and leaves s_plugIns null, which
        // TearDownTestSuite can delete without harm.
        ASSERT_TRUE(orquil::lang::LoadBundle(ORQUIL_LANGUAGE_BUNDLE));
        s_plugIns = new orquil::test::DecoderPlugIns();
    }
    static void TearDownTestSuite()
    {
        delete s_plugIns;
        // Cleared so that a repeated run whose setup stops early does not delete the same object
        // twice.
        s_plugIns = nullptr;
    }

protected:
    /// A package of pages with the given sounds (empty: none), a second each, with music played in
    /// the given audio mode (none without music files).
    fs::path Build(const std::vector<std::u16string>& sounds, const std::vector<std::u16string>& music = {},
                   int audioMode = 0, int repeat = 1)
    {
        SoundHost host;
        host.player = (m_dir.path() / "player").u16string();
        // Plain text will do for the base player, because the packages of this fixture are read
        // and never started.
        orquil::test::WriteFile(m_dir.path() / "player", "base program");
        fs::permissions(m_dir.path() / "player", fs::perms::owner_all);
        CSlidoraWizard wizard(kProgramRegistryKey);
        // Defaults come first; the setters after them replace single values and would be lost in
        // the other order.
        wizard.Options().SetDefaults();
        wizard.SetKind(kKindProgram);
        std::vector<std::u16string> musicPaths;
        for (const std::u16string& name : music) {
            musicPaths.push_back((m_dir.path() / fs::path(name)).u16string());
            // NamingAudio looks only at the file's name, so a few bytes are enough as content.
            orquil::test::WriteFile(musicPaths.back(), "ID3");
        }
        wizard.Options().SetAudioFiles(musicPaths);
        wizard.Options().SetAudioMode(audioMode);
        wizard.Options().SetRepeat(repeat);
        wizard.Options().SetAutoAdvance(1);
        for (std::size_t i = 0; i < sounds.size(); ++i) {
            const fs::path picture = m_dir.path() / ("p" + std::to_string(i) + ".jpg");
            // EXPECT and not ASSERT, here and for BuildOutput below: a fatal assertion needs a
            // function returning void, and this one returns the path.
            EXPECT_TRUE(orquil::test::WriteTestJpeg(picture, 40, 30, static_cast<int>(i)));
            auto slide = std::make_unique<CSlidoraFile>();
            slide->path = picture.u16string();
            slide->slideDuration = 1000;
            slide->transitionDuration = 300;
            slide->audioMode = 0;
            // A page with an empty name keeps its audioFile unset. Pages given the same name get
            // the same path, and the file is just written again; for neighbours that equality is
            // what makes the later page keep the sound, as with two pages of song.wav in a row.
            if (!sounds[i].empty()) {
                slide->audioFile = (m_dir.path() / fs::path(sounds[i])).u16string();
                orquil::test::WriteFile(slide->audioFile, "RIFF");
            }
            wizard.Slides().push_back(std::move(slide));
        }
        // The name is fixed, so a second Build in one test replaces the first package.
        const fs::path output = m_dir.path() / "show.exe";
        wizard.SetOutputPath(output.u16string());
        EXPECT_EQ(wizard.BuildOutput(host), 0);
        return output;
    }

    static orquil::test::DecoderPlugIns* s_plugIns;
    // GoogleTest makes a new fixture object for each test, so each has its own folder, while
    // s_plugIns is shared by the suite.
    ScopedTempDir m_dir;
};

orquil::test::DecoderPlugIns* PlayerSounds::s_plugIns = nullptr;

TEST(PlayerSoundSpans, EachSoundSpansThePagesThatKeepIt)
{
    // A page with its own sound has an entry number of 0 or more; a page with -1 is either silent
    // or, with keeps set, goes on with the sound before it.
    auto page = [](int sound, bool keeps) {
        PackageSlide slide;
        slide.soundEntry = sound;
        slide.keepsSound = keeps;
        return slide;
    };
    struct Case {
        const char* name;
        std::vector<PackageSlide> pages;
        // For each page, the number of the slide it became in the show, or -1 if it was not added.
        std::vector<int> shownAs;
        // The expected spans: the sound's entry, then the slides it covers, counted as slides of
        // the show and not as pages of the package.
        std::vector<std::pair<int, std::vector<std::uint16_t>>> spans;
    };
    // In "the first page not shown", page 0 brings sound 3 but becomes no slide, and pages 1 and 2
    // become slides 0 and 1, so sound 3 still spans {0, 1}. In "all its pages gone" no slide is
    // left for sound 3 and its span is dropped. In "fewer shown than pages" the list ends before
    // page 1, which then counts as not shown. A page that keeps a sound after a silent one has
    // nothing to keep and starts no span.
    const Case cases[] = {
        {"silent pages", {page(-1, false), page(-1, false)}, {0, 1}, {}},
        {"a sound of its own", {page(-1, false), page(7, false), page(-1, false)}, {0, 1, 2}, {{7, {1}}}},
        {"kept across pages", {page(3, false), page(-1, true), page(-1, true), page(9, false)}, {0, 1, 2, 3},
         {{3, {0, 1, 2}}, {9, {3}}}},
        {"a page between ends the span", {page(3, false), page(-1, false), page(-1, true)}, {0, 1, 2}, {{3, {0}}}},
        {"the first page not shown", {page(3, false), page(-1, true), page(-1, true)}, {-1, 0, 1}, {{3, {0, 1}}}},
        {"all its pages gone", {page(3, false), page(-1, true), page(5, false)}, {-1, -1, 0}, {{5, {0}}}},
        {"fewer shown than pages", {page(3, false), page(-1, true)}, {0}, {{3, {0}}}},
    };
    for (const Case& c : cases) {
        PackageShow show;
        show.slides = c.pages;
        const std::vector<PackageSoundSpan> spans = PackageSoundSpans(show, c.shownAs);
        // Fatal, because the loop below indexes both lists by the same number.
        ASSERT_EQ(spans.size(), c.spans.size()) << c.name;
        for (std::size_t i = 0; i < spans.size(); ++i) {
            EXPECT_EQ(spans[i].soundEntry, c.spans[i].first) << c.name;
            EXPECT_EQ(spans[i].slides, c.spans[i].second) << c.name;
        }
    }
}

TEST_F(PlayerSounds, ThePagesSoundsPlayAcrossTheirSpans)
{
    // One page silent, two linked by the same sound, the last with a sound of its own.
    const fs::path package = Build({u"", u"song.wav", u"song.wav", u"bell.wav"});
    PackageShow show;
    std::string error;
    ASSERT_TRUE(ReadPackage(package.u16string(), show, error)) << error;
    ASSERT_EQ(show.slides.size(), 4u);
    // The second page of song.wav is stored as keeping the sound.
    EXPECT_TRUE(show.slides[2].keepsSound);

    FakePlayers fake;
    orquil::test::TestClock clock;
    const fs::path sounds = m_dir.path() / "sounds";
    // The folder has to exist before the slides are added; with a missing one they are added
    // without sound, as the next test shows.
    fs::create_directories(sounds);
    {
        // The inner block destroys the engine, and the slides with it, before the folder is
        // checked for being empty.
        orquil::slideshow::COldSlideShow engine;
        ASSERT_EQ(AddPackageSlides(engine, package.u16string(), show, sounds.u16string()), 4);
        for (int i = 0; i < 4; ++i)
            engine.Item(i)->SetTransitionIndices({}, -1); // cuts: the sound is what is watched
        ASSERT_TRUE(engine.CreateWindowed(nullptr, QRect(0, 0, 80, 60), 320, 0));
        // Asks for the next slide, moves the test clock on by a second and lets the engine act on
        // the new time, so no real waiting is needed.
        auto next = [&] {
            engine.Next();
            clock.AdvanceMs(1000);
            engine.Pump();
        };
        ASSERT_TRUE(engine.Start());
        engine.Play(1);
        // Page 0 is silent and nothing has been opened yet: adding slides makes no player open its
        // file, which happens when a span is reached.
        EXPECT_TRUE(fake.log.empty());
        next();
        ASSERT_EQ(engine.CurrentSlide(), 1);
        EXPECT_EQ(fake.log, (std::vector<std::string>{"open song.wav", "play"}));
        // Emptied before each step, so that the next comparison sees that step alone.
        fake.log.clear();
        next();
        ASSERT_EQ(engine.CurrentSlide(), 2);
        // No "stop" and no "open": the player of the span stays in use from slide 1 to slide 2.
        EXPECT_EQ(fake.log, (std::vector<std::string>{"play"})) << "the linked page plays on with the same sound";
        fake.log.clear();
        next();
        ASSERT_EQ(engine.CurrentSlide(), 3);
        EXPECT_EQ(fake.log, (std::vector<std::string>{"stop", "open bell.wav", "play"}));
        // Three pages have sound but two files are opened, as song.wav serves its whole span.
        ASSERT_EQ(fake.opened.size(), 2u);
        for (const std::u16string& path : fake.opened)
            EXPECT_EQ(fs::path(path).parent_path(), sounds);
        engine.Close();
    }
    // The copies go with their slides.
    EXPECT_TRUE(fs::is_empty(sounds));
}

TEST_F(PlayerSounds, WithoutAPlaceForTheSoundsTheShowPlaysSilent)
{
    const fs::path package = Build({u"song.wav", u"song.wav"});
    PackageShow show;
    std::string error;
    ASSERT_TRUE(ReadPackage(package.u16string(), show, error)) << error;
    FakePlayers fake;
    orquil::test::TestClock clock;
    orquil::slideshow::COldSlideShow engine;
    // The folder "gone" is never created. Both slides are still added, so a sound that cannot be
    // copied costs the show its sound and not its pages.
    ASSERT_EQ(AddPackageSlides(engine, package.u16string(), show, (m_dir.path() / "gone").u16string()), 2);
    for (int i = 0; i < 2; ++i)
        EXPECT_FALSE(engine.Item(i)->HasAttachedAudio()) << i;
    // Page 1 would follow the sound of page 0; without an attached sound it has no owner, which
    // reads as -1.
    EXPECT_EQ(engine.Item(1)->GetSpanOwner(), -1);
}

TEST_F(PlayerSounds, ThePackagesMusicFollowsTheShowsBalanceAndPause)
{
    const fs::path package = Build({u"", u"song.wav"}, {u"tune.mp3"});
    PackageShow show;
    std::string error;
    ASSERT_TRUE(ReadPackage(package.u16string(), show, error)) << error;
    // An entry number of 0 or more means the package has music; -1 means none.
    ASSERT_GE(show.musicEntry, 0);

    FakePlayers fake;
    orquil::test::TestClock clock;
    const fs::path sounds = m_dir.path() / "sounds";
    fs::create_directories(sounds);
    // Declared after fake and clock and so destroyed before them, also when an assertion leaves
    // the test early.
    orquil::slideshow::COldSlideShow engine;
    ASSERT_EQ(AddPackageSlides(engine, package.u16string(), show, sounds.u16string()), 2);
    ASSERT_TRUE(AttachPackageMusic(engine, package.u16string(), show, sounds.u16string()));
    for (int i = 0; i < 2; ++i)
        engine.Item(i)->SetTransitionIndices({}, -1);
    ASSERT_TRUE(engine.CreateWindowed(nullptr, QRect(0, 0, 80, 60), 320, 0));
    ASSERT_TRUE(engine.Start());
    engine.Play(1);
    // The music starts with the show although the first page is silent, and the sound of page 1 is
    // not opened before its page is reached.
    EXPECT_EQ(fake.log, (std::vector<std::string>{"open tune.mp3", "play"}));
    engine.Next();
    clock.AdvanceMs(1000);
    engine.Pump();
    // The page's sound has to be playing by now, or the check of its gain below would have no
    // player to look at.
    ASSERT_EQ(engine.PlayingSpan(), 1);
    // The play bar's slider at 30: the music at 30, the page's sound at the rest.
    engine.SetVolume(30);
    engine.SetLinkedAudioVolume(70);
    // Turns an attenuation in hundredths of a decibel into a linear gain: 0 gives 1.0, and -2000,
    // which is -20 dB, gives 10^-1 = 0.1.
    auto gainOf = [](int percent) {
        return std::pow(10.0, orquil::slideshow::VolumePercentToAttenuation(percent) / 2000.0);
    };
    EXPECT_NEAR(fake.gains["tune.mp3"], gainOf(30), 1e-9);
    EXPECT_NEAR(fake.gains["song.wav"], gainOf(70), 1e-9);
    engine.SetMute(true);
    // The gain was above zero in the check before, so 0.0 was set by the mute and is not just the
    // map's value for an unknown name.
    EXPECT_EQ(fake.gains["tune.mp3"], 0.0);
    engine.SetMute(false);
    fake.log.clear();
    engine.Pause(1);
    // Searched for and not compared as a whole, because the page's own sound is playing too and
    // may add entries of its own.
    EXPECT_NE(std::find(fake.log.begin(), fake.log.end(), "pause tune.mp3"), fake.log.end());
    engine.Close();
}

TEST_F(PlayerSounds, LoopedMusicStartsOverOnlyWhileTheShowRepeats)
{
    struct Case {
        const char* name;
        int audioMode; // the package's audio kind is the mode + 1
        int repeat;
        bool startsOver;
    };
    // Starting over takes both mode 0 and a repeating show; the second and third case each change
    // one of the two, and the music then stays ended.
    const Case cases[] = {
        {"looped music of a repeating show", 0, 1, true},
        {"looped music of a show that ends", 0, 0, false},
        {"music fitted to the show", 1, 1, false},
    };
    for (const Case& c : cases) {
        const fs::path package = Build({u"", u""}, {u"tune.mp3"}, c.audioMode, c.repeat);
        PackageShow show;
        std::string error;
        ASSERT_TRUE(ReadPackage(package.u16string(), show, error)) << c.name << ": " << error;
        FakePlayers fake;
        orquil::test::TestClock clock;
        const fs::path folder = m_dir.path() / "music";
        fs::create_directories(folder);
        {
            orquil::slideshow::COldSlideShow engine;
            ASSERT_EQ(AddPackageSlides(engine, package.u16string(), show, folder.u16string()), 2) << c.name;
            ASSERT_TRUE(AttachPackageMusic(engine, package.u16string(), show, folder.u16string())) << c.name;
            ASSERT_TRUE(engine.CreateWindowed(nullptr, QRect(0, 0, 80, 60), 320, 0)) << c.name;
            ASSERT_TRUE(engine.Start()) << c.name;
            engine.Play(1);
            // Both pages are silent, so the one player is the music's, and front() below is sure
            // to exist.
            ASSERT_EQ(fake.players.size(), 1u) << c.name;
            fake.log.clear();
            // Reports the end of the file by hand, as the fake player never reaches one.
            fake.players.front()->onEnded();
            // The end is taken on the show's thread.
            QCoreApplication::processEvents();
            if (c.startsOver) {
                // The music starts over by opening its file again, not by a bare "play" on the
                // open one.
                EXPECT_EQ(fake.log, (std::vector<std::string>{"open tune.mp3", "play"})) << c.name;
                EXPECT_FALSE(engine.CurrentMusic().empty()) << c.name;
            } else {
                EXPECT_TRUE(engine.CurrentMusic().empty()) << c.name;
            }
            // The end of the music does not end the show, whether the music starts over or not.
            EXPECT_FALSE(engine.IsClosing()) << c.name;
            engine.Close();
        }
        // Removed after the engine is gone, so the next case begins with an empty folder.
        fs::remove_all(folder);
    }
}

TEST_F(PlayerSounds, APackageWithoutMusicAttachesNone)
{
    const fs::path package = Build({u"", u""});
    PackageShow show;
    std::string error;
    ASSERT_TRUE(ReadPackage(package.u16string(), show, error)) << error;
    orquil::slideshow::COldSlideShow engine;
    // The folder passed does exist, so the refusal comes from the package having no music and not
    // from a missing place for it.
    EXPECT_FALSE(AttachPackageMusic(engine, package.u16string(), show, m_dir.path().u16string()));
    EXPECT_EQ(engine.HasMusic(), 0);
}

} // namespace player_sounds_test
