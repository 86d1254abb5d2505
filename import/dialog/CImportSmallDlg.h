#pragma once
// The small window of a running import: the picture being imported, how many of the checked
// files have started and a bar. It folds into the frame's status bar (an animated frameless
// copy of itself shrinks toward it) and unfolds from it, stops the import on request and, at the
// end, turns into a notice that can show the imported files. It keeps the session by a counted
// reference and deletes itself when closed.

#include "core/Observable.h"
#include "import/CImportSession.h"
#include "import/dialog/ImportDialogContext.h"

#include <QPixmap>
#include <QPointer>
#include <QWidget>

#include <atomic>
#include <memory>

class QLabel;
class CZELProgress;
class QPushButton;
class QThreadPool;
class QTimer;

namespace orquil::importdialog {

class CImportSmallDlg final : public QWidget, public Observer {
public:
    /// Animation steps of a whole fold (15 ms each).
    static constexpr int kAnimationSteps = 15;
    static constexpr int kAnimationPeriodMs = 15;

    CImportSmallDlg(ImportSessionPtr session, const ImportDialogContext& context, QWidget* parent);
    ~CImportSmallDlg() override;

    /// Folds the window into the status bar; false when an animation runs already.
    bool HideToStatusBar();
    /// Unfolds it from the status bar; false when it is shown or an animation runs.
    bool ShowFromStatusBar();
    bool IsAnimating() const { return m_animating; }
    /// The frame asks before it closes during the import: true lets it close now; after a Yes
    /// the import stops and the window closes the frame once it has.
    bool ConfirmCloseDuringImport(QWidget* window);
    /// Stops the import without asking; the window is closed once the import has stopped.
    void StopAndCloseAfter(QWidget* window);
    bool HasDeferredClose() const { return !m_deferredClose.isNull(); }
    const ImportSessionPtr& GetSession() const { return m_session; }
    bool IsFinished() const { return m_finished; }
    int GetStartedCount() const { return m_started; }

    /// Places the window in the bottom right corner of the screen's work area next to the frame.
    void PlaceInCorner();

    // Observer (the import thread notifies).
    bool Update(Observable* observable, void* hint) override;

    QPushButton* FirstButton() const { return m_first; }
    QPushButton* SecondButton() const { return m_second; }
    QLabel* ProgressText() const { return m_progressText; }
    CZELProgress* ProgressBar() const { return m_bar; }
    QWidget* AnimationWindow() const { return m_animation; }
    QLabel* Thumbnail() const { return m_thumbnail; }

protected:
    void mousePressEvent(QMouseEvent* event) override;
    void closeEvent(QCloseEvent* event) override;

private:
    void OnItemStarted();
    void OnImportComplete();
    void OnFirstButton();
    void OnSecondButton();
    void UpdateProgress();
    /// The file's picture from the program's thumbnail source on a worker (else the last
    /// imported file's); only the newest request is shown.
    void DrawThumbnail(const QString& path);
    void ShowThumbnail(const QImage& image, int generation);
    void StartAnimation();
    void OnAnimationTick();
    QRect PaneRect() const;
    QRect StepRect(int step) const;
    void FinishTask();

    ImportSessionPtr m_session;
    ImportDialogContext m_context;
    QLabel* m_thumbnail = nullptr;
    QLabel* m_progressText = nullptr;
    QLabel* m_title = nullptr;
    QLabel* m_text = nullptr;
    CZELProgress* m_bar = nullptr;
    QPushButton* m_first = nullptr;
    QPushButton* m_second = nullptr;
    int m_started = 0;
    int m_checked = 0;
    bool m_finished = false;
    bool m_observing = false;

    QPixmap m_snapshot;
    QWidget* m_animation = nullptr;
    QTimer* m_timer = nullptr;
    QRect m_startRect;
    int m_step = 0;
    bool m_folding = true;
    bool m_animating = false;
    QPointer<QWidget> m_deferredClose;
    std::unique_ptr<QThreadPool> m_thumbPool;
    int m_thumbGeneration = 0;
};

/// The status window of the import that runs now; null when none.
CImportSmallDlg* GetActiveStatusWindow();

} // namespace orquil::importdialog
