#pragma once
// The 16-byte PCM wave format as it stands in a WAV file's "fmt " chunk, and the capture formats
// the annotation editor offers.

#include "platform/base/WinTypes.h"

#include <cstddef>
#include <cstdint>
#include <string>

namespace orquil::sound {

inline constexpr std::uint16_t kWaveFormatPcm = 1;

#pragma pack(push, 1)
struct WaveFormat {
    std::uint16_t formatTag = kWaveFormatPcm;
    std::uint16_t channels = 0;
    std::uint32_t samplesPerSec = 0;
    std::uint32_t avgBytesPerSec = 0;
    std::uint16_t blockAlign = 0;
    std::uint16_t bitsPerSample = 0;

    bool operator==(const WaveFormat&) const = default;
};
#pragma pack(pop)
static_assert(sizeof(WaveFormat) == 16);
static_assert(offsetof(WaveFormat, samplesPerSec) == 4);
static_assert(offsetof(WaveFormat, blockAlign) == 12);

/// The number of entries of the capture format table: four rates times four kinds.
inline constexpr int kCaptureFormatCount = 16;

/// Entry i of the table: rate index i / 4 (8000, 11025, 22050, 44100), kind i % 4 (8-bit mono,
/// 16-bit mono, 8-bit stereo, 16-bit stereo).
WaveFormat FormatFromIndex(int index);
/// "%u Hz, %u-bit %s" with "Mono" or "Stereo".
std::u16string FormatText(const WaveFormat& format);

} // namespace orquil::sound
