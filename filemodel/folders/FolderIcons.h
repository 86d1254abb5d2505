#pragma once
// Icons of items the folder model lists without a file on disk (archive members, catalogued
// discs): asked by name and kind only, never by reading the item. The user-interface side installs
// the provider; without one every answer is -1 (no icon).

#include <cstdint>
#include <functional>
#include <string>

/// The system image list's index of the icon of a name: a folder's (open or not) or a file's by
/// its type.
using FileIconIndexProvider = std::function<std::int32_t(const std::u16string& name, bool folder, bool open)>;
void SetFileIconIndexProvider(FileIconIndexProvider provider);
std::int32_t GetFileIconIndexByName(const std::u16string& name, bool folder, bool open);
