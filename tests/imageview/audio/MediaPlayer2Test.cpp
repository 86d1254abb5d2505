// The panes' embedded media player: its switches and its file by their numbers, and a real WAV
// made here played to its end through a sound server of the test's own.

#include "AudioTestFiles.h"
#include "PrivatePulseServer.h"

#include "platform/base/Text.h"
#include "platform/sound/MediaLibrary.h"
#include "tests/support/ChildProcesses.h"
#include "tests/support/TestApplication.h"
#include "imageview/audio/CMediaPlayer2.h"

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QLabel>
#include <QPushButton>

#include <gtest/gtest.h>

#include <cstdlib>
#include <functional>
#include <optional>
#include <unistd.h>

namespace fs = std::filesystem;
using namespace orquil::test;

namespace {

/// Half a second of an 8 kHz, 16-bit mono tone.
std::vector<std::uint8_t> HalfSecondWav()
{
    std::vector<std::uint8_t> samples;
    for (int i = 0; i < 4000; ++i)
        PutLe(samples, static_cast<std::uint16_t>((i / 10) % 2 ? 8000 : -8000), 2);
    return PcmWav(8000, 16, 1, samples);
}

/// Runs the event loop until the condition holds; the limit only ends a player that never gets there.
bool WaitFor(const std::function<bool()>& condition)
{
    QDeadlineTimer limit(30000);
    while (!condition() && !limit.hasExpired())
        QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
    return condition();
}

} // namespace

TEST(MediaPlayer2Test, TheSwitchesAndTheFileGoByTheirNumbers)
{
    EnsureApplication();
    QWidget pane;
    auto* player = new CMediaPlayer2;
    EXPECT_FALSE(player->Create(u"Player", QRect(0, 0, 120, 90), nullptr, 1)) << "a player needs its pane";
    ASSERT_TRUE(player->Create(u"Player", QRect(4, 4, 120, 90), &pane, 22160));
    EXPECT_EQ(player->parentWidget(), &pane);
    EXPECT_EQ(player->objectName(), QStringLiteral("control22160"));
    EXPECT_TRUE(player->GetDisplay()->isVisibleTo(player)) << "a player as it comes shows its picture";
    // The audio page's calls, in its order.
    const struct {
        int id;
        bool value;
    } calls[] = {{24, false}, {1021, false}, {1018, true}, {1017, false}};
    for (const auto& call : calls)
        EXPECT_TRUE(player->SetBoolProperty(call.id, call.value)) << call.id;
    EXPECT_TRUE(player->GetBoolProperty(1018));
    EXPECT_FALSE(player->GetBoolProperty(24));
    EXPECT_FALSE(player->SetBoolProperty(7, true)) << "no such switch";
    EXPECT_FALSE(player->GetDisplay()->isVisibleTo(player));
    EXPECT_FALSE(player->GetStatusLine()->isVisibleTo(player));
    EXPECT_TRUE(player->GetPlayButton()->isVisibleTo(player));
    EXPECT_FALSE(player->GetPlayButton()->isEnabled()) << "nothing to play yet";
    player->SetFileName(u"/nowhere/note.wav");
    EXPECT_EQ(player->GetFileName(), u"/nowhere/note.wav");
    player->SetFileName(u"");
    EXPECT_TRUE(player->GetFileName().empty()) << "the file is let go before its owner deletes it";
    ASSERT_NE(player->GetMediaPlayer(), nullptr) << orquil::text::Utf16ToUtf8(orquil::media::MediaLibraryError());
    EXPECT_TRUE(player->GetMediaPlayer()->Source().empty());
}

TEST(MediaPlayer2Test, PlaysARealWaveToItsEndThroughTheSoundServer)
{
    const fs::path folder = fs::temp_directory_path() / ("media-player-" + std::to_string(::getpid()));
    fs::remove_all(folder);
    fs::create_directories(folder);
    const std::optional<int> code = RunRoleWithPrivateServer(folder, "MediaPlayer2Test.DISABLED_PlayRole", "MEDIA_FOLDER");
    if (!code) {
        fs::remove_all(folder);
        GTEST_SKIP() << "no PulseAudio server could start here";
    }
    EXPECT_EQ(*code, 0) << "the copy that played failed";
    fs::remove_all(folder);
}

TEST(MediaPlayer2Test, DISABLED_PlayRole)
{
    const char* folderText = std::getenv("MEDIA_FOLDER");
    ASSERT_NE(folderText, nullptr);
    const fs::path wav = fs::path(folderText) / "note.wav";
    WriteBytes(wav, HalfSecondWav());
    EnsureApplication();
    QWidget pane;
    pane.resize(200, 48);
    auto* player = new CMediaPlayer2;
    ASSERT_TRUE(player->Create({}, QRect(7, 7, 186, 34), &pane, 0));
    player->SetBoolProperty(CMediaPlayer2::kAutoStartProperty, false);
    player->SetBoolProperty(CMediaPlayer2::kShowControlsProperty, true);
    // Never shown: a shown video surface leaves paint buffers behind at exit that the leak
    // checker counts against the copy, and the buttons work the same on a hidden pane.
    ASSERT_NE(player->GetMediaPlayer(), nullptr) << orquil::text::Utf16ToUtf8(orquil::media::MediaLibraryError());
    orquil::media::IMediaPlayer& media = *player->GetMediaPlayer();
    using orquil::media::MediaStatus;

    player->SetFileName(wav.u16string());
    ASSERT_TRUE(WaitFor([&] { return media.Status() == MediaStatus::Loaded || media.HasError(); }));
    ASSERT_FALSE(media.HasError()) << orquil::text::Utf16ToUtf8(media.ErrorText());
    EXPECT_NEAR(static_cast<double>(media.Duration()), 500.0, 60.0);
    EXPECT_FALSE(player->IsPlaying()) << "auto-start is off: it waits for its button";
    ASSERT_TRUE(player->GetPlayButton()->isEnabled());

    player->GetPlayButton()->click();
    ASSERT_TRUE(WaitFor([&] { return player->IsPlaying() || media.HasError(); }));
    EXPECT_TRUE(player->GetStopButton()->isEnabled());
    ASSERT_TRUE(WaitFor([&] { return media.Status() == MediaStatus::End; }));
    EXPECT_FALSE(player->IsPlaying());
    EXPECT_TRUE(player->GetPlayButton()->isEnabled()) << "it can be played again";

    // Played again and stopped half way by its button.
    player->GetPlayButton()->click();
    ASSERT_TRUE(WaitFor([&] { return player->IsPlaying(); }));
    player->GetStopButton()->click();
    EXPECT_FALSE(player->IsPlaying());

    // Let go of, the file can go.
    player->SetFileName({});
    EXPECT_TRUE(media.Source().empty());
    EXPECT_TRUE(fs::remove(wav));
}
