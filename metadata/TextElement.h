#pragma once
// The values of an IPTC or program-field element: one zero-terminated UTF-8 text, an array of
// several, or none; malloc'd, as the chain free functions expect.

#include "metadata/CMetadataItem.h"

#include <string>
#include <string_view>
#include <vector>

class StringTable;

namespace orquil::metadata {

/// Number of values (a negative count from outside reads as none).
int TextValueCount(const IptcMetadataItem& item);
/// Value index, or null.
const char* TextValueAt(const IptcMetadataItem& item, int index);
void FreeTextValues(IptcMetadataItem& item);
/// Replaces the values; false (and no values) when memory runs out.
bool SetTextValues(IptcMetadataItem& item, const std::vector<std::string>& values);
/// The source's key and copies of its values in place of the target's own (freed; the source
/// may be the target itself).
bool CopyTextValues(IptcMetadataItem& target, const IptcMetadataItem& source);
/// A new element with the key and copies of the values, no link; null when memory runs out.
IptcMetadataItem* CopyTextElement(const IptcMetadataItem& source);
void DeleteTextElement(IptcMetadataItem* item);
/// The text cut to limit bytes between UTF-8 characters.
std::string CutUtf8(std::string_view text, std::size_t limit);
/// Appends every non-null value, as wide text, to the table, which then owns its strings.
int AppendValuesTo(const IptcMetadataItem& item, StringTable& table);

} // namespace orquil::metadata
