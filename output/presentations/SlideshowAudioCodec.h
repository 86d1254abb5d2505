#pragma once
// The music codec of packaged slideshows, shared by the programs and the module that holds it
// (`OrquilSlideshowAudio.so` beside the programs): the FFmpeg libraries it links are large, and
// most runs build no show, so the programs open it on the first sound they measure or encode.
// Nothing else of ours is in this header, so the module links nothing of ours.

#include <functional>
#include <string>
#include <vector>

namespace orquil::presentations {

/// Sample rate, channels and bit rate of the package's music (wmav2 takes no less than 24,000 bit/s).
inline constexpr int kMusicSampleRate = 22050;
inline constexpr int kMusicChannels = 2;
inline constexpr int kMusicBitRate = 24000;

/// Progress in milliseconds written of the total; false cancels.
using AudioProgress = std::function<bool(long long done, long long total)>;

/// The gain of the fade-out at t seconds into music of d seconds: over the last 3.8 seconds, or
/// the last quarter of shorter music.
inline double FadeOutGain(double t, double d)
{
    double start = d - 3.8;
    if (start <= 0)
        start = d * 0.75;
    if (t <= start)
        return 1.0;
    if (t >= d || d <= start)
        return 0.0;
    return (d - t) / (d - start);
}

/// What the module does; its calls are those of SlideshowAudioEncoder.h, with the paths as the
/// file system takes them (the program's UTF-8 form of its names).
class ISlideshowAudioCodec {
public:
    /// Length in milliseconds of the first sound stream; -1 when the file holds none or is unreadable.
    virtual int Duration(const std::string& path) = 0;
    /// The sources end to end into target, cut at limit milliseconds (-1: whole), faded out when
    /// cut and fade is set; 0 on success, -1 on failure or cancel with no target left behind.
    virtual int Encode(const std::vector<std::string>& sources, const std::string& target, int limit, bool fade,
                       const AudioProgress& progress) = 0;

protected:
    ~ISlideshowAudioCodec() = default;
};

/// The module's entry point: its one codec, which lives as long as the module.
using AudioCodecEntryFunction = ISlideshowAudioCodec* (*)();
inline constexpr char kAudioCodecEntryName[] = "OrquilSlideshowAudioCodec";
/// The module's file, beside the programs.
inline constexpr char kAudioModuleName[] = "OrquilSlideshowAudio.so";

} // namespace orquil::presentations
