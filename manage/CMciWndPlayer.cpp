/*
 * Plays a file through a sink taken from the installed factory or else from the media module. Play
 * retires the previous sink, ties the new one's finished handler to OnEnded and reports the start;
 * Stop and Close both retire the sink, but only Stop reports it. A retired sink is parked in
 * m_retired until another replaces it, Init drops it or the player goes, so retiring does not
 * delete the sink just stopped.
 */
#include "manage/CMciWndPlayer.h"

#include "platform/base/Text.h"
#include "platform/lang/LanguageBundle.h"
#include "platform/sound/MediaLibrary.h"
#include "platform/window/PromptService.h"

#include <QString>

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
    static CMciWndPlayer::SinkFactory factory;
    return factory;
}

/// Over the media module's player; without the module (player null) nothing plays, and the
/// player says it cannot play the file.
class MediaPlayerSink final : public IAudioSink {
public:
    explicit MediaPlayerSink(std::unique_ptr<orquil::media::IMediaPlayer> player) : m_player(std::move(player))
    {
        if (!m_player)
            return;
        m_player->SetListener([this](orquil::media::MediaEvent event) {
            // Only a status event that finds the player at its end counts. m_finished is read when
            // the event comes, so emptying it silences the sink.
            if (event == orquil::media::MediaEvent::Status && m_player->Status() == orquil::media::MediaStatus::End &&
                m_finished)
                m_finished();
        });
    }
    ~MediaPlayerSink() override
    {
        // The listener captures this, and m_finished is destroyed before m_player, so the listener
        // is detached before either goes.
        if (m_player)
            m_player->SetListener({});
    }
    bool Play(const std::u16string& path) override
    {
        if (!m_player || !m_player->SetSource(path))
            return false;
        m_player->Play();
        return !m_player->HasError();
    }
    void Stop() override
    {
        if (m_player)
            m_player->Stop();
    }
    bool IsPlaying() const override { return m_player && m_player->State() == orquil::media::Playback::Playing; }
    void SetFinishedHandler(std::function<void()> handler) override { m_finished = std::move(handler); }

private:
    std::unique_ptr<orquil::media::IMediaPlayer> m_player;
    std::function<void()> m_finished;
};

} // namespace

std::unique_ptr<IAudioSink> MakeAudioSink()
{
    if (SinkFactorySlot())
        return SinkFactorySlot()();
    orquil::media::IMediaLibrary* library = orquil::media::OpenMediaLibrary();
    return std::make_unique<MediaPlayerSink>(library ? library->MakePlayer() : nullptr);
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
    // Close parks the open sink in m_retired, so the reset has to follow it to destroy that sink
    // as well.
    Close();
    m_retired.reset();
    m_callback = nullptr;
    m_context = nullptr;
    m_tag = 0;
}

void CMciWndPlayer::Retire()
{
    if (!m_sink)
        return;
    // Emptied before Stop, so that an end reported while stopping does not reach OnEnded.
    m_sink->SetFinishedHandler({});
    m_sink->Stop();
    m_retired = std::move(m_sink);
}

bool CMciWndPlayer::Play(const std::u16string& path, const std::optional<std::u16string>& name, std::uint32_t tag,
                         Callback callback, void* context)
{
    m_name.reset();
    // A playback replaced here gets no kStopped: its call-back is already overwritten when Retire
    // runs.
    m_callback = std::move(callback);
    m_context = context;
    Retire();
    if (!CanOpen(path))
        return false;
    m_sink = MakeAudioSink();
    if (!m_sink)
        return false;
    // Identifies this playback: OnEnded compares it with m_sink to tell whether a newer one has
    // taken over.
    const IAudioSink* source = m_sink.get();
    m_sink->SetFinishedHandler([this, source] { OnEnded(source); });
    if (!m_sink->Play(path)) {
        // The file opened but did not start: a sink that cannot play it at all is the same here.
        // The message keeps to 79 characters, as its formatting buffer always allowed.
        const QString format = QString::fromStdU16String(orquil::lang::LoadString(kCannotPlayText));
        // Cut after the number is in: a format of 80 characters with one %d shrinks to 79 and
        // loses nothing.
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
        // If sink A ends and the call-back starts B, m_sink is B, and B's name and tag stay.
        // Without such a call A remains in m_sink, so a later Stop still returns true and reports
        // kStopped.
        m_name.reset();
        m_tag = 0;
    }
}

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
