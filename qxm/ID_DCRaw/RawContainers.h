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

/// Minolta MRW files: the TIFF block (EXIF with the maker note) of the container's TTW part;
/// empty when the file is no MRW or the part is missing, cut, or holds no TIFF header.
std::span<const std::uint8_t> MrwTiffBlock(std::span<const std::uint8_t> data);

} // namespace orquil::qxm
