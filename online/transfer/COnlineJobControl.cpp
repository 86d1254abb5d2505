#include "onlineclient/COnlineServices.h"
#include "onlineclient/COnlineTransferManager.h"
#include "online/transfer/COnlineManager.h"
#include "options/COptions.h"
#include "options/OnlineOptions.h"

#include <filesystem>
#include <system_error>
#include <unordered_set>
#include <vector>

namespace {

constexpr std::size_t kCancelBatch = 1000;
constexpr std::size_t kQuietAbove = 100;

COnlineTransferManager* ControlTransfersOf(COnlineContext* context)
{
    return context->services ? context->services->GetTransferManager() : nullptr;
}

std::filesystem::path CacheFolderOf(COnlineContext* context, const char* name)
{
    std::u16string folder;
    if (context->options) {
        auto ref = context->options->GetOnlineOptions();
        auto guard = ref.GetGuard();
        if (COnlineOptions* online = guard.Lock())
            folder = online->OnlineTempFolder;
    }
    if (folder.empty())
        folder = COnlineOptions::DefaultTempFolder();
    return std::filesystem::path(CString(folder).ToUtf8()) / name;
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

} // namespace

bool COnlineTransferController::StopUploads(const std::vector<std::int32_t>& itemIds, bool pause, std::int32_t restart)
{
    const bool quiet = itemIds.size() > kQuietAbove;
    std::vector<std::int32_t> jobs;
    bool all = true;
    int stopped = 0;
    for (std::int32_t id : itemIds) {
        PollProgress(id, false, true);
        TransferItem* item = m_uploads.LockItem(id, true);
        if (!item) {
            all = false;
            continue;
        }
        const std::int32_t state = item->state;
        if (state != TRANSFER_ITEM_FAILED && state != TRANSFER_ITEM_WAITING && state != TRANSFER_ITEM_STOPPED &&
            state != TRANSFER_ITEM_RUNNING) {
            item->deferredRetry = 0;
            m_uploads.UnlockItem();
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
        m_uploads.UnlockItem();
        ++stopped;
        if (!quiet)
            m_uploads.NotifyChanged(id);
    }
    if (quiet && stopped > 0)
        m_uploads.NotifyReset();
    if (COnlineTransferManager* transfers = ControlTransfersOf(m_context))
        for (std::size_t at = 0; at < jobs.size(); at += kCancelBatch) {
            std::lock_guard guard(m_context->uploadLock);
            transfers->CancelUploads(jobs.data() + at, static_cast<int>(std::min(kCancelBatch, jobs.size() - at)));
        }
    return all;
}

bool COnlineTransferController::StopDownloads(const std::vector<std::int32_t>& itemIds, bool pause)
{
    std::vector<std::int32_t> jobs;
    bool all = true;
    for (std::int32_t id : itemIds) {
        PollProgress(id, false, true);
        TransferItem* item = m_downloads.LockItem(id, true);
        if (!item) {
            all = false;
            continue;
        }
        const std::int32_t state = item->state;
        if (state == TRANSFER_ITEM_WAITING || state == TRANSFER_ITEM_RUNNING) {
            item->state = pause ? TRANSFER_ITEM_STOP_REQUESTED : TRANSFER_ITEM_CANCEL_REQUESTED;
            if (!pause)
                item->retryCount = 99;
            jobs.push_back(item->jobId);
        } else if (!pause && (state == TRANSFER_ITEM_STOPPED || state == TRANSFER_ITEM_FAILED)) {
            item->state = TRANSFER_ITEM_CANCELLED;
        } else if (state != TRANSFER_ITEM_STOPPED) {
            all = false;
        }
        item->deferredRetry = 0;
        m_downloads.UnlockItem();
        m_downloads.NotifyChanged(id);
    }
    if (COnlineTransferManager* transfers = ControlTransfersOf(m_context))
        for (std::size_t at = 0; at < jobs.size(); at += kCancelBatch) {
            std::lock_guard guard(m_context->downloadLock);
            transfers->CancelDownloads(jobs.data() + at, static_cast<int>(std::min(kCancelBatch, jobs.size() - at)));
        }
    return all;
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

int COnlineTransferController::RestartUploads(const std::vector<std::int32_t>& itemIds, bool fromScratch)
{
    for (std::int32_t id : itemIds) {
        TransferItem item;
        if (!m_uploads.GetItem(id, item))
            continue;
        const bool scratch = fromScratch || item.state == TRANSFER_ITEM_FAILED || item.state == TRANSFER_ITEM_CANCELLED;
        if (item.state != TRANSFER_ITEM_FAILED && item.state != TRANSFER_ITEM_STOPPED && item.state != TRANSFER_ITEM_CANCELLED)
            continue;
        if (!RetryUpload(id, scratch))
            if (TransferItem* held = m_uploads.LockItem(id, true)) {
                held->state = TRANSFER_ITEM_FAILED;
                m_uploads.UnlockItem();
            }
    }
    return 1;
}

int COnlineTransferController::RestartDownloads(const std::vector<std::int32_t>& itemIds, bool fromScratch)
{
    for (std::int32_t id : itemIds) {
        TransferItem item;
        if (!m_downloads.GetItem(id, item) ||
            (item.state != TRANSFER_ITEM_FAILED && item.state != TRANSFER_ITEM_STOPPED && item.state != TRANSFER_ITEM_CANCELLED))
            continue;
        RetryDownload(id, fromScratch || item.state != TRANSFER_ITEM_STOPPED, true);
    }
    return 1;
}

void COnlineTransferController::CleanUploadCache()
{
    CleanCacheFolder(CacheFolderOf(m_context, "UploadCache"), m_uploads.Snapshot(), &TransferItem::packagePath);
}

void COnlineTransferController::CleanDownloadCache()
{
    CleanCacheFolder(CacheFolderOf(m_context, "DownloadCache"), m_downloads.Snapshot(), &TransferItem::cachePath);
}
