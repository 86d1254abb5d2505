/*
 * Writes, reads and checks the small binary record that marks a catalogue folder.
 * VerifyCatalogIdentityFile drives the rest: it reads an existing record and compares tag before
 * version, or makes the folder and then the record. Bytes are laid out by hand in little-endian
 * order, so the file doesn't depend on the host's byte order. Nothing is kept between calls, and
 * the file system is the only shared state.
 */
#include "filemodel/data/CatalogIdentity.h"

#include "core/FileSystem.h"
#include "filemodel/catalog/CatalogVersionFiles.h"
#include "imageio/SaverPaths.h"

#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <cstring>
#include <filesystem>
#include <system_error>

namespace fs = std::filesystem;
using orquil::saving::NativePath;
using orquil::saving::WidePath;

namespace {

bool IdentityIsBlank(char16_t c) { return c == u' ' || c == u'\t' || c == u'\r' || c == u'\n' || c == u'\v' || c == u'\f'; }

// Takes the string by value, so trimming works on a private copy. Text of blanks alone comes back
// empty.
std::u16string IdentityTrimRight(std::u16string text)
{
    while (!text.empty() && IdentityIsBlank(text.back()))
        text.pop_back();
    return text;
}

std::u16string IdentityTrim(std::u16string text)
{
    text = IdentityTrimRight(std::move(text));
    std::size_t start = 0;
    while (start < text.size() && IdentityIsBlank(text[start]))
        ++start;
    return text.substr(start);
}

// Folds ASCII letters only, whatever the locale; an accented letter matches only itself.
char16_t IdentityLower(char16_t c) { return (c >= u'A' && c <= u'Z') ? static_cast<char16_t>(c - u'A' + u'a') : c; }

bool IdentityEqualNoCase(const std::u16string& a, const std::u16string& b)
{
    return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(), [](char16_t x, char16_t y) {
               return IdentityLower(x) == IdentityLower(y);
           });
}

// The tag is stored in a single-byte code page: Latin-1 covers it; anything else becomes '?'.
void IdentityStoreTag(const std::u16string& tag, char (&out)[8])
{
    std::memset(out, 0, sizeof out);
    // A tag of eight or more characters fills the array with no terminating zero: "ABCDEFGHIJ" is
    // kept as "ABCDEFGH". Shorter tags keep the zeros from the memset.
    for (std::size_t i = 0; i < tag.size() && i < sizeof out; ++i)
        out[i] = tag[i] < 0x100 ? static_cast<char>(tag[i]) : '?';
}

std::u16string IdentityLoadTag(const char (&stored)[8])
{
    std::u16string tag;
    for (char c : stored) {
        // Stops at the first zero or after all eight bytes, so a full-length tag needs no
        // terminator.
        if (c == 0)
            break;
        // Going through unsigned char keeps bytes above 0x7F in Latin-1: where char is signed,
        // 0xE9 would otherwise widen to 0xFFE9.
        tag.push_back(static_cast<char16_t>(static_cast<unsigned char>(c)));
    }
    return tag;
}

void IdentityPutLe32(unsigned char* to, std::int32_t value)
{
    // Shifting the unsigned form gives defined results for negative values too. 258 (0x102) is
    // stored as 02 01 00 00.
    const auto v = static_cast<std::uint32_t>(value);
    for (int i = 0; i < 4; ++i)
        to[i] = static_cast<unsigned char>(v >> (8 * i));
}

std::int32_t IdentityGetLe32(const unsigned char* from)
{
    std::uint32_t v = 0;
    for (int i = 0; i < 4; ++i)
        v |= static_cast<std::uint32_t>(from[i]) << (8 * i);
    return static_cast<std::int32_t>(v);
}

} // namespace

std::u16string CatalogIdentityPath(const std::u16string& catalogPath) { return IdentityTrimRight(catalogPath) + u".dbin"; }

bool WriteCatalogIdentityFile(const std::u16string& dbinPath, const std::u16string& tag, std::int32_t version)
{
    CatalogIdentityRecord record{};
    IdentityStoreTag(tag, record.tag);
    std::int32_t major = 0;
    std::int32_t minor = 0;
    VersionNumbersFromCode(version, major, minor);
    unsigned char bytes[sizeof(CatalogIdentityRecord)] = {};
    std::memcpy(bytes, record.tag, sizeof record.tag);
    IdentityPutLe32(bytes + offsetof(CatalogIdentityRecord, major), major);
    IdentityPutLe32(bytes + offsetof(CatalogIdentityRecord, minor), minor);
    IdentityPutLe32(bytes + offsetof(CatalogIdentityRecord, reserved), 0);
    // Create-new only: a second writer racing for the same name fails instead of overwriting.
    const int fd = ::open(NativePath(dbinPath).c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
    // Also taken when the name already exists. Returning here, before the clean-up below, leaves
    // the other writer's file alone.
    if (fd < 0)
        return false;
    std::size_t written = 0;
    while (written < sizeof bytes) {
        const ssize_t n = ::write(fd, bytes + written, sizeof bytes - written);
        if (n <= 0)
            break;
        written += static_cast<std::size_t>(n);
    }
    // close comes first in the condition so the descriptor is released even after a short write,
    // and a failure reported by close counts as a failed write.
    const bool ok = ::close(fd) == 0 && written == sizeof bytes;
    if (!ok) {
        std::error_code error;
        // Without this, a partial file would keep the name and block the next create-new attempt.
        // The removal's own error is ignored, as the result is already false.
        fs::remove(NativePath(dbinPath), error);
    }
    return ok;
}

bool ReadCatalogIdentityFile(const std::u16string& dbinPath, std::u16string& tag, std::int32_t& version)
{
    // Both outputs are reset before anything can fail, so a false return leaves an empty tag and
    // version 0.
    tag.clear();
    version = 0;
    const int fd = ::open(NativePath(dbinPath).c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0)
        return false;
    // The reserved word is never read: the tag and the two numbers are the record.
    unsigned char bytes[offsetof(CatalogIdentityRecord, reserved)] = {};
    std::size_t got = 0;
    while (got < sizeof bytes) {
        const ssize_t n = ::read(fd, bytes + got, sizeof bytes - got);
        if (n <= 0)
            break;
        got += static_cast<std::size_t>(n);
    }
    ::close(fd);
    // Tag and two numbers take 8 + 4 + 4 = 16 bytes, so a 16-byte file is accepted and a 15-byte
    // one is refused.
    if (got < sizeof bytes)
        return false;
    CatalogIdentityRecord record{};
    std::memcpy(record.tag, bytes, sizeof record.tag);
    tag = IdentityLoadTag(record.tag);
    VersionCodeFromNumbers(IdentityGetLe32(bytes + offsetof(CatalogIdentityRecord, major)),
                           IdentityGetLe32(bytes + offsetof(CatalogIdentityRecord, minor)), version);
    return true;
}

int VerifyCatalogIdentityFile(const std::u16string& catalogPath, const std::u16string& expectedTag,
                              bool creationNotAllowed, std::int32_t acceptedVersion, bool quiet)
{
    const std::u16string folder = IdentityTrimRight(catalogPath);
    const std::u16string dbin = folder + u".dbin";
    std::error_code error;
    // symlink_status looks at the link itself, so a dangling link counts as present and ends as
    // unknown, not as a missing file to create.
    if (fs::exists(fs::symlink_status(NativePath(dbin), error))) {
        std::u16string tag;
        std::int32_t version = 0;
        // A file too short to hold the record is as unreadable as one of no known version. A tag
        // of blanks is a tag, of no program this one knows.
        if (!ReadCatalogIdentityFile(dbin, tag, version) || tag.empty() || version == 0)
            return kIdentityUnknown;
        if (!IdentityEqualNoCase(IdentityTrim(tag), IdentityTrim(expectedTag)))
            return kIdentityForeign;
        if (version == acceptedVersion)
            return kIdentityOk;
        // With 22 accepted, a stored 21 gives older and 23 gives newer.
        return version < acceptedVersion ? kIdentityOlder : kIdentityNewer;
    }
    if (creationNotAllowed)
        return kIdentityMissing;
    const fs::path native = NativePath(folder);
    if (fs::is_directory(native, error)) {
        // An existing folder is adopted only when empty; content without an identity file is left
        // untouched.
        if (!fs::is_empty(native, error) || error)
            return kIdentityFolderNotEmpty;
    } else if (!CreateFolderPath(folder, quiet) || !fs::is_directory(native, error)) {
        return kIdentityFolderNotMade;
    }
    // The record gets the program's own format version, not acceptedVersion. A file that appeared
    // since the check above makes this fail.
    return WriteCatalogIdentityFile(dbin, expectedTag, kCatalogFormatVersion) ? kIdentityOk : kIdentityNotWritten;
}

std::u16string NextDefaultCatalogName(const std::u16string& folder)
{
    std::u16string base = folder;
    if (base.empty() || base.back() != u'/')
        base += u'/';
    std::error_code error;
    // Either the identity file or the bare name is enough to rule a candidate out, dangling links
    // included.
    auto taken = [&](const std::u16string& name) {
        return fs::exists(fs::symlink_status(NativePath(base + name + u".dbin"), error)) ||
               fs::exists(fs::symlink_status(NativePath(base + name), error));
    };
    std::u16string name = u"Default";
    // With "Default" and "Default1" taken, the loop ends on "Default2". Nothing is reserved, so
    // the name can still be taken before it is used.
    for (int n = 1; taken(name); ++n) {
        const std::string number = std::to_string(n);
        name = u"Default" + std::u16string(number.begin(), number.end());
    }
    return base + name + u".dbin";
}
