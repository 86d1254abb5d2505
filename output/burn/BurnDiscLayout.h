#pragma once
// How a basket becomes the disc's file tree: the basket's root is the disc's root, each basket
// folder a directory, each basket file a file under its basket name; then, when the catalogue
// goes along, the contents of the temporary folder. Names past the disc's limits, files gone from
// the disk and files too large stop the walk with a message.

#include <cstdint>
#include <string>

class CBurnEngine;
class CBurnModel;

/// The longest name of a file or folder on the disc, and the longest path within it.
inline constexpr std::size_t kMaxDiscName = 64;
inline constexpr std::size_t kMaxDiscPath = 256;
inline constexpr std::uint64_t kMaxDiscFileBytes = 3'999'999'999ULL;

/// Message strings of the walk (formatted with the name or path).
inline constexpr int kMessageNameTooLong = 167;
inline constexpr int kMessageFileMissing = 140;
inline constexpr int kMessageFileTooLarge = 101;

struct BurnLayoutResult {
    /// 0 when the walk ended without a message (success, a cancel, or a failing engine call).
    int messageId = 0;
    std::u16string argument;
};

/// Builds the engine's tree from the basket and, with includeCatalog, the temporary folder's
/// contents. False when the walk stopped; result says why when there is a message.
bool BuildDiscTree(CBurnEngine& engine, const CBurnModel& model, bool includeCatalog, const std::u16string& tempFolder,
                   BurnLayoutResult& result);
