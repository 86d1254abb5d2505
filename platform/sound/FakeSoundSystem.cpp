/*
 * Imitates sound devices without hardware or threads, so a test decides when playback moves and
 * recording fills. Buffers handed out by the create calls enter themselves in the owner's sets,
 * and the owner reaches them there to advance time, lose memory or disconnect. Control comes back
 * to the program through one notification handler, called on the caller's own stack. Buffers keep
 * a reference to the owner and erase themselves from its sets when destroyed, so the owner must
 * outlive them.
 */
#include "platform/sound/FakeSoundSystem.h"

#include <algorithm>

namespace orquil::sound {

namespace {

bool Crossed(std::uint32_t from, std::uint32_t to, std::uint32_t size, std::uint32_t position)
{
    // The bytes passed are (from, to], wrapping at the ring's size.
    if (from == to)
        return false;
    if (from < to)
        return position >= from && position < to;
    // Here the step wrapped. With size 100, from 90 and to 10, positions 90 to 99 and 0 to 9
    // count.
    return position >= from || position < to || size == 0;
}

} // namespace

class FakeSoundSystem::Playback : public IPlaybackBuffer {
public:
    Playback(FakeSoundSystem& owner, const WaveFormat& format, std::uint32_t bytes)
        : m_owner(owner), m_format(format), m_bytes(bytes, 0)
    {
        m_owner.m_playbacks.insert(this);
    }
    ~Playback() override { m_owner.m_playbacks.erase(this); }

    const WaveFormat& GetFormat() const override { return m_format; }
    std::uint32_t GetByteSize() const override { return static_cast<std::uint32_t>(m_bytes.size()); }
    std::uint8_t* Data() override { return m_bytes.data(); }
    bool IsLost() const override { return m_lost; }
    HRESULT Restore() override
    {
        ++m_owner.restoresCalled;
        // The count of failures is shared by the owner's playback buffers. After LoseBuffers(2)
        // the first two calls fail, whichever buffers make them, and the third succeeds. Success
        // clears the lost flag but leaves the garbage bytes, so the caller must refill them.
        if (m_owner.m_failingRestores > 0) {
            --m_owner.m_failingRestores;
            return DSERR_BUFFERLOST;
        }
        m_lost = false;
        return S_OK;
    }
    HRESULT Play() override
    {
        if (m_lost)
            return DSERR_BUFFERLOST;
        m_playing = true;
        return S_OK;
    }
    HRESULT Stop() override
    {
        m_playing = false;
        return S_OK;
    }
    bool IsPlaying() const override { return m_playing; }
    std::uint32_t GetCurrentPosition() const override { return m_cursor; }
    HRESULT SetCurrentPosition(std::uint32_t offset) override
    {
        // An offset past the end is clamped to the byte size, which keeps the cursor within 0 to
        // size.
        m_cursor = std::min(offset, GetByteSize());
        return S_OK;
    }
    void SetNotificationPositions(std::vector<std::uint32_t> offsets) override { m_positions = std::move(offsets); }

    void Lose()
    {
        m_lost = true;
        m_playing = false;
        // A recognisable filler replaces the sound, so a caller that restores without refilling
        // can be caught by its bytes.
        std::fill(m_bytes.begin(), m_bytes.end(), std::uint8_t{0xEE});
    }
    bool Advance(std::uint32_t ms)
    {
        if (!m_playing || m_format.avgBytesPerSec == 0)
            return false;
        // The product is taken in 64 bits because rate times milliseconds can exceed 32. The
        // division drops fractions: at 11025 bytes per second, 1 ms moves 11 bytes, so a thousand
        // such steps move 11000 while one step of 1000 ms moves 11025.
        const std::uint64_t step = std::uint64_t{m_format.avgBytesPerSec} * ms / 1000;
        const std::uint32_t from = m_cursor;
        const std::uint32_t to = static_cast<std::uint32_t>(std::min<std::uint64_t>(from + step, GetByteSize()));
        m_cursor = to;
        // Reaching the end stops playback but leaves the cursor there; playing again from the
        // start needs SetCurrentPosition(0) first.
        if (to >= GetByteSize())
            m_playing = false;
        for (std::uint32_t position : m_positions)
            if (position >= from && position < to)
                return true;
        return false;
    }

private:
    FakeSoundSystem& m_owner;
    WaveFormat m_format;
    std::vector<std::uint8_t> m_bytes;
    std::vector<std::uint32_t> m_positions;
    std::uint32_t m_cursor = 0;
    bool m_playing = false;
    bool m_lost = false;
};

class FakeSoundSystem::Capture : public ICaptureBuffer {
public:
    Capture(FakeSoundSystem& owner, const WaveFormat& format, std::uint32_t bytes)
        : m_owner(owner), m_format(format), m_ring(bytes, 0)
    {
        m_owner.m_captures.insert(this);
    }
    ~Capture() override { m_owner.m_captures.erase(this); }

    const WaveFormat& GetFormat() const override { return m_format; }
    std::uint32_t GetBufferBytes() const override { return static_cast<std::uint32_t>(m_ring.size()); }
    HRESULT Start() override
    {
        if (m_owner.m_disconnected)
            return DSERR_NODRIVER;
        m_capturing = true;
        return S_OK;
    }
    HRESULT Stop() override
    {
        m_capturing = false;
        return S_OK;
    }
    bool IsCapturing() const override { return m_capturing; }
    std::uint32_t GetReadPosition() const override { return m_write; }
    void CopyOut(std::uint32_t offset, std::uint32_t count, std::uint8_t* destination) const override
    {
        // The check for an empty ring prevents a modulo by zero. A count above the ring's size
        // repeats its bytes.
        for (std::uint32_t i = 0; i < count && !m_ring.empty(); ++i)
            destination[i] = m_ring[(offset + i) % m_ring.size()];
    }
    void SetNotificationPositions(std::vector<std::uint32_t> offsets) override { m_positions = std::move(offsets); }
    bool IsDeviceLost() const override { return m_lost; }

    void Disconnect()
    {
        // Read before capturing is cleared, since only a ring that was recording reports the loss.
        // An idle one learns of it when Start fails.
        m_lost = m_capturing;
        m_capturing = false;
    }
    bool Advance(std::uint32_t ms)
    {
        if (!m_capturing || m_ring.empty())
            return false;
        const std::uint64_t count = std::uint64_t{m_format.avgBytesPerSec} * ms / 1000;
        const std::uint32_t from = m_write;
        for (std::uint64_t i = 0; i < count; ++i) {
            // The running total is not reset by Stop or Start, so the pattern continues across
            // pauses and laps: 3, 10, 17 and so on.
            m_ring[m_write] = PatternByte(m_total++);
            m_write = static_cast<std::uint32_t>((m_write + 1) % m_ring.size());
        }
        // A full lap passes every offset, yet may end where it began: 200 bytes into a ring of 100
        // leave from equal to m_write, which Crossed takes for no movement.
        if (count >= m_ring.size())
            return !m_positions.empty();
        for (std::uint32_t position : m_positions)
            if (Crossed(from, m_write, GetBufferBytes(), position))
                return true;
        return false;
    }

private:
    FakeSoundSystem& m_owner;
    WaveFormat m_format;
    std::vector<std::uint8_t> m_ring;
    std::vector<std::uint32_t> m_positions;
    std::uint32_t m_write = 0;
    std::uint64_t m_total = 0;
    bool m_capturing = false;
    bool m_lost = false;
};

FakeSoundSystem::FakeSoundSystem()
{
    CaptureDeviceInfo primary;
    primary.description = u"Primary Sound Capture Driver";
    devices.push_back(primary);
    CaptureDeviceInfo microphone;
    microphone.description = u"Test Microphone";
    microphone.hasId = true;
    microphone.id.fill(0x42);
    devices.push_back(microphone);
    for (int i = 0; i < kCaptureFormatCount; ++i)
        supportedFormats.insert(i);
}

FakeSoundSystem::~FakeSoundSystem() = default;

bool FakeSoundSystem::SupportsCaptureFormat(const CaptureDeviceId&, const WaveFormat& format)
{
    // Runs before the check, so a hook that changes supportedFormats or disconnects the device
    // affects this very answer.
    if (onFormatProbe)
        onFormatProbe();
    return Accepts(format);
}

bool FakeSoundSystem::Accepts(const WaveFormat& format) const
{
    // Disconnection refuses every format, so creating a capture buffer afterwards fails with
    // DSERR_BADFORMAT.
    if (m_disconnected)
        return false;
    for (int index : supportedFormats)
        if (FormatFromIndex(index) == format)
            return true;
    return false;
}

HRESULT FakeSoundSystem::CreatePlaybackBuffer(const WaveFormat& format, std::uint32_t bytes,
                                              std::unique_ptr<IPlaybackBuffer>& buffer)
{
    if (!playbackDevice || bytes == 0 || format.blockAlign == 0)
        return E_FAIL;
    buffer = std::make_unique<Playback>(*this, format, bytes);
    return S_OK;
}

HRESULT FakeSoundSystem::CreateCaptureBuffer(const CaptureDeviceId& device, const WaveFormat& format,
                                             std::uint32_t bytes, std::unique_ptr<ICaptureBuffer>& buffer)
{
    if (bytes == 0 || !Accepts(format))
        return DSERR_BADFORMAT;
    // Recorded only once the request is accepted; a refused one leaves the earlier device in
    // place.
    lastCaptureDevice = device;
    buffer = std::make_unique<Capture>(*this, format, bytes);
    return S_OK;
}

void FakeSoundSystem::AdvanceMs(std::uint32_t ms)
{
    bool notify = false;
    for (Playback* playback : std::vector<Playback*>(m_playbacks.begin(), m_playbacks.end()))
        notify = playback->Advance(ms) || notify;
    for (Capture* capture : std::vector<Capture*>(m_captures.begin(), m_captures.end()))
        notify = capture->Advance(ms) || notify;
    // One call covers the whole step, however many positions were passed. It comes after both
    // loops, so the handler sees every buffer moved and may create or destroy buffers.
    if (notify)
        Notify();
}

void FakeSoundSystem::LoseBuffers(int restoreAttemptsThatFail)
{
    // Replaces any failures still pending. No notification follows; the program finds out from
    // IsLost or a failing Play.
    m_failingRestores = restoreAttemptsThatFail;
    for (Playback* playback : m_playbacks)
        playback->Lose();
}

void FakeSoundSystem::DisconnectCapture()
{
    // Set before the handler runs, so an attempt to restart recording from inside it is already
    // refused.
    m_disconnected = true;
    for (Capture* capture : m_captures)
        capture->Disconnect();
    Notify();
}

void FakeSoundSystem::Notify()
{
    if (m_handler)
        m_handler();
}

} // namespace orquil::sound
