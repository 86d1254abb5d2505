#include "output/slideshow/CD3DSlideShow.h"
#include "output/slideshow/SlideMedia.h"

#include "tests/output/slideshow/SlideShowTestSupport.h"
#include "tests/support/TestClock.h"
#include "tests/support/TestSupport.h"

#include <cmath>
#include <cstring>

namespace slideshow_media_test {

namespace fs = std::filesystem;
using orquil::slideshow::CD3DSlideShow;
using orquil::slideshow::ISlideMediaPlayer;

/// A player that ends when the test says, and records what it was told.
struct FakePlayers {
    struct Player : ISlideMediaPlayer {
        explicit Player(FakePlayers& owner) : owner(owner) {}
        bool Open(const std::u16string& path) override
        {
            owner.log.push_back("open " + fs::path(path).filename().string());
            current = path;
            return fs::path(path).extension() != ".wma"; // the test's "not audio"
        }
        void Play() override { owner.log.push_back("play"); }
        void Pause() override { owner.log.push_back("pause"); }
        void Stop() override { owner.log.push_back("stop"); }
        void SetVolume(double gain) override { owner.gain = gain; }
        FakePlayers& owner;
        std::u16string current;
    };
    FakePlayers()
    {
        orquil::slideshow::SetSlideMediaPlayerFactory([this] {
            auto player = std::make_unique<Player>(*this);
            players.push_back(player.get());
            return player;
        });
    }
    ~FakePlayers() { orquil::slideshow::SetSlideMediaPlayerFactory({}); }
    std::vector<std::string> log;
    std::vector<Player*> players;
    double gain = -1;
};

class SlideMedia : public ::testing::Test {
protected:
    void SetUp() override
    {
        slideshow_test::LoadTexts();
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
    ASSERT_EQ(fake.players.size(), 1u);
    EXPECT_EQ(fake.log, (std::vector<std::string>{"open a.mp3", "play"}));
    EXPECT_NEAR(fake.gain, std::pow(10.0, -601 / 2000.0), 1e-9);
    show.Pause(1);
    EXPECT_EQ(fake.log.back(), "pause");
    show.Play(1);
    // The end of a file arrives from the player's thread and is taken on the show's.
    fake.log.clear();
    fake.players[0]->onEnded();
    EXPECT_TRUE(fake.log.empty());
    ASSERT_TRUE(slideshow_test::WaitFor([&] { return fake.log.size() >= 2; }));
    EXPECT_EQ(fake.log, (std::vector<std::string>{"open b.WAV", "play"}));
    // A file without a usable stream is passed over.
    fake.log.clear();
    fake.players[0]->onEnded();
    ASSERT_TRUE(slideshow_test::WaitFor([&] { return fake.log.size() >= 3; }));
    EXPECT_EQ(fake.log, (std::vector<std::string>{"open c.wma", "open a.mp3", "play"}));
    show.Close();
    EXPECT_EQ(fake.log.back(), "stop");
}

TEST_F(SlideMedia, AFolderOfNothingPlayableLeavesTheShowSilent)
{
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
    ASSERT_TRUE(slideshow_test::WaitFor([&] { return show.MusicFiles().empty(); }));
    EXPECT_TRUE(show.CurrentMusic().empty());
    clock.AdvanceMs(20'000);
    show.Pump();
    EXPECT_FALSE(show.IsClosing());
}

TEST_F(SlideMedia, AOneSecondWavPlaysToItsEnd)
{
    slideshow_test::LoadTexts();
    // 8 kHz mono 16-bit silence, one second.
    std::string wav = "RIFF";
    auto u32 = [&](std::uint32_t v) { for (int i = 0; i < 4; ++i) wav.push_back(static_cast<char>(v >> (8 * i))); };
    auto u16 = [&](std::uint16_t v) { wav.push_back(static_cast<char>(v & 0xFF)); wav.push_back(static_cast<char>(v >> 8)); };
    u32(36 + 16000);
    wav += "WAVEfmt ";
    u32(16); u16(1); u16(1); u32(8000); u32(16000); u16(2); u16(16);
    wav += "data";
    u32(16000);
    wav += std::string(16000, '\0');
    orquil::test::WriteFile(dir.path() / "tone.wav", wav);
    // Through the real player: it needs a sound output (a sound server) and the media back end.
    if (!orquil::slideshow::HasAudioOutput())
        GTEST_SKIP() << "no sound output here";
    std::unique_ptr<ISlideMediaPlayer> player = orquil::slideshow::MakeSlideMediaPlayer();
    if (!player)
        GTEST_SKIP() << "built without Qt Multimedia";
    std::atomic<bool> ended{false};
    player->onEnded = [&] { ended = true; };
    if (!player->Open((dir.path() / "tone.wav").u16string()))
        GTEST_SKIP() << "no media back end";
    player->SetVolume(0.0);
    player->Play();
    EXPECT_TRUE(slideshow_test::WaitFor([&] { return ended.load(); }));
}

} // namespace slideshow_media_test

namespace slideshow_video_test {

using orquil::slideshow::COldSlideShow;
using orquil::slideshow::CSlideShowItem;
using orquil::slideshow::ISlideVideo;

struct FakeVideos {
    struct Video : ISlideVideo {
        explicit Video(FakeVideos& owner) : owner(owner) {}
        bool Open(const std::u16string& path, QWidget*, const QRect& area, bool stretch) override
        {
            owner.opened.push_back(std::filesystem::path(path).filename().string());
            owner.area = area;
            owner.stretch = stretch;
            return path.find(u"broken") == std::u16string::npos;
        }
        void Play() override { ++owner.plays; }
        void Pause() override {}
        void Stop() override { ++owner.stops; }
        void SetVolume(double) override {}
        FakeVideos& owner;
    };
    FakeVideos()
    {
        orquil::slideshow::SetSlideVideoFactory([this] {
            auto video = std::make_unique<Video>(*this);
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
    Video* last = nullptr;
};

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
    clock.AdvanceMs(30'000);
    show.Pump();
    EXPECT_FALSE(show.InTransition());
    fake.last->onEnded();
    ASSERT_TRUE(slideshow_test::WaitFor([&] { return show.InTransition(); }));
    EXPECT_FALSE(show.IsVideoPlaying());
    EXPECT_GE(fake.stops, 1);
}

TEST(SlideVideo, AVideoWithoutAUsableStreamKeepsItsDisplayTime)
{
    slideshow_test::LoadTexts();
    FakeVideos fake;
    orquil::test::TestClock clock;
    COldSlideShow show;
    show.AddItem(VideoSlide(u"/videos/broken.avi"));
    show.AddItem(slideshow_test::SolidSlide(Qt::blue, {2}));
    show.SetDisplayTime(2000);
    ASSERT_TRUE(show.Start());
    show.Play(1);
    EXPECT_FALSE(show.IsVideoPlaying());
    clock.AdvanceMs(2000);
    show.Pump();
    EXPECT_TRUE(show.InTransition());
}

} // namespace slideshow_video_test
