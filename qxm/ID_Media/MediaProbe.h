#pragma once
// What the media decoder tells about a sound or video file: its length, rates, channels and tags.
// WAV headers are read directly; other files through the media module within a time limit.

#include <chrono>
#include <cstdint>
#include <optional>
#include <string>

namespace orquil::media {
class IMediaLibrary;
}

namespace orquil::qxm::media {

struct MediaFacts {
    std::optional<double> lengthSeconds;
    std::optional<double> frameRate;
    std::optional<std::uint16_t> channels;
    std::optional<std::uint32_t> sampleRate;
    std::optional<std::uint16_t> bitsPerSample;
    std::u16string artist;
    std::u16string title;
    std::u16string album;
    std::u16string comment;
};

/// The facts of a RIFF WAVE file; nothing when the header is not a sound WAV header.
std::optional<MediaFacts> ReadWaveFacts(const std::string& path);

/// The media module, found as the plug-in finds the program's libraries: in the folder above its
/// own. Opened at the first call and kept; null with the reason (naming the file) in error.
orquil::media::IMediaLibrary* OpenMediaModule(std::u16string& error);

/// The facts of any media file; a file the backend does not load within the limit gives what the
/// WAV reader alone knows (nothing for other files). A file that needed the module when it cannot
/// be opened gives nothing, with the reason in moduleError.
std::optional<MediaFacts> ProbeMedia(const std::u16string& path, std::chrono::milliseconds limit,
                                     std::u16string& moduleError);

} // namespace orquil::qxm::media
