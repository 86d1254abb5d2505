#pragma once
// RegNotifyChangeKeyValue across processes. Every committing write records its changes in the
// hive's change table and then rewrites the hive's stamp file; one watcher thread per process
// follows the stamp files with inotify, reads the new changes and signals the events armed
// for the keys they touch. Each arming fires once, as on Windows.

#include "platform/base/WinTypes.h"
#include "platform/registry/Hive.h"

#include <condition_variable>
#include <cstdint>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace orquil::registry {

class ChangeNotifier {
public:
    ChangeNotifier() = default;
    ~ChangeNotifier();
    ChangeNotifier(const ChangeNotifier&) = delete;
    ChangeNotifier& operator=(const ChangeNotifier&) = delete;

    /// Signals event at the first change after armedSeq of the key at path (folded, '\'-joined)
    /// or, with subtree, below it, when the change's kind is in filter.
    LONG Arm(std::uintptr_t owner, const std::shared_ptr<Hive>& hive, const std::string& path, bool subtree,
             DWORD filter, HANDLE event, std::int64_t armedSeq, std::uint64_t generation);
    /// The key handle owner was closed: its pending events are signalled and dropped.
    void OwnerClosed(std::uintptr_t owner);

private:
    struct Registration {
        std::uint64_t id = 0;
        std::uintptr_t owner = 0;
        std::shared_ptr<Hive> hive;
        std::string path;
        bool subtree = false;
        DWORD filter = 0;
        HANDLE event = nullptr;
        std::int64_t armedSeq = 0;
        std::uint64_t generation = 0;
    };

    bool StartLocked();
    void WatchLocked(const std::filesystem::path& folder);
    void UnwatchUnusedLocked();
    void Loop();
    void Scan();
    void Wake();

    std::mutex m_mutex;
    std::vector<Registration> m_registrations;
    std::uint64_t m_nextId = 1;
    std::map<std::string, int> m_watches; // folder -> inotify watch descriptor
    std::thread m_thread;
    int m_inotify = -1;
    int m_wake = -1;
    bool m_stop = false;
};

} // namespace orquil::registry
