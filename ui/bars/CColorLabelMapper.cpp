/*
 * Maps label names to places 1 to 5 and back, with names read from the registry or the language
 * bundle. The lookups call LoadIfNeeded first, so Load runs by itself on the first real query;
 * LoadNames and LoadNamesFromBundle set the names directly and thereby prevent that. All of them
 * share m_loaded, and Clear resets it so that the next query loads again.
 */
#include "ui/bars/CColorLabelMapper.h"

#include "core/RegistrySettings.h"
#include "platform/base/Text.h"
#include "platform/lang/LanguageBundle.h"
#include "platform/registry/Registry.h"

#include <string>

namespace {

/// A string value, or nothing when it is absent.
bool ReadStringValue(CRegistrySettings& key, const char16_t* name, std::u16string& value)
{
    DWORD size = 0;
    char16_t* text = key.ReadString(name, &size);
    if (!text)
        return false;
    // Whole characters only: an odd last byte or a missing terminator ends the text there.
    value.assign(text, size / sizeof(char16_t));
    // The buffer is the caller's to free, and it is released as an array of bytes, not of
    // characters.
    delete[] reinterpret_cast<BYTE*>(text);
    if (const std::size_t end = value.find(u'\0'); end != std::u16string::npos)
        value.resize(end);
    return true;
}

bool PresetKeyExists(const std::u16string& preset)
{
    const std::u16string path = std::u16string(kLabelPresetsKey) + u"\\" + preset;
    HKEY key = nullptr;
    if (RegOpenKeyExW(HKEY_CURRENT_USER, path.c_str(), 0, KEY_READ, &key) != ERROR_SUCCESS)
        return false;
    RegCloseKey(key);
    return true;
}

} // namespace

void CColorLabelMapper::Load()
{
    CRegistrySettings presets;
    presets.Open(HKEY_CURRENT_USER, kLabelPresetsKey);
    std::u16string current;
    ReadStringValue(presets, u"", current);
    // A current preset whose key is gone (removed outside the editor) would leave the labels
    // without names; the default names stand in then.
    if (!current.empty() && PresetKeyExists(current)) {
        m_presetName = current;
        CRegistrySettings preset;
        preset.OpenChild(presets, current.c_str());
        for (std::size_t i = 0; i < m_names.size(); ++i) {
            // The array counts from 0 and the registry values from 1, so m_names[0] is read from
            // "Label1".
            const std::u16string name = u"Label" + orquil::text::Utf8ToUtf16(std::to_string(i + 1));
            std::u16string value;
            if (ReadStringValue(preset, name.c_str(), value))
                m_names[i] = value;
        }
    } else {
        m_presetName = orquil::lang::LoadString(kDefaultPresetNameString);
        for (std::size_t i = 0; i < m_names.size(); ++i)
            m_names[i] = orquil::lang::LoadString(kDefaultLabelNameStrings[i]);
    }
    m_loaded = true;
}

void CColorLabelMapper::LoadNames(const std::array<std::u16string, 5>& names)
{
    // The preset name is left as it was; LoadNamesFromBundle sets it separately.
    m_names = names;
    m_loaded = true;
}

bool CColorLabelMapper::LoadNamesFromBundle()
{
    // Collected in a local array so that a missing string can end the call before any member has
    // changed.
    std::array<std::u16string, 5> names;
    for (std::size_t i = 0; i < names.size(); ++i) {
        names[i] = orquil::lang::LoadString(kDefaultLabelNameStrings[i]);
        if (names[i].empty())
            return false;
    }
    m_presetName = orquil::lang::LoadString(kDefaultPresetNameString);
    LoadNames(names);
    return true;
}

void CColorLabelMapper::Clear()
{
    m_names = {};
    m_presetName.clear();
    m_loaded = false;
}

void CColorLabelMapper::LoadIfNeeded() const
{
    // The cast lets const lookups fill the names on demand. It is valid only while the object
    // itself is not const, as with the shared mapper below.
    if (!m_loaded)
        const_cast<CColorLabelMapper*>(this)->Load();
}

int CColorLabelMapper::GetLabelIndex(std::u16string_view name) const
{
    // An empty name is answered without loading anything.
    if (name.empty())
        return 0;
    LoadIfNeeded();
    for (std::size_t i = 0; m_loaded && i < m_names.size(); ++i) {
        // If two labels carry the same name, the lower place wins.
        if (!m_names[i].empty() && orquil::text::EqualsNoCase(name, m_names[i]))
            return static_cast<int>(i) + 1;
    }
    return -1;
}

std::u16string CColorLabelMapper::GetLabelName(int index) const
{
    LoadIfNeeded();
    if (!m_loaded || index < 1 || index > 5)
        return {};
    return m_names[static_cast<std::size_t>(index - 1)];
}

std::u16string CColorLabelMapper::GetPresetName() const
{
    LoadIfNeeded();
    return m_presetName;
}

CColorLabelMapper& GetColorLabelMapper()
{
    // Built at the first call, and it reads no registry until a name is needed.
    static CColorLabelMapper mapper;
    return mapper;
}
