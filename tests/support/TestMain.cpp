// Test entry point: each test gets its own ORQUIL_HOME, so no test sees another's
// registry, catalogue or runtime folder.
#include "tests/support/TestSupport.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <memory>

namespace {

class FreshHomeListener : public testing::EmptyTestEventListener {
public:
    void OnTestStart(const testing::TestInfo&) override
    {
        m_home = std::make_unique<orquil::test::ScopedTempDir>();
        ::setenv("ORQUIL_HOME", m_home->path().c_str(), 1);
    }
    void OnTestEnd(const testing::TestInfo&) override
    {
        ::unsetenv("ORQUIL_HOME");
        m_home.reset();
    }

private:
    std::unique_ptr<orquil::test::ScopedTempDir> m_home;
};

} // namespace

int main(int argc, char** argv)
{
    testing::InitGoogleTest(&argc, argv);
    testing::UnitTest::GetInstance()->listeners().Append(new FreshHomeListener);
    return RUN_ALL_TESTS();
}
