/*
 * Digs the rectilinear warp out of a DNG in stages, each handing a smaller piece to the next. The
 * file reader loads the bytes, the TIFF stage checks the header and walks the directories to the
 * opcode list, and the list stage steps through the records and decodes the first warp. The
 * directory walk shares a set of visited offsets and one FoundList, whose damaged flag or list
 * stops it. Spans point into the caller's bytes during the walk, while the returned warp holds its
 * own numbers.
 */
#include "platform/dng/dng_warp_rectilinear.h"

#include <bit>
#include <fstream>
#include <new>
#include <set>
#include <system_error>

namespace {

constexpr std::uint32_t kWarpRectilinearId = 1;
constexpr std::uint16_t kOpcodeList3Tag = 51022;
constexpr std::uint16_t kSubIfdsTag = 330;
constexpr std::uint16_t kTypeLong = 4;
constexpr std::uint16_t kTypeUndefined = 7;
constexpr std::uint16_t kTypeIfd = 13;
// The id is read from byte 0 of this header and the size of the data after it from byte 12.
constexpr std::size_t kOpcodeHeaderBytes = 16;
// Four radial and two tangential coefficients, as 8-byte doubles.
constexpr std::size_t kPlaneBytes = 6 * 8;
constexpr std::size_t kCenterBytes = 2 * 8;
// A DNG holds at most four colour planes; anything more is no real warp.
constexpr std::uint32_t kMostPlanes = 4;
// Bounds the walk through sub-IFDs; real files nest one or two deep.
constexpr int kMostIfdDepth = 4;
constexpr std::size_t kMostIfds = 64;
// Large enough for any raw file, small enough that a wrong size never exhausts memory.
constexpr std::uintmax_t kMostFileBytes = std::uintmax_t(512) << 20;

/// Reads integers of one byte order with every read checked against the end.
class Reader {
public:
    Reader(std::span<const std::uint8_t> bytes, bool bigEndian) : m_bytes(bytes), m_bigEndian(bigEndian) {}

    // Must be asked before U16, U32, F64 or Slice, which do no check of their own. Subtracting
    // instead of adding offset and count avoids overflow: with 10 bytes, offset 8 passes for a
    // count of 2 and fails for any larger one.
    bool Has(std::size_t offset, std::size_t count) const
    {
        return offset <= m_bytes.size() && count <= m_bytes.size() - offset;
    }
    std::uint16_t U16(std::size_t at) const
    {
        const std::uint8_t* p = m_bytes.data() + at;
        return m_bigEndian ? std::uint16_t(p[0] << 8 | p[1]) : std::uint16_t(p[1] << 8 | p[0]);
    }
    std::uint32_t U32(std::size_t at) const
    {
        const std::uint8_t* p = m_bytes.data() + at;
        // The bytes are widened before the shift, as a byte of 0x80 or more shifted by 24 would
        // not fit a signed int.
        return m_bigEndian ? std::uint32_t(p[0]) << 24 | std::uint32_t(p[1]) << 16 | std::uint32_t(p[2]) << 8 | p[3]
                           : std::uint32_t(p[3]) << 24 | std::uint32_t(p[2]) << 16 | std::uint32_t(p[1]) << 8 | p[0];
    }
    double F64(std::size_t at) const
    {
        // U32 already puts the bytes of each half in order, so what is left to choose is which
        // half is the high one: the first in big-endian data, the second in little-endian.
        std::uint64_t bits = std::uint64_t(U32(at)) << 32 | U32(at + 4);
        if (!m_bigEndian)
            bits = std::uint64_t(U32(at + 4)) << 32 | U32(at);
        return std::bit_cast<double>(bits);
    }
    std::span<const std::uint8_t> Slice(std::size_t offset, std::size_t count) const
    {
        return m_bytes.subspan(offset, count);
    }

private:
    std::span<const std::uint8_t> m_bytes;
    bool m_bigEndian;
};

dng_opcode_result Damaged()
{
    return {dng_opcode_status::damaged, std::nullopt};
}

// Decodes the data of one warp record, whose bytes at..at + size the caller has already checked.
// An empty result means that the plane count or the size is wrong.
std::optional<dng_warp_rectilinear> ReadWarp(const Reader& in, std::size_t at, std::size_t size)
{
    if (size < 4)
        return std::nullopt;
    const std::uint32_t planes = in.U32(at);
    // The size must match exactly: 4 + 48 + 16 = 68 bytes for one plane, 164 for three. The plane
    // limit is tested first, which keeps the product small, and the match makes the reads below
    // stay within the record.
    if (planes == 0 || planes > kMostPlanes || size != 4 + planes * kPlaneBytes + kCenterBytes)
        return std::nullopt;
    dng_warp_rectilinear warp;
    std::size_t p = at + 4;
    for (std::uint32_t i = 0; i < planes; ++i) {
        dng_warp_rectilinear_plane plane;
        for (double& k : plane.radial) {
            k = in.F64(p);
            p += 8;
        }
        for (double& k : plane.tangential) {
            k = in.F64(p);
            p += 8;
        }
        warp.planes.push_back(plane);
    }
    warp.centerX = in.F64(p);
    warp.centerY = in.F64(p + 8);
    return warp;
}

// The outcome shared by all levels of the walk. The list is a view into the file bytes, and an
// empty view still counts as found.
struct FoundList {
    bool damaged = false;
    std::optional<std::span<const std::uint8_t>> list;
};

/// Walks one IFD and, depth first, its sub-IFDs and the chain after it, for OpcodeList3.
void FindOpcodeList(const Reader& in, std::uint32_t offset, int depth, std::set<std::uint32_t>& seen, FoundList& found)
{
    while (offset != 0 && !found.list && !found.damaged) {
        // The set spans the whole walk, so a directory reached by two routes is read once and a
        // chain that points back to itself ends.
        if (depth > kMostIfdDepth || seen.size() >= kMostIfds || !seen.insert(offset).second)
            return; // a loop or an absurd nesting ends the walk; what was seen stays valid
        if (!in.Has(offset, 2)) {
            found.damaged = true;
            return;
        }
        const std::uint16_t count = in.U16(offset);
        const std::size_t entries = std::size_t(offset) + 2;
        // The entries take 12 bytes apiece and the offset of the next directory follows them. For
        // a directory at 8 with 2 entries, they start at 10, 28 bytes must be present, and the
        // next offset is at 34.
        if (!in.Has(entries, std::size_t(count) * 12 + 4)) {
            found.damaged = true;
            return;
        }
        std::vector<std::uint32_t> subIfds;
        for (std::uint16_t i = 0; i < count; ++i) {
            const std::size_t e = entries + std::size_t(i) * 12;
            const std::uint16_t tag = in.U16(e);
            const std::uint16_t type = in.U16(e + 2);
            const std::uint32_t n = in.U32(e + 4);
            if (tag == kOpcodeList3Tag) {
                if (type != kTypeUndefined) {
                    found.damaged = true;
                    return;
                }
                // A value of up to 4 bytes sits in the entry itself; a longer one is stored
                // elsewhere and the entry holds its offset.
                const std::size_t at = n <= 4 ? e + 8 : in.U32(e + 8);
                if (!in.Has(at, n)) {
                    found.damaged = true;
                    return;
                }
                found.list = in.Slice(at, n);
                return;
            }
            if (tag == kSubIfdsTag && (type == kTypeLong || type == kTypeIfd)) {
                // One 4-byte offset fits in the entry; two or more are in a table that the entry
                // points to.
                const std::size_t at = n <= 1 ? e + 8 : in.U32(e + 8);
                if (!in.Has(at, std::size_t(n) * 4)) {
                    found.damaged = true;
                    return;
                }
                // The walk visits at most kMostIfds directories, so a longer table need not be
                // copied.
                for (std::uint32_t k = 0; k < n && k < kMostIfds; ++k)
                    subIfds.push_back(in.U32(at + std::size_t(k) * 4));
            }
        }
        // Sub-directories wait until all entries here are read, so a list in this directory wins
        // over one below it. Once a list or damage is found, the remaining calls return at their
        // loop condition.
        for (std::uint32_t sub : subIfds)
            FindOpcodeList(in, sub, depth + 1, seen, found);
        offset = in.U32(entries + std::size_t(count) * 12);
    }
}

} // namespace

// With no planes there is nothing to bend, and the answer is false.
bool dng_warp_rectilinear::HasRadial() const
{
    for (const dng_warp_rectilinear_plane& plane : planes) {
        if (plane.radial[0] != 1.0 || plane.radial[1] != 0.0 || plane.radial[2] != 0.0 || plane.radial[3] != 0.0)
            return true;
    }
    return false;
}

bool dng_warp_rectilinear::HasTangential() const
{
    for (const dng_warp_rectilinear_plane& plane : planes) {
        if (plane.tangential[0] != 0.0 || plane.tangential[1] != 0.0)
            return true;
    }
    return false;
}

// Walks records of a header plus size data bytes, after a 4-byte count. A list with one
// single-plane warp is 4 + 16 + 68 = 88 bytes long.
dng_opcode_result ReadWarpRectilinearOpcodes(std::span<const std::uint8_t> list)
{
    const Reader in(list, true);
    if (!in.Has(0, 4))
        return Damaged();
    const std::uint32_t count = in.U32(0);
    std::size_t at = 4;
    dng_opcode_result result;
    for (std::uint32_t i = 0; i < count; ++i) {
        // This also bounds the loop: a huge count runs out of bytes rather than spinning.
        if (!in.Has(at, kOpcodeHeaderBytes))
            return Damaged();
        const std::uint32_t id = in.U32(at);
        const std::uint32_t size = in.U32(at + 12);
        at += kOpcodeHeaderBytes;
        if (!in.Has(at, size))
            return Damaged();
        // Later warps are stepped over with their extent checked but their contents unread, as are
        // records with another id.
        if (id == kWarpRectilinearId && !result.warp) {
            result.warp = ReadWarp(in, at, size);
            if (!result.warp)
                return Damaged();
        }
        at += size;
    }
    // Bytes after the last record mean the count is wrong.
    if (at != list.size())
        return Damaged();
    result.status = result.warp ? dng_opcode_status::found : dng_opcode_status::none;
    return result;
}

dng_opcode_result ReadWarpRectilinear(std::span<const std::uint8_t> file)
{
    // The header takes 8 bytes: the byte-order mark, the number 42 at 2 and the offset of the
    // first directory at 4. This check covers the reads below, up to the start of the walk.
    if (file.size() < 8)
        return {dng_opcode_status::not_tiff, std::nullopt};
    bool bigEndian = false;
    if (file[0] == 'M' && file[1] == 'M')
        bigEndian = true;
    else if (!(file[0] == 'I' && file[1] == 'I'))
        return {dng_opcode_status::not_tiff, std::nullopt};
    const Reader in(file, bigEndian);
    if (in.U16(2) != 42)
        return {dng_opcode_status::not_tiff, std::nullopt};
    std::set<std::uint32_t> seen;
    FoundList found;
    FindOpcodeList(in, in.U32(4), 0, seen, found);
    if (found.damaged)
        return Damaged();
    if (!found.list)
        return {dng_opcode_status::none, std::nullopt};
    // An OpcodeList3 with no bytes ends up as damaged here, since its count is absent.
    return ReadWarpRectilinearOpcodes(*found.list);
}

dng_opcode_result ReadWarpRectilinearFile(const std::filesystem::path& path)
{
    std::error_code error;
    const std::uintmax_t size = std::filesystem::file_size(path, error);
    // Tested before the buffer is allocated; a file of exactly 512 MiB still passes.
    if (error || size > kMostFileBytes)
        return {dng_opcode_status::unreadable, std::nullopt};
    std::ifstream stream(path, std::ios::binary);
    if (!stream)
        return {dng_opcode_status::unreadable, std::nullopt};
    std::vector<std::uint8_t> bytes;
    try {
        bytes.resize(static_cast<std::size_t>(size));
    } catch (const std::bad_alloc&) {
        return {dng_opcode_status::unreadable, std::nullopt};
    }
    // A file that has become shorter since its size was taken fails this read. An empty file
    // passes it and is then reported as not_tiff.
    if (!stream.read(reinterpret_cast<char*>(bytes.data()), static_cast<std::streamsize>(bytes.size())))
        return {dng_opcode_status::unreadable, std::nullopt};
    return ReadWarpRectilinear(bytes);
}
