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

} // namespace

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
