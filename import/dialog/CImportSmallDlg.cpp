/*
 * Shows the progress of a running import in a small topmost window, which can fold into the status
 * bar and ends as a completion notice. The session notifies from the import thread; Update posts
 * the work to the window's thread, where each started file moves the bar and asks a one-thread
 * pool for a picture. OnImportComplete then releases the background task, reports errors, and
 * either closes the window or turns it into the notice. m_finished governs the whole: until it is
 * set closing is refused, and both buttons change their meaning with it.
 */
#include "import/dialog/CImportSmallDlg.h"

#include "import/dialog/CImportErrorDlg.h"

#include "import/ImportItems.h"
#include "import/ImportTypes.h"
#include "platform/lang/LanguageBundle.h"
#include "platform/window/PromptService.h"
#include "ui/taskpane/CZELProgress.h"

#include <QApplication>
#include <QCloseEvent>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QPushButton>
#include <QScreen>
#include <QThreadPool>
#include <QTimer>
#include <QVBoxLayout>
#include <QWindow>

namespace orquil::importdialog {

namespace statusdetail {
namespace {

constexpr UINT IDS_STATUS_CAPTION = 2;
constexpr UINT IDS_SHOW_FILES = 227;
constexpr UINT IDS_STATUS_CLOSE = 21717;
constexpr UINT IDS_HIDE = 21722;
constexpr UINT IDS_STOP = 21723;
constexpr UINT IDS_STOP_QUESTION = 21547;
constexpr UINT IDS_PROGRESS = 21653;
constexpr UINT IDS_COMPLETE_TITLE = 21724;
constexpr UINT IDS_COMPLETE_TEXT = 21725;
constexpr int kProgressBarId = 65000;
constexpr int kStatusThumbWidth = 120;
constexpr int kStatusThumbHeight = 90;

// One slot for the whole program: a new window overwrites it, and a window that goes clears it
// only if the slot is still its own.
CImportSmallDlg*& ActiveSlot()
{
    static CImportSmallDlg* active = nullptr;
    return active;
}

QString StatusText(UINT id)
{
    return QString::fromStdU16String(orquil::lang::LoadString(id));
}

// The handle is the widget pointer reinterpreted, not a native window id; a null widget gives a
// null handle.
HWND Handle(QWidget* widget)
{
    return reinterpret_cast<HWND>(widget);
}

// Counted once, in the constructor, as the total that progress is measured against. A null list
// counts as 0.
int CheckedCount(IImportItems* items)
{
    if (items == nullptr)
        return 0;
    int checked = 0;
    for (int row = 0; row < items->GetItemCount(); ++row)
        checked += items->IsItemChecked(row) ? 1 : 0;
    return checked;
}

/// The frameless copy of the window that shrinks into the status bar or grows out of it.
class FoldingWindow final : public QWidget {
public:
    explicit FoldingWindow(QPixmap snapshot)
        : QWidget(nullptr, Qt::FramelessWindowHint | Qt::Tool | Qt::WindowStaysOnTopHint), m_snapshot(std::move(snapshot))
    {
        setObjectName(QStringLiteral("OrquilImportDialogLayeredWindow"));
        setAttribute(Qt::WA_TranslucentBackground);
        setAttribute(Qt::WA_ShowWithoutActivating);
    }

protected:
    void paintEvent(QPaintEvent*) override
    {
        QPainter painter(this);
        painter.setRenderHint(QPainter::SmoothPixmapTransform);
        painter.drawPixmap(rect(), m_snapshot);
        painter.setPen(QPen(QColor(64, 64, 64), 2));
        painter.setBrush(Qt::NoBrush);
        // The pen is 2 wide and centred on the outline, so the rectangle is drawn one pixel
        // further in to keep the border from being cut off.
        painter.drawRect(rect().adjusted(1, 1, -1, -1));
    }

private:
    QPixmap m_snapshot;
};

} // namespace
} // namespace statusdetail
using namespace statusdetail;

// Null when there is no status window. The window deletes itself on close, so the pointer must not
// be kept.
CImportSmallDlg* GetActiveStatusWindow()
{
    return ActiveSlot();
}

// Needs a non-null session and must be created with new, since WA_DeleteOnClose deletes it.
// Registering as an observer comes near the end, when the labels, the bar and the total that the
// notifications use are ready.
CImportSmallDlg::CImportSmallDlg(ImportSessionPtr session, const ImportDialogContext& context, QWidget* parent)
    : QWidget(parent, Qt::Tool | Qt::WindowStaysOnTopHint), m_session(std::move(session)), m_context(context)
{
    setObjectName(QStringLiteral("ImportStatusWindow"));
    // A pool of its own lets the destructor wait for just this window's jobs; with one thread, at
    // most one picture is being made at a time.
    m_thumbPool = std::make_unique<QThreadPool>();
    m_thumbPool->setMaxThreadCount(1);
    setAttribute(Qt::WA_DeleteOnClose);
    setAttribute(Qt::WA_ShowWithoutActivating);
    setWindowTitle(StatusText(IDS_STATUS_CAPTION));
    ActiveSlot() = this;

    auto* layout = new QVBoxLayout(this);
    auto* top = new QHBoxLayout();
    m_thumbnail = new QLabel(this);
    m_thumbnail->setObjectName(QStringLiteral("21639"));
    m_thumbnail->setFixedSize(kStatusThumbWidth, kStatusThumbHeight);
    m_thumbnail->setAlignment(Qt::AlignCenter);
    m_thumbnail->setFrameShape(QFrame::StyledPanel);
    top->addWidget(m_thumbnail);
    auto* texts = new QVBoxLayout();
    m_title = new QLabel(StatusText(IDS_COMPLETE_TITLE), this);
    QFont bold = m_title->font();
    bold.setBold(true);
    m_title->setFont(bold);
    m_title->hide();
    m_text = new QLabel(this);
    m_text->setWordWrap(true);
    m_text->hide();
    m_progressText = new QLabel(this);
    m_progressText->hide();
    m_bar = new CZELProgress;
    m_bar->Create(RECT{0, 0, 200, 10}, this, kProgressBarId);
    m_bar->setFixedHeight(10);
    texts->addWidget(m_title);
    texts->addWidget(m_text);
    texts->addWidget(m_progressText);
    texts->addWidget(m_bar);
    texts->addStretch(1);
    top->addLayout(texts, 1);
    layout->addLayout(top);
    auto* buttons = new QHBoxLayout();
    buttons->addStretch(1);
    m_first = new QPushButton(StatusText(IDS_HIDE), this);
    m_second = new QPushButton(StatusText(IDS_STOP), this);
    buttons->addWidget(m_first);
    buttons->addWidget(m_second);
    layout->addLayout(buttons);
    connect(m_first, &QPushButton::clicked, this, [this] { OnFirstButton(); });
    connect(m_second, &QPushButton::clicked, this, [this] { OnSecondButton(); });
    setMinimumWidth(360);

    m_timer = new QTimer(this);
    m_timer->setInterval(kAnimationPeriodMs);
    connect(m_timer, &QTimer::timeout, this, [this] { OnAnimationTick(); });

    if (m_context.suspendWatching)
        m_context.suspendWatching();
    m_checked = CheckedCount(m_session->GetFileList());
    // With nothing checked the range is still 0 to 1, so the bar does not get an empty range.
    m_bar->SetRange(0, std::max(1, m_checked));
    m_bar->SetPos(0, TRUE);
    // A second import command brings this window forward.
    QPointer<CImportSmallDlg> self(this);
    // The guarded pointer turns this into a no-op once the window is destroyed. A folded window is
    // unfolded before it is raised.
    m_session->SetStatusWindowShower([self] {
        if (!self)
            return;
        if (!self->isVisible())
            self->ShowFromStatusBar();
        self->raise();
    });
    m_session->AddObserver(this);
    m_observing = true;
    UpdateProgress();
}

CImportSmallDlg::~CImportSmallDlg()
{
    // No worker may post to a window that is going.
    m_thumbPool->clear();
    // clear drops only the jobs that have not begun; the one running still uses this window, so it
    // must end before the members go.
    m_thumbPool->waitForDone();
    if (m_observing)
        m_session->RemoveObserver(this);
    m_session->SetStatusWindowShower({});
    // The folding window has no parent, so Qt would not delete it along with this one.
    delete m_animation;
    if (ActiveSlot() == this)
        ActiveSlot() = nullptr;
}

void CImportSmallDlg::PlaceInCorner()
{
    adjustSize();
    QScreen* screen = m_context.owner != nullptr ? m_context.owner->screen() : QGuiApplication::primaryScreen();
    if (screen == nullptr)
        return;
    const QRect area = screen->availableGeometry();
    const QRect frame = frameGeometry();
    // QRect::right() is the last pixel inside, hence the + 1: on an area from 0 to 1919 a frame
    // 400 wide is put at 1919 - 400 + 1 = 1520 and ends exactly at 1919.
    move(area.right() - frame.width() + 1, area.bottom() - frame.height() + 1);
}

bool CImportSmallDlg::Update(Observable* observable, void* hint)
{
    // The cast below holds only for hints sent by this session. The hint is read at once and its
    // pointer is not carried into the posted calls.
    if (observable != m_session.get() || hint == nullptr)
        return true;
    const auto* record = static_cast<const ImportHint*>(hint);
    // The import thread notifies: the window's work is posted to its own thread. Posts still
    // queued when the window goes are dropped with it.
    if (record->code == ImportItemStarted)
        QMetaObject::invokeMethod(this, [this] { OnItemStarted(); }, Qt::QueuedConnection);
    else if (record->code == ImportComplete)
        QMetaObject::invokeMethod(this, [this] { OnImportComplete(); }, Qt::QueuedConnection);
    return true;
}

void CImportSmallDlg::OnItemStarted()
{
    // Starts still queued when the import has ended must not disturb the notice.
    if (m_finished)
        return;
    ++m_started;
    UpdateProgress();
    // Read when the posted call runs, not when the file started, so a window that lags behind may
    // already draw a later file.
    QString path = QString::fromStdU16String(m_session->GetCurrentPath());
    DrawThumbnail(path);
}

void CImportSmallDlg::UpdateProgress()
{
    if (m_session->IsComplete() || m_finished)
        return;
    m_bar->SetPos(m_started, TRUE);
    // Files are counted as they start, not as they end: with 4 checked, the third start gives 3 /
    // 4 * 100 = 75, and the last start already gives 100. Nothing checked gives 0 rather than a
    // division by zero.
    const double percent = m_checked > 0 ? static_cast<double>(m_started) / m_checked * 100.0 : 0.0;
    m_progressText->setText(StatusText(IDS_PROGRESS)
                                .arg(static_cast<unsigned>(m_started))
                                .arg(static_cast<unsigned>(m_checked))
                                .arg(percent, 0, 'f', 0));
    m_progressText->show();
}

void CImportSmallDlg::DrawThumbnail(const QString& path)
{
    // The program's decoders (camera RAW files too) and the catalogue's thumbnails, never a
    // whole decode on the window's thread.
    if (!m_context.thumbnail)
        return;
    // The number marks the newest request. If job 7 is running when request 8 comes, clear cannot
    // stop it, but its picture returns with 7 and ShowThumbnail drops it.
    const int generation = ++m_thumbGeneration;
    m_thumbPool->clear();
    // The last entry and the box size are read here, on the window's thread, and copied into the
    // job, so the worker does not touch the label or the session.
    m_thumbPool->start([this, make = m_context.thumbnail, file = path.toStdU16String(),
                        last = m_session->GetLastImportedEntry(), box = m_thumbnail->size(), generation] {
        QImage image;
        try {
            if (!file.empty())
                image = make(file, box);
            // When the current file gives no picture, the last one imported stands in for it.
            if (image.isNull() && !last.empty())
                image = make(last, box);
        } catch (...) {
            image = QImage(); // an unreadable file leaves the last picture
        }
        QMetaObject::invokeMethod(this, [this, image, generation] { ShowThumbnail(image, generation); },
                                  Qt::QueuedConnection);
    });
}

void CImportSmallDlg::ShowThumbnail(const QImage& image, int generation)
{
    if (generation != m_thumbGeneration || image.isNull() || m_finished)
        return;
    // A QPixmap belongs to the window's thread, so the worker hands over a QImage and it is
    // converted here. The proportions are kept: 1200 x 400 becomes 120 x 40 in the 120 x 90 box.
    m_thumbnail->setPixmap(QPixmap::fromImage(
        image.scaled(m_thumbnail->size(), Qt::KeepAspectRatio, Qt::SmoothTransformation)));
}

// Balances the constructor's suspendWatching. Watching resumes before the refresh, and either
// callback may be absent.
void CImportSmallDlg::FinishTask()
{
    m_session->SetBackgroundTask(nullptr);
    if (m_context.resumeWatching)
        m_context.resumeWatching();
    if (m_context.refresh)
        m_context.refresh();
}

// Has three endings: a window waiting to close is closed without notice or error list; a cancelled
// or empty import shows its errors and closes; otherwise the notice stays until the user closes
// it.
void CImportSmallDlg::OnImportComplete()
{
    if (m_finished)
        return;
    if (m_deferredClose) {
        FinishTask();
        // Copied to a local because the posted call may run after this window has deleted itself;
        // the copy turns null if the waiting window goes first.
        QPointer<QWidget> window = m_deferredClose;
        // Must be set before close(), or closeEvent would refuse and ask whether to stop.
        m_finished = true;
        close();
        if (window)
            QMetaObject::invokeMethod(window, [window] { window->close(); }, Qt::QueuedConnection);
        return;
    }
    // A folded window comes back to report the end. If an animation is still running, its last
    // tick shows the window instead.
    if (!isVisible() && !m_animating) {
        m_session->statusWindowShown = true;
        show();
    }
    FinishTask();
    const std::vector<std::u16string> errors = m_session->GetErrors();
    auto showErrors = [this, &errors] {
        if (!errors.empty())
            CImportErrorDlg::Show(this, errors);
    };
    if (m_session->IsCancelled() || m_session->GetLastImportedEntry().empty()) {
        if (!errors.empty())
            hide();
        showErrors();
        m_finished = true;
        close();
        return;
    }
    showErrors();
    m_finished = true;
    m_progressText->hide();
    m_bar->hide();
    m_thumbnail->hide();
    // The new labels match what OnFirstButton and OnSecondButton do once m_finished is set.
    m_first->setText(StatusText(IDS_SHOW_FILES));
    m_second->setText(StatusText(IDS_STATUS_CLOSE));
    m_text->setText(StatusText(IDS_COMPLETE_TEXT).arg(static_cast<qulonglong>(m_session->GetImportedCount())));
    m_title->show();
    m_text->show();
    // The owner asks for attention only when no window of the program is active.
    if (QApplication::activeWindow() == nullptr && m_context.owner != nullptr)
        QApplication::alert(m_context.owner);
}

void CImportSmallDlg::OnFirstButton()
{
    if (!m_finished) {
        HideToStatusBar();
        return;
    }
    if (m_context.owner != nullptr) {
        // Raising alone does not restore a minimised window.
        if (m_context.owner->isMinimized())
            m_context.owner->showNormal();
        m_context.owner->raise();
        m_context.owner->activateWindow();
    }
    const std::vector<std::u16string> folders = m_session->GetImportedFolders();
    if (!folders.empty() && m_context.browseFolders) {
        // Files that kept the source's folders are shown from the destination down.
        if (m_session->useSubfolder && m_session->subfolderMode == 5)
            m_context.browseFolders({m_session->destinationFolder});
        else
            m_context.browseFolders(folders);
    }
    close();
}

void CImportSmallDlg::OnSecondButton()
{
    if (m_finished) {
        close();
        return;
    }
    // After a stop has been accepted, further clicks do not ask again while the run winds down.
    if (m_session->IsCancelled())
        return;
    // The job is held while the question is open. Cancel comes before ResumeJob, so a run that
    // wakes after a Yes finds itself already cancelled; after a No it simply goes on.
    m_session->PauseJob();
    const std::u16string text = orquil::lang::LoadString(IDS_STOP_QUESTION);
    const std::u16string caption = orquil::lang::LoadString(IDS_STATUS_CAPTION);
    if (MessageBoxW(Handle(this), text.c_str(), caption.c_str(), MB_YESNO | MB_ICONQUESTION) == IDYES)
        m_session->Cancel();
    m_session->ResumeJob();
}

// False means the user chose to let the import go on. True means that no import is running, that a
// window is already waiting for the stop, or that the stop was just accepted; in the last two
// cases OnImportComplete closes the recorded window.
bool CImportSmallDlg::ConfirmCloseDuringImport(QWidget* window)
{
    if (!m_session->HasBackgroundTask() || m_deferredClose)
        return true;
    m_session->PauseJob();
    const std::u16string text = orquil::lang::LoadString(IDS_STOP_QUESTION);
    const std::u16string caption = orquil::lang::LoadString(IDS_STATUS_CAPTION);
    // A folded window cannot carry the question, so the owner does.
    QWidget* over = isVisible() ? static_cast<QWidget*>(this) : m_context.owner;
    const int answer = MessageBoxW(Handle(over), text.c_str(), caption.c_str(), MB_YESNO | MB_ICONQUESTION);
    if (answer != IDYES) {
        m_session->ResumeJob();
        return false;
    }
    StopAndCloseAfter(window);
    m_session->ResumeJob();
    return true;
}

// The first caller's window is the one kept; later calls change nothing. A null window only
// cancels the import, which then ends in the ordinary way.
void CImportSmallDlg::StopAndCloseAfter(QWidget* window)
{
    if (m_finished || m_deferredClose)
        return;
    m_deferredClose = window;
    m_session->Cancel();
    // A paused run wakes to notice the stop.
    if (m_session->IsPaused())
        m_session->ResumeJob();
}

// The platform carries out the whole drag after startSystemMove, so no mouse moves are handled
// here. There is no window handle until the native window exists.
void CImportSmallDlg::mousePressEvent(QMouseEvent* event)
{
    // The body drags the window.
    if (windowHandle() != nullptr)
        windowHandle()->startSystemMove();
    QWidget::mousePressEvent(event);
}

void CImportSmallDlg::closeEvent(QCloseEvent* event)
{
    // The window goes only with its import: during it, closing asks like Stop does.
    if (!m_finished) {
        event->ignore();
        OnSecondButton();
        return;
    }
    // Without stopping the timer, a later tick could show the closed window again. The destructor
    // deletes the folding window.
    if (m_animation != nullptr) {
        m_timer->stop();
        m_animation->hide();
    }
    QWidget::closeEvent(event);
}

// Gives the folding target in screen coordinates: the right-hand quarter of a visible status bar,
// so a bar 800 wide gives 200 pixels from x = 600. Otherwise it is a 100 x 20 box at the bottom
// right of the owner, or of the primary screen. The owner's geometry is in screen coordinates only
// if it is a top-level window.
QRect CImportSmallDlg::PaneRect() const
{
    QWidget* bar = m_context.statusBar;
    if (bar != nullptr && bar->isVisible())
        return QRect(bar->mapToGlobal(QPoint(bar->width() * 3 / 4, 0)), QSize(bar->width() / 4, bar->height()));
    if (m_context.owner != nullptr) {
        const QRect frame = m_context.owner->geometry();
        return QRect(frame.right() - 100, frame.bottom() - 20, 100, 20);
    }
    const QScreen* screen = QGuiApplication::primaryScreen();
    const QRect area = screen != nullptr ? screen->availableGeometry() : QRect(0, 0, 800, 600);
    return QRect(area.right() - 100, area.bottom() - 20, 100, 20);
}

// Moves in a straight line from the window's place at step 0 to the pane's corner at
// kAnimationSteps, while the size shrinks to 1 x 1. From x = 100 to a pane at 500, halfway gives
// 100 + 401 / 2 = 300, and a width of 360 is then 180. Multiplying before dividing matters, as
// step / kAnimationSteps alone would be 0 in integers until the last step. The pane is looked up
// at each step, so the path follows a moved owner.
QRect CImportSmallDlg::StepRect(int step) const
{
    const QPoint pane = PaneRect().topLeft();
    const QPoint start = m_startRect.topLeft();
    const int x = start.x() + (pane.x() - start.x() + 1) * step / kAnimationSteps;
    const int y = start.y() + (pane.y() - start.y() + 1) * step / kAnimationSteps;
    const int width = std::max(1, m_startRect.width() * (kAnimationSteps - step) / kAnimationSteps);
    const int height = std::max(1, m_startRect.height() * (kAnimationSteps - step) / kAnimationSteps);
    return QRect(x, y, width, height);
}

bool CImportSmallDlg::HideToStatusBar()
{
    if (m_animating || !isVisible())
        return false;
    m_animating = true;
    // The picture and the place are taken while the window is still visible; both are kept for
    // growing back later.
    m_snapshot = grab();
    m_startRect = QRect(mapToGlobal(QPoint(0, 0)), size());
    m_step = 0;
    m_folding = true;
    m_session->statusWindowShown = false;
    // The copy appears over the window before the window is hidden, so there is no gap between
    // them.
    StartAnimation();
    hide();
    if (m_context.owner != nullptr)
        m_context.owner->raise();
    return true;
}

bool CImportSmallDlg::ShowFromStatusBar()
{
    if (isVisible() || m_animating)
        return false;
    if (m_snapshot.isNull()) {
        // Never folded: nothing to grow from.
        m_session->statusWindowShown = true;
        show();
        return true;
    }
    m_animating = true;
    // Growing runs the folding path backwards, from the last step to 0; the real window appears
    // only when OnAnimationTick reaches the end.
    m_step = kAnimationSteps;
    m_folding = false;
    m_session->statusWindowShown = true;
    StartAnimation();
    return true;
}

// Callers set m_snapshot, m_startRect and m_step first, since the first frame is placed from them.
// A copy left from an earlier run is deleted, so at most one exists.
void CImportSmallDlg::StartAnimation()
{
    delete m_animation;
    m_animation = new FoldingWindow(m_snapshot);
    m_animation->setGeometry(StepRect(m_step));
    m_animation->show();
    m_timer->start();
}

void CImportSmallDlg::OnAnimationTick()
{
    // Folding counts up and growing counts down. The end is handled one tick after the last step,
    // so the last frame stays for a full period.
    if ((m_folding && m_step < kAnimationSteps) || (!m_folding && m_step > 0)) {
        m_step += m_folding ? 1 : -1;
        if (m_animation != nullptr)
            m_animation->setGeometry(StepRect(m_step));
        return;
    }
    m_timer->stop();
    if (m_animation != nullptr) {
        m_animation->hide();
        m_animation->deleteLater();
        m_animation = nullptr;
    }
    // Until this is cleared, HideToStatusBar and ShowFromStatusBar both refuse to start.
    m_animating = false;
    if (!m_folding) {
        show();
        if (m_finished) {
            m_progressText->hide();
        } else {
            // The window grew from a picture taken when it was folded, so its text and thumbnail
            // are brought up to date now.
            UpdateProgress();
            DrawThumbnail(QString::fromStdU16String(m_session->GetCurrentPath()));
        }
    } else if (m_finished && !isVisible()) {
        // The import ended while folding: its notice shows.
        show();
    }
}

} // namespace orquil::importdialog
