#pragma once
// The sensor's black and white levels as the raw data gives them: a black level for each site of a
// repeating cell (the colours' own levels and any repeat pattern folded together), a DNG's per-row
// and per-column deltas on top, and the white level. The mosaic handed over for development has
// them taken off, each site scaled so that its white level reaches full scale: every stage after
// it reads black-free, full-range values.

#include <cstdint>
#include <optional>
#include <span>
#include <vector>

namespace orquil::qxm {

struct SensorLevels {
    /// The cell the black levels repeat in, from the visible area's top-left site.
    int cellRows = 1;
    int cellColumns = 1;
    std::vector<double> black{0.0}; ///< cellRows x cellColumns, row by row
    /// Added to the black level of each visible row (column); empty when the file gives none.
    std::vector<double> rowDelta;
    std::vector<double> columnDelta;
    double white = 65535.0;

    double BlackAt(int row, int column) const;
    /// kCodecOk, or kCodecBadSensorLevels for levels no picture can be made of: a black level at or
    /// above the white level anywhere, values that are no numbers, or black levels that differ
    /// across the sites by more than a quarter of the range above the lowest one (no sensor's
    /// channels differ so; such a file would develop as a colour cast or a pattern).
    std::int32_t Check() const;
    /// A site's value with its black level taken off, scaled to 0..65535.
    std::uint16_t Normalise(std::uint16_t value, int row, int column) const
    {
        const double b = BlackAt(row, column);
        return Normalise(value, b, ScaleAbove(b));
    }
    /// The scale of a site of black level b: its white level reaches full scale.
    double ScaleAbove(double b) const { return 65535.0 / (white - b); }
    static std::uint16_t Normalise(std::uint16_t value, double b, double scale)
    {
        const double v = (value - b) * scale + 0.5;
        return static_cast<std::uint16_t>(v <= 0.0 ? 0.0 : v >= 65535.0 ? 65535.0 : v);
    }
    /// The black levels and scales of a row's sites when they repeat along it (no column deltas):
    /// site x takes entry x % cellColumns. False when the columns have deltas of their own.
    bool RowLevels(int row, std::vector<double>& blacks, std::vector<double>& scales) const
    {
        if (!columnDelta.empty())
            return false;
        blacks.resize(static_cast<std::size_t>(cellColumns));
        scales.resize(blacks.size());
        for (int k = 0; k < cellColumns; ++k) {
            blacks[static_cast<std::size_t>(k)] = BlackAt(row, k);
            scales[static_cast<std::size_t>(k)] = ScaleAbove(blacks[static_cast<std::size_t>(k)]);
        }
        return true;
    }
};

/// The levels of LibRaw's colour data: the common black level, the per-colour ones (indexed by
/// the filter pattern's colour, 3 for the second green) and the repeat pattern of cblack[6..]
/// whose rows and columns cblack[4] and cblack[5] give. False when the repeat pattern does not
/// fit the array it claims.
bool LevelsFromLibRaw(unsigned black, const unsigned* cblack, std::size_t cblackSize, std::uint32_t filters,
                      unsigned maximum, SensorLevels& out);

/// Where LibRaw's visible area lies on the sensor data it read: the directory's size and the
/// visible area's origin and size within it.
struct SensorArea {
    std::uint32_t rawWidth = 0;
    std::uint32_t rawHeight = 0;
    std::uint32_t top = 0;
    std::uint32_t left = 0;
    std::uint32_t width = 0;
    std::uint32_t height = 0;
};

/// The levels of a DNG as its tags give them, read from the sensor directory of that size
/// (photometric CFA): BlackLevel over BlackLevelRepeatDim, BlackLevelDeltaH and DeltaV, WhiteLevel,
/// all relative to the ActiveArea's origin and carried to the visible area. kCodecOk with the
/// levels; kCodecUnsupported when no such directory is found (the caller keeps LibRaw's);
/// kCodecBadSensorLevels when the tags contradict each other or the picture (a value count that is
/// not what the repeat, the area or the samples ask for, an area outside the data, a colour
/// pattern of another size than its repeat).
std::int32_t LevelsFromDng(std::span<const std::uint8_t> file, const SensorArea& area, SensorLevels& out);

/// Where the rows of a DNG's sensor data lie in the file when they are stored plain: 16-bit samples,
/// one a site, in uncompressed strips, without a linearization table (the program's own DNGs are
/// so). The rows then read as they are; no decoder needs to copy them first.
struct PlainSensorRows {
    std::vector<std::uint64_t> rowAt; ///< the file offset of each row of the directory's data
    bool bigEndian = false;           ///< the samples' byte order
};

/// The plain rows of the sensor directory of that size, every row whole within the file; none when
/// the data is stored any other way (compressed, tiled, other sample sizes, linearized, several
/// samples a site), or its strips do not hold every row.
std::optional<PlainSensorRows> FindPlainDngSensorRows(std::span<const std::uint8_t> file, const SensorArea& area);

} // namespace orquil::qxm
