#pragma once
// The operations page's live preview: one file of the batch with the operations applied, rendered
// on one "RenderThread" at a time from a snapshot of the settings taken on the page's thread. A
// new request stops a running render at its next progress call; results reach the views as
// posted calls.

#include "filemodel/DirEntryRefCountPtr.h"
#include "imaging/CDIBPtr.h"
#include "platform/base/WinTypes.h"

#include <QImage>
#include <QObject>
#include <QTimer>

#include <atomic>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

class BatchEngine;
class COptions;
class BatchProfile;
class CBatchProOperation;

/// Copies of a profile's thirteen operation settings, in table order.
struct BatchPreviewSnapshot {
    explicit BatchPreviewSnapshot(const BatchProfile& profile);
    ~BatchPreviewSnapshot();
    std::vector<std::unique_ptr<CBatchProOperation>> operations;
};

class CBatchLCE;

/// How the views show the picture: their zoom over the picture as decoded, and the part of it in
/// view (the views' picture pixels, right and bottom exclusive; empty for all of it).
struct BatchPreviewViewport {
    int zoomNumerator = 1;
    int zoomDenominator = 1;
    RECT visible{0, 0, 0, 0};
    /// While the views fit the picture, the size of the view it is fitted into: the zoom is then
    /// the one that fits the picture the first view shows (worked out once the file is decoded).
    SIZE fitRoom{0, 0};
};

class BatchPreview : public QObject {
public:
    /// What is shown: the source (-1), all active operations (-2), or one operation's input
    /// and result (0..12).
    static constexpr int kSource = -1;
    static constexpr int kAll = -2;

    /// The largest side a preview is decoded to.
    explicit BatchPreview(int largestSide = 2048);
    ~BatchPreview() override;

    /// A render of the file for the operation with the settings as they are now; the last of a
    /// burst of requests is the one rendered.
    /// The entry and options fill in the text overlay's metadata fields as the run does; without
    /// an entry the text is drawn as typed.
    /// Below a zoom of 1 the operations run on the picture reduced by the zoom; operations whose
    /// runner works on the visible area alone run on the part in view. A file is decoded once:
    /// later requests for it, at any zoom, start again from the picture kept.
    void Request(const std::u16string& path, const BatchProfile& profile, int operation,
                 const DirEntryRefCountPtr& entry = {}, COptions* options = nullptr,
                 const BatchPreviewViewport& viewport = {});
    /// Ends a running render and waits for its thread; later requests are ignored.
    void Stop();
    /// While paused (the page is left) a running render stops at its next progress call and no
    /// render starts; the last request waits for the end of the pause.
    void SetPaused(bool paused);

    /// The views: the operation's input and its result (the source alone shows in the first), as
    /// rendered: reduced by the zoom below 1, the result only of the part in view for an operation
    /// that works on the visible area.
    const QImage& InputView() const { return m_input; }
    const QImage& ResultView() const { return m_result; }
    /// The size of each view's picture at the decoded picture's scale (the pixels the views'
    /// zoom and the pointer count in), and where in it the rendered result belongs.
    SIZE InputFrame() const { return m_inputFrame; }
    SIZE ResultFrame() const { return m_resultFrame; }
    RECT ResultPlacement() const { return m_resultPlacement; }
    /// The decoded picture of the last file (at most the largest side), kept between renders.
    CDIBPtr DecodedSource()
    {
        std::lock_guard guard(m_sourceLock);
        return m_source;
    }
    /// Whether the operation's runner runs on the part of the picture in view alone.
    bool WorksOnVisibleArea(int operation) const;
    /// The zoom and the part in view of the last finished render.
    const BatchPreviewViewport& RenderedViewport() const { return m_renderedViewport; }
    /// Files decoded so far (each at most once until another file is asked for).
    int Decodes() const { return m_decodes.load(); }
    /// The size, in the file's own pixels, of the picture the first view shows: the same for
    /// every zoom.
    SIZE ShownPictureSize() const { return m_shownPicture; }
    /// The last decoded picture's own size; 0 x 0 before the first.
    SIZE SourceSize()
    {
        std::lock_guard guard(m_sourceLock);
        return m_sourceSize;
    }
    /// The size of the picture as it reached the operation in the last render that showed that
    /// operation (the earlier operations applied at the picture's own scale); 0 x 0 before one.
    SIZE OperationInputSize(int operation) const
    {
        return operation == m_inputOperation ? m_operationInput : SIZE{0, 0};
    }
    /// Renders finished (not counting stopped ones), and those that stopped before their end.
    int Finished() const { return m_finished; }
    int Stopped() const { return m_stopped.load(); }
    bool IsRendering() const { return m_thread.joinable() && !m_done.load(); }
    /// The timer that starts a requested render (10 ms after the last request).
    QTimer& StartTimer() { return m_timer; }
    /// The timer that calls onSlow when a render still runs 750 ms after it started.
    QTimer& SlowTimer() { return m_slowTimer; }
    /// How far the running render's current step is, 0 to 100.
    int Percent() const { return m_percent.load(); }
    /// Called with each new pair of views.
    std::function<void()> onRendered;
    /// Called when a render takes long enough to show its progress.
    std::function<void()> onSlow;
    /// Called on this object's thread when a render thread ends, finished or stopped.
    std::function<void()> onRenderEnded;
    /// The local contrast values the last render worked out for its picture (none before).
    const CBatchLCE* AutomaticContrast() const { return m_lceAuto.get(); }

private:
    struct Job;
    void StartRender();
    void Render(const std::shared_ptr<Job>& job);
    static int Progress(void* user, int done, int total);

    std::unique_ptr<BatchEngine> m_runners;
    QTimer m_timer;
    QTimer m_slowTimer;
    std::thread m_thread;
    std::atomic<bool> m_pending{false};
    std::atomic<bool> m_inactive{false};
    std::atomic<bool> m_paused{false};
    std::atomic<bool> m_done{true};
    std::atomic<int> m_stopped{0};
    std::atomic<int> m_percent{0};
    std::atomic<int> m_decodes{0};
    std::shared_ptr<Job> m_next;
    int m_finished = 0;
    std::shared_ptr<const CBatchLCE> m_lceAuto;
    int m_largest;
    // The decoded source of the last file, kept for the next render of the same file.
    std::mutex m_sourceLock;
    std::u16string m_sourcePath;
    CDIBPtr m_source;
    /// The decoded picture's own size: the runners place overlays in it, not in the reduced one.
    SIZE m_sourceSize{0, 0};
    // The source reduced for the last zoom below 1, for the next render at that zoom.
    CDIBPtr m_reduced;
    CDIBPtr m_reducedFrom;
    // The input of the operation last shown, with what it was made of and its size in the file's
    // pixels.
    std::u16string m_chainKey;
    CDIBPtr m_chainInput;
    SIZE m_chainTracked{0, 0};
    QImage m_input;
    QImage m_result;
    SIZE m_inputFrame{0, 0};
    SIZE m_resultFrame{0, 0};
    RECT m_resultPlacement{0, 0, 0, 0};
    SIZE m_shownPicture{0, 0};
    BatchPreviewViewport m_renderedViewport;
    int m_inputOperation = kSource;
    SIZE m_operationInput{0, 0};
};

/// The pixels of a buffer as a picture; empty for no buffer or one of no size.
QImage PreviewImageOf(const CDIBPtr& dib);
