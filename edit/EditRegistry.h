#pragma once
// The edit mode's values under the per-user "Software\ZEL Systems\Varnox\Version 1.0\Edit" key, and
// the expand states of the tool groups kept there.

#include <QString>

class CRegistrySettings;
class CTasksPane;

inline constexpr const char16_t* kEditRegistryKey = u"Software\\ZEL Systems\\Varnox\\Version 1.0\\Edit";
inline constexpr const char16_t* kGroupExpandStatesKey =
    u"Software\\ZEL Systems\\Varnox\\Version 1.0\\Edit\\GroupExpandStates";

/// A 32-bit value; the default when it is missing or of another type or size.
int ReadEditDword(CRegistrySettings& settings, const char16_t* name, int defaultValue);
/// One value per group, named by its caption: 1 expanded, 0 collapsed. The subkey (for the effects
/// browser) follows the states' key when not empty.
void SaveGroupExpandStates(const CTasksPane& pane, const QString& subkey);
void LoadGroupExpandStates(CTasksPane& pane, const QString& subkey);
