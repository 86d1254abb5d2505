/*
 * Plays a WAV file from a device buffer and keeps the file open, so that the buffer can be filled
 * again after the device has taken its memory. CreateSoundFromFile opens the file, creates a
 * buffer of whole frames and hands both to a CSound, which fills the buffer at once. Play and Lock
 * check for a lost buffer and go through FillBufferWithSound, which restores the memory before
 * copying.
 */
#include "imageview/audio/CSound.h"

#include <algorithm>
#include <chrono>
#include <cstring>
#include <thread>

namespace {

// A device that never gives the memory back must not hang the editor.
constexpr int kMaxRestoreAttempts = 100;

} // namespace

CSound::CSound(std::unique_ptr<orquil::sound::IPlaybackBuffer> buffer, std::uint32_t bytes,
               std::unique_ptr<CRiffWaveFile> file)
    : m_bufferBytes(bytes), m_waveFile(std::move(file)), m_buffer(std::move(buffer))
{
    FillBufferWithSound();
    if (m_buffer)
        m_buffer->SetCurrentPosition(0);
}

CSound::~CSound()
{
    // Playback ends before the buffer is released, and the file is closed last.
    if (m_buffer)
        m_buffer->Stop();
    m_buffer.reset();
    if (m_waveFile)
        m_waveFile->Close();
}

// S_FALSE means that nothing was lost and S_OK that the memory came back; both pass as success in
// FillBufferWithSound. Waiting blocks the calling thread for about a second at most: 100 tries, 10
// ms apart.
HRESULT CSound::RestoreBuffer()
{
    if (!m_buffer)
        return CO_E_NOTINITIALIZED;
    if (!m_buffer->IsLost())
        return S_FALSE;
    for (int attempt = 0; attempt < kMaxRestoreAttempts; ++attempt) {
        const HRESULT status = m_buffer->Restore();
        if (status != orquil::sound::DSERR_BUFFERLOST)
            return SUCCEEDED(status) ? S_OK : status;
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    return orquil::sound::DSERR_BUFFERLOST;
}

// Starts again from the file's first sample each time, so bytes changed directly in the buffer do
// not survive a refill.
HRESULT CSound::FillBufferWithSound()
{
    if (!m_buffer)
        return CO_E_NOTINITIALIZED;
    const HRESULT restored = RestoreBuffer();
    if (FAILED(restored))
        return restored;
    std::uint8_t* bytes = m_buffer->Data();
    const std::uint32_t size = m_buffer->GetByteSize();
    // Stays 0 without a file or when the rewind fails, which makes the whole buffer silence.
    std::uint32_t read = 0;
    if (m_waveFile && SUCCEEDED(m_waveFile->Rewind()))
        m_waveFile->Read(bytes, size, &read);
    const orquil::sound::WaveFormat& format = m_buffer->GetFormat();
    // Fills what the file did not supply: 600 bytes read into 1000 leave 400. Eight-bit samples
    // are unsigned with their midpoint at 0x80, so zeros would not be silence there.
    std::memset(bytes + read, format.bitsPerSample == 8 ? 0x80 : 0, size - read);
    return S_OK;
}

HRESULT CSound::Play()
{
    if (!m_buffer)
        return CO_E_NOTINITIALIZED;
    if (m_buffer->IsLost()) {
        // Taken before the refill and set again after it, so that playback goes on from the same
        // place.
        const std::uint32_t cursor = m_buffer->GetCurrentPosition();
        const HRESULT filled = FillBufferWithSound();
        if (FAILED(filled))
            return filled;
        m_buffer->SetCurrentPosition(cursor);
    }
    return m_buffer->Play();
}

HRESULT CSound::Stop()
{
    return m_buffer ? m_buffer->Stop() : CO_E_NOTINITIALIZED;
}

HRESULT CSound::Rewind()
{
    return m_buffer ? m_buffer->SetCurrentPosition(0) : CO_E_NOTINITIALIZED;
}

bool CSound::IsPlaying() const
{
    return m_buffer && m_buffer->IsPlaying();
}

std::uint32_t CSound::GetByteSize() const
{
    return m_buffer ? m_buffer->GetByteSize() : 0;
}

const orquil::sound::WaveFormat* CSound::GetBufferFormat() const
{
    return m_buffer ? &m_buffer->GetFormat() : nullptr;
}

// The bytes, refilled from the file if they were lost; null if that fails.
std::uint8_t* CSound::Lock()
{
    if (!m_buffer)
        return nullptr;
    if (m_buffer->IsLost() && FAILED(FillBufferWithSound()))
        return nullptr;
    return m_buffer->Data();
}

HRESULT CreateSoundFromFile(orquil::sound::ISoundSystem& system, std::unique_ptr<CSound>& sound,
                            const std::u16string& path)
{
    if (path.empty())
        return E_INVALIDARG;
    auto file = std::make_unique<CRiffWaveFile>();
    // A file with a valid header but an empty data chunk is refused as well.
    if (FAILED(file->OpenForReading(path)) || file->GetDataSize() == 0 || !file->GetFormat())
        return E_FAIL;
    const orquil::sound::WaveFormat format = *file->GetFormat();
    // Only whole sample frames are kept, so no edit can start inside a frame.
    const std::uint32_t align = std::max<std::uint16_t>(1, format.blockAlign);
    // With 4-byte frames, 1003 bytes of data become 1000; 3 bytes become 0 and are refused below.
    // The minimum of 1 above avoids a remainder by zero.
    const std::uint32_t bytes = file->GetDataSize() - file->GetDataSize() % align;
    if (bytes == 0)
        return E_FAIL;
    std::unique_ptr<orquil::sound::IPlaybackBuffer> buffer;
    const HRESULT created = system.CreatePlaybackBuffer(format, bytes, buffer);
    if (FAILED(created))
        return created;
    // The caller's pointer is replaced only here, so a failed load leaves the previous sound in
    // place.
    sound = std::make_unique<CSound>(std::move(buffer), bytes, std::move(file));
    return S_OK;
}
