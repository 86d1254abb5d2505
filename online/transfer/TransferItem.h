#pragma once
// The transfers of one online frame as the status window shows them and the queue files keep them:
// one item per upload or download, in two ordered lists (uploads, downloads) behind a lock each.

#include "onlineclient/CBlockStatusTable.h"
#include "platform/base/CString.h"

#include <cstdint>
#include <map>
#include <mutex>
#include <unordered_map>
#include <vector>

enum TransferItemState : std::int32_t {
    TRANSFER_ITEM_NEW = -1,
    TRANSFER_ITEM_FAILED = 0,
    TRANSFER_ITEM_DONE = 1,
    TRANSFER_ITEM_WAITING = 2,
    TRANSFER_ITEM_STOPPED = 3,
    TRANSFER_ITEM_RUNNING = 4,
    TRANSFER_ITEM_CANCELLED = 5,
    TRANSFER_ITEM_CANCEL_REQUESTED = 6,
    TRANSFER_ITEM_STOP_REQUESTED = 7,
};

struct TransferItem {
    std::int32_t itemId = 0;
    std::int32_t jobId = 0;
    CString sourcePath;
    CString packagePath;
    CString destinationPath;
    CString cachePath;
    CBlockStatusTable blockTable;
    std::int64_t spareValue = 0;
    std::int32_t packageMade = 0;
    std::int32_t state = TRANSFER_ITEM_NEW;
    std::int32_t sessionNumber = 0;
    // 64-bit: packages of 2 GiB and more are refused, but a size must never wrap on the way there.
    std::int64_t size = 0;
    CString addedTimeText;
    CString statusText;
    std::int64_t bytesDone = 0;
    std::int32_t secondsSample = 0;
    std::int32_t earlierSeconds = 0;
    std::int32_t secondsLeft = 0;
    double rate = 0;
    std::int32_t lastSecondsSeen = -1;
    std::int32_t lastChange = 0;
    std::int32_t deferredRetry = 0;
    std::int32_t retryCount = 0;
    std::int32_t uploadType = 1;
    std::int32_t packageWidth = 0;
    std::int32_t packageHeight = 0;
    std::int32_t originalSize = 0;
    std::int32_t packageSize = 0;
};

/// The transfer status window's view of a list; calls may come from any thread.
class COnlineTransferOperationQueueHandler {
public:
    virtual ~COnlineTransferOperationQueueHandler() = default;
    virtual void OnItemAdded(int kind, std::int32_t itemId) = 0;
    /// newId 0: changed in place; otherwise replaced by the item newId.
    virtual void OnItemChanged(int kind, std::int32_t itemId, std::int32_t newId) = 0;
    /// itemId 0: every item went.
    virtual void OnItemRemoved(int kind, std::int32_t itemId) = 0;
    virtual void OnItemsReset(int kind) = 0;
};

/// One progress poll of an item whose job is waiting or running: speed (kB/s, smoothed), state
/// running, bytes done clamped to the size, and the seconds left from the seconds per byte so far,
/// a stalled job's time counted in. nowSeconds is the tick count in seconds. Answers the seconds per
/// byte used, 0 when nothing is done yet.
double PollTransferItem(TransferItem& item, std::int64_t jobBytesDone, std::int32_t jobSecondsRunning,
                        std::int32_t nowSeconds);
/// The speed of all transfers of a kind from the bytes counted since the last poll.
double SmoothTransferRate(double rate, double bytes, double seconds);

class TransferItemList {
public:
    static constexpr int kUploads = 1;
    static constexpr int kDownloads = 2;

    explicit TransferItemList(int kind) : m_kind(kind) {}
    TransferItemList(const TransferItemList&) = delete;
    TransferItemList& operator=(const TransferItemList&) = delete;

    int GetKind() const { return m_kind; }
    /// Calls to the listener are made under the list's lock, so once this returns (with another
    /// listener or none) no call to the old one runs any more.
    void SetListener(COnlineTransferOperationQueueHandler* listener);
    /// The listener hears that the item changed (newId 0) or was replaced by newId.
    void NotifyChanged(std::int32_t itemId, std::int32_t newId = 0);
    /// The listener reads the whole list again.
    void NotifyReset();
    COnlineTransferOperationQueueHandler* GetListener() const { return Listener(); }
    std::int32_t GetSessionNumber() const;
    void RaiseSessionNumber();

    /// The largest id + 1, 1 for an empty list.
    std::int32_t NextId() const;
    /// Stamps the session number and, when empty, the added time; an id already present keeps its item.
    void Add(TransferItem item);
    void Replace(std::int32_t oldId, TransferItem item);
    void RemoveInState(std::int32_t state);
    bool Remove(std::int32_t id);
    void Clear();
    /// Empties the list without telling the listener.
    void ClearQuietly();

    /// The item with the list's lock held (UnlockItem releases it); null, the lock not held, when the
    /// id is absent or, without wait, the list is busy.
    TransferItem* LockItem(std::int32_t id, bool wait);
    void UnlockItem() { m_lock.unlock(); }
    /// The lock around the items, for a writer that needs them all steady.
    std::recursive_mutex& Lock() const { return m_lock; }
    /// visit(item) for each present item of ids, in their order, all under one hold of the lock: a
    /// refresh of many rows does not take it once per row.
    template <class Visit> void VisitItems(const std::vector<std::int32_t>& ids, Visit visit) const
    {
        std::lock_guard guard(m_lock);
        for (std::int32_t id : ids)
            if (const auto found = m_byId.find(id); found != m_byId.end())
                visit(*found->second);
    }
    /// A copy of the item; false when absent.
    bool GetItem(std::int32_t id, TransferItem& out) const;
    /// Copies of every item in ascending id, taken under the lock.
    std::vector<TransferItem> Snapshot() const;

    int CountInState(std::int32_t state) const;
    /// Items in state 2 or 4; running: those in 4.
    int CountActive(int* running) const;
    void GetIdsInState(std::int32_t state, std::vector<std::int32_t>& out) const;
    int GetAllIds(std::vector<std::int32_t>& out) const;

private:
    COnlineTransferOperationQueueHandler* Listener() const;

    mutable std::recursive_mutex m_lock;
    std::map<std::int32_t, TransferItem> m_items;
    /// The same items by id: transfer threads and the status window look jobs up all the time.
    std::unordered_map<std::int32_t, TransferItem*> m_byId;
    int m_kind;
    COnlineTransferOperationQueueHandler* m_listener = nullptr;
    std::int32_t m_session = 1;
};
