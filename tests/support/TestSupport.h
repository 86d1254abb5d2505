#pragma once
// Helpers shared by every test program.

// ORQUIL_TEST_SANITIZED: an address or thread sanitizer build (gcc or clang), which cannot run under
// an address-space limit.
#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
#define ORQUIL_TEST_SANITIZED 1
#elif defined(__has_feature)
#if __has_feature(address_sanitizer) || __has_feature(thread_sanitizer)
#define ORQUIL_TEST_SANITIZED 1
#endif
#endif

#include <cstdint>
#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <sys/types.h>
#include <vector>

namespace orquil::test {

/// A fresh folder under the system temporary folder (or in parent), removed with its contents on destruction
/// by the process that made it: a forked child that ends through exit() leaves its parent's folders alone.
class ScopedTempDir {
public:
    ScopedTempDir();
    explicit ScopedTempDir(const std::filesystem::path& parent);
    ~ScopedTempDir();
    ScopedTempDir(const ScopedTempDir&) = delete;
    ScopedTempDir& operator=(const ScopedTempDir&) = delete;

    const std::filesystem::path& path() const { return m_path; }

private:
    std::filesystem::path m_path;
    pid_t m_owner = 0;
};

/// Sets (or, given nullopt, removes) an environment variable for the life of the object, then puts back
/// what was there before.
class ScopedEnv {
public:
    ScopedEnv(std::string name, const std::optional<std::string>& value);
    ~ScopedEnv();
    ScopedEnv(const ScopedEnv&) = delete;
    ScopedEnv& operator=(const ScopedEnv&) = delete;

private:
    std::string m_name;
    std::optional<std::string> m_previous;
};

/// Sets the time zone (TZ; a POSIX zone string needs no zone files) for the life of the object,
/// then puts back the one before.
class ScopedTimeZone {
public:
    explicit ScopedTimeZone(const char* zone);
    ~ScopedTimeZone();
    ScopedTimeZone(const ScopedTimeZone&) = delete;
    ScopedTimeZone& operator=(const ScopedTimeZone&) = delete;

private:
    std::optional<ScopedEnv> m_env;
};

/// The ORQUIL_HOME folder of the running test (fresh for each test).
std::filesystem::path TestHome();

/// Waits for the child to end: its exit code, 128 + the signal that ended it, or -1 when it cannot be waited for.
int WaitForExit(pid_t pid);

/// Runs body in a forked child and returns its exit status (body's result, or 128 + signal).
/// The child never returns into the test framework.
int RunInChild(const std::function<int()>& body);

/// Runs argv[0], an absolute path, with the arguments (no shell) and gives what it wrote to stdout; *status gets
/// its exit code, -1 when it did not exit normally.
std::string RunProgram(const std::vector<std::string>& argv, int* status = nullptr);

/// Whether an outside program is installed and executable.
bool HaveProgram(const std::string& path);

/// Whether a file whose name holds part is mapped into this process.
bool IsMapped(const std::string& part);

/// In a child process: give up root for an unprivileged user, so file permissions apply.
/// Returns false when that is impossible (the caller should skip).
bool DropPrivileges();

/// Path of the running test program, for tests that start a second copy of it.
std::filesystem::path SelfExecutable();

/// Writes text to a file, replacing it.
void WriteFile(const std::filesystem::path& path, const std::string& bytes);
/// Reads a whole file; empty when it cannot be read.
std::string ReadFile(const std::filesystem::path& path);

/// A little-endian EXIF block whose second directory carries a JPEG thumbnail, as cameras write it.
std::vector<std::uint8_t> ExifWithJpegThumbnail(const std::vector<std::uint8_t>& thumbnail);
/// The JPEG file with an APP1 segment holding the EXIF block right after its start marker.
std::vector<std::uint8_t> JpegWithExif(const std::vector<std::uint8_t>& jpeg, const std::vector<std::uint8_t>& exif);

/// Folder of shared sample files, or empty when they are not present (tests then skip).
std::filesystem::path FixturesDir();

} // namespace orquil::test
