#pragma once
// Develop presets and the user's default develop settings in the registry, the develop settings
// on the clipboard, and the crop rectangles that follow rotation and geometry changes.
//
// Presets live under HKCU "Software\ZEL Systems\Varnox\Version 1.0\Develop\Presets": Global\<name>,
// Tab\<tab>\<name> and Group\<group>\<name>, each key's default value holding the develop settings
// text of the preset's groups.

#include "imaging/CDevelopParams.h"
#include "platform/base/WinTypes.h"

#include <string>
#include <string_view>
#include <vector>

struct DevelopRequest;

inline constexpr const char16_t* kDevelopRegistryKey = u"Software\\ZEL Systems\\Varnox\\Version 1.0\\Develop";
inline constexpr const char16_t* kDevelopPresetsKey =
    u"Software\\ZEL Systems\\Varnox\\Version 1.0\\Develop\\Presets";

enum class DevelopPresetKind : int { Global = 0, Tab = 1, Group = 2 };

/// A name one key level can hold: not empty and without "\", which would nest keys.
bool IsValidDevelopPresetName(std::u16string_view name);
/// The preset's key path; empty for a name (or, for Tab and Group, a tab or group name) that is not valid.
std::u16string DevelopPresetKeyPath(DevelopPresetKind kind, std::u16string_view owner, std::u16string_view name);

/// Writes the mask's groups as the preset; false for an invalid name or a failed write.
bool SaveDevelopPreset(DevelopPresetKind kind, std::u16string_view owner, std::u16string_view name,
                       const CDevelopParams& settings, const DevelopGroupMask& mask);
/// True when the preset's text parsed; the mask becomes the groups it holds. A missing preset, a
/// value that is no string, too long or not well-formed leaves settings and mask untouched.
bool LoadDevelopPreset(DevelopPresetKind kind, std::u16string_view owner, std::u16string_view name,
                       CDevelopParams& settings, DevelopGroupMask& mask);
bool LoadGlobalDevelopPreset(std::u16string_view name, CDevelopParams& settings, DevelopGroupMask& mask);
bool LoadTabDevelopPreset(std::u16string_view name, std::u16string_view tab, CDevelopParams& settings,
                          DevelopGroupMask& mask);
bool LoadGroupDevelopPreset(std::u16string_view name, std::u16string_view group, CDevelopParams& settings,
                            DevelopGroupMask& mask);
/// The presets that load, in name order (the registry lists sub-keys so); others are left out.
std::vector<std::u16string> ListDevelopPresets(DevelopPresetKind kind, std::u16string_view owner = {});
/// Whether applying the preset's groups (those also in mask) would leave settings as they are.
bool IsDevelopPresetApplied(DevelopPresetKind kind, std::u16string_view owner, std::u16string_view name,
                            const CDevelopParams& settings, const DevelopGroupMask& mask);

/// The stored default (the value named by the "last used settings" string): the parse's result,
/// 0 when nothing usable is stored.
int LoadDefaultDevelopSettings(CDevelopParams& settings);
bool SaveDefaultDevelopSettings(const CDevelopParams& settings, const DevelopGroupMask& mask);

/// The clipboard (a running QGuiApplication is needed).
bool CopyDevelopSettingsToClipboard(const CDevelopParams& settings, const DevelopGroupMask& mask);
bool PasteDevelopSettings(CDevelopParams& settings, DevelopGroupMask& mask);
bool HasDevelopSettingsOnClipboard();
/// Whether the clipboard's settings hold a group also in mask (red-eye and the six selective
/// adjustment lists do not count); false when nothing could be pasted.
bool ClipboardHasAnyGroup(const DevelopGroupMask& mask);
/// A clipboard block to settings: false for a block the block reader refuses or a text that does
/// not parse, settings and mask then untouched.
bool ReadDevelopSettingsFromBlock(const BYTE* data, std::size_t size, CDevelopParams& settings,
                                  DevelopGroupMask& mask);

/// Places a crop inside the valid area of a turned, straightened or corrected image, taking the
/// stored crop proportion defaults when Crop is off. Nothing for an empty image or settings without
/// crop or geometry.
void SetDefaultCrop(CDevelopParams& settings, SIZE imageSize, const DevelopRequest* request);
/// Turns the new settings' crop along with a change of the quarter turns from old to new. False
/// when nothing changed: equal turns, crop groups that differ, or the new crop off.
bool AdjustCropForRotation(const CDevelopParams& oldSettings, CDevelopParams& newSettings, SIZE imageSize,
                           const DevelopRequest& request);
