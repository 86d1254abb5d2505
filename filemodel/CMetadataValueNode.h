#pragma once
// One metadata value picked in a tree (a field and a value or a class of it), handed to the file
// list to select the entries that carry it and to the scope to build its query phrases.

#include <cstdint>
#include <string>

class CMetadataGroupDefn;

/// How a value node compares an entry's value with itself.
enum MetadataValueComparison : int {
    kValueInRange = 1,     ///< the value lies in the node's class of values
    kValueDisplayText = 2, ///< the value's display text equals the node's value text
    kValueListItem = 3,    ///< one of the value's list items equals the node's text
};

/// Where a field's values come from.
enum MetadataValueSource : std::int32_t {
    kValuesFromGroups = 1,    ///< the field's classes of values
    kValuesFromCatalogue = 2, ///< the distinct values the catalogue holds, fetched on demand
    kValuesFromLookupList = 3,
};

struct CMetadataValueNode {
    std::int32_t fieldTag = 0;
    int kind = kValueInRange;
    /// The class of values of kind 1; not owned, null for the other kinds.
    const CMetadataGroupDefn* range = nullptr;
    /// The value as queries use it: empty for a class, a lookup identifier in decimal, or the value.
    std::u16string value;
    /// The node's own text in the tree.
    std::u16string text;
    std::int32_t valueSource = kValuesFromGroups;
    /// 1 for a node of the commonly used fields, 0 for one of all fields.
    std::int32_t setFlag = 0;
    /// The field's catalogue client identifier; 0 without a field.
    std::int64_t fieldKey = 0;
    /// The field's value type (list types are 8, 9 and 11).
    std::int32_t fieldType = 0;
    std::u16string fieldName;

    /// The same value: equal texts (with case), tags and sets.
    bool IsSameValue(const CMetadataValueNode& other) const
    {
        return text == other.text && fieldTag == other.fieldTag && setFlag == other.setFlag;
    }
};
