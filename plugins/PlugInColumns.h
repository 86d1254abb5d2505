#pragma once
// Texts of the plug-in list columns shared by the kind classes.

#include "plugins/PlugIn.h"
#include "plugins/PlugInInfoCopy.h"

#include <string>
#include <vector>

/// Column 2: the display name, converted from the ANSI code page and cut to room - 1 characters.
std::u16string DisplayNameColumn(const char (&name)[40], std::size_t room);
/// Column 3: the short names in order, the second and later each after one space, each taken
/// while it fits the room that is left; then upper-cased.
std::u16string ShortNamesColumn(const std::vector<std::string>& shortNames, std::size_t room);
/// Columns 0 to 4 of a kind whose information holds formats.
std::u16string FormatColumnText(PlugIn& plugIn, const FormatInfoCopy* info, int column, std::size_t room);
