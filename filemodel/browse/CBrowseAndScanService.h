#pragma once
// The data manager's view of the window families' browse-and-scan managers: each family adds
// its managers when it is made and removes them before they go, so the data manager can cancel
// one family's jobs (or everybody's) and wait for their threads, and at shut-down stop them all.

#include "filemodel/data/BrowseAndScanService.h"

#include <mutex>
#include <vector>

namespace orquil::browse {

class CBrowseAndScanService final : public IBrowseAndScanService {
public:
    CBrowseAndScanService() = default;
    ~CBrowseAndScanService() override;
    CBrowseAndScanService(const CBrowseAndScanService&) = delete;
    CBrowseAndScanService& operator=(const CBrowseAndScanService&) = delete;

    bool Start() override;
    /// Family 0: every family. With wait, each manager's worker threads have ended on return
    /// (as far as its own wait allows).
    void CancelFamilyJobs(int family, bool wait) override;
    /// Cancels every job, waits, and takes no more managers.
    void Shutdown() override;
    /// False after shut-down, for a null manager or family number below 1.
    bool AddFamilyManager(int family, CBrowseAndScanManager* manager) override;
    /// Waits for a cancel in progress, so the manager may be destroyed afterwards.
    void RemoveFamilyManager(CBrowseAndScanManager* manager) override;

    int GetManagerCount(int family);

private:
    struct Member {
        int family = 0;
        CBrowseAndScanManager* manager = nullptr;
    };
    std::vector<CBrowseAndScanManager*> ManagersOf(int family);

    std::mutex m_lock;
    // Held while managers are cancelled outside m_lock, so none is removed (and destroyed) then.
    std::mutex m_cancelLock;
    std::vector<Member> m_members;
    bool m_started = false;
    bool m_closed = false;
};

} // namespace orquil::browse
