#include "qxm/ID_DCRaw/SensorLevels.h"

#include "qxm/ImageKit/ImageCodec.h"

#include <algorithm>
#include <cmath>
#include <numeric>

namespace orquil::qxm {

double SensorLevels::BlackAt(int row, int column) const
{
    double b = black[static_cast<std::size_t>(row % cellRows) * static_cast<std::size_t>(cellColumns) +
                     static_cast<std::size_t>(column % cellColumns)];
    if (static_cast<std::size_t>(row) < rowDelta.size())
        b += rowDelta[static_cast<std::size_t>(row)];
    if (static_cast<std::size_t>(column) < columnDelta.size())
        b += columnDelta[static_cast<std::size_t>(column)];
    return b;
}

std::int32_t SensorLevels::Check() const
{
    if (cellRows < 1 || cellColumns < 1 || black.size() != static_cast<std::size_t>(cellRows) * cellColumns ||
        !std::isfinite(white) || white <= 0.0 || white > 65535.0)
        return kCodecBadSensorLevels;
    auto range = [](const std::vector<double>& values, double& lo, double& hi) {
        lo = hi = 0.0;
        for (std::size_t i = 0; i < values.size(); ++i) {
            if (!std::isfinite(values[i]))
                return false;
            lo = i == 0 ? values[i] : std::min(lo, values[i]);
            hi = i == 0 ? values[i] : std::max(hi, values[i]);
        }
        return true;
    };
    double cellLo, cellHi, rowLo, rowHi, columnLo, columnHi;
    if (!range(black, cellLo, cellHi) || !range(rowDelta, rowLo, rowHi) || !range(columnDelta, columnLo, columnHi))
        return kCodecBadSensorLevels;
    const double lowest = cellLo + rowLo + columnLo;
    const double highest = cellHi + rowHi + columnHi;
    if (highest >= white || lowest < -white)
        return kCodecBadSensorLevels;
    if (4.0 * (highest - lowest) > white - lowest)
        return kCodecBadSensorLevels;
    return kCodecOk;
}

bool LevelsFromLibRaw(unsigned black, const unsigned* cblack, std::size_t cblackSize, std::uint32_t filters,
                      unsigned maximum, SensorLevels& out)
{
    const unsigned repeatRows = cblackSize > 5 ? cblack[4] : 0;
    const unsigned repeatColumns = cblackSize > 5 ? cblack[5] : 0;
    const bool repeat = repeatRows > 0 && repeatColumns > 0;
    if (repeat && (repeatRows > 64 || repeatColumns > 64 || 6 + std::size_t{repeatRows} * repeatColumns > cblackSize))
        return false;
    // The colours repeat every two rows and columns; the cell holds both repeats.
    out.cellRows = std::lcm(2, repeat ? static_cast<int>(repeatRows) : 1);
    out.cellColumns = std::lcm(2, repeat ? static_cast<int>(repeatColumns) : 1);
    out.black.assign(static_cast<std::size_t>(out.cellRows) * out.cellColumns, 0.0);
    for (int r = 0; r < out.cellRows; ++r)
        for (int c = 0; c < out.cellColumns; ++c) {
            const auto colour = (filters >> ((((r << 1) & 14) | (c & 1)) << 1)) & 3u;
            double b = static_cast<double>(black) + cblack[colour];
            if (repeat)
                b += cblack[6 + static_cast<std::size_t>(r % repeatRows) * repeatColumns +
                            static_cast<std::size_t>(c % repeatColumns)];
            out.black[static_cast<std::size_t>(r) * out.cellColumns + static_cast<std::size_t>(c)] = b;
        }
    out.rowDelta.clear();
    out.columnDelta.clear();
    out.white = maximum;
    return true;
}

} // namespace orquil::qxm
