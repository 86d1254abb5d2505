#pragma once
// The modeless window in which the user follows and steers the transfers: a tab for the uploads and
// one for the downloads, each a transfer status list, and six buttons. The queues report on the
// transfer threads; the window turns their reports into events posted to itself (freed with it when
// it goes first) and gathers floods of changes and removals for two timers to apply in bulk.

#include "online/mode/status/COnlineTransferStatusListBox.h"
#include "online/mode/status/TransferChangeCollector.h"
#include "online/transfer/TransferItem.h"

#include <QDialog>
#include <QTimer>

#include <array>
#include <functional>
#include <mutex>
#include <set>

class CButtonSTExt;

/// What the window asks of the transfer engine.
class IOnlineTransferEngine {
public:
    virtual ~IOnlineTransferEngine() = default;
    /// Queue type 1 the uploads, 2 the downloads.
    virtual TransferItemList& GetQueue(int queueType) = 0;
    /// The jobs of the queue that have not finished.
    virtual int GetPendingCount(int queueType) = 0;
    /// Cancels (pause false) or pauses the jobs.
    virtual void StopJobs(int queueType, const std::vector<std::int32_t>& jobIds, bool pause) = 0;
    /// Resumes paused jobs (retry false) or starts waiting and stopped ones again.
    virtual void RestartJobs(int queueType, const std::vector<std::int32_t>& jobIds, bool retry, QWidget* parent) = 0;
    /// A picture of at most 50 by 50 for the job's row; null for none.
    virtual QImage GetJobThumbnail(const TransferItem& job, bool upload) = 0;
};

/// Where the window's rectangle (left, top, right, bottom) is kept between openings.
struct TransferWindowPlacement {
    std::function<std::array<std::int32_t, 4>()> read;
    std::function<void(const std::array<std::int32_t, 4>&)> write;
};

/// The title of a tab: a gradient, "caption [count]" in bold.
class CTitleStatic : public QWidget {
public:
    CTitleStatic(QWidget* parent, QString caption);
    void SetActive(bool active);
    void SetCount(int count);
    bool IsActive() const { return m_active; }
    int GetCount() const { return m_count; }
    QString Text() const;
    /// A click on the title.
    std::function<void()> clicked;

protected:
    void paintEvent(QPaintEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;

private:
    QString m_caption;
    bool m_active = false;
    int m_count = 0;
};

/// Button and control ids of the window.
inline constexpr int kTransferClearFinished = 21758;
inline constexpr int kTransferSelectAll = 22203;
inline constexpr int kTransferCancel = 22202;
inline constexpr int kTransferPause = 22199;
inline constexpr int kTransferResume = 22200;
inline constexpr int kTransferRetry = 22201;
inline constexpr int kTransferClose = 22209;

class COnlineTransferStatusWnd : public QDialog,
                                 public COnlineTransferOperationQueueHandler,
                                 public COnlineTransferStatusListBoxEventHandler {
public:
    COnlineTransferStatusWnd(QWidget* parent, IOnlineTransferEngine& engine, TransferWindowPlacement placement);
    ~COnlineTransferStatusWnd() override;

    /// Opens (or brings forward) the window: the lists are filled from the queues and followed.
    void ShowTransferWindow();
    /// Closing: the rectangle is stored, the queues are no longer followed. The object stays.
    void CloseTransferWindow();
    bool IsOpen() const { return m_initialised; }

    /// The window's commands and buttons; false for one it does not know.
    bool RunCommand(int command);
    void SetActiveTab(int tab);
    int GetActiveTab() const { return m_activeTab; }
    COnlineTransferStatusListBox* GetList(int queueType) const;
    COnlineTransferStatusListBox* GetActiveList() const;
    CTitleStatic* GetHeader(int queueType) const;
    CButtonSTExt* GetButton(int id) const;
    QTimer& GetUpdateTimer() { return m_updateTimer; }
    QTimer& GetRemovalTimer() { return m_removalTimer; }
    /// How often the rows were removed as a batch or the list refilled (for the window's users).
    int GetBatchRemovals() const { return m_batchRemovals; }

    // COnlineTransferOperationQueueHandler: any thread.
    void OnItemAdded(int kind, std::int32_t itemId) override;
    void OnItemChanged(int kind, std::int32_t itemId, std::int32_t newId) override;
    void OnItemRemoved(int kind, std::int32_t itemId) override;
    void OnItemsReset(int kind) override;

    // COnlineTransferStatusListBoxEventHandler
    void OnUploadListAction(const std::vector<std::int32_t>& jobIds, int action) override;
    void OnDownloadListAction(const std::vector<std::int32_t>& jobIds, int action) override;
    void EnablePauseButton(bool enable) override;
    void EnableResumeButton(bool enable) override;
    void EnableRetryButton(bool enable) override;
    void EnableCancelButton(bool enable) override;
    void EnableSelectAllButton(bool enable) override;
    void RequestTransferThumbnail(const TransferStatusItem& item, QImage& slot) override;

    /// The screen rectangle the stored one should take: none when it lies off every screen.
    static bool PlaceOnScreens(const std::array<std::int32_t, 4>& stored, QRect& out);

protected:
    bool event(QEvent* event) override;
    void closeEvent(QCloseEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;

private:
    void Post(int message, int queueType, std::int32_t id, std::int32_t newId);
    void FillList(int queueType);
    void AddJobRow(int queueType, std::int32_t id);
    void RemoveJobRow(int queueType, std::int32_t id);
    void RemoveJobRows(int queueType, const std::vector<std::int32_t>& ids);
    void RefreshJobRow(int queueType, std::int32_t id, std::int32_t newId);
    void RefreshAllRows(int queueType, const std::vector<std::int32_t>* ids);
    bool IsRowVisible(COnlineTransferStatusListBox* list, int row) const;
    void DrainUpdates();
    void DrainRemovals();
    void ClearFinished();
    void UpdateClearButton();
    void ApplyButtonColors();
    void UpdateTabCounts();
    void LayoutTransferWnd();
    void OnListAction(int queueType, const std::vector<std::int32_t>& jobIds, int action);
    void FocusActiveList();

    IOnlineTransferEngine& m_engine;
    TransferWindowPlacement m_placement;
    bool m_initialised = false;
    int m_activeTab = 0;
    std::array<CButtonSTExt*, 6> m_buttons{};
    COnlineTransferStatusListBox* m_uploads;
    COnlineTransferStatusListBox* m_downloads;
    CTitleStatic* m_uploadsHeader;
    CTitleStatic* m_downloadsHeader;
    TransferChangeCollector m_updates{500, true};
    TransferChangeCollector m_removals{200, false};
    QTimer m_updateTimer;
    QTimer m_removalTimer;
    // Guards the observing flag against reports that arrive while the window closes.
    std::mutex m_observeLock;
    bool m_observing = false;
    int m_batchRemovals = 0;
};
