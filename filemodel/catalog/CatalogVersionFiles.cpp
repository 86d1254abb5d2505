/*
 * Converts between the major and minor numbers stored on disk and a single generation code, and
 * reads and writes the small binary files that hold them. Readers fetch a fixed number of bytes
 * through one helper, reject a short file, decode little-endian words at fixed offsets and then
 * look up the code, where 0 means unknown. The writer runs the same steps backwards. Two
 * independent helpers empty a folder and join a string list.
 */
#include "filemodel/catalog/CatalogVersionFiles.h"

#include "platform/base/Text.h"

#include <array>
#include <cstring>
#include <fcntl.h>
#include <filesystem>
#include <sys/stat.h>
#include <unistd.h>

namespace {

std::string NativeFile(const std::u16string& path)
{
    return orquil::text::Utf16ToUtf8(path);
}

std::int32_t ReadLe32(const unsigned char* bytes)
{
    // Each byte is widened to unsigned before shifting, so a high top byte cannot overflow a
    // signed int. Bytes 22, 0, 0, 0 give 22 on any host byte order.
    return static_cast<std::int32_t>(static_cast<std::uint32_t>(bytes[0]) | (static_cast<std::uint32_t>(bytes[1]) << 8) |
                                     (static_cast<std::uint32_t>(bytes[2]) << 16) |
                                     (static_cast<std::uint32_t>(bytes[3]) << 24));
}

void WriteLe32(unsigned char* bytes, std::int32_t value)
{
    const auto bits = static_cast<std::uint32_t>(value);
    for (int i = 0; i < 4; ++i)
        bytes[i] = static_cast<unsigned char>(bits >> (8 * i));
}

/// Reads up to size bytes from the start of the file; -1 when it cannot be opened.
ssize_t ReadHead(const std::u16string& path, unsigned char* buffer, std::size_t size)
{
    const int fd = ::open(NativeFile(path).c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0)
        return -1;
    std::size_t filled = 0;
    // A read may deliver fewer bytes than asked for, so it repeats until the buffer is full, the
    // file ends or an error occurs. The count so far is returned even after an error, so callers
    // must compare it with the full size.
    while (filled < size) {
        const ssize_t got = ::read(fd, buffer + filled, size - filled);
        if (got < 0 && errno == EINTR)
            continue;
        if (got <= 0)
            break;
        filled += static_cast<std::size_t>(got);
    }
    ::close(fd);
    return static_cast<ssize_t>(filled);
}

} // namespace

void VersionCodeFromNumbers(std::int32_t major, std::int32_t minor, std::int32_t& code)
{
    // Indexed by the minor number under major 1: 1.12 gives 22, while 1.1 gives 0 and so counts as
    // unknown. Major 0 gives 3 whatever the minor number is.
    static constexpr std::array<std::int32_t, 13> kMinor1 = {4, 0, 5, 7, 8, 9, 11, 13, 15, 17, 19, 20, 22};
    code = 0;
    if (major == 0)
        code = 3;
    else if (major == 1 && minor >= 0 && minor < static_cast<std::int32_t>(kMinor1.size()))
        code = kMinor1[static_cast<std::size_t>(minor)];
}

// Not an exact inverse of VersionCodeFromNumbers, since neighbouring codes share a minor number: 6
// is stored as 1.3 and reads back as 7, and 10 is stored as 1.5 and reads back as 9.
void VersionNumbersFromCode(std::int32_t code, std::int32_t& major, std::int32_t& minor)
{
    // Generations that changed nothing on disk are written like their neighbour.
    static constexpr std::array<std::int32_t, 23> kMinorOf = {
        -1, -1, -1, 0, 0, 2, 3, 3, 4, 5, 5, 6, 6, 7, 7, 8, 9, 9, 10, 10, 11, 12, 12};
    major = 0;
    minor = 0;
    if (code < 3 || code >= static_cast<std::int32_t>(kMinorOf.size()))
        return;
    // Code 3 is the generation stored with major 0, so the zeros set above are its numbers.
    if (code == 3)
        return;
    major = 1;
    minor = kMinorOf[static_cast<std::size_t>(code)];
}

bool ReadCatalogVersionNumbers(const std::u16string& folder, std::int32_t& major, std::int32_t& minor)
{
    major = 0;
    minor = 0;
    std::u16string path = folder;
    // The folder may be given with or without its trailing slash; an empty one makes the path
    // relative.
    if (!path.empty() && path.back() != u'/')
        path += u'/';
    path += u"ver.bin";
    unsigned char bytes[8];
    // A file too short to hold both numbers is no version.
    if (ReadHead(path, bytes, sizeof bytes) != static_cast<ssize_t>(sizeof bytes))
        return false;
    major = ReadLe32(bytes);
    minor = ReadLe32(bytes + 4);
    return true;
}

bool ReadVerBinFormatCode(const std::u16string& folder, std::int32_t& code)
{
    code = 0;
    std::int32_t major = 0;
    std::int32_t minor = 0;
    if (!ReadCatalogVersionNumbers(folder, major, minor))
        return false;
    VersionCodeFromNumbers(major, minor, code);
    // Numbers that were read but match no generation fail here, although ReadCatalogVersionNumbers
    // accepts them.
    return code != 0;
}

bool WriteCatalogIdFile(const std::u16string& path, const std::string& tag, std::int32_t code, bool overwrite)
{
    // Zeroing the buffer pads a short tag and fills the last four bytes, which are not set below.
    unsigned char bytes[20] = {};
    std::memcpy(bytes, tag.data(), std::min<std::size_t>(tag.size(), 8));
    std::int32_t major = 0;
    std::int32_t minor = 0;
    VersionNumbersFromCode(code, major, minor);
    WriteLe32(bytes + 8, major);
    WriteLe32(bytes + 12, minor);
    // O_EXCL makes the open itself fail when the file exists, so no separate check can race with
    // another process.
    const int flags = O_WRONLY | O_CREAT | O_CLOEXEC | (overwrite ? O_TRUNC : O_EXCL);
    const int fd = ::open(NativeFile(path).c_str(), flags, 0666);
    if (fd < 0)
        return false;
    std::size_t written = 0;
    while (written < sizeof bytes) {
        const ssize_t put = ::write(fd, bytes + written, sizeof bytes - written);
        if (put < 0 && errno == EINTR)
            continue;
        if (put <= 0)
            break;
        written += static_cast<std::size_t>(put);
    }
    // The close comes first in the condition so that it also runs after a short write; its own
    // failure counts as a failed write.
    const bool ok = ::close(fd) == 0 && written == sizeof bytes;
    return ok;
}

bool ReadTaggedVersionFile(const std::u16string& path, std::string& tag, std::int32_t& code)
{
    code = 0;
    tag.clear();
    // Sixteen bytes cover the tag and both numbers; the trailing word is not read.
    unsigned char bytes[16];
    if (ReadHead(path, bytes, sizeof bytes) != static_cast<ssize_t>(sizeof bytes))
        return false;
    // A tag that fills all eight bytes has no terminator, so its length is then taken as 8.
    const auto* end = static_cast<const unsigned char*>(std::memchr(bytes, 0, 8));
    tag.assign(reinterpret_cast<const char*>(bytes), end ? static_cast<std::size_t>(end - bytes) : 8);
    VersionCodeFromNumbers(ReadLe32(bytes + 8), ReadLe32(bytes + 12), code);
    return code != 0;
}

void DeleteFolderFiles(const std::u16string& folder)
{
    namespace fs = std::filesystem;
    const fs::path native(NativeFile(folder));
    std::error_code error;
    if (!fs::is_directory(native, error))
        return;
    for (const fs::directory_entry& item : fs::directory_iterator(native, error)) {
        std::error_code itemError;
        // A link to a folder counts as a folder here and is left in place. Errors on single items
        // are ignored, so one stubborn file does not stop the rest.
        if (!item.is_directory(itemError))
            fs::remove(item.path(), itemError);
    }
    // Fails quietly while sub-folders remain.
    fs::remove(native, error);
}

void AnsiMultiStringToCommaList(const char* list, std::u16string& text)
{
    if (list == nullptr || *list == 0)
        return;
    std::u16string joined;
    // Steps over each string and its terminator until it meets an empty string: "a", "b" and the
    // empty end give "a,b".
    for (const char* item = list; *item != 0; item += std::strlen(item) + 1) {
        if (!joined.empty())
            joined += u',';
        joined += orquil::text::Utf8ToUtf16(item);
    }
    text = std::move(joined);
}
