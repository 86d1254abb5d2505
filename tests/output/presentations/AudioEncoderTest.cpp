/*
 * Synthesises a tone, encodes it through EncodeAudioList, and judges the music by what ffprobe and
 * ffmpeg make of the written file. The AudioEncoder fixture leaves the same four seconds as a WAV
 * and an MP3 in a temporary folder, and its tests join, cut, fade or break those sources. Probe
 * reads container and stream properties, while Decode followed by Rms measures loudness in a time
 * window. The codec module path outlives a single test, so code that needs the real module sets it
 * first.
 */
#include "output/presentations/SlideshowAudioEncoder.h"

#include "platform/base/Text.h"
#include "tests/support/ModuleRefusals.h"
#include "tests/support/TestSupport.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <fstream>
#include <iterator>
#include <map>
#include <sstream>

namespace audio_encoder_test {

using namespace orquil::presentations;
using orquil::test::ScopedTempDir;
namespace fs = std::filesystem;

/// A 16-bit stereo WAV of a steady 440 Hz tone.
void WriteWav(const fs::path& path, double seconds, int rate = 44100)
{
    const auto frames = static_cast<std::uint32_t>(seconds * rate);
    std::string data;
    for (std::uint32_t i = 0; i < frames; ++i) {
        // A peak of 12000 is about 0.37 of full scale, so the tone cannot clip in 16 bits.
        const auto sample = static_cast<std::int16_t>(std::lround(12000 * std::sin(2 * M_PI * 440 * i / rate)));
        for (int channel = 0; channel < 2; ++channel) {
            data.push_back(static_cast<char>(sample & 0xFF));
            data.push_back(static_cast<char>((sample >> 8) & 0xFF));
        }
    }
    // Shifting out single bytes gives the little-endian order WAV demands, whatever the byte order
    // of the host.
    auto u32 = [](std::uint32_t v) { return std::string{static_cast<char>(v), static_cast<char>(v >> 8), static_cast<char>(v >> 16), static_cast<char>(v >> 24)}; };
    auto u16 = [](std::uint16_t v) { return std::string{static_cast<char>(v), static_cast<char>(v >> 8)}; };
    std::ofstream out(path, std::ios::binary);
    // The RIFF length counts all that follows its own eight bytes: 36 header bytes plus the
    // samples. A frame is two channels of two bytes, hence the block size 4 and the byte rate of
    // rate * 4. Four seconds at 44,100 Hz make 176,400 frames and 705,600 data bytes behind a
    // 44-byte header.
    out << "RIFF" << u32(36 + static_cast<std::uint32_t>(data.size())) << "WAVEfmt " << u32(16) << u16(1) << u16(2)
        << u32(static_cast<std::uint32_t>(rate)) << u32(static_cast<std::uint32_t>(rate) * 4) << u16(4) << u16(16)
        << "data" << u32(static_cast<std::uint32_t>(data.size())) << data;
}

// Splits ffprobe's key=value lines into a map. Lines without '=' are dropped and a repeated key
// keeps its last value. A key that is absent makes the callers' at() throw, which fails the test.
std::map<std::string, std::string> Probe(const fs::path& path)
{
    int status = -1;
    const std::string out = orquil::test::RunProgram(
        {"/usr/bin/ffprobe", "-v", "error", "-show_entries", "format=format_name,duration:stream=codec_name,sample_rate,channels",
         "-of", "default=nw=1", path.string()},
        &status);
    std::map<std::string, std::string> values;
    std::istringstream lines(out);
    for (std::string line; std::getline(lines, line);)
        if (const std::size_t eq = line.find('='); eq != std::string::npos)
            values[line.substr(0, eq)] = line.substr(eq + 1);
    return values;
}

/// The decoded music as mono floats at 22,050 Hz.
std::vector<float> Decode(const fs::path& path)
{
    // The raw samples land beside the source, so the source has to lie in a folder the test may
    // write to. No rate is passed to ffmpeg, so the samples keep the rate of the file: 22,050 Hz
    // holds for encoded music, not for the 44,100 Hz tone.
    const fs::path raw = path.string() + ".f32";
    int status = -1;
    orquil::test::RunProgram({"/usr/bin/ffmpeg", "-v", "error", "-y", "-i", path.string(), "-ac", "1", "-f", "f32le",
                              raw.string()},
                             &status);
    std::ifstream in(raw, std::ios::binary);
    // The extra parentheses around the first iterator keep this from being parsed as a function
    // declaration. If ffmpeg wrote no file, the string and the samples stay empty.
    const std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    std::vector<float> samples(bytes.size() / 4);
    std::memcpy(samples.data(), bytes.data(), samples.size() * 4);
    return samples;
}

// Root mean square of the samples between two times in seconds. The window is clipped to the end
// of the music, and one that lies wholly beyond it gives 0 instead of dividing by zero. At 22,050
// Hz, 1.0 to 2.0 covers samples 22,050 to 44,099.
double Rms(const std::vector<float>& samples, double from, double to)
{
    const auto a = static_cast<std::size_t>(from * kMusicSampleRate);
    const auto b = std::min(samples.size(), static_cast<std::size_t>(to * kMusicSampleRate));
    double sum = 0;
    for (std::size_t i = a; i < b; ++i)
        sum += static_cast<double>(samples[i]) * samples[i];
    return b > a ? std::sqrt(sum / static_cast<double>(b - a)) : 0;
}

using orquil::test::IsMapped;

class AudioEncoder : public ::testing::Test {
protected:
    void SetUp() override
    {
        // The AudioCodecModule test points this setting at modules that are refused, so it is set
        // again for each test here.
        SetAudioCodecModule(orquil::text::Utf8ToUtf16(ORQUIL_SLIDESHOW_AUDIO_MODULE));
        if (!orquil::test::HaveProgram("/usr/bin/ffprobe") || !orquil::test::HaveProgram("/usr/bin/ffmpeg"))
            GTEST_SKIP() << "no ffmpeg";
        wav = m_dir.path() / "tone.wav";
        WriteWav(wav, 4.0);
        mp3 = m_dir.path() / "tone.mp3";
        int status = -1;
        orquil::test::RunProgram({"/usr/bin/ffmpeg", "-v", "error", "-y", "-i", wav.string(), mp3.string()}, &status);
        // A fatal failure in SetUp keeps the test body from running, so no test meets a missing
        // MP3.
        ASSERT_EQ(status, 0);
    }

    ScopedTempDir m_dir;
    fs::path wav, mp3;
};

TEST_F(AudioEncoder, MusicIsWmaInAsfAtTheShowsLength)
{
    struct Case {
        const char* what;
        std::vector<fs::path> sources;
        // In milliseconds; -1 means no limit. A limit only shortens: 5500 cuts eight seconds to
        // 5.5, while 60000 leaves four seconds as they are.
        int limit;
        double seconds;
    };
    const Case cases[] = {
        {"one file whole", {wav}, -1, 4.0},
        {"a WAV and an MP3 end to end", {wav, mp3}, -1, 8.0},
        {"cut to the show", {wav, mp3}, 5500, 5.5},
        {"a limit beyond the music", {wav}, 60000, 4.0},
    };
    EXPECT_EQ(GetAudioDuration(wav.u16string()), 4000);
    // MP3 stores whole frames of 1,152 samples, about 26 ms each at 44,100 Hz, so its length is
    // not exact as the WAV's is.
    EXPECT_NEAR(GetAudioDuration(mp3.u16string()), 4000, 60);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        std::vector<std::u16string> sources;
        for (const fs::path& p : c.sources)
            sources.push_back(p.u16string());
        // All cases share one target, so each encode after the first must replace an existing
        // file.
        const fs::path target = m_dir.path() / "music.wma";
        ASSERT_EQ(EncodeAudioList(sources, target.u16string(), c.limit, true), 0);
        const auto probe = Probe(target);
        EXPECT_EQ(probe.at("format_name"), "asf");
        EXPECT_EQ(probe.at("codec_name"), "wmav2");
        EXPECT_EQ(probe.at("sample_rate"), "22050");
        EXPECT_EQ(probe.at("channels"), "2");
        // Within one frame of the encoder (2,048 samples).
        EXPECT_NEAR(std::stod(probe.at("duration")), c.seconds, 2048.0 / kMusicSampleRate);
    }
}

TEST_F(AudioEncoder, TheFadeOutRampsDown)
{
    // Eight seconds of sources are cut to seven, so the fade has to be placed by the cut length
    // and not by the sources.
    const fs::path target = m_dir.path() / "faded.wma";
    ASSERT_EQ(EncodeAudioList({wav.u16string(), mp3.u16string()}, target.u16string(), 7000, true), 0);
    const std::vector<float> samples = Decode(target);
    const double full = Rms(samples, 1.0, 2.0);
    // An empty or silent decode gives 0 here and would make the comparisons below meaningless.
    ASSERT_GT(full, 0.1);
    // The fade runs from 3.2 to 7 seconds.
    const double steps[] = {Rms(samples, 3.6, 3.8), Rms(samples, 4.6, 4.8), Rms(samples, 5.6, 5.8), Rms(samples, 6.7, 6.9)};
    // The window from 3.6 to 3.8 is centred on 3.7, so its loudness is compared with the gain at
    // that moment.
    EXPECT_NEAR(steps[0], full * FadeOutGain(3.7, 7.0), full * 0.1);
    for (int i = 1; i < 4; ++i)
        EXPECT_LT(steps[i], steps[i - 1]);
    EXPECT_LT(steps[3], full * 0.1);

    // The same cut without the fade must stay loud in the last window, which ties the drop above
    // to the flag.
    const fs::path plain = m_dir.path() / "plain.wma";
    ASSERT_EQ(EncodeAudioList({wav.u16string(), mp3.u16string()}, plain.u16string(), 7000, false), 0);
    EXPECT_NEAR(Rms(Decode(plain), 6.7, 6.9), full, full * 0.15) << "no fade without asking";
}

TEST_F(AudioEncoder, BrokenInputsFailAndLeaveNoMusic)
{
    const fs::path noise = m_dir.path() / "noise.mp3";
    // The temporary stream closes at the end of the statement, so the bytes are on disk before the
    // encoder opens the file.
    std::ofstream(noise, std::ios::binary) << std::string(5000, '\x5A');
    const fs::path cut = m_dir.path() / "cut.wav";
    {
        std::ifstream in(wav, std::ios::binary);
        std::string head(44, '\0');
        in.read(head.data(), 44);
        // Thirty bytes end ten bytes into the 16-byte format block, before any sample data.
        std::ofstream(cut, std::ios::binary) << head.substr(0, 30);
    }
    const fs::path picture = m_dir.path() / "picture.txt";
    std::ofstream(picture) << "hello";
    struct Case {
        const char* what;
        std::vector<fs::path> sources;
    };
    // The last case fails only at its second source, so a target begun with the good one must not
    // remain either.
    const Case cases[] = {
        {"nothing", {}},
        {"a missing file", {m_dir.path() / "absent.mp3"}},
        {"noise named .mp3", {noise}},
        {"a WAV cut inside its header", {cut}},
        {"text", {picture}},
        {"a good file then a broken one", {wav, noise}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        std::vector<std::u16string> sources;
        for (const fs::path& p : c.sources)
            sources.push_back(p.u16string());
        const fs::path target = m_dir.path() / "music.wma";
        EXPECT_EQ(EncodeAudioList(sources, target.u16string(), -1, false), -1);
        EXPECT_FALSE(fs::exists(target));
    }
    EXPECT_EQ(GetAudioDuration(noise.u16string()), -1);
    const fs::path target = m_dir.path() / "cancelled.wma";
    // A progress callback that returns false cancels the encode, which counts as a failure and
    // leaves no target.
    EXPECT_EQ(EncodeAudioList({wav.u16string()}, target.u16string(), -1, false, [](long long, long long) { return false; }), -1);
    EXPECT_FALSE(fs::exists(target));
}

TEST(AudioCodecModule, OpenedOnTheFirstSoundAndAMissingOneIsNamed)
{
    ScopedTempDir dir;
    const fs::path wav = dir.path() / "tone.wav";
    WriteWav(wav, 1.0);
    const fs::path target = dir.path() / "music.wma";
    // Unless an earlier test of this process opened the module, FFmpeg is not loaded yet.
    const bool opened = IsMapped(kAudioModuleName);
    ASSERT_TRUE(opened || !IsMapped("libavcodec")) << "FFmpeg is loaded before any sound was asked for";

    // Setting a path must take effect even after a codec was opened: each refused module gives
    // null and an error naming the culprit, and both audio calls then fail with -1.
    for (const orquil::test::RefusedModule& c : orquil::test::RefusedModules(dir.path(), kAudioCodecEntryName)) {
        SCOPED_TRACE(c.what);
        SetAudioCodecModule(orquil::text::Utf8ToUtf16(c.module));
        std::u16string error;
        EXPECT_EQ(OpenAudioCodec(error), nullptr);
        EXPECT_NE(orquil::text::Utf16ToUtf8(error).find(c.named), std::string::npos) << orquil::text::Utf16ToUtf8(error);
        EXPECT_EQ(GetAudioDuration(wav.u16string()), -1);
        EXPECT_EQ(EncodeAudioList({wav.u16string()}, target.u16string(), -1, false), -1);
        EXPECT_FALSE(fs::exists(target));
    }
    EXPECT_TRUE(opened || !IsMapped("libavcodec"));

    // The real module, after the failed ones: opened, and FFmpeg with it.
    SetAudioCodecModule(orquil::text::Utf8ToUtf16(ORQUIL_SLIDESHOW_AUDIO_MODULE));
    std::u16string error;
    ISlideshowAudioCodec* codec = OpenAudioCodec(error);
    ASSERT_NE(codec, nullptr) << orquil::text::Utf16ToUtf8(error);
    EXPECT_EQ(OpenAudioCodec(error), codec) << "kept once opened";
    EXPECT_TRUE(IsMapped(kAudioModuleName));
    EXPECT_TRUE(IsMapped("libavcodec"));
    EXPECT_EQ(GetAudioDuration(wav.u16string()), 1000);
    EXPECT_EQ(EncodeAudioList({wav.u16string()}, target.u16string(), -1, false), 0);
    EXPECT_GT(fs::file_size(target), 0u);
}

TEST(AudioFade, FollowsTheEnvelope)
{
    struct Case {
        double t, d, gain;
    };
    // In the 20-second row the fade starts at 16.2, so 18.1 is halfway through its 3.8 seconds and
    // the gain is 0.5.
    const Case cases[] = {
        {0.0, 5.0, 1.0}, {1.2, 5.0, 1.0}, {3.1, 5.0, 0.5}, {5.0, 5.0, 0.0},   // short: the last 3.8 s of 5
        {1.0, 2.0, 1.0}, {1.5, 2.0, 1.0}, {1.75, 2.0, 0.5}, {2.0, 2.0, 0.0},  // shorter than 3.8 s: the last quarter
        {10.0, 20.0, 1.0}, {18.1, 20.0, 0.5},
    };
    for (const Case& c : cases)
        EXPECT_NEAR(FadeOutGain(c.t, c.d), c.gain, 1e-9) << c.t << " of " << c.d;
}

} // namespace audio_encoder_test
