/*
 * Plays one sound at a time through an IAudioSink and reports its start and natural end to the
 * callback given with Play. The sink comes from the installed factory or wraps QMediaPlayer, and
 * is kept for later sounds. Its finished handler leads back to OnFinished, which clears the item
 * before telling the owner.
 */
#include "browser/frame/AudioAnnotationPlayer.h"

#include <QAudioOutput>
#include <QMediaPlayer>
#include <QUrl>

namespace {

// A local static is built on first use, so the factory can be set before or after other globals
// exist.
AudioAnnotationPlayer::SinkFactory& SinkFactorySlot()
{
    static AudioAnnotationPlayer::SinkFactory factory;
    return factory;
}

class MediaPlayerSink final : public IAudioSink {
public:
    MediaPlayerSink()
    {
        m_player.setAudioOutput(&m_output);
        QObject::connect(&m_player, &QMediaPlayer::mediaStatusChanged, [this](QMediaPlayer::MediaStatus status) {
            // Calling an empty std::function throws, so the end of a sound is ignored until a
            // handler is set.
            if (status == QMediaPlayer::EndOfMedia && m_finished)
                m_finished();
        });
    }
    bool Play(const std::u16string& path) override
    {
        m_player.setSource(QUrl::fromLocalFile(QString::fromStdU16String(path)));
        if (m_player.error() != QMediaPlayer::NoError)
            return false;
        m_player.play();
        return m_player.error() == QMediaPlayer::NoError;
    }
    void Stop() override { m_player.stop(); }
    bool IsPlaying() const override { return m_player.playbackState() == QMediaPlayer::PlayingState; }
    void SetFinishedHandler(std::function<void()> handler) override { m_finished = std::move(handler); }

private:
    QAudioOutput m_output;
    QMediaPlayer m_player;
    std::function<void()> m_finished;
};

} // namespace

std::unique_ptr<IAudioSink> MakeAudioSink()
{
    return SinkFactorySlot() ? SinkFactorySlot()() : std::make_unique<MediaPlayerSink>();
}

void AudioAnnotationPlayer::SetSinkFactory(SinkFactory factory)
{
    // Players that already hold a sink keep it; the new factory counts from the next MakeAudioSink
    // call.
    SinkFactorySlot() = std::move(factory);
}

AudioAnnotationPlayer::AudioAnnotationPlayer() = default;

AudioAnnotationPlayer::~AudioAnnotationPlayer()
{
    if (m_sink)
        m_sink->Stop();
}

bool AudioAnnotationPlayer::Play(const std::u16string& audioPath, const std::u16string& itemPath,
                                 std::int32_t itemId, Notify notify)
{
    // Stopping first means that a failed start leaves no item and no callback behind.
    Stop();
    if (!m_sink) {
        // Made on first use: a frame that never plays needs no audio device.
        m_sink = MakeAudioSink();
        if (!m_sink)
            return false;
        m_sink->SetFinishedHandler([this] { OnFinished(); });
    }
    if (!m_sink->Play(audioPath))
        return false;
    m_itemPath = itemPath;
    m_itemId = itemId;
    m_notify = std::move(notify);
    if (m_notify)
        m_notify(kStarted, itemId);
    return true;
}

void AudioAnnotationPlayer::Stop()
{
    if (m_sink)
        m_sink->Stop();
    m_itemPath.clear();
    m_itemId = 0;
    // Dropping the callback here means a stopped sound brings no kFinished notice.
    m_notify = nullptr;
}

bool AudioAnnotationPlayer::IsPlaying() const
{
    return m_sink && m_sink->IsPlaying();
}

void AudioAnnotationPlayer::OnFinished()
{
    // The item and callback are taken out first, because the callback may call Play for another
    // item and the clearing must not wipe that new state.
    const std::int32_t item = m_itemId;
    Notify notify = std::move(m_notify);
    m_itemId = 0;
    m_itemPath.clear();
    if (notify)
        notify(kFinished, item);
}
