// The sound system over Qt Multimedia: a playback buffer plays its bytes through a QAudioSink
// from the cursor on, a capture ring is filled from a QAudioSource in push mode. A timer of the
// owning thread turns passed positions into notifications.

#include "platform/sound/qt/QtSoundSystem.h"

#include <QAudioDevice>
#include <QAudioFormat>
#include <QAudioSink>
#include <QAudioSource>
#include <QBuffer>
#include <QCryptographicHash>
#include <QMediaDevices>
#include <QTimer>

#include <algorithm>

namespace orquil::sound {

namespace {

constexpr int kPollMs = 10;

QAudioFormat ToQt(const WaveFormat& format)
{
    QAudioFormat qt;
    qt.setSampleRate(static_cast<int>(format.samplesPerSec));
    qt.setChannelCount(format.channels);
    // Every width but 8 is taken as 16-bit here, so callers test Playable() before they use the
    // result.
    qt.setSampleFormat(format.bitsPerSample == 8 ? QAudioFormat::UInt8 : QAudioFormat::Int16);
    return qt;
}

bool Playable(const WaveFormat& format)
{
    return format.formatTag == kWaveFormatPcm && (format.bitsPerSample == 8 || format.bitsPerSample == 16) &&
           format.channels >= 1 && format.channels <= 2 && format.samplesPerSec > 0 && format.blockAlign > 0;
}

// Derives the id from the device's own id by MD5, whose 16 bytes fill it. The same device gives
// the same id each time, so FindInput can look it up again without a stored table.
CaptureDeviceId IdOf(const QAudioDevice& device)
{
    CaptureDeviceId id{};
    const QByteArray hash = QCryptographicHash::hash(device.id(), QCryptographicHash::Md5);
    std::copy_n(reinterpret_cast<const std::uint8_t*>(hash.constData()), std::min<qsizetype>(16, hash.size()),
                id.begin());
    return id;
}

QAudioDevice FindInput(const CaptureDeviceId& id)
{
    // An id of zeros stands for the default input. An id that matches no present device yields a
    // null QAudioDevice, which the callers test with isNull().
    if (std::all_of(id.begin(), id.end(), [](std::uint8_t b) { return b == 0; }))
        return QMediaDevices::defaultAudioInput();
    for (const QAudioDevice& device : QMediaDevices::audioInputs())
        if (IdOf(device) == id)
            return device;
    return {};
}

class QtSoundSystem;

// Plays a fixed block of bytes. Each Play() makes a new sink that starts at m_start, and Stop()
// folds the sink's progress back into m_start, so playing again resumes where it stopped.
class QtPlayback : public IPlaybackBuffer {
public:
    QtPlayback(const WaveFormat& format, std::uint32_t bytes, std::function<void()>* handler)
        : m_format(format), m_bytes(static_cast<qsizetype>(bytes), '\0'), m_handler(handler)
    {
        m_poll.setInterval(kPollMs);
        QObject::connect(&m_poll, &QTimer::timeout, [this] { Poll(); });
    }
    ~QtPlayback() override { Stop(); }

    const WaveFormat& GetFormat() const override { return m_format; }
    std::uint32_t GetByteSize() const override { return static_cast<std::uint32_t>(m_bytes.size()); }
    std::uint8_t* Data() override { return reinterpret_cast<std::uint8_t*>(m_bytes.data()); }
    bool IsLost() const override { return false; }
    HRESULT Restore() override { return S_OK; }
    HRESULT Play() override
    {
        // Stopping first moves m_start to the cursor, so Play() on a buffer that is already
        // playing goes on from there instead of starting over.
        Stop();
        const QAudioDevice device = QMediaDevices::defaultAudioOutput();
        if (device.isNull())
            return E_FAIL;
        m_sink = std::make_unique<QAudioSink>(device, ToQt(m_format));
        // QBuffer takes new data only while closed. It gets just the bytes from m_start on, so the
        // sink's processed time counts from that offset and Cursor() has to add m_start.
        m_source.close();
        m_source.setData(m_bytes.mid(m_start));
        m_source.open(QIODevice::ReadOnly);
        m_sink->start(&m_source);
        if (m_sink->error() != QAudio::NoError) {
            m_sink.reset();
            return E_FAIL;
        }
        // Positions before the starting offset do not count as passed in this run.
        m_last = m_start;
        m_poll.start();
        return S_OK;
    }
    HRESULT Stop() override
    {
        if (m_sink) {
            // The cursor has to be read before the sink goes, since it is worked out from the
            // sink's processed time.
            m_start = Cursor();
            m_sink->stop();
            m_sink.reset();
        }
        m_poll.stop();
        return S_OK;
    }
    bool IsPlaying() const override
    {
        return m_sink && m_sink->state() != QAudio::StoppedState && Cursor() < GetByteSize();
    }
    std::uint32_t GetCurrentPosition() const override { return m_sink ? Cursor() : m_start; }
    HRESULT SetCurrentPosition(std::uint32_t offset) override
    {
        // The state is read before Stop() drops the sink, and m_start is set after it, because
        // Stop() writes the old cursor there. The Stop() inside Play() then finds no sink and
        // leaves the new offset alone.
        const bool playing = IsPlaying();
        Stop();
        m_start = std::min(offset, GetByteSize());
        return playing ? Play() : S_OK;
    }
    void SetNotificationPositions(std::vector<std::uint32_t> offsets) override { m_positions = std::move(offsets); }

private:
    std::uint32_t Cursor() const
    {
        if (!m_sink)
            return m_start;
        // Processed time becomes bytes, rounded down to a whole frame. With 88200 bytes a second
        // and 4-byte frames, 100030 microseconds give 8822 bytes, cut to 8820. The product is
        // taken in 64 bits, as 32 would overflow within the first second.
        const std::uint64_t played =
            static_cast<std::uint64_t>(m_sink->processedUSecs()) * m_format.avgBytesPerSec / 1'000'000;
        const std::uint64_t aligned = played - played % std::max<std::uint16_t>(1, m_format.blockAlign);
        return static_cast<std::uint32_t>(std::min<std::uint64_t>(m_start + aligned, GetByteSize()));
    }
    void Poll()
    {
        const std::uint32_t now = Cursor();
        // An idle sink has run out of data, so it counts as the end just as a cursor at the last
        // byte does.
        const bool ended = !m_sink || m_sink->state() == QAudio::IdleState || now >= GetByteSize();
        bool passed = false;
        // The range is half open: with m_last 0 and now 4000, position 0 is reported in this tick
        // and 4000 in a later one, so no position is reported by two neighbouring ticks.
        for (std::uint32_t position : m_positions)
            passed = passed || (position >= m_last && position < now);
        m_last = now;
        if (ended) {
            m_start = std::min(now, GetByteSize());
            m_poll.stop();
            if (m_sink)
                m_sink->stop();
            passed = true;
        }
        // The handler is called once a tick, however many positions were passed, and the end
        // counts as a notification even when no position is set.
        if (passed && m_handler && *m_handler)
            (*m_handler)();
    }

    WaveFormat m_format;
    QByteArray m_bytes;
    // Points at the sound system's handler, so a handler set later also reaches buffers already
    // made. The sound system has to outlive the buffer.
    std::function<void()>* m_handler;
    std::unique_ptr<QAudioSink> m_sink;
    QBuffer m_source;
    QTimer m_poll;
    std::vector<std::uint32_t> m_positions;
    // Byte offset at which the current or next run starts; Cursor() adds what the sink has played
    // since.
    std::uint32_t m_start = 0;
    std::uint32_t m_last = 0;
};

// Records into a ring that is overwritten from the front when full. The source signals new data,
// Take() copies it in and moves m_write on, and readers fetch it with CopyOut() before the ring
// comes round again.
class QtCapture : public ICaptureBuffer {
public:
    QtCapture(const QAudioDevice& device, const WaveFormat& format, std::uint32_t bytes, std::function<void()>* handler)
        : m_device(device), m_format(format), m_ring(bytes, 0), m_handler(handler)
    {
    }
    ~QtCapture() override { Stop(); }

    const WaveFormat& GetFormat() const override { return m_format; }
    std::uint32_t GetBufferBytes() const override { return static_cast<std::uint32_t>(m_ring.size()); }
    HRESULT Start() override
    {
        Stop();
        m_source = std::make_unique<QAudioSource>(m_device, ToQt(m_format));
        QIODevice* input = m_source->start();
        if (!input || m_source->error() != QAudio::NoError) {
            m_source.reset();
            return DSERR_NODRIVER;
        }
        QObject::connect(input, &QIODevice::readyRead, [this, input] { Take(input); });
        QObject::connect(m_source.get(), &QAudioSource::stateChanged, [this](QAudio::State) {
            // An ordinary stop changes the state too, so only a change that carries an error marks
            // the device as lost. The handler is then called so that its owner can ask
            // IsDeviceLost().
            if (m_source && m_source->error() != QAudio::NoError) {
                m_lost = true;
                if (m_handler && *m_handler)
                    (*m_handler)();
            }
        });
        return S_OK;
    }
    HRESULT Stop() override
    {
        if (m_source) {
            m_source->stop();
            m_source.reset();
        }
        return S_OK;
    }
    bool IsCapturing() const override { return m_source && !m_lost; }
    // This is the write cursor: the bytes just before it are the newest ones recorded.
    std::uint32_t GetReadPosition() const override { return m_write; }
    void CopyOut(std::uint32_t offset, std::uint32_t count, std::uint8_t* destination) const override
    {
        // Reading wraps at the ring's end: with 1000 bytes, offset 900 and count 200 give bytes
        // 900 to 999, then 0 to 99. An empty ring copies nothing, which also avoids a modulo by
        // zero.
        for (std::uint32_t i = 0; i < count && !m_ring.empty(); ++i)
            destination[i] = m_ring[(offset + i) % m_ring.size()];
    }
    void SetNotificationPositions(std::vector<std::uint32_t> offsets) override { m_positions = std::move(offsets); }
    bool IsDeviceLost() const override { return m_lost; }

private:
    void Take(QIODevice* input)
    {
        const QByteArray data = input->readAll();
        if (data.isEmpty() || m_ring.empty())
            return;
        const std::uint32_t from = m_write;
        for (char byte : data) {
            m_ring[m_write] = static_cast<std::uint8_t>(byte);
            m_write = static_cast<std::uint32_t>((m_write + 1) % m_ring.size());
        }
        // A block as long as the ring passes every position, which the cursors alone cannot show:
        // in a ring of 1000, 1100 bytes from 100 end at 200 and would look like 100 bytes.
        bool passed = static_cast<std::size_t>(data.size()) >= m_ring.size();
        // Without a wrap the passed range is [from, m_write). With one it is two pieces: from 900
        // to 100 covers 900 up to the end and 0 to 99.
        for (std::uint32_t position : m_positions)
            passed = passed ||
                     (from < m_write ? position >= from && position < m_write : position >= from || position < m_write);
        if (passed && m_handler && *m_handler)
            (*m_handler)();
    }

    QAudioDevice m_device;
    WaveFormat m_format;
    std::vector<std::uint8_t> m_ring;
    std::function<void()>* m_handler;
    std::unique_ptr<QAudioSource> m_source;
    std::vector<std::uint32_t> m_positions;
    std::uint32_t m_write = 0;
    bool m_lost = false;
};

class QtSoundSystem : public ISoundSystem {
public:
    bool HasPlaybackDevice() override { return !QMediaDevices::defaultAudioOutput().isNull(); }
    std::vector<CaptureDeviceInfo> EnumerateCaptureDevices() override
    {
        std::vector<CaptureDeviceInfo> devices;
        CaptureDeviceInfo primary;
        // The first entry stands for the default input and gets no id of its own; the real devices
        // follow.
        primary.description = u"Primary Sound Capture Driver";
        devices.push_back(primary);
        for (const QAudioDevice& device : QMediaDevices::audioInputs()) {
            CaptureDeviceInfo info;
            info.description = device.description().toStdU16String();
            info.hasId = true;
            info.id = IdOf(device);
            devices.push_back(info);
        }
        return devices;
    }
    bool SupportsCaptureFormat(const CaptureDeviceId& id, const WaveFormat& format) override
    {
        const QAudioDevice device = FindInput(id);
        return Playable(format) && !device.isNull() && device.isFormatSupported(ToQt(format));
    }
    HRESULT CreatePlaybackBuffer(const WaveFormat& format, std::uint32_t bytes,
                                 std::unique_ptr<IPlaybackBuffer>& buffer) override
    {
        // A refused request leaves the caller's buffer pointer as it was.
        if (!Playable(format) || bytes == 0)
            return DSERR_BADFORMAT;
        buffer = std::make_unique<QtPlayback>(format, bytes, &m_handler);
        return S_OK;
    }
    HRESULT CreateCaptureBuffer(const CaptureDeviceId& id, const WaveFormat& format, std::uint32_t bytes,
                                std::unique_ptr<ICaptureBuffer>& buffer) override
    {
        const QAudioDevice device = FindInput(id);
        if (device.isNull() || bytes == 0 || !Playable(format) || !device.isFormatSupported(ToQt(format)))
            return DSERR_BADFORMAT;
        buffer = std::make_unique<QtCapture>(device, format, bytes, &m_handler);
        return S_OK;
    }
    void SetNotificationHandler(std::function<void()> handler) override { m_handler = std::move(handler); }

private:
    std::function<void()> m_handler;
};

} // namespace

ISoundSystem& QtSoundSystemInstance()
{
    // Lives until the program ends, which the buffers' pointers to its m_handler rely on.
    static QtSoundSystem qt;
    return qt;
}

} // namespace orquil::sound
