/*
 * Plays one media file at a time in a widget that the host steers through plug-in view messages.
 * The event handler records the display mode and first-view request, and an open message passes
 * its path to Open, which loads the player and decides whether to start it. Buttons, slider and
 * space key only command the player. The display follows the player's own events through the
 * listener set in the constructor, so the controls show what the player reports and not what was
 * last asked of it.
 */
#include "qxm/ID_Media/MediaView.h"

#include "platform/registry/Registry.h"
#include "platform/sound/MediaLibrary.h"
#include "platform/qxm/PlugInViewMessages.h"

#include <QApplication>
#include <QBoxLayout>
#include <QFileInfo>
#include <QKeyEvent>
#include <QLabel>
#include <QPushButton>
#include <QSlider>
#include <QStyle>

#include <utility>

namespace orquil::qxm::media {

using orquil::media::MediaEvent;
using orquil::media::Playback;

namespace {

constexpr char16_t kSettingsKey[] = u"Software\\ZEL Systems\\Orquil Vantor 7\\PlugIns\\ID_Media2";

/// "MDEAutoPlay" (default on), read at each file so a change in the options reaches the next one.
bool AutoPlay()
{
    const std::optional<DWORD> stored = orquil::registry::ReadUserDwordOnce(kSettingsKey, u"MDEAutoPlay");
    return !stored || *stored != 0;
}

} // namespace

MediaView::MediaView(QWidget* parent, bool video, orquil::media::IMediaLibrary& library)
    : QWidget(parent), m_player(library.MakePlayer()), m_name(new QLabel(this)), m_play(new QPushButton(this)),
      m_stop(new QPushButton(this)), m_position(new QSlider(Qt::Horizontal, this))
{
    setObjectName(QStringLiteral("MediaView"));
    // Lets the view take focus by click or tab, which keyPressEvent needs to receive the space
    // key.
    setFocusPolicy(Qt::StrongFocus);
    auto* layout = new QVBoxLayout(this);
    if (video) {
        // The surface has to be handed to the player as well as laid out; for sounds m_video stays
        // null and the file name takes its place.
        m_video = library.MakeVideoSurface(this, false);
        m_player->SetVideoSurface(m_video);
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
    // sliderMoved comes from the user's drag and not from setValue, so position updates from the
    // player do not seek it again.
    connect(m_position, &QSlider::sliderMoved, this, [this](int position) { m_player->SetPosition(position); });
    // The listener captures this and uses the slider and buttons, so it must not be called once
    // the view is being torn down.
    m_player->SetListener([this](MediaEvent event) {
        switch (event) {
        case MediaEvent::Duration: m_position->setRange(0, static_cast<int>(m_player->Duration())); break;
        case MediaEvent::Position:
            // While the user holds the slider, playback must not pull it from under the pointer.
            if (!m_position->isSliderDown())
                m_position->setValue(static_cast<int>(m_player->Position()));
            break;
        case MediaEvent::Playback: ShowState(); break;
        default: break;
        }
    });
    // No event has arrived yet, so the icon and the stop button get their first state here.
    ShowState();
}

MediaView::~MediaView()
{
    // The player goes first: it tells no more, and lets go of the surface, a child going after it.
    m_player.reset();
}

bool MediaView::Open(const QString& path)
{
    // A refused path returns before anything changes: the current file stays loaded and a pending
    // first-view request is kept for the next open.
    if (path.isEmpty() || !QFileInfo(path).isFile())
        return false;
    m_path = path;
    m_name->setText(QFileInfo(path).fileName());
    // The old source is stopped before the new one replaces it.
    m_player->Stop();
    m_player->SetSource(path.toStdU16String());
    // The full view plays at once unless the user turned that off; a preview only when the host
    // asked for it once.
    const bool firstView = std::exchange(m_playOnOpen, false);
    if ((m_fullView && AutoPlay()) || firstView)
        m_player->Play();
    return true;
}

void MediaView::PlayOrPause()
{
    // Paused and stopped both lead to Play. The icon is not touched here; it changes when the
    // player sends its Playback event.
    if (m_player->State() == Playback::Playing)
        m_player->Pause();
    else
        m_player->Play();
}

void MediaView::Stop()
{
    m_player->Stop();
}

void MediaView::ShowState()
{
    const Playback state = m_player->State();
    m_play->setIcon(style()->standardIcon(state == Playback::Playing ? QStyle::SP_MediaPause : QStyle::SP_MediaPlay));
    // Stop stays enabled while paused, since there is still a position to give up.
    m_stop->setEnabled(state != Playback::Stopped);
}

bool MediaView::event(QEvent* event)
{
    // Host messages share one event type and end here, even those the switch does not know;
    // everything else takes the normal widget route.
    if (event->type() != static_cast<QEvent::Type>(kPlugInViewMessageEvent))
        return QWidget::event(event);
    auto* message = static_cast<PlugInViewMessageEvent*>(event);
    switch (message->Message()) {
    // Affects later opens only: Open reads this flag, and playback already under way is neither
    // started nor stopped.
    case PLUGINVIEW_DISPLAY_MODE: m_fullView = message->LParam() != 0; break;
    case PLUGINVIEW_FIRST_VIEW: m_playOnOpen = true; break;
    case PLUGINVIEW_OPEN: {
        const auto* path = reinterpret_cast<const char16_t*>(message->LParam());
        // Non-zero asks the host for the narrow path instead.
        message->SetAnswer(path != nullptr && Open(QString::fromUtf16(path)) ? 0 : 1);
        break;
    }
    case PLUGINVIEW_OPEN_ANSI: {
        // The narrow path is read in the local 8-bit encoding, and this message gets no answer
        // about success.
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
    // The event can live on the stack because sendEvent delivers it before returning. Any button
    // but the middle one is reported as the plain double click.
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
    // Other keys go to the base class, which leaves them unaccepted so that they can reach the
    // parent.
    QWidget::keyPressEvent(event);
}

} // namespace orquil::qxm::media
