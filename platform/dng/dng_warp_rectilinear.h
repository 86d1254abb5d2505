#pragma once
// The rectilinear lens-distortion correction a DNG carries: the WarpRectilinear opcode of the
// OpcodeList3 tag (applied after demosaicing). Opcode lists are big-endian whatever the TIFF's
// byte order; every count, size and offset is checked against the bytes present, and a damaged
// list is refused as a whole rather than read in part.

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <optional>
#include <span>
#include <string>
#include <vector>

/// The coefficients of one plane: radial kr0..kr3 and tangential kt0, kt1.
struct dng_warp_rectilinear_plane {
    double radial[4] = {1.0, 0.0, 0.0, 0.0};
    double tangential[2] = {0.0, 0.0};
};

struct dng_warp_rectilinear {
    std::vector<dng_warp_rectilinear_plane> planes;
    /// The optical centre, relative to the image (0.5, 0.5 is the middle).
    double centerX = 0.5;
    double centerY = 0.5;

    /// Whether some plane bends the image radially (anything but kr0 = 1 and kr1..kr3 = 0).
    bool HasRadial() const;
    /// Whether some plane has a tangential term.
    bool HasTangential() const;
};

enum class dng_opcode_status : std::uint8_t {
    found,     ///< A WarpRectilinear opcode was read.
    none,      ///< The data is sound but holds no WarpRectilinear opcode.
    damaged,   ///< A count, size or offset points past the data, or a record has the wrong size.
    not_tiff,  ///< The bytes are no TIFF/DNG file.
    unreadable ///< The file could not be read.
};

struct dng_opcode_result {
    dng_opcode_status status = dng_opcode_status::none;
    std::optional<dng_warp_rectilinear> warp;
};

/// Reads the first WarpRectilinear opcode of a bare opcode list (the OpcodeList3 tag's value).
dng_opcode_result ReadWarpRectilinearOpcodes(std::span<const std::uint8_t> list);

/// Finds OpcodeList3 in the IFDs of a whole TIFF/DNG file (the IFD chain and its sub-IFDs) and
/// reads its WarpRectilinear opcode.
dng_opcode_result ReadWarpRectilinear(std::span<const std::uint8_t> file);

/// The same for a file on disk.
dng_opcode_result ReadWarpRectilinearFile(const std::filesystem::path& path);
