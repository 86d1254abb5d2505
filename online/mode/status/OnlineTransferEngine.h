#pragma once
// The transfer status window's engine over the online manager's transfer controller.

#include "online/mode/status/COnlineTransferStatusWnd.h"

class COnlineTransferController;

class COnlineManagerTransferEngine : public IOnlineTransferEngine {
public:
    explicit COnlineManagerTransferEngine(COnlineTransferController& controller) : m_controller(controller) {}

    TransferItemList& GetQueue(int queueType) override;
    int GetPendingCount(int queueType) override;
    void StopJobs(int queueType, const std::vector<std::int32_t>& jobIds, bool pause) override;
    void RestartJobs(int queueType, const std::vector<std::int32_t>& jobIds, bool retry, QWidget* parent) override;
    QImage GetJobThumbnail(const TransferItem& job, bool upload) override;

private:
    COnlineTransferController& m_controller;
};

/// The local file of a job, read at most 50 by 50; null when it is not there or not a picture.
QImage ReadTransferThumbnail(const std::u16string& localPath);
