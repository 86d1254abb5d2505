#include "core/ReplaceFileSafely.h"

#include "platform/base/FileAttributes.h"
#include "platform/base/LastError.h"
#include "platform/base/Text.h"
#include "platform/base/WinError.h"

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <climits>
#include <condition_variable>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <deque>
#include <fcntl.h>
#include <pthread.h>
#include <map>
#include <mutex>
#include <optional>
#include <random>
#include <set>
#include <system_error>
#include <thread>
#include <unordered_map>
#include <vector>
#include <linux/magic.h>
#include <sys/stat.h>
#include <sys/statfs.h>
#include <sys/utsname.h>
#include <sys/xattr.h>
#include <dirent.h>
#include <sys/file.h>
#include <ctime>
#include <cctype>
#include <unistd.h>

namespace {

using orquil::detail::ReplaceStep;

std::atomic<orquil::detail::ReplaceStepHook> g_stepHook{nullptr};
std::atomic<orquil::detail::ReplaceTraceHook> g_traceHook{nullptr};
std::atomic<orquil::detail::BatchFlush> g_batchFlush{orquil::detail::BatchFlush::AsAllowed};

// The outermost batch of this thread and the folders its replacements changed.
thread_local SafeReplaceBatch* t_batch = nullptr;
thread_local std::set<std::string> t_batchFolders;

// What the batch puts in place at its end, the targets it was given (and those of them that did
// not get their new version), and what runs once they all stand.
struct DeferredFile {
    std::string target;
    std::string newFile;
};
struct AfterAction {
    std::string target;
    std::function<void(SafeReplaceBatch::Outcome)> action;
};
thread_local std::map<std::string, std::string> t_deferred; // target, new file
thread_local std::set<std::string> t_deferredTargets;
thread_local std::set<std::string> t_failedTargets;
// The targets a new file took the place of since the batch began (or its last round).
thread_local std::set<std::string> t_replacedTargets;
thread_local std::vector<AfterAction> t_afterActions;
// Each target's native, resolved name, worked out once while a batch is open: the batch hears of
// the same picture several times (the reads before its write, the write, the action after it).
struct PathHash {
    using is_transparent = void;
    std::size_t operator()(std::u16string_view path) const { return std::hash<std::u16string_view>{}(path); }
};
struct ResolvedName {
    std::string target;
    bool openedByName = false; // the caller has just opened the name itself, not following a link
};
thread_local std::unordered_map<std::u16string, ResolvedName, PathHash, std::equal_to<>> t_resolvedTargets;
// The file under each resolved target, where known: a write tells by it that another program
// changed a name since the batch looked it up (a link replaced by a file of its own, or the other
// way), and that the file it read is not the one the cached name would replace. Kept up to date
// with the batch's own renames, so that a second write of a file looks nothing up.
struct FileId {
    dev_t dev = 0;
    ino_t ino = 0;
    bool operator==(const FileId&) const = default;
};
FileId IdOf(const struct stat& st)
{
    return {st.st_dev, st.st_ino};
}
thread_local std::unordered_map<std::string, FileId> t_targetFiles;
thread_local std::unordered_map<std::string, FileId> t_deferredFiles; // target, its pending new file
// The volumes of the files handed to the batch, where one flush of the whole volume may stand for
// a flush of each file: a descriptor on it, opened before any of its files was written out (a
// volume's flush reports the write errors since its descriptor was opened), its files, their bytes.
struct DeferredVolume {
    int fd = -1;
    bool together = false;
    std::size_t files = 0;
    std::uint64_t bytes = 0;
    std::string folder;
};
thread_local std::map<dev_t, DeferredVolume> t_volumes;
thread_local std::unordered_map<std::string, dev_t> t_volumeOfNewFile;

void Step(int step)
{
    if (auto hook = g_stepHook.load())
        hook(step);
}

void Trace(ReplaceStep step, const std::string& path, const std::string& from = {})
{
    if (auto hook = g_traceHook.load())
        hook(step, path, from);
}

bool Exists(const std::string& path)
{
    struct stat st;
    return ::lstat(path.c_str(), &st) == 0;
}

std::string FolderOf(const std::string& path)
{
    const std::size_t slash = path.rfind('/');
    if (slash == std::string::npos)
        return ".";
    return slash == 0 ? "/" : path.substr(0, slash);
}

bool FailWithErrno()
{
    orquil::SetLastErrorFromErrno();
    return false;
}

// Flushes a file's content, or a folder's entries, to the disk.
bool SyncPath(const std::string& path, bool folder)
{
    const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC | (folder ? O_DIRECTORY : 0));
    if (fd < 0)
        return FailWithErrno();
    // A file on a file system that cannot flush files (EINVAL) has nothing more to write.
    const bool ok = ::fsync(fd) == 0 || (!folder && errno == EINVAL);
    if (!ok)
        orquil::SetLastErrorFromErrno();
    ::close(fd);
    if (ok)
        Trace(folder ? ReplaceStep::FolderSynced : ReplaceStep::Synced, path);
    return ok;
}

// Flushes a new file's content to the disk, with the user attributes of the file it replaces.
bool SyncNewFile(const std::string& path, const std::string& target)
{
    const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0)
        return FailWithErrno();
    orquil::CopyUserAttributes(target.c_str(), fd);
    const bool ok = ::fsync(fd) == 0 || errno == EINVAL;
    if (!ok)
        orquil::SetLastErrorFromErrno();
    ::close(fd);
    if (ok)
        Trace(ReplaceStep::Synced, path);
    return ok;
}

// A whole volume's flush reports write errors (Linux 5.8 on) and is whole on the local journalled
// and copy-on-write file systems; elsewhere (network, FUSE, FAT) only a flush of each file is sure.
bool VolumeFlushIsSure(int fd)
{
    static const bool reportsErrors = [] {
        struct utsname name;
        int major = 0, minor = 0;
        return ::uname(&name) == 0 && std::sscanf(name.release, "%d.%d", &major, &minor) == 2 &&
               (major > 5 || (major == 5 && minor >= 8));
    }();
    struct statfs fs;
    if (!reportsErrors || ::fstatfs(fd, &fs) != 0)
        return false;
    switch (static_cast<unsigned long>(fs.f_type)) {
    case EXT4_SUPER_MAGIC: // ext2 and ext3 too
    case XFS_SUPER_MAGIC:
    case BTRFS_SUPER_MAGIC:
    case F2FS_SUPER_MAGIC: return true;
    default: return false;
    }
}

// Notes the volume of a file handed to the batch; true when its descriptor is kept for the
// volume's flush.
bool NoteVolume(int fd, const std::string& path, const struct stat* known)
{
    struct stat st;
    if (known != nullptr)
        st = *known;
    else if (::fstat(fd, &st) != 0)
        return false;
    auto [volume, first] = t_volumes.try_emplace(st.st_dev);
    if (first) {
        volume->second.together = VolumeFlushIsSure(fd);
        volume->second.folder = FolderOf(path);
    }
    if (!volume->second.together)
        return false;
    ++volume->second.files;
    volume->second.bytes += static_cast<std::uint64_t>(st.st_size);
    t_volumeOfNewFile[path] = st.st_dev;
    if (volume->second.fd >= 0)
        return false;
    volume->second.fd = fd;
    return true;
}

// The last file MakeReplacementFile made while a batch is open, still open: handed back to the
// batch, its descriptor serves again instead of an open of the file just written.
struct MadeFile {
    std::string path;
    int fd = -1;
    bool statted = false; // its status since it was written, read by ReplacementFileSize
    struct stat status {};
};
thread_local MadeFile t_lastMade;

void ForgetLastMade()
{
    if (t_lastMade.fd >= 0)
        ::close(t_lastMade.fd);
    t_lastMade = MadeFile{};
}

// A file smaller than this is left for the batch's flush to write out. Asking the disk to start on
// one file costs the writing thread about as much as the disk takes to write tens of KiB, so only a
// larger file gains by overlapping its writing with the work after it.
constexpr off_t kStartWritingFrom = 256 << 10;

// Starts writing a file's content out without waiting for it (the flush still waits), when it is
// large enough to gain by it; the file, when its status could be read.
std::optional<FileId> StartWriting(const std::string& path)
{
    int fd = -1;
    std::optional<struct stat> known;
    if (t_lastMade.fd >= 0 && t_lastMade.path == path) {
        fd = t_lastMade.fd;
        if (t_lastMade.statted)
            known = t_lastMade.status;
        t_lastMade = MadeFile{};
    } else {
        fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
    }
    if (fd < 0)
        return std::nullopt;
    if (struct stat st; !known && ::fstat(fd, &st) == 0)
        known = st;
    const bool kept = known && NoteVolume(fd, path, &*known);
    if (!known || known->st_size >= kStartWritingFrom) {
        ::sync_file_range(fd, 0, 0, SYNC_FILE_RANGE_WRITE);
        Trace(ReplaceStep::WritingStarted, path);
    }
    if (!kept)
        ::close(fd);
    if (!known)
        return std::nullopt;
    return IdOf(*known);
}

// The system's data not yet on its disks (all volumes), in bytes; max when unknown.
std::uint64_t UnwrittenBytes()
{
    std::FILE* info = std::fopen("/proc/meminfo", "re");
    if (info == nullptr)
        return UINT64_MAX;
    std::uint64_t total = 0;
    int found = 0;
    char line[128];
    while (found < 2 && std::fgets(line, sizeof line, info) != nullptr) {
        unsigned long long kib = 0;
        if (std::sscanf(line, "Dirty: %llu kB", &kib) == 1 || std::sscanf(line, "Writeback: %llu kB", &kib) == 1) {
            total += kib * 1024;
            ++found;
        }
    }
    std::fclose(info);
    return found == 2 ? total : UINT64_MAX;
}

// Flushes at once each volume that holds several of the batch's files, when that waits for little
// more than them: the volume's flush writes out every program's data there. The volumes flushed.
std::set<dev_t> FlushVolumesTogether()
{
    std::set<dev_t> flushed;
    const auto mode = g_batchFlush.load();
    std::uint64_t ours = 0;
    std::uint64_t files = 0;
    for (const auto& [device, volume] : t_volumes)
        if (volume.fd >= 0 && volume.files >= 2) {
            ours += volume.bytes;
            files += volume.files;
        }
    // Each file's own flush waits for the disk to empty its cache once; writing 64 KiB of other
    // programs' data costs less than that even on a fast disk.
    const std::uint64_t othersAllowed = files * (64u << 10);
    if (files == 0 || (mode == orquil::detail::BatchFlush::AsAllowed && UnwrittenBytes() > ours + othersAllowed))
        return flushed;
    for (const auto& [device, volume] : t_volumes) {
        if (volume.fd < 0 || volume.files < 2)
            continue;
        if (mode == orquil::detail::BatchFlush::TogetherFails || ::syncfs(volume.fd) != 0)
            continue; // each file is flushed on its own, which tells which one failed
        Trace(ReplaceStep::VolumeSynced, volume.folder);
        flushed.insert(device);
    }
    return flushed;
}

void ForgetVolumes()
{
    for (auto& [device, volume] : t_volumes)
        if (volume.fd >= 0)
            ::close(volume.fd);
    t_volumes.clear();
    t_volumeOfNewFile.clear();
}

bool SyncFolder(const std::string& folder)
{
    return SyncPath(folder, true);
}

bool SyncFile(const std::string& path)
{
    return SyncPath(path, false);
}

// Flushes the files' contents, several at a time: the journal writes the flushes that wait
// together in one commit, where one after the other each waits for a commit of its own. Each
// file's errno (0 once on the disk), as SyncFile would have set it.
std::vector<int> FlushFilesTogether(const std::vector<const std::string*>& paths)
{
    std::vector<int> errors(paths.size(), 0);
    std::atomic<std::size_t> next{0};
    auto flush = [&] {
        for (std::size_t i = next++; i < paths.size(); i = next++) {
            const int fd = ::open(paths[i]->c_str(), O_RDONLY | O_CLOEXEC);
            if (fd < 0) {
                errors[i] = errno;
                continue;
            }
            if (::fsync(fd) != 0 && errno != EINVAL)
                errors[i] = errno;
            ::close(fd);
        }
    };
    constexpr std::size_t kMaxFlushing = 8; // more wait in the same commits and gain nothing
    std::vector<std::thread> others;
    for (std::size_t i = 1; i < std::min(kMaxFlushing, paths.size()); ++i) {
        try {
            others.emplace_back(flush);
        } catch (const std::system_error&) {
            break; // the files left are flushed by the threads already running
        }
    }
    flush();
    for (std::thread& other : others)
        other.join();
    return errors;
}

// The folder's entries flushed now, or by the thread's batch when one is open.
void SyncFolderOrDefer(const std::string& nativePath)
{
    if (t_batch != nullptr)
        t_batchFolders.insert(FolderOf(nativePath));
    else
        SyncFolder(FolderOf(nativePath));
}

bool Rename(const std::string& from, const std::string& to)
{
    if (::rename(from.c_str(), to.c_str()) != 0)
        return false;
    Trace(ReplaceStep::Renamed, to, from);
    return true;
}

// Lets go of the files a batch's renames replaced on threads of their own: dropping the last
// reference to a replaced file frees its blocks, which costs several times the rename (where the
// volume discards freed blocks, a wait on the disk for each). Up to kMaxClosing threads close them
// side by side, as the disk takes their discards together. Holds at most kMaxHeld of them; a batch
// that outruns them waits.
class ReplacedFiles;
std::atomic<ReplacedFiles*> g_replacedFiles{nullptr};

class ReplacedFiles {
public:
    static ReplacedFiles& Instance()
    {
        // A forked child has none of its parent's threads: it starts afresh.
        static const bool afresh = ::pthread_atfork(nullptr, nullptr, [] { g_replacedFiles.store(nullptr); }) == 0;
        (void)afresh;
        ReplacedFiles* instance = g_replacedFiles.load();
        if (instance == nullptr) {
            auto* made = new ReplacedFiles; // never destroyed: its threads outlive exit
            if (g_replacedFiles.compare_exchange_strong(instance, made))
                instance = made;
            else
                delete made;
        }
        return *instance;
    }

    void Release(int fd)
    {
        std::unique_lock lock(m_mutex);
        // Another thread only when no idle one is left for this file, so a trickle keeps to one.
        const std::size_t idle = m_threads - m_closing;
        if (m_threads < kMaxClosing && m_held.size() >= idle) {
            try {
                std::thread([this] { Run(); }).detach();
                ++m_threads;
            } catch (const std::system_error&) {
                if (m_threads == 0) {
                    lock.unlock();
                    ::close(fd);
                    return;
                }
            }
        }
        m_room.wait(lock, [this] { return m_held.size() < kMaxHeld; });
        m_held.push_back(fd);
        m_work.notify_one();
    }

    void WaitUntilReleased()
    {
        std::unique_lock lock(m_mutex);
        m_room.wait(lock, [this] { return m_held.empty() && m_closing == 0; });
    }

private:
    static constexpr std::size_t kMaxHeld = 256;
    static constexpr std::size_t kMaxClosing = 8; // as many as the flushes run side by side

    void Run()
    {
        std::unique_lock lock(m_mutex);
        for (;;) {
            m_work.wait(lock, [this] { return !m_held.empty(); });
            const int fd = m_held.front();
            m_held.pop_front();
            ++m_closing;
            lock.unlock();
            ::close(fd);
            lock.lock();
            --m_closing;
            m_room.notify_all();
        }
    }

    std::mutex m_mutex;
    std::condition_variable m_work;
    std::condition_variable m_room;
    std::deque<int> m_held;
    std::size_t m_closing = 0;
    std::size_t m_threads = 0;
};

// Renames the new file over the target, handing the target's old file to ReplacedFiles.
bool RenameReleasingLater(const std::string& from, const std::string& to)
{
    const int old = ::open(to.c_str(), O_PATH | O_NOFOLLOW | O_CLOEXEC);
    if (!Rename(from, to)) {
        const int error = errno;
        if (old >= 0)
            ::close(old);
        errno = error;
        return false;
    }
    if (old >= 0)
        ReplacedFiles::Instance().Release(old);
    return true;
}

bool Unlink(const std::string& path)
{
    if (::unlink(path.c_str()) != 0)
        return false;
    Trace(ReplaceStep::Removed, path);
    return true;
}

// Copies a file into a temporary file beside the destination (for moves between file systems).
bool CopyBeside(const std::string& from, const std::string& to, SafeFileWriter& writer)
{
    const int in = ::open(from.c_str(), O_RDONLY | O_CLOEXEC);
    if (in < 0)
        return FailWithErrno();
    bool ok = writer.Open(orquil::text::Utf8ToUtf16(to));
    char buffer[65536];
    while (ok) {
        const ssize_t got = ::read(in, buffer, sizeof buffer);
        if (got < 0 && errno == EINTR)
            continue;
        if (got <= 0) {
            ok = got == 0 || FailWithErrno();
            break;
        }
        ok = writer.WriteAll(buffer, static_cast<std::size_t>(got));
    }
    ::close(in);
    return ok;
}

// MoveFile: fails when the destination exists.
bool MoveFileNoReplace(const std::string& from, const std::string& to)
{
    if (::renameat2(AT_FDCWD, from.c_str(), AT_FDCWD, to.c_str(), RENAME_NOREPLACE) == 0) {
        Trace(ReplaceStep::Renamed, to, from);
        return true;
    }
    if (errno == EINVAL || errno == ENOSYS) {
        // The file system cannot refuse to replace: a link can.
        if (::link(from.c_str(), to.c_str()) == 0) {
            Trace(ReplaceStep::Linked, to, from);
            Unlink(from);
            return true;
        }
        if (errno != EXDEV)
            return FailWithErrno();
    } else if (errno != EXDEV) {
        return FailWithErrno();
    }
    if (Exists(to)) {
        SetLastError(ERROR_ALREADY_EXISTS);
        return false;
    }
    SafeFileWriter writer;
    if (!CopyBeside(from, to, writer) || !writer.Commit())
        return false;
    Unlink(from);
    return true;
}

// Moves a file over an existing one in one step.
bool MoveFileReplacing(const std::string& from, const std::string& to)
{
    if (Rename(from, to))
        return true;
    if (errno != EXDEV)
        return FailWithErrno();
    SafeFileWriter writer;
    if (!CopyBeside(from, to, writer) || !writer.Commit())
        return false;
    Unlink(from);
    return true;
}

// A symbolic link's file is replaced where it lies: renaming over the link would put a plain
// file in its place and leave the real one as it was.
// With `file`, the file a name that is no link holds (from the same lookup).
std::string ResolvedTarget(const std::string& path, std::optional<FileId>* file = nullptr)
{
    struct stat st;
    if (::lstat(path.c_str(), &st) != 0)
        return path;
    if (!S_ISLNK(st.st_mode)) {
        if (file != nullptr)
            *file = IdOf(st);
        return path;
    }
    char resolved[PATH_MAX];
    if (::realpath(path.c_str(), resolved) == nullptr)
        return path;
    return resolved;
}

// Looks the name up afresh for the batch.
ResolvedName ResolveForBatch(std::u16string_view path)
{
    std::optional<FileId> file;
    ResolvedName name{ResolvedTarget(orquil::text::Utf16ToUtf8(path), &file)};
    if (file)
        t_targetFiles.insert_or_assign(name.target, *file);
    return name;
}

ResolvedName& CachedTarget(std::u16string_view path)
{
    if (const auto known = t_resolvedTargets.find(path); known != t_resolvedTargets.end())
        return known->second;
    return t_resolvedTargets.emplace(path, ResolveForBatch(path)).first->second;
}

// The target's resolved native name, kept for the rest of the open batch.
std::string BatchTarget(std::u16string_view path)
{
    if (t_batch == nullptr)
        return ResolvedTarget(orquil::text::Utf16ToUtf8(path));
    return CachedTarget(path).target;
}

// The target holds the file (looked up once when the batch does not know what it holds).
bool HoldsFile(const std::string& target, const FileId& file)
{
    auto known = t_targetFiles.find(target);
    if (known == t_targetFiles.end()) {
        struct stat st;
        if (::stat(target.c_str(), &st) != 0)
            return false;
        known = t_targetFiles.insert_or_assign(target, IdOf(st)).first;
    }
    return known->second == file;
}

// A new file took the target's name in this batch: it is the file there now (unknown when the
// batch did not read its status).
void NoteNewFileAt(const std::string& target)
{
    if (const auto made = t_deferredFiles.find(target); made != t_deferredFiles.end()) {
        t_targetFiles.insert_or_assign(target, made->second);
        t_deferredFiles.erase(made);
    } else {
        t_targetFiles.erase(target);
    }
}

// As BatchTarget, for a write that read the file its name led to (`read`, its status): when that
// is not the file the cached name leads to, the name is looked up afresh. Empty (the last error
// set) when the name leads elsewhere still: the file was replaced after the write read it.
std::string BatchTargetOfFileRead(std::u16string_view path, const struct stat& read)
{
    ResolvedName& name = CachedTarget(path);
    if (name.openedByName) {
        // Opened by the name itself just before: what the write read is the file there.
        name.openedByName = false;
        t_targetFiles.insert_or_assign(name.target, IdOf(read));
    }
    if (HoldsFile(name.target, IdOf(read)))
        return name.target;
    // Changed by another program since it was looked up.
    name = ResolveForBatch(path);
    if (HoldsFile(name.target, IdOf(read)))
        return name.target;
    SetLastError(ERROR_SHARING_VIOLATION);
    return {};
}

// How much of a file name a name made from it may keep so that, with `added` bytes more, it fits a
// folder's name limit: all of it, or its start cut before a character's continuation bytes.
std::size_t LengthThatFits(std::string_view name, std::size_t added)
{
    if (name.size() + added <= NAME_MAX)
        return name.size();
    std::size_t keep = NAME_MAX - added;
    while (keep > 0 && (static_cast<unsigned char>(name[keep]) & 0xC0) == 0x80)
        --keep;
    return keep;
}

// Creates a new hidden file beside the target, so that folder listings do not show it half
// written; its descriptor, or -1 (errno set). `known` is the target's status when the caller
// already holds it open, so that it is not looked up again. With `modeOnceWritten` the file is
// made with no more than the target's permission bits and left so: the caller gives it the mode
// once written, and the change is made then only where the made file differs.
int CreateBeside(const std::string& target, std::string& temp, const struct stat* known = nullptr,
                 bool modeOnceWritten = false)
{
    const bool modeLater = modeOnceWritten && known != nullptr && S_ISREG(known->st_mode);
    const std::string folder = FolderOf(target);
    std::string name = target.substr(target.rfind('/') + 1);
    constexpr std::size_t kAdded = 1 + 13 + 4; // "." name "." 12 digits ".tmp"
    name.resize(LengthThatFits(name, kAdded));
    // Seeded once for each thread: a generator made afresh for every file costs more than the
    // write of a small picture's new segments. O_EXCL keeps a clash from reusing a name.
    thread_local std::mt19937_64 random{std::random_device{}()};
    int fd = -1;
    for (int attempt = 0; attempt < 100; ++attempt) {
        char suffix[20];
        std::snprintf(suffix, sizeof suffix, ".%012llx", static_cast<unsigned long long>(random() & 0xFFFFFFFFFFFFull));
        temp = folder + "/." + name + suffix + ".tmp";
        fd = ::open(temp.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, modeLater ? known->st_mode & 0777 : 0666);
        if (fd >= 0 || errno != EEXIST)
            break;
    }
    if (fd < 0) {
        temp.clear();
        return -1;
    }
    struct stat st;
    if (known != nullptr)
        st = *known;
    if ((known != nullptr || ::stat(target.c_str(), &st) == 0) && S_ISREG(st.st_mode)) {
        if (!modeLater)
            ::fchmod(fd, st.st_mode & 07777);
        orquil::CopyUserAttributes(target.c_str(), fd);
    }
    return fd;
}

// True for the names CreateBeside gives: "." + target name (its start when long) + "." + 12 hex digits + ".tmp".
bool IsReplacementName(std::string_view name)
{
    constexpr std::string_view kEnd = ".tmp";
    if (name.size() < 1 + 1 + 13 + kEnd.size() || name.front() != '.' || !name.ends_with(kEnd))
        return false;
    const std::string_view stem = name.substr(0, name.size() - kEnd.size());
    const std::string_view digits = stem.substr(stem.size() - 12);
    return stem[stem.size() - 13] == '.' &&
           std::all_of(digits.begin(), digits.end(), [](char c) { return std::isxdigit(static_cast<unsigned char>(c)); });
}

// New versions a killed writer left in a folder: a writer holds its file locked while it writes,
// and a file made for another to write (MakeReplacementFile) is spared while it was written to
// within the last minute. Each folder is looked through once a process: a kill ends the process,
// so what it left is met by the next one's first save there.
void RemoveStaleReplacementsIn(const std::string& folder)
{
    static std::mutex lock;
    static std::set<std::string> seen;
    {
        std::lock_guard guard(lock);
        if (!seen.insert(folder).second)
            return;
    }
    DIR* dir = ::opendir(folder.c_str());
    if (dir == nullptr)
        return;
    const int dirFd = ::dirfd(dir);
    const std::time_t now = std::time(nullptr);
    while (const dirent* entry = ::readdir(dir)) {
        if (!IsReplacementName(entry->d_name))
            continue;
        const int fd = ::openat(dirFd, entry->d_name, O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC);
        if (fd < 0)
            continue;
        struct stat st {};
        if (::fstat(fd, &st) == 0 && S_ISREG(st.st_mode) && now - st.st_mtime >= 60 &&
            ::flock(fd, LOCK_EX | LOCK_NB) == 0)
            ::unlinkat(dirFd, entry->d_name, 0);
        ::close(fd);
    }
    ::closedir(dir);
}

// A deferred new file takes its target's name; the folder is left to the batch.
bool PutInPlace(const DeferredFile& file)
{
    bool ok = SyncFile(file.newFile);
    if (ok && !Rename(file.newFile, file.target)) {
        orquil::SetLastErrorFromErrno();
        ok = false;
    }
    if (!ok) {
        Unlink(file.newFile);
        t_failedTargets.insert(file.target);
        t_deferredFiles.erase(file.target);
        return false;
    }
    t_batchFolders.insert(FolderOf(file.target));
    t_replacedTargets.insert(file.target);
    NoteNewFileAt(file.target);
    return true;
}

// A replacement made on this thread while its batch is open, for the batch's report.
void NoteReplaced(const std::string& target)
{
    if (t_batch != nullptr) {
        t_replacedTargets.insert(target);
        t_targetFiles.erase(target);
    }
}

// Puts a deferred new file of the resolved target in place now; true when none was pending.
bool SettleTarget(const std::string& target)
{
    const auto pending = t_deferred.find(target);
    if (pending == t_deferred.end())
        return true;
    const DeferredFile file{pending->first, pending->second};
    t_deferred.erase(pending);
    return PutInPlace(file);
}

bool ChooseBackupName(const std::string& target, std::string& backup)
{
    // A target name near the folder's limit lends only its start, so that the suffix fits.
    const std::size_t nameStart = target.rfind('/') + 1;
    const std::string_view name = std::string_view(target).substr(nameStart);
    const auto named = [&](const std::string& suffix) {
        return target.substr(0, nameStart + LengthThatFits(name, suffix.size())) + suffix;
    };
    backup = named(".bak");
    if (!Exists(backup))
        return true;
    for (int n = 1; n <= 999; ++n) {
        backup = named(".bak" + std::to_string(n));
        if (!Exists(backup))
            return true;
    }
    return false;
}

} // namespace

int ReplaceFileSafely(std::u16string_view targetPath, std::u16string_view newFilePath)
{
    const std::string target = orquil::text::Utf16ToUtf8(targetPath);
    const std::string newFile = orquil::text::Utf16ToUtf8(newFilePath);
    if (target.empty() || newFile.empty()) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return 0;
    }
    // A version the batch still holds back would otherwise come over this one at its end.
    if (!SafeReplaceBatch::Settle(targetPath))
        return 0;
    // The new content must be on the disk before it takes the target's name.
    if (!SyncNewFile(newFile, target))
        return 0;
    Step(1);

    struct stat st;
    if (::lstat(target.c_str(), &st) != 0) {
        if (MoveFileNoReplace(newFile, target) && Exists(target)) {
            SyncFolderOrDefer(target);
            NoteReplaced(target);
            return 1;
        }
    } else if (S_ISDIR(st.st_mode)) {
        SetLastError(ERROR_DIRECTORY);
        return 0;
    }

    std::string backup;
    if (!ChooseBackupName(target, backup)) {
        SetLastError(ERROR_ALREADY_EXISTS);
        return 0;
    }
    // A hard link keeps the old version under the backup name while the target name stays
    // taken throughout; where links are not supported the target is renamed instead.
    bool linked = ::link(target.c_str(), backup.c_str()) == 0;
    if (linked) {
        Trace(ReplaceStep::Linked, backup, target);
    } else {
        if (errno != EPERM && errno != ENOTSUP && errno != EOPNOTSUPP && errno != EMLINK && errno != ENOSYS) {
            orquil::SetLastErrorFromErrno();
            return 0;
        }
        if (!MoveFileNoReplace(target, backup))
            return 0;
    }
    if (!Exists(backup)) {
        SetLastError(ERROR_FILE_NOT_FOUND);
        return 0;
    }
    SyncFolderOrDefer(target);
    Step(2);

    if (!MoveFileReplacing(newFile, target) || !Exists(target)) {
        const DWORD reason = GetLastError();
        if (linked)
            Unlink(backup);
        else
            Rename(backup, target);
        SetLastError(reason);
        return 0;
    }
    SyncFolderOrDefer(target);
    NoteReplaced(target);
    Step(3);

    if (!Unlink(backup)) {
        // The new content stands; the old one stays under the backup name.
        orquil::SetLastErrorFromErrno();
        return 0;
    }
    SyncFolderOrDefer(target);
    Step(4);
    return 1;
}

SafeReplaceBatch::SafeReplaceBatch()
{
    if (t_batch == nullptr)
        t_batch = this;
    else
        m_outer = t_batch;
}

SafeReplaceBatch::~SafeReplaceBatch()
{
    if (m_outer != nullptr)
        return;
    Finish();
    t_batch = nullptr;
}

bool SafeReplaceBatch::Finish()
{
    if (m_outer != nullptr)
        return true;
    bool ok = true;
    DWORD reason = 0;
    auto fail = [&] {
        if (ok) {
            ok = false;
            reason = GetLastError();
        }
    };
    // What the actions write is flushed too, until nothing is left.
    while (!t_deferred.empty() || !t_batchFolders.empty() || !t_afterActions.empty()) {
        // Every new file's content first, one after the other (the disk writes them together),
        // then their names: no name is given to content that is not on the disk.
        std::vector<DeferredFile> deferred;
        for (const auto& [target, newFile] : t_deferred)
            deferred.push_back({target, newFile});
        t_deferred.clear();
        // The disk was asked to start writing each large one when it was deferred, so the flushes
        // overlap with one another and with the work on the files after it.
        // Where a volume's one flush put them all on the disk, no file needs its own.
        std::vector<bool> flushed(deferred.size(), false);
        const std::set<dev_t> volumesFlushed = FlushVolumesTogether();
        std::vector<std::size_t> eachOnItsOwn;
        std::vector<const std::string*> eachPath;
        for (std::size_t i = 0; i < deferred.size(); ++i) {
            if (!volumesFlushed.empty()) {
                const auto volume = t_volumeOfNewFile.find(deferred[i].newFile);
                if (volume != t_volumeOfNewFile.end() && volumesFlushed.count(volume->second) != 0) {
                    flushed[i] = true;
                    continue;
                }
            }
            eachOnItsOwn.push_back(i);
            eachPath.push_back(&deferred[i].newFile);
        }
        const std::vector<int> errors = FlushFilesTogether(eachPath);
        // Told in the batch's order, on this thread, as if flushed one after the other.
        for (std::size_t i = 0, own = 0; i < deferred.size(); ++i) {
            if (own < eachOnItsOwn.size() && eachOnItsOwn[own] == i) {
                const int error = errors[own++];
                if (error != 0) {
                    errno = error;
                    orquil::SetLastErrorFromErrno();
                    fail();
                    Unlink(deferred[i].newFile);
                    t_failedTargets.insert(deferred[i].target);
                    t_deferredFiles.erase(deferred[i].target);
                    continue;
                }
                flushed[i] = true;
            }
            Trace(ReplaceStep::Synced, deferred[i].newFile);
        }
        for (std::size_t i = 0; i < deferred.size(); ++i) {
            if (!flushed[i])
                continue;
            if (RenameReleasingLater(deferred[i].newFile, deferred[i].target)) {
                t_batchFolders.insert(FolderOf(deferred[i].target));
                t_replacedTargets.insert(deferred[i].target);
                NoteNewFileAt(deferred[i].target);
            } else {
                orquil::SetLastErrorFromErrno();
                fail();
                Unlink(deferred[i].newFile);
                t_failedTargets.insert(deferred[i].target);
                t_deferredFiles.erase(deferred[i].target);
            }
        }
        ForgetVolumes();
        const std::set<std::string> folders = std::move(t_batchFolders);
        t_batchFolders.clear();
        for (const std::string& folder : folders) {
            if (SyncFolder(folder))
                continue;
            fail();
            // The names may not survive a power cut: not reported as written.
            for (const std::set<std::string>* given : {&t_deferredTargets, &t_replacedTargets})
                for (const std::string& target : *given)
                    if (FolderOf(target) == folder)
                        t_failedTargets.insert(target);
        }
        std::vector<AfterAction> actions = std::move(t_afterActions);
        t_afterActions.clear();
        const std::set<std::string> failed = std::move(t_failedTargets);
        t_failedTargets.clear();
        const std::set<std::string> replaced = std::move(t_replacedTargets);
        t_replacedTargets.clear();
        t_deferredTargets.clear();
        for (AfterAction& after : actions)
            after.action(failed.count(after.target) != 0     ? Outcome::Failed
                         : replaced.count(after.target) != 0 ? Outcome::Replaced
                                                             : Outcome::Untouched);
    }
    t_resolvedTargets.clear();
    t_targetFiles.clear();
    t_deferredFiles.clear();
    ForgetLastMade();
    if (!ok)
        SetLastError(reason);
    return ok;
}

bool SafeReplaceBatch::IsOpen()
{
    return t_batch != nullptr;
}

bool SafeReplaceBatch::Defer(std::u16string_view targetPath, std::u16string_view newFilePath)
{
    if (t_batch == nullptr || targetPath.empty() || newFilePath.empty())
        return false;
    DeferredFile file{BatchTarget(targetPath), orquil::text::Utf16ToUtf8(newFilePath)};
    // A second version of a file waits behind the first, which stands by then.
    SettleTarget(file.target);
    if (const std::optional<FileId> made = StartWriting(file.newFile))
        t_deferredFiles.insert_or_assign(file.target, *made);
    else
        t_deferredFiles.erase(file.target);
    t_deferredTargets.insert(file.target);
    t_deferred[file.target] = file.newFile;
    return true;
}

bool SafeReplaceBatch::Settle(std::u16string_view targetPath)
{
    if (t_deferred.empty())
        return true;
    return SettleTarget(BatchTarget(targetPath));
}

bool SafeReplaceBatch::SettleOpened(std::u16string_view targetPath, bool& settled)
{
    settled = false;
    if (t_batch == nullptr || targetPath.empty())
        return true;
    std::string target = orquil::text::Utf16ToUtf8(targetPath);
    // What was known of the name before (a link it was then) gives way to what the open found.
    ResolvedName opened{target};
    opened.openedByName = true;
    t_resolvedTargets.insert_or_assign(std::u16string(targetPath), std::move(opened));
    if (t_deferred.count(target) == 0)
        return true;
    settled = true;
    return SettleTarget(target);
}

void SafeReplaceBatch::AfterFinish(std::u16string_view targetPath, std::function<void(bool stood)> action)
{
    if (!action)
        return;
    if (t_batch == nullptr) {
        action(true);
        return;
    }
    t_afterActions.push_back({BatchTarget(targetPath),
                              [action = std::move(action)](Outcome outcome) { action(outcome != Outcome::Failed); }});
}

void SafeReplaceBatch::AfterFinishWithOutcome(std::u16string_view targetPath, std::function<void(Outcome)> action)
{
    if (!action)
        return;
    if (t_batch == nullptr) {
        action(Outcome::Untouched);
        return;
    }
    t_afterActions.push_back({BatchTarget(targetPath), std::move(action)});
}

std::u16string MakeReplacementFile(std::u16string_view targetPath, std::u16string& resolvedTarget)
{
    return MakeReplacementFile(targetPath, resolvedTarget, nullptr);
}

std::u16string MakeReplacementFile(std::u16string_view targetPath, std::u16string& resolvedTarget,
                                   const struct stat* targetStatus, ReplacementMode mode)
{
    resolvedTarget.clear();
    if (targetPath.empty() || targetPath.back() == u'/') {
        SetLastError(ERROR_INVALID_NAME);
        return {};
    }
    // Inside a batch the name's resolution may be older than the file the write read: it is
    // checked against that file's status (read here when the caller holds none, in place of the
    // lookup for the mode below).
    struct stat read;
    if (t_batch != nullptr && targetStatus == nullptr &&
        ::stat(orquil::text::Utf16ToUtf8(targetPath).c_str(), &read) == 0)
        targetStatus = &read;
    const std::string target = t_batch != nullptr && targetStatus != nullptr
                                   ? BatchTargetOfFileRead(targetPath, *targetStatus)
                                   : BatchTarget(targetPath);
    if (target.empty())
        return {};
    if (target.back() == '/') {
        SetLastError(ERROR_INVALID_NAME);
        return {};
    }
    std::string temp;
    const int fd = CreateBeside(target, temp, targetStatus, mode == ReplacementMode::OnceWritten);
    if (fd < 0) {
        orquil::SetLastErrorFromErrno();
        return {};
    }
    // Inside a batch the file comes back to it once written (Defer): kept open for that.
    ForgetLastMade();
    if (t_batch != nullptr)
        t_lastMade = MadeFile{temp, fd};
    else
        ::close(fd);
    resolvedTarget = orquil::text::Utf8ToUtf16(target);
    return orquil::text::Utf8ToUtf16(temp);
}

std::int64_t ReplacementFileSize(std::u16string_view newFilePath)
{
    const std::string native = orquil::text::Utf16ToUtf8(newFilePath);
    struct stat st {};
    if (t_lastMade.fd >= 0 && t_lastMade.path == native) {
        if (::fstat(t_lastMade.fd, &st) != 0)
            return -1;
        // Defer notes the file's volume and size from this status, with no second read.
        t_lastMade.status = st;
        t_lastMade.statted = true;
        return st.st_size;
    }
    return !native.empty() && ::stat(native.c_str(), &st) == 0 ? st.st_size : -1;
}

bool KeepReplacementOwnerAndMode(std::u16string_view newFilePath, const struct stat& of)
{
    const std::string native = orquil::text::Utf16ToUtf8(newFilePath);
    const bool last = t_lastMade.fd >= 0 && t_lastMade.path == native;
    struct stat st {};
    if (last && t_lastMade.statted)
        st = t_lastMade.status;
    else if (last ? ::fstat(t_lastMade.fd, &st) != 0 : ::stat(native.c_str(), &st) != 0)
        return false;
    // It was given the mode when it was made: usually nothing is left to change.
    if (st.st_uid == of.st_uid && st.st_gid == of.st_gid && (st.st_mode & 07777) == (of.st_mode & 07777))
        return true;
    // Another owner is kept only where the system lets us; the mode is what matters.
    if (last) {
        [[maybe_unused]] const int ignored = ::fchown(t_lastMade.fd, of.st_uid, of.st_gid);
        return ::fchmod(t_lastMade.fd, of.st_mode & 07777) == 0;
    }
    [[maybe_unused]] const int ignored = ::chown(native.c_str(), of.st_uid, of.st_gid);
    return ::chmod(native.c_str(), of.st_mode & 07777) == 0;
}

int ReplacementFileDescriptor(std::u16string_view newFilePath)
{
    if (t_lastMade.fd < 0 || newFilePath.empty())
        return -1;
    return t_lastMade.path == orquil::text::Utf16ToUtf8(newFilePath) ? t_lastMade.fd : -1;
}

SafeFileWriter::~SafeFileWriter()
{
    Discard();
}

bool SafeFileWriter::Open(std::u16string_view targetPath)
{
    Discard();
    m_target = orquil::text::Utf16ToUtf8(targetPath);
    if (m_target.empty() || m_target.back() == '/') {
        SetLastError(ERROR_INVALID_NAME);
        return false;
    }
    m_fd = CreateBeside(m_target, m_temp);
    if (m_fd < 0) {
        orquil::SetLastErrorFromErrno();
        return false;
    }
    // Held until the new version takes its name, so that nobody takes it for one a killed writer left.
    ::flock(m_fd, LOCK_EX);
    RemoveStaleReplacementsIn(FolderOf(m_target));
    return true;
}

bool SafeFileWriter::WriteAll(const void* data, std::size_t size)
{
    if (m_fd < 0) {
        SetLastError(ERROR_INVALID_HANDLE);
        return false;
    }
    const char* bytes = static_cast<const char*>(data);
    while (size > 0) {
        const ssize_t put = ::write(m_fd, bytes, size);
        if (put < 0) {
            if (errno == EINTR)
                continue;
            return FailWithErrno();
        }
        bytes += put;
        size -= static_cast<std::size_t>(put);
    }
    Trace(ReplaceStep::Written, m_temp);
    return true;
}

bool SafeFileWriter::Commit()
{
    if (m_fd < 0) {
        SetLastError(ERROR_INVALID_HANDLE);
        return false;
    }
    const bool flushed = ::fsync(m_fd) == 0;
    if (!flushed)
        orquil::SetLastErrorFromErrno();
    else
        Trace(ReplaceStep::Synced, m_temp);
    // Renamed while still open and locked (see Open), closed after: once flushed, a close has
    // nothing left to report.
    const bool settled = flushed && SafeReplaceBatch::Settle(orquil::text::Utf8ToUtf16(m_target));
    const bool renamed = settled && Rename(m_temp, m_target);
    if (settled && !renamed)
        orquil::SetLastErrorFromErrno();
    ::close(m_fd);
    m_fd = -1;
    if (!renamed) {
        ::unlink(m_temp.c_str());
        m_temp.clear();
        return false;
    }
    m_temp.clear();
    SyncFolderOrDefer(m_target);
    NoteReplaced(m_target);
    return true;
}

void SafeFileWriter::Discard()
{
    if (m_fd >= 0) {
        ::close(m_fd);
        m_fd = -1;
    }
    if (!m_temp.empty()) {
        ::unlink(m_temp.c_str());
        m_temp.clear();
    }
}

namespace orquil::detail {

void SetReplaceFileSafelyHook(ReplaceStepHook hook)
{
    g_stepHook.store(hook);
}

bool SyncFolderOf(const std::string& nativePath)
{
    return SyncFolder(FolderOf(nativePath));
}

void SetBatchFlushForTest(BatchFlush mode)
{
    g_batchFlush = mode;
}

bool CanFlushVolumeTogether(const std::string& nativePath)
{
    const int fd = ::open(nativePath.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0)
        return false;
    const bool sure = VolumeFlushIsSure(fd);
    ::close(fd);
    return sure;
}

void WaitForReplacedFilesReleased()
{
    ReplacedFiles::Instance().WaitUntilReleased();
}

void SetReplaceTraceHookForTest(ReplaceTraceHook hook)
{
    g_traceHook.store(hook);
}

} // namespace orquil::detail
