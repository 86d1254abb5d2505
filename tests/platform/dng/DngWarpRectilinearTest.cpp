/*
 * Tests the reader that finds a lens warp in the opcode list of a DNG file. Small helpers build
 * the input byte by byte: numbers go into parameters, parameters into records, records into a
 * list, and the list into a minimal TIFF. The tests then read a bare list, a whole file image or a
 * path, and compare the status and the warp. Sizes and counts can be declared apart from the real
 * data, which is how the damaged inputs are made. The list is big-endian whatever the byte order
 * of the TIFF around it.
 */
#include "platform/dng/dng_warp_rectilinear.h"

#include <gtest/gtest.h>

#include <bit>
#include <cstdint>
#include <string>
#include <vector>

namespace {

using Bytes = std::vector<std::uint8_t>;

// The casts keep the low 8 bits, so 0x1234 is written as 12 34 when big-endian and as 34 12
// otherwise.
void PutU16(Bytes& out, std::uint16_t v, bool big)
{
    if (big) {
        out.push_back(std::uint8_t(v >> 8));
        out.push_back(std::uint8_t(v));
    } else {
        out.push_back(std::uint8_t(v));
        out.push_back(std::uint8_t(v >> 8));
    }
}

// Big-endian unless told otherwise, which suits the opcode lists; the TIFF structure passes its
// own order.
void PutU32(Bytes& out, std::uint32_t v, bool big = true)
{
    if (big) {
        PutU16(out, std::uint16_t(v >> 16), true);
        PutU16(out, std::uint16_t(v), true);
    } else {
        PutU16(out, std::uint16_t(v), false);
        PutU16(out, std::uint16_t(v >> 16), false);
    }
}

// Writes the exact bit pattern, high half first, so a value read back can be compared with == and
// needs no tolerance.
void PutF64(Bytes& out, double v)
{
    const auto bits = std::bit_cast<std::uint64_t>(v);
    PutU32(out, std::uint32_t(bits >> 32));
    PutU32(out, std::uint32_t(bits));
}

// One plane's terms in the order they are written: four radial, then two tangential, 48 bytes in
// all.
struct Plane {
    double kr[4];
    double kt[2];
};

/// One opcode record: id, version, flags, parameter size and the parameters.
void PutOpcode(Bytes& out, std::uint32_t id, const Bytes& params, std::uint32_t declaredSize)
{
    PutU32(out, id);
    PutU32(out, 0x01030000);
    PutU32(out, 1);
    PutU32(out, declaredSize);
    out.insert(out.end(), params.begin(), params.end());
}

// The plane count is written as declared and not taken from the vector, so it can disagree with
// the data. One plane makes 4 + 48 + 16 = 68 bytes: the count, its six numbers and the centre.
Bytes WarpParams(const std::vector<Plane>& planes, std::uint32_t declaredPlanes, double cx = 0.5, double cy = 0.5)
{
    Bytes p;
    PutU32(p, declaredPlanes);
    for (const Plane& plane : planes) {
        for (double k : plane.kr)
            PutF64(p, k);
        for (double k : plane.kt)
            PutF64(p, k);
    }
    PutF64(p, cx);
    PutF64(p, cy);
    return p;
}

// The first radial term is 1 in all three, which is plain scaling by one and does not count as
// distortion. kBarrel adds radial terms only, and kTilted tangential ones only.
constexpr Plane kIdentity{{1, 0, 0, 0}, {0, 0}};
constexpr Plane kBarrel{{1, -0.02, 0.001, 0}, {0, 0}};
constexpr Plane kTilted{{1, 0, 0, 0}, {0.0005, -0.0002}};

// The count is independent of the records given, so a list can promise more than it holds.
Bytes List(std::uint32_t count, const std::vector<Bytes>& records)
{
    Bytes out;
    PutU32(out, count);
    for (const Bytes& r : records)
        out.insert(out.end(), r.begin(), r.end());
    return out;
}

Bytes Record(std::uint32_t id, const Bytes& params)
{
    Bytes out;
    PutOpcode(out, id, params, std::uint32_t(params.size()));
    return out;
}

// Like Record, but the declared size may differ from the real length of the parameters.
Bytes RecordSized(std::uint32_t id, const Bytes& params, std::uint32_t size)
{
    Bytes out;
    PutOpcode(out, id, params, size);
    return out;
}

/// A TIFF of the given byte order whose IFD0 points at a sub-IFD holding OpcodeList3.
Bytes Tiff(const Bytes& list, bool big, bool inSubIfd = true)
{
    Bytes out;
    out.push_back(big ? 'M' : 'I');
    out.push_back(big ? 'M' : 'I');
    PutU16(out, 42, big);
    PutU32(out, 8, big);
    auto entry = [&](Bytes& ifd, std::uint16_t tag, std::uint16_t type, std::uint32_t count, std::uint32_t value) {
        PutU16(ifd, tag, big);
        PutU16(ifd, type, big);
        PutU32(ifd, count, big);
        PutU32(ifd, value, big);
    };
    // IFD0 at 8 (one entry, 18 bytes), the sub-IFD at 26 (one entry, 18 bytes), the list at 44.
    const std::uint32_t sub = 26;
    // 8 header bytes and two IFDs of 2 + 12 + 4 = 18 bytes give 44. Both offsets are fixed, so a
    // change to the layout must update them.
    const std::uint32_t data = 44;
    Bytes ifd0;
    PutU16(ifd0, 1, big);
    // The entry holds the offset of the sub-IFD or of the list itself, depending on where the test
    // wants the list to be.
    if (inSubIfd)
        entry(ifd0, 330, 4, 1, sub);
    else
        entry(ifd0, 51022, 7, std::uint32_t(list.size()), data);
    PutU32(ifd0, 0, big);
    Bytes ifd1;
    PutU16(ifd1, 1, big);
    // Without a sub-IFD nothing points at this second directory. It is still written, with a
    // filler entry, so that the list stays at offset 44.
    if (inSubIfd)
        entry(ifd1, 51022, 7, std::uint32_t(list.size()), data);
    else
        entry(ifd1, 256, 4, 1, 100);
    PutU32(ifd1, 0, big);
    out.insert(out.end(), ifd0.begin(), ifd0.end());
    out.insert(out.end(), ifd1.begin(), ifd1.end());
    out.insert(out.end(), list.begin(), list.end());
    return out;
}

// For a status other than found, the last three fields are not compared; the warp must then be
// absent altogether.
struct ListCase {
    const char* name;
    Bytes list;
    dng_opcode_status status;
    bool radial;
    bool tangential;
    std::size_t planes;
};

TEST(DngWarpRectilinear, OpcodeListsAreReadOrRefused)
{
    // An off-centre barrel of 68 parameter bytes, reused by several damaged cases below.
    const Bytes oneBarrel = WarpParams({kBarrel}, 1, 0.45, 0.55);
    const Bytes threePlanes = WarpParams({kIdentity, kTilted, kIdentity}, 3);
    Bytes bad = WarpParams({kBarrel}, 1);
    // Opcode 1 is the warp, and 4 stands for any other, which is skipped by its declared size. The
    // damaged cases claim more than is there: 76 bytes where 68 remain, 60 bytes for a plane that
    // needs 68, or two planes, needing 116 bytes, in 68. With size 0xFFFFFFFF, an end worked out
    // in 32 bits would wrap round and seem to fit.
    const std::vector<ListCase> cases = {
        {"barrel warp", List(1, {Record(1, oneBarrel)}), dng_opcode_status::found, true, false, 1},
        {"tangential on one of three planes", List(1, {Record(1, threePlanes)}), dng_opcode_status::found, false, true,
         3},
        {"identity warp", List(1, {Record(1, WarpParams({kIdentity}, 1))}), dng_opcode_status::found, false, false, 1},
        {"warp after another opcode", List(2, {Record(4, Bytes(12, 0)), Record(1, oneBarrel)}),
         dng_opcode_status::found, true, false, 1},
        {"no warp opcode", List(1, {Record(4, Bytes(12, 0))}), dng_opcode_status::none, false, false, 0},
        {"empty list", List(0, {}), dng_opcode_status::none, false, false, 0},
        {"no count at all", Bytes{0, 0}, dng_opcode_status::damaged, false, false, 0},
        {"count past the end", List(3, {Record(1, oneBarrel)}), dng_opcode_status::damaged, false, false, 0},
        {"huge count", List(0xFFFFFFFF, {Record(4, Bytes(12, 0))}), dng_opcode_status::damaged, false, false, 0},
        {"size past the end", List(1, {RecordSized(1, oneBarrel, std::uint32_t(oneBarrel.size()) + 8)}),
         dng_opcode_status::damaged, false, false, 0},
        {"size 0xFFFFFFFF", List(1, {RecordSized(4, Bytes(12, 0), 0xFFFFFFFF)}), dng_opcode_status::damaged, false,
         false, 0},
        {"warp size short of its planes", List(1, {Record(1, Bytes(oneBarrel.begin(), oneBarrel.end() - 8))}),
         dng_opcode_status::damaged, false, false, 0},
        {"planes more than the size holds", List(1, {Record(1, WarpParams({kBarrel}, 2))}),
         dng_opcode_status::damaged, false, false, 0},
        {"zero planes", List(1, {Record(1, WarpParams({}, 0))}), dng_opcode_status::damaged, false, false, 0},
        {"bytes after the last record", List(1, {Record(1, oneBarrel), Bytes{0, 0, 0}}), dng_opcode_status::damaged,
         false, false, 0},
    };
    for (const ListCase& c : cases) {
        SCOPED_TRACE(c.name);
        const dng_opcode_result result = ReadWarpRectilinearOpcodes(c.list);
        EXPECT_EQ(result.status, c.status);
        // A list that is damaged or has no warp must not hand out a partly read one.
        if (c.status != dng_opcode_status::found) {
            EXPECT_FALSE(result.warp.has_value());
            continue;
        }
        // Fatal on purpose: the lines below dereference the warp.
        ASSERT_TRUE(result.warp.has_value());
        EXPECT_EQ(result.warp->planes.size(), c.planes);
        EXPECT_EQ(result.warp->HasRadial(), c.radial);
        EXPECT_EQ(result.warp->HasTangential(), c.tangential);
    }
}

TEST(DngWarpRectilinear, CoefficientsAndCentreAreReadBigEndian)
{
    // The two planes and the two centre coordinates all differ, so swapped planes, terms or axes
    // would show.
    const dng_opcode_result result =
        ReadWarpRectilinearOpcodes(List(1, {Record(1, WarpParams({kBarrel, kTilted}, 2, 0.25, 0.75))}));
    ASSERT_TRUE(result.warp.has_value());
    ASSERT_EQ(result.warp->planes.size(), 2u);
    // Exact comparison is right here, because the same 64 bits are written and read with no
    // arithmetic between.
    EXPECT_EQ(result.warp->planes[0].radial[1], -0.02);
    EXPECT_EQ(result.warp->planes[0].radial[2], 0.001);
    EXPECT_EQ(result.warp->planes[1].tangential[0], 0.0005);
    EXPECT_EQ(result.warp->planes[1].tangential[1], -0.0002);
    EXPECT_EQ(result.warp->centerX, 0.25);
    EXPECT_EQ(result.warp->centerY, 0.75);
}

// Only the status is compared for whole files; the contents of the warp are covered by the list
// tests.
struct FileCase {
    const char* name;
    Bytes file;
    dng_opcode_status status;
};

TEST(DngWarpRectilinear, OpcodeList3IsFoundInEitherByteOrder)
{
    const Bytes warp = List(1, {Record(1, WarpParams({kBarrel}, 1))});
    const Bytes other = List(1, {Record(4, Bytes(12, 0))});
    Bytes listPastEnd = Tiff(warp, true);
    // The list is 88 bytes at offset 44, so the file has 132. Cut to 122, its entry still claims
    // all 88.
    listPastEnd.resize(listPastEnd.size() - 10);
    // IFD0 starts at 8, with 2 bytes of count and 12 of entry, so its next-IFD offset begins at
    // 22. In little-endian order that is the low byte. The list is without a warp, so the reader
    // has reason to look further and must notice that it has been here before.
    Bytes loop = Tiff(other, false, false);
    loop[22] = 8; // IFD0's next-IFD offset points back at itself
    Bytes ifdPastEnd = Tiff(warp, true);
    // Bytes 4 to 7 hold the offset of IFD0, big-endian, so this changes it from 8 to 200, past the
    // end of the 132-byte file.
    ifdPastEnd[7] = 200;
    const std::vector<FileCase> cases = {
        {"big-endian, in a sub-IFD", Tiff(warp, true), dng_opcode_status::found},
        {"little-endian, in a sub-IFD", Tiff(warp, false), dng_opcode_status::found},
        {"little-endian, in IFD0", Tiff(warp, false, false), dng_opcode_status::found},
        {"list without a warp", Tiff(other, true), dng_opcode_status::none},
        {"list cut short by the file's end", listPastEnd, dng_opcode_status::damaged},
        {"IFD past the end", ifdPastEnd, dng_opcode_status::damaged},
        {"IFD chain that loops", loop, dng_opcode_status::none},
        {"JPEG bytes", Bytes{0xFF, 0xD8, 0xFF, 0xE0, 0, 16, 'J', 'F', 'I', 'F'}, dng_opcode_status::not_tiff},
        {"too short", Bytes{'M', 'M', 0}, dng_opcode_status::not_tiff},
    };
    for (const FileCase& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(ReadWarpRectilinear(c.file).status, c.status);
    }
}

TEST(DngWarpRectilinear, AMissingFileIsUnreadable)
{
    // A file that cannot be opened has its own status, so callers can tell it from one that was
    // read but is not a TIFF.
    EXPECT_EQ(ReadWarpRectilinearFile("no-such-folder/no-such.dng").status, dng_opcode_status::unreadable);
}

} // namespace
