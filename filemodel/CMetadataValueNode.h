#pragma once
// One metadata value picked in a tree (a field and a value or a class of it), handed to the file
// list to select the entries that carry it.

#include <cstdint>
#include <string>

class CMetadataGroupDefn;

/// How a value node compares an entry's value with itself.
enum MetadataValueComparison : int {
    kValueInRange = 1,     ///< the value lies in the node's class of values
    kValueDisplayText = 2, ///< the value's display text equals the node's value text
    kValueListItem = 3,    ///< one of the value's list items equals the node's text
};

struct CMetadataValueNode {
    std::int32_t fieldTag = 0;
    int kind = kValueInRange;
    /// The class of values of kind 1; not owned, null for the other kinds.
    const CMetadataGroupDefn* range = nullptr;
    /// The value as queries use it.
    std::u16string value;
    /// The node's own text in the tree.
    std::u16string text;
};
