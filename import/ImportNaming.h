#pragma once
// How an imported file is named and where it goes: path joins with length limits, numbered
// names for taken ones, rename templates, subfolder names, date pictures, and the turn an
// imported picture gets from its orientation tag.

#include "platform/base/WinTypes.h"

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>

namespace orquil::import {

/// The part after the last "/".
std::u16string FileNameOf(std::u16string_view path);
/// The path without the extension of its last part.
std::u16string WithoutExtension(std::u16string_view path);
/// ".ext" of a name as written; empty when it has none.
std::u16string ExtensionOf(std::u16string_view name);
std::u16string LowerAscii(std::u16string_view text);

inline constexpr std::size_t kMaxFilePath = 260;
inline constexpr std::size_t kMaxFolderPath = 248;

/// Appends part with one "/" between. False when the path is already too long or the result
/// would reach the limit (260 for a file, 248 for a folder); an empty part only checks.
bool AppendPathChecked(std::u16string& path, std::u16string_view part, bool isFile);

/// A free name for target: target itself when nothing is there, else the numbered pattern
/// (string 695: base, counter, extension) from 2 on. False when the candidates grow too long.
/// exists answers whether a path is taken (the file system when not given).
bool MakeUniqueName(std::u16string& target, const std::function<bool(const std::u16string&)>& exists = {});

/// A character that cannot stand in a file name on cards and shares.
bool IsInvalidNameChar(char16_t c);
/// One path component that is safe to create: not empty, not "." or "..", no separators and
/// none of the characters cards and shares refuse.
bool IsSafeNameComponent(std::u16string_view name);

/// Metadata tokens ("<group field>") of a template, filled for one file; without a formatter
/// the tokens stay as written and are cleaned like the rest.
using TemplateTokenFormatter = std::function<std::u16string(std::u16string_view templateText)>;

/// The new base name: tokens, "*" the file's own name (no extension), invalid characters to
/// "-", cut to 259, then each run of n "#" the sequence with at least n digits.
std::u16string ExpandRenameTemplate(std::u16string_view templateText, std::u16string_view fileName, int sequence,
                                    const TemplateTokenFormatter& tokens = {});

/// A picture as users type it made into the formatter's: "m" means months here, never minutes,
/// and "Y" and "D" are taken as "y" and "d".
std::u16string ToDatePicture(std::u16string_view text);
/// A local time written with the picture (through the user's locale).
std::u16string FormatDateFolder(std::u16string_view text, const SYSTEMTIME& localTime);

/// The folder part of a source path below its root (the card's or drive's mount point).
std::u16string SourceSubfolder(std::u16string_view sourcePath, std::u16string_view sourceRoot);

/// What an imported file is turned by: nullopt nothing, 0 upright by its tag, else degrees.
/// Only still pictures whose tag says they are turned (2 to 8) are touched; with the decoder's
/// own turning off, only the pure turns 3, 6 and 8 are carried out.
std::optional<int> ImportRotation(int orientation, bool exifRotateOn, bool isImage);

/// A card's picture path of the camera file system: DCIM/<1-9><2 digits><5 name chars>/
/// <4 name chars><4 digits, not all 0>.<3 name chars>.
bool IsDcfImagePath(std::u16string_view path);

} // namespace orquil::import
