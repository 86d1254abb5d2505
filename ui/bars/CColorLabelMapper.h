#pragma once
// The five colour labels and their user names, shared by the whole program. A label is handled by
// its name; its colour is its place (1 to 5) in the current preset. The names come from the
// registry's label presets, loaded on first use and again whenever the category tree asks.

#include <array>
#include <string>
#include <string_view>

/// The presets' key below the program key; its default value names the current preset.
inline constexpr char16_t kLabelPresetsKey[] = u"Software\\ZEL Systems\\Orquil Vantor\\70\\LabelPresets";
/// The default preset's name and its five label names.
inline constexpr unsigned kDefaultPresetNameString = 2386;
inline constexpr std::array<unsigned, 5> kDefaultLabelNameStrings{22347, 22348, 22349, 22350, 22351};

class CColorLabelMapper {
public:
    /// Rereads the current preset from the registry; writes no value and creates no preset key.
    void Load();
    void LoadNames(const std::array<std::u16string, 5>& names);
    /// The default preset's names from the language bundle; false, with nothing changed, when the
    /// bundle lacks one of them.
    bool LoadNamesFromBundle();
    /// Loads the current preset when nothing is loaded yet.
    void EnsureNamesLoaded()
    {
        if (!m_loaded)
            Load();
    }
    /// Back to the state before any load.
    void Clear();
    bool AreNamesLoaded() const { return m_loaded; }
    /// The accessors load the current preset on first use.
    /// 1 to 5 for a label's name (ignoring case), 0 for an empty name, -1 for any other.
    int GetLabelIndex(std::u16string_view name) const;
    /// The name of label 1 to 5; empty for any other index.
    std::u16string GetLabelName(int index) const;
    std::u16string GetPresetName() const;

private:
    void LoadIfNeeded() const;

    bool m_loaded = false;
    std::u16string m_presetName;
    std::array<std::u16string, 5> m_names;
};

/// The program's one mapper.
CColorLabelMapper& GetColorLabelMapper();
