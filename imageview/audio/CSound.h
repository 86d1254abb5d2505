#pragma once
// A whole WAV file in one playback buffer of the sound system, refilled from the file when the
// device takes the buffer's memory away.

#include "platform/sound/SoundSystem.h"
#include "imageview/audio/CRiffWaveFile.h"

#include <memory>
#include <string>

class CSound {
public:
    CSound(std::unique_ptr<orquil::sound::IPlaybackBuffer> buffer, std::uint32_t bytes,
           std::unique_ptr<CRiffWaveFile> file);
    virtual ~CSound();

    /// Plays from the cursor (restoring and refilling a lost buffer first).
    HRESULT Play();
    HRESULT Stop();
    HRESULT Rewind();
    bool IsPlaying() const;
    std::uint32_t GetByteSize() const;
    const orquil::sound::WaveFormat* GetBufferFormat() const;
    /// The buffer for direct access to the bytes and the cursor; null without one.
    orquil::sound::IPlaybackBuffer* GetBuffer() const { return m_buffer.get(); }
    /// Makes sure the bytes are there (restoring a lost buffer); the bytes or null.
    std::uint8_t* Lock();

private:
    HRESULT RestoreBuffer();
    HRESULT FillBufferWithSound();

    std::uint32_t m_bufferBytes;
    std::unique_ptr<CRiffWaveFile> m_waveFile;
    std::unique_ptr<orquil::sound::IPlaybackBuffer> m_buffer;
};

/// Loads the file into a new playback buffer: E_INVALIDARG without a path, E_FAIL for a file
/// that cannot be read or holds no data, the device's failure otherwise.
HRESULT CreateSoundFromFile(orquil::sound::ISoundSystem& system, std::unique_ptr<CSound>& sound,
                            const std::u16string& path);
