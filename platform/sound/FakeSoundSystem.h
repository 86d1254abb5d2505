#pragma once
// A sound system for tests: time moves only when the test advances its clock; playing buffers
// move their cursor and capture rings fill with a known pattern by the format's byte rate.

#include "platform/sound/SoundSystem.h"

#include <set>

namespace orquil::sound {

class FakeSoundSystem : public ISoundSystem {
public:
    FakeSoundSystem();
    ~FakeSoundSystem() override;

    bool HasPlaybackDevice() override { return playbackDevice; }
    std::vector<CaptureDeviceInfo> EnumerateCaptureDevices() override { return devices; }
    bool SupportsCaptureFormat(const CaptureDeviceId& device, const WaveFormat& format) override;
    HRESULT CreatePlaybackBuffer(const WaveFormat& format, std::uint32_t bytes,
                                 std::unique_ptr<IPlaybackBuffer>& buffer) override;
    HRESULT CreateCaptureBuffer(const CaptureDeviceId& device, const WaveFormat& format, std::uint32_t bytes,
                                std::unique_ptr<ICaptureBuffer>& buffer) override;
    void SetNotificationHandler(std::function<void()> handler) override { m_handler = std::move(handler); }

    /// Moves time on: playing buffers advance (stopping at their end), capturing rings fill.
    void AdvanceMs(std::uint32_t ms);
    /// Takes every playback buffer's memory away (its bytes become garbage until restored).
    void LoseBuffers(int restoreAttemptsThatFail = 0);
    /// The capture device goes away: capturing stops and the ring stays as it is.
    void DisconnectCapture();
    /// The byte the ring receives at a running offset of the recording.
    static std::uint8_t PatternByte(std::uint64_t index) { return static_cast<std::uint8_t>(index * 7 + 3); }

    bool playbackDevice = true;
    std::vector<CaptureDeviceInfo> devices;
    /// Table indexes of the capture formats the devices accept (all by default).
    std::set<int> supportedFormats;
    int restoresCalled = 0;
    /// Called at every format probe, before its answer.
    std::function<void()> onFormatProbe;
    /// The device the last capture ring was made on.
    CaptureDeviceId lastCaptureDevice{};

    class Playback;
    class Capture;

private:
    friend class Playback;
    friend class Capture;
    void Notify();
    bool Accepts(const WaveFormat& format) const;

    std::function<void()> m_handler;
    std::set<Playback*> m_playbacks;
    std::set<Capture*> m_captures;
    bool m_disconnected = false;
    int m_failingRestores = 0;
};

/// Installs a fake system for a scope.
class CScopedFakeSound {
public:
    CScopedFakeSound() : m_previous(SetSoundSystem(&system)) {}
    ~CScopedFakeSound() { SetSoundSystem(m_previous); }
    CScopedFakeSound(const CScopedFakeSound&) = delete;
    CScopedFakeSound& operator=(const CScopedFakeSound&) = delete;

    FakeSoundSystem system;

private:
    ISoundSystem* m_previous;
};

} // namespace orquil::sound
