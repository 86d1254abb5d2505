#pragma once
// The five colour labels and their user names, shared by the whole program. Built with the names
// not yet loaded; the category trees load them.

#include <array>
#include <string>
#include <string_view>

class CColorLabelMapper {
public:
    void LoadNames(const std::array<std::u16string, 5>& names);
    /// The names from the language bundle (strings 22324-22328) until the user's label presets
    /// are kept; false, with nothing changed, when the bundle lacks one of them.
    bool LoadNamesFromBundle();
    /// Loads the bundle's names when none are loaded yet.
    void EnsureNamesLoaded()
    {
        if (!m_loaded)
            LoadNamesFromBundle();
    }
    /// Back to the state before any load.
    void Clear();
    bool AreNamesLoaded() const { return m_loaded; }
    /// 1 to 5 for a label's name (ignoring case), 0 for an empty name, -1 for any other.
    int GetLabelIndex(std::u16string_view name) const;
    /// The name of label 1 to 5; empty for any other index or before the names are loaded.
    std::u16string GetLabelName(int index) const;

private:
    std::array<std::u16string, 5> m_names;
    bool m_loaded = false;
};

/// The program's one mapper.
CColorLabelMapper& GetColorLabelMapper();
