#pragma once
// The online option group: the local folder for transfers, pausing and resuming transfers, rating
// conversion, parallel transfers and the network time-out, the sync list of folders kept in step
// with the online service, and the transfer manager that takes new limits at once. It does not
// save itself when destroyed. It holds no sign-in data.

#include "options/COptionsTemplate.h"
#include "options/OnlineSyncList.h"

#include <atomic>
#include <cstdint>
#include <string>

/// The online transfer manager as this group sees it: new limits for parallel transfers.
class IOnlineTransferLimits {
public:
    virtual ~IOnlineTransferLimits() = default;
    virtual void SetMaxUploads(int count) = 0;
    virtual void SetMaxDownloads(int count) = 0;
};

/// The transfer manager until the online client exists: it keeps the limits it is given, which the
/// client's queues will take when they start.
class CRecordingTransferManager : public IOnlineTransferLimits {
public:
    void SetMaxUploads(int count) override { m_maxUploads.store(count); }
    void SetMaxDownloads(int count) override { m_maxDownloads.store(count); }
    int GetMaxUploads() const { return m_maxUploads.load(); }
    int GetMaxDownloads() const { return m_maxDownloads.load(); }

private:
    std::atomic<int> m_maxUploads{3};
    std::atomic<int> m_maxDownloads{3};
};

class COnlineOptions : public COptionsTemplate {
public:
    explicit COnlineOptions(std::u16string keyPath);
    ~COnlineOptions() override;

    void Load() override;
    void Save() override;
    /// Also hands the default limits to the transfer manager, when there is one.
    void SetDefaults() override;

    std::u16string OnlineTempFolder;
    DWORD OnlinePauseTransfersOnShutdown = 0;
    DWORD OnlineResumeTransfersOnStartup = 0;
    DWORD OnlineRatingConversion = 1;
    DWORD OnlineUploadsCnt = 3;
    DWORD OnlineDownloadsCnt = 3;
    DWORD OnlineNetworkTimeout = 90;

    /// Not owned; null until the online services exist.
    IOnlineTransferLimits* GetTransferManager() const { return m_transferManager; }
    void SetTransferManager(IOnlineTransferLimits* manager) { m_transferManager = manager; }
    /// The program's transfer manager (not owned), which groups made afterwards refer to; null for none.
    static void SetProgramTransferManager(IOnlineTransferLimits* manager);

    COnlineSyncList& GetSyncList() { return m_syncList; }
    const COnlineSyncList& GetSyncList() const { return m_syncList; }

    /// `<data folder>/ZEL Systems/ZELOnline`.
    static std::u16string DefaultTempFolder();

private:
    IOnlineTransferLimits* m_transferManager = nullptr;
    COnlineSyncList m_syncList;
};
