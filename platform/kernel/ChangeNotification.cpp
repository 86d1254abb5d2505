/*
 * Offers folder change notifications as waitable handles on top of inotify. Each handle owns one
 * descriptor with one watch; a wait drains the queued events and latches a signal, and what the
 * events say is thrown away. The signal stays set until FindNextChangeNotification clears it, so a
 * caller alternates between waiting and rearming, then closes the handle.
 */
#include "platform/kernel/ChangeNotification.h"

#include "platform/base/LastError.h"
#include "platform/base/Text.h"
#include "platform/base/WinError.h"
#include "platform/kernel/KernelObject.h"

#include <sys/inotify.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <mutex>

namespace {

using orquil::kernel::Acquired;
using orquil::kernel::KernelObject;
using orquil::kernel::ObjectKind;
using orquil::kernel::ThreadContext;

class ChangeNotificationObject : public KernelObject {
public:
    explicit ChangeNotificationObject(int fd) : KernelObject(ObjectKind::ChangeNotification), m_fd(fd) {}
    // Closing the descriptor also removes its watch.
    ~ChangeNotificationObject() override { ::close(m_fd); }

    // inotify raises no wake-up here: waits poll the descriptor.
    bool IsPolled() const override { return true; }
    // Answers from the latch alone; reading the descriptor is left to TryAcquire.
    bool CanAcquire(const ThreadContext&) const override { return m_signalled; }
    Acquired TryAcquire(ThreadContext&) override
    {
        Drain();
        return m_signalled ? Acquired::Yes : Acquired::No;
    }

    /// StateLock held.
    void Rearm() { m_signalled = false; }

private:
    /// Reads what is queued without blocking; any event, the overflow and the folder's own end
    /// included, signals.
    void Drain()
    {
        // Room for 16 events with the longest names (255 bytes and a terminator). A read fails if
        // the buffer cannot hold the next event whole.
        alignas(inotify_event) char buffer[16 * (sizeof(inotify_event) + 256)];
        for (;;) {
            const ssize_t read = ::read(m_fd, buffer, sizeof buffer);
            // The descriptor is non-blocking, so an empty queue ends the loop with -1.
            if (read <= 0)
                return;
            m_signalled = true;
        }
    }

    int m_fd;
    bool m_signalled = false;
};

// The folder's own deletion or move is watched whatever the filter. File and folder names share
// the same events, so asking for one also reports the other.
std::uint32_t InotifyMask(DWORD filter)
{
    std::uint32_t mask = IN_DELETE_SELF | IN_MOVE_SELF | IN_ONLYDIR;
    if (filter & (FILE_NOTIFY_CHANGE_FILE_NAME | FILE_NOTIFY_CHANGE_DIR_NAME))
        mask |= IN_CREATE | IN_DELETE | IN_MOVED_FROM | IN_MOVED_TO;
    if (filter & (FILE_NOTIFY_CHANGE_ATTRIBUTES | FILE_NOTIFY_CHANGE_SECURITY))
        mask |= IN_ATTRIB;
    if (filter & (FILE_NOTIFY_CHANGE_SIZE | FILE_NOTIFY_CHANGE_LAST_WRITE))
        mask |= IN_MODIFY | IN_CLOSE_WRITE;
    if (filter & FILE_NOTIFY_CHANGE_LAST_ACCESS)
        mask |= IN_ACCESS;
    if (filter & FILE_NOTIFY_CHANGE_CREATION)
        mask |= IN_CREATE;
    return mask;
}

std::shared_ptr<ChangeNotificationObject> Lookup(HANDLE handle)
{
    return std::static_pointer_cast<ChangeNotificationObject>(
        orquil::kernel::LookupHandle(handle, ObjectKind::ChangeNotification));
}

} // namespace

HANDLE FindFirstChangeNotificationW(LPCWSTR path, BOOL watchSubtree, DWORD notifyFilter)
{
    if (!path || !*path || notifyFilter == 0) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return INVALID_HANDLE_VALUE;
    }
    // An inotify watch covers a folder's direct entries only, so a subtree request is refused.
    if (watchSubtree) {
        SetLastError(ERROR_NOT_SUPPORTED);
        return INVALID_HANDLE_VALUE;
    }
    const std::string native = orquil::text::Utf16ToUtf8(path);
    struct stat info {};
    if (::stat(native.c_str(), &info) != 0 || !S_ISDIR(info.st_mode)) {
        SetLastError(ERROR_PATH_NOT_FOUND);
        return INVALID_HANDLE_VALUE;
    }
    const int fd = ::inotify_init1(IN_NONBLOCK | IN_CLOEXEC);
    if (fd < 0) {
        orquil::SetLastErrorFromErrno();
        return INVALID_HANDLE_VALUE;
    }
    if (::inotify_add_watch(fd, native.c_str(), InotifyMask(notifyFilter)) < 0) {
        // Saved first, since close may overwrite errno.
        const int error = errno;
        ::close(fd);
        // The folder can still disappear between the stat above and this call.
        SetLastError(error == ENOENT || error == ENOTDIR ? ERROR_PATH_NOT_FOUND : orquil::ErrnoToWinError(error));
        return INVALID_HANDLE_VALUE;
    }
    return orquil::kernel::InsertHandle(std::make_shared<ChangeNotificationObject>(fd));
}

BOOL FindNextChangeNotification(HANDLE handle)
{
    const auto object = Lookup(handle);
    if (!object)
        return FALSE;
    std::lock_guard lock(orquil::kernel::StateLock());
    // Clears only the latch and leaves the queue alone, so a change that arrived since the last
    // wait signals the next one.
    object->Rearm();
    return TRUE;
}

BOOL FindCloseChangeNotification(HANDLE handle)
{
    // Lookup asks for this object kind first, so a handle of another kind is not removed here.
    if (!Lookup(handle) || !orquil::kernel::RemoveHandle(handle)) {
        SetLastError(ERROR_INVALID_HANDLE);
        return FALSE;
    }
    return TRUE;
}
