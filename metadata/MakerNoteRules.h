#pragma once
// The per-maker label and value rules behind DecodeMakerNote, and the small helpers they share.
// A label or value operation answers no text (std::nullopt) when the tag or value is not shown;
// a row producer appends its rows itself. Labels and enumerated values are string resources of
// the language bundle; lens and model names are fixed texts.
//
// Items are as the directory walk stores them: inline numbers (4 bytes or less) already in host
// order, 16-bit types half by half; inline one-byte types (BYTE, ASCII, SBYTE, UNDEFINED) in the
// note's own order, since they have no byte order; out-of-line bytes copied unchanged, in the
// note's order, which ItemValue converts with the byte order the walk ended with.

#include "core/StringTable.h"
#include "metadata/ExifMetadata.h"
#include "metadata/MakerNote.h"
#include "platform/base/WinTypes.h"

#include <cstddef>
#include <cstdint>
#include <initializer_list>
#include <optional>
#include <span>
#include <string>
#include <string_view>

namespace orquil::metadata::makernote {

using Text = std::optional<std::u16string>;

/// One entry of a value map: a string resource, or a fixed text when text is set.
struct ValueText {
    std::int64_t key;
    UINT id;
    const char16_t* text = nullptr;
};
using ValueMap = std::initializer_list<ValueText>;

/// The text of key in map, or none when the key is not listed.
Text Lookup(HINSTANCE module, std::int64_t key, ValueMap map);
/// The text of key in map, or the resource otherwise when the key is not listed.
std::u16string LookupOr(HINSTANCE module, std::int64_t key, ValueMap map, UINT otherwise);
/// printf-style formatting in the C locale.
std::u16string Printf(const char16_t* format, ...);
/// The EXIF value formatter's text of the item within room characters (empty when it fails).
std::u16string Formatted(const ExifMetadataItem& item, HINSTANCE module, int room = 1024);
/// Text from the ANSI code page (UTF-8), cut at the first NUL and never read past the bytes.
std::u16string AnsiText(std::span<const std::uint8_t> bytes);

inline bool IsBigEndian(std::int32_t byteOrder)
{
    return byteOrder == 0;
}

/// Read access to one item's value bytes, bounded by what the item holds: elements past the end
/// read as 0.
class ItemValue {
public:
    ItemValue(const ExifMetadataItem& item, std::int32_t byteOrder);

    /// Inline values are the four bytes of the value field; out-of-line ones count x type size.
    std::span<const std::uint8_t> Bytes() const { return m_bytes; }
    bool IsInline() const { return m_inline; }
    std::uint8_t Byte(std::size_t index) const;
    /// Element index of the 16-bit or 32-bit numbers in the value, in host order.
    std::uint16_t U16(std::size_t index) const;
    std::uint32_t U32(std::size_t index) const;
    /// Rational index: numerator and denominator.
    std::uint32_t Numerator(std::size_t index) const { return U32(index * 2); }
    std::uint32_t Denominator(std::size_t index) const { return U32(index * 2 + 1); }

private:
    std::span<const std::uint8_t> m_bytes;
    bool m_inline = true;
    bool m_swap = false;
};

/// The two output tables and the module the texts come from.
class RowTables {
public:
    RowTables(StringTable& labels, StringTable& values, HINSTANCE module)
        : m_labels(labels), m_values(values), m_module(module)
    {
    }

    HINSTANCE Module() const { return m_module; }
    std::u16string Load(UINT id) const;
    /// Appends label and value as one row.
    void Append(std::u16string_view label, std::u16string_view value);
    /// Appends the row when there is a value text.
    void Append(UINT labelId, const Text& value);
    /// Appends the row when there are both texts.
    void AppendIf(const Text& label, const Text& value);

private:
    StringTable& m_labels;
    StringTable& m_values;
    HINSTANCE m_module;
};

} // namespace orquil::metadata::makernote

using MakerNoteText = orquil::metadata::makernote::Text;
using MakerNoteRowTables = orquil::metadata::makernote::RowTables;

// Canon
void CanonNoteRows(const ExifMetadataItem& item, MakerNoteRowTables& rows, const ExifMetadata* exif,
                   std::int32_t byteOrder);
void CanonCameraSettingRow(int index, std::uint16_t value, MakerNoteRowTables& rows, const ExifMetadata* exif);
void CanonShotInfoRow(int index, std::uint16_t value, MakerNoteRowTables& rows);

// Sony
MakerNoteText SonyNoteLabel(const ExifMetadataItem& item, HINSTANCE module);
MakerNoteText SonyNoteValue(const ExifMetadataItem& item, HINSTANCE module, std::int32_t byteOrder);
MakerNoteText SonyLensName(std::uint32_t lensType);
MakerNoteText SonyModelName(std::int32_t model);
MakerNoteText SonyHdrText(std::uint32_t value, HINSTANCE module);
MakerNoteText SonySceneModeText(std::uint32_t value, HINSTANCE module);
MakerNoteText SonyColorModeText(std::uint32_t value, HINSTANCE module);
MakerNoteText SonyExposureModeText(std::uint32_t value, HINSTANCE module);

/// The value maps S1 to S24 of the Sony camera-settings records.
enum class SonySetting {
    S1 = 1,
    S2,
    S3,
    S4,
    S5,
    S6,
    S7,
    S8,
    S9,
    S10,
    S11,
    S12,
    S13,
    S14,
    S15,
    S16,
    S17,
    S18,
    S19,
    S20,
    S21,
    S22,
    S23,
    S24
};
void SonySettingRow(SonySetting map, std::int64_t value, MakerNoteRowTables& rows);
void SonyCameraSettingsRows(const ExifMetadataItem& item, std::u16string_view model, MakerNoteRowTables& rows,
                            std::int32_t byteOrder);
void SonyCameraInfoRows(const ExifMetadataItem& item, std::u16string_view model, MakerNoteRowTables& rows,
                        std::int32_t byteOrder);
void SonySettingsRecordA(const ExifMetadataItem& item, MakerNoteRowTables& rows, bool a700, std::int32_t byteOrder);
void SonySettingsRecordB(const ExifMetadataItem& item, MakerNoteRowTables& rows, std::int32_t byteOrder);
void SonySettingsRecordC(const ExifMetadataItem& item, MakerNoteRowTables& rows, std::int32_t byteOrder);

// Minolta
void MinoltaNoteRows(const ExifMetadataItem& item, MakerNoteRowTables& rows, std::int32_t byteOrder);
MakerNoteText MinoltaSettingLabel(int index, HINSTANCE module);
MakerNoteText MinoltaSettingValue(int index, std::uint32_t value, HINSTANCE module);

// Samsung
MakerNoteText SamsungNoteLabel(const ExifMetadataItem& item, HINSTANCE module);
MakerNoteText SamsungNoteValue(const ExifMetadataItem& item, HINSTANCE module, std::int32_t byteOrder);
void SamsungPictureWizardRows(const ExifMetadataItem& item, MakerNoteRowTables& rows, std::int32_t byteOrder);

// Panasonic
MakerNoteText PanasonicNoteLabel(const ExifMetadataItem& item, HINSTANCE module);
MakerNoteText PanasonicNoteValue(const ExifMetadataItem& item, HINSTANCE module, std::int32_t byteOrder);
MakerNoteText PanasonicSceneText(std::int32_t scene, HINSTANCE module);
void PanasonicAfAreaRows(const ExifMetadataItem& item, std::u16string_view model, MakerNoteRowTables& rows,
                         std::int32_t byteOrder);
void PanasonicContrastRows(const ExifMetadataItem& item, std::u16string_view model, MakerNoteRowTables& rows,
                           std::int32_t byteOrder);

// Pentax (and Samsung notes with the "AOC" header)
MakerNoteText PentaxNoteLabel(const ExifMetadataItem& item, HINSTANCE module);
MakerNoteText PentaxNoteValue(const ExifMetadataItem& item, std::u16string_view model, HINSTANCE module,
                              std::int32_t byteOrder);

// Nikon
MakerNoteText NikonType1Label(const ExifMetadataItem& item, HINSTANCE module);
MakerNoteText NikonType1Value(const ExifMetadataItem& item, HINSTANCE module, std::int32_t byteOrder);
MakerNoteText NikonNoteLabel(const ExifMetadataItem& item, HINSTANCE module);
MakerNoteText NikonNoteValue(const ExifMetadataItem& item, HINSTANCE module, std::int32_t byteOrder);

// Olympus, Casio, Fujifilm
MakerNoteText OlympusNoteLabel(const ExifMetadataItem& item, HINSTANCE module);
MakerNoteText OlympusNoteValue(const ExifMetadataItem& item, HINSTANCE module, std::int32_t byteOrder);
MakerNoteText CasioNoteLabel(const ExifMetadataItem& item, HINSTANCE module);
MakerNoteText CasioNoteValue(const ExifMetadataItem& item, HINSTANCE module, std::int32_t byteOrder);
MakerNoteText FujifilmNoteLabel(const ExifMetadataItem& item, HINSTANCE module);
MakerNoteText FujifilmNoteValue(const ExifMetadataItem& item, HINSTANCE module, std::int32_t byteOrder);

// Epson
void EpsonNoteRows(const ExifMetadata& table, MakerNoteRowTables& rows, std::int32_t byteOrder);
