#include "core/ElevatedFileCopy.h"

#include "core/ReplaceFileSafely.h"
#include "platform/base/Text.h"
#include "platform/kernel/CommandRunner.h"

#include <filesystem>
#include <system_error>
#include <vector>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace orquil {
namespace {

// pkexec: 126 when the user declined or could not authenticate, 127 when not authorised.
constexpr int kPkexecDeclined = 126;
constexpr int kPkexecNotAuthorised = 127;

bool UsablePath(const std::u16string& path)
{
    return !path.empty() && path.size() <= kMaxElevatedCopyPath && path.find(u'\0') == std::u16string::npos &&
           path.front() == u'/';
}

} // namespace

std::string ElevatedCopyHelperPath()
{
    std::error_code error;
    const std::filesystem::path self = std::filesystem::read_symlink("/proc/self/exe", error);
    return (error ? std::filesystem::path(kElevatedCopyHelperName) : self.parent_path() / kElevatedCopyHelperName).string();
}

bool CopyFileAsAdministrator(HWND, const std::u16string& source, const std::u16string& target)
{
    if (!UsablePath(source) || !UsablePath(target))
        return false;
    const CommandResult run = GetCommandRunner().Run(
        "pkexec", {ElevatedCopyHelperPath(), orquil::text::Utf16ToUtf8(source), orquil::text::Utf16ToUtf8(target)}, {});
    if (!run.started || run.exitStatus == kPkexecDeclined || run.exitStatus == kPkexecNotAuthorised)
        return false;
    return run.exitStatus == 0;
}

int RunElevatedCopy(const std::string& source, const std::string& target)
{
    if (source.empty() || target.empty() || source.front() != '/' || target.front() != '/')
        return 2;
    std::error_code error;
    if (!std::filesystem::is_regular_file(source, error))
        return 1;
    const int in = ::open(source.c_str(), O_RDONLY | O_CLOEXEC);
    if (in < 0)
        return 1;
    struct stat sourceStatus {};
    const bool newTarget = !std::filesystem::exists(target, error);
    SafeFileWriter writer;
    bool ok = ::fstat(in, &sourceStatus) == 0 && writer.Open(orquil::text::Utf8ToUtf16(target));
    // A replaced target keeps its own permissions; a new one takes the source's, so that a program
    // copied in stays a program. Set-id bits and write for others are never handed on.
    if (ok && newTarget)
        ok = ::fchmod(writer.Fd(), sourceStatus.st_mode & 0755) == 0;
    std::vector<char> buffer(1 << 16);
    while (ok) {
        const ssize_t got = ::read(in, buffer.data(), buffer.size());
        if (got < 0) {
            ok = false;
            break;
        }
        if (got == 0)
            break;
        ok = writer.WriteAll(buffer.data(), static_cast<std::size_t>(got));
    }
    ::close(in);
    // An unfinished writer removes its temporary file and leaves the target as it was.
    return ok && writer.Commit() ? 0 : 1;
}

} // namespace orquil
