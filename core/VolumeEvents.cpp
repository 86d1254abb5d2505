/*
 * Runs a background thread that sleeps in poll on a stop pipe, the mount table and a udev monitor,
 * and turns each wake-up with a change into one round of handler calls. Handlers sit in a map
 * under one lock and are called from a copy under a second one, so Add does not wait for them.
 * Destruction writes a byte to the pipe, joins the thread and only then closes the pipe.
 */
#include "core/VolumeEvents.h"

#include <cerrno>
#include <fcntl.h>
#include <libudev.h>
#include <poll.h>
#include <unistd.h>
#include <vector>

VolumeChangeMonitor::VolumeChangeMonitor(std::string mountInfoPath) : m_mountInfoPath(std::move(mountInfoPath))
{
    if (::pipe2(m_stopPipe, O_CLOEXEC | O_NONBLOCK) != 0)
        m_stopPipe[0] = m_stopPipe[1] = -1;
    m_thread = std::thread([this] { Run(); });
}

VolumeChangeMonitor::~VolumeChangeMonitor()
{
    if (m_stopPipe[1] >= 0) {
        const char stop = 1;
        [[maybe_unused]] const ssize_t written = ::write(m_stopPipe[1], &stop, 1);
    }
    if (m_thread.joinable())
        m_thread.join();
    for (int fd : m_stopPipe)
        if (fd >= 0)
            ::close(fd);
}

int VolumeChangeMonitor::Add(std::function<void()> handler)
{
    std::lock_guard lock(m_lock);
    const int id = m_nextId++;
    m_handlers.emplace(id, std::move(handler));
    return id;
}

void VolumeChangeMonitor::Remove(int id)
{
    // Taken before m_lock here as in Notify; opposite orders could deadlock. A handler must not
    // call Remove itself, since Notify holds this non-recursive lock while the handler runs.
    std::lock_guard calls(m_callLock);
    std::lock_guard lock(m_lock);
    m_handlers.erase(id);
}

void VolumeChangeMonitor::Notify()
{
    std::lock_guard calls(m_callLock);
    std::vector<std::function<void()>> handlers;
    {
        std::lock_guard lock(m_lock);
        for (const auto& [id, handler] : m_handlers)
            handlers.push_back(handler);
    }
    for (const auto& handler : handlers)
        handler();
}

namespace {

/// Reads the mount table through, which re-arms its change notice.
void Drain(int fd)
{
    char buffer[4096];
    ::lseek(fd, 0, SEEK_SET);
    while (::read(fd, buffer, sizeof buffer) > 0) {
    }
}

} // namespace

void VolumeChangeMonitor::Run()
{
    // Without a stop pipe nothing could end the poll and the destructor's join would hang, so no
    // watching takes place.
    if (m_stopPipe[0] < 0)
        return;
    udev* context = ::udev_new();
    udev_monitor* monitor = context ? ::udev_monitor_new_from_netlink(context, "udev") : nullptr;
    if (monitor != nullptr && (::udev_monitor_filter_add_match_subsystem_devtype(monitor, "block", nullptr) < 0 ||
                               ::udev_monitor_enable_receiving(monitor) < 0)) {
        ::udev_monitor_unref(monitor);
        monitor = nullptr;
    }
    const int mounts = ::open(m_mountInfoPath.c_str(), O_RDONLY | O_CLOEXEC);
    if (mounts >= 0)
        Drain(mounts);
    // Entry 0 is the stop pipe. The others are added only if they could be opened, so the loop
    // tells them apart by descriptor, not by index.
    std::vector<pollfd> fds{{m_stopPipe[0], POLLIN, 0}};
    if (monitor != nullptr)
        fds.push_back({::udev_monitor_get_fd(monitor), POLLIN, 0});
    if (mounts >= 0)
        fds.push_back({mounts, POLLPRI, 0});
    for (;;) {
        const int ready = ::poll(fds.data(), fds.size(), -1);
        if (ready < 0 && errno == EINTR)
            continue;
        if (ready < 0 || (fds[0].revents & (POLLIN | POLLHUP | POLLERR)) != 0)
            break;
        bool changed = false;
        for (std::size_t i = 1; i < fds.size(); ++i) {
            if (fds[i].revents == 0)
                continue;
            if (fds[i].fd == mounts) {
                Drain(mounts);
                changed = true;
            } else if (udev_device* device = ::udev_monitor_receive_device(monitor)) {
                ::udev_device_unref(device);
                changed = true;
            }
        }
        if (changed)
            Notify();
    }
    if (mounts >= 0)
        ::close(mounts);
    if (monitor != nullptr)
        ::udev_monitor_unref(monitor);
    if (context != nullptr)
        ::udev_unref(context);
}
