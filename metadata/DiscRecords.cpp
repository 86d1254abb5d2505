// Defaults of the disc records.

#include "metadata/DiscRecords.h"

#include <type_traits>

namespace {

bool CopyDiscPath(std::array<char16_t, DiscCatalogRecord::kPathChars>& target, std::u16string_view path)
{
    // Filling first leaves a refused path empty and an accepted one ended by zeros. The test keeps
    // one place for the final zero: 259 characters fit, 260 do not.
    target.fill(0);
    if (path.size() >= target.size())
        return false;
    std::copy(path.begin(), path.end(), target.begin());
    return true;
}

template <class T> void PutDiscLittleEndian(std::uint8_t* out, T value)
{
    // The unsigned form makes the shifts plain for negative values, so -1 gives only FF bytes. The
    // 32-bit size 388 (0x184) gives 84 01 00 00.
    auto bits = static_cast<std::make_unsigned_t<T>>(value);
    for (std::size_t i = 0; i < sizeof(T); ++i, bits >>= 8)
        out[i] = static_cast<std::uint8_t>(bits & 0xFF);
}

} // namespace

void DiscCatalogRecord::Init()
{
    // Leaves ok as it is; only the constructor with paths sets it.
    pathA.fill(0);
    pathB.fill(0);
    value2 = value3 = value5 = value7 = value8 = 0;
    value6 = 0;
}

DiscCatalogRecord::DiscCatalogRecord(std::u16string_view a, std::u16string_view b, std::int32_t number3,
                                     std::int32_t number5)
{
    Init();
    ok = CopyDiscPath(pathA, a);
    // The copy stands before "&& ok" so that pathB is filled even when pathA was refused.
    ok = CopyDiscPath(pathB, b) && ok;
    value3 = number3;
    value5 = number5;
}

DiscFileHeader DiscFileHeader::MakeNew()
{
    DiscFileHeader header;
    // The struct has no default values, so without this the reserved bytes would be indeterminate.
    std::memset(&header, 0, sizeof header);
    header.size = sizeof(DiscFileHeader);
    header.field12 = -1;
    header.field348 = 0x01000100;
    header.field352 = 256;
    return header;
}

std::array<std::uint8_t, 388> DiscFileHeader::ToBytes() const
{
    // Writes field by field, so the result does not depend on the byte order of the machine. The
    // offsets must match the packed struct: 354 + 34 = 388.
    std::array<std::uint8_t, 388> bytes{};
    PutDiscLittleEndian(bytes.data() + 0, size);
    PutDiscLittleEndian(bytes.data() + 4, field4);
    PutDiscLittleEndian(bytes.data() + 12, field12);
    std::memcpy(bytes.data() + 20, reserved20, sizeof reserved20);
    PutDiscLittleEndian(bytes.data() + 348, field348);
    PutDiscLittleEndian(bytes.data() + 352, field352);
    std::memcpy(bytes.data() + 354, reserved354, sizeof reserved354);
    return bytes;
}

DiscScanItem::DiscScanItem(const char16_t* givenPath) : header(DiscFileHeader::MakeNew())
{
    // Null leaves path without a value, while an empty string gives a path that is present but
    // empty.
    if (givenPath != nullptr)
        path = std::u16string(givenPath);
}
