#pragma once
// Turning a downloaded package back into a file: the zip is extracted beside it, the manifest read,
// the file copied under its original name with its time, and for an edited or developed picture the
// original (and its sidecar) kept in the folder's originals subfolder.

#include <string>

/// The package's file lands in the destination folder; its path goes to outPath. False (with
/// nothing written outside the extraction folder, which is removed) for a damaged package, a
/// manifest that does not read or an original name that is not one plain name.
bool UnpackDownloadPackage(const std::u16string& zipPath, const std::u16string& cacheFolder,
                           const std::u16string& destinationFolder, std::u16string& outPath);
