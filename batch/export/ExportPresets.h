#pragma once
// The export presets of the user: one settings text per preset under the export key, the list's
// order and ticks in "LastUsed", and the switch of the colour test.

#include "batch/export/ExportFormatEntry.h"

#include <string>
#include <vector>

namespace exportpresets {

/// The program key followed by "\Export".
std::u16string ExportKey();

struct ListedPreset {
    std::u16string name;
    bool ticked = false;
};

/// The names of the stored presets, in the key's order.
std::vector<std::u16string> StoredNames();
bool ReadPreset(const std::u16string& name, ExportFormatEntry& entry);
bool WritePreset(const std::u16string& name, const ExportFormatEntry& entry);
bool DeletePreset(const std::u16string& name);
/// Whether a preset of the name is stored, the name compared whole regardless of letter case.
bool PresetExists(const std::u16string& name);
/// The stored preset's own spelling of the name; empty when none is stored.
std::u16string StoredNameOf(const std::u16string& name);

/// The list of a "LastUsed" text; empty when it is no settings document.
std::vector<ListedPreset> ParseLastUsedText(std::u16string_view text);
/// The "LastUsed" list as stored; empty when it is missing or damaged.
std::vector<ListedPreset> ReadLastUsed();
void WriteLastUsed(const std::vector<ListedPreset>& list);

/// The dialog's list: the presets of "LastUsed" that exist with their ticks, then every other
/// stored preset unticked, sorted by name without regard to case. With none, the default preset is
/// stored, ticked, and listed alone.
std::vector<ListedPreset> PresetList();

/// The ticked presets of "LastUsed" that exist, in that order; with none, the default preset.
std::vector<std::pair<std::u16string, ExportFormatEntry>> GetCheckedPresets();

/// The name of the default preset.
std::u16string DefaultPresetName();

/// Whether the colour test is offered ("Tester Enabled", 0 when absent).
bool IsExportTesterEnabled();

/// Whole names regardless of letter case.
bool SameName(const std::u16string& a, const std::u16string& b);

} // namespace exportpresets
