#include "qxm/AM_Zip/ZipLayout.h"

#include "platform/qxm/ArchivePlugInRecords.h"

#include <algorithm>
#include <array>
#include <cstring>
#include <ctime>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#include <zip.h>
#include <zlib.h>

namespace orquil::qxm::archive {

namespace {

constexpr std::uint32_t kLocalHeader = 0x04034B50;
constexpr std::uint32_t kCentralHeader = 0x02014B50;
constexpr std::uint32_t kEndOfDirectory = 0x06054B50;
constexpr std::uint32_t kZip64EndOfDirectory = 0x06064B50;
constexpr std::uint32_t kZip64Locator = 0x07064B50;
constexpr std::uint16_t kZip64Extra = 0x0001;
constexpr std::size_t kEndSize = 22;
constexpr std::size_t kMaxComment = 0xFFFF;
constexpr std::size_t kCentralSize = 46;
constexpr std::size_t kLocalSize = 30;
// As many members as the plug-in lists at most; a larger directory is hostile.
constexpr std::uint64_t kMaxMembers = 1 << 20;
constexpr std::uint64_t kMaxDirectoryBytes = kMaxMembers * (kCentralSize + 3 * 0xFFFF);

std::uint16_t U16(const std::uint8_t* p)
{
    return static_cast<std::uint16_t>(p[0] | p[1] << 8);
}

std::uint32_t U32(const std::uint8_t* p)
{
    return static_cast<std::uint32_t>(U16(p)) | static_cast<std::uint32_t>(U16(p + 2)) << 16;
}

std::uint64_t U64(const std::uint8_t* p)
{
    return static_cast<std::uint64_t>(U32(p)) | static_cast<std::uint64_t>(U32(p + 4)) << 32;
}

class File {
public:
    explicit File(const std::string& path) : m_fd(::open(path.c_str(), O_RDONLY | O_CLOEXEC)) {}
    ~File()
    {
        if (m_fd >= 0)
            ::close(m_fd);
    }
    File(const File&) = delete;
    File& operator=(const File&) = delete;

    bool IsOpen() const { return m_fd >= 0; }
    int Descriptor() const { return m_fd; }
    std::uint64_t Size() const
    {
        struct stat status {};
        return ::fstat(m_fd, &status) == 0 && status.st_size > 0 ? static_cast<std::uint64_t>(status.st_size) : 0;
    }
    bool Read(std::uint64_t offset, void* buffer, std::size_t size) const
    {
        return ReadZipBytes(m_fd, offset, buffer, size);
    }

private:
    int m_fd;
};

struct Directory {
    std::uint64_t count = 0;
    std::uint64_t offset = 0;
    std::uint64_t size = 0;
    std::uint64_t limit = 0; // where the end records begin: the directory ends before
};

enum class Found { Directory, NotZip, Damaged };

/// The central directory's place, from the end record (and its zip64 twin when there is one).
Found FindDirectory(const File& file, std::uint64_t fileSize, Directory& directory)
{
    if (fileSize < kEndSize)
        return Found::NotZip;
    const std::size_t tail = static_cast<std::size_t>(std::min<std::uint64_t>(fileSize, kEndSize + kMaxComment));
    std::vector<std::uint8_t> bytes(tail);
    const std::uint64_t tailStart = fileSize - tail;
    if (!file.Read(tailStart, bytes.data(), tail))
        return Found::Damaged;
    // The last end record whose comment fits in the file.
    for (std::size_t at = tail - kEndSize + 1; at-- > 0;) {
        const std::uint8_t* end = &bytes[at];
        if (U32(end) != kEndOfDirectory || at + kEndSize + U16(end + 20) > tail)
            continue;
        if (U16(end + 8) != U16(end + 10))
            return Found::NotZip; // as libzip sees it
        if (U16(end + 4) != 0 || U16(end + 6) != 0)
            return Found::Damaged; // spread over several disks
        directory.count = U16(end + 10);
        directory.size = U32(end + 12);
        directory.offset = U32(end + 16);
        directory.limit = tailStart + at;
        // Without zip64 records the values are the real ones, even when all their bits are set: an
        // archive of exactly 65,535 members is an ordinary one.
        std::array<std::uint8_t, 20> locator{};
        if (directory.limit >= locator.size() &&
            file.Read(directory.limit - locator.size(), locator.data(), locator.size()) &&
            U32(locator.data()) == kZip64Locator) {
            std::array<std::uint8_t, 56> end64{};
            const std::uint64_t end64Offset = U64(locator.data() + 8);
            if (end64Offset > directory.limit - locator.size() ||
                directory.limit - locator.size() - end64Offset < end64.size() ||
                !file.Read(end64Offset, end64.data(), end64.size()) || U32(end64.data()) != kZip64EndOfDirectory)
                return Found::Damaged;
            if (U32(end64.data() + 16) != 0 || U32(end64.data() + 20) != 0 ||
                U64(end64.data() + 24) != U64(end64.data() + 32))
                return Found::Damaged;
            directory.count = U64(end64.data() + 32);
            directory.size = U64(end64.data() + 40);
            directory.offset = U64(end64.data() + 48);
            directory.limit = end64Offset;
        }
        return Found::Directory;
    }
    return Found::NotZip;
}

/// The sizes and header offset of one central entry, with the zip64 extra field's values where
/// the entry's own are full.
bool ReadCentralEntry(const std::uint8_t* entry, const std::uint8_t* extra, std::size_t extraSize,
                      std::uint64_t& uncompressed, std::uint64_t& compressed, std::uint64_t& offset)
{
    uncompressed = U32(entry + 24);
    compressed = U32(entry + 20);
    offset = U32(entry + 42);
    const bool needs = uncompressed == 0xFFFFFFFF || compressed == 0xFFFFFFFF || offset == 0xFFFFFFFF;
    for (std::size_t at = 0; needs && at + 4 <= extraSize;) {
        const std::uint16_t id = U16(extra + at);
        const std::size_t size = U16(extra + at + 2);
        if (at + 4 + size > extraSize)
            return false;
        if (id == kZip64Extra) {
            const std::uint8_t* value = extra + at + 4;
            std::size_t left = size;
            for (std::uint64_t* field : {&uncompressed, &compressed, &offset}) {
                if (*field != 0xFFFFFFFF)
                    continue;
                if (left < 8)
                    return false;
                *field = U64(value);
                value += 8;
                left -= 8;
            }
            return true;
        }
        at += 4 + size;
    }
    return !needs;
}

constexpr std::uint16_t kExtendedTimestamp = 0x5455;
constexpr std::uint16_t kOldUnixTimes = 0x5855;
constexpr std::uint16_t kUnicodePath = 0x7075;
constexpr std::uint16_t kAesExtra = 0x9901;
constexpr std::uint16_t kFlagEncrypted = 0x0001;
constexpr std::uint16_t kFlagStrongEncryption = 0x0040;
constexpr std::uint16_t kFlagUtf8 = 0x0800;
constexpr std::uint16_t kMethodAes = 99;

/// The first field of each kind that the listing reads from a central extra field.
struct CentralFields {
    const std::uint8_t* extended = nullptr;
    std::size_t extendedSize = 0;
    const std::uint8_t* oldUnix = nullptr;
    std::size_t oldUnixSize = 0;
    const std::uint8_t* unicodePath = nullptr;
    std::size_t unicodePathSize = 0;
    const std::uint8_t* aes = nullptr;
    std::size_t aesSize = 0;
};

/// false when a field runs past the end, or when anything but up to three zero bytes of padding
/// follows the last field: libzip refuses such an archive.
bool ParseCentralFields(const std::uint8_t* extra, std::size_t size, CentralFields& fields)
{
    std::size_t at = 0;
    while (size - at >= 4) {
        const std::uint16_t id = U16(extra + at);
        const std::size_t length = U16(extra + at + 2);
        if (size - at - 4 < length)
            return false;
        const std::uint8_t* value = extra + at + 4;
        auto first = [&](const std::uint8_t*& field, std::size_t& fieldSize) {
            if (field == nullptr) {
                field = value;
                fieldSize = length;
            }
        };
        if (id == kExtendedTimestamp)
            first(fields.extended, fields.extendedSize);
        else if (id == kOldUnixTimes)
            first(fields.oldUnix, fields.oldUnixSize);
        else if (id == kUnicodePath)
            first(fields.unicodePath, fields.unicodePathSize);
        else if (id == kAesExtra)
            first(fields.aes, fields.aesSize);
        at += 4 + length;
    }
    for (; at < size; ++at)
        if (extra[at] != 0)
            return false;
    return true;
}

/// Whether bytes pass libzip's guess as ASCII or UTF-8 (lead bytes followed by enough
/// continuation bytes); otherwise it reads them as code page 437.
bool PassesAsUtf8(std::string_view bytes)
{
    const auto* p = reinterpret_cast<const std::uint8_t*>(bytes.data());
    const std::size_t size = bytes.size();
    for (std::size_t i = 0; i < size; ++i) {
        const std::uint8_t c = p[i];
        if ((c > 31 && c < 128) || c == '\r' || c == '\n' || c == '\t')
            continue;
        std::size_t more = 0;
        if ((c & 0xE0) == 0xC0)
            more = 1;
        else if ((c & 0xF0) == 0xE0)
            more = 2;
        else if ((c & 0xF8) == 0xF0)
            more = 3;
        else
            return false;
        if (i + more >= size)
            return false;
        for (std::size_t j = 1; j <= more; ++j)
            if ((p[i + j] & 0xC0) != 0x80)
                return false;
        i += more;
    }
    return true;
}

// Code page 437 with the glyphs of its control characters.
constexpr std::uint16_t kCp437[256] = {
    0x0000, 0x263A, 0x263B, 0x2665, 0x2666, 0x2663, 0x2660, 0x2022, 0x25D8, 0x25CB, 0x25D9, 0x2642, 0x2640, 0x266A,
    0x266B, 0x263C, 0x25BA, 0x25C4, 0x2195, 0x203C, 0x00B6, 0x00A7, 0x25AC, 0x21A8, 0x2191, 0x2193, 0x2192, 0x2190,
    0x221F, 0x2194, 0x25B2, 0x25BC, 0x0020, 0x0021, 0x0022, 0x0023, 0x0024, 0x0025, 0x0026, 0x0027, 0x0028, 0x0029,
    0x002A, 0x002B, 0x002C, 0x002D, 0x002E, 0x002F, 0x0030, 0x0031, 0x0032, 0x0033, 0x0034, 0x0035, 0x0036, 0x0037,
    0x0038, 0x0039, 0x003A, 0x003B, 0x003C, 0x003D, 0x003E, 0x003F, 0x0040, 0x0041, 0x0042, 0x0043, 0x0044, 0x0045,
    0x0046, 0x0047, 0x0048, 0x0049, 0x004A, 0x004B, 0x004C, 0x004D, 0x004E, 0x004F, 0x0050, 0x0051, 0x0052, 0x0053,
    0x0054, 0x0055, 0x0056, 0x0057, 0x0058, 0x0059, 0x005A, 0x005B, 0x005C, 0x005D, 0x005E, 0x005F, 0x0060, 0x0061,
    0x0062, 0x0063, 0x0064, 0x0065, 0x0066, 0x0067, 0x0068, 0x0069, 0x006A, 0x006B, 0x006C, 0x006D, 0x006E, 0x006F,
    0x0070, 0x0071, 0x0072, 0x0073, 0x0074, 0x0075, 0x0076, 0x0077, 0x0078, 0x0079, 0x007A, 0x007B, 0x007C, 0x007D,
    0x007E, 0x2302, 0x00C7, 0x00FC, 0x00E9, 0x00E2, 0x00E4, 0x00E0, 0x00E5, 0x00E7, 0x00EA, 0x00EB, 0x00E8, 0x00EF,
    0x00EE, 0x00EC, 0x00C4, 0x00C5, 0x00C9, 0x00E6, 0x00C6, 0x00F4, 0x00F6, 0x00F2, 0x00FB, 0x00F9, 0x00FF, 0x00D6,
    0x00DC, 0x00A2, 0x00A3, 0x00A5, 0x20A7, 0x0192, 0x00E1, 0x00ED, 0x00F3, 0x00FA, 0x00F1, 0x00D1, 0x00AA, 0x00BA,
    0x00BF, 0x2310, 0x00AC, 0x00BD, 0x00BC, 0x00A1, 0x00AB, 0x00BB, 0x2591, 0x2592, 0x2593, 0x2502, 0x2524, 0x2561,
    0x2562, 0x2556, 0x2555, 0x2563, 0x2551, 0x2557, 0x255D, 0x255C, 0x255B, 0x2510, 0x2514, 0x2534, 0x252C, 0x251C,
    0x2500, 0x253C, 0x255E, 0x255F, 0x255A, 0x2554, 0x2569, 0x2566, 0x2560, 0x2550, 0x256C, 0x2567, 0x2568, 0x2564,
    0x2565, 0x2559, 0x2558, 0x2552, 0x2553, 0x256B, 0x256A, 0x2518, 0x250C, 0x2588, 0x2584, 0x258C, 0x2590, 0x2580,
    0x03B1, 0x00DF, 0x0393, 0x03C0, 0x03A3, 0x03C3, 0x00B5, 0x03C4, 0x03A6, 0x0398, 0x03A9, 0x03B4, 0x221E, 0x03C6,
    0x03B5, 0x2229, 0x2261, 0x00B1, 0x2265, 0x2264, 0x2320, 0x2321, 0x00F7, 0x2248, 0x00B0, 0x2219, 0x00B7, 0x221A,
    0x207F, 0x00B2, 0x25A0, 0x00A0,
};

std::string FromCp437(std::string_view bytes)
{
    std::string out;
    out.reserve(bytes.size() * 2);
    for (const char byte : bytes) {
        const std::uint16_t code = kCp437[static_cast<std::uint8_t>(byte)];
        if (code < 0x80) {
            out += static_cast<char>(code);
        } else if (code < 0x800) {
            out += static_cast<char>(0xC0 | code >> 6);
            out += static_cast<char>(0x80 | (code & 0x3F));
        } else {
            out += static_cast<char>(0xE0 | code >> 12);
            out += static_cast<char>(0x80 | ((code >> 6) & 0x3F));
            out += static_cast<char>(0x80 | (code & 0x3F));
        }
    }
    return out;
}

/// The encryption of an entry as ZIP_EM_* (the WinZip AES field names the strength and the real
/// compression method); false for an AES field libzip would refuse.
bool ReadEncryption(std::uint16_t flags, std::uint16_t method, const CentralFields& fields, std::uint16_t& encryption)
{
    encryption = (flags & kFlagEncrypted) == 0       ? ZIP_EM_NONE
                 : (flags & kFlagStrongEncryption) != 0 ? ZIP_EM_UNKNOWN
                                                        : ZIP_EM_TRAD_PKWARE;
    if (method != kMethodAes)
        return true;
    if (fields.aes == nullptr || fields.aesSize != 7)
        return false;
    const std::uint16_t version = U16(fields.aes);
    if ((version != 1 && version != 2) || fields.aes[2] != 'A' || fields.aes[3] != 'E')
        return false;
    switch (fields.aes[4]) {
    case 1: encryption = ZIP_EM_AES_128; return true;
    case 2: encryption = ZIP_EM_AES_192; return true;
    case 3: encryption = ZIP_EM_AES_256; return true;
    default: return false;
    }
}

/// Reads local headers through a window of the file, so that members lying close together cost
/// one read between them.
class HeaderReader {
public:
    explicit HeaderReader(const File& file) : m_file(file) {}

    /// size bytes at offset, none of them at or past limit, reading on to readEnd (a hint) when
    /// they are not at hand; null when they cannot be read.
    const std::uint8_t* Get(std::uint64_t offset, std::size_t size, std::uint64_t readEnd, std::uint64_t limit)
    {
        if (offset > limit || limit - offset < size)
            return nullptr;
        if (offset >= m_start && offset - m_start <= m_filled && m_filled - (offset - m_start) >= size)
            return &m_window[offset - m_start];
        const std::uint64_t end = std::min(std::max(readEnd, offset + size), limit);
        const auto wanted = static_cast<std::size_t>(end - offset);
        if (m_window.size() < wanted)
            m_window.resize(wanted);
        m_filled = 0;
        if (!m_file.Read(offset, m_window.data(), wanted))
            return nullptr;
        m_start = offset;
        m_filled = wanted;
        return m_window.data();
    }

private:
    const File& m_file;
    std::vector<std::uint8_t> m_window;
    std::uint64_t m_start = 0;
    std::size_t m_filled = 0;
};

// Enough for the name and extra field of nearly every local header, so one read takes it whole.
constexpr std::size_t kLocalReadAhead = 512;
// How far one read of local headers reaches at most.
constexpr std::uint64_t kHeaderWindow = 64 * 1024;

std::int64_t SignedSeconds(const std::uint8_t* p)
{
    return static_cast<std::int32_t>(U32(p)); // signed: times before 1970 are negative
}

/// The times of a local extra field. A field that runs past the end spoils them all, as does
/// anything after the last field but up to three zero bytes of padding.
ZipLocalTimes ParseLocalTimes(const std::uint8_t* extra, std::size_t size)
{
    ZipLocalTimes times;
    bool seenExtended = false;
    bool seenOldUnix = false;
    std::size_t at = 0;
    while (size - at >= 4) {
        const std::uint16_t id = U16(extra + at);
        const std::size_t length = U16(extra + at + 2);
        if (size - at - 4 < length)
            return {};
        const std::uint8_t* value = extra + at + 4;
        // Only the first field of a kind counts, usable or not.
        if (id == kExtendedTimestamp && !seenExtended) {
            seenExtended = true;
            times.hasExtended = length >= 5 && (value[0] & 1) != 0;
            times.extended = times.hasExtended ? SignedSeconds(value + 1) : 0;
        } else if (id == kOldUnixTimes && !seenOldUnix) {
            seenOldUnix = true;
            times.hasOldUnix = length >= 8;
            times.oldUnix = times.hasOldUnix ? SignedSeconds(value + 4) : 0;
        }
        at += 4 + length;
    }
    for (; at < size; ++at)
        if (extra[at] != 0)
            return {};
    return times;
}

} // namespace

bool ReadZipBytes(int fd, std::uint64_t offset, void* buffer, std::size_t size)
{
    auto* out = static_cast<std::uint8_t*>(buffer);
    while (size > 0) {
        const ssize_t done = ::pread(fd, out, size, static_cast<off_t>(offset));
        if (done <= 0)
            return false;
        out += done;
        offset += static_cast<std::uint64_t>(done);
        size -= static_cast<std::size_t>(done);
    }
    return true;
}

bool IdentifyZipFile(int fd, ZipFileIdentity& identity)
{
    struct stat status {};
    if (::fstat(fd, &status) != 0)
        return false;
    identity.device = status.st_dev;
    identity.inode = status.st_ino;
    identity.size = static_cast<std::uint64_t>(status.st_size);
    identity.modifiedSeconds = status.st_mtim.tv_sec;
    identity.modifiedNanoseconds = status.st_mtim.tv_nsec;
    return true;
}

std::int32_t ReadZipDirectory(const std::string& path, std::vector<ZipDirectoryEntry>& entries,
                              ZipFileIdentity* identity)
{
    entries.clear();
    File file(path);
    if (!file.IsOpen())
        return AMP_ERROR_OPEN;
    if (identity != nullptr && !IdentifyZipFile(file.Descriptor(), *identity))
        return AMP_ERROR_OPEN;
    const std::uint64_t fileSize = file.Size();
    Directory directory;
    switch (FindDirectory(file, fileSize, directory)) {
    case Found::NotZip: return AMP_ERROR_FORMAT;
    case Found::Damaged: return AMP_ERROR_DAMAGED;
    case Found::Directory: break;
    }
    if (directory.count > kMaxMembers || directory.size > kMaxDirectoryBytes || directory.offset > directory.limit ||
        directory.size > directory.limit - directory.offset || directory.count > directory.size / kCentralSize)
        return AMP_ERROR_DAMAGED; // the last: more entries than the directory can hold

    std::vector<std::uint8_t> central(static_cast<std::size_t>(directory.size));
    if (!central.empty() && !file.Read(directory.offset, central.data(), central.size()))
        return AMP_ERROR_DAMAGED;
    const auto count = static_cast<std::size_t>(directory.count);
    std::vector<ZipDirectoryEntry> read(count);
    struct Member {
        std::uint64_t headerOffset;
        std::uint64_t compressed;
        std::size_t index;
    };
    std::vector<Member> members(count);
    // Central times by entry: 0 none, 1 extended, 2 older Unix field.
    std::vector<std::uint8_t> centralTime(count, 0);
    std::size_t at = 0;
    for (std::size_t i = 0; i < count; ++i) {
        if (central.size() - at < kCentralSize || U32(&central[at]) != kCentralHeader)
            return AMP_ERROR_DAMAGED;
        const std::uint8_t* entry = &central[at];
        const std::size_t nameSize = U16(entry + 28);
        const std::size_t extraSize = U16(entry + 30);
        const std::size_t commentSize = U16(entry + 32);
        const std::size_t entrySize = kCentralSize + nameSize + extraSize + commentSize;
        if (central.size() - at < entrySize)
            return AMP_ERROR_DAMAGED;
        const std::uint8_t* extra = entry + kCentralSize + nameSize;
        ZipDirectoryEntry& out = read[i];
        Member& member = members[i];
        member.index = i;
        if (!ReadCentralEntry(entry, extra, extraSize, out.size, member.compressed, member.headerOffset))
            return AMP_ERROR_DAMAGED;
        CentralFields fields;
        if (!ParseCentralFields(extra, extraSize, fields))
            return AMP_ERROR_DAMAGED;
        const std::uint16_t flags = U16(entry + 8);
        if (!ReadEncryption(flags, U16(entry + 10), fields, out.encryption))
            return AMP_ERROR_DAMAGED;
        out.system = static_cast<std::uint8_t>(U16(entry + 4) >> 8);
        out.attributes = U32(entry + 38);
        out.dosTime = U16(entry + 12);
        out.dosDate = U16(entry + 14);
        out.method = U16(entry + 10);
        out.crc = U32(entry + 16);
        out.compressed = member.compressed;
        out.headerOffset = member.headerOffset;
        out.storedNameSize = static_cast<std::uint16_t>(nameSize);

        // A NUL inside a stored name reads as a space, as in libzip.
        out.rawName.assign(reinterpret_cast<const char*>(entry + kCentralSize), nameSize);
        std::replace(out.rawName.begin(), out.rawName.end(), '\0', ' ');
        bool utf8 = (flags & kFlagUtf8) != 0;
        if (utf8) {
            std::string comment(reinterpret_cast<const char*>(extra + extraSize), commentSize);
            std::replace(comment.begin(), comment.end(), '\0', ' ');
            if (!PassesAsUtf8(out.rawName) || !PassesAsUtf8(comment))
                return AMP_ERROR_DAMAGED; // flagged as UTF-8 but not
        }
        // The Unicode path field holds the name when it was made from the name stored here.
        if (fields.unicodePath != nullptr && fields.unicodePathSize > 5 && fields.unicodePath[0] == 1) {
            const std::string_view path(reinterpret_cast<const char*>(fields.unicodePath + 5),
                                        fields.unicodePathSize - 5);
            const auto crc = static_cast<std::uint32_t>(
                crc32(0, reinterpret_cast<const Bytef*>(out.rawName.data()), static_cast<uInt>(out.rawName.size())));
            if (crc == U32(fields.unicodePath + 1) && PassesAsUtf8(path)) {
                out.rawName.assign(path);
                utf8 = true;
            }
        }
        out.name = utf8 || PassesAsUtf8(out.rawName) ? out.rawName : FromCp437(out.rawName);
        // A member's local header is later told by its stored name: by the bytes themselves where
        // libzip keeps them as they are (most names), else by their checksum.
        const std::string_view stored(reinterpret_cast<const char*>(entry + kCentralSize), nameSize);
        out.storedNameIsRaw = stored == out.rawName;
        if (!out.storedNameIsRaw)
            out.storedNameCrc =
                static_cast<std::uint32_t>(crc32(0, entry + kCentralSize, static_cast<uInt>(nameSize)));

        if (fields.extended != nullptr && fields.extendedSize >= 5 && (fields.extended[0] & 1) != 0) {
            out.hasUtcTime = true;
            out.utcTime = SignedSeconds(fields.extended + 1);
            centralTime[i] = 1;
        } else if (fields.oldUnix != nullptr && fields.oldUnixSize >= 8) {
            out.utcTime = SignedSeconds(fields.oldUnix + 4);
            centralTime[i] = 2;
        }
        at += entrySize;
    }
    if (at != central.size())
        return AMP_ERROR_DAMAGED; // more directory than entries

    // The local headers in file order: each one's own name and extra field come before its data,
    // and its data must end before the next header begins. A header that does not end before the
    // central directory is damaged anyway, so no read goes past it.
    std::sort(members.begin(), members.end(),
              [](const Member& a, const Member& b) { return a.headerOffset < b.headerOffset; });
    HeaderReader reader(file);
    const std::uint64_t limit = directory.offset;
    std::uint64_t previousEnd = 0;
    std::size_t next = 0; // one past the last header within reach of this one
    for (std::size_t k = 0; k < members.size(); ++k) {
        const Member& member = members[k];
        if (k > 0 && previousEnd > member.headerOffset)
            return AMP_ERROR_DAMAGED;
        // Read on through the headers that follow closely, so that small members cost one read
        // for many; a large member's header is read alone.
        next = std::max(next, k + 1);
        while (next < members.size() &&
               members[next].headerOffset - member.headerOffset < kHeaderWindow - kLocalSize - kLocalReadAhead)
            ++next;
        const std::uint64_t readEnd = members[next - 1].headerOffset + kLocalSize + kLocalReadAhead;
        const std::uint8_t* local = reader.Get(member.headerOffset, kLocalSize, readEnd, limit);
        if (local == nullptr || U32(local) != kLocalHeader)
            return AMP_ERROR_DAMAGED;
        const std::size_t localName = U16(local + 26);
        const std::size_t localExtra = U16(local + 28);
        const std::uint64_t dataStart = member.headerOffset + kLocalSize + localName + localExtra;
        if (member.compressed > limit || dataStart > limit - member.compressed)
            return AMP_ERROR_DAMAGED; // runs into the central directory
        previousEnd = dataStart + member.compressed;

        ZipDirectoryEntry& out = read[member.index];
        out.dataStart = dataStart;
        const std::uint8_t kind = centralTime[member.index];
        if (kind == 1)
            continue; // the central extended timestamp wins
        const std::uint8_t* extra =
            reader.Get(member.headerOffset + kLocalSize + localName, localExtra, readEnd, limit);
        if (extra == nullptr)
            return AMP_ERROR_DAMAGED;
        const ZipLocalTimes times = ParseLocalTimes(extra, localExtra);
        if (times.hasExtended) {
            out.hasUtcTime = true;
            out.utcTime = times.extended;
        } else if (kind == 2) {
            out.hasUtcTime = true;
        } else if (times.hasOldUnix) {
            out.hasUtcTime = true;
            out.utcTime = times.oldUnix;
        }
    }
    entries = std::move(read);
    return AMP_OK;
}

std::int64_t DosTimeConverter::ToUnix(std::uint16_t dosDate, std::uint16_t dosTime)
{
    std::tm fields{};
    fields.tm_isdst = -1; // as libzip: mktime tells whether summer time applies
    fields.tm_year = ((dosDate >> 9) & 127) + 1980 - 1900;
    fields.tm_mon = ((dosDate >> 5) & 15) - 1;
    fields.tm_mday = dosDate & 31;
    fields.tm_hour = (dosTime >> 11) & 31;
    fields.tm_min = (dosTime >> 5) & 63;
    const int seconds = (dosTime << 1) & 62;
    if (seconds >= 60) { // not a valid DOS time: carried into the next minute
        fields.tm_sec = seconds;
        return static_cast<std::int64_t>(std::mktime(&fields));
    }
    // Time zone offsets change on whole minutes, so the seconds add on.
    const std::uint32_t key = static_cast<std::uint32_t>(dosDate) << 16 | (dosTime & 0xFFE0);
    auto [place, added] = m_minutes.try_emplace(key, 0);
    if (added)
        place->second = static_cast<std::int64_t>(std::mktime(&fields));
    return place->second == -1 ? -1 : place->second + seconds;
}

} // namespace orquil::qxm::archive
