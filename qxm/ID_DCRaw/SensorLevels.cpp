/*
 * Builds a sensor's black and white levels from LibRaw's colour data or from a DNG's own tags, and
 * finds the rows of DNG sensor data stored plain. Both DNG functions read the file through
 * TiffFields and let FindSensorDirectory pick the directory that matches the given raw size. The
 * loaders write their result only after their own checks pass, so a refusal leaves the levels
 * passed in as they were. Neither loader calls Check, which tests the finished levels as a
 * separate step.
 */
#include "qxm/ID_DCRaw/SensorLevels.h"

#include "qxm/ImageKit/ImageCodec.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <numeric>

namespace orquil::qxm {

// Row and column count from the visible area's origin and must not be negative. With a 2 x 2 cell,
// row 5 and column 2 take entry 1 * 2 + 0 = 2.
double SensorLevels::BlackAt(int row, int column) const
{
    double b = black[static_cast<std::size_t>(row % cellRows) * static_cast<std::size_t>(cellColumns) +
                     static_cast<std::size_t>(column % cellColumns)];
    // The size test also covers an empty delta list, which adds nothing.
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
    // Finds the smallest and largest value, and fails on NaN or infinity. An empty list gives 0
    // for both, so missing deltas leave the sums below unchanged.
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
    // Adding the separate extremes bounds every site without visiting them all. The bound can be
    // wider than the real spread, as the extremes need not meet at one site.
    const double lowest = cellLo + rowLo + columnLo;
    const double highest = cellHi + rowHi + columnHi;
    // A black level equal to white would make ScaleAbove divide by zero, and a higher one would
    // turn the scale negative.
    if (highest >= white || lowest < -white)
        return kCodecBadSensorLevels;
    // With a lowest level of 512 and white at 16383 the range is 15871, so the levels may spread
    // by at most 3967.75.
    if (4.0 * (highest - lowest) > white - lowest)
        return kCodecBadSensorLevels;
    return kCodecOk;
}

// The caller must pass at least four entries in cblack: the colour index 0 to 3 is read whatever
// cblackSize says.
bool LevelsFromLibRaw(unsigned black, const unsigned* cblack, std::size_t cblackSize, std::uint32_t filters,
                      unsigned maximum, SensorLevels& out)
{
    const unsigned repeatRows = cblackSize > 5 ? cblack[4] : 0;
    const unsigned repeatColumns = cblackSize > 5 ? cblack[5] : 0;
    const bool repeat = repeatRows > 0 && repeatColumns > 0;
    // The pattern's values start at entry 6, after the four colours and the two dimensions. The
    // limit of 64 is tested first and the product is taken in size_t, so it cannot overflow.
    if (repeat && (repeatRows > 64 || repeatColumns > 64 || 6 + std::size_t{repeatRows} * repeatColumns > cblackSize))
        return false;
    // The colours repeat every two rows and columns; the cell holds both repeats.
    out.cellRows = std::lcm(2, repeat ? static_cast<int>(repeatRows) : 1);
    // A repeat of 3 columns gives a cell of 6, the first width at which both patterns start again;
    // a repeat of 4 stays 4.
    out.cellColumns = std::lcm(2, repeat ? static_cast<int>(repeatColumns) : 1);
    out.black.assign(static_cast<std::size_t>(out.cellRows) * out.cellColumns, 0.0);
    for (int r = 0; r < out.cellRows; ++r)
        for (int c = 0; c < out.cellColumns; ++c) {
            // The filter word holds two bits a site, two sites a row, over eight rows. Row 1,
            // column 0 gives index 2, so its colour is in bits 4 and 5.
            const auto colour = (filters >> ((((r << 1) & 14) | (c & 1)) << 1)) & 3u;
            double b = static_cast<double>(black) + cblack[colour];
            if (repeat)
                b += cblack[6 + static_cast<std::size_t>(r % repeatRows) * repeatColumns +
                            static_cast<std::size_t>(c % repeatColumns)];
            out.black[static_cast<std::size_t>(r) * out.cellColumns + static_cast<std::size_t>(c)] = b;
        }
    // The levels passed in may come from another picture, whose deltas would otherwise still be
    // added by BlackAt.
    out.rowDelta.clear();
    out.columnDelta.clear();
    out.white = maximum;
    return true;
}

} // namespace orquil::qxm

namespace orquil::qxm {
namespace {

/// The TIFF reading the level tags need: values of an entry as numbers, bounded by the file.
class TiffFields {
public:
    // Keeps a view and copies nothing, so the file's bytes must outlive this object.
    explicit TiffFields(std::span<const std::uint8_t> data) : m_data(data)
    {
        m_little = data.size() >= 8 && data[0] == 'I' && data[1] == 'I';
    }
    bool Valid() const
    {
        return m_data.size() >= 8 && ((m_data[0] == 'I' && m_data[1] == 'I') || (m_data[0] == 'M' && m_data[1] == 'M'));
    }
    // Reads an unsigned number in the file's byte order, or gives 0 when it does not lie wholly
    // inside the file. Callers that must tell a stored 0 from a failed read ask Fits first.
    // Comparing with the bytes left avoids an overflow of at + bytes.
    std::uint64_t U(std::uint64_t at, int bytes) const
    {
        if (at > m_data.size() || m_data.size() - at < static_cast<std::uint64_t>(bytes))
            return 0;
        std::uint64_t v = 0;
        // The bytes 01 02 read as 0x0201 in a little-endian file and as 0x0102 in a big-endian
        // one.
        for (int i = 0; i < bytes; ++i)
            v |= std::uint64_t{m_data[at + (m_little ? i : bytes - 1 - i)]} << (8 * i);
        return v;
    }
    bool Little() const { return m_little; }
    bool Fits(std::uint64_t at, std::uint64_t length) const
    {
        return at <= m_data.size() && length <= m_data.size() - at;
    }

    struct Entry {
        std::uint16_t tag = 0, type = 0;
        std::uint32_t count = 0;
        std::uint64_t valueAt = 0;
    };
    // A size of 0 marks an unknown type, and Directory drops such entries.
    static int TypeSize(std::uint16_t type)
    {
        switch (type) {
        case 1:
        case 2:
        case 6:
        case 7: return 1;
        case 3:
        case 8: return 2;
        case 4:
        case 9:
        case 11:
        case 13: return 4;
        case 5:
        case 10:
        case 12: return 8;
        default: return 0;
        }
    }
    /// The entries of the directory at `at`, or none when it does not read whole.
    std::vector<Entry> Directory(std::uint64_t at, std::uint64_t* next) const
    {
        std::vector<Entry> entries;
        const auto count = static_cast<std::uint32_t>(U(at, 2));
        // A directory takes 2 bytes for the count, 12 for each entry and 4 for the next offset:
        // ten entries need 126 bytes. On this return next is not written, so the caller must have
        // set it.
        if (!Fits(at, 2 + std::uint64_t{count} * 12 + 4))
            return entries;
        for (std::uint32_t i = 0; i < count; ++i) {
            const std::uint64_t e = at + 2 + std::uint64_t{i} * 12;
            Entry entry{static_cast<std::uint16_t>(U(e, 2)), static_cast<std::uint16_t>(U(e + 2, 2)),
                        static_cast<std::uint32_t>(U(e + 4, 4)), e + 8};
            const std::uint64_t length = std::uint64_t{entry.count} * TypeSize(entry.type);
            // Up to four bytes sit in the entry itself; longer values lie elsewhere and the field
            // holds their offset. Two 16-bit values are inline, three are not.
            if (length > 4)
                entry.valueAt = U(e + 8, 4);
            // Skipping entries that reach outside the file also bounds their count by the file's
            // size, which Values relies on when it allocates.
            if (TypeSize(entry.type) == 0 || !Fits(entry.valueAt, length))
                continue;
            entries.push_back(entry);
        }
        if (next)
            *next = U(at + 2 + std::uint64_t{count} * 12, 4);
        return entries;
    }
    // Converts element i, which must be below the entry's count. Signed types are cast to their
    // own width first so the sign survives: the byte 0xFF is 255 as type 1 and -1 as type 6. A
    // zero denominator or an unknown type gives NaN.
    double Value(const Entry& e, std::uint32_t i) const
    {
        const std::uint64_t at = e.valueAt + std::uint64_t{i} * TypeSize(e.type);
        switch (e.type) {
        case 1:
        case 7: return static_cast<double>(U(at, 1));
        case 6: return static_cast<std::int8_t>(U(at, 1));
        case 3: return static_cast<double>(U(at, 2));
        case 8: return static_cast<std::int16_t>(U(at, 2));
        case 4:
        case 13: return static_cast<double>(U(at, 4));
        case 9: return static_cast<std::int32_t>(U(at, 4));
        case 5: {
            const double d = static_cast<double>(U(at + 4, 4));
            return d == 0 ? std::nan("") : static_cast<double>(U(at, 4)) / d;
        }
        case 10: {
            const double d = static_cast<std::int32_t>(U(at + 4, 4));
            return d == 0 ? std::nan("") : static_cast<std::int32_t>(U(at, 4)) / d;
        }
        case 11: {
            const auto bits = static_cast<std::uint32_t>(U(at, 4));
            float f;
            std::memcpy(&f, &bits, 4);
            return f;
        }
        case 12: {
            const std::uint64_t bits = U(at, 8);
            double d;
            std::memcpy(&d, &bits, 8);
            return d;
        }
        default: return std::nan("");
        }
    }
    std::vector<double> Values(const Entry& e) const
    {
        std::vector<double> v(e.count);
        for (std::uint32_t i = 0; i < e.count; ++i)
            v[i] = Value(e, i);
        return v;
    }

private:
    std::span<const std::uint8_t> m_data;
    bool m_little = true;
};

constexpr int kMaxDirectories = 64;
// Real black level repeats are a few sites; a hostile count is refused before it is read.
constexpr std::uint32_t kMaxRepeat = 64;

// Returns the first entry with the tag. The pointer reaches into the vector and is valid only
// while that is alive and unchanged.
const TiffFields::Entry* Find(const std::vector<TiffFields::Entry>& entries, std::uint16_t tag)
{
    for (const auto& e : entries)
        if (e.tag == tag)
            return &e;
    return nullptr;
}

/// The sensor directory of the given size: photometric CFA, the full-size picture.
std::vector<TiffFields::Entry> FindSensorDirectory(const TiffFields& tiff, const SensorArea& area)
{
    std::vector<std::uint64_t> pending{tiff.U(4, 4)};
    // Visited offsets are not remembered, so this budget is what ends the search when directories
    // point back at each other. Zero offsets use it up too.
    int budget = kMaxDirectories;
    while (!pending.empty() && budget-- > 0) {
        std::uint64_t at = pending.back();
        pending.pop_back();
        if (at == 0)
            continue;
        std::uint64_t next = 0;
        std::vector<TiffFields::Entry> entries = tiff.Directory(at, &next);
        // The list is a stack: the next directory goes in first, so the sub-directories pushed
        // after it are searched before it, the last one first.
        pending.push_back(next);
        if (const auto* sub = Find(entries, 330))
            for (std::uint32_t i = 0; i < std::min<std::uint32_t>(sub->count, kMaxDirectories); ++i)
                pending.push_back(static_cast<std::uint64_t>(tiff.Value(*sub, i)));
        const auto* photometric = Find(entries, 262);
        const auto* width = Find(entries, 256);
        const auto* height = Find(entries, 257);
        const auto* kind = Find(entries, 254);
        // Bit 0 of tag 254 marks a reduced-size picture; a directory without that tag counts as
        // full size.
        if (photometric && tiff.Value(*photometric, 0) == 32803 && width && height &&
            tiff.Value(*width, 0) == area.rawWidth && tiff.Value(*height, 0) == area.rawHeight &&
            (!kind || (static_cast<std::uint32_t>(tiff.Value(*kind, 0)) & 1u) == 0))
            return entries;
    }
    // An empty result can only mean nothing was found, as a match holds at least the photometric,
    // width and height entries.
    return {};
}

} // namespace

std::int32_t LevelsFromDng(std::span<const std::uint8_t> file, const SensorArea& area, SensorLevels& out)
{
    const TiffFields tiff(file);
    if (!tiff.Valid())
        return kCodecUnsupported;
    const std::vector<TiffFields::Entry> d = FindSensorDirectory(tiff, area);
    if (d.empty())
        return kCodecUnsupported;
    // An absent tag and one with no values both come back empty, so the defaults below serve
    // either case.
    auto values = [&](std::uint16_t tag) {
        const auto* e = Find(d, tag);
        return e ? tiff.Values(*e) : std::vector<double>{};
    };
    const std::vector<double> samplesTag = values(277);
    const std::size_t samples = samplesTag.empty() ? 1 : static_cast<std::size_t>(samplesTag[0]);
    if (samples != 1)
        return kCodecBadSensorLevels; // a colour-filter mosaic holds one sample a site

    // The colour pattern: its repeat and as many colours as the repeat has sites.
    const std::vector<double> cfaRepeat = values(33421);
    const std::vector<double> cfa = values(33422);
    if (cfaRepeat.size() != 2 || cfaRepeat[0] < 1 || cfaRepeat[1] < 1 ||
        cfa.size() != static_cast<std::size_t>(cfaRepeat[0]) * static_cast<std::size_t>(cfaRepeat[1]))
        return kCodecBadSensorLevels;

    // The active area, inside the data; LibRaw's visible area inside it.
    std::vector<double> active = values(50829);
    if (active.empty())
        active = {0, 0, static_cast<double>(area.rawHeight), static_cast<double>(area.rawWidth)};
    // The order is top, left, bottom, right. Writing the test as a negated whole makes NaN fail
    // it, which separate "less than" tests would let through.
    if (active.size() != 4 || !(active[0] >= 0 && active[1] >= 0 && active[0] < active[2] && active[1] < active[3] &&
                                active[2] <= area.rawHeight && active[3] <= area.rawWidth))
        return kCodecBadSensorLevels;
    const auto activeTop = static_cast<std::uint32_t>(active[0]), activeLeft = static_cast<std::uint32_t>(active[1]);
    const auto activeHeight = static_cast<std::uint32_t>(active[2]) - activeTop;
    const auto activeWidth = static_cast<std::uint32_t>(active[3]) - activeLeft;
    // This keeps the offsets below from wrapping under zero, and the delta slices further down
    // inside their lists.
    if (area.top < activeTop || area.left < activeLeft || area.top + area.height > activeTop + activeHeight ||
        area.left + area.width > activeLeft + activeWidth)
        return kCodecBadSensorLevels;
    const std::uint32_t rowOffset = area.top - activeTop, columnOffset = area.left - activeLeft;

    const std::vector<double> repeat = values(50713);
    std::uint32_t rows = 1, columns = 1;
    if (!repeat.empty()) {
        if (repeat.size() != 2 ||
            !(repeat[0] >= 1 && repeat[0] <= kMaxRepeat && repeat[1] >= 1 && repeat[1] <= kMaxRepeat))
            return kCodecBadSensorLevels;
        rows = static_cast<std::uint32_t>(repeat[0]);
        columns = static_cast<std::uint32_t>(repeat[1]);
    }
    std::vector<double> black = values(50714);
    if (black.empty())
        black.assign(std::size_t{rows} * columns, 0.0);
    if (black.size() != std::size_t{rows} * columns * samples)
        return kCodecBadSensorLevels;
    const std::vector<double> deltaH = values(50715);
    const std::vector<double> deltaV = values(50716);
    // There is one H delta for each active column and one V delta for each active row, not for
    // each visible one.
    if ((!deltaH.empty() && deltaH.size() != activeWidth) || (!deltaV.empty() && deltaV.size() != activeHeight))
        return kCodecBadSensorLevels;
    std::vector<double> white = values(50717);
    if (white.empty()) {
        // Without a white level the bit depth gives it: 14 bits make 16383. A missing depth or one
        // outside 1 to 16 falls back to 65535.
        const std::vector<double> bits = values(258);
        white = {bits.empty() || bits[0] < 1 || bits[0] > 16 ? 65535.0
                                                             : std::ldexp(1.0, static_cast<int>(bits[0])) - 1};
    }
    if (white.size() != samples)
        return kCodecBadSensorLevels;

    // The cell from the visible area's origin: the repeat turned by the offset.
    out.cellRows = static_cast<int>(rows);
    out.cellColumns = static_cast<int>(columns);
    out.black.assign(std::size_t{rows} * columns, 0.0);
    // With two rows and a row offset of 3, visible row 0 takes file row (0 + 3) % 2 = 1. Without
    // the turn an odd offset would swap the colours' levels.
    for (std::uint32_t r = 0; r < rows; ++r)
        for (std::uint32_t c = 0; c < columns; ++c)
            out.black[std::size_t{r} * columns + c] =
                black[std::size_t{(r + rowOffset) % rows} * columns + (c + columnOffset) % columns];
    out.rowDelta.clear();
    out.columnDelta.clear();
    // The file's deltas start at the active area, so the slice skips the rows above the visible
    // one.
    if (!deltaV.empty())
        out.rowDelta.assign(deltaV.begin() + rowOffset, deltaV.begin() + rowOffset + area.height);
    if (!deltaH.empty())
        out.columnDelta.assign(deltaH.begin() + columnOffset, deltaH.begin() + columnOffset + area.width);
    out.white = white[0];
    return kCodecOk;
}

std::optional<PlainSensorRows> FindPlainDngSensorRows(std::span<const std::uint8_t> file, const SensorArea& area)
{
    const TiffFields tiff(file);
    // A height of zero would make rowsPerStrip zero and the division below fail.
    if (!tiff.Valid() || area.rawWidth == 0 || area.rawHeight == 0)
        return std::nullopt;
    const std::vector<TiffFields::Entry> d = FindSensorDirectory(tiff, area);
    if (d.empty())
        return std::nullopt;
    // A tag's single value, or the default where it is absent; NaN where it holds another count.
    auto single = [&](std::uint16_t tag, double absent) {
        const auto* e = Find(d, tag);
        return !e ? absent : e->count == 1 ? tiff.Value(*e, 0) : std::nan("");
    };
    const double kAllRows = 4294967295.0;
    // The second argument is the value taken for a missing tag. A missing bit depth counts as 1
    // and is refused, and NaN differs from each wanted value, so a tag with several values is
    // refused too.
    if (single(259, 1) != 1 || single(258, 1) != 16 || single(277, 1) != 1 || single(284, 1) != 1 ||
        single(339, 1) != 1 || Find(d, 50712) || Find(d, 322) || Find(d, 324))
        return std::nullopt;
    const auto* offsets = Find(d, 273);
    const auto* counts = Find(d, 279);
    const double perStrip = single(278, kAllRows);
    // The negated test refuses NaN as well as 0, which could not be divided by.
    if (!offsets || !counts || offsets->count != counts->count || !(perStrip >= 1))
        return std::nullopt;
    const std::uint64_t rowsPerStrip = std::min<std::uint64_t>(static_cast<std::uint64_t>(perStrip), area.rawHeight);
    // Rounds up so a short last strip counts: 4000 rows at 64 a strip make 63 strips, the last
    // holding 4000 - 62 * 64 = 32 rows.
    const std::uint64_t strips = (area.rawHeight + rowsPerStrip - 1) / rowsPerStrip;
    if (offsets->count < strips)
        return std::nullopt;
    const std::uint64_t rowBytes = std::uint64_t{area.rawWidth} * 2;
    PlainSensorRows rows;
    rows.bigEndian = !tiff.Little();
    rows.rowAt.reserve(area.rawHeight);
    for (std::uint64_t strip = 0; strip < strips; ++strip) {
        const double at = tiff.Value(*offsets, static_cast<std::uint32_t>(strip));
        const double bytes = tiff.Value(*counts, static_cast<std::uint32_t>(strip));
        const std::uint64_t held = std::min<std::uint64_t>(rowsPerStrip, area.rawHeight - strip * rowsPerStrip);
        // Both the strip's stated byte count and the file itself must cover its rows. A larger
        // count passes, and the extra bytes are ignored.
        if (!(at >= 0) || !(bytes >= static_cast<double>(held * rowBytes)) ||
            !tiff.Fits(static_cast<std::uint64_t>(at), held * rowBytes))
            return std::nullopt;
        // Strips may lie anywhere in the file, so each row gets its own offset. The held rows add
        // up to rawHeight, one offset a row.
        for (std::uint64_t r = 0; r < held; ++r)
            rows.rowAt.push_back(static_cast<std::uint64_t>(at) + r * rowBytes);
    }
    return rows;
}

} // namespace orquil::qxm
