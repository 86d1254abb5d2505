#pragma once
// The music of a packaged slideshow: sound files measured and decoded one after the other, cut to
// a length and faded out over its end, written as WMA (wmav2 in ASF, two channels at 22,050 Hz).
// The work is done by the music codec module, opened on the first call (SlideshowAudioCodec.h).

#include "output/presentations/SlideshowAudioCodec.h"
#include "output/presentations/SlidoraWizard.h"

#include <string>
#include <vector>

namespace orquil::presentations {

/// Length in milliseconds of the first sound stream; -1 when the file holds none or is unreadable,
/// or the codec module cannot be opened.
int GetAudioDuration(const std::u16string& path);

/// The sources end to end into target, cut at limit milliseconds (-1: whole) and, when cut and
/// fade is set, faded out (FadeOutGain). 0 on success; -1 on failure or cancel (or without the
/// codec module), and no target is left behind.
int EncodeAudioList(const std::vector<std::u16string>& sources, const std::u16string& target, int limit, bool fade,
                    const AudioProgress& progress = {});

/// The codec module, opened on the first call and kept; null when it cannot be opened, with the
/// reason (naming the file) in error. A failed open is tried again on the next call.
ISlideshowAudioCodec* OpenAudioCodec(std::u16string& error);

/// Opens the module at path in place of the one beside the program (empty: beside it again).
void SetAudioCodecModule(std::u16string path);

/// The music service of a build on the functions above.
class CSlideshowAudioEncoder : public ISlidoraAudio {
public:
    int GetAudioDuration(const std::u16string& path) override;
    int EncodeAudioList(const std::vector<std::u16string>& sources, const std::u16string& target, int limit,
                        bool fade) override;
    AudioProgress progress;
};

} // namespace orquil::presentations
