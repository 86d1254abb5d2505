#include "platform/xbase/FileIo.h"

#include "platform/xbase/Codes.h"

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <condition_variable>
#include <mutex>
#include <fcntl.h>
#include <sys/stat.h>
#include <system_error>
#include <thread>
#include <unistd.h>

namespace orquil::xbase::detail {

long ReadSome(int fd, std::uint64_t offset, void* buf, std::size_t size)
{
    auto* p = static_cast<std::uint8_t*>(buf);
    std::size_t done = 0;
    while (done < size) {
        ssize_t n = ::pread(fd, p + done, size - done, off_t(offset + done));
        if (n < 0 && errno == EINTR)
            continue;
        if (n < 0)
            return -1;
        if (n == 0)
            break;
        done += std::size_t(n);
    }
    return long(done);
}

bool ReadAll(int fd, std::uint64_t offset, void* buf, std::size_t size)
{
    return ReadSome(fd, offset, buf, size) == long(size);
}

bool WriteAll(int fd, std::uint64_t offset, const void* buf, std::size_t size)
{
    auto* p = static_cast<const std::uint8_t*>(buf);
    while (size) {
        ssize_t n = ::pwrite(fd, p, size, off_t(offset));
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            return false;
        p += n;
        offset += std::uint64_t(n);
        size -= std::size_t(n);
    }
    return true;
}

bool ReadWholeFile(const std::filesystem::path& path, std::string& out)
{
    int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0)
        return false;
    struct stat st {};
    bool ok = ::fstat(fd, &st) == 0;
    if (ok) {
        out.resize(std::size_t(st.st_size));
        ok = out.empty() || ReadAll(fd, 0, out.data(), out.size());
    }
    ::close(fd);
    return ok;
}

bool WriteWholeFile(const std::filesystem::path& path, std::string_view bytes, bool sync)
{
    return WriteWholeFile(path, std::vector<std::string_view>{bytes}, sync);
}

bool WriteWholeFile(const std::filesystem::path& path, const std::vector<std::string_view>& pieces, bool sync)
{
    int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
    if (fd < 0)
        return false;
    bool ok = true;
    std::uint64_t at = 0;
    for (std::string_view piece : pieces) {
        ok = ok && WriteAll(fd, at, piece.data(), piece.size());
        at += piece.size();
    }
    ok = ok && (!sync || ::fsync(fd) == 0);
    ::close(fd);
    return ok;
}

namespace {

// Waits that overlap share the disk's cache flushes: one after the other, each fsync of a written
// file costs a flush of its own, which on a new catalogue's files was most of its making.
constexpr std::size_t kSyncThreads = 16;

/// fsync of every descriptor, on up to kSyncThreads threads; errors[i] is 0 once fds[i] is
/// synced, else the errno of its failure.
void SyncTogether(const std::vector<int>& fds, std::vector<int>& errors)
{
    errors.assign(fds.size(), EIO);
    std::atomic<std::size_t> next{0};
    auto work = [&] {
        for (std::size_t i; (i = next.fetch_add(1)) < fds.size();)
            errors[i] = ::fsync(fds[i]) == 0 ? 0 : errno;
    };
    std::vector<std::thread> helpers;
    const std::size_t wanted = std::min(fds.size(), kSyncThreads);
    for (std::size_t t = 1; t < wanted; ++t) {
        try {
            helpers.emplace_back(work);
        } catch (const std::system_error&) {
            break; // fewer helpers: this thread takes what they would have
        }
    }
    work();
    for (std::thread& helper : helpers)
        helper.join();
}

} // namespace

bool SyncContents(const std::vector<std::filesystem::path>& files)
{
    std::vector<int> fds;
    bool ok = true;
    for (const auto& file : files) {
        const int fd = ::open(file.c_str(), O_RDONLY | O_CLOEXEC);
        if (fd < 0) {
            ok = false;
            break;
        }
        fds.push_back(fd);
        // Only a start: the waiting is fsync's, below.
        ::sync_file_range(fd, 0, 0, SYNC_FILE_RANGE_WRITE);
    }
    int saved = errno;
    if (ok) {
        std::vector<int> errors;
        SyncTogether(fds, errors);
        for (std::size_t i = 0; i < fds.size(); ++i) {
            if (errors[i] == 0) {
                ReportRewriteStep(RewriteStep::Synced, files[i]);
            } else if (ok) {
                ok = false;
                saved = errors[i];
            }
        }
    }
    for (int fd : fds)
        ::close(fd);
    errno = saved;
    return ok;
}

bool SyncFolder(const std::filesystem::path& folder)
{
    const std::filesystem::path name = folder.empty() ? std::filesystem::path(".") : folder;
    const int fd = ::open(name.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    bool ok = fd >= 0 && ::fsync(fd) == 0;
    const int saved = errno;
    if (fd >= 0)
        ::close(fd);
    errno = saved;
    if (ok)
        ReportRewriteStep(RewriteStep::FolderSynced, name);
    return ok;
}

struct SyncAhead::State {
    struct Job {
        std::filesystem::path file;
        int fd;
        int error; // -1 while its sync runs or waits, then 0 or the errno of its failure
    };
    std::mutex mutex;
    std::condition_variable more;
    std::vector<Job> jobs;
    std::size_t next = 0; // the first job no thread has taken
    std::size_t idle = 0;
    bool finishing = false;
    std::vector<std::thread> threads;

    /// Takes and syncs jobs until none is left and Finish has asked; with wait false, only until none is left.
    void Work(bool wait)
    {
        std::unique_lock lock(mutex);
        for (;;) {
            while (wait && next == jobs.size() && !finishing) {
                ++idle;
                more.wait(lock);
                --idle;
            }
            if (next == jobs.size())
                return;
            const std::size_t i = next++;
            const int fd = jobs[i].fd;
            if (fd < 0)
                continue;
            lock.unlock();
            const int error = ::fsync(fd) == 0 ? 0 : errno;
            lock.lock();
            jobs[i].error = error;
        }
    }
};

SyncAhead::SyncAhead() : m_state(std::make_unique<State>()) {}

SyncAhead::~SyncAhead()
{
    const int saved = errno;
    Finish();
    errno = saved;
}

void SyncAhead::Start(const std::filesystem::path& file)
{
    State& state = *m_state;
    const int fd = ::open(file.c_str(), O_RDONLY | O_CLOEXEC);
    const int error = fd < 0 ? errno : -1;
    if (fd >= 0) {
        // Only a start: the waiting is fsync's, on a thread of the set.
        ::sync_file_range(fd, 0, 0, SYNC_FILE_RANGE_WRITE);
        ReportRewriteStep(RewriteStep::SyncStarted, file);
    }
    std::lock_guard lock(state.mutex);
    state.jobs.push_back({file, fd, error});
    if (fd < 0)
        return;
    if (state.idle > 0) {
        state.more.notify_one();
    } else if (state.threads.size() < kSyncThreads) {
        try {
            state.threads.emplace_back([&state] { state.Work(true); });
        } catch (const std::system_error&) {
            // the threads there are, or Finish itself, take it
        }
    }
}

bool SyncAhead::Started(const std::filesystem::path& file) const
{
    std::lock_guard lock(m_state->mutex);
    return std::any_of(m_state->jobs.begin(), m_state->jobs.end(),
                       [&](const State::Job& job) { return job.file == file; });
}

bool SyncAhead::Finish()
{
    State& state = *m_state;
    {
        std::lock_guard lock(state.mutex);
        state.finishing = true;
    }
    state.more.notify_all();
    state.Work(false);
    for (std::thread& thread : state.threads)
        thread.join();
    state.threads.clear();
    bool ok = true;
    int saved = 0;
    for (const State::Job& job : state.jobs) {
        if (job.error == 0) {
            ReportRewriteStep(RewriteStep::Synced, job.file);
        } else if (ok) {
            ok = false;
            saved = job.error;
        }
        if (job.fd >= 0)
            ::close(job.fd);
    }
    state.jobs.clear();
    state.next = 0;
    state.finishing = false;
    if (!ok)
        errno = saved;
    return ok;
}

bool SyncFiles(const std::vector<std::filesystem::path>& files)
{
    if (!SyncContents(files))
        return false;
    std::vector<std::filesystem::path> folders;
    for (const auto& file : files) {
        std::filesystem::path folder = file.parent_path();
        if (std::find(folders.begin(), folders.end(), folder) == folders.end())
            folders.push_back(std::move(folder));
    }
    for (const auto& folder : folders)
        if (!SyncFolder(folder))
            return false;
    return true;
}

namespace {
RewriteStepHook g_rewriteStepHook = nullptr;
}

void SetRewriteStepHookForTest(RewriteStepHook hook)
{
    g_rewriteStepHook = hook;
}

void ReportRewriteStep(RewriteStep step, const std::filesystem::path& file, const std::filesystem::path& from)
{
    if (g_rewriteStepHook)
        g_rewriteStepHook(step, file, from);
}

int FcntlLock(int fd, short type, std::uint64_t start, std::uint64_t length, bool wait)
{
    struct flock fl {};
    fl.l_type = type;
    fl.l_whence = SEEK_SET;
    fl.l_start = off_t(start);
    fl.l_len = off_t(length);
    while (::fcntl(fd, wait ? F_OFD_SETLKW : F_OFD_SETLK, &fl) != 0) {
        if (errno == EINTR)
            continue;
        return (errno == EAGAIN || errno == EACCES) ? r4locked : e4lock;
    }
    return 0;
}

bool LockHeldElsewhere(int fd, short type, std::uint64_t start, std::uint64_t length)
{
    struct flock fl {};
    fl.l_type = type;
    fl.l_whence = SEEK_SET;
    fl.l_start = off_t(start);
    fl.l_len = off_t(length);
    if (::fcntl(fd, F_OFD_GETLK, &fl) != 0)
        return true; // cannot tell: assume the careful answer
    return fl.l_type != F_UNLCK;
}

} // namespace orquil::xbase::detail
