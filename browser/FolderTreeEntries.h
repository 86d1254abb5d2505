#pragma once
// What the folder trees ask of an entry beyond the entry model's own operations: its child
// folders, whether it has any, the name and icon a tree shows, and its exclusion.

#include "core/ThreadStore.h"
#include "filemodel/CDirEntry.h"
#include "filemodel/CDirRefTable.h"

#include <string>

class COptions;

namespace orquil::trees {

/// The child folders of a folder entry, in the folder's order: folders, archives when asked,
/// and links to folders (as themselves, or as their targets below the favourites). Stops early,
/// answering false, when the quit token is set; false too when the folder cannot be read.
bool ListChildFolders(const DirEntryRefCountPtr& folder, CDirRefTable& out, const CThreadStore::QuitThreadPtr& quit,
                      bool showArchives, bool followShortcuts);

/// Every entry the folder lists, files and folders, in the folder's order; false when the folder
/// cannot be read (a locked private folder lists nothing and answers true).
bool ListFolderContents(const DirEntryRefCountPtr& folder, CDirRefTable& out);

/// Whether the entry has or may have child folders: the Desktop, Computer and Network roots and
/// anything below the Network always; removable, network and optical volumes without reading
/// them; otherwise the folder's answer (from its stored state when allowed).
bool HasChildFolders(const DirEntryRefCountPtr& entry, bool showArchives, bool showHidden, bool useStoredState);

/// The label a tree shows for the entry.
std::u16string GetTreeDisplayName(const DirEntryRefCountPtr& entry);

/// The entry's icon in the system image list of small icons (folders, archives, special roots).
int GetTreeIconIndex(const DirEntryRefCountPtr& entry);

/// Registers the tree icons in the image list; run once on the user-interface thread before
/// workers ask for indexes, so the list never grows while a window reads it.
void WarmTreeIcons();

/// Gives the tree controls the icons of the image list's indexes.
void InstallTreeIconProvider();

/// Excluded from the catalogue; cached answers only when asked.
bool IsExcludedEntry(const DirEntryRefCountPtr& entry, bool cachedOnly, bool follow);

/// On a removable or CD/DVD drive that the file-list options keep out of the catalogue.
bool IsOnExcludedDrive(const DirEntryRefCountPtr& entry, COptions* options);

/// The Network root or an entry below it.
bool IsInNetwork(const DirEntryRefCountPtr& entry);

/// Both name one file-system item (also through different parents).
bool IsSameAssetEntry(const DirEntryRefCountPtr& a, const DirEntryRefCountPtr& b);

} // namespace orquil::trees
