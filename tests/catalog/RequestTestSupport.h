#pragma once
// Stand-ins for the request layer's tests: a connection that opens nothing, an interface object it
// can hand out, a controllable clock, and a wait that spins without sleeping.

#include "catalog/interface/CDBConnection.h"
#include "catalog/storage/CDBInterfaceBase.h"
#include "tests/support/TestClock.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <functional>
#include <memory>
#include <thread>

namespace requesttest {

/// Counts what the pool does to its connections.
struct ConnectionLog {
    std::atomic<int> created{0};
    std::atomic<int> destroyed{0};
    std::atomic<int> connects{0};
    std::atomic<int> optimizations{0};
    std::atomic<int> lastMode{-1};
    std::atomic<int> connectAnswer{1013};
    std::atomic<int> endOptimizationAnswer{1013}; ///< what writing a bulk run's rows answers
};

class FakeInterface : public CDBInterfaceBase {
public:
    using CDBInterfaceBase::CDBInterfaceBase;
};

class FakeConnection : public CDBConnection {
public:
    explicit FakeConnection(ConnectionLog& log) : m_log(log), m_interface(GetCore()) { ++m_log.created; }
    ~FakeConnection() override { ++m_log.destroyed; }

    int Connect(const std::u16string& folder, int accessMode) override
    {
        ++m_log.connects;
        m_log.lastMode = accessMode;
        m_path = folder;
        m_mode = accessMode;
        const int answer = m_log.connectAnswer;
        m_connected = answer == 1013 || answer == 1019;
        return answer;
    }
    int Disconnect() override
    {
        m_connected = false;
        return 1013;
    }
    bool IsConnected() const override { return m_connected; }
    std::u16string GetDBPath() const override { return m_path; }
    int GetAccessMode() const override { return m_mode; }
    int StartOptimization(std::uint32_t) override
    {
        ++m_log.optimizations;
        m_optimizing = true;
        return 1013;
    }
    int EndOptimization() override
    {
        m_optimizing = false;
        return m_log.endOptimizationAnswer;
    }
    bool IsOptimizing() const override { return m_optimizing; }
    CDBInterfaceBase* GetInterface(DBEntity entity) override
    {
        return entity == DBEntity::Maintenance || entity == DBEntity::Asset ? &m_interface : nullptr;
    }
    int CreateCatalog(const std::u16string&, bool, bool) override { return 1013; }

private:
    ConnectionLog& m_log;
    FakeInterface m_interface;
    std::u16string m_path;
    int m_mode = 0;
    bool m_connected = false;
    bool m_optimizing = false;
};

using orquil::test::TestClock;

/// Spins (yielding) until condition holds; false after 30 s.
inline bool Eventually(const std::function<bool()>& condition)
{
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(30);
    while (!condition()) {
        if (std::chrono::steady_clock::now() > deadline)
            return false;
        std::this_thread::yield();
    }
    return true;
}

} // namespace requesttest
