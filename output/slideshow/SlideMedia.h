#pragma once
// Sound of a show: the music folder's files in turn and each slide's own sound, through a player
// seam (Qt Multimedia in the program, a scripted player in tests). A player's end is posted to the
// show's thread, where the next file starts.

#include <QRect>

#include <functional>
#include <memory>
#include <string>
#include <vector>

class QWidget;

namespace orquil::slideshow {

class ISlideMediaPlayer {
public:
    virtual ~ISlideMediaPlayer() = default;
    /// False when the file has no stream the player can use.
    virtual bool Open(const std::u16string& path) = 0;
    virtual void Play() = 0;
    virtual void Pause() = 0;
    virtual void Stop() = 0;
    /// Linear gain 0..1.
    virtual void SetVolume(double gain) = 0;
    /// Called (on any thread) when the media reached its end.
    std::function<void()> onEnded;
};

using SlideMediaPlayerFactory = std::function<std::unique_ptr<ISlideMediaPlayer>()>;
/// Installs the player the shows make (null: the program's own).
void SetSlideMediaPlayerFactory(SlideMediaPlayerFactory factory);
std::unique_ptr<ISlideMediaPlayer> MakeSlideMediaPlayer();

/// A video slide's picture: a player showing the file in a child window of the show.
class ISlideVideo {
public:
    virtual ~ISlideVideo() = default;
    /// False when the file has no stream the player can use.
    virtual bool Open(const std::u16string& path, QWidget* parent, const QRect& area, bool stretch) = 0;
    virtual void Play() = 0;
    virtual void Pause() = 0;
    virtual void Stop() = 0;
    /// Back to the start, paused there.
    virtual void Rewind() = 0;
    virtual void SetVolume(double gain) = 0;
    /// Where the picture goes in the show's window.
    virtual void SetArea(const QRect& area) = 0;
    /// The video's own picture size; empty until the player knows it.
    virtual QSize NativeSize() const = 0;
    /// Called (on any thread) when the video reached its end.
    std::function<void()> onEnded;
    /// Called (on any thread) when the native size became known or changed.
    std::function<void()> onNativeSize;
};
using SlideVideoFactory = std::function<std::unique_ptr<ISlideVideo>()>;
void SetSlideVideoFactory(SlideVideoFactory factory);
std::unique_ptr<ISlideVideo> MakeSlideVideo();

/// Whether the program's player has a sound output to play to.
bool HasAudioOutput();

/// The music files of a folder: ".mp3", ".wav" and ".wma" in any case, by name.
std::vector<std::u16string> ListMusicFiles(const std::u16string& folder);

} // namespace orquil::slideshow
