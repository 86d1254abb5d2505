/*
 * Sums file sizes on a background thread and posts the result to the frame. Update gathers the
 * entries of a source and hands them to Start, which asks the store's workers to quit and packs a
 * job for the new thread. The thread and the store share the job's quit object: a request reaches
 * the thread through it, and the thread polls it before each entry and once more before it posts.
 */
#include "manage/CTotalSizeWorker.h"

#include "manage/CBrowserEntrySources.h"
#include "core/LocaleFormat.h"
#include "core/ThreadLib.h"
#include "filemodel/CDirEntry.h"
#include "platform/lang/LanguageBundle.h"
#include "platform/window/WindowFunctions.h"

#include <memory>

namespace orquil::browser {

namespace {

constexpr int kBelowNormal = 1;

struct TotalSizeJob {
    HWND frame = nullptr;
    CDirRefTable entries;
    CThreadStore::QuitThreadPtr quit;
    int source = 0;
};

DWORD RunTotalSize(void* data)
{
    // Takes ownership at once, so the job is freed on whichever path the function ends.
    std::unique_ptr<TotalSizeJob> job(static_cast<TotalSizeJob*>(data));
    std::uint64_t total = 0;
    bool quit = false;
    for (int i = 0; i < job->entries.GetCount(); ++i) {
        if (job->quit->IsQuitRequested()) {
            quit = true;
            break;
        }
        const DirEntryRefCountPtr entry = job->entries.GetAt(i);
        // An entry that is null or whose size cannot be read adds nothing: sizes of 100,
        // unreadable and 50 give 150.
        std::uint64_t size = 0;
        if (!entry.IsNull() && entry->GetFileSize(size, 0))
            total += size;
    }
    // A request that came during the last entry counts too: the newer worker posts instead.
    if (!quit && !job->quit->IsQuitRequested()) {
        auto result = std::make_unique<TotalSizeResult>();
        result->source = job->source;
        result->bytes = total;
        result->text = FormatFileSizeShort(orquil::lang::GetResourceHandle(), total);
        orquil::window::PostOwnedMessage(job->frame, CTotalSizeWorker::GetMessageForSource(job->source), 0,
                                         std::move(result));
    }
    job->quit->Unregister();
    return 0;
}

} // namespace

UINT CTotalSizeWorker::GetMessageForSource(int source)
{
    switch (source) {
    case 3: return WM_TOTALSIZE_IMAGEBASKET;
    case 4: return WM_TOTALSIZE_BURNBASKET;
    case 5: return WM_TOTALSIZE_SCOPE;
    default: return 0;
    }
}

bool CTotalSizeWorker::Start(CThreadStore& store, HWND frame, CDirRefTable entries, int source)
{
    store.QuitAllThreads(false);
    if (GetMessageForSource(source) == 0)
        return false;
    auto job = std::make_unique<TotalSizeJob>();
    job->frame = frame;
    job->entries = std::move(entries);
    job->quit = CThreadStore::QuitThreadPtr(new CThreadStore::CQuitThread);
    job->source = source;
    const CThreadStore::QuitThreadPtr quit = job->quit;
    const DWORD threadId = ThreadLib::CreateThread(RunTotalSize, job.get());
    if (threadId == 0)
        return false;
    // The thread frees the job from here on; after a failed start the unique_ptr still does.
    job.release();
    // The store must know the quit object before the thread runs, since the thread unregisters it
    // when it ends.
    store.AddThread(quit, threadId);
    ThreadLib::SetThreadPriority(threadId, kBelowNormal);
    ThreadLib::ResumeThread(threadId);
    return true;
}

bool CTotalSizeWorker::Update(CThreadStore& store, HWND frame, IBrowserPanes& panes, int source)
{
    // Comes before the basket is looked up, so a missing basket also stops a running total.
    store.QuitAllThreads(false);
    CDirRefTable entries;
    if (source == 5) {
        panes.CopyScopeEntries(entries);
    } else {
        IEntryListPane* basket = source == 3 ? panes.GetImageBasket() : source == 4 ? panes.GetBurnBasket() : nullptr;
        if (!basket)
            return false;
        basket->GetEntries(entries, false);
    }
    return Start(store, frame, std::move(entries), source);
}

} // namespace orquil::browser
