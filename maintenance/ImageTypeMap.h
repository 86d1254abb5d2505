#pragma once
// The image types an import gives pictures that come without one: by their extension, from the
// formats of the image-decoder plug-ins.

#include <functional>
#include <map>
#include <string>

class CAssetDatabase;

namespace orquil::maintenance {

/// Extension (lower case, without its dot) to the image type number of the decoder format that
/// lists it, the decoders and their formats taken in plug-in order, a later one winning.
std::map<std::u16string, int> BuildImageTypeMap();

/// Runs import(handle) in an exclusive session of its own on the catalogue, with the map handed to
/// the session's connection for the time of the import; the import job takes the handle.
int ImportWithImageTypeMap(CAssetDatabase& catalogue, const std::map<std::u16string, int>& imageTypes,
                           const std::function<int(CAssetDatabase* handle)>& import);

} // namespace orquil::maintenance
