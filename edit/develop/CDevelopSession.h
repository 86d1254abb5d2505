#pragma once
// The develop side of an edit session: the develop session values set when an image enters
// Develop mode, the develop state kept for the page that comes back to the same image, the two
// develop view sources with their reduced first pass, and the background job that rebuilds them
// at full size and full quality.
//
// The job is one plain thread at a time with atomic flags. Whatever it has to show (its end, the
// low-memory notice, hiding the preview controls) reaches the user-interface thread as a posted
// call, so StopDevelopJob may wait for the thread without a limit.

#include "edit/IDevelopSessionLink.h"
#include "edit/develop/CDevelopUndoManager.h"
#include "imaging/CDIBPtr.h"
#include "imaging/CDevelopParams.h"
#include "platform/base/WinTypes.h"

#include <array>
#include <cstdint>
#include <atomic>
#include <functional>
#include <memory>
#include <string>
#include <thread>

/// What the session asks of the develop page.
class IDevelopSessionPage {
public:
    enum Tab : int { kTune = 0, kDetail = 1, kGeometry = 2, kRepair = 3 };
    virtual ~IDevelopSessionPage() = default;
    virtual int GetCurrentTab() const = 0;
    virtual void Reset() = 0;
    /// The first three view-state values times 100, rounded half away from zero.
    virtual void SetViewState(int a, int b, int c) = 0;
    virtual void ClearSelectiveAdjustmentLists() = 0;
    virtual void SetDevelopSettingsText(const std::u16string& text) = 0;
    /// The page parses the text, applies it with all groups and takes a deep copy of the history.
    virtual void RestoreDevelopState(const std::u16string& text, const CDevelopUndoManager& history) = 0;
    /// The develop output size of a source of that size (full pipeline).
    virtual SIZE GetDevelopOutputSize(SIZE source) = 0;
    virtual void SetBackgroundRenderBusy(bool busy) = 0;
    virtual CDIBPtr GetDevelopedImageProof(int* stale, int flags) = 0;
    virtual bool HasPendingChanges() const = 0;
    virtual int GetAutoCollapse() const = 0;
    virtual void SetAutoCollapse(int value) = 0;
    virtual void ExpandAllGroups() = 0;
    virtual void CollapseAllGroups() = 0;
    virtual void Undo() = 0;
    virtual void Redo() = 0;
    virtual const CDevelopUndoManager& GetUndoHistory() const = 0;
    // The frame's settings commands; a page without them does nothing.
    /// The chosen groups of the current settings to the clipboard.
    virtual void CopySettings() {}
    /// Settings from the clipboard; 1 when it held them.
    virtual int PasteSettings() { return 0; }
    /// Back to the settings the page keeps (those it started from).
    virtual void ApplyKeptParameters() {}
    virtual void ResetParameters() {}
};

/// The develop pipeline's stages as the session runs them; called on the job thread too, so an
/// implementation must be safe there. Each answers a null image on failure or cancel.
class IDevelopRenderer {
public:
    virtual ~IDevelopRenderer() = default;
    /// The processed-tab source and the unprocessed-tab image of a source.
    virtual bool BuildTabSources(const CDevelopParams& settings, const CDIBPtr& source, int tab, bool demosaiced,
                                 const std::atomic<bool>& cancel, CDIBPtr& processed, CDIBPtr& unprocessed) = 0;
    virtual CDIBPtr Demosaic(const CDIBPtr& source, const std::atomic<bool>& cancel) = 0;
    virtual CDIBPtr CorrectLens(const CDIBPtr& source, const std::atomic<bool>& cancel) = 0;
    /// Whether the last failure came from running out of memory.
    virtual bool RanOutOfMemory() = 0;
    /// Forgets a shortage seen before, so that only the next failure's own counts.
    virtual void ClearOutOfMemory() {}
    /// The source reduced to that size as a view shows it (in the source's own orientation): what
    /// the reduced first pass develops. Null on failure.
    virtual CDIBPtr MakeViewSource(const CDIBPtr& source, SIZE target) = 0;
};

/// The session's user-interface side.
class IDevelopSessionHost {
public:
    virtual ~IDevelopSessionHost() = default;
    /// The client size of the view tab manager's window.
    virtual SIZE GetViewClientSize() = 0;
    virtual void SetDevelopViewSources(const CDIBPtr& processed, const CDIBPtr& unprocessed, int final) = 0;
    virtual void ShowPreviewControls(int show) = 0;
    /// The low-memory notice (strings 26158 and 26164), owned by the view tab manager's window.
    virtual void ShowLowMemoryNotice() = 0;
    /// The "high quality demosaic completed" message.
    virtual void ShowDemosaicCompleted() = 0;
    /// Runs the call on the user-interface thread later; may be called from any thread.
    virtual void PostToUiThread(std::function<void()> call) = 0;
    /// "Rendering..." (string 27284) over the picture at once, while the view sources are made on
    /// this thread; false when another on-screen message is shown (it stays) or none can be.
    virtual bool ShowRenderingMessage() { return false; }
    virtual void DismissRenderingMessage() {}
};

/// Shows nothing and renders nothing: what a session has while no page is attached, and the
/// ground of a page that answers only a few of the calls.
class DevelopDetachedLinks : public IDevelopSessionHost, public IDevelopRenderer {
public:
    SIZE GetViewClientSize() override { return SIZE{}; }
    void SetDevelopViewSources(const CDIBPtr&, const CDIBPtr&, int) override {}
    void ShowPreviewControls(int) override {}
    void ShowLowMemoryNotice() override {}
    void ShowDemosaicCompleted() override {}
    void PostToUiThread(std::function<void()>) override {}
    bool BuildTabSources(const CDevelopParams& settings, const CDIBPtr& source, int tab, bool demosaiced,
                         const std::atomic<bool>& cancel, CDIBPtr& processed, CDIBPtr& unprocessed) override;
    CDIBPtr Demosaic(const CDIBPtr&, const std::atomic<bool>&) override { return CDIBPtr(); }
    CDIBPtr CorrectLens(const CDIBPtr&, const std::atomic<bool>&) override { return CDIBPtr(); }
    bool RanOutOfMemory() override { return false; }
    CDIBPtr MakeViewSource(const CDIBPtr&, SIZE) override { return CDIBPtr(); }
};

/// The RAW side of the current image, as the viewer hands it over.
struct DevelopRawState {
    bool hasRawRenderSettings = false;
    /// The decoder's render mode; 3 asks for the pipeline's own full-quality demosaic.
    int renderMode = 0;
    bool fullQualityDemosaicPending = false;
    /// The lens warp is more than a no-op.
    bool lensWarp = false;
};

/// A develop source in a pixel format the pipeline takes: 48, 40, 80 or 72 (with a 256-entry grey
/// ramp). Converts in place; true when an image remains.
bool NormaliseDevelopSource(CDIBPtr& image);

/// The size an image of that size gets when fitted into fitSize by the larger of the two ratios
/// (so it covers the fit size); the size itself when it is no larger.
SIZE DevelopedFitSize(SIZE actual, SIZE fitSize);

class CDevelopSession : public IDevelopSessionLink {
public:
    static constexpr DWORD kLensCorrectedFlag = 0x1;

    /// A session without a page yet: it keeps its values and its kept state until one attaches.
    CDevelopSession();
    CDevelopSession(IDevelopSessionHost& host, IDevelopRenderer& renderer);
    ~CDevelopSession() override;
    CDevelopSession(const CDevelopSession&) = delete;
    CDevelopSession& operator=(const CDevelopSession&) = delete;

    void SetPage(IDevelopSessionPage* page) { m_page = page; }
    /// A develop page comes to a session that outlives it: the session shows and renders through
    /// the page until the page leaves (any job of the page's ends with it).
    void AttachPage(IDevelopSessionPage& page, IDevelopSessionHost& host, IDevelopRenderer& renderer);
    /// Nothing when another page is attached.
    void DetachPage(const IDevelopSessionPage& page);
    IDevelopSessionPage* GetPage() const { return m_page; }
    /// "Disable Demosaik & DNG LENS BG Thread" and "Demosaik Notify Message".
    void SetBackgroundOptions(bool noBackground, bool notify) override;
    bool IsBackgroundDisabled() const { return m_noBackground; }
    bool NotifiesDemosaicCompleted() const { return m_notify; }
    DevelopRawState& RawState() { return m_raw; }
    const DevelopRawState& GetRawState() const { return m_raw; }

    /// settingsText is emptied before the call returns.
    void StartDevelopSession(int imageKind, int quarterTurn, int orientationFlag, std::u16string& settingsText,
                             SIZE sourceSize, const std::array<double, 4>& viewState);
    /// Keeps the page's settings text and history for the next start on the same image.
    void SaveDevelopState();
    void ClearSavedDevelopState();
    bool HoldsDevelopSettings() const override { return !m_keptText.empty(); }
    std::u16string KeptDevelopSettings() const override { return m_keptText; }
    std::u16string CurrentDevelopSettings() const override { return m_settingsText; }

    /// The develop source, in a format the pipeline takes (NormaliseDevelopSource); an image
    /// that cannot be converted leaves none. A job working on the old source is stopped first.
    void SetSourceImage(const CDIBPtr& image);
    CDIBPtr GetSourceBeforeTransform() const { return m_sourceBeforeTransform; }
    /// The processed-tab source of the view of that size: the last one installed while the source
    /// and the size hold, else the one RenderDevelopSources installs now, with "Rendering..." shown
    /// meanwhile. Null without a source or when that render gives none of that size.
    CDIBPtr GetViewSource(SIZE target);
    /// GetViewSource answers a view source of that size without rendering one.
    bool KeepsViewSource(SIZE target) const;
    /// A view source of the current develop source made elsewhere: GetViewSource answers it while
    /// the source and its size hold.
    void KeepViewSource(const CDIBPtr& view);
    void SetSettingsText(std::u16string text) { m_settingsText = std::move(text); }
    const std::u16string& GetSettingsText() const { return m_settingsText; }

    /// Rebuilds both view sources, at a reduced size first when geometry work would be slow.
    bool RenderDevelopSources();
    void StartDevelopJob(const CDIBPtr& source, bool copySource, bool highQuality);
    /// Starts the full-quality job when the image still needs one and memory allows.
    void StartDevelopBackgroundJob();
    /// Cancels and waits; the job's source-before-transform image stays with the session.
    void StopDevelopJob();
    void WaitDevelopJob();
    /// Takes over a finished job's results (on the user-interface thread).
    bool FinishDevelopJob();
    /// Before the developed image is read: the job is stopped, or (mayWait) waited for and its
    /// results taken over.
    void SettleDevelopJob(bool mayWait);
    bool HasJob() const { return m_job != nullptr; }
    /// A job's thread is still at work (a failed or finished one is not).
    bool IsJobRunning() const;
    /// A job is at work or its result waits to be taken over: the background render is busy.
    bool IsBackgroundRenderBusy() const;

    /// The viewer frame's develop commands; 0 where the page is needed and missing.
    int DevelopCommand(int kind, void* arg) override;
    /// The developed image fitted to fitSize (when given); null without a page.
    CDIBPtr GetDevelopedImage(const SIZE* fitSize, SIZE* sizeOut, int* stale, int flags) override;

    int GetDevelopImageKind() const { return m_imageKind; }
    int GetDevelopOrientationFlag() const { return m_orientationFlag; }
    SIZE GetDevelopSourceSize() const { return m_sourceSize; }
    SIZE GetDevelopOutputSize() const { return m_outputSize; }
    bool IsReducedSize() const { return m_reducedSize; }
    bool IsLowMemory() const { return m_lowMemory; }
    bool IsDevelopHold() const { return m_developHold; }
    bool IsPrerenderedSource() const { return m_prerendered; }
    const std::array<int, 3>& GetViewState() const { return m_viewState; }

private:
    struct Job;
    static void RunJob(CDevelopSession* session, Job* job);
    CDIBPtr CorrectLensOnce(const CDIBPtr& source, const DevelopRawState& raw, const std::atomic<bool>& cancel);
    bool HasActiveGradient(const CDevelopParams& settings) const;
    /// Named, kept for the views of their size and shown.
    void InstallViewSources(const CDIBPtr& processed, const CDIBPtr& unprocessed, int final);
    void OnJobEnded(std::uint64_t generation);

    IDevelopSessionHost* m_host;
    IDevelopRenderer* m_renderer;
    IDevelopSessionPage* m_page = nullptr;
    DevelopRawState m_raw;
    bool m_noBackground = false;
    bool m_notify = false;

    int m_imageKind = 0;
    int m_orientationFlag = 0;
    SIZE m_sourceSize{};
    SIZE m_outputSize{};
    std::u16string m_settingsText;
    std::u16string m_pendingText;
    std::array<int, 3> m_viewState{};
    bool m_reducedSize = false;
    bool m_prerendered = false;
    std::atomic<bool> m_developHold{false};
    std::atomic<bool> m_lowMemory{false};
    bool m_lowMemoryNoticeShown = false;
    bool m_completionAllowed = true;

    std::u16string m_keptText;
    CDevelopUndoManager m_keptHistory;

    CDIBPtr m_sourceBeforeTransform;
    CDIBPtr m_viewSource;
    /// The source the kept view source was made from (held, so that its identity stays its own).
    CDIBPtr m_viewSourceOf;
    std::unique_ptr<Job> m_job;
    /// Bumped by every stop, so a completion posted by a job that was stopped since finds nothing.
    std::uint64_t m_jobGeneration = 0;
    /// Posted calls hold it weakly: a call arriving after the session went does nothing.
    std::shared_ptr<int> m_alive;
};
