// The media module: players over QMediaPlayer with their own sound output, video surfaces, the
// default output's presence, the sound system and the tags a file gives a player. Its one entry
// point is all it exports.

#include "platform/sound/qt/QtSoundSystem.h"

#include <QAudioDevice>
#include <QAudioOutput>
#include <QCoreApplication>
#include <QEventLoop>
#include <QMediaDevices>
#include <QMediaMetaData>
#include <QMediaPlayer>
#include <QThread>
#include <QTimer>
#include <QUrl>
#include <QVideoSink>
#include <QVideoWidget>

#include <algorithm>
#include <memory>

namespace orquil::media {

namespace {

class QtMediaPlayer final : public IMediaPlayer {
public:
    QtMediaPlayer()
    {
        // Without an output device the backend's render thread writes into a sink it never
        // opened and crashes: such a player plays silently.
        if (!QMediaDevices::audioOutputs().isEmpty())
            m_player.setAudioOutput(&m_output);
        QObject::connect(&m_player, &QMediaPlayer::durationChanged, [this] { Tell(MediaEvent::Duration); });
        QObject::connect(&m_player, &QMediaPlayer::positionChanged, [this] { Tell(MediaEvent::Position); });
        QObject::connect(&m_player, &QMediaPlayer::playbackStateChanged, [this] { Tell(MediaEvent::Playback); });
        QObject::connect(&m_player, &QMediaPlayer::mediaStatusChanged, [this] { Tell(MediaEvent::Status); });
        QObject::connect(&m_player, &QMediaPlayer::errorOccurred, [this] { Tell(MediaEvent::Error); });
        QObject::connect(&m_player, &QMediaPlayer::metaDataChanged, [this] { TellVideoSize(); });
        QObject::connect(&m_player, &QMediaPlayer::sourceChanged, [this] { TellVideoSize(); });
    }
    ~QtMediaPlayer() override
    {
        m_listener = nullptr;
        QObject::disconnect(m_sinkSize);
        m_player.stop();
        m_player.setVideoOutput(nullptr);
    }

    bool SetSource(const std::u16string& path) override
    {
        m_player.setSource(path.empty() ? QUrl() : QUrl::fromLocalFile(QString::fromStdU16String(path)));
        return m_player.error() == QMediaPlayer::NoError;
    }
    std::u16string Source() const override
    {
        const QUrl source = m_player.source();
        return source.isEmpty() ? std::u16string() : source.toLocalFile().toStdU16String();
    }
    void Play() override { m_player.play(); }
    void Pause() override { m_player.pause(); }
    void Stop() override { m_player.stop(); }
    void SetPosition(std::int64_t ms) override { m_player.setPosition(ms); }
    std::int64_t Position() const override { return m_player.position(); }
    std::int64_t Duration() const override { return m_player.duration(); }
    bool IsSeekable() const override { return m_player.isSeekable(); }
    void SetVolume(float gain) override { m_output.setVolume(gain); }
    void SetVideoSurface(QWidget* surface) override
    {
        QObject::disconnect(m_sinkSize);
        auto* widget = qobject_cast<QVideoWidget*>(surface);
        m_player.setVideoOutput(widget);
        // A back end that names no resolution still gives the sink its pictures; the sink may be
        // fed on a thread of the back end's, so the size is told on the player's.
        if (widget)
            m_sinkSize = QObject::connect(widget->videoSink(), &QVideoSink::videoSizeChanged, &m_player,
                                          [this] { TellVideoSize(); }, Qt::QueuedConnection);
        TellVideoSize();
    }
    PictureSize VideoSize() const override
    {
        QSize size = m_player.metaData().value(QMediaMetaData::Resolution).toSize();
        if (!size.isValid() || size.isEmpty())
            if (const QVideoSink* sink = m_player.videoSink())
                size = sink->videoSize();
        if (!size.isValid() || size.isEmpty())
            return {};
        return {size.width(), size.height()};
    }
    Playback State() const override
    {
        switch (m_player.playbackState()) {
        case QMediaPlayer::PlayingState:
            return Playback::Playing;
        case QMediaPlayer::PausedState:
            return Playback::Paused;
        default:
            return Playback::Stopped;
        }
    }
    MediaStatus Status() const override
    {
        switch (m_player.mediaStatus()) {
        case QMediaPlayer::LoadingMedia:
            return MediaStatus::Loading;
        case QMediaPlayer::LoadedMedia:
            return MediaStatus::Loaded;
        case QMediaPlayer::StalledMedia:
        case QMediaPlayer::BufferingMedia:
        case QMediaPlayer::BufferedMedia:
            return MediaStatus::Buffering;
        case QMediaPlayer::EndOfMedia:
            return MediaStatus::End;
        case QMediaPlayer::InvalidMedia:
            return MediaStatus::Invalid;
        default:
            return MediaStatus::NoMedia;
        }
    }
    bool HasError() const override { return m_player.error() != QMediaPlayer::NoError; }
    std::u16string ErrorText() const override { return m_player.errorString().toStdU16String(); }
    void SetListener(std::function<void(MediaEvent)> listener) override { m_listener = std::move(listener); }

private:
    void Tell(MediaEvent event)
    {
        if (m_listener)
            m_listener(event);
    }
    /// Tells the size only when it changed: the metadata is told again as more of it is read.
    void TellVideoSize()
    {
        const PictureSize size = VideoSize();
        if (size == m_toldSize)
            return;
        m_toldSize = size;
        Tell(MediaEvent::VideoSize);
    }

    QAudioOutput m_output;
    QMediaPlayer m_player;
    std::function<void(MediaEvent)> m_listener;
    QMetaObject::Connection m_sinkSize;
    PictureSize m_toldSize;
};

std::u16string TextOf(const QMediaMetaData& data, QMediaMetaData::Key key)
{
    const QVariant value = data.value(key);
    const QString text = value.typeId() == QMetaType::QStringList ? value.toStringList().join(u"; ")
                                                                  : value.toString();
    return text.toStdU16String();
}

/// Loads the file in a player of this thread's own, without a sound output, and waits for it
/// within the limit.
std::optional<MediaTags> AskPlayer(const QString& path, std::chrono::milliseconds limit)
{
    QMediaPlayer player;
    QEventLoop loop;
    QTimer timer;
    timer.setSingleShot(true);
    QObject::connect(&timer, &QTimer::timeout, &loop, &QEventLoop::quit);
    QObject::connect(&player, &QMediaPlayer::mediaStatusChanged, &loop, [&](QMediaPlayer::MediaStatus status) {
        if (status == QMediaPlayer::LoadedMedia || status == QMediaPlayer::InvalidMedia)
            loop.quit();
    });
    QObject::connect(&player, &QMediaPlayer::errorOccurred, &loop, &QEventLoop::quit);
    player.setSource(QUrl::fromLocalFile(path));
    if (player.mediaStatus() != QMediaPlayer::LoadedMedia && player.error() == QMediaPlayer::NoError) {
        timer.start(static_cast<int>(limit.count()));
        loop.exec();
    }
    if (player.mediaStatus() != QMediaPlayer::LoadedMedia)
        return std::nullopt;
    const QMediaMetaData data = player.metaData();
    MediaTags tags;
    tags.durationMs = std::max<qint64>(player.duration(), 0);
    if (const QVariant rate = data.value(QMediaMetaData::VideoFrameRate); rate.isValid() && rate.toDouble() > 0)
        tags.frameRate = rate.toDouble();
    tags.artist = TextOf(data, QMediaMetaData::ContributingArtist);
    if (tags.artist.empty())
        tags.artist = TextOf(data, QMediaMetaData::AlbumArtist);
    tags.title = TextOf(data, QMediaMetaData::Title);
    tags.album = TextOf(data, QMediaMetaData::AlbumTitle);
    tags.comment = TextOf(data, QMediaMetaData::Comment);
    return tags;
}

class QtMediaLibrary final : public IMediaLibrary {
public:
    std::unique_ptr<IMediaPlayer> MakePlayer() override { return std::make_unique<QtMediaPlayer>(); }
    QWidget* MakeVideoSurface(QWidget* parent, bool stretch) override
    {
        auto* surface = new QVideoWidget(parent);
        surface->setAspectRatioMode(stretch ? Qt::IgnoreAspectRatio : Qt::KeepAspectRatio);
        return surface;
    }
    bool HasAudioOutput() override { return !QMediaDevices::defaultAudioOutput().isNull(); }
    sound::ISoundSystem& SoundSystem() override { return sound::QtSoundSystemInstance(); }
    std::optional<MediaTags> Probe(const std::u16string& path, std::chrono::milliseconds limit) override
    {
        if (QCoreApplication::instance() == nullptr)
            return std::nullopt;
        // The backend's loading needs an event loop; a thread of its own keeps the caller's loop
        // out of it, and the limit ends the wait for a backend that never answers.
        const QString name = QString::fromStdU16String(path);
        std::optional<MediaTags> tags;
        std::unique_ptr<QThread> probe(QThread::create([&] { tags = AskPlayer(name, limit); }));
        probe->start();
        probe->wait();
        return tags;
    }
};

} // namespace

} // namespace orquil::media

extern "C" __attribute__((visibility("default"))) orquil::media::IMediaLibrary* OrquilMediaLibrary()
{
    static orquil::media::QtMediaLibrary library;
    return &library;
}
