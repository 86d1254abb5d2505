#include "platform/kernel/CrossProcess.h"

#include "platform/base/LastError.h"
#include "platform/base/StoreFolders.h"
#include "platform/base/Text.h"
#include "platform/base/WinError.h"

#include <algorithm>
#include <cerrno>
#include <charconv>
#include <climits>
#include <fcntl.h>
#include <random>
#include <string>
#include <string_view>
#include <sys/file.h>
#include <sys/random.h>
#include <sys/stat.h>
#include <unistd.h>

namespace orquil::kernel {
namespace {

// Short enough for readable file names; the hash keeps longer names distinct.
constexpr std::size_t kReadablePartLength = 64;

std::uint64_t Fnv1a64(std::string_view bytes)
{
    std::uint64_t hash = 14695981039346656037ull;
    for (unsigned char c : bytes) {
        hash ^= c;
        hash *= 1099511628211ull;
    }
    return hash;
}

std::string Hex64(std::uint64_t value)
{
    char text[17] = {};
    auto [end, ec] = std::to_chars(text, text + 16, value, 16);
    (void)ec;
    std::string digits(text, end);
    return std::string(16 - digits.size(), '0') + digits;
}

std::string ReadablePart(std::string_view utf8)
{
    std::string part;
    for (char c : utf8.substr(0, kReadablePartLength)) {
        bool plain = (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '-';
        part += plain ? c : '_';
    }
    return part;
}

bool SetErrorFromErrno(int err)
{
    SetLastError(orquil::ErrnoToWinError(err));
    return false;
}

// The runtime folder must be ours alone, or another user could plant or read our objects.
bool CheckPrivateFolder(const std::filesystem::path& folder)
{
    if (!orquil::store::EnsureFolder(folder)) {
        SetLastError(ERROR_PATH_NOT_FOUND);
        return false;
    }
    struct stat info {};
    if (::lstat(folder.c_str(), &info) != 0)
        return SetErrorFromErrno(errno);
    // Ours and closed to everyone else: another user must not even list the objects' names.
    if (!S_ISDIR(info.st_mode) || info.st_uid != ::geteuid() || (info.st_mode & 077) != 0) {
        SetLastError(ERROR_ACCESS_DENIED);
        return false;
    }
    return true;
}

FileHandle OpenFile(const std::filesystem::path& path, bool create)
{
    int flags = O_RDWR | O_CLOEXEC | O_NOFOLLOW | (create ? O_CREAT : 0);
    int fd;
    do {
        fd = ::open(path.c_str(), flags, 0600);
    } while (fd < 0 && errno == EINTR);
    return FileHandle(fd);
}

bool Flock(int fd, int operation)
{
    int result;
    do {
        result = ::flock(fd, operation);
    } while (result != 0 && errno == EINTR);
    return result == 0;
}

// Serialises creation, opening and releasing of named objects among all processes
// (and threads: each holder opens the file anew, and flock locks of separate opens conflict).
class FolderGuard {
public:
    explicit FolderGuard(const std::filesystem::path& folder) : m_file(OpenFile(folder / "kernel-objects.lock", true))
    {
        m_locked = m_file && Flock(m_file.get(), LOCK_EX);
        if (!m_locked)
            SetErrorFromErrno(errno);
    }
    bool locked() const { return m_locked; }

private:
    FileHandle m_file;
    bool m_locked = false;
};

// A shared lock on the presence file marks "this process has the object open". Whoever
// gets an exclusive lock at once is alone with it: the object is new (or stale).
bool OpenPresence(const std::filesystem::path& path, bool create, FileHandle& out, bool& alone)
{
    FileHandle file = OpenFile(path, create);
    if (!file) {
        if (errno == ENOENT)
            SetLastError(ERROR_FILE_NOT_FOUND);
        else
            SetErrorFromErrno(errno);
        return false;
    }
    struct stat info {};
    if (::fstat(file.get(), &info) != 0 || !S_ISREG(info.st_mode) || info.st_uid != ::geteuid()) {
        SetLastError(ERROR_ACCESS_DENIED);
        return false;
    }
    alone = Flock(file.get(), LOCK_EX | LOCK_NB);
    if (alone && !create) {
        SetLastError(ERROR_FILE_NOT_FOUND);
        return false;
    }
    if (!Flock(file.get(), LOCK_SH))
        return SetErrorFromErrno(errno);
    out = std::move(file);
    return true;
}

// A semaphore's system name, drawn at random when it is made: /dev/shm is shared by every user,
// and a name computed from public strings could be taken there first. Its openers read it from
// the presence file in the private runtime folder.
std::string FreshSemaphoreName()
{
    unsigned char bytes[16];
    if (::getrandom(bytes, sizeof bytes, 0) != static_cast<ssize_t>(sizeof bytes)) {
        std::random_device device;
        for (unsigned char& byte : bytes)
            byte = static_cast<unsigned char>(device());
    }
    static constexpr char kHex[] = "0123456789abcdef";
    std::string name = "/orquil-" + std::to_string(::geteuid()) + "-";
    for (unsigned char byte : bytes) {
        name += kHex[byte >> 4];
        name += kHex[byte & 15];
    }
    return name;
}

bool IsSemaphoreName(std::string_view name)
{
    if (name.size() < 2 || name.size() > 200 || name.front() != '/')
        return false;
    return std::all_of(name.begin() + 1, name.end(), [](char c) {
        return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || c == '-';
    });
}

// The presence file holds "<maximum> <system name>".
bool WritePresence(int fd, LONG maximum, const std::string& semaphoreName)
{
    char number[16];
    auto [end, ec] = std::to_chars(number, number + sizeof number, maximum);
    (void)ec;
    const std::string text = std::string(number, end) + " " + semaphoreName;
    return ::ftruncate(fd, 0) == 0 && ::pwrite(fd, text.data(), text.size(), 0) == static_cast<ssize_t>(text.size());
}

/// The maximum and, when the file names one, the system name.
bool ReadPresence(int fd, LONG& maximum, std::string& semaphoreName)
{
    char text[256];
    const ssize_t length = ::pread(fd, text, sizeof text, 0);
    if (length <= 0)
        return false;
    const std::string_view all(text, static_cast<std::size_t>(length));
    const std::size_t blank = all.find(' ');
    const std::string_view number = all.substr(0, blank);
    LONG value = 0;
    auto [end, ec] = std::from_chars(number.data(), number.data() + number.size(), value);
    if (ec != std::errc() || end != number.data() + number.size() || value <= 0)
        return false;
    maximum = value;
    if (blank != std::string_view::npos && IsSemaphoreName(all.substr(blank + 1)))
        semaphoreName = all.substr(blank + 1);
    return true;
}

// A semaphore of that name made by another user must not be used: /dev/shm is shared.
bool SemaphoreIsOurs(const std::string& semaphoreName)
{
    struct stat info {};
    std::string path = "/dev/shm/sem." + semaphoreName.substr(1);
    if (::stat(path.c_str(), &info) != 0)
        return true; // another shm location: sem_open's own 0600 mode protects it
    return info.st_uid == ::geteuid();
}

} // namespace

FileHandle::~FileHandle()
{
    if (m_fd >= 0)
        ::close(m_fd);
}

FileHandle& FileHandle::operator=(FileHandle&& other) noexcept
{
    if (this != &other) {
        if (m_fd >= 0)
            ::close(m_fd);
        m_fd = other.m_fd;
        other.m_fd = -1;
    }
    return *this;
}

bool MapObjectName(LPCWSTR name, ObjectName& out)
{
    std::u16string_view view(name);
    if (view.size() > static_cast<std::size_t>(MAX_PATH)) {
        SetLastError(ERROR_FILENAME_EXCED_RANGE);
        return false;
    }
    std::string utf8 = orquil::text::Utf16ToUtf8(view);
    out.folder = orquil::store::RuntimeFolder();
    out.key = out.folder.string();
    out.key += '\0';
    out.key += utf8;
    std::string hash = Hex64(Fnv1a64(out.key));
    out.stem = ReadablePart(utf8) + "-" + hash;
    out.semaphoreName = "/orquil-" + std::to_string(::geteuid()) + "-" + hash;
    return true;
}

bool OpenSharedMutex(const ObjectName& name, bool create, SharedMutexFiles& out)
{
    if (!CheckPrivateFolder(name.folder))
        return false;
    FolderGuard guard(name.folder);
    if (!guard.locked())
        return false;
    bool alone = false;
    if (!OpenPresence(name.folder / (name.stem + ".mutex"), create, out.presence, alone))
        return false;
    out.owner = OpenFile(name.folder / (name.stem + ".mutex-owner"), true);
    if (!out.owner) {
        out.presence = FileHandle();
        return SetErrorFromErrno(errno);
    }
    out.created = alone;
    out.name = name;
    return true;
}

SharedMutexFiles::~SharedMutexFiles()
{
    if (!presence)
        return;
    FolderGuard guard(name.folder);
    if (guard.locked() && Flock(presence.get(), LOCK_EX | LOCK_NB)) {
        ::unlink((name.folder / (name.stem + ".mutex")).c_str());
        ::unlink((name.folder / (name.stem + ".mutex-owner")).c_str());
    }
    presence = FileHandle();
    owner = FileHandle();
}

SharedSemaphore::SharedSemaphore(SharedSemaphore&& other) noexcept
    : name(std::move(other.name)), presence(std::move(other.presence)), semaphore(other.semaphore),
      maximum(other.maximum), created(other.created)
{
    other.semaphore = SEM_FAILED;
}

SharedSemaphore::~SharedSemaphore()
{
    if (semaphore == SEM_FAILED)
        return;
    FolderGuard guard(name.folder);
    if (guard.locked() && presence && Flock(presence.get(), LOCK_EX | LOCK_NB)) {
        ::sem_unlink(name.semaphoreName.c_str());
        ::unlink((name.folder / (name.stem + ".semaphore")).c_str());
    }
    ::sem_close(semaphore);
    presence = FileHandle();
}

bool TryLockOwner(const FileHandle& owner)
{
    return Flock(owner.get(), LOCK_EX | LOCK_NB);
}

void UnlockOwner(const FileHandle& owner)
{
    Flock(owner.get(), LOCK_UN);
}

bool OpenSharedSemaphore(const ObjectName& name, bool create, LONG initialCount, LONG maximumCount,
                         SharedSemaphore& out)
{
    if (!CheckPrivateFolder(name.folder))
        return false;
    FolderGuard guard(name.folder);
    if (!guard.locked())
        return false;
    bool alone = false;
    FileHandle presence;
    if (!OpenPresence(name.folder / (name.stem + ".semaphore"), create, presence, alone))
        return false;

    std::string semName = name.semaphoreName;
    sem_t* semaphore = SEM_FAILED;
    LONG maximum = maximumCount;
    const bool described = ReadPresence(presence.get(), maximum, semName);
    if (!alone) {
        if (!described && !create)
            maximum = INT32_MAX;
        semaphore = ::sem_open(semName.c_str(), 0);
        if (semaphore == SEM_FAILED && (errno != ENOENT || !create))
            return SetErrorFromErrno(errno);
    }
    if (semaphore == SEM_FAILED) {
        // New, or left over by processes that all ended: start afresh under a new name.
        ::sem_unlink(semName.c_str());
        semName = FreshSemaphoreName();
        semaphore = ::sem_open(semName.c_str(), O_CREAT | O_EXCL, 0600, static_cast<unsigned>(initialCount));
        if (semaphore == SEM_FAILED)
            return SetErrorFromErrno(errno);
        maximum = maximumCount;
        if (!WritePresence(presence.get(), maximum, semName)) {
            int err = errno;
            ::sem_close(semaphore);
            ::sem_unlink(semName.c_str());
            return SetErrorFromErrno(err);
        }
        alone = true;
    }
    if (!SemaphoreIsOurs(semName)) {
        ::sem_close(semaphore);
        SetLastError(ERROR_ACCESS_DENIED);
        return false;
    }
    out.presence = std::move(presence);
    out.semaphore = semaphore;
    out.maximum = maximum;
    out.created = alone;
    out.name = name;
    out.name.semaphoreName = semName;
    return true;
}

BOOL ReleaseSharedSemaphore(const SharedSemaphore& shared, LONG count, LONG* previousCount)
{
    sem_t* semaphore = shared.semaphore;
    LONG maximum = shared.maximum;
    // Waiters only lower the value, so a check and post under the guard can never pass the maximum.
    FolderGuard guard(shared.name.folder);
    if (!guard.locked())
        return FALSE;
    int value = 0;
    if (::sem_getvalue(semaphore, &value) != 0)
        return SetErrorFromErrno(errno);
    if (count > maximum - value) {
        SetLastError(ERROR_TOO_MANY_POSTS);
        return FALSE;
    }
    for (LONG i = 0; i < count; ++i) {
        if (::sem_post(semaphore) != 0)
            return SetErrorFromErrno(errno);
    }
    if (previousCount)
        *previousCount = value;
    return TRUE;
}

} // namespace orquil::kernel
