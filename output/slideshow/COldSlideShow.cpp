/*
 * Draws the current and the next slide into window-sized pictures and blends them on the CPU, with
 * the frames of the coming change computed ahead on one worker thread. When the slides move, both
 * pictures are redrawn and a job is queued; painting then picks a finished frame by progress, or
 * renders one on the spot if the job is not ready. Job numbers under m_lock tell whether the
 * stored frames belong to the change now prepared. The worker starts in the constructor and must
 * be stopped before the members it uses go away. A full-screen show also has a play bar and an end
 * screen with two clickable links.
 */
#include "output/slideshow/COldSlideShow.h"

#include "output/slideshow/CPlayControlBar.h"
#include "output/slideshow/CpuTransitions.h"
#include "output/slideshow/SlideDrawing.h"
#include "platform/lang/LanguageBundle.h"

#include <QCursor>
#include <QFont>
#include <QFontMetrics>
#include <QMouseEvent>
#include <QPainter>
#include <QSignalBlocker>
#include <QSlider>

#include <algorithm>

namespace orquil::slideshow {

namespace {
constexpr int kEndTitleText = 32127;
constexpr int kEndRestartText = 32128;
constexpr int kEndCloseText = 32129;

QString EndScreenText(int id)
{
    return QString::fromStdU16String(orquil::lang::LoadString(static_cast<UINT>(id)));
}
} // namespace

COldSlideShow::COldSlideShow(QWidget* parent) : CSlideShowEngine(parent)
{
    m_bar = new CPlayControlBar(this);
    m_bar->hide();
    // Started last, when the members the worker waits on and reads all exist.
    StartWorker();
}

COldSlideShow::~COldSlideShow()
{
    // A std::thread destroyed while still joinable ends the program, so the worker is joined here;
    // after Close() this returns at once.
    StopWorker();
}

std::vector<CSlideShowEngine::TransitionEntry> COldSlideShow::MakeTransitionTable() const
{
    std::vector<TransitionEntry> table;
    // Numbers run on through both tables without a gap, and the PDF extras come last, so switching
    // them on leaves the numbers of the others unchanged.
    int number = 0;
    for (const CpuTransition& transition : CpuTransitionTable())
        table.push_back({orquil::lang::LoadString(static_cast<UINT>(transition.nameText)), number++});
    if (m_pdfTransitions)
        for (const CpuTransition& transition : PdfExtraTransitionTable())
            table.push_back({orquil::lang::LoadString(static_cast<UINT>(transition.nameText)), number++});
    return table;
}

BOOL COldSlideShow::CreateWindowed(QWidget* parent, const QRect& rect, int id, BOOL child)
{
    if (!CSlideShowEngine::CreateWindowed(parent, rect, id, child))
        return 0;
    m_bar->setGeometry(0, 0, rect.width(), kPlayBarHeight);
    m_bar->hide();
    m_barVisible = false;
    return 1;
}

BOOL COldSlideShow::CreateFullScreen(QWidget* parent)
{
    if (!CSlideShowEngine::CreateFullScreen(parent))
        return 0;
    m_bar->setGeometry(0, 0, width(), kPlayBarHeight);
    m_bar->ShowSlider(m_barOption);
    m_barVisible = ShowControls();
    m_bar->setVisible(ShowControls());
    m_bar->SetAutoHide(AutoHide());
    m_bar->SetAutoHideDelay(AutoHideDelay());
    return 1;
}

BOOL COldSlideShow::SetCacheSize(int frames)
{
    // Held between 3 and 50, so a request for 100 gives 50. Frames already prepared stay as they
    // are; the new count goes into the next job that Prepare() queues.
    m_frameCount = std::clamp(frames, kMinFrames, kMaxFrames);
    return 1;
}

void COldSlideShow::SetControlBarOption(int option)
{
    m_barOption = option != 0;
    m_bar->ShowSlider(m_barOption);
}

void COldSlideShow::SetVolume(int percent)
{
    m_balance = std::clamp(percent, 0, 100);
    ApplyMusicVolume();
}

void COldSlideShow::SetLinkedAudioVolume(int percent)
{
    m_linkedVolume = std::clamp(percent, 0, 100);
    ApplySpanVolume();
}

bool COldSlideShow::BarShown() const
{
    return ShowControls() && m_barVisible && IsFullScreen();
}

void COldSlideShow::OnBarVisibility(bool visible)
{
    // Only a real change of visibility is worth redrawing both slides for.
    if (visible == m_barVisible)
        return;
    m_barVisible = visible;
    if (EndScreenShown())
        return;
    // Captions sit below the bar while it shows: the drawn slides follow it.
    DrawSurfaces();
    update();
}

void COldSlideShow::Close()
{
    if (IsClosing())
        return;
    // Joined before the base class closes, so no frame is being computed during the closing; the
    // wait lasts at most for the frame in progress.
    StopWorker();
    m_bar->hide();
    CSlideShowEngine::Close();
}

// ---- Surfaces and prepared frames ---------------------------------------------------------------

void COldSlideShow::DrawSurfaces()
{
    // At least 1 by 1, because a QImage without width or height is null and cannot be painted on.
    const QSize area = size().expandedTo(QSize(1, 1));
    const bool bar = BarShown();
    if (CSlideShowItem* current = Item(CurrentSlide()))
        m_a = DrawSlide(*current, area, StretchImages(), bar, GetColorEffect());
    if (CSlideShowItem* next = Item(NextSlide()))
        m_b = DrawSlide(*next, area, StretchImages(), bar, GetColorEffect());
}

// The order matters: Prepare() hands the pictures drawn by DrawSurfaces() to the worker.
void COldSlideShow::OnSlidesMoved()
{
    DrawSurfaces();
    Prepare();
}

// Replaces whatever was prepared before. Raising m_preparedJob makes a running job give up at its
// next check, and a job not yet taken is simply overwritten, so only the latest change is ever
// computed.
void COldSlideShow::Prepare()
{
    CSlideShowItem* current = Item(CurrentSlide());
    const std::lock_guard guard(m_lock);
    m_preparedFrom = CurrentSlide();
    m_preparedTo = NextSlide();
    m_preparedTransition = current ? current->NextTransition() : -1;
    m_frames.clear();
    m_progress.clear();
    if (m_preparedTransition < 0 || m_a.isNull() || m_b.isNull()) {
        // A change without frames is a cut: nothing to wait for.
        m_readyJob = ++m_jobCounter;
        m_preparedJob = m_readyJob;
        m_jobPending = false;
        return;
    }
    // The job holds its own QImage copies; they share pixels until written, so it is cheap, and
    // DrawSurfaces() can replace m_a and m_b while the worker still reads the old ones.
    m_job = Job{++m_jobCounter, m_preparedTransition, m_a, m_b, m_frameCount};
    m_preparedJob = m_job.id;
    m_jobPending = true;
    m_wake.notify_all();
}

bool COldSlideShow::FramesReady() const
{
    // The worker writes m_readyJob, so even this comparison needs the lock.
    const std::lock_guard guard(m_lock);
    return m_readyJob == m_preparedJob;
}

std::vector<double> COldSlideShow::PreparedProgress() const
{
    const std::lock_guard guard(m_lock);
    return m_readyJob == m_preparedJob ? m_progress : std::vector<double>{};
}

int COldSlideShow::TakeTransition(CSlideShowItem& item)
{
    // The change takes the transition its frames were made for.
    if (CurrentSlide() == m_preparedFrom && NextSlide() == m_preparedTo)
        return m_preparedTransition;
    return item.NextTransition();
}

void COldSlideShow::OnTransitionBegun()
{
    // A change to another slide than the one prepared (navigation) draws its frames as it goes.
    if (NextSlide() != m_preparedTo) {
        DrawSurfaces();
        const std::lock_guard guard(m_lock);
        m_frames.clear();
        m_progress.clear();
        m_preparedTo = NextSlide();
        // A fresh number that no job carries: the worker drops what it is doing, and since numbers
        // start at 1, a ready job of 0 cannot match it. CurrentImage() therefore renders each
        // picture of this change directly.
        m_preparedJob = ++m_jobCounter;
        m_readyJob = 0;
        m_jobPending = false;
    }
}

void COldSlideShow::StartWorker()
{
    m_worker = std::thread([this] { WorkerLoop(); });
}

void COldSlideShow::StopWorker()
{
    {
        // The flag is set under the lock so that the worker cannot miss the wake-up between
        // testing its condition and going to sleep.
        const std::lock_guard guard(m_lock);
        if (m_quit)
            return;
        m_quit = true;
        m_jobPending = false;
    }
    m_wake.notify_all();
    if (m_worker.joinable())
        m_worker.join();
}

void COldSlideShow::WorkerLoop()
{
    for (;;) {
        Job job;
        {
            std::unique_lock lock(m_lock);
            // The condition is tested again after each wake-up, so a spurious one does nothing,
            // and a job queued while the worker was busy is taken without waiting.
            m_wake.wait(lock, [this] { return m_quit || m_jobPending; });
            if (m_quit)
                return;
            // Copied out, because Prepare() may overwrite m_job as soon as the lock is released.
            job = m_job;
            m_jobPending = false;
        }
        std::vector<QImage> frames;
        const std::vector<double> progress = TransitionFrameProgress(job.frames);
        bool aborted = false;
        for (double p : progress) {
            {
                const std::lock_guard guard(m_lock);
                // Asked before each frame, so a superseded job or a stop costs no more than the
                // one frame being drawn.
                if (m_quit || m_preparedJob != job.id) {
                    aborted = true;
                    break;
                }
            }
            // Rendered without the lock, so that painting and Prepare() on the window's side are
            // not held up.
            frames.push_back(RenderCpuTransition(job.transition, job.a, job.b, p));
        }
        if (aborted)
            continue;
        const std::lock_guard guard(m_lock);
        // Asked once more, since the change may have been replaced during the last frame. Frames,
        // progress and job number are published under one lock, so a reader sees all of them or
        // none.
        if (m_preparedJob == job.id && !m_quit) {
            m_frames = std::move(frames);
            m_progress = progress;
            m_readyJob = job.id;
        }
    }
}

// ---- Painting -----------------------------------------------------------------------------------

QImage COldSlideShow::DrawEndScreen()
{
    // Besides drawing the picture, this sets m_restartBox and m_closeBox, which the mouse handlers
    // test clicks against.
    QImage canvas(size().expandedTo(QSize(1, 1)), QImage::Format_RGB32);
    const CSlideShowItem* first = Item(PlayOrder().empty() ? -1 : PlayOrder().front());
    canvas.fill(ColorFromRef(first ? first->GetBkColor() : 0));
    QPainter painter(&canvas);
    QFont title;
    title.setPointSize(20);
    title.setWeight(QFont::DemiBold);
    painter.setFont(title);
    painter.setPen(Qt::white);
    painter.drawText(canvas.rect(), Qt::AlignCenter, EndScreenText(kEndTitleText));
    QFont link;
    link.setPointSize(20);
    link.setUnderline(true);
    painter.setFont(link);
    painter.setPen(QColor(0, 0, 238));
    const QFontMetrics metrics(link);
    const QString restart = EndScreenText(kEndRestartText);
    const QString close = EndScreenText(kEndCloseText);
    const QSize s1 = metrics.size(Qt::TextSingleLine, restart);
    const QSize s2 = metrics.size(Qt::TextSingleLine, close);
    const int cx = canvas.width() / 2;
    const int cy = canvas.height() / 2;
    // Half the taller link's height spaces the lines below the centred title. With both links 30
    // high, m is 15: restart starts 25 below the middle and ends at 55, close starts at 68,
    // leaving a gap of 13.
    const int m = std::max(s1.height(), s2.height()) / 2;
    m_restartBox = QRect(cx - s1.width() / 2, cy + m + 10, s1.width(), s1.height());
    m_closeBox = QRect(cx - s2.width() / 2, cy + 2 * m + s1.height() + 8, s2.width(), s2.height());
    painter.drawText(m_restartBox, Qt::TextSingleLine, restart);
    painter.drawText(m_closeBox, Qt::TextSingleLine, close);
    return canvas;
}

bool COldSlideShow::ShowEndScreen()
{
    // The same condition as EndScreenReplacesFade(): a show in a window has no end screen.
    if (!IsFullScreen())
        return false;
    m_end = DrawEndScreen();
    update();
    return true;
}

void COldSlideShow::OnStateChanged()
{
    if (!m_bar)
        return;
    // The bar follows the show, also where no button of its own moved it (the show running out
    // offers play, the restart, and no stop).
    m_bar->ShowLook(EndScreenShown() ? 2 : PlayState());
    if (!EndScreenShown())
        m_end = QImage();
    update();
}

QImage COldSlideShow::CurrentImage()
{
    if (EndScreenShown())
        return m_end.isNull() ? DrawEndScreen() : m_end;
    const SlideFrameState state = FrameState();
    if (m_a.isNull())
        DrawSurfaces();
    // No change is running, so the current slide is shown as it is.
    if (state.to < 0 && !state.toBackground)
        return m_a;
    QImage target = m_b;
    if (state.toBackground) {
        target = QImage(m_a.size(), QImage::Format_RGB32);
        target.fill(ColorFromRef(BackgroundColor()));
    }
    if (state.transition < 0 && !state.toBackground)
        return m_a; // a cut: the old picture stays for the transition time
    {
        const std::lock_guard guard(m_lock);
        if (!state.toBackground && m_readyJob == m_preparedJob && !m_frames.empty()) {
            // The prepared frames run from 1/(N+1) to N/(N+1) of the way.
            const int n = static_cast<int>(m_frames.size());
            // With 10 frames, progress 0.5 gives 5.5, so index 5 and m_frames[4], made at 5/11 of
            // the way. Below 1/11 the index is 0 and the old picture stays; at 1.0 it is 11, past
            // the last frame, and the target is shown.
            const int index = static_cast<int>(state.progress * (n + 1));
            if (index <= 0)
                return m_a;
            if (index > n)
                return target;
            return m_frames[static_cast<std::size_t>(index - 1)];
        }
    }
    // Prepared frames lead to the next slide, not to the background, so the closing change is
    // always rendered here, with transition 2 whatever the slide's own is.
    const int transition = state.toBackground ? 2 : state.transition;
    return RenderCpuTransition(transition, m_a, target, state.progress);
}

void COldSlideShow::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    // Before the start no slide has been drawn, so the window shows just the first slide's
    // background colour, or black without slides.
    if (!IsStarted()) {
        const CSlideShowItem* first = Item(0);
        painter.fillRect(rect(), ColorFromRef(first ? first->GetBkColor() : 0));
        return;
    }
    const QImage image = CurrentImage();
    if (image.isNull())
        painter.fillRect(rect(), ColorFromRef(BackgroundColor()));
    else
        painter.drawImage(0, 0, image);
}

void COldSlideShow::resizeEvent(QResizeEvent* event)
{
    CSlideShowEngine::resizeEvent(event);
    m_bar->setGeometry(0, 0, width(), kPlayBarHeight);
    // The pictures and the prepared frames have the old window size, so both are made anew; before
    // the start there is nothing to redo.
    if (IsStarted() && !IsClosing()) {
        DrawSurfaces();
        Prepare();
    }
}

void COldSlideShow::TogglePause()
{
    // Through the bar, so that its play and pause buttons follow.
    if (PlayState() == 0)
        m_bar->PauseAction(false);
    else
        m_bar->PlayAction(false);
}

void COldSlideShow::BeginPlaying()
{
    if (!IsFullScreen()) {
        CSlideShowEngine::BeginPlaying();
        return;
    }
    // The bar presses its own play, so it shows pause and an enabled stop from the start; a
    // disabled bar is never shown by it.
    m_bar->PlayAction(ShowControls());
    if (m_barOption) {
        // Signals are blocked so that placing the slider at the stored volume does not run
        // whatever is connected to it.
        const QSignalBlocker quiet(m_bar->Slider());
        m_bar->Slider()->setValue(m_balance);
    }
}

void COldSlideShow::OnMouseMoved()
{
    // A bar that hid itself comes back when the mouse moves over the show.
    if (IsFullScreen() && ShowControls() && AutoHide())
        m_bar->OnParentMouseMove(QCursor::pos());
}

QWidget* COldSlideShow::ControlsWindow() const
{
    return m_bar;
}

void COldSlideShow::mousePressEvent(QMouseEvent* event)
{
    if (EndScreenShown() && event->button() == Qt::LeftButton) {
        const QPoint p = event->position().toPoint();
        // Only remembers the link under the press; the action waits for the release, so dragging
        // off a link cancels it.
        m_pressedLink = m_restartBox.contains(p) ? 1 : m_closeBox.contains(p) ? 2 : 0;
        return;
    }
    CSlideShowEngine::mousePressEvent(event);
}

void COldSlideShow::mouseReleaseEvent(QMouseEvent* event)
{
    if (EndScreenShown() && event->button() == Qt::LeftButton) {
        const QPoint p = event->position().toPoint();
        const int pressed = m_pressedLink;
        // Cleared before acting, so one press can trigger at most one action.
        m_pressedLink = 0;
        if (pressed == 1 && m_restartBox.contains(p)) {
            if (IsManual())
                GoTo(0);
            else
                m_bar->PlayAction(false);
        } else if (pressed == 2 && m_closeBox.contains(p)) {
            Close();
        }
        return;
    }
    // Over the end screen the right button's release is swallowed and does not reach the base
    // class.
    if (EndScreenShown() && event->button() == Qt::RightButton)
        return;
    CSlideShowEngine::mouseReleaseEvent(event);
}

} // namespace orquil::slideshow
