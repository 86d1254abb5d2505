// Canon maker notes: every item goes to CanonNoteRows, which also expands the camera-settings
// (0x0001) and shot-information (0x0004) arrays element by element.

#include "metadata/FormatExifValue.h"
#include "metadata/MakerNoteRules.h"

#include <algorithm>

using namespace orquil::metadata::makernote;

namespace {

// Contrast, saturation and sharpness: 0x4001-0x7FFF stand for negative steps.
std::u16string CanonSignedSetting(std::uint16_t value)
{
    // The cast already makes 0x8000-0xFFFF negative, so 0xFFFF prints as -1. The range tested next
    // needs its own step because the cast leaves it positive.
    std::int32_t number = static_cast<std::int16_t>(value);
    // Subtracting 0x8000 moves this range just below zero: 0x7FFF becomes -1 and 0x7FFE becomes
    // -2. The value 0x4000 itself stays outside the range and prints as 16384.
    if (value >= 0x4001 && value <= 0x7FFF)
        number = static_cast<std::int32_t>(value) - 0x8000;
    return Printf(u"%d", number);
}

// The ISO speed of the image's own EXIF field, for settings that say "as EXIF".
Text ExifIsoText(const ExifMetadata* exif)
{
    if (exif == nullptr)
        return std::nullopt;
    const ExifMetadataItem* iso = exif->FindItem(0x8827);
    if (iso == nullptr)
        return std::nullopt;
    // The buffer starts zeroed, so if the formatter writes nothing the check below sees an empty
    // string and the caller gets no text instead of a blank one.
    char16_t buffer[32] = {};
    FormatExifValue(iso, buffer, 32, nullptr);
    if (buffer[0] == 0)
        return std::nullopt;
    return std::u16string(buffer);
}

// Expands one array item into rows. Element 0 holds the array's size in bytes, counting itself,
// and the elements from 1 on are settings whose meaning depends on their position. The note's byte
// order is not passed in, because the size word decides it here.
void CanonArrayRows(const ExifMetadataItem& item, MakerNoteRowTables& rows, const ExifMetadata* exif)
{
    // Read as the host holds the bytes: a size word that only fits byte-swapped says the whole
    // array is in the other order.
    const ItemValue value(item, 1);
    // Counts the whole 16-bit elements that are really held, which can be fewer than item.count
    // claims.
    const std::size_t available = value.Bytes().size() / 2;
    std::uint16_t size = value.U16(0);
    bool swap = false;
    // The size in bytes, halved, may not exceed the item's element count. With 46 elements a size
    // of 92 (0x005C) fits; read in the wrong order it is 0x5C00, or 11776 elements, so the word is
    // swapped and tested again.
    if (size / 2u > item.count) {
        size = static_cast<std::uint16_t>(size << 8 | size >> 8);
        swap = true;
        // The size fits in neither order, so the array cannot be interpreted and gives no rows at
        // all.
        if (size / 2u > item.count)
            return;
    }
    // Both limits are needed: the size word says how far the settings run, and the held bytes say
    // how far reading may go. A size of 0 to 3 leaves nothing for the loop, which starts after the
    // size word.
    const std::size_t elements = std::min<std::size_t>(size / 2u, available);
    for (std::size_t i = 1; i < elements; ++i) {
        std::uint16_t element = value.U16(i);
        // The order found for the size word applies to every element, so each one is swapped
        // before it is looked up.
        if (swap)
            element = static_cast<std::uint16_t>(element << 8 | element >> 8);
        // CanonNoteRows sends only tags 0x0001 and 0x0004 here, so the other branch means 0x0004.
        // A further array tag would need its own branch.
        if (item.tag == 0x0001)
            CanonCameraSettingRow(static_cast<int>(i), element, rows, exif);
        else
            CanonShotInfoRow(static_cast<int>(i), element, rows);
    }
}

} // namespace

// Handles a single directory item and can add many rows for the two array tags, at most one for
// the others. Tags without a case are dropped silently.
void CanonNoteRows(const ExifMetadataItem& item, MakerNoteRowTables& rows, const ExifMetadata* exif,
                   std::int32_t byteOrder)
{
    const HINSTANCE module = rows.Module();
    const ItemValue value(item, byteOrder);
    switch (item.tag) {
    // The arrays go on without byteOrder, since CanonArrayRows works out their order from the
    // data. The exif pointer is needed only for the ISO setting that refers back to the main EXIF
    // fields.
    case 0x0001:
    case 0x0004: CanonArrayRows(item, rows, exif); break;
    case 0x0006: rows.Append(rows.Load(35405), Formatted(item, module)); break;
    case 0x0007: rows.Append(rows.Load(35383), Formatted(item, module)); break;
    case 0x0008:
        if (item.count > 0) {
            // One number carries two parts, split at the last four decimal digits and zero-padded:
            // 1234567 shows as "123-4567" and 50012 as "005-0012".
            const std::uint32_t number = value.U32(0);
            rows.Append(rows.Load(35402), Printf(u"%3.3u-%4.4u", number / 10000, number % 10000));
        }
        break;
    case 0x0009: rows.Append(rows.Load(35442), Formatted(item, module)); break;
    case 0x000C:
        // An item without elements has no number to show, so it adds no row.
        if (item.count > 0)
            rows.Append(rows.Load(35357), Printf(u"%d", static_cast<std::int32_t>(value.U32(0))));
        break;
    case 0x0095: rows.Append(rows.Load(37845), Formatted(item, module)); break;
    case 0x00B4: rows.Append(35710, Lookup(module, value.U16(0), {{1, 35202}, {2, 37812}})); break;
    default: break;
    }
}

// The index is the element's position in the array, and positions without a case add no row. Most
// settings use LookupOr, which shows text 35485 for a code outside the list; elements 1 and 5 use
// Lookup, which has no such fallback text.
void CanonCameraSettingRow(int index, std::uint16_t value, MakerNoteRowTables& rows, const ExifMetadata* exif)
{
    const HINSTANCE module = rows.Module();
    switch (index) {
    case 1: rows.Append(35421, Lookup(module, value, {{1, 35420}, {2, 35434}})); break;
    case 2:
        // The value counts tenths of a second, so 100 shows as "10 s" and 25 as "2.5 s". Zero adds
        // no row.
        if (value != 0)
            rows.Append(rows.Load(35458), Printf(u"%g s", value / 10.0));
        break;
    case 4:
        rows.Append(
            rows.Load(35388),
            LookupOr(module, value,
                     {{0, 35389}, {1, 35343}, {2, 35437}, {3, 35455}, {4, 35467}, {5, 35344}, {6, 35438}, {16, 35379}},
                     35485));
        break;
    case 5: rows.Append(35365, Lookup(module, value, {{0, 35463}, {1, 35364}})); break;
    case 7:
        // Codes 3 and 6 deliberately map to the same text, so the list is not one text per code.
        rows.Append(rows.Load(35395),
                    LookupOr(module, value,
                             {{0, 35439}, {1, 35341}, {2, 35340}, {3, 35428}, {4, 35463}, {5, 35364}, {6, 35428}},
                             35485));
        break;
    case 10: rows.Append(rows.Load(35404), LookupOr(module, value, {{0, 35417}, {1, 35426}, {2, 35468}}, 35485)); break;
    case 11:
        rows.Append(rows.Load(35375), LookupOr(module, value,
                                               {{0, 35398},
                                                {1, 35422},
                                                {2, 35416},
                                                {3, 35381},
                                                {4, 35465},
                                                {5, 35430},
                                                {6, 35351},
                                                {7, 35459},
                                                {8, 35449},
                                                {9, 35473},
                                                {10, 35420},
                                                {11, 35443}},
                                               35485));
        break;
    case 13: rows.Append(rows.Load(35366), CanonSignedSetting(value)); break;
    case 14: rows.Append(rows.Load(35457), CanonSignedSetting(value)); break;
    case 15: rows.Append(rows.Load(35461), CanonSignedSetting(value)); break;
    case 16:
        // Zero means the speed is held in the image's own EXIF field rather than here, so it is
        // fetched from there; codes 15 to 19 have texts of their own.
        if (value == 0)
            rows.Append(35408, ExifIsoText(exif));
        else
            rows.Append(
                rows.Load(35408),
                LookupOr(module, value, {{15, 35343}, {16, 35314}, {17, 35315}, {18, 35316}, {19, 35317}}, 35485));
        break;
    case 17: rows.Append(rows.Load(35427), LookupOr(module, value, {{3, 35377}, {4, 35445}, {5, 35360}}, 35485)); break;
    case 19:
        rows.Append(rows.Load(35339),
                    LookupOr(module, value,
                             {{0x3000, 35433}, {0x3001, 35349}, {0x3002, 35456}, {0x3003, 35359}, {0x3004, 35418}},
                             35485));
        break;
    case 20:
        rows.Append(
            rows.Load(35378),
            LookupOr(module, value, {{0, 35374}, {1, 35451}, {2, 35484}, {3, 35350}, {4, 35422}, {5, 35337}}, 35485));
        break;
    default: break;
    }
}

// Only elements 7 and 15 give rows. The codes of element 15 are matched as raw unsigned words, so
// negative steps are listed in their 16-bit form: 0xFFF4 is -12, and -12/32 EV stands for the -1/3
// step. Matching is exact, so a value between the listed steps shows text 35485.
void CanonShotInfoRow(int index, std::uint16_t value, MakerNoteRowTables& rows)
{
    const HINSTANCE module = rows.Module();
    if (index == 7) {
        rows.Append(rows.Load(35490), LookupOr(module, value,
                                               {{0, 35343},
                                                {1, 35476},
                                                {2, 35361},
                                                {3, 35483},
                                                {4, 35393},
                                                {5, 35385},
                                                {6, 35369},
                                                {15, 35369},
                                                {7, 37815},
                                                {8, 35460},
                                                {9, 35422},
                                                {10, 37816},
                                                {11, 37817},
                                                {12, 37818},
                                                {14, 37819},
                                                {16, 35569},
                                                {17, 37820}},
                                               35485));
    } else if (index == 15) {
        // Steps of 1/3 and 1/2 EV in units of 1/32 EV, negative values in two's complement.
        rows.Append(rows.Load(35386), LookupOr(module, value,
                                               {{0, 35318},
                                                {0x000C, 35319},
                                                {0x0010, 35321},
                                                {0x0014, 35323},
                                                {0x0020, 35325},
                                                {0x002C, 35327},
                                                {0x0030, 35329},
                                                {0x0034, 35331},
                                                {0x0040, 35333},
                                                {0xFFC0, 35334},
                                                {0xFFCC, 35332},
                                                {0xFFD0, 35330},
                                                {0xFFD4, 35328},
                                                {0xFFE0, 35326},
                                                {0xFFEC, 35324},
                                                {0xFFF0, 35322},
                                                {0xFFF4, 35320}},
                                               35485));
    }
}
