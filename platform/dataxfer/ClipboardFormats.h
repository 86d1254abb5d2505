#pragma once
// Clipboard and drag formats: the registered names as MIME types, and the exchanged blocks
// (DROPFILES lists and 32-bit drop effects) built and read byte for byte.

#include "platform/base/WinTypes.h"

#include <QByteArray>
#include <QString>

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

/// The MIME type of a registered format: "application/x-orquil-" and the name without a leading
/// "Orquil", lower-cased, blanks as hyphens. Empty for an empty name.
QString RegisterClipboardFormat(std::u16string_view name);

namespace dataxfer {

inline constexpr char16_t kFormatHDrop[] = u"CF_HDROP";
inline constexpr char16_t kFormatPreferredDropEffect[] = u"Preferred DropEffect";
inline constexpr char16_t kFormatPerformedDropEffect[] = u"Logical Performed DropEffect";
inline constexpr char16_t kFormatPasteSucceeded[] = u"Paste Succeeded";
inline constexpr char16_t kFormatInShellDragLoop[] = u"InShellDragLoop";
inline constexpr char16_t kFormatFilesToCategory[] = u"Orquil FilesToCategory Format";
inline constexpr char16_t kFormatDragDrop[] = u"OrquilDragDropFormat";
inline constexpr char16_t kFormatCategoryDrop[] = u"OrquilCategoryDrop";
inline constexpr char16_t kFormatKeywordDrop[] = u"OrquilKeywordDrop";
inline constexpr char16_t kFormatRatingDrop[] = u"OrquilRatingDrop";
inline constexpr char16_t kFormatLabelDrop[] = u"OrquilLabelDrop";
inline constexpr char16_t kFormatOnlineFiles[] = u"OrquilOnlineFilesFormat";

inline constexpr char kUriListMimeType[] = "text/uri-list";
/// What the desktop's file managers read and write: "cut" or "copy", then one URL a line.
inline constexpr char kGnomeCopiedFilesMimeType[] = "x-special/gnome-copied-files";

/// The DROPFILES header: offset of the list, drop point, non-client flag, wide flag.
inline constexpr std::size_t kDropFilesHeaderSize = 20;
/// More paths than this in one block refuse the block.
inline constexpr std::size_t kMaxDropFilesPaths = 100000;
/// Longest path taken from a block, in UTF-16 units.
inline constexpr std::size_t kMaxDropFilesPathLength = 4096;

/// The header (offset 20, point 0,0, not non-client, wide) and the paths, each ended by a zero
/// character, the list by a second zero.
QByteArray BuildDropFilesBlock(const std::vector<std::u16string>& paths);
/// The paths of a block; false (paths empty) when the header lies, the list is not wide, not
/// ended, too long, or holds an over-long path.
bool ParseDropFilesBlock(const QByteArray& block, std::vector<std::u16string>& paths);

/// A 4-byte little-endian drop effect.
QByteArray BuildEffectBlock(DWORD effect);
/// False unless the block is exactly 4 bytes.
bool ParseEffectBlock(const QByteArray& block, DWORD& effect);

} // namespace dataxfer
