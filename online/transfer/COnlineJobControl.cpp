#include "onlineclient/COnlineServices.h"
#include "onlineclient/COnlineTransferManager.h"
#include "online/transfer/COnlineManager.h"
#include "options/COptions.h"
#include "options/OnlineOptions.h"

#include <algorithm>
#include <filesystem>
#include <system_error>
#include <unordered_set>
#include <vector>

namespace {

constexpr std::size_t kCancelBatch = 1000;
constexpr std::size_t kQuietAbove = 100;
constexpr UINT kRestartingUploadsText = 21768;
constexpr UINT kRestartingUploadsCaption = 21767;
constexpr UINT kRestartingDownloadsText = 21770;
constexpr UINT kRestartingDownloadsCaption = 21769;

COnlineTransferManager* ControlTransfersOf(COnlineContext* context)
{
    return context->services ? context->services->GetTransferManager() : nullptr;
}

bool KeepsItsCacheFile(std::int32_t state)
{
    return state == TRANSFER_ITEM_WAITING || state == TRANSFER_ITEM_STOPPED || state == TRANSFER_ITEM_RUNNING ||
           state == TRANSFER_ITEM_STOP_REQUESTED;
}

/// Removes from the cache folder every file that no item still on its way keeps.
void CleanCacheFolder(const std::filesystem::path& folder, const std::vector<TransferItem>& items,
                      CString TransferItem::*fileOf)
{
    std::unordered_set<std::u16string> kept;
    for (const TransferItem& item : items)
        if (KeepsItsCacheFile(item.state))
            kept.insert(OnlineLower((item.*fileOf).Str()));
    std::error_code error;
    for (const auto& entry : std::filesystem::directory_iterator(folder, error)) {
        const std::string name = entry.path().filename().string();
        if (name.empty() || name.front() == '.')
            continue;
        if (!kept.contains(OnlineLower(CString::FromUtf8(entry.path().string()).Str())))
            std::filesystem::remove_all(entry.path(), error);
    }
}

/// Stops (pause) or cancels listed items, the same for both directions. A pause turns every item
/// still on its way, a failed one included, into stop requested; the queue file stores that as
/// stopped. A cancel ends a stopped or failed item at once and asks a waiting or running one to end.
/// Over 100 items the listener hears one reset in place of a change per item.
template <typename Poll, typename Cancel>
bool StopItems(TransferItemList& list, const std::vector<std::int32_t>& itemIds, bool pause, std::int32_t restart,
               Poll poll, Cancel cancel)
{
    const bool quiet = itemIds.size() > kQuietAbove;
    std::vector<std::int32_t> jobs;
    bool all = true;
    int stopped = 0;
    for (std::int32_t id : itemIds) {
        poll(id);
        TransferItem* item = list.LockItem(id, true);
        if (!item) {
            all = false;
            continue;
        }
        const std::int32_t state = item->state;
        if (state != TRANSFER_ITEM_FAILED && state != TRANSFER_ITEM_WAITING && state != TRANSFER_ITEM_STOPPED &&
            state != TRANSFER_ITEM_RUNNING) {
            item->deferredRetry = 0;
            list.UnlockItem();
            all = false;
            continue;
        }
        bool tell = false;
        if (pause) {
            if (state != TRANSFER_ITEM_STOPPED) {
                item->state = TRANSFER_ITEM_STOP_REQUESTED;
                tell = true;
            }
            item->deferredRetry = 0;
        } else if (state == TRANSFER_ITEM_STOPPED || state == TRANSFER_ITEM_FAILED) {
            item->state = TRANSFER_ITEM_CANCELLED;
            item->deferredRetry = restart;
        } else {
            item->state = TRANSFER_ITEM_CANCEL_REQUESTED;
            item->retryCount = 99;
            item->deferredRetry = restart;
            tell = true;
        }
        if (tell)
            jobs.push_back(item->jobId);
        list.UnlockItem();
        ++stopped;
        if (!quiet)
            list.NotifyChanged(id);
    }
    if (quiet && stopped > 0)
        list.NotifyReset();
    for (std::size_t at = 0; at < jobs.size(); at += kCancelBatch)
        cancel(jobs.data() + at, static_cast<int>(std::min(kCancelBatch, jobs.size() - at)));
    return all;
}

void MarkFailed(TransferItemList& list, std::int32_t itemId)
{
    if (TransferItem* held = list.LockItem(itemId, true)) {
        held->state = TRANSFER_ITEM_FAILED;
        list.UnlockItem();
        list.NotifyChanged(itemId);
    }
}

} // namespace

bool COnlineTransferController::StopUploads(const std::vector<std::int32_t>& itemIds, bool pause, std::int32_t restart)
{
    return StopItems(m_uploads, itemIds, pause, restart, [this](std::int32_t id) { PollProgress(id, false, true); },
                     [this](const std::int32_t* jobs, int count) {
                         if (COnlineTransferManager* transfers = ControlTransfersOf(m_context)) {
                             std::lock_guard guard(m_context->uploadLock);
                             transfers->CancelUploads(jobs, count);
                         }
                     });
}

bool COnlineTransferController::StopDownloads(const std::vector<std::int32_t>& itemIds, bool pause)
{
    // A download has no restart value: its deferred-retry flag is cleared on a cancel as well.
    return StopItems(m_downloads, itemIds, pause, 0, [this](std::int32_t id) { PollProgress(id, false, true); },
                     [this](const std::int32_t* jobs, int count) {
                         if (COnlineTransferManager* transfers = ControlTransfersOf(m_context)) {
                             std::lock_guard guard(m_context->downloadLock);
                             transfers->CancelDownloads(jobs, count);
                         }
                     });
}

bool COnlineTransferController::RemoveUpload(std::int32_t itemId)
{
    TransferItem item;
    if (!m_uploads.GetItem(itemId, item) ||
        (item.state != TRANSFER_ITEM_FAILED && item.state != TRANSFER_ITEM_DONE && item.state != TRANSFER_ITEM_CANCELLED))
        return false;
    if (COnlineTransferManager* transfers = ControlTransfersOf(m_context)) {
        std::lock_guard guard(m_context->uploadLock);
        transfers->CancelUploads(&item.jobId, 1);
    }
    return m_uploads.Remove(itemId);
}

bool COnlineTransferController::RemoveDownload(std::int32_t itemId)
{
    TransferItem item;
    if (!m_downloads.GetItem(itemId, item) ||
        (item.state != TRANSFER_ITEM_FAILED && item.state != TRANSFER_ITEM_DONE && item.state != TRANSFER_ITEM_CANCELLED))
        return false;
    if (COnlineTransferManager* transfers = ControlTransfersOf(m_context)) {
        std::lock_guard guard(m_context->downloadLock);
        transfers->CancelDownloads(&item.jobId, 1);
    }
    std::error_code error;
    if (!item.cachePath.IsEmpty() && item.state != TRANSFER_ITEM_DONE)
        std::filesystem::remove(std::filesystem::path(item.cachePath.ToUtf8()), error);
    return m_downloads.Remove(itemId);
}

int COnlineTransferController::RestartUploads(const std::vector<std::int32_t>& itemIds, bool fromScratch,
                                              const std::function<bool()>& quitRequested)
{
    for (std::int32_t id : itemIds) {
        if (quitRequested && quitRequested())
            break;
        TransferItem item;
        if (!m_uploads.GetItem(id, item))
            continue;
        const bool scratch = fromScratch || item.state == TRANSFER_ITEM_FAILED || item.state == TRANSFER_ITEM_CANCELLED;
        if (item.state != TRANSFER_ITEM_FAILED && item.state != TRANSFER_ITEM_STOPPED && item.state != TRANSFER_ITEM_CANCELLED)
            continue;
        if (!RetryUpload(id, scratch))
            MarkFailed(m_uploads, id);
    }
    return 1;
}

int COnlineTransferController::RestartDownloads(const std::vector<std::int32_t>& itemIds, bool fromScratch,
                                                const std::function<bool()>& quitRequested)
{
    for (std::int32_t id : itemIds) {
        if (quitRequested && quitRequested())
            break;
        TransferItem item;
        if (!m_downloads.GetItem(id, item) ||
            (item.state != TRANSFER_ITEM_FAILED && item.state != TRANSFER_ITEM_STOPPED && item.state != TRANSFER_ITEM_CANCELLED))
            continue;
        // A file no longer found online cannot come down again: the item says it failed.
        if (!RetryDownload(id, fromScratch || item.state != TRANSFER_ITEM_STOPPED, true))
            MarkFailed(m_downloads, id);
    }
    return 1;
}

int COnlineTransferController::RestartBehindProgress(const OnlineProgressDialog& dialog,
                                                     const std::function<int(const std::function<bool()>&)>& restart)
{
    // The restarts open folders and wait for their listings before any lock is taken; behind the
    // dialog they run on its worker, where a nested wait runs without a dialog of its own.
    if (!m_prompts.waitBehindProgress)
        return restart({});
    int result = 0;
    m_prompts.waitBehindProgress(dialog, [&](const OnlineProgress& progress) { result = restart(progress.quitRequested); });
    return result;
}

int COnlineTransferController::RestartUploadsWithProgress(const std::vector<std::int32_t>& itemIds, bool fromScratch)
{
    return RestartBehindProgress({kRestartingUploadsText, kRestartingUploadsCaption}, [&](const std::function<bool()>& quitRequested) {
        return RestartUploads(itemIds, fromScratch, quitRequested);
    });
}

int COnlineTransferController::RestartDownloadsWithProgress(const std::vector<std::int32_t>& itemIds, bool fromScratch)
{
    return RestartBehindProgress({kRestartingDownloadsText, kRestartingDownloadsCaption}, [&](const std::function<bool()>& quitRequested) {
        return RestartDownloads(itemIds, fromScratch, quitRequested);
    });
}

void COnlineTransferController::CleanUploadCache()
{
    CleanCacheFolder(std::filesystem::path(CString(m_context->CacheFolder(true)).ToUtf8()), m_uploads.Snapshot(), &TransferItem::packagePath);
}

void COnlineTransferController::CleanDownloadCache()
{
    CleanCacheFolder(std::filesystem::path(CString(m_context->CacheFolder(false)).ToUtf8()), m_downloads.Snapshot(), &TransferItem::cachePath);
}
