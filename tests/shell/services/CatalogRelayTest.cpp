// The catalogue notification relay: which notifications reach which frames, posted or sent, and
// frames joining and leaving while notifications are relayed.
#include "shell/services/CDBNotificationHandlers.h"
#include "catalog/requests/CNotification.h"
#include "platform/window/CWindowBase.h"

#include "tests/support/FakeBrowserFrame.h"

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QElapsedTimer>

#include <atomic>
#include <memory>
#include <mutex>
#include <thread>
#include <vector>

namespace {

// Messages 20147 as a frame window handles them, in arrival order across windows.
struct RelayTestLog {
    std::mutex lock;
    std::vector<std::pair<int, WPARAM>> received; // (window number, value)
};

class RelayTestWindow : public CWindowBase {
public:
    RelayTestWindow(RelayTestLog& log, int number) : m_log(log), m_number(number) { CreateHandle(); }
    ~RelayTestWindow() override { DestroyHandle(); }
    LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override
    {
        if (message == WM_CATALOG_CHANGED) {
            EXPECT_EQ(lParam, 0);
            std::lock_guard guard(m_log.lock);
            m_log.received.emplace_back(m_number, wParam);
            return 0;
        }
        return CWindowBase::WindowProc(message, wParam, lParam);
    }

private:
    RelayTestLog& m_log;
    int m_number;
};

std::vector<std::pair<int, WPARAM>> RelayTestReceived(RelayTestLog& log)
{
    std::lock_guard guard(log.lock);
    return log.received;
}

// Runs the notification on a worker thread (the request layer's) and answers what had arrived when it
// returned. With pump this thread answers sends meanwhile; without, nothing can arrive before the end.
std::vector<std::pair<int, WPARAM>> RelayFromWorker(CDBNotificationHandlers& relay, CNotification& notification,
                                                    RelayTestLog& log, bool pump)
{
    std::atomic<bool> done{false};
    std::vector<std::pair<int, WPARAM>> atReturn;
    std::thread worker([&] {
        EXPECT_EQ(relay.HandleNotification(notification), 1);
        atReturn = RelayTestReceived(log);
        done = true;
    });
    QElapsedTimer timer;
    timer.start();
    while (pump && !done && timer.elapsed() < 10000)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
    worker.join();
    return atReturn;
}

// Posted messages need an event loop on the thread that made the windows.
void EnsureRelayTestApp()
{
    if (QCoreApplication::instance())
        return;
    static int argc = 1;
    static char name[] = "test";
    static char* argv[] = {name, nullptr};
    new QCoreApplication(argc, argv); // lives until the process ends
}

} // namespace

TEST(CatalogRelayTest, OnlyUpdatesWithAValueReachTheFramesThatHaveWindows)
{
    EnsureRelayTestApp();
    struct Row {
        const char* name;
        bool update;
        std::uint32_t value;
        std::uint32_t deliveryFlag;
        bool delivered;
        bool arrivedBeforeReturn; // sent: each frame handled it before the relay went on
    };
    const Row rows[] = {
        {"maintenance notice", false, 5, 1, false, false},
        {"update without a value", true, 0, 1, false, false},
        {"update without a value, sent", true, 0, 0, false, false},
        {"posted update", true, 6, 1, true, false},
        {"posted with another flag value", true, 6, 2, true, false},
        {"sent update", true, 9, 0, true, true},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        RelayTestLog log;
        RelayTestWindow first(log, 1), third(log, 3);
        orquil::test::FakeBrowserFrame frame1, windowless, frame3;
        frame1.SetFrameWindow(first.GetSafeHwnd());
        frame3.SetFrameWindow(third.GetSafeHwnd());
        CDBNotificationHandlers relay;
        // The head of the list is the frame added last.
        relay.AddBrowser(&frame1);
        relay.AddBrowser(&windowless);
        relay.AddBrowser(&frame3);
        ASSERT_EQ(relay.GetBrowsers(), (std::vector<IBrowser*>{&frame3, &windowless, &frame1}));

        std::unique_ptr<CNotification> notification;
        if (row.update)
            notification = std::make_unique<CDBUpdateNotif>(u"/cat/", row.value, row.deliveryFlag);
        else
            notification = std::make_unique<CDBMaintenanceNotif>(u"m", row.value);
        const auto atReturn = RelayFromWorker(relay, *notification, log, row.deliveryFlag == 0);
        using Arrivals = std::vector<std::pair<int, WPARAM>>;
        const Arrivals expected = row.delivered ? Arrivals{{3, row.value}, {1, row.value}} : Arrivals{};
        EXPECT_EQ(atReturn, row.arrivedBeforeReturn ? expected : Arrivals{});
        QCoreApplication::processEvents();
        EXPECT_EQ(RelayTestReceived(log), expected);
    }
}

TEST(CatalogRelayTest, RemovingTakesTheFirstEntryAndIgnoresStrangers)
{
    orquil::test::FakeBrowserFrame a, b, stranger;
    CDBNotificationHandlers relay;
    relay.AddBrowser(&a);
    relay.AddBrowser(&b);
    relay.AddBrowser(&a);
    relay.AddBrowser(nullptr);
    relay.RemoveBrowser(&stranger);
    ASSERT_EQ(relay.GetBrowsers(), (std::vector<IBrowser*>{&a, &b, &a}));
    relay.RemoveBrowser(&a);
    EXPECT_EQ(relay.GetBrowsers(), (std::vector<IBrowser*>{&b, &a}));
    relay.RemoveBrowser(&a);
    relay.RemoveBrowser(&b);
    EXPECT_TRUE(relay.GetBrowsers().empty());
}

namespace {

// A windowless frame that notes being asked for its window after it was told it left the relay.
class RelayTestLeavingFrame : public orquil::test::FakeBrowserFrame {
public:
    HWND GetFrameWindow() override
    {
        ++asked;
        if (left.load())
            askedAfterLeaving = true;
        std::this_thread::yield(); // widen the window in which a leave could overlap
        return nullptr;
    }
    std::atomic<bool> left{false};
    std::atomic<bool> askedAfterLeaving{false};
    std::atomic<int> asked{0};
};

} // namespace

TEST(CatalogRelayTest, FramesJoinAndLeaveWhileNotificationsAreRelayed)
{
    CDBNotificationHandlers relay;
    std::atomic<bool> stop{false};
    std::vector<std::thread> deliverers;
    for (int i = 0; i < 3; ++i) {
        deliverers.emplace_back([&relay, &stop] {
            CDBUpdateNotif update(u"/cat/", 1, 1);
            while (!stop)
                relay.HandleNotification(update);
        });
    }
    // Two user-interface threads of frames, each making and closing frames of its own.
    std::atomic<bool> sawLeftFrameAsked{false};
    std::atomic<int> askedTotal{0};
    std::vector<std::thread> owners;
    for (int owner = 0; owner < 2; ++owner) {
        owners.emplace_back([&] {
            for (int round = 0; round < 200; ++round) {
                auto frame = std::make_unique<RelayTestLeavingFrame>();
                relay.AddBrowser(frame.get());
                // Leave while a delivery is asking, or about to.
                for (int spin = 0; spin < 100000 && frame->asked.load() == 0; ++spin)
                    std::this_thread::yield();
                relay.RemoveBrowser(frame.get());
                frame->left = true;
                // Once RemoveBrowser has returned no delivery may touch the frame.
                for (int spin = 0; spin < 50; ++spin)
                    std::this_thread::yield();
                if (frame->askedAfterLeaving)
                    sawLeftFrameAsked = true;
                askedTotal += frame->asked.load();
            }
        });
    }
    for (std::thread& owner : owners)
        owner.join();
    stop = true;
    for (std::thread& deliverer : deliverers)
        deliverer.join();
    EXPECT_FALSE(sawLeftFrameAsked);
    EXPECT_GT(askedTotal.load(), 0) << "the deliveries never met a listed frame";
    EXPECT_TRUE(relay.GetBrowsers().empty());
}
