#pragma once
// Where each member of a zip archive lies in the file, read from the central directory and the
// local headers. A zip names its members' data by offset, so a hostile archive can point many
// entries at one stream of data and extract it again and again: an archive is only read when
// every member's header and data end before the next member begins.

#include <cstdint>
#include <string>
#include <vector>

namespace orquil::qxm::archive {

struct ZipMemberSpan {
    std::uint64_t headerOffset = 0; // the local header
    std::uint64_t dataEnd = 0;      // one past the last byte of its compressed data
};

/// The modification times a member's local header carries in its extra field, UTC seconds: of the
/// extended-timestamp field and of the older Unix field (the first of each kind).
struct ZipLocalTimes {
    bool hasExtended = false;
    std::int64_t extended = 0;
    bool hasOldUnix = false;
    std::int64_t oldUnix = 0;
};

/// AMP_OK when the archive's members lie one after the other without sharing a byte, their count
/// equal to expectedCount; AMP_ERROR_DAMAGED when they overlap or the directory cannot be read;
/// AMP_ERROR_OPEN when the file cannot be read at all. spans (when given) gets the members in
/// file order; localTimes (when given) the times of each local header, in directory order, read in
/// the same pass so that no member's header is read twice.
std::int32_t CheckZipMemberLayout(const std::string& path, std::uint64_t expectedCount,
                                  std::vector<ZipMemberSpan>* spans = nullptr,
                                  std::vector<ZipLocalTimes>* localTimes = nullptr);

} // namespace orquil::qxm::archive
