#pragma once
// The borders folders (textures and edges beside the programs), their image files sorted by name
// (stored texture and edge numbers are indexes into these lists) and their decoding.

#include "imaging/CDIBPtr.h"

#include <string>
#include <vector>

namespace orquil::geometry {

/// Whether the lower-cased path names one of the border image kinds.
bool IsBorderImageFile(const std::u16string& path);
/// The folder holding "textures" and "edges"; tests put in their own (empty restores the default,
/// "borders" beside the programs).
std::u16string GetBordersFolder();
void SetBordersFolder(const std::u16string& folder);
/// The full paths of the border images in a folder, sorted by name; empty when it cannot be read.
std::vector<std::u16string> ListBorderFiles(const std::u16string& folder);
/// The file decoded and stretched to width x height, 24-bit or 8-bit grey; null when it does not decode.
CDIBPtr LoadBorderImage(const std::u16string& path, int width, int height, bool grey);

} // namespace orquil::geometry
