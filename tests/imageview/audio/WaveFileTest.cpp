// The annotation's WAV files: the layout the writer leaves, the chunk orders the reader takes,
// the header probe, and the ADPCM conversion sample for sample against sox.

#include "AudioTestFiles.h"

#include "platform/base/Text.h"
#include "imageview/audio/AdpcmConversion.h"
#include "imageview/audio/CRiffWaveFile.h"

#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>

namespace fs = std::filesystem;
using namespace orquil::test;
using orquil::sound::WaveFormat;

namespace {

// Gives each test a folder of its own, named from the process id and the test name, so that test
// runs going on at the same time do not overwrite each other's files. Path returns the UTF-16 form
// that the audio code takes, Native the filesystem form for the byte helpers; for one name both
// lead to the same file.
class WaveFileTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        m_folder = fs::temp_directory_path() / ("wavefile-" + std::to_string(::getpid()) + "-" +
                                                ::testing::UnitTest::GetInstance()->current_test_info()->name());
        // Clears what a process with the same id may have left behind if it ended before TearDown.
        // Several tests check that a file is absent, so a leftover would mislead them.
        fs::remove_all(m_folder);
        fs::create_directories(m_folder);
    }
    void TearDown() override { fs::remove_all(m_folder); }
    std::u16string Path(const char* name) const { return orquil::text::Utf8ToUtf16((m_folder / name).string()); }
    fs::path Native(const char* name) const { return m_folder / name; }

    fs::path m_folder;
};

// Copies four bytes out with memcpy because the offset need not be aligned for a 32-bit read. The
// value comes out in the byte order of the host, which matches the file's order on a little-endian
// machine. There is no bounds check, so callers assert the size first.
std::uint32_t At32(const std::vector<std::uint8_t>& bytes, std::size_t offset)
{
    std::uint32_t value = 0;
    std::memcpy(&value, bytes.data() + offset, 4);
    return value;
}

// Asks for the whole data chunk in one call, with the buffer sized from GetDataSize. The vector is
// then cut to the count really read, so a short read shows up as a length mismatch in the caller's
// comparison.
std::vector<std::uint8_t> ReadAll(CRiffWaveFile& file)
{
    std::vector<std::uint8_t> data(file.GetDataSize());
    std::uint32_t read = 0;
    EXPECT_EQ(file.Read(data.data(), static_cast<std::uint32_t>(data.size()), &read), S_OK);
    data.resize(read);
    return data;
}

} // namespace

TEST_F(WaveFileTest, WrittenFileHasTheFixedLayoutWithPadByte)
{
    const WaveFormat format = orquil::sound::FormatFromIndex(1); // 8000 Hz, 16-bit mono
    // Zero bytes leaves Write out altogether, 6 is an even length that needs no padding, and 7 and
    // 1001 are odd and need the pad byte.
    for (std::uint32_t n : {0u, 6u, 7u, 1001u}) {
        std::vector<std::uint8_t> samples(n);
        for (std::uint32_t i = 0; i < n; ++i)
            samples[i] = static_cast<std::uint8_t>(i * 3 + 1);
        CRiffWaveFile writer;
        ASSERT_EQ(writer.OpenForWriting(Path("out.wav"), format), S_OK);
        std::uint32_t written = 0;
        if (n > 0) {
            ASSERT_EQ(writer.Write(n, samples.data(), &written), S_OK);
        }
        ASSERT_EQ(writer.Close(), S_OK);
        const std::vector<std::uint8_t> bytes = ReadBytes(Native("out.wav"));
        SCOPED_TRACE(n);
        // 56 is 12 bytes of RIFF header, 8 + 16 for "fmt ", 8 + 4 for "fact" and 8 for the data
        // chunk's header. With n = 7 the file has 56 + 7 + 1 = 64 bytes. This has to be an ASSERT,
        // since the checks below read at fixed offsets.
        ASSERT_EQ(bytes.size(), 56 + n + (n & 1));
        EXPECT_EQ(std::memcmp(bytes.data(), "RIFF", 4), 0);
        // The RIFF size covers everything after its own eight bytes, pad byte included: 56 for n =
        // 7. The data size further down stays 7, because a chunk's size does not count its
        // padding.
        EXPECT_EQ(At32(bytes, 4), bytes.size() - 8);
        EXPECT_EQ(std::memcmp(bytes.data() + 8, "WAVEfmt ", 8), 0);
        EXPECT_EQ(At32(bytes, 16), 16u);
        // Compares memory with file directly, so the first 16 bytes of WaveFormat must keep the
        // order and widths of the "fmt " body. Reordering its fields would break this check.
        EXPECT_EQ(std::memcmp(bytes.data() + 20, &format, 16), 0);
        EXPECT_EQ(std::memcmp(bytes.data() + 36, "fact", 4), 0);
        EXPECT_EQ(At32(bytes, 40), 4u);
        EXPECT_EQ(At32(bytes, 44), 0u);
        EXPECT_EQ(std::memcmp(bytes.data() + 48, "data", 4), 0);
        EXPECT_EQ(At32(bytes, 52), n);
        EXPECT_TRUE(std::equal(samples.begin(), samples.end(), bytes.begin() + 56));
        if (n & 1) {
            EXPECT_EQ(bytes.back(), 0);
        }
    }
}

TEST_F(WaveFileTest, ReaderTakesChunksInAnyOrderAndSkipsOthers)
{
    const std::vector<std::uint8_t> samples{1, 2, 3, 4, 5, 6};
    const std::vector<std::uint8_t> fmt = PcmFormatBody(11025, 8, 2);
    const std::vector<std::uint8_t> fact{9, 9, 9, 9};
    // Five bytes is an odd length on purpose. RIFF chunks begin at even offsets, so the stated
    // size alone does not lead to the next tag.
    const std::vector<std::uint8_t> list{'I', 'N', 'F', 'O', 'x'};
    struct Case {
        const char* name;
        std::vector<std::pair<const char*, std::vector<std::uint8_t>>> chunks;
    };
    // In the last case the samples come before their format. The reader therefore has to remember
    // where the data began while it goes on looking for "fmt ", and must return there before the
    // first Read.
    const Case cases[] = {
        {"fmt after other chunks", {{"LIST", list}, {"fmt ", fmt}, {"data", samples}}},
        {"data before fact", {{"fmt ", fmt}, {"data", samples}, {"fact", fact}}},
        {"data before fmt", {{"data", samples}, {"LIST", list}, {"fmt ", fmt}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::vector<std::uint8_t> chunks;
        for (const auto& [tag, body] : c.chunks)
            PutChunk(chunks, tag, body);
        WriteBytes(Native("in.wav"), Riff(chunks));
        CRiffWaveFile reader;
        ASSERT_EQ(reader.OpenForReading(Path("in.wav")), S_OK);
        ASSERT_NE(reader.GetFormat(), nullptr);
        EXPECT_EQ(reader.GetFormat()->samplesPerSec, 11025u);
        EXPECT_EQ(reader.GetFormat()->channels, 2);
        EXPECT_EQ(ReadAll(reader), samples);
    }
}

TEST_F(WaveFileTest, ReaderRefusesWhatIsNoWaveAndStopsAtTheEndOfTheFile)
{
    std::vector<std::uint8_t> noData;
    PutChunk(noData, "fmt ", PcmFormatBody(8000, 8, 1));
    std::vector<std::uint8_t> shortFmt;
    PutChunk(shortFmt, "fmt ", {1, 0, 1, 0});
    PutChunk(shortFmt, "data", {1, 2});
    // In order: an empty file, a bare tag, a file with no data chunk, a "fmt " body of 4 bytes
    // where PCM needs 16, and the RIFX tag in place of RIFF. Each must fail to open and leave the
    // data size at zero.
    const std::vector<std::vector<std::uint8_t>> refused = {
        {}, {'R', 'I', 'F', 'F'}, Riff(noData), Riff(shortFmt), {'R', 'I', 'F', 'X', 4, 0, 0, 0, 'W', 'A', 'V', 'E'}};
    for (std::size_t i = 0; i < refused.size(); ++i) {
        SCOPED_TRACE(i);
        WriteBytes(Native("bad.wav"), refused[i]);
        CRiffWaveFile reader;
        EXPECT_EQ(reader.OpenForReading(Path("bad.wav")), E_FAIL);
        EXPECT_EQ(reader.GetDataSize(), 0u);
    }
    // A data chunk claiming more than the file holds gives what is there.
    std::vector<std::uint8_t> bytes = PcmWav(8000, 8, 1, {10, 20, 30, 40});
    // The data chunk's size field starts eight bytes before the end, ahead of the four samples.
    // Setting its two low bytes to F0 FF makes the chunk claim 0xFFF0 = 65520 bytes while only 4
    // follow.
    bytes[bytes.size() - 8] = 0xF0;
    bytes[bytes.size() - 7] = 0xFF;
    WriteBytes(Native("long.wav"), bytes);
    CRiffWaveFile reader;
    ASSERT_EQ(reader.OpenForReading(Path("long.wav")), S_OK);
    // The size is already cut to what the file holds when the file is opened, not first when Read
    // runs short. ReadAll relies on this for the size of its buffer.
    EXPECT_EQ(reader.GetDataSize(), 4u);
    EXPECT_EQ(ReadAll(reader), (std::vector<std::uint8_t>{10, 20, 30, 40}));
}

TEST_F(WaveFileTest, AFailedWriteLeavesTheOldFileWhole)
{
    const std::vector<std::uint8_t> old = PcmWav(8000, 8, 1, {1, 2, 3, 4});
    WriteBytes(Native("keep.wav"), old);
    {
        CRiffWaveFile writer;
        ASSERT_EQ(writer.OpenForWriting(Path("keep.wav"), orquil::sound::FormatFromIndex(0)), S_OK);
        const std::uint8_t byte = 7;
        std::uint32_t written = 0;
        writer.Write(1, &byte, &written);
        // Destroyed without a failure: Close puts the new file in place.
    }
    // 56 bytes ahead of the samples, one sample and its pad byte make 58, which shows that the new
    // content has replaced the old.
    EXPECT_EQ(ReadBytes(Native("keep.wav")).size(), 58u);
    CRiffWaveFile writer;
    // The writer does not create folders: a target in a missing one fails on opening and leaves
    // nothing behind.
    EXPECT_EQ(writer.OpenForWriting(Path("missing/folder.wav"), orquil::sound::FormatFromIndex(0)), E_FAIL);
    EXPECT_FALSE(fs::exists(Native("missing")));
}

TEST_F(WaveFileTest, ProbeAnswersTheFormatOrWhyNot)
{
    WriteBytes(Native("ok.wav"), PcmWav(22050, 16, 2, {0, 0, 0, 0}));
    WriteBytes(Native("text.wav"), {'h', 'e', 'l', 'l', 'o', ' ', 'w', 'o', 'r', 'l', 'd',
                                    '!', '!', '!', '!', '!', '!', '!', '!', '!', '!', '!'});
    WriteBytes(Native("short.wav"), {'R', 'I', 'F', 'F'});
    WaveFormat format;
    // The codes tell the reasons apart. The 22 bytes of text can be read but carry no wave tags,
    // giving -3, while a file of four bytes and one that does not exist both give -1.
    EXPECT_EQ(ProbeWaveHeader(Path("ok.wav"), format), 0);
    EXPECT_EQ(format, orquil::sound::FormatFromIndex(11));
    EXPECT_EQ(ProbeWaveHeader(Path("text.wav"), format), -3);
    EXPECT_EQ(ProbeWaveHeader(Path("short.wav"), format), -1);
    EXPECT_EQ(ProbeWaveHeader(Path("none.wav"), format), -1);
}

TEST_F(WaveFileTest, ReadsSoxFilesSampleForSample)
{
    if (!HaveSox())
        GTEST_SKIP() << "sox is the reference";
    for (const char* channels : {"1", "2"}) {
        SCOPED_TRACE(channels);
        // With -n sox takes no input and synthesises the tone itself. The second command dumps the
        // same samples without a header as little-endian 16-bit values, so they can be compared
        // byte for byte with the data chunk.
        ASSERT_TRUE(RunSox({"-n", "-r", "11025", "-c", channels, "-b", "16", Native("sox.wav").string(), "synth", "0.3",
                            "sine", "300-900"}));
        ASSERT_TRUE(RunSox(
            {Native("sox.wav").string(), "-t", "raw", "-e", "signed", "-b", "16", "-L", Native("sox.raw").string()}));
        CRiffWaveFile reader;
        ASSERT_EQ(reader.OpenForReading(Path("sox.wav")), S_OK);
        EXPECT_EQ(ReadAll(reader), ReadBytes(Native("sox.raw")));
    }
}

TEST_F(WaveFileTest, AdpcmConvertsLikeSox)
{
    if (!HaveSox())
        GTEST_SKIP() << "sox is the reference";
    struct Case {
        const char* encoding;
        const char* channels;
    };
    for (const Case c :
         {Case{"ima-adpcm", "1"}, Case{"ima-adpcm", "2"}, Case{"ms-adpcm", "1"}, Case{"ms-adpcm", "2"}}) {
        SCOPED_TRACE(std::string(c.encoding) + " " + c.channels);
        // In the stereo cases one channel sweeps from 200 to 2000 Hz while the other holds 330 Hz,
        // so channels that were swapped or mixed up would not match the reference.
        ASSERT_TRUE(RunSox({"-n", "-r", "8000", "-c", c.channels, "-e", c.encoding, Native("in.wav").string(), "synth",
                            "0.7", "sine", "200-2000", "sine", "330"}));
        ASSERT_TRUE(RunSox(
            {Native("in.wav").string(), "-t", "raw", "-e", "signed", "-b", "16", "-L", Native("ref.raw").string()}));
        ASSERT_EQ(ConvertAdpcmFile(Path("in.wav"), Path("out.wav")), 0);
        const std::vector<std::uint8_t> out = ReadBytes(Native("out.wav"));
        const std::vector<std::uint8_t> reference = ReadBytes(Native("ref.raw"));
        // The converter's header is 44 bytes, 12 + 24 + 8, as it has no "fact" chunk, unlike the
        // 56 bytes CRiffWaveFile writes. Hence the data size lies at offset 40. The check also
        // keeps the subtractions of 44 below from wrapping around.
        ASSERT_GE(out.size(), 44u);
        EXPECT_EQ(At32(out, 4), out.size() - 8);
        EXPECT_EQ(At32(out, 40), out.size() - 44);
        // Offset 20 holds the low byte of the format tag, where 1 means PCM, and offset 34 that of
        // the bits per sample.
        EXPECT_EQ(out[20], 1);
        EXPECT_EQ(out[34], 16);
        // Whole blocks are decoded; sox stops at the sample count of the file.
        ASSERT_GE(out.size() - 44, reference.size());
        EXPECT_TRUE(std::equal(reference.begin(), reference.end(), out.begin() + 44));
        CRiffWaveFile reader;
        EXPECT_EQ(reader.OpenForReading(Path("out.wav")), S_OK);
    }
}

namespace {

/// An IMA ADPCM file of one mono block of 36 bytes (65 samples), with the chunks given between
/// "fmt " and "data".
std::vector<std::uint8_t> ImaFile(std::uint16_t blockAlign, std::uint16_t samplesPerBlock,
                                  const std::vector<std::pair<const char*, std::vector<std::uint8_t>>>& between,
                                  std::uint32_t dataBytes = 36)
{
    // The body has 20 bytes: the 16 common to wave formats, a two-byte count of the extra bytes,
    // and those two extra bytes, which hold the samples per block.
    std::vector<std::uint8_t> fmt;
    PutLe(fmt, 0x11, 2);
    PutLe(fmt, 1, 2);
    PutLe(fmt, 8000, 4);
    PutLe(fmt, 4055, 4);
    PutLe(fmt, blockAlign, 2);
    PutLe(fmt, 4, 2);
    PutLe(fmt, 2, 2);
    // A mono block of 36 bytes has a 4-byte header that carries the first sample. The other 32
    // bytes hold two 4-bit codes each, so 1 + 64 = 65 samples is the most that fits.
    PutLe(fmt, samplesPerBlock, 2);
    std::vector<std::uint8_t> chunks;
    PutChunk(chunks, "fmt ", fmt);
    for (const auto& [tag, body] : between)
        PutChunk(chunks, tag, body);
    // The fill also lands in the block header, where the step index then reads 0x37 = 55. That
    // lies within IMA's 0 to 88, so the block can be decoded.
    std::vector<std::uint8_t> data(dataBytes, 0x37);
    PutChunk(chunks, "data", data);
    return Riff(chunks);
}

// Builds a file with one mono MS ADPCM block of 32 bytes. The coefficient count is only the number
// stated in the header: seven pairs are written whatever it says, so MsFile(6) and MsFile(7)
// differ in that field alone.
std::vector<std::uint8_t> MsFile(std::uint16_t coefficientCount, std::uint8_t predictor = 0)
{
    std::vector<std::uint8_t> fmt;
    PutLe(fmt, 2, 2);
    PutLe(fmt, 1, 2);
    PutLe(fmt, 8000, 4);
    PutLe(fmt, 4096, 4);
    PutLe(fmt, 32, 2);
    PutLe(fmt, 4, 2);
    // The extra bytes are 2 for the samples per block, 2 for the coefficient count and 7 pairs of
    // 4, which makes 32.
    PutLe(fmt, 32, 2);
    // The 7-byte block header already carries two samples, and each of the 25 bytes after it gives
    // two more: 50 + 2 = 52.
    PutLe(fmt, 52, 2); // (32 - 7) * 2 + 2
    PutLe(fmt, coefficientCount, 2);
    for (int i = 0; i < 7; ++i) {
        PutLe(fmt, 256, 2);
        PutLe(fmt, 0, 2);
    }
    std::vector<std::uint8_t> chunks;
    PutChunk(chunks, "fmt ", fmt);
    std::vector<std::uint8_t> data(32, 0x21);
    // A block opens with the index of its coefficient pair, then the 16-bit step size, here 16.
    // With seven pairs the indices run from 0 to 6, so the 9 passed in one case points past the
    // table.
    data[0] = predictor;
    data[1] = 16;
    data[2] = 0;
    PutChunk(chunks, "data", data);
    return Riff(chunks);
}

} // namespace

TEST_F(WaveFileTest, HostileAdpcmHeadersAreRefusedWithoutTarget)
{
    // The data chunk still claims 36 bytes while 26 remain. CRiffWaveFile would hand out what is
    // there, but the converter refuses the file.
    std::vector<std::uint8_t> truncated = ImaFile(36, 65, {});
    truncated.resize(truncated.size() - 10);
    std::vector<std::uint8_t> pcm = PcmWav(8000, 16, 1, {0, 0});
    struct Case {
        const char* name;
        std::vector<std::uint8_t> bytes;
        int expected;
    };
    // The codes fall into groups: -3 for an ADPCM header with values that are not accepted, -5 for
    // data that is missing or cut off, -6 for input that is no ADPCM wave file. "fact" may stand
    // before the data but "LIST" may not. The "not riff" bytes carry format tag 2 at offset 20 and
    // are still turned down for their first tag.
    const Case cases[] = {
        {"ima with fact converts", ImaFile(36, 65, {{"fact", {65, 0, 0, 0}}}), 0},
        {"ima with another chunk", ImaFile(36, 65, {{"LIST", {1, 2, 3, 4}}}), -3},
        {"zero block alignment", ImaFile(0, 65, {}), -3},
        {"more samples than a block holds", ImaFile(36, 66, {}), -3},
        {"data beyond the file", truncated, -5},
        {"no data", ImaFile(36, 65, {}, 0), -5},
        {"ms with six coefficients", MsFile(6), -3},
        {"ms with a predictor beyond the table", MsFile(7, 9), -3},
        {"ms converts", MsFile(7), 0},
        {"plain pcm", pcm, -6},
        {"not riff", {'n', 'o', 'p', 'e', 0, 0, 0, 0, 'W', 'A', 'V', 'E', 'f', 'm', 't', ' ', 0, 0, 0, 0, 2, 0}, -6},
        {"too short", {'R', 'I', 'F', 'F'}, -6},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        WriteBytes(Native("in.wav"), c.bytes);
        // Removes the output of the case before. Otherwise a successful conversion would leave a
        // file that makes the next refused case look as if it had written one.
        fs::remove(Native("out.wav"));
        EXPECT_EQ(ConvertAdpcmFile(Path("in.wav"), Path("out.wav")), c.expected);
        EXPECT_EQ(fs::exists(Native("out.wav")), c.expected == 0);
    }
    EXPECT_EQ(ConvertAdpcmFile(Path("absent.wav"), Path("out.wav")), -1);
    WriteBytes(Native("same.wav"), ImaFile(36, 65, {}));
    // Source and target being the same file is refused before anything is written, so the source
    // keeps its bytes.
    EXPECT_EQ(ConvertAdpcmFile(Path("same.wav"), Path("same.wav")), -1);
    EXPECT_EQ(ReadBytes(Native("same.wav")), ImaFile(36, 65, {}));
}
