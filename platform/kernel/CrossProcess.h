#pragma once
// Internal to platform/kernel: the files and POSIX objects behind names that other
// processes share. Every object name maps into the runtime folder (which follows
// ORQUIL_HOME) and never outside it: the file name is a cleaned-up copy of the name
// plus a hash of the folder and the whole name, so any name is safe and distinct.

#include "platform/base/WinTypes.h"

#include <filesystem>
#include <semaphore.h>
#include <string>

namespace orquil::kernel {

struct ObjectName {
    /// Key of the in-process name table: runtime folder and name.
    std::string key;
    std::filesystem::path folder;
    /// File name stem inside folder.
    std::string stem;
    /// POSIX semaphore name: "/orquil-<uid>-<hash>" as mapped; an open semaphore's is the random
    /// one drawn when it was made ("/orquil-<uid>-<128 random bits>"), kept in its presence file.
    std::string semaphoreName;
};

/// Maps a non-empty object name; false with the last error set when it cannot be used.
bool MapObjectName(LPCWSTR name, ObjectName& out);

/// An open file descriptor, closed (and its locks dropped) on destruction.
class FileHandle {
public:
    FileHandle() = default;
    explicit FileHandle(int fd) : m_fd(fd) {}
    ~FileHandle();
    FileHandle(FileHandle&& other) noexcept : m_fd(other.m_fd) { other.m_fd = -1; }
    FileHandle& operator=(FileHandle&& other) noexcept;
    FileHandle(const FileHandle&) = delete;
    FileHandle& operator=(const FileHandle&) = delete;

    int get() const { return m_fd; }
    explicit operator bool() const { return m_fd >= 0; }

private:
    int m_fd = -1;
};

/// The files of a named mutex: a shared lock on the presence file while this process has
/// it open, an exclusive lock on the owner file while a thread of this process owns it.
struct SharedMutexFiles {
    SharedMutexFiles() = default;
    /// The last process to close the mutex removes its files.
    ~SharedMutexFiles();
    SharedMutexFiles(SharedMutexFiles&&) = default;
    SharedMutexFiles& operator=(SharedMutexFiles&&) = default;

    ObjectName name;
    FileHandle presence;
    FileHandle owner;
    /// No other process had it open.
    bool created = false;
};

/// Opens (create) or only attaches to (not create) a named mutex's files.
bool OpenSharedMutex(const ObjectName& name, bool create, SharedMutexFiles& out);
/// Takes the owner lock without blocking; false when another process owns the mutex.
bool TryLockOwner(const FileHandle& owner);
void UnlockOwner(const FileHandle& owner);

struct SharedSemaphore {
    SharedSemaphore() = default;
    /// Closes the semaphore; the last process to close it removes it.
    ~SharedSemaphore();
    SharedSemaphore(SharedSemaphore&& other) noexcept;
    SharedSemaphore& operator=(SharedSemaphore&&) = delete;

    ObjectName name;
    FileHandle presence;
    sem_t* semaphore = SEM_FAILED;
    LONG maximum = 0;
    bool created = false;
};

/// Opens or creates a named semaphore. The first process to open it (no other holds it)
/// starts it afresh at initialCount, so counts held by crashed processes do not linger.
bool OpenSharedSemaphore(const ObjectName& name, bool create, LONG initialCount, LONG maximumCount,
                         SharedSemaphore& out);
/// Adds count unless that passes maximum; serialised between processes.
BOOL ReleaseSharedSemaphore(const SharedSemaphore& shared, LONG count, LONG* previousCount);

} // namespace orquil::kernel
