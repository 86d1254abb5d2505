#pragma once
// The details text of an ICC profile that the colour-management page shows in its tooltips and
// its profile list: path, device, description, intent, class and colour space, one per line,
// read with Little CMS. A file that is not a profile, or is damaged, gives an empty text.

#include "platform/base/CString.h"

#include <array>
#include <cstddef>
#include <string>

/// Label texts by string id, first id 892 (the four intents) to 908.
inline constexpr unsigned kFirstProfileDetailsLabel = 892;
inline constexpr unsigned kLastProfileDetailsLabel = 908;
using ColorProfileDetailLabels = std::array<std::u16string, kLastProfileDetailsLabel - kFirstProfileDetailsLabel + 1>;

/// Profiles above this size are not read: no real profile comes near it.
inline constexpr std::size_t kMaxProfileDetailsFileSize = 32u << 20;

/// The details of the profile file; empty when it cannot be opened as a profile.
CString BuildColorProfileDetails(const CString& path, const ColorProfileDetailLabels& labels);
/// The same over profile bytes already in memory; path is only shown.
CString BuildColorProfileDetailsFromMemory(const CString& path, const void* bytes, std::size_t size,
                                           const ColorProfileDetailLabels& labels);
