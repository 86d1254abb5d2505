/*
 * Builds the PCM description that belongs to a capture format index, and the display text of a
 * format.
 */
#include "platform/sound/WaveFormat.h"

#include "platform/base/Text.h"

#include <string>

namespace orquil::sound {

WaveFormat FormatFromIndex(int index)
{
    static constexpr std::uint32_t kRates[] = {8000, 11025, 22050, 44100};
    WaveFormat format;
    // An index outside the table falls back to entry 0, so kRates is never read past its ends.
    if (index < 0 || index >= kCaptureFormatCount)
        index = 0;
    // Index 7 gives kind 3 and rate 1: 11025 Hz, 16-bit stereo, 4-byte frames, 44100 bytes a
    // second.
    const int kind = index % 4;
    format.samplesPerSec = kRates[index / 4];
    format.bitsPerSample = (kind & 1) ? 16 : 8;
    format.channels = (kind & 2) ? 2 : 1;
    format.blockAlign = static_cast<std::uint16_t>(format.bitsPerSample / 8 * format.channels);
    format.avgBytesPerSec = format.samplesPerSec * format.blockAlign;
    return format;
}

std::u16string FormatText(const WaveFormat& format)
{
    const std::string text = std::to_string(format.samplesPerSec) + " Hz, " + std::to_string(format.bitsPerSample) +
                             "-bit " + (format.channels == 1 ? "Mono" : "Stereo");
    return orquil::text::Utf8ToUtf16(text);
}

} // namespace orquil::sound
