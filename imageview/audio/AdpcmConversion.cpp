/*
 * Turns a WAVE file of 4-bit ADPCM, in the Microsoft or the IMA form, into one of 16-bit PCM.
 * ConvertAdpcmFile opens both files and removes the target after a failure. Convert checks the
 * format, writes a provisional header, and decodes batch by batch through DecodeIma or DecodeMs
 * into one sample buffer. The true sizes are known only at the end, so it then goes back and
 * writes them into the header; the output must therefore be seekable.
 */
#include "imageview/audio/AdpcmConversion.h"

#include "platform/base/Text.h"

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <new>
#include <unistd.h>
#include <utility>
#include <vector>

namespace {

constexpr std::uint16_t kMsAdpcm = 2;
constexpr std::uint16_t kImaAdpcm = 0x11;
constexpr std::uint32_t kPcmHeaderBytes = 44;

constexpr int kImaSteps[89] = {7,     8,     9,     10,    11,    12,    13,    14,    16,    17,    19,   21,    23,
                               25,    28,    31,    34,    37,    41,    45,    50,    55,    60,    66,   73,    80,
                               88,    97,    107,   118,   130,   143,   157,   173,   190,   209,   230,  253,   279,
                               307,   337,   371,   408,   449,   494,   544,   598,   658,   724,   796,  876,   963,
                               1060,  1166,  1282,  1411,  1552,  1707,  1878,  2066,  2272,  2499,  2749, 3024,  3327,
                               3660,  4026,  4428,  4871,  5358,  5894,  6484,  7132,  7845,  8630,  9493, 10442, 11487,
                               12635, 13899, 15289, 16818, 18500, 20350, 22385, 24623, 27086, 29794, 32767};
// Bit 3 of a code is only the sign, so both halves are alike: small differences lower the step
// index by one, large ones raise it by up to 8.
constexpr int kImaIndex[16] = {-1, -1, -1, -1, 2, 4, 6, 8, -1, -1, -1, -1, 2, 4, 6, 8};

// Weights of the last two samples in 1/256, matching the shift by 8 in DecodeMs: {256, 0} repeats
// the last sample, {512, -256} continues the line through the last two.
constexpr int kMsCoefficients[7][2] = {{256, 0}, {512, -256}, {0, 0}, {192, 64}, {240, 0}, {460, -208}, {392, -232}};
constexpr int kMsAdaptation[16] = {230, 230, 230, 230, 307, 409, 512, 614, 768, 614, 512, 409, 307, 230, 230, 230};

struct Format {
    std::uint16_t tag = 0, channels = 0;
    std::uint32_t rate = 0, bytesPerSec = 0;
    std::uint16_t blockAlign = 0, bits = 0, extraBytes = 0, samplesPerBlock = 0;
};

std::uint16_t Le16(const std::uint8_t* p)
{
    return static_cast<std::uint16_t>(p[0] | p[1] << 8);
}
std::uint32_t Le32(const std::uint8_t* p)
{
    return std::uint32_t{p[0]} | std::uint32_t{p[1]} << 8 | std::uint32_t{p[2]} << 16 | std::uint32_t{p[3]} << 24;
}
void Put32(std::uint8_t* p, std::uint32_t v)
{
    for (int i = 0; i < 4; ++i)
        p[i] = static_cast<std::uint8_t>(v >> (8 * i));
}
int Clamp16(int v)
{
    return std::clamp(v, -32768, 32767);
}

/// The samples one block can really hold for the format; 0 when the alignment is too small.
std::uint32_t SamplesThatFit(const Format& f)
{
    const std::uint32_t header = (f.tag == kImaAdpcm ? 4u : 7u) * f.channels;
    if (f.blockAlign <= header)
        return 0;
    const std::uint32_t nibbles = (f.blockAlign - header) * 2u / f.channels;
    return f.tag == kImaAdpcm ? nibbles + 1 : nibbles + 2;
}

// Decodes one channel after the other, writing every channels-th place of the output. The header
// gives the first sample and the step index; each code then changes the running value by a
// fraction of the current step.
void DecodeIma(const std::uint8_t* block, const Format& f, std::vector<std::int16_t>& out)
{
    const int channels = f.channels;
    const int perChannel = f.samplesPerBlock;
    for (int c = 0; c < channels; ++c) {
        const std::uint8_t* head = block + 4 * c;
        int predictor = static_cast<std::int16_t>(Le16(head));
        int index = std::min<int>(head[2], 88);
        out[static_cast<std::size_t>(c)] = static_cast<std::int16_t>(predictor);
        const std::uint8_t* data = block + 4 * channels;
        std::int16_t* output = out.data() + channels + c;
        for (int k = 0; k < perChannel - 1; ++k) {
            // Eight samples of a channel in each 4-byte group, the groups interleaved by channel.
            const std::uint8_t byte = data[((k >> 3) * channels + c) * 4 + ((k & 7) >> 1)];
            const int nibble = (k & 1) ? byte >> 4 : byte & 0x0F;
            const int step = kImaSteps[index];
            // The bits add step, step / 2 and step / 4 to a base of step / 8. With step 7, code 7
            // gives 0 + 7 + 3 + 1 = 11, and the index then rises by 8 for the next code.
            int diff = step >> 3;
            if (nibble & 4)
                diff += step;
            if (nibble & 2)
                diff += step >> 1;
            if (nibble & 1)
                diff += step >> 2;
            predictor = Clamp16((nibble & 8) ? predictor - diff : predictor + diff);
            index = std::clamp(index + kImaIndex[nibble], 0, 88);
            *output = static_cast<std::int16_t>(predictor);
            output += channels;
        }
    }
}

// Predicts each sample from the two before it and corrects it by the code times delta. Returns
// false for a predictor number outside the table, which makes the whole conversion fail.
bool DecodeMs(const std::uint8_t* block, const Format& f, std::vector<std::int16_t>& out)
{
    const int channels = f.channels;
    int coefficient[2][2], delta[2], sample1[2], sample2[2];
    for (int c = 0; c < channels; ++c) {
        const int predictor = block[c];
        if (predictor > 6)
            return false;
        coefficient[c][0] = kMsCoefficients[predictor][0];
        coefficient[c][1] = kMsCoefficients[predictor][1];
        delta[c] = static_cast<std::int16_t>(Le16(block + channels + 2 * c));
        sample1[c] = static_cast<std::int16_t>(Le16(block + 3 * channels + 2 * c));
        sample2[c] = static_cast<std::int16_t>(Le16(block + 5 * channels + 2 * c));
        // The header stores the newer sample first, but the older one is played first, so sample2
        // goes out before sample1.
        out[static_cast<std::size_t>(c)] = static_cast<std::int16_t>(sample2[c]);
        out[static_cast<std::size_t>(channels + c)] = static_cast<std::int16_t>(sample1[c]);
    }
    const std::uint8_t* data = block + 7 * channels;
    const int total = (f.samplesPerBlock - 2) * channels;
    for (int i = 0; i < total; ++i) {
        const int c = i % channels;
        const std::uint8_t byte = data[i / 2];
        // Here the upper half of a byte comes first, the opposite of IMA; in stereo the two halves
        // of a byte belong to the left and right channels.
        const int nibble = (i & 1) ? byte & 0x0F : byte >> 4;
        const int predicted = (sample1[c] * coefficient[c][0] + sample2[c] * coefficient[c][1]) >> 8;
        const int signedNibble = nibble >= 8 ? nibble - 16 : nibble;
        const int sample = Clamp16(predicted + signedNibble * delta[c]);
        sample2[c] = sample1[c];
        sample1[c] = sample;
        // The floor of 16 keeps delta from shrinking to nothing, where codes would no longer
        // change the sound. With weights {256, 0}, a last sample of 100, delta 16 and code 2, the
        // sample is 132, and 230 * 16 / 256 = 14 is raised back to 16.
        delta[c] = std::max(16, (kMsAdaptation[nibble] * delta[c]) >> 8);
        out[static_cast<std::size_t>(2 * channels + i)] = static_cast<std::int16_t>(sample);
    }
    return true;
}

// Closes the file on every early return. release() hands the file over, so that a caller can close
// it and look at the result.
class FileCloser {
public:
    explicit FileCloser(std::FILE* file) : m_file(file) {}
    ~FileCloser()
    {
        if (m_file)
            std::fclose(m_file);
    }
    std::FILE* get() const { return m_file; }
    std::FILE* release() { return std::exchange(m_file, nullptr); }

private:
    std::FILE* m_file;
};

bool ReadExact(std::FILE* file, void* destination, std::size_t size)
{
    return std::fread(destination, 1, size, file) == size;
}

// Returns 0 on success, -6 when the start is not a WAVE header with one of the two ADPCM tags, -3
// for a format or chunk order it cannot use, -5 for a bad data size, -4 when memory runs out and
// -1 for other read or write failures.
int Convert(std::FILE* in, std::FILE* out, std::uint64_t sourceSize)
{
    std::uint8_t head[22];
    if (!ReadExact(in, head, sizeof head) || std::memcmp(head, "RIFF", 4) != 0 ||
        std::memcmp(head + 8, "WAVE", 4) != 0 || std::memcmp(head + 12, "fmt ", 4) != 0)
        return -6;
    const std::uint32_t fmtSize = Le32(head + 16);
    Format f;
    f.tag = Le16(head + 20);
    if (f.tag != kMsAdpcm && f.tag != kImaAdpcm)
        return -6;
    // IMA's fields end with the samples per block, at 20 bytes; Microsoft's go on with a count and
    // 7 pairs of 2-byte weights, 22 + 28 = 50.
    const std::uint32_t needed = f.tag == kImaAdpcm ? 20 : 50;
    std::uint8_t fmt[50];
    if (fmtSize < needed || std::fseek(in, 20, SEEK_SET) != 0 || !ReadExact(in, fmt, needed))
        return fmtSize < needed ? -3 : -1;
    f.channels = Le16(fmt + 2);
    f.rate = Le32(fmt + 4);
    f.bytesPerSec = Le32(fmt + 8);
    f.blockAlign = Le16(fmt + 12);
    f.bits = Le16(fmt + 14);
    f.extraBytes = Le16(fmt + 16);
    f.samplesPerBlock = Le16(fmt + 18);
    if ((f.channels != 1 && f.channels != 2) || f.bits != 4 || f.rate == 0)
        return -3;
    // Decoding uses the built-in table of seven pairs, so a file with another number of them is
    // refused; the pairs in the file are not compared.
    if (f.tag == kMsAdpcm && Le16(fmt + 20) != 7)
        return -3;
    // A block must hold its header and the samples it claims; samples per block of 0 or 1 (or 2
    // for Microsoft's two header samples) decode nothing.
    if (f.samplesPerBlock < (f.tag == kImaAdpcm ? 1 : 2) || f.samplesPerBlock > SamplesThatFit(f))
        return -3;
    // The chunk after "fmt " (its odd size padded) may be "fact", then must be "data".
    std::uint64_t offset = 20 + std::uint64_t{fmtSize} + (fmtSize & 1);
    std::uint8_t chunk[8];
    if (std::fseek(in, static_cast<long>(offset), SEEK_SET) != 0 || !ReadExact(in, chunk, 8))
        return -3;
    if (std::memcmp(chunk, "fact", 4) == 0) {
        const std::uint32_t factSize = Le32(chunk + 4);
        offset += 8 + std::uint64_t{factSize} + (factSize & 1);
        if (offset + 8 > sourceSize || std::fseek(in, static_cast<long>(offset), SEEK_SET) != 0 ||
            !ReadExact(in, chunk, 8))
            return -3;
    }
    if (std::memcmp(chunk, "data", 4) != 0)
        return -3;
    const std::uint32_t dataSize = Le32(chunk + 4);
    const std::uint64_t dataStart = offset + 8;
    // The sum is made in 64 bits, so a data size near 4 GB cannot wrap around and pass the test.
    if (dataSize < 1 || dataStart + dataSize > sourceSize)
        return -5;

    std::vector<std::uint8_t> header(kPcmHeaderBytes, 0);
    std::memcpy(header.data(), "RIFF", 4);
    // This size and the one at byte 40 are provisional; both are overwritten once the output's
    // length is known.
    Put32(header.data() + 4, 32);
    std::memcpy(header.data() + 8, "WAVE", 4);
    std::memcpy(header.data() + 12, "fmt ", 4);
    Put32(header.data() + 16, 16);
    header[20] = 1;
    header[22] = static_cast<std::uint8_t>(f.channels);
    Put32(header.data() + 24, f.rate);
    Put32(header.data() + 28, f.rate * f.channels * 2);
    header[32] = static_cast<std::uint8_t>(f.channels * 2);
    header[34] = 16;
    std::memcpy(header.data() + 36, "data", 4);
    Put32(header.data() + 40, dataSize);
    if (std::fwrite(header.data(), 1, header.size(), out) != header.size())
        return -1;

    // Blocks are read and written in batches; a batch is a whole number of blocks.
    const std::uint32_t blocksPerBatch = std::max<std::uint32_t>(1, (1u << 20) / f.blockAlign);
    const std::size_t blockSamples = std::size_t{f.samplesPerBlock} * f.channels;
    std::vector<std::uint8_t> input;
    std::vector<std::int16_t> samples;
    std::vector<std::uint8_t> bytes;
    try {
        input.resize(std::size_t{blocksPerBatch} * f.blockAlign);
        // One block's samples, used again for each block. Both decoders fill every place, so
        // nothing is left over from the block before.
        samples.resize(blockSamples);
        bytes.resize(std::size_t{blocksPerBatch} * blockSamples * 2);
    } catch (const std::bad_alloc&) {
        return -4;
    }
    std::uint32_t left = dataSize;
    while (left > 0) {
        const std::uint32_t take = static_cast<std::uint32_t>(std::min<std::uint64_t>(left, input.size()));
        if (!ReadExact(in, input.data(), take))
            return -1;
        // A short last block is decoded as a whole one; its missing bytes are silence codes.
        const std::uint32_t blocks = (take + f.blockAlign - 1) / f.blockAlign;
        std::fill(input.begin() + take, input.begin() + std::size_t{blocks} * f.blockAlign, std::uint8_t{0});
        std::uint8_t* put = bytes.data();
        for (std::uint32_t b = 0; b < blocks; ++b) {
            const std::uint8_t* block = input.data() + std::size_t{b} * f.blockAlign;
            if (f.tag == kImaAdpcm)
                DecodeIma(block, f, samples);
            else if (!DecodeMs(block, f, samples))
                return -3;
            for (std::int16_t sample : samples) {
                *put++ = static_cast<std::uint8_t>(sample);
                *put++ = static_cast<std::uint8_t>(static_cast<std::uint16_t>(sample) >> 8);
            }
        }
        const std::size_t produced = static_cast<std::size_t>(put - bytes.data());
        if (std::fwrite(bytes.data(), 1, produced, out) != produced)
            return -1;
        left -= take;
    }
    const long end = std::ftell(out);
    // The header's size fields have 32 bits, so a longer output cannot be described and counts as
    // a failure.
    if (end < static_cast<long>(kPcmHeaderBytes) || static_cast<std::uint64_t>(end) > 0xFFFFFFFFu)
        return -1;
    std::uint8_t size[4];
    // A file of 1044 bytes has 1000 bytes of samples, and 1036 after the first 8 bytes of the
    // file.
    Put32(size, static_cast<std::uint32_t>(end) - kPcmHeaderBytes);
    if (std::fseek(out, 40, SEEK_SET) != 0 || std::fwrite(size, 1, 4, out) != 4)
        return -1;
    Put32(size, static_cast<std::uint32_t>(end) - 8);
    if (std::fseek(out, 4, SEEK_SET) != 0 || std::fwrite(size, 1, 4, out) != 4)
        return -1;
    return 0;
}

} // namespace

int ConvertAdpcmFile(const std::u16string& source, const std::u16string& target)
{
    // Writing the target would empty a source of the same name.
    if (source == target)
        return -1;
    // The source is opened before the target, so a source that cannot be opened leaves an existing
    // target untouched.
    FileCloser in(std::fopen(orquil::text::Utf16ToUtf8(source).c_str(), "rb"));
    if (!in.get())
        return -1;
    if (std::fseek(in.get(), 0, SEEK_END) != 0)
        return -1;
    const long size = std::ftell(in.get());
    std::rewind(in.get());
    const std::string targetPath = orquil::text::Utf16ToUtf8(target);
    FileCloser out(std::fopen(targetPath.c_str(), "w+b"));
    if (!out.get())
        return -1;
    int result = size < 0 ? -1 : Convert(in.get(), out.get(), static_cast<std::uint64_t>(size));
    // Buffered data may reach the disk only on closing, so a failure here counts too, but does not
    // replace an earlier error code.
    if (std::fclose(out.release()) != 0 && result == 0)
        result = -1;
    if (result != 0)
        ::unlink(targetPath.c_str());
    return result;
}
