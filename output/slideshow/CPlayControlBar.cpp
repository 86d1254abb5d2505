/*
 * Puts a row of buttons over a running show and turns clicks into calls on the engine. The play,
 * pause and stop actions tell the engine first, then change the buttons to match and hand the
 * keyboard focus back to it. Two inputs decide whether the bar is up: mouse movement shows it and
 * restarts a one-shot timer, and the timer hides it unless the pointer rests on it. Both are idle
 * while auto-hide is off. The engine is also the parent widget, so the bar is destroyed with it.
 */
#include "output/slideshow/CPlayControlBar.h"

#include "output/slideshow/COldSlideShow.h"
#include "output/slideshow/SlideDrawing.h"
#include "platform/lang/LanguageBundle.h"
#include "ui/controls/OwnerDrawnButtons.h"
#include "ui/dialogs/DialogServices.h"

#include <QCursor>
#include <QLinearGradient>
#include <QMenu>
#include <QMouseEvent>
#include <QPainter>
#include <QSlider>
#include <QStyle>
#include <QToolButton>

#include <algorithm>
#include <filesystem>

namespace orquil::slideshow {

namespace {

// Tip and text ids go to BarText(), icon ids to LoadDialogIcon(), and kCloseCommand is the control
// id of the close button.
constexpr int kPlayTip = 32118;
constexpr int kStopTip = 32119;
constexpr int kPauseTip = 32120;
constexpr int kNextTip = 32121;
constexpr int kPreviousTip = 32122;
constexpr int kFilesTip = 32123;
constexpr int kBalanceTip = 32124;
constexpr int kCloseTip = 32125;
constexpr int kCloseCommand = 32137;
constexpr int kMusicText = 32116;
constexpr int kPlayIcon = 32142;
constexpr int kPauseIcon = 32143;
constexpr int kStopIcon = 32144;
constexpr int kPreviousIcon = 32141;
constexpr int kFilesIcon = 32102;
constexpr int kNextIcon = 32145;
constexpr int kSlidesText = 32117;

QString BarText(int id)
{
    return QString::fromStdU16String(orquil::lang::LoadString(static_cast<UINT>(id)));
}

} // namespace

CPlayControlBar::CPlayControlBar(COldSlideShow* engine) : QWidget(engine), m_engine(engine)
{
    // Without tracking, Qt sends move events only while a mouse button is held, and
    // mouseMoveEvent() would miss plain movement.
    setMouseTracking(true);
    // The show hides its pointer while the mouse rests, never over its controls.
    setCursor(Qt::ArrowCursor);
    auto make = [this](const QIcon& icon, int tip, QRect rect) {
        auto* button = new QToolButton(this);
        button->setIcon(icon);
        button->setIconSize(QSize(24, 24));
        button->setAutoRaise(true);
        button->setToolTip(BarText(tip));
        button->setGeometry(rect);
        // A click must not take the keyboard focus from the show.
        button->setFocusPolicy(Qt::NoFocus);
        return button;
    };
    // The buttons show their 24 x 24 icons of the bundle (none when it lacks one); close is the
    // window's own close glyph.
    using orquil::dialogs::LoadDialogIcon;
    m_play = make(LoadDialogIcon(kPlayIcon), kPlayTip, QRect(5, 5, 24, 24));
    // Pause lies in the same rectangle as play, so ShowLook() must keep exactly one of the two
    // visible.
    m_pause = make(LoadDialogIcon(kPauseIcon), kPauseTip, QRect(5, 5, 24, 24));
    m_pause->hide();
    m_stop = make(LoadDialogIcon(kStopIcon), kStopTip, QRect(30, 5, 24, 24));
    m_stop->setEnabled(false);
    m_previous = make(LoadDialogIcon(kPreviousIcon), kPreviousTip, QRect(75, 5, 24, 24));
    m_files = make(LoadDialogIcon(kFilesIcon), kFilesTip, QRect(100, 5, 24, 24));
    m_next = make(LoadDialogIcon(kNextIcon), kNextTip, QRect(125, 5, 24, 24));
    // Close is the window's own close button, at the size of a caption button.
    const int closeSize = std::max(8, style()->pixelMetric(QStyle::PM_TitleBarButtonSize, nullptr, this));
    m_close = new CTitleBarButton(this);
    // The left edge of 175 is provisional: resizeEvent() moves the button to the right end.
    m_close->Create(u"", BS_OWNERDRAW,
                    RECT{175, 5, 175 + closeSize, 5 + closeSize}, this, kCloseCommand);
    m_close->setToolTip(BarText(kCloseTip));
    m_close->setFocusPolicy(Qt::NoFocus);
    m_slider = new QSlider(Qt::Horizontal, this);
    m_slider->setRange(0, 100);
    // Set before valueChanged is connected, so building the bar does not change the volumes.
    m_slider->setValue(50);
    m_slider->setGeometry(335, 5, 125, 24);
    m_slider->setToolTip(BarText(kBalanceTip));
    m_slider->setFocusPolicy(Qt::NoFocus);
    m_slider->hide();

    connect(m_play, &QToolButton::clicked, this, [this] { PlayAction(true); });
    connect(m_pause, &QToolButton::clicked, this, [this] { PauseAction(true); });
    connect(m_stop, &QToolButton::clicked, this, [this] { StopAction(true); });
    connect(m_next, &QToolButton::clicked, this, [this] { NextAction(); });
    connect(m_previous, &QToolButton::clicked, this, [this] { PreviousAction(); });
    connect(m_files, &QToolButton::clicked, this, [this] { OpenFileMenu(); });
    connect(m_close, &QAbstractButton::clicked, this, [this] {
        if (m_engine)
            m_engine->Close();
    });
    connect(m_slider, &QSlider::valueChanged, this, [this](int value) { OnBalance(value); });
    m_hideTimer.setSingleShot(true);
    connect(&m_hideTimer, &QTimer::timeout, this, [this] { OnHideTimer(); });
}

// The flag is kept beside the slider's own visibility because paintEvent() draws the two labels by
// it.
void CPlayControlBar::ShowSlider(bool show)
{
    m_sliderShown = show;
    m_slider->setVisible(show);
    update();
}

void CPlayControlBar::FocusEngine()
{
    if (m_engine)
        m_engine->setFocus();
}

bool CPlayControlBar::IsPlayShown() const
{
    // isHidden() gives the button's own state; isVisible() would be false for both buttons while
    // the whole bar is hidden.
    return !m_play->isHidden();
}

bool CPlayControlBar::IsStopEnabled() const
{
    return m_stop->isEnabled();
}

void CPlayControlBar::PlayAction(bool autoShow)
{
    if (!m_engine)
        return;
    m_engine->Play(1);
    ShowLook(0);
    FocusEngine();
    if (autoShow)
        AutoShow();
}

void CPlayControlBar::PauseAction(bool autoShow)
{
    if (!m_engine)
        return;
    m_engine->Pause(1);
    ShowLook(1);
    FocusEngine();
    if (autoShow)
        AutoShow();
}

void CPlayControlBar::StopAction(bool restart)
{
    if (!m_engine)
        return;
    m_engine->Stop(restart ? 1 : 0);
    ShowLook(2);
    FocusEngine();
    AutoShow();
}

// State 1 leaves the stop button as it was: enabled after 0, disabled after 2.
void CPlayControlBar::ShowLook(int playState)
{
    m_play->setVisible(playState != 0);
    m_pause->setVisible(playState == 0);
    if (playState == 0)
        m_stop->setEnabled(true);
    else if (playState == 2)
        m_stop->setEnabled(false);
}

void CPlayControlBar::NextAction()
{
    if (!m_engine)
        return;
    // Read before the pause, which may change the answer. The look of the buttons stays, since a
    // playing show goes on playing after the step.
    const bool playing = m_engine->IsAutoAdvancing() != 0;
    if (playing)
        m_engine->Pause(0);
    m_engine->Next();
    FocusEngine();
    AutoShow();
    if (playing)
        m_engine->Play(0);
}

void CPlayControlBar::PreviousAction()
{
    if (!m_engine)
        return;
    const bool playing = m_engine->IsAutoAdvancing() != 0;
    if (playing)
        m_engine->Pause(0);
    m_engine->Previous();
    FocusEngine();
    AutoShow();
    if (playing)
        m_engine->Play(0);
}

// The two volumes add up to 100: position 70 gives 70 to the music and 30 to the linked audio.
void CPlayControlBar::OnBalance(int position)
{
    if (!m_engine)
        return;
    m_engine->SetVolume(position);
    m_engine->SetLinkedAudioVolume(100 - position);
    FocusEngine();
}

void CPlayControlBar::ChooseFile(int index)
{
    if (m_engine && index >= 0)
        m_engine->GoTo(index);
}

void CPlayControlBar::OpenFileMenu()
{
    if (!m_engine)
        return;
    // The menu runs its own event loop, in which the timer would still fire and hide the bar
    // beneath it.
    m_hideTimer.stop();
    // True when the show was advancing, so that it is paused here and resumed below.
    const bool paused = m_engine->IsAutoAdvancing() != 0;
    if (paused)
        m_engine->Pause(0);
    std::vector<std::u16string> paths;
    m_engine->GetPlayList(paths);
    QMenu menu(this);
    for (std::size_t i = 0; i < paths.size(); ++i) {
        const QString name = QString::fromStdU16String(std::filesystem::path(paths[i]).filename().u16string());
        // People count from 1, the engine from 0: the first file reads "1 name" and carries 0. The
        // name is filled in last, so a %1 inside it is not taken for a marker.
        QAction* action = menu.addAction(QStringLiteral("%1 %2").arg(i + 1).arg(name));
        action->setData(static_cast<int>(i));
    }
    // Returns null when the menu is dismissed. The action belongs to the menu, so its data is read
    // before this method ends.
    QAction* chosen = menu.exec(mapToGlobal(QPoint(0, height())));
    FocusEngine();
    if (chosen)
        ChooseFile(chosen->data().toInt());
    if (paused)
        m_engine->Play(1);
    AutoShow();
}

void CPlayControlBar::AutoShow()
{
    if (!m_autoHide)
        return;
    // Starting a running timer begins the count anew, so each call puts off the hiding by the full
    // delay.
    m_hideTimer.start(m_hideDelayMs);
    if (m_engine)
        m_engine->OnBarVisibility(true);
    show();
}

void CPlayControlBar::OnHideTimer()
{
    if (!m_autoHide)
        return;
    // geometry() is in the parent's coordinates, so the pointer is mapped there first; without a
    // parent both are on the screen already.
    if (geometry().contains(parentWidget() ? parentWidget()->mapFromGlobal(QCursor::pos()) : QCursor::pos()) &&
        isVisible()) {
        m_hideTimer.start(m_hideDelayMs);
        return;
    }
    if (m_engine)
        m_engine->OnBarVisibility(false);
    hide();
}

// The distance is taken from the previous event: x from 100 to 104 in one event shows the bar, 100
// to 103 does not.
void CPlayControlBar::OnParentMouseMove(QPoint screen)
{
    if (screen == m_lastMouse)
        return;
    // A small tremor of the mouse neither shows the bar nor keeps it up.
    if (std::abs(screen.x() - m_lastMouse.x()) > 3 || std::abs(screen.y() - m_lastMouse.y()) > 3)
        AutoShow();
    m_lastMouse = screen;
}

void CPlayControlBar::mouseMoveEvent(QMouseEvent* event)
{
    OnParentMouseMove(event->globalPosition().toPoint());
}

void CPlayControlBar::resizeEvent(QResizeEvent* event)
{
    QWidget::resizeEvent(event);
    // Centres the button on y = 17, the middle of the 24 pixel buttons at y = 5, with equal
    // margins above and to the right. At 16 x 16 in a bar 800 wide it lands at 775, 9.
    m_close->move(width() - m_close->width() - (17 - m_close->height() / 2), 17 - m_close->height() / 2);
}

void CPlayControlBar::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    QLinearGradient gradient(0, 0, 0, height());
    gradient.setColorAt(0, palette().color(QPalette::Base));
    gradient.setColorAt(1, palette().color(QPalette::Shadow));
    painter.fillRect(rect(), gradient);
    painter.setPen(palette().color(QPalette::Button));
    painter.drawLine(0, 0, width(), 0);
    painter.drawLine(0, 1, width(), 1);
    if (m_sliderShown) {
        painter.setPen(palette().color(QPalette::WindowText));
        const QRect slider = m_slider->geometry();
        // The labels flank the slider. With its left at 335 and width 125, right() is 459, so the
        // second text starts at 464.
        painter.drawText(QRect(0, 0, slider.left() - 4, height()), Qt::AlignRight | Qt::AlignVCenter, BarText(kSlidesText));
        painter.drawText(QRect(slider.right() + 5, 0, 200, height()), Qt::AlignLeft | Qt::AlignVCenter, BarText(kMusicText));
    }
}

} // namespace orquil::slideshow
