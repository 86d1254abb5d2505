// Test programs keep their one QApplication until the process ends, so its destructor never joins
// Qt's pool of threads (the painter scales and converts large images on it). An idle pool thread ends
// by itself half a minute after its last task; one ending while the leak checker stops the threads at
// exit makes the checker crash. The pool is joined after the last test, while everything still lives.
#include <QCoreApplication>
#include <QThreadPool>

#include <gtest/gtest.h>

namespace {

constexpr int kPoolJoinLimitMs = 60'000;

class JoinQtThreadPool final : public testing::Environment {
public:
    void TearDown() override
    {
        if (!QCoreApplication::instance())
            return;
        if (QThreadPool* pool = QThreadPool::globalInstance())
            pool->waitForDone(kPoolJoinLimitMs);
    }
};

[[maybe_unused]] testing::Environment* const joinQtThreadPool =
    testing::AddGlobalTestEnvironment(new JoinQtThreadPool);

} // namespace
