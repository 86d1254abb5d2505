#pragma once
// The scope between runs: written under the program key when a Manage window closes and read
// back when the next one opens. The mode and the contents-pane switch are always kept; the
// selection only while "StartInLastDir" is on. Values are byte-exact little-endian blocks.

#include "browser/scope/ScopeTypes.h"

#include <cstddef>
#include <functional>
#include <optional>
#include <span>
#include <string>
#include <vector>

class CRegistrySettings;

namespace orquil::scope {

/// How a scope folder is kept.
enum class StoredFolderKind { Plain, Archive, OfflineDisc, LeftOut };

/// What reading and writing need of the folder model and the catalogue.
struct ScopeStoreServices {
    std::function<StoredFolderKind(const DirEntryRefCountPtr&)> classify;
    /// A plain folder's item-ID list bytes (terminator included); empty when it has none.
    std::function<std::vector<std::byte>(const DirEntryRefCountPtr&)> itemIdList;
    std::function<std::int64_t(const DirEntryRefCountPtr&)> offlineFolderId;
    std::function<std::u16string(const DirEntryRefCountPtr&)> archivePath;
    /// Null when the list no longer names a reachable folder.
    std::function<DirEntryRefCountPtr(std::span<const std::byte>)> entryFromItemIdList;
    std::function<DirEntryRefCountPtr(const std::u16string&)> entryFromPath;
    std::function<DirEntryRefCountPtr(std::int64_t)> offlineEntry;
    std::function<std::optional<CCategory>(std::int64_t)> findCategory;
    std::function<std::optional<CKeyword>(std::int64_t)> findKeyword;
    /// The folder a scope falls back to (the default or the Pictures folder).
    std::function<DirEntryRefCountPtr()> fallbackFolder;
};

/// What is stored beside the selection.
struct StoredScope {
    ScopeSelection selection;
    DWORD tocInUse = 0;
    /// Folders were stored but none could be made again.
    bool foldersLost = false;
};

// Blocks, exposed for their byte layouts.
/// Each name: a 32-bit length and its UTF-8 bytes, no terminator.
std::vector<std::byte> EncodeLabels(const std::vector<std::u16string>& labels);
/// Stops at a record that would run past the end.
std::vector<std::u16string> DecodeLabels(std::span<const std::byte> block);
/// Archive paths joined by "|".
std::u16string JoinArchivePaths(const std::vector<std::u16string>& paths);
/// Empty parts are skipped.
std::vector<std::u16string> SplitArchivePaths(std::u16string_view joined);
/// Each list: its 32-bit length and its bytes.
std::vector<std::byte> EncodeItemIdArray(const std::vector<std::vector<std::byte>>& lists);
/// At most count lists; a length of 0 is skipped, a length past the end stops.
std::vector<std::vector<std::byte>> DecodeItemIdArray(std::span<const std::byte> block, DWORD count);

/// Writes the scope in the order of its values.
void WriteScope(CRegistrySettings& settings, const ScopeSelection& scope, DWORD tocInUse, bool startInLastDir,
                bool saveFolders, const ScopeStoreServices& services);
/// Reads what WriteScope left; damaged or missing blocks are skipped.
StoredScope ReadScope(CRegistrySettings& settings, bool startInLastDir, const ScopeStoreServices& services);

} // namespace orquil::scope
