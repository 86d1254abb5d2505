/*
 * Makes shortcuts as symbolic links and finds what an existing shortcut points at.
 * CreateShortcutForPath turns a path into an item list for CreateShortcut, which writes the link.
 * ResolveShortcut first asks ResolveShellLink, which reads a symbolic link itself or hands the
 * file's bytes to ReadWindowsShortcut; if that fails and the caller allows it, the file is read
 * again as text for ReadInternetShortcutUrl. The binary parsers walk one byte span by offsets and
 * fetch numbers through ReadU16 and ReadU32, which refuse to read past its end. No state is kept
 * between calls.
 */
#include "core/Shortcut.h"

#include "platform/base/LastError.h"
#include "platform/base/Text.h"
#include "platform/base/WinError.h"

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <iconv.h>
#include <random>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

namespace {

// Puts a system error code into the low 16 bits of a failure HRESULT: ERROR_FILE_NOT_FOUND (2)
// becomes 0x80070002. Code 0 has to stay S_OK, since the prefix alone would already read as a
// failure.
constexpr HRESULT HResultFromWin32(DWORD code)
{
    return code == 0 ? S_OK : static_cast<HRESULT>(0x80070000u | (code & 0xFFFFu));
}

// Must run straight after the failed call, before anything else can change errno.
HRESULT HResultFromErrno()
{
    return HResultFromWin32(orquil::SetLastErrorFromErrno());
}

// Shell link layout (little-endian).
constexpr std::uint32_t kLinkHeaderSize = 0x4C;
// Compared with the 16 bytes at offset 4 of the header; a file that differs is not taken for a
// shell link.
constexpr std::uint8_t kLinkClsid[16] = {0x01, 0x14, 0x02, 0x00, 0x00, 0x00, 0x00, 0x00,
                                         0xC0, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x46};
// Bits of the header's flags at offset 20. They tell which optional parts follow the header, so a
// wrong bit here shifts the reading of all later parts.
constexpr std::uint32_t kHasLinkTargetIdList = 0x01;
constexpr std::uint32_t kHasLinkInfo = 0x02;
constexpr std::uint32_t kHasName = 0x04;
constexpr std::uint32_t kHasRelativePath = 0x08;
constexpr std::uint32_t kHasWorkingDir = 0x10;
constexpr std::uint32_t kHasArguments = 0x20;
constexpr std::uint32_t kHasIconLocation = 0x40;
constexpr std::uint32_t kIsUnicode = 0x80;
// These two belong to the link info block's own flags (offset 8 of that block), not to the
// header's.
constexpr std::uint32_t kVolumeIdAndLocalBasePath = 0x01;
constexpr std::uint32_t kCommonNetworkRelativeLinkAndPathSuffix = 0x02;

// Files bigger than this are not shortcuts.
constexpr std::size_t kMaxShortcutFileSize = 1 << 20;

// Testing at against the size first keeps the subtraction from wrapping round. With 10 bytes, at 8
// is the last offset that works; at 9 leaves one byte and fails. On failure value is untouched.
bool ReadU16(std::span<const std::byte> bytes, std::size_t at, std::uint16_t& value)
{
    if (at > bytes.size() || bytes.size() - at < 2)
        return false;
    value = static_cast<std::uint16_t>(std::to_integer<unsigned>(bytes[at]) |
                                       (std::to_integer<unsigned>(bytes[at + 1]) << 8));
    return true;
}

bool ReadU32(std::span<const std::byte> bytes, std::size_t at, std::uint32_t& value)
{
    // Read as two halves, low one first: the bytes 4C 00 00 00 give low 0x4C and high 0, so 0x4C.
    // value is written only when both halves are there.
    std::uint16_t low, high;
    if (!ReadU16(bytes, at, low) || !ReadU16(bytes, at + 2, high))
        return false;
    value = low | (std::uint32_t{high} << 16);
    return true;
}

// Legacy 8-bit text of a Windows system, read as the Western code page.
std::u16string FromWindowsCodePage(std::string_view text)
{
    std::u16string out;
    iconv_t cd = ::iconv_open("UTF-16LE", "WINDOWS-1252");
    // Without a converter for the code page the text is read as UTF-8 instead.
    if (cd == reinterpret_cast<iconv_t>(-1))
        return orquil::text::Utf8ToUtf16(text);
    // Each input byte yields at most one UTF-16 unit of two bytes, so four per byte leaves ample
    // room.
    std::vector<char> buffer(text.size() * 4 + 4);
    char* in = const_cast<char*>(text.data());
    std::size_t inLeft = text.size();
    char* outPtr = buffer.data();
    std::size_t outLeft = buffer.size();
    // iconv moves the pointers and counts past what it converted and stops at a byte it can't
    // convert. The loop steps over that byte and calls it again for the rest, so one bad byte
    // doesn't lose the text after it.
    while (inLeft > 0) {
        if (::iconv(cd, &in, &inLeft, &outPtr, &outLeft) != static_cast<std::size_t>(-1))
            break;
        // A byte the code page leaves undefined becomes the replacement character.
        ++in;
        --inLeft;
        if (outLeft < 2)
            break;
        *outPtr++ = static_cast<char>(0xFD);
        *outPtr++ = static_cast<char>(0xFF);
        outLeft -= 2;
    }
    ::iconv_close(cd);
    // What is no longer free in the buffer was written: for "ab" it has 12 bytes, 8 are left, so
    // there are 2 units.
    const std::size_t units = (buffer.size() - outLeft) / 2;
    out.resize(units);
    for (std::size_t i = 0; i < units; ++i)
        out[i] = static_cast<char16_t>(static_cast<unsigned char>(buffer[2 * i]) |
                                       (static_cast<unsigned char>(buffer[2 * i + 1]) << 8));
    return out;
}

// A 0-terminated string inside [at, limit); none when it runs past the limit.
std::optional<std::u16string> ReadTerminated(std::span<const std::byte> bytes, std::size_t at, std::size_t limit,
                                             bool wide)
{
    // Offsets and limits come from the file, so the limit is cut to the bytes there are.
    limit = std::min(limit, bytes.size());
    if (wide) {
        std::u16string text;
        // Both bytes of a unit must lie before the limit; an odd byte at the end ends the search
        // without a terminator.
        for (std::uint16_t ch; at + 2 <= limit && ReadU16(bytes, at, ch); at += 2) {
            if (ch == 0)
                return text;
            text += static_cast<char16_t>(ch);
        }
        return std::nullopt;
    }
    std::string text;
    for (; at < limit; ++at) {
        const char ch = static_cast<char>(bytes[at]);
        if (ch == 0)
            return FromWindowsCodePage(text);
        text += ch;
    }
    return std::nullopt;
}

std::u16string WithForwardSlashes(std::u16string text)
{
    std::replace(text.begin(), text.end(), u'\\', u'/');
    return text;
}

// Sets target from the block at start. It answers true with target unchanged when the block's
// flags name neither a local nor a network path; false means the block is malformed and the caller
// drops the whole link.
bool ReadLinkInfo(std::span<const std::byte> bytes, std::size_t start, std::u16string& target)
{
    std::uint32_t size, headerSize, flags, volumeIdOffset, localBaseOffset, networkOffset, suffixOffset;
    // 0x1C is 28 bytes, the seven 32-bit fields read here. The first read has shown that start
    // lies inside the bytes, so the size comparison can't wrap.
    if (!ReadU32(bytes, start, size) || size < 0x1C || size > bytes.size() - start ||
        !ReadU32(bytes, start + 4, headerSize) || !ReadU32(bytes, start + 8, flags) ||
        !ReadU32(bytes, start + 12, volumeIdOffset) || !ReadU32(bytes, start + 16, localBaseOffset) ||
        !ReadU32(bytes, start + 20, networkOffset) || !ReadU32(bytes, start + 24, suffixOffset))
        return false;
    const std::size_t end = start + size;
    std::uint32_t localBaseOffsetUnicode = 0, suffixOffsetUnicode = 0;
    // A header of 36 bytes or more also holds offsets of wide versions of the base path and the
    // suffix, at 28 and 32.
    if (headerSize >= 0x24 &&
        (!ReadU32(bytes, start + 28, localBaseOffsetUnicode) || !ReadU32(bytes, start + 32, suffixOffsetUnicode)))
        return false;
    // Offsets count from the start of the block. The wide text wins when it has an offset; no
    // offset at all means an empty text, while none means a text that runs past the block.
    auto text = [&](std::uint32_t offset, std::uint32_t unicodeOffset) -> std::optional<std::u16string> {
        if (unicodeOffset != 0)
            return ReadTerminated(bytes, start + unicodeOffset, end, true);
        if (offset == 0)
            return std::u16string();
        return ReadTerminated(bytes, start + offset, end, false);
    };
    // Both forms below end in the suffix, so it is read ahead of the choice.
    const auto suffix = text(suffixOffset, suffixOffsetUnicode);
    if (!suffix)
        return false;
    // Tested first, so a block with both flags gives the local path. A base "C:\docs\" and a
    // suffix "a.txt" make "C:\docs\a.txt", with no separator added.
    if (flags & kVolumeIdAndLocalBasePath) {
        const auto base = text(localBaseOffset, localBaseOffsetUnicode);
        if (!base)
            return false;
        target = *base + *suffix;
        return true;
    }
    if (flags & kCommonNetworkRelativeLinkAndPathSuffix) {
        const std::size_t link = start + networkOffset;
        std::uint32_t linkSize, netNameOffset, netNameOffsetUnicode = 0;
        // The min makes the space 0 when the offset points beyond the block; the difference would
        // otherwise wrap to a huge number and let any linkSize through.
        if (!ReadU32(bytes, link, linkSize) || linkSize < 0x14 || linkSize > end - std::min(link, end) ||
            !ReadU32(bytes, link + 8, netNameOffset))
            return false;
        // A name starting after byte 20 leaves room for one more header field, the offset of the
        // wide name.
        if (netNameOffset > 0x14 && !ReadU32(bytes, link + 20, netNameOffsetUnicode))
            return false;
        const auto share = netNameOffsetUnicode
                               ? ReadTerminated(bytes, link + netNameOffsetUnicode, link + linkSize, true)
                               : ReadTerminated(bytes, link + netNameOffset, link + linkSize, false);
        if (!share)
            return false;
        // The share has no separator at its end, so one is put in, but only before a suffix that
        // isn't empty.
        target = suffix->empty() ? *share : *share + u"\\" + *suffix;
        return true;
    }
    return true;
}

// The result is never empty, which Absolute relies on when it looks at the first character:
// "a.lnk" gives ".", "/a.lnk" gives "/" and "/x/a.lnk" gives "/x".
std::string FolderOf(const std::string& path)
{
    const std::size_t slash = path.rfind('/');
    if (slash == std::string::npos)
        return ".";
    return slash == 0 ? "/" : path.substr(0, slash);
}

// Joins and drops "." and ".." without asking the file system.
std::string Normalised(const std::string& path)
{
    // The parts are views into path, joined again with a slash before each: "/a/./b/../c" becomes
    // "/a/c". A ".." with nothing before it is dropped, so the result can't climb above "/".
    std::vector<std::string_view> parts;
    std::string_view rest = path;
    while (!rest.empty()) {
        const std::size_t slash = rest.find('/');
        const std::string_view part = rest.substr(0, slash);
        if (part == "..") {
            if (!parts.empty())
                parts.pop_back();
        } else if (!part.empty() && part != ".") {
            parts.push_back(part);
        }
        rest = slash == std::string_view::npos ? std::string_view() : rest.substr(slash + 1);
    }
    std::string out;
    for (std::string_view part : parts) {
        out += '/';
        out += part;
    }
    return out.empty() ? "/" : out;
}

// A relative target counts from the folder of the link, not from the working directory: "../b" in
// "/home/u/x" gives "/home/b". The working directory matters only when linkPath itself is
// relative.
std::string Absolute(const std::string& linkPath, const std::string& target)
{
    if (!target.empty() && target.front() == '/')
        return Normalised(target);
    std::string folder = FolderOf(linkPath);
    if (folder.front() != '/') {
        char cwd[4096];
        if (::getcwd(cwd, sizeof cwd))
            folder = std::string(cwd) + "/" + folder;
    }
    return Normalised(folder + "/" + target);
}

// stat follows links, so a symbolic link whose target is gone counts as missing.
bool ExistsFollowing(const std::string& path)
{
    struct stat st;
    return ::stat(path.c_str(), &st) == 0;
}

std::optional<std::string> ReadSmallFile(const std::string& path)
{
    // O_NOFOLLOW makes the open fail when the last component is a symbolic link, so only the named
    // file itself is read.
    const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NOFOLLOW);
    if (fd < 0)
        return std::nullopt;
    std::string data;
    char buffer[16384];
    // Reading goes on until the size is above the limit, not just at it, so that a file of exactly
    // 1 MiB is taken and a larger one is noticed. At most one buffer more than the limit is held.
    while (data.size() <= kMaxShortcutFileSize) {
        const ssize_t got = ::read(fd, buffer, sizeof buffer);
        if (got < 0 && errno == EINTR)
            continue;
        if (got <= 0)
            break;
        data.append(buffer, static_cast<std::size_t>(got));
    }
    ::close(fd);
    if (data.size() > kMaxShortcutFileSize)
        return std::nullopt;
    return data;
}

// The shell-link steps: a symbolic link, or a Windows shell link.
HRESULT ResolveShellLink(const std::string& native, std::u16string& target, bool resolve)
{
    struct stat st;
    // lstat looks at the link itself; stat would report its target and the branch for symbolic
    // links would never be taken.
    if (::lstat(native.c_str(), &st) != 0)
        return HResultFromErrno();
    if (S_ISLNK(st.st_mode)) {
        std::string link(4096, '\0');
        const ssize_t length = ::readlink(native.c_str(), link.data(), link.size());
        if (length <= 0 || static_cast<std::size_t>(length) >= link.size())
            return HResultFromErrno();
        // readlink writes no terminator, so its count sets the length.
        link.resize(static_cast<std::size_t>(length));
        const std::string path = Absolute(native, link);
        if (resolve && !ExistsFollowing(path))
            return HResultFromWin32(ERROR_FILE_NOT_FOUND);
        target = orquil::text::Utf8ToUtf16(path);
        return S_OK;
    }
    if (!S_ISREG(st.st_mode))
        return E_FAIL;
    const auto data = ReadSmallFile(native);
    if (!data)
        return E_FAIL;
    const auto shortcut = ReadWindowsShortcut(std::as_bytes(std::span(data->data(), data->size())));
    if (!shortcut)
        return E_FAIL;
    // A link carried over from another system is found beside it by its relative path first.
    std::string path;
    if (!shortcut->relativePath.empty()) {
        const std::string relative = Absolute(native, orquil::text::Utf16ToUtf8(shortcut->relativePath));
        if (ExistsFollowing(relative))
            path = relative;
    }
    // The stored path is used only when no relative path led to an existing file. Without resolve
    // it is passed on unchecked.
    if (path.empty())
        path = orquil::text::Utf16ToUtf8(shortcut->targetPath);
    // S_FALSE is a success code, so ResolveShortcut returns it and doesn't try the internet
    // shortcut; target stays empty.
    if (path.empty())
        return S_FALSE;
    if (resolve && !ExistsFollowing(path))
        return HResultFromWin32(ERROR_FILE_NOT_FOUND);
    target = orquil::text::Utf8ToUtf16(path);
    return S_OK;
}

} // namespace

HRESULT CreateShortcut(LPCITEMIDLIST target, std::u16string_view shortcutPath, const char16_t*)
{
    std::string targetPath;
    // The list is taken from the namespace root, so PathOf gives an absolute path and the link
    // doesn't depend on where it is placed.
    if (!target || !SHGetDesktopFolder()->PathOf(target, targetPath) || shortcutPath.empty())
        return E_INVALIDARG;
    const std::string link = orquil::text::Utf16ToUtf8(shortcutPath);
    // Made under a temporary name and renamed, so an existing shortcut is replaced in one step.
    std::random_device seed;
    std::string temp;
    for (int attempt = 0; attempt < 100; ++attempt) {
        // The temporary link lies in the folder of the final one because rename can't move between
        // file systems.
        temp = FolderOf(link) + "/.shortcut-" + std::to_string(seed()) + ".tmp";
        if (::symlink(targetPath.c_str(), temp.c_str()) == 0)
            break;
        // Only a name already in use is worth another try with a new number; other errors would
        // come again.
        if (errno != EEXIST)
            return HResultFromErrno();
        // An empty name after the loop tells that all the attempts met names in use.
        temp.clear();
    }
    if (temp.empty())
        return E_FAIL;
    struct stat st;
    // lstat again, so only a real folder is refused; a symbolic link to a folder is replaced like
    // any other shortcut.
    if (::lstat(link.c_str(), &st) == 0 && S_ISDIR(st.st_mode)) {
        ::unlink(temp.c_str());
        return HResultFromWin32(ERROR_ACCESS_DENIED);
    }
    if (::rename(temp.c_str(), link.c_str()) != 0) {
        // Taken before the unlink, which may set errno anew.
        const HRESULT hr = HResultFromErrno();
        ::unlink(temp.c_str());
        return hr;
    }
    return S_OK;
}

HRESULT CreateShortcutForPath(std::u16string_view targetPath, std::u16string_view shortcutPath,
                              const char16_t* description)
{
    // Owns the list until the function returns; CreateShortcut is only lent the pointer.
    const UniquePidl list = PathToPidl(targetPath, nullptr);
    if (!list)
        return E_FAIL;
    return CreateShortcut(list.get(), shortcutPath, description);
}

HRESULT ResolveShortcut(HWND, std::u16string_view shortcutPath, std::u16string& target, DWORD, bool resolve,
                        bool tryInternetShortcut, UniquePidl* itemList)
{
    target.clear();
    if (itemList)
        itemList->reset();
    const std::string native = orquil::text::Utf16ToUtf8(shortcutPath);
    if (native.empty())
        return E_INVALIDARG;
    HRESULT hr = ResolveShellLink(native, target, resolve);
    if (SUCCEEDED(hr) || !tryInternetShortcut)
        return hr;
    // From here the shell-link step's error is given up: a file that doesn't exist now answers
    // E_FAIL, not the code for the missing file.
    const auto data = ReadSmallFile(native);
    const auto url = data ? ReadInternetShortcutUrl(*data) : std::nullopt;
    if (!url)
        return E_FAIL;
    target = *url;
    return S_OK;
}

std::optional<WindowsShortcut> ReadWindowsShortcut(std::span<const std::byte> bytes)
{
    std::uint32_t headerSize, flags;
    // The size test has to come before memcmp, which reads bytes 4 to 19 unchecked.
    if (!ReadU32(bytes, 0, headerSize) || headerSize != kLinkHeaderSize || bytes.size() < kLinkHeaderSize ||
        std::memcmp(bytes.data() + 4, kLinkClsid, sizeof kLinkClsid) != 0 || !ReadU32(bytes, 20, flags))
        return std::nullopt;
    WindowsShortcut shortcut;
    // The optional parts follow one another without an index, so at must be moved past each part
    // that is present, even one whose content isn't used.
    std::size_t at = kLinkHeaderSize;
    if (flags & kHasLinkTargetIdList) {
        std::uint16_t idListSize;
        if (!ReadU16(bytes, at, idListSize) || idListSize > bytes.size() - at - 2)
            return std::nullopt;
        // The size doesn't count its own two bytes: a list of 20 bytes at 76 moves at to 98.
        at += 2 + idListSize;
    }
    if (flags & kHasLinkInfo) {
        std::uint32_t size;
        if (!ReadU32(bytes, at, size) || !ReadLinkInfo(bytes, at, shortcut.targetPath))
            return std::nullopt;
        // This size does include its own field, so nothing is added. ReadLinkInfo has checked that
        // it fits in the remaining bytes.
        at += size;
    }
    // Applies to the strings below; the link info chooses its encoding by its own offsets.
    const bool wide = flags & kIsUnicode;
    std::u16string ignoredIcon;
    // The order is that of the strings in the file and must not change. The icon location is read
    // too, so a link cut short inside it is refused, and then dropped.
    const std::pair<std::uint32_t, std::u16string*> strings[] = {{kHasName, &shortcut.description},
                                                                 {kHasRelativePath, &shortcut.relativePath},
                                                                 {kHasWorkingDir, &shortcut.workingFolder},
                                                                 {kHasArguments, &shortcut.arguments},
                                                                 {kHasIconLocation, &ignoredIcon}};
    for (const auto& [flag, out] : strings) {
        if (!(flags & flag))
            continue;
        std::uint16_t count;
        if (!ReadU16(bytes, at, count))
            return std::nullopt;
        at += 2;
        // The count is in characters and no terminator follows: 5 means 10 bytes when wide, else
        // 5.
        const std::size_t length = wide ? std::size_t{count} * 2 : count;
        if (length > bytes.size() - at)
            return std::nullopt;
        if (wide) {
            out->resize(count);
            for (std::size_t i = 0; i < count; ++i) {
                std::uint16_t ch = 0;
                // Can't fail, as the length was checked against the remaining bytes above.
                ReadU16(bytes, at + 2 * i, ch);
                (*out)[i] = static_cast<char16_t>(ch);
            }
        } else {
            *out = FromWindowsCodePage(std::string_view(reinterpret_cast<const char*>(bytes.data() + at), count));
        }
        at += length;
    }
    // Done once here, so the link info code can join its parts with backslashes. The description
    // and the arguments are no paths and keep theirs.
    shortcut.targetPath = WithForwardSlashes(std::move(shortcut.targetPath));
    shortcut.relativePath = WithForwardSlashes(std::move(shortcut.relativePath));
    shortcut.workingFolder = WithForwardSlashes(std::move(shortcut.workingFolder));
    return shortcut;
}

std::optional<std::u16string> ReadInternetShortcutUrl(std::string_view text)
{
    bool inSection = false;
    while (!text.empty()) {
        const std::size_t end = text.find('\n');
        std::string_view line = text.substr(0, end);
        // Without a line break the rest is the last line, and the emptied text ends the loop.
        text = end == std::string_view::npos ? std::string_view() : text.substr(end + 1);
        // Also removes the carriage return of Windows line ends, which would otherwise stay at the
        // end of the address.
        while (!line.empty() && (line.back() == '\r' || line.back() == ' ' || line.back() == '\t'))
            line.remove_suffix(1);
        while (!line.empty() && (line.front() == ' ' || line.front() == '\t'))
            line.remove_prefix(1);
        if (line.starts_with('[')) {
            // Another section's heading switches this off again, so a URL key there is passed
            // over.
            inSection = orquil::text::EqualsNoCase(orquil::text::Utf8ToUtf16(line), u"[InternetShortcut]");
            continue;
        }
        // The length test lets the first four characters be compared whole; keys match in either
        // case, such as "url=".
        if (!inSection || line.size() < 4 ||
            !orquil::text::EqualsNoCase(orquil::text::Utf8ToUtf16(line.substr(0, 4)), u"URL="))
            continue;
        std::string_view value = line.substr(4);
        while (!value.empty() && value.front() == ' ')
            value.remove_prefix(1);
        if (value.empty())
            return std::nullopt;
        return orquil::text::Utf8ToUtf16(value);
    }
    return std::nullopt;
}
