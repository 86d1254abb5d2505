#pragma once
// Watches for volumes coming and going: the mount table (a changed /proc/self/mountinfo wakes a
// poll) and block-device events from udev (media inserted or removed, discs ejected). Each
// change calls every handler on the watcher's own thread.

#include <atomic>
#include <functional>
#include <map>
#include <mutex>
#include <string>
#include <thread>

class VolumeChangeMonitor {
public:
    explicit VolumeChangeMonitor(std::string mountInfoPath);
    ~VolumeChangeMonitor();
    VolumeChangeMonitor(const VolumeChangeMonitor&) = delete;
    VolumeChangeMonitor& operator=(const VolumeChangeMonitor&) = delete;

    int Add(std::function<void()> handler);
    /// Removes a handler; one running on the watcher's thread is waited for.
    void Remove(int id);

private:
    void Run();
    void Notify();

    std::string m_mountInfoPath;
    std::mutex m_lock;
    /// Held while handlers run, so Remove can wait for them.
    std::mutex m_callLock;
    std::map<int, std::function<void()>> m_handlers;
    int m_nextId = 1;
    int m_stopPipe[2] = {-1, -1};
    std::thread m_thread;
};
