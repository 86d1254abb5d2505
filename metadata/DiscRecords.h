#pragma once
// Two records of the catalogued-disc code: the disc catalogue record and the scan item with its
// 388-byte file header, which the disc code reads and writes as one little-endian block.

#include <algorithm>
#include <array>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

struct DiscCatalogRecord {
    static constexpr std::size_t kPathChars = 260;

    std::array<char16_t, kPathChars> pathA{};
    std::int32_t value2 = 0;
    std::int32_t value3 = 0;
    std::array<char16_t, kPathChars> pathB{};
    std::int32_t value5 = 0;
    std::int64_t value6 = 0;
    std::int32_t value7 = 0;
    std::int32_t value8 = 0;

    DiscCatalogRecord() { Init(); }
    /// A path longer than 259 characters is refused: that path stays empty and ok is false.
    DiscCatalogRecord(std::u16string_view a, std::u16string_view b, std::int32_t number3, std::int32_t number5);

    void Init();
    bool ok = true;
};

#pragma pack(push, 1)
struct DiscFileHeader {
    std::uint32_t size;
    std::int64_t field4;
    std::int64_t field12;
    std::uint8_t reserved20[328];
    std::uint32_t field348;
    std::uint16_t field352;
    std::uint8_t reserved354[34];

    /// The defaults of a new header.
    static DiscFileHeader MakeNew();
    /// The little-endian bytes of the header.
    std::array<std::uint8_t, 388> ToBytes() const;
};
#pragma pack(pop)

static_assert(sizeof(DiscFileHeader) == 388);
static_assert(offsetof(DiscFileHeader, field12) == 12);
static_assert(offsetof(DiscFileHeader, field348) == 348);
static_assert(offsetof(DiscFileHeader, field352) == 352);

struct DiscScanItem {
    /// No path when none is given.
    explicit DiscScanItem(const char16_t* path = nullptr);

    std::optional<std::u16string> path;
    std::vector<std::uint8_t> array1;
    std::vector<std::uint8_t> array2;
    std::vector<std::uint8_t> array3;
    DiscFileHeader header;
};
