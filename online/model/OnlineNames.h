#pragma once
// The naming rules of the online storage and the small path and size helpers the online windows
// share. The checks answer the string id of the warning to show (0 when the name is good), so the
// windows show the message and the rules stay testable.

#include <cstdint>
#include <string>

inline constexpr int kOnlinePathLimit = 2048;

/// Empty or blank: 22261; one of \ / : * ? " < > |: 22262; "." or "..": 22263.
int CheckOnlineName(const std::u16string& name);
/// Also 21987 for a name that begins with a period.
int CheckOnlineFolderName(const std::u16string& name);
/// 21988 without extension, the base name's own id, 21990 for another extension (case-blind).
int CheckOnlineFileRename(const std::u16string& newName, const std::u16string& oldName);
int CheckOnlineItemName(const std::u16string& newName, const std::u16string& oldName, bool isFolder);

/// The longest name a new item in that folder may have.
int MaxChildNameLength(const std::u16string& parentPath);
/// The longest new name for the item at that path (a file keeps its extension).
int MaxRenameLength(const std::u16string& itemPath, bool isFolder);

/// Cuts the name's part before the last period to 100 characters; the folder and extension stay.
void LimitFileNameLength(std::u16string& path);

/// A video by its extension (case-blind): the service keeps videos as they are.
bool IsOnlineVideoName(const std::u16string& name);
/// The name a local file takes online: shortened as above, then ".jpg" appended when uploads convert
/// to JPEG and the file is neither a video nor a JPEG already (scan.tif becomes scan.tif.jpg). The
/// upload and the collision check before it both name files by this, so they never disagree.
std::u16string OnlineUploadName(const std::u16string& fileName, bool convertToJpeg);

struct OnlineSize {
    int cx = 0;
    int cy = 0;
    friend bool operator==(const OnlineSize&, const OnlineSize&) = default;
};
/// The largest size of the picture's aspect inside the box, each side at least 1.
OnlineSize FitSizeInBox(OnlineSize picture, OnlineSize box);

/// A path below the root path is shown as two backslashes, the display name and the folders
/// after it with backslashes between them ("\\Alice\Trips"); true when it was below the root.
/// ToInternalPath is the reverse.
bool ToDisplayPath(std::u16string& path, const std::u16string& rootPath, const std::u16string& displayName);
bool ToInternalPath(std::u16string& path, const std::u16string& rootPath, const std::u16string& displayName);
