/*
 * Turns a transfer job into what its list row shows: button flags, name, status line, percentage
 * and the rectangles of the row's parts. CopyJobToItem refreshes a row's item from a job and
 * derives the flags from the copied state; the other functions compute from their arguments and
 * keep no state.
 */
#include "online/mode/status/TransferStatusRows.h"

#include "online/mode/OnlineTexts.h"

#include <algorithm>

namespace {

QString WithNumber(QString format, long long value)
{
    return format.replace(QStringLiteral("%d"), QString::number(value));
}

QString LastComponent(const CString& path)
{
    const QString text = QString::fromStdU16String(path.Str());
    // lastIndexOf gives -1 for an absent separator, so the larger value is the last separator of
    // either kind, or -1 when there is none.
    const qsizetype slash = std::max(text.lastIndexOf(u'\\'), text.lastIndexOf(u'/'));
    return slash < 0 ? text : text.mid(slash + 1);
}

} // namespace

void SetTransferButtonFlags(TransferStatusItem& item)
{
    const std::int32_t state = item.job.state;
    item.CanCancel = state == TRANSFER_WAITING || state == TRANSFER_STARTING || state == TRANSFER_RUNNING ||
                     state == TRANSFER_PAUSED;
    item.CanPause = state == TRANSFER_STARTING || state == TRANSFER_RUNNING;
    item.CanResume = state == TRANSFER_PAUSED;
    // A waiting job can be both cancelled and retried, so those two buttons may show together;
    // pause and resume never do.
    item.CanRetry = state == TRANSFER_WAITING || state == TRANSFER_STOPPED;
}

void CopyJobToItem(const TransferItem& job, TransferStatusItem& item, int queueType)
{
    // Progress reports leave the destination as it was: its name is not cut out again.
    const bool samePlace = !item.name.isEmpty() && item.job.destinationPath.Str() == job.destinationPath.Str();
    // Must follow the comparison above, which needs the old destination, and precede the flags
    // below, which read the copied state.
    item.job = job;
    item.IsUpload = queueType == TransferItemList::kUploads;
    if (!samePlace)
        item.name = LastComponent(job.destinationPath);
    // Cleared on every copy, so a changed job can have its picture asked for again.
    item.ThumbnailRequested = false;
    SetTransferButtonFlags(item);
}

QString TransferSizeText(std::int64_t size)
{
    // Whole kilobytes, rounded down: 1023 bytes show as 0 KB, and a negative size does too.
    return QStringLiteral(" - %1 KB").arg(std::max<std::int64_t>(size, 0) / 1024);
}

std::int64_t TransferPercent(std::int64_t done, std::int64_t total)
{
    if (total <= 0 || done <= 0)
        return 0;
    // Above a hundredth of the range the quotient goes first, so nothing overflows.
    if (done > INT64_MAX / 100) {
        const std::int64_t quotient = done / total;
        return quotient > INT64_MAX / 100 ? INT64_MAX : quotient * 100;
    }
    // 512 of 2048 gives 25. The result is not capped at 100; TransferProgressFill clamps it for
    // drawing.
    return done * 100 / total;
}

bool TransferShowsProgress(std::int32_t state)
{
    return state == TRANSFER_STARTING || state == TRANSFER_PAUSED || state == TRANSFER_RUNNING;
}

QString TransferStatusLine(const TransferItem& job)
{
    switch (job.state) {
    case TRANSFER_WAITING:
        if (!job.statusText.IsEmpty())
            return QString::fromStdU16String(job.statusText.Str());
        return OnlineText(21938, "Waiting");
    case TRANSFER_COMPLETED: return OnlineText(21940, "Completed");
    case TRANSFER_STARTING: return OnlineText(21937, "Starting...");
    case TRANSFER_PAUSED: return OnlineText(21936, "Paused");
    case TRANSFER_RUNNING: {
        // A negative time left counts as zero and so reads as finishing.
        const long long seconds = std::max<std::int32_t>(job.secondsLeft, 0);
        if (seconds == 0)
            return OnlineText(294, "Finishing...");
        // Minutes are cut to whole ones: 119 seconds show as 1.
        QString text = seconds >= 60 ? WithNumber(OnlineText(21935, "%d minutes left"), seconds / 60)
                                     : WithNumber(OnlineText(21934, "%d seconds left"), seconds);
        return text + QStringLiteral(", ") + QString::asprintf("%0.1f KB/s", job.rate);
    }
    case TRANSFER_STOPPED: return OnlineText(21939, "Stopped");
    case TRANSFER_CANCELLING: return OnlineText(272, "Cancelling...");
    case TRANSFER_PAUSING: return OnlineText(271, "Pausing...");
    default: return {};
    }
}

TransferRowRect GetRowPartRect(const QRect& row, int part)
{
    // Windows-style edges: right and bottom lie just outside the row.
    const int top = row.top();
    // QRect::right() would lie one pixel further left, as it names the last pixel inside.
    const int right = row.left() + row.width();
    const int bottom = row.top() + row.height();
    const int height = row.height();
    TransferRowRect r;
    switch (part) {
    case kPartCancel: r.left = right - 24; r.top = top + (height - 16) / 2; break;
    case kPartPause:
    case kPartResume: r.left = right - 45; r.top = top + (height - 16) / 2; break;
    // Retry sits in almost the same column as cancel, so only height keeps them apart: in a 60
    // pixel row retry covers 5 to 21 from the top and cancel starts at 22. Below a height of 58
    // they would overlap.
    case kPartRetry: r.left = right - 25; r.top = top + 5; break;
    case kPartThumbnail: r = {10, top + (height - 50) / 2, 60, top + (height - 50) / 2 + 50}; return r;
    case kPartName: r = {70, top + 5, right - 40, top + 5 + 16}; return r;
    case kPartStatus: r = {70, bottom - 5 - 16, right - 40, bottom - 5}; return r;
    case kPartProgress: r = {70, top + (height - 10) / 2, right - 50, top + (height - 10) / 2 + 10}; return r;
    default: return r;
    }
    // Only the button parts get here, with just left and top set; the other parts have returned
    // their full rectangle.
    r.right = r.left + 16;
    r.bottom = r.top + (part == kPartRetry ? 16 : 14);
    return r;
}

int TransferProgressFill(int width, std::int64_t percent)
{
    const std::int64_t clamped = std::clamp<std::int64_t>(percent, 0, 100);
    // The product is formed in 64 bits so a wide bar cannot overflow: width 200 at 37 percent
    // fills 74 pixels.
    return static_cast<int>(static_cast<std::int64_t>(std::max(width, 0)) * clamped / 100);
}
