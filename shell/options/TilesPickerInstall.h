#pragma once
// Hands the program's tiles field picker to the option pages that open it.

#include <functional>

class CMetadataHandler;

namespace orquil::browser {

/// Where the picker finds the metadata fields when it opens (null or unbuilt: it does not open).
using MetadataHandlerSource = std::function<CMetadataHandler*()>;

/// Puts CTilesPickerDialog behind the option pages' tiles picker (the thumbnail page's lines and
/// the file list page's info tips), keeping the other installed pickers; an empty source removes it.
void InstallTilesFieldPicker(MetadataHandlerSource source);

} // namespace orquil::browser
