#pragma once
// Online items as dragged and copied: their online paths in the program's own format
// "OrquilOnlineFilesFormat" (UTF-16LE; each path, a folder tag for folders, a NUL; a final NUL),
// and the rules for where dragged online items may be dropped.

#include "browser/DataObjectMedia.h"
#include "filemodel/CDirRefTable.h"

#include <functional>
#include <string>
#include <vector>

class QMimeData;

using dataobject::kOnlineFilesMimeType;
inline constexpr char16_t kOnlineFilesFormatName[] = u"OrquilOnlineFilesFormat";
inline constexpr char16_t kOnlineFolderTag[] = u"!@#$%&isFolder&%$#@!";

struct OnlineClipboardFileItem {
    std::u16string Path;
    bool IsFolder = false;
    friend bool operator==(const OnlineClipboardFileItem&, const OnlineClipboardFileItem&) = default;
};

/// The block: sized for every item (empty paths included), empty paths not written.
std::string EncodeOnlineItems(const std::vector<OnlineClipboardFileItem>& items);
/// The items of a block; none when an entry or the final NUL lies past its end.
std::vector<OnlineClipboardFileItem> DecodeOnlineItems(const std::string& block);

/// Puts the items on drag data; reads them back (false when the data has no online items).
void SetOnlineItems(QMimeData& data, const std::vector<OnlineClipboardFileItem>& items);
bool GetOnlineItems(const QMimeData& data, std::vector<OnlineClipboardFileItem>& items);
/// Online items win over local files when both are offered.
enum class OnlineDropFormat { None, OnlineItems, LocalFiles };
OnlineDropFormat ChooseDropFormat(const QMimeData& data);

/// A dragged item as the drop rules take it: online (its online path) or local (a file system path).
struct OnlineDragItem {
    std::u16string Path;
    bool IsFolder = false;
    bool Online = false;
};
/// The items of drag data in one format: online items by their paths (none when the block is
/// malformed), local files and folders by their file addresses; none for any other format.
std::vector<OnlineDragItem> DecodeDragItems(const QMimeData& data, OnlineDropFormat format);

/// Auto-scrolling while a drag rests near an edge of the list or tree: it starts within 16 pixels
/// of an edge (after 300 ms) and goes on while the cursor stays within 33 pixels of it.
inline constexpr int kDropScrollStartMs = 300;
bool IsInDropScrollZone(int x, int y, int right, int bottom);
struct DropScrollStep {
    /// Lines to scroll: negative left or up, positive right or down, 0 none.
    int Horizontal = 0;
    int Vertical = 0;
    /// The wait before the next step; 0 when scrolling ends.
    int NextIntervalMs = 0;
};
/// One tick: the closer to the edge, the sooner the next step; the speed follows the horizontal
/// distance when there is one.
DropScrollStep NextDropScroll(int x, int y, int right, int bottom);

/// A dragged local item as the upload rules see it.
struct LocalDropItem {
    bool Resolved = true;
    bool IsFolder = false;
    bool IsShortcut = false;
    /// A folder the package routines refuse as a source (roots, libraries, offline media...).
    bool RefusedFolder = false;
    /// A file whose kind the upload side accepts.
    bool UploadableFile = false;
};
/// At least one item can be uploaded and no refused folder is among them.
bool CanUploadLocalItems(const std::vector<LocalDropItem>& items);

/// A local entry the upload may take: every file, and every folder but the special roots (the
/// desktop, the computer, the network, offline media, documents, the profile, the public folder,
/// libraries) and shell libraries, which stand for no one folder of files.
bool IsUploadableEntry(const DirEntryRefCountPtr& entry);
/// What the upload rule knows of an entry; acceptsFile answers for a file's kind.
LocalDropItem UploadFactsOf(const DirEntryRefCountPtr& entry,
                            const std::function<bool(const DirEntryRefCountPtr&)>& acceptsFile);
/// The upload test of local entries, for the commands and the drops alike: false for none, for a
/// missing entry or an entry the upload may not take; else true when at least one is a folder,
/// a shortcut or a file of a kind the upload accepts.
bool CanUploadEntries(const CDirRefTable& entries, const std::function<bool(const DirEntryRefCountPtr&)>& acceptsFile);

/// The text before the last "/" without trailing ones; false when there is none.
bool GetParentOnlinePath(const std::u16string& path, std::u16string& parent);
/// A file may go to any folder but its own (its folder path is given); a folder neither into
/// itself, nor below itself, nor into its own parent.
bool IsValidOnlineDropTarget(const std::u16string& itemPath, bool isFolder, const std::u16string& targetPath);
