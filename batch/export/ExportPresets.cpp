/*
 * Keeps export presets as text values under the user's Export registry key, one value per preset
 * with the preset's name as the value name. The names and ticks last chosen are stored as XML in a
 * subkey, apart from the presets themselves. PresetList merges the two for display, while
 * GetCheckedPresets loads the ticked ones. The two stores can disagree, for instance after a
 * preset is deleted, so both functions drop listed names that are no longer stored.
 */
#include "batch/export/ExportPresets.h"

#include "batch/export/ExportStrings.h"
#include "core/ProgramKey.h"
#include "imaging/CEITCCXMLParser.h"
#include "platform/base/Text.h"
#include "platform/lang/LanguageBundle.h"
#include "platform/registry/Registry.h"

#include <algorithm>

namespace exportpresets {

namespace {

// Appended to ExportKey, hence the leading backslash. Being a subkey, it does not turn up when
// StoredNames goes through the values.
constexpr char16_t kLastUsedKey[] = u"\\ExportDlgSettings";
constexpr char16_t kLastUsedValue[] = u"LastUsed";
// In bytes: 16 MiB. ReadText refuses a longer value before allocating room for it.
constexpr DWORD kLargestText = 1u << 24;

// Closes the registry key when it goes out of scope. A failed open leaves the handle null, so
// callers check get() before using it.
class Key {
public:
    Key(const std::u16string& path, bool write)
    {
        // Writing creates a missing key; reading only opens, so a mere look leaves the registry
        // unchanged.
        if (write)
            RegCreateKeyExW(HKEY_CURRENT_USER, path.c_str(), 0, nullptr, 0, KEY_READ | KEY_WRITE, nullptr, &m_key,
                            nullptr);
        else
            RegOpenKeyExW(HKEY_CURRENT_USER, path.c_str(), 0, KEY_READ, &m_key);
    }
    ~Key()
    {
        if (m_key)
            RegCloseKey(m_key);
    }
    Key(const Key&) = delete;
    Key& operator=(const Key&) = delete;
    HKEY get() const { return m_key; }

private:
    HKEY m_key = nullptr;
};

// Asks for the type and size first, then reads. On failure text is left as it was.
bool ReadText(const std::u16string& keyPath, const std::u16string& name, std::u16string& text)
{
    Key key(keyPath, false);
    if (!key.get())
        return false;
    DWORD type = 0;
    DWORD size = 0;
    if (RegQueryValueExW(key.get(), name.c_str(), nullptr, &type, nullptr, &size) != ERROR_SUCCESS || type != REG_SZ ||
        size > kLargestText)
        return false;
    // The size is in bytes and a char16_t takes two. One more unit leaves a little room: "A" with
    // its terminator is 4 bytes and gets 3 units, and the resize below cuts them to the 2 that
    // were read.
    std::u16string buffer(size / 2 + 1, u'\0');
    DWORD got = static_cast<DWORD>(buffer.size() * 2);
    if (RegQueryValueExW(key.get(), name.c_str(), nullptr, &type, reinterpret_cast<BYTE*>(buffer.data()), &got) !=
        ERROR_SUCCESS)
        return false;
    buffer.resize(got / 2);
    // A stored text may or may not include its terminator, so trailing zeros are dropped.
    while (!buffer.empty() && buffer.back() == u'\0')
        buffer.pop_back();
    text = std::move(buffer);
    return true;
}

bool WriteText(const std::u16string& keyPath, const std::u16string& name, const std::u16string& text)
{
    Key key(keyPath, true);
    if (!key.get())
        return false;
    std::u16string data = text;
    data.push_back(u'\0');
    // REG_SZ wants the terminator counted in: "ab" is written as 6 bytes.
    return RegSetValueExW(key.get(), name.c_str(), 0, REG_SZ, reinterpret_cast<const BYTE*>(data.data()),
                          static_cast<DWORD>(data.size() * 2)) == ERROR_SUCCESS;
}

std::u16string Number(int i)
{
    std::u16string text;
    for (char c : std::to_string(i))
        text.push_back(static_cast<char16_t>(c));
    return text;
}

// Orders without regard to case, and falls back on the exact spelling when two names differ in
// case alone, so the order does not depend on how the list was built.
bool LessByName(const ListedPreset& a, const ListedPreset& b)
{
    const std::u16string x = orquil::text::ToLower(a.name);
    const std::u16string y = orquil::text::ToLower(b.name);
    return x != y ? x < y : a.name < b.name;
}

} // namespace

std::u16string ExportKey() { return std::u16string(kProgramRegistryKey) + u"\\Export"; }

bool SameName(const std::u16string& a, const std::u16string& b)
{
    return orquil::text::ToLower(a) == orquil::text::ToLower(b);
}

std::u16string DefaultPresetName() { return orquil::lang::LoadString(IDS_EX_DEFAULT_PRESET); }

std::vector<std::u16string> StoredNames()
{
    std::vector<std::u16string> names;
    Key key(ExportKey(), false);
    if (!key.get())
        return names;
    for (DWORD index = 0;; ++index) {
        // Larger than the longest value name the registry allows, so no name is cut short. The
        // length goes in as room and comes back as the name's length, which is why both are set up
        // anew for each value.
        std::vector<char16_t> name(32768);
        DWORD length = static_cast<DWORD>(name.size());
        DWORD type = 0;
        const LONG result = RegEnumValueW(key.get(), index, name.data(), &length, nullptr, &type, nullptr, nullptr);
        // The bound on the index ends the loop even if another error keeps coming back for each
        // index.
        if (result == ERROR_NO_MORE_ITEMS || index > 1000000)
            break;
        // Only texts are presets: "Tester Enabled" is a number.
        if (result == ERROR_SUCCESS && type == REG_SZ && length > 0)
            names.emplace_back(name.data(), length);
    }
    return names;
}

// Returns the spelling in the registry: asking for "web" finds "Web". Empty means not found, which
// is unambiguous because StoredNames leaves out empty names.
std::u16string StoredNameOf(const std::u16string& name)
{
    for (const std::u16string& stored : StoredNames())
        if (SameName(stored, name))
            return stored;
    return {};
}

bool PresetExists(const std::u16string& name) { return !StoredNameOf(name).empty(); }

// A missing preset sets entry to the defaults, so it is usable even when false is returned.
bool ReadPreset(const std::u16string& name, ExportFormatEntry& entry)
{
    std::u16string text;
    if (!ReadText(ExportKey(), name, text)) {
        entry.SetDefaults();
        return false;
    }
    return ReadPresetText(text, entry);
}

bool WritePreset(const std::u16string& name, const ExportFormatEntry& entry)
{
    // An empty name would write the key's default value, which StoredNames does not list.
    return !name.empty() && WriteText(ExportKey(), name, WritePresetText(entry));
}

bool DeletePreset(const std::u16string& name)
{
    Key key(ExportKey(), true);
    return key.get() && RegDeleteValueW(key.get(), name.c_str()) == ERROR_SUCCESS;
}

std::vector<ListedPreset> ReadLastUsed()
{
    std::u16string text;
    if (!ReadText(ExportKey() + kLastUsedKey, kLastUsedValue, text))
        return {};
    return ParseLastUsedText(text);
}

std::vector<ListedPreset> ParseLastUsedText(std::u16string_view text)
{
    std::vector<ListedPreset> list;
    CEITCCXMLParser xml;
    if (!xml.Parse(text) || xml.GetRoot() == nullptr)
        return list;
    xml.IndexParameters();
    // Numbers run from 0 without gaps, and the first missing one ends the list: with 0, 1 and 3
    // stored, only two are read. An empty name is skipped but does not end it.
    for (int i = 0; i < 100000; ++i) {
        const auto name = xml.ReadStringCopy(u"ExportPreset_" + Number(i));
        if (!name)
            break;
        if (name->empty())
            continue;
        std::int32_t state = 0;
        xml.ReadInt(u"ExportPresetState_" + Number(i), state);
        list.push_back({*name, state != 0});
    }
    return list;
}

void WriteLastUsed(const std::vector<ListedPreset>& list)
{
    CEITCCXMLParser xml;
    xml.CreateCommand(u"ExportPresetsCurrentlySelected");
    for (std::size_t i = 0; i < list.size(); ++i) {
        xml.AddStringParam(u"ExportPreset_" + Number(static_cast<int>(i)), list[i].name);
        xml.WriteInt(u"ExportPresetState_" + Number(static_cast<int>(i)), list[i].ticked ? 1 : 0);
    }
    std::u16string text;
    xml.Write(text);
    WriteText(ExportKey() + kLastUsedKey, kLastUsedValue, text);
}

std::vector<ListedPreset> PresetList()
{
    const std::vector<std::u16string> stored = StoredNames();
    auto exists = [&stored](const std::u16string& name) {
        // Compares exactly, while listed ignores case. A remembered "web" is therefore dropped
        // when the registry has "Web", which the second loop then adds unticked.
        return std::find(stored.begin(), stored.end(), name) != stored.end();
    };
    std::vector<ListedPreset> list;
    auto listed = [&list](const std::u16string& name) {
        return std::any_of(list.begin(), list.end(), [&](const ListedPreset& p) { return SameName(p.name, name); });
    };
    // The remembered entries go in first, so they keep their ticks; stored presets not among them
    // follow unticked.
    for (const ListedPreset& item : ReadLastUsed())
        if (exists(item.name) && !listed(item.name))
            list.push_back(item);
    for (const std::u16string& name : stored)
        if (!listed(name))
            list.push_back({name, false});
    // With nothing stored, the default preset is written and ticked, so the list is not empty.
    if (list.empty()) {
        const std::u16string name = DefaultPresetName();
        WritePreset(name, ExportFormatEntry());
        list.push_back({name, true});
    }
    std::stable_sort(list.begin(), list.end(), LessByName);
    return list;
}

std::vector<std::pair<std::u16string, ExportFormatEntry>> GetCheckedPresets()
{
    std::vector<std::pair<std::u16string, ExportFormatEntry>> presets;
    for (const ListedPreset& item : ReadLastUsed()) {
        ExportFormatEntry entry;
        // A ticked preset that cannot be read is left out, so it is not exported with default
        // settings under its name.
        if (item.ticked && ReadPreset(item.name, entry))
            presets.emplace_back(item.name, entry);
    }
    // This default is only handed back, not stored as PresetList does, so the caller has something
    // to run with.
    if (presets.empty())
        presets.emplace_back(DefaultPresetName(), ExportFormatEntry());
    return presets;
}

bool IsExportTesterEnabled()
{
    Key key(ExportKey(), false);
    if (!key.get())
        return false;
    DWORD value = 0;
    DWORD size = sizeof value;
    DWORD type = 0;
    // The size has to match a DWORD exactly; a missing or zero value means off.
    return RegQueryValueExW(key.get(), u"Tester Enabled", nullptr, &type, reinterpret_cast<BYTE*>(&value), &size) ==
               ERROR_SUCCESS &&
           size == sizeof value && value != 0;
}

} // namespace exportpresets
