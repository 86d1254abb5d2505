/*
 * Runs a show as a chain of timed phases, a slide's display and then the change to the next, over
 * m_order, which holds indexes into m_items. The tick timer calls Pump, which ends or begins
 * phases when their time is up and draws a frame. Next, Previous and GoTo first settle a running
 * change and then start their own through ChangeNow. Music, slide sound, span audio and video
 * follow the current slide, and their callbacks are posted to the window's thread. Close saves the
 * choices and shuts everything down once.
 */
#include "output/slideshow/SlideShowEngine.h"

#include "imaging/ClassicRandom.h"
#include "output/slideshow/SleepWatch.h"
#include "output/slideshow/SlideMedia.h"
#include "platform/kernel/Timing.h"

#include <QCloseEvent>
#include <QCursor>
#include <QGuiApplication>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QScreen>
#include <QWheelEvent>

#ifdef ORQUIL_SLIDESHOW_DBUS
#include <QDBusConnection>
#include <QDBusInterface>
#include <QDBusReply>
#endif

#include <algorithm>
#include <cmath>

namespace orquil::slideshow {

std::int64_t SlideClockMs()
{
    return static_cast<std::int64_t>(GetTickCount64());
}

// The small offset keeps the logarithm away from zero. 100 percent gives 0, 50 gives -601 and 0
// gives -9999, as the fraction is cut off toward zero.
int VolumePercentToAttenuation(int percent)
{
    const double x = std::clamp(percent, 0, 100) / 100.0;
    return static_cast<int>(std::trunc(std::log10(x * 0.99999 + 0.00001) * 2000.0 + 0.5));
}

// -2000 gives a gain of 0.1. Positive values are capped at 0, so the gain does not exceed 1, and
// -10000 or less is full silence.
double AttenuationToGain(int attenuation)
{
    if (attenuation <= -10000)
        return 0.0;
    return std::pow(10.0, std::min(attenuation, 0) / 2000.0);
}

namespace {
constexpr int kFrameTickMs = 10;
}

CSlideShowEngine::CSlideShowEngine(QWidget* parent) : CSlideShow(parent)
{
    // Qt no longer clears the window before a paint, so painting must cover all of it.
    setAttribute(Qt::WA_OpaquePaintEvent);
    setFocusPolicy(Qt::StrongFocus);
    // Moves must arrive without a button held, both to bring the pointer back and to leave a show
    // that exits on input.
    setMouseTracking(true);
    // The timer is only set up here; ArmTick starts it.
    m_tick.setInterval(kFrameTickMs);
    QObject::connect(&m_tick, &QTimer::timeout, this, [this] { Pump(); });
    m_pointerRest.setSingleShot(true);
    m_pointerRest.setInterval(kPointerRestMs);
    QObject::connect(&m_pointerRest, &QTimer::timeout, this, [this] { OnPointerRest(); });
}

CSlideShowEngine::~CSlideShowEngine()
{
    // Shutdown and not Close, which would also save the choices and hide the window. After a Close
    // it returns at once.
    Shutdown();
}

const std::vector<CSlideShowEngine::TransitionEntry>& CSlideShowEngine::Transitions() const
{
    // Built on the first call and kept, so later calls return the same table.
    if (!m_transitionsMade) {
        m_transitions = MakeTransitionTable();
        m_transitionsMade = true;
    }
    return m_transitions;
}

BOOL CSlideShowEngine::CreateWindowed(QWidget* parent, const QRect& rect, int id, BOOL child)
{
    m_child = child != 0;
    if (m_child) {
        // Without the Qt::Window flag the show is embedded and the rectangle counts from the
        // parent; with it the show is a window of its own, placed on the screen.
        setParent(parent);
    } else {
        setParent(parent, Qt::Window);
    }
    setProperty("controlId", id);
    setWindowTitle(QStringLiteral("Zel Slideshow"));
    setGeometry(rect);
    return 1;
}

BOOL CSlideShowEngine::CreateFullScreen(QWidget* parent)
{
    // The primary screen stands in when none was chosen. With no screen at all the call fails
    // before the window is touched.
    QScreen* screen = m_screen ? m_screen.data() : QGuiApplication::primaryScreen();
    if (!screen)
        return 0;
    setParent(parent, Qt::Window | Qt::FramelessWindowHint | Qt::WindowStaysOnTopHint);
    setWindowTitle(QStringLiteral("ZEL Slideshow"));
    setGeometry(screen->geometry());
    m_fullScreen = true;
    // A screen that goes away takes the show to the one that remains.
    QObject::connect(qApp, &QGuiApplication::screenRemoved, this, [this](QScreen* removed) {
        // Losing some other screen does not matter. With no screen chosen, any removal puts the
        // show on the present primary screen.
        if (removed != m_screen && m_screen)
            return;
        if (QScreen* primary = QGuiApplication::primaryScreen()) {
            m_screen = primary;
            setGeometry(primary->geometry());
        }
    });
    // A machine going to sleep ends the show first.
    if (!m_sleepWatch)
        m_sleepWatch = std::make_unique<CSleepWatch>([this] { Close(); });
    return 1;
}

BOOL CSlideShowEngine::GetTransitionNames(std::vector<std::u16string>& names)
{
    names.clear();
    for (const TransitionEntry& entry : Transitions())
        names.push_back(entry.name);
    return 1;
}

// The show takes ownership. The slide's index is its place in m_items and stays fixed; shuffling
// and reversing only rearrange m_order.
BOOL CSlideShowEngine::AddItem(CSlideShowItem* item)
{
    if (!item)
        return 0;
    item->SetSlideGamma(m_gamma);
    const int index = static_cast<int>(m_items.size());
    item->SetIndex(index);
    m_items.emplace_back(item);
    m_order.push_back(index);
    return 1;
}

BOOL CSlideShowEngine::SetDirection(int direction)
{
    // 1 is reversed and 2 random; BuildOrder applies the value when the show starts. Out of range
    // values go to the nearest end, so 7 becomes 2.
    m_direction = std::clamp(direction, 0, 2);
    return 1;
}

void CSlideShowEngine::SetDisplayTime(int ms)
{
    // Reaches only the slides already added; a slide added later keeps its own time until the next
    // call.
    for (auto& item : m_items)
        item->SetDisplayTime(ms);
}

void CSlideShowEngine::SetTransitionTime(int ms)
{
    for (auto& item : m_items)
        item->SetTransitionTime(ms);
}

BOOL CSlideShowEngine::SetTimes(int displayMs)
{
    SetDisplayTime(displayMs);
    SetTransitionTime(kDefaultTransitionTimeMs);
    return 1;
}

BOOL CSlideShowEngine::SetRepeat(BOOL repeat)
{
    m_repeat = repeat;
    return 1;
}

BOOL CSlideShowEngine::SetShowControls(BOOL show)
{
    m_showControls = show;
    return 1;
}

BOOL CSlideShowEngine::GetPlayList(std::vector<std::u16string>& paths)
{
    // The paths come in playing order and are appended, so what the caller's list already held
    // stays.
    for (int index : m_order)
        if (CSlideShowItem* item = Item(index))
            paths.push_back(item->GetPath());
    return 1;
}

BOOL CSlideShowEngine::SetMusic(int mode, const std::u16string& path)
{
    m_musicMode = mode;
    m_music = path;
    return 1;
}

CSlideShowItem* CSlideShowEngine::Item(int index) const
{
    // -1 stands for "no slide" throughout, and callers count on getting null for it. The argument
    // is an index into m_items, not a position in m_order.
    if (index < 0 || index >= static_cast<int>(m_items.size()))
        return nullptr;
    return m_items[static_cast<std::size_t>(index)].get();
}

COLORREF CSlideShowEngine::BackgroundColor() const
{
    if (const CSlideShowItem* item = Item(m_currentSlide))
        return item->GetBkColor();
    return m_items.empty() ? 0 : m_items.front()->GetBkColor();
}

int CSlideShowEngine::GetCurrentDisplayTime() const
{
    // Before a slide is current, the first one added answers for the show; an empty show answers
    // 1000.
    if (const CSlideShowItem* item = Item(m_currentSlide))
        return item->GetDisplayTime();
    return m_items.empty() ? 1000 : m_items.front()->GetDisplayTime();
}

void CSlideShowEngine::SetRandomOrder(bool random)
{
    m_direction = random ? 2 : 0;
    const int current = m_currentSlide;
    // Starts again from the order of adding, so switching random off also undoes an earlier
    // reversal.
    m_order.clear();
    for (int i = 0; i < static_cast<int>(m_items.size()); ++i)
        m_order.push_back(i);
    if (random) {
        imaging::SeedRandom(static_cast<unsigned>(SlideClockMs()));
        std::vector<int> remaining = m_order;
        m_order.clear();
        while (!remaining.empty()) {
            // Drawing from the shrinking list puts every slide in exactly once. With 0, 1, 2 left,
            // a random 7 picks place 7 % 3 = 1 and leaves 0 and 2.
            const std::size_t pick = static_cast<std::size_t>(imaging::Random()) % remaining.size();
            m_order.push_back(remaining[pick]);
            remaining.erase(remaining.begin() + static_cast<std::ptrdiff_t>(pick));
        }
    }
    // The slide on screen keeps its place in the new order.
    const auto found = std::find(m_order.begin(), m_order.end(), current);
    // During Start the current slide is -1 and is not found; the positions then stay unset for
    // Advance to fill.
    if (found != m_order.end()) {
        m_currentPosition = static_cast<int>(found - m_order.begin());
        m_nextPosition = (m_currentPosition + 1) % static_cast<int>(m_order.size());
        m_nextSlide = m_order[static_cast<std::size_t>(m_nextPosition)];
        OnSlidesMoved();
    }
}

void CSlideShowEngine::BuildOrder()
{
    if (m_direction == 1) {
        std::reverse(m_order.begin(), m_order.end());
    } else if (m_direction == 2) {
        const int current = m_currentSlide;
        SetRandomOrder(true);
        m_currentSlide = current;
    }
}

// ---- Phases -------------------------------------------------------------------------------------

int CSlideShowEngine::PhaseDuration() const
{
    // A change without an effect may be a plain cut of length 0, but the fade to the background
    // keeps its time. Other phases last at least kMinimumWaitMs, so slides with a display time of
    // 0 do not race past.
    if (m_inTransition) {
        if (m_transition < 0 && !m_toBackground && ChangesByACut(m_changeByHand))
            return 0;
        return std::max(m_transitionMs, kMinimumWaitMs);
    }
    const CSlideShowItem* item = Item(m_currentSlide);
    return std::max(item ? item->GetDisplayTime() : 0, kMinimumWaitMs);
}

std::int64_t CSlideShowEngine::PhaseElapsed() const
{
    // The sum of the time saved at earlier pauses and the time since m_phaseStart, the latter only
    // while the phase runs. With 300 ms saved and a resume 200 ms ago it is 500. Pause tests the
    // same condition when it saves the time, so the two must stay alike.
    std::int64_t elapsed = m_phaseElapsed;
    if ((m_playState == 0 && (m_inTransition || m_autoAdvancing)) || (m_inTransition && m_changeRunsAlways))
        elapsed += SlideClockMs() - m_phaseStart;
    return std::max<std::int64_t>(elapsed, 0);
}

SlideFrameState CSlideShowEngine::FrameState() const
{
    SlideFrameState state;
    // Between changes only the slide on screen is filled in; the other fields keep their defaults.
    if (!m_inTransition) {
        state.from = m_currentSlide;
        return state;
    }
    state.from = m_transitionFrom;
    state.to = m_toBackground ? -1 : m_nextSlide;
    state.transition = m_transition;
    state.toBackground = m_toBackground;
    const int duration = PhaseDuration();
    // 300 ms into a change of 750 ms gives 0.4. A cut of length 0 counts as finished, which also
    // avoids the division by zero.
    state.progress = duration > 0 ? std::clamp(static_cast<double>(PhaseElapsed()) / duration, 0.0, 1.0) : 1.0;
    return state;
}

void CSlideShowEngine::Advance()
{
    const int count = static_cast<int>(m_order.size());
    if (count == 0)
        return;
    // After Start has set the positions to -1, the first call puts up the first slide instead of
    // moving on. With a single slide the next one is that slide again.
    if (m_nextPosition < 0 || m_currentSlide < 0 || m_nextSlide < 0) {
        m_currentPosition = 0;
        m_nextPosition = std::min(1, count - 1);
        m_currentSlide = m_order[0];
        m_nextSlide = m_order[static_cast<std::size_t>(m_nextPosition)];
        return;
    }
    m_currentPosition = m_nextPosition;
    m_currentSlide = m_nextSlide;
    m_nextPosition = m_currentPosition + 1;
    // With three slides, arriving at position 2 makes the next 3, so OnEndOfList wraps it to 0.
    if (m_nextPosition >= count) {
        OnEndOfList();
    } else {
        m_nextSlide = m_order[static_cast<std::size_t>(m_nextPosition)];
    }
}

// Runs when the last slide arrives, not when it leaves. It only marks the end: the slide keeps its
// full display time, and BeginTransition acts on the mark afterwards.
void CSlideShowEngine::OnEndOfList()
{
    // The order wraps; without repeat the next change fades the last picture out and ends the show.
    if (!m_repeat && !m_manual && m_playState == 0)
        m_atEnd = true;
    m_nextPosition = 0;
    m_nextSlide = m_order.empty() ? -1 : m_order.front();
}

void CSlideShowEngine::BeginTransition()
{
    // StopVideo clears m_videoPlaying, which FollowMusic reads to give the music back, so it goes
    // first.
    StopVideo();
    FollowMusic();
    if (m_atEnd && EndScreenReplacesFade()) {
        // The last slide has had its time: the end screen takes its place.
        m_atEnd = false;
        if (ShowEndScreen()) {
            m_endShown = true;
            OnStateChanged();
        } else {
            Close();
        }
        return;
    }
    // Cleared at every beginning; ChangeNow and Play set it again after this call when the user
    // asked for the change.
    m_changeByHand = false;
    CSlideShowItem* item = Item(m_currentSlide);
    m_transitionFrom = m_currentSlide;
    m_toBackground = m_atEnd;
    // Effect and duration belong to the slide being left, not to the one coming.
    m_transition = item ? TakeTransition(*item) : -1;
    m_transitionMs = item ? item->GetTransitionTime() : kDefaultTransitionTimeMs;
    m_inTransition = true;
    m_phaseElapsed = 0;
    m_phaseStart = SlideClockMs();
    OnTransitionBegun();
    OnStateChanged();
}

void CSlideShowEngine::EndTransition()
{
    m_inTransition = false;
    m_changeRunsAlways = false;
    m_transition = -1;
    // Both marks are cleared before the end screen is asked for, so the end state does not carry
    // over into a show started again from there.
    if (m_toBackground) {
        m_toBackground = false;
        m_atEnd = false;
        // The last fade has reached the background: the show ends, or shows its end screen.
        if (ShowEndScreen()) {
            m_endShown = true;
            OnStateChanged();
        } else {
            Close();
        }
        return;
    }
    // The sound, span and video starters read m_currentSlide, so the move comes first. FollowMusic
    // comes after them because they decide whether the music is held.
    Advance();
    m_phaseElapsed = 0;
    m_phaseStart = SlideClockMs();
    OnSlidesMoved();
    StartSlideSound();
    StartSpanAudio();
    StartVideo();
    FollowMusic();
    OnStateChanged();
}

void CSlideShowEngine::Pump()
{
    if (m_closing || !m_started)
        return;
    // A long stall (a loaded machine) catches up change by change, never more than the slides.
    for (int guard = 0; guard < 4 && !m_closing && !m_endShown && (m_playState == 0 || (m_inTransition && m_changeRunsAlways));
         ++guard) {
        // A cut has length 0, so one call can both begin and end it and no frame shows the change
        // halfway.
        if (m_inTransition) {
            if (PhaseElapsed() < PhaseDuration())
                break;
            EndTransition();
        } else if (m_autoAdvancing) {
            // A video slide lasts as long as its video.
            if (m_videoPlaying || PhaseElapsed() < PhaseDuration())
                break;
            LeaveSpan(true);
            BeginTransition();
        } else {
            break;
        }
    }
    // A step in the loop may have closed the show, and nothing is drawn after that.
    if (!m_closing)
        RenderNow();
}

// 0 is playing, 1 paused, 2 stopped. The held time counts from the first state other than 0, so
// going from paused to stopped does not restart it. A hold from 5000 to 8000 adds 3000 to
// m_heldTotal.
void CSlideShowEngine::SetPlayState(int state)
{
    const std::int64_t now = SlideClockMs();
    if (state != 0 && m_heldSince < 0) {
        m_heldSince = now;
    } else if (state == 0 && m_heldSince >= 0) {
        m_heldTotal += now - m_heldSince;
        m_heldSince = -1;
    }
    m_playState = state;
}

// A clock that stands still while the show is paused or stopped: finished holds and the one still
// running are taken off.
std::int64_t CSlideShowEngine::RunningClockMs() const
{
    const std::int64_t now = SlideClockMs();
    return now - m_heldTotal - (m_heldSince >= 0 ? now - m_heldSince : 0);
}

void CSlideShowEngine::ArmTick()
{
    // Starting an active QTimer would restart its interval, so a running one is left alone.
    if (!m_closing && !m_tick.isActive())
        m_tick.start();
}

BOOL CSlideShowEngine::Start()
{
    if (m_closing)
        return 0;
    m_changeToFirstPending = false;
    // The -1 values make Advance take the first slide of the order.
    m_nextPosition = -1;
    m_currentSlide = -1;
    m_nextSlide = -1;
    m_inTransition = false;
    m_atEnd = false;
    m_phaseElapsed = 0;
    m_phaseStart = SlideClockMs();
    // A show needs two slides. With fewer the window closes, and the 0 keeps showEvent from going
    // on.
    if (m_items.size() < 2) {
        Close();
        return 0;
    }
    // The order must be settled before Advance reads its first entry.
    BuildOrder();
    Advance();
    m_started = true;
    OnSlidesMoved();
    StartSlideSound();
    StartSpanAudio();
    StartVideo();
    FollowMusic();
    OnStateChanged();
    return 1;
}

void CSlideShowEngine::CompleteRunningTransition()
{
    if (!m_inTransition)
        return;
    // The change in progress is taken as done: its target becomes the slide on screen.
    m_inTransition = false;
    m_changeRunsAlways = false;
    m_transition = -1;
    // A fade to the background has no target slide, so the current one stays. m_atEnd is left as
    // it is; Previous and GoTo clear it themselves.
    if (m_toBackground) {
        m_toBackground = false;
        return;
    }
    Advance();
}

void CSlideShowEngine::ChangeNow(int targetPosition, bool forward)
{
    const int count = static_cast<int>(m_order.size());
    if (count == 0)
        return;
    (void)forward;
    // Only the target is set here. The slide on screen becomes the target later, when the change
    // ends and Advance takes over m_nextPosition.
    m_nextPosition = std::clamp(targetPosition, 0, count - 1);
    m_nextSlide = m_order[static_cast<std::size_t>(m_nextPosition)];
    m_changeToFirstPending = false;
    OnSlidesMoved();
    BeginTransition();
    // Set after BeginTransition, which clears the mark.
    m_changeByHand = true;
    // A change asked for by hand runs to its end also while the show is paused.
    m_changeRunsAlways = true;
    ArmTick();
}

BOOL CSlideShowEngine::Next()
{
    if (m_closing || !m_started)
        return 0;
    if (m_endShown) {
        // From the end screen the show starts over.
        m_endShown = false;
        ChangeNow(0, true);
        return 1;
    }
    // Settled first so that the step counts from where the running change was heading: Next during
    // the change from slide 2 to 3 goes to 4.
    CompleteRunningTransition();
    if (m_closing)
        return 0;
    LeaveSpan(true);
    const int count = static_cast<int>(m_order.size());
    int target = m_currentPosition + 1;
    if (target >= count) {
        target = 0;
        // Unlike OnEndOfList this does not ask for a playing show, so stepping past the last slide
        // ends a paused show too.
        if (!m_repeat && !m_manual && !m_atEnd)
            m_atEnd = true;
    }
    // The end has no target slide, so BeginTransition is called directly instead of through
    // ChangeNow.
    if (m_atEnd) {
        BeginTransition();
        // BeginTransition may have put up the end screen or closed the show; then no change is
        // running that would have to go on during a pause.
        m_changeRunsAlways = m_inTransition;
        ArmTick();
        return 1;
    }
    ChangeNow(target, true);
    return 1;
}

BOOL CSlideShowEngine::Previous()
{
    if (m_closing || !m_started)
        return 0;
    if (m_endShown) {
        // The end screen goes back to the last slide.
        m_endShown = false;
        // The last slide is shown anew, with its full display time.
        m_phaseElapsed = 0;
        m_phaseStart = SlideClockMs();
        OnSlidesMoved();
        OnStateChanged();
        return 1;
    }
    CompleteRunningTransition();
    LeaveSpan(false);
    // Cleared only now, because settling the running change may have reached the last slide and
    // set it.
    m_atEnd = false;
    const int count = static_cast<int>(m_order.size());
    // Below the first position the target wraps only with repeat: one step back from position 0 of
    // 5 slides goes to 4, without repeat it stays at 0.
    int target = m_currentPosition - PreviousStep();
    if (target < 0)
        target = m_repeat ? std::clamp(target + count, 0, count - 1) : 0;
    ChangeNow(target, false);
    return 1;
}

// The position counts in playing order, not in the order in which the slides were added.
BOOL CSlideShowEngine::GoTo(int position)
{
    if (m_closing || !m_started)
        return 0;
    m_endShown = false;
    CompleteRunningTransition();
    // A jump may land anywhere, so the span audio stops without asking LeaveSpan; StartSpanAudio
    // opens it again if the target lies in a span.
    StopSpanAudio();
    m_atEnd = false;
    const int count = static_cast<int>(m_order.size());
    // Outside the order (past its end, or below its start) is the first slide.
    if (position < 0 || position >= count)
        position = 0;
    ChangeNow(position, true);
    return 1;
}

BOOL CSlideShowEngine::Stop(BOOL restart)
{
    if (m_closing)
        return 0;
    m_autoAdvancing = false;
    SetPlayState(2);
    StopSpanAudio();
    // A stopped show's video waits at its start; playing again plays it from there.
    if (m_video)
        m_video->Rewind();
    if (m_musicPlayer) {
        // Dropping the player and the index makes the next Play open the first music file; a kept
        // player would only resume.
        m_musicPlayer->Stop();
        m_musicIndex = 0;
        m_musicPlayer.reset();
    }
    if (restart) {
        Start();
        return 0;
    }
    m_inTransition = false;
    m_changeRunsAlways = false;
    m_phaseElapsed = 0;
    m_atEnd = false;
    // The slide on screen stays for now. Only the next target is set to the first slide, and Play
    // makes the change.
    if (!m_order.empty()) {
        m_nextPosition = 0;
        m_nextSlide = m_order.front();
        // On the first slide already, playing again starts it (and its video) over instead.
        m_changeToFirstPending = m_currentPosition != 0;
    }
    OnSlidesMoved();
    OnStateChanged();
    RenderNow();
    return 0;
}

BOOL CSlideShowEngine::Play(BOOL resume)
{
    if (m_closing)
        return 0;
    (void)resume;
    if (m_endShown) {
        m_endShown = false;
        SetPlayState(0);
        m_autoAdvancing = !m_manual;
        ChangeNow(0, true);
        return 0;
    }
    // Already playing: only the tick is made sure of, and the phase clock is not touched.
    if (m_playState == 0) {
        ArmTick();
        return 0;
    }
    // The phase runs on from what it had used before the pause (a change asked for meanwhile ran).
    if (m_inTransition && m_changeRunsAlways)
        m_phaseElapsed += SlideClockMs() - m_phaseStart;
    m_changeRunsAlways = false;
    SetPlayState(0);
    m_autoAdvancing = !m_manual;
    // The time spent paused is left out by starting to count from now; m_phaseElapsed holds what
    // came before.
    m_phaseStart = SlideClockMs();
    ArmTick();
    if (m_changeToFirstPending) {
        // After a stop the show plays from its first slide: the change to it comes at once.
        m_changeToFirstPending = false;
        BeginTransition();
        m_changeByHand = true;
    }
    // While a video or slide sound holds the music it stays silent here; FollowMusic starts it
    // when the hold ends.
    if (!m_musicHeld)
        StartMusic();
    if (m_soundPlayer)
        m_soundPlayer->Play();
    // SlideAudioRuns reads the play state and m_autoAdvancing, so both had to be set before this
    // call.
    StartSpanAudio();
    if (m_video)
        m_video->Play();
    OnStateChanged();
    return 0;
}

BOOL CSlideShowEngine::Pause(BOOL pauseSpanAudio)
{
    if (m_closing)
        return 0;
    // Must run before the state and m_autoAdvancing change below; afterwards the condition would
    // be false and the time used so far would be lost.
    if ((m_playState == 0 && (m_inTransition || m_autoAdvancing)) || (m_inTransition && m_changeRunsAlways))
        m_phaseElapsed += SlideClockMs() - m_phaseStart;
    m_changeRunsAlways = false;
    SetPlayState(1);
    m_autoAdvancing = false;
    // With pauseSpanAudio 0 the music and the span audio play on, while the slide's own sound and
    // video still pause.
    if (pauseSpanAudio && m_musicPlayer)
        m_musicPlayer->Pause();
    if (pauseSpanAudio && m_spanPlayer)
        m_spanPlayer->Pause();
    if (m_soundPlayer)
        m_soundPlayer->Pause();
    if (m_video)
        m_video->Pause();
    OnStateChanged();
    return 0;
}

void CSlideShowEngine::TogglePause()
{
    // A stopped show counts as not playing, so the toggle starts it too.
    if (m_playState == 0)
        Pause(1);
    else
        Play(1);
}

void CSlideShowEngine::SaveChoices()
{
    // A key of one character or none counts as no key, and nothing is saved.
    if (m_registryKey.size() <= 1)
        return;
    CSlideShowOptions options(m_registryKey, u"SlideShow");
    // The delay is kept in whole seconds, from the first slide added: 3500 ms is saved as 3.
    // Without slides the stored value stays.
    options.SetDelay(m_items.empty() ? options.GetDelay() : m_items.front()->GetDisplayTime() / 1000);
    options.SetDirection(m_direction);
    options.SetRepeat(m_repeat);
    options.Save();
}

void CSlideShowEngine::Close()
{
    if (m_closing)
        return;
    // Shutdown sets m_closing, so a second Close returns above and does not save again.
    SaveChoices();
    Shutdown();
    hide();
}

void CSlideShowEngine::Shutdown()
{
    if (m_shutDown)
        return;
    // Set before the players are stopped, so that methods reached meanwhile see a closing show and
    // return.
    m_closing = true;
    m_shutDown = true;
    m_tick.stop();
    if (m_musicPlayer)
        m_musicPlayer->Stop();
    if (m_soundPlayer)
        m_soundPlayer->Stop();
    m_musicPlayer.reset();
    m_soundPlayer.reset();
    StopSpanAudio();
    StopVideo();
    InhibitScreenSaver(false);
}

void CSlideShowEngine::InhibitScreenSaver(bool inhibit)
{
    // The desktop is asked only when the wish changes, which keeps requests and releases in pairs.
    if (inhibit == m_inhibited)
        return;
    m_inhibited = inhibit;
#ifdef ORQUIL_SLIDESHOW_DBUS
    QDBusInterface saver(QStringLiteral("org.freedesktop.ScreenSaver"), QStringLiteral("/org/freedesktop/ScreenSaver"),
                         QStringLiteral("org.freedesktop.ScreenSaver"), QDBusConnection::sessionBus());
    // Without the service the wish is still remembered, and the show runs without the request.
    if (!saver.isValid())
        return;
    if (inhibit) {
        const QDBusReply<uint> reply =
            saver.call(QStringLiteral("Inhibit"), QStringLiteral("OrquilVantor7"), QStringLiteral("Slideshow"));
        // The cookie names this request when it is withdrawn; 0 means that none is held, and
        // UnInhibit is then not sent.
        m_inhibitCookie = reply.isValid() ? reply.value() : 0;
    } else if (m_inhibitCookie != 0) {
        saver.call(QStringLiteral("UnInhibit"), m_inhibitCookie);
        m_inhibitCookie = 0;
    }
#endif
}

// ---- Sound ----------------------------------------------------------------------------------------

void CSlideShowEngine::SetMusicFiles(std::vector<std::u16string> files)
{
    m_musicFiles = std::move(files);
    m_musicIndex = 0;
    m_musicFailures = 0;
    if (!m_musicFiles.empty())
        SetMusic(1, m_musicFiles.front());
}

std::u16string CSlideShowEngine::CurrentMusic() const
{
    if (!m_musicPlayer || m_musicFiles.empty())
        return {};
    return m_musicFiles[m_musicIndex % m_musicFiles.size()];
}

void CSlideShowEngine::ApplyMusicVolume()
{
    // Mute uses a plain 0.0, since 0 percent still works out to a gain of about 0.00001.
    const double gain = m_muted ? 0.0 : AttenuationToGain(VolumePercentToAttenuation(MusicVolumePercent()));
    if (m_musicPlayer)
        m_musicPlayer->SetVolume(gain);
    if (m_soundPlayer)
        m_soundPlayer->SetVolume(gain);
    ApplySpanVolume();
}

void CSlideShowEngine::SetMute(bool mute)
{
    m_muted = mute;
    ApplyMusicVolume();
}

void CSlideShowEngine::StartMusic()
{
    if (m_closing || m_musicFiles.empty())
        return;
    // An existing player resumes where it was paused; only a missing one opens a file.
    if (m_musicPlayer) {
        m_musicPlayer->Play();
        return;
    }
    m_musicPlayer = MakeSlideMediaPlayer();
    if (!m_musicPlayer)
        return;
    // The end of a file is posted to the window's thread; a show gone by then drops it.
    m_musicPlayer->onEnded = [this] { QMetaObject::invokeMethod(this, [this] { OnMusicEnded(); }, Qt::QueuedConnection); };
    // Set before Play so that the file does not begin at the player's default volume.
    ApplyMusicVolume();
    if (m_musicPlayer->Open(m_musicFiles[m_musicIndex % m_musicFiles.size()])) {
        m_musicFailures = 0;
        m_musicPlayer->Play();
    } else {
        // A file that does not open is treated as one that ended, which moves on to the next.
        OnMusicEnded();
    }
}

void CSlideShowEngine::OnMusicEnded()
{
    // A posted end can arrive after Stop has dropped the player; it is ignored here.
    if (m_closing || !m_musicPlayer || m_musicFiles.empty())
        return;
    // A folder of files that do not play leaves the show silent, not spinning.
    if (++m_musicFailures > static_cast<int>(m_musicFiles.size()) * 2) {
        m_musicPlayer.reset();
        m_musicFiles.clear();
        return;
    }
    if (!m_musicRepeats && m_musicIndex + 1 >= m_musicFiles.size()) {
        // The music has played once: the show goes on without it.
        m_musicPlayer.reset();
        m_musicFiles.clear();
        return;
    }
    m_musicIndex = (m_musicIndex + 1) % m_musicFiles.size();
    if (m_musicPlayer->Open(m_musicFiles[m_musicIndex])) {
        // In a paused show the next file is opened but waits for Play.
        if (m_playState == 0)
            m_musicPlayer->Play();
    } else {
        // Posted instead of called, so a row of unplayable files does not nest calls and the
        // window can handle events in between.
        QMetaObject::invokeMethod(this, [this] { OnMusicEnded(); }, Qt::QueuedConnection);
    }
}

void CSlideShowEngine::StartSlideSound()
{
    if (!m_playSounds || m_closing)
        return;
    if (m_soundPlayer)
        m_soundPlayer->Stop();
    // The previous slide's hold on the music ends here, even if the new slide has no sound.
    m_slideSoundHolds = false;
    // Raised before the early returns, so a late end of the previous sound is recognised as old.
    const std::uint64_t generation = ++m_soundGeneration;
    const CSlideShowItem* item = Item(m_currentSlide);
    const std::u16string sound = item ? item->FindSoundFile() : std::u16string();
    if (sound.empty())
        return;
    if (!m_soundPlayer)
        m_soundPlayer = MakeSlideMediaPlayer();
    if (!m_soundPlayer)
        return;
    // Only the end of this slide's sound gives the music back.
    m_soundPlayer->onEnded = OnShowThread(&m_soundGeneration, generation, [this] {
        m_slideSoundHolds = false;
        FollowMusic();
    });
    // Only a sound that opens holds the music. The callers run FollowMusic afterwards, which does
    // the pausing.
    if (m_soundPlayer->Open(sound)) {
        m_slideSoundHolds = true;
        ApplyMusicVolume();
        if (SlideAudioRuns())
            m_soundPlayer->Play();
    }
}

std::function<void()> CSlideShowEngine::OnShowThread(const std::uint64_t* current, std::uint64_t generation,
                                                     std::function<void()> action)
{
    // The returned function may run on a player's thread and therefore only posts. The generation
    // is compared later, on the window's thread: if a video of generation 4 ends after StopVideo
    // has raised the counter to 5, its action is dropped. Qt also discards the posted call if the
    // show is destroyed first.
    return [this, current, generation, action = std::move(action)] {
        QMetaObject::invokeMethod(
            this,
            [current, generation, action] {
                if (*current == generation)
                    action();
            },
            Qt::QueuedConnection);
    };
}

void CSlideShowEngine::FollowMusic()
{
    const bool held = m_videoPlaying || m_slideSoundHolds;
    // Acts only when the hold changes, so repeated calls do not pause or start the player again.
    if (held == m_musicHeld)
        return;
    m_musicHeld = held;
    if (held) {
        if (m_musicPlayer)
            m_musicPlayer->Pause();
    } else if (m_playState == 0) {
        StartMusic();
    }
}

void CSlideShowEngine::LinkAudioSpan(const std::vector<std::uint16_t>& slides)
{
    std::vector<CSlideShowItem*> span;
    // The numbers are slide indexes in the order of adding; those without a slide are skipped.
    for (std::uint16_t index : slides)
        if (CSlideShowItem* item = Item(index))
            span.push_back(item);
    if (span.empty())
        return;
    const int owner = span.front()->GetIndex();
    // The ends point to themselves: for slides 4, 5, 6 the previous ones are 4, 4, 5 and the next
    // ones 5, 6, 6. The first slide is the owner, and its attached audio plays for the whole span.
    for (std::size_t k = 0; k < span.size(); ++k) {
        CSlideShowItem* item = span[k];
        item->SetSpanOwner(owner);
        item->SetSpanPrevious(k == 0 ? item->GetIndex() : span[k - 1]->GetIndex());
        item->SetSpanNext(k + 1 < span.size() ? span[k + 1]->GetIndex() : item->GetIndex());
    }
}

void CSlideShowEngine::StartSpanAudio()
{
    if (m_closing)
        return;
    const CSlideShowItem* item = Item(m_currentSlide);
    // Outside a span the owner is -1, for which Item gives null, so that case and a span without
    // audio both end in the stop below.
    const int owner = item && item->IsInSpan() ? item->GetSpanOwner() : -1;
    const CSlideShowItem* first = Item(owner);
    if (!first || !first->HasAttachedAudio()) {
        StopSpanAudio();
        return;
    }
    if (m_spanPlayer && m_spanOwner == owner) {
        // Still inside the span: its audio goes on.
        if (SlideAudioRuns())
            m_spanPlayer->Play();
        return;
    }
    StopSpanAudio();
    m_spanPlayer = MakeSlideMediaPlayer();
    if (!m_spanPlayer)
        return;
    if (!m_spanPlayer->Open(first->GetAttachedAudio())) {
        // Audio that does not play leaves the span silent; the show goes on.
        m_spanPlayer.reset();
        return;
    }
    m_spanOwner = owner;
    ApplySpanVolume();
    if (SlideAudioRuns())
        m_spanPlayer->Play();
}

bool CSlideShowEngine::SlideAudioRuns() const
{
    // A show that plays but neither advances by itself nor waits for the user (its manual
    // advance switched off while it played) keeps the slides' own audio quiet until Play.
    return m_playState == 0 && (m_manual || m_autoAdvancing);
}

void CSlideShowEngine::StopSpanAudio()
{
    if (m_spanPlayer)
        m_spanPlayer->Stop();
    m_spanPlayer.reset();
    // Without an owner, entering the same span again opens its audio from the start.
    m_spanOwner = -1;
}

void CSlideShowEngine::LeaveSpan(bool forward)
{
    const CSlideShowItem* item = Item(m_currentSlide);
    if (!m_spanPlayer || !item || !item->IsInSpan())
        return;
    // The order runs backwards in reverse: its first slide is left last.
    const bool reverse = m_direction == 1;
    // ahead means toward higher slide indexes, as spans are linked in that direction. In reverse
    // order, Next on slide 4 of the span 4, 5, 6 is not ahead and 4 is the first, so the audio
    // stops.
    const bool ahead = forward != reverse;
    // In random order the neighbours need not belong to the span, so any step stops the audio.
    if (m_direction == 2 || (ahead && item->IsSpanLast()) || (!ahead && item->IsSpanFirst()))
        StopSpanAudio();
}

void CSlideShowEngine::ApplySpanVolume()
{
    if (!m_spanPlayer)
        return;
    const int percent = std::clamp(LinkedAudioPercent(), 0, 100);
    m_spanPlayer->SetVolume(m_muted ? 0.0 : AttenuationToGain(VolumePercentToAttenuation(percent)));
}

void CSlideShowEngine::StartVideo()
{
    StopVideo();
    const CSlideShowItem* item = Item(m_currentSlide);
    // A slide that is not a picture but has a path is taken as a video.
    if (m_closing || !item || item->IsPicture() || item->GetPath().empty())
        return;
    m_video = MakeSlideVideo();
    if (!m_video)
        return;
    const std::uint64_t generation = ++m_videoGeneration;
    // The end of this slide's video (not of one left before) lets the show go on.
    m_video->onEnded = OnShowThread(&m_videoGeneration, generation, [this] {
        m_videoPlaying = false;
        FollowMusic();
        Pump();
    });
    // The player learns the picture's size once it has read the file: the video then takes it.
    m_video->onNativeSize = OnShowThread(&m_videoGeneration, generation, [this] {
        if (m_video)
            m_video->SetArea(VideoArea());
    });
    // A video without a usable stream leaves the slide its display time and background.
    if (!m_video->Open(item->GetPath(), this, VideoArea(), m_stretchVideo != 0)) {
        m_video.reset();
        return;
    }
    m_video->SetVolume(m_muted ? 0.0 : AttenuationToGain(VolumePercentToAttenuation(MusicVolumePercent())));
    // Set even in a paused show: it tells Pump to wait for the video's end instead of the display
    // time, and FollowMusic to hold the music.
    m_videoPlaying = true;
    if (m_playState == 0)
        m_video->Play();
}

void CSlideShowEngine::StopVideo()
{
    m_videoPlaying = false;
    // Calls that were already posted carry the old number and are dropped when they run.
    ++m_videoGeneration;
    if (!m_video)
        return;
    // Cleared before Stop, so that a status reported by stopping does not count as the video's
    // end.
    m_video->onEnded = nullptr;
    m_video->onNativeSize = nullptr;
    m_video->Stop();
    m_video.reset();
}

// ---- Window and input -----------------------------------------------------------------------------

void CSlideShowEngine::resizeEvent(QResizeEvent* event)
{
    CSlideShow::resizeEvent(event);
    // A playing video is fitted again when the screen changes size.
    if (m_video)
        m_video->SetArea(VideoArea());
}

QRect CSlideShowEngine::FitVideoRect(QSize video, QSize client, bool stretch)
{
    if (client.isEmpty())
        return {};
    // Until the player knows the picture's size the video gets the whole window; onNativeSize then
    // has it fitted again.
    if (stretch || video.isEmpty())
        return QRect(QPoint(0, 0), client);
    QSize size = video;
    // A video is only shrunk here, never enlarged. 1920x1080 in a 1280x800 window takes the factor
    // 0.667 and becomes 1280x720, 40 pixels from the top.
    if (size.width() > client.width() || size.height() > client.height()) {
        const double f = std::min(static_cast<double>(client.height()) / video.height(),
                                  static_cast<double>(client.width()) / video.width());
        size = QSize(static_cast<int>(video.width() * f + 0.5), static_cast<int>(video.height() * f + 0.5));
    }
    return {(client.width() - size.width()) / 2, (client.height() - size.height()) / 2, size.width(), size.height()};
}

QRect CSlideShowEngine::VideoArea() const
{
    return FitVideoRect(m_video ? m_video->NativeSize() : QSize(), size(), m_stretchVideo != 0);
}

void CSlideShowEngine::showEvent(QShowEvent* event)
{
    CSlideShow::showEvent(event);
    // A window that is hidden and shown again does not start over.
    if (m_started || m_closing)
        return;
    if (!Start())
        return;
    // Only a full-screen show takes the focus, holds off the screen saver and hides a resting
    // pointer.
    if (m_fullScreen) {
        activateWindow();
        setFocus();
        InhibitScreenSaver(true);
        m_pointerRest.start();
    }
    BeginPlaying();
}

void CSlideShowEngine::OnPointerRest()
{
    m_pointerRest.stop();
    // A paused or stopped show keeps its pointer visible.
    if (!m_fullScreen || m_closing || m_playState != 0)
        return;
    const QPoint at = mapFromGlobal(QCursor::pos());
    if (!rect().contains(at))
        return;
    // Nor does the pointer vanish while it rests on visible controls.
    const QWidget* controls = ControlsWindow();
    if (controls && !controls->isHidden() && controls->geometry().contains(at))
        return;
    setCursor(Qt::BlankCursor);
}

void CSlideShowEngine::closeEvent(QCloseEvent* event)
{
    Close();
    event->accept();
}

bool CSlideShowEngine::CheckExitOnInput(QPoint position)
{
    if (!m_exitOnInput)
        return false;
    // The first move only records the place, because a window opening under a still pointer can
    // receive one too. After 100, 100 a repeat of it does not exit, but 101, 100 does. -1, -1
    // means that no place is recorded yet.
    if (m_firstMouse == QPoint(-1, -1)) {
        m_firstMouse = position;
        return false;
    }
    return position != m_firstMouse;
}

void CSlideShowEngine::keyPressEvent(QKeyEvent* event)
{
    // In this mode every key closes the show, before any has its own meaning.
    if (m_exitOnInput) {
        Close();
        return;
    }
    switch (event->key()) {
    case Qt::Key_Escape: Close(); return;
    case Qt::Key_Space:
    case Qt::Key_Right:
    case Qt::Key_PageDown: Next(); return;
    case Qt::Key_Backspace:
    case Qt::Key_Left:
    case Qt::Key_PageUp: Previous(); return;
    case Qt::Key_P:
    case Qt::Key_Pause:
        // Without controls the key is swallowed: it neither pauses nor reaches the base class.
        if (m_showControls)
            TogglePause();
        return;
    default: CSlideShow::keyPressEvent(event); return;
    }
}

void CSlideShowEngine::mousePressEvent(QMouseEvent* event)
{
    if (m_exitOnInput) {
        // The middle button closes on the press, the left and right ones on the release.
        if (event->button() == Qt::MiddleButton)
            Close();
        return;
    }
    if (event->button() == Qt::MiddleButton && m_showControls)
        TogglePause();
}

void CSlideShowEngine::mouseReleaseEvent(QMouseEvent* event)
{
    if (m_exitOnInput) {
        if (event->button() == Qt::LeftButton || event->button() == Qt::RightButton)
            Close();
        return;
    }
    // The mark is set while the last slide is still on screen, so from then on clicks neither step
    // nor restart the fade.
    if (m_atEnd)
        return;
    if (event->button() == Qt::LeftButton)
        Next();
    else if (event->button() == Qt::RightButton)
        Previous();
}

void CSlideShowEngine::mouseMoveEvent(QMouseEvent* event)
{
    if (CheckExitOnInput(event->position().toPoint())) {
        Close();
        return;
    }
    if (m_exitOnInput)
        return;
    unsetCursor();
    // start() on a running timer begins its interval again, so the pointer hides only after it has
    // rested for the full time.
    if (m_fullScreen)
        m_pointerRest.start();
    OnMouseMoved();
}

void CSlideShowEngine::wheelEvent(QWheelEvent* event)
{
    if (m_exitOnInput) {
        Close();
        return;
    }
    // A purely sideways turn has a vertical delta of 0 and does nothing.
    const int delta = event->angleDelta().y();
    if (delta < 0)
        Next();
    else if (delta > 0)
        Previous();
}

} // namespace orquil::slideshow
