#include "output/slideshow/SlideMedia.h"

#include <algorithm>
#include <filesystem>
#include <mutex>
#include <system_error>

#ifdef ORQUIL_SLIDESHOW_MEDIA
#include <QAudioOutput>
#include <QAudioDevice>
#include <QMediaDevices>
#include <QMediaPlayer>
#include <QUrl>
#ifdef ORQUIL_SLIDESHOW_VIDEO
#include <QVideoWidget>
#endif
#endif

namespace orquil::slideshow {

namespace {

std::mutex& FactoryLock()
{
    static std::mutex lock;
    return lock;
}

SlideMediaPlayerFactory& Factory()
{
    static SlideMediaPlayerFactory factory;
    return factory;
}

#ifdef ORQUIL_SLIDESHOW_MEDIA
class QtMediaPlayer : public ISlideMediaPlayer {
public:
    QtMediaPlayer()
    {
        m_player.setAudioOutput(&m_output);
        QObject::connect(&m_player, &QMediaPlayer::mediaStatusChanged, [this](QMediaPlayer::MediaStatus status) {
            if ((status == QMediaPlayer::EndOfMedia || status == QMediaPlayer::InvalidMedia) && onEnded)
                onEnded();
        });
    }
    bool Open(const std::u16string& path) override
    {
        m_player.setSource(QUrl::fromLocalFile(QString::fromStdU16String(path)));
        return m_player.error() == QMediaPlayer::NoError;
    }
    void Play() override { m_player.play(); }
    void Pause() override { m_player.pause(); }
    void Stop() override { m_player.stop(); }
    void SetVolume(double gain) override { m_output.setVolume(static_cast<float>(gain)); }

private:
    QAudioOutput m_output;
    QMediaPlayer m_player;
};
#endif

#if defined(ORQUIL_SLIDESHOW_MEDIA) && defined(ORQUIL_SLIDESHOW_VIDEO)
class QtSlideVideo : public ISlideVideo {
public:
    ~QtSlideVideo() override
    {
        m_player.stop();
        delete m_widget;
    }
    bool Open(const std::u16string& path, QWidget* parent, const QRect& area, bool stretch) override
    {
        m_widget = new QVideoWidget(parent);
        m_widget->setAspectRatioMode(stretch ? Qt::IgnoreAspectRatio : Qt::KeepAspectRatio);
        m_widget->setAttribute(Qt::WA_TransparentForMouseEvents);
        m_widget->setGeometry(area);
        m_widget->show();
        m_player.setAudioOutput(&m_output);
        m_player.setVideoOutput(m_widget);
        QObject::connect(&m_player, &QMediaPlayer::mediaStatusChanged, [this](QMediaPlayer::MediaStatus status) {
            if ((status == QMediaPlayer::EndOfMedia || status == QMediaPlayer::InvalidMedia) && onEnded)
                onEnded();
        });
        m_player.setSource(QUrl::fromLocalFile(QString::fromStdU16String(path)));
        return m_player.error() == QMediaPlayer::NoError;
    }
    void Play() override { m_player.play(); }
    void Pause() override { m_player.pause(); }
    void Stop() override { m_player.stop(); }
    void Rewind() override
    {
        m_player.pause();
        m_player.setPosition(0);
    }
    void SetVolume(double gain) override { m_output.setVolume(static_cast<float>(gain)); }

private:
    QAudioOutput m_output;
    QMediaPlayer m_player;
    QVideoWidget* m_widget = nullptr;
};
#endif

SlideVideoFactory& VideoFactory()
{
    static SlideVideoFactory factory;
    return factory;
}

} // namespace

void SetSlideVideoFactory(SlideVideoFactory factory)
{
    const std::lock_guard guard(FactoryLock());
    VideoFactory() = std::move(factory);
}

std::unique_ptr<ISlideVideo> MakeSlideVideo()
{
    {
        const std::lock_guard guard(FactoryLock());
        if (VideoFactory())
            return VideoFactory()();
    }
#if defined(ORQUIL_SLIDESHOW_MEDIA) && defined(ORQUIL_SLIDESHOW_VIDEO)
    return std::make_unique<QtSlideVideo>();
#else
    return nullptr;
#endif
}

void SetSlideMediaPlayerFactory(SlideMediaPlayerFactory factory)
{
    const std::lock_guard guard(FactoryLock());
    Factory() = std::move(factory);
}

std::unique_ptr<ISlideMediaPlayer> MakeSlideMediaPlayer()
{
    {
        const std::lock_guard guard(FactoryLock());
        if (Factory())
            return Factory()();
    }
#ifdef ORQUIL_SLIDESHOW_MEDIA
    return std::make_unique<QtMediaPlayer>();
#else
    return nullptr;
#endif
}

bool HasAudioOutput()
{
#ifdef ORQUIL_SLIDESHOW_MEDIA
    return !QMediaDevices::defaultAudioOutput().isNull();
#else
    return false;
#endif
}

std::vector<std::u16string> ListMusicFiles(const std::u16string& folder)
{
    std::vector<std::u16string> files;
    if (folder.empty())
        return files;
    std::error_code error;
    for (const auto& item : std::filesystem::directory_iterator(std::filesystem::path(folder), error)) {
        std::error_code kindError;
        if (!item.is_regular_file(kindError))
            continue;
        std::u16string extension = item.path().extension().u16string();
        for (char16_t& c : extension)
            if (c >= u'A' && c <= u'Z')
                c = static_cast<char16_t>(c - u'A' + u'a');
        if (extension == u".mp3" || extension == u".wav" || extension == u".wma")
            files.push_back(item.path().u16string());
    }
    std::sort(files.begin(), files.end());
    return files;
}

} // namespace orquil::slideshow
