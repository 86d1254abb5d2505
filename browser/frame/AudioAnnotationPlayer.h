#pragma once
// Plays the audio annotation of one item at a time for a frame: starting another item stops the
// one that plays, and stopping forgets which item played.

#include <cstdint>
#include <functional>
#include <memory>
#include <string>

/// What sounds a file: the program's is Qt Multimedia's player; tests give their own.
class IAudioSink {
public:
    virtual ~IAudioSink() = default;
    /// Starts the file; false when it cannot be played.
    virtual bool Play(const std::u16string& path) = 0;
    virtual void Stop() = 0;
    virtual bool IsPlaying() const = 0;
    /// Called on the user-interface thread when the sound ends by itself.
    virtual void SetFinishedHandler(std::function<void()> handler) = 0;
};

/// A sink from the installed factory (AudioAnnotationPlayer::SetSinkFactory), else Qt
/// Multimedia's: every player of the program sounds through the same service.
std::unique_ptr<IAudioSink> MakeAudioSink();

class AudioAnnotationPlayer {
public:
    /// Playback notices to the owner: kFinished when the sound ended by itself.
    static constexpr int kStarted = 1;
    static constexpr int kFinished = 2;
    using Notify = std::function<void(int code, std::int32_t itemId)>;

    AudioAnnotationPlayer();
    ~AudioAnnotationPlayer();
    AudioAnnotationPlayer(const AudioAnnotationPlayer&) = delete;
    AudioAnnotationPlayer& operator=(const AudioAnnotationPlayer&) = delete;

    /// Plays the file for the item (stopping what played); false when playing failed.
    bool Play(const std::u16string& audioPath, const std::u16string& itemPath, std::int32_t itemId, Notify notify);
    /// Stops and forgets the item.
    void Stop();
    bool IsPlaying() const;
    /// The item whose audio plays; 0 when none.
    std::int32_t GetPlayingItemID() const { return m_itemId; }
    const std::u16string& GetItemPath() const { return m_itemPath; }

    /// Makes the sinks of new players; empty gives Qt Multimedia's.
    using SinkFactory = std::function<std::unique_ptr<IAudioSink>()>;
    static void SetSinkFactory(SinkFactory factory);

private:
    void OnFinished();

    std::unique_ptr<IAudioSink> m_sink;
    std::u16string m_itemPath;
    std::int32_t m_itemId = 0;
    Notify m_notify;
};
