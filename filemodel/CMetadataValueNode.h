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
    /// Comparison kinds.
    enum Kind : int { kEquals = 1, kInRange = 2, kStartsWith = 3 };

    std::int32_t fieldTag = 0;
    int kind = kEquals;
    MetadataValueRange range;
    std::u16string value;
    /// The node's own text in the tree.
    std::u16string text;
};
