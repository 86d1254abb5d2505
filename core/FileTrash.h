#pragma once
// The desktop's Trash (the freedesktop.org Trash layout) in place of the recycle bin: a file moved
// or a folder moved
// there keeps a note of where it came from and when, so the file manager can put it back.

#include <string>

/// Moves the file or folder (a folder with everything in it) to the user's Trash: the home Trash
/// for items on the home's file system, else the volume's own ".Trash-<uid>" folder. 1 on
/// success, 0 otherwise (the item is then where it was, the last error saying why).
int MoveFileToTrash(const std::u16string& path);
/// The same for a file kept under a second name beside a file that has since been replaced: it
/// goes to the Trash under the name and with the note of originalPath, so that putting it back
/// brings it there.
int MoveFileToTrashAs(const std::u16string& path, const std::u16string& originalPath);
