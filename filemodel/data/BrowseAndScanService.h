#pragma once
// What the data manager needs of the browse-and-scan manager it holds: start it, cancel the
// jobs of one window family (waiting for their threads), and shut it down before the data
// manager goes. The browse-and-scan manager implements it; until one is installed the data
// manager holds the idle stand-in below.

namespace orquil::browse {
class CBrowseAndScanManager;
}

class IBrowseAndScanService {
public:
    virtual ~IBrowseAndScanService() = default;
    /// Ready to take jobs; false when it cannot start.
    virtual bool Start() = 0;
    /// Cancels every running job of the family (0: all families); with wait, returns only
    /// after their threads have ended.
    virtual void CancelFamilyJobs(int family, bool wait) = 0;
    /// Cancels everything, waits for the threads and takes no new jobs.
    virtual void Shutdown() = 0;
    /// A window family's manager comes and goes with the family (family numbers from 1).
    virtual bool AddFamilyManager(int /*family*/, orquil::browse::CBrowseAndScanManager* /*manager*/) { return false; }
    virtual void RemoveFamilyManager(orquil::browse::CBrowseAndScanManager* /*manager*/) {}
};

/// Runs no jobs.
class CIdleBrowseAndScanService final : public IBrowseAndScanService {
public:
    bool Start() override { return true; }
    void CancelFamilyJobs(int, bool) override {}
    void Shutdown() override {}
};
