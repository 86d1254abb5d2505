#pragma once
// Environment checks of the plug-in records: libraries whose information depends on other
// software get their cached records distrusted once after that software changed, and one old
// archiver build is never registered.

#include <string>

class CRegistrySettings;

/// True when the library's records must not be trusted now (the new state is stored at once).
bool CheckPlugInCacheStates(CRegistrySettings& plugInKey, const std::u16string& path);
int IsQuickTimeUsable();
int IsDirectXUsable();
int IsGhostscriptUsable();
/// True for the archiver "AM_CAB.QXM" of version 1.1.0.
bool IsIgnoredPlugIn(const std::u16string& path);
