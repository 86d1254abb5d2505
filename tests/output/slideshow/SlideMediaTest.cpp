/*
 * Tests the sound and video of a slide show: folder music, audio linked to a span of slides, and
 * video slides. FakePlayers and FakeVideos install factories that hand the show recording doubles;
 * a test reads what the show asked for and calls onEnded or onNativeSize itself, in place of a
 * media back end. Show time moves by TestClock followed by Pump, while those callbacks take effect
 * once the event loop runs, hence the waits. The fakes are declared before the show, because the
 * doubles it owns write into them. A few tests use the real players and skip where the machine
 * cannot play.
 */
#include "output/slideshow/CD3DSlideShow.h"
#include "output/slideshow/COldSlideShow.h"
#include "output/slideshow/SlideMedia.h"

#include "platform/base/Text.h"
#include "platform/sound/MediaLibrary.h"
#include "tests/output/slideshow/SlideShowTestSupport.h"
#include "tests/support/TestClock.h"
#include "tests/support/TestSupport.h"

#include <QCoreApplication>
#include <QResizeEvent>

#include <algorithm>
#include <chrono>
#include <functional>
#include <cmath>
#include <cstring>

namespace slideshow_media_test {

namespace fs = std::filesystem;
using orquil::slideshow::CD3DSlideShow;
using orquil::slideshow::ISlideMediaPlayer;

/// A player that ends when the test says, and records what it was told.
struct FakePlayers {
    // The show owns the player, which writes into its owner by reference, so FakePlayers has to
    // outlive the show.
    struct Player : ISlideMediaPlayer {
        explicit Player(FakePlayers& owner) : owner(owner) {}
        bool Open(const std::u16string& path) override
        {
            // Logged before the outcome is known, so a refused file leaves an "open" entry with no
            // "play" after it.
            owner.log.push_back("open " + fs::path(path).filename().string());
            current = path;
            return fs::path(path).extension() != ".wma"; // the test's "not audio"
        }
        void Play() override
        {
            owner.log.push_back("play");
            playing = true;
        }
        void Pause() override
        {
            owner.log.push_back("pause");
            playing = false;
        }
        void Stop() override
        {
            owner.log.push_back("stop");
            playing = false;
        }
        // Kept out of the log, so the exact log comparisons do not depend on when the volume is
        // set.
        void SetVolume(double gain) override { owner.gain = gain; }
        FakePlayers& owner;
        std::u16string current;
        bool playing = false;
    };
    /// Whether a player plays the file now.
    bool Plays(const std::string& name) const
    {
        return std::any_of(players.begin(), players.end(), [&](const Player* p) {
            return p->playing && fs::path(p->current).filename() == name;
        });
    }
    // Matches the last file a player opened and not its playing flag, so a paused or stopped
    // player is found too. Gives null when no player opened that file last.
    Player* Playing(const std::string& name) const
    {
        for (Player* p : players)
            if (fs::path(p->current).filename() == name)
                return p;
        return nullptr;
    }
    FakePlayers()
    {
        // The factory is shared by the process and captures this, so the destructor has to take it
        // out before the object goes.
        orquil::slideshow::SetSlideMediaPlayerFactory([this] {
            auto player = std::make_unique<Player>(*this);
            // A borrowed pointer, good for as long as the show keeps the player; after Close the
            // tests look at the log and not at the players.
            players.push_back(player.get());
            return player;
        });
    }
    ~FakePlayers() { orquil::slideshow::SetSlideMediaPlayerFactory({}); }
    std::vector<std::string> log;
    std::vector<Player*> players;
    // No real gain is negative, so -1 means that SetVolume has not been called.
    double gain = -1;
};

class SlideMedia : public ::testing::Test {
protected:
    void SetUp() override
    {
        slideshow_test::LoadTexts();
        // Written out of name order and with one suffix in capitals, so the list has to be sorted
        // and the suffix matched in either case. notes.txt must be left out, while c.wma is listed
        // but refused by the fake player.
        for (const char* name : {"b.WAV", "a.mp3", "notes.txt", "c.wma"})
            orquil::test::WriteFile(dir.path() / name, "x");
    }
    orquil::test::ScopedTempDir dir;
};

TEST_F(SlideMedia, TheMusicFolderPlaysItsFilesInTurn)
{
    const auto files = orquil::slideshow::ListMusicFiles(dir.path().u16string());
    ASSERT_EQ(files.size(), 3u);
    EXPECT_EQ(fs::path(files[0]).filename(), "a.mp3");
    EXPECT_EQ(fs::path(files[1]).filename(), "b.WAV");
    EXPECT_TRUE(orquil::slideshow::ListMusicFiles(u"/nonexistent/folder").empty());

    FakePlayers fake;
    orquil::test::TestClock clock;
    CD3DSlideShow show;
    show.AddItem(slideshow_test::SolidSlide(Qt::red));
    show.AddItem(slideshow_test::SolidSlide(Qt::blue));
    show.SetMusicFolder(dir.path().u16string());
    EXPECT_EQ(show.HasMusic(), 1);
    ASSERT_TRUE(show.Start());
    show.Play(1);
    // One player serves the whole folder and is given one file after another.
    ASSERT_EQ(fake.players.size(), 1u);
    EXPECT_EQ(fake.log, (std::vector<std::string>{"open a.mp3", "play"}));
    // The level is in hundredths of a decibel, so the gain is 10^(level / 2000): -601 gives about
    // 0.5006, half the full amplitude.
    EXPECT_NEAR(fake.gain, std::pow(10.0, -601 / 2000.0), 1e-9);
    show.Pause(1);
    EXPECT_EQ(fake.log.back(), "pause");
    show.Play(1);
    // The end of a file arrives from the player's thread and is taken on the show's.
    fake.log.clear();
    // The callback itself opens nothing: the log is still empty right after it, and b.WAV follows
    // when WaitFor lets the show's events run.
    fake.players[0]->onEnded();
    EXPECT_TRUE(fake.log.empty());
    ASSERT_TRUE(slideshow_test::WaitFor([&] { return fake.log.size() >= 2; }));
    EXPECT_EQ(fake.log, (std::vector<std::string>{"open b.WAV", "play"}));
    // A file without a usable stream is passed over.
    fake.log.clear();
    fake.players[0]->onEnded();
    ASSERT_TRUE(slideshow_test::WaitFor([&] { return fake.log.size() >= 3; }));
    // After b.WAV comes c.wma, which the fake refuses, so the show goes on past the end of the
    // list and round to a.mp3.
    EXPECT_EQ(fake.log, (std::vector<std::string>{"open c.wma", "open a.mp3", "play"}));
    show.Close();
    EXPECT_EQ(fake.log.back(), "stop");
}

TEST_F(SlideMedia, AFolderOfNothingPlayableLeavesTheShowSilent)
{
    // Leaves c.wma as the one listed file, which the fake cannot open.
    for (const char* name : {"a.mp3", "b.WAV"})
        fs::remove(dir.path() / name);
    FakePlayers fake;
    orquil::test::TestClock clock;
    CD3DSlideShow show;
    show.AddItem(slideshow_test::SolidSlide(Qt::red));
    show.AddItem(slideshow_test::SolidSlide(Qt::blue));
    show.SetMusicFolder(dir.path().u16string());
    ASSERT_TRUE(show.Start());
    show.Play(1);
    // The list may become empty after Play has returned, so the test waits for it.
    ASSERT_TRUE(slideshow_test::WaitFor([&] { return show.MusicFiles().empty(); }));
    EXPECT_TRUE(show.CurrentMusic().empty());
    // Twenty seconds pass without music: a show that has lost its sound must keep running and not
    // close.
    clock.AdvanceMs(20'000);
    show.Pump();
    EXPECT_FALSE(show.IsClosing());
}

TEST_F(SlideMedia, AOneSecondWavPlaysToItsEnd)
{
    slideshow_test::LoadTexts();
    // 8 kHz mono 16-bit silence, one second.
    std::string wav = "RIFF";
    // Writes the low byte first whatever the host's byte order, as RIFF requires.
    auto u32 = [&](std::uint32_t v) { for (int i = 0; i < 4; ++i) wav.push_back(static_cast<char>(v >> (8 * i))); };
    auto u16 = [&](std::uint16_t v) { wav.push_back(static_cast<char>(v & 0xFF)); wav.push_back(static_cast<char>(v >> 8)); };
    // The size of what follows this field: 4 bytes for WAVE, 24 for the format chunk, 8 for the
    // data chunk's header and 16000 of samples.
    u32(36 + 16000);
    wav += "WAVEfmt ";
    // A format chunk of 16 bytes: PCM, one channel, 8000 samples a second, 8000 x 2 = 16000 bytes
    // a second, 2 bytes a frame, 16 bits a sample.
    u32(16); u16(1); u16(1); u32(8000); u32(16000); u16(2); u16(16);
    wav += "data";
    u32(16000);
    wav += std::string(16000, '\0');
    orquil::test::WriteFile(dir.path() / "tone.wav", wav);
    // Through the real player: it needs a sound output (a sound server) and the media back end.
    ASSERT_NE(orquil::media::OpenMediaLibrary(), nullptr)
        << orquil::text::Utf16ToUtf8(orquil::media::MediaLibraryError());
    if (!orquil::slideshow::HasAudioOutput())
        GTEST_SKIP() << "no sound output here";
    std::unique_ptr<ISlideMediaPlayer> player = orquil::slideshow::MakeSlideMediaPlayer();
    ASSERT_NE(player, nullptr);
    // Atomic because the end may be reported from another thread.
    std::atomic<bool> ended{false};
    player->onEnded = [&] { ended = true; };
    if (!player->Open((dir.path() / "tone.wav").u16string()))
        GTEST_SKIP() << "no media back end";
    player->SetVolume(0.0);
    player->Play();
    EXPECT_TRUE(slideshow_test::WaitFor([&] { return ended.load(); }));
}

// The ends of a span point at themselves: slide 1 has previous 1 and slide 3 has next 3, so a span
// of one slide has itself on both sides. Outside a span previous, next and owner are -1. Index 40
// does not exist among five slides and is dropped, which joins 2 to 3.
TEST_F(SlideMedia, LinkingMakesOneSpanOwnedByItsFirstSlide)
{
    CD3DSlideShow show;
    for (int i = 0; i < 5; ++i)
        show.AddItem(slideshow_test::SolidSlide(Qt::red));
    show.LinkAudioSpan({1, 2, 40, 3});
    show.LinkAudioSpan({4});
    struct Case {
        int slide, previous, next, owner;
        bool first, last;
    };
    const Case cases[] = {{0, -1, -1, -1, false, false}, {1, 1, 2, 1, true, false}, {2, 1, 3, 1, false, false},
                          {3, 2, 3, 1, false, true},     {4, 4, 4, 4, true, true}};
    for (const Case& c : cases) {
        const auto* item = show.Item(c.slide);
        ASSERT_NE(item, nullptr);
        EXPECT_EQ(item->GetSpanPrevious(), c.previous) << c.slide;
        EXPECT_EQ(item->GetSpanNext(), c.next) << c.slide;
        EXPECT_EQ(item->GetSpanOwner(), c.owner) << c.slide;
        EXPECT_EQ(item->IsSpanFirst() != 0, c.first) << c.slide;
        EXPECT_EQ(item->IsSpanLast() != 0, c.last) << c.slide;
        EXPECT_EQ(item->IsInSpan() != 0, c.owner >= 0) << c.slide;
    }
    // Neither an empty list nor an index past the end may make a span; slide 0 stays unlinked.
    show.LinkAudioSpan({}); // nothing to link
    show.LinkAudioSpan({77});
    EXPECT_EQ(show.Item(0)->GetSpanOwner(), -1);
}

TEST_F(SlideMedia, ASpanPlaysItsAudioAcrossItsSlides)
{
    FakePlayers fake;
    orquil::test::TestClock clock;
    orquil::slideshow::COldSlideShow show;
    for (int i = 0; i < 4; ++i)
        show.AddItem(slideshow_test::SolidSlide(Qt::red));
    // Slide 1 becomes the span's first slide, so its audio also covers slide 2.
    show.Item(1)->SetAttachedAudio((dir.path() / "a.mp3").u16string(), 0);
    show.LinkAudioSpan({1, 2});
    ASSERT_TRUE(show.CreateWindowed(nullptr, QRect(0, 0, 80, 60), 320, 0));
    // Takes one step and gives its transition a second on the test clock, so that the Pump
    // finishes the change before the slide is checked.
    auto change = [&](auto step) {
        step();
        clock.AdvanceMs(1000);
        show.Pump();
    };
    ASSERT_TRUE(show.Start());
    show.Play(1);
    // Slide 0 lies outside the span, so nothing has been opened yet.
    EXPECT_TRUE(fake.log.empty());
    change([&] { show.Next(); });
    ASSERT_EQ(show.CurrentSlide(), 1);
    EXPECT_EQ(fake.log, (std::vector<std::string>{"open a.mp3", "play"}));
    EXPECT_EQ(show.PlayingSpan(), 1);
    // The linked audio takes the rest of the balance.
    show.SetLinkedAudioVolume(70);
    // The percentage becomes hundredths of a decibel first and an amplitude after that, as for the
    // music.
    EXPECT_NEAR(fake.gain, std::pow(10.0, orquil::slideshow::VolumePercentToAttenuation(70) / 2000.0), 1e-9);
    fake.log.clear();
    change([&] { show.Next(); });
    ASSERT_EQ(show.CurrentSlide(), 2);
    // Inside its span the audio goes on; it is opened once.
    EXPECT_EQ(fake.log, (std::vector<std::string>{"play"}));
    // Reaching slide 2 repeats Play on the same player, with no new Open that would take the audio
    // back to its start.
    EXPECT_EQ(fake.players.size(), 1u);
    show.Pause(1);
    EXPECT_EQ(fake.log.back(), "pause");
    show.Play(1);
    EXPECT_EQ(fake.log.back(), "play");
    fake.log.clear();
    // Leaving the span's last slide ends its audio.
    change([&] { show.Next(); });
    ASSERT_EQ(show.CurrentSlide(), 3);
    EXPECT_EQ(fake.log, (std::vector<std::string>{"stop"}));
    EXPECT_EQ(show.PlayingSpan(), -1);
    // Entering the span from behind, on its last slide, gives the owner's index again, as entering
    // from the front does.
    change([&] { show.Previous(); });
    ASSERT_EQ(show.CurrentSlide(), 2);
    EXPECT_EQ(show.PlayingSpan(), 1);
    fake.log.clear();
    // No clock step follows: a jump out of the span stops its audio at once, without waiting for
    // the transition.
    show.GoTo(0);
    EXPECT_EQ(fake.log, (std::vector<std::string>{"stop"}));
    // Audio that does not play leaves the span silent and the show going.
    show.Item(1)->SetAttachedAudio((dir.path() / "c.wma").u16string(), 0);
    // Gives the jump to slide 0 its time before the next step begins.
    clock.AdvanceMs(1000);
    show.Pump();
    change([&] { show.Next(); });
    ASSERT_EQ(show.CurrentSlide(), 1);
    // Slide 1 belongs to a span, yet -1 is reported because its file was refused.
    EXPECT_EQ(show.PlayingSpan(), -1);
    EXPECT_FALSE(show.IsClosing());
    show.Close();
}

// The audio runs if, when the slide changes, the show advances by itself or manual advance is on.
// Starting with manual advance leaves the show's own advance off, so switching the manual mode off
// later leaves neither, and the span stays silent until the show is paused and played again.
TEST_F(SlideMedia, SpanAudioRunsOnlyWhileTheShowAdvancesOrWaitsForTheUser)
{
    struct Case {
        const char* name;
        bool manualAtPlay;   // the show starts playing with manual advance
        bool manualAtChange; // the manual advance when the show reaches the span
        bool plays;
    };
    const Case cases[] = {
        {"advancing by itself", false, false, true},
        {"playing with manual advance", true, true, true},
        {"manual advance switched off while playing", true, false, false},
    };
    for (const Case& c : cases) {
        FakePlayers fake;
        orquil::test::TestClock clock;
        orquil::slideshow::COldSlideShow show;
        for (int i = 0; i < 3; ++i)
            show.AddItem(slideshow_test::SolidSlide(Qt::red));
        show.Item(1)->SetAttachedAudio((dir.path() / "a.mp3").u16string(), 0);
        show.LinkAudioSpan({1, 2});
        ASSERT_TRUE(show.CreateWindowed(nullptr, QRect(0, 0, 80, 60), 320, 0)) << c.name;
        show.SetManualAdvance(c.manualAtPlay ? 1 : 0);
        ASSERT_TRUE(show.Start()) << c.name;
        show.Play(1);
        // Changed between Play and Next, so it alters what holds when the span is reached but not
        // how playing began.
        show.SetManualAdvance(c.manualAtChange ? 1 : 0);
        show.Next();
        clock.AdvanceMs(1000);
        show.Pump();
        ASSERT_EQ(show.CurrentSlide(), 1) << c.name;
        const bool played = std::find(fake.log.begin(), fake.log.end(), "play") != fake.log.end();
        EXPECT_EQ(played, c.plays) << c.name;
        // Playing again after a pause gives the show its advance back, and with it the span's audio.
        show.Pause(1);
        show.Play(1);
        EXPECT_EQ(fake.log.back(), "play") << c.name;
        show.Close();
    }
}

// The second argument of SetAttachedAudio marks a temporary file, which the item deletes from disk
// when it is destroyed. The inner block ends both items before the files are looked for.
TEST_F(SlideMedia, ATemporaryAttachedAudioGoesWithItsSlide)
{
    const fs::path kept = dir.path() / "a.mp3";
    const fs::path temporary = dir.path() / "b.WAV";
    {
        orquil::slideshow::CSlideShowItem keep;
        keep.SetAttachedAudio(kept.u16string(), 0);
        orquil::slideshow::CSlideShowItem drop;
        drop.SetAttachedAudio(temporary.u16string(), 1);
        EXPECT_EQ(drop.HasAttachedAudio(), 1);
    }
    EXPECT_TRUE(fs::exists(kept));
    EXPECT_FALSE(fs::exists(temporary));
}

} // namespace slideshow_media_test

namespace slideshow_video_test {

namespace fs = std::filesystem;
using orquil::slideshow::CD3DSlideShow;
using orquil::slideshow::COldSlideShow;
using orquil::slideshow::CSlideShowItem;
using orquil::slideshow::ISlideVideo;

struct FakeVideos {
    // Reports into the shared fields of FakeVideos, so the counts run over the videos of a whole
    // test and not per slide.
    struct Video : ISlideVideo {
        explicit Video(FakeVideos& owner) : owner(owner) {}
        bool Open(const std::u16string& path, QWidget*, const QRect& area, bool stretch) override
        {
            owner.opened.push_back(std::filesystem::path(path).filename().string());
            owner.area = area;
            owner.stretch = stretch;
            // A path holding "broken" is refused after it has been recorded, which stands for a
            // file without a usable stream.
            return path.find(u"broken") == std::u16string::npos;
        }
        void Play() override { ++owner.plays; }
        void Pause() override {}
        void Stop() override { ++owner.stops; }
        void Rewind() override { ++owner.rewinds; }
        void SetVolume(double) override {}
        // Overwrites the area given to Open, so the tests read the latest placement from one
        // field.
        void SetArea(const QRect& to) override { owner.area = to; }
        // Read at the time of the call, so a test can set native after Open and then announce it
        // through onNativeSize.
        QSize NativeSize() const override { return owner.native; }
        FakeVideos& owner;
    };
    FakeVideos()
    {
        orquil::slideshow::SetSlideVideoFactory([this] {
            auto video = std::make_unique<Video>(*this);
            // Borrowed from the show, which owns the video; a test uses it to fire the callbacks
            // the show has set.
            last = video.get();
            return video;
        });
    }
    ~FakeVideos() { orquil::slideshow::SetSlideVideoFactory({}); }
    std::vector<std::string> opened;
    QRect area;
    bool stretch = false;
    int plays = 0;
    int stops = 0;
    int rewinds = 0;
    // A default QSize is invalid, which stands for a size not known yet.
    QSize native; ///< what the player knows of the picture's size
    Video* last = nullptr;
};

// The caller hands the new item to AddItem and does not delete it. With a single transition index
// there is no choice of transition left to chance.
CSlideShowItem* VideoSlide(const char16_t* path)
{
    auto* item = new CSlideShowItem(path);
    item->SetIsPicture(0);
    item->SetTransitionIndices({2});
    return item;
}

TEST(SlideVideo, AVideoSlideLastsAsLongAsItsVideo)
{
    slideshow_test::LoadTexts();
    FakeVideos fake;
    orquil::test::TestClock clock;
    COldSlideShow show;
    show.AddItem(VideoSlide(u"/videos/clip.wmv"));
    show.AddItem(slideshow_test::SolidSlide(Qt::blue, {2}));
    show.SetDisplayTime(2000);
    show.SetTransitionTime(1000);
    show.SetStretchVideo(1);
    show.CreateWindowed(nullptr, QRect(0, 0, 320, 200), 0, 0);
    ASSERT_TRUE(show.Start());
    show.Play(1);
    ASSERT_EQ(fake.opened, (std::vector<std::string>{"clip.wmv"}));
    EXPECT_EQ(fake.area, QRect(0, 0, 320, 200));
    EXPECT_TRUE(fake.stretch);
    EXPECT_EQ(fake.plays, 1);
    EXPECT_TRUE(show.IsVideoPlaying());
    // A new screen size takes the playing video with it (the hidden test window gets the event
    // the window system would send).
    const QSize before = show.size();
    show.resize(400, 300);
    QResizeEvent resized(show.size(), before);
    QCoreApplication::sendEvent(&show, &resized);
    EXPECT_EQ(fake.area, QRect(0, 0, 400, 300));
    // Fifteen times the display time of 2000 ms passes and no transition begins, because the video
    // has not ended.
    clock.AdvanceMs(30'000);
    show.Pump();
    EXPECT_FALSE(show.InTransition());
    // Stopping the show takes the video back to its start; playing again plays it from there.
    show.Stop(0);
    EXPECT_EQ(fake.rewinds, 1);
    // Still one entry: the video was rewound and not opened again, so the next Play raises plays
    // to 2 on the same player.
    EXPECT_EQ(fake.opened.size(), 1u);
    show.Play(1);
    EXPECT_EQ(fake.plays, 2);
    EXPECT_TRUE(show.IsVideoPlaying());
    clock.AdvanceMs(30'000);
    show.Pump();
    EXPECT_FALSE(show.InTransition());
    // The clock does not move from here on; the reported end alone brings the transition, once the
    // event loop has run.
    fake.last->onEnded();
    ASSERT_TRUE(slideshow_test::WaitFor([&] { return show.InTransition(); }));
    EXPECT_FALSE(show.IsVideoPlaying());
    EXPECT_GE(fake.stops, 1);
}

/// Runs the events until the condition holds or a few seconds passed.
bool WaitBriefly(const std::function<bool()>& condition)
{
    // Real time and not the test clock, so the wait ends even if the condition does not come true.
    const auto limit = std::chrono::steady_clock::now() + std::chrono::seconds(3);
    while (!condition() && std::chrono::steady_clock::now() < limit)
        QCoreApplication::processEvents();
    // Asked once more, so a change made by the last round of events still counts.
    return condition();
}

TEST(SlideVideo, AVideoKeepsItsOwnSizeOnceThePlayerKnowsItAndIsFittedAgainOnAResize)
{
    slideshow_test::LoadTexts();
    struct Case {
        const char* what;
        QSize native;
        bool stretch;
        // A video is not enlarged unless stretched: 160 x 90 sits at (320 - 160) / 2 = 80 and (200
        // - 90) / 2 = 55. Larger ones shrink, with sizes rounded to the nearest pixel and offsets
        // rounded down: 400 x 720 at height 200 is 111.1 wide, so 111, and starts at 104.5, so
        // 104.
        QRect placed; // in the 320 x 200 window
        // Worked out anew from the native size: 1920 x 1080 becomes 400 x 225 and starts at (300 -
        // 225) / 2 = 37.5, so 37.
        QRect resized; // in 400 x 300
    };
    const Case cases[] = {
        {"small: its own size, centred", {160, 90}, false, {80, 55, 160, 90}, {120, 105, 160, 90}},
        {"large: shrunk to fit", {1920, 1080}, false, {0, 10, 320, 180}, {0, 37, 400, 225}},
        {"tall: shrunk by its height", {400, 720}, false, {104, 0, 111, 200}, {116, 0, 167, 300}},
        {"stretched: the whole window", {160, 90}, true, {0, 0, 320, 200}, {0, 0, 400, 300}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        for (int engine = 0; engine < 2; ++engine) {
            SCOPED_TRACE(engine == 0 ? "simple engine" : "full engine");
            // Made afresh for each engine, so area, native and last do not carry over from the run
            // before.
            FakeVideos fake;
            std::unique_ptr<orquil::slideshow::CSlideShowEngine> show;
            if (engine == 0)
                show = std::make_unique<COldSlideShow>();
            else
                show = std::make_unique<CD3DSlideShow>();
            show->AddItem(VideoSlide(u"/videos/clip.mp4"));
            show->AddItem(slideshow_test::SolidSlide(Qt::blue, {2}));
            show->SetStretchVideo(c.stretch ? 1 : 0);
            // The full engine needs a GPU context (the run on a virtual display has one).
            if (!show->CreateWindowed(nullptr, QRect(0, 0, 320, 200), 0, 0)) {
                // The simple engine has to open its window; the full one may be passed over,
                // unless ORQUIL_REQUIRE_GPU is set, which turns the lack of a context into a
                // failure.
                ASSERT_EQ(engine, 1);
                ASSERT_FALSE(qEnvironmentVariableIsSet("ORQUIL_REQUIRE_GPU")) << "no GPU context";
                continue;
            }
            ASSERT_TRUE(show->Start());
            show->Play(1);
            ASSERT_NE(fake.last, nullptr);
            // Before the player has read the file the surface takes the window and keeps the
            // picture's shape itself.
            EXPECT_EQ(fake.area, QRect(0, 0, 320, 200));
            // Set before the callback fires, because the show then places the video by the size
            // the player reports.
            fake.native = c.native;
            // Calling an empty std::function would throw, so the show must have set its handler by
            // now.
            ASSERT_TRUE(fake.last->onNativeSize);
            fake.last->onNativeSize();
            // The new place may come through the event loop, so the test waits. In the stretched
            // case the area is right already and the wait ends at once.
            EXPECT_TRUE(WaitBriefly([&] { return fake.area == c.placed; }))
                << fake.area.x() << "," << fake.area.y() << " " << fake.area.width() << "x" << fake.area.height();
            const QSize before = show->size();
            show->resize(400, 300);
            QResizeEvent resized(show->size(), before);
            // sendEvent delivers the event before it returns, so the new area can be checked
            // without a wait.
            QCoreApplication::sendEvent(show.get(), &resized);
            EXPECT_EQ(fake.area, c.resized);
        }
    }
}

/// A clip made by ffmpeg, or an empty path when it cannot be made here.
fs::path MakeClip(const fs::path& dir, const std::string& size)
{
    if (!orquil::test::HaveProgram("/usr/bin/ffmpeg"))
        return {};
    const fs::path path = dir / "clip.mp4";
    // Starts as a failure, so a run that sets no status is not taken for a success.
    int status = -1;
    // Two seconds of ffmpeg's test pattern at 25 frames a second, in a size given as "64x48"; -y
    // keeps ffmpeg from stopping to ask about an existing file.
    orquil::test::RunProgram({"/usr/bin/ffmpeg", "-v", "error", "-y", "-f", "lavfi", "-i",
                              "testsrc=size=" + size + ":rate=25:duration=2", "-c:v", "mpeg4", path.string()},
                             &status);
    return status == 0 && fs::exists(path) ? path : fs::path();
}

// Through the program's own player and its decoder: the show learns the clip's size and puts the
// picture there, at its own size.
TEST(SlideVideo, TheDecodersSizePlacesASmallVideoAtItsOwnSize)
{
    slideshow_test::LoadTexts();
    orquil::test::ScopedTempDir dir;
    const fs::path clip = MakeClip(dir.path(), "64x48");
    if (clip.empty())
        GTEST_SKIP() << "ffmpeg cannot make the clip";
    ASSERT_NE(orquil::media::OpenMediaLibrary(), nullptr)
        << orquil::text::Utf16ToUtf8(orquil::media::MediaLibraryError());

    // The player alone: the size is told once the file is read.
    std::unique_ptr<ISlideVideo> video = orquil::slideshow::MakeSlideVideo();
    ASSERT_NE(video, nullptr);
    std::atomic<bool> told{false};
    video->onNativeSize = [&] { told = true; };
    QWidget parent;
    parent.resize(320, 200);
    if (!video->Open(clip.u16string(), &parent, QRect(0, 0, 320, 200), false))
        GTEST_SKIP() << "no media back end";
    // A back end that cannot load the clip skips the test, but once a size has been told it has to
    // be the right one.
    if (!slideshow_test::WaitFor([&] { return told.load(); }))
        GTEST_SKIP() << "no multimedia backend loads the clip here";
    EXPECT_EQ(video->NativeSize(), QSize(64, 48));
    // Released here, while the parent widget and the flag its callback writes still exist: both
    // are declared after the video and would be destroyed before it at the end of the test.
    video.reset();

    COldSlideShow show;
    show.AddItem(VideoSlide(clip.u16string().c_str()));
    show.AddItem(slideshow_test::SolidSlide(Qt::blue, {2}));
    show.CreateWindowed(nullptr, QRect(0, 0, 320, 200), 0, 0);
    ASSERT_TRUE(show.Start());
    show.Play(1);
    ASSERT_TRUE(show.IsVideoPlaying());
    // The surface is made inside the show, so it is looked up among the child widgets by its Qt
    // class name.
    QWidget* surface = nullptr;
    for (QWidget* child : show.findChildren<QWidget*>())
        if (child->inherits("QVideoWidget"))
            surface = child;
    ASSERT_NE(surface, nullptr);
    // Centred at its own size: (320 - 64) / 2 = 128 and (200 - 48) / 2 = 76.
    EXPECT_TRUE(slideshow_test::WaitFor([&] { return surface->geometry() == QRect(128, 76, 64, 48); }))
        << surface->geometry().width() << "x" << surface->geometry().height();
    show.Close();
}

// One sound at a time: the music waits while a slide's video or its own sound plays, and goes on
// when it ends.
TEST(SlideVideo, TheMusicWaitsWhileASlidesVideoOrSoundPlays)
{
    slideshow_test::LoadTexts();
    orquil::test::ScopedTempDir dir;
    fs::create_directories(dir.path() / "music");
    orquil::test::WriteFile(dir.path() / "music" / "a.mp3", "x");
    orquil::test::WriteFile(dir.path() / "p.wav", "x");
    slideshow_media_test::FakePlayers sounds;
    FakeVideos videos;
    orquil::test::TestClock clock;
    CD3DSlideShow show;
    show.AddItem(VideoSlide(u"/videos/clip.mp4"));
    // There is no p.jpg on disk: SetPicture supplies the image, and the path serves to find p.wav
    // beside it.
    auto* withSound = new CSlideShowItem((dir.path() / "p.jpg").u16string());
    withSound->SetPicture(slideshow_test::Solid(Qt::red));
    withSound->SetTransitionIndices({2});
    show.AddItem(withSound);
    show.AddItem(slideshow_test::SolidSlide(Qt::blue, {2}));
    show.SetDisplayTime(2000);
    show.SetTransitionTime(1000);
    show.SetPlaySlideSounds(1);
    show.SetMusicFolder((dir.path() / "music").u16string());
    ASSERT_TRUE(show.Start());
    show.Play(1);
    ASSERT_EQ(videos.plays, 1);
    EXPECT_FALSE(sounds.Plays("a.mp3"));
    // The video ends: the music starts, and the show moves on.
    videos.last->onEnded();
    ASSERT_TRUE(slideshow_test::WaitFor([&] { return sounds.Plays("a.mp3"); }));
    // One display time and then one transition time, with a Pump after both so that the show acts
    // on them in turn, lead to slide 1.
    clock.AdvanceMs(2000);
    show.Pump();
    clock.AdvanceMs(1000);
    show.Pump();
    ASSERT_EQ(show.CurrentSlide(), 1);
    // The next slide has its own sound: the music waits for it.
    EXPECT_TRUE(sounds.Plays("p.wav"));
    EXPECT_FALSE(sounds.Plays("a.mp3"));
    // Pausing and playing again keeps to one sound.
    show.Pause(1);
    show.Play(1);
    EXPECT_TRUE(sounds.Plays("p.wav"));
    EXPECT_FALSE(sounds.Plays("a.mp3"));
    // Ends the slide's sound by hand; the music comes back through the event loop, with no change
    // of slide needed.
    sounds.Playing("p.wav")->onEnded();
    EXPECT_TRUE(slideshow_test::WaitFor([&] { return sounds.Plays("a.mp3"); }));
    show.Close();
}

/// A show of the video then a blue slide: the video does not play, and the show moves on after
/// its display time as for a picture.
void ExpectTheVideoSlideKeepsItsDisplayTime(const char16_t* video)
{
    orquil::test::TestClock clock;
    COldSlideShow show;
    show.AddItem(VideoSlide(video));
    show.AddItem(slideshow_test::SolidSlide(Qt::blue, {2}));
    show.SetDisplayTime(2000);
    ASSERT_TRUE(show.Start());
    show.Play(1);
    EXPECT_FALSE(show.IsVideoPlaying());
    // No onEnded is called here: the clock alone, at exactly the display time, has to start the
    // transition.
    clock.AdvanceMs(2000);
    show.Pump();
    EXPECT_TRUE(show.InTransition());
}

TEST(SlideVideo, AVideoWithoutAUsableStreamKeepsItsDisplayTime)
{
    slideshow_test::LoadTexts();
    FakeVideos fake;
    ExpectTheVideoSlideKeepsItsDisplayTime(u"/videos/broken.avi");
}

// Without the media module a show has no players: its sound is silent and a video slide keeps its
// display time, as one without a usable stream does.
TEST(SlideVideo, WithoutTheMediaModuleAShowIsSilentAndAVideoKeepsItsDisplayTime)
{
    slideshow_test::LoadTexts();
    orquil::test::ScopedTempDir dir;
    // The path points into an empty directory, so the module cannot load. No fake factories are
    // installed in this test, so the calls below reach the real ones and get null.
    orquil::media::SetMediaLibraryModule((dir.path() / "missing.so").u16string());
    EXPECT_EQ(orquil::slideshow::MakeSlideMediaPlayer(), nullptr);
    EXPECT_EQ(orquil::slideshow::MakeSlideVideo(), nullptr);
    EXPECT_FALSE(orquil::slideshow::HasAudioOutput());
    EXPECT_NE(orquil::text::Utf16ToUtf8(orquil::media::MediaLibraryError()).find("missing.so"), std::string::npos);
    ExpectTheVideoSlideKeepsItsDisplayTime(u"/videos/clip.wmv");
    // Takes the unusable path back, so that it does not stay set for later tests.
    orquil::media::SetMediaLibraryModule({});
}

} // namespace slideshow_video_test
