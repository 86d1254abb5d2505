#pragma once
// The sound devices the annotation editor plays and records with: a playback buffer holding a
// whole sound, a capture ring, and position notifications. Notifications arrive on the thread
// that owns the sound system (the user-interface thread), never on a device thread.

#include "platform/sound/WaveFormat.h"

#include <array>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace orquil::sound {

/// The buffer's memory was taken back by the device and must be restored and refilled.
inline constexpr HRESULT DSERR_BUFFERLOST = static_cast<HRESULT>(0x88780096u);
/// The capture device went away while it recorded.
inline constexpr HRESULT DSERR_NODRIVER = static_cast<HRESULT>(0x88780078u);
inline constexpr HRESULT DSERR_BADFORMAT = static_cast<HRESULT>(0x88780064u);

using CaptureDeviceId = std::array<std::uint8_t, 16>;

struct CaptureDeviceInfo {
    std::u16string description;
    bool hasId = false; // the system's default device comes without an identifier
    CaptureDeviceId id{};
};

/// One whole sound in device memory.
class IPlaybackBuffer {
public:
    virtual ~IPlaybackBuffer() = default;
    virtual const WaveFormat& GetFormat() const = 0;
    virtual std::uint32_t GetByteSize() const = 0;
    /// Direct access to the bytes; valid until the buffer goes.
    virtual std::uint8_t* Data() = 0;
    virtual bool IsLost() const = 0;
    /// S_OK, or DSERR_BUFFERLOST while the device still holds the memory.
    virtual HRESULT Restore() = 0;
    virtual HRESULT Play() = 0;
    /// Stops where it is; the cursor stays.
    virtual HRESULT Stop() = 0;
    virtual bool IsPlaying() const = 0;
    virtual std::uint32_t GetCurrentPosition() const = 0;
    virtual HRESULT SetCurrentPosition(std::uint32_t offset) = 0;
    /// Byte offsets whose passing calls the system's notification handler.
    virtual void SetNotificationPositions(std::vector<std::uint32_t> offsets) = 0;
};

/// A ring that the device fills while capturing.
class ICaptureBuffer {
public:
    virtual ~ICaptureBuffer() = default;
    virtual const WaveFormat& GetFormat() const = 0;
    virtual std::uint32_t GetBufferBytes() const = 0;
    /// Starts filling the ring, wrapping around.
    virtual HRESULT Start() = 0;
    virtual HRESULT Stop() = 0;
    virtual bool IsCapturing() const = 0;
    /// The offset up to which the ring holds recorded data.
    virtual std::uint32_t GetReadPosition() const = 0;
    /// The ring's bytes from offset, wrapping at its end.
    virtual void CopyOut(std::uint32_t offset, std::uint32_t count, std::uint8_t* destination) const = 0;
    virtual void SetNotificationPositions(std::vector<std::uint32_t> offsets) = 0;
    /// Whether the device disappeared while it recorded.
    virtual bool IsDeviceLost() const = 0;
};

class ISoundSystem {
public:
    virtual ~ISoundSystem() = default;
    /// Whether a playback device exists; false makes the editor refuse to open.
    virtual bool HasPlaybackDevice() = 0;
    virtual std::vector<CaptureDeviceInfo> EnumerateCaptureDevices() = 0;
    /// An all-zero id is the default capture device.
    virtual bool SupportsCaptureFormat(const CaptureDeviceId& device, const WaveFormat& format) = 0;
    virtual HRESULT CreatePlaybackBuffer(const WaveFormat& format, std::uint32_t bytes,
                                         std::unique_ptr<IPlaybackBuffer>& buffer) = 0;
    virtual HRESULT CreateCaptureBuffer(const CaptureDeviceId& device, const WaveFormat& format, std::uint32_t bytes,
                                        std::unique_ptr<ICaptureBuffer>& buffer) = 0;
    /// Called at every notification position of any buffer; one handler at a time.
    virtual void SetNotificationHandler(std::function<void()> handler) = 0;
};

/// The process's sound system: the one a test installed, else Qt Multimedia's from the media
/// module (MediaLibrary.h), opened at the first call; without the module, one with no device.
ISoundSystem& GetSoundSystem();
/// Installs a system for tests (null puts Qt Multimedia's back); answers the previous one.
ISoundSystem* SetSoundSystem(ISoundSystem* system);

} // namespace orquil::sound
