/*
 * Runs one decode at a time on a worker thread, over an Image of its own opened under the source's
 * name. Start fills the job and launches Worker, which decodes and posts a message, or frees the
 * document when the decode fails or is stopped. The atomics in the job are the signals between the
 * two threads. Stop joins the thread before it clears the job, so Start calls it before filling
 * the job again.
 */
#include "imageview/BackgroundDecoder.h"

#include "core/ThreadLib.h"
#include "imageio/ImageSource.h"
#include "platform/base/DebugOutput.h"
#include "platform/kernel/Timing.h"
#include "platform/window/WindowFunctions.h"

#include <cstdio>
#include <string>

namespace {

constexpr DWORD kDecoderJoinForever = 0xFFFFFFFF;

std::u16string SourceName(Image* image)
{
    if (!image || !image->GetSource())
        return {};
    const char16_t* name = image->GetSource()->GetName();
    return name ? std::u16string(name) : std::u16string();
}

} // namespace

BackgroundDecoder::BackgroundDecoder()
{
    m_job.request.width = 0;
    m_job.request.height = 0;
    m_job.request.bitsPerPixel = 24;
    m_job.request.gamma = 1.0;
    m_job.request.mode = 1;
}

BackgroundDecoder::~BackgroundDecoder()
{
    Stop();
}

// The decoder calls this through the request's progress pointer. Once Stop or ClearResult has
// stored 0 in the flag, the answer 0 asks the decode to give up.
std::int32_t BackgroundDecoder::KeepRunning(void* context, std::int32_t, std::int32_t)
{
    return static_cast<std::atomic<std::int32_t>*>(context)->load();
}

void BackgroundDecoder::Start(DWORD flags, Image* source, HWND notifyWindow, std::uint64_t size)
{
    // A result that is still marked ready blocks a new start until ClearResult or Stop resets the
    // mark.
    if (!source || m_enabled == 0 || m_job.resultReady.load() != 0)
        return;
    if (m_job.document && !m_job.active.load() && m_job.document->IsPageDecodedFullSize(-1) &&
        m_job.document->IsPageDecoded(-1))
        return;
    // The flags are read bit by bit: 0x42, for example, gives mode 2 here and 24 bits per pixel
    // below.
    const std::int32_t mode = (flags & kBackgroundDecodeMode2) ? 2 : 1;
    if (source->IsPageDecodedFullSize(-1) && source->IsPageDecoded(-1) && source->GetDecodeMode() == mode)
        return;
    m_flags = flags;
    Stop();

    ImageDecodeRequest& request = m_job.request;
    request = ImageDecodeRequest{};
    if (flags & kBackgroundGivenSize) {
        // The size packs two numbers: 0x0000030000000400 gives width 0x400 = 1024 and height 0x300
        // = 768.
        request.width = static_cast<std::int32_t>(size & 0xFFFFFFFFu);
        request.height = static_cast<std::int32_t>(size >> 32);
    } else {
        request.width = source->GetNativeWidth(-1);
        request.height = source->GetNativeHeight(-1);
    }
    request.bitsPerPixel = (flags & kBackgroundDecode24) ? 24 : 64;
    request.gamma = 1.0;
    request.rasteriseVectorPages = 1;
    request.mode = mode;
    request.noRefit = 1;
    request.progress = &BackgroundDecoder::KeepRunning;
    // The worker reads this flag inside the job, so the job must outlive the thread; the
    // destructor's Stop sees to that.
    request.progressContext = &m_job.keepRunning;
    request.keepDecodedBuffer = (flags & kBackgroundDecode24) ? 0 : 1;
    request.rawResult = static_cast<std::int32_t>(flags & kBackgroundDevelopFromDecoder);
    request.pluginOption2 = static_cast<std::int32_t>(flags & kBackgroundOption20);
    m_job.jobFlags = flags;

    const std::u16string name = SourceName(source);
    m_sourceName = name;
    m_job.document = new Image(name.empty() ? nullptr : name.c_str(), 0);
    if (flags & kBackgroundCopyDevelopSettings) {
        const char16_t* settings = source->GetDevelopSettings();
        if (settings && *settings)
            m_job.document->SetDevelopSettings(settings, static_cast<std::int32_t>(std::char_traits<char16_t>::length(settings)));
    }
    m_job.document->SetCurrentPage(source->GetCurrentPage());
    m_job.notifyWindow = notifyWindow;
    m_job.resultReady.store(0);
    m_job.keepRunning.store(1);
    // Set before the thread exists, so that the 0 the worker stores at its end cannot be
    // overwritten by a late 1.
    m_job.active.store(1);
    // Stop has already raised the number once, so a restart moves it by two: after job 4, Stop
    // makes it 5 and the new job runs as 6. A message still queued from job 4 no longer matches.
    ++m_job.generation;
    m_thread = ThreadLib::CreateThread(&BackgroundDecoder::Worker, &m_job);
    if (m_thread == 0) {
        m_job.active.store(0);
        FreeDocument();
        return;
    }
    ThreadLib::SetThreadName(m_thread, u"BackgroundDecoder");
    ThreadLib::ResumeThread(m_thread);
}

DWORD BackgroundDecoder::Worker(void* context)
{
    auto* job = static_cast<BackgroundDecodeJob*>(context);
    const DWORD started = GetTickCount();
    if (job->document->IsDecoding())
        job->document->DecodeStop(false);
    const bool result = job->document->Decode(job->request);
    // A decode that succeeds after it was told to stop is treated like a failure: its document is
    // freed and no message is posted.
    if (result && job->keepRunning.load() == 1) {
        // A decode at a given size leaves resultReady at 0 and sends the document's address in
        // lParam. The job keeps its own pointer to that document until DetachDocument or Stop
        // clears it.
        if (!(job->jobFlags & kBackgroundGivenSize))
            job->resultReady.store(1);
        if (job->notifyWindow) {
            const WPARAM generation = job->generation;
            if (job->jobFlags & kBackgroundGivenSize)
                PostMessage(job->notifyWindow, WM_BACKGROUND_DECODED_SIZED, generation,
                            reinterpret_cast<LPARAM>(job->document));
            else if (job->jobFlags & kBackgroundOtherMessage)
                PostMessage(job->notifyWindow, WM_BACKGROUND_DECODED_OTHER, generation,
                            reinterpret_cast<LPARAM>(job->document));
            else
                PostMessage(job->notifyWindow, WM_BACKGROUND_DECODED, generation, 0);
        }
    } else {
        job->document->ReleasePages(false);
        delete job->document;
        job->document = nullptr;
    }
    // This comes after the post, so the window may handle the message while active is still 1.
    job->active.store(0);
    char line[64];
    std::snprintf(line, sizeof line, "%s: %5d ms\n", "BackgroundDecoder", static_cast<int>(GetTickCount() - started));
    OutputDebugStringA(line);
    return result ? 1 : 0;
}

void BackgroundDecoder::Stop()
{
    if (m_thread) {
        m_job.keepRunning.store(0);
        // The worker reads the generation, window and document without a lock, so they are changed
        // below only after the thread has ended.
        ThreadLib::JoinThread(m_thread, kDecoderJoinForever);
        m_thread = 0;
    }
    m_job.active.store(0);
    // Messages already posted carry the old generation and are ignored from now on.
    ++m_job.generation;
    FreeDocument();
    m_job.notifyWindow = nullptr;
    m_job.resultReady.store(0);
    m_job.keepRunning.store(0);
}

void BackgroundDecoder::FreeDocument()
{
    if (!m_job.document)
        return;
    m_job.document->ReleasePages(false);
    delete m_job.document;
    m_job.document = nullptr;
}

bool BackgroundDecoder::IsBusyWith(Image* document) const
{
    // The worker may free its document on failure, so only the name kept at the start is read.
    if (!m_job.active.load() || !document)
        return false;
    if (document == m_job.document)
        return true;
    // Another Image on the same file also counts as busy. Documents without a name are not matched
    // this way, since two empty names would compare equal.
    return !m_sourceName.empty() && m_sourceName == SourceName(document);
}

Image* BackgroundDecoder::DetachDocument()
{
    // The thread is joined here only if it has already cleared active; otherwise its handle stays
    // for a later Stop to join.
    if (m_thread && !m_job.active.load()) {
        ThreadLib::JoinThread(m_thread, kDecoderJoinForever);
        m_thread = 0;
    }
    Image* document = m_job.document;
    m_job.document = nullptr;
    return document;
}

void BackgroundDecoder::ClearResult()
{
    m_job.resultReady.store(0);
    m_job.keepRunning.store(0);
}

bool BackgroundDecoder::IsDocumentDecoded() const
{
    return m_job.document && !m_job.active.load() && m_job.document->IsPageDecoded(-1);
}
