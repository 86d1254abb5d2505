// The read-ahead of the picture view: once the shown picture is decoded, the neighbour in the
// direction of travel is decoded on a worker at the size it will be shown, step by step so that a
// stop takes effect between steps. The entry takes the decoded document when it comes back. Only
// the shown picture, the next one and the two behind it keep decoded pages.
#include "standalone/viewer/PictureView.h"

#include "standalone/viewer/MainFrame.h"

#include "core/ThreadLib.h"
#include "imageio/Image.h"
#include "platform/base/Text.h"
#include "platform/window/WindowFunctions.h"
#include "imageview/ImageView.h"

#include <QGuiApplication>
#include <QScreen>

#include <algorithm>

namespace orquil::standalone {

struct PView::ReadAheadJob {
    std::u16string path;
    int index = -1;
    int width = 0;
    int height = 0;
    HWND window = nullptr;
    std::atomic<bool> cancel{false};
    std::unique_ptr<Image> image;
    bool complete = false;
    DWORD thread = 0;
};

bool DecodeAhead(Image& image, int width, int height, const std::atomic<bool>* cancel)
{
    ImageDecodeRequest request;
    request.width = width;
    request.height = height;
    request.bitsPerPixel = 24;
    if (!image.CanOpen() || !image.DecodeStart(request))
        return false;
    bool ok = true;
    while (ok && !(cancel && cancel->load()) && !image.IsDecodeComplete())
        ok = image.DecodeStep(8);
    image.DecodeStop(true);
    return ok && !(cancel && cancel->load()) && image.IsPageDecoded(-1);
}

namespace {

DWORD ReadAheadThread(void* data)
{
    // The worker holds its own reference to the job it decodes.
    std::unique_ptr<std::shared_ptr<PView::ReadAheadJob>> hold(
        static_cast<std::shared_ptr<PView::ReadAheadJob>*>(data));
    PView::ReadAheadJob& job = **hold;
    job.image = std::make_unique<Image>(job.path.c_str(), 0);
    job.complete = DecodeAhead(*job.image, job.width, job.height, &job.cancel);
    if (!job.cancel.load())
        PostMessageW(job.window, WM_VIEW_READ_AHEAD, 0, 0);
    return 0;
}

} // namespace

ReadAheadWindow MoveReadAheadWindow(int index, int count, int direction, bool wrap)
{
    ReadAheadWindow window;
    window.current = index;
    const int last = count - 1;
    // Steps from the shown entry, going round the list or stopping at its ends.
    const auto step = [&](int by) {
        const int to = index + by;
        if (to >= 0 && to <= last)
            return to;
        if (wrap && count > 0)
            return ((to % count) + count) % count;
        return std::clamp(to, 0, std::max(last, 0));
    };
    if (direction == 0) {
        window.target = step(1);
        window.kept1 = step(-1);
        window.kept2 = step(-2);
    } else if (direction == 1) {
        window.target = step(-1);
        window.kept1 = step(1);
        window.kept2 = step(2);
    } else {
        window.target = window.kept1 = window.kept2 = 0;
    }
    return window;
}

void PView::StartReadAhead()
{
    const int count = GetCount();
    if (count < 2 || !GetHwnd())
        return;
    // The window moves with every picture shown: what falls out of it lets its pages go, so
    // stepping through a large folder keeps at most four pictures decoded.
    const ReadAheadWindow window = MoveReadAheadWindow(m_current, count, m_direction, true);
    {
        std::lock_guard lock(m_lock);
        for (const int old : {m_readAheadWindow.current, m_readAheadWindow.target, m_readAheadWindow.kept1,
                              m_readAheadWindow.kept2})
            if (old >= 0 && old < static_cast<int>(m_entries.size()) && old != m_current && !window.Holds(old))
                m_entries[static_cast<std::size_t>(old)]->ReleasePages();
    }
    m_readAheadWindow = window;
    if (m_readAhead)
        return;
    const int target = window.target;
    if (target < 0 || target >= count || target == m_current)
        return;
    std::u16string path;
    {
        std::lock_guard lock(m_lock);
        CFileSysEntry& entry = *m_entries[static_cast<std::size_t>(target)];
        if (entry.HasDecodedImage())
            return;
        path = entry.GetDisplayPath();
    }
    auto job = std::make_shared<ReadAheadJob>();
    job->path = path;
    job->index = target;
    job->window = GetHwnd();
    // The size it will be shown at: the area in fit mode, else its own size.
    if (m_frame->GetZoomMode() == kZoomFit) {
        const RECT area = Area();
        job->width = std::max(1, static_cast<int>(area.right - area.left));
        job->height = std::max(1, static_cast<int>(area.bottom - area.top));
    }
    auto* hold = new std::shared_ptr<ReadAheadJob>(job);
    job->thread = ThreadLib::CreateThread(&ReadAheadThread, hold, 1);
    if (!job->thread) {
        delete hold;
        return;
    }
    m_readAhead = job;
    ThreadLib::SetThreadPriority(job->thread, 2);
    ThreadLib::ResumeThread(job->thread);
}

bool PView::IsEntryDecoded(int index)
{
    std::lock_guard lock(m_lock);
    return index >= 0 && index < static_cast<int>(m_entries.size()) &&
           m_entries[static_cast<std::size_t>(index)]->HasDecodedImage();
}

void PView::CancelReadAhead()
{
    if (!m_readAhead)
        return;
    m_readAhead->cancel.store(true);
    ThreadLib::JoinThread(m_readAhead->thread, INFINITE);
    m_readAhead.reset();
}

void PView::OnReadAheadDone()
{
    if (!m_readAhead)
        return;
    ThreadLib::JoinThread(m_readAhead->thread, INFINITE);
    const std::shared_ptr<ReadAheadJob> job = std::move(m_readAhead);
    if (!job->complete || !job->image)
        return;
    std::lock_guard lock(m_lock);
    const int index = job->index;
    // A picture the window has moved past is not kept.
    if (index == m_current || !m_readAheadWindow.Holds(index) || index < 0 ||
        index >= static_cast<int>(m_entries.size()) ||
        m_entries[static_cast<std::size_t>(index)]->GetDisplayPath() != job->path)
        return;
    m_entries[static_cast<std::size_t>(index)]->ReplaceImage(std::move(job->image));
}

} // namespace orquil::standalone
