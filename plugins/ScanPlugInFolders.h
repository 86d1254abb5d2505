#pragma once
// One full path per plug-in file name over several folders; when a name occurs more than once,
// the copy with the higher fixed file version wins (on equal versions the one found first).

#include "platform/qxm/FileVersionNote.h"

#include <map>
#include <set>
#include <string>

/// Keyed by the lower-case file name, ordered by UTF-16 code units.
using PlugInPathMap = std::map<std::u16string, std::u16string>;
using PlugInFolderSet = std::set<std::u16string>;

/// pattern is a file name that may hold '*' and '?' (matched without case, as "*.QXM" is meant).
void ScanPlugInFolders(const PlugInFolderSet& folders, PlugInPathMap& result, const std::u16string& pattern);
/// Difference of the first unequal part (major, minor, build, revision), 1 / -1 when only one
/// file has a version, 0 when neither has.
int CompareFileVersions(const std::u16string& first, const std::u16string& second);
bool ReadFixedFileVersion(const std::u16string& path, VS_FIXEDFILEINFO& info);
