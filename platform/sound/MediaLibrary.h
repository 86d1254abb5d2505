#pragma once
// Qt Multimedia, shared by the programs and the module that holds it (`OrquilMedia.so` beside the
// programs): the multimedia libraries and the sound server's client (some fourteen libraries) are
// mapped only once the first player or sound system is made. Nothing else of ours is in this header,
// so the module links nothing of ours; a video surface crosses as a plain widget.

#include "platform/sound/SoundSystem.h"

#include <chrono>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>

class QWidget;

namespace orquil::media {

enum class Playback { Stopped, Playing, Paused };
enum class MediaStatus { NoMedia, Loading, Loaded, Buffering, End, Invalid };

/// What changed in a player; delivered on the thread that owns it (the user-interface thread).
enum class MediaEvent { Duration, Position, Playback, Status, Error, VideoSize };

/// A picture's size in pixels; 0 x 0 when there is none or it is not known yet.
struct PictureSize {
    int width = 0;
    int height = 0;
    bool operator==(const PictureSize&) const = default;
};

/// One file at a time through the system's sound output and, when it has one, a video surface.
class IMediaPlayer {
public:
    virtual ~IMediaPlayer() = default;
    /// Loads the file ("" lets go of the one loaded); false when the player refused it at once.
    virtual bool SetSource(const std::u16string& path) = 0;
    /// The file loaded; empty when none.
    virtual std::u16string Source() const = 0;
    virtual void Play() = 0;
    virtual void Pause() = 0;
    virtual void Stop() = 0;
    virtual void SetPosition(std::int64_t ms) = 0;
    virtual std::int64_t Position() const = 0;
    virtual std::int64_t Duration() const = 0;
    virtual bool IsSeekable() const = 0;
    /// Linear gain 0..1.
    virtual void SetVolume(float gain) = 0;
    /// A surface from IMediaLibrary::MakeVideoSurface; null shows the picture nowhere.
    virtual void SetVideoSurface(QWidget* surface) = 0;
    /// The video's own picture size as its decoder gives it, told by MediaEvent::VideoSize once
    /// the file is loaded (or its first picture shown).
    virtual PictureSize VideoSize() const = 0;
    virtual Playback State() const = 0;
    virtual MediaStatus Status() const = 0;
    virtual bool HasError() const = 0;
    virtual std::u16string ErrorText() const = 0;
    /// One listener at a time; empty removes it.
    virtual void SetListener(std::function<void(MediaEvent)> listener) = 0;
};

/// What a media file tells of itself once a player has loaded it.
struct MediaTags {
    std::int64_t durationMs = 0; // 0: not known
    double frameRate = 0; // 0: no picture, or not known
    std::u16string artist; // the contributing artist, else the album's
    std::u16string title;
    std::u16string album;
    std::u16string comment;
};

/// What the module does.
class IMediaLibrary {
public:
    virtual std::unique_ptr<IMediaPlayer> MakePlayer() = 0;
    /// A child of parent that shows a player's picture, kept to the picture's shape or stretched.
    virtual QWidget* MakeVideoSurface(QWidget* parent, bool stretch) = 0;
    /// Whether the system has a sound output to play to.
    virtual bool HasAudioOutput() = 0;
    /// The system's sound devices; lives as long as the module.
    virtual sound::ISoundSystem& SoundSystem() = 0;
    /// The file's tags, loaded by a player in a thread of its own (so no caller's event loop runs)
    /// and waited for up to limit; nothing when it is not loaded by then or without an application.
    virtual std::optional<MediaTags> Probe(const std::u16string& path, std::chrono::milliseconds limit) = 0;

protected:
    ~IMediaLibrary() = default;
};

/// The module's entry point: its one library, which lives as long as the module.
using MediaLibraryEntryFunction = IMediaLibrary* (*)();
inline constexpr char kMediaLibraryEntryName[] = "OrquilMediaLibrary";
/// The module's file, beside the programs.
inline constexpr char kMediaLibraryModuleName[] = "OrquilMedia.so";

/// The module, opened on the first call and kept; null when it cannot be opened, with the reason
/// (naming the file or the entry point) in error. A failed open is tried again on the next call.
IMediaLibrary* OpenMediaLibrary(std::u16string& error);
/// The same, for callers that only need the reason afterwards (MediaLibraryError).
IMediaLibrary* OpenMediaLibrary();

/// Why the module could not be opened at the last try; empty once it is open.
std::u16string MediaLibraryError();

/// Opens the module at path in place of the one beside the program (empty: beside it again).
void SetMediaLibraryModule(std::u16string path);

/// A library linked into the program itself, used in place of the module (null: the module
/// again): the stand-alone slideshow player travels alone inside the shows built with it.
void SetLinkedMediaLibrary(IMediaLibrary* library);

} // namespace orquil::media
