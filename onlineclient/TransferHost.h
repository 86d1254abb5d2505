#pragma once
// What the upload and download administrations report to, and what their tasks and they return.

#include <cstdint>
#include <mutex>

class CUploadAdmin;
class CDownloadAdmin;

/// What the administrations report to (the transfer engine).
class ITransferAdminHost {
public:
    virtual ~ITransferAdminHost() = default;
    virtual bool UploadAdminDone(CUploadAdmin* admin, std::int32_t result, std::int32_t code) = 0;
    virtual bool DownloadAdminDone(CDownloadAdmin* admin, std::int32_t result, std::int32_t code) = 0;
    virtual void ReportUploadBytes(std::uint64_t bytes) = 0;
    virtual void ReportDownloadBytes(std::uint64_t bytes) = 0;
    /// Guards the job records' progress fields and tables against the progress poll's copies.
    virtual std::recursive_mutex& JobLock() = 0;
};

/// Results of tasks and administrations.
enum TransferTaskResult : std::int32_t {
    TRANSFER_FAILED = 0,
    TRANSFER_DONE = 1,
    TRANSFER_STOPPED = -1,
    TRANSFER_BLOCK_FAILED = -2,
    TRANSFER_NO_CONNECTION = -3,
    TRANSFER_HARD_STOPPED = -4,
    TRANSFER_REFUSED_1 = -5,
    TRANSFER_REFUSED_2 = -6,
};

/// Two task results as one: a failure wins over a stop, a stop over the rest, else the newest.
std::int32_t CombineTransferResults(std::int32_t current, std::int32_t result);

inline constexpr std::uint32_t kTransferRequestTimeoutMs = 60000;
inline constexpr std::uint32_t kTransferConnectTimeoutMs = 5000;
inline constexpr std::uint32_t kTransferStopWaitMs = 60000;
/// "assetsize" is a signed 32-bit number: larger packages cannot be announced.
inline constexpr std::uint64_t kLargestUploadPackage = 0x7FFFFFFFu;
