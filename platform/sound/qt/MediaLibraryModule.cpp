// The media module: players over QMediaPlayer with their own sound output, video surfaces, the
// default output's presence and the sound system. Its one entry point is all it exports.

#include "platform/sound/qt/QtSoundSystem.h"

#include <QAudioDevice>
#include <QAudioOutput>
#include <QMediaDevices>
#include <QMediaPlayer>
#include <QUrl>
#include <QVideoWidget>

namespace orquil::media {

namespace {

class QtMediaPlayer final : public IMediaPlayer {
public:
    QtMediaPlayer()
    {
        m_player.setAudioOutput(&m_output);
        QObject::connect(&m_player, &QMediaPlayer::durationChanged, [this] { Tell(MediaEvent::Duration); });
        QObject::connect(&m_player, &QMediaPlayer::positionChanged, [this] { Tell(MediaEvent::Position); });
        QObject::connect(&m_player, &QMediaPlayer::playbackStateChanged, [this] { Tell(MediaEvent::Playback); });
        QObject::connect(&m_player, &QMediaPlayer::mediaStatusChanged, [this] { Tell(MediaEvent::Status); });
        QObject::connect(&m_player, &QMediaPlayer::errorOccurred, [this] { Tell(MediaEvent::Error); });
    }
    ~QtMediaPlayer() override
    {
        m_listener = nullptr;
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
    void SetVideoSurface(QWidget* surface) override { m_player.setVideoOutput(qobject_cast<QVideoWidget*>(surface)); }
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

    QAudioOutput m_output;
    QMediaPlayer m_player;
    std::function<void(MediaEvent)> m_listener;
};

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
};

} // namespace

} // namespace orquil::media

extern "C" __attribute__((visibility("default"))) orquil::media::IMediaLibrary* OrquilMediaLibrary()
{
    static orquil::media::QtMediaLibrary library;
    return &library;
}
