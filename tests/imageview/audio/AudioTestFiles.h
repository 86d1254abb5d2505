#pragma once
// Small WAV files for the audio tests: written byte by byte, or made by sox when it is there.

#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

namespace orquil::test {

inline void PutLe(std::vector<std::uint8_t>& out, std::uint32_t value, int bytes)
{
    for (int i = 0; i < bytes; ++i)
        out.push_back(static_cast<std::uint8_t>(value >> (8 * i)));
}

inline void PutTag(std::vector<std::uint8_t>& out, const char* tag)
{
    out.insert(out.end(), tag, tag + 4);
}

/// One chunk: tag, size, body and the pad byte of an odd body.
inline void PutChunk(std::vector<std::uint8_t>& out, const char* tag, const std::vector<std::uint8_t>& body)
{
    PutTag(out, tag);
    PutLe(out, static_cast<std::uint32_t>(body.size()), 4);
    out.insert(out.end(), body.begin(), body.end());
    if (body.size() & 1)
        out.push_back(0);
}

inline std::vector<std::uint8_t> PcmFormatBody(int rate, int bits, int channels)
{
    std::vector<std::uint8_t> body;
    const int align = bits / 8 * channels;
    PutLe(body, 1, 2);
    PutLe(body, static_cast<std::uint32_t>(channels), 2);
    PutLe(body, static_cast<std::uint32_t>(rate), 4);
    PutLe(body, static_cast<std::uint32_t>(rate * align), 4);
    PutLe(body, static_cast<std::uint32_t>(align), 2);
    PutLe(body, static_cast<std::uint32_t>(bits), 2);
    return body;
}

/// "RIFF" size "WAVE" and the chunks given.
inline std::vector<std::uint8_t> Riff(const std::vector<std::uint8_t>& chunks)
{
    std::vector<std::uint8_t> out;
    PutTag(out, "RIFF");
    PutLe(out, static_cast<std::uint32_t>(chunks.size() + 4), 4);
    PutTag(out, "WAVE");
    out.insert(out.end(), chunks.begin(), chunks.end());
    return out;
}

inline void WriteBytes(const std::filesystem::path& path, const std::vector<std::uint8_t>& bytes)
{
    FILE* file = std::fopen(path.c_str(), "wb");
    if (!file)
        return;
    std::fwrite(bytes.data(), 1, bytes.size(), file);
    std::fclose(file);
}

inline std::vector<std::uint8_t> ReadBytes(const std::filesystem::path& path)
{
    std::vector<std::uint8_t> bytes;
    FILE* file = std::fopen(path.c_str(), "rb");
    if (!file)
        return bytes;
    std::uint8_t buffer[65536];
    std::size_t n = 0;
    while ((n = std::fread(buffer, 1, sizeof buffer, file)) > 0)
        bytes.insert(bytes.end(), buffer, buffer + n);
    std::fclose(file);
    return bytes;
}

/// A plain PCM WAV of the given samples.
inline std::vector<std::uint8_t> PcmWav(int rate, int bits, int channels, const std::vector<std::uint8_t>& data)
{
    std::vector<std::uint8_t> chunks;
    PutChunk(chunks, "fmt ", PcmFormatBody(rate, bits, channels));
    PutChunk(chunks, "data", data);
    return Riff(chunks);
}

inline bool HaveSox()
{
    return std::filesystem::exists("/usr/bin/sox");
}

/// Runs sox with the arguments (no shell); true when it succeeded.
bool RunSox(const std::vector<std::string>& arguments);

} // namespace orquil::test
