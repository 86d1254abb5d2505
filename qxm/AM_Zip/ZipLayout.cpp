#include "qxm/AM_Zip/ZipLayout.h"

#include "qxm/common/ArchivePlugInRecords.h"

#include <algorithm>
#include <array>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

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
    std::uint64_t Size() const
    {
        struct stat status {};
        return ::fstat(m_fd, &status) == 0 && status.st_size > 0 ? static_cast<std::uint64_t>(status.st_size) : 0;
    }
    bool Read(std::uint64_t offset, void* buffer, std::size_t size) const
    {
        auto* out = static_cast<std::uint8_t*>(buffer);
        while (size > 0) {
            const ssize_t done = ::pread(m_fd, out, size, static_cast<off_t>(offset));
            if (done <= 0)
                return false;
            out += done;
            offset += static_cast<std::uint64_t>(done);
            size -= static_cast<std::size_t>(done);
        }
        return true;
    }

private:
    int m_fd;
};

struct Directory {
    std::uint64_t count = 0;
    std::uint64_t offset = 0;
    std::uint64_t size = 0;
};

/// The central directory's place, from the end record (and its zip64 twin when the end record's
/// fields are full).
bool FindDirectory(const File& file, std::uint64_t fileSize, Directory& directory)
{
    if (fileSize < kEndSize)
        return false;
    const std::size_t tail = static_cast<std::size_t>(std::min<std::uint64_t>(fileSize, kEndSize + kMaxComment));
    std::vector<std::uint8_t> bytes(tail);
    const std::uint64_t tailStart = fileSize - tail;
    if (!file.Read(tailStart, bytes.data(), tail))
        return false;
    // The last end record whose comment fits in the file.
    for (std::size_t at = tail - kEndSize + 1; at-- > 0;) {
        const std::uint8_t* end = &bytes[at];
        if (U32(end) != kEndOfDirectory || at + kEndSize + U16(end + 20) > tail)
            continue;
        directory.count = U16(end + 10);
        directory.size = U32(end + 12);
        directory.offset = U32(end + 16);
        const std::uint64_t endOffset = tailStart + at;
        // Without zip64 records the values are the real ones, even when all their bits are set: an
        // archive of exactly 65,535 members is an ordinary one.
        std::array<std::uint8_t, 20> locator{};
        if (endOffset >= locator.size() && file.Read(endOffset - locator.size(), locator.data(), locator.size()) &&
            U32(locator.data()) == kZip64Locator) {
            std::array<std::uint8_t, 56> end64{};
            if (!file.Read(U64(locator.data() + 8), end64.data(), end64.size()) ||
                U32(end64.data()) != kZip64EndOfDirectory)
                return false;
            directory.count = U64(end64.data() + 32);
            directory.size = U64(end64.data() + 40);
            directory.offset = U64(end64.data() + 48);
        }
        return true;
    }
    return false;
}

/// The compressed size and header offset of one central entry, with the zip64 extra field's
/// values where the entry's own are full.
bool ReadCentralEntry(const std::uint8_t* entry, const std::uint8_t* extra, std::size_t extraSize,
                      std::uint64_t& compressed, std::uint64_t& offset)
{
    std::uint64_t uncompressed = U32(entry + 24);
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

constexpr std::uint16_t kLocalExtendedTimestamp = 0x5455;
constexpr std::uint16_t kLocalOldUnixTimes = 0x5855;
// Enough for the name and extra field of nearly every local header, so one read takes it whole.
constexpr std::size_t kLocalReadAhead = 512;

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
        if (id == kLocalExtendedTimestamp && !seenExtended) {
            seenExtended = true;
            times.hasExtended = length >= 5 && (value[0] & 1) != 0;
            times.extended = times.hasExtended ? SignedSeconds(value + 1) : 0;
        } else if (id == kLocalOldUnixTimes && !seenOldUnix) {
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

std::int32_t CheckZipMemberLayout(const std::string& path, std::uint64_t expectedCount,
                                  std::vector<ZipMemberSpan>* spans, std::vector<ZipLocalTimes>* localTimes)
{
    File file(path);
    if (!file.IsOpen())
        return AMP_ERROR_OPEN;
    const std::uint64_t fileSize = file.Size();
    Directory directory;
    if (!FindDirectory(file, fileSize, directory) || directory.count != expectedCount ||
        directory.count > kMaxMembers || directory.size > kMaxDirectoryBytes || directory.offset > fileSize ||
        directory.size > fileSize - directory.offset)
        return AMP_ERROR_DAMAGED;

    std::vector<std::uint8_t> central(static_cast<std::size_t>(directory.size));
    if (!central.empty() && !file.Read(directory.offset, central.data(), central.size()))
        return AMP_ERROR_DAMAGED;
    std::vector<ZipMemberSpan> members;
    members.reserve(static_cast<std::size_t>(directory.count));
    std::vector<ZipLocalTimes> times;
    if (localTimes != nullptr)
        times.reserve(static_cast<std::size_t>(directory.count));
    std::vector<std::uint8_t> local(kLocalSize + kLocalReadAhead);
    std::size_t at = 0;
    for (std::uint64_t i = 0; i < directory.count; ++i) {
        if (central.size() - at < kCentralSize || U32(&central[at]) != kCentralHeader)
            return AMP_ERROR_DAMAGED;
        const std::uint8_t* entry = &central[at];
        const std::size_t nameSize = U16(entry + 28);
        const std::size_t extraSize = U16(entry + 30);
        const std::size_t commentSize = U16(entry + 32);
        const std::size_t entrySize = kCentralSize + nameSize + extraSize + commentSize;
        if (central.size() - at < entrySize)
            return AMP_ERROR_DAMAGED;
        ZipMemberSpan span;
        std::uint64_t compressed = 0;
        if (!ReadCentralEntry(entry, entry + kCentralSize + nameSize, extraSize, compressed, span.headerOffset))
            return AMP_ERROR_DAMAGED;
        // The local header's own name and extra field come before the data. A header that does
        // not end before the central directory is damaged anyway, so no read goes past it.
        if (span.headerOffset > directory.offset || directory.offset - span.headerOffset < kLocalSize)
            return AMP_ERROR_DAMAGED;
        const std::size_t readable = static_cast<std::size_t>(
            std::min<std::uint64_t>(local.size(), directory.offset - span.headerOffset));
        if (!file.Read(span.headerOffset, local.data(), readable) || U32(local.data()) != kLocalHeader)
            return AMP_ERROR_DAMAGED;
        const std::size_t localName = U16(local.data() + 26);
        const std::size_t localExtra = U16(local.data() + 28);
        const std::uint64_t dataStart = span.headerOffset + kLocalSize + localName + localExtra;
        if (compressed > directory.offset || dataStart > directory.offset - compressed)
            return AMP_ERROR_DAMAGED; // runs into the central directory
        if (localTimes != nullptr) {
            const std::size_t extraAt = kLocalSize + localName;
            if (extraAt + localExtra <= readable) {
                times.push_back(ParseLocalTimes(local.data() + extraAt, localExtra));
            } else {
                std::vector<std::uint8_t> extra(localExtra);
                if (!file.Read(span.headerOffset + extraAt, extra.data(), extra.size()))
                    return AMP_ERROR_DAMAGED;
                times.push_back(ParseLocalTimes(extra.data(), extra.size()));
            }
        }
        span.dataEnd = dataStart + compressed;
        members.push_back(span);
        at += entrySize;
    }
    std::sort(members.begin(), members.end(),
              [](const ZipMemberSpan& a, const ZipMemberSpan& b) { return a.headerOffset < b.headerOffset; });
    for (std::size_t i = 1; i < members.size(); ++i)
        if (members[i - 1].dataEnd > members[i].headerOffset)
            return AMP_ERROR_DAMAGED;
    if (spans != nullptr)
        *spans = std::move(members);
    if (localTimes != nullptr)
        *localTimes = std::move(times);
    return AMP_OK;
}

} // namespace orquil::qxm::archive
