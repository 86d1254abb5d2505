/*
 * Checks which volumes count as camera cards and that the watcher announces a card when it comes.
 * A scripted provider stores a volume list and calls the subscribed handler on a separate thread;
 * the watcher compares the lists and calls back on the thread that created it. The tests must
 * therefore process events before they look for an arrival.
 */
#include "import/acquire/CameraCardArrival.h"
#include "tests/support/PumpUntil.h"

#include "AcquireTestSupport.h"
#include "tests/support/TestSupport.h"

#include <gtest/gtest.h>

#include <QCoreApplication>

#include <filesystem>
#include <functional>
#include <mutex>
#include <thread>

namespace {

using namespace orquil::acquire;
namespace fs = std::filesystem;

/// Volumes the test sets, announced from a thread of their own as the system's are.
class ScriptedVolumes final : public VolumeProvider {
public:
    std::vector<VolumeInfo> GetVolumes() override
    {
        std::lock_guard guard(m_lock);
        return m_volumes;
    }
    // Holds one handler at a time: a second subscription would replace the first, and the number
    // returned is the same each time.
    int Subscribe(std::function<void()> handler) override
    {
        std::lock_guard guard(m_lock);
        m_handler = std::move(handler);
        return 1;
    }
    void Unsubscribe(int) override
    {
        std::lock_guard guard(m_lock);
        m_handler = {};
    }
    void Set(std::vector<VolumeInfo> volumes)
    {
        // The handler is copied under the lock but called after its release. It may ask for the
        // volumes, and GetVolumes takes the same non-recursive mutex.
        std::function<void()> handler;
        {
            std::lock_guard guard(m_lock);
            m_volumes = std::move(volumes);
            handler = m_handler;
        }
        // Joining means that the handler has finished when Set returns, though the watcher's own
        // callback may still be waiting in the event loop.
        if (handler)
            std::thread(handler).join();
    }

private:
    std::mutex m_lock;
    std::vector<VolumeInfo> m_volumes;
    std::function<void()> m_handler;
};

VolumeInfo Volume(const fs::path& root, DWORD serial, bool removable, bool optical = false)
{
    VolumeInfo volume;
    volume.root = root.u16string();
    volume.serial = serial;
    // Serial 0 stands for a volume without one, as in the noserial case.
    volume.hasSerial = serial != 0;
    volume.removable = removable;
    volume.optical = optical;
    return volume;
}

TEST(CameraCardArrivalTest, OnlyRemovableVolumesWithASerialAndACameraFolderAreCameraCards)
{
    acquire_test::Scratch scratch("camera-cards");
    for (const char* name : {"card", "nodcim", "fixed", "noserial", "disc", "lower"})
        fs::create_directories(scratch.Path() / name);
    for (const char* name : {"card", "fixed", "noserial", "disc"})
        fs::create_directories(scratch.Path() / name / "DCIM");
    fs::create_directories(scratch.Path() / "lower" / "dcim");
    // Each rejected volume fails on one point: no DCIM folder, not removable, no serial, optical,
    // or a root that does not exist. The lower entry shows that the folder's letter case does not
    // matter.
    const std::vector<VolumeInfo> volumes = {
        Volume(scratch.Path() / "card", 7, true),    Volume(scratch.Path() / "nodcim", 8, true),
        Volume(scratch.Path() / "fixed", 9, false),  Volume(scratch.Path() / "noserial", 0, true),
        Volume(scratch.Path() / "disc", 10, true, true), Volume(scratch.Path() / "lower", 11, true),
        Volume(scratch.Path() / "gone", 12, true),
    };
    EXPECT_EQ(CameraCardRoots(volumes),
              (std::vector<std::u16string>{(scratch.Path() / "card").u16string(), (scratch.Path() / "lower").u16string()}));
}

TEST(CameraCardArrivalTest, ACardThatComesIsAnnouncedOnceOnTheWatchersThread)
{
    orquil::test::EnsureApplication();
    acquire_test::Scratch scratch("camera-card-arrival");
    fs::create_directories(scratch.Path() / "old" / "DCIM");
    fs::create_directories(scratch.Path() / "new" / "DCIM");
    auto volumes = std::make_shared<ScriptedVolumes>();
    // Set before the watcher exists, so the old card belongs to its starting state.
    volumes->Set({Volume(scratch.Path() / "old", 1, true)});
    std::vector<std::u16string> arrived;
    const std::thread::id ui = std::this_thread::get_id();
    bool rightThread = true;
    {
        CCameraCardWatcher watcher(volumes, [&](const std::u16string& root) {
            rightThread = rightThread && std::this_thread::get_id() == ui;
            arrived.push_back(root);
        });
        // A card already there at the start is not announced; one that comes is, once.
        volumes->Set({Volume(scratch.Path() / "old", 1, true), Volume(scratch.Path() / "new", 2, true)});
        ASSERT_TRUE(orquil::test::PumpUntil([&] { return !arrived.empty(); }));
        // The same list again. Processing events gives a wrong second announcement the chance to
        // arrive before the check.
        volumes->Set({Volume(scratch.Path() / "old", 1, true), Volume(scratch.Path() / "new", 2, true)});
        QCoreApplication::processEvents();
        EXPECT_EQ(arrived, std::vector<std::u16string>{(scratch.Path() / "new").u16string()});
        // Taken out and put back: it comes again.
        volumes->Set({Volume(scratch.Path() / "old", 1, true)});
        // No events are processed between the two changes, so the removal counts only if the
        // watcher notes it when notified and not on the next turn of the event loop.
        volumes->Set({Volume(scratch.Path() / "old", 1, true), Volume(scratch.Path() / "new", 2, true)});
        ASSERT_TRUE(orquil::test::PumpUntil([&] { return arrived.size() == 2; }));
    }
    EXPECT_TRUE(rightThread);
    // The watcher gone, a card that comes calls nothing.
    volumes->Set({});
    volumes->Set({Volume(scratch.Path() / "new", 2, true)});
    // Lets anything still queued run before the count is checked.
    QCoreApplication::processEvents();
    EXPECT_EQ(arrived.size(), 2u);
}

} // namespace
