// Sony camera-settings (0x0114) and camera-information (0x0010) records, whose layout depends on
// the camera model: A and B are big-endian 16-bit elements, C and the information record bytes.

#include "metadata/MakerNoteRules.h"

#include <algorithm>
#include <array>

using namespace orquil::metadata::makernote;

namespace {

// The record: the item's value bytes, never more than the item holds.
std::span<const std::uint8_t> Record(const ExifMetadataItem& item, std::int32_t byteOrder)
{
    const std::span<const std::uint8_t> bytes = ItemValue(item, byteOrder).Bytes();
    return bytes.first(std::min<std::size_t>(bytes.size(), item.count));
}

std::int64_t Element(std::span<const std::uint8_t> record, std::size_t index)
{
    return record[2 * index] << 8 | record[2 * index + 1];
}

std::u16string SignedMinusTen(std::int64_t element)
{
    const auto value = static_cast<std::int32_t>(element - 10);
    return Printf(element > 10 ? u"+%d" : u"%d", value);
}

std::u16string SignMagnitude(std::uint8_t byte)
{
    return Printf(u"%d", (byte & 0x80) != 0 ? -(byte & 0x7F) : static_cast<int>(byte));
}

bool IsOneOf(std::u16string_view model, std::initializer_list<std::u16string_view> models)
{
    return std::find(models.begin(), models.end(), model) != models.end();
}

bool IsLayoutC(std::u16string_view model)
{
    return IsOneOf(model,
                   {u"SLT-A33", u"SLT-A35", u"SLT-A55", u"SLT-A55V", u"DSLR-A450", u"DSLR-A500", u"DSLR-A550",
                    u"DSLR-A560", u"DSLR-A580", u"NEX-3", u"NEX-3C", u"NEX-5", u"NEX-5C", u"NEX-C3", u"NEX-VG10E"});
}

} // namespace

void SonySettingRow(SonySetting map, std::int64_t value, MakerNoteRowTables& rows)
{
    const HINSTANCE module = rows.Module();
    switch (map) {
    case SonySetting::S1: rows.Append(35427, Lookup(module, value, {{1, 35534}, {2, 37938}, {4, 37939}})); break;
    case SonySetting::S2:
        rows.Append(37941, Lookup(module, value,
                                  {{1, 35452},   {2, 37942},   {3, 37943},   {4, 35422},   {5, 37861},   {16, 35343},
                                   {17, 37946},  {18, 37862},  {49, 35448},  {50, 35416},  {51, 35420},  {52, 35473},
                                   {53, 35540},  {54, 37871},  {55, 37857},  {56, 37859},  {57, 37863},  {64, 38203},
                                   {65, 38204},  {80, 37858},  {96, 37860},  {128, 38205}, {129, 38206}, {130, 38207},
                                   {131, 38208}, {132, 38209}, {133, 37908}, {134, 38210}, {135, 38211}, {136, 38212},
                                   {137, 38213}, {138, 38214}}));
        break;
    case SonySetting::S3:
        rows.Append(37941, Lookup(module, value,
                                  {{0, 35343},
                                   {1, 35422},
                                   {2, 35452},
                                   {3, 37942},
                                   {4, 37943},
                                   {8, 37944},
                                   {9, 37945},
                                   {16, 35448},
                                   {17, 35473},
                                   {18, 35540},
                                   {19, 35539},
                                   {20, 35416},
                                   {21, 35420},
                                   {35, 37946}}));
        break;
    case SonySetting::S4:
        rows.Append(35395, Lookup(module, value, {{0, 35422}, {1, 37888}, {2, 37889}, {3, 37937}}));
        break;
    case SonySetting::S5: rows.Append(37947, Lookup(module, value, {{0, 37948}, {1, 37949}, {2, 37939}})); break;
    case SonySetting::S6:
        rows.Append(37961, Lookup(module, value,
                                  {{16, 35474}, {32, 37865}, {64, 35448}, {80, 35416}, {96, 35351}, {160, 35540}}));
        break;
    case SonySetting::S7:
        rows.Append(37961, Lookup(module, value,
                                  {{1, 35474},
                                   {2, 37865},
                                   {3, 35448},
                                   {4, 35416},
                                   {5, 35540},
                                   {6, 37857},
                                   {8, 35351},
                                   {9, 35550},
                                   {11, 37867},
                                   {12, 37868},
                                   {13, 37869},
                                   {14, 37870},
                                   {15, 37960},
                                   {16, 35459}}));
        break;
    case SonySetting::S8:
        rows.Append(35524,
                    Lookup(module, value,
                           {{1, 37973}, {2, 37974}, {4, 37975}, {5, 38201}, {7, 37977}, {10, 38193}, {11, 38202}}));
        break;
    case SonySetting::S9:
        rows.Append(35524, Lookup(module, value,
                                  {{16, 37973},
                                   {33, 37974},
                                   {34, 37978},
                                   {48, 38219},
                                   {81, 37975},
                                   {82, 38201},
                                   {113, 38220},
                                   {117, 38221},
                                   {145, 37979},
                                   {146, 38195},
                                   {192, 38193},
                                   {209, 38222},
                                   {210, 38223},
                                   {211, 38224},
                                   {212, 38225},
                                   {213, 38226},
                                   {214, 38227}}));
        break;
    case SonySetting::S10:
        rows.Append(35524, Lookup(module, value,
                                  {{1, 37973},
                                   {2, 37974},
                                   {4, 37975},
                                   {5, 37976},
                                   {6, 38192},
                                   {7, 37977},
                                   {10, 38193},
                                   {11, 38194},
                                   {18, 37978},
                                   {24, 37979},
                                   {25, 37980},
                                   {40, 38195},
                                   {41, 38196}}));
        break;
    case SonySetting::S11:
        rows.Append(35339, Lookup(module, value,
                                  {{1, 35359},
                                   {2, 35482},
                                   {3, 37951},
                                   {4, 35456},
                                   {5, 37952},
                                   {6, 35353},
                                   {7, 37954},
                                   {8, 35418},
                                   {9, 37955},
                                   {10, 37956},
                                   {11, 37957}}));
        break;
    case SonySetting::S12:
        rows.Append(37910, Lookup(module, value, {{0, 35436}, {1, 35474}, {2, 37912}, {3, 37940}}));
        break;
    case SonySetting::S13:
        rows.Append(35388, Lookup(module, value,
                                  {{1, 38216}, {16, 38217}, {17, 35525}, {18, 35466}, {19, 38218}, {20, 35528}}));
        break;
    case SonySetting::S14: rows.Append(35388, Lookup(module, value, {{0, 37962}, {1, 37963}})); break;
    case SonySetting::S15: rows.Append(37964, Lookup(module, value, {{0, 37965}, {1, 37966}, {2, 37967}})); break;
    case SonySetting::S16: rows.Append(37968, Lookup(module, value, {{1, 35417}, {2, 35426}, {3, 35468}})); break;
    case SonySetting::S17:
        rows.Append(37968, Lookup(module, value,
                                  {{21, 35417}, {25, 35417}, {22, 35426}, {26, 35426}, {23, 35468}, {27, 35468}}));
        break;
    case SonySetting::S18: rows.Append(37996, Lookup(module, value, {{4, 0, u"3:2"}, {8, 0, u"16:9"}})); break;
    case SonySetting::S19:
        rows.Append(37959, Lookup(module, value,
                                  {{1, 35474},
                                   {2, 37865},
                                   {3, 35448},
                                   {4, 35416},
                                   {5, 35540},
                                   {7, 38197},
                                   {8, 35351},
                                   {9, 35550},
                                   {11, 37867},
                                   {129, 37987},
                                   {130, 37988},
                                   {131, 37989},
                                   {132, 38198},
                                   {133, 38199},
                                   {134, 38200}}));
        break;
    case SonySetting::S20: rows.Append(37981, Lookup(module, value, {{33, 0, u"1/3 EV"}, {50, 0, u"1/2 EV"}})); break;
    case SonySetting::S21: rows.Append(37905, Lookup(module, value, {{0, 35436}, {1, 35437}})); break;
    case SonySetting::S22:
        rows.Append(
            35410,
            Lookup(module, value,
                   {{0, 35343}, {48, 0, u"100"}, {56, 0, u"200"}, {64, 0, u"400"}, {72, 0, u"800"}, {80, 0, u"1600"}}));
        break;
    case SonySetting::S23:
        rows.Append(35453,
                    Lookup(module, value,
                           {{0, 35529}, {2, 37969}, {16, 37971}, {32, 35382}, {34, 37847}, {35, 37970}, {48, 35474}}));
        break;
    case SonySetting::S24:
        rows.Append(35453, Lookup(module, value, {{2, 35529}, {4, 37847}, {6, 35382}, {7, 35474}}));
        break;
    }
}

void SonyCameraSettingsRows(const ExifMetadataItem& item, std::u16string_view model, MakerNoteRowTables& rows,
                            std::int32_t byteOrder)
{
    if (IsOneOf(model, {u"DSLR-A200", u"DSLR-A300", u"DSLR-A350", u"DSLR-A700", u"DSLR-A850", u"DSLR-A900"}))
        SonySettingsRecordA(item, rows, model == u"DSLR-A700", byteOrder);
    else if (IsOneOf(model, {u"DSLR-A330", u"DSLR-A230", u"DSLR-A290", u"DSLR-A380", u"DSLR-A390"}))
        SonySettingsRecordB(item, rows, byteOrder);
    else if (IsLayoutC(model))
        SonySettingsRecordC(item, rows, byteOrder);
}

void SonySettingsRecordA(const ExifMetadataItem& item, MakerNoteRowTables& rows, bool a700, std::int32_t byteOrder)
{
    using enum SonySetting;
    const HINSTANCE module = rows.Module();
    const std::span<const std::uint8_t> record = Record(item, byteOrder);
    const std::size_t elements = record.size() / 2;
    for (std::size_t i = 0; i < elements; ++i) {
        const std::int64_t e = Element(record, i);
        switch (i) {
        case 4: SonySettingRow(S10, e, rows); break;
        case 6:
            if (a700)
                rows.Append(rows.Load(37972), Printf(u"%d", static_cast<int>(e)));
            break;
        case 16: SonySettingRow(S4, e, rows); break;
        case 17: SonySettingRow(S5, e, rows); break;
        case 18: SonySettingRow(S11, e, rows); break;
        case 21: SonySettingRow(S1, e, rows); break;
        case 22: SonySettingRow(S22, e, rows); break;
        case 24: SonySettingRow(S12, e, rows); break;
        case 25: rows.Append(rows.Load(37958), Printf(u"%d", static_cast<int>(e))); break;
        case 26: SonySettingRow(S7, e, rows); break;
        case 28: rows.Append(rows.Load(35461), SignedMinusTen(e)); break;
        case 29: rows.Append(rows.Load(35366), SignedMinusTen(e)); break;
        case 30: rows.Append(rows.Load(35457), SignedMinusTen(e)); break;
        case 31: rows.Append(rows.Load(37997), SignedMinusTen(e)); break;
        case 34: rows.Append(rows.Load(37852), SignedMinusTen(e)); break;
        case 35: SonySettingRow(S14, e, rows); break;
        case 40: rows.Append(37982, Lookup(module, e, {{0, 0, u"AF"}, {1, 37983}})); break;
        case 41: rows.Append(37984, Lookup(module, e, {{0, 35343}, {1, 35436}})); break;
        case 42: rows.Append(37985, Lookup(module, e, {{0, 35437}, {1, 35436}})); break;
        case 43: rows.Append(37923, Lookup(module, e, {{0, 35436}, {1, 35437}})); break;
        case 44: rows.Append(rows.Load(37924), Printf(u"%d", static_cast<int>(e))); break;
        case 45: SonySettingRow(S19, e, rows); break;
        case 60: SonySettingRow(S3, e, rows); break;
        case 61: SonySettingRow(S21, e, rows); break;
        case 63: SonySettingRow(S15, e, rows); break;
        case 77: SonySettingRow(S4, e, rows); break;
        case 84: SonySettingRow(S16, e, rows); break;
        case 85: SonySettingRow(S18, e, rows); break;
        case 86: SonySettingRow(S23, e, rows); break;
        case 88: SonySettingRow(S20, e, rows); break;
        default: break;
        }
    }
}

void SonySettingsRecordB(const ExifMetadataItem& item, MakerNoteRowTables& rows, std::int32_t byteOrder)
{
    using enum SonySetting;
    const HINSTANCE module = rows.Module();
    const std::span<const std::uint8_t> record = Record(item, byteOrder);
    const std::size_t elements = record.size() / 2;
    for (std::size_t i = 0; i < elements; ++i) {
        const std::int64_t e = Element(record, i);
        switch (i) {
        case 15: SonySettingRow(S4, e, rows); break;
        case 16: SonySettingRow(S5, e, rows); break;
        case 17: SonySettingRow(S11, e, rows); break;
        case 19: SonySettingRow(S1, e, rows); break;
        case 20: SonySettingRow(S22, e, rows); break;
        case 22: SonySettingRow(S12, e, rows); break;
        case 23: rows.Append(rows.Load(37958), Printf(u"%d", static_cast<int>(e))); break;
        case 24: SonySettingRow(S7, e, rows); break;
        case 25: rows.Append(rows.Load(35461), Printf(u"+%d", static_cast<int>(e))); break;
        case 26: rows.Append(rows.Load(35366), Printf(u"+%d", static_cast<int>(e))); break;
        case 27: rows.Append(rows.Load(35457), Printf(u"+%d", static_cast<int>(e))); break;
        case 31: SonySettingRow(S14, e, rows); break;
        case 37: rows.Append(37923, Lookup(module, e, {{0, 35436}, {1, 35437}})); break;
        case 38: rows.Append(rows.Load(37924), Printf(u"%d", static_cast<int>(e))); break;
        case 39: SonySettingRow(S19, e, rows); break;
        case 60: SonySettingRow(S3, e, rows); break;
        case 61: SonySettingRow(S21, e, rows); break;
        case 63: SonySettingRow(S15, e, rows); break;
        case 77: SonySettingRow(S4, e, rows); break;
        case 84: SonySettingRow(S16, e, rows); break;
        case 85: SonySettingRow(S18, e, rows); break;
        case 86: SonySettingRow(S23, e, rows); break;
        case 88: SonySettingRow(S20, e, rows); break;
        case 126: SonySettingRow(S8, e, rows); break;
        default: break;
        }
    }
}

void SonySettingsRecordC(const ExifMetadataItem& item, MakerNoteRowTables& rows, std::int32_t byteOrder)
{
    using enum SonySetting;
    const HINSTANCE module = rows.Module();
    const std::span<const std::uint8_t> record = Record(item, byteOrder);
    for (std::size_t i = 0; i < record.size(); ++i) {
        const std::uint8_t b = record[i];
        // The fixed row sits between bytes 38 and 52 in row order.
        if (i == 39 && record.size() > 45)
            rows.Append(rows.Load(37932), rows.Load(35436));
        switch (i) {
        case 2: SonySettingRow(S22, b, rows); break;
        case 5: SonySettingRow(S2, b, rows); break;
        case 6: rows.Append(35395, Lookup(module, b, {{17, 37888}, {18, 37889}, {19, 37937}, {32, 35422}})); break;
        case 7: SonySettingRow(S1, b, rows); break;
        case 9: SonySettingRow(S17, b, rows); break;
        case 10: SonySettingRow(S18, b, rows); break;
        case 11: SonySettingRow(S24, b, rows); break;
        case 12: rows.Append(37910, Lookup(module, b, {{1, 35436}, {16, 37990}, {17, 37991}})); break;
        case 13: rows.Append(rows.Load(37958), Printf(u"%d", static_cast<int>(b))); break;
        case 15: SonySettingRow(S6, b, rows); break;
        case 16: rows.Append(rows.Load(35366), SignMagnitude(b)); break;
        case 17: rows.Append(rows.Load(35457), SignMagnitude(b)); break;
        case 18: rows.Append(rows.Load(35461), SignMagnitude(b)); break;
        case 32: SonySettingRow(S13, b, rows); break;
        case 36: rows.Append(37947, Lookup(module, b, {{1, 37948}, {2, 37939}, {3, 37949}, {4, 38228}})); break;
        case 37: rows.Append(37923, Lookup(module, b, {{1, 35436}, {16, 35437}})); break;
        case 38: rows.Append(37924, Lookup(module, b, {{16, 35419}, {19, 35343}})); break;
        case 52: SonySettingRow(S9, b, rows); break;
        case 53: rows.Append(37933, Lookup(module, b, {{1, 35436}, {16, 35437}, {255, 37851}})); break;
        default: break;
        }
    }
}

void SonyCameraInfoRows(const ExifMetadataItem& item, std::u16string_view model, MakerNoteRowTables& rows,
                        std::int32_t byteOrder)
{
    if (!IsLayoutC(model))
        return;
    const HINSTANCE module = rows.Module();
    const std::span<const std::uint8_t> record = Record(item, byteOrder);
    if (record.size() >= 29) {
        rows.Append(35339, Lookup(module, record[28],
                                  {{0, 35343},
                                   {1, 35359},
                                   {2, 35482},
                                   {3, 38156},
                                   {4, 35456},
                                   {5, 38160},
                                   {6, 35353},
                                   {7, 38159},
                                   {8, 35418},
                                   {9, 38155},
                                   {10, 37956},
                                   {11, 37957},
                                   {12, 37992},
                                   {13, 37993},
                                   {14, 37994},
                                   {15, 37995}}));
    }
    if (record.size() >= 30) {
        rows.Append(35395, Lookup(module, record[29], {{0, 35422}, {1, 0, u"AF-S"}, {2, 0, u"AF-C"}, {3, 0, u"AF-A"}}));
    }
}
