#pragma once
// The records that travel between the storage requests, their replies and the transfer jobs.

#include "onlineclient/CBlockStatusTable.h"
#include "platform/base/CString.h"

#include <cstdint>
#include <memory>
#include <vector>

class CTCPSocket;
class COSAccessResults;
class Image;
class Semaphore;

/// One remote folder of a listing.
struct COnlineFolderRec {
    CString path;
    CString creationTime;
    CString modificationTime;
    std::int32_t folderId = 0;
    std::int32_t folderAccess = 0;
};

/// One remote asset of a listing.
struct COnlineAssetRec {
    CString path;
    std::uint32_t size = 0;
    CString creationTime;
    CString modificationTime;
    std::uint32_t width = 0;
    std::uint32_t height = 0;
    bool developed = false;
    bool edited = false;
};

using COSACallback = void (*)(COSAccessResults* results);

/// One storage request, as the worker that handles it holds it.
struct COSAItem {
    std::int32_t cancelled = 0;
    std::uint32_t requestId = 0;
    std::uint32_t handlerThread = 0;
    CString accountId;
    std::int32_t sessionId = 0;
    CString sessionSecret;
    CString assetPath;
    CString folderPath;
    std::vector<CString> assetPaths;
    std::vector<CString> folderPaths;
    CString sourceAssetPath;
    CString sourceFolderPath;
    CString destinationFolderPath;
    CString newFolderName;
    std::vector<CString> newFolderNames;
    CString targetAssetPath;
    CString targetFolderPath;
    std::int32_t overwrite = 0;
    COSACallback callback = nullptr;
    std::uintptr_t userData = 0;
    std::uint32_t timeout = 0xFFFFFFFFu;
    std::int32_t folderAccessFlag = 0;
};

/// What a storage request's call-back receives. A list that is null is not wanted by the
/// request: what a reply would put there is dropped.
class COSAccessResults {
public:
    COSAccessResults();
    virtual ~COSAccessResults();

    std::uint32_t requestId = 0;
    std::int32_t status = 0;
    std::uintptr_t userData = 0;
    std::int32_t newFolderId = 0;
    CString text;
    std::unique_ptr<std::vector<COnlineAssetRec>> assetRecords;
    std::unique_ptr<std::vector<COnlineFolderRec>> folderRecords;
    std::unique_ptr<Image> previewImage;
    std::unique_ptr<std::vector<std::unique_ptr<Image>>> images;
    std::unique_ptr<std::vector<std::int32_t>> itemResults;
};

using CTransferJobCallback = bool (*)(void* job);

/// The leading fields of both transfer job records.
struct TransferJobBase {
    std::int32_t kind = 0;
    std::int32_t outcome = -1;
    CString host;
    std::int32_t sessionId = 0;
    CString sessionSecret;
    CString uid;
    CString fileTime;
};

struct CUploadJob : TransferJobBase {
    CUploadJob() { kind = 1; }
    CTransferJobCallback jobCallback = nullptr;
    std::uintptr_t callbackContext = 0;
    std::int32_t itemId = 0;
    CString localPath;
    CString onlinePath;
    CString metadataText;
    std::int32_t serverUploadId = 0;
    CBlockStatusTable blockTable;
    std::int32_t jobId = 0;
    std::int32_t errorCode = 0;
    CString replyProfile;
    std::int32_t state = -1;
    std::int64_t size = 0;
    std::int64_t bytesDone = 0;
    std::int32_t secondsRunning = 0;
    CString addedTimeText;
    std::int32_t parentFolderId = -1;
};

struct CDownloadJob : TransferJobBase {
    CDownloadJob() { kind = 2; }
    CTransferJobCallback jobCallback = nullptr;
    std::uintptr_t callbackContext = 0;
    std::int32_t itemId = 0;
    CString localPath;
    CString cachePath;
    CString onlinePath;
    CString spareText;
    CString servicePackagePath;
    CBlockStatusTable blockTable;
    std::int32_t jobId = 0;
    std::int32_t errorCode = 0;
    std::int32_t state = -1;
    std::int64_t size = 0;
    std::int64_t bytesDone = 0;
    std::int32_t secondsRunning = 0;
    CString addedTimeText;
};
