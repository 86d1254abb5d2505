#pragma once
// The stable text keys of the fields exchanged by name (MDSF_...), bound to their metadata tags.
// The online metadata file names its elements by these keys; the reader accepts a value only for
// the keys marked importable.

#include <cstdint>
#include <span>
#include <string_view>

struct MetadataFieldKeyRecord {
    char16_t key[55];
    std::int32_t tag;
    std::int32_t importable;
};

namespace MetadataFieldKeyTable {

/// The record of the key (exact, case-sensitive; keys longer than 54 characters are cut), or null.
const MetadataFieldKeyRecord* Find(std::u16string_view key);
/// The records in key order, without the end record.
std::span<const MetadataFieldKeyRecord> Records();
int Count();

} // namespace MetadataFieldKeyTable
