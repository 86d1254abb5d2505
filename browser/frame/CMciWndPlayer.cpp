/*
 * Plays one sound file at a time through a replaceable audio sink and reports start, stop and
 * natural end to one call-back. Play retires the previous sink, checks that the file can be read,
 * builds a new sink and records name and tag once that sink has started. The sink's address
 * travels with the start and end notices, so an end can be matched to its own playback. A retired
 * sink stays in m_retired until another replaces it or Init drops it.
 */
#include "browser/frame/CMciWndPlayer.h"

#include "platform/base/Text.h"
#include "platform/lang/LanguageBundle.h"
#include "platform/window/PromptService.h"

#include <QAudioOutput>
#include <QMediaPlayer>
#include <QString>
#include <QUrl>

#include <unistd.h>

namespace {

constexpr UINT kCannotPlayText = 606;
constexpr UINT kProgramTitle = 2;
// The error code the failed start reports: the sink gives no code of its own.
constexpr int kStartFailed = 1;

bool CanOpen(const std::u16string& path)
{
    return !path.empty() && ::access(orquil::text::Utf16ToUtf8(path).c_str(), R_OK) == 0;
}

CMciWndPlayer::SinkFactory& SinkFactorySlot()
{
    // Built on first use, so a factory can be installed during static initialisation without
    // depending on link order.
    static CMciWndPlayer::SinkFactory factory;
    return factory;
}

class MediaPlayerSink final : public IAudioSink {
public:
    MediaPlayerSink()
    {
        m_player.setAudioOutput(&m_output);
        QObject::connect(&m_player, &QMediaPlayer::mediaStatusChanged, [this](QMediaPlayer::MediaStatus status) {
            // Loading and buffering changes pass by here; only reaching the end of the media calls
            // the handler.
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
        // The result covers just the errors already raised when play returns.
        return m_player.error() == QMediaPlayer::NoError;
    }
    void Stop() override { m_player.stop(); }
    bool IsPlaying() const override { return m_player.playbackState() == QMediaPlayer::PlayingState; }
    void SetFinishedHandler(std::function<void()> handler) override { m_finished = std::move(handler); }

private:
    // Declared before the player, so the player is destroyed first and never outlives its output.
    QAudioOutput m_output;
    QMediaPlayer m_player;
    std::function<void()> m_finished;
};

} // namespace

std::unique_ptr<IAudioSink> MakeAudioSink()
{
    return SinkFactorySlot() ? SinkFactorySlot()() : std::make_unique<MediaPlayerSink>();
}

void CMciWndPlayer::SetSinkFactory(SinkFactory factory)
{
    SinkFactorySlot() = std::move(factory);
}

CMciWndPlayer::~CMciWndPlayer()
{
    Close();
}

void CMciWndPlayer::Init()
{
    Close();
    // Close has just moved the current sink into m_retired, so this has to follow it.
    m_retired.reset();
    m_callback = nullptr;
    m_context = nullptr;
    m_tag = 0;
}

void CMciWndPlayer::Retire()
{
    if (!m_sink)
        return;
    // The handler goes before the stop, so stopping cannot be reported as a natural end.
    m_sink->SetFinishedHandler({});
    m_sink->Stop();
    m_retired = std::move(m_sink);
}

bool CMciWndPlayer::Play(const std::u16string& path, const std::optional<std::u16string>& name, std::uint32_t tag,
                         Callback callback, void* context)
{
    m_name.reset();
    m_callback = std::move(callback);
    m_context = context;
    // Retire calls no call-back: the replaced playback gets no stop notice, even if the new file
    // then cannot be opened.
    Retire();
    if (!CanOpen(path))
        return false;
    m_sink = MakeAudioSink();
    if (!m_sink)
        return false;
    const IAudioSink* source = m_sink.get();
    // Set before Play, so the end of a very short file is not missed.
    m_sink->SetFinishedHandler([this, source] { OnEnded(source); });
    if (!m_sink->Play(path)) {
        // The file opened but did not start: a sink that cannot play it at all is the same here.
        // The message keeps to 79 characters, as its formatting buffer always allowed.
        const QString format = QString::fromStdU16String(orquil::lang::LoadString(kCannotPlayText));
        const std::u16string text =
            QString(format).replace(QStringLiteral("%d"), QString::number(kStartFailed)).left(79).toStdU16String();
        const std::u16string caption = orquil::lang::LoadString(kProgramTitle);
        MessageBoxW(nullptr, text.c_str(), caption.c_str(), MB_OK);
        Retire();
        return false;
    }
    m_name = name;
    m_tag = tag;
    if (m_callback)
        m_callback(m_context, kStarted, source);
    return true;
}

void CMciWndPlayer::OnEnded(const IAudioSink* source)
{
    if (m_callback)
        m_callback(m_context, kEnded, source);
    // The call-back may have started another playback: only the ended one's marks go.
    if (m_sink.get() == source || !m_sink) {
        m_name.reset();
        m_tag = 0;
    }
}

// True also for a playback that had already ended, because OnEnded keeps its sink. The call-back
// is cleared after its stop notice.
bool CMciWndPlayer::Stop()
{
    m_name.reset();
    m_tag = 0;
    bool closed = false;
    if (m_sink) {
        Retire();
        closed = true;
        if (m_callback)
            m_callback(m_context, kStopped, nullptr);
    }
    m_callback = nullptr;
    m_context = nullptr;
    return closed;
}

bool CMciWndPlayer::IsPlaying() const
{
    return m_sink && m_sink->IsPlaying();
}

void CMciWndPlayer::Close()
{
    Retire();
    m_name.reset();
}
