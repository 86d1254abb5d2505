#pragma once
// Checks and look-ups on RAW containers made before LibRaw sees a file: the structure that
// LibRaw's parsers walk without bounds is checked against the bytes present, and the blocks
// LibRaw does not hand out are found here.

#include <cstdint>
#include <span>

namespace orquil::qxm {

/// Phase One (IIQ) files: false when the file is one and a directory that LibRaw's parser walks
/// (the main directory and the sensor calibration directory) or a value it points to lies
/// beyond the end of the file, as in a cut file. True for whole files and for other formats.
bool PhaseOneStructureFits(std::span<const std::uint8_t> data);

/// Files with a plain TIFF header ("II*\0" or "MM\0*") that hold no camera RAW: no directory
/// (the main chain and its sub-directories) whose photometric interpretation is sensor data (CFA,
/// linear raw, or any other that is no picture's), no DNG version and no maker's RAW signature
/// (Canon's, Phase One's), and whose directories all read whole (a cut camera file may have lost
/// the one that names its sensor data). Such a file is a picture for the TIFF decoder, not sensor
/// data to develop. False for every other file.
bool IsPlainTiff(std::span<const std::uint8_t> data);

/// Whether the file begins as a camera RAW container does (a TIFF header that is no plain TIFF,
/// or the signature of Olympus, Panasonic, Fujifilm, Minolta, Canon's CIFF and CR3, or Sigma):
/// such a file, once damaged, still has metadata worth reading.
bool IsRawContainer(std::span<const std::uint8_t> data);

/// The first embedded JPEG whose header carries metadata (APP1 after its start of image), from
/// its start to the end of the file; empty when there is none.
std::span<const std::uint8_t> EmbeddedJpegWithMetadata(std::span<const std::uint8_t> data);

/// Minolta MRW files: the TIFF block (EXIF with the maker note) of the container's TTW part;
/// empty when the file is no MRW or the part is missing, cut, or holds no TIFF header.
std::span<const std::uint8_t> MrwTiffBlock(std::span<const std::uint8_t> data);

} // namespace orquil::qxm
