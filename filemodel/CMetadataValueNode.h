#pragma once
// One metadata value picked in a tree (a field and a value or a range of it), handed to the file
// list to select the entries that carry it.

#include <cstdint>
#include <string>

/// The bounds of a ranged value; both texts empty for an exact value.
struct MetadataValueRange {
    std::u16string low;
    std::u16string high;
};

struct CMetadataValueNode {
    std::int32_t fieldTag = 0;
    /// How the value is compared, 1 to 3.
    int kind = 1;
    MetadataValueRange range;
    std::u16string value;
    /// The node's own text in the tree.
    std::u16string text;
};
