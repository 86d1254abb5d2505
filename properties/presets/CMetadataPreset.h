#pragma once
// A metadata preset: 38 IPTC and catalogue fields in a fixed order, kept as one registry sub-key
// below "BatchSetMetadata\Templates" (shared with the batch set-metadata templates) and exchanged
// as an XMP body in the "orquilmp" namespace. The layout is described in docs/metadata-presets.md.

#include "platform/base/WinTypes.h"

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

inline constexpr char16_t kMetadataPresetsKey[] =
    u"Software\\ZEL Systems\\Orquil Vantor\\70\\BatchSetMetadata\\Templates";

enum class MetadataPresetKind : std::uint8_t { Text, List, Date };

struct MetadataPresetFieldInfo {
    const char16_t* valueName; // registry value, or the date's sub-key
    const char* xmlName;       // property in the preset namespace, with its prefix
    MetadataPresetKind kind;
    std::int32_t tag; // the METADATA_TAG the field sets
};

inline constexpr int kMetadataPresetFieldCount = 38;

// In stored order; the list fields are the first two, the dates rows 18 and 34.
inline constexpr std::array<MetadataPresetFieldInfo, kMetadataPresetFieldCount> kMetadataPresetFields = {{
    {u"BatchSetMetadataIptcCategory", "orquilmp:IptcCategory", MetadataPresetKind::List, 485},
    {u"BatchSetMetadataIptcUrgency", "orquilmp:IptcUrgency", MetadataPresetKind::List, 484},
    {u"BatchSetMetadataIptcByline", "orquilmp:IptcByline", MetadataPresetKind::Text, 494},
    {u"BatchSetMetadataIptcBylineTitle", "orquilmp:IptcBylineTitle", MetadataPresetKind::Text, 495},
    {u"BatchSetMetadataIptcCreatorAddress", "orquilmp:IptcCreatorAddress", MetadataPresetKind::Text, 512},
    {u"BatchSetMetadataIptcCreatorCity", "orquilmp:IptcCreatorCity", MetadataPresetKind::Text, 513},
    {u"BatchSetMetadataIptcCreatorStateProvince", "orquilmp:IptcCreatorStateProvince", MetadataPresetKind::Text, 518},
    {u"BatchSetMetadataIptcCreatorPostalCode", "orquilmp:IptcCreatorPostalCode", MetadataPresetKind::Text, 517},
    {u"BatchSetMetadataIptcCreatorCountry", "orquilmp:IptcCreatorCountry", MetadataPresetKind::Text, 514},
    {u"BatchSetMetadataIptcCreatorPhones", "orquilmp:IptcCreatorPhones", MetadataPresetKind::Text, 516},
    {u"BatchSetMetadataIptcCreatorEmails", "orquilmp:IptcCreatorEmails", MetadataPresetKind::Text, 515},
    {u"BatchSetMetadataIptcCreatorWebURLs", "orquilmp:IptcCreatorWebURLs", MetadataPresetKind::Text, 519},
    {u"BatchSetMetadataIptcObjectName", "orquilmp:IptcObjectName", MetadataPresetKind::Text, 482},
    {u"BatchSetMetadataIptcHeadline", "orquilmp:IptcHeadline", MetadataPresetKind::Text, 502},
    {u"BatchSetMetadataIptcCaption", "orquilmp:IptcCaption", MetadataPresetKind::Text, 506},
    {u"BatchSetMetadataIptcWriter", "orquilmp:IptcWriter", MetadataPresetKind::Text, 507},
    {u"BatchSetMetadataIptcSubjectCode", "orquilmp:IptcSubjectCode", MetadataPresetKind::Text, 509},
    {u"BatchSetMetadataIptcDateCreated", "orquilmp:IptcDateCreated", MetadataPresetKind::Date, 491},
    {u"BatchSetMetadataIptcIntellectualGenre", "orquilmp:IptcIntellectualGenre", MetadataPresetKind::Text, 508},
    {u"BatchSetMetadataIptcSceneCode", "orquilmp:IptcSceneCode", MetadataPresetKind::Text, 510},
    {u"BatchSetMetadataIptcSublocation", "orquilmp:IptcSublocation", MetadataPresetKind::Text, 497},
    {u"BatchSetMetadataIptcCity", "orquilmp:IptcCity", MetadataPresetKind::Text, 496},
    {u"BatchSetMetadataIptcProvinceState", "orquilmp:IptcProvinceState", MetadataPresetKind::Text, 498},
    {u"BatchSetMetadataIptcCountryName", "orquilmp:IptcCountryName", MetadataPresetKind::Text, 500},
    {u"BatchSetMetadataIptcCountryCode", "orquilmp:IptcCountryCode", MetadataPresetKind::Text, 499},
    {u"BatchSetMetadataIptcKeywords", "orquilmp:IptcKeywords", MetadataPresetKind::Text, 488},
    {u"BatchSetMetadataIptcOriginalTransmission", "orquilmp:IptcOriginalTransmission", MetadataPresetKind::Text, 501},
    {u"BatchSetMetadataIptcInstructions", "orquilmp:IptcInstructions", MetadataPresetKind::Text, 490},
    {u"BatchSetMetadataIptcSource", "orquilmp:IptcSource", MetadataPresetKind::Text, 504},
    {u"BatchSetMetadataIptcCredit", "orquilmp:IptcCredit", MetadataPresetKind::Text, 503},
    {u"BatchSetMetadataIptcCopyrightNotice", "orquilmp:IptcCopyrightNotice", MetadataPresetKind::Text, 505},
    {u"BatchSetMetadataIptcRightsUsageTerms", "orquilmp:IptcRightsUsageTerms", MetadataPresetKind::Text, 511},
    {u"BatchSetMetadataCaption", "orquilmp:Caption", MetadataPresetKind::Text, 19},
    {u"BatchSetMetadataDBDateTime", "orquilmp:DBDateTime", MetadataPresetKind::Date, 18},
    {u"BatchSetMetadataDBAuthor", "orquilmp:DBAuthor", MetadataPresetKind::Text, 17},
    {u"BatchSetMetadataNotes", "orquilmp:Notes", MetadataPresetKind::Text, 20},
    {u"BatchSetMetadataKeywords", "orquilmp:Keywords", MetadataPresetKind::Text, 22},
    {u"BatchSetMetadataLabel", "orquilmp:Label", MetadataPresetKind::Text, 31},
}};

inline constexpr int kPresetIptcCategory = 0;
inline constexpr int kPresetIptcUrgency = 1;
inline constexpr int kPresetDateCreated = 17;
inline constexpr int kPresetCatalogueDate = 33;

/// Import refuses files larger than this, and element nesting deeper than the limit below.
inline constexpr std::uint64_t kMetadataPresetFileLimit = 1u << 20;
inline constexpr int kMetadataPresetNestingLimit = 32;

struct MetadataPresetDate {
    DWORD enabled = 0;
    FILETIME value{};
    bool operator==(const MetadataPresetDate& other) const
    {
        return enabled == other.enabled && value.dwLowDateTime == other.value.dwLowDateTime &&
               value.dwHighDateTime == other.value.dwHighDateTime;
    }
};

/// The entries a list field offers besides "*" and the empty text: the catalogue's lookup values.
struct MetadataPresetLists {
    std::vector<std::u16string> category;
    std::vector<std::u16string> urgency;
    const std::vector<std::u16string>& For(int field) const { return field == kPresetIptcUrgency ? urgency : category; }
};

/// What a preset gives a field that has no row in a group: its text, or its date.
struct MetadataPresetPendingValue {
    std::u16string text;
    FILETIME date{};
};

class CMetadataPreset {
public:
    /// The record of no preset: every text and list "*", both dates off at "now".
    static CMetadataPreset Reset(FILETIME now);
    /// The current local wall-clock time as a FILETIME, without zone conversion.
    static FILETIME Now();

    const std::u16string& Text(int field) const { return m_texts[static_cast<std::size_t>(field)]; }
    void SetText(int field, std::u16string text) { m_texts[static_cast<std::size_t>(field)] = std::move(text); }
    const MetadataPresetDate& Date(int field) const { return field == kPresetDateCreated ? m_dateCreated : m_catalogueDate; }
    void SetDate(int field, MetadataPresetDate date) { (field == kPresetDateCreated ? m_dateCreated : m_catalogueDate) = date; }

    /// Reads the named preset; absent values take their defaults, a list value not among the
    /// lists' entries (letter case aside) becomes "*". False when the preset does not exist.
    bool Load(std::u16string_view name, const MetadataPresetLists& lists, FILETIME now);
    /// Writes all 38 fields under the named sub-key (created when missing); other values kept.
    /// False for a name the registry cannot hold as one key, or when a write fails.
    bool Save(std::u16string_view name) const;
    /// 1 when these values differ from the stored preset (from the reset record for the empty
    /// name), else 0. Values the stored preset lacks are not compared.
    int IsModified(std::u16string_view name) const;

    /// The XMP text of the export: UTF-8, no packet wrapper, one space per level.
    std::string ToXml() const;
    /// Takes the values of a preset file over these; nullopt (and nothing changed) for text that
    /// is not XMP, holds no preset property, nests too deep or carries a malformed date.
    std::optional<CMetadataPreset> FromXml(std::string_view xml, const MetadataPresetLists& lists, FILETIME now) const;
    /// Writes the export by safe replacement.
    bool Export(const std::u16string& path) const;
    /// Reads a file of at most 1 MiB and takes its values over; false changes nothing.
    bool Import(const std::u16string& path, const MetadataPresetLists& lists, FILETIME now);

    bool operator==(const CMetadataPreset&) const = default;

private:
    std::array<std::u16string, kMetadataPresetFieldCount> m_texts;
    MetadataPresetDate m_dateCreated;
    MetadataPresetDate m_catalogueDate;
};

/// A name the registry keeps as one sub-key: not empty, no backslash.
bool IsStorableMetadataPresetName(std::u16string_view name);
/// The preset sub-key names in the registry's order.
std::vector<std::u16string> ListMetadataPresets();
bool MetadataPresetExists(std::u16string_view name);
bool DeleteMetadataPreset(std::u16string_view name);
std::u16string GetDefaultMetadataPreset();
bool SetDefaultMetadataPreset(std::u16string_view name);

/// A string value of the named preset by its value name; nothing when either is absent.
std::optional<std::u16string> ReadMetadataPresetString(std::u16string_view presetName, std::u16string_view valueName);
/// A date of the named preset: its sub-key's "Enabled" and "Value"; false when either is absent.
bool ReadMetadataPresetDate(std::u16string_view presetName, std::u16string_view valueName, DWORD& enabled,
                            FILETIME& value);

/// The pending value a preset gives a field without a row (editor kind 0 or 3 a text, 1 a
/// date), read from the preset's sub-key by the field's preset value name. Nothing for an
/// absent value, a "*" while the tag has no pending value yet, or a date that is off or zero.
std::optional<MetadataPresetPendingValue> ReadMetadataPresetPendingValue(std::u16string_view presetName,
                                                                       std::u16string_view valueName, int editorKind,
                                                                       bool hasPendingValue);
