// End to end through the real sound system: a PulseAudio server of the test's own with a null
// sink; a copy of this program plays a tone into the sink through the playback buffer and records
// one second from the sink's monitor through the capture ring into a WAV file.

#include "AudioTestFiles.h"
#include "PrivatePulseServer.h"

#include "platform/base/Text.h"
#include "tests/support/ChildProcesses.h"
#include "tests/support/TestApplication.h"
#include "imageview/audio/CRiffWaveFile.h"
#include "imageview/audio/CSound.h"
#include "imageview/audio/SoundCapture.h"

#include <QCoreApplication>
#include <QDeadlineTimer>

#include <gtest/gtest.h>

#include <cmath>
#include <csignal>
#include <cstdlib>
#include <fcntl.h>
#include <filesystem>
#include <fstream>
#include <optional>
#include <spawn.h>
#include <sys/wait.h>
#include <thread>

extern char** environ;

namespace fs = std::filesystem;
using namespace orquil::test;

namespace {

constexpr int kToneRate = 44100;

// Interleaved 16-bit stereo with the same value in both channels: a frame is 4 bytes, so one
// second makes 176400 bytes.
std::vector<std::uint8_t> Tone(int seconds)
{
    std::vector<std::uint8_t> samples;
    for (int i = 0; i < kToneRate * seconds; ++i) {
        const auto value = static_cast<std::int16_t>(12000 * std::sin(2 * M_PI * 440.0 * i / kToneRate));
        for (int channel = 0; channel < 2; ++channel)
            PutLe(samples, static_cast<std::uint16_t>(value), 2);
    }
    return samples;
}

} // namespace

TEST(PulseAudioRecordingTest, RecordsOneSecondFromTheNullSinksMonitor)
{
    const fs::path folder = fs::temp_directory_path() / ("pulse-recording-" + std::to_string(::getpid()));
    fs::remove_all(folder);
    fs::create_directories(folder);
    // The DISABLED_ prefix keeps the role out of an ordinary run; here it is named to a copy of
    // the program, which finds the folder through ANNOTATION_FOLDER and leaves recorded.wav there
    // for the checks below.
    const std::optional<int> code = RunRoleWithPrivateServer(folder, "PulseAudioRecordingTest.DISABLED_PlayAndRecordRole", "ANNOTATION_FOLDER");
    if (!code) {
        fs::remove_all(folder);
        GTEST_SKIP() << "no PulseAudio server could start here";
    }
    EXPECT_EQ(*code, 0);
    CRiffWaveFile recording;
    ASSERT_EQ(recording.OpenForReading(orquil::text::Utf8ToUtf16((folder / "recorded.wav").string())), S_OK);
    ASSERT_NE(recording.GetFormat(), nullptr);
    EXPECT_EQ(recording.GetFormat()->samplesPerSec, 44100u);
    // 132300 bytes, three quarters of a second at 4 bytes a frame.
    EXPECT_GE(recording.GetDataSize(), 44100u * 4 * 3 / 4);
    std::vector<std::uint8_t> data(recording.GetDataSize());
    std::uint32_t read = 0;
    ASSERT_EQ(recording.Read(data.data(), recording.GetDataSize(), &read), S_OK);
    int loudest = 0;
    // Joins two little-endian bytes, and the cast to 16 bits brings the sign back: 0x20, 0xD1
    // gives 0xD120, which is -12000. Pure silence would leave loudest at 0, while the tone peaks
    // near 12000.
    for (std::size_t i = 0; i + 1 < data.size(); i += 2)
        loudest = std::max(loudest, std::abs(static_cast<int>(static_cast<std::int16_t>(data[i] | data[i + 1] << 8))));
    EXPECT_GT(loudest, 1000);
    fs::remove_all(folder);
}

TEST(PulseAudioRecordingTest, DISABLED_PlayAndRecordRole)
{
    const char* folderText = std::getenv("ANNOTATION_FOLDER");
    ASSERT_NE(folderText, nullptr);
    const fs::path folder(folderText);
    EnsureApplication();
    orquil::sound::ISoundSystem& system = orquil::sound::GetSoundSystem();
    ASSERT_TRUE(system.HasPlaybackDevice());
    WriteBytes(folder / "tone.wav", PcmWav(kToneRate, 16, 2, Tone(4)));
    std::unique_ptr<CSound> tone;
    ASSERT_EQ(CreateSoundFromFile(system, tone, orquil::text::Utf8ToUtf16((folder / "tone.wav").string())), S_OK);

    const orquil::sound::WaveFormat format = orquil::sound::FormatFromIndex(15);
    CCaptureRing ring;
    ASSERT_EQ(ring.Create(system, {}, format), S_OK);
    CRiffWaveFile file;
    ASSERT_EQ(file.OpenForWriting(orquil::text::Utf8ToUtf16((folder / "recorded.wav").string()), format), S_OK);
    std::uint64_t drained = 0;
    HRESULT status = S_OK;
    // Counts what each drain took by how far the read offset moved. Adding the ring's size before
    // subtracting keeps the unsigned difference right across the wrap: in a ring of 1102400 bytes,
    // going from 1080352 to 22048 counts as 44096. After a failure the ring is not drained again,
    // so the first error is the one reported.
    system.SetNotificationHandler([&] {
        const std::uint32_t before = ring.GetReadOffset();
        status = FAILED(status) ? status : ring.Drain(&file);
        const std::uint32_t after = ring.GetReadOffset();
        drained += (after + ring.GetBufferBytes() - before) % ring.GetBufferBytes();
    });
    ASSERT_EQ(tone->Play(), S_OK);
    ASSERT_EQ(ring.Start(), S_OK);
    // One second of recording; the limit only ends a device that never delivers.
    QDeadlineTimer limit(30000);
    // Whole blocks of 22048 bytes pass the 176400 of one second at the ninth: eight make only
    // 176384. A failed drain ends the loop at once instead of waiting for the limit.
    while (drained < format.avgBytesPerSec && !limit.hasExpired() && SUCCEEDED(status))
        QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
    ring.Stop();
    tone->Stop();
    // The handler holds references to ring, file, drained and status, which end with this test
    // while the sound system lives on, so it has to be taken away first.
    system.SetNotificationHandler({});
    EXPECT_EQ(status, S_OK);
    EXPECT_GE(drained, format.avgBytesPerSec);
    ASSERT_EQ(file.Close(), S_OK);
}
