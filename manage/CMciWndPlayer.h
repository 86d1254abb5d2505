#pragma once
// Plays one media file at a time for a window that never shows it, and tells its owner when the
// playback starts and stops. The owner tags the playback with a name and a number to tell
// whether a play command should stop instead.

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>

/// What sounds a file: the program's is the media module's player; tests give their own.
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

/// A sink from the installed factory (CMciWndPlayer::SetSinkFactory), else the media module's:
/// every player of the program sounds through the same service. Without the module the sink
/// plays nothing and the player says it cannot play the file.
std::unique_ptr<IAudioSink> MakeAudioSink();

class CMciWndPlayer {
public:
    /// Call-back codes.
    static constexpr int kStarted = 1;
    /// Played to its end; the name and the tag are forgotten right after the call.
    static constexpr int kEnded = 2;
    /// Stopped through Stop.
    static constexpr int kStopped = 3;
    /// (context, code, the playback that reported it; null for kStopped).
    using Callback = std::function<void(void* context, int code, const IAudioSink* source)>;

    CMciWndPlayer() = default;
    ~CMciWndPlayer();
    CMciWndPlayer(const CMciWndPlayer&) = delete;
    CMciWndPlayer& operator=(const CMciWndPlayer&) = delete;

    /// Forgets everything: no playback, call-back, context, name or tag.
    void Init();
    /// Closes what plays and starts the file; true when it started. A file that cannot be
    /// opened fails silently; one that opens but does not start says so (string 606).
    bool Play(const std::u16string& path, const std::optional<std::u16string>& name, std::uint32_t tag,
              Callback callback, void* context);
    /// True when a playback was open and has been closed (the call-back hears kStopped).
    bool Stop();
    bool IsPlaying() const;
    /// Closes the playback without a call-back, as the owner goes.
    void Close();

    const std::optional<std::u16string>& GetName() const { return m_name; }
    std::uint32_t GetTag() const { return m_tag; }

    /// Makes the sinks of new playbacks; empty gives the media module's.
    using SinkFactory = std::function<std::unique_ptr<IAudioSink>()>;
    static void SetSinkFactory(SinkFactory factory);

private:
    void OnEnded(const IAudioSink* source);
    /// Stops and lets go of the playback; it is deleted later, never inside its own notice.
    void Retire();

    std::unique_ptr<IAudioSink> m_sink;
    std::unique_ptr<IAudioSink> m_retired;
    Callback m_callback;
    void* m_context = nullptr;
    std::optional<std::u16string> m_name;
    std::uint32_t m_tag = 0;
};
