/*
 * Moves one set of metadata fields between memory, a registry key per preset and an XMP file. The
 * loops walk kMetadataPresetFields, whose kind decides the form: texts and lists are plain values,
 * while a date is a sub-key in the registry and a struct in XMP. Load and Import fill a separate
 * record and assign it only once reading has succeeded, so a refusal leaves the current values
 * alone. Import passes the file's text to FromXml, which checks size and nesting before the parser
 * runs, and Export writes what ToXml returns. The free functions at the end work on the stored
 * presets by name.
 */
#include "properties/presets/CMetadataPreset.h"

#include "core/RegistrySettings.h"
#include "core/ReplaceFileSafely.h"
#include "metadata/XmpNamespaces.h"
#include "platform/base/Text.h"
#include "platform/base/TimeConv.h"
#include "platform/dng/dng_xmp_sdk.h"
#include "platform/registry/Registry.h"

#include <charconv>
#include <cstdio>
#include <fstream>
#include <memory>

namespace {

// The default of text and list fields. It is not the same as the empty text, which is a value of
// its own and is stored, matched and exported as such.
constexpr char16_t kStar[] = u"*";
// Value names inside a date's sub-key. Save writes them and Load, IsModified and the date readers
// look them up, so presets already stored depend on the exact spelling.
constexpr char16_t kEnabledValue[] = u"Enabled";
constexpr char16_t kDateValue[] = u"Value";
constexpr char kXmlEnabled[] = "orquilmp:Enabled";
constexpr char kXmlValue[] = "orquilmp:Value";

/// An open registry key, closed with the object.
class Key {
public:
    // One object holds one handle: Open and Create overwrite m_key without closing an earlier one,
    // so each Key is opened or created at most once.
    Key() = default;
    // A copy would hold the same handle, and both destructors would close it.
    Key(const Key&) = delete;
    Key& operator=(const Key&) = delete;
    ~Key()
    {
        if (m_key)
            RegCloseKey(m_key);
    }
    bool Open(HKEY parent, std::u16string_view path)
    {
        // The registry call needs a terminated string, which a view does not promise.
        const std::u16string text(path);
        return RegOpenKeyExW(parent, text.c_str(), 0, CRegistrySettings::kReadRights, &m_key) == ERROR_SUCCESS;
    }
    bool Create(HKEY parent, std::u16string_view path)
    {
        const std::u16string text(path);
        return RegCreateKeyExW(parent, text.c_str(), 0, nullptr, REG_OPTION_NON_VOLATILE,
                               CRegistrySettings::kWriteRights, nullptr, &m_key, nullptr) == ERROR_SUCCESS;
    }
    HKEY Get() const { return m_key; }

    // Asks for the size first, then for the data. A value that has grown between the two calls no
    // longer fits and reads as nothing; an empty value gives an empty vector, not nothing.
    std::optional<std::vector<BYTE>> ReadBytes(const char16_t* name, DWORD* typeOut = nullptr) const
    {
        DWORD type = 0;
        DWORD size = 0;
        if (RegQueryValueExW(m_key, name, nullptr, &type, nullptr, &size) != ERROR_SUCCESS)
            return std::nullopt;
        std::vector<BYTE> data(size);
        if (size > 0 && RegQueryValueExW(m_key, name, nullptr, &type, data.data(), &size) != ERROR_SUCCESS)
            return std::nullopt;
        // The second call sets size to the bytes really delivered, which may be fewer than first
        // announced.
        data.resize(size);
        if (typeOut)
            *typeOut = type;
        return data;
    }
    /// A string value up to its terminator; an odd byte count loses its last byte.
    std::optional<std::u16string> ReadString(const char16_t* name) const
    {
        DWORD type = 0;
        const auto data = ReadBytes(name, &type);
        if (!data || (type != REG_SZ && type != REG_EXPAND_SZ))
            return std::nullopt;
        // Joins the bytes low first, so 41 00 42 00 00 00 becomes "AB" plus a terminator, which is
        // then cut off. Registry strings may be stored without a terminator, so its absence is
        // accepted.
        std::u16string text(data->size() / 2, u'\0');
        for (std::size_t i = 0; i < text.size(); ++i)
            text[i] = static_cast<char16_t>((*data)[2 * i] | ((*data)[2 * i + 1] << 8));
        if (const auto end = text.find(u'\0'); end != std::u16string::npos)
            text.resize(end);
        return text;
    }
    std::optional<DWORD> ReadDword(const char16_t* name) const
    {
        // The registry type is not looked at: any value of at least four bytes is taken, and bytes
        // after the fourth are ignored.
        const auto data = ReadBytes(name);
        if (!data || data->size() < 4)
            return std::nullopt;
        return static_cast<DWORD>((*data)[0] | ((*data)[1] << 8) | ((*data)[2] << 16) |
                                  (static_cast<DWORD>((*data)[3]) << 24));
    }
    /// The first 8 bytes of a date value, low half first; nothing when shorter.
    std::optional<FILETIME> ReadFileTime(const char16_t* name) const
    {
        const auto data = ReadBytes(name);
        if (!data || data->size() < 8)
            return std::nullopt;
        auto half = [&](int at) {
            return static_cast<DWORD>((*data)[at] | ((*data)[at + 1] << 8) | ((*data)[at + 2] << 16) |
                                      (static_cast<DWORD>((*data)[at + 3]) << 24));
        };
        return FILETIME{half(0), half(4)};
    }
    bool WriteString(const char16_t* name, const std::u16string& text) const
    {
        std::vector<BYTE> data;
        data.reserve(text.size() * 2 + 2);
        for (const char16_t c : text) {
            data.push_back(static_cast<BYTE>(c & 0xFF));
            data.push_back(static_cast<BYTE>(c >> 8));
        }
        // The terminator is part of the stored size: "AB" is written as six bytes.
        data.push_back(0);
        data.push_back(0);
        return RegSetValueExW(m_key, name, 0, REG_SZ, data.data(), static_cast<DWORD>(data.size())) == ERROR_SUCCESS;
    }
    bool WriteDword(const char16_t* name, DWORD value) const
    {
        const BYTE data[4] = {static_cast<BYTE>(value), static_cast<BYTE>(value >> 8), static_cast<BYTE>(value >> 16),
                              static_cast<BYTE>(value >> 24)};
        return RegSetValueExW(m_key, name, 0, REG_DWORD, data, 4) == ERROR_SUCCESS;
    }
    bool WriteFileTime(const char16_t* name, FILETIME time) const
    {
        // Same layout as ReadFileTime expects: bytes 0 to 3 hold the low half, 4 to 7 the high
        // half, each lowest byte first. A low half of 0x11223344 starts the value with 44 33 22
        // 11.
        BYTE data[8];
        for (int i = 0; i < 4; ++i) {
            data[i] = static_cast<BYTE>(time.dwLowDateTime >> (8 * i));
            data[4 + i] = static_cast<BYTE>(time.dwHighDateTime >> (8 * i));
        }
        return RegSetValueExW(m_key, name, 0, REG_BINARY, data, 8) == ERROR_SUCCESS;
    }

private:
    HKEY m_key = nullptr;
};

// Joins without checking. Callers test the name with IsStorableMetadataPresetName first, because a
// backslash in it would lead to a deeper key and an empty name would leave only the key that holds
// all presets.
std::u16string PresetPath(std::u16string_view name)
{
    std::u16string path = kMetadataPresetsKey;
    path += u'\\';
    path += name;
    return path;
}

bool OpenPreset(Key& key, std::u16string_view name)
{
    return IsStorableMetadataPresetName(name) && key.Open(HKEY_CURRENT_USER, PresetPath(name));
}

/// The stored form of a list value: "*", the empty text, or the matching entry's own text.
std::u16string MatchListValue(const std::u16string& stored, const std::vector<std::u16string>& entries)
{
    // The empty text and "*" are valid without being entries, so they pass before the search.
    // Otherwise "urgent" becomes "Urgent" when the list spells it so, and a value not in the list
    // becomes "*".
    if (stored.empty() || stored == kStar)
        return stored;
    for (const std::u16string& entry : entries)
        if (orquil::text::EqualsNoCase(entry, stored))
            return entry;
    return kStar;
}

std::string Trimmed(std::string_view text)
{
    const auto first = text.find_first_not_of(" \t\r\n");
    if (first == std::string_view::npos)
        return {};
    const auto last = text.find_last_not_of(" \t\r\n");
    return std::string(text.substr(first, last - first + 1));
}

// The whole trimmed text must be one number: "12x", "+5" and the empty text are refused, and so is
// 2147483648, which is out of range.
std::optional<std::int32_t> ParseInt32(std::string_view text)
{
    const std::string trimmed = Trimmed(text);
    std::int32_t value = 0;
    const char* begin = trimmed.data();
    const char* end = begin + trimmed.size();
    if (trimmed.empty())
        return std::nullopt;
    const auto [at, error] = std::from_chars(begin, end, value);
    if (error != std::errc() || at != end)
        return std::nullopt;
    return value;
}

/// "%d - %d": the high half, then the low half, both signed. A leading minus is the high half's
/// sign, not the separator.
enum class DateText { NoSeparator, Malformed, Read };
// In "-5 - 7" the search starts at index 1 and finds the separator at 3, giving -5 and 7. In "5 -
// -7" it stops at 2 and the second minus stays with the low half. A lone "-5" has no separator,
// while "5 -" is malformed because its low half is empty. The time is written only for Read.
DateText ParseDateValue(std::string_view text, FILETIME& time)
{
    const std::string trimmed = Trimmed(text);
    const std::size_t separator = trimmed.find('-', trimmed.empty() || trimmed[0] != '-' ? 0 : 1);
    if (separator == std::string::npos)
        return DateText::NoSeparator;
    const auto high = ParseInt32(std::string_view(trimmed).substr(0, separator));
    const auto low = ParseInt32(std::string_view(trimmed).substr(separator + 1));
    if (!high || !low)
        return DateText::Malformed;
    // The cast brings back the unsigned half that ToXml printed as signed: -1 becomes 0xFFFFFFFF.
    time.dwHighDateTime = static_cast<DWORD>(*high);
    time.dwLowDateTime = static_cast<DWORD>(*low);
    return DateText::Read;
}

/// The deepest element nesting of the text, counted without a parser so that a hostile file
/// never reaches one.
int NestingDepth(std::string_view xml)
{
    int depth = 0;
    int deepest = 0;
    for (std::size_t i = 0; i < xml.size(); ++i) {
        if (xml[i] != '<' || i + 1 >= xml.size())
            continue;
        const char next = xml[i + 1];
        if (next == '/') {
            // Held at zero, so surplus end tags cannot drive the depth negative and hide nesting
            // that follows.
            depth = depth > 0 ? depth - 1 : 0;
            continue;
        }
        if (next == '?' || next == '!')
            continue;
        const std::size_t close = xml.find('>', i);
        if (close == std::string_view::npos)
            return deepest;
        // A self-closing element adds no level: "<a><b/></a>" has depth 1, "<a><b></b></a>" depth
        // 2.
        if (xml[close - 1] != '/')
            deepest = std::max(deepest, ++depth);
        i = close;
    }
    return deepest;
}

// Must run before properties are set or read, since the field names carry a prefix the toolkit has
// to know. Callers keep it inside their try block, so a dng_exception from here also ends as a
// failed result.
void EnsureXmpToolkit()
{
    RegisterXmpNamespaces();
}

} // namespace

FILETIME CMetadataPreset::Now()
{
    SYSTEMTIME local{};
    GetLocalTime(&local);
    FILETIME time{};
    // SystemTimeToFileTime takes its input as UTC, so the result carries the local clock's digits.
    // Converting it to local time again would shift it by the zone.
    SystemTimeToFileTime(&local, &time);
    return time;
}

// Fills the text slots of the two date fields as well, so that records made here compare equal
// there. A default-constructed record differs: its texts are empty, not "*".
CMetadataPreset CMetadataPreset::Reset(FILETIME now)
{
    CMetadataPreset preset;
    for (std::u16string& text : preset.m_texts)
        text = kStar;
    preset.m_dateCreated = {0, now};
    preset.m_catalogueDate = {0, now};
    return preset;
}

bool CMetadataPreset::Load(std::u16string_view name, const MetadataPresetLists& lists, FILETIME now)
{
    Key key;
    if (!OpenPreset(key, name))
        return false;
    // Collected apart from this object, which changes only after the last field has been read.
    CMetadataPreset loaded = Reset(now);
    for (int i = 0; i < kMetadataPresetFieldCount; ++i) {
        const MetadataPresetFieldInfo& field = kMetadataPresetFields[static_cast<std::size_t>(i)];
        if (field.kind == MetadataPresetKind::Date) {
            // A missing sub-key leaves the date off at the caller's time. Inside an existing one,
            // a missing "Enabled" means off and a missing "Value" means that same time.
            MetadataPresetDate date{0, now};
            Key sub;
            if (sub.Open(key.Get(), field.valueName)) {
                // Any non-zero number counts as on and is kept as 1; IsModified does the same, so
                // a stored 5 does not look like a change.
                date.enabled = sub.ReadDword(kEnabledValue).value_or(0) != 0 ? 1 : 0;
                date.value = sub.ReadFileTime(kDateValue).value_or(now);
            }
            loaded.SetDate(i, date);
            continue;
        }
        const std::optional<std::u16string> stored = key.ReadString(field.valueName);
        if (field.kind == MetadataPresetKind::List)
            loaded.SetText(i, stored ? MatchListValue(*stored, lists.For(i)) : std::u16string(kStar));
        else
            loaded.SetText(i, stored.value_or(kStar));
    }
    *this = std::move(loaded);
    return true;
}

bool CMetadataPreset::Save(std::u16string_view name) const
{
    Key key;
    if (!IsStorableMetadataPresetName(name) || !key.Create(HKEY_CURRENT_USER, PresetPath(name)))
        return false;
    // Each write stands before "&& written", so a failure does not stop the fields after it from
    // being tried. What was written stays, and the result only tells that something failed.
    bool written = true;
    for (int i = 0; i < kMetadataPresetFieldCount; ++i) {
        const MetadataPresetFieldInfo& field = kMetadataPresetFields[static_cast<std::size_t>(i)];
        if (field.kind != MetadataPresetKind::Date) {
            written = key.WriteString(field.valueName, Text(i)) && written;
            continue;
        }
        Key sub;
        const MetadataPresetDate& date = Date(i);
        // The steps of one date depend on each other: without its sub-key neither value can be
        // written.
        written = sub.Create(key.Get(), field.valueName) && sub.WriteDword(kEnabledValue, date.enabled) &&
                  sub.WriteFileTime(kDateValue, date.value) && written;
    }
    return written;
}

int CMetadataPreset::IsModified(std::u16string_view name) const
{
    // Only the switches of the dates are compared here, because the time in a reset record is just
    // the moment it was made.
    if (name.empty()) {
        for (int i = 0; i < kMetadataPresetFieldCount; ++i) {
            if (kMetadataPresetFields[static_cast<std::size_t>(i)].kind == MetadataPresetKind::Date) {
                if (Date(i).enabled != 0)
                    return 1;
            } else if (Text(i) != kStar) {
                return 1;
            }
        }
        return 0;
    }
    Key key;
    // A preset that cannot be opened counts as modified, as there is nothing stored that these
    // values could equal.
    if (!OpenPreset(key, name))
        return 1;
    // Stops at the first difference: texts, then the two dates, then the lists.
    for (int i = 0; i < kMetadataPresetFieldCount; ++i) {
        const MetadataPresetFieldInfo& field = kMetadataPresetFields[static_cast<std::size_t>(i)];
        if (field.kind != MetadataPresetKind::Text)
            continue;
        const auto stored = key.ReadString(field.valueName);
        if (stored && *stored != Text(i))
            return 1;
    }
    for (const int i : {kPresetDateCreated, kPresetCatalogueDate}) {
        Key sub;
        const bool open = sub.Open(key.Get(), kMetadataPresetFields[static_cast<std::size_t>(i)].valueName);
        // A missing sub-key or "Enabled" counts as off, the same default Load uses.
        const DWORD enabled = open ? (sub.ReadDword(kEnabledValue).value_or(0) != 0 ? 1 : 0) : 0;
        if (enabled != Date(i).enabled)
            return 1;
        // The time is compared even when the date is off. A missing one is skipped, since Load
        // filled it with the caller's time, which has no stored counterpart.
        if (const auto value = open ? sub.ReadFileTime(kDateValue) : std::nullopt) {
            if (value->dwLowDateTime != Date(i).value.dwLowDateTime ||
                value->dwHighDateTime != Date(i).value.dwHighDateTime)
                return 1;
        }
    }
    for (const int i : {kPresetIptcCategory, kPresetIptcUrgency}) {
        const auto stored = key.ReadString(kMetadataPresetFields[static_cast<std::size_t>(i)].valueName);
        // Compared exactly, letter case included, so a list value that MatchListValue replaced
        // while loading counts as a modification.
        if (stored && *stored != Text(i))
            return 1;
    }
    return 0;
}

std::string CMetadataPreset::ToXml() const
{
    try {
        EnsureXmpToolkit();
        dng_xmp_sdk xmp;
        for (int i = 0; i < kMetadataPresetFieldCount; ++i) {
            const MetadataPresetFieldInfo& field = kMetadataPresetFields[static_cast<std::size_t>(i)];
            if (field.kind != MetadataPresetKind::Date) {
                xmp.SetProperty(XMP_NS_ORQUIL_PRESETS, field.xmlName, orquil::text::Utf16ToUtf8(Text(i)));
                continue;
            }
            const MetadataPresetDate& date = Date(i);
            // Large enough for the longest date text, "-2147483648 - -2147483648", which takes 25
            // characters and a terminator.
            char text[32];
            std::snprintf(text, sizeof text, "%d", static_cast<int>(date.enabled));
            xmp.SetStructField(XMP_NS_ORQUIL_PRESETS, field.xmlName, XMP_NS_ORQUIL_PRESETS, kXmlEnabled, text);
            // A date that is off is exported without its time; FromXml then gives it the time of
            // the import.
            if (date.enabled != 0) {
                std::snprintf(text, sizeof text, "%d - %d", static_cast<std::int32_t>(date.value.dwHighDateTime),
                              static_cast<std::int32_t>(date.value.dwLowDateTime));
                xmp.SetStructField(XMP_NS_ORQUIL_PRESETS, field.xmlName, XMP_NS_ORQUIL_PRESETS, kXmlValue, text);
            }
        }
        return xmp.Serialize(" ");
    } catch (const dng_exception&) {
        // The empty text stands for failure, and Export tests for it before it opens the target
        // file.
        return {};
    }
}

// Fields missing from the file are treated by kind: a text keeps the value of this record, a list
// falls back to "*", and a date is switched off at "now".
std::optional<CMetadataPreset> CMetadataPreset::FromXml(std::string_view xml, const MetadataPresetLists& lists,
                                                        FILETIME now) const
{
    // Text from the first NUL on is dropped; without a NUL the whole text stays. The limits below
    // apply to what remains.
    xml = xml.substr(0, xml.find('\0'));
    // Both limits are tested before Parse, so the parser never sees text that exceeds them. The
    // size is tested here too because FromXml can be called without Import.
    if (xml.size() > kMetadataPresetFileLimit || NestingDepth(xml) > kMetadataPresetNestingLimit)
        return std::nullopt;
    try {
        EnsureXmpToolkit();
        dng_xmp_sdk xmp;
        if (!xmp.Parse(xml))
            return std::nullopt;
        // One known property is enough. Without this test, an unrelated XMP file would be accepted
        // and would reset the lists and dates.
        bool any = false;
        for (const MetadataPresetFieldInfo& field : kMetadataPresetFields)
            any = any || xmp.Exists(XMP_NS_ORQUIL_PRESETS, field.xmlName);
        if (!any)
            return std::nullopt;
        CMetadataPreset taken = *this;
        for (int i = 0; i < kMetadataPresetFieldCount; ++i) {
            const MetadataPresetFieldInfo& field = kMetadataPresetFields[static_cast<std::size_t>(i)];
            std::string value;
            if (field.kind == MetadataPresetKind::Text) {
                if (xmp.GetProperty(XMP_NS_ORQUIL_PRESETS, field.xmlName, value))
                    taken.SetText(i, orquil::text::Utf8ToUtf16(value));
            } else if (field.kind == MetadataPresetKind::List) {
                taken.SetText(i, xmp.GetProperty(XMP_NS_ORQUIL_PRESETS, field.xmlName, value)
                                     ? MatchListValue(orquil::text::Utf8ToUtf16(value), lists.For(i))
                                     : std::u16string(kStar));
            } else {
                MetadataPresetDate date{0, now};
                if (xmp.GetStructField(XMP_NS_ORQUIL_PRESETS, field.xmlName, XMP_NS_ORQUIL_PRESETS, kXmlEnabled,
                                       value))
                    date.enabled = !value.empty() && value[0] != '0' ? 1 : 0;
                if (xmp.GetStructField(XMP_NS_ORQUIL_PRESETS, field.xmlName, XMP_NS_ORQUIL_PRESETS, kXmlValue,
                                       value)) {
                    FILETIME time{};
                    switch (ParseDateValue(value, time)) {
                    case DateText::Malformed:
                        // One malformed date refuses the whole text. The values taken so far are
                        // in the local copy and go with it.
                        return std::nullopt;
                    case DateText::Read:
                        date.value = time;
                        break;
                    case DateText::NoSeparator:
                        // Text without a separator is tolerated, and the date keeps "now".
                        break;
                    }
                }
                taken.SetDate(i, date);
            }
        }
        return taken;
    } catch (const dng_exception&) {
        return std::nullopt;
    }
}

bool CMetadataPreset::Export(const std::u16string& path) const
{
    const std::string xml = ToXml();
    if (xml.empty())
        return false;
    SafeFileWriter writer;
    // The chain commits only after every byte has been written, so a failed write never reaches
    // Commit.
    return writer.Open(path) && writer.WriteAll(xml.data(), xml.size()) && writer.Commit();
}

bool CMetadataPreset::Import(const std::u16string& path, const MetadataPresetLists& lists, FILETIME now)
{
    std::ifstream in(orquil::text::Utf16ToUtf8(path), std::ios::binary);
    if (!in)
        return false;
    // One byte past the limit tells a file that is too large without reading it whole.
    std::string text(static_cast<std::size_t>(kMetadataPresetFileLimit) + 1, '\0');
    in.read(text.data(), static_cast<std::streamsize>(text.size()));
    // A file shorter than the buffer sets the end and fail bits, which is the normal case here, so
    // only bad() means a read error. gcount then tells the real length: 1048576 bytes pass,
    // 1048577 are refused.
    if (in.bad())
        return false;
    text.resize(static_cast<std::size_t>(in.gcount()));
    if (text.size() > kMetadataPresetFileLimit)
        return false;
    std::optional<CMetadataPreset> taken = FromXml(text, lists, now);
    if (!taken)
        return false;
    *this = std::move(*taken);
    return true;
}

bool IsStorableMetadataPresetName(std::u16string_view name)
{
    // The backslash separates registry keys: "A\B" would address a key B below A, not one preset.
    return !name.empty() && name.find(u'\\') == std::u16string_view::npos;
}

std::vector<std::u16string> ListMetadataPresets()
{
    std::vector<std::u16string> names;
    Key key;
    if (!key.Open(HKEY_CURRENT_USER, kMetadataPresetsKey))
        return names;
    for (DWORD index = 0;; ++index) {
        // Registry key names have at most 255 characters, so 256 leaves room for the terminator.
        char16_t name[256];
        // Set anew in each round, because the call replaces the capacity with the length of the
        // name, terminator not counted.
        DWORD size = 256;
        // The end of the list and any other error both stop the loop, and the names found so far
        // are returned. A missing parent key gives an empty list.
        if (RegEnumKeyExW(key.Get(), index, name, &size, nullptr, nullptr, nullptr, nullptr) != ERROR_SUCCESS)
            break;
        names.emplace_back(name, size);
    }
    return names;
}

bool MetadataPresetExists(std::u16string_view name)
{
    // Letter case is ignored because registry key names ignore it too: "Press" and "press" are the
    // same preset.
    for (const std::u16string& preset : ListMetadataPresets())
        if (orquil::text::EqualsNoCase(preset, name))
            return true;
    return false;
}

bool DeleteMetadataPreset(std::u16string_view name)
{
    // The whole tree has to go, since each date is a sub-key of the preset. The name test comes
    // first, so an empty name cannot aim the deletion at the key above all presets.
    return IsStorableMetadataPresetName(name) &&
           RegDeleteKeyTree(HKEY_CURRENT_USER, PresetPath(name).c_str()) == ERROR_SUCCESS;
}

std::u16string GetDefaultMetadataPreset()
{
    Key key;
    // The name is kept on the key that holds the presets, not in a preset. The empty text is the
    // answer both when the key is missing and when no name is stored.
    if (!key.Open(HKEY_CURRENT_USER, kMetadataPresetsKey))
        return {};
    return key.ReadString(u"").value_or(std::u16string());
}

bool SetDefaultMetadataPreset(std::u16string_view name)
{
    Key key;
    // Creates the parent key when missing, so a default can be set before the first preset is
    // saved. The name is stored as given, without testing that such a preset exists.
    return key.Create(HKEY_CURRENT_USER, kMetadataPresetsKey) && key.WriteString(u"", std::u16string(name));
}

std::optional<std::u16string> ReadMetadataPresetString(std::u16string_view presetName, std::u16string_view valueName)
{
    Key key;
    // An empty value name would address the key's unnamed value, so it is refused first.
    if (valueName.empty() || !OpenPreset(key, presetName))
        return std::nullopt;
    const std::u16string value(valueName);
    return key.ReadString(value.c_str());
}

bool ReadMetadataPresetDate(std::u16string_view presetName, std::u16string_view valueName, DWORD& enabled,
                            FILETIME& value)
{
    Key key;
    Key sub;
    if (valueName.empty() || !OpenPreset(key, presetName) || !sub.Open(key.Get(), valueName))
        return false;
    const auto on = sub.ReadDword(kEnabledValue);
    const auto date = sub.ReadFileTime(kDateValue);
    // Both parts are read before either output is written, so the caller's variables stay
    // unchanged on false. Unlike in Load, the switch is passed on as stored, not reduced to 0 or
    // 1.
    if (!on || !date)
        return false;
    enabled = *on;
    value = *date;
    return true;
}

std::optional<MetadataPresetPendingValue> ReadMetadataPresetPendingValue(std::u16string_view presetName,
                                                                       std::u16string_view valueName, int editorKind,
                                                                       bool hasPendingValue)
{
    Key key;
    if (valueName.empty() || !OpenPreset(key, presetName))
        return std::nullopt;
    const std::u16string value(valueName);
    if (editorKind == 0 || editorKind == 3) {
        auto text = key.ReadString(value.c_str());
        // With a pending value present, "*" is returned like any other text and can take that
        // value's place. The empty text is returned in either case.
        if (!text || (*text == kStar && !hasPendingValue))
            return std::nullopt;
        return MetadataPresetPendingValue{std::move(*text), {}};
    }
    if (editorKind == 1) {
        Key sub;
        if (!sub.Open(key.Get(), value))
            return std::nullopt;
        const auto enabled = sub.ReadDword(kEnabledValue);
        const auto date = sub.ReadFileTime(kDateValue);
        // Unlike Load, this puts no default in place of a missing part: without a switch that is
        // on and a non-zero time there is no date to hand over.
        if (!enabled || *enabled == 0 || !date || (date->dwLowDateTime == 0 && date->dwHighDateTime == 0))
            return std::nullopt;
        return MetadataPresetPendingValue{{}, *date};
    }
    return std::nullopt;
}
