#pragma once
// What one row of the transfer status lists shows: the copy of its job, the texts and the row's
// parts. Sizes and progress are 64-bit all the way, so packages above 4 GiB and jobs above 43 MB
// neither wrap nor overflow the percentage.

#include "online/transfer/TransferItem.h"

#include <QImage>
#include <QRect>
#include <QString>

#include <cstdint>

/// Job states as the rows show them (the state field of the job).
enum TransferRowState : std::int32_t {
    TRANSFER_WAITING = 0,
    TRANSFER_COMPLETED = 1,
    TRANSFER_STARTING = 2,
    TRANSFER_PAUSED = 3,
    TRANSFER_RUNNING = 4,
    TRANSFER_STOPPED = 5,
    TRANSFER_CANCELLING = 6,
    TRANSFER_PAUSING = 7,
};

enum TransferAction : int {
    TRANSFER_ACTION_CANCEL = 1,
    TRANSFER_ACTION_PAUSE = 2,
    TRANSFER_ACTION_RESUME = 3,
    TRANSFER_ACTION_RETRY = 4,
};

struct TransferStatusItem {
    TransferItem job;
    QString name;
    QImage thumbnail;
    bool CanPause = false;
    bool CanRetry = false;
    bool CanResume = false;
    bool CanCancel = false;
    bool IsUpload = false;
    bool ThumbnailRequested = false;
};

/// The four button flags that a job state offers.
void SetTransferButtonFlags(TransferStatusItem& item);
/// Fills the item from the job: the copy, the name (the destination's last component), the flags;
/// the thumbnail stays and is asked for again.
void CopyJobToItem(const TransferItem& job, TransferStatusItem& item, int queueType);

/// " - %d KB" of the size in whole kilobytes.
QString TransferSizeText(std::int64_t size);
/// Done × 100 / total, truncated; 0 for a total of 0 or less. Not clamped.
std::int64_t TransferPercent(std::int64_t done, std::int64_t total);
/// The status line of the row; for a running job the time left and the rate.
QString TransferStatusLine(const TransferItem& job);
/// Whether the row shows a progress bar (starting, paused, running).
bool TransferShowsProgress(std::int32_t state);

enum TransferRowPart : int {
    kPartCancel = 0,
    kPartPause = 1,
    kPartResume = 2,
    kPartRetry = 3,
    kPartThumbnail = 4,
    kPartName = 5,
    kPartStatus = 7,
    kPartProgress = 8,
};
/// A part of a row as left, top, right, bottom (right and bottom outside it, as the row's own).
struct TransferRowRect {
    int left = 0;
    int top = 0;
    int right = 0;
    int bottom = 0;
    QRect ToQRect() const { return QRect(left, top, right - left, bottom - top); }
    /// The hit test of the buttons takes the right and bottom edges too.
    bool HitsWithEdges(QPoint point) const
    {
        return point.x() >= left && point.x() <= right && point.y() >= top && point.y() <= bottom;
    }
};
TransferRowRect GetRowPartRect(const QRect& row, int part);

/// The pixels of a bar of that width that its filled part takes (min(percent, 100) hundredths).
int TransferProgressFill(int width, std::int64_t percent);
