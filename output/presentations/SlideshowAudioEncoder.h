#pragma once
// The music of a packaged slideshow: sound files measured and decoded one after the other, cut to
// a length and faded out over its end, written as WMA (wmav2 in ASF, two channels at 22,050 Hz).

#include "output/presentations/SlidoraWizard.h"

#include <functional>
#include <string>
#include <vector>

namespace orquil::presentations {

/// Length in milliseconds of the first sound stream; -1 when the file holds none or is unreadable.
int GetAudioDuration(const std::u16string& path);

/// Progress in milliseconds written of the total; false cancels.
using AudioProgress = std::function<bool(long long done, long long total)>;

/// The sources end to end into target, cut at limit milliseconds (-1: whole) and, when cut and
/// fade is set, faded out (over the last 3.8 seconds, or the last quarter of shorter music).
/// 0 on success; -1 on failure or cancel, and no target is left behind.
int EncodeAudioList(const std::vector<std::u16string>& sources, const std::u16string& target, int limit, bool fade,
                    const AudioProgress& progress = {});

/// The gain of the fade-out at t seconds into music of d seconds.
double FadeOutGain(double t, double d);

/// The music service of a build on the functions above.
class CSlideshowAudioEncoder : public ISlidoraAudio {
public:
    int GetAudioDuration(const std::u16string& path) override;
    int EncodeAudioList(const std::vector<std::u16string>& sources, const std::u16string& target, int limit,
                        bool fade) override;
    AudioProgress progress;
};

/// Sample rate, channels and bit rate of the package's music (wmav2 takes no less than 24,000 bit/s).
inline constexpr int kMusicSampleRate = 22050;
inline constexpr int kMusicChannels = 2;
inline constexpr int kMusicBitRate = 24000;

} // namespace orquil::presentations
