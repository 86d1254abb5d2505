#pragma once
// The output colour profile a develop setting names. The name comes from the file being saved, so
// it is taken only as a bare file name inside the colour folders, and only for a real ICC profile.

#include <string>

/// True for a plain file name: not empty, at most 255 characters, no '/', '\\' or NUL, not "." or "..".
bool IsBareProfileName(const std::u16string& name);
/// The full path of the named profile in the colour folders (system first, then the user's), or
/// empty when the name is not bare or no such file holds an ICC header ("acsp" at byte 36).
std::u16string FindOutputProfilePath(const std::u16string& name);
