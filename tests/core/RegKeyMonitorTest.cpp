#include "core/RegKeyMonitor.h"
#include "core/EventLog.h"
#include "core/RegistrySettings.h"

#include "tests/support/TestSupport.h"

#include "platform/base/Text.h"
#include "platform/kernel/Timing.h"
#include "platform/registry/Registry.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <cstdlib>
#include <functional>
#include <memory>
#include <mutex>
#include <stdexcept>
#include <string>
#include <unistd.h>
#include <vector>

extern char** environ;

namespace {

constexpr const char16_t* kKelm = u"Software\\ZEL Systems\\Orquil Vantor\\70\\Kelm";

// A second copy of this program started with ORQUIL_MONITOR_WRITE writes one value and ends,
// before any test runs.
const bool g_writer = [] {
    if (const char* value = std::getenv("ORQUIL_MONITOR_WRITE")) {
        CRegistrySettings settings;
        settings.Open(HKEY_CURRENT_USER, kKelm);
        const LONG result = settings.WriteString(u"Command", orquil::text::Utf8ToUtf16(value).c_str());
        std::_Exit(result == ERROR_SUCCESS ? 0 : 1);
    }
    return false;
}();

bool Eventually(const std::function<bool()>& condition,
                std::chrono::milliseconds limit = std::chrono::milliseconds(30000))
{
    const auto deadline = std::chrono::steady_clock::now() + limit;
    while (!condition()) {
        if (std::chrono::steady_clock::now() > deadline)
            return false;
        Sleep(5);
    }
    return true;
}

int WriteFromAnotherProcess(const char* text)
{
    // The monitor's thread reads the environment meanwhile: the writer gets its own copy of it
    // rather than a setenv here, which could move the environment under that reader.
    std::vector<std::string> variables;
    for (char** variable = environ; *variable != nullptr; ++variable)
        variables.emplace_back(*variable);
    variables.push_back(std::string("ORQUIL_MONITOR_WRITE=") + text);
    std::vector<char*> environment;
    for (std::string& variable : variables)
        environment.push_back(variable.data());
    environment.push_back(nullptr);
    std::string self = orquil::test::SelfExecutable().string();
    char* arguments[] = {self.data(), nullptr};
    return orquil::test::RunInChild([&] {
        ::execve(self.c_str(), arguments, environment.data());
        return 126;
    });
}

struct Seen {
    std::atomic<int> calls{0};
    std::atomic<bool> throwNext{false};
    std::mutex lock;
    std::u16string last;

    bool LastIs(const std::u16string& text)
    {
        std::lock_guard<std::mutex> guard(lock);
        return last == text;
    }
};

void ReadCommand(void* data)
{
    auto* seen = static_cast<Seen*>(data);
    CRegistrySettings settings;
    settings.Open(HKEY_CURRENT_USER, kKelm);
    std::unique_ptr<char16_t[]> command(settings.ReadString(u"Command"));
    {
        std::lock_guard<std::mutex> guard(seen->lock);
        seen->last = command ? command.get() : u"";
    }
    seen->calls.fetch_add(1);
    if (seen->throwNext.exchange(false))
        throw std::runtime_error("callback failed");
}

TEST(RegKeyMonitor, SeesAValueWrittenByAnotherProcess)
{
    CRegistrySettings kelm;
    kelm.Open(HKEY_CURRENT_USER, kKelm);
    Seen seen;
    RegKeyMonitor monitor;
    ASSERT_TRUE(monitor.Start(HKEY_CURRENT_USER, kKelm, &ReadCommand, &seen));
    // A change made before the thread armed its watch raises no call: write until one is seen.
    ASSERT_TRUE(Eventually([&] {
        EXPECT_EQ(WriteFromAnotherProcess("/photos/a.jpg"), 0);
        return Eventually([&] { return seen.calls.load() >= 1; }, std::chrono::milliseconds(500));
    }));
    EXPECT_TRUE(Eventually([&] { return seen.LastIs(u"/photos/a.jpg"); }));
    monitor.Stop();
    EXPECT_FALSE(monitor.IsRunning());
}

TEST(RegKeyMonitor, AThrowingCallbackIsReportedAndWatchingGoesOn)
{
    CRegistrySettings kelm;
    kelm.Open(HKEY_CURRENT_USER, kKelm);
    Seen seen;
    seen.throwNext = true;
    RegKeyMonitor monitor;
    ASSERT_TRUE(monitor.Start(HKEY_CURRENT_USER, kKelm, &ReadCommand, &seen));
    ASSERT_TRUE(Eventually([&] {
        kelm.WriteString(u"Command", u"first");
        return Eventually([&] { return seen.calls.load() >= 1; }, std::chrono::milliseconds(500));
    }));
    EXPECT_TRUE(Eventually([&] {
        kelm.WriteString(u"Command", u"second");
        return Eventually([&] { return seen.LastIs(u"second"); }, std::chrono::milliseconds(500));
    }));
    monitor.Stop();
    const std::string log = orquil::test::ReadFile(orquil::core::EventLogFile());
    EXPECT_NE(log.find("RegKeyMonitor callback failed: callback failed"), std::string::npos) << log;
}

TEST(RegKeyMonitor, MissingKeyCallsNothingAndStops)
{
    Seen seen;
    RegKeyMonitor monitor;
    EXPECT_FALSE(monitor.Start(nullptr, kKelm, &ReadCommand, &seen));
    EXPECT_FALSE(monitor.Start(HKEY_CURRENT_USER, nullptr, &ReadCommand, &seen));
    ASSERT_TRUE(monitor.Start(HKEY_CURRENT_USER, u"Software\\Nowhere", &ReadCommand, &seen));
    monitor.Stop();
    EXPECT_EQ(seen.calls.load(), 0);
}

TEST(RegKeyMonitor, StopsAfterTheKeyWasDeleted)
{
    {
        CRegistrySettings kelm;
        kelm.Open(HKEY_CURRENT_USER, kKelm);
    }
    Seen seen;
    RegKeyMonitor monitor;
    ASSERT_TRUE(monitor.Start(HKEY_CURRENT_USER, kKelm, &ReadCommand, &seen));
    EXPECT_EQ(RegDeleteKeyTree(HKEY_CURRENT_USER, kKelm), ERROR_SUCCESS);
    monitor.Stop();
    EXPECT_FALSE(monitor.IsRunning());
}

struct Relay {
    std::atomic<int> calls{0};
    std::atomic<bool> sawSecond{false};
};

// Reads the value; the first call writes a second value, as a reader that lets the next writer in would.
void ReadAndLetTheNextWriterIn(void* data)
{
    auto* relay = static_cast<Relay*>(data);
    CRegistrySettings settings;
    settings.Open(HKEY_CURRENT_USER, kKelm);
    std::unique_ptr<char16_t[]> command(settings.ReadString(u"Command"));
    if (command && std::u16string(command.get()) == u"second")
        relay->sawSecond = true;
    if (relay->calls.fetch_add(1) == 0)
        settings.WriteString(u"Command", u"second");
}

TEST(RegKeyMonitor, ChangesRightAfterStartAndDuringTheCallbackAreSeen)
{
    for (int round = 0; round < 20; ++round) {
        SCOPED_TRACE(round);
        {
            CRegistrySettings kelm;
            kelm.Open(HKEY_CURRENT_USER, kKelm);
            kelm.DeleteValue(u"Command");
        }
        Relay relay;
        RegKeyMonitor monitor;
        ASSERT_TRUE(monitor.Start(HKEY_CURRENT_USER, kKelm, &ReadAndLetTheNextWriterIn, &relay));
        {
            CRegistrySettings kelm;
            kelm.Open(HKEY_CURRENT_USER, kKelm);
            kelm.WriteString(u"Command", u"first");
        }
        EXPECT_TRUE(Eventually([&] { return relay.sawSecond.load(); }, std::chrono::milliseconds(5000)));
        monitor.Stop();
    }
}

} // namespace
