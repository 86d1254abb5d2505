#include "metadata/MakerNote.h"

#include "metadata/FormatExifValue.h"
#include "metadata/MakerNoteRules.h"
#include "metadata/MetadataText.h"
#include "platform/base/TextFormat.h"
#include "platform/lang/LanguageBundle.h"

#include <algorithm>
#include <cstdarg>
#include <cstdlib>
#include <cstring>
#include <span>

namespace orquil::metadata::makernote {

Text Lookup(HINSTANCE module, std::int64_t key, ValueMap map)
{
    for (const ValueText& entry : map) {
        if (entry.key == key)
            return entry.text != nullptr ? std::u16string(entry.text) : LoadMakerNoteText(module, entry.id);
    }
    return std::nullopt;
}

std::u16string LookupOr(HINSTANCE module, std::int64_t key, ValueMap map, UINT otherwise)
{
    Text text = Lookup(module, key, map);
    return text ? std::move(*text) : LoadMakerNoteText(module, otherwise);
}

std::u16string Printf(const char16_t* format, ...)
{
    std::u16string text;
    va_list args;
    va_start(args, format);
    if (!orquil::text::FormatV(text, format, args))
        text.clear();
    va_end(args);
    return text;
}

std::u16string Formatted(const ExifMetadataItem& item, HINSTANCE module, int room)
{
    std::u16string buffer(static_cast<std::size_t>(room), u'\0');
    FormatExifValue(&item, buffer.data(), room, module);
    buffer.resize(std::char_traits<char16_t>::length(buffer.c_str()));
    return buffer;
}

std::u16string AnsiText(std::span<const std::uint8_t> bytes)
{
    return AnsiToWide(BoundedText(bytes.data(), bytes.size()));
}

ItemValue::ItemValue(const ExifMetadataItem& item, std::int32_t byteOrder)
{
    const std::uint64_t size = Exif::ValueByteCount(item);
    m_inline = size <= 4;
    if (m_inline) {
        m_bytes = std::span<const std::uint8_t>(item.value.inlineBytes, 4);
    } else if (item.value.bytes != nullptr) {
        m_bytes = std::span<const std::uint8_t>(item.value.bytes, static_cast<std::size_t>(size));
        // Out-of-line numbers are still in the note's order; inline ones were converted by the walk.
        m_swap = IsBigEndian(byteOrder);
    }
}

std::uint8_t ItemValue::Byte(std::size_t index) const
{
    return index < m_bytes.size() ? m_bytes[index] : 0;
}

std::uint16_t ItemValue::U16(std::size_t index) const
{
    if (index >= m_bytes.size() / 2)
        return 0;
    const std::uint8_t* at = m_bytes.data() + index * 2;
    if (m_swap)
        return static_cast<std::uint16_t>(at[0] << 8 | at[1]);
    std::uint16_t value;
    std::memcpy(&value, at, 2);
    return value;
}

std::uint32_t ItemValue::U32(std::size_t index) const
{
    if (index >= m_bytes.size() / 4)
        return 0;
    const std::uint8_t* at = m_bytes.data() + index * 4;
    if (m_swap)
        return std::uint32_t{at[0]} << 24 | std::uint32_t{at[1]} << 16 | std::uint32_t{at[2]} << 8 | at[3];
    std::uint32_t value;
    std::memcpy(&value, at, 4);
    return value;
}

std::u16string RowTables::Load(UINT id) const
{
    return LoadMakerNoteText(m_module, id);
}

void RowTables::Append(std::u16string_view label, std::u16string_view value)
{
    auto copy = [](std::u16string_view text) {
        auto* owned = new char16_t[text.size() + 1];
        std::copy(text.begin(), text.end(), owned);
        owned[text.size()] = 0;
        return owned;
    };
    // Both tables grow together, so row i is always (label i, value i).
    m_labels.Append(copy(label));
    m_values.Append(copy(value));
}

void RowTables::Append(UINT labelId, const Text& value)
{
    if (value)
        Append(Load(labelId), *value);
}

void RowTables::AppendIf(const Text& label, const Text& value)
{
    if (label && value)
        Append(*label, *value);
}

} // namespace orquil::metadata::makernote

using namespace orquil::metadata::makernote;

std::u16string LoadMakerNoteText(HINSTANCE module, UINT id)
{
    char16_t buffer[1024] = {};
    LoadStringW(module, id, reinterpret_cast<LPWSTR>(buffer), 1024);
    return buffer;
}

namespace {

std::uint16_t Read16(const std::uint8_t* at, std::int32_t byteOrder)
{
    return IsBigEndian(byteOrder) ? static_cast<std::uint16_t>(at[0] << 8 | at[1])
                                  : static_cast<std::uint16_t>(at[1] << 8 | at[0]);
}

std::uint32_t Read32(const std::uint8_t* at, std::int32_t byteOrder)
{
    const std::uint32_t high = Read16(at, byteOrder);
    const std::uint32_t low = Read16(at + 2, byteOrder);
    return IsBigEndian(byteOrder) ? high << 16 | low : low << 16 | high;
}

std::int32_t Flipped(std::int32_t byteOrder)
{
    return IsBigEndian(byteOrder) ? MAKER_NOTE_LITTLE_ENDIAN : MAKER_NOTE_BIG_ENDIAN;
}

// The four inline value bytes as the rules read them: numbers in host order (16-bit types half
// by half), one-byte types as they stand in the note.
void InlineValue(const std::uint8_t* at, std::uint16_t type, std::int32_t byteOrder, std::uint8_t out[4])
{
    switch (type) {
    case EXIF_BYTE:
    case EXIF_ASCII:
    case EXIF_SBYTE:
    case EXIF_UNDEFINED: std::memcpy(out, at, 4); break;
    case EXIF_SHORT:
    case EXIF_SSHORT: {
        const std::uint16_t halves[2] = {Read16(at, byteOrder), Read16(at + 2, byteOrder)};
        std::memcpy(out, halves, 4);
        break;
    }
    default: {
        const std::uint32_t word = Read32(at, byteOrder);
        std::memcpy(out, &word, 4);
        break;
    }
    }
}

ExifMetadataItem* NewItem(std::uint16_t tag, std::uint16_t type, const void* bytes, std::int32_t length)
{
    auto* item = static_cast<ExifMetadataItem*>(std::malloc(sizeof(ExifMetadataItem)));
    if (item != nullptr)
        Exif::InitFromBytes(*item, tag, type, bytes, length);
    return item;
}

bool StartsWith(std::u16string_view text, std::u16string_view prefix)
{
    return text.substr(0, prefix.size()) == prefix;
}

bool StartsWithNoCase(std::u16string_view text, std::u16string_view prefix)
{
    if (text.size() < prefix.size())
        return false;
    for (std::size_t i = 0; i < prefix.size(); ++i) {
        char16_t c = text[i];
        if (c >= u'a' && c <= u'z')
            c = static_cast<char16_t>(c - u'a' + u'A');
        if (c != prefix[i])
            return false;
    }
    return true;
}

bool NoteBeginsWith(std::span<const std::uint8_t> note, std::string_view signature)
{
    return note.size() >= signature.size() && std::memcmp(note.data(), signature.data(), signature.size()) == 0;
}

// Where a family found its directory and how to walk it.
struct Walk {
    std::int32_t start;
    std::int32_t offsetBase;
    std::int32_t byteOrder;
    bool strict;
};

// Runs the label and value operations over the table: a row needs both texts.
template <class Label, class Value> void RowFrame(const ExifMetadata& table, RowTables& rows, Label label, Value value)
{
    for (const ExifMetadataItem* item : table) {
        if (item == nullptr)
            continue;
        const Text labelText = label(*item);
        if (!labelText)
            continue;
        const Text valueText = value(*item);
        if (valueText)
            rows.Append(*labelText, *valueText);
    }
}

enum class Family { NoMatch, Completed, Failed };

class MakerNoteDecoder {
public:
    MakerNoteDecoder(const ExifMetadata* exif, std::span<const std::uint8_t> note, std::u16string_view make,
                     const char16_t* model, std::int32_t offsetBase, std::int32_t byteOrder, RowTables& rows)
        : m_exif(exif), m_note(note), m_make(make), m_model(model), m_modelText(model != nullptr ? model : u""),
          m_offsetBase(offsetBase), m_byteOrder(byteOrder), m_rows(rows)
    {
    }

    // Runs the families in their fixed order; false when one of them fails.
    bool Run(std::int32_t* makerCode)
    {
        using Test = Family (MakerNoteDecoder::*)();
        static constexpr struct {
            Test test;
            MakerNoteCode code;
        } families[] = {
            {&MakerNoteDecoder::Samsung, MAKER_NOTE_SAMSUNG}, {&MakerNoteDecoder::Panasonic, MAKER_NOTE_PANASONIC},
            {&MakerNoteDecoder::Sony, MAKER_NOTE_SONY},       {&MakerNoteDecoder::Epson, MAKER_NOTE_EPSON},
            {&MakerNoteDecoder::Olympus, MAKER_NOTE_OLYMPUS}, {&MakerNoteDecoder::Nikon, MAKER_NOTE_NIKON},
            {&MakerNoteDecoder::Casio, MAKER_NOTE_CASIO},     {&MakerNoteDecoder::Fujifilm, MAKER_NOTE_FUJIFILM},
            {&MakerNoteDecoder::Canon, MAKER_NOTE_CANON},     {&MakerNoteDecoder::Minolta, MAKER_NOTE_MINOLTA},
            {&MakerNoteDecoder::Pentax, MAKER_NOTE_PENTAX},
        };
        for (const auto& family : families) {
            const Family result = (this->*family.test)();
            if (result == Family::Failed)
                return false;
            if (result == Family::Completed && makerCode != nullptr)
                *makerCode = family.code;
        }
        return true;
    }

private:
    // Walks the directory into table; false when the family must fail.
    bool Read(const Walk& walk, ExifMetadata& table)
    {
        m_walkOrder = walk.byteOrder;
        return ReadMakerNoteDirectory(m_note.data(), walk.offsetBase, walk.start,
                                      static_cast<std::int32_t>(m_note.size()), table, m_walkOrder, walk.strict) != 0;
    }

    template <class Rows> Family Decode(const Walk& walk, Rows rows)
    {
        ExifMetadata table;
        if (!Read(walk, table))
            return Family::Failed;
        rows(table);
        return Family::Completed;
    }

    HINSTANCE Module() const { return m_rows.Module(); }

    Family Samsung()
    {
        if (!StartsWithNoCase(m_make, u"SAMSUNG") || NoteBeginsWith(m_note, "AOC"))
            return Family::NoMatch;
        if (NoteBeginsWith(m_note, "STMN"))
            return Family::Failed;
        return Decode({0, 0, m_byteOrder, false}, [&](const ExifMetadata& table) {
            for (const ExifMetadataItem* item : table) {
                if (item->tag == 0x0021)
                    SamsungPictureWizardRows(*item, m_rows, m_walkOrder);
                else if (const Text label = SamsungNoteLabel(*item, Module()))
                    m_rows.AppendIf(label, SamsungNoteValue(*item, Module(), m_walkOrder));
            }
        });
    }

    Family Panasonic()
    {
        if (!StartsWith(m_make, u"Panasonic"))
            return Family::NoMatch;
        if (!NoteBeginsWith(m_note, "Panasonic"))
            return Family::Failed;
        return Decode({12, m_offsetBase, MAKER_NOTE_LITTLE_ENDIAN, false}, [&](const ExifMetadata& table) {
            for (const ExifMetadataItem* item : table) {
                if (item->tag == 0x000F)
                    PanasonicAfAreaRows(*item, m_modelText, m_rows, m_walkOrder);
                else if (item->tag == 0x002C)
                    PanasonicContrastRows(*item, m_modelText, m_rows, m_walkOrder);
                else if (const Text label = PanasonicNoteLabel(*item, Module()))
                    m_rows.AppendIf(label, PanasonicNoteValue(*item, Module(), m_walkOrder));
            }
        });
    }

    Family Sony()
    {
        if (!StartsWith(m_make, u"SONY"))
            return Family::NoMatch;
        const bool header = NoteBeginsWith(m_note, "SONY CAM") || NoteBeginsWith(m_note, "SONY DSC");
        const Walk walk = header ? Walk{12, m_offsetBase, MAKER_NOTE_LITTLE_ENDIAN, false}
                                 : Walk{0, m_offsetBase, m_byteOrder, false};
        return Decode(walk, [&](const ExifMetadata& table) {
            for (const ExifMetadataItem* item : table) {
                if (m_model != nullptr && item->tag == 0x0114)
                    SonyCameraSettingsRows(*item, m_modelText, m_rows, m_walkOrder);
                else if (m_model != nullptr && item->tag == 0x0010)
                    SonyCameraInfoRows(*item, m_modelText, m_rows, m_walkOrder);
                else if (const Text label = SonyNoteLabel(*item, Module()))
                    m_rows.AppendIf(label, SonyNoteValue(*item, Module(), m_walkOrder));
            }
        });
    }

    Family Epson()
    {
        if (m_make.find(u"EPSON") == std::u16string_view::npos)
            return Family::NoMatch;
        return Decode({8, m_offsetBase, m_byteOrder, false},
                      [&](const ExifMetadata& table) { EpsonNoteRows(table, m_rows, m_walkOrder); });
    }

    Family Olympus()
    {
        if (!StartsWith(m_make, u"OLYMPUS"))
            return Family::NoMatch;
        if (!NoteBeginsWith(m_note, std::string_view("OLYMP\0", 6)))
            return Family::Failed;
        return Decode({8, m_offsetBase, m_byteOrder, false}, [&](const ExifMetadata& table) {
            RowFrame(
                table, m_rows, [&](const ExifMetadataItem& item) { return OlympusNoteLabel(item, Module()); },
                [&](const ExifMetadataItem& item) { return OlympusNoteValue(item, Module(), m_walkOrder); });
        });
    }

    Family Nikon()
    {
        if (!StartsWith(m_make, u"NIKON"))
            return Family::NoMatch;
        const std::int32_t iiAt10 = m_note.size() > 12 && m_note[10] == 'I' && m_note[11] == 'I'
                                        ? MAKER_NOTE_LITTLE_ENDIAN
                                        : MAKER_NOTE_BIG_ENDIAN;
        Walk walk{0, m_offsetBase, iiAt10, true};
        bool type1 = false;
        if (NoteBeginsWith(m_note, std::string_view("Nikon\0", 6))) {
            const int version = m_note.size() > 6 ? m_note[6] : 0;
            walk.strict = false;
            if (version == 1) {
                walk.start = 8;
                type1 = true;
            } else if (version == 2) {
                // A TIFF header of its own at note byte 10: offsets count from there.
                walk.start = 18;
                walk.offsetBase = -10;
            }
        }
        return Decode(walk, [&](const ExifMetadata& table) {
            if (type1) {
                RowFrame(
                    table, m_rows, [&](const ExifMetadataItem& item) { return NikonType1Label(item, Module()); },
                    [&](const ExifMetadataItem& item) { return NikonType1Value(item, Module(), m_walkOrder); });
            } else {
                RowFrame(
                    table, m_rows, [&](const ExifMetadataItem& item) { return NikonNoteLabel(item, Module()); },
                    [&](const ExifMetadataItem& item) { return NikonNoteValue(item, Module(), m_walkOrder); });
            }
        });
    }

    Family Casio()
    {
        if (!StartsWith(m_make, u"CASIO"))
            return Family::NoMatch;
        return Decode({0, m_offsetBase, MAKER_NOTE_BIG_ENDIAN, true}, [&](const ExifMetadata& table) {
            RowFrame(
                table, m_rows, [&](const ExifMetadataItem& item) { return CasioNoteLabel(item, Module()); },
                [&](const ExifMetadataItem& item) { return CasioNoteValue(item, Module(), m_walkOrder); });
        });
    }

    Family Fujifilm()
    {
        if (!StartsWith(m_make, u"FUJIFILM"))
            return Family::NoMatch;
        std::uint32_t start = 0;
        if (m_note.size() >= 12)
            start = Read32(m_note.data() + 8, MAKER_NOTE_LITTLE_ENDIAN);
        if (start > 65536)
            start = 0;
        return Decode(
            {static_cast<std::int32_t>(start), 0, MAKER_NOTE_LITTLE_ENDIAN, true}, [&](const ExifMetadata& table) {
                RowFrame(
                    table, m_rows, [&](const ExifMetadataItem& item) { return FujifilmNoteLabel(item, Module()); },
                    [&](const ExifMetadataItem& item) { return FujifilmNoteValue(item, Module(), m_walkOrder); });
            });
    }

    // Whether every value held outside the directory lies inside the note when its offsets count
    // from base; the smallest such offset goes to first (unchanged when there is none).
    bool ValuesFitFrom(std::int64_t base, std::int32_t byteOrder, std::int64_t* first = nullptr) const
    {
        const std::size_t size = m_note.size();
        if (size < 2)
            return false;
        std::uint32_t count = Read16(m_note.data(), byteOrder);
        if (count < 1 || count > 200)
            return false;
        bool fit = true;
        for (std::uint32_t i = 0; i < count && 2 + std::uint64_t{i + 1} * 12 <= size; ++i) {
            const std::uint8_t* entry = m_note.data() + 2 + std::size_t{i} * 12;
            const std::uint16_t type = Read16(entry + 2, byteOrder);
            if (type > EXIF_DOUBLE)
                continue;
            const std::uint64_t bytes = std::uint64_t{Read32(entry + 4, byteOrder)} * ExifTypeSize(type);
            if (bytes <= 4)
                continue;
            const std::int64_t offset = Read32(entry + 8, byteOrder);
            if (first != nullptr)
                *first = std::min(*first, offset);
            const std::int64_t position = offset - base;
            fit = fit && position >= 0 && static_cast<std::uint64_t>(position) + bytes <= size;
        }
        return fit;
    }

    // Where the note's offsets count from. An editor that moved the note leaves them counting from
    // where it was: the note's own footer ("II*\0" or "MM\0*" and the original position) tells
    // where, or else, when the values lie outside the note, its first value does, which follows
    // the directory and its next-directory word.
    std::int64_t CanonOffsetBase() const
    {
        std::int32_t order = MAKER_NOTE_LITTLE_ENDIAN;
        if (const std::uint32_t count = m_note.size() >= 2 ? Read16(m_note.data(), order) : 0; count < 1 || count > 200)
            order = Flipped(order);
        const std::size_t size = m_note.size();
        if (size >= 8) {
            const std::uint8_t* footer = m_note.data() + size - 8;
            const bool little = std::memcmp(footer, "II*\0", 4) == 0;
            if (little || std::memcmp(footer, "MM\0*", 4) == 0) {
                const std::int64_t original =
                    Read32(footer + 4, little ? MAKER_NOTE_LITTLE_ENDIAN : MAKER_NOTE_BIG_ENDIAN);
                if (ValuesFitFrom(original, order))
                    return original;
            }
        }
        std::int64_t first = INT64_MAX;
        if (ValuesFitFrom(m_offsetBase, order, &first) || first == INT64_MAX)
            return m_offsetBase;
        const std::int64_t directoryEnd = 2 + std::int64_t{Read16(m_note.data(), order)} * 12 + 4;
        const std::int64_t moved = first - directoryEnd;
        return ValuesFitFrom(moved, order) ? moved : m_offsetBase;
    }

    Family Canon()
    {
        if (!StartsWith(m_make, u"Canon"))
            return Family::NoMatch;
        const std::int64_t found = CanonOffsetBase();
        const std::int32_t base = found >= INT32_MIN && found <= INT32_MAX ? static_cast<std::int32_t>(found) : m_offsetBase;
        return Decode({0, base, MAKER_NOTE_LITTLE_ENDIAN, false}, [&](const ExifMetadata& table) {
            for (const ExifMetadataItem* item : table)
                CanonNoteRows(*item, m_rows, m_exif, m_walkOrder);
        });
    }

    Family Minolta()
    {
        if (!StartsWith(m_make, u"Minolta Co., Ltd."))
            return Family::NoMatch;
        return Decode({0, m_offsetBase, MAKER_NOTE_BIG_ENDIAN, false}, [&](const ExifMetadata& table) {
            for (const ExifMetadataItem* item : table) {
                if (item->tag == 0x0001 || item->tag == 0x0003 || item->tag == 0x0F00)
                    MinoltaNoteRows(*item, m_rows, m_walkOrder);
            }
        });
    }

    Family Pentax()
    {
        if (!StartsWith(m_make, u"PENTAX") && !StartsWithNoCase(m_make, u"SAMSUNG"))
            return Family::NoMatch;
        Walk walk{0, m_offsetBase, m_byteOrder, false};
        std::size_t orderAt = 0;
        if (NoteBeginsWith(m_note, std::string_view("AOC\0", 4))) {
            if (m_note.size() <= 6)
                return Family::Failed;
            walk.start = 6;
            orderAt = 4;
        } else if (NoteBeginsWith(m_note, std::string_view("PENTAX \0", 8))) {
            if (m_note.size() <= 10)
                return Family::Failed;
            walk.start = 10;
            orderAt = 8;
        } else {
            return Family::NoMatch;
        }
        if (m_note[orderAt] == 'I' && m_note[orderAt + 1] == 'I')
            walk.byteOrder = MAKER_NOTE_LITTLE_ENDIAN;
        else if (m_note[orderAt] == 'M' && m_note[orderAt + 1] == 'M')
            walk.byteOrder = MAKER_NOTE_BIG_ENDIAN;
        return Decode(walk, [&](const ExifMetadata& table) {
            RowFrame(
                table, m_rows, [&](const ExifMetadataItem& item) { return PentaxNoteLabel(item, Module()); },
                [&](const ExifMetadataItem& item) {
                    return PentaxNoteValue(item, m_modelText, Module(), m_walkOrder);
                });
        });
    }

    const ExifMetadata* m_exif;
    std::span<const std::uint8_t> m_note;
    std::u16string_view m_make;
    const char16_t* m_model;
    std::u16string_view m_modelText;
    std::int32_t m_offsetBase;
    std::int32_t m_byteOrder;
    RowTables& m_rows;
    std::int32_t m_walkOrder = MAKER_NOTE_LITTLE_ENDIAN; // the order the last walk ended with
};

} // namespace

int ReadMakerNoteDirectory(const void* noteBytes, std::int32_t offsetBase, std::int32_t start, std::int32_t length,
                           ExifMetadata& table, std::int32_t& byteOrder, bool strict)
{
    const auto* note = static_cast<const std::uint8_t*>(noteBytes);
    if (note == nullptr || length <= 0 || start < 0 || std::int64_t{start} + 2 > length)
        return 0;
    std::uint32_t count = Read16(note + start, byteOrder);
    if (count < 1 || count > 200) {
        byteOrder = Flipped(byteOrder);
        count = Read16(note + start, byteOrder);
        if (count < 1 || count > 200)
            return 0;
    }
    for (std::uint32_t i = 0; i < count; ++i) {
        const std::int64_t at = std::int64_t{start} + 2 + std::int64_t{i} * 12;
        // A directory cut short by the end of the note keeps the entries before the cut.
        if (at + 12 > length)
            return strict ? 0 : 1;
        const std::uint8_t* entry = note + at;
        const std::uint16_t tag = Read16(entry, byteOrder);
        const std::uint16_t type = Read16(entry + 2, byteOrder);
        const std::uint32_t elements = Read32(entry + 4, byteOrder);
        if (type > EXIF_DOUBLE || tag == 0x0280)
            continue;
        const std::uint64_t size = std::uint64_t{elements} * ExifTypeSize(type);
        ExifMetadataItem* item = nullptr;
        if (size <= 4) {
            std::uint8_t value[4];
            InlineValue(entry + 8, type, byteOrder, value);
            item = NewItem(tag, type, value, 4);
        } else {
            const std::int64_t position = std::int64_t{Read32(entry + 8, byteOrder)} - offsetBase;
            if (position < 0 || static_cast<std::uint64_t>(position) + size > static_cast<std::uint64_t>(length)) {
                if (strict)
                    return 0;
                continue;
            }
            item = NewItem(tag, type, note + position, static_cast<std::int32_t>(size));
        }
        if (item != nullptr)
            table.Add(item);
    }
    return 1;
}

BOOL DecodeMakerNote(const ExifMetadata* exif, const void* note, std::int32_t length, const char16_t* make,
                     const char16_t* model, std::int32_t offsetBase, std::int32_t byteOrder, HINSTANCE module,
                     StringTable* labels, StringTable* values, std::int32_t* makerCode)
{
    if (labels == nullptr || values == nullptr)
        return FALSE;
    if (note != nullptr && length > 0 && make != nullptr) {
        RowTables rows(*labels, *values, module);
        const std::span<const std::uint8_t> bytes(static_cast<const std::uint8_t*>(note),
                                                  static_cast<std::size_t>(length));
        MakerNoteDecoder decoder(exif, bytes, make, model, offsetBase, byteOrder, rows);
        if (!decoder.Run(makerCode))
            return FALSE;
    }
    return labels->GetCount() > 0 ? TRUE : FALSE;
}
