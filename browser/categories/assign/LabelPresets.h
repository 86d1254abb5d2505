#pragma once
// The colour-label presets in the registry: below the presets key, one key per preset holding
// Label1 to Label5, and the key's default value naming the current preset.

#include <array>
#include <string>
#include <vector>

using LabelNames = std::array<std::u16string, 5>;

/// The default preset's name (string 2386).
std::u16string DefaultLabelPresetName();
/// The default preset's five names (strings 22347 to 22351).
LabelNames DefaultLabelNames();
/// The preset keys' names in the store's order.
std::vector<std::u16string> EnumLabelPresetNames();
/// True when a preset key has the name, ignoring case.
bool LabelPresetExists(const std::u16string& name);
/// The current preset's name; empty when none was chosen yet.
std::u16string ReadCurrentLabelPreset();
/// The five names of a preset (a missing value reads empty); false when one of them is missing
/// or the preset has no key. Creates nothing.
bool ReadLabelPreset(const std::u16string& name, LabelNames& names);
/// Writes the preset and makes it current.
bool SaveLabelPreset(const std::u16string& name, const LabelNames& names);
/// Removes the preset with its values; when it was current (compared without case, as the store
/// names keys) the default preset becomes current.
void DeleteLabelPreset(const std::u16string& name);
