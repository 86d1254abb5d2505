// Test entry point: each test gets its own ORQUIL_HOME, so no test sees another's
// registry, catalogue or runtime folder, and its own XDG_CONFIG_HOME, so desktop entries the
// program writes or removes there (autostart) are never the user's own.
#include "tests/support/TestSupport.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <memory>
#include <optional>
#include <string>

namespace {

class FreshHomeListener : public testing::EmptyTestEventListener {
public:
    void OnTestStart(const testing::TestInfo&) override
    {
        m_home = std::make_unique<orquil::test::ScopedTempDir>();
        ::setenv("ORQUIL_HOME", m_home->path().c_str(), 1);
        ::setenv("XDG_CONFIG_HOME", (m_home->path() / "xdg-config").c_str(), 1);
    }
    void OnTestEnd(const testing::TestInfo&) override
    {
        ::unsetenv("ORQUIL_HOME");
        if (m_configHome)
            ::setenv("XDG_CONFIG_HOME", m_configHome->c_str(), 1);
        else
            ::unsetenv("XDG_CONFIG_HOME");
        m_home.reset();
    }

private:
    std::unique_ptr<orquil::test::ScopedTempDir> m_home;
    const std::optional<std::string> m_configHome = [] {
        const char* value = std::getenv("XDG_CONFIG_HOME");
        return value ? std::optional<std::string>(value) : std::nullopt;
    }();
};

} // namespace

// Process-wide caches of outside libraries that LeakSanitizer takes for leaks: fontconfig's, and the
// OpenCL runtime's compile state (pocl and its LLVM).
extern "C" const char* __lsan_default_suppressions()
{
    return "leak:libfontconfig.so\n"
           "leak:libpocl.so\n"
           "leak:libLLVM\n";
}

int main(int argc, char** argv)
{
    testing::InitGoogleTest(&argc, argv);
    testing::UnitTest::GetInstance()->listeners().Append(new FreshHomeListener);
    return RUN_ALL_TESTS();
}
