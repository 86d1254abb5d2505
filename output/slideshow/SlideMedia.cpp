/*
 * Makes the show's sound and video players, from an installed factory if there is one and
 * otherwise from the media library, and lists a folder's music. The two adapter classes forward
 * calls to a library player and turn its listener events into onEnded and onNativeSize. These
 * callbacks run on whatever thread the player reports from, so the receiver has to move to its
 * own. One lock guards both factories.
 */
#include "output/slideshow/SlideMedia.h"

#include <algorithm>
#include <filesystem>
#include <mutex>
#include <system_error>

#include "platform/sound/MediaLibrary.h"

#include <QWidget>

namespace orquil::slideshow {

namespace {

// A function-local static is made on first use, under the language's own locking, so no start-up
// order between source files matters.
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

/// Tells the show when the media ended, or could not be played at all, and (with onNativeSize)
/// when a video's picture size became known.
void OnEndOrInvalid(media::IMediaPlayer& player, const std::function<void()>& onEnded,
                    const std::function<void()>* onNativeSize = nullptr)
{
    // The listener refers to the player and the callbacks instead of copying them. Callbacks
    // assigned or cleared later therefore take effect, but the listener must be removed before the
    // objects die, as both destructors do.
    player.SetListener([&player, &onEnded, onNativeSize](media::MediaEvent event) {
        const media::MediaStatus status = player.Status();
        if (event == media::MediaEvent::Status &&
            (status == media::MediaStatus::End || status == media::MediaStatus::Invalid) && onEnded)
            onEnded();
        // Sound players pass no size callback, and a video's may still be empty, so both are
        // tested.
        if (event == media::MediaEvent::VideoSize && onNativeSize && *onNativeSize)
            (*onNativeSize)();
    });
}

class ModuleMediaPlayer : public ISlideMediaPlayer {
public:
    explicit ModuleMediaPlayer(std::unique_ptr<media::IMediaPlayer> player) : m_player(std::move(player))
    {
        // onEnded is still empty here; the listener looks at it again at every event.
        OnEndOrInvalid(*m_player, onEnded);
    }
    // The listener uses both the player and onEnded, so it goes before either is destroyed.
    ~ModuleMediaPlayer() override { m_player->SetListener({}); }
    bool Open(const std::u16string& path) override { return m_player->SetSource(path); }
    void Play() override { m_player->Play(); }
    void Pause() override { m_player->Pause(); }
    void Stop() override { m_player->Stop(); }
    void SetVolume(double gain) override { m_player->SetVolume(static_cast<float>(gain)); }

private:
    std::unique_ptr<media::IMediaPlayer> m_player;
};

class ModuleSlideVideo : public ISlideVideo {
public:
    ModuleSlideVideo(media::IMediaLibrary& library, std::unique_ptr<media::IMediaPlayer> player)
        : m_library(library), m_player(std::move(player))
    {
    }
    ~ModuleSlideVideo() override
    {
        // The order matters: without a listener, the status change from Stop reaches nobody, and
        // the player lets go of the surface before the widget is deleted. If Open was never called
        // the widget is null, which delete accepts.
        m_player->SetListener({});
        m_player->Stop();
        m_player->SetVideoSurface(nullptr);
        delete m_widget;
    }
    bool Open(const std::u16string& path, QWidget* parent, const QRect& area, bool stretch) override
    {
        m_widget = m_library.MakeVideoSurface(parent, stretch);
        // Clicks and moves over the video pass through to the show's window, which handles them.
        m_widget->setAttribute(Qt::WA_TransparentForMouseEvents);
        m_widget->setGeometry(area);
        m_widget->show();
        m_player->SetVideoSurface(m_widget);
        // Surface and listener are in place before the source is set, so an early failure or size
        // event is not missed.
        OnEndOrInvalid(*m_player, onEnded, &onNativeSize);
        return m_player->SetSource(path);
    }
    void Play() override { m_player->Play(); }
    void Pause() override { m_player->Pause(); }
    void Stop() override { m_player->Stop(); }
    void Rewind() override
    {
        // Paused first, so that playback does not run on from the new position.
        m_player->Pause();
        m_player->SetPosition(0);
    }
    void SetVolume(double gain) override { m_player->SetVolume(static_cast<float>(gain)); }
    void SetArea(const QRect& area) override
    {
        if (m_widget)
            m_widget->setGeometry(area);
    }
    QSize NativeSize() const override
    {
        const media::PictureSize size = m_player->VideoSize();
        return {size.width, size.height};
    }

private:
    media::IMediaLibrary& m_library;
    std::unique_ptr<media::IMediaPlayer> m_player;
    QWidget* m_widget = nullptr;
};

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
        // The lock is let go before the library is opened. The factory itself runs under it and
        // must not call back into the setters or makers here, as the mutex is not recursive.
        const std::lock_guard guard(FactoryLock());
        if (VideoFactory())
            return VideoFactory()();
    }
    // Without the media module a video slide shows nothing and ends at once.
    media::IMediaLibrary* library = media::OpenMediaLibrary();
    return library ? std::make_unique<ModuleSlideVideo>(*library, library->MakePlayer()) : nullptr;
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
    media::IMediaLibrary* library = media::OpenMediaLibrary();
    // Null without a library; the show then goes on without this sound.
    return library ? std::make_unique<ModuleMediaPlayer>(library->MakePlayer()) : nullptr;
}

bool HasAudioOutput()
{
    media::IMediaLibrary* library = media::OpenMediaLibrary();
    return library && library->HasAudioOutput();
}

std::vector<std::u16string> ListMusicFiles(const std::u16string& folder)
{
    std::vector<std::u16string> files;
    if (folder.empty())
        return files;
    std::error_code error;
    // With the error code, a missing or unreadable folder gives an empty list instead of an
    // exception.
    for (const auto& item : std::filesystem::directory_iterator(std::filesystem::path(folder), error)) {
        // An entry whose kind cannot be read is skipped without ending the listing.
        std::error_code kindError;
        if (!item.is_regular_file(kindError))
            continue;
        std::u16string extension = item.path().extension().u16string();
        // Only A to Z are lowered, whatever the locale: ".MP3" matches ".mp3".
        for (char16_t& c : extension)
            if (c >= u'A' && c <= u'Z')
                c = static_cast<char16_t>(c - u'A' + u'a');
        if (extension == u".mp3" || extension == u".wav" || extension == u".wma")
            files.push_back(item.path().u16string());
    }
    // Directory order is unspecified. The sort compares code units, so "B.mp3" comes before
    // "a.mp3".
    std::sort(files.begin(), files.end());
    return files;
}

} // namespace orquil::slideshow
