/*
 * Plays one media file at a time inside a widget and keeps buttons, slider and status text in step
 * with the player. Clicks and owner calls only send commands to the player; its events come back
 * through the listener to OnMediaEvent, which moves the slider and then has UpdateState work out
 * the rest from the player and m_file. When the media library does not open, m_player stays null
 * for the widget's whole life, and the public methods still work without playing anything.
 */
#include "imageview/audio/CMediaPlayer2.h"

#include "platform/sound/MediaLibrary.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QSlider>
#include <QStyle>
#include <QVBoxLayout>

using orquil::media::MediaEvent;
using orquil::media::MediaStatus;
using orquil::media::Playback;

namespace {

// Cuts to whole seconds and never carries minutes into hours: 3725000 ms gives 3725 s, shown as
// 62:05.
QString Clock(qint64 ms)
{
    const qint64 seconds = ms / 1000;
    return QStringLiteral("%1:%2").arg(seconds / 60).arg(seconds % 60, 2, 10, QLatin1Char('0'));
}

} // namespace

CMediaPlayer2::CMediaPlayer2(QWidget* parent) : QWidget(parent)
{
    orquil::media::IMediaLibrary* library = orquil::media::OpenMediaLibrary();
    if (library)
        m_player = library->MakePlayer();
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(2);
    // Without the module the surface is an empty window, so that the switches still lay it out.
    m_video = library ? library->MakeVideoSurface(this, false) : new QWidget(this);
    layout->addWidget(m_video, 1);

    m_controls = new QWidget(this);
    auto* row = new QHBoxLayout(m_controls);
    row->setContentsMargins(0, 0, 0, 0);
    m_play = new QPushButton(m_controls);
    m_play->setIcon(style()->standardIcon(QStyle::SP_MediaPlay));
    m_stop = new QPushButton(m_controls);
    m_stop->setIcon(style()->standardIcon(QStyle::SP_MediaStop));
    m_position = new QSlider(Qt::Horizontal, m_controls);
    row->addWidget(m_play);
    row->addWidget(m_stop);
    row->addWidget(m_position, 1);
    layout->addWidget(m_controls);

    m_status = new QLabel(this);
    layout->addWidget(m_status);

    connect(m_play, &QPushButton::clicked, this, [this] { Play(); });
    connect(m_stop, &QPushButton::clicked, this, [this] { Stop(); });
    if (m_player) {
        m_player->SetVideoSurface(m_video);
        // sliderMoved comes only while the user holds the handle, so the setValue calls that
        // follow playback do not seek. Slider values are milliseconds.
        connect(m_position, &QSlider::sliderMoved, this, [this](int ms) { m_player->SetPosition(ms); });
        m_player->SetListener([this](MediaEvent event) { OnMediaEvent(event); });
    }

    // A control as it comes: it starts what it loads and shows its picture and its buttons.
    m_switches = {{kAutoStartProperty, true},
                  {kShowDisplayProperty, true},
                  {kShowControlsProperty, true},
                  {kShowStatusBarProperty, false}};
    ApplySwitches();
    UpdateState();
}

CMediaPlayer2::~CMediaPlayer2()
{
    if (!m_player)
        return;
    // The listener goes first, so that stopping cannot call back into an object being destroyed.
    // The surface is detached while m_video still exists; QWidget deletes it later, as a child.
    m_player->SetListener({});
    m_player->Stop();
    m_player->SetVideoSurface(nullptr);
}

void CMediaPlayer2::OnMediaEvent(MediaEvent event)
{
    switch (event) {
    case MediaEvent::Duration:
        m_position->setRange(0, static_cast<int>(m_player->Duration()));
        break;
    case MediaEvent::Position:
        if (!m_position->isSliderDown())
            m_position->setValue(static_cast<int>(m_player->Position()));
        break;
    // Auto-start is read when this event arrives, so the switch must be set before the file
    // finishes loading; turning it on later starts nothing.
    case MediaEvent::Status:
        // Loaded with auto-start on: the file plays as soon as it can.
        if (m_player->Status() == MediaStatus::Loaded && GetBoolProperty(kAutoStartProperty) &&
            m_player->State() == Playback::Stopped && !m_file.empty())
            m_player->Play();
        break;
    default:
        break;
    }
    UpdateState();
}

bool CMediaPlayer2::Create(const std::u16string& windowName, const QRect& rect, QWidget* parent, int controlId)
{
    if (parent == nullptr)
        return false;
    setParent(parent);
    setWindowTitle(QString::fromStdU16String(windowName));
    setObjectName(QStringLiteral("control%1").arg(controlId));
    setGeometry(rect);
    return true;
}

// Looks the number up instead of indexing, so an unknown one, kFileNameProperty included, adds no
// entry to the map.
bool CMediaPlayer2::SetBoolProperty(int dispatchId, bool value)
{
    const auto found = m_switches.find(dispatchId);
    if (found == m_switches.end())
        return false;
    found->second = value;
    ApplySwitches();
    return true;
}

bool CMediaPlayer2::GetBoolProperty(int dispatchId) const
{
    const auto found = m_switches.find(dispatchId);
    return found != m_switches.end() && found->second;
}

void CMediaPlayer2::ApplySwitches()
{
    m_video->setVisible(GetBoolProperty(kShowDisplayProperty));
    m_controls->setVisible(GetBoolProperty(kShowControlsProperty));
    m_status->setVisible(GetBoolProperty(kShowStatusBarProperty));
}

void CMediaPlayer2::SetFileName(const std::u16string& path)
{
    // Stored before the player is touched, because OnMediaEvent and UpdateState read it if an
    // event arrives during Stop or SetSource.
    m_file = path;
    if (m_player) {
        m_player->Stop();
        // An empty name lets go of the file, so that its owner may delete it.
        m_player->SetSource(path);
    }
    m_position->setValue(0);
    UpdateState();
}

// Leaves the buttons alone; they change when the player's event reaches UpdateState.
void CMediaPlayer2::Play()
{
    if (m_file.empty() || !m_player)
        return;
    // A file that has run to its end starts again from the beginning.
    if (m_player->Status() == MediaStatus::End)
        m_player->SetPosition(0);
    m_player->Play();
}

void CMediaPlayer2::Stop()
{
    if (m_player)
        m_player->Stop();
}

bool CMediaPlayer2::IsPlaying() const
{
    return m_player && m_player->State() == Playback::Playing;
}

void CMediaPlayer2::UpdateState()
{
    if (!m_player) {
        // A file it cannot play: the status line names the module that is missing.
        m_play->setEnabled(false);
        m_stop->setEnabled(false);
        m_position->setEnabled(false);
        m_status->setText(m_file.empty() ? QString() : QString::fromStdU16String(orquil::media::MediaLibraryError()));
        return;
    }
    // A file the player reports an error for counts as not loaded: the controls go off and the
    // status text is empty.
    const bool loaded = !m_file.empty() && !m_player->HasError();
    // Playing leaves only stop enabled and stopped only play; a paused file has both.
    m_play->setEnabled(loaded && !IsPlaying());
    m_stop->setEnabled(loaded && m_player->State() != Playback::Stopped);
    m_position->setEnabled(loaded && m_player->IsSeekable());
    // At 65000 of 125000 ms this reads 1:05 / 2:05.
    m_status->setText(loaded ? Clock(m_player->Position()) + QStringLiteral(" / ") + Clock(m_player->Duration())
                             : QString());
}
