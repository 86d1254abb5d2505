#pragma once
// The capture ring of 50 blocks and its draining into the file being recorded.

#include "platform/sound/SoundSystem.h"
#include "imageview/audio/CRiffWaveFile.h"

#include <memory>

inline constexpr std::uint32_t kCaptureBlocks = 50;

/// 1024 bytes below 8192 bytes a second, else an eighth of a second, as whole sample frames.
std::uint32_t CaptureBlockBytes(const orquil::sound::WaveFormat& format);

class CCaptureRing {
public:
    /// Makes the ring for the format on the device, with a notification at every block's end.
    HRESULT Create(orquil::sound::ISoundSystem& system, const orquil::sound::CaptureDeviceId& device,
                   const orquil::sound::WaveFormat& format);
    void Release();
    HRESULT Start();
    HRESULT Stop();
    /// Writes the whole blocks recorded since the last drain; 1 with nothing to drain into.
    HRESULT Drain(CRiffWaveFile* file);

    orquil::sound::ICaptureBuffer* GetBuffer() const { return m_buffer.get(); }
    std::uint32_t GetBlockBytes() const { return m_blockBytes; }
    std::uint32_t GetBufferBytes() const { return m_bufferBytes; }
    std::uint32_t GetReadOffset() const { return m_readOffset; }

private:
    std::unique_ptr<orquil::sound::ICaptureBuffer> m_buffer;
    std::uint32_t m_blockBytes = 0;
    std::uint32_t m_bufferBytes = 0;
    std::uint32_t m_readOffset = 0;
};
