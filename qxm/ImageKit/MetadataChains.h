#pragma once
// The metadata items that cross the plug-in boundary, made and freed by plug-in code, and the
// conversions between stored blocks and the item values: an EXIF block and its chain of fields
// (GPS tags moved to 0xB000 + n), IPTC-IIM datasets and their chain, and the block kinds.

#include "metadata/CMetadataItem.h"
#include "qxm/ImageKit/MetadataBlocks.h"
#include "platform/qxm/MD_MetadataList.h"

#include <cstdint>
#include <optional>
#include <span>
#include <vector>

namespace orquil::qxm {

/// The TIFF tags that describe how a file's pixels are stored and what they mean (strips, sizes,
/// compression ...) and its own metadata blocks: never EXIF fields of a TIFF file.
bool IsImageStructureTag(std::uint16_t tag);

/// The fields of a TIFF-structured EXIF block (first directory, EXIF and GPS directories) as a
/// chain in file order; null when there are none. With skipImageStructure the tags that describe
/// a TIFF file's own pixels (strips, sizes, compression ...) are left out.
ExifMetadataItem* ExifBlockToChain(std::span<const std::uint8_t> block, bool skipImageStructure = false);
/// A little-endian TIFF-structured EXIF block holding the chain's fields; empty for none.
std::vector<std::uint8_t> ExifChainToBlock(const ExifMetadataItem* chain);
void FreeExifFields(ExifMetadataItem* chain);

/// IPTC-IIM datasets as a chain (repeats of one dataset gathered in one element); null for none.
IptcMetadataItem* IptcBlockToChain(std::span<const std::uint8_t> block);
std::vector<std::uint8_t> IptcChainToBlock(const IptcMetadataItem* chain);
void FreeIptcFields(IptcMetadataItem* chain);

/// Adds an item per present block to the host's list. The TIFF file itself stands in for the
/// EXIF block when blocks.exifIsFileItself is set.
void AddBlocksToList(const MetadataBlocks& blocks, std::span<const std::uint8_t> file, MD_MetadataList* list);
/// Where the EXIF maker note's bytes start in a TIFF-structured block (the stream its inner
/// offsets count in); none without a maker note inside the block.
std::optional<std::uint32_t> MakerNoteOffsetInBlock(std::span<const std::uint8_t> block);
/// The blocks an encoder writes, from the items of a list (null list: none).
MetadataBlocks BlocksFromList(MD_MetadataList* list);
/// Whether a block made from a list's items (BlocksFromList) carries the same fields as the block
/// a file stores: an unchanged block is then kept as stored, with what the items cannot hold
/// (thumbnails, maker notes and their offsets).
bool ExifBlockUnchanged(std::span<const std::uint8_t> stored, const std::vector<std::uint8_t>& fromList);
bool IptcBlockUnchanged(std::span<const std::uint8_t> stored, const std::vector<std::uint8_t>& fromList);

/// An EXIF block made from a list's items, to be written in place of the stored one: the stored
/// JPEG thumbnail carried over, and an unchanged maker note put back at the offset it had (inner
/// offsets of many maker notes count from the block's start) when what precedes it still fits.
std::vector<std::uint8_t> EditedExifBlock(std::span<const std::uint8_t> stored,
                                          const std::vector<std::uint8_t>& fromList);

/// The JPEG thumbnail an EXIF block carries (its second directory's offset and length, both
/// inside the block); empty when there is none.
std::span<const std::uint8_t> ExifJpegThumbnail(std::span<const std::uint8_t> block);
/// The block with its JPEG thumbnail replaced by another one (offset and length updated in the
/// block's own byte order); empty when the block has no thumbnail to replace.
std::vector<std::uint8_t> ExifBlockWithJpegThumbnail(std::span<const std::uint8_t> block,
                                                     std::span<const std::uint8_t> thumbnail);

/// A block written from a list's fields (ExifChainToBlock) with a JPEG thumbnail in a second
/// directory (JPEG compression, 72 dots per inch); any other block as it is.
std::vector<std::uint8_t> ExifBlockWithNewJpegThumbnail(std::vector<std::uint8_t> block,
                                                        std::span<const std::uint8_t> thumbnail);

/// Sets the EXIF block's pixel dimensions (ExifImageWidth and ExifImageHeight, where the block
/// has them) to the size of the pixels written with it: a resized or turned picture otherwise keeps
/// its source's size there.
void SetExifPixelDimensions(std::vector<std::uint8_t>& block, std::uint32_t width, std::uint32_t height);

/// Kinds present in the blocks, in the order the items are added.
std::vector<GUID> KindsOfBlocks(const MetadataBlocks& blocks);

} // namespace orquil::qxm
