#pragma once
// A zip archive's central directory and its members' local headers, read in one pass for the
// listing. A zip names its members' data by offset, so a hostile archive can point many entries at
// one stream of data and extract it again and again: an archive is only read when every member's
// header and data end before the next member begins. The listing needs no other library: libzip
// is only opened to change members or read those the plug-in does not read itself, and it numbers
// members in the same order.

#include <cstdint>
#include <string>
#include <unordered_map>
#include <vector>

namespace orquil::qxm::archive {

/// One central-directory entry, with what the listing shows of it.
struct ZipDirectoryEntry {
    std::string name;    // UTF-8: flagged, from the Unicode path field, valid as it is, or read as code page 437
    std::string rawName; // the name as libzip keeps it (ZIP_FL_ENC_RAW), to recognise the entry again
    std::uint64_t size = 0; // uncompressed
    std::uint32_t attributes = 0; // external attributes
    std::uint8_t system = 0;      // of the writer, the high byte of "version made by"
    std::uint16_t encryption = 0; // a ZIP_EM_* value
    std::uint16_t dosTime = 0;
    std::uint16_t dosDate = 0;
    bool hasUtcTime = false; // of the extended-timestamp or the older Unix field, central or local
    std::int64_t utcTime = 0;
    // Where the member's data lies, for reading it without libzip.
    std::uint16_t method = 0;
    std::uint32_t crc = 0;
    std::uint64_t compressed = 0;
    std::uint64_t headerOffset = 0;
    std::uint64_t dataStart = 0;
    std::uint32_t storedNameCrc = 0; // of the name bytes as the central directory stores them, when
                                     // rawName is not those bytes
    std::uint16_t storedNameSize = 0;
    bool storedNameIsRaw = false; // rawName is the stored bytes themselves
};

/// The archive file as it was when its directory was read: a file that differs in any of these
/// is no longer the one listed.
struct ZipFileIdentity {
    std::uint64_t device = 0;
    std::uint64_t inode = 0;
    std::uint64_t size = 0;
    std::int64_t modifiedSeconds = 0;
    std::int64_t modifiedNanoseconds = 0;
    bool operator==(const ZipFileIdentity&) const = default;
};

/// Reads size bytes at offset of an open file whole; false when the file ends or fails first.
bool ReadZipBytes(int fd, std::uint64_t offset, void* buffer, std::size_t size);

/// The identity of an open file; false when it cannot be asked.
bool IdentifyZipFile(int fd, ZipFileIdentity& identity);

/// The modification times a member's local header carries in its extra field, UTC seconds: of the
/// extended-timestamp field and of the older Unix field (the first of each kind).
struct ZipLocalTimes {
    bool hasExtended = false;
    std::int64_t extended = 0;
    bool hasOldUnix = false;
    std::int64_t oldUnix = 0;
};

/// AMP_OK with the entries in directory order; AMP_ERROR_OPEN when the file cannot be read at
/// all, AMP_ERROR_FORMAT when it has no end record, AMP_ERROR_DAMAGED when any field of the
/// directory or a local header points outside the file or the directory, when members overlap,
/// or when a name flagged as UTF-8 is not.
std::int32_t ReadZipDirectory(const std::string& path, std::vector<ZipDirectoryEntry>& entries,
                              ZipFileIdentity* identity = nullptr);

/// A DOS date and time as local time, as mktime takes them (fields out of range carried over).
/// Memoises by the minute, since mktime looks up the time zone file on every call.
class DosTimeConverter {
public:
    std::int64_t ToUnix(std::uint16_t dosDate, std::uint16_t dosTime);

private:
    std::unordered_map<std::uint32_t, std::int64_t> m_minutes;
};

} // namespace orquil::qxm::archive
