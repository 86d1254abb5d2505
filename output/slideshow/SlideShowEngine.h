#pragma once
// What both engines share: the slides, the play order, the display and transition phases on the
// program clock, navigation, the end of the show and the common keys and mouse. The engines draw.
//
// Every timed step runs on the window's thread: a frame tick reads the clock and does what is due,
// so no call-back of another thread touches the slides or the phase, and closing stops the tick.

#include "output/slideshow/SlideShow.h"

#include <QPointer>
#include <QScreen>
#include <QTimer>

#include <cstdint>
#include <functional>
#include <memory>
#include <vector>

namespace orquil::slideshow {

class CSleepWatch;
class ISlideMediaPlayer;
class ISlideVideo;

/// Milliseconds of the program clock (moved by hand in tests).
std::int64_t SlideClockMs();

/// What the screen shows at a moment: one slide, or a change from one to another at a progress.
struct SlideFrameState {
    int from = -1;           ///< slide index shown (or left)
    int to = -1;             ///< slide index arrived at; -1 outside a change
    double progress = 0.0;   ///< 0 to 1 through the change
    int transition = -1;     ///< the engine's transition number; -1 a cut (the old picture stays)
    bool toBackground = false; ///< the last change of a show without repeat: to the background colour
};

class CSlideShowEngine : public CSlideShow {
public:
    explicit CSlideShowEngine(QWidget* parent = nullptr);
    ~CSlideShowEngine() override;

    BOOL CreateWindowed(QWidget* parent, const QRect& rect, int id, BOOL child) override;
    BOOL CreateFullScreen(QWidget* parent) override;
    BOOL GetTransitionNames(std::vector<std::u16string>& names) override;
    BOOL AddItem(CSlideShowItem* item) override;
    int GetItemCount() override { return static_cast<int>(m_items.size()); }
    BOOL SetDirection(int direction) override;
    void SetDisplayTime(int ms) override;
    void SetTransitionTime(int ms) override;
    BOOL SetTimes(int displayMs) override;
    BOOL SetRepeat(BOOL repeat) override;
    void SetMonitor(QScreen* screen) override { m_screen = screen; }
    QScreen* GetMonitor() override { return m_screen; }
    void SetGamma(double gamma) override { m_gamma = gamma; }
    void SetAutoHideDelay(int ms) override { m_autoHideDelayMs = ms; }
    void SetManualAdvance(BOOL manual) override { m_manual = manual; }
    void SetExitOnInput(BOOL exit) override { m_exitOnInput = exit; }
    BOOL SetShowControls(BOOL show) override;
    void SetAutoHide(BOOL autoHide) override { m_autoHide = autoHide; }
    void SetStretchImages(BOOL stretch) override { m_stretchImages = stretch; }
    void SetStretchVideo(BOOL stretch) override { m_stretchVideo = stretch; }
    void SetPlaySlideSounds(BOOL play) override { m_playSounds = play; }
    BOOL GetPlayList(std::vector<std::u16string>& paths) override;
    BOOL SetMusic(int mode, const std::u16string& path) override;
    BOOL HasMusic() override { return m_music.empty() ? 0 : 1; }
    int GetColorEffect() override { return m_effect; }
    void SetColorEffect(int effect) override { m_effect = effect; }
    BOOL Start() override;
    BOOL Next() override;
    BOOL GoTo(int position) override;
    BOOL Previous() override;
    BOOL Stop(BOOL restart) override;
    BOOL Play(BOOL resume) override;
    BOOL Pause(BOOL pauseSpanAudio) override;
    /// The listed slides become one audio span owned by the first: each records the one listed
    /// before it as previous and the one after as next, the last itself. Indices past the slides
    /// are left out.
    void LinkAudioSpan(const std::vector<std::uint16_t>& slides) override;
    BOOL IsAutoAdvancing() override { return m_autoAdvancing; }
    void Close() override;
    void OnEndOfList() override;

    /// Does what the clock says is due and draws: the frame tick calls it; tests call it after
    /// moving the test clock.
    void Pump();

    // What the controls and tests read.
    SlideFrameState FrameState() const;
    bool IsClosing() const { return m_closing; }
    /// What closes a full-screen show when the system is about to sleep; null for other windows.
    CSleepWatch* SleepWatch() const { return m_sleepWatch.get(); }
    bool IsStarted() const { return m_started; }
    bool InTransition() const { return m_inTransition; }
    bool EndScreenShown() const { return m_endShown; }
    int CurrentPosition() const { return m_currentPosition; }
    int CurrentSlide() const { return m_currentSlide; }
    int NextSlide() const { return m_nextSlide; }
    int GetDirection() const { return m_direction; }
    BOOL GetRepeat() const { return m_repeat; }
    int PlayState() const { return m_playState; }
    const std::vector<int>& PlayOrder() const { return m_order; }
    CSlideShowItem* Item(int index) const;
    COLORREF BackgroundColor() const;
    /// The current slide's display time, 1000 without slides.
    int GetCurrentDisplayTime() const;
    /// Forward or random order, as the controls' shuffle switch sets it.
    void SetRandomOrder(bool random);
    /// The shortest wait of any phase.
    static constexpr int kMinimumWaitMs = 500;
    /// Where a video of its own size goes in the client area: the whole area when stretched or
    /// when the size is not known yet, else its own size (shrunk to fit when larger), centred.
    static QRect FitVideoRect(QSize video, QSize client, bool stretch);

protected:
    struct TransitionEntry {
        std::u16string name;
        int number = 0;
    };
    /// The engine's transitions in its order; a slide's transition indices point into it.
    virtual std::vector<TransitionEntry> MakeTransitionTable() const = 0;
    /// Draws the state now (an update of the window, or a GPU frame).
    virtual void RenderNow() = 0;
    /// The slides changed position: caches of drawn slides are refreshed here.
    virtual void OnSlidesMoved() {}
    /// The transition the current slide leaves by, moving its rotation on.
    virtual int TakeTransition(CSlideShowItem& item) { return item.NextTransition(); }
    /// A change begins.
    virtual void OnTransitionBegun() {}
    /// The end screen of a show without repeat; an engine without one closes.
    virtual bool ShowEndScreen() { return false; }
    /// True where the end screen follows the last slide at once (no fade to the background first).
    virtual bool EndScreenReplacesFade() const { return false; }
    /// Whether a change from a slide without a transition is a cut, made at once (by hand: asked
    /// for with Next, Previous or GoTo); otherwise the old picture stays for the transition time.
    /// The simple engine always cuts.
    virtual bool ChangesByACut(bool byHand) const { (void)byHand; return true; }
    /// The controls learn of a new slide or state.
    virtual void OnStateChanged() {}
    /// How many positions Previous goes back: the pictures on screen, so that the one arriving is
    /// never one already shown.
    virtual int PreviousStep() const { return 1; }
    /// The music's volume in percent (50 unless the engine has a balance).
    virtual int MusicVolumePercent() const { return 50; }
    /// The volume changed: the music player follows.
    void ApplyMusicVolume();
    /// The mouse moved over the show (the controls show themselves).
    virtual void OnMouseMoved() {}

public:
    /// The music files that play in turn under the show (the first names the music).
    void SetMusicFiles(std::vector<std::u16string> files);
    /// False: the music plays through its files once and then stays silent (true: it starts over).
    void SetMusicRepeats(bool repeats) { m_musicRepeats = repeats; }
    /// Silences the music and the slide sounds, or gives them their volume back.
    void SetMute(bool mute);
    bool IsMuted() const { return m_muted; }

protected:
    /// The screen saver and sleep are held off while a full-screen show runs.
    void InhibitScreenSaver(bool inhibit);

    const std::vector<TransitionEntry>& Transitions() const;
    /// How long the change under way lasts; 0 outside a change.
    int ChangeDurationMs() const { return m_inTransition ? PhaseDuration() : 0; }
    /// The program clock less the time the show has been paused or stopped: what keeps moving
    /// pictures still while the show is held.
    std::int64_t RunningClockMs() const;
    void StoreRegistryKey(const std::u16string& keyPath) { m_registryKey = keyPath; }
    bool IsFullScreen() const { return m_fullScreen; }
    bool ShowControls() const { return m_showControls; }
    BOOL StretchImages() const { return m_stretchImages; }
    BOOL AutoHide() const { return m_autoHide; }
    int AutoHideDelay() const { return m_autoHideDelayMs; }
    bool AtEnd() const { return m_atEnd; }
    bool IsManual() const { return m_manual; }

    void keyPressEvent(QKeyEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void wheelEvent(QWheelEvent* event) override;
    void showEvent(QShowEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void closeEvent(QCloseEvent* event) override;

    /// The pause key's and the middle button's action: pause while playing, play while paused
    /// (through the on-screen controls, so that their picture follows).
    virtual void TogglePause();
    /// The first showing's start of play (through the on-screen controls where there are some).
    virtual void BeginPlaying() { Play(1); }
    /// The on-screen controls, over which the pointer never hides; null when none.
    virtual QWidget* ControlsWindow() const { return nullptr; }
    /// Ends the show from input: the close of the window.
    void CloseFromInput() { Close(); }

private:
    void BuildOrder();
    void Advance();
    void BeginTransition();
    void EndTransition();
    void ChangeNow(int targetPosition, bool forward);
    void CompleteRunningTransition();
    int PhaseDuration() const;
    std::int64_t PhaseElapsed() const;
    void ArmTick();
    void Shutdown();
    void SaveChoices();
    bool CheckExitOnInput(QPoint position);
    void StartMusic();
    void OnMusicEnded();
    void StartSlideSound();
    /// The music waits while the slide's own video or sound plays, and runs again after it.
    void FollowMusic();
    /// A player's call-back (made on any thread): runs the action on the show's thread while the
    /// generation it was made for is still the current one.
    std::function<void()> OnShowThread(const std::uint64_t* current, std::uint64_t generation,
                                       std::function<void()> action);
    void StartVideo();
    void StopVideo();
    /// The audio of the current slide's span plays (from where it was while the span goes on).
    void StartSpanAudio();
    void StopSpanAudio();
    /// The slides' own sounds and span audio run only while the show plays advancing by itself,
    /// or plays with manual advance.
    bool SlideAudioRuns() const;
    /// Leaving the current slide: the span's audio ends when the show leaves its span that way.
    void LeaveSpan(bool forward);

public:
    /// The span whose audio plays now; -1 when none.
    int PlayingSpan() const { return m_spanPlayer ? m_spanOwner : -1; }
    /// The mouse has rested for a second: a playing full-screen show hides the pointer over its
    /// pictures (never over the controls). The next movement brings it back.
    void OnPointerRest();
    static constexpr int kPointerRestMs = 1000;

protected:
    /// The linked audio's volume in percent (the rest of the music's unless the engine keeps one).
    virtual int LinkedAudioPercent() const { return 100 - MusicVolumePercent(); }
    /// The volume changed: the span's audio follows.
    void ApplySpanVolume();

public:
    /// The music file playing now; empty when none.
    std::u16string CurrentMusic() const;
    const std::vector<std::u16string>& MusicFiles() const { return m_musicFiles; }

private:
    std::vector<std::u16string> m_musicFiles;
    std::size_t m_musicIndex = 0;
    int m_musicFailures = 0;
    bool m_musicRepeats = true;
    bool m_muted = false;
    std::unique_ptr<ISlideMediaPlayer> m_musicPlayer;
    std::unique_ptr<ISlideMediaPlayer> m_soundPlayer;
    std::unique_ptr<ISlideMediaPlayer> m_spanPlayer;
    int m_spanOwner = -1;
    std::unique_ptr<ISlideVideo> m_video;
    bool m_videoPlaying = false; ///< the current slide's video holds the show until it ends
    std::uint64_t m_videoGeneration = 0;
    bool m_slideSoundHolds = false; ///< the slide's own sound is open
    std::uint64_t m_soundGeneration = 0;
    bool m_musicHeld = false; ///< the music is paused for the slide's video or sound
    bool m_changeByHand = false; ///< the running change was asked for (Next, Previous, GoTo)
    bool m_changeToFirstPending = false; ///< stopped: playing again changes to the first slide
    /// The current video's place in the window now.
    QRect VideoArea() const;

public:
    /// A video plays as the current slide.
    bool IsVideoPlaying() const { return m_videoPlaying; }

private:

    std::vector<std::unique_ptr<CSlideShowItem>> m_items;
    std::vector<int> m_order;
    mutable std::vector<TransitionEntry> m_transitions;
    mutable bool m_transitionsMade = false;
    QTimer m_tick;
    QTimer m_pointerRest;
    QPointer<QScreen> m_screen;
    std::u16string m_registryKey;
    std::u16string m_music;
    int m_musicMode = 0;
    double m_gamma = 1.0;
    int m_autoHideDelayMs = 2000;
    int m_direction = 0;
    int m_effect = 0;
    BOOL m_repeat = 1;
    BOOL m_manual = 0;
    BOOL m_exitOnInput = 0;
    BOOL m_showControls = 1;
    BOOL m_autoHide = 1;
    BOOL m_stretchImages = 0;
    BOOL m_stretchVideo = 0;
    BOOL m_playSounds = 0;
    bool m_fullScreen = false;
    bool m_child = false;

    // Positions in the play order and the slides there.
    int m_currentPosition = 0;
    int m_nextPosition = -1;
    int m_currentSlide = -1;
    int m_nextSlide = -1;
    // The phase: display or transition, its start on the clock and what ran before a pause.
    bool m_inTransition = false;
    std::int64_t m_phaseStart = 0;
    std::int64_t m_phaseElapsed = 0;
    /// Since when the show is held (paused or stopped), -1 while it plays, and how long it has
    /// been held before.
    std::int64_t m_heldSince = -1;
    std::int64_t m_heldTotal = 0;
    void SetPlayState(int state);
    int m_transitionMs = 0;
    int m_transition = -1;
    int m_transitionFrom = -1;
    bool m_toBackground = false;
    bool m_changeRunsAlways = false;
    int m_playState = 2; ///< 0 playing, 1 paused, 2 stopped
    bool m_autoAdvancing = false;
    bool m_atEnd = false;
    bool m_endShown = false;
    bool m_started = false;
    bool m_closing = false;
    bool m_shutDown = false;
    bool m_inhibited = false;
    std::uint32_t m_inhibitCookie = 0;
    std::unique_ptr<CSleepWatch> m_sleepWatch;
    QPoint m_firstMouse{-1, -1};
};

/// The engine a caller should make: the GPU one when its device test passes, else the CPU one.
std::unique_ptr<CSlideShow> MakeSlideShowEngine(bool* gpu = nullptr);

} // namespace orquil::slideshow
