// Epson maker notes: the whole directory goes to EpsonNoteRows, which knows a few records of
// 16-bit and 32-bit elements.

#include "metadata/MakerNoteRules.h"

#include <algorithm>

using namespace orquil::metadata::makernote;

namespace {

// Colour and noise-reduction settings share most of their words.
std::u16string AdjustmentText(std::uint16_t value, HINSTANCE module, UINT fourth, UINT fifth)
{
    // Codes 0x81 to 0x83 read the same for each setting that comes here; the caller supplies the
    // texts for 0x84 and 0x85. Any other code, 0x80 included, shows text 35604.
    return LookupOr(module, value, {{0x81, 35615}, {0x82, 35616}, {0x83, 35613}, {0x84, fourth}, {0x85, fifth}}, 35604);
}

// Reads words 0 to 5 of the record, so the caller must first check that it has at least six
// elements.
void ImageAdjustmentRows(const ItemValue& value, MakerNoteRowTables& rows)
{
    const HINSTANCE module = rows.Module();
    rows.Append(35593, Lookup(module, value.U16(0), {{1, 35613}, {0xFFFF, 35614}}));
    rows.Append(rows.Load(35594), AdjustmentText(value.U16(1), module, 35617, 35618));
    rows.Append(rows.Load(35595), AdjustmentText(value.U16(2), module, 35617, 35618));
    rows.Append(rows.Load(35596), AdjustmentText(value.U16(3), module, 35622, 35621));
    // This word cannot use AdjustmentText, because its texts for 0x81 and 0x82 differ too.
    rows.Append(rows.Load(35597),
                LookupOr(module, value.U16(4),
                         {{0x81, 35623}, {0x82, 35624}, {0x83, 35613}, {0x84, 35626}, {0x85, 35625}}, 35604));
    // Levels count from 0x80, which itself shows the neutral text: 0x82 gives "N.R. Level 2". The
    // subtraction is done in int, so 0x7F gives -1 instead of wrapping.
    const std::uint16_t noise = value.U16(5);
    rows.Append(rows.Load(35598),
                noise == 0x80 ? rows.Load(35604) : Printf(u"N.R. Level %d", static_cast<int>(noise) - 0x80));
}

} // namespace

void EpsonNoteRows(const ExifMetadata& table, MakerNoteRowTables& rows, std::int32_t byteOrder)
{
    const HINSTANCE module = rows.Module();
    // Rows follow directory order. Most cases test the element count before reading, so a record
    // that is too short is skipped without affecting the others.
    for (const ExifMetadataItem* item : table) {
        const ItemValue value(*item, byteOrder);
        const std::uint32_t count = item->count;
        switch (item->tag) {
        case 0x0201:
            if (count >= 2)
                rows.Append(35571, Lookup(module, value.U16(0), {{0, 35604}, {0x10, 35605}}));
            break;
        case 0x0203:
            if (count >= 2)
                rows.Append(35606, Lookup(module, value.U16(0), {{0, 35606}, {1, 35607}}));
            break;
        case 0x0206:
            if (count >= 2)
                rows.Append(rows.Load(35573), LookupOr(module, static_cast<std::int16_t>(value.U16(0)),
                                                       {{1, 35609}, {2, 35610}, {3, 35611}, {4, 35612}}, 35608));
            break;
        case 0x0209:
            // The declared count can exceed the bytes held, and taking a longer prefix than the
            // span has is undefined, hence the smaller of the two.
            if (count > 0)
                rows.Append(rows.Load(35574),
                            AnsiText(value.Bytes().first(std::min<std::size_t>(count, value.Bytes().size()))));
            break;
        // Both tags hold a 32-bit number shown as signed and differ only in their label.
        case 0x020B:
        case 0x020C:
            if (count > 0)
                rows.Append(rows.Load(item->tag == 0x020B ? 35576 : 35577),
                            Printf(u"%d", static_cast<std::int32_t>(value.U32(0))));
            break;
        case 0x020D: rows.Append(rows.Load(35578), Formatted(*item, module, 128)); break;
        case 0x0400:
            // The four labels have consecutive ids, 35585 to 35588, so the id order must match the
            // element order.
            if (count >= 4) {
                for (std::size_t i = 0; i < 4; ++i)
                    rows.Append(rows.Load(35585 + static_cast<UINT>(i)), Printf(u"%d", static_cast<int>(value.U16(i))));
            }
            break;
        case 0x0401:
            // Same layout as the record above but with 32-bit elements, and labels 35589 to 35592.
            if (count >= 4) {
                for (std::size_t i = 0; i < 4; ++i)
                    rows.Append(rows.Load(35589 + static_cast<UINT>(i)),
                                Printf(u"%d", static_cast<std::int32_t>(value.U32(i))));
            }
            break;
        case 0x0480:
            if (count >= 6)
                ImageAdjustmentRows(value, rows);
            break;
        case 0x0D00:
            // Element 0 is a code with its own texts; elements 1 to 4 are plain numbers whose
            // labels follow on from the first, 35600 to 35603.
            if (count >= 5) {
                rows.Append(35599, Lookup(module, value.U16(0), {{0, 35627}, {1, 35628}, {2, 35629}}));
                for (std::size_t i = 1; i < 5; ++i)
                    rows.Append(rows.Load(35599 + static_cast<UINT>(i)), Printf(u"%d", static_cast<int>(value.U16(i))));
            }
            break;
        default: break;
        }
    }
}
