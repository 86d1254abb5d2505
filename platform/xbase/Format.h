#pragma once
// Byte layouts of the stored files (DBF, FPT, CDX). docs/xbase.md describes each one;
// these structs are read and written with memcpy, never overlaid on file bytes.

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string>
#include <string_view>

namespace orquil::xbase::format {

// ---- DBF ----
inline constexpr std::uint8_t kDbfVersion = 0x30;     // Visual FoxPro table
inline constexpr std::uint8_t kDbfFlagHasCdx = 0x01;  // structural index present
inline constexpr std::uint8_t kDbfFlagHasMemo = 0x02; // memo file present
inline constexpr std::uint8_t kCodePageUtf8 = 0x00;   // no code page mark: text is UTF-8
inline constexpr std::size_t kBacklinkSize = 263;
inline constexpr std::uint8_t kFieldTerminator = 0x0D;
inline constexpr std::uint8_t kEndOfFile = 0x1A;
inline constexpr std::uint8_t kReplacedMark = 0x52; // header byte 12 of a file replaced by pack

#pragma pack(push, 1)
struct DbfHeader {
    std::uint8_t version;
    std::uint8_t year; // years since 1900
    std::uint8_t month;
    std::uint8_t day;
    std::uint32_t recordCount;
    std::uint16_t headerLength;
    std::uint16_t recordLength;
    std::uint8_t reserved[16]; // byte 12 (reserved[0]) carries kReplacedMark
    std::uint8_t tableFlags;
    std::uint8_t codePage;
    std::uint8_t reserved2[2];
};

// Field, tag and alias names are stored and compared in ASCII upper case.
inline std::string UpperAscii(std::string_view s)
{
    std::string out(s);
    for (char& c : out)
        if (c >= 'a' && c <= 'z')
            c = char(c - 32);
    return out;
}

// Field descriptor flags (byte 18).
inline constexpr std::uint8_t kFieldSystem = 0x01;
inline constexpr std::uint8_t kFieldNullable = 0x02;
inline constexpr std::uint8_t kFieldBinary = 0x04;
inline constexpr std::uint8_t kFieldAutoIncrement = 0x0C;
// Engine attributes kept in reserved byte 24 (ignored by other readers).
inline constexpr std::uint8_t kAttrAutoTimestamp = 0x01;
inline constexpr std::uint8_t kAttrMilliseconds = 0x02;

struct FieldDescriptor {
    char name[11];
    char type;
    std::uint32_t offset; // of the field in the record
    std::uint8_t length;
    std::uint8_t decimals;
    std::uint8_t flags;
    std::uint32_t autoIncrementNext;
    std::uint8_t autoIncrementStep;
    std::uint8_t engineAttributes;
    std::uint8_t reserved[7];
};
#pragma pack(pop)
static_assert(sizeof(DbfHeader) == 32);
static_assert(offsetof(DbfHeader, recordCount) == 4);
static_assert(offsetof(DbfHeader, headerLength) == 8);
static_assert(offsetof(DbfHeader, recordLength) == 10);
static_assert(offsetof(DbfHeader, tableFlags) == 28);
static_assert(offsetof(DbfHeader, codePage) == 29);
static_assert(sizeof(FieldDescriptor) == 32);
static_assert(offsetof(FieldDescriptor, offset) == 12);
static_assert(offsetof(FieldDescriptor, length) == 16);
static_assert(offsetof(FieldDescriptor, flags) == 18);
static_assert(offsetof(FieldDescriptor, autoIncrementNext) == 19);
static_assert(offsetof(FieldDescriptor, autoIncrementStep) == 23);
static_assert(offsetof(FieldDescriptor, engineAttributes) == 24);

// ---- FPT ----
inline constexpr std::size_t kFptHeaderSize = 512;
inline constexpr std::uint32_t kMemoTypePicture = 0; // binary
inline constexpr std::uint32_t kMemoTypeText = 1;
inline constexpr std::size_t kMemoEntryHeader = 8; // type and length, big-endian

// ---- CDX ----
inline constexpr std::size_t kCdxPage = 512;
inline constexpr std::size_t kCdxHeaderSize = 1024;
inline constexpr std::size_t kCdxNodeHeader = 12;
inline constexpr std::size_t kCdxLeafHeader = 24;
inline constexpr std::size_t kCdxMaxKey = 240;
inline constexpr std::uint8_t kCdxOptUnique = 0x01;
inline constexpr std::uint8_t kCdxOptNullKeys = 0x02; // each key starts with a null-prefix byte
inline constexpr std::uint8_t kCdxOptCandidate = 0x04;
inline constexpr std::uint8_t kCdxOptFor = 0x08;
inline constexpr std::uint8_t kCdxOptCompact = 0x20;
inline constexpr std::uint8_t kCdxOptCompound = 0x40;
inline constexpr std::uint16_t kNodeIndex = 0;
inline constexpr std::uint16_t kNodeRoot = 1;
inline constexpr std::uint16_t kNodeLeaf = 2;

inline constexpr std::size_t kCleanCloseMark = 17; // master header byte of CdxHeader::unclean

#pragma pack(push, 1)
struct CdxHeader {
    std::uint32_t rootNode;
    std::uint32_t freeList;
    std::uint32_t changeCounter; // bumped by every writer; readers drop their caches when it moves
    std::uint16_t keyLength;
    std::uint8_t options;
    std::uint8_t signature;
    std::uint8_t updating; // master header only: 1 while a writer is inside an update
    std::uint8_t unclean;  // master header only: 1 from a writer's first change until the last writer closes
    std::uint8_t reserved1[2];
    std::uint32_t coveredRecords; // master header only: record count the index reflects
    std::uint8_t reserved2[478];
    std::uint16_t descending;
    std::uint16_t totalExprLength;
    std::uint16_t forExprLength;
    std::uint16_t reserved3;
    std::uint16_t keyExprLength;
    char exprPool[512]; // key expression, NUL, FOR expression, NUL
};
#pragma pack(pop)
static_assert(sizeof(CdxHeader) == 1024);
static_assert(offsetof(CdxHeader, keyLength) == 12);
static_assert(offsetof(CdxHeader, options) == 14);
static_assert(offsetof(CdxHeader, unclean) == kCleanCloseMark);
static_assert(offsetof(CdxHeader, descending) == 502);
static_assert(offsetof(CdxHeader, forExprLength) == 506);
static_assert(offsetof(CdxHeader, keyExprLength) == 510);
static_assert(offsetof(CdxHeader, exprPool) == 512);

// ---- byte order helpers ----
inline std::uint16_t GetLE16(const std::uint8_t* p)
{
    return std::uint16_t(p[0] | (p[1] << 8));
}
inline std::uint32_t GetLE32(const std::uint8_t* p)
{
    return std::uint32_t(p[0]) | (std::uint32_t(p[1]) << 8) | (std::uint32_t(p[2]) << 16) | (std::uint32_t(p[3]) << 24);
}
inline std::uint32_t GetBE32(const std::uint8_t* p)
{
    return (std::uint32_t(p[0]) << 24) | (std::uint32_t(p[1]) << 16) | (std::uint32_t(p[2]) << 8) | std::uint32_t(p[3]);
}
inline std::uint16_t GetBE16(const std::uint8_t* p)
{
    return std::uint16_t((p[0] << 8) | p[1]);
}
inline void PutLE16(std::uint8_t* p, std::uint16_t v)
{
    p[0] = std::uint8_t(v);
    p[1] = std::uint8_t(v >> 8);
}
inline void PutLE32(std::uint8_t* p, std::uint32_t v)
{
    for (int i = 0; i < 4; ++i)
        p[i] = std::uint8_t(v >> (8 * i));
}
inline void PutBE32(std::uint8_t* p, std::uint32_t v)
{
    for (int i = 0; i < 4; ++i)
        p[i] = std::uint8_t(v >> (8 * (3 - i)));
}
inline void PutBE16(std::uint8_t* p, std::uint16_t v)
{
    p[0] = std::uint8_t(v >> 8);
    p[1] = std::uint8_t(v);
}

} // namespace orquil::xbase::format
