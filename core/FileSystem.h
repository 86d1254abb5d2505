#pragma once
// Folders and files: creating folder paths, deleting folder trees, free file names, probing a
// folder, temporary files, file times and sizes, the common data folder and data resources.

#include "platform/base/WinTypes.h"

#include <cstdint>
#include <string>
#include <string_view>
#include <sys/types.h>

/// Creates every missing folder of the path from the root down: 1 when all exist as folders
/// afterwards, 0 at the first that cannot be made (the reason in the last error).
int BuildFolderPath(std::u16string_view path);
int BuildFolderPathA(std::string_view path);
/// BuildFolderPath; on failure, unless quiet, the last error is shown under "New Folder Failed".
int CreateFolderPath(std::u16string_view path, bool quiet);
int CreateFolderPathA(std::string_view path, bool quiet);
/// BuildFolderPath; on failure the last error is shown under the module's string 3001.
int CreateFolderPathWithErrorBox(std::u16string_view path, HINSTANCE module, HWND owner);
/// Makes each prefix of the path up to a "/", then the whole path; the result of the last
/// attempt, so an existing final folder gives 0.
int CreateDirectoryTree(std::u16string_view path, mode_t mode = 0777);
/// Deletes the folder with everything in it: 1 when it is gone (or never was). Links inside
/// are removed themselves, never followed; a link given as the folder is removed alone.
int DeleteFolderTree(std::u16string_view path);
/// The first free variant of the path: photo.jpg, photo_2.jpg, photo_3.jpg... (separator 0
/// means "_"). In prefix mode a name is free only when no entry name starts with it.
std::u16string MakeUniqueFileName(std::u16string_view path, char16_t separator = 0, bool prefixMode = false);
/// 1 when a file can be created in the folder (one is made and removed at once).
int IsFolderWritable(std::u16string_view folder);
/// Creates a new empty file in the temporary folder; 1 with its path, 0 (path empty) otherwise.
int GetTempFileInTempFolder(std::u16string& destination, std::u16string_view prefix);

/// Creates a new private folder (mode 0700, an unguessable name after prefix) in folder; 1 with
/// its path (no trailing '/'), 0 (path empty) otherwise. A name that another user may have made
/// first, or made a link, is never used.
int GetTempFolderInFolder(std::u16string& destination, std::u16string_view folder, std::u16string_view prefix);
/// The same in the temporary folder.
int GetTempFolderInTempFolder(std::u16string& destination, std::u16string_view prefix);
/// Last-write time and 64-bit size of a file; 1, or 0 when it cannot be opened.
int GetFileTimeAndSize(std::u16string_view path, FILETIME* lastWrite, std::uint64_t* size);
/// The machine-wide data folder with two sub-folders, made when create is set; when it cannot
/// be had, the folder of the running program. 1 on success.
int GetCommonAppDataFolder(HINSTANCE module, std::u16string_view first, std::u16string_view second,
                           std::u16string& destination, bool create);
/// Writes the bundle's data resource (data/<number>) to the file, replacing it safely; 0 when
/// the resource is missing (nothing is written) or the file cannot be written.
int WriteResourceToFile(HINSTANCE module, UINT resource, std::u16string_view path);
