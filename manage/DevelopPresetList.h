#pragma once
// The develop presets the frame's pop-up lists and applies: the last-used settings first, when
// stored, then the global presets in the order the registry lists them.

#include <string>
#include <vector>

struct DevelopPresetItem {
    std::u16string settings;
    std::u16string name;
};

inline constexpr char16_t kDevelopSettingsKey[] = u"Software\\ZEL Systems\\Varnox\\Version 1.0\\Develop";
inline constexpr char16_t kDevelopGlobalPresetsKey[] =
    u"Software\\ZEL Systems\\Varnox\\Version 1.0\\Develop\\Presets\\Global";
/// Names the last-used settings' value and its item.
inline constexpr unsigned kLastUsedSettingsString = 27408;

class DevelopPresetList {
public:
    /// Reads the presets again; a preset whose text cannot be read is left out.
    void Load();
    /// The presets of the last load, loading first when there was none.
    const std::vector<DevelopPresetItem>& GetPresets();
    bool IsLoaded() const { return m_loaded; }

    /// A preset's settings: the text itself, or the language library's string when the value is
    /// a number below 65536.
    static std::u16string ResolveSettings(const std::u16string& value);

private:
    std::vector<DevelopPresetItem> m_presets;
    bool m_loaded = false;
};
