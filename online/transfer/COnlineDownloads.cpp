#include "onlineclient/COnlineServices.h"
#include "onlineclient/COnlineTransferManager.h"
#include "online/transfer/COnlineManager.h"
#include "online/transfer/DownloadPackage.h"
#include "online/transfer/OnlinePathForms.h"
#include "online/transfer/OnlineSafeNames.h"
#include "options/COptions.h"
#include "options/OnlineOptions.h"
#include "platform/kernel/Timing.h"
#include "platform/window/PromptService.h"

#include <atomic>
#include <cstdio>
#include <filesystem>
#include <system_error>

namespace {

constexpr int kMaxDownloadRetries = 1;
constexpr int kMaxPlanDepth = 64;
constexpr UINT kDownloadsNotAllowedText = 238;
constexpr UINT kDestinationUnusableText = 290;
constexpr UINT kDownloadJobsText = 21770;
constexpr UINT kDownloadJobsCaption = 21769;

struct DownloadCallbackContext {
    COnlineTransferController* controller;
    OnlineNodePtr item;
    /// A job taken from a submission that was then refused: cancelled, its call-backs only free this.
    std::atomic<bool> abandoned{false};
};

std::filesystem::path DownloadNative(const std::u16string& path)
{
    return std::filesystem::path(CString(path).ToUtf8());
}

COnlineTransferManager* DownloadTransfersOf(COnlineContext* context)
{
    return context->services ? context->services->GetTransferManager() : nullptr;
}

std::int32_t DownloadItemState(std::int32_t state)
{
    switch (state) {
    case 1: return TRANSFER_ITEM_DONE;
    case 2: return TRANSFER_ITEM_WAITING;
    case 3:
    case 4: return TRANSFER_ITEM_RUNNING;
    case 5: return TRANSFER_ITEM_STOPPED;
    default: return TRANSFER_ITEM_FAILED;
    }
}

} // namespace

int COnlineTransferController::StartDownloads(const std::vector<OnlineNodePtr>& nodes, const std::u16string& destinationFolder,
                                              bool silent)
{
    COnlineContext* context = m_context;
    if (context->signedIn.load() == 0 || destinationFolder.empty())
        return 0;
    if (!IsDownloadAllowed()) {
        if (!silent)
            TellUser(kDownloadsNotAllowedText, MB_ICONWARNING);
        return 0;
    }
    std::vector<OnlineNodePtr> kept;
    {
        std::lock_guard guard(context->contextLock);
        for (const OnlineNodePtr& node : nodes)
            if (node && node->Entry && node->BusyKind != 3 && !node->IsRoot())
                kept.push_back(node);
    }
    if (kept.empty())
        return 0;
    // A folder whose listing did not come (cancelled, or the service never answered) is not known
    // whole: nothing of the drop goes rather than part of that folder.
    if (context->folderLoader && !context->folderLoader->LoadSubtree(kept))
        return 0;
    std::vector<DownloadPlanItem> plan;
    for (const OnlineNodePtr& node : kept)
        if (!PlanDownloads(node, destinationFolder, plan)) {
            if (!silent)
                TellUser(kDestinationUnusableText, MB_ICONWARNING);
            return 0;
        }
    // A local file already there: replaced, skipped or the whole drop cancelled.
    bool replaceAll = false;
    for (std::size_t i = 0; i < plan.size();) {
        std::error_code error;
        if (!replaceAll && std::filesystem::exists(DownloadNative(plan[i].localPath), error) && m_prompts.resolveCollision) {
            const int answer = m_prompts.resolveCollision(plan[i].localPath, plan[i].node->GetPath());
            if (answer == 2)
                return 0;
            if (answer == 21973) {
                plan.erase(plan.begin() + static_cast<long>(i));
                continue;
            }
            if (answer == 10403)
                replaceAll = true;
        }
        ++i;
    }
    if (plan.empty())
        return 0;
    // Building the jobs of a large folder takes a while: it runs behind the progress dialog, on its
    // worker, so the locks it takes are held by that thread and never by the dialog's event loop.
    if (silent || !m_prompts.waitBehindProgress)
        return SubmitDownloads(plan);
    int result = 0;
    // One step per planned file as its job is built, and one for the hand-over.
    const int range = static_cast<int>(plan.size()) + 1;
    m_prompts.waitBehindProgress({kDownloadJobsText, kDownloadJobsCaption, range},
                                 [&](const OnlineProgress& progress) { result = SubmitDownloads(plan, progress); });
    return result;
}

bool COnlineTransferController::PlanDownloads(const OnlineNodePtr& node, const std::u16string& destination,
                                              std::vector<DownloadPlanItem>& plan)
{
    COnlineContext* context = m_context;
    const std::u16string name = node->GetName();
    // The name is the service's: it joins a local path only as one plain component.
    if (!IsSafeOnlineComponent(name))
        return false;
    std::error_code error;
    const std::filesystem::path local = DownloadNative(destination) / CString(name).ToUtf8();
    if (node->IsFolder()) {
        int depth = 0;
        for (OnlineNodePtr up = node; up; up = up->Parent)
            ++depth;
        if (depth > kMaxPlanDepth)
            return false;
        const std::u16string folder = CString::FromUtf8(local.string()).Str();
        for (const OnlineNodePtr& child : context->tree.GetChildren(node))
            if (!PlanDownloads(child, folder, plan))
                return false;
        return true;
    }
    std::filesystem::create_directories(DownloadNative(destination), error);
    const std::filesystem::path cache = DownloadNative(context->CacheFolder(false));
    std::filesystem::create_directories(cache, error);
    if (!std::filesystem::is_directory(cache, error))
        return false;
    char prefix[32];
    std::snprintf(prefix, sizeof prefix, "%08X%d-", static_cast<unsigned>(GetTickCount()), static_cast<int>(plan.size()));
    std::filesystem::path cacheName = std::string(prefix) + CString(name.size() > 100 ? name.substr(0, 100) : name).ToUtf8();
    cacheName.replace_extension("ZIP");
    plan.push_back({node, CString::FromUtf8(local.string()).Str(), CString::FromUtf8((cache / cacheName).string()).Str()});
    return true;
}

int COnlineTransferController::SubmitDownloads(const std::vector<DownloadPlanItem>& plan,
                                               const OnlineProgress& progress)
{
    COnlineContext* context = m_context;
    COnlineTransferManager* transfers = DownloadTransfersOf(context);
    if (!transfers)
        return 0;
    std::lock_guard downloadGuard(context->downloadLock);
    std::lock_guard contextGuard(context->contextLock);
    std::int32_t nextId = m_downloads.NextId();
    std::vector<CDownloadJob> jobs;
    std::vector<std::int32_t> linked;
    std::vector<OnlineNodePtr> itemNodes;
    for (const DownloadPlanItem& planned : plan) {
        CDownloadJob job;
        job.jobCallback = &COnlineTransferController::OnDownloadJobEvent;
        job.itemId = nextId;
        job.localPath = CString(planned.localPath);
        job.cachePath = CString(planned.cachePath);
        job.onlinePath = ServicePath(planned.node->GetPath());
        std::int32_t link = 0;
        bool onItsWay = false;
        for (const TransferItem& item : m_downloads.Snapshot()) {
            if (item.state == TRANSFER_ITEM_DONE || OnlineLower(item.destinationPath.Str()) != OnlineLower(job.localPath.Str()))
                continue;
            if (item.state == TRANSFER_ITEM_WAITING || item.state == TRANSFER_ITEM_RUNNING) {
                onItsWay = true;
            } else {
                link = item.itemId;
                if (item.state == TRANSFER_ITEM_STOPPED && !item.cachePath.IsEmpty()) {
                    // The table belongs to the cache file its blocks went into.
                    job.cachePath = item.cachePath;
                    job.blockTable = item.blockTable;
                    job.bytesDone = item.bytesDone;
                }
            }
            break;
        }
        if (onItsWay) {
            progress.Advance();
            continue;
        }
        // A cancel hands nothing over.
        if (progress.QuitRequested()) {
            for (CDownloadJob& built : jobs)
                delete reinterpret_cast<DownloadCallbackContext*>(built.callbackContext);
            return 0;
        }
        job.callbackContext = reinterpret_cast<std::uintptr_t>(new DownloadCallbackContext{this, planned.node});
        ++nextId;
        linked.push_back(link);
        itemNodes.push_back(planned.node);
        jobs.push_back(std::move(job));
        progress.Advance();
    }
    if (jobs.empty()) {
        progress.Advance();
        return 1;
    }
    const bool handedOver = transfers->AddDownloadJobs(jobs);
    progress.Advance();
    if (!handedOver) {
        std::vector<std::int32_t> accepted;
        for (const CDownloadJob& job : jobs)
            if (job.jobId != 0) {
                reinterpret_cast<DownloadCallbackContext*>(job.callbackContext)->abandoned = true;
                accepted.push_back(job.jobId);
            }
        if (!accepted.empty())
            transfers->CancelDownloads(accepted.data(), static_cast<int>(accepted.size()));
        for (CDownloadJob& job : jobs)
            if (job.jobId == 0)
                delete reinterpret_cast<DownloadCallbackContext*>(job.callbackContext);
        return 0;
    }
    for (const OnlineNodePtr& node : itemNodes)
        node->BeginBusy(2, false, true);
    for (const OnlineNodePtr& node : itemNodes)
        context->notifier.NotifyNodeChanged(node, false, true, true);
    const auto count = static_cast<std::int32_t>(jobs.size());
    context->operationsOutstanding.fetch_add(count);
    context->downloadsOutstanding.fetch_add(count);
    m_transfersSubmitted.fetch_add(count);
    m_downloads.RaiseSessionNumber();
    for (std::size_t i = 0; i < jobs.size(); ++i) {
        const CDownloadJob& job = jobs[i];
        TransferItem item;
        item.itemId = job.itemId;
        item.jobId = job.jobId;
        item.state = DownloadItemState(job.state);
        item.sourcePath = job.onlinePath;
        item.destinationPath = job.localPath;
        item.cachePath = job.cachePath;
        item.size = job.size;
        item.bytesDone = job.bytesDone;
        item.blockTable = job.blockTable;
        TransferItem old;
        if (linked[i] != 0 && m_downloads.GetItem(linked[i], old)) {
            item.packagePath = old.packagePath;
            item.packageMade = old.packageMade;
            item.earlierSeconds = old.earlierSeconds;
            item.retryCount = old.retryCount;
            m_downloads.Replace(linked[i], std::move(item));
        } else {
            m_downloads.Add(std::move(item));
        }
    }
    return 1;
}

bool COnlineTransferController::OnDownloadJobEvent(void* pointer)
{
    auto* job = static_cast<CDownloadJob*>(pointer);
    auto* callback = reinterpret_cast<DownloadCallbackContext*>(job ? job->callbackContext : 0);
    if (!callback)
        return false;
    bool abandoned = false;
    {
        // The submission is done with its jobs before one may start, and has said which it gave up.
        std::lock_guard guard(callback->controller->m_context->downloadLock);
        abandoned = callback->abandoned.load();
        if (job->outcome == -1)
            return !abandoned;
    }
    if (!abandoned)
        callback->controller->OnDownloadDone(*job);
    job->callbackContext = 0;
    delete callback;
    return true;
}

void COnlineTransferController::OnDownloadDone(CDownloadJob& job)
{
    COnlineContext* context = m_context;
    auto* callback = reinterpret_cast<DownloadCallbackContext*>(job.callbackContext);
    std::int32_t state = job.state == 2 ? 5 : job.state;
    std::error_code error;
    {
        std::lock_guard guard(context->contextLock);
        callback->item->EndBusy(false, true, false);
        if (!context->viewsDetached.load())
            context->notifier.NotifyNodeChanged(callback->item, false, true, true);
        if (state == 1) {
            m_transfersCompleted.fetch_add(1);
            bool testMode = false;
            const std::u16string cacheFolder = context->CacheFolder(false, &testMode);
            const std::u16string destination =
                CString::FromUtf8(DownloadNative(job.localPath.Str()).parent_path().string()).Str();
            std::u16string landed;
            if (UnpackDownloadPackage(job.cachePath.Str(), cacheFolder, destination, landed, m_downloadCatalogue)) {
                if (!context->viewsDetached.load())
                    context->notifier.NotifyFileDownloaded(landed);
            } else {
                state = 0;
            }
            if (!testMode)
                std::filesystem::remove(DownloadNative(job.cachePath.Str()), error);
        } else {
            m_transfersFailed.fetch_add(1);
            if (state == 0)
                std::filesystem::remove(DownloadNative(job.cachePath.Str()), error);
        }
    }
    bool retry = false;
    if (TransferItem* item = m_downloads.LockItem(job.itemId, true)) {
        const std::int32_t before = item->state;
        if (state == 0) {
            item->state = before == TRANSFER_ITEM_CANCEL_REQUESTED ? TRANSFER_ITEM_CANCELLED : TRANSFER_ITEM_FAILED;
            retry = item->deferredRetry || context->offline.load() || item->retryCount < kMaxDownloadRetries;
        } else if (state == 1) {
            item->state = TRANSFER_ITEM_DONE;
        } else if (state == 5) {
            if (before == TRANSFER_ITEM_CANCELLED || before == TRANSFER_ITEM_CANCEL_REQUESTED) {
                item->state = TRANSFER_ITEM_CANCELLED;
                item->blockTable.Clear();
            } else {
                item->state = TRANSFER_ITEM_STOPPED;
                item->blockTable = job.blockTable;
                item->earlierSeconds += job.secondsRunning;
                item->bytesDone = job.bytesDone;
            }
        } else {
            item->state = TRANSFER_ITEM_FAILED;
            retry = context->offline.load() != 0;
        }
        item->deferredRetry = 0;
        if (retry) {
            if (context->offline.load()) {
                item->deferredRetry = 1;
                retry = false;
            } else {
                ++item->retryCount;
            }
        }
        m_downloads.UnlockItem();
    }
    m_downloads.NotifyChanged(job.itemId);
    // The retry is handed over before this job stops counting, so a sign-out never sees a
    // moment with nothing outstanding while a retry is still on its way in.
    if (retry)
        RetryDownload(job.itemId);
    context->folderPageOutdated = 1;
    // This job still counts here: the others outstanding are one fewer.
    if (state == 1 && (context->uploadsOutstanding.load() + context->downloadsOutstanding.load() - 1) % 5 == 0)
        SaveQueues(false);
    // The last touch of this controller: once nothing counts, its manager may go.
    context->downloadsOutstanding.fetch_sub(1);
    context->operationsOutstanding.fetch_sub(1);
}

bool COnlineTransferController::RetryDownload(std::int32_t itemId, bool fromScratch, bool userAsked)
{
    COnlineContext* context = m_context;
    TransferItem item;
    if (!m_downloads.GetItem(itemId, item) || context->signedIn.load() == 0)
        return false;
    const std::u16string treePath = TreePath(item.sourcePath);
    OnlineNodePtr node = context->tree.FindNodeByPath(treePath);
    if (!node && context->folderLoader) {
        const std::size_t slash = treePath.find_last_of(u'/');
        if (slash != std::u16string::npos) {
            context->folderLoader->OpenPath(treePath.substr(0, slash), false, true);
            // Automatic retries run on transfer threads, where no dialog can end the wait.
            if (userAsked)
                context->folderLoader->WaitForRequestsWithProgress();
            else
                context->folderLoader->WaitForRequests();
            node = context->tree.FindNodeByPath(treePath);
        }
    }
    if (!node)
        return false;
    // From scratch means a fresh cache file: the old blocks are not taken over.
    if (!fromScratch && item.state != TRANSFER_ITEM_STOPPED)
        fromScratch = true;
    if (TransferItem* held = fromScratch ? m_downloads.LockItem(itemId, true) : nullptr) {
        held->blockTable.Clear();
        held->bytesDone = 0;
        held->cachePath.Empty();
        m_downloads.UnlockItem();
    }
    std::vector<DownloadPlanItem> plan;
    const std::u16string folder = CString::FromUtf8(DownloadNative(item.destinationPath.Str()).parent_path().string()).Str();
    if (!PlanDownloads(node, folder, plan) || plan.size() != 1)
        return false;
    return SubmitDownloads(plan) != 0;
}
