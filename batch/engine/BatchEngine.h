#pragma once
// The batch engine: runs a profile's activated operations over a list of files on one worker
// thread, writes each result through an image encoder and reports every step to its host.

#include "batch/engine/BatchEngineStatus.h"
#include "batch/engine/CBatchEngineThreadManager.h"
#include "batch/runners/CBatchBaseFilter.h"
#include "filemodel/DirEntryRefCountPtr.h"
#include "imaging/CDIBPtr.h"
#include "platform/base/CString.h"
#include "platform/base/WinTypes.h"

#include <array>
#include <atomic>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <vector>

class BatchProfile;
class Image;
class COptions;

/// Sizes handed to the runners.
struct CBatchProcessPreviewInfo {
    virtual ~CBatchProcessPreviewInfo() = default;
    SIZE decodedSize{-1, -1};
    SIZE currentSize{0, 0};
    SIZE previewSize{0, 0};
    int scaleX = -1;
    int scaleY = -1;
};

/// Answers the existing-output question of the engine: the output's file title followed by
/// "\n"; sets applyToAll when the box for all later files is ticked. Returns 0 replace,
/// IDOK write under a new name, IDCANCEL skip.
using OutputExistsQuestion = std::function<int(const CString& text, bool& applyToAll)>;
/// Called on the worker before a result replaces its own source: false when the user keeps
/// originals and the original could not be kept, so the source must stay.
using KeepOriginalHook = std::function<bool(const DirEntryRefCountPtr& source, const CString& path)>;

class BatchEngine {
public:
    enum SaveDecision : int { WRITE = 1, REPLACE = 2, SKIP = 3, NEW_NAME = 4 };
    enum RunKind : int { START = 3, STOP = 4 };
    static constexpr int kRunning = 6;
    static constexpr int kRunnerCount = 13;

    BatchEngine();
    ~BatchEngine();
    BatchEngine(const BatchEngine&) = delete;
    BatchEngine& operator=(const BatchEngine&) = delete;

    void Reset();

    // The file list; the pages change it only while no worker runs.
    void RemoveAll();
    void AddEntry(const DirEntryRefCountPtr& entry);
    int GetFileCount() const { return static_cast<int>(m_files.size()); }
    DirEntryRefCountPtr GetEntry(int index) const;
    int GetCurrentFileIndex() const { return m_currentFile.load(); }

    void SetSettings(BatchProfile* settings) { m_settings = settings; }
    BatchProfile* GetSettings() const { return m_settings; }
    void SetOptions(COptions* options) { m_options = options; }
    void SetOutputExistsQuestion(OutputExistsQuestion question) { m_question = std::move(question); }
    void SetKeepOriginal(KeepOriginalHook keep) { m_keepOriginal = std::move(keep); }
    /// Called while the engine waits for an old worker, so a host that serves the worker's
    /// messages on the waiting thread keeps serving them.
    void SetWaitPump(std::function<void()> pump) { m_pump = std::move(pump); }

    /// Kind 3 starts a run reporting to host, kind 4 asks a running one to stop. Nothing
    /// happens without a host.
    void StartProcessing(int kind, IBatchEngineHost* host);
    /// Asks the worker to stop; it ends after its current step.
    void Stop();
    /// Waits until no worker runs (pumping the wait pump); true when none is left.
    bool Join(std::uint32_t milliseconds = 0xFFFFFFFF);
    bool IsRunning() const;

    CDIBPtr GetFinalImage() const;
    CDIBPtr GetSourceImage() const;
    Image* GetCurrentDocument() const { return m_document.get(); }

    /// Position to runner, in runner-table order (noise removal before sharpness), for previews.
    CBatchBaseFilter* GetRunner(int position) const;
    /// The runner of an operation identifier; the pass-through runner for unknown ones.
    CBatchBaseFilter* GetRunnerForOperation(int id) const;
    int GetRunMode() const { return m_runMode.load(); }
    const CBatchProcessPreviewInfo& GetPreviewInfo() const { return m_preview; }
    const BatchEngineStatus& GetStatus() const { return m_status; }

    /// A file the run wrote: its source, where it went, and whether it replaced a file there.
    struct WrittenOutput {
        DirEntryRefCountPtr source;
        CString outputPath;
        bool replaced = false;
    };
    /// The outputs written since the last call, in run order. The catalogue may be reached only
    /// from the host's thread, so the host carries their catalogue information over itself.
    std::vector<WrittenOutput> TakeWrittenOutputs();

    /// The output path of file index for the source path; false when none can be made.
    bool BuildOutputPath(int fileIndex, const CString& sourcePath, std::uint32_t sourceFormatCode,
                         CString& outputPath);

private:
    struct ThreadParam;
    static DWORD WorkerProc(void* param);
    static int OnProgress(void* param, int done, int total);

    void RunWorker(ThreadParam& param);
    void Notify(ThreadParam* param, std::int32_t code);
    CDIBPtr LoadSource(const DirEntryRefCountPtr& entry, ThreadParam& param);
    void ProcessImage(ThreadParam& param, const CString& path);
    void ApplyOperations(ThreadParam& param, const CString& path);
    bool ApplyOne(ThreadParam& param, int id);
    bool FinishPixelFormat(ThreadParam& param, const CString& path, CDIBPtr image);
    void SaveResult(ThreadParam& param, const CDIBPtr& finalImage, const CString& sourcePath, int fileIndex);
    void Log(int statusId, const CString& file, const CString& operation, const CString& details);
    void Log(int statusId, const CString& file, unsigned operationId, unsigned detailsId);
    void ForgetDocument();

    int m_saveDecision = WRITE;
    int m_askFlag = 1;
    int m_rememberedDecision = WRITE;
    FILETIME m_sourceTime{};

    std::unique_ptr<CBatchBaseFilter> m_thru;
    std::array<std::unique_ptr<CBatchBaseFilter>, kRunnerCount> m_byOperation; ///< by identifier 0..12
    std::array<CBatchBaseFilter*, kRunnerCount> m_runnerTable{};                 ///< runner-table order

    CBatchEngineThreadManager m_threads;
    BatchEngineStatus m_status;
    ThreadParam* m_currentParam = nullptr;
    std::uint32_t m_workerId = 0;

    mutable std::mutex m_sourceLock, m_finalLock, m_workingLock, m_outputLock;
    std::mutex m_messageLock;
    std::mutex m_writtenLock;
    std::vector<WrittenOutput> m_writtenOutputs;
    COptions* m_options = nullptr;
    std::vector<DirEntryRefCountPtr> m_files;
    CDIBPtr m_working, m_output;
    std::unique_ptr<Image> m_document;
    CDIBPtr m_final, m_source;
    std::atomic<int> m_currentFile{-1};
    BatchProfile* m_settings = nullptr;
    std::atomic<int> m_runMode{0};
    CString m_loadedPath;
    CBatchProcessPreviewInfo m_preview;
    OutputExistsQuestion m_question;
    KeepOriginalHook m_keepOriginal;
    std::function<void()> m_pump;
};
