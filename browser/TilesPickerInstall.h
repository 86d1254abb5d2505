#pragma once
// Hands the program's tiles field picker to the option pages that open it.

#include <functional>

class CMetadataHandler;

namespace orquil::browser {

/// Where the picker finds the metadata fields when it opens (null or unbuilt: it does not open).
using MetadataHandlerSource = std::function<CMetadataHandler*()>;

/// Installs the tiles picker as the option pages' picker, keeping the other installed pickers.
void InstallTilesFieldPicker(MetadataHandlerSource source);

} // namespace orquil::browser
