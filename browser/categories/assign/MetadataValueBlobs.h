#pragma once
// The stored forms of the metadata rows: the commonly used fields and a selection of values, both
// records back to back (little-endian, unaligned, texts in UTF-8 without terminator); the query
// phrases of selected values; and the merge of fetched catalogue values into a field's rows, done
// on the user-interface thread once the loader has posted them.

#include "catalog/interface/CDBRecords.h"
#include "filemodel/CMetadataValueNode.h"

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

struct CommonFieldRecord {
    std::uint32_t tag = 0;
    std::int32_t valueSource = 0;
    std::int32_t sortValues = 0;
    std::u16string name;

    bool operator==(const CommonFieldRecord&) const = default;
};

struct SelectedValueRecord {
    std::uint32_t tag = 0;
    std::int32_t valueSource = 0;
    std::int32_t setFlag = 0;
    std::u16string valueText;
    std::u16string displayText;

    bool operator==(const SelectedValueRecord&) const = default;
};

std::vector<std::uint8_t> WriteCommonFieldsBlob(const std::vector<CommonFieldRecord>& records);
/// The whole records inside the length; a record reaching past it ends the reading.
std::vector<CommonFieldRecord> ReadCommonFieldsBlob(const std::uint8_t* bytes, std::size_t length);

/// Value length + display length + 20 for each record.
std::size_t GetSelectedValuesSize(const std::vector<SelectedValueRecord>& records);
std::vector<std::uint8_t> WriteSelectedValues(const std::vector<SelectedValueRecord>& records);
std::vector<SelectedValueRecord> ReadSelectedValues(const std::uint8_t* bytes, std::size_t length);
/// A value node's selection record.
SelectedValueRecord SelectedValueOf(const CMetadataValueNode& node);

/// One phrase per field: values of a field joined, classes as pairs of bounds ("NULL" for an open
/// end, numbers in the C locale), lookup lists "any of", or "all of" for list fields with matchAll.
std::vector<CDBQueryPhraseRec> BuildMetadataQueryPhrases(const std::vector<const CMetadataValueNode*>& nodes,
                                                         bool matchAll);
/// The phrases of a list of value rows, leaving out those that name no field.
std::vector<CDBQueryPhraseRec> BuildMetadataValuePhrases(const std::vector<CMetadataValueNode>& values, bool matchAll);

/// Merges a fetch into a field's value rows: known values stay where they are, new ones are
/// appended in fetched order, vanished ones are kept. Answers whether the field has values.
bool MergeFetchedValues(std::vector<CMetadataValueNode>& rows, const std::vector<std::u16string>& fetched,
                        const CMetadataValueNode& fieldTemplate);
