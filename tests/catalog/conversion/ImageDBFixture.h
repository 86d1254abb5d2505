/*
 * The builders turn structs into little-endian byte strings in memory, and one function then
 * writes those strings as blocks of a real file. An item becomes a record, records join into a
 * list block, and tree entries become the index block. MakeDatabase takes pairs of type and
 * payload, and a payload's position in that vector is the block number an entry's itemBlock refers
 * to, so the index has to come first. Nothing checks that the pieces agree, which lets a test
 * build a damaged file on purpose.
 */
#pragma once
// Builders of old image databases for the tests: folder index entries, item records and item
// lists written with our own block store, as the oldest catalogues' writer laid them out.

#include "catalog/conversion/ImageDB.h"
#include "core/CCachedBlockStore.h"

#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace imagedbfixture {

using namespace imagedb;

// Overwrites four bytes that must already exist, low byte first; Add32 grows the string before
// calling it.
inline void Put32(std::string& bytes, std::size_t at, std::uint32_t value)
{
    for (int i = 0; i < 4; ++i)
        bytes[at + std::size_t(i)] = static_cast<char>(value >> (8 * i));
}
inline void Add32(std::string& bytes, std::uint32_t value)
{
    bytes.resize(bytes.size() + 4);
    Put32(bytes, bytes.size() - 4, value);
}
inline void Add64(std::string& bytes, std::uint64_t value)
{
    Add32(bytes, std::uint32_t(value));
    Add32(bytes, std::uint32_t(value >> 32));
}

// The first four links after flags are plain numbers, with -1 for none. The fields from kind on
// reach the file only when flags has bit 2.
struct TestEntry {
    std::int32_t flags, itemBlock, firstChild, nextSibling, parent;
    std::string name;
    std::int32_t kind = 0;
    std::string label = {};
    std::string rootPath = {};
    std::uint32_t serial = 0;
};

// The count written is the number of entries even when capacity is smaller; entries beyond the
// capacity are left out. A negative capacity means exactly as many slots as entries.
inline std::string IndexBlock(const std::vector<TestEntry>& entries, std::int32_t root, std::int32_t capacity = -1)
{
    const auto count = static_cast<std::int32_t>(entries.size());
    if (capacity < 0)
        capacity = count;
    std::string bytes(kIndexHeaderSize + kEntrySize * std::size_t(capacity), '\0');
    Put32(bytes, 0, std::uint32_t(count));
    Put32(bytes, 4, std::uint32_t(capacity));
    Put32(bytes, 8, std::uint32_t(root));
    for (std::size_t i = 0; i < entries.size() && i < std::size_t(capacity); ++i) {
        const TestEntry& e = entries[i];
        const std::size_t at = kIndexHeaderSize + kEntrySize * i;
        Put32(bytes, at, std::uint32_t(e.flags));
        Put32(bytes, at + 4, std::uint32_t(e.itemBlock));
        Put32(bytes, at + 8, std::uint32_t(e.firstChild));
        Put32(bytes, at + 12, std::uint32_t(e.nextSibling));
        Put32(bytes, at + 16, std::uint32_t(e.parent));
        // With bit 2 the name has bytes 20 to 59, the root path 60 to 91 and the label 92 to 111;
        // without it the name runs to 119. Each copy stops one byte short, so the zero fill ends
        // the text.
        std::memcpy(&bytes[at + 20], e.name.data(), std::min<std::size_t>(e.name.size(), (e.flags & 2) ? 39 : 99));
        if (e.flags & 2) {
            std::memcpy(&bytes[at + 60], e.rootPath.data(), std::min<std::size_t>(e.rootPath.size(), 31));
            std::memcpy(&bytes[at + 92], e.label.data(), std::min<std::size_t>(e.label.size(), 19));
            Put32(bytes, at + 112, std::uint32_t(e.kind));
            Put32(bytes, at + 116, e.serial);
        }
    }
    return bytes;
}

struct TestItem {
    std::string name;
    std::string caption = {};
    std::string author = {};
    std::string keywords = {};
    std::uint32_t flags = 0; ///< 1 catalogue date, 2 attributes, 4 sort value
    std::int64_t size = 0;
    std::int32_t imageType = 3;
    std::uint64_t catalogDate = 0x01D1000000000000ull;
    std::string notes = {};
};

/// One item record; the trailer values for the flag bits given.
inline std::string Record(const TestItem& item)
{
    // The fixed part is 60 bytes, so the length of the name stands at offset 60. The first four
    // bytes hold 0 until the total is known and patched in at the end.
    std::string r;
    Add32(r, 0);
    Add32(r, item.flags);
    Add64(r, std::uint64_t(item.size));
    Add64(r, 0x01D0000000000000ull);
    Add32(r, std::uint32_t(item.imageType));
    r += std::string("\x40\x01\xF0\x00", 4); // 320 x 240
    // The explicit length keeps the zero bytes, where a plain literal would end.
    r += std::string("\x18\x00\x01\x00", 4); // 24 bpp, extra, 1 page
    Add32(r, 0xFFFFFFFFu);
    Add32(r, 0);
    Add64(r, item.catalogDate);
    Add64(r, 0);
    for (const std::string& text : {item.name, item.caption, item.notes, item.author, item.keywords}) {
        Add32(r, std::uint32_t(text.size()));
        r += text;
    }
    if (item.flags & 0x02)
        Add32(r, 0x21);
    if (item.flags & 0x04)
        r += std::string("\x07\x00", 2);
    Put32(r, 0, std::uint32_t(r.size()));
    return r;
}

inline std::string Record(const std::string& name, const std::string& caption, std::uint32_t flags, std::int64_t size)
{
    return Record(TestItem{name, caption, "Ann", "sea sun", flags, size});
}

// A given count replaces the true number of records, for headers that lie about their list.
inline std::string ItemList(const std::vector<std::string>& records, std::optional<std::int32_t> count = {})
{
    std::string bytes;
    Add32(bytes, 0x10);
    Add32(bytes, std::uint32_t(count.value_or(std::int32_t(records.size()))));
    for (const std::string& r : records)
        bytes += r;
    return bytes;
}

/// Writes a database: the user header names the first block, then the blocks in order.
inline void MakeDatabase(const std::filesystem::path& path, const std::vector<std::pair<std::uint32_t, std::string>>& blocks,
                         std::uint32_t userHeaderSize = 256)
{
    CCachedBlockStore store;
    store.SetMagic(kSignature);
    ASSERT_EQ(0, store.Create(path.string().c_str(), userHeaderSize));
    for (const auto& [type, payload] : blocks)
        ASSERT_GE(store.WriteBlock(payload.data(), type, std::uint32_t(payload.size())), 0);
    void* header = nullptr;
    std::uint32_t size = 0;
    ASSERT_EQ(0, store.GetUserHeader(&header, &size));
    // The block number has to be set while the store is still open.
    if (header && size >= 4)
        std::memset(header, 0, 4); // the folder index is block 0
    ASSERT_EQ(0, store.Close());
}

} // namespace imagedbfixture
