#pragma once
// A scripted disc back end: drives, the disc in the drive, offered speeds, how the unit answers
// (and how long it takes, on the test clock), the events a write reports, and failures.

#include "output/burn/BurnBackend.h"
#include "tests/support/TestClock.h"

#include <array>
#include <deque>
#include <functional>
#include <vector>

namespace orquil::test {

struct FakeBurnScript {
    std::vector<BackendDrive> drives;
    BackendDisc disc;
    std::vector<std::uint32_t> speeds;
    /// Each test of the unit takes the next answer and moves the clock by its milliseconds; when
    /// the list runs out the unit is ready at once.
    std::deque<std::pair<IBurnBackend::Ready, long long>> readiness;
    TestClock* clock = nullptr;
    bool startFails = false;
    bool grabFails = false;
    bool writeFails = false;
    bool eraseFails = false;
    BackendDisc::Status statusAfterErase = BackendDisc::kBlank;
    std::int64_t imageBytes = 1'000'000;
    /// Events a write reports, in order.
    std::vector<std::array<std::uint64_t, 3>> writeEvents = {{4, 0, 0}, {12, 100, 50}, {41, 0, 0}, {8, 0, 0}};
    /// The discs the user puts in after each eject, in order.
    std::deque<BackendDisc> discsOnEject;
    std::function<void()> duringSpeedList;
    std::function<void()> duringWrite;

    // What happened.
    std::vector<BurnTree> written;
    std::vector<BurnVolumeIds> writtenIds;
    std::vector<bool> erasedFast;
    std::vector<std::uint32_t> speedsSet;
    int grabs = 0;
    int cancels = 0;
    int ejects = 0;
    int locks = 0;
    int unlocks = 0;
    bool grabbed = false;
};

class FakeBurnBackend final : public IBurnBackend {
public:
    explicit FakeBurnBackend(FakeBurnScript& script) : m_s(script) {}
    bool Start() override { return !m_s.startFails; }
    void Stop() override {}
    std::vector<BackendDrive> ScanDrives() override { return m_s.drives; }
    bool Grab(const std::string&) override
    {
        ++m_s.grabs;
        m_s.grabbed = !m_s.grabFails;
        return m_s.grabbed;
    }
    void Release(bool) override { m_s.grabbed = false; }
    Ready TestUnitReady() override
    {
        if (m_s.readiness.empty())
            return kReady;
        auto [answer, ms] = m_s.readiness.front();
        m_s.readiness.pop_front();
        if (m_s.clock)
            m_s.clock->AdvanceMs(ms);
        return answer;
    }
    bool ReadDisc(BackendDisc& disc) override
    {
        disc = m_s.disc;
        return m_s.grabbed;
    }
    std::vector<std::uint32_t> SpeedList() override
    {
        if (m_s.duringSpeedList)
            m_s.duringSpeedList();
        return m_s.speeds;
    }
    bool SetWriteSpeed(std::uint32_t kbps) override
    {
        m_s.speedsSet.push_back(kbps);
        m_speed = kbps;
        return true;
    }
    std::uint32_t GetWriteSpeed() override { return m_speed ? m_speed : 1385; }
    bool ImageSize(const BurnTree&, const BurnVolumeIds&, std::int64_t& bytes) override
    {
        bytes = m_s.imageBytes;
        return true;
    }
    bool WriteTree(const BurnTree& tree, const BurnVolumeIds& ids, const BurnEventFunction& events) override
    {
        if (m_s.writeFails)
            return false;
        for (const auto& e : m_s.writeEvents)
            events(static_cast<int>(e[0]), e[1], e[2]);
        if (m_s.duringWrite)
            m_s.duringWrite();
        m_s.written.push_back(tree);
        m_s.writtenIds.push_back(ids);
        return true;
    }
    void Cancel() override { ++m_s.cancels; }
    bool Erase(bool fast) override
    {
        m_s.erasedFast.push_back(fast);
        if (m_s.eraseFails)
            return false;
        m_s.disc.status = m_s.statusAfterErase;
        return true;
    }
    bool Eject() override
    {
        ++m_s.ejects;
        if (!m_s.discsOnEject.empty()) {
            m_s.disc = m_s.discsOnEject.front();
            m_s.discsOnEject.pop_front();
        }
        return true;
    }
    bool LockTray(bool lock) override
    {
        ++(lock ? m_s.locks : m_s.unlocks);
        return true;
    }

private:
    FakeBurnScript& m_s;
    std::uint32_t m_speed = 0;
};

} // namespace orquil::test
