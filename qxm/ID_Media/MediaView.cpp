#include "qxm/ID_Media/MediaView.h"

#include "platform/registry/Registry.h"
#include "qxm/common/PlugInViewMessages.h"

#include <QApplication>
#include <QAudioDevice>
#include <QAudioOutput>
#include <QBoxLayout>
#include <QFileInfo>
#include <QKeyEvent>
#include <QLabel>
#include <QMediaDevices>
#include <QMediaPlayer>
#include <QPushButton>
#include <QSlider>
#include <QStyle>
#include <QUrl>
#include <QVideoWidget>

#include <utility>

namespace orquil::qxm::media {

namespace {

constexpr char16_t kSettingsKey[] = u"Software\\ZEL Systems\\Orquil Vantor 7\\PlugIns\\ID_Media2";

/// "MDEAutoPlay" (default on), read at each file so a change in the options reaches the next one.
bool AutoPlay()
{
    const std::optional<DWORD> stored = orquil::registry::ReadUserDwordOnce(kSettingsKey, u"MDEAutoPlay");
    return !stored || *stored != 0;
}

} // namespace

MediaView::MediaView(QWidget* parent, bool video)
    : QWidget(parent), m_player(new QMediaPlayer(this)), m_output(new QAudioOutput(this)), m_name(new QLabel(this)),
      m_play(new QPushButton(this)), m_stop(new QPushButton(this)), m_position(new QSlider(Qt::Horizontal, this))
{
    setObjectName(QStringLiteral("MediaView"));
    setFocusPolicy(Qt::StrongFocus);
    // Without an output device the backend writes into a sink it never opened: play silently.
    if (!QMediaDevices::audioOutputs().isEmpty())
        m_player->setAudioOutput(m_output);
    auto* layout = new QVBoxLayout(this);
    if (video) {
        m_video = new QVideoWidget(this);
        m_player->setVideoOutput(m_video);
        layout->addWidget(m_video, 1);
    } else {
        m_name->setAlignment(Qt::AlignCenter);
        layout->addStretch(1);
        layout->addWidget(m_name);
        layout->addStretch(1);
    }
    m_play->setObjectName(QStringLiteral("MediaPlay"));
    m_stop->setObjectName(QStringLiteral("MediaStop"));
    m_position->setObjectName(QStringLiteral("MediaPosition"));
    m_play->setIcon(style()->standardIcon(QStyle::SP_MediaPlay));
    m_stop->setIcon(style()->standardIcon(QStyle::SP_MediaStop));
    auto* controls = new QHBoxLayout;
    controls->addWidget(m_play);
    controls->addWidget(m_stop);
    controls->addWidget(m_position, 1);
    layout->addLayout(controls);

    connect(m_play, &QPushButton::clicked, this, [this] { PlayOrPause(); });
    connect(m_stop, &QPushButton::clicked, this, [this] { Stop(); });
    connect(m_player, &QMediaPlayer::durationChanged, this,
            [this](qint64 duration) { m_position->setRange(0, static_cast<int>(duration)); });
    connect(m_player, &QMediaPlayer::positionChanged, this, [this](qint64 position) {
        if (!m_position->isSliderDown())
            m_position->setValue(static_cast<int>(position));
    });
    connect(m_position, &QSlider::sliderMoved, this, [this](int position) { m_player->setPosition(position); });
    connect(m_player, &QMediaPlayer::playbackStateChanged, this, [this] { ShowState(); });
    ShowState();
}

bool MediaView::Open(const QString& path)
{
    if (path.isEmpty() || !QFileInfo(path).isFile())
        return false;
    m_path = path;
    m_name->setText(QFileInfo(path).fileName());
    m_player->stop();
    m_player->setSource(QUrl::fromLocalFile(path));
    // The full view plays at once unless the user turned that off; a preview only when the host
    // asked for it once.
    const bool firstView = std::exchange(m_playOnOpen, false);
    if ((m_fullView && AutoPlay()) || firstView)
        m_player->play();
    return true;
}

void MediaView::PlayOrPause()
{
    if (m_player->playbackState() == QMediaPlayer::PlayingState)
        m_player->pause();
    else
        m_player->play();
}

void MediaView::Stop()
{
    m_player->stop();
}

void MediaView::ShowState()
{
    const bool playing = m_player->playbackState() == QMediaPlayer::PlayingState;
    m_play->setIcon(style()->standardIcon(playing ? QStyle::SP_MediaPause : QStyle::SP_MediaPlay));
    m_stop->setEnabled(m_player->playbackState() != QMediaPlayer::StoppedState);
}

bool MediaView::event(QEvent* event)
{
    if (event->type() != static_cast<QEvent::Type>(kPlugInViewMessageEvent))
        return QWidget::event(event);
    auto* message = static_cast<PlugInViewMessageEvent*>(event);
    switch (message->Message()) {
    case PLUGINVIEW_DISPLAY_MODE: m_fullView = message->LParam() != 0; break;
    case PLUGINVIEW_FIRST_VIEW: m_playOnOpen = true; break;
    case PLUGINVIEW_OPEN: {
        const auto* path = reinterpret_cast<const char16_t*>(message->LParam());
        // Non-zero asks the host for the narrow path instead.
        message->SetAnswer(path != nullptr && Open(QString::fromUtf16(path)) ? 0 : 1);
        break;
    }
    case PLUGINVIEW_OPEN_ANSI: {
        const auto* path = reinterpret_cast<const char*>(message->LParam());
        if (path != nullptr)
            Open(QString::fromLocal8Bit(path));
        break;
    }
    default: break;
    }
    return true;
}

void MediaView::mouseDoubleClickEvent(QMouseEvent* event)
{
    if (parentWidget() == nullptr)
        return QWidget::mouseDoubleClickEvent(event);
    PlugInViewMessageEvent sent(event->button() == Qt::MiddleButton ? PLUGINVIEW_MIDDLE_DOUBLE_CLICK
                                                                     : PLUGINVIEW_DOUBLE_CLICK,
                                0, 0);
    QApplication::sendEvent(parentWidget(), &sent);
}

void MediaView::keyPressEvent(QKeyEvent* event)
{
    if (event->key() == Qt::Key_Space) {
        PlayOrPause();
        return;
    }
    QWidget::keyPressEvent(event);
}

} // namespace orquil::qxm::media
