#pragma once
// Importing an image-list file (one image per line, the path first, quoted when it holds
// blanks) as a new category holding the listed images that exist.

#include <cstdint>
#include <string>

class IShellDataManager;

/// The new category's identifier, or 0. The category is named after the file (without folder
/// and extension), made unique as "name (n)"; the first line without a path ends the list.
/// entryCount (when given) receives the number of images assigned.
std::int64_t ImportImageListAsCategory(IShellDataManager* dataManager, const std::u16string& path,
                                       int* entryCount = nullptr);
