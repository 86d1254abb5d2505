// Minolta maker notes: the camera-settings records (tags 0x0001, 0x0003, 0x0F00), arrays of
// big-endian 32-bit elements whatever the note's byte order.

#include "metadata/MakerNoteRules.h"

#include <algorithm>
#include <cmath>

using namespace orquil::metadata::makernote;

namespace {

// Label ids indexed by element position in the settings record. A 0 marks a position without a
// label (0, 15, 24 and 25), which is never shown. Positions must stay in step with the cases of
// MinoltaSettingValue, so an entry may not be inserted or removed on its own.
constexpr UINT kMinoltaLabels[] = {
    0,     35378, 35388, 35490, 35404, 35453, 35524, 35427, 35501, 35032, 35033, 35421, 35372,
    35035, 35354, 0,     35502, 35503, 35041, 35504, 35505, 35506, 35507, 35036, 0,     0,
    35508, 35509, 35510, 35511, 35512, 35457, 35366, 35461, 35513, 35386, 35408, 35007, 35514,
    35515, 35363, 35516, 35517, 35518, 35034, 35519, 35520, 35521, 35395, 35522, 35523,
};

// f-numbers: 2^(v/16 - 0.5); the two small codes of cameras that store a switch instead.
MakerNoteText Aperture(std::uint32_t v, HINSTANCE module)
{
    // Sixteen steps double the f-number: 32 gives 2^1.5, shown as "2.8", and 48 gives 2^2.5, shown
    // as "5.7".
    const double f = std::pow(2.0, v / 16.0 - 0.5);
    if (f < 100)
        return Printf(u"%.1f", f);
    return Lookup(module, v, {{0, 35436}, {1, 35437}});
}

} // namespace

MakerNoteText MinoltaSettingLabel(int index, HINSTANCE module)
{
    // Any position past the table or with a 0 entry gives no label. MinoltaNoteRows relies on this
    // to skip elements, so records longer than the table are harmless.
    if (index < 0 || index >= static_cast<int>(std::size(kMinoltaLabels)) || kMinoltaLabels[index] == 0)
        return std::nullopt;
    return LoadMakerNoteText(module, kMinoltaLabels[index]);
}

MakerNoteText MinoltaSettingValue(int index, std::uint32_t v, HINSTANCE module)
{
    // Signed view of the element for the plain numbers and offsets below; codes and packed fields
    // use the unsigned v.
    const auto number = static_cast<std::int32_t>(v);
    switch (index) {
    case 1: {
        // Codes 0 to 3 choose the prefix; a larger code leaves it out and shows the common text
        // alone, which also keeps the array index in range.
        const char16_t* prefixes[] = {u"P ", u"A ", u"S ", u"M "};
        return std::u16string(v < 4 ? prefixes[v] : u"") + LoadMakerNoteText(module, 35560);
    }
    case 2: return Lookup(module, v, {{0, 35525}, {1, 35455}, {2, 35527}, {3, 35528}});
    case 3:
        return Lookup(module, v,
                      {{0, 35343},
                       {1, 35370},
                       {2, 35361},
                       {3, 35483},
                       {5, 35369},
                       {7, 35393},
                       {8, 35567},
                       {11, 35569},
                       {12, 35570}});
    case 5: return Lookup(module, v, {{0, 35529}, {1, 35530}, {2, 35382}, {3, 35474}, {4, 35376}, {5, 35531}});
    case 6:
        // Codes 6 and 7 reuse the text of code 1 behind a literal prefix, which a plain lookup
        // cannot build.
        if (v == 6)
            return u"UHS " + LoadMakerNoteText(module, 35364);
        if (v == 7)
            return u"HS " + LoadMakerNoteText(module, 35364);
        return Lookup(module, v, {{0, 35463}, {1, 35364}, {2, 35382}, {3, 35458}, {4, 35354}, {5, 35533}});
    case 7: return Lookup(module, v, {{0, 35534}, {1, 35360}, {2, 35177}});
    // The division is between integers, so eight neighbouring codes share one speed: 48 to 55 give
    // 2^5 * 3.125 = 100, and 56 gives 200.
    case 8: {
        // A damaged value would make an ISO beyond any int: show the stored number instead.
        const double iso = std::pow(2.0, static_cast<double>(v / 8) - 1) * 3.125;
        // From code 248 on the speed no longer fits an int, and converting such a double would be
        // undefined. The negated test also catches infinity, which very large codes reach.
        if (!(iso < 2147483647.0))
            return Printf(u"%u", static_cast<unsigned>(v));
        return Printf(u"%d", static_cast<int>(iso));
    }
    // Eight steps halve the time: 48 gives 1.000 and 56 gives 0.500. Subtracting from a double
    // lets codes above 48 go negative instead of wrapping as unsigned.
    case 9: return Printf(u"%.3f", std::pow(2.0, (48.0 - v) / 8.0));
    case 10:
    case 23: return Aperture(v, module);
    case 11:
    case 26: return Lookup(module, v, {{0, 35436}, {1, 35437}});
    case 12:
        if (v == 2)
            return LoadMakerNoteText(module, 35372) + u" 2x";
        return Lookup(module, v, {{0, 35436}, {1, 35535}, {3, 35485}});
    // Thirds of a stop counted from -2: 0 gives -2.00, 6 gives 0.00 and 7 gives 0.33.
    case 13: return Printf(u"%.2f eV", v / 3.0 - 2);
    // Entries with id 0 carry their text as a literal instead of a string resource.
    case 14: return Lookup(module, v, {{0, 0, u"1/3 eV"}, {1, 0, u"2/3 eV"}, {2, 0, u"1 eV"}});
    case 16: return Printf(u"%.0f", static_cast<double>(number) + 1); // a damaged value may sit at the int limit
    case 17:
    case 27:
    case 42:
    case 45:
    case 46: return Printf(u"%d", number);
    case 18: return Printf(u"%.3f", v / 256.0);
    case 19:
        // Zero has a text of its own; other values are thousandths of a metre, so 1500 shows as
        // "1.5 m".
        if (v == 0)
            return LoadMakerNoteText(module, 35407);
        return Printf(u"%g m", v / 1000.0);
    case 20: return Lookup(module, v, {{0, 35536}, {1, 35537}});
    // The date is packed as year in the upper 16 bits, then month and day in one byte each:
    // 0x07D10C05 shows as "2001/12/05".
    case 21:
        return Printf(u"%.4d/%.2d/%.2d", static_cast<int>(v / 65536), static_cast<int>((v / 256) % 256),
                      static_cast<int>(v % 256));
    // Packed like the date, with hours on top: 0x0D0507 shows as "13:05:07".
    case 22:
        return Printf(u"%d:%.2d:%.2d", static_cast<int>(v / 65536), static_cast<int>((v / 256) % 256),
                      static_cast<int>(v % 256));
    case 28:
    case 29:
    case 30: return Printf(u"%.2f", v / 256.0);
    // Stored with an offset of 3, so 3 shows as 0 and 0 as -3. Working in double avoids overflow
    // near the lower int limit.
    case 31:
    case 32:
    case 41: return Printf(u"%.0f", static_cast<double>(number) - 3);
    case 33: return Lookup(module, v, {{0, 35399}, {1, 35434}, {2, 35469}});
    case 34: return Lookup(module, v, {{0, 35299}, {1, 35448}, {2, 35538}, {3, 35539}, {4, 35540}, {5, 35541}});
    // Same thirds scale as element 13. The conversion to double comes before the subtraction, so 3
    // gives -1.00 instead of a huge unsigned number.
    case 35: return Printf(u"%.2f eV", (static_cast<double>(v) - 6) / 3);
    case 36: return Lookup(module, v, {{0, 0, u"100"}, {1, 0, u"200"}, {2, 0, u"400"}, {3, 0, u"800"}, {4, 35343}});
    case 37:
        return Lookup(module, v,
                      {{0, 0, u"DiMAGE 7"},
                       {1, 0, u"DiMAGE 5"},
                       {2, 0, u"DiMAGE S304"},
                       {3, 0, u"DiMAGE S404"},
                       {4, 0, u"DiMAGE 7i"},
                       {5, 0, u"DiMAGE 7Hi"}});
    case 38: return Lookup(module, v, {{0, 35542}, {1, 35543}});
    case 39: return Lookup(module, v, {{0, 35544}, {1, 35545}});
    case 40: return Lookup(module, v, {{0, 35546}, {1, 35547}, {2, 35548}, {3, 35549}, {4, 35550}});
    case 43: return Lookup(module, v, {{0, 35536}, {1, 35551}});
    case 44: return Printf(u"%.2f", v / 8.0 - 6);
    case 47: return Lookup(module, v, {{0, 35552}, {1, 35547}, {2, 35553}, {3, 35554}, {4, 35555}});
    case 48: return Lookup(module, v, {{0, 0, u"AF"}, {1, 0, u"MF"}});
    case 49: return Lookup(module, v, {{0, 35556}, {1, 35557}});
    case 50: return Lookup(module, v, {{0, 35558}, {1, 35366}, {2, 35457}, {3, 35559}});
    default: return std::nullopt;
    }
}

void MinoltaNoteRows(const ExifMetadataItem& item, MakerNoteRowTables& rows, std::int32_t byteOrder)
{
    const HINSTANCE module = rows.Module();
    const std::span<const std::uint8_t> bytes = ItemValue(item, byteOrder).Bytes();
    // The count is taken as a number of bytes and capped by what is held. Up to three bytes left
    // over after the last full element are ignored.
    const std::size_t length = std::min<std::size_t>(item.count, bytes.size());
    if (item.count < 2)
        return;
    MakerNoteText imageSizeLabel;
    std::uint32_t imageSize = 0;
    bool dimage5 = false;
    for (std::size_t i = 0; i < length / 4; ++i) {
        const int index = static_cast<int>(i);
        MakerNoteText label = MinoltaSettingLabel(index, module);
        if (!label)
            continue;
        const std::uint8_t* at = bytes.data() + i * 4;
        // Each byte that is shifted is widened to 32 bits unsigned first; as an int, a top byte of
        // 0x80 or more would not fit after the shift by 24.
        const std::uint32_t v =
            std::uint32_t{at[0]} << 24 | std::uint32_t{at[1]} << 16 | std::uint32_t{at[2]} << 8 | at[3];
        if (index == 4) {
            // The image size depends on the model element further on: shown last.
            imageSizeLabel = std::move(label);
            imageSize = v;
            continue;
        }
        const MakerNoteText value = MinoltaSettingValue(index, v, module);
        if (!value)
            continue;
        // The model is recognised by its display text, so this literal must stay identical to the
        // one for code 1 in case 37 of MinoltaSettingValue.
        if (index == 37 && *value == u"DiMAGE 5")
            dimage5 = true;
        rows.Append(*label, *value);
    }
    // The label is set only if the record reached element 4, so shorter records show no size.
    if (imageSizeLabel) {
        // Only code 0 depends on the model: 2048 x 1536 for the DiMAGE 5 and 2560 x 1920 for the
        // rest, including records that end before element 37.
        const MakerNoteText size = Lookup(module, imageSize,
                                          {{0, 0, dimage5 ? u"2048 x 1536" : u"2560 x 1920"},
                                           {1, 0, u"1600 x 1200"},
                                           {2, 0, u"1280 x 960"},
                                           {3, 0, u"640 x 480"}});
        rows.AppendIf(imageSizeLabel, size);
    }
}
