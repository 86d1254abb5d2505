// The sound on a fake device with a test clock: capture block sizes, draining across the ring's
// wrap, a lost playback buffer refilled, and the byte work of the editing steps.

#include "AudioTestFiles.h"

#include "platform/base/Text.h"
#include "platform/sound/FakeSoundSystem.h"
#include "imageview/audio/CSound.h"
#include "imageview/audio/SoundCapture.h"
#include "imageview/audio/SoundEditing.h"

#include <gtest/gtest.h>

#include <filesystem>

namespace fs = std::filesystem;
using namespace orquil::test;
using namespace orquil::sound;
using namespace orquil::audio;

namespace {

// Gives each test a fake sound system and an empty folder of its own. The process number and the
// test's name in the path keep tests and parallel runs apart, and SetUp clears whatever an earlier
// run left under the same name.
class SoundEngineTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        m_folder = fs::temp_directory_path() / ("soundengine-" + std::to_string(::getpid()) + "-" +
                                                ::testing::UnitTest::GetInstance()->current_test_info()->name());
        fs::remove_all(m_folder);
        fs::create_directories(m_folder);
    }
    void TearDown() override { fs::remove_all(m_folder); }
    std::u16string Path(const char* name) const { return orquil::text::Utf8ToUtf16((m_folder / name).string()); }

    fs::path m_folder;
    CScopedFakeSound m_sound;
};

} // namespace

TEST_F(SoundEngineTest, CaptureBlocksFollowTheFormat)
{
    struct Case {
        int index;
        std::uint32_t block;
    };
    // The sizes agree with an eighth of a second cut down to whole frames: format 15 has 176400
    // bytes a second, an eighth is 22050, and 4-byte frames make it 22048. For format 0 an eighth
    // would be 1000 bytes, but 1024 is expected.
    for (const Case c : {Case{0, 1024}, Case{15, 22048}, Case{1, 2000}, Case{6, 2756}, Case{7, 5512}}) {
        SCOPED_TRACE(c.index);
        const WaveFormat format = FormatFromIndex(c.index);
        EXPECT_EQ(CaptureBlockBytes(format), c.block);
        CCaptureRing ring;
        ASSERT_EQ(ring.Create(m_sound.system, {}, format), S_OK);
        EXPECT_EQ(ring.GetBufferBytes(), 50 * c.block);
        EXPECT_EQ(ring.GetBuffer()->GetBufferBytes(), 50 * c.block);
    }
    EXPECT_EQ(CaptureBlockBytes(FormatFromIndex(0)) * 50, 51200u);
    EXPECT_EQ(FormatText(FormatFromIndex(15)), u"44100 Hz, 16-bit Stereo");
    EXPECT_EQ(FormatText(FormatFromIndex(0)), u"8000 Hz, 8-bit Mono");
}

TEST_F(SoundEngineTest, DrainingCrossesTheRingsWrapInOrder)
{
    const WaveFormat format = FormatFromIndex(0); // 8000 bytes a second, blocks of 1024
    CCaptureRing ring;
    ASSERT_EQ(ring.Create(m_sound.system, {}, format), S_OK);
    int notifications = 0;
    m_sound.system.SetNotificationHandler([&] { ++notifications; });
    CRiffWaveFile file;
    ASSERT_EQ(file.OpenForWriting(Path("rec.wav"), format), S_OK);
    ASSERT_EQ(ring.Start(), S_OK);
    // 6 s fill 48000 of the 51200 bytes; then 1 s more wraps the ring.
    for (int i = 0; i < 6; ++i)
        m_sound.system.AdvanceMs(1000);
    // This drain has to come before the seventh second: 56000 bytes are more than the ring's
    // 51200, so the oldest would be overwritten unread. 48000 bytes hold 46 whole blocks, which
    // puts the read offset at 47104; the remaining 896 bytes wait for the next drain.
    ASSERT_EQ(ring.Drain(&file), S_OK);
    EXPECT_EQ(ring.GetReadOffset(), 46u * 1024);
    m_sound.system.AdvanceMs(1000);
    // Takes eight blocks, the last four of the ring and then the first four, so the offset ends at
    // 54 * 1024 - 51200 = 4096.
    ASSERT_EQ(ring.Drain(&file), S_OK);
    EXPECT_LT(ring.GetReadOffset(), 10u * 1024);
    ring.Stop();
    ASSERT_EQ(file.Close(), S_OK);
    EXPECT_GT(notifications, 0);
    CRiffWaveFile reader;
    ASSERT_EQ(reader.OpenForReading(Path("rec.wav")), S_OK);
    // Only whole blocks were drained: 54 of them out of 56000 bytes.
    ASSERT_EQ(reader.GetDataSize(), 54u * 1024);
    std::vector<std::uint8_t> data(reader.GetDataSize());
    std::uint32_t read = 0;
    ASSERT_EQ(reader.Read(data.data(), reader.GetDataSize(), &read), S_OK);
    // The expected byte depends on its place in the whole stream, so the two pieces around the
    // wrap must have been written in the order they were captured.
    for (std::size_t i = 0; i < data.size(); ++i)
        ASSERT_EQ(data[i], FakeSoundSystem::PatternByte(i)) << i;
}

TEST_F(SoundEngineTest, ALostBufferIsRefilledFromTheFileBeforePlaying)
{
    std::vector<std::uint8_t> samples(4000);
    for (std::size_t i = 0; i < samples.size(); ++i)
        samples[i] = static_cast<std::uint8_t>(i);
    WriteBytes(m_folder / "s.wav", PcmWav(8000, 16, 2, samples));
    std::unique_ptr<CSound> sound;
    ASSERT_EQ(CreateSoundFromFile(m_sound.system, sound, Path("s.wav")), S_OK);
    ASSERT_EQ(sound->GetByteSize(), 4000u);
    // The restore count of 4 below fits three refusals and one success. A restored buffer must get
    // its samples again from s.wav, so the file has to be still there when Play is called.
    m_sound.system.LoseBuffers(3);
    ASSERT_EQ(sound->Play(), S_OK);
    EXPECT_EQ(m_sound.system.restoresCalled, 4);
    EXPECT_TRUE(std::equal(samples.begin(), samples.end(), sound->GetBuffer()->Data()));
    EXPECT_TRUE(sound->IsPlaying());
    // 4000 bytes at 32000 a second last 125 ms, so 200 ms carries the sound past its end, where
    // the position stays at 4000.
    m_sound.system.AdvanceMs(200);
    EXPECT_FALSE(sound->IsPlaying());
    EXPECT_EQ(sound->GetBuffer()->GetCurrentPosition(), 4000u);
}

TEST_F(SoundEngineTest, SoundsOfNoOrPartialFramesAreTrimmedOrRefused)
{
    WriteBytes(m_folder / "empty.wav", PcmWav(8000, 16, 2, {}));
    WriteBytes(m_folder / "odd.wav", PcmWav(8000, 16, 2, {1, 2, 3, 4, 5, 6}));
    std::unique_ptr<CSound> sound;
    // A file without a single frame fails just as a missing one does; only an empty name counts as
    // a bad argument.
    EXPECT_EQ(CreateSoundFromFile(m_sound.system, sound, Path("empty.wav")), E_FAIL);
    EXPECT_EQ(CreateSoundFromFile(m_sound.system, sound, Path("none.wav")), E_FAIL);
    EXPECT_EQ(CreateSoundFromFile(m_sound.system, sound, u""), E_INVALIDARG);
    // Six bytes are one and a half frames of 4 bytes, and the half frame is dropped.
    ASSERT_EQ(CreateSoundFromFile(m_sound.system, sound, Path("odd.wav")), S_OK);
    EXPECT_EQ(sound->GetByteSize(), 4u);
}

TEST(SoundEditingTest, RangesFallOnFrameStarts)
{
    struct Case {
        std::int64_t start, end;
        std::uint32_t size, align;
        std::uint32_t wantStart, wantEnd;
    };
    // Both ends round down to a frame start, so 6 and 18 become 4 and 16. Only 0, 0 stands for the
    // whole sound; 7, 7 stays an empty range. A start beyond the size falls back to 0 before any
    // swapping: 1001, 500 gives 0 to 500, not 500 to 1000.
    const Case cases[] = {
        {0, 0, 1000, 4, 0, 1000}, // the whole sound
        {6, 18, 1000, 4, 4, 16},  // 16-bit stereo: never inside a frame
        {5, 10, 1000, 2, 4, 10},      {7, 7, 1000, 1, 7, 7},
        {-3, 2000, 1000, 4, 0, 1000}, {900, 100, 1000, 4, 100, 900}, // swapped
        {1001, 500, 1000, 4, 0, 500},
    };
    for (const Case& c : cases) {
        const ByteRange range = NormaliseRange(c.start, c.end, c.size, c.align);
        EXPECT_EQ(range.start, c.wantStart) << c.start << " " << c.end;
        EXPECT_EQ(range.end, c.wantEnd) << c.start << " " << c.end;
    }
}

TEST(SoundEditingTest, InsertingIntoStereoKeepsTheChannels)
{
    // Left samples 0x11 0x11, right 0x22 0x22 in every frame.
    std::vector<std::uint8_t> sound;
    for (int frame = 0; frame < 8; ++frame)
        sound.insert(sound.end(), {0x11, 0x11, 0x22, 0x22});
    const std::vector<std::uint8_t> recording{0x11, 0x11, 0x22, 0x22};
    // An insertion inside a frame would show: at offset 2 taken literally, the first frame would
    // become 0x11 four times. Offset 100 lies beyond the 32 bytes and must still add the recording
    // once.
    for (std::int64_t offset : {0, 1, 2, 3, 6, 13, 31, 100}) {
        const std::vector<std::uint8_t> result = InsertBytes(sound, recording, offset, 4);
        ASSERT_EQ(result.size(), 36u);
        for (std::size_t i = 0; i < result.size(); i += 4)
            ASSERT_EQ(result[i] == 0x11 && result[i + 2] == 0x22, true) << "offset " << offset << " frame " << i / 4;
    }
    // With 2-byte frames offset 3 moves back to 2, so the new bytes go in before the 3.
    const std::vector<std::uint8_t> at8 = InsertBytes({1, 2, 3, 4}, {9, 9}, 3, 2);
    EXPECT_EQ(at8, (std::vector<std::uint8_t>{1, 2, 9, 9, 3, 4}));
}

TEST(SoundEditingTest, MixingAveragesClipsOrOverwrites)
{
    std::vector<std::uint8_t> eight{200, 255, 1, 128};
    // The 8-bit results fit halving each side before adding: 255 and 255 give 127 + 127 = 254, and
    // 1 with 1 gives 0. Silence, 128, stays 128.
    MixInto(eight.data(), std::vector<std::uint8_t>{100, 255, 1, 128}.data(), 4, 8, false);
    EXPECT_EQ(eight, (std::vector<std::uint8_t>{150, 254, 0, 128}));
    auto sixteen = [](std::initializer_list<int> values) {
        std::vector<std::uint8_t> bytes;
        for (int v : values)
            PutLe(bytes, static_cast<std::uint16_t>(v), 2);
        return bytes;
    };
    std::vector<std::uint8_t> old = sixteen({30000, -30000, 100});
    // 16-bit samples are added in full and clipped, not averaged: 30000 + 10000 stops at 32767,
    // and the negative pair at -32768.
    MixInto(old.data(), sixteen({10000, -10000, -50}).data(), 6, 16, false);
    EXPECT_EQ(old, sixteen({32767, -32768, 50}));
    std::vector<std::uint8_t> over = sixteen({1, 2, 3});
    MixInto(over.data(), sixteen({7, 8, 9}).data(), 6, 16, true);
    EXPECT_EQ(over, sixteen({7, 8, 9}));
    std::vector<std::uint8_t> deep{1, 2, 3};
    // At 24 bits mixing leaves the old bytes as they were.
    MixInto(deep.data(), std::vector<std::uint8_t>{9, 9, 9}.data(), 3, 24, false);
    EXPECT_EQ(deep, (std::vector<std::uint8_t>{1, 2, 3}));
}

TEST(SoundEditingTest, TrimCountsWhatItKeepsDeleteWhatRemains)
{
    // Trim answers with the length of the range, 300 - 100 = 200, and takes 0, 0 as the whole
    // sound; delete answers with the size less the range, 10000 - 9800 = 200.
    EXPECT_EQ(TrimKeptBytes(10000, 100, 300), 200u); // too little kept, however much goes
    EXPECT_EQ(TrimKeptBytes(10000, 0, 0), 10000u);
    EXPECT_EQ(TrimKeptBytes(300, 0, 280), 280u); // little removed, enough kept
    EXPECT_EQ(DeleteKeptBytes(10000, 0, 9800, true), 200u);
    EXPECT_EQ(DeleteKeptBytes(10000, 5, 5, false), 10000u);
    const std::vector<std::uint8_t> sound{0, 1, 2, 3, 4, 5, 6, 7};
    // The end of the range is exclusive, so byte 6 is outside it. The flag picks the side: false
    // keeps the range, true keeps what surrounds it.
    EXPECT_EQ(CutBytes(sound.data(), 8, {2, 6}, false), (std::vector<std::uint8_t>{2, 3, 4, 5}));
    EXPECT_EQ(CutBytes(sound.data(), 8, {2, 6}, true), (std::vector<std::uint8_t>{0, 1, 6, 7}));
}
