/*
 * Turns loosely given byte offsets into frame-aligned ranges and applies them to PCM bytes held in
 * memory. The functions share no state: a caller normalises a range, may ask how many bytes would
 * be left, and then cuts. CutBytes and InsertBytes build new vectors, while MixInto changes the
 * caller's region in place.
 */
#include "imageview/audio/SoundEditing.h"

#include <algorithm>
#include <cstdlib>

namespace orquil::audio {

std::uint32_t AlignToFrame(std::int64_t offset, std::uint32_t blockAlign)
{
    if (offset <= 0)
        return 0;
    const std::uint32_t align = std::max<std::uint32_t>(1, blockAlign);
    const std::uint64_t value = static_cast<std::uint64_t>(offset);
    return static_cast<std::uint32_t>(std::min<std::uint64_t>(value - value % align, 0xFFFFFFFFu));
}

ByteRange NormaliseRange(std::int64_t start, std::int64_t end, std::uint32_t size, std::uint32_t blockAlign)
{
    if (end <= 0 || end > size)
        end = size;
    if (start < 0 || start > size)
        start = 0;
    ByteRange range{AlignToFrame(start, blockAlign), AlignToFrame(end, blockAlign)};
    // An end at the size skips the rounding, so a last partial frame is kept. With size 1001 and
    // 4-byte frames, start 10 and end 0 become 8 and 1001.
    if (end == size)
        range.end = size;
    if (range.start > range.end)
        std::swap(range.start, range.end);
    return range;
}

std::vector<std::uint8_t> CutBytes(const std::uint8_t* sound, std::uint32_t size, ByteRange range, bool cutRange)
{
    // The end is limited first because the start is then limited to it; a reversed range becomes
    // empty instead of running backwards.
    range.end = std::min(range.end, size);
    range.start = std::min(range.start, range.end);
    if (!cutRange)
        return {sound + range.start, sound + range.end};
    std::vector<std::uint8_t> kept(sound, sound + range.start);
    kept.insert(kept.end(), sound + range.end, sound + size);
    return kept;
}

std::uint32_t TrimKeptBytes(std::uint32_t size, std::int64_t start, std::int64_t end)
{
    // The absolute value accepts the two offsets in either order.
    const std::int64_t length = std::llabs(end - start);
    return length == 0 ? size : static_cast<std::uint32_t>(std::min<std::int64_t>(length, size));
}

std::uint32_t DeleteKeptBytes(std::uint32_t size, std::int64_t start, std::int64_t end, bool cutRange)
{
    if (!cutRange)
        return size;
    const std::int64_t removed = std::min<std::int64_t>(std::llabs(end - start), size);
    return static_cast<std::uint32_t>(size - removed);
}

std::vector<std::uint8_t> InsertBytes(const std::vector<std::uint8_t>& sound,
                                      const std::vector<std::uint8_t>& recording, std::int64_t offset,
                                      std::uint32_t blockAlign)
{
    const std::size_t at = std::min<std::size_t>(AlignToFrame(offset, blockAlign), sound.size());
    std::vector<std::uint8_t> result(sound.begin(), sound.begin() + static_cast<std::ptrdiff_t>(at));
    result.insert(result.end(), recording.begin(), recording.end());
    result.insert(result.end(), sound.begin() + static_cast<std::ptrdiff_t>(at), sound.end());
    return result;
}

void MixInto(std::uint8_t* region, const std::uint8_t* recording, std::uint32_t bytes, int bitsPerSample,
             bool overwrite)
{
    if (bitsPerSample == 8) {
        // Each side is halved before adding, so 255 and 255 give 254 without overflow, and two
        // silent samples of 128 stay at 128.
        for (std::uint32_t i = 0; i < bytes; ++i)
            region[i] = overwrite ? recording[i] : static_cast<std::uint8_t>(region[i] / 2 + recording[i] / 2);
        return;
    }
    if (bitsPerSample != 16)
        return;
    // Samples are little-endian pairs; an odd last byte is left as it was.
    for (std::uint32_t i = 0; i + 1 < bytes; i += 2) {
        const int old = static_cast<std::int16_t>(region[i] | region[i + 1] << 8);
        const int added = static_cast<std::int16_t>(recording[i] | recording[i + 1] << 8);
        // The sum is formed in int, so 30000 plus 10000 is limited to 32767 rather than wrapping
        // to a negative sample.
        const int value = overwrite ? added : std::clamp(old + added, -32768, 32767);
        region[i] = static_cast<std::uint8_t>(value);
        region[i + 1] = static_cast<std::uint8_t>(value >> 8);
    }
}

} // namespace orquil::audio
