/*
 * Linux file access for a store: opening, reading and writing whole files, forcing them to disk,
 * and locking byte ranges. Durability is built in layers: SyncTogether runs the fsyncs in
 * parallel, SyncContents and SyncAhead feed it descriptors, and SyncFiles adds the folders.
 * SyncAhead spreads the same work over time, with Start called as files are written and Finish
 * waiting for them all. The sync functions return false with errno describing the first failure,
 * and report completed steps to an optional hook; the lock calls stand apart.
 */
#include "platform/xbase/FileIo.h"

#include "platform/xbase/Codes.h"

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <fcntl.h>
#include <sys/stat.h>
#include <system_error>
#include <thread>
#include <unistd.h>

namespace orquil::xbase::detail {

// O_NOATIME keeps reads from causing access-time updates, but Linux refuses it with EPERM to a
// caller who neither owns the file nor has the privilege. Only that error earns a second try;
// others come back as -1 with errno intact.
int OpenStoreFile(const std::filesystem::path& path, bool readOnly)
{
    const int flags = (readOnly ? O_RDONLY : O_RDWR) | O_CLOEXEC;
    const int fd = ::open(path.c_str(), flags | O_NOATIME);
    if (fd >= 0 || errno != EPERM)
        return fd;
    return ::open(path.c_str(), flags); // not the file's owner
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
        // An empty file succeeds without a read. On failure out may already be resized, so its
        // contents mean nothing then.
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
    // Truncation happens here, before the first byte is written, so a false return can leave a
    // short file in place of the old one.
    int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
    if (fd < 0)
        return false;
    bool ok = true;
    std::uint64_t at = 0;
    for (std::string_view piece : pieces) {
        // Pieces land back to back: sizes 32 and 100 go to offsets 0 and 32. After a failure the
        // remaining writes are skipped.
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
    // Each fetch_add hands out an index once, so threads write different elements of errors and
    // need no lock. errno is per thread, hence it is read in the thread that called fsync.
    std::atomic<std::size_t> next{0};
    auto work = [&] {
        for (std::size_t i; (i = next.fetch_add(1)) < fds.size();)
            errors[i] = ::fsync(fds[i]) == 0 ? 0 : errno;
    };
    std::vector<std::thread> helpers;
    // The caller counts as one of the threads: 40 descriptors give 15 helpers plus this one, and a
    // single descriptor starts none.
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
        // A read-only descriptor is enough: fsync flushes the file's data, whichever descriptor
        // wrote it.
        const int fd = ::open(file.c_str(), O_RDONLY | O_CLOEXEC);
        if (fd < 0) {
            ok = false;
            break;
        }
        fds.push_back(fd);
        // Only a start: the waiting is fsync's, below.
        ::sync_file_range(fd, 0, 0, SYNC_FILE_RANGE_WRITE);
    }
    // A failed open breaks straight to here, so this is its errno, kept before the closes below
    // can change it.
    int saved = errno;
    if (ok) {
        std::vector<int> errors;
        SyncTogether(fds, errors);
        for (std::size_t i = 0; i < fds.size(); ++i) {
            if (errors[i] == 0) {
                ReportRewriteStep(RewriteStep::Synced, files[i]);
            } else if (ok) {
                // First means first in the order of files, not in time; later files are still
                // examined and reported.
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

// A file's fsync need not cover its directory entry, so created or renamed names need the folder
// synced too. An empty path, the parent of a bare file name, means the current directory.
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

// Parallel vectors, one entry per Start; errors holds the errno of a failed open, otherwise 0.
struct SyncAhead::State {
    std::vector<std::filesystem::path> files;
    std::vector<int> fds; // -1 for a file that could not be opened
    std::vector<int> errors;
};

SyncAhead::SyncAhead() : m_state(std::make_unique<State>()) {}

// Waits for anything still pending and drops the result, so a caller that needs the outcome must
// call Finish itself.
SyncAhead::~SyncAhead()
{
    const int saved = errno;
    Finish();
    errno = saved;
}

// An open failure is not returned here but recorded, and makes Finish fail. A successful open
// keeps its descriptor until then.
void SyncAhead::Start(const std::filesystem::path& file)
{
    State& state = *m_state;
    const int fd = ::open(file.c_str(), O_RDONLY | O_CLOEXEC);
    state.files.push_back(file);
    state.fds.push_back(fd);
    state.errors.push_back(fd < 0 ? errno : 0);
    if (fd < 0)
        return;
    // Only the writing: a wait for the disk here would hold up the writing of the next files.
    ::sync_file_range(fd, 0, 0, SYNC_FILE_RANGE_WRITE);
    ReportRewriteStep(RewriteStep::SyncStarted, file);
}

// Paths compare as spelled, without consulting the disk. Files that failed to open count as
// started, and Finish forgets them all.
bool SyncAhead::Started(const std::filesystem::path& file) const
{
    return std::find(m_state->files.begin(), m_state->files.end(), file) != m_state->files.end();
}

bool SyncAhead::Finish()
{
    State& state = *m_state;
    std::vector<int> open;
    for (int fd : state.fds)
        if (fd >= 0)
            open.push_back(fd);
    std::vector<int> errors;
    SyncTogether(open, errors);
    bool ok = true;
    int saved = 0;
    // errors covers only opened files, so synced advances separately from i: with fds 5, -1, 7,
    // the third file takes errors[1].
    for (std::size_t i = 0, synced = 0; i < state.files.size(); ++i) {
        const int error = state.fds[i] >= 0 ? errors[synced++] : state.errors[i];
        if (error == 0) {
            ReportRewriteStep(RewriteStep::Synced, state.files[i]);
        } else if (ok) {
            ok = false;
            saved = error;
        }
        if (state.fds[i] >= 0)
            ::close(state.fds[i]);
    }
    // Emptying the lists makes a repeated Finish, including the destructor's, succeed with nothing
    // to do.
    state.files.clear();
    state.fds.clear();
    state.errors.clear();
    if (!ok)
        errno = saved;
    return ok;
}

// Contents go first, so that folders are synced only once the data is on disk. Each distinct
// parent is synced once: a/x, a/y and b/z give a and b.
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

// These locks belong to the open file description, not the process, so two separate opens conflict
// even within one process. A length of 0 reaches to the end of the file, however far it grows.
int FcntlLock(int fd, short type, std::uint64_t start, std::uint64_t length, bool wait)
{
    struct flock fl {};
    fl.l_type = type;
    fl.l_whence = SEEK_SET;
    fl.l_start = off_t(start);
    fl.l_len = off_t(length);
    while (::fcntl(fd, wait ? F_OFD_SETLKW : F_OFD_SETLK, &fl) != 0) {
        // A signal can interrupt the wait; the request is simply made again.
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
    // F_OFD_GETLK takes no lock: it overwrites fl with a conflicting one, or sets only l_type to
    // F_UNLCK when there is none. The answer can be outdated as soon as it returns.
    return fl.l_type != F_UNLCK;
}

} // namespace orquil::xbase::detail
