// Develop presets from the per-user develop key.

#include "manage/DevelopPresetList.h"

#include "core/RegistrySettings.h"
#include "core/StringTable.h"
#include "platform/lang/LanguageBundle.h"
#include "platform/registry/Registry.h"

#include <memory>

namespace {

/// A value read whole, or none.
bool ReadText(CRegistrySettings& key, const char16_t* name, std::u16string& text)
{
    DWORD size = 0;
    const std::unique_ptr<BYTE[]> value(key.ReadAlloc(name, &size));
    if (!value)
        return false;
    // Two zero bytes follow the data, so the text always ends.
    text.clear();
    // The bound goes one pair past the data to reach the added zeros: 4 bytes of text are read at
    // 0 and 2, and the pair at 4 ends the loop. Each pair is low byte first, so 41 00 gives the
    // letter A.
    for (DWORD i = 0; i + 1 < size + 2; i += 2) {
        const char16_t c = static_cast<char16_t>(value[i] | (value[i + 1] << 8));
        if (c == 0)
            break;
        text.push_back(c);
    }
    return true;
}

} // namespace

void DevelopPresetList::Load()
{
    m_presets.clear();
    // Set before anything is read, so an empty registry also counts as loaded and GetPresets does
    // not read it again on each call.
    m_loaded = true;
    const std::u16string lastUsed = orquil::lang::LoadString(kLastUsedSettingsString);
    CRegistrySettings develop;
    develop.Open(HKEY_CURRENT_USER, kDevelopSettingsKey);
    CRegistrySettings global;
    global.Open(HKEY_CURRENT_USER, kDevelopGlobalPresetsKey);
    std::u16string text;
    if (!lastUsed.empty() && ReadText(develop, lastUsed.c_str(), text) && !text.empty())
        m_presets.push_back({text, lastUsed});
    StringTable names;
    names.SetOwnsItems(true);
    global.EnumSubKeyNames(names);
    for (int i = 0; i < names.GetCount(); ++i) {
        const char16_t* name = names.GetAt(i);
        if (name == nullptr)
            continue;
        CRegistrySettings preset;
        preset.OpenChild(global, name);
        // The empty name reads the subkey's default value, which holds the preset's text; the
        // subkey's own name is the name listed.
        if (ReadText(preset, u"", text))
            m_presets.push_back({text, name});
    }
}

const std::vector<DevelopPresetItem>& DevelopPresetList::GetPresets()
{
    if (!m_loaded)
        Load();
    return m_presets;
}

std::u16string DevelopPresetList::ResolveSettings(const std::u16string& value)
{
    // Five digits at most, so the number below stays within 99999 and cannot overflow.
    if (value.empty() || value.size() > 5)
        return value;
    unsigned number = 0;
    for (const char16_t c : value) {
        if (c < u'0' || c > u'9')
            return value;
        number = number * 10 + static_cast<unsigned>(c - u'0');
    }
    // 27408 is looked up as a string, while 70000 comes back as the text it was.
    return number < 65536 ? orquil::lang::LoadString(number) : value;
}
