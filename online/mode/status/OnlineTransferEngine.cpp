/*
 * Carries the window's requests to the transfer controller, choosing the upload or download side
 * by queue type, and finds the pictures for job rows. A picture is sought first in the online
 * thumbnail store, then through the local files service, and is decoded from disk only when that
 * service does not exist. Local paths that exist but gave no picture are remembered in the engine,
 * so later requests for them end at once.
 */
#include "online/mode/status/OnlineTransferEngine.h"

#include "online/transfer/COnlineManager.h"

#include <QFileInfo>
#include <QImageReader>

COnlineManagerTransferEngine::COnlineManagerTransferEngine(COnlineManager& manager)
    : m_manager(manager), m_controller(manager)
{
}

TransferItemList& COnlineManagerTransferEngine::GetQueue(int queueType)
{
    // Any queue type other than kUploads selects the downloads.
    return queueType == TransferItemList::kUploads ? m_controller.GetUploadList() : m_controller.GetDownloadList();
}

int COnlineManagerTransferEngine::GetPendingCount(int queueType)
{
    TransferItemList& queue = GetQueue(queueType);
    std::vector<std::int32_t> ids;
    const int all = queue.GetAllIds(ids);
    // Counted by subtraction, so waiting, paused and cancelling jobs are all pending: 10 ids with
    // 6 completed and 1 stopped give 3.
    return all - queue.CountInState(TRANSFER_COMPLETED) - queue.CountInState(TRANSFER_STOPPED);
}

void COnlineManagerTransferEngine::StopJobs(int queueType, const std::vector<std::int32_t>& jobIds, bool pause)
{
    if (queueType == TransferItemList::kUploads)
        m_controller.StopUploads(jobIds, pause);
    else
        m_controller.StopDownloads(jobIds, pause);
}

void COnlineManagerTransferEngine::RestartJobs(int queueType, const std::vector<std::int32_t>& jobIds, bool retry,
                                               QWidget*)
{
    if (queueType == TransferItemList::kUploads)
        m_controller.RestartUploadsWithProgress(jobIds, retry);
    else
        m_controller.RestartDownloadsWithProgress(jobIds, retry);
}

QImage ReadTransferThumbnail(const std::u16string& localPath)
{
    const QString path = QString::fromStdU16String(localPath);
    if (path.isEmpty() || !QFileInfo(path).isFile())
        return {};
    QImageReader reader(path);
    reader.setAutoTransform(true);
    // The size is asked for before decoding so that a large picture can be decoded straight to its
    // small size. The square box also holds for a picture that the automatic transform turns by 90
    // degrees.
    const QSize size = reader.size();
    // A very flat picture would scale to a zero side: 5000 by 20 gives 50 by 0, which expandedTo
    // raises to 50 by 1.
    if (size.isValid() && (size.width() > 50 || size.height() > 50))
        reader.setScaledSize(size.scaled(50, 50, Qt::KeepAspectRatio).expandedTo(QSize(1, 1)));
    QImage picture = reader.read();
    // Catches formats whose reader could not tell the size beforehand and so decoded in full.
    if (!picture.isNull() && (picture.width() > 50 || picture.height() > 50))
        picture = picture.scaled(50, 50, Qt::KeepAspectRatio, Qt::SmoothTransformation);
    return picture;
}

QImage TransferSideThumbnail(COnlineManager& manager, const std::u16string& onlinePath, const std::u16string& localPath,
                             QSize box)
{
    QImage thumbnail;
    if (!onlinePath.empty())
        if (const OnlineNodePtr node = manager.GetDataTree().FindNodeByPath(onlinePath); node && node->Entry)
            manager.GetThumbnailStore().GetFittedThumbnail(node->Entry, box, thumbnail, false);
    if (!thumbnail.isNull() || localPath.empty())
        return thumbnail;
    // The family's thumbnail serves every picture of the program, RAW files among them.
    if (IUploadLocalFiles* files = manager.GetUploadLocalFiles()) {
        // The thumbnail is null on reaching this point, so a missing entry returns null; a failed
        // call has its output cleared to give the same result.
        if (const DirEntryRefCountPtr entry = files->GetLocalEntry(localPath); entry
            && !files->GetLocalThumbnail(entry, box, thumbnail, true))
            thumbnail = QImage();
        return thumbnail;
    }
    return ReadTransferThumbnail(localPath);
}

QImage COnlineManagerTransferEngine::GetJobThumbnail(const TransferItem& job, bool upload)
{
    // The online side of the job first, then its local file: the file sent, or the file received.
    const std::u16string source = job.sourcePath.Str();
    const std::u16string destination = job.destinationPath.Str();
    const std::u16string& local = upload ? source : destination;
    if (m_withoutPicture.count(local))
        return {};
    // The local file is the source of an upload but the destination of a download; the online path
    // is the opposite one.
    QImage thumbnail = TransferSideThumbnail(m_manager, upload ? destination : source, local, QSize(50, 50));
    // A download's file that is not there yet may still bring its picture once it has arrived.
    if (thumbnail.isNull() && QFileInfo::exists(QString::fromStdU16String(local)))
        m_withoutPicture.insert(local);
    return thumbnail;
}
