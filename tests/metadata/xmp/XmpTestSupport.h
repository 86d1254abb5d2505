#pragma once
// Small builders for the XMP tests: fields and datasets, lists around them, a pinned time zone.

#include "metadata/CMetadataList.h"
#include "tests/support/TestSupport.h"

#include <cstdint>
#include <initializer_list>
#include <string>
#include <utility>
#include <vector>

namespace xmptest {

/// Starts the toolkit with the program's namespaces (once).
void StartXmp();

/// Sets TZ for the scope and puts the previous zone back afterwards.
using orquil::test::ScopedTimeZone;

ExifMetadataItem* Ascii(std::uint16_t tag, const char* text);
ExifMetadataItem* Short(std::uint16_t tag, std::uint16_t value);
ExifMetadataItem* Shorts(std::uint16_t tag, std::initializer_list<std::uint16_t> values);
ExifMetadataItem* Rationals(std::uint16_t tag, std::initializer_list<std::pair<std::uint32_t, std::uint32_t>> values,
                            char reference = 0);
ExifMetadataItem* Bytes(std::uint16_t tag, std::initializer_list<std::uint8_t> values);
ExifMetadataItem* Undefined(std::uint16_t tag, const std::string& bytes);
/// Links the fields in the given order.
ExifMetadataItem* ExifChain(std::initializer_list<ExifMetadataItem*> fields);

IptcMetadataItem* Text(std::int32_t key, std::initializer_list<const char*> values);
IptcMetadataItem* TextChain(std::initializer_list<IptcMetadataItem*> elements);

/// A new list holding the items built from the chains (null chains are left out).
CMetadataList* MakeList(IptcMetadataItem* iptc, ZelMetadataItem* zel, ExifMetadataItem* exif);

ExifMetadataItem* FindField(MD_MetadataList* list, std::uint16_t tag);
IptcMetadataItem* FindDataset(MD_MetadataList* list, std::int32_t key);
ZelMetadataItem* FindZelField(MD_MetadataList* list, std::int32_t key);
/// The ASCII text of a field ("" for none).
std::string AsciiOf(const ExifMetadataItem* field);
/// Numerator/denominator pairs of a RATIONAL field.
std::vector<std::pair<std::uint32_t, std::uint32_t>> RationalsOf(const ExifMetadataItem* field);
std::vector<std::string> ValuesOf(const IptcMetadataItem* element);

} // namespace xmptest
