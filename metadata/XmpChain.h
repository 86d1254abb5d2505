#pragma once
// Chain helpers shared by the XMP readers: finding, making and appending EXIF fields and
// text elements of items that the reader owns. An item whose chain is empty cannot take a first
// element, so it is replaced by a new item around that element (the reference handed in is
// given back).

#include "metadata/CMetadataItem.h"

#include <cstdint>

namespace orquil::metadata {

ExifMetadataItem* FindExifField(ExifMetadataItem* first, std::uint16_t tag);
/// A detached, empty field of the tag and type; null when memory runs out.
ExifMetadataItem* NewExifField(std::uint16_t tag, std::uint16_t type);
/// Appends the field at the end of the item's chain, or makes a new item around it.
void AppendExifField(CExifMetadataItem*& item, ExifMetadataItem* field);
/// Links the field right after another one of the chain.
void InsertExifFieldAfter(ExifMetadataItem* previous, ExifMetadataItem* field);

IptcMetadataItem* FindTextElement(IptcMetadataItem* first, std::int32_t key);
IptcMetadataItem* NewTextElement(std::int32_t key);
void AppendIptcElement(CIptcMetadataItem*& item, IptcMetadataItem* element);
void AppendZelElement(CZelMetadataItem*& item, ZelMetadataItem* element);

/// Deep copies of every element in chain order (null for an empty chain).
ExifMetadataItem* CopyExifChain(const ExifMetadataItem* first);
IptcMetadataItem* CopyTextChain(const IptcMetadataItem* first);

} // namespace orquil::metadata
