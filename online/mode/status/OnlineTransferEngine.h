#pragma once
// The transfer status window's engine over the online manager's transfer controller.

#include "online/mode/status/COnlineTransferStatusWnd.h"

#include <QSize>

#include <set>
#include <string>

class COnlineManager;
class COnlineTransferController;

/// The picture of an item that moves between the two sides, fitted into the box: the one the
/// online side keeps for the online path, else the family's thumbnail of the local file (decoded
/// when the catalogue has none). Null when neither side has one.
QImage TransferSideThumbnail(COnlineManager& manager, const std::u16string& onlinePath, const std::u16string& localPath,
                             QSize box);

class COnlineManagerTransferEngine : public IOnlineTransferEngine {
public:
    explicit COnlineManagerTransferEngine(COnlineManager& manager);

    TransferItemList& GetQueue(int queueType) override;
    int GetPendingCount(int queueType) override;
    void StopJobs(int queueType, const std::vector<std::int32_t>& jobIds, bool pause) override;
    void RestartJobs(int queueType, const std::vector<std::int32_t>& jobIds, bool retry, QWidget* parent) override;
    QImage GetJobThumbnail(const TransferItem& job, bool upload) override;

private:
    COnlineManager& m_manager;
    COnlineTransferController& m_controller;
    /// Local files that gave no picture: a row asks again at every change of its job, and a
    /// decode that failed once would only fail again.
    std::set<std::u16string> m_withoutPicture;
};

/// The local file of a job, read at most 50 by 50; null when it is not there or not a picture.
QImage ReadTransferThumbnail(const std::u16string& localPath);
