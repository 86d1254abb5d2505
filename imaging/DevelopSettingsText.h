#pragma once
// The develop settings text: a filter settings document with the command "Develop" whose
// parameters are named "Group.Key". Written group by group under a mask, read tolerantly (a
// missing key leaves its field, a bad number reads as 0), older group versions upgraded.

#include "imaging/CDevelopParams.h"

#include <string>
#include <string_view>

/// Writes the groups the mask selects into text (replaced as a whole). Always 1.
int WriteDevelopSettings(const CDevelopParams& params, const DevelopGroupMask& mask, std::u16string& text);
int WriteAllDevelopSettings(const CDevelopParams& params, std::u16string& text);

/// Reads text into params; mask becomes the groups the text holds. The earlier form that carries
/// "ExposureCompensationAmount" is converted as a whole (every group, RAW defaults under it). 0,
/// with both untouched, for text that is not well-formed XML; otherwise 1.
int ParseDevelopSettingsGroups(std::u16string_view text, CDevelopParams& params, DevelopGroupMask& mask);
int ParseDevelopSettings(std::u16string_view text, CDevelopParams& params);

/// Copies each selected group whole; each exposure flag copies only its own value.
void CopyDevelopGroups(const CDevelopParams& from, CDevelopParams& to, const DevelopGroupMask& mask);
/// The Version of every selected group; 0 for a null block.
int SetDevelopGroupVersions(CDevelopParams* params, std::int32_t version, const DevelopGroupMask& mask);
/// One of the four working colour spaces (exact names).
bool IsWorkingSpaceProfile(std::u16string_view name);

/// Adds delta's quarter turns to target's, turning its crop and dropping its perspective
/// correction: 1, or 0 when a perspective correction was dropped.
int CombineDevelopRotation(const CDevelopParams& delta, CDevelopParams& target);
/// The text with delta's turn added, every group written; an empty text gives delta's groups.
/// -1, with result untouched, for a text that cannot be read: stored settings are never
/// replaced by defaults.
int RotateDevelopSettingsText(std::u16string_view text, std::u16string& result, const CDevelopParams& delta);

/// A text whose only group is ColorProfile, active with that name (at most 259 characters).
void MakeColorProfileSettingsText(std::u16string& result, std::u16string_view profileName);
/// The text's groups with its ColorProfile group replaced by that of params (an empty text gives
/// that group alone). 0, with result untouched, for a text that cannot be read; else 1.
int SetColorProfileInSettingsText(std::u16string_view text, std::u16string& result, const CDevelopParams& params);
int SetColorProfileNameInSettingsText(std::u16string_view text, std::u16string& result, std::u16string_view profileName);
