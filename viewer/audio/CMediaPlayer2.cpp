/*
 * Plays a media file in a widget with a picture, a row of buttons with a position slider, and a
 * status line, on top of QMediaPlayer. The buttons and the owner's calls drive the player, and the
 * player's signals come back through UpdateState, which sets what is enabled and the time shown.
 * Auto-start and the visible parts are switches in one map keyed by dispatch id. The file name
 * kept beside the player decides whether anything counts as loaded.
 */
#include "viewer/audio/CMediaPlayer2.h"

#include <QAudioOutput>
#include <QHBoxLayout>
#include <QLabel>
#include <QMediaPlayer>
#include <QPushButton>
#include <QSlider>
#include <QStyle>
#include <QUrl>
#include <QVBoxLayout>
#include <QVideoWidget>

namespace {

// Minutes are not split into hours: 125000 ms gives "2:05" and 3725000 ms gives "62:05".
QString Clock(qint64 ms)
{
    const qint64 seconds = ms / 1000;
    return QStringLiteral("%1:%2").arg(seconds / 60).arg(seconds % 60, 2, 10, QLatin1Char('0'));
}

} // namespace

CMediaPlayer2::CMediaPlayer2(QWidget* parent)
    : QWidget(parent), m_output(std::make_unique<QAudioOutput>()), m_player(std::make_unique<QMediaPlayer>())
{
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(2);
    m_video = new QVideoWidget(this);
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

    m_player->setAudioOutput(m_output.get());
    m_player->setVideoOutput(m_video);
    connect(m_play, &QPushButton::clicked, this, [this] { Play(); });
    connect(m_stop, &QPushButton::clicked, this, [this] { Stop(); });
    // sliderMoved comes only from the user's drag, so the setValue calls that follow playback do
    // not seek the player again. The slider's range is in milliseconds, which lets its value serve
    // as the position unchanged.
    connect(m_position, &QSlider::sliderMoved, this, [this](int ms) { m_player->setPosition(ms); });
    connect(m_player.get(), &QMediaPlayer::durationChanged, this, [this](qint64 ms) {
        m_position->setRange(0, static_cast<int>(ms));
        UpdateState();
    });
    connect(m_player.get(), &QMediaPlayer::positionChanged, this, [this](qint64 ms) {
        // While the user holds the thumb, playback must not pull it away.
        if (!m_position->isSliderDown())
            m_position->setValue(static_cast<int>(ms));
        UpdateState();
    });
    connect(m_player.get(), &QMediaPlayer::playbackStateChanged, this, [this] { UpdateState(); });
    connect(m_player.get(), &QMediaPlayer::mediaStatusChanged, this, [this](QMediaPlayer::MediaStatus status) {
        // Loaded with auto-start on: the file plays as soon as it can.
        if (status == QMediaPlayer::LoadedMedia && GetBoolProperty(kAutoStartProperty) &&
            m_player->playbackState() == QMediaPlayer::StoppedState && !m_file.empty())
            m_player->play();
        UpdateState();
    });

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
    // Stopping can raise signals that reach UpdateState, so it happens here, while the members and
    // child widgets still exist. The video widget is a child that QWidget deletes later, after the
    // player is gone.
    m_player->stop();
    m_player->setVideoOutput(nullptr);
}

bool CMediaPlayer2::Create(const std::u16string& windowName, const QRect& rect, QWidget* parent, int controlId)
{
    if (parent == nullptr)
        return false;
    // Qt hides a widget when its parent changes, and nothing here shows it again.
    setParent(parent);
    setWindowTitle(QString::fromStdU16String(windowName));
    setObjectName(QStringLiteral("control%1").arg(controlId));
    setGeometry(rect);
    return true;
}

bool CMediaPlayer2::SetBoolProperty(int dispatchId, bool value)
{
    // Only the ids entered by the constructor are accepted; an unknown one is refused and not
    // added to the map.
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
    // False means either switched off or unknown.
    return found != m_switches.end() && found->second;
}

// Auto-start has no part here: it is read when a file reports itself loaded, so changing it later
// does not start or stop a file already loaded.
void CMediaPlayer2::ApplySwitches()
{
    m_video->setVisible(GetBoolProperty(kShowDisplayProperty));
    m_controls->setVisible(GetBoolProperty(kShowControlsProperty));
    m_status->setVisible(GetBoolProperty(kShowStatusBarProperty));
}

void CMediaPlayer2::SetFileName(const std::u16string& path)
{
    m_player->stop();
    // Set before setSource, because the status handler starts the file only when this name is not
    // empty.
    m_file = path;
    // An empty name lets go of the file, so that its owner may delete it.
    m_player->setSource(path.empty() ? QUrl() : QUrl::fromLocalFile(QString::fromStdU16String(path)));
    m_position->setValue(0);
    UpdateState();
}

void CMediaPlayer2::Play()
{
    if (m_file.empty())
        return;
    // After playing to the end, Play begins again from the start.
    if (m_player->mediaStatus() == QMediaPlayer::EndOfMedia)
        m_player->setPosition(0);
    m_player->play();
}

void CMediaPlayer2::Stop()
{
    m_player->stop();
}

bool CMediaPlayer2::IsPlaying() const
{
    return m_player->playbackState() == QMediaPlayer::PlayingState;
}

void CMediaPlayer2::UpdateState()
{
    // A paused file is not playing but not stopped either, so both Play and Stop are enabled for
    // it. Without a file, or after a player error, all the controls are disabled and the status
    // text is cleared.
    const bool loaded = !m_file.empty() && m_player->error() == QMediaPlayer::NoError;
    m_play->setEnabled(loaded && !IsPlaying());
    m_stop->setEnabled(loaded && m_player->playbackState() != QMediaPlayer::StoppedState);
    m_position->setEnabled(loaded && m_player->isSeekable());
    m_status->setText(loaded ? Clock(m_player->position()) + QStringLiteral(" / ") + Clock(m_player->duration())
                             : QString());
}
