/*
 * Implements the folder and file helpers on POSIX calls while keeping a Windows-style contract:
 * results are 1 or 0, and the errno of a failed system call is translated into the last error.
 * UTF-16 paths become UTF-8 through Native before they reach the system. The folder-creating
 * functions built on BuildFolderPath share one walker, BuildNative; tree deletion recurses over
 * open folder handles in DeleteContents; free names are found by probing candidates with IsFree.
 * The file keeps no state of its own between calls.
 */
#include "core/FileSystem.h"

#include "core/MessageBoxes.h"
#include "core/ReplaceFileSafely.h"
#include "platform/base/LastError.h"
#include "platform/base/SpecialFolders.h"
#include "platform/base/StoreFolders.h"
#include "platform/base/Text.h"
#include "platform/base/TimeConv.h"
#include "platform/base/WinError.h"
#include "platform/lang/LanguageBundle.h"

#include <QFile>

#include <cerrno>
#include <charconv>
#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

namespace {

std::string Native(std::u16string_view path)
{
    return orquil::text::Utf16ToUtf8(path);
}

// Walks the path segment by segment and creates what is missing; empty segments are skipped, so
// "/a//b" tries "/a" and then "/a/b". The check uses stat, which follows links, so a link to a
// folder counts as a folder.
int BuildNative(const std::string& path)
{
    std::string built;
    std::size_t start = 0;
    if (!path.empty() && path.front() == '/') {
        built = "/";
        start = 1;
    }
    while (start <= path.size()) {
        std::size_t end = path.find('/', start);
        if (end == std::string::npos)
            end = path.size();
        if (end > start) {
            if (!built.empty() && built.back() != '/')
                built += '/';
            built.append(path, start, end - start);
            struct stat st;
            if (::stat(built.c_str(), &st) != 0) {
                // EEXIST is accepted because another process may have made the folder between the
                // stat and this call.
                if (::mkdir(built.c_str(), 0777) != 0 && errno != EEXIST) {
                    orquil::SetLastErrorFromErrno();
                    return 0;
                }
            } else if (!S_ISDIR(st.st_mode)) {
                // A file of that name is no folder: report it rather than success.
                const bool last = path.find_first_not_of('/', end) == std::string::npos;
                // Trailing slashes still count as the last segment: a plain file "x" gives
                // ERROR_ALREADY_EXISTS for "/a/x/", but ERROR_PATH_NOT_FOUND for "/a/x/y".
                SetLastError(last ? ERROR_ALREADY_EXISTS : ERROR_PATH_NOT_FOUND);
                return 0;
            }
        }
        start = end + 1;
    }
    return 1;
}

// Deletes the entries of an open folder; false when anything stays. Links are unlinked, never
// followed, and every step works relative to the folder's own handle.
bool DeleteContents(int folderFd, int depth)
{
    // This function owns folderFd from here on: once fdopendir succeeds, closedir closes the
    // descriptor, and on failure it is closed by hand. Callers must not close it again.
    DIR* dir = ::fdopendir(folderFd);
    if (!dir) {
        ::close(folderFd);
        return false;
    }
    bool ok = true;
    while (const dirent* entry = ::readdir(dir)) {
        const std::string_view name = entry->d_name;
        if (name == "." || name == "..")
            continue;
        struct stat st;
        if (::fstatat(folderFd, entry->d_name, &st, AT_SYMLINK_NOFOLLOW) != 0) {
            ok = false;
            continue;
        }
        if (S_ISDIR(st.st_mode)) {
            // O_NOFOLLOW makes the open fail if the entry was swapped for a link after fstatat saw
            // a folder, so deletion cannot wander outside the tree.
            const int child = ::openat(folderFd, entry->d_name, O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
            // Each level keeps one descriptor open, and the recursion stops past depth 4096. In
            // that case the recursive call never took over child, so it is closed here. An entry
            // that fails is skipped and the rest are still deleted.
            if (child < 0 || depth > 4096 || !DeleteContents(child, depth + 1)) {
                if (child >= 0 && depth > 4096)
                    ::close(child);
                ok = false;
                continue;
            }
            if (::unlinkat(folderFd, entry->d_name, AT_REMOVEDIR) != 0)
                ok = false;
        } else if (::unlinkat(folderFd, entry->d_name, 0) != 0) {
            ok = false;
        }
    }
    ::closedir(dir);
    return ok;
}

// The stem ends before the file name's last dot; a leading dot (a hidden name) is no extension.
void SplitName(const std::u16string& path, std::size_t& stemEnd)
{
    const std::size_t slash = path.rfind(u'/');
    const std::size_t nameStart = slash == std::u16string::npos ? 0 : slash + 1;
    // The last dot may belong to a folder: in "/a.b/photo" it lies before nameStart, so the stem
    // is the whole path and the extension is empty.
    const std::size_t dot = path.rfind(u'.');
    stemEnd = (dot != std::u16string::npos && dot > nameStart) ? dot : path.size();
}

// Uses lstat so that a dangling link also counts as taken. A path that cannot be examined, or a
// folder that cannot be opened in prefix mode, counts as free, which lets the loop in
// MakeUniqueFileName end. In prefix mode "photo" is taken as soon as "photo.jpg" exists.
bool IsFree(const std::u16string& candidate, bool prefixMode)
{
    const std::string native = Native(candidate);
    if (!prefixMode) {
        struct stat st;
        return ::lstat(native.c_str(), &st) != 0;
    }
    const std::size_t slash = native.rfind('/');
    const std::string folder = slash == std::string::npos ? "." : (slash == 0 ? "/" : native.substr(0, slash));
    const std::string prefix = slash == std::string::npos ? native : native.substr(slash + 1);
    DIR* dir = ::opendir(folder.c_str());
    if (!dir)
        return true;
    bool free = true;
    while (const dirent* entry = ::readdir(dir)) {
        if (std::string_view(entry->d_name).starts_with(prefix)) {
            free = false;
            break;
        }
    }
    ::closedir(dir);
    return free;
}

// Empty when the link cannot be read; GetCommonAppDataFolder turns that into its failure result.
std::string ProgramFolder()
{
    std::error_code ec;
    const auto exe = std::filesystem::read_symlink("/proc/self/exe", ec);
    return ec ? std::string() : exe.parent_path().string();
}

} // namespace

int BuildFolderPath(std::u16string_view path)
{
    return BuildNative(Native(path));
}

int BuildFolderPathA(std::string_view path)
{
    return BuildNative(std::string(path));
}

int CreateFolderPath(std::u16string_view path, bool quiet)
{
    const int result = BuildFolderPath(path);
    if (!result && !quiet)
        ShowLastErrorMessage(nullptr, u"New Folder Failed");
    return result;
}

int CreateFolderPathA(std::string_view path, bool quiet)
{
    // The bytes go to the file system as they are: a name that is not UTF-8 is no other name.
    const int result = BuildFolderPathA(path);
    if (!result && !quiet)
        ShowLastErrorMessage(nullptr, u"New Folder Failed");
    return result;
}

int CreateFolderPathWithErrorBox(std::u16string_view path, HINSTANCE module, HWND owner)
{
    const int result = BuildFolderPath(path);
    if (!result)
        ShowLastErrorBox(module, owner, 3001);
    return result;
}

int CreateDirectoryTree(std::u16string_view path, mode_t mode)
{
    std::string native = Native(path);
    // Without this, the loop below would itself create the final folder of "/a/b/", and the last
    // mkdir would then fail because it exists.
    while (native.size() > 1 && native.back() == '/')
        native.pop_back();
    // Results are ignored here since existing parents fail as a matter of course; a parent that is
    // really missing makes the final mkdir fail. The search starts at 1 to pass over the root
    // slash.
    for (std::size_t slash = native.find('/', 1); slash != std::string::npos; slash = native.find('/', slash + 1))
        ::mkdir(native.substr(0, slash + 1).c_str(), mode);
    if (::mkdir(native.c_str(), mode) != 0) {
        orquil::SetLastErrorFromErrno();
        return 0;
    }
    return 1;
}

int DeleteFolderTree(std::u16string_view path)
{
    const std::string native = Native(path);
    struct stat st;
    if (::lstat(native.c_str(), &st) != 0)
        return errno == ENOENT ? 1 : (orquil::SetLastErrorFromErrno(), 0);
    if (S_ISLNK(st.st_mode)) {
        if (::unlink(native.c_str()) != 0) {
            orquil::SetLastErrorFromErrno();
            return 0;
        }
        return 1;
    }
    const int fd = ::open(native.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
    if (fd < 0) {
        orquil::SetLastErrorFromErrno();
        return 0;
    }
    // The result is not needed: if anything stayed behind, rmdir fails and supplies the error. The
    // call also closes fd.
    DeleteContents(fd, 0);
    if (::rmdir(native.c_str()) != 0) {
        orquil::SetLastErrorFromErrno();
        return 0;
    }
    return 1;
}

// Returns the path unchanged when it is free. Nothing is created, so the name is not reserved for
// the caller.
std::u16string MakeUniqueFileName(std::u16string_view path, char16_t separator, bool prefixMode)
{
    if (separator == 0)
        separator = u'_';
    std::u16string candidate(path);
    std::size_t stemEnd;
    SplitName(candidate, stemEnd);
    const std::u16string suffix = candidate.substr(stemEnd);
    std::u16string stem = candidate.substr(0, stemEnd);
    const std::size_t nameStart = stem.rfind(u'/') == std::u16string::npos ? 0 : stem.rfind(u'/') + 1;
    // A number already at the end of the name is counted on from.
    std::uint64_t n = 1;
    std::size_t digits = stem.size();
    while (digits > nameStart && stem[digits - 1] >= u'0' && stem[digits - 1] <= u'9')
        --digits;
    // Only digits that follow the separator, with something in front of them in the name, are a
    // counter: "photo_7.jpg" continues with "photo_8.jpg", while "2024.jpg" becomes "2024_2.jpg".
    // Runs longer than nine digits stay part of the name, so "img_1234567890" becomes
    // "img_1234567890_2".
    if (digits < stem.size() && digits > nameStart && stem[digits - 1] == separator && stem.size() - digits <= 9) {
        n = 0;
        for (std::size_t i = digits; i < stem.size(); ++i)
            n = n * 10 + static_cast<std::uint64_t>(stem[i] - u'0');
        stem.erase(digits - 1);
    }
    while (!IsFree(candidate, prefixMode)) {
        ++n;
        candidate = stem + separator + orquil::text::Utf8ToUtf16(std::to_string(n)) + suffix;
    }
    return candidate;
}

int IsFolderWritable(std::u16string_view folder)
{
    std::string pattern = Native(folder);
    if (pattern.empty())
        return 0;
    if (pattern.back() != '/')
        pattern += '/';
    pattern += "zelXXXXXX";
    // Really creating a file also catches read-only mounts and access rules that permission bits
    // do not show. mkstemp writes the chosen name back into pattern, which the unlink needs.
    const int fd = ::mkstemp(pattern.data());
    if (fd < 0) {
        orquil::SetLastErrorFromErrno();
        return 0;
    }
    ::close(fd);
    ::unlink(pattern.c_str());
    return 1;
}

int GetTempFileInTempFolder(std::u16string& destination, std::u16string_view prefix)
{
    destination.clear();
    // At most three UTF-16 units of the prefix are used. The 4 passed to mkstemps is the length of
    // ".tmp", which must follow the X characters directly.
    std::string pattern = orquil::TempFolder().string() + "/" + Native(prefix.substr(0, 3)) + "XXXXXX.tmp";
    const int fd = ::mkstemps(pattern.data(), 4);
    if (fd < 0) {
        orquil::SetLastErrorFromErrno();
        return 0;
    }
    ::close(fd);
    destination = orquil::text::Utf8ToUtf16Lossless(pattern);
    return 1;
}

int GetTempFolderInTempFolder(std::u16string& destination, std::u16string_view prefix)
{
    // The converted string is a temporary that lives until the call returns, so the view passed on
    // stays valid.
    return GetTempFolderInFolder(destination, orquil::text::Utf8ToUtf16Lossless(orquil::TempFolder().string()), prefix);
}

int GetTempFolderInFolder(std::u16string& destination, std::u16string_view folder, std::u16string_view prefix)
{
    destination.clear();
    std::string pattern = Native(folder);
    if (pattern.empty()) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return 0;
    }
    if (pattern.back() != '/')
        pattern += '/';
    pattern += Native(prefix) + "-XXXXXX";
    if (::mkdtemp(pattern.data()) == nullptr) {
        orquil::SetLastErrorFromErrno();
        return 0;
    }
    // Set only after mkdtemp has replaced the X characters, so a failure leaves the destination
    // empty.
    destination = orquil::text::Utf8ToUtf16Lossless(pattern);
    return 1;
}

int GetFileTimeAndSize(std::u16string_view path, FILETIME* lastWrite, std::uint64_t* size)
{
    const int fd = ::open(Native(path).c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) {
        orquil::SetLastErrorFromErrno();
        return 0;
    }
    struct stat st;
    const bool ok = ::fstat(fd, &st) == 0;
    ::close(fd);
    if (!ok) {
        orquil::SetLastErrorFromErrno();
        return 0;
    }
    // A time that cannot be converted is reported as zero and does not fail the call; either
    // output pointer may be null.
    if (lastWrite && !orquil::time::TimespecToFileTime(st.st_mtim, *lastWrite))
        *lastWrite = FILETIME{};
    if (size)
        *size = static_cast<std::uint64_t>(st.st_size);
    return 1;
}

// Without create, the path is returned even if the folder does not exist. When creation fails, the
// result is the bare program folder, without the two sub-folders, and still counts as success.
int GetCommonAppDataFolder(HINSTANCE, std::u16string_view first, std::u16string_view second,
                           std::u16string& destination, bool create)
{
    const std::filesystem::path common = orquil::store::MachineFolder();
    if (!common.empty()) {
        destination = orquil::text::Utf8ToUtf16Lossless((common / Native(first) / Native(second)).string());
        if (!create || BuildFolderPath(destination))
            return 1;
    }
    const std::string program = ProgramFolder();
    destination = orquil::text::Utf8ToUtf16Lossless(program);
    return program.empty() ? 0 : 1;
}

int WriteResourceToFile(HINSTANCE module, UINT resource, std::u16string_view path)
{
    if (module && module != orquil::lang::GetResourceHandle()) {
        SetLastError(ERROR_INVALID_HANDLE);
        return 0;
    }
    QFile file(orquil::lang::BundleFilePath(QStringLiteral("data/%1").arg(resource)));
    if (!file.open(QIODevice::ReadOnly)) {
        SetLastError(ERROR_FILE_NOT_FOUND);
        return 0;
    }
    // The resource is read in full before the writer opens the target, so a missing resource never
    // touches an existing file.
    const QByteArray bytes = file.readAll();
    SafeFileWriter writer;
    if (!writer.Open(path) || !writer.WriteAll(bytes.constData(), static_cast<std::size_t>(bytes.size())))
        return 0;
    return writer.Commit() ? 1 : 0;
}
