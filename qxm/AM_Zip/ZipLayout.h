#pragma once
// A zip archive's central directory and its members' local headers, read in one pass for the
// listing. A zip names its members' data by offset, so a hostile archive can point many entries at
// one stream of data and extract it again and again: an archive is only read when every member's
// header and data end before the next member begins. The listing needs no other library: libzip
// is only opened to extract or change members, and it numbers members in the same order.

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
};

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
std::int32_t ReadZipDirectory(const std::string& path, std::vector<ZipDirectoryEntry>& entries);

/// A DOS date and time as local time, as mktime takes them (fields out of range carried over).
/// Memoises by the minute, since mktime looks up the time zone file on every call.
class DosTimeConverter {
public:
    std::int64_t ToUnix(std::uint16_t dosDate, std::uint16_t dosTime);

private:
    std::unordered_map<std::uint32_t, std::int64_t> m_minutes;
};

} // namespace orquil::qxm::archive
