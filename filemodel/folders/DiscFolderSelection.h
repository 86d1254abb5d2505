#pragma once
// The folders of a generic disc, for the user to choose which of them are catalogued: each folder
// once, with its parent and whether it or a folder below it holds an image. Links are not
// followed; names and paths past the system's limits are left out.

#include "filemodel/folders/DiscIndex.h"

#include <functional>
#include <string>
#include <vector>

/// Decides by a file's name whether it is an image.
using DiscImageTest = std::function<bool(const std::u16string& name)>;
/// The decoders' extensions.
bool IsDiscImageName(const std::u16string& name);

/// Whether the folder itself holds an image.
bool HasImages(const std::u16string& folder, const DiscImageTest& isImage = IsDiscImageName);
/// The number of folders below the folder, at any depth.
int CountSubfolders(const std::u16string& folder);
/// Appends a record for every folder below folder (sorted by name, each before its own
/// subfolders) with parentIndex as the index of folder's own record; a folder whose subtree
/// holds an image gets hasImages. True when folder itself or any folder below holds an image.
bool CollectFolders(const std::u16string& folder, std::vector<ImageFolder>& folders, std::int32_t parentIndex,
                    const DiscImageTest& isImage = IsDiscImageName);
