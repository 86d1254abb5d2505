#pragma once
// The stored develop defaults of RAW pictures: a settings text of the stored groups kept per user
// under a value name ("Generic" for every camera), read once per process and then cached.

#include "imaging/CDevelopParams.h"

#include <string>

inline constexpr char16_t kRawDefaultsKey[] = u"Software\\ZEL Systems\\Develop Mode\\Default Raw Settings";
inline constexpr char16_t kGenericRawDefaults[] = u"Generic";

/// mask keeps only the groups the defaults store; those groups of params take the stored values,
/// the others are left. Always 1; a missing or unreadable value stores nothing.
int LoadRawDefaults(const std::u16string& name, DevelopGroupMask& mask, CDevelopParams& params);
int LoadGenericRawDefaults(DevelopGroupMask& mask, CDevelopParams& params);

/// Adds the groups mask selects, with their values in params, to the stored defaults of name
/// (the other stored groups stay). True when the registry write succeeded; the process sees the
/// new defaults either way.
bool SaveRawDefaults(const std::u16string& name, const DevelopGroupMask& mask, const CDevelopParams& params);
/// Takes the groups mask selects out of the stored defaults of name; as saving.
bool RemoveRawDefaults(const std::u16string& name, const DevelopGroupMask& mask);
bool SaveGenericRawDefaults(const DevelopGroupMask& mask, const CDevelopParams& params);
bool RemoveGenericRawDefaults(const DevelopGroupMask& mask);

/// Forgets what was read, so that the next load reads the registry again (tests).
void ClearRawDefaultsCache();
