#pragma once
// The image document of a file as the program shows it: a file the program does not rewrite (a
// camera RAW) is developed by the settings kept with it; a file the program rewrites already holds
// its developed pixels.

#include "imageio/Image.h"

#include <memory>
#include <string>

/// The document of the file, its develop settings set when they apply; never null.
std::unique_ptr<Image> OpenDevelopedDocument(const std::u16string& path);

/// Sets on the document the develop settings kept with the file at path, when they apply.
void ApplyKeptDevelopSettings(Image& image, const std::u16string& path);

/// The develop settings kept with the file at path; empty when none apply (the program rewrites
/// the file itself, or it has none).
std::u16string KeptDevelopSettings(const std::u16string& path);
