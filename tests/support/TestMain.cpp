// Test entry point: each test gets its own ORQUIL_HOME, so no test sees another's
// registry, catalogue or runtime folder, and its own XDG_CONFIG_HOME, so desktop entries the
// program writes or removes there (autostart) are never the user's own.
//
// Every test home of a run lies in one folder of the process's own, removed when the process exits:
// a write into a finished test's home then leaves nothing behind (Qt keeps the settings folder it
// found first, and each file dialog that closes writes there). A copy of this program that a test
// starts (a role it plays, a helper) makes that folder inside the starting test's home, since such
// a copy often ends with _exit or is killed, which runs no destructor: the starting test removes it.
#include "platform/base/MediaBackend.h"
#include "tests/support/OutsideLibraryCaches.h"
#include "tests/support/TestSupport.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <memory>
#include <optional>
#include <stdexcept>
#include <string>
#include <system_error>

namespace {

using orquil::test::ScopedTempDir;

// The running test's home, for the copies of this program it starts.
constexpr char kStartingTestHome[] = "ORQUIL_TEST_STARTING_HOME";

std::optional<std::string> Variable(const char* name)
{
    const char* value = std::getenv(name);
    return value ? std::optional<std::string>(value) : std::nullopt;
}

void Restore(const char* name, const std::optional<std::string>& value)
{
    if (value)
        ::setenv(name, value->c_str(), 1);
    else
        ::unsetenv(name);
}

std::unique_ptr<ScopedTempDir> MakeProcessFolder()
{
    if (const std::optional<std::string> starting = Variable(kStartingTestHome);
        starting && std::filesystem::is_directory(*starting)) {
        try {
            return std::make_unique<ScopedTempDir>(std::filesystem::path(*starting));
        } catch (const std::runtime_error&) {
            // A copy running as another user may not write there: the temporary folder it is.
        }
    }
    return std::make_unique<ScopedTempDir>();
}

// Made before the first test, so it is removed after whatever the tests left in statics is gone.
const ScopedTempDir& ProcessFolder()
{
    static const std::unique_ptr<ScopedTempDir> folder = [] {
        std::unique_ptr<ScopedTempDir> made = MakeProcessFolder();
        // Passable for all, as the temporary folder is: a test that lets another user into its
        // home (a copy of it running unprivileged) must not be stopped one level up.
        std::error_code ignored;
        std::filesystem::permissions(made->path(),
                                     std::filesystem::perms::group_exec | std::filesystem::perms::others_exec,
                                     std::filesystem::perm_options::add, ignored);
        return made;
    }();
    return *folder;
}

class FreshHomeListener : public testing::EmptyTestEventListener {
public:
    void OnTestStart(const testing::TestInfo&) override
    {
        m_home = std::make_unique<ScopedTempDir>(ProcessFolder().path());
        ::setenv("ORQUIL_HOME", m_home->path().c_str(), 1);
        ::setenv("XDG_CONFIG_HOME", (m_home->path() / "xdg-config").c_str(), 1);
        ::setenv(kStartingTestHome, m_home->path().c_str(), 1);
    }
    void OnTestEnd(const testing::TestInfo&) override
    {
        ::unsetenv("ORQUIL_HOME");
        Restore("XDG_CONFIG_HOME", m_configHome);
        Restore(kStartingTestHome, m_startingHome);
        m_home.reset();
    }

private:
    std::unique_ptr<ScopedTempDir> m_home;
    const std::optional<std::string> m_configHome = Variable("XDG_CONFIG_HOME");
    const std::optional<std::string> m_startingHome = Variable(kStartingTestHome);
};

// Qt makes a runtime folder of its own in the temporary folder when none is set.
void SetRuntimeFolder()
{
    if (std::getenv("XDG_RUNTIME_DIR"))
        return;
    const std::filesystem::path runtime = ProcessFolder().path() / "runtime";
    std::error_code ec;
    if (!std::filesystem::create_directory(runtime, ec))
        return;
    std::filesystem::permissions(runtime, std::filesystem::perms::owner_all, std::filesystem::perm_options::replace,
                                 ec);
    ::setenv("XDG_RUNTIME_DIR", runtime.c_str(), 1);
}

} // namespace

extern "C" const char* __lsan_default_suppressions()
{
    return orquil::test::kOutsideLibraryCaches;
}

// The OpenMP runtime, GLib, libvips and Qt are not built for the thread checker: it cannot see their
// barriers and locks (Qt's mutexes, the wait of a finished QThread, the pool on which the painter
// scales large images), and takes what they order for races. What code it cannot see allocates, frees
// and copies is left out, and the pixel loops' own races with the code after them; the program's own
// threads are what a checked run is for. The imaging tests compare the pixel loops' results against
// one thread, and the window layer marks the events it hands over through Qt's queue. A long history
// lets a report from a large pixel loop show both sides.
extern "C" const char* __tsan_default_options()
{
    return "ignore_noninstrumented_modules=1:history_size=7";
}

extern "C" const char* __tsan_default_suppressions()
{
    return "race:_omp_fn\n"
           "race:libgomp.so\n";
}

int main(int argc, char** argv)
{
    testing::InitGoogleTest(&argc, argv);
    // Players under test run on the program's media backend.
    orquil::ChooseMediaBackend();
    ProcessFolder();
    SetRuntimeFolder();
    testing::UnitTest::GetInstance()->listeners().Append(new FreshHomeListener);
    return RUN_ALL_TESTS();
}
