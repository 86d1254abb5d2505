/*
 * Sizes a ring of capture blocks, obtains a buffer of that size from the sound system and copies
 * finished blocks to a wave file. Start, Stop and Drain need a buffer from a successful Create;
 * Release goes back to having none. Successive Drain calls share m_readOffset, which stays on a
 * block boundary.
 */
#include "imageview/audio/SoundCapture.h"

#include <vector>

std::uint32_t CaptureBlockBytes(const orquil::sound::WaveFormat& format)
{
    std::uint32_t block = format.avgBytesPerSec < 8192 ? 1024 : format.avgBytesPerSec / 8;
    // Rounding down keeps frames whole: 176400 bytes a second with 4-byte frames gives 22050,
    // lowered to 22048.
    if (format.blockAlign != 0)
        block -= block % format.blockAlign;
    return block;
}

HRESULT CCaptureRing::Create(orquil::sound::ISoundSystem& system, const orquil::sound::CaptureDeviceId& device,
                             const orquil::sound::WaveFormat& format)
{
    Release();
    m_blockBytes = CaptureBlockBytes(format);
    m_bufferBytes = kCaptureBlocks * m_blockBytes;
    m_readOffset = 0;
    const HRESULT created = system.CreateCaptureBuffer(device, format, m_bufferBytes, m_buffer);
    if (FAILED(created) || !m_buffer) {
        m_buffer.reset();
        return FAILED(created) ? created : E_FAIL;
    }
    std::vector<std::uint32_t> positions;
    for (std::uint32_t k = 1; k <= kCaptureBlocks; ++k)
        positions.push_back(k * m_blockBytes - 1);
    m_buffer->SetNotificationPositions(std::move(positions));
    return S_OK;
}

void CCaptureRing::Release()
{
    m_buffer.reset();
    m_blockBytes = m_bufferBytes = m_readOffset = 0;
}

HRESULT CCaptureRing::Start()
{
    return m_buffer ? m_buffer->Start() : CO_E_NOTINITIALIZED;
}

HRESULT CCaptureRing::Stop()
{
    return m_buffer ? m_buffer->Stop() : CO_E_NOTINITIALIZED;
}

HRESULT CCaptureRing::Drain(CRiffWaveFile* file)
{
    if (!m_buffer || !file || m_blockBytes == 0)
        return 1;
    const std::uint32_t position = m_buffer->GetReadPosition();
    // A negative distance means the position has wrapped. With 22048-byte blocks in a ring of
    // 1102400, offset 1080352 and position 30000 give 52048, cut to two blocks (44096), and the
    // offset moves to 22048.
    std::int64_t n = std::int64_t{position} - m_readOffset;
    if (n < 0)
        n += m_bufferBytes;
    n -= n % m_blockBytes;
    if (n == 0)
        return S_OK;
    std::vector<std::uint8_t> bytes(static_cast<std::size_t>(n));
    m_buffer->CopyOut(m_readOffset, static_cast<std::uint32_t>(n), bytes.data());
    std::uint32_t written = 0;
    const HRESULT status = file->Write(static_cast<std::uint32_t>(n), bytes.data(), &written);
    m_readOffset = static_cast<std::uint32_t>((m_readOffset + n) % m_bufferBytes);
    return status;
}
