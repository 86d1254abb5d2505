/*
 * Moves a file or folder into a freedesktop trash folder and records where it came from. Both
 * public functions make their paths absolute and hand them to TrashAs, which lets TrashFor pick a
 * trash on the item's own file system, because the move is a plain rename. It then writes the info
 * file, which claims a name, before it moves the item under that same name.
 */
#include "core/FileTrash.h"

#include "platform/base/LastError.h"
#include "platform/base/StoreFolders.h"
#include "platform/base/Text.h"

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <fcntl.h>
#include <filesystem>
#include <string>
#include <sys/stat.h>
#include <unistd.h>

namespace fs = std::filesystem;

namespace orquil::trash {
namespace {

// A relative XDG_DATA_HOME is ignored and the default below the home folder is used.
fs::path HomeTrash()
{
    const char* dataHome = std::getenv("XDG_DATA_HOME");
    if (dataHome != nullptr && dataHome[0] == '/')
        return fs::path(dataHome) / "Trash";
    return orquil::store::HomeFolder() / ".local/share/Trash";
}

// lstat gives the device of a link itself, since the link is what gets moved. A path that cannot
// be examined yields -1.
dev_t DeviceOf(const fs::path& path)
{
    struct stat info {};
    return ::lstat(path.c_str(), &info) == 0 ? info.st_dev : static_cast<dev_t>(-1);
}

/// The top folder of the file system that holds path.
fs::path MountTop(const fs::path& path)
{
    const dev_t device = DeviceOf(path);
    fs::path top = path.parent_path();
    // With a disk mounted at /mnt/usb, "/mnt/usb/a/b.jpg" starts at /mnt/usb/a, climbs to /mnt/usb
    // and stops there, as /mnt lies on another device.
    while (top.has_parent_path() && top != top.root_path() && DeviceOf(top.parent_path()) == device)
        top = top.parent_path();
    return top;
}

/// The Trash for a file: the home Trash on the home's file system, else "$top/.Trash-$uid".
fs::path TrashFor(const fs::path& file)
{
    fs::path home = HomeTrash();
    std::error_code error;
    // The folder must exist before its device can be compared. If it cannot be made, its device
    // does not match the file's and the trash at the mount's top is used.
    fs::create_directories(home, error);
    if (DeviceOf(home) == DeviceOf(file))
        return home;
    return MountTop(file) / (".Trash-" + std::to_string(::getuid()));
}

/// Percent-encodes a path as the trash info file wants it (slashes kept).
std::string EncodePath(const std::string& path)
{
    std::string out;
    // Works on UTF-8 bytes; unsigned char keeps those above 127 from turning negative in the
    // format, so "ä b" becomes "%C3%A4%20b".
    for (const unsigned char c : path) {
        if ((c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '/' || c == '-' ||
            c == '_' || c == '.' || c == '~') {
            out += static_cast<char>(c);
        } else {
            char hex[4];
            std::snprintf(hex, sizeof hex, "%%%02X", c);
            out += hex;
        }
    }
    return out;
}

std::string DeletionDate()
{
    const std::time_t now = std::time(nullptr);
    std::tm local{};
    ::localtime_r(&now, &local);
    char text[32];
    std::strftime(text, sizeof text, "%Y-%m-%dT%H:%M:%S", &local);
    return text;
}

bool WriteAll(int fd, const std::string& text)
{
    std::size_t done = 0;
    while (done < text.size()) {
        const ssize_t written = ::write(fd, text.data() + done, text.size() - done);
        if (written < 0 && errno == EINTR)
            continue;
        // Zero bytes written also counts as failure, so the loop cannot spin forever.
        if (written <= 0)
            return false;
        done += static_cast<std::size_t>(written);
    }
    return true;
}

} // namespace
} // namespace orquil::trash

using namespace orquil::trash;

namespace {

fs::path AbsoluteItemPath(const std::u16string& path)
{
    std::string native = orquil::text::Utf16ToUtf8(path);
    // A folder named with a trailing separator is still that folder.
    while (native.size() > 1 && native.back() == '/')
        native.pop_back();
    // The path is made absolute without resolving links, so a link is trashed itself. An empty
    // path stays empty and TrashAs rejects it.
    return native.empty() ? fs::path() : fs::absolute(fs::path(native));
}

// Moves file, but takes the name in the trash and the recorded Path from noted, so an item can be
// listed under a path other than its present one.
int TrashAs(const fs::path& file, const fs::path& noted)
{
    struct stat info {};
    if (file.empty() || noted.empty() || ::lstat(file.c_str(), &info) != 0) {
        orquil::SetLastErrorFromErrno();
        return 0;
    }
    const fs::path trash = TrashFor(file);
    std::error_code error;
    fs::create_directories(trash / "files", error);
    fs::create_directories(trash / "info", error);
    ::chmod(trash.c_str(), 0700);

    const std::string stem = noted.filename().string();
    // Names run "photo.jpg", "photo.jpg.2", "photo.jpg.3" and so on, up to 9999.
    for (int attempt = 1; attempt < 10000; ++attempt) {
        const std::string name = attempt == 1 ? stem : stem + "." + std::to_string(attempt);
        const fs::path infoPath = trash / "info" / (name + ".trashinfo");
        // The info file is made first and exclusively: it reserves the name in files/.
        const int fd = ::open(infoPath.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
        if (fd < 0) {
            if (errno == EEXIST)
                continue;
            return 0;
        }
        const bool written = WriteAll(fd, "[Trash Info]\nPath=" + EncodePath(noted.string()) +
                                              "\nDeletionDate=" + DeletionDate() + "\n");
        ::close(fd);
        const fs::path target = trash / "files" / name;
        // rename would silently replace a file already there, hence the check first;
        // symlink_status makes a dangling link count as present.
        if (written && !fs::exists(fs::symlink_status(target)) && ::rename(file.c_str(), target.c_str()) == 0)
            return 1;
        // The error is stored before the unlink, which could overwrite errno. Removing the info
        // file keeps the trash from listing an item that was never moved.
        orquil::SetLastErrorFromErrno();
        ::unlink(infoPath.c_str());
        if (written && fs::exists(fs::symlink_status(target)))
            continue; // a stale file without its info file holds the name
        return 0;
    }
    return 0;
}

} // namespace

int MoveFileToTrash(const std::u16string& path)
{
    const fs::path file = AbsoluteItemPath(path);
    return TrashAs(file, file);
}

int MoveFileToTrashAs(const std::u16string& path, const std::u16string& originalPath)
{
    return TrashAs(AbsoluteItemPath(path), AbsoluteItemPath(originalPath));
}
