#pragma once
// The byte work of the editor's steps on a PCM sound: ranges as whole sample frames, joining,
// inserting and mixing a recording, and which cuts leave enough sound.

#include <cstdint>
#include <vector>

namespace orquil::audio {

/// The fewest bytes Trim and Delete leave.
inline constexpr std::uint32_t kMinimumKeptBytes = 256;

struct ByteRange {
    std::uint32_t start = 0;
    std::uint32_t end = 0;
};

/// Lowers an offset to the start of its sample frame.
std::uint32_t AlignToFrame(std::int64_t offset, std::uint32_t blockAlign);
/// The range to save: offsets on frame starts, an end of 0 or past the size is the size, a start
/// out of the sound is 0, and the two ordered (0 and 0 are the whole sound).
ByteRange NormaliseRange(std::int64_t start, std::int64_t end, std::uint32_t size, std::uint32_t blockAlign);
/// The sound with the range kept (cut off) or taken out (cut on).
std::vector<std::uint8_t> CutBytes(const std::uint8_t* sound, std::uint32_t size, ByteRange range, bool cutRange);
/// The bytes Trim to range keeps: the range, or the whole sound for an empty one.
std::uint32_t TrimKeptBytes(std::uint32_t size, std::int64_t start, std::int64_t end);
/// The bytes Delete range keeps.
std::uint32_t DeleteKeptBytes(std::uint32_t size, std::int64_t start, std::int64_t end, bool cutRange);
/// The old bytes with the recording inserted at the frame of offset (the end when past it).
std::vector<std::uint8_t> InsertBytes(const std::vector<std::uint8_t>& sound,
                                      const std::vector<std::uint8_t>& recording, std::int64_t offset,
                                      std::uint32_t blockAlign);
/// Combines the recording into the region: 8-bit halves added, 16-bit samples added and limited,
/// or the recording's bytes when overwriting; other depths stay.
void MixInto(std::uint8_t* region, const std::uint8_t* recording, std::uint32_t bytes, int bitsPerSample,
             bool overwrite);

} // namespace orquil::audio
