#pragma once
// The CPU engine: slides drawn with QPainter into pictures of the window's size, the frames of the
// next change computed on a worker while the current slide is shown, a play bar across the top
// and an end screen with its two links.

#include "output/slideshow/SlideShowEngine.h"

#include <condition_variable>
#include <mutex>
#include <thread>

namespace orquil::slideshow {

class CPlayControlBar;

class COldSlideShow : public CSlideShowEngine {
public:
    explicit COldSlideShow(QWidget* parent = nullptr);
    ~COldSlideShow() override;

    BOOL IsAvailable() override { return 1; }
    BOOL CreateWindowed(QWidget* parent, const QRect& rect, int id, BOOL child) override;
    BOOL CreateFullScreen(QWidget* parent) override;
    BOOL SetCacheSize(int frames) override;
    int GetMaxCacheSize() override { return kMaxFrames; }
    void SetControlBarOption(int option) override;
    void SetVolume(int percent) override;
    void SetLinkedAudioVolume(int percent) override;
    void Close() override;

    static constexpr int kMinFrames = 3;
    static constexpr int kMaxFrames = 50;
    int FrameCount() const { return m_frameCount; }
    /// The frames of the prepared change are complete.
    bool FramesReady() const;
    /// The progress values the prepared frames were made at.
    std::vector<double> PreparedProgress() const;
    /// The picture the window shows now.
    QImage CurrentImage();
    /// The end screen's two links.
    QRect RestartLinkBox() const { return m_restartBox; }
    QRect CloseLinkBox() const { return m_closeBox; }
    CPlayControlBar* ControlBar() const { return m_bar; }
    bool BarShown() const;
    /// The bar tells the engine it was shown or hidden: captions move below it.
    void OnBarVisibility(bool visible);
    int Balance() const { return m_balance; }
    /// Adds the PDF page transitions the table lacks (box in, dissolve) after its own, for a
    /// preview of a PDF's transitions; set before the transition names are first asked for.
    void SetPdfTransitions(bool on) { m_pdfTransitions = on; }
    int LinkedAudioVolume() const { return m_linkedVolume; }

protected:
    std::vector<TransitionEntry> MakeTransitionTable() const override;
    void RenderNow() override { update(); }
    void OnSlidesMoved() override;
    void OnTransitionBegun() override;
    int TakeTransition(CSlideShowItem& item) override;
    bool ShowEndScreen() override;
    bool EndScreenReplacesFade() const override { return IsFullScreen(); }
    void OnStateChanged() override;
    int MusicVolumePercent() const override { return m_balance; }
    int LinkedAudioPercent() const override { return m_linkedVolume; }
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void TogglePause() override;
    void BeginPlaying() override;
    void OnMouseMoved() override;
    QWidget* ControlsWindow() const override;

private:
    struct Job {
        std::uint64_t id = 0;
        int transition = -1;
        QImage a;
        QImage b;
        int frames = 0;
    };
    void StartWorker();
    void StopWorker();
    void WorkerLoop();
    void DrawSurfaces();
    QImage DrawEndScreen();
    void Prepare();

    bool m_pdfTransitions = false;
    int m_frameCount = 10;
    int m_balance = 50;
    int m_linkedVolume = 50;
    bool m_barOption = false;
    bool m_barVisible = true;
    QImage m_a;
    QImage m_b;
    QImage m_end;
    QRect m_restartBox;
    QRect m_closeBox;
    int m_pressedLink = 0;
    CPlayControlBar* m_bar = nullptr;

    // The worker and what it shares with the window.
    mutable std::mutex m_lock;
    std::condition_variable m_wake;
    std::thread m_worker;
    bool m_quit = false;
    Job m_job;
    bool m_jobPending = false;
    std::uint64_t m_jobCounter = 0;
    std::uint64_t m_readyJob = 0;
    std::vector<QImage> m_frames;
    std::vector<double> m_progress;
    std::uint64_t m_preparedJob = 0;
    int m_preparedFrom = -1;
    int m_preparedTo = -1;
    int m_preparedTransition = -1;
};

} // namespace orquil::slideshow
