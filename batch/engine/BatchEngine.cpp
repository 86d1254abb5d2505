/*
 * Runs a list of image files through the active operations of a batch profile on one worker thread
 * and writes the results to disk. StartProcessing spawns the worker, and RunWorker then takes each
 * file through LoadSource, ProcessImage and SaveResult, telling the host through Notify. The image
 * moves from m_source to m_working, through a runner into m_output and back, and ends in m_final;
 * each of these has its own mutex because getters may be called from other threads. Stopping is
 * cooperative: Stop or the host's answer raises a quit flag that the worker tests between steps
 * and in the progress callback. The opened document outlives processing because saving still reads
 * its format and metadata.
 */
#include "batch/engine/BatchEngine.h"

#include "batch/engine/BatchEngineStrings.h"
#include "batch/runners/CBatchFilterExposure.h"
#include "batch/runners/CBatchFilterLCE.h"
#include "batch/runners/CBatchFilterOverlay.h"
#include "batch/runners/TextLayer.h"
#include "batch/settings/BatchProfile.h"
#include "batch/tools/BatchOutputNames.h"
#include "batch/tools/BatchPageEncode.h"
#include "batch/tools/CBatchConvert.h"
#include "batch/tools/CImageOperationHelper.h"
#include "core/FileSystem.h"
#include "core/ThreadLib.h"
#include "filemodel/CDirEntry.h"
#include "imageio/EncodeParams.h"
#include "imageio/FileBeside.h"
#include "imageio/Image.h"
#include "imageio/ImageEncoder.h"
#include "imageio/SaveExifOverrides.h"
#include "imaging/CDIB.h"
#include "imaging/CDIBFactory.h"
#include "imaging/ConvertDIBPixelFormat.h"
#include "metadata/CMetadataItem.h"
#include "metadata/CMetadataList.h"
#include "platform/base/Text.h"
#include "platform/lang/LanguageBundle.h"
#include "platform/base/WinMath.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <sys/time.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstring>
#include <thread>
#include <utility>

namespace {

// The two pixel formats LoadSource accepts as decoded; any other is converted to kRgb8 before the
// runners see it.
constexpr int kRgb8 = 40;
constexpr int kRgb16 = 48;
constexpr int kPreviewLimit = 2048;
// Record states given to SetRecordStatus. kStatusWrittenOther covers three outcomes for a target
// that already exists: skipped, written under a new name, or replaced.
constexpr std::int32_t kStatusDone = 0;
constexpr std::int32_t kStatusWrittenOther = 4;
constexpr std::int32_t kStatusFailed = 5;
// Answers expected from m_question when the target exists: 0 replaces, IDOK_ANSWER picks a new
// name, and anything else skips. IDCANCEL_ANSWER is also used when no question callback is set, so
// an unattended run skips.
constexpr int IDOK_ANSWER = 1;
constexpr int IDCANCEL_ANSWER = 2;

/// The metadata kinds carried over with Metadata bit 0, then the audio annotation of bit 1.
constexpr GUID kKeptKinds[] = {
    {0x1FA6DDAE, 0x02FF, 0x4E86, {0x9D, 0xAA, 0x64, 0xB7, 0xE4, 0x25, 0x33, 0x39}},
    {0x51493775, 0xA5B1, 0x4CA7, {0xBB, 0x31, 0x7C, 0x46, 0x85, 0x6D, 0x35, 0xB9}},
    {0x0FE63733, 0x3850, 0x4A82, {0x82, 0x59, 0x3D, 0x71, 0x76, 0xD8, 0x5D, 0xEA}},
    {0x304286F5, 0xB866, 0x43C8, {0xA3, 0x5C, 0x4C, 0x13, 0x09, 0xC8, 0xE0, 0xFD}},
    {0x3B66F00F, 0x4AD0, 0x11D9, {0xB0, 0x8F, 0x00, 0xE0, 0x18, 0x76, 0x3F, 0x3C}},
    {0x5BE48C5C, 0xC927, 0x4C9E, {0xB6, 0x7B, 0x3F, 0xBA, 0xC1, 0x9C, 0xA4, 0x60}},
    {0x6775C521, 0x6BFB, 0x426A, {0xA0, 0xA9, 0x3C, 0xBF, 0xB7, 0x46, 0x40, 0x89}},
    {0x5374B17D, 0xFDBE, 0x4355, {0x82, 0xCB, 0xBA, 0x0D, 0x9A, 0x85, 0xEC, 0x4F}},
    {0x71E96A15, 0x9A0D, 0x400A, {0x90, 0xDA, 0x32, 0x35, 0x1F, 0xC2, 0x0C, 0x82}},
};

CString Text(UINT id) { return CString(orquil::lang::LoadString(id)); }

std::string Utf8(const CString& text) { return orquil::text::Utf16ToUtf8(text.Str()); }

// True only for a regular file or a link to one. A folder gives false, and so does a stat call
// that fails for whatever reason, such as a missing path or no access.
bool FileExists(const CString& path)
{
    struct stat info {};
    return ::stat(Utf8(path).c_str(), &info) == 0 && S_ISREG(info.st_mode);
}

std::u16string FolderOf(const std::u16string& path)
{
    const std::size_t slash = path.rfind(u'/');
    // The root keeps its slash: "/a.jpg" gives "/", "/x/a.jpg" gives "/x", and a bare "a.jpg"
    // gives an empty folder, which JoinPath then leaves out.
    return slash == std::u16string::npos ? std::u16string() : path.substr(0, slash == 0 ? 1 : slash);
}

std::u16string NameOf(const std::u16string& path)
{
    const std::size_t slash = path.rfind(u'/');
    return slash == std::u16string::npos ? path : path.substr(slash + 1);
}

std::u16string WithoutExtension(const std::u16string& name)
{
    const std::size_t dot = name.rfind(u'.');
    // Only the last extension goes, so "a.tar.gz" becomes "a.tar". A leading dot is part of the
    // name: ".cache" stays whole instead of becoming empty.
    return dot == std::u16string::npos || dot == 0 ? name : name.substr(0, dot);
}

std::u16string JoinPath(const std::u16string& folder, const std::u16string& name)
{
    if (folder.empty())
        return name;
    // The root folder already ends in a slash, so "/" and "a.jpg" join to "/a.jpg" without
    // doubling it.
    return folder.back() == u'/' ? folder + name : folder + u'/' + name;
}

bool SamePathNoCase(const CString& a, const CString& b) { return a.CompareNoCase(b.GetString()) == 0; }

/// The file's permission bits for a new output: the replaced file's, else the umask's default.
mode_t NewFileMode(const std::string& existing)
{
    struct stat info {};
    if (::stat(existing.c_str(), &info) == 0)
        return info.st_mode & 07777;
    // The umask can be read only by setting it, so the old value is put back on the next line.
    const mode_t mask = ::umask(0);
    ::umask(mask);
    // With a umask of 022 this gives 0644; execute bits are not granted to a new file.
    return 0666 & ~mask;
}

// Sets only the modification time. A FILETIME counts 100 ns ticks from 1601, so it is shifted to
// the Unix epoch first; zero, meaning no time was read, and times before 1970 are refused and
// leave the file as it is.
bool SetLastWriteTime(const std::string& path, const FILETIME& time)
{
    const std::uint64_t ticks = (static_cast<std::uint64_t>(time.dwHighDateTime) << 32) | time.dwLowDateTime;
    if (ticks == 0)
        return false;
    constexpr std::uint64_t kEpochDifference = 116444736000000000ULL;
    if (ticks < kEpochDifference)
        return false;
    const std::uint64_t unix100ns = ticks - kEpochDifference;
    struct timespec times[2];
    times[0].tv_sec = 0;
    // UTIME_OMIT makes utimensat leave the access time alone.
    times[0].tv_nsec = UTIME_OMIT;
    times[1].tv_sec = static_cast<time_t>(unix100ns / 10000000ULL);
    // The ticks left over from whole seconds become nanoseconds. For example, 15000000 ticks after
    // the epoch give 1 s and 5000000 * 100 = 500000000 ns; the largest remainder stays just under
    // one second, as timespec requires.
    times[1].tv_nsec = static_cast<long>((unix100ns % 10000000ULL) * 100);
    return ::utimensat(AT_FDCWD, path.c_str(), times, 0) == 0;
}

// Scales a size down, never up, so that both sides fit kPreviewLimit with the proportions kept.
// For 3000 x 1000 the box is 2048 x 1000; 3000 * 1000 exceeds 1000 * 2048, so width decides and
// the result is 2048 x 683.
SIZE FitPreview(int width, int height)
{
    if (width <= kPreviewLimit && height <= kPreviewLimit)
        return SIZE{width, height};
    const int boxW = std::min(width, kPreviewLimit);
    const int boxH = std::min(height, kPreviewLimit);
    SIZE fitted{};
    // Compares the two aspect ratios by cross-multiplying, which avoids rounding; 64-bit products
    // keep large dimensions from overflowing an int.
    if (static_cast<std::int64_t>(width) * boxH > static_cast<std::int64_t>(height) * boxW) {
        fitted.cx = boxW;
        // A very flat image would round to nothing: 10000 x 1 gives 0 here, which the lower bound
        // lifts to 1.
        fitted.cy = std::max(MulDiv(height, boxW, width), 1);
    } else {
        fitted.cy = boxH;
        fitted.cx = std::max(MulDiv(width, boxH, height), 1);
    }
    return fitted;
}

// Gives an empty handle both for an invalid image and when no factory can be acquired, so callers
// test the result with IsValid.
CDIBPtr Copy(const CDIBPtr& image)
{
    if (!image.IsValid())
        return {};
    const CDIBFactoryRef factory = CDIBFactory::Acquire();
    return factory ? factory->CopyDIB(image) : CDIBPtr();
}

} // namespace

// State of one run. StartProcessing allocates it and WorkerProc frees it when the run ends. The
// status pointer refers to the engine's own m_status, and the quit request is shared with the
// thread manager so that either side can outlive the other. The result field is 1 only once
// FinishPixelFormat has stored a final image for the current file.
struct BatchEngine::ThreadParam {
    int result = 0;
    BatchEngine* engine = nullptr;
    BatchEngineStatus* status = nullptr;
    IBatchEngineHost* host = nullptr;
    CBatchEngineThreadManager::QuitRequest quit;

    bool Quit() const { return quit && quit->IsQuitRequested(); }
};

BatchEngine::BatchEngine() { Reset(); }

// The worker uses the engine through a plain pointer, so it is asked to quit and then joined
// before the members go away.
BatchEngine::~BatchEngine()
{
    m_threads.QuitAll();
    Join();
}

// Returns the engine to its empty state with new runners. The old runners are destroyed here, so
// pointers obtained earlier from GetRunner or GetRunnerForOperation no longer hold, and no worker
// may be using them at this point.
void BatchEngine::Reset()
{
    {
        // Takes the four image locks together; scoped_lock orders the acquisition so that it
        // cannot deadlock with ApplyOperations, which also holds two of them at once.
        std::scoped_lock guard(m_sourceLock, m_finalLock, m_workingLock, m_outputLock);
        m_source = CDIBPtr();
        m_final = CDIBPtr();
        m_working = CDIBPtr();
        m_output = CDIBPtr();
    }
    ForgetDocument();
    m_currentFile = -1;
    // Turns the question about existing outputs back on, which drops an earlier "apply to all"
    // answer.
    m_askFlag = 1;
    m_settings = nullptr;
    m_thru = std::make_unique<CBatchFilterThru>();
    m_byOperation[BatchProfile::ROTATE] = std::make_unique<CBatchFilterRotate>();
    m_byOperation[BatchProfile::CROP] = std::make_unique<CBatchFilterCrop>();
    m_byOperation[BatchProfile::RESIZE] = std::make_unique<CBatchFilterResize>();
    m_byOperation[BatchProfile::COLOR] = std::make_unique<CBatchFilterColor>();
    m_byOperation[BatchProfile::CHANNEL_MIXER] = std::make_unique<CBatchFilterChannelMixer>();
    m_byOperation[BatchProfile::SEPIA] = std::make_unique<CBatchFilterSepia>();
    m_byOperation[BatchProfile::EXPOSURE] = std::make_unique<CBatchFilterExposure>();
    m_byOperation[BatchProfile::LCE] = std::make_unique<CBatchFilterLCE>();
    m_byOperation[BatchProfile::NOISE_REMOVAL] = std::make_unique<CBatchFilterNoiseRemoval>();
    m_byOperation[BatchProfile::SHARPNESS] = std::make_unique<CBatchFilterSharpness>();
    m_byOperation[BatchProfile::VIGNETTE] = std::make_unique<CBatchFilterVignette>();
    m_byOperation[BatchProfile::TEXT_OVERLAY] = std::make_unique<CBatchFilterTextOverlay>();
    m_byOperation[BatchProfile::IMAGE_OVERLAY] = std::make_unique<CBatchFilterImageOverlay>();
    // The runner table keeps noise removal before sharpness, the order the preview page indexes.
    static constexpr int kTableOrder[kRunnerCount] = {
        BatchProfile::ROTATE,   BatchProfile::CROP,          BatchProfile::RESIZE,    BatchProfile::COLOR,
        BatchProfile::CHANNEL_MIXER, BatchProfile::SEPIA,    BatchProfile::EXPOSURE,  BatchProfile::LCE,
        BatchProfile::NOISE_REMOVAL, BatchProfile::SHARPNESS, BatchProfile::VIGNETTE, BatchProfile::TEXT_OVERLAY,
        BatchProfile::IMAGE_OVERLAY};
    // The table only borrows the runners that m_byOperation owns, so it has to be refilled
    // whenever those are replaced.
    for (int i = 0; i < kRunnerCount; ++i)
        m_runnerTable[i] = m_byOperation[kTableOrder[i]].get();
    m_files.clear();
}

// Empties the file list only; the loaded images, settings and runners stay as they are.
void BatchEngine::RemoveAll()
{
    m_files.clear();
    m_currentFile = -1;
}

void BatchEngine::AddEntry(const DirEntryRefCountPtr& entry)
{
    if (entry)
        m_files.push_back(entry);
}

// Gives a null entry for an index out of range, including the -1 that m_currentFile holds before
// any file is taken up.
DirEntryRefCountPtr BatchEngine::GetEntry(int index) const
{
    if (index < 0 || index >= static_cast<int>(m_files.size()))
        return {};
    return m_files[static_cast<std::size_t>(index)];
}

// Looks a runner up by its place in kTableOrder, not by operation id: position 9 is sharpness
// whatever the value of its id. Out of range gives null, unlike GetRunnerForOperation.
CBatchBaseFilter* BatchEngine::GetRunner(int position) const
{
    return position >= 0 && position < kRunnerCount ? m_runnerTable[position] : nullptr;
}

// Looks a runner up by operation id and falls back to m_thru for an unknown one, so ApplyOne can
// use the result without a null test.
CBatchBaseFilter* BatchEngine::GetRunnerForOperation(int id) const
{
    return id >= 0 && id < kRunnerCount ? m_byOperation[id].get() : m_thru.get();
}

// The worker replaces m_final while a run is going on, so the handle is read under its lock.
CDIBPtr BatchEngine::GetFinalImage() const
{
    std::lock_guard guard(m_finalLock);
    return m_final;
}

CDIBPtr BatchEngine::GetSourceImage() const
{
    std::lock_guard guard(m_sourceLock);
    return m_source;
}

// m_workerId stays set after the worker has finished, until Join clears it, so the thread itself
// has to be asked as well.
bool BatchEngine::IsRunning() const { return m_workerId != 0 && ThreadLib::IsThreadValid(m_workerId); }

// Starts or stops a run, according to kind. A null host makes the call do nothing, for STOP as
// well as START. A START during a run replaces that run: the call blocks in Join until the old
// worker has ended.
void BatchEngine::StartProcessing(int kind, IBatchEngineHost* host)
{
    if (host == nullptr)
        return;
    if (kind == START) {
        m_runMode = kRunning;
        // One worker at a time: the old one is asked to stop and joined before the new starts.
        m_threads.QuitAll();
        Join();
        auto* param = new ThreadParam;
        param->engine = this;
        param->status = &m_status;
        param->host = host;
        param->quit = std::make_shared<CBatchEngineThreadManager::CQuitThread>();
        const DWORD id = ThreadLib::CreateThread(&BatchEngine::WorkerProc, param);
        if (id == 0) {
            // WorkerProc will never run to take ownership, so the parameter block is freed here.
            delete param;
            m_runMode = 0;
            return;
        }
        ThreadLib::SetThreadName(id, u"Batch engine");
        // The quit request is registered and the id stored before ResumeThread, so that Stop and
        // Join can reach the worker from its first step.
        m_threads.Register(param->quit, id);
        m_workerId = id;
        ThreadLib::ResumeThread(id);
    } else if (kind == STOP) {
        Stop();
    }
}

// Only asks the worker to stop and returns at once; Join is what waits for it to end.
void BatchEngine::Stop()
{
    m_runMode = 0;
    m_threads.QuitAll();
}

// Waits for the worker in short tries and calls m_pump between them, so the waiting thread can go
// on serving its own work. 0xFFFFFFFF means no limit. On a timeout it returns false and keeps
// m_workerId, so Join can be called again.
bool BatchEngine::Join(std::uint32_t milliseconds)
{
    if (m_workerId == 0)
        return true;
    const auto start = std::chrono::steady_clock::now();
    while (ThreadLib::JoinThread(m_workerId, 20) == 0) {
        if (m_pump)
            m_pump();
        // The limit is tested after a try, so a limit of 0 still makes one attempt, and a limit of
        // 50 ends at the first check that finds 50 ms or more gone.
        if (milliseconds != 0xFFFFFFFF &&
            std::chrono::steady_clock::now() - start >= std::chrono::milliseconds(milliseconds))
            return false;
    }
    m_workerId = 0;
    return true;
}

DWORD BatchEngine::WorkerProc(void* data)
{
    // Takes ownership, so the block is freed however RunWorker returns.
    std::unique_ptr<ThreadParam> param(static_cast<ThreadParam*>(data));
    param->engine->RunWorker(*param);
    return 0;
}

// Sends one event to the host. Callers fill the other status fields beforehand, since the host
// receives the whole status. With a dead or null host the event is still stored but nobody is
// called.
void BatchEngine::Notify(ThreadParam* param, std::int32_t code)
{
    if (param == nullptr || param->status == nullptr)
        return;
    // Held across the host call too, so host handlers run one at a time and the event cannot
    // change under them.
    std::lock_guard guard(m_messageLock);
    param->status->event = code;
    if (param->host != nullptr && param->host->IsAlive()) {
        // The answer only raises the flag: the worker stops at its next check, and nobody waits
        // here for a thread that is waiting for us.
        if (param->host->OnBatchEngineMessage(*param->status) == kBatchEngineStop && param->quit)
            param->quit->RequestQuit();
    }
}

// Progress callback handed to the runners through BatchApplyContext: 1 lets the runner go on, 0
// tells it to stop. Missing data counts as go on.
int BatchEngine::OnProgress(void* data, int done, int total)
{
    auto* param = static_cast<ThreadParam*>(data);
    if (param == nullptr || param->status == nullptr)
        return 1;
    param->status->progressCurrent = done;
    param->status->progressTotal = total;
    param->engine->Notify(param, ID_PROGRESS_UPDATED);
    // Tested after Notify because the host's answer to that very progress event may have raised
    // the flag.
    if (!param->Quit())
        return 1;
    param->engine->Notify(param, ID_ENGINE_KILLED);
    return 0;
}

// Adds a row to the log kept in the output options; without settings there is nowhere to log and
// the call does nothing.
void BatchEngine::Log(int statusId, const CString& file, const CString& operation, const CString& details)
{
    if (m_settings != nullptr)
        m_settings->OutputOption.AddLogRow(Text(static_cast<UINT>(statusId)), file, operation, details);
}

void BatchEngine::Log(int statusId, const CString& file, unsigned operationId, unsigned detailsId)
{
    Log(statusId, file, Text(operationId), Text(detailsId));
}

// Closes the current document and empties m_loadedPath, which makes the reuse test in LoadSource
// fail. The image members are left alone.
void BatchEngine::ForgetDocument()
{
    m_document.reset();
    // The decoded pixels belong to the document that is gone; a later load decodes afresh.
    m_loadedPath = CString();
}

// Body of the worker thread. For each file it announces, loads, processes and saves, in that
// order. Quit is tested after nearly every step because any Notify may have raised it, and a quit
// seen before SaveResult means that nothing is written for that file.
void BatchEngine::RunWorker(ThreadParam& param)
{
    BatchEngineStatus& status = *param.status;
    status.fileCount = GetFileCount();
    Notify(&param, ID_ABOUT_TO_START_ENGINE);
    if (m_settings != nullptr)
        m_settings->OutputOption.ClearRecords();
    ForgetDocument();
    for (int i = 0; i < GetFileCount() && !param.Quit(); ++i) {
        const DirEntryRefCountPtr entry = GetEntry(i);
        const CString path(entry ? entry->GetPath() : std::u16string());
        if (param.Quit())
            break;
        status.fileIndex = i;
        status.sourcePath = path;
        status.fileCount = GetFileCount();
        status.outputBase = path;
        Notify(&param, ID_ABOUT_TO_PROCESS_FILE);
        m_currentFile = i;
        if (param.Quit())
            break;
        LoadSource(entry, param);
        if (param.Quit())
            break;
        // Result and final image are cleared for each file. Otherwise a file that fails to load or
        // process would reach SaveResult with the picture of the file before it.
        param.result = 0;
        {
            std::lock_guard guard(m_finalLock);
            m_final = CDIBPtr();
        }
        ProcessImage(param, path);
        if (param.Quit())
            break;
        status.fileIndex = i;
        status.sourcePath = path;
        status.fileCount = GetFileCount();
        if (param.result == 1)
            Notify(&param, ID_FINAL_IMAGE_AVAILABLE);
        if (param.Quit())
            break;
        // Called even when processing gave no image: SaveResult then finds the handle invalid and
        // records the failure.
        SaveResult(param, GetFinalImage(), path, i);
        Notify(&param, ID_FILE_PROCESSING_DONE);
        // Must come after SaveResult, which reads the format code and metadata from the document.
        ForgetDocument();
    }
    // Covers the breaks above, which leave the loop with a document still open.
    ForgetDocument();
    // Read before Withdraw, and decides the last event: ID_ENGINE_STOPPED is sent only when the
    // run was not asked to quit.
    const bool stopped = param.Quit();
    param.quit->Withdraw();
    // The block it points to is freed as soon as WorkerProc returns.
    m_currentParam = nullptr;
    if (!stopped)
        Notify(&param, ID_ENGINE_STOPPED);
    m_runMode = 0;
}

// Opens and decodes the first page of a file into m_source and keeps the document for SaveResult.
// On a missing file or a failed decode it empties m_source, which ProcessImage takes as the sign
// of a failed load.
CDIBPtr BatchEngine::LoadSource(const DirEntryRefCountPtr& entry, ThreadParam& param)
{
    (void)param;
    const CString path(entry ? entry->GetPath() : std::u16string());
    // The decoded image is reused only if the same path is loaded and its document is still open.
    if (!path.IsEmpty() && SamePathNoCase(path, m_loadedPath) && m_document) {
        std::lock_guard guard(m_sourceLock);
        return m_source;
    }
    CBatchOutputOption* output = m_settings != nullptr ? &m_settings->OutputOption : nullptr;
    auto emptySource = [this] {
        std::lock_guard guard(m_sourceLock);
        m_source = CDIBPtr();
    };
    if (path.IsEmpty() || !FileExists(path)) {
        m_loadedPath = path;
        if (output != nullptr)
            output->AddRecord(path);
        emptySource();
        return {};
    }
    m_document.reset();
    if (output != nullptr)
        output->AddRecord(path);
    // Cleared first, so that a failed query leaves zero, which SetLastWriteTime refuses, and not
    // the time of the previous file.
    m_sourceTime = FILETIME{};
    GetFileTimeAndSize(path.Str(), &m_sourceTime, nullptr);
    // A RAW file holds no developed pixels: the decode renders it with the settings the user gave it.
    std::unique_ptr<Image> document = CImageOperationHelper::OpenSourceDocument(entry, path.Str());
    bool decoded = false;
    try {
        // The order matters: page information first, then page 0 as the current page, then the
        // decode. The first step that fails ends the chain.
        decoded = document->ReadAllPageInfo() == 0 && document->SetCurrentPage(0) == 0 &&
                  document->Decode(WholePageRequest());
    } catch (...) {
        // An exception from a damaged file counts as a failed decode, so the batch can go on with
        // the next file.
        decoded = false;
    }
    if (!decoded) {
        emptySource();
        // An empty path keeps the failed file from being taken as loaded, so a later call tries it
        // again.
        m_loadedPath = CString();
        return {};
    }
    m_document = std::move(document);
    CDIBPtr image = m_document->GetPageBestDIB(0);
    if (image.IsValid()) {
        const SIZE size{image->GetWidth(), image->GetHeight()};
        m_preview.decodedSize = size;
        // The current size follows the image through the operations, while the decoded size keeps
        // what came from the file. The scale of 100 to 100 means the runners work at full size.
        m_preview.currentSize = size;
        m_preview.previewSize = FitPreview(size.cx, size.cy);
        m_preview.scaleX = 100;
        m_preview.scaleY = 100;
        const int format = image->GetPixelFormat();
        if (format != kRgb8 && format != kRgb16) {
            CDIBPtr converted = ConvertDIBPixelFormat(image, kRgb8, nullptr, nullptr, nullptr, 0);
            // If the conversion fails, the image goes on in its decoded format.
            if (converted.IsValid())
                image = converted;
        }
    }
    {
        std::lock_guard guard(m_sourceLock);
        m_source = image;
    }
    m_loadedPath = path;
    // Marks the record done as soon as the file has loaded; later steps overwrite the status when
    // they fail or meet an existing output.
    if (output != nullptr)
        output->SetRecordStatus(path, kStatusDone);
    // The default for each file: SaveResult changes it only if the target already exists.
    m_saveDecision = WRITE;
    return image;
}

// Turns m_source into m_final. With active operations the work goes to ApplyOperations; without
// any, a copy of the source goes straight to the pixel format step, so the file is merely
// converted.
void BatchEngine::ProcessImage(ThreadParam& param, const CString& path)
{
    if (!GetSourceImage().IsValid()) {
        Log(IDS_BATCH_STATUS_FAILED, path, IDS_BATCH_STEP_LOAD, IDS_BATCH_CANNOT_LOAD);
        return;
    }
    if (param.Quit()) {
        Log(IDS_BATCH_STATUS_NOT_DONE, path, IDS_BATCH_STEP_PROCESS, IDS_BATCH_STOPPED);
        Notify(&param, ID_ENGINE_KILLED);
        return;
    }
    // ApplyOne refuses to work while this is null, so it has to be set before ApplyOperations.
    m_currentParam = &param;
    m_runMode = kRunning;
    std::vector<CString> names;
    if (m_settings != nullptr)
        m_settings->GetActiveOperationNames(names);
    if (!names.empty()) {
        ApplyOperations(param, path);
        return;
    }
    // A copy, so that m_final does not share its buffer with m_source.
    if (FinishPixelFormat(param, path, Copy(GetSourceImage())))
        Notify(&param, ID_ABOUT_TO_STOP_ENGINE);
}

// Last step of processing: converts to the pixel format chosen for the output, stores the image in
// m_final and sets the result to 1. On failure m_final stays empty, as RunWorker left it.
bool BatchEngine::FinishPixelFormat(ThreadParam& param, const CString& path, CDIBPtr image)
{
    CBatchOutputOption* output = m_settings != nullptr ? &m_settings->OutputOption : nullptr;
    auto fail = [&](UINT operation, UINT details) {
        Notify(&param, ID_ENGINE_DETECTED_ERRORS);
        Notify(&param, ID_ABOUT_TO_STOP_ENGINE);
        if (output != nullptr)
            output->SetRecordStatus(path, kStatusFailed);
        Log(IDS_BATCH_STATUS_FAILED, path, operation, details);
        return false;
    };
    if (!image.IsValid())
        return fail(IDS_BATCH_STEP_PROCESS, IDS_BATCH_NO_IMAGE);
    const int wanted = output != nullptr ? output->PixelFormat : -1;
    // Both 0 and -1 mean keep the format the image has; -1 is also used when there are no
    // settings.
    if (wanted != 0 && wanted != -1 && wanted != image->GetPixelFormat()) {
        CDIBPtr converted = ConvertDIBPixelFormat(image, wanted, nullptr, nullptr, nullptr, 0);
        if (!converted.IsValid())
            return fail(IDS_BATCH_STEP_PIXEL_FORMAT, IDS_BATCH_PIXEL_FORMAT_FAILED);
        image = converted;
    }
    {
        std::lock_guard guard(m_finalLock);
        m_final = image;
    }
    param.result = 1;
    return true;
}

// Runs the active operations in the order the settings list them, each one working on the result
// of the one before. m_settings is not null here, because ProcessImage comes this way only after
// getting names from it.
void BatchEngine::ApplyOperations(ThreadParam& param, const CString& path)
{
    const CDIBPtr source = GetSourceImage();
    if (!source.IsValid())
        return;
    CBatchOutputOption& output = m_settings->OutputOption;
    Notify(&param, ID_OPERATION_SET_STARTED);
    {
        std::lock_guard guard(m_workingLock);
        // The runners start from a copy, so m_source keeps the picture as loaded.
        m_working = Copy(source);
        if (!m_working.IsValid()) {
            Log(IDS_BATCH_STATUS_FAILED, path, IDS_BATCH_STEP_LOAD, IDS_BATCH_NO_IMAGE);
            Notify(&param, ID_ENGINE_DETECTED_ERRORS);
            Notify(&param, ID_OPERATION_SET_STOPPED);
            return;
        }
    }
    std::vector<CString> names;
    const int count = m_settings->GetActiveOperationNames(names);
    for (int i = 0; i < count; ++i) {
        // The settings list operations by name; the runner, its settings and its failure text are
        // all found by the id looked up here.
        const int id = m_settings->FindOperationIndex(names[static_cast<std::size_t>(i)]);
        BatchEngineStatus& status = *param.status;
        status.progressTotal = 1;
        status.progressCurrent = 0;
        status.operationCount = count;
        status.operationPosition = i;
        status.operationName = names[static_cast<std::size_t>(i)];
        status.operationId = id;
        Notify(&param, ID_ABOUT_TO_START_OPERATION);
        {
            std::lock_guard guard(m_outputLock);
            // Emptied before each operation, so the result of the previous one cannot be mistaken
            // for this one's.
            m_output = CDIBPtr();
        }
        if (!ApplyOne(param, id)) {
            // The failure texts are an array indexed by operation id, so an id outside the range
            // must not reach it and gets the general error events instead.
            if (id >= 0 && id < kRunnerCount) {
                output.SetRecordStatus(path, kStatusFailed);
                Log(IDS_BATCH_STATUS_FAILED, path, status.operationName, Text(kBatchOperationFailureIds[id]));
            } else {
                Notify(&param, ID_ENGINE_DETECTED_ERRORS);
                Notify(&param, ID_OPERATION_STOPPED);
                Notify(&param, ID_ABOUT_TO_STOP_ENGINE);
            }
            break;
        }
        Notify(&param, ID_ABOUT_TO_STOP_OPERATION);
        if (param.Quit()) {
            Log(IDS_BATCH_STATUS_NOT_DONE, path, status.operationName, Text(IDS_BATCH_STOPPED));
            break;
        }
        CDIBPtr result;
        {
            std::lock_guard guard(m_outputLock);
            result = m_output;
        }
        auto noResult = [&] {
            Notify(&param, ID_ENGINE_DETECTED_ERRORS);
            Notify(&param, ID_ABOUT_TO_STOP_ENGINE);
            output.SetRecordStatus(path, kStatusFailed);
            Log(IDS_BATCH_STATUS_FAILED, path, status.operationName, Text(IDS_BATCH_OPERATION_NO_RESULT));
        };
        if (!result.IsValid()) {
            noResult();
            return;
        }
        {
            std::lock_guard guard(m_workingLock);
            // The result is the runner's own new buffer: it becomes the working image as it is.
            m_working = result;
        }
        Notify(&param, ID_OPERATION_DONE);
    }
    CDIBPtr finished;
    {
        // Both images change hands in one step, so no reader can see the finished image in neither
        // place. m_working then lets go of it.
        std::scoped_lock guard(m_outputLock, m_workingLock);
        m_output = m_working;
        m_working = CDIBPtr();
        finished = m_output;
    }
    FinishPixelFormat(param, path, finished);
}

// Runs a single operation on m_working and puts the result in m_output, leaving m_working
// unchanged for the caller to replace. Returns false without a current run, without a valid image,
// or when the runner fails.
bool BatchEngine::ApplyOne(ThreadParam& param, int id)
{
    CDIBPtr working;
    {
        std::lock_guard guard(m_workingLock);
        working = m_working;
    }
    if (m_currentParam == nullptr || !working.IsValid())
        return false;
    CBatchBaseFilter* runner = GetRunnerForOperation(id);
    CBatchProOperation* settings = nullptr;
    switch (id) {
    case BatchProfile::ROTATE: settings = &m_settings->Rotate; break;
    case BatchProfile::CROP: settings = &m_settings->Crop; break;
    case BatchProfile::RESIZE: settings = &m_settings->Resize; break;
    case BatchProfile::COLOR: settings = &m_settings->Color; break;
    case BatchProfile::CHANNEL_MIXER: settings = &m_settings->ChannelMixer; break;
    case BatchProfile::SEPIA: settings = &m_settings->Sepia; break;
    case BatchProfile::EXPOSURE: settings = &m_settings->Exposure; break;
    case BatchProfile::LCE: settings = &m_settings->Lce; break;
    case BatchProfile::SHARPNESS: settings = &m_settings->Sharpness; break;
    case BatchProfile::NOISE_REMOVAL: settings = &m_settings->NoiseRemoval; break;
    case BatchProfile::VIGNETTE: settings = &m_settings->Vignette; break;
    case BatchProfile::TEXT_OVERLAY: settings = &m_settings->TextOverlay; break;
    case BatchProfile::IMAGE_OVERLAY: settings = &m_settings->ImageOverlay; break;
    // Unknown ids come with the m_thru runner, so this merely gives the pointer a valid target.
    default: settings = &m_settings->Rotate; break;
    }
    // The cache is dropped before every LCE pass, so nothing kept from an earlier image is used on
    // this one.
    if (id == BatchProfile::LCE)
        runner->ClearCache();
    BatchApplyContext context;
    context.scaleNumerator = m_preview.scaleX;
    context.scaleDenominator = m_preview.scaleY;
    context.engine = this;
    // The size the image has at this point in the chain, after earlier crops or resizes, not the
    // decoded size.
    context.reference = m_preview.currentSize;
    context.progress = &BatchEngine::OnProgress;
    context.progressUser = &param;
    context.entry = GetEntry(m_currentFile.load());
    context.options = m_options;
    CDIBPtr result;
    // Apply reports success with 1 exactly; a success without a valid image still counts as a
    // failure.
    if (runner->Apply(working, result, context, settings) != 1 || !result.IsValid())
        return false;
    {
        std::lock_guard guard(m_outputLock);
        m_output = result;
    }
    // Both sizes are carried forward for the next operation. The preview size is worked out from
    // the runner's settings, as no preview image is processed here.
    m_preview.currentSize = SIZE{result->GetWidth(), result->GetHeight()};
    m_preview.previewSize = runner->GetOutputSize(m_preview.previewSize, settings);
    if (m_runMode.load() == kRunning)
        Notify(&param, ID_OPERATION_DONE);
    return true;
}

// Works out the target path and creates its folder if needed. Returns false when settings are
// missing, the folder is unusable, or the name or extension comes out empty; outputPath is written
// only on success.
bool BatchEngine::BuildOutputPath(int fileIndex, const CString& sourcePath, std::uint32_t sourceFormatCode,
                                  CString& outputPath)
{
    if (m_settings == nullptr)
        return false;
    const CBatchOutputOption& output = m_settings->OutputOption;
    const std::u16string source = sourcePath.Str();
    std::u16string folder;
    if (output.DestinationOption == CBatchOutputOption::BESIDE_SOURCE) {
        folder = FolderOf(source);
        if (output.CreateSubFolder) {
            const std::u16string sub = output.SubFolderName.Str();
            // The subfolder must be a single plain name, so that the output stays directly below
            // the source's folder.
            if (sub.empty() || sub.find(u'/') != std::u16string::npos || sub == u"." || sub == u"..")
                return false;
            folder = JoinPath(folder, sub);
            if (!CreateFolderPath(folder, true))
                return false;
        }
    } else {
        folder = output.SpecificFolder.Str();
        if (folder.empty())
            return false;
        // No current folder here: a relative folder is taken below the first file's folder.
        if (folder.front() != u'/') {
            const DirEntryRefCountPtr first = GetEntry(0);
            const std::u16string base = FolderOf(first ? first->GetPath() : source);
            // With "/photos/a.jpg" first in the list and "out" as the folder, every result goes to
            // "/photos/out", including those of files from other folders.
            folder = JoinPath(base, folder);
        }
        if (!CreateFolderPath(folder, true))
            return false;
    }
    const std::u16string sourceName = NameOf(source);
    std::u16string name;
    bool addExtension = true;
    if (output.FileNameOption == CBatchOutputOption::KEEP_NAMES) {
        // When the format stays the same the name is kept whole, so an extension like ".JPEG"
        // survives as it is. Beside the source and without a subfolder, the target is then the
        // source itself, which SaveResult has to handle.
        if (sourceFormatCode == static_cast<std::uint32_t>(output.Format)) {
            name = sourceName;
            addExtension = false;
        } else {
            name = WithoutExtension(sourceName);
        }
    } else {
        // Metadata fields the output page put into the template are filled in for the file.
        OutputNameContext context;
        context.expandTokens = [this](const std::u16string& text, const DirEntryRefCountPtr& entry) {
            return ExpandEntryMetadata(text, entry, m_options);
        };
        // The number follows the file's place in the list: a start of 10 gives index 3 the number
        // 13, and files that fail leave gaps. The sum is made in 64 bits so that a large start
        // cannot overflow.
        BuildOutputFileName(&context, WithoutExtension(sourceName), output.Template.Str(),
                            static_cast<std::int64_t>(output.TemplateStart) + fileIndex, NAME_CASE_NONE, name,
                            output.TemplateNumbers != 0, false, {}, {}, false, GetEntry(fileIndex));
        // Runs after the template is expanded, so that text taken from metadata is covered too.
        name = ReplaceInvalidNameCharacters(name);
    }
    if (name.empty())
        return false;
    std::u16string path = JoinPath(folder, name);
    if (addExtension) {
        // Lower case, as every other writer of the program names its files.
        const std::u16string extension =
            OutputFormatExtension(static_cast<std::uint32_t>(output.Format), output.GetFormatName().Str());
        if (extension.empty())
            return false;
        path += u'.' + extension;
    }
    outputPath = CString(path);
    return true;
}

// Encodes the final image to a temporary file, settles what to do if the target exists, then
// renames the file into place. Since encoding comes first, the user is asked about an existing
// file only when there is a result to put there.
void BatchEngine::SaveResult(ThreadParam& param, const CDIBPtr& finalImage, const CString& sourcePath, int fileIndex)
{
    (void)param;
    CBatchOutputOption& output = m_settings->OutputOption;
    if (!finalImage.IsValid() || sourcePath.IsEmpty()) {
        output.SetRecordStatus(sourcePath, kStatusFailed);
        Log(IDS_BATCH_STATUS_FAILED, sourcePath, IDS_BATCH_STEP_SAVE, IDS_BATCH_NO_IMAGE);
        return;
    }
    const std::optional<std::vector<uint8_t>> block = output.CopySettingsBlock();
    std::unique_ptr<std::uint8_t[]> defaults;
    const void* encodeParams = nullptr;
    // A stored block shorter than 4 bytes counts as none, and the format's defaults are loaded.
    // encodeParams only borrows its memory, so block and defaults have to live until the encoding
    // is done.
    if (block && block->size() >= 4) {
        encodeParams = block->data();
    } else {
        defaults.reset(LoadDefaultEncodeParams(static_cast<std::uint32_t>(output.Format)));
        encodeParams = defaults.get();
    }
    CString outputPath;
    const std::uint32_t sourceFormat = m_document ? m_document->GetFormatCode() : 1;
    if (!BuildOutputPath(fileIndex, sourcePath, sourceFormat, outputPath)) {
        Log(IDS_BATCH_STATUS_FAILED, sourcePath, IDS_BATCH_STEP_SAVE, IDS_BATCH_CANNOT_WRITE);
        output.SetRecordStatus(sourcePath, kStatusFailed);
        return;
    }
    output.SetRecordOutput(sourcePath, outputPath);
    const std::string target = Utf8(outputPath);
    // The result goes into a fresh file beside the target and takes the target's name only when
    // it is whole, so an existing output (or the source itself) is never lost half-way.
    const std::string temporary = orquil::imageio::TemporaryNameBeside(target);
    // Common exit for failures once the temporary name is chosen: logs, marks the record and
    // removes the temporary file.
    auto failed = [&](UINT details) {
        Log(IDS_BATCH_STATUS_FAILED, sourcePath, IDS_BATCH_STEP_SAVE, details);
        output.SetRecordStatus(sourcePath, kStatusFailed);
        if (!temporary.empty())
            ::unlink(temporary.c_str());
    };
    if (temporary.empty())
        return failed(IDS_BATCH_CANNOT_WRITE);
    const std::u16string temporaryPath = orquil::text::Utf8ToUtf16(temporary);

    std::unique_ptr<CMetadataList, orquil::imageio::MetadataListRelease> metadata;
    ExifMetadataItem* overrides = nullptr;
    if (m_document && (output.Metadata & 3) != 0) {
        std::vector<GUID> kinds;
        // Bit 0 takes every kind but the last in the table and bit 1 adds that last one, so a
        // value of 3 asks for all nine and a value of 2 for the audio annotation alone.
        if (output.Metadata & 1)
            kinds.assign(std::begin(kKeptKinds), std::end(kKeptKinds) - 1);
        if (output.Metadata & 2)
            kinds.push_back(kKeptKinds[8]);
        metadata.reset(m_document->GetPageMetadataList(0, static_cast<int>(kinds.size()), kinds.data()));
        if (metadata) {
            const ExifMetadataItem* exif = GetExifChain(metadata.get());
            // Adds an item at the end of the override chain. Walking by the address of each link
            // makes the empty chain no special case, and a null item is ignored.
            auto append = [&overrides](ExifMetadataItem* item) {
                if (item == nullptr)
                    return;
                ExifMetadataItem** tail = &overrides;
                while (*tail != nullptr)
                    tail = &(*tail)->next;
                *tail = item;
            };
            // The decoded pixels are already turned upright, so a copied orientation tag is
            // overridden with 1, the normal position. Otherwise viewers would turn the picture a
            // second time.
            const bool upright = m_document->IsPageAutoRotated(0) || m_document->IsRawImage();
            if (upright && FindExifTag(exif, kExifOrientationTag) != nullptr)
                append(MakeExifShort(kExifOrientationTag, 1));
            const CBatchProResize& resize = m_settings->Resize;
            if (resize.Activated && resize.type == CBatchProResize::PRINT_DIMENSIONS && resize.dpi > 0 &&
                exif != nullptr) {
                // Unit 2 is inches in EXIF, so a dpi of 300 is written as 300/1 in both
                // directions. This applies only when the resize was given in print dimensions, as
                // only then does the dpi describe the result.
                append(MakeExifShort(kExifResolutionUnitTag, 2));
                append(MakeExifRational(kExifXResolutionTag, static_cast<std::uint32_t>(resize.dpi), 1));
                append(MakeExifRational(kExifYResolutionTag, static_cast<std::uint32_t>(resize.dpi), 1));
            }
            if (overrides != nullptr)
                MergeEncoderMetadata(0, metadata.get(), overrides, nullptr, nullptr, temporaryPath, 0);
        }
    }
    // The encoder lives in its own block, so it is destroyed before the metadata is released and
    // before the file is renamed.
    bool encoded = false;
    {
        const CDIBPtr pixels = CopyDIBForProcessing(finalImage);
        ImageEncoder encoder;
        if (pixels.IsValid() &&
            encoder.Start(static_cast<std::uint32_t>(output.Format), temporaryPath.c_str(),
                          ImageEncoder::ExistingPages::Replace) == 0) {
            encoded = orquil::batch::EncodeBatchSinglePage(encoder, pixels, metadata.get(), encodeParams);
        }
    }
    if (overrides != nullptr)
        FreeExifChain(overrides);
    metadata.reset();
    if (!encoded)
        return failed(IDS_BATCH_CANNOT_WRITE);

    CString finalPath = outputPath;
    if (FileExists(outputPath)) {
        // Used only when the target exists. The choice comes from the output options, from the
        // user, or from an answer given earlier for all files.
        int decision = m_saveDecision;
        if (m_askFlag) {
            switch (output.OutputExistOption) {
            case CBatchOutputOption::ASK: {
                bool applyToAll = false;
                const CString text(WithoutExtension(NameOf(outputPath.Str())) + u"\n");
                const int answer = m_question ? m_question(text, applyToAll) : IDCANCEL_ANSWER;
                decision = answer == 0 ? REPLACE : answer == IDOK_ANSWER ? NEW_NAME : SKIP;
                if (applyToAll) {
                    // From here on later files use the remembered decision without asking, until
                    // Reset turns the question back on.
                    m_askFlag = 0;
                    m_rememberedDecision = decision;
                }
                break;
            }
            case 7: decision = SKIP; break;
            case 8: decision = REPLACE; break;
            case 9: decision = NEW_NAME; break;
            default: decision = WRITE; break;
            }
        } else {
            decision = m_rememberedDecision;
        }
        m_saveDecision = decision;
        if (decision == SKIP) {
            output.SetRecordStatus(sourcePath, kStatusWrittenOther);
            Log(IDS_BATCH_STATUS_NOT_DONE, sourcePath, IDS_BATCH_STEP_SAVE, IDS_BATCH_SKIPPED_EXISTING);
            ::unlink(temporary.c_str());
            // Leaves before the output is added to m_writtenOutputs, as nothing was written.
            return;
        }
        if (decision == NEW_NAME) {
            const std::u16string free = FindFreeNumberedName(outputPath.Str());
            if (free.empty())
                return failed(IDS_BATCH_CANNOT_WRITE);
            CString details = Text(IDS_BATCH_WRITTEN_AS);
            details.Replace(u"%s", outputPath.GetString());
            Log(IDS_BATCH_STATUS_NOT_DONE, sourcePath, Text(IDS_BATCH_STEP_SAVE), details);
            // The path now differs from outputPath, so the existing file stays untouched, and so
            // does the source if it was the target.
            finalPath = CString(free);
            output.SetRecordStatus(sourcePath, kStatusWrittenOther);
            output.SetRecordOutput(sourcePath, finalPath);
        } else if (decision == REPLACE) {
            output.SetRecordStatus(sourcePath, kStatusWrittenOther);
            Log(IDS_BATCH_STATUS_NOT_DONE, sourcePath, IDS_BATCH_STEP_SAVE, IDS_BATCH_REPLACED);
        }
    }
    const std::string finalTarget = Utf8(finalPath);
    const DirEntryRefCountPtr source = fileIndex >= 0 && fileIndex < GetFileCount() ? GetEntry(fileIndex)
                                                                                    : DirEntryRefCountPtr();
    // A result going over its own source keeps the original first where the user keeps originals.
    if (finalPath == sourcePath && m_keepOriginal && !m_keepOriginal(source, finalPath))
        return failed(IDS_BATCH_ORIGINAL_NOT_KEPT);
    ::chmod(temporary.c_str(), NewFileMode(finalTarget));
    // The temporary file lies beside the target, so the rename swaps it in as one step. The
    // permission bits are set beforehand, so the target never appears with the wrong ones.
    if (::rename(temporary.c_str(), finalTarget.c_str()) != 0)
        return failed(IDS_BATCH_CANNOT_WRITE);
    if (output.PreserveModifiedDate) {
        SetLastWriteTime(finalTarget, m_sourceTime);
        // The time belongs to this file only and is used up here.
        m_sourceTime = FILETIME{};
    }
    // The other decisions have already logged their own row, so only a plain write reports success
    // here.
    if (m_saveDecision == WRITE)
        Log(IDS_BATCH_STATUS_SUCCEEDED, sourcePath, Text(IDS_BATCH_STEP_SAVE), finalPath);
    const std::lock_guard lock(m_writtenLock);
    // The last field tells whether an existing file was replaced under its own name.
    m_writtenOutputs.push_back({source, finalPath, finalPath == outputPath && m_saveDecision == REPLACE});
}

// Hands over the outputs gathered so far and empties the list in one locked step, so each is
// reported once, even while the worker goes on adding more.
std::vector<BatchEngine::WrittenOutput> BatchEngine::TakeWrittenOutputs()
{
    const std::lock_guard lock(m_writtenLock);
    return std::exchange(m_writtenOutputs, {});
}
